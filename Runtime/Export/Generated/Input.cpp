// Internal-call bodies of the scripts' Input and LayerMask classes: thin
// wrappers over the input manager and the touch layer. Without an input
// manager every key, button and axis reads as untouched.

#include <cstring>
#include <string>

#include "Runtime/BaseClasses/Tags.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/TouchInput.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoObjectBridge.h"

namespace
{
// Selects which of the manager's three key calls is made, so the range checks below are written
// once for all of them. QueryKey treats kWentUp as its default case, so a new value added here
// also needs a case there.
enum KeyQuery
{
    kHeld,
    kWentDown,
    kWentUp,
};

// Passes the key on without a range check. QueryKeyCode and QueryMouseButton check the range
// before calling, and the string variants pass a code from the name table.
bool QueryKey(int key, KeyQuery query)
{
    InputManager* input = InputManagerInstanceIfExists();
    if (input == nullptr)
        return false;
    switch (query)
    {
        case kHeld: return input->GetKey(key);
        case kWentDown: return input->GetKeyDown(key);
        default: return input->GetKeyUp(key);
    }
}

bool QueryKeyCode(int key, KeyQuery query)
{
    // Zero would pass the range test below and reach the manager, so it is answered here. It
    // counts as no key and records nothing.
    if (key == 0)
        return false;
    // Valid codes end at kKeyCodeCount - 1. Anything outside is treated as a script error and
    // recorded, not just answered with false.
    if (key < 0 || key >= kKeyCodeCount)
    {
        RecordNivexException("Invalid KeyCode enum.");
        return false;
    }
    return QueryKey(key, query);
}

// The name's code; 0 after recording an exception for a name the table
// does not know.
int KeyCodeForManagedName(MonoString* name)
{
    std::string text = ManagedStringToStdString(name);
    int code = KeyNameToKeyCode(text);
    // The exception is only recorded, so execution continues and the 0 still goes back to the
    // caller.
    if (code == 0)
        RecordNivexException("Input Key named: %s is unknown", text.c_str());
    return code;
}

// Buttons whose key code falls outside the key table answer false.
bool QueryMouseButton(int button, KeyQuery query)
{
    // The bound is the number of codes from the first mouse button to the end of the table, so the
    // last accepted button maps to kKeyCodeCount - 1. Testing the button before the addition also
    // keeps a huge value from overflowing the sum.
    if (button < 0 || button >= kKeyCodeCount - kMouseButton0)
        return false;
    return QueryKey(kMouseButton0 + button, query);
}

// The caller's function chooses the smoothed or the raw value, and this template supplies the
// manager and the converted name. The name is converted only when a manager exists, and without
// one the axis reads 0, its rest position.
template <class Query>
float AxisQuery(MonoString* name, Query query)
{
    InputManager* input = InputManagerInstanceIfExists();
    return input != nullptr ? query(*input, ManagedStringToStdString(name)) : 0.0f;
}

// The button counterpart of AxisQuery. The && stops at a missing manager, so the query is never
// called with a null one.
template <class Query>
bool ButtonQuery(MonoString* name, Query query)
{
    InputManager* input = InputManagerInstanceIfExists();
    return input != nullptr && query(*input, ManagedStringToStdString(name));
}
} // namespace

extern "C" mono_bool Input_CUSTOM_GetKeyInt(int key)
{
    return QueryKeyCode(key, kHeld) ? 1 : 0;
}

extern "C" mono_bool Input_CUSTOM_GetKeyDownInt(int key)
{
    return QueryKeyCode(key, kWentDown) ? 1 : 0;
}

extern "C" mono_bool Input_CUSTOM_GetKeyUpInt(int key)
{
    return QueryKeyCode(key, kWentUp) ? 1 : 0;
}

// The code goes to QueryKey directly, without the check in QueryKeyCode. For an unknown name the
// exception is already recorded by then, and the query runs with key 0.
extern "C" mono_bool Input_CUSTOM_GetKeyString(MonoString* name)
{
    return QueryKey(KeyCodeForManagedName(name), kHeld) ? 1 : 0;
}

extern "C" mono_bool Input_CUSTOM_GetKeyDownString(MonoString* name)
{
    return QueryKey(KeyCodeForManagedName(name), kWentDown) ? 1 : 0;
}

extern "C" mono_bool Input_CUSTOM_GetKeyUpString(MonoString* name)
{
    return QueryKey(KeyCodeForManagedName(name), kWentUp) ? 1 : 0;
}

// Unlike an invalid key code, a button number out of range records no exception and just reads as
// not pressed.
extern "C" mono_bool Input_CUSTOM_GetMouseButton(int button)
{
    return QueryMouseButton(button, kHeld) ? 1 : 0;
}

extern "C" mono_bool Input_CUSTOM_GetMouseButtonDown(int button)
{
    return QueryMouseButton(button, kWentDown) ? 1 : 0;
}

extern "C" mono_bool Input_CUSTOM_GetMouseButtonUp(int button)
{
    return QueryMouseButton(button, kWentUp) ? 1 : 0;
}

extern "C" mono_bool Input_CUSTOM_get_anyKey()
{
    InputManager* input = InputManagerInstanceIfExists();
    // The && binds tighter than the ?:, so the whole test decides between 1 and 0.
    return input != nullptr && input->GetAnyKey() ? 1 : 0;
}

