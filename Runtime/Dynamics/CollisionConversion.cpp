/*
 * Builds managed Collision and ControllerColliderHit objects by copying native values straight to
 * field offsets asked of the Mono runtime. Each kind has its own cached layout, resolved on first
 * use and again when the manager hands out different class pointers. A layout is checked against
 * the offsets the copying code relies on, and both converters return null while it is refused.
 * Collision conversion reaches the script dispatch through a callback that
 * InstallCollisionConversion registers.
 */
#include "Runtime/Dynamics/CollisionConversion.h"

#include <cstring>

#include "Runtime/Dynamics/CharacterController.h"
#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoObjectBridge.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// Field offsets read from the runtime (x86-64: the contact point is 40 bytes,
// its colliders at 24 and 32).
struct CollisionLayout
{
    MonoClass* collision = nullptr;
    MonoClass* contactPoint = nullptr;
    // -1 marks an offset that has not been found.
    int relativeVelocity = -1, rigidbody = -1, collider = -1, contacts = -1;
    int point = -1, normal = -1, thisCollider = -1, otherCollider = -1;
    // Zero also means the layout was refused; Resolve tests this on later calls.
    int contactSize = 0;
};

// Answers -1 for a null class or a missing field, so a failed lookup shows up in the layout
// checks.
int Offset(MonoClass* klass, const char* name)
{
    MonoClassField* field = klass != nullptr ? mono_class_get_field_from_name(klass, name) : nullptr;
    return field != nullptr ? int(mono_field_get_offset(field)) : -1;
}

bool Resolve(CollisionLayout& layout)
{
    MonoManager* manager = MonoManagerInstanceIfExists();
    if (manager == nullptr)
        return false;
    const EngineClassCache& classes = manager->GetCommonClasses();
    // With unchanged classes the earlier verdict stands, good or bad, so neither the lookups nor
    // the error message repeat for every contact.
    if (layout.collision == classes.collision && layout.contactPoint == classes.contactPoint && layout.collision != nullptr)
        return layout.contactSize > 0;
    // Starting over from defaults keeps offsets of the previous classes from surviving a failed
    // resolve.
    layout = CollisionLayout();
    layout.collision = classes.collision;
    layout.contactPoint = classes.contactPoint;
    if (layout.collision == nullptr || layout.contactPoint == nullptr)
        return false;
    layout.relativeVelocity = Offset(layout.collision, "m_RelativeVelocity");
    layout.rigidbody = Offset(layout.collision, "m_Rigidbody");
    layout.collider = Offset(layout.collision, "m_Collider");
    layout.contacts = Offset(layout.collision, "m_Contacts");
    // Value-type field offsets include the object header; elements do not.
    const int header = int(sizeof(void*) * 2);
    // The header is 16 bytes with 8-byte pointers, so a normal reported at 28 becomes 12 inside an
    // array element. A missing field gives -1 - 16 = -17, which the check below refuses.
    layout.point = Offset(layout.contactPoint, "m_Point") - header;
    layout.normal = Offset(layout.contactPoint, "m_Normal") - header;
    layout.thisCollider = Offset(layout.contactPoint, "m_ThisCollider") - header;
    layout.otherCollider = Offset(layout.contactPoint, "m_OtherCollider") - header;
    uint32_t alignment = 0;
    layout.contactSize = mono_class_value_size(layout.contactPoint, &alignment);
    // The element must match what is copied later: two vectors of 12 bytes and two references of 8
    // make 40. The Collision fields only have to exist, since their offsets are used as found.
    bool expected = layout.contactSize == 40 && layout.point == 0 && layout.normal == 12 && layout.thisCollider == 24 &&
                    layout.otherCollider == 32 && layout.relativeVelocity >= 0 && layout.rigidbody >= 0 &&
                    layout.collider >= 0 && layout.contacts >= 0;
    if (!expected)
    {
        ErrorString("The managed Collision or ContactPoint does not have the layout the engine fills");
        // The class pointers stay set, so the next call stops at the cache test above and fails
        // quietly.
        layout.contactSize = 0;
        return false;
    }
    return true;
}

CollisionLayout gLayout;

void PutObject(char* at, Object* object)
{
    // A null native object is stored as a null managed reference.
    MonoObject* managed = object != nullptr ? GetOrCreateManagedObject(object) : nullptr;
    std::memcpy(at, &managed, sizeof(managed));
}

// The message argument travels as an integer holding the address of a ContactRecord; zero converts
// to null.
MonoObject* ConvertArgument(intptr_t record)
{
    return record != 0 ? ConvertContactRecordToCollision(*reinterpret_cast<const ContactRecord*>(record)) : nullptr;
}
} // namespace

