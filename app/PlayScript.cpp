#include "app/PlayScript.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include <nlohmann/json.hpp>
#include <re2/re2.h>

#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/GameFileDigests.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/UTF8.h"

namespace
{
// What a number argument may be: whole (decimal digits only) or any finite
// decimal, and its bounds. The noun names it when it is too large.
struct NumberRange
{
    bool whole;
    double least;
    double most;
    const char* noun;
};

// Frame counts above this are typing mistakes, not runs anyone waits for.
const NumberRange kFrameCount = {true, 1, 10000000, "the frame count"};
// The K of "#K" and wait-count's objects: more than a screen or a level holds.
const NumberRange kOccurrence = {true, 1, 999999, "the occurrence #K"};
const NumberRange kObjectCount = {true, 0, 9999999, "the count of objects"};
// Screen points, offsets, rectangles, pixel sizes and invoke's argument.
const NumberRange kCoordinate = {false, -10000000, 10000000, "the number"};

struct Token
{
    enum Kind
    {
        kWord,
        kQuoted,
        kPattern,
        // A word starting with '/' that is no closed regular expression:
        // refused with `error` unless an object path's reader refuses it first.
        kBroken,
    };
    Kind kind;
    std::string text;
    // The token as the line has it, delimiters included.
    std::string raw;
    std::string error;
};

// Replaces every "${section.key}" in text; false with the reason for an
// unknown name or an unclosed reference.
bool ExpandConstants(std::string& text, const PlayConstants& constants, std::string& error)
{
    std::string out;
    size_t at = 0;
    for (;;)
    {
        size_t start = text.find("${", at);
        if (start == std::string::npos)
            break;
        size_t end = text.find('}', start + 2);
        if (end == std::string::npos)
        {
            error = "unclosed ${ in " + text;
            return false;
        }
        const std::string name = text.substr(start + 2, end - start - 2);
        PlayConstants::const_iterator found = constants.find(name);
        if (found == constants.end())
        {
            error = "no constant " + name;
            return false;
        }
        out.append(text, at, start - at);
        out += found->second;
        at = end + 1;
    }
    out.append(text, at, std::string::npos);
    text = out;
    return true;
}

bool Fail(std::string& why, const std::string& reason)
{
    why = reason;
    return false;
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r';
}

// Reads a quoted text or a regular expression from its opening character at
// i to its closing one, leaving i after it. In a quoted text a backslash
// takes the quote or a backslash after it as that character; an expression
// keeps every escape for the regular expression grammar, where an escaped
// slash stands for itself.
bool ReadDelimited(const std::string& line, size_t& i, bool quoted, std::string& text, std::string& error)
{
    const char close = line[i++];
    while (i < line.size())
    {
        char c = line[i++];
        if (c == close)
            return true;
        if (c == '\\' && quoted)
        {
            if (i == line.size() || (line[i] != '"' && line[i] != '\\'))
            {
                error = "only \\\" and \\\\ may follow a backslash in a quoted text";
                return false;
            }
            c = line[i++];
        }
        else if (c == '\\' && i < line.size())
        {
            text += c;
            c = line[i++];
        }
        text += c;
    }
    error = quoted ? "a quoted text is not closed" : "a regular expression is not closed with /";
    return false;
}

// Splits one line into tokens, constants expanded; comments dropped.
bool Tokenize(const std::string& line, const PlayConstants& constants, std::vector<Token>& tokens, std::string& error)
{
    size_t i = 0;
    const size_t n = line.size();
    while (i < n)
    {
        if (IsBlank(line[i]))
        {
            ++i;
            continue;
        }
        // A '#' standing alone, or starting the line, opens a comment.
        if (line[i] == '#' && (tokens.empty() || i + 1 == n || IsBlank(line[i + 1])))
            break;
        Token token;
        const size_t start = i;
        if (line[i] == '"' || line[i] == '/')
        {
            token.kind = line[i] == '"' ? Token::kQuoted : Token::kPattern;
            if (!ReadDelimited(line, i, token.kind == Token::kQuoted, token.text, error))
            {
                if (token.kind == Token::kQuoted)
                    return false;
                token.error = error;
            }
        }
        else
        {
            token.kind = Token::kWord;
            while (i < n && !IsBlank(line[i]))
                token.text += line[i++];
        }
        if (i < n && !IsBlank(line[i]))
        {
            error = "a blank must follow " + token.text;
            if (token.kind == Token::kQuoted)
                return false;
            token.error = error;
        }
        if (!token.error.empty())
        {
            // Kept to the next blank: users write object paths as /Ball.
            token.kind = Token::kBroken;
            i = start;
            while (i < n && !IsBlank(line[i]))
                ++i;
            token.text = line.substr(start, i - start);
        }
        token.raw = line.substr(start, i - start);
        if (token.kind != Token::kBroken && !ExpandConstants(token.text, constants, error))
            return false;
        tokens.push_back(token);
    }
    return true;
}

std::string NumberText(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.10g", value);
    return text;
}

// The one reading of every number a script writes. False with why: a number
// above the range is called too large with the most it may be; anything
// else (no number, below the range) gets `needs`, the caller's account of
// what the argument must be. A number too large for a double is too large,
// never wrapped or cut.
bool ReadNumber(const std::string& text, const NumberRange& range, const std::string& needs, double& value,
                std::string& why)
{
    bool number = !text.empty();
    if (number && range.whole)
    {
        // A minus sign is read so that a negative count is below the range.
        const size_t digits = text[0] == '-' ? 1 : 0;
        number = digits < text.size() && text.find_first_not_of("0123456789", digits) == std::string::npos;
    }
    double parsed = 0.0;
    if (number)
    {
        errno = 0;
        char* end = nullptr;
        parsed = std::strtod(text.c_str(), &end);
        // "inf" and "nan" are words; an overflow is a number too large.
        number = *end == '\0' && (std::isfinite(parsed) || errno == ERANGE);
    }
    if (number && parsed > range.most)
        return Fail(why, std::string(range.noun) + " " + text + " is too large: at most " + NumberText(range.most));
    if (!number || parsed < range.least)
        return Fail(why, needs);
    value = parsed;
    return true;
}

bool ReadNumber(const std::string& text, const NumberRange& range, const std::string& needs, float& value,
                std::string& why)
{
    double parsed = 0.0;
    if (!ReadNumber(text, range, needs, parsed, why))
        return false;
    value = float(parsed);
    return true;
}

// "X,Y,..." with exactly count numbers.
bool ReadNumberList(const std::string& text, size_t count, const NumberRange& range, const std::string& needs,
                    float* values, std::string& why)
{
    size_t at = 0;
    for (size_t k = 0; k < count; ++k)
    {
        size_t comma = k + 1 < count ? text.find(',', at) : text.size();
        if (comma == std::string::npos)
            return Fail(why, needs);
        if (!ReadNumber(text.substr(at, comma - at), range, needs, values[k], why))
            return false;
        at = comma + 1;
    }
    return at >= text.size() || Fail(why, needs);
}

// The next argument as a word holding a number (or numbers, X,Y,...).
bool NumberArgument(const Token* token, const NumberRange& range, const std::string& needs, double& value,
                    std::string& why)
{
    if (token == nullptr || token->kind != Token::kWord)
        return Fail(why, needs);
    return ReadNumber(token->text, range, needs, value, why);
}

bool NumberArgument(const Token* token, const NumberRange& range, const std::string& needs, float& value,
                    std::string& why)
{
    double parsed = 0.0;
    if (!NumberArgument(token, range, needs, parsed, why))
        return false;
    value = float(parsed);
    return true;
}

bool NumberListArgument(const Token* token, size_t count, const NumberRange& range, const std::string& needs,
                        float* values, std::string& why)
{
    if (token == nullptr || token->kind != Token::kWord)
        return Fail(why, needs);
    return ReadNumberList(token->text, count, range, needs, values, why);
}

// The arguments after the command name, read front to back.
class ArgumentReader
{
public:
    ArgumentReader(const std::vector<Token>& tokens) : m_Tokens(tokens), m_Next(1) {}

