// A 640 x 480 movie (30 frames with grain, MPEG-4 in MP4, made at start by
// the fixture writer) decoded to RGBA frames by the movie reader alone, against the same
// decoding with every frame drawn as the shell draws it while a movie
// plays (uploaded into the frame's texture and drawn on a 640 x 480
// headless surface, aspect fit, the GPU waited for). Both count frames per
// second; the draw must cost no more than the decode, so the second runs at
// half the first's rate or better. Each drawn frame is flushed, as the
// shell's present of every repaint does.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "Platform/GL/EGLHeadlessSurface.h"
#include "Platform/GL/HeadlessGfxDevice.h"
#include "Platform/Movie/MovieFixtureWriter.h"
#include "Platform/Movie/MovieReader.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/opengles/GLESFunctions.h"
#include "Runtime/Graphics/MovieFrameDrawer.h"

namespace
{
const int kWidth = 640;
const int kHeight = 480;
const int kFrames = 30;

struct BenchMovie
{
    std::vector<uint8_t> bytes;
    std::string error;
    EGLHeadlessSurface surface;
    GfxDevice* device = nullptr;

    BenchMovie()
    {
        MovieFixture movie;
        movie.width = kWidth;
        movie.height = kHeight;
        movie.framesPerSecond = 30;
        movie.stripeWidth = 64;
        movie.grain = true;
        movie.toneFrequency = 0.0;
        for (int i = 0; i < kFrames; ++i)
            movie.frameColors.push_back({{uint8_t(i * 8), uint8_t(255 - i * 8), 128}});
        EncodeMovieFixture(movie, bytes, error);
        setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);
        device = CreateHeadlessGfxDevice(surface, kWidth, kHeight);
    }
};

BenchMovie& Bench()
{
    static BenchMovie bench;
    return bench;
}

void DecodeMovie(benchmark::State& state, bool draw)
{
    BenchMovie& bench = Bench();
    if (bench.bytes.empty() || (draw && bench.device == nullptr))
    {
        state.SkipWithError(bench.bytes.empty() ? "no movie" : "no headless context");
        return;
    }
    MovieFrameDrawer drawer;
    const float background[4] = {0, 0, 0, 1};
    int64_t frames = 0;
    int serial = 0;
    for (auto _ : state)
    {
        MovieReaderSettings settings;
        settings.audioSampleRate = 0;
        MovieReader reader;
        std::string error;
        if (!reader.OpenMemory(bench.bytes.data(), bench.bytes.size(), settings, error))
        {
            state.SkipWithError(error.c_str());
            return;
        }
        std::vector<float> sound;
        MovieVideoFrame frame;
        for (;;)
        {
            MovieReader::Step step = reader.ReadNext(frame, sound, error);
            if (step != MovieReader::kStepVideoFrame)
                break;
            ++frames;
            if (!draw)
                continue;
            drawer.Draw(frame.rgba.data(), frame.width, frame.height, ++serial, background, 1, kWidth, kHeight);
            // Where the shell presents each repaint.
            GLES().Flush();
        }
        if (draw)
            GLES().Finish();
    }
    state.SetItemsProcessed(frames);
    state.counters["frames/s"] = benchmark::Counter(double(frames), benchmark::Counter::kIsRate);
}

void BM_MovieDecode(benchmark::State& state)
{
    DecodeMovie(state, false);
}
BENCHMARK(BM_MovieDecode)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MovieDecodeAndDraw(benchmark::State& state)
{
    DecodeMovie(state, true);
}
BENCHMARK(BM_MovieDecodeAndDraw)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace
