// The screen rules: a pause menu needs a picture per line of its texts;
// over small content folders, a sound story and intro
// animation pass; too few pictures, more story pictures than caption lines
// and too few animation frames are refused with the object's path.
#include <gtest/gtest.h>

#include <algorithm>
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
    std::ofstream(folder / "global.jsonc") << R"({"levels": ["t"], "contentRules": "nivex-game"})";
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

namespace
{
ObjectDescription ScreenObject(const std::string& path, const Description& component,
                               std::vector<ObjectDescription> children = {})
{
    ObjectDescription object;
    object.path = path;
    object.name = path.substr(path.rfind('/') + 1);
    object.json = {{"name", object.name}, {"components", Description::array({component})}};
    object.children = std::move(children);
    return object;
}

std::vector<std::string> LayoutFaults(const std::vector<ObjectDescription>& roots)
{
    SceneDescription scene;
    scene.file = "scenes/t.jsonc";
    scene.roots = roots;
    ContentDescription content;
    content.scenes.push_back(scene);
    std::vector<std::string> errors;
    CheckScreenContent(content, errors);
    return errors;
}

Description WithScript(const char* script, Description fields)
{
    fields["script"] = script;
    return fields;
}

// A pause menu with its pictures, so that only its layout is in question.
Description PauseMenuWith(Description fields)
{
    fields["helpPictures"] = {"asset:textures/P", "asset:textures/P", "asset:textures/P"};
    fields["tipPictures"] = fields["helpPictures"];
    return WithScript("PauseMenu", fields);
}

// The game's own content as the build reads it.
ContentDescription GameContent()
{
    ContentDescription content;
    std::vector<std::string> errors;
    LoadContentDescription(NIVEX_GAME_CONTENT, content, errors);
    EXPECT_EQ(errors, std::vector<std::string>());
    return content;
}

Description* FindScript(std::vector<ObjectDescription>& objects, const std::string& script)
{
    for (ObjectDescription& object : objects)
    {
        if (object.json.contains("components"))
            for (Description& component : object.json["components"])
                if (component.value("script", "") == script)
                    return &component;
        if (Description* found = FindScript(object.children, script))
            return found;
    }
    return nullptr;
}
} // namespace

