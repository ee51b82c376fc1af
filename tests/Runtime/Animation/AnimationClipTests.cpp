// Animation clips: the time range, curve setting and its messages, events,
// cropping, and the serialized form raw and compressed, with the malformed
// stored curves a file may carry.

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/CurveUtility.h"
#include "Runtime/Serialize/CacheReader.h"
#include "Runtime/Serialize/CacheWriter.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfers.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Support/EngineClasses.h"
#include "Support/GoldenBytes.h"
#include "Support/LogCapture.h"
#include "tools/lib/SerializedFileWriter.h"

namespace
{
// Frames per second for the first half of the cropping test: frame 20 falls at 20 / 10 = 2.0 s,
// the last key time checked there.
const float kRate = 10.0f;

// The fixture owns the clips its tests make and carries them through memory. Write turns a clip
// into the uncached binary form and Read turns bytes back into a new, awakened clip, so a test can
// compare bytes or inspect curves. CompressedClipBytes builds a stream field by field instead,
// which lets a test store counts and bit sizes that disagree with each other.
class AnimationClipTest : public ::testing::Test
{
protected:
    void SetUp() override { EnsureEngineClassRegistry(); }
    // Deletes whatever is still listed in m_Clips. A test that deletes a clip itself has to take
    // it off the list first, or it would be deleted twice here.
    void TearDown() override
    {
        for (AnimationClip* clip : m_Clips)
            DeleteObject(clip);
    }

    // The clip is produced and named but not awakened, so a test can look at its state before
    // Awake and choose the awake mode itself.
    AnimationClip* NewClip(const char* name = "Walk")
    {
        AnimationClip* clip = Object::Produce<AnimationClip>();
        clip->SetName(name);
        m_Clips.push_back(clip);
        return clip;
    }

    // The cacher writes into the local vector, and Finish runs before that vector is returned, so
    // callers get the completed stream.
    static std::vector<uint8_t> Write(AnimationClip& clip)
    {
        std::vector<uint8_t> bytes;
        MemoryCacher store(bytes, 0);
        BinaryWriteTransfer transfer;
        transfer.Attach(store);
        clip.VirtualTransferWrite(transfer);
        transfer.Finish();
        return bytes;
    }

    // The bytes come by value because the cacher works on a vector of its own here, which also
    // lets callers pass a temporary. The result of End is ignored, so a malformed stream does not
    // fail in this helper; the test judges the clip that comes out. Awake follows the read, as for
    // an object loaded from disk.
    AnimationClip* Read(std::vector<uint8_t> bytes)
    {
        AnimationClip* clip = NewClip("");
        MemoryCacher store(bytes, bytes.size());
        BinaryReadTransfer transfer;
        transfer.Attach(store, 0, bytes.size());
        clip->VirtualTransferRead(transfer);
        transfer.End();
        clip->Awake(kDidLoadFromDisk);
        return clip;
    }

    // Pairs are (time, value). Slopes are left as the Keyframe constructor sets them; the golden
    // test shows them stored as zeros.
    static AnimationCurve FloatKeys(std::initializer_list<std::pair<float, float>> keys)
    {
        AnimationCurve curve;
        for (const auto& k : keys)
            curve.AddKey(Keyframe(k.first, k.second));
        return curve;
    }

    // Every key gets the same rotation, of unit length since 0.36 + 0.64 = 1. Keys therefore
    // differ in time alone, and a value check holds for whichever key is picked.
    static QuaternionCurve Rotation(const std::string& path, std::initializer_list<float> times)
    {
        QuaternionCurve rotation;
        rotation.path = path;
        for (float t : times)
            rotation.curve.AddKey(KeyframeTpl<Quaternionf>(t, Quaternionf(0.0f, 0.6f, 0.0f, 0.8f)));
        return rotation;
    }

