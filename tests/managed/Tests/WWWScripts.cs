using System;
using System.Collections;
using System.Collections.Generic;
using System.Reflection;
using System.Text;
using NivexEngine;

// Downloads as scripts make them. The native download tests
// (tests/Platform/Http/WWWScriptTests.cpp) run a loopback server, call these
// checks (which throw on a failure) and pump the downloads between them.
namespace NivexTests
{
    public class WWWDownloadScript : MonoBehaviour
    {
        public static string s_Url;
        public static WWW s_Download;
        bool m_Started;

        void Update()
        {
            if (m_Started)
                return;
            m_Started = true;
            StartCoroutine("Download");
        }

        IEnumerator Download()
        {
            s_Download = new WWW(s_Url);
            ScriptTrace.Add("started");
            yield return s_Download;
            string text = s_Download.text;
            ScriptTrace.Add("done:" + s_Download.bytes.Length + ":" + text.Substring(0, text.IndexOf('\n')));
        }
    }

    // Downloads the bundle at s_Url, then requests one entry that is not
    // loaded yet and one that is missing, and waits for the first.
    public class AssetBundleLoadAsyncScript : MonoBehaviour
    {
        public static string s_Url;
        public static WWW s_Download;
        bool m_Started;

        void Update()
        {
            if (m_Started)
                return;
            m_Started = true;
            StartCoroutine("Load");
        }

        IEnumerator Load()
        {
            s_Download = new WWW(s_Url);
            yield return s_Download;
            AssetBundle bundle = s_Download.assetBundle;
            AssetBundleRequest missing = bundle.LoadAsync("villain", typeof(TextAsset));
            ScriptTrace.Add("missing:" + missing.isDone + ":" + (missing.asset == null));
            AssetBundleRequest request = bundle.LoadAsync("Hero", typeof(TextAsset));
            ScriptTrace.Add("queued:" + request.isDone);
            yield return request;
            TextAsset hero = request.asset as TextAsset;
            ScriptTrace.Add("loaded:" + request.isDone + ":" + request.progress + ":" + hero.text + ":" +
                            (hero == bundle.Load("hero", typeof(TextAsset))));
            bundle.Unload(true);
            ScriptTrace.Add("unloaded:" + (hero == null));
        }
    }

    public static class WWWChecks
    {
        public static WWW s_Current;

        public static void Begin(string url)
        {
            s_Current = new WWW(url);
        }

        public static bool IsDone()
        {
            return s_Current.isDone;
        }

        public static bool ScriptDownloadIsDone()
        {
            return WWWDownloadScript.s_Download != null && WWWDownloadScript.s_Download.isDone;
        }

        public static void SetLoadAsyncURL(string url)
        {
            AssetBundleLoadAsyncScript.s_Url = url;
            AssetBundleLoadAsyncScript.s_Download = null;
        }

        public static void SetScriptURL(string url)
        {
            WWWDownloadScript.s_Url = url;
            WWWDownloadScript.s_Download = null;
        }

        public static void Forget()
        {
            if (s_Current != null)
                s_Current.Dispose();
            s_Current = null;
            if (WWWDownloadScript.s_Download != null)
                WWWDownloadScript.s_Download.Dispose();
            WWWDownloadScript.s_Download = null;
            if (AssetBundleLoadAsyncScript.s_Download != null)
                AssetBundleLoadAsyncScript.s_Download.Dispose();
            AssetBundleLoadAsyncScript.s_Download = null;
        }

        public static void BeforeTheEndBytesAreEmptyAndTextRaises()
        {
            Check.True(!s_Current.isDone, "still running");
            Check.True(s_Current.bytes != null, "bytes is an array, not null");
            Check.Equal(0, s_Current.bytes.Length, "and empty");
            Check.Equal(0, s_Current.size, "size");
            Check.Throws<NivexException>(() => { string t = s_Current.text; }, "text before the end");
            Check.Throws<NivexException>(() => { object h = s_Current.responseHeaders; }, "headers before the end");
            Check.True(s_Current.error == null, "no error yet");
        }

        public static void DisposedDownloadsSayCancelledAndRaise()
        {
            s_Current.Dispose();
            Check.Equal("WWW request was cancelled", s_Current.error, "error after Dispose");
            NullReferenceException raised = Check.Throws<NullReferenceException>(() => { bool d = s_Current.isDone; }, "isDone");
            Check.Equal("WWW class has already been disposed.", raised.Message, "message");
            Check.Throws<NullReferenceException>(() => { byte[] b = s_Current.bytes; }, "bytes");
            s_Current.Dispose();
            s_Current = null;
        }

