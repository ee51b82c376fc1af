#pragma once
// The rendering surface the player draws into: one OpenGL ES 1.1 context with
// a colour buffer standing for the phone's screen. Start-up creates it at a
// given size, the loop makes it current, draws and presents, and screenshots
// read its pixels back. One implementation shows a window, the other renders
// off screen where no display exists.

#include <string>
#include <vector>

#include "Platform/Shell/ShellEvents.h"

enum GLColorFormat
{
    kGLColorRGB565 = 0, // the phone's drawable format
    kGLColorRGB888 = 1,
    // Eight bits per channel with exactly eight alpha bits (tests that read
    // back alpha).
    kGLColorRGBA8888 = 2,
};

struct GLSurfaceRequest
{
    int width = 320;
    int height = 480;
    GLColorFormat colorFormat = kGLColorRGB565;
    // 0 for no depth buffer; otherwise the smallest depth size accepted.
    int depthBits = 16;
    // Samples per pixel; 0 or 1 for none. The surface takes the fewest the
    // system offers that are at least this many, else the most it offers
    // (see ChooseSampleCount).
    int samples = 0;
    // Window title where there is a window.
    std::string title = "Nivex";
};

class GLSurface
{
public:
    GLSurface();
    virtual ~GLSurface() {}

    GLSurface(const GLSurface&) = delete;
    GLSurface& operator=(const GLSurface&) = delete;

    // Creates the context and its surface and makes it current. False, with
    // the reason reported, when no fitting context can be had; the surface is
    // then left destroyed.
    bool Create(const GLSurfaceRequest& request);
    // Releases the context and surface; safe to call more than once.
    virtual void Destroy() = 0;
    virtual bool MakeCurrent() = 0;
    // Leaves the context current on no thread, so that another thread can
    // make it current (a context is current on one thread at a time).
    virtual void ReleaseCurrent() = 0;
    // Shows the frame drawn since the last present.
    virtual bool Present() = 0;
    // Window events since the last call; nothing for an off-screen surface.
    virtual void PollEvents(std::vector<ShellEvent>& events) {}
    virtual bool HasWindow() const = 0;

    // Gives the surface another sample count (see the request's), keeping the
    // context and all it holds. False, with the reason reported, when it
    // cannot; the surface then stays as it was.
    virtual bool SetSampleCount(int samples) = 0;

    // Copies the colour buffer as RGBA bytes, top row first (the order image
    // files use; GL reads bottom up), a multisampled one resolved. Call
    // before Present: the buffer's contents are undefined after it.
    bool ReadPixels(std::vector<unsigned char>& rgba);

    bool IsCreated() const { return m_Created; }
    // Size in pixels of the colour buffer.
    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }
    // Pixels per window point (above 1 on high-density screens).
    float GetContentScale() const { return m_ContentScale; }
    // What the context really has, which is checked against the request.
    GLColorFormat GetColorFormat() const { return m_ColorFormat; }
    int GetDepthBits() const { return m_DepthBits; }
    // Samples per pixel the surface has, 0 when it is not multisampled.
    int GetSampleCount() const { return m_Samples; }

protected:
    // Creates the kit's context and surface for a request already checked to
    // be sane; Create destroys whatever it left behind when it fails.
    virtual bool CreateInternal(const GLSurfaceRequest& request) = 0;
    // Logs the context's version and checks it is an ES 1.x context.
    bool CheckContextVersion();

    bool m_Created;
    int m_Width;
    int m_Height;
    float m_ContentScale;
    GLColorFormat m_ColorFormat;
    int m_DepthBits;
    int m_Samples;
};

// The sample count a surface takes for a wish (below 2: none) among the
// counts the system offers: the fewest that are at least the wish, else the
// most offered below it; 0 when nothing above 1 is offered. Offered counts
// of 0 and 1 stand for no multisampling.
int ChooseSampleCount(const std::vector<int>& offered, int wanted);

// The colour format with exactly these channel sizes (alpha counts only for
// eight-bit colour: 8 gives RGBA8888, anything else RGB888); false for any
// other.
bool GLColorFormatFromBits(int red, int green, int blue, int alpha, GLColorFormat& format);
const char* GLColorFormatName(GLColorFormat format);
