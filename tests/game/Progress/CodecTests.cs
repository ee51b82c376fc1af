using System;
using System.Collections.Generic;
using System.Globalization;
using System.Threading;
using NivexEngine;
using NivexTests;

namespace NivexGameTests.Progress
{
    // The value codec seen through saved and loaded members of one
    // saveable, keyed in mode 1 as "T|Codec|" (its only member is f0).
    public static class CodecTests
    {
        const string Profile = "T";
        const string Record = "Codec";
        const string MemberKey = "T|Codec|0|f0";

        struct Row
        {
            public string field;
            public Action store;
            public Func<SaveProbe, bool> expected;
            public int errors;
            public string what;

            public Row(string field, Action store, Func<SaveProbe, bool> expected, int errors, string what)
            {
                this.field = field;
                this.store = store;
                this.expected = expected;
                this.errors = errors;
                this.what = what;
            }
        }

        static Action Text(string text) { return () => PlayerPrefs.SetString(MemberKey, text); }
        static Action Int(int value) { return () => PlayerPrefs.SetInt(MemberKey, value); }
        static Action Absent() { return () => PlayerPrefs.DeleteKey(MemberKey); }

        static PrefsStore Probe(out SaveProbe probe, params string[] fields)
        {
            PrefsStore store = Saveables.Loose(Saveables.Make("CodecProbe", out probe, fields), 1, Record);
            // What a failed load must leave in place.
            probe.flags = new bool[] { false, false, true };
            probe.language = Language.English;
            probe.numbers = new float[] { 4f };
            probe.number = 4f;
            return store;
        }

        static bool Same<T>(T[] expected, T[] actual)
        {
            if (actual == null || actual.Length != expected.Length)
                return false;
            for (int i = 0; i < expected.Length; i++)
            {
                if (!EqualityComparer<T>.Default.Equals(expected[i], actual[i]))
                    return false;
            }
            return true;
        }

        [Test]
        public static void StoredTextsLoadAsTheirDeclaredTypesOrCostOnlyTheirMember()
        {
            Row[] rows = {
                new Row("tint", Text("1\t0.5\t0"), p => p.tint == Color.white, 0, "three parts as a colour"),
                new Row("place", Text("1\t2\t3\t4"), p => p.place == Vector3.zero, 0, "four parts as a 3-vector"),
                new Row("flag", Int(2), p => !p.flag, 1, "int 2 as bool: refused"),
                new Row("flag", () => PlayerPrefs.SetFloat(MemberKey, float.NaN), p => !p.flag, 1, "NaN as bool: refused"),
                new Row("flag", Int(1), p => p.flag, 0, "int 1 as bool"),
                new Row("number", Text("many"), p => p.number == 4f, 1, "a float that is no number"),
                new Row("number", () => PlayerPrefs.SetFloat(MemberKey, float.NegativeInfinity),
                        p => float.IsNegativeInfinity(p.number), 0, "an infinity comes back as saved"),
                new Row("texts", Text("a^b"), p => Same(new[] { "a", "b" }, p.texts), 0, "a circumflex splits strings"),
                new Row("flags", Text(" true \tFALSE"), p => Same(new[] { true, false }, p.flags), 0, "bool words"),
                new Row("flags", Text("True\tyes"), p => Same(new[] { false, false, true }, p.flags), 1, "a word neither true nor false"),
                new Row("language", Text("deutsch"), p => p.language == Language.English, 1, "a name in the wrong case"),
                new Row("language", Text("1"), p => p.language == Language.English, 1, "a number for a name"),
                new Row("language", Text("English,Deutsch"), p => p.language == Language.English, 1, "two names"),
                new Row("language", Absent(), p => p.language == Language.English, 1, "no stored name"),
                new Row("language", Text("Deutsch"), p => p.language == Language.Deutsch, 0, "a name"),
                new Row("numbers", Absent(), p => Same(new[] { 4f }, p.numbers), 1, "no stored numbers"),
                new Row("texts", Absent(), p => Same(new[] { "" }, p.texts), 0, "no stored strings"),
                new Row("turn", Absent(), p => p.turn == Quaternion.identity, 0, "no stored quaternion"),
                new Row("tints", Text("1\t0\t0\t1^0\t1\t0\t1"), p => Same(new[] { Color.red, Color.green }, p.tints), 0, "colours keep their tabs"),
                new Row("place", Text("1\tx\t3"), p => p.place == Vector3.zero, 1, "a part that is no number"),
            };
            foreach (Row row in rows)
            {
                SaveProbe probe;
                PrefsStore store = Probe(out probe, row.field);
                row.store();
                List<string> log = LogRecorder.Capture(() => store.LoadState(Profile, 0, Record));
                Check.True(row.expected(probe), row.what);
                Check.Equal(row.errors, log.Count, row.what + ": errors logged (" + string.Join(" / ", log.ToArray()) + ")");
                Saveables.Destroy(probe);
            }
        }

