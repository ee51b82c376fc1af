/*
 * Turns a game object's pose and stored lens settings into view, projection and clip matrices, and
 * uses them to convert points between screen, viewport and world and to cull the scene into a
 * visible list. Setters store a value and raise dirty flags, and the matrix getters rebuild on
 * demand. A second set of flags tells whether a matrix or the aspect is derived or was set by
 * hand, in which case it is not derived again until reset. The target's size gives the pixel
 * rectangle, which gives the aspect, which feeds the projection, so rectangle changes end in
 * UpdateAspect. The free functions at the end load viewports and matrices into the graphics
 * device, save and restore them, extract clip planes and find the main camera.
 */
#include "Runtime/Camera/Camera.h"
#include "Runtime/Graphics/RenderTexture.h"

#include <cmath>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Camera/CameraClasses.h"
#include "Runtime/Camera/RenderLoops/RenderLoop.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/GraphicsClasses.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfers.h"
#include "Runtime/Shaders/Shader.h"

IMPLEMENT_OBJECT_CLASS_WITH_CALLBACKS(Camera, &Camera::InitializeClass, nullptr)

namespace
{
const ColorRGBAf kDefaultBackground(49.0f / 255.0f, 77.0f / 255.0f, 121.0f / 255.0f, 5.0f / 255.0f);

void OnTransformChangedMessage(Object* receiver, int, const MessageData&)
{
    // The cast holds because InitializeClass registers this handler under the camera's own class
    // ID.
    static_cast<Camera*>(receiver)->TransformChanged();
}

// Rectangles on a render texture are never turned with the screen.
bool IsRenderTextureActive()
{
    return RenderTexture::GetActive() != nullptr;
}

// The turn of the picture on the screen's panel.
ScreenManagerIPhone::Turn CurrentScreenTurn()
{
    // Without a screen manager the picture counts as unturned, so rectangles pass through
    // unchanged.
    ScreenManagerIPhone* screen = ScreenManagerInstanceIfExists();
    return screen != nullptr ? screen->GetTurn() : ScreenManagerIPhone::kTurnNone;
}
} // namespace

void Camera::InitializeClass()
{
    GameObject::AddMessageCallback(kClassID, kTransformChanged, &OnTransformChangedMessage, MessageData::kIntType);
}

// All three dirty flags start true, so the identity matrices are placeholders that the first
// getter call replaces. The aspect of 1 likewise holds only until UpdateAspect measures the
// target.
Camera::Camera(BaseAllocator* allocator, ObjectCreationMode mode)
    : Behaviour(allocator, mode), m_ClearFlags(kClearSkybox), m_BackGroundColor(kDefaultBackground),
      m_NormalizedViewPortRect(0.0f, 0.0f, 1.0f, 1.0f), m_CullingMask(0xFFFFFFFFu), m_Depth(0.0f),
      m_Velocity(0.0f, 0.0f, 0.0f), m_LastPosition(0.0f, 0.0f, 0.0f), m_OrthographicSize(100.0f),
      m_FieldOfView(60.0f), m_NearClip(0.3f), m_FarClip(1000.0f), m_RenderingPath(-1), m_Aspect(1.0f),
      m_RenderLoop(CreateRenderLoop(*this)), m_WorldToCamera(Matrix4x4f::identity),
      m_Projection(Matrix4x4f::identity), m_WorldToClip(Matrix4x4f::identity), m_DirtyWorldToCamera(true),
      m_DirtyProjection(true), m_DirtyWorldToClip(true), m_ImplicitWorldToCamera(true), m_ImplicitProjection(true),
      m_ImplicitAspect(true), m_Orthographic(false), m_CurrentTargetTexture(nullptr), m_TargetCubeFace(0),
      m_DepthTextureMode(0), m_DepthTexture(nullptr), m_DepthNormalsTexture(nullptr)
{
    m_VisibleList.reserve(200);
    for (float& distance : m_LayerCullDistances)
        distance = 0.0f;
}

Camera::~Camera()
{
    // The manager may already be gone when the camera is destroyed, hence the test. The camera
    // must leave the manager's lists before its members are torn down.
    if (RenderManager* manager = GetRenderManagerPtr())
        manager->RemoveCamera(*this);
    ClearIntermediateRenderers();
    m_Culler.reset();
    DeleteRenderLoop(m_RenderLoop);
}

