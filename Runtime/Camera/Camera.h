#pragma once
// The component that looks at the scene from its game object's transform:
// its stored settings, its matrices, its rectangle on the screen or on its
// target texture, the conversions between screen, viewport and world
// coordinates, and the cull that fills its visible list.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/Culler.h"
#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Intersection.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Serialize/SerializeMacros.h"
#include "Runtime/Utilities/BitField.h"

class CameraRenderable;
class Cubemap;
class Material;
class GfxDevice;
class RenderTexture;
class Shader;
struct RenderLoop;

class Camera : public Behaviour
{
    DECLARE_OBJECT_CLASS(Camera, Behaviour, 20)
    DECLARE_OBJECT_SERIALIZE()
public:
    enum ClearFlags
    {
        kClearSkybox = 1,
        kClearSolidColor = 2,
        kClearDepthOnly = 3,
        kClearNothing = 4,
    };
    enum { kLayerCount = 32 };

    Camera(BaseAllocator* allocator, ObjectCreationMode mode);
    ~Camera() override;
    static void InitializeClass();

    void Awake(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    void Reset() override;
    void AttachToManagers() override;
    void DetachFromManagers() override;

    // Matrices.
    const Matrix4x4f& GetProjectionMatrix();
    const Matrix4x4f& GetWorldToCameraMatrix();
    const Matrix4x4f& GetWorldToClipMatrix();
    Matrix4x4f GetCameraToWorldMatrix();
    Matrix4x4f GetClipToWorldMatrix();
    Matrix4x4f GetProjectionMatrixWithNear(float nearPlane);
    void SetWorldToCameraMatrix(const Matrix4x4f& matrix);
    void SetProjectionMatrix(const Matrix4x4f& matrix);
    void ResetWorldToCameraMatrix();
    void ResetProjectionMatrix();
    // Transform changes make the view matrices stale.
    void TransformChanged();

    // Values.
    float GetFov() const { return m_FieldOfView; }
    void SetFov(float fov);
    float GetNear() const { return m_NearClip; }
    void SetNear(float nearPlane);
    float GetFar() const { return m_FarClip; }
    void SetFar(float farPlane);
    float GetOrthographicSize() const { return m_OrthographicSize; }
    void SetOrthographicSize(float size);
    bool GetOrthographic() const { return m_Orthographic; }
    void SetOrthographic(bool orthographic);
    float GetAspect() const { return m_Aspect; }
    void SetAspect(float aspect);
    void ResetAspect();
    void UpdateAspect();
    uint32_t GetClearFlags() const { return m_ClearFlags; }
    void SetClearFlags(uint32_t flags) { m_ClearFlags = flags; }
    const ColorRGBAf& GetBackgroundColor() const { return m_BackGroundColor; }
    void SetBackgroundColor(const ColorRGBAf& color) { m_BackGroundColor = color; }
    uint32_t GetCullingMask() const { return m_CullingMask.m_Bits; }
    void SetCullingMask(uint32_t mask) { m_CullingMask.m_Bits = mask; }
    float GetDepth() const { return m_Depth; }
    void SetDepth(float depth);
    int GetStoredRenderingPath() const { return m_RenderingPath; }
    void SetRenderingPath(int path) { m_RenderingPath = path; }
    // What the camera renders with: forward and deferred answer vertex lit (0).
    int GetRenderingPath() const;
    const float* GetLayerCullDistances() const { return m_LayerCullDistances; }
    void SetLayerCullDistances(const float distances[kLayerCount]);
    // Per layer: distance - far where the layer has a distance, else 0.
    void CalculateLayerCullDistances(float offsets[kLayerCount]) const;
    const Vector3f& GetVelocity() const { return m_Velocity; }
    int GetDepthTextureMode() const { return m_DepthTextureMode; }
    void SetDepthTextureMode(int mode) { m_DepthTextureMode = mode; }

    // Targets and rectangles.
    PPtr<RenderTexture> GetTargetTexture() const { return m_TargetTexture; }
    void SetTargetTexture(PPtr<RenderTexture> texture);
    const Rectf& GetNormalizedViewportRect() const { return m_NormalizedViewPortRect; }
    void SetNormalizedViewportRect(const Rectf& rect);
    Rectf GetPixelRect() const;
    void SetPixelRect(const Rectf& rect);
    Rectf GetScreenViewportRect() const;
    Rectf GetRenderTargetRect() const;
    bool IsValidToRender() const;

    // Conversions; z of a screen or viewport point is a distance in front of
    // the camera.
    Vector3f ScreenToViewportPoint(const Vector3f& p) const;
    Vector3f ViewportToScreenPoint(const Vector3f& p) const;
    Vector3f ScreenToWorldPoint(const Vector3f& p);
    Vector3f ViewportToWorldPoint(const Vector3f& p);
    Vector3f WorldToScreenPoint(const Vector3f& p, bool* ok = nullptr);
    Vector3f WorldToViewportPoint(const Vector3f& p);
    Ray ScreenPointToRay(float x, float y);
    Ray ViewportPointToRay(float x, float y);
    float GetFarPlaneWorldWidth();
    Vector3f GetPosition() const;

    void SetReplacementShader(PPtr<Shader> shader, const std::string& tag);
    void ResetReplacementShader();
    // Copies the other camera's settings and pose (not its projection flag,
    // rendering path or layer distances).
    void CopyFrom(Camera& other);

    // Culling: empties the visible list; when the camera is valid sends
    // "OnPreCull" and, enabled and active (or forced), culls the scene.
    void Cull() { DoCull(false); }
    void CullForced() { DoCull(true); }
    const VisibleSlotList& GetVisibleList() const { return m_VisibleList; }
    Culler* GetCuller() const { return m_Culler.get(); }
    // Renderers submitted for this camera's next render only.
    std::vector<BaseRenderer*>& GetIntermediateRenderers() { return m_IntermediateRenderers; }
    // Rendered in the time manager's current frame.
    bool RenderedThisFrame() const;
    // Destroys the queued renderers and empties the queue.
    void ClearIntermediateRenderers();

    // Render flags: explicit (post-render steps even when disabled), set the
    // target and viewport, prepare the filters (added internally), and for
    // script renders do not save and restore the device state.
    enum RenderFlags
    {
        kRenderFlagExplicit = 1,
        kRenderFlagSetTarget = 2,
        kRenderFlagPrepareFilters = 4,
        kRenderFlagDontRestore = 8,
    };
    // Renders the last cull's visible list: target, matrices, shader values,
    // clear, render loop, the camera's messages and layers (CameraRender.cpp).
    void Render(int flags, Shader* replacementShader, const std::string& replacementTag);
    // The scripts' renders: pending scene updates, a forced cull, an explicit
    // render, the device state saved around it unless flag 8.
    void RenderFromScript(int flags, Shader* replacementShader, const std::string& replacementTag);
    void SetupRender(int flags);
    void SetCameraShaderProps();
    void DoRender(bool suppressMessages, Shader* shader, const std::string& tag);
    // Clears as the clear flags say, then the skybox for flag 1.
    void Clear();
    Material* GetSkyboxMaterial() const;
    void RenderSkyboxIfNeeded();
    bool UsesScreenGrab() const;
    void UpdateDepthTextures();
    void ReleaseTempTextures();
    // False (with the message for a null or non-ARGB32/RGB24 map) when the
    // device cannot render into cube maps.
    bool RenderToCubemap(Cubemap* cubemap, int faceMask);
    // A 2D render texture is refused with a message; a cube one answers
    // false silently, as this device draws into no cube faces.
    bool RenderToCubemapRT(RenderTexture* texture, int faceMask);

    std::vector<CameraRenderable*>& GetRenderables() { return m_Renderables; }
    RenderLoop* GetRenderLoop() const { return m_RenderLoop; }
    RenderTexture* GetCurrentTargetTexture() const { return m_CurrentTargetTexture; }
    // The OnRenderImage chain.
    ImageFilters& GetImageFilters() { return m_ImageFilters; }
    // Copies the camera's screen rectangle into the intermediate texture
    // when the camera renders straight to the screen with filters.
    void GrabScreenForFilters();

private:
    void DoCull(bool force);
    void UpgradeClearFlags();
    void MarkAllDirty();
    void MarkProjectionDirty()
    {
        m_DirtyProjection = true;
        m_DirtyWorldToClip = true;
    }
    // W x H of the target: the target texture, or the window.
    void GetTargetSize(float& width, float& height) const;

    ImageFilters m_ImageFilters;
    VisibleSlotList m_VisibleList;
    uint32_t m_ClearFlags;
    ColorRGBAf m_BackGroundColor;
    Rectf m_NormalizedViewPortRect;
    std::vector<CameraRenderable*> m_Renderables;
    std::vector<BaseRenderer*> m_IntermediateRenderers;
    BitField m_CullingMask;
    float m_Depth;
    Vector3f m_Velocity;
    Vector3f m_LastPosition;
    int m_LastRenderFrame = -1;
    float m_OrthographicSize;
    float m_FieldOfView;
    float m_NearClip;
    float m_FarClip;
    int m_RenderingPath;
    float m_LayerCullDistances[kLayerCount];
    float m_Aspect;
    std::unique_ptr<Culler> m_Culler;
    RenderLoop* m_RenderLoop;
    Matrix4x4f m_WorldToCamera;
    Matrix4x4f m_Projection;
    Matrix4x4f m_WorldToClip;
    bool m_DirtyWorldToCamera;
    bool m_DirtyProjection;
    bool m_DirtyWorldToClip;
    bool m_ImplicitWorldToCamera;
    bool m_ImplicitProjection;
    bool m_ImplicitAspect;
    bool m_Orthographic;
    PPtr<RenderTexture> m_TargetTexture;
    RenderTexture* m_CurrentTargetTexture;
    int m_TargetCubeFace;
    PPtr<Shader> m_ReplacementShader;
    std::string m_ReplacementTag;
    int m_DepthTextureMode;
    RenderTexture* m_DepthTexture;
    RenderTexture* m_DepthNormalsTexture;
};

// The device viewport, the active target, the current camera and the
// device matrices, around a script's render.
struct SavedCameraState
{
    void Save();
    // The saved camera set up again when it still exists.
    void Restore();

