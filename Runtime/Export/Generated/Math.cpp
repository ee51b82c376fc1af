// Internal-call bodies of the math area: the members of Mathf, Bounds,
// Matrix4x4, Quaternion and Vector3 that run in the engine's math core.
// Registered by name from managed/engine/InternalCalls.manifest. Value types
// arrive by reference (pointers to the managed copies, laid out as their
// native twins); results of the INTERNAL_CALL_ forms go out the same way.

#include <cmath>

#include "Runtime/Math/AABB.h"
#include "Runtime/Math/FloatConversion.h"
#include "Runtime/Math/Intersection.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/PerlinNoise.h"
#include "Runtime/Math/PowerOfTwo.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Utilities/LogAssert.h"

static_assert(sizeof(AABB) == 24, "Bounds is laid out as centre and extents");
static_assert(sizeof(Ray) == 24, "Ray is laid out as origin and direction");
static_assert(sizeof(Matrix4x4f) == 64, "Matrix4x4 is 16 floats by column");

namespace
{
// Below 0 gives 0, above 1 gives 1; NaN is passed on.
inline float ClampInterpolant(float t)
{
    if (t < 0.0f)
        return 0.0f;
    if (t > 1.0f)
        return 1.0f;
    return t;
}
} // namespace

// Mathf

extern "C" float Mathf_CUSTOM_PerlinNoise(float x, float y)
{
    return PerlinNoise01(x, y);
}

extern "C" int Mathf_CUSTOM_NextPowerOfTwo(int value)
{
    return int(NextPowerOfTwo(uint32_t(value)));
}

extern "C" mono_bool Mathf_CUSTOM_IsPowerOfTwo(int value)
{
    return IsPowerOfTwo(uint32_t(value)) ? 1 : 0;
}

extern "C" int Mathf_CUSTOM_ClosestPowerOfTwo(int value)
{
    return int(ClosestPowerOfTwo(uint32_t(value)));
}

// Bounds

extern "C" mono_bool Bounds_CUSTOM_INTERNAL_CALL_Internal_Contains(const AABB* bounds, const Vector3f* point)
{
    return bounds->IsInside(*point) ? 1 : 0;
}

extern "C" float Bounds_CUSTOM_INTERNAL_CALL_Internal_SqrDistance(const AABB* bounds, const Vector3f* point)
{
    return SqrDistancePointAABB(*point, *bounds);
}

// A miss leaves the distance as the caller had it.
extern "C" mono_bool Bounds_CUSTOM_INTERNAL_CALL_Internal_IntersectRay(const Ray* ray, const AABB* bounds,
                                                                      float* distance)
{
    return IntersectRayAABB(*ray, *bounds, distance) ? 1 : 0;
}

// Matrix4x4

extern "C" Matrix4x4f Matrix4x4_CUSTOM_Perspective(float fov, float aspect, float zNear, float zFar)
{
    // The cotangent of the half angle as cos / sin of Deg2Rad's order of
    // operations; 1 / tan can differ in the last bit, and scripts compare
    // against matrices built this way.
    const float halfAngle = fov * 0.5f / 360.0f * 2.0f * kPI;
    const float cotangent = std::cos(halfAngle) / std::sin(halfAngle);
    Matrix4x4f m;
    m.SetZero();
    m.Get(0, 0) = cotangent / aspect;
    m.Get(1, 1) = cotangent;
    m.Get(2, 2) = (zFar + zNear) / (zNear - zFar);
    m.Get(2, 3) = 2.0f * zNear * zFar / (zNear - zFar);
    m.Get(3, 2) = -1.0f;
    return m;
}

extern "C" Matrix4x4f Matrix4x4_CUSTOM_Ortho(float left, float right, float bottom, float top, float zNear,
                                             float zFar)
{
    Matrix4x4f m;
    m.MakeOrtho(left, right, bottom, top, zNear, zFar);
    return m;
}

extern "C" void Matrix4x4_CUSTOM_INTERNAL_CALL_TRS(const Vector3f* position, const Quaternionf* rotation,
                                                   const Vector3f* scale, Matrix4x4f* result)
{
    // The rotation is used as given, not normalised first.
    Matrix4x4f m;
    m.MakeTRS(*position, *rotation, *scale);
    *result = m;
}

// An instance property of the value type: the matrix arrives as the address
// of the caller's copy.
extern "C" mono_bool Matrix4x4_CUSTOM_get_isIdentity(const Matrix4x4f* self)
{
    return Matrix4x4f::IsIdentity(*self, 1e-5f) ? 1 : 0;
}

// The general inverse itself zeroes its destination for a singular matrix;
// the script-facing forms keep what the caller had instead: Invert leaves the
// destination untouched and returns false, Inverse (below) gives back the
// argument unchanged.
extern "C" mono_bool Matrix4x4_CUSTOM_INTERNAL_CALL_Invert(const Matrix4x4f* source, Matrix4x4f* destination)
{
    Matrix4x4f inverse;
    if (!Matrix4x4f::InvertGeneral(*source, inverse))
        return 0;
    *destination = inverse;
    return 1;
}

extern "C" void Matrix4x4_CUSTOM_INTERNAL_CALL_Inverse(const Matrix4x4f* source, Matrix4x4f* result)
{
    Matrix4x4f inverse;
    if (Matrix4x4f::InvertGeneral(*source, inverse))
        *result = inverse;
    else
        *result = *source;
}