template <class TransferFunction>
void Camera::Transfer(TransferFunction& transfer)
{
    // The strings are the keys of the stored data, so renaming a field must leave its key alone.
    // The aspect, the layer distances and matrices set by hand are not transferred and last only
    // as long as the object.
    transfer.SetVersion(2);
    TRANSFER_BASE_CLASS(transfer);
    transfer.Transfer(m_ClearFlags, "m_ClearFlags", 2048);
    transfer.Transfer(m_BackGroundColor, "m_BackGroundColor", 2048);
    transfer.Transfer(m_NormalizedViewPortRect, "m_NormalizedViewPortRect");
    transfer.Transfer(m_NearClip, "near clip plane");
    transfer.Transfer(m_FarClip, "far clip plane");
    transfer.Transfer(m_FieldOfView, "field of view", 2048);
    transfer.Transfer(m_Orthographic, "orthographic");
    // The bool before this is smaller than the floats around it, so the stream is aligned again
    // before the next one.
    transfer.Align();
    transfer.Transfer(m_OrthographicSize, "orthographic size");
    transfer.Transfer(m_Depth, "m_Depth");
    transfer.Transfer(m_CullingMask, "m_CullingMask");
    transfer.Transfer(m_RenderingPath, "m_RenderingPath");
    transfer.Transfer(m_TargetTexture, "m_TargetTexture");
}

IMPLEMENT_OBJECT_SERIALIZE(Camera)

void Camera::Reset()
{
    Super::Reset();
    m_ClearFlags = kClearSkybox;
    m_BackGroundColor = kDefaultBackground;
    m_NormalizedViewPortRect = Rectf(0.0f, 0.0f, 1.0f, 1.0f);
    m_CullingMask.m_Bits = 0xFFFFFFFFu;
    m_Depth = 0.0f;
    m_OrthographicSize = 100.0f;
    m_FieldOfView = 60.0f;
    m_NearClip = 0.3f;
    m_FarClip = 1000.0f;
    m_RenderingPath = -1;
    m_Orthographic = false;
    m_Aspect = 1.0f;
    m_TargetTexture = PPtr<RenderTexture>();
    for (float& distance : m_LayerCullDistances)
        distance = 0.0f;
    // The flags for matrices and aspect set by hand are not reset here, so a matrix given to
    // SetProjectionMatrix stays in force after this call.
    MarkAllDirty();
}

void Camera::CheckConsistency()
{
    Super::CheckConsistency();
    // -1 stands for the player settings' path, as GetRenderingPath shows, so the stored range is
    // -1 to 2.
    if (m_RenderingPath < -1)
        m_RenderingPath = -1;
    if (m_RenderingPath > 2)
        m_RenderingPath = 2;
    // A perspective projection needs a near plane in front of the eye. An orthographic one does
    // not, so its near plane may be zero or negative.
    if (!m_Orthographic && m_NearClip < 0.01f)
        m_NearClip = 0.01f;
    // Runs after the near plane is corrected, because the far limit is measured from it. A
    // perspective camera with near 0 and far 0 ends with near 0.01 and far 0.02.
    if (m_FarClip < m_NearClip + 0.01f)
        m_FarClip = m_NearClip + 0.01f;
}

void Camera::Awake(AwakeFromLoadMode mode)
{
    Super::Awake(mode);
    if ((mode & 1) == 0 && IsAddedToManager())
    {
        if (RenderManager* manager = GetRenderManagerPtr())
        {
            // Loaded data may have changed the depth or the target texture, so a registered camera
            // is taken out and added again under its new values.
            manager->RemoveCamera(*this);
            manager->AddCamera(*this);
        }
    }
    // Loading writes the fields directly and not through the setters, so nothing else has marked
    // the matrices stale.
    MarkAllDirty();
    UpdateAspect();
    UpgradeClearFlags();
}

void Camera::UpgradeClearFlags()
{
    // Values 1 to 4 are already in the current form. Each conversion below also ends in that
    // range, so running this twice changes nothing.
    if (m_ClearFlags >= 1 && m_ClearFlags <= 4)
        return;
    // A skybox needs the render settings' skybox material, which does not
    // exist yet: the stored bits are converted.
    if (m_ClearFlags == 256)
        m_ClearFlags = kClearDepthOnly;
    else if (m_ClearFlags == 16384 || m_ClearFlags == 16640)
        m_ClearFlags = kClearSolidColor;
    else if (m_ClearFlags != 0)
        m_ClearFlags = kClearSkybox;
    else
        m_ClearFlags = kClearNothing;
}

void Camera::AttachToManagers()
{
    if (RenderManager* manager = GetRenderManagerPtr())
        manager->AddCamera(*this);
    UpdateAspect();
    // Motion is measured afresh from the current position, so a move made while detached does not
    // count as speed. SetDepth also passes through here and therefore zeroes the velocity too.
    m_LastPosition = GetPosition();
    m_Velocity = Vector3f(0.0f, 0.0f, 0.0f);
}

void Camera::DetachFromManagers()
{
    if (m_Culler != nullptr)
        m_Culler->Flush();
    if (RenderManager* manager = GetRenderManagerPtr())
        manager->RemoveCamera(*this);
}

void Camera::MarkAllDirty()
{
    m_DirtyWorldToCamera = true;
    m_DirtyProjection = true;
    m_DirtyWorldToClip = true;
}

void Camera::TransformChanged()
{
    // The projection does not depend on the transform, so its flag is left alone and only the view
    // and the combined matrix are rebuilt.
    m_DirtyWorldToCamera = true;
    m_DirtyWorldToClip = true;
}

