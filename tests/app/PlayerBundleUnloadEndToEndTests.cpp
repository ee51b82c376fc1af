// A script downloads an asset bundle from the loopback test server, keeps it
// in a static field and loads its level again; a callback of the level
// change unloads the bundle and quits. Most of those callbacks run inside
// the level load's main-thread work, while the loading thread holds the
// loading lock and waits for that work: the unload must go through there as
// it does from a later Start; a second unload in the same callback finds
// the bundle gone.

#include <gtest/gtest.h>

#include <string>

#include "Platform/Http/HttpTestServer.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "ScriptedPlayerFixture.h"
#include "Support/TextAssetBundles.h"
#include "tools/lib/StreamedBundleWriter.h"

namespace
{
// Each class unloads from one callback; the level's object carries the
// row's class. The first level's Start downloads and loads the level again.
const char* const kUnloadScript = R"(
using System;
using System.Collections;
using NivexEngine;

public static class BundleUnloadRun
{
    public static AssetBundle bundle;
    public static bool reloading;

    public static IEnumerator DownloadAndReload()
    {
        if (reloading)
            yield break;
        WWW download = new WWW(Environment.GetEnvironmentVariable("NIVEX_TEST_BUNDLE_URL"));
        yield return download;
        bundle = download.assetBundle;
        Console.WriteLine("downloaded " + bundle.mainAsset.name);
        reloading = true;
        string load = Environment.GetEnvironmentVariable("NIVEX_TEST_LOAD");
        if (load == "sync")
            Application.LoadLevel(0);
        else if (load == "additive")
            Application.LoadLevelAdditiveAsync(0);
        else
            Application.LoadLevelAsync(0);
    }

    public static void Unload(string callback)
    {
        if (!reloading || bundle == null)
            return;
        bool all = Environment.GetEnvironmentVariable("NIVEX_TEST_UNLOAD_ALL") == "1";
        bundle.Unload(all);
        // The first unload destroyed the bundle: the second is a call on a
        // gone object, which unloads nothing and raises.
        try
        {
            bundle.Unload(all);
        }
        catch (NullReferenceException)
        {
            Console.WriteLine("second unload: gone");
        }
        bundle = null;
        Console.WriteLine("unloaded from " + callback);
        Application.Quit();
    }
}

public class UnloadInStart : MonoBehaviour
{
    IEnumerator Start()
    {
        if (BundleUnloadRun.reloading)
            BundleUnloadRun.Unload("Start");
        return BundleUnloadRun.DownloadAndReload();
    }
}

public class UnloadInAwake : MonoBehaviour
{
    void Awake() { BundleUnloadRun.Unload("Awake"); }
    IEnumerator Start() { return BundleUnloadRun.DownloadAndReload(); }
}

public class UnloadInAwakeBesideOnEnable : MonoBehaviour
{
    void Awake() { BundleUnloadRun.Unload("Awake"); }
    void OnEnable() {}
    IEnumerator Start() { return BundleUnloadRun.DownloadAndReload(); }
}

public class UnloadInOnEnable : MonoBehaviour
{
    void OnEnable() { BundleUnloadRun.Unload("OnEnable"); }
    IEnumerator Start() { return BundleUnloadRun.DownloadAndReload(); }
}

public class UnloadInOnLevelWasLoaded : MonoBehaviour
{
    void OnLevelWasLoaded(int level) { BundleUnloadRun.Unload("OnLevelWasLoaded"); }
    IEnumerator Start() { return BundleUnloadRun.DownloadAndReload(); }
}

public class UnloadInOnDisable : MonoBehaviour
{
    void OnDisable() { BundleUnloadRun.Unload("OnDisable"); }
    IEnumerator Start() { return BundleUnloadRun.DownloadAndReload(); }
}

public class UnloadInOnDestroy : MonoBehaviour
{
    void OnDestroy() { BundleUnloadRun.Unload("OnDestroy"); }
    IEnumerator Start() { return BundleUnloadRun.DownloadAndReload(); }
}
)";

struct UnloadCase
{
    const char* name;
    const char* scriptClass;
    const char* load;      // "async", "sync" or "additive"
    bool unloadAll;
    const char* callback;  // as the script prints it
};

void PrintTo(const UnloadCase& row, std::ostream* out)
{
    *out << row.name;
}

class PlayerBundleUnloadTest : public ScriptedPlayerFixture, public ::testing::WithParamInterface<UnloadCase>
{
protected:
    PlayerBundleUnloadTest() : ScriptedPlayerFixture("nivex-player-unload", GetParam().scriptClass, kUnloadScript) {}
};
} // namespace

TEST_P(PlayerBundleUnloadTest, UnloadsAndQuits)
{
    const UnloadCase& row = GetParam();
    HttpTestServer server;
    ASSERT_TRUE(server.Running());
    RegisterEngineClassesOnce();
    StreamedBundleWriter writer;
    writer.AddFile("CustomAssetBundle-unload",
                   TextAssetBundleFile({{"hero", "the hero's text", true}, {"main", "main text", true}}, 1));
    const std::vector<uint8_t> bytes = writer.Write();
    server.Serve("unload.nivex3d", std::string(bytes.begin(), bytes.end()));
    const std::string data = PathJoin(m_Folder, "Data");
    CreateDirectory(data);
    ASSERT_TRUE(MakeManagedFolder(data));
    ASSERT_TRUE(WriteMainData(data));

    // The frame count and the timeout only bound a hang; SIGKILL follows a
    // SIGTERM that is not honoured.
    const std::string environment = "NIVEX_TEST_BUNDLE_URL='" + server.Url("/files/unload.nivex3d") +
                                    "' NIVEX_TEST_LOAD=" + row.load +
                                    " NIVEX_TEST_UNLOAD_ALL=" + (row.unloadAll ? "1" : "0") + " timeout -k 10 30";
    PlayerRun run = Run("--headless --frames 100000 --frame-time 0.02 '" + data + "'", std::string(), environment);
    EXPECT_TRUE(run.exited) << run.output;
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("downloaded main\n"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find(std::string("unloaded from ") + row.callback + "\n"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("second unload: gone\n"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("Exception"), std::string::npos) << run.output;
}

INSTANTIATE_TEST_SUITE_P(
    Callbacks, PlayerBundleUnloadTest,
    ::testing::Values(UnloadCase{"start", "UnloadInStart", "async", false, "Start"},
                      UnloadCase{"awake", "UnloadInAwake", "async", false, "Awake"},
                      UnloadCase{"awake_beside_onenable", "UnloadInAwakeBesideOnEnable", "async", false, "Awake"},
                      UnloadCase{"onenable_async", "UnloadInOnEnable", "async", false, "OnEnable"},
                      UnloadCase{"onenable_sync", "UnloadInOnEnable", "sync", false, "OnEnable"},
                      UnloadCase{"onenable_additive", "UnloadInOnEnable", "additive", false, "OnEnable"},
                      UnloadCase{"onenable_all", "UnloadInOnEnable", "async", true, "OnEnable"},
                      UnloadCase{"onlevelwasloaded_async", "UnloadInOnLevelWasLoaded", "async", false,
                                 "OnLevelWasLoaded"},
                      UnloadCase{"onlevelwasloaded_sync", "UnloadInOnLevelWasLoaded", "sync", false,
                                 "OnLevelWasLoaded"},
                      UnloadCase{"ondisable", "UnloadInOnDisable", "async", false, "OnDisable"},
                      UnloadCase{"ondestroy", "UnloadInOnDestroy", "async", false, "OnDestroy"}),
    [](const ::testing::TestParamInfo<UnloadCase>& info) { return std::string(info.param.name); });
