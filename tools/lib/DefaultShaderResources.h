#pragma once
// The shaders and the default material of the built-in resources file
// "nivex default resources": our own fixed-function "VertexLit" and
// "Diffuse" at the local IDs the built-in table gives their file names, and
// "Default-Diffuse.mat" using the diffuse shader, the GUI textures'
// "Internal-GUITexture.shader" and the immediate-mode GUI's
// "Internal-GUITextureClip.shader", "Internal-GUITextureClipText.shader" and
// "Internal-GUITextureBlit.shader".

#include <cstdint>
#include <string>

class SerializedFileWriter;

enum : int32_t
{
    kVertexLitShaderLocalID = 6,
    kDiffuseShaderLocalID = 7,
    kDefaultDiffuseMaterialLocalID = 10302,
    kGUITextureShaderLocalID = 9002,
    kGUITextureClipShaderLocalID = 9000,
    kGUITextureClipTextShaderLocalID = 9001,
    kGUITextureBlitShaderLocalID = 9003,
};

extern const char* const kVertexLitShaderText;
extern const char* const kDiffuseShaderText;
extern const char* const kGUITextureShaderText;
// The immediate-mode GUI's clip, clip-text and blit shaders.
extern const char* const kGUITextureClipShaderText;
extern const char* const kGUITextureClipTextShaderText;
extern const char* const kGUITextureBlitShaderText;

// Adds the shaders and the material to writer; false when one cannot
// be written.
bool AddDefaultShaderResources(SerializedFileWriter& writer);
