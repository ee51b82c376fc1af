/*
 * Reads shader text by recursive descent with one token of lookahead and builds a ParserShader
 * that the caller owns. Scopes that hold state push a copy of the state around them, so settings
 * flow inward and vanish when the scope is popped; a pass keeps the copy it ends with. Programs
 * travel apart from that stack, in two members that ParseProgram fills and ParsePass empties. A
 * parse method returns false on a syntax error it has already reported, and the whole tree is then
 * dropped, while bad channel bindings and program kinds are reported without stopping the parse.
 */
#include "External/zelvik/Library/ShaderParser.h"

#include <climits>
#include <cmath>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "External/zelvik/Library/ParserShader.h"
#include "External/zelvik/Library/ShaderErrors.h"
#include "External/zelvik/Library/ShaderLexer.h"
#include "External/zelvik/Library/ShaderLibraryState.h"
#include "External/zelvik/Library/ShaderTags.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Utilities/Word.h"

namespace Zelvik
{
namespace
{
// Numbers used as counts, indices and levels: truncated, saturating.
int TruncateToInt(float value)
{
    // NaN is the one value not equal to itself. It has to be caught here, since it would pass both
    // range tests below and converting it to int is undefined.
    if (!(value == value))
        return 0;
    // As a float this limit rounds up to 2147483648, so every value that passes fits an int. 2.9
    // becomes 2, -2.9 becomes -2 and 1e10 becomes INT_MAX.
    if (value >= 2147483647.0f)
        return INT_MAX;
    if (value <= -2147483648.0f)
        return INT_MIN;
    return int(value);
}

// Parsed values and texture stages store this ID in place of the name; sub-program parameters keep
// the name as text.
int InternProperty(const std::string& name)
{
    FastPropertyName id;
    id.Init(name.c_str());
    return id.index;
}

// Pass-level bindings: generic attributes take any source, the fixed inputs
// only their own.
bool IsValidChannelBinding(int source, int target)
{
    if (target >= kVertexCompAttrib0 && target <= kVertexCompAttrib15)
        return true;
    if (source == kShaderChannelVertex && target == kVertexCompVertex)
        return true;
    if (source == kShaderChannelNormal && target == kVertexCompNormal)
        return true;
    if (source == kShaderChannelColor && target == kVertexCompColor)
        return true;
    // Relies on the order of the channel constants: any source from the first texture coordinate
    // up to the tangent may feed any of the eight fixed texture coordinate inputs.
    return source >= kShaderChannelTexCoord0 && source <= kShaderChannelTangent && target >= kVertexCompTexCoord &&
           target <= kVertexCompTexCoord7;
}

// Called only for a sub-program that names its platforms. Kind 5 skips all of those, and a kind
// not listed here skips none.
bool IsSkippedOnRenderer(const std::string& platforms, int rendererKind)
{
    const char* required = nullptr;
    switch (rendererKind)
    {
    case 0: required = "opengl"; break;
    case 1: required = "d3d9"; break;
    case 2: required = "d3d11"; break;
    case 3: required = "ps3"; break;
    case 6: required = "xbox360"; break;
    case 8: required = "gles"; break;
    case 5: return true;
    default: return false;
    }
    // A substring search over the whole list, so "opengl d3d9" is kept on kinds 0 and 1 and
    // skipped on kind 2.
    return platforms.find(required) == std::string::npos;
}

// One parse: the lexer, the scope stack and everything the grammar collects.
class ParseContext
{
public:
    ParseContext(const char* text, size_t length, int rendererKind, ShaderErrors& errors)
        : m_Lexer(text, length, errors), m_Errors(errors), m_RendererKind(rendererKind)
    {
        // The defaults form the bottom of the stack and are never popped, so Current() has a state
        // to return at any point of the parse.
        m_States.emplace_back(new ParserState(ParserState::MakeDefault()));
        m_Shader.reset(new ParserShader());
    }

    ParserShader* Run()
    {
        if (!ParseShader())
            return nullptr;
        // Ownership passes to the caller only after a full parse. On failure the half-built tree
        // stays with the context and is freed with it.
        return m_Shader.release();
    }

    void ReportOutOfMemory() { m_Lexer.ReportParseError("memory exhausted"); }

private:
    // Tokens are read only when the grammar looks at the next one, so an
    // action run after a closing brace sees the line of that brace.
    int Peek()
    {
        // Looking again without a Take returns the same token, so the grammar can test one token
        // against many kinds.
        if (!m_HasToken)
        {
            m_Token = m_Lexer.NextToken(m_Value);
            m_HasToken = true;
        }
        return m_Token;
    }
    TokenValue Take()
    {
        // Makes a Take without an earlier Peek read a token instead of handing out an old value.
        Peek();
        m_HasToken = false;
        // The value is moved out, so it can be taken once; the next token is read only on the next
        // Peek.
        return std::move(m_Value);
    }
    // Returns false every time, so that a parse method can report and fail in one return
    // statement.
    bool SyntaxError()
    {
        m_Lexer.ReportParseError("syntax error");
        return false;
    }
    bool Expect(int token)
    {
        // A token that does not match stays unread, and the error is reported while it is still
        // the current one.
        if (Peek() != token)
            return SyntaxError();
        Take();
        return true;
    }
    bool ExpectValue(int token, TokenValue& value)
    {
        if (Peek() != token)
            return SyntaxError();
        value = Take();
        return true;
    }

