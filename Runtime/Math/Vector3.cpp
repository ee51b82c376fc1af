/*
 * Builds the vector operations that need branches or rotations: perpendicular vectors, bounded
 * steps, spherical interpolation and orthonormal bases. Slerp and RotateTowards share one scheme:
 * they rotate a unit direction about an axis through Matrix3x3f and scale the result by a
 * separately computed length. Where no usable axis exists they drop to straight-line movement, or
 * take an axis from OrthoNormalVectorFast.
 */
#include "Runtime/Math/Vector3.h"

#include "Runtime/Math/Matrix3x3.h"

Vector3f OrthoNormalVectorFast(const Vector3f& n)
{
    // 0.70710677 = sqrt(0.5): when |n.z| exceeds it, n.y and n.z together
    // carry at least half of the unit length, otherwise n.x and n.y do.
    if (std::fabs(n.z) > 0.70710677f)
    {
        // Swapping two components and negating one makes the dot product with n cancel; k restores
        // unit length. For n = (0, 0, 1), k is 1 and the result is (0, -1, 0).
        float k = 1.0f / std::sqrt(n.y * n.y + n.z * n.z);
        return Vector3f(0.0f, -n.z * k, n.y * k);
    }
    float k = 1.0f / std::sqrt(n.x * n.x + n.y * n.y);
    return Vector3f(-n.y * k, n.x * k, 0.0f);
}

Vector3f Vector3f::MoveTowards(const Vector3f& current, const Vector3f& target, float maxDistance)
{
    Vector3f delta = target - current;
    float sqrDistance = SqrMagnitude(delta);
    // Comparing squares avoids the root when the target is within reach. Returning target itself
    // then makes repeated steps land on it exactly: from 0 to 10 along x with step 3, the
    // positions are 3, 6, 9, 10.
    if (sqrDistance > maxDistance * maxDistance)
    {
        float distance = std::sqrt(sqrDistance);
        if (distance > kNormalizeEpsilon)
            return current + delta * (maxDistance / distance);
        return current;
    }
    return target;
}

Vector3f Vector3f::Slerp(const Vector3f& from, const Vector3f& to, float t)
{
    float fromLength = Magnitude(from);
    float toLength = Magnitude(to);
    if (fromLength < kNormalizeEpsilon || toLength < kNormalizeEpsilon)
        return Lerp(from, to, t);

    float cosine = Dot(from, to) / (fromLength * toLength);
    // Nearly parallel inputs have a cross product close to zero, which the unguarded Normalize
    // below could not turn into an axis.
    if (cosine > 0.99999f)
        return Lerp(from, to, t);

    Vector3f fromDirection = from / fromLength;
    Vector3f axis;
    float angle;
    if (cosine < -0.99999f)
    {
        // Opposite directions: every axis perpendicular to them is a shortest arc.
        axis = OrthoNormalVectorFast(fromDirection);
        angle = t * kPI;
    }
    else
    {
        axis = Normalize(Cross(from, to));
        angle = t * std::acos(cosine);
    }

    Matrix3x3f rotation;
    rotation.SetAxisAngle(axis, angle);
    // Direction and length are interpolated separately: from (2, 0, 0) to (0, 4, 0) at t = 0.5,
    // the angle is a quarter of pi and the length 3.
    return rotation.MultiplyVector3(fromDirection) * ((1.0f - t) * fromLength + t * toLength);
}

Vector3f Vector3f::RotateTowards(const Vector3f& current, const Vector3f& target, float maxRadiansDelta,
                                 float maxMagnitudeDelta)
{
    float currentLength = Magnitude(current);
    float targetLength = Magnitude(target);
    // Written as a negated test so that a NaN length also takes this branch.
    if (!(currentLength > kNormalizeEpsilon && targetLength > kNormalizeEpsilon))
        return MoveTowards(current, target, maxMagnitudeDelta);

    Vector3f currentDirection = current / currentLength;
    Vector3f targetDirection = target / targetLength;
    float cosine = Dot(currentDirection, targetDirection);
    if (cosine > 0.99999f)
        return MoveTowards(current, target, maxMagnitudeDelta);

    Vector3f axis;
    float angle;
    if (cosine < -0.99999f)
    {
        axis = OrthoNormalVectorFast(currentDirection);
        angle = maxRadiansDelta;
    }
    else
    {
        axis = Normalize(Cross(currentDirection, targetDirection));
        float arc = std::acos(cosine);
        // Capping the angle at the remaining arc stops the turn at the target direction instead of
        // passing it.
        angle = arc < maxRadiansDelta ? arc : maxRadiansDelta;
    }

    Matrix3x3f rotation;
    rotation.SetAxisAngle(axis, angle);
    return rotation.MultiplyVector3(currentDirection) *
           MoveTowardsScalar(currentLength, targetLength, maxMagnitudeDelta);
}

void Vector3f::OrthoNormalize(Vector3f* a, Vector3f* b)
{
    // a must be unit length before its projection is taken out of b. With a = (2, 0, 0) and b =
    // (3, 4, 0), a becomes (1, 0, 0) and b first (0, 4, 0), then (0, 1, 0).
    float aLength = Magnitude(*a);
    *a = aLength > kNormalizeEpsilon ? *a / aLength : Vector3f::xAxis;

    *b -= *a * Dot(*a, *b);
    float bLength = Magnitude(*b);
    if (bLength < kNormalizeEpsilon)
        *b = OrthoNormalVectorFast(*a);
    else
        *b /= bLength;
}

void Vector3f::OrthoNormalize3(Vector3f* a, Vector3f* b, Vector3f* c)
{
    float aLength = Magnitude(*a);
    *a = aLength > kNormalizeEpsilon ? *a / aLength : Vector3f::xAxis;

    *b -= *a * Dot(*a, *b);
    float bLength = Magnitude(*b);
    if (bLength > kNormalizeEpsilon)
        *b /= bLength;
    else
        *b = OrthoNormalVectorFast(*a);

    *c = *c - *b * Dot(*b, *c) - *a * Dot(*a, *c);
    // A c lying in the plane of a and b has nothing left here, so their cross product replaces it.
    // Otherwise c keeps its own side of that plane, so the basis may have either handedness.
    float cLength = Magnitude(*c);
    if (cLength > kNormalizeEpsilon)
        *c /= cLength;
    else
        *c = Cross(*a, *b);
}
