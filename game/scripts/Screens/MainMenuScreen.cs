using System.Collections;
using System.Globalization;
using NivexEngine;

// The menu's hub, to which every other screen's back button returns. Its
// look (background, skin, button places, pictures) follows the chapters the
// profile has reached; it shows the bonus points, five captioned buttons to
// the other screens, an image button to the options and, while a started
// level has no result yet, a button that starts it again. The captions show
// only after a while without a press of the hint button.
public class MainMenuScreen : ScreenBase
{
    public Texture[] chapterBackgrounds;
    public GUISkin[] chapterSkins;
    public Texture bonusIcon;
    public Texture[] continueImages;
    public Texture[] chapterImages;
    public GUISkin chapterSkin;
    public Rect[] screen3ButtonRects;
    public Rect[] screen2ButtonRects;
    public Rect[] continueButtonRects;
    public Rect[] screen4ButtonRects;
    public Rect[] screen5ButtonRects;
    public Rect[] continueImageRects;
    public Rect[] chapterImageRects;
    public string screen5Caption;
    public string screen2Caption;
    public string screen3Caption;
    public string continueCaption;
    public string screen4Caption;
    public float hintDelay;
    public Rect screen5ButtonRect;
    public Rect screen2ButtonRect;
    public Rect continueButtonRect;
    public Rect screen4ButtonRect;
    public Rect continueImageRect;
    public Rect chapterImageRect;
    public Rect imageButtonRect;
    public Rect bonusLabelRect;
    public Rect bonusIconRect;
    public bool showCaptions;
    public int chapterIndex;
    public int bonusPoints;

    ScreenTables tables;

    public MainMenuScreen()
    {
        hintDelay = 5f;
    }

    void Awake()
    {
        tables = new ScreenTables(GetType().Name);
    }

    // On every enable, so that the look and the captions follow the profile
    // and the language.
    void OnEnable()
    {
        Prepare();
    }

    public void Prepare()
    {
        // A disabled screen keeps its coroutines: an old hint would show
        // the captions early.
        StopAllCoroutines();
        ProgressRecord record = PersistentGameState.CurrentProgress;
        if (record != null)
        {
            int reached = record.CountReachedLevels();
            chapterIndex = reached > 0 ? reached - 1 : reached;
            bonusPoints = record.bonusPoints;
        }
        SelectChapterLook();
        LoadCaptions();
        StartCoroutine(HintDelay(hintDelay));
    }

    public void SelectChapterLook()
    {
        background = tables.Entry(chapterBackgrounds, chapterIndex, "chapterBackgrounds");
        chapterSkin = tables.Entry(chapterSkins, chapterIndex, "chapterSkins");
        screen2ButtonRect = tables.Entry(screen2ButtonRects, chapterIndex, "screen2ButtonRects");
        continueButtonRect = tables.Entry(continueButtonRects, chapterIndex, "continueButtonRects");
        screen4ButtonRect = tables.Entry(screen4ButtonRects, chapterIndex, "screen4ButtonRects");
        screen5ButtonRect = tables.Entry(screen5ButtonRects, chapterIndex, "screen5ButtonRects");
        continueImageRect = tables.Entry(continueImageRects, chapterIndex, "continueImageRects");
        chapterImageRect = tables.Entry(chapterImageRects, chapterIndex, "chapterImageRects");
    }

    public void LoadCaptions()
    {
        screen5Caption = TextTable.GetText(DictKey.Upgrades);
        screen2Caption = TextTable.GetText(DictKey.Achievements);
        screen3Caption = TextTable.GetText(DictKey.Profiles);
        continueCaption = TextTable.GetText(DictKey.Continue);
        screen4Caption = TextTable.GetText(DictKey.Levels);
    }

    public override void OnGUI()
    {
        base.OnGUI();
        GUI.skin = chapterSkin;
        if (Input.GetButtonDown(Services.Fire1))
        {
            StopAllCoroutines();
            StartCoroutine(HintDelay(hintDelay));
        }
        DrawBonus();
        if (CaptionButton(screen5ButtonRect, screen5Caption, MenuStyles.UpgradesButton, SoundCue.Play))
        {
            ScreenSwitcher.Instance.ShowScreen(ScreenId.UpgradeScreen);
            return;
        }
        if (DrawSecondaryButton(imageButtonRect))
        {
            RequestSound(SoundCue.Button);
            ScreenSwitcher.Instance.ShowScreen(ScreenId.OptionsScreen);
            return;
        }
        Rect profilesRect = tables.Entry(screen3ButtonRects, chapterIndex, "screen3ButtonRects");
        if (CaptionButton(profilesRect, screen3Caption, MenuStyles.ProfilesButton, SoundCue.Back))
        {
            ScreenSwitcher.Instance.ShowScreen(ScreenId.ProfileScreen);
            return;
        }
        MenuDrawing.Picture(chapterImageRect, tables.Entry(chapterImages, chapterIndex, "chapterImages"));
        if (CaptionButton(screen2ButtonRect, screen2Caption, MenuStyles.AchievementsButton, SoundCue.Back))
        {
            ScreenSwitcher.Instance.ShowScreen(ScreenId.AchievementsScreen);
            return;
        }
        ProgressRecord record = PersistentGameState.CurrentProgress;
        if (record != null && record.runPending)
        {
            // The picture is the level the button opens, which need not be
            // the chapter the menu's look follows.
            MenuDrawing.Picture(continueImageRect, tables.Entry(continueImages, ContinueChapter(record), "continueImages"));
            if (CaptionButton(continueButtonRect, continueCaption, MenuStyles.ContinueButton, SoundCue.Play))
            {
                ContinueLevel(record);
                return;
            }
        }
        if (CaptionButton(screen4ButtonRect, screen4Caption, MenuStyles.LevelsButton, SoundCue.Upgrade))
            ScreenSwitcher.Instance.ShowScreen(ScreenId.LevelSelectScreen);
    }

    // Pressed: its sound first, then the caller's action in the same pass.
    bool CaptionButton(Rect where, string caption, string styleName, SoundCue cue)
    {
        GUIStyle style = GUI.skin.GetStyle(styleName);
        if (!GUI.Button(where, showCaptions ? caption : string.Empty, style))
            return false;
        RequestSound(cue);
        return true;
    }

    // The chapter of the run still without a result.
    int ContinueChapter(ProgressRecord record)
    {
        return tables.Clamp("chosenChapter", record.chosenChapter, ScreenTables.ChapterCount);
    }

    void ContinueLevel(ProgressRecord record)
    {
        ScreenSwitcher.Instance.StartLevel(LevelName(ContinueChapter(record)), false);
    }

    // The level of a chapter: "Chapter" and its number in two digits.
    public static string LevelName(int chapter)
    {
        return Scenes.ChapterPrefix + chapter.ToString(MenuLiterals.LevelNumberFormat, CultureInfo.InvariantCulture);
    }

    void DrawBonus()
    {
        ProgressRecord record = PersistentGameState.CurrentProgress;
        if (record != null)
            bonusPoints = record.bonusPoints;
        MenuDrawing.Picture(bonusIconRect, bonusIcon);
        GUI.Label(bonusLabelRect, bonusPoints.ToString(CultureInfo.InvariantCulture), GUI.skin.GetStyle(MenuStyles.Figure));
    }

    public IEnumerator HintDelay(float seconds)
    {
        showCaptions = false;
        yield return new WaitForSeconds(seconds);
        showCaptions = true;
    }

    // Started from an iterator object, the hint coroutine is not stopped by
    // its name; nothing calls this.
    public void StopHint()
    {
        StopCoroutine(MenuLiterals.HintCoroutine);
    }
}