// The shipped scenes lay out every page without an overlap; with the pause
// menu and the tutorial pages as they were before their mends, the build
// names the three faults in each scene that has them.
TEST(ScreenLayoutRulesTest, TheGamesPagesOverlapNowhereButDidBeforeTheirMends)
{
    ContentDescription content = GameContent();
    std::vector<std::string> errors;
    EXPECT_TRUE(CheckScreenContent(content, errors));
    EXPECT_EQ(errors, std::vector<std::string>());

    std::vector<std::string> expected;
    for (SceneDescription& scene : content.scenes)
    {
        if (Description* menu = FindScript(scene.roots, "PauseMenu"))
        {
            (*menu)["panelRect"] = {180, 60, 600, 520};
            (*menu)["titleRect"] = {0, 10, 600, 60};
            (*menu)["questionRect"] = {40, 90, 520, 70};
            (*menu)["resumeButtonRect"] = {150, 90, 300, 88};
            (*menu)["restartButtonRect"] = {150, 186, 300, 88};
            (*menu)["quitButtonRect"] = {150, 282, 300, 88};
            (*menu)["helpButtonRect"] = {150, 378, 300, 88};
            (*menu)["tipsButtonRect"] = {150, 474, 300, 88};
            expected.push_back(scene.file + ": /PauseMenu#PauseMenu.questionRect: [40, 90, 520, 70] overlaps "
                                            "resumeButtonRect [150, 90, 300, 88] on the quit page");
            for (const char* size : {"960 x 640", "480 x 320"})
                expected.push_back(scene.file + ": /PauseMenu#PauseMenu.panelRect: [180, 60, 600, 520] meets "
                                                "/HUD/FastForward [595, 2, 96, 96], shown while paused at " +
                                   size);
        }
        if (Description* options = FindScript(scene.roots, "OptionsScreen"))
        {
            (*options)["tutorialBackRect"] = {40, 536, 160, 88};
            expected.push_back(scene.file +
                               ": /Menu#OptionsScreen.backButtonRect: [4, 536, 88, 88] overlaps "
                               "tutorialBackRect [40, 536, 160, 88] on pages 8 and 9");
        }
    }
    errors.clear();
    EXPECT_FALSE(CheckScreenContent(content, errors));
    std::sort(errors.begin(), errors.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(errors, expected);
}

// What may share room: a picture under its own button, a frame round the
// picture and name it holds, two chapters' menu entries at one place (one
// chapter's are drawn at a time), controls that only touch, and the HUD's
// pause buttons under the panel (the pause hides them).
TEST(ScreenLayoutRulesTest, ControlsThatShareRoomByDesignPass)
{
    EXPECT_EQ(LayoutFaults({ScreenObject(
                  "/Levels", WithScript("LevelSelectScreen",
                                        {{"stageImageRects", {{100, 200, 240, 300}, {360, 200, 240, 300}}},
                                         {"stageButtonRects", {{100, 412, 240, 88}, {360, 412, 240, 88}}}}))}),
              std::vector<std::string>());
    EXPECT_EQ(LayoutFaults({ScreenObject(
                  "/Awards", WithScript("AchievementsScreen", {{"frameRect", {600, 120, 320, 340}},
                                                               {"pictureRect", {680, 160, 160, 160}},
                                                               {"nameRect", {600, 400, 320, 60}}}))}),
              std::vector<std::string>());
    EXPECT_EQ(LayoutFaults({ScreenObject(
                  "/Menu", WithScript("MainMenuScreen",
                                      {{"screen3ButtonRects", {{40, 430, 200, 88}, {260, 430, 200, 88}}},
                                       {"screen2ButtonRects", {{260, 430, 200, 88}, {40, 430, 200, 88}}},
                                       {"continueImageRects", {{700, 280, 240, 100}}},
                                       {"continueButtonRects", {{720, 300, 200, 88}}},
                                       {"bonusLabelRect", {200, 366, 60, 64}}}))}),
              std::vector<std::string>());
    const ObjectDescription hud = ScreenObject(
        "/HUD",
        WithScript("HudDisplay", {{"pauseButton", "@/HUD/Pause#GUITexture"},
                                  {"normalSpeedButton", "@/HUD/Normal#GUITexture"}}),
        {ScreenObject("/HUD/Pause", {{"class", "GUITexture"}}), ScreenObject("/HUD/Normal", {{"class", "GUITexture"}}),
         ScreenObject("/HUD/Money", {{"class", "GUIText"}})});
    ObjectDescription hudPlaced = hud;
    hudPlaced.children[0].json["transform"] = {{"p", {0.5, 0.5, 0}}, {"s", {0.091667, 0.1375, 1}}};
    hudPlaced.children[1].json["transform"] = {{"p", {0.5, 0.5, 0}}, {"s", {0.091667, 0.1375, 1}}};
    hudPlaced.children[2].json["transform"] = {{"p", {0.02, 0.98, 0}}};
    EXPECT_EQ(
        LayoutFaults({hudPlaced, ScreenObject("/PauseMenu",
                                              PauseMenuWith({{"panelRect", {180, 100, 600, 520}},
                                                             {"titleRect", {0, 8, 600, 50}},
                                                             {"questionRect", {40, 60, 520, 80}},
                                                             {"resumeButtonRect", {40, 160, 252, 88}},
                                                             {"restartButtonRect", {308, 160, 252, 88}}}))}),
        std::vector<std::string>());
}

// A pressable control is 88 x 88 units or more and 8 from the next: each
// row passes at the limit and fails one unit under it, naming the page.
TEST(ScreenLayoutRulesTest, PressableControlsAreAFingertipAndApart)
{
    const struct
    {
        Description resume, restart;
        std::vector<std::string> faults;
    } rows[] = {
        {Description{40, 160, 88, 88}, Description{136, 160, 88, 88}, {}},
        {Description{40, 160, 87, 88}, Description{136, 160, 88, 88},
         {"scenes/t.jsonc: /PauseMenu#PauseMenu.resumeButtonRect: [40, 160, 87, 88] is under 88 x 88 units on "
          "the main and quit pages"}},
        {Description{40, 160, 88, 88}, Description{136, 160, 88, 87},
         {"scenes/t.jsonc: /PauseMenu#PauseMenu.restartButtonRect: [136, 160, 88, 87] is under 88 x 88 units on "
          "the main and quit pages"}},
        {Description{40, 160, 88, 88}, Description{135, 160, 88, 88},
         {"scenes/t.jsonc: /PauseMenu#PauseMenu.resumeButtonRect: [40, 160, 88, 88] lies 7 units from "
          "restartButtonRect [135, 160, 88, 88], under 8 on the main and quit pages"}},
        {Description{40, 160, 88, 88}, Description{40, 255, 88, 88},
         {"scenes/t.jsonc: /PauseMenu#PauseMenu.resumeButtonRect: [40, 160, 88, 88] lies 7 units from "
          "restartButtonRect [40, 255, 88, 88], under 8 on the main and quit pages"}},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.resume.dump() + " " + row.restart.dump());
        EXPECT_EQ(LayoutFaults({ScreenObject("/PauseMenu", PauseMenuWith({{"panelRect", {180, 100, 600, 520}},
                                                                          {"resumeButtonRect", row.resume},
                                                                          {"restartButtonRect", row.restart}}))}),
                  row.faults);
    }
}

