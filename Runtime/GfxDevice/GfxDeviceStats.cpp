/*
 * Adds draws to running totals until ResetFrame zeroes them, while timed start-to-stop spans keep
 * summing across frames.
 */
#include "Runtime/GfxDevice/GfxDeviceStats.h"

#include <algorithm>

#include "Runtime/Utilities/PlatformClock.h"

uint64_t GfxTicksNow()
{
    return uint64_t(SecondsSinceStartup() * 1e9);
}

void GfxDeviceStats::SetScreenMemory(int width, int height, int p, int q, int r, int samples)
{
    memory.screenWidth = width;
    memory.screenHeight = height;
    memory.screenSamples = samples;
    // Only p and r scale with the samples, and 0 samples count as 1: 2x2 with p=4, q=4, r=2 gives
    // 112 bytes at 4 samples, 40 at 0.
    memory.screenBytes = width * height * (q + (p + r) * std::max(samples, 1));
}

void GfxDeviceStats::MeasureTime(bool start)
{
    if (start)
    {
        timer.startTime = SecondsSinceStartup();
        timer.running = true;
    }
    else
    {
        // Subtracts in double before narrowing, so short spans stay precise however late the
        // start.
        timer.accumulated += float(SecondsSinceStartup() - timer.startTime);
    }
}

void GfxDeviceStats::ResetFrame()
{
    std::fill(changesIssued, changesIssued + kGfxChangeCounterCount, 0);
    std::fill(changesSkipped, changesSkipped + kGfxChangeCounterCount, 0);
    draw = DrawStats();
}

void GfxDeviceStats::AddDrawCall(int triangles, int primitives, int vertices, uint64_t ticks)
{
    ++draw.calls;
    draw.triangles += triangles;
    draw.primitives += primitives;
    draw.vertices += vertices;
    draw.drawTicks += ticks;
}
