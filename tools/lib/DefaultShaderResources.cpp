/*
 * Holds the built-in shaders as ShaderLab source text and turns them into objects of the resources
 * file. AddDefaultShaderResources builds a Shader from each text through NewShader, creates the
 * default material from the diffuse one, and hands them all to the writer under fixed local IDs.
 * IDs are mapped before any object is added, and the temporary objects are deleted at the end,
 * whether or not adding them worked. The immediate-mode GUI shaders share their render state and
 * their last texture stage through two macros, which are undefined after use.
 */
#include "tools/lib/DefaultShaderResources.h"

#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "tools/lib/SerializedFileWriter.h"

// Lit per vertex, with _Color as both the diffuse and the ambient material colour. DOUBLE makes a
// light level of 0.5 show the texture unchanged: a texel of 0.6 lit at 0.5 gives 0.6 * 0.5 * 2 =
// 0.6. Alpha is not doubled and takes _Color's alpha through the constant, since the part after
// the comma sets alpha alone.
const char* const kVertexLitShaderText =
    "Shader \"VertexLit\" {\n"
    "Properties {\n"
    "  _Color (\"Main Color\", Color) = (1,1,1,1)\n"
    "  _MainTex (\"Base (RGB)\", 2D) = \"white\" { }\n"
    "}\n"
    "SubShader {\n"
    "  Pass {\n"
    "    Material { Diffuse [_Color] Ambient [_Color] }\n"
    "    Lighting On\n"
    "    SetTexture [_MainTex] { constantColor [_Color] combine texture * primary DOUBLE, texture * constant }\n"
    "  }\n"
    "}\n"
    "}\n";

// The pass computes the same as VertexLit's, but its LightMode tag limits it to vertex-lit
// rendering. The Fallback line names the shader declared as "VertexLit" in the text above, so the
// two names must stay equal.
const char* const kDiffuseShaderText =
    "Shader \"Diffuse\" {\n"
    "Properties {\n"
    "  _Color (\"Main Color\", Color) = (1,1,1,1)\n"
    "  _MainTex (\"Base (RGB)\", 2D) = \"white\" { }\n"
    "}\n"
    "SubShader {\n"
    "  Tags { \"RenderType\" = \"Opaque\" }\n"
    "  Pass {\n"
    "    Tags { \"LightMode\" = \"Vertex\" }\n"
    "    Material { Diffuse [_Color] Ambient [_Color] }\n"
    "    Lighting On\n"
    "    SetTexture [_MainTex] { constantColor [_Color] combine texture * primary DOUBLE, texture * constant }\n"
    "  }\n"
    "}\n"
    "Fallback \"VertexLit\"\n"
    "}\n";

// There is no Blend, so the source replaces the target, alpha included. Depth test, culling and
// fog are off because each could drop or tint part of the copied image.
const char* const kBlitCopyShaderText =
    "Shader \"Hidden/BlitCopy\" {\n"
    "Properties {\n"
    "  _MainTex (\"Texture\", 2D) = \"white\" { }\n"
    "}\n"
    "SubShader {\n"
    "  Pass {\n"
    "    ZTest Always Cull Off ZWrite Off Fog { Mode Off }\n"
    "    SetTexture [_MainTex] { combine texture }\n"
    "  }\n"
    "}\n"
    "Fallback Off\n"
    "}\n";

// Blended, texture times vertex colour doubled: the default tint (0.5, 0.5,
// 0.5, 0.5) shows a texture as it is.
const char* const kGUITextureShaderText =
    "Shader \"Hidden/Internal-GUITexture\" {\n"
    "Properties {\n"
    "  _MainTex (\"Texture\", 2D) = \"white\" { }\n"
    "}\n"
    "SubShader {\n"
    "  Tags { \"Queue\" = \"Overlay\" }\n"
    "  Lighting Off Cull Off ZTest Always ZWrite Off Fog { Mode Off }\n"
    "  Blend SrcAlpha OneMinusSrcAlpha\n"
    "  Pass {\n"
    "    BindChannels { Bind \"vertex\", vertex Bind \"color\", color Bind \"texcoord\", texcoord }\n"
    "    SetTexture [_MainTex] { combine texture * primary DOUBLE, texture * primary DOUBLE }\n"
    "  }\n"
    "}\n"
    "}\n";

