/*
 * Keeps the texels of all images in one calloc block and turns them into one or two device
 * textures. InitTexture or Transfer sets up the block and its fields, UpdateDerivedSizes works out
 * the power-of-two size, and UploadTexture sends the texels to the device. A power-of-two picture
 * goes out as stored; another size gets a scaled copy under m_TexID and a padded copy under
 * m_UnscaledTexID. A texture that is not readable loses its block after the upload, so Reupload
 * then has to read the object from its file again. Textures queued by ThreadAwake wait in lists
 * guarded by one mutex until UploadPendingTextures takes them.
 */
#include "Runtime/Graphics/Texture2D.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "Runtime/GfxDevice/CompressedTextureDecoding.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Math/PowerOfTwo.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/SerializeFlags.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfers.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/BaseAllocator.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

IMPLEMENT_OBJECT_CLASS(Texture2D)

namespace
{
// The queue the loading thread fills and the main thread uploads. Textures
// taken out for upload stay listed in s_Uploading until their turn, so a
// texture destroyed meanwhile is struck out instead of being used after it
// was freed.
Mutex& PendingUploadMutex()
{
    // Built on first use, so the mutex exists however early a thread or a static object asks for
    // it.
    static Mutex mutex;
    return mutex;
}
std::vector<Texture2D*> s_PendingUploads;
std::vector<Texture2D*> s_Uploading;

const int kPendingUploadBytesWithoutLock = 0x80000;

void StrikeOut(std::vector<Texture2D*>& list, Texture2D* texture)
{
    // The entry is overwritten with null and not erased: UploadPendingTextures walks its list by
    // index and may have released the lock, so positions must not shift. Readers of both lists
    // therefore have to expect null entries.
    std::replace(list.begin(), list.end(), texture, static_cast<Texture2D*>(nullptr));
}

// A packed chain of levels of one format as the device reads it: level k,
// max(width >> k, 1) x max(height >> k, 1), starts where the sizes of the
// levels before it end. The tail leaves room for whole compressed blocks,
// which can be more than a level's stored size.
struct LevelChain
{
    // Records where each level starts, then allocates all levels in one zero-filled block. With
    // four bytes a texel, 8 x 4 and four levels take 128, 32, 8 and 4 bytes, so the offsets are 0,
    // 128, 160 and 168. If the allocation fails, texels is null, and callers must check that
    // before they use Level.
    LevelChain(int width, int height, int format, int levels) : width(width), height(height), format(format)
    {
        size_t size = 0;
        size_t slack = size_t(GetBytesFromTextureFormat(format)) + 1;
        for (int k = 0; k < levels; ++k)
        {
            offsets.push_back(size);
            const int w = MipLevelSide(width, k);
            const int h = MipLevelSide(height, k);
            size += size_t(ImageSize(w, h, format));
            if (IsCompressedTextureFormat(format))
                slack = std::max(slack, size_t(CompressedBlockBytes(w, h, format)));
        }
        texels.reset(static_cast<uint8_t*>(std::calloc(size + slack, 1)));
    }
    // Returns a view into the chain's own block, valid only while the chain lives.
    ImageReference Level(int k) const
    {
        const int w = MipLevelSide(width, k);
        return ImageReference(w, MipLevelSide(height, k), GetRowBytesFromWidthAndFormat(w, format), format,
                              texels.get() + offsets[size_t(k)]);
    }

    // The block comes from calloc, so it has to go back through free; the default deleter of
    // unique_ptr would use delete.
    struct Free
    {
        void operator()(uint8_t* p) const { std::free(p); }
    };
    int width, height, format;
    std::vector<size_t> offsets;
    std::unique_ptr<uint8_t, Free> texels;
};

uint8_t s_ScreenReadPermission = 1;

// Sides of stored textures beyond what any device takes are refused as damaged.
const int kMaxStoredTextureSide = 16384;
} // namespace

uint8_t GetScreenReadPermission()
{
    return s_ScreenReadPermission;
}

void SetScreenReadPermission(uint8_t allowed)
{
    s_ScreenReadPermission = allowed;
}

