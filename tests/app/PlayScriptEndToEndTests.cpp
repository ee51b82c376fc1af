// The player carrying out play scripts, headless: over a probe of its own
// (a button under a halved GUI matrix, a keyboard, a random number, a
// preference) and over the sample data's menu.

#include <unistd.h>

#include <regex>
#include <string>

#include "ScriptedPlayerFixture.h"
#include "Runtime/Utilities/File.h"

namespace
{
const char* const kProbeScript = R"(
using System.Globalization;
using NivexEngine;

public class PlayProbe : MonoBehaviour
{
    iPhoneKeyboard keyboard;

    void Start()
    {
        Debug.Log("Random.value [" + Random.value.ToString("R", CultureInfo.InvariantCulture) + "]");
        Debug.LogError("Odd start");
    }

    void Update()
    {
        if (Input.GetMouseButtonDown(0))
            Debug.Log("Pressed at [" + (int)Input.mousePosition.x + " " + (int)Input.mousePosition.y + "]");
        if (keyboard != null && keyboard.done)
        {
            Debug.Log("Keyboard closed [" + keyboard.text + "]");
            keyboard = null;
        }
    }

    void OnGUI()
    {
        GUI.matrix = Matrix4x4.Scale(new Vector3(0.5f, 0.5f, 1f));
        if (GUI.Button(new Rect(10, 10, 100, 40), "Play"))
        {
            Debug.Log("Play pressed");
            PlayerPrefs.SetString("probe", "pressed");
        }
        if (GUI.Button(new Rect(10, 100, 100, 40), "Name"))
            keyboard = iPhoneKeyboard.Open("");
        // A caption smaller than any fingertip: not pressable, so only its
        // font is measured.
        GUI.Label(new Rect(10, 200, 20, 20), "Note");
    }

    // What invoke calls.
    public float Third(float x) { return x / 3f; }
    public double Precise(double x) { return x; }
    public int Doubled(int n) { return 2 * n; }
    public string Named(System.DayOfWeek day) { return day.ToString(); }
    public string Bracketed(string text) { return "[" + text + "]"; }
    public bool IsSelf(PlayProbe other) { return other == this; }
    public void Note() { Debug.Log("Noted"); }
    public void Break() { throw new System.InvalidOperationException("broken on purpose"); }
    void Hidden() {}

    // What wait-count counts: objects tagged Player, made and hidden here.
    public void MakeTagged(int count)
    {
        for (int i = 0; i < count; ++i)
            new GameObject("Tagged" + i).tag = "Player";
    }
    public void HideTagged() { GameObject.FindGameObjectWithTag("Player").active = false; }
}
)";

class PlayScriptEndToEnd : public ScriptedPlayerFixture
{
protected:
    PlayScriptEndToEnd() : ScriptedPlayerFixture("nivex-play-script", "PlayProbe", kProbeScript) {}

    void SetUp() override
    {
        ScriptedPlayerFixture::SetUp();
        if (IsSkipped())
            return;
        m_Data = PathJoin(m_Folder, "Data");
        CreateDirectory(m_Data);
        ASSERT_TRUE(MakeManagedFolder(m_Data));
        ASSERT_TRUE(LinkBuiltinResources(m_Data));
        ASSERT_TRUE(WriteMainData(m_Data));
        // The level's shared assets: none, but a level without the file logs an error.
        ASSERT_TRUE(SerializedFileWriter().WriteToFile(PathJoin(m_Data, "sharedassets0.assets")));
    }

    // The probe's player carrying out the script text, with extra options.
    PlayerRun Play(const std::string& script, const std::string& options = "")
    {
        m_Script = WriteText("run.play", script);
        return Run("--headless --frame-time 0.0333333 " + options + " --play '" + m_Script + "' '" + m_Data + "'");
    }

    // The presses the probe logged.
    static size_t Presses(const std::string& output)
    {
        size_t presses = 0;
        for (size_t at = output.find("Pressed at ["); at != std::string::npos; at = output.find("Pressed at [", at + 1))
            ++presses;
        return presses;
    }

    std::string m_Data;
    std::string m_Script;
};

