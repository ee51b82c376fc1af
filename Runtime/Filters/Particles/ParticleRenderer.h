#pragma once
// Draws the particles of the emitter on its game object.
#include <vector>

#include "Runtime/Serialize/SerializeMacros.h"

#include "Runtime/Camera/Renderer.h"
#include "Runtime/Filters/Particles/ParticleQuads.h"
#include "Runtime/Math/Rect.h"

// The atlas rectangles of x by y tiles, left to right and rows from the top
// of the texture down; none for a single tile. The product is taken in 64
// bits: above 65536 rectangles (tile counts from a damaged file) there are
// none, with an error.
void GenerateParticleUVRects(int xTile, int yTile, std::vector<Rectf>& rects);

class ParticleEmitter;

class ParticleRenderer : public Renderer
{
    DECLARE_OBJECT_CLASS(ParticleRenderer, Renderer, 26)
    DECLARE_OBJECT_SERIALIZE()
public:
    enum RenderMode
    {
        kBillboard = 0,
        kForwardStretch = 1,
        kSortedBillboard = 2,
        kTrailStretch = 3,
        kHorizontalQuad = 4,
        kUprightQuad = 5,
    };
    struct UVAnimation
    {
        int xTile = 1;
        int yTile = 1;
        float cycles = 1.0f;
        static const char* GetTypeString() { return "UVAnimation"; }
        template <class TransferFunction>
        void Transfer(TransferFunction& transfer);
    };

    ParticleRenderer(BaseAllocator* allocator, ObjectCreationMode mode);
    void Awake(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    void Reset() override;
    // In the scene exactly while the emitter has particles.
    void UpdateSceneNode() override;

    // Every particle as a camera-space quad through the dynamic vertex
    // buffer, drawn with an identity view matrix; the subset is ignored.
    void Render(int subsetIndex, const ChannelAssigns& channels) override;
    void GetLocalAABB(AABB& aabb) override { GetBounds(aabb, false); }
    void GetWorldAABB(AABB& aabb) override { GetBounds(aabb, true); }

    void GenerateUVRects() { GenerateParticleUVRects(m_UVAnimation.xTile, m_UVAnimation.yTile, m_UVRects); }
    const std::vector<Rectf>& GetUVRects() const { return m_UVRects; }
    // Replaces the frame list; a count whose byte size overflows leaves it empty.
    void SetUVRects(const Rectf* rects, size_t count);

    float m_CameraVelocityScale = 0;
    int m_StretchParticles = kBillboard;
    float m_LengthScale = 2.0f;
    float m_VelocityScale = 0;
    float m_MaxParticleSize = 0.25f;
    UVAnimation m_UVAnimation;

private:
    ParticleEmitter* GetEmitter();
    // The particles' box padded for their size, in the simulation space.
    bool GetSimulationBox(MinMaxBox& box, bool& worldSpace);
    void GetBounds(AABB& aabb, bool world);

    std::vector<Rectf> m_UVRects;
};

