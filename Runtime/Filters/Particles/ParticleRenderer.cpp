#include "Runtime/Filters/Particles/ParticleRenderer.h"

IMPLEMENT_OBJECT_CLASS(ParticleRenderer)
