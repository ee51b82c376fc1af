// The listener, the filters and reverb zones over the real kit, through the
// tracing kit.
#include <cmath>
#include <cstdlib>

#include "AudioComponentFixture.h"
#include "Runtime/Audio/AudioReverbPresets.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Serialize/TypeTree.h"

using namespace AudioKit;

namespace
{
class AudioEffectTest : public AudioComponentFixture
{
protected:
    // Keeps only the parameter traffic, so creation, bypass and group calls do not disturb the
    // comparisons.
    std::vector<std::string> ParameterCalls() const { return Calls({"dspSetParameter"}); }
};

// The numbers of a recorded call, against the expected ones.
void ExpectNumbers(const std::vector<float>& expected, const std::string& call)
{
    std::vector<float> numbers;
    // Reading starts at the bracket, so the 3 in a name such as set3DListenerAttributes is not
    // taken for an argument.
    const char* p = call.c_str() + call.find('(');
    while (*p)
    {
        if ((*p >= '0' && *p <= '9') || *p == '-')
        {
            char* end = nullptr;
            // strtof consumes a whole number, with sign, fraction and exponent, and the scan goes
            // on behind it.
            numbers.push_back(std::strtof(p, &end));
            p = end;
        }
        else
            ++p;
    }
    // The ASSERT leaves only this helper, not the calling test, and does so before the loop could
    // index past the shorter list.
    ASSERT_EQ(expected.size(), numbers.size()) << call;
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(expected[i], numbers[i], 1e-5f) << call;
}

// Lists the direct children of the type tree as "name:type:size", in serialized order. The game
// object reference and the enabled flag are left out, so what remains is the component's own
// layout.
std::vector<std::string> FieldNames(Object& object)
{
    TypeTreeNode root;
    GenerateTypeTree(object, root);
    std::vector<std::string> names;
    for (const TypeTreeNode& child : root.m_Children)
        if (child.m_Name != "m_GameObject" && child.m_Name != "m_Enabled")
            names.push_back(child.m_Name + ":" + child.m_Type + ":" + std::to_string(child.m_ByteSize));
    return names;
}
} // namespace

TEST_F(AudioEffectTest, FilterAndZoneLayoutsArePlainFourByteValues)
{
    // Filters need a source or a listener on their object.
    GameObject* gameObject = &MakeSource(nullptr)->GetGameObject();
    EXPECT_EQ(std::vector<std::string>({"m_Delay:unsigned int:4", "m_DecayRatio:float:4", "m_WetMix:float:4",
                                        "m_DryMix:float:4"}),
              FieldNames(*Add<AudioEchoFilter>(*gameObject)));
    std::vector<std::string> reverb = FieldNames(*Add<AudioReverbFilter>(*gameObject));
    // Fifteen floats and then the preset, so the preset is at index 15. The zone below differs:
    // its two distances come first and the preset is already at index 2.
    ASSERT_EQ(16u, reverb.size());
    EXPECT_EQ("m_DryLevel:float:4", reverb.front());
    EXPECT_EQ("m_ReflectionsDelay:float:4", reverb[14]);
    EXPECT_EQ("m_ReverbPreset:int:4", reverb[15]);
    std::vector<std::string> zone = FieldNames(*Add<AudioReverbZone>(*gameObject));
    ASSERT_EQ(17u, zone.size());
    EXPECT_EQ("m_MinDistance:float:4", zone[0]);
    EXPECT_EQ("m_ReverbPreset:int:4", zone[2]);
    EXPECT_EQ("m_RoomLF:int:4", zone[16]);

    // Round trips, and loading brings hostile values into range.
    AudioEchoFilter* echo = gameObject->QueryComponent<AudioEchoFilter>();
    // Written straight into the fields, so nothing clamps them on the way into the stream; the
    // reading side has to cope with them.
    echo->m_Delay = 3;
    echo->m_DecayRatio = 7;
    std::vector<uint8_t> bytes;
    WriteObjectToMemory(*echo, bytes, 0);
    // The game object reference (8), the enabled byte padded to 4, four values.
    EXPECT_EQ(8u + 4u + 16u, bytes.size());
    AudioEchoFilter* copy = Object::Produce<AudioEchoFilter>();
    // Not attached to a game object, so it is listed here for TearDown to delete.
    m_Objects.push_back(copy);
    ASSERT_TRUE(ReadObjectFromMemory(*copy, bytes, 0));
    copy->CheckConsistency();
    // The delay of 3 lies under the lower bound and comes back as 10; the ratio of 7 lies over the
    // upper bound and comes back as 1.
    EXPECT_EQ(10u, copy->m_Delay);
    EXPECT_EQ(1.0f, copy->m_DecayRatio);
    // The largest unsigned value must end at the upper bound. Handled as a signed number it would
    // be -1 and end at 10 instead.
    echo->m_Delay = 0xFFFFFFFFu;
    WriteObjectToMemory(*echo, bytes, 0);
    ASSERT_TRUE(ReadObjectFromMemory(*copy, bytes, 0));
    copy->CheckConsistency();
    EXPECT_EQ(5000u, copy->m_Delay);
}

