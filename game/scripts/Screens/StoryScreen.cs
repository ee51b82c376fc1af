using System.Collections;
using NivexEngine;

// The intro scene's story: two opening pictures that change by themselves,
// the language choice on the third, then story pictures with captions that
// a tap advances, each change a cross-fade of the background. The last
// picture, the skip button or a profile with the story off end in the
// loading text while the menu scene loads in the background.
public class StoryScreen : ScreenBase
{
    readonly ScreenTables tables = new ScreenTables("StoryScreen");
    public string textStyleName;
    public string shadowStyleName;
    public Texture[] pictures;
    public string[] captions;
    public string skipCaption;
    public string loadingText;
    public float fadeSeconds;
    public int openingSeconds;
    public int lastStage;
    public bool busy;
    public Rect areaRect;
    public Rect languageRowRect;
    public int languageGap;
    public Rect languagePromptRect;
    public Rect skipButtonRect;
    public Rect contentRect;
    public Rect loadingRect;
    public Rect captionRect;
    public bool languageChosen;
    public bool loading;
    public int stage;

    private static StoryScreen instance;
    private readonly LevelRequest menuRequest = new LevelRequest();

    public StoryScreen()
    {
        textStyleName = ScreenStyles.StoryText;
        shadowStyleName = ScreenStyles.Shadow;
        fadeSeconds = 10f;
        openingSeconds = 4;
        lastStage = 10;
    }

    public static StoryScreen Instance
    {
        get { return instance; }
    }

    void Awake()
    {
        instance = this;
        background = pictures[1];
    }

    void Start()
    {
        iPhoneKeyboard.autorotateToPortrait = false;
        iPhoneKeyboard.autorotateToPortraitUpsideDown = false;
        iPhoneKeyboard.autorotateToLandscapeRight = true;
        iPhoneKeyboard.autorotateToLandscapeLeft = false;
        lastStage = pictures.Length - 1;
    }

    void Update()
    {
        // The menu is on its way: a tap now would start a second load. A
        // refused menu leaves the game nowhere to go: the page says so in
        // place of the loading text.
        if (menuRequest.TakeRefusal())
            loadingText = ScreenText.Get(DictKey.DamagedGameData);
        if (loading)
            return;
        // Started again in every frame of the first stage: each start sets
        // the same stages and pictures, and the first decides the timing.
        if (stage == 0)
            StartCoroutine(PlayOpening());
        if (stage == 2 || stage < 1)
            return;
        if (Input.GetButtonDown(Services.Fire1) && stage < lastStage && !busy)
        {
            StopAllCoroutines();
            RequestSound(SoundCue.Advance);
            busy = true;
            StartCoroutine(CrossFade(pictures[stage + 1], fadeSeconds));
        }
        if (Input.GetButtonDown(Services.Fire1) && stage == lastStage && !busy)
        {
            StopAllCoroutines();
            RequestSound(SoundCue.Advance);
            Finish();
        }
    }

    public override void OnGUI()
    {
        base.OnGUI();
        GUIAutoLayout.BeginFixedArea(areaRect);
        DrawContents();
        GUIAutoLayout.EndFixedArea();
    }

    public void DrawContents()
    {
        GUI.color = new Color(1f, 1f, 1f, backgroundAlpha);
        if (loading)
        {
            background = pictures[1];
            GUI.Label(loadingRect, loadingText, shadowStyleName);
            GUI.Label(loadingRect, loadingText, textStyleName);
        }
        else
        {
            GUIAutoLayout.BeginFixedArea(contentRect);
            GUIAutoLayout.BeginColumn();
            if (stage == 0)
                background = pictures[0];
            else if (stage == 1 && !StoryOn() && !busy)
            {
                StopAllCoroutines();
                Finish();
            }
            else if (stage >= 3)
            {
                string caption = tables.Line(captions, stage - 3, "captions");
                GUI.Label(captionRect, caption, shadowStyleName);
                GUI.Label(captionRect, caption, textStyleName);
            }
            GUIAutoLayout.EndColumn();
            GUIAutoLayout.EndFixedArea();
            if (stage == 2 && !languageChosen)
                DrawLanguageChoice();
            DrawSkip();
        }
        GUI.color = new Color(1f, 1f, 1f, 1f);
    }

