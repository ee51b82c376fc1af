/*
 * Tracks the screen's orientation and holds resolution and full-screen requests until Update
 * applies them. The phone version derives width and height from the panel's two sides and the
 * current turn, so changing the orientation is what swaps them. Applied changes go to an installed
 * callback and into the player preferences. A single global instance, managed by the free
 * functions at the end, also answers the touch input's query for size and turn.
 */
#include "Runtime/Misc/ScreenManager.h"

#include <atomic>

#include "Runtime/Input/TouchInput.h"
#include "Runtime/Misc/PlayerPrefs.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// Null means none installed. Users load the pointer once into a local, so the null test and the
// call see the same value.
std::atomic<ScreenWindowRectCallback> s_WindowRectCallback(nullptr);
std::atomic<ScreenFullScreenForbiddenQuery> s_FullScreenForbidden(nullptr);
// Owned here: InstallScreenManager and ReleaseScreenManager delete it.
ScreenManagerIPhone* s_ScreenManager = nullptr;
}

// A pending value of -1 means no request. The mask 15 is 1 + 2 + 4 + 8, so all four orientations
// start out allowed.
ScreenManager::ScreenManager()
    : m_PendingWidth(-1), m_PendingHeight(-1), m_PendingFullScreen(false), m_PendingFullScreenRequest(-1),
      m_PendingRefreshRate(-1), m_AllowCursorLock(true), m_CursorInsideWindow(false), m_FullScreen(false),
      m_Width(0), m_Height(0), m_AutorotationMask(15), m_Orientation(kPortrait)
{
}

void ScreenManager::Update()
{
    if (m_PendingWidth != -1 && m_PendingHeight != -1)
    {
        // The resolution goes first, so a full-screen request in the same frame works with the
        // size it leaves behind.
        SetResolutionImmediate(m_PendingWidth, m_PendingHeight, m_PendingFullScreen, m_PendingRefreshRate);
        m_PendingWidth = -1;
        m_PendingHeight = -1;
    }
    if (m_PendingFullScreenRequest != -1)
    {
        SetIsFullScreenImmediate(m_PendingFullScreenRequest != 0);
        m_PendingFullScreenRequest = -1;
    }
}

ScreenResolution ScreenManager::GetCurrentResolution() const
{
    ScreenResolution resolution = {GetWidth(), GetHeight(), 0, 0};
    return resolution;
}

void ScreenManager::SetSize(int width, int height)
{
    m_Width = width;
    m_Height = height;
}

void ScreenManager::RequestResolution(int width, int height, bool fullScreen, int refreshRate)
{
    // A second request before the next Update overwrites the first; only the last one is applied.
    m_PendingWidth = width;
    m_PendingHeight = height;
    m_PendingFullScreen = fullScreen;
    m_PendingRefreshRate = refreshRate;
}

void ScreenManager::RequestSetFullscreen(bool fullScreen)
{
    m_PendingFullScreenRequest = fullScreen ? 1 : 0;
}

void ScreenManager::SetCursorInsideWindow(bool inside)
{
    m_CursorInsideWindow = inside;
    // Sets the cursor to its present state again, which gives an overriding class the chance to
    // act on the new inside flag.
    SetShowCursor(GetShowCursor());
}

void ScreenManager::SetAllowCursorLock(bool allow)
{
    m_AllowCursorLock = allow;
    if (!allow)
        SetLockCursor(false);
}

void ScreenManager::SetIsFullScreenImmediate(bool fullScreen)
{
    ScreenFullScreenForbiddenQuery forbidden = s_FullScreenForbidden.load();
    // A forbidden request becomes a request for windowed mode; it is not dropped.
    if (forbidden != nullptr && forbidden())
        fullScreen = false;
    if (fullScreen == GetFullScreen())
        return;
    SetResolutionImmediate(GetWidth(), GetHeight(), fullScreen, 0);
}

ScreenManagerIPhone::ScreenManagerIPhone() : m_PanelWidth(320), m_PanelHeight(480)
{
}

ScreenManagerIPhone::Turn ScreenManagerIPhone::GetTurn(int orientation) const
{
    // Each orientation's angle from portrait, in counter-clockwise quarters.
    int quarters;
    // The enum values do not follow the angle (landscape right is 4 but one quarter), hence a
    // switch and not arithmetic.
    switch (orientation)
    {
        case kPortrait: quarters = 0; break;
        case kLandscapeRight: quarters = 1; break;
        case kPortraitUpsideDown: quarters = 2; break;
        case kLandscapeLeft: quarters = 3; break;
        // No known orientation: the screen reads the long side across, as in
        // landscape left, so the picture is turned as that one is.
        case kScreenOrientationUnknown: quarters = 3; break;
        default: return kTurnNone;
    }
    const int natural = IsLandscapePanel() ? 3 : 0;
    // Adding 4 keeps the remainder from going negative. Portrait on a landscape panel gives (0 - 3
    // + 4) % 4 = 1, a left turn; landscape left on a portrait panel gives (3 - 0 + 4) % 4 = 3, a
    // right turn.
    return Turn((quarters - natural + 4) % 4);
}

