using System;
using NivexEngine;

// The menu a paused level shows: resume, restart, quit and two help
// sections that page through pictures and texts, with a confirmation
// before quitting (which saves the level) or restarting.
public class PauseMenu : MonoBehaviour
{
    public const int MainPage = 0;
    public const int HelpPage = 1;
    public const int TipsPage = 2;
    public const int QuitPage = 3;
    public const int RestartPage = 4;
    public const float OverlayAlpha = 0.5f;

    public Texture overlay;
    public Texture[] tipPictures = new Texture[0];
    public Texture[] helpPictures = new Texture[0];
    public string[] tipTexts = new string[0];
    public string[] tipNotes = new string[0];
    public string[] helpTexts = new string[0];
    public GUISkin skin;
    public string textStyleName;
    public string shadowStyleName;
    public string restartCaption;
    public string resumeCaption;
    public string quitCaption;
    public string helpCaption;
    public string tipsCaption;
    public string noCaption;
    public string yesCaption;
    public string quitQuestion;
    public string restartQuestion;
    public string menuTitle;
    public string backCaption;
    public string nextCaption;
    // A help section's last page's button, which turns to the first page
    // again. Not a serialized field, so the level files keep their layout.
    string firstPageCaption;
    public Rect quitButtonRect;
    public Rect resumeButtonRect;
    public Rect helpButtonRect;
    public Rect tipsButtonRect;
    public Rect restartButtonRect;
    public Rect nextButtonRect;
    public Rect backButtonRect;
    public Rect questionRect;
    public Rect tipPictureRect;
    public Rect titleRect;
    public Rect panelRect;
    public Rect helpTextRect;
    public Rect tipTextRect;
    public Rect tipNoteRect;
    public Rect helpPictureRect;
    public int page;
    public int state;
    public bool leaving;

    public PauseMenu()
    {
        textStyleName = ScreenStyles.Text;
        shadowStyleName = ScreenStyles.Shadow;
    }

    // The texts are read at every opening: the language may have changed.
    void OnEnable()
    {
        // A build or upgrade menu left open would wait under the panel for
        // the game to go on; pausing closes it as a tap beside it would.
        if (RadialMenu.Current != null)
            RadialMenu.Current.Close(-1);
        HudDisplay hud = HudDisplay.Instance;
        if (hud != null && hud.normalSpeedButton != null)
            hud.normalSpeedButton.enabled = false;
        leaving = false;
        restartCaption = TextTable.GetText(DictKey.Restart);
        resumeCaption = TextTable.GetText(DictKey.Resume);
        quitCaption = TextTable.GetText(DictKey.Quit);
        helpCaption = TextTable.GetText(DictKey.HowToPlay);
        tipsCaption = TextTable.GetText(DictKey.Tips);
        noCaption = TextTable.GetText(DictKey.Cancel);
        yesCaption = TextTable.GetText(DictKey.Ok);
        quitQuestion = TextTable.GetText(DictKey.QuitQuestion);
        restartQuestion = TextTable.GetText(DictKey.RestartQuestion);
        menuTitle = TextTable.GetText(DictKey.PausedTitle);
        backCaption = TextTable.GetText(DictKey.Back);
        nextCaption = TextTable.GetText(DictKey.Next);
        firstPageCaption = TextTable.GetText(DictKey.FirstPage);
        RadialMenu.SetPassiveRect(this, PanelScreenRect());
        helpTexts = Lines(DictKey.ControlsLines);
        tipTexts = Lines(DictKey.GuardTips);
        tipNotes = Lines(DictKey.GuardNotes);
    }

    static string[] Lines(DictKey key)
    {
        return TextTable.GetLines(key) ?? new string[0];
    }

    // The panel lies over the open radial menu, whose sectors reach under
    // it: its presses (Close menu) are the pause menu's, never a purchase.
    Rect PanelScreenRect()
    {
        Matrix4x4 canvas = ScreenBase.CanvasMatrix();
        Vector3 topLeft = canvas.MultiplyPoint(new Vector3(panelRect.xMin, panelRect.yMin, 0f));
        Vector3 bottomRight = canvas.MultiplyPoint(new Vector3(panelRect.xMax, panelRect.yMax, 0f));
        return new Rect(topLeft.x, Screen.height - bottomRight.y, bottomRight.x - topLeft.x, bottomRight.y - topLeft.y);
    }

    // While the level is being replaced the HUD is left alone.
    void OnDisable()
    {
        RadialMenu.ClearPassiveRect(this);
        HudDisplay hud = HudDisplay.Instance;
        if (leaving || hud == null)
            return;
        hud.pauseMenuOpen = false;
        if (hud.normalSpeedButton != null)
            hud.normalSpeedButton.enabled = true;
    }

    void OnGUI()
    {
        RadialMenu.SetPassiveRect(this, PanelScreenRect());
        GUI.skin = skin;
        GUI.matrix = ScreenBase.CanvasMatrix();
        GUI.color = new Color(1f, 1f, 1f, OverlayAlpha);
        if (overlay != null)
            GUI.DrawTexture(panelRect, overlay);
        GUI.color = Color.white;
        GUIAutoLayout.BeginFixedArea(panelRect);
        switch (state)
        {
        case MainPage: DrawMainPage(); break;
        case HelpPage: DrawHelpPage(); break;
        case TipsPage: DrawTipsPage(); break;
        case QuitPage: DrawQuitPage(); break;
        case RestartPage: DrawRestartPage(); break;
        }
        GUIAutoLayout.EndFixedArea();
    }

