#include "Runtime/Input/InputManager.h"

#include "Runtime/Utilities/BaseAllocator.h"

IMPLEMENT_OBJECT_CLASS(InputManager)

namespace
{
void ClearBits(DynamicBitset& bits)
{
    bits = DynamicBitset();
    bits.resize(InputManager::kKeyCodeCount, false);
}
}

InputManager::InputManager(BaseAllocator* allocator, ObjectCreationMode mode)
    : GlobalGameManager(allocator, mode), m_TextFieldInput(false), m_QuitRequested(false)
{
    ClearBits(m_CurrentKeyState);
    ClearBits(m_ThisFrameKeyDown);
    ClearBits(m_ThisFrameKeyUp);
    m_MouseMotion[0] = m_MouseMotion[1] = m_MouseMotion[2] = 0.0f;
    m_ShakeValues[0] = m_ShakeValues[1] = 0.0f;
}

void InputManager::ProcessInput()
{
    // No virtual axes exist yet; key and mouse state is read directly.
}

void InputManager::NextFrame()
{
    ClearBits(m_ThisFrameKeyDown);
    ClearBits(m_ThisFrameKeyUp);
    m_MouseMotion[0] = m_MouseMotion[1] = m_MouseMotion[2] = 0.0f;
    m_ShakeValues[0] = m_ShakeValues[1] = 0.0f;
    m_InputString.clear();
}

void InputManager::ResetAllInput()
{
    ClearBits(m_CurrentKeyState);
    ClearBits(m_ThisFrameKeyDown);
    ClearBits(m_ThisFrameKeyUp);
    m_MouseMotion[0] = m_MouseMotion[1] = m_MouseMotion[2] = 0.0f;
    m_ShakeValues[0] = m_ShakeValues[1] = 0.0f;
}

void InputManager::SetKeyState(int keyCode, bool down)
{
    bool held = m_CurrentKeyState.test(size_t(keyCode));
    if (down && !held)
        m_ThisFrameKeyDown.set(size_t(keyCode));
    if (!down && held)
        m_ThisFrameKeyUp.set(size_t(keyCode));
    m_CurrentKeyState.set(size_t(keyCode), down);
}

bool InputManager::GetKey(int keyCode) const
{
    // A key pressed and released within one frame still reads as held then.
    return m_CurrentKeyState.test(size_t(keyCode)) || m_ThisFrameKeyDown.test(size_t(keyCode));
}

bool InputManager::GetKeyDown(int keyCode) const
{
    return m_ThisFrameKeyDown.test(size_t(keyCode));
}

bool InputManager::GetKeyUp(int keyCode) const
{
    return m_ThisFrameKeyUp.test(size_t(keyCode));
}

void InputManager::SetMouseMotion(float x, float y, float wheel)
{
    m_MouseMotion[0] = x;
    m_MouseMotion[1] = y;
    m_MouseMotion[2] = wheel;
}

InputManager& InputManagerInstance()
{
    return static_cast<InputManager&>(GetGlobalManager(kInputManagerSlot));
}

InputManager* InputManagerInstanceIfExists()
{
    return static_cast<InputManager*>(GetGlobalManagerIfExists(kInputManagerSlot));
}
