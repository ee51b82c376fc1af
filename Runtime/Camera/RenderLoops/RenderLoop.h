#pragma once
// The render-loop context every camera owns from its construction on. Until
// the render loop is built it holds only its camera.

class Camera;
struct RenderLoop;

RenderLoop* CreateRenderLoop(Camera& camera);
void DeleteRenderLoop(RenderLoop* loop);
