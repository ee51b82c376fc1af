/*
 * Registers the mesh, renderer, particle, line and trail classes, then hooks the per-frame
 * particle and skin updates into the player loop. The loop reaches those updates only through the
 * hooks set here.
 */
#include "Runtime/Filters/FiltersClasses.h"

#include "Runtime/Filters/Deformation/SkinnedMeshRenderer.h"
#include "Runtime/Filters/Particles/ParticleEmitter.h"
#include "Runtime/Misc/PlayerLoopHooks.h"

#include "Runtime/Serialize/TransferFunctions/SerializeTransfers.h"
#include "Runtime/Shaders/ShadersClasses.h"
#include "Runtime/Utilities/BaseAllocator.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"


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

    // Particles and skins advance once a frame.
    PlayerLoopHooks& loop = GetPlayerLoopHooks();
    // Both assignments replace whatever the hook held before.
    loop.updateAllEmitters = &ParticleEmitter::UpdateAllEmitters;
    // The update takes a skip flag but the hook is called without arguments, so the lambda fixes
    // the flag to false, giving a normal pass.
    loop.updateAllSkins = [] { SkinnedMeshRenderer::UpdateAllSkinnedMeshes(false); };
}