    public void DrawMainPage()
    {
        DrawTitle(menuTitle);
        if (GUI.Button(resumeButtonRect, resumeCaption))
        {
            RequestSound(SoundCue.Button);
            Resume();
        }
        if (GUI.Button(restartButtonRect, restartCaption))
        {
            RequestSound(SoundCue.Button);
            state = RestartPage;
        }
        if (GUI.Button(quitButtonRect, quitCaption))
        {
            RequestSound(SoundCue.Button);
            state = QuitPage;
        }
        if (GUI.Button(helpButtonRect, helpCaption))
        {
            RequestSound(SoundCue.Button);
            state = HelpPage;
        }
        if (GUI.Button(tipsButtonRect, tipsCaption))
        {
            RequestSound(SoundCue.Button);
            state = TipsPage;
        }
    }

    // The game stays paused: the player goes on with the HUD's normal-speed
    // button, which closing the menu shows again.
    void Resume()
    {
        HudDisplay hud = HudDisplay.Instance;
        if (hud == null)
            return;
        if (hud.pauseButton != null)
            hud.pauseButton.enabled = true;
        if (hud.fastForwardButton != null)
            hud.fastForwardButton.enabled = false;
        if (hud.pausedSign != null)
            hud.pausedSign.enabled = false;
    }

    public void DrawHelpPage()
    {
        DrawTitle(helpCaption);
        NextButton(helpTexts.Length);
        if (page < helpTexts.Length)
            DrawShadowed(helpTextRect, helpTexts[page]);
        DrawPicture(helpPictureRect, helpPictures);
        BackButton();
    }

    public void DrawTipsPage()
    {
        DrawTitle(tipsCaption);
        NextButton(tipTexts.Length);
        if (page < tipTexts.Length)
            DrawShadowed(tipTextRect, tipTexts[page]);
        if (page < tipNotes.Length)
            DrawShadowed(tipNoteRect, tipNotes[page]);
        DrawPicture(tipPictureRect, tipPictures);
        BackButton();
    }

    // Both sections share the page; one past a shorter table draws nothing
    // of that table. The last page's button turns to the first again, and
    // says so.
    void NextButton(int pages)
    {
        if (!GUI.Button(nextButtonRect, page >= pages - 1 ? firstPageCaption : nextCaption))
            return;
        if (page < pages)
            page += 1;
        if (page >= pages)
            page = 0;
    }

    void DrawPicture(Rect where, Texture[] pictures)
    {
        if (page < pictures.Length && pictures[page] != null)
            GUI.DrawTexture(where, pictures[page]);
    }

    void BackButton()
    {
        if (!GUI.Button(backButtonRect, backCaption))
            return;
        RequestSound(SoundCue.Button);
        state = MainPage;
    }

    public void DrawQuitPage()
    {
        DrawConfirmation(quitQuestion, Quit);
    }

    // No goes back to the main page; yes does what was asked.
    void DrawConfirmation(string question, Action yes)
    {
        DrawTitle(menuTitle);
        DrawShadowed(questionRect, question);
        if (GUI.Button(resumeButtonRect, noCaption))
            state = MainPage;
        if (GUI.Button(restartButtonRect, yesCaption))
            yes();
    }

    // The level is saved to the automatic slot first (a profile no longer
    // listed is not saved). Every start reads the profile's record from it,
    // kept under its own keys; only ScreenSwitcher.StartLevel(..., true),
    // which the game never calls, reads the level's objects (the continue
    // tile starts afresh), and the menu's next save writes over them. A save
    // that fails is reported and the menu still loads.
    void Quit()
    {
        PersistentGameState game = PersistentGameState.Instance;
        if (game != null && game.progress != null)
        {
            try
            {
                ProgressStore store = ProgressStore.Instance;
                store.SaveListed(game.progress.profileName, store.autoSaveSlot, SaveKeys.AutoSaveDescription);
                if (HudDisplay.Instance != null)
                    HudDisplay.Instance.OnWaveAdvanced();
            }
            catch (Exception e)
            {
                Debug.LogError(string.Format(HudLog.QuitSaveFailed, e.Message));
            }
        }
        leaving = true;
        Resources.UnloadUnusedAssets();
        Application.LoadLevel(Scenes.Menu);
    }

    public void DrawRestartPage()
    {
        DrawConfirmation(restartQuestion, Restart);
    }

    // The level being played again, unsaved.
    void Restart()
    {
        leaving = true;
        PersistentGameState game = PersistentGameState.Instance;
        string level = game != null ? game.nextLevelName : null;
        Application.LoadLevel(string.IsNullOrEmpty(level) ? Application.loadedLevelName : level);
    }

    // Each page's name stands centred over the panel, as the screens' titles do.
    void DrawTitle(string text)
    {
        GUI.Label(titleRect, text, ScreenStyles.Title);
    }

    void DrawShadowed(Rect where, string text)
    {
        GUI.Label(where, text, shadowStyleName);
        GUI.Label(where, text, textStyleName);
    }

    void RequestSound(SoundCue cue)
    {
        SendMessage(Messages.PlaySound, cue, MessageOptions.DontRequireReceiver);
    }
}
