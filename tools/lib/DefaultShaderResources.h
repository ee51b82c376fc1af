#pragma once
// The shaders and the default material of the built-in resources file
// "nivex default resources": our own fixed-function "VertexLit" and
// "Diffuse", the blits' copy shader, the flare and halo shaders, the GUI
// textures' "Internal-GUITexture.shader" and the immediate-mode GUI's
// "Internal-GUITextureClip.shader", "Internal-GUITextureClipText.shader" and
// "Internal-GUITextureBlit.shader" at the local IDs the built-in table gives
// their file names, and "Default-Diffuse.mat" using the diffuse shader.

#include <cstdint>
#include <string>

class SerializedFileWriter;

enum : int32_t
{
    kVertexLitShaderLocalID = 6,
    kDiffuseShaderLocalID = 7,
    kBlitCopyShaderLocalID = 66,
    kFlareShaderLocalID = 102,
    kHaloShaderLocalID = 105,
    kDefaultDiffuseMaterialLocalID = 10302,
    kGUITextureShaderLocalID = 9002,
    kGUITextureClipShaderLocalID = 9000,
    kGUITextureClipTextShaderLocalID = 9001,
    kGUITextureBlitShaderLocalID = 9003,
};

extern const char* const kVertexLitShaderText;
extern const char* const kDiffuseShaderText;
// The copy of full-screen blits: the texture as it is, no depth.
extern const char* const kBlitCopyShaderText;
extern const char* const kGUITextureShaderText;
// The lens flares' and halos' shaders: additive, no depth write, the quads'
// vertex colours times the flare texture or the halo falloff.
extern const char* const kFlareShaderText;
extern const char* const kHaloShaderText;
// The immediate-mode GUI's clip, clip-text and blit shaders.
extern const char* const kGUITextureClipShaderText;
extern const char* const kGUITextureClipTextShaderText;
extern const char* const kGUITextureBlitShaderText;

// Adds the shaders and the material to writer; false when one cannot
// be written.
bool AddDefaultShaderResources(SerializedFileWriter& writer);
