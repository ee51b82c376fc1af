// The physics manager's settings, stored form, layer matrix and queries.
#include "PhysicsFixture.h"

#include <algorithm>
#include "Runtime/Math/FloatConversion.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Support/ObjectStreams.h"

namespace
{
// Copies the float's bytes in the host's own order, while PutInt fixes the low byte first. The two
// agree only on a little-endian host, which the expected byte streams therefore assume.
void PutFloat(std::vector<uint8_t>& b, float f)
{
    uint8_t raw[4];
    std::memcpy(raw, &f, 4);
    b.insert(b.end(), raw, raw + 4);
}
// The value is made unsigned before shifting, so negative numbers give their two's complement
// bytes, lowest first: -5 becomes FB FF FF FF.
void PutInt(std::vector<uint8_t>& b, int32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(uint8_t(uint32_t(v) >> (8 * i)));
}
// A stored manager: the global-manager part has no fields.
std::vector<uint8_t> StoredManager(int solverCount, int matrixRows)
{
    // Fields have no names or tags in this buffer. They are told apart by position alone, so the
    // order of the calls below is the format, and a field added to the manager must be added here
    // at the same place.
    std::vector<uint8_t> b;
    PutFloat(b, 0), PutFloat(b, -20), PutFloat(b, 0);  // gravity
    PutInt(b, 0), PutInt(b, 0);                         // default material
    // The leading 2 is the value that the reading test later finds as -2 in kit parameter 4.
    PutFloat(b, 2), PutFloat(b, 0.15f), PutFloat(b, 0.14f), PutFloat(b, 7), PutFloat(b, 0.01f);
    PutInt(b, solverCount);
    // Four bytes are written here, which keeps the row count after them on a four-byte boundary.
    b.insert(b.end(), {1, 0, 0, 0});
    // The count goes ahead of the rows, so a stream may hold fewer rows than there are layers.
    // Each row is 0x0F, which can't be mistaken for the all-ones value of a row that was filled
    // in.
    PutInt(b, matrixRows);
    for (int i = 0; i < matrixRows; ++i)
        PutInt(b, 0x0F);
    return b;
}
} // namespace

TEST_F(PhysicsTest, KitParametersAreConvertedBothWays)
{
    // The kit holds the square of this speed: 0.15 * 0.15 = 0.0225. The getter has to undo that,
    // so checking both sides catches a conversion that is missing in one direction.
    m_Manager->SetSleepVelocity(0.15f);
    EXPECT_FLOAT_EQ(GetPhysicsSDK()->getParameter(2), 0.0225f);
    EXPECT_FLOAT_EQ(m_Manager->GetSleepVelocity(), 0.15f);
    // The kit wants this threshold with its sign flipped, and the getter flips it back. The
    // angular velocity below passes through unchanged.
    m_Manager->SetBounceThreshold(2);
    EXPECT_FLOAT_EQ(GetPhysicsSDK()->getParameter(4), -2);
    EXPECT_FLOAT_EQ(m_Manager->GetBounceThreshold(), 2);
    m_Manager->SetMaxAngularVelocity(9);
    EXPECT_FLOAT_EQ(GetPhysicsSDK()->getParameter(7), 9);
    // The count is clamped to 1 through 100: 0 and -5 rise to 1, 250 falls to 100 and 8 stays.
    // Only the first pair is spelled out, as the list's element type is deduced from it and the
    // bare braces convert to it.
    for (auto [given, stored] : {std::pair{0, 1}, {-5, 1}, {250, 100}, {8, 8}})
    {
        m_Manager->SetSolverIterationCount(given);
        EXPECT_EQ(m_Manager->GetSolverIterationCount(), stored) << given;
    }
}

