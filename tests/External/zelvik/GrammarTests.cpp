/*
 * Feeds shader source text to the parser and compares what comes back, the parsed tree flattened
 * into key and value strings plus the rendered error list, with expected values. Three tests take
 * their rows from table files, and the others build the text in code. A parse hands back a shader
 * that the caller owns, or null, and reports messages separately through the ShaderErrors passed
 * in. It also leaves the parsed name in state outside the shader, so GetParsedShaderName has to be
 * read before the next parse.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "External/zelvik/Library/ParserShader.h"
#include "External/zelvik/Library/ShaderErrors.h"
#include "External/zelvik/Library/ShaderLibraryState.h"
#include "External/zelvik/Library/ShaderParser.h"
#include "ZelvikTables.h"

TEST(ShaderGrammar, MessagesOfTheTable)
{
    for (const TableRow& row : ReadTable("messages.txt"))
    {
        Zelvik::ShaderErrors errors;
        std::unique_ptr<Zelvik::ParserShader> shader(Parse(row.text, errors));
        // Result and messages are joined into one string, so a row can tell a null result from a
        // shader that came with messages, as in "shader ; " followed by the errors.
        std::string actual = shader ? "shader" : "null";
        if (!errors.IsEmpty())
            actual += " ; " + RenderErrors(errors);
        EXPECT_EQ(row.expected, actual) << "messages.txt:" << row.lineNumber;
    }
}

TEST(ShaderGrammar, RecordsAndStateOfTheTable)
{
    for (const TableRow& row : ReadTable("grammar.txt"))
    {
        Zelvik::ShaderErrors errors;
        std::unique_ptr<Zelvik::ParserShader> shader(Parse(row.text, errors));
        // The dump below dereferences the shader, so a null must stop here. This ends the whole
        // test, and later rows are not run.
        ASSERT_TRUE(shader != nullptr) << "grammar.txt:" << row.lineNumber << " " << RenderErrors(errors);
        std::map<std::string, std::string> dump = DumpParsedShader(*shader);
        // A row that names no errors expects none.
        dump["errors"] = RenderErrors(errors);
        // The search covers the whole expected text: "errors=" anywhere in it turns this check off
        // and leaves the errors entry to ExpectEntries.
        if (row.expected.find("errors=") == std::string::npos)
        {
            EXPECT_TRUE(errors.IsEmpty()) << "grammar.txt:" << row.lineNumber << " " << RenderErrors(errors);
        }
        ExpectEntries(dump, row, "grammar.txt");
    }
}

TEST(ShaderGrammar, CombineCodesOfTheTable)
{
    for (const TableRow& row : ReadTable("combine.txt"))
    {
        // A row holds only the body of a SetTexture block. This wrapper makes it the first stage
        // of the first pass, which fixes the keys read below.
        const std::string text = "Shader \"C\" { SubShader { Pass { SetTexture [_A] { " + row.text + " } } } }";
        Zelvik::ShaderErrors errors;
        std::unique_ptr<Zelvik::ParserShader> shader(Parse(text, errors));
        ASSERT_TRUE(shader != nullptr) << "combine.txt:" << row.lineNumber << " " << RenderErrors(errors);
        const std::map<std::string, std::string> dump = DumpParsedShader(*shader);
        EXPECT_EQ(row.expected, dump.at("sub[0].pass[0].stage[0].color") + " " +
                                    dump.at("sub[0].pass[0].stage[0].alpha"))
            << "combine.txt:" << row.lineNumber;
    }
}

TEST(ShaderGrammar, ErrorShaderTextParsesWithoutMessages)
{
    // The tabs, the missing spaces before "{" and "[", and the whitespace before the last brace
    // are part of the test: none of them may cause a message.
    const std::string text = "Shader \"Default\" {\tSubShader { Tags { \"ForceSupported\" = \"True\" } Pass{ Cull Off "
                             "SetTexture[_Dummy] { constantColor (1,0,1,1) combine constant }}}\t \n}";
    Zelvik::ShaderErrors errors;
    std::unique_ptr<Zelvik::ParserShader> shader(Parse(text, errors));
    ASSERT_TRUE(shader != nullptr);
    EXPECT_TRUE(errors.IsEmpty()) << RenderErrors(errors);
    const std::map<std::string, std::string> dump = DumpParsedShader(*shader);
    EXPECT_EQ("Default", dump.at("name"));
    EXPECT_EQ("Default", Zelvik::GetParsedShaderName());
    EXPECT_EQ("ForceSupported=True", dump.at("sub[0].tags"));
    EXPECT_EQ("0", dump.at("sub[0].pass[0].cull"));
    EXPECT_EQ("(1,0,1,1)", dump.at("sub[0].pass[0].stage[0].constant"));
    EXPECT_EQ("0x01020000", dump.at("sub[0].pass[0].stage[0].color"));
}

TEST(ShaderGrammar, DeepNestingEndsWithMemoryExhausted)
{
    // The subshader and the pass are two more scopes inside the categories.
    for (int depth : {Zelvik::kMaxParseNesting - 2, Zelvik::kMaxParseNesting - 1, 10000, 200000})
    {
        std::string text = "Shader \"Deep\" {";
        for (int i = 0; i < depth; ++i)
            text += " Category {";
        // Every opened category is closed again below, so the nesting depth is the only thing that
        // can make the parse fail.
        text += " SubShader { Pass { } }";
        for (int i = 0; i < depth; ++i)
            text += " }";
        text += " }";
        Zelvik::ShaderErrors errors;
        std::unique_ptr<Zelvik::ParserShader> shader(Parse(text, errors));
        // At kMaxParseNesting - 2 categories the sum equals the limit and the text must parse. One
        // more category is one scope too many, and much larger depths must end in the same single
        // error.
        if (depth + 2 <= Zelvik::kMaxParseNesting)
        {
            ASSERT_TRUE(shader != nullptr) << depth << " " << RenderErrors(errors);
            // The subshader counts for the shader itself, however many categories enclose it.
            EXPECT_EQ("1", DumpParsedShader(*shader).at("subs"));
        }
        else
        {
            EXPECT_TRUE(shader == nullptr) << depth;
            EXPECT_EQ("1:E:Parse error: memory exhausted", RenderErrors(errors)) << depth;
        }
    }
}

TEST(ShaderGrammar, PlatformFilterByRendererKind)
{
    struct Case
    {
        int rendererKind;
        const char* platforms;
        // Whether the sub-program with the platform string survives the parse for this renderer
        // kind.
        bool kept;
    };
    // One matching name in a space-separated list is enough: kind 1 keeps "d3d9 d3d11". Matching
    // is case-sensitive, so kind 6 keeps "xbox360" but drops "Xbox360". Kind 9 keeps even an
    // unknown name.
    const Case cases[] = {
        {7, "d3d9", true},          {4, "ps3", true},       {0, "opengl", true},      {0, "d3d9", false},
        {1, "d3d9 d3d11", true},    {2, "d3d9", false},     {3, "ps3", true},         {6, "xbox360", true},
        {6, "Xbox360", false},      {8, "gles", true},      {8, "opengl", false},     {5, "opengl d3d9", false},
        {9, "anything", true},
    };
    for (const Case& c : cases)
    {
        // The second sub-program has no platform string, so the program holds 2 entries when the
        // first is kept and 1 when it is filtered out.
        const std::string text = std::string("Shader \"F\" { SubShader { Pass { Program \"vp\" { SubProgram \"") +
                                 c.platforms + "\" { \"a\" } SubProgram { \"b\" } } } } }";
        Zelvik::ShaderErrors errors;
        std::unique_ptr<Zelvik::ParserShader> shader(
            Zelvik::ParseShaderText(text.data(), text.size(), c.rendererKind, errors));
        ASSERT_TRUE(shader != nullptr) << RenderErrors(errors);
        // The sub-program without a platform string is never skipped.
        EXPECT_EQ(c.kept ? "2" : "1", DumpParsedShader(*shader).at("sub[0].pass[0].vp"))
            << c.rendererKind << " " << c.platforms;
    }
}

TEST(ShaderGrammar, ParsedNameIsResetForEveryParse)
{
    Zelvik::ShaderErrors errors;
    std::unique_ptr<Zelvik::ParserShader> first(Parse("Shader \"First\" { }", errors));
    EXPECT_EQ("First", Zelvik::GetParsedShaderName());
    // The misspelt keyword comes before the name, so "Second" is never recorded. The first shader
    // is still alive here, which shows that the parse itself clears the old name, not the shader's
    // destruction.
    std::unique_ptr<Zelvik::ParserShader> broken(Parse("Shadr \"Second\" { }", errors));
    EXPECT_EQ("", Zelvik::GetParsedShaderName());
}
