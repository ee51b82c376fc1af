// The builder run as the build runs it: on small content folders written
// here (faulty descriptions), and the game's own data folder the build made.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "Platform/GL/EGLHeadlessSurface.h"
#include "Platform/GL/HeadlessGfxDevice.h"
#include "Support/EngineClasses.h"
#include "tools/GameData/GameDataDump.h"
#include "tools/GameData/GameDataToolRun.h"

namespace fs = std::filesystem;

namespace
{
// The name of a dumped object, empty for one that has none (a Transform):
// a missing key of a const object must not be looked up with [].
template <class Json>
std::string NameOf(const Json& object)
{
    const Json& fields = object.at("fields");
    // The template keyword is needed because Json is a template parameter: without it the compiler
    // reads the < after get as a comparison. Being a template lets the same helper serve both
    // nlohmann::json and the ordered_json that the fixture's Dump returns.
    return fields.contains("m_Name") ? fields.at("m_Name").template get<std::string>() : std::string();
}

// A content folder of one scene "t" with the given text, held to the bundled
// game's content rules (its scripts are the ones these folders use).
fs::path ContentWithScene(const std::string& name, const std::string& scene)
{
    // The folder lies under the working directory and takes the caller's name, so each test must
    // pass a name no other test uses, or the two would overwrite each other's content and output.
    const fs::path folder = fs::current_path() / name;
    // Files left by an earlier run would be read as content too and add faults of their own to the
    // exact lists the tests compare. The folder is gone after this, so the writes below start from
    // nothing.
    fs::remove_all(folder);
    // This is the whole constant table of the small folders: const:tags.walker resolves, while a
    // slip such as const:tags.walkr is a fault the tests can expect.
    WriteFile(folder / "constants.jsonc", R"({"tags": {"walker": "Walker"}})");
    // The level list must name "t", the scene file written below. The tag manager takes its tag
    // through the same constant as the objects do, so the constants file has to stay in step with
    // this text.
    WriteFile(folder / "global.jsonc", R"({"levels": ["t"], "assemblies": ["NivexEngine.dll"], "contentRules": "nivex-game",
        "managers": {"TagManager": {"tags": ["const:tags.walker"]}}})");
    WriteFile(folder / "scenes" / "t.jsonc", scene);
    return folder;
}

// Builds content over an output folder that already holds data: a faulty
// description leaves it as it was.
RunResult BuildOverOldFolder(const fs::path& content)
{
    // The output stands beside the content folder, not inside it, so the builder never meets its
    // own output as content. For the content folder "objects" the output is "objects-out" and the
    // temporary folder checked below is "objects-out.tmp".
    const fs::path out = content.string() + "-out";
    fs::remove_all(out);
    // This must come before the run: the earlier build's mainData, holding the text "old", is what
    // the check below finds again when the failed build has left the folder alone.
    WriteEarlierBuild(out);
    // The paths are quoted because they go through a command line and may hold spaces. The script
    // assemblies come from the data folder of the built game, so that folder has to exist before
    // these tests run.
    RunResult result = RunTool("build \"" + content.string() + "\" --out \"" + out.string() + "\" --managed \"" +
                           NIVEX_GAME_DATA_FOLDER + "/Managed\"");
    std::ifstream old(out / "mainData");
    // The extra parentheses around the first iterator keep this from being parsed as the
    // declaration of a function called kept. The same form is used wherever a test reads a whole
    // file into a string.
    std::string kept((std::istreambuf_iterator<char>(old)), std::istreambuf_iterator<char>());
    // This helper returns a value, so it has to use EXPECT: gtest's ASSERT macros return without a
    // value and compile only in functions returning void. The status is left to the caller, which
    // also knows the lines to expect.
    EXPECT_EQ(kept, "old") << "the old folder was not kept";
    EXPECT_FALSE(fs::exists(out.string() + ".tmp"));
    return result;
}

// One run has to report all the faults of a scene, not stop at the first. The scene mixes unknown
// classes, an unknown constant, an unknown field, a value of the wrong type and a reference to an
// object that is not there.
TEST(GameDataBuilderTest, EveryFaultOfTheObjectsIsListed)
{
    const fs::path content = ContentWithScene("objects", R"({
      "objects": [
        {"name": "Road", "components": [{"class": "MeshFiltr"}]},
        {"name": "Cam", "tag": "const:tags.walkr",
         "components": [{"class": "Camera", "fieldOfVeiw": 60, "field of view": "wide",
                         "m_TargetTexture": "@/Cam/Lens#Camera"}]},
        {"name": "Walker", "tag": "const:tags.walker", "components": [{"script": "NoSuchScript"}]}
      ]})");
    const RunResult result = BuildOverOldFolder(content);
    EXPECT_EQ(result.status, 1) << result.output;
    // The whole list is compared, so order counts and one extra line fails the test. The unknown
    // classes of /Road and /Walker come before the faults of /Cam, although /Cam stands between
    // those two in the scene: components are resolved for all objects before fields are read.
    const std::vector<std::string> expected = {
        "scenes/t.jsonc: /Road#MeshFiltr: no engine class MeshFiltr; did you mean MeshFilter?",
        "scenes/t.jsonc: /Walker#NoSuchScript: no script class NoSuchScript in Assembly-CSharp.dll or Assembly-NivexScript.dll",
        "scenes/t.jsonc: /Cam.tag: no constant tags.walkr",
        "scenes/t.jsonc: /Cam#Camera.fieldOfVeiw: Camera has no serialized field fieldOfVeiw",
        "scenes/t.jsonc: /Cam#Camera.field of view: expected a number, got \"wide\"",
        "scenes/t.jsonc: /Cam#Camera.m_TargetTexture: no object /Cam/Lens in this scene",
    };
    EXPECT_EQ(Lines(result.output), expected) << result.output;
}

