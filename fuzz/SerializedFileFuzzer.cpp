// Opens arbitrary bytes as a serialized file held in memory and reads every
// object its table lists, then deletes them: neither a refused header or
// metadata block nor object data that does not fit its class may crash.
// In the fuzz build (AddressSanitizer) the loaded objects' allocator gives
// each object a heap block of its own, so an overrun or a read after the
// object is deleted is reported where it happens.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Startup/EngineClassRegistration.h"
#include "Runtime/Serialize/SerializedFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool registryReady = false;
    if (!registryReady)
    {
        InitializeEngineClassRegistry();
        registryReady = true;
    }

    std::vector<uint8_t> bytes(data, data + size);
    std::vector<uint8_t*> blocks;
    for (size_t at = 0; at < bytes.size() || blocks.empty(); at += 102400)
        blocks.push_back(bytes.data() + at);

    SerializedFile file;
    if (!file.OpenFromMemory(blocks.data(), bytes.size(), 0, 0))
        return 0;

    std::vector<int32_t> localIDs;
    for (const SerializedObjectInfo& info : file.GetObjectTable())
        localIDs.push_back(info.localID);
    for (int32_t localID : localIDs)
    {
        Object* object = nullptr;
        file.ProduceAndReadObject(localID, 0, kCreateObjectDefault, false, nullptr, object);
        DeleteObject(object);
    }
    return 0;
}
