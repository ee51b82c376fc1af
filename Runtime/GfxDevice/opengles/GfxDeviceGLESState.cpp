// Render state and the fixed-function pipeline: interned state objects,
// culling and winding, viewport and clearing, matrices with the screen's
// rotation, lights, material and fog, and forgetting the cache.

#include <algorithm>
#include <cmath>
#include <tuple>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GLESFunctions.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/VBOGLES.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// Both blend tables are indexed by the same factor number, and a 0 past the first entry marks a
// factor that cannot be used on that side. Index 2 is DST_COLOR as a source but 0 as a
// destination; index 3 is the reverse, with SRC_COLOR for the destination.
const GLenum kBlendSourceGL[] = {gl::ZERO,      gl::ONE,       gl::DST_COLOR, 0,
                                 gl::ONE_MINUS_DST_COLOR, gl::SRC_ALPHA, 0, gl::DST_ALPHA,
                                 gl::ONE_MINUS_DST_ALPHA, gl::SRC_ALPHA_SATURATE, gl::ONE_MINUS_SRC_ALPHA};
const GLenum kBlendDestinationGL[] = {gl::ZERO,      gl::ONE, 0, gl::SRC_COLOR, 0, gl::SRC_ALPHA,
                                      gl::ONE_MINUS_SRC_COLOR, gl::DST_ALPHA, gl::ONE_MINUS_DST_ALPHA, 0,
                                      gl::ONE_MINUS_SRC_ALPHA};
const int kBlendFactorCount = 11;

const GLenum kCompareGL[] = {0, gl::NEVER, gl::LESS, gl::EQUAL, gl::LEQUAL, gl::GREATER, gl::NOTEQUAL, gl::GEQUAL,
                             gl::ALWAYS};
const GLenum kFogModeGL[] = {0, gl::LINEAR, gl::EXP, gl::EXP2};

// 0 for an unsupported factor (GL_ZERO is 0 too, but only index 0 maps to it).
GLenum BlendFactorGL(int index, bool destination)
{
    // The range check comes before the table lookup, so a negative index or one of 11 and above
    // yields 0 instead of reading past the arrays.
    if (index < 0 || index >= kBlendFactorCount)
        return 0;
    return destination ? kBlendDestinationGL[index] : kBlendSourceGL[index];
}
// Index 0 needs its own test because its table value, GL_ZERO, equals the marker for unsupported.
// Factor 9 passes as a source (SRC_ALPHA_SATURATE) and fails as a destination.
bool BlendFactorSupported(int index, bool destination)
{
    return index == kBlendZero || BlendFactorGL(index, destination) != 0;
}

// An index outside the table falls back to ALWAYS, which rejects nothing. Index 0 returns 0, which
// is no GL comparison, so callers must handle a disabled test themselves before passing the result
// to GL.
GLenum CompareGL(int index)
{
    return index >= 0 && index <= kFuncAlways ? kCompareGL[index] : gl::ALWAYS;
}

void SendColor4(GLenum face, GLenum pname, const ColorRGBAf& color)
{
    GLES().Materialfv(face, pname, color.GetPtr());
}

// Real colour components are not negative in normal use, so this value compares unequal to the
// next colour set and forces it to be sent.
const ColorRGBAf kInvalidColor(-1.0f, -1.0f, -1.0f, -1.0f);
} // namespace

// Orders the states for the map in CreateBlendState, field by field from left to right. A field
// missing from the tie would make states that differ in it count as equal, and they would then
// share one cached device object.
bool GfxBlendState::operator<(const GfxBlendState& o) const
{
    return std::tie(srcBlend, dstBlend, srcBlendAlpha, dstBlendAlpha, renderTargetWriteMask, alphaTest,
                    alphaToMask) < std::tie(o.srcBlend, o.dstBlend, o.srcBlendAlpha, o.dstBlendAlpha,
                                            o.renderTargetWriteMask, o.alphaTest, o.alphaToMask);
}

bool GfxDepthState::operator<(const GfxDepthState& o) const
{
    return std::tie(depthWrite, depthFunc) < std::tie(o.depthWrite, o.depthFunc);
}

// Both bias values belong to the key, so two states with the same cull mode but different depth
// offsets get separate device objects.
bool GfxRasterState::operator<(const GfxRasterState& o) const
{
    return std::tie(cullMode, depthBias, slopeScaledDepthBias) <
           std::tie(o.cullMode, o.depthBias, o.slopeScaledDepthBias);
}

