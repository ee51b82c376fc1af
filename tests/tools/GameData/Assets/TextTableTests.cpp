// The text table: the game's own en.tsv and its translations into the text
// asset, read back by the game loader's rules, and the faults the builder
// must refuse.

#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "Runtime/BaseClasses/TextAsset.h"
#include "Support/EngineClasses.h"
#include "tools/GameData/Assets/AssetMakers.h"
#include "tools/GameData/Assets/TextTable.h"
#include "tools/GameData/Assets/AssetTestSupport.h"
#include "tools/GameData/GameDescription.h"

namespace
{
// The game's loader, reduced to its rules: a section from "::Name" to the
// next "::" line; "//" lines and blank lines skipped; "[Key]" lines open an
// entry; other lines joined to the open entry with "\n".
std::map<std::string, std::string> LoadSection(const std::string& asset, const std::string& language)
{
    // The name sits in capture group 1, without its brackets. The trailing \s* lets a carriage
    // return or stray spaces follow the bracket; anything else after it makes the line ordinary
    // text.
    static const std::regex keyLine(R"(^\[(?:([A-Za-z][A-Za-z0-9_]*))\]\s*$)");
    static const std::regex skipLine(R"(^\s*$)");
    std::map<std::string, std::string> texts;
    std::istringstream lines(asset);
    std::string line, key;
    bool inSection = false;
    while (std::getline(lines, line))
    {
        if (!inSection)
        {
            // The header must equal the line exactly, so a language whose name merely begins with
            // the one asked for does not open the section. The header itself is consumed here and
            // never reaches the checks below.
            inSection = line == "::" + language;
            continue;
        }
        std::smatch match;
        // This test comes before the joining step, so a comment or blank line inside an entry
        // leaves no trace in its text, not even an extra "\n".
        if (line.compare(0, 2, "//") == 0 || std::regex_search(line, skipLine))
            continue;
        if (std::regex_search(line, match, keyLine))
        {
            key = match[1];
            // A repeated key is reported but does not stop the read: its lines are then joined to
            // the entry already there.
            EXPECT_EQ(0u, texts.count(key)) << key << " twice in " << language;
            // Indexing creates the entry with empty text, so a key without any lines still counts
            // in the section's size, and the lines that follow find it open.
            texts[key];
            continue;
        }
        if (line.compare(0, 2, "::") == 0)
            break;
        // Until the first key line, key is empty and has no entry, so text directly under the
        // section header is dropped. The first line of an entry goes in without a leading "\n".
        if (texts.count(key) != 0)
            texts[key] += (texts[key].empty() ? "" : "\n") + line;
    }
    return texts;
}

// The game's own rules, from its constants.
const TextTableRules& GameRules()
{
    // Read once, on the first call, and shared by the later ones. A failed read is therefore
    // reported in whichever test asks first.
    static const TextTableRules rules = [] {
        TextTableRules read;
        std::vector<std::string> errors;
        EXPECT_TRUE(ReadContentTextRules(NIVEX_GAME_CONTENT, read, errors)) << JoinMessages(errors);
        return read;
    }();
    return rules;
}

nlohmann::json GameTableDescription()
{
    Description constants;
    std::vector<std::string> errors;
    EXPECT_TRUE(ReadJsoncFile(std::string(NIVEX_GAME_CONTENT) + "/constants.jsonc", "constants.jsonc", constants, errors));
    // Each inner pair starts with a string, so nlohmann::json builds an object from the list, not
    // an array. The rules come from the same constants that GameRules reads, which lets the asset
    // and the check agree.
    return {{"table", "texts/en.tsv"}, {"rules", constants["texts"]}};
}

std::string Join(const std::vector<std::string>& lines)
{
    // Joins as LoadSection does, "\n" between lines and none at the end, so that a parsed entry
    // and a loaded one can be compared as plain strings.
    std::string text;
    for (const std::string& line : lines)
        text += (text.empty() ? "" : "\n") + line;
    return text;
}

// A table of the game's count of one-line keys, with rows replaced or
// added by the case.
std::string TableWith(const std::map<int, std::string>& rows, const std::vector<std::string>& extra = {})
{
    // Key number to line count, for the keys whose text has several lines; a key not listed gets
    // one. Key 57, for example, gets 15 lines, the count its refusal message names in a case
    // below.
    static const std::map<int, int> lineCounts = {{1, 3},  {49, 4}, {50, 3}, {52, 3}, {53, 3}, {54, 10},
                                                  {55, 4}, {56, 3}, {57, 15}, {58, 10}, {59, 3}, {60, 3},
                                                  {61, 4}, {62, 2}, {64, 5}, {87, 3}};
    std::string tsv;
    for (int key = 1; key <= kTextTableKeyCount; ++key)
    {
        const auto replaced = rows.find(key);
        if (replaced != rows.end())
        {
            // An empty replacement leaves the key out of the table altogether; any other text
            // stands for the whole row, number and tabs included.
            if (!replaced->second.empty())
                tsv += replaced->second + "\n";
            continue;
        }
        std::string text = "Text " + std::to_string(key);
        const auto counted = lineCounts.find(key);
        // Counting starts at 1 because "Text N" is already the first line. Key 62, with a count of
        // 2, becomes "Text 62\nline 1", where \n is a backslash and an n in the file, not a line
        // break.
        for (int line = 1; counted != lineCounts.end() && line < counted->second; ++line)
            text += "\\nline " + std::to_string(line);
        tsv += std::to_string(key) + "\tKey" + std::to_string(key) + "\t" + text + "\n";
    }
    // Extra rows follow the last key, so with no key left out the first of them stands on line
    // kTextTableKeyCount + 1.
    for (const std::string& row : extra)
        tsv += row + "\n";
    return tsv;
}
} // namespace