    int viewport[4] = {0, 0, 0, 0};
    int renderTexture = 0;
    int camera = 0;
    Matrix4x4f world, view, projection;
};

// Clear flags 4 clear nothing, 3 (and 1 with a skybox) depth and stencil,
// any other value everything; inside the rectangle only.
void ClearWithCameraFlags(uint32_t clearFlags, const Rectf& rect, const ColorRGBAf& color, bool skybox, float depth,
                          int stencil);
// For a camera with a sky material: loads its projection and view, clears
// depth and stencil when asked, and draws the sky.
void ClearWithSkybox(bool clearDepth, Camera* camera);
// The player loop's camera passes: the render manager's off-screen and
// on-screen cameras.
void InstallCameraRenderHooks();

// Turns an on-screen rectangle for the screen's orientation. This device has
// a bottom-left window origin and unflipped targets, so only the landscape
// turn applies and the device need not be asked.
void FlipRectForScreenOrientation(RectInt& rect);
void SetViewportFromRect(const Rectf& r);
// Projection orthographic over the rectangle (near -1, far 100), shifted by
// the device's half-texel offset when it uses one; view identity when asked.
void LoadPixelMatrix(const Rectf& rect, GfxDevice& device, bool setViewToIdentity);
// Projection orthographic over 0..1 in both directions, view identity.
void LoadUnitOrtho(float nearPlane, float farPlane, bool noTexelOffset);

// Copies the device's world, view and projection matrices when made and
// loads them back (view, world, projection) when it ends.
class SavedMatrixState
{
public:
    SavedMatrixState();
    ~SavedMatrixState();
    SavedMatrixState(const SavedMatrixState&) = delete;
    SavedMatrixState& operator=(const SavedMatrixState&) = delete;

private:
    Matrix4x4f m_World, m_View, m_Projection;
};
// Left, right, bottom, top, near, far, each normalized.
void ExtractProjectionPlanes(const Matrix4x4f& m, Plane planes[6]);

// The first enabled camera of the active objects tagged "MainCamera".
Camera* FindMainCameraComponent();