// A fault names the first control of the pair as the screen's table lists
// it, and every page it shows on: each entry of a table drawn whole, a
// chapter's entry with the chapter, a HUD element left on screen under the
// panel (a text by its anchor point).
TEST(ScreenLayoutRulesTest, OverlapsAreRefusedWithTheirPages)
{
    EXPECT_EQ(
        LayoutFaults({ScreenObject(
            "/Levels",
            WithScript("LevelSelectScreen", {{"stageButtonRects", {{100, 420, 240, 88}, {300, 420, 240, 88}}},
                                             {"startButtonRect", {380, 420, 200, 88}},
                                             {"descriptionRect", {120, 160, 720, 270}}}))}),
        (std::vector<std::string>{
            "scenes/t.jsonc: /Levels#LevelSelectScreen.stageButtonRects[0]: [100, 420, 240, 88] overlaps "
            "stageButtonRects[1] [300, 420, 240, 88] on the stage list page",
            "scenes/t.jsonc: /Levels#LevelSelectScreen.descriptionRect: [120, 160, 720, 270] overlaps "
            "startButtonRect [380, 420, 200, 88] on the start page",
        }));
    EXPECT_EQ(
        LayoutFaults({ScreenObject(
            "/Menu", WithScript("MainMenuScreen",
                                {{"screen3ButtonRects", {{40, 430, 200, 88}, {40, 430, 200, 88}}},
                                 {"screen2ButtonRects", {{260, 430, 200, 88}, {200, 430, 200, 88}}}}))}),
        (std::vector<std::string>{
            "scenes/t.jsonc: /Menu#MainMenuScreen.screen3ButtonRects[1]: [40, 430, 200, 88] "
            "overlaps screen2ButtonRects[1] [200, 430, 200, 88] on the chapter 1 page"}));
    // Through their areas: the slide's caption lies in the text area, which
    // lies in the page's area.
    EXPECT_EQ(
        LayoutFaults(
            {ScreenObject("/Menu", WithScript("OptionsScreen", {{"areaRect", {160, 20, 640, 600}},
                                                                {"textArea2Rect", {0, 80, 640, 420}},
                                                                {"captionRect", {0, 460, 520, 60}},
                                                                {"noteRect", {600, 460, 40, 60}},
                                                                {"nextButtonRect", {500, 540, 140, 50}}}))}),
        (std::vector<std::string>{
            "scenes/t.jsonc: /Menu#OptionsScreen.captionRect: [0, 460, 520, 60] overlaps nextButtonRect "
            "[500, 540, 140, 50] on pages 5 and 6",
            "scenes/t.jsonc: /Menu#OptionsScreen.noteRect: [600, 460, 40, 60] overlaps nextButtonRect "
            "[500, 540, 140, 50] on page 6",
            "scenes/t.jsonc: /Menu#OptionsScreen.nextButtonRect: [500, 540, 140, 50] is under 88 x 88 units on "
            "pages 5 and 6",
        }));
    ObjectDescription hud = ScreenObject(
        "/HUD", WithScript("HudDisplay", {{"pauseButton", "@/HUD/Pause#GUITexture"}}),
        {ScreenObject("/HUD/Lives", {{"class", "GUIText"}, {"m_PixelOffset", {2, -2}}}),
         ScreenObject("/HUD/Heart", {{"class", "GUITexture"}, {"m_PixelInset", {0, 0, 32, 32}}})});
    hud.children[0].json["transform"] = {{"p", {0.5, 0.5, 0}}};
    hud.children[1].json["transform"] = {{"p", {0.1, 0.1, 0}}, {"s", {0, 0, 1}}};
    EXPECT_EQ(
        LayoutFaults({hud, ScreenObject("/PauseMenu", PauseMenuWith({{"panelRect", {180, 100, 600, 520}}}))}),
        (std::vector<std::string>{"scenes/t.jsonc: /PauseMenu#PauseMenu.panelRect: [180, 100, 600, 520] meets "
                                  "/HUD/Lives [482, 322, 0, 0], shown while paused at 960 x 640",
                                  "scenes/t.jsonc: /PauseMenu#PauseMenu.panelRect: [180, 100, 600, 520] meets "
                                  "/HUD/Lives [484, 324, 0, 0], shown while paused at 480 x 320"}));
    // The old fast-forward button, 48 pixels at a fixed inset: clear of the
    // panel on the canvas's own screen, over its top on the phone's.
    ObjectDescription oldFast = ScreenObject(
        "/HUD", WithScript("HudDisplay", {{"pauseButton", "@/HUD/Pause#GUITexture"}}),
        {ScreenObject("/HUD/FastForward", {{"class", "GUITexture"}, {"m_PixelInset", {-24, -24, 48, 48}}})});
    oldFast.children[0].json["transform"] = {{"p", {0.67, 0.9, 2}}, {"s", {0, 0, 1}}};
    EXPECT_EQ(
        LayoutFaults({oldFast, ScreenObject("/PauseMenu", PauseMenuWith({{"panelRect", {180, 100, 600, 520}}}))}),
        (std::vector<std::string>{"scenes/t.jsonc: /PauseMenu#PauseMenu.panelRect: [180, 100, 600, 520] meets "
                                  "/HUD/FastForward [595, 16, 96, 96], shown while paused at 480 x 320"}));
}

