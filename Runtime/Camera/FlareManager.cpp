/*
 * Keeps flare sources in slots addressed by handle, fades a brightness per source and camera, and
 * draws the sources whose brightness is above 0. A handle is an index into m_Entries, and a
 * camera's brightness vector uses the same index, so the two must grow together. RenderFlares runs
 * after a camera has rendered: UpdateVisibility first casts rays and moves the brightness values,
 * then the sources become view-space positions that Flare::BuildQuads draws.
 */
#include "Runtime/Camera/FlareManager.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "External/zelvik/Library/ShaderLookups.h"
#include "External/zelvik/Library/TexEnv.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Flare.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Math/Intersection.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"

int FlareManager::AddFlare()
{
    size_t index = 0;
    while (index < m_Entries.size() && m_Entries[index].used)
        ++index;
    if (index == m_Entries.size())
    {
        // A longer list needs a new value in every camera's vector, or the indices would no longer
        // match.
        m_Entries.push_back(FlareEntry());
        for (auto& camera : m_Brightness)
            camera.second.push_back(0.0f);
    }
    else
    {
        m_Entries[index] = FlareEntry();
        // A reused slot must not inherit the brightness of the flare deleted from it.
        for (auto& camera : m_Brightness)
            camera.second[index] = 0.0f;
    }
    m_Entries[index].used = true;
    return int(index);
}

void FlareManager::UpdateFlare(int handle, Flare* flare, const Vector3f& position, bool directional,
                               float brightness, const ColorRGBAf& color, int layerMask, int ignoreLayers)
{
    if (handle < 0 || size_t(handle) >= m_Entries.size() || !m_Entries[size_t(handle)].used)
        return;
    FlareEntry& entry = m_Entries[size_t(handle)];
    // Kept as an ID, so an asset destroyed later is just not found when drawing, where a pointer
    // would dangle.
    entry.flare = flare != nullptr ? flare->GetInstanceID() : 0;
    entry.position = position;
    entry.directional = directional;
    entry.brightness = brightness;
    entry.color = color;
    entry.layerMask = layerMask;
    entry.ignoreLayers = ignoreLayers;
}

void FlareManager::DeleteFlare(int handle)
{
    // The slot is marked free, not erased: erasing would shift later entries and break the handles
    // held for them.
    if (handle >= 0 && size_t(handle) < m_Entries.size())
        m_Entries[size_t(handle)].used = false;
}

const FlareEntry* FlareManager::GetEntry(int handle) const
{
    if (handle < 0 || size_t(handle) >= m_Entries.size() || !m_Entries[size_t(handle)].used)
        return nullptr;
    // Points into the vector, so it is good only until an AddFlare that may reallocate.
    return &m_Entries[size_t(handle)];
}

void FlareManager::AddCamera(int cameraInstanceID)
{
    // Starts at 0 for the existing sources too, so they fade in for a new camera.
    m_Brightness[cameraInstanceID].assign(m_Entries.size(), 0.0f);
}

void FlareManager::RemoveCamera(int cameraInstanceID)
{
    m_Brightness.erase(cameraInstanceID);
}

const std::vector<float>* FlareManager::GetBrightness(int cameraInstanceID) const
{
    auto found = m_Brightness.find(cameraInstanceID);
    return found != m_Brightness.end() ? &found->second : nullptr;
}

Material* FlareManager::GetMaterial()
{
    Material* material = dynamic_cast<Material*>(InstanceIDToObjectIfLoaded(m_Material));
    // One look-up only: a resources file without the shader would report
    // its failure every frame.
    if (material == nullptr && !m_LookedUpBuiltinShader)
    {
        m_LookedUpBuiltinShader = true;
        if (Shader* shader = ResourceManager::GetBuiltinResource<Shader>("Internal-Flare.shader"))
        {
            material = Material::CreateFromShader(shader, 13);
            m_Material = material != nullptr ? material->GetInstanceID() : 0;
        }
    }
    return material;
}

void FlareManager::SetMaterial(Material* material)
{
    m_Material = material != nullptr ? material->GetInstanceID() : 0;
}

namespace
{
// Open bounds: a source on the viewport's edge counts as off screen.
bool InsideViewport(const Vector3f& v)
{
    return v.x > 0.0f && v.x < 1.0f && v.y > 0.0f && v.y < 1.0f;
}

bool RayHitsAnything(const Vector3f& origin, const Vector3f& direction, float length, int layerMask)
{
    // Without a physics manager nothing blocks the ray, so a source on screen counts as visible.
    GameManager* physics = GetGlobalManagerIfExists(kPhysicsManagerSlot);
    return physics != nullptr && physics->RaycastAny(Ray(origin, direction), length, layerMask);
}
} // namespace

