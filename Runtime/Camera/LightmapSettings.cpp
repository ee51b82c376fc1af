/*
 * Keeps a level's list of lightmap texture pairs beside a parallel table of device texture IDs, so
 * that an index means the same lightmap in both. Loading, replacing and appending all end in
 * Rebuild, which refills the table from the list. For a draw, SetupLightmaps reads the table and
 * writes the IDs, the scale and offset and a keyword into global shader state. When a level is
 * added, MergeAdditiveLightmaps first shifts the indices its renderers and terrains hold, then
 * appends its list to the current one.
 */
#include "Runtime/Camera/LightmapSettings.h"

#include "External/zelvik/Library/ShaderLookups.h"
#include "External/zelvik/Library/TexEnv.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/ScriptingHooks.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/GameCode/DestroyObject.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfers.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

IMPLEMENT_OBJECT_CLASS(LightmapSettings)

LightmapSettings::LightmapSettings(BaseAllocator* allocator, ObjectCreationMode mode)
    : LevelGameManager(allocator, mode), m_LightmapsMode(1), m_UseDualLightmapsInForward(false)
{
}

template <class TransferFunction> void LightmapSettings::Transfer(TransferFunction& transfer)
{
    TRANSFER_BASE_CLASS(transfer);
    transfer.Transfer(m_Lightmaps, "m_Lightmaps");
    transfer.Transfer(m_LightmapsMode, "m_LightmapsMode");
    transfer.Transfer(m_UseDualLightmapsInForward, "m_UseDualLightmapsInForward");
    // The bool is shorter than a word, so padding follows it to keep later data aligned.
    transfer.Align();
}

IMPLEMENT_OBJECT_SERIALIZE(LightmapSettings)

void LightmapSettings::Awake(AwakeFromLoadMode mode)
{
    LevelGameManager::Awake(mode);
    // The device IDs aren't serialized, so they have to be worked out from the references just
    // loaded.
    Rebuild();
}

void LightmapSettings::SetLightmaps(const std::vector<LightmapData>& lightmaps)
{
    m_Lightmaps = lightmaps;
    Rebuild();
}

void LightmapSettings::AppendLightmaps(const std::vector<LightmapData>& lightmaps)
{
    // The subtraction is unsigned and would wrap if the list were already over the limit, hence
    // the comparison first. With 250 entries present there is room for 4, and of 10 new ones the
    // first 4 are kept.
    const size_t room =
        m_Lightmaps.size() < size_t(kMaxLightmaps) ? size_t(kMaxLightmaps) - m_Lightmaps.size() : 0;
    size_t count = lightmaps.size();
    if (count > room)
    {
        ErrorString(
            StringPrintf("Can't append %i lightmaps, since that would exceed the %i lightmaps limit. "
                         "Appending only %i lightmaps. Objects that use lightmaps past that limit won't get "
                         "proper lightmaps.",
                         int(count), int(kMaxLightmaps), int(room)));
        count = room;
    }
    m_Lightmaps.insert(m_Lightmaps.end(), lightmaps.begin(), lightmaps.begin() + std::ptrdiff_t(count));
    Rebuild();
}

namespace
{
TextureID ResolveTextureID(const PPtr<Texture2D>& reference)
{
    Texture2D* texture = reference;
    // The texture's own ID field, not a render texture's or an override's.
    return texture != nullptr ? texture->Texture::GetTextureID() : TextureID(0);
}
} // namespace

void LightmapSettings::Rebuild()
{
    // Assigning fresh pairs keeps both vectors the same length and drops IDs of entries that have
    // been replaced.
    m_Resolved.assign(m_Lightmaps.size(), LightmapTextureIDs());
    for (size_t i = 0; i < m_Lightmaps.size(); ++i)
    {
        m_Resolved[i].lightmap = ResolveTextureID(m_Lightmaps[i].m_Lightmap);
        m_Resolved[i].indirect = ResolveTextureID(m_Lightmaps[i].m_IndirectLightmap);
    }
}

LightmapTextureIDs LightmapSettings::GetLightmapTextures(int index) const
{
    // As unsigned, -1 becomes 4294967295, so one comparison turns away negative and too large
    // indices alike.
    if (unsigned(index) < m_Resolved.size())
        return m_Resolved[size_t(unsigned(index))];
    return LightmapTextureIDs();
}

LightmapSettings* GetLightmapSettingsIfExists()
{
    return static_cast<LightmapSettings*>(GetGlobalManagerIfExists(kLightmapSettingsSlot));
}

