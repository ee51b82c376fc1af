#pragma once
// The game's text table: texts/en.tsv read into its 89 keys, and the text
// asset the game's TextTable loads, with an "::English" section and a
// generated "::Pseudo" one that shows at a glance which texts are drawn
// from the table (accented vowels, each line wrapped in « »).
//
// en.tsv holds one row per key: number, tab, name, tab, text, with "\n"
// between the lines of a text and "-" for the texts no screen reads. Blank
// lines and lines starting with "#" are notes for the writer.

#include <regex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

struct TextTableEntry
{
    int number = 0;
    std::string name;
    std::vector<std::string> lines;
};

enum
{
    kTextTableKeyCount = 90
};

// How the game's TextTable reads a line of the asset: the constants'
// "texts" section (keyPattern, skipPattern, section, comment), the one
// place these rules are written down.
struct TextTableRules
{
    // keyPattern with its named group made a plain one (std::regex has no
    // names; the game reads the name from the only group).
    std::regex keyLine;
    std::regex skipLine;
    std::string section;
    std::string comment;
};
// False with a message per member that is missing or no pattern.
bool ReadTextTableRules(const nlohmann::json& texts, TextTableRules& rules, std::vector<std::string>& errors);

// Entries in number order, all 89 of them, or false with a message per
// fault: a bad row, a number outside 1 to 89, a number or name twice, a
// missing key, a text whose lines the game cannot read back as written (a
// blank line, one that looks like a key, section or comment line), a
// character outside the game's fonts, or a text of the wrong number of
// lines for the screen that splits it.
bool ReadTextTable(const std::string& tsv, const TextTableRules& rules, std::vector<TextTableEntry>& entries,
                   std::vector<std::string>& errors);

// The number of lines the game splits key `number`'s text into; 0 for a
// text it reads whole.
size_t TextTableLineCount(int number);

// The accented, « »-wrapped form of one text line.
std::string PseudoLocalizeLine(const std::string& line);

// The asset's text: the section line of English ("::English"), then per
// key "[Name]" and its lines, then Pseudo's section likewise.
std::string WriteTextTableAsset(const std::vector<TextTableEntry>& entries, const TextTableRules& rules);