    bool AtEnd() const { return m_Next >= m_Tokens.size(); }
    const Token* Peek() const { return AtEnd() ? nullptr : &m_Tokens[m_Next]; }
    void Skip() { ++m_Next; }
    // The next argument, when it is this word.
    bool TakeWord(const char* word)
    {
        const Token* next = Peek();
        if (next == nullptr || next->kind != Token::kWord || next->text != word)
            return false;
        ++m_Next;
        return true;
    }
    const Token* Take()
    {
        const Token* next = Peek();
        if (next != nullptr)
            ++m_Next;
        return next;
    }
    // The token just taken was a name or path written as a word: words
    // after it may be the rest of a name with spaces.
    void TookNameWord() { m_NameWordEnd = m_Next; }
    // The name word and the word after it, when that word is the next one
    // and left over: a name with a space, written without its quotes.
    std::string NameWithSpaces() const
    {
        if (m_NameWordEnd != m_Next || m_Next == 0 || AtEnd() || m_Tokens[m_Next].kind != Token::kWord)
            return "";
        return m_Tokens[m_Next - 1].text + " " + m_Tokens[m_Next].text;
    }
    // An object path's reader refused a word starting with '/' with its own reason.
    void RefusedSlashPath() { m_RefusedSlashPath = true; }
    bool HasRefusedSlashPath() const { return m_RefusedSlashPath; }

private:
    const std::vector<Token>& m_Tokens;
    size_t m_Next;
    size_t m_NameWordEnd = 0;
    bool m_RefusedSlashPath = false;
};

// A word starting with '/' where an object path goes: '/' opens a regular
// expression everywhere in a line, so the path is refused with what to write.
bool SlashPath(ArgumentReader& in, const Token* token, std::string& why)
{
    if (token == nullptr || (token->kind != Token::kPattern && token->kind != Token::kBroken))
        return false;
    std::string path = token->raw.substr(1);
    if (token->kind == Token::kPattern && !path.empty())
        path.pop_back();
    if (path.empty())
        return false;
    in.RefusedSlashPath();
    why = "an object path starts with its root's name: write " + path;
    return true;
}

// The reader of one command's arguments: false with the reason.
typedef bool (*ArgumentParser)(ArgumentReader& in, PlayCommand& command, std::string& why);

bool Frames(ArgumentReader& in, int& frames, const char* what, std::string& why)
{
    double value = 0.0;
    if (!NumberArgument(in.Take(), kFrameCount, std::string(what) + " needs a frame count of at least 1", value, why))
        return false;
    frames = int(value);
    return true;
}

bool QuotedText(ArgumentReader& in, std::string& text, const char* what, std::string& why)
{
    const Token* token = in.Take();
    if (token == nullptr || token->kind != Token::kQuoted)
        return Fail(why, std::string(what) + " must be a quoted text");
    text = token->text;
    return true;
}

// A word or a quoted text (names and paths with blanks are quoted).
bool Name(ArgumentReader& in, std::string& text, const char* what, std::string& why)
{
    const Token* token = in.Take();
    if (token == nullptr || (token->kind != Token::kWord && token->kind != Token::kQuoted) || token->text.empty())
        return Fail(why, std::string("needs ") + what);
    if (token->kind == Token::kWord)
        in.TookNameWord();
    text = token->text;
    return true;
}

// An object path (element, object): a word or a quoted text.
bool ObjectPath(ArgumentReader& in, std::string& text, const char* what, std::string& why)
{
    return !SlashPath(in, in.Peek(), why) && Name(in, text, what, why);
}

// Play scripts are read as bytes, as the log lines they match are: Latin-1
// takes each byte as one character, whatever the text's encoding.
RE2::Options PatternOptions()
{
    RE2::Options options;
    options.set_encoding(RE2::Options::EncodingLatin1);
    options.set_log_errors(false);
    return options;
}

bool Pattern(ArgumentReader& in, PlayPattern& pattern, std::string& why)
{
    const Token* token = in.Take();
    if (token == nullptr || token->kind != Token::kPattern)
        return Fail(why, "needs a regular expression between slashes");
    std::shared_ptr<const RE2> regex = std::make_shared<const RE2>(token->text, PatternOptions());
    if (!regex->ok())
        return Fail(why, "bad regular expression /" + token->text + "/: " + regex->error());
    pattern.regex = regex;
    pattern.source = token->text;
    return true;
}

bool MaxFrames(ArgumentReader& in, PlayCommand& command, std::string& why)
{
    command.frames = kPlayDefaultWaitFrames;
    return !in.TakeWord("max") || Frames(in, command.frames, "max", why);
}

bool Occurrence(ArgumentReader& in, PlayCommand& command, std::string& why)
{
    const Token* next = in.Peek();
    if (next == nullptr || next->kind != Token::kWord || next->text[0] != '#')
        return true;
    in.Skip();
    double value = 0.0;
    if (!ReadNumber(next->text.substr(1), kOccurrence, "#K needs a count of at least 1, not " + next->text, value, why))
        return false;
    command.occurrence = int(value);
    return true;
}

// "TEXT", style NAME or element PATH.
bool DrawnTarget(ArgumentReader& in, PlayDrawnTarget& target, std::string& why)
{
    const Token* next = in.Peek();
    if (next != nullptr && next->kind == Token::kQuoted)
    {
        in.Skip();
        target.kind = PlayDrawnTarget::kText;
        target.value = next->text;
        return true;
    }
    if (in.TakeWord("style"))
    {
        target.kind = PlayDrawnTarget::kStyle;
        return Name(in, target.value, "a style name", why);
    }
    if (in.TakeWord("element"))
    {
        target.kind = PlayDrawnTarget::kElement;
        return ObjectPath(in, target.value, "an element path", why);
    }
    return Fail(why, "needs a quoted text, style NAME or element PATH");
}

// PATH, PATH+DX,DY (or PATH-DX,DY), or PATH then +DX,DY on its own.
bool ObjectPlace(ArgumentReader& in, PlayObjectPlace& place, std::string& why)
{
    const Token* token = in.Take();
    if (SlashPath(in, token, why))
        return false;
    if (token == nullptr || (token->kind != Token::kWord && token->kind != Token::kQuoted) || token->text.empty() ||
        token->text == "->")
        return Fail(why, "needs an object path");
    place.path = token->text;
    place.offset = Vector2f(0.0f, 0.0f);
    std::string offset;
    const Token* next = in.Peek();
    if (next != nullptr && next->kind == Token::kWord && (next->text[0] == '+' || next->text[0] == '-') &&
        next->text != "->")
    {
        in.Skip();
        offset = next->text;
    }
    else if (token->kind == Token::kWord)
    {
        // The offset attached to the path: the last sign that starts "X,Y".
        static const RE2 attached("(.+?)([+-]-?[0-9.]+,-?[0-9.]+)", PatternOptions());
        std::string path;
        if (RE2::FullMatch(token->text, attached, &path, &offset))
            place.path = path;
        else
            in.TookNameWord();
    }
    if (offset.empty())
        return true;
    float values[2];
    const bool negative = offset[0] == '-';
    if (!ReadNumberList(offset.substr(1), 2, kCoordinate, "bad offset " + offset + " (+DX,DY)", values, why))
        return false;
    place.offset = Vector2f(negative ? -values[0] : values[0], values[1]);
    return true;
}

bool ParseWait(ArgumentReader& in, PlayCommand& command, std::string& why)
{
    return Frames(in, command.frames, "wait", why);
}

bool ParseWaitLog(ArgumentReader& in, PlayCommand& command, std::string& why)
{
    return Pattern(in, command.pattern, why) && MaxFrames(in, command, why);
}

bool ParseWaitDrawn(ArgumentReader& in, PlayCommand& command, std::string& why)
{
    return DrawnTarget(in, command.target, why) && MaxFrames(in, command, why);
}

bool ParseTapText(ArgumentReader& in, PlayCommand& command, std::string& why)
{
    command.target.kind = PlayDrawnTarget::kText;
    command.frames = kPlayDefaultWaitFrames;
    return QuotedText(in, command.target.value, "the text", why) && Occurrence(in, command, why);
}

bool ParseTapStyle(ArgumentReader& in, PlayCommand& command, std::string& why)
{
    command.target.kind = PlayDrawnTarget::kStyle;
    command.frames = kPlayDefaultWaitFrames;
    return Name(in, command.target.value, "a style name", why) && Occurrence(in, command, why);
}

bool ParseTap(ArgumentReader& in, PlayCommand& command, std::string& why)
{
    float values[2];
    if (!NumberListArgument(in.Take(), 2, kCoordinate, "needs a point X,Y", values, why))
        return false;
    command.point = Vector2f(values[0], values[1]);
    return true;
}

// drag X,Y -> X,Y frames N: screen points, origin top left.
bool ParseDrag(ArgumentReader& in, PlayCommand& command, std::string& why)
{
    float values[2];
    if (!NumberListArgument(in.Take(), 2, kCoordinate, "needs a point X,Y to start at", values, why))
        return false;
    command.point = Vector2f(values[0], values[1]);
    if (!in.TakeWord("->"))
        return Fail(why, "needs -> between the two points");
    if (!NumberListArgument(in.Take(), 2, kCoordinate, "needs a point X,Y to end at", values, why))
        return false;
    command.toPoint = Vector2f(values[0], values[1]);
    if (!in.TakeWord("frames"))
        return Fail(why, "needs frames N after the points");
    return Frames(in, command.frames, "frames", why);
}

bool ParseTapElement(ArgumentReader& in, PlayCommand& command, std::string& why)
{
    command.target.kind = PlayDrawnTarget::kElement;
    return ObjectPath(in, command.target.value, "an element path", why);
}

bool ParseTapObject(ArgumentReader& in, PlayCommand& command, std::string& why)
{
    return ObjectPlace(in, command.from, why);
}

bool ParseDragObject(ArgumentReader& in, PlayCommand& command, std::string& why)
{
    if (!ObjectPlace(in, command.from, why))
        return false;
    if (!in.TakeWord("->"))
        return Fail(why, "needs -> between the two places");
    if (!ObjectPlace(in, command.to, why))
        return false;
    if (!in.TakeWord("frames"))
        return Fail(why, "needs frames N after the places");
    return Frames(in, command.frames, "frames", why);
}

bool ParseType(ArgumentReader& in, PlayCommand& command, std::string& why)
{
    return QuotedText(in, command.text, "the typed text", why);
}

bool ParseNothing(ArgumentReader&, PlayCommand&, std::string&)
{
    return true;
}

bool ParseShot(ArgumentReader& in, PlayCommand& command, std::string& why)
{
    if (!Name(in, command.text, "a shot name", why))
        return false;
    // The name is a file in the shots folder, never a way out of it.
    if (command.text.find('/') != std::string::npos || command.text[0] == '.')
        return Fail(why, "a shot name is a plain file name, not " + command.text);
    return true;
}

bool ParseExpectLog(ArgumentReader& in, PlayCommand& command, std::string& why)
{
    return Pattern(in, command.pattern, why);
}

bool ParseExpectNoErrors(ArgumentReader& in, PlayCommand& command, std::string& why)
{
    if (in.AtEnd())
        return true;
    if (!in.TakeWord("allow"))
        return Fail(why, "only allow /RE/ ... may follow");
    do
    {
        PlayPattern pattern;
        if (!Pattern(in, pattern, why))
            return false;
        command.allowed.push_back(pattern);
    } while (!in.AtEnd());
    return true;
}

bool ParseExpectPrefs(ArgumentReader& in, PlayCommand& command, std::string& why)
{
    if (!Name(in, command.text, "a preferences key", why))
        return false;
    const Token* value = in.Take();
    if (value == nullptr || (value->kind != Token::kWord && value->kind != Token::kQuoted))
        return Fail(why, "needs the value after the key");
    command.value = value->text;
    return true;
}

bool ParseExpectNoPrefs(ArgumentReader& in, PlayCommand& command, std::string& why)
{
    return Name(in, command.text, "a preferences key", why);
}

bool ParseExpectDrawn(ArgumentReader& in, PlayCommand& command, std::string& why)
{
    if (!DrawnTarget(in, command.target, why))
        return false;
    if (in.TakeWord("rect"))
    {
        float values[4];
        if (!NumberListArgument(in.Take(), 4, kCoordinate, "rect needs X,Y,W,H", values, why))
            return false;
        if (values[2] < 0.0f || values[3] < 0.0f)
            return Fail(why, "rect needs X,Y,W,H");
        command.hasRect = true;
        command.rect = Rectf(values[0], values[1], values[2], values[3]);
        if (in.TakeWord("within"))
        {
            if (!NumberArgument(in.Take(), kCoordinate, "within needs pixels of at least 0", command.tolerance, why))
                return false;
            if (command.tolerance < 0.0f)
                return Fail(why, "within needs pixels of at least 0");
        }
    }
    if (in.TakeWord("font"))
        return Name(in, command.font, "a font name", why);
    return true;
}

bool ParseLoadLevel(ArgumentReader& in, PlayCommand& command, std::string& why)
{
    command.frames = kPlayDefaultWaitFrames;
    return Name(in, command.text, "a level name", why);
}

// "PATH#Class": the last '#' ends the path.
bool ComponentName(const std::string& text, PlayComponentName& name)
{
    const size_t hash = text.rfind('#');
    if (hash == std::string::npos || hash == 0 || hash + 1 == text.size())
        return false;
    name.path = text.substr(0, hash);
    name.className = text.substr(hash + 1);
    return true;
}

bool IsIdentifier(const std::string& text)
{
    if (text.empty() || std::isdigit(static_cast<unsigned char>(text[0])))
        return false;
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; });
}

