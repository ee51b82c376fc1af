using System.Collections.Generic;
using NivexEngine;

// A guard that prefers flying walkers its blows still hurt; its special
// ability multiplies its damage for a while.
public class SkyGuard : GuardController
{
    public float BoostFactor = 5f;
    public float BoostTime = 5f;

    void Start()
    {
        Selector = FirstHurtable;
    }

    // Each filter falls back to what it was given when it would leave none.
    Unit FirstHurtable(List<Unit> candidates)
    {
        List<Unit> flying = Without(candidates, c => c.CombatKind != Unit.Flying);
        if (flying.Count == 0)
            flying = candidates;
        List<Unit> hurtable = Without(flying, TooArmoured);
        if (hurtable.Count == 0)
            hurtable = flying;
        return hurtable.Count > 0 ? hurtable[0] : null;
    }

    public override void OnAnimationEvent(string text)
    {
        base.OnAnimationEvent(text);
        if ((text == Clips.Attack || text == Clips.Special) && Unit.Target != null && TooArmoured(Unit.Target))
            StopFighting();
    }

    public override void Special()
    {
        StopFighting();
        State = SpecialActive;
        Unit.Damage *= BoostFactor;
        SpecialReady = true;
        DelayedCall.Create(gameObject, EndBoost, BoostTime);
    }

    void EndBoost()
    {
        StopFighting();
        State = Idle;
        Unit.Damage /= BoostFactor;
        SpecialReady = false;
        if (Spot != null && Spot.ChargeBar != null)
            Spot.ChargeBar.Refill();
    }

    protected override void Update()
    {
        base.Update();
        IdleAlertOrFace();
        switch (State)
        {
        case Idle: Tick(); break;
        case SpecialActive:
            if (Unit.Target != null && !Unit.Target.IsDead)
                Follower.Face(Unit.Target);
            else
                Tick();
            break;
        }
    }
}
