#pragma once
// The device's frame statistics: the state changes it issued and skipped,
// what it drew, the screen memory, and the frame timer the shell starts.
// The change and draw groups are zeroed at the start of every frame; memory
// and timing are kept.

#include <cstdint>

// Draw timing in ticks: nanoseconds of the SecondsSinceStartup clock.
uint64_t GfxTicksNow();

enum GfxChangeCounter
{
    kGfxChangeTexture = 3,       // texture binds and unit disables
    kGfxChangeRenderTarget = 4,  // render-target switches
    kGfxChangeVBOUpload = 5,     // vertex-buffer uploads
    kGfxChangeVBOUploadBytes = 6,
    kGfxChangeCounterCount = 9,
};

struct GfxDeviceStats
{
    struct DrawStats
    {
        int calls = 0;
        int triangles = 0;   // as the caller reports them
        int primitives = 0;  // what the draw itself drew
        int vertices = 0;
        int batches = 0;
        int batchedObjects = 0;
        int batchedTriangles = 0;
        int batchedVertices = 0;
        uint64_t drawTicks = 0;
        uint64_t batchedDrawTicks = 0;
        uint64_t unusedTicks = 0;
        uint64_t clearTicks = 0;
    };
    struct MemoryStats
    {
        int screenWidth = 0;
        int screenHeight = 0;
        int screenSamples = 0;
        int screenBytes = 0;
        int renderTextureBytes = 0;
    };
    struct FrameTimer
    {
        double startTime = 0.0;
        float accumulated = 0.0f;
        bool running = false;
    };

    int changesIssued[kGfxChangeCounterCount] = {};
    int changesSkipped[kGfxChangeCounterCount] = {};
    DrawStats draw;
    MemoryStats memory;
    FrameTimer timer;

    // Three per-pixel byte counts p, q, r: bytes = w * h * (q + (p + r) * max(samples, 1)).
    void SetScreenMemory(int width, int height, int p, int q, int r, int samples);
    // Start records the time and runs the timer; stop adds the elapsed time.
    void MeasureTime(bool start);
    // Zeroes the change and draw groups.
    void ResetFrame();
    // One draw: the caller's triangles, what the draw drew, its vertices and ticks.
    void AddDrawCall(int triangles, int primitives, int vertices, uint64_t ticks);
};
