#pragma once
// A poly-line of points given by data or scripts, in world space or in the
// object's local space, drawn as a camera-facing ribbon.

#include <vector>

#include "Runtime/Camera/Renderer.h"
#include "Runtime/Filters/Misc/LineBuilder.h"

class LineRenderer : public Renderer
{
    DECLARE_OBJECT_CLASS(LineRenderer, Renderer, 120)
    DECLARE_OBJECT_SERIALIZE()
public:
    enum
    {
        kMaxVertexCount = 65535
    };

    LineRenderer(BaseAllocator* allocator, ObjectCreationMode mode);
    void Reset() override;
    void Awake(AwakeFromLoadMode mode) override;
    void UpdateSceneNode() override;

    void Render(int subsetIndex, const ChannelAssigns& channels) override;
    void GetWorldAABB(AABB& aabb) override;
    void GetLocalAABB(AABB& aabb) override;

    void SetPosition(int index, const Vector3f& position);
    // Counts below 0 or above kMaxVertexCount are refused with an error.
    void SetVertexCount(int count);
    void SetUseWorldSpace(bool flag);
    bool GetUseWorldSpace() const { return m_UseWorldSpace; }
    const std::vector<Vector3f>& GetPositions() const { return m_Positions; }
    void SetWidth(float start, float end);
    void SetColors(const ColorRGBA32& start, const ColorRGBA32& end);
    const LineParameters& GetParameters() const { return m_Parameters; }

private:
    void MarkChanged();
    // The points in world space, into the scratch vector.
    void CollectWorldPoints(std::vector<Vector3f>& points);

    bool m_LineBoundsDirty;
    bool m_UseWorldSpace;
    LineParameters m_Parameters;
    std::vector<Vector3f> m_Positions;
};

// Draws 2n strip vertices built from the points with the current camera's
// view matrix, view identity while drawing; nothing when the lock fails.
// Returns the box of the points.
MinMaxBox DrawCameraFacingStrip(LineParameters& parameters, const Vector3f* points, size_t n,
                                const ChannelAssigns& channels);
