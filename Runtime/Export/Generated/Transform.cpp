// Internal-call bodies of NivexEngine.Transform: local and world pose,
// matrices, directions and points, the hierarchy and the rotation helpers.
// Registered by name from managed/engine/InternalCalls.manifest. Value types
// cross by pointer with their native layouts.

#include <cmath>

#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoObjectBridge.h"

namespace
{
// The transform, or null after recording a NullReferenceException.
Transform* Self(MonoObject* self)
{
    // The exception is only recorded, so control returns to the caller, which has to test the
    // result and leave by itself. The getters that write through a pointer then leave the output
    // as it was.
    return NativeObjectOrRecord<Transform>(self);
}

// Used by the Euler angle calls alone, where scripts work in degrees and the math in radians: 90
// becomes about 1.5708 and back. The rotate calls pass their angle on without this factor.
const float kDegreesToRadians = 3.14159265358979323846f / 180.0f;
const float kRadiansToDegrees = 180.0f / 3.14159265358979323846f;
// Compared with two different quantities: a squared length in RotateAroundLocal, which means an
// axis of about 0.00316, and a plain length in LookAt, which means a distance of 0.00001. Changing
// it moves both limits.
const float kAxisEpsilon = 1e-5f;
}

extern "C" void Transform_CUSTOM_INTERNAL_get_position(MonoObject* self, Vector3f* value)
{
    if (Transform* transform = Self(self))
        *value = transform->GetPosition();
}

extern "C" void Transform_CUSTOM_INTERNAL_set_position(MonoObject* self, const Vector3f* value)
{
    if (Transform* transform = Self(self))
        transform->SetPosition(*value);
}

extern "C" void Transform_CUSTOM_INTERNAL_get_localPosition(MonoObject* self, Vector3f* value)
{
    if (Transform* transform = Self(self))
        *value = transform->GetLocalPosition();
}

extern "C" void Transform_CUSTOM_INTERNAL_set_localPosition(MonoObject* self, const Vector3f* value)
{
    if (Transform* transform = Self(self))
        transform->SetLocalPosition(*value);
}

extern "C" void Transform_CUSTOM_INTERNAL_get_rotation(MonoObject* self, Quaternionf* value)
{
    if (Transform* transform = Self(self))
        *value = transform->GetRotation();
}

extern "C" void Transform_CUSTOM_INTERNAL_set_rotation(MonoObject* self, const Quaternionf* value)
{
    if (Transform* transform = Self(self))
        transform->SetRotation(*value);
}

extern "C" void Transform_CUSTOM_INTERNAL_get_localRotation(MonoObject* self, Quaternionf* value)
{
    if (Transform* transform = Self(self))
        *value = transform->GetLocalRotation();
}

// Scaling keeps the rotation the four numbers describe: (0, 0, 0, 2) is stored as (0, 0, 0, 1).
extern "C" void Transform_CUSTOM_INTERNAL_set_localRotation(MonoObject* self, const Quaternionf* value)
{
    // Scripts may hand in any four numbers: store a unit rotation.
    if (Transform* transform = Self(self))
        transform->SetLocalRotationUnnormalized(Quaternionf::NormalizeOrIdentity(*value));
}

extern "C" void Transform_CUSTOM_INTERNAL_get_localEulerAngles(MonoObject* self, Vector3f* value)
{
    Transform* transform = Self(self);
    if (transform == nullptr)
        return;
    // Normalized again on the way out, so the angles come from a unit rotation whatever the
    // transform holds.
    Quaternionf rotation = Quaternionf::NormalizeOrIdentity(transform->GetLocalRotation());
    Vector3f radians = EulerAnglesFromQuaternion(rotation);
    *value = Vector3f(radians.x * kRadiansToDegrees, radians.y * kRadiansToDegrees, radians.z * kRadiansToDegrees);
}

extern "C" void Transform_CUSTOM_INTERNAL_set_localEulerAngles(MonoObject* self, const Vector3f* value)
{
    Transform* native = Self(self);
    if (native == nullptr)
        return;
    Transform& transform = *native;
    // Only the resulting rotation is stored, not the three angles. A turn of 370 degrees about one
    // axis ends where 10 degrees does, so a script can't count on reading back the numbers it
    // wrote.
    Vector3f radians(value->x * kDegreesToRadians, value->y * kDegreesToRadians, value->z * kDegreesToRadians);
    transform.SetLocalRotationUnnormalized(Quaternionf::NormalizeOrIdentity(QuaternionFromEulerAngles(radians)));
}

