// The one command that builds a game, as a new engine user runs it: the
// template's content and scripts in, a data folder the player runs out;
// bad input stops it with its lines and keeps the old folder whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <set>
#include <tuple>

#include <sys/stat.h>

#include <nlohmann/json.hpp>

#include "Runtime/Utilities/Sha256.h"
#include "tools/GameData/EngineEnumFields.h"
#include "tools/GameData/GameDataToolRun.h"

namespace fs = std::filesystem;

namespace
{
const fs::path kTemplate = NIVEX_FIRST_GAME;

std::string Quoted(const fs::path& path)
{
    return "\"" + path.string() + "\"";
}

// An output folder that holds an earlier build: a file at its top and one in
// its Managed folder.
fs::path OldOutputFolder(const std::string& name)
{
    const fs::path out = fs::current_path() / "build-command" / (name + "-out");
    fs::remove_all(out);
    fs::remove_all(out.string() + ".tmp");
    WriteEarlierBuild(out);
    return out;
}

void ExpectOldFolderKept(const fs::path& out)
{
    EXPECT_EQ(ReadFile(out / "mainData"), "old");
    EXPECT_EQ(ReadFile(out / "Managed" / "Assembly-CSharp.dll"), "old assembly");
    EXPECT_FALSE(fs::exists(out.string() + ".tmp"));
}

// A game of one level "t" holding the given objects, without constants and
// without an assembly list; its scripts in "scripts".
fs::path SmallGame(const std::string& name, const std::string& objects, const std::string& globalMembers = "")
{
    const fs::path folder = fs::current_path() / "build-command" / name;
    fs::remove_all(folder);
    WriteFile(folder / "content" / "global.jsonc", "{\"levels\": [\"t\"]" + globalMembers + "}");
    WriteFile(folder / "content" / "scenes" / "t.jsonc", "{\"objects\": " + objects + "}");
    return folder;
}

bool HasLineContaining(const std::string& output, const std::string& part)
{
    const std::vector<std::string> lines = Lines(output);
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& line) { return line.find(part) != std::string::npos; });
}
} // namespace

// The template builds with the one command: no constants file, no assembly
// list, built-in references without --resources. The folder holds what the
// player needs, and the assembly list was made with the placeholder the
// player skips.
TEST(GameBuildCommandTest, TheTemplateBuildsIntoAFolderThePlayerRuns)
{
    ASSERT_FALSE(fs::exists(kTemplate / "content" / "constants.jsonc"));
    const fs::path out = OldOutputFolder("template");
    const RunResult built = RunTool("build " + Quoted(kTemplate / "content") + " --scripts " +
                                    Quoted(kTemplate / "scripts") + " --out " + Quoted(out));
    ASSERT_EQ(built.status, 0) << built.output;
    for (const char* file : {"mainData", "level0", "nivex default resources", "Managed/Assembly-CSharp.dll",
                             "Managed/NivexEngine.dll", "Managed/mscorlib.dll", "Managed/System.Core.dll",
                             "Managed/mono/config", "Managed/Nivex.config", "Managed/digests"})
        EXPECT_TRUE(fs::is_regular_file(out / file)) << file;
    EXPECT_FALSE(fs::exists(out.string() + ".tmp"));
    // The digest list names every file the build wrote, at every depth (the
    // runtime's configuration and the debug symbols among them), each once
    // with its digest, and nothing else.
    std::vector<std::string> written, listed;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(out))
        if (entry.is_regular_file() && entry.path() != out / "Managed" / "digests")
        {
            const std::string name = entry.path().lexically_relative(out).generic_string();
            std::string hex, error;
            ASSERT_TRUE(Sha256HexOfFile(entry.path().string(), hex, error)) << error;
            written.push_back(hex + "  " + name);
        }
    std::sort(written.begin(), written.end(), [](const std::string& a, const std::string& b) {
        return a.substr(66) < b.substr(66);
    });
    listed = Lines(ReadFile(out / "Managed" / "digests"));
    EXPECT_EQ(listed, written);
    for (const char* file : {"Managed/mono/config", "Managed/Nivex.config", "Managed/NivexEngine.dll.mdb",
                             "build-manifest.json", "Managed/Assembly-CSharp.dll"})
        EXPECT_TRUE(std::any_of(listed.begin(), listed.end(),
                                [&](const std::string& line) { return line.substr(66) == file; }))
            << file;

    const RunResult dumped = RunTool("dump " + Quoted(out / "mainData") + " --data " + Quoted(out));
    ASSERT_EQ(dumped.status, 0) << dumped.output;
    EXPECT_NE(dumped.output.find(R"("NivexEngine.dll",
          "",
          "Assembly-CSharp.dll")"),
              std::string::npos)
        << "the assemblies are listed with the placeholder at index 1";
    // The cube's built-in material falls back to the built-in VertexLit,
    // which the player finds by name.
    EXPECT_NE(dumped.output.find("\"VertexLit\""), std::string::npos);
}

// Each bad input: its one line (or the compiler's own), status 1, and the
// old folder as it was.
TEST(GameBuildCommandTest, BadInputStopsTheBuildAndKeepsTheOldFolder)
{
    const std::string objects = R"([{"name": "A", "components": [{"script": "Mover"}]}])";
    struct Case
    {
        const char* name;
        std::vector<std::pair<std::string, std::string>> scripts;
        std::string globalMembers;
        std::string expected;
    };
    const std::string mover = "using NivexEngine;\npublic class Mover : MonoBehaviour {}\n";
    const Case cases[] = {
        {"missing-folder", {}, "", "no scripts folder"},
        {"no-scripts", {{"notes.txt", "none"}}, "", "no script (*.cs) in the scripts folder"},
        {"compile-error", {{"Mover.cs", "using NivexEngine;\npublic class Mover : MonoBehaviour\n{\n  int x = ;\n}\n"}},
         "", "Mover.cs(4,10): error CS1525"},
        {"one-class-twice", {{"Mover.cs", mover}, {"deep/Again.cs", mover}}, "", "error CS0101"},
        {"assembly-not-built", {{"Mover.cs", mover}},
         R"(, "assemblies": ["NivexEngine.dll", "", "Assembly-CSharp.dll", "Assembly-Extra.dll"])",
         "global.jsonc: /assemblies: Assembly-Extra.dll is not in the data folder's Managed (built: NivexEngine.dll, "
         "Assembly-CSharp.dll)"},
        {"assembly-at-the-placeholder", {{"Mover.cs", mover}}, R"(, "assemblies": ["NivexEngine.dll", "Assembly-CSharp.dll"])",
         "global.jsonc: /assemblies: Assembly-CSharp.dll stands at index 1, which the player never loads"},
        {"unknown-rules", {{"Mover.cs", mover}}, R"(, "contentRules": "towers")",
         "global.jsonc: /contentRules: no rules named \"towers\""},
        // Names that reach a file through another path than the Managed
        // folder's own name of it: each names a file that is there.
        {"assembly-name-climbs-out", {{"Mover.cs", mover}},
         R"(, "assemblies": ["NivexEngine.dll", "", "../Managed/Assembly-CSharp.dll"])",
         "global.jsonc: /assemblies: ../Managed/Assembly-CSharp.dll: an assembly is named by its file name in the data "
         "folder's Managed, without \"/\", \"\\\" or \"..\""},
        {"assembly-name-with-a-slash", {{"Mover.cs", mover}},
         R"(, "assemblies": ["NivexEngine.dll", "", "./Assembly-CSharp.dll"])",
         "global.jsonc: /assemblies: ./Assembly-CSharp.dll: an assembly is named by its file name"},
        {"assembly-name-with-a-backslash", {{"Mover.cs", mover}},
         R"(, "assemblies": ["NivexEngine.dll", "", "Assembly\\CSharp.dll"])",
         "global.jsonc: /assemblies: Assembly\\CSharp.dll: an assembly is named by its file name"},
    };
    for (const Case& each : cases)
    {
        SCOPED_TRACE(each.name);
        const fs::path game = SmallGame(each.name, objects, each.globalMembers);
        if (each.scripts.empty())
            fs::remove_all(game / "scripts");
        for (const auto& [file, text] : each.scripts)
            WriteFile(game / "scripts" / file, text);
        const fs::path out = OldOutputFolder(each.name);
        const RunResult result = RunTool("build " + Quoted(game / "content") + " --scripts " +
                                         Quoted(game / "scripts") + " --out " + Quoted(out));
        EXPECT_EQ(result.status, 1) << result.output;
        EXPECT_TRUE(HasLineContaining(result.output, each.expected)) << result.output;
        // The builder's own faults are one line; the compiler's are its own.
        if (each.expected.find("error CS") == std::string::npos)
        {
            EXPECT_EQ(Lines(result.output).size(), 1u) << result.output;
        }
        ExpectOldFolderKept(out);
    }
}

// A "builtin:" reference is taken only when the resources file holds that
// name as that class: the engine knows names the file lacks (Plane.fbx),
// and the player draws nothing for them. Fields, a material's shader and
// its textures all go through the one check.
TEST(GameBuildCommandTest, BuiltinReferencesNeedTheirNameAndClassInTheResourcesFile)
{
    const fs::path resources = fs::path(NIVEX_GAME_DATA_FOLDER) / "nivex default resources";
    const std::string file = "the built-in resources file " + resources.string() + " holds ";
    const std::string list = " (its names: the built-in resources of docs/CONTENT-FORMAT.md)";
    const auto meshObject = [](const std::string& mesh) {
        return R"([{"name": "A", "components": [{"class": "MeshFilter", "m_Mesh": ")" + mesh + R"("}]}])";
    };
    struct Case
    {
        const char* name;
        std::string objects;
        std::string material;  // materials.jsonc's "M", when given
        std::string expected;  // the one line; empty when the build passes
    };
    const Case cases[] = {
        {"known-mesh", meshObject("builtin:New-Plane.fbx#Mesh"), "", ""},
        {"known-shader-and-texture", "[]",
         R"({"shader": "builtin:Normal-Diffuse.shader#Shader", "textures": {"_MainTex": "builtin:Default-Particle.psd#Texture2D"}})",
         ""},
        {"unknown-mesh", meshObject("builtin:Plane.fbx#Mesh"), "",
         "scenes/t.jsonc: /A#MeshFilter.m_Mesh: builtin:Plane.fbx#Mesh: " + file + "no Plane.fbx" + list},
        {"slipped-mesh", meshObject("builtin:Cube.fb#Mesh"), "",
         "scenes/t.jsonc: /A#MeshFilter.m_Mesh: builtin:Cube.fb#Mesh: " + file + "no Cube.fb" + list +
             "; did you mean builtin:Cube.fbx#Mesh?"},
        {"mesh-as-material", meshObject("builtin:New-Plane.fbx#Material"), "",
         "scenes/t.jsonc: /A#MeshFilter.m_Mesh: builtin:New-Plane.fbx#Material: " + file +
             "New-Plane.fbx as Mesh, not as Material" + list},
        {"unknown-shader", "[]", R"({"shader": "builtin:Normal-Bumped.shader#Shader"})",
         "materials.jsonc: /M: builtin:Normal-Bumped.shader#Shader: " + file + "no Normal-Bumped.shader" + list},
        {"font-as-texture", "[]", R"({"shader": "builtin:Normal-Diffuse.shader#Shader", "textures": {"_MainTex": "builtin:Arial.ttf#Mesh"}})",
         "materials.jsonc: /M: textures._MainTex: builtin:Arial.ttf#Mesh: " + file +
             "Arial.ttf as Material, Texture2D, Font, not as Mesh" +
             list},
    };
    for (const Case& each : cases)
    {
        SCOPED_TRACE(each.name);
        const fs::path game = SmallGame(std::string("builtin-") + each.name, each.objects);
        if (!each.material.empty())
            WriteFile(game / "content" / "materials.jsonc", "{\"M\": " + each.material + "}");
        const fs::path out = OldOutputFolder(std::string("builtin-") + each.name);
        const RunResult result =
            RunTool("build " + Quoted(game / "content") + " --managed " +
                    Quoted(fs::path(NIVEX_GAME_DATA_FOLDER) / "Managed") + " --resources " + Quoted(resources) +
                    " --out " + Quoted(out));
        if (each.expected.empty())
        {
            EXPECT_EQ(result.status, 0) << result.output;
            continue;
        }
        EXPECT_EQ(result.status, 1) << result.output;
        EXPECT_EQ(Lines(result.output), std::vector<std::string>{each.expected});
        ExpectOldFolderKept(out);
    }
}

// The bundled game's content rules are switched on by its own global.jsonc:
// another game's Tutorial and MainMenuScreen are classes of its own.
TEST(GameBuildCommandTest, AnotherGamesTutorialIsNotHeldToTheBundledGamesRules)
{
    const fs::path game = SmallGame("own-tutorial", R"([
        {"name": "Guide", "components": [{"script": "Tutorial"}]},
        {"name": "Menu", "components": [{"script": "MainMenuScreen"}]}])");
    WriteFile(game / "scripts" / "Tutorial.cs", "using NivexEngine;\npublic class Tutorial : MonoBehaviour {}\n");
    WriteFile(game / "scripts" / "Menus" / "MainMenuScreen.cs",
              "using NivexEngine;\npublic class MainMenuScreen : MonoBehaviour { public int[] chapterSkins; }\n");
    const fs::path out = fs::current_path() / "build-command" / "own-tutorial-out";
    fs::remove_all(out);
    const RunResult built = RunTool("build " + Quoted(game / "content") + " --scripts " + Quoted(game / "scripts") +
                                    " --out " + Quoted(out));
    EXPECT_EQ(built.status, 0) << built.output;
    EXPECT_TRUE(fs::is_regular_file(out / "mainData"));
}

// The builder finds the engine's files beside itself; a builder standing
// elsewhere says where it looked, in one line each.
TEST(GameBuildCommandTest, ABuilderWithoutTheEnginesFilesBesideItSaysWhereItLooked)
{
    const fs::path elsewhere = fs::current_path() / "build-command" / "elsewhere" / "bin";
    fs::remove_all(elsewhere.parent_path());
    fs::create_directories(elsewhere);
    const fs::path tool = elsewhere / "nivex-game-data";
    std::error_code failure;
    fs::create_hard_link(NIVEX_GAME_DATA_TOOL, tool, failure);
    if (failure)
        fs::copy_file(NIVEX_GAME_DATA_TOOL, tool);
    const std::string looked = (elsewhere.parent_path() / "Data").string();

    const fs::path out = OldOutputFolder("elsewhere");
    const RunResult scripts = RunTool("build " + Quoted(kTemplate / "content") + " --scripts " +
                                          Quoted(kTemplate / "scripts") + " --out " + Quoted(out),
                                      tool.string());
    EXPECT_EQ(scripts.status, 1) << scripts.output;
    EXPECT_EQ(Lines(scripts.output),
              std::vector<std::string>{looked + "/Managed/NivexEngine.dll: no engine assembly beside the builder (the "
                                                "build tree's engine managed folder, target nivex_managed, is not built)"});
    ExpectOldFolderKept(out);

    // With the scripts built already, the built-in references find no file.
    const RunResult resources = RunTool("build " + Quoted(kTemplate / "content") + " --managed " +
                                            Quoted(fs::path(NIVEX_GAME_DATA_FOLDER) / "Managed") + " --out " +
                                            Quoted(out),
                                        tool.string());
    EXPECT_EQ(resources.status, 1) << resources.output;
    EXPECT_EQ(Lines(resources.output),
              std::vector<std::string>{looked + "/nivex default resources: no built-in resources beside the builder, "
                                                "and the content refers to them (\"builtin:\"): give --resources FILE"});
    ExpectOldFolderKept(out);
}