const Matrix4x4f& Camera::GetProjectionMatrix()
{
    // A matrix set by hand is returned as it is, even when a setter has since raised the dirty
    // flag. Lens changes then show only after ResetProjectionMatrix.
    if (m_DirtyProjection && m_ImplicitProjection)
    {
        // The orthographic size is half the visible height. Size 100 with aspect 1.5 spans -150 to
        // 150 across and -100 to 100 upwards.
        if (m_Orthographic)
            m_Projection.MakeOrtho(-m_OrthographicSize * m_Aspect, m_OrthographicSize * m_Aspect,
                                   -m_OrthographicSize, m_OrthographicSize, m_NearClip, m_FarClip);
        else
            m_Projection.MakePerspective(m_FieldOfView, m_Aspect, m_NearClip, m_FarClip);
        m_DirtyProjection = false;
    }
    return m_Projection;
}

const Matrix4x4f& Camera::GetWorldToCameraMatrix()
{
    if (m_DirtyWorldToCamera && m_ImplicitWorldToCamera)
    {
        // The camera looks along its transform's positive z, while view space looks down negative
        // z. A point 5 units ahead has local z 5 and gets view z -5.
        Matrix4x4f flip;
        flip.MakeScale(Vector3f(1.0f, 1.0f, -1.0f));
        Transform* transform = GetGameObjectPtr() != nullptr ? GetGameObject().QueryComponent<Transform>() : nullptr;
        // The unscaled matrix keeps the game object's scale from stretching the view. Without a
        // transform the camera sits at the world origin.
        const Matrix4x4f worldToLocal =
            transform != nullptr ? transform->GetUnscaledWorldToLocalMatrix() : Matrix4x4f::identity;
        MultiplyMatrices4x4(&flip, &worldToLocal, &m_WorldToCamera);
        m_DirtyWorldToCamera = false;
    }
    return m_WorldToCamera;
}

const Matrix4x4f& Camera::GetWorldToClipMatrix()
{
    // Tests all three flags, since a stale input makes the product stale too. The getters below
    // refresh the derived inputs before they are multiplied, projection on the left, so that a
    // world point meets the view first.
    if (m_DirtyWorldToClip || m_DirtyProjection || m_DirtyWorldToCamera)
    {
        const Matrix4x4f projection = GetProjectionMatrix();
        const Matrix4x4f view = GetWorldToCameraMatrix();
        MultiplyMatrices4x4(&projection, &view, &m_WorldToClip);
        m_DirtyWorldToClip = false;
    }
    return m_WorldToClip;
}

Matrix4x4f Camera::GetCameraToWorldMatrix()
{
    Matrix4x4f inverse;
    Matrix4x4f::InvertGeneral(GetWorldToCameraMatrix(), inverse);
    return inverse;
}

Matrix4x4f Camera::GetClipToWorldMatrix()
{
    Matrix4x4f inverse;
    // A combined matrix with no inverse yields all zeros, so callers never read a half-computed
    // result.
    if (!Matrix4x4f::InvertGeneral(GetWorldToClipMatrix(), inverse))
        inverse.SetZero();
    return inverse;
}

Matrix4x4f Camera::GetProjectionMatrixWithNear(float nearPlane)
{
    // Built from the lens fields each time, so it neither changes the cached projection nor
    // reflects a matrix given to SetProjectionMatrix.
    Matrix4x4f m;
    if (m_Orthographic)
        m.MakeOrtho(-m_OrthographicSize * m_Aspect, m_OrthographicSize * m_Aspect, -m_OrthographicSize,
                    m_OrthographicSize, nearPlane, m_FarClip);
    else
        m.MakePerspective(m_FieldOfView, m_Aspect, nearPlane, m_FarClip);
    return m;
}

void Camera::SetWorldToCameraMatrix(const Matrix4x4f& matrix)
{
    m_WorldToCamera = matrix;
    // Transform changes still raise the dirty flag, but with this flag off GetWorldToCameraMatrix
    // ignores them and keeps the given matrix.
    m_ImplicitWorldToCamera = false;
    m_DirtyWorldToClip = true;
}

void Camera::SetProjectionMatrix(const Matrix4x4f& matrix)
{
    m_Projection = matrix;
    m_ImplicitProjection = false;
    m_DirtyWorldToClip = true;
}

void Camera::ResetWorldToCameraMatrix()
{
    m_ImplicitWorldToCamera = true;
    m_DirtyWorldToCamera = true;
    m_DirtyWorldToClip = true;
}

void Camera::ResetProjectionMatrix()
{
    m_ImplicitProjection = true;
    MarkProjectionDirty();
}

void Camera::SetFov(float fov)
{
    m_FieldOfView = fov;
    MarkProjectionDirty();
}

void Camera::SetNear(float nearPlane)
{
    // The limits of CheckConsistency are not applied here. DoCull skips the camera for as long as
    // IsValidToRender finds the planes unusable, as with near 5 and far 5.
    m_NearClip = nearPlane;
    MarkProjectionDirty();
}

