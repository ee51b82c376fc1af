using System;
using System.Globalization;
using NivexEngine;

// The options and help screen: a small book of pages in one layout area.
// The options page has the sound, music, story and hints switches, the
// social network's switch and the language buttons; the help menu opens
// two text pages, two picture-and-caption pages and the two tutorial pages,
// the first of which a new profile steps through before it reaches the
// main menu. It also shares a result through the social network's client
// and asks for a store review.
public class OptionsScreen : ScreenBase
{
    public const int TutorialSteps = 8;
    public const int TutorialPictureSteps = 6;

    public Rect[] tutorialPictureRects;
    public Texture tutorialBackground;
    public Texture tutorial2Background;
    public Texture[] tutorialPictures;
    // The tutorial's first page (the welcome) and its last (what gold and
    // points buy), drawn where the other pages' pictures stand.
    public Texture tutorialFirstPicture;
    public Texture tutorialLastPicture;
    public Texture[] notePictures;
    public Texture[] slidePictures;
    public string[] textLines2;
    public string[] textLines1;
    public string[] achievementTitles;
    public string[] tutorialLines;
    public string[] slideCaptions;
    public string captionTextStyleName;
    public string captionShadowStyleName;
    public string tutorialTitleStyleName;
    public string tutorialTextStyleName;
    public string lineTextStyleName;
    public string lineShadowStyleName;
    public string optionLabelStyleName;
    public string titleStyleName;
    public string storeUrl;
    public string socialAppId;
    public string shareText;
    public string achievementTitle;
    public string textsTitle1;
    public string backCaption;
    public Texture savedBackground;
    public string reviewMessage;
    public string reviewTitle;
    public string tutorial2Title;
    public string optionsTitle;
    public string texts2Title;
    public string slidesTitle;
    public string notesTitle;
    public string nextCaption;
    // The first-start tutorial's last button: it ends the pages and lets
    // the player play.
    string playCaption;
    // A help page's last button, which turns to its first page again.
    // Neither is a serialized field: the menu's file keeps its layout.
    string firstPageCaption;
    public string tutorialTitle;
    public string helpTitle;
    public string option3Label;
    public string option2Label;
    public string option1Label;
    public string helpFooter;
    public string option4Label;
    public ProfileScreen profileScreen;
    public ProgressRecord record;
    public Rect backButtonRect;
    public Rect helpFooterRect;
    public Rect nextButtonRect;
    public Rect languageRowRect;
    public Rect areaRect;
    public float switchLabelWidth;
    public Rect notePictureRect;
    public Rect slidePictureRect;
    public Rect tutorialTitleRect;
    public Rect tutorialTextRect;
    public Rect tutorial2TextRect;
    public Rect tutorialBackRect;
    public Rect tutorialNextRect;
    public Rect tutorialAreaRect;
    public Rect textAreaRect;
    public Rect textArea2Rect;
    public Rect captionRect;
    public Rect noteRect;
    public float rowGap;
    public float switchRowGap;
    public bool loggedIn;
    public bool resultPosted;
    public int lineCount;
    public int slideIndex;
    public int stepIndex;
    public int step2Index;
    public int shareScore;
    public int achievementIndex;
    public Rect savedAreaRect;
    public OptionsPage page;

    ScreenTables tables;
    static readonly Language[] languages = (Language[])Enum.GetValues(typeof(Language));

    public OptionsScreen()
    {
        captionTextStyleName = MenuStyles.Caption;
        captionShadowStyleName = MenuStyles.CaptionShadow;
        tutorialTitleStyleName = MenuStyles.TutorialTitle;
        tutorialTextStyleName = MenuStyles.TutorialText;
        lineTextStyleName = MenuStyles.Line;
        lineShadowStyleName = MenuStyles.LineShadow;
        optionLabelStyleName = MenuStyles.OptionLabel;
        titleStyleName = ScreenStyles.Title;
        storeUrl = MenuLiterals.StoreUrl;
        socialAppId = MenuLiterals.AppId;
        achievementTitle = MenuLiterals.DefaultAwardTitle;
        reviewTitle = MenuLiterals.ReviewTitle;
        rowGap = 100f;
        switchLabelWidth = 180f;
        switchRowGap = 8f;
        step2Index = 8;
    }

    void Awake()
    {
        tables = new ScreenTables(GetType().Name);
        LoadTexts();
        savedBackground = background;
    }

