// Parses arbitrary bytes as shader-description text, as scripts and
// downloaded bundles hand it in: zero bytes, invalid UTF-8, unterminated
// strings and comments, deep nesting and huge numbers must end in a parsed
// shader or null with the error set filled, never a crash, a leak or an exit.
// The process-wide registries are emptied after each input so that runs stay
// independent.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "External/zelvik/Library/ParserShader.h"
#include "External/zelvik/Library/ShaderErrors.h"
#include "External/zelvik/Library/ShaderParser.h"
#include "External/zelvik/Library/ShaderTags.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderKeywords.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Zelvik::ShaderErrors errors;
    std::unique_ptr<Zelvik::ParserShader> shader(Zelvik::ParseShaderText(
        reinterpret_cast<const char*>(data), size, Zelvik::kRendererKindGLES11, errors));
    shader.reset();
    FastPropertyName::StaticCleanup();
    ShaderKeywords::StaticCleanup();
    Zelvik::CleanupShaderTags();
    return 0;
}
