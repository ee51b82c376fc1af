#pragma once
// Stand-ins for the device's platform parts, driven by a script of calls
// (tests, the headless player): a keyboard control that remembers what it
// was given and holds the user's text, a movie player that plays until told
// to finish, and an alert that records what it shows.

#include <string>

#include "Runtime/Device/MoviePlayback.h"
#include "Runtime/Device/OnScreenKeyboard.h"
#include "Runtime/Device/ReviewPrompt.h"

class ScriptedKeyboardPlatform : public KeyboardPlatform
{
public:
    bool HasMainView() override { return m_HasMainView; }
    void ShowControl(const KeyboardControlSettings& settings) override
    {
        m_Shown = settings;
        m_ControlText = settings.text;
        m_Focused = true;
        ++m_ShowCount;
    }
    void HideControl() override { m_Focused = false; }
    bool ReadControlText(std::string& text) override
    {
        if (m_ShowCount == 0 || m_ControlText.empty())
            return false;
        text = m_ControlText;
        return true;
    }
    void WriteControlText(const std::string& text) override { m_ControlText = text; }
    void SetControllerViewHidden(bool hidden) override { m_ViewHidden = hidden; }

    // The user typing into the control.
    void Type(const std::string& text) { m_ControlText = text; }

    bool m_HasMainView = true;
    bool m_Focused = false;
    bool m_ViewHidden = true;
    int m_ShowCount = 0;
    KeyboardControlSettings m_Shown;
    std::string m_ControlText;
};

class ScriptedMoviePlatform : public MoviePlatform
{
public:
    bool StartMovie(const MovieRequest& request) override
    {
        m_Last = request;
        ++m_StartCount;
        return m_CanPlay;
    }
    void StopMovie() override { ++m_StopCount; }
    void ReleaseMovie() override { ++m_ReleaseCount; }
    void SetMoviePaused(bool paused) override { m_Paused = paused; }
    bool IsMoviePaused() const override { return m_Paused; }
    void UpdateMovie(double now) override { m_LastUpdate = now; }

    bool m_CanPlay = true;
    bool m_Paused = false;
    int m_StartCount = 0;
    int m_StopCount = 0;
    int m_ReleaseCount = 0;
    double m_LastUpdate = -1.0;
    MovieRequest m_Last;
};

class ScriptedAlertPresenter : public AlertPresenter
{
public:
    void ShowAlert(const std::string& title, const std::string& message, const std::string& cancelTitle,
                   const std::string& otherTitle, int tag) override
    {
        m_Title = title;
        m_Message = message;
        m_CancelTitle = cancelTitle;
        m_OtherTitle = otherTitle;
        m_Tag = tag;
        ++m_ShowCount;
    }

    std::string m_Title, m_Message, m_CancelTitle, m_OtherTitle;
    int m_Tag = 0;
    int m_ShowCount = 0;
};
