using System;
using System.Reflection;
using System.Collections.Generic;
using NivexEngine;
using NivexTests;

namespace NivexGameTests.Progress
{
    // The keys a save writes, and the literals they are made of.
    public static class SaveKeyTests
    {
        [Test]
        public static void KeyLiteralsHaveTheLengthsTheirRecordsNeed()
        {
            object[,] literals = {
                { "separator", SaveKeys.Separator, 1 }, { "spawn prefix", SaveKeys.SpawnPrefix, 3 },
                { "list infix", SaveKeys.List, 5 }, { "name suffix", SaveKeys.Name, 4 },
                { "record-name suffix", SaveKeys.RecordName, 5 }, { "slot used", SaveKeys.SlotUsed, 9 },
                { "slot marker", SaveKeys.SlotMarker, 10 }, { "field mark", SaveKeys.FieldMark, 1 },
                { "property mark", SaveKeys.PropertyMark, 1 }, { "child mark", SaveKeys.ChildMark, 1 },
                { "identity suffix", SaveKeys.Identity, 2 }, { "record marker", SaveKeys.RecordMarker, 3 },
                { "identity format", SaveKeys.IdentityFormat, 1 }, { "current-profile key", SaveKeys.CurrentProfile, 13 },
                { "profile prefix", SaveKeys.ProfilePrefix, 7 }, { "global-list prefix", SaveKeys.GlobalList, 8 },
                { "time suffix", SaveKeys.SavedTime, 9 }, { "level suffix", SaveKeys.LevelName, 9 },
                { "level-index suffix", SaveKeys.LevelIndex, 8 }, { "slot text", SaveKeys.SlotText, 5 },
                { "slot extra text", SaveKeys.SlotExtraText, 10 }, { "slot text default", SaveKeys.SlotTextDefault, 5 },
                { "clone suffix", Names.CloneSuffix, 7 }, { "prefab suffix", SaveKeys.PrefabSuffix, 7 },
                { "auto-save description", SaveKeys.AutoSaveDescription, 8 }, { "store object", SaveKeys.StoreObject, 16 },
            };
            for (int i = 0; i < literals.GetLength(0); i++)
            {
                string text = (string)literals[i, 1];
                Check.Equal((int)literals[i, 2], text.Length, (string)literals[i, 0] + " '" + text + "'");
                Check.True(!char.IsDigit(text[0]), (string)literals[i, 0] + " starts with a digit");
            }
            Check.Equal(SaveKeys.Separator + SaveKeys.Name, SaveKeys.RecordName, "record-name suffix");
            Check.Equal(SaveKeys.Separator + SaveKeys.SlotUsed, SaveKeys.SlotMarker, "slot marker");
            Check.Equal(SaveKeys.Separator + SaveKeys.Identity, SaveKeys.RecordMarker, "record marker");
            foreach (string key in new string[] { SaveKeys.CurrentProfile, SaveKeys.ProfilePrefix, SaveKeys.GlobalList, SaveKeys.List })
                Check.True(key.Contains(SaveKeys.Separator), key + " holds the separator");
        }

        // Profile P, slot 2: a fixed saveable with one float and a child, a
        // spawned copy, a scene object Hud, the Game object's record in mode
        // 1 and one in mode 2, beside the chapter's own saveables listed by
        // the build: its HUD's bank, wave and money (fixed saveable 0), its
        // run's three checkpoint fields (1) and each spot's saved guard,
        // level and count (2 to 4). Nothing else is written. The Game object,
        // kept across the level load, registered with the level's manager
        // when it was enabled again: it is fixed saveable 5.
        [Test]
        public static void ASaveWritesExactlyTheseKeys()
        {
            Host.LoadLevel("Chapter00");
            Host.Frames(1);
            SceneSaveManager manager = SceneSaveManager.Instance;
            SaveProbe crate;
            PrefsStore crateStore = Saveables.Make("Crate", out crate, "number");
            PrefsStore part = Saveables.MakeBare("Part");
            manager.Unregister(part);
            part.containerIndex = crateStore.AddChild(part);
            PrefsStore options = Saveables.MakeBare("Options");
            options.keyMode = 2;
            options.saveName = "Options";
            PrefsStore template = Saveables.MakeBare("Guard");
            NivexEngine.Object.Instantiate(template.gameObject);
            NivexEngine.Object.DestroyImmediate(template.gameObject);
            PrefsStore hud = Saveables.MakeBare("Hud");
            manager.Unregister(hud);
            manager.sceneObjects.Insert(0, hud);

            ProgressStore.Instance.Save("P", 2, "d");

            string[] expected = {
                "#global|Options|id", "#global||lst|0", "#plist|0", "#profile|curr",
                "P|2|#slotused", "P|2|0|0|f0", "P|2|0|0|f1", "P|2|0|0|f2", "P|2|0|id",
                "P|2|1|0|f0", "P|2|1|0|f1", "P|2|1|0|f2", "P|2|1|id",
                "P|2|2|0|f0", "P|2|2|0|f1", "P|2|2|0|f2", "P|2|2|id",
                "P|2|3|0|f0", "P|2|3|0|f1", "P|2|3|0|f2", "P|2|3|id",
                "P|2|4|0|f0", "P|2|4|0|f1", "P|2|4|0|f2", "P|2|4|id",
                "P|2|6c0|id", "P|2|6|0|f0", "P|2|6|id", "P|2|Hud|id", "P|2|levelidx", "P|2|levelname",
                "P|2|name", "P|2|savedtime", "P|2|sp_0|id", "P|2|sp_0|name", "P|2||lst|0",
                "P|Progress|id", "P||lst|0",
            };
            // The Game object's record holds the profile's progress: the
            // member lists the record's fields, each under a key of its own.
            List<string> keys = new List<string>(expected) { "P|Progress|0|f0" };
            foreach (FieldInfo field in typeof(ProgressRecord).GetFields())
            {
                if (!field.IsLiteral)
                    keys.Add("P|Progress|0|f0|" + field.Name);
            }
            expected = keys.ToArray();
            Array.Sort(expected, string.CompareOrdinal);
            Check.Equal(string.Join(", ", expected), string.Join(", ", Host.GameKeys()), "the keys");
            Check.Equal("Guard", PlayerPrefs.GetString("P|2|sp_0|name"), "the spawned copy's prefab");
            Check.Equal("P|2|Hud", PlayerPrefs.GetString("P|2||lst|0"), "the first scene object");
            Check.Equal("HUD", manager.fixedObjects[0].name, "the chapter's HUD");
            Check.Equal("LevelRun", manager.fixedObjects[1].name, "the chapter's run");
            Check.Equal("Spot1", manager.fixedObjects[2].name, "the chapter's first spot");
            Check.Equal("Game", manager.fixedObjects[5].name, "the Game object's saveable");
            Check.Equal("P|Progress", PlayerPrefs.GetString("P||lst|0"), "the profile's list");
            Check.Equal("#global|Options", PlayerPrefs.GetString("#global||lst|0"), "the global list");
            Check.Equal(1, PlayerPrefs.GetInt("P|2|#slotused"), "the marker");
            Check.Equal("Chapter00", PlayerPrefs.GetString("P|2|levelname"), "the level");
            Check.Equal(3, PlayerPrefs.GetInt("P|2|levelidx"), "the level's index");
            Check.Equal(crateStore.Id.ToString("D"), PlayerPrefs.GetString("P|2|6|id"), "the identity");
        }
    }
}