// invoke PATH#Class.Method [NUMBER | "TEXT" | @PATH#Class]
bool ParseInvoke(ArgumentReader& in, PlayCommand& command, std::string& why)
{
    PlayInvocation& call = command.invocation;
    const Token* token = in.Take();
    if (SlashPath(in, token, why))
        return false;
    const size_t dot = token != nullptr ? token->text.rfind('.') : std::string::npos;
    if (token == nullptr || (token->kind != Token::kWord && token->kind != Token::kQuoted) || dot == std::string::npos ||
        !ComponentName(token->text.substr(0, dot), call.target) || !IsIdentifier(call.method = token->text.substr(dot + 1)))
        return Fail(why, "needs PATH#Class.Method");
    const Token* argument = in.Take();
    if (argument == nullptr)
        return true;
    if (argument->kind == Token::kQuoted)
    {
        call.argument = PlayInvocation::kText;
        call.text = argument->text;
        return true;
    }
    if (argument->kind == Token::kWord && argument->text[0] == '@')
    {
        call.argument = PlayInvocation::kComponent;
        if (!ComponentName(argument->text.substr(1), call.component))
            return Fail(why, "a component argument is @PATH#Class, not " + argument->text);
        return true;
    }
    if (!NumberArgument(argument, kCoordinate,
                        "an argument is a number, a quoted text or @PATH#Class, not " + argument->text, call.number,
                        why))
        return false;
    call.argument = PlayInvocation::kNumber;
    return true;
}

