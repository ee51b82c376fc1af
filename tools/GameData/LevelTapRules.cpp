/*
 * Checks that the boxes players tap are large enough on a phone's screen. A first walk over the
 * scenes' object trees finds the level cameras and keeps the smallest scale in pixels per world
 * unit. A second walk, over scenes and prefabs, measures each tap box at that scale and adds a
 * fault line for one that is too small. The first walk has to finish before the second starts,
 * since any scene may hold the camera that decides.
 */
#include "tools/GameData/LevelTapRules.h"

#include <algorithm>
#include <cmath>
#include <sstream>

namespace
{
// A fingertip's 44 pixels on the phone's screen, 320 pixels high; a little
// float slack lets a box written to six places pass at the limit.
const float kLeastPixels = 44.0f;
// In world units, not pixels: it is taken off the least side length.
const float kSlack = 0.01f;
const float kPhoneHeight = 320.0f;
const char* const kTapScripts[] = {"ChargeBar", "SpotTapDetector"};

// Gives the first component whose key ("class" or "script") holds name, as a pointer into the
// object's own json, so it lasts only as long as that json is unchanged.
const Description* Component(const ObjectDescription& object, const char* key, const char* name)
{
    if (!object.json.contains("components") || !object.json["components"].is_array())
        return nullptr;
    for (const Description& component : object.json["components"])
        if (component.is_object() && component.contains(key) && component[key].is_string() &&
            component[key].get<std::string>() == name)
            return &component;
    return nullptr;
}

float Member(const Description& values, size_t index, float fallback)
{
    return values.is_array() && index < values.size() && values[index].is_number() ? values[index].get<float>()
                                                                                     : fallback;
}

// value() throws on json that is no object; the callers have found a component in the object
// first, which rules that out.
Description Transform(const ObjectDescription& object, const char* field, const Description& fallback)
{
    const Description transform = object.json.value("transform", Description::object());
    return transform.is_object() ? transform.value(field, fallback) : fallback;
}

// Three significant digits, for messages only: 43.96 reads as 44, while the comparison uses the
// full value.
std::string Number(float value)
{
    std::ostringstream out;
    out.precision(3);
    out << value;
    return out.str();
}

// The level camera's pixels per world unit on the path plane at 480 x 320:
// the smallest of the levels' (the farthest camera), 0 for none.
void FindLevelCameras(const std::vector<ObjectDescription>& objects, float& pixelsPerUnit, float& distance)
{
    for (const ObjectDescription& object : objects)
    {
        const Description* camera = Component(object, "class", "Camera");
        if (camera != nullptr && Component(object, "script", "CameraFraming") != nullptr)
        {
            const float fov = camera->value("field of view", 60.0f);
            const float away = std::fabs(Member(Transform(object, "p", Description::array()), 2, 0));
            // fov * pi / 360 is half the vertical angle in radians, so the divisor is the height
            // in units seen at that distance. With 60 degrees from 10 units away that is about
            // 11.55 units, or 27.7 pixels per unit. A camera at distance 0 gives 0 and is passed
            // over, which avoids the division.
            const float scale = away > 0 ? kPhoneHeight / (2 * away * std::tan(fov * 3.14159265f / 360)) : 0;
            // 0 stands for no camera yet, so the caller must start from it. The distance is stored
            // with its scale, so that the message names the camera that set the limit.
            if (scale > 0 && (pixelsPerUnit == 0 || scale < pixelsPerUnit))
            {
                pixelsPerUnit = scale;
                distance = away;
            }
        }
        FindLevelCameras(object.children, pixelsPerUnit, distance);
    }
}

// pixelsPerUnit must be above 0, as the least side is found by dividing by it.
void CheckBoxes(const std::string& file, const std::vector<ObjectDescription>& objects, float pixelsPerUnit,
                float distance, std::vector<std::string>& errors)
{
    for (const ObjectDescription& object : objects)
    {
        for (const char* script : kTapScripts)
        {
            const Description* box = Component(object, "class", "BoxCollider");
            if (Component(object, "script", script) == nullptr || box == nullptr)
                continue;
            const Description size = box->value("m_Size", Description::array({1, 1, 1}));
            const Description scale = Transform(object, "s", Description::array({1, 1, 1}));
            // A mirrored object has a negative scale, hence the absolute value; a missing size or
            // scale entry counts as 1.
            const float width = std::fabs(Member(size, 0, 1) * Member(scale, 0, 1));
            const float height = std::fabs(Member(size, 1, 1) * Member(scale, 1, 1));
            // At 27.7 pixels per unit the least side is about 1.59 units: a box 1.5 wide comes to
            // some 41.6 pixels and is a fault, whatever its height.
            const float least = kLeastPixels / pixelsPerUnit;
            if (width < least - kSlack || height < least - kSlack)
                errors.push_back(file + ": " + object.path + "#" + script + ": its tap box " + Number(width) + " x " +
                                 Number(height) + " units comes to " + Number(width * pixelsPerUnit) + " x " +
                                 Number(height * pixelsPerUnit) + " pixels at 480 x 320 from the level camera " +
                                 Number(distance) + " units away, under a fingertip's 44 (" + Number(least) +
                                 " units a side)");
        }
        CheckBoxes(file, object.children, pixelsPerUnit, distance, errors);
    }
}
} // namespace

bool CheckLevelTapBoxes(const ContentDescription& content, std::vector<std::string>& errors)
{
    float pixelsPerUnit = 0, distance = 0;
    for (const SceneDescription& scene : content.scenes)
        FindLevelCameras(scene.roots, pixelsPerUnit, distance);
    // Without a level camera there is no scale to measure by, so the content passes unchecked.
    if (pixelsPerUnit == 0)
        return true;
    const size_t before = errors.size();
    for (const SceneDescription& scene : content.scenes)
        CheckBoxes(scene.file, scene.roots, pixelsPerUnit, distance, errors);
    // Prefabs are measured at the scale found in the scenes; a camera inside a prefab does not
    // change it.
    for (const auto& [name, prefab] : content.prefabs)
    {
        (void)name;
        CheckBoxes(prefab.file, prefab.roots, pixelsPerUnit, distance, errors);
    }
    return errors.size() == before;
}
