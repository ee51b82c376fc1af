/*
 * Keeps one input session, the delegate, that is shared by the script keyboards, and mirrors it to
 * a platform control. KeyboardShow passes the delegate's text and settings to the platform, which
 * answers through KeyboardDidShow with the area covered. Closing runs KeyboardHide,
 * KeyboardWillHide and ForgetSecureText in that order, and the control is hidden only afterwards,
 * so its text can still be read. gShownKeyboard names the keyboard that receives a secure text at
 * closing, so an open session must be closed before that pointer moves to another keyboard.
 */
#include "Runtime/Device/OnScreenKeyboard.h"

#include <atomic>

#include "Runtime/Misc/LevelLoading.h"

namespace
{
// The input-may-be-hidden entry per keyboard type.
const bool kTypeMayHideInput[8] = {true, true, true, true, false, false, false, true};
const int kReturnKeyDone = 9;

// The session's state. hasInputView turns true at the first opening that finds a main view and
// stays so until the reset. active is set on showing, visible only once the platform reports the
// keyboard, and done on hiding until the next successful show.
struct KeyboardDelegate
{
    std::string text;
    bool hasInputView = false;
    bool multiline = false;
    bool active = false;
    bool done = false;
    bool visible = false;
    bool secure = false;
};

KeyboardPlatform* gPlatform = nullptr;
KeyboardDelegate* gDelegate = nullptr;
float gArea[4] = {0.0f, 0.0f, 0.0f, 0.0f};
// gHideInput is the requested setting; gInputHidden is what the last opening made of it. A change
// to the request therefore shows only at the next opening.
bool gHideInput = false;
bool gInputHidden = false;
bool gAutorotation[5] = {true, true, true, true, true};
bool gViewAttached = false;
// The script keyboard whose settings the open session uses. Atomic because a
// dropped managed keyboard is destroyed by the collector's finalizer thread.
std::atomic<NativeKeyboard*> gShownKeyboard(nullptr);

// A secure session's text leaves the shared session when it closes, so
// that no later keyboard (or its reader) shows it; only the keyboard that
// entered it can still read it.
void ForgetSecureText()
{
    if (gDelegate == nullptr || !gDelegate->secure)
        return;
    // The control may hold typing that was never copied to the delegate, so it is read before
    // being blanked.
    if (gPlatform != nullptr)
    {
        std::string controlText;
        if (gPlatform->ReadControlText(controlText))
            gDelegate->text = controlText;
        gPlatform->WriteControlText(std::string());
    }
    NativeKeyboard* shown = gShownKeyboard.load();
    if (shown != nullptr && shown->m_Secure)
        shown->m_ClosedSecureText = gDelegate->text;
    // Clearing a string need only reset its length, so the characters are overwritten first.
    gDelegate->text.assign(gDelegate->text.size(), '\0');
    gDelegate->text.clear();
    // Dropping the flag makes a second hide return at the top; otherwise it would replace the kept
    // text with the now empty one.
    gDelegate->secure = false;
}
} // namespace

void SetKeyboardPlatform(KeyboardPlatform* platform)
{
    gPlatform = platform;
}

KeyboardPlatform* GetKeyboardPlatform()
{
    return gPlatform;
}

NativeKeyboard::NativeKeyboard(const std::string& text, int keyboardType, bool autocorrection, bool multiline,
                               bool secure, bool alert, const std::string& placeholder)
    : m_KeyboardType(keyboardType),
      m_Placeholder(placeholder),
      m_Autocorrection(autocorrection),
      m_Multiline(multiline),
      m_Secure(secure),
      m_Alert(alert)
{
    // The old session is closed before the new text is stored, because closing a secure session
    // wipes the delegate's text. The text has to be in place before KeyboardShow, which takes it
    // from the delegate and not from an argument.
    KeyboardCreateDelegate();
    // A secure session still open must not hand its text to this one.
    if (gDelegate->active)
        KeyboardHide();
    gDelegate->text = text;
    gShownKeyboard = this;
    KeyboardShow(keyboardType, autocorrection, multiline, secure, alert, placeholder);
}

