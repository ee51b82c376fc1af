/*
 * Keeps the texts and tag of the latest alert until the shell asks for an answer, then turns the
 * answer mode into a button number and passes it with the tag to ReviewAlertButtonPressed. Button
 * 0 is the cancel button and 1 the other one. In the window mode the number comes from a modal SDL
 * message box.
 */
#include "Platform/Device/DesktopAlertPresenter.h"

#include <SDL.h>

#include "Platform/Device/SDLPlayerWindow.h"
#include "Runtime/Utilities/LogAssert.h"

// Matches the exact lower-case words; on any other text the caller's answer keeps its value.
bool ParseReviewAnswer(const std::string& text, ReviewAnswer& answer)
{
    if (text == "window")
        answer = ReviewAnswer::kWindow;
    else if (text == "cancel")
        answer = ReviewAnswer::kCancel;
    else if (text == "confirm")
        answer = ReviewAnswer::kConfirm;
    else if (text == "record")
        answer = ReviewAnswer::kRecord;
    else
        return false;
    return true;
}

void DesktopAlertPresenter::ShowAlert(const std::string& title, const std::string& message,
                                      const std::string& cancelTitle, const std::string& otherTitle, int tag)
{
    m_Queued = true;
    m_Title = title;
    m_Message = message;
    m_CancelTitle = cancelTitle;
    m_OtherTitle = otherTitle;
    m_Tag = tag;
}

void DesktopAlertPresenter::AnswerQueuedAlert()
{
    if (!m_Queued)
        return;
    // Taken off the queue first: the answer's resume may run scripts that
    // ask again.
    m_Queued = false;
    switch (m_Answer)
    {
        case ReviewAnswer::kWindow: ReviewAlertButtonPressed(m_Tag, AskWindow()); break;
        case ReviewAnswer::kCancel: ReviewAlertButtonPressed(m_Tag, 0); break;
        case ReviewAnswer::kConfirm: ReviewAlertButtonPressed(m_Tag, 1); break;
        // No button is reported here, and the alert has already left the queue, so each one is
        // logged once.
        case ReviewAnswer::kRecord:
            LogString("Review prompt: '" + m_Title + "' '" + m_Message + "' " + GetPendingReviewURL());
            break;
    }
}

int DesktopAlertPresenter::AskWindow() const
{
    // The window is looked up only while SDL's video is running, since a message box needs both.
    SDL_Window* window = SDL_WasInit(SDL_INIT_VIDEO) != 0 ? GetSDLPlayerWindow() : nullptr;
    if (window == nullptr)
        return 0;
    // The ids are the button numbers handed back: Escape gives 0 and Return gives 1.
    const SDL_MessageBoxButtonData buttons[2] = {
        {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 0, m_CancelTitle.c_str()},
        {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, 1, m_OtherTitle.c_str()},
    };
    const SDL_MessageBoxData data = {SDL_MESSAGEBOX_INFORMATION, window, m_Title.c_str(), m_Message.c_str(), 2,
                                     buttons, nullptr};
    // The box is modal; a failure to show it counts as "Cancel".
    int pressed = 0;
    // SDL reports -1 when the box is closed without a button, which becomes 0 here.
    if (SDL_ShowMessageBox(&data, &pressed) != 0 || pressed < 0)
        pressed = 0;
    return pressed;
}

DesktopAlertPresenter& InstallDesktopAlertPresenter()
{
    // A static object lives until the process ends, so the registered pointer outlasts this call,
    // and repeated calls return the same presenter.
    static DesktopAlertPresenter presenter;
    SetAlertPresenter(&presenter);
    return presenter;
}