TEST_F(AudioEffectTest, FiltersHandTheirParametersInParameterOrder)
{
    GameObject* gameObject = &MakeSource(nullptr)->GetGameObject();
    AudioReverbFilter* reverb = Add<AudioReverbFilter>(*gameObject);
    // A new reverb filter (preset 27) sends its own fields.
    std::vector<std::string> sent = ParameterCalls();
    ASSERT_GE(sent.size(), 15u);
    // Parameters may be sent more than once while the component is added, so the last full set of
    // fifteen is compared: the state the unit is left in.
    std::vector<std::string> last(sent.end() - 15, sent.end());
    EXPECT_EQ(std::vector<std::string>({"dspSetParameter(d0, 0, 0)", "dspSetParameter(d0, 1, 0)",
                                        "dspSetParameter(d0, 2, 0)", "dspSetParameter(d0, 3, 10)",
                                        "dspSetParameter(d0, 4, 1)", "dspSetParameter(d0, 5, 0.5)",
                                        "dspSetParameter(d0, 6, -10000)", "dspSetParameter(d0, 7, 0)",
                                        "dspSetParameter(d0, 8, 0)", "dspSetParameter(d0, 9, 0.04)",
                                        "dspSetParameter(d0, 10, 100)", "dspSetParameter(d0, 11, 100)",
                                        "dspSetParameter(d0, 12, 5000)", "dspSetParameter(d0, 13, 0)",
                                        "dspSetParameter(d0, 14, 250)"}),
              last);

    // With preset 1 a script's dry level stays, its room is replaced at once.
    reverb->SetReverbPreset(1);
    reverb->m_DryLevel = -300;
    reverb->Update();
    reverb->m_Room = -200;
    reverb->Update();
    EXPECT_EQ(-300, reverb->m_DryLevel);
    EXPECT_EQ(-1000, reverb->m_Room);
    float room = 0;
    // Asks the unit itself for parameter 1, the room, to show that the preset's value reached the
    // kit and not just the field.
    ASSERT_EQ(kResultOK, Kit()->dspGetParameter(reverb->GetDSPIfMade(), 1, &room));
    EXPECT_EQ(-1000, room);

    // The echo sets parameters 0, 1, 3 and 4; a script's 3 ms reaches the unit as 3.
    AudioEchoFilter* echo = Add<AudioEchoFilter>(*gameObject);
    m_Kit.calls.clear();
    // Update passes the field on as it is: 3 is under the minimum of 10 that CheckConsistency
    // applies after loading, yet it is sent unchanged. The unit is d1 because the reverb filter on
    // the same object already has d0.
    echo->m_Delay = 3;
    echo->Update();
    EXPECT_EQ(std::vector<std::string>({"dspSetParameter(d1, 0, 3)", "dspSetParameter(d1, 1, 0.5)",
                                        "dspSetParameter(d1, 3, 1)", "dspSetParameter(d1, 4, 1)"}),
              ParameterCalls());

    // Disabling bypasses, enabling switches on again; nothing without a unit.
    m_Kit.calls.clear();
    echo->SetEnabled(false);
    echo->SetEnabled(true);
    EXPECT_EQ(std::vector<std::string>({"dspSetBypass(d1, true)", "dspSetBypass(d1, false)"}),
              Calls({"dspSetBypass"}));
    // With the unit gone, Update must return without sending a parameter.
    echo->ReleaseDSP();
    m_Kit.calls.clear();
    echo->Update();
    EXPECT_TRUE(ParameterCalls().empty());
}

