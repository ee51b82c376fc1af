using System.Collections.Generic;
using NivexEngine;

// The texts screens read in every GUI pass: a missing text or line is
// reported once and reads as empty, so a short table costs one error line
// instead of one per pass.
public static class ScreenText
{
    static readonly HashSet<string> reported = new HashSet<string>();

    // The key's text, or "" when the table lacks it.
    public static string Get(DictKey key)
    {
        if (TextTable.HasText(key))
            return TextTable.GetText(key);
        string once = key.ToString();
        if (!reported.Add(once))
            return "";
        // Loads the table when nothing has yet, or logs the missing key.
        string text = TextTable.GetText(key);
        if (text != null)
            reported.Remove(once);
        return text ?? "";
    }

    // Line `index` of the lines read from `key`, or "" when there are fewer.
    public static string Line(string[] lines, int index, DictKey key)
    {
        if (lines != null && index >= 0 && index < lines.Length)
            return lines[index];
        if (reported.Add(key + "#" + index))
            Debug.LogError(string.Format(ScreenTextLog.MissingLine, key, (int)key, index,
                                         lines == null ? 0 : lines.Length));
        return "";
    }
}
