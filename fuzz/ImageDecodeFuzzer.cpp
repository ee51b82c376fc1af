// Decodes arbitrary bytes as a JPEG or PNG into a fresh texture and into one
// that already has texels of another size: whatever the bytes, the call
// leaves a decoded picture, or the error image with the answer false and a
// reason, and reads and writes nothing outside its buffers.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "Platform/Image/LibraryImageCodec.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Graphics/ImageConversion.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Startup/EngineClassRegistration.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    InitializeEngineClassRegistry();
    InstallLibraryImageCodec();
    return 0;
}

namespace
{
// A refusal says why and leaves exactly the 8 x 8 error image.
void Decode(Texture2D& texture, const uint8_t* data, size_t size)
{
    std::string failure;
    if (LoadImageIntoTexture(texture, data, size, false, &failure))
        return;
    if (failure.empty() || texture.GetDataWidth() != 8 || texture.GetDataHeight() != 8 ||
        std::memcmp(texture.GetRawImageData(), GetErrorImageTexels(), 8 * 8 * 3) != 0)
        __builtin_trap();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Texture2D* fresh = Object::Produce<Texture2D>();
    Decode(*fresh, data, size);
    DeleteObject(fresh);

    Texture2D* sized = Object::Produce<Texture2D>();
    sized->InitTexture(16, 8, kTexFormatARGB32, Texture2D::kMipMapFlag, 1);
    Decode(*sized, data, size);
    DeleteObject(sized);
    return 0;
}
