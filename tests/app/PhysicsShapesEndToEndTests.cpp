// The player runs a level whose crate hangs from the world by a fixed joint
// over a floor made of a mesh collider (a quad mesh written into the level):
// the joint breaks at once under the crate's weight, the crate falls onto
// the floor, and its script logs the break with its impulse and the floor.
// Beside it an emitter high above the floor sends its particles down onto
// it; its world particle collider reports the hits to the emitter's script,
// which logs the floor after the crate's landing.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "ScriptedPlayerFixture.h"
#include "Runtime/Dynamics/DynamicsClasses.h"
#include "Runtime/Filters/Particles/EllipsoidParticleEmitter.h"
#include "Runtime/Filters/Particles/WorldParticleCollider.h"
#include "Runtime/GameCode/DestroyObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/PathNameUtility.h"

namespace
{
const char* const kCrateScript = R"(
using NivexEngine;

public class CrateProbe : MonoBehaviour
{
    bool touched;

    void OnJointBreak(float impulse)
    {
        System.Console.WriteLine("shapes break " + impulse.ToString("F2"));
    }

    void OnCollisionEnter(Collision collision)
    {
        if (touched)
            return;
        touched = true;
        System.Console.WriteLine("shapes collision " + collision.gameObject.name);
    }
}

public class EmitterProbe : MonoBehaviour
{
    bool hit;

    void OnParticleCollision(GameObject other)
    {
        if (hit)
            return;
        hit = true;
        System.Console.WriteLine("shapes particle " + other.name);
    }
}
)";

class PhysicsShapesEndToEnd : public ScriptedPlayerFixture
{
protected:
    PhysicsShapesEndToEnd() : ScriptedPlayerFixture("nivex-player-shapes", "CrateProbe", kCrateScript)
    {
        m_AdjustLevel = [this](GameObject& crate, std::vector<GameObject*>& level) {
            Mesh* quad = Object::Produce<Mesh>();
            quad->SetName("Quad");
            const Vector3f v[] = {{-10, 0, -10}, {10, 0, -10}, {10, 0, 10}, {-10, 0, 10}};
            const int t[] = {0, 2, 1, 0, 3, 2};
            quad->SetVertices(v, 4);
            quad->SetTriangles(t, 6, 0, false);
            m_ExtraObjects.push_back(quad);

            GameObject* floor = NewGameObjectWithComponents("Floor", "Transform", "MeshCollider", nullptr);
            floor->QueryComponent<MeshCollider>()->SetSharedMesh(quad);
            level.push_back(floor);

            crate.SetName("Crate");
            crate.QueryComponent<Transform>()->SetLocalPosition(Vector3f(0, 3, 0));
            AddComponentsByName(crate, "Rigidbody", "BoxCollider", "FixedJoint", nullptr);
            crate.QueryComponent<Rigidbody>()->SetMass(5);
            crate.QueryComponent<FixedJoint>()->SetBreakForce(10);

            // Particles born 6 above the floor at 5 per second downwards
            // (no gravity) reach it after 1.2 s, well after the crate's fall
            // of about 0.7 s, and far enough aside never to meet the crate.
            GameObject* emitter = NewGameObjectWithComponents("Emitter", "Transform", "EllipsoidParticleEmitter",
                                                              "ParticleAnimator", "WorldParticleCollider", nullptr);
            emitter->QueryComponent<Transform>()->SetLocalPosition(Vector3f(5, 6, 5));
            EllipsoidParticleEmitter* shape = emitter->QueryComponent<EllipsoidParticleEmitter>();
            shape->m_Ellipsoid = Vector3f(0.1f, 0.1f, 0.1f);
            shape->m_WorldVelocity = Vector3f(0, -5, 0);
            shape->m_MinEmission = shape->m_MaxEmission = 10;
            emitter->QueryComponent<WorldParticleCollider>()->m_SendCollisionMessage = true;
            MonoScript* script = Object::Produce<MonoScript>();
            script->SetName("EmitterProbe");
            script->SetScriptClassName("EmitterProbe");
            script->SetNameSpace("");
            script->SetAssemblyName("Assembly-CSharp.dll");
            m_ExtraObjects.push_back(script);
            MonoBehaviour* probe = Object::Produce<MonoBehaviour>();
            probe->SetScript(PPtr<MonoScript>(script));
            emitter->AttachComponent(*probe);
            level.push_back(emitter);
        };
    }

    static std::vector<std::string> Lines(const std::string& output)
    {
        std::vector<std::string> lines;
        size_t at = 0;
        while ((at = output.find("shapes ", at)) != std::string::npos)
        {
            size_t end = output.find('\n', at);
            lines.push_back(output.substr(at, end - at));
            at = end;
        }
        return lines;
    }
};
} // namespace

TEST_F(PhysicsShapesEndToEnd, CrateBreaksItsJointAndLandsThenParticlesHitTheMeshFloor)
{
    std::string data = PathJoin(m_Folder, "Data");
    CreateDirectory(data);
    ASSERT_TRUE(MakeManagedFolder(data));
    ASSERT_TRUE(WriteMainData(data));
    PlayerRun run = Run("--headless --frame-time 0.02 --frames 100 '" + data + "'");
    ASSERT_TRUE(run.exited) << run.output;
    EXPECT_EQ(run.status, 0) << run.output;
    std::vector<std::string> lines = Lines(run.output);
    ASSERT_EQ(lines.size(), 3u) << run.output;
    ASSERT_EQ(lines[0].rfind("shapes break ", 0), 0u) << lines[0];
    float impulse = float(std::atof(lines[0].c_str() + 13));
    EXPECT_GT(impulse, 0.5f) << lines[0];
    EXPECT_LT(impulse, 2.0f) << lines[0];
    EXPECT_EQ(lines[1], "shapes collision Floor");
    EXPECT_EQ(lines[2], "shapes particle Floor");
}