TEST_F(PlayScriptEndToEnd, TapsWhatTheRepaintDrewTypesAndChecks)
{
    const std::string prefs = PathJoin(m_Folder, "prefs/probe.prefs");
    // Made by the first shot.
    const std::string shots = PathJoin(m_Folder, "shots");
    PlayerRun run = Play("wait-log /Random.value/\n"
                         "# the button at (10, 10, 100, 40) under a GUI matrix of scale 0.5\n"
                         "wait-drawn \"Play\"\n"
                         "expect-drawn \"Play\" rect 5,5,50,20 within 0.01 font Arial.ttf\n"
                         "# the buttons are 50 x 20, the built-in 16-pixel font drawn at 8\n"
                         "expect-sizes 20 8\n"
                         "tap-text \"Play\"\n"
                         "wait-log /Play pressed/\n"
                         "expect-prefs probe pressed\n"
                         "expect-no-prefs other\n"
                         "tap-text \"Name\"\n"
                         "type \"Ann\"\n"
                         "keyboard-done\n"
                         "wait-log /Keyboard closed/\n"
                         "expect-log /Keyboard closed \\[Ann\\]/\n"
                         "expect-no-errors allow /Odd start/\n"
                         "shot after\n"
                         "load-level Probe\n"
                         "wait-log /Random.value/ max 5\n",
                         "--prefs '" + prefs + "' --shots '" + shots + "'");
    ASSERT_TRUE(run.exited) << run.output;
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("play " + m_Script + ": done at frame "), std::string::npos) << run.output;
    // The middle of (5, 5, 50, 20), seen from the bottom of the 480-high screen.
    EXPECT_EQ(LoggedPoint(run.output, "Pressed at ["), std::make_pair(30, 465)) << run.output;
    EXPECT_NE(run.output.find("Keyboard closed [Ann]"), std::string::npos) << run.output;
    EXPECT_TRUE(FileExists(PathJoin(shots, "after.png"))) << run.output;
    // Each tap as it goes down, each load-level as it is asked for and each
    // wait-log match, by line, with its frame and the wall clock, both
    // running forward.
    const std::vector<PlayStamp> stamps = PlayStamps(run.output, m_Script);
    std::vector<int> lines;
    for (const PlayStamp& stamp : stamps)
        lines.push_back(stamp.line);
    EXPECT_EQ(lines, std::vector<int>({1, 7, 8, 11, 14, 18, 19})) << run.output;
    for (size_t i = 1; i < stamps.size(); ++i)
    {
        EXPECT_LE(stamps[i - 1].frame, stamps[i].frame) << run.output;
        EXPECT_LE(stamps[i - 1].seconds, stamps[i].seconds) << run.output;
    }
    // The press is logged after the finger has gone down and up.
    ASSERT_EQ(stamps.size(), 7u);
    EXPECT_GE(stamps[2].frame, stamps[1].frame + 1) << run.output;
    EXPECT_GT(stamps[0].seconds, 0.0) << run.output;
    std::string saved;
    ASSERT_TRUE(ReadStringFromFile(saved, prefs)) << run.output;
    EXPECT_NE(saved.find("pressed"), std::string::npos);
}

// A relative shots folder is the player's working folder's, though the
// engine reads its files from the data folder.
TEST_F(PlayScriptEndToEnd, ARelativeShotsFolderLiesInTheWorkingFolder)
{
    m_Script = WriteText("run.play", "shot first\n");
    PlayerRun run = Run("--headless --frame-time 0.0333333 --play '" + m_Script + "' --shots shots '" + m_Data + "'",
                        m_Folder);
    ASSERT_TRUE(run.exited) << run.output;
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(FileExists(PathJoin(m_Folder, "shots/first.png"))) << run.output;
}

