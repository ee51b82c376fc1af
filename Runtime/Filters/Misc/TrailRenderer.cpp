/*
 * Records where a game object has been and draws the recorded points as a strip. A transform
 * message just sets a flag; the scene update turns it into at most one new point, retires old ones
 * and drives the autodestruct state. Rendering works on a copy of the points and feeds the box of
 * the drawn strip back into the bounds. Points and times are parallel queues, newest first, and
 * must be pushed, popped and cleared together.
 */
#include "Runtime/Filters/Misc/TrailRenderer.h"

#include <algorithm>
#include <vector>

#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Filters/Misc/LineRenderer.h"
#include "Runtime/GameCode/CallDelayed.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfers.h"

IMPLEMENT_OBJECT_CLASS_WITH_CALLBACKS(TrailRenderer, &TrailRenderer::InitializeClass, nullptr)

namespace
{
// One buffer shared by all trails to avoid an allocation per draw. Its contents matter just for
// the length of one Render call.
std::vector<Vector3f>& TrailScratchPoints()
{
    static std::vector<Vector3f> points;
    return points;
}

// The cast relies on the callback being registered for this class ID.
void OnTrailTransformChanged(Object* receiver, int, const MessageData&)
{
    static_cast<TrailRenderer*>(receiver)->OnTransformChanged();
}

float CurrentTime()
{
    TimeManager* time = TimeManagerInstanceIfExists();
    return time != nullptr ? float(time->GetCurTime()) : 0.0f;
}
} // namespace

void TrailRenderer::InitializeClass()
{
    GameObject::AddMessageCallback(kClassID, kTransformChanged, &OnTrailTransformChanged, 0);
}

TrailRenderer::TrailRenderer(BaseAllocator* allocator, ObjectCreationMode mode)
    : Renderer(allocator, mode, kRendererTrail), m_Moved(false), m_Time(5.0f), m_MinVertexDistance(0.1f),
      m_Bounds(Vector3f::zero, Vector3f::zero), m_Autodestruct(kAutodestructOff)
{
    m_Drawable = false;
}

template <class TransferFunction> void TrailRenderer::Transfer(TransferFunction& transfer)
{
    TRANSFER_BASE_CLASS(transfer);
    transfer.Transfer(m_Time, "m_Time", 0x800);
    transfer.Transfer(m_Parameters.startWidth, "m_StartWidth", 0x800);
    transfer.Transfer(m_Parameters.endWidth, "m_EndWidth", 0x800);
    transfer.Transfer(m_Colors, "m_Colors", 0x800);
    transfer.Transfer(m_MinVertexDistance, "m_MinVertexDistance");
    // Stored as a plain on/off value; the armed state exists at run time alone. Reading "on"
    // leaves an armed trail armed, while "off" disarms it.
    bool autodestruct = m_Autodestruct != kAutodestructOff;
    transfer.Transfer(autodestruct, "m_Autodestruct");
    transfer.Align();
    if (transfer.IsReading())
    {
        if (!autodestruct)
            m_Autodestruct = kAutodestructOff;
        else if (m_Autodestruct == kAutodestructOff)
            m_Autodestruct = kAutodestructOn;
    }
}

IMPLEMENT_OBJECT_SERIALIZE(TrailRenderer)

void TrailRenderer::Reset()
{
    Renderer::Reset();
    for (int i = 0; i < 4; ++i)
        m_Colors.m_Color[i] = ColorRGBA32(255, 255, 255, 255);
    m_Colors.m_Color[4] = ColorRGBA32(255, 255, 255, 0);
    m_Time = 5.0f;
    // Lets the next update record a first point without waiting for the object to move.
    m_Moved = true;
    m_MinVertexDistance = 0.1f;
    m_Points.clear();
    m_Times.clear();
}

void TrailRenderer::SetWidth(float start, float end)
{
    m_Parameters.startWidth = start;
    m_Parameters.endWidth = end;
}