// wait-count TAG N [max F]: N may be 0 (every such object gone).
bool ParseWaitCount(ArgumentReader& in, PlayCommand& command, std::string& why)
{
    if (!Name(in, command.text, "a tag", why))
        return false;
    double count = 0.0;
    if (!NumberArgument(in.Take(), kObjectCount, "needs a count of objects of at least 0 after the tag", count, why))
        return false;
    command.count = int(count);
    return MaxFrames(in, command, why);
}

// time-frames NAME N: the name starts the printed line.
bool ParseTimeFrames(ArgumentReader& in, PlayCommand& command, std::string& why)
{
    return Name(in, command.text, "a name for the timing", why) && Frames(in, command.frames, "time-frames", why);
}

// expect-sizes MIN_PX MIN_FONT_PX: two numbers of pixels, each above 0.
bool ParseExpectSizes(ArgumentReader& in, PlayCommand& command, std::string& why)
{
    const char* needs = "needs the least control side and the least font size, in pixels above 0";
    if (!NumberArgument(in.Take(), kCoordinate, needs, command.leastPixels, why) ||
        !NumberArgument(in.Take(), kCoordinate, needs, command.leastFontPixels, why))
        return false;
    if (!(command.leastPixels > 0.0f) || !(command.leastFontPixels > 0.0f))
        return Fail(why, needs);
    return true;
}

