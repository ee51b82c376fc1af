using System;
using System.Collections.Generic;
using NivexEngine;
using NivexTests;

namespace NivexGameTests.Progress
{
    public static class ProgressStoreTests
    {
        static void MarkSlots(string p, params int[] slots)
        {
            foreach (int n in slots)
                PlayerPrefs.SetInt(p + "|" + n + "|#slotused", 1);
        }

        [Test]
        public static void SlotsAreCountedUpToTheFirstFreeOne()
        {
            MarkSlots("S", 0, 1, 3);
            Check.Equal(2, ProgressStore.CountSaves("S"), "up to the first free slot");
            Check.Equal(3, ProgressStore.CountSaves("S", 4), "looking at four slots");
            Check.Equal(2, ProgressStore.FirstFreeSlot("S"), "the first free slot");
            SaveSlotInfo[] saves = ProgressStore.GetSaves("S", 4);
            Check.Equal("0 1 3", string.Join(" ", Array.ConvertAll(saves, s => s.slot.ToString())), "the used slots");
            Check.True(ProgressStore.GetSaves("T") == null, "no saves");
        }

        [Test]
        public static void DeletingAProfileTakesItsKeysAndClosesTheList()
        {
            Host.LoadLevel("Chapter00");
            Host.Frames(1);
            ProgressStore store = ProgressStore.Instance;
            store.Save("A", 0, "a");
            store.Save("B", 0, "b");
            store.Save("B", 1, "b");
            store.Save("C", 0, "c");
            ProgressStore.DeleteProfile("B");
            Check.Equal("A C", string.Join(" ", ProgressStore.GetProfiles()), "the profiles left");
            Check.Equal(1, ProgressStore.IndexOfProfile("C"), "C moved down");
            foreach (string key in Host.GameKeys())
                Check.True(!key.StartsWith("B|"), "B's key " + key + " is left");
            Check.Equal("C", ProgressStore.GetCurrentProfile(), "the current profile stays");

            ProgressStore.DeleteProfile("C");
            Check.True(!PlayerPrefs.HasKey("#profile|curr"), "deleting the current profile forgets it");
            Check.Equal("Guest", ProgressStore.GetCurrentProfile(), "the default profile");
            PlayerPrefs.DeleteKey("#plist|0");
            PlayerPrefs.SetString("#plist|1", "Z");
            Check.True(ProgressStore.GetProfiles() == null, "a gap ends the list");
        }

        [Test]
        public static void ASaveOfTheCurrentLevelLoadsAtOnce()
        {
            Host.LoadLevel("Chapter00");
            Host.Frames(1);
            SaveProbe probe;
            Saveables.Make("Crate", out probe, "number");
            probe.number = 5f;
            ProgressStore.Instance.Save("L", 0, "d");
            probe.number = 1f;
            ProgressStore.Instance.Load("L", 0);
            Check.Equal(5f, probe.number, "loaded");
            Check.True(!ProgressStore.LoadPending && SceneSaveManager.Instance.HasLoaded, "nothing pending");
        }

        [Test]
        public static void ASlotOfAnotherLevelLoadsInThatLevelsStart()
        {
            Host.LoadLevel("Chapter00");
            Host.Frames(1);
            ProgressStore.Instance.Save("M", 0, "d");
            Host.LoadLevel("Menu");
            Host.Frames(1);
            ProgressStore.Instance.Load("M", 0);
            Check.True(ProgressStore.LoadPending, "pending until the level starts");
            Host.Frames(3);
            Check.Equal("Chapter00", Application.loadedLevelName, "the slot's level");
            Check.True(SceneSaveManager.Instance.HasLoaded && !ProgressStore.LoadPending, "its manager loaded in Start");
        }

        [Test]
        public static void ASlotOfALevelTheBuildLacksLoadsNothing()
        {
            Host.LoadLevel("Menu");
            Host.Frames(1);
            PlayerPrefs.SetInt("X|0|#slotused", 1);
            PlayerPrefs.SetString("X|0|levelname", "Chapter09");
            List<string> log = LogRecorder.Capture(() => ProgressStore.Instance.Load("X", 0));
            Check.Equal(1, log.Count, "one error: " + string.Join(" / ", log.ToArray()));
            Check.True(log[0].Contains("Chapter09"), "naming the level");
            Check.True(!ProgressStore.LoadPending, "no pending load");
            Host.Frames(2);
            Check.Equal("Menu", Application.loadedLevelName, "the level stays");
        }

        // A refused write fails the save with time running again and no slot
        // marked; what reached the disk is the last whole save.
        [Test]
        public static void ARefusedOrCrashedSaveLeavesTheLastWholeOne()
        {
            Host.LoadLevel("Chapter00");
            Host.Frames(1);
            SaveProbe probe;
            Saveables.Make("Crate", out probe, "number");
            ProgressStore.AddProfile("P");
            Time.timeScale = 0.5f;
            Host.RefuseWritesFrom(3);
            Check.Throws<PlayerPrefsWriteException>(() => ProgressStore.Instance.Save("P", 0, "d"), "a refused save");
            Check.Equal(0.5f, Time.timeScale, "time scale");
            Check.True(!ProgressStore.HasSave("P", 0), "no slot marked");
            Host.RestartPrefs();

            probe.number = 3f;
            ProgressStore.Instance.Save("P", 0, "first");
            PlayerPrefs.SetInt("edit|x", 1);
            probe.number = 9f;
            Host.RefuseWritesFrom(4);
            Check.Throws<PlayerPrefsWriteException>(() => ProgressStore.Instance.Save("P", 0, "second"), "a second save");
            Host.CrashPrefs();
            Check.True(ProgressStore.HasSave("P", 0) && PlayerPrefs.GetString("P|0|name") == "first", "the first save");
            Check.True(!PlayerPrefs.HasKey("edit|x"), "unsaved edits are lost");
            ProgressStore.Instance.Load("P", 0);
            Check.Equal(3f, probe.number, "the first save's value");

            PlayerPrefs.SetInt("edit|x", 1);
            ProgressStore.AddProfile("Q");
            Host.CrashPrefs();
            Check.Equal(1, ProgressStore.IndexOfProfile("Q"), "a new profile reaches the disk");
            PlayerPrefs.SetInt("edit|y", 1);
            Host.RestartPrefs();
            Check.True(PlayerPrefs.HasKey("edit|y"), "a restart keeps edits");
        }
    }
}
