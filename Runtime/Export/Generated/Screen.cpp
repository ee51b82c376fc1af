// Internal-call bodies of the screen and the quality settings.

#include <vector>

#include "Runtime/Graphics/Texture.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoObjectBridge.h"

// Engine-side bodies of the script calls for the screen and quality settings. Apart from the
// texture-wide settings and the queued-frame limit, a call looks up its manager instance afresh
// and copes with its absence: a setter then does nothing and a getter returns a fixed default.
// Autorotation goes through two shared helpers that work on one bit of the screen manager's mask.
// Resolutions cross to managed code as raw values, singly or as an array buffer, so the struct has
// to keep exactly this size.
static_assert(sizeof(ScreenResolution) == 16, "a managed Resolution is four 32-bit words");

namespace
{
// Only the quality calls read or write it; nothing queues frames by it yet.
int s_MaxQueuedFrames = -1;

enum { kRefreshRateOfOrientationChange = 60 };

// The bit is a mask value, not an index, because GetAutorotateBit ANDs the same constants with the
// mask. Without a screen manager the request is dropped and not remembered for later.
void SetAutorotateBit(int bit, mono_bool enabled)
{
    if (ScreenManagerIPhone* screen = ScreenManagerInstanceIfExists())
        screen->SetAutorotate(bit, enabled != 0);
}

mono_bool GetAutorotateBit(int bit)
{
    ScreenManagerIPhone* screen = ScreenManagerInstanceIfExists();
    // The masked value is reduced to 0 or 1 before it goes back: with a mask of 5 and a bit of 4
    // the AND gives 4, and the caller receives 1. The null test comes first, so a missing manager
    // reads as not allowed.
    return screen != nullptr && (screen->GetAutorotationMask() & bit) != 0 ? 1 : 0;
}
} // namespace

extern "C" int Screen_CUSTOM_get_width()
{
    ScreenManagerIPhone* screen = ScreenManagerInstanceIfExists();
    return screen != nullptr ? screen->GetWidth() : 0;
}

extern "C" int Screen_CUSTOM_get_height()
{
    ScreenManagerIPhone* screen = ScreenManagerInstanceIfExists();
    return screen != nullptr ? screen->GetHeight() : 0;
}

extern "C" ScreenResolution Screen_CUSTOM_get_currentResolution()
{
    ScreenManagerIPhone* screen = ScreenManagerInstanceIfExists();
    ScreenResolution none = {0, 0, 0, 0};
    // The struct is returned by value, so a missing manager needs a real value to return: all four
    // words zero, not null.
    return screen != nullptr ? screen->GetCurrentResolution() : none;
}

extern "C" MonoArray* Screen_CUSTOM_get_resolutions()
{
    ScreenManagerIPhone* screen = ScreenManagerInstanceIfExists();
    // Held in a local so that the buffer passed below stays alive until the managed array has been
    // built from it.
    const std::vector<ScreenResolution> resolutions =
        screen != nullptr ? screen->GetResolutions() : std::vector<ScreenResolution>();
    MonoManager* manager = MonoManagerInstanceIfExists();
    // An empty list is passed as a null pointer with a count of 0. The element class comes from
    // the Mono manager's common classes and is null when that manager does not exist.
    return CreateManagedArrayFromBuffer(resolutions.empty() ? nullptr : resolutions.data(), int(resolutions.size()),
                                        manager != nullptr ? manager->GetCommonClasses().resolution : nullptr);
}

extern "C" void Screen_CUSTOM_SetResolution(int width, int height, mono_bool fullScreen, int refreshRate)
{
    if (ScreenManagerIPhone* screen = ScreenManagerInstanceIfExists())
        screen->RequestResolution(width, height, fullScreen != 0, refreshRate);
}

extern "C" mono_bool Screen_CUSTOM_get_fullScreen()
{
    ScreenManagerIPhone* screen = ScreenManagerInstanceIfExists();
    // The && binds tighter than the ?:, so the whole condition picks 1 or 0; a missing manager
    // counts as windowed.
    return screen != nullptr && screen->GetFullScreen() ? 1 : 0;
}

