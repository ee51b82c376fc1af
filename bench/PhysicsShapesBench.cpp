// Physics shapes against Bullet used directly: cooking a 10,000-triangle
// mesh and making its kit mesh against building Bullet's triangle-mesh shape
// from the same arrays; controller moves on a flat floor against one bare
// Bullet capsule sweep.
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <memory>
#include <vector>

#include "Runtime/Dynamics/PhysicsKit.h"
#include "Runtime/Dynamics/MemoryStream.h"

namespace pk = nivex::physkit;

namespace
{
// A 100 x 50 grid of quads: 10,000 triangles.
struct Grid
{
    // Three floats per vertex and three indices per triangle, tightly packed; Desc and the Bullet
    // benchmark both divide and stride by that.
    std::vector<float> points;
    std::vector<uint32_t> triangles;
    Grid()
    {
        const int w = 100, h = 50;
        // The bounds are inclusive because 100 x 50 quads need 101 x 51 = 5,151 vertices. Heights
        // vary from 0 to 0.4 so the surface is not flat: x = 2, z = 1 gives 17 % 5 = 2, a height
        // of 0.2.
        for (int z = 0; z <= h; ++z)
            for (int x = 0; x <= w; ++x)
                points.insert(points.end(), {float(x), float((x * 7 + z * 3) % 5) * 0.1f, float(z)});
        for (int z = 0; z < h; ++z)
            for (int x = 0; x < w; ++x)
            {
                // Corners of one quad, with a row being w + 1 vertices long. For x = 2, z = 1 they
                // are a = 103, b = 104, c = 204, d = 205, and both triangles share the edge from b
                // to c.
                uint32_t a = uint32_t(z * (w + 1) + x), b = a + 1, c = a + uint32_t(w + 1), d = c + 1;
                triangles.insert(triangles.end(), {a, c, b, b, c, d});
            }
    }
    // The result only borrows the vectors' storage, so the Grid must outlive it and stay
    // unchanged.
    pk::SimpleTriangleMesh Desc() const
    {
        pk::SimpleTriangleMesh d;
        d.numVertices = uint32_t(points.size() / 3);
        d.numTriangles = uint32_t(triangles.size() / 3);
        d.points = points.data();
        d.triangles = triangles.data();
        return d;
    }
};

void BM_CookAndCreateKitMesh(benchmark::State& state)
{
    Grid grid;
    pk::Sdk* sdk = pk::CreatePhysicsSDK(pk::kSdkVersion, nullptr, nullptr);
    for (auto _ : state)
    {
        // A new empty stream each time, so that the mesh is read from this pass's cooking alone.
        // Releasing the mesh is timed too, just as the baseline's shape is destroyed inside its
        // loop.
        MemoryStream stream(nullptr, 0);
        pk::CookTriangleMesh(grid.Desc(), stream);
        pk::TriangleMesh* mesh = sdk->createTriangleMesh(stream);
        benchmark::DoNotOptimize(mesh);
        sdk->releaseTriangleMesh(*mesh);
    }
    pk::ReleasePhysicsSDK(sdk);
}
BENCHMARK(BM_CookAndCreateKitMesh)->Unit(benchmark::kMillisecond);

void BM_BareBulletTriangleMesh(benchmark::State& state)
{
    Grid grid;
    for (auto _ : state)
    {
        // Both strides are 12 bytes, three four-byte values. Bullet refers to these arrays rather
        // than copying them, so they are declared before the shape and outlive it; the last
        // argument makes the constructor build the tree, which is the work measured.
        btTriangleIndexVertexArray arrays(int(grid.triangles.size() / 3), reinterpret_cast<int*>(grid.triangles.data()),
                                          12, int(grid.points.size() / 3), grid.points.data(), 12);
        btBvhTriangleMeshShape shape(&arrays, true, true);
        benchmark::DoNotOptimize(&shape);
    }
}
BENCHMARK(BM_BareBulletTriangleMesh)->Unit(benchmark::kMillisecond);

void BM_ControllerMove(benchmark::State& state)
{
    pk::Sdk* sdk = pk::CreatePhysicsSDK(pk::kSdkVersion, nullptr, nullptr);
    pk::SceneDesc sceneDesc;
    pk::Scene* scene = sdk->createScene(sceneDesc);
    pk::ActorDesc floor;
    pk::ShapeDesc box;
    box.type = pk::kShapeBox;
    box.dimensions = {1000, 0.5f, 1000};
    floor.globalPose.p = {0, -0.5f, 0};
    floor.shapes = {box};
    scene->createActor(floor);
    pk::ControllerManager* manager = pk::CreateControllerManager(nullptr);
    pk::CapsuleControllerDesc desc;
    desc.radius = 0.3f;
    desc.height = 1.4f;
    desc.skinWidth = 0.08f;
    desc.stepOffset = 0.3f;
    // The centre starts at half the height plus radius plus skin above the floor's top: 0.7 + 0.3
    // + 0.08 = 1.08.
    desc.position = {0, 1.08, 0};
    pk::Controller* controller = manager->createController(scene, desc);
    float x = 0.05f;
    for (auto _ : state)
    {
        uint32_t flags = 0;
        controller->move({x, -0.1f, 0}, ~0u, 0, flags);
        // Turns the walk round well before the floor ends at 1,000, so each move still has ground
        // below it.
        if (controller->getPosition().x > 900 || controller->getPosition().x < -900)
            x = -x;
        benchmark::DoNotOptimize(flags);
    }
    state.SetItemsProcessed(state.iterations());
    pk::ReleaseControllerManager(manager);
    pk::ReleasePhysicsSDK(sdk);
}
BENCHMARK(BM_ControllerMove);

void BM_BareCapsuleSweep(benchmark::State& state)
{
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher(&config);
    btDbvtBroadphase broadphase;
    btCollisionWorld world(&dispatcher, &broadphase, &config);
    btBoxShape floorShape(btVector3(1000, 0.5f, 1000));
    btCollisionObject floor;
    floor.setCollisionShape(&floorShape);
    floor.setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(0, -0.5f, 0)));
    world.addCollisionObject(&floor);
    // The radius includes the controller's skin, 0.3 + 0.08, and the height is the cylinder part
    // alone. At y = 1.08 the capsule just touches the floor, and the sweep covers the controller's
    // displacement of 0.05 along and 0.1 down.
    btCapsuleShape capsule(0.38f, 1.4f);
    float x = 0;
    for (auto _ : state)
    {
        btTransform from(btQuaternion::getIdentity(), btVector3(x, 1.08f, 0));
        btTransform to(btQuaternion::getIdentity(), btVector3(x + 0.05f, 0.98f, 0));
        btCollisionWorld::ClosestConvexResultCallback result(from.getOrigin(), to.getOrigin());
        world.convexSweepTest(&capsule, from, to, result);
        benchmark::DoNotOptimize(result.m_closestHitFraction);
        x = x > 900 ? 0 : x + 0.05f;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BareCapsuleSweep);
} // namespace
