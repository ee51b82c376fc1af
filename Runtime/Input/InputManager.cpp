/*
 * Collects raw key, mouse, joystick and shake state through setters and answers queries by key
 * code or by axis name. ProcessInput lets every axis compute its value from that state, so device
 * input has to be set before it runs. NextFrame then drops the per-frame part, namely key edges,
 * motion, shake and typed text, while held keys and joystick values carry over. Several axes may
 * share one name, and the name queries combine them.
 */
#include "Runtime/Input/InputManager.h"

#include <cmath>

#include "Runtime/Input/TimeManager.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfers.h"
#include "Runtime/Utilities/BaseAllocator.h"

IMPLEMENT_OBJECT_CLASS(InputManager)

namespace
{
// Starting again from an empty set makes the resize fill all 530 bits with false. Resizing the old
// set would keep the bits already in it.
void ClearBits(DynamicBitset& bits)
{
    bits = DynamicBitset();
    bits.resize(InputManager::kKeyCodeCount, false);
}

bool AnyBitSet(const DynamicBitset& bits)
{
    for (size_t bit = 0; bit < bits.size(); ++bit)
    {
        if (bits.test(bit))
            return true;
    }
    return false;
}

// Guards every access to the key sets by a single code: 0 and 529 pass, -1 and 530 do not.
bool IsKeyCode(int keyCode)
{
    return keyCode >= 0 && keyCode < InputManager::kKeyCodeCount;
}

// One row of the default axis list. Names may repeat: "Horizontal" appears once as a key axis and
// once as type 2, and GetAxis picks the stronger of the two.
struct DefaultAxis
{
    const char* name;
    int type;
    const char* keys[4]; // positive, negative, alt positive, alt negative
    int axis;
    float dead;
    float sensitivity;
    float gravity;
    bool snap;
    bool invert;
};

// Keys are looked up by name when the defaults are made.
const DefaultAxis kDefaultAxes[] = {
    {"Horizontal", 0, {"right", "left", "d", "a"}, 0, 0.001f, 3.0f, 3.0f, true, false},
    {"Vertical", 0, {"up", "down", "w", "s"}, 0, 0.001f, 3.0f, 3.0f, true, false},
    {"Fire1", 0, {"left ctrl", "", "mouse 0", ""}, 0, 0.001f, 1000.0f, 1000.0f, false, false},
    {"Fire2", 0, {"left alt", "", "mouse 1", ""}, 0, 0.001f, 1000.0f, 1000.0f, false, false},
    {"Fire3", 0, {"left cmd", "", "mouse 2", ""}, 0, 0.001f, 1000.0f, 1000.0f, false, false},
    {"Jump", 0, {"space", "", "", ""}, 0, 0.001f, 1000.0f, 1000.0f, false, false},
    {"Mouse X", 1, {"", "", "", ""}, 0, 0.0f, 0.1f, 0.0f, false, false},
    {"Mouse Y", 1, {"", "", "", ""}, 1, 0.0f, 0.1f, 0.0f, false, false},
    {"Mouse ScrollWheel", 1, {"", "", "", ""}, 2, 0.0f, 0.1f, 0.0f, false, false},
    {"Window Shake X", 3, {"", "", "", ""}, 0, 0.0f, 0.1f, 0.0f, false, false},
    {"Window Shake Y", 3, {"", "", "", ""}, 1, 0.0f, 0.1f, 0.0f, false, false},
    {"Horizontal", 2, {"", "", "", ""}, 0, 0.19f, 1.0f, 0.0f, false, false},
    {"Vertical", 2, {"", "", "", ""}, 1, 0.19f, 1.0f, 0.0f, false, true},
    {"Fire1", 0, {"joystick button 0", "", "", ""}, 0, 0.001f, 1000.0f, 1000.0f, false, false},
    {"Fire2", 0, {"joystick button 1", "", "", ""}, 0, 0.001f, 1000.0f, 1000.0f, false, false},
    {"Fire3", 0, {"joystick button 2", "", "", ""}, 0, 0.001f, 1000.0f, 1000.0f, false, false},
    {"Jump", 0, {"joystick button 3", "", "", ""}, 0, 0.001f, 1000.0f, 1000.0f, false, false},
};
} // namespace

InputManager::InputManager(BaseAllocator* allocator, ObjectCreationMode mode)
    : GlobalGameManager(allocator, mode)
    , m_MousePos(0.0f, 0.0f)
    , m_JoystickValues(kJoystickCount, std::vector<float>(kJoystickAxisCount, 0.0f))
    , m_TextFieldCursorPos(0.0f, 0.0f)
    , m_TextFieldInput(false)
    , m_QuitRequested(false)
{
    // The sets have no bits until this point. Sizing them here keeps every later test or set of a
    // code from 0 to 529 within bounds.
    ClearBits(m_HeldKeys);
    ClearBits(m_PressedKeys);
    ClearBits(m_ReleasedKeys);
    // The lookups in MakeDefaultAxes would build the table anyway; this call just makes the point
    // of construction explicit.
    BuildKeyNameTable();
    MakeDefaultAxes();
    m_MouseMotion[0] = m_MouseMotion[1] = m_MouseMotion[2] = 0.0f;
    m_ShakeValues[0] = m_ShakeValues[1] = 0.0f;
}