TEST_F(AudioEffectTest, ListenerSendsUnitVectorsAndChoosesItsUpdateModeOnce)
{
    GameObject* parent = MakeObject("body");
    // The body sits on the parent, not on the listener's own object, so the choice of update mode
    // has to look up the hierarchy.
    Add<Rigidbody>(*parent);
    GameObject* child = MakeObject("ears");
    child->QueryComponent<Transform>()->SetParent(parent->QueryComponent<Transform>());
    AudioListener* physical = Add<AudioListener>(*child);
    Frame();
    // The first frame settles the mode. Mode 1 sends from FixedUpdate, so Frame records nothing
    // and the one call appears only after FixedUpdate.
    EXPECT_EQ(1, physical->GetVelocityUpdateMode());
    EXPECT_TRUE(Calls({"set3DListenerAttributes"}).empty());
    m_Manager->FixedUpdate();
    EXPECT_EQ(1u, Calls({"set3DListenerAttributes"}).size());
    // With mode 3 neither Frame nor FixedUpdate sends, which shows that a mode once set is not
    // chosen again.
    physical->SetVelocityUpdateMode(3);
    m_Kit.calls.clear();
    Frame();
    m_Manager->FixedUpdate();
    EXPECT_TRUE(Calls({"set3DListenerAttributes"}).empty());
    // Switched off so that the scene below has just two enabled listeners.
    physical->SetEnabled(false);

    // Scaled and rotated: unit forward and up; both listeners send as 0,
    // the later one last, and it is the active one.
    GameObject* first = MakeObject("first");
    AudioListener* a = Add<AudioListener>(*first);
    GameObject* second = MakeObject("second");
    Transform* transform = second->QueryComponent<Transform>();
    transform->SetLocalScale(Vector3f(3, 3, 3));
    // A quarter turn about y, in radians, takes forward from (0, 0, 1) to (1, 0, 0) and leaves up
    // alone. Without normalizing, the scale would make both vectors three units long.
    transform->SetRotation(QuaternionFromEulerAngles(Vector3f(0, 1.5707964f, 0)));
    AudioListener* b = Add<AudioListener>(*second);
    EXPECT_EQ(b, m_Manager->GetActiveListener());
    m_Kit.calls.clear();
    Frame();
    std::vector<std::string> sent = Calls({"set3DListenerAttributes"});
    ASSERT_EQ(2u, sent.size());
    // Thirteen numbers: the listener index, then position, velocity, forward and up with three
    // each. Only forward differs between the two calls.
    ExpectNumbers({0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0}, sent[0]);
    ExpectNumbers({0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0}, sent[1]);
    (void)a;
}

TEST_F(AudioEffectTest, AListenerPutsItsFiltersOnTheEffectsGroup)
{
    GameObject* gameObject = MakeObject();
    Add<AudioListener>(*gameObject);
    // Cleared after the listener is added, so the call below comes from adding the filter alone,
    // without a frame in between.
    m_Kit.calls.clear();
    Add<AudioLowPassFilter>(*gameObject);
    // Group 2 is the effects parent of every wet group.
    EXPECT_EQ(std::vector<std::string>({"groupAddDSP(g2, d0)"}), Calls({"groupAddDSP"}));
}

TEST_F(AudioEffectTest, ZonesSendTheirPresetAndClampTheirProperties)
{
    GameObject* gameObject = MakeObject();
    gameObject->QueryComponent<Transform>()->SetPosition(Vector3f(1, 2, 3));
    AudioReverbZone* zone = Add<AudioReverbZone>(*gameObject);
    const std::string preset1 = "reverbSetProperties(env 0, size 7.5, envdiff 1, room -1000, roomHF -100, roomLF 0, "
                                "decay 1.49, decayHF 0.83, decayLF 1, reflections -2602, reflDelay 0.007, reverb 200, "
                                "revDelay 0.011, echo 0.25 0, mod 0.25 0, air -5, HF 5000, LF 250, rolloff 0, "
                                "diffusion 100, density 100, flags 63)";
    // Prefixes are matched at the start of a call, so "reverb" does not cover createReverb and
    // both are needed.
    std::vector<std::string> sent = Calls({"createReverb", "reverb"});
    ASSERT_GE(sent.size(), 4u);
    EXPECT_EQ(std::vector<std::string>({"createReverb()", "reverbSetActive(true)",
                                        "reverbSet3DAttributes((1, 2, 3), 10, 15)", preset1}),
              std::vector<std::string>(sent.begin(), sent.begin() + 4));
    // The properties may be sent again after the first four calls, but each time they must be the
    // same preset.
    for (const std::string& call : Calls({"reverbSetProperties"}))
        EXPECT_EQ(preset1, call);

    // Clamps; a property set under preset 1 is reported, not heard.
    zone->SetProperty(&AudioReverbZone::m_Diffusion, 150.0f);
    zone->SetProperty(&AudioReverbZone::m_ReflectionsDelay, 0.5f);
    zone->SetProperty(&AudioReverbZone::m_MinDistance, 10.0f);
    // A maximum under the minimum is raised to it: 5 becomes 10.
    zone->SetProperty(&AudioReverbZone::m_MaxDistance, 5.0f);
    EXPECT_EQ(100, zone->m_Diffusion);
    EXPECT_FLOAT_EQ(0.3f, zone->m_ReflectionsDelay);
    EXPECT_EQ(10, zone->m_MaxDistance);
    zone->SetProperty(&AudioReverbZone::m_Room, -5000);
    EXPECT_EQ(-5000, zone->m_Room);
    // The field holds -5000, but the kit still reports preset 1's room of -1000.
    ReverbProperties heard;
    ASSERT_EQ(kResultOK, Kit()->reverbGetProperties(zone->GetReverbObject(), &heard));
    EXPECT_EQ(-1000, heard.room);

    // Preset 27 after preset 4 keeps preset 4's values over the base record.
    zone->SetReverbPreset(4);
    zone->SetReverbPreset(27);
    ASSERT_EQ(kResultOK, Kit()->reverbGetProperties(zone->GetReverbObject(), &heard));
    // The room, reverb and density figures are those preset 4 left in the zone. The flags of 831
    // equal preset 0's in PresetTableSpotChecks, not the 63 sent for preset 1.
    EXPECT_EQ(-1200, heard.roomHF);
    EXPECT_EQ(1030, heard.reverb);
    EXPECT_EQ(60, heard.density);
    EXPECT_EQ(831u, heard.flags);
    EXPECT_EQ(-1, heard.environment);

    // A moving zone sends only its position and distances each frame.
    gameObject->QueryComponent<Transform>()->SetPosition(Vector3f(4, 0, 0));
    m_Kit.calls.clear();
    Frame();
    // The maximum is 10, not the initial 15, because of the clamp above. Comparing the whole list
    // also proves that no properties were sent again.
    EXPECT_EQ(std::vector<std::string>({"reverbSet3DAttributes((4, 0, 0), 10, 10)"}), Calls({"reverb"}));
    zone->SetEnabled(false);
    EXPECT_EQ("reverbSetActive(false)", Calls({"reverb"}).back());
}

