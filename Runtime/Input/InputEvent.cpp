/*
 * Gives the event record value semantics around its one heap-owned member, the command name.
 * Copying duplicates that text and destruction frees it, so two records never own the same block.
 * The remaining members are plain values.
 */
#include "Runtime/Input/InputEvent.h"

#include <cstdlib>
#include <cstring>

namespace
{
// Null input gives null, and so does a failed allocation. The length plus one carries the
// terminator along: "Copy" takes 5 bytes.
char* CopyText(const char* text)
{
    if (text == nullptr)
        return nullptr;
    size_t length = std::strlen(text);
    char* copy = static_cast<char*>(std::malloc(length + 1));
    if (copy != nullptr)
        std::memcpy(copy, text, length + 1);
    return copy;
}
} // namespace

InputEvent::InputEvent()
    : type(kIgnore)
    , mousePosition(0.0f, 0.0f)
    , delta(0.0f, 0.0f)
    , button(0)
    , modifiers(0)
    , pressure(0.0f)
    , clickCount(0)
    , character(0)
    , keyCode(0)
    , commandName(nullptr)
{
}

InputEvent::InputEvent(const InputEvent& other)
    : type(other.type)
    , mousePosition(other.mousePosition)
    , delta(other.delta)
    , button(other.button)
    , modifiers(other.modifiers)
    , pressure(other.pressure)
    , clickCount(other.clickCount)
    , character(other.character)
    , keyCode(other.keyCode)
    , commandName(CopyText(other.commandName))
{
}

InputEvent& InputEvent::operator=(const InputEvent& other)
{
    if (this == &other)
        return *this;
    type = other.type;
    mousePosition = other.mousePosition;
    delta = other.delta;
    button = other.button;
    modifiers = other.modifiers;
    pressure = other.pressure;
    clickCount = other.clickCount;
    character = other.character;
    keyCode = other.keyCode;
    // The setter frees the old text and stores a fresh copy. Assigning the pointer itself would
    // leak the old block and later free the shared one twice.
    SetCommandName(other.commandName);
    return *this;
}

InputEvent::~InputEvent()
{
    std::free(commandName);
}

void InputEvent::SetCommandName(const char* name)
{
    // Copied before the old text goes, so a name taken from this record survives.
    char* copy = CopyText(name);
    std::free(commandName);
    commandName = copy;
}