extern "C" mono_bool Input_CUSTOM_get_anyKeyDown()
{
    InputManager* input = InputManagerInstanceIfExists();
    return input != nullptr && input->GetAnyKeyDown() ? 1 : 0;
}

extern "C" float Input_CUSTOM_GetAxis(MonoString* name)
{
    return AxisQuery(name, [](InputManager& input, const std::string& axis) { return input.GetAxis(axis); });
}

extern "C" float Input_CUSTOM_GetAxisRaw(MonoString* name)
{
    return AxisQuery(name, [](InputManager& input, const std::string& axis) { return input.GetAxisRaw(axis); });
}

extern "C" mono_bool Input_CUSTOM_GetButton(MonoString* name)
{
    return ButtonQuery(name, [](InputManager& input, const std::string& button) { return input.GetButton(button); })
               ? 1
               : 0;
}

extern "C" mono_bool Input_CUSTOM_GetButtonDown(MonoString* name)
{
    return ButtonQuery(name,
                       [](InputManager& input, const std::string& button) { return input.GetButtonDown(button); })
               ? 1
               : 0;
}

extern "C" mono_bool Input_CUSTOM_GetButtonUp(MonoString* name)
{
    return ButtonQuery(name, [](InputManager& input, const std::string& button) { return input.GetButtonUp(button); })
               ? 1
               : 0;
}

extern "C" void Input_CUSTOM_ResetInputAxes()
{
    ResetInputAxes();
}

// The answer is an array of length zero, not null, so a script can read its length or loop over it
// without a check.
extern "C" MonoArray* Input_CUSTOM_GetJoystickNames()
{
    return mono_array_new(mono_domain_get(), mono_get_string_class(), 0);
}

extern "C" Vector3f Input_CUSTOM_get_mousePosition()
{
    InputManager* input = InputManagerInstanceIfExists();
    if (input == nullptr)
        return Vector3f(0.0f, 0.0f, 0.0f);
    // Scripts expect three components, so the two-dimensional position is widened with z = 0.
    const Vector2f& position = input->GetMousePosition();
    return Vector3f(position.x, position.y, 0.0f);
}

extern "C" MonoString* Input_CUSTOM_get_inputString()
{
    InputManager* input = InputManagerInstanceIfExists();
    // Without a manager the script gets an empty string, not null.
    return StdStringToManagedString(input != nullptr ? input->GetInputString() : std::string());
}

extern "C" int Input_CUSTOM_get_touchCount()
{
    return int(GetTouchCount());
}

extern "C" Touch Input_CUSTOM_GetTouch(int index)
{
    // The record is zeroed first, so both failure paths below return defined values together with
    // the recorded exception.
    Touch touch = Touch();
    // With two touches, indices 0 and 1 pass and 2 is out of bounds. The second message covers a
    // different case: the index was within the count, but the touch layer still could not supply
    // the touch.
    if (index < 0 || size_t(index) >= GetTouchCount())
        RecordNivexException("Index out of bounds.");
    else if (!GetTouch(size_t(index), touch))
        RecordNivexException("Internal error.");
    return touch;
}

extern "C" int Input_CUSTOM_get_accelerationEventCount()
{
    return int(GetAccelerationEventCount());
}

extern "C" AccelerationEvent Input_CUSTOM_GetAccelerationEvent(int index)
{
    // The negative test comes before the cast to size_t. On failure an empty event is returned and
    // the event list is not read.
    if (index < 0 || size_t(index) >= GetAccelerationEventCount())
    {
        RecordNivexException("Index out of bounds.");
        return AccelerationEvent();
    }
    return GetAccelerationEvent(size_t(index));
}

extern "C" Vector3f Input_CUSTOM_get_acceleration()
{
    return GetAcceleration();
}

extern "C" mono_bool Input_CUSTOM_get_multiTouchEnabled()
{
    return GetMultiTouchEnabled() ? 1 : 0;
}

extern "C" void Input_CUSTOM_set_multiTouchEnabled(mono_bool value)
{
    SetMultiTouchEnabled(value != 0);
}

extern "C" int Input_CUSTOM_get_deviceOrientation()
{
    return GetDeviceOrientation();
}

// No tracked devices on this platform.
extern "C" Vector3f Input_CUSTOM_GetPosition(int)
{
    return Vector3f(0.0f, 0.0f, 0.0f);
}

extern "C" Quaternionf Input_CUSTOM_GetRotation(int)
{
    // All four components are 0. This is not the identity rotation, whose w is 1, so a script must
    // not use it to rotate anything.
    Quaternionf zero;
    zero.x = zero.y = zero.z = zero.w = 0.0f;
    return zero;
}

// LayerMask -----------------------------------------------------------------------------
// A layer outside 0-31 has no name.

extern "C" MonoString* LayerMask_CUSTOM_LayerToName(int layer)
{
    // The shortcut returns an empty string, not null, and keeps an invalid index away from the
    // layer table.
    if (layer < 0 || layer > 31)
        return StdStringToManagedString(std::string());
    return StdStringToManagedString(LayerToName(layer));
}

extern "C" int LayerMask_CUSTOM_NameToLayer(MonoString* name)
{
    return LayerNameToIndex(ManagedStringToStdString(name));
}

// The registration entries of the bodies above (written from the manifest).
#include "Runtime/Export/Generated/Input.entries.inc"