extern "C" void Screen_CUSTOM_set_fullScreen(mono_bool fullScreen)
{
    if (ScreenManagerIPhone* screen = ScreenManagerInstanceIfExists())
        screen->RequestSetFullscreen(fullScreen != 0);
}

extern "C" mono_bool Screen_CUSTOM_get_showCursor()
{
    ScreenManagerIPhone* screen = ScreenManagerInstanceIfExists();
    // The default is the reverse of the other flags here: with no screen manager the cursor counts
    // as shown, so the null test is joined with || instead of &&.
    return screen == nullptr || screen->GetShowCursor() ? 1 : 0;
}

extern "C" void Screen_CUSTOM_set_showCursor(mono_bool show)
{
    if (ScreenManagerIPhone* screen = ScreenManagerInstanceIfExists())
        screen->SetShowCursor(show != 0);
}

extern "C" mono_bool Screen_CUSTOM_get_lockCursor()
{
    ScreenManagerIPhone* screen = ScreenManagerInstanceIfExists();
    return screen != nullptr && screen->GetLockCursor() ? 1 : 0;
}

extern "C" void Screen_CUSTOM_set_lockCursor(mono_bool lock)
{
    if (ScreenManagerIPhone* screen = ScreenManagerInstanceIfExists())
        screen->SetLockCursor(lock != 0);
}

extern "C" int Screen_CUSTOM_get_orientation()
{
    ScreenManagerIPhone* screen = ScreenManagerInstanceIfExists();
    // 0 stands in when there is no manager; otherwise the manager's value is passed on unchanged.
    return screen != nullptr ? screen->GetScreenOrientation() : 0;
}

// The screen manager ignores orientations above 4 and the current one.
extern "C" void Screen_CUSTOM_set_orientation(int orientation)
{
    if (ScreenManagerIPhone* screen = ScreenManagerInstanceIfExists())
        screen->SetScreenOrientation(orientation);
}

extern "C" mono_bool Screen_CUSTOM_get_autorotateToPortrait() { return GetAutorotateBit(kAutorotateToPortrait); }
extern "C" void Screen_CUSTOM_set_autorotateToPortrait(mono_bool value) { SetAutorotateBit(kAutorotateToPortrait, value); }
extern "C" mono_bool Screen_CUSTOM_get_autorotateToPortraitUpsideDown()
{
    return GetAutorotateBit(kAutorotateToPortraitUpsideDown);
}
extern "C" void Screen_CUSTOM_set_autorotateToPortraitUpsideDown(mono_bool value)
{
    SetAutorotateBit(kAutorotateToPortraitUpsideDown, value);
}
extern "C" mono_bool Screen_CUSTOM_get_autorotateToLandscapeLeft() { return GetAutorotateBit(kAutorotateToLandscapeLeft); }
extern "C" void Screen_CUSTOM_set_autorotateToLandscapeLeft(mono_bool value)
{
    SetAutorotateBit(kAutorotateToLandscapeLeft, value);
}
extern "C" mono_bool Screen_CUSTOM_get_autorotateToLandscapeRight() { return GetAutorotateBit(kAutorotateToLandscapeRight); }
extern "C" void Screen_CUSTOM_set_autorotateToLandscapeRight(mono_bool value)
{
    SetAutorotateBit(kAutorotateToLandscapeRight, value);
}

// Quality settings: the current level's values.

extern "C" int QualitySettings_CUSTOM_get_currentLevel()
{
    QualitySettings* quality = QualitySettingsInstanceIfExists();
    return quality != nullptr ? quality->GetCurrentLevel() : 0;
}

extern "C" void QualitySettings_CUSTOM_set_currentLevel(int level)
{
    // An absolute level goes on exactly as the script gave it, with true as the second argument;
    // the two stepping calls below pass false.
    if (QualitySettings* quality = QualitySettingsInstanceIfExists())
        quality->SetCurrentLevel(level, true);
}

