/*
 * Allocates and frees the context, so callers need only its forward declaration.
 */
#include "Runtime/Camera/RenderLoops/RenderLoop.h"

#include "Runtime/Camera/RenderLoops/RenderLoopPrivate.h"

RenderLoop* CreateRenderLoop(Camera& camera)
{
    return new RenderLoop(camera);
}

void DeleteRenderLoop(RenderLoop* loop)
{
    delete loop;
}
