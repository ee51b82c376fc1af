// A scene that extends another: the base's objects less those it names,
// then its own, on the base's path; faults name the scene and the member.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "tools/GameData/GameDescription.h"

namespace fs = std::filesystem;

namespace
{
// Spawn gets its name only through the template's parameter, so a variant that leaves it out by
// name relies on matching the name after the template is filled in.
const char* const kBase = R"({
  // The base: two plain objects, one made from a template, and a path.
  "objects": [
    {"name": "Camera"},
    {"use": "Marker", "with": {"name": "Spawn"}, "node": "N0"},
    {"name": "Guide"}
  ],
  "path": {"nodes": [{"name": "N0", "p": [0, 0], "links": ["N1"]}, {"name": "N1", "p": [10, 0], "links": ["N0"]}]}})";

// Loads a folder of the base, the variant and a template; the variant's
// scene (the second level) or the faults.
std::vector<std::string> Load(const std::string& name, const std::string& variant, SceneDescription& scene)
{
    const fs::path folder = fs::current_path() / "scene-extension" / name;
    // Cases share a folder when they pass the same name, so files of an earlier case or run are
    // cleared before the new ones are written.
    fs::remove_all(folder);
    const std::map<std::string, std::string> files = {
        {"constants.jsonc", "{}"},
        {"global.jsonc", R"({"levels": ["Base", "Variant"]})"},
        {"templates/Marker.jsonc", R"({"name": "${name}"})"},
        {"scenes/Base.jsonc", kBase},
        {"scenes/Variant.jsonc", variant},
    };
    for (const auto& [path, text] : files)
    {
        // An ofstream doesn't create missing folders, so templates and scenes have to exist before
        // their files are opened.
        fs::create_directories((folder / path).parent_path());
        std::ofstream(folder / path, std::ios::binary) << text;
    }
    ContentDescription content;
    std::vector<std::string> errors;
    LoadContentDescription(folder.string(), content, errors);
    // With any other number of scenes the caller's scene stays as it was, so the returned errors
    // should be looked at first.
    if (content.scenes.size() == 2)
        scene = content.scenes[1];
    return errors;
}

std::vector<std::string> RootNames(const SceneDescription& scene)
{
    std::vector<std::string> names;
    for (const ObjectDescription& root : scene.roots)
        names.push_back(root.name);
    return names;
}

TEST(SceneExtensionTest, AVariantTakesTheBaseLessWhatItNamesThenItsOwnObjects)
{
    SceneDescription scene;
    // Spawn is both left out and added again. Taking away has to come before adding, or the
    // variant's own Spawn would go too; Camera, Spawn, Guide becomes Camera, then Camera, Spawn.
    EXPECT_EQ(Load("variant", R"({"extends": "Base", "without": ["Guide", "Spawn"],
                                  "objects": [{"use": "Marker", "with": {"name": "Spawn"}, "node": "N1"}]})",
                   scene),
              std::vector<std::string>());
    EXPECT_EQ(RootNames(scene), (std::vector<std::string>{"Camera", "Spawn"}));
    ASSERT_EQ(scene.roots.size(), 2u);
    // The name alone can't tell the two Spawns apart; the base's stands on N0.
    EXPECT_EQ(scene.roots[1].node, "N1") << "the variant's own object, on its own node";
    EXPECT_TRUE(scene.path.present) << "the base's path";
    // The merged scene keeps the variant's file name although Camera and the path come from the
    // base.
    EXPECT_EQ(scene.file, "scenes/Variant.jsonc");
}

TEST(SceneExtensionTest, FaultsNameTheVariantAndItsMember)
{
    // The cases cover a missing base, a name of the wrong type, a scene extending itself, an
    // unknown object and a list given as plain text. Even when the base lacks the object, the
    // fault begins with the variant's file.
    const struct
    {
        const char* variant;
        const char* fault;
    } cases[] = {
        {R"({"extends": "Nowhere"})", "scenes/Variant.jsonc: /extends: no scene scenes/Nowhere.jsonc"},
        {R"({"extends": 3})", "scenes/Variant.jsonc: /extends: names the scene this one extends"},
        {R"({"extends": "Variant"})",
         "scenes/Variant.jsonc: /extends: the scene extends itself: scenes/Variant → scenes/Variant"},
        {R"({"extends": "Base", "without": ["Ghost"]})",
         "scenes/Variant.jsonc: /without: scenes/Base.jsonc has no object \"Ghost\""},
        {R"({"extends": "Base", "without": "Guide"})",
         "scenes/Variant.jsonc: /without: a list of the base scene's object names"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.variant);
        SceneDescription scene;
        const std::vector<std::string> faults = Load("fault", c.variant, scene);
        // Guards faults[0] against an empty list; a failure here ends the test, skipping the
        // remaining cases.
        ASSERT_FALSE(faults.empty());
        // Only the first fault is compared, so further ones may follow it without failing the
        // case.
        EXPECT_EQ(faults[0], c.fault);
    }
}
} // namespace
