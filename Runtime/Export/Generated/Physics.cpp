// Internal-call bodies of the physics queries and settings, rigidbodies,
// colliders, physic materials, constant forces, character controllers,
// wheels and joints.

#include <cmath>
#include <cstddef>
#include <cstring>
#include <vector>

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Dynamics/CharacterController.h"
#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Dynamics/D6Joints.h"
#include "Runtime/Dynamics/ConstantForce.h"
#include "Runtime/Dynamics/Joint.h"
#include "Runtime/Dynamics/MeshCollider.h"
#include "Runtime/Dynamics/PhysicMaterial.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/PrimitiveColliders.h"
#include "Runtime/Dynamics/RaycastCollider.h"
#include "Runtime/Dynamics/RaycastHit.h"
#include "Runtime/Dynamics/WheelCollider.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Intersection.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoObjectBridge.h"
#include "Runtime/Utilities/LogAssert.h"

// The hit record crosses as 48 bytes on x86-64: five words of numbers, the
// barycentric pair, then the collider reference at 40.
static_assert(sizeof(RaycastHit) == 48, "RaycastHit crosses as 48 bytes");
// The numbers end exactly where the reference begins: distance takes 28 to 32 and the barycentric
// pair 32 to 40, which is a multiple of 8, so no padding comes before the pointer. This pins the
// native side; RaycastHitClass compares the managed side with the same offsets.
static_assert(offsetof(RaycastHit, distance) == 28 && offsetof(RaycastHit, barycentric) == 32 &&
                  offsetof(RaycastHit, collider) == 40,
              "RaycastHit fields sit where the managed record has them");

