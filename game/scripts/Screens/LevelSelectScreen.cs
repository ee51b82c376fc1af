using NivexEngine;

// What to play, in three pages: the chapters the profile has opened, the
// stages opened in the chosen chapter, and a start page with the chapter's
// description. Starting stores the chapter and stage in the record and
// leaves the menu for the level.
public class LevelSelectScreen : ScreenBase
{
    public Rect[] stageButtonRects;
    public Rect[] stageImageRects;
    public Rect[] chapterButtonRects;
    public Texture startPageBackground;
    public Texture chapterListBackground;
    public Texture stageListBackground;
    public Texture[] chapterImages;
    public Texture[] stageImages;
    // Drawn in a won stage's card, over its top right corner.
    public Texture stageWonMark;
    public string[] chapterDescriptions;
    // Per chapter: the guards it brings, what each does and costs.
    public string[] chapterGuards;
    public string[] stageNames;
    public string textStyleName;
    public string shadowStyleName;
    public string descriptionStyleName;
    public string listButtonStyleName;
    public string chapterListTitle;
    public string backCaption;
    public string stageListTitle;
    public string stageBestCaption;
    public string[] chapterNames;
    public Rect backButtonRect;
    public Rect startButtonRect;
    public Rect startPageBackRect;
    public Rect stageListTitleRect;
    public Rect descriptionRect;
    public Rect guardNoteRect;
    public Rect chapterListTitleRect;
    public bool showStages;
    public bool showStartPage;
    public bool atChapterList;
    public int selectedChapter;

    // The stage the start page would start; the record takes it, with the
    // chapter, only when the level is started: looking at a stage must not
    // change the level the menu's continue opens.
    int selectedStage;

    ScreenTables tables;

    public LevelSelectScreen()
    {
        textStyleName = ScreenStyles.Text;
        shadowStyleName = ScreenStyles.Shadow;
        descriptionStyleName = MenuStyles.Description;
        listButtonStyleName = MenuStyles.ListButton;
    }

    void Awake()
    {
        tables = new ScreenTables(GetType().Name);
    }

    void OnEnable()
    {
        Prepare();
    }

    public void Prepare()
    {
        selectedChapter = 0;
        chapterDescriptions = TextTable.GetLines(DictKey.ChapterDescriptions);
        chapterGuards = TextTable.GetLines(DictKey.ChapterGuards);
        chapterNames = TextTable.GetLines(DictKey.ChapterNames);
        stageNames = TextTable.GetLines(DictKey.StageNames);
        LoadCaptions();
    }

    // The guards the run brings: the first chapter's practice, still due,
    // lends the archer alone, and its briefing (the line after the
    // chapters') names no other.
    static readonly int PracticeGuardsLine = ScreenTables.ChapterCount;

    string GuardNote()
    {
        PersistentGameState state = PersistentGameState.Instance;
        if (selectedChapter == 0 && state != null && state.progress != null && state.progress.tutorialPending)
            return tables.Line(chapterGuards, PracticeGuardsLine, "chapterGuards");
        return tables.Line(chapterGuards, selectedChapter, "chapterGuards");
    }

    public void LoadCaptions()
    {
        backCaption = TextTable.GetText(DictKey.Cancel);
        stageListTitle = TextTable.GetText(DictKey.StagesTitle);
        chapterListTitle = TextTable.GetText(DictKey.ChaptersTitle);
        stageBestCaption = TextTable.GetText(DictKey.StageBest);
    }

    public override void OnGUI()
    {
        base.OnGUI();
        if (!showStartPage)
        {
            background = chapterListBackground;
            // Both lists' back is the one round back button every page
            // shows: from the stages it returns to the chapters.
            if (DrawBackButton(backButtonRect))
            {
                RequestSound(SoundCue.Button);
                showStages = false;
                if (!atChapterList)
                    selectedChapter = 0;
                else
                    ScreenSwitcher.Instance.ShowScreen(ScreenId.MainMenuScreen);
            }
            if (showStages)
                DrawStageList();
            else
                DrawChapterList();
        }
        if (showStartPage)
        {
            background = startPageBackground;
            DrawStartPage();
        }
    }

    bool Overridden
    {
        get
        {
            ScreenSwitcher switcher = ScreenSwitcher.Instance;
            return switcher != null && switcher.levelSelectOverride != 0;
        }
    }

