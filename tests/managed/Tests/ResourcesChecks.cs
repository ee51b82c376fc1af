using System;
using System.Collections.Generic;
using System.Collections;
using System.Reflection;
using System.Runtime.CompilerServices;
using System.Threading;
using NivexEngine;
using Object = NivexEngine.Object;

// Checks of Resources, AssetBundle and AsyncOperation that need a data folder
// with a resources container; the native resources tests write the folder
// and call these (they are not [Test] methods of the managed host). The ids
// array holds the instance IDs of the container's assets in the order the
// native test lists them.
namespace NivexTests
{
    public static class ResourcesNative
    {
        // Runs one step of the preload manager and lets its thread move on.
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void StepPreloadManager();
        // A handle of a native operation that counts its live instances.
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern AsyncOperation NewCountedOperation();
    }

    public static class ResourcesChecks
    {
        public const int kReadme = 0, kNotes = 1, kOther = 2, kThingText = 3, kThing = 4, kThingTransform = 5, kOrphan = 6;

        static void Same(int expectedID, Object actual, string what)
        {
            Check.True(actual != null, what + ": expected an object but got null");
            Check.Equal(expectedID, actual.GetInstanceID(), what);
        }

        static void SameList(int[] expectedIDs, Object[] actual, string what)
        {
            Check.True(actual != null, what + ": expected an array but got null");
            string expected = string.Join(",", Array.ConvertAll(expectedIDs, id => id.ToString()));
            string got = string.Join(",", Array.ConvertAll(actual, o => o == null ? "null" : o.GetInstanceID().ToString()));
            Check.Equal(expected, got, what);
        }

        public static void LoadFindsTheContainerPathInAnyCaseFilteredByType(int[] ids)
        {
            Same(ids[kReadme], Resources.Load("docs/readme"), "exact path");
            Same(ids[kReadme], Resources.Load("Docs/README"), "mixed case");
            Check.True(Resources.Load("docs/readme") is TextAsset, "the asset comes as its own class");
            Same(ids[kReadme], Resources.Load("docs/readme", typeof(TextAsset)), "own class");

            // Two entries share the path: the first that passes the filter.
            Same(ids[kThingText], Resources.Load("mixed/thing"), "first entry for Object");
            Same(ids[kThing], Resources.Load("Mixed/Thing", typeof(GameObject)), "the game object entry");
            Same(ids[kThingTransform], Resources.Load("mixed/thing", typeof(Component)), "a prefab's component");
            Check.True(Resources.Load("docs/readme", typeof(GameObject)) == null, "no asset of the type");
        }

        public static void ALoadedTextAssetGivesTheTextAndBytesOfItsFile(int[] ids)
        {
            TextAsset readme = (TextAsset)Resources.Load("docs/readme");
            Check.Equal("text of Readme", readme.text, "text");
            Check.Equal("text of Readme", readme.ToString(), "ToString");
            Check.Equal("text of Readme", System.Text.Encoding.UTF8.GetString(readme.bytes), "bytes");
        }

        public static void MissingPathsGiveNullAndNullTypesRaise()
        {
            Check.True(Resources.Load("docs/missing") == null, "missing path");
            Check.True(Resources.Load("docs") == null, "a folder is no entry");
            Check.True(Resources.Load("") == null, "empty path");
            Check.True(Resources.Load(null) == null, "null path");
            Check.Equal(0, Resources.LoadAll("nothing/here").Length, "LoadAll of a missing folder");
            Check.Throws<NullReferenceException>(() => Resources.Load("docs/readme", null), "Load without a type");
            Check.Throws<NullReferenceException>(() => Resources.LoadAll("docs", null), "LoadAll without a type");
            Check.True(Resources.LoadAssetAtPath("docs/readme", typeof(TextAsset)) == null, "no asset paths in the player");
            Check.True(Resources.GetBuiltinResource(typeof(TextAsset), "none.txt") == null, "no such built-in resource");
            Check.True(Resources.GetBuiltinResource(null, "none.txt") == null, "built-in resource without a type");
        }

        public static void LoadAllReturnsTheFolderBelowThePath(int[] ids)
        {
            // "docsx/other" only begins with the same letters.
            SameList(new int[] { ids[kReadme], ids[kNotes] }, Resources.LoadAll("Docs"), "folder at any depth");
            SameList(new int[] { ids[kReadme] }, Resources.LoadAll("docs/readme"), "a path is its own folder");
            SameList(new int[] { ids[kThingText], ids[kThing], ids[kThingTransform] }, Resources.LoadAll("mixed"),
                     "a game object followed by its first component");
            SameList(new int[] { ids[kThingTransform] }, Resources.LoadAll("mixed", typeof(Component)), "components only");
            SameList(new int[] { ids[kReadme], ids[kNotes], ids[kOther], ids[kThingText], ids[kThing], ids[kThingTransform], ids[kOrphan] },
                     Resources.LoadAll(""), "the empty path visits every entry");
            Check.Equal(typeof(Object[]), Resources.LoadAll("docs", typeof(TextAsset)).GetType(), "array class");
        }

