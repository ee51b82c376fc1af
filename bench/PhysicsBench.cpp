// The physics kit layer against Bullet used directly: a pile of 1,000 boxes
// stepped, closest-hit rays cast (through the layer and through the physics
// manager, against Bullet's own ray test), and the engine's fixed step of the
// same pile as game objects against the bare kit step.
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <memory>
#include <vector>

#include "Runtime/Dynamics/PhysicsKit.h"
#include "Runtime/Dynamics/DynamicsClasses.h"
#include "Runtime/GameCode/DestroyObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Startup/EngineClassRegistration.h"
#include "Runtime/Threads/MainThread.h"

namespace pk = nivex::physkit;

namespace
{
// The pile is ten layers of 10 x 10 boxes, and the kit, Bullet and engine piles all place theirs
// by these functions. Box 237 is in column 7, row 3, layer 2: x = 7 * 1.1 - 5 = 2.7, y = 0.5 + 2 *
// 1.05 = 2.6, z = 3 * 1.1 - 5 = -1.7. Unit boxes therefore start 0.1 apart sideways and 0.05 apart
// in height. A count above 1,000 would add layers.
const int kBoxes = 1000;
float PileX(int i) { return float(i % 10) * 1.1f - 5; }
float PileY(int i) { return 0.5f + float(i / 100) * 1.05f; }
float PileZ(int i) { return float((i / 10) % 10) * 1.1f - 5; }

// The pile built through the kit. The destructor releases the SDK alone, with no separate call for
// the scene or its actors, so neither pointer may be used after it.
struct KitPile
{
    pk::Sdk* sdk;
    pk::Scene* scene;
    KitPile()
    {
        sdk = pk::CreatePhysicsSDK(pk::kSdkVersion, nullptr, nullptr);
        pk::SceneDesc desc;
        desc.gravity = {0, -9.81f, 0};
        scene = sdk->createScene(desc);
        pk::ActorDesc ground;
        pk::ShapeDesc plane;
        plane.type = pk::kShapeBox;
        // Half extents, as in BulletPile's ground: the slab is 1 thick and centred at y = -0.5, so
        // its top is at y = 0, where the lowest boxes (centre 0.5, half height 0.5) begin.
        plane.dimensions = {100, 0.5f, 100};
        ground.globalPose.p = {0, -0.5f, 0};
        ground.shapes = {plane};
        scene->createActor(ground);
        for (int i = 0; i < kBoxes; ++i)
        {
            // The ground above has no body; each box has one. The body is a local of this pass, so
            // d.body points to something that exists only until the pass ends.
            pk::BodyDesc body;
            pk::ActorDesc d;
            d.body = &body;
            d.globalPose.p = {PileX(i), PileY(i), PileZ(i)};
            pk::ShapeDesc box;
            box.type = pk::kShapeBox;
            box.dimensions = {0.5f, 0.5f, 0.5f};
            d.shapes = {box};
            // The 1 matches the mass given to each body in BulletPile.
            scene->createActor(d)->updateMassFromShapes(0, 1);
        }
    }
    ~KitPile() { pk::ReleasePhysicsSDK(sdk); }
    void Step()
    {
        scene->simulate(1.0f / 60);
        scene->fetchResults(true);
    }
};

// The same pile on a bare Bullet world. The world holds pointers to the members declared before
// it, so the declaration order matters: they are constructed before it and destroyed after it.
struct BulletPile
{
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    btBoxShape ground{btVector3(100, 0.5f, 100)};
    btBoxShape box{btVector3(0.5f, 0.5f, 0.5f)};
    std::vector<std::unique_ptr<btCollisionObject>> objects;
    BulletPile()
    {
        world.setGravity(btVector3(0, -9.81f, 0));
        // A plain collision object without mass is static in Bullet, so the ground needs no rigid
        // body.
        auto g = std::make_unique<btCollisionObject>();
        g->setCollisionShape(&ground);
        g->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(0, -0.5f, 0)));
        world.addCollisionObject(g.get());
        objects.push_back(std::move(g));
        // One inertia serves all the boxes, since they share shape and mass: for a unit cube of
        // mass 1 it is (1 + 1) / 12, about 0.167 on each axis.
        btVector3 inertia;
        box.calculateLocalInertia(1, inertia);
        for (int i = 0; i < kBoxes; ++i)
        {
            btRigidBody::btRigidBodyConstructionInfo info(1, nullptr, &box, inertia);
            // With no motion state, the start pose must come from here; otherwise every body would
            // begin at the origin.
            info.m_startWorldTransform = btTransform(btQuaternion::getIdentity(), btVector3(PileX(i), PileY(i), PileZ(i)));
            auto body = std::make_unique<btRigidBody>(info);
            world.addRigidBody(body.get());
            objects.push_back(std::move(body));
        }
    }
    // The world keeps raw pointers, so the objects must leave it before the vector frees them.
    // Upcast gives null for the ground, which then goes out by the call that matches how it was
    // added.
    ~BulletPile()
    {
        for (auto& o : objects)
        {
            if (btRigidBody* b = btRigidBody::upcast(o.get()))
                world.removeRigidBody(b);
            else
                world.removeCollisionObject(o.get());
        }
    }
    // Zero substeps makes Bullet advance once by exactly the first argument, without its time
    // accumulator, so one call is one solver step.
    void Step() { world.stepSimulation(1.0f / 60, 0, 1.0f / 60); }
};