    public void DrawLanguageChoice()
    {
        // The prompt stands centred over the row of language buttons below
        // it, a plain text: the captions' style has a button's panel.
        GUI.Label(languagePromptRect, StoryTexts.LanguagePrompt, ScreenStyles.Text);
        GUIAutoLayout.BeginFixedArea(languageRowRect);
        GUIAutoLayout.BeginRow();
        foreach (string name in System.Enum.GetNames(typeof(Language)))
        {
            if (GUIAutoLayout.Button(name, GUI.skin.GetStyle(name)))
            {
                StopAllCoroutines();
                RequestSound(SoundCue.Button);
                Language language = (Language)System.Enum.Parse(typeof(Language), name);
                PersistentGameState state = PersistentGameState.Instance;
                if (state != null && state.progress != null)
                {
                    state.CurrentData = language;
                    state.SaveProfile();
                }
                TextTable.Load(language);
                captions = TextTable.GetLines(DictKey.StoryCaptions);
                languageChosen = true;
                busy = true;
                StartCoroutine(CrossFade(pictures[stage + 1], fadeSeconds));
            }
            GUIAutoLayout.Gap(languageGap);
        }
        GUIAutoLayout.EndRow();
        GUIAutoLayout.EndFixedArea();
    }

    public void DrawSkip()
    {
        if (stage >= 3 && languageChosen && SkipButton(skipButtonRect))
            Skip();
    }

    public bool SkipButton(Rect where)
    {
        skipCaption = ScreenText.Get(DictKey.Start);
        GUI.Label(where, skipCaption, shadowStyleName);
        return GUI.Button(where, skipCaption, textStyleName);
    }

    public void Skip()
    {
        RequestSound(SoundCue.Button);
        PersistentGameState state = PersistentGameState.Instance;
        if (state != null && state.progress != null)
        {
            state.progress.introStoryOn = false;
            state.SaveProfile();
        }
        backgroundAlpha = 1f;
        Finish();
    }

    // Once: the fades still running stop, and the menu is asked for one time.
    public void Finish()
    {
        if (loading)
            return;
        StopAllCoroutines();
        PersistentGameState state = PersistentGameState.Instance;
        if (state != null && state.progress != null)
            TextTable.Load(state.CurrentData);
        loadingText = ScreenText.Get(DictKey.Loading);
        loading = true;
        menuRequest.LoadAsync(Scenes.Menu);
    }

    void OnApplicationPause(bool paused)
    {
        AudioSource source = audio;
        if (source == null)
        {
            Debug.LogError(string.Format(StoryTexts.NoMusic, gameObject.name));
            return;
        }
        if (paused)
            source.Pause();
        else
            source.Play();
    }

    public IEnumerator PlayOpening()
    {
        yield return new WaitForSeconds(openingSeconds);
        SetStage(1);
        background = pictures[1];
        yield return new WaitForSeconds(openingSeconds);
        SetStage(2);
        background = pictures[2];
    }

    public IEnumerator CrossFade(Texture next, float seconds)
    {
        double start = Time.time;
        float t = 0f;
        while (t >= 0f)
        {
            t = (float)(1.0 - (Time.time - start) / seconds);
            backgroundAlpha = t;
            yield return 0;
        }
        background = next;
        SetStage(stage + 1);
        start = Time.time;
        while (t < 1f)
        {
            t = (float)((Time.time - start) / seconds);
            backgroundAlpha = t;
            yield return 0;
        }
        busy = false;
    }

    bool StoryOn()
    {
        PersistentGameState state = PersistentGameState.Instance;
        return state == null || state.progress == null || state.progress.introStoryOn;
    }

    void SetStage(int value)
    {
        if (value == stage)
            return;
        stage = value;
        Debug.Log(string.Format(LogLines.StoryStage, value));
    }
}
