using NivexEngine;

// A walker's numbers, its route from its spawner to the goal, its wave and
// the four hit effects ranged blows show on it.
public class WalkerUnit : Unit
{
    public Animation HitEffectA;
    public Animation HitEffectB;
    public Animation HitEffectC;
    public Animation HitEffectD;
    public PathNode GoalNode;
    public PathSegment Route;
    public int WaveNumber = -1;

    protected override void Start()
    {
        base.Start();
        HitEffectA = HitEffect(Children.FxA);
        HitEffectB = HitEffect(Children.FxB);
        HitEffectC = HitEffect(Children.FxC);
        HitEffectD = HitEffect(Children.FxD);
        HideHitEffects();
    }

    Animation HitEffect(string path)
    {
        Transform effect = transform.Find(path);
        return effect != null ? effect.GetComponent<Animation>() : null;
    }

    public void HideHitEffects()
    {
        foreach (Animation effect in new[] { HitEffectA, HitEffectB, HitEffectC, HitEffectD })
        {
            if (effect != null)
                effect.transform.parent.gameObject.SetActiveWithChildren(false);
        }
    }
}