Texture2D::Texture2D(BaseAllocator* allocator, ObjectCreationMode mode)
    : Texture(allocator, mode), m_TexData(nullptr), m_Width(0), m_Height(0), m_TextureFormat(kTexFormatARGB32),
      m_CompleteImageSize(0), m_UnscaledTexID(AllocateDeviceTextureID()), m_ImageCount(0), m_TextureDimension(0),
      m_LightmapFormat(0), m_GLWidth(0), m_GLHeight(0), m_MipMap(false), m_PowerOfTwo(true),
      m_TextureUploaded(false), m_UnscaledTextureUploaded(false), m_IsReadable(true), m_ReadAllowed(true),
      m_IsUnreloadable(false)
{
}

// The lists hold plain pointers, so this texture is struck out under the lock before its memory
// and device textures go. Otherwise the main thread could pick up a pointer to a destroyed object.
Texture2D::~Texture2D()
{
    {
        Mutex::AutoLock lock(PendingUploadMutex());
        StrikeOut(s_PendingUploads, this);
        StrikeOut(s_Uploading, this);
    }
    FreeImageData();
    DestroyDeviceTextures();
}

void Texture2D::Reset()
{
    Super::Reset();
    m_TextureSettings.Reset();
    m_LightmapFormat = 0;
}

void Texture2D::FreeImageData()
{
    std::free(m_TexData);
    m_TexData = nullptr;
}

bool Texture2D::AllocateImageData(size_t bytes)
{
    FreeImageData();
    // The added byte keeps the request above zero, so a texture with no texels still gets a
    // non-null block and null can stand for a failed allocation. The old data is gone even when
    // this fails. The format must be set before the call, because it decides the spare texel.
    const size_t spare = IsCompressedTextureFormat(m_TextureFormat) ? 0 : size_t(GetBytesFromTextureFormat(m_TextureFormat));
    m_TexData = static_cast<uint8_t*>(std::calloc(bytes + spare + 1, 1));
    return m_TexData != nullptr;
}

void Texture2D::DestroyDeviceTextures()
{
    GfxDevice* device = GetGfxDeviceIfExists();
    if (device != nullptr)
    {
        // Only names that have been uploaded are deleted, and the IDs themselves stay in the
        // fields. With the flags cleared below, the next upload counts as a first one under the
        // same names.
        if (m_TextureUploaded)
            device->DeleteTexture(m_TexID);
        if (m_UnscaledTextureUploaded)
            device->DeleteTexture(m_UnscaledTexID);
    }
    m_TextureUploaded = false;
    m_UnscaledTextureUploaded = false;
}

void Texture2D::UpdateDerivedSizes()
{
    // 100 x 50 gives a device size of 128 x 64, a texel size of 1/128 x 1/64 and m_PowerOfTwo
    // false. A side of 0 or less gets a texel size of 1, which avoids a division by zero. Call
    // this after each change of m_Width or m_Height.
    m_GLWidth = int(NextPowerOfTwo(uint32_t(std::max(m_Width, 0))));
    m_GLHeight = int(NextPowerOfTwo(uint32_t(std::max(m_Height, 0))));
    SetTexelSize(m_GLWidth > 0 ? 1.0f / float(m_GLWidth) : 1.0f, m_GLHeight > 0 ? 1.0f / float(m_GLHeight) : 1.0f);
    m_PowerOfTwo = ::IsPowerOfTwo(uint32_t(std::max(m_Width, 0))) && ::IsPowerOfTwo(uint32_t(std::max(m_Height, 0)));
}