extern "C" void Transform_CUSTOM_INTERNAL_get_localScale(MonoObject* self, Vector3f* value)
{
    if (Transform* transform = Self(self))
        *value = transform->GetLocalScale();
}

extern "C" void Transform_CUSTOM_INTERNAL_set_localScale(MonoObject* self, const Vector3f* value)
{
    if (Transform* transform = Self(self))
        transform->SetLocalScale(*value);
}

extern "C" void Transform_CUSTOM_INTERNAL_get_lossyScale(MonoObject* self, Vector3f* value)
{
    if (Transform* transform = Self(self))
        *value = transform->GetLossyScale();
}

extern "C" void Transform_CUSTOM_INTERNAL_get_localToWorldMatrix(MonoObject* self, Matrix4x4f* value)
{
    if (Transform* transform = Self(self))
        *value = transform->GetLocalToWorldMatrix();
}

extern "C" void Transform_CUSTOM_INTERNAL_get_worldToLocalMatrix(MonoObject* self, Matrix4x4f* value)
{
    if (Transform* transform = Self(self))
        *value = transform->GetWorldToLocalMatrix();
}

extern "C" void Transform_CUSTOM_INTERNAL_CALL_TransformDirection(MonoObject* self, const Vector3f* direction,
                                                                  Vector3f* result)
{
    if (Transform* transform = Self(self))
        *result = transform->TransformDirection(*direction);
}

extern "C" void Transform_CUSTOM_INTERNAL_CALL_InverseTransformDirection(MonoObject* self,
                                                                         const Vector3f* direction, Vector3f* result)
{
    if (Transform* transform = Self(self))
        *result = transform->InverseTransformDirection(*direction);
}

extern "C" void Transform_CUSTOM_INTERNAL_CALL_TransformPoint(MonoObject* self, const Vector3f* point,
                                                              Vector3f* result)
{
    if (Transform* transform = Self(self))
        *result = transform->TransformPoint(*point);
}

extern "C" void Transform_CUSTOM_INTERNAL_CALL_InverseTransformPoint(MonoObject* self, const Vector3f* point,
                                                                     Vector3f* result)
{
    if (Transform* transform = Self(self))
        *result = transform->InverseTransformPoint(*point);
}

extern "C" MonoObject* Transform_CUSTOM_get_parent(MonoObject* self)
{
    Transform* transform = Self(self);
    return transform != nullptr ? GetOrCreateManagedObject(transform->GetParent()) : nullptr;
}

extern "C" void Transform_CUSTOM_set_parent(MonoObject* self, MonoObject* parent)
{
    Transform* native = Self(self);
    if (native == nullptr)
        return;
    Transform& transform = *native;
    // A null, destroyed or non-transform parent counts as none and detaches.
    Transform* newParent = dynamic_pptr_cast<Transform>(NativeObjectFromManagedIfExists(parent));
    // The world pose is kept, so the local position, rotation and scale are what change to suit
    // the new parent. The result of SetParent is not passed on; a script can read the parent back
    // to see whether it changed.
    transform.SetParent(newParent, Transform::kWorldPoseStays);
}

extern "C" MonoObject* Transform_CUSTOM_get_root(MonoObject* self)
{
    Transform* transform = Self(self);
    // GetRoot returns a reference, so unlike GetParent it has no null case to pass on.
    return transform != nullptr ? GetOrCreateManagedObject(&transform->GetRoot()) : nullptr;
}

extern "C" int Transform_CUSTOM_get_childCount(MonoObject* self)
{
    Transform* transform = Self(self);
    return transform != nullptr ? transform->GetChildrenCount() : 0;
}

extern "C" int Transform_CUSTOM_GetChildCount(MonoObject* self)
{
    Transform* transform = Self(self);
    // Gives the same answer as the childCount property; a change to one has to be made in the
    // other too.
    return transform != nullptr ? transform->GetChildrenCount() : 0;
}

extern "C" MonoObject* Transform_CUSTOM_GetChild(MonoObject* self, int index)
{
    Transform* native = Self(self);
    if (native == nullptr)
        return nullptr;
    Transform& transform = *native;
    // With 3 children the indices 0 to 2 pass, while -1 and 3 are refused; with no children every
    // index is refused. The test has to come before GetChild, which gets the index as it is.
    if (index < 0 || index >= transform.GetChildrenCount())
    {
        RecordNivexException("Transform child out of bounds");
        return nullptr;
    }
    return GetOrCreateManagedObject(transform.GetChild(index));
}

