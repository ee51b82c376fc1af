// The game's level loads as the player does them, timed as a child process
// on the game's data (headless, fixed frame time, seed 1, fresh
// preferences) by bench-load.play's stamps (each load-level and wait-log
// match prints its wall-clock time from the player's start):
// - startup_to_menu_s: from the player's start to the end of the menu's
//   first frame (the menu asked for before the first frame);
// - engine_start_s: from the player's start to its first frame, the
//   baseline: the engine's start-up without any level change of the game;
// - first_chapter_s: the first chapter from its load-level to the HUD's
//   start line, with the menu left behind;
// - chapter_change_s: the change from the first chapter to the second, the
//   same way;
// - process_s: the whole run as the benchmark sees it (the iteration's time).
// Each ratio is taken against engine_start_s of the same run.

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <regex>
#include <string>

#include "game/GamePlayRun.h"

namespace fs = std::filesystem;

namespace
{
// The seconds of every "play SCRIPT:LINE: frame F, S s" stamp (with sound
// on, the audio clock follows), by line.
std::map<int, double> StampsOf(const std::string& output)
{
    std::map<int, double> stamps;
    const std::regex stamp(":([0-9]+): frame [0-9]+, ([0-9.]+) s[,\n]");
    for (std::sregex_iterator it(output.begin(), output.end(), stamp), end; it != end; ++it)
        stamps[std::stoi((*it)[1])] = std::stod((*it)[2]);
    return stamps;
}
} // namespace

static void BM_StartupAndChapterChange(benchmark::State& state)
{
    // The play's lines whose stamps are read.
    const int menuAsked = 6, firstChapterAsked = 8, firstChapterStarts = 9, changeAsked = 11, changeStarts = 12;
    std::map<int, double> stamps;
    for (auto _ : state)
    {
        const fs::path work = fs::current_path() / "game-load-bench";
        const fs::path prefs = work / "player.prefs";
        fs::create_directories(work);
        fs::remove(prefs);
        const auto start = std::chrono::steady_clock::now();
        const GamePlayRun run =
            RunGamePlay(std::string(NIVEX_GAME_PLAYS) + "/bench-load.play", work / "shots", "0.0333333",
                        "--seed 1 --prefs \"" + prefs.string() + "\"");
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!run.passed)
        {
            const size_t from = run.output.size() > 2000 ? run.output.size() - 2000 : 0;
            return state.SkipWithError(("the load play failed: " + run.output.substr(from)).c_str());
        }
        stamps = StampsOf(run.output);
        for (int line : {menuAsked, firstChapterAsked, firstChapterStarts, changeAsked, changeStarts})
        {
            if (stamps.count(line) == 0)
                return state.SkipWithError(("no stamp of the play's line " + std::to_string(line)).c_str());
        }
        state.SetIterationTime(seconds);
        state.counters["process_s"] = seconds;
    }
    const double engineStart = stamps[menuAsked];
    const double menu = stamps[firstChapterAsked];
    const double firstChapter = stamps[firstChapterStarts] - stamps[firstChapterAsked];
    const double change = stamps[changeStarts] - stamps[changeAsked];
    state.counters["engine_start_s"] = engineStart;
    state.counters["startup_to_menu_s"] = menu;
    state.counters["first_chapter_s"] = firstChapter;
    state.counters["chapter_change_s"] = change;
    state.counters["menu_vs_engine_start"] = menu / engineStart;
    state.counters["change_vs_engine_start"] = change / engineStart;
}
BENCHMARK(BM_StartupAndChapterChange)->UseManualTime()->Iterations(1)->Repetitions(5)->Unit(benchmark::kSecond);