// invoke calls the method at once, logs what it returns (floats with two
// decimals) and nothing for a method without a result; a number stands for
// an enum parameter's member.
TEST_F(PlayScriptEndToEnd, InvokeCallsAScriptMethodAndLogsItsResult)
{
    PlayerRun run = Play("invoke Probe#PlayProbe.Third 2\n"
                         "invoke Probe#PlayProbe.Third -0.001\n"
                         "invoke Probe#PlayProbe.Precise 1234567.125\n"
                         "invoke Probe#PlayProbe.Doubled 21\n"
                         "invoke Probe#PlayProbe.Named 3\n"
                         "invoke Probe#PlayProbe.Bracketed \"a b\"\n"
                         "invoke Probe#PlayProbe.IsSelf @Probe#PlayProbe\n"
                         "invoke Probe#PlayProbe.Note\n"
                         "expect-log /^invoke Probe#PlayProbe.Third -> 0.67$/\n"
                         "expect-log /^invoke Probe#PlayProbe.Third -> 0.00$/\n"
                         "expect-log /^invoke Probe#PlayProbe.Precise -> 1234567.13$/\n"
                         "expect-log /^invoke Probe#PlayProbe.Doubled -> 42$/\n"
                         "expect-log /^invoke Probe#PlayProbe.Named -> Wednesday$/\n"
                         "expect-log /^invoke Probe#PlayProbe.Bracketed -> \\[a b\\]$/\n"
                         "expect-log /^invoke Probe#PlayProbe.IsSelf -> True$/\n"
                         "expect-log /^Noted$/\n");
    ASSERT_TRUE(run.exited) << run.output;
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output.find("invoke Probe#PlayProbe.Note ->"), std::string::npos) << run.output;
}

// A failing line names itself and why, lists what the last repaint drew and
// ends the run with status 3 after the normal shutdown.
TEST_F(PlayScriptEndToEnd, FailedLinesEndTheRunWithStatus3)
{
    const struct
    {
        const char* script;
        const char* options;
        const char* failure;
        // Whether a repaint has drawn the probe's buttons by then.
        bool afterRepaint;
    } cases[] = {
        {"wait 3\ntap-text \"Quit\"\n", "", ":2: tap-text: \"Quit\" was not drawn in 900 frames", true},
        {"wait-log /Odd start/\nexpect-no-errors\n", "", ":2: expect-no-errors: 1 error lines, the first: Odd start",
         false},
        {"expect-prefs probe pressed\n", "", ":1: expect-prefs: no preference probe", false},
        {"type \"x\"\n", "", ":1: type: no on-screen keyboard is open", false},
        {"load-level Nowhere\n", "", ":1: load-level: the build has no level Nowhere", false},
        {"wait-drawn \"Play\"\ntap-text \"Play\" #2\n", "", ":2: tap-text: \"Play\" was drawn 1 times, not 2 in 900 frames",
         true},
        {"wait 10\n", "--frames 5", ":1: wait: the run ended at frame 5 first", true},
        // A pattern that backtracks exponentially on every line still lets
        // the wait end by its frame count.
        {"wait-log /(.*)*x/ max 200\n", "", ":1: wait-log: no new log line matched /(.*)*x/ in 200 frames", true},
        {"invoke Nobody#PlayProbe.Note\n", "", ":1: invoke: no active object Nobody", false},
        {"invoke Probe#Other.Note\n", "", ":1: invoke: Probe has no script component Other", false},
        {"invoke Probe#PlayProbe.Hidden\n", "", ":1: invoke: Probe#PlayProbe.Hidden: no public method Hidden", false},
        {"invoke Probe#PlayProbe.Third \"2\"\n", "",
         ":1: invoke: Probe#PlayProbe.Third: Third takes float, not a text", false},
        {"invoke Probe#PlayProbe.Doubled 1.5\n", "",
         ":1: invoke: Probe#PlayProbe.Doubled: Doubled takes int, not a number", false},
        {"invoke Probe#PlayProbe.IsSelf @Nobody#PlayProbe\n", "", ":1: invoke: no active object Nobody", false},
        {"invoke Probe#PlayProbe.Break\n", "",
         ":1: invoke: Probe#PlayProbe.Break: threw InvalidOperationException: broken on purpose", false},
        // Each entry under a minimum is named: both buttons by their sides
        // and fonts, the small caption by its font alone.
        {"wait-drawn \"Play\"\nexpect-sizes 44 11\n", "",
         ":2: expect-sizes: 3 of 3 entries under 44 px or a 11 px font:\n"
         "    style button \"Play\" (5, 5, 50, 20) font Arial.ttf 8px pressable: 50 x 20 px, font Arial.ttf at 8 px\n"
         "    style button \"Name\" (5, 50, 50, 20) font Arial.ttf 8px pressable: 50 x 20 px, font Arial.ttf at 8 px\n"
         "    style label \"Note\" (5, 100, 10, 10) font Arial.ttf 8px: font Arial.ttf at 8 px\n",
         true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.script);
        PlayerRun run = Play(c.script, c.options);
        ASSERT_TRUE(run.exited) << run.output;
        EXPECT_EQ(run.status, 3) << run.output;
        EXPECT_NE(run.output.find("play " + m_Script + c.failure), std::string::npos) << run.output;
        EXPECT_NE(run.output.find("-> applicationWillTerminate()"), std::string::npos) << run.output;
        if (c.afterRepaint)
        {
            EXPECT_NE(run.output.find("\n    style button \"Play\" (5, 5, 50, 20) font Arial.ttf 8px pressable\n"),
                      std::string::npos)
                << run.output;
        }
    }
}