// Covers faults in how files are put together: an unknown template, two objects with one path, and
// path nodes that break the rules. A prefab that does not even parse must not keep the scene from
// being checked in the same run.
TEST(GameDataBuilderTest, EveryFaultOfTheDescriptionsIsListed)
{
    // N01 is a spot with three links, one more than a spot may have, and N02, N03 and N04 all link
    // back to it, so the count is its sole fault. The second N03 has no links, which leaves the
    // repeated name as the one thing wrong with it.
    const fs::path content = ContentWithScene("descriptions", R"({
      "objects": [{"use": "Nothing"}, {"name": "A"}, {"name": "A"}],
      "path": {"nodes": [
        {"name": "N01", "p": [0, 0], "links": ["N02", "N03", "N04"], "spot": true},
        {"name": "N02", "p": [1, 0], "links": ["N01", "N99"]},
        {"name": "N03", "p": [2, 0], "links": ["N01"]},
        {"name": "N03", "p": [3, 0]},
        {"name": "N04", "p": [4, 0], "links": ["N01"]}]}})");
    // The place in the expected message can be counted here: on the second line two spaces, the
    // ten characters of the quoted key, a colon, a space and the bracket fill columns 1 to 15, so
    // the stray brace is at 2:16. Changing the spacing of this text moves the column.
    WriteFile(content / "prefabs" / "Broken.jsonc", "{\"name\": \"Broken\",\n  \"children\": [}\n");
    const RunResult result = BuildOverOldFolder(content);
    EXPECT_EQ(result.status, 1) << result.output;
    // The parse fault comes first and the scene's faults follow it. Among the nodes, repeated
    // names are listed first, then links to unknown nodes, then the spot's link count, which is
    // why N01 comes last although it is described first.
    const std::vector<std::string> expected = {
        "prefabs/Broken.jsonc:2:16: syntax error while parsing value - unexpected '}'; expected '[', '{', or a "
        "literal",
        "scenes/t.jsonc: /: no template Nothing",
        "scenes/t.jsonc: /A: two objects have this path",
        "scenes/t.jsonc: /Path/N03: two nodes are named N03",
        "scenes/t.jsonc: /Path/N02: a link to N99, which is no node of this path",
        "scenes/t.jsonc: /Path/N01: a spot node has 3 links; a spot takes at most 2",
    };
    EXPECT_EQ(Lines(result.output), expected) << result.output;
}

// A node's links are listed at both of its ends, as each end's searches
// take them; each node is carried by one object at most, and only the path
// writes the nodes' script.
TEST(GameDataBuilderTest, PathLinksAndCarriersAreRefusedWithTheirObject)
{
    // Each node carries one link fault: N01 names N02 twice, N02 and N03 share the point (5, 0),
    // and N03 links to N04, which has no links back. SpawnA takes N01 first and is accepted, so
    // the refusal falls on Twice. Hand sets a PathNode's Index itself instead of taking a node.
    const fs::path content = ContentWithScene("path-links", R"({
      "objects": [
        {"name": "SpawnA", "node": "N01"},
        {"name": "Twice", "node": "N01"},
        {"name": "Lost", "node": "N77"},
        {"name": "Hand", "components": [{"script": "PathNode", "Index": 3}]}
      ],
      "path": {"script": "PathNode", "nodes": [
        {"name": "N01", "p": [0, 0], "links": ["N02", "N02"]},
        {"name": "N02", "p": [5, 0], "links": ["N01", "N03"]},
        {"name": "N03", "p": [5, 0], "links": ["N02", "N04"]},
        {"name": "N04", "p": [9, 0]}]}})");
    // N01 is a node of the scene's path, but a prefab can stand only on nodes of its own file, and
    // this one describes no path.
    WriteFile(content / "prefabs" / "Walker.jsonc", R"({"name": "Walker", "node": "N01"})");
    const RunResult result = BuildOverOldFolder(content);
    EXPECT_EQ(result.status, 1) << result.output;
    // The pair at (5, 0) is reported once, at N02, although N03 links back to N02 from the same
    // point. Link faults come before the carriers' faults, and a component written by hand comes
    // last.
    const std::vector<std::string> expected = {
        "prefabs/Walker.jsonc: /Walker: stands on N01, but this file has no path",
        "scenes/t.jsonc: /Path/N01: links to N02 twice",
        "scenes/t.jsonc: /Path/N02: links to N03 at its own point (5, 0)",
        "scenes/t.jsonc: /Path/N03: links to N04, which does not link back",
        "scenes/t.jsonc: /Twice: N01 is already carried by /SpawnA",
        "scenes/t.jsonc: /Lost: stands on N77, which is no node of the path",
        "scenes/t.jsonc: /Hand#PathNode: the path numbers and links its nodes: stand the object on one with \"node\"",
    };
    EXPECT_EQ(Lines(result.output), expected) << result.output;
}

// A menu on a root could never close; the tutorial's steps move the camera
// to its first three stops.
TEST(GameDataBuilderTest, RootMenusAndShortCameraToursAreRefusedWithTheirObject)
{
    // The Menu below Ring is the accepted form and must give no line, while the Menu at the top of
    // the scene is refused. Guide gives two stops, and Silent leaves the list out, which has to
    // count as 0 stops and not as nothing to check.
    const fs::path content = ContentWithScene("menus-and-stops", R"({
      "objects": [
        {"name": "Menu", "components": [{"script": "RadialMenu"}]},
        {"name": "Ring", "children": [{"name": "Menu", "components": [{"script": "RadialMenu"}]}]},
        {"name": "Guide", "components": [{"script": "Tutorial", "CameraStops": [[0, 0, -150], [10, 0, -150]]}]},
        {"name": "Silent", "components": [{"script": "Tutorial"}]}
      ]})");
    // The top object of a prefab is a root just like one of a scene, so the same component is
    // refused here with the prefab's file name.
    WriteFile(content / "prefabs" / "Menu.jsonc", R"({"name": "Menu", "components": [{"script": "RadialMenu"}]})");
    const RunResult result = BuildOverOldFolder(content);
    EXPECT_EQ(result.status, 1) << result.output;
    const std::vector<std::string> expected = {
        "prefabs/Menu.jsonc: /Menu#RadialMenu: a radial menu closes by removing the object above it: put it on a "
        "child of the menu's root",
        "scenes/t.jsonc: /Menu#RadialMenu: a radial menu closes by removing the object above it: put it on a child "
        "of the menu's root",
        "scenes/t.jsonc: /Guide#Tutorial.CameraStops: the tutorial moves the camera to 3 stops; 2 given",
        "scenes/t.jsonc: /Silent#Tutorial.CameraStops: the tutorial moves the camera to 3 stops; 0 given",
    };
    EXPECT_EQ(Lines(result.output), expected) << result.output;
}

