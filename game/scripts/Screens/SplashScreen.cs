using NivexEngine;

// The loading scene's script: it frees what the last level left, picks a
// tip, asks for the level the game state names and draws the background,
// title, tip and loading box until that level replaces the scene, or goes
// back to the menu when the level cannot be loaded.
public class SplashScreen : MonoBehaviour
{
    public string[] tips;
    public string loadingText;
    public string titleText;
    public Texture background;
    public GUISkin skin;
    public Rect backgroundRect;
    public Rect titleRect;
    public Rect tipRect;
    public Rect boxRect;
    public bool isLoading;
    public int tipIndex;
    private readonly LevelRequest request = new LevelRequest();

    void Start()
    {
        BeginLoading();
    }

    public void BeginLoading()
    {
        Resources.UnloadUnusedAssets();
        tips = TextTable.GetLines(DictKey.LoadingTips);
        if (tips == null || tips.Length == 0)
            tips = new string[] { string.Empty };
        // The engine's range leaves out its upper end: the last tip line is
        // never drawn.
        tipIndex = Random.Range(0, tips.Length - 1);
        loadingText = TextTable.GetText(DictKey.Loading);
        titleText = TextTable.GetText(DictKey.LoadingTitle);
        PersistentGameState state = PersistentGameState.Instance;
        string level = state != null ? state.nextLevelName : null;
        if (string.IsNullOrEmpty(level))
            Debug.LogError(ScreenLog.NoNextLevel);
        else
            request.Load(level);
        isLoading = true;
    }

    // A level the engine refused sends the game back to the menu instead of
    // waiting for it. A run saved for that level is not touched.
    void Update()
    {
        if (request.TakeRefusal())
            Application.LoadLevel(Scenes.Menu);
    }

    void OnGUI()
    {
        GUI.skin = skin;
        GUI.matrix = ScreenBase.CanvasMatrix();
        if (background != null)
            GUI.DrawTexture(backgroundRect, background);
        if (!string.IsNullOrEmpty(titleText))
            GUI.Label(titleRect, titleText + ScreenStyles.TitleSuffix, ScreenStyles.Title);
        if (tipIndex >= 0 && tipIndex < tips.Length)
            GUI.Label(tipRect, tips[tipIndex]);
        if (isLoading)
            GUI.Box(boxRect, loadingText ?? string.Empty, ScreenStyles.LoadingBox);
    }
}
