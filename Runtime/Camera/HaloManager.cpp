/*
 * Keeps one record per halo and turns the records into camera-facing geometry. A component obtains
 * a handle when attached, pushes its state through that handle on changes, and gives it back when
 * detached. The manager registers itself as a renderable, and each draw moves the records into the
 * current camera's view space, skips those too near or on culled layers, and writes the rest into
 * one dynamic triangle strip. The material is shared by the whole process and held by instance ID.
 */
#include "Runtime/Camera/HaloManager.h"

#include <algorithm>

#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/EffectVertex.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfers.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"

IMPLEMENT_OBJECT_CLASS_WITH_CALLBACKS(Halo, &Halo::InitializeClass, nullptr)
IMPLEMENT_OBJECT_CLASS(HaloLayer)
IMPLEMENT_OBJECT_CLASS(HaloManager)

namespace
{
// Zero means no material has been set. Holding the ID and not a pointer means a material that is
// no longer loaded is looked up as null, which makes the draw return early.
int gHaloMaterial = 0;

// The cast relies on the registration in InitializeClass, which ties this callback to Halo's own
// class ID.
void OnHaloTransformChanged(Object* receiver, int, const MessageData&)
{
    static_cast<Halo*>(receiver)->UpdateHalo();
}

} // namespace

// The shift divides by 256, not 255, so a factor of 255 still darkens slightly: a channel of 255
// becomes 65025 >> 8 = 254, and 128 becomes 127. Alpha is scaled along with the colour.
ColorRGBA32 ScaleColor32(const ColorRGBA32& c, uint32_t f)
{
    return ColorRGBA32(uint8_t((c.r * f) >> 8), uint8_t((c.g * f) >> 8), uint8_t((c.b * f) >> 8),
                       uint8_t((c.a * f) >> 8));
}

// ---- Halo ----

void Halo::InitializeClass()
{
    GameObject::AddMessageCallback(kClassID, kTransformChanged, &OnHaloTransformChanged, 0);
}

Halo::Halo(BaseAllocator* allocator, ObjectCreationMode mode)
    : Behaviour(allocator, mode), m_Color(128, 128, 128, 255), m_Size(5.0f), m_Handle(0)
{
}

// Covers a halo destroyed while still attached; after DetachFromManagers the handle is 0 and there
// is nothing left to delete.
Halo::~Halo()
{
    if (m_Handle != 0)
        if (HaloManager* manager = GetHaloManager())
            manager->DeleteHalo(m_Handle);
}

// The handle is not transferred: it belongs to the running manager and is assigned afresh on
// attaching.
template <class TransferFunction> void Halo::Transfer(TransferFunction& transfer)
{
    TRANSFER_BASE_CLASS(transfer);
    transfer.Transfer(m_Color, "m_Color", 0x800);
    transfer.Transfer(m_Size, "m_Size", 0x800);
}

IMPLEMENT_OBJECT_SERIALIZE(Halo)

void Halo::Reset()
{
    Behaviour::Reset();
    m_Color = ColorRGBA32(128, 128, 128, 255);
    m_Size = 5.0f;
}

void Halo::Awake(AwakeFromLoadMode mode)
{
    Behaviour::Awake(mode);
    // Loaded values reach the record only through this push. Before attaching there is no handle,
    // and AttachToManagers does the first push itself.
    if ((int(mode) & 1) == 0 && m_Handle != 0)
        UpdateHalo();
}

void Halo::AttachToManagers()
{
    if (HaloManager* manager = GetHaloManager())
    {
        m_Handle = manager->AddHalo();
        // A fresh record holds only defaults (origin, size 1, layer mask 1), so the real state has
        // to follow at once.
        UpdateHalo();
    }
}

void Halo::DetachFromManagers()
{
    if (m_Handle != 0)
        if (HaloManager* manager = GetHaloManager())
            manager->DeleteHalo(m_Handle);
    // Cleared even when the manager is already gone, so later UpdateHalo calls return early and
    // cannot reach a record that has since received the same number.
    m_Handle = 0;
}

