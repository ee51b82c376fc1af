#pragma once
// A device profile: the limits and extensions of the device the engine is
// asked to behave as, laid over what the live context reports before the
// capabilities are read. The capability reading itself (presets, clamps)
// runs unchanged on the overridden answers. By default the context's own
// answers stand (Mesa: 8 units, 16384 texels); the phone profile gives the
// phone's limits (2 units, 1024 texels) for tests and runs that need them.

#include <string>
#include <vector>

struct GfxDeviceProfile
{
    std::string name;
    // 0 keeps the context's answer.
    int maxTextureUnits = 0;
    int maxTextureSize = 0;
    int maxRenderBufferSize = 0;
    // Extensions taken out of the extension string.
    std::vector<std::string> maskedExtensions;

    static GfxDeviceProfile Default();
    static GfxDeviceProfile Phone();
};

// The profile the next capability reading uses.
void SetGfxDeviceProfile(const GfxDeviceProfile& profile);
const GfxDeviceProfile& GetGfxDeviceProfile();
// The profile named "default" or "phone"; false for another name.
bool FindGfxDeviceProfile(const std::string& name, GfxDeviceProfile& profile);
