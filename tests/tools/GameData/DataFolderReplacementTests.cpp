// The build replaces only a data folder it made: every --out that would
// remove or replace a folder of the user's is refused with one line naming
// it, and no file of the user's changes; a folder the builder made (and
// its own DATA.tmp and DATA.old) is replaced.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>

#include "Support/ShellCommand.h"
#include "tools/GameData/DataFolderReplacement.h"
#include "tools/GameData/GameDataToolRun.h"

namespace fs = std::filesystem;

namespace
{
const fs::path kTemplate = NIVEX_FIRST_GAME;

std::string Quoted(const fs::path& path)
{
    return "\"" + path.string() + "\"";
}

// Every file and folder below root, with each file's bytes (a folder's
// entry is empty): what a refused build must leave exactly as it was.
std::map<std::string, std::string> Snapshot(const fs::path& root)
{
    std::map<std::string, std::string> entries;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root))
    {
        const std::string name = entry.path().lexically_relative(root).generic_string();
        entries[name] = entry.is_symlink()            ? "-> " + fs::read_symlink(entry.path()).string()
                        : entry.is_regular_file()     ? ReadFile(entry.path())
                                                      : std::string("(folder)");
    }
    return entries;
}

// A user's folder: a game (its content, its scripts, a note of the user's
// beside them), a folder of the user's own files and a working folder.
fs::path UsersFolder(const std::string& name)
{
    const fs::path root = fs::current_path() / "data-folder-safety" / name;
    fs::remove_all(root);
    WriteFile(root / "my-game" / "content" / "global.jsonc", R"({"levels": ["t"]})");
    WriteFile(root / "my-game" / "content" / "scenes" / "t.jsonc",
              R"({"objects": [{"name": "A", "components": [{"script": "Mover"}]}]})");
    WriteFile(root / "my-game" / "scripts" / "Mover.cs",
              "using NivexEngine;\npublic class Mover : MonoBehaviour {}\n");
    WriteFile(root / "my-game" / "notes.txt", "the user's own notes\n");
    WriteFile(root / "documents" / "letter.txt", "Dear reader\n");
    WriteFile(root / "documents" / "pictures" / "cat.svg", "<svg/>\n");
    WriteFile(root / "work" / "inner" / "todo.txt", "build the game\n");
    return root;
}

// The one command on the user's game, run from workingFolder.
RunResult BuildInto(const fs::path& root, const std::string& out, const fs::path& workingFolder)
{
    RunResult result{-1, ""};
    result.status = RunShellCommand("cd " + Quoted(workingFolder) + " && \"" NIVEX_GAME_DATA_TOOL "\" build " +
                                        Quoted(root / "my-game" / "content") + " --scripts " +
                                        Quoted(root / "my-game" / "scripts") + " --out " + Quoted(out),
                                    result.output);
    return result;
}
} // namespace

TEST(DataFolderReplacementTest, AnOutThatIsNotTheBuildersOwnIsRefusedAndNothingIsTouched)
{
    struct Case
    {
        const char* name;
        std::string out;     // from the user's folder; "/" and "." as they are
        std::string working; // the builder's working folder, from the user's folder
        std::string folder;  // the folder the line names, from the user's folder
        std::string why;
        std::function<void(const fs::path&)> arrange = [](const fs::path&) {};
    };
    const Case cases[] = {
        {"the game's folder", "my-game", "work", "my-game", ": holds the content folder "},
        {"a folder of the user's files", "documents", "work", "documents",
         ": holds no build-manifest.json, so it is no data folder this builder wrote"},
        {"the content folder", "my-game/content", "work", "my-game/content", ": is the content folder"},
        {"inside the content folder", "my-game/content/data", "work", "my-game/content/data",
         ": lies inside the content folder "},
        {"the scripts folder", "my-game/scripts/", "work", "my-game/scripts", ": is the scripts folder"},
        {"the working folder", ".", "work/inner", "work/inner", ": is the working folder"},
        {"above the working folder", "work", "work/inner", "work", ": holds the working folder "},
        {"the root", "/", "work", "/", ": is the root folder"},
        {"a DATA.tmp of the user's", "my-game/data", "work", "my-game/data.tmp",
         ": holds no build-manifest.json",
         [](const fs::path& root) { WriteFile(root / "my-game" / "data.tmp" / "draft.txt", "a draft\n"); }},
        {"a DATA.old of the user's", "my-game/data", "work", "my-game/data.old",
         ": holds no build-manifest.json",
         [](const fs::path& root) { WriteFile(root / "my-game" / "data.old" / "backup.txt", "a backup\n"); }},
        {"a data folder holding a file of the user's", "my-game/data", "work", "my-game/data",
         ": holds saves/slot1, which no build writes",
         [](const fs::path& root) {
             WriteEarlierBuild(root / "my-game" / "data");
             WriteFile(root / "my-game" / "data" / "saves" / "slot1", "level 7\n");
         }},
        {"a data folder holding an assembly it did not build", "my-game/data", "work", "my-game/data",
         ": holds Managed/Assembly-Mine.dll, which no build writes",
         [](const fs::path& root) {
             WriteEarlierBuild(root / "my-game" / "data");
             WriteFile(root / "my-game" / "data" / "Managed" / "Assembly-Mine.dll", "mine");
         }},
        {"a data folder without its digest list", "my-game/data", "work", "my-game/data",
         ": has no readable Managed/digests",
         [](const fs::path& root) {
             WriteEarlierBuild(root / "my-game" / "data");
             fs::remove(root / "my-game" / "data" / "Managed" / "digests");
         }},
        {"a link to the user's folder", "my-game/data", "work", "my-game/data", ": is a symbolic link",
         [](const fs::path& root) { fs::create_directory_symlink(root / "documents", root / "my-game" / "data"); }},
        {"a file", "my-game/notes.txt", "work", "my-game/notes.txt", ": is not a folder"},
    };
    int index = 0;
    for (const Case& each : cases)
    {
        SCOPED_TRACE(each.name);
        const fs::path root = UsersFolder("refused-" + std::to_string(index++));
        each.arrange(root);
        const std::map<std::string, std::string> before = Snapshot(root);
        const std::string out = each.out == "/" || each.out == "." ? each.out : (root / each.out).string();
        const RunResult result = BuildInto(root, out, root / each.working);
        EXPECT_EQ(result.status, 1) << result.output;
        const std::string folder = each.folder == "/" ? each.folder : (root / each.folder).string();
        const std::vector<std::string> lines = Lines(result.output);
        ASSERT_EQ(lines.size(), 1u) << result.output;
        EXPECT_EQ(lines[0].rfind(folder + each.why, 0), 0u) << lines[0];
        EXPECT_EQ(Snapshot(root), before) << "a file of the user's changed, or one was added";
    }
}

