/*
 * Edits a text buffer from SDL events while the control is shown and tells the engine's keyboard
 * code when it appears, is done or is dismissed. ShowControl loads the text and registers an event
 * watch, which feeds HandleEvent; the engine reads and writes the buffer through the control text
 * methods. The m_Editing flag gates the editing, because the watch stays registered after the
 * control hides.
 */
#include "Platform/Device/SDLKeyboardPlatform.h"

#include <SDL.h>

#include "Platform/Device/SDLPlayerWindow.h"

namespace
{
// The height of a phone's keyboard in points, for the area scripts lay out around.
const float kKeyboardHeight = 216.0f;

// SDL ignores what a watch returns, so events the keyboard uses still reach the ordinary queue.
int WatchKeyboardEvents(void* userData, SDL_Event* event)
{
    static_cast<SDLKeyboardPlatform*>(userData)->HandleEvent(event);
    return 0;
}

// Removes bytes from the end up to and including the first that is not a continuation byte
// (10xxxxxx). For C3 A9, A9 is popped and the loop goes on, then C3 is popped and ends it. Empty
// text stays empty.
void PopLastUTF8Character(std::string& text)
{
    while (!text.empty())
    {
        const unsigned char last = static_cast<unsigned char>(text.back());
        text.pop_back();
        if ((last & 0xC0) != 0x80)
            break;
    }
}

SDLKeyboardPlatform* gInstalled = nullptr;
} // namespace

SDLKeyboardPlatform::SDLKeyboardPlatform() : m_Editing(false), m_Multiline(false), m_Watching(false)
{
}

SDLKeyboardPlatform::~SDLKeyboardPlatform()
{
    // The watch holds a pointer to this object, so it must go before the object does.
    if (m_Watching)
        SDL_DelEventWatch(&WatchKeyboardEvents, this);
    if (m_Editing)
        SDL_StopTextInput();
}

bool SDLKeyboardPlatform::HasMainView()
{
    return SDL_WasInit(SDL_INIT_VIDEO) != 0 && GetSDLPlayerWindow() != nullptr;
}

void SDLKeyboardPlatform::ShowControl(const KeyboardControlSettings& settings)
{
    SDL_Window* window = GetSDLPlayerWindow();
    if (window == nullptr)
        return;
    // Registered once per object; a second watch would deliver each key twice.
    if (!m_Watching)
    {
        // The events reach the keyboard whichever loop pumps them.
        SDL_AddEventWatch(&WatchKeyboardEvents, this);
        m_Watching = true;
    }
    m_Text = settings.text;
    m_Multiline = settings.multiline;
    m_Editing = true;
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(window, &width, &height);
    // In an 800 by 600 window the strip starts at y = 384, and the centre reported below is (400,
    // 492).
    SDL_Rect inputRect = {0, height - int(kKeyboardHeight), width, int(kKeyboardHeight)};
    SDL_SetTextInputRect(&inputRect);
    SDL_StartTextInput();
    KeyboardDidShow(float(width) / 2.0f, float(height) - kKeyboardHeight / 2.0f, float(width), kKeyboardHeight);
}

void SDLKeyboardPlatform::HideControl()
{
    // Hiding twice is harmless, and m_Text is kept, so it can still be read afterwards.
    if (!m_Editing)
        return;
    m_Editing = false;
    SDL_StopTextInput();
}

bool SDLKeyboardPlatform::ReadControlText(std::string& text)
{
    // Empty text returns false and leaves the caller's string as it was.
    if (m_Text.empty())
        return false;
    text = m_Text;
    return true;
}

void SDLKeyboardPlatform::WriteControlText(const std::string& text)
{
    m_Text = text;
}

bool SDLKeyboardPlatform::HandleEvent(const void* sdlEvent)
{
    const SDL_Event& event = *static_cast<const SDL_Event*>(sdlEvent);
    if (!m_Editing)
        return false;
    if (event.type == SDL_TEXTINPUT)
    {
        m_Text += event.text.text;
        return true;
    }
    if (event.type != SDL_KEYDOWN)
        return false;
    switch (event.key.keysym.sym)
    {
        case SDLK_BACKSPACE:
            PopLastUTF8Character(m_Text);
            return true;
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            if (m_Multiline && (event.key.keysym.mod & KMOD_CTRL) == 0)
                m_Text += '\n';
            else
                KeyboardDonePressed();
            return true;
        case SDLK_ESCAPE:
            // The system taking its keyboard away: done stays false.
            KeyboardWillHide();
            // Does nothing if the call above has already hidden the control.
            HideControl();
            return true;
        default:
            return false;
    }
}

void InstallSDLKeyboardPlatform()
{
    // Later installs reuse the same object, with its text and watch.
    if (gInstalled == nullptr)
        gInstalled = new SDLKeyboardPlatform();
    SetKeyboardPlatform(gInstalled);
}

void RemoveSDLKeyboardPlatform()
{
    // Unregistered before the delete so the engine keeps no dangling pointer; a platform installed
    // by someone else stays in place.
    if (GetKeyboardPlatform() == gInstalled)
        SetKeyboardPlatform(nullptr);
    delete gInstalled;
    gInstalled = nullptr;
}
