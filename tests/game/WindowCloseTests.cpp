// The desktop's close of the player's window ends the player as a quit
// does: the window manager's delete request reaches the shell's quit, the
// scripts' quit messages run once and the preferences' last write keeps
// what the player saw. Runs under a display (xvfb-run); without one it
// fails.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "GamePlayRun.h"
#include "PlayerChild.h"
#include "Platform/Prefs/FilePrefsStore.h"
#include "Support/TestWorkingDirectory.h"
#include "Support/SanitizerSkips.h"

namespace fs = std::filesystem;

namespace
{
// The process id a top-level window names, 0 when it names none.
unsigned long WindowPid(Display* display, Window window, Atom pidAtom)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    unsigned long pid = 0;
    if (XGetWindowProperty(display, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after, &data) ==
            Success &&
        data != nullptr && type == XA_CARDINAL && format == 32 && count == 1)
        pid = *reinterpret_cast<unsigned long*>(data);
    if (data != nullptr)
        XFree(data);
    return pid;
}

// The window below `parent` whose _NET_WM_PID is `pid`; None when none is.
Window FindWindowOf(Display* display, Window parent, Atom pidAtom, pid_t pid)
{
    if (WindowPid(display, parent, pidAtom) == static_cast<unsigned long>(pid))
        return parent;
    Window root = None, up = None;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, parent, &root, &up, &children, &count) == 0)
        return None;
    Window found = None;
    for (unsigned int i = 0; i < count && found == None; ++i)
        found = FindWindowOf(display, children[i], pidAtom, pid);
    if (children != nullptr)
        XFree(children);
    return found;
}

// What a window manager sends when the user closes the window.
bool SendDeleteRequest(Display* display, Window window)
{
    XEvent event = {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    const bool sent = XSendEvent(display, window, False, NoEventMask, &event) != 0;
    XFlush(display);
    return sent;
}

struct WindowCloseCase
{
    const char* name;
    // Played in the window; the close is sent once the player has printed
    // `readyLine`, and the play holds until then.
    const char* play;
    const char* readyLine;
    // Entries the file must hold after the close.
    std::map<std::string, std::string> kept;
    // The headless relaunch's play.
    const char* relaunchPlay;
};

void PrintTo(const WindowCloseCase& row, std::ostream* out)
{
    *out << row.name;
}

class WindowCloseTest : public ::testing::TestWithParam<WindowCloseCase>
{
};

TEST_P(WindowCloseTest, TheCloseSavesAsAQuitDoes)
{
    NIVEX_SKIP_PLAYERS_UNDER_THREAD_SANITIZER();
    const WindowCloseCase& row = GetParam();
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr) << "no X display: run under xvfb-run";
    const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);

    const fs::path folder(MakeScratchFolder(std::string("window-close-") + row.name));
    const fs::path prefs = folder / "prefs";
    WriteFileBytes(folder / "window.play", row.play);
    PlayerChild player;
    ASSERT_TRUE(player.Start({NIVEX_PLAYER_PATH, "--size", "480x320", "--frame-time", "0.0333333", "--seed", "1",
                              "--prefs", prefs.string(), "--shots", (folder / "shots").string(), "--play",
                              (folder / "window.play").string(), NIVEX_GAME_DATA_FOLDER},
                             false));
    ASSERT_TRUE(player.WaitForLine(row.readyLine)) << player.Output();

    // The window is mapped before the first frame; it is looked for a while
    // all the same, as a loaded machine may be slow to show it.
    Window window = None;
    for (int tries = 0; tries < 100 && window == None; ++tries)
    {
        window = FindWindowOf(display, DefaultRootWindow(display), pidAtom, player.Pid());
        if (window == None)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_NE(window, None) << "no window with _NET_WM_PID " << player.Pid() << "\n" << player.Output();
    ASSERT_TRUE(SendDeleteRequest(display, window));
    XCloseDisplay(display);

    int status = 0;
    ASSERT_TRUE(player.WaitWithin(std::chrono::seconds(30), status)) << "still running 30 s after the close\n"
                                                                      << player.Output();
    const std::string output = player.Output();
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status << "\n" << output;
    EXPECT_EQ(CountOccurrences(output, "-> applicationWillTerminate()"), 1u) << output;
    EXPECT_EQ(CountOccurrences(output, "ProgressStore: application quit"), 1u) << output;

    std::vector<PlayerPrefsFileEntry> parsed;
    std::string reason;
    ASSERT_TRUE(ParsePlayerPrefsFile(ReadFileBytes(prefs), parsed, reason)) << reason;
    std::map<std::string, std::string> entries;
    for (const PlayerPrefsFileEntry& entry : parsed)
        entries[entry.key] = entry.text;
    for (const auto& [key, value] : row.kept)
    {
        ASSERT_EQ(entries.count(key), 1u) << key;
        EXPECT_EQ(entries[key], value) << key;
    }

    WriteFileBytes(folder / "relaunch.play", row.relaunchPlay);
    const GamePlayRun relaunch = RunGamePlay((folder / "relaunch.play").string(), folder / "relaunch-shots",
                                             "0.0333333", "--prefs \"" + prefs.string() + "\"");
    EXPECT_TRUE(relaunch.passed) << relaunch.output;
}

