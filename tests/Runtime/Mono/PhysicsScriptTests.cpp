// The physics script API reached from C#: queries, settings, bodies, colliders
// and materials over the real kit. The checks are in
// tests/managed/Tests/PhysicsScripts.cs and throw on a failure.
#include <gtest/gtest.h>

#include "Runtime/Dynamics/DynamicsClasses.h"
#include "Runtime/Dynamics/Joint.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Filters/MeshRenderer.h"
#include "Runtime/GameCode/DestroyObject.h"
#include "Runtime/Mono/MonoObjectBridge.h"
#include "ScriptSceneFixture.h"
#include "tests/Support/LogCapture.h"

namespace
{
// Runs the C# class PhysicsChecks through RunCheck and expects an empty string from each check,
// while the native side does the rest: it builds a mesh, steps the simulation and counts log
// lines. SetUp places one physics manager per test. Tests that need simulated time call its
// FixedStep themselves, between a check that sets the scene and a check that reads the result, so
// the order of calls within those tests matters.
class PhysicsScriptTest : public ScriptSceneFixture
{
protected:
    void SetUp() override
    {
        ScriptSceneFixture::SetUp();
        // A fatal assertion in the base SetUp only returns from that function, so without this
        // test the manager would be placed into a half-built scene.
        if (HasFatalFailure())
            return;
        m_Manager = PlacePhysicsManager();
    }
    static std::string Run(const char* methodName) { return RunCheck("PhysicsChecks", methodName, nullptr, 0); }

    PhysicsManager* m_Manager = nullptr;
};
} // namespace

TEST_F(PhysicsScriptTest, QueriesFollowDefaultsMasksAndDirections)
{
    LogCapture log;
    EXPECT_EQ("", Run("QueriesFollowTheDefaultsAndMasks"));
    EXPECT_EQ("", Run("OverlapSphereKeepsOnlyShapesThatOverlap"));
    EXPECT_EQ("", Run("HitRecords"));
    // No cast reached the kit with a direction it refuses.
    EXPECT_EQ(0u, log.Count("Ray is not finite"));
    EXPECT_EQ(0u, log.Count("Ray direction has no length"));
}

// A quad at z = 5 whose secondary coordinates are half its primary ones, on
// a mesh collider with a renderer scaled (0.5, 0.5) and offset (0.25, 0.1)
// into its lightmap.
TEST_F(PhysicsScriptTest, MeshHitsInterpolateTextureAndLightmapCoordinates)
{
    GameObject* lit = NewGameObject("Lit");
    AddComponentsByName(*lit, "MeshCollider", "MeshRenderer", nullptr);
    Mesh* quad = Object::Produce<Mesh>();
    m_Objects.push_back(quad->GetInstanceID());
    const Vector3f v[] = {{-1, -1, 5}, {1, -1, 5}, {1, 1, 5}, {-1, 1, 5}};
    const Vector2f uv[] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    const Vector2f uv1[] = {{0, 0}, {0.5f, 0}, {0.5f, 0.5f}, {0, 0.5f}};
    // Both triangles share the diagonal 0-2. The edges of 0, 2, 1 give a cross product along -z,
    // so the quad faces the origin.
    const int t[] = {0, 2, 1, 0, 3, 2};
    quad->SetVertices(v, 4);
    quad->SetUV(uv, 4);
    quad->SetUV1(uv1, 4);
    quad->SetTriangles(t, 6, 0, false);
    lit->QueryComponent<MeshCollider>()->SetSharedMesh(quad);
    // At the quad's centre the secondary coordinate is (0.25, 0.25); scaled and offset it becomes
    // (0.375, 0.225).
    lit->QueryComponent<MeshRenderer>()->SetLightmapTilingOffset(Vector4f(0.5f, 0.5f, 0.25f, 0.1f));
    EXPECT_EQ("", Run("MeshHitCoordinates"));
    // Without a renderer the secondary coordinate is returned as is.
    DestroyObjectImmediate(lit->QueryComponent<MeshRenderer>());
    // Collider and mesh are still in place, so a changed lightmap coordinate can only come from
    // the missing renderer: (0.25, 0.25) at the centre.
    EXPECT_EQ("", Run("MeshHitWithoutRenderer"));
}

