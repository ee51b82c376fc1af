/*
 * Turns shader text into tokens, one for each NextToken call. NextToken loops over blanks, line
 * breaks, comments and directives until something yields a token, and looks an identifier run up
 * in the word table of the current context before settling for a number or an identifier. A word's
 * row also names the context that follows, so returning a word is what moves the scanner between
 * contexts. Position, line and context persist from call to call, and the helpers for comments and
 * directives advance the same position. They can also end the input, after which NextToken returns
 * only the end token.
 */
#include "External/zelvik/Library/ShaderLexer.h"

#include <algorithm>
#include <climits>
#include <iterator>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "External/zelvik/Library/ShaderErrors.h"
#include "Runtime/Utilities/Word.h"

namespace Zelvik
{
// One table row: a match on text, ignoring case, yields token and value and then moves to the
// context in next. The lookup maps keep pointers to these rows, so the rows must outlive the maps.
struct ShaderLexer::Word
{
    // Not owned: points at a literal or at a string that MakeBindWords keeps.
    const char* text;
    int token;
    // Handed out as TokenValue::integer. It tells apart words sharing a token, such as Front (1)
    // and Back (2) under kTokenCullMode.
    int value;
    // The context after the word; -1 keeps the current one.
    int next;
};

namespace
{
// Negative, so it cannot collide with a LexerContext value; those start at 0.
const int kStay = -1;
// "#LINE" reads at most this many digits.
const int kMaxLineDigits = 255;

typedef ShaderLexer::Word Word;

// The words of the start context, in rule order.
const Word kMainWords[] = {
    {"Shader", kTokenShader, 0, kStay},
    {"Properties", kTokenProperties, 0, kStay},
    {"Float", kTokenFloat, 0, kStay},
    {"Range", kTokenRange, 0, kStay},
    {"Vector", kTokenVector, 0, kStay},
    {"Color", kTokenColor, 0, kStay},
    {"2D", kTokenTexDim, 2, kContextStage},
    {"Rect", kTokenTexDim, 2, kContextStage},
    {"3D", kTokenTexDim, 3, kContextStage},
    {"Cube", kTokenTexDim, 4, kContextStage},
    {"Any", kTokenTexDim, 5, kContextStage},
    {"SubShader", kTokenSubShader, 0, kStay},
    {"Category", kTokenCategory, 0, kStay},
    {"Fallback", kTokenFallback, 0, kStay},
    {"Dependency", kTokenDependency, 0, kStay},
    {"Pass", kTokenPass, 0, kStay},
    {"UsePass", kTokenUsePass, 0, kStay},
    {"GrabPass", kTokenGrabPass, 0, kStay},
    {"Tags", kTokenTags, 0, kStay},
    {"Name", kTokenName, 0, kStay},
    {"LOD", kTokenLOD, 0, kStay},
    {"BindChannels", kTokenBindChannels, 0, kStay},
    {"Bind", kTokenBind, 0, kContextBind},
    {"On", kTokenOn, 0, kStay},
    {"True", kTokenOn, 0, kStay},
    {"Off", kTokenOff, 0, kStay},
    {"False", kTokenOff, 0, kStay},
    {"Cull", kTokenCull, 0, kStay},
    {"Front", kTokenCullMode, 1, kStay},
    {"Back", kTokenCullMode, 2, kStay},
    {"ZWrite", kTokenZWrite, 0, kStay},
    {"ZTest", kTokenZTest, 0, kContextCmp},
    {"AlphaTest", kTokenAlphaTest, 0, kContextCmp},
    {"AlphaToMask", kTokenAlphaToMask, 0, kStay},
    {"ColorMask", kTokenColorMask, 0, kContextMask},
    {"Blend", kTokenBlend, 0, kStay},
    {"Zero", kTokenBlendFactor, 0, kStay},
    {"One", kTokenBlendFactor, 1, kStay},
    {"DstColor", kTokenBlendFactor, 2, kStay},
    {"SrcColor", kTokenBlendFactor, 3, kStay},
    {"OneMinusDstColor", kTokenBlendFactor, 4, kStay},
    {"SrcAlpha", kTokenBlendFactor, 5, kStay},
    {"OneMinusSrcColor", kTokenBlendFactor, 6, kStay},
    {"DstAlpha", kTokenBlendFactor, 7, kStay},
    {"OneMinusDstAlpha", kTokenBlendFactor, 8, kStay},
    {"SrcAlphaSaturate", kTokenBlendFactor, 9, kStay},
    {"OneMinusSrcAlpha", kTokenBlendFactor, 10, kStay},
    {"ConstantColor", kTokenBlendFactor, 11, kStay},
    {"OneMinusConstantColor", kTokenBlendFactor, 12, kStay},
    {"ConstantAlpha", kTokenBlendFactor, 13, kStay},
    {"OneMinusConstantAlpha", kTokenBlendFactor, 14, kStay},
    {"Offset", kTokenOffset, 0, kStay},
    {"Fog", kTokenFog, 0, kContextFog},
    {"Lighting", kTokenLighting, 0, kStay},
    {"SeparateSpecular", kTokenSeparateSpecular, 0, kStay},
    {"Material", kTokenMaterial, 0, kStay},
    {"Ambient", kTokenAmbient, 0, kStay},
    {"Diffuse", kTokenDiffuse, 0, kStay},
    {"Specular", kTokenSpecular, 0, kStay},
    {"Emission", kTokenEmission, 0, kStay},
    {"Shininess", kTokenShininess, 0, kStay},
    {"ColorMaterial", kTokenColorMaterial, 0, kContextCMat},
    {"Matrix", kTokenMatrix, 0, kStay},
    {"SetTexture", kTokenSetTexture, 0, kContextStage},
    {"Program", kTokenProgram, 0, kStay},
    {"SubProgram", kTokenSubProgram, 0, kStay},
    {"Keywords", kTokenKeywords, 0, kStay},
    {"ConstBuffer", kTokenConstBuffer, 0, kStay},
    {"BindCB", kTokenBindCB, 0, kStay},
};

// Each row returns to the main context, so one compare function is read after ZTest or AlphaTest.
// True carries the value of LEqual (4), while Off and False give kTokenOff instead of a compare
// function.
const Word kCmpWords[] = {
    {"Never", kTokenCmpFunc, 1, kContextMain},    {"Less", kTokenCmpFunc, 2, kContextMain},
    {"Equal", kTokenCmpFunc, 3, kContextMain},    {"LEqual", kTokenCmpFunc, 4, kContextMain},
    {"Greater", kTokenCmpFunc, 5, kContextMain},  {"NotEqual", kTokenCmpFunc, 6, kContextMain},
    {"GEqual", kTokenCmpFunc, 7, kContextMain},   {"Always", kTokenCmpFunc, 8, kContextMain},
    {"True", kTokenCmpFunc, 4, kContextMain},     {"Off", kTokenOff, 0, kContextMain},
    {"False", kTokenOff, 0, kContextMain},
};

// Letter masks such as RGB have no rows here: NextToken scans them by hand and weighs them against
// these words.
const Word kMaskWords[] = {
    {"Off", kTokenOff, 0, kContextMain},
    {"False", kTokenOff, 0, kContextMain},
};

// Entered from the main context by SetTexture or a dimension word such as 2D, and left at a
// closing brace, which is why the rows stay put. Words like Matrix and Bind are repeated because a
// lookup does not fall back to the main table. One and ConstantColor have tokens of their own
// here, where the main table makes them blend factors.
const Word kStageWords[] = {
    {"ConstantColor", kTokenConstantColor, 0, kStay},
    {"Combine", kTokenCombine, 0, kStay},
    {"Previous", kTokenCombSrc, 0, kStay},
    {"Texture", kTokenCombSrc, 1, kStay},
    {"Constant", kTokenCombSrc, 2, kStay},
    {"Primary", kTokenCombSrc, 3, kStay},
    {"One", kTokenOne, 0, kStay},
    {"Double", kTokenDouble, 0, kStay},
    {"Quad", kTokenQuad, 0, kStay},
    {"Lerp", kTokenLerp, 0, kStay},
    {"Dot3", kTokenDot3, 0, kStay},
    {"Dot3RGBA", kTokenDot3RGBA, 0, kStay},
    {"Matrix", kTokenMatrix, 0, kStay},
    {"LightmapMode", kTokenLightmapMode, 0, kStay},
    {"TexGen", kTokenTexGen, 0, kContextTexGen},
    {"SetTexture", kTokenSetTexture, 0, kStay},
    {"Bind", kTokenBind, 0, kStay},
    {"2D", kTokenTexDim, 2, kStay},
    {"Rect", kTokenTexDim, 2, kStay},
    {"3D", kTokenTexDim, 3, kStay},
    {"Cube", kTokenTexDim, 4, kStay},
    {"Any", kTokenTexDim, 5, kStay},
};

// Off is a fog mode with value 0 here, not kTokenOff, and Global is -1, apart from the modes 0 to
// 3. The context lasts until the closing brace, so one block can hold several settings.
const Word kFogWords[] = {
    {"Color", kTokenColor, 0, kStay},       {"Mode", kTokenMode, 0, kStay},
    {"Density", kTokenDensity, 0, kStay},   {"Range", kTokenRange, 0, kStay},
    {"Off", kTokenFogMode, 0, kStay},       {"Linear", kTokenFogMode, 1, kStay},
    {"Exp", kTokenFogMode, 2, kStay},       {"Exp2", kTokenFogMode, 3, kStay},
    {"Global", kTokenFogMode, -1, kStay},
};

// ScanColorMaterial tries these rows in turn at each position of the text.
const Word kCMatWords[] = {
    {"Emission", kTokenCMode, 1, kContextMain},
    {"AmbientAndDiffuse", kTokenCMode, 2, kContextMain},
};

// These lead back to the stage context, not to main, because the texture block that held TexGen is
// still open.
const Word kTexGenWords[] = {
    {"SphereMap", kTokenTexGenMode, 1, kContextStage},   {"ObjectLinear", kTokenTexGenMode, 2, kContextStage},
    {"EyeLinear", kTokenTexGenMode, 3, kContextStage},   {"CubeReflect", kTokenTexGenMode, 4, kContextStage},
    {"CubeNormal", kTokenTexGenMode, 5, kContextStage},
};

// The channel words: "Vertex", "Color", "Color0", "Normal", "TexCoord",
// "TexCoord0".."TexCoord7", "ATTR0".."ATTR15".
std::vector<Word> MakeBindWords()
{
    // Static because the rows keep c_str() pointers into these strings after the function has
    // returned.
    static std::vector<std::string> names;
    std::vector<Word> words;
    names.reserve(24);
    const char* fixed[] = {"Vertex", "Color", "Color0", "Normal", "TexCoord"};
    // Color and Color0 share channel 2. TexCoord without a digit has its own value 4, distinct
    // from TexCoord0 at 5.
    const int fixedValues[] = {1, 2, 2, 3, 4};
    for (int i = 0; i < 5; ++i)
        words.push_back(Word{fixed[i], kTokenVChannel, fixedValues[i], kContextMain});
    for (int i = 0; i < 8; ++i)
        names.push_back("TexCoord" + std::to_string(i));
    for (int i = 0; i < 16; ++i)
        names.push_back("ATTR" + std::to_string(i));
    // The pointers are taken after the last name is in, since growth of the vector could move the
    // strings. A second call would append and grow it, so the function must run just once, from
    // the constructor of WordTables. Values follow on from the fixed ones: TexCoord0 to TexCoord7
    // give 5 to 12, ATTR0 (i = 8) gives 13 and ATTR15 gives 28.
    for (size_t i = 0; i < names.size(); ++i)
        words.push_back(Word{names[i].c_str(), kTokenVChannel, int(i < 8 ? 5 + i : 13 + (i - 8)), kContextMain});
    return words;
}

std::string Lowered(const char* text, size_t length)
{
    return ToLowerString(std::string(text, length));
}

bool IsLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}
// '#' counts as a letter so that a directive such as #line arrives as one run.
bool IsIdentStart(char c)
{
    return IsLetter(c) || c == '_' || c == '#';
}
bool IsIdentChar(char c)
{
    return IsIdentStart(c) || IsDigit(c);
}
bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}
// '0' is accepted as part of a mask but sets no bit in NextToken, so a mask of 0 means no
// channels.
bool IsMaskChar(char c)
{
    const char l = ToLower(c);
    return l == 'r' || l == 'g' || l == 'b' || l == 'a' || c == '0';
}

