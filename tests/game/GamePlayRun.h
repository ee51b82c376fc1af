#pragma once
// The player run headless on the game's data with a play script of
// tests/game/plays, in a 480 x 320 landscape window, and the screenshots it
// takes read back as pixels.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Platform/Image/PNGFile.h"
#include "Support/ShellCommand.h"
#include "Runtime/Math/Color.h"

struct GamePlayRun
{
    bool passed = false;
    std::string output;
};

// Runs the play with the player's further `options`; shots go to a fresh
// folder `shots` below the test's work folder. Without a preferences file
// in the options the run has a fresh one beside the shots: never the
// user's, nor one that a player running beside it holds (it would not
// start). Passed when the player ended with status 0.
inline GamePlayRun RunGamePlay(const std::string& play, const std::filesystem::path& shots,
                               const std::string& frameTime, const std::string& options = "")
{
    std::filesystem::remove_all(shots);
    std::filesystem::create_directories(shots);
    std::string prefs;
    if (options.find("--prefs") == std::string::npos)
    {
        const std::filesystem::path fresh = shots.parent_path() / (shots.filename().string() + ".prefs");
        std::filesystem::remove(fresh);
        prefs = "--prefs \"" + fresh.string() + "\" ";
    }
    const std::string command = std::string("\"") + NIVEX_PLAYER_PATH + "\" --headless --size 480x320 " +
                                "--frame-time " + frameTime + " " + prefs + options + " --play \"" + play +
                                "\" --shots \"" + shots.string() + "\" \"" + NIVEX_GAME_DATA_FOLDER + "\"";
    GamePlayRun run;
    run.passed = RunShellCommand(command, run.output) == 0;
    return run;
}

// How often the part is in the text, the matches not overlapping.
inline size_t CountOccurrences(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

// A file's bytes; empty when it cannot be read.
inline std::string ReadFileBytes(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void WriteFileBytes(const std::filesystem::path& file, const std::string& bytes)
{
    std::ofstream(file, std::ios::binary) << bytes;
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
