/*
 * Gathers the property names that a parsed shader's passes use and warns of those that nearly
 * match a declared one. NamesUsed walks the passes and leaves repeats in its list;
 * NearUndeclaredPropertyWarnings drops declared and built-in names, asks for the nearest declared
 * name and searches the source text for the line, since the walk yields names without lines.
 */
#include "tools/GameData/ShaderPropertyUses.h"

#include <algorithm>
#include <set>

#include "External/zelvik/Library/ParserShader.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "tools/GameData/NearestPath.h"

namespace
{
// An ID of -1 adds nothing, and neither does the ID of a built-in property.
void AddByID(int id, std::vector<std::string>& names)
{
    FastPropertyName property;
    property.index = id;
    if (id != -1 && !property.IsBuiltin())
        names.push_back(property.GetName());
}

void AddFloat(const Zelvik::FloatValue& value, std::vector<std::string>& names) { AddByID(value.id, names); }

// A vector can be bound whole or by component, so its own ID and those of its four components are
// looked at.
void AddVector(const Zelvik::VectorValue& value, std::vector<std::string>& names)
{
    AddByID(value.id, names);
    for (int i = 0; i < 4; ++i)
        AddFloat(value[i], names);
}

void AddPrograms(const Zelvik::ParserSubProgramList* programs, std::vector<std::string>& names)
{
    if (programs == nullptr)
        return;
    for (const auto& program : *programs)
    {
        // Programs hold their parameters by name and not by ID, so built-in ones enter the list
        // here and are dropped later by the caller's IsBuiltin test.
        for (const Zelvik::ParserValueParam& param : program->valueParams)
            names.push_back(param.name);
        for (const Zelvik::ParserTextureParam& param : program->textureParams)
            names.push_back(param.name);
    }
}

// The names the passes use, in the order they are met.
std::vector<std::string> NamesUsed(const Zelvik::ParserShader& shader)
{
    std::vector<std::string> names;
    for (const auto& subShader : shader.subShaders)
    {
        for (const auto& base : subShader->passes)
        {
            // Other kinds of pass are skipped before the cast, which holds only for a kPass.
            if (base->type != Zelvik::ParserBasePass::kPass)
                continue;
            const auto& pass = static_cast<const Zelvik::ParserPass&>(*base);
            const Zelvik::ParserState& state = pass.state;
            AddFloat(state.alphaRef, names);
            AddFloat(state.shininess, names);
            for (const Zelvik::ParserVector* colour :
                 {&state.color, &state.diffuse, &state.ambient, &state.specular, &state.emission})
                AddVector(*colour, names);
            for (const Zelvik::ParserStage& stage : pass.stages)
            {
                AddByID(stage.textureID, names);
                AddByID(stage.matrixID, names);
                if (stage.hasConstantColor)
                    AddVector(stage.constantColor, names);
            }
            AddPrograms(pass.vertexProgram.get(), names);
            AddPrograms(pass.fragmentProgram.get(), names);
        }
    }
    return names;
}

// The line (from 1) where the text first names the property, in brackets
// as passes name it; 0 when it is not found so.
size_t LineNaming(const std::string& text, const std::string& name)
{
    // The bracketed form is tried first, so a bare mention higher up in the text does not win over
    // it. With one line break before the match the result is 2.
    size_t at = text.find("[" + name + "]");
    if (at == std::string::npos)
        at = text.find(name);
    return at == std::string::npos ? 0 : size_t(std::count(text.begin(), text.begin() + long(at), '\n')) + 1;
}
} // namespace

std::vector<std::string> NearUndeclaredPropertyWarnings(const Zelvik::ParserShader& shader, const std::string& text,
                                                       const std::string& where)
{
    std::vector<std::string> declared;
    for (const Zelvik::ParserProperty& property : shader.properties)
        declared.push_back(property.name);
    std::vector<std::string> warnings;
    std::set<std::string> told;
    for (const std::string& name : NamesUsed(shader))
    {
        if (std::find(declared.begin(), declared.end(), name) != declared.end() || FastPropertyName(name.c_str()).IsBuiltin())
            continue;
        const std::string nearest = NearestPath(name, declared);
        // A name enters told only when it has a near match; a second pass that uses it then adds
        // no second warning.
        if (nearest.empty() || !told.insert(name).second)
            continue;
        const size_t line = LineNaming(text, name);
        warnings.push_back(where + (line > 0 ? ":" + std::to_string(line) : std::string(": /")) + ": warning: " + name +
                           " is no property of the shader; did you mean " + nearest +
                           "? (a name it does not declare is read from the global properties scripts set)");
    }
    return warnings;
}