        // A language an earlier version offered and this one does not is no
        // damage: the record reads it as English, with a warning, no error.
        [Test]
        public static void ARetiredLanguageLoadsAsEnglishWithAWarning()
        {
            SaveProbe probe;
            PrefsStore store = Probe(out probe, "language", "count");
            probe.language = Language.Deutsch;
            probe.count = 5;
            store.SaveState(Profile, 0, Record);
            // Sorted: count f0, language f1.
            const string languageKey = "T|Codec|0|f1";
            Check.Equal("Deutsch", PlayerPrefs.GetString(languageKey), "the language stored by its name");
            PlayerPrefs.SetString(languageKey, "Pseudo");
            probe.language = Language.Deutsch;
            probe.count = 0;
            List<string> errors = null;
            List<string> log = LogRecorder.Capture(() => errors = LogRecorder.CaptureErrors(() => store.LoadState(Profile, 0, Record)));
            Check.Equal(Language.English, probe.language, "read as English");
            Check.Equal(5, probe.count, "the rest of the record loads");
            Check.Equal(0, errors.Count, "no error: " + string.Join(" / ", errors.ToArray()));
            Check.Equal("PrefsStore: " + languageKey + " holds the language 'Pseudo', which is no longer offered; English is used",
                        string.Join(" / ", log.ToArray()), "one warning");
            Saveables.Destroy(probe);
        }

        // A text the codec refuses costs its member alone. Any other failure
        // of a restore is the game's own code failing, whatever the kind of
        // its exception, and turns saving off for the run.
        [Test]
        public static void OnlyTheCodecsOwnRefusalKeepsSavingOn()
        {
            SaveProbe probe;
            PrefsStore store = Probe(out probe, "count");
            store.selections[0].AddPropertyName("Guarded");
            probe.count = 3;
            probe.Guarded = 2;
            store.SaveState(Profile, 0, Record);

            PlayerPrefs.SetString(MemberKey, "x");
            LogRecorder.Capture(() => store.LoadState(Profile, 0, Record));
            Check.Equal(3, probe.count, "a refused text: the member keeps its value");
            Check.True(!Host.TakeSavingTurnedOff(), "and saving stays on");

            PlayerPrefs.SetInt(MemberKey, 5);
            PlayerPrefs.SetInt("T|Codec|0|p0", -1);
            List<string> log = LogRecorder.Capture(() => store.LoadState(Profile, 0, Record));
            Check.True(log.Contains("Guarded takes no value below 0"), "the setter's own message: " + string.Join(" / ", log.ToArray()));
            Check.Equal(5, probe.count, "the other members load");
            Check.True(Host.TakeSavingTurnedOff(), "an ArgumentException of the game's own setter turns saving off");
            Saveables.Destroy(probe);
        }

