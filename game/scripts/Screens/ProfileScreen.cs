using System.Collections.Generic;
using System.Globalization;
using System.Text.RegularExpressions;
using NivexEngine;

// The players' profiles (at most five, each with its own record) and the
// link to the social network: an overview of the current profile, a menu,
// lists to choose and to delete one (with a question), and a page that
// creates one in two steps: a name, then the social network's switch. The
// switcher opens this screen first while no profile of the player's own
// exists; the screen then allows nothing but creating one.
public class ProfileScreen : ScreenBase
{
    public const int StateMenu = 0;
    public const int StateDelete = 1;
    public const int StateChoose = 2;
    public const int StateOverview = 4;
    public const int StateCreate = 5;

    public string appId;
    public string achievementStyleName;
    public string labelStyleName;
    public string headingStyleName;
    public Texture picture;
    public List<string> profileNames;
    public ProgressRecord record;
    public string nameInput;
    public string deleteName;
    public Regex nameFilter;
    public string profileMenuCaption;
    public string deleteCaption;
    public string overviewHeading;
    public string chooseCaption;
    public string createCaption;
    public string okCaption;
    public string cancelCaption;
    public string pointsCaption;
    // The overview's other captions, in the table's language as the rest.
    public string nameCaption;
    public string chaptersCaption;
    public string bestCaption;
    public string[] creationTexts;
    public Rect areaRect;
    public int gap;
    public Rect backButtonRect;
    public Rect nameOkRect;
    public Rect pictureRect;
    public Rect achievementButtonRect;
    public Rect creationTextRect;
    public Rect nameFieldRect;
    // Drawn after the name typed so far.
    public Texture nameCaret;
    public Rect serviceLabelRect;
    public Rect connectToggleRect;
    public Rect createButtonRect;
    public Rect deleteYesRect;
    public Rect deleteNoRect;
    public Rect cancelRect;
    public Rect deleteQuestionRect;
    public int state;
    public int lastAchievement;
    public bool confirmDelete;
    public bool connected;
    public bool connectStep;
    public bool tutorialPending;
    public bool showBackButton;
    // Why the name step's OK did not go on, shown while the name it refused
    // stands in the field; null while it has not failed.
    public string nameHint;
    string refusedName;
    // The name step's keyboard, opened as the step shows, so that what is
    // typed before any tap goes into the field; a tap on the field opens
    // the field's own on the same text. Null off the name step.
    iPhoneKeyboard nameKeyboard;
    // The keyboard's text as last read: a change is typing, to be taken.
    string nameKeyboardText;
    bool nameKeyboardWasOpen;

    // Canvas units between the overview's column and the award button.
    const float AwardClearance = 8f;

    ScreenTables tables;

    public ProfileScreen()
    {
        gap = 50;
        appId = MenuLiterals.AppId;
        achievementStyleName = MenuStyles.AchievementButton;
        labelStyleName = MenuStyles.ProfileLabel;
        headingStyleName = MenuStyles.Heading;
        deleteName = MenuLiterals.DefaultDeleteName;
        lastAchievement = (int)AchievementId.None;
        nameInput = string.Empty;
        nameFilter = new Regex(MenuLiterals.NameFilter);
        showBackButton = true;
        profileNames = new List<string>();
    }

    void Awake()
    {
        tables = new ScreenTables(GetType().Name);
    }

    // Every time the screen opens: the overview, or the forced creation
    // while the player has no profile of their own.
    void OnEnable()
    {
        Prepare();
    }

    void OnDisable()
    {
        CloseNameKeyboard();
    }

    public void Prepare()
    {
        LoadTexts();
        profileNames = PersistentGameState.GetProfileNames();
        record = PersistentGameState.CurrentProgress;
        connected = record != null && record.socialConnected;
        confirmDelete = false;
        nameHint = null;
        bool guest = record != null && record.profileName == Profiles.Guest;
        if (profileNames.Count == 0 || guest)
        {
            tutorialPending = true;
            if (guest)
                PersistentGameState.DeleteProfile(Profiles.Guest);
            profileNames = PersistentGameState.GetProfileNames();
            state = StateCreate;
        }
        else
        {
            tutorialPending = false;
            state = StateOverview;
        }
    }

