// Actors: one static collision object, or one rigid body whose shapes are
// children of a compound placed relative to the centre of mass. The actor
// frame is kept apart from Bullet's centre-of-mass frame.
#include <cmath>

#include "Platform/Physics/KitBullet.h"

namespace nivex::physkit {

namespace {
// Runs the life of a physics actor in Bullet: builds its collision objects from a descriptor,
// takes pose, mass, velocity and force requests, and wraps each simulation step. Poses come in as
// actor poses and are multiplied by m_ActorToCom on the way to Bullet, then by its inverse on the
// way back. Changes to the shape set or the mass frame end in rebuildCompound, which brings
// Bullet's objects in line with m_Shapes. Around a step, beforeStep applies kinematic targets,
// damping and the spin limit; afterStep clamps fast bodies and moves the triggers. Bad input is
// refused through the SDK and leaves the actor's state as it was.
Pose Inverse(const Pose& p) { return FromBt(ToBt(p).inverse()); }
Pose Mul(const Pose& a, const Pose& b) { return FromBt(ToBt(a) * ToBt(b)); }
Vec3 Rotate(const Quat& q, const Vec3& v) { return FromBt(quatRotate(ToBt(q), ToBt(v))); }
}  // namespace

Actor::Actor(Scene& scene, const ActorDesc& desc, uint32_t serial)
    : userData(desc.userData), m_Scene(&scene), m_Serial(serial), m_ActorFlags(desc.flags), m_Group(desc.group) {
    m_StaticPose = NormalizedPose(desc.globalPose);
    if (desc.body) {
        const BodyDesc& b = *desc.body;
        m_ActorToCom = NormalizedPose(b.massLocalPose);
        m_Inertia = b.massSpaceInertia;
        m_Mass = b.mass;
        m_LinearDamping = b.linearDamping;
        m_AngularDamping = b.angularDamping;
        m_MaxAngularVelocity = b.maxAngularVelocity;
        m_SleepLin = b.sleepLinearVelocity;
        m_SleepAng = b.sleepAngularVelocity;
        m_SolverIterations = b.solverIterationCount;
        m_BodyFlags = b.flags;
        m_Compound = std::make_unique<btCompoundShape>();
        btRigidBody::btRigidBodyConstructionInfo info(m_Mass, nullptr, m_Compound.get(), ToBt(m_Inertia));
        info.m_linearDamping = 0;  // the layer damps before each step
        info.m_angularDamping = 0;
        info.m_friction = 0.5f;
        // Bullet's transform is the centre of mass, so the start pose is the actor pose times the
        // mass frame. An actor at x = 3 with its mass centre at local x = 2 starts its body at x =
        // 5.
        info.m_startWorldTransform = ToBt(Mul(m_StaticPose, m_ActorToCom));
        m_Body = std::make_unique<btRigidBody>(info);
        m_Body->setUserPointer(this);
        m_Body->setUserIndex(kActorObject);
        m_Body->setCollisionFlags(m_Body->getCollisionFlags() | btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK);
        m_Body->setLinearVelocity(ToBt(b.linearVelocity));
        m_Body->setAngularVelocity(ToBt(b.angularVelocity));
        // Bullet counts time at rest upwards while the wake counter counts down, hence the
        // subtraction: a counter of 0.1 starts the body with 0.3 of the 0.4 s already spent.
        // wakeUp and saveBodyToDesc use the same conversion.
        m_Body->setDeactivationTime(kSleepDelay - b.wakeUpCounter);
    }
    for (const ShapeDesc& s : desc.shapes)
        m_Shapes.push_back(new Shape(*this, s));
    // Serials are handed out in the descriptor's shape order from the counter createShape also
    // draws on, so shapes of one scene do not share a number.
    for (Shape* s : m_Shapes)
        s->m_Serial = scene.m_NextSerial++;
    // The flags go in first with the descriptor's own mass. A density above 0 then replaces mass,
    // inertia and mass frame with values worked out from the shapes, which must exist by now.
    if (m_Body) {
        applyBodyFlags();
        if (desc.density > 0)
            updateMassFromShapes(desc.density, 0);
    }
}

// The actor owns its shapes. Nothing here takes the collision objects out of the Bullet world, so
// that has to happen before the actor is destroyed; Bullet holds raw pointers to them and to their
// geometry.
Actor::~Actor() {
    for (Shape* s : m_Shapes)
        delete s;
}

// True for a body that forces can move. Static actors and kinematic bodies give false, and the
// force and torque methods then return without a refusal.
bool Actor::movable() const { return m_Body && !(m_BodyFlags & kBodyKinematic); }

// A static actor has no mass frame, so its actor pose stands in for the centre of mass pose.
Pose Actor::comPose() const { return m_Body ? FromBt(m_Body->getWorldTransform()) : m_StaticPose; }

// Checks the descriptor and the rules on what this actor may hold before anything changes, so a
// null result leaves the actor untouched. On success the shape belongs to the actor and is freed
// by releaseShape or the destructor.
Shape* Actor::createShape(const ShapeDesc& desc) {
    if (!IsValidShapeDesc(desc)) {
        m_Scene->getSdk().refuse("Shape descriptor is invalid (non-finite pose or size, negative size or radius <= 0)");
        return nullptr;
    }
    if (desc.type == kShapeWheel && !m_Body) {
        m_Scene->getSdk().refuse("A wheel shape goes on a body only", kErrInvalidOperation);
        return nullptr;
    }
    // A mesh may join a body only while that body is kinematic. clearBodyFlag keeps the other half
    // of this rule by refusing to end the kinematic state while a mesh is held.
    if (desc.type == kShapeMesh && movable()) {
        m_Scene->getSdk().refuse("A triangle mesh shape goes on a static actor or a kinematic body only",
                                 kErrInvalidOperation);
        return nullptr;
    }
    if (!m_Body && !m_Shapes.empty()) {
        m_Scene->getSdk().refuse("A static actor holds one shape", kErrInvalidOperation);
        return nullptr;
    }
    Shape* shape = new Shape(*this, desc);
    shape->m_Serial = m_Scene->m_NextSerial++;
    m_Shapes.push_back(shape);
    // The shape is registered under its serial and listed in m_Shapes before the rebuild, because
    // rebuildCompound takes its input from m_Shapes.
    m_Scene->m_ShapesBySerial[shape->m_Serial] = shape;
    rebuildCompound();
    return shape;
}

// Unlinks the shape from the scene, the Bullet world and the compound, then deletes it, so the
// caller's reference is dead afterwards. A shape that is not in this actor's list is left alone.
void Actor::releaseShape(Shape& shape) {
    for (auto it = m_Shapes.begin(); it != m_Shapes.end(); ++it)
        if (*it == &shape) {
            m_Scene->forgetShape(shape);
            // The trigger object has to leave the world here: rebuildCompound walks m_Shapes, and
            // once the shape is erased from it the object would no longer be found.
            if (shape.m_TriggerObject && m_InWorld)
                m_Scene->m_World->world->removeCollisionObject(shape.m_TriggerObject.get());
            m_Shapes.erase(it);
            // Take the geometry out of Bullet before it dies.
            rebuildCompound();
            m_Scene->m_ShapesBySerial.erase(shape.m_Serial);
            delete &shape;
            // Must leave at once, since the erase made the loop's iterator invalid.
            return;
        }
}

// Makes Bullet's objects match m_Shapes while the actor pose stays put. It also works on an actor
// outside the world: objects and transforms are then prepared and the world calls are skipped.
// Code that changes m_ActorToCom has to rewrite the body transform before calling this, because
// the pose read here is derived from both.
void Actor::rebuildCompound() {
    btDiscreteDynamicsWorld* world = m_InWorld ? m_Scene->m_World->world.get() : nullptr;
    Pose actorPose = getGlobalPose();
    if (m_Body) {
        // Removing from the end spares Bullet the swap it does when a child in the middle goes.
        while (m_Compound->getNumChildShapes() > 0)
            m_Compound->removeChildShapeByIndex(m_Compound->getNumChildShapes() - 1);
        // Children are placed relative to the centre of mass: with the mass centre at local x = 2
        // and no rotation, a shape at local x = 3 becomes a child at x = 1.
        Pose comInv = Inverse(m_ActorToCom);
        float swept = 0;
        for (Shape* s : m_Shapes) {
            // Triggers get objects of their own below, and wheels add no solid geometry to the
            // body.
            if ((s->m_Desc.shapeFlags & kShapeTriggerMask) || s->m_Desc.type == kShapeWheel)
                continue;
            m_Compound->addChildShape(ToBt(Mul(comInv, s->m_Desc.localPose)), s->m_Geometry.get());
            // The smallest swept radius among the solid shapes counts: 0.5 and 0.2 give 0.2. If no
            // shape has a skeleton the result stays 0, and afterStep then skips the clamp.
            if (s->m_Desc.ccdSkeleton)
                swept = swept > 0 ? std::min(swept, s->m_Desc.ccdSkeleton->sweptRadius) : s->m_Desc.ccdSkeleton->sweptRadius;
        }
        m_Compound->recalculateLocalAabb();
        // Bullet sweeps only convex bodies itself: the layer clamps compounds.
        m_CcdRadius = swept;
        m_Body->setWorldTransform(ToBt(Mul(actorPose, m_ActorToCom)));
        // With both transforms equal, Bullet sees no movement between them that it could read as
        // velocity or interpolate.
        m_Body->setInterpolationWorldTransform(m_Body->getWorldTransform());
        if (world)
            world->updateSingleAabb(m_Body.get());
    } else {
        Shape* solid = nullptr;
        for (Shape* s : m_Shapes)
            if (!(s->m_Desc.shapeFlags & kShapeTriggerMask))
                solid = s;
        // The static object points straight at the shape's geometry. When that geometry is gone or
        // replaced, the object leaves the world and is dropped, and a new one is made below if a
        // solid shape remains.
        if (m_Static && (!solid || m_Static->getCollisionShape() != solid->m_Geometry.get())) {
            if (world)
                world->removeCollisionObject(m_Static.get());
            m_Static.reset();
        }
        if (solid && !m_Static) {
            m_Static = std::make_unique<btCollisionObject>();
            m_Static->setCollisionShape(solid->m_Geometry.get());
            m_Static->setUserPointer(this);
            m_Static->setUserIndex(kActorObject);
            m_Static->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT |
                                        btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK);
            // No compound here: the shape's local pose goes into the object's world transform. It
            // is set before the object is added, so the broadphase starts with the right bounds.
            m_Static->setWorldTransform(ToBt(Mul(actorPose, solid->m_Desc.localPose)));
            if (world)
                world->addCollisionObject(m_Static.get());
        } else if (solid) {
            m_Static->setWorldTransform(ToBt(Mul(actorPose, solid->m_Desc.localPose)));
            if (world)
                world->updateSingleAabb(m_Static.get());
        }
    }
    // Triggers: objects of their own that follow the actor.
    for (Shape* s : m_Shapes) {
        // Three cases: a shape that became a trigger gets an object, one that stopped being a
        // trigger loses it, and a trigger whose geometry was replaced keeps its object with the
        // new geometry. syncTriggers afterwards refreshes the bounds.
        bool trigger = (s->m_Desc.shapeFlags & kShapeTriggerMask) != 0;
        if (trigger && !s->m_TriggerObject) {
            auto object = std::make_unique<btCollisionObject>();
            object->setCollisionShape(s->m_Geometry.get());
            object->setUserPointer(s);
            object->setUserIndex(kTriggerObject);
            int flags = btCollisionObject::CF_NO_CONTACT_RESPONSE;
            // On a body the trigger moves with its actor, so it is marked kinematic and kept from
            // deactivating; on a static actor it is marked static.
            flags |= m_Body ? btCollisionObject::CF_KINEMATIC_OBJECT : btCollisionObject::CF_STATIC_OBJECT;
            object->setCollisionFlags(flags);
            if (m_Body)
                object->setActivationState(DISABLE_DEACTIVATION);
            s->m_TriggerObject = std::move(object);
            s->m_TriggerObject->setWorldTransform(ToBt(Mul(actorPose, s->m_Desc.localPose)));
            if (world)
                world->addCollisionObject(s->m_TriggerObject.get());
        } else if (!trigger && s->m_TriggerObject) {
            if (world)
                world->removeCollisionObject(s->m_TriggerObject.get());
            s->m_TriggerObject.reset();
        } else if (trigger && s->m_TriggerObject->getCollisionShape() != s->m_Geometry.get()) {
            s->m_TriggerObject->setCollisionShape(s->m_Geometry.get());
        }
    }
    syncTriggers();
    m_Scene->dropCachedPairs();
}