void TrailRenderer::SetAutodestruct(bool on)
{
    if (!on)
        m_Autodestruct = kAutodestructOff;
    else if (m_Autodestruct == kAutodestructOff)
        m_Autodestruct = kAutodestructOn;
}

Vector3f TrailRenderer::GetTransformPosition()
{
    Transform* transform =
        GetGameObjectPtr() != nullptr ? GetGameObject().QueryComponent<Transform>() : nullptr;
    return transform != nullptr ? transform->GetPosition() : Vector3f::zero;
}

void TrailRenderer::UpdateSceneNode()
{
    Renderer::UpdateSceneNode();
    const float now = CurrentTime();
    // The oldest point is at the back, so the loop can stop at the first one still alive. With
    // m_Time 5, a point stamped 10 goes once the time is past 15.
    while (!m_Times.empty() && now > m_Times.back() + m_Time)
    {
        m_Times.pop_back();
        m_Points.pop_back();
    }
    if (m_Moved)
    {
        const Vector3f p = GetTransformPosition();
        // The distance is measured from the last recorded point, not the last position, so small
        // steps add up: two moves of 0.06 in one direction exceed a minimum of 0.1. Squares are
        // compared to avoid a root.
        if (m_Points.empty() ||
            SqrMagnitude(p - m_Points.front()) > m_MinVertexDistance * m_MinVertexDistance)
        {
            m_Points.push_front(p);
            m_Times.push_front(now);
        }
        // Safe to read the front, as an empty queue has just received p. The bounds can only grow
        // here; Render replaces them with a fitted box.
        m_Bounds.Encapsulate(m_Points.front());
    }
    BoundsChanged();

    if (m_Points.size() > 2)
    {
        SetVisibleInScene(true);
        // Arming needs a trail of more than two points. Without this step a new object, whose
        // trail is still short, would be destroyed on its first update.
        if (m_Autodestruct == kAutodestructOn)
            m_Autodestruct = kAutodestructArmed;
    }
    else
    {
        if (m_Autodestruct == kAutodestructArmed && GetGameObjectPtr() != nullptr)
            DestroyObjectDelayed(GetGameObjectPtr(), -100.0f);
        SetVisibleInScene(false);
    }
    // Points expire with time even while the object stands still and sends no transform message,
    // so the update has to keep running.
    KeepPendingForNextUpdate();
    m_Moved = false;
}

void TrailRenderer::Render(int /*subsetIndex*/, const ChannelAssigns& channels)
{
    if (m_Points.size() < 2)
        return;
    std::vector<Vector3f>& points = TrailScratchPoints();
    points.assign(m_Points.begin(), m_Points.end());
    // The newest recorded point can lag behind the object by up to the minimum distance, so the
    // head of the strip is put at the current position. The recorded queue keeps its own value.
    points[0] = GetTransformPosition();
    // The gradient pointer is set for this one call and cleared after it, so the parameters don't
    // hold on to it.
    m_Parameters.gradient = &m_Colors;
    const MinMaxBox box = DrawCameraFacingStrip(m_Parameters, points.data(), points.size(), channels);
    m_Parameters.gradient = nullptr;
    // Written as a negation so that NaN is rejected along with an inverted box; the previous
    // bounds then stay.
    if (!(box.m_Min.x <= box.m_Max.x))
        return;
    // Grows the box by the larger end width on each axis.
    const float pad = std::max(m_Parameters.startWidth, m_Parameters.endWidth);
    m_Bounds = MinMaxBoxToAABB(box);
    m_Bounds.m_Extent = m_Bounds.m_Extent + Vector3f(pad, pad, pad);
}

void TrailRenderer::GetLocalAABB(AABB& aabb)
{
    Transform* transform =
        GetGameObjectPtr() != nullptr ? GetGameObject().QueryComponent<Transform>() : nullptr;
    if (transform == nullptr)
    {
        aabb = m_Bounds;
        return;
    }
    // The points are world positions, so the bounds are too. They are taken back through rotation
    // and position; scale plays no part.
    InverseTransformAABB(m_Bounds, transform->GetRotation(), transform->GetPosition(), aabb);
}