void Camera::SetFar(float farPlane)
{
    m_FarClip = farPlane;
    MarkProjectionDirty();
}

void Camera::SetOrthographicSize(float size)
{
    m_OrthographicSize = size;
    MarkProjectionDirty();
}

void Camera::SetOrthographic(bool orthographic)
{
    m_Orthographic = orthographic;
    MarkProjectionDirty();
}

void Camera::SetAspect(float aspect)
{
    m_Aspect = aspect;
    // Pins the aspect: UpdateAspect returns early from now on, so changes of viewport or target
    // leave it alone until ResetAspect.
    m_ImplicitAspect = false;
    MarkProjectionDirty();
}

void Camera::ResetAspect()
{
    m_ImplicitAspect = true;
    UpdateAspect();
}

void Camera::UpdateAspect()
{
    if (!m_ImplicitAspect)
        return;
    // Measures the rectangle after clipping to the target. On an 800 x 600 target, a normalized
    // rectangle with x 0.5 and width and height 1 leaves 400 x 600 pixels, so the aspect is about
    // 0.67. An empty height gives 1 instead of a division by zero.
    const Rectf r = GetPixelRect();
    m_Aspect = r.height != 0.0f ? r.width / r.height : 1.0f;
    MarkProjectionDirty();
}

void Camera::SetDepth(float depth)
{
    m_Depth = depth;
    // A prefab's camera is an asset: a new depth must not add it to the cameras that draw.
    if (IsActive() && GetEnabled())
    {
        // Leaving and rejoining lets the manager place the camera by its new depth.
        DetachFromManagers();
        AttachToManagers();
    }
}

int Camera::GetRenderingPath() const
{
    int path = m_RenderingPath;
    // A stored -1 defers to the player settings, or to 0 when there are none. With -1 stored and 2
    // in the settings, the path becomes 2 here and 0 in the return below.
    if (path == -1)
    {
        PlayerSettings* settings = PlayerSettingsInstanceIfExists();
        path = settings != nullptr ? settings->m_RenderingPath : 0;
    }
    return path == 1 || path == 2 ? 0 : path;
}

void Camera::SetLayerCullDistances(const float distances[kLayerCount])
{
    for (int i = 0; i < kLayerCount; ++i)
        m_LayerCullDistances[i] = distances[i];
}

void Camera::CalculateLayerCullDistances(float offsets[kLayerCount]) const
{
    // With far 1000, a layer distance of 200 gives -800, and a distance of 0 gives 0, which leaves
    // that layer at the far plane.
    for (int i = 0; i < kLayerCount; ++i)
        offsets[i] = m_LayerCullDistances[i] != 0.0f ? m_LayerCullDistances[i] - m_FarClip : 0.0f;
}

void Camera::SetTargetTexture(PPtr<RenderTexture> texture)
{
    if (texture == m_TargetTexture)
        return;
    RenderManager* manager = GetRenderManagerPtr();
    // Read before the camera is removed and added again below, since afterwards the manager may no
    // longer hold it as the current camera.
    const bool wasCurrent = manager != nullptr && manager->GetCurrentCamera() == this;
    const bool hadTexture = m_TargetTexture.GetInstanceID() != 0;
    m_TargetTexture = texture;
    if (manager != nullptr && IsAddedToManager())
    {
        manager->RemoveCamera(*this);
        manager->AddCamera(*this);
    }
    // The camera is made current again only when it moves from one texture to another. A switch to
    // or from the window does not restore it.
    if (manager != nullptr && wasCurrent && hadTexture && texture.GetInstanceID() != 0)
        manager->SetCurrentCamera(this);
}

void Camera::GetTargetSize(float& width, float& height) const
{
    // The instance ID decides, not the pointer. A texture that is assigned but cannot be resolved
    // gives a size of 0 x 0 and does not fall back to the window.
    if (m_TargetTexture.GetInstanceID() != 0)
    {
        RenderTexture* texture = m_TargetTexture;
        width = texture != nullptr ? float(texture->GetDataWidth()) : 0.0f;
        height = texture != nullptr ? float(texture->GetDataHeight()) : 0.0f;
        return;
    }
    RenderManager* manager = GetRenderManagerPtr();
    width = manager != nullptr ? manager->GetWindowRect().width : 0.0f;
    height = manager != nullptr ? manager->GetWindowRect().height : 0.0f;
}

void Camera::SetNormalizedViewportRect(const Rectf& rect)
{
    m_NormalizedViewPortRect = rect;
    UpdateAspect();
}

Rectf Camera::GetPixelRect() const
{
    float w, h;
    GetTargetSize(w, h);
    const Rectf& n = m_NormalizedViewPortRect;
    const float x = n.x * w, y = n.y * h, width = n.width * w, height = n.height * h;
    Rectf r;
    r.x = std::max(x, 0.0f);
    r.y = std::max(y, 0.0f);
    // The right edge comes from the unclamped x, so cutting off the left side also shortens the
    // width. On an 800 wide target, x -0.25 and width 0.5 give -200 to 200, which becomes x 0 and
    // width 200. A rectangle wholly outside ends with width 0.
    r.width = std::max(std::min(x + width, w) - r.x, 0.0f);
    r.height = std::max(std::min(y + height, h) - r.y, 0.0f);
    return r;
}

