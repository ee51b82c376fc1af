using System;
using NivexEngine;
using NivexGameTests.Progress;
using Object = NivexEngine.Object;

namespace NivexGameTests
{
    // The C# side of fuzz/GameSaveFuzzer.cpp's stored-entries reader.
    public static class GameFuzzTargets
    {
        public const string Profile = "F";
        public const string ProbeName = "Probe";

        // Reads whatever the preferences hold into a scene of one saveable
        // with a member of every kind (and a child, and copies of it spawned
        // by name), then through the progress store's load and profile
        // deletion. Everything made is destroyed again.
        public static void LoadStoredEntries()
        {
            GameObject managerObject = new GameObject("SaveManager");
            SceneSaveManager manager = (SceneSaveManager)managerObject.AddComponent(typeof(SceneSaveManager));
            SaveProbe probe;
            PrefsStore store = Saveables.Make(ProbeName, out probe, FieldNames());
            store.selections[0].AddPropertyName("Speed");
            PrefsStore child = Saveables.MakeBare("Part");
            manager.Unregister(child);
            child.containerIndex = store.AddChild(child);
            manager.prefabs = new GameObject[] { store.gameObject };
            manager.prefabNames = new string[] { ProbeName };
            try
            {
                manager.Load(Profile, 0);
                ProgressStore.Instance.Load(Profile, 0);
                ProgressStore.DeleteProfile(Profile);
            }
            finally
            {
                foreach (PrefsStore spawned in manager.spawnedObjects)
                {
                    if (spawned != null)
                        Object.DestroyImmediate(spawned.gameObject);
                }
                Object.DestroyImmediate(child.gameObject);
                Object.DestroyImmediate(store.gameObject);
                Object.DestroyImmediate(managerObject);
            }
        }

        static string[] FieldNames()
        {
            System.Reflection.FieldInfo[] fields = typeof(SaveProbe).GetFields();
            return Array.ConvertAll(fields, field => field.Name);
        }
    }
}
