using System.Collections.Generic;
using NivexEngine;

// A melee guard whose special ability holds every walker it can cut off
// for a while; the blows it takes charge the ability.
public class AmbushGuard : GuardController
{
    public List<Unit> Held = new List<Unit>();
    public float HoldTime = 5f;
    public float EffectScale = 50f;

    void Start()
    {
        Selector = candidates =>
        {
            if (State != SpecialActive)
                return Nearest(candidates);
            List<Unit> reachable = Interceptable(candidates, true);
            return reachable.Count > 0 ? reachable[0] : null;
        };
    }

    public override int State
    {
        get { return state; }
        set
        {
            if (value == state)
                return;
            state = value;
            if (value == SpecialActive)
                HoldWalkers();
        }
    }

    void HoldWalkers()
    {
        StopFighting();
        state = SpecialActive;
        Animator.Play(AnimationName.special);
        foreach (Unit walker in Interceptable(SpotWalkers, false))
        {
            walker.Controller.State = Halted;
            Held.Add(walker);
        }
        if (Held.Count > 0)
            Follower.Face(Held[0]);
    }

    public void ReleaseHeld()
    {
        if (Follower == null)
            return;
        Unit.StopMoving();
        State = Alert;
        foreach (Unit walker in Held)
        {
            if (walker != null && walker.Controller != null && walker.Controller.State != Dying)
                walker.Controller.State = Walking;
        }
        Held.Clear();
        SpecialReady = false;
    }

    public override void TakeDamage(DamageInfo info)
    {
        float amount = ApplyDamage(info);
        if (amount > 0f && Unit.HasSpecial && Spot != null && Spot.ChargeBar != null)
            Spot.ChargeBar.AddProgress(amount / EffectScale);
    }

    public override void Special()
    {
        Unit.StopMoving();
        State = SpecialActive;
        DelayedCall.Create(gameObject, ReleaseHeld, HoldTime);
    }

    public override void AcquireTarget(List<Unit> walkers)
    {
        if (State == SpecialActive)
            return;
        base.AcquireTarget(walkers);
    }

    protected override void Update()
    {
        base.Update();
        StandGuard();
    }
}
