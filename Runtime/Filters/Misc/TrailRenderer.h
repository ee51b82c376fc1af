#pragma once
// The path its game object travelled in the last m_Time seconds, newest
// point at the object, drawn as a camera-facing ribbon. The points live only
// at run time: each scene update drops the expired ones and adds the current
// position once it has moved far enough.

#include <deque>

#include "Runtime/Camera/Renderer.h"
#include "Runtime/Filters/Misc/LineBuilder.h"

class TrailRenderer : public Renderer
{
    DECLARE_OBJECT_CLASS(TrailRenderer, Renderer, 96)
    DECLARE_OBJECT_SERIALIZE()
public:
    enum AutodestructState
    {
        kAutodestructOff = 0,
        kAutodestructOn = 1,
        kAutodestructArmed = 2,
    };

    TrailRenderer(BaseAllocator* allocator, ObjectCreationMode mode);
    static void InitializeClass();
    void Reset() override;
    // The per-frame update: expiry, a new point, bounds, autodestruct.
    void UpdateSceneNode() override;

    void Render(int subsetIndex, const ChannelAssigns& channels) override;
    void GetWorldAABB(AABB& aabb) override { aabb = m_Bounds; }
    void GetLocalAABB(AABB& aabb) override;

    void OnTransformChanged() { m_Moved = true; }
    const std::deque<Vector3f>& GetPoints() const { return m_Points; }
    float GetTime() const { return m_Time; }
    void SetTime(float time) { m_Time = time; }
    void SetMinVertexDistance(float distance) { m_MinVertexDistance = distance; }
    void SetWidth(float start, float end);
    float GetStartWidth() const { return m_Parameters.startWidth; }
    float GetEndWidth() const { return m_Parameters.endWidth; }
    void SetAutodestruct(bool on);
    int GetAutodestructState() const { return m_Autodestruct; }
    Gradient& GetColors() { return m_Colors; }

private:
    Vector3f GetTransformPosition();

    bool m_Moved;
    LineParameters m_Parameters;
    std::deque<Vector3f> m_Points;
    std::deque<float> m_Times;
    float m_Time;
    float m_MinVertexDistance;
    Gradient m_Colors;
    AABB m_Bounds;
    int m_Autodestruct;
};
