// Capsule character controllers: a collide-and-slide of our own with capsule
// sweeps of radius plus skin width. A move recovers from penetration, steps
// up by the step offset, slides along what it meets (at most four passes)
// and steps down again; every touched shape reaches the hit callback before
// the move returns.
#include <algorithm>
#include <cmath>

#include "Platform/Physics/KitBullet.h"

namespace nivex::physkit {

namespace {
// The cap bounds the work in corners, where each slide can run into the next wall. Motion still
// left after the last pass is dropped.
constexpr int kMaxSlidePasses = 4;
constexpr int kMaxRecoveryPasses = 4;
// A fraction of the sweep, not a distance. A hit at t 0.4 on a 0.5 long motion advances 0.3999 *
// 0.5 = 0.19995, so the capsule stops just short of the surface and the next sweep does not start
// in contact.
constexpr float kBackOff = 1e-4f;

btVector3 ToBtD(const DVec3& p) { return btVector3(btScalar(p.x), btScalar(p.y), btScalar(p.z)); }
DVec3 ToD(const btVector3& v) { return {double(v.x()), double(v.y()), double(v.z())}; }
bool FiniteD(const DVec3& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }
}  // namespace

// Returns the first problem found as a string literal, or nullptr when the descriptor can be used.
// createController reports the text and makes nothing.
const char* ControllerDescProblem(const CapsuleControllerDesc& d) {
    // Finiteness comes first because comparisons with NaN are false, so a NaN radius would pass
    // the range checks below.
    if (!FiniteD(d.position) || !Finite(d.slopeLimit) || !Finite(d.skinWidth) || !Finite(d.stepOffset) ||
        !Finite(d.radius) || !Finite(d.height))
        return "Controller: a value is not finite";
    if (d.skinWidth < 0 || d.stepOffset < 0)
        return "Controller: the skin width and the step offset must not be negative";
    if (d.radius <= 0 || d.height <= 0)
        return "Controller: the radius and the height must be above 0";
    // A cosine, compared directly with the Y part of a unit contact normal: 0.707 lets the capsule
    // walk slopes up to about 45 degrees, and a larger value allows less.
    if (d.slopeLimit < 0 || d.slopeLimit > 1)
        return "Controller: the slope limit is not a cosine between 0 and 1";
    // move() works with a fixed (0, 1, 0) up vector, so another axis could not be honoured.
    if (d.upDirection != 1)
        return "Controller: only the Y axis is up";
    return nullptr;
}

ControllerManager* CreateControllerManager(Allocator* allocator) { return new ControllerManager(allocator); }
void ReleaseControllerManager(ControllerManager* manager) { delete manager; }

ControllerManager::~ControllerManager() { purgeControllers(); }

void ControllerManager::purgeControllers() {
    // releaseController takes the entry out of the list itself, so the loop tests the list again
    // each time instead of holding an iterator, which the erase would invalidate.
    while (!m_Controllers.empty())
        releaseController(*m_Controllers.back());
}

Controller* ControllerManager::createController(Scene* scene, const CapsuleControllerDesc& desc) {
    // Without a scene there is no SDK to report through, so this case fails silently.
    if (scene == nullptr)
        return nullptr;
    if (const char* problem = ControllerDescProblem(desc)) {
        scene->getSdk().refuse(problem);
        return nullptr;
    }
    Controller* c = new Controller(*this, *scene, desc);
    // The constructor reports failure only by leaving m_Actor null. The destructor copes with
    // that, and the controller has not entered the list yet, so a plain delete is enough.
    if (c->m_Actor == nullptr) {
        delete c;
        return nullptr;
    }
    m_Controllers.push_back(c);
    return c;
}

void ControllerManager::releaseController(Controller& controller) {
    // A controller that is not in this manager's list is left alone, so one owned by another
    // manager is not deleted here.
    auto it = std::find(m_Controllers.begin(), m_Controllers.end(), &controller);
    if (it == m_Controllers.end())
        return;
    // Leaves the list before it is destroyed, so controllerOfActor cannot find a controller that
    // is being torn down.
    m_Controllers.erase(it);
    delete &controller;
}

// A linear search by actor address. move() uses it to tell another controller's capsule from an
// ordinary shape when it reports hits.
Controller* ControllerManager::controllerOfActor(const Actor* actor) const {
    for (Controller* c : m_Controllers)
        if (c->m_Actor == actor)
            return c;
    return nullptr;
}

Controller::Controller(ControllerManager& manager, Scene& scene, const CapsuleControllerDesc& desc)
    : userData(desc.userData), m_Manager(&manager), m_Scene(&scene), m_Desc(desc), m_Position(desc.position) {
    // A kinematic body holding the capsule, without actor user data.
    BodyDesc body;
    body.flags = kBodyKinematic;
    ActorDesc actor;
    actor.body = &body;
    actor.globalPose.p = FromBt(ToBtD(m_Position));
    ShapeDesc shape;
    shape.type = kShapeCapsule;
    // The actor's capsule has the bare radius. The skin width is added only to the temporary
    // shapes that move() sweeps and tests with.
    shape.radius = desc.radius;
    shape.height = desc.height;
    actor.shapes.push_back(shape);
    // May leave m_Actor null, which createController checks for.
    m_Actor = scene.createActor(actor);
}

Controller::~Controller() {
    // The actor is released through the scene, so the scene has to outlive its controllers.
    if (m_Actor)
        m_Scene->releaseActor(*m_Actor);
}

// m_Position is the authority and the actor follows it. Code that changes m_Position has to call
// this afterwards, or the actor stays at the old place.
void Controller::placeActor() {
    if (m_Actor)
        m_Actor->setGlobalPosition(FromBt(ToBtD(m_Position)));
}

bool Controller::setPosition(const DVec3& position) {
    if (!FiniteD(position))
        return m_Scene->getSdk().refuse("Controller: a value is not finite");
    // A jump without a sweep: nothing between the two places is tested, and an overlap at the new
    // one is left to the recovery passes of the next move.
    m_Position = position;
    placeActor();
    return true;
}

void Controller::setStepOffset(float offset) {
    if (!Finite(offset) || offset < 0) {
        m_Scene->getSdk().refuse("Controller: the skin width and the step offset must not be negative");
        return;
    }
    // Takes effect with the next move, which reads the value from m_Desc.
    m_Desc.stepOffset = offset;
}

void Controller::setCollision(bool enabled) {
    if (!m_Actor)
        return;
    if (enabled)
        m_Actor->clearActorFlag(kActorDisableCollision);
    else
        m_Actor->raiseActorFlag(kActorDisableCollision);
}

bool Controller::setRadius(float radius) {
    if (!Finite(radius) || radius <= 0)
        return m_Scene->getSdk().refuse("Controller: the radius and the height must be above 0");
    // The descriptor feeds the sweeps and the actor's shape feeds the scene, so both are changed
    // together. The centre stays put: growing from 0.3 to 0.4 lowers the bottom by 0.1, and the
    // next move recovers from any overlap.
    m_Desc.radius = radius;
    if (m_Actor && !m_Actor->getShapes().empty())
        m_Actor->getShapes()[0]->setRadius(radius);
    return true;
}

bool Controller::setHeight(float height) {
    if (!Finite(height) || height <= 0)
        return m_Scene->getSdk().refuse("Controller: the radius and the height must be above 0");
    // Height is the straight part between the two cap centres. The centre stays put, so going from
    // 1.0 to 1.4 lowers the bottom by 0.2.
    m_Desc.height = height;
    if (m_Actor && !m_Actor->getShapes().empty())
        m_Actor->getShapes()[0]->setHeight(height);
    return true;
}

void Controller::move(const Vec3& dispIn, uint32_t groups, float minDist, uint32_t& flags, float) {
    // Cleared before the first return, so the caller gets a defined value even when the move is
    // refused or too short.
    flags = 0;
    if (!Finite(dispIn) || !Finite(minDist)) {
        m_Scene->getSdk().refuse("Controller: a value is not finite");
        return;
    }
    btVector3 disp = ToBt(dispIn);
    // Too short a request does nothing at all: no recovery, no flags and no callbacks.
    if (disp.length() < minDist)
        return;
    const btVector3 up(0, 1, 0);
    const float r = m_Desc.radius, h = m_Desc.height, skin = m_Desc.skinWidth;
    const float slopeCos = m_Desc.slopeLimit;
    btCapsuleShape sweepShape(r + skin, h);
    btVector3 pos = ToBtD(m_Position);
    // The height that step limits are measured from. With height 1 and radius 0.3 the bottom lies
    // 0.8 below the centre. It is taken before recovery and stays fixed for the whole move.
    const float bottomAtStart = float(pos.y()) - h / 2 - r;

    struct Touch {
        Shape* shape;
        btVector3 point, normal;
    };
    std::vector<Touch> touches;
    // Keeps the first contact of each shape, so a shape met in several passes is reported once.
    auto note = [&](const SweepHit& hit) {
        for (const Touch& t : touches)
            if (t.shape == hit.hitShape)
                return;
        touches.push_back({hit.hitShape, ToBt(hit.point), ToBt(hit.normal)});
    };

    // The closest hit against the motion (hits we move away from do not block).
    auto sweep = [&](const btVector3& from, const btVector3& motion, SweepHit& best) {
        // A motion shorter than about 1e-6 counts as free. On a false return best is not written,
        // and the callers add the whole motion.
        if (motion.length2() < 1e-12f)
            return false;
        std::vector<SweepHit> hits;
        btTransform a(btQuaternion::getIdentity(), from), b(btQuaternion::getIdentity(), from + motion);
        m_Scene->sweepConvex(&sweepShape, a, b, kSweepStatics | kSweepDynamics, groups, m_Actor, hits);
        bool any = false;
        for (const SweepHit& hit : hits) {
            // Without this a capsule resting against a wall could not leave it, since the sweep
            // may report that contact at once.
            if (ToBt(hit.normal).dot(motion) >= 0)
                continue;
            if (!any || hit.t < best.t)
                best = hit;
            any = true;
        }
        if (any) {
            // The contact is where the swept capsule touches: its support point against the normal.
            btVector3 centre = from + motion * best.t, n = ToBt(best.normal);
            btVector3 half(0, h / 2, 0);
            btVector3 onAxis;
            // The normal tells which part of the capsule touches: leaning up means the lower cap,
            // leaning down the upper one, level the straight side. With centre height 2, height 1,
            // radius 0.3, skin 0.02 and a normal straight up, the cap centre is at 1.5 and the
            // contact at 1.18.
            if (n.y() > 1e-3f)
                onAxis = centre - half;
            else if (n.y() < -1e-3f)
                onAxis = centre + half;
            else
                onAxis = btVector3(centre.x(), std::max(centre.y() - h / 2, std::min(centre.y() + h / 2, btScalar(best.point.y))),
                                   centre.z());
            best.point = FromBt(onAxis - n * (r + skin));
        }
        return any;
    };
    // Walkable ground: gentle enough, and no higher than a step above where the move began.
    auto walkable = [&](const SweepHit& hit) {
        // Measured from the start of the move, so several slide passes cannot add up to more than
        // one step. With an offset of 0.3 and the bottom at 0, a gentle contact at 0.25 passes and
        // one at 0.35 does not.
        return hit.normal.y >= slopeCos && hit.point.y - bottomAtStart <= m_Desc.stepOffset + 1e-3f;
    };

    // The capsule met an edge (its normal leans): the surface just beyond the
    // edge, away from the capsule's axis, decides, for edges no higher than a step.
    auto walkableEdge = [&](const btVector3& centre, const SweepHit& hit) {
        btVector3 out = ToBt(hit.point) - centre;
        out.setY(0);
        // A contact straight below the axis gives no outward direction to probe in.
        if (out.length2() < 1e-10f)
            return false;
        // Starts 0.01 beyond the edge and 0.05 above it. The ray of 0.1 then reaches 0.05 below
        // the contact height, and only the shape that was hit is tested.
        btVector3 probe = ToBt(hit.point) + out.normalized() * 0.01f + up * 0.05f;
        RaycastHit ground;
        if (!hit.hitShape->raycast(FromBt(probe), {0, -1, 0}, 0.1f, ground))
            return false;
        return ground.worldNormal.y >= slopeCos && ground.worldImpact.y - bottomAtStart <= m_Desc.stepOffset + 1e-3f;
    };

    // 1. Recover from penetration: push out along the contacts, to the skin width.
    for (int pass = 0; pass < kMaxRecoveryPasses; ++pass) {
        btCapsuleShape body(r + skin, h);  // out to the skin width
        // Never added to the world and given no user pointer. The null pointer is how
        // addSingleResult recognises the probe, which Bullet may pass as either object.
        btCollisionObject probe;
        probe.setCollisionShape(&body);
        probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), pos));
        struct Push : btCollisionWorld::ContactResultCallback {
            const Scene* scene;
            const Actor* self;
            uint32_t groups;
            btVector3 push{0, 0, 0};
            bool needsCollision(btBroadphaseProxy* proxy) const override {
                // Triggers do not block, and the controller's own actor overlaps the probe all the
                // time, so both are left out.
                auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
                if (o->getUserIndex() == kTriggerObject)
                    return false;
                return static_cast<const Actor*>(o->getUserPointer()) != self;
            }
            btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int,
                                     const btCollisionObjectWrapper*, int, int) override {
                if (cp.getDistance() >= 0)
                    return 0;
                // The normal points from the other object towards the probe.
                btVector3 n = cp.m_normalWorldOnB * (w0->getCollisionObject()->getUserPointer() == nullptr ? 1 : -1);
                // Depths add up over the contacts of a pass, so pushes from opposite sides cancel.
                // The next pass tests the new place again.
                push += n * -cp.getDistance();
                return 0;
            }
        } cb;
        cb.scene = m_Scene;
        cb.self = m_Actor;
        cb.groups = groups;
        m_Scene->m_World->world->contactTest(&probe, cb);
        if (cb.push.length2() < 1e-10f)
            break;
        pos += cb.push;
    }

    btVector3 vertical = up * disp.dot(up);
    btVector3 horizontal = disp - vertical;
    // The step is taken only when there is sideways motion, so standing still or falling straight
    // down does not lift the capsule.
    float stepUp = horizontal.length2() > 1e-12f ? m_Desc.stepOffset : 0.0f;

    // 2. Up: the step offset, and the upward part of the motion.
    btVector3 upMotion = up * (stepUp + std::max(btScalar(0), vertical.y()));
    float climbed = 0;
    if (upMotion.length2() > 0) {
        SweepHit hit;
        if (sweep(pos, upMotion, hit)) {
            note(hit);
            flags |= kCollisionUp;
            float t = std::max(0.0f, hit.t - kBackOff);
            pos += upMotion * t;
            climbed = float(upMotion.length()) * t;
        } else {
            pos += upMotion;
            climbed = float(upMotion.length());
        }
    }
    // The part of the climb that step 4 has to undo. With a step of 0.3 and a rise of 0.2 a free
    // climb is 0.5, of which 0.3 is undone and 0.2 stays. Under a ceiling that stops a plain step
    // at 0.15, only 0.15 is undone.
    float stepUsed = std::min(climbed, stepUp);

    // 3. Sideways: slide along what is met, at most four passes.
    btVector3 beforeSlide = pos;
    btVector3 remaining = horizontal;
    bool sideHit = false;
    for (int pass = 0; pass < kMaxSlidePasses && remaining.length2() > 1e-12f; ++pass) {
        SweepHit hit;
        if (!sweep(pos, remaining, hit)) {
            pos += remaining;
            break;
        }
        note(hit);
        float t = std::max(0.0f, hit.t - kBackOff);
        pos += remaining * t;
        // What the pass did not use: a hit at 0.6 of a 1.0 long motion leaves about 0.4 to slide
        // with.
        remaining *= (1 - t);
        btVector3 n = ToBt(hit.normal);
        if (!walkable(hit)) {
            // A wall or a steep slope: slide along its upright plane only.
            sideHit = true;
            n.setY(0);
            // A normal without a sideways part leaves no direction to slide along.
            if (n.length2() < 1e-8f)
                break;
            n.normalize();
        }
        // Removes the part that runs into the surface. On walkable ground the normal keeps its
        // tilt, so (1, 0, 0) against (-0.6, 0.8, 0) becomes (0.64, 0.48, 0) and climbs the slope.
        remaining -= n * remaining.dot(n);
    }
    if (sideHit)
        flags |= kCollisionSides;

    // 4. Down: undo the step, plus the downward part of the motion.
    float down = stepUsed + std::max(btScalar(0), -vertical.y());
    // With no step to undo and no downward motion there is no sweep down, so kCollisionDown stays
    // clear even on the ground.
    if (down > 0) {
        btVector3 downMotion = -up * down;
        SweepHit hit;
        if (sweep(pos, downMotion, hit)) {
            note(hit);
            if (hit.normal.y >= slopeCos || walkableEdge(pos, hit)) {
                flags |= kCollisionDown;
                pos += downMotion * std::max(0.0f, hit.t - kBackOff);
            } else if (stepUsed > 0) {
                // Landing on a slope too steep to walk or a step too high: the
                // sideways part does not happen, and the obstacle counts as a side.
                pos = beforeSlide;
                flags |= kCollisionSides;
                SweepHit again;
                // From beforeSlide this sweeps the column the capsule started in, so it comes down
                // where it stood.
                if (sweep(pos, downMotion, again)) {
                    pos += downMotion * std::max(0.0f, again.t - kBackOff);
                    if (again.normal.y >= slopeCos)
                        flags |= kCollisionDown;
                } else {
                    pos += downMotion;
                }
            } else {
                // No step was taken, so there is nothing to take back: the capsule rests against
                // the steep surface and that counts as a side.
                flags |= kCollisionSides;
                pos += downMotion * std::max(0.0f, hit.t - kBackOff);
            }
        } else {
            // Nothing below within reach: the capsule ends in the air, with the step undone.
            pos += downMotion;
        }
    }

    m_Position = ToD(pos);
    // The actor is moved before the callbacks run, so they see the controller at its new place.
    placeActor();
    // Every touched shape reaches the callback before the move returns.
    if (m_Desc.callback) {
        // Direction and length in the hit report are those of the requested motion, not of the
        // path actually covered.
        btVector3 dir = disp.length2() > 0 ? disp.normalized() : btVector3(0, 0, 0);
        // The list holds plain shape pointers that are read between callbacks, so a callback must
        // not release a shape that is still to be reported.
        for (const Touch& t : touches) {
            if (Controller* other = m_Manager->controllerOfActor(&t.shape->getActor())) {
                m_Desc.callback->onControllerHit(*this, *other);
                continue;
            }
            ControllerShapeHit hit;
            hit.controller = this;
            hit.shape = t.shape;
            hit.worldPos = ToD(t.point);
            hit.worldNormal = FromBt(t.normal);
            hit.dir = FromBt(dir);
            hit.length = float(disp.length());
            m_Desc.callback->onShapeHit(hit);
        }
    }
}

}  // namespace nivex::physkit
