#include "Platform/Physics/KitRayIntersection.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace nivex::physkit {

namespace {
Vec3d operator+(const Vec3d& a, const Vec3d& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec3d operator-(const Vec3d& a, const Vec3d& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3d operator*(const Vec3d& a, double s) { return {a.x * s, a.y * s, a.z * s}; }
double Dot(const Vec3d& a, const Vec3d& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec3d Cross(const Vec3d& a, const Vec3d& b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double Get(const Vec3d& v, int axis) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; }

// A unit rotation in double precision.
struct Rotation {
    Vec3d v;
    double w;
    explicit Rotation(const Quat& q) {
        double len = std::sqrt(double(q.x) * q.x + double(q.y) * q.y + double(q.z) * q.z + double(q.w) * q.w);
        v = {q.x / len, q.y / len, q.z / len};
        w = q.w / len;
    }
    Vec3d Apply(const Vec3d& p) const {
        Vec3d t = Cross(v, p) * 2.0;
        return p + t * w + Cross(v, t);
    }
    Vec3d ApplyInverse(const Vec3d& p) const {
        Vec3d t = Cross(v, p) * 2.0;
        return p - t * w + Cross(v, t);
    }
};

// Entry into the sphere of radius r about c for an origin outside it (or on
// its surface): false when the ray misses or leaves.
bool EnterSphere(const Vec3d& o, const Vec3d& d, const Vec3d& c, double r, double& t) {
    Vec3d m = o - c;
    double b = Dot(m, d), cc = Dot(m, m) - r * r;
    if (b >= 0)
        return false;
    double disc = b * b - cc;
    if (disc < 0)
        return false;
    t = std::max(0.0, -b - std::sqrt(disc));
    return true;
}

bool IntersectSphere(double r, const Vec3d& o, const Vec3d& d, double& t, Vec3d& n) {
    if (Dot(o, o) < r * r)
        return false;
    if (!EnterSphere(o, d, {}, r, t))
        return false;
    n = (o + d * t) * (1 / r);
    return true;
}

// Entry into the capsule of radius r about the segment from p to q, in any
// orientation (a point when p == q); n is the outward normal there.
bool IntersectSegmentCapsule(const Vec3d& p, const Vec3d& q, double r, const Vec3d& o, const Vec3d& d, double& t,
                             Vec3d& n) {
    const Vec3d axis = q - p;
    const double length2 = Dot(axis, axis);
    const double along = length2 > 0 ? std::fmax(0.0, std::fmin(1.0, Dot(o - p, axis) / length2)) : 0.0;
    const Vec3d fromAxis = o - (p + axis * along);
    if (Dot(fromAxis, fromAxis) < r * r)
        return false;
    double best = std::numeric_limits<double>::infinity();
    if (length2 > 1e-24) {
        const double length = std::sqrt(length2);
        const Vec3d u = axis * (1 / length), m = o - p;
        const Vec3d dp = d - u * Dot(d, u), mp = m - u * Dot(m, u);
        const double a = Dot(dp, dp), b = Dot(mp, dp), c = Dot(mp, mp) - r * r;
        const double disc = b * b - a * c;
        if (a > 1e-18 && disc >= 0) {
            const double side = (-b - std::sqrt(disc)) / a;
            const double axial = Dot(m + d * side, u);
            if (side >= 0 && axial >= 0 && axial <= length) {
                best = side;
                n = (mp + dp * side) * (1 / r);
            }
        }
    }
    for (const Vec3d& centre : {p, q}) {
        double cap;
        if (EnterSphere(o, d, centre, r, cap) && cap < best) {
            best = cap;
            n = (o + d * cap - centre) * (1 / r);
        }
    }
    if (!std::isfinite(best))
        return false;
    t = best;
    return true;
}

bool IntersectCapsule(double r, double hh, const Vec3d& o, const Vec3d& d, double& t, Vec3d& n) {
    return IntersectSegmentCapsule({0, -hh, 0}, {0, hh, 0}, r, o, d, t, n);
}

bool IntersectBox(const Vec3d& e, const Vec3d& o, const Vec3d& d, double& t, Vec3d& n) {
    if (std::fabs(o.x) < e.x && std::fabs(o.y) < e.y && std::fabs(o.z) < e.z)
        return false;
    double enter = -std::numeric_limits<double>::infinity(), leave = std::numeric_limits<double>::infinity();
    int enterAxis = -1;
    for (int axis = 0; axis < 3; ++axis) {
        double oa = Get(o, axis), da = Get(d, axis), ea = Get(e, axis);
        if (std::fabs(da) < 1e-15) {
            if (std::fabs(oa) > ea)
                return false;
            continue;
        }
        double t0 = (-ea - oa) / da, t1 = (ea - oa) / da;
        if (t0 > t1)
            std::swap(t0, t1);
        if (t0 > enter) {
            enter = t0;
            enterAxis = axis;
        }
        leave = std::fmin(leave, t1);
    }
    if (enterAxis < 0 || enter > leave || enter < 0)
        return false;
    t = enter;
    double outward = Get(d, enterAxis) > 0 ? -1 : 1;
    n = {enterAxis == 0 ? outward : 0, enterAxis == 1 ? outward : 0, enterAxis == 2 ? outward : 0};
    return true;
}
// Entry into the box of half extents e grown by r: rounded edges and
// corners. The grown shape is three boxes, each grown across one axis, and
// twelve capsules along the edges; its first entry is the first entry into
// any of them, a grown box counting only through its grown faces.
bool IntersectRoundedBox(const Vec3d& e, double r, const Vec3d& o, const Vec3d& d, double& t, Vec3d& n) {
    const Vec3d nearest{std::fmax(-e.x, std::fmin(e.x, o.x)), std::fmax(-e.y, std::fmin(e.y, o.y)),
                        std::fmax(-e.z, std::fmin(e.z, o.z))};
    if (Dot(o - nearest, o - nearest) < r * r)
        return false;
    double best = std::numeric_limits<double>::infinity();
    for (int axis = 0; axis < 3; ++axis) {
        Vec3d grown{e.x + (axis == 0 ? r : 0), e.y + (axis == 1 ? r : 0), e.z + (axis == 2 ? r : 0)};
        double entry;
        Vec3d normal;
        if (IntersectBox(grown, o, d, entry, normal) && Get(normal, axis) != 0 && entry < best) {
            best = entry;
            n = normal;
        }
    }
    for (int axis = 0; axis < 3; ++axis)
        for (double s1 : {-1.0, 1.0})
            for (double s2 : {-1.0, 1.0}) {
                // The edge along `axis` at the signs s1, s2 of the other two.
                const int b = (axis + 1) % 3, c = (axis + 2) % 3;
                Vec3d p, q;
                auto set = [](Vec3d& v, int i, double value) { (i == 0 ? v.x : i == 1 ? v.y : v.z) = value; };
                set(p, axis, -Get(e, axis));
                set(q, axis, Get(e, axis));
                set(p, b, s1 * Get(e, b));
                set(q, b, s1 * Get(e, b));
                set(p, c, s2 * Get(e, c));
                set(q, c, s2 * Get(e, c));
                double entry;
                Vec3d normal;
                if (IntersectSegmentCapsule(p, q, r, o, d, entry, normal) && entry < best) {
                    best = entry;
                    n = normal;
                }
            }
    if (!std::isfinite(best))
        return false;
    t = best;
    return true;
}
}  // namespace

bool IntersectPrimitive(const Primitive& primitive, const Pose& pose, const WorldRay& ray, double maxDistance,
                        PrimitiveHit& hit) {
    Rotation rotation(pose.q);
    Vec3d o = rotation.ApplyInverse(ray.origin - Vec3d{pose.p.x, pose.p.y, pose.p.z});
    Vec3d d = rotation.ApplyInverse(ray.direction);
    double t = 0;
    Vec3d n;
    bool entered = false;
    switch (primitive.type) {
    case kShapeSphere: entered = IntersectSphere(primitive.radius, o, d, t, n); break;
    case kShapeCapsule: entered = IntersectCapsule(primitive.radius, primitive.halfHeight, o, d, t, n); break;
    case kShapeBox: entered = IntersectBox(primitive.halfExtents, o, d, t, n); break;
    default: break;
    }
    if (!entered || t > maxDistance)
        return false;
    hit.distance = t;
    hit.point = ray.origin + ray.direction * t;
    hit.normal = rotation.Apply(n);
    return true;
}

bool SweepPrimitive(const Primitive& primitive, const Pose& pose, const SweptCore& core, const Vec3d& direction,
                    double maxDistance, PrimitiveHit& hit, bool& exact) {
    Rotation rotation(pose.q);
    const Vec3d centre{pose.p.x, pose.p.y, pose.p.z};
    const Vec3d a = rotation.ApplyInverse(core.a - centre), b = rotation.ApplyInverse(core.b - centre);
    const Vec3d d = rotation.ApplyInverse(direction);
    const double r = core.radius;
    const bool sphere = Dot(b - a, b - a) < 1e-12;
    // A pair already in contact is left to Bullet's convex sweep, which
    // reports the contact at no travel.
    auto segmentDistance2 = [](const Vec3d& p, const Vec3d& q, const Vec3d& x) {
        const Vec3d axis = q - p;
        const double length2 = Dot(axis, axis);
        const double along = length2 > 0 ? std::fmax(0.0, std::fmin(1.0, Dot(x - p, axis) / length2)) : 0.0;
        const Vec3d off = x - (p + axis * along);
        return Dot(off, off);
    };
    const double reach = primitive.radius + r;
    bool inContact = false;
    if (sphere && primitive.type == kShapeSphere)
        inContact = Dot(a, a) < reach * reach;
    else if (sphere && primitive.type == kShapeCapsule)
        inContact = segmentDistance2({0, -primitive.halfHeight, 0}, {0, primitive.halfHeight, 0}, a) < reach * reach;
    else if (sphere && primitive.type == kShapeBox) {
        const Vec3d& e = primitive.halfExtents;
        const Vec3d nearest{std::fmax(-e.x, std::fmin(e.x, a.x)), std::fmax(-e.y, std::fmin(e.y, a.y)),
                            std::fmax(-e.z, std::fmin(e.z, a.z))};
        inContact = Dot(a - nearest, a - nearest) < r * r;
    } else if (primitive.type == kShapeSphere)
        inContact = segmentDistance2(a, b, {}) < reach * reach;
    if (inContact) {
        exact = false;
        return false;
    }
    double t = 0;
    Vec3d n, contact;
    exact = true;
    if (sphere) {
        bool touched = false;
        switch (primitive.type) {
        case kShapeSphere: touched = IntersectSphere(primitive.radius + r, a, d, t, n); break;
        case kShapeCapsule: touched = IntersectCapsule(primitive.radius + r, primitive.halfHeight, a, d, t, n); break;
        case kShapeBox: touched = IntersectRoundedBox(primitive.halfExtents, r, a, d, t, n); break;
        default: exact = false; break;
        }
        if (!touched)
            return false;
        contact = a + d * t - n * r;
    } else if (primitive.type == kShapeSphere) {
        // The sphere's centre (the origin here) moving back against the
        // capsule grown by the sphere's radius; the normal on the sphere
        // points the other way.
        Vec3d outward;
        if (!IntersectSegmentCapsule(a, b, primitive.radius + r, {}, d * -1.0, t, outward))
            return false;
        n = outward * -1.0;
        contact = n * primitive.radius;
    } else {
        exact = false;
        return false;
    }
    if (t > maxDistance)
        return false;
    hit.distance = t;
    hit.point = rotation.Apply(contact) + centre;
    hit.normal = rotation.Apply(n);
    return true;
}

}  // namespace nivex::physkit
