/*
 * Opens an SDL window with an OpenGL ES 1.1 context, shows what is drawn in it and turns SDL's
 * events into shell events. CreateInternal starts video, makes the window, then the context, and
 * last reads back what was granted. The context has one of two owners: EGL (m_EGLContext), which
 * can move to a new window when the sample count changes, or SDL (m_SDLContext), which cannot. The
 * methods that bind, present or destroy test m_EGLContext first to tell which. ReadGrantedBuffers
 * stores the pixel size and scale that PollEvents uses to place touches, so it runs again after a
 * rebuild.
 */
#include "Platform/Shell/SDLWindowSurface.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES/gl.h>
#include <SDL.h>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Platform/Device/SDLPlayerWindow.h"
#include "Platform/GL/EGLConfigChoice.h"
#include "Platform/Shell/StandardErrorCapture.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PlatformClock.h"
#include "Runtime/Utilities/Word.h"

SDLWindowSurface::SDLWindowSurface()
    : m_Window(nullptr), m_SDLContext(nullptr), m_EGLDisplay(EGL_NO_DISPLAY), m_EGLSurface(EGL_NO_SURFACE),
      m_EGLContext(EGL_NO_CONTEXT), m_VideoInitialised(false), m_MouseDown(false), m_ShownSeen(false),
      m_FocusSeen(false)
{
}

// Also cleans up after a CreateInternal that stopped half-way: it leaves what it had made in the
// members, and Destroy tests each one before releasing it.
SDLWindowSurface::~SDLWindowSurface()
{
    Destroy();
}

// Makes one attempt with exactly this sample count; the count in m_Request is not looked at. SDL's
// GL attributes are global and stay set after the return, and the later SDL_GL_CreateContext reads
// the profile and version from them.
SDL_Window* SDLWindowSurface::CreateWindow(int samples) const
{
    const GLSurfaceRequest& request = m_Request;
    const bool is565 = request.colorFormat == kGLColorRGB565;
    // Clears what an earlier attempt or other code left, since attributes carry over from one
    // window to the next.
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 1);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, is565 ? 5 : 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, is565 ? 6 : 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, is565 ? 5 : 8);
    // Alpha is asked for only with RGBA8888; with the other formats 0 sets no minimum, so a visual
    // that has alpha may still come back.
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, request.colorFormat == kGLColorRGBA8888 ? 8 : 0);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, request.depthBits);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    // The window's visual carries the samples: it is chosen when the window
    // is made, so another count takes another window.
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, samples >= 2 ? 1 : 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, samples >= 2 ? samples : 0);
    return SDL_CreateWindow(request.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, request.width,
                            request.height, SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_SHOWN);
}

// Returns the first window the display grants, or null with m_Failure set. m_Request must be
// filled in before the call, as CreateWindow takes size, title and formats from it.
SDL_Window* SDLWindowSurface::CreateWindowNearest(int samples)
{
    // Window systems take the sample count as a minimum; where even that is
    // not offered, fewer samples, then none.
    std::vector<int> tries(1, samples >= 2 ? samples : 0);
    // Only counts below the wanted one are added, so the list falls and has no duplicates: 6 gives
    // 6, 4, 2, 0, while 1 becomes 0 and is tried once.
    for (int fewer : {8, 4, 2, 0})
    {
        if (fewer < tries[0])
            tries.push_back(fewer);
    }
    for (int count : tries)
    {
        if (SDL_Window* window = CreateWindow(count))
        {
            // A new window sends its own first shown and focus events, and PollEvents must swallow
            // those again, or a rebuild would look like a return to the foreground.
            m_ShownSeen = false;
            m_FocusSeen = false;
            if (count != tries[0])
                WarningString(StringPrintf("The display offers no window with %d samples or more; it takes %d.",
                                           tries[0], count));
            return window;
        }
    }
    Fail(StringPrintf("no %dx%d OpenGL ES 1.1 window: %s", m_Request.width, m_Request.height, SDL_GetError()));
    return nullptr;
}

