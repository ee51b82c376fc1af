/*
 * Turns table files and parse results into plain strings so that shader tests can compare them.
 * ReadTable yields rows, Parse makes a shader from a row's text, DumpParsedShader flattens that
 * shader into a map from path to value, and ExpectEntries looks up the row's expected pairs in
 * such a map. The small formatters at the top fix the spelling of each value, so changing one
 * changes what the tables have to say. Problems are reported as non-fatal test failures, which
 * lets the remaining rows and keys still be checked.
 */
#include "ZelvikTables.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "External/zelvik/Library/ParserShader.h"
#include "External/zelvik/Library/ShaderErrors.h"
#include "External/zelvik/Library/ShaderParser.h"
#include "External/zelvik/Library/ShaderTags.h"
#include "Runtime/GfxDevice/FastPropertyName.h"

namespace
{
// Works in one pass, so an escaped backslash is used up before the next character is looked at:
// backslash, backslash, n becomes a backslash and the letter n, not a line break. A lone backslash
// at the very end is kept as it is.
std::string Unescape(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] != '\\' || i + 1 == text.size())
        {
            out.push_back(text[i]);
            continue;
        }
        const char c = text[++i];
        switch (c)
        {
        case 'n': out.push_back('\n'); break;
        case 'r': out.push_back('\r'); break;
        case 't': out.push_back('\t'); break;
        // This puts a real zero byte inside the string, so the result has to be handled by its
        // size and not as a C string.
        case '0': out.push_back('\0'); break;
        // Covers the escaped backslash, and lets any other escaped character stand for itself.
        default: out.push_back(c); break;
        }
    }
    return out;
}

// Strips spaces only; tabs and carriage returns stay. Text made of nothing but spaces becomes
// empty, which needs its own return because there is no first character to start from.
std::string Trim(const std::string& text)
{
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return std::string();
    const size_t last = text.find_last_not_of(' ');
    return text.substr(first, last - first + 1);
}

std::string Number(float value)
{
    char buffer[32];
    // Nine significant digits are enough to tell any two floats apart. The price is that 0.1f is
    // written as 0.100000001, while 0.5f stays 0.5.
    std::snprintf(buffer, sizeof(buffer), "%.9g", value);
    return buffer;
}

std::string Hex(uint32_t value)
{
    char buffer[16];
    std::snprintf(buffer, sizeof(buffer), "0x%08X", value);
    return buffer;
}

// Sets the index directly, going from a number back to its name, the reverse of looking a name up.
std::string PropertyName(int id)
{
    FastPropertyName name;
    name.index = id;
    return name.GetName();
}

// An id of -1 marks a constant, shown as a number. Any other id is shown as the property's name in
// square brackets, so the two cannot be confused in a table.
std::string Value(const Zelvik::FloatValue& value)
{
    return value.id == -1 ? Number(value.val) : "[" + PropertyName(value.id) + "]";
}

std::string Value(const Zelvik::VectorValue& value)
{
    // A property for the whole vector hides the components, so it is tested first. Otherwise each
    // component is rendered by itself and constants can mix with properties, as in
    // (1,[_Name],0,1).
    if (value.id != -1)
        return "[" + PropertyName(value.id) + "]";
    return "(" + Value(value.x) + "," + Value(value.y) + "," + Value(value.z) + "," + Value(value.w) + ")";
}

std::string Tags(const Zelvik::TagMap& tags)
{
    std::string out;
    for (const auto& entry : tags)
    {
        if (!out.empty())
            out += ",";
        // Keys and values are both tag ids, and both are turned back into names here. Pairs follow
        // the map's iteration order, which need not be the order in the shader text.
        out += std::string(Zelvik::GetShaderTagName(entry.first)) + "=" + Zelvik::GetShaderTagName(entry.second);
    }
    return out;
}

std::string Channels(const ChannelAssigns& channels)
{
    std::string out;
    for (int target = 0; target < kVertexCompCount; ++target)
    {
        // The target map has one bit per target. Only targets whose bit is set are listed, as
        // source>target, so source 3 feeding target 2 reads 3>2.
        if (channels.GetTargetMap() & (1u << target))
        {
            if (!out.empty())
                out += ",";
            out += std::to_string(channels.GetSourceForTarget(target)) + ">" + std::to_string(target);
        }
    }
    return out;
}

