/*
 * Keeps the cameras sorted by depth and renders them, while scripts run by that rendering may add
 * or remove cameras. To keep the walked list stable, AddCamera and RemoveCamera only queue their
 * change while m_InsideRender is set, and RenderCameraList applies the queues once its loop is
 * over. The current camera, viewport and window rectangle held here are handed to other code
 * through the hook functions. Renderables, script callbacks and camera layers are registered here
 * or on the camera.
 */
#include "Runtime/Camera/RenderManager.h"

#include <algorithm>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Graphics/CameraViewHooks.h"
#include "Runtime/BaseClasses/BehaviourManager.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Utilities/BaseAllocator.h"

IMPLEMENT_OBJECT_CLASS(RenderManager)
IMPLEMENT_ABSTRACT_OBJECT_CLASS(RenderLayer)

namespace
{
// Removes every equal reference and does nothing when there is none, so callers needn't check for
// membership first.
void EraseCamera(RenderManager::CameraList& list, const PPtr<Camera>& camera)
{
    list.erase(std::remove(list.begin(), list.end(), camera), list.end());
}

// A plain function, as the screen manager's callback has no object to call; it looks the manager
// up each time and drops the news when there is none. Both arrays are x, y, width, height.
void TellWindowRect(const float window[4], const float physical[4])
{
    if (RenderManager* manager = GetRenderManagerPtr())
    {
        const Rectf second(physical[0], physical[1], physical[2], physical[3]);
        manager->SetWindowRect(Rectf(window[0], window[1], window[2], window[3]), &second);
    }
}
} // namespace

RenderManager* GetRenderManagerPtr()
{
    return static_cast<RenderManager*>(GetGlobalManagerIfExists(kRenderManagerSlot));
}

// Dereferences without a check, so call it only while the manager exists; GetRenderManagerPtr
// suits code that may run earlier or later.
RenderManager& GetRenderManager()
{
    return *GetRenderManagerPtr();
}

namespace
{
Camera* CurrentCamera()
{
    RenderManager* manager = GetRenderManagerPtr();
    return manager != nullptr ? manager->GetCurrentCamera() : nullptr;
}

// On false the output is left untouched, here and in the other answers, so the caller must test
// the result before reading it.
bool AnswerCurrentCamera(CurrentCameraView& view)
{
    Camera* camera = CurrentCamera();
    if (camera == nullptr)
        return false;
    view.pixelRect = camera->GetPixelRect();
    view.renderTargetRect = camera->GetRenderTargetRect();
    return true;
}

bool AnswerCurrentProjection(Matrix4x4f& projection)
{
    Camera* camera = CurrentCamera();
    if (camera == nullptr)
        return false;
    projection = camera->GetProjectionMatrix();
    return true;
}

bool AnswerScreenViewport(RectInt& viewport)
{
    RenderManager* manager = GetRenderManagerPtr();
    if (manager == nullptr)
        return false;
    const int* v = manager->GetCurrentViewport();
    viewport = RectInt{v[0], v[1], v[2], v[3]};
    // The flip works on the local copy; m_CurrentViewport itself stays unflipped.
    FlipRectForScreenOrientation(viewport);
    return true;
}

bool AnswerWindowRect(Rectf& rect)
{
    RenderManager* manager = GetRenderManagerPtr();
    if (manager == nullptr)
        return false;
    rect = manager->GetWindowRect();
    return true;
}
} // namespace

// The answers look the manager up when asked, so the hooks can be installed before it exists and
// stay valid if it is replaced.
void InstallCameraViewHooks()
{
    CameraViewHooks& hooks = GetCameraViewHooks();
    hooks.getCurrentCamera = &AnswerCurrentCamera;
    hooks.getCurrentProjection = &AnswerCurrentProjection;
    hooks.getScreenViewport = &AnswerScreenViewport;
    hooks.getWindowRect = &AnswerWindowRect;
}

