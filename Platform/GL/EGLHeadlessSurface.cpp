/*
 * Renders OpenGL ES 1 into a pbuffer on Mesa's surfaceless EGL display, without a window. Creation
 * takes a share of one process-wide display, picks a config, makes the pbuffer and the context,
 * and makes them current. SetSampleCount later swaps config and pbuffer under the same context, so
 * textures and other GL objects survive. A creation that fails leaves its partial handles in the
 * members, and Destroy, which the destructor also calls, releases whichever are set.
 */
#include "Platform/GL/EGLHeadlessSurface.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES/gl.h>
#include <cstring>
#include <mutex>

#include "Platform/GL/EGLConfigChoice.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

namespace
{
// eglGetPlatformDisplayEXT hands every caller the same display, and
// eglTerminate ends it for all of them, so the display is initialised by the
// first surface and terminated when the last one goes.
std::mutex s_DisplayMutex;
EGLDisplay s_Display = EGL_NO_DISPLAY;
// The number of holders of s_Display. Both are guarded by s_DisplayMutex, and the handle is valid
// only while the count is above 0.
int s_DisplayUsers = 0;

EGLDisplay AcquireSurfacelessDisplay()
{
    std::lock_guard<std::mutex> lock(s_DisplayMutex);
    if (s_DisplayUsers > 0)
    {
        ++s_DisplayUsers;
        return s_Display;
    }

    // Client extensions are asked for without a display, since none exists yet. EGL may answer
    // null, which HasEGLExtension takes as not found.
    const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (!HasEGLExtension(clientExtensions, "EGL_MESA_platform_surfaceless"))
    {
        ErrorString("Headless rendering needs EGL's surfaceless platform (EGL_MESA_platform_surfaceless), "
                    "which this system's EGL does not offer.");
        return EGL_NO_DISPLAY;
    }
    PFNEGLGETPLATFORMDISPLAYEXTPROC getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (getPlatformDisplay == nullptr)
    {
        ErrorString("EGL does not provide eglGetPlatformDisplayEXT.");
        return EGL_NO_DISPLAY;
    }
    EGLDisplay display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    EGLint major = 0;
    EGLint minor = 0;
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, &major, &minor))
    {
        ErrorString(StringPrintf("Initialising the surfaceless EGL display failed (EGL error 0x%04X).",
                                 eglGetError()));
        return EGL_NO_DISPLAY;
    }
    // Recorded only after eglInitialize has succeeded, so a failed attempt leaves the count at 0
    // and the next caller tries afresh.
    s_Display = display;
    s_DisplayUsers = 1;
    return display;
}

void ReleaseSurfacelessDisplay()
{
    std::lock_guard<std::mutex> lock(s_DisplayMutex);
    if (s_DisplayUsers <= 0)
        return;
    if (--s_DisplayUsers == 0)
    {
        eglTerminate(s_Display);
        // Drops the EGL state of the calling thread only, the one that gave back the last share.
        eglReleaseThread();
        s_Display = EGL_NO_DISPLAY;
    }
}

int ConfigAttribute(EGLDisplay display, EGLConfig config, EGLint attribute)
{
    EGLint value = 0;
    // -1 marks a value EGL would not report. As a depth it falls short of any request of 0 or more
    // bits, so such a config is never picked for one.
    if (!eglGetConfigAttrib(display, config, attribute, &value))
        return -1;
    return value;
}
}

EGLHeadlessSurface::EGLHeadlessSurface()
    : m_Display(EGL_NO_DISPLAY), m_Config(nullptr), m_Context(EGL_NO_CONTEXT), m_Surface(EGL_NO_SURFACE),
      m_HoldsDisplay(false), m_ContextWithoutConfig(false)
{
}

EGLHeadlessSurface::~EGLHeadlessSurface()
{
    Destroy();
}

