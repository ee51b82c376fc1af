using System;
using System.Collections;
using System.Globalization;

// Orders a saveable's member selections by component type name. The order
// numbers the saved records, so it must not follow the player's language:
// under some cultures "Aardvark" sorts after "Zebra".
public class MemberSelectionComparer : IComparer
{
    public int Compare(object a, object b)
    {
        MemberSelection first = (MemberSelection)a;
        MemberSelection second = (MemberSelection)b;
        if (second.typeName == null)
            return 1;
        if (first.typeName == null)
            throw new NullReferenceException("A member selection without a type name cannot be ordered.");
        return CultureInfo.InvariantCulture.CompareInfo.Compare(first.typeName, second.typeName);
    }
}
