#pragma once
// Draws the particles of the emitter on its game object.
#include <vector>

#include "Runtime/Camera/Renderer.h"
#include "Runtime/Math/Rect.h"

class ParticleRenderer : public Renderer
{
    DECLARE_OBJECT_CLASS(ParticleRenderer, Renderer, 26)
public:
    ParticleRenderer(BaseAllocator* allocator, ObjectCreationMode mode) : Renderer(allocator, mode)
    {
        // Nothing is drawn yet: the renderer stays out of the scene.
        m_Drawable = false;
    }
    void Render(int, const ChannelAssigns&) override {}
    void GetLocalAABB(AABB& aabb) override { aabb = AABB::zero; }
};

// The atlas rectangles of x by y tiles, left to right and rows from the top
// of the texture down; none for a single tile. The product is taken in 64
// bits: above 65536 rectangles (tile counts from a damaged file) there are
// none, with an error.
void GenerateParticleUVRects(int xTile, int yTile, std::vector<Rectf>& rects);

// The atlas frame a particle shows: frame 0 at birth, running through the
// rectangles "cycles" times as the energy falls to 0. The life fraction is
// clamped to 0..1 (a start energy of 0 counts as 1) and the frame wraps as a
// signed value, so -1 is the last frame.
int ParticleUVFrame(int rectCount, float cycles, float energy, float startEnergy);