TEST_F(PhysicsTest, StoredFormIsMendedOnReading)
{
    struct Case
    {
        int solver, rows, expectedSolver;
    } cases[] = {{0, 5, 1}, {-5, 32, 1}, {250, 32, 100}, {6, 0, 6}};
    // The cases share one manager, so their order matters. The last one, with no rows, follows a
    // read that set all 32 rows to 0x0F. Finding all ones afterwards shows that absent rows are
    // refilled and not left over from the earlier read.
    for (const Case& c : cases)
    {
        ASSERT_TRUE(ReadObject(*m_Manager, StoredManager(c.solver, c.rows)));
        EXPECT_EQ(m_Manager->GetSolverIterationCount(), c.expectedSolver);
        ASSERT_EQ(m_Manager->GetLayerCollisionMatrix().size(), 32u);
        EXPECT_EQ(m_Manager->GetLayerCollisionMatrix()[0], c.rows > 0 ? 0x0Fu : 0xFFFFFFFFu);
        // With 5 stored rows, rows 0 to 4 hold 0x0F and row 31 is filled with all ones. Only the
        // 32-row streams reach the last row.
        EXPECT_EQ(m_Manager->GetLayerCollisionMatrix()[31], c.rows == 32 ? 0x0Fu : 0xFFFFFFFFu);
        EXPECT_FLOAT_EQ(m_Manager->GetGravity().y, -20);
        EXPECT_FLOAT_EQ(GetPhysicsSDK()->getParameter(4), -2);
    }
    // Writing reads the kit's values back: the same bytes come out.
    std::vector<uint8_t> stored = StoredManager(6, 32);
    // Solver count 6 and 32 rows need no mending. A stream with count 0 would come back with 1 and
    // could not match byte for byte.
    ASSERT_TRUE(ReadObject(*m_Manager, stored));
    EXPECT_EQ(WriteObject(*m_Manager), stored);
}

TEST_F(PhysicsTest, LayerCollisionMatrixAndItsErrors)
{
    LogCapture capture;
    // Rows run from 0 to 31, so 32 is the first number refused. The partner layer 0 is valid, and
    // its row must still stay untouched: a refused pair is not half written.
    m_Manager->IgnoreLayerCollision(32, 0, true);
    EXPECT_EQ(capture.Count("layer numbers must be between 0 and 32"), 1u);
    EXPECT_EQ(m_Manager->GetLayerCollisionMatrix()[0], 0xFFFFFFFFu);

    m_Manager->IgnoreLayerCollision(3, 5, true);
    // One call clears both mirrored bits, bit 5 in row 3 and bit 3 in row 5. Row 3 becomes
    // 0xFFFFFFDF. The queries below name the layers in swapped order to rely on that symmetry.
    EXPECT_EQ(m_Manager->GetLayerCollisionMatrix()[3], ~(1u << 5));
    EXPECT_EQ(m_Manager->GetLayerCollisionMatrix()[5], ~(1u << 3));
    EXPECT_TRUE(m_Manager->GetIgnoreLayerCollision(5, 3));
    m_Manager->IgnoreLayerCollision(3, 5, false);
    EXPECT_FALSE(m_Manager->GetIgnoreLayerCollision(5, 3));
}

TEST_F(PhysicsTest, RaysAndOverlapsFindCollidersByLayer)
{
    // The wall sits on layer 8, so a mask needs bit 8 to see it. Its unit box is centred at x =
    // 10, which puts the near face at 9.5.
    GameObject& wall = Make("Wall", Vector3f(10, 0, 0), 8);
    Add<BoxCollider>(wall);
    RaycastHit hit;
    Ray ray(Vector3f::zero, Vector3f(1, 0, 0));
    EXPECT_TRUE(m_Manager->Raycast(ray, INFINITY, hit, 1 << 8));
    EXPECT_NEAR(hit.distance, 9.5f, 1e-3);
    ASSERT_NE(hit.collider, nullptr);
    EXPECT_STREQ(hit.collider->GetGameObject().GetName(), "Wall");
    EXPECT_FALSE(m_Manager->Raycast(ray, INFINITY, hit, 1));
    EXPECT_TRUE(m_Manager->RaycastAny(ray, 100, -1));
    // A range of 9 ends half a unit before the face at 9.5, so the cast misses although the
    // direction is right.
    EXPECT_FALSE(m_Manager->RaycastAny(ray, 9, -1));
    // This sphere lies wholly inside the box and touches none of its faces; being inside counts as
    // overlapping.
    EXPECT_EQ(m_Manager->OverlapSphere(Vector3f(10, 0, 0), 0.25f, -1).size(), 1u);
    // The sphere reaches x = 9 + 0.6 = 9.6, just past the face at 9.5.
    EXPECT_TRUE(m_Manager->CheckSphere(Vector3f(9, 0, 0), 0.6f, -1));
    // Both end points are the same, so the capsule is really a sphere of radius 0.5. Its centre
    // travels 9 units before its surface meets the face at 9.5.
    EXPECT_TRUE(m_Manager->CapsuleCast(Vector3f::zero, Vector3f::zero, 0.5f, Vector3f(1, 0, 0), hit, INFINITY, -1));
    EXPECT_NEAR(hit.distance, 9.0f, 0.02f);
}