bool Texture2D::InitTexture(int width, int height, int format, int flags, int imageCount)
{
    // The cast turns a negative width into a huge number, so one comparison covers both ends: -1
    // becomes 4294967295 and is refused. A side of 0 is accepted.
    if (uint32_t(width) > kMaxTextureSide || height < 0 || height > kMaxTextureSide)
    {
        ErrorStringObject("Texture has out of range widht / height", GetInstanceID());
        return false;
    }
    if (!IsValidTextureFormat(format))
    {
        ErrorStringObject("TextureFormat is invalid!", GetInstanceID());
        return false;
    }
    const bool mipMap = (flags & kMipMapFlag) != 0;
    const int64_t imageSize = mipMap ? int64_t(FullMipChainSize(width, height, format)) : int64_t(ImageSize(width, height, format));
    const int64_t spare = IsCompressedTextureFormat(format) ? 0 : GetBytesFromTextureFormat(format);
    // Computed in 64 bits, since several images can pass the 32-bit limit: six images of 10000 x
    // 10000 at four bytes a texel without mip maps need 2400000000 bytes, more than 2147483647,
    // and are refused. This refusal returns false without logging.
    const int64_t total = imageSize * int64_t(std::max(imageCount, 0));
    if (imageCount < 0 || total > std::numeric_limits<int32_t>::max() ||
        total + spare > std::numeric_limits<int32_t>::max())
        return false;
    // Every check has passed: only now are the old data and device textures given up.
    const size_t extra = size_t(spare) + 1;
    // The new block is allocated while the old one still exists, so a failure leaves the texture
    // as it was. Both are in memory for a moment.
    uint8_t* data = static_cast<uint8_t*>(std::calloc(size_t(total) + extra, 1));
    if (data == nullptr)
    {
        ErrorStringObject("Texture memory could not be allocated", GetInstanceID());
        return false;
    }
    FreeImageData();
    // When the flag keeps the device textures, their uploaded flags stay set too, so the next
    // UploadTexture(false) is passed on as an update and not as a first upload.
    if ((flags & kKeepDeviceTexturesFlag) == 0)
        DestroyDeviceTextures();
    m_TexData = data;
    m_TextureDimension = 2;
    m_Width = width;
    m_Height = height;
    m_TextureFormat = format;
    m_MipMap = mipMap;
    m_ImageCount = imageCount;
    m_CompleteImageSize = int(imageSize);
    UpdateDerivedSizes();
    return true;
}

uint8_t* Texture2D::GetRawImageData(int imageIndex) const
{
    if (m_TexData == nullptr || imageIndex < 0 || imageIndex >= m_ImageCount)
        return nullptr;
    // Images lie one after the other, each m_CompleteImageSize bytes long with its mip levels
    // included. The pointer is writable and goes stale when the data is replaced or freed.
    return m_TexData + size_t(imageIndex) * size_t(m_CompleteImageSize);
}

bool Texture2D::GetImageReference(ImageReference* image, int imageIndex, int mipLevel) const
{
    *image = ImageReference();
    uint8_t* data = GetRawImageData(imageIndex);
    if (data == nullptr || IsCompressedTextureFormat(m_TextureFormat) || mipLevel < 0 || mipLevel >= CountDataMipmaps())
        return false;
    // MipChainSize, given mipLevel as the number of levels, is the size of the levels in front of
    // the wanted one, which is its offset in the image. For 8 x 4 at four bytes a texel, level 2
    // starts at 128 + 32 = 160.
    const int width = MipLevelSide(m_Width, mipLevel);
    *image = ImageReference(width, MipLevelSide(m_Height, mipLevel), GetRowBytesFromWidthAndFormat(width, m_TextureFormat),
                            m_TextureFormat, data + MipChainSize(m_Width, m_Height, m_TextureFormat, mipLevel));
    return image->IsValid();
}

int Texture2D::CountDataMipmaps() const
{
    return m_MipMap ? MipLevelCount(m_Width, m_Height, 1) : 1;
}

int Texture2D::CountGLMipmaps() const
{
    // Can be one more than the stored levels: 100 x 50 holds 7, from 100 x 50 down to 1 x 1, while
    // its 128 x 64 device size needs 8. Code that fills device levels from stored ones must limit
    // the level index for this reason.
    return m_MipMap ? MipLevelCount(m_GLWidth, m_GLHeight, 1) : 1;
}

void Texture2D::RebuildMipMap()
{
    if (m_TexData == nullptr || !m_MipMap)
        return;
    if (IsCompressedTextureFormat(m_TextureFormat))
    {
        ErrorStringObject("Rebuilding mipmaps of compressed textures is not supported", GetInstanceID());
        return;
    }
    // Level 0 of each image is the source and the levels below it are overwritten, so anything
    // written into those by hand is lost.
    for (int i = 0; i < m_ImageCount; ++i)
        BuildMipChain(GetRawImageData(i), m_Width, m_Height, GetBytesFromTextureFormat(m_TextureFormat), m_TextureFormat);
}

void Texture2D::UpdateImageData()
{
    // The rebuild has to come first, because the upload reads the levels and may free them
    // afterwards. For a compressed texture with mip maps the rebuild logs an error and the upload
    // still goes ahead with the stored levels.
    RebuildMipMap();
    UploadTexture(false);
}

void Texture2D::UploadWithoutMipRebuild()
{
    // Sends the lower levels as they are stored, which keeps levels the caller has filled itself.
    UploadTexture(false);
}

