using System.Collections.Generic;
using System.Text;

// The nodes of one found route in walking order, with a cursor. Segments
// hold list nodes of a route, so the list nodes never move: Reverse swaps
// the values they hold.
public class PathRoute
{
    readonly LinkedList<PathNode> nodes = new LinkedList<PathNode>();
    LinkedListNode<PathNode> cursor;

    public LinkedListNode<PathNode> FirstListNode { get { return nodes.First; } }
    public LinkedListNode<PathNode> LastListNode { get { return nodes.Last; } }
    public int Count { get { return nodes.Count; } }
    public LinkedListNode<PathNode> Cursor { get { return cursor; } }

    public PathNode First { get { return nodes.First == null ? null : nodes.First.Value; } }
    public PathNode Last { get { return nodes.Last == null ? null : nodes.Last.Value; } }
    public PathNode Current { get { return cursor == null ? null : cursor.Value; } }

    public LinkedListNode<PathNode> Find(PathNode node)
    {
        return nodes.Find(node);
    }

    public void Add(PathNode node)
    {
        nodes.AddLast(node);
        if (cursor == null)
            cursor = nodes.First;
    }

    public bool MoveNext()
    {
        if (cursor != null)
            cursor = cursor.Next;
        return cursor != null;
    }

    public bool MovePrevious()
    {
        if (cursor != null)
            cursor = cursor.Previous;
        return cursor != null;
    }

    public void ResetCursor()
    {
        cursor = nodes.First;
    }

    public void Reverse()
    {
        LinkedListNode<PathNode> front = nodes.First;
        LinkedListNode<PathNode> back = nodes.Last;
        for (int i = 0; i < nodes.Count / 2; i++)
        {
            PathNode held = front.Value;
            front.Value = back.Value;
            back.Value = held;
            front = front.Next;
            back = back.Previous;
        }
    }

    // The stretch from a to b, walked towards b.
    public PathSegment GetSegment(PathNode a, PathNode b)
    {
        bool reversed = a != b && nodes.Count > 0 && nodes.First.Value == b;
        return new PathSegment(a, b, this, reversed);
    }

    public IEnumerable<PathNode> Nodes { get { return nodes; } }

    public override string ToString()
    {
        StringBuilder text = new StringBuilder();
        foreach (PathNode node in nodes)
            text.Append(node.name).Append(Paths.RouteSeparator);
        return text.ToString();
    }
}