// wait-count sees the tagged objects that are active, and fails naming the
// count it saw; time-frames holds the script for its frames and prints
// their wall time.
TEST_F(PlayScriptEndToEnd, WaitCountCountsActiveTaggedObjectsAndTimeFramesPrintsTheirTimes)
{
    PlayerRun run = Play("wait-count Player 0 max 1\n"
                         "invoke Probe#PlayProbe.MakeTagged 3\n"
                         "wait-count Player 3 max 1\n"
                         "invoke Probe#PlayProbe.HideTagged\n"
                         "wait-count Player 2 max 1\n"
                         "time-frames probe 12\n"
                         "wait-count Player 3 max 4\n");
    ASSERT_TRUE(run.exited) << run.output;
    EXPECT_EQ(run.status, 3) << run.output;
    EXPECT_NE(run.output.find("play " + m_Script + ":7: wait-count: 2 active objects tagged Player, not 3 in 4 frames"),
              std::string::npos)
        << run.output;
    std::smatch timing;
    ASSERT_TRUE(std::regex_search(run.output, timing,
                                  std::regex("\nframes probe: 12 frames, median ([0-9]+\\.[0-9]{2}) ms, p95 "
                                             "([0-9]+\\.[0-9]{2}) ms\n")))
        << run.output;
    EXPECT_GT(std::stod(timing[1]), 0.0);
    EXPECT_LE(std::stod(timing[1]), std::stod(timing[2]));
    // The timing took its 12 frames: the last wait began after them.
    EXPECT_LT(run.output.find("frames probe:"), run.output.find("wait-count: 2 active"));

    for (const char* tag : {"Nobody", "Untagged"})
    {
        SCOPED_TRACE(tag);
        PlayerRun refused = Play(std::string("wait-count ") + tag + " 1\n");
        ASSERT_TRUE(refused.exited) << refused.output;
        EXPECT_EQ(refused.status, 3) << refused.output;
        EXPECT_NE(refused.output.find(std::string(":1: wait-count: ") +
                                      (tag[0] == 'N' ? "no tag Nobody" : "untagged objects are not counted")),
                  std::string::npos)
            << refused.output;
    }
}

// A tap or a drag at a point off the screen fails its line with the point
// and the screen's size, before any finger goes down; the screen's last
// pixels are on it. The probe's game keeps the default portrait
// orientation, so a window of 960 x 640 is a screen of 640 x 960: the check
// takes the screen as it is turned while the play runs.
TEST_F(PlayScriptEndToEnd, PointsOffTheScreenFailTheirLine)
{
    const struct
    {
        const char* script;
        const char* failure;
        // The presses the probe logs: an off-screen line makes none.
        size_t presses;
    } cases[] = {
        {"tap 2000,2000\n", ":1: tap: the point 2000,2000 is off the screen of 640 x 960 pixels", 0},
        {"tap -5,10\n", ":1: tap: the point -5,10 is off the screen of 640 x 960 pixels", 0},
        {"tap 0,0\ntap 639.5,959\ntap 700,10\n", ":3: tap: the point 700,10 is off the screen of 640 x 960 pixels", 2},
        {"drag 10,10 -> 10,960 frames 3\n", ":1: drag: the point 10,960 is off the screen of 640 x 960 pixels", 0},
        {"drag 10,-0.5 -> 10,10 frames 3\n", ":1: drag: the point 10,-0.5 is off the screen of 640 x 960 pixels", 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.script);
        PlayerRun run = Play(c.script, "--size 960x640");
        ASSERT_TRUE(run.exited) << run.output;
        EXPECT_EQ(run.status, 3) << run.output;
        EXPECT_NE(run.output.find("play " + m_Script + c.failure), std::string::npos) << run.output;
        EXPECT_EQ(Presses(run.output), c.presses) << run.output;
    }
}

