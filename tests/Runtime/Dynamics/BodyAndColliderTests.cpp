// Rigidbodies and primitive colliders in the manager's fixed step.
#include "PhysicsFixture.h"

TEST_F(PhysicsTest, SphereFallsOntoABoxAndRestsOnIt)
{
    // Centred at -0.5 and 1 high, the ground has its top at y = 0, so a ball of radius 0.5 comes
    // to rest with its centre at 0.5.
    GameObject& ground = Make("Ground", Vector3f(0, -0.5f, 0));
    Add<BoxCollider>(ground).SetSize(Vector3f(20, 1, 20));
    GameObject& ball = Make("Ball", Vector3f(0, 5, 0));
    Rigidbody& body = Add<Rigidbody>(ball);
    Add<SphereCollider>(ball);
    // Adding the component is enough to create the kit's actor.
    ASSERT_NE(body.GetActor(), nullptr);
    Steps(150);
    EXPECT_NEAR(PositionOf(ball).y, 0.5f, 0.02f);
    EXPECT_NEAR(PositionOf(ball).x, 0, 1e-3);
}

TEST_F(PhysicsTest, BodySettingsAsStoredAndAsTheKitHasThem)
{
    GameObject& go = Make("Body", Vector3f::zero);
    Rigidbody& body = Add<Rigidbody>(go);
    // Only bits 1 to 6 are kept: 0xFF loses bits 0 and 7 and reads back as 0x7E.
    body.SetConstraints(0xFF);
    EXPECT_EQ(body.GetConstraints(), 0x7E);
    body.SetConstraints(0x0E);
    // Freezing rotation sets the three bits 0x70 on top of what is there: 0x0E | 0x70 = 0x7E.
    // Unfreezing clears those three and leaves the 0x0E set before.
    body.SetFreezeRotation(true);
    EXPECT_EQ(body.GetConstraints(), 0x7E);
    body.SetFreezeRotation(false);
    EXPECT_EQ(body.GetConstraints(), 0x0E);

    // Colliders that are all triggers: stored mass, origin, unit inertia.
    BoxCollider& box = Add<BoxCollider>(go);
    box.SetIsTrigger(true);
    body.SetMass(3);
    EXPECT_FLOAT_EQ(body.GetMass(), 3);
    Vector3f inertia = body.GetInertiaTensor();
    EXPECT_FLOAT_EQ(inertia.x, 1);
    EXPECT_FLOAT_EQ(inertia.y, 1);
    EXPECT_FLOAT_EQ(inertia.z, 1);
    // A kinematic body ignores forces.
    body.SetIsKinematic(true);
    body.AddForce(Vector3f(0, 1000, 0), 1);
    Steps(5);
    // Gravity must not move it either: the body stays at its starting height.
    EXPECT_NEAR(PositionOf(go).y, 0, 1e-5);
}

