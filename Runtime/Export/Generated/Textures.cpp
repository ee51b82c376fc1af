// Internal-call bodies of textures, cube maps and render textures.

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/RenderSurface.h"
#include "Runtime/GfxDevice/TextureFormat.h"
#include "Runtime/Graphics/Cubemap.h"
#include "Runtime/Graphics/ImageConversion.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureAtlas.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoObjectBridge.h"
#include "Runtime/Mono/RecordedException.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// The first gate in front of pixel data. The exception is only recorded and native code runs on,
// so a caller that gets false must return a neutral value at once and leave the pixels alone.
bool IsReadableOrRecord(const Texture2D& texture)
{
    if (texture.GetIsReadable())
        return true;
    RecordNivexException("Texture '%s' is not readable, the texture memory can not be accessed from scripts. You can "
                         "make the texture readable in the Texture Import Settings.",
                         texture.GetName());
    return false;
}

// The second gate, for bodies that give texture data back to the script: the pixel readers and the
// PNG encoder. Bodies that only write pixels use the readable gate alone.
bool IsReadAllowedOrRecord(const Texture2D& texture)
{
    if (texture.GetReadAllowed())
        return true;
    RecordSecurityException("No read access to the texture data: %s", texture.GetName());
    return false;
}

// Lookup and first gate in one step. The null test comes first because the gate takes a reference.
Texture2D* ReadableTexture(MonoObject* self)
{
    Texture2D* texture = NativeObjectOrRecord<Texture2D>(self);
    return texture != nullptr && IsReadableOrRecord(*texture) ? texture : nullptr;
}

// Readability is tested before read access, so a texture that fails both reports only that it is
// not readable.
Texture2D* ReadableReadAllowedTexture(MonoObject* self)
{
    Texture2D* texture = ReadableTexture(self);
    return texture != nullptr && IsReadAllowedOrRecord(*texture) ? texture : nullptr;
}

// Tells Apply which formats must not have their mip levels rebuilt. The second test is a range and
// depends on the order of the format constants: a value added between its two ends counts as
// compressed too.
bool IsCompressedScriptFormat(int format)
{
    return format == kTexFormatDXT1 || format == kTexFormatDXT3 || format == kTexFormatDXT5 ||
           (format >= kTexFormatPVRTC_RGB2 && format <= kTexFormatETC_RGB4);
}

// A new colour array of width * height, or null (nothing raised) when the
// count does not fit 32 bits.
MonoArray* NewColorArray(int64_t count)
{
    // The count arrives as a 64-bit product so that an overflow can be seen. A block of 65536 x
    // 65536 gives 4294967296, above the limit of 2147483647, and is refused; a 32-bit product
    // could not have held it.
    if (count < 0 || count > INT32_MAX)
        return nullptr;
    return mono_array_new(mono_domain_get(), CommonManagedClass(&EngineClassCache::color), uintptr_t(count));
}

// Gives the address of the first element inside the managed array, so native code reads and writes
// the script's colours in place. This needs ColorRGBAf to have the layout of the managed colour.
// Callers ask for it only when the array has at least one element.
ColorRGBAf* ColorData(MonoArray* array)
{
    return reinterpret_cast<ColorRGBAf*>(mono_array_addr_with_size(array, sizeof(ColorRGBAf), 0));
}

// Texture2D and Cubemap creation; a texture that refuses its parameters is
// deleted before the exception, so no half-made object stays behind.
template <class T>
void CreateScriptTexture(MonoObject* self, int width, int height, int format, bool mipMap, int imageCount)
{
    // The order matters: defaults first, then the parameters that may be refused, then the tie to
    // the managed object, and Awake last on a complete texture.
    T* texture = Object::Produce<T>();
    texture->Reset();
    if (!texture->InitTexture(width, height, format, mipMap ? 1 : 0, imageCount))
    {
        // The wrapper has not been bound yet, so no managed object is left pointing at the deleted
        // texture.
        DeleteObject(texture);
        return RecordNivexException("Failed to create texture because of invalid parameters.");
    }
    // Binding precedes Awake, so the texture already has its managed object when the awake code
    // runs.
    BindNewManagedWrapper(self, texture);
    texture->Awake(kInstantiateOrCreateFromCodeAwakeFromLoad);
}
} // namespace

