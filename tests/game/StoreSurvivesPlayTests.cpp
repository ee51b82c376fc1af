// The player on the game's data with a fresh preferences file, driven by
// tests/game/plays/store-survives.play: Intro's saved-progress store lives
// on through the Menu's load and alone answers the quit.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <sys/wait.h>

#include "Support/TestWorkingDirectory.h"

namespace fs = std::filesystem;

namespace
{
size_t CountOccurrences(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

TEST(StoreSurvivesPlayTest, OneStoreQuitsAfterTheMenuLoadAndNoSecondOneAppears)
{
    const fs::path folder(MakeScratchFolder("store-survives"));
    const std::string command = std::string("\"") + NIVEX_PLAYER_PATH + "\" --headless --frame-time 0.0333333 " +
                                "--prefs \"" + (folder / "prefs.txt").string() + "\" --play \"" +
                                NIVEX_STORE_SURVIVES_PLAY + "\" \"" + NIVEX_GAME_DATA_FOLDER + "\" 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buffer[4096];
    for (size_t read; (read = fread(buffer, 1, sizeof(buffer), pipe)) > 0;)
        output.append(buffer, read);
    const int status = pclose(pipe);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
    EXPECT_NE(output.find(": done at frame "), std::string::npos) << output;
    EXPECT_EQ(CountOccurrences(output, "ProgressStore: application quit"), 1u) << output;
    EXPECT_EQ(output.find("Only one save manager may exist"), std::string::npos) << output;
}
} // namespace
