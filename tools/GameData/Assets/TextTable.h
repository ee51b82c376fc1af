#pragma once
// The game's text table: texts/en.tsv read into its 88 keys, and the text
// asset the game's TextTable loads, with an "::English" section and a
// generated "::Pseudo" one that shows at a glance which texts are drawn
// from the table (accented vowels, each line wrapped in « »).
//
// en.tsv holds one row per key: number, tab, name, tab, text, with "\n"
// between the lines of a text and "-" for the texts no screen reads. Blank
// lines and lines starting with "#" are notes for the writer.

#include <string>
#include <vector>

struct TextTableEntry
{
    int number = 0;
    std::string name;
    std::vector<std::string> lines;
};

enum
{
    kTextTableKeyCount = 88
};

// Entries in number order, all 88 of them, or false with a message per
// fault: a bad row, a number outside 1 to 88, a number or name twice, a
// missing key, a text whose lines the game cannot read back as written (a
// blank line, one that looks like a key, section or comment line), a
// character outside the game's fonts, or a text of the wrong number of
// lines for the screen that splits it.
bool ReadTextTable(const std::string& tsv, std::vector<TextTableEntry>& entries, std::vector<std::string>& errors);

// The accented, « »-wrapped form of one text line.
std::string PseudoLocalizeLine(const std::string& line);

// The asset's text: "::English", then per key "[Name]" and its lines, then
// "::Pseudo" likewise.
std::string WriteTextTableAsset(const std::vector<TextTableEntry>& entries);
