using System;
using System.Globalization;
using NivexEngine;
using Object = NivexEngine.Object;

// The loaded level's path graph: routes between nodes (an A* search over
// straight edge lengths), stretches of routes, path distances between
// positions and moves along segments.
public class PathGraph
{
    public PathTable Table;
    public PathSearchNode[] Nodes;
    public PathOpenList Open;

    static PathGraph instance;

    // The graph of the loaded level: built on the first request, and again
    // once a node it holds is destroyed (a level load destroys them all). An
    // empty graph answers nothing, so it is built anew on every request.
    public static PathGraph Instance
    {
        get
        {
            if (instance == null || instance.Empty)
                instance = new PathGraph();
            return instance;
        }
    }

    // A graph of the scene's nodes as they are now, made the instance with
    // its pair table filled.
    public static PathGraph Rebuild()
    {
        instance = new PathGraph();
        instance.Table.Compute(instance.Nodes);
        return instance;
    }

    // A destroyed node ends the graph that holds it.
    public static void Forget(PathNode node)
    {
        if (instance != null && instance.Holds(node))
            instance = null;
    }

    public PathGraph()
    {
        Debug.Log(Paths.Building);
        Object[] found = Object.FindObjectsOfType(typeof(PathNode));
        Nodes = new PathSearchNode[found.Length];
        foreach (Object each in found)
        {
            PathNode node = (PathNode)each;
            if (Admit(node))
                Nodes[node.Index] = new PathSearchNode(node) { Estimate = -1f };
        }
        Open = new PathOpenList(Nodes.Length);
        Table = new PathTable();
    }

    bool Empty
    {
        get
        {
            foreach (PathSearchNode node in Nodes)
            {
                if (node != null)
                    return false;
            }
            return true;
        }
    }

    // Indices must be unique and dense; a node that breaks that is left out
    // of every search, and an empty link is reported and skipped.
    bool Admit(PathNode node)
    {
        if (node.Links != null && Array.Exists(node.Links, link => link == null))
            Debug.LogError(string.Format(Paths.EmptyLink, node.name));
        if (node.Index < 0 || node.Index >= Nodes.Length)
        {
            Debug.LogError(string.Format(CultureInfo.InvariantCulture, Paths.IndexOutOfRange, node.name, node.Index, Nodes.Length - 1));
            return false;
        }
        PathSearchNode holder = Nodes[node.Index];
        if (holder != null)
        {
            Debug.LogError(string.Format(CultureInfo.InvariantCulture, Paths.IndexTaken, node.name, node.Index, holder.Node.name));
            return false;
        }
        return true;
    }

    // The search record of a node of this graph; none for a node left out,
    // destroyed or from elsewhere.
    PathSearchNode SearchNodeOf(PathNode node)
    {
        if ((object)node == null || node.Index < 0 || node.Index >= Nodes.Length)
            return null;
        PathSearchNode held = Nodes[node.Index];
        return held != null && ReferenceEquals(held.Node, node) ? held : null;
    }

    bool Holds(PathNode node)
    {
        return SearchNodeOf(node) != null;
    }

    public PathRoute FindPath(PathNode start, PathNode goal)
    {
        PathSearchNode current = SearchNodeOf(start);
        if (current == null || SearchNodeOf(goal) == null)
            return null;
        Vector3 goalPoint = goal.transform.position;
        foreach (PathSearchNode node in Nodes)
        {
            if (node == null)
                continue;
            node.Cost = 0f;
            node.Estimate = Vector3.Distance(node.Node.transform.position, goalPoint);
            node.Priority = node.Estimate;
            node.Node.OnRoute = false;
            node.Parent = null;
            node.State = PathSearchNode.Unvisited;
        }
        Open.Clear();
        while (!ReferenceEquals(current.Node, goal))
        {
            Expand(current);
            current.State = PathSearchNode.Closed;
            if (Open.Count < 1)
                return null;
            current = Open.Pop();
        }
        PathRoute route = new PathRoute();
        for (PathSearchNode step = current; step != null; step = step.Parent)
            route.Add(step.Node);
        route.Reverse();
        return route;
    }

