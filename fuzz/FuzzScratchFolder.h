#pragma once
// A fresh folder for the files one fuzz target's reader makes, removed at
// exit: below $TMPDIR when it is set (the test run's replays point it into
// the build tree), else below /tmp.

#include <stdlib.h>

#include <cstdlib>
#include <string>

#include "Runtime/Utilities/File.h"

inline std::string MakeFuzzScratchFolder(const std::string& prefix)
{
    static std::string folder;
    const char* base = getenv("TMPDIR");
    std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/" + prefix + "-XXXXXX";
    if (!folder.empty() || mkdtemp(&pattern[0]) == nullptr)
        return std::string();
    folder = pattern;
    std::atexit([] { DeleteFileOrFolderRecursive(folder); });
    return folder;
}
