// What one camera does to make its image: target, viewport and matrices,
// the built-in shader values, the clear, the render loop, the scripts'
// callbacks, and the clean-up; and the renders scripts ask for.

#include <cmath>

#include "External/zelvik/Library/ShaderLibraryState.h"
#include "External/zelvik/Library/ShaderLookups.h"
#include "External/zelvik/Library/ShaderProperties.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraClasses.h"
#include "Runtime/Camera/RenderLoops/RenderLoopPrivate.h"
#include "Runtime/Camera/RenderLoops/ReplacementRenderLoop.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/Skybox.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/TextureFormat.h"
#include "Runtime/Graphics/Cubemap.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/PlayerLoopHooks.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const float kPi = 3.14159265358979323846f;

// Writes through the pointer the shader library hands out for the name. A name without a built-in
// vector yields null and the value is dropped without a message, so a misspelt name goes
// unnoticed.
void SetVector(const char* name, const Vector4f& value)
{
    if (Vector4f* vector = Zelvik::GetBuiltinVector(FastPropertyName(name).index))
        *vector = value;
}

void SetMatrix(const char* name, const Matrix4x4f& value)
{
    if (Matrix4x4f* matrix = Zelvik::GetBuiltinMatrix(FastPropertyName(name).index))
        *matrix = value;
}

// The manager is fetched at each call instead of being kept, so the hook can stay installed while
// no manager exists and then does nothing.
void RenderOffscreenCamerasHook()
{
    if (RenderManager* manager = GetRenderManagerPtr())
        manager->RenderOffscreenCameras();
}

void RenderCamerasHook()
{
    if (RenderManager* manager = GetRenderManagerPtr())
        manager->RenderCameras();
}
} // namespace

void InstallCameraRenderHooks()
{
    PlayerLoopHooks& hooks = GetPlayerLoopHooks();
    hooks.renderOffscreenCameras = &RenderOffscreenCamerasHook;
    hooks.renderCameras = &RenderCamerasHook;
}

// Picks the buffers to clear from the camera's mode. Depth-only keeps the colour, and so does
// skybox mode when there is a sky to cover it. Skybox mode without a sky falls back to clearing
// colour as well, as a solid colour camera does.
void ClearWithCameraFlags(uint32_t clearFlags, const Rectf& rect, const ColorRGBAf& color, bool skybox,
                          float depth, int stencil)
{
    unsigned int flags = kGfxClearAll;
    if (clearFlags == Camera::kClearNothing)
        return;
    if (clearFlags == Camera::kClearDepthOnly || (clearFlags == Camera::kClearSkybox && skybox))
        flags = kGfxClearDepth | kGfxClearStencil;
    GfxDevice& device = GetGfxDevice();
    // Clear takes no rectangle, so the scissor confines it to the camera's part of the target. The
    // rectangle is turned to the screen's orientation first, and the scissor is switched off
    // afterwards so that later draws are not cut.
    RectInt r = RectfToRectInt(rect);
    FlipRectForScreenOrientation(r);
    device.SetScissorRect(r.x, r.y, r.width, r.height);
    device.SetScissorEnabled(true);
    const uint64_t start = GfxTicksNow();
    device.Clear(flags, color, depth, stencil);
    // Added up rather than assigned, so the clears of several cameras are summed.
    device.GetFrameStats().draw.clearTicks += GfxTicksNow() - start;
    device.SetScissorEnabled(false);
}

// The camera's own Skybox component wins, but only when it is enabled and has a material;
// otherwise the search falls through to the scene's render settings. The result is null when
// neither offers a sky, and callers must allow for that.
Material* Camera::GetSkyboxMaterial() const
{
    GameObject* go = GetGameObjectPtr();
    if (Skybox* skybox = go != nullptr ? go->QueryComponent<Skybox>() : nullptr)
        if (skybox->GetEnabled())
            if (Material* material = skybox->GetMaterial())
                return material;
    const RenderSettings* settings = GetRenderSettingsIfExists();
    return settings != nullptr ? settings->GetSkyboxMaterial() : nullptr;
}

void Camera::RenderSkyboxIfNeeded()
{
    if (m_ClearFlags != kClearSkybox)
        return;
    if (Material* material = GetSkyboxMaterial())
        RenderSkybox(material, *this);
}