// A HUD button is 88 canvas units on both sides at 960 x 640 and at
// 480 x 320: placed in viewport units it passes at the limit and fails one
// unit under; a fixed pixel inset is half as large on the canvas at 960
// wide as at 480, and fails there.
TEST(ScreenLayoutRulesTest, AHudButtonUnder88CanvasUnitsIsRefused)
{
    struct Row
    {
        const char* what;
        Description transform;
        Description inset;
        std::vector<std::string> expected;
    };
    const std::string prefix = "scenes/t.jsonc: /HUD#HudDisplay.fastForwardButton: /HUD/FastForward ";
    const Row rows[] = {
        {"88 units", {{"p", {0.5, 0.5, 0}}, {"s", {0.091667, 0.1375, 1}}}, nullptr, {}},
        {"87 units wide",
         {{"p", {0.5, 0.5, 0}}, {"s", {0.090625, 0.15, 1}}},
         nullptr,
         {prefix + "[436.5, 272, 87, 96] is under 88 x 88 canvas units at 960 x 640",
          prefix + "[436.5, 272, 87, 96] is under 88 x 88 canvas units at 480 x 320"}},
        {"87 units high",
         {{"p", {0.5, 0.5, 0}}, {"s", {0.1, 0.1359375, 1}}},
         nullptr,
         {prefix + "[432, 276.5, 96, 87] is under 88 x 88 canvas units at 960 x 640",
          prefix + "[432, 276.5, 96, 87] is under 88 x 88 canvas units at 480 x 320"}},
        {"a 48-pixel inset",
         {{"p", {0.5, 0.5, 0}}, {"s", {0, 0, 1}}},
         {-24, -24, 48, 48},
         {prefix + "[456, 296, 48, 48] is under 88 x 88 canvas units at 960 x 640"}},
    };
    for (const Row& row : rows)
    {
        Description texture = {{"class", "GUITexture"}};
        if (!row.inset.is_null())
            texture["m_PixelInset"] = row.inset;
        ObjectDescription button = ScreenObject("/HUD/FastForward", texture);
        button.json["transform"] = row.transform;
        const ObjectDescription hud = ScreenObject(
            "/HUD", WithScript("HudDisplay", {{"fastForwardButton", "@/HUD/FastForward#GUITexture"}}), {button});
        EXPECT_EQ(LayoutFaults({hud}), row.expected) << row.what;
    }
}

