#include "tools/GameData/Assets/TextTable.h"

#include <cstdlib>
#include <map>
#include <regex>
#include <set>

#include "Runtime/BaseClasses/TextAsset.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "tools/GameData/Assets/AssetMakers.h"
#include "tools/GameData/Assets/DescriptionValues.h"

namespace
{
// The texts the screens split into lines, and how many lines each reads.
const std::map<int, size_t> kLineCounts = {
    {1, 3},  {49, 4}, {50, 3}, {52, 3}, {53, 3}, {54, 10}, {55, 4}, {56, 3},
    {57, 15}, {58, 10}, {59, 3}, {60, 3}, {61, 3}, {62, 2}, {64, 5}, {87, 3},
};

// The game's text loader reads a line as a key, skips it, or ends the
// section by these rules; a text line must fall under none of them.
const std::regex kKeyLine(R"(^\[([A-Za-z][A-Za-z0-9_]*)\]\s*$)");
const std::regex kSkipLine(R"(^\s*$)");
const char* const kSectionPrefix = "::";
const char* const kCommentPrefix = "//";

std::vector<std::string> Split(const std::string& text, const std::string& separator)
{
    std::vector<std::string> pieces;
    size_t start = 0;
    while (true)
    {
        const size_t found = text.find(separator, start);
        pieces.push_back(text.substr(start, found == std::string::npos ? std::string::npos : found - start));
        if (found == std::string::npos)
            return pieces;
        start = found + separator.size();
    }
}

// The first code point the game's fonts (codes 32-126 and 160-255) lack,
// or 0; -1 for bytes that are no UTF-8.
long FirstMissingCharacter(const std::string& utf8)
{
    for (size_t i = 0; i < utf8.size();)
    {
        const unsigned char lead = static_cast<unsigned char>(utf8[i]);
        long code = lead;
        size_t length = 1;
        if (lead >= 0x80)
        {
            length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
            if (length == 0 || i + length > utf8.size())
                return -1;
            code = lead & (0x7F >> length);
            for (size_t k = 1; k < length; ++k)
            {
                const unsigned char next = static_cast<unsigned char>(utf8[i + k]);
                if ((next & 0xC0) != 0x80)
                    return -1;
                code = (code << 6) | (next & 0x3F);
            }
        }
        if (!((code >= 32 && code <= 126) || (code >= 160 && code <= 255)))
            return code;
        i += length;
    }
    return 0;
}

std::string CheckLine(const std::string& line)
{
    if (std::regex_search(line, kSkipLine))
        return "a blank line (the game skips it)";
    if (line.compare(0, 2, kSectionPrefix) == 0 || line.compare(0, 2, kCommentPrefix) == 0)
        return "a line starting with \"" + line.substr(0, 2) + "\" (the game reads it as no text)";
    if (std::regex_search(line, kKeyLine))
        return "a line \"" + line + "\" (the game reads it as a key)";
    const long missing = FirstMissingCharacter(line);
    if (missing < 0)
        return "bytes that are no UTF-8";
    if (missing > 0)
    {
        char code[24];
        std::snprintf(code, sizeof code, "U+%04lX", missing);
        return std::string("the character ") + code + ", which the game's fonts lack";
    }
    return std::string();
}

bool ReadTableFile(const nlohmann::json& description, const std::string& contentDir,
                   std::vector<TextTableEntry>& entries, std::vector<std::string>& errors)
{
    std::string file;
    if (!ExpectObject(description, "a text table", errors) || !ReadString(description, "table", file, errors))
        return false;
    std::string tsv;
    if (file.find("..") != std::string::npos || !ReadStringFromFile(tsv, PathJoin(contentDir, file)))
    {
        errors.push_back("table \"" + file + "\" cannot be read");
        return false;
    }
    return ReadTextTable(tsv, entries, errors);
}
} // namespace

