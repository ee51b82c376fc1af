using System.Globalization;
using System.Text.RegularExpressions;
using NivexEngine;

// One run of a level, kept across the load of the menu: what the level
// counts (guards placed, damage dealt, lives) and the score made of it.
public class LevelRun : MonoBehaviour
{
    public const int MostUnitsCounted = 10;

    private Regex levelPattern = new Regex(Scenes.ChapterPattern);
    public int savedPlacedCount;
    public int unitTally;
    public int spotCount;
    public float savedDamageTotal;
    public float damageTotal;
    public float scoreDivisor = 10f;
    public float scoreFactor = 1f;
    public int savedLives;
    public int lives;
    public int maxLives;
    public int stage;
    public int chapter;
    public bool won;
    public bool finished;

    private static LevelRun instance;

    public static LevelRun Instance
    {
        get { return instance; }
        set { instance = value; }
    }

    // Each level brings its own run: the one kept from the last level goes.
    void Awake()
    {
        if (instance != null && instance != this)
            Destroy(instance.gameObject);
        instance = this;
        SceneSaveManager manager = SceneSaveManager.Instance;
        if (manager != null)
            manager.RunWhenStarted(OnStateLoaded);
        else
            OnStateLoaded();
        DontDestroyOnLoad(gameObject);
    }

    void Start()
    {
        spotCount = FindObjectsOfType(typeof(BuildSpot)).Length;
        chapter = ChapterOf(Application.loadedLevelName);
        PersistentGameState state = PersistentGameState.Instance;
        if (state != null && state.progress != null)
            stage = state.progress.chosenStage;
    }

    // A level continued from a save takes its counts back; a fresh one
    // starts with all its lives.
    public void OnStateLoaded()
    {
        SceneSaveManager manager = SceneSaveManager.Instance;
        bool resumed = manager != null && manager.HasLoaded;
        Debug.Log(string.Format(LogLines.RunStateLoaded, name));
        Debug.Log(string.Format(LogLines.RunResumed, resumed));
        if (resumed)
        {
            RepairCheckpoint();
            unitTally = savedPlacedCount;
            damageTotal = savedDamageTotal;
            lives = savedLives;
        }
        else
            lives = savedLives = maxLives;
    }

    // Counts read back from the preferences may have been edited: each one
    // out of range is put back with one warning, so the score stays a
    // number the results can show.
    void RepairCheckpoint()
    {
        if (savedPlacedCount < 0 || savedPlacedCount > MostUnitsCounted)
            savedPlacedCount = Repaired("savedPlacedCount", savedPlacedCount, savedPlacedCount < 0 ? 0 : MostUnitsCounted);
        if (savedLives < 0 || savedLives > maxLives)
            savedLives = Repaired("savedLives", savedLives, savedLives < 0 ? 0 : maxLives);
        if (float.IsNaN(savedDamageTotal) || savedDamageTotal < 0f)
            savedDamageTotal = Repaired("savedDamageTotal", savedDamageTotal, 0f);
        else if (savedDamageTotal > Profiles.BestScoreMax)
            savedDamageTotal = Repaired("savedDamageTotal", savedDamageTotal, (float)Profiles.BestScoreMax);
    }

    T Repaired<T>(string field, T was, T now)
    {
        Debug.LogWarning(string.Format(CultureInfo.InvariantCulture, LogLines.RunRepaired, name, field, was, now));
        return now;
    }

    public void SaveCheckpoint()
    {
        savedPlacedCount = unitTally;
        savedLives = lives;
        savedDamageTotal = damageTotal;
    }

    // The level's number from its name; 0 for a name of another shape.
    public int ChapterOf(string levelName)
    {
        Match match = levelPattern.Match(levelName ?? "");
        int number;
        if (match.Success && int.TryParse(match.Groups[1].Value, out number))
            return number;
        return 0;
    }

    // More guards than counted, or lives below none, are written back as
    // the score sees them. Evaluated in double precision: in single
    // precision a score of exactly 6 comes out as 6.0000005.
    public float Score()
    {
        if (unitTally > MostUnitsCounted)
            unitTally = MostUnitsCounted;
        if (lives <= 0)
            lives = 0;
        double damage = damageTotal;
        double placed = unitTally;
        double score = (damage + damage * (1.0 - 0.1 * placed + 0.1)) * (1.0 + stage * 0.5) * (lives * 0.1) /
                       (double)scoreDivisor;
        // Within what the results show as an int, however large the damage.
        if (!(score > 0.0))
            return 0f;
        return score > Profiles.BestScoreMax ? (float)Profiles.BestScoreMax : (float)score;
    }

    public int RewardPoints()
    {
        PersistentGameState state = PersistentGameState.Instance;
        double upgrade = state != null && state.progress != null ? state.progress.GetUpgradeValue((int)UpgradeId.Reward) : 0.0;
        return (int)((Score() / 100.0 * scoreFactor) * (1.0 + upgrade));
    }
}
