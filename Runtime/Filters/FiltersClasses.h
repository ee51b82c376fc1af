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
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Filters/MeshFilter.h"
#include "Runtime/Filters/Particles/WorldParticleCollider.h"

class Material;

// Only what level loading and primitive creation touch so far: the lightmap
// index byte and the material list.
class Renderer : public Component
{
    DECLARE_OBJECT_CLASS(Renderer, Component, 25)
    DECLARE_OBJECT_SERIALIZE()
public:
    enum
    {
        kNoLightmap = 255,
        // Stored indices from here up are no real lightmaps.
        kFirstSpecialLightmapIndex = 254,
    };

    Renderer(BaseAllocator* allocator, ObjectCreationMode mode);
    // One empty material slot, no lightmap.
    void Reset() override;

    // The stored byte; 255 (no lightmap) reads as -1.
    int GetLightmapIndex() const { return m_LightmapIndex == kNoLightmap ? -1 : int(m_LightmapIndex); }
    // -1 and 0-255 are stored; other values store 255 and are reported.
    void SetLightmapIndex(int index);

    int GetMaterialCount() const { return int(m_Materials.size()); }
    PPtr<Material> GetMaterial(int index) const;
    // index must be below the material count (reported otherwise).
    void SetMaterial(PPtr<Material> material, int index);

private:
    uint8_t m_LightmapIndex;
    std::vector<PPtr<Material>> m_Materials;
};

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

class MeshRenderer : public Renderer
{
    DECLARE_OBJECT_CLASS(MeshRenderer, Renderer, 23)
public:
    using Renderer::Renderer;

    // Handed over by the mesh filter of the same game object; not stored.
    void SetSharedMesh(PPtr<Mesh> mesh) { m_Mesh = mesh; }
    PPtr<Mesh> GetSharedMesh() const { return m_Mesh; }

private:
    PPtr<Mesh> m_Mesh;
};

class ParticleRenderer : public Renderer
{
    DECLARE_OBJECT_CLASS(ParticleRenderer, Renderer, 26)
public:
    using Renderer::Renderer;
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
public:
    using Renderer::Renderer;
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
public:
    using Renderer::Renderer;
};

class SkinnedMeshRenderer : public Renderer
{
    DECLARE_OBJECT_CLASS(SkinnedMeshRenderer, Renderer, 137)
public:
    using Renderer::Renderer;
};

void RegisterFiltersClasses();
