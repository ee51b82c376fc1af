using System;
using System.Globalization;

// The saved form of a reference from one saved object to another: the
// identity of the saveable that owns the target and the target's position in
// that saveable's component list (0 for the game object itself).
public class ObjectReference
{
    public Guid id;
    public int index;

    public ObjectReference()
    {
        id = Guid.Empty;
    }

    public ObjectReference(Guid id, int index)
    {
        this.id = id;
        this.index = index;
    }

    // Reads "id<tab>index"; a text of fewer parts is the empty reference and
    // parts after the second are ignored. A part that does not parse raises
    // a FormatException for the member being loaded.
    public ObjectReference(string text)
    {
        id = Guid.Empty;
        string[] parts = text.Split('\t');
        if (parts.Length < 2)
            return;
        id = new Guid(parts[0]);
        try
        {
            index = int.Parse(parts[1], NumberStyles.Integer, CultureInfo.InvariantCulture);
        }
        catch (OverflowException)
        {
            throw new FormatException("The component index " + parts[1] + " is out of range.");
        }
    }

    public override string ToString()
    {
        return id.ToString(SaveKeys.IdentityFormat) + "\t" + index.ToString(CultureInfo.InvariantCulture);
    }
}
