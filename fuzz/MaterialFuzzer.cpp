// Reads arbitrary bytes as the stored fields of a Material and of a Shader
// (as level files and bundles hand them in), awakes both and applies the
// material's passes on a headless device: counts past the data are refused
// by the reader, unknown property names are kept and ignored, a shader
// reference that does not resolve uses the default shader, and shader text
// that does not build falls back to the error shader.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Platform/GL/EGLHeadlessSurface.h"
#include "Platform/GL/HeadlessGfxDevice.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Startup/EngineClassRegistration.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    InitializeEngineClassRegistry();
    static EGLHeadlessSurface surface;
    CreateHeadlessGfxDevice(surface, 16, 16);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<uint8_t> bytes(data, data + size);
    Shader* shader = Object::Produce<Shader>();
    ReadObjectFromMemory(*shader, bytes, 0);
    shader->Awake(kDidLoadFromDisk);

    Material* material = Object::Produce<Material>();
    ReadObjectFromMemory(*material, bytes, 0);
    material->Awake(kDidLoadFromDisk);
    if (GetGfxDeviceIfExists() != nullptr)
    {
        for (int pass = 0; pass < material->GetPassCount(); ++pass)
            material->SetPass(pass);
        material->SetPassWithShader(0, shader, 0);
        GetGfxDevice().InvalidateTexEnvCache();
    }
    DeleteObject(material);
    DeleteObject(shader);
    Shader::StaticCleanup();
    return 0;
}
