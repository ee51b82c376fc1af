// The player's checks of the data folder's files against Managed/digests
// (each file read and hashed with libcrypto's SHA-256), against reading the
// same files' bytes with fread into one buffer. The ratio is the hashing's
// own cost over the reading. Two sets of files: what the start-up checks
// (every file not checked as it is opened: the assemblies, their symbols,
// the runtime's configuration, the constants and the manifest; then
// "mainData", the first level's shared assets and the built-in resources)
// and what one level load adds (the level's file and its shared assets,
// here Chapter00's, the largest level of the game). With the files in the
// page cache, as on every start but the first after a boot.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "Runtime/Startup/GameFileChecks.h"
#include "Runtime/Utilities/GameFileDigests.h"
#include "Runtime/Utilities/PathNameUtility.h"

namespace
{
std::vector<std::string> StartUpFiles(const GameFileDigests& digests)
{
    std::vector<std::string> names;
    for (const std::string& name : digests.ListedNames())
        if (!IsSerializedGameFileName(name))
            names.push_back(name);
    names.insert(names.end(), {"mainData", "sharedassets0.assets", "nivex default resources"});
    return names;
}

std::vector<std::string> LevelFiles(const GameFileDigests&)
{
    return {"level2", "sharedassets3.assets"};
}

typedef std::vector<std::string> (*FileSet)(const GameFileDigests&);

int64_t ReadAll(const std::vector<std::string>& names, std::vector<char>& buffer)
{
    int64_t total = 0;
    for (const std::string& name : names)
    {
        FILE* file = std::fopen(PathJoin(NIVEX_GAME_DATA_FOLDER, name).c_str(), "rb");
        if (file == nullptr)
            return -1;
        for (size_t got; (got = std::fread(buffer.data(), 1, buffer.size(), file)) > 0;)
            total += int64_t(got);
        std::fclose(file);
    }
    return total;
}

bool AllMatch(const GameFileDigests& digests, const std::vector<std::string>& names)
{
    bool match = true;
    for (const std::string& name : names)
        match = digests.Check(name) == GameFileDigests::kDigestMatches && match;
    return match;
}

void GameFileDigestCheck(benchmark::State& state, FileSet set)
{
    GameFileDigests digests;
    digests.Read(NIVEX_GAME_DATA_FOLDER);
    const std::vector<std::string> names = set(digests);
    std::vector<char> buffer(64 * 1024);
    const int64_t bytes = ReadAll(names, buffer);
    if (!digests.IsRead() || bytes <= 0 || !AllMatch(digests, names))
        return state.SkipWithError("the game's data folder has no sound digest list");
    for (auto _ : state)
        benchmark::DoNotOptimize(AllMatch(digests, names));
    state.SetBytesProcessed(state.iterations() * bytes);
    state.counters["files"] = double(names.size());
}

// The same bytes read in the same 64 KiB pieces, nothing done with them.
void GameFileDigestBaselineFread(benchmark::State& state, FileSet set)
{
    GameFileDigests digests;
    digests.Read(NIVEX_GAME_DATA_FOLDER);
    const std::vector<std::string> names = set(digests);
    std::vector<char> buffer(64 * 1024);
    const int64_t bytes = ReadAll(names, buffer);
    if (bytes <= 0)
        return state.SkipWithError("the game's data folder is incomplete");
    for (auto _ : state)
        benchmark::DoNotOptimize(ReadAll(names, buffer));
    state.SetBytesProcessed(state.iterations() * bytes);
}

BENCHMARK_CAPTURE(GameFileDigestCheck, StartUp, &StartUpFiles)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(GameFileDigestBaselineFread, StartUp, &StartUpFiles)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(GameFileDigestCheck, Level, &LevelFiles)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(GameFileDigestBaselineFread, Level, &LevelFiles)->Unit(benchmark::kMillisecond);
} // namespace
