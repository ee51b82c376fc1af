#pragma once
// An in-application web page with a Close button. A desktop has no embedded
// browser: Load hands the page to the system's browser through the same URL
// opener Application.OpenURL uses, and the controller keeps the states a
// phone's page goes through (shown, error page, closed) so the player
// resumes exactly as it would there.

#include <string>

class WebViewController
{
public:
    WebViewController();

    // Shows the page (and the status bar) and opens the URL in the system.
    void Load(const std::string& url);
    // The Close button: hides the page and the status bar, resumes the player.
    void Close();
    // A page that failed to load: the error page in its place.
    void LoadFailed(const std::string& errorDescription);

    bool IsShown() const { return m_Shown; }
    bool IsStatusBarShown() const { return m_StatusBarShown; }
    const std::string& GetURL() const { return m_URL; }
    // The page shown in place of a failed one; empty otherwise.
    const std::string& GetErrorPage() const { return m_ErrorPage; }

private:
    std::string m_URL;
    std::string m_ErrorPage;
    bool m_Shown;
    bool m_StatusBarShown;
};
