using System;
using NivexEngine;
using Object = NivexEngine.Object;

namespace NivexGameTests.Progress
{
    // A component with a member of every kind the save codec knows, and of
    // kinds it must leave alone.
    public class SaveProbe : MonoBehaviour
    {
        public float number;
        public int count;
        public Language language;
        public bool flag;
        public string text;
        public Color tint;
        public Vector2 offset;
        public Vector3 place;
        public Quaternion turn;
        public Component part;
        public GameObject owner;
        public float[] numbers;
        public int[] counts;
        public bool[] flags;
        public string[] texts;
        public Color[] tints;
        public Vector2[] offsets;
        public Vector3[] places;
        public Quaternion[] turns;
        public Component[] parts;
        public GameObject[] owners;
        public Language[] languages;
        public Enum[] anyEnums;
        public Transform spot;
        public SaveProbeDetail detail;
        public float Speed { get; set; }

        // A setter of the game's own that refuses a value, as a setter may.
        int guarded;
        public int Guarded
        {
            get { return guarded; }
            set
            {
                if (value < 0)
                    throw new ArgumentException("Guarded takes no value below 0");
                guarded = value;
            }
        }
    }

    [Serializable]
    public class SaveProbeDetail
    {
        public float weight = 7f;
        public int steps = 3;
        public Language language = Language.Deutsch;
        public SaveProbeInner inner = new SaveProbeInner();
    }

    [Serializable]
    public class SaveProbeInner
    {
        public float depth = 1f;
    }

    // Two component types whose names sort differently under da-DK's rules.
    public class AardvarkProbe : MonoBehaviour
    {
        public float value;
    }

    public class ZebraProbe : MonoBehaviour
    {
        public float value;
    }

    // Saveables made at run time, with the selections a scene would carry.
    public static class Saveables
    {
        // A game object with a PrefsStore first and then a component of type
        // T, whose named members are saved (component index 3: the object,
        // its Transform, the store, then T).
        public static PrefsStore Make<T>(string name, out T component, params string[] fields) where T : Component
        {
            GameObject gameObject = new GameObject(name);
            PrefsStore store = (PrefsStore)gameObject.AddComponent(typeof(PrefsStore));
            component = (T)gameObject.AddComponent(typeof(T));
            store.selections = new MemberSelection[] { Select(typeof(T), 3, fields) };
            return store;
        }

        public static PrefsStore MakeBare(string name)
        {
            PrefsStore store = (PrefsStore)new GameObject(name).AddComponent(typeof(PrefsStore));
            store.selections = new MemberSelection[0];
            return store;
        }

        public static MemberSelection Select(Type type, int componentIndex, params string[] fields)
        {
            MemberSelection selection = new MemberSelection();
            selection.typeName = type.Name;
            selection.componentIndex = componentIndex;
            foreach (string field in fields)
                selection.AddFieldName(field);
            return selection;
        }

        // A saveable that the scene's manager does not number: the tests
        // save and load it themselves.
        public static PrefsStore Loose(PrefsStore store, int keyMode, string saveName)
        {
            store.keyMode = keyMode;
            store.saveName = saveName;
            SceneSaveManager.Instance.Unregister(store);
            return store;
        }

        public static void Destroy(Component component)
        {
            Object.DestroyImmediate(component.gameObject);
        }
    }
}
