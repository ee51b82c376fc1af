/*
 * Manages a colour and a depth surface on the graphics device and switches drawing between them
 * and the screen. The setters record size and format, Awake corrects those values and lists the
 * texture in s_All, and Create turns them into surfaces, also on demand from SetActive and
 * GrabPixels. Once surfaces exist the setters refuse changes, except SetPowerOfTwo, which rebuilds
 * them. Create, Release and the destructor all free surfaces through DestroySurfaces. s_Active
 * names the current target and is cleared when that texture is released or destroyed.
 */
#include "Runtime/Graphics/RenderTexture.h"

#include <algorithm>

#include "External/zelvik/Library/ShaderLibraryState.h"
#include "External/zelvik/Library/ShaderProperties.h"
#include "External/zelvik/Library/TexEnv.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/RenderSurface.h"
#include "Runtime/Graphics/CameraViewHooks.h"
#include "Runtime/Math/PowerOfTwo.h"
#include "Runtime/Serialize/SerializeFlags.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfers.h"
#include "Runtime/Utilities/BaseAllocator.h"
#include "Runtime/Utilities/LogAssert.h"

IMPLEMENT_OBJECT_CLASS(RenderTexture)

namespace
{
RenderTexture* s_Active = nullptr;
std::vector<RenderTexture*> s_All;

// Sides are limited before rounding so the next power of two stays in range.
const int kMaxSide = 1 << 30;

// Picks the closer of the two powers of two around a side, with a tie going up. For 300, p is 512
// and half is 256; 44 is less than 212, so the result is 256. For 384 both distances are 128, so
// it becomes 512. The lower bound of 1 keeps a tiny side from becoming 0.
int NearerPowerOfTwo(int side)
{
    const int p = int(NextPowerOfTwo(uint32_t(std::min(side, kMaxSide))));
    const int half = p / 2;
    return (side - half < p - side) ? std::max(half, 1) : p;
}
} // namespace

const std::vector<RenderTexture*>& GetAllRenderTextures()
{
    return s_All;
}

RenderTexture::RenderTexture(BaseAllocator* allocator, ObjectCreationMode mode)
    : Texture(allocator, mode), m_Width(256), m_Height(256), m_ColorFormat(kRenderTextureFormatARGB32),
      m_DepthFormat(2), m_IsPowerOfTwo(false), m_IsCubemap(false), m_MipMap(false),
      m_SecondaryTexID(AllocateDeviceTextureID()), m_ColorSurface(nullptr), m_DepthSurface(nullptr),
      m_ColorSurfaceBytes(0), m_DepthSurfaceBytes(0), m_DepthTextureFlag(false), m_InList(false)
{
    m_TextureSettings.m_WrapMode = 1;
}

RenderTexture::~RenderTexture()
{
    // Without this, GetActive would go on returning a destroyed texture.
    if (s_Active == this)
        s_Active = nullptr;
    DestroySurfaces();
    // Only awakened textures are in the list, so one destroyed before Awake skips the search.
    if (m_InList)
        s_All.erase(std::remove(s_All.begin(), s_All.end(), this), s_All.end());
}

template <class TransferFunction>
void RenderTexture::Transfer(TransferFunction& transfer)
{
    TRANSFER_BASE_CLASS(transfer);
    // The same lines serve each kind of transfer, so the order and names of the fields are the
    // stored format.
    transfer.Transfer(m_Width, "m_Width");
    transfer.Transfer(m_Height, "m_Height");
    transfer.Transfer(m_DepthFormat, "m_DepthFormat");
    transfer.Transfer(m_ColorFormat, "m_ColorFormat");
    transfer.Transfer(m_IsPowerOfTwo, "m_IsPowerOfTwo", kRecordedFieldFlag0x10);
    transfer.Transfer(m_IsCubemap, "m_IsCubemap");
    transfer.Transfer(m_MipMap, "m_MipMap");
    // The bools before this can leave the stream between alignment boundaries, so it is padded
    // before the settings follow.
    transfer.Align();
    transfer.Transfer(m_TextureSettings, "m_TextureSettings");
}

