using System;
using System.Diagnostics;
using System.Globalization;
using Debug = NivexEngine.Debug;

// The all-pairs tables of a graph, indexed by the nodes' Index: a path
// length for every ordered pair (filled by Compute) and the routes that
// were registered (the game registers none, so segments are searched).
public class PathTable
{
    public PathRoute[][] Routes;
    public float[][] Distances;

    public bool Filled { get { return Distances != null; } }

    public void Compute(PathSearchNode[] nodes)
    {
        int count = nodes.Length;
        Routes = new PathRoute[count][];
        Distances = new float[count][];
        for (int i = 0; i < count; i++)
        {
            Routes[i] = new PathRoute[count];
            Distances[i] = new float[count];
        }
        Stopwatch clock = Stopwatch.StartNew();
        int pairs = 0;
        foreach (PathSearchNode a in nodes)
        {
            if (a == null)
                continue;
            foreach (PathSearchNode b in nodes)
            {
                if (b == null)
                    continue;
                Distances[a.Node.Index][b.Node.Index] = a == b ? 0f : a.Node.DistanceTo(b.Node);
                pairs++;
            }
        }
        Debug.Log(string.Format(CultureInfo.InvariantCulture, Paths.TableFilled, pairs, clock.Elapsed.TotalSeconds));
    }

    // False on a table never filled: there is nothing registered yet.
    public bool HasRoute(PathNode a, PathNode b)
    {
        if (a == null || b == null)
            throw new InvalidOperationException(Paths.AbsentNode + Describe(a) + Paths.AbsentNodeJoin + Describe(b));
        return Routes != null && Holds(a) && Holds(b) && Routes[a.Index][b.Index] != null;
    }

    public PathSegment GetSegment(PathNode a, PathNode b)
    {
        PathRoute route = Routes == null ? null : Routes[a.Index][b.Index];
        return route == null ? null : route.GetSegment(a, b);
    }

    public float GetDistance(PathNode a, PathNode b)
    {
        return Distances[a.Index][b.Index];
    }

    public void Register(PathRoute route)
    {
        foreach (PathNode a in route.Nodes)
        {
            foreach (PathNode b in route.Nodes)
                Routes[a.Index][b.Index] = route;
        }
    }

    bool Holds(PathNode node)
    {
        return node.Index >= 0 && node.Index < Routes.Length;
    }

    static string Describe(PathNode node)
    {
        return node == null ? Paths.AbsentName : node.name;
    }
}