// The 128 by 128 rectangles and viewport are starting values that hold until SetWindowRect or a
// viewport change replaces them.
RenderManager::RenderManager(BaseAllocator* allocator, ObjectCreationMode mode)
    : GlobalGameManager(allocator, mode), m_CurrentCamera(nullptr), m_InsideRender(false),
      m_WindowRect(0.0f, 0.0f, 128.0f, 128.0f), m_SecondWindowRect(0.0f, 0.0f, 128.0f, 128.0f),
      m_CurrentViewport{0, 0, 128, 128}
{
}

RenderManager::~RenderManager()
{
    // The callback is cleared when this is the registered manager or none is left; if another
    // manager has taken the slot, its callback must survive.
    if (GetRenderManagerPtr() == this || GetRenderManagerPtr() == nullptr)
        SetScreenWindowRectCallback(nullptr);
}

void RenderManager::Awake(AwakeFromLoadMode mode)
{
    Super::Awake(mode);
    // Must precede the request below, whose answer arrives through this callback.
    SetScreenWindowRectCallback(&TellWindowRect);
    // The shell tells the screen's size before the global managers load.
    if (ScreenManagerIPhone* screen = ScreenManagerInstanceIfExists())
        screen->TellWindowRect();
}

void RenderManager::AddCamera(Camera& camera)
{
    const PPtr<Camera> reference(&camera);
    if (m_InsideRender)
    {
        // The latest request wins: an addition cancels a queued removal of the same camera, and
        // RemoveCamera does the reverse, so a camera is never in both queues.
        EraseCamera(m_PendingRemovals, reference);
        EraseCamera(m_PendingAdditions, reference);
        m_PendingAdditions.push_back(reference);
        return;
    }
    EraseCamera(m_PendingAdditions, reference);
    EraseCamera(m_PendingRemovals, reference);
    // Leaving both lists first makes a repeated call a move: it re-sorts a camera whose depth
    // changed and switches lists when its target texture did.
    EraseCamera(m_Cameras, reference);
    EraseCamera(m_OffscreenCameras, reference);
    CameraList& list = camera.GetTargetTexture().GetInstanceID() != 0 ? m_OffscreenCameras : m_Cameras;
    CameraList::iterator position = list.begin();
    for (; position != list.end(); ++position)
    {
        Camera* other = *position;
        // The strict comparison puts a camera behind those of equal depth. Adding depth 1 to 0, 1,
        // 2 stops at the 2 and gives 0, 1, 1, 2, with the new one third. References whose camera
        // is gone are passed over.
        if (other != nullptr && other->GetDepth() > camera.GetDepth())
            break;
    }
    list.insert(position, reference);
}

void RenderManager::RemoveCamera(Camera& camera)
{
    const PPtr<Camera> reference(&camera);
    EraseCamera(m_PendingAdditions, reference);
    EraseCamera(m_PendingRemovals, reference);
    if (m_InsideRender)
        m_PendingRemovals.push_back(reference);
    else
    {
        EraseCamera(m_Cameras, reference);
        EraseCamera(m_OffscreenCameras, reference);
    }
    // The current camera is a raw pointer, so it must not outlive the removal; the first on-screen
    // camera takes over, or null if there is no other candidate.
    if (m_CurrentCamera == &camera)
    {
        m_CurrentCamera = nullptr;
        if (!m_Cameras.empty())
        {
            // While cameras render, a removed camera is still listed.
            Camera* first = m_Cameras.front();
            m_CurrentCamera = first != &camera ? first : nullptr;
        }
    }
}

void RenderManager::RenderCameraList(CameraList& cameras)
{
    m_InsideRender = true;
    // The reference is resolved anew at each step, and one whose camera is gone leaves the current
    // camera null. After the loop the current camera remains the last one visited, unless a
    // removal changed it.
    for (size_t i = 0; i < cameras.size(); ++i)
    {
        Camera* camera = cameras[i];
        m_CurrentCamera = camera;
        if (camera == nullptr)
            continue;
        if (camera->GetEnabled())
            camera->Cull();
        // Scripts of the cull may have destroyed the camera.
        camera = cameras[i];
        // Enabled is asked again because the cull may have switched the camera off.
        if (camera != nullptr && camera->GetEnabled())
            camera->Render(2, nullptr, "");
    }
    // The flag must drop before the queues are applied, or AddCamera and RemoveCamera would just
    // queue the same changes again.
    m_InsideRender = false;
    AddRemovePendingCameras();
}

