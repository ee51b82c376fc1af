/*
 * Turns flares into textured quads and keeps their sources known to the manager that draws them.
 * An attached LensFlare holds a handle from GetFlareManager() and copies its position, colour,
 * brightness and layers there through UpdateFlare; drawing uses that copy. A FlareLayer registers
 * its camera's ID and, once the camera has rendered, starts RenderFlares, which calls
 * Flare::BuildQuads for the visible sources. BuildQuads expects a view-space position, takes
 * texture cells from FlareTextureRect and fills the shared dynamic vertex buffer.
 */
#include "Runtime/Camera/Flare.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/EffectVertex.h"
#include "Runtime/Camera/FlareManager.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfers.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

IMPLEMENT_OBJECT_CLASS_WITH_CALLBACKS(Flare, &Flare::InitializeClass, nullptr)
IMPLEMENT_OBJECT_CLASS_WITH_CALLBACKS(LensFlare, &LensFlare::InitializeClass, nullptr)
IMPLEMENT_OBJECT_CLASS(FlareLayer)

namespace
{
void OnLensFlareTransformChanged(Object* receiver, int, const MessageData&)
{
    static_cast<LensFlare*>(receiver)->TransformChanged();
}

// An element as it lies in a resource image: the stream's 32 bytes.
FlareElement ElementFromRecord(const uint8_t* bytes)
{
    FlareElement e;
    // memcpy makes no demand on the record's alignment. The offsets follow the order of
    // FlareElement::Transfer.
    std::memcpy(&e.m_ImageIndex, bytes, 4);
    std::memcpy(&e.m_Position, bytes + 4, 4);
    std::memcpy(&e.m_Size, bytes + 8, 4);
    std::memcpy(&e.m_Color, bytes + 12, 16);
    // The comparison turns any non-zero byte into true; a raw copy into a bool would be undefined
    // for values other than 0 and 1.
    e.m_UseLightColor = bytes[28] != 0;
    e.m_Rotate = bytes[29] != 0;
    e.m_Zoom = bytes[30] != 0;
    e.m_Fade = bytes[31] != 0;
    return e;
}
} // namespace

// v runs opposite to the vertices' v: BuildQuads writes 1 - v.
FlareTexRect FlareTextureRect(int layout, uint32_t image, float hu, float hv)
{
    const int64_t i = int64_t(image);
    if (layout == 0)
    {
        if (i == 0)
            return {hu, 1 - hu, hv, 0.5f - hv};
        // Image 3 gives column 0, row 1: u 0 to 0.5, v 0.75 to 1 before the insets.
        const float col = float((i - 1) % 2), row = float((i - 1) / 2);
        return {0.5f * col + hu, 0.5f * (col + 1) - hu, 0.5f + 0.25f * row + hv,
                0.5f + 0.25f * (row + 1) - hv};
    }
    if (layout == 1)
    {
        if (i == 0)
            return {0, 1 - hu, 0, 0.5f - hv};
        if (i == 1)
            return {0, 0.5f - hu, 0.5f, 0.75f - hv};
        if (i == 2)
            return {0, 0.5f - hu, 0.75f, 1 - hv};
        // The quarter where u and v both exceed 0.5 holds these smaller cells. Image 6 gives
        // column 1, row 1: u 0.75 to 1, v 0.625 to 0.75 before the insets.
        const float col = float((i - 3) % 2), row = float((i - 3) / 2);
        return {0.5f + 0.25f * col + hu, 0.5f + 0.25f * (col + 1) - hu, 0.5f + 0.125f * row + hv,
                0.5f + 0.125f * (row + 1) - hv};
    }
    // L - 1 cells per side; a layout below 0 from a damaged file counts as
    // one image over the whole texture rather than dividing by 0 or less.
    const int64_t c = layout >= 2 ? int64_t(layout) - 1 : 1;
    // Layout 5 has 4 cells per side, so image 6 is column 2, row 1: u 0.5 to 0.75, v 0.25 to 0.5
    // before the insets.
    const float w = 1.0f / float(c);
    const float col = float(i % c), row = float(i / c);
    return {col * w + hu, (col + 1) * w - hu, row * w + hv, (row + 1) * w - hv};
}