        public static void FindObjectsOfTypeAllSeesLoadedObjectsInIDOrder(int[] ids)
        {
            Resources.LoadAll("docs");
            Object[] found = Resources.FindObjectsOfTypeAll(typeof(TextAsset));
            Check.Equal(typeof(TextAsset[]), found.GetType(), "array of the type");
            bool sawReadme = false, sawNotes = false;
            for (int i = 0; i < found.Length; ++i)
            {
                Check.True(found[i] is TextAsset, "only objects of the type");
                if (i > 0)
                    Check.True(found[i - 1].GetInstanceID() < found[i].GetInstanceID(), "ascending instance IDs");
                sawReadme |= found[i].GetInstanceID() == ids[kReadme];
                sawNotes |= found[i].GetInstanceID() == ids[kNotes];
            }
            Check.True(sawReadme && sawNotes, "the loaded assets are found");
            Check.True(Resources.FindObjectsOfTypeAll(typeof(string)) == null, "a type that is no engine object");
        }

        static void StepUntil(Func<bool> condition, string what)
        {
            for (int step = 0; step < 20000; ++step)
            {
                if (condition())
                    return;
                ResourcesNative.StepPreloadManager();
                Thread.Sleep(1);
            }
            throw new AssertionFailed(what + ": never happened");
        }

        public static void UnloadOperationsRunByPriorityAndFinishAtOne()
        {
            AsyncOperation first = Resources.UnloadUnusedAssets();
            AsyncOperation second = Resources.UnloadUnusedAssets();
            Check.True(first != null && second != null, "operations returned");
            Check.True(!first.isDone && !second.isDone, "queued operations are not done");
            Check.Equal(0.0f, first.progress, "progress before running");
            Check.Equal(0, second.priority, "default priority");
            second.priority = 5;
            Check.Equal(5, second.priority, "priority stored");

            // One step integrates at most one operation: the later, higher one goes first.
            StepUntil(() => first.isDone || second.isDone, "an operation finishing");
            Check.True(second.isDone, "the higher priority ran first");
            Check.True(!first.isDone, "the lower priority is still waiting");
            Check.Equal(1.0f, second.progress, "finished progress");
            StepUntil(() => first.isDone, "the second operation finishing");
            Check.Equal(1.0f, first.progress, "finished progress");
        }

        public static void DroppedHandlesReleaseTheirOperations(int count)
        {
            for (int i = 0; i < count; ++i)
                ResourcesNative.NewCountedOperation();
            for (int round = 0; round < 3; ++round)
            {
                GC.Collect();
                GC.WaitForPendingFinalizers();
            }
        }

        static object RequestField(AssetBundleRequest request, string name)
        {
            return typeof(AssetBundleRequest).GetField(name, BindingFlags.NonPublic | BindingFlags.Instance).GetValue(request);
        }

        public static void BundleCallsWorkOnAnEmptyBundle(AssetBundle bundle)
        {
            Check.True(bundle.mainAsset == null, "no main asset");
            Check.True(!bundle.Contains("anything"), "empty container");
            Check.True(bundle.Load("anything") == null, "Load finds nothing");
            Check.Equal(0, bundle.LoadAll().Length, "LoadAll finds nothing");
            Check.Throws<NullReferenceException>(() => bundle.Load("anything", null), "Load without a type");
            Check.Throws<NullReferenceException>(() => bundle.LoadAll(null), "LoadAll without a type");

            AssetBundleRequest request = bundle.LoadAsync("Anything", typeof(TextAsset));
            Check.True(request != null, "a request");
            Check.True(request.isDone, "nothing to load: done at once");
            Check.Equal(1.0f, request.progress, "finished progress");
            Check.True((AssetBundle)RequestField(request, "m_Bundle") == bundle, "the request's bundle");
            Check.Equal("Anything", (string)RequestField(request, "m_AssetName"), "the name unchanged");
            Check.Equal(typeof(TextAsset), (Type)RequestField(request, "m_AssetType"), "the requested type");
            Check.True(request.asset == null, "the asset through Load");

            // A bundle without files has nothing to unload: that is reported
            // and the bundle stays until it is destroyed.
            List<string> log = LogRecorder.Capture(() => bundle.Unload(false));
            Check.Equal(1, log.Count, "one report");
            Check.Equal("Resource file has already been unloaded.", log[0], "the report");
            Check.True(bundle != null, "a bundle without files stays");
            NivexEngine.Object.DestroyImmediate(bundle);
            Check.True(bundle == null, "a destroyed bundle is gone");
            Check.Throws<NullReferenceException>(() => bundle.Contains("x"), "calls on a gone bundle");
            Check.Throws<NullReferenceException>(() => Check.True(bundle.mainAsset != null, "raised"), "main asset of a gone bundle");
        }
    }

    // Waits in a coroutine for the unloading of unused assets.
    public class UnloadWaiterScript : MonoBehaviour
    {
        void Start()
        {
            StartCoroutine("WaitForUnload");
        }

        IEnumerator WaitForUnload()
        {
            AsyncOperation operation = Resources.UnloadUnusedAssets();
            ScriptTrace.Add("asked:" + operation.isDone);
            yield return operation;
            ScriptTrace.Add("resumed:" + operation.isDone + ":" + operation.progress);
        }
    }
}
