using System.Globalization;
using System.Text;

// The search's open list: a binary min-heap on Priority. Both sifts swap
// only on a strictly smaller priority and go on to the parent or child
// either way, and an improved entry is only sifted up: the routes the game
// finds depend on exactly this order.
public class PathOpenList
{
    public PathSearchNode[] Items;
    public int Count;

    public PathOpenList(int capacity)
    {
        Items = new PathSearchNode[capacity];
    }

    public void Push(PathSearchNode node)
    {
        node.State = PathSearchNode.Open;
        Items[Count] = node;
        Count++;
        SiftUp(Count - 1);
    }

    public PathSearchNode Pop()
    {
        PathSearchNode top = Items[0];
        Count--;
        Items[0] = Items[Count];
        Items[Count] = null;
        SiftDown(0);
        return top;
    }

    public void Clear()
    {
        Count = 0;
    }

    // Restores the heap above an entry whose priority fell.
    public void Improved(PathSearchNode node)
    {
        for (int i = 0; i < Count; i++)
        {
            if (Items[i].Node.Index == node.Node.Index)
            {
                SiftUp(i);
                return;
            }
        }
    }

    void SiftUp(int i)
    {
        while (i > 0)
        {
            int parent = (i - 1) / 2;
            if (Items[i].Priority < Items[parent].Priority)
                Swap(i, parent);
            i = parent;
        }
    }

    void SiftDown(int i)
    {
        while (true)
        {
            int left = 2 * i + 1;
            int right = 2 * i + 2;
            if (left > Count - 1)
                return;
            int child = right > Count - 1 || Items[left].Priority < Items[right].Priority ? left : right;
            if (Items[child].Priority < Items[i].Priority)
                Swap(i, child);
            i = child;
        }
    }

    void Swap(int a, int b)
    {
        PathSearchNode held = Items[a];
        Items[a] = Items[b];
        Items[b] = held;
    }

    public override string ToString()
    {
        StringBuilder text = new StringBuilder();
        foreach (PathSearchNode item in Items)
        {
            if (item == null)
                text.Append(Paths.OpenSlotEmpty);
            else
                text.Append(string.Format(CultureInfo.InvariantCulture, Paths.OpenSlotFormat, item.Node.name, item.Priority));
        }
        return text.ToString();
    }
}
