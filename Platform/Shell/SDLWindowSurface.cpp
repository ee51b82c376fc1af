#include "Platform/Shell/SDLWindowSurface.h"

#include <GLES/gl.h>
#include <SDL.h>
#include <cstdlib>

#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PlatformClock.h"
#include "Runtime/Utilities/Word.h"

SDLWindowSurface::SDLWindowSurface()
    : m_Window(nullptr), m_Context(nullptr), m_VideoInitialised(false), m_MouseDown(false)
{
}

SDLWindowSurface::~SDLWindowSurface()
{
    Destroy();
}

bool SDLWindowSurface::CreateInternal(const GLSurfaceRequest& request)
{
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
    {
        ErrorString(StringPrintf("SDL could not start its video subsystem: %s", SDL_GetError()));
        return false;
    }
    m_VideoInitialised = true;

    const bool is565 = request.colorFormat == kGLColorRGB565;
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 1);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, is565 ? 5 : 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, is565 ? 6 : 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, is565 ? 5 : 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, request.colorFormat == kGLColorRGBA8888 ? 8 : 0);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, request.depthBits);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 0);

    m_Window = SDL_CreateWindow(request.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, request.width,
                                request.height, SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_SHOWN);
    if (m_Window == nullptr)
    {
        ErrorString(StringPrintf("Creating the %dx%d window failed: %s", request.width, request.height,
                                 SDL_GetError()));
        return false;
    }
    m_Context = SDL_GL_CreateContext(m_Window);
    if (m_Context == nullptr)
    {
        ErrorString(StringPrintf("Creating an OpenGL ES 1.1 context for the window failed: %s", SDL_GetError()));
        return false;
    }
    if (SDL_GL_MakeCurrent(m_Window, m_Context) != 0)
    {
        ErrorString(StringPrintf("Making the window's OpenGL ES context current failed: %s", SDL_GetError()));
        return false;
    }
    if (!CheckContextVersion())
        return false;

    // The window system may hand out a different visual than asked for; a
    // deeper colour buffer still renders the same image, anything else not.
    int red = 0, green = 0, blue = 0, alpha = 0, depth = 0;
    SDL_GL_GetAttribute(SDL_GL_ALPHA_SIZE, &alpha);
    SDL_GL_GetAttribute(SDL_GL_RED_SIZE, &red);
    SDL_GL_GetAttribute(SDL_GL_GREEN_SIZE, &green);
    SDL_GL_GetAttribute(SDL_GL_BLUE_SIZE, &blue);
    SDL_GL_GetAttribute(SDL_GL_DEPTH_SIZE, &depth);
    GLColorFormat granted;
    if (!GLColorFormatFromBits(red, green, blue, request.colorFormat == kGLColorRGBA8888 ? alpha : 0, granted))
    {
        ErrorString(StringPrintf("The window's colour buffer has %d/%d/%d bits, neither RGB565 nor RGB888.", red,
                                 green, blue));
        return false;
    }
    if (depth < request.depthBits)
    {
        ErrorString(StringPrintf("The window's depth buffer has %d bits; %d were requested.", depth,
                                 request.depthBits));
        return false;
    }
    m_ColorFormat = granted;
    m_DepthBits = depth;

    int pointWidth = 0, pointHeight = 0;
    SDL_GetWindowSize(m_Window, &pointWidth, &pointHeight);
    SDL_GL_GetDrawableSize(m_Window, &m_Width, &m_Height);
    m_ContentScale = pointWidth > 0 ? float(m_Width) / float(pointWidth) : 1.0f;
    glViewport(0, 0, m_Width, m_Height);
    return true;
}

void SDLWindowSurface::Destroy()
{
    if (m_Context != nullptr)
    {
        if (SDL_GL_GetCurrentContext() == m_Context)
            SDL_GL_MakeCurrent(m_Window, nullptr);
        SDL_GL_DeleteContext(m_Context);
        m_Context = nullptr;
    }
    if (m_Window != nullptr)
    {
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
}

bool SDLWindowSurface::MakeCurrent()
{
    if (!m_Created)
    {
        ErrorString("Cannot make the window's context current: the window does not exist.");
        return false;
    }
    if (SDL_GL_GetCurrentContext() == m_Context)
        return true;
    if (SDL_GL_MakeCurrent(m_Window, m_Context) != 0)
    {
        ErrorString(StringPrintf("Making the window's OpenGL ES context current failed: %s", SDL_GetError()));
        return false;
    }
    return true;
}

bool SDLWindowSurface::Present()
{
    if (!MakeCurrent())
        return false;
    SDL_GL_SwapWindow(m_Window);
    return true;
}

void SDLWindowSurface::PollEvents(std::vector<ShellEvent>& events)
{
    if (!m_Created)
        return;
    SDL_Event event;
    while (SDL_PollEvent(&event))
    {
        ShellEvent out = {kShellEventQuit, 0.0f, 0.0f, SecondsSinceStartup(), 0, 0};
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
                    case SDL_WINDOWEVENT_FOCUS_GAINED: out.type = kShellEventBecomeActive; break;
                    case SDL_WINDOWEVENT_MINIMIZED:
                    case SDL_WINDOWEVENT_HIDDEN: out.type = kShellEventEnterBackground; break;
                    case SDL_WINDOWEVENT_RESTORED:
                    case SDL_WINDOWEVENT_SHOWN: out.type = kShellEventEnterForeground; break;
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
            default:
                emit = false;
                break;
        }
        if (emit)
            events.push_back(out);
    }
}

bool IsDisplayAvailable()
{
    const char* x11 = getenv("DISPLAY");
    const char* wayland = getenv("WAYLAND_DISPLAY");
    if ((x11 == nullptr || x11[0] == '\0') && (wayland == nullptr || wayland[0] == '\0'))
        return false;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return false;
    const bool hasDisplay = SDL_GetNumVideoDisplays() > 0;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return hasDisplay;
}