namespace
{
// Comes to 40, the bytes in front of the collider. Copies of this size carry the numbers of a hit
// and stop short of the pointer, which means a native object on one side and a managed reference
// on the other.
const int kHitNumbersSize = int(offsetof(RaycastHit, collider));

// Gives the byte offset of a field within the bare value, or -1 when the class has no field of
// that name. Mono counts from the start of the boxed object, whose header is two pointers, 16
// bytes on a 64-bit build: a reported 28 becomes 12. As -1 equals none of the expected offsets, an
// absent field fails the layout check just like a moved one.
int FieldOffset(MonoClass* klass, const char* name)
{
    MonoClassField* field = mono_class_get_field_from_name(klass, name);
    // Value-type field offsets include the object header.
    return field != nullptr ? int(mono_field_get_offset(field)) - int(sizeof(void*) * 2) : -1;
}

// The managed RaycastHit class once its layout has been checked against the
// native record; null (and an error logged once) when it differs.
MonoClass* RaycastHitClass()
{
    // These remember the class last accepted and the one last refused, by pointer. A known class
    // is answered without another layout check, and a different class pointer is checked afresh.
    // Remembering the refused one is what keeps the error from being logged again at every query.
    static MonoClass* checked = nullptr;
    static MonoClass* refused = nullptr;
    MonoManager* manager = MonoManagerInstanceIfExists();
    MonoClass* klass = manager != nullptr ? manager->FindEngineClass("RaycastHit", true) : nullptr;
    // A null class, because there is no manager or the lookup found nothing, is returned as null
    // without an error. An accepted class leaves here too.
    if (klass == nullptr || klass == checked)
        return klass;
    if (klass == refused)
        return nullptr;
    uint32_t alignment = 0;
    // The total size and six field offsets must agree. Hits are written as raw bytes, so a managed
    // record with a shifted field would receive wrong numbers, or number bits where the collector
    // expects a reference. The chain stops at the first difference.
    bool expected = mono_class_value_size(klass, &alignment) == int(sizeof(RaycastHit)) &&
                    FieldOffset(klass, "m_Point") == 0 && FieldOffset(klass, "m_Normal") == 12 &&
                    FieldOffset(klass, "m_FaceID") == 24 && FieldOffset(klass, "m_Distance") == 28 &&
                    FieldOffset(klass, "m_UV") == 32 && FieldOffset(klass, "m_Collider") == 40;
    if (!expected)
    {
        ErrorString("The managed RaycastHit does not have the layout the engine fills");
        refused = klass;
        return nullptr;
    }
    checked = klass;
    return klass;
}

// A direction the queries can normalise: a finite length above 1e-5 (a NaN
// length fails the comparison and counts as too short).
bool UsableDirection(const Vector3f& direction, Vector3f& normalised)
{
    // One length serves both the test and the division: (3, 0, 4) has length 5 and becomes (0.6,
    // 0, 0.8), while the zero vector is refused. normalised is written on success alone, so a
    // caller must not use it after a false result.
    float length = Magnitude(direction);
    if (!(length > 0.00001f) || !std::isfinite(length))
        return false;
    normalised = direction / length;
    return true;
}

// Tests the components one by one instead of the length. A length would overflow for a far but
// finite position: the square of 1e20 lies beyond the range of a float.
bool Finite(const Vector3f& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// The native struct declares a collider pointer at this place, while the managed record holds a
// reference there, so the bytes are copied without treating one type as the other. It is a plain
// store that the garbage collector is not told about. That suits a record on the stack; a slot in
// a heap array goes through the write barrier, as in HitArray.
void StoreCollider(RaycastHit* managedHit, MonoObject* collider)
{
    std::memcpy(reinterpret_cast<char*>(managedHit) + offsetof(RaycastHit, collider), &collider, sizeof(collider));
}

// Writes a native hit into a managed record on the stack: the numbers, then
// the collider's wrapper in place of the native pointer.
void WriteHit(RaycastHit* managedHit, const RaycastHit& hit)
{
    // Copies the first 40 bytes only, so the native collider pointer never appears in the script's
    // record. The cast to void* marks the raw copy of a class object as intended.
    std::memcpy(static_cast<void*>(managedHit), &hit, size_t(kHitNumbersSize));
    StoreCollider(managedHit, hit.collider != nullptr ? GetOrCreateManagedObject(hit.collider) : nullptr);
}

// A new managed array of the hits, filled element by element; a native
// pointer never sits in a reference slot of it.
MonoArray* HitArray(const RaycastHit* hits, size_t count)
{
    // Without an accepted class there is no array at all and the result is null. With a count of 0
    // the result is an empty array and hits is never read, which lets callers pass a null pointer
    // for a refused query.
    MonoClass* klass = RaycastHitClass();
    if (klass == nullptr)
        return nullptr;
    MonoArray* array = mono_array_new(mono_domain_get(), klass, uintptr_t(count));
    for (size_t i = 0; i < count; ++i)
    {
        char* element = mono_array_addr_with_size(array, int(sizeof(RaycastHit)), uintptr_t(i));
        // Only the numbers are copied here. Mono hands out new arrays zeroed, so the reference
        // slot stays null while the wrapper is fetched, and a collection in between finds null
        // there and not a native pointer.
        std::memcpy(element, &hits[i], size_t(kHitNumbersSize));
        MonoObject* collider = hits[i].collider != nullptr ? GetOrCreateManagedObject(hits[i].collider) : nullptr;
        // The element lies on the managed heap, so the reference is stored through the write
        // barrier, which tells a generational collector about the new link. A plain memory copy
        // would leave it unaware that the array now refers to the wrapper.
        mono_gc_wbarrier_generic_store(element + offsetof(RaycastHit, collider), collider);
    }
    return array;
}

// Lets the result of a query be passed on directly. data() of an empty vector may be null, which
// does no harm since the other overload reads nothing when the count is 0.
MonoArray* HitArray(const std::vector<RaycastHit>& hits) { return HitArray(hits.data(), hits.size()); }

// Keeps null as null, so a script sees a null reference where the engine has no object, for
// example for a collider without a material.
MonoObject* Wrapper(Object* object) { return object != nullptr ? GetOrCreateManagedObject(object) : nullptr; }

// Turns an optional argument, here a material, into its native object. It goes through a PPtr and
// not through NativeObjectOrRecord, which the calls use for the object they are made on.
template <class T>
T* Resolve(MonoObject* managed)
{
    return PPtrOfWrapper<T>(managed).Dereference();
}

// Asks for the manager anew at every call and never creates one. The result may be null, so the
// callers test it before use.
PhysicsManager* Manager() { return GetPhysicsManagerIfExists(); }
} // namespace

// ---- Physics ----

extern "C" void Physics_CUSTOM_INTERNAL_get_gravity(Vector3f* value)
{
    // The result is written in either case, as the zero vector when there is no manager. The
    // getters of components further down differ: they leave the caller's vector untouched when
    // their object does not convert.
    PhysicsManager* manager = Manager();
    *value = manager != nullptr ? manager->GetGravity() : Vector3f(0, 0, 0);
}

extern "C" void Physics_CUSTOM_INTERNAL_set_gravity(const Vector3f* value)
{
    if (PhysicsManager* manager = Manager())
        manager->SetGravity(*value);
}

// Getter and Setter are pasted as method names and name becomes part of the exported function
// names. Without a manager, reading gives 0 and writing does nothing.
#define PHYSICS_FLOAT_SETTING(name, Getter, Setter)                                                                   \
    extern "C" float Physics_CUSTOM_get_##name()                                                                     \
    {                                                                                                                \
        PhysicsManager* manager = Manager();                                                                         \
        return manager != nullptr ? manager->Getter() : 0.0f;                                                        \
    }                                                                                                                \
    extern "C" void Physics_CUSTOM_set_##name(float value)                                                           \
    {                                                                                                                \
        if (PhysicsManager* manager = Manager())                                                                     \
            manager->Setter(value);                                                                                  \
    }

// These values belong to the physics manager. Rigidbodies have calls of their own for
// sleepVelocity, sleepAngularVelocity and maxAngularVelocity further down, which address a single
// body.
PHYSICS_FLOAT_SETTING(minPenetrationForPenalty, GetMinPenetrationForPenalty, SetMinPenetrationForPenalty)
PHYSICS_FLOAT_SETTING(bounceThreshold, GetBounceThreshold, SetBounceThreshold)
PHYSICS_FLOAT_SETTING(sleepVelocity, GetSleepVelocity, SetSleepVelocity)
PHYSICS_FLOAT_SETTING(sleepAngularVelocity, GetSleepAngularVelocity, SetSleepAngularVelocity)
PHYSICS_FLOAT_SETTING(maxAngularVelocity, GetMaxAngularVelocity, SetMaxAngularVelocity)
#undef PHYSICS_FLOAT_SETTING

extern "C" int Physics_CUSTOM_get_solverIterationCount()
{
    // Written out by hand because the macro above deals in floats and this count is an integer.
    PhysicsManager* manager = Manager();
    return manager != nullptr ? manager->GetSolverIterationCount() : 0;
}

extern "C" void Physics_CUSTOM_set_solverIterationCount(int count)
{
    if (PhysicsManager* manager = Manager())
        manager->SetSolverIterationCount(count);
}

// Kept for old scripts: there is no penalty force.
extern "C" float Physics_CUSTOM_get_penetrationPenaltyForce() { return 0.0f; }
// The value is dropped, so a script that sets 5 and reads it back still gets 0.
extern "C" void Physics_CUSTOM_set_penetrationPenaltyForce(float) {}

extern "C" mono_bool Physics_CUSTOM_INTERNAL_CALL_Internal_Raycast(const Vector3f* origin, const Vector3f* direction,
                                                                   RaycastHit* hit, float distance, int layerMask)
{
    // The collider is cleared before any test, so on each path that returns false the script finds
    // no collider instead of what the record held before. The numbers in the record are not
    // cleared and mean nothing after a false result.
    StoreCollider(hit, nullptr);
    Vector3f unit;
    PhysicsManager* manager = Manager();
    // The order matters: UsableDirection fills unit, which the cast below needs, and is reached
    // only with a manager. The distance is refused as NaN alone; an infinite one passes, so a ray
    // without an end is allowed. The origin must be finite in each component.
    if (manager == nullptr || !UsableDirection(*direction, unit) || std::isnan(distance) || !Finite(*origin))
        return false;
    // The query fills a native record first, and the script's record is written only after a hit.
    // In this way a native pointer is never visible to the script, not even for a moment.
    RaycastHit found;
    if (!manager->Raycast(Ray(*origin, unit), distance, found, layerMask))
        return false;
    WriteHit(hit, found);
    return true;
}

extern "C" mono_bool Physics_CUSTOM_INTERNAL_CALL_Internal_RaycastTest(const Vector3f* origin,
                                                                       const Vector3f* direction, float distance,
                                                                       int layerMask)
{
    Vector3f unit;
    PhysicsManager* manager = Manager();
    // The same conditions as in Internal_Raycast, so both calls refuse the same rays. With no
    // record to fill, this one spares the lookup of the collider's wrapper.
    if (manager == nullptr || !UsableDirection(*direction, unit) || std::isnan(distance) || !Finite(*origin))
        return false;
    return manager->RaycastTest(Ray(*origin, unit), distance, layerMask);
}

extern "C" MonoArray* Physics_CUSTOM_INTERNAL_CALL_RaycastAll(const Vector3f* origin, const Vector3f* direction,
                                                              float distance, int layerMask)
{
    Vector3f unit;
    PhysicsManager* manager = Manager();
    // A ray that can't be cast gives an empty array, so a script can loop over the result without
    // a special case. Null comes back only if HitArray finds no usable RaycastHit class.
    if (manager == nullptr || !UsableDirection(*direction, unit) || std::isnan(distance) || !Finite(*origin))
        return HitArray(nullptr, 0);
    return HitArray(manager->RaycastAll(Ray(*origin, unit), distance, layerMask));
}

extern "C" mono_bool Physics_CUSTOM_INTERNAL_CALL_Internal_CapsuleCast(const Vector3f* point1, const Vector3f* point2,
                                                                       float radius, const Vector3f* direction,
                                                                       RaycastHit* hit, float distance, int layerMask)
{
    // As with the ray cast, the collider is cleared ahead of the tests, so a refused or
    // unsuccessful cast leaves none behind.
    StoreCollider(hit, nullptr);
    Vector3f unit;
    PhysicsManager* manager = Manager();
    // Besides the conditions of a ray, both end points and the radius must be finite. An infinite
    // distance is allowed while an infinite radius is not. The sign of the radius is not looked at
    // here.
    if (manager == nullptr || !UsableDirection(*direction, unit) || std::isnan(distance) || !std::isfinite(radius) ||
        !Finite(*point1) || !Finite(*point2))
        return false;
    RaycastHit found;
    if (!manager->CapsuleCast(*point1, *point2, radius, unit, found, distance, layerMask))
        return false;
    WriteHit(hit, found);
    return true;
}

extern "C" MonoArray* Physics_CUSTOM_INTERNAL_CALL_CapsuleCastAll(const Vector3f* point1, const Vector3f* point2,
                                                                  float radius, const Vector3f* direction,
                                                                  float distance, int layerMask)
{
    Vector3f unit;
    PhysicsManager* manager = Manager();
    // Must stay in step with the conditions of the single capsule cast, or the two would disagree
    // on which capsules are valid. Here a refused capsule gives an empty array.
    if (manager == nullptr || !UsableDirection(*direction, unit) || std::isnan(distance) || !std::isfinite(radius) ||
        !Finite(*point1) || !Finite(*point2))
        return HitArray(nullptr, 0);
    return HitArray(manager->CapsuleCastAll(*point1, *point2, radius, unit, distance, layerMask));
}

extern "C" MonoArray* Physics_CUSTOM_INTERNAL_CALL_OverlapSphere(const Vector3f* position, float radius, int layerMask)
{
    // The element type of the result is looked up first, since no array can be made without it;
    // null is the answer then. It is the class for Collider itself, so colliders of different
    // kinds fit into one array.
    MonoManager* mono = MonoManagerInstanceIfExists();
    MonoClass* colliderClass = mono != nullptr ? mono->GetManagedClassForClassID(Collider::kClassID) : nullptr;
    if (colliderClass == nullptr)
        return nullptr;
    // An empty list that outlives the call, so found can refer to it when the query is refused.
    // The refused query then takes the same path as one that touches nothing, and both give an
    // empty array.
    static const std::vector<Collider*> none;
    PhysicsManager* manager = Manager();
    const std::vector<Collider*>& found = manager != nullptr && std::isfinite(radius) && Finite(*position)
                                              ? manager->OverlapSphere(*position, radius, layerMask)
                                              : none;
    // The array has its final length from the start, one slot for each collider found.
    // mono_array_setref stores the wrapper together with the write barrier that a reference on the
    // managed heap needs.
    MonoArray* array = mono_array_new(mono_domain_get(), colliderClass, uintptr_t(found.size()));
    for (size_t i = 0; i < found.size(); ++i)
        mono_array_setref(array, i, Wrapper(found[i]));
    return array;
}

extern "C" mono_bool Physics_CUSTOM_INTERNAL_CALL_CheckSphere(const Vector3f* position, float radius, int layerMask)
{
    PhysicsManager* manager = Manager();
    // The tests stand before the call, so the manager never sees a NaN or infinite sphere. Such a
    // sphere is reported as touching nothing.
    return manager != nullptr && std::isfinite(radius) && Finite(*position) &&
           manager->CheckSphere(*position, radius, layerMask);
}

extern "C" mono_bool Physics_CUSTOM_INTERNAL_CALL_CheckCapsule(const Vector3f* start, const Vector3f* end, float radius,
                                                               int layerMask)
{
    PhysicsManager* manager = Manager();
    // Follows CheckSphere, with both ends of the capsule tested. There is no direction or distance
    // to check, as the capsule stands still.
    return manager != nullptr && std::isfinite(radius) && Finite(*start) && Finite(*end) &&
           manager->CheckCapsule(*start, *end, radius, layerMask);
}

extern "C" void Physics_CUSTOM_IgnoreCollision(MonoObject* collider1, MonoObject* collider2, mono_bool ignore)
{
    // The first collider is converted and tested before the second is looked at. If it fails the
    // call ends there, so a call with two bad arguments deals with one of them.
    Collider* a = NativeObjectOrRecord<Collider>(collider1);
    if (a == nullptr)
        return;
    Collider* b = NativeObjectOrRecord<Collider>(collider2);
    if (b == nullptr)
        return;
    if (PhysicsManager* manager = Manager())
        manager->IgnoreCollision(*a, *b, ignore != 0);
}

extern "C" void Physics_CUSTOM_IgnoreLayerCollision(int layer1, int layer2, mono_bool ignore)
{
    // The layer numbers are passed on as they come; this call tests no range. Any value of ignore
    // but 0 switches the ignoring on, and 0 switches it off again.
    if (PhysicsManager* manager = Manager())
        manager->IgnoreLayerCollision(layer1, layer2, ignore != 0);
}

extern "C" mono_bool Physics_CUSTOM_GetIgnoreLayerCollision(int layer1, int layer2)
{
    PhysicsManager* manager = Manager();
    // Without a manager the answer is false, the same as for two layers that do collide.
    return manager != nullptr && manager->GetIgnoreLayerCollision(layer1, layer2);
}

// ---- RaycastHit ----

// The collider converts without an exception: null or a non-collider is none.
extern "C" void RaycastHit_CUSTOM_INTERNAL_CALL_CalculateRaycastTexCoord(MonoObject* collider, const Vector2f* uv,
                                                                         const Vector3f* /*point*/, int face,
                                                                         int textureIndex, Vector2f* value)
{
    // This takes the hit's collider as an argument and not as the object called on, so it avoids
    // NativeObjectOrRecord. The null it may get is handed on, and CalculateRaycastTexCoord has to
    // cope with it. value is written in each case. The hit point is part of the signature but is
    // not used.
    Collider* native = dynamic_pptr_cast<Collider>(NativeObjectFromManagedIfExists(collider));
    *value = CalculateRaycastTexCoord(native, *uv, face, textureIndex);
}

// ---- Rigidbody ----


extern "C" void Rigidbody_CUSTOM_INTERNAL_get_velocity(MonoObject* managed, Vector3f* value)
{
    // The body calls below repeat this shape. Structs come back through the pointer, and when the
    // wrapper does not convert nothing is written, so the caller's variable keeps its earlier
    // content.
    if (Rigidbody* self = NativeObjectOrRecord<Rigidbody>(managed))
        *value = self->GetVelocity();
}
extern "C" void Rigidbody_CUSTOM_INTERNAL_set_velocity(MonoObject* managed, const Vector3f* value)
{
    // The vector is handed over as given; no test for finite components takes place here, unlike
    // in the ConstantForce setters.
    if (Rigidbody* self = NativeObjectOrRecord<Rigidbody>(managed))
        self->SetVelocity(*value);
}

extern "C" void Rigidbody_CUSTOM_INTERNAL_get_angularVelocity(MonoObject* managed, Vector3f* value)
{
    if (Rigidbody* self = NativeObjectOrRecord<Rigidbody>(managed))
        *value = self->GetAngularVelocity();
}
extern "C" void Rigidbody_CUSTOM_INTERNAL_set_angularVelocity(MonoObject* managed, const Vector3f* value)
{
    if (Rigidbody* self = NativeObjectOrRecord<Rigidbody>(managed))
        self->SetAngularVelocity(*value);
}

extern "C" float Rigidbody_CUSTOM_get_drag(MonoObject* managed)
{
    Rigidbody* self = NativeObjectOrRecord<Rigidbody>(managed);
    // A number is returned by value, so something must be returned even when the wrapper does not
    // convert. That is 0, which a script can't tell from a real drag of 0 by the value alone.
    return self != nullptr ? float(self->GetDrag()) : float(0);
}
extern "C" void Rigidbody_CUSTOM_set_drag(MonoObject* managed, float value)
{
    if (Rigidbody* self = NativeObjectOrRecord<Rigidbody>(managed))
        self->SetDrag(value);
}

extern "C" float Rigidbody_CUSTOM_get_angularDrag(MonoObject* managed)
{
    Rigidbody* self = NativeObjectOrRecord<Rigidbody>(managed);
    return self != nullptr ? float(self->GetAngularDrag()) : float(0);
}
extern "C" void Rigidbody_CUSTOM_set_angularDrag(MonoObject* managed, float value)
{
    if (Rigidbody* self = NativeObjectOrRecord<Rigidbody>(managed))
        self->SetAngularDrag(value);
}

extern "C" float Rigidbody_CUSTOM_get_mass(MonoObject* managed)
{
    Rigidbody* self = NativeObjectOrRecord<Rigidbody>(managed);
    return self != nullptr ? float(self->GetMass()) : float(0);
}
extern "C" void Rigidbody_CUSTOM_set_mass(MonoObject* managed, float value)
{
    if (Rigidbody* self = NativeObjectOrRecord<Rigidbody>(managed))
        self->SetMass(value);
}

extern "C" float Rigidbody_CUSTOM_get_sleepVelocity(MonoObject* managed)
{
    // Reads the threshold of this one body. The property of the same name on Physics reads the
    // manager's value instead.
    Rigidbody* self = NativeObjectOrRecord<Rigidbody>(managed);
    return self != nullptr ? float(self->GetSleepVelocity()) : float(0);
}
extern "C" void Rigidbody_CUSTOM_set_sleepVelocity(MonoObject* managed, float value)
{
    if (Rigidbody* self = NativeObjectOrRecord<Rigidbody>(managed))
        self->SetSleepVelocity(value);
}

extern "C" float Rigidbody_CUSTOM_get_sleepAngularVelocity(MonoObject* managed)
{
    Rigidbody* self = NativeObjectOrRecord<Rigidbody>(managed);
    return self != nullptr ? float(self->GetSleepAngularVelocity()) : float(0);
}
extern "C" void Rigidbody_CUSTOM_set_sleepAngularVelocity(MonoObject* managed, float value)
{
    if (Rigidbody* self = NativeObjectOrRecord<Rigidbody>(managed))
        self->SetSleepAngularVelocity(value);
}

extern "C" int Rigidbody_CUSTOM_get_solverIterationCount(MonoObject* managed)
{
    Rigidbody* self = NativeObjectOrRecord<Rigidbody>(managed);
    // This too has a namesake on Physics; the number here is that of the single body.
    return self != nullptr ? self->GetSolverIterationCount() : 0;
}
extern "C" void Rigidbody_CUSTOM_set_solverIterationCount(MonoObject* managed, int value)
{
    if (Rigidbody* self = NativeObjectOrRecord<Rigidbody>(managed))
        self->SetSolverIterationCount(value);
}

extern "C" float Rigidbody_CUSTOM_get_maxAngularVelocity(MonoObject* managed)
{
    Rigidbody* self = NativeObjectOrRecord<Rigidbody>(managed);
    return self != nullptr ? float(self->GetMaxAngularVelocity()) : float(0);
}
extern "C" void Rigidbody_CUSTOM_set_maxAngularVelocity(MonoObject* managed, float value)
{
    if (Rigidbody* self = NativeObjectOrRecord<Rigidbody>(managed))
        self->SetMaxAngularVelocity(value);
}

extern "C" mono_bool Rigidbody_CUSTOM_get_useGravity(MonoObject* managed)
{
    Rigidbody* self = NativeObjectOrRecord<Rigidbody>(managed);
    // The conversion from bool gives exactly 0 or 1. In the other direction the setters compare
    // with 0, so an integer such as 2 arrives as true and never reaches the body as a number.
    return self != nullptr ? mono_bool(self->GetUseGravity()) : mono_bool(0);
}
extern "C" void Rigidbody_CUSTOM_set_useGravity(MonoObject* managed, mono_bool value)
{
    if (Rigidbody* self = NativeObjectOrRecord<Rigidbody>(managed))
        self->SetUseGravity(value != 0);
}

extern "C" mono_bool Rigidbody_CUSTOM_get_isKinematic(MonoObject* managed)
{
    Rigidbody* self = NativeObjectOrRecord<Rigidbody>(managed);
    return self != nullptr ? mono_bool(self->GetIsKinematic()) : mono_bool(0);
}
extern "C" void Rigidbody_CUSTOM_set_isKinematic(MonoObject* managed, mono_bool value)
{
    if (Rigidbody* self = NativeObjectOrRecord<Rigidbody>(managed))
        self->SetIsKinematic(value != 0);
}

extern "C" mono_bool Rigidbody_CUSTOM_get_freezeRotation(MonoObject* managed)
{
    Rigidbody* self = NativeObjectOrRecord<Rigidbody>(managed);
    return self != nullptr ? mono_bool(self->GetFreezeRotation()) : mono_bool(0);
}
extern "C" void Rigidbody_CUSTOM_set_freezeRotation(MonoObject* managed, mono_bool value)
{
    if (Rigidbody* self = NativeObjectOrRecord<Rigidbody>(managed))
        self->SetFreezeRotation(value != 0);
}

extern "C" mono_bool Rigidbody_CUSTOM_get_detectCollisions(MonoObject* managed)
{
    Rigidbody* self = NativeObjectOrRecord<Rigidbody>(managed);
    return self != nullptr ? mono_bool(self->GetDetectCollisions()) : mono_bool(0);
}
extern "C" void Rigidbody_CUSTOM_set_detectCollisions(MonoObject* managed, mono_bool value)
{
    if (Rigidbody* self = NativeObjectOrRecord<Rigidbody>(managed))
        self->SetDetectCollisions(value != 0);
}

extern "C" mono_bool Rigidbody_CUSTOM_get_useConeFriction(MonoObject* managed)
{
    Rigidbody* self = NativeObjectOrRecord<Rigidbody>(managed);
    return self != nullptr ? mono_bool(self->GetUseConeFriction()) : mono_bool(0);
}
extern "C" void Rigidbody_CUSTOM_set_useConeFriction(MonoObject* managed, mono_bool value)
{
    if (Rigidbody* self = NativeObjectOrRecord<Rigidbody>(managed))
        self->SetUseConeFriction(value != 0);
}

extern "C" int Rigidbody_CUSTOM_get_constraints(MonoObject* managed)
{
    // The constraints cross as one plain integer, with no masking in either direction.
    // freezeRotation above is a separate entry with its own accessors on the body.
    Rigidbody* self = NativeObjectOrRecord<Rigidbody>(managed);
    return self != nullptr ? int(self->GetConstraints()) : int(0);
}
extern "C" void Rigidbody_CUSTOM_set_constraints(MonoObject* managed, int value)
{
    if (Rigidbody* self = NativeObjectOrRecord<Rigidbody>(managed))
        self->SetConstraints(value);
}

extern "C" int Rigidbody_CUSTOM_get_collisionDetectionMode(MonoObject* managed)
{
    // The mode is an enum on the managed side and crosses as its integer. A script can cast any
    // number to the enum, so SetCollisionDetectionMode may receive a value outside the named ones.
    Rigidbody* self = NativeObjectOrRecord<Rigidbody>(managed);
    return self != nullptr ? int(self->GetCollisionDetectionMode()) : int(0);
}
extern "C" void Rigidbody_CUSTOM_set_collisionDetectionMode(MonoObject* managed, int value)
{
    if (Rigidbody* self = NativeObjectOrRecord<Rigidbody>(managed))
        self->SetCollisionDetectionMode(value);
}

extern "C" int Rigidbody_CUSTOM_get_interpolation(MonoObject* managed)
{
    Rigidbody* self = NativeObjectOrRecord<Rigidbody>(managed);
    return self != nullptr ? int(self->GetInterpolation()) : 0;
}
extern "C" void Rigidbody_CUSTOM_set_interpolation(MonoObject* managed, int value)
{
    // The cast keeps the low 8 bits: 1 stays 1, but 256 becomes 0 and -1 becomes 255. The other
    // mode setters of the body pass the full integer.
    if (Rigidbody* self = NativeObjectOrRecord<Rigidbody>(managed))
        self->SetInterpolation(uint8_t(value));
}

extern "C" void Rigidbody_CUSTOM_INTERNAL_get_centerOfMass(MonoObject* managed, Vector3f* value)
{
    if (Rigidbody* self = NativeObjectOrRecord<Rigidbody>(managed))
        *value = self->GetCenterOfMass();
}
extern "C" void Rigidbody_CUSTOM_INTERNAL_set_centerOfMass(MonoObject* managed, const Vector3f* value)
{
    if (Rigidbody* self = NativeObjectOrRecord<Rigidbody>(managed))
        self->SetCenterOfMass(*value);
}

extern "C" void Rigidbody_CUSTOM_INTERNAL_get_worldCenterOfMass(MonoObject* managed, Vector3f* value)
{
    // There is a getter alone for the world position of the centre of mass. To move the centre, a
    // script sets centerOfMass.
    if (Rigidbody* self = NativeObjectOrRecord<Rigidbody>(managed))
        *value = self->GetWorldCenterOfMass();
}

extern "C" void Rigidbody_CUSTOM_INTERNAL_get_inertiaTensorRotation(MonoObject* managed, Quaternionf* value)
{
    // The inertia tensor is split into two properties: this rotation and the vector that follows.
    // They are read and set by separate calls, so a script that changes both does so in two steps.
    // A quaternion crosses through a pointer like a vector.
    if (Rigidbody* self = NativeObjectOrRecord<Rigidbody>(managed))
        *value = self->GetInertiaTensorRotation();
}
extern "C" void Rigidbody_CUSTOM_INTERNAL_set_inertiaTensorRotation(MonoObject* managed, const Quaternionf* value)
{
    if (Rigidbody* self = NativeObjectOrRecord<Rigidbody>(managed))
        self->SetInertiaTensorRotation(*value);
}

extern "C" void Rigidbody_CUSTOM_INTERNAL_get_inertiaTensor(MonoObject* managed, Vector3f* value)
{
    if (Rigidbody* self = NativeObjectOrRecord<Rigidbody>(managed))
        *value = self->GetInertiaTensor();
}
extern "C" void Rigidbody_CUSTOM_INTERNAL_set_inertiaTensor(MonoObject* managed, const Vector3f* value)
{
    if (Rigidbody* self = NativeObjectOrRecord<Rigidbody>(managed))
        self->SetInertiaTensor(*value);
}

extern "C" void Rigidbody_CUSTOM_INTERNAL_get_position(MonoObject* managed, Vector3f* value)
{
    // The property is bound to GetPosition and SetPosition. MovePosition further down is a native
    // call of its own, so the two ways of moving a body must not be merged here.
    if (Rigidbody* self = NativeObjectOrRecord<Rigidbody>(managed))
        *value = self->GetPosition();
}
extern "C" void Rigidbody_CUSTOM_INTERNAL_set_position(MonoObject* managed, const Vector3f* value)
{
    if (Rigidbody* self = NativeObjectOrRecord<Rigidbody>(managed))
        self->SetPosition(*value);
}

extern "C" void Rigidbody_CUSTOM_INTERNAL_get_rotation(MonoObject* managed, Quaternionf* value)
{
    if (Rigidbody* self = NativeObjectOrRecord<Rigidbody>(managed))
        *value = self->GetRotation();
}
extern "C" void Rigidbody_CUSTOM_INTERNAL_set_rotation(MonoObject* managed, const Quaternionf* value)
{
    if (Rigidbody* self = NativeObjectOrRecord<Rigidbody>(managed))
        self->SetRotation(*value);
}

extern "C" void Rigidbody_CUSTOM_INTERNAL_CALL_SetDensity(MonoObject* managed, float density)
{
    if (Rigidbody* self = NativeObjectOrRecord<Rigidbody>(managed))
        self->SetDensity(density);
}

extern "C" void Rigidbody_CUSTOM_INTERNAL_CALL_AddForce(MonoObject* managed, const Vector3f* force, int mode)
{
    // mode is the managed force mode as a plain integer. It goes to the body unchanged, as in the
    // other calls that add a force or a torque.
    if (Rigidbody* self = NativeObjectOrRecord<Rigidbody>(managed))
        self->AddForce(*force, mode);
}

extern "C" void Rigidbody_CUSTOM_INTERNAL_CALL_AddRelativeForce(MonoObject* managed, const Vector3f* force, int mode)
{
    if (Rigidbody* self = NativeObjectOrRecord<Rigidbody>(managed))
        self->AddRelativeForce(*force, mode);
}

extern "C" void Rigidbody_CUSTOM_INTERNAL_CALL_AddTorque(MonoObject* managed, const Vector3f* force, int mode)
{
    // The vector is a torque although the parameter is called force. The four calls from AddForce
    // to AddRelativeTorque share one signature and differ in the native method they reach, so a
    // mix-up between them would still compile.
    if (Rigidbody* self = NativeObjectOrRecord<Rigidbody>(managed))
        self->AddTorque(*force, mode);
}

extern "C" void Rigidbody_CUSTOM_INTERNAL_CALL_AddRelativeTorque(MonoObject* managed, const Vector3f* force, int mode)
{
    if (Rigidbody* self = NativeObjectOrRecord<Rigidbody>(managed))
        self->AddRelativeTorque(*force, mode);
}

extern "C" void Rigidbody_CUSTOM_INTERNAL_CALL_AddForceAtPosition(MonoObject* managed, const Vector3f* force,
                                                                  const Vector3f* position, int mode)
{
    // Two vectors of the same type stand side by side, the force first and the position second.
    // The compiler would not notice if they were swapped.
    if (Rigidbody* self = NativeObjectOrRecord<Rigidbody>(managed))
        self->AddForceAtPosition(*force, *position, mode);
}
extern "C" void Rigidbody_CUSTOM_INTERNAL_CALL_AddExplosionForce(MonoObject* managed, float force,
                                                                 const Vector3f* position, float radius,
                                                                 float upwardsModifier, int mode)
{
    // Here the force is a single number, not a vector: the direction follows from where the body
    // lies relative to the given position. Radius, upwards modifier and mode are passed on
    // unchecked.
    if (Rigidbody* self = NativeObjectOrRecord<Rigidbody>(managed))
        self->AddExplosionForce(force, *position, radius, upwardsModifier, mode);
}
extern "C" void Rigidbody_CUSTOM_INTERNAL_CALL_ClosestPointOnBounds(MonoObject* managed, const Vector3f* position,
                                                                    Vector3f* result)
{
    // The closest point is worked out by the body itself. The call of the same name on a collider
    // clamps against the world bounds in this source instead.
    if (Rigidbody* self = NativeObjectOrRecord<Rigidbody>(managed))
        *result = self->ClosestPointOnBounds(*position);
}
extern "C" void Rigidbody_CUSTOM_INTERNAL_CALL_GetRelativePointVelocity(MonoObject* managed, const Vector3f* point,
                                                                        Vector3f* result)
{
    // This and GetPointVelocity have the same parameters but reach different native methods, as
    // the point is given in a different space. Nothing is converted here, so the choice of the
    // call decides how the point is read.
    if (Rigidbody* self = NativeObjectOrRecord<Rigidbody>(managed))
        *result = self->GetRelativePointVelocity(*point);
}
extern "C" void Rigidbody_CUSTOM_INTERNAL_CALL_GetPointVelocity(MonoObject* managed, const Vector3f* point,
                                                                Vector3f* result)
{
    if (Rigidbody* self = NativeObjectOrRecord<Rigidbody>(managed))
        *result = self->GetPointVelocity(*point);
}
extern "C" void Rigidbody_CUSTOM_INTERNAL_CALL_MovePosition(MonoObject* managed, const Vector3f* position)
{
    // Bound to the body's MovePosition and not to SetPosition, which serves the position property.
    // MoveRotation and the rotation property are kept apart in the same way.
    if (Rigidbody* self = NativeObjectOrRecord<Rigidbody>(managed))
        self->MovePosition(*position);
}
extern "C" void Rigidbody_CUSTOM_INTERNAL_CALL_MoveRotation(MonoObject* managed, const Quaternionf* rotation)
{
    if (Rigidbody* self = NativeObjectOrRecord<Rigidbody>(managed))
        self->MoveRotation(*rotation);
}
extern "C" void Rigidbody_CUSTOM_INTERNAL_CALL_Sleep(MonoObject* managed)
{
    if (Rigidbody* self = NativeObjectOrRecord<Rigidbody>(managed))
        self->Sleep();
}
extern "C" void Rigidbody_CUSTOM_INTERNAL_CALL_WakeUp(MonoObject* managed)
{
    if (Rigidbody* self = NativeObjectOrRecord<Rigidbody>(managed))
        self->WakeUp();
}
extern "C" mono_bool Rigidbody_CUSTOM_INTERNAL_CALL_IsSleeping(MonoObject* managed)
{
    Rigidbody* self = NativeObjectOrRecord<Rigidbody>(managed);
    // A wrapper that does not convert answers false, so it looks like a body that is awake.
    return self != nullptr && self->IsSleeping();
}

// The direction is tested before `this` is converted: a too short one
// answers even for a destroyed body.
extern "C" mono_bool Rigidbody_CUSTOM_INTERNAL_CALL_SweepTest(MonoObject* managed, const Vector3f* direction,
                                                              RaycastHit* hit, float distance)
{
    // The collider is cleared even before the direction is tested, so a script never finds an old
    // one after a false result.
    StoreCollider(hit, nullptr);
    Vector3f unit;
    if (!UsableDirection(*direction, unit))
        return false;
    Rigidbody* self = NativeObjectOrRecord<Rigidbody>(managed);
    // The distance is looked at after the body has been converted. A NaN distance on a bad wrapper
    // is therefore still treated as a bad wrapper first. An infinite distance is allowed.
    if (self == nullptr || std::isnan(distance))
        return false;
    RaycastHit found;
    if (!self->SweepTest(unit, distance, found))
        return false;
    WriteHit(hit, found);
    return true;
}

extern "C" MonoArray* Rigidbody_CUSTOM_INTERNAL_CALL_SweepTestAll(MonoObject* managed, const Vector3f* direction,
                                                                  float distance)
{
    Vector3f unit;
    // There are three early ends. A direction that is too short gives an empty array without
    // touching the body, a wrapper that does not convert gives null, and a NaN distance on a good
    // body gives an empty array again. A script that goes on after a failed conversion must expect
    // the null.
    if (!UsableDirection(*direction, unit))
        return HitArray(nullptr, 0);
    Rigidbody* self = NativeObjectOrRecord<Rigidbody>(managed);
    if (self == nullptr)
        return nullptr;
    if (std::isnan(distance))
        return HitArray(nullptr, 0);
    return HitArray(self->SweepTestAll(unit, distance));
}

// ---- Collider ----

extern "C" mono_bool Collider_CUSTOM_INTERNAL_CALL_Internal_Raycast(MonoObject* managed, const Ray* ray, RaycastHit* hit,
                                                                    float distance)
{
    // Only this one collider is tested, and the ray comes as a single struct with origin and
    // direction. The clearing comes first here too, for the sake of the paths that return false.
    StoreCollider(hit, nullptr);
    Collider* self = NativeObjectOrRecord<Collider>(managed);
    Vector3f unit;
    // Here the wrapper is converted before the direction is tested, the reverse of SweepTest. A
    // bad wrapper is therefore noticed even when the ray has no usable direction. unit is filled
    // by the last of the tests, so it is set whenever the code goes on.
    if (self == nullptr || std::isnan(distance) || !Finite(ray->origin) || !UsableDirection(ray->direction, unit))
        return false;
    RaycastHit found;
    if (!self->Raycast(Ray(ray->origin, unit), distance, found))
        return false;
    // WriteHit is not used, because it would fetch a wrapper for the collider in the native hit.
    // The numbers are copied in the same way, up to the 40th byte.
    std::memcpy(static_cast<void*>(hit), &found, size_t(kHitNumbersSize));
    // The very wrapper that asked, not a fresh lookup.
    StoreCollider(hit, managed);
    return true;
}

extern "C" void Collider_CUSTOM_INTERNAL_get_bounds(MonoObject* managed, AABB* value)
{
    // The box is copied out as a whole through the pointer. It is a snapshot: a script's copy does
    // not follow the collider when that moves.
    if (Collider* self = NativeObjectOrRecord<Collider>(managed))
        *value = self->WorldBounds();
}

extern "C" MonoObject* Collider_CUSTOM_get_sharedMaterial(MonoObject* managed)
{
    Collider* self = NativeObjectOrRecord<Collider>(managed);
    // Returns the assigned material itself, or null without one. No copy is made, so a change
    // through this wrapper reaches everything else that uses the same material. The material
    // getter below is the one that copies.
    return self != nullptr ? Wrapper(self->GetMaterial()) : nullptr;
}

extern "C" void Collider_CUSTOM_set_sharedMaterial(MonoObject* managed, MonoObject* material)
{
    if (Collider* self = NativeObjectOrRecord<Collider>(managed))
        self->SetMaterial(Resolve<PhysicMaterial>(material));
}

// The collider's own copy of its material, made on first read.
extern "C" MonoObject* Collider_CUSTOM_get_material(MonoObject* managed)
{
    Collider* self = NativeObjectOrRecord<Collider>(managed);
    if (self == nullptr)
        return nullptr;
    PhysicMaterial* current = self->GetMaterial();
    // GetInstantiated gives back either the current material or a separate one for this collider.
    // A separate one must be assigned at once: otherwise the script would edit a material the
    // collider does not use. At the next read the two are equal, so nothing is assigned again.
    // Reading this property can therefore change the collider.
    PhysicMaterial* own = PhysicMaterial::GetInstantiated(current, self);
    if (own != current)
        self->SetMaterial(own);
    return Wrapper(own);
}

extern "C" void Collider_CUSTOM_set_material(MonoObject* managed, MonoObject* material)
{
    // The same as the sharedMaterial setter: the given material is assigned itself and no copy is
    // made here. The two properties differ in their getters.
    if (Collider* self = NativeObjectOrRecord<Collider>(managed))
        self->SetMaterial(Resolve<PhysicMaterial>(material));
}

extern "C" void Collider_CUSTOM_INTERNAL_CALL_ClosestPointOnBounds(MonoObject* managed, const Vector3f* position,
                                                                   Vector3f* result)
{
    Collider* self = NativeObjectOrRecord<Collider>(managed);
    if (self == nullptr)
        return;
    // Each axis is raised to the lower bound and then cut to the upper one. With a box from (0, 0,
    // 0) to (2, 2, 2), the position (3, 1, -1) gives (2, 1, 0), and a position inside comes back
    // unchanged. The box is the one around the collider in world space, so the result may lie off
    // the collider's real surface.
    AABB bounds = self->WorldBounds();
    Vector3f low = bounds.GetMin(), high = bounds.GetMax();
    *result = Vector3f(std::min(std::max(position->x, low.x), high.x), std::min(std::max(position->y, low.y), high.y),
                       std::min(std::max(position->z, low.z), high.z));
}

extern "C" MonoObject* Collider_CUSTOM_get_attachedRigidbody(MonoObject* managed)
{
    Collider* self = NativeObjectOrRecord<Collider>(managed);
    // Null has two causes: the wrapper did not convert, or the collider is attached to no
    // rigidbody.
    return self != nullptr ? Wrapper(self->GetAttachedRigidbody()) : nullptr;
}

extern "C" mono_bool Collider_CUSTOM_get_isTrigger(MonoObject* managed)
{
    Collider* self = NativeObjectOrRecord<Collider>(managed);
    return self != nullptr ? mono_bool(self->GetIsTrigger()) : mono_bool(0);
}
extern "C" void Collider_CUSTOM_set_isTrigger(MonoObject* managed, mono_bool value)
{
    if (Collider* self = NativeObjectOrRecord<Collider>(managed))
        self->SetIsTrigger(value != 0);
}


// ---- Primitive colliders ----


extern "C" void BoxCollider_CUSTOM_INTERNAL_get_center(MonoObject* managed, Vector3f* value)
{
    // The collider classes have no shared center here. Box, sphere, capsule, raycast and wheel
    // colliders bring their own pair of calls, each converting to its own class. A change to one
    // pair is not a change to the others.
    if (BoxCollider* self = NativeObjectOrRecord<BoxCollider>(managed))
        *value = self->GetCenter();
}
extern "C" void BoxCollider_CUSTOM_INTERNAL_set_center(MonoObject* managed, const Vector3f* value)
{
    if (BoxCollider* self = NativeObjectOrRecord<BoxCollider>(managed))
        self->SetCenter(*value);
}

extern "C" void BoxCollider_CUSTOM_INTERNAL_get_size(MonoObject* managed, Vector3f* value)
{
    if (BoxCollider* self = NativeObjectOrRecord<BoxCollider>(managed))
        *value = self->GetSize();
}
extern "C" void BoxCollider_CUSTOM_INTERNAL_set_size(MonoObject* managed, const Vector3f* value)
{
    // The size goes to the collider with its sign and zeros intact; this call corrects nothing.
    if (BoxCollider* self = NativeObjectOrRecord<BoxCollider>(managed))
        self->SetSize(*value);
}

extern "C" void SphereCollider_CUSTOM_INTERNAL_get_center(MonoObject* managed, Vector3f* value)
{
    if (SphereCollider* self = NativeObjectOrRecord<SphereCollider>(managed))
        *value = self->GetCenter();
}
extern "C" void SphereCollider_CUSTOM_INTERNAL_set_center(MonoObject* managed, const Vector3f* value)
{
    if (SphereCollider* self = NativeObjectOrRecord<SphereCollider>(managed))
        self->SetCenter(*value);
}

extern "C" float SphereCollider_CUSTOM_get_radius(MonoObject* managed)
{
    SphereCollider* self = NativeObjectOrRecord<SphereCollider>(managed);
    return self != nullptr ? float(self->GetRadius()) : float(0);
}
extern "C" void SphereCollider_CUSTOM_set_radius(MonoObject* managed, float value)
{
    if (SphereCollider* self = NativeObjectOrRecord<SphereCollider>(managed))
        self->SetRadius(value);
}

extern "C" void CapsuleCollider_CUSTOM_INTERNAL_get_center(MonoObject* managed, Vector3f* value)
{
    if (CapsuleCollider* self = NativeObjectOrRecord<CapsuleCollider>(managed))
        *value = self->GetCenter();
}
extern "C" void CapsuleCollider_CUSTOM_INTERNAL_set_center(MonoObject* managed, const Vector3f* value)
{
    if (CapsuleCollider* self = NativeObjectOrRecord<CapsuleCollider>(managed))
        self->SetCenter(*value);
}

extern "C" float CapsuleCollider_CUSTOM_get_radius(MonoObject* managed)
{
    CapsuleCollider* self = NativeObjectOrRecord<CapsuleCollider>(managed);
    return self != nullptr ? float(self->GetRadius()) : float(0);
}
extern "C" void CapsuleCollider_CUSTOM_set_radius(MonoObject* managed, float value)
{
    if (CapsuleCollider* self = NativeObjectOrRecord<CapsuleCollider>(managed))
        self->SetRadius(value);
}

extern "C" float CapsuleCollider_CUSTOM_get_height(MonoObject* managed)
{
    CapsuleCollider* self = NativeObjectOrRecord<CapsuleCollider>(managed);
    // Radius and height are separate numbers with separate setters. Nothing here compares them, so
    // a script may set them in any order.
    return self != nullptr ? float(self->GetHeight()) : float(0);
}
extern "C" void CapsuleCollider_CUSTOM_set_height(MonoObject* managed, float value)
{
    if (CapsuleCollider* self = NativeObjectOrRecord<CapsuleCollider>(managed))
        self->SetHeight(value);
}

extern "C" int CapsuleCollider_CUSTOM_get_direction(MonoObject* managed)
{
    CapsuleCollider* self = NativeObjectOrRecord<CapsuleCollider>(managed);
    // The direction crosses as a plain integer and is stored without a range test at this point.
    // The fallback of 0 is also a valid direction, so the value alone does not tell whether the
    // wrapper converted.
    return self != nullptr ? int(self->GetDirection()) : int(0);
}
extern "C" void CapsuleCollider_CUSTOM_set_direction(MonoObject* managed, int value)
{
    if (CapsuleCollider* self = NativeObjectOrRecord<CapsuleCollider>(managed))
        self->SetDirection(value);
}

extern "C" void RaycastCollider_CUSTOM_INTERNAL_get_center(MonoObject* managed, Vector3f* value)
{
    if (RaycastCollider* self = NativeObjectOrRecord<RaycastCollider>(managed))
        *value = self->GetCenter();
}
extern "C" void RaycastCollider_CUSTOM_INTERNAL_set_center(MonoObject* managed, const Vector3f* value)
{
    if (RaycastCollider* self = NativeObjectOrRecord<RaycastCollider>(managed))
        self->SetCenter(*value);
}

extern "C" float RaycastCollider_CUSTOM_get_length(MonoObject* managed)
{
    RaycastCollider* self = NativeObjectOrRecord<RaycastCollider>(managed);
    // This collider is described by a center and a length alone; there is no radius to go with it
    // in these calls.
    return self != nullptr ? float(self->GetLength()) : float(0);
}
extern "C" void RaycastCollider_CUSTOM_set_length(MonoObject* managed, float value)
{
    if (RaycastCollider* self = NativeObjectOrRecord<RaycastCollider>(managed))
        self->SetLength(value);
}


// ---- PhysicMaterial ----

extern "C" void PhysicMaterial_CUSTOM_Internal_CreateDynamicsMaterial(MonoObject* managed, MonoString* name)
{
    // Without a wrapper there is nothing to bind the new material to. Leaving here, before the
    // material is made, keeps it from being left without an owner on the managed side.
    if (managed == nullptr)
        return;
    // The steps run in a fixed order: make the object, reset it, name it, awaken it, and bind it
    // last. The wrapper is thus tied to the native object only once that is set up, and the script
    // can't reach a material in the middle of its creation.
    PhysicMaterial* material = Object::Produce<PhysicMaterial>();
    material->Reset();
    // The converted string is a temporary that lives until the end of this statement. The pointer
    // from c_str() is valid during the call and not after it.
    material->SetName(ManagedStringToStdString(name).c_str());
    material->Awake(kInstantiateOrCreateFromCodeAwakeFromLoad);
    BindNewManagedWrapper(managed, material);
}

extern "C" float PhysicMaterial_CUSTOM_get_dynamicFriction(MonoObject* managed)
{
    PhysicMaterial* self = NativeObjectOrRecord<PhysicMaterial>(managed);
    return self != nullptr ? float(self->GetDynamicFriction()) : float(0);
}
extern "C" void PhysicMaterial_CUSTOM_set_dynamicFriction(MonoObject* managed, float value)
{
    if (PhysicMaterial* self = NativeObjectOrRecord<PhysicMaterial>(managed))
        self->SetDynamicFriction(value);
}

extern "C" float PhysicMaterial_CUSTOM_get_staticFriction(MonoObject* managed)
{
    PhysicMaterial* self = NativeObjectOrRecord<PhysicMaterial>(managed);
    return self != nullptr ? float(self->GetStaticFriction()) : float(0);
}
extern "C" void PhysicMaterial_CUSTOM_set_staticFriction(MonoObject* managed, float value)
{
    if (PhysicMaterial* self = NativeObjectOrRecord<PhysicMaterial>(managed))
        self->SetStaticFriction(value);
}

extern "C" float PhysicMaterial_CUSTOM_get_bounciness(MonoObject* managed)
{
    PhysicMaterial* self = NativeObjectOrRecord<PhysicMaterial>(managed);
    return self != nullptr ? float(self->GetBounciness()) : float(0);
}
extern "C" void PhysicMaterial_CUSTOM_set_bounciness(MonoObject* managed, float value)
{
    if (PhysicMaterial* self = NativeObjectOrRecord<PhysicMaterial>(managed))
        self->SetBounciness(value);
}

extern "C" float PhysicMaterial_CUSTOM_get_dynamicFriction2(MonoObject* managed)
{
    PhysicMaterial* self = NativeObjectOrRecord<PhysicMaterial>(managed);
    // The two friction values ending in 2 are a second pair beside the ones above, and
    // frictionDirection2 below is the vector that goes with them. Setting the first pair does not
    // touch these.
    return self != nullptr ? float(self->GetDynamicFriction2()) : float(0);
}
extern "C" void PhysicMaterial_CUSTOM_set_dynamicFriction2(MonoObject* managed, float value)
{
    if (PhysicMaterial* self = NativeObjectOrRecord<PhysicMaterial>(managed))
        self->SetDynamicFriction2(value);
}

extern "C" float PhysicMaterial_CUSTOM_get_staticFriction2(MonoObject* managed)
{
    PhysicMaterial* self = NativeObjectOrRecord<PhysicMaterial>(managed);
    return self != nullptr ? float(self->GetStaticFriction2()) : float(0);
}
extern "C" void PhysicMaterial_CUSTOM_set_staticFriction2(MonoObject* managed, float value)
{
    if (PhysicMaterial* self = NativeObjectOrRecord<PhysicMaterial>(managed))
        self->SetStaticFriction2(value);
}

extern "C" int PhysicMaterial_CUSTOM_get_frictionCombine(MonoObject* managed)
{
    PhysicMaterial* self = NativeObjectOrRecord<PhysicMaterial>(managed);
    // The combine modes are managed enums that cross as integers. The setters take any number;
    // neither of them tests for the named modes.
    return self != nullptr ? int(self->GetFrictionCombine()) : int(0);
}
extern "C" void PhysicMaterial_CUSTOM_set_frictionCombine(MonoObject* managed, int value)
{
    if (PhysicMaterial* self = NativeObjectOrRecord<PhysicMaterial>(managed))
        self->SetFrictionCombine(value);
}

extern "C" int PhysicMaterial_CUSTOM_get_bounceCombine(MonoObject* managed)
{
    PhysicMaterial* self = NativeObjectOrRecord<PhysicMaterial>(managed);
    return self != nullptr ? int(self->GetBounceCombine()) : int(0);
}
extern "C" void PhysicMaterial_CUSTOM_set_bounceCombine(MonoObject* managed, int value)
{
    if (PhysicMaterial* self = NativeObjectOrRecord<PhysicMaterial>(managed))
        self->SetBounceCombine(value);
}

extern "C" void PhysicMaterial_CUSTOM_INTERNAL_get_frictionDirection2(MonoObject* managed, Vector3f* value)
{
    // The direction crosses as it is held, and the setter passes it on without normalising it
    // here.
    if (PhysicMaterial* self = NativeObjectOrRecord<PhysicMaterial>(managed))
        *value = self->GetFrictionDirection2();
}
extern "C" void PhysicMaterial_CUSTOM_INTERNAL_set_frictionDirection2(MonoObject* managed, const Vector3f* value)
{
    if (PhysicMaterial* self = NativeObjectOrRecord<PhysicMaterial>(managed))
        self->SetFrictionDirection2(*value);
}

// ---- MeshCollider ----


extern "C" MonoObject* MeshCollider_CUSTOM_get_sharedMesh(MonoObject* managed)
{
    MeshCollider* self = NativeObjectOrRecord<MeshCollider>(managed);
    // The collider refers to its mesh through a PPtr, which is resolved at each read. If that
    // gives no object, Wrapper turns it into a null reference for the script.
    return self != nullptr ? Wrapper(self->GetSharedMesh().Dereference()) : nullptr;
}
extern "C" void MeshCollider_CUSTOM_set_sharedMesh(MonoObject* managed, MonoObject* mesh)
{
    // The reference is passed on as a PPtr and not resolved here, unlike a material, which Resolve
    // turns into a pointer first. What happens with a null or destroyed mesh is left to
    // SetSharedMesh.
    if (MeshCollider* self = NativeObjectOrRecord<MeshCollider>(managed))
        self->SetSharedMesh(PPtrOfWrapper<Mesh>(mesh));
}

extern "C" mono_bool MeshCollider_CUSTOM_get_convex(MonoObject* managed)
{
    MeshCollider* self = NativeObjectOrRecord<MeshCollider>(managed);
    // convex and smoothSphereCollisions are flags with a setter each, apart from the mesh.
    // Assigning a mesh through the call above does not pass either of them along.
    return self != nullptr ? mono_bool(self->GetConvex()) : mono_bool(0);
}
extern "C" void MeshCollider_CUSTOM_set_convex(MonoObject* managed, mono_bool value)
{
    if (MeshCollider* self = NativeObjectOrRecord<MeshCollider>(managed))
        self->SetConvex(value != 0);
}

extern "C" mono_bool MeshCollider_CUSTOM_get_smoothSphereCollisions(MonoObject* managed)
{
    MeshCollider* self = NativeObjectOrRecord<MeshCollider>(managed);
    return self != nullptr ? mono_bool(self->GetSmoothSphereCollisions()) : mono_bool(0);
}
extern "C" void MeshCollider_CUSTOM_set_smoothSphereCollisions(MonoObject* managed, mono_bool value)
{
    if (MeshCollider* self = NativeObjectOrRecord<MeshCollider>(managed))
        self->SetSmoothSphereCollisions(value != 0);
}


// ---- ConstantForce ----

// The four forces are plain fields; a non-finite one is refused.

extern "C" void ConstantForce_CUSTOM_INTERNAL_get_force(MonoObject* managed, Vector3f* value)
{
    // The field is read directly, without an accessor, and this holds for the four forces alike.
    if (ConstantForce* self = NativeObjectOrRecord<ConstantForce>(managed))
        *value = self->m_Force;
}
extern "C" void ConstantForce_CUSTOM_INTERNAL_set_force(MonoObject* managed, const Vector3f* value)
{
    ConstantForce* self = NativeObjectOrRecord<ConstantForce>(managed);
    if (self == nullptr)
        return;
    // A force such as (0, NaN, 0) is not stored: the error is logged and the earlier force stays
    // in effect. A log entry is no exception, so the script runs on. The component was converted
    // before, so a bad wrapper ends the call without this message.
    if (!Finite(*value))
        ErrorString("ConstantForce.force must be finite");
    else
        self->m_Force = *value;
}

extern "C" void ConstantForce_CUSTOM_INTERNAL_get_relativeForce(MonoObject* managed, Vector3f* value)
{
    if (ConstantForce* self = NativeObjectOrRecord<ConstantForce>(managed))
        *value = self->m_RelativeForce;
}
extern "C" void ConstantForce_CUSTOM_INTERNAL_set_relativeForce(MonoObject* managed, const Vector3f* value)
{
    ConstantForce* self = NativeObjectOrRecord<ConstantForce>(managed);
    if (self == nullptr)
        return;
    // The same rule as for force. The four setters are alike except for the field and for the
    // property named in the message, so a change to the rule has to be made in each.
    if (!Finite(*value))
        ErrorString("ConstantForce.relativeForce must be finite");
    else
        self->m_RelativeForce = *value;
}

extern "C" void ConstantForce_CUSTOM_INTERNAL_get_torque(MonoObject* managed, Vector3f* value)
{
    if (ConstantForce* self = NativeObjectOrRecord<ConstantForce>(managed))
        *value = self->m_Torque;
}
extern "C" void ConstantForce_CUSTOM_INTERNAL_set_torque(MonoObject* managed, const Vector3f* value)
{
    ConstantForce* self = NativeObjectOrRecord<ConstantForce>(managed);
    if (self == nullptr)
        return;
    if (!Finite(*value))
        ErrorString("ConstantForce.torque must be finite");
    else
        self->m_Torque = *value;
}

extern "C" void ConstantForce_CUSTOM_INTERNAL_get_relativeTorque(MonoObject* managed, Vector3f* value)
{
    if (ConstantForce* self = NativeObjectOrRecord<ConstantForce>(managed))
        *value = self->m_RelativeTorque;
}
extern "C" void ConstantForce_CUSTOM_INTERNAL_set_relativeTorque(MonoObject* managed, const Vector3f* value)
{
    ConstantForce* self = NativeObjectOrRecord<ConstantForce>(managed);
    if (self == nullptr)
        return;
    // Infinity is refused here as well as NaN, since Finite asks for ordinary numbers in x, y and
    // z.
    if (!Finite(*value))
        ErrorString("ConstantForce.relativeTorque must be finite");
    else
        self->m_RelativeTorque = *value;
}


// ---- CharacterController ----


extern "C" int CharacterController_CUSTOM_INTERNAL_CALL_Move(MonoObject* managed, const Vector3f* motion)
{
    CharacterController* self = NativeObjectOrRecord<CharacterController>(managed);
    // Move returns the collision flags of the step as an integer. The fallback of 0 means no
    // flags, so to a script a call on a bad wrapper looks like a move that touched nothing.
    return self != nullptr ? self->Move(*motion) : 0;
}
extern "C" mono_bool CharacterController_CUSTOM_INTERNAL_CALL_SimpleMove(MonoObject* managed, const Vector3f* speed)
{
    CharacterController* self = NativeObjectOrRecord<CharacterController>(managed);
    // The call moves the character although it stands in a return expression. It comes after the
    // null test, so it runs only with a converted controller. The parameter is a speed, whereas
    // Move takes a motion.
    return self != nullptr && self->SimpleMove(*speed);
}

// isGrounded, velocity and collisionFlags can be read but not set through these calls. They come
// from the controller's movement, which a script starts with Move or SimpleMove.
extern "C" mono_bool CharacterController_CUSTOM_get_isGrounded(MonoObject* managed)
{
    CharacterController* self = NativeObjectOrRecord<CharacterController>(managed);
    return self != nullptr ? mono_bool(self->IsGrounded()) : mono_bool(0);
}

extern "C" void CharacterController_CUSTOM_INTERNAL_get_velocity(MonoObject* managed, Vector3f* value)
{
    if (CharacterController* self = NativeObjectOrRecord<CharacterController>(managed))
        *value = self->GetVelocity();
}

extern "C" int CharacterController_CUSTOM_get_collisionFlags(MonoObject* managed)
{
    CharacterController* self = NativeObjectOrRecord<CharacterController>(managed);
    return self != nullptr ? int(self->GetCollisionFlags()) : int(0);
}

extern "C" float CharacterController_CUSTOM_get_radius(MonoObject* managed)
{
    CharacterController* self = NativeObjectOrRecord<CharacterController>(managed);
    return self != nullptr ? float(self->GetRadius()) : float(0);
}
extern "C" void CharacterController_CUSTOM_set_radius(MonoObject* managed, float value)
{
    if (CharacterController* self = NativeObjectOrRecord<CharacterController>(managed))
        self->SetRadius(value);
}

extern "C" float CharacterController_CUSTOM_get_height(MonoObject* managed)
{
    CharacterController* self = NativeObjectOrRecord<CharacterController>(managed);
    return self != nullptr ? float(self->GetHeight()) : float(0);
}
extern "C" void CharacterController_CUSTOM_set_height(MonoObject* managed, float value)
{
    if (CharacterController* self = NativeObjectOrRecord<CharacterController>(managed))
        self->SetHeight(value);
}

extern "C" float CharacterController_CUSTOM_get_slopeLimit(MonoObject* managed)
{
    CharacterController* self = NativeObjectOrRecord<CharacterController>(managed);
    return self != nullptr ? float(self->GetSlopeLimit()) : float(0);
}
extern "C" void CharacterController_CUSTOM_set_slopeLimit(MonoObject* managed, float value)
{
    if (CharacterController* self = NativeObjectOrRecord<CharacterController>(managed))
        self->SetSlopeLimit(value);
}

extern "C" float CharacterController_CUSTOM_get_stepOffset(MonoObject* managed)
{
    CharacterController* self = NativeObjectOrRecord<CharacterController>(managed);
    return self != nullptr ? float(self->GetStepOffset()) : float(0);
}
extern "C" void CharacterController_CUSTOM_set_stepOffset(MonoObject* managed, float value)
{
    if (CharacterController* self = NativeObjectOrRecord<CharacterController>(managed))
        self->SetStepOffset(value);
}

extern "C" void CharacterController_CUSTOM_INTERNAL_get_center(MonoObject* managed, Vector3f* value)
{
    if (CharacterController* self = NativeObjectOrRecord<CharacterController>(managed))
        *value = self->GetCenter();
}
extern "C" void CharacterController_CUSTOM_INTERNAL_set_center(MonoObject* managed, const Vector3f* value)
{
    if (CharacterController* self = NativeObjectOrRecord<CharacterController>(managed))
        self->SetCenter(*value);
}

extern "C" mono_bool CharacterController_CUSTOM_get_detectCollisions(MonoObject* managed)
{
    CharacterController* self = NativeObjectOrRecord<CharacterController>(managed);
    // The controller has its own flag; the property of the same name on a rigidbody is a separate
    // setting of another object.
    return self != nullptr ? mono_bool(self->GetDetectCollisions()) : mono_bool(0);
}
extern "C" void CharacterController_CUSTOM_set_detectCollisions(MonoObject* managed, mono_bool value)
{
    if (CharacterController* self = NativeObjectOrRecord<CharacterController>(managed))
        self->SetDetectCollisions(value != 0);
}


// ---- Joints ----

extern "C" MonoObject* Joint_CUSTOM_get_connectedBody(MonoObject* managed)
{
    Joint* self = NativeObjectOrRecord<Joint>(managed);
    // A joint without a connected body gives null, as does a wrapper that does not convert.
    return self != nullptr ? Wrapper(self->GetConnectedBody()) : nullptr;
}
extern "C" void Joint_CUSTOM_set_connectedBody(MonoObject* managed, MonoObject* body)
{
    // The body is passed as an instance ID and not as a pointer, so it is not converted here and
    // nothing is recorded for a body that is gone. Null becomes the ID 0, which stands for no
    // body.
    if (Joint* self = NativeObjectOrRecord<Joint>(managed))
        self->SetConnectedBody(body != nullptr ? GetWrapperInstanceID(body) : 0);
}

extern "C" void Joint_CUSTOM_INTERNAL_get_axis(MonoObject* managed, Vector3f* value)
{
    // These calls live on the base class Joint, so hinge, spring, character and configurable
    // joints share them. The axis is passed on without normalising, unlike the directions of the
    // physics queries.
    if (Joint* self = NativeObjectOrRecord<Joint>(managed))
        *value = self->GetAxis();
}
extern "C" void Joint_CUSTOM_INTERNAL_set_axis(MonoObject* managed, const Vector3f* value)
{
    if (Joint* self = NativeObjectOrRecord<Joint>(managed))
        self->SetAxis(*value);
}

extern "C" void Joint_CUSTOM_INTERNAL_get_anchor(MonoObject* managed, Vector3f* value)
{
    if (Joint* self = NativeObjectOrRecord<Joint>(managed))
        *value = self->GetAnchor();
}
extern "C" void Joint_CUSTOM_INTERNAL_set_anchor(MonoObject* managed, const Vector3f* value)
{
    if (Joint* self = NativeObjectOrRecord<Joint>(managed))
        self->SetAnchor(*value);
}

extern "C" float Joint_CUSTOM_get_breakForce(MonoObject* managed)
{
    Joint* self = NativeObjectOrRecord<Joint>(managed);
    // Breaking by force and breaking by torque are two separate limits with their own calls, so
    // setting one leaves the other as it was.
    return self != nullptr ? float(self->GetBreakForce()) : float(0);
}
extern "C" void Joint_CUSTOM_set_breakForce(MonoObject* managed, float value)
{
    if (Joint* self = NativeObjectOrRecord<Joint>(managed))
        self->SetBreakForce(value);
}

extern "C" float Joint_CUSTOM_get_breakTorque(MonoObject* managed)
{
    Joint* self = NativeObjectOrRecord<Joint>(managed);
    return self != nullptr ? float(self->GetBreakTorque()) : float(0);
}
extern "C" void Joint_CUSTOM_set_breakTorque(MonoObject* managed, float value)
{
    if (Joint* self = NativeObjectOrRecord<Joint>(managed))
        self->SetBreakTorque(value);
}


namespace
{
// The managed motor: two floats, then freeSpin as one byte at 8.
struct ManagedJointMotor
{
    // Two floats take the bytes 0 to 8 and freeSpin the one at 8. Three bytes of padding follow,
    // which brings the struct to 12.
    float targetVelocity, force;
    uint8_t freeSpin;
};
// The checks alone don't guard the width of freeSpin: a four-byte integer would also sit at 8 and
// give 12. It must stay a single byte, or reading a managed motor would take its padding bytes
// into the value.
static_assert(offsetof(ManagedJointMotor, freeSpin) == 8 && sizeof(ManagedJointMotor) == 12,
              "JointMotor crosses with freeSpin as one byte at 8");
// These two records are used on both sides without a counterpart like ManagedJointMotor. They are
// copied whole, six floats for the limits and three for the spring, so their size must match the
// managed structs.
static_assert(sizeof(JointLimits) == 24 && sizeof(JointSpring) == 12, "joint records cross as their floats");
} // namespace

extern "C" void HingeJoint_CUSTOM_INTERNAL_get_motor(MonoObject* managed, ManagedJointMotor* value)
{
    HingeJoint* self = NativeObjectOrRecord<HingeJoint>(managed);
    if (self == nullptr)
        return;
    // The native motor is copied field by field because its freeSpin need not have the one-byte
    // form of the managed struct. The limits and the spring below need no such step and are
    // assigned whole.
    const JointMotor& motor = self->GetMotor();
    value->targetVelocity = motor.targetVelocity;
    value->force = motor.force;
    // Any non-zero value becomes 1, so the managed bool holds one of its two proper values. The
    // padding behind it is not written.
    value->freeSpin = motor.freeSpin != 0 ? 1 : 0;
}
extern "C" void HingeJoint_CUSTOM_INTERNAL_set_motor(MonoObject* managed, const ManagedJointMotor* value)
{
    HingeJoint* self = NativeObjectOrRecord<HingeJoint>(managed);
    if (self == nullptr)
        return;
    // A complete motor is built and handed over in one call, so the joint never sees one with half
    // of its fields new. To change just the force, a script reads the motor, changes its copy and
    // assigns it back.
    JointMotor motor;
    motor.targetVelocity = value->targetVelocity;
    motor.force = value->force;
    motor.freeSpin = value->freeSpin != 0 ? 1 : 0;
    self->SetMotor(motor);
}

extern "C" void HingeJoint_CUSTOM_INTERNAL_get_limits(MonoObject* managed, JointLimits* value)
{
    if (HingeJoint* self = NativeObjectOrRecord<HingeJoint>(managed))
        *value = self->GetLimits();
}
extern "C" void HingeJoint_CUSTOM_INTERNAL_set_limits(MonoObject* managed, const JointLimits* value)
{
    // The limits replace the old ones as a whole. Minimum and maximum arrive in the order the
    // script gave them; this call does not compare them.
    if (HingeJoint* self = NativeObjectOrRecord<HingeJoint>(managed))
        self->SetLimits(*value);
}

extern "C" void HingeJoint_CUSTOM_INTERNAL_get_spring(MonoObject* managed, JointSpring* value)
{
    if (HingeJoint* self = NativeObjectOrRecord<HingeJoint>(managed))
        *value = self->GetSpring();
}
extern "C" void HingeJoint_CUSTOM_INTERNAL_set_spring(MonoObject* managed, const JointSpring* value)
{
    if (HingeJoint* self = NativeObjectOrRecord<HingeJoint>(managed))
        self->SetSpring(*value);
}

extern "C" mono_bool HingeJoint_CUSTOM_get_useMotor(MonoObject* managed)
{
    HingeJoint* self = NativeObjectOrRecord<HingeJoint>(managed);
    // Whether a motor is used is a flag apart from the motor's values. Assigning a motor through
    // the call above does not set the flag here, and the same holds for the limits and the spring
    // with their own flags.
    return self != nullptr ? mono_bool(self->GetUseMotor()) : mono_bool(0);
}
extern "C" void HingeJoint_CUSTOM_set_useMotor(MonoObject* managed, mono_bool value)
{
    if (HingeJoint* self = NativeObjectOrRecord<HingeJoint>(managed))
        self->SetUseMotor(value != 0);
}

extern "C" mono_bool HingeJoint_CUSTOM_get_useLimits(MonoObject* managed)
{
    HingeJoint* self = NativeObjectOrRecord<HingeJoint>(managed);
    return self != nullptr ? mono_bool(self->GetUseLimits()) : mono_bool(0);
}
extern "C" void HingeJoint_CUSTOM_set_useLimits(MonoObject* managed, mono_bool value)
{
    if (HingeJoint* self = NativeObjectOrRecord<HingeJoint>(managed))
        self->SetUseLimits(value != 0);
}

extern "C" mono_bool HingeJoint_CUSTOM_get_useSpring(MonoObject* managed)
{
    HingeJoint* self = NativeObjectOrRecord<HingeJoint>(managed);
    return self != nullptr ? mono_bool(self->GetUseSpring()) : mono_bool(0);
}
extern "C" void HingeJoint_CUSTOM_set_useSpring(MonoObject* managed, mono_bool value)
{
    if (HingeJoint* self = NativeObjectOrRecord<HingeJoint>(managed))
        self->SetUseSpring(value != 0);
}

extern "C" float HingeJoint_CUSTOM_get_velocity(MonoObject* managed)
{
    HingeJoint* self = NativeObjectOrRecord<HingeJoint>(managed);
    // Velocity and angle have getters alone. A script influences them through the motor, the
    // spring or forces, not by writing them.
    return self != nullptr ? float(self->GetVelocity()) : float(0);
}

extern "C" float HingeJoint_CUSTOM_get_angle(MonoObject* managed)
{
    HingeJoint* self = NativeObjectOrRecord<HingeJoint>(managed);
    return self != nullptr ? float(self->GetAngle()) : float(0);
}

extern "C" float SpringJoint_CUSTOM_get_spring(MonoObject* managed)
{
    SpringJoint* self = NativeObjectOrRecord<SpringJoint>(managed);
    // Here spring is a single number, while the hinge property of the same name is a JointSpring
    // record. The two must not be swapped although the names agree.
    return self != nullptr ? float(self->GetSpring()) : float(0);
}
extern "C" void SpringJoint_CUSTOM_set_spring(MonoObject* managed, float value)
{
    if (SpringJoint* self = NativeObjectOrRecord<SpringJoint>(managed))
        self->SetSpring(value);
}

extern "C" float SpringJoint_CUSTOM_get_damper(MonoObject* managed)
{
    SpringJoint* self = NativeObjectOrRecord<SpringJoint>(managed);
    return self != nullptr ? float(self->GetDamper()) : float(0);
}
extern "C" void SpringJoint_CUSTOM_set_damper(MonoObject* managed, float value)
{
    if (SpringJoint* self = NativeObjectOrRecord<SpringJoint>(managed))
        self->SetDamper(value);
}

extern "C" float SpringJoint_CUSTOM_get_minDistance(MonoObject* managed)
{
    SpringJoint* self = NativeObjectOrRecord<SpringJoint>(managed);
    // The two distances are set by separate calls and are not compared here. A script may thus
    // raise the minimum first and the maximum afterwards.
    return self != nullptr ? float(self->GetMinDistance()) : float(0);
}
extern "C" void SpringJoint_CUSTOM_set_minDistance(MonoObject* managed, float value)
{
    if (SpringJoint* self = NativeObjectOrRecord<SpringJoint>(managed))
        self->SetMinDistance(value);
}

extern "C" float SpringJoint_CUSTOM_get_maxDistance(MonoObject* managed)
{
    SpringJoint* self = NativeObjectOrRecord<SpringJoint>(managed);
    return self != nullptr ? float(self->GetMaxDistance()) : float(0);
}
extern "C" void SpringJoint_CUSTOM_set_maxDistance(MonoObject* managed, float value)
{
    if (SpringJoint* self = NativeObjectOrRecord<SpringJoint>(managed))
        self->SetMaxDistance(value);
}

// ---- WheelCollider ----

static_assert(sizeof(WheelFrictionCurve) == 20, "WheelFrictionCurve crosses as five floats");
// The 64 bytes before the collider hold sixteen words of 4 bytes, and the 8-byte pointer brings
// the record to 72. GetGroundHit relies on the collider being last: it copies everything in front
// of it in one go.
static_assert(sizeof(WheelGroundHit) == 72 && offsetof(WheelGroundHit, collider) == 64,
              "WheelHit crosses as 72 bytes with its collider at 64");


extern "C" void WheelCollider_CUSTOM_INTERNAL_get_center(MonoObject* managed, Vector3f* value)
{
    // The wheel's center has its own pair of calls, like those of the other colliders.
    if (WheelCollider* self = NativeObjectOrRecord<WheelCollider>(managed))
        *value = self->GetCenter();
}
extern "C" void WheelCollider_CUSTOM_INTERNAL_set_center(MonoObject* managed, const Vector3f* value)
{
    if (WheelCollider* self = NativeObjectOrRecord<WheelCollider>(managed))
        self->SetCenter(*value);
}

extern "C" float WheelCollider_CUSTOM_get_radius(MonoObject* managed)
{
    WheelCollider* self = NativeObjectOrRecord<WheelCollider>(managed);
    return self != nullptr ? float(self->GetRadius()) : float(0);
}
extern "C" void WheelCollider_CUSTOM_set_radius(MonoObject* managed, float value)
{
    if (WheelCollider* self = NativeObjectOrRecord<WheelCollider>(managed))
        self->SetRadius(value);
}

extern "C" float WheelCollider_CUSTOM_get_suspensionDistance(MonoObject* managed)
{
    WheelCollider* self = NativeObjectOrRecord<WheelCollider>(managed);
    // The distance is a plain number without a range test in either direction. The spring that
    // works along it is a separate record, set through suspensionSpring.
    return self != nullptr ? float(self->GetSuspensionDistance()) : float(0);
}
extern "C" void WheelCollider_CUSTOM_set_suspensionDistance(MonoObject* managed, float value)
{
    if (WheelCollider* self = NativeObjectOrRecord<WheelCollider>(managed))
        self->SetSuspensionDistance(value);
}

extern "C" float WheelCollider_CUSTOM_get_mass(MonoObject* managed)
{
    WheelCollider* self = NativeObjectOrRecord<WheelCollider>(managed);
    return self != nullptr ? float(self->GetMass()) : float(0);
}
extern "C" void WheelCollider_CUSTOM_set_mass(MonoObject* managed, float value)
{
    if (WheelCollider* self = NativeObjectOrRecord<WheelCollider>(managed))
        self->SetMass(value);
}

extern "C" float WheelCollider_CUSTOM_get_motorTorque(MonoObject* managed)
{
    WheelCollider* self = NativeObjectOrRecord<WheelCollider>(managed);
    // Motor torque, brake torque and steer angle are three independent settings. Setting a brake
    // torque does not clear the motor torque here, so a script that wants to stop driving sets
    // that to 0 itself.
    return self != nullptr ? float(self->GetMotorTorque()) : float(0);
}
extern "C" void WheelCollider_CUSTOM_set_motorTorque(MonoObject* managed, float value)
{
    if (WheelCollider* self = NativeObjectOrRecord<WheelCollider>(managed))
        self->SetMotorTorque(value);
}

extern "C" float WheelCollider_CUSTOM_get_brakeTorque(MonoObject* managed)
{
    WheelCollider* self = NativeObjectOrRecord<WheelCollider>(managed);
    return self != nullptr ? float(self->GetBrakeTorque()) : float(0);
}
extern "C" void WheelCollider_CUSTOM_set_brakeTorque(MonoObject* managed, float value)
{
    if (WheelCollider* self = NativeObjectOrRecord<WheelCollider>(managed))
        self->SetBrakeTorque(value);
}

extern "C" float WheelCollider_CUSTOM_get_steerAngle(MonoObject* managed)
{
    WheelCollider* self = NativeObjectOrRecord<WheelCollider>(managed);
    return self != nullptr ? float(self->GetSteerAngle()) : float(0);
}
extern "C" void WheelCollider_CUSTOM_set_steerAngle(MonoObject* managed, float value)
{
    if (WheelCollider* self = NativeObjectOrRecord<WheelCollider>(managed))
        self->SetSteerAngle(value);
}

extern "C" void WheelCollider_CUSTOM_INTERNAL_get_suspensionSpring(MonoObject* managed, JointSpring* value)
{
    // Uses the same JointSpring record as the hinge joint, so the size check made there covers
    // this call too.
    if (WheelCollider* self = NativeObjectOrRecord<WheelCollider>(managed))
        *value = self->GetSuspensionSpring();
}
extern "C" void WheelCollider_CUSTOM_INTERNAL_set_suspensionSpring(MonoObject* managed, const JointSpring* value)
{
    if (WheelCollider* self = NativeObjectOrRecord<WheelCollider>(managed))
        self->SetSuspensionSpring(*value);
}

extern "C" void WheelCollider_CUSTOM_INTERNAL_get_forwardFriction(MonoObject* managed, WheelFrictionCurve* value)
{
    // The curve is handed out as a copy of five floats. Changing a value in it does nothing until
    // the script assigns the whole curve back.
    if (WheelCollider* self = NativeObjectOrRecord<WheelCollider>(managed))
        *value = self->GetForwardFriction();
}
extern "C" void WheelCollider_CUSTOM_INTERNAL_set_forwardFriction(MonoObject* managed, const WheelFrictionCurve* value)
{
    if (WheelCollider* self = NativeObjectOrRecord<WheelCollider>(managed))
        self->SetForwardFriction(*value);
}

extern "C" void WheelCollider_CUSTOM_INTERNAL_get_sidewaysFriction(MonoObject* managed, WheelFrictionCurve* value)
{
    // Forward and sideways friction share one type but are stored apart, so the same curve has to
    // be assigned twice if both directions are to behave alike.
    if (WheelCollider* self = NativeObjectOrRecord<WheelCollider>(managed))
        *value = self->GetSidewaysFriction();
}
extern "C" void WheelCollider_CUSTOM_INTERNAL_set_sidewaysFriction(MonoObject* managed, const WheelFrictionCurve* value)
{
    if (WheelCollider* self = NativeObjectOrRecord<WheelCollider>(managed))
        self->SetSidewaysFriction(*value);
}

extern "C" mono_bool WheelCollider_CUSTOM_get_isGrounded(MonoObject* managed)
{
    WheelCollider* self = NativeObjectOrRecord<WheelCollider>(managed);
    return self != nullptr ? mono_bool(self->IsGrounded()) : mono_bool(0);
}

extern "C" float WheelCollider_CUSTOM_get_rpm(MonoObject* managed)
{
    WheelCollider* self = NativeObjectOrRecord<WheelCollider>(managed);
    // Like isGrounded above, this can be read but not set. A wheel that stands still and a wrapper
    // that does not convert both give 0.
    return self != nullptr ? float(self->GetRpm()) : float(0);
}

// Without contact the script's record is left as it was passed.
extern "C" mono_bool WheelCollider_CUSTOM_GetGroundHit(MonoObject* managed, WheelGroundHit* hit)
{
    WheelCollider* self = NativeObjectOrRecord<WheelCollider>(managed);
    if (self == nullptr)
        return false;
    // The wheel fills a native record first, and the script's record is touched only after contact
    // is certain. This differs from the ray casts, which clear the collider before they test
    // anything: here an old collider in the record survives a false result.
    WheelGroundHit found;
    if (!self->GetGroundHit(found))
        return false;
    // Copies the first 64 bytes, that is everything before the collider, so the native pointer
    // stays out of the script's record.
    std::memcpy(static_cast<void*>(hit), &found, offsetof(WheelGroundHit, collider));
    MonoObject* collider = Wrapper(found.collider);
    // Does for this record what StoreCollider does for a ray hit, with the offset 64 in place of
    // 40. The store has no write barrier, which suits a record on the stack, not a field on the
    // managed heap.
    std::memcpy(reinterpret_cast<char*>(hit) + offsetof(WheelGroundHit, collider), &collider, sizeof(collider));
    return true;
}

// ---- Character and configurable joints ----

static_assert(sizeof(SoftJointLimit) == 16 && sizeof(JointDrive) == 16, "soft limits and drives cross as four words");


extern "C" void CharacterJoint_CUSTOM_INTERNAL_get_swingAxis(MonoObject* managed, Vector3f* value)
{
    // The swing axis belongs to the character joint alone; axis and anchor come from the calls on
    // Joint.
    if (CharacterJoint* self = NativeObjectOrRecord<CharacterJoint>(managed))
        *value = self->GetSwingAxis();
}
extern "C" void CharacterJoint_CUSTOM_INTERNAL_set_swingAxis(MonoObject* managed, const Vector3f* value)
{
    if (CharacterJoint* self = NativeObjectOrRecord<CharacterJoint>(managed))
        self->SetSwingAxis(*value);
}

extern "C" void CharacterJoint_CUSTOM_INTERNAL_get_lowTwistLimit(MonoObject* managed, SoftJointLimit* value)
{
    // The four limits, low and high twist and the two swings, use the same 16-byte record and are
    // copied whole. Since the types agree, the compiler would not notice a getter bound to the
    // wrong limit.
    if (CharacterJoint* self = NativeObjectOrRecord<CharacterJoint>(managed))
        *value = self->GetLowTwistLimit();
}
extern "C" void CharacterJoint_CUSTOM_INTERNAL_set_lowTwistLimit(MonoObject* managed, const SoftJointLimit* value)
{
    // The low and the high twist limit are set one after the other by a script, so for a moment
    // they may not fit together. This call does not compare them.
    if (CharacterJoint* self = NativeObjectOrRecord<CharacterJoint>(managed))
        self->SetLowTwistLimit(*value);
}

extern "C" void CharacterJoint_CUSTOM_INTERNAL_get_highTwistLimit(MonoObject* managed, SoftJointLimit* value)
{
    if (CharacterJoint* self = NativeObjectOrRecord<CharacterJoint>(managed))
        *value = self->GetHighTwistLimit();
}
extern "C" void CharacterJoint_CUSTOM_INTERNAL_set_highTwistLimit(MonoObject* managed, const SoftJointLimit* value)
{
    if (CharacterJoint* self = NativeObjectOrRecord<CharacterJoint>(managed))
        self->SetHighTwistLimit(*value);
}

extern "C" void CharacterJoint_CUSTOM_INTERNAL_get_swing1Limit(MonoObject* managed, SoftJointLimit* value)
{
    if (CharacterJoint* self = NativeObjectOrRecord<CharacterJoint>(managed))
        *value = self->GetSwing1Limit();
}
extern "C" void CharacterJoint_CUSTOM_INTERNAL_set_swing1Limit(MonoObject* managed, const SoftJointLimit* value)
{
    if (CharacterJoint* self = NativeObjectOrRecord<CharacterJoint>(managed))
        self->SetSwing1Limit(*value);
}

extern "C" void CharacterJoint_CUSTOM_INTERNAL_get_swing2Limit(MonoObject* managed, SoftJointLimit* value)
{
    if (CharacterJoint* self = NativeObjectOrRecord<CharacterJoint>(managed))
        *value = self->GetSwing2Limit();
}
extern "C" void CharacterJoint_CUSTOM_INTERNAL_set_swing2Limit(MonoObject* managed, const SoftJointLimit* value)
{
    if (CharacterJoint* self = NativeObjectOrRecord<CharacterJoint>(managed))
        self->SetSwing2Limit(*value);
}

extern "C" void CharacterJoint_CUSTOM_INTERNAL_get_targetRotation(MonoObject* managed, Quaternionf* value)
{
    // The configurable joint has a property of the same name further down. The two are bound
    // separately because each call converts to its own joint class.
    if (CharacterJoint* self = NativeObjectOrRecord<CharacterJoint>(managed))
        *value = self->GetTargetRotation();
}
extern "C" void CharacterJoint_CUSTOM_INTERNAL_set_targetRotation(MonoObject* managed, const Quaternionf* value)
{
    if (CharacterJoint* self = NativeObjectOrRecord<CharacterJoint>(managed))
        self->SetTargetRotation(*value);
}

extern "C" void CharacterJoint_CUSTOM_INTERNAL_get_targetAngularVelocity(MonoObject* managed, Vector3f* value)
{
    if (CharacterJoint* self = NativeObjectOrRecord<CharacterJoint>(managed))
        *value = self->GetTargetAngularVelocity();
}
extern "C" void CharacterJoint_CUSTOM_INTERNAL_set_targetAngularVelocity(MonoObject* managed, const Vector3f* value)
{
    if (CharacterJoint* self = NativeObjectOrRecord<CharacterJoint>(managed))
        self->SetTargetAngularVelocity(*value);
}

extern "C" void CharacterJoint_CUSTOM_INTERNAL_get_rotationDrive(MonoObject* managed, JointDrive* value)
{
    // The character joint has one drive for its rotation. The configurable joint keeps six and
    // picks one by number.
    if (CharacterJoint* self = NativeObjectOrRecord<CharacterJoint>(managed))
        *value = self->GetRotationDrive();
}
extern "C" void CharacterJoint_CUSTOM_INTERNAL_set_rotationDrive(MonoObject* managed, const JointDrive* value)
{
    if (CharacterJoint* self = NativeObjectOrRecord<CharacterJoint>(managed))
        self->SetRotationDrive(*value);
}

extern "C" void ConfigurableJoint_CUSTOM_INTERNAL_get_secondaryAxis(MonoObject* managed, Vector3f* value)
{
    // Completes the axis that the joint has from the calls on Joint. It is passed on as given,
    // without being made perpendicular to that axis or normalised here.
    if (ConfigurableJoint* self = NativeObjectOrRecord<ConfigurableJoint>(managed))
        *value = self->GetSecondaryAxis();
}
extern "C" void ConfigurableJoint_CUSTOM_INTERNAL_set_secondaryAxis(MonoObject* managed, const Vector3f* value)
{
    if (ConfigurableJoint* self = NativeObjectOrRecord<ConfigurableJoint>(managed))
        self->SetSecondaryAxis(*value);
}

extern "C" int ConfigurableJoint_CUSTOM_get_xMotion(MonoObject* managed)
{
    ConfigurableJoint* self = NativeObjectOrRecord<ConfigurableJoint>(managed);
    // The six motions are held under one accessor and told apart by a number: 0, 1 and 2 for x, y
    // and z, then 3, 4 and 5 for the angular x, y and z. Getter and setter of a property must use
    // the same number, and the compiler can't check that.
    return self != nullptr ? int(self->GetMotion(0)) : int(0);
}
extern "C" void ConfigurableJoint_CUSTOM_set_xMotion(MonoObject* managed, int value)
{
    if (ConfigurableJoint* self = NativeObjectOrRecord<ConfigurableJoint>(managed))
        self->SetMotion(0, value);
}

extern "C" int ConfigurableJoint_CUSTOM_get_yMotion(MonoObject* managed)
{
    ConfigurableJoint* self = NativeObjectOrRecord<ConfigurableJoint>(managed);
    return self != nullptr ? int(self->GetMotion(1)) : int(0);
}
extern "C" void ConfigurableJoint_CUSTOM_set_yMotion(MonoObject* managed, int value)
{
    if (ConfigurableJoint* self = NativeObjectOrRecord<ConfigurableJoint>(managed))
        self->SetMotion(1, value);
}

extern "C" int ConfigurableJoint_CUSTOM_get_zMotion(MonoObject* managed)
{
    ConfigurableJoint* self = NativeObjectOrRecord<ConfigurableJoint>(managed);
    return self != nullptr ? int(self->GetMotion(2)) : int(0);
}
extern "C" void ConfigurableJoint_CUSTOM_set_zMotion(MonoObject* managed, int value)
{
    if (ConfigurableJoint* self = NativeObjectOrRecord<ConfigurableJoint>(managed))
        self->SetMotion(2, value);
}

extern "C" int ConfigurableJoint_CUSTOM_get_angularXMotion(MonoObject* managed)
{
    ConfigurableJoint* self = NativeObjectOrRecord<ConfigurableJoint>(managed);
    // The angular motions follow the linear ones, so the number is 3 plus the axis: angular x is 3
    // + 0 = 3 and angular y is 3 + 1 = 4.
    return self != nullptr ? int(self->GetMotion(3)) : int(0);
}
extern "C" void ConfigurableJoint_CUSTOM_set_angularXMotion(MonoObject* managed, int value)
{
    if (ConfigurableJoint* self = NativeObjectOrRecord<ConfigurableJoint>(managed))
        self->SetMotion(3, value);
}

extern "C" int ConfigurableJoint_CUSTOM_get_angularYMotion(MonoObject* managed)
{
    ConfigurableJoint* self = NativeObjectOrRecord<ConfigurableJoint>(managed);
    return self != nullptr ? int(self->GetMotion(4)) : int(0);
}
extern "C" void ConfigurableJoint_CUSTOM_set_angularYMotion(MonoObject* managed, int value)
{
    if (ConfigurableJoint* self = NativeObjectOrRecord<ConfigurableJoint>(managed))
        self->SetMotion(4, value);
}

extern "C" int ConfigurableJoint_CUSTOM_get_angularZMotion(MonoObject* managed)
{
    ConfigurableJoint* self = NativeObjectOrRecord<ConfigurableJoint>(managed);
    // The last of the six numbers. The motion is an enum on the managed side and arrives in the
    // setter as an unchecked integer.
    return self != nullptr ? int(self->GetMotion(5)) : int(0);
}
extern "C" void ConfigurableJoint_CUSTOM_set_angularZMotion(MonoObject* managed, int value)
{
    if (ConfigurableJoint* self = NativeObjectOrRecord<ConfigurableJoint>(managed))
        self->SetMotion(5, value);
}

extern "C" void ConfigurableJoint_CUSTOM_INTERNAL_get_linearLimit(MonoObject* managed, SoftJointLimit* value)
{
    // One limit covers linear movement as a whole; there is none for each axis. Which axes it
    // concerns depends on their motion settings above.
    if (ConfigurableJoint* self = NativeObjectOrRecord<ConfigurableJoint>(managed))
        *value = self->GetLinearLimit();
}
extern "C" void ConfigurableJoint_CUSTOM_INTERNAL_set_linearLimit(MonoObject* managed, const SoftJointLimit* value)
{
    if (ConfigurableJoint* self = NativeObjectOrRecord<ConfigurableJoint>(managed))
        self->SetLinearLimit(*value);
}

extern "C" void ConfigurableJoint_CUSTOM_INTERNAL_get_lowAngularXLimit(MonoObject* managed, SoftJointLimit* value)
{
    // Angular x has a low and a high limit, while angular y and z have one limit each. A script
    // that wants to bound the x rotation on both sides has to set two records.
    if (ConfigurableJoint* self = NativeObjectOrRecord<ConfigurableJoint>(managed))
        *value = self->GetLowAngularXLimit();
}
extern "C" void ConfigurableJoint_CUSTOM_INTERNAL_set_lowAngularXLimit(MonoObject* managed, const SoftJointLimit* value)
{
    if (ConfigurableJoint* self = NativeObjectOrRecord<ConfigurableJoint>(managed))
        self->SetLowAngularXLimit(*value);
}

extern "C" void ConfigurableJoint_CUSTOM_INTERNAL_get_highAngularXLimit(MonoObject* managed, SoftJointLimit* value)
{
    if (ConfigurableJoint* self = NativeObjectOrRecord<ConfigurableJoint>(managed))
        *value = self->GetHighAngularXLimit();
}
extern "C" void ConfigurableJoint_CUSTOM_INTERNAL_set_highAngularXLimit(MonoObject* managed, const SoftJointLimit* value)
{
    if (ConfigurableJoint* self = NativeObjectOrRecord<ConfigurableJoint>(managed))
        self->SetHighAngularXLimit(*value);
}

extern "C" void ConfigurableJoint_CUSTOM_INTERNAL_get_angularYLimit(MonoObject* managed, SoftJointLimit* value)
{
    // A single record for y and another for z. They have the same type as the x limits and are
    // copied whole.
    if (ConfigurableJoint* self = NativeObjectOrRecord<ConfigurableJoint>(managed))
        *value = self->GetAngularYLimit();
}
extern "C" void ConfigurableJoint_CUSTOM_INTERNAL_set_angularYLimit(MonoObject* managed, const SoftJointLimit* value)
{
    if (ConfigurableJoint* self = NativeObjectOrRecord<ConfigurableJoint>(managed))
        self->SetAngularYLimit(*value);
}

extern "C" void ConfigurableJoint_CUSTOM_INTERNAL_get_angularZLimit(MonoObject* managed, SoftJointLimit* value)
{
    if (ConfigurableJoint* self = NativeObjectOrRecord<ConfigurableJoint>(managed))
        *value = self->GetAngularZLimit();
}
extern "C" void ConfigurableJoint_CUSTOM_INTERNAL_set_angularZLimit(MonoObject* managed, const SoftJointLimit* value)
{
    if (ConfigurableJoint* self = NativeObjectOrRecord<ConfigurableJoint>(managed))
        self->SetAngularZLimit(*value);
}

extern "C" void ConfigurableJoint_CUSTOM_INTERNAL_get_targetPosition(MonoObject* managed, Vector3f* value)
{
    // The target values say where the drives below are to bring the joint. Position, velocity,
    // angular velocity and rotation are stored by separate calls, so setting one leaves the others
    // alone.
    if (ConfigurableJoint* self = NativeObjectOrRecord<ConfigurableJoint>(managed))
        *value = self->GetTargetPosition();
}
extern "C" void ConfigurableJoint_CUSTOM_INTERNAL_set_targetPosition(MonoObject* managed, const Vector3f* value)
{
    if (ConfigurableJoint* self = NativeObjectOrRecord<ConfigurableJoint>(managed))
        self->SetTargetPosition(*value);
}

extern "C" void ConfigurableJoint_CUSTOM_INTERNAL_get_targetVelocity(MonoObject* managed, Vector3f* value)
{
    if (ConfigurableJoint* self = NativeObjectOrRecord<ConfigurableJoint>(managed))
        *value = self->GetTargetVelocity();
}
extern "C" void ConfigurableJoint_CUSTOM_INTERNAL_set_targetVelocity(MonoObject* managed, const Vector3f* value)
{
    if (ConfigurableJoint* self = NativeObjectOrRecord<ConfigurableJoint>(managed))
        self->SetTargetVelocity(*value);
}

extern "C" void ConfigurableJoint_CUSTOM_INTERNAL_get_targetAngularVelocity(MonoObject* managed, Vector3f* value)
{
    if (ConfigurableJoint* self = NativeObjectOrRecord<ConfigurableJoint>(managed))
        *value = self->GetTargetAngularVelocity();
}
extern "C" void ConfigurableJoint_CUSTOM_INTERNAL_set_targetAngularVelocity(MonoObject* managed, const Vector3f* value)
{
    if (ConfigurableJoint* self = NativeObjectOrRecord<ConfigurableJoint>(managed))
        self->SetTargetAngularVelocity(*value);
}

extern "C" void ConfigurableJoint_CUSTOM_INTERNAL_get_targetRotation(MonoObject* managed, Quaternionf* value)
{
    // The quaternion is copied as it is and not normalised on the way in or out.
    if (ConfigurableJoint* self = NativeObjectOrRecord<ConfigurableJoint>(managed))
        *value = self->GetTargetRotation();
}
extern "C" void ConfigurableJoint_CUSTOM_INTERNAL_set_targetRotation(MonoObject* managed, const Quaternionf* value)
{
    if (ConfigurableJoint* self = NativeObjectOrRecord<ConfigurableJoint>(managed))
        self->SetTargetRotation(*value);
}

extern "C" void ConfigurableJoint_CUSTOM_INTERNAL_get_xDrive(MonoObject* managed, JointDrive* value)
{
    // The drives are told apart by number as the motions are: 0, 1 and 2 for x, y and z.
    // JointDrive is copied whole, so a script changes one value by reading the drive, altering its
    // copy and assigning that.
    if (ConfigurableJoint* self = NativeObjectOrRecord<ConfigurableJoint>(managed))
        *value = self->GetDrive(0);
}
extern "C" void ConfigurableJoint_CUSTOM_INTERNAL_set_xDrive(MonoObject* managed, const JointDrive* value)
{
    if (ConfigurableJoint* self = NativeObjectOrRecord<ConfigurableJoint>(managed))
        self->SetDrive(0, *value);
}

extern "C" void ConfigurableJoint_CUSTOM_INTERNAL_get_yDrive(MonoObject* managed, JointDrive* value)
{
    if (ConfigurableJoint* self = NativeObjectOrRecord<ConfigurableJoint>(managed))
        *value = self->GetDrive(1);
}
extern "C" void ConfigurableJoint_CUSTOM_INTERNAL_set_yDrive(MonoObject* managed, const JointDrive* value)
{
    if (ConfigurableJoint* self = NativeObjectOrRecord<ConfigurableJoint>(managed))
        self->SetDrive(1, *value);
}

extern "C" void ConfigurableJoint_CUSTOM_INTERNAL_get_zDrive(MonoObject* managed, JointDrive* value)
{
    if (ConfigurableJoint* self = NativeObjectOrRecord<ConfigurableJoint>(managed))
        *value = self->GetDrive(2);
}
extern "C" void ConfigurableJoint_CUSTOM_INTERNAL_set_zDrive(MonoObject* managed, const JointDrive* value)
{
    if (ConfigurableJoint* self = NativeObjectOrRecord<ConfigurableJoint>(managed))
        self->SetDrive(2, *value);
}

extern "C" void ConfigurableJoint_CUSTOM_INTERNAL_get_angularYZDrive(MonoObject* managed, JointDrive* value)
{
    // From here on the numbers part from those of the motions. 3 is the shared drive for angular y
    // and z, while motion 3 is angular x.
    if (ConfigurableJoint* self = NativeObjectOrRecord<ConfigurableJoint>(managed))
        *value = self->GetDrive(3);
}
extern "C" void ConfigurableJoint_CUSTOM_INTERNAL_set_angularYZDrive(MonoObject* managed, const JointDrive* value)
{
    if (ConfigurableJoint* self = NativeObjectOrRecord<ConfigurableJoint>(managed))
        self->SetDrive(3, *value);
}

extern "C" void ConfigurableJoint_CUSTOM_INTERNAL_get_angularXDrive(MonoObject* managed, JointDrive* value)
{
    // Angular x is drive 4, after the drive for y and z. The order must not be "corrected" to
    // match the motions, as getter and setter would then address the y and z drive.
    if (ConfigurableJoint* self = NativeObjectOrRecord<ConfigurableJoint>(managed))
        *value = self->GetDrive(4);
}
extern "C" void ConfigurableJoint_CUSTOM_INTERNAL_set_angularXDrive(MonoObject* managed, const JointDrive* value)
{
    if (ConfigurableJoint* self = NativeObjectOrRecord<ConfigurableJoint>(managed))
        self->SetDrive(4, *value);
}

extern "C" void ConfigurableJoint_CUSTOM_INTERNAL_get_slerpDrive(MonoObject* managed, JointDrive* value)
{
    // The sixth drive, number 5. It stands beside the two angular drives and does not replace them
    // here; rotationDriveMode below is a separate setting.
    if (ConfigurableJoint* self = NativeObjectOrRecord<ConfigurableJoint>(managed))
        *value = self->GetDrive(5);
}
extern "C" void ConfigurableJoint_CUSTOM_INTERNAL_set_slerpDrive(MonoObject* managed, const JointDrive* value)
{
    if (ConfigurableJoint* self = NativeObjectOrRecord<ConfigurableJoint>(managed))
        self->SetDrive(5, *value);
}

extern "C" int ConfigurableJoint_CUSTOM_get_rotationDriveMode(MonoObject* managed)
{
    ConfigurableJoint* self = NativeObjectOrRecord<ConfigurableJoint>(managed);
    // The mode crosses as an integer, and changing it does not alter the stored drives. A script
    // can switch modes without assigning its drives again.
    return self != nullptr ? int(self->GetRotationDriveMode()) : int(0);
}
extern "C" void ConfigurableJoint_CUSTOM_set_rotationDriveMode(MonoObject* managed, int value)
{
    if (ConfigurableJoint* self = NativeObjectOrRecord<ConfigurableJoint>(managed))
        self->SetRotationDriveMode(value);
}

extern "C" int ConfigurableJoint_CUSTOM_get_projectionMode(MonoObject* managed)
{
    ConfigurableJoint* self = NativeObjectOrRecord<ConfigurableJoint>(managed);
    // Projection is set through three independent calls: this mode, a distance and an angle.
    // Setting a distance or an angle does not change the mode here.
    return self != nullptr ? int(self->GetProjectionMode()) : int(0);
}
extern "C" void ConfigurableJoint_CUSTOM_set_projectionMode(MonoObject* managed, int value)
{
    if (ConfigurableJoint* self = NativeObjectOrRecord<ConfigurableJoint>(managed))
        self->SetProjectionMode(value);
}

extern "C" float ConfigurableJoint_CUSTOM_get_projectionDistance(MonoObject* managed)
{
    ConfigurableJoint* self = NativeObjectOrRecord<ConfigurableJoint>(managed);
    // The distance is passed on without a test of its sign, as is the angle in the calls that
    // follow.
    return self != nullptr ? float(self->GetProjectionDistance()) : float(0);
}
extern "C" void ConfigurableJoint_CUSTOM_set_projectionDistance(MonoObject* managed, float value)
{
    if (ConfigurableJoint* self = NativeObjectOrRecord<ConfigurableJoint>(managed))
        self->SetProjectionDistance(value);
}

extern "C" float ConfigurableJoint_CUSTOM_get_projectionAngle(MonoObject* managed)
{
    ConfigurableJoint* self = NativeObjectOrRecord<ConfigurableJoint>(managed);
    return self != nullptr ? float(self->GetProjectionAngle()) : float(0);
}
extern "C" void ConfigurableJoint_CUSTOM_set_projectionAngle(MonoObject* managed, float value)
{
    if (ConfigurableJoint* self = NativeObjectOrRecord<ConfigurableJoint>(managed))
        self->SetProjectionAngle(value);
}

extern "C" mono_bool ConfigurableJoint_CUSTOM_get_configuredInWorldSpace(MonoObject* managed)
{
    ConfigurableJoint* self = NativeObjectOrRecord<ConfigurableJoint>(managed);
    // Says in which space the joint's set-up is given. The call passes on the flag alone; it
    // converts no axis or target already stored.
    return self != nullptr ? mono_bool(self->GetConfiguredInWorldSpace()) : mono_bool(0);
}
extern "C" void ConfigurableJoint_CUSTOM_set_configuredInWorldSpace(MonoObject* managed, mono_bool value)
{
    if (ConfigurableJoint* self = NativeObjectOrRecord<ConfigurableJoint>(managed))
        self->SetConfiguredInWorldSpace(value != 0);
}

// The registration entries of the bodies above (written from the manifest).
#include "Runtime/Export/Generated/Physics.entries.inc"