GfxDeviceGLES::GfxDeviceGLES()
    : renderFramebuffer(0), activeColorSurface(nullptr), activeDepthSurface(nullptr), activeCubeFace(-1),
      screenFramebuffer(-1), activeTextureUnit(-1), texGenFromPositionMask(0),
      texGenFromNormalMask(0), lastCombiners(nullptr), lastCombinerSource(nullptr), enabledArrays(0),
      immediateVertex(), immediateMode(kPrimitiveTriangles), framebuffer(0), textureIDCounter(0)
{
    // The cache must hold its "unknown" values before the first setter runs; otherwise a setter
    // could compare against an uninitialised field and skip a call that GL needs.
    InvalidateRenderState();
    FillQuadIndices(immediateQuadIndices, kImmediateQuadCount);
    immediateVertices.reserve(kImmediateBatchVertices + 1);
}

GfxDeviceGLES::~GfxDeviceGLES() = default;

// Sets the cached copy of GL state to values that real settings do not match, so the next setter
// sends its call. Nothing is sent to GL here; ResetGLESState pairs this with the calls that put GL
// itself into a known state.
void GfxDeviceGLES::InvalidateRenderState()
{
    depthFunc = -1;
    depthWrite = -1;
    // These flags are ints rather than bools so that -1 can mean unknown. It differs from both 0
    // and 1, so either request gets through the first time.
    blending = -1;
    srcBlend = destBlend = srcBlendAlpha = destBlendAlpha = -1;
    alphaFunc = -1;
    alphaValue = -1.0f;
    culling = -1;
    appBackfaceMode = false;
    userBackfaceMode = false;
    normalization = -1;
    scissor = -1;
    lighting = -1;
    matDiffuse = matAmbient = matSpecular = matEmissive = kInvalidColor;
    ambient = kInvalidColor;
    matShininess = -1.0f;
    colorMaterial = -1;
    // Small negative offsets are legitimate depth biases, so -1 would not do as the unknown value
    // here; -1000 lies well away from the usual ones.
    offsetFactor = offsetUnits = -1000.0f;
    colorWriteMask = -1;
    color = kInvalidColor;
    for (VertexLightStateGLES& light : vertexLights)
        light = VertexLightStateGLES();
    std::fill(viewport, viewport + 4, 0);
    std::fill(scissorRect, scissorRect + 4, 0);
    viewMatrix = worldMatrix = projectionMatrix = Matrix4x4f::identity;
    // Clearing the state pointers matters as much as clearing the values: SetBlendState and
    // SetDepthState return early when handed the pointer they saw last, before they look at single
    // fields.
    currentBlendState = nullptr;
    currentDepthState = nullptr;
    currentRasterState = nullptr;
}

// Writes two triangles per quad, six indices for four vertices. Quad 1 starts at vertex 4 and
// gives 5, 6, 4 and 6, 7, 4, so both triangles wind the same way. The array must hold 6 *
// quadCount entries, and quadCount may not exceed 16384, since the last vertex, 4 * quadCount - 1,
// has to fit in 16 bits.
void FillQuadIndices(uint16_t* indices, int quadCount)
{
    for (int k = 0; k < quadCount; ++k)
    {
        const uint16_t first = uint16_t(4 * k);
        uint16_t* quad = indices + 6 * k;
        quad[0] = uint16_t(first + 1);
        quad[1] = uint16_t(first + 2);
        quad[2] = first;
        quad[3] = uint16_t(first + 2);
        quad[4] = uint16_t(first + 3);
        quad[5] = first;
    }
}

// Returns one shared object per distinct description, so equal states have equal pointers and
// SetBlendState can compare addresses instead of fields. The map owns the object; std::map does
// not move its nodes on insertion, so a returned pointer stays valid while its entry exists.
const DeviceBlendState* GfxDevice::CreateBlendState(const GfxBlendState& state)
{
    std::map<GfxBlendState, DeviceBlendState>::iterator it = m_CachedBlendStates.find(state);
    if (it != m_CachedBlendStates.end())
        return &it->second;
    DeviceBlendState device;
    device.sourceState = state;
    device.renderTargetWriteMask = uint8_t(state.renderTargetWriteMask);
    device.alphaFunc = CompareGL(state.alphaTest);
    return &m_CachedBlendStates.emplace(state, device).first->second;
}

// Interned like the blend states. The GL comparison is translated once here, while the source
// description is kept because SetDepthState needs the original number to recognise a disabled
// test.
const DeviceDepthState* GfxDevice::CreateDepthState(const GfxDepthState& state)
{
    std::map<GfxDepthState, DeviceDepthState>::iterator it = m_CachedDepthStates.find(state);
    if (it != m_CachedDepthStates.end())
        return &it->second;
    DeviceDepthState device;
    device.sourceState = state;
    device.depthFunc = CompareGL(state.depthFunc);
    return &m_CachedDepthStates.emplace(state, device).first->second;
}

