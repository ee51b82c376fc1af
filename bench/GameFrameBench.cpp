// The whole game's frames, the player timed as a child process on the
// game's data (headless, fixed frame time, seed 1, fresh preferences):
// bench-crowd.play times 300 frames of the first chapter with no unit (the
// baseline) and 120 frames of the crowd level with its 40 runners out. The
// row reports the crowd's frames per second and its median frame against
// the empty level's as a ratio; the iteration's time is the player's whole
// run. s1-first-win.play, the first win from a first start, gives the
// whole game's wall time and frames per second.

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <regex>
#include <string>

#include "game/GamePlayRun.h"

namespace fs = std::filesystem;

namespace
{
// The player's run of the play on a preferences file that starts empty, and
// its wall time.
GamePlayRun RunPlay(const std::string& play, double& seconds)
{
    const fs::path work = fs::current_path() / "game-frame-bench";
    const fs::path prefs = work / "player.prefs";
    fs::create_directories(work);
    fs::remove(prefs);
    const auto start = std::chrono::steady_clock::now();
    const GamePlayRun run = RunGamePlay(std::string(NIVEX_GAME_PLAYS) + "/" + play, work / "shots", "0.0333333",
                                        "--seed 1 --prefs \"" + prefs.string() + "\"");
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return run;
}

// The median of a "frames NAME: N frames, median M ms, p95 P ms" line, or -1.
double MedianOf(const std::string& output, const std::string& name)
{
    std::smatch match;
    const std::regex line("\nframes " + name + ": [0-9]+ frames, median ([0-9.]+) ms, p95 ([0-9.]+) ms");
    return std::regex_search(output, match, line) ? std::stod(match[1]) : -1.0;
}

// The frame the run ended at, from its "play SCRIPT: done at frame F" line,
// or -1.
int FramesOf(const std::string& output)
{
    std::smatch match;
    return std::regex_search(output, match, std::regex(": done at frame ([0-9]+)\n")) ? std::stoi(match[1]) : -1;
}
} // namespace

static void BM_CrowdAgainstEmptyLevel(benchmark::State& state)
{
    double empty = 0.0, crowd = 0.0;
    for (auto _ : state)
    {
        double seconds = 0.0;
        const GamePlayRun run = RunPlay("bench-crowd.play", seconds);
        if (!run.passed)
        {
            const size_t from = run.output.size() > 2000 ? run.output.size() - 2000 : 0;
            return state.SkipWithError(("the crowd play failed: " + run.output.substr(from)).c_str());
        }
        empty = MedianOf(run.output, "empty");
        crowd = MedianOf(run.output, "crowd");
        if (empty <= 0.0 || crowd <= 0.0)
            return state.SkipWithError("the play printed no frame times");
        state.SetIterationTime(seconds);
    }
    state.counters["empty_median_ms"] = empty;
    state.counters["crowd_median_ms"] = crowd;
    state.counters["crowd_fps"] = 1000.0 / crowd;
    state.counters["crowd_vs_empty"] = crowd / empty;
}
BENCHMARK(BM_CrowdAgainstEmptyLevel)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

// The first win from a first start (s1-first-win.play): the language, the
// story, a new profile, the menu, the tutorial and a won stage. The row
// reports the run's wall time and its frames per second over the whole run.
static void BM_FirstWin(benchmark::State& state)
{
    double seconds = 0.0;
    int frames = 0;
    for (auto _ : state)
    {
        const GamePlayRun run = RunPlay("s1-first-win.play", seconds);
        if (!run.passed)
        {
            const size_t from = run.output.size() > 2000 ? run.output.size() - 2000 : 0;
            return state.SkipWithError(("the first win failed: " + run.output.substr(from)).c_str());
        }
        frames = FramesOf(run.output);
        if (frames <= 0)
            return state.SkipWithError("the play printed no end frame");
        state.SetIterationTime(seconds);
    }
    state.counters["wall_s"] = seconds;
    state.counters["frames"] = frames;
    state.counters["fps"] = double(frames) / seconds;
}
BENCHMARK(BM_FirstWin)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);