// Places the trigger objects from the current actor pose. It must run after whatever moves the
// body, since Bullet does not move these objects along: setGlobalPose, rebuildCompound and
// afterStep all end with it or reach it.
void Actor::syncTriggers() {
    Pose actorPose = getGlobalPose();
    btDiscreteDynamicsWorld* world = m_InWorld ? m_Scene->m_World->world.get() : nullptr;
    for (Shape* s : m_Shapes)
        if (s->m_TriggerObject) {
            s->m_TriggerObject->setWorldTransform(ToBt(Mul(actorPose, s->m_Desc.localPose)));
            if (world)
                world->updateSingleAabb(s->m_TriggerObject.get());
        }
}

void Actor::raiseActorFlag(uint32_t flag) {
    m_ActorFlags |= flag;
    m_Scene->dropCachedPairs();
}

void Actor::clearActorFlag(uint32_t flag) {
    m_ActorFlags &= ~flag;
    m_Scene->dropCachedPairs();
}

void Actor::raiseBodyFlag(uint32_t flag) {
    if (!m_Body)
        return;
    m_BodyFlags |= flag;
    applyBodyFlags();
}

void Actor::clearBodyFlag(uint32_t flag) {
    if (!m_Body)
        return;
    // The refusal drops the whole call: if the mask names further flags besides the kinematic one,
    // they stay set too.
    if (flag & kBodyKinematic)
        for (const Shape* s : m_Shapes)
            if (s->m_Desc.type == kShapeMesh) {
                m_Scene->getSdk().refuse("A body holding a triangle mesh shape stays kinematic", kErrInvalidOperation);
                return;
            }
    m_BodyFlags &= ~flag;
    applyBodyFlags();
}

