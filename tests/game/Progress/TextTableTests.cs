using System;
using System.Collections.Generic;
using System.IO;
using System.Reflection;
using System.Text;
using NivexEngine;
using NivexTests;

namespace NivexGameTests.Progress
{
    public static class TextTableTests
    {
        // The table is one per process: each test starts it unloaded, in
        // English, over the built resource.
        static void Forget()
        {
            const BindingFlags statics = BindingFlags.NonPublic | BindingFlags.Static;
            typeof(TextTable).GetField("texts", statics).SetValue(null, null);
            typeof(TextTable).GetField("currentLanguage", statics).SetValue(null, Language.English);
            TextTable.ResourcePath = Texts.Path;
        }

        static byte[] Fixture(string name)
        {
            return File.ReadAllBytes(Host.Fixture("texts/" + name));
        }

        // The bytes as the table's resource, under a path of their own.
        static void UseResource(string path, byte[] bytes)
        {
            Host.AddTextResource(path, bytes);
            TextTable.ResourcePath = path;
        }

        static byte[] WithLineEnd(byte[] bytes, string lineEnd)
        {
            return Encoding.UTF8.GetBytes(Encoding.UTF8.GetString(bytes).Replace("\n", lineEnd));
        }

        static string Show(string[] lines)
        {
            return lines == null ? "null" : "[" + string.Join("|", lines) + "]";
        }

        [Test]
        public static void ASectionKeepsTextLinesSkipsTheRestAndWarnsOfUnknownKeys()
        {
            Forget();
            UseResource("tests/rules", Fixture("rules.txt"));
            List<string> log = LogRecorder.Capture(() => TextTable.Load(Language.English));
            // The line before the first key is dropped; "[Nope]" leaves Start current.
            Check.Equal("l1\nl2\nl3", TextTable.GetText(DictKey.Start), "Start");
            Check.Equal("[l1|l2|l3]", Show(TextTable.GetLines(DictKey.Start)), "Start's lines");
            Check.Equal("Text table: 'Nope' is not a text key", string.Join(" / ", log.ToArray()), "the log");
            Check.Equal("", TextTable.GetText(DictKey.Back), "a key without lines");
            Check.Equal("[]", Show(TextTable.GetLines(DictKey.Back)), "a key without lines, as lines");
            Check.Equal(1, TextTable.GetLines(DictKey.Back).Length, "one empty line");
            Check.True(!TextTable.HasText(DictKey.ChapterNames), "no other key");

            TextTable.Load(Language.Deutsch);
            Check.Equal("deutsch start", TextTable.GetText(DictKey.Start), "the other section");
            Check.True(!TextTable.HasText(DictKey.Back), "a load starts a new table");
        }

        [Test]
        public static void CarriageReturnsEndLinesAsLineFeedsDo()
        {
            Forget();
            string[] lineEnds = { "\r\n", "\r" };
            foreach (string lineEnd in lineEnds)
            {
                string shown = lineEnd == "\r" ? "CR" : "CRLF";
                UseResource("tests/rules-" + shown, WithLineEnd(Fixture("rules.txt"), lineEnd));
                LogRecorder.Capture(() => TextTable.Load(Language.English));
                Check.Equal("l1\nl2\nl3", TextTable.GetText(DictKey.Start), shown + ": Start");
                Check.Equal("", TextTable.GetText(DictKey.Back), shown + ": Back");
                TextTable.Load(Language.Deutsch);
                Check.Equal("deutsch start", TextTable.GetText(DictKey.Start), shown + ": Deutsch's Start");
            }
        }

        [Test]
        public static void AKeyTwiceStopsTheLoadAndKeepsWhatCameBefore()
        {
            Forget();
            UseResource("tests/duplicate", Fixture("duplicate.txt"));
            Check.Throws<ArgumentException>(() => TextTable.Load(Language.English), "the second [Start]");
            Check.Equal("first", TextTable.GetText(DictKey.Start), "the first Start");
            Check.Equal("go", TextTable.GetText(DictKey.Continue), "the key between");
            Check.True(!TextTable.HasText(DictKey.Back), "nothing after the second [Start]");
        }

        [Test]
        public static void MissingTextsLogAndReturnNull()
        {
            Forget();
            UseResource("tests/english-only", Fixture("english-only.txt"));
            TextTable.Load(Language.Deutsch);
            string text = "not asked";
            string[] lines = null;
            List<string> log = LogRecorder.Capture(() =>
            {
                text = TextTable.GetText(DictKey.Start);
                lines = TextTable.GetLines(DictKey.Start);
            });
            Check.True(text == null && lines == null, "no section for Deutsch: " + text + ", " + Show(lines));
            Check.Equal("Text table: no text for Start in Deutsch / Text table: no text for Start in Deutsch",
                        string.Join(" / ", log.ToArray()), "one error per lookup");

            // Bytes that are no UTF-8 read as no text at all.
            byte[] section = Encoding.ASCII.GetBytes("::English\n[Start]\n");
            byte[] notUtf8 = new byte[section.Length + 3];
            section.CopyTo(notUtf8, 0);
            notUtf8[section.Length] = 0xFF;
            notUtf8[section.Length + 1] = 0xFE;
            notUtf8[section.Length + 2] = 10;
            UseResource("tests/not-utf8", notUtf8);
            TextTable.Load(Language.English);
            log = LogRecorder.Capture(() => text = TextTable.GetText(DictKey.Start));
            Check.True(text == null, "a resource that is no UTF-8: " + text);
            Check.Equal(1, log.Count, "one error");

            TextTable.ResourcePath = "tests/nothing-here";
            InvalidOperationException missing =
                Check.Throws<InvalidOperationException>(() => TextTable.Load(Language.English), "no resource");
            Check.Equal("Text table: no text asset 'tests/nothing-here'", missing.Message, "its message");
            log = LogRecorder.Capture(() => text = TextTable.GetText(DictKey.Start));
            Check.True(text == null && log.Count == 1, "an empty table after a failed load");
        }

