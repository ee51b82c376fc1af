#pragma once
// The level's baked lightmaps: pairs of textures indexed by each renderer's
// lightmap index, resolved to device texture IDs so that the render loop
// binds them without touching the texture objects.

#include <vector>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Serialize/SerializeMacros.h"

class Texture2D;

// One lightmap of a level: the direct map and, optionally, the indirect one.
struct LightmapData
{
    DECLARE_SERIALIZE(LightmapData)
    PPtr<Texture2D> m_Lightmap;
    PPtr<Texture2D> m_IndirectLightmap;
};

template <class TransferFunction> void LightmapData::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Lightmap, "m_Lightmap");
    transfer.Transfer(m_IndirectLightmap, "m_IndirectLightmap");
}

struct LightmapTextureIDs
{
    TextureID lightmap = 0;
    TextureID indirect = 0;
};

class LightmapSettings : public LevelGameManager
{
    DECLARE_OBJECT_CLASS(LightmapSettings, LevelGameManager, 157)
    DECLARE_OBJECT_SERIALIZE()
public:
    enum
    {
        // Renderer indices 254 and 255 are reserved.
        kMaxLightmaps = 254,
    };

    LightmapSettings(BaseAllocator* allocator, ObjectCreationMode mode);

    void Awake(AwakeFromLoadMode mode) override;

    const std::vector<LightmapData>& GetLightmaps() const { return m_Lightmaps; }
    void SetLightmaps(const std::vector<LightmapData>& lightmaps);
    // Appends as many as keep the total at kMaxLightmaps; the rest is reported.
    void AppendLightmaps(const std::vector<LightmapData>& lightmaps);
    int GetLightmapsMode() const { return m_LightmapsMode; }
    void SetLightmapsMode(int mode) { m_LightmapsMode = mode; }

    // Resolves every reference to its texture's device ID (0 when missing).
    void Rebuild();
    // {0, 0} for an index at or past the count (read unsigned: -1 is past it).
    LightmapTextureIDs GetLightmapTextures(int index) const;

private:
    std::vector<LightmapTextureIDs> m_Resolved;
    std::vector<LightmapData> m_Lightmaps;
    int m_LightmapsMode;
    bool m_UseDualLightmapsInForward;
};

LightmapSettings* GetLightmapSettingsIfExists();

// The render loop's lightmap set-up for one renderer: with a lightmap,
// "LIGHTMAP_ON", the two lightmap textures (the built-in black one for a
// missing indirect map), "nivex_LightmapST" and, when setMatrix, the
// "nivex_LightmapMatrix" from the scale and offset; true. Without,
// "LIGHTMAP_OFF"; false.
bool SetupLightmaps(const LightmapSettings* settings, int lightmapIndex, const Vector4f& scaleOffset,
                    bool setMatrix);

// An additive level's lightmaps: appends those of the level's
// LightmapSettings to the current ones, shifting the level's renderers'
// lightmap indices past the current ones, then destroys the loaded settings.
void MergeAdditiveLightmaps(const std::vector<int>& levelInstanceIDs);
