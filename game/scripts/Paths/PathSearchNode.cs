// The search's record of one node; the graph keeps one per node and resets
// them at the start of every search.
public class PathSearchNode
{
    public const int Open = 0;
    public const int Closed = 1;
    public const int Unvisited = 2;

    public PathNode Node;
    public PathSearchNode Parent;
    public int State;
    public float Cost;
    public float Estimate;
    public float Priority;

    public PathSearchNode(PathNode node)
    {
        Node = node;
        State = Unvisited;
    }
}
