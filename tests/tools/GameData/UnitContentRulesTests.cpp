// The unit rules over small content folders: a sound folder passes, and
// each fault of a unit prefab, a catalogue, a wave or a quad part is refused
// with the object's path.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "tools/GameData/GameDescription.h"

namespace fs = std::filesystem;

namespace
{
// The raw string needs its own delimiter, json: the text holds (Clone) followed by a quote, which
// would end a plain raw string early. Content files refer to these entries by path, so
// const:tags.walker stands for Walker.
const char* const kConstants = R"json({
  "tags": {"walker": "Walker", "guard": "Guard"},
  "children": {"model": "Model", "anim": "Anim", "bar": "Bar", "fill": "Fill",
               "fxA": "FxA/Hit", "fxB": "FxB/Hit", "fxC": "FxC/Hit", "fxD": "FxD/Hit"},
  "names": {"separator": "-", "cloneSuffix": "(Clone)"},
  "clips": {"walk": "walk", "attack": "attack", "death": "death", "idle": "idle", "special": "special", "hit": "hit"},
  "events": {"deathDone": "death_done", "hitDone": "hit_done"}})json";

// A unit's model, bar and (for walkers) hit effects; each a template hole.
const char* const kUnitTemplate = R"({
  "name": "${name}", "tag": "${tag}",
  "components": [{"script": "${unit}"}],
  "children": [
    {"name": "const:children.model", "children": [
      {"name": "AnimRig", "components": [
        {"class": "Animation", "m_Animations": ["asset:clips/walk", "asset:clips/attack", "asset:clips/death",
                                                "asset:clips/idle"]},
        {"script": "XManPart", "Frames": ["asset:materials/Body"], "Anchor": 1}]}]},
    {"name": "Bar", "children": [{"name": "Fill", "components": [{"script": "XManPart", "Frames": ["asset:materials/Fill"]}]}]},
    {"name": "FxA", "children": [{"name": "Hit", "components": [{"class": "Animation", "m_Animations": ["asset:clips/hit"]}]}]},
    {"name": "FxB", "children": [{"name": "Hit", "components": [{"class": "Animation", "m_Animations": ["asset:clips/hit"]}]}]},
    {"name": "FxC", "children": [{"name": "Hit", "components": [{"class": "Animation", "m_Animations": ["asset:clips/hit"]}]}]},
    {"name": "FxD", "children": [{"name": "Hit", "components": [{"class": "Animation", "m_Animations": ["asset:clips/hit"]}]}]}
  ]})";

// Walkers go from N0 over N1 to N2, where Goal stands. Spot1 is on N1, which is marked as a spot
// and has two links, while N3 has no links, so a case can put things out of reach there. In
// PrefabsA the index is the level: Guard-Sentry-0 stands at 0 and Guard-Sentry-1 at 1. The cases
// below edit this text by exact match, so a change of wording or spacing here must be carried into
// them.
const char* const kScene = R"({
  "objects": [
    {"name": "SpawnA", "node": "N0", "components": [
      {"script": "WaveSpawner", "Goal": "@/Goal#PathNode",
       "EasyWaves": [{"Groups": [{"Prefab": "asset:prefabs/Walker-Runner-0", "Count": 2}]}]}]},
    {"name": "Goal", "node": "N2"},
    {"name": "Spot1", "node": "N1", "components": [
      {"script": "BuildSpot", "BasePrefabs": [null, null, null, null, null, null, null]}]},
    {"name": "Catalogue", "components": [
      {"script": "UnitCatalogue", "PrefabsA": ["asset:prefabs/Guard-Sentry-0", "asset:prefabs/Guard-Sentry-1"]}]}
  ],
  "path": {"nodes": [
    {"name": "N0", "p": [0, 0], "links": ["N1"]},
    {"name": "N1", "p": [10, 0], "links": ["N0", "N2"], "spot": true},
    {"name": "N2", "p": [20, 0], "links": ["N1"]},
    {"name": "N3", "p": [0, 20]}]}})";

void WriteFile(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    // The temporary stream closes at the end of the statement, so the file is written out before
    // the loader opens it. Binary mode keeps the line ends as they are in the text.
    std::ofstream(path, std::ios::binary) << text;
}

// Builds a prefab that uses the Unit template and fills its holes name, tag and unit. The parts
// are joined without escaping, so a quote or backslash in an argument would break the JSON.
std::string Prefab(const std::string& name, const std::string& tag, const std::string& unit)
{
    return R"({"use": "Unit", "with": {"name": ")" + name + R"(", "tag": ")" + tag + R"(", "unit": ")" + unit +
           R"("}})";
}