void FlareManager::UpdateVisibility(Camera& camera)
{
    auto found = m_Brightness.find(camera.GetInstanceID());
    if (found == m_Brightness.end())
        return;
    std::vector<float>& values = found->second;
    TimeManager* time = TimeManagerInstanceIfExists();
    // At 0.02 s per frame k is 0.06: a flare fades in fully in 17 frames and out in 34. Without a
    // time manager k is 0 and the values stand still.
    const float k = 3.0f * (time != nullptr ? time->GetDeltaTime() : 0.0f);
    const Vector3f cameraPosition = camera.GetPosition();
    for (size_t i = 0; i < m_Entries.size() && i < values.size(); ++i)
    {
        const FlareEntry& e = m_Entries[i];
        // Skips entries whose layers are all ignored and leaves their brightness as it is: mask 2
        // with ignore mask 6 gives 2 & ~6 = 0. A new entry is skipped too until UpdateFlare fills
        // it, since both its masks start at -1.
        if (!e.used || (e.layerMask & ~e.ignoreLayers) == 0)
            continue;
        float target = 0.0f;
        const int rayMask = ~e.ignoreLayers;
        if (e.directional)
        {
            // The source lies against the light's direction: that is where the
            // flare is drawn and where the ray looks.
            const Vector3f toSource = -e.position;
            // One step along the direction is enough to find where it appears on screen. The
            // source has no distance, so the far plane is not tested.
            const Vector3f v = camera.WorldToViewportPoint(cameraPosition + toSource);
            if (v.z > 0.0f && InsideViewport(v))
                target = RayHitsAnything(cameraPosition, toSource, 10000.0f, rayMask) ? 0.0f : 1.0f;
        }
        else
        {
            // Behind the camera the projection mirrors the point onto the
            // screen: only depths between the camera and its far plane count.
            const Vector3f v = camera.WorldToViewportPoint(e.position);
            if (v.z > 0.0f && v.z < camera.GetFar() && InsideViewport(v))
            {
                const Vector3f offset = e.position - cameraPosition;
                const float distance = Magnitude(offset);
                // The ray stops at the source, so colliders behind it do not hide it. At distance
                // 0 there is no direction to compute, and the source counts as visible.
                target =
                    distance > 0.0f && RayHitsAnything(cameraPosition, offset / distance, distance, rayMask)
                        ? 0.0f
                        : 1.0f;
            }
        }
        float& b = values[i];
        if (target > b)
            b = std::min(b + k, 1.0f);
        else if (target < b)
            b = std::max(b - k * 0.5f, 0.0f);
    }
}

void FlareManager::RenderFlares()
{
    RenderManager* manager = GetRenderManagerPtr();
    Camera* camera = manager != nullptr ? manager->GetCurrentCamera() : nullptr;
    Material* material = GetMaterial();
    Shader* shader = material != nullptr ? material->GetShader() : nullptr;
    if (camera == nullptr || shader == nullptr)
        return;
    UpdateVisibility(*camera);
    const std::vector<float>* values = GetBrightness(camera->GetInstanceID());
    if (values == nullptr)
        return;

    GfxDevice& device = GetGfxDevice();
    const Matrix4x4f savedView = device.GetViewMatrix();
    const Matrix4x4f savedWorld = device.GetWorldMatrix();
    // BuildQuads writes view-space vertices, so the device must not apply a view or world matrix
    // to them again.
    device.SetViewMatrix(Matrix4x4f::identity);
    device.SetWorldMatrix(Matrix4x4f::identity);
    const Matrix4x4f& view = camera->GetWorldToCameraMatrix();
    const float n = camera->GetNear();
    const ChannelAssigns* channels = nullptr;
    bool passApplied = false;
    Texture* lastTexture = nullptr;
    for (size_t i = 0; i < m_Entries.size() && i < values->size(); ++i)
    {
        const FlareEntry& e = m_Entries[i];
        const float b = (*values)[i];
        // Written as !(b > 0) so that a NaN is skipped too.
        if (!e.used || !(b > 0.0f))
            continue;
        Flare* flare = dynamic_cast<Flare*>(InstanceIDToObjectIfLoaded(e.flare));
        if (flare == nullptr)
            continue;
        // A directional source is placed 2 near distances away, against its forward axis: 0.6 for
        // n = 0.3. With a unit axis its depth is at least n up to 60 degrees off the view axis.
        // Quad size follows depth, so this distance does not change the size on screen.
        const Vector3f p =
            e.directional ? view.MultiplyVector3(e.position * -(2.0f * n)) : view.MultiplyPoint3(e.position);
        Texture* texture = flare->GetTexture();
        if (!passApplied)
        {
            // The pass is applied once, at the first flare to draw, with the texture property
            // filled beforehand so that the pass can use it. Later flares just swap the texture on
            // unit 0.
            passApplied = true;
            if (texture != nullptr)
                if (Zelvik::TexEnv* env = Zelvik::GetBuiltinTexEnv(FastPropertyName("_FlareTexture").index))
                {
                    Vector4f* texel =
                        Zelvik::GetBuiltinVector(FastPropertyName("_FlareTexture_TexelSize").index);
                    env->SetTexture(texture, texel != nullptr ? &texel->x : nullptr);
                }
            channels = material->SetPassWithShader(0, shader, 0);
            lastTexture = texture;
        }
        // A break, not a return: the saved matrices must still be put back.
        if (channels == nullptr)
            break;
        if (texture != lastTexture && texture != nullptr)
        {
            device.SetTexture(0, texture->GetTextureID(), texture->GetDimension());
            lastTexture = texture;
        }
        // Fade and source strength multiply: a fade of 0.5 at brightness 2 draws at 1.
        flare->BuildQuads(p, b * e.brightness, e.color, *channels);
    }
    device.SetViewMatrix(savedView);
    device.SetWorldMatrix(savedWorld);
}

FlareManager& GetFlareManager()
{
    static FlareManager manager;
    return manager;
}
