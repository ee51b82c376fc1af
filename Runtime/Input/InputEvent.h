#pragma once
// One input event as the immediate-mode GUI receives it. The touch layer's
// mouse emulation makes the mouse ones; the GUI's event queue keeps copies.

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
        kIgnore = 11,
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

private:
    char* commandName;
};
