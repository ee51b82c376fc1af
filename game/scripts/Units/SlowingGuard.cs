using NivexEngine;

// A guard whose blows slow the healthiest walker not slowed yet: a blow
// multiplies the walker's speed by SlowFactor, the blow after its special
// by SpecialSlowFactor. With the class's own values (0.5, 0.9) the special
// blow slows less than a plain one; the upgraded frost's prefab sets 0.25,
// so that its special slows more.
public class SlowingGuard : GuardController
{
    public float EffectScale = 250f;
    public float SlowFactor = 0.5f;
    public float SpecialSlowFactor = 0.9f;

    void Start()
    {
        Selector = candidates => HighestHealth(Without(candidates, c => c.GetComponent<SlowEffect>() != null));
    }

    protected override DamageInfo Blow()
    {
        DamageInfo blow = base.Blow();
        if (blow.Kind == DamageInfo.Slowing)
            blow.Param = SpecialReady ? SpecialSlowFactor : SlowFactor;
        return blow;
    }

    public override void Strike()
    {
        base.Strike();
        if (Unit.HasSpecial && Spot != null && Spot.ChargeBar != null)
            Spot.ChargeBar.AddProgress(Unit.Damage / EffectScale);
    }

    public override void OnAnimationEvent(string text)
    {
        base.OnAnimationEvent(text);
        if (text == Clips.Attack || text == Clips.Special)
        {
            StopFighting();
            if (State != Upgrading)
                State = Idle;
            SpecialReady = false;
        }
    }

    public override void Special()
    {
        if (!Unit.HasSpecial)
            return;
        Unit.StopMoving();
        State = Idle;
        SpecialReady = true;
    }

    public override void Tick()
    {
        if (State != Upgrading && SpotWalkers.Count > 0)
            State = Alert;
        base.Tick();
    }

    protected override void Update()
    {
        base.Update();
        switch (State)
        {
        case Alert:
            if (SpotWalkers.Count == 0)
                State = Idle;
            break;
        case Idle: Tick(); break;
        }
    }
}