// A spot indexes its bases by unit type and a menu looks up an item's
// alternate by the item's index: a list of another length would be read
// past its end in play.
TEST(GameDataBuilderTest, SpotBasesAndMenuAlternatesOfTheWrongLengthAreRefusedWithTheirObject)
{
    // Spot1 has six bases, Spot2 gives no list and Spot3 has the seven that are wanted. Ring has
    // one alternate for two items, Even two for two. The null entries count towards the length, so
    // lists can be tested without describing any prefabs.
    const fs::path content = ContentWithScene("list-lengths", R"({
      "objects": [
        {"name": "Spot1", "components": [{"script": "BuildSpot", "BasePrefabs": [null, null, null, null, null, null]}]},
        {"name": "Spot2", "components": [{"script": "BuildSpot"}]},
        {"name": "Spot3", "components": [{"script": "BuildSpot",
                                          "BasePrefabs": [null, null, null, null, null, null, null]}]},
        {"name": "Menu", "children": [
          {"name": "Ring", "components": [{"script": "RadialMenu", "ItemPrefabs": [null, null],
                                           "AlternateItemPrefabs": [null]}]},
          {"name": "Even", "components": [{"script": "RadialMenu", "ItemPrefabs": [null, null],
                                           "AlternateItemPrefabs": [null, null]}]}]}
      ]})");
    const RunResult result = BuildOverOldFolder(content);
    EXPECT_EQ(result.status, 1) << result.output;
    // Spot3 and Even are missing from this list on purpose: since the whole output is compared,
    // their absence shows that the right lengths pass. A list left out is worded "not none", a
    // short one gives its length, as in "not 6".
    const std::vector<std::string> expected = {
        "scenes/t.jsonc: /Spot1#BuildSpot.BasePrefabs: a spot has one base per unit type and one for the empty "
        "spot: 7 entries, not 6",
        "scenes/t.jsonc: /Spot2#BuildSpot.BasePrefabs: a spot has one base per unit type and one for the empty "
        "spot: 7 entries, not none",
        "scenes/t.jsonc: /Menu/Ring#RadialMenu.AlternateItemPrefabs: every item has its alternate look: 2 entries, "
        "not 1",
    };
    EXPECT_EQ(Lines(result.output), expected) << result.output;
}

// Shared prefabs load before a level's objects exist: a path out of the
// prefab could never be resolved, and the builder says why.
TEST(GameDataBuilderTest, APrefabPointingIntoItsLevelIsRefused)
{
    // Field really exists in the scene, which lets the message name the scene it belongs to
    // instead of calling the path unknown. Holder refers to the prefab, so the level does use the
    // prefab that points back into it.
    const fs::path content = ContentWithScene("prefab-to-scene", R"({
      "objects": [
        {"name": "Field", "components": [{"class": "BoxCollider"}]},
        {"name": "Holder", "components": [{"script": "UnitCatalogue", "PrefabsA": ["asset:prefabs/Menu"]}]}
      ]})");
    // A path starting with @/ is looked up from the root of the file it is written in. Inside this
    // prefab that finds /Menu and /Menu/Ring, but not /Field.
    WriteFile(content / "prefabs" / "Menu.jsonc", R"({"name": "Menu", "children": [
      {"name": "Ring", "components": [{"script": "CameraFraming", "Bounds": "@/Field#BoxCollider"}]}]})");
    const RunResult result = BuildOverOldFolder(content);
    EXPECT_EQ(result.status, 1) << result.output;
    const std::string refusal = "prefabs/Menu.jsonc: /Menu/Ring#CameraFraming.Bounds: no object /Field in this "
                                "prefab: /Field is an object of scenes/t.jsonc, and a prefab cannot point into a "
                                "level";
    // The one line is searched for among the others, so the test does not depend on what else the
    // builder says about this content.
    const std::vector<std::string> lines = Lines(result.output);
    EXPECT_NE(std::find(lines.begin(), lines.end(), refusal), lines.end()) << result.output;
}

// The screens read fixed numbers of entries from their tables, so a shorter table has to be
// refused at build time. A table that is left out counts as holding 0 entries, as
// chapterBackgrounds and chapterButtonRects show.
TEST(GameDataBuilderTest, AMenuScreensShortTableIsRefusedWithItsObject)
{
    // chapterSkins gets two of its three entries, while achievementPictures with 15 nulls and
    // stageImages with 4 are full. The two skins are described nowhere in this folder, so the
    // output may hold more lines than the ones looked for below.
    const fs::path content = ContentWithScene("menu-tables", R"({
      "objects": [
        {"name": "Menu", "components": [
          {"script": "MainMenuScreen", "chapterSkins": ["asset:skins/A", "asset:skins/B"]},
          {"script": "AchievementsScreen", "achievementPictures": [null, null, null, null, null, null, null, null,
            null, null, null, null, null, null, null]},
          {"script": "LevelSelectScreen", "stageImages": [null, null, null, null]}]}
      ]})");
    const RunResult result = BuildOverOldFolder(content);
    EXPECT_EQ(result.status, 1) << result.output;
    const std::vector<std::string> lines = Lines(result.output);
    for (const char* expected :
         {"scenes/t.jsonc: /Menu#MainMenuScreen.chapterSkins: holds 2 entries, the screen reads 3",
          "scenes/t.jsonc: /Menu#MainMenuScreen.chapterBackgrounds: holds 0 entries, the screen reads 3",
          "scenes/t.jsonc: /Menu#LevelSelectScreen.chapterButtonRects: holds 0 entries, the screen reads 3"})
        EXPECT_NE(std::find(lines.begin(), lines.end(), expected), lines.end()) << expected << "\n" << result.output;
    // Full tables pass.
    EXPECT_EQ(result.output.find("achievementPictures"), std::string::npos) << result.output;
    // The search is for the bare field name over the whole output, so a complaint about the table
    // in any wording would fail the test.
    EXPECT_EQ(result.output.find("stageImages"), std::string::npos) << result.output;
}

// The position of an object and the point of its node are written in two places, and the builder
// holds them to each other instead of moving the object.
TEST(GameDataBuilderTest, AnObjectCarryingANodeStandsOnItsPoint)
{
    // Goal has x 9 as N02 does but y 1 instead of 0, so it is refused. Spawn has z -3 on N01 at
    // (0, 0) and passes: only x and y are compared, as a node's point has no z. An object may
    // therefore stand at its own depth.
    const fs::path content = ContentWithScene("path-carrier", R"({
      "objects": [{"name": "Goal", "transform": {"p": [9, 1, 0]}, "node": "N02"},
                  {"name": "Spawn", "transform": {"p": [0, 0, -3]}, "node": "N01"}],
      "path": {"nodes": [{"name": "N01", "p": [0, 0], "links": ["N02"]},
                         {"name": "N02", "p": [9, 0], "links": ["N01"]}]}})");
    const RunResult result = BuildOverOldFolder(content);
    EXPECT_EQ(result.status, 1) << result.output;
    EXPECT_EQ(Lines(result.output), std::vector<std::string>{"scenes/t.jsonc: /Goal: stands at (9, 1), not on N02 at (9, 0)"})
        << result.output;
}

