// The player on a game-data folder with one damaged file: each row links a
// copy of the built game's data, rewrites or removes one file and plays into
// the damaged level and to the menu. The data folder's digest list refuses
// any damaged file as it is first opened; rows that relist the damaged file
// reach the readers' own checks behind it. A damaged first level or script
// file ends the run with status 1 before anything is saved, as does a folder
// that holds no game or lost its list; a damaged later level is not loaded,
// as if it were missing, and the run goes on without saving (the game stays
// where it was made to leave). Either way the run prints one line naming the
// file, dies of no signal, leaves no crash report in its working folder and
// leaves the preferences byte for byte as they were.
//
// The preferences are those an intact run of the play leaves, so that a
// row's run from them saves the same bytes.

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "Support/SanitizerSkips.h"
#include "Platform/Prefs/FilePrefsStore.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Startup/GameFileChecks.h"
#include "Runtime/Utilities/GameFileDigests.h"
#include "PlayerProcessFixture.h"
#include "tests/game/GamePlayRun.h"
#include "tools/lib/SerializedFileWriter.h"

namespace
{
// The level a damaged file belongs to: a later level's (Chapter00, Crowd)
// or the menu's.
std::string LevelOf(const std::string& file)
{
    if (file == "level2")
        return "Chapter00";
    if (file == "sharedassets8.assets")
        return "Crowd";
    if (file == "sharedassets3.assets")
        return "Chapter00";
    return "Menu";
}

// The play loads the level of the damaged file (a later level, then the
// menu; or the menu, from the first level). The intact run it is measured
// against skips that load, as a run that meets a missing level does: a
// level entered and left decides what the quit saves.
std::string PlayFor(const std::string& file, bool loadsDamagedLevel)
{
    const std::string level = LevelOf(file);
    const bool later = level != "Menu";
    const std::string load = "load-level " + level + "\n";
    return "wait 5\n" + (loadsDamagedLevel ? load : std::string()) + "wait 10\n" +
           (later ? "load-level Menu\nwait 5\n" : "");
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
// differ even between two intact ones), which the menu would not keep; a
// run that plays on saves what it played. Every other entry there was must
// still be there, unchanged.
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
        // A record's field list ("A^B^C") may gain the fields a newer save
        // writes; every field it held stays listed.
        const bool fieldList = entry.key.size() > 3 && entry.key.compare(entry.key.size() - 3, 3, "|f0") == 0;
        bool found = false;
        for (const PlayerPrefsFileEntry& now : saved)
        {
            if (now.key != entry.key || now.kind != entry.kind)
                continue;
            bool kept = now.text == entry.text;
            if (fieldList && !kept)
            {
                kept = true;
                const std::string fields = "^" + now.text + "^";
                std::stringstream old(entry.text);
                for (std::string field; std::getline(old, field, '^');)
                    kept = kept && fields.find("^" + field + "^") != std::string::npos;
            }
            found = found || kept;
        }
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

Damage SetByte(size_t offset, uint8_t value)
{
    return [offset, value](const std::string& bytes) {
        std::string damaged = bytes;
        if (offset < damaged.size())
            damaged[offset] = char(value);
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

// The damage keeps the file's time, as a failing disk does: the file is
// not newer than the digest list.
DataFolder Rewritten(Damage damage)
{
    return [damage](const std::string& data, const std::string& file) {
        LinkGameData(data);
        const std::string path = PathJoin(data, file);
        const std::string bytes = ReadFileBytes(path);
        ASSERT_FALSE(bytes.empty()) << path;
        const std::filesystem::file_time_type time = std::filesystem::last_write_time(path);
        ASSERT_EQ(unlink(path.c_str()), 0);
        WriteFileBytes(path, damage(bytes));
        std::filesystem::last_write_time(path, time);
    };
}

// The folder's digest list written anew for its files as they are, not
// through the link to the build's own list.
void Relist(const std::string& data)
{
    const std::string managed = PathJoin(data, "Managed");
    ASSERT_EQ(unlink(PathJoin(data, kGameFileDigestsPath).c_str()), 0);
    std::string error;
    ASSERT_TRUE(WriteGameFileDigests(data, managed, PathJoin(data, kGameFileDigestsPath), error)) << error;
}

// Damage the list does not see: the file's own checks refuse it.
DataFolder RewrittenAndRelisted(Damage damage)
{
    return [damage](const std::string& data, const std::string& file) {
        Rewritten(damage)(data, file);
        Relist(data);
    };
}

// The file's line taken out of the digest list.
void Unlisted(const std::string& data, const std::string& file)
{
    LinkGameData(data);
    const std::string list = PathJoin(data, kGameFileDigestsPath);
    std::string text = ReadFileBytes(list);
    ASSERT_EQ(unlink(list.c_str()), 0);
    const size_t at = text.find("  " + std::string(file) + "\n");
    ASSERT_NE(at, std::string::npos) << file;
    text.erase(at - 64, 64 + 2 + std::string(file).size() + 1);
    WriteFileBytes(list, text);
}

// The digest list's lines ended with CRLF, as a copy through some tools
// leaves them.
void ListWithCrlf(const std::string& data, const std::string&)
{
    LinkGameData(data);
    const std::string list = PathJoin(data, kGameFileDigestsPath);
    std::string text = ReadFileBytes(list);
    ASSERT_EQ(unlink(list.c_str()), 0);
    for (size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 2))
        text.insert(at, "\r");
    WriteFileBytes(list, text);
}

void Deleted(const std::string& data, const std::string& file)
{
    LinkGameData(data);
    ASSERT_EQ(unlink(PathJoin(data, file).c_str()), 0);
}

// No assembly at all in the file's place, listed with its digest: the
// runtime refuses the file without aborting, and the game plays without
// its scripts.
void ListedNotAnAssembly(const std::string& data, const std::string& file)
{
    LinkGameData(data);
    ASSERT_EQ(unlink(PathJoin(data, file).c_str()), 0);
    WriteFileBytes(PathJoin(data, file), "not an assembly\n");
    Relist(data);
}

// The game's scripts built for the test with a record constructor that
// fails, as a damaged method body does once the digests match, and the
// digest list written for them.
void RecordConstructorThrows(const std::string& data, const std::string& file)
{
    LinkGameData(data);
    ASSERT_EQ(unlink(PathJoin(data, file).c_str()), 0);
    WriteFileBytes(PathJoin(data, file), ReadFileBytes(NIVEX_THROWING_RECORD_ASSEMBLY));
    Relist(data);
}

// Other scripts in the file's place, newer than the list: the scripts were
// built again and the data was not.
void ScriptsNewerThanTheList(const std::string& data, const std::string& file)
{
    LinkGameData(data);
    const std::string path = PathJoin(data, file);
    ASSERT_EQ(unlink(path.c_str()), 0);
    WriteFileBytes(path, ReadFileBytes(NIVEX_THROWING_RECORD_ASSEMBLY));
    std::filesystem::last_write_time(
        path, std::filesystem::last_write_time(PathJoin(data, kGameFileDigestsPath)) + std::chrono::seconds(10));
}

// A file the list does not name, written where the build writes none.
void AddedUnlisted(const std::string& data, const std::string& file)
{
    LinkGameData(data);
    ASSERT_TRUE(CreateDirectoryRecursive(PathParentDirectory(PathJoin(data, file))));
    WriteFileBytes(PathJoin(data, file), "not of the build\n");
}

// The list with the file's line given twice: as it is, after a line with a
// wrong digest, or before one.
enum class SecondLine
{
    kSame,
    kWrongBefore,
    kWrongAfter,
};

DataFolder ListedTwice(SecondLine second)
{
    return [second](const std::string& data, const std::string& file) {
        LinkGameData(data);
        const std::string list = PathJoin(data, kGameFileDigestsPath);
        std::string text = ReadFileBytes(list);
        ASSERT_EQ(unlink(list.c_str()), 0);
        const size_t end = text.find("  " + std::string(file) + "\n");
        ASSERT_NE(end, std::string::npos) << file;
        const size_t at = end - 64;
        const std::string line = text.substr(at, 64 + 2 + std::string(file).size() + 1);
        std::string wrong = line;
        wrong[0] = wrong[0] == '0' ? '1' : '0';
        if (second == SecondLine::kSame)
            text += line;
        else if (second == SecondLine::kWrongBefore)
            text.insert(at, wrong);
        else
            text.insert(at + line.size(), wrong);
        WriteFileBytes(list, text);
    };
}

// The length of mainData's BuildSettings version string ("1.6.0", the last
// string of the object) made to run past the object: one letter more than
// the padding, the digest-list mark and the mark's padding that follow it,
// which a shorter string would take as letters of its own. Written with its
// digest and, where a row says, with the list gone (the mark, past the
// string, is not there to say whether one was needed).
DataFolder BuildSettingsVersionRunsPast(bool keepList)
{
    return [keepList](const std::string& data, const std::string& file) {
        LinkGameData(data);
        const std::string path = PathJoin(data, file);
        std::string bytes = ReadFileBytes(path);
        const std::string version = std::string("\x05\0\0\0", 4) + "1.6.0";
        const size_t at = bytes.find(version);
        ASSERT_NE(at, std::string::npos);
        ASSERT_EQ(bytes.find(version, at + 1), std::string::npos) << "one version string in mainData";
        bytes[at] = 5 + 3 + 4 + 1;
        ASSERT_EQ(unlink(path.c_str()), 0);
        WriteFileBytes(path, bytes);
        if (keepList)
            Relist(data);
        else
            ASSERT_EQ(unlink(PathJoin(data, kGameFileDigestsPath).c_str()), 0);
    };
}

// mainData written again by the tests' serialized-file writer, each object
// as the build stored it (the file comes out byte for byte the same) but
// its BuildSettings, cut by cutBytes of the 4 after m_Version: all 4, it
// ends at m_Version, as the level list's stored form does, without the
// digest list's mark and the mark's padding; fewer, the mark is cut short.
// The list is written anew for the file or, as a writer of that form alone
// leaves a folder, not there at all.
DataFolder BuildSettingsCutAfterVersion(size_t cutBytes, bool keepList)
{
    return [cutBytes, keepList](const std::string& data, const std::string& file) {
        LinkGameData(data);
        const std::string path = PathJoin(data, file);
        const std::string bytes = ReadFileBytes(path);
        SerializedFile stored;
        ASSERT_TRUE(stored.OpenFromFile(path, nullptr, nullptr, nullptr, kSerializedFileCacheBlockSize, 2, 0));
        SerializedFileWriter writer;
        writer.SetEngineVersion(stored.GetEngineVersion());
        writer.SetUserString(stored.GetUserString());
        for (const SerializedExternalRef& reference : stored.GetExternalRefs())
            writer.AddExternalRef(reference);
        std::vector<uint8_t> settings;
        for (const SerializedObjectInfo& info : stored.GetObjectTable())
        {
            const auto start = bytes.begin() + info.byteStart;
            std::vector<uint8_t> object(start, start + info.byteSize);
            if (info.localID == kBuildSettingsSlot + 1)
                settings = object;
            writer.AddRawObject(info.localID, info.classID, std::move(object), info.isDestroyed != 0);
        }
        const std::vector<uint8_t> same = writer.WriteToMemory();
        ASSERT_TRUE(std::string(same.begin(), same.end()) == bytes) << "mainData written again differs";
        const std::string end = std::string("\x05\0\0\0", 4) + "1.6.0" + std::string("\0\0\0\x01\0\0\0", 7);
        ASSERT_GE(settings.size(), end.size());
        ASSERT_EQ(std::string(settings.end() - long(end.size()), settings.end()), end);
        settings.resize(settings.size() - cutBytes);
        writer.AddRawObject(kBuildSettingsSlot + 1, BuildSettings::kClassID, settings);
        ASSERT_EQ(unlink(path.c_str()), 0);
        ASSERT_TRUE(writer.WriteToFile(path));
        if (keepList)
            Relist(data);
        else
            ASSERT_EQ(unlink(PathJoin(data, kGameFileDigestsPath).c_str()), 0);
    };
}

// The damaged file and another besides it written after the list (a copy
// that kept no times, a file changed by hand): an assembly newer than the
// list is not the scripts built again.
DataFolder RewrittenAfterTheListBeside(Damage damage, const char* other)
{
    return [damage, other](const std::string& data, const std::string& file) {
        LinkGameData(data);
        const auto later = std::filesystem::last_write_time(PathJoin(data, kGameFileDigestsPath)) +
                           std::chrono::seconds(10);
        for (const std::string& name : {std::string(file), std::string(other)})
        {
            const std::string path = PathJoin(data, name);
            const std::string bytes = ReadFileBytes(path);
            ASSERT_EQ(unlink(path.c_str()), 0);
            WriteFileBytes(path, name == file ? damage(bytes) : bytes);
            std::filesystem::last_write_time(path, later);
        }
    };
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
    // The row's own play (else the level of the file loaded and left): the
    // entries saved before are all kept, the play's own saves beside them.
    const char* play = nullptr;
    // Said nowhere in the run: a line that would name another file, or
    // another fault, than the row's.
    const char* notSaid = nullptr;
};

// Pat's saved progress: the current profile, with a record as the game
// saves it, and the screen the player keeps of an earlier run at this
// size (a game that loads saves the profile's choice before restoring it).
std::string PatsProgress(const std::string& folder)
{
    const std::string file = PathJoin(folder, "pats-prefs");
    {
        FilePrefsStore store;
        store.Open(file);
        store.SetValue("#profile|curr", kPlayerPrefsString, "Pat");
        store.SetValue("#plist|0", kPlayerPrefsString, "Pat");
        store.SetValue("Pat|Progress|0|f0", kPlayerPrefsString,
                       "profileName^completedStages^bonusPoints^language^musicOn");
        store.SetValue("Pat|Progress|0|f0|profileName", kPlayerPrefsString, "Pat");
        store.SetValue("Pat|Progress|0|f0|language", kPlayerPrefsString, "English");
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
    const std::string play = row.play != nullptr ? std::string(row.play) : PlayFor(row.file, true);
    // A damaged level is not entered: the intact run skips its load. Other
    // files leave the play as it is.
    const bool levelRefused = LevelOf(row.file) != "Menu" || std::string(row.file) == "level0" ||
                              std::string(row.file) == "sharedassets1.assets";
    const std::string preferences =
        row.fromPatsProgress ? PatsProgress(m_Folder) : IntactPreferences(PlayFor(row.file, !levelRefused));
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
    // A row without a line runs as an intact folder does.
    if (line.empty())
        EXPECT_EQ(CountOccurrences(run.output, "reinstall the game data"), 0u) << run.output;
    else
        EXPECT_EQ(CountOccurrences(run.output, line), 1u) << line << "\n" << run.output;
    if (row.notSaid != nullptr)
        EXPECT_EQ(CountOccurrences(run.output, row.notSaid), 0u) << row.notSaid << "\n" << run.output;
    // A file that cannot be used is named once, not once per object asked of it.
    EXPECT_EQ(CountOccurrences(run.output, "could not be loaded from the resource file"), 0u) << run.output;
    EXPECT_EQ(CrashReportsIn(m_Folder), "");
    const std::string after = ReadFileBytes(PathJoin(m_Folder, "prefs"));
    if (row.guestMadeAfresh || row.play != nullptr)
        ExpectEveryEntryKept(preferences, after);
    else
        EXPECT_TRUE(after == preferences) << "the preferences changed\nbefore:\n" << preferences << "\nafter:\n" << after;
    EXPECT_FALSE(FileExists(PathJoin(m_Folder, "prefs.corrupt")));
}

const char kLevel2Damaged[] = "The game file 'level2' is damaged (its digest does not match); reinstall the game data.";
const char kLevel0Damaged[] = "The game file 'level0' is damaged (its digest does not match); reinstall the game data.";
const char kLevel2Header[] = "The level file 'level2' is damaged: the header fails its check. The level is not loaded.";
const char kGameScripts[] = "Managed/Assembly-CSharp.dll";
const char kEngineScripts[] = "Managed/NivexEngine.dll";
const char kGameScriptsDamaged[] =
    "The game's script file Managed/Assembly-CSharp.dll is damaged or missing; reinstall the game data.";
const char kEngineScriptsDamaged[] =
    "The game's script file Managed/NivexEngine.dll is damaged or missing; reinstall the game data.";
const char kResources[] = "nivex default resources";
const char kBuildSettingsMarkCut[] = "The level file 'mainData' is damaged: its object 12 does not read: its read "
                                     "does not end at its byte size. The game cannot start.";

// Pat chooses Easy on Meadow Road from the main menu; Chapter00's file is
// gone, and the loading screen gives the menu back.
const char kEasyOnMeadowRoad[] = "wait 1\n"
                                 "load-level Menu\n"
                                 "wait-log /^Screen MainMenuScreen$/\n"
                                 "wait 2\n"
                                 "tap-style MenuPlay\n"
                                 "tap-text \"Meadow Road\"\n"
                                 "tap-text \"Easy\"\n"
                                 "tap-text \"OK\"\n"
                                 "wait-log /^Screen MainMenuScreen$/ max 300\n"
                                 "wait 5\n";

// Pat's record has the story off: after its opening picture the intro
// asks for the menu.
const char kMenuFromTheIntro[] = "wait 300\n"
                                 "expect-drawn \"The game's data is damaged: reinstall the game to play.\"\n";

INSTANTIATE_TEST_SUITE_P(
    Rows, DamagedGameDataTest,
    ::testing::Values(
        // Behind the digest list, the level's own checks (the file relisted).
        DamagedFileCase{"level2_byte_13352_relisted", "level2", RewrittenAndRelisted(InvertByte(13352)), 0,
                        "The level file 'level2' is damaged: GameObject 'Path' lists the Transform of Transform "
                        "'Pause'. The level is not loaded.",
                        false, true},
        DamagedFileCase{"level2_byte_13692_relisted", "level2", RewrittenAndRelisted(InvertByte(13692)), 0,
                        "The level file 'level2' is damaged: GameObject 'N04' lists MonoBehaviour 'Tutorial' as a "
                        "component of class 4. The level is not loaded.",
                        false, true},
        DamagedFileCase{"level2_byte_1444_relisted", "level2", RewrittenAndRelisted(InvertByte(1444)), 0,
                        "The level file 'level2' is damaged: the Transform of GameObject 'Backdrop' lists a child "
                        "of another parent. The level is not loaded.",
                        false, true},
        DamagedFileCase{"level2_byte_118_relisted", "level2", RewrittenAndRelisted(InvertByte(118)), 0,
                        "The level file 'level2' is damaged: its object 5 does not read: an element count exceeds "
                        "the bytes left. The level is not loaded.",
                        false, true},
        DamagedFileCase{"level2_cut_to_half_relisted", "level2", RewrittenAndRelisted(CutToHalf), 0, kLevel2Header,
                        false, true},
        // The digest list refuses what no check of the level's own sees:
        // the Field's box collider (object 21, bytes 980 to 1024), a script
        // reference of the menu (object 16, bytes 768 to 812), a mesh.
        DamagedFileCase{"level2_field_collider_byte_1015", "level2", Rewritten(InvertByte(1015)), 0, kLevel2Damaged,
                        false, true},
        DamagedFileCase{"level2_emptied", "level2", Rewritten(Emptied), 0, kLevel2Damaged, false, true},
        // The first level cannot leave for the menu; what it would save
        // (an autosave of it over Pat's) is not saved.
        DamagedFileCase{"level0_script_reference_byte_782", "level0", Rewritten(InvertByte(782)), 0, kLevel0Damaged,
                        false, true},
        DamagedFileCase{"level0_cut_to_half", "level0", Rewritten(CutToHalf), 0, kLevel0Damaged, false, true},
        DamagedFileCase{"level0_emptied", "level0", Rewritten(Emptied), 0, kLevel0Damaged, false, true},
        // Asked for by the intro, the refused menu leaves its page saying
        // why the game goes no further, in place of the loading text.
        DamagedFileCase{"level0_cut_asked_for_by_the_intro", "level0", Rewritten(CutToHalf), 0, kLevel0Damaged, false,
                        true, kMenuFromTheIntro},
        // The Crowd's mesh (bytes 12 to 12108 of the file) within its vertices.
        DamagedFileCase{"sharedassets8_mesh_byte_6000", "sharedassets8.assets", Rewritten(InvertByte(6000)), 0,
                        "The game file 'sharedassets8.assets' is damaged (its digest does not match); reinstall the "
                        "game data.",
                        false, true},
        // The first level's own objects (here the Main Camera's component
        // list, object 24 at bytes 1856 to 1943, naming object 229 for its
        // camera): PlayerLoadFirstLevel fails, and the game does not start.
        DamagedFileCase{"first_level_camera_link_byte_1880_relisted", "mainData", RewrittenAndRelisted(InvertByte(1880)),
                        1,
                        "The level file 'mainData' is damaged: the Camera of GameObject 'Main Camera' is not in that "
                        "game object's list. The level is not loaded."},
        DamagedFileCase{"mainData_emptied", "mainData", Rewritten(Emptied), 1,
                        "The game file 'mainData' is damaged (its digest does not match); reinstall the game data."},
        DamagedFileCase{"resources_cut_to_half", kResources, Rewritten(CutToHalf), 0,
                        "The game file 'nivex default resources' is damaged (its digest does not match); reinstall "
                        "the game data."},
        DamagedFileCase{"level2_deleted_easy_from_the_menu", "level2", Deleted, 0,
                        "The level file 'DATA/level2' of 'Chapter00' is missing; reinstall the game data.", false, true,
                        kEasyOnMeadowRoad},
        // The list itself.
        DamagedFileCase{"digests_deleted", kGameFileDigestsPath, Deleted, 1,
                        "The game's digest list Managed/digests is missing; reinstall the game data."},
        DamagedFileCase{"digests_with_crlf", kGameFileDigestsPath, ListWithCrlf, 0, ""},
        DamagedFileCase{"mscorlib_unlisted", "Managed/mscorlib.dll", Unlisted, 1,
                        "The game file 'Managed/mscorlib.dll' has no line in the digest list Managed/digests; "
                        "reinstall the game data."},
        DamagedFileCase{"level2_unlisted", "level2", Unlisted, 1,
                        "The game file 'level2' has no line in the digest list Managed/digests; reinstall the game "
                        "data."},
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
        DamagedFileCase{"class_library_flipped_seed_1", "Managed/mscorlib.dll", Rewritten(Flip16Bytes(1)), 1,
                        "The game's script file Managed/mscorlib.dll is damaged or missing; reinstall the game data."},
        DamagedFileCase{"game_scripts_newer_than_the_list", kGameScripts, ScriptsNewerThanTheList, 1,
                        "The game's script file Managed/Assembly-CSharp.dll does not match its digest: it is newer "
                        "than the digest list, so the data folder was not rebuilt after the scripts changed (run "
                        "`nivex-game-data build` again)."},
        // Saving is off for the run: the game that never loaded would be
        // saved over the player's progress.
        DamagedFileCase{"game_scripts_listed_not_an_assembly", kGameScripts, ListedNotAnAssembly, 0,
                        "The player preferences are not saved in this run: the game's script file "
                        "Managed/Assembly-CSharp.dll failed to load."},
        // The record restored under Pat's key cannot be made: the game
        // plays on a record that is not Pat's, and saving it would wipe
        // Pat's progress.
        DamagedFileCase{"game_scripts_record_constructor_throws", kGameScripts, RecordConstructorThrows, 0,
                        "The player preferences are not saved in this run: restoring Pat|Progress|0|f0 failed "
                        "with BadImageFormatException.",
                        false, true},
        // Every other file of the folder, at every depth, checked at the
        // start: the runtime's configuration files (a damaged one would
        // fail the scripts' library loads, named nowhere), the debug
        // symbols, the manifest, the constants.
        DamagedFileCase{"runtime_config_byte_40", "Managed/Nivex.config", Rewritten(InvertByte(40)), 1,
                        "The game file 'Managed/Nivex.config' is damaged (its digest does not match); reinstall the "
                        "game data."},
        DamagedFileCase{"mono_config_byte_40", "Managed/mono/config", Rewritten(InvertByte(40)), 1,
                        "The game file 'Managed/mono/config' is damaged (its digest does not match); reinstall the "
                        "game data."},
        DamagedFileCase{"engine_symbols_byte_100", "Managed/NivexEngine.dll.mdb", Rewritten(InvertByte(100)), 1,
                        "The game file 'Managed/NivexEngine.dll.mdb' is damaged (its digest does not match); "
                        "reinstall the game data."},
        DamagedFileCase{"build_manifest_byte_10", "build-manifest.json", Rewritten(InvertByte(10)), 1,
                        "The game file 'build-manifest.json' is damaged (its digest does not match); reinstall the "
                        "game data."},
        DamagedFileCase{"build_manifest_deleted", "build-manifest.json", Deleted, 1,
                        "The game file 'build-manifest.json' is missing; reinstall the game data."},
        // A deleted serialized file is refused as it is first opened: the
        // level whose shared assets are gone is not loaded.
        DamagedFileCase{"sharedassets3_deleted", "sharedassets3.assets", Deleted, 0,
                        "The game file 'sharedassets3.assets' is missing; reinstall the game data.", false, true,
                        nullptr, "could not be opened"},
        DamagedFileCase{"resources_deleted", kResources, Deleted, 0,
                        "The game file 'nivex default resources' is missing; reinstall the game data."},
        DamagedFileCase{"constants_deleted", "constants.json", Deleted, 1,
                        "The game file 'constants.json' is missing; reinstall the game data."},
        DamagedFileCase{"mono_config_deleted", "Managed/mono/config", Deleted, 1,
                        "The game file 'Managed/mono/config' is missing; reinstall the game data."},
        DamagedFileCase{"unlisted_in_managed_mono", "Managed/mono/extra", AddedUnlisted, 1,
                        "The game file 'Managed/mono/extra' has no line in the digest list Managed/digests; "
                        "reinstall the game data."},
        DamagedFileCase{"unlisted_two_folders_down", "more/deeper/extra", AddedUnlisted, 1,
                        "The game file 'more/deeper/extra' has no line in the digest list Managed/digests; "
                        "reinstall the game data."},
        // One file listed twice: the same line again, or a wrong digest
        // before or after the right one.
        DamagedFileCase{"level1_listed_twice", "level1", ListedTwice(SecondLine::kSame), 1,
                        "The game's digest list Managed/digests is damaged; reinstall the game data."},
        DamagedFileCase{"level1_listed_wrong_first", "level1", ListedTwice(SecondLine::kWrongBefore), 1,
                        "The game's digest list Managed/digests is damaged; reinstall the game data."},
        DamagedFileCase{"level1_listed_wrong_second", "level1", ListedTwice(SecondLine::kWrongAfter), 1,
                        "The game's digest list Managed/digests is damaged; reinstall the game data."},
        DamagedFileCase{"game_scripts_listed_wrong_second", kGameScripts, ListedTwice(SecondLine::kWrongAfter), 1,
                        "The game's digest list Managed/digests is damaged; reinstall the game data."},
        // A damaged assembly newer than the list, beside another file that
        // is too: the data was damaged, not left behind by the scripts.
        DamagedFileCase{"game_scripts_and_a_level_newer_than_the_list", kGameScripts,
                        RewrittenAfterTheListBeside(Flip16Bytes(1), "level3"), 1, kGameScriptsDamaged},
        // The menu's shared assets, named as themselves in every line.
        DamagedFileCase{"sharedassets1_byte_3000", "sharedassets1.assets", Rewritten(InvertByte(3000)), 0,
                        "The game file 'sharedassets1.assets' is damaged (its digest does not match); reinstall the "
                        "game data.",
                        false, true, nullptr, "'level0' is damaged"},
        // Behind the list, the menu's first texture's name (bytes 12 to 31,
        // its length 19) made 4 longer: the texture reads off its bytes, and
        // the shared assets are named damaged, the level not loaded.
        DamagedFileCase{"sharedassets1_texture_name_longer_relisted", "sharedassets1.assets",
                        RewrittenAndRelisted(SetByte(12, 23)), 0,
                        "The shared assets file 'sharedassets1.assets' of level 'level0' is damaged: its object",
                        false, true, nullptr, "The level file 'level0'"},
        // mainData's BuildSettings version string longer than the bytes
        // left: mainData is named damaged, whether or not the list is there
        // to say it is needed.
        DamagedFileCase{"build_settings_version_runs_past_relisted", "mainData", BuildSettingsVersionRunsPast(true), 1,
                        "The level file 'mainData' is damaged: its object 12 does not read: an element count exceeds "
                        "the bytes left. The game cannot start.",
                        false, false, nullptr, "digest list"},
        DamagedFileCase{"build_settings_version_runs_past_without_list", "mainData",
                        BuildSettingsVersionRunsPast(false), 1,
                        "The level file 'mainData' is damaged: its object 12 does not read: an element count exceeds "
                        "the bytes left. The game cannot start.",
                        false, false, nullptr, "digest list"},
        // Build settings that end at m_Version are whole, and need no digest
        // list: the folder plays as the build does.
        DamagedFileCase{"build_settings_ending_at_version_without_list", "mainData",
                        BuildSettingsCutAfterVersion(4, false), 0, "", false, false, nullptr, "is damaged"},
        DamagedFileCase{"build_settings_ending_at_version_relisted", "mainData", BuildSettingsCutAfterVersion(4, true),
                        0, "", false, false, nullptr, "is damaged"},
        // The mark cut to 1, 2 or 3 of its 4 bytes: one line, the level
        // file's, and no line of the read's own before it.
        DamagedFileCase{"build_settings_mark_cut_to_1_relisted", "mainData", BuildSettingsCutAfterVersion(3, true), 1,
                        kBuildSettingsMarkCut, false, false, nullptr, "is corrupted"},
        DamagedFileCase{"build_settings_mark_cut_to_2_relisted", "mainData", BuildSettingsCutAfterVersion(2, true), 1,
                        kBuildSettingsMarkCut, false, false, nullptr, "is corrupted"},
        DamagedFileCase{"build_settings_mark_cut_to_3_without_list", "mainData",
                        BuildSettingsCutAfterVersion(1, false), 1, kBuildSettingsMarkCut, false, false, nullptr,
                        "is corrupted"},
        DamagedFileCase{"empty_data_folder", "", EmptyFolder, 1, "   The data folder DATA holds no game (no mainData)"},
        DamagedFileCase{"file_as_data_folder", "", FileForFolder, 1, "   The data folder DATA is not a folder"}),
    [](const ::testing::TestParamInfo<DamagedFileCase>& info) { return std::string(info.param.name); });
} // namespace

namespace
{
// What a row puts at a game file's name in place of the file.
enum class SpecialFile
{
    kFifo,
    kDevZeroLink,
    kFolder,
    kSelfLink,
};

// The reason the refusal gives for each.
const char* ReasonFor(SpecialFile kind)
{
    switch (kind)
    {
        case SpecialFile::kFifo: return "it is a FIFO, not a regular file";
        case SpecialFile::kDevZeroLink: return "it is a character device, not a regular file";
        case SpecialFile::kFolder: return "it is a folder, not a regular file";
        case SpecialFile::kSelfLink: return "Too many levels of symbolic links";
    }
    return "";
}

const char* NameOf(SpecialFile kind)
{
    switch (kind)
    {
        case SpecialFile::kFifo: return "fifo";
        case SpecialFile::kDevZeroLink: return "dev_zero_link";
        case SpecialFile::kFolder: return "folder";
        case SpecialFile::kSelfLink: return "self_link";
    }
    return "";
}

// Every name the start reads: each listed file the start-up checks
// (everything but the levels and their shared assets, which are read as
// they load), the list itself, mainData, the first level's shared assets
// and the built-in resources. EveryNameTheStartReadsIsATableRow keeps the
// table and the build's list together.
const char* const kStartNames[] = {
    "Managed/Assembly-CSharp.dll",
    "Managed/Assembly-NivexScript.dll",
    "Managed/Mono.Security.dll",
    "Managed/Nivex.config",
    "Managed/NivexEngine.dll",
    "Managed/NivexEngine.dll.mdb",
    "Managed/System.Configuration.dll",
    "Managed/System.Core.dll",
    "Managed/System.Security.dll",
    "Managed/System.Xml.dll",
    "Managed/System.dll",
    "Managed/mono/config",
    "Managed/mscorlib.dll",
    "build-manifest.json",
    "constants.json",
    "Managed/digests",
    "mainData",
    "sharedassets0.assets",
    "nivex default resources",
};

// The line each name is refused with.
std::string RefusalFor(const std::string& name, const std::string& reason)
{
    if (name == kGameFileDigestsPath)
        return std::string("The game's digest list ") + kGameFileDigestsPath + " cannot be read: " + reason + ".";
    return DescribeUnreadableGameFile(name, reason);
}

// The player on dataFolder for a few frames, with folder/prefs; a run that
// would never end is ended by the generous bound of the command (and then
// reported as having died of a signal).
PlayerRun RunBriefly(const std::string& folder, const std::string& dataFolder, const std::string& extra = "")
{
    std::string output;
    const std::string command = "cd '" + folder + "' && XDG_DATA_HOME='" + PathJoin(folder, "xdg") +
                                "' timeout -s KILL 300 '" NIVEX_PLAYER_PATH "' --headless --size 480x320 --frames 3 --prefs '" +
                                PathJoin(folder, "prefs") + "' " + extra + " '" + dataFolder + "'";
    PlayerRun run;
    run.status = RunShellCommand(command, run.output);
    // The shell reports a signal's end as 128 and the signal's number.
    run.exited = run.status >= 0 && run.status < 128;
    return run;
}

class SpecialGameFileTest : public PlayerProcessFixture,
                            public ::testing::WithParamInterface<std::tuple<const char*, SpecialFile>>
{
protected:
    SpecialGameFileTest() : PlayerProcessFixture("special-game-file") {}
};

// A FIFO, a link to /dev/zero, a folder or a link to itself at a name the
// start reads: the start ends by itself (a FIFO is never waited on, the
// endless device never read), with one line naming the file and what is
// there, no signal, no crash report, the preferences as they were.
TEST_P(SpecialGameFileTest, IsRefusedByNameAtOnce)
{
    const std::string name = std::get<0>(GetParam());
    const SpecialFile kind = std::get<1>(GetParam());
    const std::string data = PathJoin(m_Folder, "GameData");
    LinkGameData(data);
    const std::string path = PathJoin(data, name);
    ASSERT_EQ(unlink(path.c_str()), 0) << path;
    switch (kind)
    {
        case SpecialFile::kFifo: ASSERT_EQ(mkfifo(path.c_str(), 0644), 0); break;
        case SpecialFile::kDevZeroLink: ASSERT_EQ(symlink("/dev/zero", path.c_str()), 0); break;
        case SpecialFile::kFolder: ASSERT_TRUE(CreateDirectory(path)); break;
        case SpecialFile::kSelfLink: ASSERT_EQ(symlink(path.c_str(), path.c_str()), 0); break;
    }
    const std::string preferences = PatsProgress(m_Folder);
    WriteFileBytes(PathJoin(m_Folder, "prefs"), preferences);

    const PlayerRun run = RunBriefly(m_Folder, data);
    EXPECT_TRUE(run.exited) << "died of a signal or never ended\n" << run.output;
    const std::string line = RefusalFor(name, ReasonFor(kind));
    EXPECT_EQ(CountOccurrences(run.output, line), 1u) << line << "\n" << run.output;
    // No other line calls it missing or damaged.
    EXPECT_EQ(CountOccurrences(run.output, name + "' is missing"), 0u) << run.output;
    EXPECT_EQ(CountOccurrences(run.output, name + " is missing"), 0u) << run.output;
    EXPECT_EQ(CountOccurrences(run.output, name + "' is damaged"), 0u) << run.output;
    EXPECT_EQ(CrashReportsIn(m_Folder), "");
    // A refused start leaves them byte for byte; the game that plays on
    // without its built-in resources keeps every entry there was.
    const std::string after = ReadFileBytes(PathJoin(m_Folder, "prefs"));
    if (run.status == 0)
        ExpectEveryEntryKept(preferences, after);
    else
        EXPECT_TRUE(after == preferences) << "the preferences changed";
}

INSTANTIATE_TEST_SUITE_P(
    Names, SpecialGameFileTest,
    ::testing::Combine(::testing::ValuesIn(kStartNames),
                       ::testing::Values(SpecialFile::kFifo, SpecialFile::kDevZeroLink, SpecialFile::kFolder,
                                         SpecialFile::kSelfLink)),
    [](const ::testing::TestParamInfo<std::tuple<const char*, SpecialFile>>& info) {
        std::string name = std::get<0>(info.param);
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return name + "_" + NameOf(std::get<1>(info.param));
    });

// The table holds every listed name the start checks: a file the build
// adds to Managed (or beside the constants) is a row of its own.
TEST(SpecialGameFileTable, EveryNameTheStartReadsIsATableRow)
{
    GameFileDigests digests;
    ASSERT_EQ(digests.Read(NIVEX_GAME_DATA_FOLDER), GameFileDigests::kListRead);
    const std::vector<std::string> rows(std::begin(kStartNames), std::end(kStartNames));
    for (const std::string& name : digests.ListedNames())
    {
        if (!IsSerializedGameFileName(name))
        {
            EXPECT_NE(std::find(rows.begin(), rows.end(), name), rows.end()) << name;
        }
    }
}
} // namespace

namespace
{
// A start that meets input it cannot take: each row lays out what the run
// is given (a data folder, a path, a file too large for its kind, a file
// another user cannot read) and names the one line that refuses it. The
// run ends by itself, dies of no signal, leaves no crash report and
// leaves the preferences as they were.
struct StartInput
{
    // The data folder's path and the options the run is given.
    std::string data;
    std::string options;
    // The run is made as another user than the files' owner.
    bool asAnotherUser = false;
    // The run may map no more than 4 GB: a file read whole beyond that
    // would end it.
    bool limitsAddressSpace = false;
};

struct StartRefusalCase
{
    const char* name;
    std::function<StartInput(const std::string& folder)> input;
    // Printed exactly once; DATA stands for the data folder's path, FOLDER
    // for the test's. Empty: the run plays (status 0) and says nothing of
    // the kind.
    const char* line;
    int status;
    // Printed nowhere: the other lines a refusal once brought with it.
    const char* notSaid = nullptr;
};

void PrintTo(const StartRefusalCase& row, std::ostream* out)
{
    *out << row.name;
}

std::string LinkedDataIn(const std::string& folder, const std::string& name)
{
    const std::string data = PathJoin(folder, name);
    LinkGameData(data);
    return data;
}

// The file written anew (never through the link) as a sparse file of
// 6 GB: larger than the address limit the row runs under.
void MakeSparse(const std::string& path)
{
    unlink(path.c_str());
    WriteFileBytes(path, "");
    std::filesystem::resize_file(path, uintmax_t(6) << 30);
}

// The file copied out of the link and made unreadable to all but root.
void MakeUnreadable(const std::string& path)
{
    const std::string bytes = ReadFileBytes(path);
    unlink(path.c_str());
    WriteFileBytes(path, bytes);
    chmod(path.c_str(), 0);
}

// The game's data, and an option naming a FIFO in the folder that no
// program reads: `option` is the option's text up to the path, quoted.
StartInput PipeWithoutReader(const std::string& folder, const std::string& option, const std::string& name)
{
    const std::string pipe = PathJoin(folder, name);
    mkfifo(pipe.c_str(), 0644);
    return StartInput{LinkedDataIn(folder, "GameData"), option + pipe + "'"};
}

StartInput PathOption(const std::string& folder, const std::string& option)
{
    const std::string odd = PathJoin(folder, "O\xff" "D");
    CreateDirectoryRecursive(odd);
    WriteFileBytes(PathJoin(odd, "p.play"), "wait 2\n");
    WriteFileBytes(PathJoin(odd, "touches.txt"), "0.1 0 began 10 10\n0.2 0 ended 10 10\n");
    std::string options = option;
    for (size_t at = options.find("ODD"); at != std::string::npos; at = options.find("ODD"))
        options.replace(at, 3, odd);
    return StartInput{NIVEX_GAME_DATA_FOLDER, options};
}

class StartRefusalTest : public PlayerProcessFixture, public ::testing::WithParamInterface<StartRefusalCase>
{
protected:
    StartRefusalTest() : PlayerProcessFixture("start-refusal") {}
};

TEST_P(StartRefusalTest, OneLineSaysWhy)
{
    const StartRefusalCase& row = GetParam();
    // Another user reaches the test's folder and writes its preferences.
    ASSERT_EQ(chmod(m_Folder.c_str(), 0777), 0);
    const StartInput input = row.input(m_Folder);
    if (HasFatalFailure())
        return;
    if (input.limitsAddressSpace)
        NIVEX_SKIP_ADDRESS_LIMITS_UNDER_ADDRESS_SANITIZER();
    const std::string preferences = PatsProgress(m_Folder);
    WriteFileBytes(PathJoin(m_Folder, "prefs"), preferences);
    chmod(PathJoin(m_Folder, "prefs").c_str(), 0666);
    std::string options = input.options;
    // As root, the run drops to nobody; any other user is not the owner
    // of a mode 000 file already.
    std::string prefix;
    if (input.asAnotherUser && geteuid() == 0)
        prefix = "setpriv --reuid=65534 --regid=65534 --clear-groups env HOME='" + m_Folder + "' ";
    if (input.limitsAddressSpace)
        prefix += "prlimit --as=4294967296 ";
    std::string output;
    const std::string command = "cd '" + m_Folder + "' && XDG_DATA_HOME='" + PathJoin(m_Folder, "xdg") + "' " +
                                prefix + "timeout -s KILL 300 " + NIVEX_PLAYER_PATH + " --headless --size 480x320 --frames 3 --prefs '" +
                                PathJoin(m_Folder, "prefs") + "' " + options + " '" + input.data + "'";
    // The shell reports a signal's end as 128 and the signal's number.
    const int status = RunShellCommand(command, output);
    EXPECT_TRUE(status >= 0 && status < 128) << "died of a signal or never ended\n" << output;
    EXPECT_EQ(status, row.status) << output;
    std::string line = row.line;
    if (line.find("DATA") != std::string::npos)
        line.replace(line.find("DATA"), 4, input.data);
    if (line.find("FOLDER") != std::string::npos)
        line.replace(line.find("FOLDER"), 6, m_Folder);
    if (!line.empty())
    {
        EXPECT_EQ(CountOccurrences(output, line), 1u) << line << "\n" << output;
    }
    if (row.notSaid != nullptr)
    {
        EXPECT_EQ(CountOccurrences(output, row.notSaid), 0u) << row.notSaid << "\n" << output;
    }
    EXPECT_EQ(CrashReportsIn(m_Folder), "");
    // A refused start leaves them byte for byte; a run that plays saves.
    if (row.status != 0)
    {
        EXPECT_TRUE(ReadFileBytes(PathJoin(m_Folder, "prefs")) == preferences) << "the preferences changed";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, StartRefusalTest,
    ::testing::Values(
        // A data folder named in a legacy encoding: byte 0xFF is no UTF-8,
        // and the script runtime's start would abort on it; 0xE9 it takes.
        StartRefusalCase{"data_folder_with_byte_ff",
                         [](const std::string& folder) {
                             return StartInput{LinkedDataIn(folder, "G\xff" "D"), ""};
                         },
                         "   The data folder DATA cannot be used: its path is not UTF-8 text, which the script "
                         "runtime needs (rename or move the folder)",
                         1, "Mono path"},
        StartRefusalCase{"data_folder_with_byte_fe",
                         [](const std::string& folder) {
                             return StartInput{LinkedDataIn(folder, "G\xfe" "D"), ""};
                         },
                         "   The data folder DATA cannot be used: its path is not UTF-8 text", 1},
        StartRefusalCase{"data_folder_with_byte_e9_plays",
                         [](const std::string& folder) {
                             return StartInput{LinkedDataIn(folder, "G\xe9" "D"), ""};
                         },
                         "", 0, "cannot be used"},
        // Every other path the player is given takes any byte.
        StartRefusalCase{"prefs_path_with_byte_ff",
                         [](const std::string& folder) { return PathOption(folder, "--prefs 'ODD/prefs'"); }, "",
                         0},
        StartRefusalCase{"play_and_shots_paths_with_byte_ff",
                         [](const std::string& folder) {
                             return PathOption(folder, "--play 'ODD/p.play' --shots 'ODD'");
                         },
                         "", 0},
        StartRefusalCase{"sound_file_screenshot_touches_and_record_paths_with_byte_ff",
                         [](const std::string& folder) {
                             return PathOption(folder, "--frame-time 0.0333 --sound-file 'ODD/out.wav' --screenshot "
                                                       "'2:ODD/shot.png' --touches 'ODD/touches.txt' "
                                                       "--social-record 'ODD/record.txt'");
                         },
                         "", 0},
        // A named pipe at a file the player writes, with no program reading
        // it: refused at once by name, never waited on for ever.
        StartRefusalCase{"social_record_at_a_pipe_without_reader",
                         [](const std::string& folder) {
                             return PipeWithoutReader(folder, "--social-record '", "record.fifo");
                         },
                         "The social record 'FOLDER/record.fifo' cannot be written: no program reads this pipe "
                         "(start the one that reads it first)",
                         1},
        StartRefusalCase{"screenshot_at_a_pipe_without_reader",
                         [](const std::string& folder) {
                             return PipeWithoutReader(folder, "--screenshot '2:", "shot.fifo");
                         },
                         "Cannot write the image file 'FOLDER/shot.fifo': no program reads this pipe (start the "
                         "one that reads it first)",
                         0, "Could not write the screenshot"},
        // A data path that cannot be followed says why, not that nothing
        // is there.
        StartRefusalCase{"data_folder_link_loop",
                         [](const std::string& folder) {
                             const std::string data = PathJoin(folder, "loop");
                             symlink(data.c_str(), data.c_str());
                             return StartInput{data, ""};
                         },
                         "   The data folder DATA cannot be opened: Too many levels of symbolic links", 1,
                         "does not exist"},
        StartRefusalCase{"data_folder_path_longer_than_path_max",
                         [](const std::string& folder) {
                             std::string data = folder;
                             while (data.size() <= 4096)
                                 data += "/" + std::string(200, 'n');
                             return StartInput{data, ""};
                         },
                         "   The data folder DATA cannot be opened: File name too long", 1, "does not exist"},
        // A game file another user may not read: Permission denied, once.
        StartRefusalCase{"main_data_unreadable",
                         [](const std::string& folder) {
                             const std::string data = LinkedDataIn(folder, "GameData");
                             MakeUnreadable(PathJoin(data, "mainData"));
                             return StartInput{data, "", true};
                         },
                         "The game file 'mainData' cannot be read: Permission denied.", 1, "intialization failed"},
        StartRefusalCase{"engine_scripts_unreadable",
                         [](const std::string& folder) {
                             const std::string data = LinkedDataIn(folder, "GameData");
                             MakeUnreadable(PathJoin(data, "Managed/NivexEngine.dll"));
                             return StartInput{data, "", true};
                         },
                         "The game file 'Managed/NivexEngine.dll' cannot be read: Permission denied.", 1,
                         "is damaged"},
        StartRefusalCase{"digest_list_unreadable",
                         [](const std::string& folder) {
                             const std::string data = LinkedDataIn(folder, "GameData");
                             MakeUnreadable(PathJoin(data, kGameFileDigestsPath));
                             return StartInput{data, "", true};
                         },
                         "The game's digest list Managed/digests cannot be read: Permission denied.", 1, "missing"},
        // Files larger than their kind can be, under an address limit that
        // would not hold them: refused unread, with the damaged-file line.
        StartRefusalCase{"digest_list_of_6_gb",
                         [](const std::string& folder) {
                             const std::string data = LinkedDataIn(folder, "GameData");
                             MakeSparse(PathJoin(data, kGameFileDigestsPath));
                             return StartInput{data, "", false, true};
                         },
                         "The game's digest list Managed/digests is damaged; reinstall the game data.", 1},
        // Without the digest list to refuse them by their digest first.
        StartRefusalCase{"constants_of_6_gb_for_a_play",
                         [](const std::string& folder) {
                             const std::string data = LinkedDataIn(folder, "GameData");
                             MakeSparse(PathJoin(data, "constants.json"));
                             unlink(PathJoin(data, kGameFileDigestsPath).c_str());
                             WriteFileBytes(PathJoin(folder, "p.play"), "wait 2\n");
                             return StartInput{data, "--play '" + PathJoin(folder, "p.play") + "'", false, true};
                         },
                         "The game file 'constants.json' is damaged (its digest does not match); reinstall the "
                         "game data.",
                         1},
        StartRefusalCase{"play_script_of_6_gb",
                         [](const std::string& folder) {
                             MakeSparse(PathJoin(folder, "big.play"));
                             return StartInput{NIVEX_GAME_DATA_FOLDER, "--play '" + PathJoin(folder, "big.play") + "'",
                                               false, true};
                         },
                         "play FOLDER/big.play: cannot read the play script: it is larger than 16777216 bytes", 1},
        StartRefusalCase{"touch_script_of_6_gb",
                         [](const std::string& folder) {
                             MakeSparse(PathJoin(folder, "touches.txt"));
                             return StartInput{NIVEX_GAME_DATA_FOLDER,
                                               "--touches '" + PathJoin(folder, "touches.txt") + "'", false, true};
                         },
                         "Could not read the touch script FOLDER/touches.txt: it is larger than 16777216 bytes", 1},
        StartRefusalCase{"play_script_fifo",
                         [](const std::string& folder) {
                             mkfifo(PathJoin(folder, "fifo.play").c_str(), 0644);
                             return StartInput{NIVEX_GAME_DATA_FOLDER, "--play '" + PathJoin(folder, "fifo.play") + "'"};
                         },
                         "play FOLDER/fifo.play: cannot read the play script: it is a FIFO, not a regular file", 1}),
    [](const ::testing::TestParamInfo<StartRefusalCase>& info) { return std::string(info.param.name); });
} // namespace