bool ReadTextTable(const std::string& tsv, std::vector<TextTableEntry>& entries, std::vector<std::string>& errors)
{
    const size_t before = errors.size();
    std::map<int, TextTableEntry> byNumber;
    std::set<std::string> names;
    static const std::regex kName(R"([A-Za-z][A-Za-z0-9_]*)");
    const std::vector<std::string> rows = Split(tsv, "\n");
    for (size_t r = 0; r < rows.size(); ++r)
    {
        std::string row = rows[r];
        if (!row.empty() && row.back() == '\r')
            row.pop_back();
        if (row.empty() || row[0] == '#')
            continue;
        const std::string where = "line " + std::to_string(r + 1) + ": ";
        const std::vector<std::string> cells = Split(row, "\t");
        char* end = nullptr;
        const long number = cells.empty() ? 0 : std::strtol(cells[0].c_str(), &end, 10);
        if (cells.size() != 3 || cells[0].empty() || *end != '\0')
        {
            errors.push_back(where + "a row is number, tab, name, tab, text");
            continue;
        }
        if (number < 1 || number > kTextTableKeyCount)
        {
            errors.push_back(where + "key " + cells[0] + " is outside the table's keys 1 to " +
                             std::to_string(kTextTableKeyCount));
            continue;
        }
        TextTableEntry entry;
        entry.number = int(number);
        entry.name = cells[1];
        entry.lines = Split(cells[2], "\\n");
        if (!std::regex_match(entry.name, kName) || entry.name == "None")
        {
            errors.push_back(where + "key " + cells[0] + ": \"" + entry.name + "\" is no key name");
            continue;
        }
        if (byNumber.count(entry.number) != 0 || !names.insert(entry.name).second)
        {
            errors.push_back(where + "key " + cells[0] + " " + entry.name + " is in the table twice");
            continue;
        }
        for (const std::string& line : entry.lines)
        {
            const std::string fault = CheckLine(line);
            if (!fault.empty())
                errors.push_back(where + "key " + cells[0] + " " + entry.name + " holds " + fault);
        }
        const auto counted = kLineCounts.find(entry.number);
        if (counted != kLineCounts.end() && entry.lines.size() != counted->second)
            errors.push_back(where + "key " + cells[0] + " " + entry.name + " has " +
                             std::to_string(entry.lines.size()) + " lines; the game reads " +
                             std::to_string(counted->second));
        byNumber[entry.number] = entry;
    }
    for (int number = 1; number <= kTextTableKeyCount; ++number)
        if (byNumber.count(number) == 0)
            errors.push_back("key " + std::to_string(number) + " is missing");
    if (errors.size() != before)
        return false;
    entries.clear();
    for (auto& [number, entry] : byNumber)
        entries.push_back(std::move(entry));
    return true;
}

std::string PseudoLocalizeLine(const std::string& line)
{
    static const std::map<char, const char*> kAccented = {
        {'a', "à"}, {'e', "é"}, {'i', "î"}, {'o', "ö"}, {'u', "ü"},
        {'A', "À"}, {'E', "É"}, {'I', "Î"}, {'O', "Ö"}, {'U', "Ü"},
    };
    std::string out = "«";
    for (char c : line)
    {
        const auto found = kAccented.find(c);
        out += found != kAccented.end() ? found->second : std::string(1, c);
    }
    return out + "»";
}

std::string WriteTextTableAsset(const std::vector<TextTableEntry>& entries)
{
    std::string text;
    for (const bool pseudo : {false, true})
    {
        text += std::string(kSectionPrefix) + (pseudo ? "Pseudo" : "English") + "\n";
        for (const TextTableEntry& entry : entries)
        {
            text += "[" + entry.name + "]\n";
            for (const std::string& line : entry.lines)
                text += (pseudo ? PseudoLocalizeLine(line) : line) + "\n";
        }
    }
    return text;
}

bool MakeTextTable(const nlohmann::json& description, const std::string& contentDir, TextAsset& out,
                   std::vector<std::string>& errors)
{
    std::vector<TextTableEntry> entries;
    if (!ReadTableFile(description, contentDir, entries, errors))
        return false;
    out.SetScript(WriteTextTableAsset(entries));
    return true;
}

bool TextTableKeys(const nlohmann::json& description, const std::string& contentDir, std::vector<std::string>& keys,
                   std::vector<std::string>& errors)
{
    std::vector<TextTableEntry> entries;
    if (!ReadTableFile(description, contentDir, entries, errors))
        return false;
    keys.clear();
    for (const TextTableEntry& entry : entries)
        keys.push_back(entry.name);
    return true;
}