// Textures, clips, drawings and text tables have no object path, so their faults name the file and
// the entry within it. The scene is empty to keep object faults out of the output.
TEST(GameDataBuilderTest, FaultsOfTheGeneratedAssetsNameTheirEntries)
{
    const fs::path content = ContentWithScene("assets", R"({"objects": []})");
    // Odd has two sides that are no powers of two, while Lettered has a valid size, so that its
    // drawing's <text> element is what gets it refused.
    WriteFile(content / "textures.jsonc", R"({
        "Odd": {"size": [200, 100], "format": "RGBA32", "flat": "#ffffff"},
        "Lettered": {"size": [64, 64], "format": "RGBA32", "svg": "art/t.svg"}})");
    // An event relaying a text the scripts have no constant for.
    WriteFile(content / "clips" / "fall.jsonc", R"({"curves": [{"path": "", "attr": "m_LocalPosition.y",
        "keys": [[0, 0], [1, -5]]}], "events": [{"t": 1, "fn": "RelayAnimationEvent", "s": "const:events.fallDone"}]})");
    // The drawing has the same 64 by 64 size as the texture that uses it, which leaves the letter
    // in it as the thing to complain about.
    WriteFile(content / "art" / "t.svg",
              R"(<svg xmlns="http://www.w3.org/2000/svg" width="64" height="64"><text y="9">A</text></svg>)");
    // The game's own table with one key too many, and the rules it is read by.
    fs::copy_file(fs::path(NIVEX_GAME_CONTENT) / "constants.jsonc", content / "constants.jsonc",
                  fs::copy_options::overwrite_existing);
    // The rows are read from the game's content at run time, so the test keeps working when texts
    // are added to the table.
    std::ifstream table(fs::path(NIVEX_GAME_CONTENT) / "texts" / "en.tsv");
    std::string rows((std::istreambuf_iterator<char>(table)), std::istreambuf_iterator<char>());
    // Rows that are empty or start with # are no keys. The count stands for the highest key as
    // well, which holds as long as the table numbers its keys from 1 without a gap: with 40 such
    // rows the added key would be 41 and the message would say "1 to 40".
    int keys = 0;
    for (const std::string& row : Lines(rows))
        keys += !row.empty() && row[0] != '#';
    const std::string extra = std::to_string(keys + 1);
    // The new row is put straight after the old text, so that text has to end with a line break,
    // or the row would run into the last one. Its columns are parted by tabs like the others.
    WriteFile(content / "texts" / "en.tsv", rows + extra + "\tExtra\t-\n");
    const RunResult result = BuildOverOldFolder(content);
    EXPECT_EQ(result.status, 1) << result.output;
    const std::vector<std::string> lines = Lines(result.output);
    for (const char* expected :
         {"textures.jsonc: /Odd: size 200 x 100 is not a power of two on each side (1 to 2048)",
          "textures.jsonc: /Lettered: art/t.svg: holds <text>: draw letters as paths (or use a label texture)",
          "clips/fall.jsonc: /events.s: no constant events.fallDone"})
        EXPECT_NE(std::find(lines.begin(), lines.end(), expected), lines.end()) << expected << "\n" << result.output;
    // The number after "line" depends on the length of the game's table and is left open; the next
    // check holds the rest of the message to the counted keys.
    EXPECT_NE(result.output.find("texts/en.tsv: /: line "), std::string::npos) << result.output;
    EXPECT_NE(result.output.find(": key " + extra + " is outside the table's keys 1 to " + std::to_string(keys)),
              std::string::npos)
        << result.output;
}

// The palette names the game's colours once; an unknown name is refused,
// and so is a key written twice in one object, a slip the parser would hide.
TEST(GameDataBuilderTest, PaletteNamesAndRepeatedKeysAreChecked)
{
    // The test builds the same folder twice: first with files that read well but use an unknown
    // colour, then with files that are faulty in themselves.
    const fs::path content = ContentWithScene("palette", R"({"objects": []})");
    WriteFile(content / "palette.jsonc", R"({"sky": "#8ab2de"})");
    // Both textures use the known name sky, one as a flat colour and one in a gradient, so the
    // single expected line shows that known names are resolved in both places and that just sea is
    // refused.
    WriteFile(content / "textures.jsonc", R"({
        "Sky": {"size": [4, 4], "format": "RGBA32", "flat": "palette:sky"},
        "Unknown": {"size": [4, 4], "format": "RGBA32", "gradient": {"stops": [[0, "palette:sky"], [1, "palette:sea"]]}}})");
    RunResult result = BuildOverOldFolder(content);
    EXPECT_EQ(result.status, 1) << result.output;
    EXPECT_EQ(Lines(result.output),
              std::vector<std::string>{"textures.jsonc: /Unknown.gradient.stops: no colour sea in palette.jsonc"})
        << result.output;

    // Faults of the files themselves, found as they are read.
    WriteFile(content / "palette.jsonc", R"({"sky": "#8ab2de", "odd": "blue"})");
    // Lit gives colors twice with different values. A JSON parser that keeps one value per key
    // would drop one of them without a word, so the repeat has to be caught while the text is
    // being read.
    WriteFile(content / "materials.jsonc", R"({"Plain": {"shader": "Game/Sprite"},
        "Lit": {"shader": "Game/Sprite", "colors": {"_Color": [1, 1, 1, 1]}, "colors": {"_Color": [0, 0, 0, 1]}}})");
    // The helper clears the output folder and writes the earlier build into it again, so the
    // second run starts from the same state as the first. The content folder is kept, with its new
    // palette and materials.
    result = BuildOverOldFolder(content);
    EXPECT_EQ(result.status, 1) << result.output;
    const std::vector<std::string> lines = Lines(result.output);
    for (const char* expected : {"palette.jsonc: /odd: a colour is \"#rrggbb\" or \"#rrggbbaa\"",
                                 "materials.jsonc: Lit.colors: the key is given twice in one object"})
        EXPECT_NE(std::find(lines.begin(), lines.end(), expected), lines.end()) << expected << "\n" << result.output;
}

