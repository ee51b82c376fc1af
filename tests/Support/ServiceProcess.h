#pragma once
// A service program of tools/NetServices run as a child process on the
// loopback address with an ephemeral port: started with its options, its
// "READY <port>" line read from its output, ended by its pid.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

class ServiceProcess
{
public:
    ServiceProcess() = default;
    ServiceProcess(const ServiceProcess&) = delete;
    ServiceProcess& operator=(const ServiceProcess&) = delete;
    ~ServiceProcess() { Stop(); }

    // True once the program said it is ready; its port is then known.
    bool Start(const std::string& program, std::vector<std::string> options)
    {
        int out[2];
        if (pipe(out) != 0)
            return false;
        options.insert(options.begin(), {program, "--port", "0", "--lifetime", "60"});
        m_Pid = fork();
        if (m_Pid == 0)
        {
            dup2(out[1], STDOUT_FILENO);
            close(out[0]);
            close(out[1]);
            std::vector<char*> argv;
            for (std::string& option : options)
                argv.push_back(&option[0]);
            argv.push_back(nullptr);
            execv(program.c_str(), argv.data());
            _exit(127);
        }
        close(out[1]);
        FILE* stream = fdopen(out[0], "r");
        char line[64] = {0};
        bool ready = stream != nullptr && std::fgets(line, sizeof(line), stream) != nullptr &&
                     std::sscanf(line, "READY %d", &m_Port) == 1;
        if (stream != nullptr)
            std::fclose(stream);
        return ready && m_Port > 0;
    }
    // SIGTERM, then the exit status (0 when it ended cleanly).
    int Stop()
    {
        if (m_Pid <= 0)
            return m_Status;
        kill(m_Pid, SIGTERM);
        int status = 0;
        waitpid(m_Pid, &status, 0);
        m_Pid = -1;
        m_Status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return m_Status;
    }
    uint16_t Port() const { return uint16_t(m_Port); }

private:
    pid_t m_Pid = -1;
    int m_Port = 0;
    int m_Status = -1;
};