NativeKeyboard::~NativeKeyboard()
{
    // The session stays open or closed; it only forgets this owner.
    NativeKeyboard* self = this;
    // Clears the pointer only if it still names this keyboard, so destroying an older one does not
    // disown a newer one. The exchange writes to its first argument on failure, hence the local
    // copy of this.
    gShownKeyboard.compare_exchange_strong(self, nullptr);
}

void KeyboardCreateDelegate()
{
    if (gDelegate == nullptr)
        gDelegate = new KeyboardDelegate();
}

bool KeyboardDelegateExists()
{
    return gDelegate != nullptr;
}

void KeyboardShow(int keyboardType, bool autocorrection, bool multiline, bool secure, bool alert,
                  const std::string& placeholder)
{
    KeyboardCreateDelegate();
    // Reopening closes the current session first, even if the check below then finds no main view
    // and nothing new opens.
    if (gDelegate->active)
        KeyboardHide();
    if (gPlatform == nullptr || !gPlatform->HasMainView())
        return;
    // Types outside the table never hide their input.
    const bool typeMayHide = keyboardType >= 0 && keyboardType < 8 && kTypeMayHideInput[keyboardType];
    gDelegate->multiline = multiline;
    // Hiding needs the request, a single line and a type that allows it: type 0 can hide its input
    // line, type 4 cannot.
    gInputHidden = gHideInput && !multiline && typeMayHide;

    KeyboardControlSettings settings;
    settings.text = gDelegate->text;
    settings.keyboardType = keyboardType;
    settings.autocorrectionType = autocorrection ? 0 : 1;
    settings.appearance = alert ? 1 : 0;
    settings.multiline = multiline;
    settings.secure = secure;
    settings.inputHidden = gInputHidden;
    // A multiline control keeps the defaults: an empty placeholder and return key type 0.
    if (!multiline)
    {
        settings.placeholder = placeholder;
        settings.returnKeyType = gInputHidden ? kReturnKeyDone : 0;
    }
    gDelegate->hasInputView = true;
    gDelegate->secure = secure;
    gPlatform->ShowControl(settings);
    gDelegate->done = false;
    gDelegate->active = true;
}

// Reached from KeyboardHide and as a platform notification. The area is zeroed even when no
// session exists.
void KeyboardWillHide()
{
    gArea[0] = gArea[1] = gArea[2] = gArea[3] = 0.0f;
    if (gDelegate == nullptr || !gDelegate->hasInputView)
        return;
    if (gPlatform != nullptr)
        gPlatform->SetControllerViewHidden(true);
    gDelegate->active = false;
    gDelegate->visible = false;
    ForgetSecureText();
}

void KeyboardHide()
{
    if (gDelegate == nullptr)
        return;
    // Must come before HideControl, because it reads a secure text out of the control. done is set
    // below for any closing, not just the Done button.
    KeyboardWillHide();
    if (gPlatform != nullptr && gDelegate->hasInputView)
        gPlatform->HideControl();
    gDelegate->done = true;
}

void KeyboardHideIfOpen()
{
    if (gDelegate != nullptr)
        KeyboardHide();
}

void KeyboardDonePressed()
{
    if (gDelegate == nullptr)
        return;
    std::string controlText;
    if (gPlatform != nullptr && gPlatform->ReadControlText(controlText))
        gDelegate->text = controlText;
    KeyboardHide();
}

void KeyboardDidShow(float centerX, float centerY, float width, float height)
{
    if (gDelegate == nullptr || !gDelegate->hasInputView)
        return;
    // The platform gives the centre, while the area stores the corner: centre (160, 372) with size
    // 320 x 216 gives origin (0, 264).
    gArea[0] = centerX - width / 2.0f;
    gArea[1] = centerY - height / 2.0f;
    gArea[2] = width;
    gArea[3] = height;
    if (gPlatform != nullptr)
        gPlatform->SetControllerViewHidden(gInputHidden);
    gDelegate->active = true;
    gDelegate->visible = true;
}

