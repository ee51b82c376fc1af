using System;
using System.Collections;
using System.Collections.Generic;
using System.Globalization;
using NivexEngine;

// Sends a level's walkers in timed waves from its spawn point along the
// route to the goal: the waves of the player's difficulty, group by group,
// unit by unit. Each wave and group is removed once played.
public class WaveSpawner : MonoBehaviour
{
    public PathNode Goal;
    public PathNode[] Waypoints = new PathNode[0];
    public List<Wave> EasyWaves = new List<Wave>();
    public List<Wave> NormalWaves = new List<Wave>();
    public List<Wave> HardWaves = new List<Wave>();
    public PathNode StartNode;
    public PathRoute Route;
    public event EventHandler<WaveFinishedEventArgs> WaveFinished;
    public float UnitInterval = 1f;
    public float GroupInterval = 2f;
    public float WaveInterval = 10f;
    public int Difficulty;
    public int UnitsLeft;

    public virtual void RaiseWaveFinished(int number)
    {
        EventHandler<WaveFinishedEventArgs> handlers = WaveFinished;
        if (handlers != null)
            handlers(this, new WaveFinishedEventArgs(number));
    }

    public List<Wave> CurrentWaves
    {
        get
        {
            switch (Difficulty)
            {
            case 0: return EasyWaves;
            case 1: return NormalWaves;
            case 2: return HardWaves;
            default: return null;
            }
        }
    }

    public bool IsEmpty
    {
        get { return CurrentWaves == null || CurrentWaves.Count == 0; }
    }

    void Start()
    {
        PersistentGameState state = PersistentGameState.Instance;
        if (state != null && state.progress != null)
        {
            Difficulty = state.progress.chosenStage;
            if (LevelRun.Instance != null)
                LevelRun.Instance.stage = Difficulty;
        }
        StartNode = GetComponent<PathNode>();
        Route = StartNode != null && Goal != null ? PathGraph.Instance.FindPathThrough(StartNode, Goal, Waypoints) : null;
        if (Route == null)
            Debug.LogError(string.Format(LogLines.GoalUnreachable, name, Goal != null ? Goal.name : "none"));
        if (HudDisplay.Instance == null && FindObjectsOfType(typeof(Tutorial)).Length == 0)
            StartWaves();
    }

    public void PrepareWaves()
    {
        if (StartNode == null)
            StartNode = GetComponent<PathNode>();
        List<Wave> waves = CurrentWaves;
        if (waves == null)
            return;
        HudDisplay hud = HudDisplay.Instance;
        if (hud != null)
        {
            if (hud.currentWave > waves.Count)
                Debug.LogError(string.Format(LogLines.WaveIndexPastWaves, name, hud.currentWave, waves.Count));
            waves.RemoveRange(0, Math.Min(Math.Max(hud.currentWave, 0), waves.Count));
        }
        foreach (Wave wave in waves)
            UnitsLeft += wave.UnitCount;
    }

    public void StartWaves()
    {
        StartCoroutine(SpawnWaves());
    }

    public void StopWaves()
    {
        StopAllCoroutines();
    }

    // The HUD's stop message when the level is lost.
    public void Halt()
    {
        Debug.Log(string.Format(LogLines.SpawnerHalted, name));
        StopAllCoroutines();
    }

    static string Seconds()
    {
        return Time.timeSinceLevelLoad.ToString("0.000", CultureInfo.InvariantCulture);
    }

    IEnumerator SpawnWaves()
    {
        Debug.Log(string.Format(LogLines.SpawnerStarted, name));
        while (Route == null)
            yield return null;
        HudDisplay hud = HudDisplay.Instance;
        int number = hud != null ? hud.currentWave : 0;
        List<Wave> waves = CurrentWaves;
        while (waves != null && waves.Count > 0)
        {
            Wave wave = waves[0];
            SendMessage(Messages.PlaySound, SoundCue.WaveStart, MessageOptions.RequireReceiver);
            Debug.Log(string.Format(LogLines.WaveStarted, number, Seconds()));
            while (wave.Groups.Count > 0)
            {
                WaveGroup group = wave.Groups[0];
                for (int i = 0; i < group.Count; ++i)
                {
                    Spawn(group.Prefab, number);
                    yield return new WaitForSeconds(UnitInterval);
                }
                wave.Groups.RemoveAt(0);
                if (wave.Groups.Count > 0)
                    yield return new WaitForSeconds(GroupInterval);
            }
            waves.RemoveAt(0);
            Debug.Log(string.Format(LogLines.WaveFinished, number, name, Seconds()));
            RaiseWaveFinished(number);
            number += 1;
            if (waves.Count > 0)
                yield return new WaitForSeconds(WaveInterval);
        }
    }

    void Spawn(GameObject prefab, int number)
    {
        if (prefab == null)
        {
            Debug.LogError(string.Format(LogLines.WaveWithoutPrefab, name, number));
            return;
        }
        GameObject made = (GameObject)Instantiate(prefab, transform.position, Quaternion.identity);
        WalkerUnit walker = made.GetComponent<WalkerUnit>();
        WalkerController controller = made.GetComponent<WalkerController>();
        PathFollower follower = made.GetComponent<PathFollower>();
        if (walker == null || controller == null || follower == null)
        {
            Debug.LogError(string.Format(LogLines.SpawnNotWalker, prefab.name, name));
            Destroy(made);
            return;
        }
        follower.SetPosition(StartNode.Position);
        walker.GoalNode = Goal;
        walker.Route = Route.GetSegment(StartNode, Goal);
        walker.WaveNumber = number;
        controller.State = UnitController.Walking;
        HudDisplay hud = HudDisplay.Instance;
        if (hud != null)
        {
            hud.AliveCount += 1;
            UnitsLeft -= 1;
            hud.RefreshTexts();
        }
    }
}
