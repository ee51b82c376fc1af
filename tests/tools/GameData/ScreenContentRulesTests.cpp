// The screen rules: a pause menu needs a picture per line of its texts;
// over small content folders, a sound story and intro
// animation pass; too few pictures, more story pictures than caption lines
// and too few animation frames are refused with the object's path.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tools/GameData/GameDescription.h"
#include "tools/GameData/ScreenContentRules.h"

namespace fs = std::filesystem;

namespace
{
std::string Pictures(int count)
{
    std::string list;
    for (int i = 0; i < count; ++i)
        list += std::string(i ? ", " : "") + "\"asset:textures/P\"";
    return "[" + list + "]";
}

// A folder whose scene holds a story of `pictures` pictures and an intro
// animation of `frames` frames (`frameIndex` when not negative), with text
// 50 of `captionLines` lines.
std::vector<std::string> Faults(const std::string& name, int pictures, int captionLines, int frames,
                                int frameIndex = -1)
{
    const fs::path folder = fs::current_path() / "screen-rules" / name;
    fs::remove_all(folder);
    fs::create_directories(folder / "scenes");
    fs::create_directories(folder / "texts");
    std::ofstream(folder / "constants.jsonc") << "{}";
    std::ofstream(folder / "global.jsonc") << R"({"levels": ["t"]})";
    std::string captions = "Line";
    for (int i = 1; i < captionLines; ++i)
        captions += "\\nLine";
    std::ofstream(folder / "texts" / "en.tsv") << "49\tOther\tA\\nB\\nC\\nD\\nE\n50\tStoryCaptions\t" << captions << "\n";
    std::ofstream(folder / "scenes" / "t.jsonc")
        << R"({"objects": [{"name": "Intro", "children": [{"name": "Story", "components": [{"script": "StoryScreen", "pictures": )"
        << Pictures(pictures) << R"(}]}]}, {"name": "Anim", "components": [{"script": "IntroScreen", "frames": )"
        << Pictures(frames) << (frameIndex >= 0 ? ", \"frameIndex\": " + std::to_string(frameIndex) : std::string())
        << "}]}]}";
    ContentDescription content;
    std::vector<std::string> errors;
    LoadContentDescription(folder.string(), content, errors);
    // The table itself is not the rules' business.
    std::vector<std::string> screenFaults;
    for (const std::string& error : errors)
        if (error.find("Screen.") != std::string::npos)
            screenFaults.push_back(error);
    return screenFaults;
}

ContentDescription WithPauseMenu(int helpPictures, int tipPictures)
{
    Description menu = {{"script", "PauseMenu"}, {"helpPictures", Description::array()},
                        {"tipPictures", Description::array()}};
    for (int i = 0; i < helpPictures; ++i)
        menu["helpPictures"].push_back("asset:textures/Help");
    for (int i = 0; i < tipPictures; ++i)
        menu["tipPictures"].push_back("asset:textures/Tip");
    ObjectDescription object;
    object.name = "PauseMenu";
    object.path = "/PauseMenu";
    object.json = {{"name", "PauseMenu"}, {"components", Description::array({menu})}};
    SceneDescription scene;
    scene.file = "scenes/Chapter00.jsonc";
    scene.roots.push_back(object);
    ContentDescription content;
    content.scenes.push_back(scene);
    return content;
}

// Three lines in each of the help text, the tips and their notes: three
// pictures each, or the build names the field and the key.
TEST(ScreenContentRulesTest, APauseMenuHoldsAPicturePerLineOfItsTexts)
{
    std::vector<std::string> errors;
    EXPECT_TRUE(CheckScreenContent(WithPauseMenu(3, 3), errors));
    EXPECT_EQ(errors, std::vector<std::string>());

    EXPECT_FALSE(CheckScreenContent(WithPauseMenu(2, 4), errors));
    EXPECT_EQ(errors, (std::vector<std::string>{
                          "scenes/Chapter00.jsonc: /PauseMenu#PauseMenu.helpPictures: 2 pictures for the 3 lines of key 56",
                          "scenes/Chapter00.jsonc: /PauseMenu#PauseMenu.tipPictures: 4 pictures for the 3 lines of key 59",
                          "scenes/Chapter00.jsonc: /PauseMenu#PauseMenu.tipPictures: 4 pictures for the 3 lines of key 60",
                      }));
}
} // namespace

TEST(ScreenContentRulesTest, AStoryWithACaptionPerStoryPictureAndAFullAnimationPass)
{
    EXPECT_EQ(Faults("sound", 6, 3, 30), std::vector<std::string>());
    EXPECT_EQ(Faults("fewer-pictures-than-lines", 4, 3, 30), std::vector<std::string>());
    EXPECT_EQ(Faults("short-count", 6, 3, 12, 12), std::vector<std::string>());
}

TEST(ScreenContentRulesTest, StoriesAndAnimationsTheirScreensWouldFailInAreRefused)
{
    EXPECT_EQ(Faults("three-pictures", 3, 3, 30),
              std::vector<std::string>({"scenes/t.jsonc: /Intro/Story#StoryScreen.pictures: 3 pictures: a story needs "
                                        "two opening pictures, the language one and a story one"}));
    EXPECT_EQ(Faults("more-pictures-than-lines", 7, 3, 30),
              std::vector<std::string>({"scenes/t.jsonc: /Intro/Story#StoryScreen.pictures: 4 story pictures but "
                                        "text 50 has 3 caption lines"}));
    EXPECT_EQ(Faults("short-animation", 6, 3, 20),
              std::vector<std::string>({"scenes/t.jsonc: /Anim#IntroScreen.frames: 20 frames for an animation of 30"}));
    EXPECT_EQ(Faults("short-for-its-count", 6, 3, 20, 21),
              std::vector<std::string>({"scenes/t.jsonc: /Anim#IntroScreen.frames: 20 frames for an animation of 21"}));
}
