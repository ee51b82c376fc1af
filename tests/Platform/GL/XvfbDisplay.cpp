/*
 * Runs an Xvfb process for as long as the object lives. The constructor forks and executes the
 * server, then blocks on a pipe until a whole line with the display number has come through; only
 * then does it record the process and change DISPLAY. Each failure before that point stores a
 * reason and leaves m_Pid at -1, which the destructor takes to mean that there is nothing to stop
 * or restore.
 */
#include "XvfbDisplay.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <vector>

namespace
{
const char kXvfb[] = "/usr/bin/Xvfb";
// Starting under a loaded machine can take a while; the display number is
// written once the server accepts clients.
const int kStartTimeoutMs = 60000;

// One entry of an X authority file: a length-prefixed field, big-endian.
void AppendField(std::string& out, const std::string& field)
{
    // High byte first: the 18 characters of MIT-MAGIC-COOKIE-1 are preceded by the bytes 0x00
    // 0x12.
    out += char((field.size() >> 8) & 0xFF);
    out += char(field.size() & 0xFF);
    out += field;
}

// An authority file holding one cookie for any host and display.
bool WriteCookieFile(const std::string& path)
{
    std::string entry;
    entry += char(0xFF); // FamilyWild
    entry += char(0xFF);
    AppendField(entry, "");
    AppendField(entry, "");
    AppendField(entry, "MIT-MAGIC-COOKIE-1");
    AppendField(entry, "nivex-test-cookie");
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << entry;
    // A file that never opened and a write that fails only when the buffer is emptied both come
    // out as false here.
    return bool(file.flush());
}
} // namespace

XvfbDisplay::XvfbDisplay(const XvfbOptions& options) : m_Pid(-1), m_HadDisplay(false)
{
    if (access(kXvfb, X_OK) != 0)
    {
        m_Failure = "Xvfb is not installed";
        return;
    }
    if (!options.cookieFile.empty() && !WriteCookieFile(options.cookieFile))
    {
        m_Failure = "the cookie file " + options.cookieFile + " cannot be written";
        return;
    }
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
    {
        m_Failure = "no pipe";
        return;
    }
    const pid_t pid = fork();
    if (pid < 0)
    {
        close(pipeFds[0]);
        close(pipeFds[1]);
        m_Failure = "fork failed";
        return;
    }
    if (pid == 0)
    {
        close(pipeFds[0]);
        const int devNull = open("/dev/null", O_RDWR);
        if (devNull >= 0)
        {
            dup2(devNull, STDIN_FILENO);
            dup2(devNull, STDOUT_FILENO);
            dup2(devNull, STDERR_FILENO);
        }
        // The write end stays open across execv, since pipe() sets no close-on-exec flag, so its
        // number is still valid in the server.
        const std::string fd = std::to_string(pipeFds[1]);
        const std::string screen = "640x480x" + std::to_string(options.depth);
        std::vector<const char*> arguments = {"Xvfb",      "-displayfd", fd.c_str(), "-screen", "0",
                                              screen.c_str(), "-nolisten", "tcp",     "-nolisten", "unix",
                                              "-nolock",   "-noreset"};
        if (!options.cookieFile.empty())
        {
            arguments.push_back("-auth");
            arguments.push_back(options.cookieFile.c_str());
        }
        arguments.push_back(nullptr);
        execv(kXvfb, const_cast<char* const*>(arguments.data()));
        _exit(127);
    }
    // Without this the parent would itself keep the pipe open, and a server that dies early would
    // show as a 60 second timeout instead of an end of file.
    close(pipeFds[1]);

    std::string number;
    pollfd reader = {pipeFds[0], POLLIN, 0};
    while (number.empty() || number.back() != '\n')
    {
        if (poll(&reader, 1, kStartTimeoutMs) <= 0)
            break;
        char c = 0;
        if (read(pipeFds[0], &c, 1) != 1)
            break;
        number += c;
    }
    close(pipeFds[0]);
    // A line cut short is not accepted: only the newline proves that "97" is not the start of a
    // longer number.
    if (number.empty() || number.back() != '\n')
    {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
        m_Failure = "Xvfb named no display";
        return;
    }
    number.pop_back();
    m_Pid = pid;
    const char* previous = getenv("DISPLAY");
    m_HadDisplay = previous != nullptr;
    // Copied, because the setenv below may invalidate the pointer getenv returned.
    m_PreviousDisplay = previous != nullptr ? previous : "";
    setenv("DISPLAY", (":" + number).c_str(), 1);
}

XvfbDisplay::~XvfbDisplay()
{
    if (m_Pid <= 0)
        return;
    kill(m_Pid, SIGTERM);
    waitpid(m_Pid, nullptr, 0);
    if (m_HadDisplay)
        setenv("DISPLAY", m_PreviousDisplay.c_str(), 1);
    else
        unsetenv("DISPLAY");
}
