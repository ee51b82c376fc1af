// Automatic GUI layout on the headless device: a GUI frame (the layout and
// repaint passes of the GUI manager) of a script placing 50 buttons and 50
// labels by rows and columns, against the same controls at fixed
// rectangles and against a frame of an empty OnGUI; and the four layout
// steps of a row of 1,000 items against a plain loop summing their widths.
// The repaint log: a frame of 50 buttons recorded, against the same frame
// with the log off.

#include <benchmark/benchmark.h>

#include "ManagedLoopBench.h"
#include "Runtime/GUI/GUIRepaintLog.h"

namespace
{
MonoMethod* Method(const char* name, int arguments)
{
    return ManagedLoopBench::TestMethod("GUIAutoLayoutBenchTargets", name, arguments);
}

void LayoutFrames(benchmark::State& state, int mode)
{
    ManagedLoopBench::RunGUIFrames(state, Method("MakeMenu", 1), Method("DropMenu", 1), &mode);
}

// Runs `loop` on the object `make` returns for 1,000 items.
void RowLoop(benchmark::State& state, const char* makeName, const char* loopName)
{
    MonoMethod* make = Method(makeName, 1);
    MonoMethod* loop = Method(loopName, 1);
    if (make == nullptr || loop == nullptr)
        return state.SkipWithError("the benchmark assembly did not load");
    int count = 1000;
    void* makeArgs[1] = {&count};
    MonoObject* exception = nullptr;
    MonoObject* row = mono_runtime_invoke(make, nullptr, makeArgs, &exception);
    if (row == nullptr || exception != nullptr)
        return state.SkipWithError("the row could not be made");
    uint32_t pin = mono_gchandle_new(row, 1);
    void* args[1] = {row};
    ManagedLoopBench::RunLoop(state, loop, args, nullptr, count);
    mono_gchandle_free(pin);
}
} // namespace

static void BM_GUIFrameEmpty(benchmark::State& state)
{
    LayoutFrames(state, 0);
}
BENCHMARK(BM_GUIFrameEmpty);

static void BM_GUIFrame100ControlsFixedRects(benchmark::State& state)
{
    LayoutFrames(state, 1);
}
BENCHMARK(BM_GUIFrame100ControlsFixedRects);

static void BM_GUIFrame100ControlsRowsAndColumns(benchmark::State& state)
{
    LayoutFrames(state, 2);
}
BENCHMARK(BM_GUIFrame100ControlsRowsAndColumns);

static void BM_GUIFrame50ButtonsRepaintLogOff(benchmark::State& state)
{
    GetGUIRepaintLog().SetRecording(false);
    LayoutFrames(state, 3);
}
BENCHMARK(BM_GUIFrame50ButtonsRepaintLogOff);

static void BM_GUIFrame50ButtonsRepaintLogOn(benchmark::State& state)
{
    GetGUIRepaintLog().SetRecording(true);
    LayoutFrames(state, 3);
    state.counters["entries_per_repaint"] = double(GetGUIRepaintLog().GetEntries().size());
    GetGUIRepaintLog().SetRecording(false);
}
BENCHMARK(BM_GUIFrame50ButtonsRepaintLogOn);

static void BM_SumWidthsOf1000(benchmark::State& state)
{
    RowLoop(state, "MakeWidths", "SumWidths");
}
BENCHMARK(BM_SumWidthsOf1000);

static void BM_MeasureAndPlaceRowOf1000(benchmark::State& state)
{
    RowLoop(state, "MakeRow", "MeasureAndPlace");
}
BENCHMARK(BM_MeasureAndPlaceRowOf1000);
