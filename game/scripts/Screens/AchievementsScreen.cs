using NivexEngine;

// The achievements earned by the current profile: a grid of 3 rows of 5
// picture buttons, of which only the earned ones are drawn (closing up to
// the left of their row), and a panel with the picture and name of the one
// chosen last (achievement 0's while none is).
public class AchievementsScreen : ScreenBase
{
    public const int Rows = 3;
    public const int Columns = 5;

    public string buttonStyleName;
    public string pictureStyleName;
    public string nameStyleName;
    public Texture[] achievementPictures;
    public string[] achievementNames;
    public Texture frame;
    public ProgressRecord record;
    public Rect backButtonRect;
    public Rect gridRect;
    public Rect nameRect;
    public Rect frameRect;
    public Rect pictureRect;
    public int selected;

    ScreenTables tables;

    public AchievementsScreen()
    {
        buttonStyleName = MenuStyles.AchievementButton;
        pictureStyleName = MenuStyles.AchievementPicture;
        nameStyleName = MenuStyles.AchievementName;
        selected = -1;
    }

    void Awake()
    {
        tables = new ScreenTables(GetType().Name);
    }

    void Start()
    {
        ReadTexts();
    }

    // Again on every enable: the language may have changed since.
    void OnEnable()
    {
        ReadTexts();
    }

    void ReadTexts()
    {
        achievementNames = TextTable.GetLines(DictKey.AchievementNames);
        record = PersistentGameState.CurrentProgress;
    }

    public override void OnGUI()
    {
        base.OnGUI();
        GUIAutoLayout.BeginFixedArea(gridRect);
        GUIAutoLayout.BeginColumn();
        for (int row = 0; row < Rows; ++row)
        {
            GUIAutoLayout.BeginRow();
            for (int column = 0; column < Columns; ++column)
                DrawCell(row * Columns + column);
            GUIAutoLayout.EndRow();
        }
        GUIAutoLayout.EndColumn();
        GUIAutoLayout.EndFixedArea();
        DrawDetail(selected);
        if (DrawBackButton(backButtonRect))
        {
            selected = -1;
            RequestSound(SoundCue.Back);
            ScreenSwitcher.Instance.ShowScreen(ScreenId.MainMenuScreen);
        }
    }

    // Taken anew in every cell, so that a profile change shows at once.
    public void DrawCell(int index)
    {
        record = PersistentGameState.CurrentProgress;
        if (record == null || record.achievements == null || index >= record.achievements.Length ||
            !record.achievements[index])
            return;
        Texture picture = tables.Entry(achievementPictures, index, "achievementPictures");
        if (GUIAutoLayout.Button(picture, (GUIStyle)buttonStyleName))
        {
            RequestSound(SoundCue.Button);
            selected = index;
        }
    }

    // The panel for an achievement, or for -1 (none chosen) achievement 0's.
    public void DrawDetail(int index)
    {
        MenuDrawing.Picture(frameRect, frame);
        int shown = index < 0 ? 0 : index;
        GUISkin current = GUI.skin;
        GUI.Label(pictureRect, tables.Entry(achievementPictures, shown, "achievementPictures"),
                  current.GetStyle(pictureStyleName));
        GUI.Label(nameRect, tables.Line(achievementNames, shown, "achievementNames"), (GUIStyle)nameStyleName);
    }
}