        [Test]
        public static void FirstUseLoadsLanguageZeroAndOnlyAChangeOfLanguageReloads()
        {
            Forget();
            UseResource("tests/rules", Fixture("rules.txt"));
            Check.True(!TextTable.HasText(DictKey.Start), "HasText before a load");
            Check.True(!TextTable.HasText(DictKey.Start), "HasText does not load");
            LogRecorder.Capture(() => Check.Equal("l1\nl2\nl3", TextTable.GetText(DictKey.Start), "the first GetText"));
            Check.Equal(Language.English, TextTable.CurrentLanguage, "language 0");

            UseResource("tests/english-only", Fixture("english-only.txt"));
            TextTable.CurrentLanguage = Language.English;
            Check.Equal("l1\nl2\nl3", TextTable.GetText(DictKey.Start), "the same language does not reload");
            TextTable.CurrentLanguage = Language.Deutsch;
            Check.True(!TextTable.HasText(DictKey.Start), "another language has reloaded when the setter returns");
            TextTable.CurrentLanguage = Language.English;
            Check.Equal("english only", TextTable.GetText(DictKey.Start), "and back");
        }

        [Test]
        public static void TheBuiltResourceHoldsEveryTextInBothLanguages()
        {
            Forget();
            // Away from the first level, whose files hold the resource.
            Host.LoadLevel("Chapter00");
            List<string> log = null;
            bool complete = false;
            log = LogRecorder.Capture(() => complete = TextTable.CheckAllTexts());
            Check.True(complete, "CheckAllTexts: " + string.Join(" / ", log.ToArray()));
            Check.Equal(0, log.Count, "nothing logged");
            Check.Equal(Language.Deutsch, TextTable.CurrentLanguage, "the last language stays current");
            Check.Equal("Optionen", TextTable.GetText(DictKey.OptionsTitle), "a German text");

            TextTable.CurrentLanguage = Language.English;
            Check.Equal("Skip story", TextTable.GetText(DictKey.Start), "an English text");
            Check.Equal("[Meadow Road|River Crossing|Mountain Pass]", Show(TextTable.GetLines(DictKey.ChapterNames)), "lines");

            UseResource("tests/english-only", Fixture("english-only.txt"));
            log = LogRecorder.Capture(() => complete = TextTable.CheckAllTexts());
            Check.True(!complete, "a table with gaps");
            Check.True(log.Contains("Text table: English lacks ChapterNames"), "a gap in English named");
            Check.True(log.Contains("Text table: Deutsch lacks Start"), "a gap in Deutsch named");
        }

        // Words that name what is there: each chapter's end names the
        // chapter just won, as the chapter list does, in every language;
        // the first-start tutorial's last button says it ends the pages,
        // not "next"; and no German text stands for two things the English
        // tells apart (the tutorial's Next and the menu's Continue were one
        // "Weiter").
        [Test]
        public static void ChaptersEndsNameTheirChaptersAndNoGermanTextStandsForTwo()
        {
            Forget();
            Host.LoadLevel("Chapter00");
            try
            {
                foreach (Language language in Enum.GetValues(typeof(Language)))
                {
                    TextTable.Load(language);
                    string[] names = TextTable.GetLines(DictKey.ChapterNames);
                    string[] ends = TextTable.GetLines(DictKey.ChapterEnds);
                    Check.Equal(names.Length, ends.Length, language + ": an end per chapter");
                    for (int i = 0; i < names.Length; ++i)
                        Check.True(ends[i].Contains(names[i]), language + ": chapter " + i + "'s end '" + ends[i] +
                                   "' names " + names[i]);
                    Check.True(TextTable.GetText(DictKey.PlayNow) != TextTable.GetText(DictKey.NextPage),
                               language + ": the last page's button is not the next page's");
                }
                // Line by line over every key: a German line met for two
                // different English lines names two things with one word.
                Dictionary<DictKey, string[]> english = AllLines(Language.English);
                Dictionary<DictKey, string[]> german = AllLines(Language.Deutsch);
                Dictionary<string, string> meaning = new Dictionary<string, string>();
                List<string> twice = new List<string>();
                foreach (KeyValuePair<DictKey, string[]> entry in german)
                {
                    string[] own;
                    if (!english.TryGetValue(entry.Key, out own) || own.Length != entry.Value.Length)
                    {
                        twice.Add(entry.Key + " has other lines than in English");
                        continue;
                    }
                    for (int line = 0; line < own.Length; ++line)
                    {
                        string word = entry.Value[line], seen;
                        if (!meaning.TryGetValue(word, out seen))
                            meaning[word] = own[line];
                        else if (seen != own[line])
                            twice.Add("'" + word + "' is both '" + seen + "' and '" + own[line] + "' (" + entry.Key + ")");
                    }
                }
                Check.Equal("", string.Join(" / ", twice.ToArray()), "German texts standing for two");
            }
            finally
            {
                TextTable.CurrentLanguage = Language.English;
            }
        }

        static Dictionary<DictKey, string[]> AllLines(Language language)
        {
            TextTable.Load(language);
            Dictionary<DictKey, string[]> lines = new Dictionary<DictKey, string[]>();
            foreach (DictKey key in Enum.GetValues(typeof(DictKey)))
            {
                if (key != DictKey.None && TextTable.HasText(key))
                    lines[key] = TextTable.GetLines(key);
            }
            return lines;
        }
    }
}
