// Internal-call bodies of the scripts' iPhoneInput, iPhoneSettings,
// iPhoneKeyboard and iPhoneUtils classes: argument conversion, index checks,
// then the device services.

#include <cmath>
#include <cstring>
#include <string>
#include <sys/utsname.h>
#include <unistd.h>

#include "Runtime/Device/DeviceIdentifier.h"
#include "Runtime/Device/LocationService.h"
#include "Runtime/Device/MoviePlayback.h"
#include "Runtime/Device/OnScreenKeyboard.h"
#include "Runtime/Input/TouchInput.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoObjectBridge.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/File.h"

namespace
{
// Converts arguments between the script runtime and the native device services for movies, the
// on-screen keyboard, location, screen orientation, acceleration and touch. Most bodies hold no
// state and pass one value through, turning managed strings, colours and flags into native ones
// and back. The keyboard object is the exception: its constructor helper creates a native object,
// stores the pointer in the managed object's own field, and Destroy deletes and clears it, so the
// other instance calls look that pointer up first and cope with null. Indexed reads check the
// range and record a script exception before returning an empty record.
struct ManagedColor
{
    float r, g, b, a;
};

// Returned by value to the scripts, so the order and size of these four floats are part of the
// call's contract.
struct ManagedRect
{
    float x, y, width, height;
};

// The managed keyboard's constructor record, by value.
struct KeyboardConstructorArguments
{
    // The record arrives as raw bytes, so the order and width of the fields must match the managed
    // declaration. The four flags are ints, and any nonzero value counts as true.
    MonoString* text;
    MonoString* placeholder;
    int keyboardType;
    int autocorrection;
    int multiline;
    int secure;
    int alert;
};

// The managed keyboard keeps its native object in its first field.
struct ManagedKeyboard
{
    // The header has to come first: it takes up the space of the runtime's own object header,
    // which puts `native` at the first managed field.
    MonoObject header;
    NativeKeyboard* native;
};

// Null for a null object, and also for one that was never constructed or has been destroyed, so
// callers need a single test for all three cases.
NativeKeyboard* NativeKeyboardOf(MonoObject* self)
{
    return self != nullptr ? reinterpret_cast<ManagedKeyboard*>(self)->native : nullptr;
}

unsigned char ColorChannelTo8Bit(float value)
{
    // Written as a negated comparison so that NaN, which compares false with everything, also ends
    // up as 0 and never reaches the rounding.
    if (!(value > 0.0f))
        return 0;
    // Catching large values and infinity here keeps the product below in range. Inside the range
    // the result is rounded: 0.5 gives 127.5 and becomes 128.
    if (value >= 1.0f)
        return 255;
    return static_cast<unsigned char>(std::lround(value * 255.0f));
}

void PlayMovieFromScript(MonoString* path, const ManagedColor* color, int controlMode, int scalingMode, bool isURL)
{
    // Opaque black is the background when the script passes no colour.
    unsigned char channels[4] = {0, 0, 0, 255};
    if (color != nullptr)
    {
        channels[0] = ColorChannelTo8Bit(color->r);
        channels[1] = ColorChannelTo8Bit(color->g);
        channels[2] = ColorChannelTo8Bit(color->b);
        channels[3] = ColorChannelTo8Bit(color->a);
    }
    PlayMovie(ManagedStringToStdString(path), channels, controlMode, scalingMode, isURL);
}

// The text up to the first carriage return or line feed, so "abc\r\n" gives "abc" and a file
// without a line break gives all of its text. An unreadable file gives an empty string, just as an
// empty file does.
std::string FirstLineOfFile(const char* path)
{
    std::string text;
    if (!ReadStringFromFile(text, path))
        return std::string();
    const size_t end = text.find_first_of("\r\n");
    return end == std::string::npos ? text : text.substr(0, end);
}
} // namespace

// iPhoneUtils ---------------------------------------------------------------------------

extern "C" void iPhoneUtils_CUSTOM_Vibrate()
{
    Vibrate();
}

