#pragma once
// The player as a child process of a test, its output collected as it
// comes; optionally traced, stopping at each rename its main thread makes.

#include <linux/filter.h>
#include <linux/seccomp.h>
#include <signal.h>
#include <stddef.h>
#include <sys/prctl.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Installed in the child before it becomes the player: every rename asks
// its tracer first.
inline bool TraceRenames()
{
    struct sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_rename, 3, 0),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_renameat, 2, 0),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_renameat2, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_TRACE),
    };
    struct sock_fprog program = {sizeof(filter) / sizeof(filter[0]), filter};
    return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

// The player as a child process whose output is collected as it comes.
class PlayerChild
{
public:
    ~PlayerChild()
    {
        if (m_Pid > 0)
        {
            kill(m_Pid, SIGKILL);
            waitpid(m_Pid, nullptr, 0);
        }
        if (m_Reader.joinable())
            m_Reader.join();
    }

    // Traced: the child stops at its exec and, from then on, at each rename
    // its main thread makes (the others' renames fail).
    bool Start(std::vector<std::string> arguments, bool traced)
    {
        int out[2];
        if (pipe(out) != 0)
            return false;
        m_Pid = fork();
        if (m_Pid == 0)
        {
            dup2(out[1], STDOUT_FILENO);
            dup2(out[1], STDERR_FILENO);
            close(out[0]);
            close(out[1]);
            // Mesa's shader cache renames its files from worker threads.
            setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);
            if (traced && (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0 || !TraceRenames()))
                _exit(126);
            std::vector<char*> argv;
            for (std::string& argument : arguments)
                argv.push_back(&argument[0]);
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
        close(out[1]);
        m_Reader = std::thread([this, fd = out[0]] {
            char buffer[4096];
            for (ssize_t got; (got = read(fd, buffer, sizeof(buffer))) > 0;)
            {
                std::lock_guard<std::mutex> lock(m_Mutex);
                m_Output.append(buffer, size_t(got));
                m_Changed.notify_all();
            }
            close(fd);
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_Ended = true;
            m_Changed.notify_all();
        });
        return m_Pid > 0;
    }

    // Waits for the texts in the output, each after the one before; false
    // when the output ends first or a minute passes.
    bool WaitForLines(const std::vector<std::string>& lines)
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        return m_Changed.wait_for(lock, std::chrono::minutes(1), [&] {
            size_t at = 0;
            for (const std::string& line : lines)
            {
                at = m_Output.find(line, at);
                if (at == std::string::npos)
                    return m_Ended;
                at += line.size();
            }
            return true;
        }) && !m_Ended;
    }
    bool WaitForLine(const std::string& line) { return WaitForLines({line}); }

    void Kill() { kill(m_Pid, SIGKILL); }

    // Its wait status once it has ended, and all it printed.
    int Wait()
    {
        int status = 0;
        waitpid(m_Pid, &status, 0);
        m_Pid = -1;
        m_Reader.join();
        return status;
    }

    // Its wait status once it has ended within `limit`; false when it is
    // still running then.
    bool WaitWithin(std::chrono::milliseconds limit, int& status)
    {
        const auto until = std::chrono::steady_clock::now() + limit;
        for (;;)
        {
            const pid_t ended = waitpid(m_Pid, &status, WNOHANG);
            if (ended == m_Pid)
            {
                m_Pid = -1;
                m_Reader.join();
                return true;
            }
            if (ended < 0 || std::chrono::steady_clock::now() >= until)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    // Its tracer reaped it: what it printed is complete once its output ends.
    void Reaped()
    {
        m_Pid = -1;
        m_Reader.join();
    }

    pid_t Pid() const { return m_Pid; }
    std::string Output()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Output;
    }

private:
    pid_t m_Pid = -1;
    std::thread m_Reader;
    std::mutex m_Mutex;
    std::condition_variable m_Changed;
    std::string m_Output;
    bool m_Ended = false;
};