TEST_F(PhysicsTest, PrimitiveSizesReachTheKitScaled)
{
    GameObject& a = Make("Box", Vector3f::zero);
    BoxCollider& box = Add<BoxCollider>(a);
    // The kit stores half sizes, so (2, 0, 2) arrives as (1, 0, 1). A flat box is allowed and its
    // zero is passed on unchanged.
    box.SetSize(Vector3f(2, 0, 2));
    ASSERT_NE(box.GetShape(), nullptr);
    EXPECT_FLOAT_EQ(box.GetShape()->getDimensions().x, 1);
    EXPECT_FLOAT_EQ(box.GetShape()->getDimensions().y, 0);
    EXPECT_FLOAT_EQ(box.GetShape()->getDimensions().z, 1);

    GameObject& b = Make("Capsule", Vector3f(5, 0, 0));
    CapsuleCollider& capsule = Add<CapsuleCollider>(b);
    // The kit's height is that of the straight part between the two caps: 0.8 - 2 * 0.5 = -0.2,
    // which is raised to the small positive minimum. The radius is not reduced to fit.
    capsule.SetHeight(0.8f);
    ASSERT_NE(capsule.GetShape(), nullptr);
    EXPECT_FLOAT_EQ(capsule.GetShape()->getHeight(), 0.00001f);
    EXPECT_FLOAT_EQ(capsule.GetShape()->getRadius(), 0.5f);

    GameObject& c = Make("Sphere", Vector3f(10, 0, 0));
    // A sphere cannot be stretched, so the largest scale counts: 0.5 * 3 = 1.5.
    c.QueryComponent<Transform>()->SetLocalScale(Vector3f(1, 3, 2));
    SphereCollider& sphere = Add<SphereCollider>(c);
    EXPECT_FLOAT_EQ(sphere.GetShape()->getRadius(), 1.5f);

    LogCapture capture;
    box.SetCenter(Vector3f(NAN, 0, 0));
    EXPECT_EQ(capture.Count("Invalid parameter because it was infinity or nan."), 1u);
    GameObject& d = Make("Bad", Vector3f(20, 0, 0));
    Add<Rigidbody>(d);
    BoxCollider& bad = Add<BoxCollider>(d);
    GameObject& child = Make("Child", Vector3f(20, 1, 0));
    // Parented before the collider is added, so that the box is created below an object with a
    // Rigidbody and its centre goes into the shape's local pose.
    child.QueryComponent<Transform>()->SetParent(d.QueryComponent<Transform>());
    BoxCollider& childBox = Add<BoxCollider>(child);
    childBox.SetCenter(Vector3f(NAN, 0, 0));
    // The capture still holds the message from the first box, so one more refusal makes 2.
    EXPECT_EQ(capture.Count("Invalid parameter because it was infinity or nan."), 2u);
    // The refused pose leaves the last one in place.
    EXPECT_TRUE(std::isfinite(childBox.GetShape()->getLocalPose().p.x));
    (void)bad;
}

TEST_F(PhysicsTest, TriggerAndCollisionMessagesInOneStep)
{
    std::vector<std::string> log;
    GameObject& ground = Make("Ground", Vector3f(0, -0.5f, 0));
    Add<BoxCollider>(ground).SetSize(Vector3f(20, 1, 20));
    Recorder(ground, log);
    // The gate spans y 1.5 to 2.5. The crate falls through it from 4 and comes to rest spanning 0
    // to 1, clear of the gate, so both an enter and an exit are due.
    GameObject& gate = Make("Gate", Vector3f(0, 2, 0));
    Add<BoxCollider>(gate).SetIsTrigger(true);
    Recorder(gate, log);
    GameObject& crate = Make("Crate", Vector3f(0, 4, 0));
    Rigidbody& body = Add<Rigidbody>(crate);
    Add<BoxCollider>(crate);
    Recorder(crate, log);
    body.OnMessageInterestChanged(2);  // a script handles OnCollisionEnter only
    Steps(150);
    ASSERT_GE(log.size(), 2u);
    // Both sides of a trigger pair are told, the trigger's own object first.
    EXPECT_EQ(log[0], "Gate OnTriggerEnter Crate");
    EXPECT_EQ(log[1], "Crate OnTriggerEnter Gate");
    auto count = [&](const std::string& line) { return std::count(log.begin(), log.end(), line); };
    EXPECT_EQ(count("Crate OnCollisionEnter Ground"), 1);
    EXPECT_EQ(count("Ground OnCollisionEnter Crate"), 1);
    // The crate lies on the ground for many of the 150 steps, so a count of 0 shows that the
    // message mask holds back the stay messages.
    EXPECT_EQ(count("Crate OnCollisionStay Ground"), 0);
    EXPECT_EQ(count("Gate OnTriggerExit Crate"), 1);
}

