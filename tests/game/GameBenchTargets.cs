using System.Collections.Generic;
using System.IO;
using NivexEngine;
using NivexGameTests.Progress;

namespace NivexGameTests
{
    // The C# sides of bench/GameSaveBench.cpp.
    public static class GameBenchTargets
    {
        // TextTable's load of the resource at path, `times` over.
        public static void LoadTextTable(string path, int times)
        {
            TextTable.ResourcePath = path;
            for (int i = 0; i < times; ++i)
                TextTable.Load(Language.English);
        }

        // The baseline: the same text cut into its lines, `times` over.
        public static int SplitLines(string text, int times)
        {
            int count = 0;
            for (int i = 0; i < times; ++i)
            {
                List<string> lines = new List<string>();
                StringReader reader = new StringReader(text);
                string line;
                while ((line = reader.ReadLine()) != null)
                    lines.Add(line);
                count += lines.Count;
            }
            return count;
        }

        // The saving benchmark's scene: a manager and `saveables` saveables,
        // each saving eight members of mixed kinds; and, for the baseline,
        // the keys and values that a save of it writes for those members.
        static SceneSaveManager s_SaveManager;
        static string[] s_Keys;
        static object[] s_Values;
        static readonly string[] s_SavedMembers = { "number", "count", "flag", "text", "place", "tint", "turn", "language" };

        public static int MakeSaveScene(int saveables)
        {
            s_SaveManager = (SceneSaveManager)new GameObject("SaveManager").AddComponent(typeof(SceneSaveManager));
            for (int i = 0; i < saveables; ++i)
            {
                SaveProbe probe;
                Saveables.Make("Probe" + i, out probe, s_SavedMembers);
                probe.number = i * 0.25f;
                probe.count = i;
                probe.flag = i % 2 == 0;
                probe.text = "probe " + i;
                probe.place = new Vector3(i, -i, 0.5f);
                probe.tint = new Color(0.1f, 0.2f, 0.3f, 1f);
                probe.turn = Quaternion.identity;
                probe.language = Language.Deutsch;
            }
            s_SaveManager.Save("B", 0);
            List<string> keys = new List<string>();
            List<object> values = new List<object>();
            for (int i = 0; i < s_SaveManager.fixedObjects.Length; ++i)
            {
                SaveProbe probe = (SaveProbe)s_SaveManager.fixedObjects[i].GetComponent(typeof(SaveProbe));
                string record = "B|0|" + i + "|0|f";
                // The members in their saved (sorted) order.
                object[] saved = { probe.count, probe.flag ? 1 : 0, probe.language.ToString(), probe.number,
                                   PrefsStore.Vector3ToText(probe.place), probe.text, PrefsStore.ColorToText(probe.tint),
                                   PrefsStore.QuaternionToText(probe.turn) };
                for (int f = 0; f < saved.Length; ++f)
                {
                    keys.Add(record + f);
                    values.Add(saved[f]);
                }
            }
            s_Keys = keys.ToArray();
            s_Values = values.ToArray();
            return s_Keys.Length;
        }

        // SceneSaveManager.Save of the scene, `times` over.
        public static void SaveScene(int times)
        {
            for (int i = 0; i < times; ++i)
                s_SaveManager.Save("B", 0);
        }

        // The baseline: the same member values set with ready keys.
        public static void SetReadyKeys(int times)
        {
            for (int t = 0; t < times; ++t)
            {
                for (int i = 0; i < s_Keys.Length; ++i)
                {
                    object value = s_Values[i];
                    if (value is int)
                        PlayerPrefs.SetInt(s_Keys[i], (int)value);
                    else if (value is float)
                        PlayerPrefs.SetFloat(s_Keys[i], (float)value);
                    else
                        PlayerPrefs.SetString(s_Keys[i], (string)value);
                }
            }
        }

        // The booking benchmark's profiles: the game's state object as the
        // Intro describes it (its store, its record's saveable, the state),
        // under a save manager of its own, with the presets' seven profiles
        // saved through it; the last one stays current.
        static PersistentGameState s_Game;

        public static int MakeProfiles(string names)
        {
            new GameObject("BookingSaveManager").AddComponent(typeof(SceneSaveManager));
            GameObject game = new GameObject("Game");
            PrefsStore record = (PrefsStore)game.AddComponent(typeof(PrefsStore));
            record.keyMode = 1;
            record.saveName = "Progress";
            // The object, its Transform, the saveable, the store, the state.
            record.selections = new MemberSelection[] { Saveables.Select(typeof(PersistentGameState), 4, "progress") };
            game.AddComponent(typeof(ProgressStore));
            s_Game = (PersistentGameState)game.AddComponent(typeof(PersistentGameState));
            PersistentGameState.DeleteProfile(Profiles.Guest);
            string[] profiles = names.Split(',');
            for (int i = 0; i < profiles.Length; ++i)
            {
                s_Game.CreateProfile(profiles[i]);
                s_Game.progress.bonusPoints = 10 + 10 * i;
                s_Game.progress.completedStages[0] = i % 3;
                s_Game.SaveProfile();
            }
            return ProgressStore.ProfileCount();
        }

        // One visit's booking, as the upgrade screen makes it as it closes:
        // a level bought (or, every other time, refunded, so that the record
        // stays as it was) and the points written.
        static void Book(int visit)
        {
            int bought = visit % 2 == 0 ? 1 : -1;
            ProgressRecord record = s_Game.progress;
            record.upgradeLevels[0] += bought;
            record.bonusPoints -= 50 * bought;
        }

        // Before: the booking into the record alone.
        public static void BookUpgrades(int times)
        {
            for (int i = 0; i < times; ++i)
                Book(i);
        }

        // After: the booking and the profile's save that now follows it.
        public static void BookUpgradesAndSave(int times)
        {
            for (int i = 0; i < times; ++i)
            {
                Book(i);
                s_Game.SaveProfile();
            }
        }
    }
}