// The --touches file's events are checked against the window as the play
// script's taps are against the screen: one off it fails the run by its
// line with status 3, and presses nothing; the events before it play.
TEST_F(PlayScriptEndToEnd, TouchesOffTheWindowFailTheRunByTheirLine)
{
    const struct
    {
        const char* touches;
        const char* failure;
        size_t presses;
    } cases[] = {
        {"0.1 1 began 2000 2000\n0.2 1 ended 2000 2000\n",
         ":1: the point 2000,2000 is off the screen of 960 x 640 pixels", 0},
        {"0.1 1 began -5 10\n0.2 1 ended -5 10\n", ":1: the point -5,10 is off the screen of 960 x 640 pixels", 0},
        {"0.1 1 began 100 100\n0.2 1 ended 100 100\n0.5 2 began 100 640\n",
         ":3: the point 100,640 is off the screen of 960 x 640 pixels", 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.touches);
        const std::string touches = WriteText("touches.txt", c.touches);
        PlayerRun run = Run("--headless --size 960x640 --frame-time 0.0333333 --frames 60 --touches '" + touches +
                            "' '" + m_Data + "'");
        ASSERT_TRUE(run.exited) << run.output;
        EXPECT_EQ(run.status, 3) << run.output;
        EXPECT_NE(run.output.find("--touches " + touches + c.failure), std::string::npos) << run.output;
        EXPECT_EQ(Presses(run.output), c.presses) << run.output;
    }
}

TEST_F(PlayScriptEndToEnd, AnUnparsableScriptStopsBeforeStartUp)
{
    WriteText("p.play", "wait 1\n\ntapp 10,10\n");
    PlayerRun run = Run("--headless --play p.play '" + m_Data + "'", m_Folder);
    ASSERT_TRUE(run.exited) << run.output;
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_EQ(run.output, "play p.play:3: tapp: unknown command\n");
}

TEST_F(PlayScriptEndToEnd, OneSeedGivesOneRandomValue)
{
    const std::string script = "wait-log /Random.value/\n";
    PlayerRun first = Play(script, "--seed 7");
    PlayerRun second = Play(script, "--seed 7");
    PlayerRun other = Play(script, "--seed 8");
    const std::string value = PrintedValue(first.output, "Random.value");
    ASSERT_NE(value, "(none)") << first.output;
    EXPECT_EQ(PrintedValue(second.output, "Random.value"), value) << second.output;
    EXPECT_NE(PrintedValue(other.output, "Random.value"), value) << other.output;
}

// The sample data's menu, placed by the automatic layout.
class SamplePlayScriptEndToEnd : public PlayerProcessFixture
{
protected:
    SamplePlayScriptEndToEnd() : PlayerProcessFixture("nivex-play-sample") {}

    // The player on the sample data carrying out the script text.
    PlayerRun Play(const std::string& text)
    {
        m_Script = PathJoin(m_Folder, "run.play");
        EXPECT_TRUE(WriteBytesToFile(text.data(), text.size(), m_Script));
        return Run("--headless --frame-time 0.0333333 --play '" + m_Script + "'");
    }

    std::string m_Script;
};

TEST_F(SamplePlayScriptEndToEnd, TheMenusPlayButtonAnswersATap)
{
    PlayerRun run = Play("tap-text \"Play\"\nwait-log /^Play pressed$/ max 5\n");
    ASSERT_TRUE(run.exited) << run.output;
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("play " + m_Script + ": done at frame "), std::string::npos) << run.output;
}

// The scores window's scroll view shows its first rows only: the rows it
// hides are not drawn, so no script can wait for or tap them.
TEST_F(SamplePlayScriptEndToEnd, RowsAScrollViewHidesAreNotDrawn)
{
    PlayerRun run = Play("wait-drawn \"1. 925\"\nwait-drawn \"8. 400\" max 3\n");
    ASSERT_TRUE(run.exited) << run.output;
    EXPECT_EQ(run.status, 3) << run.output;
    EXPECT_NE(run.output.find("play " + m_Script + ":2: wait-drawn: \"8. 400\" was not drawn in 3 frames"),
              std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("    style label \"1. 925\""), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("    style label \"8. 400\""), std::string::npos) << run.output;
}
} // namespace