// A sound content folder with the files of `changes` (path -> text) put over it.
fs::path Content(const std::string& name, const std::map<std::string, std::string>& changes)
{
    // The name becomes a folder under the working directory, so it must be fit for a path, and two
    // cases with one name would overwrite each other's files.
    const fs::path folder = fs::current_path() / "unit-rules" / name;
    // Clears what an earlier run left; a file that is no longer in the map would otherwise stay in
    // the folder.
    fs::remove_all(folder);
    // The sound set, keyed by path relative to the folder. One template serves the walker and both
    // guards, so an edit to it reaches all three prefabs.
    std::map<std::string, std::string> files = {
        {"constants.jsonc", kConstants},
        {"global.jsonc", R"({"levels": ["t"], "contentRules": "nivex-game"})"},
        {"templates/Unit.jsonc", kUnitTemplate},
        {"prefabs/Walker-Runner-0.jsonc", Prefab("Walker-Runner-0", "const:tags.walker", "WalkerUnit")},
        {"prefabs/Guard-Sentry-0.jsonc", Prefab("Guard-Sentry-0", "const:tags.guard", "GuardUnit")},
        {"prefabs/Guard-Sentry-1.jsonc", Prefab("Guard-Sentry-1", "const:tags.guard", "GuardUnit")},
        {"clips/walk.jsonc", "{}"},
        {"clips/idle.jsonc", "{}"},
        {"clips/attack.jsonc", R"({"events": [{"t": 0.5, "s": "const:clips.attack"}]})"},
        {"clips/death.jsonc", R"({"events": [{"t": 0.8, "s": "const:events.deathDone"}]})"},
        {"clips/hit.jsonc", R"({"events": [{"t": 0.2, "s": "hit_done"}]})"},
        {"scenes/t.jsonc", kScene},
    };
    // Assignment replaces a file of the sound set or adds a new one; a case cannot take a file
    // away.
    for (const auto& [path, text] : changes)
        files[path] = text;
    for (const auto& [path, text] : files)
        WriteFile(folder / path, text);
    return folder;
}

// Loads the folder and keeps only the messages. They come from the whole load and not from one
// rule, so a case must be sound in all other respects or extra messages fail the comparison.
std::vector<std::string> Faults(const fs::path& folder)
{
    ContentDescription content;
    std::vector<std::string> errors;
    LoadContentDescription(folder.string(), content, errors);
    return errors;
}