// The parser's table of commands: each command's name, its reader, and
// what --help shows of it (the arguments' syntax, what it does).
struct CommandEntry
{
    const char* name;
    ArgumentParser parse;
    const char* syntax;
    const char* summary;
};

const CommandEntry kCommands[] = {
    {"wait", &ParseWait, "N", "let N frames pass"},
    {"wait-log", &ParseWaitLog, "/RE/ [max N]",
     "wait for a log line after the last one matched that matches RE (900 frames at most unless max)"},
    {"wait-drawn", &ParseWaitDrawn, "\"TEXT\" | style NAME | element PATH [max N]",
     "wait until the GUI draws TEXT (the whole of a drawn text), a control of the style, or the GUI element of the object at PATH"},
    {"tap-text", &ParseTapText, "\"TEXT\" [#K]",
     "wait for the K-th drawn entry whose whole text is TEXT (the first by default) and tap its centre"},
    {"tap-style", &ParseTapStyle, "NAME [#K]", "wait for the K-th drawn control of the style NAME and tap its centre"},
    {"tap", &ParseTap, "X,Y",
     "tap the screen point X,Y (pixels, origin top left); every tap or drag at a point off the screen fails its line"},
    {"tap-element", &ParseTapElement, "PATH", "tap the centre of the GUITexture or GUIText of the object at PATH"},
    {"tap-object", &ParseTapObject, "PATH[+DX,DY]",
     "tap where the main camera sees the object at PATH, moved by DX,DY in the world's x and y"},
    {"drag-object", &ParseDragObject, "PATH[+DX,DY] -> PATH[+DX,DY] frames N",
     "drag from one object's place on the screen to another's over N frames"},
    {"drag", &ParseDrag, "X,Y -> X,Y frames N", "drag between two screen points over N frames"},
    {"type", &ParseType, "\"TEXT\"", "type TEXT into the open on-screen keyboard"},
    {"keyboard-done", &ParseNothing, "", "press the open on-screen keyboard's Done"},
    {"shot", &ParseShot, "NAME", "write the next frame drawn to NAME.png in the --shots folder"},
    {"expect-log", &ParseExpectLog, "/RE/", "check that a line of the log so far matches RE"},
    {"expect-no-errors", &ParseExpectNoErrors, "[allow /RE/ ...]",
     "check that the log so far holds no error line but those an allowed RE matches"},
    {"expect-prefs", &ParseExpectPrefs, "KEY VALUE", "check that the preference KEY holds VALUE, compared as text"},
    {"expect-no-prefs", &ParseExpectNoPrefs, "KEY", "check that there is no preference KEY"},
    {"expect-drawn", &ParseExpectDrawn,
     "\"TEXT\" | style NAME | element PATH [rect X,Y,W,H [within PX]] [font NAME]",
     "check that the last repaint drew it (TEXT whole), in that screen rectangle (0.5 pixels off at most unless within) and font"},
    {"load-level", &ParseLoadLevel, "NAME", "load the level NAME and wait until it is loaded (900 frames at most)"},
    {"invoke", &ParseInvoke, "PATH#Class.Method [NUMBER | \"TEXT\" | @PATH#Class]",
     "call a public method of the script component Class on the object at PATH; a returned value is logged"},
    {"wait-count", &ParseWaitCount, "TAG N [max F]", "wait until exactly N active objects carry the tag TAG"},
    {"time-frames", &ParseTimeFrames, "NAME N",
     "time the next N frames and print \"frames NAME: N frames, median M ms, p95 P ms\""},
    {"expect-sizes", &ParseExpectSizes, "MIN_PX MIN_FONT_PX",
     "check that every pressable control of the last repaint is at least MIN_PX on each side and every drawn text's font at least MIN_FONT_PX pixels"},
};