// Blend One One adds the colour without looking at alpha, so black texels leave the screen as it
// is and flares need no sorting among themselves. ZTest Always draws them over nearer geometry
// too. _FlareTexture is not listed as a property, so its value has to come from outside the
// material.
const char* const kFlareShaderText =
    "Shader \"Hidden/Internal-Flare\" {\n"
    "SubShader {\n"
    "  Tags { \"Queue\" = \"Overlay\" \"IgnoreProjector\" = \"True\" }\n"
    "  Pass {\n"
    "    ZWrite Off ZTest Always Cull Off Lighting Off Fog { Mode Off }\n"
    "    Blend One One\n"
    "    BindChannels { Bind \"vertex\", vertex Bind \"color\", color Bind \"texcoord\", texcoord }\n"
    "    SetTexture [_FlareTexture] { combine texture * primary }\n"
    "  }\n"
    "}\n"
    "}\n";

// Differs from the flare shader in two ways. No ZTest is given, so the default test applies and
// nearer geometry hides a halo; and "texture alpha" multiplies the vertex colour by the falloff's
// alpha channel, so the colour channels of _HaloFalloff have no effect.
const char* const kHaloShaderText =
    "Shader \"Hidden/Internal-Halo\" {\n"
    "SubShader {\n"
    "  Tags { \"Queue\" = \"Transparent\" \"IgnoreProjector\" = \"True\" }\n"
    "  Pass {\n"
    "    ZWrite Off Cull Off Lighting Off Fog { Mode Off }\n"
    "    Blend One One\n"
    "    BindChannels { Bind \"vertex\", vertex Bind \"color\", color Bind \"texcoord\", texcoord }\n"
    "    SetTexture [_HaloFalloff] { combine primary * texture alpha }\n"
    "  }\n"
    "}\n"
    "}\n";

// The immediate-mode GUI's shaders: blended, no depth, and each ends on a
// stage that multiplies alpha by the clip texture, whose coordinates are
// generated from the GUI pixel position through "_GUIClipTextureMatrix".
#define NIVEX_GUI_CLIP_STATE \
    "  Tags { \"Queue\" = \"Overlay\" }\n" \
    "  Lighting Off Cull Off ZTest Always ZWrite Off Fog { Mode Off }\n" \
    "  Blend SrcAlpha OneMinusSrcAlpha\n"
// Has to be the last stage of a pass, because "previous" is the result of the stage before it.
// Colour passes through and only alpha is scaled: where the clip texture's alpha is 0, the
// SrcAlpha blend leaves the screen pixel unchanged.
#define NIVEX_GUI_CLIP_STAGE \
    "    SetTexture [_GUIClipTexture] { matrix [_GUIClipTextureMatrix] combine previous, previous * texture }\n"

// Texture times vertex colour.
const char* const kGUITextureClipShaderText =
    "Shader \"Hidden/Internal-GUITextureClip\" {\n"
    "Properties {\n"
    "  _MainTex (\"Texture\", 2D) = \"white\" { }\n"
    "}\n"
    "SubShader {\n" NIVEX_GUI_CLIP_STATE
    "  Pass {\n"
    "    BindChannels { Bind \"vertex\", vertex Bind \"color\", color Bind \"texcoord\", texcoord }\n"
    "    SetTexture [_MainTex] { combine texture * primary, texture * primary }\n" NIVEX_GUI_CLIP_STAGE
    "  }\n"
    "}\n"
    "}\n";

// The text colour with the font texture's alpha.
const char* const kGUITextureClipTextShaderText =
    "Shader \"Hidden/Internal-GUITextureClipText\" {\n"
    "Properties {\n"
    "  _MainTex (\"Font Texture\", 2D) = \"white\" { }\n"
    "  _Color (\"Text Color\", Color) = (1,1,1,1)\n"
    "}\n"
    "SubShader {\n" NIVEX_GUI_CLIP_STATE
    "  Pass {\n"
    "    BindChannels { Bind \"vertex\", vertex Bind \"texcoord\", texcoord }\n"
    "    SetTexture [_MainTex] { constantColor [_Color] combine constant, constant * texture }\n" NIVEX_GUI_CLIP_STAGE
    "  }\n"
    "}\n"
    "}\n";

// Texture times vertex colour, opaque before the clip.
const char* const kGUITextureBlitShaderText =
    "Shader \"Hidden/Internal-GUITextureBlit\" {\n"
    "Properties {\n"
    "  _MainTex (\"Texture\", 2D) = \"white\" { }\n"
    "}\n"
    "SubShader {\n" NIVEX_GUI_CLIP_STATE
    "  Pass {\n"
    "    BindChannels { Bind \"vertex\", vertex Bind \"color\", color Bind \"texcoord\", texcoord }\n"
    "    SetTexture [_MainTex] { constantColor (1,1,1,1) combine texture * primary, constant }\n" NIVEX_GUI_CLIP_STAGE
    "  }\n"
    "}\n"
    "}\n";