// Tests the beginning of text only, whatever follows it. No length is needed: the zero that ends
// text differs from the letter expected there and stops the loop.
bool StartsWithNoCase(const char* text, const char* word)
{
    for (; *word != '\0'; ++text, ++word)
    {
        if (ToLower(*text) != ToLower(*word))
            return false;
    }
    return true;
}

// Length of a number at text (0 for none).
size_t NumberLength(const char* text)
{
    size_t i = 0;
    if (text[i] == '-')
        ++i;
    const size_t start = i;
    while (IsDigit(text[i]))
        ++i;
    // With digits before the point, the fraction may be empty: "12." has length 3 and "-1.5" has
    // length 4.
    if (i > start)
    {
        if (text[i] == '.')
        {
            ++i;
            while (IsDigit(text[i]))
                ++i;
        }
        return i;
    }
    // Without them, a digit must follow the point: ".5" has length 2 and "-.5" has 3, while a lone
    // sign or point gives 0.
    if (text[i] == '.' && IsDigit(text[i + 1]))
    {
        ++i;
        while (IsDigit(text[i]))
            ++i;
        return i;
    }
    return 0;
}

// Converts a numeral measured by NumberLength; length must be at least 1, as the sign is read
// without a check. Exponents are not part of a numeral, so 1e5 scans as the number 1 and the
// identifier e5. The sum is kept in double and narrowed at the end: -2.25 is 2 + 2 * 0.1 + 5 *
// 0.01, then negated.
float NumberValue(const char* text, size_t length)
{
    size_t i = 0;
    bool negative = false;
    if (text[i] == '-')
    {
        negative = true;
        ++i;
    }
    double value = 0.0;
    while (i < length && IsDigit(text[i]))
        value = value * 10.0 + (text[i++] - '0');
    if (i < length && text[i] == '.')
    {
        ++i;
        double weight = 0.1;
        while (i < length && IsDigit(text[i]))
        {
            value += (text[i++] - '0') * weight;
            weight *= 0.1;
        }
    }
    return float(negative ? -value : value);
}