bool EGLHeadlessSurface::CreateInternal(const GLSurfaceRequest& request)
{

    m_Display = AcquireSurfacelessDisplay();
    if (m_Display == EGL_NO_DISPLAY)
        return false;
    // Set as soon as a share is held, so that Destroy gives back exactly one share even when a
    // later step here fails.
    m_HoldsDisplay = true;

    if (!eglBindAPI(EGL_OPENGL_ES_API))
    {
        ErrorString(StringPrintf("EGL cannot bind the OpenGL ES API (EGL error 0x%04X).", eglGetError()));
        return false;
    }
    // Kept because ChooseConfig and CreatePbuffer read it, both here and when SetSampleCount runs
    // later.
    m_Request = request;
    if (!ChooseConfig(request.samples))
        return false;

    m_Surface = CreatePbuffer(m_Config);
    if (m_Surface == EGL_NO_SURFACE)
        return false;

    // A context made without a config can later be made current on a
    // pbuffer of another sample count, keeping everything made in it.
    m_ContextWithoutConfig = HasEGLExtension(eglQueryString(m_Display, EGL_EXTENSIONS), "EGL_KHR_no_config_context");
    const EGLint contextAttributes[] = {EGL_CONTEXT_CLIENT_VERSION, 1, EGL_NONE};
    // Without the extension the context is tied to m_Config, and SetSampleCount then refuses any
    // change.
    m_Context = eglCreateContext(m_Display, m_ContextWithoutConfig ? EGL_NO_CONFIG_KHR : m_Config, EGL_NO_CONTEXT,
                                 contextAttributes);
    if (m_Context == EGL_NO_CONTEXT)
    {
        ErrorString(StringPrintf("Creating an OpenGL ES 1 context failed (EGL error 0x%04X).", eglGetError()));
        return false;
    }
    if (!eglMakeCurrent(m_Display, m_Surface, m_Surface, m_Context))
    {
        ErrorString(StringPrintf("Making the OpenGL ES context current failed (EGL error 0x%04X).",
                                 eglGetError()));
        return false;
    }
    if (!CheckContextVersion())
        return false;

    EGLint width = 0;
    EGLint height = 0;
    // The size is read back and compared rather than assumed. Both values start at 0, so a failed
    // query also shows up as a mismatch for a non-zero request.
    eglQuerySurface(m_Display, m_Surface, EGL_WIDTH, &width);
    eglQuerySurface(m_Display, m_Surface, EGL_HEIGHT, &height);
    if (width != request.width || height != request.height)
    {
        ErrorString(StringPrintf("The pbuffer surface is %dx%d instead of the requested %dx%d.", width, height,
                                 request.width, request.height));
        return false;
    }
    m_Width = width;
    m_Height = height;
    m_ContentScale = 1.0f;
    glViewport(0, 0, width, height);
    return true;
}

// The size comes from m_Request, so a replacement pbuffer matches the first one. The caller owns
// the result and must check for EGL_NO_SURFACE, which has already been logged.
void* EGLHeadlessSurface::CreatePbuffer(void* config)
{
    const EGLint surfaceAttributes[] = {EGL_WIDTH, m_Request.width, EGL_HEIGHT, m_Request.height, EGL_NONE};
    EGLSurface surface = eglCreatePbufferSurface(m_Display, config, surfaceAttributes);
    if (surface == EGL_NO_SURFACE)
    {
        ErrorString(StringPrintf("Creating a %dx%d pbuffer surface failed (EGL error 0x%04X).", m_Request.width,
                                 m_Request.height, eglGetError()));
    }
    return surface;
}