// Writes the entry count at the path itself and the details of each program below it, such as
// path[0].text. A list that does not exist gives "null" and an empty one gives "0", so a table can
// tell the two apart.
void DumpSubPrograms(std::map<std::string, std::string>& out, const std::string& path,
                     const std::unique_ptr<Zelvik::ParserSubProgramList>& list)
{
    if (!list)
    {
        out[path] = "null";
        return;
    }
    out[path] = std::to_string(list->size());
    for (size_t i = 0; i < list->size(); ++i)
    {
        const Zelvik::ParserSubProgram& sub = *(*list)[i];
        const std::string p = path + "[" + std::to_string(i) + "]";
        out[p + ".text"] = sub.programText;
        out[p + ".keywords"] = Hex(sub.keywords);
        out[p + ".channels"] = Channels(sub.channels);
        // Each parameter becomes name@index/size, where the size is the dimension or, for a
        // matrix, the row count. Entries are joined by commas in list order: _A@0/4,_B@4/1.
        std::string values, matrices, textures;
        for (const auto& v : sub.valueParams)
            values += (values.empty() ? "" : ",") + v.name + "@" + std::to_string(v.index) + "/" +
                      std::to_string(v.dimension);
        for (const auto& m : sub.matrixParams)
            matrices += (matrices.empty() ? "" : ",") + m.name + "@" + std::to_string(m.index) + "/" +
                        std::to_string(m.rows);
        for (const auto& t : sub.textureParams)
            textures += (textures.empty() ? "" : ",") + t.name + "@" + std::to_string(t.index) + "/" +
                        std::to_string(t.dimension);
        out[p + ".values"] = values;
        out[p + ".matrices"] = matrices;
        out[p + ".textures"] = textures;
        out[p + ".cbuffers"] = std::to_string(sub.constantBuffers.size());
        out[p + ".cbbinds"] = std::to_string(sub.constantBufferBindings.size());
    }
}

// Writes one entry per state field under the prefix p. Enumerations and flags appear as their
// numbers, while fields that may be bound to a property go through Value and can show a bracketed
// name instead.
void DumpState(std::map<std::string, std::string>& out, const std::string& p, const Zelvik::ParserState& s)
{
    out[p + ".name"] = s.name;
    out[p + ".ztest"] = std::to_string(s.depthFunc);
    out[p + ".atest"] = std::to_string(s.alphaFunc);
    out[p + ".aref"] = Value(s.alphaRef);
    out[p + ".shininess"] = Value(s.shininess);
    out[p + ".cull"] = std::to_string(s.cullMode);
    out[p + ".zwrite"] = std::to_string(s.depthWrite);
    out[p + ".lighting"] = std::to_string(s.lighting);
    out[p + ".a2m"] = std::to_string(s.alphaToMask);
    // The four factors share one entry in the order source, destination, source alpha, destination
    // alpha.
    out[p + ".blend"] = std::to_string(s.blendSrc) + "," + std::to_string(s.blendDst) + "," +
                        std::to_string(s.blendSrcAlpha) + "," + std::to_string(s.blendDstAlpha);
    out[p + ".colormask"] = std::to_string(s.colorMask);
    out[p + ".color"] = Value(s.color);
    out[p + ".diffuse"] = Value(s.diffuse);
    out[p + ".ambient"] = Value(s.ambient);
    out[p + ".specular"] = Value(s.specular);
    out[p + ".emission"] = Value(s.emission);
    out[p + ".sepspec"] = std::to_string(s.separateSpecular);
    out[p + ".fog.start"] = Value(s.fogStart);
    out[p + ".fog.end"] = Value(s.fogEnd);
    out[p + ".fog.density"] = Value(s.fogDensity);
    out[p + ".fog.color"] = Value(s.fogColor);
    out[p + ".fog.mode"] = std::to_string(s.fogMode);
    out[p + ".offset"] = Number(s.offsetFactor) + "," + Number(s.offsetUnits);
    out[p + ".cmat"] = std::to_string(s.colorMaterialMode);
    out[p + ".channels"] = Channels(s.channels);
    out[p + ".tags"] = Tags(s.tags);
    out[p + ".lod"] = std::to_string(s.lod);
}
} // namespace

