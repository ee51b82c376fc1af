#pragma once
// One virtual axis of the input manager: a named value driven by two pairs of
// keys (smoothed toward the pressed direction and pulled back by gravity), by
// the mouse movement, by a joystick axis or by the window shake.

#include <string>

#include "Runtime/Serialize/SerializeMacros.h"

class InputManager;

enum InputAxisType
{
    kAxisKeyOrMouseButton = 0,
    kAxisMouseMovement = 1,
    kAxisJoystick = 2,
    kAxisWindowShake = 3,
};

class InputAxis
{
public:
    DECLARE_SERIALIZE(InputAxis)

    InputAxis();
    explicit InputAxis(const std::string& name);
    virtual ~InputAxis() = default;
    InputAxis(const InputAxis&) = default;
    InputAxis& operator=(const InputAxis&) = default;

    // Once per frame; deltaTime is the scaled frame delta.
    virtual void Update(const InputManager& input, float deltaTime);

    float GetValue() const { return m_Value; }
    // The unsmoothed value for key axes; every other type has no smoothing.
    float GetRawValue() const { return type == kAxisKeyOrMouseButton ? m_RawValue : m_Value; }
    void ResetValue()
    {
        m_Value = 0.0f;
        m_RawValue = 0.0f;
    }

    std::string m_Name;
    std::string descriptiveName;
    std::string descriptiveNegativeName;
    int m_PositiveKey;
    int m_NegativeKey;
    int m_AltPositiveKey;
    int m_AltNegativeKey;
    int joyNum;
    int type;
    float m_Value;
    float m_RawValue;
    int axis;
    float gravity;
    float dead;
    float sensitivity;
    bool snap;
    bool invert;

private:
    void UpdateKeyAxis(const InputManager& input, float deltaTime);
    void ApplyGravity(float deltaTime);
};

// Stored as the key's name; a name missing from the table reads as 0.
template <class TransferFunction>
void TransferKeyCodeAsName(TransferFunction& transfer, int& keyCode, const char* name, int flags);

template <class TransferFunction>
void InputAxis::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(3);
    transfer.Transfer(m_Name, "m_Name");
    transfer.Transfer(descriptiveName, "descriptiveName");
    transfer.Transfer(descriptiveNegativeName, "descriptiveNegativeName");
    TransferKeyCodeAsName(transfer, m_NegativeKey, "negativeButton", 2048);
    TransferKeyCodeAsName(transfer, m_PositiveKey, "positiveButton", 2048);
    TransferKeyCodeAsName(transfer, m_AltNegativeKey, "altNegativeButton", 0);
    TransferKeyCodeAsName(transfer, m_AltPositiveKey, "altPositiveButton", 0);
    transfer.Transfer(gravity, "gravity");
    transfer.Transfer(dead, "dead");
    transfer.Transfer(sensitivity, "sensitivity", 2048);
    transfer.Transfer(snap, "snap");
    transfer.Transfer(invert, "invert");
    transfer.Align();
    transfer.Transfer(type, "type", 2048);
    transfer.Transfer(axis, "axis");
    transfer.Transfer(joyNum, "joyNum");
}

#include "Runtime/Input/KeyNames.h"

template <class TransferFunction>
void TransferKeyCodeAsName(TransferFunction& transfer, int& keyCode, const char* name, int flags)
{
    std::string keyName;
    if constexpr (!TransferFunction::IsReading())
        keyName = KeyCodeToKeyName(keyCode);
    transfer.Transfer(keyName, name, flags);
    if constexpr (TransferFunction::IsReading())
        keyCode = KeyNameToKeyCode(keyName);
}