// ---- Flare ----

void Flare::InitializeClass()
{
    // The start-up of the flare module: the texture property's name.
    FastPropertyName("_FlareTexture");
}

Flare::Flare(BaseAllocator* allocator, ObjectCreationMode mode)
    : NamedObject(allocator, mode), m_TextureLayout(0), m_UseFog(true), m_HalfTexelU(-1), m_HalfTexelV(-1)
{
}

template <class TransferFunction> void Flare::Transfer(TransferFunction& transfer)
{
    TRANSFER_BASE_CLASS(transfer);
    transfer.Transfer(m_FlareTexture, "m_FlareTexture", 0x800);
    transfer.Transfer(m_TextureLayout, "m_TextureLayout", 0x800);
    if constexpr (TransferFunction::IsReading())
    {
        // A resource image holds the elements as 32-byte records.
        const void* data = nullptr;
        int32_t count = 0;
        switch (transfer.ReadResourceImageArray(kBytesPerElementRecord, data, count))
        {
        case BinaryReadTransfer::kArrayFromImage:
            // The object may already have elements, and push_back would add to them.
            m_Elements.clear();
            for (int32_t k = 0; k < count; ++k)
                m_Elements.push_back(ElementFromRecord(static_cast<const uint8_t*>(data) + size_t(k) * 32));
            break;
        case BinaryReadTransfer::kArrayRefused:
            m_Elements.clear();
            ErrorString(StringPrintf("Flare '%s': its elements lie outside the resource image; it has none.",
                                     GetName()));
            break;
        case BinaryReadTransfer::kArrayInStream:
            transfer.Transfer(m_Elements, "m_Elements", 0x800);
            break;
        }
    }
    else
        transfer.Transfer(m_Elements, "m_Elements", 0x800);
    transfer.Transfer(m_UseFog, "m_UseFog");
    transfer.Align();
}

IMPLEMENT_OBJECT_SERIALIZE(Flare)

void Flare::Reset()
{
    NamedObject::Reset();
    // One default element, so a reset flare has a single quad, placed at the source.
    m_Elements.assign(1, FlareElement());
    m_TextureLayout = 0;
    m_UseFog = true;
}

void Flare::Awake(AwakeFromLoadMode mode)
{
    NamedObject::Awake(mode);
    // Loading may have changed the texture, so the cached insets are marked stale.
    m_HalfTexelU = m_HalfTexelV = -1;
}

Texture* Flare::GetTexture() const
{
    return m_FlareTexture;
}

void Flare::SetTexture(Texture* texture)
{
    m_FlareTexture = PPtr<Texture>(texture);
    m_HalfTexelU = m_HalfTexelV = -1;
}

// A width of 256 gives 0.5 / 256 = 0.00195. A missing texture gives 0, which counts as computed,
// so the insets stay 0 until Awake or SetTexture puts -1 back.
void Flare::UpdateHalfTexel()
{
    Texture* texture = m_FlareTexture;
    const int width = texture != nullptr ? texture->GetDataWidth() : 0;
    const int height = texture != nullptr ? texture->GetDataHeight() : 0;
    m_HalfTexelU = width > 0 ? 0.5f / float(width) : 0.0f;
    m_HalfTexelV = height > 0 ? 0.5f / float(height) : 0.0f;
}

