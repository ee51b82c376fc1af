using System;
using System.Globalization;
using NivexEngine;

// Bonus points spent on upgrade levels, one row per upgrade that does
// something in play: its name and effect per level, a plus button, the
// level and a minus button. Purchases stay pending while the screen is open
// and are booked into the record and saved as it closes; minus only takes
// back pending ones. A plus the points do not reach, or a minus with
// nothing pending, says why for a moment in its row. Reset refunds every level, bought and pending, and saves at
// once.
public class UpgradeScreen : ScreenBase
{
    readonly ScreenTables tables = new ScreenTables("UpgradeScreen");
    public Texture pointsIcon;
    public int[] pending;
    // The record's own table: what is booked shows at once.
    public int[] levels;
    public string costCaption;
    public string[] upgradeNames;
    public string resetCaption;
    public string title;
    public string effectText;
    public Rect backButtonRect;
    public Rect listArea;
    public Rect pointsIconRect;
    public Rect pointsLabelRect;
    public Rect costLabelRect;
    public Rect titleRect;
    public int cost;
    public int nameWidth;
    public int levelWidth;
    public int points;

    static readonly Array upgrades = Enum.GetValues(typeof(UpgradeId));

    public UpgradeScreen()
    {
        cost = 50;
        nameWidth = 300;
        levelWidth = 80;
    }

    void OnEnable()
    {
        ProgressRecord record = Record();
        levels = record != null ? record.upgradeLevels : new int[upgrades.Length];
        upgradeNames = TextTable.GetLines(DictKey.UpgradeNames);
        resetCaption = ScreenText.Get(DictKey.Reset);
        costCaption = ScreenText.Get(DictKey.Cost);
        title = ScreenText.Get(DictKey.Upgrades);
        pending = new int[levels.Length];
        points = record != null ? record.bonusPoints : 0;
    }

    void OnDisable()
    {
        Book();
    }

    // A window closed with the screen open keeps what it shows: this comes
    // before the preferences' last write, and the shutdown's OnDisable then
    // finds nothing pending. A closed screen's points may be stale.
    void OnApplicationQuit()
    {
        if (enabled)
            Book();
    }

    // The pending levels join the record's and the points are written; a
    // visit that bought anything is saved at once.
    public void Book()
    {
        if (pending == null || levels == null)
            return;
        bool bought = false;
        for (int i = 0; i < levels.Length && i < pending.Length; ++i)
        {
            levels[i] += pending[i];
            bought |= pending[i] != 0;
            pending[i] = 0;
        }
        PersistentGameState state = PersistentGameState.Instance;
        if (state == null || state.progress == null)
            return;
        state.progress.bonusPoints = points;
        if (bought)
            state.SaveProfile();
    }

