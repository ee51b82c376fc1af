#pragma once
// The render-loop context every camera owns from its construction on
// (RenderLoopPrivate.h has its contents).

class Camera;
struct RenderLoop;

RenderLoop* CreateRenderLoop(Camera& camera);
void DeleteRenderLoop(RenderLoop* loop);
