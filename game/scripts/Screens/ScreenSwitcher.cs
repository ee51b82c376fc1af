using NivexEngine;

// The menu object's keeper of screens: the shared skin, the one enabled
// screen, the choice of the first one and the way out to a level.
public class ScreenSwitcher : MonoBehaviour
{
    public GUISkin sharedSkin;
    public Behaviour currentScreen;
    public int levelSelectOverride;

    private static ScreenSwitcher instance;

    public static ScreenSwitcher Instance
    {
        get { return instance; }
    }

    void Awake()
    {
        instance = this;
        // A level left paused or fast would stall the menu's own waits.
        Time.timeScale = 1f;
        if (sharedSkin == null)
            Debug.LogError(ScreenLog.NoSharedSkin);
    }

    void OnDestroy()
    {
        if (instance == this)
            instance = null;
    }

    // Back from a finished level the results show; a player without a
    // profile of their own chooses one first.
    void Start()
    {
        LevelRun run = LevelRun.Instance;
        if (run != null && run.finished)
            currentScreen = (Behaviour)GetComponent(typeof(ResultsScreen));
        PersistentGameState state = PersistentGameState.Instance;
        if (state != null)
        {
            bool guest = state.progress != null && state.progress.profileName == Profiles.Guest;
            if (PersistentGameState.GetProfileNames().Count == 0 || guest)
                currentScreen = (Behaviour)GetComponent(typeof(ProfileScreen));
        }
        if (currentScreen != null)
            Enable(currentScreen);
    }

    public void ShowScreen(ScreenId id)
    {
        if (currentScreen)
            currentScreen.enabled = false;
        string name = id.ToString();
        currentScreen = FindScreen(name);
        if (currentScreen == null)
        {
            Debug.LogError(string.Format(ScreenLog.NoScreen, name));
            return;
        }
        Enable(currentScreen);
    }

    // By class name among the object's own components: the screens all sit
    // on this object.
    MonoBehaviour FindScreen(string className)
    {
        foreach (Component component in GetComponents(typeof(MonoBehaviour)))
        {
            MonoBehaviour behaviour = component as MonoBehaviour;
            if (behaviour != null && behaviour.GetType().Name == className)
                return behaviour;
        }
        return null;
    }

    void Enable(Behaviour screen)
    {
        screen.enabled = true;
        // The options screen of a new profile opens on its tutorial.
        ProgressRecord record = PersistentGameState.CurrentProgress;
        bool tutorial = screen is OptionsScreen && record != null && record.showTutorial;
        Debug.Log(string.Format(tutorial ? LogLines.TutorialScreen : LogLines.Screen, screen.GetType().Name));
    }

    // A fresh level starts with a fresh run; a resumed one is loaded by the
    // store from the automatic save, which names its own level.
    public void StartLevel(string levelName, bool resume)
    {
        LevelRun run = LevelRun.Instance;
        if (run != null)
            Destroy(run.gameObject);
        if (resume)
        {
            ProgressStore store = ProgressStore.Instance;
            store.Load(ProgressStore.GetCurrentProfile(), store.autoSaveSlot);
            return;
        }
        PersistentGameState state = PersistentGameState.Instance;
        if (state != null)
            state.nextLevelName = levelName;
        Application.LoadLevel(Scenes.Loading);
    }
}