// Swaps the first occurrence only. text is a copy, so the constants stay as they are and calls can
// be nested to make several edits, the innermost first.
std::string Replaced(std::string text, const std::string& from, const std::string& to)
{
    const size_t at = text.find(from);
    // A pattern that no longer matches would leave the case testing unchanged text, so the miss is
    // reported here. The text is then returned as it is, because replace throws when the position
    // is npos.
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

TEST(UnitContentRulesTest, SoundUnitsCataloguesAndWavesPass)
{
    // The base for the fault cases: they start from these same files, so a message here would turn
    // up there as well.
    EXPECT_EQ(Faults(Content("sound", {})), std::vector<std::string>());
}

TEST(UnitContentRulesTest, EachFaultIsRefusedWithTheObjectsPath)
{
    // Some scene cases need several edits so that one rule fails and the others hold.
    // spot-one-link gives the new N4 a spot mark and joins it with N2 in both directions, which
    // leaves it short only of a second link. spot-unreached gives N3 a spot mark and two links, to
    // N4 and N5, but the three form an island apart from N0. tutorial-two-spawners joins N5 with
    // N2, so SpawnB can still reach Goal and only the count of spawners is wrong.
    const std::string unit = kUnitTemplate, scene = kScene;
    struct Case
    {
        // Serves as the folder name and as the label of a failed comparison.
        const char* name;
        std::map<std::string, std::string> changes;
        // Compared as a whole list, so wording, count and order all matter. Messages about several
        // prefabs come in the order of their file names, the guards ahead of the walker.
        std::vector<std::string> faults;
    };
    // In catalogue-level the swap puts Guard-Sentry-1 at index 0 and Guard-Sentry-0 at index 1, so
    // both entries are reported. fill and clip edit the shared template and expect three messages,
    // one for each prefab; child edits it too but expects one, since the guards are not asked for
    // hit effects. rig, event and frameless-part replace both guards with bare objects that have
    // no unit script, which leaves only the walker's messages. event still yields four, because
    // FxA to FxD play the same clip.
    const std::vector<Case> cases = {
        {"catalogue-level",
         {{"scenes/t.jsonc", Replaced(scene, R"(["asset:prefabs/Guard-Sentry-0", "asset:prefabs/Guard-Sentry-1"])",
                                      R"(["asset:prefabs/Guard-Sentry-1", "asset:prefabs/Guard-Sentry-0"])")}},
         {"scenes/t.jsonc: /Catalogue#UnitCatalogue.PrefabsA[0]: Guard-Sentry-1 is named for level 1 but stands at "
          "level 0",
          "scenes/t.jsonc: /Catalogue#UnitCatalogue.PrefabsA[1]: Guard-Sentry-0 is named for level 0 but stands at "
          "level 1"}},
        {"tag",
         {{"prefabs/Walker-Runner-0.jsonc", Prefab("Walker-Runner-0", "const:tags.guard", "WalkerUnit")}},
         {"prefabs/Walker-Runner-0.jsonc: /Walker-Runner-0: a walker carries the tag Walker"}},
        {"child",
         {{"templates/Unit.jsonc", Replaced(unit, R"({"name": "FxC",)", R"({"name": "FxE",)")}},
         {"prefabs/Walker-Runner-0.jsonc: /Walker-Runner-0: no child FxC/Hit with an Animation (a hit effect)"}},
        {"fill",
         {{"templates/Unit.jsonc", Replaced(unit, R"({"name": "Fill",)", R"({"name": "Full",)")}},
         {"prefabs/Guard-Sentry-0.jsonc: /Guard-Sentry-0: no child Bar/Fill (the health bar's fill)",
          "prefabs/Guard-Sentry-1.jsonc: /Guard-Sentry-1: no child Bar/Fill (the health bar's fill)",
          "prefabs/Walker-Runner-0.jsonc: /Walker-Runner-0: no child Bar/Fill (the health bar's fill)"}},
        {"rig",
         {{"templates/Unit.jsonc", Replaced(unit, R"("name": "AnimRig")", R"("name": "Rig")")},
          {"prefabs/Guard-Sentry-0.jsonc", "{\"name\": \"Guard-Sentry-0\"}"},
          {"prefabs/Guard-Sentry-1.jsonc", "{\"name\": \"Guard-Sentry-1\"}"}},
         {"prefabs/Walker-Runner-0.jsonc: /Walker-Runner-0/Model: no rig: an object named Anim... with an "
          "Animation"}},
        {"clip",
         {{"templates/Unit.jsonc", Replaced(unit, R"("asset:clips/death",)", "")}},
         {"prefabs/Guard-Sentry-0.jsonc: /Guard-Sentry-0/Model/AnimRig#Animation.m_Animations: no clip death",
          "prefabs/Guard-Sentry-1.jsonc: /Guard-Sentry-1/Model/AnimRig#Animation.m_Animations: no clip death",
          "prefabs/Walker-Runner-0.jsonc: /Walker-Runner-0/Model/AnimRig#Animation.m_Animations: no clip death"}},
        {"event",
         {{"clips/hit.jsonc", R"({"events": [{"t": 0.2, "s": "hit_over"}]})"},
          {"prefabs/Guard-Sentry-0.jsonc", "{\"name\": \"Guard-Sentry-0\"}"},
          {"prefabs/Guard-Sentry-1.jsonc", "{\"name\": \"Guard-Sentry-1\"}"}},
         {"prefabs/Walker-Runner-0.jsonc: /Walker-Runner-0/FxA/Hit#Animation: the clip hit has no event hit_done to "
          "end it",
          "prefabs/Walker-Runner-0.jsonc: /Walker-Runner-0/FxB/Hit#Animation: the clip hit has no event hit_done to "
          "end it",
          "prefabs/Walker-Runner-0.jsonc: /Walker-Runner-0/FxC/Hit#Animation: the clip hit has no event hit_done to "
          "end it",
          "prefabs/Walker-Runner-0.jsonc: /Walker-Runner-0/FxD/Hit#Animation: the clip hit has no event hit_done to "
          "end it"}},
        {"unreachable-goal",
         {{"scenes/t.jsonc", Replaced(scene, R"({"name": "Goal", "node": "N2"})", R"({"name": "Goal", "node": "N3"})")}},
         {"scenes/t.jsonc: /SpawnA#WaveSpawner.Goal: the goal N3 cannot be reached from N0"}},
        {"non-walker",
         {{"scenes/t.jsonc", Replaced(scene, R"("Prefab": "asset:prefabs/Walker-Runner-0")",
                                      R"("Prefab": "asset:prefabs/Guard-Sentry-0")")}},
         {"scenes/t.jsonc: /SpawnA#WaveSpawner.EasyWaves[0].Groups[0].Prefab: Guard-Sentry-0 is no walker: it has no "
          "WalkerUnit"}},
        {"no-prefab-in-wave",
         {{"scenes/t.jsonc", Replaced(scene, R"("Prefab": "asset:prefabs/Walker-Runner-0")", R"("Prefab": null)")}},
         {"scenes/t.jsonc: /SpawnA#WaveSpawner.EasyWaves[0].Groups[0].Prefab: a wave group sends a walker prefab "
          "(asset:prefabs/NAME)"}},
        // A spot on a node that is no spot node, that has one link, or that
        // no spawner's walkers reach.
        {"spot-not-on-spot-node",
         {{"scenes/t.jsonc", Replaced(scene, R"("links": ["N0", "N2"], "spot": true})", R"("links": ["N0", "N2"]})")}},
         {"scenes/t.jsonc: /Spot1#BuildSpot: spot Spot1 stands on N1, which is no spot node"}},
        {"spot-one-link",
         {{"scenes/t.jsonc",
           Replaced(Replaced(Replaced(scene, R"({"name": "Spot1", "node": "N1")", R"({"name": "Spot1", "node": "N4")"),
                             R"({"name": "N2", "p": [20, 0], "links": ["N1"]})",
                             R"({"name": "N2", "p": [20, 0], "links": ["N1", "N4"]})"),
                    R"({"name": "N3", "p": [0, 20]})",
                    R"({"name": "N3", "p": [0, 20]}, {"name": "N4", "p": [30, 0], "links": ["N2"], "spot": true})")}},
         {"scenes/t.jsonc: /Spot1#BuildSpot: spot Spot1 stands on N4, which has fewer than two links"}},
        {"spot-unreached",
         {{"scenes/t.jsonc",
           Replaced(Replaced(scene, R"({"name": "Spot1", "node": "N1")", R"({"name": "Spot1", "node": "N3")"),
                    R"({"name": "N3", "p": [0, 20]})",
                    R"({"name": "N3", "p": [0, 20], "links": ["N4", "N5"], "spot": true},
    {"name": "N4", "p": [0, 30], "links": ["N3"]}, {"name": "N5", "p": [0, 40], "links": ["N3"]})")}},
         {"scenes/t.jsonc: /Spot1#BuildSpot: spot Spot1 stands on N3, which no spawner's walkers reach"}},
        {"tutorial-two-spawners",
         {{"scenes/t.jsonc",
           Replaced(Replaced(Replaced(scene, R"({"name": "N2", "p": [20, 0], "links": ["N1"]})",
                                      R"({"name": "N2", "p": [20, 0], "links": ["N1", "N5"]})"),
                             R"({"name": "N3", "p": [0, 20]})",
                             R"({"name": "N3", "p": [0, 20]}, {"name": "N5", "p": [30, 0], "links": ["N2"]})"),
                    R"({"name": "Goal", "node": "N2"},)",
                    R"({"name": "Goal", "node": "N2"},
    {"name": "SpawnB", "node": "N5", "components": [
      {"script": "WaveSpawner", "Goal": "@/Goal#PathNode",
       "EasyWaves": [{"Groups": [{"Prefab": "asset:prefabs/Walker-Runner-0", "Count": 2}]}]}]},
    {"name": "Tutorial", "components": [{"script": "Tutorial", "CameraStops": [[0, 0, 0], [1, 0, 0], [2, 0, 0]]}]},)")}},
         {"scenes/t.jsonc: /Tutorial#Tutorial: a tutorial reworks one WaveSpawner, but the scene has 2"}},
        {"frameless-part",
         {{"templates/Unit.jsonc", Replaced(unit, R"("Frames": ["asset:materials/Fill"])", R"("Frames": [])")},
          {"prefabs/Guard-Sentry-0.jsonc", "{\"name\": \"Guard-Sentry-0\"}"},
          {"prefabs/Guard-Sentry-1.jsonc", "{\"name\": \"Guard-Sentry-1\"}"}},
         {"prefabs/Walker-Runner-0.jsonc: /Walker-Runner-0/Bar/Fill#XManPart.Frames: a quad part draws with at least "
          "one material"}},
    };
    // Content writes a case's folder and Faults reads it before the next case starts. A mismatch
    // does not stop the loop, so one run shows every case that fails.
    for (const Case& c : cases)
        EXPECT_EQ(Faults(Content(c.name, c.changes)), c.faults) << c.name;
}
} // namespace
