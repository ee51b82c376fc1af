#pragma once
// The on-screen keyboard on a desktop window: SDL's text input edits the
// text, Return (Ctrl+Return when multi-line) is the Done button, Escape is
// the system dismissing the keyboard. The keyboard area reported to scripts
// is a phone-sized strip along the bottom of the window.

#include <string>

#include "Runtime/Device/OnScreenKeyboard.h"

class SDLKeyboardPlatform : public KeyboardPlatform
{
public:
    SDLKeyboardPlatform();
    ~SDLKeyboardPlatform() override;

    bool HasMainView() override;
    void ShowControl(const KeyboardControlSettings& settings) override;
    void HideControl() override;
    bool ReadControlText(std::string& text) override;
    void WriteControlText(const std::string& text) override;

    // One window event; true when the keyboard used it.
    bool HandleEvent(const void* sdlEvent);

private:
    std::string m_Text;
    bool m_Editing;
    bool m_Multiline;
    bool m_Watching;
};

// Makes the window keyboard the engine's keyboard platform (once a window exists).
void InstallSDLKeyboardPlatform();
void RemoveSDLKeyboardPlatform();
