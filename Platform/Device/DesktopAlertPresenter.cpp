#include "Platform/Device/DesktopAlertPresenter.h"

#include <SDL.h>

void DesktopAlertPresenter::ShowAlert(const std::string& title, const std::string& message,
                                      const std::string& cancelTitle, const std::string& otherTitle, int tag)
{
    SDL_Window* window = SDL_WasInit(SDL_INIT_VIDEO) != 0 ? SDL_GL_GetCurrentWindow() : nullptr;
    int pressed = 0;
    if (window != nullptr)
    {
        const SDL_MessageBoxButtonData buttons[2] = {
            {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 0, cancelTitle.c_str()},
            {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, 1, otherTitle.c_str()},
        };
        const SDL_MessageBoxData data = {SDL_MESSAGEBOX_INFORMATION, window, title.c_str(), message.c_str(), 2,
                                         buttons, nullptr};
        // The box is modal; a failure to show it counts as "Cancel".
        if (SDL_ShowMessageBox(&data, &pressed) != 0 || pressed < 0)
            pressed = 0;
    }
    ReviewAlertButtonPressed(tag, pressed);
}

void InstallDesktopAlertPresenter()
{
    static DesktopAlertPresenter presenter;
    SetAlertPresenter(&presenter);
}