// A radial item's price names its guard; a chapter whose catalogue builds
// that type from a guard of another cost is refused, or the icon would
// promise what the spot does not take. The game's own content, its
// archer's icon writing its price, with the second chapter building its
// archers from a dearer copy.
TEST(GameDataBuilderTest, APriceThatDisagreesWithAChaptersBuildCostIsRefused)
{
    const fs::path content = fs::current_path() / "prices";
    // fs::copy without an overwrite option fails on files that already exist, so a copy left by an
    // earlier run has to go first.
    fs::remove_all(content);
    fs::copy(NIVEX_GAME_CONTENT, content, fs::copy_options::recursive);
    std::ifstream texturesIn(content / "textures.jsonc");
    std::string textures((std::istreambuf_iterator<char>(texturesIn)), std::istreambuf_iterator<char>());
    const std::string icon = "\"ItemArcher\": {";
    const size_t iconAt = textures.find(icon);
    // The edits search for exact pieces of the game's content. If that content is reworded, the
    // test must stop here, since insert and replace throw when given npos as a position.
    ASSERT_NE(iconAt, std::string::npos);
    // The search starts at the icon's entry, so it finds the first closing after it. This relies
    // on mipmaps being the last key of that entry.
    const size_t iconEnd = textures.find("\"mipmaps\": true}", iconAt);
    ASSERT_NE(iconEnd, std::string::npos);
    // The overlay goes between the value true and the closing brace: the searched text has 16
    // characters, and the insertion point is 15 past its start. The entry then reads "mipmaps":
    // true, "overlay": {...}}, with the comma brought along by the inserted text.
    textures.insert(iconEnd + std::string("\"mipmaps\": true").size(),
                    ", \"overlay\": {\"price\": \"Guard-Archer-0\", \"font\": \"DejaVuSans-Bold.ttf\", \"size\": 17, \"color\": \"palette:paper\", "
                    "\"box\": [10, 34, 44, 22]}");
    WriteFile(content / "textures.jsonc", textures);
    std::ifstream guard(content / "prefabs" / "Guard-Archer-0.jsonc");
    std::string dearer((std::istreambuf_iterator<char>(guard)), std::istreambuf_iterator<char>());
    // The copy gets its own name and a cost of 75 instead of 70. The first pair spells out its
    // type because bare braces alone would give the compiler nothing to deduce the list's element
    // type from.
    for (const auto& [from, to] : {std::pair<std::string, std::string>{"Guard-Archer-0", "Guard-Longbow-0"},
                                   {"\"cost\": 70", "\"cost\": 75"}})
    {
        ASSERT_NE(dearer.find(from), std::string::npos) << from;
        // Just the first match is replaced, which is enough as long as the name and the cost each
        // come first at the place that counts.
        dearer.replace(dearer.find(from), from.size(), to);
    }
    WriteFile(content / "prefabs" / "Guard-Longbow-0.jsonc", dearer);
    std::ifstream in(content / "scenes" / "Chapter01.jsonc");
    std::string scene((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The opening bracket is part of the search, so it is the first guard of PrefabsB that gets
    // exchanged. The expected message calls that list type 1.
    const std::string archers = "\"PrefabsB\": [\"asset:prefabs/Guard-Archer-0\"";
    ASSERT_NE(scene.find(archers), std::string::npos);
    scene.replace(scene.find(archers), archers.size(), "\"PrefabsB\": [\"asset:prefabs/Guard-Longbow-0\"");
    WriteFile(content / "scenes" / "Chapter01.jsonc", scene);
    const RunResult result = BuildOverOldFolder(content);
    EXPECT_EQ(result.status, 1) << result.output;
    const std::vector<std::string> lines = Lines(result.output);
    // The icon names the guard that costs 70, while the changed chapter builds the same type for
    // 75. The message has to name both prices and the scene, since the fault can be mended at
    // either end.
    const std::string expected = "textures.jsonc: /ItemArcher.overlay.price: Guard-Archer-0 costs 70, but "
                                 "scenes/Chapter01.jsonc builds type 1 for 75";
    EXPECT_NE(std::find(lines.begin(), lines.end(), expected), lines.end()) << result.output;
    // The copy holds the game's whole content, so it is not left lying about. A failed ASSERT
    // returns before this line; the removal at the start of the test then clears the folder on the
    // next run.
    fs::remove_all(content);
}

// A content folder whose scene uses the game's save scripts.
fs::path ContentWithSavedScene(const std::string& name, const std::string& scene)
{
    // The small folder is made first, then its constants and global files are replaced, so the
    // order matters: the other way round the plain versions would win.
    const fs::path folder = ContentWithScene(name, scene);
    // The raw string needs a delimiter of its own because the clone suffix ends in a bracket
    // followed by a quote, which would end a plain R"( string in the middle of the text. The
    // separator and the prefix here are the ones the messages about saved names quote.
    WriteFile(folder / "constants.jsonc", R"json({"tags": {"walker": "Walker"},
        "names": {"cloneSuffix": "(Clone)"}, "saveKeys": {"separator": "|", "spawnPrefix": "sp_"}})json");
    // LaterState stands under laterScripts, which lets a scene select its members although the
    // class is not there yet. A name missing from that list, such as LaterThing, is refused like
    // any component the object does not have.
    WriteFile(folder / "global.jsonc", R"({"levels": ["t"], "assemblies": ["NivexEngine.dll", "", "Assembly-CSharp.dll"], "contentRules": "nivex-game",
        "laterScripts": ["LaterState"], "managers": {"TagManager": {"tags": ["const:tags.walker"]}}})");
    return folder;
}

// A template's whole-component hole takes a controller with its fields: a
// field the controller's class lacks is refused, naming the prefab and the
// field, while its real fields pass.
TEST(GameDataBuilderTest, AControllerFieldItsClassLacksIsRefusedWithThePrefab)
{
    const fs::path content = ContentWithSavedScene("controller-fields", R"({"objects": [{"name": "A"}]})");
    // The hole fills a whole entry of the component list, so the value put into it is an object
    // with a script and fields, not a piece of text.
    WriteFile(content / "templates" / "Keeper.jsonc",
              R"({"name": "${name}", "components": ["${controller}"]})");
    // The right and the misspelt field stand side by side, so one run shows that the first passes
    // and the second is refused. No scene uses this prefab; it is checked all the same.
    WriteFile(content / "prefabs" / "Keeper-1.jsonc", R"({"use": "Keeper", "with": {"name": "Keeper-1",
        "controller": {"script": "SlowingGuard", "SpecialSlowFactor": 0.25, "SpecialSlowFactr": 0.25}}})");
    const RunResult result = BuildOverOldFolder(content);
    EXPECT_EQ(result.status, 1) << result.output;
    const std::vector<std::string> expected = {
        "prefabs/Keeper-1.jsonc: /Keeper-1#SlowingGuard.SpecialSlowFactr: SlowingGuard has no serialized field "
        "SpecialSlowFactr; did you mean SpecialSlowFactor?"};
    EXPECT_EQ(Lines(result.output), expected) << result.output;
}

