#pragma once
// The on-screen keyboard: one shared input session (the delegate) that every
// script keyboard drives, the process-wide settings, and the platform control
// that shows it. The platform reports back through the KeyboardDid*/Will*
// notifications; without a platform there is no main view and nothing opens.

#include <string>

// What the platform control is given at an opening.
struct KeyboardControlSettings
{
    std::string text;
    std::string placeholder;  // single line only
    int keyboardType = 0;     // 0-7, passed unchanged
    int autocorrectionType = 0;  // 0 default, 1 no
    int appearance = 0;          // 0 default, 1 alert
    int returnKeyType = 0;       // 0 default, 9 Done (single line only)
    bool multiline = false;
    bool secure = false;
    bool inputHidden = false;  // the input line above the keyboard is hidden
};

class KeyboardPlatform
{
public:
    virtual ~KeyboardPlatform() {}
    // The view the input controls are placed in; without it nothing opens.
    virtual bool HasMainView() = 0;
    // The control takes focus; the platform answers with KeyboardDidShow.
    virtual void ShowControl(const KeyboardControlSettings& settings) = 0;
    virtual void HideControl() = 0;
    // False when the control does not exist or holds no text.
    virtual bool ReadControlText(std::string& text) = 0;
    virtual void WriteControlText(const std::string& text) = 0;
    virtual void SetControllerViewHidden(bool) {}
};

// Null removes the platform (then no keyboard opens).
void SetKeyboardPlatform(KeyboardPlatform* platform);
KeyboardPlatform* GetKeyboardPlatform();

// The object behind one script keyboard.
class NativeKeyboard
{
public:
    // Opens the keyboard with these settings and text.
    NativeKeyboard(const std::string& text, int keyboardType, bool autocorrection, bool multiline, bool secure,
                   bool alert, const std::string& placeholder);
    ~NativeKeyboard();

    int m_KeyboardType;
    std::string m_Placeholder;
    bool m_Autocorrection;
    bool m_Multiline;
    bool m_Secure;
    bool m_Alert;
    // A secure entry's text once its keyboard closed: readable through this
    // object only, never shown by the next keyboard.
    std::string m_ClosedSecureText;
};

void KeyboardCreateDelegate();
bool KeyboardDelegateExists();
void KeyboardShow(int keyboardType, bool autocorrection, bool multiline, bool secure, bool alert,
                  const std::string& placeholder);
void KeyboardHide();
void KeyboardHideIfOpen();
// Lets level changes hide the keyboard of the level being left.
void InstallOnScreenKeyboardHooks();
void KeyboardSetActive(NativeKeyboard& keyboard, bool active);
void KeyboardSetText(NativeKeyboard& keyboard, const std::string& text);
std::string KeyboardGetText(NativeKeyboard& keyboard);
void KeyboardDetachView();
void KeyboardAttachView();
bool KeyboardIsViewAttached();

bool KeyboardIsVisible();
bool KeyboardIsActive();
bool KeyboardIsDone();
bool KeyboardIsInputHidden();
void KeyboardGetArea(float area[4]);
bool KeyboardGetHideInput();
void KeyboardSetHideInput(bool hide);
// Index 1 portrait, 2 upside down, 3 landscape left, 4 landscape right.
bool KeyboardGetAutorotation(int index);
void KeyboardSetAutorotation(int index, bool value);
// The controller's rotation answer for the platform's raw orientation value.
bool KeyboardShouldAutorotate(int orientation);

// Platform notifications and control callbacks.
// The keyboard's end centre and bounds size, in window points.
void KeyboardDidShow(float centerX, float centerY, float width, float height);
void KeyboardWillHide();
// The Done button or the return key: keeps the control's text, then closes.
void KeyboardDonePressed();

// Back to the start-up state (tests, shutdown): no delegate, default settings.
void KeyboardResetForTests();