extern "C" void iPhoneUtils_CUSTOM_INTERNAL_CALL_PlayMovieURL(MonoString* url, ManagedColor* color, int controlMode,
                                                             int scalingMode)
{
    PlayMovieFromScript(url, color, controlMode, scalingMode, true);
}

extern "C" void iPhoneUtils_CUSTOM_INTERNAL_CALL_PlayMovie(MonoString* path, ManagedColor* color, int controlMode,
                                                          int scalingMode)
{
    PlayMovieFromScript(path, color, controlMode, scalingMode, false);
}

// iPhoneKeyboard ------------------------------------------------------------------------

extern "C" mono_bool iPhoneKeyboard_CUSTOM_get_visible()
{
    return KeyboardIsVisible() ? 1 : 0;
}

extern "C" ManagedRect iPhoneKeyboard_CUSTOM_get_area()
{
    float area[4];
    KeyboardGetArea(area);
    // The service fills a plain array, and position alone decides the meaning: x, y, width,
    // height.
    ManagedRect rect = {area[0], area[1], area[2], area[3]};
    return rect;
}

// Each use defines a setter and a getter for one direction, pasting the name into both function
// names. The service sees only the index, so both halves of a pair must share it.
#define NIVEX_KEYBOARD_ROTATION(Name, Index)                                       \
    extern "C" void iPhoneKeyboard_CUSTOM_set_autorotateTo##Name(mono_bool value) \
    {                                                                              \
        KeyboardSetAutorotation(Index, value != 0);                                \
    }                                                                              \
    extern "C" mono_bool iPhoneKeyboard_CUSTOM_get_autorotateTo##Name()            \
    {                                                                              \
        return KeyboardGetAutorotation(Index) ? 1 : 0;                             \
    }
NIVEX_KEYBOARD_ROTATION(LandscapeRight, 4)
NIVEX_KEYBOARD_ROTATION(LandscapeLeft, 3)
NIVEX_KEYBOARD_ROTATION(PortraitUpsideDown, 2)
NIVEX_KEYBOARD_ROTATION(Portrait, 1)
#undef NIVEX_KEYBOARD_ROTATION

extern "C" mono_bool iPhoneKeyboard_CUSTOM_get_done(MonoObject* self)
{
    // Whether editing is done is asked of the keyboard service as a whole, not of this object. The
    // object only gates the answer: without a native keyboard it is 0, whatever the service says.
    return NativeKeyboardOf(self) != nullptr && KeyboardIsDone() ? 1 : 0;
}

extern "C" void iPhoneKeyboard_CUSTOM_set_active(MonoObject* self, mono_bool value)
{
    if (NativeKeyboard* keyboard = NativeKeyboardOf(self))
        KeyboardSetActive(*keyboard, value != 0);
}

extern "C" mono_bool iPhoneKeyboard_CUSTOM_get_active(MonoObject* self)
{
    return NativeKeyboardOf(self) != nullptr && KeyboardIsActive() ? 1 : 0;
}

extern "C" void iPhoneKeyboard_CUSTOM_set_hideInput(mono_bool value)
{
    KeyboardSetHideInput(value != 0);
}

extern "C" mono_bool iPhoneKeyboard_CUSTOM_get_hideInput()
{
    return KeyboardGetHideInput() ? 1 : 0;
}

extern "C" void iPhoneKeyboard_CUSTOM_set_text(MonoObject* self, MonoString* text)
{
    if (NativeKeyboard* keyboard = NativeKeyboardOf(self))
        KeyboardSetText(*keyboard, ManagedStringToStdString(text));
}

extern "C" MonoString* iPhoneKeyboard_CUSTOM_get_text(MonoObject* self)
{
    // A destroyed or unconstructed keyboard reads as empty text, not as an error.
    NativeKeyboard* keyboard = NativeKeyboardOf(self);
    return StdStringToManagedString(keyboard != nullptr ? KeyboardGetText(*keyboard) : std::string());
}