// EGL lists the candidates, their real attributes are read back, and ChooseEGLConfig then decides,
// first to learn which sample counts are usable and again for the final pick. The members are
// written only at the end, so a failed call leaves the current choice untouched; SetSampleCount
// relies on that.
bool EGLHeadlessSurface::ChooseConfig(int wantedSamples)
{
    const GLSurfaceRequest& request = m_Request;
    const bool is565 = request.colorFormat == kGLColorRGB565;
    // EGL_SAMPLES is left at its default, "at least 0": every count is listed.
    const EGLint wanted[] = {EGL_SURFACE_TYPE,
                             EGL_PBUFFER_BIT,
                             EGL_RENDERABLE_TYPE,
                             EGL_OPENGL_ES_BIT,
                             EGL_COLOR_BUFFER_TYPE,
                             EGL_RGB_BUFFER,
                             EGL_RED_SIZE,
                             is565 ? 5 : 8,
                             EGL_GREEN_SIZE,
                             is565 ? 6 : 8,
                             EGL_BLUE_SIZE,
                             is565 ? 5 : 8,
                             EGL_ALPHA_SIZE,
                             request.colorFormat == kGLColorRGBA8888 ? 8 : 0,
                             EGL_DEPTH_SIZE,
                             request.depthBits,
                             EGL_NONE};
    EGLint count = 0;
    // With a null array this call only counts the matches; the second call fills the array.
    if (!eglChooseConfig(m_Display, wanted, nullptr, 0, &count) || count <= 0)
    {
        ErrorString(StringPrintf("EGL offers no %s configuration with %d depth bits for OpenGL ES pbuffers.",
                                 GLColorFormatName(request.colorFormat), request.depthBits));
        return false;
    }
    std::vector<EGLConfig> configs(size_t(count), nullptr);
    if (!eglChooseConfig(m_Display, wanted, configs.data(), count, &count))
    {
        ErrorString(StringPrintf("Listing EGL configurations failed (EGL error 0x%04X).", eglGetError()));
        return false;
    }
    // The second call rewrites count with the number really written, so unused null entries are
    // cut off here.
    configs.resize(size_t(count));

    // eglChooseConfig treats sizes as minimums and sorts deeper colour first,
    // so read back what each one holds and pick by that.
    std::vector<EGLConfigAttributes> attributes;
    for (size_t i = 0; i < configs.size(); ++i)
    {
        EGLConfigAttributes a;
        a.index = int(i);
        a.red = ConfigAttribute(m_Display, configs[i], EGL_RED_SIZE);
        a.green = ConfigAttribute(m_Display, configs[i], EGL_GREEN_SIZE);
        a.blue = ConfigAttribute(m_Display, configs[i], EGL_BLUE_SIZE);
        a.alpha = ConfigAttribute(m_Display, configs[i], EGL_ALPHA_SIZE);
        a.depth = ConfigAttribute(m_Display, configs[i], EGL_DEPTH_SIZE);
        a.stencil = ConfigAttribute(m_Display, configs[i], EGL_STENCIL_SIZE);
        a.samples = ConfigAttribute(m_Display, configs[i], EGL_SAMPLES);
        attributes.push_back(a);
    }
    // The sample counts offered in the requested format.
    std::vector<int> offered;
    for (const EGLConfigAttributes& a : attributes)
    {
        // A count enters the list only if some config with it also passes the colour and depth
        // tests. If 4 samples come only with the wrong colour format, 4 is left out. Several
        // configs with one count give repeated entries.
        if (ChooseEGLConfig(attributes, request.colorFormat, request.depthBits, a.samples) >= 0)
            offered.push_back(a.samples);
    }
    const int samples = ChooseSampleCount(offered, wantedSamples);
    // A wish of 0 or 1 means no multisampling, so getting none is no shortfall and gives no
    // warning.
    if (wantedSamples >= 2 && samples < wantedSamples)
    {
        WarningString(StringPrintf("EGL offers no %s pbuffer configuration with %d samples or more; the surface "
                                   "takes %d.",
                                   GLColorFormatName(request.colorFormat), wantedSamples, samples));
    }
    const int chosen = ChooseEGLConfig(attributes, request.colorFormat, request.depthBits, samples);
    // Reached with a filled list too: an RGB565 request also lists deeper formats, and if the
    // driver has nothing but those, none matches exactly.
    if (chosen < 0)
    {
        ErrorString(StringPrintf("None of the %d EGL configurations offered has exactly %s colour and at least %d "
                                 "depth bits with %d samples.",
                                 count, GLColorFormatName(request.colorFormat), request.depthBits, samples));
        return false;
    }
    m_Config = configs[size_t(chosen)];
    m_ColorFormat = request.colorFormat;
    // The config's real depth, which may exceed the request: 24 when 16 was asked for and only 24
    // is offered.
    m_DepthBits = attributes[size_t(chosen)].depth;
    m_Samples = samples;
    return true;
}