TEST(GameBuildCommandTest, HelpListsEveryVerbOptionAndFolder)
{
    const RunResult help = RunTool("--help");
    EXPECT_EQ(help.status, 0);
    for (const char* part : {"build", "literals", "dump", "--out", "--scripts", "--assembly", "--resources",
                             "--managed", "--data", "global.jsonc", "required", "constants.jsonc", "optional",
                             "scenes/NAME.jsonc", "Managed/", "mainData", "digests", "contentRules"})
        EXPECT_NE(help.output.find(part), std::string::npos) << part;
    EXPECT_EQ(RunTool("").status, 2);
}

// The literals write their two sources into a folder of the user's
// choosing: a file of either name that they did not write stays as it is.
TEST(GameBuildCommandTest, TheLiteralsOverwriteOnlyTheirOwnFiles)
{
    const fs::path game = SmallGame("literals", "[]");
    WriteFile(game / "content" / "constants.jsonc", R"({"speeds": {"walk": 2}})");
    const fs::path out = game / "scripts";
    const std::string mine = "public static class Speeds { public const float Walk = 3f; }\n";
    WriteFile(out / "GameLiterals.cs", mine);
    const std::string command = "literals " + Quoted(game / "content") + " --out " + Quoted(out);
    const RunResult refused = RunTool(command);
    EXPECT_EQ(refused.status, 1) << refused.output;
    ASSERT_EQ(Lines(refused.output).size(), 1u) << refused.output;
    EXPECT_EQ(Lines(refused.output)[0].rfind((out / "GameLiterals.cs").string() +
                                                 ": not written by nivex-game-data literals",
                                             0),
              0u)
        << refused.output;
    EXPECT_EQ(ReadFile(out / "GameLiterals.cs"), mine);
    EXPECT_FALSE(fs::exists(out / "GameTexts.cs"));

    fs::remove(out / "GameLiterals.cs");
    for (int run = 0; run < 2; ++run)
    {
        const RunResult written = RunTool(command);
        EXPECT_EQ(written.status, 0) << written.output;
        EXPECT_NE(ReadFile(out / "GameLiterals.cs").find("public const int Walk = 2;"), std::string::npos);
    }

    // A link in place of one, to a file of the user's that begins as the
    // literals' own: the link is no file they wrote, and its target is
    // never written through.
    const std::string linked = ReadFile(out / "GameTexts.cs") + "// the user's own addition\n";
    WriteFile(game / "mine.cs", linked);
    fs::remove(out / "GameTexts.cs");
    fs::create_symlink(game / "mine.cs", out / "GameTexts.cs");
    const RunResult throughLink = RunTool(command);
    EXPECT_EQ(throughLink.status, 1) << throughLink.output;
    EXPECT_EQ(Lines(throughLink.output).at(0).rfind((out / "GameTexts.cs").string() + ": not written by", 0), 0u)
        << throughLink.output;
    EXPECT_EQ(ReadFile(game / "mine.cs"), linked);
    EXPECT_TRUE(fs::is_symlink(out / "GameTexts.cs"));

    // Written with the mode an ordinary new file gets under the user's mask.
    fs::remove(out / "GameTexts.cs");
    std::string output;
    EXPECT_EQ(RunShellCommand("umask 027 && \"" NIVEX_GAME_DATA_TOOL "\" " + command, output), 0) << output;
    for (const char* name : {"GameLiterals.cs", "GameTexts.cs"})
        EXPECT_EQ(fs::status(out / name).permissions() & fs::perms::all,
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read)
            << name;
}

namespace
{
// Every file below folder with its bytes, by its path inside it.
std::map<std::string, std::string> FolderBytes(const fs::path& folder)
{
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            files[fs::relative(entry.path(), folder).string()] = ReadFile(entry.path());
    return files;
}

// The saved properties of the material named name in a dumped file:
// "_MainTex" -> its texture's path ID, "_Color" -> "r,g,b,a", "_Cutoff" ->
// the number, each as text.
std::map<std::string, std::string> SavedProperties(const nlohmann::json& dump, const std::string& name)
{
    std::map<std::string, std::string> saved;
    for (const nlohmann::json& object : dump.at("objects"))
    {
        if (object.at("class") != "Material" || object.at("fields").at("m_Name") != name)
            continue;
        const nlohmann::json& sheet = object.at("fields").at("m_SavedProperties");
        for (const nlohmann::json& entry : sheet.at("m_TexEnvs"))
            saved[entry.at("first").at("name")] = entry.at("second").at("m_Texture").at("m_PathID").dump();
        for (const nlohmann::json& entry : sheet.at("m_Floats"))
            saved[entry.at("first").at("name")] = entry.at("second").dump();
        for (const nlohmann::json& entry : sheet.at("m_Colors"))
        {
            const nlohmann::json& c = entry.at("second");
            saved[entry.at("first").at("name")] =
                c.at("r").dump() + "," + c.at("g").dump() + "," + c.at("b").dump() + "," + c.at("a").dump();
        }
    }
    return saved;
}
} // namespace

// A material keeps what it sets on a built-in shader as on a content
// shader, each value in the file; a property its shader's Properties block
// does not declare, a value of another kind than the declared one, and a
// shader that is nowhere are refused with one line, the old folder whole.
TEST(GameBuildCommandTest, AMaterialKeepsWhatItsShaderDeclaresAndIsRefusedWhatItLacks)
{
    const fs::path game = SmallGame("materials", "[]");
    WriteFile(game / "scripts" / "Idle.cs", "using NivexEngine;\npublic class Idle : MonoBehaviour {}\n");
    WriteFile(game / "content" / "shaders" / "Tinted.shader", R"(Shader "Game/Tinted" {
Properties {
  _Color ("Tint", Color) = (1,1,1,1)
  _MainTex ("Base", 2D) = "white" { }
  _Cutoff ("Cut", Range(0,1)) = 0.5
}
SubShader { Pass { SetTexture [_MainTex] { constantColor [_Color] combine texture * constant } } }
}
)");
    WriteFile(game / "content" / "textures.jsonc",
              R"({"Checker": {"size": [4, 4], "format": "RGBA32", "flat": "#808080"}})");
    const auto materials = [&](const std::string& entries) {
        WriteFile(game / "content" / "materials.jsonc", "{" + entries + "}");
    };
    const std::string good =
        R"("OnBuiltin": {"shader": "builtin:Normal-Diffuse.shader#Shader",
                         "textures": {"_MainTex": "asset:textures/Checker"}, "colors": {"_Color": [0.5, 0.25, 1, 1]}},
           "OnContent": {"shader": "Game/Tinted", "textures": {"_MainTex": "asset:textures/Checker"},
                         "colors": {"_Color": [0, 1, 0, 0.5]}, "floats": {"_Cutoff": 0.25}})";
    materials(good);
    const fs::path out = fs::current_path() / "build-command" / "materials-out";
    fs::remove_all(out);
    const std::string command = "build " + Quoted(game / "content") + " --scripts " + Quoted(game / "scripts") +
                                " --out " + Quoted(out);
    const RunResult built = RunTool(command);
    ASSERT_EQ(built.status, 0) << built.output;
    const RunResult dumped = RunTool("dump " + Quoted(out / "sharedassets0.assets"));
    ASSERT_EQ(dumped.status, 0) << dumped.output;
    const nlohmann::json dump = nlohmann::json::parse(dumped.output);
    std::string checker;
    for (const nlohmann::json& object : dump.at("objects"))
        if (object.at("class") == "Texture2D")
            checker = object.at("id").dump();
    ASSERT_FALSE(checker.empty()) << dumped.output;
    EXPECT_EQ(SavedProperties(dump, "OnBuiltin"),
              (std::map<std::string, std::string>{{"_MainTex", checker}, {"_Color", "0.5,0.25,1.0,1.0"}}));
    EXPECT_EQ(SavedProperties(dump, "OnContent"),
              (std::map<std::string, std::string>{
                  {"_MainTex", checker}, {"_Color", "0.0,1.0,0.0,0.5"}, {"_Cutoff", "0.25"}}));

    const std::map<std::string, std::string> before = FolderBytes(out);
    const struct
    {
        const char* entry;
        const char* expected;
    } cases[] = {
        {R"({"shader": "builtin:Normal-Diffuse.shader#Shader", "colors": {"_Colr": [1, 0, 0, 1]}})",
         "materials.jsonc: /Bad: shader Diffuse has no property _Colr (it has: _Color, _MainTex)"},
        {R"({"shader": "Game/Tinted", "colors": {"_Colr": [1, 0, 0, 1]}})",
         "materials.jsonc: /Bad: shader Game/Tinted has no property _Colr (it has: _Color, _Cutoff, _MainTex)"},
        {R"({"shader": "builtin:Normal-Diffuse.shader#Shader", "floats": {"_Cutoff": 0.5}})",
         "materials.jsonc: /Bad: shader Diffuse has no property _Cutoff (it has: _Color, _MainTex)"},
        {R"({"shader": "builtin:Normal-Diffuse.shader#Shader", "colors": {"_MainTex": [1, 0, 0, 1]}})",
         "materials.jsonc: /Bad: colors._MainTex: shader Diffuse's _MainTex is set under \"textures\", not "
         "\"colors\""},
        {R"({"shader": "Game/Tinted", "textures": {"_Cutoff": "asset:textures/Checker"}})",
         "materials.jsonc: /Bad: textures._Cutoff: shader Game/Tinted's _Cutoff is set under \"floats\", not "
         "\"textures\""},
        {R"({"shader": "Game/Tinted", "colors": {"_Color": [1, 0, 0]}})",
         "materials.jsonc: /Bad: colors._Color: expected a colour, [r, g, b, a] (0 to 1), \"#rrggbb\" or "
         "\"#rrggbbaa\", got [1,0,0]"},
        {R"({"shader": "Game/Tinted", "floats": {"_Cutoff": "half"}})",
         "materials.jsonc: /Bad: floats._Cutoff: expected a number, got \"half\""},
        {R"({"shader": "Game/Tinted", "textures": {"_MainTex": "asset:materials/OnContent"}})",
         "materials.jsonc: /Bad: textures._MainTex: asset:materials/OnContent is a Material, not a Texture or a "
         "Font"},
        {R"({"shader": "Game/Tinted", "colours": {"_Color": [1, 0, 0, 1]}})",
         "materials.jsonc: /Bad: unknown member \"colours\" (a material has shader, textures, colors, floats)"},
        {R"({"shader": "Game/Tinter"})",
         "materials.jsonc: /Bad: no shader named Game/Tinter in shaders/ (the shaders there are: Game/Tinted, "
         "builtin:Normal-Diffuse.shader#Shader, builtin:Font.shader#Shader, builtin:Particle Add.shader#Shader, "
         "builtin:Normal-VertexLit.shader#Shader); did you mean Game/Tinted?"},
        {R"({"shader": "Difuse"})", "materials.jsonc: /Bad: no shader named Difuse in shaders/ (the shaders there "
                                    "are: Game/Tinted, builtin:Normal-Diffuse.shader#Shader, builtin:Font.shader#Shader, "
                                    "builtin:Particle Add.shader#Shader, builtin:Normal-VertexLit.shader#Shader); did "
                                    "you mean builtin:Normal-Diffuse.shader#Shader?"},
        {R"({"shader": "builtin:Normal-Difuse.shader#Shader"})",
         "materials.jsonc: /Bad: builtin:Normal-Difuse.shader#Shader: the built-in resources file "},
        {R"({"textures": {"_MainTex": "asset:textures/Checker"}})",
         "materials.jsonc: /Bad: a material names its \"shader\""},
    };
    for (const auto& each : cases)
    {
        SCOPED_TRACE(each.entry);
        materials(good + ", \"Bad\": " + each.entry);
        const RunResult result = RunTool(command);
        EXPECT_EQ(result.status, 1) << result.output;
        const std::vector<std::string> lines = Lines(result.output);
        ASSERT_EQ(lines.size(), 1u) << result.output;
        EXPECT_EQ(lines[0].rfind(each.expected, 0), 0u) << result.output;
        EXPECT_TRUE(FolderBytes(out) == before) << "the old data folder changed";
    }
}

// Every data folder maps the built-in shaders by their names, also when no
// description names one: a primitive made at run time draws the built-in
// "Default-Diffuse.mat", whose shader finds its fallback by name.
TEST(GameBuildCommandTest, TheBuiltinShadersAreMappedByNameInEveryDataFolder)
{
    const fs::path game = SmallGame("no-builtins", "[]");
    WriteFile(game / "scripts" / "Idle.cs", "using NivexEngine;\npublic class Idle : MonoBehaviour {}\n");
    const fs::path out = fs::current_path() / "build-command" / "no-builtins-out";
    fs::remove_all(out);
    const RunResult built = RunTool("build " + Quoted(game / "content") + " --scripts " + Quoted(game / "scripts") +
                                    " --out " + Quoted(out));
    ASSERT_EQ(built.status, 0) << built.output;
    const RunResult dumped = RunTool("dump " + Quoted(out / "mainData"));
    ASSERT_EQ(dumped.status, 0) << dumped.output;
    std::set<std::string> mapped;
    const nlohmann::json dump = nlohmann::json::parse(dumped.output);
    for (const nlohmann::json& object : dump.at("objects"))
        if (object.at("class") == "ScriptMapper")
            for (const nlohmann::json& pair : object.at("fields").at("m_Shaders").at("m_ObjectToName"))
                mapped.insert(pair.at("second").get<std::string>());
    for (const char* name : {"VertexLit", "Diffuse"})
        EXPECT_EQ(mapped.count(name), 1u) << name << "\n" << dumped.output;
    for (const std::string& name : mapped)
        EXPECT_NE(name.rfind("Hidden/", 0), 0u) << "the engine's hidden shaders are its own: " << name;
}