const DeviceRasterState* GfxDevice::CreateRasterState(const GfxRasterState& state)
{
    std::map<GfxRasterState, DeviceRasterState>::iterator it = m_CachedRasterStates.find(state);
    if (it != m_CachedRasterStates.end())
        return &it->second;
    DeviceRasterState device;
    device.sourceState = state;
    return &m_CachedRasterStates.emplace(state, device).first->second;
}

// Compares against the cached int, so an unknown value of -1 lets both true and false through.
// SetBlendState relies on this to request the same setting repeatedly at no GL cost.
void GfxDevice::SetBlendingEnabled(bool enabled)
{
    GfxDeviceGLES& s = *m_State;
    if (s.blending == int(enabled))
        return;
    if (enabled)
        GLES().Enable(gl::BLEND);
    else
        GLES().Disable(gl::BLEND);
    s.blending = int(enabled);
}

// Applies colour mask, blending and alpha test in turn, sending just what differs from the cache.
// The reference value is a separate argument because it can change while the interned state stays
// the same, so the early return must check both.
void GfxDevice::SetBlendState(const DeviceBlendState* state, float alphaRef)
{
    GfxDeviceGLES& s = *m_State;
    if (state == s.currentBlendState && alphaRef == s.alphaValue)
        return;
    // The pointer is stored even when it is null. A null state leaves GL as it is, and the next
    // real state then no longer matches and is examined in full.
    s.currentBlendState = state;
    if (state == nullptr)
        return;
    const GLESFunctions& gles = GLES();
    const GfxBlendState& desc = state->sourceState;

    // The mask holds red in bit 8, green in 4, blue in 2 and alpha in 1, so 14 writes colour but
    // leaves alpha alone. When colour writes are not allowed the mask becomes 0, whatever the
    // state asks for.
    const int mask = AreColorWritesAllowed() ? state->renderTargetWriteMask : 0;
    if (mask != s.colorWriteMask)
    {
        gles.ColorMask((mask & 8) != 0, (mask & 4) != 0, (mask & 2) != 0, (mask & 1) != 0);
        s.colorWriteMask = mask;
    }

    if (!BlendFactorSupported(desc.srcBlend, false) || !BlendFactorSupported(desc.dstBlend, true))
    {
        if (desc.srcBlend > kBlendOneMinusSrcAlpha || desc.dstBlend > kBlendOneMinusSrcAlpha)
            ErrorString("Blend mode with constant color/alpha are not supported by OpenGLES!");
        else if (!BlendFactorSupported(desc.dstBlend, true))
            ErrorString("Blend mode not supported by OpenGLES! Check destination factor");
        else
            ErrorString("Blend mode not supported by OpenGLES! Check source factor");
        // An unsupported factor pair draws opaque instead of keeping the blend function of the
        // previous state. The remaining steps, such as the alpha test, still run.
        SetBlendingEnabled(false);
    }
    else
    {
        const int src = int(BlendFactorGL(desc.srcBlend, false));
        const int dst = int(BlendFactorGL(desc.dstBlend, true));
        const int srcAlpha = int(BlendFactorGL(desc.srcBlendAlpha, false));
        const int dstAlpha = int(BlendFactorGL(desc.dstBlendAlpha, true));
        // One and Zero for colour and alpha simply replace the target, which is what GL does with
        // blending off. The cached factors are left alone, since GL keeps its blend function while
        // blending is disabled, and a later state with the same factors need not resend them.
        if (src == int(gl::ONE) && dst == int(gl::ZERO) && srcAlpha == int(gl::ONE) && dstAlpha == int(gl::ZERO))
        {
            SetBlendingEnabled(false);
        }
        else
        {
            if (src != s.srcBlend || dst != s.destBlend || srcAlpha != s.srcBlendAlpha ||
                dstAlpha != s.destBlendAlpha)
            {
                // OpenGL ES 1.1 has no separate alpha factors: they are only
                // remembered.
                gles.BlendFunc(GLenum(src), GLenum(dst));
                s.srcBlend = src;
                s.destBlend = dst;
                s.srcBlendAlpha = srcAlpha;
                s.destBlendAlpha = dstAlpha;
            }
            SetBlendingEnabled(true);
        }
    }

    int alphaTest = desc.alphaTest;
    // A "greater" test against a reference near zero would discard little but fully transparent
    // pixels, so it is switched off. The comparison is made in double: 0.01f widens to slightly
    // less than 0.01 and therefore still counts as near zero.
    if (alphaTest == kFuncGreater && double(alphaRef) <= 0.01)
        alphaTest = kFuncDisabled;
    if (alphaTest == s.alphaFunc && alphaRef == s.alphaValue)
        return;
    if (alphaTest == kFuncDisabled)
    {
        gles.Disable(gl::ALPHA_TEST);
    }
    else
    {
        gles.AlphaFunc(CompareGL(alphaTest), alphaRef);
        gles.Enable(gl::ALPHA_TEST);
    }
    // The effective function is cached, after the switch to disabled above, not the requested one.
    // The reference is stored even for a disabled test, because the early return at the top
    // compares it.
    s.alphaFunc = alphaTest;
    s.alphaValue = alphaRef;
}

