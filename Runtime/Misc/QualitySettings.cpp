/*
 * Keeps a table of six quality levels and the index of the current one, and passes the current
 * level's values to the texture hooks and the screen. Reset fills the table, Transfer reads or
 * writes it, and Awake then chooses the level from the player's preference and applies it. Later
 * changes go through SetCurrentLevel, which stores the preference and calls ApplySettings. The
 * index is used directly on the table by the setters, so it is clamped wherever it comes from
 * outside.
 */
#include "Runtime/Misc/QualitySettings.h"

#include <algorithm>
#include <atomic>

#include "Runtime/Misc/PlayerPrefs.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfers.h"
#include "Runtime/Utilities/BaseAllocator.h"

IMPLEMENT_OBJECT_CLASS(QualitySettings)

namespace
{
// Indexed by level, in the order of the defaults in Reset. Transfer also uses these as field
// names, so a changed name no longer matches data stored under the old one.
const char* const kLevelNames[QualitySettings::kLevelCount] = {"Fastest", "Fast",      "Simple",
                                                                "Good",    "Beautiful", "Fantastic"};
// Written by SetCurrentLevel and read back in Awake; both have to use the same key.
const char kQualityPreference[] = "NivexGraphicsQuality";

// Not owned: the hooks must outlive their installation. ApplySettings loads the pointer once, so
// its test and its calls see the same hooks.
std::atomic<QualityTextureHooks*> s_TextureHooks(nullptr);

// Cascades and blend weights come in 1, 2 or 4.
int ClampToOneTwoFour(int n)
{
    if (n < 1)
        return 1;
    if (n > 4)
        return 4;
    // Only 3 still needs a change here, and it goes down: 0 gives 1, 3 gives 2, 7 gives 4.
    return n == 3 ? 2 : n;
}

int ClampLevel(int level)
{
    // Levels run from 0 to 5, so -1 becomes 0 and 9 becomes 5.
    return std::clamp(level, 0, int(QualitySettings::kLevelCount) - 1);
}
}

void SetQualityTextureHooks(QualityTextureHooks* hooks)
{
    s_TextureHooks.store(hooks);
}

const char* QualityLevelName(int level)
{
    // Answers null outside the table instead of clamping, so a caller can count levels by asking
    // until null.
    return level >= 0 && level < QualitySettings::kLevelCount ? kLevelNames[level] : nullptr;
}

QualitySettings::QualitySettings(BaseAllocator* allocator, ObjectCreationMode mode) : GlobalGameManager(allocator, mode)
{
    Reset();
}

void QualitySettings::Reset()
{
    // pixelLights, shadows, shadowRes, cascades, distance, blendWeights, texQuality, aniso, AA, vbl, softPart, softVeg
    const QualitySetting defaults[kLevelCount] = {
        {0, 0, 0, 1, 30.0f, 1, 1, 0, 0, false, false, false},
        {0, 0, 0, 1, 30.0f, 2, 0, 0, 0, false, false, false},
        {1, 1, 0, 1, 30.0f, 2, 0, 1, 0, false, false, false},
        {2, 2, 1, 2, 100.0f, 2, 0, 1, 0, true, false, true},
        {3, 2, 2, 2, 150.0f, 4, 0, 2, 2, true, true, true},
        {4, 2, 2, 4, 300.0f, 4, 0, 2, 2, true, true, true},
    };
    std::copy(defaults, defaults + kLevelCount, m_Levels);
    // Level 3 is "Good" in the table above.
    m_DefaultStandaloneQuality = 3;
    m_DefaultWebPlayerQuality = 3;
    m_DefaultMobileQuality = 3;
    m_EditorQuality = 3;
}

template <class TransferFunction>
void QualitySettings::Transfer(TransferFunction& transfer)
{
    TRANSFER_BASE_CLASS(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_DefaultStandaloneQuality, "m_DefaultStandaloneQuality", 2048);
    transfer.Transfer(m_DefaultWebPlayerQuality, "m_DefaultWebPlayerQuality", 2048);
    transfer.Transfer(m_DefaultMobileQuality, "m_DefaultMobileQuality", 2048);
    transfer.Transfer(m_EditorQuality, "m_EditorQuality", 2048);
    for (int level = 0; level < kLevelCount; ++level)
        transfer.Transfer(m_Levels[level], kLevelNames[level], 2048);
    // The player starts at the mobile default whatever level was stored as current.
    if (transfer.IsReading())
        m_EditorQuality = m_DefaultMobileQuality;
}

IMPLEMENT_OBJECT_SERIALIZE(QualitySettings)