// Each member that names something takes effect or is refused: a skin's or
// a style state's member of no known name, a template value no hole takes,
// a scene file no level builds, an animation event calling a method no
// behaviour class has, a clip's path below none of the objects playing it,
// an svg value no placeholder takes, a shader's fallback that is nowhere, a shader text that does not
// parse or holds a value the shader language refuses (in a material too), a shader name two files
// declare, and a class of no such name (with the near one meant). One line each, the old folder whole.
TEST(GameBuildCommandTest, AMemberNamingNothingIsRefused)
{
    const fs::path game = SmallGame("naming", R"([{"name": "A", "components": [{"script": "Mover"}]}])");
    WriteFile(game / "scripts" / "Mover.cs",
              "using NivexEngine;\npublic class Mover : MonoBehaviour { void Landed(string s) {} }\n");
    WriteFile(game / "content" / "fonts.jsonc", R"({"Body": {"file": "DejaVuSans.ttf", "size": 12}})");
    const fs::path out = fs::current_path() / "build-command" / "naming-out";
    fs::remove_all(out);
    const std::string command = "build " + Quoted(game / "content") + " --scripts " + Quoted(game / "scripts") +
                                " --out " + Quoted(out);
    // The clip moves the lid of the box that plays it; a box without a
    // lid may play it too.
    const auto clean = [&] {
        fs::remove_all(game / "content" / "skins");
        fs::remove_all(game / "content" / "templates");
        fs::remove_all(game / "content" / "shaders");
        fs::remove(game / "content" / "scenes" / "Spare.jsonc");
        fs::remove(game / "content" / "textures.jsonc");
        fs::remove(game / "content" / "materials.jsonc");
        WriteFile(game / "content" / "art" / "flat.svg", R"(<svg xmlns="http://www.w3.org/2000/svg" width="4"
            height="4"><rect width="4" height="4" fill="${fill}"/></svg>)");
        WriteFile(game / "content" / "clips" / "fall.jsonc",
                  R"({"curves": [{"path": "", "attr": "m_LocalPosition.y", "keys": [[0, 0], [1, 1]]},
                                 {"path": "Lid", "attr": "m_LocalPosition.y", "keys": [[0, 0], [1, 1]]}],
                      "events": [{"t": 1, "fn": "Landed", "s": "floor"}]})");
        WriteFile(game / "content" / "scenes" / "t.jsonc", R"({"objects": [
            {"name": "A", "components": [{"script": "Mover"}, {"class": "Animation", "m_Animation": "asset:clips/fall"}],
             "children": [{"name": "Lid"}]},
            {"name": "B", "components": [{"class": "Animation", "m_Animation": "asset:clips/fall"}]}]})");
    };
    clean();
    const RunResult built = RunTool(command);
    ASSERT_EQ(built.status, 0) << built.output;
    const std::map<std::string, std::string> before = FolderBytes(out);
    const struct
    {
        const char* name;
        const char* file;
        const char* text;
        const char* expected;
        const char* otherShader = nullptr;  // the text of shaders/B.shader
    } cases[] = {
        {"skin member", "skins/S.jsonc", R"({"font": "Body", "fnt": "Body"})",
         "skins/S.jsonc: /: unknown member \"fnt\" (a skin has font, styles, builtin, extends)"},
        {"state member", "skins/S.jsonc",
         R"({"font": "Body", "styles": {"Big": {"states": {"hover": {"textColour": "#ffffff"}}}}})",
         "skins/S.jsonc: /: styles.Big: states.hover: no state field \"textColour\" (a state has textColor, "
         "background)"},
        {"template value", "scenes/t.jsonc",
         R"({"objects": [{"use": "Named", "with": {"name": "B", "colour": "#ffffff"}}]})",
         "scenes/t.jsonc: /.with.colour: the template Named has no hole ${colour}"},
        {"scene of no level", "scenes/Spare.jsonc", R"({"objects": []})",
         "scenes/Spare.jsonc: /: no level builds this scene: list Spare in global.jsonc's levels, or extend it "
         "from a level"},
        {"event method", "clips/fall.jsonc",
         R"({"curves": [{"path": "", "attr": "m_LocalPosition.y", "keys": [[0, 0], [1, 1]]}],
             "events": [{"t": 1, "fn": "Landd", "s": "floor"}]})",
         "clips/fall.jsonc: /: events[0]: fn \"Landd\" is a method of none of the game's behaviour classes"},
        {"clip path", "scenes/t.jsonc",
         R"({"objects": [{"name": "A", "components": [{"script": "Mover"},
                          {"class": "Animation", "m_Animation": "asset:clips/fall"}]}]})",
         "clips/fall.jsonc: /: curves[1]: path \"Lid\" names no object below the Animations that play the clip "
         "(the first: /A of scenes/t.jsonc)"},
        {"svg value", "textures.jsonc",
         R"({"Flat": {"size": [4, 4], "format": "RGBA32", "svg": "art/flat.svg",
                      "vars": {"fill": "#ffffff", "stroke": "#000000"}}})",
         "textures.jsonc: /Flat: art/flat.svg: vars.stroke: no ${stroke} in the art"},
        {"shader fallback", "shaders/A.shader",
         "Shader \"Game/A\" {\nSubShader { Pass { Color (1,1,1,1) } }\nFallback \"VertxLit\"\n}\n",
         "shaders/A.shader: /Fallback: no shader named VertxLit in shaders/ or the built-in resources (VertexLit, "
         "Diffuse, Particles/Additive, GUI/Text Shader); did you mean VertexLit?"},
        {"shader fallback by its last part", "shaders/A.shader",
         "Shader \"Game/A\" {\nSubShader { Pass { Color (1,1,1,1) } }\nFallback \"Text Shader\"\n}\n",
         "shaders/A.shader: /Fallback: no shader named Text Shader in shaders/ or the built-in resources (VertexLit, "
         "Diffuse, Particles/Additive, GUI/Text Shader); did you mean GUI/Text Shader?"},
        {"shader text", "shaders/A.shader", "Shader \"Game/A\" {\nSubShader { Pass { Colr (1,1,1,1) } }\n}\n",
         "shaders/A.shader:2: Parse error: syntax error"},
        {"shader queue", "shaders/A.shader",
         "Shader \"Game/A\" {\nSubShader { Tags { \"Queue\" = \"Transparnt\" } Pass { Color (1,1,1,1) } }\n}\n",
         "shaders/A.shader: /: Undefined Queue: 'Transparnt'"},
        {"shader light mode", "shaders/A.shader",
         "Shader \"Game/A\" {\nSubShader { Pass { Tags { \"LightMode\" = \"Vertx\" } Color (1,1,1,1) } }\n}\n",
         "shaders/A.shader: /: Invalid lightMode: Vertx"},
        {"shader pass used", "shaders/A.shader", "Shader \"Game/A\" {\nSubShader { UsePass \"NoSlash\" }\n}\n",
         "shaders/A.shader: /: UsePass: unable to separate shader/passname part in 'NoSlash'"},
        {"shader name twice", "shaders/A.shader", "Shader \"Game/A\" {\nSubShader { Pass { Color (1,1,1,1) } }\n}\n",
         "shaders/A.shader: /: the shader name Game/A is declared in shaders/B.shader too",
         "Shader \"Game/A\" {\nSubShader { Pass { Color (0,0,0,1) } }\n}\n"},
        {"material texture", "materials.jsonc",
         R"({"M": {"shader": "Game/B", "textures": {"_Env": "builtin:Default-Particle.psd#Texture2D"}}})",
         "materials.jsonc: /M: Error assigning 2D texture to cubemap texture property '_Env': Dimensions must match",
         "Shader \"Game/B\" {\nProperties { _Env (\"Env\", CUBE) = \"\" {} }\nSubShader { Pass { Color (1,1,1,1) } }\n}\n"},
        {"script class", "scenes/t.jsonc", R"({"objects": [{"name": "A", "components": [{"script": "Movr"}]}]})",
         "scenes/t.jsonc: /A#Movr: no script class Movr in Assembly-CSharp.dll; did you mean Mover?"},
        {"engine class", "scenes/t.jsonc",
         R"({"objects": [{"name": "A", "components": [{"class": "SphereColider"}]}]})",
         "scenes/t.jsonc: /A#SphereColider: no engine class SphereColider; did you mean SphereCollider?"},
    };
    for (const auto& each : cases)
    {
        SCOPED_TRACE(each.name);
        clean();
        WriteFile(game / "content" / "templates" / "Named.jsonc", R"({"name": "${name}"})");
        WriteFile(game / "content" / each.file, each.text);
        if (each.otherShader != nullptr)
            WriteFile(game / "content" / "shaders" / "B.shader", each.otherShader);
        const RunResult result = RunTool(command);
        EXPECT_EQ(result.status, 1) << result.output;
        EXPECT_EQ(Lines(result.output), std::vector<std::string>{each.expected}) << result.output;
        EXPECT_TRUE(FolderBytes(out) == before) << "the old data folder changed";
    }
}

// A mistake is listed once, where it is written: the objects using a faulty
// asset, a skin naming a faulty font, and the object around a component
// with an unknown constant add no line of their own.
TEST(GameBuildCommandTest, AMistakeIsListedOnceWhereItIsWritten)
{
    const fs::path game = SmallGame("once", R"([
        {"name": "Box", "components": [{"class": "MeshFilter", "m_Mesh": "builtin:Cube.fbx#Mesh"},
                                       {"class": "MeshRenderer", "m_Materials": ["asset:materials/Painted"]}]},
        {"name": "Light", "components": [{"class": "Light", "m_Intensity": "const:light.intensity"}]}])");
    WriteFile(game / "scripts" / "Idle.cs", "using NivexEngine;\npublic class Idle : MonoBehaviour {}\n");
    WriteFile(game / "content" / "materials.jsonc", R"({"Painted": {"shader": "builtin:Normal-Diffuse.shader#Shader",
        "textures": {"_MainTex": "asset:textures/Checker"}}})");
    WriteFile(game / "content" / "textures.jsonc",
              R"({"Checker": {"size": [4, 4], "format": "RGBA32", "flat": "#808080", "wrapp": "repeat"}})");
    WriteFile(game / "content" / "constants.jsonc", R"({"light": {"intensty": 0.5}})");
    WriteFile(game / "content" / "fonts.jsonc", R"({"Body": {"file": "DejaVuSans.ttf", "size": 12, "bold": true}})");
    // The skin names the faulty font and texture: their own lines stand for
    // its faults too.
    WriteFile(game / "content" / "skins" / "Menu.jsonc",
              R"({"font": "Body", "styles": {"Panel": {"like": "box", "font": "Body", "background": "Checker"}}})");
    const RunResult result = RunTool("build " + Quoted(game / "content") + " --scripts " + Quoted(game / "scripts") +
                                     " --out " + Quoted(fs::current_path() / "build-command" / "once-out"));
    EXPECT_EQ(result.status, 1) << result.output;
    std::vector<std::string> lines = Lines(result.output);
    std::sort(lines.begin(), lines.end());
    EXPECT_EQ(lines, (std::vector<std::string>{"fonts.jsonc: /Body: no field \"bold\"",
                                               "scenes/t.jsonc: /Light#Light.m_Intensity: no constant light.intensity",
                                               "textures.jsonc: /Checker: no field \"wrapp\""}))
        << result.output;
}

namespace
{
// Builds the game into its "-out" folder; the status and lines.
RunResult BuildGame(const fs::path& game)
{
    const fs::path out = fs::current_path() / "build-command" / (game.filename().string() + "-out");
    fs::remove_all(out);
    return RunTool("build " + Quoted(game / "content") + " --scripts " + Quoted(game / "scripts") + " --out " +
                   Quoted(out));
}

// The first dumped object of that class in the data file.
nlohmann::json DumpedObject(const fs::path& file, const std::string& className)
{
    const RunResult dumped = RunTool("dump " + Quoted(file));
    EXPECT_EQ(dumped.status, 0) << dumped.output;
    const nlohmann::json dump = nlohmann::json::parse(dumped.output);
    for (const nlohmann::json& object : dump.at("objects"))
        if (object.at("class") == className)
            return object.at("fields");
    ADD_FAILURE() << "no " << className << " in " << file;
    return nlohmann::json::object();
}

uint32_t Packed(uint32_t r, uint32_t g, uint32_t b, uint32_t a) { return r | g << 8 | b << 16 | a << 24; }
} // namespace

// A shader text's own warning is no fault: it is told naming the file and
// the build goes on.
TEST(GameBuildCommandTest, AShaderTextsOwnWarningIsToldNamingItsFile)
{
    const fs::path game = SmallGame("shader-warning", "[]");
    WriteFile(game / "scripts" / "Idle.cs", "using NivexEngine;\npublic class Idle : MonoBehaviour {}\n");
    WriteFile(game / "content" / "shaders" / "A.shader",
              "Shader \"Game/A\" {\n#warning keep it dim\nSubShader { Pass { Color (1,1,1,1) } }\n}\n");
    const RunResult result = BuildGame(game);
    EXPECT_EQ(result.status, 0) << result.output;
    EXPECT_EQ(Lines(result.output), std::vector<std::string>{"shaders/A.shader:2: warning: keep it dim"})
        << result.output;
}

// A property a shader's passes name and its Properties block lacks is read
// from the global properties scripts set, so it builds; one a letter or
// two from a declared name is told with that name, at its line.
TEST(GameBuildCommandTest, AShaderNamingANearUndeclaredPropertyIsWarned)
{
    const std::string head = "Shader \"Game/A\" {\nProperties { _Color (\"Tint\", Color) = (1,1,1,1)\n"
                             "_MainTex (\"Base\", 2D) = \"white\" {} }\n";
    const struct
    {
        const char* passes;
        std::vector<std::string> expected;
    } cases[] = {
        {"SubShader { Pass {\nSetTexture [_MainTex] { constantColor [_Colr] combine constant * texture } } }\n",
         {"shaders/A.shader:5: warning: _Colr is no property of the shader; did you mean _Color? (a name it does "
          "not declare is read from the global properties scripts set)"}},
        {"SubShader { Pass { Color [_Colour]\nSetTexture [_MainTx] { combine texture } } }\n",
         {"shaders/A.shader:4: warning: _Colour is no property of the shader; did you mean _Color? (a name it "
          "does not declare is read from the global properties scripts set)",
          "shaders/A.shader:5: warning: _MainTx is no property of the shader; did you mean _MainTex? (a name it "
          "does not declare is read from the global properties scripts set)"}},
        // Declared, or far from every declared name (a global of the game's).
        {"SubShader { Pass { Color [_Color]\nSetTexture [_MainTex] { constantColor [_SunLight] combine constant } } }\n",
         {}},
    };
    for (const auto& each : cases)
    {
        SCOPED_TRACE(each.passes);
        const fs::path game = SmallGame("shader-property", "[]");
        WriteFile(game / "scripts" / "Idle.cs", "using NivexEngine;\npublic class Idle : MonoBehaviour {}\n");
        WriteFile(game / "content" / "shaders" / "A.shader", head + each.passes + "}\n");
        const RunResult result = BuildGame(game);
        EXPECT_EQ(result.status, 0) << result.output;
        EXPECT_EQ(Lines(result.output), each.expected) << result.output;
    }
}

