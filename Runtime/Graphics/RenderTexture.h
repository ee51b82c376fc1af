#pragma once
// A texture cameras and image filters draw into: a colour and a depth
// surface made on the device when it is first created or made active, and
// frozen in size and format from then until it is released. One render
// texture (or the screen) is active at a time.

#include <vector>

#include "Runtime/Graphics/Texture.h"

struct RenderSurface;

// RenderTexture::SetActive flags.
enum
{
    kRenderTextureKeepViewport = 1,
};

class RenderTexture : public Texture
{
    DECLARE_OBJECT_CLASS(RenderTexture, Texture, 84)
    DECLARE_OBJECT_SERIALIZE()
public:
    RenderTexture(BaseAllocator* allocator, ObjectCreationMode mode);
    ~RenderTexture() override;

    void Awake(AwakeFromLoadMode mode) override;

    int GetDimension() const override { return m_IsCubemap ? 4 : 2; }
    bool ExtractImage(const ImageReference&, int) const override { return false; }
    int GetDataWidth() const override { return m_Width; }
    int GetDataHeight() const override { return m_Height; }
    bool HasMipMap() const override { return m_MipMap; }
    void Reupload() override {}
    void ApplySettings() override;

    // Makes the surfaces; false, with a logged reason unless render
    // textures are off, when the device could not.
    bool Create();
    void Release();
    bool IsCreated() const { return m_ColorSurface != nullptr || m_DepthSurface != nullptr; }

    // Null is the screen. Flags bit 0 keeps the viewport. False when the
    // target did not change.
    static bool SetActive(RenderTexture* texture, int face = 0, int flags = 0);
    static RenderTexture* GetActive();
    static void ReleaseAll();
    static void SetEnabled(bool enabled);

    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }
    int GetColorFormat() const { return m_ColorFormat; }
    int GetDepthFormat() const { return m_DepthFormat; }
    bool GetMipMap() const { return m_MipMap; }
    bool GetIsCubemap() const { return m_IsCubemap; }
    bool GetIsPowerOfTwo() const { return m_IsPowerOfTwo; }
    void SetWidth(int width);
    void SetHeight(int height);
    void SetColorFormat(int format);
    void SetDepthFormat(int format);
    void SetMipMap(bool mipMap);
    void SetCubemap(bool cubeMap);
    void SetPowerOfTwo(bool powerOfTwo);

    // A rectangle of the current frame buffer into the colour surface.
    void GrabPixels(int x, int y, int width, int height);
    void UpdateTexelSize();
    static void SetGlobalTextureProperty(RenderTexture* texture, const char* propertyName);

    RenderSurface* GetColorSurface() const { return m_ColorSurface; }
    RenderSurface* GetDepthSurface() const { return m_DepthSurface; }

private:
    void DestroySurfaces();

    int m_Width;
    int m_Height;
    int m_ColorFormat;
    int m_DepthFormat;
    bool m_IsPowerOfTwo;
    bool m_IsCubemap;
    bool m_MipMap;
    TextureID m_SecondaryTexID;
    RenderSurface* m_ColorSurface;
    RenderSurface* m_DepthSurface;
    int m_ColorSurfaceBytes;
    int m_DepthSurfaceBytes;
    bool m_DepthTextureFlag;
    bool m_InList;
};

// Every awakened render texture (tests, level loading).
const std::vector<RenderTexture*>& GetAllRenderTextures();