// Stops at the first malformed line and returns no rows at all, so a caller does not run half a
// table. The checks are EXPECT and ADD_FAILURE because the fatal ASSERT forms cannot be used in a
// function that returns a value.
std::vector<TableRow> ReadTable(const std::string& name)
{
    std::vector<TableRow> rows;
    const std::string path = std::string(NIVEX_ZELVIK_TABLES) + "/" + name;
    std::ifstream file(path);
    EXPECT_TRUE(file.good()) << path;
    std::string line;
    int number = 0;
    while (std::getline(file, line))
    {
        // Counted before the skip below, so comments and blank lines are included and the number
        // matches the file.
        ++number;
        if (line.empty() || line[0] == '#')
            continue;
        // The search runs on the raw line and takes the first match. For "a => b" it finds
        // position 1: the text is "a", and " b" after the three marker characters is trimmed to
        // "b". Further spaces before the marker remain part of the text.
        const size_t arrow = line.find(" =>");
        if (arrow == std::string::npos)
        {
            ADD_FAILURE() << path << ":" << number << " has no \" =>\"";
            return std::vector<TableRow>();
        }
        rows.push_back(TableRow{Unescape(line.substr(0, arrow)), Trim(line.substr(arrow + 3)), number});
    }
    EXPECT_FALSE(rows.empty()) << path;
    return rows;
}

std::vector<std::string> SplitExpectations(const std::string& expected)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;)
    {
        const size_t separator = expected.find(" ; ", start);
        // With no separator left, the count wraps to a huge number and substr cuts it at the end
        // of the string. For "a ; b" the first part ends at 1, the next starts at 4 and runs to
        // the end. An empty input gives one empty part.
        parts.push_back(Trim(expected.substr(start, separator - start)));
        if (separator == std::string::npos)
            break;
        start = separator + 3;
    }
    return parts;
}

// Only the keys a row names are checked; other entries are ignored. Each bad expectation is
// reported and skipped, so one run shows all the mismatches of a row.
void ExpectEntries(const std::map<std::string, std::string>& entries, const TableRow& row, const char* table)
{
    for (const std::string& expectation : SplitExpectations(row.expected))
    {
        // Splitting at the first equals sign lets the value contain more of them: sub[0].tags=A=B
        // looks up sub[0].tags and expects A=B.
        const size_t equals = expectation.find('=');
        if (equals == std::string::npos)
        {
            ADD_FAILURE() << table << ":" << row.lineNumber << " " << expectation << " is no key=value";
            continue;
        }
        const std::string key = expectation.substr(0, equals);
        const auto found = entries.find(key);
        if (found == entries.end())
        {
            ADD_FAILURE() << table << ":" << row.lineNumber << " has no " << key;
            continue;
        }
        EXPECT_EQ(expectation.substr(equals + 1), found->second) << table << ":" << row.lineNumber << " " << key;
    }
}

// Keeps the order in which the collection hands out its messages, so a test that compares this
// string also checks the sorting.
std::string RenderErrors(const Zelvik::ShaderErrors& errors)
{
    std::string out;
    for (const Zelvik::ShaderError& error : errors.GetErrors())
    {
        if (!out.empty())
            out += " ; ";
        out += std::to_string(error.line) + (error.warning ? ":W:" : ":E:") + error.message;
    }
    return out;
}