extern "C" void Matrix4x4_CUSTOM_INTERNAL_CALL_Transpose(const Matrix4x4f* source, Matrix4x4f* result)
{
    Matrix4x4f transposed = *source;
    transposed.Transpose();
    *result = transposed;
}

// Quaternion

extern "C" void Quaternion_CUSTOM_INTERNAL_CALL_AxisAngle(const Vector3f* axis, float angle, Quaternionf* result)
{
    *result = AxisAngleToQuaternion(*axis, angle);
}

extern "C" void Quaternion_CUSTOM_INTERNAL_CALL_AngleAxis(float degrees, const Vector3f* axis, Quaternionf* result)
{
    *result = AxisAngleToQuaternion(*axis, Deg2Rad(degrees));
}

extern "C" void Quaternion_CUSTOM_INTERNAL_CALL_Internal_ToAxisAngleRad(const Quaternionf* rotation, Vector3f* axis,
                                                                         float* angle)
{
    Vector3f outAxis;
    float outAngle = 0.0f;
    QuaternionToAxisAngle(Quaternionf::NormalizeOrIdentity(*rotation), outAxis, outAngle);
    *axis = outAxis;
    *angle = outAngle;
}

extern "C" void Quaternion_CUSTOM_INTERNAL_CALL_Internal_FromEulerRad(const Vector3f* euler, Quaternionf* result)
{
    *result = QuaternionFromEulerAngles(*euler);
}

extern "C" void Quaternion_CUSTOM_INTERNAL_CALL_Internal_ToEulerRad(const Quaternionf* rotation, Vector3f* result)
{
    *result = EulerAnglesFromQuaternion(Quaternionf::NormalizeOrIdentity(*rotation));
}

// The conjugate, which is the inverse only of a unit quaternion.
extern "C" void Quaternion_CUSTOM_INTERNAL_CALL_Inverse(const Quaternionf* rotation, Quaternionf* result)
{
    *result = Quaternionf::Conjugate(*rotation);
}

extern "C" void Quaternion_CUSTOM_INTERNAL_CALL_Slerp(const Quaternionf* from, const Quaternionf* to, float t,
                                                      Quaternionf* result)
{
    *result = Slerp(*from, *to, ClampInterpolant(t));
}

extern "C" void Quaternion_CUSTOM_INTERNAL_CALL_UnclampedSlerp(const Quaternionf* from, const Quaternionf* to, float t,
                                                               Quaternionf* result)
{
    *result = Slerp(*from, *to, t);
}

extern "C" void Quaternion_CUSTOM_INTERNAL_CALL_Lerp(const Quaternionf* from, const Quaternionf* to, float t,
                                                     Quaternionf* result)
{
    *result = Lerp(*from, *to, ClampInterpolant(t));
}

extern "C" void Quaternion_CUSTOM_INTERNAL_CALL_LookRotation(const Vector3f* forward, const Vector3f* upwards,
                                                             Quaternionf* result)
{
    Quaternionf rotation = Quaternionf::identity;
    if (QuaternionFromLookDirection(*forward, *upwards, rotation))
    {
        *result = rotation;
        return;
    }
    const float length = Magnitude(*forward);
    if (length > kNormalizeEpsilon)
    {
        // Forward parallel to up: turn z onto forward and leave the roll free.
        Matrix3x3f m;
        m.MakeFromToRotation(Vector3f::zAxis, *forward / length);
        *result = QuaternionFromRotationMatrix(m);
        return;
    }
    // Reported as a plain log line; the caller gets the identity and goes on.
    ReportMessage("Look rotation viewing vector is zero", 0, "Runtime/Export/Generated/Math", 38, kLogModeLog);
    *result = Quaternionf::identity;
}

extern "C" void Quaternion_CUSTOM_INTERNAL_CALL_FromToRotation(const Vector3f* from, const Vector3f* to,
                                                               Quaternionf* result)
{
    *result = FromToRotationQuaternion(*from, *to);
}

// Vector3

extern "C" void Vector3_CUSTOM_INTERNAL_CALL_RotateTowards(const Vector3f* current, const Vector3f* target,
                                                           float maxRadiansDelta, float maxMagnitudeDelta,
                                                           Vector3f* result)
{
    *result = Vector3f::RotateTowards(*current, *target, maxRadiansDelta, maxMagnitudeDelta);
}

extern "C" void Vector3_CUSTOM_INTERNAL_CALL_Internal_OrthoNormalize2(Vector3f* a, Vector3f* b)
{
    Vector3f::OrthoNormalize(a, b);
}

extern "C" void Vector3_CUSTOM_INTERNAL_CALL_Internal_OrthoNormalize3(Vector3f* a, Vector3f* b, Vector3f* c)
{
    Vector3f::OrthoNormalize3(a, b, c);
}

extern "C" void Vector3_CUSTOM_INTERNAL_CALL_Slerp(const Vector3f* from, const Vector3f* to, float t, Vector3f* result)
{
    *result = Vector3f::Slerp(*from, *to, ClampInterpolant(t));
}

// The registration entries of the bodies above (written from the manifest).
#include "Runtime/Export/Generated/Math.entries.inc"
