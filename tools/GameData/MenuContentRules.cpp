/*
 * Walks the object trees of all scenes and compares the arrays set on the menu screens' script
 * components with a fixed table of least lengths. Each matching row of the table is judged alone,
 * so one component can give several faults. Adding a table to a screen, or a chapter or stage to
 * the game, means changing the constants or rows here along with it.
 */
#include "tools/GameData/MenuContentRules.h"

#include <cstddef>

namespace
{
// The entries each screen's tables need: chapters (ChapterId and the lines
// of the chapter names), stages (StageId and the stage names), achievements
// (AchievementId without None), the tutorial's picture steps, the slides'
// and the guard tips' lines.
const size_t kChapters = 3;
const size_t kStages = 3;
const size_t kAchievements = 15;
const size_t kTutorialPictures = 6;
const size_t kSlides = 3;
const size_t kNotes = 3;

// One requirement: the component whose script is screen must hold an array called field with at
// least this many entries.
struct TableRule
{
    const char* screen;
    const char* field;
    size_t entries;
};

const TableRule kRules[] = {
    {"MainMenuScreen", "chapterBackgrounds", kChapters},
    {"MainMenuScreen", "chapterSkins", kChapters},
    {"MainMenuScreen", "continueImages", kChapters},
    {"MainMenuScreen", "chapterImages", kChapters},
    {"MainMenuScreen", "screen3ButtonRects", kChapters},
    {"MainMenuScreen", "screen2ButtonRects", kChapters},
    {"MainMenuScreen", "continueButtonRects", kChapters},
    {"MainMenuScreen", "screen4ButtonRects", kChapters},
    {"MainMenuScreen", "screen5ButtonRects", kChapters},
    {"MainMenuScreen", "continueImageRects", kChapters},
    {"MainMenuScreen", "chapterImageRects", kChapters},
    {"AchievementsScreen", "achievementPictures", kAchievements},
    {"OptionsScreen", "tutorialPictureRects", kTutorialPictures},
    {"OptionsScreen", "tutorialPictures", kTutorialPictures},
    {"OptionsScreen", "slidePictures", kSlides},
    {"OptionsScreen", "notePictures", kNotes},
    {"LevelSelectScreen", "chapterButtonRects", kChapters},
    {"LevelSelectScreen", "chapterImages", kChapters},
    {"LevelSelectScreen", "stageButtonRects", kStages},
    {"LevelSelectScreen", "stageImageRects", kStages},
    {"LevelSelectScreen", "stageImages", kStages},
};

void CheckObject(const std::string& file, const ObjectDescription& object, std::vector<std::string>& errors)
{
    if (object.json.contains("components") && object.json["components"].is_array())
    {
        for (const Description& component : object.json["components"])
        {
            // Components without a script name cannot match a row and are passed over.
            if (!component.contains("script") || !component["script"].is_string())
                continue;
            const std::string script = component["script"].get<std::string>();
            for (const TableRule& rule : kRules)
            {
                // The search does not stop at the first match, because a screen has a row for each
                // of its tables.
                if (script != rule.screen)
                    continue;
                // A field that is left out, or is no array, counts as holding 0 entries and is
                // reported like a short one.
                const size_t held = component.contains(rule.field) && component[rule.field].is_array()
                                        ? component[rule.field].size()
                                        : 0;
                // Only too few entries are a fault; a longer table passes. A chapterImages of 2
                // entries gives "holds 2 entries, the screen reads 3".
                if (held < rule.entries)
                    errors.push_back(file + ": " + object.path + "#" + script + "." + rule.field + ": holds " +
                                     std::to_string(held) + " entries, the screen reads " +
                                     std::to_string(rule.entries));
            }
        }
    }
    // Children are checked whatever the parent holds, so a screen is found at any depth.
    for (const ObjectDescription& child : object.children)
        CheckObject(file, child, errors);
}
} // namespace

bool CheckMenuContent(const ContentDescription& content, std::vector<std::string>& errors)
{
    const size_t before = errors.size();
    for (const SceneDescription& scene : content.scenes)
        for (const ObjectDescription& root : scene.roots)
            CheckObject(scene.file, root, errors);
    // Comparing counts keeps faults from earlier checks out of this result.
    return errors.size() == before;
}