    // The states are held by pointer, so a reference from here survives growth of the stack and
    // ends only when that state is popped.
    ParserState& Current() { return *m_States.back(); }
    bool PushState()
    {
        // The bottom state is no scope.
        if (int(m_States.size()) - 1 >= kMaxParseNesting)
        {
            m_Lexer.ReportParseError("memory exhausted");
            return false;
        }
        // The new scope starts as a full copy, which is how a pass inherits what its sub-shader
        // and categories have set so far.
        m_States.emplace_back(new ParserState(Current()));
        return true;
    }
    // Runs only on success paths. After an error the scopes are left open, because the parse ends
    // and the context frees them.
    void PopState() { m_States.pop_back(); }

    bool ParseShader();
    bool ParseProperties();
    bool ParseProperty(std::vector<ParserProperty>& properties);
    bool ParseDefaultVector(float values[4]);
    bool ParseShaderItems();
    bool ParseCategory();
    bool ParseFallback();
    bool ParseSubShader();
    bool ParsePass(std::vector<std::unique_ptr<ParserBasePass>>& passes);
    bool ParseTagList(TagMap& tags);
    bool ParseStateList();
    bool ParseStateCommand();
    bool ParseBindChannels();
    bool ParseMaterial();
    bool ParseFog();
    bool ParseOnOff(bool& value);
    bool ParseFloatValue(ParserFloat& value);
    bool ParseColorValue(ParserVector& value);
    bool ParseStage(std::vector<ParserStage>& stages);
    bool ParseCombine(uint32_t& code);
    bool ParseCombineSource(int& source);
    bool ParseProgram();
    bool ParseSubProgram(ParserSubProgramList& list);

    static bool IsStateCommand(int token);
    static bool IsPassStart(int token)
    {
        return token == kTokenPass || token == kTokenGrabPass || token == kTokenUsePass;
    }