TEST_F(PhysicsTest, ImmediateDestructionIsRefusedDuringDelivery)
{
    std::vector<std::string> log;
    GameObject& ground = Make("Ground", Vector3f(0, -0.5f, 0));
    Add<BoxCollider>(ground).SetSize(Vector3f(20, 1, 20));
    // The crate's underside starts 0.1 above the ground, so that the first contact comes within
    // the 20 steps.
    GameObject& crate = Make("Crate", Vector3f(0, 0.6f, 0));
    Rigidbody& body = Add<Rigidbody>(crate);
    Add<BoxCollider>(crate);
    MessageRecorder& r = Recorder(crate, log);
    body.OnMessageInterestChanged(2);
    // Kept so that the check below can look the crate up by ID, without touching an object that
    // might have been freed.
    int id = crate.GetInstanceID();
    r.onMessage = [&] { DestroyObjectImmediate(&crate); };
    LogCapture capture;
    Steps(20);
    EXPECT_GE(capture.Count("Destroying object immediately is not permitted during physics trigger and contact "
                            "callbacks. You must use Destroy instead."),
              1u);
    EXPECT_NE(InstanceIDToObjectIfLoaded(id), nullptr);
    // The handler captures locals by reference, so it is removed before they go out of scope.
    r.onMessage = nullptr;
}

TEST_F(PhysicsTest, EmptiedSceneIsRebuiltWithMaterialsIntact)
{
    // Made outside any GameObject, so the test brings it to life itself (Reset, settings, then
    // Awake) and deletes it at the end.
    PhysicMaterial* material = Object::Produce<PhysicMaterial>();
    material->Reset();
    material->SetBounciness(0.5f);
    material->Awake(kDefaultAwakeFromLoad);
    m_Manager->SetGravity(Vector3f(0, -3, 0));
    GetDynamicsScene()->setActorGroupPairFlags(5, 5, 99);  // a mark the rebuild clears
    m_Manager->AfterLevelObjectsDestroyed();
    ASSERT_NE(GetDynamicsScene(), nullptr);
    // The new scene has lost the mark but has its regular pair flags again, as groups 1 and 2
    // show. Gravity, set on the manager before the rebuild, is carried over as well.
    EXPECT_EQ(GetDynamicsScene()->getActorGroupPairFlags(5, 5), 0u);
    EXPECT_EQ(GetDynamicsScene()->getActorGroupPairFlags(1, 2), 14u);
    EXPECT_FLOAT_EQ(GetDynamicsScene()->getGravity().y, -3);
    ASSERT_TRUE(material->HasKitMaterial());
    // The index is asked for again after the rebuild rather than remembered, since it refers to a
    // slot in the current scene.
    EXPECT_FLOAT_EQ(GetDynamicsScene()->getMaterialFromIndex(uint16_t(material->GetMaterialIndex()))->desc.restitution,
                    0.5f);
    DeleteObject(material);
}

TEST_F(PhysicsTest, ConstantForcePushesItsBodyWhileEnabled)
{
    m_Manager->SetGravity(Vector3f::zero);
    GameObject& go = Make("Pushed", Vector3f::zero);
    Rigidbody& body = Add<Rigidbody>(go);
    Add<SphereCollider>(go);
    ConstantForce& force = Add<ConstantForce>(go);
    force.m_Force = Vector3f(2, 0, 0);
    // The two halves of a fixed step are run by hand. The behaviours go first, so that the force
    // is already on the body when FixedStep integrates it; at 0.02 s a step, a force of 2 on a
    // mass of 1 gives about 0.4 m/s in ten steps.
    for (int i = 0; i < 10; ++i)
    {
        FixedBehaviourManagerInstance().Update();
        m_Manager->FixedStep();
    }
    float pushed = body.GetVelocity().x;
    EXPECT_GT(pushed, 0.1f);
    force.SetEnabled(false);
    for (int i = 0; i < 10; ++i)
    {
        FixedBehaviourManagerInstance().Update();
        m_Manager->FixedStep();
    }
    // With gravity off nothing else acts on the body, so an unchanged speed means that the
    // disabled component adds no more force.
    EXPECT_FLOAT_EQ(body.GetVelocity().x, pushed);
    // Nothing for a kinematic body.
    body.SetIsKinematic(true);
    force.SetEnabled(true);
    FixedBehaviourManagerInstance().Update();
    m_Manager->FixedStep();
    EXPECT_NEAR(body.GetVelocity().x, 0, 1e-5);
}