// Sets the device's projection and view to the camera's and leaves them so. Without a camera or a
// sky material it returns before touching the device, so even clearDepth then clears nothing.
void ClearWithSkybox(bool clearDepth, Camera* camera)
{
    if (camera == nullptr)
        return;
    Material* material = camera->GetSkyboxMaterial();
    if (material == nullptr)
        return;
    GfxDevice& device = GetGfxDevice();
    device.SetProjectionMatrix(camera->GetProjectionMatrix());
    device.SetViewMatrix(camera->GetWorldToCameraMatrix());
    if (clearDepth)
        device.Clear(kGfxClearDepth | kGfxClearStencil, ColorRGBAf(0, 0, 0, 0), 1.0f, 0);
    RenderSkybox(material, *camera);
}

bool Camera::UsesScreenGrab() const
{
    // The stored ID is tested without resolving the texture, so any assigned target rules out the
    // grab.
    if (m_TargetTexture.GetInstanceID() != 0)
        return false;
    // Drawing over what the screen already shows: the camera renders to the
    // screen and its filters get a grabbed copy. (This device has no
    // anti-aliased screen that would need the same.)
    return m_ClearFlags != kClearSkybox && m_ClearFlags != kClearSolidColor;
}

void Camera::GrabScreenForFilters()
{
    // Needs the camera to draw straight to the screen, at least one filter and an intermediate
    // texture to copy into. In the other cases the image is already in a texture or nobody would
    // read the copy.
    RenderTexture* intermediate = m_ImageFilters.GetIntermediateTexture();
    if (!UsesScreenGrab() || m_ImageFilters.IsEmpty() || intermediate == nullptr)
        return;
    const RectInt rect = RectfToRectInt(GetScreenViewportRect());
    intermediate->GrabPixels(rect.x, rect.y, rect.width, rect.height);
}

// Publishes the camera's position, matrices, time and projection values to the built-in shader
// slots. The target must be active already, because the sign in _ProjectionParams depends on
// whether it is flipped; SetupRender therefore calls this last.
void Camera::SetCameraShaderProps()
{
    Transform* transform =
        GetGameObjectPtr() != nullptr ? GetGameObject().QueryComponent<Transform>() : nullptr;
    const Vector3f position = GetPosition();
    SetVector("_WorldSpaceCameraPos", Vector4f(position.x, position.y, position.z, 0));
    // The unscaled matrices keep a scaled game object from stretching camera space. Without a
    // Transform both directions become identity.
    const Matrix4x4f cameraToWorld =
        transform != nullptr ? transform->GetUnscaledLocalToWorldMatrix() : Matrix4x4f::identity;
    SetMatrix("_WorldToCamera",
              transform != nullptr ? transform->GetUnscaledWorldToLocalMatrix() : Matrix4x4f::identity);
    SetMatrix("_CameraToWorld", cameraToWorld);

    TimeManager* time = TimeManagerInstanceIfExists();
    const float t = time != nullptr ? float(time->GetCurTime()) : 0.0f;
    // At t = 20 seconds this gives (1, 20, 40, 60). The sine and cosine vectors below run from an
    // eighth of the time up to the full time. Without a time manager t is 0.
    SetVector("_Time", Vector4f(t / 20.0f, t, t * 2.0f, t * 3.0f));
    SetVector("_SinTime", Vector4f(std::sin(t / 8.0f), std::sin(t / 4.0f), std::sin(t / 2.0f), std::sin(t)));
    SetVector("_CosTime", Vector4f(std::cos(t / 8.0f), std::cos(t / 4.0f), std::cos(t / 2.0f), std::cos(t)));
    // Each component wraps at pi, so it stays small however long the game runs: t = 4 gives about
    // (0.86, 1.72, 2.58, 0.29).
    SetVector("_PiTime", Vector4f(std::fmod(t, kPi), std::fmod(2 * t, kPi), std::fmod(3 * t, kPi),
                                  std::fmod(4 * t, kPi)));

    const float n = GetNear(), f = GetFar();
    SetVector("_ProjectionParams",
              Vector4f(GetGfxDevice().IsRenderTargetFlipped() ? -1.0f : 1.0f, n, f, 1.0f / f));
    const Rectf pixels = GetPixelRect();
    // The last two components are one plus the size of a pixel: a 200 by 100 view gives (200, 100,
    // 1.005, 1.01).
    SetVector("_ScreenParams",
              Vector4f(pixels.width, pixels.height, 1.0f + 1.0f / pixels.width, 1.0f + 1.0f / pixels.height));
    // Factors that turn a depth value d from 0 to 1 into a linear one. With near 0.5 and far 100
    // the vector is (-199, 200, -1.99, 2). Then 1 / (x * d + y) runs from 0.005 to 1, a fraction
    // of the far distance, and 1 / (z * d + w) runs from 0.5 to 100, the distance itself.
    const float farOverNear = f / n;
    SetVector("_ZBufferParams",
              Vector4f(1.0f - farOverNear, farOverNear, (1.0f - farOverNear) / f, farOverNear / f));

    // Looked up per render, as the names above: a restarted shader library
    // numbers its names afresh.
    const int reflectionMatrix = FastPropertyName("_Reflection").index;
    if (Zelvik::ShaderProperties* global = Zelvik::GetGlobalProperties())
    {
        // Built from the camera's rotation and a mirroring of y. The translation is cleared
        // because reflections look up a direction, which must not change as the camera moves.
        Matrix4x4f rotation = cameraToWorld;
        rotation.SetTranslation(Vector3f::zero);
        Matrix4x4f flip;
        flip.MakeScale(Vector3f(1, -1, 1));
        Matrix4x4f reflection;
        MultiplyMatrices4x4(&rotation, &flip, &reflection);
        global->SetMatrix(reflectionMatrix, reflection);
    }
}

