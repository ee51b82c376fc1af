#pragma once
// The platform input layer between the touch screen and the engine. The
// platform forwards every touch event (its changed touches and the full set
// it still reports) and every accelerometer sample; once per repaint, before
// the player loop, TouchesEndFrame closes the frame's touch state and derives
// an emulated mouse from it: mouse buttons as key states of the input
// manager, mouse position and movement, and mouse events for the GUI.
//
// The input frame number counts repaints: events between two repaints carry
// the current one, and the queries report the frame just closed.
//
// Main thread only; no locks.

#include <cstddef>
#include <cstdint>

#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"

class InputEvent;

enum TouchPhase
{
    kTouchBegan = 0,
    kTouchMoved = 1,
    kTouchStationary = 2,
    kTouchEnded = 3,
    kTouchCanceled = 4,
};

enum
{
    kMaxTouchCount = 16,
};

// What scripts receive of a touch (the managed Touch struct has this layout).
struct Touch
{
    int fingerId;
    Vector2f position;      // screen pixels, origin bottom left
    Vector2f deltaPosition; // movement during the frame
    float deltaTime;        // seconds between the last events of this and the previous frame
    int tapCount;
    int phase;
};
static_assert(sizeof(Touch) == 32, "the managed Touch struct has 32 bytes");

// One accelerometer sample (the managed AccelerationEvent has this layout).
struct AccelerationEvent
{
    Vector3f acceleration;
    float deltaTime; // seconds since the previous sample, 0 for the first
};
static_assert(sizeof(AccelerationEvent) == 16, "the managed AccelerationEvent has 16 bytes");

// One touch as the platform reports it in an event.
struct PlatformTouch
{
    // The same for the whole life of one finger on the screen; 0 is no touch.
    uint64_t identity;
    int phase;
    // Window points, origin at the top left.
    Vector2f location;
    Vector2f previousLocation;
    int tapCount;
    // Seconds on the platform's clock.
    double timestamp;
};

// Start-up: the input frame number becomes 1, slots and samples are cleared.
void InputStart();
// Player shutdown: slots and samples are cleared.
void InputShutdown();

// The body of the four touch callbacks (began, moved, ended, cancelled).
void HandleTouches(const PlatformTouch* changed, size_t changedCount, const PlatformTouch* all, size_t allCount);
void HandleAcceleration(float x, float y, float z, double timestamp);
// Once per repaint, before the player loop, unless the player is paused.
void TouchesEndFrame();
unsigned GetInputFrameNumber();

// Touches updated in the frame just closed, in slot order.
size_t GetTouchCount();
bool GetTouch(size_t index, Touch& touch);
// Touches still on the screen (neither ended nor cancelled).
size_t GetActiveTouchCount();

Vector3f GetAcceleration();
size_t GetAccelerationEventCount();
// Callers keep the index below the count.
AccelerationEvent GetAccelerationEvent(size_t index);

// The device's orientation as the platform numbers it (0 unknown, 1 portrait,
// 2 portrait upside down, 3 landscape left, 4 landscape right, 5 face up,
// 6 face down); the first call starts the orientation notifications.
int GetDeviceOrientation();
void SetPlatformDeviceOrientation(int orientation);
bool AreDeviceOrientationNotificationsRunning();

// The view's multiple-touch setting; without a view the setter does nothing
// and the getter answers false.
void SetMultiTouchEnabled(bool enabled);
bool GetMultiTouchEnabled();
void SetTouchViewAvailable(bool available);

// Window points times this scale give pixels (1 unless the shell says otherwise).
void SetTouchContentScale(float scale);
float GetTouchContentScale();

// Where the mouse emulation's GUI events go (the GUI's event queue); null drops them.
typedef void (*GUIEventQueueFunction)(const InputEvent& event);
void SetGUIEventQueueFunction(GUIEventQueueFunction function);

// The screen touches land on: its size in pixels and the picture's
// counter-clockwise quarter turns on the panel (0 none, 1 left, 2 half,
// 3 right). The screen manager installs the query when it is made; while it
// answers false (no screen) touches keep their window coordinates.
struct TouchScreen
{
    int width = 0;
    int height = 0;
    int turn = 0;
};
typedef bool (*TouchScreenQuery)(TouchScreen& screen);
void SetTouchScreenQuery(TouchScreenQuery query);

// Hooks of the platform input that do nothing on this platform: level loading
// and scripts reset the axes through the first, pause changes call the second.
void ResetInputAxes();
void PauseInputHook();