// Lookup for one context, from the lowercase word to its row.
struct WordTable
{
    std::unordered_map<std::string, const Word*> words;
    // Length of the longest key, which bounds the prefixes MatchWord has to try.
    size_t longest = 0;

    void Add(const Word* begin, const Word* end, bool skipStageEntries)
    {
        for (const Word* w = begin; w != end; ++w)
        {
            // Used when main words are added to another context: SetTexture and the texture
            // dimensions are not keywords there.
            if (skipStageEntries && (w->token == kTokenSetTexture || w->token == kTokenTexDim))
                continue;
            const std::string key = Lowered(w->text, std::strlen(w->text));
            words.emplace(key, w); // the first listed keeps the word
            longest = std::max(longest, key.size());
        }
    }
};

// The maps point into bindWords, so it must not change after construction, and a copy of this
// object would still point into the original.
struct WordTables
{
    // Indexed by LexerContext, whose values run from 0 (main) to 7 (bind). A new context needs
    // room here, a name in kContextNames and a wider range in GetLexerContextName.
    WordTable byContext[8];
    std::vector<Word> bindWords;

    WordTables() : bindWords(MakeBindWords())
    {
        const Word* mainEnd = kMainWords + sizeof(kMainWords) / sizeof(kMainWords[0]);
        byContext[kContextMain].Add(kMainWords, mainEnd, false);
        byContext[kContextCmp].Add(kCmpWords, kCmpWords + sizeof(kCmpWords) / sizeof(kCmpWords[0]), false);
        byContext[kContextMask].Add(kMaskWords, kMaskWords + sizeof(kMaskWords) / sizeof(kMaskWords[0]), false);
        byContext[kContextStage].Add(kStageWords, kStageWords + sizeof(kStageWords) / sizeof(kStageWords[0]),
                                     false);
        byContext[kContextFog].Add(kFogWords, kFogWords + sizeof(kFogWords) / sizeof(kFogWords[0]), false);
        byContext[kContextCMat].Add(kCMatWords, kCMatWords + sizeof(kCMatWords) / sizeof(kCMatWords[0]), false);
        byContext[kContextTexGen].Add(kTexGenWords,
                                      kTexGenWords + sizeof(kTexGenWords) / sizeof(kTexGenWords[0]), false);
        // Main words stay usable while a texgen mode is awaited; matching one keeps this context
        // unless its row names another.
        byContext[kContextTexGen].Add(kMainWords, mainEnd, true);
        // Channel words go in before the main words so that Color means vertex channel 2 here; the
        // main row for Color then finds its key taken.
        byContext[kContextBind].Add(bindWords.data(), bindWords.data() + bindWords.size(), false);
        byContext[kContextBind].Add(kMainWords, mainEnd, true);
    }
};

