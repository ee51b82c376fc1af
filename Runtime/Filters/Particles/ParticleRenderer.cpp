#include "Runtime/Filters/Particles/ParticleRenderer.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

#include "Runtime/Filters/Particles/ParticleEmitter.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfers.h"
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

template <class TransferFunction>
void ParticleRenderer::UVAnimation::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(xTile, "x Tile", kRecordedFieldFlag0x800);
    transfer.Transfer(yTile, "y Tile", kRecordedFieldFlag0x800);
    transfer.Transfer(cycles, "cycles", kRecordedFieldFlag0x800);
}

ParticleRenderer::ParticleRenderer(BaseAllocator* allocator, ObjectCreationMode mode) : Renderer(allocator, mode)
{
    // Out of the scene until the emitter has particles.
    m_Drawable = false;
}

template <class TransferFunction>
void ParticleRenderer::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    TRANSFER_BASE_CLASS(transfer);
    if (transfer.IsRemapping())
        return;
    transfer.Transfer(m_CameraVelocityScale, "m_CameraVelocityScale");
    transfer.Transfer(m_StretchParticles, "m_StretchParticles", kRecordedFieldFlag0x800);
    transfer.Transfer(m_LengthScale, "m_LengthScale", kRecordedFieldFlag0x800);
    transfer.Transfer(m_VelocityScale, "m_VelocityScale");
    transfer.Transfer(m_MaxParticleSize, "m_MaxParticleSize");
    transfer.Transfer(m_UVAnimation, "UV Animation");
}

IMPLEMENT_OBJECT_SERIALIZE(ParticleRenderer)

void ParticleRenderer::Awake(AwakeFromLoadMode mode)
{
    Renderer::Awake(mode);
    GenerateUVRects();
}

void ParticleRenderer::CheckConsistency()
{
    Renderer::CheckConsistency();
    if (!(m_MaxParticleSize > 0))
        m_MaxParticleSize = 0;
    if (m_UVAnimation.xTile < 1)
        m_UVAnimation.xTile = 1;
    if (m_UVAnimation.yTile < 1)
        m_UVAnimation.yTile = 1;
    if (!(m_UVAnimation.cycles > 0))
        m_UVAnimation.cycles = 0;
}

void ParticleRenderer::Reset()
{
    Renderer::Reset();
    m_CameraVelocityScale = 0;
    m_StretchParticles = kBillboard;
    m_LengthScale = 2.0f;
    m_VelocityScale = 0;
    m_MaxParticleSize = 0.25f;
    m_UVAnimation = UVAnimation();
}

ParticleEmitter* ParticleRenderer::GetEmitter()
{
    return GetGameObjectPtr() != nullptr ? GetGameObject().QueryComponent<ParticleEmitter>() : nullptr;
}

void ParticleRenderer::UpdateSceneNode()
{
    if (ParticleEmitter* emitter = GetEmitter())
    {
        bool any = !emitter->GetParticles().empty();
        m_Drawable = any;
        if (any)
            BoundsChanged();
    }
    Renderer::UpdateSceneNode();
}

bool ParticleRenderer::GetSimulationBox(MinMaxBox& box, bool& worldSpace)
{
    ParticleEmitter* emitter = GetEmitter();
    if (emitter == nullptr)
        return false;
    const ParticleUpdateInfo& info = emitter->GetInfo();
    box = info.bounds;
    worldSpace = info.useWorldSpace;
    if (m_StretchParticles == kTrailStretch)
    {
        for (const Particle& p : emitter->GetParticles())
        {
            float speedSquared = SqrMagnitude(p.velocity);
            if (!(speedSquared > 0.00001f))
                continue;
            float k = m_VelocityScale + m_LengthScale * p.size / std::sqrt(speedSquared);
            box.ExtendByPoint(p.position - p.velocity * k);
        }
    }
    float pad = info.maxParticleSize * 0.70710677f;
    box.m_Min -= Vector3f(pad, pad, pad);
    box.m_Max += Vector3f(pad, pad, pad);
    return !emitter->GetParticles().empty() && box.m_Min.x <= box.m_Max.x;
}

void ParticleRenderer::GetBounds(AABB& aabb, bool world)
{
    MinMaxBox box;
    bool worldSpace = true;
    if (!GetSimulationBox(box, worldSpace))
    {
        aabb = AABB::zero;
        return;
    }
    AABB simulation = MinMaxBoxToAABB(box);
    Transform* transform = GetGameObject().QueryComponent<Transform>();
    if (worldSpace == world || transform == nullptr)
    {
        aabb = simulation;
        return;
    }
    // Position and rotation only: the particles are never scaled.
    TransformAABBByMatrix(simulation,
                          world ? transform->GetUnscaledLocalToWorldMatrix() : transform->GetUnscaledWorldToLocalMatrix(),
                          aabb);
}
