// The build replaces only a data folder it made: every --out that would
// remove or replace a folder of the user's is refused with one line naming
// it, and no file of the user's changes; a folder the builder made (and
// its own DATA.tmp and DATA.old) is replaced.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>

#include "Support/ShellCommand.h"
#include "Runtime/Utilities/FileLock.h"
#include "Runtime/Utilities/GameFileDigests.h"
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

// The one command on the user's game, run from workingFolder; with a
// script, the tests' build of the builder runs that script after the data
// is built and before the old folder is replaced.
RunResult BuildInto(const fs::path& root, const std::string& out, const fs::path& workingFolder,
                    const fs::path& duringBuild = {})
{
    RunResult result{-1, ""};
    const std::string step =
        duringBuild.empty() ? "" : "NIVEX_GAME_DATA_TEST_BEFORE_REPLACING=" + Quoted("sh " + duringBuild.string()) + " ";
    const std::string builder = duringBuild.empty() ? NIVEX_GAME_DATA_TOOL : NIVEX_TEST_HOOKS_GAME_DATA_TOOL;
    result.status = RunShellCommand("cd " + Quoted(workingFolder) + " && " + step + Quoted(builder) + " build " +
                                        Quoted(root / "my-game" / "content") + " --scripts " +
                                        Quoted(root / "my-game" / "scripts") + " --out " + Quoted(out),
                                    result.output);
    return result;
}

// The builder's lines that name the folder where it kept files.
std::vector<std::string> KeptLines(const std::string& output, const fs::path& kept)
{
    std::vector<std::string> found;
    for (const std::string& line : Lines(output))
    {
        if (line.rfind(kept.string() + ": ", 0) == 0)
            found.push_back(line);
    }
    return found;
}