TEST_F(AudioEffectTest, PresetTableSpotChecks)
{
    EXPECT_EQ(831u, GetReverbPreset(0).flags);
    EXPECT_EQ(-10000, GetReverbPreset(0).room);
    const ReverbProperties& one = GetReverbPreset(1);
    GameObject* gameObject = MakeObject();
    // A new zone starts with preset 1, so its fields can be held against that table entry without
    // setting anything.
    AudioReverbZone* zone = Add<AudioReverbZone>(*gameObject);
    EXPECT_EQ(one.room, zone->m_Room);
    EXPECT_EQ(one.roomHF, zone->m_RoomHF);
    EXPECT_EQ(one.decayTime, zone->m_DecayTime);
    EXPECT_EQ(one.reflections, zone->m_Reflections);
    EXPECT_EQ(one.reverbDelay, zone->m_ReverbDelay);
    EXPECT_EQ(one.density, zone->m_Density);
    EXPECT_FLOAT_EQ(17.23f, GetReverbPreset(25).decayTime);
    EXPECT_FLOAT_EQ(0.348f, GetReverbPreset(23).modulationDepth);
    EXPECT_EQ(79, GetReverbPreset(16).diffusion);
    EXPECT_EQ(31u, GetReverbPreset(26).flags);
}

TEST_F(AudioEffectTest, AKitRestartReleasesAndRemakesTheComponentsKitObjects)
{
    GameObject* ears = MakeObject("ears");
    Add<AudioListener>(*ears);
    AudioEchoFilter* echo = Add<AudioEchoFilter>(*ears);
    AudioReverbZone* zone = Add<AudioReverbZone>(*MakeObject("zone"));
    AudioSource* source = MakeSource(MakeClip(2.0));
    // Gives the source a channel, which the restart then has to take away.
    source->Play();
    ASSERT_TRUE(echo->GetDSPIfMade());
    ASSERT_TRUE(zone->GetReverbObject());
    m_Kit.calls.clear();
    // Changing the speaker mode is what makes the manager close and restart the kit.
    m_Manager->SetSpeakerMode(5);
    // Closed: the source stopped, every unit and reverb released; started
    // again: the listener's filters and the zone made anew.
    EXPECT_FALSE(source->GetChannel());
    std::vector<std::string> calls = Calls({"dspRelease", "reverbRelease", "close", "createDSPByType", "groupAddDSP",
                                            "createReverb", "reverbSetActive"});
    // The order matters: units and reverbs are released while their system is still open, and new
    // ones are made only after close. The new echo unit is recorded as d0 again.
    EXPECT_EQ(std::vector<std::string>({"dspRelease(d0)", "reverbRelease()", "close()", "createDSPByType(6)",
                                        "groupAddDSP(g2, d0)", "createReverb()", "reverbSetActive(true)"}),
              calls);
    EXPECT_TRUE(echo->GetDSPIfMade());
    EXPECT_TRUE(zone->GetReverbObject());
    // Starts as true, so a query that wrote nothing could not pass for a unit that is switched on.
    bool bypass = true;
    EXPECT_EQ(kResultOK, Kit()->dspGetBypass(echo->GetDSPIfMade(), &bypass));
    EXPECT_FALSE(bypass);
}
