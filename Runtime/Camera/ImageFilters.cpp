/*
 * Runs a camera's ordered filter chain over its picture and draws the textured quads that blits
 * are made of. Prepare takes the intermediate buffer before rendering; DoRender then passes the
 * picture from filter to filter and releases the buffers, while ReleaseIntermediate is the way out
 * when the chain did not run. The static blits share one setup step that selects the target, binds
 * the source and loads a unit projection. They use no chain state, and DoRender itself falls back
 * on the copy blit when the last picture did not land in the target.
 */
#include "Runtime/Camera/ImageFilters.h"

#include <algorithm>
#include <optional>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// Made on the first copy blit and kept until ReleaseRenderingHelperObject.
Material* s_BlitCopyMaterial = nullptr;
const int kBlitCopyHideFlags = 13;

// The blit's first steps: the destination made active, the source bound as
// "_MainTex", the device matrices saved and the unit square's loaded; the
// matrices come back when it goes.
struct BlitSetup
{
    BlitSetup(Texture* source, RenderTexture* destination, Material& material)
    {
        RenderTexture::SetActive(destination);
        if (source != nullptr)
        {
            // Looked up per blit: the name registry numbers names afresh
            // when the shader library restarts.
            const FastPropertyName mainTex("_MainTex");
            if (material.HasProperty(mainTex))
                material.SetTexture(mainTex, source);
            // A negative texel height marks a texture stored upside down; the quads then swap
            // their v coordinates to keep the picture upright.
            flipped = source->GetTexelSizeY() < 0.0f;
        }
        saved.emplace();
        LoadUnitOrtho(-1.0f, 100.0f, false);
    }
    // After the target is set: the matrices of that target come back.
    std::optional<SavedMatrixState> saved;
    bool flipped = false;
};
} // namespace

Material* GetBlitCopyMaterial()
{
    // A missing shader is not remembered, so each later call looks for it again.
    if (s_BlitCopyMaterial == nullptr)
    {
        Shader* shader = ResourceManager::GetBuiltinResource<Shader>("Internal-BlitCopy.shader");
        if (shader == nullptr)
            return nullptr;
        s_BlitCopyMaterial = Material::CreateFromShader(shader, kBlitCopyHideFlags);
    }
    return s_BlitCopyMaterial;
}

void ReleaseRenderingHelperObject()
{
    if (s_BlitCopyMaterial != nullptr)
        DeleteObject(s_BlitCopyMaterial);
    // Cleared so that a later GetBlitCopyMaterial builds a new material and does not return the
    // deleted one.
    s_BlitCopyMaterial = nullptr;
    Renderer::DestroyStaticBatchIdentityTransform();
}

bool ImageFiltersAvailable()
{
    return RenderTexturesAvailable() && GetGraphicsCaps().npotRenderTextures != 0;
}

RenderTexture* GetFilterTempBuffer(bool withDepth)
{
    return GetRenderBufferManager().GetTempBuffer(-1, -1, withDepth ? 2 : 0, kRenderTextureFormatARGB32, false,
                                                  false);
}

void ImageFilters::AddImageFilter(const ImageFilter& filter)
{
    const int key = filter.order != nullptr ? filter.order(filter.behaviour) : 0;
    auto position = m_Filters.begin();
    // The search runs from the back and stops at the first key not above the new one. With keys 0,
    // 1, 1, 3 a new 1 goes in at index 3, behind its equals. If every key is higher, the position
    // stays at the front. A filter without an order function counts as key 0.
    for (auto it = m_Filters.end(); it != m_Filters.begin();)
    {
        --it;
        const int other = it->order != nullptr ? it->order(it->behaviour) : 0;
        if (other <= key)
        {
            position = it + 1;
            break;
        }
    }
    m_Filters.insert(position, filter);
}