// Brings the body in line with m_BodyFlags as a whole, so it can be run again after a change to
// one bit. It needs m_Body; its callers check for that.
void Actor::applyBodyFlags() {
    uint32_t f = m_BodyFlags;
    // A factor of 0 on a world axis removes the effect of forces and impulses along or about it,
    // which is how the frozen flags work.
    m_Body->setLinearFactor(btVector3(f & kBodyFrozenPosX ? 0 : 1, f & kBodyFrozenPosY ? 0 : 1, f & kBodyFrozenPosZ ? 0 : 1));
    m_Body->setAngularFactor(btVector3(f & kBodyFrozenRotX ? 0 : 1, f & kBodyFrozenRotY ? 0 : 1, f & kBodyFrozenRotZ ? 0 : 1));
    int bodyFlags = m_Body->getFlags();
    if (f & kBodyDisableGravity) {
        // The Bullet flag keeps the world from giving the body its own gravity again, for example
        // when the body is added to the world. Gravity already stored in the body has to be zeroed
        // separately.
        m_Body->setFlags(bodyFlags | BT_DISABLE_WORLD_GRAVITY);
        m_Body->setGravity(btVector3(0, 0, 0));
    } else {
        m_Body->setFlags(bodyFlags & ~BT_DISABLE_WORLD_GRAVITY);
        m_Body->setGravity(ToBt(m_Scene->getGravity()));
    }
    // Read before the collision flags change, so the code below can tell a real switch from a
    // repeat.
    bool wasKinematic = m_Body->isKinematicObject();
    int cf = m_Body->getCollisionFlags();
    if (f & kBodyKinematic) {
        m_Body->setCollisionFlags(cf | btCollisionObject::CF_KINEMATIC_OBJECT);
        m_Body->setActivationState(DISABLE_DEACTIVATION);
    } else {
        m_Body->setCollisionFlags(cf & ~btCollisionObject::CF_KINEMATIC_OBJECT);
        if (wasKinematic) {
            // Kinematic bodies sit in DISABLE_DEACTIVATION, which setActivationState does not
            // overwrite. Without the forced call the body could not sleep again after becoming
            // dynamic.
            m_Body->forceActivationState(ACTIVE_TAG);
            m_Body->setDeactivationTime(0);
        }
        m_HasKinematicTarget = false;
    }
    updateBodyMassProps();
    if (wasKinematic != m_Body->isKinematicObject())
        m_Scene->dropCachedPairs();
    float lin = getSleepLinearVelocity(), ang = getSleepAngularVelocity();
    m_Body->setSleepingThresholds(lin, ang);
}