const WordTables& GetWordTables()
{
    // Built on first use, then shared by all lexers and only read.
    static const WordTables tables;
    return tables;
}

// In lowercase, to compare with a lowered run. The index matters: NextToken returns 4 + index,
// following the plain sources 0 to 3.
const char* const kCombineSourceAlphaWords[] = {"previous", "texture", "constant", "primary"};
} // namespace

std::vector<std::string> GetShaderWords()
{
    std::vector<std::string> words;
    const auto add = [&words](const Word* begin, const Word* end) {
        for (const Word* w = begin; w != end; ++w)
        {
            // Compares the exact spelling. Color stands in the main, fog and bind tables and is
            // kept once, at its place in the main one.
            if (std::find(words.begin(), words.end(), w->text) == words.end())
                words.push_back(w->text);
        }
    };
    const auto addTable = [&add](const auto& table) { add(std::begin(table), std::end(table)); };
    addTable(kMainWords);
    addTable(kCmpWords);
    addTable(kMaskWords);
    addTable(kStageWords);
    addTable(kFogWords);
    addTable(kCMatWords);
    addTable(kTexGenWords);
    // The channel words have no constant array, so they come from the built tables.
    const std::vector<Word>& bindWords = GetWordTables().bindWords;
    add(bindWords.data(), bindWords.data() + bindWords.size());
    return words;
}