// A window is drawn "on" from the first click or drag in it: a window-like
// style that sets its face sets the face it draws then, or the built-in dark
// "window on" image comes back over it. Custom and restyled built-in
// styles alike, one line naming the style.
TEST(GameBuildCommandTest, AWindowsFaceComesWithTheFaceItDrawsFocused)
{
    const fs::path game = SmallGame("window-face", "[]");
    WriteFile(game / "scripts" / "Idle.cs", "using NivexEngine;\npublic class Idle : MonoBehaviour {}\n");
    WriteFile(game / "content" / "fonts.jsonc", R"({"Body": {"file": "DejaVuSans.ttf", "size": 12}})");
    WriteFile(game / "content" / "textures.jsonc",
              R"({"Leaf": {"size": [4, 4], "format": "RGBA32", "flat": "#40a040"}})");
    const struct
    {
        const char* skin;
        const char* expected;  // empty when the skin builds
    } cases[] = {
        {R"({"font": "Body", "builtin": {"window": {"background": "Leaf"}}})",
         "skins/S.jsonc: /: builtin.window: a face but no onNormal face: a focused window draws onNormal (the "
         "built-in \"window on\" image otherwise)"},
        {R"({"font": "Body", "styles": {"Garden": {"like": "window", "states": {"normal": {"background": "Leaf"}}}}})",
         "skins/S.jsonc: /: styles.Garden: a face but no onNormal face: a focused window draws onNormal (the "
         "built-in \"window on\" image otherwise)"},
        {R"({"font": "Body", "styles": {"Garden": {"like": "window", "background": "Leaf",
                                                     "states": {"onNormal": {"background": "Leaf"}}}}})",
         ""},
        // A window that keeps the built-in faces and changes its text only.
        {R"({"font": "Body", "builtin": {"window": {"textColor": "#203020"}}})", ""},
    };
    for (const auto& each : cases)
    {
        SCOPED_TRACE(each.skin);
        WriteFile(game / "content" / "skins" / "S.jsonc", each.skin);
        const RunResult result = BuildGame(game);
        if (each.expected[0] == '\0')
        {
            EXPECT_EQ(result.status, 0) << result.output;
            continue;
        }
        EXPECT_EQ(result.status, 1) << result.output;
        EXPECT_EQ(Lines(result.output), std::vector<std::string>{each.expected});
    }
}

// Every colour of a component reads the forms a description gives colours:
// a particle animator's byte colours as a light's float colour, the packed
// word of files written before among them. What the dump reads back is
// what was written; a value of no colour form, or a byte colour given in
// bytes, is one line.
TEST(GameBuildCommandTest, EveryColourFieldReadsTheColourForms)
{
    const fs::path game = SmallGame("colours", R"([{"name": "Pollen", "components": [
        {"class": "ParticleAnimator", "colorAnimation[0]": [1, 0.5, 0, 1], "colorAnimation[1]": "#ff8000",
         "colorAnimation[2]": "#ff800080", "colorAnimation[3]": {"rgba": 16909060}, "colorAnimation[4]": [0, 0, 0, 0]},
        {"class": "Light", "m_Color": "#ff800080"}]}])");
    WriteFile(game / "scripts" / "Idle.cs", "using NivexEngine;\npublic class Idle : MonoBehaviour {}\n");
    const RunResult built = BuildGame(game);
    ASSERT_EQ(built.status, 0) << built.output;
    const fs::path level = fs::current_path() / "build-command" / "colours-out" / "mainData";
    const nlohmann::json animator = DumpedObject(level, "ParticleAnimator");
    const uint32_t expected[5] = {Packed(255, 128, 0, 255), Packed(255, 128, 0, 255), Packed(255, 128, 0, 128),
                                  16909060, 0};
    for (int key = 0; key < 5; ++key)
        EXPECT_EQ(animator.at("colorAnimation[" + std::to_string(key) + "]").at("rgba"), expected[key])
            << key << "\n" << animator.dump();
    const nlohmann::json light = DumpedObject(level, "Light").at("m_Color");
    EXPECT_FLOAT_EQ(light.at("r").get<float>(), 1.0f);
    EXPECT_FLOAT_EQ(light.at("g").get<float>(), 128 / 255.0f);
    EXPECT_FLOAT_EQ(light.at("b").get<float>(), 0.0f);
    EXPECT_FLOAT_EQ(light.at("a").get<float>(), 128 / 255.0f);

    const struct
    {
        const char* component;
        const char* expected;
    } refused[] = {
        {R"({"class": "ParticleAnimator", "colorAnimation[2]": [255, 255, 255, 10]})",
         "scenes/t.jsonc: /Pollen#ParticleAnimator.colorAnimation[2]: [255,255,255,10] is no colour: each of r, g, b "
         "and a is 0 to 1"},
        {R"({"class": "ParticleAnimator", "colorAnimation[2]": "yellow"})",
         "scenes/t.jsonc: /Pollen#ParticleAnimator.colorAnimation[2]: expected a colour, [r, g, b, a] (0 to 1), "
         "\"#rrggbb\" or \"#rrggbbaa\", got \"yellow\""},
        {R"({"class": "Light", "m_Color": "#ff80"})",
         "scenes/t.jsonc: /Pollen#Light.m_Color: expected a colour, [r, g, b, a] (0 to 1), \"#rrggbb\" or "
         "\"#rrggbbaa\", got \"#ff80\""},
    };
    for (const auto& each : refused)
    {
        SCOPED_TRACE(each.component);
        WriteFile(game / "content" / "scenes" / "t.jsonc",
                  std::string(R"({"objects": [{"name": "Pollen", "components": [)") + each.component + "]}]}");
        const RunResult result = BuildGame(game);
        EXPECT_EQ(result.status, 1) << result.output;
        EXPECT_EQ(Lines(result.output), std::vector<std::string>{each.expected});
    }
}

// A colour of a material, a texture or a skin reads as every colour does and
// takes no number outside 0 to 1 (bytes written as numbers are the usual
// slip, and would draw white): one line naming the file, the entry and the
// field, as a particle colour's. A shader's Vector property set under a
// material's "colors" is no colour, and keeps any number.
TEST(GameBuildCommandTest, AnAssetsColourTakesNoNumberPastOne)
{
    const fs::path game = SmallGame("asset-colours", "[]");
    WriteFile(game / "scripts" / "Idle.cs", "using NivexEngine;\npublic class Idle : MonoBehaviour {}\n");
    WriteFile(game / "content" / "shaders" / "Wavy.shader", R"(Shader "Game/Wavy" {
Properties {
  _Color ("Tint", Color) = (1,1,1,1)
  _Wind ("Wind", Vector) = (0,0,0,0)
}
SubShader { Pass { Color [_Color] } }
}
)");
    WriteFile(game / "content" / "fonts.jsonc", R"({"Body": {"file": "DejaVuSans.ttf", "size": 12}})");
    const std::string material = R"({"Grass": {"shader": "Game/Wavy", "colors": {"_Color": COLOUR, "_Wind": [2, -3, 0, 10]}}})";
    const std::string texture = R"({"Leaf": {"size": [4, 4], "format": "RGBA32", SOURCE}})";
    const std::string skin = R"({"font": "Body", "styles": {"Note": {"textColor": COLOUR}}})";
    const auto fill = [](std::string text, const std::string& hole, const std::string& value) {
        return text.replace(text.find(hole), hole.size(), value);
    };
    const auto write = [&](const std::string& materialColour, const std::string& textureSource,
                           const std::string& skinColour) {
        WriteFile(game / "content" / "materials.jsonc", fill(material, "COLOUR", materialColour));
        WriteFile(game / "content" / "textures.jsonc", fill(texture, "SOURCE", textureSource));
        WriteFile(game / "content" / "skins" / "S.jsonc", fill(skin, "COLOUR", skinColour));
    };
    write("[1, 0.5, 0.25, 1]", R"("flat": [0, 1, 0, 1])", "[1, 1, 1, 0.5]");
    const RunResult built = BuildGame(game);
    ASSERT_EQ(built.status, 0) << built.output;
    const RunResult dumped =
        RunTool("dump " + Quoted(fs::current_path() / "build-command" / "asset-colours-out" / "sharedassets0.assets"));
    ASSERT_EQ(dumped.status, 0) << dumped.output;
    const std::map<std::string, std::string> grass = SavedProperties(nlohmann::json::parse(dumped.output), "Grass");
    EXPECT_EQ(grass.at("_Wind"), "2.0,-3.0,0.0,10.0");
    EXPECT_EQ(grass.at("_Color"), "1.0,0.5,0.25,1.0");

    const std::string past = " is no colour: each of r, g, b and a is 0 to 1";
    const struct
    {
        const char* name;
        std::string material, texture, skin;
        std::string expected;
    } cases[] = {
        {"material in bytes", "[153, 153, 178, 255]", R"("flat": "#00ff00")", R"("#ffffff80")",
         "materials.jsonc: /Grass: colors._Color: [153,153,178,255]" + past},
        {"material below 0", "[1, -0.5, 0, 1]", R"("flat": "#00ff00")", R"("#ffffff80")",
         "materials.jsonc: /Grass: colors._Color: [1,-0.5,0,1]" + past},
        {"flat texture", "[1, 1, 1, 1]", R"("flat": [0, 255, 0, 255])", R"("#ffffff80")",
         "textures.jsonc: /Leaf: flat: [0,255,0,255]" + past},
        {"gradient stop", "[1, 1, 1, 1]", R"("gradient": {"stops": [[0, "#000000"], [1, [1, 1, 2, 1]]]})",
         R"("#ffffff80")", "textures.jsonc: /Leaf: gradient.stops: [1,1,2,1]" + past},
        {"label", "[1, 1, 1, 1]",
         R"("label": {"text": "A", "font": "DejaVuSans.ttf", "size": 8, "color": [255, 255, 255, 255]})",
         R"("#ffffff80")", "textures.jsonc: /Leaf: color: [255,255,255,255]" + past},
        {"skin text", "[1, 1, 1, 1]", R"("flat": "#00ff00")", "[1, 1, 1, 1.5]",
         "skins/S.jsonc: /: styles.Note: textColor: [1,1,1,1.5]" + past},
    };
    for (const auto& each : cases)
    {
        SCOPED_TRACE(each.name);
        write(each.material, each.texture, each.skin);
        const RunResult result = BuildGame(game);
        EXPECT_EQ(result.status, 1) << result.output;
        EXPECT_EQ(Lines(result.output), std::vector<std::string>{each.expected});
    }
}

namespace
{
// A file of each kind a content folder holds, over a script class Idle:
// the game builds.
const std::map<std::string, std::string>& OneFileOfEachKind()
{
    static const std::map<std::string, std::string> files = {
        {"global.jsonc", R"({"levels": ["t"]})"},
        {"constants.jsonc", R"({"light": {"intensity": 0.5}})"},
        {"palette.jsonc", R"({"Sky": "#203060"})"},
        {"textures.jsonc", R"({"Sky": {"size": [4, 4], "format": "RGBA32", "flat": "palette:Sky"}})"},
        {"materials.jsonc", R"({"Plain": {"shader": "builtin:Normal-Diffuse.shader#Shader"}})"},
        {"fonts.jsonc", R"({"Body": {"file": "DejaVuSans.ttf", "size": 12}})"},
        {"sounds.jsonc", R"({})"},
        {"runTimeScripts.jsonc", R"({"Idle": "the game adds it at run time"})"},
        {"clips/fall.jsonc", R"({"curves": [{"path": "", "attr": "m_LocalPosition.y", "keys": [[0, 0], [1, 1]]}]})"},
        {"skins/S.jsonc", R"({"font": "Body"})"},
        {"templates/Named.jsonc", R"({"name": "${name}"})"},
        {"prefabs/Ball.jsonc", R"({"name": "Ball"})"},
        {"scenes/Base.jsonc", R"({"objects": [{"use": "Named", "with": {"name": "Lamp"}},
            {"name": "Light", "components": [{"class": "Light", "m_Intensity": "const:light.intensity"}]}]})"},
        {"scenes/t.jsonc", R"({"extends": "Base", "objects": [{"name": "Ball"}]})"},
    };
    return files;
}
} // namespace

// A description file that does not read is one line: its place and what is
// wrong there, with no line after it about what the other files would
// have found in it (the levels global.jsonc lists, a constant, a template,
// the scene a level extends). Every kind of description file alike.
TEST(GameBuildCommandTest, ADescriptionThatDoesNotReadIsOneLine)
{
    const fs::path game = SmallGame("syntax", "[]");
    WriteFile(game / "scripts" / "Idle.cs", "using NivexEngine;\npublic class Idle : MonoBehaviour {}\n");
    const std::map<std::string, std::string>& files = OneFileOfEachKind();
    const auto writeAll = [&] {
        fs::remove_all(game / "content");
        for (const auto& [file, text] : files)
            WriteFile(game / "content" / file, text);
    };
    writeAll();
    const RunResult built = BuildGame(game);
    ASSERT_EQ(built.status, 0) << built.output;
    for (const auto& [file, text] : files)
    {
        SCOPED_TRACE(file);
        writeAll();
        // A trailing comma, the usual slip, before the file's last brace.
        std::string broken = text;
        broken.insert(broken.rfind('}'), ",");
        WriteFile(game / "content" / file, broken);
        const RunResult result = BuildGame(game);
        EXPECT_EQ(result.status, 1) << result.output;
        const std::vector<std::string> lines = Lines(result.output);
        ASSERT_EQ(lines.size(), 1u) << result.output;
        // "FILE:LINE:COLUMN: what the reader met there".
        EXPECT_EQ(lines[0].rfind(file + ":", 0), 0u) << lines[0];
        EXPECT_TRUE(lines[0].size() > file.size() + 1 && std::isdigit(lines[0][file.size() + 1])) << lines[0];
    }
}

// A description that cannot be read whole: a FIFO (never waited on), a
// link to a device that never ends, a folder, or a sparse file of 6 GB
// under a 4 GB address limit (refused unread, not read into memory). Each
// is one line naming the file and why, and the build ends by itself.
TEST(GameBuildCommandTest, ADescriptionThatCannotBeReadWholeIsOneLine)
{
    const fs::path game = SmallGame("unreadable", "[]");
    WriteFile(game / "scripts" / "Idle.cs", "using NivexEngine;\npublic class Idle : MonoBehaviour {}\n");
    WriteFile(game / "content" / "constants.jsonc", R"({"light": {"intensity": 0.5}})");
    WriteFile(game / "content" / "templates" / "Named.jsonc", R"({"name": "${name}"})");
    WriteFile(game / "content" / "prefabs" / "Ball.jsonc", R"({"name": "Ball"})");
    ASSERT_EQ(BuildGame(game).status, 0);
    struct Kind
    {
        const char* name;
        const char* reason;
    };
    const Kind kinds[] = {{"fifo", "it is a FIFO, not a regular file"},
                          {"device", "it is a character device, not a regular file"},
                          {"sparse", "it is larger than 67108864 bytes"}};
    const char* const files[] = {"global.jsonc", "constants.jsonc", "templates/Named.jsonc", "prefabs/Ball.jsonc",
                                 "scenes/t.jsonc"};
    for (const char* file : files)
        for (const Kind& kind : kinds)
        {
            SCOPED_TRACE(std::string(file) + " " + kind.name);
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
            // A sanitizer's shadow memory does not fit the address limit the
            // sparse row needs; the other rows need no limit.
            if (std::string(kind.name) == "sparse")
                continue;
            const std::string limit;
#else
            const std::string limit = "prlimit --as=4294967296 ";
#endif
            const fs::path path = game / "content" / file;
            const std::string text = ReadFile(path);
            fs::remove(path);
            if (std::string(kind.name) == "fifo")
                ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);
            else if (std::string(kind.name) == "device")
                fs::create_symlink("/dev/zero", path);
            else
                fs::resize_file((WriteFile(path, ""), path), uintmax_t(6) << 30);
            const fs::path out = fs::current_path() / "build-command" / "unreadable-out";
            fs::remove_all(out);
            RunResult result{-1, ""};
            result.status = RunShellCommand(limit + "\"" NIVEX_GAME_DATA_TOOL "\" build " +
                                                Quoted(game / "content") + " --scripts " + Quoted(game / "scripts") +
                                                " --out " + Quoted(out),
                                            result.output);
            fs::remove(path);
            WriteFile(path, text);
            EXPECT_EQ(result.status, 1) << result.output;
            const std::vector<std::string> lines = Lines(result.output);
            ASSERT_EQ(lines.size(), 1u) << result.output;
            EXPECT_NE(lines[0].find(file), std::string::npos) << lines[0];
            EXPECT_NE(lines[0].find(kind.reason), std::string::npos) << lines[0];
        }
}