void BM_PileStepThroughTheLayer(benchmark::State& state)
{
    KitPile pile;
    for (auto _ : state)
        pile.Step();
}
// A pile's step cost changes as it settles, so the count is fixed: each pile step benchmark
// simulates the same 120 / 60 = 2 seconds.
BENCHMARK(BM_PileStepThroughTheLayer)->Unit(benchmark::kMillisecond)->Iterations(120);

void BM_PileStepBulletDirectly(benchmark::State& state)
{
    BulletPile pile;
    for (auto _ : state)
        pile.Step();
}
BENCHMARK(BM_PileStepBulletDirectly)->Unit(benchmark::kMillisecond)->Iterations(120);

void BM_ClosestRaysThroughTheLayer(benchmark::State& state)
{
    KitPile pile;
    pk::RaycastHit hit;
    int i = 0;
    for (auto _ : state)
    {
        // The pile is not stepped here, so a ray from y = 50 meets the top layer at 0.5 + 9 * 1.05
        // + 0.5 = 10.45. Indices 0 to 99 visit every column once, and later hundreds repeat them.
        float x = PileX(i % kBoxes);
        benchmark::DoNotOptimize(pile.scene->raycastClosestShape({x, 50, PileZ(i % kBoxes)}, {0, -1, 0}, pk::kAllShapes,
                                                                 hit, 0xFFFFFFFF, 100));
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ClosestRaysThroughTheLayer);

void BM_ClosestRaysBulletRayTest(benchmark::State& state)
{
    BulletPile pile;
    int i = 0;
    for (auto _ : state)
    {
        // The segment equals the kit ray's origin, direction and length of 100, so the expected
        // hit fraction is about (50 - 10.45) / 100 = 0.396.
        btVector3 from(PileX(i % kBoxes), 50, PileZ(i % kBoxes)), to = from + btVector3(0, -100, 0);
        btCollisionWorld::ClosestRayResultCallback cb(from, to);
        pile.world.rayTest(from, to, cb);
        benchmark::DoNotOptimize(cb.m_closestHitFraction);
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ClosestRaysBulletRayTest);

// The engine's fixed step (simulate, write 1,000 poses back to transforms,
// deliver messages) against the bare kit step of the same scene.
struct EnginePile
{
    PhysicsManager* manager = nullptr;
    std::vector<GameObject*> objects;
    EnginePile()
    {
        // Runs once per process, because every benchmark run builds a new EnginePile while the
        // class registry and time manager stay. The fixed delta matches the 1/60 of the other
        // piles.
        static bool started = [] {
            SetMainThreadID();
            InitializeEngineClassRegistry();
            InitializeEngineClassCallbacks();
            TimeManager* time = Object::Produce<TimeManager>();
            time->SetFixedDeltaTime(1.0f / 60);
            GetGlobalManagerTable().managers[kTimeManagerSlot] = time;
            return true;
        }();
        (void)started;
        manager = Object::Produce<PhysicsManager>();
        manager->Reset();
        // The manager is in its slot before it awakes and before any collider or body is created,
        // so lookups through the table find this one.
        GetGlobalManagerTable().managers[kPhysicsManagerSlot] = manager;
        manager->Awake(kDefaultAwakeFromLoad);
        GameObject* ground = NewGameObjectWithComponents("Ground", "Transform", "BoxCollider", nullptr);
        ground->QueryComponent<Transform>()->SetPosition(Vector3f(0, -0.5f, 0));
        // This is a full size, twice the half extents the other two piles use for the same ground.
        ground->QueryComponent<BoxCollider>()->SetSize(Vector3f(200, 1, 200));
        objects.push_back(ground);
        for (int i = 0; i < kBoxes; ++i)
        {
            GameObject* go = NewGameObjectWithComponents("Box", "Transform", "Rigidbody", "BoxCollider", nullptr);
            go->QueryComponent<Transform>()->SetPosition(Vector3f(PileX(i), PileY(i), PileZ(i)));
            objects.push_back(go);
        }
    }
    ~EnginePile()
    {
        // Game objects go first, while the manager is still in its slot for their components'
        // teardown.
        for (GameObject* go : objects)
            DestroyObjectImmediate(go);
        GetGlobalManagerTable().managers[kPhysicsManagerSlot] = nullptr;
        DestroyObjectImmediate(manager);
    }
};

void BM_EngineFixedStepOfThePile(benchmark::State& state)
{
    EnginePile pile;
    for (auto _ : state)
        pile.manager->FixedStep();
}
BENCHMARK(BM_EngineFixedStepOfThePile)->Unit(benchmark::kMillisecond)->Iterations(120);

// Scripts and particles cast through the manager: the same closest-hit rays
// down the columns of the same pile, as game objects.
void BM_ClosestRaysThroughThePhysicsManager(benchmark::State& state)
{
    EnginePile pile;
    RaycastHit hit;
    int i = 0;
    for (auto _ : state)
    {
        Ray ray(Vector3f(PileX(i % kBoxes), 50, PileZ(i % kBoxes)), Vector3f(0, -1, 0));
        benchmark::DoNotOptimize(pile.manager->Raycast(ray, 100, hit, -1));
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ClosestRaysThroughThePhysicsManager);

void BM_BareKitStepOfTheEnginePile(benchmark::State& state)
{
    EnginePile pile;
    for (auto _ : state)
    {
        // Stepping the scene directly leaves out FixedStep but keeps the same actors and step
        // length, so the difference between the two timings is the manager's share.
        GetDynamicsScene()->simulate(1.0f / 60);
        GetDynamicsScene()->fetchResults(true);
    }
}
BENCHMARK(BM_BareKitStepOfTheEnginePile)->Unit(benchmark::kMillisecond)->Iterations(120);
} // namespace