    public void LoadTexts()
    {
        profileMenuCaption = TextTable.GetText(DictKey.ProfileTitle);
        deleteCaption = TextTable.GetText(DictKey.Delete);
        overviewHeading = TextTable.GetText(DictKey.Profiles);
        chooseCaption = TextTable.GetText(DictKey.Choose);
        createCaption = TextTable.GetText(DictKey.NewProfile);
        okCaption = TextTable.GetText(DictKey.Ok);
        cancelCaption = TextTable.GetText(DictKey.Cancel);
        pointsCaption = TextTable.GetText(DictKey.Points);
        nameCaption = TextTable.GetText(DictKey.ProfileName);
        chaptersCaption = TextTable.GetText(DictKey.ChaptersReached);
        // The record's best score is a run's of any stage (a lost run's
        // halved), named as the results name it: a stage's own best, which
        // the stage list shows, is another figure.
        bestCaption = TextTable.GetText(DictKey.Best);
        creationTexts = TextTable.GetLines(DictKey.CreationTexts);
    }

    public override void OnGUI()
    {
        base.OnGUI();
        if (state != StateCreate || connectStep)
            CloseNameKeyboard();
        if (profileNames.Count > 0 && showBackButton && DrawBackButton(backButtonRect))
        {
            RequestSound(SoundCue.Switch);
            connectStep = false;
            nameInput = string.Empty;
            confirmDelete = false;
            nameHint = null;
            if (state == StateOverview)
                ScreenSwitcher.Instance.ShowScreen(ScreenId.MainMenuScreen);
            else if (state == StateChoose || state == StateDelete)
                // The lists are opened from the profile menu: one page back.
                state = StateMenu;
            else
            {
                record = PersistentGameState.CurrentProgress;
                PersistentGameState gameState = PersistentGameState.Instance;
                if (gameState != null && record != null)
                    gameState.CurrentData = record.language;
                state = StateOverview;
            }
        }
        GUIAutoLayout.BeginFixedArea(areaRect);
        switch (state)
        {
        case StateOverview: DrawOverview(); break;
        case StateMenu: InColumn(DrawProfileMenu); break;
        case StateChoose: InColumn(DrawChooseList); break;
        case StateDelete: DrawDeleteList(); break;
        case StateCreate: DrawCreation(); break;
        }
        GUIAutoLayout.EndFixedArea();
        MenuDrawing.Picture(pictureRect, picture);
    }

    delegate void Controls();
    delegate void NamePressed(string name);

    void InColumn(Controls controls, params GUIAutoLayoutOption[] options)
    {
        GUIAutoLayout.BeginRow();
        GUIAutoLayout.Gap(gap);
        GUIAutoLayout.BeginColumn(options);
        controls();
        GUIAutoLayout.EndColumn();
        GUIAutoLayout.EndRow();
    }

    // The pages' laid-out buttons, each a fingertip high.
    static bool Button(string caption, params GUIAutoLayoutOption[] options)
    {
        return GUIAutoLayout.Button(caption, (GUIStyle)MenuStyles.ProfileButton, options);
    }

    // The profile names in list order, down the first of two columns of
    // equal width, then down the second: five names at a fingertip's
    // height in one column leave the delete question no room below them.
    // Each button keeps its column's width, so a name of the widest
    // capitals is cut at its own edge instead of pushing the other column
    // off the page.
    void DrawNameColumns(NamePressed pressed)
    {
        // The area less the column's gap, the margins at both sides and the
        // one between the columns.
        GUIStyle style = MenuStyles.ProfileButton;
        GUIAutoLayoutOption width =
            GUIAutoLayout.WidthOption((areaRect.width - gap - 3f * style.margin.horizontal / 2f) / 2f);
        int rows = (profileNames.Count + 1) / 2;
        GUIAutoLayout.BeginRow();
        for (int first = 0; first < profileNames.Count; first += rows)
        {
            GUIAutoLayout.BeginColumn();
            for (int i = first; i < first + rows && i < profileNames.Count; i++)
            {
                if (Pressed(Button(profileNames[i], width), SoundCue.Button))
                {
                    pressed(profileNames[i]);
                    GUIAutoLayout.EndColumn();
                    GUIAutoLayout.EndRow();
                    return;
                }
            }
            GUIAutoLayout.EndColumn();
        }
        GUIAutoLayout.EndRow();
    }

    bool Pressed(bool pressed, SoundCue cue)
    {
        if (pressed)
            RequestSound(cue);
        return pressed;
    }