void Camera::SetPixelRect(const Rectf& rect)
{
    float w, h;
    GetTargetSize(w, h);
    // A target without size would mean dividing by zero, so the stored rectangle becomes empty.
    // Otherwise it is stored unclipped, and GetPixelRect clips it when read.
    if (w == 0.0f || h == 0.0f)
        m_NormalizedViewPortRect = Rectf(0.0f, 0.0f, 0.0f, 0.0f);
    else
        m_NormalizedViewPortRect = Rectf(rect.x / w, rect.y / h, rect.width / w, rect.height / h);
    UpdateAspect();
}

Rectf Camera::GetScreenViewportRect() const
{
    Rectf r = GetPixelRect();
    if (IsRenderTextureActive())
        return r;
    RenderManager* manager = GetRenderManagerPtr();
    if (manager == nullptr)
        return r;
    const float w = manager->GetWindowRect().width, h = manager->GetWindowRect().height;
    const ScreenManagerIPhone::Turn turn = CurrentScreenTurn();
    // Mirrors the position only. The swap of axes that a quarter turn also needs comes later, in
    // FlipRectForScreenOrientation. With a window 800 wide, x 100 and width 200 become x 500.
    if (turn == ScreenManagerIPhone::kTurnHalf || turn == ScreenManagerIPhone::kTurnRight)
        r.x = w - (r.x + r.width);
    if (turn == ScreenManagerIPhone::kTurnLeft || turn == ScreenManagerIPhone::kTurnHalf)
        r.y = h - (r.y + r.height);
    return r;
}

Rectf Camera::GetRenderTargetRect() const
{
    RenderTexture* own = m_TargetTexture;
    // While the camera draws into a texture other than its own target, the whole of that texture
    // is used and the viewport rectangle does not apply.
    if (m_CurrentTargetTexture != nullptr && m_CurrentTargetTexture != own)
        return Rectf(0.0f, 0.0f, float(m_CurrentTargetTexture->GetDataWidth()),
                     float(m_CurrentTargetTexture->GetDataHeight()));
    return GetScreenViewportRect();
}

bool Camera::IsValidToRender() const
{
    const Rectf& n = m_NormalizedViewPortRect;
    // A viewport that is nearly empty or lies wholly outside the 0 to 1 range has nothing to draw,
    // and the near plane must be below the far plane for either projection.
    if (n.width <= 1e-5f || n.height <= 1e-5f || n.x > 1.0f || n.x + n.width < 0.0f || n.y > 1.0f ||
        n.y + n.height < 0.0f || m_NearClip >= m_FarClip)
        return false;
    // The size may be negative but not close to zero, which would collapse the projection. The
    // same goes for the field of view below, where the near plane must also be positive.
    if (m_Orthographic)
        return std::fabs(m_OrthographicSize) >= 1e-6f;
    return m_NearClip > 0.0f && std::fabs(m_FieldOfView) >= 1e-6f;
}

Vector3f Camera::GetPosition() const
{
    Transform* transform = GetGameObjectPtr() != nullptr ? GetGameObject().QueryComponent<Transform>() : nullptr;
    return transform != nullptr ? transform->GetPosition() : Vector3f(0.0f, 0.0f, 0.0f);
}

Vector3f Camera::ScreenToViewportPoint(const Vector3f& p) const
{
    const Rectf r = GetPixelRect();
    return Vector3f((p.x - r.x) / r.width, (p.y - r.y) / r.height, p.z);
}

Vector3f Camera::ViewportToScreenPoint(const Vector3f& p) const
{
    const Rectf r = GetPixelRect();
    return Vector3f(r.x + p.x * r.width, r.y + p.y * r.height, p.z);
}

namespace
{
bool IsPerspectiveClipToWorld(const Matrix4x4f& m)
{
    // An orthographic projection keeps the bottom row at 0, 0, 0, 1, and so does its inverse.
    // Testing the matrix and not the orthographic setting also gives the right answer for a
    // projection set by hand.
    return !(m.Get(3, 0) == 0.0f && m.Get(3, 1) == 0.0f && m.Get(3, 2) == 0.0f && m.Get(3, 3) == 1.0f);
}
} // namespace