int ScreenManagerIPhone::GetWidth() const
{
    // An odd turn swaps the sides: a 320x480 panel in landscape left is 480 wide.
    return GetTurn() % 2 == 0 ? m_PanelWidth : m_PanelHeight;
}

int ScreenManagerIPhone::GetHeight() const
{
    return GetTurn() % 2 == 0 ? m_PanelHeight : m_PanelWidth;
}

ScreenResolution ScreenManagerIPhone::GetCurrentResolution() const
{
    ScreenResolution resolution = {m_PanelWidth, m_PanelHeight, 60, 0};
    return resolution;
}

void ScreenManagerIPhone::SetScreenOrientation(int orientation)
{
    // The unsigned cast turns negatives into huge values, so one comparison rejects both -1 and 5,
    // while 0 passes.
    if (orientation == m_Orientation || unsigned(orientation) > 4u)
        return;
    // Must precede the call below: the size is then already the new one, so the widths match there
    // and the chosen orientation is kept.
    m_Orientation = orientation;
    SetResolutionImmediate(GetWidth(), GetHeight(), true, 60);
}

bool ScreenManagerIPhone::SetResolutionImmediate(int width, int height, bool, int)
{
    const bool isPhysicalSide = (width == m_PanelWidth || width == m_PanelHeight) &&
                                (height == m_PanelWidth || height == m_PanelHeight);
    if (isPhysicalSide)
    {
        // On a 320x480 panel in portrait, a request for 480x320 turns to landscape left. An equal
        // width changes nothing, so landscape right survives a request for its own size.
        if (width > GetWidth())
            m_Orientation = kLandscapeLeft;
        else if (width < GetWidth())
            m_Orientation = kPortrait;
    }
    else if (width > height && m_Orientation == kLandscapeRight)
        m_Orientation = kLandscapeLeft;
    else if (width < height && m_Orientation == kPortraitUpsideDown)
        m_Orientation = kPortrait;

    // From here on the resulting size is used, not the requested one: asking for 800x600 in
    // portrait on a 320x480 panel stores 320x480.
    TellWindowRect();
    PlayerPrefs::SetInt("Screenmanager Resolution Width", GetWidth());
    PlayerPrefs::SetInt("Screenmanager Resolution Height", GetHeight());
    PlayerPrefs::SetInt("Screenmanager Is Fullscreen mode", GetFullScreen() ? 1 : 0);
    return true;
}

void ScreenManagerIPhone::TellWindowRect() const
{
    ScreenWindowRectCallback callback = s_WindowRectCallback.load();
    if (callback == nullptr)
        return;
    const float window[4] = {0.0f, 0.0f, float(GetWidth()), float(GetHeight())};
    const float physical[4] = {0.0f, 0.0f, float(m_PanelWidth), float(m_PanelHeight)};
    callback(window, physical);
}

void ScreenManagerIPhone::SetPhysicalSize(int width, int height)
{
    // Only stores the sides; the callback hears of them at the next TellWindowRect.
    m_PanelWidth = width;
    m_PanelHeight = height;
}

// Clearing bit 2 from a mask of 15 leaves 13.
void ScreenManagerIPhone::SetAutorotate(int bit, bool enabled)
{
    if (enabled)
        m_AutorotationMask |= bit;
    else
        m_AutorotationMask &= ~bit;
}

void SetScreenWindowRectCallback(ScreenWindowRectCallback callback)
{
    s_WindowRectCallback.store(callback);
}

void SetScreenFullScreenForbiddenQuery(ScreenFullScreenForbiddenQuery query)
{
    s_FullScreenForbidden.store(query);
}

namespace
{
// Touches are turned with the picture.
bool AnswerTouchScreen(TouchScreen& screen)
{
    // The query stays installed after ReleaseScreenManager, so it can run with no manager.
    if (s_ScreenManager == nullptr)
        return false;
    screen.width = s_ScreenManager->GetWidth();
    screen.height = s_ScreenManager->GetHeight();
    screen.turn = s_ScreenManager->GetTurn();
    return true;
}
} // namespace

void CreateScreenManager()
{
    if (s_ScreenManager == nullptr)
        s_ScreenManager = new ScreenManagerIPhone();
    SetTouchScreenQuery(&AnswerTouchScreen);
}

void InstallScreenManager(ScreenManagerIPhone* manager)
{
    SetTouchScreenQuery(&AnswerTouchScreen);
    // Without this return, installing the current manager again would delete it and keep a
    // dangling pointer.
    if (manager == s_ScreenManager)
        return;
    delete s_ScreenManager;
    s_ScreenManager = manager;
}

void ReleaseScreenManager()
{
    delete s_ScreenManager;
    s_ScreenManager = nullptr;
}

ScreenManagerIPhone* ScreenManagerInstanceIfExists()
{
    return s_ScreenManager;
}

ScreenManagerIPhone& ScreenManagerInstance()
{
    if (s_ScreenManager == nullptr)
    {
        // Start-up creates it before anything asks; a caller without it
        // (a tool, a test) gets one rather than a crash.
        ErrorString("The screen manager was used before it was created.");
        CreateScreenManager();
    }
    return *s_ScreenManager;
}
