#pragma once
// Runs the built player as a program and keeps what it printed and how it
// ended, from a folder of the test's own below the build tree.

#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Utilities/File.h"
#include "Support/SanitizerSkips.h"
#include "Support/ShellCommand.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "tests/Support/TestWorkingDirectory.h"

// A tap or a wait-log match as the play script's run printed it.
struct PlayStamp
{
    int line = 0;
    int frame = 0;
    // Wall-clock seconds since the player's start-up.
    double seconds = 0.0;
    // The frames the audio output had mixed by then; -1 without sound.
    long long audioClock = -1;
};

struct PlayerRun
{
    bool exited = false; // false when it died of a signal
    int status = -1;
    std::string output; // stdout and stderr together
};

class PlayerProcessFixture : public ::testing::Test
{
protected:
    // The test's folder is a new one named folderPrefix and six letters.
    explicit PlayerProcessFixture(const char* folderPrefix) : m_FolderPrefix(folderPrefix) {}

    void SetUp() override
    {
        NIVEX_SKIP_PLAYERS_UNDER_THREAD_SANITIZER();
        m_Folder = MakeScratchFolder(m_FolderPrefix);
        ASSERT_FALSE(m_Folder.empty());
        // Preferences go to the test's folder, not the user's.
        setenv("XDG_DATA_HOME", PathJoin(m_Folder, "xdg").c_str(), 1);
        // Sound goes to a wave file in the test's folder, not a sound card.
        std::string config = PathJoin(m_Folder, "alsoft.conf");
        FILE* file = fopen(config.c_str(), "w");
        ASSERT_NE(file, nullptr);
        fprintf(file, "[general]\ndrivers = wave\nfrequency = %d\nchannels = stereo\nhrtf = false\n"
                      "output-limiter = false\n[wave]\nfile = %s\n", kWaveRate, WaveOutputPath().c_str());
        fclose(file);
        setenv("ALSOFT_CONF", config.c_str(), 1);
    }
    void TearDown() override { DeleteFileOrFolderRecursive(m_Folder); }

    // The player with these command-line arguments (quoted by the caller),
    // started in workingDirectory when one is given, with the shell's
    // variable assignments in environment before it.
    static PlayerRun Run(const std::string& arguments, const std::string& workingDirectory = std::string(),
                         const std::string& environment = std::string())
    {
        PlayerRun run;
        std::string command = environment + " '" + NIVEX_PLAYER_PATH + "' " + arguments;
        if (!workingDirectory.empty())
            command = "cd '" + workingDirectory + "' && " + command;
        run.status = RunShellCommand(command, run.output);
        run.exited = run.status != -1;
        return run;
    }

    // What a run printed as "LABEL [VALUE]" on a line of its own; "(none)"
    // when it printed no such line.
    static std::string PrintedValue(const std::string& output, const std::string& label)
    {
        size_t start = output.find(label + " [");
        if (start == std::string::npos)
            return "(none)";
        start += label.size() + 2;
        return output.substr(start, output.find("]\n", start) - start);
    }

    // The stamps of the script's run ("play SCRIPT:LINE: frame F, T s" and,
    // with sound, ", audio clock N"), in the order printed.
    static std::vector<PlayStamp> PlayStamps(const std::string& output, const std::string& script)
    {
        std::vector<PlayStamp> stamps;
        const std::string start = "play " + script + ":";
        for (size_t at = output.find(start); at != std::string::npos; at = output.find(start, at + 1))
        {
            if (at > 0 && output[at - 1] != '\n')
                continue;
            PlayStamp stamp;
            char unit = 0;
            const char* text = output.c_str() + at + start.size();
            if (std::sscanf(text, "%d: frame %d, %lf %c", &stamp.line, &stamp.frame, &stamp.seconds, &unit) != 4 ||
                unit != 's')
                continue;
            const char* clock = std::strstr(text, ", audio clock ");
            const char* end = std::strchr(text, '\n');
            if (clock != nullptr && (end == nullptr || clock < end))
                std::sscanf(clock, ", audio clock %lld", &stamp.audioClock);
            stamps.push_back(stamp);
        }
        return stamps;
    }

    // Where the players of this test write their sound.
    std::string WaveOutputPath() const { return PathJoin(m_Folder, "out.wav"); }

    // The rate the fixture's wave driver writes at.
    static const int kWaveRate = 44100;
    // How far past the stamp of what ended a sound (its stop, its mute, its
    // last frame played) the file may still hold it: what the device queues,
    // 24 blocks of 1024 frames. An idle run heard a muted source 2816 frames
    // past the mute's stamp, OpenAL taking the gain at a later update.
    static constexpr double kDeviceQueueSeconds = 24 * 1024.0 / kWaveRate;
    // Where a stamp lies in the wave file, in seconds from its start: the
    // audio output's clock, which for the wave driver counts the frames
    // written, however far the writer falls behind the wall clock; NAN for
    // a stamp printed without sound.
    static double WaveSecondsOf(const PlayStamp& stamp)
    {
        return stamp.audioClock < 0 ? NAN : double(stamp.audioClock) / kWaveRate;
    }

    std::string m_Folder;

private:
    std::string m_FolderPrefix;
};
