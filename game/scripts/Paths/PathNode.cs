using System;
using System.Globalization;
using NivexEngine;
using Object = NivexEngine.Object;

// One way point of the level's path graph, linked by hand to its neighbours.
// The order of Links is the order the search expands them and the tie-break
// of PathGraph.Walk.
public class PathNode : MonoBehaviour, IConvertible
{
    public PathNode[] Links;
    public int Index;
    public float Factor = 1f;
    public bool Marked;
    public bool OnRoute;

    public PathPosition Position
    {
        get { return new PathPosition(this); }
    }

    public void Connect(PathNode other, bool both)
    {
        if (Contains(other))
            return;
        PathNode[] old = Links ?? new PathNode[0];
        PathNode[] grown = new PathNode[old.Length + 1];
        Array.Copy(old, grown, old.Length);
        grown[old.Length] = other;
        Links = grown;
        if (both)
            other.Connect(this, false);
    }

    public void Disconnect(PathNode other, bool both)
    {
        int at = IndexOf(other);
        if (at < 0)
            return;
        if (both && (object)Links[at] != null)
            Links[at].Disconnect(this, false);
        PathNode[] shrunk = new PathNode[Links.Length - 1];
        Array.Copy(Links, 0, shrunk, 0, at);
        Array.Copy(Links, at + 1, shrunk, at, Links.Length - at - 1);
        Links = shrunk;
    }

    public void DisconnectAll()
    {
        if (Links == null)
            return;
        foreach (PathNode link in (PathNode[])Links.Clone())
        {
            // A link left empty in the scene has no other side to leave.
            if ((object)link != null)
                Disconnect(link, true);
        }
    }

    public bool Contains(PathNode other)
    {
        return IndexOf(other) >= 0;
    }

    public float DistanceTo(PathNode other)
    {
        PathSegment segment = PathGraph.Instance.GetSegment(this, other);
        return segment == null ? float.MaxValue : segment.Length;
    }

    int IndexOf(PathNode other)
    {
        if (Links == null)
            return -1;
        for (int i = 0; i < Links.Length; i++)
        {
            // By reference: a neighbour being destroyed with the level still
            // finds itself here.
            if (ReferenceEquals(Links[i], other))
                return i;
        }
        return -1;
    }

    void OnDestroy()
    {
        DisconnectAll();
        PathGraph.Forget(this);
    }

    void OnDrawGizmos()
    {
        Vector3 here = transform.position;
        Gizmos.DrawIcon(here, Paths.NodeIcon);
        if (Links == null)
            return;
        foreach (PathNode link in Links)
        {
            if (link == null)
                continue;
            if (OnRoute && link.OnRoute)
                Gizmos.color = Color.red;
            Gizmos.DrawLine(here, link.transform.position);
            Gizmos.color = Color.white;
        }
    }

    public override string ToString()
    {
        return string.Format(CultureInfo.InvariantCulture, Paths.NodeFormat, Marked, OnRoute, Position);
    }

    public override int GetHashCode()
    {
        return GetInstanceID();
    }

    // A node converts only to the engine's object type; it is no number,
    // date or text.
    public TypeCode GetTypeCode() { throw new NotImplementedException(); }
    public bool ToBoolean(IFormatProvider provider) { throw new NotImplementedException(); }
    public byte ToByte(IFormatProvider provider) { throw new NotImplementedException(); }
    public char ToChar(IFormatProvider provider) { throw new NotImplementedException(); }
    public DateTime ToDateTime(IFormatProvider provider) { throw new NotImplementedException(); }
    public decimal ToDecimal(IFormatProvider provider) { throw new NotImplementedException(); }
    public double ToDouble(IFormatProvider provider) { throw new NotImplementedException(); }
    public short ToInt16(IFormatProvider provider) { throw new NotImplementedException(); }
    public int ToInt32(IFormatProvider provider) { throw new NotImplementedException(); }
    public long ToInt64(IFormatProvider provider) { throw new NotImplementedException(); }
    public sbyte ToSByte(IFormatProvider provider) { throw new NotImplementedException(); }
    public float ToSingle(IFormatProvider provider) { throw new NotImplementedException(); }
    public string ToString(IFormatProvider provider) { throw new NotImplementedException(); }

    public object ToType(Type conversionType, IFormatProvider provider)
    {
        if (conversionType == typeof(Object))
            return this;
        throw new InvalidCastException();
    }

    public ushort ToUInt16(IFormatProvider provider) { throw new NotImplementedException(); }
    public uint ToUInt32(IFormatProvider provider) { throw new NotImplementedException(); }
    public ulong ToUInt64(IFormatProvider provider) { throw new NotImplementedException(); }
}
