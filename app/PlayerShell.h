#pragma once
// The engine side of the application shell: start-up in its fixed order,
// one frame per repaint, pause and quit, and the rendering surface the
// frames are drawn into and presented from.

#include <functional>
#include <map>
#include <string>

#include "Platform/Device/DesktopAlertPresenter.h"
#include "Runtime/GfxDevice/GfxDeviceStats.h"

class GLSurface;
class KeyboardPlatform;

struct ShellStartup
{
    std::string dataFolder;
    std::string applicationFolder;
    bool headless = false;
    int width = 320;
    int height = 480;
    // Frame number (from 1) -> PNG file written once that frame is drawn.
    // Frames drawn while a movie plays count too.
    std::map<int, std::string> screenshots;
    // The clock is simulated (a fixed frame time): a movie then waits for
    // its decoder at each repaint, and each frame for the background loads
    // asked for, so that runs repeat exactly on a busy machine too.
    bool fixedClock = false;
    // The preferences file; empty for the product's file in the user's
    // data folder. Scripts' files and the download cache go beside it.
    std::string prefsFile;
    // The on-screen keyboard scripts open, in place of the window's; null
    // for the window's (none headless). Not owned.
    KeyboardPlatform* keyboard = nullptr;
    // How the review prompt's alerts are answered (before the frame after
    // the one that raised them).
    ReviewAnswer reviewAnswer = ReviewAnswer::kWindow;
    // Opened URLs are only logged ("Open URL: <url>"), never handed to the
    // desktop.
    bool logOpenedURLs = false;
    // --sound-file: the mix is rendered by call, for the file the frames
    // write; false for the desktop's device.
    bool rendersSoundByCall = false;
};

// Start-up: managed runtime, engine without graphics, preferences, surface
// and graphics, input, the first level, the screen orientation. On failure
// prints the step's message and returns false; the caller exits with 1.
bool ShellInitApplication(const ShellStartup& startup);
bool ShellIsEngineInitialized();

// Closes the input frame unless the player is paused; the wheel turned
// since the last one becomes the frame's wheel movement.
void ShellUpdateInput();
// The mouse wheel turned by this many notches (away from the user positive).
void ShellScrollWheel(float notches);
// One player loop unless paused. True when a script asked to quit during it.
bool ShellRunFrame();
void ShellSetPaused(bool paused);
// A repaint while a movie plays (the player loop stands still): the movie
// advances to the clock's time, and its frame is drawn and presented (or,
// headless, only drawn for a screenshot of this frame).
void ShellRunMovieFrame();
void ShellQuit();
// For the process's end on the main thread, whatever start-up reached: the
// threads of ours that call into libraries stop (a movie's decoder, the
// off-screen surface's start, the audio output's mixing).
void ShellStopThreads();
// The next frame drawn is also written as a PNG file at path.
void ShellRequestScreenshot(const std::string& path);
// The review prompt's presenter the shell answers alerts with.
DesktopAlertPresenter& ShellAlertPresenter();
// Reads the device's draw statistics and shows the main surface's frame;
// the device's PresentFrame calls it.
void ShellPresentFrame();
// The draw statistics the last present read.
const GfxDeviceStats::DrawStats& ShellPresentedFrameStats();
// The main surface's sample count: the default until the engine is
// initialised, then the current quality level's antiAliasing within 0..4.
// A change takes effect at the next present.
int ShellMSAASampleCount(int defaultCount);
// Resolves a multisampled main surface into the given buffers; 1 when it
// did. The surface carries its samples itself (there is no separate
// multisample framebuffer to resolve from): GL resolves whenever the screen
// is copied or read, so this answers 0 and the device copies as usual.
int NivexResolveMSAA(unsigned int framebuffer, unsigned int colorTexture, unsigned int colorRenderbuffer,
                     unsigned int depthTexture, unsigned int depthRenderbuffer);

GLSurface* GetMainSurface();