void QualitySettings::Awake(AwakeFromLoadMode)
{
    // Clamped before use: the stored level may come from a damaged file,
    // and it indexes the level table.
    m_EditorQuality = ClampLevel(m_EditorQuality);
    // The stored default serves only when the player has no saved choice. The result is clamped
    // again because the saved number may lie outside the table.
    m_EditorQuality = ClampLevel(PlayerPrefs::GetInt(kQualityPreference, m_EditorQuality));
    // There is no previous level yet, hence -1; with false only the texture hooks are called and
    // the screen is left alone.
    ApplySettings(-1, false);
}

// Brings values into the ranges the levels allow; for example, 3 cascades become 2 and a negative
// shadow distance becomes 0.
void QualitySettings::CheckConsistency()
{
    for (int level = 0; level < kLevelCount; ++level)
    {
        QualitySetting& q = m_Levels[level];
        q.pixelLightCount = std::max(q.pixelLightCount, 0);
        q.shadows = std::clamp(q.shadows, 0, 2);
        q.shadowResolution = std::clamp(q.shadowResolution, 0, 2);
        q.shadowCascades = ClampToOneTwoFour(q.shadowCascades);
        q.blendWeights = ClampToOneTwoFour(q.blendWeights);
        q.shadowDistance = std::max(q.shadowDistance, 0.0f);
        q.textureQuality = std::clamp(q.textureQuality, 0, 3);
        q.anisotropicTextures = std::clamp(q.anisotropicTextures, 0, 3);
    }
    m_EditorQuality = ClampLevel(m_EditorQuality);
}

void QualitySettings::SetCurrentLevel(int level, bool applyExpensiveChanges)
{
    level = ClampLevel(level);
    // Compared after clamping: asking for level 9 while at 5 changes nothing and writes no
    // preference.
    if (level == m_EditorQuality)
        return;
    // Kept before the index is overwritten, since ApplySettings compares the old level with the
    // new one.
    const int previous = m_EditorQuality;
    m_EditorQuality = level;
    PlayerPrefs::SetInt(kQualityPreference, level);
    ApplySettings(previous, applyExpensiveChanges);
}

void QualitySettings::ApplySettings(int previous, bool applyExpensiveChanges)
{
    m_EditorQuality = ClampLevel(m_EditorQuality);
    const QualitySetting& current = GetCurrent();
    if (QualityTextureHooks* hooks = s_TextureHooks.load())
    {
        hooks->SetAnisoLimit(current.anisotropicTextures);
        hooks->SetMasterTextureLimit(current.textureQuality);
    }
    if (!applyExpensiveChanges)
        return;
    // The screen is rebuilt only for a change in antialiasing or vertical sync. With the defaults,
    // going from 4 to 5 changes neither and stops here, while 3 to 4 raises antialiasing from 0 to
    // 2 and goes on. A previous level of -1 fails the range test, so the rebuild is requested.
    if (previous >= 0 && previous < kLevelCount && m_Levels[previous].antiAliasing == current.antiAliasing &&
        m_Levels[previous].syncToVBL == current.syncToVBL)
        return;
    // The surface takes the new sample count at its next present; asking
    // for the same resolution again is what rebuilds it.
    if (ScreenManagerIPhone* screen = ScreenManagerInstanceIfExists())
        screen->RequestResolution(screen->GetWidth(), screen->GetHeight(), screen->GetFullScreen(),
                                  screen->GetCurrentResolution().refreshRate);
}

const QualitySetting& QualitySettings::GetLevel(int level) const
{
    return m_Levels[ClampLevel(level)];
}

QualitySetting& QualitySettings::GetLevelForEditing(int level)
{
    // Hands out the table entry itself: edits take effect in the table at once, but reach the
    // hooks and the screen only through ApplySettings.
    return m_Levels[ClampLevel(level)];
}

void QualitySettings::SetPixelLightCount(int count)
{
    m_Levels[m_EditorQuality].pixelLightCount = count;
}

void QualitySettings::SetShadowDistance(float distance)
{
    // Like the other setters here, this changes the current level's entry, so the value remains
    // with that level when another is selected. No preference is saved.
    m_Levels[m_EditorQuality].shadowDistance = std::max(distance, 0.0f);
}

void QualitySettings::SetShadowCascades(int cascades)
{
    m_Levels[m_EditorQuality].shadowCascades = ClampToOneTwoFour(cascades);
}

void QualitySettings::SetSoftVegetation(bool enabled)
{
    m_Levels[m_EditorQuality].softVegetation = enabled;
}

QualitySettings& QualitySettingsInstance()
{
    // The cast is unchecked, so the slot must hold a QualitySettings; code that may run before
    // that uses the function below and tests for null.
    return static_cast<QualitySettings&>(GetGlobalManager(kQualitySettingsSlot));
}

QualitySettings* QualitySettingsInstanceIfExists()
{
    return dynamic_pptr_cast<QualitySettings>(GetGlobalManagerIfExists(kQualitySettingsSlot));
}