// Points the device at this camera. The flags choose the costly parts: with 0, as
// SavedCameraState::Restore passes, no filters are prepared and the device's target and viewport
// stay, while the matrices, the shader values and the manager's viewport are still refreshed.
void Camera::SetupRender(int flags)
{
    GfxDevice& device = GetGfxDevice();
    RenderManager* manager = GetRenderManagerPtr();
    // Must come before the next line, which reads the intermediate texture to choose the target.
    if (flags & kRenderFlagPrepareFilters)
        m_ImageFilters.Prepare();
    RenderTexture* intermediate = m_ImageFilters.GetIntermediateTexture();
    // Order matters: a camera that grabs the screen draws to the screen even when its filters have
    // an intermediate texture. Next comes that texture, then the camera's own target, where null
    // again means the screen.
    m_CurrentTargetTexture = UsesScreenGrab()          ? nullptr
                             : intermediate != nullptr ? intermediate
                                                       : static_cast<RenderTexture*>(m_TargetTexture);
    const RectInt viewport = RectfToRectInt(GetScreenViewportRect());
    if (manager != nullptr)
    {
        // The manager receives the rectangle before any turn for screen orientation; only the copy
        // passed to the device below is flipped.
        int* current = manager->GetCurrentViewport();
        current[0] = viewport.x;
        current[1] = viewport.y;
        current[2] = viewport.width;
        current[3] = viewport.height;
    }
    if (flags & kRenderFlagSetTarget)
    {
        RectInt rect = viewport;
        if (m_CurrentTargetTexture != nullptr)
        {
            // The face counts only for a cubemap; -1 is passed for other textures.
            RenderTexture::SetActive(m_CurrentTargetTexture, m_CurrentTargetTexture->GetIsCubemap() ? m_TargetCubeFace : -1);
            rect = RectfToRectInt(GetRenderTargetRect());
        }
        else
        {
            RenderTexture::SetActive(nullptr);
        }
        FlipRectForScreenOrientation(rect);
        device.SetViewport(rect.x, rect.y, rect.width, rect.height);
    }
    device.SetProjectionMatrix(GetProjectionMatrix());
    device.SetViewMatrix(GetWorldToCameraMatrix());
    SetCameraShaderProps();
}

// Clears and draws the list left by the last cull, with the scripts' messages around it. Render
// suppresses the messages when its caller passed a shader, but not for a replacement shader set on
// the camera.
void Camera::DoRender(bool suppressMessages, Shader* shader, const std::string& tag)
{
    // Render has checked this too, but the renderables' BeforeCameraRender callbacks may have run
    // since then.
    if (!IsValidToRender())
        return;
    if (!suppressMessages)
        SendMessage(kPreRender, MessageData());
    // With a replacement shader the sky argument is false, so a skybox camera clears its colour to
    // the background instead of leaving it for a sky.
    ClearWithCameraFlags(m_ClearFlags, GetRenderTargetRect(), m_BackGroundColor,
                         shader == nullptr && GetSkyboxMaterial() != nullptr, 1.0f, 0);
    if (shader != nullptr)
        RenderWithReplacementShader(m_VisibleList, shader, tag);
    else if (m_RenderLoop != nullptr)
        DoRenderLoop(*this, *m_RenderLoop, GetRenderingPath(), m_VisibleList);
    GetGfxDevice().SetNormalizationMode(0, false);
    if (!suppressMessages)
        SendMessage(kPostRender, MessageData());
}

