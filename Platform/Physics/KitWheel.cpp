// Wheel shapes: in the layer's pre-step a ray down the wheel's -Y of travel
// plus radius finds the ground; a spring-damper on the compression holds the
// body up; slip velocities give tyre forces; torques drive the axle; all
// forces act at the contact.
#include <algorithm>
#include <cmath>

#include "Platform/Physics/KitBullet.h"

namespace nivex::physkit {

namespace {
// The two slips must be above 0 and strictly rising because force() divides by the first and by
// their difference.
bool ValidTire(const TireFunctionDesc& f) {
    return Finite(f.extremumSlip) && Finite(f.extremumValue) && Finite(f.asymptoteSlip) && Finite(f.asymptoteValue) &&
           Finite(f.stiffnessFactor) && f.extremumSlip > 0 && f.extremumSlip < f.asymptoteSlip &&
           f.extremumValue > 0 && f.asymptoteValue > 0 && f.stiffnessFactor >= 0;
}
btVector3 Rotate(const Quat& q, const btVector3& v) { return quatRotate(ToBt(q), v); }
}  // namespace

// Radius and inverse mass must be above 0, as wheelStep divides by both. Motor torque may be
// negative to drive backwards, but brake torque may not, since its direction comes from the axle's
// speed.
bool IsValidWheel(const WheelDesc& w, float radius) {
    return Finite(radius) && radius > 0 && Finite(w.suspensionTravel) && w.suspensionTravel >= 0 &&
           Finite(w.inverseWheelMass) && w.inverseWheelMass > 0 && Finite(w.suspension.spring) &&
           Finite(w.suspension.damper) && Finite(w.suspension.targetValue) && w.suspension.spring >= 0 &&
           w.suspension.damper >= 0 && Finite(w.brakeTorque) && w.brakeTorque >= 0 && Finite(w.motorTorque) &&
           Finite(w.steerAngle) && ValidTire(w.longitudalTireForceFunction) && ValidTire(w.lateralTireForceFunction);
}

// Rises in a line to the extremum, moves in a line to the asymptote, then stays flat. With slips 1
// and 3, values 2 and 1 and stiffness 1, a slip of 0.5 gives 1, a slip of 2 gives 1.5 and a slip
// of 5 gives 1. The result takes the slip's sign.
float TireFunctionDesc::force(float slip) const {
    float s = std::fabs(slip), value;
    if (s <= extremumSlip)
        value = extremumValue * s / extremumSlip;
    else if (s < asymptoteSlip)
        value = extremumValue + (asymptoteValue - extremumValue) * (s - extremumSlip) / (asymptoteSlip - extremumSlip);
    else
        value = asymptoteValue;
    return std::copysign(value * stiffnessFactor, slip);
}

// All or nothing: one bad value refuses the whole description and the old one stays. The axle
// speed and the last contact are not reset.
bool Shape::setWheel(const WheelDesc& wheel) {
    if (m_Desc.type != kShapeWheel || !IsValidWheel(wheel, m_Desc.radius))
        return m_Actor->getScene().getSdk().refuse(
            "Wheel values are refused (radius, travel, inverse mass, springs, brake, tyre curves)");
    m_Desc.wheel = wheel;
    return true;
}

// Each of these setters hands changeWheel an edit of one field. Torques and steering hold until
// set again, as wheelStep reads them on every step and does not clear them.
void Shape::setSuspensionTravel(float travel) { changeWheel([&](WheelDesc& w) { w.suspensionTravel = travel; }); }
void Shape::setSuspension(const SpringDesc& spring) { changeWheel([&](WheelDesc& w) { w.suspension = spring; }); }
void Shape::setLongitudalTireForceFunction(const TireFunctionDesc& f) { changeWheel([&](WheelDesc& w) { w.longitudalTireForceFunction = f; }); }
void Shape::setLateralTireForceFunction(const TireFunctionDesc& f) { changeWheel([&](WheelDesc& w) { w.lateralTireForceFunction = f; }); }
void Shape::setInverseWheelMass(float inverseMass) { changeWheel([&](WheelDesc& w) { w.inverseWheelMass = inverseMass; }); }
void Shape::setMotorTorque(float torque) { changeWheel([&](WheelDesc& w) { w.motorTorque = torque; }); }
void Shape::setBrakeTorque(float torque) { changeWheel([&](WheelDesc& w) { w.brakeTorque = torque; }); }
void Shape::setSteerAngle(float radians) { changeWheel([&](WheelDesc& w) { w.steerAngle = radians; }); }

Shape* Shape::getContact(WheelContactData& data) const {
    if (m_ContactSerial == 0)
        return nullptr;
    // The ground shape is kept by serial, not by pointer, so one that has since left the scene's
    // map gives null instead of a stale pointer. On null, data is not written.
    auto it = m_Actor->getScene().m_ShapesBySerial.find(m_ContactSerial);
    if (it == m_Actor->getScene().m_ShapesBySerial.end())
        return nullptr;
    data = m_Contact;
    return it->second;
}

bool Shape::wheelProbe() {
    // Serial 0 means no ground; it is cleared first so that a miss cannot leave the last step's
    // contact standing.
    m_ContactSerial = 0;
    const WheelDesc& w = m_Desc.wheel;
    Pose pose = getGlobalPose();
    btVector3 down = Rotate(pose.q, btVector3(0, -1, 0));
    std::vector<RaycastHit> hits;
    float length = w.suspensionTravel + m_Desc.radius;
    // All hits are collected, not just the nearest, because the nearest may be the wheel's own
    // body or a trigger, and both are skipped below.
    m_Actor->getScene().collectRayHits(pose.p, FromBt(down), ~0u, length, hits);
    const RaycastHit* best = nullptr;
    for (const RaycastHit& h : hits)
        if (&h.shape->getActor() != m_Actor && !(h.shape->m_Desc.shapeFlags & kShapeTriggerMask) &&
            (!best || h.distance < best->distance))
            best = &h;
    if (!best) {
        // -1 marks that there is no earlier compression, so the first step after landing has no
        // damper rate rather than a false jump.
        m_LastCompression = -1;
        return false;
    }
    m_ContactSerial = best->shape->m_Serial;
    m_Contact = WheelContactData();
    m_Contact.contactPoint = best->worldImpact;
    m_Contact.contactNormal = best->worldNormal;
    // 0 is fully pressed in and the travel is fully hung out. With travel 0.3 and radius 0.4, a
    // hit at 0.6 gives 0.2; a hit nearer than the radius is held at 0.
    m_Contact.contactPosition = std::max(0.0f, std::min(w.suspensionTravel, best->distance - m_Desc.radius));
    return true;
}

void Shape::wheelStep(float dt, uint32_t groundedWheels) {
    const WheelDesc& w = m_Desc.wheel;
    float invI = w.inverseWheelMass, r = m_Desc.radius;
    if (m_ContactSerial == 0) {
        // Airborne: the torques turn the free wheel.
        m_AxleSpeed += w.motorTorque * invI * dt;
        float brake = w.brakeTorque * invI * dt;
        // The brake slows the wheel towards 0 from either side and stops there, never turning it
        // the other way.
        m_AxleSpeed = m_AxleSpeed > 0 ? std::max(0.0f, m_AxleSpeed - brake) : std::min(0.0f, m_AxleSpeed + brake);
        return;
    }
    Pose pose = getGlobalPose();
    btVector3 n = ToBt(m_Contact.contactNormal), p = ToBt(m_Contact.contactPoint);
    // Steering turns the wheel's frame about its own up axis.
    float s = w.steerAngle;
    // At angle 0 forward is +Z and lateral +X; a positive angle turns forward towards +X.
    btVector3 fwd = Rotate(pose.q, btVector3(std::sin(s), 0, std::cos(s)));
    btVector3 lat = Rotate(pose.q, btVector3(std::cos(s), 0, -std::sin(s)));
    // Both directions are laid into the ground plane, so tyre forces add nothing along the normal,
    // which belongs to the suspension.
    fwd = (fwd - n * fwd.dot(n)).normalized();
    lat = (lat - n * lat.dot(n)).normalized();

    // Suspension: spring and damper from the compression against the target.
    float compression = w.suspensionTravel - m_Contact.contactPosition;
    float rate = m_LastCompression >= 0 && dt > 0 ? (compression - m_LastCompression) / dt : 0;
    m_LastCompression = compression;
    // The spring is slack where compression equals the target's share of the travel. Travel 0.3 at
    // position 0.2 is compression 0.1: with target 0, spring 20000, damper 1000 and rate 0.5 the
    // load is 2000 + 500 = 2500. It is held at 0 or above because the ground cannot pull the wheel
    // down.
    float load = std::max(0.0f, w.suspension.spring * (compression - w.suspension.targetValue * w.suspensionTravel) +
                                    w.suspension.damper * rate);

    // Slips as velocities; forces clamped so that one step does not reverse them.
    btVector3 v = ToBt(m_Actor->getPointVelocity(FromBt(p)));
    // The body's mass as felt at the contact along a direction (rotation included), shared by the grounded wheels.
    btRigidBody* body = m_Actor->m_Body.get();
    auto share = [&](const btVector3& dir) {
        float denominator = float(body->computeImpulseDenominator(p, dir));
        return denominator > 0 ? 1.0f / denominator / float(std::max(1u, groundedWheels)) : 0.0f;
    };
    // Positive when the tread outruns the ground, which pushes the body forward. The lateral slip
    // is negated so that its force opposes the sideways motion.
    float longSlip = m_AxleSpeed * r - float(v.dot(fwd));
    float latSlip = -float(v.dot(lat));
    auto clamp = [](float f, float limit) { return std::max(-limit, std::min(limit, f)); };
    // The wheel takes the tyre's reaction with its inertia and, up to its torque, the brake.
    float bodyLimitLong = std::fabs(longSlip) * share(fwd) / dt;
    // The same limit from the axle's side, with the brake able to hold up its torque as well. Slip
    // 1, radius 0.5, inverse mass 1, dt 0.01 and brake 100 give (200 + 100) / 0.5 = 600.
    float wheelLimit = (std::fabs(longSlip) / (r * invI * dt) + w.brakeTorque) / r;
    float longForce = clamp(w.longitudalTireForceFunction.force(longSlip), std::min(bodyLimitLong, wheelLimit));
    float latForce = clamp(w.lateralTireForceFunction.force(latSlip), std::fabs(latSlip) * share(lat) / dt);

    // The axle: motor torque, the tyre's reaction, then the brake.
    m_AxleSpeed += (w.motorTorque - longForce * r) * invI * dt;
    float brake = w.brakeTorque * invI * dt;
    if (brake > 0) {
        float d = m_AxleSpeed;
        // The brake comes after the tyre's reaction, so it acts on what is left: a speed it can
        // absorb becomes exactly 0, which keeps a locked wheel from jittering around it.
        m_AxleSpeed = std::fabs(d) <= brake ? 0.0f : d - std::copysign(brake, d);
    }

    btVector3 force = n * load + fwd * longForce + lat * latForce;
    m_Actor->addForceAtPos(FromBt(force), FromBt(p), kForce, true);
    // wheelProbe has reset the contact, so these fields are complete only once this step has run.
    // The slips are velocities, not ratios.
    m_Contact.longitudalDirection = FromBt(fwd);
    m_Contact.lateralDirection = FromBt(lat);
    m_Contact.contactForce = load;
    m_Contact.longitudalSlip = longSlip;
    m_Contact.lateralSlip = latSlip;
}

void Actor::stepWheels(float dt) {
    if (!movable())
        return;
    uint32_t grounded = 0;
    bool any = false;
    // All wheels are probed before any is stepped, because each grounded wheel's force limit
    // depends on how many share the body.
    for (Shape* s : m_Shapes)
        if (s->m_Desc.type == kShapeWheel) {
            any = true;
            grounded += s->wheelProbe() ? 1 : 0;
        }
    if (!any)
        return;
    for (Shape* s : m_Shapes)
        if (s->m_Desc.type == kShapeWheel)
            s->wheelStep(dt, grounded);
}

}  // namespace nivex::physkit