// Only the axes are stored. Live key, mouse and joystick state is not, and CheckConsistency clears
// it through ResetAllInput.
template <class TransferFunction>
void InputManager::Transfer(TransferFunction& transfer)
{
    TRANSFER_BASE_CLASS(transfer);
    transfer.Transfer(m_Axes, "m_Axes", 2048);
}

IMPLEMENT_OBJECT_SERIALIZE(InputManager)

void InputManager::MakeDefaultAxes()
{
    // Appends to the list without clearing it, so a caller that wants exactly the defaults must
    // empty m_Axes first, as Reset does. A second call on its own would leave 34 axes.
    for (const DefaultAxis& defaults : kDefaultAxes)
    {
        InputAxis axis(defaults.name);
        axis.type = defaults.type;
        axis.m_PositiveKey = KeyNameToKeyCode(defaults.keys[0]);
        axis.m_NegativeKey = KeyNameToKeyCode(defaults.keys[1]);
        axis.m_AltPositiveKey = KeyNameToKeyCode(defaults.keys[2]);
        axis.m_AltNegativeKey = KeyNameToKeyCode(defaults.keys[3]);
        axis.axis = defaults.axis;
        axis.dead = defaults.dead;
        axis.sensitivity = defaults.sensitivity;
        axis.gravity = defaults.gravity;
        axis.snap = defaults.snap;
        axis.invert = defaults.invert;
        m_Axes.push_back(axis);
    }
}

// Restores settings, not device state: held keys, mouse and joystick values stay as they are, and
// ResetAllInput is the call that zeroes those.
void InputManager::Reset()
{
    Super::Reset();
    m_Axes.clear();
    m_CompositionString.clear();
    MakeDefaultAxes();
}

void InputManager::ProcessInput()
{
    // The delta comes from the active clock, so this has to run after the fixed steps have ended;
    // inside one it would read the fixed delta.
    TimeManager* time = TimeManagerInstanceIfExists();
    ProcessInput(time != nullptr ? time->GetDeltaTime() : 0.0f);
}

void InputManager::ProcessInput(float deltaTime)
{
    for (size_t i = 0; i < m_Axes.size(); ++i)
        m_Axes[i].Update(*this, deltaTime);
}

// Must come after everything that reads this frame's input, because GetKeyDown and GetKeyUp turn
// false here. Held keys and joystick values stay until a setter changes them.
void InputManager::NextFrame()
{
    ClearBits(m_PressedKeys);
    ClearBits(m_ReleasedKeys);
    m_MouseMotion[0] = m_MouseMotion[1] = m_MouseMotion[2] = 0.0f;
    m_ShakeValues[0] = m_ShakeValues[1] = 0.0f;
    m_InputString.clear();
}

void InputManager::ResetAllInput()
{
    for (InputAxis& axis : m_Axes)
        axis.ResetValue();
    // Held keys are dropped without being marked as released, so GetKeyUp does not fire for them.
    // When the real release arrives later, the key is no longer held and again no edge is
    // recorded.
    ClearBits(m_HeldKeys);
    ClearBits(m_PressedKeys);
    ClearBits(m_ReleasedKeys);
    for (std::vector<float>& joystick : m_JoystickValues)
        std::fill(joystick.begin(), joystick.end(), 0.0f);
    m_MouseMotion[0] = m_MouseMotion[1] = m_MouseMotion[2] = 0.0f;
    m_ShakeValues[0] = m_ShakeValues[1] = 0.0f;
}

void InputManager::SetKeyState(int keyCode, bool down)
{
    if (!IsKeyCode(keyCode))
        return;
    // Edges come from comparing with the previous held state, so a repeated down for a held key is
    // not a new press. Down then up within one frame sets both the pressed and the released bit
    // and leaves the key unheld.
    bool held = m_HeldKeys.test(size_t(keyCode));
    if (down && !held)
        m_PressedKeys.set(size_t(keyCode));
    if (!down && held)
        m_ReleasedKeys.set(size_t(keyCode));
    m_HeldKeys.set(size_t(keyCode), down);
}

// Codes outside the table read as never pressed, so a damaged stored axis
// can never index past the key sets.
bool InputManager::GetKey(int keyCode) const
{
    if (!IsKeyCode(keyCode))
        return false;
    // A key pressed and released within one frame still reads as held then.
    return m_HeldKeys.test(size_t(keyCode)) || m_PressedKeys.test(size_t(keyCode));
}

