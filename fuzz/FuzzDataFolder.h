#pragma once
// The folders the build lays out beside the fuzz executables, for the
// targets that start the managed runtime: the managed test data
// (tests/managed/Data) and the game's data folder (GameData) with the
// game's test assembly (tests/game).

#include <unistd.h>

#include <string>

inline std::string ExecutableFolder()
{
    char path[4096];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
    if (length <= 0)
        return std::string();
    std::string executable(path, size_t(length));
    const size_t slash = executable.rfind('/');
    return slash == std::string::npos ? std::string(".") : executable.substr(0, slash);
}

inline std::string ManagedTestDataBesideExecutable()
{
    return ExecutableFolder() + "/../tests/managed/Data";
}

inline std::string GameDataBesideExecutable()
{
    return ExecutableFolder() + "/../GameData";
}

inline std::string GameTestAssemblyBesideExecutable()
{
    return ExecutableFolder() + "/../tests/game/NivexGameTests.dll";
}