Vector3f Camera::ScreenToWorldPoint(const Vector3f& p)
{
    const RectInt v = RectfToRectInt(GetPixelRect());
    // Maps pixels to the -1 to 1 range: in a viewport 800 wide at x 0, pixel 400 gives 0 and pixel
    // 800 gives 1. The depth 0.95 only picks some point on the pixel's line, as the wanted
    // distance is applied further down.
    const Vector3f ndc((p.x - float(v.x)) * 2.0f / float(v.width) - 1.0f,
                       (p.y - float(v.y)) * 2.0f / float(v.height) - 1.0f, 0.95f);
    const Matrix4x4f clipToWorld = GetClipToWorldMatrix();
    Vector3f w;
    if (!Matrix4x4f::ProjectPoint(clipToWorld, ndc, w))
        return Vector3f(0.0f, 0.0f, 0.0f);
    const Vector3f c = GetPosition();
    const Matrix4x4f cameraToWorld = GetCameraToWorldMatrix();
    // The third column is the view's z axis in world space. It points backwards out of the camera,
    // hence the minus sign that makes the distance positive in front.
    const Vector3f f(cameraToWorld.Get(0, 2), cameraToWorld.Get(1, 2), cameraToWorld.Get(2, 2));
    const float d = -Dot(f, w - c);
    if (std::fabs(d) < 1e-6f)
        return Vector3f(0.0f, 0.0f, 0.0f);
    // Perspective lines meet at the camera, so the offset from it is scaled. With the probe at
    // distance 20 and p.z 5, a quarter of the offset remains.
    if (IsPerspectiveClipToWorld(clipToWorld))
        return c + (w - c) * (p.z / d);
    // Orthographic lines run parallel, so the probe slides along the view axis. From distance 20
    // to p.z 5 it moves 15 units back towards the camera.
    return w + f * (d - p.z);
}

Vector3f Camera::ViewportToWorldPoint(const Vector3f& p)
{
    return ScreenToWorldPoint(ViewportToScreenPoint(p));
}

Vector3f Camera::WorldToScreenPoint(const Vector3f& p, bool* ok)
{
    Vector3f ndc;
    const bool projected = Matrix4x4f::ProjectPoint(GetWorldToClipMatrix(), p, ndc);
    // The result is written before the early return, so a caller can tell a failed projection from
    // a point that really lies at zero.
    if (ok != nullptr)
        *ok = projected;
    if (!projected)
        return Vector3f(0.0f, 0.0f, 0.0f);
    const RectInt v = RectfToRectInt(GetPixelRect());
    const Vector3f c = GetPosition();
    const Matrix4x4f cameraToWorld = GetCameraToWorldMatrix();
    const Vector3f f(cameraToWorld.Get(0, 2), cameraToWorld.Get(1, 2), cameraToWorld.Get(2, 2));
    // The returned z is the world distance along the view direction and not the clip depth, so the
    // result can be handed back to ScreenToWorldPoint.
    return Vector3f(float(v.x) + (ndc.x + 1.0f) * float(v.width) * 0.5f,
                    float(v.y) + (ndc.y + 1.0f) * float(v.height) * 0.5f, -Dot(f, p - c));
}

Vector3f Camera::WorldToViewportPoint(const Vector3f& p)
{
    return ScreenToViewportPoint(WorldToScreenPoint(p));
}

Ray Camera::ScreenPointToRay(float x, float y)
{
    const RectInt v = RectfToRectInt(GetPixelRect());
    const Vector3f ndc((x - float(v.x)) * 2.0f / float(v.width) - 1.0f,
                       (y - float(v.y)) * 2.0f / float(v.height) - 1.0f, 0.95f);
    // Only the success of this projection matters. ScreenToWorldPoint answers a failure with the
    // zero vector, which could not be told from a real point below.
    Vector3f probe;
    if (!Matrix4x4f::ProjectPoint(GetClipToWorldMatrix(), ndc, probe))
        return Ray(GetPosition(), Vector3f(0.0f, 0.0f, 1.0f));
    // Two points on the same pixel, one unit of depth apart, give the direction for both kinds of
    // projection. With near 0.3 the depths are 0.3 and 1.3, and the ray starts on the near plane.
    const Vector3f a = ScreenToWorldPoint(Vector3f(x, y, m_NearClip));
    const Vector3f b = ScreenToWorldPoint(Vector3f(x, y, m_NearClip + 1.0f));
    const Vector3f direction = b - a;
    const float length = Magnitude(direction);
    if (length < 1e-6f)
        return Ray(GetPosition(), Vector3f(0.0f, 0.0f, 1.0f));
    return Ray(a, direction / length);
}

Ray Camera::ViewportPointToRay(float x, float y)
{
    const Vector3f screen = ViewportToScreenPoint(Vector3f(x, y, 0.0f));
    return ScreenPointToRay(screen.x, screen.y);
}

float Camera::GetFarPlaneWorldWidth()
{
    const Rectf r = GetPixelRect();
    // Measures between the two lower corners at the far distance. An orthographic camera of size
    // 100 and aspect 1.5 gives 300 whatever the far plane is.
    return Magnitude(ScreenToWorldPoint(Vector3f(r.x + r.width, r.y, m_FarClip)) -
                     ScreenToWorldPoint(Vector3f(r.x, r.y, m_FarClip)));
}

void Camera::SetReplacementShader(PPtr<Shader> shader, const std::string& tag)
{
    m_ReplacementShader = shader;
    m_ReplacementTag = tag;
}

