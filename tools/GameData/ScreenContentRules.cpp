#include "tools/GameData/ScreenContentRules.h"

#include "tools/GameData/Assets/TextTable.h"

namespace
{
const char* const kPauseMenu = "PauseMenu";

struct PictureRule
{
    const char* field;
    std::vector<int> keys;
};
const PictureRule kPauseMenuPictures[] = {
    {"helpPictures", {56}},
    {"tipPictures", {59, 60}},
};

// Picture 0 and 1 open the story, picture 2 carries the language choice.
const size_t kStoryFirstPicture = 3;
const int kCaptionKey = 50;
const int kDefaultFrameIndex = 30;

const Description* Script(const ObjectDescription& object, const char* name)
{
    if (!object.json.contains("components") || !object.json["components"].is_array())
        return nullptr;
    for (const Description& component : object.json["components"])
    {
        if (component.contains("script") && component["script"].is_string() &&
            component["script"].get<std::string>() == name)
            return &component;
    }
    return nullptr;
}

size_t ListLength(const Description& component, const char* field)
{
    return component.contains(field) && component[field].is_array() ? component[field].size() : 0;
}

class ScreenContentChecker
{
public:
    explicit ScreenContentChecker(std::vector<std::string>& errors) : m_Errors(errors) {}

    void Check(const std::string& file, const std::vector<ObjectDescription>& objects)
    {
        for (const ObjectDescription& object : objects)
        {
            if (const Description* menu = Script(object, kPauseMenu))
                CheckPauseMenu(file, object, *menu);
            if (const Description* story = Script(object, "StoryScreen"))
                CheckStory(file, object, *story);
            if (const Description* intro = Script(object, "IntroScreen"))
                CheckIntro(file, object, *intro);
            Check(file, object.children);
        }
    }

private:
    void CheckPauseMenu(const std::string& file, const ObjectDescription& object, const Description& menu)
    {
        for (const PictureRule& rule : kPauseMenuPictures)
        {
            const size_t pictures = ListLength(menu, rule.field);
            for (int key : rule.keys)
            {
                const size_t lines = TextTableLineCount(key);
                if (pictures != lines)
                    m_Errors.push_back(file + ": " + object.path + "#" + kPauseMenu + "." + rule.field + ": " +
                                       std::to_string(pictures) + " pictures for the " + std::to_string(lines) +
                                       " lines of key " + std::to_string(key));
            }
        }
    }

    void CheckStory(const std::string& file, const ObjectDescription& object, const Description& story)
    {
        const size_t pictures = ListLength(story, "pictures");
        const size_t captionLines = TextTableLineCount(kCaptionKey);
        const std::string where = file + ": " + object.path + "#StoryScreen.pictures: ";
        if (pictures < kStoryFirstPicture + 1)
            m_Errors.push_back(where + std::to_string(pictures) +
                               " pictures: a story needs two opening pictures, the language one and a story one");
        else if (pictures - kStoryFirstPicture > captionLines)
            m_Errors.push_back(where + std::to_string(pictures - kStoryFirstPicture) + " story pictures but text " +
                               std::to_string(kCaptionKey) + " has " + std::to_string(captionLines) +
                               " caption lines");
    }

    void CheckIntro(const std::string& file, const ObjectDescription& object, const Description& intro)
    {
        int frameIndex = kDefaultFrameIndex;
        if (intro.contains("frameIndex") && intro["frameIndex"].is_number_integer())
            frameIndex = intro["frameIndex"].get<int>();
        const size_t frames = ListLength(intro, "frames");
        if (frameIndex > 0 && frames < size_t(frameIndex))
            m_Errors.push_back(file + ": " + object.path + "#IntroScreen.frames: " + std::to_string(frames) +
                               " frames for an animation of " + std::to_string(frameIndex));
    }

    std::vector<std::string>& m_Errors;
};
} // namespace

bool CheckScreenContent(const ContentDescription& content, std::vector<std::string>& errors)
{
    const size_t before = errors.size();
    ScreenContentChecker checker(errors);
    for (const SceneDescription& scene : content.scenes)
    {
        checker.Check(scene.file, scene.roots);
        checker.Check(scene.file, scene.path.children);
    }
    for (const auto& [name, prefab] : content.prefabs)
    {
        (void)name;
        checker.Check(prefab.file, prefab.roots);
    }
    return errors.size() == before;
}