void Flare::BuildQuads(const Vector3f& p, float brightness, const ColorRGBAf& sourceColor,
                       const ChannelAssigns& channels)
{
    if (m_HalfTexelU < 0 || m_HalfTexelV < 0)
        UpdateHalfTexel();
    if (m_Elements.empty())
        return;
    // Direction from the view's centre to the source, used by rotated elements. A source almost at
    // the centre has no usable direction, so the x axis stands in and nothing is divided by nearly
    // 0.
    float dx = 1.0f, dy = 0.0f;
    const float lengthSquared = p.x * p.x + p.y * p.y;
    if (lengthSquared > 0.00001f)
    {
        const float length = std::sqrt(lengthSquared);
        dx = p.x / length;
        dy = p.y / length;
    }
    // Fog lowers b itself, so it shrinks m_Zoom elements as well as dimming colours.
    float b = brightness;
    if (m_UseFog)
        if (const RenderSettings* settings = GetRenderSettingsIfExists())
            b *= 1.0f - settings->FogFactor(p.z);

    // The check against UINT32_MAX / 4 comes before the cast: a wrapped count * 4 would lock too
    // little memory for the loop below.
    const size_t count = m_Elements.size();
    DynamicVBO& vbo = GetGfxDevice().GetDynamicVBO();
    void* memory = nullptr;
    // More than 16380 elements exceed the quad index list: the lock refuses them.
    if (count > size_t(UINT32_MAX / 4) ||
        !vbo.Lock(kEffectVertexChannels, uint32_t(count * 4), 0, DynamicVBO::kDrawQuads, &memory, nullptr))
        return;
    EffectVertex* out = static_cast<EffectVertex*>(memory);
    for (const FlareElement& e : m_Elements)
    {
        const FlareTexRect r = FlareTextureRect(m_TextureLayout, e.m_ImageIndex, m_HalfTexelU, m_HalfTexelV);
        // Growing with depth cancels the perspective divide, so an element keeps its size on
        // screen at any distance. Size 0.5 at p.z = -10 gives s = -0.05.
        float s = e.m_Size * p.z * 0.01f;
        if (e.m_Zoom)
            s *= b;
        // Rotated corners lie 1.4 * |s| from the centre, close to the 1.414 * |s| of the upright
        // square, so both kinds look equally large. With dx = 1 and dy = 0 the quad is a diamond
        // with its corners on the axes.
        const float a = e.m_Rotate ? 1.4f * s * dx : s;
        const float bb = e.m_Rotate ? 1.4f * s * dy : s;
        // Position 0 is at the source, 1 at the view's centre, and above 1 on the opposite side: p
        // = (4, 2) with 1.5 gives (-2, -1).
        const float t = e.m_Position;
        const Vector3f c(p.x * (1 - t), p.y * (1 - t), p.z);
        ColorRGBAf colour = e.m_Color;
        // Here the element dims with b whatever m_Fade says; m_Fade counts only in the other
        // branch.
        if (!e.m_UseLightColor)
            colour = colour * b;
        else
        {
            colour = ColorRGBAf(colour.r * sourceColor.r, colour.g * sourceColor.g, colour.b * sourceColor.b,
                                colour.a * sourceColor.a);
            if (e.m_Fade)
                colour = colour * b;
        }
        ColorRGBA32 packed;
        ColorRGBAfToPackedColorRGBA(&packed.r, colour);
        // With a negative p.z, s is negative too, so for an upright element c.x - a lies towards
        // larger x; that is why it goes with uHigh. Corners and texture coordinates must change
        // together.
        out[0] = {Vector3f(c.x - a, c.y - bb, p.z), packed, Vector2f(r.uHigh, 1 - r.vLow)};
        out[1] = {Vector3f(c.x + bb, c.y - a, p.z), packed, Vector2f(r.uLow, 1 - r.vLow)};
        out[2] = {Vector3f(c.x + a, c.y + bb, p.z), packed, Vector2f(r.uLow, 1 - r.vHigh)};
        out[3] = {Vector3f(c.x - bb, c.y + a, p.z), packed, Vector2f(r.uHigh, 1 - r.vHigh)};
        out += 4;
    }
    // 3 elements make 12 vertices and 6 triangles. The buffer must be unlocked before it is drawn.
    vbo.Unlock(uint32_t(count * 4), 0);
    vbo.Draw(channels, uint32_t(count * 2));
}

// ---- LensFlare ----

void LensFlare::InitializeClass()
{
    GameObject::AddMessageCallback(kClassID, kTransformChanged, &OnLensFlareTransformChanged, 0);
}

// Handle -1 means not registered. The ignore mask 6 is binary 110, layers 1 and 2.
LensFlare::LensFlare(BaseAllocator* allocator, ObjectCreationMode mode)
    : Behaviour(allocator, mode), m_Color(1, 1, 1, 0), m_Brightness(1.0f), m_IgnoreLayers(6), m_Handle(-1),
      m_Directional(false)
{
}

