#pragma once
// The review prompt's alert on a desktop. Showing an alert only queues it
// (a newer alert replaces one not yet answered); the shell answers the
// queued alert before the next frame's player loop, never inside the
// script's call, as a phone's alert answers from its own run loop. How it
// is answered is the answer mode: a two-button message box over the window
// (without a window, "Cancel"), always "Cancel", always "OK!" (button 1,
// which opens the store URL), or only a log line, leaving it unanswered.

#include <string>

#include "Runtime/Device/ReviewPrompt.h"

enum class ReviewAnswer
{
    kWindow,
    kCancel,
    kConfirm,
    kRecord,
};

// "window", "cancel", "confirm" or "record"; false for any other text.
bool ParseReviewAnswer(const std::string& text, ReviewAnswer& answer);

class DesktopAlertPresenter : public AlertPresenter
{
public:
    void ShowAlert(const std::string& title, const std::string& message, const std::string& cancelTitle,
                   const std::string& otherTitle, int tag) override;

    void SetAnswer(ReviewAnswer answer) { m_Answer = answer; }
    ReviewAnswer GetAnswer() const { return m_Answer; }
    bool HasQueuedAlert() const { return m_Queued; }
    // Answers the queued alert, if any, by the answer mode.
    void AnswerQueuedAlert();

private:
    int AskWindow() const;

    ReviewAnswer m_Answer = ReviewAnswer::kWindow;
    bool m_Queued = false;
    std::string m_Title, m_Message, m_CancelTitle, m_OtherTitle;
    int m_Tag = 0;
};

// The shell's one presenter, installed as the engine's alert presenter.
DesktopAlertPresenter& InstallDesktopAlertPresenter();
