#pragma once
// The persistent animation asset: keyframed curves grouped by what they drive
// (transform rotations, positions and scales by path, float curves of any
// other property), a sample rate, a default wrap mode and time-sorted events.
// Rotation curves may be stored bit-packed.
//
// The clip is passive. The animation states that play it link themselves
// into m_Users; whenever its curves or events change the clip marks its
// cached time range stale and calls the one engine-wide clip-modified
// callback with its user list, through which every playing state re-reads it.

#include <string>
#include <utility>
#include <vector>

#include "Runtime/Animation/AnimationCurve.h"
#include "Runtime/Animation/AnimationEvent.h"
#include "Runtime/Animation/QuaternionCurve.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Animation/CompressedAnimationCurve.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Utilities/IntrusiveList.h"

// The clip's records with the fewest bytes each takes in a stream, so that a
// stored count is refused before records are allocated for it: a curve takes
// at least its key count and two wrap modes, a string its length, a packed
// vector its counts, widths and data length.
template <class Record, size_t MinimumBytes>
struct ClipRecordSerializeTraits
{
    static std::string GetTypeString() { return Record::GetTypeString(); }
    static constexpr bool kIsBasicType = false;
    static constexpr bool kMayHoldReferences = true;
    static constexpr int kNodeFlags = 0;
    static constexpr size_t kMinimumStreamSize = MinimumBytes;

    template <class TransferFunction>
    static void Transfer(Record& data, TransferFunction& transfer)
    {
        data.Transfer(transfer);
    }
};
template <>
struct SerializeTraits<QuaternionCurve> : ClipRecordSerializeTraits<QuaternionCurve, 16>
{
};
template <>
struct SerializeTraits<Vector3Curve> : ClipRecordSerializeTraits<Vector3Curve, 16>
{
};
template <>
struct SerializeTraits<FloatCurve> : ClipRecordSerializeTraits<FloatCurve, 32>
{
};
template <>
struct SerializeTraits<AnimationEvent> : ClipRecordSerializeTraits<AnimationEvent, 32>
{
};
template <>
struct SerializeTraits<CompressedAnimationCurve> : ClipRecordSerializeTraits<CompressedAnimationCurve, 52>
{
};

class AnimationClip : public NamedObject
{
    DECLARE_OBJECT_CLASS(AnimationClip, NamedObject, 74)
    DECLARE_OBJECT_SERIALIZE()
public:
    typedef std::vector<QuaternionCurve> QuaternionCurves;
    typedef std::vector<Vector3Curve> Vector3Curves;
    typedef std::vector<FloatCurve> FloatCurves;
    typedef std::vector<AnimationEvent> Events;
    // (the clip, or null when it is going away; its users)
    typedef void (*ClipModifiedCallback)(AnimationClip* clip, IntrusiveList& users);

    AnimationClip(BaseAllocator* allocator, ObjectCreationMode mode);
    ~AnimationClip() override;

    void Awake(AwakeFromLoadMode mode) override;

    static void SetClipModifiedCallback(ClipModifiedCallback callback);
    void ClipWasModified();

    // (start, stop) over every curve and event; (0, 1) for a clip with none.
    std::pair<float, float> GetRange();
    float GetLength() { return GetRange().second; }
    float GetSampleRate() const { return m_SampleRate; }
    void SetSampleRate(float rate) { m_SampleRate = rate; }
    int GetWrapMode() const { return m_WrapMode; }
    void SetWrapMode(int mode) { m_WrapMode = mode; }
    bool GetCompressed() const { return m_Compressed; }
    void SetCompressed(bool compressed) { m_Compressed = compressed; }

    // classID -1: the type is no component. A null curve removes.
    void SetCurve(const std::string& relativePath, int classID, PPtr<MonoScript> script,
                  const std::string& propertyName, const AnimationCurve* curve);
    void ClearCurves();
    void AddEvent(const AnimationEvent& event);
    void EnsureQuaternionContinuity();
    // Crops every curve to the frames (sentinel bounds stand for the clip's own).
    void ClipAnimation(int firstFrame, int lastFrame, bool addLoopFrame);

    QuaternionCurves& GetRotationCurves() { return m_RotationCurves; }
    Vector3Curves& GetPositionCurves() { return m_PositionCurves; }
    Vector3Curves& GetScaleCurves() { return m_ScaleCurves; }
    FloatCurves& GetFloatCurves() { return m_FloatCurves; }
    Events& GetEvents() { return m_Events; }
    IntrusiveList& GetUsers() { return m_Users; }

private:
    // Reading: the stored rotation lists into the clip's rotation curves.
    void TakeStoredRotationCurves(QuaternionCurves& plain, std::vector<CompressedAnimationCurve>& compressed);

    IntrusiveList m_Users;
    float m_SampleRate;
    bool m_Compressed;
    int32_t m_WrapMode;
    QuaternionCurves m_RotationCurves;
    Vector3Curves m_PositionCurves;
    Vector3Curves m_ScaleCurves;
    FloatCurves m_FloatCurves;
    Events m_Events;
    std::pair<float, float> m_CachedRange;
};
