/*
 * Reads each language's tab-separated table, checks it against the rules of the game's own loader
 * and writes all of them as one text asset. MakeTextTable and TextTableKeys both enter through
 * ReadTableFile, which reads the rules first because every text line is checked by them, then the
 * sections. English must come first in the language list, since each later table is compared with
 * it. Faults are gathered in a shared error list, and several functions judge success by whether
 * that list has grown, so its earlier messages must stay in place during a call.
 */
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
#include "tools/GameData/Jsonc.h"

const TextTableLanguage kTextTableLanguages[] = {
    {"English", "texts/en.tsv"},
    {"Deutsch", "texts/de.tsv"},
};
const size_t kTextTableLanguageCount = sizeof kTextTableLanguages / sizeof kTextTableLanguages[0];

namespace
{
// The texts the screens split into lines, and how many lines each reads.
const std::map<int, size_t> kLineCounts = {
    {1, 3},  {49, 4}, {50, 3}, {52, 3}, {53, 3}, {54, 10}, {55, 4}, {56, 3},
    {57, 15}, {58, 10}, {59, 3}, {60, 3}, {61, 4}, {62, 2}, {64, 5}, {87, 3},
};


// Keeps empty pieces: "a,,b" split at "," gives "a", "" and "b", and an empty text gives one empty
// piece, so the result is never empty. The separator must not be empty, or start would never
// advance.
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
    // Each turn decodes one code point and steps over all its bytes; plain ASCII takes one byte
    // and skips the decoding.
    for (size_t i = 0; i < utf8.size();)
    {
        const unsigned char lead = static_cast<unsigned char>(utf8[i]);
        long code = lead;
        size_t length = 1;
        if (lead >= 0x80)
        {
            // The lead byte tells the sequence's length. A continuation byte (0x80 to 0xBF) in the
            // lead's place gives 0 and is refused, as is a sequence running past the end of the
            // text.
            length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
            if (length == 0 || i + length > utf8.size())
                return -1;
            // The mask keeps the lead's payload bits: five for two bytes, four for three, three
            // for four. For the bytes C3 A4 that is 3, then 3 x 64 + 36 = 228, a character the
            // fonts have.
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

bool StartsWith(const std::string& line, const std::string& prefix)
{
    // A line shorter than the prefix compares as unequal, so no length check is needed.
    return line.compare(0, prefix.size(), prefix) == 0;
}

// The game's text loader reads a line as a key, skips it, or ends the
// section by the rules; a text line must fall under none of them.
std::string CheckLine(const std::string& line, const TextTableRules& rules)
{
    // Patterns are searched for, not matched against the whole line, so one that is meant for
    // entire lines must carry its own anchors. The order of the tests decides which fault is named
    // when a line has several; an empty result means the line is good.
    if (std::regex_search(line, rules.skipLine))
        return "a blank line (the game skips it)";
    for (const std::string* prefix : {&rules.section, &rules.comment})
        if (StartsWith(line, *prefix))
            return "a line starting with \"" + *prefix + "\" (the game reads it as no text)";
    if (std::regex_search(line, rules.keyLine))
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

// Fills rules as well as sections, because MakeTextTable needs the same section prefix to write
// the asset that the lines were checked against.
bool ReadTableFile(const nlohmann::json& description, const std::string& contentDir, TextTableRules& rules,
                   std::vector<TextTableSection>& sections, std::vector<std::string>& errors)
{
    std::string file;
    if (!ExpectObject(description, "a text table", errors) || !ReadString(description, "table", file, errors))
        return false;
    // The member is tested before it is indexed: operator[] on a const JSON object requires the
    // key to exist.
    if (!description.contains("rules") || description["rules"].is_null())
    {
        errors.push_back("no rules to read the table by (the \"texts\" section of constants.jsonc)");
        return false;
    }
    return ReadTextTableRules(description["rules"], rules, errors) &&
           ReadTextTableSections(contentDir, file, rules, sections, errors);
}

bool ReadPattern(const nlohmann::json& texts, const char* member, std::regex& pattern, std::vector<std::string>& errors)
{
    std::string text;
    if (!ReadString(texts, member, text, errors))
        return false;
    // "(?<name>" opens a named group in the game's patterns; here it is a
    // plain group.
    static const std::regex kNamedGroup(R"(\(\?<[A-Za-z_][A-Za-z0-9_]*>)");
    try
    {
        // With the name cut out, "(?<key>\w+)" becomes "(\w+)", which std::regex accepts. Other
        // syntax it does not know throws and is reported below with the pattern as it was written.
        pattern = std::regex(std::regex_replace(text, kNamedGroup, "("));
        return true;
    }
    catch (const std::regex_error&)
    {
        errors.push_back(std::string(member) + " \"" + text + "\" is no pattern the builder can check by");
        return false;
    }
}
} // namespace

bool ReadTextTableRules(const nlohmann::json& texts, TextTableRules& rules, std::vector<std::string>& errors)
{
    if (!ExpectObject(texts, "the text rules", errors))
        return false;
    // Each read stands to the left of "&& good", so it runs even after an earlier failure and one
    // pass reports every bad member.
    bool good = ReadPattern(texts, "keyPattern", rules.keyLine, errors);
    good = ReadPattern(texts, "skipPattern", rules.skipLine, errors) && good;
    good = ReadString(texts, "section", rules.section, errors) && good;
    good = ReadString(texts, "comment", rules.comment, errors) && good;
    // Every line starts with an empty prefix, so CheckLine would refuse all texts.
    if (good && (rules.section.empty() || rules.comment.empty()))
    {
        errors.push_back("the section and comment prefixes are not empty");
        return false;
    }
    return good;
}

// Checks row by row, then looks for gaps in the numbers. Entries are replaced only when no fault
// was found; otherwise the caller's list stays as it was.
bool ReadTextTable(const std::string& tsv, const TextTableRules& rules, std::vector<TextTableEntry>& entries,
                   std::vector<std::string>& errors)
{
    // The list may already hold messages from elsewhere, so success is judged by growth and not by
    // emptiness.
    const size_t before = errors.size();
    std::map<int, TextTableEntry> byNumber;
    std::set<std::string> names;
    static const std::regex kName(R"([A-Za-z][A-Za-z0-9_]*)");
    const std::vector<std::string> rows = Split(tsv, "\n");
    for (size_t r = 0; r < rows.size(); ++r)
    {
        std::string row = rows[r];
        // Files with CRLF line ends leave a carriage return on each row; kept, it would become
        // part of the text, and the fonts have no such character.
        if (!row.empty() && row.back() == '\r')
            row.pop_back();
        if (row.empty() || row[0] == '#')
            continue;
        const std::string where = "line " + std::to_string(r + 1) + ": ";
        const std::vector<std::string> cells = Split(row, "\t");
        char* end = nullptr;
        const long number = cells.empty() ? 0 : std::strtol(cells[0].c_str(), &end, 10);
        // strtol leaves end at the first character it could not use, so "12x" is refused here. A
        // tab inside the text makes a fourth cell and is refused too.
        if (cells.size() != 3 || cells[0].empty() || *end != '\0')
        {
            errors.push_back(where + "a row is number, tab, name, tab, text");
            continue;
        }
        // A number too large for long comes back from strtol as the largest long, so it also fails
        // this range test, before the narrowing to int.
        if (number < 1 || number > kTextTableKeyCount)
        {
            errors.push_back(where + "key " + cells[0] + " is outside the table's keys 1 to " +
                             std::to_string(kTextTableKeyCount));
            continue;
        }
        TextTableEntry entry;
        entry.number = int(number);
        entry.name = cells[1];
        // Splits at the two characters backslash and n as typed in the file, so one row can hold a
        // text of several lines. A trailing pair adds an empty last line, which counts as a line.
        entry.lines = Split(cells[2], "\\n");
        if (!std::regex_match(entry.name, kName) || entry.name == "None")
        {
            errors.push_back(where + "key " + cells[0] + ": \"" + entry.name + "\" is no key name");
            continue;
        }
        // The number is tested first, so a repeated number does not record its name. The first row
        // with a number or name is the one kept.
        if (byNumber.count(entry.number) != 0 || !names.insert(entry.name).second)
        {
            errors.push_back(where + "key " + cells[0] + " " + entry.name + " is in the table twice");
            continue;
        }
        // Faults in the text do not drop the entry: it is still stored below, so its key is not
        // reported as missing as well.
        for (const std::string& line : entry.lines)
        {
            const std::string fault = CheckLine(line, rules);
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
    // A row refused above for its name was never stored, so its number is reported here too unless
    // another row supplies it.
    for (int number = 1; number <= kTextTableKeyCount; ++number)
        if (byNumber.count(number) == 0)
            errors.push_back("key " + std::to_string(number) + " is missing");
    if (errors.size() != before)
        return false;
    // The map has already put the entries in number order, whatever the order of the rows, and can
    // give them up as it is not used again.
    entries.clear();
    for (auto& [number, entry] : byNumber)
        entries.push_back(std::move(entry));
    return true;
}

size_t TextTableLineCount(int number)
{
    const auto counted = kLineCounts.find(number);
    return counted != kLineCounts.end() ? counted->second : 0;
}

// Walks the English keys only, so a key found only in the translation goes unnoticed here;
// ReadTextTable, which requires the same numbers of every table, rules that out for the tables
// read below.
bool CheckTranslation(const std::vector<TextTableEntry>& english, const std::vector<TextTableEntry>& translation,
                      const std::string& file, std::vector<std::string>& errors)
{
    const size_t before = errors.size();
    // Holds pointers into the caller's vector, which is not changed while they are in use.
    std::map<int, const TextTableEntry*> translated;
    for (const TextTableEntry& entry : translation)
        translated[entry.number] = &entry;
    for (const TextTableEntry& key : english)
    {
        const std::string where = file + ": key " + std::to_string(key.number) + " " + key.name;
        const auto found = translated.find(key.number);
        if (found == translated.end())
        {
            errors.push_back(where + " is missing");
            continue;
        }
        const TextTableEntry& entry = *found->second;
        // Line counts are compared only when the names agree, since under another name the row is
        // probably not the same text.
        if (entry.name != key.name)
            errors.push_back(where + " is named " + entry.name + " here");
        else if (entry.lines.size() != key.lines.size())
            errors.push_back(where + " has " + std::to_string(entry.lines.size()) + " lines; the English has " +
                             std::to_string(key.lines.size()));
    }
    return errors.size() == before;
}

// Goes on to the next language after a failure, so one run reports the faults of every table. A
// failed table gets no section, so sections are in step with the language list only when this
// returns true.
bool ReadTextTableSections(const std::string& contentDir, const std::string& englishFile,
                           const TextTableRules& rules, std::vector<TextTableSection>& sections,
                           std::vector<std::string>& errors)
{
    const size_t before = errors.size();
    sections.clear();
    for (size_t i = 0; i < kTextTableLanguageCount; ++i)
    {
        const std::string file = i == 0 ? englishFile : kTextTableLanguages[i].file;
        std::string tsv, reason;
        // A path with ".." anywhere in it is refused without trying to read it, and its message
        // then carries no reason.
        if (file.find("..") != std::string::npos || !ReadContentFile(PathJoin(contentDir, file), tsv, reason))
        {
            errors.push_back("table \"" + file + "\" cannot be read" + (reason.empty() ? "" : ": " + reason));
            continue;
        }
        TextTableSection section;
        section.language = kTextTableLanguages[i].name;
        // Collected apart from errors so that each message of a translation can be given its file
        // name.
        std::vector<std::string> faults;
        if (!ReadTextTable(tsv, rules, section.entries, faults))
        {
            for (const std::string& fault : faults)
                errors.push_back(i == 0 ? fault : file + ": " + fault);
            continue;
        }
        // If the English table failed there is nothing to compare with, and the first section
        // could be another language's; its name is tested so that a translation is not measured
        // against the wrong table. The result is not needed here, because the faults land in
        // errors and the count below sees them.
        if (i > 0 && !sections.empty() && sections[0].language == kTextTableLanguages[0].name)
            CheckTranslation(sections[0].entries, section.entries, file, errors);
        sections.push_back(std::move(section));
    }
    return errors.size() == before;
}

// Writes the lines just as they were read, without escaping. That they read back as text rests on
// CheckLine having refused those that look like a key, section or comment.
std::string WriteTextTableAsset(const std::vector<TextTableSection>& sections, const TextTableRules& rules)
{
    std::string text;
    for (const TextTableSection& section : sections)
    {
        text += rules.section + section.language + "\n";
        for (const TextTableEntry& entry : section.entries)
        {
            text += "[" + entry.name + "]\n";
            for (const std::string& line : entry.lines)
                text += line + "\n";
        }
    }
    return text;
}

// Sets the script only after every language has passed, so a failure leaves out unchanged.
bool MakeTextTable(const nlohmann::json& description, const std::string& contentDir, TextAsset& out,
                   std::vector<std::string>& errors)
{
    std::vector<TextTableSection> sections;
    TextTableRules rules;
    if (!ReadTableFile(description, contentDir, rules, sections, errors))
        return false;
    out.SetScript(WriteTextTableAsset(sections, rules));
    return true;
}

// Lists the English names in number order. It reads and checks all languages first, so a fault in
// a translation makes it fail as well, with keys left as they were.
bool TextTableKeys(const nlohmann::json& description, const std::string& contentDir, std::vector<std::string>& keys,
                   std::vector<std::string>& errors)
{
    std::vector<TextTableSection> sections;
    TextTableRules rules;
    if (!ReadTableFile(description, contentDir, rules, sections, errors))
        return false;
    keys.clear();
    // Success means every language added its section, so the first one exists and is the English.
    for (const TextTableEntry& entry : sections[0].entries)
        keys.push_back(entry.name);
    return true;
}