void ImageFilters::RemoveImageFilter(const ImageFilter& filter)
{
    // Removes every equal entry, so a filter added twice leaves with one call; an absent filter
    // changes nothing.
    m_Filters.erase(std::remove(m_Filters.begin(), m_Filters.end(), filter), m_Filters.end());
}

bool ImageFilters::Contains(const ImageFilter& filter) const
{
    return std::find(m_Filters.begin(), m_Filters.end(), filter) != m_Filters.end();
}

void ImageFilters::Prepare()
{
    // The old pointer is overwritten without a release, so each Prepare has to be followed by
    // DoRender or ReleaseIntermediate before the next. With an empty chain it stays null, and
    // DoRender then does nothing.
    m_Intermediate = nullptr;
    if (ImageFiltersAvailable() && !m_Filters.empty())
        m_Intermediate = GetFilterTempBuffer(true);
}

void ImageFilters::DoRender(RenderTexture* target)
{
    if (!ImageFiltersAvailable() || m_Intermediate == nullptr)
        return;
    RenderTexture* source = m_Intermediate;
    RenderTexture* spare = nullptr;
    RenderTexture* written = m_Intermediate;
    // Filters may leave the chain from inside their call: walk a copy and
    // call only those still in the chain.
    const std::vector<ImageFilter> filters = m_Filters;
    for (size_t i = 0; i < filters.size(); ++i)
    {
        if (!Contains(filters[i]))
            continue;
        // One past the last filter still in the chain, worked out anew at each step because an
        // earlier call may have removed entries. With A, B, C where A removes C, B sees last = 2
        // at i = 1 and so writes the target directly.
        size_t last = filters.size();
        while (last > i + 1 && !Contains(filters[last - 1]))
            --last;
        RenderTexture* destination = target;
        if (i + 1 != last)
        {
            // Taken only when a further filter follows, so a single filter costs no second buffer.
            // It has no depth, unlike the intermediate the camera rendered into.
            if (spare == nullptr)
                spare = GetFilterTempBuffer(false);
            destination = spare;
        }
        filters[i].render(filters[i].behaviour, source, destination);
        written = destination;
        // The buffer just written becomes the next source. Three filters go intermediate to spare,
        // spare to intermediate, then intermediate to target.
        std::swap(source, spare);
    }
    // A filter that took a later one out of the chain wrote a spare buffer;
    // without filters left the picture is still in the intermediate. Either
    // way the last picture goes on to the target.
    if (written != target)
        BlitCopy(written, target);
    // The swaps may have left the two buffers in either variable, so both are released by the same
    // rule. The comparison with the target keeps the caller's texture from being released as a
    // temporary.
    RenderBufferManager& buffers = GetRenderBufferManager();
    if (source != nullptr && source != target)
        buffers.ReleaseTempBuffer(source);
    if (spare != nullptr && spare != target)
        buffers.ReleaseTempBuffer(spare);
    m_Intermediate = nullptr;
}

void ImageFilters::ReleaseIntermediate()
{
    // Harmless after DoRender has run its chain, which leaves the pointer null.
    if (m_Intermediate != nullptr)
        GetRenderBufferManager().ReleaseTempBuffer(m_Intermediate);
    m_Intermediate = nullptr;
}

void ImageFilters::DrawFullScreenQuad(bool flipped)
{
    GfxDevice& device = GetGfxDevice();
    const float vb = flipped ? 1.0f : 0.0f, vt = flipped ? 0.0f : 1.0f;
    device.ImmediateBegin(kPrimitiveQuads);
    // Each row is x, y, u, v. Flipping exchanges only the v values, so the corners and their
    // winding stay the same.
    const float corners[4][4] = {{0, 0, 0, vb}, {0, 1, 0, vt}, {1, 1, 1, vt}, {1, 0, 1, vb}};
    for (const auto& c : corners)
    {
        device.ImmediateColor(1, 1, 1, 1);
        device.ImmediateTexCoordAll(c[2], c[3]);
        // The depth of 0.1 lies inside the -1 to 100 range of the projection loaded by BlitSetup;
        // a direct caller has to provide a projection that covers the unit square.
        device.ImmediateVertex(c[0], c[1], 0.1f);
    }
    device.ImmediateEnd();
}

