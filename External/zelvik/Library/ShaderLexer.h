#pragma once
// The scanner of shader-description text. Context-sensitive: after some
// keywords a small context of its own applies (compare functions, colour
// masks, texture stages, fog, colour material, texgen modes, vertex channels)
// until the token that leaves it. Words ignore ASCII case; at each position
// the longest match wins, ties going to the rule listed first (context words,
// then property references, numbers, directives, identifiers, strings).
// Lines are counted for messages; "#LINE" sets the counter, "#warning" and
// "#error" add their text to the error set.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Zelvik
{
class ShaderErrors;

enum ShaderToken
{
    // Character tokens use their own code (0..255); the end token is 0.
    kTokenEnd = 0,
    kTokenIdent = 256,
    kTokenString,
    kTokenPropRef,
    kTokenNumber,
    kTokenShader,
    kTokenProperties,
    kTokenFloat,
    kTokenRange,
    kTokenVector,
    kTokenColor,
    kTokenTexDim,
    kTokenSubShader,
    kTokenCategory,
    kTokenFallback,
    kTokenDependency,
    kTokenPass,
    kTokenUsePass,
    kTokenGrabPass,
    kTokenTags,
    kTokenName,
    kTokenLOD,
    kTokenBindChannels,
    kTokenBind,
    kTokenOn,
    kTokenOff,
    kTokenCull,
    kTokenCullMode,
    kTokenZWrite,
    kTokenZTest,
    kTokenAlphaTest,
    kTokenAlphaToMask,
    kTokenColorMask,
    kTokenBlend,
    kTokenBlendFactor,
    kTokenOffset,
    kTokenFog,
    kTokenLighting,
    kTokenSeparateSpecular,
    kTokenMaterial,
    kTokenAmbient,
    kTokenDiffuse,
    kTokenSpecular,
    kTokenEmission,
    kTokenShininess,
    kTokenColorMaterial,
    kTokenMatrix,
    kTokenSetTexture,
    kTokenProgram,
    kTokenSubProgram,
    kTokenKeywords,
    kTokenConstBuffer,
    kTokenBindCB,
    kTokenCmpFunc,
    kTokenChannelMask,
    kTokenConstantColor,
    kTokenCombine,
    kTokenCombSrc,
    kTokenOne,
    kTokenDouble,
    kTokenQuad,
    kTokenLerp,
    kTokenDot3,
    kTokenDot3RGBA,
    kTokenLightmapMode,
    kTokenTexGen,
    kTokenMode,
    kTokenDensity,
    kTokenFogMode,
    kTokenCMode,
    kTokenTexGenMode,
    kTokenVChannel,
};

// The token's name as the tables of tests write it ("ZTEST", "CMPFUNC", a
// quoted character for character tokens, "END").
const char* GetShaderTokenName(int token);

enum LexerContext
{
    kContextMain,
    kContextCmp,
    kContextMask,
    kContextStage,
    kContextFog,
    kContextCMat,
    kContextTexGen,
    kContextBind,
};
const char* GetLexerContextName(int context);

// Every word the scanner knows in any context, spelt as its tables spell it,
// each once, in table order: the language's page is held to this list.
std::vector<std::string> GetShaderWords();

struct TokenValue
{
    std::string text; // identifiers, strings, property references
    float number = 0.0f;
    int integer = 0;
};

class ShaderLexer
{
public:
    // Scans a copy of text, cut at the first zero byte; messages go to errors.
    ShaderLexer(const char* text, size_t length, ShaderErrors& errors);

    // The next token and its value; kTokenEnd at the end of input (and for
    // ever after a scanner error has ended it).
    int NextToken(TokenValue& value);

    int GetLine() const { return m_Line; }
    int GetContext() const { return m_Context; }

    // Adds "Parse error: " + message at the current line, as an error.
    void ReportParseError(const std::string& message);

    // One entry of a context's word table.
    struct Word;

private:
    const Word* MatchWord(size_t runLength, size_t& matchLength) const;
    bool IsEnd() const { return m_Text[m_Position] == '\0'; }
    void AddLine();
    void SkipBlockComment();
    void ReadLineDirective();
    void ReadMessageDirective(bool isError);
    void EndInput(const char* message);
    int ScanColorMaterial(TokenValue& value);

    std::string m_Text; // followed by two zero bytes
    size_t m_Position;
    int m_Line;
    int m_Context;
    bool m_Ended;
    ShaderErrors& m_Errors;
};
} // namespace Zelvik
