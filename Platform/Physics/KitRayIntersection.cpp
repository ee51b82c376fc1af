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

bool IntersectCapsule(double r, double hh, const Vec3d& o, const Vec3d& d, double& t, Vec3d& n) {
    double axial = std::fmax(-hh, std::fmin(hh, o.y));
    Vec3d fromAxis = o - Vec3d{0, axial, 0};
    if (Dot(fromAxis, fromAxis) < r * r)
        return false;
    double best = std::numeric_limits<double>::infinity();
    // The side: the infinite cylinder about Y, kept between the cap centres.
    double a = d.x * d.x + d.z * d.z;
    if (a > 1e-18) {
        double b = o.x * d.x + o.z * d.z, c = o.x * o.x + o.z * o.z - r * r;
        double disc = b * b - a * c;
        if (disc >= 0) {
            double side = (-b - std::sqrt(disc)) / a;
            double y = o.y + side * d.y;
            if (side >= 0 && std::fabs(y) <= hh) {
                best = side;
                Vec3d p = o + d * side;
                double radial = std::sqrt(p.x * p.x + p.z * p.z);
                n = {p.x / radial, 0, p.z / radial};
            }
        }
    }
    // The caps: where the capsule is entered first is the first entry into
    // any of its three solids.
    for (double cy : {hh, -hh}) {
        double cap;
        Vec3d centre{0, cy, 0};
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

}  // namespace nivex::physkit
