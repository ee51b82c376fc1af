// docs/SHADER-LANGUAGE.md held to the parser: its grammar names every word
// the scanner knows and no word it does not; every "shader" example parses
// without a message and builds into a shader that runs on the headless
// device, except those whose first line says they do not run here, which
// parse and do not run; and the examples of the built-in shaders are the
// texts the engine ships, each of them on the page.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <string>

#include "External/zelvik/Library/IntShader.h"
#include "External/zelvik/Library/ParserShader.h"
#include "External/zelvik/Library/ShaderBuilder.h"
#include "External/zelvik/Library/ShaderErrors.h"
#include "External/zelvik/Library/ShaderLexer.h"
#include "External/zelvik/Library/ShaderParser.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Support/MarkdownCodeBlocks.h"
#include "Support/ShaderAssets.h"
#include "tools/FontBaker/FontBaker.h"
#include "tools/lib/DefaultParticleResources.h"
#include "tools/lib/DefaultShaderResources.h"

namespace
{
const std::string kPage = std::string(NIVEX_DOCS) + "/SHADER-LANGUAGE.md";
const char* const kDoesNotRunHere = "// Does not run here";

// Forms the scanner reads outside its word tables: a combine input's
// " alpha" suffix.
const char* const kScannerFormsOutsideTables[] = {"Alpha"};

// The visible built-in shaders by the names they declare.
const std::map<std::string, const char*>& ShippedBuiltinShaders()
{
    static const std::map<std::string, const char*> shaders = {
        {"VertexLit", kVertexLitShaderText},
        {"Diffuse", kDiffuseShaderText},
        {"Particles/Additive", kParticleAddShaderText},
        {"GUI/Text Shader", kFontShaderText},
    };
    return shaders;
}

std::string MessagesOf(const Zelvik::ShaderErrors& errors)
{
    std::string out;
    for (const Zelvik::ShaderError& error : errors.GetErrors())
        out += std::to_string(error.line) + ": " + error.message + "\n";
    return out;
}

class ShaderLanguagePage : public ShaderAssetTest
{
};
} // namespace

TEST_F(ShaderLanguagePage, TheGrammarNamesEveryWordTheScannerKnowsAndNoOther)
{
    const std::vector<MarkdownCodeBlock> blocks = ReadMarkdownCodeBlocks(kPage);
    const auto grammar = std::find_if(blocks.begin(), blocks.end(), [](const MarkdownCodeBlock& block) {
        return block.section == "Grammar" && block.info == "text";
    });
    ASSERT_NE(grammar, blocks.end()) << kPage << " has no grammar block";

    // The grammar's words: outside quotes, those that start with a capital
    // letter or a digit and are no plain number; lower-case words are the
    // grammar's own names.
    const std::string unquoted = std::regex_replace(grammar->text, std::regex("\"[^\"\n]*\""), " ");
    std::set<std::string> written;
    const std::regex word("[A-Za-z0-9_#]+");
    for (auto it = std::sregex_iterator(unquoted.begin(), unquoted.end(), word); it != std::sregex_iterator(); ++it)
    {
        const std::string text = it->str();
        const bool number = text.find_first_not_of("0123456789") == std::string::npos;
        if (!number && (std::isupper((unsigned char)text[0]) || std::isdigit((unsigned char)text[0])))
            written.insert(text);
    }

    std::set<std::string> known;
    for (const std::string& scanned : Zelvik::GetShaderWords())
        known.insert(scanned);
    for (const char* form : kScannerFormsOutsideTables)
        known.insert(form);
    for (const std::string& scanned : known)
        EXPECT_TRUE(written.count(scanned) == 1) << "the grammar of " << kPage << " lacks the word " << scanned;
    for (const std::string& text : written)
        EXPECT_TRUE(known.count(text) == 1) << "the grammar of " << kPage << " names " << text
                                            << ", which the scanner does not know";
}