// Function and write flag are compared separately, so two states that differ in one of them cost
// one change. A null state is remembered but sends nothing.
void GfxDevice::SetDepthState(const DeviceDepthState* state)
{
    GfxDeviceGLES& s = *m_State;
    if (state == s.currentDepthState)
        return;
    s.currentDepthState = state;
    if (state == nullptr)
        return;
    const GLESFunctions& gles = GLES();
    if (state->sourceState.depthFunc != s.depthFunc)
    {
        // A disabled function turns the depth test off altogether. In GL that also stops depth
        // writes, whatever the depth mask says.
        if (state->sourceState.depthFunc == kFuncDisabled)
        {
            gles.Disable(gl::DEPTH_TEST);
        }
        else
        {
            gles.DepthFunc(state->depthFunc);
            gles.Enable(gl::DEPTH_TEST);
        }
        s.depthFunc = state->sourceState.depthFunc;
    }
    if (int(state->sourceState.depthWrite) != s.depthWrite)
    {
        gles.DepthMask(state->sourceState.depthWrite);
        s.depthWrite = state->sourceState.depthWrite;
    }
}

// There is no early return for a repeated pointer here; the field comparisons below keep a
// repeated state from reaching GL.
void GfxDevice::SetRasterState(const DeviceRasterState* state)
{
    GfxDeviceGLES& s = *m_State;
    s.currentRasterState = state;
    if (state == nullptr)
        return;
    const GLESFunctions& gles = GLES();
    const GfxRasterState& desc = state->sourceState;
    if (desc.cullMode != s.culling)
    {
        if (desc.cullMode == kCullOff)
        {
            gles.Disable(gl::CULL_FACE);
        }
        else
        {
            // Any mode other than off or front culls back faces. Which winding counts as front is
            // decided apart from this, in ApplyCullMode, so a mirrored object needs no different
            // raster state.
            gles.CullFace(desc.cullMode == kCullFront ? gl::FRONT : gl::BACK);
            gles.Enable(gl::CULL_FACE);
        }
        s.culling = desc.cullMode;
    }
    const float factor = desc.slopeScaledDepthBias;
    const float units = float(desc.depthBias);
    if (factor != s.offsetFactor || units != s.offsetUnits)
    {
        gles.PolygonOffset(factor, units);
        // The enable follows the pair: a slope factor of 0 with units of 1 still needs the offset
        // turned on, and it is turned off when both are zero.
        if (factor != 0.0f || units != 0.0f)
            gles.Enable(gl::POLYGON_OFFSET_FILL);
        else
            gles.Disable(gl::POLYGON_OFFSET_FILL);
        s.offsetFactor = factor;
        s.offsetUnits = units;
    }
}

// Mode 1 renormalises normals fully, mode 2 uses the cheaper rescale that suits uniform scaling,
// and other values turn both off. The two enables are set independently, so moving from 1 to 2
// leaves no trace of the first. A negative scale mirrors the object and reverses its winding,
// hence the update of the front face.
void GfxDevice::SetNormalizationMode(int mode, bool negativeScale)
{
    GfxDeviceGLES& s = *m_State;
    if (mode != s.normalization)
    {
        const GLESFunctions& gles = GLES();
        if (mode == 1)
            gles.Enable(gl::NORMALIZE);
        else
            gles.Disable(gl::NORMALIZE);
        if (mode == 2)
            gles.Enable(gl::RESCALE_NORMAL);
        else
            gles.Disable(gl::RESCALE_NORMAL);
        s.normalization = mode;
    }
    if (negativeScale != s.appBackfaceMode)
    {
        s.appBackfaceMode = negativeScale;
        ApplyCullMode();
    }
}

void GfxDevice::SetRevertBackfacing(bool revert)
{
    if (revert == m_State->userBackfaceMode)
        return;
    m_State->userBackfaceMode = revert;
    ApplyCullMode();
}

// Sends the winding without consulting a cache. Its two setters call it on a change, and
// ResetGLESState calls it after clearing both flags to bring GL back in line with them.
void GfxDevice::ApplyCullMode()
{
    // Clockwise triangles face front unless exactly one flag flips them.
    GLES().FrontFace(m_State->appBackfaceMode != m_State->userBackfaceMode ? gl::CCW : gl::CW);
}