// One complete pass of the camera: target, callbacks, drawing, filters, GUI layer, clean-up. It
// does not cull, so the visible list must be up to date, as RenderFromScript ensures by calling
// CullForced first.
void Camera::Render(int flags, Shader* replacementShader, const std::string& replacementTag)
{
    // Without a device (tools, device-less tests) there is nothing to draw on.
    if (!IsValidToRender() || GetGfxDeviceIfExists() == nullptr)
        return;
    const bool explicitShader = replacementShader != nullptr;
    // A shader passed in overrides the camera's own replacement shader and its tag, and also turns
    // off messages, image filters and the GUI layer.
    Shader* shader = explicitShader ? replacementShader : static_cast<Shader*>(m_ReplacementShader);
    const std::string tag = explicitShader ? replacementTag : m_ReplacementTag;
    // Paired with the call near the end. A return added between the two would leave the count
    // raised, and the cullers would go on reporting flushes as happening during a render.
    AdjustRenderNesting(true);

    const Vector3f position = GetPosition();
    TimeManager* time = TimeManagerInstanceIfExists();
    // The 0 used without a time manager matches the fallback in RenderedThisFrame.
    m_LastRenderFrame = time != nullptr ? time->GetFrameCount() : 0;
    // Distance since the last render times the inverse frame time: 0.5 units at 30 frames per
    // second gives 15 units per second. m_LastPosition may be updated only after this.
    m_Velocity = (position - m_LastPosition) * (time != nullptr ? time->GetInvDeltaTime() : 0.0f);
    m_LastPosition = position;

    RenderManager* manager = GetRenderManagerPtr();
    if (manager != nullptr)
        manager->SetCurrentCamera(this);
    UpdateDepthTextures();
    SetupRender(flags | (explicitShader ? 0 : kRenderFlagPrepareFilters));
    // Runs from the last entry to the first, so one that removes itself during the call does not
    // shift those still to come. The unsigned index is tested before it is lowered: three entries
    // run 2, 1, 0 and an empty list runs none.
    if (shader == nullptr)
        for (size_t i = m_Renderables.size(); i-- > 0;)
            m_Renderables[i]->BeforeCameraRender();
    DoRender(explicitShader, shader, tag);
    // Asked after the drawing, since a script callback may have disabled the camera meanwhile. An
    // explicit render goes on regardless of the enabled state.
    if ((flags & kRenderFlagExplicit) != 0 || GetEnabled())
    {
        if (shader == nullptr)
        {
            for (CameraRenderable* renderable : m_Renderables)
                renderable->AfterCameraRender();
            if (manager != nullptr)
                manager->InvokeOnRenderObject();
        }
        if (!explicitShader)
        {
            // The grab must precede the filters, as it fills the intermediate texture they start
            // from.
            GrabScreenForFilters();
            m_ImageFilters.DoRender(m_TargetTexture);
        }
    }
    // Done even when the filters were skipped. The current target then goes back to the camera's
    // own, so it does not keep pointing at the released texture.
    m_ImageFilters.ReleaseIntermediate();
    m_CurrentTargetTexture = m_TargetTexture;
    // The GUI layer is drawn after the filters, so they do not alter it. The enabled state is
    // asked afresh because callbacks have run since the last test.
    if (((flags & kRenderFlagExplicit) != 0 || GetEnabled()) && !explicitShader)
        if (GUILayer* layer = GetGameObject().QueryComponent<GUILayer>())
            if (layer->GetEnabled())
                layer->Render();
    AdjustRenderNesting(false);
    ClearIntermediateRenderers();
    if (m_RenderLoop != nullptr)
        m_RenderLoop->ReleaseTempBuffers();
    ReleaseTempTextures();
}

bool Camera::RenderedThisFrame() const
{
    TimeManager* time = TimeManagerInstanceIfExists();
    return m_LastRenderFrame == (time != nullptr ? time->GetFrameCount() : 0);
}

