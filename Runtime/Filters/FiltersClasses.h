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
#include "Runtime/Filters/Misc/LineRenderer.h"
#include "Runtime/Filters/Misc/TrailRenderer.h"
#include "Runtime/Filters/MeshRenderer.h"
#include "Runtime/Filters/Misc/TextMesh.h"
#include "Runtime/Filters/Particles/EllipsoidParticleEmitter.h"
#include "Runtime/Filters/Particles/MeshParticleEmitter.h"
#include "Runtime/Filters/Particles/ParticleAnimator.h"
#include "Runtime/Filters/Particles/ParticleEmitter.h"
#include "Runtime/Filters/Particles/ParticleRenderer.h"
#include "Runtime/Filters/Particles/WorldParticleCollider.h"

void RegisterFiltersClasses();
