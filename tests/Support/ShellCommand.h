#pragma once
// A command run through the shell as a process of its own, as a user runs
// it from a terminal: everything it printed, standard output and error
// together, and how it ended.

#include <sys/wait.h>

#include <cstdio>
#include <string>

// The command's exit status, or -1 when it could not start or a signal
// ended it; what it printed is appended to `output`.
inline int RunShellCommand(const std::string& command, std::string& output)
{
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr)
        return -1;
    char buffer[4096];
    for (size_t read; (read = fread(buffer, 1, sizeof(buffer), pipe)) > 0;)
        output.append(buffer, read);
    const int status = pclose(pipe);
    return status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
