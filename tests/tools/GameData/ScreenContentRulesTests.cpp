#include <gtest/gtest.h>

#include "tools/GameData/ScreenContentRules.h"

namespace
{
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
