#pragma once
// The particle code's four random generators. Each starts from a fixed seed
// so that a level's particle effects play the same every time it is loaded;
// level loading puts them back to those seeds.

#include "Runtime/Math/Random/XorshiftRandom.h"

XorshiftRandom& GetParticleAnimatorRandom();          // seed 2
XorshiftRandom& GetEllipsoidParticleEmitterRandom();  // seed 3
XorshiftRandom& GetMeshParticleEmitterRandom();       // seed 4
XorshiftRandom& GetParticleEmitterRandom();           // seed 5

// Reseeds all four with their start-up seeds; called after every level load.
// The scripts' generator is separate and keeps its state.
void ReseedParticleRandomGenerators();
