using System.Collections;
using NivexEngine;

// A short frame animation shown as the screen's background, stepped once
// at a fixed frame time. Its start button, language chooser and menu load
// are offered for a screen that shows them; the game itself calls none.
public class IntroScreen : ScreenBase
{
    public Texture[] frames;
    public string[] languageTitle;
    public string startCaption;
    public float frameTime;
    public int frameIndex;
    public bool animationStarted;
    public Rect areaRect;
    public Rect languageAreaRect;

    public static IntroScreen Instance { get; set; }

    public IntroScreen()
    {
        frameTime = 0.0416f;
        frameIndex = 30;
    }

    void Update()
    {
        StartAnimation();
    }

    public override void OnGUI()
    {
        base.OnGUI();
        GUIAutoLayout.BeginFixedArea(areaRect);
        GUI.color = new Color(1f, 1f, 1f, backgroundAlpha);
        GUIAutoLayout.EndFixedArea();
    }

    // Effective once, however often it is called.
    public void StartAnimation()
    {
        if (animationStarted)
            return;
        Debug.Log(IntroAnimation.Started);
        StartCoroutine(PlayFrames());
        animationStarted = true;
    }

    // Frames frameIndex - 1 down to 0; a shorter table ends the coroutine
    // with the runtime's index error.
    public IEnumerator PlayFrames()
    {
        while (frameIndex > 0)
        {
            --frameIndex;
            yield return new WaitForSeconds(frameTime);
            background = frames[frameIndex];
        }
    }

    public bool DrawStartButton(Rect where)
    {
        startCaption = ScreenText.Get(DictKey.Start);
        return GUI.Button(where, startCaption);
    }

    public void DrawLanguageChooser()
    {
        GUIAutoLayout.BeginFixedArea(languageAreaRect);
        GUIAutoLayout.BeginColumn();
        GUIAutoLayout.Label(IntroAnimation.ChooserLabel);
        GUIAutoLayout.BeginRow();
        foreach (string name in System.Enum.GetNames(typeof(Language)))
        {
            if (GUIAutoLayout.Button(name))
            {
                PersistentGameState state = PersistentGameState.Instance;
                if (state != null && state.progress != null)
                    state.CurrentData = (Language)System.Enum.Parse(typeof(Language), name);
                languageTitle = TextTable.GetLines(DictKey.StoryCaptions);
            }
        }
        GUIAutoLayout.EndRow();
        GUIAutoLayout.EndColumn();
        GUIAutoLayout.EndFixedArea();
    }

    public static void LoadMenu()
    {
        Application.LoadLevelAsync(Scenes.Menu);
    }
}