void ImageFilters::Blit(Texture* source, RenderTexture* destination, Material* material, int pass)
{
    // Returns before the setup, so without a material the active render texture is left as it was.
    if (material == nullptr)
        return;
    // The matrices come back when this object leaves scope, but the destination stays the active
    // render texture. An invalid pass number also changes the target, because it is checked
    // afterwards.
    BlitSetup setup(source, destination, *material);
    const int passes = material->GetPassCount();
    if (pass == -1)
    {
        for (int i = 0; i < passes; ++i)
        {
            material->SetPass(i);
            DrawFullScreenQuad(setup.flipped);
        }
    }
    else if (pass < 0 || pass >= passes)
    {
        ErrorString("Invalid pass number for Graphics.Blit");
    }
    else
    {
        material->SetPass(pass);
        DrawFullScreenQuad(setup.flipped);
    }
}

void ImageFilters::BlitCopy(Texture* source, RenderTexture* destination)
{
    Material* copy = GetBlitCopyMaterial();
    if (copy == nullptr)
    {
        ErrorString("Graphics.Blit: the built-in copy shader \"Internal-BlitCopy.shader\" is missing");
        return;
    }
    Blit(source, destination, copy, -1);
}

void ImageFilters::BlitMultiTap(Texture* source, RenderTexture* destination, Material* material,
                                const Vector2f* offsets, int count)
{
    if (material == nullptr)
        return;
    BlitSetup setup(source, destination, *material);
    const bool flipped = setup.flipped;
    float du = 0.0f, dv = 0.0f;
    if (source != nullptr)
    {
        // Offsets are in source texels, so they are scaled to texture coordinates: at a width of
        // 256 an offset of 2 moves u by 2/256, about 0.0078. Without a source the scale is 0 and
        // every unit samples the same point.
        du = 1.0f / float(source->GetDataWidth());
        dv = 1.0f / float(source->GetDataHeight());
    }
    const float vb = flipped ? 1.0f : 0.0f, vt = flipped ? 0.0f : 1.0f;
    // In a flipped source v runs the other way, so the y offset is negated to keep pointing in the
    // same direction of the picture.
    const float sign = flipped ? -1.0f : 1.0f;
    // Taps beyond the device's texture units are dropped. The offsets array must hold at least
    // count entries.
    const int units = std::min(count, GetGraphicsCaps().maxTexUnits);
    const FastPropertyName blurOffsets("_BlurOffsets");
    const Vector2f first = count > 0 ? offsets[0] : Vector2f(0.0f, 0.0f);
    GfxDevice& device = GetGfxDevice();
    const float corners[4][4] = {{0, 0, 0, vb}, {0, 1, 0, vt}, {1, 1, 1, vt}, {1, 0, 1, vb}};
    const int passes = material->GetPassCount();
    for (int pass = 0; pass < passes; ++pass)
    {
        // Set before SetPass, so that the pass is applied with the current offset in the material.
        material->SetColor(blurOffsets, ColorRGBAf(first.x, first.y, 0.0f, vb));
        material->SetPass(pass);
        device.ImmediateBegin(kPrimitiveQuads);
        for (const auto& c : corners)
        {
            device.ImmediateColor(1, 1, 1, 1);
            // Every unit's coordinate has to be given before the vertex call, which emits the
            // corner with the values set so far.
            for (int unit = 0; unit < units; ++unit)
                device.ImmediateTexCoord(unit, c[2] + offsets[unit].x * du, c[3] + sign * offsets[unit].y * dv);
            device.ImmediateVertex(c[0], c[1], 0.1f);
        }
        device.ImmediateEnd();
    }
}
