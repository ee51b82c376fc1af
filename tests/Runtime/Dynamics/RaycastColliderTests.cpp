// The ray collider: its centre setter, pose, size and resting on a floor.
#include <cmath>
#include <limits>

#include "tests/Runtime/Dynamics/PhysicsFixture.h"

class RaycastColliderTest : public PhysicsTest
{
protected:
    GameObject& FloorAtZero()
    {
        // The box is 1 high and centred at -0.5, so its top face lies at y = 0 and heights above
        // the floor can be read directly.
        GameObject& floor = Make("Floor", Vector3f(0, -0.5f, 0));
        Add<BoxCollider>(floor).SetSize(Vector3f(20, 1, 20));
        return floor;
    }
    // The kit capsule's lower end in world space (its axis runs down the ray).
    Vector3f RayEnd(RaycastCollider& ray)
    {
        nivex::physkit::Pose p = ray.GetShape()->getGlobalPose();
        Quaternionf q = FromKitQ(p.q);
        // The offset is along the shape's own +Y, which the pose turns to point down the ray. For
        // a ray of length 1 starting at y = 5 the shape's centre is at 4.5 and this end at 4.
        return Vector3f(p.p.x, p.p.y, p.p.z) + Quaternionf::RotateVector(q, Vector3f(0, ray.GetShape()->getHeight() / 2, 0));
    }
    static Quaternionf FromKitQ(const nivex::physkit::Quat& q) { return Quaternionf(q.x, q.y, q.z, q.w); }
};