// Moves the engine's context onto a window just made and hands back that window's EGL surface. On
// failure the caller still owns the window and has to bind the old surface again, because the
// probe has displaced it.
bool SDLWindowSurface::TakeWindowSurface(SDL_Window* window, void*& surface)
{
    // SDL makes the window's EGL surface; a context of its own, made current
    // on it, names it. The engine's context then takes its place.
    SDL_GLContext probe = SDL_GL_CreateContext(window);
    if (probe == nullptr)
    {
        ErrorString(StringPrintf("Creating an OpenGL ES 1.1 context for the window failed: %s", SDL_GetError()));
        return false;
    }
    // Has to be asked while the probe is current; deleting the probe unbinds it, but the surface
    // belongs to the window and stays.
    surface = eglGetCurrentSurface(EGL_DRAW);
    SDL_GL_DeleteContext(probe);
    if (surface == EGL_NO_SURFACE || !eglMakeCurrent(m_EGLDisplay, surface, surface, m_EGLContext))
    {
        ErrorString(StringPrintf("Making the window's OpenGL ES context current failed (EGL error 0x%04X).",
                                 eglGetError()));
        return false;
    }
    return true;
}

namespace
{
// A variable set to an empty string counts as unset, so DISPLAY="" does not make StartVideo try
// X11.
const char* EnvironmentValue(const char* name)
{
    const char* value = getenv(name);
    return value != nullptr && value[0] != '\0' ? value : nullptr;
}

// What standard error held, on one line: its lines joined, blanks dropped.
std::string OneLine(const std::string& text)
{
    std::string line;
    size_t start = 0;
    while (start < text.size())
    {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string part = text.substr(start, end - start);
        // The cast matters: isspace is undefined for negative values, which bytes above 127 become
        // where char is signed.
        while (!part.empty() && isspace((unsigned char)part.back()))
            part.pop_back();
        size_t first = 0;
        while (first < part.size() && isspace((unsigned char)part[first]))
            ++first;
        // Blank lines add neither text nor separator: "a \n\n b\n" becomes "a; b".
        if (first < part.size())
            line += (line.empty() ? "" : "; ") + part.substr(first);
        start = end + 1;
    }
    return line;
}
} // namespace

// Returns false in every case, so a bool method can record its reason and leave in one statement.
// SetSampleCount puts the stored text into its own error messages.
bool SDLWindowSurface::Fail(const std::string& reason)
{
    m_Failure = reason;
    return false;
}

// Needs DISPLAY or WAYLAND_DISPLAY. With both set, X11 is tried first and Wayland second.
bool SDLWindowSurface::StartVideo()
{
    // Only the window systems the environment names: without this SDL tries
    // each in turn and ends on its off-screen driver, a "window" nobody
    // sees, after the Wayland library has complained of a missing runtime
    // folder on an X desktop. A user's own SDL_VIDEODRIVER still wins.
    const char* x11 = EnvironmentValue("DISPLAY");
    const char* wayland = EnvironmentValue("WAYLAND_DISPLAY");
    if (x11 == nullptr && wayland == nullptr)
        return Fail("neither DISPLAY nor WAYLAND_DISPLAY is set");
    SDL_SetHint(SDL_HINT_VIDEODRIVER, x11 != nullptr && wayland != nullptr ? "x11,wayland"
                                      : x11 != nullptr                     ? "x11"
                                                                           : "wayland");
    // A refusing X server's own words are written to standard error by the
    // connection library; they belong in the reason.
    StandardErrorCapture capture;
    const bool started = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    // The hint matters only during the initialisation above; it is reset on success and failure
    // alike, so that it does not bind a later start of SDL's video.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, nullptr);
    if (started)
    {
        // SDL counts the starts of a subsystem, so Destroy may quit video only if this start
        // succeeded; otherwise it would take away another user's count.
        m_VideoInitialised = true;
        return true;
    }
    std::string reason = SDL_GetError();
    const std::string written = OneLine(capture.Take());
    // SDL says only that its driver is not available when the display
    // cannot be connected to; a server that answered has said why itself.
    reason += ": " + (written.empty() ? std::string("no display server accepted the connection") : written);
    return Fail(reason);
}

