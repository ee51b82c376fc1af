#pragma once
// The six quality levels and the current one (manager slot 13). The chosen
// level is remembered in the player preference "NivexGraphicsQuality" and
// applied to texture filtering, texture resolution and the rendering
// surface's anti-aliasing.

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Serialize/SerializeMacros.h"

struct QualitySetting
{
    DECLARE_SERIALIZE(QualitySetting)

    int pixelLightCount = 0;
    int shadows = 0;
    int shadowResolution = 0;
    int shadowCascades = 1;
    float shadowDistance = 30.0f;
    int blendWeights = 1;
    int textureQuality = 0;
    int anisotropicTextures = 0;
    int antiAliasing = 0;
    bool syncToVBL = false;
    bool softParticles = false;
    bool softVegetation = false;
};

template <class TransferFunction>
void QualitySetting::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(pixelLightCount, "pixelLightCount", 2048);
    transfer.Transfer(shadows, "shadows", 2048);
    transfer.Transfer(shadowResolution, "shadowResolution", 2048);
    transfer.Transfer(shadowCascades, "shadowCascades", 2048);
    transfer.Transfer(shadowDistance, "shadowDistance", 2048);
    transfer.Transfer(blendWeights, "blendWeights", 2048);
    transfer.Transfer(textureQuality, "textureQuality", 2048);
    transfer.Transfer(anisotropicTextures, "anisotropicTextures", 2048);
    transfer.Transfer(antiAliasing, "antiAliasing", 2048);
    transfer.Transfer(softParticles, "softParticles", 2048);
    transfer.Transfer(softVegetation, "softVegetation", 2049);
    transfer.Transfer(syncToVBL, "syncToVBL", 2048);
    transfer.Align();
}

// What applying a level asks of the texture code; installed by the graphics
// device, nothing happens without it.
class QualityTextureHooks
{
public:
    virtual ~QualityTextureHooks() {}
    virtual void SetAnisoLimit(int anisotropicTextures) = 0;
    virtual void SetMasterTextureLimit(int textureQuality) = 0;
};
void SetQualityTextureHooks(QualityTextureHooks* hooks);

class QualitySettings : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(QualitySettings, GlobalGameManager, 47)
    DECLARE_OBJECT_SERIALIZE()
public:
    enum
    {
        kLevelCount = 6
    };

    QualitySettings(BaseAllocator* allocator, ObjectCreationMode mode);

    // Takes the level from the player preference and applies it.
    void Awake(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    // The default table of the six levels; all four level numbers 3.
    void Reset() override;

    int GetCurrentLevel() const { return m_EditorQuality; }
    // Clamped to 0..5; a change is stored in the preference and applied.
    void SetCurrentLevel(int level, bool applyExpensiveChanges);
    // previous is -1 when there is no level to compare with.
    void ApplySettings(int previous, bool applyExpensiveChanges);

    const QualitySetting& GetCurrent() const { return m_Levels[m_EditorQuality]; }
    const QualitySetting& GetLevel(int level) const;
    QualitySetting& GetLevelForEditing(int level);

    void SetPixelLightCount(int count);
    void SetShadowDistance(float distance);
    void SetShadowCascades(int cascades);
    void SetSoftVegetation(bool enabled);

    int m_DefaultStandaloneQuality;
    int m_DefaultWebPlayerQuality;
    int m_DefaultMobileQuality;
    // The current level.
    int m_EditorQuality;
    QualitySetting m_Levels[kLevelCount];
};

QualitySettings& QualitySettingsInstance();
QualitySettings* QualitySettingsInstanceIfExists();
// "Fastest" ... "Fantastic"; null outside 0..5.
const char* QualityLevelName(int level);
