/*
 * Builds small procedural textures at startup and hands them to the renderer as shared fallbacks
 * and lookup tables. InitializeBuiltinTextures creates each one through a common factory, fills
 * its texels with a callback, uploads it, then binds it to named texture environments or stores
 * its ID in file statics. The getters only read those statics, so before initialization they work
 * with zero IDs. The release function deletes whatever the factory recorded and clears the
 * statics, after which initialization can run again.
 */
#include "Runtime/Graphics/BuiltinTextures.h"

#include <cstring>
#include <vector>

#include "External/zelvik/Library/ShaderLookups.h"
#include "External/zelvik/Library/TexEnv.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Cubemap.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/Texture3D.h"

namespace
{
const int kBuiltinHideFlags = 13;

bool s_Initialized = false;
// Instance IDs of every texture made by NewBuiltinTexture; the release function walks this list to
// delete them.
std::vector<int> s_Created;
int s_WhiteTexture = 0;
int s_HaloTexture = 0;
int s_AttenuationTexture = 0;
TextureID s_BlackTextureID = 0;
// Indexed by the kTexDim constants. An entry stays 0 when its dimension was not created, for
// example 3D on a device without volume textures.
TextureID s_DefaultTextures[6] = {};

// Returns an object with no image storage yet, so the caller must still call InitTexture, fill the
// pixels and upload. The ID is recorded right after creation, which puts every texture made here
// under the release function's control.
template <class T>
T* NewBuiltinTexture()
{
    T* texture = Object::Produce<T>();
    s_Created.push_back(texture->GetInstanceID());
    texture->Reset();
    texture->Awake(kInstantiateOrCreateFromCodeAwakeFromLoad);
    texture->SetHideFlags(kBuiltinHideFlags);
    texture->GetSettings().m_Aniso = 0;
    return texture;
}

// Points every listed name at the same texture. A name without a builtin index, or an index
// without a texture environment, is skipped and the rest are still bound.
void BindToBuiltinTexEnvs(Texture2D& texture, std::initializer_list<const char*> names)
{
    for (const char* name : names)
    {
        int index = -1;
        if (!GetBuiltinTexEnvParamIndex(name, index))
            continue;
        if (Zelvik::TexEnv* texEnv = Zelvik::GetBuiltinTexEnvAt(index))
            texEnv->SetTexture(&texture);
    }
}

Texture2D* MakeClamped(Texture2D* texture)
{
    texture->GetSettings().m_WrapMode = kTexWrapClamp;
    texture->ApplySettings();
    return texture;
}

// The colour is a template argument, so each instantiation is a stateless function with the common
// fill signature. It writes four bytes and therefore suits only four-byte formats.
template <uint8_t R, uint8_t G, uint8_t B, uint8_t A>
void FillColour(Texture2D&, uint8_t* texel, int, int, int, int)
{
    texel[0] = R;
    texel[1] = G;
    texel[2] = B;
    texel[3] = A;
}

// Writes the column number into all four channels, alpha included. memset keeps only the low byte,
// so the ramp runs 0 to 255 once only if the width is 256.
void FillGreyRamp(Texture2D&, uint8_t* texel, int x, int, int, int)
{
    std::memset(texel, x, 4);
}

// Radial falloff, 1 - r², from the centre texel. At 64x64, texel (32, 32) gives 255, (48, 32) has
// r² = 0.25 and gives 191, and the corners lie beyond radius 1 and are cut to 0, since a negative
// value must not reach the unsigned cast.
void FillHalo(Texture2D&, uint8_t* texel, int x, int y, int width, int height)
{
    const float dx = float(x - width / 2) / float(width / 2);
    const float dy = float(y - height / 2) / float(height / 2);
    const float r2 = dx * dx + dy * dy;
    *texel = r2 > 1.0f ? 0 : uint8_t((1.0f - r2) * 255.0f + 0.5f);
}

void FillAttenuation8(Texture2D&, uint8_t* texel, int x, int, int width, int)
{
    *texel = uint8_t(LightAttenuationCurve(float(x) / float(width)) * 255.0f + 0.5f);
}

void FillAttenuation16(Texture2D&, uint8_t* texel, int x, int, int width, int)
{
    const uint16_t value = uint16_t(LightAttenuationCurve(float(x) / float(width)) * 65535.0f + 0.5f);
    // The texel pointer is a byte pointer, so the 16-bit value is copied in native byte order
    // without an aliasing or alignment problem.
    std::memcpy(texel, &value, 2);
}

// Same steps as CreateBuiltinTexture2D, but with a fixed two-byte step per texel, matching fills
// that write a 16-bit value.
Texture2D* CreateBuiltinTexture16(int width, int height, int format, BuiltinTexelFill fill)
{
    Texture2D* texture = NewBuiltinTexture<Texture2D>();
    texture->InitTexture(width, height, format, 0, 1);
    uint8_t* texel = texture->GetRawImageData();
    for (int y = 0; y < height && texel != nullptr; ++y)
        for (int x = 0; x < width; ++x, texel += 2)
            fill(*texture, texel, x, y, width, height);
    texture->UpdateImageData();
    return texture;
}
} // namespace

float LightAttenuationCurve(float x)
{
    // The fade starts at the single-precision square of 0.8 (0.64000005).
    const float fadeStart = 0.8f * 0.8f;
    // Expects x of zero or more; x = 0 gives full intensity, 1.
    const float a = 1.0f / (1.0f + 25.0f * x);
    if (x < fadeStart)
        return a;
    if (x > 1.0f)
        return 0.0f;
    // Scales the curve linearly from full at fadeStart to zero at 1, so it meets both neighbouring
    // ranges without a jump. For x = 0.82 the factor is about 0.5 and a is about 0.0465, giving
    // roughly 0.023.
    return a * (1.0f - (x - fadeStart) / (1.0f - fadeStart));
}