// Returns false with m_Failure set at the first step that fails and undoes nothing itself; the
// release is left to Destroy.
bool SDLWindowSurface::CreateInternal(const GLSurfaceRequest& request)
{
    m_Failure.clear();
    if (!StartVideo())
        return false;
    // Stored before the window is made, because CreateWindow and ReadGrantedBuffers read the
    // request from the member.
    m_Request = request;

    m_Window = CreateWindowNearest(request.samples);
    if (m_Window == nullptr)
        return false;
    m_SDLContext = SDL_GL_CreateContext(m_Window);
    if (m_SDLContext == nullptr)
        return Fail(StringPrintf("no OpenGL ES 1.1 context for the window: %s", SDL_GetError()));
    if (SDL_GL_MakeCurrent(m_Window, m_SDLContext) != 0)
        return Fail(StringPrintf("the window's OpenGL ES context cannot be made current: %s", SDL_GetError()));
    // Where SDL renders through EGL and EGL makes contexts without a config,
    // the engine's context is one of those: a window of another sample count
    // can then take it over with everything made in it.
    EGLDisplay display = eglGetCurrentDisplay();
    // If a condition here fails, or the context below cannot be made, SDL's context simply stays
    // in use. The surface then works as usual, except that SetSampleCount refuses.
    if (display != EGL_NO_DISPLAY && eglGetCurrentContext() != EGL_NO_CONTEXT &&
        HasEGLExtension(eglQueryString(display, EGL_EXTENSIONS), "EGL_KHR_no_config_context"))
    {
        const EGLint contextAttributes[] = {EGL_CONTEXT_CLIENT_VERSION, 1, EGL_NONE};
        EGLContext context = eglCreateContext(display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, contextAttributes);
        if (context != EGL_NO_CONTEXT)
        {
            // The members are set before anything else can fail, so Destroy finds the new context
            // even if binding it goes wrong. The surface is read while SDL's context is still
            // current, as nothing names it afterwards.
            m_EGLDisplay = display;
            m_EGLContext = context;
            m_EGLSurface = eglGetCurrentSurface(EGL_DRAW);
            // Deleting SDL's context unbinds it; the engine's is bound after.
            SDL_GL_DeleteContext(m_SDLContext);
            m_SDLContext = nullptr;
            if (!eglMakeCurrent(display, m_EGLSurface, m_EGLSurface, context))
                return Fail(StringPrintf("the window's OpenGL ES context cannot be made current (EGL error 0x%04X)",
                                         eglGetError()));
        }
    }
    if (!CheckContextVersion())
        return Fail("the window's context is not OpenGL ES 1.x");
    if (!ReadGrantedBuffers())
        return false;
    // Published only once all checks have passed, so other code does not get a window that is
    // about to be dropped.
    SetSDLPlayerWindow(m_Window);
    return true;
}

// Needs the context current on m_Window, since the glGetIntegerv calls describe whatever is bound.
// The format, depth, samples and size members are written only after the checks, so a refusal
// leaves their old values.
bool SDLWindowSurface::ReadGrantedBuffers()
{
    // The window system may hand out a different visual than asked for; a
    // deeper colour buffer still renders the same image, anything else not.
    GLint red = 0, green = 0, blue = 0, alpha = 0, depth = 0, samples = 0;
    glGetIntegerv(GL_RED_BITS, &red);
    glGetIntegerv(GL_GREEN_BITS, &green);
    glGetIntegerv(GL_BLUE_BITS, &blue);
    glGetIntegerv(GL_ALPHA_BITS, &alpha);
    glGetIntegerv(GL_DEPTH_BITS, &depth);
    glGetIntegerv(GL_SAMPLES, &samples);
    GLColorFormat granted;
    // Alpha is passed as 0 unless it was requested, so a visual with unrequested alpha bits is not
    // taken for RGBA8888.
    if (!GLColorFormatFromBits(red, green, blue, m_Request.colorFormat == kGLColorRGBA8888 ? alpha : 0, granted))
        return Fail(StringPrintf("the window's colour buffer has %d/%d/%d bits, neither RGB565 nor RGB888", red,
                                 green, blue));
    // More depth than requested is accepted, less is not: 24 bits pass for a request of 16, but 16
    // fail for 24.
    if (depth < m_Request.depthBits)
        return Fail(StringPrintf("the window's depth buffer has %d bits; %d were requested", depth,
                                 m_Request.depthBits));
    m_ColorFormat = granted;
    m_DepthBits = depth;
    m_Samples = samples >= 2 ? samples : 0;

    int pointWidth = 0, pointHeight = 0;
    SDL_GetWindowSize(m_Window, &pointWidth, &pointHeight);
    SDL_GL_GetDrawableSize(m_Window, &m_Width, &m_Height);
    // Pixels per window point: a window 640 points wide with 1280 pixels gives 2, so a mouse at x
    // 100 lands on pixel 200. A width of zero falls back to 1 instead of dividing by it.
    m_ContentScale = pointWidth > 0 ? float(m_Width) / float(pointWidth) : 1.0f;
    // A context keeps its viewport when it moves to another surface, so after a rebuild it has to
    // be set to the new window's size.
    glViewport(0, 0, m_Width, m_Height);
    return true;
}