    void DrawOverview()
    {
        record = PersistentGameState.CurrentProgress;
        if (record == null)
            return;
        DrawLastAchievement();
        // The column stops short of the award button, which stands at its
        // right beside the two buttons.
        InColumn(DrawOverviewColumn, GUIAutoLayout.WidthOption(achievementButtonRect.x - gap - AwardClearance));
    }

    void DrawOverviewColumn()
    {
        GUIAutoLayout.Label(overviewHeading, (GUIStyle)headingStyleName);
        // The counts are figures, drawn as large as the HUD's, and the name
        // above them in their letters: one card.
        GUIStyle figure = MenuStyles.Figure;
        // A name from a tampered file may be of any length: cut as a typed
        // one is, it keeps its line and the column below it in place.
        GUIAutoLayout.Label(nameCaption + MenuLiterals.ProfileSeparator + KeptName(record.profileName), figure);
        GUIAutoLayout.Label(MenuDrawing.Captioned(chaptersCaption, MenuLiterals.ProfileSeparator,
                                                  record.CountReachedLevels()), figure);
        GUIAutoLayout.Label(MenuDrawing.Captioned(pointsCaption, MenuLiterals.ProfileSeparator, record.bonusPoints),
                            figure);
        GUIAutoLayout.Label(MenuDrawing.Captioned(bestCaption, MenuLiterals.ProfileSeparator, record.ShownBestScore),
                            figure);
        GUIAutoLayout.Gap(gap);
        if (Pressed(Button(profileMenuCaption), SoundCue.Button))
        {
            nameInput = string.Empty;
            state = StateMenu;
        }
        GUIAutoLayout.Gap(gap - 20);
        if (Pressed(Button(TextTable.GetText(DictKey.OptionsTitle)), SoundCue.Switch))
            ScreenSwitcher.Instance.ShowScreen(ScreenId.OptionsScreen);
        GUIAutoLayout.Gap(1.5f * gap);
    }

    public void DrawLastAchievement()
    {
        if (record == null)
            return;
        lastAchievement = record.lastAchievement;
        bool pressed;
        if (lastAchievement != (int)AchievementId.None)
        {
            AchievementsScreen achievements = (AchievementsScreen)GetComponent(typeof(AchievementsScreen));
            Texture[] pictures = achievements != null ? achievements.achievementPictures : null;
            int index = tables.Clamp("lastAchievement", lastAchievement, (int)AchievementId.None);
            pressed = GUI.Button(achievementButtonRect, tables.Entry(pictures, index, "achievementPictures"),
                                 GUI.skin.GetStyle(achievementStyleName));
        }
        else
            // No award yet: the title the options page shows for none, not
            // the overview's separator, which reads as nothing on a button.
            pressed = GUI.Button(achievementButtonRect, MenuLiterals.DefaultAwardTitle,
                                 GUI.skin.GetStyle(achievementStyleName));
        if (Pressed(pressed, SoundCue.Switch))
            ScreenSwitcher.Instance.ShowScreen(ScreenId.AchievementsScreen);
    }

    void DrawProfileMenu()
    {
        GUIAutoLayout.Gap(gap);
        if (Pressed(Button(chooseCaption), SoundCue.Button))
            state = StateChoose;
        GUIAutoLayout.Gap(gap);
        if (Pressed(Button(createCaption), SoundCue.Button))
            state = profileNames.Count < MenuLiterals.MostProfiles ? StateCreate : StateChoose;
        GUIAutoLayout.Gap(gap);
        if (Pressed(Button(deleteCaption), SoundCue.Button))
            state = StateDelete;
    }

    void DrawChooseList()
    {
        GUIAutoLayout.Label(chooseCaption);
        DrawNameColumns(Choose);
    }

    void Choose(string name)
    {
        PersistentGameState gameState = PersistentGameState.Instance;
        if (gameState != null)
            gameState.SelectProfile(name);
        record = PersistentGameState.CurrentProgress;
        RefreshToggles();
        LoadTexts();
        DrawLastAchievement();
        state = StateOverview;
    }

    void DrawDeleteList()
    {
        InColumn(DrawDeleteButtons);
        if (!confirmDelete)
            return;
        string question = deleteCaption + MenuLiterals.QuestionSeparator + deleteName + MenuLiterals.QuestionJoin +
                          TextTable.GetText(DictKey.DeleteQuestion);
        GUI.Label(deleteQuestionRect, question, (GUIStyle)labelStyleName);
        if (GUI.Button(deleteNoRect, cancelCaption))
            confirmDelete = false;
        else if (GUI.Button(deleteYesRect, deleteCaption))
            DeleteChosen();
    }

