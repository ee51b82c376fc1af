// The player runs a C# script of the game that downloads a file from the
// loopback test server in Start, yields on it in a coroutine and prints what
// arrived; the run loop's pump delivers the transfer.

#include <gtest/gtest.h>

#include <stdlib.h>

#include <string>

#include "Platform/Http/HttpTestServer.h"
#include "ScriptedPlayerFixture.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/PathNameUtility.h"

namespace
{
const char* const kDownloadScript = R"(
using System.Collections;
using NivexEngine;

public class DownloadProbe : MonoBehaviour
{
    IEnumerator Start()
    {
        WWW download = new WWW(System.Environment.GetEnvironmentVariable("NIVEX_TEST_DOWNLOAD_URL"));
        yield return download;
        string text = download.text;
        System.Console.WriteLine("downloaded " + download.bytes.Length + " bytes, error " + (download.error == null ? "none" : download.error));
        System.Console.WriteLine("first line: " + text.Substring(0, text.IndexOf('\n')));
        Application.Quit();
    }
}
)";

class PlayerDownloadEndToEndTest : public ScriptedPlayerFixture
{
protected:
    PlayerDownloadEndToEndTest()
        : ScriptedPlayerFixture("nivex-player-download", "DownloadProbe", kDownloadScript)
    {
    }
};
} // namespace

TEST_F(PlayerDownloadEndToEndTest, AScriptDownloadsTheLoopbackFileAndTheRunEnds)
{
    HttpTestServer server;
    ASSERT_TRUE(server.Running());
    std::string data = PathJoin(m_Folder, "Data");
    CreateDirectory(data);
    ASSERT_TRUE(MakeManagedFolder(data));
    ASSERT_TRUE(WriteMainData(data));
    setenv("NIVEX_TEST_DOWNLOAD_URL", server.Url("/file").c_str(), 1);
    // Frames without waiting: the cap only bounds a run whose download never ends.
    PlayerRun run = Run("--headless --frames 20000 --frame-time 0.02 '" + data + "'");
    unsetenv("NIVEX_TEST_DOWNLOAD_URL");
    EXPECT_TRUE(run.exited) << run.output;
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("downloaded 1036 bytes, error none\n"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("first line: first line of the file\n"), std::string::npos) << run.output;
    ASSERT_EQ(1u, server.Requests().size());
    EXPECT_EQ("/file", server.Requests()[0].path);
}
