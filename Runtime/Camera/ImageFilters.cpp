#include "Runtime/Camera/ImageFilters.h"

#include <algorithm>

#include "Runtime/Camera/Camera.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Utilities/LogAssert.h"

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
    m_Filters.erase(std::remove(m_Filters.begin(), m_Filters.end(), filter), m_Filters.end());
}

bool ImageFilters::Contains(const ImageFilter& filter) const
{
    return std::find(m_Filters.begin(), m_Filters.end(), filter) != m_Filters.end();
}

void ImageFilters::Prepare()
{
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
    // Filters may leave the chain from inside their call: walk a copy and
    // call only those still in the chain.
    const std::vector<ImageFilter> filters = m_Filters;
    for (size_t i = 0; i < filters.size(); ++i)
    {
        if (!Contains(filters[i]))
            continue;
        size_t last = filters.size();
        while (last > i + 1 && !Contains(filters[last - 1]))
            --last;
        RenderTexture* destination = target;
        if (i + 1 != last)
        {
            if (spare == nullptr)
                spare = GetFilterTempBuffer(false);
            destination = spare;
        }
        filters[i].render(filters[i].behaviour, source, destination);
        std::swap(source, spare);
    }
    RenderBufferManager& buffers = GetRenderBufferManager();
    if (source != nullptr && source != target)
        buffers.ReleaseTempBuffer(source);
    if (spare != nullptr && spare != target)
        buffers.ReleaseTempBuffer(spare);
    m_Intermediate = nullptr;
}

void ImageFilters::ReleaseIntermediate()
{
    if (m_Intermediate != nullptr)
        GetRenderBufferManager().ReleaseTempBuffer(m_Intermediate);
    m_Intermediate = nullptr;
}

void ImageFilters::DrawFullScreenQuad(bool flipped)
{
    GfxDevice& device = GetGfxDevice();
    const float vb = flipped ? 1.0f : 0.0f, vt = flipped ? 0.0f : 1.0f;
    device.ImmediateBegin(kPrimitiveQuads);
    const float corners[4][4] = {{0, 0, 0, vb}, {0, 1, 0, vt}, {1, 1, 1, vt}, {1, 0, 1, vb}};
    for (const auto& c : corners)
    {
        device.ImmediateColor(1, 1, 1, 1);
        device.ImmediateTexCoordAll(c[2], c[3]);
        device.ImmediateVertex(c[0], c[1], 0.1f);
    }
    device.ImmediateEnd();
}

void ImageFilters::Blit(RenderTexture* source, RenderTexture* destination, Material* material, int pass)
{
    if (material == nullptr)
        return;
    RenderTexture::SetActive(destination);
    bool flipped = false;
    if (source != nullptr)
    {
        static const FastPropertyName kMainTex("_MainTex");
        if (material->HasProperty(kMainTex))
            material->SetTexture(kMainTex, source);
        flipped = source->GetTexelSizeY() < 0.0f;
    }
    SavedMatrixState saved;
    LoadUnitOrtho(-1.0f, 100.0f, false);
    const int passes = material->GetPassCount();
    if (pass == -1)
    {
        for (int i = 0; i < passes; ++i)
        {
            material->SetPass(i);
            DrawFullScreenQuad(flipped);
        }
    }
    else if (pass < 0 || pass >= passes)
    {
        ErrorString("Invalid pass number for Graphics.Blit");
    }
    else
    {
        material->SetPass(pass);
        DrawFullScreenQuad(flipped);
    }
}