// Colliders on scaled and turned transforms: the manager's closest, any and
// all-hits casts and the collider's own cast meet the scaled shape exactly.
TEST_F(PhysicsTest, RaysMeetScaledAndTurnedCollidersExactly)
{
    const float cos30 = 0.8660254f;
    // Radius 0.5 scaled by 3 about a centre 1 (scaled: 3) above the transform.
    GameObject& ball = Make("Ball", Vector3f(0, -3, 20));
    // The largest scale component sets the radius, 0.5 * 3 = 1.5, and the centre lands at (0, 0,
    // 20). Head-on the ray stops at 20 - 1.5 = 18.5. At height 0.9 the half chord is sqrt(2.25 -
    // 0.81) = 1.2, which gives 18.8 and the normal (0, 0.6, -0.8).
    ball.QueryComponent<Transform>()->SetLocalScale(Vector3f(1, 3, 2));
    Add<SphereCollider>(ball).SetCenter(Vector3f(0, 1, 0));
    // Half extents (2, 0.5, 1), turned 30 degrees about Y.
    GameObject& crate = Make("Crate", Vector3f(0, 0, -10));
    crate.QueryComponent<Transform>()->SetLocalScale(Vector3f(4, 1, 2));
    // The turn takes the face normal from (0, 0, 1) to (0.5, 0, cos30). The face lies 1 from the
    // centre along that normal, so along world Z the ray meets it 1 / cos30, about 1.155, before
    // the centre.
    crate.QueryComponent<Transform>()->SetRotation(AxisAngleToQuaternion(Vector3f(0, 1, 0), Deg2Rad(30)));
    Add<BoxCollider>(crate);
    // Along local X with the Y scale 2 on its height: caps 2.5 from the
    // centre, turned onto the world Z axis.
    GameObject& pipe = Make("Pipe", Vector3f(30, 0, 0));
    pipe.QueryComponent<Transform>()->SetLocalScale(Vector3f(1, 2, 1));
    pipe.QueryComponent<Transform>()->SetRotation(AxisAngleToQuaternion(Vector3f(0, 1, 0), Deg2Rad(90)));
    CapsuleCollider& capsule = Add<CapsuleCollider>(pipe);
    capsule.SetRadius(0.5f);
    // Scaled by 2 the height is 6, and half of it less the radius is 3 - 0.5 = 2.5. A ray at z =
    // 2.8 is 0.3 past that cap centre, so it enters sqrt(0.25 - 0.09) = 0.4 before x = 30, at
    // 29.6.
    capsule.SetHeight(3);
    capsule.SetDirection(0);

    struct Case
    {
        const char* what;
        GameObject* target;
        Vector3f origin, direction, point, normal;
        float distance;
    } cases[] = {
        {"scaled sphere head-on", &ball, {0, 0, 0}, {0, 0, 1}, {0, 0, 18.5f}, {0, 0, -1}, 18.5f},
        {"scaled sphere oblique", &ball, {0, 0.9f, 0}, {0, 0, 1}, {0, 0.9f, 18.8f}, {0, 0.6f, -0.8f}, 18.8f},
        {"turned box", &crate, {0, 0, 0}, {0, 0, -1}, {0, 0, -10 + 1 / cos30}, {0.5f, 0, cos30}, 10 - 1 / cos30},
        {"turned capsule's side", &pipe, {0, 0, 0}, {1, 0, 0}, {29.5f, 0, 0}, {-1, 0, 0}, 29.5f},
        {"turned capsule's cap", &pipe, {0, 0, 2.8f}, {1, 0, 0}, {29.6f, 0, 2.8f}, {-0.8f, 0, 0.6f}, 29.6f},
    };
    auto expectHit = [](const Case& c, const RaycastHit& hit, const char* path) {
        SCOPED_TRACE(std::string(c.what) + " through " + path);
        // The query asks for the base class, so one line serves the sphere, the box and the
        // capsule.
        EXPECT_EQ(hit.collider, c.target->QueryComponent<Collider>());
        EXPECT_NEAR(hit.distance, c.distance, 1e-4);
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_NEAR(hit.point[i], c.point[i], 1e-4);
            EXPECT_NEAR(hit.normal[i], c.normal[i], 1e-4);
        }
    };
    for (const Case& c : cases)
    {
        Ray ray(c.origin, c.direction);
        RaycastHit hit;
        ASSERT_TRUE(m_Manager->Raycast(ray, INFINITY, hit, -1)) << c.what;
        expectHit(c, hit, "the manager's closest cast");
        // The any-hit cast returns no distance, so its range is set just beyond and just short of
        // the expected hit to pin it down to a thousandth on either side.
        EXPECT_TRUE(m_Manager->RaycastAny(ray, c.distance + 1e-3f, -1)) << c.what;
        EXPECT_FALSE(m_Manager->RaycastAny(ray, c.distance - 1e-3f, -1)) << c.what;
        // The targets stand in different directions from the origin, so each ray crosses only its
        // own. A second entry would mean a duplicate or a misplaced shape.
        const std::vector<RaycastHit>& all = m_Manager->RaycastAll(ray, INFINITY, -1);
        ASSERT_EQ(all.size(), 1u) << c.what;
        expectHit(c, all[0], "the manager's all-hits cast");
        RaycastHit own;
        ASSERT_TRUE(c.target->QueryComponent<Collider>()->Raycast(ray, INFINITY, own)) << c.what;
        expectHit(c, own, "the collider's own cast");
    }
}

