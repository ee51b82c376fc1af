/*
 * Connects an emitter's particles to the scene and the graphics device. UpdateSceneNode makes the
 * renderer drawable while there are particles, GetBounds reports the space they take up, and
 * Render fills a ParticleQuadSettings from the camera, the transform and the serialized fields,
 * then has the quad functions write into the dynamic vertex buffer. Particles may be simulated in
 * world or local space, so bounds, view matrix and camera velocity are each brought into the right
 * space first. The atlas rectangles are derived from the tile counts and must be generated again
 * when those change.
 */
#include "Runtime/Filters/Particles/ParticleRenderer.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Filters/Particles/ParticleEmitter.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/BaseClasses/Transform.h"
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
    // Widened before multiplying: 65536 x 65536 tiles would overflow an int.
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
    // An empty list makes the quad writer use the whole texture, which is what a single tile would
    // show.
    if (count == 1)
        return;
    rects.reserve(size_t(count));
    for (int i = 0; i < int(count); ++i)
    {
        int row = i / xTile;
        int column = i - row * xTile;
        // Texture y runs upward, so the top row has the largest y. With 4 x 2 tiles, frame 5 is
        // row 1, column 1, and its rectangle starts at (0.25, 0) with size 0.25 x 0.5.
        rects.push_back(Rectf(float(column) / float(xTile), 1.0f - 1.0f / float(yTile) - float(row) / float(yTile),
                              1.0f / float(xTile), 1.0f / float(yTile)));
    }
}

template <class TransferFunction>
void ParticleRenderer::UVAnimation::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(xTile, "x Tile", kRecordedFieldFlag0x800);
    transfer.Transfer(yTile, "y Tile", kRecordedFieldFlag0x800);
    transfer.Transfer(cycles, "cycles", kRecordedFieldFlag0x800);
}

ParticleRenderer::ParticleRenderer(BaseAllocator* allocator, ObjectCreationMode mode) : Renderer(allocator, mode, kRendererParticle)
{
    // Out of the scene until the emitter has particles.
    m_Drawable = false;
}

template <class TransferFunction>
void ParticleRenderer::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    TRANSFER_BASE_CLASS(transfer);
    // The fields below are plain numbers, so a remapping pass has nothing to do in them.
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

void ParticleRenderer::SetUVRects(const Rectf* rects, size_t count)
{
    // Cleared before the input is checked, so rejected input leaves no frames and the whole
    // texture is shown. The source must not point into this list.
    m_UVRects.clear();
    if (rects == nullptr || count == 0 || count > SIZE_MAX / sizeof(Rectf))
        return;
    m_UVRects.assign(rects, rects + count);
}

void ParticleRenderer::Awake(AwakeFromLoadMode mode)
{
    Renderer::Awake(mode);
    // The rectangles are not serialized, so they are rebuilt from the tile counts here; this also
    // replaces a list given through SetUVRects.
    GenerateUVRects();
}

void ParticleRenderer::CheckConsistency()
{
    Renderer::CheckConsistency();
    // The negated comparisons here and for the cycles also turn NaN into 0.
    if (!(m_MaxParticleSize > 0))
        m_MaxParticleSize = 0;
    if (m_UVAnimation.xTile < 1)
        m_UVAnimation.xTile = 1;
    if (m_UVAnimation.yTile < 1)
        m_UVAnimation.yTile = 1;
    // With 0 cycles ParticleUVFrame stays on the last frame.
    if (!(m_UVAnimation.cycles > 0))
        m_UVAnimation.cycles = 0;
}

void ParticleRenderer::Reset()
{
    Renderer::Reset();
    // These repeat the initial values in the class, so a default changed in one place has to be
    // changed in the other.
    m_CameraVelocityScale = 0;
    m_StretchParticles = kBillboard;
    m_LengthScale = 2.0f;
    m_VelocityScale = 0;
    m_MaxParticleSize = 0.25f;
    m_UVAnimation = UVAnimation();
}

ParticleEmitter* ParticleRenderer::GetEmitter()
{
    // Looked up on each call and not cached, so no pointer can outlive a removed emitter; callers
    // have to handle null.
    return GetGameObjectPtr() != nullptr ? GetGameObject().QueryComponent<ParticleEmitter>() : nullptr;
}

void ParticleRenderer::UpdateSceneNode()
{
    if (ParticleEmitter* emitter = GetEmitter())
    {
        bool any = !emitter->GetParticles().empty();
        // Set before the base class updates the node, so that it works with this frame's state.
        m_Drawable = any;
        if (any)
            BoundsChanged();
    }
    Renderer::UpdateSceneNode();
}

