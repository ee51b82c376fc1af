using System.Collections.Generic;
using System.Text;
using NivexEngine;

// A stretch of one route between two of its nodes, walked in either
// direction with a cursor.
public class PathSegment
{
    public PathNode From;
    public PathNode To;
    public LinkedListNode<PathNode> Cursor;
    public LinkedListNode<PathNode> End;
    public LinkedListNode<PathNode> Start;
    public bool Reversed;
    public float CachedLength;
    public int Count;

    readonly PathRoute route;

    public PathSegment(PathNode a, PathNode b, PathRoute route, bool reversed)
    {
        this.route = route;
        Reversed = reversed;
        CachedLength = -1f;
        From = a;
        To = b;
        End = route.Find(b);
        Start = route.Find(a);
        Cursor = Start;
        Count = 0;
        for (LinkedListNode<PathNode> at = Start; at != null; at = Next(at))
            Count++;
    }

    public PathRoute Route { get { return route; } }

    public PathNode Current { get { return Cursor == null ? null : Cursor.Value; } }

    public PathNode PeekNext
    {
        get
        {
            LinkedListNode<PathNode> ahead = Cursor == null ? null : Reversed ? Cursor.Previous : Cursor.Next;
            return ahead == null ? null : ahead.Value;
        }
    }

    public PathNode PeekPrevious
    {
        get
        {
            LinkedListNode<PathNode> behind = Cursor == null ? null : Reversed ? Cursor.Next : Cursor.Previous;
            return behind == null ? null : behind.Value;
        }
    }

    public bool HasNext { get { return Next(Cursor) != null; } }

    public PathNode BeforeEnd
    {
        get
        {
            if (Count < 2)
                return null;
            LinkedListNode<PathNode> before = Previous(End);
            return before == null ? null : before.Value;
        }
    }

    public float Length
    {
        get
        {
            if (CachedLength < 0f)
                CachedLength = Measure();
            return CachedLength;
        }
    }

    public LinkedListNode<PathNode> Next(LinkedListNode<PathNode> listNode)
    {
        if (listNode == null || listNode == End)
            return null;
        return Reversed ? listNode.Previous : listNode.Next;
    }

    public LinkedListNode<PathNode> Previous(LinkedListNode<PathNode> listNode)
    {
        if (listNode == null || listNode == Start)
            return null;
        return Reversed ? listNode.Next : listNode.Previous;
    }

    public bool MoveNext()
    {
        LinkedListNode<PathNode> next = Next(Cursor);
        if (next == null)
            return false;
        Cursor = next;
        return true;
    }

    public bool MovePrevious()
    {
        LinkedListNode<PathNode> previous = Previous(Cursor);
        if (previous == null)
            return false;
        Cursor = previous;
        return true;
    }

    public void ResetCursor()
    {
        Cursor = route.Find(From);
    }

    // The nodes from Start to End in the walking direction.
    public IEnumerable<PathNode> Nodes
    {
        get
        {
            for (LinkedListNode<PathNode> at = Start; at != null; at = Next(at))
                yield return at.Value;
        }
    }

    public bool Contains(PathNode node)
    {
        foreach (PathNode each in Nodes)
        {
            if (each == node)
                return true;
        }
        return false;
    }

    public bool IsBefore(PathNode x, PathNode y)
    {
        foreach (PathNode each in Nodes)
        {
            if (each == x)
                return true;
            if (each == y)
                return false;
        }
        return false;
    }

    public void SetReversed(bool reversed)
    {
        if (reversed == Reversed)
            return;
        Reversed = reversed;
        PathNode node = From;
        From = To;
        To = node;
        LinkedListNode<PathNode> listNode = Start;
        Start = End;
        End = listNode;
    }

    public void TrimEnd()
    {
        Debug.Log(Paths.Trimming + this);
        if (Count > 1)
        {
            To = Previous(End).Value;
            End = route.Find(To);
        }
        Debug.Log(Paths.Trimmed + this);
    }

    float Measure()
    {
        float length = 0f;
        for (LinkedListNode<PathNode> at = Start; at != null; at = Next(at))
        {
            LinkedListNode<PathNode> next = Next(at);
            if (next != null)
                length += Vector3.Distance(at.Value.transform.position, next.Value.transform.position);
        }
        return length;
    }

    public override string ToString()
    {
        StringBuilder text = new StringBuilder();
        foreach (PathNode node in Nodes)
            text.Append(node.name).Append(Paths.RouteSeparator);
        return text.ToString();
    }
}