// ---------------------------------------------------------------------------
// Texture

extern "C" int Texture_CUSTOM_Internal_GetWidth(MonoObject* self)
{
    // A missing texture reads as 0 wide, and the height below behaves the same way.
    Texture* texture = NativeObjectOrRecord<Texture>(self);
    return texture != nullptr ? texture->GetDataWidth() : 0;
}

extern "C" int Texture_CUSTOM_Internal_GetHeight(MonoObject* self)
{
    Texture* texture = NativeObjectOrRecord<Texture>(self);
    return texture != nullptr ? texture->GetDataHeight() : 0;
}

extern "C" void Texture_CUSTOM_Internal_GetTexelSize(MonoObject* self, Vector2f* size)
{
    // The size is written only when the texture exists; otherwise the caller's value stays.
    if (Texture* texture = NativeObjectOrRecord<Texture>(self))
        *size = Vector2f(texture->GetTexelSizeX(), texture->GetTexelSizeY());
}

extern "C" int Texture_CUSTOM_GetNativeTextureID(MonoObject* self)
{
    // The identifier is narrowed to int for the script, and 0 stands for a missing texture.
    Texture* texture = NativeObjectOrRecord<Texture>(self);
    return texture != nullptr ? int(texture->GetTextureID()) : 0;
}

// Makes a getter and setter pair over the base class, so the pair serves each kind of texture.
// Values are passed on without a range check here, which leaves limits to the texture's own
// setter.
#define NIVEX_TEXTURE_SETTING(member, type, getter, setter)                                                  \
    extern "C" type Texture_CUSTOM_get_##member(MonoObject* self)                                            \
    {                                                                                                        \
        Texture* texture = NativeObjectOrRecord<Texture>(self);                                              \
        return texture != nullptr ? type(texture->getter()) : type(0);                                       \
    }                                                                                                        \
    extern "C" void Texture_CUSTOM_set_##member(MonoObject* self, type value)                                \
    {                                                                                                        \
        if (Texture* texture = NativeObjectOrRecord<Texture>(self))                                          \
            texture->setter(value);                                                                          \
    }

// This line, for example, makes Texture_CUSTOM_get_filterMode and Texture_CUSTOM_set_filterMode,
// calling GetFilterMode and SetFilterMode.
NIVEX_TEXTURE_SETTING(filterMode, int, GetFilterMode, SetFilterMode)
NIVEX_TEXTURE_SETTING(anisoLevel, int, GetAnisoLevel, SetAnisoLevel)
NIVEX_TEXTURE_SETTING(wrapMode, int, GetWrapMode, SetWrapMode)
NIVEX_TEXTURE_SETTING(mipMapBias, float, GetMipMapBias, SetMipMapBias)

extern "C" int Texture_CUSTOM_get_anisotropicFiltering()
{
    // There is no self here: the mode belongs to the Texture class as a whole and not to one
    // texture.
    return Texture::GetAnisotropicFilteringMode();
}

extern "C" void Texture_CUSTOM_set_anisotropicFiltering(int mode)
{
    Texture::SetAnisotropicFilteringMode(mode);
}

extern "C" int Texture_CUSTOM_get_masterTextureLimit()
{
    // Class-wide like the anisotropic mode, so a change is not tied to any one texture object.
    return Texture::GetMasterTextureLimit();
}

extern "C" void Texture_CUSTOM_set_masterTextureLimit(int limit)
{
    Texture::SetMasterTextureLimit(limit);
}

// ---------------------------------------------------------------------------
// Texture2D

