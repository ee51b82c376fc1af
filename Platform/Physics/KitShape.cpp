// Shapes: validation, Bullet geometry, closed-form volumes and inertia.
#include <BulletCollision/CollisionShapes/btScaledBvhTriangleMeshShape.h>

#include <cmath>

#include "Platform/Physics/KitBullet.h"

namespace nivex::physkit {

namespace {
constexpr float kPi = 3.14159265358979323846f;
// A box may be flat, as 0 is allowed for its half extents, but a radius must be above 0. A mesh
// that has been released is refused for new shapes, and so is an unknown type.
bool ValidSize(const ShapeDesc& d) {
    switch (d.type) {
    case kShapeBox:
        return Finite(d.dimensions) && d.dimensions.x >= 0 && d.dimensions.y >= 0 && d.dimensions.z >= 0;
    case kShapeSphere:
        return Finite(d.radius) && d.radius > 0;
    case kShapeCapsule:
        return Finite(d.radius) && d.radius > 0 && Finite(d.height) && d.height >= 0;
    case kShapeWheel:
        return IsValidWheel(d.wheel, d.radius);
    case kShapeConvex:
        return d.convexMesh != nullptr && !d.convexMesh->m_Released;
    case kShapeMesh:
        return d.triangleMesh != nullptr && !d.triangleMesh->m_Released;
    }
    return false;
}

// Half extents of a convex mesh's hull about the shape origin.
Vec3 HullHalfExtents(const ConvexMesh& m) {
    // The extents are symmetric about the origin, not about the hull: points from x = 1 to x = 3
    // give 3, a box from -3 to 3. An off-centre hull therefore counts as larger than it is.
    Vec3 e;
    for (const Vec3& p : m.hullPoints) {
        e.x = std::max(e.x, std::fabs(p.x));
        e.y = std::max(e.y, std::fabs(p.y));
        e.z = std::max(e.z, std::fabs(p.z));
    }
    return e;
}
}  // namespace

// Triggers, triangle meshes, wheels and swept capsules add no mass to a body; the other shapes do.
bool ShapeCountsForMass(const ShapeDesc& d) {
    if (d.shapeFlags & kShapeTriggerMask)
        return false;
    if (d.type == kShapeMesh || d.type == kShapeWheel)
        return false;
    return !(d.type == kShapeCapsule && (d.capsuleFlags & kCapsuleSweptShape));
}

bool IsValidShapeDesc(const ShapeDesc& d) { return ValidPose(d.localPose) && ValidSize(d) && d.group < 32; }

bool IsValidBodyDesc(const BodyDesc& b) {
    // Mass and inertia must be strictly positive, while damping may be 0. The angular speed limit
    // and the sleep velocities need only be finite, so negative values pass here.
    return Finite(b.mass) && b.mass > 0 && Finite(b.massSpaceInertia) && b.massSpaceInertia.x > 0 &&
           b.massSpaceInertia.y > 0 && b.massSpaceInertia.z > 0 && ValidPose(b.massLocalPose) &&
           Finite(b.linearVelocity) && Finite(b.angularVelocity) && Finite(b.linearDamping) &&
           Finite(b.angularDamping) && b.linearDamping >= 0 && b.angularDamping >= 0 && Finite(b.wakeUpCounter) &&
           Finite(b.maxAngularVelocity) && Finite(b.sleepLinearVelocity) && Finite(b.sleepAngularVelocity) &&
           b.solverIterationCount >= 1;
}

float ShapeVolume(const ShapeDesc& d) {
    switch (d.type) {
    case kShapeBox:
        // Dimensions are half extents, hence the 8: 1, 2, 3 gives 48.
        return 8.0f * d.dimensions.x * d.dimensions.y * d.dimensions.z;
    case kShapeSphere:
        return 4.0f / 3.0f * kPi * d.radius * d.radius * d.radius;
    case kShapeCapsule:
        // Height is the cylinder's alone, without the caps: radius 1 and height 2 give 6.28 + 4.19
        // = 10.47.
        return kPi * d.radius * d.radius * d.height + 4.0f / 3.0f * kPi * d.radius * d.radius * d.radius;
    case kShapeConvex: {
        // A convex mesh is measured as the box of its half extents, which is no less than the
        // hull's own volume.
        Vec3 e = d.convexMesh ? HullHalfExtents(*d.convexMesh) : Vec3{};
        return 8.0f * e.x * e.y * e.z;
    }
    default:
        break;
    }
    return 0;
}

// Principal moments about the shape's own origin and axes; the local pose is not applied here.
Vec3 ShapeInertia(const ShapeDesc& d, float mass) {
    switch (d.type) {
    case kShapeConvex: {
        // Uses the same box as ShapeVolume. The copy has the box type, so the call recurses only
        // once.
        ShapeDesc box = d;
        box.type = kShapeBox;
        box.dimensions = d.convexMesh ? HullHalfExtents(*d.convexMesh) : Vec3{};
        return ShapeInertia(box, mass);
    }
    case kShapeBox: {
        // The formula wants full edge lengths. A unit cube of mass 6 gives 6 / 12 * (1 + 1) = 1 on
        // each axis.
        float x = 2 * d.dimensions.x, y = 2 * d.dimensions.y, z = 2 * d.dimensions.z;
        return {mass / 12 * (y * y + z * z), mass / 12 * (x * x + z * z), mass / 12 * (x * x + y * y)};
    }
    case kShapeSphere: {
        float i = 0.4f * mass * d.radius * d.radius;
        return {i, i, i};
    }
    case kShapeCapsule: {
        // A cylinder of height h along Y and two hemispheres, split by volume.
        float r = d.radius, h = d.height;
        float vc = kPi * r * r * h, vs = 4.0f / 3.0f * kPi * r * r * r;
        float total = vc + vs;
        // For mass 1, radius 1 and height 2 the cylinder gets 0.6 and the caps 0.4, so iy = 0.3 +
        // 0.16 = 0.46 and ix = 0.35 + 0.86 = 1.21. The last terms of ix move the caps out to the
        // cylinder's ends; at height 0 the result is a sphere's.
        float mc = total > 0 ? mass * vc / total : 0, ms = total > 0 ? mass * vs / total : mass;
        float iy = mc * r * r / 2 + ms * 0.4f * r * r;
        float ix = mc * (3 * r * r + h * h) / 12 + ms * (0.4f * r * r + h * h / 4 + 3 * h * r / 8);
        return {ix, iy, ix};
    }
    default:
        break;
    }
    return {1, 1, 1};
}

Shape::Shape(Actor& actor, const ShapeDesc& desc) : userData(desc.userData), m_Actor(&actor), m_Desc(desc) {
    // Poses are kept normalized, as the later transforms take the quaternion for a pure rotation.
    m_Desc.localPose = NormalizedPose(desc.localPose);
    if (m_Desc.type == kShapeMesh)
        ++m_Desc.triangleMesh->m_ShapeRefs;
    if (m_Desc.type == kShapeConvex)
        ++m_Desc.convexMesh->m_ShapeRefs;
    rebuildGeometry();
}

Shape::~Shape() {
    // Bullet's objects hold the geometry: it goes before the mesh it reads.
    m_TriggerObject.reset();
    m_Geometry.reset();
    // Gives back the use counted in the constructor. The type must not change during a shape's
    // life, or the wrong count would drop.
    if (m_Desc.type == kShapeMesh || m_Desc.type == kShapeConvex)
        m_Actor->getScene().getSdk().dropMeshUse(m_Desc.type == kShapeMesh ? m_Desc.triangleMesh : nullptr,
                                                 m_Desc.type == kShapeConvex ? m_Desc.convexMesh : nullptr);
}

// Replaces and frees the old geometry, so the setters that call this follow it with
// rebuildCompound to have the body take up the new one.
void Shape::rebuildGeometry() {
    switch (m_Desc.type) {
    case kShapeBox: {
        auto box = std::make_unique<btBoxShape>(ToBt(m_Desc.dimensions));
        // Bullet's margin would round a thin box's faces; keep it inside the extents.
        float smallest = std::min(m_Desc.dimensions.x, std::min(m_Desc.dimensions.y, m_Desc.dimensions.z));
        box->setMargin(std::min(0.04f, smallest));
        // Core plus margin must equal the asked size: half extents of 1 become 0.96 + 0.04. With a
        // smallest extent of 0.01 the margin is 0.01 and the core is flat on that axis.
        box->setImplicitShapeDimensions(ToBt(m_Desc.dimensions) - btVector3(1, 1, 1) * box->getMargin());
        m_Geometry = std::move(box);
        break;
    }
    case kShapeSphere:
        m_Geometry = std::make_unique<btSphereShape>(m_Desc.radius);
        break;
    case kShapeCapsule: {
        // A swept capsule (a ray) of almost no radius is given a little body in Bullet.
        float r = m_Desc.radius;
        // Only Bullet's capsule is widened; m_Desc keeps the radius that was asked for.
        if (m_Desc.capsuleFlags & kCapsuleSweptShape)
            r = std::max(r, kSweptCapsuleMinRadius);
        m_Geometry = std::make_unique<btCapsuleShape>(r, m_Desc.height);
        break;
    }
    case kShapeConvex: {
        const std::vector<Vec3>& hull = m_Desc.convexMesh->hullPoints;
        // The hull must have at least one point. Bullet copies the points, stepping by the size of
        // Vec3.
        auto convex = std::make_unique<btConvexHullShape>(&hull[0].x, int(hull.size()), int(sizeof(Vec3)));
        // The margin lies outside the points, so it is kept below Bullet's usual 0.04 to limit how
        // far the hull grows.
        convex->setMargin(0.01f);
        m_Geometry = std::move(convex);
        break;
    }
    case kShapeWheel:
        // Bounds only: a wheel is a ray, never a collision shape of its body.
        m_Geometry = std::make_unique<btSphereShape>(m_Desc.radius);
        break;
    case kShapeMesh:
        // The BVH belongs to the kit mesh and is shared; the wrapper is this shape's own.
        m_Geometry = std::make_unique<btScaledBvhTriangleMeshShape>(m_Desc.triangleMesh->m_Bvh.get(), btVector3(1, 1, 1));
        break;
    default:
        break;
    }
    // Set on each rebuild because the geometry is new; it leads from a Bullet shape back to this
    // one.
    m_Geometry->setUserPointer(this);
}

void Shape::setLocalPose(const Pose& pose) {
    if (!ValidPose(pose)) {
        m_Actor->getScene().getSdk().refuse("Shape local pose is not finite");
        return;
    }
    m_Desc.localPose = NormalizedPose(pose);
    m_Actor->rebuildCompound();
}

void Shape::setGlobalPose(const Pose& pose) {
    if (!ValidPose(pose)) {
        m_Actor->getScene().getSdk().refuse("Shape global pose is not finite");
        return;
    }
    // Takes the actor's pose out again: with an unrotated actor at x = 10, a global x of 12
    // becomes a local x of 2. The actor stays where it is.
    btTransform local = ToBt(m_Actor->getGlobalPose()).inverse() * ToBt(NormalizedPose(pose));
    setLocalPose(FromBt(local));
}

Pose Shape::getGlobalPose() const { return FromBt(ToBt(m_Actor->getGlobalPose()) * ToBt(m_Desc.localPose)); }

void Shape::setGroup(uint16_t group) {
    if (group >= 32) {
        m_Actor->getScene().getSdk().refuse("Shape group must be below 32");
        return;
    }
    m_Desc.group = group;
    // Whether two shapes meet can depend on their groups, so pairs cached under the old group must
    // go.
    m_Actor->getScene().dropCachedPairs();
}

void Shape::setMaterial(uint16_t index) { m_Desc.materialIndex = index; }

void Shape::setFlag(uint32_t flag, bool value) {
    // Flag may hold several bits, so the trigger state is compared as a whole before and after. A
    // second trigger bit on a shape that is already a trigger changes nothing in Bullet.
    bool wasTrigger = (m_Desc.shapeFlags & kShapeTriggerMask) != 0;
    m_Desc.shapeFlags = value ? (m_Desc.shapeFlags | flag) : (m_Desc.shapeFlags & ~flag);
    bool isTrigger = (m_Desc.shapeFlags & kShapeTriggerMask) != 0;
    if (wasTrigger != isTrigger) {
        // The scene drops what it holds on the shape in its old role before the compound is
        // rebuilt for the new one.
        m_Actor->getScene().forgetShape(*this);
        m_Actor->rebuildCompound();
    } else if (flag & kShapeDynamicDynamicCCD) {
        m_Actor->rebuildCompound();
    }
}

void Shape::setDimensions(const Vec3& halfExtents) {
    // Checked on a copy, so a refused size leaves both the description and the geometry untouched.
    // setRadius and setHeight work the same way.
    ShapeDesc d = m_Desc;
    d.dimensions = halfExtents;
    if (m_Desc.type != kShapeBox || !ValidSize(d)) {
        m_Actor->getScene().getSdk().refuse("Box dimensions must be finite and not negative");
        return;
    }
    m_Desc = d;
    rebuildGeometry();
    m_Actor->rebuildCompound();
}

void Shape::setRadius(float radius) {
    ShapeDesc d = m_Desc;
    d.radius = radius;
    // A wheel passes too, and is then checked as a whole by IsValidWheel.
    if (m_Desc.type == kShapeBox || !ValidSize(d)) {
        m_Actor->getScene().getSdk().refuse("Radius must be finite and above 0");
        return;
    }
    m_Desc = d;
    rebuildGeometry();
    m_Actor->rebuildCompound();
}

void Shape::setHeight(float height) {
    ShapeDesc d = m_Desc;
    d.height = height;
    if (m_Desc.type != kShapeCapsule || !ValidSize(d)) {
        m_Actor->getScene().getSdk().refuse("Capsule height must be finite and not negative");
        return;
    }
    m_Desc = d;
    rebuildGeometry();
    m_Actor->rebuildCompound();
}

Bounds Shape::getWorldBounds() const {
    btVector3 mn, mx;
    // These are the bounds of Bullet's geometry, so a thin swept capsule shows its widened radius.
    m_Geometry->getAabb(ToBt(getGlobalPose()), mn, mx);
    return {FromBt(mn), FromBt(mx)};
}

bool Shape::checkOverlapSphere(const Vec3& centre, float radius) const {
    if (!Finite(centre) || !Finite(radius) || radius < 0)
        return m_Actor->getScene().getSdk().refuse("Overlap sphere is not finite");
    // Radius 0 is allowed and tests a point, as a tiny sphere. Both collision objects are
    // temporary and never join the world, so the test does not depend on how the shape is held
    // there.
    btSphereShape sphere(std::max(radius, 1e-5f));
    btCollisionObject probe;
    probe.setCollisionShape(&sphere);
    probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBt(centre)));
    btCollisionObject self;
    self.setCollisionShape(m_Geometry.get());
    self.setWorldTransform(ToBt(getGlobalPose()));
    struct Result : btCollisionWorld::ContactResultCallback {
        bool hit = false;
        btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper*, int, int,
                                 const btCollisionObjectWrapper*, int, int) override {
            // Bullet may also report near misses with a positive distance; only touching or
            // overlapping contacts count.
            if (cp.getDistance() <= 0)
                hit = true;
            return 0;
        }
    } result;
    m_Actor->getScene().m_World->world->contactPairTest(&probe, &self, result);
    return result.hit;
}

bool Shape::raycast(const Vec3& origin, const Vec3& dir, float maxDistance, RaycastHit& hit) const {
    return m_Actor->getScene().raycastShape(*this, origin, dir, maxDistance, hit);
}

}  // namespace nivex::physkit
