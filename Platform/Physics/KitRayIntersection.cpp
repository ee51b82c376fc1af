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

// The earliest of several candidate entries, with the normal found there.
class Earliest {
public:
    // Offers what `enter(t, n)` finds, when it answers that it found one.
    template <typename Enter>
    void Try(Enter&& enter) {
        double t = 0;
        Vec3d n;
        if (enter(t, n) && t < m_Travel) {
            m_Travel = t;
            m_Normal = n;
        }
    }
    bool Take(double& t, Vec3d& n) const {
        if (!std::isfinite(m_Travel))
            return false;
        t = m_Travel;
        n = m_Normal;
        return true;
    }

private:
    double m_Travel = std::numeric_limits<double>::infinity();
    Vec3d m_Normal;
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
    Earliest first;
    if (length2 > 1e-24) {
        first.Try([&](double& side, Vec3d& normal) {
            const double length = std::sqrt(length2);
            const Vec3d u = axis * (1 / length), m = o - p;
            const Vec3d dp = d - u * Dot(d, u), mp = m - u * Dot(m, u);
            const double a = Dot(dp, dp), b = Dot(mp, dp), c = Dot(mp, mp) - r * r;
            const double disc = b * b - a * c;
            if (a <= 1e-18 || disc < 0)
                return false;
            side = (-b - std::sqrt(disc)) / a;
            const double axial = Dot(m + d * side, u);
            normal = (mp + dp * side) * (1 / r);
            return side >= 0 && axial >= 0 && axial <= length;
        });
    }
    for (const Vec3d& centre : {p, q})
        first.Try([&](double& cap, Vec3d& normal) {
            if (!EnterSphere(o, d, centre, r, cap))
                return false;
            normal = (o + d * cap - centre) * (1 / r);
            return true;
        });
    return first.Take(t, n);
}

bool IntersectCapsule(double r, double hh, const Vec3d& o, const Vec3d& d, double& t, Vec3d& n) {
    return IntersectSegmentCapsule({0, -hh, 0}, {0, hh, 0}, r, o, d, t, n);
}

// The stretch [low, high] of o + d t inside the box of half extents e,
// narrowed from the given one; lowAxis is the axis whose faces bound low
// (-1 when none does). False when no part lies inside.
bool ClipToBox(const Vec3d& e, const Vec3d& o, const Vec3d& d, double& low, double& high, int& lowAxis) {
    lowAxis = -1;
    for (int axis = 0; axis < 3; ++axis) {
        const double oa = Get(o, axis), da = Get(d, axis), ea = Get(e, axis);
        if (std::fabs(da) < 1e-15) {
            if (std::fabs(oa) > ea)
                return false;
            continue;
        }
        double t0 = (-ea - oa) / da, t1 = (ea - oa) / da;
        if (t0 > t1)
            std::swap(t0, t1);
        if (t0 > low) {
            low = t0;
            lowAxis = axis;
        }
        high = std::fmin(high, t1);
    }
    return low <= high;
}

bool IntersectBox(const Vec3d& e, const Vec3d& o, const Vec3d& d, double& t, Vec3d& n) {
    if (std::fabs(o.x) < e.x && std::fabs(o.y) < e.y && std::fabs(o.z) < e.z)
        return false;
    double enter = -std::numeric_limits<double>::infinity(), leave = std::numeric_limits<double>::infinity();
    int enterAxis;
    if (!ClipToBox(e, o, d, enter, leave, enterAxis) || enterAxis < 0 || enter < 0)
        return false;
    t = enter;
    double outward = Get(d, enterAxis) > 0 ? -1 : 1;
    n = {enterAxis == 0 ? outward : 0, enterAxis == 1 ? outward : 0, enterAxis == 2 ? outward : 0};
    return true;
}

// The part [low, high] of the segment a b (parameters 0 to 1) inside the
// box of half extents e; false when none is.
bool ClipSegmentToBox(const Vec3d& e, const Vec3d& a, const Vec3d& b, double& low, double& high) {
    low = 0;
    high = 1;
    int axis;
    return ClipToBox(e, a, b - a, low, high, axis);
}

// The twelve edges of the box of half extents e, each as its two ends.
template <typename Visit>
void ForEachBoxEdge(const Vec3d& e, Visit&& visit) {
    auto set = [](Vec3d& v, int i, double value) { (i == 0 ? v.x : i == 1 ? v.y : v.z) = value; };
    for (int axis = 0; axis < 3; ++axis)
        for (double s1 : {-1.0, 1.0})
            for (double s2 : {-1.0, 1.0}) {
                // The edge along `axis` at the signs s1, s2 of the other two.
                const int b = (axis + 1) % 3, c = (axis + 2) % 3;
                Vec3d p, q;
                set(p, axis, -Get(e, axis));
                set(q, axis, Get(e, axis));
                set(p, b, s1 * Get(e, b));
                set(q, b, s1 * Get(e, b));
                set(p, c, s2 * Get(e, c));
                set(q, c, s2 * Get(e, c));
                visit(p, q);
            }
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
    Earliest first;
    for (int axis = 0; axis < 3; ++axis) {
        const Vec3d grown{e.x + (axis == 0 ? r : 0), e.y + (axis == 1 ? r : 0), e.z + (axis == 2 ? r : 0)};
        first.Try([&](double& entry, Vec3d& normal) {
            return IntersectBox(grown, o, d, entry, normal) && Get(normal, axis) != 0;
        });
    }
    ForEachBoxEdge(e, [&](const Vec3d& p, const Vec3d& q) {
        first.Try([&](double& entry, Vec3d& normal) { return IntersectSegmentCapsule(p, q, r, o, d, entry, normal); });
    });
    return first.Take(t, n);
}

