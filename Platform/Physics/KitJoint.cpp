// Joints: fixed, revolute and D6 joints on Bullet's 6-dof spring constraint,
// the distance joint as a spring-damper force of the layer's own, breaks
// from the solver's feedback after every step.
#include <BulletDynamics/ConstraintSolver/btGeneric6DofSpring2Constraint.h>

#include <algorithm>
#include <cmath>

#include "Platform/Physics/KitBullet.h"

namespace nivex::physkit {

namespace {
// Applied to the squared length, so it accepts lengths from about 0.9995 to 1.0005.
constexpr float kUnitTolerance = 1e-3f;

bool Unit(const Vec3& v) {
    float l2 = v.x * v.x + v.y * v.y + v.z * v.z;
    return std::fabs(l2 - 1) <= kUnitTolerance;
}
bool FiniteLimit(const SoftLimitDesc& l) {
    return Finite(l.value) && Finite(l.restitution) && Finite(l.spring) && Finite(l.damping);
}
bool SoundLimit(const SoftLimitDesc& l) {
    return l.restitution >= 0 && l.restitution <= 1 && l.spring >= 0 && l.damping >= 0;
}
// An infinite force limit is allowed and means no limit; only NaN is refused. build() caps it
// before Bullet gets it.
bool FiniteDrive(const DriveDesc& d) { return Finite(d.spring) && Finite(d.damping) && !std::isnan(d.forceLimit); }
bool SoundDrive(const DriveDesc& d) { return d.spring >= 0 && d.damping >= 0 && d.forceLimit >= 0; }
bool FiniteSpring(const SpringDesc& s) { return Finite(s.spring) && Finite(s.damper) && Finite(s.targetValue); }

// Bullet's angles of a rotation in its X-Y-Z order.
btVector3 EulerXYZ(const btMatrix3x3& m) {
    // Rounding can carry the element slightly past 1, where asin would return NaN.
    btScalar s = std::max(btScalar(-1), std::min(btScalar(1), m[0][2]));
    return btVector3(std::atan2(-m[1][2], m[2][2]), std::asin(s), std::atan2(-m[0][1], m[0][0]));
}

// The axis becomes the frame's X column and the normal its Y column. Bullet's angular axis 3 turns
// about X, so twist and the revolute hinge follow localAxis.
btTransform FrameOf(const Vec3& anchor, const Vec3& axis, const Vec3& normal) {
    btVector3 x = ToBt(axis).normalized(), y = ToBt(normal).normalized();
    btVector3 z = x.cross(y);
    btMatrix3x3 basis(x.x(), y.x(), z.x(), x.y(), y.y(), z.y(), x.z(), y.z(), z.z());
    return btTransform(basis, ToBt(anchor));
}
}  // namespace

// Returns the first problem as a string literal, or nullptr when the descriptor is usable.
// Creation, reloading and setBreakable all go through it, so build() can rely on these rules.
const char* JointDescProblem(const JointDesc& d) {
    if (d.type < kJointD6 || d.type > kJointDistance)
        return "Joint: unknown joint type";
    // Two null actors are equal as well, so this also catches a joint with nothing on either side.
    // One null actor is fine and stands for the world.
    if (d.actor[0] == d.actor[1])
        return "Joint: both actors are the same or absent";
    bool anyDynamic = (d.actor[0] && d.actor[0]->isDynamic()) || (d.actor[1] && d.actor[1]->isDynamic());
    if (!anyDynamic)
        return "Joint: neither actor is a dynamic body";
    // Written as a negated comparison so that NaN is refused too. Infinity passes and makes a
    // joint that does not break.
    if (!(d.maxForce > 0) || !(d.maxTorque > 0))
        return "Joint: a break limit is 0 or below";
    for (int i = 0; i < 2; ++i) {
        if (!Finite(d.localAnchor[i]) || !Finite(d.localAxis[i]) || !Finite(d.localNormal[i]))
            return "Joint: a value is not finite";
        if (!Unit(d.localAxis[i]) || !Unit(d.localNormal[i]))
            return "Joint: a local axis or normal is not of unit length";
    }
    const SoftLimitDesc* limits[] = {&d.linearLimit, &d.swing1Limit, &d.swing2Limit, &d.twistLimit.low,
                                     &d.twistLimit.high};
    const DriveDesc* drives[] = {&d.xDrive, &d.yDrive, &d.zDrive, &d.swingDrive, &d.twistDrive, &d.slerpDrive};
    for (const SoftLimitDesc* l : limits)
        if (!FiniteLimit(*l))
            return "Joint: a value is not finite";
    for (const DriveDesc* dr : drives)
        if (!FiniteDrive(*dr))
            return "Joint: a value is not finite";
    const LimitDesc* revLimits[] = {&d.limit.low, &d.limit.high};
    for (const LimitDesc* l : revLimits)
        if (!Finite(l->value) || !Finite(l->restitution) || !Finite(l->hardness))
            return "Joint: a value is not finite";
    if (!Finite(d.drivePosition) || !Finite(d.driveOrientation) || !Finite(d.driveLinearVelocity) ||
        !Finite(d.driveAngularVelocity) || !FiniteSpring(d.spring) || !FiniteSpring(d.distanceSpring) ||
        !Finite(d.motor.velTarget) || !Finite(d.motor.maxForce) || !Finite(d.minDistance) ||
        !Finite(d.maxDistance) || !Finite(d.projectionDistance) || !Finite(d.projectionAngle))
        return "Joint: a value is not finite";
    const int motions[] = {d.xMotion, d.yMotion, d.zMotion, d.swing1Motion, d.swing2Motion, d.twistMotion};
    for (int m : motions)
        if (m < kMotionLocked || m > kMotionFree)
            return "Joint: a motion is not locked, limited or free";
    // build() gives the slerp drive to all three angular axes, so none of them may be locked.
    if (d.type == kJointD6 && (d.d6Flags & kD6SlerpDrive) &&
        (d.swing1Motion == kMotionLocked || d.swing2Motion == kMotionLocked || d.twistMotion == kMotionLocked))
        return "Joint: a slerp drive with a locked angular motion";
    // Signs and ranges come after the finiteness checks, so a NaN or an infinite value gets its
    // own message instead of this one.
    bool sound = d.motor.maxForce >= 0 && d.spring.spring >= 0 && d.spring.damper >= 0 &&
                 d.distanceSpring.spring >= 0 && d.distanceSpring.damper >= 0 && d.minDistance >= 0 &&
                 d.maxDistance >= 0 && d.limit.low.restitution >= 0 && d.limit.low.restitution <= 1 &&
                 d.limit.high.restitution >= 0 && d.limit.high.restitution <= 1;
    for (const SoftLimitDesc* l : limits)
        sound = sound && SoundLimit(*l);
    for (const DriveDesc* dr : drives)
        sound = sound && SoundDrive(*dr);
    if (!sound)
        return "Joint: a negative spring, damper or force, or a bounce outside [0, 1]";
    return nullptr;
}

// Only stores the descriptor. The constraint appears when createJoint calls build() afterwards.
Joint::Joint(Scene& scene, const JointDesc& desc) : userData(desc.userData), m_Scene(&scene), m_Desc(desc) {}

Joint::~Joint() { unbuild(); }

void Joint::unbuild() {
    if (m_Constraint) {
        // The world keeps a plain pointer to the constraint, so it has to be taken out before the
        // object is freed. Calling this again without a constraint does nothing.
        m_Scene->m_World->world->removeConstraint(m_Constraint.get());
        m_Constraint.reset();
    }
}

// Turns the local frames of the descriptor into the ones Bullet wants. It runs on build and before
// each step, so a moved static actor or a changed centre of mass is picked up.
void Joint::refreshFrames() {
    if (!m_Constraint)
        return;
    btTransform frames[2];
    for (int i = 0; i < 2; ++i) {
        btTransform f = FrameOf(m_Desc.localAnchor[i], m_Desc.localAxis[i], m_Desc.localNormal[i]);
        Actor* a = m_Desc.actor[i];
        if (a && a->isDynamic())
            f = ToBt(a->m_ActorToCom).inverse() * f;  // Bullet's body frame is the centre of mass
        else if (a)
            f = ToBt(a->getGlobalPose()) * f;  // a static actor holds like the world
        frames[i] = f;
    }
    m_Constraint->setFrames(frames[0], frames[1]);
}

void Joint::build() {
    // The old constraint goes first, also when the type has changed to a distance joint, which has
    // no Bullet constraint and gets its force in beforeStep.
    unbuild();
    if (m_State == kJointBroken || m_Desc.type == kJointDistance)
        return;
    btRigidBody* bodies[2];
    for (int i = 0; i < 2; ++i) {
        Actor* a = m_Desc.actor[i];
        // A static or absent actor is replaced by Bullet's shared fixed body, whose frame is the
        // world. refreshFrames has to make the same choice, or the anchor would be read in the
        // wrong space.
        bodies[i] = a && a->isDynamic() ? a->m_Body.get() : &btTypedConstraint::getFixedBody();
    }
    m_Constraint = std::make_unique<btGeneric6DofSpring2Constraint>(*bodies[0], *bodies[1], btTransform::getIdentity(),
                                                                    btTransform::getIdentity(), RO_XYZ);
    refreshFrames();
    // The feedback object survives rebuilds. Bullet keeps a plain pointer to it and writes the
    // applied forces there, which checkBreak reads.
    if (!m_Feedback)
        m_Feedback = std::make_unique<btJointFeedback>();
    m_Constraint->setJointFeedback(m_Feedback.get());
    m_Constraint->enableFeedback(true);
    btGeneric6DofSpring2Constraint& c = *m_Constraint;
    const JointDesc& d = m_Desc;
    // Bullet's axes 0 to 2 are linear along X, Y and Z, and 3 to 5 are angular about them. Equal
    // limits lock an axis.
    auto setMotion = [&](int axis, int motion, float lo, float hi) {
        if (motion == kMotionLocked)
            c.setLimit(axis, 0, 0);
        else if (motion == kMotionLimited)
            c.setLimit(axis, lo, hi);
        else
            c.setLimit(axis, 1, -1);  // lo > hi: free
    };
    // Position and velocity drive are independent bits: the first becomes a spring towards the
    // target, the second a motor towards the velocity, and an axis may have both.
    auto setDrive = [&](int axis, const DriveDesc& drive, float target, float velocity) {
        bool spring = (drive.driveType & kDrivePosition) != 0, motor = (drive.driveType & kDriveVelocity) != 0;
        c.enableSpring(axis, spring);
        if (spring) {
            c.setStiffness(axis, drive.spring);
            c.setDamping(axis, drive.damping);
            c.setEquilibriumPoint(axis, target);
        }
        c.enableMotor(axis, motor);
        if (motor) {
            c.setTargetVelocity(axis, velocity);
            // An infinite limit is the normal way to say unlimited; the cap keeps infinity out of
            // the solver's arithmetic.
            c.setMaxMotorForce(axis, std::min(drive.forceLimit, 1e30f));
        }
    };
    if (d.type == kJointRevolute) {
        // A hinge holds the three linear axes and the two angular ones beside X, leaving only axis
        // 3 to turn.
        for (int axis = 0; axis < 3; ++axis)
            c.setLimit(axis, 0, 0);
        c.setLimit(4, 0, 0);
        c.setLimit(5, 0, 0);
        if (d.revoluteFlags & kRevoluteLimitEnabled) {
            c.setLimit(3, d.limit.low.value, d.limit.high.value);
            // Bullet has one bounce value for both ends of an axis, so the larger one counts: 0.2
            // and 0.5 give 0.5.
            c.setBounce(3, std::max(d.limit.low.restitution, d.limit.high.restitution));
        } else {
            c.setLimit(3, 1, -1);
        }
        bool motor = (d.revoluteFlags & kRevoluteMotorEnabled) != 0;
        c.enableMotor(3, motor);
        if (motor) {
            c.setTargetVelocity(3, d.motor.velTarget);
            c.setMaxMotorForce(3, d.motor.maxForce);
        }
        bool spring = (d.revoluteFlags & kRevoluteSpringEnabled) != 0;
        c.enableSpring(3, spring);
        if (spring) {
            c.setStiffness(3, d.spring.spring);
            c.setDamping(3, d.spring.damper);
            c.setEquilibriumPoint(3, d.spring.targetValue);
        }
    } else {
        // Types other than revolute and distance are built from the six motions of the descriptor.
        // The one linear limit serves all three linear axes, symmetric about 0: a value of 0.5
        // allows -0.5 to 0.5.
        float l = d.linearLimit.value;
        setMotion(0, d.xMotion, -l, l);
        setMotion(1, d.yMotion, -l, l);
        setMotion(2, d.zMotion, -l, l);
        setMotion(3, d.twistMotion, d.twistLimit.low.value, d.twistLimit.high.value);
        setMotion(4, d.swing1Motion, -d.swing1Limit.value, d.swing1Limit.value);
        setMotion(5, d.swing2Motion, -d.swing2Limit.value, d.swing2Limit.value);
        for (int axis = 0; axis < 3; ++axis)
            c.setBounce(axis, d.linearLimit.restitution);
        c.setBounce(3, std::max(d.twistLimit.low.restitution, d.twistLimit.high.restitution));
        c.setBounce(4, d.swing1Limit.restitution);
        c.setBounce(5, d.swing2Limit.restitution);
        setDrive(0, d.xDrive, d.drivePosition.x, d.driveLinearVelocity.x);
        setDrive(1, d.yDrive, d.drivePosition.y, d.driveLinearVelocity.y);
        setDrive(2, d.zDrive, d.drivePosition.z, d.driveLinearVelocity.z);
        // The target orientation is split into three angles because Bullet drives each angular
        // axis on its own.
        btVector3 target = EulerXYZ(btMatrix3x3(ToBt(Normalized(d.driveOrientation))));
        // With slerp the same drive goes to all three angular axes; otherwise twist has its own
        // and both swings share one.
        bool slerp = (d.d6Flags & kD6SlerpDrive) != 0;
        setDrive(3, slerp ? d.slerpDrive : d.twistDrive, target.x(), d.driveAngularVelocity.x);
        setDrive(4, slerp ? d.slerpDrive : d.swingDrive, target.y(), d.driveAngularVelocity.y);
        setDrive(5, slerp ? d.slerpDrive : d.swingDrive, target.z(), d.driveAngularVelocity.z);
    }
    // The second argument turns off collisions between the two joined bodies.
    m_Scene->m_World->world->addConstraint(m_Constraint.get(), true);
    // A sleeping body would not react to the new constraint until something else woke it.
    for (btRigidBody* b : bodies)
        b->activate(true);
}

bool Joint::reload(const JointDesc& desc) {
    // Changes to a broken joint go nowhere, without a message.
    if (m_State == kJointBroken)
        return false;
    return loadFromDesc(desc);
}

bool Joint::loadFromDesc(const JointDesc& desc) {
    if (m_State == kJointBroken)
        return m_Scene->getSdk().refuse("Joint: a broken joint takes no descriptor", kErrInvalidOperation);
    // The check comes before anything is stored, so a refused descriptor leaves the joint working
    // with its old one.
    if (const char* problem = JointDescProblem(desc))
        return m_Scene->getSdk().refuse(problem);
    m_Desc = desc;
    userData = desc.userData;
    // Each accepted change builds the constraint anew, so the solver's stored impulses for this
    // joint are lost with the old one.
    build();
    return true;
}

void Joint::setBreakable(float maxForce, float maxTorque) {
    // Tries the limits on a copy, so a refused value does not reach m_Desc. No rebuild is needed,
    // because only checkBreak reads these two.
    JointDesc d = m_Desc;
    d.maxForce = maxForce;
    d.maxTorque = maxTorque;
    if (const char* problem = JointDescProblem(d)) {
        m_Scene->getSdk().refuse(problem);
        return;
    }
    m_Desc.maxForce = maxForce;
    m_Desc.maxTorque = maxTorque;
}

void Joint::setSpring(const SpringDesc& spring) { change([&](JointDesc& d) { d.spring = spring; }); }

void Joint::setMotor(const MotorDesc& motor) { change([&](JointDesc& d) { d.motor = motor; }); }

void Joint::setLimits(const LimitPairDesc& limits) { change([&](JointDesc& d) { d.limit = limits; }); }

void Joint::setFlags(uint32_t flags) { change([&](JointDesc& d) { d.revoluteFlags = flags; }); }

void Joint::setDrivePosition(const Vec3& p) { change([&](JointDesc& d) { d.drivePosition = p; }); }

void Joint::setDriveOrientation(const Quat& q) {
    JointDesc d = m_Desc;
    d.driveOrientation = q;
    // Needs its own test ahead of reload, because build() normalizes the quaternion before using
    // it.
    if (!ValidPose({q, {}})) {
        m_Scene->getSdk().refuse("Joint: a value is not finite");
        return;
    }
    reload(d);
}

void Joint::setDriveLinearVelocity(const Vec3& v) { change([&](JointDesc& d) { d.driveLinearVelocity = v; }); }

void Joint::setDriveAngularVelocity(const Vec3& w) { change([&](JointDesc& d) { d.driveAngularVelocity = w; }); }

float Joint::getAngle() const {
    if (!m_Constraint || m_State == kJointBroken)
        return 0;
    // The bodies may have moved since the solver last worked out the angles, so they are computed
    // afresh. Index 0 is the rotation about X.
    m_Constraint->calculateTransforms();
    return float(m_Constraint->getAngle(0));
}

float Joint::getVelocity() const {
    if (!m_Constraint || m_State == kJointBroken)
        return 0;
    m_Constraint->calculateTransforms();
    btVector3 axis = m_Constraint->getCalculatedTransformA().getBasis().getColumn(0);
    // Angular velocity of body A relative to body B, projected on the hinge axis as it lies in the
    // world now. The sign follows this order.
    btVector3 w = m_Constraint->getRigidBodyA().getAngularVelocity() - m_Constraint->getRigidBodyB().getAngularVelocity();
    return float(w.dot(axis));
}

void Joint::beforeStep(float) {
    if (m_State == kJointBroken)
        return;
    // Cleared so that a step in which the solver does not handle this joint reads as no load, not
    // as the load of an earlier step.
    if (m_Feedback)
        *m_Feedback = btJointFeedback();
    refreshFrames();
    if (m_Desc.type != kJointDistance)
        return;
    // A spring-damper along the anchor line outside [min, max], nothing inside.
    m_DistanceForce = {};
    btVector3 p[2], v[2];
    for (int i = 0; i < 2; ++i) {
        Actor* a = m_Desc.actor[i];
        btVector3 local = ToBt(m_Desc.localAnchor[i]);
        if (!a) {
            p[i] = local;
            v[i] = btVector3(0, 0, 0);
            continue;
        }
        p[i] = ToBt(a->getGlobalPose()) * local;
        v[i] = a->isDynamic() ? ToBt(a->getPointVelocity(FromBt(p[i]))) : btVector3(0, 0, 0);
    }
    btVector3 line = p[1] - p[0];
    btScalar length = line.length();
    // With the anchors on the same spot there is no direction to push in, and the division below
    // would blow up.
    if (length < 1e-6f)
        return;
    btVector3 dir = line / length;
    btScalar stretch = 0;
    bool useMax = (m_Desc.distanceFlags & kDistanceMaxEnabled) != 0, useMin = (m_Desc.distanceFlags & kDistanceMinEnabled) != 0;
    // Stretch is positive beyond the maximum and negative below the minimum, so one formula both
    // pulls together and pushes apart.
    if (useMax && length > m_Desc.maxDistance)
        stretch = length - m_Desc.maxDistance;
    else if (useMin && length < m_Desc.minDistance)
        stretch = length - m_Desc.minDistance;
    else
        return;
    if (!(m_Desc.distanceFlags & kDistanceSpringEnabled))
        return;
    // Positive while the anchors move apart, so damping works against the motion in both
    // directions.
    btScalar speed = (v[1] - v[0]).dot(dir);
    // At length 5, maximum 4, spring 10, damper 2 and a speed of 0.5 the force is 10 * 1 + 2 * 0.5
    // = 11. Actor 0 gets it towards actor 1, and actor 1 gets the opposite.
    btVector3 force = dir * (m_Desc.distanceSpring.spring * stretch + m_Desc.distanceSpring.damper * speed);
    m_DistanceForce = FromBt(force);
    for (int i = 0; i < 2; ++i) {
        Actor* a = m_Desc.actor[i];
        if (a && a->movable())
            a->addForceAtPos(FromBt(i == 0 ? force : -force), FromBt(p[i]), kForce, true);
    }
}

// Returns true once, in the step the joint breaks, and false from then on. Must follow the step,
// when the feedback holds that step's forces.
bool Joint::checkBreak(float dt, float& impulse) {
    if (m_State == kJointBroken)
        return false;
    float force, torque = 0;
    if (m_Desc.type == kJointDistance) {
        force = float(ToBt(m_DistanceForce).length());
    } else {
        if (!m_Feedback)
            return false;
        // Reads the side that belongs to an actor rather than the shared fixed body.
        bool aFixed = &m_Constraint->getRigidBodyA() == &btTypedConstraint::getFixedBody();
        force = float((aFixed ? m_Feedback->m_appliedForceBodyB : m_Feedback->m_appliedForceBodyA).length());
        torque = float((aFixed ? m_Feedback->m_appliedTorqueBodyB : m_Feedback->m_appliedTorqueBodyA).length());
    }
    // A load equal to the limit still holds. Force is tested before torque, and the excess is not
    // what is reported: 500 over a limit of 400 with dt 0.02 gives an impulse of 10.
    if (force > m_Desc.maxForce)
        impulse = force * dt;
    else if (torque > m_Desc.maxTorque)
        impulse = torque * dt;
    else
        return false;
    m_State = kJointBroken;
    // The constraint goes at once, but the Joint object stays in the scene's list until it is
    // released.
    unbuild();
    return true;
}

// ---- The scene's part ----

Joint* Scene::createJoint(const JointDesc& desc) {
    if (const char* problem = JointDescProblem(desc)) {
        m_Sdk->refuse(problem);
        return nullptr;
    }
    // A null actor stands for the world and is skipped; each real one has to be in this scene's
    // own list.
    for (Actor* a : desc.actor)
        if (a && std::find(m_Actors.begin(), m_Actors.end(), a) == m_Actors.end()) {
            m_Sdk->refuse("Joint: an actor belongs to another scene", kErrInvalidOperation);
            return nullptr;
        }
    if (m_Holding) {
        m_Sdk->refuse("Joint: a holding scene makes no joints", kErrInvalidOperation);
        return nullptr;
    }
    // The list owns the joint from here on; the caller gets a plain pointer that is valid until
    // releaseJoint.
    m_Joints.emplace_back(new Joint(*this, desc));
    m_Joints.back()->build();
    return m_Joints.back().get();
}

void Scene::releaseJoint(Joint& joint) {
    // Pending breaks hold plain joint pointers, so the entries of this joint have to go before it
    // is destroyed.
    m_PendingBreaks.erase(std::remove_if(m_PendingBreaks.begin(), m_PendingBreaks.end(),
                                         [&](const PendingBreak& b) { return b.joint == &joint; }),
                          m_PendingBreaks.end());
    auto it = std::find_if(m_Joints.begin(), m_Joints.end(), [&](const auto& j) { return j.get() == &joint; });
    // Erasing destroys the joint, and its destructor takes the constraint out of the world. A
    // joint of another scene is not found and stays as it is.
    if (it != m_Joints.end())
        m_Joints.erase(it);
}

// Has to run before the solver steps, so that the distance forces and fresh frames count in that
// step.
void Scene::jointsBeforeStep(float dt) {
    for (auto& j : m_Joints)
        j->beforeStep(dt);
}

void Scene::jointsAfterStep(float dt) {
    for (auto& j : m_Joints) {
        float impulse = 0;
        // Breaks are queued, not reported here, so nothing outside can change m_Joints while this
        // loop walks it.
        if (j->checkBreak(dt, impulse))
            m_PendingBreaks.push_back({j.get(), impulse});
    }
}

void Scene::detachJoints(Actor& actor) {
    // A joint whose actor goes stops acting: it holds nothing from then on.
    for (auto& j : m_Joints)
        for (Actor*& a : j->m_Desc.actor)
            if (a == &actor) {
                // Done while the actor's body still exists, because the constraint refers to it.
                j->unbuild();
                a = nullptr;
                // Set directly, without going through checkBreak, so losing an actor queues no
                // break. The state also keeps later reloads from building the joint again.
                j->m_State = kJointBroken;
            }
}

}  // namespace nivex::physkit
