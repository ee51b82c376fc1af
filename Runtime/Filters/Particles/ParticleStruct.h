#pragma once
// The particle record and the per-emitter update record that the emitter
// hands to its animator, collider and renderer. Only what the world particle
// collider reads and writes is here; the emitter grows the rest.
#include <cmath>
#include <limits>
#include <vector>

#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector3.h"

struct Particle
{
    Vector3f position;
    Vector3f velocity;
    float size = 0;
    float rotation = 0;
    float angularVelocity = 0;
    float energy = 0;
    float startEnergy = 0;
    ColorRGBA32 color;
};

// Order has no meaning: removal moves the last record into the slot.
typedef std::vector<Particle> ParticleArray;

struct ParticleUpdateInfo
{
    // Emptied (min +infinity, max -infinity) before the particles move.
    MinMaxBox bounds = MinMaxBox(Vector3f(INFINITY, INFINITY, INFINITY), Vector3f(-INFINITY, -INFINITY, -INFINITY));
    float maxEmitterParticleSize = 0;
    float maxParticleSize = 0;
    float maxEnergy = 0;
    bool useWorldSpace = true;
    bool emitWasOn = false;
    bool emitIsOn = false;
};