extern "C" void Transform_CUSTOM_DetachChildren(MonoObject* self)
{
    Transform* native = Self(self);
    if (native == nullptr)
        return;
    Transform& transform = *native;
    // Takes the first child each time and reads the count again, because a successful
    // SetParent(nullptr) shortens this very list. Stepping an index over it would skip every
    // second child. The loop ends only because each pass removes one entry, by SetParent or by the
    // erase below.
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
    Transform* native = Self(self);
    if (native == nullptr)
        return nullptr;
    Transform& transform = *native;
    // Mono allocates this UTF-8 copy and the caller owns it, so it is freed below, after the
    // search has finished reading it. A null name skips the search and counts as not found.
    char* path = name != nullptr ? mono_string_to_utf8(name) : nullptr;
    Transform* found = path != nullptr ? transform.FindByPath(path) : nullptr;
    if (path != nullptr)
        mono_free(path);
    // Nothing found arrives here as null, so GetOrCreateManagedObject has to accept null.
    return GetOrCreateManagedObject(found);
}

extern "C" mono_bool Transform_CUSTOM_IsChildOf(MonoObject* self, MonoObject* parent)
{
    Transform* native = Self(self);
    if (native == nullptr)
        return 0;
    Transform& transform = *native;
    // Unlike in set_parent, a null or destroyed parent is an error here: it records its own
    // exception and the answer is 0.
    Transform* ancestor = NativeObjectOrRecord<Transform>(parent);
    return ancestor != nullptr && transform.IsChildOf(*ancestor) ? 1 : 0;
}

extern "C" void Transform_CUSTOM_INTERNAL_CALL_RotateAround(MonoObject* self, const Vector3f* axis, float angle)
{
    if (Transform* transform = Self(self))
        transform->RotateAround(*axis, angle);
}

extern "C" void Transform_CUSTOM_INTERNAL_CALL_RotateAroundLocal(MonoObject* self, const Vector3f* axis,
                                                                 float angle)
{
    Transform* native = Self(self);
    if (native == nullptr)
        return;
    Transform& transform = *native;
    // A near-zero axis has no usable direction and normalizing it would divide by almost nothing,
    // so the call changes nothing. The squared length is tested: an axis 0.003 long gives 0.000009
    // and is ignored, one 0.004 long gives 0.000016 and turns.
    if (SqrMagnitude(*axis) <= kAxisEpsilon)
        return;
    Quaternionf turn;
    turn.SetAxisAngle(Vector3f::Normalize(*axis), angle);
    // The turn stands on the left, so it applies after the present local rotation and its axis is
    // read in the parent's space, not in the transform's own. Normalizing the product keeps
    // rounding errors from building up when a script calls this every frame.
    transform.SetLocalRotationUnnormalized(Quaternionf::Normalize(turn * transform.GetLocalRotation()));
}

extern "C" void Transform_CUSTOM_INTERNAL_CALL_LookAt(MonoObject* self, const Vector3f* worldPosition,
                                                      const Vector3f* worldUp)
{
    Transform* native = Self(self);
    if (native == nullptr)
        return;
    Transform& transform = *native;
    // Points from the transform to the target in world space, which is why the result goes to
    // SetRotation and not to the local setter.
    Vector3f direction = *worldPosition - transform.GetPosition();
    Quaternionf rotation(0.0f, 0.0f, 0.0f, 1.0f);
    // A false answer can mean that there is no direction at all, or that no rotation could be
    // built from this direction together with worldUp. The length test below tells the two apart.
    if (!QuaternionFromLookDirection(direction, *worldUp, rotation))
    {
        float length = Magnitude(direction);
        // Looking at its own position has no direction: keep the rotation.
        if (length <= kAxisEpsilon)
            return;
        Matrix3x3f turn;
        // Turns the forward axis +Z straight onto the direction and leaves worldUp out, so the
        // roll about the view line is whatever this turn gives. The direction has to be of unit
        // length, and the test above keeps the divisor over 0.00001: (0, 5, 0) becomes (0, 1, 0).
        turn.MakeFromToRotation(Vector3f(0.0f, 0.0f, 1.0f), direction / length);
        rotation = QuaternionFromRotationMatrix(turn);
    }
    transform.SetRotation(rotation);
}

// The registration entries of the bodies above (written from the manifest).
#include "Runtime/Export/Generated/Transform.entries.inc"