void Halo::UpdateHalo()
{
    HaloManager* manager = GetHaloManager();
    if (m_Handle == 0 || manager == nullptr || GetGameObjectPtr() == nullptr)
        return;
    Transform* transform = GetGameObject().QueryComponent<Transform>();
    const int layer = GetGameObject().GetLayer();
    // Layer 5 gives mask 32. A layer outside 0-31 gives mask 0, which matches no camera, so the
    // record is kept but not drawn.
    manager->UpdateHalo(m_Handle, transform != nullptr ? transform->GetPosition() : Vector3f::zero, m_Color,
                        m_Size, layer >= 0 && layer < 32 ? int(1u << layer) : 0);
}

void Halo::SetColor(const ColorRGBA32& color)
{
    m_Color = color;
    UpdateHalo();
}

void Halo::SetSize(float size)
{
    m_Size = size;
    UpdateHalo();
}

// ---- HaloManager ----

HaloManager* GetHaloManager()
{
    return dynamic_cast<HaloManager*>(GetGlobalManagerIfExists(kHaloManagerSlot));
}

HaloManager::HaloManager(BaseAllocator* allocator, ObjectCreationMode mode)
    : LevelGameManager(allocator, mode), m_Registered(false)
{
}

HaloManager::~HaloManager()
{
    if (m_Registered)
        if (RenderManager* manager = GetRenderManagerPtr())
            manager->RemoveRenderable(this);
}

void HaloManager::Awake(AwakeFromLoadMode mode)
{
    LevelGameManager::Awake(mode);
    // The flag makes repeated awakes register once, and tells the destructor whether there is a
    // registration to undo.
    if (!m_Registered)
        if (RenderManager* manager = GetRenderManagerPtr())
        {
            manager->AddRenderable(this, kQueue);
            m_Registered = true;
        }
    // If the shader is not found the ID stays 0, so the next awake tries again.
    if (gHaloMaterial == 0)
        if (Shader* shader = ResourceManager::GetBuiltinResource<Shader>("Internal-Halo.shader"))
            SetHaloMaterial(Material::CreateFromShader(shader, 13));
}

Material* HaloManager::GetHaloMaterial()
{
    return dynamic_cast<Material*>(InstanceIDToObjectIfLoaded(gHaloMaterial));
}

void HaloManager::SetHaloMaterial(Material* material)
{
    gHaloMaterial = material != nullptr ? material->GetInstanceID() : 0;
}

int HaloManager::AddHalo()
{
    HaloRecord record;
    // Records are appended and erased without reordering, so the last one has the highest handle
    // and the new number is unique among those held. Numbers can come back: with 1, 2 and 3 held,
    // deleting 3 makes the next handle 3 again.
    record.handle = m_Halos.empty() ? 1 : m_Halos.back().handle + 1;
    m_Halos.push_back(record);
    return record.handle;
}

void HaloManager::UpdateHalo(int handle, const Vector3f& position, const ColorRGBA32& color, float size,
                             int layerMask)
{
    for (HaloRecord& record : m_Halos)
        if (record.handle == handle)
        {
            record.position = position;
            record.color = color;
            record.size = size;
            record.layerMask = layerMask;
            return;
        }
}

void HaloManager::DeleteHalo(int handle)
{
    for (size_t i = 0; i < m_Halos.size(); ++i)
        if (m_Halos[i].handle == handle)
        {
            // An order-keeping erase is required here; swapping the last record into the gap would
            // break AddHalo's reading of the highest handle from the back.
            m_Halos.erase(m_Halos.begin() + std::ptrdiff_t(i));
            return;
        }
}

