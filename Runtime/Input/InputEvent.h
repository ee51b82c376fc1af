#pragma once
// One input event as the immediate-mode GUI receives it. The touch layer's
// mouse emulation makes the mouse ones; the GUI's event queue keeps copies.

#include <cstddef>
#include <cstdint>

#include "Runtime/Math/Vector2.h"

class InputEvent
{
public:
    enum Type
    {
        kMouseDown = 0,
        kMouseUp = 1,
        kMouseMove = 2,
        kMouseDrag = 3,
        kKeyDown = 4,
        kKeyUp = 5,
        kScrollWheel = 6,
        kRepaint = 7,
        kLayout = 8,
        // Positional input filtered like mouse down and up; nothing makes them yet.
        kPositionalDown = 9,
        kPositionalUp = 10,
        kIgnore = 11,
        kUsed = 12,
    };

    enum Modifiers
    {
        kShift = 1,
        kControl = 2,
        kAlt = 4,
        kCommand = 8,
        kFlag16 = 16,
        kFlag32 = 32,
        kFunctionKey = 64,
    };

    InputEvent();
    InputEvent(const InputEvent& other);
    InputEvent& operator=(const InputEvent& other);
    ~InputEvent();

    // Takes a copy of the text; null clears it.
    void SetCommandName(const char* name);
    const char* GetCommandName() const { return commandName; }

    int type;
    // GUI coordinates: origin at the top left.
    Vector2f mousePosition;
    Vector2f delta;
    int button;
    int modifiers;
    float pressure;
    int clickCount;
    uint16_t character;
    uint16_t keyCode;
    // Owned; changed only through SetCommandName. Public so that the managed
    // Event's inline copy of this record can be checked field by field.
    char* commandName;
};

// The managed Event holds this record inline, field for field.
static_assert(sizeof(InputEvent) == 48, "InputEvent is 48 bytes on x86-64");
static_assert(offsetof(InputEvent, commandName) == 40, "the command name follows the key code");