    // A first reach queues a neighbour by its estimate alone, and a later
    // improvement by its previous cost plus the estimate: the priority is
    // taken before the cost changes. A closed node reached cheaper is pushed
    // again; an open one is only sifted up.
    void Expand(PathSearchNode current)
    {
        PathNode[] links = current.Node.Links;
        if (links == null)
            return;
        Vector3 here = current.Node.transform.position;
        foreach (PathNode link in links)
        {
            PathSearchNode next = SearchNodeOf(link);
            if (next == null)
                continue;
            float cost = current.Cost + Vector3.Distance(here, link.transform.position);
            float priority = next.Cost + next.Estimate;
            // A node already reached changes only for a strictly smaller cost.
            if (next.State != PathSearchNode.Unvisited && !(cost < next.Cost))
                continue;
            next.Cost = cost;
            next.Priority = priority;
            next.Parent = current;
            if (next.State == PathSearchNode.Open)
                Open.Improved(next);
            else
                Open.Push(next);
        }
    }

    public PathRoute FindPathThrough(PathNode start, PathNode goal, PathNode[] waypoints)
    {
        if (waypoints == null || waypoints.Length == 0)
            return FindPath(start, goal);
        PathRoute route = new PathRoute();
        PathNode legStart = start;
        for (int i = 0; i <= waypoints.Length; i++)
        {
            PathNode legEnd = i < waypoints.Length ? waypoints[i] : goal;
            PathSegment leg = GetSegment(legStart, legEnd);
            if (leg == null)
                return null;
            foreach (PathNode node in leg.Nodes)
                route.Add(node);
            legStart = legEnd;
        }
        return route;
    }

    public PathSegment GetSegment(PathNode a, PathNode b)
    {
        if (Table.HasRoute(a, b))
        {
            Debug.LogWarning(string.Format(Paths.TableRoute, a.name, b.name));
            return Table.GetSegment(a, b);
        }
        PathRoute route = FindPath(a, b);
        return route == null ? null : route.GetSegment(a, b);
    }

    public PathSegment SegmentThrough(PathNode a, PathNode b, PathNode[] waypoints)
    {
        PathRoute route = FindPathThrough(a, b, waypoints);
        return route == null ? null : route.GetSegment(a, b);
    }

    // The pair table's path length; a table never filled is filled first.
    public float Distance(PathNode a, PathNode b)
    {
        if (!Table.Filled)
            Table.Compute(Nodes);
        if (!Holds(a) || !Holds(b))
            return float.MaxValue;
        return Table.GetDistance(a, b);
    }

    // Tries the pairs (p.To, q.From), (p.To, q.To) and (p.From, the nearer
    // of those ends of q) only.
    public float DistanceBetween(PathPosition p, PathPosition q)
    {
        float best;
        PathNode qEnd;
        float u = Distance(p.To, q.From);
        float v = Distance(p.To, q.To);
        if (u < v)
        {
            best = u;
            qEnd = q.From;
        }
        else
        {
            best = v;
            qEnd = q.To;
        }
        PathNode pEnd;
        float w = Distance(p.From, qEnd);
        if (w < best)
        {
            best = w;
            pEnd = p.From;
        }
        else
        {
            pEnd = p.To;
        }
        return best + Vector3.Distance(p.Position, pEnd.transform.position) + Vector3.Distance(q.Position, qEnd.transform.position);
    }

    public PathSegment SegmentFrom(PathPosition p, PathNode target)
    {
        return SegmentFrom(p, target, false);
    }

