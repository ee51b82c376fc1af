using System.Collections.Generic;
using NivexEngine;

// The level's display of money, lives and waves, and the one place that
// books what happens to walkers: it prepares and starts the level's
// spawners and counts the walkers of each wave still in play.
public class HudDisplay : MonoBehaviour
{
    public int money;
    public int AliveCount;
    public int currentWave;
    public float refundRatio;
    public bool option4Copy;
    public bool gameLogicFlag;
    public int[] aliveInWave = new int[0];

    private static HudDisplay instance;

    public static HudDisplay Instance
    {
        get { return instance; }
    }

    void Awake()
    {
        PathGraph.Rebuild();
        instance = this;
    }

    // After the level's saved state is loaded, or at once without a save
    // manager.
    void Start()
    {
        SceneSaveManager manager = SceneSaveManager.Instance;
        if (manager != null)
            manager.RunWhenStarted(OnLevelStart);
        else
            OnLevelStart();
    }

    void OnLevelStart()
    {
        List<WaveSpawner> spawners = Spawners();
        int waves = 0;
        foreach (WaveSpawner spawner in spawners)
        {
            spawner.PrepareWaves();
            if (spawner.CurrentWaves != null)
                waves = Mathf.Max(waves, spawner.CurrentWaves.Count);
        }
        aliveInWave = new int[waves];
        foreach (WaveSpawner spawner in spawners)
        {
            List<Wave> current = spawner.CurrentWaves;
            for (int k = 0; current != null && k < current.Count; ++k)
                aliveInWave[k] += current[k].UnitCount;
        }
        if (FindObjectsOfType(typeof(Tutorial)).Length != 0)
            return;
        foreach (WaveSpawner spawner in spawners)
            spawner.StartWaves();
    }

    static List<WaveSpawner> Spawners()
    {
        List<WaveSpawner> spawners = new List<WaveSpawner>();
        foreach (Object found in FindObjectsOfType(typeof(WaveSpawner)))
            spawners.Add((WaveSpawner)found);
        return spawners;
    }

    public void AddMoney(int amount, int unused)
    {
        money += amount;
    }

    // Waves count from the one the HUD started at.
    void LeaveWave(WalkerUnit walker)
    {
        int wave = walker.WaveNumber - currentWave;
        if (wave >= 0 && wave < aliveInWave.Length)
            aliveInWave[wave] -= 1;
        AliveCount -= 1;
    }

    public void OnUnitKilled(WalkerUnit walker)
    {
        LeaveWave(walker);
        AddMoney(walker.Cost, -1);
        RefreshTexts();
    }

    public void OnUnitEscaped(WalkerUnit walker)
    {
        LeaveWave(walker);
        LevelRun run = LevelRun.Instance;
        if (run != null)
        {
            run.lives -= 1;
            Debug.Log(string.Format(LogLines.WalkerEscaped, run.lives));
        }
        RefreshTexts();
    }

    public void ShowCost(float amount)
    {
    }

    public void RefreshTexts()
    {
    }
}
