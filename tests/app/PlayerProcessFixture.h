#pragma once
// Runs the built player as a program and keeps what it printed and how it
// ended, from a temporary folder of the test's own.

#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <string>

#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/PathNameUtility.h"

struct PlayerRun
{
    bool exited = false; // false when it died of a signal
    int status = -1;
    std::string output; // stdout and stderr together
};

class PlayerProcessFixture : public ::testing::Test
{
protected:
    // folderPattern is a mkdtemp pattern, ending in "XXXXXX".
    explicit PlayerProcessFixture(const char* folderPattern) : m_FolderPattern(folderPattern) {}

    void SetUp() override
    {
        std::string pattern = m_FolderPattern;
        ASSERT_NE(mkdtemp(&pattern[0]), nullptr);
        m_Folder = pattern;
        // Preferences go to the test's folder, not the user's.
        setenv("XDG_DATA_HOME", PathJoin(m_Folder, "xdg").c_str(), 1);
    }
    void TearDown() override { DeleteFileOrFolderRecursive(m_Folder); }

    // The player with these command-line arguments (quoted by the caller),
    // started in workingDirectory when one is given.
    static PlayerRun Run(const std::string& arguments, const std::string& workingDirectory = std::string())
    {
        PlayerRun run;
        std::string command = std::string("'") + NIVEX_PLAYER_PATH + "' " + arguments + " 2>&1";
        if (!workingDirectory.empty())
            command = "cd '" + workingDirectory + "' && " + command;
        FILE* pipe = popen(command.c_str(), "r");
        if (pipe == nullptr)
            return run;
        char buffer[4096];
        size_t count;
        while ((count = fread(buffer, 1, sizeof(buffer), pipe)) > 0)
            run.output.append(buffer, count);
        int status = pclose(pipe);
        run.exited = status != -1 && WIFEXITED(status);
        run.status = run.exited ? WEXITSTATUS(status) : -1;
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

    std::string m_Folder;

private:
    std::string m_FolderPattern;
};