    void Start()
    {
        record = PersistentGameState.CurrentProgress;
        SocialClient.Initialize(socialAppId);
        shareText = TextTable.GetText(DictKey.ShareText);
        loggedIn = SocialClient.IsLoggedIn();
        savedAreaRect = areaRect;
        profileScreen = (ProfileScreen)GetComponent(typeof(ProfileScreen));
        page = record != null && record.showTutorial ? OptionsPage.SubTutorial : OptionsPage.Settings;
    }

    // The record is taken on every enable: after a profile switch the
    // switches act on the new profile's record, and a new profile opens on
    // its tutorial.
    void OnEnable()
    {
        record = PersistentGameState.CurrentProgress;
        if (record != null && record.showTutorial)
            page = OptionsPage.SubTutorial;
    }

    bool InTutorial
    {
        get { return record != null && record.showTutorial; }
    }

    public void LoadTexts()
    {
        textLines1 = TextTable.GetLines(DictKey.ClosingStory);
        textLines2 = TextTable.GetLines(DictKey.RulesLines);
        tutorialLines = TextTable.GetLines(DictKey.TutorialLines);
        reviewMessage = TextTable.GetText(DictKey.ReviewMessage);
        textsTitle1 = TextTable.GetText(DictKey.StoryTitle);
        backCaption = TextTable.GetText(DictKey.Back);
        tutorial2Title = TextTable.GetText(DictKey.MoreTipsTitle);
        optionsTitle = TextTable.GetText(DictKey.OptionsTitle);
        texts2Title = TextTable.GetText(DictKey.RulesTitle);
        slidesTitle = TextTable.GetText(DictKey.ControlsTitle);
        notesTitle = TextTable.GetText(DictKey.GuardsTitle);
        nextCaption = TextTable.GetText(DictKey.NextPage);
        playCaption = TextTable.GetText(DictKey.PlayNow);
        firstPageCaption = TextTable.GetText(DictKey.FirstPage);
        tutorialTitle = TextTable.GetText(DictKey.TutorialTitle);
        helpTitle = TextTable.GetText(DictKey.HelpTitle);
        option3Label = TextTable.GetText(DictKey.StoryOption);
        option2Label = TextTable.GetText(DictKey.MusicOption);
        option1Label = TextTable.GetText(DictKey.SoundOption);
        helpFooter = TextTable.GetText(DictKey.HelpFooter);
        option4Label = TextTable.GetText(DictKey.HintsOption);
    }

    public override void OnGUI()
    {
        base.OnGUI();
        GUIAutoLayout.BeginFixedArea(areaRect);
        switch (page)
        {
        case OptionsPage.Settings: DrawSettings(); break;
        case OptionsPage.HelpMenu: DrawHelpMenu(); break;
        case OptionsPage.Texts: DrawTextPage(textsTitle1, textLines1, textAreaRect); break;
        case OptionsPage.SubTexts: DrawTextPage(texts2Title, textLines2, textArea2Rect); break;
        case OptionsPage.SubSlides: DrawSlides(); break;
        case OptionsPage.SubNotes: DrawNotes(); break;
        case OptionsPage.SubTutorial: DrawTutorial(); break;
        case OptionsPage.SubTutorialMore: DrawTutorialMore(); break;
        }
        GUIAutoLayout.EndFixedArea();
        if (!InTutorial && DrawBackButton(backButtonRect))
        {
            RequestSound(SoundCue.Button);
            Back();
        }
    }

    bool Pressed(bool pressed)
    {
        if (pressed)
            RequestSound(SoundCue.Button);
        return pressed;
    }

    void Title(string text)
    {
        GUIAutoLayout.Label(text, (GUIStyle)titleStyleName);
    }