    // A compressed clip with one stored rotation curve, packed by hand.
    struct StoredRotation
    {
        // The defaults describe one key: one time, one value and four slope components. A test
        // changes single fields to break one relation between counts, bit sizes and data lengths.
        uint32_t timeItems = 1;
        // With zero bits per item the one time needs no data at all, so timeData stays empty and
        // the key reads back at time 0.
        uint8_t timeBits = 0;
        std::vector<uint8_t> timeData;
        uint32_t valueItems = 1;
        // Empty by default although one value is announced; a valid curve needs the four bytes of
        // PackedQuaternion here.
        std::vector<uint8_t> valueData;
        uint32_t slopeItems = 4;
        uint8_t slopeBits = 6;
        // Four items of 6 bits make 24 bits, exactly these 3 bytes.
        std::vector<uint8_t> slopeData = {0, 0, 0};
    };
    // Stores the byte count, the bytes, then padding. The count is the unpadded length, so a block
    // of 3 bytes says 3 and still occupies 4.
    static void AppendData(Golden& g, const std::vector<uint8_t>& data)
    {
        g.I32(int32_t(data.size()));
        g.bytes.insert(g.bytes.end(), data.begin(), data.end());
        g.Align();
    }
    // The order of the calls is the stream format: name, compressed flag, plain rotations,
    // compressed rotations, positions, scales, floats, sample rate, wrap mode, events. Counts are
    // written as given, without a check against the data, which is what the malformed cases rely
    // on.
    static std::vector<uint8_t> CompressedClipBytes(const StoredRotation& stored)
    {
        Golden g;
        g.Str("Hand").Byte(1).Align();
        g.I32(0);  // plain rotation curves
        g.I32(1).Str("Bone");
        g.I32(int32_t(stored.timeItems));
        AppendData(g, stored.timeData);
        g.Byte(stored.timeBits).Align();
        g.I32(int32_t(stored.valueItems));
        AppendData(g, stored.valueData);
        // Slopes differ from times and values in carrying two floats between the item count and
        // the data.
        g.I32(int32_t(stored.slopeItems)).F32(1.0f).F32(0.0f);
        AppendData(g, stored.slopeData);
        g.Byte(stored.slopeBits).Align();
        // The two modes differ on purpose: the test reads back the second as the post-infinity
        // mode, so a reader that swapped them would be noticed.
        g.I32(kCurveClamp).I32(kCurveRepeat);
        // One position curve that must load whatever the rotation does.
        g.I32(1).I32(1).Floats({0, 1, 2, 3, 0, 0, 0, 0, 0, 0}).I32(2).I32(2).Str("Other");
        // Empty scale and float lists, then the sample rate, a zero wrap mode and no events.
        g.I32(0).I32(0);
        g.F32(30.0f).I32(0).I32(0);
        return g.bytes;
    }
    // (0, 0.6, 0, 0.8): w largest and positive; x in 9 bits, y and z in 10.
    static std::vector<uint8_t> PackedQuaternion()
    {
        // The fields fill the word exactly: 3 + 9 + 10 + 10 = 32 bits. Mapped from -1 to 1, x is
        // 255 / 511 * 2 - 1, about -0.002, y is 818 / 1023 * 2 - 1, about 0.599, and z about
        // -0.001. The missing w follows from unit length as about 0.80.
        const uint32_t word = 3u | (255u << 3) | (818u << 12) | (511u << 22);
        // Lowest byte first, the byte order of the stream.
        return {uint8_t(word), uint8_t(word >> 8), uint8_t(word >> 16), uint8_t(word >> 24)};
    }

    // Clips that TearDown deletes, including those loaded from a serialized file and added by
    // hand.
    std::vector<AnimationClip*> m_Clips;
};
} // namespace

