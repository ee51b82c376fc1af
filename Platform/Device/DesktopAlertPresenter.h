#pragma once
// The review prompt's alert on a desktop: a two-button message box over the
// window when one exists; without a window the prompt is answered "Cancel"
// at once, so the player never waits for an alert nobody can see.

#include "Runtime/Device/ReviewPrompt.h"

class DesktopAlertPresenter : public AlertPresenter
{
public:
    void ShowAlert(const std::string& title, const std::string& message, const std::string& cancelTitle,
                   const std::string& otherTitle, int tag) override;
};

void InstallDesktopAlertPresenter();