TEST_F(PhysicsTest, ContinuousDetectionKeepsAFastSphereFromCrossingAThinWall)
{
    m_Manager->SetGravity(Vector3f::zero);
    GameObject& wall = Make("Wall", Vector3f(5, 0, 0));
    Add<BoxCollider>(wall).SetSize(Vector3f(0.1f, 10, 10));
    // At 500 m/s a step of 0.02 s covers 10 m, while the wall at x = 5 is 0.1 thick. In mode 0 the
    // sphere is tested only where it lands, beyond the wall; mode 1 has to catch it on the way.
    for (int mode : {0, 1})
    {
        GameObject& shot = Make(mode == 0 ? "Discrete" : "Continuous", Vector3f::zero);
        Rigidbody& body = Add<Rigidbody>(shot);
        Add<SphereCollider>(shot).SetRadius(0.05f);
        body.SetCollisionDetectionMode(mode);
        body.SetVelocity(Vector3f(500, 0, 0));
        Steps(3);
        if (mode == 0)
            EXPECT_GT(PositionOf(shot).x, 5.0f);
        else
            EXPECT_LT(PositionOf(shot).x, 5.0f);
        // Removed at once, so that the next shot starts from the same point with nothing in its
        // way.
        DestroyObjectImmediate(&shot);
    }
}

// Angle between two rotations, in radians.
static float AngleBetween(const Quaternionf& a, const Quaternionf& b)
{
    // A quaternion and its negative are the same rotation, hence the absolute value. Rounding can
    // push the product slightly above 1, where acos gives NaN, hence the minimum.
    return 2 * std::acos(std::min(1.0f, std::fabs(Dot(a, b))));
}

TEST_F(PhysicsTest, InterpolatedAndExtrapolatedBodiesBetweenFixedSteps)
{
    // Without gravity and drag the motion is even, so the expected poses are simple products: one
    // step of 0.02 s takes each body to x = 0.02 and turns it by 0.04 rad.
    auto makeMover = [&](const char* name, uint8_t mode) -> Rigidbody& {
        GameObject& go = Make(name, Vector3f::zero);
        Add<SphereCollider>(go);
        Rigidbody& body = Add<Rigidbody>(go);
        body.SetUseGravity(false);
        body.SetDrag(0);
        body.SetAngularDrag(0);
        body.SetInterpolation(mode);
        body.SetVelocity(Vector3f(1, 0, 0));
        body.SetAngularVelocity(Vector3f(0, 2, 0));
        return body;
    };
    Rigidbody& interpolated = makeMover("Interpolated", 1);
    Rigidbody& extrapolated = makeMover("Extrapolated", 2);
    Rigidbody& plain = makeMover("Plain", 0);
    Steps(1);
    // The frame lands halfway into the next fixed step.
    m_Time->SetTime(0.01);
    ASSERT_NEAR(m_Time->GetCurTime() - m_Time->GetFixedTime(), 0.01, 1e-9);
    m_Manager->AfterFixedSteps();

    Transform& a = *interpolated.GetGameObject().QueryComponent<Transform>();
    // The previous pose was the origin, so halfway is half of the body's own x: 0.01 of 0.02. The
    // rotation likewise shows 0.02 of 0.04 rad, which leaves it 0.02 behind the body.
    EXPECT_NEAR(a.GetPosition().x, interpolated.GetPosition().x * 0.5f, 1e-5);
    EXPECT_NEAR(AngleBetween(a.GetRotation(), interpolated.GetRotation()), 0.02f, 1e-3);

    // 2 rad/s is 0.02 rad ahead of the body at d = 0.01, 1 m/s 0.01 m.
    Transform& b = *extrapolated.GetGameObject().QueryComponent<Transform>();
    EXPECT_NEAR(b.GetPosition().x, extrapolated.GetPosition().x + 0.01f, 1e-5);
    EXPECT_NEAR(AngleBetween(b.GetRotation(), extrapolated.GetRotation()), 0.02f, 1e-3);

    Transform& c = *plain.GetGameObject().QueryComponent<Transform>();
    // Without a mode the transform shows the body's pose from the last step, wherever the frame
    // falls.
    EXPECT_NEAR(c.GetPosition().x, plain.GetPosition().x, 1e-6);

    // Before the next steps the transforms go back to the bodies' poses.
    m_Manager->BeforeFixedSteps();
    // Both kinds are put back: the interpolated transform moves forward to its body, the
    // extrapolated one turns back to it.
    EXPECT_NEAR(a.GetPosition().x, interpolated.GetPosition().x, 1e-6);
    EXPECT_NEAR(AngleBetween(b.GetRotation(), extrapolated.GetRotation()), 0, 1e-3);

    // A body teleported since the step is left alone this frame, not
    // swept across from its previous pose.
    float before = a.GetPosition().x;
    interpolated.SetPosition(Vector3f(3, 0, 0));
    m_Manager->AfterFixedSteps();
    EXPECT_FLOAT_EQ(a.GetPosition().x, before);
}