// A path of the scripts or of the data folder that the script compiler
// cannot take (a folder name in a legacy encoding, byte 0xFF) is one line
// naming it, not the compiler's two that count arguments.
TEST(GameBuildCommandTest, AScriptPathTheCompilerCannotTakeIsOneLine)
{
    const fs::path game = SmallGame("path-ff", "[]");
    const fs::path odd = game / "G\xff" "D";
    WriteFile(odd / "scripts" / "Idle.cs", "using NivexEngine;\npublic class Idle : MonoBehaviour {}\n");
    const RunResult scripts = RunTool("build " + Quoted(game / "content") + " --scripts " + Quoted(odd / "scripts") +
                                      " --out " + Quoted(game / "out"));
    EXPECT_EQ(scripts.status, 1) << scripts.output;
    ASSERT_EQ(Lines(scripts.output).size(), 1u) << scripts.output;
    EXPECT_EQ(Lines(scripts.output)[0], (odd / "scripts" / "Idle.cs").string() +
                                            ": the C# compiler cannot take this path (it is not UTF-8 text); rename "
                                            "or move the folder");
    const RunResult out = RunTool("build " + Quoted(game / "content") + " --scripts " + Quoted(odd / "scripts") +
                                  " --out " + Quoted(odd / "out"));
    EXPECT_EQ(out.status, 1) << out.output;
    EXPECT_EQ(Lines(out.output).size(), 1u) << out.output;
    EXPECT_FALSE(fs::exists(odd / "out"));
    EXPECT_FALSE(fs::exists(odd / "out.tmp"));
}

// A path in a prefab starts at its root's name. A path that names nothing
// says so and names the nearest path there is; a path into a level says
// that it is one.
TEST(GameBuildCommandTest, APrefabsPathsStartAtItsRootsName)
{
    const fs::path game = SmallGame("prefab-paths", R"([{"name": "Meadow"}])");
    WriteFile(game / "scripts" / "Spreader.cs",
              "using NivexEngine;\npublic class Spreader : MonoBehaviour { public GameObject pollen; }\n");
    const auto prefab = [&](const std::string& reference) {
        WriteFile(game / "content" / "prefabs" / "Flower.jsonc",
                  R"({"name": "Flower", "components": [{"script": "Spreader", "pollen": ")" + reference +
                      R"("}], "children": [{"name": "Bloom", "children": [{"name": "Pollen"}]}]})");
    };
    prefab("@/Flower/Bloom/Pollen");
    const RunResult built = BuildGame(game);
    ASSERT_EQ(built.status, 0) << built.output;
    const struct
    {
        const char* reference;
        const char* expected;
    } cases[] = {
        {"@/Bloom/Pollen",
         "prefabs/Flower.jsonc: /Flower#Spreader.pollen: no object /Bloom/Pollen in this prefab; did you mean "
         "@/Flower/Bloom/Pollen?"},
        {"@/Flower/Bloom/Polen#Transform",
         "prefabs/Flower.jsonc: /Flower#Spreader.pollen: no object /Flower/Bloom/Polen in this prefab; did you mean "
         "@/Flower/Bloom/Pollen#Transform?"},
        {"@/Meadow",
         "prefabs/Flower.jsonc: /Flower#Spreader.pollen: no object /Meadow in this prefab: /Meadow is an object of "
         "scenes/t.jsonc, and a prefab cannot point into a level"},
        {"@/Garden/Shed", "prefabs/Flower.jsonc: /Flower#Spreader.pollen: no object /Garden/Shed in this prefab"},
    };
    for (const auto& each : cases)
    {
        SCOPED_TRACE(each.reference);
        prefab(each.reference);
        const RunResult result = BuildGame(game);
        EXPECT_EQ(result.status, 1) << result.output;
        EXPECT_EQ(Lines(result.output), std::vector<std::string>{each.expected});
    }
}

// A scene names a script by its class, as the player's script component
// finds it; the file's name is free.
TEST(GameBuildCommandTest, AScriptIsNamedByItsClassWhateverItsFilesName)
{
    const fs::path game = SmallGame("script-file", R"([{"name": "Lamp", "components": [{"script": "PulseLight"}]}])");
    WriteFile(game / "scripts" / "Pulse.cs", "using NivexEngine;\npublic class PulseLight : MonoBehaviour {}\n");
    const RunResult built = BuildGame(game);
    ASSERT_EQ(built.status, 0) << built.output;
    const nlohmann::json script =
        DumpedObject(fs::current_path() / "build-command" / "script-file-out" / "mainData", "MonoScript");
    EXPECT_EQ(script.at("m_ClassName"), "PulseLight") << script.dump();

    WriteFile(game / "content" / "scenes" / "t.jsonc",
              R"({"objects": [{"name": "Lamp", "components": [{"script": "Pulse"}]}]})");
    const RunResult byFile = BuildGame(game);
    EXPECT_EQ(byFile.status, 1) << byFile.output;
    EXPECT_EQ(Lines(byFile.output),
              std::vector<std::string>{"scenes/t.jsonc: /Lamp#Pulse: no script class Pulse in Assembly-CSharp.dll"});
}

namespace
{
// A table game whose script holds a reference of each kind: engine
// components, a skin, script classes, an array of them, and references in
// a nested record and in an array of records.
const char* const kTableScripts = R"(using NivexEngine;
public class Score : MonoBehaviour {}
public class Bumper : MonoBehaviour {}
[System.Serializable] public class Slot { public Transform spot; }
public class TableGame : MonoBehaviour
{
    public Transform target;
    public AudioSource music;
    public ParticleEmitter burst;
    public GUISkin skin;
    public Score score;
    public Score[] scores;
    public Slot slot;
    public Slot[] slots;
    public GameObject board;
    public Rigidbody puck;
}
)";