    ShaderLexer m_Lexer;
    ShaderErrors& m_Errors;
    int m_RendererKind;
    bool m_SkipSubProgram = false;
    // Innermost scope last. Index 0 holds the defaults, so the number of open scopes is one less
    // than the size.
    std::vector<std::unique_ptr<ParserState>> m_States;
    std::unique_ptr<ParserShader> m_Shader;
    // The programs read since the last pass began, waiting for ParsePass to move them into that
    // pass. Null means none was given.
    std::unique_ptr<ParserSubProgramList> m_VertexProgram;
    std::unique_ptr<ParserSubProgramList> m_FragmentProgram;
    int m_Token = kTokenEnd;
    // True while m_Token and m_Value hold a token that was looked at but not yet taken.
    bool m_HasToken = false;
    TokenValue m_Value;
};

bool ParseContext::ParseShader()
{
    TokenValue name;
    if (!Expect(kTokenShader) || !ExpectValue(kTokenString, name))
        return false;
    m_Shader->name = name.text;
    // Stored as soon as the name is known, so it is available even when the rest of the text fails
    // to parse.
    GetParsedShaderName() = name.text;
    if (!Expect('{') || !ParseProperties() || !ParseShaderItems() || !Expect('}'))
        return false;
    // Nothing may follow the shader's closing brace.
    return Expect(kTokenEnd);
}

// The block is optional, and since ParseShader calls this once before the other items, it can
// stand only directly after the opening brace.
bool ParseContext::ParseProperties()
{
    if (Peek() != kTokenProperties)
        return true;
    Take();
    if (!Expect('{'))
        return false;
    std::vector<ParserProperty> properties;
    while (Peek() == kTokenIdent)
    {
        if (!ParseProperty(properties))
            return false;
    }
    if (!Expect('}'))
        return false;
    // Stored only once the closing brace is read, in the order of the text.
    m_Shader->properties = properties;
    return true;
}

// Takes three or four plain numbers; property references are not allowed in defaults. (1, 0.5, 0)
// gives 1, 0.5, 0, 1.
bool ParseContext::ParseDefaultVector(float values[4])
{
    TokenValue x, y, z, w;
    if (!Expect('(') || !ExpectValue(kTokenNumber, x) || !Expect(',') || !ExpectValue(kTokenNumber, y) ||
        !Expect(',') || !ExpectValue(kTokenNumber, z))
        return false;
    w.number = 1.0f;
    if (Peek() == ',')
    {
        Take();
        if (!ExpectValue(kTokenNumber, w))
            return false;
    }
    if (!Expect(')'))
        return false;
    // The output is written only after the closing bracket, so a failed read leaves the caller's
    // defaults as they were.
    values[0] = x.number;
    values[1] = y.number;
    values[2] = z.number;
    values[3] = w.number;
    return true;
}

bool ParseContext::ParseProperty(std::vector<ParserProperty>& properties)
{
    ParserProperty property;
    TokenValue name, description;
    if (!ExpectValue(kTokenIdent, name) || !Expect('(') || !ExpectValue(kTokenString, description) ||
        !Expect(','))
        return false;
    property.name = name.text;
    property.description = description.text;
    const int kind = Peek();
    // The value is kept along with the kind because a texture type carries its dimension in it.
    TokenValue kindValue = Take();
    switch (kind)
    {
    case kTokenColor:
    case kTokenVector:
        property.type = kind == kTokenColor ? ParserProperty::kColor : ParserProperty::kVector;
        if (!Expect(')') || !Expect('=') || !ParseDefaultVector(property.defaults))
            return false;
        break;
    case kTokenFloat:
        if (!Expect(')') || !Expect('='))
            return false;
        // A float property whose default opens with a bracket is stored as a vector, so the
        // declared word alone does not settle the type.
        if (Peek() == '(')
        {
            property.type = ParserProperty::kVector;
            if (!ParseDefaultVector(property.defaults))
                return false;
        }
        else
        {
            TokenValue value;
            if (!ExpectValue(kTokenNumber, value))
                return false;
            property.type = ParserProperty::kFloat;
            property.defaults[0] = value.number;
        }
        break;
    case kTokenRange:
    {
        TokenValue minimum, maximum, value;
        if (!Expect('(') || !ExpectValue(kTokenNumber, minimum) || !Expect(',') ||
            !ExpectValue(kTokenNumber, maximum) || !Expect(')') || !Expect(')') || !Expect('=') ||
            !ExpectValue(kTokenNumber, value))
            return false;
        property.type = ParserProperty::kRange;
        // The default comes first and the limits after it, which differs from the order in the
        // text: limits (0, 10) with default 3 are stored as 3, 0, 10.
        property.defaults[0] = value.number;
        property.defaults[1] = minimum.number;
        property.defaults[2] = maximum.number;
        break;
    }
    case kTokenTexDim:
    {
        TokenValue textureName;
        if (!Expect(')') || !Expect('=') || !ExpectValue(kTokenString, textureName))
            return false;
        property.type = ParserProperty::kTexture;
        property.texture.dimension = kindValue.integer;
        property.texture.defaultName = textureName.text;
        // The braces are optional. Options inside may come in any order and repeat, and the last
        // texture generation mode or matrix wins.
        if (Peek() == '{')
        {
            Take();
            for (;;)
            {
                const int option = Peek();
                if (option == kTokenTexDim || option == kTokenLightmapMode)
                {
                    Take(); // accepted; the dimension stays the one before "="
                }
                else if (option == kTokenTexGen)
                {
                    Take();
                    TokenValue mode;
                    if (!ExpectValue(kTokenTexGenMode, mode))
                        return false;
                    property.texture.texGenMode = mode.integer;
                }
                else if (option == kTokenMatrix)
                {
                    Take();
                    TokenValue matrix;
                    if (!ExpectValue(kTokenPropRef, matrix))
                        return false;
                    // Kept as a name, whereas the matrix of a SetTexture stage is turned into an
                    // ID at once.
                    property.texture.matrixName = matrix.text;
                }
                else
                {
                    break;
                }
            }
            if (!Expect('}'))
                return false;
        }
        break;
    }
    default: return SyntaxError();
    }
    properties.push_back(property);
    return true;
}

// Stops without an error at the first token it does not know. The caller then expects a closing
// brace, and that is where a stray word is reported.
bool ParseContext::ParseShaderItems()
{
    for (;;)
    {
        const int token = Peek();
        bool ok = true;
        if (token == kTokenCategory)
            ok = ParseCategory();
        else if (token == kTokenSubShader)
            ok = ParseSubShader();
        else if (token == kTokenFallback || token == kTokenDependency)
            ok = ParseFallback();
        else
            return true;
        if (!ok)
            return false;
    }
}

// Adds no node to the tree. Its state reaches the sub-shaders inside through the copies they push,
// and the commands must all come before the first item, as the state list is read once.
bool ParseContext::ParseCategory()
{
    Take();
    if (!Expect('{') || !PushState())
        return false;
    if (!ParseStateList() || !ParseShaderItems() || !Expect('}'))
        return false;
    PopState();
    return true;
}

bool ParseContext::ParseFallback()
{
    const int kind = Peek();
    Take();
    if (kind == kTokenDependency)
    {
        TokenValue name, shader;
        if (!ExpectValue(kTokenString, name) || !Expect('=') || !ExpectValue(kTokenString, shader))
            return false;
        // Dependencies add up, one name and shader pair for each, while a later fallback name
        // replaces the earlier one.
        m_Shader->dependencies.emplace_back(name.text, shader.text);
        return true;
    }
    if (Peek() == kTokenOff)
    {
        Take();
        m_Shader->fallbackOff = true;
        return true;
    }
    TokenValue name;
    if (!ExpectValue(kTokenString, name))
        return false;
    m_Shader->fallbackName = name.text;
    if (Peek() == ',')
    {
        Take();
        // An optional number after the fallback name is accepted by the grammar and then dropped.
        TokenValue ignored;
        if (!ExpectValue(kTokenNumber, ignored))
            return false;
    }
    return true;
}

bool ParseContext::ParseSubShader()
{
    Take();
    if (!Expect('{') || !PushState())
        return false;
    std::unique_ptr<ParserSubShader> subShader(new ParserSubShader());
    // A sub-shader needs at least one pass. State commands may also stand between passes and then
    // affect only the passes after them, but after the last pass they are a syntax error, since a
    // pass must follow them.
    do
    {
        if (!ParseStateList())
            return false;
        if (!IsPassStart(Peek()))
            return SyntaxError();
        if (!ParsePass(subShader->passes))
            return false;
    } while (Peek() != '}');
    Take();
    // Read at the end and from the scope, so these include values inherited from categories and
    // those set between passes. It must happen before the pop, which destroys that state.
    subShader->tags = Current().tags;
    subShader->lod = Current().lod;
    PopState();
    m_Shader->subShaders.push_back(std::move(subShader));
    return true;
}

bool ParseContext::ParsePass(std::vector<std::unique_ptr<ParserBasePass>>& passes)
{
    const int kind = Peek();
    Take();
    // Handled without a scope: this pass is only a reference by name, so the state around it is
    // not recorded.
    if (kind == kTokenUsePass)
    {
        TokenValue reference;
        if (!ExpectValue(kTokenString, reference))
            return false;
        std::unique_ptr<ParserUsePass> pass(new ParserUsePass());
        pass->reference = reference.text;
        passes.push_back(std::move(pass));
        return true;
    }
    if (kind == kTokenGrabPass)
    {
        if (!Expect('{'))
            return false;
        // A grab pass has its own small grammar of tags and name. It pushes no state and takes
        // nothing from the scope around it.
        std::unique_ptr<ParserGrabPass> pass(new ParserGrabPass());
        for (;;)
        {
            if (Peek() == kTokenTags)
            {
                Take();
                TagMap tags;
                if (!Expect('{') || !ParseTagList(tags) || !Expect('}'))
                    return false;
                MergeTagsKeepingExisting(pass->tags, tags);
            }
            else if (Peek() == kTokenName)
            {
                Take();
                TokenValue name;
                if (!ExpectValue(kTokenString, name))
                    return false;
                // Pass names are stored in upper case here and in the Name command, so the case
                // used in the text is lost.
                pass->name = ToUpperString(name.text);
            }
            else
            {
                break;
            }
        }
        if (!Expect('}'))
            return false;
        passes.push_back(std::move(pass));
        return true;
    }

    if (!Expect('{') || !PushState())
        return false;
    // Programs collected outside this pass are dropped here.
    m_VertexProgram.reset();
    m_FragmentProgram.reset();
    // All state commands, programs included, have to come before the first SetTexture; one placed
    // after a stage fails at the closing brace.
    if (!ParseStateList())
        return false;
    std::unique_ptr<ParserPass> pass(new ParserPass());
    while (Peek() == kTokenSetTexture)
    {
        if (!ParseStage(pass->stages))
            return false;
    }
    if (!Expect('}'))
        return false;
    // A full copy, inherited settings included, so the pass no longer depends on the stack. It has
    // to be made before PopState.
    pass->state = Current();
    // Moving leaves both members null, and a pass without a program of that kind simply stores
    // null.
    pass->vertexProgram = std::move(m_VertexProgram);
    pass->fragmentProgram = std::move(m_FragmentProgram);
    PopState();
    passes.push_back(std::move(pass));
    return true;
}

bool ParseContext::ParseTagList(TagMap& tags)
{
    for (;;)
    {
        const int keyKind = Peek();
        // The closing brace is left for the caller, and an empty list is valid.
        if (keyKind != kTokenIdent && keyKind != kTokenString)
            return true;
        TokenValue key = Take();
        TokenValue value;
        // The value must be the same kind of token as its key: both quoted or both bare. A quoted
        // key with a bare value is a syntax error.
        if (!Expect('=') || !ExpectValue(keyKind, value))
            return false;
        // Asked for in a statement of its own, so the key's ID is always looked up before the
        // value's. A repeated key within one list keeps the last value.
        const int keyID = GetShaderTagID(key.text);
        tags[keyID] = GetShaderTagID(value.text);
    }
}

// Has to match the cases of ParseStateCommand. A command listed only there would never be reached,
// and one listed only here would end in its syntax error.
bool ParseContext::IsStateCommand(int token)
{
    switch (token)
    {
    case kTokenLOD:
    case kTokenName:
    case kTokenTags:
    case kTokenBindChannels:
    case kTokenMaterial:
    case kTokenFog:
    case kTokenColor:
    case kTokenLighting:
    case kTokenAlphaToMask:
    case kTokenZWrite:
    case kTokenSeparateSpecular:
    case kTokenZTest:
    case kTokenColorMaterial:
    case kTokenColorMask:
    case kTokenAlphaTest:
    case kTokenCull:
    case kTokenBlend:
    case kTokenOffset:
    case kTokenProgram: return true;
    default: return false;
    }
}

// Ends at the first token that is no state command, without taking it, so the caller decides
// whether that token may follow.
bool ParseContext::ParseStateList()
{
    while (IsStateCommand(Peek()))
    {
        if (!ParseStateCommand())
            return false;
    }
    return true;
}

bool ParseContext::ParseOnOff(bool& value)
{
    const int token = Peek();
    if (token != kTokenOn && token != kTokenOff)
        return SyntaxError();
    Take();
    value = token == kTokenOn;
    return true;
}

bool ParseContext::ParseFloatValue(ParserFloat& value)
{
    const int token = Peek();
    if (token == kTokenNumber)
    {
        value = ParserFloat(Take().number);
        return true;
    }
    if (token == kTokenPropRef)
    {
        // Starts from a fresh value so that nothing of an earlier literal stays beside the
        // property.
        value = ParserFloat();
        value.SetProperty(InternProperty(Take().text));
        return true;
    }
    return SyntaxError();
}

// Either one property for the whole vector or a bracketed list where each component is a number or
// a property. ([Name], 0, 0.5) takes x from the property and sets w to 1.
bool ParseContext::ParseColorValue(ParserVector& value)
{
    if (Peek() == kTokenPropRef)
    {
        value = ParserVector();
        value.SetProperty(InternProperty(Take().text));
        return true;
    }
    ParserVector parsed;
    if (!Expect('(') || !ParseFloatValue(parsed.x) || !Expect(',') || !ParseFloatValue(parsed.y) ||
        !Expect(',') || !ParseFloatValue(parsed.z))
        return false;
    parsed.w = ParserFloat(1.0f);
    if (Peek() == ',')
    {
        Take();
        if (!ParseFloatValue(parsed.w))
            return false;
    }
    if (!Expect(')'))
        return false;
    // Assigned as a whole at the end, so a syntax error halfway does not leave mixed components in
    // the target.
    value = parsed;
    return true;
}

bool ParseContext::ParseStateCommand()
{
    const int command = Peek();
    Take();
    // Stays valid while Material and Fog push and pop, because they return the stack to this same
    // state.
    ParserState& state = Current();
    switch (command)
    {
    case kTokenLOD:
    {
        TokenValue lod;
        if (!ExpectValue(kTokenNumber, lod))
            return false;
        state.lod = TruncateToInt(lod.number);
        return true;
    }
    case kTokenName:
    {
        TokenValue name;
        if (!ExpectValue(kTokenString, name))
            return false;
        state.name = ToUpperString(name.text);
        return true;
    }
    case kTokenTags:
    {
        TagMap tags;
        if (!Expect('{') || !ParseTagList(tags) || !Expect('}'))
            return false;
        // The list is read in full first, so the scope's tags change only after its closing brace.
        MergeTagsKeepingExisting(Current().tags, tags);
        return true;
    }
    case kTokenBindChannels: return ParseBindChannels();
    case kTokenMaterial: return ParseMaterial();
    case kTokenFog: return ParseFog();
    case kTokenColor: return ParseColorValue(state.color);
    case kTokenLighting: return ParseOnOff(state.lighting);
    case kTokenAlphaToMask: return ParseOnOff(state.alphaToMask);
    case kTokenZWrite: return ParseOnOff(state.depthWrite);
    case kTokenSeparateSpecular: return ParseOnOff(state.separateSpecular);
    case kTokenZTest:
        if (Peek() == kTokenCmpFunc)
            state.depthFunc = Take().integer;
        else if (Peek() == kTokenOff)
        {
            Take();
            state.depthFunc = 0;
        }
        else
            return SyntaxError();
        return true;
    case kTokenColorMaterial:
    {
        TokenValue mode;
        if (!ExpectValue(kTokenCMode, mode))
            return false;
        state.colorMaterialMode = mode.integer;
        return true;
    }
    case kTokenColorMask:
        if (Peek() == kTokenChannelMask)
            state.colorMask = Take().integer;
        else if (Peek() == kTokenOff)
        {
            Take();
            state.colorMask = 0;
        }
        else
            return SyntaxError();
        return true;
    case kTokenAlphaTest:
        if (Peek() == kTokenCmpFunc)
        {
            // Function and reference are stored together once both are read. Off changes only the
            // function and leaves the reference value as it was.
            const int function = Take().integer;
            ParserFloat reference;
            if (!ParseFloatValue(reference))
                return false;
            state.alphaFunc = function;
            state.alphaRef = reference;
        }
        else if (Peek() == kTokenOff)
        {
            Take();
            state.alphaFunc = 0;
        }
        else
        {
            return SyntaxError();
        }
        return true;
    case kTokenCull:
        if (Peek() == kTokenCullMode)
            state.cullMode = Take().integer;
        else if (Peek() == kTokenOff)
        {
            Take();
            state.cullMode = 0;
        }
        else
            return SyntaxError();
        return true;
    case kTokenBlend:
    {
        if (Peek() == kTokenOff)
        {
            Take();
            // Off is stored as source factor 1 and destination factor 0 for colour and alpha
            // alike; there is no separate flag for it.
            state.blendSrc = state.blendSrcAlpha = 1;
            state.blendDst = state.blendDstAlpha = 0;
            return true;
        }
        TokenValue source, destination;
        if (!ExpectValue(kTokenBlendFactor, source) || !ExpectValue(kTokenBlendFactor, destination))
            return false;
        if (Peek() == ',')
        {
            Take();
            TokenValue alphaSource, alphaDestination;
            if (!ExpectValue(kTokenBlendFactor, alphaSource) || !ExpectValue(kTokenBlendFactor, alphaDestination))
                return false;
            state.blendSrcAlpha = alphaSource.integer;
            state.blendDstAlpha = alphaDestination.integer;
        }
        else
        {
            // Without a second pair the alpha factors follow the colour factors. This also clears
            // a separate alpha pair inherited from an outer scope.
            state.blendSrcAlpha = source.integer;
            state.blendDstAlpha = destination.integer;
        }
        state.blendSrc = source.integer;
        state.blendDst = destination.integer;
        return true;
    }
    case kTokenOffset:
    {
        TokenValue factor, units;
        // Offset takes plain numbers only, so it cannot be driven by a property as the alpha
        // reference can.
        if (!ExpectValue(kTokenNumber, factor) || !Expect(',') || !ExpectValue(kTokenNumber, units))
            return false;
        state.offsetFactor = factor.number;
        state.offsetUnits = units.number;
        return true;
    }
    // Does not touch the state: the result goes to the pending program members, from which the
    // pass being read picks it up.
    case kTokenProgram: return ParseProgram();
    default: return SyntaxError();
    }
}

bool ParseContext::ParseBindChannels()
{
    if (!Expect('{'))
        return false;
    // An empty block is a syntax error; at least one binding is required.
    if (Peek() != kTokenBind)
        return SyntaxError();
    ChannelAssigns bindings;
    while (Peek() == kTokenBind)
    {
        Take();
        TokenValue sourceName, target;
        if (!ExpectValue(kTokenString, sourceName) || !Expect(',') || !ExpectValue(kTokenVChannel, target))
            return false;
        const int source = GetShaderChannelFromName(sourceName.text.c_str());
        // A pair that is not allowed is reported and left out, and the remaining bindings still
        // count.
        if (IsValidChannelBinding(source, target.integer))
        {
            bindings.Bind(source, target.integer);
        }
        else
        {
            m_Errors.Add(StringPrintf("Invalid channel binding (%d to %d)", source, target.integer), 0, false);
        }
    }
    if (!Expect('}'))
        return false;
    // Merged in one go after the closing brace, so bindings from outer scopes and these meet only
    // here.
    Current().channels.MergeFrom(bindings);
    return true;
}

// Works on a pushed copy and carries the five material values back to the enclosing state. A
// colour the block does not name keeps its inherited value, because the copy started with it.
bool ParseContext::ParseMaterial()
{
    if (!Expect('{') || !PushState())
        return false;
    ParserState& material = Current();
    for (;;)
    {
        const int token = Peek();
        ParserVector* target = nullptr;
        switch (token)
        {
        case kTokenAmbient: target = &material.ambient; break;
        case kTokenDiffuse: target = &material.diffuse; break;
        case kTokenSpecular: target = &material.specular; break;
        case kTokenEmission: target = &material.emission; break;
        default: break;
        }
        if (target != nullptr)
        {
            Take();
            if (!ParseColorValue(*target))
                return false;
        }
        else if (token == kTokenShininess)
        {
            Take();
            if (!ParseFloatValue(material.shininess))
                return false;
        }
        else
        {
            break;
        }
    }
    if (!Expect('}'))
        return false;
    // The push above guarantees at least two states, so this index is valid. Any further field
    // read in this block must be copied here too, or it is lost with the pop.
    ParserState& below = *m_States[m_States.size() - 2];
    below.ambient = material.ambient;
    below.diffuse = material.diffuse;
    below.specular = material.specular;
    below.emission = material.emission;
    below.shininess = material.shininess;
    PopState();
    return true;
}

// Follows the same scheme as ParseMaterial: settings go to a pushed copy, and the five fog values
// are carried back at the closing brace.
bool ParseContext::ParseFog()
{
    if (!Expect('{') || !PushState())
        return false;
    ParserState& fog = Current();
    for (;;)
    {
        const int token = Peek();
        // Colour and range are the same tokens that name property types; the place in the grammar
        // decides what they mean.
        if (token == kTokenColor)
        {
            Take();
            if (!ParseColorValue(fog.fogColor))
                return false;
        }
        else if (token == kTokenMode)
        {
            Take();
            TokenValue mode;
            if (!ExpectValue(kTokenFogMode, mode))
                return false;
            fog.fogMode = mode.integer;
        }
        else if (token == kTokenDensity)
        {
            Take();
            if (!ParseFloatValue(fog.fogDensity))
                return false;
        }
        else if (token == kTokenRange)
        {
            Take();
            // Both ends are read before either is stored, so start and end always change as a
            // pair.
            ParserFloat start, end;
            if (!ParseFloatValue(start) || !Expect(',') || !ParseFloatValue(end))
                return false;
            fog.fogStart = start;
            fog.fogEnd = end;
        }
        else
        {
            break;
        }
    }
    if (!Expect('}'))
        return false;
    // The enclosing state outlives the block, so passes that follow in the same scope also get
    // this fog.
    ParserState& below = *m_States[m_States.size() - 2];
    below.fogColor = fog.fogColor;
    below.fogMode = fog.fogMode;
    below.fogDensity = fog.fogDensity;
    below.fogStart = fog.fogStart;
    below.fogEnd = fog.fogEnd;
    PopState();
    return true;
}

bool ParseContext::ParseStage(std::vector<ParserStage>& stages)
{
    // The caller has already seen the SetTexture token; this only takes it.
    Take();
    TokenValue texture;
    if (!ExpectValue(kTokenPropRef, texture))
        return false;
    ParserStage stage;
    stage.textureID = InternProperty(texture.text);
    // A stage may consist of the texture alone. Its combiners, constant colour and matrix then
    // keep the values a new stage starts with.
    if (Peek() == '{')
    {
        Take();
        for (;;)
        {
            const int token = Peek();
            if (token == kTokenConstantColor)
            {
                Take();
                if (!ParseColorValue(stage.constantColor))
                    return false;
                stage.hasConstantColor = true;
            }
            else if (token == kTokenCombine)
            {
                Take();
                uint32_t color = 0;
                if (!ParseCombine(color))
                    return false;
                // One combiner without a comma serves both colour and alpha, with identical codes.
                uint32_t alpha = color;
                if (Peek() == ',')
                {
                    Take();
                    if (!ParseCombine(alpha))
                        return false;
                    // Sets bit 2 in the first and last source bytes of a separately written alpha
                    // combiner and leaves operation and scale alone. 0x01010102 becomes
                    // 0x01050106.
                    alpha |= 0x00040004;
                }
                stage.colorCombine = color;
                stage.alphaCombine = alpha;
            }
            else if (token == kTokenMatrix)
            {
                Take();
                TokenValue matrix;
                if (!ExpectValue(kTokenPropRef, matrix))
                    return false;
                stage.matrixID = InternProperty(matrix.text);
            }
            else
            {
                break;
            }
        }
        if (!Expect('}'))
            return false;
    }
    stages.push_back(stage);
    return true;
}

bool ParseContext::ParseCombineSource(int& source)
{
    // A source is either a plain name or "one" minus a name. Nothing else is accepted, so a number
    // or a property fails here.
    if (Peek() == kTokenCombSrc)
    {
        source = Take().integer;
        return true;
    }
    TokenValue value;
    if (!Expect(kTokenOne) || !Expect('-') || !ExpectValue(kTokenCombSrc, value))
        return false;
    // The inverted form adds 8 to the plain code, so source 3 becomes 11.
    source = value.integer + 8;
    return true;
}

// scale << 24 | first source << 16 | operation << 8 | last source.
bool ParseContext::ParseCombine(uint32_t& code)
{
    // A lone source keeps operation and last source at 0: source 2 without a scale gives
    // 0x01020000.
    int first = 0, last = 0, operation = 0;
    if (!ParseCombineSource(first))
        return false;
    const int token = Peek();
    if (token == '*')
    {
        Take();
        int middle = 0;
        if (!ParseCombineSource(middle))
            return false;
        // Stands if the product is not followed by a third source. The second factor is then the
        // last source.
        operation = 1;
        last = middle;
        if (Peek() == '+')
        {
            Take();
            // With three sources the last byte is needed for the third, so the middle one moves
            // into the operation byte, on a base that tells the forms apart: 0xA0 for plus, 0xC0
            // for plus-minus, 0xE0 for minus.
            operation = 0xA0 + middle;
            if (Peek() == '-')
            {
                Take();
                operation = 0xC0 + middle;
            }
            if (!ParseCombineSource(last))
                return false;
        }
        else if (Peek() == '-')
        {
            Take();
            operation = 0xE0 + middle;
            if (!ParseCombineSource(last))
                return false;
        }
    }
    else if (token == '+' || token == '-' || token == kTokenDot3 || token == kTokenDot3RGBA ||
             token == kTokenLerp)
    {
        Take();
        if (token == '+')
        {
            operation = 2;
            // Plus followed by minus is read as two tokens and forms an operation of its own, in
            // this form and in the product form above.
            if (Peek() == '-')
            {
                Take();
                operation = 3;
            }
        }
        else if (token == '-')
        {
            operation = 4;
        }
        else if (token == kTokenDot3)
        {
            operation = 6;
        }
        else if (token == kTokenDot3RGBA)
        {
            operation = 7;
        }
        else
        {
            TokenValue by;
            // The blend source in brackets must be a plain name; the inverted form is not accepted
            // in this place.
            if (!Expect('(') || !ExpectValue(kTokenCombSrc, by) || !Expect(')'))
                return false;
            operation = 0x80 + by.integer;
        }
        if (!ParseCombineSource(last))
            return false;
    }
    // The scale follows the whole expression and defaults to 1. Colour and alpha are parsed by
    // separate calls, so each can have its own.
    int scale = 1;
    if (Peek() == kTokenDouble || Peek() == kTokenQuad)
    {
        scale = Peek() == kTokenDouble ? 2 : 4;
        Take();
    }
    // With first source 1, middle 2, last 3, a plus and a double scale the result is 0x02 01 A2
    // 03, that is 0x0201A203.
    code = uint32_t(scale) << 24 | uint32_t(first) << 16 | uint32_t(operation) << 8 | uint32_t(last);
    return true;
}

bool ParseContext::ParseProgram()
{
    TokenValue kind;
    if (!ExpectValue(kTokenString, kind) || !Expect('{'))
        return false;
    std::unique_ptr<ParserSubProgramList> list(new ParserSubProgramList());
    // The body is parsed before the kind is checked, so a program of unknown kind is still read up
    // to its closing brace and the text after it stays in step.
    while (Peek() == kTokenSubProgram)
    {
        if (!ParseSubProgram(*list))
            return false;
    }
    if (!Expect('}'))
        return false;
    std::unique_ptr<ParserSubProgramList>* slot = nullptr;
    if (kind.text == "vp")
        slot = &m_VertexProgram;
    else if (kind.text == "fp")
        slot = &m_FragmentProgram;
    if (slot == nullptr)
    {
        // Not a syntax error: the list is dropped, true is returned and the rest of the shader is
        // parsed.
        m_Errors.Add("Shader program had errors", m_Lexer.GetLine(), false);
        return true;
    }
    // The duplicate is reported, and the later program then replaces the earlier one. The line is
    // that of the closing brace, since no token after it has been read yet.
    if (*slot)
        m_Errors.Add("Shader program of type '" + kind.text + "' already exists", m_Lexer.GetLine(), false);
    *slot = std::move(list);
    return true;
}

bool ParseContext::ParseSubProgram(ParserSubProgramList& list)
{
    // The quoted platform list is optional, and a sub-program without one is kept on every
    // renderer.
    Take();
    TokenValue platforms;
    const bool hasPlatforms = Peek() == kTokenString;
    if (hasPlatforms)
        platforms = Take();
    if (!Expect('{'))
        return false;
    m_SkipSubProgram = hasPlatforms && IsSkippedOnRenderer(platforms.text, m_RendererKind);
    std::unique_ptr<ParserSubProgram> program;
    if (!m_SkipSubProgram)
        program.reset(new ParserSubProgram());
    // Commands of a skipped sub-program are read into this one and dropped.
    ParserSubProgram dropped;
    // The grammar is the same for kept and skipped sub-programs, so syntax errors are found in
    // both and the tokens stay in step.
    ParserSubProgram& target = program ? *program : dropped;
    for (;;)
    {
        const int token = Peek();
        if (token == kTokenString)
        {
            // A later string replaces an earlier one; the texts are not joined.
            target.programText = Take().text;
        }
        else if (token == kTokenBind)
        {
            Take();
            TokenValue source, channel;
            if (!ExpectValue(kTokenString, source) || !ExpectValue(kTokenVChannel, channel))
                return false;
            // Source and channel stand next to each other here, without the comma that a
            // pass-level binding needs.
            target.channels.Bind(GetShaderChannelFromName(source.text.c_str()), channel.integer);
        }
        else if (token == kTokenFloat || token == kTokenVector)
        {
            Take();
            TokenValue index, name;
            if (!ExpectValue(kTokenNumber, index) || !ExpectValue(kTokenPropRef, name))
                return false;
            // The last field is the number of components, 1 for a float and 4 for a vector.
            ParserValueParam param{name.text, TruncateToInt(index.number), token == kTokenFloat ? 1 : 4};
            // Order matters: a parameter belongs to the latest constant buffer declared before it,
            // and to the sub-program itself if there is none yet. Matrices follow the same rule.
            if (target.constantBuffers.empty())
                target.valueParams.push_back(param);
            else
                target.constantBuffers.back().valueParams.push_back(param);
        }
        else if (token == kTokenMatrix)
        {
            Take();
            TokenValue index, name;
            if (!ExpectValue(kTokenNumber, index) || !ExpectValue(kTokenPropRef, name))
                return false;
            // The row count is an optional number after the name, and four rows are assumed
            // without it.
            int rows = 4;
            if (Peek() == kTokenNumber)
                rows = TruncateToInt(Take().number);
            ParserMatrixParam param{name.text, TruncateToInt(index.number), rows};
            if (target.constantBuffers.empty())
                target.matrixParams.push_back(param);
            else
                target.constantBuffers.back().matrixParams.push_back(param);
        }
        else if (token == kTokenSetTexture)
        {
            Take();
            // Without a number the index is the count of textures listed so far, so two unnumbered
            // ones get 0 and 1. Numbers given to earlier textures do not shift it.
            int index = int(target.textureParams.size());
            if (Peek() == kTokenNumber)
                index = TruncateToInt(Take().number);
            TokenValue name, dimension;
            if (!ExpectValue(kTokenPropRef, name) || !ExpectValue(kTokenTexDim, dimension))
                return false;
            target.textureParams.push_back(ParserTextureParam{name.text, index, dimension.integer});
        }
        else if (token == kTokenKeywords)
        {
            Take();
            if (!Expect('{'))
                return false;
            while (Peek() == kTokenString)
            {
                const std::string keyword = Take().text;
                // Keywords of a skipped sub-program are read but not registered, so other
                // platforms' variants add nothing to the keyword table.
                if (program)
                {
                    const int bit = ShaderKeywords::FindOrAdd(keyword);
                    // The mask has 32 bits and a shift by 32 or more is undefined, so a keyword
                    // outside that range leaves the mask unchanged.
                    if (bit >= 0 && bit < 32)
                        target.keywords |= 1u << bit;
                }
            }
            if (!Expect('}'))
                return false;
        }
        else if (token == kTokenConstBuffer || token == kTokenBindCB)
        {
            Take();
            TokenValue name, number;
            if (!ExpectValue(kTokenString, name) || !ExpectValue(kTokenNumber, number))
                return false;
            if (token == kTokenConstBuffer)
            {
                ParserConstantBuffer buffer;
                buffer.name = name.text;
                buffer.size = TruncateToInt(number.number);
                // From here on, value and matrix parameters go into this buffer, until another one
                // is declared.
                target.constantBuffers.push_back(buffer);
            }
            else
            {
                // Only pairs the name with its number; it does not open a buffer, so parameters
                // after it still go where they went before.
                target.constantBufferBindings.emplace_back(name.text, TruncateToInt(number.number));
            }
        }
        else
        {
            break;
        }
    }
    if (!Expect('}'))
        return false;
    m_SkipSubProgram = false;
    // Added only after the closing brace, so the list never holds a half-read sub-program.
    if (program)
        list.push_back(std::move(program));
    return true;
}
} // namespace

// Returns a tree the caller must delete, or null after an error, which has then been added to the
// errors. A returned tree does not mean that the list of errors is empty, since some of them let
// the parse go on.
ParserShader* ParseShaderText(const char* text, size_t length, int rendererKind, ShaderErrors& errors)
{
    // Cleared first, so a text that fails before its name is read does not leave the name of the
    // shader parsed before.
    GetParsedShaderName().clear();
    try
    {
        ParseContext context(text, length, rendererKind, errors);
        // The inner block keeps the context alive while the failure is reported through its lexer.
        try
        {
            return context.Run();
        }
        catch (const std::bad_alloc&)
        {
            // Text from scripts and bundles must never end the process.
            context.ReportOutOfMemory();
            return nullptr;
        }
    }
    catch (const std::bad_alloc&)
    {
        errors.Add("Parse error: memory exhausted", 0, false);
        return nullptr;
    }
}
} // namespace Zelvik