bool SetupLightmaps(const LightmapSettings* settings, int lightmapIndex, const Vector4f& scaleOffset,
                    bool setMatrix)
{
    // Looked up per call: the keyword registry numbers keywords afresh when
    // the shader library restarts.
    const int lightmapOn = ShaderKeywords::FindOrAdd("LIGHTMAP_ON");
    const int lightmapOff = ShaderKeywords::FindOrAdd("LIGHTMAP_OFF");
    const LightmapTextureIDs ids =
        settings != nullptr ? settings->GetLightmapTextures(lightmapIndex) : LightmapTextureIDs();
    // The direct map alone decides: an entry with only an indirect map counts as no lightmap. This
    // path leaves the textures and the scale set for an earlier renderer in place and changes just
    // the keyword.
    if (ids.lightmap == 0)
    {
        SwitchGlobalShaderKeyword(lightmapOn, lightmapOff);
        return false;
    }
    SwitchGlobalShaderKeyword(lightmapOff, lightmapOn);
    if (Zelvik::TexEnv* env = Zelvik::GetBuiltinTexEnv(FastPropertyName("nivex_Lightmap").index))
        env->SetTextureID(ids.lightmap, 1.0f, 1.0f);
    // Black adds no indirect light, and binding it replaces whatever map an earlier renderer left
    // here.
    if (Zelvik::TexEnv* env = Zelvik::GetBuiltinTexEnv(FastPropertyName("nivex_LightmapInd").index))
        env->SetTextureID(ids.indirect != 0 ? ids.indirect : GetBuiltinBlackTextureID(), 1.0f, 1.0f);
    if (Vector4f* st = Zelvik::GetBuiltinVector(FastPropertyName("nivex_LightmapST").index))
        *st = scaleOffset;
    if (setMatrix)
        if (Matrix4x4f* matrix = Zelvik::GetBuiltinMatrix(FastPropertyName("nivex_LightmapMatrix").index))
        {
            // Maps (u, v, 0, 1) to (u * x + z, v * y + w). A scale and offset of (0.5, 0.5, 0.25,
            // 0) sends (1, 1) to (0.75, 0.5).
            matrix->SetIdentity();
            matrix->Get(0, 0) = scaleOffset.x;
            matrix->Get(1, 1) = scaleOffset.y;
            matrix->Get(0, 3) = scaleOffset.z;
            matrix->Get(1, 3) = scaleOffset.w;
        }
    return true;
}

namespace
{
// The built-in terrain script, whose components keep their lightmap index in script data.
const int kTerrainScriptClassID = 115;
} // namespace

void MergeAdditiveLightmaps(const std::vector<int>& levelInstanceIDs)
{
    LightmapSettings* loaded = nullptr;
    // Stops at the first settings object in the list; that one is merged and destroyed.
    for (int instanceID : levelInstanceIDs)
    {
        loaded = dynamic_pptr_cast<LightmapSettings>(InstanceIDToObjectIfLoaded(instanceID));
        if (loaded != nullptr)
            break;
    }
    if (loaded == nullptr)
        return;

    LightmapSettings* current = dynamic_pptr_cast<LightmapSettings>(GetGlobalManagerIfExists(kLightmapSettingsSlot));
    if (!loaded->GetLightmaps().empty() && current != nullptr && current != loaded)
    {
        // Has to be read before the append, while the size is still the index the first new
        // lightmap will get. With 3 current lightmaps, the added level's index 0 becomes 3.
        const int offset = int(current->GetLightmaps().size());
        if (offset > 0)
        {
            Object* terrainScript = ResourceManager::GetBuiltinResource(kTerrainScriptClassID, "Terrain");
            ScriptingHooks* scripting = GetScriptingHooks();
            for (int instanceID : levelInstanceIDs)
            {
                Object* object = InstanceIDToObjectIfLoaded(instanceID);
                if (Renderer* renderer = dynamic_pptr_cast<Renderer>(object))
                {
                    const int index = renderer->GetLightmapIndex();
                    // Negative and special indices don't refer to an entry of the list, so they
                    // stay as they are.
                    if (index >= 0 && index < Renderer::kFirstSpecialLightmapIndex)
                        renderer->SetLightmapIndex(index + offset);
                }
                else if (MonoBehaviour* script = dynamic_pptr_cast<MonoBehaviour>(object))
                {
                    // Terrains keep their lightmap index in script data.
                    if (terrainScript != nullptr && scripting != nullptr &&
                        scripting->GetComponentScript(*script) == static_cast<Object*>(terrainScript))
                        SendMessageToObject(*script, kShiftLightmapIndex, MessageData::FromInt(offset));
                }
            }
        }
        // If the limit cuts the append short, indices past the end resolve to {0, 0}, and
        // SetupLightmaps treats their renderers as having no lightmap.
        current->AppendLightmaps(loaded->GetLightmaps());
    }
    // Reached even when nothing was merged, for instance when there are no current settings.
    DestroyObjectImmediate(loaded);
}