extern "C" void iPhoneKeyboard_CUSTOM_iPhoneKeyboard_InternalConstructorHelper(MonoObject* self,
                                                                               KeyboardConstructorArguments arguments)
{
    if (self == nullptr)
        return;
    ManagedKeyboard* managed = reinterpret_cast<ManagedKeyboard*>(self);
    // A second construction on the same object must not leak the first.
    delete managed->native;
    // Cleared before the new object is built, so that if the conversions or the constructor throw,
    // the field does not keep a pointer to deleted memory that Destroy would delete again.
    managed->native = nullptr;
    managed->native = new NativeKeyboard(ManagedStringToStdString(arguments.text), arguments.keyboardType,
                                         arguments.autocorrection != 0, arguments.multiline != 0,
                                         arguments.secure != 0, arguments.alert != 0,
                                         ManagedStringToStdString(arguments.placeholder));
}

extern "C" void iPhoneKeyboard_CUSTOM_Destroy(MonoObject* self)
{
    if (self == nullptr)
        return;
    ManagedKeyboard* managed = reinterpret_cast<ManagedKeyboard*>(self);
    delete managed->native;
    // Clearing the field makes a second Destroy harmless, since deleting null does nothing, and
    // lets the other calls see that the keyboard is gone.
    managed->native = nullptr;
}

// iPhoneSettings ------------------------------------------------------------------------

extern "C" int iPhoneSettings_CUSTOM_get_internetReachability()
{
    return GetInternetReachability();
}

extern "C" void iPhoneSettings_CUSTOM_StopLocationServiceUpdates()
{
    StopLocationService();
}

extern "C" void iPhoneSettings_CUSTOM_StartLocationServiceUpdates(float desiredAccuracy, float updateDistance)
{
    // Accuracy and distance filter are set first, so the service already has both values when it
    // starts.
    SetLocationServiceAccuracy(desiredAccuracy);
    SetLocationServiceDistanceFilter(updateDistance);
    StartLocationService();
}

extern "C" mono_bool iPhoneSettings_CUSTOM_get_locationServiceEnabledByUser()
{
    return IsLocationServiceEnabledByUser() ? 1 : 0;
}

extern "C" int iPhoneSettings_CUSTOM_get_locationServiceStatus()
{
    return GetLocationServiceStatus();
}

// A desktop is no known handheld generation.
extern "C" int iPhoneSettings_CUSTOM_get_generation()
{
    return 0;
}

extern "C" MonoString* iPhoneSettings_CUSTOM_get_systemVersion()
{
    utsname names;
    // The structure is uninitialised until uname succeeds, so its fields are read only after a
    // result of 0. On Linux the release is that of the kernel, not of the distribution.
    return StdStringToManagedString(uname(&names) == 0 ? std::string(names.release) : std::string());
}

extern "C" MonoString* iPhoneSettings_CUSTOM_get_systemName()
{
    utsname names;
    return StdStringToManagedString(uname(&names) == 0 ? std::string(names.sysname) : std::string());
}

extern "C" MonoString* iPhoneSettings_CUSTOM_get_model()
{
    utsname names;
    return StdStringToManagedString(uname(&names) == 0 ? std::string(names.machine) : std::string());
}

extern "C" MonoString* iPhoneSettings_CUSTOM_get_name()
{
    char host[256] = {};
    // One byte less than the buffer is offered. The array starts zeroed, so a name that fills all
    // 255 bytes without a terminator still ends at the last one.
    if (gethostname(host, sizeof(host) - 1) != 0)
        host[0] = '\0';
    return StdStringToManagedString(host);
}

// Never the machine's identifier itself (see DeviceIdentifier.h).
extern "C" MonoString* iPhoneSettings_CUSTOM_get_uniqueIdentifier()
{
    // Either input can be empty: the application name when no player settings are loaded, the
    // first line when the file cannot be read.
    PlayerSettings* settings = PlayerSettingsInstanceIfExists();
    std::string application = settings != nullptr ? settings->productName : std::string();
    return StdStringToManagedString(DeviceIdentifierForApplication(FirstLineOfFile("/etc/machine-id"), application));
}

