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

void CheckPauseMenu(const std::string& file, const std::string& path, const Description& menu,
                    std::vector<std::string>& errors)
{
    for (const PictureRule& rule : kPauseMenuPictures)
    {
        const size_t pictures = menu.contains(rule.field) && menu[rule.field].is_array() ? menu[rule.field].size() : 0;
        for (int key : rule.keys)
        {
            const size_t lines = TextTableLineCount(key);
            if (pictures != lines)
                errors.push_back(file + ": " + path + "#" + kPauseMenu + "." + rule.field + ": " +
                                 std::to_string(pictures) + " pictures for the " + std::to_string(lines) +
                                 " lines of key " + std::to_string(key));
        }
    }
}

void CheckObjects(const std::string& file, const std::vector<ObjectDescription>& objects,
                  std::vector<std::string>& errors)
{
    for (const ObjectDescription& object : objects)
    {
        if (object.json.contains("components") && object.json["components"].is_array())
        {
            for (const Description& component : object.json["components"])
            {
                if (component.contains("script") && component["script"] == kPauseMenu)
                    CheckPauseMenu(file, object.path, component, errors);
            }
        }
        CheckObjects(file, object.children, errors);
    }
}
} // namespace

bool CheckScreenContent(const ContentDescription& content, std::vector<std::string>& errors)
{
    const size_t before = errors.size();
    for (const SceneDescription& scene : content.scenes)
        CheckObjects(scene.file, scene.roots, errors);
    for (const auto& [name, prefab] : content.prefabs)
    {
        (void)name;
        CheckObjects(prefab.file, prefab.roots, errors);
    }
    return errors.size() == before;
}