ShaderLexer::ShaderLexer(const char* text, size_t length, ShaderErrors& errors)
    : m_Position(0), m_Line(1), m_Context(kContextMain), m_Ended(false), m_Errors(errors)
{
    // Cutting at the first zero byte lets all scanning code take a zero as the end of input
    // instead of checking positions against a size.
    size_t used = 0;
    if (text != nullptr)
    {
        const void* zero = std::memchr(text, 0, length);
        used = zero != nullptr ? size_t(static_cast<const char*>(zero) - text) : length;
    }
    m_Text.reserve(used + 2);
    m_Text.assign(text != nullptr ? text : "", used);
    // NextToken and its helpers look one character ahead; the zeros keep that read inside the
    // string even at the last character.
    m_Text.push_back('\0');
    m_Text.push_back('\0');
}

void ShaderLexer::ReportParseError(const std::string& message)
{
    m_Errors.Add("Parse error: " + message, m_Line, false);
}

void ShaderLexer::AddLine()
{
    // "#LINE" can set the counter to INT_MAX, where one more increment would overflow a signed
    // int.
    if (m_Line < INT_MAX)
        ++m_Line;
}

// Reports at the current line, then stops scanning for good: once m_Ended is set, NextToken
// returns kTokenEnd wherever m_Position stands.
void ShaderLexer::EndInput(const char* message)
{
    ReportParseError(message);
    m_Ended = true;
}

// The word of the current context matching the identifier run (or, for runs
// starting with a digit, its longest prefix that is a word).
const ShaderLexer::Word* ShaderLexer::MatchWord(size_t runLength, size_t& matchLength) const
{
    const WordTable& table = GetWordTables().byContext[m_Context];
    const char* text = m_Text.c_str() + m_Position;
    if (runLength == 0)
        return nullptr;
    size_t length = std::min(runLength, table.longest);
    // A word shorter than an identifier run loses to the identifier; only a
    // run that starts with a digit (no identifier) leaves room for a prefix.
    const size_t shortest = IsDigit(text[0]) ? 1 : runLength;
    // The identifier is longer than any word of this context.
    if (length < shortest)
        return nullptr;
    // Longest prefix first. In the main context "2Dx" has a run of 3: "2dx" is no word, "2d" is,
    // and x is left for the next token. For other runs the loop makes a single lookup. Since
    // shortest is at least 1, length cannot wrap below zero.
    for (; length >= shortest; --length)
    {
        auto found = table.words.find(Lowered(text, length));
        if (found != table.words.end())
        {
            matchLength = length;
            return found->second;
        }
    }
    return nullptr;
}

// Consumes everything through the close that matches the opening, with nested comments counted in
// depth. Reaching the end of the text first is an error that ends the input.
void ShaderLexer::SkipBlockComment()
{
    // Past the opening "/*".
    const char* text = m_Text.c_str();
    int depth = 1;
    const char* const kMessage = "Block comment not closed (EOF in comment)";
    for (;;)
    {
        char c = text[m_Position];
        if (c == '\0')
            return EndInput(kMessage);
        ++m_Position;
        if (c == '*')
        {
            // Any number of stars before the slash closes the comment just as one does.
            while (text[m_Position] == '*')
                ++m_Position;
            char next = text[m_Position];
            if (next == '\0')
                return EndInput(kMessage);
            ++m_Position;
            if (next != '/')
                continue; // dropped
            // Returns before reading further: after the outermost close, the next character
            // belongs to the next token.
            if (--depth == 0)
                return;
            // That "/" opens a nested comment when a "*" follows.
            next = text[m_Position];
            if (next == '\0')
                return EndInput(kMessage);
            ++m_Position;
            if (next == '*')
                ++depth;
        }
        else if (c == '/')
        {
            const char next = text[m_Position];
            if (next == '\0')
                return EndInput(kMessage);
            ++m_Position;
            if (next == '*')
                ++depth;
        }
        else if (c == '\r')
        {
            // A CR LF pair is one line, as the LF is consumed here without being counted; two CRs
            // in a row are two lines.
            AddLine();
            const char next = text[m_Position];
            if (next == '\0')
                return EndInput(kMessage);
            ++m_Position;
            if (next == '\r')
                AddLine();
        }
        else if (c == '\n')
        {
            AddLine();
        }
    }
}

