using System;

// A stored text the value codec does not decode as its member's type (an
// edited file): no number, a number out of range, a boolean neither 0 nor
// 1, no name of the enumeration, an entry of another kind. It costs its
// member alone, where any other failure of a restore is the game's own code
// failing.
public class RefusedSaveText : Exception
{
    readonly bool hasOwnMessage;

    // Reported with the codec's line naming the member and its type.
    public RefusedSaveText()
    {
    }

    public RefusedSaveText(string message)
        : base(message)
    {
        hasOwnMessage = true;
    }

    public bool HasOwnMessage { get { return hasOwnMessage; } }
}
