#pragma once
// Textures no asset provides, made in memory once the device exists: plain
// colours, the grey ramp, the flat normal map, the halo fall-off, the light
// attenuation lookup and the default texture of each dimension. Hidden, never
// saved, alive until the process ends.

#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class Texture2D;

// Creates them all and binds them to the device's built-in texture
// environments; later calls return at once.
void InitializeBuiltinTextures();
Texture2D* GetBuiltinWhiteTexture();
Texture2D* GetBuiltinHaloTexture();
Texture2D* GetBuiltinAttenuationTexture();
TextureID GetBuiltinBlackTextureID();
// The default of dimensions 0-5 (none for 0, 1 and, on this device, 3 and 4).
TextureID GetDefaultTextureForDimension(int dimension);

// The lights' fall-off the attenuation lookup holds, by normalized squared
// distance (distance^2 / range^2): 1 / (1 + 25 x), faded linearly to 0
// between 0.8^2 and 1, and 0 beyond 1.
float LightAttenuationCurve(float x);

// Destroys them and lets InitializeBuiltinTextures run again (tests that
// create and destroy devices).
void ReleaseBuiltinTexturesForTests();

// Fill rules: called for every texel, row by row.
typedef void (*BuiltinTexelFill)(Texture2D& texture, uint8_t* texel, int x, int y, int width, int height);
Texture2D* CreateBuiltinTexture2D(int width, int height, int format, BuiltinTexelFill fill);
