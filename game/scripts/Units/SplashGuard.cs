using NivexEngine;

// A guard that strikes the most armoured walker; its special ability hits
// every walker with a share of its health.
public class SplashGuard : GuardController
{
    // Flying walkers count their armour this much more.
    const float FlyingArmourWeight = 1.25f;

    public float SplashFraction = 0.9f;
    public int SplashMinimum;

    void Start()
    {
        Selector = MostArmoured;
        State = Alert;
    }

    static float WeightedArmour(Unit candidate)
    {
        return candidate.CombatKind == Unit.Flying ? candidate.Armour * FlyingArmourWeight : candidate.Armour;
    }

    Unit MostArmoured(System.Collections.Generic.List<Unit> candidates)
    {
        Unit best = null;
        foreach (Unit candidate in candidates)
        {
            if (best == null || WeightedArmour(candidate) > WeightedArmour(best))
                best = candidate;
        }
        return best;
    }

    public override void Strike()
    {
        if (State != SpecialActive)
        {
            base.Strike();
            return;
        }
        foreach (GameObject walker in GameObject.FindGameObjectsWithTag(Tags.Walker))
        {
            DamageInfo blow = new DamageInfo(Unit, DamageInfo.Proportional, Unit.Damage);
            blow.Minimum = SplashMinimum;
            blow.Fraction = SplashFraction;
            walker.SendMessage(Messages.TakeDamage, blow, MessageOptions.RequireReceiver);
            SendSound(SoundCue.AreaStrike);
        }
        if (Spot != null && Spot.ChargeBar != null)
            Spot.ChargeBar.Refill();
    }

    public override void OnAnimationEvent(string text)
    {
        if (State == Alert)
            Animator.Play(Random.value <= IdleVariantChance ? AnimationName.idle2 : AnimationName.idle);
        else if (State == SpecialActive)
        {
            StopFighting();
            State = Alert;
            SpecialReady = false;
        }
    }

    public override void Special()
    {
        State = SpecialActive;
        SpecialReady = true;
        Animator.Play(AnimationName.special);
    }

    protected override void Update()
    {
        base.Update();
        IdleAlertOrFace();
    }
}
