#include "Runtime/Filters/Particles/ParticleRenderer.h"

#include <cstdint>
#include <cstdio>

#include "Runtime/Utilities/LogAssert.h"

IMPLEMENT_OBJECT_CLASS(ParticleRenderer)

namespace
{
const int64_t kMaxUVRects = 65536;
}

void GenerateParticleUVRects(int xTile, int yTile, std::vector<Rectf>& rects)
{
    rects.clear();
    if (xTile < 1)
        xTile = 1;
    if (yTile < 1)
        yTile = 1;
    const int64_t count = int64_t(xTile) * int64_t(yTile);
    if (count > kMaxUVRects)
    {
        char message[160];
        std::snprintf(message, sizeof(message),
                      "Particle renderer: %d x %d atlas tiles are more than %d frames; the atlas animation is off.",
                      xTile, yTile, int(kMaxUVRects));
        ErrorString(message);
        return;
    }
    if (count == 1)
        return;
    rects.reserve(size_t(count));
    for (int i = 0; i < int(count); ++i)
    {
        int row = i / xTile;
        int column = i - row * xTile;
        rects.push_back(Rectf(float(column) / float(xTile), 1.0f - 1.0f / float(yTile) - float(row) / float(yTile),
                              1.0f / float(xTile), 1.0f / float(yTile)));
    }
}

int ParticleUVFrame(int rectCount, float cycles, float energy, float startEnergy)
{
    if (rectCount <= 0)
        return 0;
    const float frames = float(rectCount) * cycles;
    const int64_t n = frames > 0 && frames < 2e9f ? int64_t(frames) : 0;
    const float k = frames > 0 && frames < 2e9f ? frames / 1.001f : 0.0f;
    float life = energy / (startEnergy != 0 ? startEnergy : 1.0f);
    if (!(life > 0))
        life = 0;
    if (life > 1)
        life = 1;
    int64_t frame = n - int64_t(k * life) - 1;
    frame %= rectCount;
    if (frame < 0)
        frame += rectCount;
    return int(frame);
}
