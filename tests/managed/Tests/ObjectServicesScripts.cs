using System;
using NivexEngine;
using Object = NivexEngine.Object;

// Scripts and calls that the native object-services tests drive
// (tests/Runtime/Mono/ObjectServicesTests.cpp).
namespace NivexTests
{
    public class DisableTraceScript : MonoBehaviour
    {
        void OnDisable() { ScriptTrace.Add("OnDisable " + gameObject.name); }
        void OnDestroy() { ScriptTrace.Add("OnDestroy " + gameObject.name); }
    }

    public class ObjectServicesAsset : ScriptableObject
    {
        public static int s_Constructed;
        public int value = 5;

        public ObjectServicesAsset()
        {
            ++s_Constructed;
        }

        void OnEnable() { ScriptTrace.Add("OnEnable asset"); }
        void Awake() { ScriptTrace.Add("Awake asset"); }
    }

    public static class ObjectServicesCalls
    {
        public static void Destroy(Object target, float delay)
        {
            Object.Destroy(target, delay);
        }

        // The named asset of the bundle, which stays once the bundle is unloaded with false.
        public static Object LoadThenUnloadKeepingObjects(AssetBundle bundle, string name)
        {
            Object asset = bundle.Load(name);
            bundle.Unload(false);
            return asset;
        }

        public static string NewAssetWithNew()
        {
            ObjectServicesAsset.s_Constructed = 0;
            ObjectServicesAsset asset = new ObjectServicesAsset();
            return (asset ? "live" : "dead") + " " + ObjectServicesAsset.s_Constructed + " " + asset.value + " " + asset.GetInstanceID();
        }

        public static string CreateAssetByType()
        {
            ObjectServicesAsset.s_Constructed = 0;
            ObjectServicesAsset asset = ScriptableObject.CreateInstance<ObjectServicesAsset>();
            return (asset ? "live" : "dead") + " " + ObjectServicesAsset.s_Constructed + " " + asset.value;
        }

        public static string CreateAssetByName(string name)
        {
            ScriptableObject asset = ScriptableObject.CreateInstance(name);
            return asset == null ? "null" : asset.GetType().Name;
        }

        // What each call on a component without a game object gives.
        public static string DetachedComponentCalls(Component component)
        {
            string result = component.gameObject == null ? "no game object" : "game object";
            result += "|" + MessageOf(() => { string t = component.tag; });
            result += "|" + MessageOf(() => component.CompareTag("Untagged"));
            result += "|" + MessageOf(() => component.GetComponent(typeof(Transform)));
            result += "|" + MessageOf(() => { Transform t = component.transform; });
            return result;
        }

        static string MessageOf(Action action)
        {
            try
            {
                action();
                return "nothing";
            }
            catch (Exception e)
            {
                return e.GetType().Name + ": " + e.Message;
            }
        }

        // Names of FindObjectsOfType, FindSceneObjectsOfType and
        // FindObjectsOfTypeIncludingAssets, one list each.
        public static string FindAll(Type type)
        {
            return Names(Object.FindObjectsOfType(type)) + "|" + Names(Object.FindSceneObjectsOfType(type)) + "|" +
                   Names(Object.FindObjectsOfTypeIncludingAssets(type));
        }

        static string Names(Object[] found)
        {
            if (found == null)
                return "null";
            string[] names = new string[found.Length];
            for (int i = 0; i < found.Length; ++i)
                names[i] = found[i].name;
            return string.Join(",", names);
        }
    }
}
