using System.Collections;
using NivexEngine;

// The state machine every fighting figure runs beside its Unit: it walks,
// engages, strikes, dies, recovers and upgrades. Walkers and guards fill in
// how they react.
public abstract class UnitController : MonoBehaviour
{
    public const int Alert = 0;
    public const int Walking = 1;
    public const int Idle = 2;
    public const int Fighting = 3;
    public const int SpecialActive = 4;
    public const int Dying = 5;
    public const int AtGoal = 6;
    public const int Upgrading = 7;
    public const int Recovering = 8;
    public const int Engaging = 9;
    public const int Halted = 10;

    // The kind's chance of the idle variant when a guard stands alert.
    protected const float IdleVariantChance = 0.1f;
    const string AttackLoopName = "AttackLoop";

    public Unit Unit;
    public PathFollower Follower;
    public AnimationController Animator;
    public float UpgradeStart;
    protected int state;
    public bool Attacking;

    public virtual int State
    {
        get { return state; }
        set { state = value; }
    }

    protected virtual void Awake()
    {
        Unit = GetComponent<Unit>();
        Follower = GetComponent<PathFollower>();
        Animator = GetComponent<AnimationController>();
        if (Animator == null)
            Animator = GetComponentInHierarchy<AnimationController>();
    }

    public virtual void ResetTarget()
    {
        Unit.Target = null;
        StopFighting();
    }

    public virtual void OnDeath()
    {
        SendSound(SoundCue.Death);
    }

    public abstract void OnEngaged(Unit attacker, PathPosition meeting);

    public abstract void OnTargeted(Unit attacker);

    public virtual void OnAnimationEvent(string text)
    {
        if (HudDisplay.Instance == null)
            return;
        if (text == AnimationName.attack.ToString())
            Animator.Play(AnimationName.idle);
        if (State == Alert)
        {
            float r = Random.value;
            if (HasClip(AnimationName.idle2) && r <= IdleVariantChance)
                Animator.Play(AnimationName.idle2);
            else
                Animator.Play(AnimationName.idle);
        }
    }

    public virtual void OnAttackerGone(Unit attacker)
    {
    }

    // Received by name with a boxed DamageInfo.
    public virtual void TakeDamage(DamageInfo info)
    {
        ApplyDamage(info);
    }

    // The blow as this unit takes it: armour, the proportional kind and the
    // slowing kind's effect; answers the amount taken.
    protected float ApplyDamage(DamageInfo info)
    {
        if (info.Kind != DamageInfo.Pierce && info.Kind != DamageInfo.Heal && info.Kind != DamageInfo.Proportional)
        {
            info.Amount -= Unit.Armour;
            if (info.Amount <= 0f)
                info.Amount = 1f;
        }
        if (info.Kind == DamageInfo.Proportional)
            info.Amount = Mathf.Max(info.Minimum, Unit.Health * info.Fraction);
        // Only a slowing guard gives its blows a factor; others slow nothing.
        if (info.Kind == DamageInfo.Slowing && info.Param > 0f && GetComponent<SlowEffect>() == null)
            gameObject.AddComponent<SlowEffect>().Factor = info.Param;
        Unit.SetHealth(Unit.Health - info.Amount);
        if (GetComponent<WalkerUnit>() != null && LevelRun.Instance != null)
            LevelRun.Instance.damageTotal += info.Amount;
        return info.Amount;
    }

    public virtual void Strike()
    {
        if (Unit.Target == null)
            return;
        Unit.Target.gameObject.SendMessage(Messages.TakeDamage, Blow(), MessageOptions.RequireReceiver);
        SendSound(SoundCue.Strike);
    }

    protected virtual DamageInfo Blow()
    {
        return new DamageInfo(Unit, Unit.DamageKind, Unit.Damage);
    }

    public virtual bool IsEngaged()
    {
        return State == Fighting || State == Engaging;
    }

    protected void SendSound(SoundCue cue)
    {
        SendMessage(Messages.PlaySound, cue, MessageOptions.DontRequireReceiver);
    }

    protected bool HasClip(AnimationName clip)
    {
        return Animator != null && Animator.Animation != null && Animator.Animation[clip.ToString()] != null;
    }

    public void BeginAttack(Unit target)
    {
        Unit.StopMoving();
        Unit.Target = target;
        State = Fighting;
        StartCoroutine(AttackLoopName);
    }

    public void StopFighting()
    {
        if (this == null)
        {
            Debug.LogWarning(LogLines.StopFightingDestroyed);
            return;
        }
        if (State != Fighting && State != SpecialActive && State != Engaging)
            return;
        StopCoroutine(AttackLoopName);
        Unit target = Unit.Target;
        if (target != null)
        {
            Unit.Target = null;
            if (target.Controller != null)
                target.Controller.OnAttackerGone(Unit);
        }
        State = Idle;
    }

    IEnumerator AttackLoop()
    {
        do
        {
            GuardController guard = this as GuardController;
            UnitType type = Unit.Type;
            if (CompareTag(Tags.Guard) && guard != null && guard.SpecialReady &&
                (type == UnitType.Ambush || type == UnitType.Frost || type == UnitType.Archer))
                Animator.Play(AnimationName.special);
            Animator.Play(AnimationName.attack);
            Attacking = true;
            if (Unit.Target != null)
                Follower.Face(Unit.Target);
            DelayedCall.Create(gameObject, () => Attacking = false, Unit.AttackInterval);
            yield return new WaitForSeconds(Unit.AttackInterval);
        } while (Unit.Target != null);
        State = Idle;
    }
}