namespace
{
// A skin over fonts of the given bake sizes ("Body" a DejaVu Sans baked at
// 24 unless set: its line is 28), the screens drawing the styles named.
ContentDescription WithSkin(Description skin, Description fonts = Description::object())
{
    ContentDescription content;
    if (!fonts.contains("Body"))
        fonts["Body"] = {{"file", "DejaVuSans.ttf"}, {"size", 24}};
    for (auto& [name, font] : fonts.items())
        content.assets["fonts"][name] = font;
    if (!skin.contains("font"))
        skin["font"] = "Body";
    content.assets["skins"]["GameSkin"] = skin;
    content.constants = {{"styles", {{"names", {"Plus", "English", "Title"}}}}};
    return content;
}

std::vector<std::string> StyleFaults(const ContentDescription& content)
{
    std::vector<std::string> errors;
    CheckFingertipStylesAndFonts(content, errors);
    return errors;
}

Description Font(int size)
{
    return {{"file", "DejaVuSans.ttf"}, {"size", size}};
}
} // namespace

// A style the screens lay out as a pressable control comes to 88 units high
// or more: a fixed height, or the padding round its font's line (Body's 28),
// the padding of the built-in style it starts from unless it sets its own.
// Each row passes at the limit and fails one unit under it, naming the
// skin, the style and who lays it out.
TEST(FingertipStyleRulesTest, ALaidOutPressableStyleUnder88UnitsHighIsRefused)
{
    const std::string plus = "skins/GameSkin.jsonc: styles.Plus: ";
    const std::string button = "skins/GameSkin.jsonc: builtin.button: ";
    const std::string byUpgrades = "laid out as a pressable control by UpgradeScreen on the upgrades page";
    const std::string byOptions =
        "laid out as a pressable control by OptionsScreen on pages 0 and 1, UpgradeScreen on the upgrades page; "
        "give it a fixedHeight";
    const struct
    {
        const char* what;
        Description skin;
        std::vector<std::string> faults;
    } rows[] = {
        {"fixed at 88", {{"styles", {{"Plus", {{"like", "button"}, {"fixedHeight", 88}}}}}}, {}},
        {"fixed at 87",
         {{"styles", {{"Plus", {{"like", "button"}, {"fixedHeight", 87}}}}}},
         {plus + "fixedHeight 87 is under 88 units: " + byUpgrades}},
        {"padding 30 + 30 round the line", {{"builtin", {{"button", {{"padding", {10, 10, 30, 30}}}}}}}, {}},
        {"padding 30 + 29 round the line",
         {{"builtin", {{"button", {{"padding", {10, 10, 30, 29}}}}}}},
         {button + "comes to 87 units high (padding 30 + 29 round Body's line of 28), under 88: " + byOptions}},
        {"the built-in button's padding of 3 + 3",
         {{"styles", {{"Plus", {{"like", "button"}}}}}},
         {plus + "comes to 34 units high (padding 3 + 3 round Body's line of 28), under 88: " + byUpgrades +
          "; give it a fixedHeight"}},
        {"its image only",
         {{"styles", {{"Plus", {{"like", "button"}, {"imagePosition", "image-only"}, {"padding", {0, 0, 40, 40}}}}}}},
         {plus + "comes to 80 units high (padding 40 + 40, its image only), under 88: " + byUpgrades +
          "; give it a fixedHeight"}},
        {"a style no screen lays out", {{"styles", {{"Title", {{"like", "button"}}}}}}, {}},
    };
    for (const auto& row : rows)
        EXPECT_EQ(StyleFaults(WithSkin(row.skin)), row.faults) << row.what;

    // A skin that extends another answers for the styles it sets itself.
    ContentDescription chapter = WithSkin({{"styles", {{"Plus", {{"like", "button"}, {"fixedHeight", 88}}},
                                                       {"Minus", {{"like", "button"}, {"fixedHeight", 40}}}}}});
    chapter.assets["skins"]["ChapterSkin"] = {{"extends", "GameSkin"},
                                              {"styles", {{"Plus", {{"background", "PlusFace"}}},
                                                          {"English", {{"like", "button"}, {"fixedHeight", 87}}}}}};
    EXPECT_EQ(StyleFaults(chapter),
              (std::vector<std::string>{
                  "skins/ChapterSkin.jsonc: styles.English: fixedHeight 87 is under 88 units: laid out as a pressable "
                  "control by StoryScreen on the language page, OptionsScreen on page 0",
                  "skins/GameSkin.jsonc: styles.Minus: fixedHeight 40 is under 88 units: " + byUpgrades}));
}