// A folder that holds no file, then one the builder made, is replaced, and
// the builder's own leftovers (an interrupted build's DATA.tmp, an earlier
// DATA.old) go; the user's files beside it stay. --managed takes the old folder's own Managed, copied.
TEST(DataFolderReplacementTest, TheBuildersOwnFoldersAreReplaced)
{
    const fs::path root = UsersFolder("replaced");
    const fs::path data = root / "my-game" / "data";
    // Empty folders alone, as a build system makes them for the outputs it
    // declares before the builder first runs.
    fs::create_directories(data / "Managed" / "mono");
    RunResult built = BuildInto(root, data.string(), root / "work");
    ASSERT_EQ(built.status, 0) << built.output;
    ASSERT_TRUE(fs::is_regular_file(data / "Managed" / "Assembly-CSharp.dll"));
    const std::string assembly = ReadFile(data / "Managed" / "Assembly-CSharp.dll");

    // An interrupted build and an earlier build's folder, both the builder's.
    fs::copy(data, data.string() + ".old", fs::copy_options::recursive);
    WriteFile(data.string() + ".tmp/build-manifest.json", "{}\n");
    WriteFile(data.string() + ".tmp/Managed/NivexEngine.dll", ReadFile(data / "Managed" / "NivexEngine.dll"));
    WriteFile(data.string() + ".tmp/level3", "half written");
    const std::map<std::string, std::string> usersFiles = {
        {"my-game/notes.txt", ReadFile(root / "my-game" / "notes.txt")},
        {"documents/letter.txt", ReadFile(root / "documents" / "letter.txt")}};

    built = BuildInto(root, data.string(), root / "work");
    ASSERT_EQ(built.status, 0) << built.output;
    EXPECT_TRUE(fs::is_regular_file(data / "mainData"));
    EXPECT_FALSE(fs::exists(data.string() + ".tmp"));
    EXPECT_FALSE(fs::exists(data.string() + ".old"));

    const RunResult again =
        RunTool("build " + Quoted(root / "my-game" / "content") + " --managed " + Quoted(data / "Managed") +
                " --out " + Quoted(data));
    ASSERT_EQ(again.status, 0) << again.output;
    EXPECT_EQ(ReadFile(data / "Managed" / "Assembly-CSharp.dll"), assembly);
    EXPECT_TRUE(fs::is_regular_file(data / "Managed" / "mono" / "config"));
    EXPECT_NE(ReadFile(data / "Managed" / "digests").find("Managed/Assembly-CSharp.dll"), std::string::npos);
    for (const auto& [name, bytes] : usersFiles)
        EXPECT_EQ(ReadFile(root / name), bytes) << name;
}

// When the new folder cannot be put in place, the old one is moved back
// under its own name, and the line says so.
TEST(DataFolderReplacementTest, AFailedLastStepLeavesTheOldFolderUnderItsName)
{
    const fs::path root = fs::current_path() / "data-folder-safety" / "last-step";
    fs::remove_all(root);
    const fs::path data = root / "data";
    WriteEarlierBuild(data);
    const std::map<std::string, std::string> before = Snapshot(root);
    std::string error, notice;
    // A finished folder that is not there: the last rename fails.
    EXPECT_FALSE(ReplaceDataFolder((root / "gone.tmp").string(), data.string(), error, notice));
    EXPECT_EQ(error.rfind("cannot put " + (root / "gone.tmp").string() + " in place of " + data.string(), 0), 0u)
        << error;
    EXPECT_NE(error.find("the old data folder is kept as it was"), std::string::npos) << error;
    EXPECT_EQ(Snapshot(root), before);
}