void RenderManager::RenderOffscreenCameras()
{
    int saved[4];
    // Off-screen cameras may change the viewport, so it is put back for whoever draws to the
    // screen next.
    std::copy(m_CurrentViewport, m_CurrentViewport + 4, saved);
    RenderCameraList(m_OffscreenCameras);
    std::copy(saved, saved + 4, m_CurrentViewport);
}

void RenderManager::RenderCameras()
{
    RenderCameraList(m_Cameras);
}

void RenderManager::AddRemovePendingCameras()
{
    CameraList removals, additions;
    // The queues are emptied into locals because AddCamera and RemoveCamera erase from the member
    // queues, which would invalidate a loop over them.
    removals.swap(m_PendingRemovals);
    additions.swap(m_PendingAdditions);
    for (const PPtr<Camera>& reference : removals)
    {
        if (Camera* camera = reference)
            RemoveCamera(*camera);
        else
        {
            // With the camera destroyed there is no object to pass to RemoveCamera, so the dead
            // reference itself is erased. A queued addition whose camera is gone is simply
            // dropped.
            EraseCamera(m_Cameras, reference);
            EraseCamera(m_OffscreenCameras, reference);
        }
    }
    for (const PPtr<Camera>& reference : additions)
        if (Camera* camera = reference)
            AddCamera(*camera);
}

void RenderManager::SetWindowRect(const Rectf& rect, const Rectf* second)
{
    m_WindowRect = rect;
    m_SecondWindowRect = second != nullptr ? *second : rect;
    // Only on-screen cameras are told, since the off-screen ones draw into a texture rather than
    // the window.
    for (const PPtr<Camera>& reference : m_Cameras)
        if (Camera* camera = reference)
            camera->UpdateAspect();
}

void RenderManager::AddRenderable(Renderable* renderable, int queue)
{
    // A multimap keeps equal keys in insertion order.
    m_Renderables.insert(std::make_pair(queue, renderable));
}

void RenderManager::RemoveRenderable(Renderable* renderable)
{
    // Walks the whole map, as the key is the queue and one renderable may be registered under
    // several; erase returns the next valid position.
    for (Renderables::iterator it = m_Renderables.begin(); it != m_Renderables.end();)
    {
        if (it->second == renderable)
            it = m_Renderables.erase(it);
        else
            ++it;
    }
}

void RenderManager::InvokeOnRenderObject()
{
    // Scripts may leave the list while it is walked (disabling themselves or
    // others): each node goes back to the real list before its call, and a
    // node that left meanwhile is no longer in the temporary one.
    IntrusiveList& list = GetRenderObjectBehaviourList();
    IntrusiveList pending;
    pending.Swap(list);
    while (IntrusiveListNode* node = pending.GetFirst())
    {
        // Handing nodes back in turn keeps their order. A node added to the real list during the
        // calls isn't in the temporary one, so it isn't called in this pass.
        list.PushBack(*node);
        Behaviour* behaviour = static_cast<BehaviourListNode*>(node)->owner;
        static_cast<MonoBehaviour*>(behaviour)->RenderObject();
    }
}

void RenderLayer::AttachToManagers()
{
    if (GetGameObjectPtr() == nullptr)
        return;
    // The camera is looked up at this moment only; without one on the game object the layer joins
    // no list.
    if (Camera* camera = GetGameObject().QueryComponent<Camera>())
        camera->GetRenderables().push_back(this);
}

void RenderLayer::DetachFromManagers()
{
    if (GetGameObjectPtr() == nullptr)
        return;
    if (Camera* camera = GetGameObject().QueryComponent<Camera>())
    {
        std::vector<CameraRenderable*>& list = camera->GetRenderables();
        std::vector<CameraRenderable*>::iterator it = std::find(list.begin(), list.end(), this);
        // Erases a single entry, so each attach needs its own detach; a layer that isn't listed is
        // ignored.
        if (it != list.end())
            list.erase(it);
    }
}
