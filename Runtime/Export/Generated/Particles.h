#pragma once
// The particle calls' value types, copied field by field by position and
// checked against the managed layout when the engine assembly loads.

#include "Runtime/Export/Generated/Graphics.h"

// Particle and InternalEmitParticleArguments, in that order.
const ManagedRecordLayout* GetParticleRecordLayouts(int* count);