    // The segment from a position to a node. Without keepEdge a walk that
    // would pass p.To first starts there, so the edge p stands on is not
    // walked back; with keepEdge the segment keeps p's edge on it.
    public PathSegment SegmentFrom(PathPosition p, PathNode target, bool keepEdge)
    {
        PathSegment segment = GetSegment(p.From, target);
        if (segment == null)
            return null;
        if (keepEdge && !segment.Contains(p.To))
        {
            segment = GetSegment(p.To, target);
            if (segment == null)
                return null;
        }
        segment.ResetCursor();
        if (!keepEdge && segment.PeekNext == p.To)
        {
            segment.MoveNext();
            return new PathSegment(segment.Current, target, segment.Route, segment.Reversed);
        }
        return segment;
    }

    public PathSegment SegmentToward(PathPosition p, PathPosition q)
    {
        return SegmentToward(p, q, false);
    }

    public PathSegment SegmentToward(PathPosition p, PathPosition q, bool keepEdge)
    {
        PathSegment segment = SegmentFrom(p, q.From, keepEdge);
        if (segment != null && segment.Contains(q.From) && segment.Contains(q.To))
            return segment;
        return SegmentFrom(p, q.To, keepEdge);
    }

    // The position a distance from `from` along the chain through `to`,
    // taking the first other link at every node. A dead end reached with
    // distance left holds the walk at its node.
    public PathPosition Walk(PathNode from, PathNode to, float distance)
    {
        if (float.IsNaN(distance) || float.IsInfinity(distance))
        {
            Debug.LogError(string.Format(CultureInfo.InvariantCulture, Paths.NonFiniteWalk, distance, from.name));
            return new PathPosition(from);
        }
        PathNode previous = from;
        PathNode current = to;
        float walked = 0f;
        bool deadEnd = false;
        while (walked < distance)
        {
            float edge = Vector3.Distance(previous.transform.position, current.transform.position);
            if (walked + edge >= distance)
                break;
            walked += edge;
            PathNode onward = FirstLinkOtherThan(current, previous);
            if (onward == null)
            {
                deadEnd = true;
                break;
            }
            previous = current;
            current = onward;
        }
        PathPosition position = new PathPosition(previous);
        position.To = current;
        if (deadEnd)
            position.SetOffset(1f);
        else
            position.SetDistance(distance - walked);
        return position;
    }

    static PathNode FirstLinkOtherThan(PathNode node, PathNode other)
    {
        if (node.Links == null)
            return null;
        foreach (PathNode link in node.Links)
        {
            if ((object)link != null && link != other)
                return link;
        }
        return null;
    }

    // Moves a position along a segment by a signed distance, walking a fresh
    // segment so the caller's cursor stays. Past the segment's end the
    // position sits on its last node.
    public PathPosition Advance(PathSegment segment, float distance, PathPosition position)
    {
        PathSegment work = segment.Route.GetSegment(segment.From, segment.To);
        if (distance < 0f)
        {
            work.SetReversed(!work.Reversed);
            work.ResetCursor();
        }
        while (work.Current != position.From && work.Current != position.To)
        {
            if (!work.MoveNext())
            {
                Debug.LogError(Paths.OffSegment + position + Paths.OffSegmentJoin + segment);
                break;
            }
        }
        if (position.From == position.To)
        {
            PathNode ahead = work.PeekNext;
            if (ahead == null)
                return new PathPosition(work.Current);
            position.To = ahead;
        }
        if (work.Current != position.From)
            position = position.Reversed;
        float rest = (1f - position.Offset) * position.EdgeLength;
        float wanted = Math.Abs(distance);
        if (rest >= wanted)
        {
            position.SetOffset(position.Offset + wanted / position.EdgeLength);
            return position;
        }
        float walked = rest;
        work.MoveNext();
        while (walked < wanted)
        {
            PathNode next = work.PeekNext;
            if (next == null)
                return new PathPosition(work.Current);
            float edge = Vector3.Distance(work.Current.transform.position, next.transform.position);
            if (walked + edge >= wanted)
                break;
            walked += edge;
            work.MoveNext();
        }
        PathPosition result = new PathPosition(work.Current);
        result.To = work.PeekNext;
        result.SetOffset((wanted - walked) / result.EdgeLength);
        return result;
    }
}