// Starts right after the directive word. Blanks are skipped even between digits, so "1 2" reads as
// 12, and with no digits at all the line becomes 0.
void ShaderLexer::ReadLineDirective()
{
    const char* text = m_Text.c_str();
    int64_t value = 0;
    int digits = 0;
    for (;;)
    {
        const char c = text[m_Position];
        if (c == '\0')
            return EndInput("EOF in #LINE directive");
        ++m_Position;
        if (IsBlank(c))
            continue;
        if (IsDigit(c) && digits < kMaxLineDigits)
        {
            ++digits;
            // Saturates at the largest line number instead of overflowing.
            value = std::min<int64_t>(value * 10 + (c - '0'), INT_MAX);
            continue;
        }
        break; // the ending character is consumed
    }
    m_Line = int(value);
}

// Adds the rest of the line, less its leading blanks, to the error set at the current line. The
// text must be non-empty and followed by a line break; otherwise the input ends with an error and
// the text itself is not added.
void ShaderLexer::ReadMessageDirective(bool isError)
{
    const char* text = m_Text.c_str();
    const char* const kMessage = isError ? "#error not terminated" : "#warning not terminated";
    while (IsBlank(text[m_Position]))
        ++m_Position;
    const size_t start = m_Position;
    while (text[m_Position] != '\0' && text[m_Position] != '\r' && text[m_Position] != '\n')
        ++m_Position;
    if (text[m_Position] == '\0' || m_Position == start)
        return EndInput(kMessage);
    m_Errors.Add(std::string(text + start, m_Position - start), m_Line, !isError);
    ++m_Position; // the line break, not counted
}

// Searches rather than tokenizes: whatever stands before the first of the two words is stepped
// over, quotes, braces and comment marks included. For " AmbientAndDiffuse" it skips the blank,
// consumes 17 characters, returns value 2 and restores the main context. If neither word turns up,
// the position rests on the final zero and later calls return kTokenEnd again.
int ShaderLexer::ScanColorMaterial(TokenValue& value)
{
    const char* text = m_Text.c_str();
    for (; text[m_Position] != '\0'; ++m_Position)
    {
        for (const Word& word : kCMatWords)
        {
            if (StartsWithNoCase(text + m_Position, word.text))
            {
                m_Position += std::strlen(word.text);
                value.integer = word.value;
                m_Context = word.next;
                return word.token;
            }
        }
    }
    return kTokenEnd;
}

