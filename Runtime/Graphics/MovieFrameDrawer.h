#pragma once
// Draws a movie's current frame over the whole screen while a movie plays
// (the player loop, and with it the cameras, stands still then): the
// background colour everywhere, the frame as a texture on a quad placed by
// the scaling mode. A frame is uploaded once, when it takes the place of
// the one before.

#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

// A rectangle in pixels, origin at the bottom left.
struct MovieScreenRect
{
    float x = 0, y = 0, width = 0, height = 0;
};

// Where a movie of this size lands on a screen of this size: 0 its own
// pixel size, centred; 1 (and any value outside 0-3) the largest size that
// fits with its aspect kept, centred; 2 the smallest that covers the
// screen with its aspect kept, centred; 3 the whole screen.
MovieScreenRect MovieFrameRect(int movieWidth, int movieHeight, int screenWidth, int screenHeight, int scalingMode);

class MovieFrameDrawer
{
public:
    MovieFrameDrawer() {}
    ~MovieFrameDrawer();
    MovieFrameDrawer(const MovieFrameDrawer&) = delete;
    MovieFrameDrawer& operator=(const MovieFrameDrawer&) = delete;

    // rgba: width x height x 4 bytes, top row first, or null to show the
    // background alone; serial names the frame (a new one is uploaded).
    void Draw(const uint8_t* rgba, int width, int height, int serial, const float background[4], int scalingMode,
              int screenWidth, int screenHeight);
    // Deletes the texture (a movie ended).
    void Release();

private:
    struct Slot
    {
        TextureID texture = 0;
        int width = 0;
        int height = 0;
        int filter = -1;
    };
    Slot m_Slots[2];
    int m_Shown = 0;
    int m_Serial = -1;
};