// Starts from the emitter's bounds of the particle positions and widens them by what the quads
// add. The box is in the space the particles are simulated in, which worldSpace reports, and it
// must not be used when the result is false.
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
            // Uses the same threshold as the quad writer: below it the trail has no length and
            // adds no point to the box.
            if (!(speedSquared > 0.00001f))
                continue;
            float k = m_VelocityScale + m_LengthScale * p.size / std::sqrt(speedSquared);
            box.ExtendByPoint(p.position - p.velocity * k);
        }
    }
    // Half the diagonal of the largest particle, so that a quad turned to any angle still fits:
    // size 2 pads by about 1.41 on each side.
    float pad = info.maxParticleSize * 0.70710677f;
    box.m_Min -= Vector3f(pad, pad, pad);
    box.m_Max += Vector3f(pad, pad, pad);
    // Emptied bounds run from +infinity to -infinity, and padding does not change that, so
    // comparing one axis is enough to spot them.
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
    // The box above needs an emitter, which in turn needs a game object, so the object is not
    // tested again here.
    Transform* transform = GetGameObject().QueryComponent<Transform>();
    // The box is already right when simulation space and requested space agree; otherwise the
    // transform leads from the one to the other.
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

void ParticleRenderer::Render(int /*subsetIndex*/, const ChannelAssigns& channels)
{
    ParticleEmitter* emitter = GetEmitter();
    if (emitter == nullptr || emitter->GetParticles().empty())
        return;
    RenderManager* manager = GetRenderManagerPtr();
    Camera* camera = manager != nullptr ? manager->GetCurrentCamera() : nullptr;
    if (camera == nullptr)
        return;
    ParticleArray& particles = emitter->GetParticles();
    const bool worldSpace = emitter->GetInfo().useWorldSpace;
    Transform* transform = GetGameObject().QueryComponent<Transform>();
    GfxDevice& device = GetGfxDevice();

    ParticleQuadSettings settings;
    settings.mode = m_StretchParticles;
    if (m_StretchParticles == kUprightQuad)
    {
        // Upright quads stand along the world's y axis, and their other axis is level and across
        // the view: looking along z it is (1, 0, 0). The flat mode keeps the default x and z axes.
        settings.axisA = Vector3f(0, 1, 0);
        Transform* eye = camera->GetGameObject().QueryComponent<Transform>();
        const Vector3f forward = eye != nullptr ? Quaternionf::RotateVector(eye->GetRotation(), Vector3f(0, 0, 1))
                                                : Vector3f(0, 0, 1);
        settings.axisB = NormalizeSafe(Cross(settings.axisA, forward));
    }
    settings.cameraVelocity = camera->GetVelocity();
    if (worldSpace || transform == nullptr)
        settings.toCamera = device.GetViewMatrix();
    else
    {
        // Position and rotation only: the particles are never scaled.
        const Matrix4x4f localToWorld = transform->GetUnscaledLocalToWorldMatrix();
        MultiplyMatrices4x4(&device.GetViewMatrix(), &localToWorld, &settings.toCamera);
        // The stretch subtracts this from particle velocities, so both have to be in the same
        // space.
        settings.cameraVelocity = transform->InverseTransformDirection(settings.cameraVelocity);
    }
    settings.cameraVelocityScale = m_CameraVelocityScale;
    settings.lengthScale = m_LengthScale;
    settings.velocityScale = m_VelocityScale;
    const float farWidth = camera->GetFarPlaneWorldWidth();
    settings.orthographic = camera->GetOrthographic();
    // The far plane's width divided by its distance is the view's width at depth 1. With width
    // 2000, distance 1000 and a maximum of 0.25 the limit is 0.5 per unit of depth, or 5 at depth
    // 10, a quarter of the 20 units seen there.
    settings.sizeLimit = settings.orthographic ? farWidth * m_MaxParticleSize
                                               : farWidth * m_MaxParticleSize / camera->GetFar();
    settings.uvRects = m_UVRects.empty() ? nullptr : m_UVRects.data();
    settings.uvRectCount = int(m_UVRects.size());
    settings.cycles = m_UVAnimation.cycles;
    settings.swapRedBlue = GetGraphicsCaps().needsSwapRedBlueInVertexColors;

    // Has to come after toCamera is final and before the vertices are written. It reorders the
    // emitter's own array, which is allowed because order has no meaning there, and gives the next
    // frame a nearly sorted start.
    if (m_StretchParticles == kSortedBillboard)
        SortParticlesBackToFront(settings.toCamera, particles);

    // At the limit of 16250 particles this makes 65000 vertices.
    const uint32_t count = uint32_t(particles.size());
    DynamicVBO& vbo = device.GetDynamicVBO();
    void* vertices = nullptr;
    void* indices = nullptr;
    // Has to match the members of ParticleQuadVertex in kind and order, because the buffer is
    // filled through a cast to that type.
    const uint32_t kChannels = 1 | 2 | 4 | 8;
    // If the buffer cannot be locked, the particles are left out of this draw.
    if (!vbo.Lock(kChannels, count * 4, 0, DynamicVBO::kDrawQuads, &vertices, &indices))
        return;
    WriteParticleQuads(settings, particles.data(), count, static_cast<ParticleQuadVertex*>(vertices));
    vbo.Unlock(count * 4, 0);

    // The vertices are in camera space already.
    const Matrix4x4f savedView = device.GetViewMatrix();
    // Drawing with the camera's view matrix would apply the view a second time.
    device.SetViewMatrix(Matrix4x4f::identity);
    // Each quad counts as two triangles.
    vbo.Draw(channels, count * 2);
    device.SetViewMatrix(savedView);
}
