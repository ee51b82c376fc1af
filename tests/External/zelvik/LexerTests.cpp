/*
 * Feeds text to the shader lexer and checks the tokens, the closing context and the line count.
 * For table rows, Scan pulls tokens until the end token, RenderToken turns each into a name with
 * its payload, and the joined string is compared with the row's expected text. The line test
 * ignores the token stream except for its last token and asks the lexer which line it stands on.
 * In both, the lexer works on a pointer and length into a string that must outlive it.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "External/zelvik/Library/ShaderErrors.h"
#include "External/zelvik/Library/ShaderLexer.h"
#include "ZelvikTables.h"

namespace
{
// Scan passes the same value object for every token, so the switch reads just the field that
// belongs to the token's kind. Kinds outside the switch are shown by name alone.
std::string RenderToken(int token, const Zelvik::TokenValue& value)
{
    std::string out = Zelvik::GetShaderTokenName(token);
    switch (token)
    {
    case Zelvik::kTokenIdent:
    case Zelvik::kTokenString:
    case Zelvik::kTokenPropRef: out += "=\"" + value.text + "\""; break;
    case Zelvik::kTokenNumber:
    {
        char buffer[32];
        // Nine significant digits tell any two floats apart, while 0.5 still prints as "=0.5".
        std::snprintf(buffer, sizeof(buffer), "=%.9g", value.number);
        out += buffer;
        break;
    }
    case Zelvik::kTokenTexDim:
    case Zelvik::kTokenCullMode:
    case Zelvik::kTokenBlendFactor:
    case Zelvik::kTokenCmpFunc:
    case Zelvik::kTokenChannelMask:
    case Zelvik::kTokenCombSrc:
    case Zelvik::kTokenFogMode:
    case Zelvik::kTokenCMode:
    case Zelvik::kTokenTexGenMode:
    case Zelvik::kTokenVChannel: out += "=" + std::to_string(value.integer); break;
    default: break;
    }
    return out;
}

std::string Scan(const std::string& text, Zelvik::ShaderErrors& errors)
{
    Zelvik::ShaderLexer lexer(text.data(), text.size(), errors);
    std::string out;
    Zelvik::TokenValue value;
    // The cap ends the test even if the lexer never reaches its end token.
    for (int i = 0; i < 1000; ++i)
    {
        const int token = lexer.NextToken(value);
        if (token == Zelvik::kTokenEnd)
            break;
        // Strings keep their line breaks; show them as the table writes them.
        std::string rendered = RenderToken(token, value);
        // The search resumes at the inserted backslash, which is no line break, so each
        // replacement moves the loop forward.
        for (size_t at = rendered.find('\n'); at != std::string::npos; at = rendered.find('\n', at))
            rendered.replace(at, 1, "\\n");
        out += rendered + " ";
    }
    // Every token leaves a space behind it, so a text without tokens gives just "@" and the
    // context name.
    return out + "@" + Zelvik::GetLexerContextName(lexer.GetContext());
}
} // namespace

TEST(ShaderLexer, TokenStreamsOfTheTable)
{
    for (const TableRow& row : ReadTable("lexer.txt"))
    {
        Zelvik::ShaderErrors errors;
        EXPECT_EQ(row.expected, Scan(row.text, errors)) << "lexer.txt:" << row.lineNumber;
        EXPECT_TRUE(errors.IsEmpty()) << "lexer.txt:" << row.lineNumber << " " << RenderErrors(errors);
    }
}

TEST(ShaderLexer, LinesCountEachBreakOnceAndDroppedCharactersNotAtAll)
{
    struct Case
    {
        const char* text;
        int line;
    };
    const Case cases[] = {
        {"a\nb", 2},        {"a\r\nb", 2},      {"a\n\rb", 2},         {"a\r\rb", 3},    {"a\n\nb", 3},
        {"\"x\ny\" b", 2},  {"\"x\ry\" b", 1},  {"/*\n\n*/ b", 3},     {"/*\r\n*/ b", 2}, {"/*\r\r*/ b", 3},
        // After "*" or "/" inside a block comment the next character is dropped unexamined.
        {"/* *\n */ b", 1}, {"/* /\n */ b", 1}, {"// x\r\nb", 2},      {"#line 7\nb", 7}, {"#line\nb", 0},
        {"#line 1 2\nb", 12}, {"#line 3x\nb", 4},
    };
    for (const Case& c : cases)
    {
        Zelvik::ShaderErrors errors;
        const std::string text = c.text;
        Zelvik::ShaderLexer lexer(text.data(), text.size(), errors);
        Zelvik::TokenValue value;
        int last = Zelvik::kTokenEnd;
        // last remembers the token before the end; without it, a comment that swallowed b could
        // still report a matching line.
        for (int token = lexer.NextToken(value); token != Zelvik::kTokenEnd; token = lexer.NextToken(value))
            last = token;
        EXPECT_EQ(Zelvik::kTokenIdent, last) << c.text;
        EXPECT_EQ(c.line, lexer.GetLine()) << c.text;
    }
}