double Clamp01(double v) { return std::fmax(0.0, std::fmin(1.0, v)); }

// The squared distance between the segments p1 q1 and p2 q2, and the
// parameters s (on the first) and u (on the second) of a closest pair.
double ClosestOnSegments(const Vec3d& p1, const Vec3d& q1, const Vec3d& p2, const Vec3d& q2, double& s, double& u) {
    const Vec3d d1 = q1 - p1, d2 = q2 - p2, w = p1 - p2;
    const double a = Dot(d1, d1), e = Dot(d2, d2), f = Dot(d2, w);
    const double tiny = 1e-24;
    if (a <= tiny && e <= tiny) {
        s = u = 0;
    } else if (a <= tiny) {
        s = 0;
        u = Clamp01(f / e);
    } else {
        const double c = Dot(d1, w);
        if (e <= tiny) {
            u = 0;
            s = Clamp01(-c / a);
        } else {
            const double b = Dot(d1, d2), denominator = a * e - b * b;
            s = denominator > 0 ? Clamp01((b * f - c * e) / denominator) : 0.0;
            u = (b * s + f) / e;
            if (u < 0) {
                u = 0;
                s = Clamp01(-c / a);
            } else if (u > 1) {
                u = 1;
                s = Clamp01((b - c) / a);
            }
        }
    }
    const Vec3d between = (p1 + d1 * s) - (p2 + d2 * u);
    return Dot(between, between);
}

// The first touch of the segment a b, moving along the unit d, with the
// capsule of radius r about the segment p q: t is the travel and n the
// normal from p q towards the moving segment. At the first touch one of the
// closest pair is an end (an end moving into the other's capsule, or an end
// of p q moving back into the moving capsule) or both lie inside their
// segments, where the two lines are r apart along their common normal.
bool SweepSegmentAgainstSegment(const Vec3d& a, const Vec3d& b, const Vec3d& p, const Vec3d& q, double r,
                                const Vec3d& d, double& t, Vec3d& n) {
    Earliest first;
    for (const Vec3d& end : {a, b})
        first.Try([&](double& entry, Vec3d& normal) { return IntersectSegmentCapsule(p, q, r, end, d, entry, normal); });
    for (const Vec3d& end : {p, q})
        first.Try([&](double& entry, Vec3d& normal) {
            if (!IntersectSegmentCapsule(a, b, r, end, d * -1.0, entry, normal))
                return false;
            normal = normal * -1.0;
            return true;
        });
    const Vec3d across = Cross(b - a, q - p);
    const double across2 = Dot(across, across);
    if (across2 > 1e-18 * Dot(b - a, b - a) * Dot(q - p, q - p)) {
        const Vec3d common = across * (1 / std::sqrt(across2));
        const double closing = Dot(d, common), apart = Dot(a - p, common);
        if (std::fabs(closing) > 1e-15)
            for (double side : {-1.0, 1.0})
                first.Try([&](double& entry, Vec3d& normal) {
                    entry = (side * r - apart) / closing;
                    if (entry < 0)
                        return false;
                    // Where the moved lines come closest, both inside their segments.
                    const Vec3d d1 = b - a, d2 = q - p, w = a + d * entry - p;
                    const double aa = Dot(d1, d1), bb = Dot(d1, d2), ee = Dot(d2, d2);
                    const double c = Dot(d1, w), f = Dot(d2, w), denominator = aa * ee - bb * bb;
                    const double s = (bb * f - c * ee) / denominator, u = (aa * f - bb * c) / denominator;
                    normal = common * side;
                    return s >= 0 && s <= 1 && u >= 0 && u <= 1;
                });
    }
    return first.Take(t, n);
}

// Where the segment a b, touching the segment p q's capsule with the normal
// n, meets it: the middle of the stretch of p q the two share when they lie
// side by side, else the closest point of p q; that point plus n times the
// radius of p q's own capsule.
Vec3d SegmentContact(const Vec3d& a, const Vec3d& b, const Vec3d& p, const Vec3d& q, const Vec3d& n,
                     double ownRadius) {
    const Vec3d axis = q - p;
    const double length2 = Dot(axis, axis);
    const Vec3d across = Cross(b - a, axis);
    double s, u;
    ClosestOnSegments(a, b, p, q, s, u);
    if (length2 > 1e-24 && Dot(across, across) <= 1e-18 * Dot(b - a, b - a) * length2) {
        const double ua = Dot(a - p, axis) / length2, ub = Dot(b - p, axis) / length2;
        const double low = std::fmax(0.0, std::fmin(ua, ub)), high = std::fmin(1.0, std::fmax(ua, ub));
        if (low <= high)
            u = 0.5 * (low + high);
    }
    return p + axis * u + n * ownRadius;
}