extern "C" void Texture2D_CUSTOM_Internal_Create(MonoObject* self, int width, int height, int format, mono_bool mipMap)
{
    // A flat texture is made of one image, where a cube map passes 6. The managed flag is an
    // integer and is compared with 0 to give a bool.
    CreateScriptTexture<Texture2D>(self, width, height, format, mipMap != 0, 1);
}

extern "C" int Texture2D_CUSTOM_get_format(MonoObject* self)
{
    Texture2D* texture = NativeObjectOrRecord<Texture2D>(self);
    return texture != nullptr ? texture->GetTextureFormat() : 0;
}

extern "C" int Texture2D_CUSTOM_get_mipmapCount(MonoObject* self)
{
    Texture2D* texture = NativeObjectOrRecord<Texture2D>(self);
    return texture != nullptr ? texture->CountDataMipmaps() : 0;
}

// Only the readable gate applies, since nothing is handed back to the script. The leading 0 stands
// where the cube map binding passes its face.
extern "C" void Texture2D_CUSTOM_INTERNAL_CALL_SetPixel(MonoObject* self, int x, int y, const ColorRGBAf* colour)
{
    if (Texture2D* texture = ReadableTexture(self))
        texture->SetPixel(0, x, y, *colour);
}

extern "C" ColorRGBAf Texture2D_CUSTOM_GetPixel(MonoObject* self, int x, int y)
{
    // Both gates apply because the colour goes back to the script. A refusal gives transparent
    // black, which a real texel may also hold, so the value alone does not reveal a failure.
    Texture2D* texture = ReadableReadAllowedTexture(self);
    return texture != nullptr ? texture->GetPixel(0, x, y) : ColorRGBAf(0, 0, 0, 0);
}

extern "C" ColorRGBAf Texture2D_CUSTOM_GetPixelBilinear(MonoObject* self, float u, float v)
{
    Texture2D* texture = ReadableReadAllowedTexture(self);
    return texture != nullptr ? texture->GetPixelBilinear(0, u, v) : ColorRGBAf(0, 0, 0, 0);
}

namespace
{
// A negative block would make a negative-sized array or write before it.
bool IsBlockSizeOrRecord(int width, int height)
{
    // Zero is accepted on purpose: an empty block is valid and simply carries no texels.
    if (width >= 0 && height >= 0)
        return true;
    RecordArgumentException("Texture2D block of %d x %d texels: width and height must not be negative", width, height);
    return false;
}
} // namespace

extern "C" void Texture2D_CUSTOM_SetPixels(MonoObject* self, int x, int y, int width, int height, MonoArray* colours,
                                           int mipLevel)
{
    // The texture is checked before the block, so a call with both at fault reports the texture.
    Texture2D* texture = ReadableTexture(self);
    if (texture == nullptr || !IsBlockSizeOrRecord(width, height))
        return;
    // A null array and an empty one both give count 0 and a null data pointer, so no element
    // address is taken from an array that has none. The count travels with the pointer to tell
    // SetPixels how many colours there are.
    const int count = ManagedArrayLengthOrZero(colours);
    texture->SetPixels(x, y, width, height, count, count > 0 ? ColorData(colours) : nullptr, mipLevel, 0);
}

// Null means that the call was refused or the array could not be made; a block with a zero side
// gives an empty array instead.
extern "C" MonoArray* Texture2D_CUSTOM_GetPixels(MonoObject* self, int x, int y, int width, int height, int mipLevel)
{
    Texture2D* texture = ReadableReadAllowedTexture(self);
    if (texture == nullptr || !IsBlockSizeOrRecord(width, height))
        return nullptr;
    // Both sides are widened before the multiplication. For 50000 x 50000 the product is
    // 2500000000, which does not fit a 32-bit int, and NewColorArray answers null.
    MonoArray* colours = NewColorArray(int64_t(width) * int64_t(height));
    // A block of 0 x 5 returns its empty array here without asking the texture for anything.
    if (colours != nullptr && width > 0 && height > 0)
        texture->GetPixels(x, y, width, height, mipLevel, ColorData(colours), 0);
    return colours;
}

