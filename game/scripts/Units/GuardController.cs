using System;
using System.Collections.Generic;
using NivexEngine;

// Guards: pick a target among the walkers in their spot's area, walk to
// meet it or strike from where they stand, patrol their spot when the fight
// is over, recover when killed, and upgrade.
public abstract class GuardController : UnitController
{
    public TargetSelector Selector;
    public GuardUnit GuardUnit;
    public bool SpecialReady;

    // Blows that leave less than this of a guard's damage are not worth it.
    protected const float LeastUsefulDamage = 5f;
    const float IdleHealFactor = 0.5f;
    const float RecoverHealFactor = 1f;

    private Unit engaged;

    protected override void Awake()
    {
        base.Awake();
        GuardUnit = GetComponent<GuardUnit>();
        State = Idle;
    }

    protected BuildSpot Spot
    {
        get { return GuardUnit != null ? GuardUnit.Spot : null; }
    }

    protected List<Unit> SpotWalkers
    {
        get { return Spot != null && Spot.Walkers != null ? Spot.Walkers : new List<Unit>(); }
    }

    public override void OnEngaged(Unit attacker, PathPosition meeting)
    {
    }

    public override void OnTargeted(Unit attacker)
    {
    }

    public virtual void Recover()
    {
        Unit.Heal(RecoverHealFactor);
        if (!Unit.IsFullHealth())
            return;
        if (Unit.Model != null)
            Unit.Model.gameObject.SetActiveWithChildren(true);
        Unit.IsDead = false;
        State = Idle;
        if (Spot != null)
            Spot.ResetChargeBar();
    }

    public virtual void Special()
    {
        SpecialReady = true;
    }

    public virtual void BeginUpgrade()
    {
        if (Unit.Target != null)
            StopFighting();
        if (Unit.HealthBar != null)
        {
            Unit.HealthBar.SetLook(UnitBar.UpgradeLook);
            Unit.HealthBar.SetShown(true);
        }
        UpgradeStart = Time.time;
        State = Upgrading;
        DelayedCall.Create(gameObject, FinishUpgrade, GuardUnit.UpgradeTime);
    }

    void FinishUpgrade()
    {
        if (Spot != null)
            Spot.FinishUpgrade();
        Destroy(gameObject);
    }

    public virtual void AcquireTarget(List<Unit> walkers)
    {
        if (Unit.Type == UnitType.Bomber && State == SpecialActive)
            return;
        List<Unit> candidates = new List<Unit>(walkers);
        if (Unit.CombatKind != Unit.Ranged && Spot != null)
            candidates.RemoveAll(c => Spot.Node.Position.DistanceTo(c.Follower.CurrentPosition) > Unit.GuardRadius);
        Unit target = Selector != null ? Selector(candidates) : null;
        Unit.Target = target;
        if (target == null)
            return;
        Unit.StopMoving();
        // A melee guard meets its target on the path and attacks on arrival.
        if (Unit.CombatKind == Unit.Melee)
        {
            Engage(target);
            return;
        }
        if (target.Controller != null)
            target.Controller.OnTargeted(Unit);
        BeginAttack(target);
    }

    public virtual void Tick()
    {
        if (!Follower.Moving && !Animator.IsPlaying(AnimationName.attack) && Spot != null)
            Follower.StartPatrol(Spot);
        if (State == Idle || State == Alert)
            Unit.Heal(IdleHealFactor);
    }

    protected virtual void Update()
    {
        if (State == Upgrading)
        {
            if (Unit.HealthBar != null)
                Unit.HealthBar.SetFraction((Time.time - UpgradeStart) / GuardUnit.UpgradeTime);
            Tick();
        }
        else if (State == Recovering)
            Recover();
    }

    public override void OnDeath()
    {
        base.OnDeath();
        StopFighting();
        if (Spot != null)
            Follower.SetPosition(Spot.Node.Position);
        if (Unit.Model != null)
            Unit.Model.gameObject.SetActiveWithChildren(false);
        Unit.Target = null;
        if (Spot != null)
            Spot.ResetChargeBar();
        State = Recovering;
    }

    public void ReturnHome()
    {
        if (Spot != null)
            Follower.StartPatrol(Spot);
        State = Idle;
    }

    protected void FaceTargetWhileStanding()
    {
        if (!Follower.Moving && Unit.Target != null)
            Follower.Face(Unit.Target);
    }

    // The plain guards' frame: alert becomes idle, idle patrols and heals,
    // a fight faces the target while the guard stands.
    protected void StandGuard()
    {
        switch (State)
        {
        case Alert: State = Idle; break;
        case Idle: Tick(); break;
        case Fighting: FaceTargetWhileStanding(); break;
        }
    }

