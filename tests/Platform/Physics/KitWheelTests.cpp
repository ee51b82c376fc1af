// Wheel shapes: a car rests on its suspension, drives and brakes; refusals.
#include <cmath>
#include <functional>

#include "tests/Platform/Physics/KitFixture.h"

namespace nivex::physkit::test {

class KitWheelTest : public KitTest {
protected:
    // A valid wheel placed at x and z under the chassis. The refusal test changes one field of it
    // at a time, so it has to pass every rule as it stands.
    static ShapeDesc Wheel(float x, float z) {
        ShapeDesc d;
        d.type = kShapeWheel;
        d.radius = 0.35f;
        d.localPose = At(x, -0.2f, z);
        d.wheel.suspensionTravel = 0.3f;
        d.wheel.suspension = {35000, 4500, 0};
        // The extremum slip of 1 must stay below the asymptote slip of 2; the refusal test makes
        // them equal.
        d.wheel.longitudalTireForceFunction = {1, 20000, 2, 10000, 1};
        d.wheel.lateralTireForceFunction = {1, 20000, 2, 10000, 1};
        d.wheel.wheelFlags = 6;
        return d;
    }
    Actor* Car() {
        Actor* car = Dynamic(Box(1, 0.25f, 2), At(0, 1, 0), 1000);
        for (float x : {-0.9f, 0.9f})
            for (float z : {-1.5f, 1.5f})
                wheels.push_back(car->createShape(Wheel(x, z)));
        // Called after the wheels are attached, with the same total of 1000. The driving test then
        // checks that the wheels have added nothing to the mass.
        car->updateMassFromShapes(0, 1000);
        return car;
    }
    // Filled by Car in creation order. The shapes belong to the car, so the pointers are good only
    // while it lives.
    std::vector<Shape*> wheels;
};

TEST_F(KitWheelTest, ACarRestsDrivesAndBrakes) {
    Actor* ground = Ground();
    Actor* car = Car();
    ASSERT_EQ(wheels.size(), 4u);
    EXPECT_FLOAT_EQ(car->getMass(), 1000);
    Step(150);
    EXPECT_LT(std::fabs(car->getLinearVelocity().y), 0.05f);
    // The chassis reaches 0.25 below its centre, so above 0.5 it is clear of the ground and
    // carried by its wheels.
    EXPECT_GT(car->getGlobalPosition().y, 0.5f);
    for (Shape* w : wheels) {
        WheelContactData contact;
        EXPECT_EQ(w->getContact(contact), ground->getShapes()[0]);
        // A fair share of the weight is 1000 * 9.81 / 4, about 2450 per wheel. The bound is loose
        // but shows that all four carry load.
        EXPECT_GT(contact.contactForce, 1000);
    }
    for (Shape* w : wheels)
        w->setMotorTorque(400);
    Step(100);
    float speed = car->getLinearVelocity().z;
    EXPECT_GT(speed, 1.0f);
    EXPECT_GT(wheels[0]->getAxleSpeed(), 0);
    // The motor is turned off first, so the brakes work against the car's motion alone.
    for (Shape* w : wheels) {
        w->setMotorTorque(0);
        w->setBrakeTorque(3000);
    }
    Step(150);
    EXPECT_LT(std::fabs(car->getLinearVelocity().z), 0.1f);
    EXPECT_LT(std::fabs(car->getLinearVelocity().x), 0.1f);
}

TEST_F(KitWheelTest, WheelRulesAreRefused) {
    Actor* car = Dynamic(Box(1, 0.25f, 2), At(0, 1, 0), 1000);
    struct Case {
        const char* name;
        std::function<void(ShapeDesc&)> change;
    };
    // Each row breaks one rule of an otherwise valid wheel. Validation and creation are both
    // asked, so the two cannot drift apart.
    const Case cases[] = {
        {"radius 0", [](ShapeDesc& d) { d.radius = 0; }},
        {"negative travel", [](ShapeDesc& d) { d.wheel.suspensionTravel = -1; }},
        {"inverse mass 0", [](ShapeDesc& d) { d.wheel.inverseWheelMass = 0; }},
        {"negative damper", [](ShapeDesc& d) { d.wheel.suspension.damper = -1; }},
        {"negative brake", [](ShapeDesc& d) { d.wheel.brakeTorque = -1; }},
        {"slips 2 and 2", [](ShapeDesc& d) { d.wheel.lateralTireForceFunction.extremumSlip = 2; }},
        {"asymptote value 0", [](ShapeDesc& d) { d.wheel.longitudalTireForceFunction.asymptoteValue = 0; }},
        {"NaN spring", [](ShapeDesc& d) { d.wheel.suspension.spring = NAN; }},
    };
    for (const Case& c : cases) {
        ShapeDesc d = Wheel(0, 0);
        c.change(d);
        EXPECT_FALSE(IsValidShapeDesc(d)) << c.name;
        EXPECT_EQ(car->createShape(d), nullptr) << c.name;
    }
    // The unchanged wheel is accepted on the same car, so the refusals above come from the changed
    // fields.
    Shape* w = car->createShape(Wheel(0, 0));
    ASSERT_NE(w, nullptr);
    output.lines.clear();
    // A refused angle must leave the old one, 0, in place and write one line.
    w->setSteerAngle(INFINITY);
    EXPECT_EQ(w->getSteerAngle(), 0);
    EXPECT_EQ(output.lines.size(), 1u);
    // A wheel on a static actor is refused; wheels carry no mass.
    EXPECT_EQ(Static(Wheel(0, 0), At(0, 0, 0)), nullptr);
    EXPECT_FALSE(ShapeCountsForMass(Wheel(0, 0)));
}

}  // namespace nivex::physkit::test