TEST_F(PhysicsTest, ExplosionsBoundsAndPointVelocities)
{
    GameObject& go = Make("Crate", Vector3f::zero);
    Add<BoxCollider>(go);
    Rigidbody& body = Add<Rigidbody>(go);
    body.SetUseGravity(false);
    body.SetDrag(0);
    // Starts negative, which no squared distance can be, so that a value left unwritten is
    // noticed.
    float sqr = -1;
    // The unit box ends at x = 0.5, so x is clamped there while y = 0.25 already lies within. The
    // distance is 2.5 and its square 6.25.
    Vector3f closest = body.ClosestPointOnBounds(Vector3f(3, 0.25f, 0), &sqr);
    EXPECT_NEAR(closest.x, 0.5f, 1e-4);
    EXPECT_NEAR(closest.y, 0.25f, 1e-4);
    EXPECT_NEAR(sqr, 6.25f, 1e-3);
    // A point inside the bounds is its own closest point, at distance 0.
    closest = body.ClosestPointOnBounds(Vector3f(0.1f, 0.2f, 0.3f), &sqr);
    EXPECT_NEAR(closest.z, 0.3f, 1e-5);
    EXPECT_NEAR(sqr, 0, 1e-6);

    // Falloff 1 - 2.5 / 5 on an impulse through the centre of mass.
    body.AddExplosionForce(10, Vector3f(-3, 0, 0), 5, 0, 1);
    Steps(1);
    // The distance is measured to the nearest point of the bounds, from -3 to -0.5, not to the
    // centre. That leaves half of 10 as the impulse, and a mass of 1 turns it into 5 m/s.
    EXPECT_NEAR(body.GetVelocity().x, 5, 1e-3);
    EXPECT_NEAR(body.GetVelocity().y, 0, 1e-3);
    EXPECT_NEAR(Magnitude(body.GetAngularVelocity()), 0, 1e-3);
    // Outside the radius nothing; an upwards modifier lifts the push.
    body.SetVelocity(Vector3f::zero);
    body.AddExplosionForce(10, Vector3f(-30, 0, 0), 5, 0, 2);
    EXPECT_NEAR(Magnitude(body.GetVelocity()), 0, 1e-5);
    Vector3f at = body.GetPosition();
    // The explosion sits on the body itself, so only the upwards modifier gives the push a
    // direction. A radius of 0 means no falloff: the full 1 becomes a speed of 1 along y.
    body.AddExplosionForce(1, at + Vector3f(0, 0, 0), 0, 1, 2);
    Steps(1);
    EXPECT_NEAR(body.GetVelocity().y, 1, 1e-3);

    body.SetVelocity(Vector3f::zero);
    body.SetAngularVelocity(Vector3f(0, 0, 1));
    Vector3f centre = body.GetWorldCenterOfMass();
    // The velocity at a point is the spin crossed with its offset from the centre of mass: (0, 0,
    // 1) x (1, 0, 0) = (0, 1, 0).
    Vector3f v = body.GetPointVelocity(centre + Vector3f(1, 0, 0));
    EXPECT_NEAR(v.x, 0, 1e-4);
    EXPECT_NEAR(v.y, 1, 1e-4);
    // Here the point is given in the body's own space; 2 m from the axis at 1 rad/s makes 2 m/s.
    v = body.GetRelativePointVelocity(Vector3f(0, 2, 0));
    EXPECT_NEAR(Magnitude(v), 2, 1e-3);
}

