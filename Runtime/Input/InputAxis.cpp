/*
 * Advances one input axis by a frame. Update reads the source chosen by type, puts the plain
 * reading into m_RawValue and the result into m_Value. Only key axes build on the m_Value of the
 * previous frame, through UpdateKeyAxis and ApplyGravity; mouse, joystick and shake axes compute
 * it anew.
 */
#include "Runtime/Input/InputAxis.h"

#include <cmath>

#include "Runtime/Input/InputManager.h"

InputAxis::InputAxis() : InputAxis(std::string())
{
}

InputAxis::InputAxis(const std::string& name)
    : m_Name(name)
    , m_PositiveKey(0)
    , m_NegativeKey(0)
    , m_AltPositiveKey(0)
    , m_AltNegativeKey(0)
    , joyNum(0)
    , type(kAxisKeyOrMouseButton)
    , m_Value(0.0f)
    , m_RawValue(0.0f)
    , axis(0)
    , gravity(0.0f)
    , dead(0.001f)
    , sensitivity(0.1f)
    , snap(false)
    , invert(false)
{
}

void InputAxis::ApplyGravity(float deltaTime)
{
    // Without gravity a released key leaves the value where it is.
    if (gravity == 0.0f)
        return;
    float amount = gravity * deltaTime;
    // Never past 0: a released key lets the value settle exactly there.
    if (m_Value > 0.0f)
    {
        m_Value -= amount;
        if (m_Value < 0.0f)
            m_Value = 0.0f;
    }
    else if (m_Value < 0.0f)
    {
        m_Value += amount;
        if (m_Value > 0.0f)
            m_Value = 0.0f;
    }
}

void InputAxis::UpdateKeyAxis(const InputManager& input, float deltaTime)
{
    bool positive = input.GetKey(m_PositiveKey) || input.GetKey(m_AltPositiveKey);
    bool negative = input.GetKey(m_NegativeKey) || input.GetKey(m_AltNegativeKey);
    if (positive == negative)
    {
        m_RawValue = 0.0f;
        // Both held: the value waits where it is.
        if (!positive)
            ApplyGravity(deltaTime);
        return;
    }
    if (positive)
    {
        // With snap, a reversal spends one frame at 0: from -0.6 the value goes to 0 and starts to
        // climb in the next update.
        if (snap && m_Value < 0.0f)
            m_Value = 0.0f;
        else
        {
            float value = m_Value + deltaTime * sensitivity;
            // While the value is still on the other side, gravity helps to bring it back. With
            // sensitivity 3, gravity 3 and a delta of 0.1, -0.8 becomes -0.5 and then -0.2.
            if (value < 0.0f)
                value += deltaTime * gravity;
            m_Value = value > 1.0f ? 1.0f : value;
        }
        m_RawValue = 1.0f;
    }
    else
    {
        if (snap && m_Value > 0.0f)
            m_Value = 0.0f;
        else
        {
            float value = m_Value - deltaTime * sensitivity;
            if (value > 0.0f)
                value -= deltaTime * gravity;
            m_Value = value < -1.0f ? -1.0f : value;
        }
        m_RawValue = -1.0f;
    }
}

void InputAxis::Update(const InputManager& input, float deltaTime)
{
    // Smoothing runs on the uninverted value.
    if (invert)
        m_Value = -m_Value;

    switch (type)
    {
        case kAxisKeyOrMouseButton:
            UpdateKeyAxis(input, deltaTime);
            break;
        case kAxisMouseMovement:
            // Any axis other than 0 or 1 reads motion 2.
            m_RawValue = input.GetMouseMotion(axis == 0 ? 0 : axis == 1 ? 1 : 2);
            m_Value = m_RawValue * sensitivity;
            break;
        case kAxisJoystick:
        {
            m_RawValue = input.GetJoystickAxisValue(joyNum, axis);
            float value = m_RawValue * sensitivity;
            // The dead zone applies after sensitivity, and the rest is stretched so that the
            // output starts at 0 on its edge and still reaches 1. With dead = 0.2, a value of 0.6
            // gives 0.4 / 0.8 = 0.5.
            if (value > 1.0f)
                m_Value = 1.0f;
            else if (value < -1.0f)
                m_Value = -1.0f;
            else if ((-dead < value && value < dead) || !(dead < 1.0f))
                // A dead zone of the whole range (from damaged data) reads 0
                // instead of dividing by zero.
                m_Value = 0.0f;
            else
                m_Value = (value < 0.0f ? -1.0f : 1.0f) * (std::fabs(value) - dead) / (1.0f - dead);
            break;
        }
        case kAxisWindowShake:
            m_RawValue = input.GetShakeValue(axis == 0 ? 0 : 1);
            m_Value = m_RawValue * sensitivity;
            break;
        default:
            break;
    }

    // Turns m_Value back after the flip on entry, so the stored value has the inverted sign
    // between updates.
    if (invert)
    {
        m_Value = -m_Value;
        m_RawValue = -m_RawValue;
    }
}