// The new pbuffer is created and made current before the old one is destroyed, so a failure can
// fall back to the old one. Pixels already drawn are not carried over to the new pbuffer.
bool EGLHeadlessSurface::SetSampleCount(int samples)
{
    if (!m_Created)
    {
        ErrorString("Cannot change the rendering surface's multisampling: it does not exist.");
        return false;
    }
    if (!m_ContextWithoutConfig)
    {
        ErrorString("Cannot change the rendering surface's multisampling: EGL lacks EGL_KHR_no_config_context, "
                    "so its context is bound to one configuration.");
        return false;
    }
    // ChooseConfig overwrites these three when it succeeds. The colour format needs no saving, as
    // it comes from the same m_Request each time.
    void* const oldConfig = m_Config;
    const int oldSamples = m_Samples;
    const int oldDepth = m_DepthBits;
    if (!ChooseConfig(samples))
        return false;
    // The wish led to the config already in use, so the pbuffer and its contents stay. The context
    // is not made current on this path.
    if (m_Config == oldConfig)
        return true;
    EGLSurface surface = CreatePbuffer(m_Config);
    if (surface == EGL_NO_SURFACE || !eglMakeCurrent(m_Display, surface, surface, m_Context))
    {
        if (surface != EGL_NO_SURFACE)
        {
            ErrorString(StringPrintf("Making the context current on the new pbuffer failed (EGL error 0x%04X).",
                                     eglGetError()));
            eglDestroySurface(m_Display, surface);
        }
        // These fields describe the pbuffer in m_Surface, so they go back together when that
        // pbuffer stays in use.
        m_Config = oldConfig;
        m_Samples = oldSamples;
        m_DepthBits = oldDepth;
        eglMakeCurrent(m_Display, m_Surface, m_Surface, m_Context);
        return false;
    }
    // The old pbuffer is no longer current here, so EGL can free it at once instead of deferring
    // that.
    eglDestroySurface(m_Display, m_Surface);
    m_Surface = surface;
    return true;
}

// Works from any state, including a half-finished creation. A repeated call finds no display and
// only resets the fields again.
void EGLHeadlessSurface::Destroy()
{
    if (m_Display != EGL_NO_DISPLAY)
    {
        // EGL puts off deleting a context or surface that is still current, so both are unbound
        // first. Only a binding on the calling thread can be undone here.
        if (eglGetCurrentContext() == m_Context && m_Context != EGL_NO_CONTEXT)
            eglMakeCurrent(m_Display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        if (m_Context != EGL_NO_CONTEXT)
            eglDestroyContext(m_Display, m_Context);
        if (m_Surface != EGL_NO_SURFACE)
            eglDestroySurface(m_Display, m_Surface);
    }
    m_Context = EGL_NO_CONTEXT;
    m_Surface = EGL_NO_SURFACE;
    m_Config = nullptr;
    // The share is given back last: destroying the context and surface needs a display that is
    // still initialised.
    if (m_HoldsDisplay)
        ReleaseSurfacelessDisplay();
    m_HoldsDisplay = false;
    m_Display = EGL_NO_DISPLAY;
    m_Created = false;
    m_ContextWithoutConfig = false;
    m_Width = 0;
    m_Height = 0;
    m_DepthBits = 0;
    m_Samples = 0;
}

void EGLHeadlessSurface::ReleaseCurrent()
{
    // Leaves another context alone if that one is current on this thread. Once released, this
    // context can be made current on a different thread.
    if (m_Created && eglGetCurrentContext() == m_Context)
        eglMakeCurrent(m_Display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
}

bool EGLHeadlessSurface::MakeCurrent()
{
    if (!m_Created)
    {
        ErrorString("Cannot make the rendering surface current: it does not exist.");
        return false;
    }
    // Avoids a needless eglMakeCurrent, which flushes the current context. The surface is compared
    // too, since the context alone does not show which pbuffer is bound.
    if (eglGetCurrentContext() == m_Context && eglGetCurrentSurface(EGL_DRAW) == m_Surface)
        return true;
    if (!eglMakeCurrent(m_Display, m_Surface, m_Surface, m_Context))
    {
        ErrorString(StringPrintf("Making the OpenGL ES context current failed (EGL error 0x%04X).",
                                 eglGetError()));
        return false;
    }
    return true;
}

bool EGLHeadlessSurface::Present()
{
    if (!MakeCurrent())
        return false;
    // A pbuffer has a single buffer: presenting means the frame's commands
    // are finished, as a swap would guarantee on screen.
    glFinish();
    return true;
}