// Sent without comparison; the stored copy serves GetViewport, which can then answer without
// asking the driver. After a cache reset that copy is all zeros until this is called again.
void GfxDevice::SetViewport(int x, int y, int width, int height)
{
    int* v = m_State->viewport;
    v[0] = x;
    v[1] = y;
    v[2] = width;
    v[3] = height;
    GLES().Viewport(x, y, width, height);
}

void GfxDevice::GetViewport(int rect[4]) const
{
    std::copy(m_State->viewport, m_State->viewport + 4, rect);
}

void GfxDevice::SetScissorRect(int x, int y, int width, int height)
{
    int* r = m_State->scissorRect;
    r[0] = x;
    r[1] = y;
    r[2] = width;
    r[3] = height;
    GLES().Scissor(x, y, width, height);
}

void GfxDevice::SetScissorEnabled(bool enabled)
{
    if (m_State->scissor == int(enabled))
        return;
    if (enabled)
        GLES().Enable(gl::SCISSOR_TEST);
    else
        GLES().Disable(gl::SCISSOR_TEST);
    m_State->scissor = int(enabled);
}

// Clears the requested buffers in one GL call. glClear obeys the write masks and the scissor test,
// so the colour and depth masks are opened first; the scissor is left as the caller set it.
void GfxDevice::Clear(unsigned int clearFlags, const ColorRGBAf& color, float depth, int stencil)
{
    GfxDeviceGLES& s = *m_State;
    const GLESFunctions& gles = GLES();
    GLbitfield bits = 0;
    // With colour writes disallowed the colour part is dropped, while depth and stencil are still
    // cleared if they were asked for.
    if ((clearFlags & kGfxClearColor) != 0 && AreColorWritesAllowed())
    {
        if (s.colorWriteMask != 15)
        {
            gles.ColorMask(1, 1, 1, 1);
            s.colorWriteMask = 15;
            // The next blend object puts its own mask back.
            s.currentBlendState = nullptr;
        }
        gles.ClearColor(color.r, color.g, color.b, color.a);
        bits |= gl::COLOR_BUFFER_BIT;
    }
    if ((clearFlags & kGfxClearDepth) != 0)
    {
        gles.DepthMask(1);
        s.depthWrite = 1;
        // Depth writing is now on, whatever the last depth state wanted. Forgetting the pointer
        // makes SetDepthState look at its fields again even if the same object is passed, and
        // restore the write flag.
        s.currentDepthState = nullptr;
        gles.ClearDepthf(depth);
        bits |= gl::DEPTH_BUFFER_BIT;
    }
    if ((clearFlags & kGfxClearStencil) != 0)
    {
        gles.ClearStencil(stencil);
        bits |= gl::STENCIL_BUFFER_BIT;
    }
    gles.Clear(bits);
}

// Loads the view alone, which equals view times an identity world, so the world matrix is reset
// with it. The view must therefore be set before the world matrix of an object. MODELVIEW stays
// selected afterwards, which SetWorldMatrix depends on.
void GfxDevice::SetViewMatrix(const Matrix4x4f& matrix)
{
    const GLESFunctions& gles = GLES();
    gles.MatrixMode(gl::MODELVIEW);
    gles.LoadMatrixf(matrix.m_Data);
    m_State->worldMatrix = Matrix4x4f::identity;
    m_State->viewMatrix = matrix;
}

void GfxDevice::SetWorldMatrix(const Matrix4x4f& matrix)
{
    m_State->worldMatrix = matrix;
    Matrix4x4f worldView;
    // GL has a single matrix for both steps, so the product view * world is loaded, taking a point
    // to world space first and then to eye space. The matrix mode is not set here; methods that
    // select another mode must return to MODELVIEW.
    MultiplyMatrices4x4(&m_State->viewMatrix, &matrix, &worldView);
    GLES().LoadMatrixf(worldView.m_Data);
}