        [Test]
        public static void EveryKindComesBackFromASave()
        {
            SaveProbe probe;
            PrefsStore store = Probe(out probe, "number", "count", "language", "flag", "text", "tint", "offset", "place",
                                     "turn", "numbers", "counts", "flags", "texts", "tints", "offsets", "places", "turns");
            probe.number = 0.1f;
            probe.count = -7;
            probe.language = Language.Deutsch;
            probe.flag = true;
            probe.text = "tab\tand^hat";
            probe.tint = new Color(0.25f, 0.5f, 0.75f, 1f);
            probe.offset = new Vector2(-1f, 2.5f);
            probe.place = new Vector3(1e-7f, 3e8f, -0.5f);
            probe.turn = new Quaternion(0.5f, -0.5f, 0.5f, 0.5f);
            probe.numbers = new float[] { 1f / 3f, -2f };
            probe.counts = new int[] { int.MinValue, 0, int.MaxValue };
            probe.flags = new bool[] { true, false };
            probe.texts = new string[] { "a", "", "b c" };
            probe.tints = new Color[] { Color.red, new Color(0.1f, 0.2f, 0.3f, 0.4f) };
            probe.offsets = new Vector2[] { new Vector2(1f, 2f) };
            probe.places = new Vector3[] { Vector3.zero, new Vector3(1f, 2f, 3f) };
            probe.turns = new Quaternion[] { Quaternion.identity };
            store.SaveState(Profile, 0, Record);

            string[] saved = store.selections[0].fieldNames;
            Saveables.Destroy(probe);
            SaveProbe loaded;
            PrefsStore reader = Saveables.Loose(Saveables.Make("CodecReader", out loaded, saved), 1, Record);
            List<string> log = LogRecorder.Capture(() => reader.LoadState(Profile, 0, Record));
            Check.Equal(0, log.Count, "errors");
            Check.Equal(0.1f, loaded.number, "float");
            Check.Equal(-7, loaded.count, "int");
            Check.Equal(Language.Deutsch, loaded.language, "enum");
            Check.True(loaded.flag, "bool");
            Check.Equal("tab\tand^hat", loaded.text, "string");
            Check.Equal(new Color(0.25f, 0.5f, 0.75f, 1f), loaded.tint, "colour");
            Check.Equal(new Vector2(-1f, 2.5f), loaded.offset, "2-vector");
            Check.True(loaded.place.x == 1e-7f && loaded.place.y == 3e8f && loaded.place.z == -0.5f, "3-vector " + loaded.place);
            Check.Equal(new Quaternion(0.5f, -0.5f, 0.5f, 0.5f), loaded.turn, "quaternion");
            Check.True(Same(new float[] { 1f / 3f, -2f }, loaded.numbers), "floats");
            Check.True(Same(new int[] { int.MinValue, 0, int.MaxValue }, loaded.counts), "ints");
            Check.True(Same(new bool[] { true, false }, loaded.flags), "bools");
            Check.True(Same(new string[] { "a", "", "b c" }, loaded.texts), "strings");
            Check.True(Same(new Color[] { Color.red, new Color(0.1f, 0.2f, 0.3f, 0.4f) }, loaded.tints), "colours");
            Check.True(Same(new Vector2[] { new Vector2(1f, 2f) }, loaded.offsets), "2-vectors");
            Check.True(Same(new Vector3[] { Vector3.zero, new Vector3(1f, 2f, 3f) }, loaded.places), "3-vectors");
            Check.True(Same(new Quaternion[] { Quaternion.identity }, loaded.turns), "quaternions");
        }

        // Kinds match by exact type: an enum array (which Mono takes for an
        // int array) is no kind, an enumeration-base array is written by
        // name and left unchanged on load (the names do not say which
        // enumeration they belong to); a component
        // subclass is written as a reference but not read back as one; a
        // composite writes its own plain fields and no nested composite.
        [Test]
        public static void MembersOutsideTheKindsAreLeftAlone()
        {
            SaveProbe probe;
            PrefsStore store = Probe(out probe, "anyEnums", "detail", "languages", "spot");
            probe.languages = new Language[] { Language.Deutsch };
            probe.anyEnums = new Enum[] { Language.Deutsch, DayOfWeek.Monday };
            probe.spot = probe.transform;
            probe.detail = new SaveProbeDetail();
            probe.detail.weight = 2f;
            probe.detail.language = Language.English;
            store.SaveState(Profile, 0, Record);
            // Sorted: anyEnums f0, detail f1, languages f2, spot f3.
            Check.Equal("Deutsch^Monday", PlayerPrefs.GetString("T|Codec|0|f0"), "an enumeration-base array is written by name");
            Check.Equal(2f, PlayerPrefs.GetFloat("T|Codec|0|f1|weight"), "a composite's float");
            Check.Equal(3, PlayerPrefs.GetInt("T|Codec|0|f1|steps"), "a composite's int");
            Check.True(!PlayerPrefs.HasKey("T|Codec|0|f1|inner") && !PlayerPrefs.HasKey("T|Codec|0|f1|inner|depth"), "a nested composite writes nothing");
            Check.True(!PlayerPrefs.HasKey("T|Codec|0|f2"), "an enum array writes nothing");
            Check.True(PlayerPrefs.HasKey("T|Codec|0|f3"), "a component subclass is written");

            GameObject elsewhere = new GameObject("Elsewhere");
            probe.spot = elsewhere.transform;
            probe.languages = new Language[] { Language.English };
            Enum[] enums = probe.anyEnums;
            probe.detail = null;
            PlayerPrefs.SetString("T|Codec|0|f1|language", "nope");
            List<string> log = LogRecorder.Capture(() => store.LoadState(Profile, 0, Record));
            Check.True(probe.spot == elsewhere.transform, "a component subclass keeps its value");
            Check.True(probe.anyEnums == enums, "an enumeration-base array stays unchanged");
            Check.True(probe.languages == null, "an enum array is no array kind: it reads as null");
            Check.True(probe.detail != null && probe.detail.weight == 2f, "a composite comes back");
            Check.Equal(3, probe.detail.steps, "a composite's int comes back");
            Check.Equal(Language.Deutsch, probe.detail.language, "a composite's field that does not decode keeps the constructor's value");
            Check.True(probe.detail.inner == null, "a nested composite reads back as null");
            Check.Equal(1, log.Count, "errors (" + string.Join(" / ", log.ToArray()) + ")");
            Saveables.Destroy(probe);
            DestroyAtOnce(elsewhere);
        }

