// Internal-call bodies of NivexEngine.Transform: local and world pose,
// matrices, directions and points, the hierarchy and the rotation helpers.
// Registered by name from managed/engine/InternalCalls.manifest. Value types
// cross by pointer with their native layouts.
//
// A raise unwinds without running destructors: nothing with a destructor is
// alive in these frames when they raise.

#include <cmath>

#include "Runtime/Graphics/Transform.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoObjectBridge.h"

namespace
{
Transform& Self(MonoObject* self)
{
    return *NativeObjectFromManaged<Transform>(self);
}

const float kDegreesToRadians = 3.14159265358979323846f / 180.0f;
const float kRadiansToDegrees = 180.0f / 3.14159265358979323846f;
const float kAxisEpsilon = 1e-5f;
}

extern "C" void Transform_CUSTOM_INTERNAL_get_position(MonoObject* self, Vector3f* value)
{
    *value = Self(self).GetPosition();
}

extern "C" void Transform_CUSTOM_INTERNAL_set_position(MonoObject* self, const Vector3f* value)
{
    Self(self).SetPosition(*value);
}

extern "C" void Transform_CUSTOM_INTERNAL_get_localPosition(MonoObject* self, Vector3f* value)
{
    *value = Self(self).GetLocalPosition();
}

extern "C" void Transform_CUSTOM_INTERNAL_set_localPosition(MonoObject* self, const Vector3f* value)
{
    Self(self).SetLocalPosition(*value);
}

extern "C" void Transform_CUSTOM_INTERNAL_get_rotation(MonoObject* self, Quaternionf* value)
{
    *value = Self(self).GetRotation();
}

extern "C" void Transform_CUSTOM_INTERNAL_set_rotation(MonoObject* self, const Quaternionf* value)
{
    Self(self).SetRotation(*value);
}

extern "C" void Transform_CUSTOM_INTERNAL_get_localRotation(MonoObject* self, Quaternionf* value)
{
    *value = Self(self).GetLocalRotation();
}

extern "C" void Transform_CUSTOM_INTERNAL_set_localRotation(MonoObject* self, const Quaternionf* value)
{
    // Scripts may hand in any four numbers: store a unit rotation.
    Self(self).SetLocalRotationUnnormalized(Quaternionf::NormalizeOrIdentity(*value));
}

extern "C" void Transform_CUSTOM_INTERNAL_get_localEulerAngles(MonoObject* self, Vector3f* value)
{
    Quaternionf rotation = Quaternionf::NormalizeOrIdentity(Self(self).GetLocalRotation());
    Vector3f radians = EulerAnglesFromQuaternion(rotation);
    *value = Vector3f(radians.x * kRadiansToDegrees, radians.y * kRadiansToDegrees, radians.z * kRadiansToDegrees);
}

extern "C" void Transform_CUSTOM_INTERNAL_set_localEulerAngles(MonoObject* self, const Vector3f* value)
{
    Transform& transform = Self(self);
    Vector3f radians(value->x * kDegreesToRadians, value->y * kDegreesToRadians, value->z * kDegreesToRadians);
    transform.SetLocalRotationUnnormalized(Quaternionf::NormalizeOrIdentity(QuaternionFromEulerAngles(radians)));
}

extern "C" void Transform_CUSTOM_INTERNAL_get_localScale(MonoObject* self, Vector3f* value)
{
    *value = Self(self).GetLocalScale();
}

extern "C" void Transform_CUSTOM_INTERNAL_set_localScale(MonoObject* self, const Vector3f* value)
{
    Self(self).SetLocalScale(*value);
}

extern "C" void Transform_CUSTOM_INTERNAL_get_lossyScale(MonoObject* self, Vector3f* value)
{
    *value = Self(self).GetLossyScale();
}

extern "C" void Transform_CUSTOM_INTERNAL_get_localToWorldMatrix(MonoObject* self, Matrix4x4f* value)
{
    *value = Self(self).GetLocalToWorldMatrix();
}

extern "C" void Transform_CUSTOM_INTERNAL_get_worldToLocalMatrix(MonoObject* self, Matrix4x4f* value)
{
    *value = Self(self).GetWorldToLocalMatrix();
}

extern "C" void Transform_CUSTOM_INTERNAL_CALL_TransformDirection(MonoObject* self, const Vector3f* direction,
                                                                  Vector3f* result)
{
    *result = Self(self).TransformDirection(*direction);
}

extern "C" void Transform_CUSTOM_INTERNAL_CALL_InverseTransformDirection(MonoObject* self,
                                                                         const Vector3f* direction, Vector3f* result)
{
    *result = Self(self).InverseTransformDirection(*direction);
}

