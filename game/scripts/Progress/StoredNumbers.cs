// Sums onto the totals the preferences keep. An edited file may hold any
// int, and a sum past the most an int holds would wrap to its far end: a
// total of points near the top would turn into a debt.
public static class StoredNumbers
{
    // The value within least .. int.MaxValue.
    public static int Saturated(long value, int least)
    {
        return value > int.MaxValue ? int.MaxValue : value < least ? least : (int)value;
    }

    public static int SaturatingAdd(int total, long amount, int least)
    {
        return Saturated(total + amount, least);
    }
}
