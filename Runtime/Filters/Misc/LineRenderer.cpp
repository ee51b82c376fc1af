/*
 * Holds an editable poly-line and draws it as a ribbon. The setters that move points mark the
 * bounds dirty and ask for a scene update, and UpdateSceneNode later reports the change once.
 * Render brings the points into world space and passes them to DrawCameraFacingStrip, which fills
 * the device's dynamic vertex buffer and draws from it. The bounds queries go through the same
 * world-space points.
 */
#include "Runtime/Filters/Misc/LineRenderer.h"

#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfers.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

IMPLEMENT_OBJECT_CLASS(LineRenderer)

namespace
{
// Kept between frames so that drawing allocates nothing once warm.
std::vector<Vector3f>& LineScratchPoints()
{
    // One vector serves all line renderers, so its contents last only until the next Render call
    // refills it.
    static std::vector<Vector3f> points;
    return points;
}

AABB BoxToAABB(const MinMaxBox& box)
{
    // A box that received no point still has min +inf above max -inf; it becomes a zero box here,
    // since a centre computed from those infinities would be NaN.
    return box.m_Min.x <= box.m_Max.x ? MinMaxBoxToAABB(box) : AABB::zero;
}
} // namespace

MinMaxBox DrawCameraFacingStrip(LineParameters& parameters, const Vector3f* points, size_t n,
                                const ChannelAssigns& channels)
{
    MinMaxBox box = EmptyMinMaxBox();
    RenderManager* manager = GetRenderManagerPtr();
    Camera* camera = manager != nullptr ? manager->GetCurrentCamera() : nullptr;
    // Returning before the lock leaves the buffer untouched, and n >= 2 keeps the divisor n - 1 in
    // BuildCameraFacingStrip above zero.
    if (n < 2 || camera == nullptr)
        return box;
    GfxDevice& device = GetGfxDevice();
    DynamicVBO& vbo = device.GetDynamicVBO();
    void* vertices = nullptr;
    if (!vbo.Lock(kEffectVertexChannels, uint32_t(2 * n), 0, DynamicVBO::kDrawTriangleStrip, &vertices,
                  nullptr))
        return box;
    parameters.output = static_cast<EffectVertex*>(vertices);
    parameters.bounds = &box;
    parameters.viewMatrix = camera->GetWorldToCameraMatrix();
    BuildCameraFacingStrip(parameters, points, n);
    // Both pointers would dangle after this call: one points into the locked buffer, the other at
    // a local, while the parameters belong to the caller.
    parameters.output = nullptr;
    parameters.bounds = nullptr;
    vbo.Unlock(uint32_t(2 * n), 0);

    const Matrix4x4f view = device.GetViewMatrix();
    const Matrix4x4f world = device.GetWorldMatrix();
    // The vertices are already in view space, so both matrices must be identity or the transform
    // would be applied twice. The saved ones are put back after the draw for whatever is drawn
    // next.
    device.SetViewMatrix(Matrix4x4f::identity);
    device.SetWorldMatrix(Matrix4x4f::identity);
    // A strip of 2n vertices holds 2n - 2 triangles: three points give 6 vertices and 4 triangles.
    vbo.Draw(channels, uint32_t(2 * n - 2));
    device.SetViewMatrix(view);
    device.SetWorldMatrix(world);
    return box;
}

LineRenderer::LineRenderer(BaseAllocator* allocator, ObjectCreationMode mode)
    : Renderer(allocator, mode, kRendererLine), m_LineBoundsDirty(true), m_UseWorldSpace(true)
{
    m_Drawable = false;
}

template <class TransferFunction> void LineRenderer::Transfer(TransferFunction& transfer)
{
    TRANSFER_BASE_CLASS(transfer);
    transfer.Transfer(m_Positions, "m_Positions", 0x800);
    transfer.Transfer(m_Parameters, "m_Parameters", 0x800);
    transfer.Transfer(m_UseWorldSpace, "m_UseWorldSpace");
    transfer.Align();
}

IMPLEMENT_OBJECT_SERIALIZE(LineRenderer)

void LineRenderer::Reset()
{
    Renderer::Reset();
    m_Positions.assign({Vector3f(0, 0, 0), Vector3f(0, 0, 1)});
    m_UseWorldSpace = true;
    m_Parameters.m_StartColor = ColorRGBA32(255, 255, 255, 255);
    m_Parameters.m_EndColor = ColorRGBA32(255, 255, 255, 255);
}

