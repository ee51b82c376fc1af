using System.Collections.Generic;
using NivexEngine;

// The texts screens read in every GUI pass: a missing text is reported
// once and reads as empty, so a short table costs one error line instead of
// one per pass (a missing line of a text: ScreenTables.Line).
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
}
