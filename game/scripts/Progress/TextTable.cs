using System;
using System.Collections.Generic;
using System.IO;
using System.Text.RegularExpressions;
using NivexEngine;

// The game's texts, one language at a time, from the text resource that
// holds them all: a section per language ("::English"), in it a key line
// per text ("[Start]") followed by the text's lines. Built on first use and
// again whenever the language changes; main thread only.
public static class TextTable
{
    static Language currentLanguage;
    static string resourcePath;
    // Null until the first load; each load starts a new one.
    static Dictionary<DictKey, string> texts;
    static readonly Regex keyLinePattern;
    static readonly Regex skipLinePattern;

    static TextTable()
    {
        resourcePath = Texts.Path;
        keyLinePattern = new Regex(Texts.KeyPattern);
        skipLinePattern = new Regex(Texts.SkipPattern);
    }

    public static Language CurrentLanguage
    {
        get { return currentLanguage; }
        set
        {
            if (value == currentLanguage)
                return;
            currentLanguage = value;
            Load(value);
        }
    }

    // Setting it does not reload: the next Load reads the new resource.
    public static string ResourcePath
    {
        get { return resourcePath; }
        set { resourcePath = value; }
    }

    // Makes the language current and reads its section anew. A missing
    // resource raises InvalidOperationException and a key twice in the
    // section Dictionary.Add's ArgumentException; either leaves what was
    // read until then.
    public static void Load(Language language)
    {
        currentLanguage = language;
        texts = new Dictionary<DictKey, string>();
        TextAsset asset = Resources.Load(resourcePath) as TextAsset;
        if (asset == null)
            throw new InvalidOperationException(string.Format(Texts.NoResource, resourcePath));
        // Text that is no UTF-8 reads as none: the section is then missing.
        StringReader lines = new StringReader(asset.text ?? "");
        string header = Texts.Section + language.ToString();
        string line;
        while ((line = lines.ReadLine()) != null && line != header)
        {
        }
        DictKey current = DictKey.None;
        while ((line = lines.ReadLine()) != null)
        {
            if (line.StartsWith(Texts.Comment, StringComparison.Ordinal) || skipLinePattern.IsMatch(line))
                continue;
            Match keyLine = keyLinePattern.Match(line);
            if (keyLine.Success)
            {
                string name = keyLine.Groups[Texts.KeyGroup].Value;
                // Only a name of the type: Enum.Parse would also take numbers,
                // lists and padded names, which no key line means.
                if (!Enum.IsDefined(typeof(DictKey), name))
                {
                    Debug.LogWarning(string.Format(Texts.UnknownKey, name));
                    continue;
                }
                current = (DictKey)Enum.Parse(typeof(DictKey), name);
                texts.Add(current, "");
                continue;
            }
            if (line.StartsWith(Texts.Section, StringComparison.Ordinal))
                break;
            string text;
            if (texts.TryGetValue(current, out text))
                texts[current] = text.Length == 0 ? line : text + Texts.Joiner + line;
        }
    }

    // The key's text, or null (logged) when the table lacks it.
    public static string GetText(DictKey key)
    {
        if (texts == null)
            Load(currentLanguage);
        string text;
        if (texts.TryGetValue(key, out text))
            return text;
        Debug.LogError(string.Format(Texts.NoText, key, currentLanguage));
        return null;
    }

    // The key's text cut at each line break, empty lines kept; null (logged)
    // when the table lacks it.
    public static string[] GetLines(DictKey key)
    {
        string text = GetText(key);
        return text != null ? text.Split(Texts.Joiner[0]) : null;
    }

    // Whether the table holds the key; false before the first load, which
    // this does not start.
    public static bool HasText(DictKey key)
    {
        return texts != null && texts.ContainsKey(key);
    }

    // Whether every language has a text for every key, each gap logged.
    // Leaves the last language loaded and current.
    public static bool CheckAllTexts()
    {
        bool complete = true;
        foreach (Language language in Enum.GetValues(typeof(Language)))
        {
            Load(language);
            foreach (DictKey key in Enum.GetValues(typeof(DictKey)))
            {
                if (key != DictKey.None && !texts.ContainsKey(key))
                {
                    Debug.LogWarning(string.Format(Texts.MissingText, language, key));
                    complete = false;
                }
            }
        }
        return complete;
    }
}
