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

    // The text with its places {0}, {1}, ... filled in order. A translation
    // may leave a place out or put its own braces in: nothing it holds can
    // make the fill fail, as a format string could.
    public static string Fill(string text, params object[] values)
    {
        if (text == null)
            return "";
        for (int i = 0; i < values.Length; ++i)
        {
            string value = System.Convert.ToString(values[i], System.Globalization.CultureInfo.InvariantCulture);
            text = text.Replace("{" + i + "}", value);
        }
        return text;
    }
}
