// The player run with a C# script of the game that saves into the
// application's folders on a fresh user-data folder, from a data folder given
// by a relative path and named other than "Data".

#include <gtest/gtest.h>

#include <string>

#include "ScriptedPlayerFixture.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/PathNameUtility.h"

namespace
{
// Checks the application's folder paths from both sides of a process boundary. The script prints
// each path in square brackets, writes a small file into each folder whose path is not empty,
// prints "saved" and quits. The tests build a data folder, run the player on it, then take the
// paths out of the captured output and look for the files on disk. The data folder and its
// contents must be in place before the run.
const char* const kFolderScript = R"(
using System.IO;
using NivexEngine;

public class FolderProbe : MonoBehaviour
{
    void Start()
    {
        System.Console.WriteLine("data path [" + Application.dataPath + "]");
        System.Console.WriteLine("persistent [" + Application.persistentDataPath + "]");
        System.Console.WriteLine("cache [" + Application.temporaryCachePath + "]");
        if (Application.persistentDataPath != "")
            File.WriteAllText(Path.Combine(Application.persistentDataPath, "save.txt"), "progress");
        if (Application.temporaryCachePath != "")
            File.WriteAllText(Path.Combine(Application.temporaryCachePath, "cache.txt"), "cached");
        System.Console.WriteLine("saved");
        Application.Quit();
    }
}
)";

class PlayerFoldersEndToEndTest : public ScriptedPlayerFixture
{
protected:
    PlayerFoldersEndToEndTest() : ScriptedPlayerFixture("nivex-player-folders", "FolderProbe", kFolderScript) {}
};
} // namespace

TEST_F(PlayerFoldersEndToEndTest, AScriptSavesIntoTheApplicationFoldersOnAFreshMachine)
{
    std::string data = PathJoin(m_Folder, "Game Levels");
    CreateDirectory(data);
    ASSERT_TRUE(MakeManagedFolder(data));
    ASSERT_TRUE(WriteMainData(data));
    std::string userData = PathJoin(m_Folder, "xdg");
    // Proves the premise: with nothing here beforehand, a save found under this folder later means
    // the run made it.
    ASSERT_FALSE(DirectoryExists(userData));

    // The inner quotes keep the space in the folder's name from splitting the argument.
    PlayerRun run = Run("--headless --frames 10 --frame-time 0.02 './Game Levels'", m_Folder);
    EXPECT_EQ(run.status, 0) << run.output;
    // The script prints this after both writes, so an exception thrown by either would leave it
    // out.
    EXPECT_NE(run.output.find("saved\n"), std::string::npos) << run.output;
    // Leaving off the first letter matches both "Exception" and "exception".
    EXPECT_EQ(run.output.find("xception"), std::string::npos) << run.output;
    // The player was given './Game Levels', yet the script must see the full path.
    EXPECT_EQ(PrintedValue(run.output, "data path"), data);

    std::string persistent = PrintedValue(run.output, "persistent");
    std::string cache = PrintedValue(run.output, "cache");
    EXPECT_TRUE(PathStartsWithFolder(persistent, userData)) << persistent;
    EXPECT_EQ(cache, PathJoin(persistent, "Cache"));
    std::string saved, cached;
    EXPECT_TRUE(ReadStringFromFile(saved, PathJoin(persistent, "save.txt")));
    EXPECT_EQ(saved, "progress");
    EXPECT_TRUE(ReadStringFromFile(cached, PathJoin(cache, "cache.txt")));
    EXPECT_EQ(cached, "cached");
}

// A user-data folder that cannot be made answers "" instead of a path that
// does not exist.
TEST_F(PlayerFoldersEndToEndTest, FoldersThatCannotBeMadeAnswerEmpty)
{
    std::string data = PathJoin(m_Folder, "Data");
    CreateDirectory(data);
    ASSERT_TRUE(MakeManagedFolder(data));
    ASSERT_TRUE(WriteMainData(data));
    std::string blocker = WriteText("not-a-folder", "a file where the user-data folder should go");
    // No directory can be made beneath a regular file, so creation fails whatever the user's
    // permissions. Set before the run, so that the player inherits it.
    setenv("XDG_DATA_HOME", PathJoin(blocker, "xdg").c_str(), 1);

    PlayerRun run = Run("--headless --frames 10 --frame-time 0.02 '" + data + "'");
    EXPECT_EQ(run.status, 0) << run.output;
    // With both paths empty the script skips its writes, so this shows only that Start ran to its
    // end.
    EXPECT_NE(run.output.find("saved\n"), std::string::npos) << run.output;
    EXPECT_EQ(PrintedValue(run.output, "persistent"), "");
    EXPECT_EQ(PrintedValue(run.output, "cache"), "");
}