// Every font the screens draw is 11 pixels or more at 480 x 320: the skin's
// and its screens' styles' on the canvas at half their bake, the tutorial
// box's too, the HUD's small font at its bake. Each row passes at the limit
// and fails one unit under it.
TEST(FingertipStyleRulesTest, AFontUnder11PixelsAt480x320IsRefused)
{
    const struct
    {
        const char* what;
        Description skin;
        Description fonts;
        std::vector<std::string> faults;
    } rows[] = {
        {"the skin's at 22", {{"font", "Small"}}, {{"Small", Font(22)}}, {}},
        {"the skin's at 21",
         {{"font", "Small"}},
         {{"Small", Font(21)}},
         {"skins/GameSkin.jsonc: font: Small (baked at 21) is 10.5 px at 480 x 320, drawn on the canvas at half "
          "size, under 11"}},
        {"a screen style's at 22", {{"styles", {{"Title", {{"font", "Small"}}}}}}, {{"Small", Font(22)}}, {}},
        {"a screen style's at 21",
         {{"styles", {{"Title", {{"font", "Small"}}}}}},
         {{"Small", Font(21)}},
         {"skins/GameSkin.jsonc: styles.Title: font: Small (baked at 21) is 10.5 px at 480 x 320, drawn on the "
          "canvas at half size, under 11"}},
        {"a built-in style's at 21",
         {{"builtin", {{"label", {{"font", "Small"}}}}}},
         {{"Small", Font(21)}},
         {"skins/GameSkin.jsonc: builtin.label: font: Small (baked at 21) is 10.5 px at 480 x 320, drawn on the "
          "canvas at half size, under 11"}},
        // The showcase's styles are drawn in pixels, not on the canvas.
        {"a style no screen draws", {{"styles", {{"ShowcaseNote", {{"font", "Small"}}}}}}, {{"Small", Font(18)}}, {}},
    };
    for (const auto& row : rows)
        EXPECT_EQ(StyleFaults(WithSkin(row.skin, row.fonts)), row.faults) << row.what;

    const struct
    {
        int hudSize, boxSize;
        std::vector<std::string> faults;
    } sceneRows[] = {
        {11, 22, {}},
        {10, 21,
         {"scenes/t.jsonc: /Tutorial#Tutorial.BoxStyle: Box (baked at 21) is 10.5 px at 480 x 320, drawn on the "
          "canvas at half size, under 11",
          "scenes/t.jsonc: /HUD#HudDisplay.smallFont: Hud (baked at 10) is 10 px at 480 x 320, under 11"}},
    };
    for (const auto& row : sceneRows)
    {
        ContentDescription content = WithSkin(Description::object(), {{"Hud", Font(row.hudSize)},
                                                                      {"Box", Font(row.boxSize)}});
        SceneDescription scene;
        scene.file = "scenes/t.jsonc";
        scene.roots = {ScreenObject("/Tutorial", WithScript("Tutorial", {{"BoxStyle", {{"m_Name", "TutorialBox"},
                                                                                       {"m_Font", "asset:fonts/Box"}}}})),
                       ScreenObject("/HUD", WithScript("HudDisplay", {{"smallFont", "asset:fonts/Hud"},
                                                                      {"largeFont", "asset:fonts/Box"}}))};
        content.scenes.push_back(scene);
        EXPECT_EQ(StyleFaults(content), row.faults) << row.hudSize << " " << row.boxSize;
    }
}