// Uploads the texels a script has changed, with or without rebuilding the smaller mip levels. The
// readable gate also stops a later Apply on a texture that an earlier one made no longer readable.
extern "C" void Texture2D_CUSTOM_Apply(MonoObject* self, mono_bool updateMipMaps, mono_bool makeNoLongerReadable)
{
    Texture2D* texture = ReadableTexture(self);
    if (texture == nullptr)
        return;
    // The flags are set before the upload, so the upload code already finds the texture marked as
    // not readable. Moving this below the upload would show it the old state.
    if (makeNoLongerReadable)
    {
        texture->SetIsReadable(false);
        texture->SetIsUnreloadable(true);
    }
    // A compressed format takes the second path whatever the script asked for: a DXT1 texture with
    // updateMipMaps set is still uploaded with the mip levels it has.
    if (!IsCompressedScriptFormat(texture->GetTextureFormat()) && updateMipMaps)
        texture->UpdateImageData();
    else
        texture->UploadWithoutMipRebuild();
}

extern "C" mono_bool Texture2D_CUSTOM_INTERNAL_CALL_Resize(MonoObject* self, int width, int height, int format,
                                                           mono_bool mipMap)
{
    // Format and mip choice come from the script here, so a resize may change them along with the
    // size. The result is 0 both for a missing texture and for a refused resize.
    Texture2D* texture = NativeObjectOrRecord<Texture2D>(self);
    return texture != nullptr && texture->Resize(width, height, format, mipMap != 0) ? 1 : 0;
}

extern "C" mono_bool Texture2D_CUSTOM_Internal_ResizeWH(MonoObject* self, int width, int height)
{
    // Passes the texture's current format and mip setting back to Resize, so only the two sides
    // change.
    Texture2D* texture = ReadableTexture(self);
    return texture != nullptr && texture->Resize(width, height, texture->GetTextureFormat(), texture->HasMipMap())
               ? 1
               : 0;
}

extern "C" void Texture2D_CUSTOM_INTERNAL_CALL_ReadPixels(MonoObject* self, const Rectf* source, int destX, int destY,
                                                         mono_bool recalculateMipMaps)
{
    // The texture is checked before the screen permission, so an unreadable target is reported
    // first and the permission is not asked for.
    Texture2D* texture = ReadableTexture(self);
    if (texture == nullptr)
        return;
    if (!GetScreenReadPermission())
        return RecordSecurityException("Reading from the screen is not allowed when you have used a downloaded "
                                       "texture without proper crossdomain.xml authorization");
    // The rectangle's floats are cut toward zero and not rounded: an x of 10.9 reads from column
    // 10, and a width of 99.9 covers 99 columns.
    texture->ReadPixels(0, int(source->x), int(source->y), int(source->width), int(source->height), destX, destY,
                        false, recalculateMipMaps != 0);
}

extern "C" MonoArray* Texture2D_CUSTOM_EncodeToPNG(MonoObject* self)
{
    // A missing texture is logged as an error here and gives null, so this body uses the lookup
    // that merely returns null. That is also why the two gates are called separately below instead
    // of through ReadableReadAllowedTexture.
    Texture2D* texture = NativeObjectFromManagedIfExists<Texture2D>(self);
    if (texture == nullptr)
    {
        ErrorString("EncodeToPNG failed: texture is null");
        return nullptr;
    }
    if (!IsReadableOrRecord(*texture) || !IsReadAllowedOrRecord(*texture))
        return nullptr;
    // The encoder fills a native buffer, and the managed array is made only after it succeeds. A
    // failed encoding gives null, not an empty array.
    std::vector<uint8_t> bytes;
    if (!texture->EncodeToPNG(bytes))
        return nullptr;
    return CreateManagedArrayFromBuffer(bytes.data(), int(bytes.size()), mono_get_byte_class());
}

