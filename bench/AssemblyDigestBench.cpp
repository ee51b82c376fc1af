// The player's check of the data folder's assemblies against Managed/digests
// (every listed file read and hashed with libcrypto's SHA-256), against
// reading the same files' bytes with fread into one buffer. The ratio is the
// hashing's own cost over the reading; the check's time per iteration is
// what it adds to the player's start-up (with the files in the page cache,
// as on every start but the first after a boot).

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "Runtime/Mono/AssemblyDigests.h"
#include "Runtime/Utilities/PathNameUtility.h"

namespace
{
const std::string kManagedFolder = PathJoin(NIVEX_GAME_DATA_FOLDER, "Managed");

// The files the list names; empty when there is no list.
std::vector<std::string> ListedFiles()
{
    std::vector<std::string> files;
    std::ifstream list(PathJoin(kManagedFolder, kAssemblyDigestsFileName));
    for (std::string line; std::getline(list, line);)
        if (line.size() > 66)
            files.push_back(PathJoin(kManagedFolder, line.substr(66)));
    return files;
}

int64_t ReadAll(const std::vector<std::string>& files, std::vector<char>& buffer)
{
    int64_t total = 0;
    for (const std::string& path : files)
    {
        FILE* file = std::fopen(path.c_str(), "rb");
        if (file == nullptr)
            return -1;
        for (size_t got; (got = std::fread(buffer.data(), 1, buffer.size(), file)) > 0;)
            total += int64_t(got);
        std::fclose(file);
    }
    return total;
}

void AssemblyDigestCheck(benchmark::State& state)
{
    const std::vector<std::string> files = ListedFiles();
    std::vector<char> buffer(64 * 1024);
    const int64_t bytes = ReadAll(files, buffer);
    std::string damaged;
    if (files.empty() || bytes <= 0 || !CheckAssemblyDigests(kManagedFolder, damaged))
        return state.SkipWithError("the game's data folder has no sound digest list");
    for (auto _ : state)
        benchmark::DoNotOptimize(CheckAssemblyDigests(kManagedFolder, damaged));
    state.SetBytesProcessed(state.iterations() * bytes);
    state.counters["files"] = double(files.size());
}
BENCHMARK(AssemblyDigestCheck)->Unit(benchmark::kMillisecond);

// The same bytes read in the same 64 KiB pieces, nothing done with them.
void AssemblyDigestCheckBaselineFread(benchmark::State& state)
{
    const std::vector<std::string> files = ListedFiles();
    std::vector<char> buffer(64 * 1024);
    const int64_t bytes = ReadAll(files, buffer);
    if (files.empty() || bytes <= 0)
        return state.SkipWithError("the game's data folder has no digest list");
    for (auto _ : state)
        benchmark::DoNotOptimize(ReadAll(files, buffer));
    state.SetBytesProcessed(state.iterations() * bytes);
}
BENCHMARK(AssemblyDigestCheckBaselineFread)->Unit(benchmark::kMillisecond);
} // namespace
