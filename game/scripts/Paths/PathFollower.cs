using System;
using System.Collections;
using System.Globalization;
using NivexEngine;
using Object = NivexEngine.Object;

// Moves one unit over the level's path graph at the unit's speed, node by
// node, while one of the unit's moving clips plays, and turns its model to
// face the way it goes. One order runs at a time: every order stops the
// running movement first. Arrived tells listeners that a move to a
// position has ended.
public class PathFollower : MonoBehaviour
{
    public PathSegment Segment;
    public Transform Model;
    public PathPosition Position;
    public AnimationController Animator;
    public Unit Unit;
    public PathPosition Destination;
    public event EventHandler Arrived;
    public bool ShowGizmos;
    public Color GizmoColour;
    public Vector3 Motion;
    public bool Moving;
    public bool StopRequested;
    public float Acceleration = 0f;
    public float Speed;
    // 5 idle, 3 going to a position, 4 following a segment, 0 patrolling.
    public int Mode = 5;

    // Without its unit or its animation controller a follower cannot move.
    bool CanMove
    {
        get { return Unit != null && Animator != null; }
    }

    void Awake()
    {
        Unit = (Unit)GetComponent(typeof(Unit));
        if (Unit != null)
            Speed = Unit.Speed;
        Animator = (AnimationController)GetComponent(typeof(AnimationController));
        Model = transform.Find(Children.Model);
        if (Animator == null)
            Animator = (AnimationController)GetComponentInHierarchy(typeof(AnimationController));
        if (Unit == null)
            Debug.LogError(string.Format(Movement.FollowerWithoutUnit, name));
        else if (Animator == null)
            Debug.LogError(string.Format(Movement.FollowerWithoutAnimator, name));
    }

    // A follower placed in the level with no position yet starts on the
    // node it stands on.
    void Start()
    {
        if (Position.From != null)
            return;
        foreach (Object found in Object.FindObjectsOfType(typeof(PathNode)))
        {
            PathNode node = (PathNode)found;
            // It stands there already: the transform is left alone.
            if (node.transform.position == transform.position)
            {
                Position = node.Position;
                return;
            }
        }
    }

    void Update()
    {
        if (!CanMove)
            return;
        Speed += Acceleration * Time.deltaTime;
        if (Speed > Unit.Speed)
            Speed = Unit.Speed;
        // A positive speed follows the unit's, which slowing effects lower.
        if (Speed > 0f && Speed < Unit.Speed)
            Speed = Unit.Speed;
        if (Moving && Model != null)
        {
            if (Motion.x < 0f)
                Model.rotation = Quaternion.Euler(0f, 180f, 0f);
            else if (Motion.x > 0f)
                Model.rotation = Quaternion.identity;
        }
    }

    public virtual void RaiseArrived()
    {
        if (Arrived != null)
            Arrived(this, EventArgs.Empty);
        else
            Debug.LogError(string.Format(Movement.NoArrivedListener, name));
    }

    // Position measured again from where the unit stands on its edge.
    public PathPosition CurrentPosition
    {
        get
        {
            PathPosition current = Position;
            if (current.From == null)
                return current;
            if (current.From == current.To)
                current.SetOffset(0f);
            else
                current.SetOffset(Vector3.Distance(transform.position, current.From.transform.position) /
                                  Vector3.Distance(current.To.transform.position, current.From.transform.position));
            return current;
        }
    }

    public void SetPosition(PathPosition position)
    {
        Position = position;
        transform.position = position.Position;
    }

    public PathNode CurrentNode
    {
        get { return Segment.Current; }
    }

    public float DistanceToDestination()
    {
        return PathGraph.Instance.DistanceBetween(CurrentPosition, Destination);
    }

    public float TimeToDestination()
    {
        return DistanceToDestination() / Speed;
    }

    public void ResetSpeed()
    {
        Speed = Unit.Speed;
        Acceleration = 0f;
    }

    public void Stop()
    {
        StopAllCoroutines();
        Moving = false;
        Arrived -= OnPatrolArrived;
    }

    public void GoTo(PathPosition target)
    {
        // Where the unit stands now: Position.Point keeps its last placement.
        if (!CanMove || CurrentPosition == target)
            return;
        StopAllCoroutines();
        Animator.PlayWalk();
        StartCoroutine(GoToRun(target));
    }

    public void GoToNode(PathNode node)
    {
        if (!CanMove || Position.From == node)
            return;
        PathSegment segment = PathGraph.Instance.SegmentFrom(Position, node);
        if (segment == null)
        {
            Debug.LogError(string.Format(Movement.NoRoute, name, Position.From, node));
            return;
        }
        Segment = segment;
        FollowSegment(Segment);
    }

    public void FollowSegment(PathSegment segment)
    {
        if (!CanMove)
            return;
        StopAllCoroutines();
        Animator.PlayWalk();
        Destination = segment.To.Position;
        StartCoroutine(FollowSegmentRun(segment));
    }