TEST_F(PhysicsScriptTest, SettingsAndLayerCollisions)
{
    EXPECT_EQ("", Run("SettingsAndLayerCollisions"));
    // Opened after the first check, so that the count of one belongs to the out-of-range check
    // alone.
    LogCapture log;
    EXPECT_EQ("", Run("IgnoreLayerCollisionOutOfRange"));
    EXPECT_EQ(1u, log.Count("layer numbers must be between 0 and 32"));
}

TEST_F(PhysicsScriptTest, HitArraysSurviveCollections)
{
    EXPECT_EQ("", Run("CollectorSafety"));
}

TEST_F(PhysicsScriptTest, ForceOverloadsAgreeAfterAStep)
{
    StartFrames();
    ASSERT_EQ("", Run("PushBodies"));
    // One step lets the pushes of the first check act on the bodies; the second check compares the
    // outcome.
    m_Manager->FixedStep();
    EXPECT_EQ("", Run("PushedBodiesAgree"));
}

TEST_F(PhysicsScriptTest, BodyMembersAndDestroyedBodies)
{
    LogCapture log;
    EXPECT_EQ("", Run("BodyMembers"));
    EXPECT_EQ(2u, log.Count("Solver iteration count must be at least 1"));
}

TEST_F(PhysicsScriptTest, CollidersAndMaterials)
{
    EXPECT_EQ("", Run("CollidersAndMaterials"));
}

TEST_F(PhysicsScriptTest, HingeLimitsKeepTheirReservedWords)
{
    MonoObject* managed = nullptr;
    ASSERT_EQ("", RunCheck("PhysicsChecks", "MakeHinge", nullptr, 0, &managed));
    HingeJoint* hinge = dynamic_pptr_cast<HingeJoint>(NativeObjectFromManagedIfExists(managed));
    ASSERT_NE(nullptr, hinge);
    JointLimits limits;
    // Set natively before the script changes the limits. Afterwards min at -30 proves that the
    // script's write arrived, and 0.25 and 0.75 prove that it left the hardness pair alone.
    limits.minHardness = 0.25f;
    limits.maxHardness = 0.75f;
    hinge->SetLimits(limits);
    EXPECT_EQ("", Run("ChangeHingeLimits"));
    EXPECT_EQ(-30.0f, hinge->GetLimits().min);
    EXPECT_EQ(0.25f, hinge->GetLimits().minHardness);
    EXPECT_EQ(0.75f, hinge->GetLimits().maxHardness);
    EXPECT_EQ("", Run("JointMembers"));
    EXPECT_EQ("", Run("CharacterAndConfigurableJoints"));
}

TEST_F(PhysicsScriptTest, ConstantForcesMeshCollidersAndControllers)
{
    LogCapture log;
    EXPECT_EQ("", Run("ForcesAndControllers"));
    EXPECT_EQ(1u, log.Count("ConstantForce.force must be finite"));
    // "hit Wall" has eight characters, so only the start of the trace is compared and later
    // entries do not matter.
    EXPECT_EQ("hit Wall", Take().substr(0, 8));
}

TEST_F(PhysicsScriptTest, WheelsInTheAir)
{
    EXPECT_EQ("", Run("Wheels"));
}

TEST_F(PhysicsScriptTest, CollidersAndJointsAddedByScriptFitTheMeshBounds)
{
    EXPECT_EQ("", Run("CollidersAndJointsFitTheMeshBounds"));
}

// The records of a real contact, read again after their parties are gone.
TEST_F(PhysicsScriptTest, CollisionRecordsNameTheOtherPartyUntilItIsDestroyed)
{
    StartFrames();
    ASSERT_EQ("", Run("DropABoxOnTheGround"));
    // The box needs these steps to fall and touch the ground before its collision records can be
    // read.
    for (int i = 0; i < 25; ++i)
        m_Manager->FixedStep();
    EXPECT_EQ("", Run("CollisionsNameTheOtherParty"));
}
