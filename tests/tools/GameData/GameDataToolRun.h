#pragma once
// The builder run as a user runs it, a process of its own: its status and
// everything it printed; and the small files its tests write around it.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "Runtime/Utilities/GameFileDigests.h"
#include "Support/ShellCommand.h"

struct RunResult
{
    int status;
    std::string output;
};

// The arguments are the test's own fixed paths, quoted by the caller.
inline RunResult RunTool(const std::string& arguments, const std::string& tool = NIVEX_GAME_DATA_TOOL)
{
    RunResult result{-1, ""};
    result.status = RunShellCommand("\"" + tool + "\" " + arguments, result.output);
    return result;
}

inline void WriteFile(const std::filesystem::path& path, const std::string& text)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

inline std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

inline std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line);
    return lines;
}

// A data folder as an earlier build left it, in small: the builder's mark,
// a level file and an assembly, and the digest list naming them with their
// digests.
inline void WriteEarlierBuild(const std::filesystem::path& out)
{
    WriteFile(out / "mainData", "old");
    WriteFile(out / "Managed" / "Assembly-CSharp.dll", "old assembly");
    WriteFile(out / "build-manifest.json", "{}\n");
    std::string error;
    WriteGameFileDigests(out.string(), (out / "Managed").string(), (out / "Managed" / "digests").string(), error);
}