    public void StartPatrol(BuildSpot spot)
    {
        if (!CanMove)
            return;
        Mode = 0;
        PathPosition here = CurrentPosition;
        float toFirst = PathGraph.Instance.DistanceBetween(here, spot.AreaEnds[0]);
        float toSecond = PathGraph.Instance.DistanceBetween(here, spot.AreaEnds[1]);
        // Once: a second patrol order must not walk each leg twice.
        Arrived -= OnPatrolArrived;
        Arrived += OnPatrolArrived;
        GoTo(toFirst < toSecond ? spot.AreaEnds[0] : spot.AreaEnds[1]);
    }

    public void Chase(Unit unit)
    {
        if (!CanMove)
            return;
        Debug.Log(string.Format(CultureInfo.InvariantCulture, Movement.Chase, unit.name, StopRequested));
        StopAllCoroutines();
        StartCoroutine(ChaseRun(unit));
    }

    // Turns the model towards the other component: mirrored to the left,
    // with its offset from the unit mirrored too.
    public void Face(Component other)
    {
        Vector3 towards = other.transform.position - transform.position;
        Vector3 offset = Model.localPosition;
        if (towards.x > 0f)
        {
            if (Model.rotation.y != 0f)
            {
                Model.rotation = Quaternion.identity;
                Model.localPosition = new Vector3(-offset.x, offset.y, offset.z);
            }
        }
        else if (Model.rotation.y == 0f)
        {
            Model.rotation = Quaternion.Euler(0f, 180f, 0f);
            Model.localPosition = new Vector3(-offset.x, offset.y, offset.z);
        }
    }

    void OnPatrolArrived(object sender, EventArgs arguments)
    {
        Arrived -= OnPatrolArrived;
        if (Mode != 0)
            return;
        Arrived += OnPatrolArrived;
        PathPosition[] ends = ((GuardUnit)Unit).Spot.AreaEnds;
        GoTo(CurrentPosition != ends[0] ? ends[0] : ends[1]);
    }

    // One frame's step toward the point, landing on it when it is nearer
    // than the step; nothing moves while no moving clip plays. True once
    // the unit stands on the point.
    bool MoveToward(Vector3 target)
    {
        if (!Animator.IsPlayingAnyOf3())
            return false;
        Motion = target - transform.position;
        float step = Speed * Time.deltaTime;
        if (Motion.magnitude < step)
            transform.position = target;
        else
        {
            Motion = Motion.normalized * Speed * Time.deltaTime;
            transform.Translate(Motion);
        }
        return transform.position == target;
    }

    // One frame of a segment walk; true when the walk is over. Reaching a
    // node ends the frame's step there.
    bool Step()
    {
        if (Position.SameEdgeEitherWay(Destination))
            return MoveToward(Destination.Position);
        PathNode node = Segment.Current;
        if (!MoveToward(node.transform.position))
            return false;
        Position.From = node;
        if (!Segment.MoveNext())
            return true;
        Position.To = Segment.Current;
        return false;
    }

    IEnumerator GoToRun(PathPosition target)
    {
        if (Mode == 5)
            Mode = 3;
        Segment = PathGraph.Instance.SegmentToward(Position, target);
        Destination = target;
        Moving = true;
        while (CurrentPosition != target)
        {
            if (!Position.SameEdgeEitherWay(target))
            {
                IEnumerator walk = FollowSegmentRun(Segment);
                while (walk.MoveNext())
                    yield return walk.Current;
                Moving = true;
                yield return null;
            }
            else
            {
                if (MoveToward(target.Position))
                    break;
                yield return null;
            }
        }
        Moving = false;
        RaiseArrived();
        if (Mode != 0)
            Mode = 5;
    }

    IEnumerator FollowSegmentRun(PathSegment segment)
    {
        Segment = segment;
        if (Mode == 5)
            Mode = 4;
        Moving = true;
        while (!StopRequested && !Step())
            yield return null;
        Moving = false;
        StopRequested = false;
    }

    IEnumerator ChaseRun(Unit unit)
    {
        PathFollower other = (PathFollower)unit.GetComponent(typeof(PathFollower));
        PathNode last = null;
        Moving = true;
        Animator.PlayWalk();
        while (other.transform.position != transform.position)
        {
            PathPosition quarry = other.CurrentPosition;
            if (quarry.From != last && !quarry.SameEdgeEitherWay(CurrentPosition))
            {
                Segment = PathGraph.Instance.SegmentToward(CurrentPosition, quarry);
                last = quarry.From;
                Debug.Log(string.Format(Movement.ChaseSegment, Segment));
            }
            if (quarry.SameEdgeEitherWay(CurrentPosition))
            {
                MoveToward(quarry.Position);
                yield return null;
            }
            else
            {
                if (Vector3.Distance(other.transform.position, transform.position) < Speed * Time.deltaTime)
                {
                    SetPosition(quarry);
                    yield break;
                }
                Step();
                yield return null;
            }
        }
    }

    void OnDrawGizmos()
    {
        if (!ShowGizmos)
            return;
        if (!float.IsPositiveInfinity(Destination.Offset))
        {
            Gizmos.color = GizmoColour;
            Gizmos.DrawSphere(Destination.Position, 0.2f);
        }
        if (Unit != null && Unit.Target != null)
        {
            Gizmos.color = Color.red;
            Gizmos.DrawSphere(Unit.Target.transform.position, 0.4f);
        }
    }
}
