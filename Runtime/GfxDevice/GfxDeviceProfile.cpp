#include "Runtime/GfxDevice/GfxDeviceProfile.h"

namespace
{
GfxDeviceProfile& CurrentProfile()
{
    static GfxDeviceProfile profile = GfxDeviceProfile::Default();
    return profile;
}
}

GfxDeviceProfile GfxDeviceProfile::Default()
{
    GfxDeviceProfile profile;
    profile.name = "default";
    return profile;
}

// The phone's GPU: two texture units, 1024-texel textures and render
// buffers, and none of the desktop driver's anisotropic filtering, S3TC
// compression or vertex array objects.
GfxDeviceProfile GfxDeviceProfile::Phone()
{
    GfxDeviceProfile profile;
    profile.name = "phone";
    profile.maxTextureUnits = 2;
    profile.maxTextureSize = 1024;
    profile.maxRenderBufferSize = 1024;
    profile.maskedExtensions = {"GL_EXT_texture_filter_anisotropic", "GL_EXT_texture_compression_dxt1",
                                "GL_EXT_texture_compression_s3tc", "GL_OES_vertex_array_object"};
    return profile;
}

void SetGfxDeviceProfile(const GfxDeviceProfile& profile)
{
    CurrentProfile() = profile;
}

const GfxDeviceProfile& GetGfxDeviceProfile()
{
    return CurrentProfile();
}

bool FindGfxDeviceProfile(const std::string& name, GfxDeviceProfile& profile)
{
    if (name == "default")
        profile = GfxDeviceProfile::Default();
    else if (name == "phone")
        profile = GfxDeviceProfile::Phone();
    else
        return false;
    return true;
}
