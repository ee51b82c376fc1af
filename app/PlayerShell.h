#pragma once
// The engine side of the application shell: start-up in its fixed order,
// one frame per repaint, pause and quit, and the rendering surface the
// frames are drawn into and presented from.

#include <map>
#include <string>

#include "Runtime/GfxDevice/GfxDeviceStats.h"

class GLSurface;

struct ShellStartup
{
    std::string dataFolder;
    std::string applicationFolder;
    bool headless = false;
    int width = 320;
    int height = 480;
    // Frame number (from 1) -> PNG file written once that frame is drawn.
    std::map<int, std::string> screenshots;
};

// Start-up: managed runtime, engine without graphics, preferences, surface
// and graphics, input, the first level, the screen orientation. On failure
// prints the step's message and returns false; the caller exits with 1.
bool ShellInitApplication(const ShellStartup& startup);
bool ShellIsEngineInitialized();

// Closes the input frame unless the player is paused.
void ShellUpdateInput();
// One player loop unless paused. True when a script asked to quit during it.
bool ShellRunFrame();
void ShellSetPaused(bool paused);
void ShellQuit();
// Reads the device's draw statistics and shows the main surface's frame;
// the device's PresentFrame calls it.
void ShellPresentFrame();
// The draw statistics the last present read.
const GfxDeviceStats::DrawStats& ShellPresentedFrameStats();
// Resolves a multisampled main surface into the given buffers; 1 when it
// did. The main surface is never multisampled here, so always 0.
int NivexResolveMSAA(unsigned int framebuffer, unsigned int colorTexture, unsigned int colorRenderbuffer,
                     unsigned int depthTexture, unsigned int depthRenderbuffer);

GLSurface* GetMainSurface();
