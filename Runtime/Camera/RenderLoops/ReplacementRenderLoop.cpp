/*
 * Collects one entry per drawable material slot of the visible list, then sorts the entries and
 * draws them with the replacement shader's passes. RenderWithReplacementShader takes the view
 * matrix from the render manager's current camera, AddReplacementEntry picks the subshader or
 * drops the slot, and DrawReplacementEntries does all device work. The entries hold plain pointers
 * to slots, materials and the shader, so these must stay alive until the draw returns.
 */
#include "Runtime/Camera/RenderLoops/ReplacementRenderLoop.h"

#include <algorithm>

#include "External/zelvik/Library/IntShader.h"
#include "External/zelvik/Library/ShaderLookups.h"
#include "External/zelvik/Library/ShaderTags.h"
#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/SetWorldMatrix.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"

void AddReplacementEntry(std::vector<ReplacementEntry>& entries, Material* material, Shader* shader, bool noTag,
                         int tagID, SceneSlot* slot, float viewDepth, int materialIndex)
{
    // The fallback is chosen before the tag test, so with a tag a slot without a material is
    // matched by the default material's own shader.
    if (material == nullptr)
        material = GetDefaultReplacementMaterial();
    if (material == nullptr || shader == nullptr)
        return;
    int subShader = 0;
    if (!noTag)
    {
        Shader* own = material->GetShader();
        Zelvik::IntShader* ownShader = own != nullptr ? own->GetIntShader() : nullptr;
        // The value stays -1 both when the material has no usable shader and when its shader lacks
        // the tag; either way the slot is left out.
        const int value = ownShader != nullptr ? ownShader->GetTag(tagID, true) : -1;
        if (value == -1)
            return;
        subShader = shader->GetSubShaderWithTagValue(tagID, value);
        if (subShader == -1)
            return;
    }
    entries.push_back({viewDepth, subShader, material, slot, shader, materialIndex});
}

void DrawReplacementEntries(const Matrix4x4f& viewMatrix, std::vector<ReplacementEntry>& entries)
{
    // Grouping by subshader comes first, depth second. View-space z is negative in front of the
    // camera, so of two entries at -2 and -10 in one subshader, the one at -2 is drawn first.
    // Entries equal in both keys have no fixed order.
    std::sort(entries.begin(), entries.end(), [](const ReplacementEntry& a, const ReplacementEntry& b) {
        if (a.subShaderIndex != b.subShaderIndex)
            return a.subShaderIndex < b.subShaderIndex;
        return a.viewDepth > b.viewDepth;
    });
    GfxDevice& device = GetGfxDevice();
    device.SetViewMatrix(viewMatrix);
    static const int kScale = FastPropertyName("nivex_Scale").index;
    for (const ReplacementEntry& entry : entries)
    {
        BaseRenderer& renderer = *entry.slot->node->renderer;
        // Written again for each entry, ahead of its custom properties, so a value left by an
        // earlier draw doesn't carry over.
        if (Vector4f* scale = Zelvik::GetBuiltinVector(kScale))
            *scale = Vector4f(0, 0, 0, 1);
        renderer.ApplyCustomProperties(entry.materialIndex);
        const int passes = entry.shader->GetPassCount(entry.subShaderIndex);
        for (int pass = 0; pass < passes; ++pass)
        {
            const ChannelAssigns* channels =
                entry.material->SetPassWithShader(pass, entry.shader, entry.subShaderIndex);
            // Without channels there is nothing to feed the geometry with, so this pass is skipped
            // while the entry's later passes still run.
            if (channels == nullptr)
                continue;
            SetWorldMatrixAndFlags(entry.slot->worldMatrix, entry.slot->transformType);
            renderer.Render(renderer.GetSubsetIndex(entry.materialIndex), *channels);
        }
    }
}

void RenderWithReplacementShader(const VisibleSlotList& visibleList, Shader* shader, const std::string& tag)
{
    RenderManager* manager = GetRenderManagerPtr();
    Camera* camera = manager != nullptr ? manager->GetCurrentCamera() : nullptr;
    if (camera == nullptr || shader == nullptr)
        return;
    const bool noTag = tag.empty();
    const int tagID = noTag ? -1 : Zelvik::GetShaderTagID(tag);
    const Matrix4x4f viewMatrix = camera->GetWorldToCameraMatrix();
    std::vector<ReplacementEntry> entries;
    // Only a starting capacity: 400 visible slots reserve 100 entries, and the vector grows when
    // more are added.
    entries.reserve(visibleList.size() / 4);
    for (SceneSlot* slot : visibleList)
    {
        if (slot == nullptr || slot->node == nullptr)
            continue;
        BaseRenderer& renderer = *slot->node->renderer;
        // Measured once per object, so all its material slots share one depth.
        const float viewDepth = viewMatrix.MultiplyPoint3(slot->node->worldAABB.m_Center).z;
        const int count = renderer.GetMaterialCount();
        for (int i = 0; i < count; ++i)
            AddReplacementEntry(entries, renderer.GetMaterial(i), shader, noTag, tagID, slot, viewDepth, i);
    }
    DrawReplacementEntries(viewMatrix, entries);
}