extern "C" void Transform_CUSTOM_INTERNAL_CALL_TransformPoint(MonoObject* self, const Vector3f* point,
                                                              Vector3f* result)
{
    *result = Self(self).TransformPoint(*point);
}

extern "C" void Transform_CUSTOM_INTERNAL_CALL_InverseTransformPoint(MonoObject* self, const Vector3f* point,
                                                                     Vector3f* result)
{
    *result = Self(self).InverseTransformPoint(*point);
}

extern "C" MonoObject* Transform_CUSTOM_get_parent(MonoObject* self)
{
    return GetOrCreateManagedObject(Self(self).GetParent());
}

extern "C" void Transform_CUSTOM_set_parent(MonoObject* self, MonoObject* parent)
{
    Transform& transform = Self(self);
    // A null, destroyed or non-transform parent counts as none and detaches.
    Transform* newParent = dynamic_pptr_cast<Transform>(NativeObjectFromManagedIfExists(parent));
    transform.SetParent(newParent, Transform::kWorldPoseStays);
}

extern "C" MonoObject* Transform_CUSTOM_get_root(MonoObject* self)
{
    return GetOrCreateManagedObject(&Self(self).GetRoot());
}

extern "C" int Transform_CUSTOM_get_childCount(MonoObject* self)
{
    return Self(self).GetChildrenCount();
}

extern "C" int Transform_CUSTOM_GetChildCount(MonoObject* self)
{
    return Self(self).GetChildrenCount();
}

extern "C" MonoObject* Transform_CUSTOM_GetChild(MonoObject* self, int index)
{
    Transform& transform = Self(self);
    if (index < 0 || index >= transform.GetChildrenCount())
        RaiseNivexException("Transform child out of bounds");
    return GetOrCreateManagedObject(transform.GetChild(index));
}

extern "C" void Transform_CUSTOM_DetachChildren(MonoObject* self)
{
    Transform& transform = Self(self);
    while (transform.GetChildrenCount() > 0)
    {
        Transform* child = transform.GetChild(0);
        // A child that cannot be loaded is dropped from the list rather than looping forever.
        if (child == nullptr || !child->SetParent(nullptr, Transform::kWorldPoseStays))
        {
            Transform::TransformList& children = transform.GetChildrenInternal();
            children.erase(children.begin());
        }
    }
}

extern "C" MonoObject* Transform_CUSTOM_Find(MonoObject* self, MonoString* name)
{
    Transform& transform = Self(self);
    char* path = name != nullptr ? mono_string_to_utf8(name) : nullptr;
    Transform* found = path != nullptr ? transform.FindByPath(path) : nullptr;
    if (path != nullptr)
        mono_free(path);
    return GetOrCreateManagedObject(found);
}

extern "C" mono_bool Transform_CUSTOM_IsChildOf(MonoObject* self, MonoObject* parent)
{
    Transform& transform = Self(self);
    Transform& ancestor = *NativeObjectFromManaged<Transform>(parent);
    return transform.IsChildOf(ancestor) ? 1 : 0;
}

extern "C" void Transform_CUSTOM_INTERNAL_CALL_RotateAround(MonoObject* self, const Vector3f* axis, float angle)
{
    Self(self).RotateAround(*axis, angle);
}

extern "C" void Transform_CUSTOM_INTERNAL_CALL_RotateAroundLocal(MonoObject* self, const Vector3f* axis,
                                                                 float angle)
{
    Transform& transform = Self(self);
    if (SqrMagnitude(*axis) <= kAxisEpsilon)
        return;
    Quaternionf turn;
    turn.SetAxisAngle(Vector3f::Normalize(*axis), angle);
    transform.SetLocalRotationUnnormalized(Quaternionf::Normalize(turn * transform.GetLocalRotation()));
}

extern "C" void Transform_CUSTOM_INTERNAL_CALL_LookAt(MonoObject* self, const Vector3f* worldPosition,
                                                      const Vector3f* worldUp)
{
    Transform& transform = Self(self);
    Vector3f direction = *worldPosition - transform.GetPosition();
    Quaternionf rotation(0.0f, 0.0f, 0.0f, 1.0f);
    if (!QuaternionFromLookDirection(direction, *worldUp, rotation))
    {
        float length = Magnitude(direction);
        // Looking at its own position has no direction: keep the rotation.
        if (length <= kAxisEpsilon)
            return;
        Matrix3x3f turn;
        turn.MakeFromToRotation(Vector3f(0.0f, 0.0f, 1.0f), direction / length);
        rotation = QuaternionFromRotationMatrix(turn);
    }
    transform.SetRotation(rotation);
}
