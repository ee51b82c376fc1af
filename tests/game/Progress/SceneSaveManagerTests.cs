using System;
using System.Collections.Generic;
using NivexEngine;
using NivexTests;
using Object = NivexEngine.Object;

namespace NivexGameTests.Progress
{
    public static class SceneSaveManagerTests
    {
        static int CountNamed(string name)
        {
            int count = 0;
            foreach (Object item in Object.FindObjectsOfType(typeof(GameObject)))
            {
                if (item.name == name)
                    count++;
            }
            return count;
        }

        [Test]
        public static void SpawnedCopiesSaveWithoutGapsAndLoadByPrefabName()
        {
            SceneSaveManager manager = SceneSaveManager.Instance;
            PrefsStore template = Saveables.MakeBare("Guard");
            List<PrefsStore> copies = new List<PrefsStore>();
            for (int i = 0; i < 3; i++)
                copies.Add((PrefsStore)((GameObject)Object.Instantiate(template.gameObject)).GetComponent(typeof(PrefsStore)));
            Check.True(copies[0].IsSpawned && !template.IsSpawned, "copies register as spawned");
            Object.DestroyImmediate(copies[1].gameObject);
            manager.Save("S", 0);
            Check.Equal("Guard", PlayerPrefs.GetString("S|0|sp_0|name"), "the first live copy");
            Check.Equal(copies[2].Id.ToString("D"), PlayerPrefs.GetString("S|0|sp_1|id"), "the second live copy takes number 1");
            Check.True(!PlayerPrefs.HasKey("S|0|sp_2|name"), "no third copy");

            manager.prefabs = new GameObject[] { template.gameObject };
            manager.prefabNames = new string[] { "Guard" };
            Guid last = Guid.NewGuid();
            PlayerPrefs.SetString("S|1|sp_0|name", "Guard");
            PlayerPrefs.SetString("S|1|sp_1|name", "Nope");
            PlayerPrefs.SetString("S|1|sp_2|name", "Guard");
            PlayerPrefs.SetString("S|1|sp_2|id", last.ToString("D"));
            int before = CountNamed("Guard(Clone)");
            manager.Load("S", 1);
            Check.Equal(before + 2, CountNamed("Guard(Clone)"), "copies made for numbers 0 and 2");
            Check.True(manager.FindById(last) != null, "number 2 has its stored identity");
        }

        [Test]
        public static void TimeScaleComesBackAfterASaveOrLoadAlsoWhenOneFails()
        {
            SceneSaveManager manager = SceneSaveManager.Instance;
            Time.timeScale = 0.5f;
            float during = -1f;
            manager.RunBeforeNextSave(() => during = Time.timeScale);
            manager.Save("S", 0);
            Check.Equal(0f, during, "time stands still while saving");
            Check.Equal(0.5f, Time.timeScale, "after a save");
            manager.Load("S", 0);
            Check.Equal(0.5f, Time.timeScale, "after a load");

            GameObject plain = new GameObject("Plain");
            manager.prefabs = new GameObject[] { plain };
            manager.prefabNames = new string[] { "Plain" };
            PlayerPrefs.SetString("S|0|sp_0|name", "Plain");
            Check.Throws<InvalidOperationException>(() => manager.Load("S", 0), "a copy without a saveable");
            Check.Equal(0.5f, Time.timeScale, "after the failed load");
        }

        [Test]
        public static void RegistrationKeepsOneNumberAndOneSaveablePerObject()
        {
            SceneSaveManager manager = SceneSaveManager.Instance;
            PrefsStore store = Saveables.MakeBare("Once");
            int number = manager.Register(store);
            Check.True(number > 0, "a number");
            Check.Equal(number, manager.Register(store), "registered again");
            Component second = store.gameObject.AddComponent(typeof(PrefsStore));
            Host.Frames(1);
            Check.True(second == null, "the second saveable is destroyed");
            Check.Equal(1, store.gameObject.GetComponents(typeof(PrefsStore)).Length, "saveables on the object");
            Check.Equal("Guard", SceneSaveManager.GetPrefabName("a/b/Guard.prefab"), "a prefab's name");
        }

        // A saveable below a copy saves as the copy's child; below a copy
        // without a saveable it is left out, with an error.
        [Test]
        public static void ASaveableBelowACopyJoinsTheCopysSaveable()
        {
            SceneSaveManager manager = SceneSaveManager.Instance;
            GameObject copy = new GameObject("Crate(Clone)");
            PrefsStore root = (PrefsStore)copy.AddComponent(typeof(PrefsStore));
            GameObject lidObject = new GameObject("Lid");
            lidObject.transform.parent = copy.transform;
            PrefsStore lid = (PrefsStore)lidObject.AddComponent(typeof(PrefsStore));
            Check.Equal(0, lid.containerIndex, "the copy's first child");
            Check.True(root.children.Contains(lid), "listed with the copy's saveable");
            Check.True(manager.spawnedObjects.Contains(root) && !manager.spawnedObjects.Contains(lid) &&
                       Array.IndexOf(manager.fixedObjects, lid) < 0, "not registered itself");

            GameObject bare = new GameObject("Bare(Clone)");
            GameObject partObject = new GameObject("Part");
            partObject.transform.parent = bare.transform;
            PrefsStore part = null;
            List<string> log = LogRecorder.Capture(() => part = (PrefsStore)partObject.AddComponent(typeof(PrefsStore)));
            Check.Equal(1, log.Count, "one error: " + string.Join(" / ", log.ToArray()));
            Check.Equal(PrefsStore.CloneRootWithoutStore, part.containerIndex, "no clone root saveable");
            Check.True(Array.IndexOf(manager.fixedObjects, part) < 0, "not registered");
        }

        // The callbacks queued before Start run once, after the pending load
        // of the slot saved in this level; later ones run at once.
        [Test]
        public static void StartedCallbacksRunOnceAfterThePendingLoad()
        {
            Host.LoadLevel("Loading");
            Host.Frames(1);
            PlayerPrefs.SetInt("W|0|#slotused", 1);
            PlayerPrefs.SetString("W|0|levelname", "Loading");
            ProgressStore.Instance.Load("W", 0);
            Check.True(ProgressStore.LoadPending, "no manager yet: the load waits");

            SceneSaveManager manager = (SceneSaveManager)new GameObject("SaveManager").AddComponent(typeof(SceneSaveManager));
            int calls = 0;
            bool loadedFirst = false;
            manager.RunWhenStarted(() => { calls++; loadedFirst = manager.HasLoaded; });
            Check.Equal(0, calls, "before Start");
            Host.Frames(2);
            Check.Equal(1, calls, "after Start");
            Check.True(loadedFirst && !ProgressStore.LoadPending, "the load ran first");
            manager.RunWhenStarted(() => calls++);
            Check.Equal(2, calls, "at once once started");
        }
    }
}