// Hands the stored mass and inertia to Bullet. A kinematic body gets mass 0, which Bullet takes as
// immovable; m_Mass and m_Inertia keep their values and come back into force once the flag is
// cleared.
void Actor::updateBodyMassProps() {
    if (!m_Body)
        return;
    if (m_BodyFlags & kBodyKinematic)
        m_Body->setMassProps(0, btVector3(0, 0, 0));
    else
        m_Body->setMassProps(m_Mass, ToBt(m_Inertia));
    // setMassProps changes the inertia in the body's own axes; the world-space tensor has to be
    // recomputed from it.
    m_Body->updateInertiaTensor();
    // setMassProps resets gravity to the world value for a massive body.
    if (m_BodyFlags & kBodyDisableGravity)
        m_Body->setGravity(btVector3(0, 0, 0));
    else
        m_Body->setGravity(ToBt(m_Scene->getGravity()));
}

// Teleports the actor. A body keeps its velocities and is not woken, and its interpolation
// transform jumps along so the jump is not read as motion. For a static actor the new pose must be
// stored first, because rebuildCompound reads it back through getGlobalPose.
void Actor::setGlobalPose(const Pose& pose) {
    if (!ValidPose(pose)) {
        m_Scene->getSdk().refuse("Actor pose is not finite");
        return;
    }
    Pose p = NormalizedPose(pose);
    if (m_Body) {
        m_Body->setWorldTransform(ToBt(Mul(p, m_ActorToCom)));
        m_Body->setInterpolationWorldTransform(m_Body->getWorldTransform());
        if (m_InWorld)
            m_Scene->m_World->world->updateSingleAabb(m_Body.get());
        syncTriggers();
    } else {
        m_StaticPose = p;
        rebuildCompound();
    }
}

void Actor::setGlobalPosition(const Vec3& v) {
    Pose p = getGlobalPose();
    p.p = v;
    setGlobalPose(p);
}

void Actor::setGlobalOrientationQuat(const Quat& q) {
    Pose p = getGlobalPose();
    p.q = q;
    setGlobalPose(p);
}

// Undoes the mass frame: a body at x = 5 whose mass centre lies at local x = 2, unrotated, gives
// an actor pose at x = 3.
Pose Actor::getGlobalPose() const {
    if (m_Body)
        return Mul(FromBt(m_Body->getWorldTransform()), Inverse(m_ActorToCom));
    return m_StaticPose;
}

// Stores the target without moving anything; beforeStep applies it on the next step and clears it.
// A second call before that step replaces the first.
void Actor::moveGlobalPose(const Pose& pose) {
    if (!m_Body || !(m_BodyFlags & kBodyKinematic)) {
        m_Scene->getSdk().refuse("Moving a pose needs a kinematic actor", kErrInvalidOperation);
        return;
    }
    if (!ValidPose(pose)) {
        m_Scene->getSdk().refuse("Kinematic target is not finite");
        return;
    }
    m_KinematicTarget = NormalizedPose(pose);
    m_HasKinematicTarget = true;
}

void Actor::moveGlobalPosition(const Vec3& v) {
    // Starting from a pending target lets a position call and an orientation call before the same
    // step add up. Starting from the current pose would make the second undo the first.
    Pose p = m_HasKinematicTarget ? m_KinematicTarget : getGlobalPose();
    p.p = v;
    moveGlobalPose(p);
}

void Actor::moveGlobalOrientationQuat(const Quat& q) {
    Pose p = m_HasKinematicTarget ? m_KinematicTarget : getGlobalPose();
    p.q = q;
    moveGlobalPose(p);
}

// Changes the mass alone: inertia and mass frame stay as they were. updateMassFromShapes is the
// way to get all three consistent.
void Actor::setMass(float mass) {
    if (!m_Body)
        return;
    if (!Finite(mass) || mass <= 0) {
        m_Scene->getSdk().refuse("Mass must be finite and above 0");
        return;
    }
    m_Mass = mass;
    updateBodyMassProps();
}

void Actor::setCMassOffsetLocalPose(const Pose& pose) {
    if (!m_Body)
        return;
    if (!ValidPose(pose)) {
        m_Scene->getSdk().refuse("Centre of mass pose is not finite");
        return;
    }
    // The actor pose has to be taken before m_ActorToCom changes. The body transform is then moved
    // to the new mass centre, so the actor and its shapes stay where they were in the world.
    Pose actorPose = getGlobalPose();
    m_ActorToCom = NormalizedPose(pose);
    m_Body->setWorldTransform(ToBt(Mul(actorPose, m_ActorToCom)));
    rebuildCompound();
}