    public override void OnGUI()
    {
        base.OnGUI();
        if (GUI.Button(backButtonRect, string.Empty, OwnStyle(ScreenStyles.BackButton)))
        {
            RequestSound(SoundCue.Button);
            if (ScreenSwitcher.Instance != null)
                ScreenSwitcher.Instance.ShowScreen(ScreenId.MainMenuScreen);
        }
        // The page's name in the middle of its top row, the price of a
        // level on its left, where the rows' names begin, and the points to
        // spend on its right: each figure beside the points' medal, which
        // names what both count (a level's price in words would reach
        // under the title in the longer languages).
        GUI.Label(titleRect, title, OwnStyle(ScreenStyles.Title));
        if (pointsIcon != null)
            GUI.DrawTexture(pointsIconRect, pointsIcon);
        GUIStyle figure = OwnStyle(MenuStyles.Figure);
        GUI.Label(pointsLabelRect, Number(points), figure);
        // The line as wide as its letters, the medal after it as far as the
        // points' label stands from its own.
        string costLine = costCaption + UpgradeTexts.PriceJoin + Number(cost);
        float lineWidth = Mathf.Min(costLabelRect.width, figure.CalcSize(costLine, null).x);
        GUI.Label(new Rect(costLabelRect.x, costLabelRect.y, lineWidth, costLabelRect.height), costLine, figure);
        if (pointsIcon != null)
        {
            float after = costLabelRect.x + lineWidth + (pointsLabelRect.x - pointsIconRect.xMax);
            GUI.DrawTexture(new Rect(after, pointsIconRect.y, pointsIconRect.width, pointsIconRect.height), pointsIcon);
        }
        if (levels == null || pending == null)
            return;
        PersistentGameState state = PersistentGameState.Instance;
        GUIAutoLayout.BeginFixedArea(listArea);
        foreach (UpgradeId upgrade in upgrades)
        {
            int k = (int)upgrade;
            float step = state != null ? state.upgradeSteps[k] : 0f;
            // An upgrade that does nothing in play is not for sale, nor
            // listed: its stored level stays in the record, and a reset
            // still refunds it.
            if (step == 0f)
                continue;
            GUIAutoLayout.BeginRow();
            string name = tables.Line(upgradeNames, k, "upgradeNames");
            // A float product: the double one would print 10.0000001490116.
            float effect = 100f * step;
            effectText = UpgradeTexts.EffectPrefix + effect.ToString(CultureInfo.InvariantCulture);
            // A plus or minus that could not act says why in its row's name
            // column, beside where the tap was, for a moment.
            if (NoteShown(k))
                GUIAutoLayout.Label(note, OwnStyle(UpgradeTexts.NoteStyle), GUIAutoLayout.WidthOption(nameWidth));
            else
                GUIAutoLayout.Label(name + UpgradeTexts.Separator + effectText + UpgradeTexts.EffectSuffix,
                                    OwnStyle(UpgradeTexts.RowLabelStyle), GUIAutoLayout.WidthOption(nameWidth));
            if (GUIAutoLayout.Button(string.Empty, OwnStyle(UpgradeTexts.PlusStyle)))
            {
                RequestSound(SoundCue.Button);
                if (points > cost - 1)
                {
                    pending[k] += 1;
                    points -= cost;
                    noteRow = -1;
                }
                else
                    Say(k, ScreenText.Fill(ScreenText.Get(DictKey.PointsShort), cost, points),
                        string.Format(UpgradeTexts.ShortLine, k, cost, points));
            }
            GUIAutoLayout.Label(Number(levels[k] + pending[k]), OwnStyle(UpgradeTexts.LevelStyle),
                                GUIAutoLayout.WidthOption(levelWidth));
            if (GUIAutoLayout.Button(string.Empty, OwnStyle(UpgradeTexts.MinusStyle)))
            {
                RequestSound(SoundCue.Button);
                if (pending[k] > 0)
                {
                    pending[k] -= 1;
                    points += cost;
                    noteRow = -1;
                }
                else
                    Say(k, ScreenText.Get(DictKey.MinusNothing), string.Format(UpgradeTexts.NothingPendingLine, k));
            }
            GUIAutoLayout.EndRow();
        }
        if (GUIAutoLayout.Button(resetCaption))
        {
            RequestSound(SoundCue.Sell);
            ResetUpgrades();
        }
        GUIAutoLayout.EndFixedArea();
    }

    // The row whose button last could not act (-1 for none), what it
    // says, and until when: the real clock and the frame count, so that a
    // menu left with the game paused (its time stopped) or a slow frame
    // neither keeps the note nor takes it before it was drawn.
    int noteRow = -1;
    string note;
    float noteUntil;
    int noteFrame;
    const float NoteSeconds = 2.5f;

    void Say(int row, string text, string logLine)
    {
        noteRow = row;
        note = text;
        noteUntil = Time.realtimeSinceStartup + NoteSeconds;
        noteFrame = Time.frameCount;
        Debug.Log(logLine);
    }

    bool NoteShown(int row)
    {
        if (noteRow != row)
            return false;
        if (Time.frameCount > noteFrame + 1 && Time.realtimeSinceStartup >= noteUntil)
        {
            noteRow = -1;
            return false;
        }
        return true;
    }

    // Writes the refund into the record and saves it at once.
    public void ResetUpgrades()
    {
        PersistentGameState state = PersistentGameState.Instance;
        if (state == null || state.progress == null)
            return;
        foreach (UpgradeId upgrade in upgrades)
        {
            int k = (int)upgrade;
            Debug.Log(string.Format(UpgradeTexts.ResetLine, pending[k], levels[k]));
            points += (pending[k] + levels[k]) * cost;
            pending[k] = 0;
            levels[k] = 0;
        }
        Debug.Log(points);
        state.progress.bonusPoints = points;
        state.SaveProfile();
    }

    // A style of the screen's own skin; without one, of the skin in use.
    GUIStyle OwnStyle(string name)
    {
        return (skin != null ? skin : GUI.skin).GetStyle(name);
    }

    static ProgressRecord Record()
    {
        PersistentGameState state = PersistentGameState.Instance;
        return state != null ? state.progress : null;
    }

    static string Number(int value)
    {
        return value.ToString(CultureInfo.InvariantCulture);
    }
}