// Saved records are found again by object name, saveName and member name, so these must exist and
// be unique within the scene before a build is accepted.
TEST(GameDataBuilderTest, SavedMembersAndSaveableNamesAreChecked)
{
    // The first Box and the first manager are accepted, and the second of each is refused. On
    // SceneSaveManager even an empty saves is a fault, since the key itself has no place there.
    // The Transform of sp_1 can be selected without being described, because an object has one
    // anyway.
    const fs::path content = ContentWithSavedScene("saves", R"({
      "objects": [
        {"name": "sp_1", "components": [{"script": "PrefsStore", "saves": {"Transform": ["m_LocalPositio"]}}]},
        {"name": "Box", "components": [{"script": "PrefsStore", "saveName": "Same",
                                        "saves": {"Camera": ["fieldOfView"], "LaterThing": ["x"]}}]},
        {"name": "Shelf", "children": [{"name": "Box", "components": [{"script": "PrefsStore", "saveName": "Same"}]}]},
        {"name": "Mgr", "components": [{"script": "SceneSaveManager", "saves": {}},
                                       {"script": "PrefsStore", "saves": {"SceneSaveManager": ["prefabNames"]}}]},
        {"name": "Mgr2", "components": [{"script": "SceneSaveManager"}]}
      ]})");
    const RunResult result = BuildOverOldFolder(content);
    EXPECT_EQ(result.status, 1) << result.output;
    // Faults found while reading the members come first, then those of names and managers, which
    // need the whole scene. The empty prefabNames comes last: it concerns the value of a field,
    // not its name. The name sp_1 starts with a letter and holds no separator, so the prefix alone
    // is its fault.
    const std::vector<std::string> expected = {
        "scenes/t.jsonc: /sp_1#PrefsStore.saves.Transform: Transform has no public field or property \"m_LocalPositio\"",
        "scenes/t.jsonc: /Box#PrefsStore.saves.Camera: this object has no component Camera to save",
        "scenes/t.jsonc: /Box#PrefsStore.saves.LaterThing: this object has no component LaterThing to save",
        "scenes/t.jsonc: /Mgr#SceneSaveManager.saves: only a PrefsStore saves members",
        "scenes/t.jsonc: /sp_1#PrefsStore: the object name \"sp_1\" names saved records: it starts with a letter, "
        "holds no \"|\" and does not start with \"sp_\"",
        "scenes/t.jsonc: /Shelf/Box#PrefsStore: a second saveable has the object name \"Box\"",
        "scenes/t.jsonc: /Shelf/Box#PrefsStore.saveName: a second saveable has the saveName \"Same\"",
        "scenes/t.jsonc: /Mgr2#SceneSaveManager: a scene has one save manager",
        "scenes/t.jsonc: /Mgr#PrefsStore.saves.SceneSaveManager: prefabNames is an empty array: give the saved array its length",
    };
    EXPECT_EQ(Lines(result.output), expected) << result.output;
}

// With a run-time script list the build holds the game's assembly to it:
// the real behaviour classes, the scene's uses and the list meet here.
TEST(GameDataBuilderTest, TheGamesBehaviourClassesAreDescribedOrListedAsAddedAtRunTime)
{
    const fs::path content = ContentWithSavedScene("script-use", R"({
      "objects": [{"name": "Manager", "components": [{"script": "SceneSaveManager"}]}]})");
    // The three entries are one of each kind: a class the scene describes as well, a class that
    // does not exist, and one that is rightly listed. StoryScreen is left off the list and out of
    // the scene to get the message for a forgotten class.
    WriteFile(content / "runTimeScripts.jsonc", R"({"SceneSaveManager": "made on demand",
        "NoSuchScript": "gone", "DelayedCall": "a delayed call adds itself to its target"})");
    const RunResult result = BuildOverOldFolder(content);
    EXPECT_EQ(result.status, 1) << result.output;
    const std::vector<std::string> lines = Lines(result.output);
    for (const char* expected :
         {"runTimeScripts.jsonc: /SceneSaveManager: scenes/t.jsonc: /Manager#SceneSaveManager describes it, so the "
          "scripts do not add it at run time: take it off the list",
          "runTimeScripts.jsonc: /NoSuchScript: no behaviour class NoSuchScript in the game's assembly",
          "runTimeScripts.jsonc: /StoryScreen: StoryScreen is used by no scene or prefab: describe it on an object, "
          "or list it here with the reason the scripts add it at run time"})
        EXPECT_NE(std::find(lines.begin(), lines.end(), expected), lines.end()) << expected << "\n" << result.output;
    for (const std::string& line : lines)
    {
        // The slash before and the colon after the name make the search match a line that is about
        // this class, not one that merely mentions it.
        EXPECT_EQ(line.find("/DelayedCall:"), std::string::npos) << "a listed class stands: " << line;
        // Abstract bases and the showcase's assembly are not held to the list.
        EXPECT_EQ(line.find("/UnitController:"), std::string::npos) << line;
        EXPECT_EQ(line.find("/SkinShowcase:"), std::string::npos) << line;
    }
}

// Selections by component type (fields and properties apart, the
// component's place on the object), the manager's saveables in description
// order without those below a copy, and a later script's selection left out.
TEST(GameDataBuilderTest, SavesBecomeSelectionsAndTheManagerListsTheSceneSaveables)
{
    // Inner sits below an object whose name ends in the clone suffix, so the manager must leave it
    // out. Barrel comes after the manager and must still be listed. LaterState is selected on
    // Crate to show what becomes of a later script's members.
    const fs::path content = ContentWithSavedScene("selections", R"json({
      "objects": [
        {"name": "Crate", "components": [
          {"class": "Camera"}, {"script": "ProgressStore"},
          {"script": "PrefsStore", "saves": {"Camera": ["fieldOfView"], "ProgressStore": ["autoSaveSlot"],
                                              "PrefsStore": ["keyMode", "Id"], "Transform": ["position"],
                                              "LaterState": ["progress"]}}]},
        {"name": "Copy(Clone)", "children": [{"name": "Inner", "components": [{"script": "PrefsStore"}]}]},
        {"name": "Manager", "components": [{"script": "SceneSaveManager"}]},
        {"name": "Barrel", "components": [{"script": "PrefsStore"}]}
      ]})json");
    const fs::path out = content.string() + "-out";
    fs::remove_all(out);
    // This build has to succeed, so it does not go through BuildOverOldFolder, which expects the
    // old data to survive.
    const RunResult built = RunTool("build \"" + content.string() + "\" --out \"" + out.string() + "\" --managed \"" +
                                    NIVEX_GAME_DATA_FOLDER + "/Managed\"");
    ASSERT_EQ(built.status, 0) << built.output;
    const RunResult dumped = RunTool("dump \"" + (out / "mainData").string() + "\" --data \"" + NIVEX_GAME_DATA_FOLDER + "\"");
    ASSERT_EQ(dumped.status, 0) << dumped.output;
    // Text printed ahead of the dump is skipped by starting at the first brace. That text must
    // hold no brace of its own.
    const nlohmann::json dump = nlohmann::json::parse(dumped.output.substr(dumped.output.find('{')));
    // The names are gathered in a pass of their own, because a component refers to its object by
    // ID and nothing here should depend on which of the two is stored first.
    std::map<int, std::string> names;
    for (const auto& object : dump.at("objects"))
    {
        if (object.at("class") == "GameObject")
            names[object.at("id")] = NameOf(object);
    }
    std::map<int, std::string> storeOwners;
    // These pointers reach into dump and stay valid because it is const and lives until the end of
    // the test.
    const nlohmann::json* crateSelections = nullptr;
    const nlohmann::json* fixed = nullptr;
    for (const auto& object : dump.at("objects"))
    {
        const auto& fields = object.at("fields");
        // The components are told apart by the fields they hold: selections marks a PrefsStore,
        // fixedObjects the save manager.
        if (fields.contains("selections"))
        {
            const std::string owner = names[fields.at("m_GameObject").at("m_PathID")];
            storeOwners[object.at("id")] = owner;
            if (owner == "Crate")
                crateSelections = &fields.at("selections");
        }
        if (fields.contains("fixedObjects"))
            fixed = &fields.at("fixedObjects");
    }
    ASSERT_NE(crateSelections, nullptr) << dump.dump(1);
    // The selections keep the order of the description, without LaterState. The component indices
    // start at 1 with the Transform, which the scene does not write out; Camera, ProgressStore and
    // PrefsStore follow as 2, 3 and 4. Id and keyMode belong to the same script but land in
    // different lists, as one is a property and the other a field.
    EXPECT_EQ(*crateSelections, nlohmann::json::parse(R"([
        {"typeName": "Camera", "fieldNames": [], "propertyNames": ["fieldOfView"], "componentIndex": 2},
        {"typeName": "ProgressStore", "fieldNames": ["autoSaveSlot"], "propertyNames": [], "componentIndex": 3},
        {"typeName": "PrefsStore", "fieldNames": ["keyMode"], "propertyNames": ["Id"], "componentIndex": 4},
        {"typeName": "Transform", "fieldNames": [], "propertyNames": ["position"], "componentIndex": 1}])"));
    ASSERT_NE(fixed, nullptr);
    std::vector<std::string> fixedOwners;
    // The manager's list holds IDs of components, so they are turned into object names first. An
    // ID that belongs to no store gives an empty name and fails the comparison.
    for (const auto& entry : *fixed)
        fixedOwners.push_back(storeOwners[entry.at("m_PathID")]);
    EXPECT_EQ(fixedOwners, (std::vector<std::string>{"Crate", "Barrel"}));
    std::ifstream manifestFile(out / "build-manifest.json");
    const nlohmann::json manifest = nlohmann::json::parse(manifestFile);
    // A selection that is left out must not vanish without a trace: the manifest records the file,
    // the object, the type and the members that were dropped.
    EXPECT_EQ(manifest, nlohmann::json::parse(R"({"droppedSelections": [
        {"file": "scenes/t.jsonc", "object": "/Crate", "type": "LaterState", "members": ["progress"]}]})"));
}

