/*
 * Holds four independent particle generators, each a function-local static built from its own
 * fixed seed on first use and returned by reference. Reseeding restarts the sequences in place, so
 * references already held stay valid.
 */
#include "Runtime/Math/Random/ParticleRandomGenerators.h"

namespace
{
const uint32_t kParticleAnimatorSeed = 2;
const uint32_t kEllipsoidParticleEmitterSeed = 3;
const uint32_t kMeshParticleEmitterSeed = 4;
const uint32_t kParticleEmitterSeed = 5;
} // namespace

XorshiftRandom& GetParticleAnimatorRandom()
{
    static XorshiftRandom random(kParticleAnimatorSeed);
    return random;
}

XorshiftRandom& GetEllipsoidParticleEmitterRandom()
{
    static XorshiftRandom random(kEllipsoidParticleEmitterSeed);
    return random;
}

XorshiftRandom& GetMeshParticleEmitterRandom()
{
    static XorshiftRandom random(kMeshParticleEmitterSeed);
    return random;
}

XorshiftRandom& GetParticleEmitterRandom()
{
    static XorshiftRandom random(kParticleEmitterSeed);
    return random;
}

void ReseedParticleRandomGenerators()
{
    // Draws made before this point no longer matter; a generator not used yet is first
    // constructed, then reseeded to the same state.
    GetParticleAnimatorRandom().Reseed(kParticleAnimatorSeed);
    GetEllipsoidParticleEmitterRandom().Reseed(kEllipsoidParticleEmitterSeed);
    GetMeshParticleEmitterRandom().Reseed(kMeshParticleEmitterSeed);
    GetParticleEmitterRandom().Reseed(kParticleEmitterSeed);
}