LensFlare::~LensFlare()
{
    // Covers destruction while still attached. After a detach the handle is -1, so a slot since
    // given to another flare is not deleted.
    if (m_Handle != -1)
        GetFlareManager().DeleteFlare(m_Handle);
}

template <class TransferFunction> void LensFlare::Transfer(TransferFunction& transfer)
{
    TRANSFER_BASE_CLASS(transfer);
    transfer.Transfer(m_Flare, "m_Flare", 0x800);
    transfer.Transfer(m_Color, "m_Color", 0x800);
    transfer.Transfer(m_Brightness, "m_Brightness");
    transfer.Transfer(m_IgnoreLayers, "m_IgnoreLayers");
    transfer.Transfer(m_Directional, "m_Directional");
    transfer.Align();
}

IMPLEMENT_OBJECT_SERIALIZE(LensFlare)

void LensFlare::Reset()
{
    Behaviour::Reset();
    m_Brightness = 1.0f;
    m_Color = ColorRGBAf(1, 1, 1, 0);
    m_IgnoreLayers.m_Bits = 6;
    m_Directional = false;
}

void LensFlare::Awake(AwakeFromLoadMode mode)
{
    Behaviour::Awake(mode);
    // With bit 0 of mode clear, a registered flare sends its loaded values at once; an
    // unregistered one sends them when it attaches.
    if ((int(mode) & 1) == 0 && m_Handle != -1)
        UpdateFlare();
}

void LensFlare::AttachToManagers()
{
    // The handle must be stored first: UpdateFlare returns at once while it is -1.
    m_Handle = GetFlareManager().AddFlare();
    UpdateFlare();
}

void LensFlare::DetachFromManagers()
{
    if (m_Handle != -1)
        GetFlareManager().DeleteFlare(m_Handle);
    m_Handle = -1;
}

void LensFlare::TransformChanged()
{
    if (m_Handle != -1)
        UpdateFlare();
}

void LensFlare::UpdateFlare()
{
    if (m_Handle == -1 || GetGameObjectPtr() == nullptr)
        return;
    Transform* transform = GetGameObject().QueryComponent<Transform>();
    // A directional flare sends its world forward axis instead of a place. Without a Transform,
    // zero is sent.
    Vector3f position = Vector3f::zero;
    if (transform != nullptr)
        position =
            m_Directional ? transform->TransformDirection(Vector3f(0, 0, 1)) : transform->GetPosition();
    // Layer 5 becomes the bit 32. A layer outside 0 to 31 gives 0, which avoids an undefined shift
    // and makes UpdateVisibility skip the entry.
    const int layer = GetGameObject().GetLayer();
    GetFlareManager().UpdateFlare(m_Handle, m_Flare, position, m_Directional, m_Brightness, m_Color,
                                  layer >= 0 && layer < 32 ? int(1u << layer) : 0,
                                  int(m_IgnoreLayers.m_Bits));
}

void LensFlare::SetFlare(Flare* flare)
{
    m_Flare = PPtr<Flare>(flare);
    UpdateFlare();
}

Flare* LensFlare::GetFlare() const
{
    return m_Flare;
}

void LensFlare::SetColor(const ColorRGBAf& color)
{
    m_Color = color;
    UpdateFlare();
}

void LensFlare::SetBrightness(float brightness)
{
    m_Brightness = brightness;
    UpdateFlare();
}

// ---- FlareLayer ----

void FlareLayer::AttachToManagers()
{
    if (GetGameObjectPtr() != nullptr)
        if (Camera* camera = GetGameObject().QueryComponent<Camera>())
        {
            m_CameraID = camera->GetInstanceID();
            GetFlareManager().AddCamera(m_CameraID);
        }
    RenderLayer::AttachToManagers();
}

void FlareLayer::DetachFromManagers()
{
    // 0 means that AttachToManagers found no camera to add.
    if (m_CameraID != 0)
        GetFlareManager().RemoveCamera(m_CameraID);
    m_CameraID = 0;
    RenderLayer::DetachFromManagers();
}

void FlareLayer::AfterCameraRender()
{
    GetFlareManager().RenderFlares();
}