TEST(GameTextTable, TheGameTableBecomesASectionPerLanguageAndReadsBackByTheGameRules)
{
    EnsureEngineClassRegistry();
    TextAsset* asset = Object::Produce<TextAsset>();
    std::vector<std::string> errors;
    ASSERT_TRUE(MakeTextTable(GameTableDescription(), NIVEX_GAME_CONTENT, *asset, errors)) << JoinMessages(errors);
    // The script is copied into a string of its own, since the asset is deleted on the next line
    // and the checks go on using the text.
    const std::string text = asset->GetScript();
    DeleteObject(asset);
    // Searching backwards from position 0 can match only at the start, so this tests a prefix:
    // English comes first, and its first key directly follows the header.
    EXPECT_EQ(0u, text.rfind("::English\n[ChapterNames]\n", 0));

    ASSERT_EQ(2u, kTextTableLanguageCount);
    for (size_t i = 0; i < kTextTableLanguageCount; ++i)
    {
        const std::string language = kTextTableLanguages[i].name;
        std::string tsv;
        ASSERT_TRUE(ReadStringFromFile(tsv, std::string(NIVEX_GAME_CONTENT) + "/" + kTextTableLanguages[i].file));
        std::vector<TextTableEntry> entries;
        // The source file is parsed on its own, and its entries are compared with what the loader
        // finds in the finished asset, so a line lost or altered on the way shows up by key.
        ASSERT_TRUE(ReadTextTable(tsv, GameRules(), entries, errors)) << language << ": " << JoinMessages(errors);
        const auto section = LoadSection(text, language);
        ASSERT_EQ(size_t(kTextTableKeyCount), section.size()) << language;
        for (const TextTableEntry& entry : entries)
            EXPECT_EQ(Join(entry.lines), section.at(entry.name)) << language << " " << entry.name;
        // Newlines separate the lines, so 15 names hold 14 of them, hence the added 1.
        EXPECT_EQ(15, std::count(section.at("AchievementNames").begin(), section.at("AchievementNames").end(), '\n') + 1)
            << language;
    }
    const auto english = LoadSection(text, "English");
    const auto german = LoadSection(text, "Deutsch");
    EXPECT_EQ("Options", english.at("OptionsTitle"));
    EXPECT_EQ("Optionen", german.at("OptionsTitle"));
    // Every text the players read is written for them: only the unused keys
    // and the words German shares with English read alike.
    const std::set<std::string> shared = {"-", "OK", "Name"};
    for (const auto& [key, line] : english)
    {
        if (shared.count(line) == 0)
        {
            EXPECT_NE(line, german.at(key)) << key << " is not translated";
        }
    }

    std::vector<std::string> keys;
    ASSERT_TRUE(TextTableKeys(GameTableDescription(), NIVEX_GAME_CONTENT, keys, errors));
    ASSERT_EQ(size_t(kTextTableKeyCount), keys.size());
    EXPECT_EQ("ChapterNames", keys[0]);
    // Positions count from 0, so this is the 68th key.
    EXPECT_EQ("OptionsTitle", keys[67]);
}

// A translation answers for every key of the English table, by number and
// name, each text with as many lines: the screens split every language's
// texts alike.
TEST(GameTextTable, RefusesATranslationThatLacksAKeyOrALine)
{
    std::vector<TextTableEntry> english = {{1, "ChapterNames", {"A", "B", "C"}}, {2, "HelpTitle", {"Help"}}};
    const struct
    {
        const char* what;
        std::vector<TextTableEntry> translation;
        std::vector<std::string> faults;
    } rows[] = {
        {"whole", {{1, "ChapterNames", {"a", "b", "c"}}, {2, "HelpTitle", {"Hilfe"}}}, {}},
        {"a key missing", {{1, "ChapterNames", {"a", "b", "c"}}}, {"texts/de.tsv: key 2 HelpTitle is missing"}},
        {"a key named otherwise",
         {{1, "ChapterNames", {"a", "b", "c"}}, {2, "Hilfe", {"Hilfe"}}},
         {"texts/de.tsv: key 2 HelpTitle is named Hilfe here"}},
        {"a line short",
         {{1, "ChapterNames", {"a", "b"}}, {2, "HelpTitle", {"Hilfe"}}},
         {"texts/de.tsv: key 1 ChapterNames has 2 lines; the English has 3"}},
    };
    for (const auto& row : rows)
    {
        std::vector<std::string> errors;
        EXPECT_EQ(row.faults.empty(), CheckTranslation(english, row.translation, "texts/de.tsv", errors)) << row.what;
        // The whole list is compared, so an additional message fails the row as surely as a
        // missing one.
        EXPECT_EQ(row.faults, errors) << row.what;
    }
}