// Stays true until NextFrame, even if the key has been released in the meantime.
bool InputManager::GetKeyDown(int keyCode) const
{
    return IsKeyCode(keyCode) && m_PressedKeys.test(size_t(keyCode));
}

bool InputManager::GetKeyUp(int keyCode) const
{
    return IsKeyCode(keyCode) && m_ReleasedKeys.test(size_t(keyCode));
}

// Mouse and joystick buttons are key codes too, so they count as keys here.
bool InputManager::GetAnyKey() const
{
    return AnyBitSet(m_HeldKeys) || AnyBitSet(m_PressedKeys);
}

bool InputManager::GetAnyKeyDown() const
{
    return AnyBitSet(m_PressedKeys);
}

// Returns the value furthest from zero with its sign kept: 0.3 and -0.8 under one name give -0.8.
// A NaN value fails the comparison and is passed over.
float InputManager::GetAxis(const std::string& name) const
{
    float result = 0.0f;
    for (const InputAxis& axis : m_Axes)
    {
        // At equal magnitude the earlier axis wins.
        if (axis.m_Name == name && std::fabs(axis.GetValue()) > std::fabs(result))
            result = axis.GetValue();
    }
    return result;
}

// Same choice as GetAxis, made on the raw values, so the winning axis can differ between the two.
float InputManager::GetAxisRaw(const std::string& name) const
{
    float result = 0.0f;
    for (const InputAxis& axis : m_Axes)
    {
        if (axis.m_Name == name && std::fabs(axis.GetRawValue()) > std::fabs(result))
            result = axis.GetRawValue();
    }
    return result;
}

bool InputManager::GetButton(const std::string& name) const
{
    for (const InputAxis& axis : m_Axes)
    {
        if (axis.m_Name == name && (GetKey(axis.m_PositiveKey) || GetKey(axis.m_NegativeKey) ||
                                    GetKey(axis.m_AltPositiveKey) || GetKey(axis.m_AltNegativeKey)))
            return true;
    }
    return false;
}

// Works on single key edges, not on the button as a whole. With "left ctrl" held for Fire1,
// pressing "mouse 0" reports down again.
bool InputManager::GetButtonDown(const std::string& name) const
{
    for (const InputAxis& axis : m_Axes)
    {
        if (axis.m_Name == name && axis.type == kAxisKeyOrMouseButton &&
            (GetKeyDown(axis.m_PositiveKey) || GetKeyDown(axis.m_NegativeKey) ||
             GetKeyDown(axis.m_AltPositiveKey) || GetKeyDown(axis.m_AltNegativeKey)))
            return true;
    }
    return false;
}

// Likewise per key: letting go of one of two held keys reports up while GetButton still returns
// true for the other.
bool InputManager::GetButtonUp(const std::string& name) const
{
    for (const InputAxis& axis : m_Axes)
    {
        if (axis.m_Name == name && axis.type == kAxisKeyOrMouseButton &&
            (GetKeyUp(axis.m_PositiveKey) || GetKeyUp(axis.m_NegativeKey) || GetKeyUp(axis.m_AltPositiveKey) ||
             GetKeyUp(axis.m_AltNegativeKey)))
            return true;
    }
    return false;
}

float InputManager::GetJoystickAxisValue(int joystick, int axis) const
{
    if (joystick < 0 || joystick >= int(m_JoystickValues.size()))
        return 0.0f;
    const std::vector<float>& values = m_JoystickValues[size_t(joystick)];
    if (axis < 0 || axis >= int(values.size()))
        return 0.0f;
    return values[size_t(axis)];
}

// Out-of-range indices are ignored. A stored value persists across frames until it is overwritten
// or ResetAllInput zeroes it.
void InputManager::SetJoystickAxisValue(int joystick, int axis, float value)
{
    if (joystick < 0 || joystick >= int(m_JoystickValues.size()) || axis < 0 ||
        axis >= int(m_JoystickValues[size_t(joystick)].size()))
        return;
    m_JoystickValues[size_t(joystick)][size_t(axis)] = value;
}

void InputManager::SetShakeValues(float x, float y)
{
    m_ShakeValues[0] = x;
    m_ShakeValues[1] = y;
}

// Replaces the motion instead of adding to it, so with two calls in one frame the last one counts.
void InputManager::SetMouseMotion(float x, float y, float wheel)
{
    m_MouseMotion[0] = x;
    m_MouseMotion[1] = y;
    m_MouseMotion[2] = wheel;
}

// The cast is unchecked, so this slot must hold an InputManager and nothing else.
InputManager& InputManagerInstance()
{
    return static_cast<InputManager&>(GetGlobalManager(kInputManagerSlot));
}

InputManager* InputManagerInstanceIfExists()
{
    return static_cast<InputManager*>(GetGlobalManagerIfExists(kInputManagerSlot));
}
