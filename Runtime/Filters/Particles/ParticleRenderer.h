#pragma once
// Draws the particles of the emitter on its game object.
#include "Runtime/Camera/Renderer.h"

class ParticleRenderer : public Renderer
{
    DECLARE_OBJECT_CLASS(ParticleRenderer, Renderer, 26)
public:
    ParticleRenderer(BaseAllocator* allocator, ObjectCreationMode mode) : Renderer(allocator, mode)
    {
        // Nothing is drawn yet: the renderer stays out of the scene.
        m_Drawable = false;
    }
    void Render(int, const ChannelAssigns&) override {}
    void GetLocalAABB(AABB& aabb) override { aabb = AABB::zero; }
};