TEST_F(ShaderLanguagePage, EveryExampleParsesAndRunsUnlessMarkedAndTheBuiltinOnesAreTheShippedTexts)
{
    std::set<std::string> builtinsOnPage;
    int examples = 0;
    for (const MarkdownCodeBlock& block : ReadMarkdownCodeBlocks(kPage))
    {
        if (block.info != "shader")
            continue;
        ++examples;
        SCOPED_TRACE(kPage + ":" + std::to_string(block.line));
        Zelvik::ShaderErrors errors;
        std::unique_ptr<Zelvik::ParserShader> parsed(
            Zelvik::ParseShaderText(block.text.c_str(), block.text.size(), Zelvik::kRendererKindGLES11, errors));
        ASSERT_NE(nullptr, parsed) << MessagesOf(errors) << block.text;
        EXPECT_EQ("", MessagesOf(errors)) << block.text;

        const auto shipped = ShippedBuiltinShaders().find(parsed->name);
        if (shipped != ShippedBuiltinShaders().end())
        {
            EXPECT_EQ(shipped->second, block.text) << "the page's " << parsed->name << " is not the shipped text";
            builtinsOnPage.insert(parsed->name);
        }

        // Mapped by its name, so that a later example finds it as its
        // fallback or through UsePass.
        testing::internal::CaptureStdout();
        Shader* shader = MakeShader(block.text, parsed->name);
        const bool runs = shader->IsSupported();
        const std::string console = testing::internal::GetCapturedStdout();
        const bool markedNotRunning = block.text.compare(0, std::strlen(kDoesNotRunHere), kDoesNotRunHere) == 0;
        EXPECT_EQ(!markedNotRunning, runs) << block.text;
        if (!markedNotRunning)
        {
            EXPECT_EQ("", console) << block.text;
            // Each of its own subshaders runs: built without the fallback,
            // whose subshaders the asset appends, none is dropped.
            parsed->fallbackName.clear();
            Zelvik::ShaderErrors buildErrors;
            testing::internal::CaptureStdout();
            std::unique_ptr<Zelvik::IntShader> own(Zelvik::BuildIntShader(*parsed, buildErrors));
            testing::internal::GetCapturedStdout();
            EXPECT_EQ(parsed->subShaders.size(), own->GetSubShaders().size())
                << "a subshader of " << parsed->name << " does not run here";
        }
    }
    EXPECT_GE(examples, 1) << kPage << " has no shader example";
    for (const auto& builtin : ShippedBuiltinShaders())
        EXPECT_TRUE(builtinsOnPage.count(builtin.first) == 1) << kPage << " does not show the built-in " << builtin.first;
}

// The page's list of what a pass may not hold on this device: each such
// pass parses and does not run, while the same pass without it runs.
TEST_F(ShaderLanguagePage, EachPassThePageSaysDoesNotRunParsesAndDoesNotRun)
{
    std::string tooManyStages;
    for (int stage = 0; stage <= GetGraphicsCaps().maxTexUnits; ++stage)
        tooManyStages += "SetTexture [_MainTex] { combine texture * previous } ";
    struct Case
    {
        const char* what;
        std::string pass; // inside "Pass { }"
        bool runs;
    };
    const Case cases[] = {
        {"a plain stage", "SetTexture [_MainTex] { combine texture * primary }", true},
        {"more stages than texture units", tooManyStages, false},
        {"a program", "Program \"vp\" { SubProgram { \"!!GLES\" } }", false},
        {"a * b + c", "SetTexture [_MainTex] { combine texture * primary + previous }", false},
        {"a * b +- c", "SetTexture [_MainTex] { combine texture * primary +- previous }", false},
        {"a * b - c", "SetTexture [_MainTex] { combine texture * primary - previous }", false},
        {"a blend of plain factors", "Blend SrcAlpha OneMinusSrcAlpha", true},
        {"a constant blend factor", "Blend ConstantAlpha One", false},
        {"an alpha pair like the colour pair", "Blend SrcAlpha One, SrcAlpha One", true},
        {"an alpha pair unlike the colour pair", "Blend SrcAlpha One, One Zero", false},
        {"a 3D texture", "SetTexture [_Volume] { combine texture }", false},
        {"a Cube texture", "SetTexture [_Cube] { combine texture }", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::string text = "Shader \"Limit\" { Properties { _MainTex (\"M\", 2D) = \"white\" { } "
                                 "_Volume (\"V\", 3D) = \"white\" { } _Cube (\"C\", Cube) = \"white\" { } } "
                                 "SubShader { Pass { " + c.pass + " } } Fallback Off }";
        Zelvik::ShaderErrors errors;
        std::unique_ptr<Zelvik::ParserShader> parsed(
            Zelvik::ParseShaderText(text.c_str(), text.size(), Zelvik::kRendererKindGLES11, errors));
        ASSERT_NE(nullptr, parsed) << MessagesOf(errors);
        testing::internal::CaptureStdout();
        const bool runs = MakeShader(text)->IsSupported();
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(c.runs, runs) << text;
    }
}

// The page's warning: a texture property without its block leaves the
// scanner among a stage's words, so the next property does not parse.
TEST_F(ShaderLanguagePage, ATexturePropertyEndsWithItsBlock)
{
    for (const char* block : {"", "{ }"})
    {
        SCOPED_TRACE(block);
        const std::string text = std::string("Shader \"T\" { Properties { _MainTex (\"M\", 2D) = \"white\" ") + block +
                                 " _Level (\"L\", Float) = 1 } SubShader { Pass { } } }";
        Zelvik::ShaderErrors errors;
        std::unique_ptr<Zelvik::ParserShader> parsed(
            Zelvik::ParseShaderText(text.c_str(), text.size(), Zelvik::kRendererKindGLES11, errors));
        EXPECT_EQ(*block != '\0', parsed != nullptr) << MessagesOf(errors);
    }
}
