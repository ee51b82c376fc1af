#pragma once
// The classes of meshes, renderers, particles, lines and trails, registered with their class IDs and places in
// the class tree so that files and inheritance tests know them. Each grows
// its fields and behaviour in a file of its own as its area is built.

#include <cstdint>
#include <vector>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Filters/MeshFilter.h"
#include "Runtime/Filters/MeshRenderer.h"
#include "Runtime/Filters/Particles/WorldParticleCollider.h"

// Renderer classes whose drawing is not built yet: nothing to draw, so
// they stay out of the scene.
#define NIVEX_RENDERER_WITHOUT_DRAWING(TYPE)                                                                      \
public:                                                                                                      \
    TYPE(BaseAllocator* allocator, ObjectCreationMode mode) : Renderer(allocator, mode) { m_Drawable = false; } \
    void Render(int, const ChannelAssigns&) override {}                                                      \
    void GetLocalAABB(AABB& aabb) override { aabb = AABB::zero; }

class ParticleEmitter : public Component
{
    DECLARE_OBJECT_CLASS(ParticleEmitter, Component, 88)
public:
    using Component::Component;
};

class ParticleAnimator : public Component
{
    DECLARE_OBJECT_CLASS(ParticleAnimator, Component, 12)
public:
    using Component::Component;
};

class EllipsoidParticleEmitter : public ParticleEmitter
{
    DECLARE_OBJECT_CLASS(EllipsoidParticleEmitter, ParticleEmitter, 15)
public:
    using ParticleEmitter::ParticleEmitter;
};

class ParticleRenderer : public Renderer
{
    DECLARE_OBJECT_CLASS(ParticleRenderer, Renderer, 26)
    NIVEX_RENDERER_WITHOUT_DRAWING(ParticleRenderer)
};

class MeshParticleEmitter : public ParticleEmitter
{
    DECLARE_OBJECT_CLASS(MeshParticleEmitter, ParticleEmitter, 87)
public:
    using ParticleEmitter::ParticleEmitter;

    // Handed over by the mesh filter of the same game object; not stored.
    void SetMesh(PPtr<Mesh> mesh) { m_Mesh = mesh; }
    PPtr<Mesh> GetMesh() const { return m_Mesh; }

private:
    PPtr<Mesh> m_Mesh;
};

class TrailRenderer : public Renderer
{
    DECLARE_OBJECT_CLASS(TrailRenderer, Renderer, 96)
    NIVEX_RENDERER_WITHOUT_DRAWING(TrailRenderer)
};

class TextMesh : public Component
{
    DECLARE_OBJECT_CLASS(TextMesh, Component, 102)
public:
    using Component::Component;
};

class LineRenderer : public Renderer
{
    DECLARE_OBJECT_CLASS(LineRenderer, Renderer, 120)
    NIVEX_RENDERER_WITHOUT_DRAWING(LineRenderer)
};

void RegisterFiltersClasses();
