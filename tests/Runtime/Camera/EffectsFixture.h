/*
 * Captures what effects draw and which rays they cast, so that tests can check numbers instead of
 * pixels. The fixture registers itself as observer of the device's dynamic vertex buffer; each
 * frame run by StepFrame then ends up as entries in draws, in drawing order, with typed access to
 * their vertices. Managers are put in the global table only when a test asks for them, and
 * TearDown takes them out again before the base fixture closes down.
 */
#pragma once
// Effects drawn for real on the headless device, with every draw of the
// dynamic vertex buffer recorded (its vertices copied), the level's halo
// manager, and a stand-in physics manager in slot 10 whose any-hit ray
// answers from spheres the test places and records every ray it is asked.

#include <cmath>
#include <cstring>
#include <vector>

#include "RenderSceneFixture.h"
#include "Runtime/Camera/CameraClasses.h"
#include "Runtime/GameCode/CallDelayed.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Math/Intersection.h"

class RecordingRayManager : public GameManager
{
public:
    using GameManager::GameManager;

    struct RayCall
    {
        Vector3f origin, direction;
        float length;
        int mask;
    };
    struct Blocker
    {
        Vector3f centre;
        float radius;
    };

    // The ray is recorded before any sphere is tested, so blocked and free rays both appear in the
    // list. The mask is recorded too but does not filter the spheres. The direction must have unit
    // length, because the dot product below is used as a distance.
    bool RaycastAny(const Ray& ray, float distance, int layerMask) override
    {
        rays.push_back(RayCall{ray.origin, ray.direction, distance, layerMask});
        for (const Blocker& b : blockers)
        {
            // The nearest point of the ray to the centre, within the length.
            const Vector3f toCentre = b.centre - ray.origin;
            // For a ray of length 10 along z and a sphere at z = 12 with radius 1, the value is
            // held at 10. The gap is 2, and 4 > 1 means no hit. The lower bound 0 does the same
            // for spheres behind the origin.
            const float along = std::max(0.0f, std::min(distance, Dot(toCentre, ray.direction)));
            if (SqrMagnitude(ray.origin + ray.direction * along - b.centre) <= b.radius * b.radius)
                return true;
        }
        return false;
    }

    std::vector<Blocker> blockers;
    std::vector<RayCall> rays;
};

// One recorded draw of the dynamic buffer.
struct RecordedDraw
{
    int primitive;
    // The bytes hold stride x vertexCount bytes, and mask has one bit for each channel present in
    // a vertex.
    uint32_t mask, stride, vertexCount, triangles;
    std::vector<uint8_t> bytes;
    // The device's matrices at the draw.
    Matrix4x4f world, view, projection;

    // The index must be below vertexCount.
    const uint8_t* At(uint32_t i) const { return bytes.data() + size_t(i) * stride; }
    Vector3f Position(uint32_t i) const
    {
        Vector3f p;
        // The position fills the first 12 bytes of a vertex. Copying avoids reading floats through
        // a pointer that may not be aligned for them.
        std::memcpy(&p, At(i), 12);
        return p;
    }
    // Meaningful only when the mask has the colour channel; otherwise other data follows the
    // position.
    ColorRGBA32 Color(uint32_t i) const
    {
        ColorRGBA32 c;
        std::memcpy(&c, At(i) + 12, 4);
        return c;
    }
    Vector2f UV(uint32_t i) const
    {
        Vector2f uv;
        // The coordinates come after the 12 bytes of position and, if present, the 4 bytes of
        // colour, so they start at 16 or 12.
        std::memcpy(&uv, At(i) + ((mask & (1u << kShaderChannelColor)) != 0 ? 16 : 12), 8);
        return uv;
    }
};

class EffectsTest : public RenderSceneTest, public DynamicVBODrawObserver
{
protected:
    void SetUp() override
    {
        RenderSceneTest::SetUp();
        device->GetDynamicVBO().SetDrawObserver(this);
    }

    void TearDown() override
    {
        // The observer goes first, so that the buffer keeps no pointer to a fixture about to be
        // destroyed.
        device->GetDynamicVBO().SetDrawObserver(nullptr);
        if (m_RayManager != nullptr)
        {
            // The slot is emptied before the object is deleted, so a lookup in between finds no
            // dead manager.
            GetGlobalManagerTable().managers[kPhysicsManagerSlot] = nullptr;
            DeleteObject(m_RayManager);
        }
        if (m_DelayedCalls != nullptr)
        {
            GetGlobalManagerTable().managers[kDelayedCallManagerSlot] = nullptr;
            DeleteObject(m_DelayedCalls);
        }
        RenderSceneTest::TearDown();
    }

    void OnDynamicDraw(const void* vertices, uint32_t mask, uint32_t stride, uint32_t count, int primitive,
                       uint32_t triangles) override
    {
        // The values follow the order of the members of RecordedDraw; bytes starts empty and is
        // filled below.
        RecordedDraw draw{primitive,
                          mask,
                          stride,
                          count,
                          triangles,
                          {},
                          device->GetWorldMatrix(),
                          device->GetViewMatrix(),
                          device->GetProjectionMatrix()};
        draw.bytes.assign(static_cast<const uint8_t*>(vertices),
                          static_cast<const uint8_t*>(vertices) + size_t(stride) * count);
        draws.push_back(std::move(draw));
    }

    // Call it once per test: the fixture remembers one manager, and that is the one TearDown
    // deletes. The reference is valid until then.
    RecordingRayManager& InstallRayManager()
    {
        m_RayManager = NewTestObject<RecordingRayManager>();
        GetGlobalManagerTable().managers[kPhysicsManagerSlot] = m_RayManager;
        return *m_RayManager;
    }

    DelayedCallManager& InstallDelayedCalls()
    {
        m_DelayedCalls = Object::Produce<DelayedCallManager>();
        GetGlobalManagerTable().managers[kDelayedCallManagerSlot] = m_DelayedCalls;
        return *m_DelayedCalls;
    }

    // Steps the time manager by dt and runs one frame of the cameras.
    void StepFrame(float dt)
    {
        // The clock moves before the cameras render, so the effects see the new time in this very
        // frame.
        time->SetTime(time->GetCurTime() + dt);
        RenderFrame();
    }

    Material& MakeVertexColorMaterial()
    {
        return MakeMaterial("Shader \"VertexColour\" { SubShader { Pass { Lighting Off Cull Off ZWrite Off "
                            "BindChannels { Bind \"vertex\", vertex Bind \"color\", color } } } }");
    }

    std::vector<RecordedDraw> draws;

private:
    // Null means not installed, and TearDown then leaves the slot alone.
    RecordingRayManager* m_RayManager = nullptr;
    DelayedCallManager* m_DelayedCalls = nullptr;
};