// The scene of the table game, its TableGame's fields given by members.
std::string TableScene(const std::string& members)
{
    return R"({"objects": [
        {"name": "Table"},
        {"name": "Music", "components": [{"class": "AudioSource"}]},
        {"name": "Burst", "components": [{"class": "EllipsoidParticleEmitter"}]},
        {"name": "Keeper", "components": [{"script": "Score"}]},
        {"name": "Post", "components": [{"script": "Bumper"}]},
        {"name": "Game", "components": [{"script": "TableGame")" +
           (members.empty() ? "" : ", " + members) + "}]}]}";
}

const char* const kRightTableFields =
    R"("target": "@/Table#Transform", "music": "@/Music#AudioSource", "burst": "@/Burst#EllipsoidParticleEmitter",
       "skin": "asset:skins/Felt", "score": "@/Keeper#Score", "scores": ["@/Keeper#Score", null],
       "slot": {"spot": "@/Table#Transform"}, "slots": [{"spot": "@/Music#Transform"}], "board": "@/Table",
       "puck": "asset:prefabs/Puck#Rigidbody")";

fs::path TableGame(const std::string& name)
{
    const fs::path game = SmallGame(name, "[]");
    WriteFile(game / "scripts" / "TableGame.cs", kTableScripts);
    WriteFile(game / "content" / "fonts.jsonc", R"({"Body": {"file": "DejaVuSans.ttf", "size": 12}})");
    WriteFile(game / "content" / "skins" / "Felt.jsonc", R"({"font": "Body"})");
    WriteFile(game / "content" / "materials.jsonc", R"({"Ball": {"shader": "builtin:Normal-Diffuse.shader#Shader"}})");
    WriteFile(game / "content" / "textures.jsonc",
              R"({"Board": {"size": [4, 4], "format": "RGBA32", "flat": "#808080"}})");
    WriteFile(game / "content" / "prefabs" / "Puck.jsonc", R"({"name": "Puck", "components": [{"class": "Rigidbody"}]})");
    WriteFile(game / "content" / "scenes" / "t.jsonc", TableScene(kRightTableFields));
    // The table is the second level, level0, whose script assets are
    // mainData's.
    WriteFile(game / "content" / "global.jsonc", R"({"levels": ["start", "t"]})");
    WriteFile(game / "content" / "scenes" / "start.jsonc", R"({"objects": []})");
    return game;
}

// The named object's fields in a dump.
nlohmann::json DumpedFields(const nlohmann::json& dump, const std::string& script)
{
    for (const nlohmann::json& object : dump.at("objects"))
        if (object.value("script", "") == script)
            return object;
    return nlohmann::json();
}
} // namespace

// A script's reference field takes what the player stores in it: an
// object whose class is the field's or derives from it. Any other is
// refused as an engine field's is, with the file, the field's path, the
// class wanted and what was given, and the reference to write when it is
// one step away; arrays and records of the script are held alike.
TEST(GameBuildCommandTest, AScriptsReferenceOfTheWrongClassIsRefusedWithTheOneToWrite)
{
    const fs::path game = TableGame("script-references");
    const RunResult built = BuildGame(game);
    ASSERT_EQ(built.status, 0) << built.output;

    const std::string at = "scenes/t.jsonc: /Game#TableGame.";
    const struct
    {
        const char* members;
        std::string expected;
    } cases[] = {
        {R"("target": "@/Table")", at + "target: @/Table is a GameObject, not a Transform; write @/Table#Transform"},
        {R"("music": "@/Music")", at + "music: @/Music is a GameObject, not an AudioSource; write @/Music#AudioSource"},
        {R"("burst": "@/Burst")",
         at + "burst: @/Burst is a GameObject, not a ParticleEmitter; write @/Burst#EllipsoidParticleEmitter"},
        {R"("burst": "@/Table")", at + "burst: @/Table is a GameObject, not a ParticleEmitter"},
        {R"("skin": "asset:materials/Ball")", at + "skin: asset:materials/Ball is a Material, not a GUISkin"},
        {R"("score": "@/Post#Bumper")", at + "score: @/Post#Bumper is a Bumper, not a Score"},
        {R"("score": "@/Keeper")", at + "score: @/Keeper is a GameObject, not a Score; write @/Keeper#Score"},
        {R"("scores": ["@/Keeper#Score", "@/Post#Bumper"])",
         at + "scores[1]: @/Post#Bumper is a Bumper, not a Score"},
        {R"("slot": {"spot": "@/Music#AudioSource"})",
         at + "slot.spot: @/Music#AudioSource is an AudioSource, not a Transform; write @/Music#Transform"},
        {R"("slots": [{"spot": "@/Table#Transform"}, {"spot": "asset:skins/Felt"}])",
         at + "slots[1].spot: asset:skins/Felt is a GUISkin, not a Transform"},
        {R"("board": "@/Keeper#Score")", at + "board: @/Keeper#Score is a Score, not a GameObject; write @/Keeper"},
        {R"("puck": "asset:prefabs/Puck")",
         at + "puck: asset:prefabs/Puck is a GameObject, not a Rigidbody; write asset:prefabs/Puck#Rigidbody"},
        {R"("puck": "asset:prefabs/Puck#Transform")",
         at + "puck: asset:prefabs/Puck#Transform is a Transform, not a Rigidbody; write asset:prefabs/Puck#Rigidbody"},
    };
    for (const auto& each : cases)
    {
        SCOPED_TRACE(each.members);
        WriteFile(game / "content" / "scenes" / "t.jsonc", TableScene(each.members));
        const RunResult result = BuildGame(game);
        EXPECT_EQ(result.status, 1) << result.output;
        EXPECT_EQ(Lines(result.output), std::vector<std::string>{each.expected});
    }
}

// dump takes --data relative to the working folder, as every path, and
// shows a script component's class and fields; a script whose class the
// folder's assemblies lack is shown with its class, why its fields are not,
// a line, and status 1.
TEST(GameBuildCommandTest, TheDumpShowsEveryScriptsFieldsOrSaysWhyNot)
{
    const fs::path game = TableGame("dump-scripts");
    ASSERT_EQ(BuildGame(game).status, 0);
    const fs::path out = fs::current_path() / "build-command" / "dump-scripts-out";
    const fs::path elsewhere = fs::current_path() / "build-command" / "dump-scripts-elsewhere";
    fs::create_directories(elsewhere);
    const std::string data = fs::relative(out, elsewhere).string();
    RunResult dumped{-1, ""};
    dumped.status = RunShellCommand("cd " + Quoted(elsewhere) + " && \"" + NIVEX_GAME_DATA_TOOL + "\" dump " +
                                        Quoted(fs::path(data) / "level0") + " --data " + Quoted(data),
                                    dumped.output);
    ASSERT_EQ(dumped.status, 0) << dumped.output;
    const nlohmann::json dump = nlohmann::json::parse(dumped.output);
    const nlohmann::json tableGame = DumpedFields(dump, "TableGame");
    ASSERT_TRUE(tableGame.is_object()) << dumped.output;
    EXPECT_EQ(tableGame.at("assembly"), "Assembly-CSharp.dll");
    EXPECT_FALSE(tableGame.contains("scriptBytes")) << tableGame.dump();
    const nlohmann::json& fields = tableGame.at("fields");
    for (const char* field : {"target", "music", "burst", "skin", "score", "board", "puck"})
        EXPECT_NE(fields.at(field).at("m_PathID"), 0) << field << "\n" << fields.dump();
    EXPECT_NE(fields.at("slot").at("spot").at("m_PathID"), 0) << fields.dump();
    ASSERT_EQ(fields.at("scores").size(), 2u) << fields.dump();
    EXPECT_NE(fields.at("scores")[0].at("m_PathID"), 0) << fields.dump();
    EXPECT_EQ(fields.at("scores")[1].at("m_PathID"), 0) << fields.dump();

    // The same file read with a data folder whose assembly lacks the class.
    const fs::path other = fs::current_path() / "build-command" / "dump-scripts-other";
    fs::remove_all(other);
    fs::copy(out, other, fs::copy_options::recursive);
    const fs::path bare = SmallGame("dump-scripts-bare", "[]");
    WriteFile(bare / "scripts" / "Idle.cs", "using NivexEngine;\npublic class Idle : MonoBehaviour {}\n");
    ASSERT_EQ(BuildGame(bare).status, 0);
    fs::copy_file(fs::current_path() / "build-command" / "dump-scripts-bare-out" / "Managed" / "Assembly-CSharp.dll",
                  other / "Managed" / "Assembly-CSharp.dll", fs::copy_options::overwrite_existing);
    RunResult lacking{-1, ""};
    const std::string dumpOther =
        "\"" + std::string(NIVEX_GAME_DATA_TOOL) + "\" dump " + Quoted(other / "level0") + " --data " + Quoted(other);
    lacking.status = RunShellCommand("(" + dumpOther + " 2>/dev/null)", lacking.output);
    EXPECT_EQ(lacking.status, 1);
    const nlohmann::json unresolved = DumpedFields(nlohmann::json::parse(lacking.output), "TableGame");
    ASSERT_TRUE(unresolved.is_object()) << lacking.output;
    EXPECT_EQ(unresolved.at("assembly"), "Assembly-CSharp.dll");
    EXPECT_EQ(unresolved.at("scriptFieldsNotShown"),
              "no class TableGame in " + (other / "Managed" / "Assembly-CSharp.dll").string());
    RunResult said{-1, ""};
    said.status = RunShellCommand("(" + dumpOther + " >/dev/null)", said.output);
    EXPECT_EQ(said.status, 1);
    // Score, Bumper and TableGame: a line each.
    EXPECT_EQ(Lines(said.output).size(), 3u) << said.output;
    EXPECT_TRUE(HasLineContaining(said.output, "level0: object ")) << said.output;
    EXPECT_TRUE(HasLineContaining(said.output, " (TableGame of Assembly-CSharp.dll): the script's fields are not "
                                               "shown: no class TableGame in "))
        << said.output;
}

// A reference that names nothing names the nearest there is, by the rule
// an object path's slip gets: an asset's kind or name, a prefab's name, and
// a skin's font and texture names.
TEST(GameBuildCommandTest, AReferenceNamingNothingNamesTheNearestThereIs)
{
    const fs::path game = TableGame("reference-slips");
    const std::string at = "scenes/t.jsonc: /Game#TableGame.";
    const std::string kinds =
        " (asset:KIND/NAME takes textures, materials, fonts, sounds, clips, skins, shaders, prefabs, texts)";
    const struct
    {
        const char* members;
        std::string expected;
    } cases[] = {
        {R"("board": "asset:prefab/Puck")", at + "board: no kind of asset prefab" + kinds +
                                                "; did you mean asset:prefabs/Puck?"},
        {R"("board": "asset:prefab/Pck")", at + "board: no kind of asset prefab" + kinds +
                                               "; did you mean asset:prefabs/Puck?"},
        {R"("board": "asset:sprites/Puck")", at + "board: no kind of asset sprites" + kinds},
        {R"("board": "asset:prefabs/Pukc")", at + "board: no prefab prefabs/Pukc.jsonc; did you mean "
                                                 "asset:prefabs/Puck?"},
        {R"("skin": "asset:skins/Fel")", at + "skin: no asset skins/Fel; did you mean asset:skins/Felt?"},
        {R"("skin": "asset:skins/Velvet")", at + "skin: no asset skins/Velvet"},
        {R"("board": "asset:textures/Bord")", at + "board: no asset textures/Bord; did you mean asset:textures/Board?"},
        {R"("target": "@/Tabel#Transform")",
         at + "target: no object /Tabel in this scene; did you mean @/Table#Transform?"},
    };
    for (const auto& each : cases)
    {
        SCOPED_TRACE(each.members);
        WriteFile(game / "content" / "scenes" / "t.jsonc", TableScene(each.members));
        const RunResult result = BuildGame(game);
        EXPECT_EQ(result.status, 1) << result.output;
        EXPECT_EQ(Lines(result.output), std::vector<std::string>{each.expected});
    }
    // A skin names the game's fonts and textures by name.
    WriteFile(game / "content" / "scenes" / "t.jsonc", TableScene(kRightTableFields));
    const struct
    {
        const char* skin;
        const char* expected;
    } skins[] = {
        {R"({"font": "Bdy"})", "skins/Felt.jsonc: /: font \"Bdy\" is none of the game's fonts; did you mean Body?"},
        {R"({"font": "Body", "styles": {"Rail": {"like": "box", "background": "Bord"}}})",
         "skins/Felt.jsonc: /: styles.Rail: background \"Bord\" is none of the game's textures; did you mean Board?"},
        {R"({"font": "Headline"})", "skins/Felt.jsonc: /: font \"Headline\" is none of the game's fonts"},
    };
    for (const auto& each : skins)
    {
        SCOPED_TRACE(each.skin);
        WriteFile(game / "content" / "skins" / "Felt.jsonc", each.skin);
        const RunResult result = BuildGame(game);
        EXPECT_EQ(result.status, 1) << result.output;
        EXPECT_EQ(Lines(result.output), std::vector<std::string>{each.expected});
    }
    WriteFile(game / "content" / "skins" / "Felt.jsonc", R"({"font": "Body"})");

    // One slip used twice is told the same at both.
    WriteFile(game / "content" / "scenes" / "t.jsonc",
              R"({"objects": [{"name": "Game", "components": [{"script": "TableGame", "skin": "asset:skins/Fel"}]},
                              {"name": "Again", "components": [{"script": "TableGame", "skin": "asset:skins/Fel"}]}]})");
    const RunResult twice = BuildGame(game);
    EXPECT_EQ(twice.status, 1) << twice.output;
    EXPECT_EQ(Lines(twice.output),
              (std::vector<std::string>{at + "skin: no asset skins/Fel; did you mean asset:skins/Felt?",
                                        "scenes/t.jsonc: /Again#TableGame.skin: no asset skins/Fel; did you mean "
                                        "asset:skins/Felt?"}));
}

namespace
{
// A small game's files, by their paths in its content folder, over the
// one level "t" with no objects.
fs::path GameOfFiles(const std::string& name, const std::map<std::string, std::string>& files)
{
    const fs::path game = SmallGame(name, "[]");
    WriteFile(game / "scripts" / "Holder.cs",
              "using NivexEngine;\npublic class Holder : MonoBehaviour { public GameObject other; }\n");
    for (const auto& [file, text] : files)
        WriteFile(game / "content" / file, text);
    return game;
}

// Builds the game over an earlier build: the status and lines, the old
// folder checked whole.
RunResult BuildOverEarlierBuild(const fs::path& game)
{
    const fs::path out = OldOutputFolder(game.filename().string());
    const RunResult result = RunTool("build " + Quoted(game / "content") + " --scripts " +
                                     Quoted(game / "scripts") + " --out " + Quoted(out));
    ExpectOldFolderKept(out);
    return result;
}

std::string ShaderText(const std::string& name, const std::string& fallback)
{
    return "Shader \"" + name + "\" {\nProperties { _Color (\"Tint\", Color) = (1,1,1,1) }\n"
           "SubShader { Pass { Color [_Color] } }\nFallback \"" + fallback + "\"\n}\n";
}
} // namespace

// Every kind of description that can name another of its kind (a
// template's objects, a scene's base, a prefab's references, a skin's
// base, a shader's fallback) is refused when it comes back to itself,
// directly or through others: one line naming the chain, the old folder
// whole, where the builder used to run out of stack or loop.
TEST(GameBuildCommandTest, ADescriptionThatHoldsItselfIsRefusedWithItsChain)
{
    // Two uses of itself: the one fault, one line.
    const std::string tile = R"({"name": "Tile", "children": [{"use": "Tile"}, {"use": "Tile"}]})";
    const struct
    {
        const char* name;
        std::map<std::string, std::string> files;
        const char* expected;
    } cases[] = {
        {"a template among its own children",
         {{"templates/Tile.jsonc", tile}, {"scenes/t.jsonc", R"({"objects": [{"use": "Tile"}]})"}},
         "templates/Tile.jsonc: /: the template Tile holds itself: templates/Tile → templates/Tile (the first use: "
         "/Tile of scenes/t.jsonc)"},
        {"a template through a second one",
         {{"templates/A.jsonc", R"({"name": "A", "children": [{"use": "B"}]})"},
          {"templates/B.jsonc", R"({"name": "B", "children": [{"name": "Leaf"}, {"use": "A"}]})"},
          {"scenes/t.jsonc", R"({"objects": [{"name": "Board", "children": [{"use": "A"}]}]})"}},
         "templates/B.jsonc: /: the template A holds itself: templates/A → templates/B → templates/A (the first "
         "use: /Board/A/B of scenes/t.jsonc)"},
        {"a template using itself at its root",
         {{"templates/Loop.jsonc", R"({"use": "Loop", "with": {}})"},
          {"scenes/t.jsonc", R"({"objects": [{"use": "Loop"}]})"}},
         "templates/Loop.jsonc: /: the template Loop holds itself: templates/Loop → templates/Loop (the first use: "
         "/ of scenes/t.jsonc)"},
        {"a template in a prefab",
         {{"templates/Tile.jsonc", tile}, {"prefabs/Ball.jsonc", R"({"name": "Ball", "children": [{"use": "Tile"}]})"}},
         "templates/Tile.jsonc: /: the template Tile holds itself: templates/Tile → templates/Tile (the first use: "
         "/Ball/Tile of prefabs/Ball.jsonc)"},
        {"a template in the base a scene extends",
         {{"templates/Tile.jsonc", tile},
          {"scenes/Base.jsonc", R"({"objects": [{"use": "Tile"}]})"},
          {"scenes/t.jsonc", R"({"extends": "Base", "objects": [{"name": "Extra"}]})"}},
         "templates/Tile.jsonc: /: the template Tile holds itself: templates/Tile → templates/Tile (the first use: "
         "/Tile of scenes/t.jsonc)"},
        {"a scene extending itself",
         {{"scenes/t.jsonc", R"({"extends": "t", "objects": []})"}},
         "scenes/t.jsonc: /extends: the scene extends itself: scenes/t → scenes/t"},
        {"a scene extending one that extends it",
         {{"scenes/t.jsonc", R"({"extends": "u", "objects": []})"},
          {"scenes/u.jsonc", R"({"extends": "t", "objects": []})"}},
         "scenes/t.jsonc: /extends: the scene extends itself: scenes/t → scenes/u → scenes/t"},
        {"a prefab referring to itself",
         {{"prefabs/A.jsonc", R"({"name": "A", "components": [{"script": "Holder", "other": "asset:prefabs/A"}]})"}},
         "prefabs/A.jsonc: /A#Holder.other: the asset prefabs/A refers to itself: prefabs/A → prefabs/A"},
        {"a prefab through a second one",
         {{"prefabs/A.jsonc", R"({"name": "A", "components": [{"script": "Holder", "other": "asset:prefabs/B"}]})"},
          {"prefabs/B.jsonc", R"({"name": "B", "components": [{"script": "Holder", "other": "asset:prefabs/A"}]})"}},
         "prefabs/B.jsonc: /B#Holder.other: the asset prefabs/A refers to itself: prefabs/A → prefabs/B → prefabs/A"},
        {"a skin extending one that extends it",
         {{"fonts.jsonc", R"({"Body": {"file": "DejaVuSans.ttf", "size": 12}})"},
          {"skins/A.jsonc", R"({"font": "Body", "extends": "B"})"},
          {"skins/B.jsonc", R"({"font": "Body", "extends": "A"})"}},
         "skins/A.jsonc: /: the skin extends itself: skins/A → skins/B → skins/A"},
        {"a shader falling back on itself",
         {{"shaders/A.shader", ShaderText("Game/A", "Game/A")}},
         "shaders/A.shader: /Fallback: the shader falls back on itself: Game/A → Game/A"},
        {"a shader falling back on one that falls back on it",
         {{"shaders/A.shader", ShaderText("Game/A", "Game/B")}, {"shaders/B.shader", ShaderText("Game/B", "Game/A")}},
         "shaders/A.shader: /Fallback: the shader falls back on itself: Game/A → Game/B → Game/A"},
    };
    for (const auto& each : cases)
    {
        SCOPED_TRACE(each.name);
        const RunResult result = BuildOverEarlierBuild(GameOfFiles("holds-itself", each.files));
        EXPECT_EQ(result.status, 1) << result.output;
        EXPECT_EQ(Lines(result.output), std::vector<std::string>{each.expected}) << result.output;
    }
    // A template given itself through a hole nests as deep as its values
    // say, 16 deep at most: a panel in a panel builds, a name that grows at
    // each level does not.
    const std::string panel = R"({"name": "${name}", "children": "${kids}"})";
    EXPECT_EQ(BuildGame(GameOfFiles("holds-itself", {{"templates/Panel.jsonc", panel},
                                                     {"scenes/t.jsonc", R"({"objects": [{"use": "Panel", "with": {
                                                         "name": "Outer", "kids": [{"use": "Panel", "with": {
                                                         "name": "Inner", "kids": []}}]}}]})"}}))
                  .status,
              0);
    const RunResult grown = BuildOverEarlierBuild(GameOfFiles(
        "holds-itself", {{"templates/Grow.jsonc", R"({"name": "G${n}", "children": [{"use": "Grow", "with": {"n": "${n}x"}}]})"},
                         {"scenes/t.jsonc", R"({"objects": [{"use": "Grow", "with": {"n": "1"}}]})"}}));
    EXPECT_EQ(grown.status, 1) << grown.output;
    const std::vector<std::string> lines = Lines(grown.output);
    ASSERT_EQ(lines.size(), 1u) << grown.output;
    EXPECT_EQ(lines[0].rfind("templates/Grow.jsonc: /: templates nest deeper than 16 (the first use: /G1/G1x/G1xx/", 0),
              0u)
        << lines[0];
}

namespace
{
// A list nested depth deep ("[[[…]]]"), or an object ({"a": {"a": …}}).
std::string Nested(size_t depth, bool objects)
{
    std::string text;
    text.reserve(depth * 6);
    for (size_t i = 0; i < depth; ++i)
        text += objects ? "{\"a\": " : "[";
    text += "0";
    for (size_t i = 0; i < depth; ++i)
        text += objects ? "}" : "]";
    return text;
}
} // namespace

// Lists and objects nest 200 deep at most in every description, and in
// what a template makes of its values: deeper, the file (or the object
// using the template) is one line naming where, as at any depth past the
// bound, where 100,000 deep used to crash the builder.
TEST(GameBuildCommandTest, ADescriptionNestedPastItsBoundIsOneLine)
{
    const std::map<std::string, std::string>& files = OneFileOfEachKind();
    const fs::path game = SmallGame("deep", "[]");
    WriteFile(game / "scripts" / "Idle.cs", "using NivexEngine;\npublic class Idle : MonoBehaviour {}\n");
    for (const auto& [name, text] : files)
        WriteFile(game / "content" / name, text);
    ASSERT_EQ(BuildGame(game).status, 0);
    const std::string bound = ": lists and objects nest deeper than 200 (a description nests 200 deep at most)";
    // Lists 100,000 deep in every file; objects as deep, and lists just past
    // the bound, in a few.
    std::vector<std::tuple<std::string, bool, size_t>> rows;
    for (const auto& entry : files)
        rows.emplace_back(entry.first, false, 100000);
    for (const char* file : {"scenes/t.jsonc", "templates/Named.jsonc", "materials.jsonc"})
        rows.emplace_back(file, true, 100000);
    rows.emplace_back("prefabs/Ball.jsonc", false, 201);
    rows.emplace_back("prefabs/Ball.jsonc", true, 201);
    for (const auto& [file, objects, depth] : rows)
    {
        SCOPED_TRACE(file + (objects ? " objects " : " lists ") + std::to_string(depth));
        for (const auto& [name, text] : files)
            WriteFile(game / "content" / name, text);
        std::string deep = files.at(file);
        deep.insert(deep.rfind('}'), std::string(deep == "{}" ? "" : ", ") + "\"deep\": " + Nested(depth, objects));
        WriteFile(game / "content" / file, deep);
        const RunResult result = BuildOverEarlierBuild(game);
        EXPECT_EQ(result.status, 1) << result.output;
        const std::vector<std::string> lines = Lines(result.output);
        ASSERT_EQ(lines.size(), 1u) << result.output.substr(0, 2000);
        const std::string path = objects ? "deep.a.a" : "deep";
        EXPECT_EQ(lines[0].rfind(file + ": " + path, 0), 0u) << lines[0].substr(0, 300);
        EXPECT_NE(lines[0].find(bound), std::string::npos) << lines[0].substr(0, 300);
        EXPECT_LT(lines[0].size(), 400u);
    }
    // A template's hole 98 deep given a value 150 deep makes an object past
    // the bound.
    for (const auto& [name, text] : files)
        WriteFile(game / "content" / name, text);
    WriteFile(game / "content" / "templates" / "Named.jsonc",
              R"({"name": "${name}", "deep": )" +
                  Nested(98, false).replace(98, 1, "\"${deep}\"") + "}");
    WriteFile(game / "content" / "scenes" / "Base.jsonc",
              R"({"objects": [{"use": "Named", "with": {"name": "Lamp", "deep": )" + Nested(150, false) + "}}]}");
    const RunResult filled = BuildOverEarlierBuild(game);
    EXPECT_EQ(filled.status, 1) << filled.output;
    EXPECT_EQ(Lines(filled.output),
              std::vector<std::string>{"scenes/t.jsonc: /: the template Named with its values" + bound})
        << filled.output.substr(0, 2000);
}

namespace
{
const char* const kTileScript = R"(using NivexEngine;
using System.Collections.Generic;
public enum TileKind { Plain, Star }
[System.Flags] public enum Edges : byte { None = 0, Left = 1, Right = 2, Top = 4 }
[System.Serializable] public class Spot { public TileKind kind; }
public class Tile : MonoBehaviour
{
    public TileKind kind;
    public Edges edges;
    public TileKind[] kinds;
    public List<TileKind> more;
    public Spot spot;
    public Spot[] spots;
}
)";

fs::path TileGame(const std::string& members)
{
    const fs::path game =
        SmallGame("enums", R"([{"name": "Board", "components": [{"script": "Tile", )" + members + "}]}]");
    WriteFile(game / "scripts" / "Tile.cs", kTileScript);
    return game;
}
} // namespace