// The data folder the build made from game/content.
class BuiltGameDataTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The engine's classes have to be registered before stored objects of those classes can be
        // read, so this comes ahead of the first dump.
        EnsureEngineClassRegistry();
        // Materials build their shader's passes on a device when they are made.
        static EGLHeadlessSurface surface;
        // Both statics are set up once and shared by all tests of the fixture. If no device could
        // be made, started stays false and each of these tests fails here, before it touches a
        // material.
        static bool started = CreateHeadlessGfxDevice(surface, 16, 16) != nullptr;
        ASSERT_TRUE(started);
    }

    nlohmann::ordered_json Dump(const std::string& file)
    {
        std::string error;
        nlohmann::ordered_json dump = DumpDataFile(std::string(NIVEX_GAME_DATA_FOLDER) + "/" + file, "", nullptr, error);
        // A failed dump is reported here, but the null value is still returned, since ASSERT
        // cannot be used in a function with a result. The caller's first at() on it then throws
        // and ends the test.
        EXPECT_FALSE(dump.is_null()) << error;
        return dump;
    }
};

// Reading an object into values and writing it back must give the stored data again; otherwise the
// dumps the other tests rely on could leave something out unnoticed.
TEST_F(BuiltGameDataTest, EveryStoredObjectWritesBackFromItsValues)
{
    size_t checked = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(NIVEX_GAME_DATA_FOLDER))
    {
        const std::string name = entry.path().filename().string();
        // Subfolders such as Managed and the two JSON files hold no stored objects and would fail
        // to read.
        if (!entry.is_regular_file() || name == "constants.json" || name == "build-manifest.json" ||
            name == "nivex default resources")
            continue;
        std::vector<StoredObject> objects;
        std::vector<std::string> externals;
        std::string error;
        // An unreadable file ends the test, while an object that does not come back the same is
        // merely noted with its ID, so one run lists them all.
        ASSERT_TRUE(ReadStoredObjects(entry.path().string(), objects, externals, error)) << error;
        for (const StoredObject& object : objects)
        {
            EXPECT_TRUE(RoundTripsThroughValues(object, error))
                << name << " local ID " << object.localID << " class " << object.classID << ": " << error;
            ++checked;
        }
    }
    // Without this bound an empty or nearly empty data folder would pass, as the loop would have
    // nothing to compare.
    EXPECT_GT(checked, 100u);
}

TEST_F(BuiltGameDataTest, DumpOfTheFirstChapterShowsItsCamera)
{
    const RunResult result = RunTool(std::string("dump \"") + NIVEX_GAME_DATA_FOLDER + "/level2\" --data \"" +
                                 NIVEX_GAME_DATA_FOLDER + "\"");
    ASSERT_EQ(result.status, 0) << result.output;
    const nlohmann::json dump = nlohmann::json::parse(result.output.substr(result.output.find('{')));
    EXPECT_EQ(dump.at("file"), "level2");
    const nlohmann::json* camera = nullptr;
    const nlohmann::json* cameraTransform = nullptr;
    const auto& objects = dump.at("objects");
    for (size_t i = 0; i < objects.size(); ++i)
    {
        // The first Camera is the one that counts; the null check keeps later ones from replacing
        // it.
        if (objects.at(i).at("class") == "Camera" && camera == nullptr)
        {
            camera = &objects.at(i);
            // The camera's object and its Transform come just before it.
            cameraTransform = &objects.at(i - 1);
            // Going back two places relies on the stored order of object, Transform, Camera. If a
            // camera came earlier than that, the unsigned index would wrap to a huge number and
            // at() would throw instead of reading a wrong object.
            EXPECT_EQ(NameOf(objects.at(i - 2)), "Main Camera");
        }
    }
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ((*camera).at("fields").at("field of view"), 60.0);
    // nlohmann compares numbers by value, so the whole numbers written here also match a dump that
    // holds them as 0.0 and -150.0.
    EXPECT_EQ((*cameraTransform).at("fields").at("m_LocalPosition"), nlohmann::json::parse(R"({"x":0,"y":0,"z":-150})"));
}

