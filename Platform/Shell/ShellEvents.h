#pragma once
// What a window reports to the shell between frames. The shell turns these
// into the engine's life-cycle calls (pause, resume, quit) and touches.

enum ShellEventType
{
    kShellEventQuit = 0,            // the window was closed or the process asked to end
    kShellEventResignActive = 1,    // keyboard focus lost
    kShellEventBecomeActive = 2,    // keyboard focus gained
    kShellEventEnterBackground = 3, // minimised or hidden
    kShellEventEnterForeground = 4, // restored or shown again
    kShellEventTouchBegan = 5,      // a finger, or the mouse standing in for one
    kShellEventTouchMoved = 6,
    kShellEventTouchEnded = 7,
    kShellEventTouchCancelled = 8,
    kShellEventKeyDown = 9,         // a key the shell acts on (ShellKey)
    kShellEventWheel = 10,          // the mouse wheel turned (wheel notches)
};

// The keys the shell acts on itself (a movie's controls).
enum ShellKey
{
    kShellKeyEscape = 0,
    kShellKeySpace = 1,
};

struct ShellEvent
{
    ShellEventType type;
    // Touch position in surface pixels, origin top left (touch events only).
    float x;
    float y;
    // Seconds on the platform clock when the event arrived.
    double timestamp;
    // Which finger a touch event is about: 0 for the mouse, the window's
    // finger ID + 1 for touch-screen fingers.
    long long finger;
    // Which key a key event is about (ShellKey).
    int key;
    // Notches the wheel turned, away from the user positive (wheel events only).
    float wheel;
};