        static void DestroyAtOnce(GameObject gameObject)
        {
            NivexEngine.Object.DestroyImmediate(gameObject);
        }

        [Test]
        public static void EmptyArraysWriteNothingAndKeepTheOldEntry()
        {
            SaveProbe probe;
            PrefsStore store = Probe(out probe, "counts");
            probe.counts = new int[] { 5, 6 };
            store.SaveState(Profile, 0, Record);
            probe.counts = new int[0];
            store.SaveState(Profile, 0, Record);
            Check.Equal("5\t6", PlayerPrefs.GetString(MemberKey), "the earlier entry");
            Saveables.Destroy(probe);
        }

        // Saved under one culture and read under the same one, numbers come
        // back exactly and records keep their numbers.
        [Test]
        public static void NumbersAndRecordsDoNotFollowTheCulture()
        {
            CultureInfo before = Thread.CurrentThread.CurrentCulture;
            try
            {
                foreach (string culture in new string[] { "de-DE", "da-DK" })
                {
                    Thread.CurrentThread.CurrentCulture = new CultureInfo(culture);
                    SaveProbe probe;
                    PrefsStore store = Probe(out probe, "place", "numbers");
                    probe.place = new Vector3(1.5f, -2f, 0.25f);
                    probe.numbers = new float[] { 1.00000012f, 3f };
                    store.SaveState(Profile, 0, Record);
                    probe.place = Vector3.zero;
                    probe.numbers = null;
                    List<string> log = LogRecorder.Capture(() => store.LoadState(Profile, 0, Record));
                    Check.Equal(0, log.Count, culture + ": errors");
                    Check.True(probe.place.x == 1.5f && probe.place.y == -2f && probe.place.z == 0.25f, culture + ": " + probe.place);
                    Check.True(Same(new float[] { 1.00000012f, 3f }, probe.numbers), culture + ": floats");
                    Saveables.Destroy(probe);

                    GameObject sorted = new GameObject("Sorted");
                    PrefsStore records = (PrefsStore)sorted.AddComponent(typeof(PrefsStore));
                    ((ZebraProbe)sorted.AddComponent(typeof(ZebraProbe))).value = 26f;
                    ((AardvarkProbe)sorted.AddComponent(typeof(AardvarkProbe))).value = 1f;
                    records.selections = new MemberSelection[] {
                        Saveables.Select(typeof(ZebraProbe), 3, "value"), Saveables.Select(typeof(AardvarkProbe), 4, "value") };
                    Saveables.Loose(records, 1, "Sort");
                    records.SaveState(Profile, 0, "Sort");
                    Check.Equal(1f, PlayerPrefs.GetFloat("T|Sort|0|f0"), culture + ": AardvarkProbe is record 0");
                    Check.Equal(26f, PlayerPrefs.GetFloat("T|Sort|1|f0"), culture + ": ZebraProbe is record 1");
                    DestroyAtOnce(sorted);
                }
            }
            finally
            {
                Thread.CurrentThread.CurrentCulture = before;
            }
        }
    }
}