const CommandEntry* FindCommand(const std::string& name)
{
    for (const CommandEntry& entry : kCommands)
        if (name == entry.name)
            return &entry;
    return nullptr;
}

// The encoding a byte-order mark of another encoding than UTF-8 names, or
// null. UTF-32's little-endian mark starts as UTF-16's does, so it is
// looked for first.
const char* ForeignByteOrderMark(const std::string& text)
{
    static const struct
    {
        const char* mark;
        size_t size;
        const char* encoding;
    } kMarks[] = {
        {"\xFF\xFE\x00\x00", 4, "UTF-32 (little-endian, byte-order mark FF FE 00 00)"},
        {"\x00\x00\xFE\xFF", 4, "UTF-32 (big-endian, byte-order mark 00 00 FE FF)"},
        {"\xFF\xFE", 2, "UTF-16 (little-endian, byte-order mark FF FE)"},
        {"\xFE\xFF", 2, "UTF-16 (big-endian, byte-order mark FE FF)"},
    };
    for (const auto& mark : kMarks)
        if (text.compare(0, mark.size, mark.mark, mark.size) == 0)
            return mark.encoding;
    return nullptr;
}

// Why a line is no UTF-8 text, or empty when it is: the first byte that
// starts no well-formed sequence. A zero byte counts as no text: UTF-16
// without its mark is half zero bytes.
std::string NotUTF8(const std::string& line)
{
    size_t at = 0;
    while (at < line.size())
    {
        size_t length = 1;
        while (length <= 4 && at + length <= line.size() && !IsValidUTF8(line.data() + at, length))
            ++length;
        if (line[at] == '\0' || length > 4 || at + length > line.size())
            break;
        at += length;
    }
    if (at == line.size())
        return "";
    char text[96];
    std::snprintf(text, sizeof text, "the line is not UTF-8 text: byte 0x%02X at column %zu%s",
                  static_cast<unsigned char>(line[at]), at + 1,
                  line[at] == '\0' ? " (a zero byte: UTF-16 text?)" : "");
    return text;
}

