using System;
using NivexEngine;

// The game's one state object, kept across level loads: the current
// profile's record, the level to load next and the effect of one level of
// each upgrade.
public class PersistentGameState : MonoBehaviour
{
    public ProgressRecord progress;
    public string nextLevelName;
    public float[] upgradeSteps = new float[Enum.GetValues(typeof(UpgradeId)).Length];

    private static PersistentGameState instance;

    public static PersistentGameState Instance
    {
        get
        {
            if (instance == null)
            {
                NivexEngine.Object[] found = FindObjectsOfType(typeof(PersistentGameState));
                instance = found.Length > 0 ? found[0] as PersistentGameState : null;
            }
            return instance;
        }
    }

    public static void DestroyInstance()
    {
        if (instance == null)
            return;
        Destroy(instance.gameObject);
        instance = null;
    }
}