bool Texture2D::ExtractImage(const ImageReference& destination, int imageIndex) const
{
    return ExtractLevel(destination, imageIndex, true);
}

bool Texture2D::ExtractLevel(const ImageReference& destination, int imageIndex, bool scaled) const
{
    const uint8_t* image = GetRawImageData(imageIndex);
    if (image == nullptr)
    {
        ErrorStringObject("Texture is not accessible.", GetInstanceID());
        return false;
    }
    // Picks the stored level nearest in size to the destination by comparing the powers of two of
    // the sides. For 100 x 50 into 32 x 16 both differences are 2 (7 - 5 and 6 - 4), so level 2,
    // 25 x 12, is the source. The smaller difference wins, so 32 x 64 reads level 0 and keeps its
    // full height. The clamp covers destinations larger than the texture and levels that are not
    // stored.
    const int levelX = HighestBit(NextPowerOfTwo(uint32_t(m_Width))) -
                       HighestBit(NextPowerOfTwo(uint32_t(std::max(destination.GetWidth(), 0))));
    const int levelY = HighestBit(NextPowerOfTwo(uint32_t(m_Height))) -
                       HighestBit(NextPowerOfTwo(uint32_t(std::max(destination.GetHeight(), 0))));
    const int level = std::clamp(std::min(levelX, levelY), 0, CountDataMipmaps() - 1);
    const int width = MipLevelSide(m_Width, level);
    const int height = MipLevelSide(m_Height, level);
    const uint8_t* texels = image + MipChainSize(m_Width, m_Height, m_TextureFormat, level);

    // Declared outside the branch because source may point into it until the blit is done.
    Image blocks;
    ImageReference source;
    if (IsCompressedTextureFormat(m_TextureFormat))
    {
        // Decoding writes whole blocks, so the target is rounded up and then clipped to the real
        // size. With 4 x 4 blocks, a 25 x 12 level is decoded into 28 x 12.
        blocks.ReformatImage(RoundUpToBlock(width), RoundUpToBlock(height), kTexFormatRGBA32, kBlitCopy);
        DecompressTextureBlocks(m_TextureFormat, width, height, texels, size_t(ImageSize(width, height, m_TextureFormat)),
                                blocks.GetWidth(), blocks.GetHeight(), blocks.GetImageData());
        source = ClipImage(blocks, 0, 0, width, height);
    }
    else
        source = ImageReference(width, height, GetRowBytesFromWidthAndFormat(width, m_TextureFormat), m_TextureFormat,
                                const_cast<uint8_t*>(texels));
    // Scaled stretches the level over the whole destination. Otherwise the texels keep their size,
    // and PadImageEdges gets the copied width and height to deal with the area beyond them.
    if (scaled)
        BlitImage(destination, source, kBlitFiltered);
    else
    {
        BlitImage(destination, source, kBlitCopy);
        PadImageEdges(destination, width, height);
    }
    return true;
}

void Texture2D::UploadTexture(bool force)
{
    if (m_TexData == nullptr)
    {
        ErrorStringObject("No Texture memory available to upload", GetInstanceID());
        return;
    }
    GfxDevice* device = GetGfxDeviceIfExists();
    // A texture without texels (a side of 0) has nothing the device could take.
    if (device == nullptr || m_Width <= 0 || m_Height <= 0)
        return;
    if (m_TextureDimension == 1)
        m_TextureDimension = 2;
    EnsureTextureID(m_TexID);
    const int masterLimit = GetMasterTextureLimit();
    // Read before m_TextureUploaded is set further down; afterwards the first upload could no
    // longer be told from an update.
    const bool firstUpload = force || !m_TextureUploaded;

    if (m_PowerOfTwo)
    {
        // Sets the texel size from the stored size again, replacing whatever SetTexelSize put
        // there since, such as a negative height.
        SetTexelSize(1.0f / float(std::max(m_Width, 1)), 1.0f / float(std::max(m_Height, 1)));
        device->UploadTexture2D(m_TexID, GetDimension(), m_TexData, m_Width, m_Height, m_TextureFormat,
                                CountGLMipmaps(), firstUpload, masterLimit, m_LightmapFormat);
        m_TextureSettings.Apply(m_TexID, GetDimension(), m_MipMap);
        m_TextureUploaded = true;
    }
    else
    {
        const int levels = CountGLMipmaps();
        // The filtered blit needs a format it can write texel by texel, so a compressed picture is
        // scaled as RGBA32. The padded copy keeps the compressed format.
        const int scaledFormat = IsCompressedTextureFormat(m_TextureFormat) ? int(kTexFormatRGBA32) : m_TextureFormat;
        LevelChain scaledCopy(m_GLWidth, m_GLHeight, scaledFormat, levels);
        if (scaledCopy.texels == nullptr)
        {
            // Returning here leaves the image data and the uploaded flags untouched, so the upload
            // can be tried again.
            ErrorStringObject("Texture memory could not be allocated", GetInstanceID());
            return;
        }
        for (int k = 0; k < levels; ++k)
            ExtractLevel(scaledCopy.Level(k), 0, true);
        device->UploadTexture2D(m_TexID, GetDimension(), scaledCopy.texels.get(), m_GLWidth, m_GLHeight, scaledFormat,
                                levels, firstUpload, masterLimit, m_LightmapFormat);
        m_TextureSettings.Apply(m_TexID, GetDimension(), m_MipMap);
        m_TextureUploaded = true;
        // Has to run before the image data is freed below, since it reads m_TexData again. Once it
        // succeeds, GetTextureID returns the padded copy.
        UploadPaddedCopy(force);
    }

    // From here on the device holds the only copy. GetRawImageData returns null, another
    // UploadTexture logs an error, and the zero size matches the missing data.
    if (!m_IsReadable)
    {
        FreeImageData();
        m_CompleteImageSize = 0;
    }
}

