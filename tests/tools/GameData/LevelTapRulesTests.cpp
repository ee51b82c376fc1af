// The level's tap boxes against a fingertip: from a level camera 150 units
// from the path plane with a 60-degree view, 44 pixels of the phone's 320
// are 23.816 units. A charge bar's box (its size by the object's scale) and
// a spot's tap box at that size pass, under it they are refused with the
// prefab, the box's size and its pixels; without a level camera nothing is
// measured.
#include <gtest/gtest.h>

#include "tools/GameData/GameDescription.h"
#include "tools/GameData/LevelTapRules.h"

namespace
{
ObjectDescription Object(const std::string& path, const Description& json)
{
    ObjectDescription object;
    object.name = path.substr(path.rfind('/') + 1);
    object.path = path;
    object.json = json;
    return object;
}

// A chapter with its camera (none when `cameraAway` is 0) and a prefab whose
// object carries `script` and a box of `size` under the object's `scale`.
ContentDescription Level(float cameraAway, const char* script, const Description& size, const Description& scale)
{
    ContentDescription content;
    SceneDescription scene;
    scene.file = "scenes/Chapter00.jsonc";
    if (cameraAway > 0)
        scene.roots.push_back(Object(
            "/CameraRig",
            {{"name", "CameraRig"}}));
    if (cameraAway > 0)
        scene.roots.back().children.push_back(Object(
            "/CameraRig/Main Camera",
            {{"name", "Main Camera"},
             {"transform", {{"p", {0, 0, -cameraAway}}}},
             {"components", Description::array({{{"class", "Camera"}, {"field of view", 60}},
                                                {{"script", "CameraFraming"}}})}}));
    content.scenes.push_back(scene);
    SceneDescription prefab;
    prefab.file = "prefabs/ChargeBar.jsonc";
    prefab.roots.push_back(Object("/ChargeBar", {{"name", "ChargeBar"},
                                                 {"transform", {{"s", scale}}},
                                                 {"components", Description::array({{{"class", "BoxCollider"},
                                                                                     {"m_Size", size}},
                                                                                    {{"script", script}}})}}));
    content.prefabs["ChargeBar"] = prefab;
    return content;
}
} // namespace

TEST(LevelTapRulesTest, ATapBoxUnderAFingertipFromTheLevelCameraIsRefused)
{
    struct Row
    {
        const char* what;
        float cameraAway;
        const char* script;
        Description size, scale;
        const char* fault;
    };
    const Row rows[] = {
        {"a bar at the limit", 150, "ChargeBar", {1, 1, 2}, {23.816, 23.816, 1}, ""},
        {"the game's bar", 150, "ChargeBar", {1.75, 4.666667, 2}, {16, 6, 1}, ""},
        {"a bar the box sizes", 150, "ChargeBar", {24, 24, 2}, {1, 1, 1}, ""},
        {"a bar just under", 150, "ChargeBar", {1, 1, 2}, {23.7, 23.816, 1}, "prefabs/ChargeBar.jsonc: /ChargeBar#ChargeBar: its tap box 23.7 x 23.8 units comes to 43.8 x 44 pixels at 480 x 320 from the level camera 150 units away, under a fingertip's 44 (23.8 units a side)"},
        {"the old bar", 150, "ChargeBar", {1, 1, 2}, {8, 3, 1}, "prefabs/ChargeBar.jsonc: /ChargeBar#ChargeBar: its tap box 8 x 3 units comes to 14.8 x 5.54 pixels at 480 x 320 from the level camera 150 units away, under a fingertip's 44 (23.8 units a side)"},
        {"a spot's box, far camera", 300, "SpotTapDetector", {28, 28, 4}, {1, 1, 1}, "prefabs/ChargeBar.jsonc: /ChargeBar#SpotTapDetector: its tap box 28 x 28 units comes to 25.9 x 25.9 pixels at 480 x 320 from the level camera 300 units away, under a fingertip's 44 (47.6 units a side)"},
        {"a spot's box", 150, "SpotTapDetector", {28, 28, 4}, {1, 1, 1}, ""},
        {"no level camera", 0, "ChargeBar", {1, 1, 2}, {8, 3, 1}, ""},
    };
    for (const Row& row : rows)
    {
        std::vector<std::string> errors;
        const bool passed = CheckLevelTapBoxes(Level(row.cameraAway, row.script, row.size, row.scale), errors);
        if (*row.fault == '\0')
        {
            EXPECT_TRUE(passed) << row.what << ": " << (errors.empty() ? "" : errors[0]);
            EXPECT_TRUE(errors.empty()) << row.what;
        }
        else
        {
            EXPECT_FALSE(passed) << row.what;
            ASSERT_EQ(1u, errors.size()) << row.what;
            EXPECT_EQ(row.fault, errors[0]) << row.what;
        }
    }
}