    // The switch rows stand in two columns, each a label and its switch a
    // fingertip high: five in one column would leave no room for the rows
    // below them. They keep their order, read row by row.
    void DrawSettings()
    {
        GUIAutoLayout.BeginColumn();
        Title(optionsTitle);
        GUIAutoLayout.Gap(rowGap * 2f);
        bool soundPressed, musicPressed, hintsPressed, storyPressed;
        SwitchPair(option1Label, record != null && record.soundEffectsOn, out soundPressed, option2Label,
                   record != null && record.musicOn, out musicPressed);
        SwitchPair(option4Label, record != null && record.option4On, out hintsPressed, option3Label,
                   record != null && record.introStoryOn, out storyPressed);
        GUIAutoLayout.BeginRow();
        DrawSocialRow();
        GUIAutoLayout.FlexibleGap();
        GUIAutoLayout.EndRow();
        if (soundPressed)
        {
            record.soundEffectsOn = !record.soundEffectsOn;
            if (SoundSwitch.Instance != null)
                SoundSwitch.Instance.Apply();
            SaveChoice();
        }
        if (musicPressed)
        {
            record.musicOn = !record.musicOn;
            if (MusicSwitch.Instance != null)
                MusicSwitch.Instance.Apply();
            SaveChoice();
        }
        if (hintsPressed)
        {
            record.option4On = !record.option4On;
            SaveChoice();
        }
        if (storyPressed)
        {
            record.introStoryOn = !record.introStoryOn;
            SaveChoice();
        }
        DrawLanguageRow();
        GUIAutoLayout.Gap(switchRowGap);
        GUIAutoLayout.BeginRow();
        GUIAutoLayout.Gap(30f);
        if (Pressed(GUIAutoLayout.Button(helpTitle)))
            page = OptionsPage.HelpMenu;
        GUIAutoLayout.Gap(30f);
        if (Pressed(GUIAutoLayout.Button(textsTitle1)))
            page = OptionsPage.Texts;
        GUIAutoLayout.EndRow();
        GUIAutoLayout.EndColumn();
    }

    // Two switch rows side by side, the row below them a gap away.
    void SwitchPair(string left, bool leftOn, out bool leftPressed, string right, bool rightOn, out bool rightPressed)
    {
        GUIAutoLayout.BeginRow();
        leftPressed = SwitchRow(left, leftOn);
        GUIAutoLayout.FlexibleGap();
        rightPressed = SwitchRow(right, rightOn);
        GUIAutoLayout.EndRow();
        GUIAutoLayout.Gap(switchRowGap);
    }

    // The label, then its switch beside it; true when it was pressed
    // (without a record the switch only shows off).
    bool SwitchRow(string label, bool on)
    {
        RowLabel(label);
        bool pressed = GUIAutoLayout.Button(string.Empty, (GUIStyle)(on ? onStyleName : offStyleName));
        return Pressed(pressed) && record != null;
    }

    // A row's label has a width of its own, so that the switches of a
    // column stand one under the other.
    void RowLabel(string label)
    {
        GUIStyle style = optionLabelStyleName;
        GUIAutoLayout.Label(label, style, GUIAutoLayout.WidthOption(switchLabelWidth - style.margin.horizontal));
    }

    void DrawSocialRow()
    {
        loggedIn = SocialClient.IsLoggedIn();
        RowLabel(TextTable.GetText(DictKey.SocialLabel));
        bool pressed = GUIAutoLayout.Button(string.Empty, (GUIStyle)(loggedIn ? onStyleName : altStyleName));
        if (!Pressed(pressed))
            return;
        if (!loggedIn)
        {
            loggedIn = true;
            Connect();
        }
        else
        {
            SocialClient.LogOut();
            loggedIn = false;
        }
    }

    void DrawLanguageRow()
    {
        GUIAutoLayout.BeginFixedArea(languageRowRect);
        GUIAutoLayout.BeginRow();
        foreach (Language language in languages)
        {
            // The language the texts are in wears the in-use face, the
            // others their own.
            string name = language.ToString();
            string style = language == TextTable.CurrentLanguage ? MenuStyles.LanguageInUse : name;
            if (Pressed(GUIAutoLayout.Button(name, (GUIStyle)style)))
            {
                PersistentGameState state = PersistentGameState.Instance;
                bool changed = state != null && state.progress != null && state.progress.language != language;
                if (state != null && state.progress != null)
                    state.CurrentData = language;
                TextTable.Load(language);
                LoadTexts();
                if (changed)
                    SaveChoice();
            }
            GUIAutoLayout.Gap(rowGap);
        }
        GUIAutoLayout.EndRow();
        GUIAutoLayout.EndFixedArea();
    }

