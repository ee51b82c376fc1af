/*
 * Places a native input event inside a managed Event object and finds it there again.
 * UpdateManagedGUIEventLayout must succeed first: it stores the class and the record's offset,
 * which the other functions use. Until then, or after a failed check, no event is created and no
 * record is found.
 */
#include "Runtime/Mono/ManagedGUIEvent.h"

#include <new>

#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

namespace
{
MonoClass* gEventClass = nullptr;
size_t gRecordOffset = 0;

struct FieldPlace
{
    const char* name;
    size_t nativeOffset;
};

// m_Type must stay first: its managed offset is the base for the others.
const FieldPlace kFields[] = {
    {"m_Type", offsetof(InputEvent, type)},
    {"m_MousePosition", offsetof(InputEvent, mousePosition)},
    {"m_Delta", offsetof(InputEvent, delta)},
    {"m_Button", offsetof(InputEvent, button)},
    {"m_Modifiers", offsetof(InputEvent, modifiers)},
    {"m_Pressure", offsetof(InputEvent, pressure)},
    {"m_ClickCount", offsetof(InputEvent, clickCount)},
    {"m_Character", offsetof(InputEvent, character)},
    {"m_KeyCode", offsetof(InputEvent, keyCode)},
    {"m_CommandName", offsetof(InputEvent, commandName)},
};
} // namespace

bool UpdateManagedGUIEventLayout(MonoClass* eventClass)
{
    // Cleared first, so a failed check leaves no stale class or offset.
    gEventClass = nullptr;
    gRecordOffset = 0;
    if (eventClass == nullptr)
        return false;
    MonoClassField* first = mono_class_get_field_from_name(eventClass, kFields[0].name);
    if (first == nullptr)
    {
        ErrorString("The managed Event class has no field m_Type; GUI events cannot reach scripts");
        return false;
    }
    // Offsets in managed objects count the object header, so with a base of 16 a field at native
    // offset 4 must sit at 20. A field before the base wraps to a huge value and fails too.
    const size_t base = size_t(mono_field_get_offset(first));
    for (const FieldPlace& field : kFields)
    {
        MonoClassField* managed = mono_class_get_field_from_name(eventClass, field.name);
        if (managed == nullptr || size_t(mono_field_get_offset(managed)) - base != field.nativeOffset)
        {
            ErrorString(StringPrintf("The managed Event's field %s does not sit where the native event has it",
                                     field.name));
            return false;
        }
    }
    if (mono_class_instance_size(eventClass) < int(base + sizeof(InputEvent)))
    {
        ErrorString("The managed Event is smaller than the native event record");
        return false;
    }
    gEventClass = eventClass;
    gRecordOffset = base;
    return true;
}

size_t GetManagedGUIEventRecordOffset()
{
    return gRecordOffset;
}

InputEvent* ManagedGUIEventRecord(MonoObject* managedEvent)
{
    // An offset of 0 means not looked up, since a real one lies behind the header.
    if (managedEvent == nullptr || gRecordOffset == 0)
        return nullptr;
    return reinterpret_cast<InputEvent*>(reinterpret_cast<char*>(managedEvent) + gRecordOffset);
}

MonoObject* NewManagedGUIEvent(const InputEvent& event)
{
    if (gEventClass == nullptr)
        return nullptr;
    MonoObject* object = mono_object_new(mono_domain_get(), gEventClass);
    if (object == nullptr)
        return nullptr;
    // The new object's fields are zero: no command name to free.
    new (ManagedGUIEventRecord(object)) InputEvent(event);
    return object;
}