void AddConstants(const nlohmann::json& object, const std::string& prefix, PlayConstants& constants)
{
    for (auto it = object.begin(); it != object.end(); ++it)
    {
        const std::string name = prefix + it.key();
        const nlohmann::json& value = it.value();
        if (value.is_object())
            AddConstants(value, name + ".", constants);
        else if (value.is_string())
            constants[name] = value.get<std::string>();
        else if (value.is_number() || value.is_boolean())
            constants[name] = value.dump();
    }
}
} // namespace

std::vector<PlayCommandHelp> PlayCommandHelps()
{
    std::vector<PlayCommandHelp> helps;
    for (const CommandEntry& entry : kCommands)
        helps.push_back({entry.name, entry.syntax, entry.summary});
    return helps;
}

bool PlayPattern::Matches(const std::string& text) const
{
    return regex != nullptr && RE2::PartialMatch(text, *regex);
}

bool ParsePlayConstants(const std::string& json, PlayConstants& constants, std::string& error)
{
    constants.clear();
    nlohmann::json root = nlohmann::json::parse(json, nullptr, false);
    if (root.is_discarded() || !root.is_object())
    {
        error = "not a JSON object of sections";
        return false;
    }
    for (auto it = root.begin(); it != root.end(); ++it)
    {
        if (it.value().is_object())
            AddConstants(it.value(), it.key() + ".", constants);
    }
    return true;
}

