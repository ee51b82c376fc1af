// Wheel colliders: reset values, conversions, refusals and a car on four wheels.
#include <cmath>

#include "Support/LogCapture.h"
#include "tests/Runtime/Dynamics/PhysicsFixture.h"

class WheelColliderTest : public PhysicsTest
{
protected:
    // The parent needs its Rigidbody before this is called, or no shape is made. The position is
    // set after parenting because it is relative to the parent.
    WheelCollider& Wheel(GameObject& parent, Vector3f local)
    {
        GameObject& go = Make("Wheel", Vector3f(0, 0, 0));
        go.QueryComponent<Transform>()->SetParent(parent.QueryComponent<Transform>());
        go.QueryComponent<Transform>()->SetLocalPosition(local);
        WheelCollider& w = Add<WheelCollider>(go);
        // Reset comes first, as it would overwrite the values set below. The closing CreateShape
        // then builds the shape from all of them together.
        w.Reset();
        w.SetRadius(0.35f);
        w.SetSuspensionDistance(0.3f);
        w.SetSuspensionSpring(JointSpring{35000, 4500, 0});
        w.CreateShape(nullptr);
        return w;
    }
};

TEST_F(WheelColliderTest, ResetValuesConversionsAndShapelessReads)
{
    GameObject& go = Make("Lonely", Vector3f(0, 0, 0));
    LogCapture log;
    WheelCollider& w = Add<WheelCollider>(go);
    w.Reset();
    w.CreateShape(nullptr);
    EXPECT_TRUE(log.Contains("WheelCollider requires an attached Rigidbody to function."));
    EXPECT_EQ(w.GetShape(), nullptr);
    EXPECT_EQ(w.GetRadius(), 1);
    EXPECT_FLOAT_EQ(w.GetSuspensionDistance(), 0.1f);
    EXPECT_EQ(w.GetMass(), 1);
    EXPECT_EQ(w.GetSuspensionSpring().spring, 1);
    EXPECT_EQ(w.GetForwardFriction().extremumValue, 20000);
    EXPECT_EQ(w.GetSidewaysFriction().asymptoteValue, 10000);
    // Without a shape: torques, angle and rpm read 0 and the wheel is not grounded.
    w.SetMotorTorque(5);
    EXPECT_EQ(w.GetMotorTorque(), 0);
    EXPECT_EQ(w.GetBrakeTorque(), 0);
    EXPECT_EQ(w.GetSteerAngle(), 0);
    EXPECT_EQ(w.GetRpm(), 0);
    EXPECT_FALSE(w.IsGrounded());

    GameObject& car = Make("Car", Vector3f(0, 3, 0));
    Add<Rigidbody>(car);
    WheelCollider& wheel = Wheel(car, Vector3f(0, 0, 0));
    ASSERT_NE(wheel.GetShape(), nullptr);
    nivex::physkit::Shape* shape = wheel.GetShape();
    // Only the Y scale counts; a scale change resizes without re-creating.
    car.QueryComponent<Transform>()->SetLocalScale(Vector3f(3, 2, 3));
    EXPECT_EQ(wheel.GetShape(), shape);
    // 0.35 * 2 = 0.7; the factor 3 on X and Z plays no part.
    EXPECT_FLOAT_EQ(wheel.GetShape()->getRadius(), 0.7f);
    EXPECT_EQ(wheel.GetShape()->getMaterial(), 2);
    // A mass of 0 is raised to 0.00001, which keeps the inverse that the kit holds finite: 1 /
    // 0.00001 = 100000.
    wheel.SetMass(0);
    EXPECT_EQ(wheel.GetMass(), 0.00001f);
    EXPECT_NEAR(wheel.GetShape()->getInverseWheelMass(), 100000, 1);
    // Degrees outside, radians in the kit: 90 is stored as half of pi and read back as 90.
    wheel.SetSteerAngle(90);
    EXPECT_NEAR(wheel.GetShape()->getSteerAngle(), 3.1415927f / 2, 1e-6f);
    EXPECT_NEAR(wheel.GetSteerAngle(), 90, 1e-4f);
    // In the air a torque spins the free wheel: 2 pi rad/s reads as 60 rpm.
    wheel.SetMass(1);
    // Over one step of 0.02 s, with the mass back at 1, this torque adds exactly 2 pi rad/s, one
    // turn a second. Had the mass stayed at its minimum, the speed would be far higher.
    wheel.SetMotorTorque(2 * 3.1415927f / 0.02f);
    Steps(1);
    // Clearing the torque leaves the speed reached, so the reading below is that of one driven
    // step.
    wheel.SetMotorTorque(0);
    EXPECT_NEAR(wheel.GetRpm(), 60, 1e-3f);

    // Slips 2 and 2: the next creation fails with the illegal-parameters message.
    WheelFrictionCurve bad;
    bad.extremumSlip = 2;
    wheel.SetSidewaysFriction(bad);
    // The log still holds the message of the wheel without a body, so it is emptied to leave only
    // what this creation reports.
    log.Clear();
    wheel.CreateShape(nullptr);
    // The working shape from before is gone too; a refused creation does not fall back on it.
    EXPECT_EQ(wheel.GetShape(), nullptr);
    EXPECT_TRUE(log.Contains(
        "This collider has some illegal parameters. Choose 'Reset' in the component popup menu to fix it."));
}

TEST_F(WheelColliderTest, ACarRestsOnFourWheelsDrivesAndBrakes)
{
    GameObject& floor = Make("Floor", Vector3f(0, -0.5f, 0));
    Add<BoxCollider>(floor).SetSize(Vector3f(200, 1, 200));
    GameObject& car = Make("Car", Vector3f(0, 1, 0));
    Add<BoxCollider>(car).SetSize(Vector3f(2, 0.5f, 4));
    Rigidbody& body = Add<Rigidbody>(car);
    body.SetMass(1000);
    std::vector<WheelCollider*> wheels;
    // Two sides by two axles give four wheels, placed evenly about the car's centre so that it
    // settles level.
    for (float x : {-0.9f, 0.9f})
        for (float z : {-1.5f, 1.5f})
            wheels.push_back(&Wheel(car, Vector3f(x, -0.2f, z)));
    // Lets the car drop and the springs settle before contact is checked.
    Steps(150);
    for (WheelCollider* w : wheels)
    {
        WheelGroundHit hit;
        ASSERT_TRUE(w->GetGroundHit(hit));
        ASSERT_NE(hit.collider, nullptr);
        EXPECT_EQ(hit.collider->GetGameObject().GetName(), std::string("Floor"));
        EXPECT_TRUE(w->IsGrounded());
    }
    // Taken after settling, so that only the drive counts towards the distance.
    float restZ = PositionOf(car).z;
    for (WheelCollider* w : wheels)
        w->SetMotorTorque(400);
    Steps(100);
    EXPECT_GT(PositionOf(car).z - restZ, 1.0f);
    EXPECT_GT(wheels[0]->GetRpm(), 0);
    for (WheelCollider* w : wheels)
    {
        // The motor is cut as the brake goes on, so the two torques don't work against each other.
        w->SetMotorTorque(0);
        w->SetBrakeTorque(3000);
    }
    Steps(150);
    // Measured once the car has had time to stop. The 20 further steps tell a standstill from a
    // slow roll, which a single position could not.
    float stopped = PositionOf(car).z;
    Steps(20);
    EXPECT_NEAR(PositionOf(car).z, stopped, 0.01f);
}