// Swaps the window for one with another sample count and keeps the engine's context, with its
// textures and buffers. The old window lives until the new one is bound, so a failure up to then
// can go back to it.
bool SDLWindowSurface::SetSampleCount(int samples)
{
    if (!m_Created)
    {
        ErrorString("Cannot change the window's multisampling: the window does not exist.");
        return false;
    }
    if (m_EGLContext == EGL_NO_CONTEXT)
    {
        ErrorString("Cannot change the window's multisampling: its context is bound to the window's "
                    "configuration (SDL does not render through EGL here, or EGL lacks "
                    "EGL_KHR_no_config_context).");
        return false;
    }
    // Counts below 2 all mean no multisampling, as in ReadGrantedBuffers, so asking for 1 when
    // m_Samples is 0 rebuilds nothing.
    if ((samples >= 2 ? samples : 0) == m_Samples)
        return true;
    SDL_Window* window = CreateWindowNearest(samples);
    if (window == nullptr)
        ErrorString("The window cannot be rebuilt with other multisampling: " + m_Failure + ".");
    void* surface = EGL_NO_SURFACE;
    if (window == nullptr || !TakeWindowSurface(window, surface))
    {
        if (window != nullptr)
            SDL_DestroyWindow(window);
        // The probe in TakeWindowSurface may have left no context current, or its own surface gone
        // with the window, so the old pair is bound again.
        eglMakeCurrent(m_EGLDisplay, m_EGLSurface, m_EGLSurface, m_EGLContext);
        return false;
    }
    SDL_Window* old = m_Window;
    m_Window = window;
    m_EGLSurface = surface;
    // Other code is pointed at the new window before the old one is destroyed, so the published
    // pointer does not dangle.
    SetSDLPlayerWindow(window);
    SDL_DestroyWindow(old);
    const int width = m_Width;
    const int height = m_Height;
    if (!ReadGrantedBuffers())
    {
        ErrorString("The rebuilt window cannot be used: " + m_Failure + ".");
        return false;
    }
    if (m_Width != width || m_Height != height)
        WarningString(StringPrintf("The rebuilt window is %dx%d pixels instead of %dx%d.", m_Width, m_Height, width,
                                   height));
    return true;
}

