#pragma once
// Every active camera, in an on-screen and an off-screen list ordered by
// depth, rendered once per frame; the current camera; the window rectangle;
// the queue-ordered callbacks of the render loop; and the pass over the
// scripts that implement OnRenderObject. The camera layers (RenderLayer)
// hook into the camera on their game object.

#include <map>
#include <vector>

#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Math/Rect.h"

class Camera;

// A callback the render loop calls at its queue (projectors, halos).
class Renderable
{
public:
    virtual void Render() = 0;

protected:
    ~Renderable() {}
};

// What a camera calls of its layers around its render.
class CameraRenderable
{
public:
    virtual void BeforeCameraRender() = 0;
    virtual void AfterCameraRender() = 0;

protected:
    ~CameraRenderable() {}
};

class RenderManager : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(RenderManager, GlobalGameManager, 30)
public:
    typedef std::vector<PPtr<Camera>> CameraList;
    typedef std::multimap<int, Renderable*> Renderables;

    RenderManager(BaseAllocator* allocator, ObjectCreationMode mode);
    ~RenderManager() override;
    // Installs SetWindowRect as the screen manager's window-rectangle callback.
    void Awake(AwakeFromLoadMode mode) override;

    void AddCamera(Camera& camera);
    void RemoveCamera(Camera& camera);
    void RenderOffscreenCameras();
    void RenderCameras();
    void AddRemovePendingCameras();

    Camera* GetCurrentCamera() const { return m_CurrentCamera; }
    void SetCurrentCamera(Camera* camera) { m_CurrentCamera = camera; }
    const CameraList& GetOnscreenCameras() const { return m_Cameras; }
    const CameraList& GetOffscreenCameras() const { return m_OffscreenCameras; }
    bool IsInsideRender() const { return m_InsideRender; }

    // second null: the second rectangle is the first one.
    void SetWindowRect(const Rectf& rect, const Rectf* second = nullptr);
    const Rectf& GetWindowRect() const { return m_WindowRect; }
    const Rectf& GetSecondWindowRect() const { return m_SecondWindowRect; }
    Rectf GetWindowSizeRect() const { return Rectf(0.0f, 0.0f, m_WindowRect.width, m_WindowRect.height); }
    const int* GetCurrentViewport() const { return m_CurrentViewport; }
    int* GetCurrentViewport() { return m_CurrentViewport; }

    void AddRenderable(Renderable* renderable, int queue);
    void RemoveRenderable(Renderable* renderable);
    const Renderables& GetRenderables() const { return m_Renderables; }

    // OnRenderObject of every script component that implements it.
    void InvokeOnRenderObject();

private:
    void RenderCameraList(CameraList& cameras);

    Camera* m_CurrentCamera;
    CameraList m_Cameras;
    CameraList m_OffscreenCameras;
    CameraList m_PendingAdditions;
    CameraList m_PendingRemovals;
    bool m_InsideRender;
    Rectf m_WindowRect;
    Rectf m_SecondWindowRect;
    int m_CurrentViewport[4];
    Renderables m_Renderables;
};

RenderManager* GetRenderManagerPtr();
RenderManager& GetRenderManager();
// Answers the textures' and passes' questions about the camera being
// rendered (CameraViewHooks); the cameras' registration calls it.
void InstallCameraViewHooks();

// The base of the camera layers: on attach its CameraRenderable joins the
// list of the camera on the same game object, on detach it leaves.
class RenderLayer : public Behaviour, public CameraRenderable
{
    DECLARE_OBJECT_CLASS(RenderLayer, Behaviour, 67)
public:
    using Behaviour::Behaviour;
    void AttachToManagers() override;
    void DetachFromManagers() override;
    void BeforeCameraRender() override {}
    void AfterCameraRender() override {}
};