int ShaderLexer::NextToken(TokenValue& value)
{
    // Clears the previous token's data, so fields that the new token does not use read as empty or
    // 0.
    value = TokenValue();
    const char* text = m_Text.c_str();
    for (;;)
    {
        // Checked on every round, because a comment or directive skipped below may have ended the
        // input.
        if (m_Ended)
            return kTokenEnd;
        // Has to precede the handling of blanks and comments, which this context does not
        // recognize.
        if (m_Context == kContextCMat)
            return ScanColorMaterial(value);
        const char* at = text + m_Position;
        const char c = *at;
        if (c == '\0')
            return kTokenEnd;

        if (IsBlank(c))
        {
            ++m_Position;
            continue;
        }
        if (c == '\r' || c == '\n')
        {
            // CR LF and LF CR are one break of two characters; LF LF is two breaks.
            const char other = c == '\r' ? '\n' : '\r';
            m_Position += at[1] == other ? 2 : 1;
            AddLine();
            continue;
        }
        if (c == '/' && at[1] == '/')
        {
            m_Position += 2;
            // Stops at the line break and leaves it to the branch above, which counts it.
            while (text[m_Position] != '\0' && text[m_Position] != '\r' && text[m_Position] != '\n')
                ++m_Position;
            continue;
        }
        if (c == '/' && at[1] == '*')
        {
            m_Position += 2;
            SkipBlockComment();
            continue;
        }
        // The closing brace ends these two contexts. In the others it reaches the character return
        // at the bottom, giving the same token with the context unchanged.
        if (c == '}' && (m_Context == kContextStage || m_Context == kContextFog))
        {
            ++m_Position;
            m_Context = kContextMain;
            return '}';
        }

        if (IsIdentChar(c))
        {
            size_t run = 0;
            while (IsIdentChar(at[run]))
                ++run;
            // The numeral that competes with the run: "3.5" has a run of 1 and a number of 3, "2D"
            // a run of 2 and a number of 1.
            const size_t number = IsDigit(c) ? NumberLength(at) : 0;

            // Context words first.
            size_t wordLength = 0;
            const Word* word = MatchWord(run, wordLength);
            // Must come before the plain word is returned; otherwise Texture would match alone as
            // source 1 and leave Alpha behind as a separate token.
            if (m_Context == kContextStage && IsLetter(c))
            {
                // The combine sources with " Alpha": exactly one space between.
                const std::string lowered = Lowered(at, run);
                for (int i = 0; i < 4; ++i)
                {
                    if (lowered == kCombineSourceAlphaWords[i] && at[run] == ' ' &&
                        StartsWithNoCase(at + run + 1, "alpha"))
                    {
                        // The 6 is the space plus the five letters of alpha. "texture alpha"
                        // advances by 7 + 6 = 13 and gives 4 + 1 = 5.
                        m_Position += run + 6;
                        value.integer = 4 + i;
                        return kTokenCombSrc;
                    }
                }
            }
            if (m_Context == kContextMask)
            {
                size_t mask = 0;
                while (IsMaskChar(at[mask]))
                    ++mask;
                // A mask wins only if it reaches as far as the identifier or number starting here.
                // RGB does; Range begins with just two mask letters out of five and stays an
                // identifier, and "0.5" stays a number.
                const size_t competitor = IsDigit(c) ? number : run;
                if (mask > 0 && mask >= competitor && !(word != nullptr && wordLength > mask))
                {
                    // Red is the highest bit and alpha the lowest: RGB gives 8 + 4 + 2 = 14 and
                    // RGBA gives 15. Repeated letters change nothing.
                    int bits = 0;
                    for (size_t i = 0; i < mask; ++i)
                    {
                        switch (ToLower(at[i]))
                        {
                        case 'r': bits |= 8; break;
                        case 'g': bits |= 4; break;
                        case 'b': bits |= 2; break;
                        case 'a': bits |= 1; break;
                        default: break;
                        }
                    }
                    m_Position += mask;
                    value.integer = bits;
                    m_Context = kContextMain;
                    return kTokenChannelMask;
                }
            }
            // A tie goes to the word. Runs that start with a letter have number 0, so any word
            // found there passes; 2D passes with 2 against 1.
            if (word != nullptr && wordLength >= number)
            {
                m_Position += wordLength;
                value.integer = word->value;
                if (word->next != kStay)
                    m_Context = word->next;
                return word->token;
            }
            // Only the numeral is consumed: "12abc" gives 12 now and the identifier abc on the
            // next call.
            if (number > 0)
            {
                value.number = NumberValue(at, number);
                m_Position += number;
                return kTokenNumber;
            }
            // Directives: the exact word, not followed by an identifier character.
            const std::string lowered = Lowered(at, run);
            if (lowered == "#line")
            {
                m_Position += run;
                ReadLineDirective();
                continue;
            }
            if (lowered == "#warning" || lowered == "#error")
            {
                m_Position += run;
                ReadMessageDirective(lowered == "#error");
                continue;
            }
            // Taken from the source text, not from lowered, so an identifier keeps its case.
            value.text.assign(at, run);
            m_Position += run;
            return kTokenIdent;
        }

        // Numerals that start with a digit were handled above. A sign or point without digits
        // falls through to the character return.
        if (c == '-' || c == '.')
        {
            const size_t number = NumberLength(at);
            if (number > 0)
            {
                value.number = NumberValue(at, number);
                m_Position += number;
                return kTokenNumber;
            }
        }
        if (c == '[' && IsIdentStart(at[1]))
        {
            size_t end = 1;
            while (IsIdentChar(at[end]))
                ++end;
            // The name must fill the brackets: "[_Color]" gives _Color and advances by 8, while "[
            // _Color]" or "[0]" yields a plain '[' and scanning resumes right after it.
            if (at[end] == ']')
            {
                value.text.assign(at + 1, end - 1);
                m_Position += end + 1;
                return kTokenPropRef;
            }
        }
        if (c == '"')
        {
            // The next quote ends the string: there are no escapes, and line breaks are allowed
            // inside. Without a closing quote, the opening one is returned as a character token.
            const char* close = std::strchr(at + 1, '"');
            if (close != nullptr)
            {
                value.text.assign(at + 1, size_t(close - at - 1));
                // Brings the counter to the line of the closing quote, which is what GetLine gives
                // after this token. Counting LF alone makes CR LF one line.
                for (const char* p = at + 1; p < close; ++p)
                {
                    if (*p == '\n')
                        AddLine();
                }
                m_Position += size_t(close - at) + 1;
                return kTokenString;
            }
        }
        ++m_Position;
        // The cast maps bytes above 127 to 128..255 where char is signed, keeping them clear of
        // kTokenEnd and of the named tokens from 256 up.
        return int(static_cast<unsigned char>(c));
    }
}