// Walks one clip through its range and events and a second through SetCurve, where the attribute
// name decides which list a curve lands in and a null curve asks for removal.
TEST_F(AnimationClipTest, RangeSetCurveAndEvents)
{
    AnimationClip* clip = NewClip();
    // Before Awake a new clip reports an empty range; after it, a clip without curves reports one
    // second, from 0 to 1.
    EXPECT_EQ(std::make_pair(0.0f, 0.0f), clip->GetRange());
    clip->Awake(kInstantiateOrCreateFromCodeAwakeFromLoad);
    EXPECT_EQ(std::make_pair(0.0f, 1.0f), clip->GetRange());
    EXPECT_EQ(1.0f, clip->GetLength());

    const AnimationCurve floatCurve = FloatKeys({{0.5f, 1.0f}, {2.0f, 3.0f}});
    clip->SetCurve("Arm", 23, PPtr<MonoScript>(), "m_Alpha", &floatCurve);
    AnimationEvent event;
    event.time = 3.0f;
    event.functionName = "First";
    clip->AddEvent(event);
    // The range begins at the curve's first key, 0.5, and ends at the event at 3.0, beyond the
    // curve's last key at 2.0. Events therefore extend the range.
    EXPECT_EQ(std::make_pair(0.5f, 3.0f), clip->GetRange());
    // Same event, same time, new name: an event added at an occupied time goes in front of the
    // earlier one, so index 0 holds the later addition.
    event.functionName = "Second";
    clip->AddEvent(event);
    ASSERT_EQ(2u, clip->GetEvents().size());
    EXPECT_EQ("Second", clip->GetEvents()[0].functionName);

    AnimationClip* positions = NewClip();
    const AnimationCurve y = FloatKeys({{0.0f, 1.0f}, {1.0f, 2.0f}});
    // Setting one component creates a vector curve whose other components are 0. Key 1 of y is 2,
    // giving (0, 2, 0); setting x from the same curve then merges into that vector curve and gives
    // (2, 2, 0).
    positions->SetCurve("Leg", 4, PPtr<MonoScript>(), "localPosition.y", &y);
    ASSERT_EQ(1u, positions->GetPositionCurves().size());
    // A reference into the clip's list, used only until the next SetCurve changes the curves. The
    // later check fetches the curve again.
    const AnimationCurveVec3& position = positions->GetPositionCurves()[0].curve;
    ASSERT_EQ(2, position.GetKeyCount());
    EXPECT_EQ(Vector3f(0, 2, 0), position.GetKey(1).value);
    positions->SetCurve("Leg", 4, PPtr<MonoScript>(), "localPosition.x", &y);
    EXPECT_EQ(Vector3f(2, 2, 0), positions->GetPositionCurves()[0].curve.GetKey(1).value);

    // Euler angles do not become a rotation curve. They are kept as a float curve under their full
    // attribute name and class ID.
    positions->SetCurve("Leg", 4, PPtr<MonoScript>(), "m_LocalEulerAngles.x", &y);
    ASSERT_EQ(1u, positions->GetFloatCurves().size());
    EXPECT_EQ("m_LocalEulerAngles.x", positions->GetFloatCurves()[0].attribute);
    EXPECT_EQ(4, positions->GetFloatCurves()[0].classID);

    positions->SetCurve("Leg", 4, PPtr<MonoScript>(), "m_LocalScale.x", &y);
    ASSERT_EQ(1u, positions->GetScaleCurves().size());

    // Capture starts after the accepted calls, so the entries belong to the five refusals below,
    // in call order.
    LogCapture log;
    positions->SetCurve("Leg", -1, PPtr<MonoScript>(), "m_Alpha", &y);
    positions->SetCurve("Leg", 4, PPtr<MonoScript>(), "localPosition.q", &y);
    positions->SetCurve("Leg", 4, PPtr<MonoScript>(), "m_LocalScale.x", nullptr);
    // Refused even though this clip has no rotation curve. The message repeats the caller's
    // spelling of the attribute but names the whole property as m_LocalRotation.
    positions->SetCurve("Leg", 4, PPtr<MonoScript>(), "localRotation.x", nullptr);
    positions->SetCurve("Leg", 4, PPtr<MonoScript>(), "m_LocalPosition.z", nullptr);
    const std::vector<std::string> expected = {
        "Can't assign curve because the type does not inherit from Component.",
        "Can't assign curve because localPosition.q is not a valid Transform property.",
        "Can't remove individual scale animation curve m_LocalScale.x you must remove the entire animation curve "
        "with m_LocalScale.",
        "Can't remove individual animation rotation curve localRotation.x you must remove the entire animation curve "
        "with m_LocalRotation.",
        "Can't remove individual position animation curve m_LocalPosition.z you must remove the entire animation "
        "curve with m_LocalPosition."};
    // The sizes must agree before the loop indexes the entries; ASSERT stops the test otherwise.
    ASSERT_EQ(expected.size(), log.Entries().size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(expected[i], log.Entries()[i].message);
    // The refused removal of a single component left the scale curve in place; the name without a
    // component removes it as a whole.
    EXPECT_EQ(1u, positions->GetScaleCurves().size());
    positions->SetCurve("Leg", 4, PPtr<MonoScript>(), "m_LocalScale", nullptr);
    EXPECT_TRUE(positions->GetScaleCurves().empty());
    // One Euler component can be removed by itself, unlike position, rotation and scale
    // components, because it is an independent float curve.
    positions->SetCurve("Leg", 4, PPtr<MonoScript>(), "m_LocalEulerAngles.x", nullptr);
    EXPECT_TRUE(positions->GetFloatCurves().empty());
}

// Counts the notifications a clip sends over its life, including the one on deletion, which
// arrives with a null clip.
TEST_F(AnimationClipTest, ClipModifiedCallbackSeesEveryChange)
{
    // Static because the lambda passed as callback captures nothing. Statics outlive the test
    // body, so the count is set back to 0 before the callback is installed, which keeps a repeated
    // run correct.
    static int calls = 0;
    static AnimationClip* last = nullptr;
    calls = 0;
    AnimationClip::SetClipModifiedCallback([](AnimationClip* clip, IntrusiveList&) {
        ++calls;
        last = clip;
    });
    AnimationClip* clip = NewClip();
    clip->Awake(kDefaultAwakeFromLoad);
    clip->AddEvent(AnimationEvent());
    clip->GetRange();
    clip->EnsureQuaternionContinuity();
    EXPECT_NE(INFINITY, clip->GetRange().first);  // continuity keeps the range
    clip->ClearCurves();
    // Four matches Awake, AddEvent, EnsureQuaternionContinuity and ClearCurves; the two GetRange
    // calls are reads and add nothing.
    EXPECT_EQ(4, calls);
    EXPECT_EQ(clip, last);
    // Deleted by hand to see the last notification. The clip is the newest entry of m_Clips, so
    // pop_back removes the pointer that TearDown would otherwise delete again.
    DeleteObject(clip);
    m_Clips.pop_back();
    EXPECT_EQ(5, calls);
    EXPECT_EQ(nullptr, last);
    // The callback is shared by all clips, so it is removed before other tests create and delete
    // theirs.
    AnimationClip::SetClipModifiedCallback(nullptr);
}

// Key values equal their frame numbers throughout, so after a crop the value of a key tells which
// source frame it came from.
TEST_F(AnimationClipTest, CroppingWithFramesAndSentinels)
{
    AnimationClip* clip = NewClip();
    clip->SetSampleRate(kRate);
    AnimationCurve everyFrame;
    for (int frame = 0; frame <= 20; ++frame)
        everyFrame.AddKey(Keyframe(FrameToTime(frame, kRate), float(frame)));
    clip->SetCurve("", 23, PPtr<MonoScript>(), "m_Alpha", &everyFrame);
    // INT_MIN as the first frame stands for the beginning of the clip. Frames 0 to 20 are the
    // entire curve, so the 21 keys survive with their times from 0 to 2.0.
    clip->ClipAnimation(INT_MIN, 20, false);
    ASSERT_EQ(1u, clip->GetFloatCurves().size());
    const AnimationCurve& cropped = clip->GetFloatCurves()[0].curve;
    ASSERT_EQ(21, cropped.GetKeyCount());
    EXPECT_EQ(0.0f, cropped.GetKey(0).time);
    EXPECT_FLOAT_EQ(2.0f, cropped.GetKey(20).time);

    AnimationClip* looped = NewClip();
    looped->SetSampleRate(30.0f);
    AnimationCurve thirty;
    for (int frame = 0; frame <= 40; ++frame)
        thirty.AddKey(Keyframe(FrameToTime(frame, 30.0f), float(frame)));
    looped->SetCurve("", 23, PPtr<MonoScript>(), "m_Alpha", &thirty);
    // Both rotation keys lie outside the crop, which spans 10 / 30 to 30 / 30 s.
    QuaternionCurve rotation = Rotation("Bone", {0.0f, 2.0f});
    looped->GetRotationCurves().push_back(rotation);
    // The frames are given in reverse, and the crop still runs from 10 to 30. That is 21 keys, and
    // looping appends one more frame that repeats the first value: 22 keys, the last at 21 / 30 s
    // with value 10 again.
    looped->ClipAnimation(30, 10, true);
    const AnimationCurve& kept = looped->GetFloatCurves()[0].curve;
    ASSERT_EQ(22, kept.GetKeyCount());
    EXPECT_EQ(0.0f, kept.GetKey(0).time);
    EXPECT_EQ(10.0f, kept.GetKey(0).value);
    EXPECT_FLOAT_EQ(21.0f / 30.0f, kept.GetKey(21).time);
    EXPECT_EQ(10.0f, kept.GetKey(21).value);
    EXPECT_EQ(kCurveClamp, kept.GetPostInfinityInternal());
    // With no source key inside the crop, the three keys have to be made: the two ends of the crop
    // and the added loop frame.
    EXPECT_EQ(3, looped->GetRotationCurves()[0].curve.GetKeyCount());
}

// Fills every kind of plain curve and an event, then checks the bytes against a hand-made stream,
// through a read, through an object copy and through the type tree. A change of field order or
// alignment shows up in the first comparison.
TEST_F(AnimationClipTest, SerializedFormMatchesTheHandWrittenGoldenAndCopies)
{
    AnimationClip* clip = NewClip("Walk");
    QuaternionCurve rotation;
    rotation.path = "A";
    rotation.curve.AddKey(KeyframeTpl<Quaternionf>(0.0f, Quaternionf(0, 0, 0, 1)));
    clip->GetRotationCurves().push_back(rotation);
    Vector3Curve position;
    position.path = "B";
    position.curve.AddKey(KeyframeTpl<Vector3f>(1.0f, Vector3f(1, 2, 3)));
    clip->GetPositionCurves().push_back(position);
    // A default curve with neither keys nor path, to pin down how an empty one is stored.
    clip->GetScaleCurves().emplace_back();
    const AnimationCurve alpha = FloatKeys({{0.5f, 2.0f}});
    clip->SetCurve("C", 23, PPtr<MonoScript>(), "m_Alpha", &alpha);
    clip->SetSampleRate(30.0f);
    clip->SetWrapMode(kWrapLoop);
    AnimationEvent event;
    event.time = 0.25f;
    event.functionName = "Hit";
    event.data = "x";
    event.floatParameter = 1.5f;
    event.intParameter = 7;
    event.messageOptions = 1;
    clip->AddEvent(event);

    Golden golden;
    golden.Str("Walk").Byte(0).Align();
    // One curve with one key of 13 floats: the time, then four components each for value, in-slope
    // and out-slope. The two curve modes follow, and the path closes the record.
    golden.I32(1).I32(1).Floats({0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0}).I32(2).I32(2).Str("A");
    // The compressed list is written even for an uncompressed clip, as a zero count.
    golden.I32(0);
    // A vector key takes 1 + 3 * 3 = 10 floats.
    golden.I32(1).I32(1).Floats({1, 1, 2, 3, 0, 0, 0, 0, 0, 0}).I32(2).I32(2).Str("B");
    // An empty curve still stores its zero key count, both modes and an empty path.
    golden.I32(1).I32(0).I32(2).I32(2).Str("");
    // A float curve puts the attribute before the path, then the class ID and the null script
    // reference, which takes two zero integers.
    golden.I32(1).I32(1).Floats({0.5f, 2, 0, 0}).I32(2).I32(2).Str("m_Alpha").Str("C").I32(23).I32(0).I32(0);
    golden.F32(30.0f).I32(kWrapLoop);
    // Time, function name and data string come first; the two zeros are the null object reference,
    // followed by the float, the integer and the message options.
    golden.I32(1).F32(0.25f).Str("Hit").Str("x").I32(0).I32(0).F32(1.5f).I32(7).I32(1);
    const std::vector<uint8_t> bytes = Write(*clip);
    EXPECT_EQ(golden.bytes, bytes);

    // Comparing a rewrite instead of single fields covers every stored field at once; the object
    // copy below is judged the same way.
    AnimationClip* back = Read(bytes);
    EXPECT_EQ(bytes, Write(*back));
    EXPECT_STREQ("Walk", back->GetName());
    AnimationClip* copy = NewClip("");
    CopySerializedObject(*clip, *copy);
    EXPECT_EQ(bytes, Write(*copy));

    TypeTreeNode tree;
    TypeTreeBuilder builder(tree, 0);
    clip->VirtualTransferTypeTree(builder);
    EXPECT_EQ(3, tree.m_Version);
    std::vector<std::string> names;
    for (const TypeTreeNode& child : tree.m_Children)
        names.push_back(child.m_Name);
    EXPECT_EQ((std::vector<std::string>{"m_Name", "m_Compressed", "m_RotationCurves", "m_CompressedRotationCurves",
                                        "m_PositionCurves", "m_ScaleCurves", "m_FloatCurves", "m_SampleRate",
                                        "m_WrapMode", "m_Events"}),
              names);
    auto child = tree.m_Children.begin();
    // Index 6 is m_FloatCurves in the name list above. Its first child is the array node, whose
    // last child describes one element.
    std::advance(child, 6);
    const TypeTreeNode& floatData = child->m_Children.front().m_Children.back();
    std::vector<std::string> floatFields;
    for (const TypeTreeNode& field : floatData.m_Children)
        floatFields.push_back(field.m_Name);
    EXPECT_EQ((std::vector<std::string>{"curve", "attribute", "path", "classID", "script"}), floatFields);
    EXPECT_EQ("PPtr<MonoScript>", floatData.m_Children.back().m_Type);
    // Back from index 6 to 2, m_RotationCurves. Its element declares the type AnimationCurve
    // although its keys are quaternions.
    std::advance(child, -4);
    EXPECT_EQ(0x10, std::next(tree.m_Children.begin())->m_MetaFlag & 0x10);
    const TypeTreeNode& rotationData = child->m_Children.front().m_Children.back();
    EXPECT_EQ("curve", rotationData.m_Children.front().m_Name);
    EXPECT_EQ("AnimationCurve", rotationData.m_Children.front().m_Type);
}

// Compression loses precision in times and values, so the test states how much, then checks that a
// second pass loses nothing further.
TEST_F(AnimationClipTest, CompressedRotationsRoundTripWithinTheirPrecision)
{
    AnimationClip* clip = NewClip("Run");
    clip->SetCompressed(true);
    // Two of the three curves start at -0.5, yet the warning is expected once for the clip and not
    // once per curve.
    clip->GetRotationCurves().push_back(Rotation("A", {-0.5f, 0.0f, 1.0f}));
    clip->GetRotationCurves().push_back(Rotation("B", {-0.5f, 0.5f}));
    clip->GetRotationCurves().push_back(Rotation("C", {0.0f, 0.333f}));
    LogCapture log;
    const std::vector<uint8_t> bytes = Write(*clip);
    const std::string message =
        "Animation Clip Run contains negative time keys. This may cause your animation to look wrong, as negative "
        "time keys are not supported in compressed animation clips!";
    EXPECT_EQ(1u, log.Count(message));
    ASSERT_EQ(1u, log.Entries().size());

    AnimationClip* back = Read(bytes);
    ASSERT_EQ(3u, back->GetRotationCurves().size());
    // Negative key times are stored as 0, in both curves that have them.
    EXPECT_EQ(0.0f, back->GetRotationCurves()[0].curve.GetKey(0).time);
    EXPECT_EQ(0.0f, back->GetRotationCurves()[1].curve.GetKey(0).time);
    // Times keep hundredths of a second: 0.333 comes back as 0.33.
    EXPECT_EQ(0.33f, back->GetRotationCurves()[2].curve.GetKey(1).time);
    EXPECT_EQ("C", back->GetRotationCurves()[2].path);
    const Quaternionf value = back->GetRotationCurves()[2].curve.GetKey(1).value;
    // The tolerance is one step of the coarsest component, 9 bits over a range of width 2.
    for (int c = 0; c < 4; ++c)
        EXPECT_NEAR(Quaternionf(0.0f, 0.6f, 0.0f, 0.8f)[c], value[c], 2.0f / 511.0f) << c;
    // Rewritten compressed, the reloaded clip gives the same bytes.
    EXPECT_EQ(Write(*back), Write(*Read(Write(*back))));

    // Unequal slopes need the out-slopes too: a longer slope block.
    AnimationClip* slopes = NewClip("Run");
    slopes->SetCompressed(true);
    QuaternionCurve differing = Rotation("A", {0.0f, 1.0f});
    // Measures the size while in-slopes and out-slopes agree. The list holds a copy of the curve,
    // so the next change must go through GetRotationCurves and not through the local variable.
    const size_t equalSize = [&] {
        slopes->GetRotationCurves().push_back(differing);
        return Write(*slopes).size();
    }();
    // One differing key is enough to store out-slopes for the whole curve. Two keys of four
    // components give 8 items, and the out-slopes double that to 16.
    slopes->GetRotationCurves()[0].curve.GetKey(1).outSlope = Quaternionf(1, 1, 1, 1);
    // 8 items of 6 bits take 6 bytes (8 aligned), 16 items 12 bytes.
    EXPECT_EQ(equalSize + 4, Write(*slopes).size());
}

// First shows that the hand-made stream is readable when consistent, so that each later rejection
// can be put down to the field that was changed.
TEST_F(AnimationClipTest, HandPackedAndMalformedCompressedCurves)
{
    StoredRotation good;
    good.valueData = PackedQuaternion();
    AnimationClip* clip = Read(CompressedClipBytes(good));
    ASSERT_EQ(1u, clip->GetRotationCurves().size());
    const KeyframeTpl<Quaternionf>& key = clip->GetRotationCurves()[0].curve.GetKey(0);
    EXPECT_EQ(0.0f, key.time);
    EXPECT_NEAR(0.0f, key.value.x, 2.0f / 511.0f);
    EXPECT_NEAR(0.6f, key.value.y, 2.0f / 511.0f);
    EXPECT_NEAR(0.0f, key.value.z, 2.0f / 511.0f);
    EXPECT_NEAR(0.8f, key.value.w, 2.0f / 511.0f);
    // The second stored mode, which differs from the first so that their order is tested as well.
    EXPECT_EQ(kCurveRepeat, clip->GetRotationCurves()[0].curve.GetPostInfinityInternal());

    struct Malformed
    {
        const char* what;
        StoredRotation stored;
    };
    // Every case starts from a copy of the valid curve and is then altered through cases.back().
    std::vector<Malformed> cases;
    cases.push_back({"bit size above 32", good});
    cases.back().stored.slopeBits = 33;
    cases.push_back({"data shorter than its items", good});
    // One value takes 4 bytes, and 2 are given.
    cases.back().stored.valueData = {1, 2};
    cases.push_back({"values and times disagree", good});
    cases.back().stored.valueItems = 2;
    // Eight bytes are enough for two values, so the length is right and just the count disagrees
    // with the single time.
    cases.back().stored.valueData = {0, 0, 0, 0, 0, 0, 0, 0};
    cases.push_back({"five slopes per key", good});
    cases.back().stored.slopeItems = 5;
    // Five items of 6 bits are 30 bits, which fit in 4 bytes. The data suffices; five is wrong
    // because one key has four slopes, or eight with out-slopes.
    cases.back().stored.slopeData = {0, 0, 0, 0};
    cases.push_back({"time bit size above 32", good});
    cases.back().stored.timeBits = 40;
    // One item of 40 bits needs exactly 5 bytes, so the length cannot be the reason for the
    // refusal.
    cases.back().stored.timeData = {0, 0, 0, 0, 0};
    for (const Malformed& c : cases)
    {
        // A new capture for each case, so a message from an earlier case cannot satisfy the check.
        LogCapture log;
        AnimationClip* bad = Read(CompressedClipBytes(c.stored));
        EXPECT_TRUE(bad->GetRotationCurves().empty()) << c.what;
        // The position curve follows the bad rotation in the stream. Finding it shows that the
        // reader dropped the curve but stayed in step.
        EXPECT_EQ(1u, bad->GetPositionCurves().size()) << c.what;
        EXPECT_TRUE(log.Contains(
            "Animation clip 'Hand': the compressed rotation curve 'Bone' is corrupt and was dropped"))
            << c.what;
    }
}

TEST_F(AnimationClipTest, KeyArraysOutsideTheResourceImageAreRefusedNamingTheClip)
{
    AnimationClip* clip = NewClip("Img");
    clip->GetRotationCurves().push_back(Rotation("A", {0.0f}));
    std::vector<uint8_t> bytes = Write(*clip);
    // The key array (count at offset 16) as "ri_size" 1, "ri_offset" 4096.
    Golden stream;
    // Takes the place of the first bytes of the written clip: name, flag, curve count, then size
    // and offset where the key count and keys were, then modes and path.
    stream.Str("Img").Byte(0).Align().I32(1).I32(1).I32(4096).I32(2).I32(2).Str("A");
    // Skips what was replaced: 16 bytes up to the key count, 4 for the count, 52 for 13 floats, 8
    // for the modes and 8 for the padded path. The rest of the clip is reused unchanged.
    stream.bytes.insert(stream.bytes.end(), bytes.begin() + 16 + 4 + 52 + 8 + 8, bytes.end());
    // The image has 64 bytes, so offset 4096 lies well outside it.
    std::vector<uint8_t> imageBytes(64, 0);
    ResourceImage image(imageBytes.data(), imageBytes.size());
    LogCapture log;
    AnimationClip* read = NewClip("");
    MemoryCacher store(stream.bytes, stream.bytes.size());
    BinaryReadTransfer transfer;
    transfer.Attach(store, 0, stream.bytes.size());
    // The image is handed over and made active before the read, which is why the test does not use
    // the Read helper.
    transfer.SetResourceImages(nullptr, &image, nullptr);
    transfer.SetActiveResourceImage(BinaryReadTransfer::kResourceImage);
    read->VirtualTransferRead(transfer);
    // The whole stream is consumed, so refusing the keys did not shift the fields after them. The
    // curve itself stays, with no keys.
    EXPECT_EQ(stream.bytes.size(), transfer.End());
    ASSERT_EQ(1u, read->GetRotationCurves().size());
    EXPECT_EQ(0, read->GetRotationCurves()[0].curve.GetKeyCount());
    EXPECT_TRUE(log.Contains(
        "Animation clip 'Img' has 1 curves whose keys lie outside its resource image; they are read without keys"));
}

TEST_F(AnimationClipTest, ClipsGoThroughTheSerializedFileWriterAndLoadBack)
{
    for (bool compressed : {false, true})
    {
        AnimationClip* clip = NewClip("Stored");
        clip->SetCompressed(compressed);
        // Both times are whole hundredths of a second, so the exact comparison of 0.5 below holds
        // in the compressed form too.
        clip->GetRotationCurves().push_back(Rotation("Spine", {0.0f, 0.5f}));
        const AnimationCurve alpha = FloatKeys({{0.0f, 1.0f}, {1.0f, 0.0f}});
        clip->SetCurve("", 23, PPtr<MonoScript>(), "m_Alpha", &alpha);
        SerializedFileWriter writer;
        // The identifier 1 is the one used below to ask the file for the object.
        ASSERT_TRUE(writer.AddObject(1, *clip));
        std::vector<uint8_t> bytes = writer.WriteToMemory();
        // The file is opened over this buffer, which is declared before it and so outlives it.
        std::vector<uint8_t*> blocks = {bytes.data()};
        SerializedFile file;
        ASSERT_TRUE(file.OpenFromMemory(blocks.data(), bytes.size(), 0, 0));
        Object* object = nullptr;
        file.ProduceAndReadObject(1, 0, kCreateObjectDefault, false, nullptr, object);
        ASSERT_NE(nullptr, object);
        // The class is checked before the static_cast, which would not notice a wrong object.
        ASSERT_EQ(74, object->ClassID());
        AnimationClip* loaded = static_cast<AnimationClip*>(object);
        // Handed to the fixture at once, so that a later failed ASSERT does not leak the clip.
        m_Clips.push_back(loaded);
        EXPECT_STREQ("Stored", loaded->GetName());
        ASSERT_EQ(1u, loaded->GetRotationCurves().size());
        EXPECT_EQ(2, loaded->GetRotationCurves()[0].curve.GetKeyCount());
        EXPECT_EQ(0.5f, loaded->GetRotationCurves()[0].curve.GetKey(1).time);
        ASSERT_EQ(1u, loaded->GetFloatCurves().size());
        loaded->Awake(kDidLoadFromDisk);
        // The end at 1.0 comes from the float curve; the rotation ends at 0.5.
        EXPECT_EQ(std::make_pair(0.0f, 1.0f), loaded->GetRange());
    }
}

TEST_F(AnimationClipTest, RecordCountsTheStreamCannotHoldAreRefusedBeforeAllocating)
{
    // 100 float curves in 200 bytes: one byte each would fit, a float curve
    // takes at least 32.
    Golden hostile;
    // After the name and flag come zero counts for plain rotations, compressed rotations,
    // positions and scales, then the float curve count of 100.
    hostile.Str("Big").Byte(0).Align().I32(0).I32(0).I32(0).I32(0).I32(100);
    // A float curve takes at least 4 bytes for its key count, 8 for the modes, 4 each for
    // attribute, path and class ID, and 8 for the script: 32. A hundred need 3200 bytes, and 200
    // are there.
    hostile.bytes.resize(hostile.bytes.size() + 200, 0);
    LogCapture log;
    AnimationClip* clip = Read(hostile.bytes);
    EXPECT_TRUE(clip->GetFloatCurves().empty());
    ASSERT_FALSE(log.Entries().empty());
    // A find result of 0 means that the first message begins with this text.
    EXPECT_EQ(0u, log.Entries()[0].message.find("Serialized element count 100 exceeds"));
}