extern "C" void iPhoneSettings_CUSTOM_set_screenCanDarken(mono_bool value)
{
    // The two flags have opposite senses: a screen that may darken has its idle timer enabled, so
    // 1 here passes false. The getter inverts in the same way.
    SetIdleTimerDisabled(value == 0);
}

extern "C" mono_bool iPhoneSettings_CUSTOM_get_screenCanDarken()
{
    return IsIdleTimerDisabled() ? 0 : 1;
}

extern "C" void iPhoneSettings_CUSTOM_set_verticalOrientation(mono_bool value)
{
    // Vertical is orientation 1 and anything else becomes 3. Without a screen manager the request
    // is dropped, not remembered.
    if (ScreenManagerIPhone* screen = ScreenManagerInstanceIfExists())
        screen->SetScreenOrientation(value != 0 ? 1 : 3);
}

extern "C" mono_bool iPhoneSettings_CUSTOM_get_verticalOrientation()
{
    ScreenManagerIPhone* screen = ScreenManagerInstanceIfExists();
    // Only orientation 1 counts as vertical; 3 and every other value answer 0.
    return screen != nullptr && screen->GetScreenOrientation() == 1 ? 1 : 0;
}

extern "C" void iPhoneSettings_CUSTOM_set_screenOrientation(int orientation)
{
    // Writes the same state as the vertical flag above, so whichever is set last wins.
    if (ScreenManagerIPhone* screen = ScreenManagerInstanceIfExists())
        screen->SetScreenOrientation(orientation);
}

extern "C" int iPhoneSettings_CUSTOM_get_screenOrientation()
{
    ScreenManagerIPhone* screen = ScreenManagerInstanceIfExists();
    return screen != nullptr ? screen->GetScreenOrientation() : 0;
}

// iPhoneInput ---------------------------------------------------------------------------

extern "C" LocationInfo iPhoneInput_CUSTOM_get_lastLocation()
{
    // A service that is not running only produces a console message; the stored location is still
    // returned, so scripts must check the status themselves.
    if (GetLocationServiceStatus() != kLocationServiceRunning)
        ConsolePrintf("Location service updates are not enabled. Check iPhoneSettings.locationServiceStatus before "
                      "querying last location.\n");
    return GetLastLocation();
}

extern "C" int iPhoneInput_CUSTOM_get_orientation()
{
    return GetDeviceOrientation();
}

extern "C" Vector3f iPhoneInput_CUSTOM_get_acceleration()
{
    return GetAcceleration();
}

extern "C" int iPhoneInput_CUSTOM_get_accelerationEventCount()
{
    return int(GetAccelerationEventCount());
}

extern "C" AccelerationEvent iPhoneInput_CUSTOM_GetAccelerationEvent(int index)
{
    // With 3 events the indices 0 to 2 pass. Recording the exception does not leave this function,
    // so an empty event has to be returned as well.
    if (index < 0 || size_t(index) >= GetAccelerationEventCount())
    {
        RecordNivexException("Index out of bounds.");
        return AccelerationEvent();
    }
    return GetAccelerationEvent(size_t(index));
}

extern "C" void iPhoneInput_CUSTOM_set_multiTouchEnabled(mono_bool value)
{
    SetMultiTouchEnabled(value != 0);
}

extern "C" mono_bool iPhoneInput_CUSTOM_get_multiTouchEnabled()
{
    return GetMultiTouchEnabled() ? 1 : 0;
}

extern "C" int iPhoneInput_CUSTOM_get_touchCount()
{
    return int(GetTouchCount());
}

extern "C" Touch iPhoneInput_CUSTOM_GetTouch(int index)
{
    // Starts zeroed because it is returned on the failure paths too. The second message is for an
    // index that was in range but for which the input code still gave no touch.
    Touch touch = Touch();
    if (index < 0 || size_t(index) >= GetTouchCount())
        RecordNivexException("Index out of bounds.");
    else if (!GetTouch(size_t(index), touch))
        RecordNivexException("Internal error.");
    return touch;
}

// The registration entries of the bodies above (written from the manifest).
#include "Runtime/Export/Generated/Device.entries.inc"