void Camera::UpdateDepthTextures()
{
    // Soft particles fade against the scene's depth, so their keyword is turned off before each
    // render.
    DisableGlobalShaderKeyword(ShaderKeywords::FindOrAdd("SOFTPARTICLES_ON"));
    // This device renders no depth textures.
}

void Camera::ReleaseTempTextures()
{
    m_DepthTexture = nullptr;
    m_DepthNormalsTexture = nullptr;
}

// The same clear as in DoRender, but the sky is drawn at once to fill the colour that the clear
// left alone.
void Camera::Clear()
{
    ClearWithCameraFlags(m_ClearFlags, GetRenderTargetRect(), m_BackGroundColor,
                         GetSkyboxMaterial() != nullptr, 1.0f, 0);
    if (m_ClearFlags == kClearSkybox)
        RenderSkyboxIfNeeded();
}

// Renders now, outside the player loop, even when the camera is disabled. State is saved before
// the camera becomes current and put back last; with kRenderFlagDontRestore the manager keeps this
// camera as the current one. Without a manager nothing happens.
void Camera::RenderFromScript(int flags, Shader* replacementShader, const std::string& replacementTag)
{
    if (RenderManager* manager = GetRenderManagerPtr())
    {
        SavedCameraState saved;
        const bool restore = (flags & kRenderFlagDontRestore) == 0;
        if (restore)
            saved.Save();
        manager->SetCurrentCamera(this);
        UpdateAspect();
        CullForced();
        Render(flags | kRenderFlagExplicit, replacementShader, replacementTag);
        if (restore)
            saved.Restore();
    }
}

bool Camera::RenderToCubemap(Cubemap* cubemap, int /*faceMask*/)
{
    if (cubemap == nullptr)
    {
        ErrorString("Cubemap is null");
        return false;
    }
    const int format = cubemap->GetTextureFormat();
    if (format != kTexFormatARGB32 && format != kTexFormatRGB24)
    {
        ErrorString("Unsupported cubemap format - needs to be ARGB32 or RGB24");
        return false;
    }
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (!caps.hasRenderToTexture || !caps.hasRenderToCubemap)
        return false;
    // Rendering into textures comes with the render targets.
    return false;
}

bool Camera::RenderToCubemapRT(RenderTexture* texture, int /*faceMask*/)
{
    if (texture == nullptr || !texture->GetIsCubemap())
    {
        ErrorString("Render texture must be a cubemap");
        return false;
    }
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (!caps.hasRenderToTexture || !caps.hasRenderToCubemap)
        return false;
    // A cube colour surface is never made on this device.
    return false;
}

// Camera and texture are kept as instance IDs, not pointers, so one destroyed by a script during
// the render is looked up afresh in Restore instead of being a dangling pointer. 0 stands for
// none.
void SavedCameraState::Save()
{
    GfxDevice& device = GetGfxDevice();
    device.GetViewport(viewport);
    RenderManager* manager = GetRenderManagerPtr();
    camera = manager != nullptr && manager->GetCurrentCamera() != nullptr
                 ? manager->GetCurrentCamera()->GetInstanceID()
                 : 0;
    renderTexture = RenderTexture::GetActive() != nullptr ? RenderTexture::GetActive()->GetInstanceID() : 0;
    world = device.GetWorldMatrix();
    view = device.GetViewMatrix();
    projection = device.GetProjectionMatrix();
}

void SavedCameraState::Restore()
{
    GfxDevice& device = GetGfxDevice();
    Camera* saved = dynamic_pptr_cast<Camera>(InstanceIDToObjectIfLoaded(camera));
    if (RenderManager* manager = GetRenderManagerPtr())
        manager->SetCurrentCamera(saved);
    // Brings back this camera's shader values. It also writes its view and projection to the
    // device, so the saved matrices have to be set after it.
    if (saved != nullptr)
        saved->SetupRender(0);
    RenderTexture::SetActive(dynamic_pptr_cast<RenderTexture>(InstanceIDToObjectIfLoaded(renderTexture)), 0,
                             kRenderTextureKeepViewport);
    // Set last so that the exact saved values win, even where they differed from what the saved
    // camera would compute for itself.
    device.SetViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    device.SetViewMatrix(view);
    device.SetWorldMatrix(world);
    device.SetProjectionMatrix(projection);
}
