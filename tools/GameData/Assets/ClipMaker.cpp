// MakeClip: an animation clip from keyframe lists and events. Every curve's
// slopes come from the loop-continuous spline rule with no bias, so a
// looping clip passes its first key as smoothly as any other; rotation keys
// in degrees become quaternions, kept in one hemisphere, and so four
// component curves.

#include <cmath>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/CurveUtility.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Math/Quaternion.h"
#include "tools/GameData/Assets/AssetMakers.h"
#include "tools/GameData/Assets/DescriptionValues.h"

namespace
{
const float kRadiansPerDegree = 0.017453292519943295f;

// The rotation is named whole, since AddCurve makes its four components itself, while a position
// or scale must name one axis. The flag is written on each call, so it is also valid when the
// answer is false.
bool IsTransformAttribute(const std::string& attribute, bool& rotation)
{
    rotation = attribute == "m_LocalRotation";
    if (rotation)
        return true;
    for (const char* vector : {"m_LocalPosition.", "m_LocalScale."})
    {
        const std::string prefix(vector);
        // The length is tested first, so exactly one character follows the prefix:
        // "m_LocalScale.x" is 13 + 1 characters and passes, "m_LocalScale.xy" is too long and
        // "m_LocalScale.w" ends in no axis.
        if (attribute.size() == prefix.size() + 1 && attribute.compare(0, prefix.size(), prefix) == 0 &&
            (attribute.back() == 'x' || attribute.back() == 'y' || attribute.back() == 'z'))
            return true;
    }
    return false;
}

// Call this once the curve has its last key: a key's slope comes from its neighbours, so a key
// added afterwards would leave the slopes beside it out of date.
void SmoothSlopes(AnimationCurve& curve)
{
    for (int i = 0; i < curve.GetKeyCount(); ++i)
        RecalculateSplineSlopeLoop(curve, i, 0.0f);
}

// keys: [t, value] for a float attribute, [t, x°, y°, z°] for the rotation;
// times strictly rising.
bool ReadKeys(const nlohmann::json& keys, bool rotation, std::vector<std::vector<float>>& rows,
              std::vector<std::string>& errors)
{
    const size_t width = rotation ? 4 : 2;
    if (!keys.is_array() || keys.empty())
    {
        errors.push_back("keys must list one or more keys");
        return false;
    }
    for (const nlohmann::json& key : keys)
    {
        std::vector<float> row;
        // Anything that is no number is skipped rather than reported here, which leaves the row
        // short. The one size test below then catches a wrong type as well as a wrong length: [0,
        // "a"] gives a row of 1 where 2 are needed.
        if (key.is_array() && key.size() == width)
            for (const nlohmann::json& number : key)
                if (number.is_number())
                    row.push_back(number.get<float>());
        if (row.size() != width)
        {
            errors.push_back(rotation ? "a rotation key is [t, x°, y°, z°]" : "a key is [t, value]");
            return false;
        }
        // The first key may lie later than 0, but an equal time is refused, as in 0, 0.5, 0.5. The
        // times are compared as floats, so two that differ only beyond a float's precision count
        // as equal.
        if (row[0] < 0 || (!rows.empty() && row[0] <= rows.back()[0]))
        {
            errors.push_back("key times must rise from 0");
            return false;
        }
        rows.push_back(row);
    }
    return true;
}

// The clip is touched only after the whole entry has been read, so a faulty entry adds no curve,
// not even some components of a rotation.
bool AddCurve(const nlohmann::json& entry, AnimationClip& clip, std::vector<std::string>& errors)
{
    if (!ExpectObject(entry, "a curve", errors) || !CheckKnownFields(entry, {"path", "attr", "keys"}, errors))
        return false;
    std::string path, attribute;
    bool read = ReadString(entry, "path", path, errors);
    // The call stands left of && so that it runs even when "path" was wrong, and one build lists
    // both faults.
    read = ReadString(entry, "attr", attribute, errors) && read;
    if (!read)
        return false;
    bool rotation = false;
    if (!IsTransformAttribute(attribute, rotation))
    {
        errors.push_back("attr \"" + attribute +
                         "\" is none of m_LocalPosition.x|y|z, m_LocalScale.x|y|z, m_LocalRotation");
        return false;
    }
    std::vector<std::vector<float>> rows;
    // The field is looked for first because reading an absent key of a const JSON object is
    // undefined. ReadKeys words its own faults, so the block below adds a line only for the absent
    // field.
    if (!entry.contains("keys") || !ReadKeys(entry["keys"], rotation, rows, errors))
    {
        if (!entry.contains("keys"))
            errors.push_back("no keys");
        return false;
    }
    if (!rotation)
    {
        AnimationCurve curve;
        for (const std::vector<float>& row : rows)
            curve.AddKey(AnimationCurve::Key(row[0], row[1]));
        SmoothSlopes(curve);
        clip.SetCurve(path, Transform::kClassID, PPtr<MonoScript>(), attribute, &curve);
        return true;
    }
    AnimationCurve components[4];
    // Read from the second key on, so its starting value doesn't matter.
    Quaternionf previous;
    for (size_t i = 0; i < rows.size(); ++i)
    {
        const std::vector<float>& row = rows[i];
        Quaternionf q = QuaternionFromEulerAngles(
            Vector3f(row[1] * kRadiansPerDegree, row[2] * kRadiansPerDegree, row[3] * kRadiansPerDegree));
        // The shorter way from the previous key: q and -q are one rotation.
        if (i > 0 && q.x * previous.x + q.y * previous.y + q.z * previous.z + q.w * previous.w < 0)
            q = Quaternionf(-q.x, -q.y, -q.z, -q.w);
        // This keeps the quaternion as stored, after any change of sign, so each key is matched to
        // the one the curves really hold. Keeping the unflipped one would let the next key land in
        // the other hemisphere, and the components would swing through a false turn between the
        // two.
        previous = q;
        const float values[4] = {q.x, q.y, q.z, q.w};
        // The four curves get the same key times, so at a key they together give exactly that
        // key's quaternion.
        for (int c = 0; c < 4; ++c)
            components[c].AddKey(AnimationCurve::Key(row[0], values[c]));
    }
    static const char* const kComponentNames[4] = {"m_LocalRotation.x", "m_LocalRotation.y", "m_LocalRotation.z",
                                                   "m_LocalRotation.w"};
    for (int c = 0; c < 4; ++c)
    {
        SmoothSlopes(components[c]);
        clip.SetCurve(path, Transform::kClassID, PPtr<MonoScript>(), kComponentNames[c], &components[c]);
    }
    return true;
}

// "t" and "fn" are required; "s" may be left out, and event.data then keeps the value it was
// constructed with.
bool AddEvent(const nlohmann::json& entry, AnimationClip& clip, std::vector<std::string>& errors)
{
    if (!ExpectObject(entry, "an event", errors) || !CheckKnownFields(entry, {"t", "fn", "s"}, errors))
        return false;
    double time = 0;
    AnimationEvent event;
    bool read = ReadNumber(entry, "t", 0, 3600, time, errors);
    read = ReadString(entry, "fn", event.functionName, errors) && read;
    if (entry.contains("s"))
        read = ReadString(entry, "s", event.data, errors) && read;
    if (!read)
        return false;
    event.time = float(time);
    clip.AddEvent(event);
    return true;
}

// Each entry of a list through add, its faults prefixed with its place.
template <class Add>
void AddEach(const nlohmann::json& description, const char* field, Add add, AnimationClip& clip,
             std::vector<std::string>& errors)
{
    // A list that is left out is no fault: a clip may have curves without events, or the other way
    // round.
    if (!description.contains(field))
        return;
    const nlohmann::json& list = description[field];
    if (!list.is_array())
    {
        errors.push_back(std::string(field) + " must be a list");
        return;
    }
    for (size_t i = 0; i < list.size(); ++i)
    {
        // Each entry collects its faults in a list of its own, so that the place can be put before
        // them, as in "curves[2]: no keys". A faulty entry doesn't stop the ones after it, and
        // those that pass are still added to the clip.
        std::vector<std::string> faults;
        if (!add(list[i], clip, faults))
            for (const std::string& fault : faults)
                errors.push_back(std::string(field) + "[" + std::to_string(i) + "]: " + fault);
    }
}
} // namespace