        public static Texture2D TextureOfTheDownload()
        {
            Check.True(s_Current.isDone, "done");
            Check.True(s_Current.error == null, "no error: " + s_Current.error);
            Check.Equal(0, s_Current.responseHeaders.Count, "no response headers are recorded");
            return s_Current.texture;
        }

        // The download decoded into a texture of the script's own.
        public static Texture2D DownloadLoadedIntoATexture()
        {
            Texture2D texture = new Texture2D(2, 2);
            s_Current.LoadImageIntoTexture(texture);
            return texture;
        }

        public static void BeginPostWithATableOfTwo(string url)
        {
            Hashtable headers = new Hashtable();
            headers["X-One"] = "1";
            headers["X-Two"] = 2;
            MethodInfo flatten = typeof(WWW).GetMethod("FlattenedHeaders", BindingFlags.NonPublic | BindingFlags.Static);
            string[] flat = (string[])flatten.Invoke(null, new object[] { headers });
            Check.Equal(4, flat.Length, "two entries cross as four strings");
            Check.Equal("2", flat[Array.IndexOf(flat, "X-Two") + 1], "the value follows its key as text");
            Check.True(flatten.Invoke(null, new object[] { null }) == null, "no table crosses as null");
            s_Current = new WWW(url, Encoding.ASCII.GetBytes("body"), headers);
        }

        public static void BeginForm(string url)
        {
            WWWPostForm form = new WWWPostForm();
            form.AddField("name", "a b");
            s_Current = new WWW(url, form);
        }

        public static void OggIsRefusedAndAudioClipsAreNull()
        {
            Check.True(s_Current.oggVorbis == null, "ogg");
            Check.True(s_Current.audioClip == null, "audio clip");
            Check.True(s_Current.assetBundle == null, "asset bundle");
            s_Current.LoadNivexWeb();
            Check.Equal(ThreadPriority.Normal, s_Current.threadPriority, "default priority");
            s_Current.threadPriority = ThreadPriority.High;
            Check.Equal(ThreadPriority.High, s_Current.threadPriority, "priority set");
        }

        public static void GetURLAnswersEmpty(string url)
        {
            Check.Equal("", WWW.GetURL(url), "GetURL cannot wait");
        }

        public static string URLOfTheDownload()
        {
            return s_Current.url;
        }

        public static void CachedDownloadsAreDoneWithTheirError(string url)
        {
            WWW cached = WWW.CreateCached(url, 1);
            Check.True(cached.isDone, "done at once");
            Check.Equal("Caching is not supported on this platform.", cached.error, "error");
            Check.True(cached.bytes == null, "bytes");
            Check.True(cached.texture == null, "texture");
            Check.True(cached.assetBundle == null, "asset bundle");
            cached.Dispose();
        }

        // The bundle of the current download: its main asset, its entries by
        // name in any case and by type, then unloaded with its objects.
        public static void AssetBundleAnswersByNameAndUnloads()
        {
            AssetBundle bundle = s_Current.assetBundle;
            Check.True(bundle != null, "a bundle");
            Check.True(bundle == s_Current.assetBundle, "the same bundle on a second read");
            Check.Equal("other", bundle.mainAsset.name, "main asset");
            Check.True(bundle.Contains("HERO"), "Contains in capitals");
            Check.True(!bundle.Contains("villain"), "Contains of a missing name");
            TextAsset hero = bundle.Load("Hero") as TextAsset;
            Check.True(hero != null, "Load");
            Check.Equal("the hero's text", hero.text, "loaded text");
            Check.True(bundle.Load("hero", typeof(TextAsset)) == hero, "Load by type");
            Check.True(bundle.Load("villain") == null, "Load of a missing name");
            NivexEngine.Object[] texts = bundle.LoadAll(typeof(TextAsset));
            Check.Equal(2, texts.Length, "LoadAll by type");
            Check.True(bundle.LoadAll().Length >= 2, "LoadAll");
            bundle.Unload(true);
            Check.True(hero == null, "Unload(true) destroys the loaded objects");
        }

        static TextAsset s_KeptHero;