void Actor::setCMassOffsetLocalPosition(const Vec3& p) {
    Pose pose = m_ActorToCom;
    pose.p = p;
    setCMassOffsetLocalPose(pose);
}

void Actor::setCMassOffsetLocalOrientation(const Quat& q) {
    Pose pose = m_ActorToCom;
    pose.q = q;
    setCMassOffsetLocalPose(pose);
}

Pose Actor::getCMassGlobalPose() const { return comPose(); }

// The three values are moments about the axes of the mass frame, so they depend on the rotation
// held in m_ActorToCom.
void Actor::setMassSpaceInertiaTensor(const Vec3& inertia) {
    if (!m_Body)
        return;
    if (!Finite(inertia) || inertia.x <= 0 || inertia.y <= 0 || inertia.z <= 0) {
        m_Scene->getSdk().refuse("Inertia must be finite and above 0 on every axis");
        return;
    }
    m_Inertia = inertia;
    updateBodyMassProps();
}

// Derives mass, mass frame and inertia from the shapes that count for mass. Shape masses come from
// volume, the centre is their weighted mean, and the inertia tensors are summed about it and then
// diagonalised. A total mass above 0 takes precedence over the density. With no counting shape it
// returns false and changes nothing.
bool Actor::updateMassFromShapes(float density, float totalMass) {
    if (!m_Body)
        return false;
    if (!Finite(density) || !Finite(totalMass) || density < 0 || totalMass < 0 || (density == 0 && totalMass == 0))
        return m_Scene->getSdk().refuse("Mass update needs a density or a total mass above 0");
    struct Part {
        const Shape* shape;
        float volume;
    };
    std::vector<Part> parts;
    double volumeSum = 0;
    for (const Shape* s : m_Shapes)
        if (ShapeCountsForMass(s->m_Desc)) {
            parts.push_back({s, ShapeVolume(s->m_Desc)});
            volumeSum += parts.back().volume;
        }
    if (parts.empty())
        return false;
    std::vector<float> masses;
    for (const Part& p : parts) {
        float m;
        // A total of 6 over volumes 1 and 2 gives masses 2 and 4. If the volumes sum to 0 the
        // total is split evenly, which also avoids dividing by zero.
        if (totalMass > 0)
            m = volumeSum > 0 ? float(totalMass * p.volume / volumeSum) : totalMass / float(parts.size());
        else
            m = density * p.volume;
        masses.push_back(m);
    }
    double mass = 0;
    btVector3 com(0, 0, 0);
    for (size_t i = 0; i < parts.size(); ++i) {
        mass += masses[i];
        // Masses 2 and 4 at x = 0 and x = 3 sum to 12, and 12 / 6 puts the centre at x = 2.
        // Positions are in the actor frame.
        com += ToBt(parts[i].shape->m_Desc.localPose.p) * masses[i];
    }
    if (!(mass > 0))
        return m_Scene->getSdk().refuse("Shapes of zero volume give no mass");
    com /= btScalar(mass);
    btMatrix3x3 tensor(0, 0, 0, 0, 0, 0, 0, 0, 0);
    for (size_t i = 0; i < parts.size(); ++i) {
        const ShapeDesc& d = parts[i].shape->m_Desc;
        Vec3 own = ShapeInertia(d, masses[i]);
        btMatrix3x3 rot(ToBt(d.localPose.q));
        btMatrix3x3 diag(own.x, 0, 0, 0, own.y, 0, 0, 0, own.z);
        // Turns the shape's inertia from its own axes into the actor's axes, so the tensors can be
        // added.
        btMatrix3x3 local = rot * diag * rot.transpose();
        btVector3 r = ToBt(d.localPose.p) - com;
        btScalar r2 = r.length2();
        // Parallel axis term for a shape whose centre lies r from the common one. In the example
        // above, r = -2 with mass 2 adds 8 and r = 1 with mass 4 adds 4, so the y and z moments
        // grow by 12 and x by 0.
        btMatrix3x3 shift(r2 - r.x() * r.x(), -r.x() * r.y(), -r.x() * r.z(), -r.y() * r.x(), r2 - r.y() * r.y(),
                          -r.y() * r.z(), -r.z() * r.x(), -r.z() * r.y(), r2 - r.z() * r.z());
        for (int a = 0; a < 3; ++a)
            tensor[a] += local[a] + shift[a] * masses[i];
    }
    btMatrix3x3 principal;
    principal.setIdentity();
    // Bullet stores just three moments, so the tensor is rotated until it is diagonal. The
    // rotation found becomes the orientation of the mass frame.
    tensor.diagonalize(principal, btScalar(1e-9), 32);
    btQuaternion q;
    principal.getRotation(q);
    Pose actorPose = getGlobalPose();
    m_Mass = float(mass);
    // Bullet turns a moment of 0 into an inverse of 0, which would stop rotation about that axis;
    // the small floor prevents that.
    m_Inertia = {std::max(float(tensor[0][0]), 1e-9f), std::max(float(tensor[1][1]), 1e-9f),
                 std::max(float(tensor[2][2]), 1e-9f)};
    m_ActorToCom = NormalizedPose({FromBt(q), FromBt(com)});
    // Uses the actor pose read before m_ActorToCom was replaced, so the actor does not shift. This
    // must precede rebuildCompound, which derives the pose from the body again.
    m_Body->setWorldTransform(ToBt(Mul(actorPose, m_ActorToCom)));
    rebuildCompound();
    updateBodyMassProps();
    return true;
}

