// Reads arbitrary bytes as the stored fields of a Texture2D, then uploads it
// on a headless device: fields that disagree with their data are refused
// with a message, and nothing reads past the data or writes past a buffer.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Platform/GL/EGLHeadlessSurface.h"
#include "Platform/GL/HeadlessGfxDevice.h"
#include "Platform/GL/GLESSystemFunctions.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Startup/EngineClassRegistration.h"
#include "Runtime/Serialize/TransferUtility.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    InitializeEngineClassRegistry();
    // The device lives as long as the process; without a context the
    // texture is only read and checked.
    static EGLHeadlessSurface surface;
    CreateHeadlessGfxDevice(surface, 16, 16);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<uint8_t> bytes(data, data + size);
    Texture2D* texture = Object::Produce<Texture2D>();
    ReadObjectFromMemory(*texture, bytes, 0);
    texture->CheckConsistency();
    texture->Awake(kDidLoadFromDisk);
    DeleteObject(texture);
    return 0;
}