// The caller's matrix is cached without the screen rotation, so GetProjectionMatrix returns what
// was passed in. The rotation depends on the target and turn at the time of this call, so a change
// of either takes effect when the projection is set again.
void GfxDevice::SetProjectionMatrix(const Matrix4x4f& matrix)
{
    m_State->projectionMatrix = matrix;
    const GLESFunctions& gles = GLES();
    gles.MatrixMode(gl::PROJECTION);
    // The frame buffer keeps the panel's natural shape; other orientations
    // turn the image on it.
    const bool onScreen = m_State->activeColorSurface == nullptr && m_State->activeDepthSurface == nullptr;
    ScreenManagerIPhone* screen = onScreen ? ScreenManagerInstanceIfExists() : nullptr;
    // Rendering into a texture, or running without a screen manager, counts as no turn. The turn
    // is used directly as an index below and must lie in 0..3.
    const ScreenManagerIPhone::Turn turn = screen != nullptr ? screen->GetTurn() : ScreenManagerIPhone::kTurnNone;
    const float angles[4] = {0.0f, 90.0f, 180.0f, -90.0f};
    const float angle = angles[turn];
    if (angle != 0.0f)
    {
        gles.LoadIdentity();
        // GL multiplies on the right, giving rotation * projection. The turn thus happens after
        // projection, about the axis pointing out of the screen, and spins the finished image
        // without altering the view.
        gles.Rotatef(angle, 0.0f, 0.0f, 1.0f);
        gles.MultMatrixf(matrix.m_Data);
    }
    else
    {
        gles.LoadMatrixf(matrix.m_Data);
    }
    // SetWorldMatrix loads its matrix without choosing a mode, so leaving PROJECTION selected
    // would overwrite the projection with the next object's transform.
    gles.MatrixMode(gl::MODELVIEW);
}

const Matrix4x4f& GfxDevice::GetViewMatrix() const
{
    return m_State->viewMatrix;
}

const Matrix4x4f& GfxDevice::GetWorldMatrix() const
{
    return m_State->worldMatrix;
}

const Matrix4x4f& GfxDevice::GetProjectionMatrix() const
{
    return m_State->projectionMatrix;
}

// Read back from GL instead of being multiplied from the cached matrices, so it reports what is
// really loaded there.
void GfxDevice::GetWorldViewMatrix(Matrix4x4f& matrix) const
{
    GLES().GetFloatv(gl::MODELVIEW_MATRIX, matrix.m_Data);
}

void GfxDevice::SetColorMaterialAndLighting(bool lighting, bool separateSpecular, int colorMaterialMode)
{
    GfxDeviceGLES& s = *m_State;
    const GLESFunctions& gles = GLES();
    if (int(lighting) != s.lighting)
    {
        if (lighting)
            gles.Enable(gl::LIGHTING);
        else
            gles.Disable(gl::LIGHTING);
        s.lighting = int(lighting);
    }
    if (colorMaterialMode == s.colorMaterial)
        return;
    if (colorMaterialMode != 0 && colorMaterialMode != 2)
        ErrorString("Unsupported color material mode (only AmbientAndDiffuse is supported by OpenGLES)!");
    if (colorMaterialMode != 0)
    {
        gles.Enable(gl::COLOR_MATERIAL);
    }
    else
    {
        gles.Disable(gl::COLOR_MATERIAL);
        // While colour material is on, GL overwrites the ambient and diffuse material with the
        // current colour, so the cached values no longer describe GL. Spoiling them makes the next
        // SetMaterial send both again.
        s.matAmbient = kInvalidColor;
        s.matDiffuse = kInvalidColor;
    }
    s.colorMaterial = colorMaterialMode;
}

void GfxDevice::SetMaterial(const ColorRGBAf& ambient, const ColorRGBAf& diffuse, const ColorRGBAf& specular,
                            const ColorRGBAf& emission, float shininess)
{
    GfxDeviceGLES& s = *m_State;
    if (ambient != s.matAmbient)
    {
        SendColor4(gl::FRONT_AND_BACK, gl::AMBIENT, ambient);
        s.matAmbient = ambient;
    }
    if (diffuse != s.matDiffuse)
    {
        SendColor4(gl::FRONT_AND_BACK, gl::DIFFUSE, diffuse);
        s.matDiffuse = diffuse;
    }
    if (specular != s.matSpecular)
    {
        SendColor4(gl::FRONT_AND_BACK, gl::SPECULAR, specular);
        s.matSpecular = specular;
    }
    if (emission != s.matEmissive)
    {
        SendColor4(gl::FRONT_AND_BACK, gl::EMISSION, emission);
        s.matEmissive = emission;
    }
    if (shininess != s.matShininess)
    {
        // Maps the 0..1 input to GL's range of 0..128, so 0.5 becomes 64. The cache keeps the
        // unclamped input, so passing 2.0 twice sends 128 once.
        const float clamped = std::min(std::max(shininess, 0.0f), 1.0f);
        GLES().Materialf(gl::FRONT_AND_BACK, gl::SHININESS, clamped * 128.0f);
        s.matShininess = shininess;
    }
    // Colour material overwrites what it tracks from the vertex colours.
    if (s.colorMaterial == 1)
    {
        s.matEmissive = kInvalidColor;
    }
    else if (s.colorMaterial == 0 || s.colorMaterial == 2)
    {
        s.matAmbient = kInvalidColor;
        s.matDiffuse = kInvalidColor;
    }
}

