// Reads arbitrary bytes as the stored fields of a RenderTexture, then
// awakens, creates, activates and releases it against the recording GL
// table: sizes and formats from nowhere are refused with a message, and
// nothing is allocated past the device's limits.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "RecordingGfxDevice.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Startup/EngineClassRegistration.h"
#include "Runtime/Serialize/TransferUtility.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    InitializeEngineClassRegistry();
    InstallRecordingGfxDevice();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<uint8_t> bytes(data, data + size);
    RenderTexture* texture = Object::Produce<RenderTexture>();
    ReadObjectFromMemory(*texture, bytes, 0);
    texture->CheckConsistency();
    texture->Awake(kDidLoadFromDisk);
    if (GetGfxDeviceIfExists() != nullptr)
    {
        texture->Create();
        RenderTexture::SetActive(texture);
        RenderTexture::SetActive(nullptr);
        texture->Release();
    }
    DeleteObject(texture);
    return 0;
}
