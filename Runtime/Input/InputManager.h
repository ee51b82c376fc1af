#pragma once
// The input manager (global manager slot 1): key states, the mouse that the
// touch emulation drives, the GUI's text-input flag and the quit request the
// shell tests after every frame. The player loop runs ProcessInput early in
// the frame and NextFrame at its end. Virtual axes arrive with the input
// layer; until then processing has nothing to update.

#include <string>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Utilities/DynamicBitset.h"

class InputManager : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(InputManager, GlobalGameManager, 13)
public:
    enum
    {
        kKeyCodeCount = 530,
    };

    InputManager(BaseAllocator* allocator, ObjectCreationMode mode);

    // Loaded state starts clean.
    void CheckConsistency() override { ResetAllInput(); }

    // Once per frame, after the scene update.
    void ProcessInput();
    // End of frame: forgets what happened only during this frame.
    void NextFrame();
    // Clears every key, the mouse movement and the shake values.
    void ResetAllInput();

    // Key codes 0-529; callers keep to that range.
    void SetKeyState(int keyCode, bool down);
    bool GetKey(int keyCode) const;
    bool GetKeyDown(int keyCode) const;
    bool GetKeyUp(int keyCode) const;

    const Vector2f& GetMousePosition() const { return m_MousePos; }
    void SetMousePosition(const Vector2f& position) { m_MousePos = position; }
    void SetMouseMotion(float x, float y, float wheel);
    float GetMouseMotion(int axis) const { return m_MouseMotion[axis]; }

    bool GetTextFieldInput() const { return m_TextFieldInput; }
    void SetTextFieldInput(bool input) { m_TextFieldInput = input; }
    bool GetQuitRequested() const { return m_QuitRequested; }
    void SetQuitRequested(bool quit) { m_QuitRequested = quit; }

    const std::string& GetInputString() const { return m_InputString; }

private:
    DynamicBitset m_CurrentKeyState;
    DynamicBitset m_ThisFrameKeyDown;
    DynamicBitset m_ThisFrameKeyUp;
    Vector2f m_MousePos;
    float m_MouseMotion[3];
    float m_ShakeValues[2];
    std::string m_InputString;
    bool m_TextFieldInput;
    bool m_QuitRequested;
};

InputManager& InputManagerInstance();
InputManager* InputManagerInstanceIfExists();
