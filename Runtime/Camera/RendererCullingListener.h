#pragma once
// What a renderer tells the animation that culls by its visibility (the
// animation sets itself on the renderers of its hierarchy).

class Renderer;

class RendererCullingListener
{
public:
    virtual void RendererBecameVisible() = 0;
    // Became invisible or left the scene: the renderers' visibility is counted again.
    virtual void RendererVisibilityChanged() = 0;
    virtual void RendererDestroyed(Renderer* renderer) = 0;

protected:
    ~RendererCullingListener() = default;
};
