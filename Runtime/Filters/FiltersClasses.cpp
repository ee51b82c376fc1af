#include "Runtime/Filters/FiltersClasses.h"

#include "Runtime/Serialize/TransferFunctions/SerializeTransfers.h"
#include "Runtime/Shaders/ShadersClasses.h"
#include "Runtime/Utilities/BaseAllocator.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

IMPLEMENT_ABSTRACT_OBJECT_CLASS(Renderer)
IMPLEMENT_ABSTRACT_OBJECT_CLASS(ParticleEmitter)
IMPLEMENT_OBJECT_CLASS(ParticleAnimator)
IMPLEMENT_OBJECT_CLASS(EllipsoidParticleEmitter)
IMPLEMENT_OBJECT_CLASS(MeshRenderer)
IMPLEMENT_OBJECT_CLASS(ParticleRenderer)
IMPLEMENT_OBJECT_CLASS(MeshParticleEmitter)
IMPLEMENT_OBJECT_CLASS(TrailRenderer)
IMPLEMENT_OBJECT_CLASS(TextMesh)
IMPLEMENT_OBJECT_CLASS(LineRenderer)
IMPLEMENT_OBJECT_CLASS(SkinnedMeshRenderer)

Renderer::Renderer(BaseAllocator* allocator, ObjectCreationMode mode)
    : Component(allocator, mode), m_LightmapIndex(kNoLightmap)
{
}

void Renderer::Reset()
{
    Super::Reset();
    m_LightmapIndex = kNoLightmap;
    m_Materials.assign(1, PPtr<Material>());
}

template <class TransferFunction>
void Renderer::Transfer(TransferFunction& transfer)
{
    TRANSFER_BASE_CLASS(transfer);
    transfer.Transfer(m_LightmapIndex, "m_LightmapIndex");
    transfer.Align();
    transfer.Transfer(m_Materials, "m_Materials");
}

IMPLEMENT_OBJECT_SERIALIZE(Renderer)

void Renderer::SetLightmapIndex(int index)
{
    if (index < -1 || index > 255)
    {
        ErrorString("Lightmap index must be less than 256");
        m_LightmapIndex = kNoLightmap;
        return;
    }
    m_LightmapIndex = uint8_t(index == -1 ? kNoLightmap : index);
}

PPtr<Material> Renderer::GetMaterial(int index) const
{
    if (index < 0 || index >= int(m_Materials.size()))
        return PPtr<Material>();
    return m_Materials[size_t(index)];
}

void Renderer::SetMaterial(PPtr<Material> material, int index)
{
    if (index < 0 || index >= int(m_Materials.size()))
    {
        ErrorString(StringPrintf("Material index %d is out of bounds (the renderer has %d materials).", index,
                                 int(m_Materials.size())));
        return;
    }
    m_Materials[size_t(index)] = material;
}

void RegisterFiltersClasses()
{
    ParticleAnimator::RegisterClassStub();
    EllipsoidParticleEmitter::RegisterClassStub();
    MeshRenderer::RegisterClassStub();
    Renderer::RegisterClassStub();
    ParticleRenderer::RegisterClassStub();
    MeshFilter::RegisterClassStub();
    Mesh::RegisterClassStub();
    WorldParticleCollider::RegisterClassStub();
    MeshParticleEmitter::RegisterClassStub();
    ParticleEmitter::RegisterClassStub();
    TrailRenderer::RegisterClassStub();
    TextMesh::RegisterClassStub();
    LineRenderer::RegisterClassStub();
    SkinnedMeshRenderer::RegisterClassStub();
}