        // Unloading without the objects: the loaded text stays alive, the
        // bundle itself is gone, and a second unload finds no bundle.
        public static void AssetBundleUnloadKeepsItsObjects()
        {
            AssetBundle bundle = s_Current.assetBundle;
            Check.True(bundle != null, "a bundle");
            s_KeptHero = bundle.Load("hero") as TextAsset;
            Check.True(s_KeptHero != null, "Load");
            List<string> log = LogRecorder.Capture(() => bundle.Unload(false));
            Check.Equal(0, log.Count, "nothing reported: " + string.Join(" | ", log.ToArray()));
            Check.True(bundle == null, "the bundle is destroyed");
            Check.True(s_KeptHero != null, "the loaded text stays");
            Check.Equal("the hero's text", s_KeptHero.text, "and keeps its data");
            Check.Throws<NullReferenceException>(() => bundle.Unload(false), "a second unload");
        }

        // The same files downloaded again: they were closed, so the bundle
        // opens anew with new objects, and unloading it with its objects
        // deletes them and leaves the text kept before.
        public static void AssetBundleOpensAgainAndUnloadsWithItsObjects()
        {
            AssetBundle bundle = s_Current.assetBundle;
            Check.True(bundle != null, "the same files open again once unloaded");
            TextAsset hero = bundle.Load("hero") as TextAsset;
            Check.True(hero != null, "Load");
            Check.True(hero.GetInstanceID() != s_KeptHero.GetInstanceID(), "a new object, not the kept one");
            List<string> log = LogRecorder.Capture(() => bundle.Unload(true));
            Check.Equal(0, log.Count, "nothing reported: " + string.Join(" | ", log.ToArray()));
            Check.True(bundle == null, "the bundle is destroyed");
            Check.True(hero == null, "its loaded text is deleted");
            Check.Equal("the hero's text", s_KeptHero.text, "the text kept before stays");
            NivexEngine.Object.DestroyImmediate(s_KeptHero);
            s_KeptHero = null;
        }

        // Without a current cache Caching answers as a fresh cache; the index
        // lists the cache folders the test made, by name.
        public static void CachingAnswersAFreshCacheAndListsItsIndex()
        {
            Check.True(Caching.ready, "ready");
            Check.Equal(0L, Caching.spaceFree, "spaceFree");
            Check.Equal(0L, Caching.spaceOccupied, "spaceOccupied");
            Check.Equal(0, Caching.spaceAvailable, "spaceAvailable");
            Check.Equal(0, Caching.spaceUsed, "spaceUsed");
            Check.Equal(12960000, Caching.expirationDelay, "expirationDelay");
            Caching.expirationDelay = 100;
            Check.Equal(12960000, Caching.expirationDelay, "nothing stored without a current cache");
            Check.True(Caching.CleanCache(), "CleanCache");
            Check.True(Caching.CleanNamedCache("Alpha"), "CleanNamedCache");
            Check.True(!Caching.IsVersionCached("http://127.0.0.1/b", 1), "IsVersionCached");
            Check.True(!Caching.DeleteFromCache("http://127.0.0.1/b"), "DeleteFromCache");
            Check.Equal(-1, Caching.GetVersionFromCache("http://127.0.0.1/b"), "GetVersionFromCache");
            Check.True(!Caching.enabled, "disabled at first");
            Caching.enabled = true;
            Check.True(Caching.enabled, "enabled");
            Caching.enabled = false;

            CacheIndex[] index = Caching.index;
            Check.Equal(2, index.Length, "one record per cache folder");
            Check.Equal("Alpha", index[0].name, "first name");
            Check.Equal("Beta", index[1].name, "second name");
            Check.Equal(1234, index[0].bytesUsed, "bytes of Alpha's entry");
            Check.True(index[1].expires > 0, "expiry time");
        }

        public static void TextAssetGivesTextUpToZeroAndAllBytes(TextAsset asset, string text, int length)
        {
            Check.Equal(text, asset.text, "text");
            Check.Equal(text, asset.ToString(), "ToString");
            Check.Equal(length, asset.bytes.Length, "bytes");
            Check.Equal((byte)0, asset.bytes[text.Length], "the zero byte stays in bytes");
        }

        public static void DestroyedTextAssetsRaise(TextAsset asset)
        {
            Check.Throws<NullReferenceException>(() => { string t = asset.text; }, "text");
            Check.Throws<NullReferenceException>(() => { byte[] b = asset.bytes; }, "bytes");
        }
    }
}
