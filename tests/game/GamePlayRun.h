#pragma once
// The player run headless on the game's data with a play script of
// tests/game/plays, in a 480 x 320 landscape window, and the screenshots it
// takes read back as pixels.

#include <cstdio>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "Platform/Image/PNGFile.h"
#include "Runtime/Math/Color.h"

struct GamePlayRun
{
    bool passed = false;
    std::string output;
};

// Runs the play with the player's further `options`; shots go to a fresh
// folder `shots` below the test's work folder. Passed when the player ended
// with status 0.
inline GamePlayRun RunGamePlay(const std::string& play, const std::filesystem::path& shots,
                               const std::string& frameTime, const std::string& options = "")
{
    std::filesystem::remove_all(shots);
    std::filesystem::create_directories(shots);
    const std::string command = std::string("\"") + NIVEX_PLAYER_PATH + "\" --headless --size 480x320 " +
                                "--frame-time " + frameTime + " " + options + " --play \"" + play +
                                "\" --shots \"" + shots.string() + "\" \"" + NIVEX_GAME_DATA_FOLDER + "\" 2>&1";
    GamePlayRun run;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return run;
    char buffer[4096];
    for (size_t read; (read = fread(buffer, 1, sizeof(buffer), pipe)) > 0;)
        run.output.append(buffer, read);
    const int status = pclose(pipe);
    run.passed = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return run;
}

struct Picture
{
    int width = 0, height = 0;
    std::vector<unsigned char> rgba;

    bool Read(const std::filesystem::path& file) { return ReadPNGFile(file.string(), width, height, rgba); }
    ColorRGBA32 At(int x, int y) const
    {
        const unsigned char* p = &rgba[size_t(4 * (y * width + x))];
        return ColorRGBA32(p[0], p[1], p[2], p[3]);
    }
};
