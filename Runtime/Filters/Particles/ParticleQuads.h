#pragma once
// The particle renderer's geometry as plain functions over the records: four
// camera-space vertices per particle in one of the six render modes, and the
// back-to-front reordering of the sorted mode.
#include <cstddef>

#include "Runtime/Filters/Particles/ParticleStruct.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"

// One corner as the dynamic vertex buffer takes it for the channels
// position, normal, colour and first texture coordinate (mask 15).
struct ParticleQuadVertex
{
    Vector3f position;
    Vector3f normal;
    ColorRGBA32 color;
    Vector2f uv;
};
static_assert(sizeof(ParticleQuadVertex) == 36, "the interleaved layout of channels 1 | 2 | 4 | 8");

struct ParticleQuadSettings
{
    // ParticleRenderer::RenderMode.
    int mode = 0;
    // Simulation space to camera space.
    Matrix4x4f toCamera;
    // The camera's velocity in the simulation space, and its share taken
    // off the particles' before stretching.
    Vector3f cameraVelocity = Vector3f(0, 0, 0);
    float cameraVelocityScale = 0;
    float lengthScale = 2.0f;
    float velocityScale = 0;
    // The largest half-visible size at camera depth z: sizeLimit for an
    // orthographic camera, -z * sizeLimit for a perspective one (sizeLimit
    // is then the fraction of the viewport width at depth 1).
    float sizeLimit = 0;
    bool orthographic = false;
    // The quad's axes in the simulation space for the flat and upright modes.
    Vector3f axisA = Vector3f(0, 0, 1);
    Vector3f axisB = Vector3f(1, 0, 0);
    const Rectf* uvRects = nullptr;
    int uvRectCount = 0;
    float cycles = 1.0f;
    bool swapRedBlue = false;
};

// The atlas frame a particle shows: frame 0 at birth, running through the
// rectangles "cycles" times as the energy falls to 0. The life fraction is
// clamped to 0..1 (a start energy of 0 counts as 1) and the frame wraps as a
// signed value, so -1 is the last frame.
int ParticleUVFrame(int rectCount, float cycles, float energy, float startEnergy);

// Writes 4 * count vertices.
void WriteParticleQuads(const ParticleQuadSettings& settings, const Particle* particles, size_t count,
                        ParticleQuadVertex* out);

// Orders the records far to near as seen through toCamera (ascending camera
// z, rotation only) by an in-place gnome sort, so that the nearly sorted
// order of the last frame costs one pass. Returns the number of swaps.
size_t SortParticlesBackToFront(const Matrix4x4f& toCamera, ParticleArray& particles);
