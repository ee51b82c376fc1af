using NivexEngine;

// A node of a tree that packs rectangles into a larger one: placing an item
// at a free node's top-left corner splits the rest into a strip to its right
// and a strip below it. Sizes are whole units; fractions are cut off.
public class RectPackNode
{
    public RectPackNode[] children = new RectPackNode[2];
    public Rect rect;

    public RectPackNode(int width, int height)
    {
        rect = new Rect(0, 0, width, height);
    }

    public RectPackNode(Rect r)
    {
        rect = r;
    }

    public int Width { get { return (int)rect.width; } }
    public int Height { get { return (int)rect.height; } }

    // The placed rectangle of item's size, or null when it fits nowhere below
    // this node. The node returned is not part of the tree.
    public RectPackNode Insert(RectPackNode item)
    {
        if (item.Width > Width || item.Height > Height)
            return null;
        if (children[0] != null)
        {
            RectPackNode placedRight = children[0].Insert(item);
            return placedRight ?? children[1].Insert(item);
        }
        Rect placed = new Rect(rect.x, rect.y, item.Width, item.Height);
        children[0] = new RectPackNode(new Rect(placed.x + placed.width, placed.y, Width - placed.width, placed.height));
        children[1] = new RectPackNode(new Rect(rect.x, placed.y + placed.height, Width, Height - placed.height));
        return new RectPackNode(placed);
    }

    public override string ToString()
    {
        return rect.ToString();
    }
}
