// Internal-call bodies of the scripts' SystemInfo class: facts about the
// device, from the operating system and the graphics capability record.

#include <sys/utsname.h>

#include <string>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoObjectBridge.h"
#include "Runtime/Utilities/Word.h"

namespace
{
// The system's name and version, read once: they cannot change while the
// player runs.
const std::string& OperatingSystemDescription()
{
    static const std::string description = []() {
        struct utsname names;
        if (uname(&names) != 0)
            return std::string("Unknown");
        return StringPrintf("%s %s", names.sysname, names.release);
    }();
    return description;
}
}

extern "C" MonoString* SystemInfo_CUSTOM_get_operatingSystem()
{
    return StdStringToManagedString(OperatingSystemDescription());
}

// The processor, processor count and memory are those of the smallest device
// the player supports, which games size their content for.
extern "C" MonoString* SystemInfo_CUSTOM_get_processorType()
{
    return CStringToManagedString("ARMv6");
}

extern "C" int SystemInfo_CUSTOM_get_processorCount()
{
    return 1;
}

extern "C" int SystemInfo_CUSTOM_get_systemMemorySize()
{
    return 90;
}

extern "C" int SystemInfo_CUSTOM_get_graphicsMemorySize()
{
    return int(GetGraphicsCaps().videoMemoryMB);
}

extern "C" MonoString* SystemInfo_CUSTOM_get_graphicsDeviceName()
{
    return StdStringToManagedString(GetGraphicsCaps().deviceName);
}

extern "C" MonoString* SystemInfo_CUSTOM_get_graphicsDeviceVendor()
{
    return StdStringToManagedString(GetGraphicsCaps().vendorString);
}

extern "C" MonoString* SystemInfo_CUSTOM_get_graphicsDeviceVersion()
{
    return StdStringToManagedString(GetGraphicsCaps().versionString);
}

extern "C" int SystemInfo_CUSTOM_get_graphicsDeviceID()
{
    return GetGraphicsCaps().deviceID;
}

extern "C" int SystemInfo_CUSTOM_get_graphicsDeviceVendorID()
{
    return GetGraphicsCaps().vendorID;
}

extern "C" int SystemInfo_CUSTOM_get_graphicsShaderLevel()
{
    return GetGraphicsCaps().shaderLevel;
}

// Nothing measures the fill rate on this device.
extern "C" int SystemInfo_CUSTOM_get_graphicsPixelFillrate()
{
    return -1;
}

extern "C" mono_bool SystemInfo_CUSTOM_get_supportsVertexPrograms()
{
    return GetGraphicsCaps().hasVertexPrograms ? 1 : 0;
}

extern "C" mono_bool SystemInfo_CUSTOM_get_supportsRenderTextures()
{
    return RenderTexturesAvailable() ? 1 : 0;
}

extern "C" mono_bool SystemInfo_CUSTOM_SupportsRenderTextureFormat(int format)
{
    return RenderTexturesAvailable() && GetGraphicsCaps().SupportsRenderTextureFormat(format) ? 1 : 0;
}

extern "C" mono_bool SystemInfo_CUSTOM_get_supportsImageEffects()
{
    return RenderTexturesAvailable() && GetGraphicsCaps().npotRenderTextures > 0 ? 1 : 0;
}

// Shadows need a depth render target as well as the device's support.
extern "C" mono_bool SystemInfo_CUSTOM_get_supportsShadows()
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    return RenderTexturesAvailable() && caps.hasShadows &&
                   caps.SupportsRenderTextureFormat(kRenderTextureFormatDepth)
               ? 1
               : 0;
}