void Actor::setLinearDamping(float d) {
    if (!Finite(d) || d < 0) {
        m_Scene->getSdk().refuse("Damping must be finite and not negative");
        return;
    }
    // Kept in the actor and applied in beforeStep; Bullet's own damping stays at 0.
    m_LinearDamping = d;
}

void Actor::setAngularDamping(float d) {
    if (!Finite(d) || d < 0) {
        m_Scene->getSdk().refuse("Damping must be finite and not negative");
        return;
    }
    m_AngularDamping = d;
}

void Actor::setLinearVelocity(const Vec3& v) {
    if (!m_Body)
        return;
    if (!Finite(v)) {
        m_Scene->getSdk().refuse("Velocity is not finite");
        return;
    }
    m_Body->setLinearVelocity(ToBt(v));
    // A velocity of zero does not wake a sleeping body.
    if (v.x != 0 || v.y != 0 || v.z != 0)
        m_Body->activate(true);
}

void Actor::setAngularVelocity(const Vec3& w) {
    if (!m_Body)
        return;
    if (!Finite(w)) {
        m_Scene->getSdk().refuse("Angular velocity is not finite");
        return;
    }
    m_Body->setAngularVelocity(ToBt(w));
    if (w.x != 0 || w.y != 0 || w.z != 0)
        m_Body->activate(true);
}

Vec3 Actor::getLinearVelocity() const { return m_Body ? FromBt(m_Body->getLinearVelocity()) : Vec3{}; }
Vec3 Actor::getAngularVelocity() const { return m_Body ? FromBt(m_Body->getAngularVelocity()) : Vec3{}; }

void Actor::setMaxAngularVelocity(float w) {
    if (!Finite(w)) {
        m_Scene->getSdk().refuse("Maximum angular velocity is not finite");
        return;
    }
    m_MaxAngularVelocity = w;
}

float Actor::getMaxAngularVelocity() const {
    // A negative own value means the SDK-wide parameter applies. If that is negative as well, the
    // step code sets no limit.
    return m_MaxAngularVelocity >= 0 ? m_MaxAngularVelocity : m_Scene->getSdk().getParameter(kParamMaxAngularVelocity);
}

void Actor::setSleepLinearVelocity(float v) {
    if (!Finite(v)) {
        m_Scene->getSdk().refuse("Sleep velocity is not finite");
        return;
    }
    m_SleepLin = v;
    if (m_Body)
        m_Body->setSleepingThresholds(getSleepLinearVelocity(), getSleepAngularVelocity());
}

float Actor::getSleepLinearVelocity() const {
    // The SDK parameter is a squared speed, so its root is taken: 0.0225 gives 0.15. A negative
    // own value selects it, and the max keeps a negative parameter from giving NaN.
    return m_SleepLin >= 0 ? m_SleepLin
                           : std::sqrt(std::max(0.0f, m_Scene->getSdk().getParameter(kParamSleepLinVelSquared)));
}

void Actor::setSleepAngularVelocity(float v) {
    if (!Finite(v)) {
        m_Scene->getSdk().refuse("Sleep velocity is not finite");
        return;
    }
    m_SleepAng = v;
    if (m_Body)
        m_Body->setSleepingThresholds(getSleepLinearVelocity(), getSleepAngularVelocity());
}

float Actor::getSleepAngularVelocity() const {
    return m_SleepAng >= 0 ? m_SleepAng
                           : std::sqrt(std::max(0.0f, m_Scene->getSdk().getParameter(kParamSleepAngVelSquared)));
}

void Actor::setSolverIterationCount(uint32_t n) {
    if (n < 1) {
        m_Scene->getSdk().refuse("Solver iteration count must be at least 1");
        return;
    }
    m_SolverIterations = std::min<uint32_t>(n, 255);
}

bool Actor::isSleeping() const { return m_Body && m_Body->getActivationState() == ISLAND_SLEEPING; }

void Actor::putToSleep() {
    if (!m_Body || (m_BodyFlags & kBodyKinematic))
        return;
    // Cleared so the body does not carry on with its old motion when it wakes.
    m_Body->setLinearVelocity(btVector3(0, 0, 0));
    m_Body->setAngularVelocity(btVector3(0, 0, 0));
    m_Body->setActivationState(ISLAND_SLEEPING);
}

// Keeps the body awake for at least about wakeCounter seconds of rest. The default of kSleepDelay,
// assuming no other value is passed, is also what a non-finite counter falls back to; a counter of
// 1 gives a rest time of -0.6, so 1 s must pass before 0.4 is reached.
void Actor::wakeUp(float wakeCounter) {
    if (!m_Body || (m_BodyFlags & kBodyKinematic))
        return;
    if (!Finite(wakeCounter))
        wakeCounter = kSleepDelay;
    m_Body->forceActivationState(ACTIVE_TAG);
    m_Body->setDeactivationTime(kSleepDelay - wakeCounter);
}

void Actor::addForce(const Vec3& f, int mode, bool wakeup) {
    if (!movable())
        return;
    if (!Finite(f)) {
        m_Scene->getSdk().refuse("Force is not finite");
        return;
    }
    btVector3 v = ToBt(f);
    // For mass 2, a value of 10 and a step of 0.02 s: a force adds 0.1 to the speed, an
    // acceleration 0.2, an impulse 5 and a velocity change 10. The last sets the velocity
    // directly, so it multiplies by the linear factor itself to respect frozen axes.
    switch (mode) {
    case kForce: m_Body->applyCentralForce(v); break;
    case kAcceleration: m_Body->applyCentralForce(v * m_Mass); break;
    case kImpulse:
    case kSmoothImpulse: m_Body->applyCentralImpulse(v); break;
    case kVelocityChange:
    case kSmoothVelocityChange: m_Body->setLinearVelocity(m_Body->getLinearVelocity() + v * m_Body->getLinearFactor()); break;
    default: m_Scene->getSdk().refuse("Unknown force mode"); return;
    }
    if (wakeup)
        wakeUp();
}