    void DrawHelpMenu()
    {
        GUIAutoLayout.BeginColumn();
        Title(helpTitle);
        float gap = rowGap - 20f;
        if (Pressed(GUIAutoLayout.Button(texts2Title)))
            page = OptionsPage.SubTexts;
        GUIAutoLayout.Gap(gap);
        if (Pressed(GUIAutoLayout.Button(slidesTitle)))
            page = OptionsPage.SubSlides;
        GUIAutoLayout.Gap(gap);
        if (Pressed(GUIAutoLayout.Button(tutorialTitle)))
            page = OptionsPage.SubTutorial;
        GUIAutoLayout.Gap(gap);
        if (Pressed(GUIAutoLayout.Button(tutorial2Title)))
            page = OptionsPage.SubTutorialMore;
        GUIAutoLayout.Gap(gap);
        if (Pressed(GUIAutoLayout.Button(notesTitle)))
            page = OptionsPage.SubNotes;
        GUIAutoLayout.EndColumn();
        MenuDrawing.Shadowed(helpFooterRect, helpFooter, captionShadowStyleName, captionTextStyleName);
    }

    void DrawTextPage(string title, string[] lines, Rect area)
    {
        Title(title);
        lineCount = lines != null ? lines.Length : 0;
        if (lineCount == 0)
        {
            Debug.Log(string.Format(MenuLog.NoLines, GetType().Name, page));
            return;
        }
        MenuDrawing.ShadowedLines(area, lines, lineShadowStyleName, lineTextStyleName);
    }

    void DrawSlides()
    {
        slideCaptions = TextTable.GetLines(DictKey.ControlsLines);
        Title(slidesTitle);
        GUIAutoLayout.BeginFixedArea(textArea2Rect);
        MenuDrawing.Picture(slidePictureRect, tables.Entry(slidePictures, slideIndex, "slidePictures"));
        MenuDrawing.Shadowed(captionRect, tables.Line(slideCaptions, slideIndex, "slideCaptions"),
                             captionShadowStyleName, captionTextStyleName);
        GUIAutoLayout.EndFixedArea();
        PageButton(nextButtonRect, ref slideIndex, slideCaptions != null ? slideCaptions.Length : 0);
    }

    void DrawNotes()
    {
        string[] captions = TextTable.GetLines(DictKey.GuardTips);
        string[] notes = TextTable.GetLines(DictKey.GuardNotes);
        Title(notesTitle);
        GUIAutoLayout.BeginFixedArea(textArea2Rect);
        MenuDrawing.Picture(notePictureRect, tables.Entry(notePictures, stepIndex, "notePictures"));
        MenuDrawing.Shadowed(captionRect, tables.Line(captions, stepIndex, "noteCaptions"), captionShadowStyleName,
                             captionTextStyleName);
        MenuDrawing.Shadowed(noteRect, tables.Line(notes, stepIndex, "notes"), captionShadowStyleName,
                             captionTextStyleName);
        GUIAutoLayout.EndFixedArea();
        PageButton(nextButtonRect, ref stepIndex, captions != null ? captions.Length : 0);
    }

    // Next while pages follow; the last page's button turns to the first
    // again, and says so.
    void PageButton(Rect where, ref int index, int count)
    {
        bool last = index >= count - 1;
        if (!Pressed(GUI.Button(where, last ? firstPageCaption : nextCaption)))
            return;
        index = last ? 0 : index + 1;
    }

    void DrawTutorial()
    {
        background = tutorialBackground;
        areaRect = tutorialAreaRect;
        if (stepIndex >= 1 && stepIndex <= TutorialPictureSteps)
        {
            int picture = stepIndex - 1;
            MenuDrawing.Picture(tables.Entry(tutorialPictureRects, picture, "tutorialPictureRects"),
                                tables.Entry(tutorialPictures, picture, "tutorialPictures"));
        }
        else if (stepIndex == 0 || stepIndex == TutorialSteps - 1)
            MenuDrawing.Picture(tables.Entry(tutorialPictureRects, 0, "tutorialPictureRects"),
                                stepIndex == 0 ? tutorialFirstPicture : tutorialLastPicture);
        GUI.Label(tutorialTitleRect, tutorialTitle, (GUIStyle)tutorialTitleStyleName);
        GUI.Label(tutorialTextRect, tables.Line(tutorialLines, stepIndex, "tutorialLines"),
                  (GUIStyle)tutorialTextStyleName);
        // A new profile's last page lets it play; from the help menu the
        // last page turns to the first again.
        if (InTutorial)
        {
            bool last = stepIndex >= TutorialSteps - 1;
            if (!Pressed(GUI.Button(tutorialNextRect, last ? playCaption : nextCaption)))
                return;
            if (!last)
                stepIndex += 1;
            else
            {
                stepIndex = 0;
                FinishFirstTutorial();
            }
            return;
        }
        PageButton(tutorialNextRect, ref stepIndex, TutorialSteps);
        if (Pressed(GUI.Button(tutorialBackRect, backCaption)))
            Back();
    }

