/*
 * Builds an additive shader, a generated soft round texture and a material drawing with both, and
 * can store the three in a resources file. MakeDefaultParticleResources creates the material last,
 * because it is made from the shader and then given the texture. AddDefaultParticleResources
 * builds a temporary set, maps its instance IDs to the built-in local IDs, adds the objects to the
 * writer and deletes the set again.
 */
#include "tools/lib/DefaultParticleResources.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "tools/lib/SerializedFileWriter.h"

// Texture times vertex colour, added onto what is there by its alpha; seen
// from both sides, drawn after the opaque scene without writing depth.
const char* const kParticleAddShaderText =
    "Shader \"Particles/Additive\" {\n"
    "Properties {\n"
    "  _MainTex (\"Particle Texture\", 2D) = \"white\" { }\n"
    "}\n"
    "SubShader {\n"
    "  Tags { \"Queue\" = \"Transparent\" }\n"
    "  Pass {\n"
    "    Blend SrcAlpha One\n"
    "    Cull Off Lighting Off ZWrite Off\n"
    "    BindChannels { Bind \"Vertex\", vertex Bind \"Color\", color Bind \"TexCoord\", texcoord }\n"
    "    SetTexture [_MainTex] { combine texture * primary }\n"
    "  }\n"
    "}\n"
    "}\n";

namespace
{
// 1 at the centre falling smoothly to 0 at the rim, in every channel.
void FillSoftRound(uint8_t* texels, int size)
{
    // Texel indices run from 0 to size - 1, so the centre falls between the middle texels: 15.5
    // for size 32, with radius 16.
    const float centre = 0.5f * float(size - 1);
    const float radius = 0.5f * float(size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
        {
            const float dx = float(x) - centre, dy = float(y) - centre;
            // Corners lie beyond the radius (21.9 away at size 32) and clamp to 0. The smoothstep
            // below flattens both ends of the ramp; the four middle texels, 0.71 away, become 254.
            float v = std::max(0.0f, 1.0f - std::sqrt(dx * dx + dy * dy) / radius);
            v = v * v * (3.0f - 2.0f * v);
            const uint8_t byte = uint8_t(v * 255.0f + 0.5f);
            std::fill(texels, texels + 4, byte);
            texels += 4;
        }
}
} // namespace

DefaultParticleResources MakeDefaultParticleResources()
{
    DefaultParticleResources r;
    r.shader = Object::Produce<Shader>();
    r.shader->Reset();
    r.shader->SetName("Particle Add.shader");
    r.shader->SetScript(kParticleAddShaderText);

    r.texture = Object::Produce<Texture2D>();
    r.texture->Reset();
    r.texture->SetName("Default-Particle.psd");
    // FillSoftRound writes four bytes per texel, so it depends on the RGBA32 format chosen here.
    if (r.texture->InitTexture(kDefaultParticleTextureSize, kDefaultParticleTextureSize, kTexFormatRGBA32, 0, 1))
    {
        FillSoftRound(r.texture->GetRawImageData(0), kDefaultParticleTextureSize);
        r.texture->UpdateImageData();
    }
    // Clamped: the rim stays dark when filtering reaches the edge texels.
    r.texture->GetSettings().m_WrapMode = 1;

    r.material = Material::CreateFromShader(r.shader, 0);
    r.material->SetName("Default-Particle.mat");
    r.material->SetTexture(FastPropertyName("_MainTex"), r.texture);
    return r;
}

void DeleteDefaultParticleResources(DefaultParticleResources& r)
{
    // The material goes first because it refers to the other two.
    DeleteObject(r.material);
    DeleteObject(r.texture);
    DeleteObject(r.shader);
    r = DefaultParticleResources();
}

bool AddDefaultParticleResources(SerializedFileWriter& writer)
{
    DefaultParticleResources r = MakeDefaultParticleResources();
    // Mapped before the first AddObject, so that the material's references to shader and texture
    // can be written as local IDs.
    writer.MapReference(r.shader->GetInstanceID(), 0, kParticleAddShaderLocalID);
    writer.MapReference(r.texture->GetInstanceID(), 0, kDefaultParticleTextureLocalID);
    writer.MapReference(r.material->GetInstanceID(), 0, kDefaultParticleMaterialLocalID);
    bool written = r.shader->IsSupported();
    written = writer.AddObject(kParticleAddShaderLocalID, *r.shader) && written;
    written = writer.AddObject(kDefaultParticleTextureLocalID, *r.texture) && written;
    written = writer.AddObject(kDefaultParticleMaterialLocalID, *r.material) && written;
    DeleteDefaultParticleResources(r);
    return written;
}