// A script's enum field takes a member's name or its number, in a field,
// an array, a list and a record alike, and stores the number; a name the
// enum lacks or a number no member has is one line listing the members
// (with the nearest name for a slip). A flags enum takes any union of its
// members' bits, and no bit none has.
TEST(GameBuildCommandTest, AnEnumFieldTakesAMembersNameOrItsNumber)
{
    const fs::path out = fs::current_path() / "build-command" / "enums-out";
    ASSERT_EQ(BuildGame(TileGame(R"("kind": "Star", "edges": 5, "kinds": ["Star", 0], "more": [1, "Plain"],
                                    "spot": {"kind": "Star"}, "spots": [["Star"], {"kind": "Plain"}])"))
                  .status,
              0);
    RunResult dumped{-1, ""};
    dumped.status = RunShellCommand("\"" + std::string(NIVEX_GAME_DATA_TOOL) + "\" dump " + Quoted(out / "mainData") +
                                        " --data " + Quoted(out),
                                    dumped.output);
    ASSERT_EQ(dumped.status, 0) << dumped.output;
    const nlohmann::json fields = DumpedFields(nlohmann::json::parse(dumped.output), "Tile").at("fields");
    EXPECT_EQ(fields.at("kind"), 1) << fields.dump();
    EXPECT_EQ(fields.at("edges"), 5) << fields.dump();
    EXPECT_EQ(fields.at("kinds"), nlohmann::json::parse("[1, 0]")) << fields.dump();
    EXPECT_EQ(fields.at("more"), nlohmann::json::parse("[1, 0]")) << fields.dump();
    EXPECT_EQ(fields.at("spot").at("kind"), 1) << fields.dump();
    EXPECT_EQ(fields.at("spots").at(0).at("kind"), 1) << fields.dump();
    EXPECT_EQ(fields.at("spots").at(1).at("kind"), 0) << fields.dump();

    const struct
    {
        const char* members;
        const char* expected;
    } cases[] = {
        {R"("kind": 5)", "scenes/t.jsonc: /Board#Tile.kind: 5 is no TileKind (Plain 0, Star 1)"},
        {R"("kind": -1)", "scenes/t.jsonc: /Board#Tile.kind: -1 is no TileKind (Plain 0, Star 1)"},
        {R"("kind": "Stra")",
         "scenes/t.jsonc: /Board#Tile.kind: \"Stra\" is no TileKind (Plain 0, Star 1); did you mean Star?"},
        {R"("kind": "Circle")", "scenes/t.jsonc: /Board#Tile.kind: \"Circle\" is no TileKind (Plain 0, Star 1)"},
        {R"("edges": 8)", "scenes/t.jsonc: /Board#Tile.edges: 8 is no Edges (None 0, Left 1, Right 2, Top 4)"},
        {R"("edges": "Top", "kinds": ["Plain", 2])",
         "scenes/t.jsonc: /Board#Tile.kinds[1]: 2 is no TileKind (Plain 0, Star 1)"},
        {R"("more": ["Strr"])",
         "scenes/t.jsonc: /Board#Tile.more[0]: \"Strr\" is no TileKind (Plain 0, Star 1); did you mean Star?"},
        {R"("spot": {"kind": 3})", "scenes/t.jsonc: /Board#Tile.spot.kind: 3 is no TileKind (Plain 0, Star 1)"},
        // A record written as the list of its fields.
        {R"("spot": ["Stra"])",
         "scenes/t.jsonc: /Board#Tile.spot[0]: \"Stra\" is no TileKind (Plain 0, Star 1); did you mean Star?"},
        {R"("spots": [[2]])", "scenes/t.jsonc: /Board#Tile.spots[0][0]: 2 is no TileKind (Plain 0, Star 1)"},
        // Names joined: the number to write.
        {R"("edges": "Left|Top")", "scenes/t.jsonc: /Board#Tile.edges: \"Left|Top\" is no Edges (None 0, Left 1, "
                                   "Right 2, Top 4); write 5 for Left and Top"},
        {R"("edges": "Left, Right, Top")", "scenes/t.jsonc: /Board#Tile.edges: \"Left, Right, Top\" is no Edges "
                                           "(None 0, Left 1, Right 2, Top 4); write 7 for Left, Right and Top"},
        {R"("kind": "Plain|Star")",
         "scenes/t.jsonc: /Board#Tile.kind: \"Plain|Star\" is no TileKind (Plain 0, Star 1)"},
    };
    for (const auto& each : cases)
    {
        SCOPED_TRACE(each.members);
        const RunResult result = BuildOverEarlierBuild(TileGame(each.members));
        EXPECT_EQ(result.status, 1) << result.output;
        EXPECT_EQ(Lines(result.output), std::vector<std::string>{each.expected}) << result.output;
    }
}

// A key given twice is refused where it is, named as the builder's other
// lines name a place: the object by its path, the component by its class,
// then the field; keys and places elsewhere.
TEST(GameBuildCommandTest, AKeyGivenTwiceNamesItsObject)
{
    const struct
    {
        const char* file;
        const char* text;
        const char* expected;
    } cases[] = {
        {"scenes/t.jsonc",
         R"({"objects": [{"name": "Board", "children": [{"name": "Tile", "components": [
             {"class": "Light", "m_Type": 1, "m_Type": 2}]}]}]})",
         "scenes/t.jsonc: /Board/Tile#Light.m_Type: the key is given twice in one object"},
        {"scenes/t.jsonc", R"({"objects": [{"name": "A", "tag": "Player", "tag": "Finish"}]})",
         "scenes/t.jsonc: /A.tag: the key is given twice in one object"},
        {"scenes/t.jsonc",
         R"({"objects": [{"components": [{"script": "Holder", "other": null, "other": null}], "name": "Late"}]})",
         "scenes/t.jsonc: /Late#Holder.other: the key is given twice in one object"},
        {"scenes/t.jsonc", R"({"objects": [{"name": "A", "components": [{"m_Type": 1, "m_Type": 2}]}]})",
         "scenes/t.jsonc: /A#[0].m_Type: the key is given twice in one object"},
        {"scenes/t.jsonc",
         R"({"objects": [{"name": "A", "components": [{"class": "Light", "m_Shadows": {"m_Type": 1, "m_Type": 2}}]}]})",
         "scenes/t.jsonc: /A#Light.m_Shadows.m_Type: the key is given twice in one object"},
        {"scenes/t.jsonc", R"({"objects": [{"use": "Tile", "with": {"n": 1, "n": 2}}]})",
         "scenes/t.jsonc: /.with.n: the key is given twice in one object"},
        {"prefabs/Ball.jsonc",
         R"({"name": "Ball", "components": [{"class": "Light", "m_Color": [1, 1, 1, 1], "m_Color": [0, 0, 0, 1]}]})",
         "prefabs/Ball.jsonc: /Ball#Light.m_Color: the key is given twice in one object"},
        {"global.jsonc",
         R"({"levels": ["t"], "managers": {"InputManager": {"m_Axes": [{"m_Name": "a"},
             {"m_Name": "b", "gravity": 1, "gravity": 2}]}}})",
         "global.jsonc: managers.InputManager.m_Axes[1].gravity: the key is given twice in one object"},
    };
    for (const auto& each : cases)
    {
        SCOPED_TRACE(each.text);
        const RunResult result = BuildOverEarlierBuild(GameOfFiles("key-twice", {{each.file, each.text}}));
        EXPECT_EQ(result.status, 1) << result.output;
        EXPECT_EQ(Lines(result.output), std::vector<std::string>{each.expected}) << result.output;
    }
}

