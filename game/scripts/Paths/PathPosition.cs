using System.Globalization;
using NivexEngine;

// A place on the path graph: a fraction of the edge From -> To. A position
// on a node has From == To.
public struct PathPosition
{
    public PathNode From;
    public PathNode To;
    public float Offset;
    public float Distance;
    public Vector3 Point;

    public PathPosition(PathNode node)
    {
        From = node;
        To = node;
        Offset = 0f;
        Distance = 0f;
        Point = Vector3.zero;
        SetOffset(0f);
    }

    public float EdgeLength
    {
        get { return Vector3.Distance(From.transform.position, To.transform.position); }
    }

    public Vector3 Position
    {
        get { return From == null ? Vector3.zero : Point; }
    }

    public PathPosition Reversed
    {
        get
        {
            PathPosition reversed = this;
            reversed.From = To;
            reversed.To = From;
            reversed.SetOffset(1f - Offset);
            return reversed;
        }
    }

    public void SetOffset(float offset)
    {
        Offset = offset;
        Distance = offset * EdgeLength;
        Point = From.transform.position + Direction() * Distance;
    }

    public void SetDistance(float distance)
    {
        Distance = distance;
        Offset = distance / EdgeLength;
        Point = From.transform.position + Direction() * distance;
    }

    public bool SameEdge(PathPosition other)
    {
        return To == other.To && From == other.From;
    }

    public bool SameEdgeEitherWay(PathPosition other)
    {
        return SameEdge(other) || (To == other.From && From == other.To);
    }

    public float DistanceTo(PathPosition other)
    {
        return PathGraph.Instance.DistanceBetween(this, other);
    }

    Vector3 Direction()
    {
        // Zero when the ends coincide, so a position on a node stays on it.
        return (To.transform.position - From.transform.position).normalized;
    }

    public static bool operator ==(PathPosition a, PathPosition b)
    {
        return a.Position == b.Position;
    }

    public static bool operator !=(PathPosition a, PathPosition b)
    {
        return !(a == b);
    }

    // Boxed positions compare every field; only == looks at the point alone.
    public override bool Equals(object other)
    {
        return base.Equals(other);
    }

    public override int GetHashCode()
    {
        return base.GetHashCode();
    }

    public override string ToString()
    {
        string separator = Paths.PositionSeparator;
        return From.name + separator + To.name + separator + Offset.ToString(CultureInfo.InvariantCulture) + separator +
               Position + separator + Distance.ToString(CultureInfo.InvariantCulture);
    }
}
