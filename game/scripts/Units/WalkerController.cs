using System;
using System.Collections.Generic;
using NivexEngine;

// Walkers follow their route to the goal, stop for the guards that attack
// them and fight back.
public abstract class WalkerController : UnitController
{
    public WalkerUnit WalkerUnit;
    public List<GuardUnit> Attackers = new List<GuardUnit>();

    protected override void Awake()
    {
        base.Awake();
        WalkerUnit = GetComponent<WalkerUnit>();
    }

    public override int State
    {
        get { return state; }
        set
        {
            if (value == state || state == Dying)
                return;
            state = value;
            if (value == Walking)
                Follower.FollowSegment(WalkerUnit.Route);
            else if (value == Halted)
            {
                Animator.Play(AnimationName.idle);
                Follower.Stop();
            }
        }
    }

    public override void TakeDamage(DamageInfo info)
    {
        ApplyDamage(info);
        if (info.Source != null && info.Source.CombatKind == Unit.Ranged)
            ShowHit(info.Kind, info.Source.transform.position.x);
    }

    // Pierce and proportional blows show B or D, the others A or C; the
    // first of the pair when the blow comes from the side the model faces.
    void ShowHit(int kind, float fromX)
    {
        bool turned = Unit.Model != null && Unit.Model.eulerAngles.y != 0f;
        bool fromRight = fromX > transform.position.x;
        bool first = fromRight == turned;
        Animation effect = kind == DamageInfo.Pierce || kind == DamageInfo.Proportional
                               ? (first ? WalkerUnit.HitEffectB : WalkerUnit.HitEffectD)
                               : (first ? WalkerUnit.HitEffectA : WalkerUnit.HitEffectC);
        if (effect == null)
            return;
        effect.transform.parent.gameObject.SetActiveWithChildren(true);
        effect.Play(Clips.Hit);
    }

    public override void OnTargeted(Unit attacker)
    {
        if (State == Dying)
            return;
        if (attacker.CombatKind != Unit.Ranged)
            BeginAttack(attacker);
        Join(attacker);
    }

    public override void OnEngaged(Unit attacker, PathPosition meeting)
    {
        if (State == Dying)
            return;
        Unit.Target = attacker;
        Join(attacker);
        State = Engaging;
        Follower.Arrived += OnMeetingReached;
        Follower.GoTo(meeting);
    }

    void OnMeetingReached(object sender, EventArgs arguments)
    {
        Follower.Arrived -= OnMeetingReached;
        if (State == Engaging && Unit.Target != null)
            BeginAttack(Unit.Target);
    }

    void Join(Unit attacker)
    {
        GuardUnit guard = attacker as GuardUnit;
        if (guard != null && !Attackers.Contains(guard))
            Attackers.Add(guard);
    }

    public override void OnAttackerGone(Unit attacker)
    {
        Attackers.Remove(attacker as GuardUnit);
        if (attacker.CombatKind != Unit.Ranged)
        {
            StopFighting();
            State = Walking;
        }
    }

    public void ReleaseAttackers()
    {
        foreach (GuardUnit guard in Attackers.ToArray())
        {
            if (guard != null && guard.Controller != null)
                guard.Controller.ResetTarget();
        }
    }

    public override void OnDeath()
    {
        base.OnDeath();
        ReleaseAttackers();
        StopFighting();
        Animator.Play(AnimationName.death);
        State = Dying;
        if (HudDisplay.Instance != null)
            HudDisplay.Instance.OnUnitKilled(WalkerUnit);
    }

    public override void OnAnimationEvent(string text)
    {
        base.OnAnimationEvent(text);
        if (text == Events.DeathDone)
            Destroy(gameObject);
        else if (text.Contains(Clips.Hit))
            WalkerUnit.HideHitEffects();
    }
}
