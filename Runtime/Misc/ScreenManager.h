#pragma once
// The one object that knows the screen's size in the current orientation,
// the orientation, which orientations the device may rotate to, and the
// resolution and cursor requests scripts make. Requests are applied at the
// end of the frame by Update. On the phone a resolution request reduces to
// an orientation change between the two physical sides.

#include <vector>

struct ScreenResolution
{
    int width;
    int height;
    int refreshRate;
    int reserved; // always 0
};

enum ScreenOrientation
{
    kScreenOrientationUnknown = 0,
    kPortrait = 1,
    kPortraitUpsideDown = 2,
    kLandscapeLeft = 3,
    kLandscapeRight = 4,
};

// Bits of the autorotation mask.
enum AutorotationBits
{
    kAutorotateToPortrait = 1,
    kAutorotateToPortraitUpsideDown = 2,
    kAutorotateToLandscapeLeft = 4,
    kAutorotateToLandscapeRight = 8,
};

class ScreenManager
{
public:
    ScreenManager();
    virtual ~ScreenManager() {}

    // Applies the pending resolution and full-screen requests.
    virtual void Update();
    virtual bool SetResolutionImmediate(int width, int height, bool fullScreen, int refreshRate) { return false; }
    virtual std::vector<ScreenResolution> GetResolutions() const { return std::vector<ScreenResolution>(); }
    virtual ScreenResolution GetCurrentResolution() const;
    virtual bool GetShowCursor() const { return true; }
    virtual void SetShowCursor(bool show) {}
    virtual bool GetLockCursor() const { return false; }
    virtual void SetLockCursor(bool lock) {}
    virtual int GetWidth() const { return m_Width; }
    virtual int GetHeight() const { return m_Height; }
    virtual bool GetFullScreen() const { return m_FullScreen; }
    virtual int GetScreenOrientation() const { return m_Orientation; }
    virtual void SetScreenOrientation(int orientation) { m_Orientation = orientation; }
    virtual void SetSize(int width, int height);

    void RequestResolution(int width, int height, bool fullScreen, int refreshRate);
    void RequestSetFullscreen(bool fullScreen);
    void SetCursorInsideWindow(bool inside);
    bool GetCursorInsideWindow() const { return m_CursorInsideWindow; }
    void SetAllowCursorLock(bool allow);
    bool GetAllowCursorLock() const { return m_AllowCursorLock; }
    void SetIsFullScreenImmediate(bool fullScreen);
    int GetAutorotationMask() const { return m_AutorotationMask; }

protected:
    int m_PendingWidth;
    int m_PendingHeight;
    bool m_PendingFullScreen;
    int m_PendingFullScreenRequest; // -1 none, else 0 or 1
    int m_PendingRefreshRate;
    bool m_AllowCursorLock;
    bool m_CursorInsideWindow;
    bool m_FullScreen;
    int m_Width;
    int m_Height;
    int m_AutorotationMask;
    int m_Orientation;
};

// The phone's screen: the panel (the rendering surface) in its natural
// shape, width and height by orientation. A portrait-shaped panel (width not
// above height) is naturally in portrait; a landscape-shaped one naturally in
// landscape left, the landscape a request for the wider side turns to. Every
// other orientation turns the picture on the panel by its angle from the
// natural one. Every applied resolution is remembered in the player
// preferences.
class ScreenManagerIPhone : public ScreenManager
{
public:
    // Counter-clockwise quarter turns of the picture on the panel.
    enum Turn
    {
        kTurnNone = 0,
        kTurnLeft = 1, // 90 degrees counter-clockwise
        kTurnHalf = 2,
        kTurnRight = 3, // 90 degrees clockwise
    };

    ScreenManagerIPhone();

    bool SetResolutionImmediate(int width, int height, bool fullScreen, int refreshRate) override;
    ScreenResolution GetCurrentResolution() const override;
    int GetWidth() const override;
    int GetHeight() const override;
    void SetScreenOrientation(int orientation) override;

    // The shell sets the panel from the rendering surface once it exists.
    void SetPhysicalSize(int width, int height);
    int GetLongSide() const { return m_PanelWidth > m_PanelHeight ? m_PanelWidth : m_PanelHeight; }
    int GetShortSide() const { return m_PanelWidth > m_PanelHeight ? m_PanelHeight : m_PanelWidth; }
    bool IsLandscapePanel() const { return m_PanelWidth > m_PanelHeight; }
    // The turn the picture needs on this panel in an orientation (no known
    // orientation, 0, turns as landscape left does; anything else outside
    // 1..4 draws unturned); the renderer, the cameras and the touches ask it.
    Turn GetTurn(int orientation) const;
    Turn GetTurn() const { return GetTurn(m_Orientation); }
    void SetAutorotate(int bit, bool enabled);
    // Tells the installed window-rectangle callback the current window and
    // physical rectangles.
    void TellWindowRect() const;

private:
    int m_PanelWidth;
    int m_PanelHeight;
};

// What applying a resolution tells the renderer: the window rectangle and
// the physical one (x, y, width, height). Installed by the render manager;
// without one nothing is told.
typedef void (*ScreenWindowRectCallback)(const float window[4], const float physical[4]);
void SetScreenWindowRectCallback(ScreenWindowRectCallback callback);
// The graphics capability that forbids full screen; false until the device says.
typedef bool (*ScreenFullScreenForbiddenQuery)();
void SetScreenFullScreenForbiddenQuery(ScreenFullScreenForbiddenQuery query);

void CreateScreenManager();
// Replaces the screen manager with one made elsewhere (a test's own kind),
// taking ownership of it.
void InstallScreenManager(ScreenManagerIPhone* manager);
void ReleaseScreenManager();
// Null before CreateScreenManager and after ReleaseScreenManager.
ScreenManagerIPhone* ScreenManagerInstanceIfExists();
ScreenManagerIPhone& ScreenManagerInstance();
