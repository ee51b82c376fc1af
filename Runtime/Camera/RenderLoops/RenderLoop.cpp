#include "Runtime/Camera/RenderLoops/RenderLoop.h"

struct RenderLoop
{
    Camera* camera;
};

RenderLoop* CreateRenderLoop(Camera& camera)
{
    return new RenderLoop{&camera};
}

void DeleteRenderLoop(RenderLoop* loop)
{
    delete loop;
}