    // A new profile's tutorial is done: the profile's switch and the profile
    // screen's first-start flag clear, the profile is saved, and the screen
    // opens on its options page from now on.
    void FinishFirstTutorial()
    {
        record.showTutorial = false;
        if (profileScreen != null)
            profileScreen.tutorialPending = false;
        background = savedBackground;
        areaRect = savedAreaRect;
        page = OptionsPage.Settings;
        PersistentGameState state = PersistentGameState.Instance;
        if (state != null)
            state.SaveProfile();
        ScreenSwitcher.Instance.ShowScreen(ScreenId.MainMenuScreen);
    }

    void DrawTutorialMore()
    {
        background = tutorial2Background;
        areaRect = tutorialAreaRect;
        GUI.Label(tutorialTitleRect, tutorial2Title, (GUIStyle)tutorialTitleStyleName);
        GUI.Label(tutorial2TextRect, tables.Line(tutorialLines, step2Index, "tutorialLines"),
                  (GUIStyle)tutorialTextStyleName);
        if (Pressed(GUI.Button(tutorialNextRect, nextCaption)))
        {
            int count = tutorialLines != null ? tutorialLines.Length : 0;
            if (step2Index < count)
                step2Index += 1;
            if (step2Index >= count)
                step2Index = 9;
        }
        if (Pressed(GUI.Button(tutorialBackRect, backCaption)))
            Back();
    }

    // Each choice is booked as it is made, as every other booking is: a
    // kill with the page still open keeps it.
    void SaveChoice()
    {
        PersistentGameState state = PersistentGameState.Instance;
        if (state != null)
            state.SaveProfile();
    }

    public void Back()
    {
        slideIndex = 0;
        stepIndex = 0;
        step2Index = 8;
        areaRect = savedAreaRect;
        resultPosted = false;
        if (page == OptionsPage.Settings)
        {
            SaveChoice();
            ScreenSwitcher.Instance.ShowScreen(ScreenId.MainMenuScreen);
        }
        if (page.ToString().Contains(MenuLiterals.OptionsBackMark))
        {
            background = savedBackground;
            page = OptionsPage.HelpMenu;
        }
        else
            page = OptionsPage.Settings;
    }

    public void Connect()
    {
        record = PersistentGameState.CurrentProgress;
        SocialClient.LogIn();
        loggedIn = SocialClient.IsLoggedIn();
        if (record != null)
            record.socialConnected = loggedIn;
    }

    // Posts the profile's best score and the title of its last award. The
    // flag tells of this call's post only: it clears first.
    public void ShareResult()
    {
        resultPosted = false;
        PersistentGameState state = PersistentGameState.Instance;
        if (state == null || state.progress == null)
            return;
        SocialClient.Initialize(socialAppId);
        record = state.progress;
        shareScore = record.ShownBestScore;
        shareText = TextTable.GetText(DictKey.ShareText);
        achievementIndex = record.lastAchievement;
        achievementTitles = TextTable.GetLines(DictKey.AchievementNames);
        if (achievementIndex != (int)AchievementId.None)
        {
            int index = tables.Clamp("lastAchievement", achievementIndex, (int)AchievementId.None);
            achievementTitle = tables.Line(achievementTitles, index, "achievementTitles");
        }
        Debug.Log(string.Format(MenuLog.Sharing, achievementIndex, achievementTitle));
        loggedIn = SocialClient.IsLoggedIn();
        if (!loggedIn)
            Connect();
        if (!loggedIn)
            return;
        string message = shareText + MenuLiterals.ShareScoreJoin + shareScore.ToString(CultureInfo.InvariantCulture) +
                         MenuLiterals.ShareAwardJoin + achievementTitle;
        resultPosted = SocialClient.PostLink(message, MenuLiterals.ShareLink, MenuLiterals.ReviewTitle);
    }

    public void AskForReview()
    {
        ReviewBinding.AskForReview(reviewTitle, reviewMessage, storeUrl);
    }

    public void OnLoggedOut()
    {
        resultPosted = false;
        loggedIn = false;
        Debug.Log(MenuLog.LoggedOut);
    }
}
