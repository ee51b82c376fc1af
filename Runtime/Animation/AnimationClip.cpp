/*
 * Edits an animation clip's curves and events, caches the time range they span, and stores the
 * clip in streams. SetCurve routes one curve by class and property name, either into the
 * path-keyed rotation, position and scale lists, where the components share one curve, or into the
 * float list. Edits made by SetCurve, ClearCurves and AddEvent finish in ClipWasModified, which
 * marks the cached range stale and then calls the shared callback with the clip's users; GetRange
 * rebuilds the range when next asked. Transfer handles the fields in one fixed order, with
 * rotations in either a plain or a compressed list.
 */
#include "Runtime/Animation/AnimationClip.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <limits>

#include "Runtime/Animation/CurveUtility.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfers.h"
#include "Runtime/Utilities/BaseAllocator.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

IMPLEMENT_OBJECT_CLASS(AnimationClip)

namespace
{
const int kTransformClassID = 4;

AnimationClip::ClipModifiedCallback gClipModifiedCallback = nullptr;

bool StartsWith(const std::string& text, const char* prefix)
{
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

// x 0, y 1, z 2, w 3 (w only for rotations); -1 for anything else.
int ComponentOfProperty(const std::string& property, int components)
{
    if (property.empty())
        return -1;
    // Only the last letter decides: "m_LocalPosition.y" gives 1, while the bare "m_LocalRotation"
    // ends in n and gives -1.
    const char last = property.back();
    const int component = last == 'x' ? 0 : last == 'y' ? 1 : last == 'z' ? 2 : last == 'w' ? 3 : -1;
    return component < components ? component : -1;
}

template <class Record>
typename std::vector<Record>::iterator FindByPath(std::vector<Record>& curves, const std::string& path)
{
    return std::find_if(curves.begin(), curves.end(), [&](const Record& r) { return r.path == path; });
}

// Folding in (infinity, -infinity), the range of a curve without keys, leaves the range as it is.
void FoldRange(std::pair<float, float>& range, std::pair<float, float> other)
{
    range.first = std::min(range.first, other.first);
    range.second = std::max(range.second, other.second);
}

// With a curve, merges it as one component into the record for the path, adding that record if the
// path is new. With null, erases the whole record, and then only if the property is one of the two
// full names: the components share one set of keys, so a single one can't be taken out.
template <class Records, class Merge>
void SetTransformCurve(Records& curves, const std::string& path, const std::string& property,
                       const AnimationCurve* curve, const char* exactName, const char* plainName, int components,
                       const char* removalMessage, Merge merge, AnimationClip& clip)
{
    if (curve != nullptr)
    {
        const int component = ComponentOfProperty(property, components);
        if (component < 0)
        {
            ErrorString("Can't assign curve because " + property + " is not a valid Transform property.");
            return;
        }
        auto found = FindByPath(curves, path);
        if (found == curves.end())
        {
            curves.emplace_back();
            curves.back().path = path;
            // Looked up again because emplace_back may move the records and leaves the old end
            // iterator invalid.
            found = curves.end() - 1;
        }
        merge(*curve, component, found->curve);
        clip.ClipWasModified();
        return;
    }
    if (property != exactName && property != plainName)
    {
        ErrorString(std::string(removalMessage) + property + " you must remove the entire animation curve with " +
                    exactName + ".");
        return;
    }
    auto found = FindByPath(curves, path);
    if (found == curves.end())
        return;
    curves.erase(found);
    clip.ClipWasModified();
}

// Cuts each curve down to frames lo to hi, and drops the record of a curve for which ClipCurve
// returns false.
template <class Records>
void CropCurves(Records& curves, int64_t lo, int64_t hi, float rate, bool addLoopFrame, bool fixSign)
{
    for (size_t i = 0; i < curves.size();)
    {
        auto& curve = curves[i].curve;
        if (!ClipCurve(curve, lo, hi, rate))
        {
            // i stays put, since the erase moves the next record into this slot.
            curves.erase(curves.begin() + ptrdiff_t(i));
            continue;
        }
        // Outside the cropped keys the curve now holds its end values, whatever wrap modes it had
        // before.
        curve.SetPostInfinityInternal(kCurveClamp);
        curve.SetPreInfinityInternal(kCurveClamp);
        if (addLoopFrame)
        {
            // The frame passed is the number of frames in the crop: lo 10 and hi 20 give 11.
            AddLoopingFrame(curve, hi - lo + 1, rate);
            // Decided at compile time because the sign fix applies to rotation curves; a plain if
            // would have to compile for the float and vector ones too.
            if constexpr (std::is_same<typename std::decay<decltype(curve)>::type, AnimationCurveQuat>::value)
            {
                if (fixSign)
                    FixLoopingQuaternionSign(curve);
            }
        }
        ++i;
    }
}
} // namespace

AnimationClip::AnimationClip(BaseAllocator* allocator, ObjectCreationMode mode)
    : NamedObject(allocator, mode),
      m_SampleRate(60.0f),
      m_Compressed(false),
      m_WrapMode(kWrapDefault),
      m_CachedRange(0.0f, 0.0f)
{
}

AnimationClip::~AnimationClip()
{
    // Every state forgets the clip before it goes.
    if (gClipModifiedCallback != nullptr)
        gClipModifiedCallback(nullptr, m_Users);
    m_Users.Clear();
}

void AnimationClip::Awake(AwakeFromLoadMode)
{
    // The constructor's (0, 0) counts as a valid range in GetRange, so it has to be marked stale
    // once the clip is loaded.
    ClipWasModified();
}

void AnimationClip::SetClipModifiedCallback(ClipModifiedCallback callback)
{
    gClipModifiedCallback = callback;
}

void AnimationClip::ClipWasModified()
{
    // The inverted infinite pair is the stale mark that GetRange tests. It is set before the
    // callback so that a user asking for the range from inside it gets a new one.
    m_CachedRange = std::make_pair(kInfinity, -kInfinity);
    if (gClipModifiedCallback != nullptr)
        gClipModifiedCallback(this, m_Users);
}

std::pair<float, float> AnimationClip::GetRange()
{
    if (!(m_CachedRange.first == kInfinity && m_CachedRange.second == -kInfinity))
        return m_CachedRange;
    std::pair<float, float> range(kInfinity, -kInfinity);
    for (QuaternionCurve& c : m_RotationCurves)
        FoldRange(range, c.curve.GetTimeRange());
    for (Vector3Curve& c : m_PositionCurves)
        FoldRange(range, c.curve.GetTimeRange());
    for (Vector3Curve& c : m_ScaleCurves)
        FoldRange(range, c.curve.GetTimeRange());
    for (FloatCurve& c : m_FloatCurves)
        FoldRange(range, c.curve.GetTimeRange());
    // AddEvent keeps the events sorted, so the first and last bound them all.
    if (!m_Events.empty())
        FoldRange(range, std::make_pair(m_Events.front().time, m_Events.back().time));
    // Without keys or events the pair is still the stale mark; (0, 1) replaces it, so this result
    // can be cached as well.
    if (range.first == kInfinity && range.second == -kInfinity)
        range = std::make_pair(0.0f, 1.0f);
    m_CachedRange = range;
    return range;
}

void AnimationClip::SetCurve(const std::string& relativePath, int classID, PPtr<MonoScript> script,
                             const std::string& propertyName, const AnimationCurve* curve)
{
    if (classID == -1)
    {
        ErrorString("Can't assign curve because the type does not inherit from Component.");
        return;
    }
    // Each test below accepts either spelling as a prefix, so a component suffix may follow. A
    // Transform property that matches none of them falls through to the float curves.
    if (classID == kTransformClassID)
    {
        if (StartsWith(propertyName, "m_LocalRotation") || StartsWith(propertyName, "localRotation"))
        {
            SetTransformCurve(m_RotationCurves, relativePath, propertyName, curve, "m_LocalRotation", "localRotation",
                              4, "Can't remove individual animation rotation curve ", &AddQuaternionComponentCurve,
                              *this);
            return;
        }
        if (StartsWith(propertyName, "m_LocalPosition") || StartsWith(propertyName, "localPosition"))
        {
            SetTransformCurve(m_PositionCurves, relativePath, propertyName, curve, "m_LocalPosition", "localPosition",
                              3, "Can't remove individual position animation curve ", &AddVector3ComponentCurve,
                              *this);
            return;
        }
        if (StartsWith(propertyName, "m_LocalScale") || StartsWith(propertyName, "localScale"))
        {
            SetTransformCurve(m_ScaleCurves, relativePath, propertyName, curve, "m_LocalScale", "localScale", 3,
                              "Can't remove individual scale animation curve ", &AddVector3ComponentCurve, *this);
            return;
        }
    }
    // Class, path, attribute and script together identify a float curve, so two scripts may
    // animate the same attribute name on one path.
    auto found = std::find_if(m_FloatCurves.begin(), m_FloatCurves.end(), [&](const FloatCurve& c) {
        return c.classID == classID && c.path == relativePath && c.attribute == propertyName &&
               c.script.GetInstanceID() == script.GetInstanceID();
    });
    if (curve == nullptr)
    {
        if (found == m_FloatCurves.end())
            return;
        m_FloatCurves.erase(found);
        ClipWasModified();
        return;
    }
    if (found == m_FloatCurves.end())
    {
        m_FloatCurves.emplace_back();
        found = m_FloatCurves.end() - 1;
        found->path = relativePath;
        found->attribute = propertyName;
        found->classID = classID;
        found->script = script;
    }
    found->curve = *curve;
    ClipWasModified();
}

void AnimationClip::ClearCurves()
{
    m_RotationCurves.clear();
    m_PositionCurves.clear();
    m_ScaleCurves.clear();
    m_FloatCurves.clear();
    ClipWasModified();
}

void AnimationClip::AddEvent(const AnimationEvent& event)
{
    // lower_bound puts the new event ahead of those with the same time: adding 2 to events at 1,
    // 2, 2 inserts at index 1.
    auto position = std::lower_bound(m_Events.begin(), m_Events.end(), event.time,
                                     [](const AnimationEvent& e, float time) { return e.time < time; });
    m_Events.insert(position, event);
    ClipWasModified();
}

void AnimationClip::EnsureQuaternionContinuity()
{
    for (QuaternionCurve& rotation : m_RotationCurves)
        ::EnsureQuaternionContinuity(rotation.curve);
    // Signs and slopes changed, times did not: the range stays.
    if (gClipModifiedCallback != nullptr)
        gClipModifiedCallback(this, m_Users);
}

void AnimationClip::ClipAnimation(int firstFrame, int lastFrame, bool addLoopFrame)
{
    const float rate = m_SampleRate;
    // Held in 64 bits so that hi - lo + 1 can't overflow for frames near the ends of int.
    int64_t first = firstFrame;
    int64_t last = lastFrame;
    // The full-range sentinels stand for the clip's own first and last frame.
    if (firstFrame == INT_MIN || lastFrame == INT_MAX)
    {
        const std::pair<float, float> range = GetRange();
        if (firstFrame == INT_MIN)
            first = TimeToFrame(range.first, rate);
        if (lastFrame == INT_MAX)
            last = TimeToFrame(range.second, rate);
    }
    const int64_t lo = std::min(first, last);
    const int64_t hi = std::max(first, last);
    CropCurves(m_RotationCurves, lo, hi, rate, addLoopFrame, true);
    CropCurves(m_PositionCurves, lo, hi, rate, addLoopFrame, false);
    CropCurves(m_ScaleCurves, lo, hi, rate, addLoopFrame, false);
    CropCurves(m_FloatCurves, lo, hi, rate, addLoopFrame, false);
}

// Needs m_Compressed to be read already, as it picks the list to take. The other list is ignored.
void AnimationClip::TakeStoredRotationCurves(QuaternionCurves& plain, std::vector<CompressedAnimationCurve>& compressed)
{
    if (!m_Compressed)
    {
        m_RotationCurves.swap(plain);
        return;
    }
    m_RotationCurves.clear();
    m_RotationCurves.reserve(compressed.size());
    for (const CompressedAnimationCurve& stored : compressed)
    {
        QuaternionCurve curve;
        if (!stored.DecompressQuaternionCurve(curve))
        {
            ErrorStringObject(StringPrintf("Animation clip '%s': the compressed rotation curve '%s' is corrupt and "
                                           "was dropped",
                                           GetName(), stored.m_Path.c_str()),
                              GetInstanceID());
            continue;
        }
        m_RotationCurves.push_back(std::move(curve));
    }
}

// The order of the Transfer calls is the stream layout, so the three branches must name the same
// two rotation lists in the same order. m_Compressed comes before them because reading needs it to
// choose between the two.
template <class TransferFunction>
void AnimationClip::Transfer(TransferFunction& transfer)
{
    TRANSFER_BASE_CLASS(transfer);
    transfer.SetVersion(3);
    transfer.Transfer(m_Compressed, "m_Compressed", kRecordedFieldFlag0x10);
    transfer.Align();
    int refusedBefore = 0;
    if constexpr (TransferFunction::IsWriting())
    {
        // Takes the place of the plain list when compressing: both lists are written in either
        // mode, the unused one empty, so the layout does not depend on m_Compressed.
        QuaternionCurves noPlainCurves;
        std::vector<CompressedAnimationCurve> compressed;
        if (m_Compressed)
        {
            // Looks at the first key only, which is the earliest as long as keys are sorted by
            // time. The tolerance lets a rounded zero pass.
            auto negative = std::find_if(m_RotationCurves.begin(), m_RotationCurves.end(), [](const QuaternionCurve& c) {
                return c.curve.GetKeyCount() > 0 && c.curve.GetKey(0).time < -0.00001f;
            });
            if (negative != m_RotationCurves.end())
                LogStringObject(StringPrintf("Animation Clip %s contains negative time keys. This may cause your "
                                             "animation to look wrong, as negative time keys are not supported in "
                                             "compressed animation clips!",
                                             GetName()),
                                GetInstanceID());
            compressed.resize(m_RotationCurves.size());
            for (size_t i = 0; i < m_RotationCurves.size(); ++i)
                compressed[i].CompressQuaternionCurve(m_RotationCurves[i]);
        }
        transfer.Transfer(m_Compressed ? noPlainCurves : m_RotationCurves, "m_RotationCurves", kRecordedFieldFlag0x1);
        transfer.Transfer(compressed, "m_CompressedRotationCurves", kRecordedFieldFlag0x1);
    }
    else if constexpr (TransferFunction::IsReading())
    {
        // Taken before the first curve is read, so that the difference at the end covers this
        // clip's curves of all kinds.
        refusedBefore = RefusedCurveKeyArrayCount();
        QuaternionCurves plain;
        std::vector<CompressedAnimationCurve> compressed;
        transfer.Transfer(plain, "m_RotationCurves", kRecordedFieldFlag0x1);
        transfer.Transfer(compressed, "m_CompressedRotationCurves", kRecordedFieldFlag0x1);
        TakeStoredRotationCurves(plain, compressed);
    }
    else
    {
        // Passes that neither read nor write still have to meet both lists, so an empty compressed
        // one is shown to them.
        std::vector<CompressedAnimationCurve> compressed;
        transfer.Transfer(m_RotationCurves, "m_RotationCurves", kRecordedFieldFlag0x1);
        transfer.Transfer(compressed, "m_CompressedRotationCurves", kRecordedFieldFlag0x1);
    }
    transfer.Transfer(m_PositionCurves, "m_PositionCurves", kRecordedFieldFlag0x1);
    transfer.Transfer(m_ScaleCurves, "m_ScaleCurves", kRecordedFieldFlag0x1);
    transfer.Transfer(m_FloatCurves, "m_FloatCurves", kRecordedFieldFlag0x1);
    transfer.Transfer(m_SampleRate, "m_SampleRate");
    transfer.Transfer(m_WrapMode, "m_WrapMode");
    transfer.Transfer(m_Events, "m_Events", kRecordedFieldFlag0x1);
    if constexpr (TransferFunction::IsReading())
    {
        // The counter is never reset, so only the difference counts: 5 before and 7 after means 2
        // refused here.
        const int refused = RefusedCurveKeyArrayCount() - refusedBefore;
        if (refused > 0)
            ErrorStringObject(StringPrintf("Animation clip '%s' has %d curves whose keys lie outside its resource "
                                           "image; they are read without keys",
                                           GetName(), refused),
                              GetInstanceID());
    }
}

IMPLEMENT_OBJECT_SERIALIZE(AnimationClip)
