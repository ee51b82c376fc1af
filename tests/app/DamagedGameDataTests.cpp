// The player on a game-data folder with one damaged file: each row links a
// copy of the built game's data, rewrites or removes one file and plays into
// the damaged level and to the menu. A damaged first level or script file
// ends the run with status 1 before anything is saved, as does a folder that
// holds no game; a damaged later level is not loaded, as if it were missing,
// and the run goes on. Either way the run prints one line naming the file,
// dies of no signal, leaves no crash report in its working folder and leaves
// the preferences byte for byte as they were.
//
// The preferences are those an intact run of the play leaves, so that a
// row's run from them saves the same bytes.

#include <gtest/gtest.h>

#include <dirent.h>
#include <unistd.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "Platform/Prefs/FilePrefsStore.h"
#include "Runtime/Mono/AssemblyDigests.h"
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

// 16 bytes at places the seed picks, each XOR 0xFF.
Damage Flip16Bytes(unsigned seed)
{
    return [seed](const std::string& bytes) {
        std::string damaged = bytes;
        std::mt19937 random(seed);
        std::uniform_int_distribution<size_t> place(0, damaged.size() - 1);
        for (int i = 0; i < 16; ++i)
            damaged[place(random)] ^= char(0xFF);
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

// How a row lays out its data folder at the path it is given.
typedef std::function<void(const std::string& data, const std::string& file)> DataFolder;

// The built data folder linked file by file: the copy costs no bytes, and
// the damaged file is written anew, never through its link (that would
// damage the build's own).
void LinkGameData(const std::string& data)
{
    ASSERT_EQ(system(("cp -al '" NIVEX_GAME_DATA_FOLDER "' '" + data + "'").c_str()), 0);
}

DataFolder Rewritten(Damage damage)
{
    return [damage](const std::string& data, const std::string& file) {
        LinkGameData(data);
        const std::string path = PathJoin(data, file);
        const std::string bytes = ReadFileBytes(path);
        ASSERT_FALSE(bytes.empty()) << path;
        ASSERT_EQ(unlink(path.c_str()), 0);
        WriteFileBytes(path, damage(bytes));
    };
}

void Deleted(const std::string& data, const std::string& file)
{
    LinkGameData(data);
    ASSERT_EQ(unlink(PathJoin(data, file).c_str()), 0);
}

// No assembly at all in the file's place, and no digest list (a folder
// made by hand): the runtime refuses the file without aborting, and the
// game plays without its scripts.
void UnlistedNotAnAssembly(const std::string& data, const std::string& file)
{
    LinkGameData(data);
    ASSERT_EQ(unlink(PathJoin(data, "Managed/digests").c_str()), 0);
    ASSERT_EQ(unlink(PathJoin(data, file).c_str()), 0);
    WriteFileBytes(PathJoin(data, file), "not an assembly\n");
}

// The game's scripts built for the test with a record constructor that
// fails, as a damaged method body does once the digests match, and the
// digest list written for them.
void RecordConstructorThrows(const std::string& data, const std::string& file)
{
    LinkGameData(data);
    const std::string managed = PathJoin(data, "Managed");
    ASSERT_EQ(unlink(PathJoin(data, file).c_str()), 0);
    WriteFileBytes(PathJoin(data, file), ReadFileBytes(NIVEX_THROWING_RECORD_ASSEMBLY));
    // Written anew, not through the link to the build's own list.
    ASSERT_EQ(unlink(PathJoin(managed, kAssemblyDigestsFileName).c_str()), 0);
    std::string error;
    ASSERT_TRUE(WriteAssemblyDigests(managed, error)) << error;
}

void EmptyFolder(const std::string& data, const std::string&)
{
    ASSERT_TRUE(CreateDirectoryRecursive(data));
}

void FileForFolder(const std::string& data, const std::string&)
{
    WriteFileBytes(data, "mainData\n");
}

struct DamagedFileCase
{
    const char* name;
    // The file, relative to the data folder.
    const char* file;
    DataFolder data;
    int status;
    // Printed exactly once; DATA stands for the data folder's path.
    const char* line;
    // The run cannot leave the first level, which makes a guest afresh.
    bool guestMadeAfresh = false;
    // The run starts from Pat's saved progress, not from an intact run's.
    bool fromPatsProgress = false;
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

    // Pat's saved progress: the current profile, with a record as the game
    // saves it, and the screen the player keeps of an earlier run at this
    // size (a game that loads saves the profile's choice before restoring it).
    static std::string PatsProgress(const std::string& folder)
    {
        const std::string file = PathJoin(folder, "pats-prefs");
        {
            FilePrefsStore store;
            store.Open(file);
            store.SetValue("#profile|curr", kPlayerPrefsString, "Pat");
            store.SetValue("#plist|0", kPlayerPrefsString, "Pat");
            store.SetValue("Pat|Progress|0|f0", kPlayerPrefsString, "profileName^completedStages^bonusPoints^musicOn");
            store.SetValue("Pat|Progress|0|f0|profileName", kPlayerPrefsString, "Pat");
            store.SetValue("Pat|Progress|0|f0|completedStages", kPlayerPrefsString, "1\t0\t0");
            store.SetValue("Pat|Progress|0|f0|bonusPoints", kPlayerPrefsInt, "70");
            store.SetValue("Pat|Progress|0|f0|musicOn", kPlayerPrefsInt, "1");
            store.SetValue("Screenmanager Is Fullscreen mode", kPlayerPrefsInt, "0");
            store.SetValue("Screenmanager Resolution Height", kPlayerPrefsInt, "320");
            store.SetValue("Screenmanager Resolution Width", kPlayerPrefsInt, "480");
            EXPECT_TRUE(store.Synchronize());
        }
        const std::string preferences = ReadFileBytes(file);
        DeleteFileOrFolder(file);
        return preferences;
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
    const std::string preferences =
        row.fromPatsProgress ? PatsProgress(m_Folder) : IntactPreferences(PlayFor(row.file, false));
    ASSERT_FALSE(preferences.empty());
    const std::string data = PathJoin(m_Folder, "GameData");
    row.data(data, row.file);
    if (HasFatalFailure())
        return;
    WriteFileBytes(PathJoin(m_Folder, "prefs"), preferences);

    const PlayerRun run = PlayIn(m_Folder, data, play);
    EXPECT_TRUE(run.exited) << "died of a signal\n" << run.output;
    EXPECT_EQ(run.status, row.status) << run.output;
    std::string line = row.line;
    if (line.find("DATA") != std::string::npos)
        line.replace(line.find("DATA"), 4, data);
    EXPECT_EQ(CountOccurrences(run.output, line), 1u) << line << "\n" << run.output;
    EXPECT_EQ(CrashReportsIn(m_Folder), "");
    const std::string after = ReadFileBytes(PathJoin(m_Folder, "prefs"));
    if (row.guestMadeAfresh)
        ExpectEveryEntryKept(preferences, after);
    else
        EXPECT_TRUE(after == preferences) << "the preferences changed";
    EXPECT_FALSE(FileExists(PathJoin(m_Folder, "prefs.corrupt")));
}

const char kLevel2Header[] = "The level file 'level2' is damaged: the header fails its check. The level is not loaded.";
const char kLevel0Header[] = "The level file 'level0' is damaged: the header fails its check. The level is not loaded.";
const char kGameScripts[] = "Managed/Assembly-CSharp.dll";
const char kEngineScripts[] = "Managed/NivexEngine.dll";
const char kGameScriptsDamaged[] =
    "The game's script file Managed/Assembly-CSharp.dll is damaged or missing; reinstall the game data.";
const char kEngineScriptsDamaged[] =
    "The game's script file Managed/NivexEngine.dll is damaged or missing; reinstall the game data.";

INSTANTIATE_TEST_SUITE_P(
    Rows, DamagedGameDataTest,
    ::testing::Values(
        DamagedFileCase{"level2_byte_12556", "level2", Rewritten(InvertByte(12556)), 0,
                        "The level file 'level2' is damaged: GameObject 'Path' lists the Transform of GameObject "
                        "'Money'. The level is not loaded."},
        DamagedFileCase{"level2_byte_12804", "level2", Rewritten(InvertByte(12804)), 0,
                        "The level file 'level2' is damaged: GameObject 'N02' lists GameObject 'Pause' as a "
                        "component of class 114. The level is not loaded."},
        DamagedFileCase{"level2_byte_1436", "level2", Rewritten(InvertByte(1436)), 0,
                        "The level file 'level2' is damaged: the Transform of GameObject 'Backdrop' lists a child "
                        "of another parent. The level is not loaded."},
        DamagedFileCase{"level2_byte_118", "level2", Rewritten(InvertByte(118)), 0,
                        "The level file 'level2' is damaged: its object 5 does not read: an element count exceeds "
                        "the bytes left. The level is not loaded."},
        DamagedFileCase{"level2_cut_to_half", "level2", Rewritten(CutToHalf), 0, kLevel2Header},
        DamagedFileCase{"level2_emptied", "level2", Rewritten(Emptied), 0, kLevel2Header},
        DamagedFileCase{"level0_cut_to_half", "level0", Rewritten(CutToHalf), 0, kLevel0Header, true},
        DamagedFileCase{"level0_emptied", "level0", Rewritten(Emptied), 0, kLevel0Header, true},
        DamagedFileCase{"mainData_emptied", "mainData", Rewritten(Emptied), 1,
                        "The level file 'mainData' is damaged: the header fails its check. The game cannot start."},
        DamagedFileCase{"game_scripts_flipped_seed_1", kGameScripts, Rewritten(Flip16Bytes(1)), 1, kGameScriptsDamaged},
        DamagedFileCase{"game_scripts_flipped_seed_2", kGameScripts, Rewritten(Flip16Bytes(2)), 1, kGameScriptsDamaged},
        DamagedFileCase{"game_scripts_flipped_seed_3", kGameScripts, Rewritten(Flip16Bytes(3)), 1, kGameScriptsDamaged},
        DamagedFileCase{"game_scripts_deleted", kGameScripts, Deleted, 1, kGameScriptsDamaged},
        DamagedFileCase{"engine_scripts_flipped_seed_1", kEngineScripts, Rewritten(Flip16Bytes(1)), 1,
                        kEngineScriptsDamaged},
        DamagedFileCase{"engine_scripts_flipped_seed_2", kEngineScripts, Rewritten(Flip16Bytes(2)), 1,
                        kEngineScriptsDamaged},
        DamagedFileCase{"engine_scripts_flipped_seed_3", kEngineScripts, Rewritten(Flip16Bytes(3)), 1,
                        kEngineScriptsDamaged},
        DamagedFileCase{"engine_scripts_deleted", kEngineScripts, Deleted, 1, kEngineScriptsDamaged},
        // Saving is off for the run: the game that never loaded would be
        // saved over the player's progress.
        DamagedFileCase{"game_scripts_unlisted_not_an_assembly", kGameScripts, UnlistedNotAnAssembly, 0,
                        "The player preferences are not saved in this run: the game's script file "
                        "Managed/Assembly-CSharp.dll failed to load."},
        // The record restored under Pat's key cannot be made: the game
        // plays on a record that is not Pat's, and saving it would wipe
        // Pat's progress.
        DamagedFileCase{"game_scripts_record_constructor_throws", kGameScripts, RecordConstructorThrows, 0,
                        "The player preferences are not saved in this run: restoring Pat|Progress|0|f0 failed "
                        "with BadImageFormatException.",
                        false, true},
        DamagedFileCase{"empty_data_folder", "", EmptyFolder, 1, "   The data folder DATA holds no game (no mainData)"},
        DamagedFileCase{"file_as_data_folder", "", FileForFolder, 1, "   The data folder DATA is not a folder"}),
    [](const ::testing::TestParamInfo<DamagedFileCase>& info) { return std::string(info.param.name); });
} // namespace