extern "C" mono_bool Texture2D_CUSTOM_LoadImage(MonoObject* self, MonoArray* data)
{
    Texture2D* texture = NativeObjectOrRecord<Texture2D>(self);
    if (texture == nullptr)
        return 0;
    // The format is read before loading because the load works on this same texture. Only the DXT
    // formats ask for a compressed result; PVRTC and ETC, which IsCompressedScriptFormat also
    // counts, do not.
    const int format = texture->GetTextureFormat();
    const bool compress = format == kTexFormatDXT1 || format == kTexFormatDXT3 || format == kTexFormatDXT5;
    const int length = ManagedArrayLengthOrZero(data);
    // Null or empty data is not turned away here: it reaches the loader as a null pointer with
    // length 0, so a failure takes the same path as an image that cannot be decoded.
    const uint8_t* bytes =
        length > 0 ? reinterpret_cast<const uint8_t*>(mono_array_addr_with_size(data, 1, 0)) : nullptr;
    std::string failure;
    if (LoadImageIntoTexture(*texture, bytes, size_t(length), compress, &failure))
        return 1;
    // The name is quoted only when there is one. A texture named Sky gives "Texture2D.LoadImage of
    // 'Sky' could not decode the image: ", and a nameless one drops the "of" part.
    const std::string name = texture->GetName();
    ErrorString("Texture2D.LoadImage" + (name.empty() ? std::string() : " of '" + name + "'") +
                " could not decode the image: " + failure + "; the texture holds the 8 x 8 error image.");
    return 0;
}

extern "C" void Texture2D_CUSTOM_INTERNAL_CALL_Compress(MonoObject* self, mono_bool)
{
    // Textures stay as they are on this platform.
    NativeObjectOrRecord<Texture2D>(self);
}

// Packs the given textures into self and returns one rectangle for each entry of the array, in the
// same order, so a script can match rects[i] with textures[i].
extern "C" MonoArray* Texture2D_CUSTOM_PackTextures(MonoObject* self, MonoArray* textures, int padding,
                                                    int maximumAtlasSize, mono_bool makeNoLongerReadable)
{
    Texture2D* atlas = NativeObjectOrRecord<Texture2D>(self);
    if (atlas == nullptr)
        return nullptr;
    // Refused before the inputs are gathered, so the atlas is still untouched when the exception
    // is recorded.
    if (padding < 0)
    {
        RecordArgumentException("PackTextures: padding %d must not be negative", padding);
        return nullptr;
    }
    const int count = ManagedArrayLengthOrZero(textures);
    // Each slot starts as null and keeps its place. If the second of three textures is missing or
    // unreadable, the list is first, null, third, and the result still has three rectangles.
    std::vector<Texture2D*> inputs(size_t(count), nullptr);
    for (int i = 0; i < count; ++i)
    {
        Texture2D* input = NativeObjectFromManagedIfExists<Texture2D>(GetManagedArrayReference(textures, i));
        if (input != nullptr && !input->GetIsReadable())
        {
            // One unreadable input is logged and left out by a null slot; the packing goes on with
            // the others.
            ErrorString("Texture atlas needs textures to have Readable flag set!");
            input = nullptr;
        }
        inputs[size_t(i)] = input;
    }
    MonoArray* rects = mono_array_new(mono_domain_get(), CommonManagedClass(&EngineClassCache::rect), uintptr_t(count));
    // No element address is taken from an empty array. The pointer then stays null, and with count
    // 0 the copy loop below never uses it.
    Rectf* out = count > 0 ? reinterpret_cast<Rectf*>(mono_array_addr_with_size(rects, sizeof(Rectf), 0)) : nullptr;
    // The packer writes to this native list first, and the managed array is filled only after it
    // succeeds. On failure the script gets null and not a partly filled array.
    std::vector<Rectf> placed(static_cast<size_t>(count));
    if (!PackTexturesIntoAtlas(*atlas, maximumAtlasSize, inputs, placed.data(), padding, true,
                               makeNoLongerReadable != 0))
        return nullptr;
    for (int i = 0; i < count; ++i)
        out[i] = placed[size_t(i)];
    return rects;
}

