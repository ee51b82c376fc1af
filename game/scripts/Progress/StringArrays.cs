// Membership tests on string arrays, by ordinal equality.
public static class StringArrays
{
    public static bool Contains(string value, string[] values)
    {
        foreach (string candidate in values)
        {
            if (string.Equals(candidate, value))
                return true;
        }
        return false;
    }
}
