#pragma once
// The input manager (global manager slot 1): the virtual axes, the state of
// every key code, the mouse that the touch emulation drives, the joystick
// and window-shake values, the GUI's text-input state and the quit request
// the shell tests after every frame. The player loop runs ProcessInput after
// the scene update and NextFrame at the end of the frame.

#include <string>
#include <vector>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Input/InputAxis.h"
#include "Runtime/Input/KeyNames.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Serialize/SerializeMacros.h"
#include "Runtime/Utilities/DynamicBitset.h"

class InputManager : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(InputManager, GlobalGameManager, 13)
    // Serialized: "m_Axes".
    DECLARE_OBJECT_SERIALIZE()
public:
    enum
    {
        kKeyCodeCount = ::kKeyCodeCount,
        kJoystickCount = 10,
        kJoystickAxisCount = 20,
    };

    InputManager(BaseAllocator* allocator, ObjectCreationMode mode);

    // Loaded state starts clean.
    void CheckConsistency() override { ResetAllInput(); }
    // Back to the 17 default axes.
    void Reset() override;

    // Once per frame, after the scene update: every axis in list order with
    // the time manager's frame delta (0 without a time manager).
    void ProcessInput();
    void ProcessInput(float deltaTime);
    // End of frame: forgets what happened only during this frame.
    void NextFrame();
    // Axis values, every key, the joystick values, the mouse movement and
    // the shake values back to 0.
    void ResetAllInput();

    // Key codes 0-529; callers keep to that range.
    void SetKeyState(int keyCode, bool down);
    bool GetKey(int keyCode) const;
    bool GetKeyDown(int keyCode) const;
    bool GetKeyUp(int keyCode) const;
    bool GetAnyKey() const;
    bool GetAnyKeyDown() const;

    // Over every axis bearing the name; no such axis gives 0 or false.
    float GetAxis(const std::string& name) const;
    float GetAxisRaw(const std::string& name) const;
    bool GetButton(const std::string& name) const;
    bool GetButtonDown(const std::string& name) const;
    bool GetButtonUp(const std::string& name) const;

    // 0 outside joysticks 0-9 and axes 0-19.
    float GetJoystickAxisValue(int joystick, int axis) const;
    void SetJoystickAxisValue(int joystick, int axis, float value);
    float GetShakeValue(int axis) const { return m_ShakeValues[axis == 0 ? 0 : 1]; }
    void SetShakeValues(float x, float y);

    const Vector2f& GetMousePosition() const { return m_MousePos; }
    void SetMousePosition(const Vector2f& position) { m_MousePos = position; }
    void SetMouseMotion(float x, float y, float wheel);
    // 0 x, 1 y, 2 wheel.
    float GetMouseMotion(int axis) const { return m_MouseMotion[axis]; }

    bool GetTextFieldInput() const { return m_TextFieldInput; }
    void SetTextFieldInput(bool input) { m_TextFieldInput = input; }
    bool GetQuitRequested() const { return m_QuitRequested; }
    void SetQuitRequested(bool quit) { m_QuitRequested = quit; }

    const std::string& GetInputString() const { return m_InputString; }
    void SetInputString(const std::string& text) { m_InputString = text; }
    const std::string& GetCompositionString() const { return m_CompositionString; }
    void SetCompositionString(const std::string& text) { m_CompositionString = text; }
    const Vector2f& GetTextFieldCursorPos() const { return m_TextFieldCursorPos; }
    void SetTextFieldCursorPos(const Vector2f& position) { m_TextFieldCursorPos = position; }

    std::vector<InputAxis>& GetAxes() { return m_Axes; }
    const std::vector<InputAxis>& GetAxes() const { return m_Axes; }
    void MakeDefaultAxes();

private:
    std::vector<InputAxis> m_Axes;
    DynamicBitset m_HeldKeys;
    DynamicBitset m_PressedKeys;
    DynamicBitset m_ReleasedKeys;
    float m_MouseMotion[3];
    Vector2f m_MousePos;
    float m_ShakeValues[2];
    std::vector<std::vector<float>> m_JoystickValues;
    std::string m_InputString;
    std::string m_CompositionString;
    Vector2f m_TextFieldCursorPos;
    bool m_TextFieldInput;
    bool m_QuitRequested;
};

InputManager& InputManagerInstance();
InputManager* InputManagerInstanceIfExists();
