// The player run with a C# script of the game that imports the review
// prompt's entry from the player itself and opens URLs: without a window the
// prompt is answered "Cancel" at once, which opens nothing and leaves the
// player running; Application.OpenURL reaches the desktop's opener, which
// refuses a scheme it must not open.

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "ScriptedPlayerFixture.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/GameCode/DestroyObject.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Startup/EngineClassRegistration.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Threads/MainThread.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "tools/lib/SerializedFileWriter.h"

namespace
{
const char* const kReviewScript = R"(
using System.Runtime.InteropServices;
using NivexEngine;

public class ReviewProbe : MonoBehaviour
{
    [DllImport("__Internal")]
    static extern void _askForReview(string title, string message, string storeURL);

    int frames;

    void Start()
    {
        _askForReview("Rate us", "Do you like it?", "https://store.invalid/app");
        System.Console.WriteLine("review asked");
        _askForReview(null, null, null);
        System.Console.WriteLine("empty review asked");
        Application.OpenURL("file:///etc/passwd");
        Application.OpenURL("https://example.invalid/opened");
    }

    void Update()
    {
        ++frames;
        if (frames == 3)
        {
            System.Console.WriteLine("review probe still running");
            Application.Quit();
        }
    }
}
)";

class PlayerDeviceEndToEndTest : public ScriptedPlayerFixture
{
protected:
    PlayerDeviceEndToEndTest() : ScriptedPlayerFixture("nivex-player-device", "ReviewProbe", kReviewScript) {}
};
} // namespace

TEST_F(PlayerDeviceEndToEndTest, AScriptAsksForAReviewThroughTheImportedEntryAndKeepsRunning)
{
    std::string data = PathJoin(m_Folder, "Data");
    CreateDirectory(data);
    ASSERT_TRUE(MakeManagedFolder(data));
    ASSERT_TRUE(WriteMainData(data));
    // A stand-in xdg-open on the PATH records every URL handed to the
    // desktop. It inherits the player's output, so the run's output ends
    // only after it has written.
    std::string record = PathJoin(m_Folder, "opened.txt");
    CreateDirectory(PathJoin(m_Folder, "bin"));
    std::string opener = WriteText("bin/xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + record + "'\n");
    ASSERT_EQ(chmod(opener.c_str(), 0755), 0);
    const char* path = getenv("PATH");
    std::string savedPath = path != nullptr ? path : "";
    setenv("PATH", (PathJoin(m_Folder, "bin") + ":" + savedPath).c_str(), 1);
    PlayerRun run = Run("--headless --frames 30 --frame-time 0.02 '" + data + "'");
    setenv("PATH", savedPath.c_str(), 1);
    EXPECT_TRUE(run.exited) << run.output;
    EXPECT_EQ(run.status, 0) << run.output;
    // The entry resolved in the player (an unexported one throws here).
    EXPECT_EQ(run.output.find("EntryPointNotFoundException"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("DllNotFoundException"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("review asked\n"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("empty review asked\n"), std::string::npos) << run.output;
    // "Cancel" opened nothing: the desktop saw only the script's own web
    // URL; the file URL was refused for its scheme.
    std::string opened;
    EXPECT_TRUE(ReadStringFromFile(opened, record)) << run.output;
    EXPECT_EQ("https://example.invalid/opened\n", opened) << run.output;
    EXPECT_NE(run.output.find("Refusing to open the URL 'file:///etc/passwd': only http, https and mailto URLs are opened"),
              std::string::npos)
        << run.output;
    // The answered prompt left the player running into its later frames.
    EXPECT_NE(run.output.find("review probe still running\n"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("-> applicationWillTerminate()"), std::string::npos) << run.output;
}

namespace
{
// Two prompts in the first frame, then the frames after it numbered: the
// answer comes between frames, for the newer prompt only.
const char* const kAnswerScript = R"(
using System.Runtime.InteropServices;
using NivexEngine;

public class ReviewAnswerProbe : MonoBehaviour
{
    [DllImport("__Internal")]
    static extern void _askForReview(string title, string message, string storeURL);

    int frames;

    void Start()
    {
        _askForReview("First", "One", "https://store.invalid/first");
        _askForReview("Second", "Two", "https://store.invalid/second");
        System.Console.WriteLine("both asked");
        Application.OpenURL("https://example.invalid/script");
    }

    void Update()
    {
        ++frames;
        System.Console.WriteLine("frame " + frames);
        if (frames == 3)
            Application.Quit();
    }
}
)";

class PlayerReviewAnswerTest : public ScriptedPlayerFixture
{
protected:
    PlayerReviewAnswerTest() : ScriptedPlayerFixture("nivex-player-review", "ReviewAnswerProbe", kAnswerScript) {}

    PlayerRun RunAnswering(const std::string& answer)
    {
        std::string data = PathJoin(m_Folder, "Data");
        CreateDirectory(data);
        EXPECT_TRUE(MakeManagedFolder(data));
        EXPECT_TRUE(WriteMainData(data));
        return Run("--headless --frames 30 --frame-time 0.02 --url-log --review-answer " + answer + " '" + data + "'");
    }
};
} // namespace

// Confirmed a frame later, the newer prompt's store URL goes to the opener,
// which only logs it, as it logs the script's own URL.
TEST_F(PlayerReviewAnswerTest, AConfirmedPromptOpensTheNewerURLAfterTheFrame)
{
    PlayerRun run = RunAnswering("confirm");
    EXPECT_EQ(run.status, 0) << run.output;
    const size_t asked = run.output.find("both asked\n");
    const size_t opened = run.output.find("Open URL: https://store.invalid/second\n");
    ASSERT_NE(asked, std::string::npos) << run.output;
    ASSERT_NE(opened, std::string::npos) << run.output;
    EXPECT_LT(run.output.find("frame 1\n"), opened) << run.output;
    EXPECT_EQ(run.output.find("store.invalid/first"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("Open URL: https://store.invalid/second", opened + 1), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("Open URL: https://example.invalid/script\n"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("frame 3\n"), std::string::npos) << run.output;
}

// Recording logs the newer prompt and answers nothing: no URL opens.
TEST_F(PlayerReviewAnswerTest, ARecordedPromptIsLoggedAndLeftUnanswered)
{
    PlayerRun run = RunAnswering("record");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("Review prompt: 'Second' 'Two' https://store.invalid/second\n"), std::string::npos)
        << run.output;
    EXPECT_EQ(run.output.find("Review prompt: 'First'"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("Open URL: https://store.invalid"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("frame 3\n"), std::string::npos) << run.output;
}

TEST_F(PlayerReviewAnswerTest, AnUnknownAnswerIsRefused)
{
    PlayerRun run = Run("--headless --frames 1 --review-answer maybe");
    EXPECT_NE(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("--review-answer needs window, cancel, confirm or record"), std::string::npos)
        << run.output;
}