void Actor::addLocalForce(const Vec3& f, int mode, bool wakeup) {
    if (!Finite(f)) {
        m_Scene->getSdk().refuse("Force is not finite");
        return;
    }
    // The direction is turned by the actor's rotation, not by that of the mass frame.
    addForce(Rotate(getGlobalPose().q, f), mode, wakeup);
}

void Actor::addTorque(const Vec3& t, int mode, bool wakeup) {
    if (!movable())
        return;
    if (!Finite(t)) {
        m_Scene->getSdk().refuse("Torque is not finite");
        return;
    }
    btVector3 v = ToBt(t);
    switch (mode) {
    case kForce: m_Body->applyTorque(v); break;
    // Torque is inertia times angular acceleration. Bullet keeps the inverse world tensor, so it
    // is inverted back first.
    case kAcceleration: m_Body->applyTorque(m_Body->getInvInertiaTensorWorld().inverse() * v); break;
    case kImpulse:
    case kSmoothImpulse: m_Body->applyTorqueImpulse(v); break;
    case kVelocityChange:
    case kSmoothVelocityChange: m_Body->setAngularVelocity(m_Body->getAngularVelocity() + v * m_Body->getAngularFactor()); break;
    default: m_Scene->getSdk().refuse("Unknown force mode"); return;
    }
    if (wakeup)
        wakeUp();
}

void Actor::addLocalTorque(const Vec3& t, int mode, bool wakeup) {
    if (!Finite(t)) {
        m_Scene->getSdk().refuse("Torque is not finite");
        return;
    }
    addTorque(Rotate(getGlobalPose().q, t), mode, wakeup);
}

void Actor::addForceAtPos(const Vec3& f, const Vec3& pos, int mode, bool wakeup) {
    if (!movable())
        return;
    if (!Finite(f) || !Finite(pos)) {
        m_Scene->getSdk().refuse("Force or position is not finite");
        return;
    }
    // Bullet wants the lever arm from the centre of mass, not from the actor's origin.
    btVector3 rel = ToBt(pos) - m_Body->getCenterOfMassPosition();
    btVector3 v = ToBt(f);
    switch (mode) {
    case kForce: m_Body->applyForce(v, rel); break;
    case kAcceleration: m_Body->applyForce(v * m_Mass, rel); break;
    case kImpulse:
    case kSmoothImpulse: m_Body->applyImpulse(v, rel); break;
    case kVelocityChange:
    // Scaled by mass, so the centre gains exactly v and the spin follows from the lever arm. With
    // mass 2, v = 1 along y and an arm of 1 along x, the impulse is 2 and the angular impulse 2
    // about z.
    case kSmoothVelocityChange: m_Body->applyImpulse(v * m_Mass, rel); break;
    default: m_Scene->getSdk().refuse("Unknown force mode"); return;
    }
    if (wakeup)
        wakeUp();
}

Vec3 Actor::getPointVelocity(const Vec3& worldPoint) const {
    if (!m_Body || !Finite(worldPoint))
        return {};
    // Adds the spin's share to the linear velocity: turning at 2 about z, a point 3 along x from
    // the mass centre gains 6 along y.
    return FromBt(m_Body->getVelocityInLocalPoint(ToBt(worldPoint) - m_Body->getCenterOfMassPosition()));
}

Vec3 Actor::getLocalPointVelocity(const Vec3& localPoint) const {
    if (!Finite(localPoint))
        return {};
    return getPointVelocity(FromBt(ToBt(getGlobalPose()) * ToBt(localPoint)));
}

// Sweeps the non-trigger shapes along motion without moving the actor. The hits array needs room
// for maxHits entries; the result is the number written.
uint32_t Actor::linearSweep(const Vec3& motion, uint32_t flags, uint32_t maxHits, SweepHit* hits) const {
    if (!Finite(motion)) {
        m_Scene->getSdk().refuse("Sweep motion is not finite");
        return 0;
    }
    std::vector<SweepHit> all;
    for (const Shape* s : m_Shapes) {
        if (s->m_Desc.shapeFlags & kShapeTriggerMask)
            continue;
        btTransform from = ToBt(s->getGlobalPose());
        btTransform to(from.getBasis(), from.getOrigin() + ToBt(motion));
        m_Scene->sweepConvex(static_cast<const btConvexShape*>(s->m_Geometry.get()), from, to, flags, 0xFFFFFFFFu, this,
                             all);
    }
    uint32_t n = 0;
    // Without kSweepAllHits the result is the one hit with the smallest t over the shapes, the
    // earlier one on a tie. With it, hits are copied in the order they were gathered, not sorted
    // by distance, and cut at maxHits.
    if (!(flags & kSweepAllHits)) {
        const SweepHit* best = nullptr;
        for (const SweepHit& h : all)
            if (!best || h.t < best->t)
                best = &h;
        if (best && maxHits > 0)
            hits[n++] = *best;
        return n;
    }
    for (const SweepHit& h : all) {
        if (n >= maxHits)
            break;
        hits[n++] = h;
    }
    return n;
}

