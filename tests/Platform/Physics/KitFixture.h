/*
 * Builds the ground the physics tests stand on: helpers that fill shape descriptors, and a fixture
 * that creates actors from them and steps the scene. SetUp hands the recorder to the SDK, so
 * messages the SDK reports during a test land in output.lines, where tests count them and compare
 * their text. Tests clear those lines before a call whose messages they want to check alone.
 */
#pragma once
// A fresh SDK and dynamic scene per test, with the output stream recorded.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Runtime/Dynamics/PhysicsKit.h"

namespace nivex::physkit::test {

// Keeps messages in arrival order. Errors carry their own code, while asserts are stored as -1 and
// prints as 0, so one list serves all three.
struct RecordingOutput : OutputStream {
    struct Line {
        int code;
        std::string text;
    };
    std::vector<Line> lines;
    void reportError(int code, const char* message, const char*, int) override { lines.push_back({code, message}); }
    int reportAssertViolation(const char* message, const char*, int) override {
        lines.push_back({-1, message});
        return 0;
    }
    void print(const char* message) override { lines.push_back({0, message}); }
};

inline Pose At(float x, float y, float z) { return {{0, 0, 0, 1}, {x, y, z}}; }

// Takes half extents: Box(5, 0.125f, 5) is 0.25 high.
inline ShapeDesc Box(float hx, float hy, float hz, Pose local = {}) {
    ShapeDesc d;
    d.type = kShapeBox;
    d.dimensions = {hx, hy, hz};
    d.localPose = local;
    return d;
}
inline ShapeDesc Sphere(float r, Pose local = {}) {
    ShapeDesc d;
    d.type = kShapeSphere;
    d.radius = r;
    d.localPose = local;
    return d;
}
// h is the distance between the cap centres, so the whole capsule is h + 2 * r long.
inline ShapeDesc Capsule(float r, float h, Pose local = {}) {
    ShapeDesc d;
    d.type = kShapeCapsule;
    d.radius = r;
    d.height = h;
    d.localPose = local;
    return d;
}

class KitTest : public ::testing::Test {
protected:
    void SetUp() override {
        sdk = CreatePhysicsSDK(kSdkVersion, nullptr, &output);
        ASSERT_NE(sdk, nullptr);
        sdk->setParameter(kParamSkinWidth, 0.01f);  // as the engine sets it
        SceneDesc desc;
        desc.gravity = {0, -9.81f, 0};
        scene = sdk->createScene(desc);
        ASSERT_NE(scene, nullptr);
    }
    // The scene is not released on its own; only the SDK is.
    void TearDown() override { ReleasePhysicsSDK(sdk); }

    Actor* Static(ShapeDesc shape, Pose pose) {
        ActorDesc d;
        d.globalPose = pose;
        d.shapes.push_back(shape);
        return scene->createActor(d);
    }
    Actor* Dynamic(ShapeDesc shape, Pose pose, float mass = 1, uint16_t group = 0) {
        // The actor descriptor only points at this local, so it must stay alive until createActor
        // has returned.
        BodyDesc body;
        body.mass = mass;
        ActorDesc d;
        d.globalPose = pose;
        d.body = &body;
        d.group = group;
        d.shapes.push_back(shape);
        Actor* a = scene->createActor(d);
        // A refused descriptor gives null, which is passed on for the test to check.
        if (a)
            a->updateMassFromShapes(0, mass);
        return a;
    }
    // The ground: a box whose top face is at y = 0.
    Actor* Ground() { return Static(Box(50, 0.5f, 50), At(0, -0.5f, 0)); }
    // Results are fetched within each round, so actors can be read as soon as this returns.
    // Step(50) at the default dt covers one second.
    void Step(int n, float dt = 0.02f) {
        for (int i = 0; i < n; ++i) {
            scene->simulate(dt);
            scene->flushStream();
            scene->fetchResults(true);
        }
    }

    RecordingOutput output;
    Sdk* sdk = nullptr;
    Scene* scene = nullptr;
};

}  // namespace nivex::physkit::test