    // An alert guard idles (its variant counts); a fighting one faces its
    // target.
    protected void IdleAlertOrFace()
    {
        if (State == Alert && !Animator.IsPlaying(AnimationName.idle) && !Animator.IsPlaying(AnimationName.idle2))
            Animator.Play(AnimationName.idle);
        else if (State == Fighting && Unit.Target != null)
            Follower.Face(Unit.Target);
    }

    // Melee guards walk to meet their target on the path: both walk at their
    // speeds towards a meeting point and stop Range apart around it.
    public void Engage(Unit target)
    {
        PathGraph graph = PathGraph.Instance;
        PathPosition own = Follower.CurrentPosition;
        PathPosition theirs = target.Follower.CurrentPosition;
        float distance = graph.DistanceBetween(own, theirs);
        float speeds = Unit.Speed + target.Speed;
        if ((own.SameEdge(theirs) && theirs.Offset < own.Offset) ||
            (own.SameEdge(theirs.Reversed) && own.Reversed.Offset < theirs.Offset))
        {
            own = own.Reversed;
            Follower.SetPosition(own);
        }
        WalkerUnit walker = target as WalkerUnit;
        PathSegment route = walker.Route.Route.GetSegment(walker.Route.To, walker.Route.From);
        if (route.IsBefore(theirs.From, own.From))
            route.SetReversed(!route.Reversed);
        PathPosition meeting = graph.Advance(route, distance * Unit.Speed / speeds, own);
        PathPosition theirStop = graph.Advance(route, Unit.Range * target.Speed / speeds, meeting);
        PathPosition ownStop = graph.Advance(route, -Unit.Range * Unit.Speed / speeds, meeting);
        State = Engaging;
        engaged = target;
        Follower.Arrived += OnMeetingReached;
        Follower.GoTo(ownStop);
        if (target.Controller != null)
            target.Controller.OnEngaged(Unit, theirStop);
    }

    void OnMeetingReached(object sender, EventArgs arguments)
    {
        Follower.Arrived -= OnMeetingReached;
        if (State == Engaging && engaged != null)
        {
            State = Fighting;
            BeginAttack(engaged);
        }
        engaged = null;
    }

    // Selection rules ----------------------------------------------------------

    // The healthiest, then the nearest of those.
    protected Unit HighestHealth(List<Unit> candidates)
    {
        List<Unit> healthiest = new List<Unit>();
        float most = float.NegativeInfinity;
        foreach (Unit candidate in candidates)
        {
            if (candidate.Health > most)
            {
                most = candidate.Health;
                healthiest.Clear();
            }
            if (candidate.Health == most)
                healthiest.Add(candidate);
        }
        return Nearest(healthiest);
    }

    // Melee guards measure along the path within their radius, a later one
    // at an equal distance winning; ranged guards measure straight, the
    // first of equals winning.
    protected Unit Nearest(List<Unit> candidates)
    {
        Unit nearest = null;
        float best = float.PositiveInfinity;
        bool ranged = Unit.CombatKind == Unit.Ranged;
        foreach (Unit candidate in candidates)
        {
            float distance;
            if (ranged)
            {
                distance = Vector3.Distance(transform.position, candidate.transform.position);
                Debug.Log(string.Format(LogLines.CandidateDistance, name, candidate.name, distance));
                if (distance < best)
                {
                    best = distance;
                    nearest = candidate;
                }
            }
            else
            {
                distance = Follower.CurrentPosition.DistanceTo(candidate.Follower.CurrentPosition);
                if (distance <= Unit.GuardRadius && distance <= best)
                {
                    best = distance;
                    nearest = candidate;
                }
            }
        }
        return nearest;
    }

    protected static List<Unit> Without(List<Unit> candidates, Predicate<Unit> dropped)
    {
        List<Unit> kept = new List<Unit>(candidates);
        kept.RemoveAll(dropped);
        return kept;
    }

    protected bool TooArmoured(Unit candidate)
    {
        return Unit.Damage - candidate.Armour < LeastUsefulDamage;
    }

    // The walkers the guard can cut off: it is nearer than they are to the
    // far end of their route.
    protected List<Unit> Interceptable(List<Unit> walkers, bool skipHalted)
    {
        List<Unit> reachable = new List<Unit>();
        foreach (Unit candidate in walkers)
        {
            WalkerUnit walker = candidate as WalkerUnit;
            if (walker == null || walker.Route == null || candidate.Controller == null)
                continue;
            if (skipHalted && candidate.Controller.State == Halted)
                continue;
            PathPosition end = walker.Route.To.Position;
            float own = Follower.CurrentPosition.DistanceTo(end);
            float theirs = candidate.Follower.CurrentPosition.DistanceTo(end);
            Debug.Log(string.Format(LogLines.InterceptDistances, name, candidate.name, own, theirs));
            if (own < theirs)
                reachable.Add(candidate);
        }
        return reachable;
    }
}