TEST_F(PhysicsTest, PerBodyKitSettings)
{
    GameObject& ground = Make("Ground", Vector3f(0, -0.5f, 0));
    Add<BoxCollider>(ground).SetSize(Vector3f(20, 1, 20));
    GameObject& go = Make("Body", Vector3f(0, 2, 0));
    Add<BoxCollider>(go);
    Rigidbody& body = Add<Rigidbody>(go);

    // The mass is computed from the colliders: density 2 times the unit box's volume of 1.
    body.SetDensity(2);
    EXPECT_NEAR(body.GetMass(), 2, 1e-4);
    body.SetMaxAngularVelocity(3);
    EXPECT_FLOAT_EQ(body.GetMaxAngularVelocity(), 3);
    // Well above the limit of 3 just set. The limit is checked only after a step has run.
    body.SetAngularVelocity(Vector3f(0, 50, 0));
    body.SetSleepVelocity(0.3f);
    EXPECT_NEAR(body.GetSleepVelocity(), 0.3f, 1e-5);
    body.SetSleepAngularVelocity(0.4f);
    EXPECT_NEAR(body.GetSleepAngularVelocity(), 0.4f, 1e-5);
    // The kit holds the opposite flag, so switching cone friction off must set
    // kActorNoConeFriction.
    EXPECT_TRUE(body.GetUseConeFriction());
    body.SetUseConeFriction(false);
    EXPECT_FALSE(body.GetUseConeFriction());
    EXPECT_TRUE(body.GetActor()->readActorFlag(nivex::physkit::kActorNoConeFriction));

    Quaternionf q = AxisAngleToQuaternion(Vector3f(0, 0, 1), 0.5f);
    body.SetInertiaTensorRotation(q);
    // The absolute value accepts the negated quaternion too, which is the same rotation.
    EXPECT_NEAR(std::fabs(Dot(body.GetInertiaTensorRotation(), q)), 1, 1e-5);

    Steps(1);
    EXPECT_LE(Magnitude(body.GetAngularVelocity()), 3.001f);
    // Without collision detection the body falls through the ground.
    body.SetDetectCollisions(false);
    EXPECT_FALSE(body.GetDetectCollisions());
    Steps(100);
    // The ground spans y -1 to 0. A body resting on it would stay near 0.5, so anything below -1
    // has passed right through.
    EXPECT_LT(PositionOf(go).y, -1);
}

