#pragma once
// The particle part of the built-in resources file: our additive particle
// shader "Particle Add.shader", a generated soft round texture
// "Default-Particle.psd" and the material "Default-Particle.mat" drawing the
// one with the other. The writer and the rendering tests build them through
// the same function.

#include <cstdint>

class Material;
class SerializedFileWriter;
class Shader;
class Texture2D;

enum : int32_t
{
    kParticleAddShaderLocalID = 200,
    kDefaultParticleTextureLocalID = 10300,
    kDefaultParticleMaterialLocalID = 10301,
};

extern const char* const kParticleAddShaderText;

// The side of the generated texture.
const int kDefaultParticleTextureSize = 32;

struct DefaultParticleResources
{
    Shader* shader = nullptr;
    Texture2D* texture = nullptr;
    Material* material = nullptr;
};

// New objects (the texture uploaded when a device exists); the caller deletes
// them with DeleteDefaultParticleResources.
DefaultParticleResources MakeDefaultParticleResources();
void DeleteDefaultParticleResources(DefaultParticleResources& resources);

// Adds the three to writer at their built-in IDs; false when one cannot be
// written or the shader does not run on the device.
bool AddDefaultParticleResources(SerializedFileWriter& writer);
