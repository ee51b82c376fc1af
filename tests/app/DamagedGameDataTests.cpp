// The player on a game-data folder with one damaged file: each row links a
// copy of the built game's data, rewrites one file and plays into the
// damaged level and to the menu. A damaged first level ends the run with status 1 before
// anything is saved; a damaged later level is not loaded, as if it were
// missing, and the run goes on. Either way the run prints one line naming
// the file, dies of no signal, leaves no crash report in its working folder
// and leaves the preferences byte for byte as they were.
//
// The preferences are those an intact run of the play leaves, so that a
// row's run from them saves the same bytes.

#include <gtest/gtest.h>

#include <dirent.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "Platform/Prefs/FilePrefsStore.h"
#include "PlayerProcessFixture.h"
#include "tests/game/GamePlayRun.h"

namespace
{
// The play loads the level of the damaged file (Chapter00, then the menu;
// or the menu, from the first level). The intact run it is measured against
// skips that load, as a run that meets a missing level does: a level entered
// and left decides what the quit saves.
std::string PlayFor(const std::string& file, bool loadsDamagedLevel)
{
    const bool chapter = file == "level2";
    const std::string load = std::string("load-level ") + (chapter ? "Chapter00" : "Menu") + "\n";
    return "wait 5\n" + (loadsDamagedLevel ? load : std::string()) + "wait 10\n" +
           (chapter ? "load-level Menu\nwait 5\n" : "");
}

// The crash reports the runtime would leave in a folder.
std::string CrashReportsIn(const std::string& folder)
{
    std::string found;
    if (DIR* dir = opendir(folder.c_str()))
    {
        while (dirent* entry = readdir(dir))
        {
            const std::string name = entry->d_name;
            if (name.rfind("mono_crash.", 0) == 0 || name == "core")
                found += name + " ";
        }
        closedir(dir);
    }
    return found;
}

// A run that cannot leave the first level saves what the first level saves:
// a guest's profile, made afresh in every such run (its save time and ids
// differ even between two intact ones), which the menu would not keep. Every
// other entry there was must still be there, unchanged.
void ExpectEveryEntryKept(const std::string& before, const std::string& after)
{
    std::vector<PlayerPrefsFileEntry> kept, saved;
    std::string reason;
    ASSERT_TRUE(ParsePlayerPrefsFile(before, kept, reason)) << reason;
    ASSERT_TRUE(ParsePlayerPrefsFile(after, saved, reason)) << reason;
    for (const PlayerPrefsFileEntry& entry : kept)
    {
        if (entry.key.rfind("Guest|", 0) == 0)
            continue;
        bool found = false;
        for (const PlayerPrefsFileEntry& now : saved)
            found = found || (now.key == entry.key && now.kind == entry.kind && now.text == entry.text);
        EXPECT_TRUE(found) << "lost or changed: " << entry.key;
    }
}

// How a row damages its file: the file's bytes in, the damaged bytes out.
typedef std::function<std::string(const std::string&)> Damage;

Damage InvertByte(size_t offset)
{
    return [offset](const std::string& bytes) {
        std::string damaged = bytes;
        if (offset < damaged.size())
            damaged[offset] = char(~uint8_t(damaged[offset]));
        return damaged;
    };
}

std::string CutToHalf(const std::string& bytes)
{
    return bytes.substr(0, bytes.size() / 2);
}

std::string Emptied(const std::string&)
{
    return std::string();
}

struct DamagedFileCase
{
    const char* name;
    // The file, relative to the data folder.
    const char* file;
    Damage damage;
    int status;
    // Printed exactly once.
    const char* line;
};

void PrintTo(const DamagedFileCase& row, std::ostream* out)
{
    *out << row.name;
}

class DamagedGameDataTest : public PlayerProcessFixture, public ::testing::WithParamInterface<DamagedFileCase>
{
protected:
    DamagedGameDataTest() : PlayerProcessFixture("damaged-data") {}

    // The play headless in folder, on dataFolder, with folder/prefs.
    static PlayerRun PlayIn(const std::string& folder, const std::string& dataFolder, const std::string& play)
    {
        const std::string script = PathJoin(folder, "damaged.play");
        WriteFileBytes(script, play);
        return Run("--headless --size 480x320 --frame-time 0.0333333 --seed 1 --prefs '" +
                       PathJoin(folder, "prefs") + "' --play '" + script + "' --shots '" +
                       PathJoin(folder, "shots") + "' '" + dataFolder + "'",
                   folder, "XDG_DATA_HOME='" + PathJoin(folder, "xdg") + "'");
    }

