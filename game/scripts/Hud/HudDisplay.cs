using NivexEngine;

// The level's display of money, lives and waves, and the one place that
// books what happens to walkers.
public class HudDisplay : MonoBehaviour
{
    public int money;
    public int AliveCount;
    public int currentWave;
    public float refundRatio;
    public bool option4Copy;
    public bool gameLogicFlag;
    public int[] aliveInWave;

    private static HudDisplay instance;

    public static HudDisplay Instance
    {
        get { return instance; }
    }

    void Awake()
    {
        instance = this;
    }
}
