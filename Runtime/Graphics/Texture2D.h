#pragma once
// A texture that keeps its image data in memory: one or more images of one
// size and format, each with an optional mip chain (level 0 first, bottom
// row first), uploaded to the device also when its size is not a power of
// two. Textures read on the loading thread queue themselves and the main
// thread uploads them while it integrates loaded objects.

#include <cstdint>
#include <vector>

#include "Runtime/GfxDevice/Image.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Math/Color.h"

// Whether scripts may read the screen back into textures: 1 at start; the
// downloads code clears it when it loads an image from a source that may not
// be read back.
uint8_t GetScreenReadPermission();
void SetScreenReadPermission(uint8_t allowed);

class Texture2D : public Texture
{
    DECLARE_OBJECT_CLASS(Texture2D, Texture, 28)
    DECLARE_OBJECT_SERIALIZE()
public:
    enum InitFlags
    {
        kMipMapFlag = 1 << 0,
        // Keep the device textures (and their uploaded flags) while the data is replaced.
        kKeepDeviceTexturesFlag = 1 << 2,
    };
    // Sides InitTexture accepts.
    enum { kMaxTextureSide = 10000 };

    Texture2D(BaseAllocator* allocator, ObjectCreationMode mode);
    ~Texture2D() override;

    int GetDimension() const override { return 2; }
    bool ExtractImage(const ImageReference& destination, int imageIndex) const override;
    int GetDataWidth() const override { return m_Width; }
    int GetDataHeight() const override { return m_Height; }
    TextureID GetTextureID() const override { return m_UnscaledTextureUploaded ? m_UnscaledTexID : m_TexID; }
    int GetGLWidth() const override { return m_GLWidth; }
    int GetGLHeight() const override { return m_GLHeight; }
    void ApplySettings() override;
    bool HasMipMap() const override { return m_MipMap; }
    void Reupload() override;

    void Awake(AwakeFromLoadMode mode) override;
    void ThreadAwake() override;
    void Reset() override;

    virtual void UploadTexture(bool force);
    virtual int GetTextureFormat() const { return m_TextureFormat; }
    // Refused calls (bad size or format, too much data) change nothing.
    virtual bool InitTexture(int width, int height, int format, int flags = kMipMapFlag, int imageCount = 1);
    // Rebuilds the mip chains and uploads.
    virtual void UpdateImageData();
    virtual void UploadWithoutMipRebuild();

    // A view of one level of one image; false (empty view) without data or for a compressed format.
    bool GetImageReference(ImageReference* image, int imageIndex = 0, int mipLevel = 0) const;
    int CountDataMipmaps() const;
    int CountGLMipmaps() const;
    void RebuildMipMap();

    uint8_t* GetRawImageData(int imageIndex = 0) const;

    // Texel access of scripts and cameras: on the kept image data, never
    // uploading; each misuse is logged and changes nothing. Cube maps pass
    // the face as the image.
    // The data exists; else logged (not readable, or readable without data).
    bool CheckHasPixelData() const;
    // Level 0; opaque white on failure. Coordinates wrap by the wrap mode.
    ColorRGBAf GetPixel(int image, int x, int y) const;
    ColorRGBAf GetPixelBilinear(int image, float u, float v) const;
    void SetPixel(int image, int x, int y, const ColorRGBAf& colour);
    // Blocks of one level, bottom row first; an image out of range is refused.
    bool GetPixels(int x, int y, int width, int height, int mipLevel, ColorRGBAf* colours, int image = 0) const;
    void SetPixels(int x, int y, int width, int height, int arrayLength, const ColorRGBAf* colours, int mipLevel,
                   int image = 0);
    // New zero-filled data of that size and format; nothing is uploaded.
    bool Resize(int width, int height, int format, bool mipMaps);
    // The current render target's rectangle into the image at (destX, destY);
    // parts outside the target or the image are cut off.
    void ReadPixels(int image, int x, int y, int width, int height, int destX, int destY, bool flip,
                    bool rebuildMipMaps);
    bool EncodeToPNG(std::vector<uint8_t>& bytes) const;
    int GetImageCount() const { return m_ImageCount; }
    int GetCompleteImageSize() const { return m_CompleteImageSize; }
    // The texture ID holding the scaled copy of a texture whose size is not a
    // power of two (what texture environments bind); the padded copy has its own.
    TextureID GetScaledTextureID() const { return m_TexID; }
    TextureID GetPaddedTextureID() const { return m_UnscaledTexID; }
    bool IsUploaded() const { return m_TextureUploaded; }
    bool IsPaddedCopyUploaded() const { return m_UnscaledTextureUploaded; }
    bool IsPowerOfTwo() const { return m_PowerOfTwo; }
    bool GetIsReadable() const { return m_IsReadable; }
    void SetIsReadable(bool readable) { m_IsReadable = readable; }
    bool GetReadAllowed() const { return m_ReadAllowed; }
    void SetReadAllowed(bool allowed) { m_ReadAllowed = allowed; }
    void SetIsUnreloadable(bool unreloadable) { m_IsUnreloadable = unreloadable; }
    int GetLightmapFormat() const { return m_LightmapFormat; }

    // Main thread: uploads what the loading thread queued. Up to 512 KiB the
    // queue is released before the uploads, above it is held until they are done.
    static void UploadPendingTextures();
    // Whether a thread other than the caller holds the pending-upload queue.
    static bool IsPendingUploadQueueLockedElsewhere();
    static size_t CountPendingUploads();

protected:
    // Deletes the device textures that were uploaded and clears their flags.
    void DestroyDeviceTextures();
    void FreeImageData();
    // Allocates bytes plus the spare texel of uncompressed formats, zero-filled.
    bool AllocateImageData(size_t bytes);
    void UpdateDerivedSizes();
    // Whether the fields describe data of the size held; a read texture that fails is kept without data.
    bool ImageDataMatchesFields(uint64_t dataBytes) const;
    bool ExtractLevel(const ImageReference& destination, int imageIndex, bool scaled) const;
    void UploadPaddedCopy(bool force);

    uint8_t* m_TexData;
    int m_Width;
    int m_Height;
    int m_TextureFormat;
    int m_CompleteImageSize;
    TextureID m_UnscaledTexID;
    int m_ImageCount;
    int m_TextureDimension;
    int m_LightmapFormat;
    int m_GLWidth;
    int m_GLHeight;
    bool m_MipMap;
    bool m_PowerOfTwo;
    bool m_TextureUploaded;
    bool m_UnscaledTextureUploaded;
    bool m_IsReadable;
    bool m_ReadAllowed;
    bool m_IsUnreloadable;
};