void GfxDevice::SetAmbient(const ColorRGBAf& ambient)
{
    if (ambient == m_State->ambient)
        return;
    GLES().LightModelfv(gl::LIGHT_MODEL_AMBIENT, ambient.GetPtr());
    m_State->ambient = ambient;
}

void GfxDevice::SetColor(const ColorRGBAf& color)
{
    if (color == m_State->color)
        return;
    GLES().Color4f(color.r, color.g, color.b, color.a);
    m_State->color = color;
    // Reached only on a change, since the early return above skips this call along with the GL
    // one.
    ImmediateColor(color.r, color.g, color.b, color.a);
}

// Sets up one light completely. GL transforms position and spot direction by the modelview matrix
// loaded at the time of the call, so the matrix matching the light's coordinate space must be in
// place first. Position and colours are sent every time; attenuation and cone go through the
// cache. An index out of range is ignored.
void GfxDevice::SetLight(int light, const GfxVertexLight& data)
{
    if (light < 0 || light >= kMaxSupportedVertexLights)
        return;
    VertexLightStateGLES& cached = m_State->vertexLights[light];
    const GLESFunctions& gles = GLES();
    const GLenum index = gl::LIGHT0 + GLenum(light);
    if (cached.enabled != 1)
    {
        gles.Enable(index);
        cached.enabled = 1;
    }
    float position[4] = {data.position.x, data.position.y, data.position.z, data.position.w};
    // A w of 0 marks a direction instead of a point. Light travelling straight down, (0, -1, 0),
    // is sent as (0, 1, 0).
    if (data.position.w == 0.0f)
    {
        // A directional record names the direction light travels; GL wants
        // the direction towards the light.
        position[0] = -position[0];
        position[1] = -position[1];
        position[2] = -position[2];
    }
    gles.Lightfv(index, gl::POSITION, position);
    // An angle of -1 means the light is no spot. Its direction is then not sent, as a cutoff of
    // 180 degrees makes GL ignore it.
    if (data.spotAngle != -1.0f)
    {
        const float direction[4] = {data.spotDirection.x, data.spotDirection.y, data.spotDirection.z,
                                    data.spotDirection.w};
        gles.Lightfv(index, gl::SPOT_DIRECTION, direction);
    }
    gles.Lightfv(index, gl::DIFFUSE, data.color.GetPtr());
    gles.Lightfv(index, gl::SPECULAR, data.color.GetPtr());
    const float black[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    // The lights add no ambient of their own; the scene's ambient goes through the light model in
    // SetAmbient.
    gles.Lightfv(index, gl::AMBIENT, black);
    if (data.quadAtten != cached.attenQuad)
    {
        // The constant term of 1 keeps the brightness finite at distance zero. With a quadratic
        // term of 0.04, a light 5 units away shines at 1 / (1 + 0.04 * 25), which is half
        // strength.
        gles.Lightf(index, gl::CONSTANT_ATTENUATION, 1.0f);
        gles.Lightf(index, gl::QUADRATIC_ATTENUATION, data.quadAtten);
        cached.attenQuad = data.quadAtten;
    }
    if (data.spotAngle != cached.spotAngle)
    {
        if (data.spotAngle == -1.0f)
        {
            gles.Lightf(index, gl::SPOT_CUTOFF, 180.0f);
        }
        else
        {
            // GL measures the cutoff from the axis to the edge, so the full angle is halved. A 60
            // degree spot gets a cutoff of 30 and an exponent of 18 - 6 = 12; wider cones get a
            // smaller exponent and so a softer falloff towards the edge.
            gles.Lightf(index, gl::SPOT_CUTOFF, data.spotAngle * 0.5f);
            gles.Lightf(index, gl::SPOT_EXPONENT, 18.0f - 0.1f * data.spotAngle);
        }
        cached.spotAngle = data.spotAngle;
    }
}

// Turns off the lights from startLight upwards. After SetLight for 0, 1 and 2, a call with 3
// removes what an earlier object left on. A negative start counts as 0.
void GfxDevice::DisableLights(int startLight)
{
    const int end = std::min(GetGraphicsCaps().maxLights, kMaxSupportedVertexLights);
    const GLESFunctions& gles = GLES();
    const float black[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    for (int i = std::max(startLight, 0); i < end; ++i)
    {
        VertexLightStateGLES& cached = m_State->vertexLights[i];
        // Only a recorded 0 skips the light; an unknown state is treated as possibly on and
        // switched off.
        if (cached.enabled == 0)
            continue;
        gles.Lightfv(gl::LIGHT0 + GLenum(i), gl::DIFFUSE, black);
        gles.Disable(gl::LIGHT0 + GLenum(i));
        cached.enabled = 0;
    }
}

void GfxDevice::SetFog(const GfxFogParams& fog)
{
    const GLESFunctions& gles = GLES();
    // The range test guards the table lookup and also keeps a disabled mode from being handled
    // here; turning fog off is the job of DisableFog. The other parameters are compared and sent
    // in either case.
    if (fog.mode != m_FogParams.mode && fog.mode >= kFogLinear && fog.mode <= kFogExp2)
    {
        // GL takes enum values unscaled through the fixed-point call, so the cast must not be
        // turned into a 16.16 conversion.
        gles.Fogx(gl::FOG_MODE, GLfixed(kFogModeGL[fog.mode]));
        gles.Enable(gl::FOG);
        m_FogParams.mode = fog.mode;
    }
    if (fog.start != m_FogParams.start)
    {
        gles.Fogf(gl::FOG_START, fog.start);
        m_FogParams.start = fog.start;
    }
    if (fog.end != m_FogParams.end)
    {
        gles.Fogf(gl::FOG_END, fog.end);
        m_FogParams.end = fog.end;
    }
    if (fog.density != m_FogParams.density)
    {
        gles.Fogf(gl::FOG_DENSITY, fog.density);
        m_FogParams.density = fog.density;
    }
    if (fog.color != m_FogParams.color)
    {
        gles.Fogfv(gl::FOG_COLOR, fog.color.GetPtr());
        m_FogParams.color = fog.color;
    }
}

void GfxDevice::DisableFog()
{
    if (m_FogParams.mode == kFogDisabled)
        return;
    GLES().Fogf(gl::FOG_DENSITY, 0.0f);
    GLES().Disable(gl::FOG);
    m_FogParams.mode = kFogDisabled;
    // The cached density has to follow the zero just sent. Otherwise SetFog could find its old
    // density unchanged and leave GL at zero.
    m_FogParams.density = 0.0f;
}

// For use when GL's real state can no longer be trusted to match the cache. The fog fields are
// spoiled first, then the rest is reset, and fog ends up known to be off while colour, start and
// end stay marked unknown.
void GfxDevice::InvalidateState()
{
    m_FogParams.mode = -1;
    m_FogParams.color = kInvalidColor;
    m_FogParams.start = m_FogParams.end = m_FogParams.density = -1.0f;
    ResetGLESState();
    // Fog off, whatever the cache said.
    GLES().Fogf(gl::FOG_DENSITY, 0.0f);
    GLES().Disable(gl::FOG);
    m_FogParams.mode = kFogDisabled;
    m_FogParams.density = 0.0f;
}

// Brings GL and cache to a common starting point: the cache is forgotten, then textures, lights
// and winding are set by direct calls. The usual setters would skip calls on the strength of
// cached values, so they are not used here.
void GfxDevice::ResetGLESState()
{
    GfxDeviceGLES& s = *m_State;
    const GLESFunctions& gles = GLES();
    s.InvalidateRenderState();
    const int units = std::min(GetGraphicsCaps().maxTexUnits, int(kMaxTextureUnits));
    for (int unit = 0; unit < units; ++unit)
    {
        gles.ActiveTexture(gl::TEXTURE0 + GLenum(unit));
        gles.Disable(gl::TEXTURE_2D);
        s.textures[unit].Reset();
    }
    gles.ActiveTexture(gl::TEXTURE0);
    s.texGenFromPositionMask = 0;
    s.texGenFromNormalMask = 0;
    for (int light = 0; light < kMaxSupportedVertexLights; ++light)
    {
        gles.Disable(gl::LIGHT0 + GLenum(light));
        s.vertexLights[light] = VertexLightStateGLES();
    }
    gles.Disable(gl::LIGHTING);
    // Unit 0 was just selected, but the cache is left at unknown, so the next ActivateUnit sends
    // its selection whatever unit it names.
    s.activeTextureUnit = -1;
    gles.Hint(gl::FOG_HINT, gl::NICEST);
    gles.LightModelf(gl::LIGHT_MODEL_TWO_SIDE, 0.0f);
    s.appBackfaceMode = false;
    s.userBackfaceMode = false;
    ApplyCullMode();
    s.dynamicVBO.reset();
    // The texture units were just reset, so the remembered combiner pair no longer describes them.
    // Clearing it makes NeedsTextureUnitSetups ask for a full setup.
    s.lastCombiners = nullptr;
    s.lastCombinerSource = nullptr;
    s.viewMatrix = s.worldMatrix = s.projectionMatrix = Matrix4x4f::identity;
    std::fill(s.viewport, s.viewport + 4, 0);
    std::fill(s.scissorRect, s.scissorRect + 4, 0);
    ResetVertexClientState(s);
}