void Texture2D::UploadPaddedCopy(bool force)
{
    GfxDevice& device = GetGfxDevice();
    const int levels = CountGLMipmaps();
    LevelChain padded(m_GLWidth, m_GLHeight, m_TextureFormat, levels);
    // Without memory the padded copy is skipped and its flag stays as it was; if none was uploaded
    // before, GetTextureID goes on returning the scaled copy.
    if (padded.texels == nullptr)
        return;
    for (int k = 0; k < levels; ++k)
    {
        // Uncompressed levels are copied unscaled by ExtractLevel. Compressed ones are moved as
        // whole blocks, which avoids decoding them.
        if (!IsCompressedTextureFormat(m_TextureFormat))
        {
            ExtractLevel(padded.Level(k), 0, false);
            continue;
        }
        // The stored size of a compressed level can be less than its whole
        // blocks: the copy reads from a block-sized, zero-padded buffer.
        const int level = std::min(k, CountDataMipmaps() - 1);
        const int w = MipLevelSide(m_Width, level);
        const int h = MipLevelSide(m_Height, level);
        const size_t held = size_t(ImageSize(w, h, m_TextureFormat));
        std::vector<uint8_t> blocks(std::max(held, size_t(CompressedBlockBytes(w, h, m_TextureFormat))), 0);
        std::memcpy(blocks.data(), m_TexData + MipChainSize(m_Width, m_Height, m_TextureFormat, level), held);
        CopyCompressedBlockRows(m_TextureFormat, blocks.data(), w, h, padded.texels.get() + padded.offsets[size_t(k)],
                                MipLevelSide(m_GLWidth, k), MipLevelSide(m_GLHeight, k), true);
    }
    EnsureTextureID(m_UnscaledTexID);
    // Worked out before the flag is set on the next line; the other way round no upload would
    // count as the first.
    const bool firstUpload = force || !m_UnscaledTextureUploaded;
    m_UnscaledTextureUploaded = true;
    device.UploadTexture2D(m_UnscaledTexID, GetDimension(), padded.texels.get(), m_GLWidth, m_GLHeight, m_TextureFormat,
                           levels, firstUpload, GetMasterTextureLimit(), m_LightmapFormat);
    m_TextureSettings.Apply(m_UnscaledTexID, GetDimension(), m_MipMap);
}

void Texture2D::ApplySettings()
{
    // The settings belong to a device texture name, so the padded copy needs them as well, but
    // only once it has been uploaded.
    m_TextureSettings.Apply(m_TexID, GetDimension(), m_MipMap);
    if (m_UnscaledTextureUploaded)
        m_TextureSettings.Apply(m_UnscaledTexID, GetDimension(), m_MipMap);
    NotifyMipBiasChanged();
}

