#pragma once
// The managed test data the build lays out beside the fuzz executables
// (tests/managed/Data), for the targets that start the managed runtime.

#include <unistd.h>

#include <string>

inline std::string ManagedTestDataBesideExecutable()
{
    char path[4096];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
    if (length <= 0)
        return std::string();
    std::string executable(path, size_t(length));
    const size_t slash = executable.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string(".") : executable.substr(0, slash);
    return folder + "/../tests/managed/Data";
}