// Deactivating closes whichever session is open, even one that another keyboard started.
// Activating shows the text now in the shared session, so a secure keyboard that is reactivated
// while open starts empty.
void KeyboardSetActive(NativeKeyboard& keyboard, bool active)
{
    if (active)
    {
        // Close the open session before this keyboard owns it, so a secure
        // text is kept for its own keyboard only.
        if (KeyboardIsActive())
            KeyboardHide();
        gShownKeyboard = &keyboard;
        KeyboardShow(keyboard.m_KeyboardType, keyboard.m_Autocorrection, keyboard.m_Multiline, keyboard.m_Secure,
                     keyboard.m_Alert, keyboard.m_Placeholder);
    }
    else
        KeyboardHide();
}

// The keyboard argument is unused: the text goes to the shared session, whichever keyboard was
// shown last.
void KeyboardSetText(NativeKeyboard&, const std::string& text)
{
    KeyboardCreateDelegate();
    if (gPlatform != nullptr && gDelegate->hasInputView)
        gPlatform->WriteControlText(text);
    gDelegate->text = text;
}

std::string KeyboardGetText(NativeKeyboard& keyboard)
{
    KeyboardCreateDelegate();
    // The kept text is not erased on reopening, so it is passed over while this keyboard's own
    // session is active and the live text is read instead.
    if (keyboard.m_Secure && !keyboard.m_ClosedSecureText.empty() && !(gDelegate->active && gShownKeyboard == &keyboard))
        return keyboard.m_ClosedSecureText;
    std::string controlText;
    if (gPlatform != nullptr && gDelegate->hasInputView && gPlatform->ReadControlText(controlText))
        gDelegate->text = controlText;
    return gDelegate->text;
}

// Only a flag changes here, and only once a delegate exists. PlayMovie detaches the view and
// MovieFinished attaches it again.
void KeyboardDetachView()
{
    if (gDelegate != nullptr)
        gViewAttached = false;
}

void KeyboardAttachView()
{
    if (gDelegate != nullptr)
        gViewAttached = true;
}

bool KeyboardIsViewAttached()
{
    return gViewAttached;
}

bool KeyboardIsVisible()
{
    return gDelegate != nullptr && gDelegate->visible;
}

bool KeyboardIsActive()
{
    return gDelegate != nullptr && gDelegate->active;
}

bool KeyboardIsDone()
{
    return gDelegate != nullptr && gDelegate->done;
}

bool KeyboardIsInputHidden()
{
    return gInputHidden;
}

// The caller provides room for four floats: left, top, width, height. They are all zero after a
// hide.
void KeyboardGetArea(float area[4])
{
    for (int i = 0; i < 4; ++i)
        area[i] = gArea[i];
}

bool KeyboardGetHideInput()
{
    return gHideInput;
}

void KeyboardSetHideInput(bool hide)
{
    gHideInput = hide;
}

// Slots 1 to 4 belong to the orientations; any other index, such as 7 or -1, shares slot 0.
bool KeyboardGetAutorotation(int index)
{
    return gAutorotation[index >= 1 && index <= 4 ? index : 0];
}

void KeyboardSetAutorotation(int index, bool value)
{
    gAutorotation[index >= 1 && index <= 4 ? index : 0] = value;
}

bool KeyboardShouldAutorotate(int orientation)
{
    return KeyboardGetAutorotation(orientation);
}

// Deletes the session without hiding it, so the platform gets no call and stays installed.
void KeyboardResetForTests()
{
    delete gDelegate;
    gDelegate = nullptr;
    gShownKeyboard = nullptr;
    gArea[0] = gArea[1] = gArea[2] = gArea[3] = 0.0f;
    gHideInput = false;
    gInputHidden = false;
    for (bool& flag : gAutorotation)
        flag = true;
    gViewAttached = false;
}

void InstallOnScreenKeyboardHooks()
{
    GetLevelLoadingHooks().hideKeyboard = &KeyboardHideIfOpen;
}