Texture2D* CreateBuiltinTexture2D(int width, int height, int format, BuiltinTexelFill fill)
{
    Texture2D* texture = NewBuiltinTexture<Texture2D>();
    texture->InitTexture(width, height, format, 0, 1);
    const int bytes = GetBytesFromTextureFormat(format);
    uint8_t* texel = texture->GetRawImageData();
    // Rows are filled in order with no padding between them. Without pixel memory the loop is
    // skipped, and the texture is still returned.
    for (int y = 0; y < height && texel != nullptr; ++y)
        for (int x = 0; x < width; ++x, texel += bytes)
            fill(*texture, texel, x, y, width, height);
    texture->UpdateImageData();
    return texture;
}

void InitializeBuiltinTextures()
{
    if (s_Initialized)
        return;
    // Set before any texture is made, so a repeated call returns early instead of creating and
    // binding a second set.
    s_Initialized = true;
    const GraphicsCaps& caps = GetGraphicsCaps();

    BindToBuiltinTexEnvs(*CreateBuiltinTexture2D(4, 4, kTexFormatRGBA32, FillColour<127, 127, 255, 127>), {"bump"});
    Texture2D* white = CreateBuiltinTexture2D(4, 4, kTexFormatRGBA32, FillColour<255, 255, 255, 255>);
    BindToBuiltinTexEnvs(*white, {"white"});
    s_WhiteTexture = white->GetInstanceID();
    Texture2D* black = CreateBuiltinTexture2D(4, 4, kTexFormatRGBA32, FillColour<0, 0, 0, 0>);
    BindToBuiltinTexEnvs(*black, {"black", "lightmap", "nivex_Lightmap", "nivex_LightmapInd"});
    s_BlackTextureID = black->GetTextureID();
    BindToBuiltinTexEnvs(*CreateBuiltinTexture2D(4, 4, kTexFormatRGBA32, FillColour<255, 0, 0, 0>), {"red"});
    BindToBuiltinTexEnvs(*CreateBuiltinTexture2D(4, 4, kTexFormatRGBA32, FillColour<127, 127, 127, 127>),
                         {"gray", "grey"});
    BindToBuiltinTexEnvs(*MakeClamped(CreateBuiltinTexture2D(256, 2, kTexFormatRGBA32, FillGreyRamp)),
                         {"grayscaleRamp", "greyscaleRamp"});
    s_HaloTexture = MakeClamped(CreateBuiltinTexture2D(64, 64, kTexFormatAlpha8, FillHalo))->GetInstanceID();
    // The 16-bit format keeps the dim tail of the curve: the last texel, x = 1023/1024, stores 7
    // of 65535, while the 8-bit version rounds it to 0.
    Texture2D* attenuation = caps.SupportsTextureFormat(kTexFormatExtra16)
                                 ? CreateBuiltinTexture16(1024, 1, kTexFormatExtra16, FillAttenuation16)
                                 : CreateBuiltinTexture2D(1024, 1, kTexFormatAlpha8, FillAttenuation8);
    s_AttenuationTexture = MakeClamped(attenuation)->GetInstanceID();

    Texture2D* default2D = CreateBuiltinTexture2D(16, 16, kTexFormatRGBA32, FillColour<128, 128, 128, 128>);
    s_DefaultTextures[kTexDim2D] = default2D->GetTextureID();
    s_DefaultTextures[kTexDimAny] = default2D->GetTextureID();
    if (caps.has3DTextures)
    {
        Texture3D* volume = NewBuiltinTexture<Texture3D>();
        if (volume->InitTexture(1, 1, kTexFormatRGBA32, 0, 1))
            std::memset(volume->GetRawImageData(), 128, 4);
        volume->UploadTexture(false);
        s_DefaultTextures[kTexDim3D] = volume->GetTextureID();
    }
    if (caps.hasCubeMaps)
    {
        Cubemap* cube = NewBuiltinTexture<Cubemap>();
        // One RGBA32 texel for each of the six faces, hence 4 * 6 bytes of mid grey.
        if (cube->InitTexture(1, 1, kTexFormatRGBA32, 0))
            std::memset(cube->GetRawImageData(), 128, 4 * 6);
        cube->UploadTexture(false);
        s_DefaultTextures[kTexDimCUBE] = cube->GetTextureID();
    }
}

Texture2D* GetBuiltinWhiteTexture()
{
    return dynamic_pptr_cast<Texture2D>(InstanceIDToObjectIfLoaded(s_WhiteTexture));
}

Texture2D* GetBuiltinHaloTexture()
{
    return dynamic_pptr_cast<Texture2D>(InstanceIDToObjectIfLoaded(s_HaloTexture));
}

// Looks the object up by ID on each call, so no texture pointer is kept here.
Texture2D* GetBuiltinAttenuationTexture()
{
    return dynamic_pptr_cast<Texture2D>(InstanceIDToObjectIfLoaded(s_AttenuationTexture));
}

TextureID GetBuiltinBlackTextureID()
{
    return s_BlackTextureID;
}

TextureID GetDefaultTextureForDimension(int dimension)
{
    // Dimensions outside the table yield 0, the same value as an entry that was never filled.
    return dimension >= 0 && dimension < 6 ? s_DefaultTextures[dimension] : 0;
}

void ReleaseBuiltinTexturesForTests()
{
    for (int instanceID : s_Created)
        DeleteObjectByInstanceID(instanceID);
    s_Created.clear();
    s_Initialized = false;
    s_WhiteTexture = s_HaloTexture = s_AttenuationTexture = 0;
    s_BlackTextureID = 0;
    for (TextureID& texture : s_DefaultTextures)
        texture = 0;
}
