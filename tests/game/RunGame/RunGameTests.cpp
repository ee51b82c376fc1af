// tools/run-game.sh as a newcomer runs it, from the source tree's root on
// the build folder it sets up (build/): without a display it plays
// tests/game/plays/readme.play headless and prints where its two pictures
// are; a failed play fails the script.
#include <gtest/gtest.h>

#include <filesystem>

#include "../GamePlayRun.h"
#include "../SceneryColours.h"

namespace fs = std::filesystem;

namespace
{
struct ScriptRun
{
    int status = -1;
    std::string output;
};

// The script without a display, with further arguments for the play's run.
ScriptRun RunHeadless(const std::string& arguments = "")
{
    ScriptRun run;
    run.status = RunShellCommand(std::string("cd '") + NIVEX_SOURCE_ROOT +
                                     "' && env -u DISPLAY -u WAYLAND_DISPLAY bash tools/run-game.sh " + arguments,
                                 run.output);
    return run;
}

TEST(RunGameScript, WithoutADisplayItPlaysToTheMenuAndIntoTheFirstChapter)
{
    const ScriptRun run = RunHeadless();
    ASSERT_EQ(run.status, 0) << run.output;
    const fs::path build = fs::path(NIVEX_SOURCE_ROOT) / "build";
    for (const char* name : {"nivex-menu.png", "nivex-level.png"})
    {
        const fs::path shot = build / name;
        EXPECT_NE(run.output.find("  " + shot.string() + "\n"), std::string::npos) << run.output;
        Picture picture;
        ASSERT_TRUE(picture.Read(shot)) << shot;
        EXPECT_EQ(picture.width, 480);
        EXPECT_EQ(picture.height, 320);
        EXPECT_TRUE(HasNoMagenta(picture)) << shot;
    }
    Picture level;
    ASSERT_TRUE(level.Read(build / "nivex-level.png"));
    EXPECT_TRUE(ShowsChapter00sSkyAndRoad(level));
}

TEST(RunGameScript, AFailedPlayFailsTheScript)
{
    // The play cannot reach the menu in 3 frames.
    const ScriptRun run = RunHeadless("--frames 3");
    EXPECT_NE(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("readme.play failed"), std::string::npos) << run.output;
}
} // namespace
