using NivexEngine;

// A ranged guard that shoots the healthiest walker on the ground; its
// special ability multiplies its damage for a while.
public class GroundGuard : GuardController
{
    public float BoostFactor = 2f;
    public float BoostTime = 5f;
    public float EffectScale = 50f;

    void Start()
    {
        Selector = candidates => HighestHealth(Without(candidates, c => c.CombatKind == Unit.Flying));
    }

    public override void Strike()
    {
        base.Strike();
        if (Spot != null && Spot.ChargeBar != null)
            Spot.ChargeBar.AddProgress(Unit.Damage / EffectScale);
    }

    public override void Special()
    {
        if (!Unit.HasSpecial)
            return;
        Unit.Damage *= BoostFactor;
        SpecialReady = true;
        DelayedCall.Create(gameObject, EndBoost, BoostTime);
    }

    void EndBoost()
    {
        Debug.Log(string.Format(LogLines.BoostEnded, name));
        Unit.Damage /= BoostFactor;
        SpecialReady = false;
    }

    protected override void Update()
    {
        base.Update();
        switch (State)
        {
        case Idle: Tick(); break;
        case Fighting: FaceTargetWhileStanding(); break;
        }
    }
}