// A fault written in a template is told once, naming the template and
// its first use, however many levels use it, how often and wherever they
// place it; a fault of the values a level's use gives is that use's own,
// told at each in the level.
TEST(GameBuildCommandTest, ATemplatesFaultIsToldOnce)
{
    const struct
    {
        const char* name;
        const char* tile;
        const char* useInA;
        const char* useInB;
        std::vector<std::string> expected;
    } cases[] = {
        {"holding itself", R"({"name": "T", "children": [{"use": "Tile"}]})", R"({"use": "Tile"})",
         R"({"name": "Board", "children": [{"use": "Tile"}]})",
         {"templates/Tile.jsonc: /: the template Tile holds itself: templates/Tile → templates/Tile (the first use: "
          "/T of scenes/a.jsonc)"}},
        {"no object", "[1]", R"({"use": "Tile"})", R"({"use": "Tile"})",
         {"templates/Tile.jsonc: /: the template Tile is no object (the first use: / of scenes/a.jsonc)"}},
        {"an unknown member", R"({"name": "T", "colour": 1})", R"({"use": "Tile"})",
         R"({"name": "Board", "children": [{"use": "Tile"}]})",
         {"templates/Tile.jsonc: /: unknown member \"colour\" (the first use: /T of scenes/a.jsonc)"}},
        {"a class of no such name", R"({"name": "T", "children": [{"name": "C", "components": [{"class": "SphereColider"}]}]})",
         R"({"use": "Tile"})", R"({"name": "Board", "children": [{"use": "Tile"}]})",
         {"templates/Tile.jsonc: /C#SphereColider: no engine class SphereColider; did you mean SphereCollider? "
          "(the first use: /T of scenes/a.jsonc)"}},
        {"a field's value", R"({"name": "T", "components": [{"class": "Light", "m_Type": "Sun"}]})",
         R"({"use": "Tile"})", R"({"use": "Tile"})",
         {"templates/Tile.jsonc: /#Light.m_Type: \"Sun\" is no LightType (Spot 0, Directional 1, Point 2) "
          "(the first use: /T of scenes/a.jsonc)"}},
        // Uses named by a value, two in one file, placed apart in another.
        {"a field of no such name, used under other names",
         R"({"name": "${name}", "components": [{"class": "MeshRenderer", "m_Materialz": []}]})",
         R"({"use": "Tile", "with": {"name": "BoxA"}}, {"use": "Tile", "with": {"name": "BoxB"}})",
         R"({"use": "Tile", "with": {"name": "BoxC"}}, {"name": "Board", "children": [{"use": "Tile", "name": "BoxD", "with": {"name": "X"}}]})",
         {"templates/Tile.jsonc: /#MeshRenderer.m_Materialz: MeshRenderer has no serialized field m_Materialz; "
          "did you mean m_Materials? (the first use: /BoxA of scenes/a.jsonc)"}},
        {"each use's own value", R"({"name": "T", "components": [{"class": "Light", "m_Type": "${type}"}]})",
         R"({"use": "Tile", "with": {"type": "Sun"}})", R"({"use": "Tile", "with": {"type": "Moon"}})",
         {"scenes/a.jsonc: /T#Light.m_Type: \"Sun\" is no LightType (Spot 0, Directional 1, Point 2)",
          "scenes/b.jsonc: /T#Light.m_Type: \"Moon\" is no LightType (Spot 0, Directional 1, Point 2)"}},
        {"each use's value for no hole", R"({"name": "T"})", R"({"use": "Tile", "with": {"colour": 1}})",
         R"({"name": "Board", "children": [{"use": "Tile", "with": {"colour": 2}}]}, {"use": "Tile", "with": {"colour": 1}})",
         {"scenes/a.jsonc: /.with.colour: the template Tile has no hole ${colour}",
          "scenes/b.jsonc: /Board/.with.colour: the template Tile has no hole ${colour}",
          "scenes/b.jsonc: /.with.colour: the template Tile has no hole ${colour}"}},
        {"each use's missing value", R"({"name": "T${n}"})", R"({"use": "Tile"})", R"({"use": "Tile"})",
         {"scenes/a.jsonc: /: the template Tile needs a value for ${n}",
          "scenes/b.jsonc: /: the template Tile needs a value for ${n}"}},
    };
    for (const auto& each : cases)
    {
        SCOPED_TRACE(each.name);
        const fs::path game = GameOfFiles(
            "template-once", {{"global.jsonc", R"({"levels": ["a", "b"]})"},
                              {"templates/Tile.jsonc", each.tile},
                              {"scenes/a.jsonc", std::string(R"({"objects": [)") + each.useInA + "]}"},
                              {"scenes/b.jsonc", std::string(R"({"objects": [)") + each.useInB + "]}"}});
        fs::remove(game / "content" / "scenes" / "t.jsonc");
        const RunResult result = BuildOverEarlierBuild(game);
        EXPECT_EQ(result.status, 1) << result.output;
        EXPECT_EQ(Lines(result.output), each.expected) << result.output;
    }
}

namespace
{
// The description of a field path's value: {"m_Shadows": {"m_Type": value}}.
nlohmann::json AtPath(const std::string& path, const nlohmann::json& value)
{
    const size_t dot = path.find('.');
    if (dot == std::string::npos)
        return nlohmann::json{{path, value}};
    return nlohmann::json{{path.substr(0, dot), AtPath(path.substr(dot + 1), value)}};
}

const nlohmann::json* DumpedAtPath(const nlohmann::json& fields, const std::string& path)
{
    const nlohmann::json* at = &fields;
    for (size_t from = 0; at != nullptr && from <= path.size();)
    {
        const size_t dot = std::min(path.find('.', from), path.size());
        const std::string name = path.substr(from, dot - from);
        at = at->is_object() && at->contains(name) ? &(*at)[name] : nullptr;
        from = dot + 1;
    }
    return at;
}

} // namespace

// Every engine field the builder knows as one of the engine's enums takes
// each member's name and stores its number; the table itself is the
// fixture, so a row naming a field the class lacks fails the build. A
// number, a name the enum lacks and joined names of a flags enum are held
// to the script enums' rule, with the members listed.
TEST(GameBuildCommandTest, AnEngineEnumFieldTakesAMembersNameOrItsNumber)
{
    const std::set<std::string> sceneManagers = {"RenderSettings", "LightmapSettings"};
    const std::set<std::string> globalManagers = {"QualitySettings", "NetworkManager", "PlayerSettings"};
    std::map<std::string, nlohmann::json> components, managers;
    std::vector<std::tuple<std::string, std::string, int64_t>> expected;
    for (const EngineEnumField& field : EngineEnumFields())
    {
        // The last member: never the default a field starts with.
        const EnumMember& member = field.shape->members.back();
        const bool manager = sceneManagers.count(field.className) || globalManagers.count(field.className);
        (manager ? managers : components)[field.className].merge_patch(AtPath(field.path, member.name));
        expected.emplace_back(field.className, field.path, member.value);
    }
    nlohmann::json objects = nlohmann::json::array();
    for (auto [className, fields] : components)
    {
        fields["class"] = className;
        // A joint needs a rigidbody beside it.
        nlohmann::json list = nlohmann::json::array();
        if (className == "ConfigurableJoint")
            list.push_back({{"class", "Rigidbody"}});
        list.push_back(fields);
        objects.push_back({{"name", className}, {"components", list}});
    }
    nlohmann::json scene = {{"objects", objects}, {"managers", nlohmann::json::object()}};
    nlohmann::json global = {{"levels", {"t"}}, {"managers", nlohmann::json::object()}};
    for (const auto& [name, fields] : managers)
        (sceneManagers.count(name) ? scene : global)["managers"][name] = fields;
    const fs::path game = GameOfFiles("engine-enums", {{"global.jsonc", global.dump()}, {"scenes/t.jsonc", scene.dump()}});
    const fs::path out = fs::current_path() / "build-command" / "engine-enums-out";
    const RunResult built = BuildGame(game);
    ASSERT_EQ(built.status, 0) << built.output;
    const RunResult dumped = RunTool("dump " + Quoted(out / "mainData"));
    ASSERT_EQ(dumped.status, 0) << dumped.output;
    const nlohmann::json dump = nlohmann::json::parse(dumped.output);
    for (const auto& [className, path, value] : expected)
    {
        SCOPED_TRACE(className + "." + path);
        // Some object of the class (a joint's rigidbody is another) holds it.
        std::vector<nlohmann::json> stored;
        for (const nlohmann::json& object : dump.at("objects"))
            if (object.at("class") == className)
                if (const nlohmann::json* at = DumpedAtPath(object.at("fields"), path))
                    stored.push_back(*at);
        EXPECT_NE(std::find(stored.begin(), stored.end(), nlohmann::json(value)), stored.end())
            << nlohmann::json(stored).dump();
    }

    const std::string anchors = "TextAnchor (UpperLeft 0, UpperCenter 1, UpperRight 2, MiddleLeft 3, MiddleCenter 4, "
                                "MiddleRight 5, LowerLeft 6, LowerCenter 7, LowerRight 8)";
    const std::string constraints = "RigidbodyConstraints (None 0, FreezePositionX 2, FreezePositionY 4, "
                                    "FreezePositionZ 8, FreezeRotationX 16, FreezeRotationY 32, FreezeRotationZ 64, "
                                    "FreezePosition 14, FreezeRotation 112, FreezeAll 126)";
    const struct
    {
        const char* component;
        const char* global;
        std::string expected;
    } cases[] = {
        {R"({"class": "TextMesh", "m_Anchor": 9})", "", "scenes/t.jsonc: /A#TextMesh.m_Anchor: 9 is no " + anchors},
        {R"({"class": "GUIText", "m_Anchor": "MiddleCentre"})", "",
         "scenes/t.jsonc: /A#GUIText.m_Anchor: \"MiddleCentre\" is no " + anchors + "; did you mean MiddleCenter?"},
        {R"({"class": "TextMesh", "m_Alignment": "Centre"})", "",
         "scenes/t.jsonc: /A#TextMesh.m_Alignment: \"Centre\" is no TextAlignment (Left 0, Center 1, Right 2); did "
         "you mean Center?"},
        {R"({"class": "Light", "m_Type": "Sun"})", "",
         "scenes/t.jsonc: /A#Light.m_Type: \"Sun\" is no LightType (Spot 0, Directional 1, Point 2)"},
        {R"({"class": "Light", "m_Shadows": {"m_Type": 3}})", "",
         "scenes/t.jsonc: /A#Light.m_Shadows.m_Type: 3 is no LightShadows (None 0, Hard 1, Soft 2)"},
        {R"({"class": "Light", "m_Shadows": ["Hardd", 0, 1, 0, 0.05, 4, 1]})", "",
         "scenes/t.jsonc: /A#Light.m_Shadows[0]: \"Hardd\" is no LightShadows (None 0, Hard 1, Soft 2); did you "
         "mean Hard?"},
        {R"({"class": "Camera", "m_ClearFlags": 0})", "",
         "scenes/t.jsonc: /A#Camera.m_ClearFlags: 0 is no CameraClearFlags (Skybox 1, SolidColor 2, Depth 3, "
         "Nothing 4)"},
        {R"({"class": "Rigidbody", "m_Constraints": 1})", "",
         "scenes/t.jsonc: /A#Rigidbody.m_Constraints: 1 is no " + constraints},
        {R"({"class": "Rigidbody", "m_Constraints": "FreezePositionX|FreezeRotationY"})", "",
         "scenes/t.jsonc: /A#Rigidbody.m_Constraints: \"FreezePositionX|FreezeRotationY\" is no " + constraints +
             "; write 34 for FreezePositionX and FreezeRotationY"},
        {R"({"class": "Rigidbody", "m_Interpolate": 300})", "",
         "scenes/t.jsonc: /A#Rigidbody.m_Interpolate: 300 is no RigidbodyInterpolation (None 0, Interpolate 1, "
         "Extrapolate 2)"},
        {R"({"class": "AudioSource", "rolloffMode": "Linaer"})", "",
         "scenes/t.jsonc: /A#AudioSource.rolloffMode: \"Linaer\" is no AudioRolloffMode (Logarithmic 0, Linear 1, "
         "Custom 2); did you mean Linear?"},
        {nullptr, R"({"QualitySettings": {"m_DefaultMobileQuality": -1}})",
         "global.jsonc: /managers/QualitySettings#QualitySettings.m_DefaultMobileQuality: -1 is no QualityLevel "
         "(Fastest 0, Fast 1, Simple 2, Good 3, Beautiful 4, Fantastic 5)"},
    };
    for (const auto& each : cases)
    {
        SCOPED_TRACE(each.expected);
        std::map<std::string, std::string> files;
        if (each.component != nullptr)
            files["scenes/t.jsonc"] = std::string(R"({"objects": [{"name": "A", "components": [)") + each.component +
                                      "]}]}";
        else
            files["global.jsonc"] = std::string(R"({"levels": ["t"], "managers": )") + each.global + "}";
        const RunResult result = BuildOverEarlierBuild(GameOfFiles("engine-enum-fault", files));
        EXPECT_EQ(result.status, 1) << result.output;
        EXPECT_EQ(Lines(result.output), std::vector<std::string>{each.expected}) << result.output;
    }
}

// A shader text that does not parse is its one line: the material that
// sets its properties, the object that draws with that material and the
// global list that names it add none, whether the text failed before or
// after it declared its name.
TEST(GameBuildCommandTest, AShaderThatDoesNotParseIsOneLine)
{
    for (const char* text : {"Shader \"Game/Glow\" {\nProperties { _Color (\"Tint\", Color) = (1,1,1,1) }\n"
                             "SubShader { Pass { Colr [_Color } }\n}\n",
                             "Shadr \"Game/Glow\" {\n}\n"})
    {
        SCOPED_TRACE(text);
        const fs::path game = GameOfFiles(
            "shader-parse",
            {{"shaders/Glow.shader", text},
             {"materials.jsonc", R"({"Glow": {"shader": "Game/Glow", "colors": {"_Color": [1, 0, 0, 1],
                                     "_Tint": [1, 1, 1, 1]}, "floats": {"_Cutoff": 0.5}}})"},
             {"global.jsonc", R"({"levels": ["t"], "shaders": ["Game/Glow"]})"},
             {"scenes/t.jsonc", R"({"objects": [{"name": "Lamp", "components": [
                 {"class": "MeshFilter", "m_Mesh": "builtin:Cube.fbx#Mesh"},
                 {"class": "MeshRenderer", "m_Materials": ["asset:materials/Glow"]}]}]})"}});
        const RunResult result = BuildOverEarlierBuild(game);
        EXPECT_EQ(result.status, 1) << result.output;
        const std::vector<std::string> lines = Lines(result.output);
        ASSERT_EQ(lines.size(), 1u) << result.output;
        EXPECT_EQ(lines[0].rfind("shaders/Glow.shader:", 0), 0u) << lines[0];
        EXPECT_NE(lines[0].find(": Parse error: syntax error"), std::string::npos) << lines[0];
    }
}

// The engine's count, size and index fields take no number below 0, as
// no field takes a number past its type: a line naming the field.
TEST(GameBuildCommandTest, ANegativeCountIsRefusedAsOutOfRange)
{
    const struct
    {
        const char* managers;
        const char* expected;
    } cases[] = {
        {R"("PhysicsManager": {"m_SolverIterationCount": -3})",
         "global.jsonc: /managers/PhysicsManager#PhysicsManager.m_SolverIterationCount: -3 is out of the range of a count (0 or "
         "more)"},
        {R"("QualitySettings": {"Good": {"pixelLightCount": -1}})",
         "global.jsonc: /managers/QualitySettings#QualitySettings.Good.pixelLightCount: -1 is out of the range of a count (0 or "
         "more)"},
        {R"("InputManager": {"m_Axes": [{"m_Name": "Fire", "joyNum": -2}]})",
         "global.jsonc: /managers/InputManager#InputManager.m_Axes[0].joyNum: -2 is out of the range of a count (0 or more)"},
    };
    for (const auto& each : cases)
    {
        SCOPED_TRACE(each.managers);
        const fs::path game =
            GameOfFiles("counts", {{"global.jsonc", std::string(R"({"levels": ["t"], "managers": {)") +
                                                        each.managers + "}}"}});
        const RunResult result = BuildOverEarlierBuild(game);
        EXPECT_EQ(result.status, 1) << result.output;
        EXPECT_EQ(Lines(result.output), std::vector<std::string>{each.expected}) << result.output;
    }
    const fs::path game = GameOfFiles(
        "counts", {{"global.jsonc", R"({"levels": ["t"], "managers": {"PhysicsManager": {"m_SolverIterationCount": 0}}})"}});
    EXPECT_EQ(BuildGame(game).status, 0);
}