namespace
{
struct TokenName
{
    int token;
    const char* name;
};
// Searched by token value, so the order is free; a token without a row is named "?".
const TokenName kTokenNames[] = {
    {kTokenEnd, "END"},
    {kTokenIdent, "IDENT"},
    {kTokenString, "STRING"},
    {kTokenPropRef, "PROPREF"},
    {kTokenNumber, "NUMBER"},
    {kTokenShader, "SHADER"},
    {kTokenProperties, "PROPERTIES"},
    {kTokenFloat, "FLOAT"},
    {kTokenRange, "RANGE"},
    {kTokenVector, "VECTOR"},
    {kTokenColor, "COLOR"},
    {kTokenTexDim, "TEXDIM"},
    {kTokenSubShader, "SUBSHADER"},
    {kTokenCategory, "CATEGORY"},
    {kTokenFallback, "FALLBACK"},
    {kTokenDependency, "DEPENDENCY"},
    {kTokenPass, "PASS"},
    {kTokenUsePass, "USEPASS"},
    {kTokenGrabPass, "GRABPASS"},
    {kTokenTags, "TAGS"},
    {kTokenName, "NAME"},
    {kTokenLOD, "LOD"},
    {kTokenBindChannels, "BINDCHANNELS"},
    {kTokenBind, "BIND"},
    {kTokenOn, "ON"},
    {kTokenOff, "OFF"},
    {kTokenCull, "CULL"},
    {kTokenCullMode, "CULLMODE"},
    {kTokenZWrite, "ZWRITE"},
    {kTokenZTest, "ZTEST"},
    {kTokenAlphaTest, "ALPHATEST"},
    {kTokenAlphaToMask, "ALPHATOMASK"},
    {kTokenColorMask, "COLORMASK"},
    {kTokenBlend, "BLEND"},
    {kTokenBlendFactor, "BLENDFACTOR"},
    {kTokenOffset, "OFFSET"},
    {kTokenFog, "FOG"},
    {kTokenLighting, "LIGHTING"},
    {kTokenSeparateSpecular, "SEPARATESPECULAR"},
    {kTokenMaterial, "MATERIAL"},
    {kTokenAmbient, "AMBIENT"},
    {kTokenDiffuse, "DIFFUSE"},
    {kTokenSpecular, "SPECULAR"},
    {kTokenEmission, "EMISSION"},
    {kTokenShininess, "SHININESS"},
    {kTokenColorMaterial, "COLORMATERIAL"},
    {kTokenMatrix, "MATRIX"},
    {kTokenSetTexture, "SETTEXTURE"},
    {kTokenProgram, "PROGRAM"},
    {kTokenSubProgram, "SUBPROGRAM"},
    {kTokenKeywords, "KEYWORDS"},
    {kTokenConstBuffer, "CONSTBUFFER"},
    {kTokenBindCB, "BINDCB"},
    {kTokenCmpFunc, "CMPFUNC"},
    {kTokenChannelMask, "CHANNELMASK"},
    {kTokenConstantColor, "CONSTANTCOLOR"},
    {kTokenCombine, "COMBINE"},
    {kTokenCombSrc, "COMBSRC"},
    {kTokenOne, "ONE"},
    {kTokenDouble, "DOUBLE"},
    {kTokenQuad, "QUAD"},
    {kTokenLerp, "LERP"},
    {kTokenDot3, "DOT3"},
    {kTokenDot3RGBA, "DOT3RGBA"},
    {kTokenLightmapMode, "LIGHTMAPMODE"},
    {kTokenTexGen, "TEXGEN"},
    {kTokenMode, "MODE"},
    {kTokenDensity, "DENSITY"},
    {kTokenFogMode, "FOGMODE"},
    {kTokenCMode, "CMODE"},
    {kTokenTexGenMode, "TEXGENMODE"},
    {kTokenVChannel, "VCHANNEL"},
};

// Indexed by LexerContext, so the order must follow that enum.
const char* const kContextNames[] = {"MAIN", "CMP", "MASK", "STAGE", "FOG", "CMAT", "TEXGEN", "BIND"};
} // namespace

const char* GetShaderTokenName(int token)
{
    // Each character code has its own four bytes (quote, character, quote, zero), so a returned
    // pointer keeps its text when other tokens are named later.
    static char characters[256][4];
    if (token > 0 && token < 256)
    {
        char* name = characters[token];
        name[0] = '\'';
        name[1] = char(token);
        name[2] = '\'';
        name[3] = '\0';
        return name;
    }
    // Token 0 is excluded above and finds "END" here.
    for (const TokenName& entry : kTokenNames)
    {
        if (entry.token == token)
            return entry.name;
    }
    return "?";
}

const char* GetLexerContextName(int context)
{
    return context >= 0 && context < 8 ? kContextNames[context] : "?";
}
} // namespace Zelvik
