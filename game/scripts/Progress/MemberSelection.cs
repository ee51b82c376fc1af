using System;
using System.Collections.Generic;

// The public fields and properties of one component type that a saveable
// writes, and which of its object's components they are read from.
[Serializable]
public class MemberSelection
{
    public string typeName;
    public string[] fieldNames;
    public string[] propertyNames;
    public int componentIndex;

    public MemberSelection()
    {
        fieldNames = new string[0];
        propertyNames = new string[0];
    }

    public void AddFieldName(string name) { fieldNames = WithName(fieldNames, name); }
    public void AddPropertyName(string name) { propertyNames = WithName(propertyNames, name); }
    public void RemoveFieldName(string name) { fieldNames = WithoutName(fieldNames, name); }
    public void RemovePropertyName(string name) { propertyNames = WithoutName(propertyNames, name); }

    // The name arrays number the saved members, so they sort the same way
    // whatever the player's language.
    public void SortNames()
    {
        Array.Sort(fieldNames, StringComparer.InvariantCulture);
        Array.Sort(propertyNames, StringComparer.InvariantCulture);
    }

    public bool IsEmpty()
    {
        return fieldNames.Length == 0 && propertyNames.Length == 0;
    }

    static string[] WithName(string[] names, string name)
    {
        if (StringArrays.Contains(name, names))
            return names;
        string[] longer = new string[names.Length + 1];
        names.CopyTo(longer, 0);
        longer[names.Length] = name;
        return longer;
    }

    static string[] WithoutName(string[] names, string name)
    {
        int position = Array.LastIndexOf(names, name);
        if (position < 0)
            return names;
        List<string> kept = new List<string>(names);
        kept.RemoveAt(position);
        return kept.ToArray();
    }
}