// A GUI text drawn with its own material takes its glyphs from that
// material's texture: the Gallery's two text materials draw the atlas of the
// font they are given with.
TEST_F(BuiltGameDataTest, TheGallerysTextMaterialsDrawTheirFontsAtlas)
{
    int found = 0;
    for (const auto& entry : fs::directory_iterator(NIVEX_GAME_DATA_FOLDER))
    {
        const std::string file = entry.path().filename().string();
        // rfind with position 0 can match at the very start and nowhere else, so this is a test
        // for the prefix. All shared files are searched, so the test need not know which of them
        // holds the Gallery's materials.
        if (file.rfind("sharedassets", 0) != 0)
            continue;
        const nlohmann::ordered_json dump = Dump(file);
        for (const auto& object : dump.at("objects"))
        {
            const auto& fields = object.at("fields");
            if (object.at("class") != "Material" ||
                (NameOf(object) != "GalleryTextWarm" && NameOf(object) != "GalleryTextCool"))
                continue;
            ++found;
            // The value starts as null and becomes an object when a _MainTex entry is found, which
            // is what the assertion after the loop checks.
            nlohmann::ordered_json mainTexture;
            for (const auto& texture : fields.at("m_SavedProperties").at("m_TexEnvs"))
                if (texture.at("first").at("name") == "_MainTex")
                    mainTexture = texture.at("second").at("m_Texture");
            ASSERT_TRUE(mainTexture.is_object()) << NameOf(object) << " has a _MainTex";
            // The font and its atlas lie together in the file the texture is in.
            const int fileID = mainTexture.at("m_FileID");
            // File ID 0 means the file the reference stands in; higher numbers count the externals
            // from 1. An ID of 2 is therefore externals.at(1).
            const std::string atlasFile = fileID == 0 ? file : dump.at("externals").at(size_t(fileID - 1)).get<std::string>();
            nlohmann::ordered_json atlas;
            const nlohmann::ordered_json atlasDump = Dump(atlasFile);
            for (const auto& other : atlasDump.at("objects"))
                if (other.at("class") == "Font" && NameOf(other) == "HudSmall")
                    atlas = other.at("fields").at("m_Texture");
            // Seen from the font, the atlas lies in its own file, so its file ID is 0 whatever the
            // material uses, and the path IDs must agree. If no HudSmall font is in that file,
            // atlas is still null and the comparison fails.
            EXPECT_EQ(atlas, nlohmann::ordered_json({{"m_FileID", 0}, {"m_PathID", mainTexture.at("m_PathID")}}))
                << NameOf(object) << " draws the HudSmall atlas of " << atlasFile;
        }
    }
    // The checks above run just for materials that were found, so without this count the test
    // would pass if they were missing.
    EXPECT_EQ(found, 2) << "both Gallery text materials built";
}

// An asset used by several levels must be stored once and referred to from the others. The test
// finds the SpotBase material in one shared file, follows the levels' references to it and then
// looks for a second copy in the next shared file.
TEST_F(BuiltGameDataTest, AssetsOfSeveralChaptersLieInTheFirstOnesSharedAssets)
{
    // -1 stands for not found. The material and the texture have the same name, so the class
    // decides which ID is which.
    int spotBase = -1, spotBaseTexture = -1;
    nlohmann::ordered_json texturesOfTheMaterial;
    const nlohmann::ordered_json shared = Dump("sharedassets3.assets");
    for (const auto& object : shared.at("objects"))
    {
        if (NameOf(object) != "SpotBase")
            continue;
        if (object.at("class") == "Material")
        {
            spotBase = object.at("id");
            texturesOfTheMaterial = object.at("fields").at("m_SavedProperties").at("m_TexEnvs");
        }
        if (object.at("class") == "Texture2D")
            spotBaseTexture = object.at("id");
    }
    ASSERT_NE(spotBase, -1) << "no SpotBase material in sharedassets3.assets";
    ASSERT_NE(spotBaseTexture, -1) << "no SpotBase texture in sharedassets3.assets";
    // The material draws the texture beside it in the same file.
    ASSERT_EQ(texturesOfTheMaterial.size(), 1u);
    EXPECT_EQ(texturesOfTheMaterial.at(0).at("second").at("m_Texture"),
              nlohmann::ordered_json({{"m_FileID", 0}, {"m_PathID", spotBaseTexture}}));
    for (const char* level : {"level2", "level3", "level4"})
    {
        const nlohmann::ordered_json dump = Dump(level);
        const auto& externals = dump.at("externals");
        const auto found = std::find(externals.begin(), externals.end(), "sharedassets3.assets");
        ASSERT_NE(found, externals.end()) << level;
        // References count externals from 1, as 0 means the level's own file: a file at index 0 of
        // the list has the file ID 1. The position can differ from level to level, so it is worked
        // out anew for each.
        const int fileID = int(found - externals.begin()) + 1;
        int uses = 0;
        for (const auto& object : dump.at("objects"))
        {
            if (object.at("class") != "MeshRenderer")
                continue;
            // Both IDs must match, since a path ID is unique only within its file. Each match adds
            // 1, as the comparison is a bool.
            for (const auto& material : object.at("fields").at("m_Materials"))
                uses += material.at("m_FileID") == fileID && material.at("m_PathID") == spotBase;
        }
        EXPECT_EQ(uses, 3) << level << ": each spot's base draws with the shared material";
    }
    // A copy stored here as well would mean that a later level had been given its own SpotBase
    // instead of sharing the first.
    const nlohmann::ordered_json next = Dump("sharedassets4.assets");
    for (const auto& object : next.at("objects"))
        EXPECT_NE(NameOf(object), "SpotBase");
}
} // namespace

// A wave group's count, the bundled game's run's lives and its other
// counts and indices take no number below 0: the game's own content with
// one wave group sending -3 walkers is refused by the field's name.
TEST(GameDataBuilderTest, ANegativeCountInTheGamesScenesIsRefused)
{
    const fs::path content = fs::current_path() / "negative-count";
    fs::remove_all(content);
    fs::copy(NIVEX_GAME_CONTENT, content, fs::copy_options::recursive);
    std::ifstream in(content / "scenes" / "Chapter00.jsonc");
    std::string scene((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The closing brace in the search keeps a count such as 30 from matching and asks for Count as
    // the last key of its group. The first match is the third group of the first easy wave, which
    // the message calls EasyWaves[0].Groups[2]; reordering the waves would change that path.
    const std::string group = "\"Count\": 3}";
    ASSERT_NE(scene.find(group), std::string::npos);
    scene.replace(scene.find(group), group.size(), "\"Count\": -3}");
    WriteFile(content / "scenes" / "Chapter00.jsonc", scene);
    const RunResult result = BuildOverOldFolder(content);
    EXPECT_EQ(result.status, 1) << result.output;
    // The rest of the game's content is unchanged and must build without a fault, so this one line
    // is the complete output.
    EXPECT_EQ(Lines(result.output),
              std::vector<std::string>{"scenes/Chapter00.jsonc: /SpawnA#WaveSpawner.EasyWaves[0].Groups[2].Count: -3 "
                                       "is out of the range of a count (0 or more)"})
        << result.output;
    fs::remove_all(content);
}