#undef NIVEX_GUI_CLIP_STATE
#undef NIVEX_GUI_CLIP_STAGE

namespace
{
// Returns a new object that the caller must delete. The name set here is the file name; the name
// in the shader's own text is a separate one.
Shader* NewShader(const char* fileName, const char* text)
{
    Shader* shader = Object::Produce<Shader>();
    shader->Reset();
    shader->SetName(fileName);
    shader->SetScript(text);
    return shader;
}
} // namespace

bool AddDefaultShaderResources(SerializedFileWriter& writer)
{
    // VertexLit is built before Diffuse, whose text names it as fallback.
    Shader* vertexLit = NewShader("Normal-VertexLit.shader", kVertexLitShaderText);
    Shader* diffuse = NewShader("Normal-Diffuse.shader", kDiffuseShaderText);
    // Instance IDs exist only in this run, so references between stored objects need local IDs:
    // the material's reference to the diffuse shader becomes 7. The mapping therefore precedes the
    // AddObject calls.
    writer.MapReference(vertexLit->GetInstanceID(), 0, kVertexLitShaderLocalID);
    writer.MapReference(diffuse->GetInstanceID(), 0, kDiffuseShaderLocalID);
    Shader* blitCopy = NewShader("Internal-BlitCopy.shader", kBlitCopyShaderText);
    writer.MapReference(blitCopy->GetInstanceID(), 0, kBlitCopyShaderLocalID);
    Shader* guiTexture = NewShader("Internal-GUITexture.shader", kGUITextureShaderText);
    writer.MapReference(guiTexture->GetInstanceID(), 0, kGUITextureShaderLocalID);
    Shader* flare = NewShader("Internal-Flare.shader", kFlareShaderText);
    Shader* halo = NewShader("Internal-Halo.shader", kHaloShaderText);
    Shader* guiClip = NewShader("Internal-GUITextureClip.shader", kGUITextureClipShaderText);
    Shader* guiClipText = NewShader("Internal-GUITextureClipText.shader", kGUITextureClipTextShaderText);
    Shader* guiBlit = NewShader("Internal-GUITextureBlit.shader", kGUITextureBlitShaderText);
    writer.MapReference(guiClip->GetInstanceID(), 0, kGUITextureClipShaderLocalID);
    writer.MapReference(guiClipText->GetInstanceID(), 0, kGUITextureClipTextShaderLocalID);
    writer.MapReference(guiBlit->GetInstanceID(), 0, kGUITextureBlitShaderLocalID);
    Material* material = Material::CreateFromShader(diffuse, 0);
    material->SetName("Default-Diffuse.mat");
    // A shader the device cannot run makes the result false, but the objects are still added and
    // deleted below.
    bool written = vertexLit->IsSupported() && diffuse->IsSupported() && blitCopy->IsSupported() &&
                   guiTexture->IsSupported() && flare->IsSupported() && halo->IsSupported();
    written = written && guiClip->IsSupported() && guiClipText->IsSupported() && guiBlit->IsSupported();
    // AddObject stands left of &&, so it is called even when written is already false.
    written = writer.AddObject(kGUITextureClipShaderLocalID, *guiClip) && written;
    written = writer.AddObject(kGUITextureClipTextShaderLocalID, *guiClipText) && written;
    written = writer.AddObject(kGUITextureBlitShaderLocalID, *guiBlit) && written;
    written = writer.AddObject(kGUITextureShaderLocalID, *guiTexture) && written;
    written = writer.AddObject(kFlareShaderLocalID, *flare) && written;
    written = writer.AddObject(kHaloShaderLocalID, *halo) && written;
    written = writer.AddObject(kVertexLitShaderLocalID, *vertexLit) && written;
    written = writer.AddObject(kDiffuseShaderLocalID, *diffuse) && written;
    written = writer.AddObject(kBlitCopyShaderLocalID, *blitCopy) && written;
    written = writer.AddObject(kDefaultDiffuseMaterialLocalID, *material) && written;
    // The material is deleted before the diffuse shader it was made from. WriteDefaultResources
    // saves the file only after this function has returned, so the writer must not need these
    // objects once AddObject is done.
    DeleteObject(material);
    DeleteObject(blitCopy);
    DeleteObject(diffuse);
    DeleteObject(vertexLit);
    DeleteObject(guiTexture);
    DeleteObject(halo);
    DeleteObject(flare);
    DeleteObject(guiClip);
    DeleteObject(guiClipText);
    DeleteObject(guiBlit);
    return written;
}
