#pragma once
// The game's text table: texts/en.tsv read into its keys, each other
// language's file (texts/de.tsv) translating every one of them, and the
// text asset the game's TextTable loads, a section per language
// ("::English", "::Deutsch").
//
// Each file holds one row per key: number, tab, name, tab, text, with "\n"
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

// The game's languages in the order of its Language enumeration: each
// one's name (the member's, its section's and its language button's
// caption, so written as a speaker of it writes it) and its table below the
// content folder. The first names the keys; every other translates them all.
struct TextTableLanguage
{
    const char* name;
    const char* file;
};
extern const TextTableLanguage kTextTableLanguages[];
extern const size_t kTextTableLanguageCount;

// One language's texts in number order.
struct TextTableSection
{
    std::string language;
    std::vector<TextTableEntry> entries;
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

// False with a message per fault (each starting with `file`) when the
// translation is not the English table's keys, by number and name, each
// text with as many lines as the English one: the screens split and index
// every language's texts alike.
bool CheckTranslation(const std::vector<TextTableEntry>& english, const std::vector<TextTableEntry>& translation,
                      const std::string& file, std::vector<std::string>& errors);

// Every language's table, read and checked, in kTextTableLanguages order;
// the first file is englishFile (the description's "table"), the others
// the languages' own. False with a message per fault, each naming its file.
bool ReadTextTableSections(const std::string& contentDir, const std::string& englishFile,
                           const TextTableRules& rules, std::vector<TextTableSection>& sections,
                           std::vector<std::string>& errors);

// The asset's text: per section its line ("::English"), then per key
// "[Name]" and its lines.
std::string WriteTextTableAsset(const std::vector<TextTableSection>& sections, const TextTableRules& rules);