// The build holds the game's skins to the rules: the shipped skin passes,
// and with the upgrades' plus at its old 48 units it is refused.
TEST(FingertipStyleRulesTest, TheBuildRefusesTheGamesSkinWithItsOldUpgradeButton)
{
    ContentDescription content = GameContent();
    std::vector<std::string> errors;
    EXPECT_TRUE(CheckScreenContent(content, errors));
    EXPECT_EQ(errors, std::vector<std::string>());

    content.assets["skins"]["GameSkin"]["styles"]["Plus"]["fixedHeight"] = 48;
    errors.clear();
    EXPECT_FALSE(CheckScreenContent(content, errors));
    EXPECT_EQ(errors, std::vector<std::string>({"skins/GameSkin.jsonc: styles.Plus: fixedHeight 48 is under 88 units: "
                                                "laid out as a pressable control by UpgradeScreen on the upgrades page"}));
}

// The results page's texts fit their rectangles: the shipped page passes;
// with the award line one line high, as it was, and a title wider than its
// rectangle, the build names each text key, its line and the page.
TEST(ResultsTextRulesTest, ALineThatOverflowsItsRectangleOnTheResultsPageIsRefused)
{
    ContentDescription content = GameContent();
    std::vector<std::string> errors;
    EXPECT_TRUE(CheckScreenContent(content, errors));
    EXPECT_EQ(errors, std::vector<std::string>());

    Description* results = nullptr;
    std::string file;
    for (SceneDescription& scene : content.scenes)
        if (Description* found = FindScript(scene.roots, "ResultsScreen"))
            results = found, file = scene.file;
    ASSERT_NE(results, nullptr);
    (*results)["achievementNameRect"] = {280, 480, 400, 40};
    (*results)["titleRect"] = {300, 30, 160, 80};
    errors.clear();
    EXPECT_FALSE(CheckScreenContent(content, errors));
    const std::string where = file + ": /Menu#ResultsScreen.";
    const std::string page = " on the results page at 480 x 320 and 960 x 640";
    auto has = [&](const std::string& part) {
        for (const std::string& error : errors)
            if (error.find(part) != std::string::npos && error.find(page) != std::string::npos)
                return true;
        return false;
    };
    EXPECT_TRUE(has(where + "achievementNameRect: text key 57 (AchievementNames) line 14 \"Hard won with 1 guard, "
                            "no life lost\" needs 400 x 62 units, over its 400 x 40"))
        << ::testing::PrintToString(errors);
    EXPECT_TRUE(has(where + "titleRect: text key 43 (CompletedTitle) \"Every chapter cleared!\" needs "))
        << ::testing::PrintToString(errors);
    EXPECT_TRUE(has(where + "titleRect: text key 45 (WonTitle) in Deutsch ")) << ::testing::PrintToString(errors);
    for (const std::string& error : errors)
        EXPECT_TRUE(error.find("achievementNameRect: text key 57 ") != std::string::npos ||
                    error.find("titleRect: text key ") != std::string::npos)
            << error;
}
