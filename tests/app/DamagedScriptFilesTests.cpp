// The player on a copy of the game's data with one script file damaged, or
// on a folder that holds no game: it ends with status 1 and one line naming
// what is wrong, before the runtime opens anything (or, for a folder without
// the digest list or scripts that fail restoring the profile, runs with
// saving off); no signal, no crash report in the working folder, the
// preferences as they were.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "Platform/Prefs/FilePrefsStore.h"
#include "Runtime/Mono/AssemblyDigests.h"
#include "tests/Support/TestWorkingDirectory.h"

namespace fs = std::filesystem;

namespace
{
enum Damage
{
    kFlip16Bytes, // 16 bytes at places the seed picks, each XOR 0xFF
    kDelete,
    kEmptyFolder, // the data folder made, nothing in it
    kFileAsFolder, // a file where the data folder is named
    // No assembly at all in the file's place, and no digest list (a folder
    // made by hand): the runtime refuses the file without aborting, and the
    // game plays without its scripts.
    kNotAnAssemblyUnlisted,
    // The game's scripts built for the test with a record constructor that
    // fails, as a damaged method body does once the digests match, and the
    // digest list written for them.
    kRecordConstructorThrows,
};

struct DamagedScriptCase
{
    const char* name;
    // Below the data folder.
    const char* file;
    Damage damage;
    unsigned seed;
    int status;
    // The line, with DATA for the data folder's path.
    const char* line;
};

void PrintTo(const DamagedScriptCase& row, std::ostream* out)
{
    *out << row.name;
}

std::string ReadBytes(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteBytes(const fs::path& file, const std::string& bytes)
{
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

// The built data folder linked file by file, as `cp -al` does: the copy
// costs no bytes, and a file to damage is written anew, never in place
// (that would damage the build's own).
bool LinkGameData(const fs::path& copy)
{
    std::error_code failure;
    fs::copy(NIVEX_GAME_DATA_FOLDER, copy, fs::copy_options::recursive | fs::copy_options::create_hard_links, failure);
    return !failure;
}

void Rewrite(const fs::path& file, const DamagedScriptCase& row)
{
    std::string bytes = ReadBytes(file);
    ASSERT_FALSE(bytes.empty()) << file;
    fs::remove(file);
    if (row.damage == kDelete)
        return;
    if (row.damage == kNotAnAssemblyUnlisted)
    {
        fs::remove(file.parent_path() / "digests");
        WriteBytes(file, "not an assembly\n");
        return;
    }
    if (row.damage == kRecordConstructorThrows)
    {
        fs::copy_file(NIVEX_THROWING_RECORD_ASSEMBLY, file);
        // Written anew, not through the link to the build's own list.
        fs::remove(file.parent_path() / kAssemblyDigestsFileName);
        std::string error;
        ASSERT_TRUE(WriteAssemblyDigests(file.parent_path().string(), error)) << error;
        return;
    }
    std::mt19937 random(row.seed);
    std::uniform_int_distribution<size_t> place(0, bytes.size() - 1);
    for (int i = 0; i < 16; ++i)
        bytes[place(random)] ^= char(0xFF);
    WriteBytes(file, bytes);
}

// A run's output (stdout and stderr) and how it ended.
struct Ending
{
    int waitStatus = -1;
    std::string output;
};

Ending RunPlayer(const fs::path& workingFolder, const std::string& arguments)
{
    Ending ending;
    const std::string command =
        "cd '" + workingFolder.string() + "' && '" + NIVEX_PLAYER_PATH + "' " + arguments + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return ending;
    char buffer[4096];
    for (size_t count; (count = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        ending.output.append(buffer, count);
    ending.waitStatus = pclose(pipe);
    return ending;
}

class DamagedScriptFilesTest : public ::testing::TestWithParam<DamagedScriptCase>
{
};

TEST_P(DamagedScriptFilesTest, EndsWithOneLineNamingTheFile)
{
    const DamagedScriptCase& row = GetParam();
    const fs::path folder(MakeScratchFolder(std::string("damaged-scripts-") + row.name));
    ASSERT_FALSE(folder.empty());
    const fs::path data = folder / "GameData";
    if (row.damage == kEmptyFolder)
        fs::create_directory(data);
    else if (row.damage == kFileAsFolder)
        WriteBytes(data, "mainData\n");
    else
    {
        ASSERT_TRUE(LinkGameData(data));
        Rewrite(data / row.file, row);
    }

    // A player's saved progress, which nothing of the run may touch: Pat,
    // the current profile, with a record as the game saves it, and the
    // screen the player keeps of an earlier run at this size (a game that
    // loads saves the profile's choice before restoring it).
    const fs::path prefs = folder / "prefs";
    {
        FilePrefsStore store;
        store.Open(prefs.string());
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
        ASSERT_TRUE(store.Synchronize());
    }
    const std::string prefsBefore = ReadBytes(prefs);
    ASSERT_FALSE(prefsBefore.empty());

    const fs::path work = folder / "work";
    fs::create_directory(work);
    WriteBytes(folder / "short.play", "wait 30\n");
    const Ending ending = RunPlayer(work, "--headless --size 480x320 --frame-time 0.0333333 --prefs '" +
                                              prefs.string() + "' --play '" + (folder / "short.play").string() +
                                              "' '" + data.string() + "'");

    ASSERT_TRUE(WIFEXITED(ending.waitStatus)) << "wait status " << ending.waitStatus << "\n" << ending.output;
    EXPECT_EQ(WEXITSTATUS(ending.waitStatus), row.status) << ending.output;
    std::string line = row.line;
    if (line.find("DATA") != std::string::npos)
        line.replace(line.find("DATA"), 4, data.string());
    EXPECT_NE(ending.output.find(line + "\n"), std::string::npos) << "no line \"" << line << "\"\n" << ending.output;
    for (const fs::directory_entry& entry : fs::directory_iterator(work))
        EXPECT_EQ(entry.path().filename().string().rfind("mono_crash", 0), std::string::npos) << entry.path();
    EXPECT_EQ(ReadBytes(prefs), prefsBefore);
    EXPECT_FALSE(fs::exists(prefs.string() + ".corrupt"));

    fs::remove_all(folder);
}

const char* const kGameScriptDamaged =
    "The game's script file Managed/Assembly-CSharp.dll is damaged or missing; reinstall the game data.";
const char* const kEngineScriptDamaged =
    "The game's script file Managed/NivexEngine.dll is damaged or missing; reinstall the game data.";

INSTANTIATE_TEST_SUITE_P(
    Rows, DamagedScriptFilesTest,
    ::testing::Values(
        DamagedScriptCase{"game_scripts_flipped_seed_1", "Managed/Assembly-CSharp.dll", kFlip16Bytes, 1, 1,
                          kGameScriptDamaged},
        DamagedScriptCase{"game_scripts_flipped_seed_2", "Managed/Assembly-CSharp.dll", kFlip16Bytes, 2, 1,
                          kGameScriptDamaged},
        DamagedScriptCase{"game_scripts_flipped_seed_3", "Managed/Assembly-CSharp.dll", kFlip16Bytes, 3, 1,
                          kGameScriptDamaged},
        DamagedScriptCase{"game_scripts_deleted", "Managed/Assembly-CSharp.dll", kDelete, 0, 1, kGameScriptDamaged},
        DamagedScriptCase{"engine_scripts_flipped_seed_1", "Managed/NivexEngine.dll", kFlip16Bytes, 1, 1,
                          kEngineScriptDamaged},
        DamagedScriptCase{"engine_scripts_flipped_seed_2", "Managed/NivexEngine.dll", kFlip16Bytes, 2, 1,
                          kEngineScriptDamaged},
        DamagedScriptCase{"engine_scripts_flipped_seed_3", "Managed/NivexEngine.dll", kFlip16Bytes, 3, 1,
                          kEngineScriptDamaged},
        DamagedScriptCase{"engine_scripts_deleted", "Managed/NivexEngine.dll", kDelete, 0, 1, kEngineScriptDamaged},
        // Saving is off for the run: the game that never loaded would be
        // saved over the player's progress.
        DamagedScriptCase{"game_scripts_unlisted_not_an_assembly", "Managed/Assembly-CSharp.dll",
                          kNotAnAssemblyUnlisted, 0, 0,
                          "The player preferences are not saved in this run: the game's script file "
                          "Managed/Assembly-CSharp.dll failed to load."},
        // The record restored under Pat's key cannot be made: the game
        // plays on a record that is not Pat's, and saving it would wipe
        // Pat's progress.
        DamagedScriptCase{"game_scripts_record_constructor_throws", "Managed/Assembly-CSharp.dll",
                          kRecordConstructorThrows, 0, 0,
                          "The player preferences are not saved in this run: restoring Pat|Progress|0|f0 failed "
                          "with BadImageFormatException."},
        DamagedScriptCase{"empty_data_folder", "", kEmptyFolder, 0, 1,
                          "   The data folder DATA holds no game (no mainData)"},
        DamagedScriptCase{"file_as_data_folder", "", kFileAsFolder, 0, 1, "   The data folder DATA is not a folder"}),
    [](const ::testing::TestParamInfo<DamagedScriptCase>& info) { return std::string(info.param.name); });
} // namespace