    // The preferences an intact run of the play leaves, from none.
    static std::string IntactPreferences(const std::string& play)
    {
        const std::string folder = MakeScratchFolder("damaged-data-intact");
        const PlayerRun run = PlayIn(folder, NIVEX_GAME_DATA_FOLDER, play);
        EXPECT_TRUE(run.exited && run.status == 0) << run.output;
        const std::string preferences = ReadFileBytes(PathJoin(folder, "prefs"));
        DeleteFileOrFolderRecursive(folder);
        return preferences;
    }
};

TEST_P(DamagedGameDataTest, OneLineNamesTheFileAndNothingIsLost)
{
    const DamagedFileCase& row = GetParam();
    const std::string play = PlayFor(row.file, true);
    const std::string preferences = IntactPreferences(PlayFor(row.file, false));
    ASSERT_FALSE(preferences.empty());
    const std::string data = PathJoin(m_Folder, "GameData");
    ASSERT_EQ(system(("cp -al '" NIVEX_GAME_DATA_FOLDER "' '" + data + "'").c_str()), 0);
    // The copy shares the build's files: the damaged one is written anew,
    // never through its link.
    const std::string file = PathJoin(data, row.file);
    const std::string bytes = ReadFileBytes(file);
    ASSERT_FALSE(bytes.empty()) << file;
    ASSERT_EQ(unlink(file.c_str()), 0);
    WriteFileBytes(file, row.damage(bytes));
    WriteFileBytes(PathJoin(m_Folder, "prefs"), preferences);

    const PlayerRun run = PlayIn(m_Folder, data, play);
    EXPECT_TRUE(run.exited) << "died of a signal\n" << run.output;
    EXPECT_EQ(run.status, row.status) << run.output;
    EXPECT_EQ(CountOccurrences(run.output, row.line), 1u) << row.line << "\n" << run.output;
    EXPECT_EQ(CrashReportsIn(m_Folder), "");
    const std::string after = ReadFileBytes(PathJoin(m_Folder, "prefs"));
    if (row.status != 0 || std::string(row.file) == "level2")
        EXPECT_TRUE(after == preferences) << "the preferences changed";
    else
        ExpectEveryEntryKept(preferences, after);
}

const char kLevel2Header[] = "The level file 'level2' is damaged: the header fails its check. The level is not loaded.";
const char kLevel0Header[] = "The level file 'level0' is damaged: the header fails its check. The level is not loaded.";

INSTANTIATE_TEST_SUITE_P(
    Rows, DamagedGameDataTest,
    ::testing::Values(
        DamagedFileCase{"level2_byte_12000", "level2", InvertByte(12000), 0,
                        "The level file 'level2' is damaged: GameObject 'N02' lists the Transform of GameObject "
                        "'Lives'. The level is not loaded."},
        DamagedFileCase{"level2_byte_8940", "level2", InvertByte(8940), 0,
                        "The level file 'level2' is damaged: GameObject 'Tap' lists GameObject 'Spot2' as a "
                        "component of class 4. The level is not loaded."},
        DamagedFileCase{"level2_byte_1436", "level2", InvertByte(1436), 0,
                        "The level file 'level2' is damaged: the Transform of GameObject 'Backdrop' lists a child "
                        "of another parent. The level is not loaded."},
        DamagedFileCase{"level2_byte_118", "level2", InvertByte(118), 0,
                        "The level file 'level2' is damaged: its object 5 does not read: an element count exceeds "
                        "the bytes left. The level is not loaded."},
        DamagedFileCase{"level2_cut_to_half", "level2", CutToHalf, 0, kLevel2Header},
        DamagedFileCase{"level2_emptied", "level2", Emptied, 0, kLevel2Header},
        DamagedFileCase{"level0_cut_to_half", "level0", CutToHalf, 0, kLevel0Header},
        DamagedFileCase{"level0_emptied", "level0", Emptied, 0, kLevel0Header},
        DamagedFileCase{"mainData_emptied", "mainData", Emptied, 1,
                        "The level file 'mainData' is damaged: the header fails its check. The game cannot start."}),
    [](const ::testing::TestParamInfo<DamagedFileCase>& info) { return std::string(info.param.name); });
} // namespace