void Camera::ResetReplacementShader()
{
    m_ReplacementShader = PPtr<Shader>();
    m_ReplacementTag.clear();
}

void Camera::CopyFrom(Camera& other)
{
    Transform* mine = GetGameObjectPtr() != nullptr ? GetGameObject().QueryComponent<Transform>() : nullptr;
    Transform* theirs =
        other.GetGameObjectPtr() != nullptr ? other.GetGameObject().QueryComponent<Transform>() : nullptr;
    // The pose is set before the cached matrices are copied. Moving the transform can mark the
    // view stale, and the dirty flags copied afterwards must be the ones that match the copied
    // matrices.
    if (mine != nullptr && theirs != nullptr)
    {
        mine->SetLocalScale(theirs->GetLocalScale());
        mine->SetWorldPose(theirs->GetPosition(), theirs->GetRotation());
    }
    if (GetGameObjectPtr() != nullptr && other.GetGameObjectPtr() != nullptr)
        GetGameObject().SetLayer(other.GetGameObject().GetLayer());
    m_ClearFlags = other.m_ClearFlags;
    m_BackGroundColor = other.m_BackGroundColor;
    m_NormalizedViewPortRect = other.m_NormalizedViewPortRect;
    m_CullingMask = other.m_CullingMask;
    m_Depth = other.m_Depth;
    m_Velocity = other.m_Velocity;
    m_LastPosition = other.m_LastPosition;
    m_OrthographicSize = other.m_OrthographicSize;
    m_FieldOfView = other.m_FieldOfView;
    m_NearClip = other.m_NearClip;
    m_FarClip = other.m_FarClip;
    m_Aspect = other.m_Aspect;
    m_WorldToCamera = other.m_WorldToCamera;
    m_Projection = other.m_Projection;
    m_WorldToClip = other.m_WorldToClip;
    m_DirtyWorldToCamera = other.m_DirtyWorldToCamera;
    m_DirtyProjection = other.m_DirtyProjection;
    m_DirtyWorldToClip = other.m_DirtyWorldToClip;
    m_ImplicitWorldToCamera = other.m_ImplicitWorldToCamera;
    m_ImplicitAspect = other.m_ImplicitAspect;
    m_Orthographic = other.m_Orthographic;
    m_TargetTexture = other.m_TargetTexture;
    m_CurrentTargetTexture = other.m_CurrentTargetTexture;
    m_ReplacementShader = other.m_ReplacementShader;
    m_ReplacementTag = other.m_ReplacementTag;
    m_DepthTextureMode = other.m_DepthTextureMode;
}

void Camera::DoCull(bool force)
{
    // A cull from inside this camera's own cull is refused by the culler;
    // the list it is filling stays whole.
    if (m_Culler == nullptr || !m_Culler->IsBusy())
        m_VisibleList.clear();
    // Forcing does not skip this test. An invalid camera sends no message and is left with the
    // list emptied above.
    if (!IsValidToRender())
        return;
    AdjustRenderNesting(true);
    // Sent before the activity test and before position, matrices and layer distances are read, so
    // a script's changes to the camera in this callback count for this very cull.
    SendMessage(kPreCull, MessageData());
    if (force || (GetGameObjectPtr() != nullptr && GetGameObject().IsActive() && GetEnabled()))
    {
        float offsets[kLayerCount];
        CalculateLayerCullDistances(offsets);
        // The culler is made on the first cull, so a camera that never culls has none and
        // GetCuller returns null.
        if (m_Culler == nullptr)
            m_Culler.reset(new Culler());
        // The marker is the counter the player loop expires slots with, so a
        // renderer seen in one frame keeps its slot into the next.
        TimeManager* time = TimeManagerInstanceIfExists();
        const int frame = time != nullptr ? time->GetCacheFrameCounter() : 0;
        m_Culler->Cull(GetPosition(), GetWorldToClipMatrix(), m_CullingMask.m_Bits, offsets,
                       &m_IntermediateRenderers, m_VisibleList, true, frame);
    }
    // Balances the call above. Any new exit between the two must also lower the nesting again.
    AdjustRenderNesting(false);
}

void Camera::ClearIntermediateRenderers()
{
    std::vector<BaseRenderer*> renderers;
    // The queue is emptied before anything is deleted, so code reached from a renderer's
    // destructor finds no pointer to a destroyed renderer in it.
    renderers.swap(m_IntermediateRenderers);
    for (BaseRenderer* renderer : renderers)
        delete renderer;
}

void FlipRectForScreenOrientation(RectInt& rect)
{
    if (IsRenderTextureActive())
        return;
    const ScreenManagerIPhone::Turn turn = CurrentScreenTurn();
    if (turn == ScreenManagerIPhone::kTurnLeft || turn == ScreenManagerIPhone::kTurnRight)
    {
        // Quarter turns exchange the axes; a half turn needs no swap. A rectangle at 500, 0 of 200
        // x 600 becomes one at 0, 500 of 600 x 200.
        std::swap(rect.x, rect.y);
        std::swap(rect.width, rect.height);
    }
}

