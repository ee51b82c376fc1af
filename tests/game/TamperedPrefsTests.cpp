// The preferences file is outside bytes: a player started on a tampered
// file plays to the menu, into Chapter00 and back with status 0, logging
// only the errors its row expects, and loses nothing it could keep.
//
// The untampered file is the one the Presets scene writes (Pat, Ann, Quiet,
// Hush, Rich, Odd), made once for the suite, with Ann current.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <vector>

#include "GamePlayRun.h"
#include "Platform/Prefs/FilePrefsStore.h"
#include "Support/TestWorkingDirectory.h"
#include "Support/SanitizerSkips.h"

namespace fs = std::filesystem;

namespace
{
const char kFrameTime[] = "0.0333333";
const char kAnn[] = "Ann|Progress|0|f0";

typedef std::vector<PlayerPrefsFileEntry> Entries;

PlayerPrefsFileEntry* Find(Entries& entries, const std::string& key)
{
    for (PlayerPrefsFileEntry& entry : entries)
        if (entry.key == key)
            return &entry;
    return nullptr;
}

void Set(Entries& entries, const std::string& key, char kind, const std::string& text)
{
    if (PlayerPrefsFileEntry* entry = Find(entries, key))
        *entry = PlayerPrefsFileEntry{key, kind, text};
    else
        entries.push_back(PlayerPrefsFileEntry{key, kind, text});
}

// The entries whose keys start with the name of a profile that `listing`
// lists.
std::map<std::string, std::string> ListedProfilesKeys(const Entries& entries, const Entries& listing)
{
    std::vector<std::string> names;
    for (const PlayerPrefsFileEntry& entry : listing)
        if (entry.key.rfind("#plist|", 0) == 0)
            names.push_back(entry.text + "|");
    std::map<std::string, std::string> kept;
    for (const PlayerPrefsFileEntry& entry : entries)
        for (const std::string& name : names)
            if (entry.key.rfind(name, 0) == 0)
                kept[entry.key] = std::string(1, entry.kind) + entry.text;
    return kept;
}

// How a row makes its file from the untampered entries.
typedef std::function<std::string(Entries&)> Tampering;

struct TamperedCase
{
    const char* name;
    Tampering tamper;
    // Error lines the play lets pass, as the play script's patterns.
    std::string allowed;
    // The file is refused, moved aside and the preferences start empty.
    bool damaged = false;
    // Lines the run must log at least once, and exactly once.
    std::vector<std::string> logged;
    std::vector<std::string> once;
    // The keys of the profiles listed in the tampered file must be the same
    // after the run.
    bool keepsListedProfiles = false;
    // Play lines checking the screens: at the start, and once the menu is
    // loaded.
    std::string startChecks;
    std::string menuChecks;
};

void PrintTo(const TamperedCase& row, std::ostream* out)
{
    *out << row.name;
}

std::string Whole(Entries& entries)
{
    return SerializePlayerPrefsFile(entries);
}

class TamperedPrefsTest : public ::testing::TestWithParam<TamperedCase>
{
protected:
    // The Presets scene's file, Ann current.
    static void SetUpTestSuite()
    {
        // The base file comes from a player run.
        NIVEX_SKIP_PLAYERS_UNDER_THREAD_SANITIZER();
        const fs::path folder(MakeScratchFolder("tampered-base"));
        const fs::path prefs = folder / "prefs";
        const GamePlayRun run = RunGamePlay(std::string(NIVEX_GAME_PLAYS) + "/presets.play", folder / "shots",
                                            kFrameTime, "--seed 1 --prefs \"" + prefs.string() + "\"");
        ASSERT_TRUE(run.passed) << run.output;
        std::string reason;
        ASSERT_TRUE(ParsePlayerPrefsFile(ReadFileBytes(prefs), s_Base, reason)) << reason;
        Set(s_Base, "#profile|curr", 's', "Ann");
    }