void RenderTexture::Awake(AwakeFromLoadMode mode)
{
    Super::Awake(mode);
    // Values from files outside what the device knows are taken as the defaults.
    if (m_DepthFormat < 0 || m_DepthFormat > 2)
        m_DepthFormat = 2;
    m_Width = std::min(std::max(m_Width, 1), kMaxSide);
    m_Height = std::min(std::max(m_Height, 1), kMaxSide);
    if (m_IsPowerOfTwo)
    {
        m_Width = NearerPowerOfTwo(m_Width);
        m_Height = NearerPowerOfTwo(m_Height);
    }
    const bool depthColor = IsDepthRenderTextureFormat(m_ColorFormat);
    if (depthColor)
        m_MipMap = false;
    // The width wins, after rounding: a 300 x 100 power-of-two cube map first becomes 256 x 128,
    // then 256 x 256.
    if (m_IsCubemap)
        m_Height = m_Width;
    // Wrap mode 0 survives only on power-of-two textures whose colour format is not a depth
    // format.
    if ((!m_IsPowerOfTwo && m_TextureSettings.m_WrapMode == 0) || depthColor)
        m_TextureSettings.m_WrapMode = 1;
    // Awake can run more than once on an object; the flag keeps it to a single entry in s_All.
    if (!m_InList)
    {
        s_All.push_back(this);
        m_InList = true;
    }
    UpdateTexelSize();
}

void RenderTexture::UpdateTexelSize()
{
    SetUVScale(1.0f, 1.0f);
    NotifyUVScaleChanged();
    // SetWidth and SetHeight store any value, so a zero side can arrive here and must not be
    // divided by. A width of 256 gives a texel width of 1/256.
    if (m_Width != 0 && m_Height != 0)
        SetTexelSize(1.0f / float(m_Width), 1.0f / float(m_Height));
}

void RenderTexture::DestroySurfaces()
{
    GfxDevice* device = GetGfxDeviceIfExists();
    if (device != nullptr)
    {
        device->DestroyRenderSurface(m_ColorSurface, m_ColorSurfaceBytes);
        device->DestroyRenderSurface(m_DepthSurface, m_DepthSurfaceBytes);
    }
    else
    {
        // With no device to ask, the surface objects are deleted directly. The pointers must end
        // up null, because IsCreated judges by them alone.
        delete m_ColorSurface;
        delete m_DepthSurface;
        m_ColorSurface = m_DepthSurface = nullptr;
    }
    m_ColorSurfaceBytes = m_DepthSurfaceBytes = 0;
}

bool RenderTexture::Create()
{
    GfxDevice* device = GetGfxDeviceIfExists();
    if (!RenderTexturesAvailable() || device == nullptr)
        return false;
    // The old surfaces go before any check, so a Create that fails leaves the texture without
    // surfaces, even if it had some before.
    DestroySurfaces();
    // The max keeps a negative side from turning into a huge unsigned number. Sides of 0 or less
    // pass on to the next check, which has the fitting message.
    if (m_IsPowerOfTwo && (!IsPowerOfTwo(uint32_t(std::max(m_Width, 0))) ||
                           !IsPowerOfTwo(uint32_t(std::max(m_Height, 0)))) &&
        m_Width > 0 && m_Height > 0)
    {
        ErrorStringObject("RenderTexture.Create failed: width or height is not a power of two", GetInstanceID());
        return false;
    }
    if (m_Width <= 0 || m_Height <= 0)
    {
        ErrorStringObject("RenderTexture.Create failed: width & height must be larger than 0", GetInstanceID());
        return false;
    }
    if (m_IsCubemap && (!m_IsPowerOfTwo || m_Width != m_Height))
    {
        ErrorStringObject("RenderTexture.Create failed: cube maps must be power of two and width must match height",
                          GetInstanceID());
        return false;
    }
    const GraphicsCaps& caps = GetGraphicsCaps();
    const int limit = caps.maxRenderTextureSize;
    if (m_Width > limit && m_Height > limit)
    {
        if (!m_IsPowerOfTwo)
        {
            ErrorStringObject("RenderTexture.Create failed: requested size is too large.", GetInstanceID());
            return false;
        }
        // The halving below never goes under 4, so with a limit of 3 or less the loop would not
        // end.
        if (limit <= 3)
        {
            ErrorStringObject("RenderTexture.Create failed: maxRenderTextureSize is too small", GetInstanceID());
            return false;
        }
        // The reduced size is written back to the members, so GetWidth and GetHeight report it
        // from now on. With a limit of 2048, 8192 x 8192 is halved twice to 2048 x 2048.
        while (m_Width > limit && m_Height > limit)
        {
            m_Width = std::max(m_Width / 2, 4);
            m_Height = std::max(m_Height / 2, 4);
        }
    }
    if (!caps.SupportsRenderTextureFormat(m_ColorFormat))
    {
        ErrorStringObject("RenderTexture.Create failed: format unsupported.", GetInstanceID());
        return false;
    }
    // This device has no depth textures: the colour surface takes the
    // texture name, depth lives in a render buffer.
    m_DepthTextureFlag = false;
    const TextureID colorName = GetTextureID();
    m_ColorSurface = device->CreateRenderColorSurface(colorName, m_Width, m_Height, m_ColorFormat, m_IsPowerOfTwo,
                                                      m_IsCubemap, m_MipMap, m_ColorSurfaceBytes);
    m_DepthSurface = device->CreateRenderDepthSurface(0, m_Width, m_Height, m_DepthFormat, m_IsPowerOfTwo,
                                                      m_ColorFormat == kRenderTextureFormatShadowMap,
                                                      m_DepthSurfaceBytes);
    // A texture is made only when everything it asks for exists and
    // something holds storage; otherwise nothing of it is kept.
    const bool colorMissing = m_ColorSurface == nullptr;
    // Depth format 0 asks for no depth, so a missing depth surface counts as a failure only for
    // the other formats.
    const bool depthMissing = m_DepthFormat != 0 && (m_DepthSurface == nullptr || !m_DepthSurface->HasStorage());
    const bool storage = (m_ColorSurface != nullptr && m_ColorSurface->HasStorage()) ||
                         (m_DepthSurface != nullptr && m_DepthSurface->HasStorage());
    if (colorMissing || depthMissing || !storage)
    {
        // One of the two surfaces may have been made; dropping it keeps IsCreated false, and
        // SetActive then falls back to the screen.
        DestroySurfaces();
        ErrorStringObject("RenderTexture.Create failed", GetInstanceID());
        return false;
    }
    // The settings can be applied only now that the colour surface has storage, and the texel size
    // is renewed because the sides may have been halved above.
    ApplySettings();
    UpdateTexelSize();
    return true;
}

