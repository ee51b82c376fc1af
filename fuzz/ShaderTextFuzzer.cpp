// Parses arbitrary bytes as shader-description text, as scripts and
// downloaded bundles hand it in: zero bytes, invalid UTF-8, unterminated
// strings and comments, deep nesting and huge numbers must end in a parsed
// shader or null with the error set filled, never a crash, a leak or an exit.
// Each input is then set as the text of a shader asset (with two small
// shader assets mapped by name for fallbacks and UsePass) and every pass is
// applied on a headless device, so property references of any kind resolve through the
// device's tables. The process-wide registries are emptied after each input
// so that runs stay independent.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "External/zelvik/Library/IntShader.h"
#include "External/zelvik/Library/ParserShader.h"
#include "External/zelvik/Library/Pass.h"
#include "External/zelvik/Library/ShaderBuilder.h"
#include "External/zelvik/Library/ShaderErrors.h"
#include "External/zelvik/Library/ShaderLibraryState.h"
#include "External/zelvik/Library/ShaderParser.h"
#include "External/zelvik/Library/ShaderProperties.h"
#include "Platform/GL/EGLHeadlessSurface.h"
#include "Platform/GL/HeadlessGfxDevice.h"
#include "Platform/GL/GLESSystemFunctions.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Startup/EngineClassRegistration.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"

namespace
{
const char* const kNamedShaders[2][2] = {
    {"Simple", "Shader \"Simple\" { SubShader { Pass { Name \"BASE\" SetTexture [_MainTex] { combine texture } } } }"},
    {"Other", "Shader \"Other\" { SubShader { Tags { \"Queue\" = \"Transparent\" } Pass { Blend One One } } }"},
};

Shader* MakeShader(const char* text, size_t length)
{
    Shader* shader = Object::Produce<Shader>();
    shader->Reset();
    shader->SetScript(std::string(text, length), true);
    return shader;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The device lives as long as the process; without a context the
    // shaders are only parsed and built.
    InitializeEngineClassRegistry();
    static EGLHeadlessSurface surface;
    CreateHeadlessGfxDevice(surface, 16, 16);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* text = reinterpret_cast<const char*>(data);
    Zelvik::ShaderErrors errors;
    std::unique_ptr<Zelvik::ParserShader> parsed(
        Zelvik::ParseShaderText(text, size, Zelvik::kRendererKindGLES11, errors));
    parsed.reset();

    Zelvik::InitShaderLibrary();
    ScriptMapper* mapper = Object::Produce<ScriptMapper>();
    GetGlobalManagerTable().managers[kScriptMapperSlot] = mapper;
    Shader* named[2];
    for (int i = 0; i < 2; ++i)
    {
        const std::string source = kNamedShaders[i][1];
        named[i] = MakeShader(source.c_str(), source.size());
        mapper->AddShader(*named[i], kNamedShaders[i][0]);
    }
    Shader* shader = MakeShader(text, size);
    if (shader->IsSupported() && GetGfxDeviceIfExists() != nullptr)
    {
        std::unique_ptr<Zelvik::ShaderProperties> props(shader->CreateProperties());
        for (Zelvik::SubShader* subShader : shader->GetIntShader()->GetSubShaders())
        {
            for (int i = 0; i < subShader->GetPassCount(); ++i)
                subShader->GetPass(i)->ApplyPass(props.get());
        }
        GetGfxDevice().InvalidateTexEnvCache();
    }
    DeleteObject(shader);
    for (int i = 0; i < 2; ++i)
        DeleteObject(named[i]);
    DeleteObject(mapper);
    Shader::StaticCleanup();
    return 0;
}
