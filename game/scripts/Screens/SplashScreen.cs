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
    // The level asked of the engine; null until it is asked for.
    private string requestedLevel;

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
        {
            requestedLevel = level;
            Application.LoadLevel(level);
        }
        isLoading = true;
    }

    // A level the engine refused (its file missing or damaged, which the
    // engine has said) leaves nothing queued and this scene in place: the
    // game goes back to the menu instead of waiting for it. A run saved for
    // that level is not touched.
    void Update()
    {
        // A splash kept across level loads sees the level arrive.
        if (requestedLevel == null || Application.isLoadingLevel || Application.loadedLevelName == requestedLevel)
            return;
        requestedLevel = null;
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