void Texture2D::Reupload()
{
    if (m_IsUnreloadable)
        return;
    if (m_TexData != nullptr || m_IsReadable)
    {
        // The device textures are deleted first, so the forced upload builds them anew with the
        // current master texture limit.
        DestroyDeviceTextures();
        UploadTexture(true);
        return;
    }
    // The texels were dropped after the upload, so they come from the file again. Reading also
    // overwrites m_TextureSettings, and the copy preserves values changed since loading.
    const GLTextureSettings settings = m_TextureSettings;
    if (PersistentManager* manager = PersistentManagerInstance())
        manager->RereadObjectFromFile(*this);
    m_TextureSettings = settings;
    ApplySettings();
}

void Texture2D::Awake(AwakeFromLoadMode mode)
{
    Super::Awake(mode);
    // Without data these two modes have nothing to upload, and returning here avoids the error
    // UploadTexture would log.
    if ((mode == kDefaultAwakeFromLoad || mode == kInstantiateOrCreateFromCodeAwakeFromLoad) && m_TexData == nullptr)
        return;
    // An asset bundle texture may already have been uploaded, for example through the pending
    // queue, and is not sent twice.
    if ((mode & kCreatedByAssetBundle) != 0 && m_TextureUploaded)
        return;
    UploadTexture(false);
}

void Texture2D::ThreadAwake()
{
    {
        // The lock ends with this block, before the sleep, so the main thread can take the queue
        // in the meantime.
        Mutex::AutoLock lock(PendingUploadMutex());
        s_PendingUploads.push_back(this);
    }
    Thread::SleepSeconds(0.001);
}

void Texture2D::UploadPendingTextures()
{
    Mutex& mutex = PendingUploadMutex();
    mutex.Lock();
    // Entries below first, if there are any, belong to a pass still in progress. This pass handles
    // those from first on and cuts the list back to first at the end.
    const size_t first = s_Uploading.size();
    s_Uploading.insert(s_Uploading.end(), s_PendingUploads.begin(), s_PendingUploads.end());
    s_PendingUploads.clear();
    // Counts one image per texture. Two textures of 200000 bytes give 400000 and release the lock
    // during uploads; three give 600000, above 524288, and keep it.
    int64_t bytes = 0;
    for (size_t i = first; i < s_Uploading.size(); ++i)
        if (s_Uploading[i] != nullptr)
            bytes += s_Uploading[i]->m_CompleteImageSize;
    const bool holdLock = bytes > kPendingUploadBytesWithoutLock;
    for (size_t i = first; i < s_Uploading.size(); ++i)
    {
        // The slot is read and cleared while the lock is held, so a texture struck out before its
        // turn is seen as null. The list is indexed anew each time because it can grow while the
        // lock is released.
        Texture2D* texture = s_Uploading[i];
        s_Uploading[i] = nullptr;
        if (!holdLock)
            mutex.Unlock();
        // A texture whose data is already gone is passed over, since UploadTexture would log an
        // error for it.
        if (texture != nullptr && texture->m_TexData != nullptr)
            texture->UploadTexture(false);
        if (!holdLock)
            mutex.Lock();
    }
    s_Uploading.resize(first);
    mutex.Unlock();
}

bool Texture2D::IsPendingUploadQueueLockedElsewhere()
{
    return PendingUploadMutex().IsLocked();
}

size_t Texture2D::CountPendingUploads()
{
    Mutex::AutoLock lock(PendingUploadMutex());
    // Destroyed textures leave null entries behind, so the size of the list would count too many.
    return size_t(std::count_if(s_PendingUploads.begin(), s_PendingUploads.end(),
                                [](Texture2D* texture) { return texture != nullptr; }));
}