void HaloManager::RenderHalos()
{
    Material* material = GetHaloMaterial();
    RenderManager* renderManager = GetRenderManagerPtr();
    Camera* camera = renderManager != nullptr ? renderManager->GetCurrentCamera() : nullptr;
    if (m_Halos.empty() || material == nullptr || material->GetShader() == nullptr || camera == nullptr)
        return;
    // At the limit, 3120 halos of 21 vertices make 65520, which stays under 65536. Records past
    // the limit are left out of the draw, even if earlier ones turn out to be culled.
    const size_t considered = std::min(m_Halos.size(), size_t(kMaxHalos));
    GfxDevice& device = GetGfxDevice();
    DynamicVBO& vbo = device.GetDynamicVBO();
    void* memory = nullptr;
    // The lock is sized for every considered record, because culling happens while writing; Unlock
    // then passes the number of vertices really written.
    if (!vbo.Lock(kEffectVertexChannels, uint32_t(considered * kVerticesPerHalo), 0,
                  DynamicVBO::kDrawTriangleStrip, &memory, nullptr))
        return;
    const uint32_t mask = camera->GetCullingMask();
    const Matrix4x4f& view = camera->GetWorldToCameraMatrix();
    EffectVertex* out = static_cast<EffectVertex*>(memory);
    size_t drawn = 0;
    for (size_t i = 0; i < considered; ++i)
    {
        const HaloRecord& record = m_Halos[i];
        const float r = record.size;
        // View space looks down negative z, so the test below keeps a halo only when its centre is
        // at least one radius in front of the camera.
        const Vector3f p = view.MultiplyPoint3(record.position);
        // Written so that a NaN position or size is skipped too.
        if (!(p.z <= -r) || (uint32_t(record.layerMask) & mask) == 0)
            continue;
        ColorRGBA32 color = record.color;
        // Between two radii and one radius away the halo fades out, which avoids a sudden
        // disappearance at the cull distance. With r = 2, a depth of -4 gives factor 255, -3 gives
        // 128 and -2 gives 0. A size of zero cannot reach the division, since the two depth tests
        // then exclude each other.
        if (p.z > -2 * r)
            color = ScaleColor32(color, uint32_t(int(p.z * -255.0f / r - 255.0f + 0.5f)));
        // The centre is pulled a third of the radius towards the camera, so the disc is a shallow
        // cone. The cull test keeps this point in front of the camera too.
        const EffectVertex centre = {Vector3f(p.x, p.y, p.z + 0.333f * r), color, Vector2f(0.5f, 0.5f)};
        const EffectVertex rim[8] = {
            {Vector3f(p.x - r, p.y, p.z), color, Vector2f(0.0f, 0.5f)},
            {Vector3f(p.x - r, p.y - r, p.z), color, Vector2f(0.0f, 0.0f)},
            {Vector3f(p.x, p.y - r, p.z), color, Vector2f(0.5f, 0.0f)},
            {Vector3f(p.x + r, p.y - r, p.z), color, Vector2f(1.0f, 0.0f)},
            {Vector3f(p.x + r, p.y, p.z), color, Vector2f(1.0f, 0.5f)},
            {Vector3f(p.x + r, p.y + r, p.z), color, Vector2f(1.0f, 1.0f)},
            {Vector3f(p.x, p.y + r, p.z), color, Vector2f(0.5f, 1.0f)},
            {Vector3f(p.x - r, p.y + r, p.z), color, Vector2f(0.0f, 1.0f)},
        };
        // K, K, W, K, SW, K, S, ... NW, K, W, K, K: the doubled centre at both
        // ends joins the halos into one strip.
        *out++ = centre;
        // Nine steps over eight rim points repeat the first one, which closes the disc. The count
        // per halo is 1 + 9 * 2 + 2 = 21 and must agree with kVerticesPerHalo.
        for (int k = 0; k < 9; ++k)
        {
            *out++ = centre;
            *out++ = rim[k % 8];
        }
        *out++ = centre;
        *out++ = centre;
        ++drawn;
    }
    vbo.Unlock(uint32_t(drawn * kVerticesPerHalo), 0);
    // The vertices are already in view space, so both matrices must be identity for the draw; the
    // saved ones go back afterwards for whatever renders next.
    const Matrix4x4f savedView = device.GetViewMatrix();
    const Matrix4x4f savedWorld = device.GetWorldMatrix();
    device.SetViewMatrix(Matrix4x4f::identity);
    device.SetWorldMatrix(Matrix4x4f::identity);
    if (const ChannelAssigns* channels = material->SetPassWithShader(0, material->GetShader(), 0))
        vbo.Draw(*channels, uint32_t(drawn * 19));
    device.SetViewMatrix(savedView);
    device.SetWorldMatrix(savedWorld);
}