bool MakeClip(const nlohmann::json& description, const std::string& contentDir, AnimationClip& out,
              std::vector<std::string>& errors)
{
    if (!ExpectObject(description, "a clip", errors) ||
        !CheckKnownFields(description, {"rate", "wrap", "compressed", "curves", "events"}, errors))
        return false;
    // The caller's list may already hold messages of other assets, so success is judged by whether
    // it grew, not by whether it is empty. That is why the results of the readers below can be
    // ignored.
    const size_t before = errors.size();
    double rate = 0;
    int wrap = 0;
    ReadOptionalNumber(description, "rate", 1, 1000, 60, rate, errors);
    ReadChoice(description, "wrap", {"default", "once", "loop", "pingpong", "clamp"}, 0, wrap, errors);
    // In the order of the names given to ReadChoice: "pingpong" is index 3 and gives
    // kWrapPingPong. A new mode must go to the same place in both lists. A refused name leaves
    // wrap at 0, which keeps the index in range.
    static const int kWrapModes[] = {kWrapDefault, kWrapOnce, kWrapLoop, kWrapPingPong, kWrapClampForever};
    out.SetSampleRate(float(rate));
    out.SetWrapMode(kWrapModes[wrap]);
    bool compressed = false;
    ReadOptionalBool(description, "compressed", false, compressed, errors);
    out.SetCompressed(compressed);
    AddEach(description, "curves", AddCurve, out, errors);
    AddEach(description, "events", AddEvent, out, errors);
    return errors.size() == before;
}