void RenderTexture::ApplySettings()
{
    if (IsDepthRenderTextureFormat(m_ColorFormat) || m_DepthTextureFlag)
        m_TextureSettings.m_Aniso = 0;
    // Before Create there is no storage to apply to. A filter or wrap mode set early just stays in
    // m_TextureSettings until Create calls this again.
    if (m_ColorSurface != nullptr && m_ColorSurface->HasStorage())
        m_TextureSettings.Apply(GetTextureID(), GetDimension(), HasMipMap());
    if (m_DepthTextureFlag)
        m_TextureSettings.Apply(m_SecondaryTexID, GetDimension(), false);
    NotifyMipBiasChanged();
}

void RenderTexture::Release()
{
    if (s_Active == this)
    {
        ErrorStringObject("Releasing render texture that is set to be RenderTexture.active!", GetInstanceID());
        s_Active = nullptr;
    }
    if (IsCreated())
        DestroySurfaces();
}

bool RenderTexture::SetActive(RenderTexture* texture, int face, int flags)
{
    GfxDevice& device = GetGfxDevice();
    const bool available = RenderTexturesAvailable();
    if (available && texture != nullptr && !texture->IsCreated())
        texture->Create();
    // A texture that could not be made is treated like null, so drawing goes to the screen.
    if (texture != nullptr && (!available || !texture->IsCreated()))
        texture = nullptr;
    RenderSurface* previousColor = device.GetActiveRenderColorSurface();
    RenderSurface* previousDepth = device.GetActiveRenderDepthSurface();
    RenderSurface* color = texture != nullptr ? texture->m_ColorSurface : nullptr;
    RenderSurface* depth = texture != nullptr ? texture->m_DepthSurface : nullptr;
    device.SetRenderTarget(color, depth, face);
    // The device is asked what it really bound. If both surfaces are the same as before, s_Active,
    // the viewport and the flip state stay untouched.
    if (device.GetActiveRenderColorSurface() == previousColor &&
        device.GetActiveRenderDepthSurface() == previousDepth)
        return false;
    s_Active = texture;
    CameraViewHooks& views = GetCameraViewHooks();
    RectInt rect;
    if ((flags & 1) == 0)
    {
        // A texture gets a viewport over its whole area. The screen's rectangle comes from a hook,
        // and without one the viewport stays as it was.
        if (texture != nullptr)
            device.SetViewport(0, 0, texture->m_Width, texture->m_Height);
        else if (views.getScreenViewport != nullptr && views.getScreenViewport(rect))
            device.SetViewport(rect.x, rect.y, rect.width, rect.height);
    }
    device.SetFlipProjection(texture != nullptr && !device.UsesOpenGLDepthConvention());
    return true;
}

RenderTexture* RenderTexture::GetActive()
{
    return s_Active;
}