// ---------------------------------------------------------------------------
// Cubemap

namespace
{
// The side of a face at a mip level; the level is clamped so that the shift
// stays defined, and the texture itself refuses levels it does not have.
int CubemapFaceSize(const Cubemap& cubemap, int mipLevel)
{
    // A face 256 wide is 256 >> 3 = 32 at level 3. At level 10 the shift gives 0, which is raised
    // to 1, since a mip level is at least one texel wide. A negative level is sized like level 0.
    const int shift = mipLevel < 0 ? 0 : mipLevel > 31 ? 31 : mipLevel;
    const int size = cubemap.GetDataWidth() >> shift;
    return size > 1 ? size : 1;
}
} // namespace

extern "C" void Cubemap_CUSTOM_Internal_Create(MonoObject* self, int size, int format, mono_bool mipMap)
{
    // Faces are square, so the one size serves as width and height, and the six faces are the
    // texture's images.
    CreateScriptTexture<Cubemap>(self, size, size, format, mipMap != 0, 6);
}

extern "C" int Cubemap_CUSTOM_get_format(MonoObject* self)
{
    Cubemap* cubemap = NativeObjectOrRecord<Cubemap>(self);
    return cubemap != nullptr ? cubemap->GetTextureFormat() : 0;
}

extern "C" void Cubemap_CUSTOM_INTERNAL_CALL_SetPixel(MonoObject* self, int face, int x, int y,
                                                      const ColorRGBAf* colour)
{
    if (Cubemap* cubemap = NativeObjectOrRecord<Cubemap>(self))
        cubemap->SetPixel(face, x, y, *colour);
}

extern "C" ColorRGBAf Cubemap_CUSTOM_GetPixel(MonoObject* self, int face, int x, int y)
{
    Cubemap* cubemap = NativeObjectOrRecord<Cubemap>(self);
    // As for a flat texture, a missing cube map reads as transparent black.
    return cubemap != nullptr ? cubemap->GetPixel(face, x, y) : ColorRGBAf(0, 0, 0, 0);
}

extern "C" void Cubemap_CUSTOM_SetPixels(MonoObject* self, MonoArray* colours, int face, int mipLevel)
{
    Cubemap* cubemap = NativeObjectOrRecord<Cubemap>(self);
    if (cubemap == nullptr)
        return;
    // The block is a whole face at this level. The script's own mipLevel, not the clamped one, is
    // what goes to SetPixels below.
    const int size = CubemapFaceSize(*cubemap, mipLevel);
    const int count = ManagedArrayLengthOrZero(colours);
    cubemap->SetPixels(0, 0, size, size, count, count > 0 ? ColorData(colours) : nullptr, mipLevel, face);
}

extern "C" MonoArray* Cubemap_CUSTOM_GetPixels(MonoObject* self, int face, int mipLevel)
{
    Cubemap* cubemap = NativeObjectOrRecord<Cubemap>(self);
    if (cubemap == nullptr)
        return nullptr;
    const int size = CubemapFaceSize(*cubemap, mipLevel);
    // A face is at least 1 x 1, so the array has an element to point at whenever it could be made.
    // For a cube map 64 wide, level 1 gives 32 x 32 = 1024 colours.
    MonoArray* colours = NewColorArray(int64_t(size) * int64_t(size));
    if (colours != nullptr)
        cubemap->GetPixels(0, 0, size, size, mipLevel, ColorData(colours), face);
    return colours;
}

extern "C" void Cubemap_CUSTOM_Apply(MonoObject* self, mono_bool updateMipMaps)
{
    Cubemap* cubemap = NativeObjectOrRecord<Cubemap>(self);
    if (cubemap == nullptr)
        return;
    // The script's flag alone picks the path here; there is no test of the format as in
    // Texture2D's Apply.
    if (updateMipMaps)
        cubemap->UpdateImageData();
    else
        cubemap->UploadWithoutMipRebuild();
}

