#include "tools/GameData/ScreenContentRules.h"

#include <filesystem>
#include <fstream>

namespace
{
// Picture 0 and 1 open the story, picture 2 carries the language choice.
const size_t kStoryFirstPicture = 3;
const int kCaptionKey = 50;
const int kDefaultFrameIndex = 30;

// The number of lines of a text of texts/en.tsv (rows "number, tab, name,
// tab, text" with "\n" between lines); -1 without the table or the row.
int TextLineCount(const std::string& folder, int key)
{
    std::ifstream in(std::filesystem::path(folder) / "texts" / "en.tsv", std::ios::binary);
    const std::string prefix = std::to_string(key) + "\t";
    for (std::string line; std::getline(in, line);)
    {
        if (line.rfind(prefix, 0) != 0)
            continue;
        const size_t text = line.find('\t', prefix.size());
        if (text == std::string::npos)
            return -1;
        int lines = 1;
        for (size_t at = line.find("\\n", text); at != std::string::npos; at = line.find("\\n", at + 2))
            ++lines;
        return lines;
    }
    return -1;
}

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
    ScreenContentChecker(const ContentDescription& content, std::vector<std::string>& errors)
        : m_Errors(errors), m_CaptionLines(TextLineCount(content.folder, kCaptionKey))
    {
    }

    void Check(const std::string& file, const std::vector<ObjectDescription>& objects)
    {
        for (const ObjectDescription& object : objects)
        {
            if (const Description* story = Script(object, "StoryScreen"))
                CheckStory(file, object, *story);
            if (const Description* intro = Script(object, "IntroScreen"))
                CheckIntro(file, object, *intro);
            Check(file, object.children);
        }
    }

private:
    void CheckStory(const std::string& file, const ObjectDescription& object, const Description& story)
    {
        const size_t pictures = ListLength(story, "pictures");
        const std::string where = file + ": " + object.path + "#StoryScreen.pictures: ";
        if (pictures < kStoryFirstPicture + 1)
            m_Errors.push_back(where + std::to_string(pictures) +
                               " pictures: a story needs two opening pictures, the language one and a story one");
        else if (m_CaptionLines >= 0 && pictures - kStoryFirstPicture > size_t(m_CaptionLines))
            m_Errors.push_back(where + std::to_string(pictures - kStoryFirstPicture) + " story pictures but text " +
                               std::to_string(kCaptionKey) + " has " + std::to_string(m_CaptionLines) +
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
    int m_CaptionLines;
};
} // namespace

bool CheckScreenContent(const ContentDescription& content, std::vector<std::string>& errors)
{
    const size_t before = errors.size();
    ScreenContentChecker checker(content, errors);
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
