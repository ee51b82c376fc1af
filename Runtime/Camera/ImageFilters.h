#pragma once
// Each camera's chain of full-screen filters. With filters the camera
// renders into an intermediate texture; afterwards every filter is called
// with a source and a destination, ping-ponging between two temporary
// buffers, the last one writing the camera's target (null: the screen).
// Also the full-screen quads of blits. Main thread only.

#include <vector>

#include "Runtime/Math/Vector2.h"

class Material;

class RenderTexture;
class Texture;

struct ImageFilter
{
    typedef void (*RenderFunction)(void* behaviour, RenderTexture* source, RenderTexture* destination);
    typedef int (*OrderFunction)(void* behaviour);

    void* behaviour = nullptr;
    RenderFunction render = nullptr;
    OrderFunction order = nullptr;

    bool operator==(const ImageFilter& o) const
    {
        return behaviour == o.behaviour && render == o.render && order == o.order;
    }
};

class ImageFilters
{
public:
    // After the last entry whose key is not above the new one's: equal keys
    // keep their order of addition.
    void AddImageFilter(const ImageFilter& filter);
    void RemoveImageFilter(const ImageFilter& filter);
    bool IsEmpty() const { return m_Filters.empty(); }
    const std::vector<ImageFilter>& GetFilters() const { return m_Filters; }

    // Before the camera renders: takes the intermediate texture.
    void Prepare();
    // After the render loop. A filter that leaves the chain while the walk
    // runs is not called; its source passes on to the next one.
    void DoRender(RenderTexture* target);
    RenderTexture* GetIntermediateTexture() const { return m_Intermediate; }
    // Gives back an intermediate texture DoRender did not use (a render
    // whose filters did not run).
    void ReleaseIntermediate();

    // The source may be any texture (a render texture, an image, a cube
    // map); null leaves the material's "_MainTex" as it is.
    // Pass -1 draws every pass; a pass outside the material's logs and draws nothing.
    static void Blit(Texture* source, RenderTexture* destination, Material* material, int pass);
    // Every pass of the built-in copy material.
    static void BlitCopy(Texture* source, RenderTexture* destination);
    // Every pass, texture unit k sampling at offsets[k] source texels; the
    // material's "_BlurOffsets" is (offsets[0], 0, 1 when flipped).
    static void BlitMultiTap(Texture* source, RenderTexture* destination, Material* material,
                             const Vector2f* offsets, int count);
    // The full-screen quad in unit coordinates; v runs top to bottom when flipped.
    static void DrawFullScreenQuad(bool flipped);

private:
    bool Contains(const ImageFilter& filter) const;

    std::vector<ImageFilter> m_Filters;
    RenderTexture* m_Intermediate = nullptr;
};

// Filters run only with render textures and image-effect support.
bool ImageFiltersAvailable();
// A temporary buffer of the current camera's pixel size.
RenderTexture* GetFilterTempBuffer(bool withDepth);
// The copy material of BlitCopy, made once from "Internal-BlitCopy.shader";
// null when the built-in resources lack it.
Material* GetBlitCopyMaterial();
// Deletes the helper objects rendering keeps for the process (the copy
// material, the static batches' identity transform); at quit and tear-down.
void ReleaseRenderingHelperObject();