// ---------------------------------------------------------------------------
// RenderTexture

namespace
{
// Turns the stored depth format back into the bit count scripts use: 1 gives 16, 2 gives 24 and
// anything else 0. It must stay in step with DepthBitsToFormat, which the depth setter uses for
// the other direction.
int DepthFormatToBits(int format)
{
    return format == 1 ? 16 : format == 2 ? 24 : 0;
}
} // namespace

// Takes no parameters, so there is nothing to refuse and no failure path as in
// CreateScriptTexture. Size, format and depth come through the separate setters below. The order
// of reset, binding and Awake is the same.
extern "C" void RenderTexture_CUSTOM_Internal_CreateRenderTexture(MonoObject* self)
{
    RenderTexture* texture = Object::Produce<RenderTexture>();
    texture->Reset();
    BindNewManagedWrapper(self, texture);
    texture->Awake(kInstantiateOrCreateFromCodeAwakeFromLoad);
}

extern "C" int RenderTexture_CUSTOM_Internal_GetWidth(MonoObject* self)
{
    RenderTexture* texture = NativeObjectOrRecord<RenderTexture>(self);
    return texture != nullptr ? texture->GetWidth() : 0;
}

extern "C" void RenderTexture_CUSTOM_Internal_SetWidth(MonoObject* self, int width)
{
    if (RenderTexture* texture = NativeObjectOrRecord<RenderTexture>(self))
        texture->SetWidth(width);
}

extern "C" int RenderTexture_CUSTOM_Internal_GetHeight(MonoObject* self)
{
    RenderTexture* texture = NativeObjectOrRecord<RenderTexture>(self);
    return texture != nullptr ? texture->GetHeight() : 0;
}

extern "C" void RenderTexture_CUSTOM_Internal_SetHeight(MonoObject* self, int height)
{
    if (RenderTexture* texture = NativeObjectOrRecord<RenderTexture>(self))
        texture->SetHeight(height);
}

// The same shape as the texture settings macro, but it looks for a RenderTexture, since these
// accessors belong to that class. A missing texture reads as zero or false.
#define NIVEX_RENDER_TEXTURE_VALUE(member, type, getter, setter)                                             \
    extern "C" type RenderTexture_CUSTOM_get_##member(MonoObject* self)                                      \
    {                                                                                                        \
        RenderTexture* texture = NativeObjectOrRecord<RenderTexture>(self);                                  \
        return texture != nullptr ? type(texture->getter()) : type(0);                                       \
    }                                                                                                        \
    extern "C" void RenderTexture_CUSTOM_set_##member(MonoObject* self, type value)                          \
    {                                                                                                        \
        if (RenderTexture* texture = NativeObjectOrRecord<RenderTexture>(self))                              \
            texture->setter(value);                                                                          \
    }

// The script's format is the colour format alone; depth has its own accessors below, which convert
// between bits and format.
NIVEX_RENDER_TEXTURE_VALUE(format, int, GetColorFormat, SetColorFormat)
NIVEX_RENDER_TEXTURE_VALUE(useMipMap, mono_bool, GetMipMap, SetMipMap)
NIVEX_RENDER_TEXTURE_VALUE(isCubemap, mono_bool, GetIsCubemap, SetCubemap)
NIVEX_RENDER_TEXTURE_VALUE(isPowerOfTwo, mono_bool, GetIsPowerOfTwo, SetPowerOfTwo)

extern "C" int RenderTexture_CUSTOM_get_depth(MonoObject* self)
{
    RenderTexture* texture = NativeObjectOrRecord<RenderTexture>(self);
    return texture != nullptr ? DepthFormatToBits(texture->GetDepthFormat()) : 0;
}