// Each play marks the moment it has done what the close must keep by
// asking the store for its current profile, which the player logs.
INSTANTIATE_TEST_SUITE_P(
    Closes, WindowCloseTest,
    ::testing::Values(
        // The upgrade screen still open: what it shows is kept.
        WindowCloseCase{"upgrades",
                        "wait 1\nload-level ${scenes.presets}\nwait-log /^Profile loaded: Pat$/\n"
                        "invoke Game#PersistentGameState.SelectProfile \"Rich\"\n"
                        "wait-log /^Profile loaded: Rich$/\nwait-log /^Screen MainMenuScreen$/ max 120\nwait 2\n"
                        "tap-style ${menuStyles.upgradesButton}\nwait-log /^Screen UpgradeScreen$/\nwait 2\n"
                        "tap-style ${upgradeTexts.plusStyle}\nwait 2\n"
                        "invoke Game#ProgressStore.GetCurrentProfile\nwait 100000\n",
                        "invoke Game#ProgressStore.GetCurrentProfile -> Rich",
                        {{"Rich|Progress|0|f0|upgradeLevels", "1\t0\t0\t0\t0"},
                         {"Rich|Progress|0|f0|bonusPoints", "70"}},
                        "wait 1\nwait-log /^Profile loaded: Rich$/\n"
                        "expect-prefs Rich|Progress|0|f0|bonusPoints 70\nexpect-no-errors\n"},
        // The options page still open: only the quit's save writes the
        // music's switch.
        WindowCloseCase{"options",
                        "wait 1\nload-level ${scenes.presets}\nwait-log /^Profile loaded: Pat$/\n"
                        "load-level ${scenes.menu}\nwait-log /^Screen MainMenuScreen$/\nwait 2\n"
                        "tap-style ${screenStyles.secondaryButton}\nwait-log /^Screen OptionsScreen$/\nwait 2\n"
                        "tap-style ${screenStyles.toggleOn} #2\nwait 2\n"
                        "invoke Game#ProgressStore.GetCurrentProfile\nwait 100000\n",
                        "invoke Game#ProgressStore.GetCurrentProfile -> Pat",
                        {{"Pat|Progress|0|f0|musicOn", "0"}},
                        "wait 1\nwait-log /^Profile loaded: Pat$/\n"
                        "expect-prefs Pat|Progress|0|f0|musicOn 0\nexpect-no-errors\n"}),
    [](const ::testing::TestParamInfo<WindowCloseCase>& info) { return std::string(info.param.name); });
} // namespace