TEST_F(RaycastColliderTest, SetCenterStoresOnlyChangesAndAlwaysReposes)
{
    GameObject& go = Make("Ray", Vector3f(0, 5, 0));
    RaycastCollider& ray = Add<RaycastCollider>(go);
    ASSERT_NE(ray.GetShape(), nullptr);
    EXPECT_NEAR(RayEnd(ray).y, 4.0f, 1e-5f);

    // The same centre still poses the shape again (mask 3) from the transform.
    go.QueryComponent<Transform>()->SetPositionWithoutNotification(Vector3f(0, 8, 0));
    // The transform was moved without notification, so the shape still has its old pose. The
    // centre given equals the stored one, so only the unconditional reposing can bring the end to
    // 8 - 1 = 7.
    ray.SetCenter(Vector3f::zero);
    EXPECT_NEAR(RayEnd(ray).y, 7.0f, 1e-5f);

    struct Case
    {
        const char* name;
        Vector3f stored, given, expected;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Positive and negative zero compare equal, so a centre that differs only in that sign is not
    // stored. One component that really differs makes all three be written, the sign of zero
    // included.
    const Case cases[] = {
        {"-0 against +0 keeps +0", {0, 1, 2}, {-0.0f, 1, 2}, {0, 1, 2}},
        {"+0 against -0 keeps -0", {-0.0f, 1, 2}, {0, 1, 2}, {-0.0f, 1, 2}},
        {"a changed component stores all three", {0, 1, 2}, {-0.0f, 1, 3}, {-0.0f, 1, 3}},
    };
    for (const Case& c : cases)
    {
        // Parks the centre at a value unlike any case. Without it the second case would set -0
        // over the +0 left by the first, which counts as no change, and would start from the wrong
        // sign.
        ray.SetCenter(Vector3f(7, 7, 7));
        ray.SetCenter(c.stored);
        ray.SetCenter(c.given);
        // An ordinary comparison can't tell the two zeros apart, so the sign bit is compared.
        EXPECT_EQ(std::signbit(ray.GetCenter().x), std::signbit(c.expected.x)) << c.name;
        EXPECT_EQ(ray.GetCenter().z, c.expected.z) << c.name;
    }
    // NaN is unequal to everything, itself included, so it counts as a change and the whole centre
    // is stored.
    ray.SetCenter(Vector3f(nan, 5, 6));
    EXPECT_TRUE(std::isnan(ray.GetCenter().x));
    EXPECT_EQ(ray.GetCenter().y, 5);
    EXPECT_EQ(ray.GetCenter().z, 6);

    // Without a shape the centre is only stored.
    GameObject& idle = Make("Idle", Vector3f(0, 0, 0));
    RaycastCollider& shapeless = Add<RaycastCollider>(idle);
    shapeless.DestroyShape();
    shapeless.SetCenter(Vector3f(1, 2, 3));
    EXPECT_EQ(shapeless.GetCenter().y, 2);
    EXPECT_EQ(shapeless.GetShape(), nullptr);
}

TEST_F(RaycastColliderTest, BodyRestsWithTheRaysEndOnTheFloor)
{
    FloorAtZero();
    GameObject& go = Make("Probe", Vector3f(0, 3, 0));
    Rigidbody& body = Add<Rigidbody>(go);
    // The body stands on a single thin ray, and with rotation free it could tip over.
    body.SetFreezeRotation(true);
    Add<RaycastCollider>(go);
    Steps(150);
    // The ray is 1 long and starts at the transform, so its end touches the floor at 0 when the
    // object is at height 1.
    EXPECT_NEAR(PositionOf(go).y, 1.0f, 0.02f);
}

TEST_F(RaycastColliderTest, LengthChangeRecomputesNoMassAndTheTriggerRadiusStays)
{
    GameObject& go = Make("Car", Vector3f(0, 3, 0));
    Rigidbody& body = Add<Rigidbody>(go);
    Add<BoxCollider>(go);
    RaycastCollider& ray = Add<RaycastCollider>(go);
    // A centre of mass set by hand survives a length change (a mass update would move it).
    body.GetActor()->setCMassOffsetLocalPosition({0, 1, 0});
    ray.SetLength(3);
    EXPECT_NEAR(ray.GetShape()->getHeight(), 3.0f, 1e-6f);
    // Compared exactly, since the value must be left alone and not merely worked out again to
    // something close.
    EXPECT_EQ(body.GetActor()->getCMassLocalPose().p.y, 1.0f);

    GameObject& t = Make("Trigger", Vector3f(5, 0, 0));
    RaycastCollider& trigger = Add<RaycastCollider>(t);
    trigger.SetIsTrigger(true);
    // The radius is chosen when the shape is created: 0.05 for a trigger and 0.00001 otherwise.
    // Switching the flag on a live shape leaves the radius as it is until the next CreateShape.
    trigger.CreateShape(nullptr);
    EXPECT_EQ(trigger.GetShape()->getRadius(), 0.05f);
    trigger.SetIsTrigger(false);
    EXPECT_EQ(trigger.GetShape()->getRadius(), 0.05f);
    trigger.CreateShape(nullptr);
    EXPECT_EQ(trigger.GetShape()->getRadius(), 0.00001f);
}

TEST_F(RaycastColliderTest, ReparentingReposesWithoutRecreating)
{
    GameObject& parent = Make("Parent", Vector3f(0, 10, 0));
    parent.QueryComponent<Transform>()->SetLocalScale(Vector3f(1, 2, 1));
    GameObject& go = Make("Ray", Vector3f(0, 4, 0));
    RaycastCollider& ray = Add<RaycastCollider>(go);
    // Kept to compare addresses: reparenting and moving have to adjust this very shape, not
    // replace it.
    nivex::physkit::Shape* shape = ray.GetShape();
    go.QueryComponent<Transform>()->SetParent(parent.QueryComponent<Transform>());
    EXPECT_EQ(ray.GetShape(), shape);
    go.QueryComponent<Transform>()->SetLocalPosition(Vector3f(0, 1, 0));
    EXPECT_EQ(ray.GetShape(), shape);
    // At local (0, 1, 0) under scale 2 the ray starts at y = 12.
    EXPECT_NEAR(RayEnd(ray).y, 12.0f - ray.GetShape()->getHeight(), 1e-4f);
}
