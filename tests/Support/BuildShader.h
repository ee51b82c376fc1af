#pragma once
// Builds shader text into a runtime shader as an asset load does, keeping
// the messages; the parsed shader is dropped at once.

#include <cstring>
#include <memory>
#include <string>

#include "External/zelvik/Library/IntShader.h"
#include "External/zelvik/Library/ParserShader.h"
#include "External/zelvik/Library/ShaderBuilder.h"
#include "External/zelvik/Library/ShaderErrors.h"

struct BuiltShader
{
    std::unique_ptr<Zelvik::IntShader> shader;
    Zelvik::ShaderErrors errors;

    // Every message as "line:E|W:text", one per line, in the set's order.
    std::string Messages() const
    {
        std::string out;
        for (const Zelvik::ShaderError& error : errors.GetErrors())
            out += std::to_string(error.line) + (error.warning ? ":W:" : ":E:") + error.message + "\n";
        return out;
    }
};

inline BuiltShader BuildShader(const std::string& text)
{
    BuiltShader built;
    Zelvik::ParserShader* parsed = nullptr;
    built.shader.reset(Zelvik::ParseAndBuildShader(text.c_str(), text.size(), parsed, built.errors));
    delete parsed;
    if (built.shader)
        built.shader->Setup();
    return built;
}
