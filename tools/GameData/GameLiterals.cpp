/*
 * Turns content data into C# source text, returned as strings. One writer walks the constants
 * section by section, making each name with CSharpName and each value with a scalar or an array
 * literal, and collects faults while it goes on, so one run tells them all. The other numbers the
 * text keys by their position and lists the languages. Both start from the same header line, and
 * nothing is kept between calls.
 */
#include "tools/GameData/GameLiterals.h"

#include <cctype>
#include <map>

#include "tools/GameData/Assets/TextTable.h"
#include "tools/GameData/FloatText.h"

const char* const kGeneratedSourceHeader = "// Made by nivex-game-data from game/content; changes here are lost.\n";

namespace
{
const char* const kHeader = kGeneratedSourceHeader;

bool IsIdentifierPart(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

struct Literal
{
    std::string type;
    std::string text;
    // False for arrays: C# lets a const hold no array built with values, so these are written as
    // static readonly.
    bool constant = true;
};

// The integer test must stand before is_number, which is true of integers too. A whole number past
// int's range, such as 3000000000, falls through to float. Null, lists and objects give false and
// leave out untouched.
bool ScalarLiteral(const Description& value, Literal& out)
{
    if (value.is_string())
        out = {"string", CSharpString(value.get<std::string>())};
    else if (value.is_boolean())
        out = {"bool", value.get<bool>() ? "true" : "false"};
    else if (value.is_number_integer() && value.get<int64_t>() >= INT32_MIN && value.get<int64_t>() <= INT32_MAX)
        out = {"int", std::to_string(value.get<int64_t>())};
    else if (value.is_number())
        out = {"float", CSharpFloat(value.get<float>())};
    else
        return false;
    return true;
}

// A list of one kind of scalar becomes a read-only array.
bool ArrayLiteral(const Description& value, Literal& out)
{
    if (!value.is_array())
        return false;
    if (value.empty())
    {
        // With no element to take a type from, an empty list is given string[].
        out = {"string[]", "{ }", false};
        return true;
    }
    std::string type, items;
    // Looked up ahead of the loop below, since the first element's type depends on later ones: [1,
    // 2.5] has to become a float[] from its first item on.
    bool anyFloat = false;
    for (const Description& item : value)
        anyFloat = anyFloat || (item.is_number() && !item.is_number_integer());
    for (const Description& item : value)
    {
        Literal literal;
        if (!ScalarLiteral(item, literal))
            return false;
        if (anyFloat && literal.type == "int")
            literal = {"float", CSharpFloat(item.get<float>())};
        // One type for the whole array: [1, "a"] is refused here, and a nested list already by
        // ScalarLiteral.
        if (!type.empty() && literal.type != type)
            return false;
        type = literal.type;
        items += (items.empty() ? "" : ", ") + literal.text;
    }
    out = {type + "[]", "{ " + items + " }", false};
    return true;
}
} // namespace

// Each character that is no letter or digit is dropped and raises the next one; other letters keep
// their case. "2x" becomes "_2x", as a C# name can't start with a digit. Different keys may meet
// in one name ("walk_done" and "walkDone" both give WalkDone), so the caller has to check for
// that.
std::string CSharpName(const std::string& key)
{
    std::string name;
    bool upper = true;
    for (char c : key)
    {
        if (!std::isalnum(static_cast<unsigned char>(c)))
        {
            upper = true;
            continue;
        }
        name += upper ? char(std::toupper(static_cast<unsigned char>(c))) : c;
        upper = false;
    }
    if (name.empty() || std::isdigit(static_cast<unsigned char>(name[0])))
        name = "_" + name;
    return name;
}

std::string CSharpString(const std::string& text)
{
    std::string out = "\"";
    for (char c : text)
    {
        switch (c)
        {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\0': out += "\\0"; break;
        default: out += c;
        }
    }
    return out + "\"";
}

std::string CSharpFloat(float value) { return ShortestFloatText(value) + "f"; }

bool WriteGameLiterals(const Description& constants, std::string& source, std::vector<std::string>& errors)
{
    // The list may come with earlier faults in it; only those added here decide the result.
    const size_t before = errors.size();
    source = kHeader;
    std::map<std::string, std::string> classNames;
    for (auto section = constants.begin(); section != constants.end(); ++section)
    {
        const std::string className = CSharpName(section.key());
        const std::string where = "constants.jsonc: /" + section.key();
        // emplace keeps the first entry on a clash, so clash.first->second is the earlier key the
        // message names.
        auto clash = classNames.emplace(className, section.key());
        if (!clash.second)
            errors.push_back(where + ": " + className + " is also the C# name of " + clash.first->second);
        if (!section->is_object())
            continue;
        source += "\npublic static class " + className + "\n{\n";
        std::map<std::string, std::string> names;
        for (auto key = section->begin(); key != section->end(); ++key)
        {
            const std::string name = CSharpName(key.key());
            auto taken = names.emplace(name, key.key());
            if (!taken.second)
                errors.push_back(where + "/" + key.key() + ": " + name + " is also the C# name of " +
                                 taken.first->second);
            // C# refuses a member named like its enclosing class.
            if (name == className)
                errors.push_back(where + "/" + key.key() + ": " + name + " is the name of its own class");
            Literal literal;
            if (!ScalarLiteral(key.value(), literal) && !ArrayLiteral(key.value(), literal))
            {
                errors.push_back(where + "/" + key.key() + ": no C# literal holds " + key.value().dump());
                continue;
            }
            source += literal.constant ? "    public const " + literal.type + " " + name + " = " + literal.text + ";\n"
                                       : "    public static readonly " + literal.type + " " + name + " = " +
                                             literal.text + ";\n";
        }
        source += "}\n";
    }
    return errors.size() == before;
}

// A key's number is its index plus 1, leaving 0 to None, so reordering keys renumbers the enum.
// Case is kept, unlike in CSharpName: "menu.play" becomes menu_play.
std::string WriteGameTexts(const std::vector<std::string>& keys)
{
    std::string source = kHeader;
    source += "\npublic enum DictKey\n{\n    None = 0,\n";
    for (size_t i = 0; i < keys.size(); ++i)
    {
        std::string name;
        for (char c : keys[i])
            name += IsIdentifierPart(c) ? c : '_';
        source += "    " + name + " = " + std::to_string(i + 1) + ",\n";
    }
    source += "}\n\npublic enum Language\n{\n";
    // Written without numbers, so C# counts them from 0 in the order of kTextTableLanguages.
    for (size_t i = 0; i < kTextTableLanguageCount; ++i)
        source += std::string("    ") + kTextTableLanguages[i].name + ",\n";
    source += "}\n";
    return source;
}