void SetViewportFromRect(const Rectf& r)
{
    GfxDevice& device = GetGfxDevice();
    // Rounded to whole pixels first, so the turn only exchanges finished integers.
    RectInt rect = RectfToRectInt(r);
    FlipRectForScreenOrientation(rect);
    device.SetViewport(rect.x, rect.y, rect.width, rect.height);
}

void LoadPixelMatrix(const Rectf& rect, GfxDevice& device, bool setViewToIdentity)
{
    Matrix4x4f projection;
    projection.MakeOrtho(rect.x, rect.x + rect.width, rect.y, rect.y + rect.height, -1.0f, 100.0f);
    // An empty rectangle skips the shift, which would divide by its size.
    if (device.UsesHalfTexelOffset() && rect.width != 0.0f && rect.height != 0.0f)
    {
        Matrix4x4f offset;
        offset.MakeTranslation(Vector3f(0.5f / rect.width, 0.5f / rect.height, 0.0f));
        // With the offset on the left, the shift applies after the projection, in clip space. The
        // result overwrites the right operand, so the multiply has to allow that.
        MultiplyMatrices4x4(&offset, &projection, &projection);
    }
    device.SetProjectionMatrix(projection);
    if (setViewToIdentity)
        device.SetViewMatrix(Matrix4x4f::identity);
}

void LoadUnitOrtho(float nearPlane, float farPlane, bool noTexelOffset)
{
    GfxDevice& device = GetGfxDevice();
    Matrix4x4f projection;
    projection.MakeOrtho(0.0f, 1.0f, 0.0f, 1.0f, nearPlane, farPlane);
    if (device.UsesHalfTexelOffset() && !noTexelOffset)
    {
        int viewport[4];
        // The shift is measured against the device's current viewport and active target, so both
        // must be set before this function is called.
        device.GetViewport(viewport);
        if (viewport[2] != 0 && viewport[3] != 0)
        {
            // Negative vertically while the screen is the target.
            const float dy = (IsRenderTextureActive() ? 0.5f : -0.5f) / float(viewport[3]);
            Matrix4x4f offset;
            offset.MakeTranslation(Vector3f(0.5f / float(viewport[2]), dy, 0.0f));
            MultiplyMatrices4x4(&offset, &projection, &projection);
        }
    }
    device.SetProjectionMatrix(projection);
    device.SetViewMatrix(Matrix4x4f::identity);
}

SavedMatrixState::SavedMatrixState()
{
    GfxDevice& device = GetGfxDevice();
    // The members hold copies, so what is loaded into the device later does not alter the saved
    // state. Nested savers must end in reverse order, as scoped objects do.
    m_World = device.GetWorldMatrix();
    m_View = device.GetViewMatrix();
    m_Projection = device.GetProjectionMatrix();
}

SavedMatrixState::~SavedMatrixState()
{
    GfxDevice& device = GetGfxDevice();
    device.SetViewMatrix(m_View);
    device.SetWorldMatrix(m_World);
    device.SetProjectionMatrix(m_Projection);
}

void ExtractProjectionPlanes(const Matrix4x4f& m, Plane planes[6])
{
    // Rows 3 + 0, 3 - 0, 3 + 1, 3 - 1, 3 + 2, 3 - 2: left, right, bottom,
    // top, near, far.
    for (int i = 0; i < 6; ++i)
    {
        // Each row serves two planes: i 0 and 1 use row 0 with plus and minus, and i 4 and 5 use
        // row 2. The normals point inwards, so a point inside is on the positive side of all six.
        // A world-to-clip matrix gives planes in world space.
        const int row = i / 2;
        const float sign = (i % 2) == 0 ? 1.0f : -1.0f;
        Vector3f normal(m.Get(3, 0) + sign * m.Get(row, 0), m.Get(3, 1) + sign * m.Get(row, 1),
                        m.Get(3, 2) + sign * m.Get(row, 2));
        float distance = m.Get(3, 3) + sign * m.Get(row, 3);
        const float length = Magnitude(normal);
        // Dividing normal and distance by the same length keeps the plane in place and makes its
        // distances true lengths. A zero normal is stored undivided.
        if (length > 0.0f)
        {
            normal = normal / length;
            distance /= length;
        }
        planes[i] = Plane(normal, distance);
    }
}

namespace
{
// The built-in tag "MainCamera".
const int kMainCameraTag = 5;
} // namespace

Camera* FindMainCameraComponent()
{
    std::vector<GameObject*> candidates;
    CollectActiveWithTag(kMainCameraTag, candidates);
    for (GameObject* gameObject : candidates)
    {
        Camera* camera = static_cast<Camera*>(gameObject->FindComponentOfClass(Camera::kClassID));
        // A tagged object without a camera, or with a disabled one, does not end the search; the
        // next candidate is tried.
        if (camera != nullptr && camera->GetEnabled())
            return camera;
    }
    return nullptr;
}