// Every list contributes a count entry as well as its items, so a table can check that nothing
// extra was parsed. Indices start at 0 and follow the order in the parsed shader.
std::map<std::string, std::string> DumpParsedShader(const Zelvik::ParserShader& shader)
{
    std::map<std::string, std::string> out;
    out["name"] = shader.name;
    out["fallback"] = shader.fallbackName;
    out["fallbackOff"] = std::to_string(shader.fallbackOff);
    out["dependencies"] = std::to_string(shader.dependencies.size());
    for (size_t i = 0; i < shader.dependencies.size(); ++i)
        out["dep[" + std::to_string(i) + "]"] = shader.dependencies[i].first + "=" + shader.dependencies[i].second;
    out["props"] = std::to_string(shader.properties.size());
    for (size_t i = 0; i < shader.properties.size(); ++i)
    {
        const Zelvik::ParserProperty& prop = shader.properties[i];
        const std::string p = "prop[" + std::to_string(i) + "]";
        out[p + ".name"] = prop.name;
        out[p + ".desc"] = prop.description;
        out[p + ".type"] = std::to_string(prop.type);
        out[p + ".defaults"] = Number(prop.defaults[0]) + "," + Number(prop.defaults[1]) + "," +
                               Number(prop.defaults[2]) + "," + Number(prop.defaults[3]);
        out[p + ".tex.dim"] = std::to_string(prop.texture.dimension);
        out[p + ".tex.default"] = prop.texture.defaultName;
        out[p + ".tex.matrix"] = prop.texture.matrixName;
        out[p + ".tex.texgen"] = std::to_string(prop.texture.texGenMode);
    }
    out["subs"] = std::to_string(shader.subShaders.size());
    for (size_t i = 0; i < shader.subShaders.size(); ++i)
    {
        const Zelvik::ParserSubShader& sub = *shader.subShaders[i];
        const std::string p = "sub[" + std::to_string(i) + "]";
        out[p + ".lod"] = std::to_string(sub.lod);
        out[p + ".tags"] = Tags(sub.tags);
        out[p + ".passes"] = std::to_string(sub.passes.size());
        for (size_t j = 0; j < sub.passes.size(); ++j)
        {
            const std::string q = p + ".pass[" + std::to_string(j) + "]";
            const Zelvik::ParserBasePass& base = *sub.passes[j];
            // The type field decides which class the pass is cast to. The static casts are not
            // checked at run time, so the field has to be read before any of them.
            if (base.type == Zelvik::ParserBasePass::kUsePass)
            {
                out[q + ".type"] = "usepass";
                out[q + ".ref"] = static_cast<const Zelvik::ParserUsePass&>(base).reference;
                continue;
            }
            if (base.type == Zelvik::ParserBasePass::kGrabPass)
            {
                const Zelvik::ParserGrabPass& grab = static_cast<const Zelvik::ParserGrabPass&>(base);
                out[q + ".type"] = "grabpass";
                out[q + ".name"] = grab.name;
                out[q + ".tags"] = Tags(grab.tags);
                continue;
            }
            const Zelvik::ParserPass& pass = static_cast<const Zelvik::ParserPass&>(base);
            out[q + ".type"] = "pass";
            // State entries sit directly under the pass path, as in sub[0].pass[0].cull, next to
            // its type and stage count.
            DumpState(out, q, pass.state);
            out[q + ".stages"] = std::to_string(pass.stages.size());
            for (size_t k = 0; k < pass.stages.size(); ++k)
            {
                const Zelvik::ParserStage& stage = pass.stages[k];
                const std::string r = q + ".stage[" + std::to_string(k) + "]";
                out[r + ".tex"] = PropertyName(stage.textureID);
                out[r + ".matrix"] = PropertyName(stage.matrixID);
                out[r + ".color"] = Hex(stage.colorCombine);
                out[r + ".alpha"] = Hex(stage.alphaCombine);
                // Printing "none" keeps a stage without a constant colour distinct from one whose
                // colour happens to be all zeros.
                out[r + ".constant"] = stage.hasConstantColor ? Value(stage.constantColor) : "none";
            }
            DumpSubPrograms(out, q + ".vp", pass.vertexProgram);
            DumpSubPrograms(out, q + ".fp", pass.fragmentProgram);
        }
    }
    return out;
}

// Passes pointer and size, so zero bytes produced by the \0 escape reach the parser. The caller
// owns the returned shader.
Zelvik::ParserShader* Parse(const std::string& text, Zelvik::ShaderErrors& errors)
{
    return Zelvik::ParseShaderText(text.data(), text.size(), Zelvik::kRendererKindGLES11, errors);
}