    void DrawDeleteButtons()
    {
        DrawNameColumns(AskToDelete);
    }

    void AskToDelete(string name)
    {
        confirmDelete = true;
        deleteName = name;
    }

    // Another profile deleted: the current one is saved, then the first
    // remaining one loaded; the current one deleted: the first loaded as it
    // is saved; the last one deleted: a new one must be made.
    void DeleteChosen()
    {
        PersistentGameState gameState = PersistentGameState.Instance;
        PersistentGameState.DeleteProfile(deleteName);
        profileNames = PersistentGameState.GetProfileNames();
        confirmDelete = false;
        if (profileNames.Count == 0)
        {
            connectStep = false;
            nameInput = string.Empty;
            tutorialPending = true;
            state = StateCreate;
            return;
        }
        if (gameState != null)
        {
            bool currentRemains = gameState.progress != null &&
                                  profileNames.Contains(gameState.progress.profileName);
            if (currentRemains)
                gameState.SelectProfile(profileNames[0]);
            else
                gameState.LoadProfile(profileNames[0]);
        }
        record = PersistentGameState.CurrentProgress;
        Debug.Log(MenuLog.ProfileAfterDelete + (record != null ? record.profileName : ""));
    }

    // The typed name as a profile's name: at most 15 characters (a longer one
    // keeps 14), trimmed, only letters, digits and spaces (the key
    // separator among what goes), and never the reserved name.
    public string FilterName(string typed)
    {
        string name = KeptName(typed ?? string.Empty);
        if (name == Profiles.Guest)
            name = string.Empty;
        name = nameFilter.Replace(name.Trim(), string.Empty).Trim();
        return name == Profiles.Guest ? string.Empty : name;
    }

    // A name longer than a profile's may be keeps its first characters.
    static string KeptName(string name)
    {
        return name.Length > MenuLiterals.MostNameLength ? name.Substring(0, MenuLiterals.KeptNameLength) : name;
    }

    // Opens the name step's keyboard on its first pass, and again after a
    // Return that did not end the step (a refused name), and takes what was
    // typed into `nameInput`; a name set otherwise (filtered, emptied) goes
    // back into the keyboard. True when the keyboard's Return ended its
    // typing since the last pass.
    bool KeepNameKeyboard()
    {
        if (nameKeyboard == null)
        {
            nameKeyboard = iPhoneKeyboard.Open(nameInput, iPhoneKeyboardType.Default, false, false, false);
            nameKeyboardText = nameInput;
            nameKeyboardWasOpen = nameKeyboard.active;
            return false;
        }
        bool open = nameKeyboard.active;
        bool returned = nameKeyboardWasOpen && !open && nameKeyboard.done;
        string text = nameKeyboard.text ?? string.Empty;
        if (text != nameKeyboardText)
            nameInput = FilterName(text);
        else if (text != nameInput && open)
            nameKeyboard.text = nameInput;
        nameKeyboardText = open ? nameKeyboard.text ?? string.Empty : text;
        nameKeyboardWasOpen = open;
        return returned;
    }

    // After a Return the step still shows: typing goes on in the field.
    void ReopenNameKeyboard()
    {
        if (nameKeyboard == null || nameKeyboard.active)
            return;
        nameKeyboard.text = nameInput;
        nameKeyboard.active = true;
        nameKeyboardText = nameInput;
        nameKeyboardWasOpen = nameKeyboard.active;
    }

    void CloseNameKeyboard()
    {
        if (nameKeyboard == null)
            return;
        if (nameKeyboard.active)
            nameKeyboard.active = false;
        nameKeyboard = null;
    }

    // The field takes its letters from the keyboard and draws no cursor of
    // its own: a caret after the last letter says that typing goes there,
    // so it is drawn only while a keyboard is open for the name.
    void DrawCaret(Rect field, string text)
    {
        GUIStyle style = GUI.skin.textField;
        if (nameCaret == null || style == null || nameKeyboard == null || !nameKeyboard.active)
            return;
        string shown = text ?? string.Empty;
        Vector2 at = style.GetCursorPixelPosition(field, shown, shown.Length);
        MenuDrawing.Picture(new Rect(at.x + 1f, at.y, 3f, style.lineHeight), nameCaret);
    }

