#pragma once
// A small game of the examples run as a user runs it: built by the one
// command into a fresh work folder's GameData, then played headless under a
// play script at a fixed frame time, its shots in the work folder's shots/.

#include <filesystem>
#include <string>

#include "tools/GameData/GameDataToolRun.h"

namespace ExampleGame
{
inline std::string Quoted(const std::filesystem::path& path)
{
    return "\"" + path.string() + "\"";
}

// An empty work folder below the test's working folder, with shots/ in it.
inline std::filesystem::path FreshWorkFolder(const std::string& name)
{
    const std::filesystem::path work = std::filesystem::current_path() / name;
    std::filesystem::remove_all(work);
    std::filesystem::create_directories(work / "shots");
    return work;
}

inline RunResult Build(const std::filesystem::path& work, const std::filesystem::path& content,
                       const std::filesystem::path& scripts)
{
    return RunTool("build " + Quoted(content) + " --scripts " + Quoted(scripts) + " --out " +
                   Quoted(work / "GameData"));
}

// size as the player takes it ("160x120"); prefs is the run's preferences file.
inline RunResult Play(const std::filesystem::path& work, const std::string& size, const std::filesystem::path& play,
                      const std::filesystem::path& prefs)
{
    return RunTool("--headless --size " + size + " --frame-time 0.0333333 --prefs " + Quoted(prefs) + " --shots " +
                       Quoted(work / "shots") + " --play " + Quoted(play) + " " + Quoted(work / "GameData"),
                   NIVEX_PLAYER_PATH);
}
} // namespace ExampleGame