// A data folder built for real, whose digest list matches its files, made
// once for the test (tests may run side by side, each its own process).
const fs::path& RealEarlierBuild()
{
    static const fs::path data = [] {
        const fs::path root =
            UsersFolder(std::string("earlier-build-") + testing::UnitTest::GetInstance()->current_test_info()->name());
        const RunResult built = BuildInto(root, (root / "data").string(), root / "work");
        EXPECT_EQ(built.status, 0) << built.output;
        return root / "data";
    }();
    return data;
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

    // An interrupted build (stopped as it wrote its list: every file a
    // build writes, one half written) and an earlier build's folder, both
    // the builder's.
    fs::copy(data, data.string() + ".old", fs::copy_options::recursive);
    fs::copy(data, data.string() + ".tmp", fs::copy_options::recursive);
    fs::rename(data.string() + ".tmp/Managed/digests", data.string() + ".tmp/Managed/digests.tmp");
    WriteFile(data.string() + ".tmp/level3", "half written");
    const std::map<std::string, std::string> usersFiles = {
        {"my-game/notes.txt", ReadFile(root / "my-game" / "notes.txt")},
        {"documents/letter.txt", ReadFile(root / "documents" / "letter.txt")}};

    built = BuildInto(root, data.string(), root / "work");
    ASSERT_EQ(built.status, 0) << built.output;
    EXPECT_TRUE(fs::is_regular_file(data / "mainData"));
    EXPECT_FALSE(fs::exists(data.string() + ".tmp"));
    EXPECT_FALSE(fs::exists(data.string() + ".old"));
    EXPECT_FALSE(fs::exists(data.string() + ".kept")) << "a file the builder wrote was taken for the user's";
    EXPECT_FALSE(fs::exists(data.string() + ".lock"));
    EXPECT_TRUE(KeptLines(built.output, data.string() + ".kept").empty()) << built.output;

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

// A data folder in folders that do not exist yet: they are made, and the
// lock beside it is gone once the build ends.
TEST(DataFolderReplacementTest, AFolderInFoldersNotMadeYetIsMade)
{
    const fs::path root = UsersFolder("new-parents");
    const fs::path data = root / "out" / "games" / "data";
    const RunResult built = BuildInto(root, data.string(), root / "work");
    EXPECT_EQ(built.status, 0) << built.output;
    EXPECT_TRUE(fs::is_regular_file(data / "mainData"));
    EXPECT_EQ(std::distance(fs::directory_iterator(data.parent_path()), fs::directory_iterator()), 1);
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
    std::string error;
    std::vector<std::string> notices;
    // A finished folder that is not there: the last rename fails.
    EXPECT_FALSE(ReplaceDataFolder((root / "gone.tmp").string(), data.string(), error, notices));
    EXPECT_EQ(error.rfind("cannot put " + (root / "gone.tmp").string() + " in place of " + data.string(), 0), 0u)
        << error;
    EXPECT_NE(error.find("the old data folder is kept as it was"), std::string::npos) << error;
    EXPECT_EQ(Snapshot(root), before);
}

// The old folder is checked file by file when it is replaced, against its
// own digest list: a file the list does not name, or names with another
// digest, is the user's, whenever it came; it stays, moved with its folders
// into DATA.kept, and one line names that folder and the file. The build
// itself succeeds: the new data folder is whole and in place.
TEST(DataFolderReplacementTest, FilesOfTheUsersInTheOldFolderAreKeptWhenItIsReplaced)
{
    struct Case
    {
        const char* name;
        // Run on the old data folder before the build starts.
        std::function<void(const fs::path&)> before;
        // A shell step run on it after the data is built, before it is replaced.
        std::string during;
        std::map<std::string, std::string> usersFiles; // kept, with these bytes
        std::string why;
    };
    const Case cases[] = {
        {"the user's own files beside a manifest and list copied from another build",
         [](const fs::path& data) {
             const fs::path other = data.parent_path() / "other-build";
             WriteFile(other / "mainData", "another game's levels");
             WriteFile(other / "level0", "another game's first level");
             WriteFile(other / "build-manifest.json", "{}\n");
             fs::create_directories(other / "Managed");
             std::string error;
             ASSERT_TRUE(WriteGameFileDigests(other.string(), (other / "Managed").string(),
                                              (other / "Managed" / "digests").string(), error))
                 << error;
             fs::remove_all(data);
             WriteFile(data / "mainData", "my own notes, named as I like\n");
             WriteFile(data / "level0", "my first level, drawn by hand\n");
             fs::copy_file(other / "build-manifest.json", data / "build-manifest.json");
             fs::create_directories(data / "Managed");
             fs::copy_file(other / "Managed" / "digests", data / "Managed" / "digests");
         },
         "",
         {{"mainData", "my own notes, named as I like\n"}, {"level0", "my first level, drawn by hand\n"}},
         "mainData (changed since it was built)"},
        {"a file of an earlier build changed by hand before the build",
         [](const fs::path& data) { WriteFile(data / "constants.json", "{\"tuned\": \"by hand\"}\n"); }, "",
         {{"constants.json", "{\"tuned\": \"by hand\"}\n"}}, "constants.json (changed since it was built)"},
        {"a file added at depth while the data is built", [](const fs::path&) {},
         "mkdir -p \"$DATA/saves/2026\" && printf 'level 7\\n' > \"$DATA/saves/2026/slot1\"",
         {{"saves/2026/slot1", "level 7\n"}}, "saves/2026/slot1 (named in no digest list)"},
        {"a file of the earlier build rewritten while the data is built", [](const fs::path&) {},
         "printf 'patched\\n' > \"$DATA/Managed/Assembly-CSharp.dll\"",
         {{"Managed/Assembly-CSharp.dll", "patched\n"}}, "Managed/Assembly-CSharp.dll (changed since it was built)"},
        {"a link put in while the data is built", [](const fs::path&) {}, "ln -s /etc/hostname \"$DATA/link\"",
         {}, "link (not a plain file)"},
    };
    int index = 0;
    for (const Case& each : cases)
    {
        SCOPED_TRACE(each.name);
        const fs::path root = UsersFolder("kept-" + std::to_string(index++));
        const fs::path data = root / "data";
        fs::copy(RealEarlierBuild(), data, fs::copy_options::recursive);
        each.before(data);
        fs::path during;
        if (!each.during.empty())
        {
            during = root / "during-build.sh";
            WriteFile(during, "DATA=" + Quoted(data) + "\n" + each.during + "\n");
        }
        const RunResult built = BuildInto(root, data.string(), root / "work", during);
        EXPECT_EQ(built.status, 0) << built.output;

        const fs::path kept = data.string() + ".kept";
        const std::vector<std::string> lines = KeptLines(built.output, kept);
        ASSERT_EQ(lines.size(), 1u) << built.output;
        EXPECT_NE(lines[0].find("the files of the old data folder " + data.string() +
                                " that this builder did not write are kept here"),
                  std::string::npos)
            << lines[0];
        EXPECT_NE(lines[0].find(each.why), std::string::npos) << lines[0];
        for (const auto& [name, bytes] : each.usersFiles)
        {
            EXPECT_EQ(ReadFile(kept / name), bytes) << name;
            EXPECT_NE(lines[0].find(name), std::string::npos) << name << ": " << lines[0];
        }
        // Only what is not the builder's was kept; the new folder is a whole build.
        EXPECT_FALSE(fs::exists(kept / "Managed" / "NivexEngine.dll"));
        EXPECT_FALSE(fs::exists(kept / "build-manifest.json"));
        EXPECT_FALSE(fs::exists(data.string() + ".old"));
        EXPECT_NE(ReadFile(data / "mainData"), ReadFile(kept / "mainData"));
        GameFileDigests list;
        ASSERT_EQ(list.Read(data.string()), GameFileDigests::kListRead);
        std::string unlisted;
        EXPECT_FALSE(list.FindUnlistedFile(unlisted)) << unlisted;
        for (const std::string& name : list.ListedNames())
            EXPECT_EQ(list.Check(name), GameFileDigests::kDigestMatches) << name;
    }
}

// A kept folder already there is never replaced: the next takes DATA.kept-2.
TEST(DataFolderReplacementTest, AnEarlierKeptFolderStaysAsItIs)
{
    const fs::path root = UsersFolder("kept-twice");
    const fs::path data = root / "data";
    fs::copy(RealEarlierBuild(), data, fs::copy_options::recursive);
    WriteFile(data.string() + ".kept/saves/slot1", "kept the first time\n");
    fs::create_directories(data.string() + ".kept-2"); // empty, yet not free
    WriteFile(data / "constants.json", "kept the second time\n");
    const RunResult built = BuildInto(root, data.string(), root / "work");
    EXPECT_EQ(built.status, 0) << built.output;
    EXPECT_EQ(ReadFile(data.string() + ".kept/saves/slot1"), "kept the first time\n");
    EXPECT_TRUE(fs::is_empty(data.string() + ".kept-2"));
    EXPECT_EQ(ReadFile(data.string() + ".kept-3/constants.json"), "kept the second time\n");
    EXPECT_EQ(KeptLines(built.output, data.string() + ".kept-3").size(), 1u) << built.output;
}

// While a build into DATA runs, a second one into DATA is refused by the
// lock beside it and changes nothing, while a build into a folder beside
// DATA (a second game in the same build tree) runs. A file of the user's
// that happens to bear the lock's name serves as the lock and stays.
TEST(DataFolderReplacementTest, ASecondBuildIntoTheSameFolderIsRefusedWhileOneRuns)
{
    const fs::path root = UsersFolder("two-builds");
    const fs::path data = root / "data", beside = root / "other-data";
    fs::copy(RealEarlierBuild(), data, fs::copy_options::recursive);
    WriteFile(data.string() + ".lock", "my own lock notes\n");
    const std::string build = "\"" NIVEX_GAME_DATA_TOOL "\" build " + Quoted(root / "my-game" / "content") +
                              " --scripts " + Quoted(root / "my-game" / "scripts") + " --out ";
    WriteFile(root / "during-build.sh",
              build + Quoted(data) + " > " +
                  Quoted(root / "second.out") + " 2>&1; echo $? > " + Quoted(root / "second.status") + "\n" +
                  build + Quoted(beside) + " > " + Quoted(root / "beside.out") + " 2>&1; echo $? > " +
                  Quoted(root / "beside.status") + "\n");
    const RunResult first = BuildInto(root, data.string(), root / "work", root / "during-build.sh");
    EXPECT_EQ(first.status, 0) << first.output;

    EXPECT_EQ(ReadFile(root / "second.status"), "1\n");
    const std::vector<std::string> lines = Lines(ReadFile(root / "second.out"));
    ASSERT_EQ(lines.size(), 1u) << ReadFile(root / "second.out");
    EXPECT_EQ(lines[0], data.string() + ".lock: another build into " + data.string() +
                            " runs (it holds this file); this one stops and changes nothing");
    EXPECT_EQ(ReadFile(root / "beside.status"), "0\n") << ReadFile(root / "beside.out");
    EXPECT_TRUE(fs::is_regular_file(beside / "mainData"));
    EXPECT_EQ(ReadFile(data.string() + ".lock"), "my own lock notes\n");
    EXPECT_FALSE(fs::exists(data.string() + ".kept"));
    EXPECT_FALSE(fs::exists(data.string() + ".old"));
    EXPECT_FALSE(fs::exists(data.string() + ".tmp"));
}

// The lock is taken before what the folders hold is looked at: while
// another build holds it, DATA.old may be half removed and DATA.tmp half
// written, and a second build says that another build runs, not what it
// would have found in them. A place no build may use is still refused
// before any lock is made beside it.
TEST(DataFolderReplacementTest, ASecondBuildSaysTheLockBeforeWhatTheFoldersHold)
{
    const fs::path root = UsersFolder("lock-first");
    const fs::path data = root / "data";
    fs::copy(RealEarlierBuild(), data, fs::copy_options::recursive);
    // The first build's old folder as it removes it: the digest list gone first.
    fs::copy(RealEarlierBuild(), data.string() + ".old", fs::copy_options::recursive);
    fs::remove(data.string() + ".old/" + kGameFileDigestsPath);
    const int held = open((data.string() + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(held, 0);
    ASSERT_TRUE(LockWholeFileNow(held));
    const std::map<std::string, std::string> before = Snapshot(root);

    const RunResult refused = BuildInto(root, data.string(), root / "work");
    close(held);
    EXPECT_EQ(refused.status, 1) << refused.output;
    EXPECT_EQ(Lines(refused.output), std::vector<std::string>{data.string() + ".lock: another build into " +
                                                              data.string() +
                                                              " runs (it holds this file); this one stops and "
                                                              "changes nothing"});
    EXPECT_TRUE(Snapshot(root) == before) << "a file changed";

    // With nobody holding it, the same old folder is the refusal's.
    const RunResult unlocked = BuildInto(root, data.string(), root / "work");
    EXPECT_EQ(unlocked.status, 1) << unlocked.output;
    ASSERT_EQ(Lines(unlocked.output).size(), 1u) << unlocked.output;
    EXPECT_EQ(Lines(unlocked.output)[0].rfind(data.string() + ".old: has no readable", 0), 0u) << unlocked.output;

    // The content folder as --out: refused, and no lock file made inside it.
    const RunResult inside = BuildInto(root, (root / "my-game" / "content" / "data").string(), root / "work");
    EXPECT_EQ(inside.status, 1) << inside.output;
    EXPECT_FALSE(fs::exists(root / "my-game" / "content" / "data.lock"));
}