void Actor::saveBodyToDesc(BodyDesc& desc) const {
    if (!m_Body)
        return;
    desc.massLocalPose = m_ActorToCom;
    desc.massSpaceInertia = m_Inertia;
    desc.mass = m_Mass;
    desc.linearVelocity = getLinearVelocity();
    desc.angularVelocity = getAngularVelocity();
    desc.wakeUpCounter = kSleepDelay - m_Body->getDeactivationTime();
    desc.linearDamping = m_LinearDamping;
    desc.angularDamping = m_AngularDamping;
    // The raw members are saved rather than the getters' results, so a negative value still means
    // the SDK default when an actor is built from the descriptor.
    desc.maxAngularVelocity = m_MaxAngularVelocity;
    desc.sleepLinearVelocity = m_SleepLin;
    desc.sleepAngularVelocity = m_SleepAng;
    desc.solverIterationCount = m_SolverIterations;
    desc.flags = m_BodyFlags;
}

void Actor::beforeStep(float dt) {
    if (!m_Body)
        return;
    if (m_BodyFlags & kBodyKinematic) {
        // Bullet takes a kinematic body's velocity from the move between its
        // interpolation transform and its world transform.
        btTransform now = m_Body->getWorldTransform();
        // Done even without a target: the two transforms then match and the body's velocity comes
        // out as 0, instead of repeating its last move.
        m_Body->setInterpolationWorldTransform(now);
        if (m_HasKinematicTarget) {
            m_Body->setWorldTransform(ToBt(Mul(m_KinematicTarget, m_ActorToCom)));
            m_HasKinematicTarget = false;
            m_Scene->m_World->world->updateSingleAabb(m_Body.get());
        }
        return;
    }
    if (m_Body->getActivationState() == ISLAND_SLEEPING)
        return;
    // Start point of this step's path, which clampContinuousMotion compares with the end point.
    m_ComBeforeStep = FromBt(m_Body->getCenterOfMassPosition());
    // Dividing instead of subtracting keeps the direction however large the damping: 0.5 at a step
    // of 0.02 s divides by 1.01, and a huge value just nears 0.
    if (m_LinearDamping > 0)
        m_Body->setLinearVelocity(m_Body->getLinearVelocity() / (1 + m_LinearDamping * dt));
    if (m_AngularDamping > 0)
        m_Body->setAngularVelocity(m_Body->getAngularVelocity() / (1 + m_AngularDamping * dt));
    float maxW = getMaxAngularVelocity();
    btVector3 w = m_Body->getAngularVelocity();
    // Scales the vector to the limit and keeps its axis. The length is above maxW, hence above 0,
    // so the division is defined.
    if (maxW >= 0 && w.length() > maxW)
        m_Body->setAngularVelocity(w * (maxW / w.length()));
}

// Continuous detection: a body that moved further than its skeleton's
// radius in one step stops where a sphere of that radius first touches; the
// next step's contacts then stop or bounce it.
void Actor::clampContinuousMotion() {
    btVector3 from = ToBt(m_ComBeforeStep), to = m_Body->getCenterOfMassPosition();
    if ((to - from).length() <= m_CcdRadius)
        return;
    // Joins the collision masks of the solid shapes' groups, as one sphere stands in for the whole
    // compound in the sweep.
    uint32_t groups = 0;
    for (const Shape* s : m_Shapes)
        if (!(s->m_Desc.shapeFlags & kShapeTriggerMask))
            groups |= m_Scene->m_GroupCollide[s->m_Desc.group];
    btSphereShape sphere(m_CcdRadius);
    btQuaternion q = m_Body->getOrientation();
    std::vector<SweepHit> hits;
    m_Scene->sweepConvex(&sphere, btTransform(q, from), btTransform(q, to), kSweepStatics | kSweepDynamics, groups, this,
                         hits);
    float first = 1;
    for (const SweepHit& h : hits)
        if (h.hitShape && !(m_ActorFlags & kActorDisableCollision))
            first = std::min(first, h.t);
    if (first >= 1)
        return;
    btTransform t = m_Body->getWorldTransform();
    // A move from x = 0 to x = 4 with the first touch at 0.25 ends at x = 1. The velocity is left
    // alone, so the body still runs into the obstacle on the next step.
    t.setOrigin(from + (to - from) * first);
    m_Body->setWorldTransform(t);
    m_Body->setInterpolationWorldTransform(t);
    m_Scene->m_World->world->updateSingleAabb(m_Body.get());
}

void Actor::afterStep(float) {
    if (!m_Body)
        return;
    // A radius of 0 means no solid shape carries a skeleton. Sleeping bodies are skipped here as
    // in beforeStep, which records no start point for them.
    if (m_CcdRadius > 0 && !(m_BodyFlags & kBodyKinematic) && m_Body->getActivationState() != ISLAND_SLEEPING)
        clampContinuousMotion();
    if (!(m_BodyFlags & kBodyKinematic)) {
        // Limited a second time because forces and contacts in the step can raise the spin above
        // the value beforeStep allowed.
        float maxW = getMaxAngularVelocity();
        btVector3 w = m_Body->getAngularVelocity();
        if (maxW >= 0 && w.length() > maxW)
            m_Body->setAngularVelocity(w * (maxW / w.length()));
    }
    // Comes after the clamp so the triggers follow the corrected position.
    syncTriggers();
}

}  // namespace nivex::physkit
