#pragma once
// Inside the physics kit only: conversions between the kit's plain structs
// and Bullet's types, the world of a scene and the shared checks.
#include <btBulletDynamicsCommon.h>

#include <cmath>

#include "Runtime/Dynamics/PhysicsKit.h"

namespace nivex::physkit {

inline btVector3 ToBt(const Vec3& v) { return btVector3(v.x, v.y, v.z); }
inline btQuaternion ToBt(const Quat& q) { return btQuaternion(q.x, q.y, q.z, q.w); }
inline btTransform ToBt(const Pose& p) { return btTransform(ToBt(p.q), ToBt(p.p)); }
inline Vec3 FromBt(const btVector3& v) { return {float(v.x()), float(v.y()), float(v.z())}; }
inline Quat FromBt(const btQuaternion& q) { return {float(q.x()), float(q.y()), float(q.z()), float(q.w())}; }
inline Pose FromBt(const btTransform& t) { return {FromBt(t.getRotation()), FromBt(t.getOrigin())}; }

inline bool Finite(float f) { return std::isfinite(f); }
inline bool Finite(const Vec3& v) { return Finite(v.x) && Finite(v.y) && Finite(v.z); }
inline bool Finite(const Quat& q) { return Finite(q.x) && Finite(q.y) && Finite(q.z) && Finite(q.w); }
inline bool Finite(const Pose& p) { return Finite(p.q) && Finite(p.p); }
// A pose the layer accepts: finite with a rotation that can be normalised.
inline bool ValidPose(const Pose& p) {
    if (!Finite(p))
        return false;
    double len = double(p.q.x) * p.q.x + double(p.q.y) * p.q.y + double(p.q.z) * p.q.z + double(p.q.w) * p.q.w;
    return len > 1e-12 && std::isfinite(len);
}
inline Quat Normalized(const Quat& q) {
    double len = std::sqrt(double(q.x) * q.x + double(q.y) * q.y + double(q.z) * q.z + double(q.w) * q.w);
    return {float(q.x / len), float(q.y / len), float(q.z / len), float(q.w / len)};
}
inline Pose NormalizedPose(const Pose& p) { return {Normalized(p.q), p.p}; }

// The wheel descriptor's rules (radius and wheel values).
bool IsValidWheel(const WheelDesc& wheel, float radius);

// The world of one scene; the solver pass first refreshes every contact's
// combined material (static or dynamic friction by sliding speed).
class KitWorld : public btDiscreteDynamicsWorld {
public:
    KitWorld(Scene& scene, btDispatcher* d, btBroadphaseInterface* b, btConstraintSolver* s,
             btCollisionConfiguration* c)
        : btDiscreteDynamicsWorld(d, b, s, c), m_Scene(scene) {}
    Scene& m_Scene;
    void (*m_BeforeSolve)(Scene&) = nullptr;

protected:
    void solveConstraints(btContactSolverInfo& info) override {
        if (m_BeforeSolve)
            m_BeforeSolve(m_Scene);
        btDiscreteDynamicsWorld::solveConstraints(info);
    }
};

// What a collision object stands for: user index 1 marks a trigger object
// (its user pointer is the Shape), 0 an actor's object (user pointer the Actor).
enum ObjectKind : int { kActorObject = 0, kTriggerObject = 1 };

// Contacts sliding slower than this use static friction: above one step of
// gravity at 50 steps per second, so a body set down on a slope can stick.
constexpr float kStaticFrictionSpeed = 0.25f;
// Rays and sweeps are never longer than this.
constexpr float kMaxQueryLength = 1000000.0f;
// Bullet's radius of a swept capsule is never below this.
constexpr float kSweptCapsuleMinRadius = 0.01f;
// A body sleeps after this long below its thresholds.
constexpr float kSleepDelay = 0.4f;

struct OverlapFilter : btOverlapFilterCallback {
    explicit OverlapFilter(Scene& s) : scene(s) {}
    Scene& scene;
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override;
};

// The contact manifolds and pair algorithms a scene keeps in pools. Bullet's
// default of 4096 of each costs some 15 ms of allocation every time a scene
// is made, and a level change makes one; a scene needing more takes the
// rest from the heap, with the same results.
constexpr int kScenePoolEntries = 512;

inline btDefaultCollisionConstructionInfo ScenePoolSizes() {
    btDefaultCollisionConstructionInfo info;
    info.m_defaultMaxPersistentManifoldPoolSize = kScenePoolEntries;
    info.m_defaultMaxCollisionAlgorithmPoolSize = kScenePoolEntries;
    return info;
}

struct Scene::World {
    btDefaultCollisionConfiguration config{ScenePoolSizes()};
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    std::unique_ptr<KitWorld> world;
    std::unique_ptr<OverlapFilter> filter;
};

}  // namespace nivex::physkit
