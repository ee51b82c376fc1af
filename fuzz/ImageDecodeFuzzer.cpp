// Decodes arbitrary bytes as a JPEG or PNG into a fresh texture and into one
// that already has texels of another size: whatever the bytes, the call
// leaves a decoded picture or the error image, and reads and writes nothing
// outside its buffers.

#include <cstddef>
#include <cstdint>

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

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Texture2D* fresh = Object::Produce<Texture2D>();
    LoadImageIntoTexture(*fresh, data, size, false);
    DeleteObject(fresh);

    Texture2D* sized = Object::Produce<Texture2D>();
    sized->InitTexture(16, 8, kTexFormatARGB32, Texture2D::kMipMapFlag, 1);
    LoadImageIntoTexture(*sized, data, size, false);
    DeleteObject(sized);
    return 0;
}