// Describes the contact from the receiver's side. The receiver is body 0 unless the record is
// flipped, so the body and collider stored on the Collision are those of the opposite side.
MonoObject* ConvertContactRecordToCollision(const ContactRecord& record)
{
    if (!Resolve(gLayout))
        return nullptr;
    MonoDomain* domain = mono_domain_get();
    MonoObject* collision = mono_object_new(domain, gLayout.collision);
    if (collision == nullptr)
        return nullptr;
    char* base = reinterpret_cast<char*>(collision);
    // The record holds body 0's velocity minus body 1's; the receiver gets the other body's
    // velocity minus its own. With body 0 at 3 and body 1 at 1 along X the record holds 2: body 0
    // is told -2, and body 1, flipped, is told 2.
    Vector3f velocity = record.flipped ? record.relativeVelocity : -record.relativeVelocity;
    std::memcpy(base + gLayout.relativeVelocity, &velocity, sizeof(velocity));
    PutObject(base + gLayout.rigidbody, record.flipped ? record.body0 : record.body1);
    PutObject(base + gLayout.collider, record.flipped ? record.collider0 : record.collider1);
    MonoArray* contacts = mono_array_new(domain, gLayout.contactPoint, record.points.size());
    for (size_t i = 0; i < record.points.size(); ++i)
    {
        const ContactPointRecord& p = record.points[i];
        // Contact points lie inline in the array, hence the element size as stride and offsets
        // without a header.
        char* element = mono_array_addr_with_size(contacts, gLayout.contactSize, i);
        // Flipping reverses the normal and swaps the two colliders together, so thisCollider stays
        // on the receiver's side. The point is the same for both.
        Vector3f normal = record.flipped ? -p.normal : p.normal;
        std::memcpy(element + gLayout.point, &p.point, sizeof(Vector3f));
        std::memcpy(element + gLayout.normal, &normal, sizeof(Vector3f));
        PutObject(element + gLayout.thisCollider, record.flipped ? p.collider1 : p.collider0);
        PutObject(element + gLayout.otherCollider, record.flipped ? p.collider0 : p.collider1);
    }
    std::memcpy(base + gLayout.contacts, &contacts, sizeof(contacts));
    return collision;
}

void InstallCollisionConversion() { SetCollisionArgumentConverter(&ConvertArgument); }

namespace
{
struct HitLayout
{
    MonoClass* klass = nullptr;
    // Keeps the verdict for klass, so a refused class is reported once and not on every hit.
    bool valid = false;
    int controller = -1, collider = -1, point = -1, normal = -1, direction = -1, length = -1, push = -1;
};
HitLayout gHitLayout;

bool ResolveHit(HitLayout& layout)
{
    MonoManager* manager = MonoManagerInstanceIfExists();
    if (manager == nullptr)
        return false;
    MonoClass* klass = manager->GetCommonClasses().controllerColliderHit;
    if (klass == layout.klass && klass != nullptr)
        return layout.valid;
    layout = HitLayout();
    layout.klass = klass;
    if (klass == nullptr)
        return false;
    layout.controller = Offset(klass, "m_Controller");
    layout.collider = Offset(klass, "m_Collider");
    layout.point = Offset(klass, "m_Point");
    layout.normal = Offset(klass, "m_Normal");
    layout.direction = Offset(klass, "m_MoveDirection");
    layout.length = Offset(klass, "m_MoveLength");
    layout.push = Offset(klass, "m_Push");
    // This is a reference type, so the 16-byte header stays in the offsets: two references from 16
    // to 32, three 12-byte vectors to 68, a float to 72, then the push flag.
    layout.valid = layout.controller == 16 && layout.collider == 24 && layout.point == 32 && layout.normal == 44 &&
                   layout.direction == 56 && layout.length == 68 && layout.push == 72;
    if (!layout.valid)
        ErrorString("The managed ControllerColliderHit does not have the layout the engine fills");
    return layout.valid;
}
} // namespace

MonoObject* CreateControllerColliderHit(CharacterController& controller, const ControllerHitRecord& record)
{
    if (!ResolveHit(gHitLayout))
        return nullptr;
    MonoObject* hit = mono_object_new(mono_domain_get(), gHitLayout.klass);
    if (hit == nullptr)
        return nullptr;
    char* base = reinterpret_cast<char*>(hit);
    PutObject(base + gHitLayout.controller, &controller);
    PutObject(base + gHitLayout.collider, record.collider);
    std::memcpy(base + gHitLayout.point, &record.point, sizeof(Vector3f));
    std::memcpy(base + gHitLayout.normal, &record.normal, sizeof(Vector3f));
    std::memcpy(base + gHitLayout.direction, &record.moveDirection, sizeof(Vector3f));
    std::memcpy(base + gHitLayout.length, &record.moveLength, sizeof(float));
    // Only one byte is written for the push flag, which starts out cleared.
    base[gHitLayout.push] = 0;
    return hit;
}