    // Every reached chapter and the next one.
    public void DrawChapterList()
    {
        background = chapterListBackground;
        atChapterList = true;
        if (Overridden)
            return;
        MenuDrawing.Shadowed(chapterListTitleRect, chapterListTitle, shadowStyleName, textStyleName);
        ProgressRecord record = PersistentGameState.CurrentProgress;
        int count = chapterNames != null ? chapterNames.Length : 0;
        for (int i = 0; record != null && i <= record.CountReachedLevels() && i < count; ++i)
        {
            Rect where = tables.Entry(chapterButtonRects, i, "chapterButtonRects");
            if (i >= 1)
                MenuDrawing.Picture(where, tables.Entry(chapterImages, i, "chapterImages"));
            if (GUI.Button(where, chapterNames[i], (GUIStyle)listButtonStyleName))
            {
                RequestSound(SoundCue.Advance);
                selectedChapter = i;
                showStages = true;
                atChapterList = false;
            }
        }
    }

    // The stages the chapter's record opens, never past the last stage.
    public void DrawStageList()
    {
        background = stageListBackground;
        if (Overridden)
            return;
        // The title names the chapter whose stages these are.
        string chapter = tables.Line(chapterNames, selectedChapter, "chapterNames");
        MenuDrawing.Shadowed(stageListTitleRect, ScreenText.Fill(stageListTitle, chapter), shadowStyleName, textStyleName);
        ProgressRecord record = PersistentGameState.CurrentProgress;
        int completed = 0;
        if (record != null)
        {
            completed = tables.Entry(record.completedStages, selectedChapter, "completedStages");
            completed = tables.Clamp("completedStages[" + selectedChapter + "]", completed, ScreenTables.StageCount + 1);
        }
        int last = Mathf.Min(completed, ScreenTables.StageCount - 1);
        // Each stage a framed entry as each chapter is, its picture inside
        // the frame and its name at the frame's foot: the entry is what a
        // finger presses.
        for (int i = 0; i <= last; ++i)
        {
            Rect where = tables.Entry(stageButtonRects, i, "stageButtonRects");
            if (i >= 1)
                MenuDrawing.Picture(tables.Entry(stageImageRects, i, "stageImageRects"),
                                    tables.Entry(stageImages, i, "stageImages"));
            if (GUI.Button(where, tables.Line(stageNames, i, "stageNames"), (GUIStyle)listButtonStyleName))
            {
                selectedStage = i;
                RequestSound(SoundCue.Advance);
                showStartPage = true;
            }
            if (record != null && record.StageWon(selectedChapter, i))
                DrawWonMark(where, record.StageBestScore(selectedChapter, i));
        }
    }

    // What a won stage's card adds on its face: the mark in its top right
    // corner and, above the name, the best score a won run made of it (a
    // record from before the scores were kept has none to show).
    void DrawWonMark(Rect card, int best)
    {
        float mark = Mathf.Min(64f, card.width / 4f);
        MenuDrawing.Picture(new Rect(card.xMax - mark - 12f, card.y + 12f, mark, mark), stageWonMark);
        if (best <= 0)
            return;
        // Two lines' room: a caption of a longer language puts its figure
        // on the second.
        GUI.Label(new Rect(card.x + 12f, card.yMax - 136f, card.width - 24f, 88f),
                  MenuDrawing.Captioned(stageBestCaption, MenuLiterals.ResultSeparator, best),
                  (GUIStyle)MenuStyles.FigureCentered);
    }

    public void DrawStartPage()
    {
        string levelName = MainMenuScreen.LevelName(selectedChapter);
        GUIStyle description = skin != null ? skin.GetStyle(descriptionStyleName) : (GUIStyle)descriptionStyleName;
        GUI.Label(descriptionRect, tables.Line(chapterDescriptions, selectedChapter, "chapterDescriptions"),
                  description);
        GUI.Label(guardNoteRect, GuardNote(), description);
        if (GUI.Button(startButtonRect, TextTable.GetText(DictKey.Ok)))
        {
            ProgressRecord record = PersistentGameState.CurrentProgress;
            if (record != null)
            {
                record.chosenChapter = selectedChapter;
                record.chosenStage = selectedStage;
            }
            RequestSound(SoundCue.Advance);
            ScreenSwitcher.Instance.StartLevel(levelName, false);
            return;
        }
        if (GUI.Button(startPageBackRect, backCaption))
        {
            RequestSound(SoundCue.Button);
            showStartPage = false;
        }
    }
}
