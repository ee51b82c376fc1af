/*
 * Checks what textures do without a graphics device being created: which sizes and formats they
 * accept, how mip levels are laid out, how they are stored and read back, and how they wait for
 * upload. The fixture produces objects through Make and deletes them after the test.
 * HandWritten4x4 builds stored bytes by hand; one test compares them with the output of
 * WriteObject, another alters them and feeds them to ReadObject. The upload tests use
 * ProbeTexture, which records the call in place of a real upload. The pending queue is static and
 * shared by all textures, so a test must leave it empty for the next.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <future>
#include <vector>

#include "Runtime/Graphics/Cubemap.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/Texture3D.h"
#include "Runtime/Serialize/SerializeFlags.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Utilities/BaseAllocator.h"
#include "Support/EngineClasses.h"
#include "Support/LogCapture.h"

namespace
{
// Has to match the logged text letter for letter, spelling included.
const char* const kOutOfRange = "Texture has out of range widht / height";

std::vector<uint8_t> WriteObject(Object& object)
{
    std::vector<uint8_t> bytes;
    WriteObjectToMemory(object, bytes, 0);
    return bytes;
}

// Uses the same flags, 0, as WriteObject, so that bytes written by one can be read by the other.
void ReadObject(Object& object, const std::vector<uint8_t>& bytes)
{
    ReadObjectFromMemory(object, bytes, 0);
}

void PutInt(std::vector<uint8_t>& bytes, int32_t value)
{
    // Lowest byte first. The cast to unsigned comes before the shift, so negative values give
    // their two's complement bytes: -4 becomes FC FF FF FF.
    for (int i = 0; i < 4; ++i)
        bytes.push_back(uint8_t(uint32_t(value) >> (8 * i)));
}

// The stored form of an unnamed 4 x 4 RGBA32 texture, written from the format
// by hand: fields, the three bools padded to 4, the settings, then the data.
std::vector<uint8_t> HandWritten4x4(int dataBytes)
{
    // The name is empty, so it takes only its 4-byte length and the later offsets are fixed: width
    // at 4, height at 8, format at 16, m_MipMap at 20, image count at 24, pixel data from 56. The
    // test of refused data patches bytes by these offsets, so a field added or moved here means
    // changing them there too.
    std::vector<uint8_t> bytes;
    PutInt(bytes, 0);   // m_Name, empty
    PutInt(bytes, 4);   // m_Width
    PutInt(bytes, 4);   // m_Height
    // Stays 64 whatever dataBytes is, so a call with 16 gives fields that disagree with their
    // data.
    PutInt(bytes, 64);  // m_CompleteImageSize
    PutInt(bytes, 4);   // m_TextureFormat
    bytes.insert(bytes.end(), {0, 1, 1, 0});  // m_MipMap, m_IsReadable, m_ReadAllowed, alignment
    PutInt(bytes, 1);   // m_ImageCount
    PutInt(bytes, 2);   // m_TextureDimension
    PutInt(bytes, 1);   // m_FilterMode
    PutInt(bytes, 1);   // m_Aniso
    PutInt(bytes, 0);   // m_MipBias 0.0f
    PutInt(bytes, 0);   // m_WrapMode
    PutInt(bytes, 0);   // m_LightmapFormat
    PutInt(bytes, dataBytes);
    // 63 * 3 = 189 still fits a byte, so all 64 values differ and a shifted or swapped byte would
    // show.
    for (int i = 0; i < dataBytes; ++i)
        bytes.push_back(uint8_t(i * 3));
    return bytes;
}

// Objects from Make belong to the fixture and are deleted in TearDown. A test must not delete one
// itself, or it would be deleted twice.
class Texture2DData : public ::testing::Test
{
protected:
    void SetUp() override { EnsureEngineClassRegistry(); }
    template <class T = Texture2D>
    T* Make()
    {
        T* texture = Object::Produce<T>();
        made.push_back(texture);
        return texture;
    }
    void TearDown() override
    {
        for (Object* object : made)
            DeleteObject(object);
    }
    std::vector<Object*> made;
};
} // namespace

TEST_F(Texture2DData, InitTextureRefusesBadSizesAndFormats)
{
    LogCapture log;
    Texture2D* texture = Make();
    // 10000 is the largest side accepted, and 10001 below is refused. This texture also stays in
    // use as the state that the refused calls must leave alone.
    EXPECT_TRUE(texture->InitTexture(10000, 10000, kTexFormatRGB24, 0, 1));
    struct Case
    {
        int width, height, format;
        const char* message;
    };
    const Case cases[] = {
        {10001, 4, kTexFormatRGB24, kOutOfRange}, {4, 10001, kTexFormatRGB24, kOutOfRange},
        {-1, 4, kTexFormatRGB24, kOutOfRange},    {4, -1, kTexFormatRGB24, kOutOfRange},
        {4, 4, 13, "TextureFormat is invalid!"},  {4, 4, 0, "TextureFormat is invalid!"},
    };
    for (const Case& c : cases)
    {
        // Several cases expect the same message, so without clearing, an earlier case could
        // satisfy a later check.
        log.Clear();
        EXPECT_FALSE(texture->InitTexture(c.width, c.height, c.format, 0, 1));
        EXPECT_TRUE(log.Contains(c.message)) << c.width << " x " << c.height << " format " << c.format;
        EXPECT_EQ(texture->GetDataWidth(), 10000);
    }
}

TEST_F(Texture2DData, RefusedInitTextureChangesNothing)
{
    Texture2D* texture = Make();
    ASSERT_TRUE(texture->InitTexture(2, 2, kTexFormatRGB24, 0, 1));
    texture->GetRawImageData()[0] = 42;
    // The address is kept as well as the byte, so that freeing the image and allocating a new one
    // would be noticed even if the contents were copied.
    uint8_t* before = texture->GetRawImageData();
    // 10000 x 10000 RGBA32 with its mip chain, 11 times, passes 2^31 bytes.
    EXPECT_FALSE(texture->InitTexture(10000, 10000, kTexFormatRGBA32, Texture2D::kMipMapFlag, 11));
    // One chain takes about 533 million bytes and 11 of them about 5.87 billion. Cut to 32 bits
    // that would be about 1.57 billion, a positive number, so testing a wrapped 32-bit size for a
    // negative sign would not catch it.
    EXPECT_EQ(texture->GetRawImageData(), before);
    EXPECT_EQ(texture->GetRawImageData()[0], 42);
    EXPECT_EQ(texture->GetDataWidth(), 2);
    EXPECT_EQ(texture->GetTextureFormat(), kTexFormatRGB24);
    EXPECT_FALSE(texture->HasMipMap());
    EXPECT_EQ(texture->GetImageCount(), 1);
}

TEST_F(Texture2DData, SizesOfANonPowerOfTwoTexture)
{
    Texture2D* texture = Make();
    // Up to InitTexture these are the values of a newly produced texture.
    EXPECT_EQ(texture->GetTextureFormat(), kTexFormatARGB32);
    EXPECT_EQ(texture->GetTexelSizeX(), 1.0f);
    EXPECT_EQ(texture->GetFilterMode(), 1);
    EXPECT_EQ(texture->GetAnisoLevel(), 1);
    EXPECT_EQ(texture->GetWrapMode(), 0);
    EXPECT_EQ(texture->GetMipMapBias(), 0.0f);
    ASSERT_TRUE(texture->InitTexture(100, 60, kTexFormatRGBA32, Texture2D::kMipMapFlag, 1));
    // The GL size is the data size rounded up to powers of two: 100 to 128 and 60 to 64. The texel
    // size follows the GL size, not the data size.
    EXPECT_EQ(texture->GetGLWidth(), 128);
    EXPECT_EQ(texture->GetGLHeight(), 64);
    EXPECT_EQ(texture->GetTexelSizeX(), 1.0f / 128);
    EXPECT_EQ(texture->GetTexelSizeY(), 1.0f / 64);
    // The data levels halve with rounding down: 100, 50, 25, 12, 6, 3, 1. The GL levels run from
    // 128 down to 1, which is one more.
    EXPECT_EQ(texture->CountDataMipmaps(), 7);
    EXPECT_EQ(texture->CountGLMipmaps(), 8);
    EXPECT_FALSE(texture->IsPowerOfTwo());
    ImageReference level;
    ASSERT_TRUE(texture->GetImageReference(&level, 0, 6));
    EXPECT_EQ(level.GetWidth(), 1);
    // Levels lie one after another, so level 6 starts after levels 0 to 5. Those have 6000 + 1500
    // + 375 + 84 + 18 + 3 = 7980 texels, or 31920 bytes at 4 bytes each.
    EXPECT_EQ(level.GetImageData(), texture->GetRawImageData() + MipChainSize(100, 60, kTexFormatRGBA32, 6));
}

TEST_F(Texture2DData, InitMessagesOfCubemapsVolumesAndCompressedMipRebuilds)
{
    LogCapture log;
    Cubemap* cube = Make<Cubemap>();
    EXPECT_FALSE(cube->InitTexture(64, 32, kTexFormatRGBA32, 0));
    EXPECT_TRUE(log.Contains("Cubemap faces must be square"));
    // 48 x 48 passes the check for square faces and so reaches the one for powers of two.
    EXPECT_FALSE(cube->InitTexture(48, 48, kTexFormatRGBA32, 0));
    EXPECT_TRUE(log.Contains("Texture has non-power of two size"));
    EXPECT_TRUE(cube->InitTexture(16, 16, kTexFormatRGBA32, 0));
    EXPECT_EQ(cube->GetImageCount(), 6);
    EXPECT_EQ(cube->GetDimension(), 4);

    // The cubemap has already logged the power-of-two message. Without this the volume's check
    // would find the old one.
    log.Clear();
    Texture3D* volume = Make<Texture3D>();
    // Width and height are fine here; it is the depth of 3 that is refused. The depth is kept as
    // the image count, as the accepted volume of 4 shows.
    EXPECT_FALSE(volume->InitTexture(16, 16, kTexFormatRGBA32, 0, 3));
    EXPECT_TRUE(log.Contains("Texture has non-power of two size"));
    EXPECT_TRUE(volume->InitTexture(16, 16, kTexFormatRGBA32, 0, 4));
    EXPECT_EQ(volume->GetImageCount(), 4);

    Texture2D* pvrtc = Make();
    ASSERT_TRUE(pvrtc->InitTexture(16, 16, kTexFormatPVRTC_RGB4, Texture2D::kMipMapFlag, 1));
    pvrtc->RebuildMipMap();
    EXPECT_TRUE(log.Contains("Rebuilding mipmaps of compressed textures is not supported"));
}

TEST_F(Texture2DData, StoredBytesMatchTheHandWrittenForm)
{
    Texture2D* texture = Make();
    ASSERT_TRUE(texture->InitTexture(4, 4, kTexFormatRGBA32, 0, 1));
    // The same pattern as in HandWritten4x4, whose other fields equal those of a new texture after
    // this InitTexture.
    for (int i = 0; i < 64; ++i)
        texture->GetRawImageData()[i] = uint8_t(i * 3);
    EXPECT_EQ(WriteObject(*texture), HandWritten4x4(64));

    // Written and read back, with a name, mip maps and settings of its own.
    Texture2D* source = Make();
    source->SetName("bricks");
    ASSERT_TRUE(source->InitTexture(5, 3, kTexFormatRGB24, Texture2D::kMipMapFlag, 1));
    for (int i = 0; i < source->GetCompleteImageSize(); ++i)
        source->GetRawImageData()[i] = uint8_t(i);
    source->SetReadAllowed(false);
    source->GetSettings().m_WrapMode = 1;
    source->GetSettings().m_MipBias = -0.5f;
    const std::vector<uint8_t> bytes = WriteObject(*source);
    // The name has 6 characters, so its length alone would not keep the stream at a multiple of 4;
    // padding has to.
    EXPECT_EQ(bytes.size() % 4, 0u);
    Texture2D* copy = Make();
    ReadObject(*copy, bytes);
    EXPECT_STREQ(copy->GetName(), "bricks");
    EXPECT_EQ(copy->GetDataWidth(), 5);
    EXPECT_EQ(copy->GetDataHeight(), 3);
    EXPECT_EQ(copy->GetTextureFormat(), kTexFormatRGB24);
    EXPECT_TRUE(copy->HasMipMap());
    EXPECT_FALSE(copy->GetReadAllowed());
    EXPECT_EQ(copy->GetWrapMode(), 1);
    EXPECT_EQ(copy->GetMipMapBias(), -0.5f);
    // The GL width is not among the stored fields, so reading has to work it out again: 5 becomes
    // 8.
    EXPECT_EQ(copy->GetGLWidth(), 8);
    ASSERT_EQ(copy->GetCompleteImageSize(), source->GetCompleteImageSize());
    EXPECT_EQ(std::memcmp(copy->GetRawImageData(), source->GetRawImageData(), size_t(copy->GetCompleteImageSize())), 0);
    // Writing the copy again also covers stored fields that have no check of their own above, such
    // as m_IsReadable and m_LightmapFormat.
    EXPECT_EQ(WriteObject(*copy), bytes);
}

TEST_F(Texture2DData, StoredFieldsThatDisagreeWithTheirDataAreRefused)
{
    LogCapture log;
    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases = {{"16 bytes for a 4 x 4 RGBA32 level", HandWritten4x4(16)}};
    std::vector<uint8_t> negative = HandWritten4x4(64);
    negative[4] = 0xFC, negative[5] = negative[6] = negative[7] = 0xFF;  // m_Width -4
    cases.push_back({"negative width", negative});
    std::vector<uint8_t> unknown = HandWritten4x4(64);
    // One byte is enough, because the value is below 256 and the upper three bytes are already 0.
    unknown[16] = 13;  // m_TextureFormat
    cases.push_back({"unknown format", unknown});
    std::vector<uint8_t> images = HandWritten4x4(64);
    // Two images of 64 bytes would need 128, and only 64 are stored.
    images[24] = 2;  // m_ImageCount
    cases.push_back({"two images in the data of one", images});
    std::vector<uint8_t> noImages = HandWritten4x4(64);
    noImages[24] = 0;  // m_ImageCount 0: uploads would still read image 0
    cases.push_back({"no image", noImages});
    std::vector<uint8_t> noHeight = HandWritten4x4(64);
    noHeight[8] = 0;  // m_Height 0 with 64 bytes of data
    cases.push_back({"data for no texels", noHeight});
    std::vector<uint8_t> mips = HandWritten4x4(64);
    // 4 x 4, 2 x 2 and 1 x 1 make 21 texels of 4 bytes.
    mips[20] = 1;  // m_MipMap: the chain needs 84 bytes
    cases.push_back({"a mip chain without its levels", mips});

    for (const Case& c : cases)
    {
        log.Clear();
        Texture2D* texture = Make();
        ReadObject(*texture, c.bytes);
        // The object itself survives the read. Only its image goes, and the pointer and the size
        // must both show that, so that no caller finds a size without data.
        EXPECT_EQ(texture->GetRawImageData(), nullptr) << c.what;
        EXPECT_EQ(texture->GetCompleteImageSize(), 0) << c.what;
        // An ASSERT, because the next line reads entry 0, which must exist.
        ASSERT_EQ(log.Entries().size(), 1u) << c.what;
        EXPECT_NE(log.Entries()[0].message.find("is kept without its image data"), std::string::npos);
        ImageReference level;
        EXPECT_FALSE(texture->GetImageReference(&level));
    }
}

namespace
{
// Records, instead of uploading, whether another thread could have queued meanwhile.
class ProbeTexture : public Texture2D
{
public:
    // A public constructor lets the tests hold a probe as a local variable, outside the fixture's
    // list of objects to delete.
    ProbeTexture() : Texture2D(&GetNivexDefaultAllocator(), kCreateObjectDefault) {}
    void UploadTexture(bool) override
    {
        ++uploads;
        // The question is asked on a second thread, since the calling thread may itself hold the
        // queue. get() waits for the answer, so it is taken while this upload is still running.
        // The query must not block on the queue, or both threads would wait for each other.
        queueHeld = std::async(std::launch::async, [] { return Texture2D::IsPendingUploadQueueLockedElsewhere(); }).get();
    }
    int uploads = 0;
    bool queueHeld = false;
};
} // namespace

TEST_F(Texture2DData, PendingUploadsHoldTheQueueOnlyForLargeBatches)
{
    struct Case
    {
        int width;  // RGBA32 rows of 100 texels, one texture
        bool held;
    };
    // 1500 rows: 600000 bytes; 1250 rows: 500000 bytes.
    const Case cases[] = {{1500, true}, {1250, false}};
    for (const Case& c : cases)
    {
        // A new probe for each round, so uploads starts at 0. It is destroyed at the end of the
        // round, by which time the queue must have let go of it.
        ProbeTexture probe;
        ASSERT_TRUE(probe.InitTexture(100, c.width, kTexFormatRGBA32, 0, 1));
        // Puts the texture in the queue. The count of 1 that follows also relies on earlier tests
        // and rounds having emptied it.
        probe.ThreadAwake();
        EXPECT_EQ(Texture2D::CountPendingUploads(), 1u);
        Texture2D::UploadPendingTextures();
        EXPECT_EQ(probe.uploads, 1);
        // The queue is held during the upload at 600000 bytes and free at 500000, so the switch
        // lies somewhere between these sizes.
        EXPECT_EQ(probe.queueHeld, c.held) << c.width;
        EXPECT_EQ(Texture2D::CountPendingUploads(), 0u);
    }
}

TEST_F(Texture2DData, ATextureDestroyedWhileQueuedIsNeverUploaded)
{
    // Produced directly and not through Make, because the test deletes it itself and TearDown
    // would delete it again.
    Texture2D* gone = Object::Produce<Texture2D>();
    ASSERT_TRUE(gone->InitTexture(4, 4, kTexFormatRGBA32, 0, 1));
    ProbeTexture kept;
    ASSERT_TRUE(kept.InitTexture(4, 4, kTexFormatRGBA32, 0, 1));
    gone->ThreadAwake();
    kept.ThreadAwake();
    DeleteObject(gone);
    // The count falls from 2 to 1 before any upload runs, so it is the deletion that takes the
    // entry out. Otherwise the queue would be left with a pointer to a destroyed texture.
    EXPECT_EQ(Texture2D::CountPendingUploads(), 1u);
    Texture2D::UploadPendingTextures();
    EXPECT_EQ(kept.uploads, 1);
}

TEST_F(Texture2DData, TypeTreeNamesTheStoredFieldsInOrderWithTheirFlags)
{
    TypeTreeNode root;
    GenerateTypeTree(*Make(), root);
    EXPECT_EQ(root.m_Type, "Texture2D");
    struct Field
    {
        const char* name;
        const char* type;
        int flags;  // the recorded bits, alignment left out
    };
    // The order matters as much as the names, since the loop compares by position. It is the order
    // of the fields in HandWritten4x4, with the settings there written out one by one.
    const Field fields[] = {
        {"m_Name", "string", 0x1},          {"m_Width", "int", 0x10},         {"m_Height", "int", 0x10},
        {"m_CompleteImageSize", "int", 0x10}, {"m_TextureFormat", "int", 0x1}, {"m_MipMap", "bool", 0x10},
        {"m_IsReadable", "bool", 0},        {"m_ReadAllowed", "bool", 0x10},  {"m_ImageCount", "int", 0x10},
        {"m_TextureDimension", "int", 0x1}, {"m_TextureSettings", "GLTextureSettings", 0},
        {"m_LightmapFormat", "int", 0},     {"image data", "TypelessData", 0x1},
    };
    // An ASSERT, because with more children than entries the loop would read past the end of
    // fields.
    ASSERT_EQ(root.m_Children.size(), sizeof(fields) / sizeof(fields[0]));
    size_t i = 0;
    for (const TypeTreeNode& child : root.m_Children)
    {
        const Field& f = fields[i++];
        EXPECT_EQ(child.m_Name, f.name);
        EXPECT_EQ(child.m_Type, f.type) << f.name;
        // The mask keeps the low 11 bits. Alignment is checked separately below.
        EXPECT_EQ(child.m_MetaFlag & 0x7FF, f.flags) << f.name;
    }
    // The three bools are followed by alignment.
    auto readAllowed = std::next(root.m_Children.begin(), 7);
    // Child 7, counted from 0, is m_ReadAllowed, the last of the three bools. Its flag accounts
    // for the padding byte that HandWritten4x4 writes after them.
    EXPECT_NE(readAllowed->m_MetaFlag & kAlignAfterField, 0);
}