// Whether the segment a b comes within r of the box of half extents e: an
// end does, the segment crosses the box, or it passes within r of an edge
// (a segment whose nearest point to a face lies inside the segment runs
// along that face, and then an end or an edge is as near).
bool SegmentNearBox(const Vec3d& e, const Vec3d& a, const Vec3d& b, double r) {
    for (const Vec3d& end : {a, b}) {
        const Vec3d nearest{std::fmax(-e.x, std::fmin(e.x, end.x)), std::fmax(-e.y, std::fmin(e.y, end.y)),
                            std::fmax(-e.z, std::fmin(e.z, end.z))};
        if (Dot(end - nearest, end - nearest) < r * r)
            return true;
    }
    double low, high;
    if (ClipSegmentToBox(e, a, b, low, high))
        return true;
    bool near = false;
    ForEachBoxEdge(e, [&](const Vec3d& p, const Vec3d& q) {
        double s, u;
        near = near || ClosestOnSegments(a, b, p, q, s, u) < r * r;
    });
    return near;
}

// The first touch of the capsule of radius r about a b, moving along the
// unit d, with the box of half extents e: an end's sphere against the box
// (a rounded box), or the segment against an edge (the other closest pairs
// run along a face, where an end or an edge touches as soon).
bool SweepSegmentAgainstBox(const Vec3d& e, const Vec3d& a, const Vec3d& b, double r, const Vec3d& d, double& t,
                            Vec3d& n) {
    Earliest first;
    for (const Vec3d& end : {a, b})
        first.Try([&](double& entry, Vec3d& normal) { return IntersectRoundedBox(e, r, end, d, entry, normal); });
    ForEachBoxEdge(e, [&](const Vec3d& p, const Vec3d& q) {
        first.Try(
            [&](double& entry, Vec3d& normal) { return SweepSegmentAgainstSegment(a, b, p, q, r, d, entry, normal); });
    });
    return first.Take(t, n);
}

// Where the capsule about a b touches the box with the normal n: the middle
// of the stretch of the segment moved back by r along n that lies on the
// box (a single point unless the capsule lies along a face or an edge).
Vec3d BoxContact(const Vec3d& e, const Vec3d& a, const Vec3d& b, double r, const Vec3d& n) {
    const Vec3d a0 = a - n * r, b0 = b - n * r;
    const double slack = 1e-9 * (1 + std::fmax(e.x, std::fmax(e.y, e.z)) + r);
    double low, high;
    if (ClipSegmentToBox({e.x + slack, e.y + slack, e.z + slack}, a0, b0, low, high))
        return a0 + (b0 - a0) * (0.5 * (low + high));
    // Not reached but through rounding: the segment's point nearest the box.
    double best = std::numeric_limits<double>::infinity(), at = 0;
    for (double s : {0.0, 1.0}) {
        const Vec3d x = a0 + (b0 - a0) * s;
        const Vec3d nearest{std::fmax(-e.x, std::fmin(e.x, x.x)), std::fmax(-e.y, std::fmin(e.y, x.y)),
                            std::fmax(-e.z, std::fmin(e.z, x.z))};
        if (Dot(x - nearest, x - nearest) < best) {
            best = Dot(x - nearest, x - nearest);
            at = s;
        }
    }
    return a0 + (b0 - a0) * at;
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
    exact = primitive.type == kShapeSphere || primitive.type == kShapeCapsule || primitive.type == kShapeBox;
    if (!exact)
        return false;
    // A sphere is a capsule about a segment of no length.
    const Vec3d p{0, -primitive.halfHeight, 0}, q{0, primitive.halfHeight, 0};
    const double reach = primitive.radius + r;
    double s, u;
    // A pair already in contact is left to Bullet's convex sweep, which
    // reports the contact at no travel.
    const bool inContact = primitive.type == kShapeBox ? SegmentNearBox(primitive.halfExtents, a, b, r)
                                                       : ClosestOnSegments(a, b, p, q, s, u) < reach * reach;
    if (inContact) {
        exact = false;
        return false;
    }
    double t = 0;
    Vec3d n;
    if (primitive.type == kShapeBox ? !SweepSegmentAgainstBox(primitive.halfExtents, a, b, r, d, t, n)
                                    : !SweepSegmentAgainstSegment(a, b, p, q, reach, d, t, n))
        return false;
    if (t > maxDistance)
        return false;
    const Vec3d movedA = a + d * t, movedB = b + d * t;
    const Vec3d contact = primitive.type == kShapeBox ? BoxContact(primitive.halfExtents, movedA, movedB, r, n)
                                                      : SegmentContact(movedA, movedB, p, q, n, primitive.radius);
    hit.distance = t;
    hit.point = rotation.Apply(contact) + centre;
    hit.normal = rotation.Apply(n);
    return true;
}

}  // namespace nivex::physkit
