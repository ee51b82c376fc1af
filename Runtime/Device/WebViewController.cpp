/*
 * Tracks the states of a page handed to the system's browser: Load records the URL, marks the page
 * shown and drops an older error page, LoadFailed builds a new one, and Close hides the page and
 * sets the player running.
 */
#include "Runtime/Device/WebViewController.h"

#include "Runtime/Device/MoviePlayback.h"
#include "Runtime/Misc/Player.h"

WebViewController::WebViewController() : m_Shown(false), m_StatusBarShown(false)
{
}

void WebViewController::Load(const std::string& url)
{
    m_URL = url;
    m_ErrorPage.clear();
    m_Shown = true;
    m_StatusBarShown = true;
    OpenURLInSystem(url);
}

void WebViewController::Close()
{
    m_Shown = false;
    m_StatusBarShown = false;
    PlayerSetPause(kPlayerRunning);
}

void WebViewController::LoadFailed(const std::string& errorDescription)
{
    // Text, not markup: a description carrying "<" cannot change the page.
    std::string escaped;
    for (char c : errorDescription)
    {
        switch (c)
        {
            case '<': escaped += "&lt;"; break;
            case '>': escaped += "&gt;"; break;
            case '&': escaped += "&amp;"; break;
            default: escaped += c; break;
        }
    }
    // The shown flags stay as they are, so a failed page still counts as shown until Close.
    m_ErrorPage = "<html><center><font size=+5 color='red'>An error occurred:<br>" + escaped +
                  "</font></center></html>";
}