// Releases in the reverse order of making: context, window, then video, since each rests on the
// next. Each step tests and resets its member, so a second call or one after a partial creation
// does no harm.
void SDLWindowSurface::Destroy()
{
    if (m_EGLContext != EGL_NO_CONTEXT)
    {
        // A context that is still current is only marked by eglDestroyContext and lives on until
        // it is unbound, so it is unbound first.
        if (eglGetCurrentContext() == m_EGLContext)
            eglMakeCurrent(m_EGLDisplay, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglDestroyContext(m_EGLDisplay, m_EGLContext);
        m_EGLContext = EGL_NO_CONTEXT;
    }
    m_EGLDisplay = EGL_NO_DISPLAY;
    // Only forgotten here: the EGL surface belongs to SDL's window and goes with it.
    m_EGLSurface = EGL_NO_SURFACE;
    if (m_SDLContext != nullptr)
    {
        if (SDL_GL_GetCurrentContext() == m_SDLContext)
            SDL_GL_MakeCurrent(m_Window, nullptr);
        SDL_GL_DeleteContext(m_SDLContext);
        m_SDLContext = nullptr;
    }
    if (m_Window != nullptr)
    {
        // Withdraws the published window only if it is this one; another surface may have
        // published its own since.
        if (GetSDLPlayerWindow() == m_Window)
            SetSDLPlayerWindow(nullptr);
        SDL_DestroyWindow(m_Window);
        m_Window = nullptr;
    }
    if (m_VideoInitialised)
    {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        m_VideoInitialised = false;
    }
    m_Created = false;
    m_MouseDown = false;
    m_Width = 0;
    m_Height = 0;
    m_DepthBits = 0;
    m_Samples = 0;
}

// A context can be current on only one thread at a time, so the thread that holds it must call
// this before another can call MakeCurrent. On a thread where it is not current, nothing happens.
void SDLWindowSurface::ReleaseCurrent()
{
    if (m_EGLContext != EGL_NO_CONTEXT)
    {
        if (eglGetCurrentContext() == m_EGLContext)
            eglMakeCurrent(m_EGLDisplay, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    }
    else if (m_SDLContext != nullptr && SDL_GL_GetCurrentContext() == m_SDLContext)
        SDL_GL_MakeCurrent(m_Window, nullptr);
}

bool SDLWindowSurface::MakeCurrent()
{
    if (!m_Created)
    {
        ErrorString("Cannot make the window's context current: the window does not exist.");
        return false;
    }
    if (m_EGLContext != EGL_NO_CONTEXT)
    {
        // The surface is compared as well as the context, because the context can be current on
        // another surface. When both match, the rebinding and the flush it brings are spared.
        if (eglGetCurrentContext() == m_EGLContext && eglGetCurrentSurface(EGL_DRAW) == m_EGLSurface)
            return true;
        if (!eglMakeCurrent(m_EGLDisplay, m_EGLSurface, m_EGLSurface, m_EGLContext))
        {
            ErrorString(StringPrintf("Making the window's OpenGL ES context current failed (EGL error 0x%04X).",
                                     eglGetError()));
            return false;
        }
        return true;
    }
    if (SDL_GL_GetCurrentContext() == m_SDLContext)
        return true;
    if (SDL_GL_MakeCurrent(m_Window, m_SDLContext) != 0)
    {
        ErrorString(StringPrintf("Making the window's OpenGL ES context current failed: %s", SDL_GetError()));
        return false;
    }
    return true;
}

// Swapping needs the context bound to this window, hence the MakeCurrent first. Only the EGL path
// can report a failed swap; SDL_GL_SwapWindow returns nothing.
bool SDLWindowSurface::Present()
{
    if (!MakeCurrent())
        return false;
    if (m_EGLContext != EGL_NO_CONTEXT)
        return eglSwapBuffers(m_EGLDisplay, m_EGLSurface) == EGL_TRUE;
    SDL_GL_SwapWindow(m_Window);
    return true;
}

// Empties SDL's queue and appends to events, without clearing what the caller already has there.
// The time given is that of the poll, not of SDL's own stamp.
void SDLWindowSurface::PollEvents(std::vector<ShellEvent>& events)
{
    if (!m_Created)
        return;
    SDL_Event event;
    while (SDL_PollEvent(&event))
    {
        ShellEvent out = {kShellEventQuit, 0.0f, 0.0f, SecondsSinceStartup(), 0, 0, 0.0f};
        bool emit = true;
        switch (event.type)
        {
            case SDL_QUIT:
                out.type = kShellEventQuit;
                break;
            case SDL_WINDOWEVENT:
                switch (event.window.event)
                {
                    case SDL_WINDOWEVENT_FOCUS_LOST: out.type = kShellEventResignActive; break;
                    case SDL_WINDOWEVENT_FOCUS_GAINED:
                        out.type = kShellEventBecomeActive;
                        // The first focus after a window is made belongs to its opening and is not
                        // a return to activity, so it is only noted; later ones are passed on. The
                        // shown event below works the same way.
                        emit = m_FocusSeen;
                        m_FocusSeen = true;
                        break;
                    case SDL_WINDOWEVENT_MINIMIZED:
                    case SDL_WINDOWEVENT_HIDDEN: out.type = kShellEventEnterBackground; break;
                    case SDL_WINDOWEVENT_RESTORED: out.type = kShellEventEnterForeground; break;
                    case SDL_WINDOWEVENT_SHOWN:
                        out.type = kShellEventEnterForeground;
                        emit = m_ShownSeen;
                        m_ShownSeen = true;
                        break;
                    default: emit = false; break;
                }
                break;
            case SDL_FINGERDOWN:
            case SDL_FINGERUP:
            case SDL_FINGERMOTION:
                // Finger positions arrive as fractions of the window.
                out.type = event.type == SDL_FINGERDOWN ? kShellEventTouchBegan
                           : event.type == SDL_FINGERUP ? kShellEventTouchEnded
                                                        : kShellEventTouchMoved;
                out.x = event.tfinger.x * float(m_Width);
                out.y = event.tfinger.y * float(m_Height);
                // Shifted by one because mouse events leave the finger at 0: SDL's finger 0
                // becomes 1 and is not mixed up with the mouse.
                out.finger = (long long)event.tfinger.fingerId + 1;
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
                // Touch screens also report their fingers as a mouse; those
                // arrive as fingers above.
                if (event.button.which == SDL_TOUCH_MOUSEID)
                {
                    emit = false;
                    break;
                }
                // Leaves before m_MouseDown changes, so pressing or releasing the right button
                // during a left drag does not end the touch.
                if (event.button.button != SDL_BUTTON_LEFT)
                {
                    emit = false;
                    break;
                }
                m_MouseDown = event.type == SDL_MOUSEBUTTONDOWN;
                out.type = m_MouseDown ? kShellEventTouchBegan : kShellEventTouchEnded;
                out.x = float(event.button.x) * m_ContentScale;
                out.y = float(event.button.y) * m_ContentScale;
                break;
            case SDL_KEYDOWN:
                // Text typed into the on-screen keyboard reaches it through
                // its own event watch; only the movie keys come here.
                emit = event.key.repeat == 0 &&
                       (event.key.keysym.sym == SDLK_ESCAPE || event.key.keysym.sym == SDLK_SPACE);
                out.type = kShellEventKeyDown;
                // Any other key would also come out as space here, but emit is already false for
                // it.
                out.key = event.key.keysym.sym == SDLK_ESCAPE ? kShellKeyEscape : kShellKeySpace;
                break;
            case SDL_MOUSEMOTION:
                // Without a pressed button the mouse is hovering, which a
                // finger cannot do.
                emit = m_MouseDown && event.motion.which != SDL_TOUCH_MOUSEID;
                out.type = kShellEventTouchMoved;
                out.x = float(event.motion.x) * m_ContentScale;
                out.y = float(event.motion.y) * m_ContentScale;
                break;
            case SDL_MOUSEWHEEL:
                // Touch pads scroll in fractions of a notch; "flipped" devices
                // report the other way round.
                out.type = kShellEventWheel;
                out.wheel = event.wheel.preciseY * (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f);
                // A purely sideways scroll has a vertical part of 0 and is dropped.
                emit = out.wheel != 0.0f;
                break;
            default:
                emit = false;
                break;
        }
        if (emit)
            events.push_back(out);
    }
}

// Names the display in use, or the likely one before video starts. With both variables set, the
// Wayland name is given only if SDL actually runs on its Wayland driver, otherwise the X11 name;
// with neither, the result is empty.
std::string WindowDisplayName()
{
    const char* x11 = EnvironmentValue("DISPLAY");
    const char* wayland = EnvironmentValue("WAYLAND_DISPLAY");
    const char* driver = SDL_WasInit(SDL_INIT_VIDEO) != 0 ? SDL_GetCurrentVideoDriver() : nullptr;
    if (wayland != nullptr && (x11 == nullptr || (driver != nullptr && strcmp(driver, "wayland") == 0)))
        return wayland;
    return x11 != nullptr ? x11 : "";
}
