using System;
using NivexEngine;
using Object = NivexEngine.Object;

// Asset bundles as scripts read them from a download. The native tests
// (tests/Platform/Http/AssetBundleDownloadTests.cpp) serve the bundle from a
// loopback server, call these checks (which throw on a failure) and pump the
// download between them.
namespace NivexTests
{
    public static class AssetBundleChecks
    {
        public static WWW s_Download;
        public static AssetBundle s_Bundle;

        static void Check(bool condition, string what)
        {
            if (!condition)
                throw new Exception(what);
        }

        public static void Begin(string url)
        {
            s_Download = new WWW(url);
        }

        public static bool IsDone()
        {
            return s_Download.isDone;
        }

        // The bundle's contents by name; returns "<main asset name>|<hero text>".
        public static string ReadTheBundle()
        {
            s_Bundle = s_Download.assetBundle;
            Check(s_Bundle != null, "the download gives a bundle");
            Check(s_Download.assetBundle == s_Bundle, "a second read gives the same bundle");
            Check(s_Bundle.Contains("Hero") && s_Bundle.Contains("hero"), "names are found in any case");
            Check(!s_Bundle.Contains("nobody"), "a missing name is not contained");
            TextAsset hero = (TextAsset)s_Bundle.Load("HERO", typeof(TextAsset));
            Check(hero != null, "Load finds the text asset");
            Check(s_Bundle.Load("nobody", typeof(Object)) == null, "a missing name loads null");
            Object[] texts = s_Bundle.LoadAll(typeof(TextAsset));
            Check(texts.Length == 2, "LoadAll finds both text assets, found " + texts.Length);
            AssetBundleRequest missing = s_Bundle.LoadAsync("nobody", typeof(Object));
            Check(missing.isDone && missing.asset == null, "a missing name's request is done with null");
            AssetBundleRequest loaded = s_Bundle.LoadAsync("hero", typeof(TextAsset));
            Check(loaded.isDone && loaded.asset == hero, "an already loaded asset's request is done with it");
            return s_Bundle.mainAsset.name + "|" + hero.text;
        }

        public static bool UnloadKeepsOrDestroys(bool unloadAll)
        {
            TextAsset hero = (TextAsset)s_Bundle.Load("hero", typeof(TextAsset));
            s_Bundle.Unload(unloadAll);
            Check(s_Bundle == null, "the unloaded bundle is gone");
            s_Bundle = null;
            return hero != null;
        }

        public static void Forget()
        {
            if (s_Download != null)
                s_Download.Dispose();
            s_Download = null;
            s_Bundle = null;
        }
    }
}