// The key after the table's last, and the line the builder refuses it with
// (the table's rows start on its first line).
std::string OneTooMany()
{
    return std::to_string(kTextTableKeyCount + 1);
}

std::string OneTooManyMessage()
{
    return "line " + OneTooMany() + ": key " + OneTooMany() + " is outside the table's keys 1 to " +
           std::to_string(kTextTableKeyCount);
}

TEST(GameTextTable, RefusesRowsTheGameCouldNotReadAsWritten)
{
    struct Case
    {
        std::string tsv;
        std::string message;
    };
    // Each table is sound but for one row. Key 12 named Key11 clashes with the row before it, and
    // the bytes E2 86 92 are the UTF-8 form of U+2192.
    const Case cases[] = {
        {TableWith({}, {OneTooMany() + "\tExtra\tOne too many"}), OneTooManyMessage()},
        {TableWith({{12, ""}}), "key 12 is missing"},
        {TableWith({{12, "12\tKey11\tSame name"}}), "key 12 Key11 is in the table twice"},
        {TableWith({}, {"12\tAgain\tSame number"}), "key 12 Again is in the table twice"},
        {TableWith({{57, "57\tNames\tOnly\\ntwo"}}), "key 57 Names has 2 lines; the game reads 15"},
        {TableWith({{5, "5\tBack\tBack\\n  "}}), "a blank line"},
        {TableWith({{5, "5\tBack\t[Options]"}}), "reads it as a key"},
        {TableWith({{5, "5\tBack\t::English"}}), "starting with \"::\""},
        {TableWith({{5, "5\tBack\t// not a comment"}}), "starting with \"//\""},
        {TableWith({{5, "5\tBack\tArrow \xE2\x86\x92"}}), "U+2192"},
        {TableWith({{5, "5\tBack"}}), "a row is number, tab, name, tab, text"},
        {TableWith({{5, "5\tNone\tBack"}}), "\"None\" is no key name"},
    };
    for (const Case& c : cases)
    {
        std::vector<TextTableEntry> entries;
        std::vector<std::string> errors;
        EXPECT_FALSE(ReadTextTable(c.tsv, GameRules(), entries, errors)) << c.message;
        EXPECT_TRUE(HasMessage(errors, c.message)) << c.message << " not in\n" << JoinMessages(errors);
    }
    std::vector<TextTableEntry> entries;
    std::vector<std::string> errors;
    // Notes and empty lines between rows are accepted, so they do not count as malformed rows.
    EXPECT_TRUE(ReadTextTable("# a note\n\n" + TableWith({}), GameRules(), entries, errors)) << JoinMessages(errors);
}

TEST(GameTextTable, RefusesByTheRulesTheConstantsGive)
{
    // Every mark differs from the game's, so text such as "[Options]" or ":: kept" must now pass,
    // while "-" counts as blank. This shows that the reader takes its marks from the rules.
    const nlohmann::json texts = {{"keyPattern", "^<(?<key>[a-z]+)>$"}, {"skipPattern", "^-$"}, {"section", "=="},
                                  {"comment", "##"}};
    TextTableRules rules;
    std::vector<std::string> errors;
    ASSERT_TRUE(ReadTextTableRules(texts, rules, errors)) << JoinMessages(errors);
    struct Case
    {
        const char* text;
        const char* fault; // empty: accepted
    } cases[] = {
        {"// kept", ""}, {"[Options]", ""}, {":: kept", ""},
        {"## note", "starting with \"##\""}, {"==English", "starting with \"==\""}, {"<key>", "reads it as a key"},
        {"-", "a blank line"},
    };
    for (const Case& c : cases)
    {
        std::vector<TextTableEntry> entries;
        errors.clear();
        // Key 5 has a single line in TableWith, so the replaced row meets the line count and the
        // text alone decides the outcome.
        const bool read = ReadTextTable(TableWith({{5, std::string("5\tBack\t") + c.text}}), rules, entries, errors);
        EXPECT_EQ(*c.fault == '\0', read) << c.text << ": " << JoinMessages(errors);
        if (*c.fault != '\0')
        {
            EXPECT_TRUE(HasMessage(errors, c.fault)) << c.text << ": " << JoinMessages(errors);
        }
    }
    // The writer must take its section mark from the rules too; a language without entries still
    // gets its header.
    EXPECT_EQ(0u, WriteTextTableAsset({{"English", {}}}, rules).rfind("==English\n", 0));

    errors.clear();
    // Two faults at once, an unclosed pattern and no comment field: both must be reported, so
    // reading cannot stop at the first.
    EXPECT_FALSE(ReadTextTableRules({{"keyPattern", "(["}, {"skipPattern", "^$"}, {"section", "::"}}, rules, errors));
    EXPECT_TRUE(HasMessage(errors, "keyPattern \"([\" is no pattern")) << JoinMessages(errors);
    EXPECT_TRUE(HasMessage(errors, "comment")) << JoinMessages(errors);
}