void LineRenderer::Awake(AwakeFromLoadMode mode)
{
    Renderer::Awake(mode);
    // A strip needs two points, so a shorter line is kept out of the scene; SetVertexCount applies
    // the same test.
    SetVisibleInScene(m_Positions.size() > 1);
    if ((int(mode) & 1) == 0)
        m_LineBoundsDirty = true;
}

void LineRenderer::UpdateSceneNode()
{
    Renderer::UpdateSceneNode();
    if (m_LineBoundsDirty)
    {
        // The flag is cleared after the report, so several edits between two scene updates cost
        // one bounds change.
        BoundsChanged();
        m_LineBoundsDirty = false;
    }
}

void LineRenderer::MarkChanged()
{
    m_LineBoundsDirty = true;
    SetPendingSceneUpdate(true);
}

void LineRenderer::SetPosition(int index, const Vector3f& position)
{
    // The sign is tested first because a negative index cast to size_t would turn into a huge
    // value.
    if (index < 0 || size_t(index) >= m_Positions.size())
    {
        ErrorStringObject("LineRenderer.SetPosition index out of bounds!", GetInstanceID());
        return;
    }
    m_Positions[size_t(index)] = position;
    MarkChanged();
}

void LineRenderer::SetVertexCount(int count)
{
    if (count < 0 || count > kMaxVertexCount)
    {
        ErrorStringObject(StringPrintf("LineRenderer.SetVertexCount: %d is not a vertex count (0 to %d); the "
                                       "positions are kept.",
                                       count, int(kMaxVertexCount)),
                          GetInstanceID());
        return;
    }
    // Growing appends points at the origin and shrinking drops the tail; the points that remain
    // keep their positions.
    m_Positions.resize(size_t(count), Vector3f::zero);
    MarkChanged();
    SetVisibleInScene(count > 1);
}

void LineRenderer::SetUseWorldSpace(bool flag)
{
    m_UseWorldSpace = flag;
    MarkChanged();
}

void LineRenderer::SetWidth(float start, float end)
{
    m_Parameters.startWidth = start;
    m_Parameters.endWidth = end;
    MarkChanged();
}

void LineRenderer::SetColors(const ColorRGBA32& start, const ColorRGBA32& end)
{
    // Colours do not affect the bounds, so no scene update is requested; the next Render reads the
    // new values.
    m_Parameters.m_StartColor = start;
    m_Parameters.m_EndColor = end;
}

void LineRenderer::CollectWorldPoints(std::vector<Vector3f>& points)
{
    points.clear();
    // A null transform means the points are passed through unchanged, either because they are
    // already in world space or because there is no game object to place them.
    Transform* transform = m_UseWorldSpace || GetGameObjectPtr() == nullptr
                               ? nullptr
                               : GetGameObject().QueryComponent<Transform>();
    for (const Vector3f& p : m_Positions)
        points.push_back(transform != nullptr ? transform->TransformPoint(p) : p);
}

void LineRenderer::Render(int /*subsetIndex*/, const ChannelAssigns& channels)
{
    if (m_Positions.size() < 2)
        return;
    std::vector<Vector3f>& points = LineScratchPoints();
    CollectWorldPoints(points);
    // A null gradient makes the strip builder blend from the start colour to the end colour.
    m_Parameters.gradient = nullptr;
    DrawCameraFacingStrip(m_Parameters, points.data(), points.size(), channels);
}

void LineRenderer::GetWorldAABB(AABB& aabb)
{
    MinMaxBox box = EmptyMinMaxBox();
    // A vector of its own, so a bounds query does not overwrite the scratch points used by Render.
    std::vector<Vector3f> points;
    CollectWorldPoints(points);
    for (const Vector3f& p : points)
        box.ExtendByPoint(p);
    aabb = BoxToAABB(box);
}

void LineRenderer::GetLocalAABB(AABB& aabb)
{
    MinMaxBox box = EmptyMinMaxBox();
    std::vector<Vector3f> points;
    CollectWorldPoints(points);
    Transform* transform =
        GetGameObjectPtr() != nullptr ? GetGameObject().QueryComponent<Transform>() : nullptr;
    // Points are taken back from world to object space, so lines stored in world space also get a
    // box relative to the object. Without a transform they are used as they are.
    for (const Vector3f& p : points)
        box.ExtendByPoint(transform != nullptr ? transform->InverseTransformPoint(p) : p);
    aabb = BoxToAABB(box);
}
