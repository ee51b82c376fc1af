// Parses arbitrary bytes as shader-description text, as scripts and
// downloaded bundles hand it in: zero bytes, invalid UTF-8, unterminated
// strings and comments, deep nesting and huge numbers must end in a parsed
// shader or null with the error set filled, never a crash, a leak or an exit.
// Each input is then built into a runtime shader (with two small shaders
// findable by name for fallbacks and UsePass) and every pass is applied on a
// headless device, so property references of any kind resolve through the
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
#include "Runtime/GfxDevice/GfxDevice.h"

namespace
{
const char* const kNamedShaders[2][2] = {
    {"Simple", "Shader \"Simple\" { SubShader { Pass { Name \"BASE\" SetTexture [_MainTex] { combine texture } } } }"},
    {"Other", "Shader \"Other\" { SubShader { Tags { \"Queue\" = \"Transparent\" } Pass { Blend One One } } }"},
};

Zelvik::IntShader* Build(const char* text, size_t length, Zelvik::ShaderErrors& errors)
{
    Zelvik::ParserShader* parsed = nullptr;
    Zelvik::IntShader* shader = Zelvik::ParseAndBuildShader(text, length, parsed, errors);
    delete parsed;
    if (shader != nullptr)
        shader->Setup();
    return shader;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The device lives as long as the process; without a context the
    // shaders are only parsed and built.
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
    std::unique_ptr<Zelvik::IntShader> named[2];
    for (int i = 0; i < 2; ++i)
    {
        Zelvik::ShaderErrors namedErrors;
        const std::string source = kNamedShaders[i][1];
        named[i].reset(Build(source.c_str(), source.size(), namedErrors));
        Zelvik::RegisterShaderForParser(kNamedShaders[i][0], named[i].get());
    }
    std::unique_ptr<Zelvik::IntShader> shader(Build(text, size, errors));
    if (shader != nullptr && GetGfxDeviceIfExists() != nullptr)
    {
        std::unique_ptr<Zelvik::ShaderProperties> props(shader->CreateProperties());
        for (Zelvik::SubShader* subShader : shader->GetSubShaders())
        {
            for (int i = 0; i < subShader->GetPassCount(); ++i)
                subShader->GetPass(i)->ApplyPass(props.get());
        }
        GetGfxDevice().InvalidateTexEnvCache();
    }
    shader.reset();
    for (int i = 0; i < 2; ++i)
    {
        Zelvik::UnregisterShaderForParser(kNamedShaders[i][0]);
        named[i].reset();
    }
    Zelvik::CleanupShaderLibrary();
    return 0;
}