    void DrawCreation()
    {
        showBackButton = false;
        SocialClient.Initialize(appId);
        GUIStyle label = labelStyleName;
        if (!connectStep)
        {
            GUI.Label(creationTextRect, nameHint ?? tables.Line(creationTexts, 0, "creationTexts"), label);
            // The keyboard's Return ends the field as a change; it stands
            // for the OK beside it.
            bool keyboardReturned = KeepNameKeyboard();
            bool changedBefore = GUI.changed;
            GUI.changed = false;
            nameInput = FilterName(GUI.TextField(nameFieldRect, nameInput));
            DrawCaret(nameFieldRect, nameInput);
            bool returned = GUI.changed;
            GUI.changed = changedBefore || returned;
            if (nameInput != refusedName)
                nameHint = null;
            if (GUI.Button(nameOkRect, okCaption) || returned || keyboardReturned)
            {
                TakeName();
                if (!connectStep)
                    ReopenNameKeyboard();
            }
        }
        else
        {
            GUI.Label(creationTextRect, tables.Line(creationTexts, 1, "creationTexts"), label);
            // The service's name is a plain label beside its switch, as on
            // the options page: a face of its own would read as a button.
            GUI.Label(serviceLabelRect, TextTable.GetText(DictKey.SocialLabel), label);
            bool toggled = GUI.Button(connectToggleRect, string.Empty,
                                      (GUIStyle)(connected ? onStyleName : altStyleName));
            if (Pressed(toggled, SoundCue.Button))
            {
                if (!connected)
                {
                    Connect();
                    connected = true;
                }
                else
                {
                    SocialClient.LogOut();
                    connected = false;
                }
            }
            if (Pressed(GUI.Button(createButtonRect, okCaption), SoundCue.Button))
            {
                Create();
                return;
            }
        }
        if (!tutorialPending && Pressed(GUI.Button(cancelRect, cancelCaption), SoundCue.Button))
        {
            nameHint = null;
            showBackButton = true;
            state = StateOverview;
        }
    }

    // The name step's OK: a name that cannot be a new profile's says why in
    // the page's hint line, in place of the prompt, until it is changed.
    void TakeName()
    {
        refusedName = nameInput;
        if (nameInput.Length == 0)
            nameHint = TextTable.GetText(DictKey.NameMissing);
        else if (profileNames.Contains(nameInput))
        {
            Debug.LogWarning(string.Format(MenuLog.NameTaken, nameInput));
            nameHint = TextTable.GetText(DictKey.NameTaken);
        }
        else
        {
            RequestSound(SoundCue.Button);
            nameHint = null;
            connectStep = true;
        }
    }

    // The new profile starts with its first award and the tutorial, in the
    // language that was active; the outgoing profile is saved first, the new
    // one once it is whole. Guest is made anew at each start, so a first
    // launch's story switch lives only in it: from Guest the new profile
    // keeps that switch too, from a named profile only the language.
    void Create()
    {
        PersistentGameState gameState = PersistentGameState.Instance;
        if (gameState == null)
            return;
        ProgressRecord outgoing = gameState.progress;
        Language kept = outgoing != null ? outgoing.language : TextTable.CurrentLanguage;
        bool fromGuest = outgoing != null && outgoing.profileName == Profiles.Guest;
        bool keptStory = fromGuest ? outgoing.introStoryOn : true;
        gameState.SaveProfile();
        gameState.CreateProfile(nameInput);
        gameState.SelectProfile(nameInput);
        record = PersistentGameState.CurrentProgress;
        RefreshToggles();
        gameState.CurrentData = kept;
        record.lastAchievement = (int)AchievementId.FirstRun;
        record.achievements[(int)AchievementId.FirstRun] = true;
        record.showTutorial = true;
        if (fromGuest)
            record.introStoryOn = keptStory;
        profileNames = PersistentGameState.GetProfileNames();
        showBackButton = true;
        connectStep = false;
        nameInput = string.Empty;
        gameState.SaveProfile();
        ScreenSwitcher.Instance.ShowScreen(ScreenId.OptionsScreen);
    }

    public void Connect()
    {
        record = PersistentGameState.CurrentProgress;
        SocialClient.LogIn();
        connected = SocialClient.IsLoggedIn();
    }

    public void RefreshToggles()
    {
        if (MusicSwitch.Instance == null)
            return;
        MusicSwitch.Instance.Apply();
        if (SoundSwitch.Instance == null)
            return;
        SoundSwitch.Instance.Apply();
        connected = SocialClient.IsLoggedIn();
        if (record != null)
            record.socialConnected = connected;
    }
}