void RenderTexture::ReleaseAll()
{
    // Switching to the screen first keeps Release from reporting the active texture as an error.
    if (GetGfxDeviceIfExists() != nullptr)
        SetActive(nullptr);
    s_Active = nullptr;
    // Iterates over a copy, so the loop stays valid even if s_All changes meanwhile.
    for (RenderTexture* texture : std::vector<RenderTexture*>(s_All))
        texture->Release();
}

void RenderTexture::SetEnabled(bool enabled)
{
    // Surfaces are freed before the switch goes off. Enabling again does not bring them back;
    // SetActive makes them when next needed.
    if (!enabled)
        ReleaseAll();
    SetRenderTexturesEnabled(enabled);
}

void RenderTexture::SetWidth(int width)
{
    if (IsCreated())
    {
        ErrorStringObject("Resizing of render texture that is loaded not supported!", GetInstanceID());
        return;
    }
    // Stored unchecked: Awake raises a side below 1 to 1, while Create rejects it.
    m_Width = width;
    UpdateTexelSize();
}

void RenderTexture::SetHeight(int height)
{
    if (IsCreated())
    {
        ErrorStringObject("Resizing of render texture that is loaded not supported!", GetInstanceID());
        return;
    }
    m_Height = height;
    UpdateTexelSize();
}

void RenderTexture::SetColorFormat(int format)
{
    if (IsCreated())
    {
        ErrorStringObject("Changing format of render texture that is loaded not supported!", GetInstanceID());
        return;
    }
    // Without a device the default value is stored unresolved.
    if (format == kRenderTextureFormatDefault && GetGfxDeviceIfExists() != nullptr)
        format = GetGfxDevice().GetDefaultRenderTextureFormat();
    m_ColorFormat = format;
    if (IsDepthRenderTextureFormat(format))
        m_TextureSettings.m_Aniso = 0;
}

void RenderTexture::SetDepthFormat(int format)
{
    if (IsCreated())
    {
        ErrorStringObject("Setting depth of render texture that is loaded not supported!", GetInstanceID());
        return;
    }
    m_DepthFormat = format;
}

void RenderTexture::SetMipMap(bool mipMap)
{
    // The wish is cut to what the device supports before the comparison, so asking for mipmaps
    // where there are none changes nothing and logs nothing if they are already off.
    const bool value = mipMap && GetGraphicsCaps().hasAutoMipMapsForRenderTextures;
    if (value == m_MipMap)
        return;
    if (IsCreated())
    {
        ErrorStringObject("Setting mipmap mode of render texture that is loaded not supported!", GetInstanceID());
        return;
    }
    m_MipMap = value;
}

void RenderTexture::SetCubemap(bool cubeMap)
{
    if (IsCreated())
    {
        ErrorStringObject("Setting cubemap mode of render texture that is loaded not supported!", GetInstanceID());
        return;
    }
    // The height is not touched here; Awake makes the sides equal, and Create refuses a cube map
    // whose sides differ.
    m_IsCubemap = cubeMap;
}

void RenderTexture::SetPowerOfTwo(bool powerOfTwo)
{
    if (powerOfTwo == m_IsPowerOfTwo)
        return;
    m_IsPowerOfTwo = powerOfTwo;
    if (IsCreated())
    {
        // Create checks the sides but does not round them, so switching the flag on for a live
        // texture succeeds only if both are already powers of two.
        Release();
        Create();
    }
}

void RenderTexture::GrabPixels(int x, int y, int width, int height)
{
    if (m_ColorSurface == nullptr)
    {
        // A texture with only a depth surface has nowhere to put colours, so the grab is dropped.
        // One with no surfaces is created first.
        if (m_DepthSurface != nullptr)
            return;
        Create();
        if (m_ColorSurface == nullptr)
            return;
    }
    // The part left of or below the frame buffer is cut off: x = -10 with width 100 becomes x = 0
    // with width 90.
    if (x < 0)
    {
        width += x;
        x = 0;
    }
    if (y < 0)
    {
        height += y;
        y = 0;
    }
    GetGfxDevice().CopyFramebufferToTexture(m_ColorSurface, m_DepthSurface, x, y, std::min(width, m_Width),
                                            std::min(height, m_Height));
}

void RenderTexture::SetGlobalTextureProperty(RenderTexture* texture, const char* propertyName)
{
    Zelvik::ShaderProperties* global = Zelvik::GetGlobalProperties();
    if (global == nullptr)
        return;
    Zelvik::TexEnv& env = global->SetTexture(FastPropertyName(propertyName).index, texture);
    // The property may still carry the transform set for an earlier texture.
    env.ResetTransform();
}

IMPLEMENT_OBJECT_SERIALIZE(RenderTexture)