    static Entries s_Base;
};

Entries TamperedPrefsTest::s_Base;

TEST_P(TamperedPrefsTest, ThePlayReachesTheLevelAndBack)
{
    NIVEX_SKIP_PLAYERS_UNDER_THREAD_SANITIZER();
    const TamperedCase& row = GetParam();
    ASSERT_FALSE(s_Base.empty());
    const fs::path folder(MakeScratchFolder(std::string("tampered-") + row.name));
    const fs::path prefs = folder / "prefs";
    Entries entries = s_Base;
    const std::string tampered = row.tamper(entries);
    WriteFileBytes(prefs, tampered);

    const fs::path play = folder / "tampered.play";
    WriteFileBytes(play, "wait 1\n" + row.startChecks +
                     "wait 5\n"
                     "load-level ${scenes.menu}\n"
                     "wait 30\n" + row.menuChecks +
                     "load-level ${scenes.chapterPrefix}00\n"
                     "wait 90\n"
                     "load-level ${scenes.menu}\n"
                     "wait 10\n"
                     "expect-no-errors" +
                         (row.allowed.empty() ? std::string() : " allow " + row.allowed) + "\n");
    const GamePlayRun run =
        RunGamePlay(play.string(), folder / "shots", kFrameTime, "--seed 1 --prefs \"" + prefs.string() + "\"");
    ASSERT_TRUE(run.passed) << run.output;
    EXPECT_EQ(run.output.find("Exception"), std::string::npos) << run.output;
    for (const std::string& line : row.logged)
        EXPECT_NE(run.output.find(line), std::string::npos) << line << "\n" << run.output;
    for (const std::string& line : row.once)
        EXPECT_EQ(CountOccurrences(run.output, line), 1u) << line << "\n" << run.output;

    const fs::path aside = folder / "prefs.corrupt";
    if (row.damaged)
    {
        const std::string report = "The player preferences file '" + prefs.string() + "' is damaged (";
        const std::string moved = "It was moved to '" + aside.string() + "' and the preferences start empty.";
        EXPECT_EQ(CountOccurrences(run.output, report), 1u) << run.output;
        EXPECT_NE(run.output.find(moved), std::string::npos) << run.output;
        EXPECT_EQ(ReadFileBytes(aside), tampered);
        // A first start: the default profile is made.
        EXPECT_NE(run.output.find("Default profile Guest created (the first named profile replaces it)"),
                  std::string::npos)
            << run.output;
    }
    else
    {
        EXPECT_FALSE(fs::exists(aside));
    }

    // Whatever the run wrote back parses; a refused file's run started as
    // a first start does, with the default profile alone, which the menu's
    // profile screen deletes (the player has no profile of their own yet)
    // and nothing lists again: no profile is left in the list.
    Entries after;
    std::string reason;
    ASSERT_TRUE(ParsePlayerPrefsFile(ReadFileBytes(prefs), after, reason)) << reason;
    if (row.damaged)
    {
        EXPECT_EQ(Find(after, "#plist|0"), nullptr) << Find(after, "#plist|0")->text;
    }
    if (row.keepsListedProfiles)
    {
        const std::map<std::string, std::string> before = ListedProfilesKeys(entries, entries),
                                                 now = ListedProfilesKeys(after, entries);
        std::string changed;
        for (const auto& [key, value] : before)
            if (now.count(key) == 0 || now.at(key) != value)
                changed += " " + key.substr(0, 64) + (now.count(key) == 0 ? " (gone)" : " (" + now.at(key).substr(0, 64) + ")");
        for (const auto& [key, value] : now)
            if (before.count(key) == 0)
                changed += " " + key.substr(0, 64) + " (new)";
        EXPECT_TRUE(changed.empty()) << "listed profiles' keys changed:" << changed;
    }
}

// A first launch offers the languages.
const char kLanguageChoice[] = "wait-drawn \"English\"\n";
// The main menu's captions, once its hint delay has passed, in English.
const char kEnglishMenu[] = "wait-drawn \"Levels\"\nexpect-drawn \"Achievements\"\n";
// The profile screen's overview of the current profile shows the name on
// its line, the profile menu's button below it in its place.
std::string ProfileOverview(const std::string& shownName)
{
    return "tap-style ${menuStyles.profilesButton}\n"
           "wait-drawn \"Name: " + shownName + "\"\n"
           "expect-drawn \"Name: " + shownName + "\" rect 85,48.5,231,21.5\n"
           "expect-drawn \"Profiles\" rect 87,169.5,227,44\n";
}

// Ann's `bonusPoints` as the line that names it.
const std::string kAnnBonus = std::string(kAnn) + "|bonusPoints";

INSTANTIATE_TEST_SUITE_P(
    Files, TamperedPrefsTest,
    ::testing::Values(
        TamperedCase{"ByteFlipped",
                     [](Entries& entries) {
                         std::string bytes = Whole(entries);
                         // Inside the text of an entry well past the header.
                         const size_t at = bytes.find(std::string(kAnn) + "|language") + 5;
                         bytes[at] ^= 0x01;
                         return bytes;
                     },
                     "/is damaged/", true, {}, {}, false, kLanguageChoice},
        TamperedCase{"CutInHalf", [](Entries& entries) {
                         const std::string bytes = Whole(entries);
                         return bytes.substr(0, bytes.size() / 2);
                     },
                     "/is damaged/", true, {}, {}, false, kLanguageChoice},
        TamperedCase{"RandomBytes", [](Entries&) {
                         std::string bytes(4096, '\0');
                         uint32_t state = 12345;
                         for (char& c : bytes)
                         {
                             state = state * 1664525u + 1013904223u;
                             c = char(state >> 24);
                         }
                         return bytes;
                     },
                     "/is damaged/", true, {}, {}, false, kLanguageChoice},
        TamperedCase{"CurrentProfileNotListed", [](Entries& entries) {
                         Set(entries, "#profile|curr", 's', "Nobody");
                         return Whole(entries);
                     },
                     "", false, {}, {"Profile Nobody has no saved record: it starts afresh"}, true},
        TamperedCase{"IntFieldHoldingText",
                     [](Entries& entries) {
                         Set(entries, kAnnBonus, 'i', "x");
                         return Whole(entries);
                     },
                     "/bonusPoints/", false,
                     // The other fields load: Ann's tutorial is done.
                     {"Profile loaded: Ann", "Tutorial switched off: the profile has done it"},
                     {"PrefsStore: " + kAnnBonus}},
        TamperedCase{"LanguageKlingon",
                     [](Entries& entries) {
                         Set(entries, std::string(kAnn) + "|language", 's', "Klingon");
                         return Whole(entries);
                     },
                     "/Klingon/", false, {"Profile loaded: Ann"},
                     {"PrefsStore: Ann|Progress|0|f0|language holds 'Klingon', which is no name of Language"}, false, "",
                     kEnglishMenu},
        // A language an earlier version offered: no damage, no error; the
        // record reads it as English and says so once.
        TamperedCase{"LanguageRetired",
                     [](Entries& entries) {
                         Set(entries, std::string(kAnn) + "|language", 's', "Pseudo");
                         return Whole(entries);
                     },
                     "", false, {"Profile loaded: Ann"},
                     {"PrefsStore: Ann|Progress|0|f0|language holds the language 'Pseudo', which is no longer "
                      "offered; English is used"},
                     false, "", kEnglishMenu},
        TamperedCase{"LanguageSeven",
                     [](Entries& entries) {
                         Set(entries, std::string(kAnn) + "|language", 's', "7");
                         return Whole(entries);
                     },
                     "/language/", false, {"Profile loaded: Ann"},
                     {"PrefsStore: Ann|Progress|0|f0|language holds '7', which is no name of Language"}, false, "",
                     kEnglishMenu},
        TamperedCase{"DifficultySeven",
                     [](Entries& entries) {
                         Set(entries, std::string(kAnn) + "|chosenStage", 'i', "7");
                         return Whole(entries);
                     },
                     "", false, {"Tutorial switched off: the profile has done it"}, {}},
        TamperedCase{"ProfileNameOfTenThousandCharacters",
                     [](Entries& entries) {
                         // Ann renamed: her list entry, her record and the current profile.
                         const std::string name(10000, 'N');
                         Entries renamed;
                         for (PlayerPrefsFileEntry entry : entries)
                         {
                             if (entry.key.rfind("Ann|", 0) == 0)
                                 entry.key = name + entry.key.substr(3);
                             if (entry.text == "Ann" || entry.text.rfind("Ann|", 0) == 0)
                                 entry.text = name + entry.text.substr(3);
                             renamed.push_back(entry);
                         }
                         entries = renamed;
                         return Whole(entries);
                     },
                     "", false, {}, {"Profile loaded: " + std::string(10000, 'N')}, false, "",
                     ProfileOverview(std::string(14, 'N'))}),
    [](const ::testing::TestParamInfo<TamperedCase>& info) { return std::string(info.param.name); });
} // namespace