bool Texture2D::ImageDataMatchesFields(uint64_t dataBytes) const
{
    // Negative values are refused first, so the casts to unsigned types below keep their value.
    if (m_Width < 0 || m_Height < 0 || m_Width > kMaxStoredTextureSide || m_Height > kMaxStoredTextureSide ||
        m_ImageCount < 0 || m_CompleteImageSize < 0)
        return false;
    if (m_Width == 0 || m_Height == 0)
        return dataBytes == 0;
    // Uploads read the first image whatever the count says.
    if (m_ImageCount < 1)
        return false;
    if (!IsValidTextureFormat(m_TextureFormat))
        return false;
    // Uncompressed levels in 64 bits: four floats a texel can pass 2^31 at the largest side.
    uint64_t chain = 0;
    const int levels = m_MipMap ? MipLevelCount(m_Width, m_Height, 1) : 1;
    for (int k = 0; k < levels; ++k)
    {
        const int w = MipLevelSide(m_Width, k);
        const int h = MipLevelSide(m_Height, k);
        chain += IsCompressedTextureFormat(m_TextureFormat)
                     ? uint64_t(ImageSize(w, h, m_TextureFormat))
                     : uint64_t(w) * uint64_t(h) * uint64_t(GetBytesFromTextureFormat(m_TextureFormat));
    }
    // The stored size may exceed the chain but not fall short of it, and all images must fit the
    // data. A 4 x 4 picture at four bytes a texel with mip maps needs 64 + 16 + 4 = 84 bytes, so
    // two images need at least 168. Both factors are below 2^31, so the product fits in 64 bits.
    return uint64_t(m_CompleteImageSize) >= chain && uint64_t(m_CompleteImageSize) * uint64_t(m_ImageCount) <= dataBytes;
}

template <class TransferFunction>
void Texture2D::Transfer(TransferFunction& transfer)
{
    TRANSFER_BASE_CLASS(transfer);
    transfer.Transfer(m_Width, "m_Width", kRecordedFieldFlag0x10);
    transfer.Transfer(m_Height, "m_Height", kRecordedFieldFlag0x10);
    transfer.Transfer(m_CompleteImageSize, "m_CompleteImageSize", kRecordedFieldFlag0x10);
    transfer.Transfer(m_TextureFormat, "m_TextureFormat", kRecordedFieldFlag0x1);
    transfer.Transfer(m_MipMap, "m_MipMap", kRecordedFieldFlag0x10);
    transfer.Transfer(m_IsReadable, "m_IsReadable");
    transfer.Transfer(m_ReadAllowed, "m_ReadAllowed", kRecordedFieldFlag0x10);
    // The three bools above can leave the position between boundaries; this realigns it for the
    // integers that follow.
    transfer.Align();
    transfer.Transfer(m_ImageCount, "m_ImageCount", kRecordedFieldFlag0x10);
    transfer.Transfer(m_TextureDimension, "m_TextureDimension", kRecordedFieldFlag0x1);
    transfer.Transfer(m_TextureSettings, "m_TextureSettings");
    transfer.Transfer(m_LightmapFormat, "m_LightmapFormat");

    uint32_t byteCount = 0;
    // Covers all images, and is 0 when the data was dropped after an upload. On reading, the
    // stored count replaces it.
    if constexpr (TransferFunction::IsWriting())
        byteCount = m_TexData != nullptr ? uint32_t(m_CompleteImageSize) * uint32_t(std::max(m_ImageCount, 0)) : 0;
    transfer.TransferTypeless(byteCount, "image data", kRecordedFieldFlag0x1);
    if constexpr (TransferFunction::IsReading())
    {
        // A texture read on the loading thread was never uploaded (it is
        // created there), so only a main-thread read has device textures to drop.
        if ((transfer.GetFlags() & kThreadedSerialization) != 0)
        {
            if (m_TextureUploaded || m_UnscaledTextureUploaded)
                AssertString("A texture read on the loading thread has device textures");
        }
        else
            DestroyDeviceTextures();
        // The block is sized by the stored byte count and not by the fields, so the read below
        // fits even when the two disagree. The fields have to be read before this, because the
        // format decides the spare texel.
        if (!AllocateImageData(byteCount))
            byteCount = 0;
        // The device size, texel size and power-of-two flag are not stored, so they are worked out
        // from the size just read.
        UpdateDerivedSizes();
        transfer.TransferTypelessData(byteCount, m_TexData);
        // Checked before any upload can use the data, because uploads take their offsets from the
        // fields and would read past a block that is too short. A refused texture keeps its size
        // and format but has no texels.
        if (!ImageDataMatchesFields(byteCount))
        {
            ErrorStringObject(StringPrintf("Texture '%s' is kept without its image data: %u bytes stored where its "
                                           "size %d x %d, format %d, mip maps %d and %d images ask for more",
                                           GetName(), byteCount, m_Width, m_Height, m_TextureFormat, int(m_MipMap),
                                           m_ImageCount),
                              GetInstanceID());
            FreeImageData();
            m_CompleteImageSize = 0;
        }
    }
    else
        transfer.TransferTypelessData(byteCount, m_TexData);
}

IMPLEMENT_OBJECT_SERIALIZE(Texture2D)