bool ParsePlayScript(const std::string& scriptName, const std::string& text, const PlayConstants& constants,
                     PlayScript& script, std::string& error)
{
    script = PlayScript();
    if (const char* encoding = ForeignByteOrderMark(text))
    {
        error = "play " + scriptName + ":1: the script is " + encoding + "; play scripts are UTF-8 text";
        return false;
    }
    // Editors on some desktops start a UTF-8 file with a byte-order mark;
    // it is no part of the first command.
    static const char kByteOrderMark[] = "\xEF\xBB\xBF";
    size_t at = text.rfind(kByteOrderMark, 0) == 0 ? sizeof(kByteOrderMark) - 1 : 0;
    int lineNumber = 0;
    while (at <= text.size())
    {
        size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(at, end - at);
        at = end + 1;
        ++lineNumber;

        const std::string where = "play " + scriptName + ":" + std::to_string(lineNumber) + ": ";
        std::vector<Token> tokens;
        std::string why = NotUTF8(line);
        if (!why.empty() || !Tokenize(line, constants, tokens, why))
        {
            error = where + why;
            return false;
        }
        if (tokens.empty())
            continue;
        PlayCommand command;
        command.line = lineNumber;
        command.name = tokens[0].text;
        const CommandEntry* entry = tokens[0].kind == Token::kWord ? FindCommand(command.name) : nullptr;
        if (entry == nullptr)
        {
            error = where + command.name + ": unknown command";
            return false;
        }
        ArgumentReader arguments(tokens);
        const bool parsed = entry->parse(arguments, command, why);
        if (!arguments.HasRefusedSlashPath())
        {
            for (const Token& token : tokens)
            {
                if (token.kind == Token::kBroken)
                {
                    error = where + token.error;
                    return false;
                }
            }
        }
        if (!parsed)
        {
            error = where + command.name + ": " + why;
            return false;
        }
        if (!arguments.AtEnd())
        {
            error = where + command.name + ": unexpected " + arguments.Peek()->text;
            const std::string spaced = arguments.NameWithSpaces();
            if (!spaced.empty())
                error += " (a name with spaces is written in quotes: \"" + spaced + "\")";
            return false;
        }
        script.commands.push_back(command);
    }
    return true;
}

namespace
{
// A play script is typed by hand or written by a test, a line a command:
// the longest the project has are a few KB. 16 MiB is a million commands
// of 16 bytes; anything larger is not a play script, and is refused unread.
const uint64_t kMaxPlayScriptBytes = uint64_t(16) << 20;
} // namespace

bool LoadPlayScript(const std::string& path, const std::string& dataFolder, PlayScript& script, std::string& error)
{
    std::string text, reason;
    if (!ReadRegularFile(path, kMaxPlayScriptBytes, text, reason))
    {
        error = "play " + path + ": cannot read the play script: " + reason;
        return false;
    }
    PlayConstants constants;
    const std::string constantsPath = PathJoin(dataFolder, "constants.json");
    // Bounded by their kind (GameFileDigests.h), as the start's check is.
    RegularFileReader reader;
    if (reader.Open(constantsPath, kMaxGameConstantsBytes) || reader.GetFailure() != RegularFileReader::kMissing)
    {
        // The game's own constants: damaged ones would name wrong spots,
        // and constants larger than their bound are damaged too.
        GameFileDigests digests;
        if (reader.GetFailure() == RegularFileReader::kTooLarge ||
            (digests.Read(dataFolder) == GameFileDigests::kListRead &&
             digests.Check("constants.json") == GameFileDigests::kDigestDiffers))
        {
            error = "play " + path + ": " + DescribeDamagedGameFile("constants.json");
            return false;
        }
        if (!reader.IsOpen())
        {
            error = "play " + path + ": " + DescribeUnreadableGameFile("constants.json", reader.GetReason());
            return false;
        }
        std::string json, why;
        if (!reader.ReadAll(json) || !ParsePlayConstants(json, constants, why))
        {
            error = "play " + path + ": " + constantsPath + ": " + (why.empty() ? "cannot be read" : why);
            return false;
        }
    }
    return ParsePlayScript(path, text, constants, script, error);
}
