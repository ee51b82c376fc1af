#pragma once
// Players run side by side on one data folder whose script takes its role
// (server or client) from the environment; each runs as a child process with
// its output in a file, and ends by itself or is ended by its pid at the
// test's deadline.

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "ScriptedPlayerFixture.h"
#include "Runtime/Utilities/File.h"

struct NetworkPlayerProcess
{
    pid_t pid = -1;
    std::string outputPath;
    bool finished = false;
    int status = -1;
};

class NetworkPlayersFixture : public ScriptedPlayerFixture
{
protected:
    NetworkPlayersFixture(const char* scriptClass, const char* scriptSource)
        : ScriptedPlayerFixture("nivex-player-network", scriptClass, scriptSource)
    {
    }

    void SetUp() override
    {
        ScriptedPlayerFixture::SetUp();
        if (IsSkipped())
            return;
        m_Data = PathJoin(m_Folder, "Data");
        CreateDirectory(m_Data);
        ASSERT_TRUE(MakeManagedFolder(m_Data));
        ASSERT_TRUE(WriteMainData(m_Data));
    }

    void TearDown() override
    {
        for (NetworkPlayerProcess& process : m_Processes)
            Kill(process);
        ScriptedPlayerFixture::TearDown();
    }

    std::string FilePath(const std::string& name) const { return PathJoin(m_Folder, name); }

    // Starts a player with these variables added to its environment and a
    // preferences file of its own: a second player on one file would not start.
    size_t Start(const std::string& name, const std::map<std::string, std::string>& environment)
    {
        NetworkPlayerProcess process;
        process.outputPath = FilePath(name + ".out");
        const std::string prefs = FilePath(name + ".prefs");
        pid_t pid = fork();
        if (pid == 0)
        {
            int out = open(process.outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(out, 1);
            dup2(out, 2);
            for (const auto& entry : environment)
                setenv(entry.first.c_str(), entry.second.c_str(), 1);
            execl(NIVEX_PLAYER_PATH, NIVEX_PLAYER_PATH, "--headless", "--frames", "20000", "--frame-time", "0.02",
                  "--prefs", prefs.c_str(), m_Data.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        process.pid = pid;
        m_Processes.push_back(process);
        return m_Processes.size() - 1;
    }

    // Waits for the player to end by itself; ends it by its pid past the deadline.
    std::string Finish(size_t index, int deadlineSeconds)
    {
        NetworkPlayerProcess& process = m_Processes[index];
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(deadlineSeconds);
        while (!process.finished && std::chrono::steady_clock::now() < deadline)
        {
            int status = 0;
            if (waitpid(process.pid, &status, WNOHANG) == process.pid)
            {
                process.finished = true;
                process.status = status;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        EXPECT_TRUE(process.finished) << "player " << index << " did not end by itself";
        Kill(process);
        return Output(index);
    }

    // True when the player ended by itself with status 0.
    bool EndedCleanly(size_t index) const
    {
        const NetworkPlayerProcess& process = m_Processes[index];
        return process.finished && process.status != -1 && WIFEXITED(process.status) &&
               WEXITSTATUS(process.status) == 0;
    }

    std::string Output(size_t index) const
    {
        std::string text;
        ReadStringFromFile(text, m_Processes[index].outputPath);
        return text;
    }

    void Kill(NetworkPlayerProcess& process)
    {
        if (process.finished || process.pid <= 0)
            return;
        kill(process.pid, SIGKILL);
        int status = 0;
        waitpid(process.pid, &status, 0);
        process.finished = true;
    }

    // Waits until the file exists (bounded).
    bool WaitForFile(const std::string& path, int timeoutSeconds)
    {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
        while (std::chrono::steady_clock::now() < deadline)
        {
            if (FileExists(path))
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    std::string m_Data;
    std::vector<NetworkPlayerProcess> m_Processes;
};
