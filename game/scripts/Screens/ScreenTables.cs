using System.Collections.Generic;
using NivexEngine;

// A screen's reads of its tables at indices that come from the saved record
// or from the texts, which may have been edited: an index outside its table
// is clamped into it (an empty table reads the element's default, a missing
// line ""), and each such fault is logged once with the screen, the field
// and the value, so that a GUI pass never throws and the record is left as
// it is.
public class ScreenTables
{
    public static readonly int ChapterCount = System.Enum.GetValues(typeof(ChapterId)).Length;
    public static readonly int StageCount = System.Enum.GetValues(typeof(StageId)).Length;

    readonly string screen;
    readonly HashSet<string> reported = new HashSet<string>();

    public ScreenTables(string screenName)
    {
        screen = screenName;
    }

    // The index clamped into 0 .. length - 1 (0 for an empty table).
    public int Clamp(string field, int index, int length)
    {
        if (index >= 0 && index < length)
            return index;
        Report(string.Format(MenuLog.OutOfTable, screen, field, index, length));
        if (length <= 0 || index < 0)
            return 0;
        return length - 1;
    }

    // Entry `index` of the table; with an index outside it, the clamped one.
    public T Entry<T>(T[] table, int index, string field)
    {
        int length = table != null ? table.Length : 0;
        int at = Clamp(field, index, length);
        return length > 0 ? table[at] : default(T);
    }

    // Line `index` of a text's lines, or "" when the text has too few.
    public string Line(string[] lines, int index, string field)
    {
        int length = lines != null ? lines.Length : 0;
        if (index >= 0 && index < length)
            return lines[index] ?? "";
        Report(string.Format(MenuLog.ShortText, screen, field, index, length));
        return "";
    }

    void Report(string message)
    {
        if (reported.Add(message))
            Debug.LogError(message);
    }
}