extern "C" void RenderTexture_CUSTOM_set_depth(MonoObject* self, int bits)
{
    // Only the format is stored, not the number given, so the getter can answer nothing but 0, 16
    // or 24.
    if (RenderTexture* texture = NativeObjectOrRecord<RenderTexture>(self))
        texture->SetDepthFormat(DepthBitsToFormat(bits));
}

extern "C" mono_bool RenderTexture_CUSTOM_INTERNAL_CALL_Create(MonoObject* self)
{
    RenderTexture* texture = NativeObjectOrRecord<RenderTexture>(self);
    // The result is 0 for a missing texture as well as for a failed Create.
    return texture != nullptr && texture->Create() ? 1 : 0;
}

extern "C" void RenderTexture_CUSTOM_INTERNAL_CALL_Release(MonoObject* self)
{
    if (RenderTexture* texture = NativeObjectOrRecord<RenderTexture>(self))
        texture->Release();
}

extern "C" mono_bool RenderTexture_CUSTOM_INTERNAL_CALL_IsCreated(MonoObject* self)
{
    RenderTexture* texture = NativeObjectOrRecord<RenderTexture>(self);
    return texture != nullptr && texture->IsCreated() ? 1 : 0;
}

extern "C" void RenderTexture_CUSTOM_Internal_GetTexelOffset(MonoObject* self, Vector2f* offset)
{
    // This device samples texel centres without a half-texel shift.
    if (NativeObjectOrRecord<RenderTexture>(self) != nullptr)
        *offset = Vector2f(0, 0);
}

extern "C" void RenderTexture_CUSTOM_SetGlobalShaderProperty(MonoObject* self, MonoString* name)
{
    RenderTexture* texture = NativeObjectOrRecord<RenderTexture>(self);
    // The texture is checked first, so the name is looked at only when there is a texture to
    // publish.
    if (texture == nullptr)
        return;
    // A null name is an error here, unlike the null string given to a GUI text, which reads as
    // empty.
    if (name == nullptr)
        return RecordNullReferenceException();
    // The converted string is a temporary that lives until the call returns, so its character
    // pointer is valid only during the call.
    RenderTexture::SetGlobalTextureProperty(texture, ManagedStringToStdString(name).c_str());
}

extern "C" MonoObject* RenderTexture_CUSTOM_GetTemporary(int width, int height, int depthBits, int format)
{
    // The texture comes from the buffer manager and not from Object::Produce, and a script hands
    // it back through ReleaseTemporary. The depth bits go through the same conversion as in the
    // depth setter.
    RenderTexture* texture =
        GetRenderBufferManager().GetTempBuffer(width, height, DepthBitsToFormat(depthBits), format, false, false);
    return GetOrCreateManagedObject(texture);
}

extern "C" void RenderTexture_CUSTOM_ReleaseTemporary(MonoObject* temporary)
{
    // Releasing null or a texture that no longer resolves does nothing.
    if (RenderTexture* texture = NativeObjectFromManagedIfExists<RenderTexture>(temporary))
        GetRenderBufferManager().ReleaseTempBuffer(texture);
}

extern "C" MonoObject* RenderTexture_CUSTOM_get_active()
{
    return GetOrCreateManagedObject(RenderTexture::GetActive());
}

extern "C" void RenderTexture_CUSTOM_set_active(MonoObject* texture)
{
    // Null is a valid argument and is passed on to SetActive, where ReleaseTemporary ignores it.
    RenderTexture::SetActive(NativeObjectFromManagedIfExists<RenderTexture>(texture));
}

extern "C" mono_bool RenderTexture_CUSTOM_get_enabled()
{
    // Answers with the general availability check that SystemInfo's render texture queries also
    // use, not with a flag read back from the setter below.
    return RenderTexturesAvailable() ? 1 : 0;
}

extern "C" void RenderTexture_CUSTOM_set_enabled(mono_bool enabled)
{
    RenderTexture::SetEnabled(enabled != 0);
}

#include "Runtime/Export/Generated/Textures.entries.inc"