TEST_F(PhysicsTest, BodySweepsFindEveryWallOnTheWay)
{
    // The walls stand at x = 3, 6 and 9 and are 0.2 thick, so their near faces are at 2.9, 5.9 and
    // 8.9. The sphere's radius of 0.5 touches them after 2.4, 5.4 and 8.4.
    for (int i = 1; i <= 3; ++i)
        Add<BoxCollider>(Make("Wall", Vector3f(3.0f * i, 0, 0))).SetSize(Vector3f(0.2f, 4, 4));
    GameObject& go = Make("Probe", Vector3f::zero);
    Add<SphereCollider>(go);
    Rigidbody& body = Add<Rigidbody>(go);
    RaycastHit hit;
    ASSERT_TRUE(body.SweepTest(Vector3f(1, 0, 0), INFINITY, hit));
    EXPECT_NEAR(hit.distance, 2.4f, 0.02f);
    const std::vector<RaycastHit>& all = body.SweepTestAll(Vector3f(1, 0, 0), 20);
    ASSERT_EQ(all.size(), 3u);
    std::vector<float> distances;
    for (const RaycastHit& h : all)
        distances.push_back(h.distance);
    // Sorted here, so that the test does not depend on the order in which the hits are answered.
    std::sort(distances.begin(), distances.end());
    EXPECT_NEAR(distances[0], 2.4f, 0.02f);
    EXPECT_NEAR(distances[2], 8.4f, 0.02f);
    // A sweep of 2 ends short of the first wall at 2.4.
    EXPECT_EQ(body.SweepTestAll(Vector3f(1, 0, 0), 2).size(), 0u);
}

TEST_F(PhysicsTest, MaterialCopiesPerOwnerAndAnisotropicFriction)
{
    PhysicMaterial* source = Object::Produce<PhysicMaterial>();
    source->Reset();
    source->SetName("Ice");
    source->Awake(kDefaultAwakeFromLoad);
    // Set after Awake on purpose: each change has to reach the kit's existing material, which is
    // read back below.
    source->SetDynamicFriction2(0.25f);
    source->SetStaticFriction2(0.35f);
    source->SetFrictionDirection2(Vector3f(0, 0, 2));
    source->SetBounceCombine(3);
    const nivex::physkit::MaterialDesc& kit =
        GetDynamicsScene()->getMaterialFromIndex(uint16_t(source->GetMaterialIndex()))->desc;
    EXPECT_FLOAT_EQ(kit.dynamicFrictionV, 0.25f);
    EXPECT_FLOAT_EQ(kit.staticFrictionV, 0.35f);
    // The kit gets the direction at unit length, while the material keeps the length it was given:
    // the copy further down still answers 2.
    EXPECT_FLOAT_EQ(kit.dirOfAnisotropy.z, 1);

    GameObject& go = Make("Owner", Vector3f::zero);
    BoxCollider& owner = Add<BoxCollider>(go);
    // The source has no such owner, so a copy is made for the collider, with the settings taken
    // over and the owner's ID noted.
    PhysicMaterial* copy = PhysicMaterial::GetInstantiated(source, &owner);
    ASSERT_NE(copy, source);
    EXPECT_STREQ(copy->GetName(), "Ice (Instance)");
    EXPECT_EQ(copy->GetOwnerInstanceID(), owner.GetInstanceID());
    EXPECT_FLOAT_EQ(copy->GetStaticFriction2(), 0.35f);
    EXPECT_EQ(copy->GetBounceCombine(), 3);
    EXPECT_EQ(copy->GetFrictionDirection2().z, 2);
    ASSERT_TRUE(copy->HasKitMaterial());
    // The copy has a kit material of its own, so changing one does not alter the other.
    EXPECT_NE(copy->GetMaterialIndex(), source->GetMaterialIndex());
    // The owner's own copy is answered as it is.
    EXPECT_EQ(PhysicMaterial::GetInstantiated(copy, &owner), copy);

    // Without a source the copy starts from the default values, and without an owner the ID is 0.
    PhysicMaterial* fresh = PhysicMaterial::GetInstantiated(nullptr, nullptr);
    EXPECT_STREQ(fresh->GetName(), "Default (Instance)");
    EXPECT_EQ(fresh->GetOwnerInstanceID(), 0);
    EXPECT_FLOAT_EQ(fresh->GetDynamicFriction(), 0.4f);
    // The test deletes all three materials itself, including the two that GetInstantiated created.
    DeleteObject(fresh);
    DeleteObject(copy);
    DeleteObject(source);
}
