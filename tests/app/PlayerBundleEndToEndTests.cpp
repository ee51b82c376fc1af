// The player runs a C# script of the game that downloads an asset bundle
// from the loopback test server, takes its assets by name (at once and
// through a queued load it yields on), unloads it and quits; the download
// cache answers as a fresh cache.

#include <gtest/gtest.h>

#include <stdlib.h>

#include <string>

#include "Platform/Http/HttpTestServer.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "ScriptedPlayerFixture.h"
#include "Support/TextAssetBundles.h"
#include "tools/lib/StreamedBundleWriter.h"

namespace
{
const char* const kBundleScript = R"(
using System.Collections;
using NivexEngine;

public class BundleProbe : MonoBehaviour
{
    IEnumerator Start()
    {
        System.Console.WriteLine("caching ready " + Caching.ready + ", enabled " + Caching.enabled +
                                 ", occupied " + Caching.spaceOccupied);
        WWW download = new WWW(System.Environment.GetEnvironmentVariable("NIVEX_TEST_BUNDLE_URL"));
        yield return download;
        AssetBundle bundle = download.assetBundle;
        System.Console.WriteLine("main asset: " + bundle.mainAsset.name);
        TextAsset hero = bundle.Load("Hero", typeof(TextAsset)) as TextAsset;
        System.Console.WriteLine("hero text: " + hero.text);
        AssetBundleRequest request = bundle.LoadAsync("sidekick", typeof(TextAsset));
        System.Console.WriteLine("sidekick queued, done " + request.isDone);
        yield return request;
        System.Console.WriteLine("sidekick text: " + ((TextAsset)request.asset).text);
        bundle.Unload(true);
        System.Console.WriteLine("unloaded, hero gone " + (hero == null));
        download.Dispose();
        Application.Quit();
    }
}
)";

class PlayerBundleEndToEndTest : public ScriptedPlayerFixture
{
protected:
    PlayerBundleEndToEndTest()
        : ScriptedPlayerFixture("nivex-player-bundle", "BundleProbe", kBundleScript)
    {
    }

    // A bundle of three text assets: "hero", "sidekick" (with its preload
    // slice) and "other", the main asset.
    static std::vector<uint8_t> Bundle()
    {
        RegisterEngineClassesOnce();
        StreamedBundleWriter bundle;
        bundle.AddFile("CustomAssetBundle-e2e",
                       TextAssetBundleFile({{"hero", "the hero's text", true},
                                            {"sidekick", "the sidekick's text", true},
                                            {"other", "other text", true}},
                                           2));
        return bundle.Write();
    }
};
} // namespace

TEST_F(PlayerBundleEndToEndTest, AScriptDownloadsABundleTakesItsAssetsAndUnloadsIt)
{
    HttpTestServer server;
    ASSERT_TRUE(server.Running());
    std::vector<uint8_t> bytes = Bundle();
    server.Serve("hero.nivex3d", std::string(bytes.begin(), bytes.end()));
    std::string data = PathJoin(m_Folder, "Data");
    CreateDirectory(data);
    ASSERT_TRUE(MakeManagedFolder(data));
    ASSERT_TRUE(WriteMainData(data));
    setenv("NIVEX_TEST_BUNDLE_URL", server.Url("/files/hero.nivex3d").c_str(), 1);
    // The frame count only bounds a hang: the queued load finishes on the
    // loading thread's clock, which unpaced frames can outrun many times over.
    PlayerRun run = Run("--headless --frames 1000000 --frame-time 0.02 '" + data + "'");
    unsetenv("NIVEX_TEST_BUNDLE_URL");
    EXPECT_TRUE(run.exited) << run.output;
    EXPECT_EQ(run.status, 0) << run.output;
    for (const char* line : {"caching ready True, enabled False, occupied 0\n", "main asset: other\n",
                             "hero text: the hero's text\n", "sidekick queued, done False\n",
                             "sidekick text: the sidekick's text\n", "unloaded, hero gone True\n"})
        EXPECT_NE(run.output.find(line), std::string::npos) << line << run.output;
}