TEST_F(PhysicsTest, SerializedClassesCarryTheirTypeTreeVersions)
{
    GameObject& go = Make("Versions", Vector3f::zero);
    GameObject& other = Make("Capsule", Vector3f(5, 0, 0));
    struct Case
    {
        Object* object;
        const char* name;
        int version;
    } cases[] = {
        {&Add<Rigidbody>(go), "Rigidbody", 2},
        {&Add<BoxCollider>(go), "BoxCollider", 2},
        {&Add<SphereCollider>(other), "SphereCollider", 2},
        {&Add<CapsuleCollider>(other), "CapsuleCollider", 1},
        {m_Manager, "PhysicsManager", 1},
    };
    for (const Case& c : cases)
    {
        TypeTreeNode tree;
        // The object is passed through its base reference, so the name and version at the tree's
        // root must come from its real class.
        GenerateTypeTree(*c.object, tree);
        EXPECT_EQ(tree.m_Type, c.name);
        EXPECT_EQ(tree.m_Version, c.version) << c.name;
    }
}

TEST_F(PhysicsTest, PoseWriteBackSwitchesTransformMessagesOffForColliderClasses)
{
    const std::vector<int>& ids = m_Manager->GetColliderClassIDs();
    // The sorted order is part of what the list promises, next to holding the three concrete
    // classes and leaving out the base Collider ID.
    EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));
    for (int id : {int(BoxCollider::kClassID), int(SphereCollider::kClassID), int(CapsuleCollider::kClassID)})
        EXPECT_NE(std::find(ids.begin(), ids.end(), id), ids.end()) << id;
    EXPECT_EQ(std::find(ids.begin(), ids.end(), Collider::kClassID), ids.end());

    const MessageHandler& handler = GetMessageHandler();
    const int message = kTransformChanged.GetMessageID();
    // Switching off takes the callback away from the collider classes in the shared handler, while
    // Rigidbody keeps its own.
    m_Manager->SetTransformMessagesEnabled(false);
    EXPECT_FALSE(m_Manager->GetTransformMessagesEnabled());
    EXPECT_FALSE(handler.HasMessageCallback(BoxCollider::kClassID, message));
    EXPECT_TRUE(handler.HasMessageCallback(Rigidbody::kClassID, message));
    // Switched on again before any stepping, so the last check can tell whether the steps left the
    // messages on.
    m_Manager->SetTransformMessagesEnabled(true);
    EXPECT_TRUE(handler.HasMessageCallback(BoxCollider::kClassID, message));

    // A child collider moved by its body's write-back keeps its pose on the body.
    GameObject& go = Make("Falling", Vector3f(0, 5, 0));
    Add<BoxCollider>(go);
    Rigidbody& body = Add<Rigidbody>(go);
    Steps(10);
    EXPECT_LT(PositionOf(go).y, 5);
    // Body and transform have to agree after the steps; a pose that was written to one of them
    // only would show here.
    EXPECT_NEAR(body.GetPosition().y, PositionOf(go).y, 1e-5);
    EXPECT_TRUE(handler.HasMessageCallback(BoxCollider::kClassID, message));
}