extern "C" void QualitySettings_CUSTOM_IncreaseLevel()
{
    // The step starts from the level in force at the time of the call, so two calls in a row move
    // by two if the first one took effect. The sum is not limited here.
    if (QualitySettings* quality = QualitySettingsInstanceIfExists())
        quality->SetCurrentLevel(quality->GetCurrentLevel() + 1, false);
}

extern "C" void QualitySettings_CUSTOM_DecreaseLevel()
{
    // At level 0 this asks for -1; the body itself does not clamp, it only hands the number to
    // SetCurrentLevel.
    if (QualitySettings* quality = QualitySettingsInstanceIfExists())
        quality->SetCurrentLevel(quality->GetCurrentLevel() - 1, false);
}

extern "C" int QualitySettings_CUSTOM_get_pixelLightCount()
{
    QualitySettings* quality = QualitySettingsInstanceIfExists();
    // Read through GetCurrent at each call and not cached here, so the answer follows a change of
    // level.
    return quality != nullptr ? quality->GetCurrent().pixelLightCount : 0;
}

extern "C" void QualitySettings_CUSTOM_set_pixelLightCount(int count)
{
    if (QualitySettings* quality = QualitySettingsInstanceIfExists())
        quality->SetPixelLightCount(count);
}

extern "C" int QualitySettings_CUSTOM_get_shadowCascades()
{
    QualitySettings* quality = QualitySettingsInstanceIfExists();
    // The fallback is 1, not 0 as for the light count: one cascade means a shadow map that is not
    // split.
    return quality != nullptr ? quality->GetCurrent().shadowCascades : 1;
}

extern "C" void QualitySettings_CUSTOM_set_shadowCascades(int cascades)
{
    if (QualitySettings* quality = QualitySettingsInstanceIfExists())
        quality->SetShadowCascades(cascades);
}

extern "C" float QualitySettings_CUSTOM_get_shadowDistance()
{
    QualitySettings* quality = QualitySettingsInstanceIfExists();
    return quality != nullptr ? quality->GetCurrent().shadowDistance : 0.0f;
}

extern "C" void QualitySettings_CUSTOM_set_shadowDistance(float distance)
{
    if (QualitySettings* quality = QualitySettingsInstanceIfExists())
        quality->SetShadowDistance(distance);
}

extern "C" mono_bool QualitySettings_CUSTOM_get_softVegetation()
{
    QualitySettings* quality = QualitySettingsInstanceIfExists();
    return quality != nullptr && quality->GetCurrent().softVegetation ? 1 : 0;
}

extern "C" void QualitySettings_CUSTOM_set_softVegetation(mono_bool enabled)
{
    if (QualitySettings* quality = QualitySettingsInstanceIfExists())
        quality->SetSoftVegetation(enabled != 0);
}

extern "C" int QualitySettings_CUSTOM_get_anisotropicFiltering()
{
    // Kept as static state of Texture, as is the master texture limit, so these calls need no
    // QualitySettings instance and no null test.
    return Texture::GetAnisotropicFilteringMode();
}

extern "C" void QualitySettings_CUSTOM_set_anisotropicFiltering(int mode)
{
    Texture::SetAnisotropicFilteringMode(mode);
}

extern "C" int QualitySettings_CUSTOM_get_masterTextureLimit()
{
    return Texture::GetMasterTextureLimit();
}

extern "C" void QualitySettings_CUSTOM_set_masterTextureLimit(int limit)
{
    Texture::SetMasterTextureLimit(limit);
}

extern "C" int QualitySettings_CUSTOM_get_maxQueuedFrames()
{
    return s_MaxQueuedFrames;
}

extern "C" void QualitySettings_CUSTOM_set_maxQueuedFrames(int frames)
{
    // Any negative count becomes -1, which is also the starting value; counts above 10 become 10.
    // So -7 is stored as -1, 0 stays 0, 3 stays 3 and 25 becomes 10.
    s_MaxQueuedFrames = frames < 0 ? -1 : (frames > 10 ? 10 : frames);
}

// The registration entries of the bodies above (written from the manifest).
#include "Runtime/Export/Generated/Screen.entries.inc"
