// Audio sources over the real kit, through the tracing kit: layout,
// setters, playing, pausing, the pause states, spatial updates and routing.
#include <cmath>

#include "AudioComponentFixture.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Serialize/TypeTree.h"
#include "tests/Support/LogCapture.h"

using namespace AudioKit;

namespace
{
// The tests share one pattern: make a source and usually a clip, call Play, run Frame so that the
// manager's update releases the start, then compare the recorded kit calls or ask the kit about
// the channel. The list of calls is cleared just before the step under test, so setup calls do not
// mix in. Helpers such as MakeSource, Calls and Frame come from the base fixture, to which this
// class adds nothing.
class AudioSourceTest : public AudioComponentFixture
{
};

// The parts of a type tree node that the layout test compares, copied so that they can be reached
// by index.
struct NodeSummary
{
    std::string name, type;
    int metaFlag;
};
} // namespace

TEST_F(AudioSourceTest, LayoutIsVersionTwoWithThreeAlignmentsAndRoundTrips)
{
    AudioSource* source = MakeSource(nullptr);
    TypeTreeNode root;
    GenerateTypeTree(*source, root);
    EXPECT_EQ(2, root.m_Version);
    std::vector<NodeSummary> nodes;
    for (const TypeTreeNode& child : root.m_Children)
        nodes.push_back({child.m_Name, child.m_Type, child.m_MetaFlag});
    // The order is the order in the stream. The first two entries belong to the component base,
    // the rest to the source.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"m_GameObject", "PPtr<GameObject>"}, {"m_Enabled", "UInt8"},          {"m_audioClip", "PPtr<AudioClip>"},
        {"m_PlayOnAwake", "bool"},            {"m_Volume", "float"},           {"m_Pitch", "float"},
        {"Loop", "bool"},                     {"Mute", "bool"},                {"Priority", "int"},
        {"DopplerLevel", "float"},            {"MinDistance", "float"},        {"MaxDistance", "float"},
        {"Pan2D", "float"},                   {"rolloffMode", "SInt32"},       {"BypassEffects", "bool"},
        {"rolloffCustomCurve", "AnimationCurve"}, {"panLevelCustomCurve", "AnimationCurve"},
        {"spreadCustomCurve", "AnimationCurve"}};
    ASSERT_EQ(expected.size(), nodes.size());
    for (size_t i = 0; i < nodes.size(); ++i)
    {
        EXPECT_EQ(expected[i].first, nodes[i].name);
        EXPECT_EQ(expected[i].second, nodes[i].type) << nodes[i].name;
        // The alignment bit is tested by itself, then both alignment bits are masked out so that
        // the remaining flags can be compared with exact values.
        const int align = nodes[i].metaFlag & kAlignAfterField;
        // Padding follows a run of one-byte fields. Loop is absent because Mute comes directly
        // after it, and the padding comes after the pair.
        const bool alignsAfter = nodes[i].name == "m_PlayOnAwake" || nodes[i].name == "Mute" ||
                                 nodes[i].name == "BypassEffects" || nodes[i].name == "m_Enabled";
        EXPECT_EQ(alignsAfter, align != 0) << nodes[i].name;
        const int flags = nodes[i].metaFlag & ~(kAlignAfterField | kAnyChildAligned);
        const int expectedFlags = nodes[i].name == "m_audioClip" ? 2 : nodes[i].name == "m_PlayOnAwake" ? 2048 : 0;
        // Flags of the two inherited fields are left to the base class and not checked here.
        if (i >= 2)
        {
            EXPECT_EQ(expectedFlags, flags) << nodes[i].name;
        }
    }

    source->m_Volume = 0.25f;
    source->m_Loop = true;
    source->m_Priority = 7;
    source->m_RolloffMode = 2;
    source->m_BypassEffects = true;
    // The spread is kept as a curve, so this value also takes a curve through the round trip.
    source->SetSpread(90);
    std::vector<uint8_t> bytes;
    WriteObjectToMemory(*source, bytes, 0);
    AudioSource* copy = Object::Produce<AudioSource>();
    m_Objects.push_back(copy);
    ASSERT_TRUE(ReadObjectFromMemory(*copy, bytes, 0));
    EXPECT_EQ(0.25f, copy->m_Volume);
    EXPECT_TRUE(copy->m_Loop);
    EXPECT_EQ(7, copy->m_Priority);
    EXPECT_EQ(2, copy->m_RolloffMode);
    EXPECT_TRUE(copy->m_BypassEffects);
    EXPECT_FLOAT_EQ(90, copy->GetSpread());

    // A stream cut inside the curves reads nothing past its end.
    std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + long(bytes.size()) - 6);
    AudioSource* partial = Object::Produce<AudioSource>();
    m_Objects.push_back(partial);
    EXPECT_FALSE(ReadObjectFromMemory(*partial, cut, 0));
}

// A setter has two paths. Without a channel it clamps the value itself; with one it passes the
// value to the kit, reads it back and stores what the kit answers.
TEST_F(AudioSourceTest, SettersClampWithoutAChannelAndStoreTheKitsAnswerWithOne)
{
    struct Case
    {
        // A case holds a setter call, the matching getter and the value expected after clamping.
        // The lambdas capture nothing, so they convert to plain function pointers.
        const char* what;
        void (*set)(AudioSource&);
        float (*get)(AudioSource&);
        float stored;
    };
    // Most rows pass a value outside the range and expect the nearest limit. The max distance is
    // limited by the current min: 2 is raised to 4 because the min was set to 4 first.
    const Case cases[] = {
        {"volume 1.5", [](AudioSource& s) { s.SetVolume(1.5f); }, [](AudioSource& s) { return s.GetVolume(); }, 1},
        {"priority 300", [](AudioSource& s) { s.SetPriority(300); },
         [](AudioSource& s) { return float(s.GetPriority()); }, 255},
        {"doppler 9", [](AudioSource& s) { s.SetDopplerLevel(9); }, [](AudioSource& s) { return s.GetDopplerLevel(); },
         5},
        {"min -5", [](AudioSource& s) { s.SetMinDistance(-5); }, [](AudioSource& s) { return s.GetMinDistance(); }, 0},
        {"max below min", [](AudioSource& s) { s.SetMinDistance(4); s.SetMaxDistance(2); },
         [](AudioSource& s) { return s.GetMaxDistance(); }, 4},
        {"pan -3", [](AudioSource& s) { s.SetPan(-3); }, [](AudioSource& s) { return s.GetPan(); }, -1},
        {"pan level 2", [](AudioSource& s) { s.SetPanLevel(2); }, [](AudioSource& s) { return s.GetPanLevel(); }, 1},
        {"spread 400", [](AudioSource& s) { s.SetSpread(400); }, [](AudioSource& s) { return s.GetSpread(); }, 360},
    };
    for (const Case& c : cases)
    {
        // A new source for each case, so a value stored by one row cannot affect the next.
        AudioSource* source = MakeSource(nullptr);
        c.set(*source);
        EXPECT_FLOAT_EQ(c.stored, c.get(*source)) << c.what;
    }

    // With a channel the kit's getter decides what is stored.
    AudioSource* source = MakeSource(MakeClip());
    source->Play();
    ASSERT_TRUE(source->GetChannel());
    // These answers replace what the kit's getters return. They differ from the values set below,
    // so a field that kept its own argument would be noticed.
    m_Kit.answers["channelGetPan"] = 0.25f;
    m_Kit.answers["channelGetPriority"] = 17;
    m_Kit.answers["channelGet3DDopplerLevel"] = 2.5f;
    source->SetPan(-0.5f);
    source->SetPriority(300);
    source->SetDopplerLevel(3);
    EXPECT_FLOAT_EQ(0.25f, source->GetPan());
    EXPECT_EQ(17, source->GetPriority());
    EXPECT_FLOAT_EQ(2.5f, source->GetDopplerLevel());
    m_Kit.answers.clear();
    // The kit refuses a priority above 256: the field takes the kit's own value.
    source->SetPriority(300);
    EXPECT_EQ(128, source->GetPriority());

    // One-shots get the volume times their scale.
    AudioClip* shot = MakeClip(0.5);
    source->PlayOneShot(*shot, 0.5f);
    m_Kit.calls.clear();
    // The source's own channel gets 0.8 and the one-shot, started with scale 0.5, gets 0.8 * 0.5 =
    // 0.4. The own channel comes first.
    source->SetVolume(0.8f);
    EXPECT_EQ(std::vector<std::string>({"channelSetVolume(0.8)", "channelSetVolume(0.4)"}),
              Calls({"channelSetVolume"}));
}

// Compares the complete call list and not a filtered one, so a setting that is added, dropped or
// moved fails here.
TEST_F(AudioSourceTest, ApplyAllSettingsHandsEverySettingInItsOrder)
{
    AudioClip* clip = MakeClip(1.0, true);
    AudioSource* source = MakeSource(clip);
    // The clip runs at 44100, so a pitch of 1.5 shows up below as the frequency 44100 * 1.5 =
    // 66150.
    source->SetPitch(1.5f);
    source->Play();
    m_Kit.calls.clear();
    source->ApplyAllSettings();
    EXPECT_EQ(std::vector<std::string>({"channelSet3DConeSettings(360, 360, 1)",
                                        "channelSet3DConeSettings(360, 360, 1)",
                                        "channelSet3DConeSettings(360, 360, 1)", "channelSetPriority(128)",
                                        "channelSet3DDopplerLevel(1)", "channelSet3DMinMaxDistance(1, 500)",
                                        "channelSet3DMinMaxDistance(1, 500)", "channelSetPan(0)",
                                        "channelSetFrequency(66150)", "channelSetVolume(1)", "channelSetMode(1)",
                                        "channelSetMute(false)", "channelSetChannelGroup(g5)", "channelSetMode(16)"}),
              m_Kit.calls);

    // A negative pitch reaches the kit as a negative frequency; loading clamps it.
    m_Kit.calls.clear();
    source->SetPitch(-1);
    EXPECT_EQ(std::vector<std::string>({"channelSetFrequency(-44100)"}), Calls({"channelSetFrequency"}));
    EXPECT_EQ(-1, source->GetPitch());
    // Written straight to the field, as loading would do, because the setter is not involved
    // there. CheckConsistency brings 5 down to the limit of 3.
    source->m_Pitch = 5;
    source->CheckConsistency();
    EXPECT_EQ(3, source->GetPitch());
}

// Follows one source through its states. The channel handle shows which path was taken: a resume
// keeps it, while a restart or a change of clip ends it.
TEST_F(AudioSourceTest, PlayPauseResumeAndRestart)
{
    AudioClip* clip = MakeClip(2.0);
    AudioSource* source = MakeSource(clip);
    EXPECT_FALSE(source->IsPlaying());

    // A delayed start paused before the manager's update stays paused.
    source->Play(1000);
    // True at once, although the channel is still held paused until the manager's update.
    EXPECT_TRUE(source->IsPlaying());
    source->Pause();
    Frame();
    bool paused = false;
    ASSERT_EQ(kResultOK, Kit()->channelGetPaused(source->GetChannel(), &paused));
    EXPECT_TRUE(paused);
    EXPECT_FALSE(source->IsPlaying());

    // Play on a script-paused source resumes the same channel, ignoring the delay.
    const Channel channel = source->GetChannel();
    m_Kit.calls.clear();
    source->Play(5000);
    EXPECT_EQ(channel, source->GetChannel());
    EXPECT_TRUE(Calls({"channelSetDelay"}).empty());
    ASSERT_EQ(kResultOK, Kit()->channelGetPaused(channel, &paused));
    EXPECT_FALSE(paused);

    // Play on a playing source restarts from the sample position and ends the one-shots.
    AudioClip* shot = MakeClip(1.0);
    source->PlayOneShot(*shot, 1);
    ASSERT_EQ(1u, source->GetOneShots().size());
    // Copied out now, since the Play below ends the one-shots and empties the list that holds this
    // record.
    const Channel oneShot = source->GetOneShots()[0]->channel;
    source->SetTimeSamples(100);
    Frame();
    source->SetTime(0.5f); // moves the channel, not the stored start
    EXPECT_EQ(0u, source->GetSamplePosition());
    source->Play();
    EXPECT_NE(channel, source->GetChannel());
    EXPECT_TRUE(source->GetOneShots().empty());
    bool playing = false;
    // A stopped channel's handle is no longer valid, so the kit reports an invalid handle instead
    // of simply answering "not playing".
    EXPECT_EQ(kResultInvalidHandle, Kit()->channelIsPlaying(oneShot, &playing));

    // The same clip keeps the channel; another stops it even when paused.
    const Channel current = source->GetChannel();
    source->SetAudioClip(clip);
    EXPECT_EQ(current, source->GetChannel());
    source->Pause();
    source->SetAudioClip(MakeClip(0.5));
    EXPECT_FALSE(source->GetChannel());
    EXPECT_EQ(kResultInvalidHandle, Kit()->channelIsPlaying(current, &playing));

    // Without a clip the time set is stored as 0.
    AudioSource* empty = MakeSource(nullptr);
    // There is no clip to give a sample rate, so 3 seconds cannot be turned into a sample
    // position.
    empty->SetTime(3);
    EXPECT_EQ(0u, empty->GetSamplePosition());
}

// A script gives its delay in samples at 44100 per second, while the kit's clock counts output
// samples, so the delay is multiplied by the output rate and divided by 44100.
TEST_F(AudioSourceTest, ScriptDelaysAreRescaledToTheOutputRate)
{
    EXPECT_EQ(22050u, ScriptDelayToOutputSamples(44100, 22050));
    EXPECT_EQ(44100u, ScriptDelayToOutputSamples(44100, 44100));
    EXPECT_EQ(0u, ScriptDelayToOutputSamples(0, 22050));
    // The division rounds down: 44099 * 48000 / 44100 is about 47998.9 and gives 47998.
    EXPECT_EQ(47998u, ScriptDelayToOutputSamples(44099, 48000));

    // The delay reaches the kit as a start clock that many frames ahead.
    AudioSource* source = MakeSource(MakeClip());
    source->Play(22050);
    // The clock is read in the update and not in Play, so it is enough to set the fake one before
    // Frame. The start is 1000 + 22050 = 23050, which is 0x5A0A, with a high word of 0.
    m_Kit.fakeClock = true;
    m_Kit.clock = 1000;
    Frame();
    EXPECT_EQ(std::vector<std::string>({"channelSetDelay(1, 0x0, 0x5A0A)"}), Calls({"channelSetDelay"}));
}

// Entering a pause must remember which sources it stopped, so that leaving it does not wake one
// that a script had paused before.
TEST_F(AudioSourceTest, PauseStatesParkAndResumeOnlyWhatThePauseStopped)
{
    AudioSource* playing = MakeSource(MakeClip(3.0));
    AudioSource* scriptPaused = MakeSource(MakeClip(3.0));
    AudioSource* finished = MakeSource(MakeClip(0.05));
    for (AudioSource* source : {playing, scriptPaused, finished})
        source->Play();
    Frame();
    scriptPaused->Pause();
    std::vector<float> out(size_t(44100) * 2 * 2);
    // Renders 8820 frames, 0.2 s at 44100: beyond the end of the 0.05 s clip and well inside the 3
    // s ones.
    Kit()->renderFrames(out.data(), 44100 / 5);
    Frame();
    // The ended channel was forgotten by the update: the source is still in the started list.
    EXPECT_FALSE(finished->GetChannel());
    EXPECT_FALSE(finished->IsPlaying());

    // State 1 leaves this source running, state 2 parks it and marks it as script-paused, and
    // state 0 resumes what was parked.
    m_Manager->SetPauseState(1);
    EXPECT_TRUE(playing->IsPlaying());
    m_Manager->SetPauseState(2);
    EXPECT_FALSE(playing->IsPlaying());
    EXPECT_TRUE(playing->IsScriptPaused());
    m_Manager->SetPauseState(0);
    EXPECT_TRUE(playing->IsPlaying());
    EXPECT_FALSE(scriptPaused->IsPlaying());
    // Only the resumed source's channel moves on.
    m_Kit.calls.clear();
    Frame();
    // The script-paused source still has a channel but gets no spatial update, and the finished
    // one has no channel left.
    EXPECT_EQ(1u, Calls({"channelSet3DAttributes"}).size());
}

TEST_F(AudioSourceTest, SpatialUpdatesDeriveVelocityAndShapeByDistance)
{
    GameObject* listenerObject = MakeObject("listener");
    Add<AudioListener>(*listenerObject);
    AudioClip* clip = MakeClip(3.0, true);
    AudioSource* source = MakeSource(clip);
    Transform* transform = source->GetGameObject().QueryComponent<Transform>();
    source->Play();
    // The one-shot gives the source a second channel, so the update below has two to serve.
    source->PlayOneShot(*clip, 1);
    Frame();

    // One unit a frame at 1/30 s: the first channel of the update gets the
    // velocity, the second zero.
    transform->SetPosition(Vector3f(1, 0, 0));
    // The Frame above has already stored the old position, against which this move is measured: 1
    // unit in 1/30 s is 30 units per second.
    m_Kit.calls.clear();
    Frame();
    std::vector<std::string> attributes = Calls({"channelSet3DAttributes"});
    ASSERT_EQ(2u, attributes.size());
    EXPECT_EQ("channelSet3DAttributes((1, 0, 0), (30, 0, 0))", attributes[0]);
    EXPECT_EQ("channelSet3DAttributes((1, 0, 0), (0, 0, 0))", attributes[1]);

    // A one-key pan curve ignores the distance; a two-key low-pass curve
    // sets the cutoff to 22000 - 21990 x level.
    AudioLowPassFilter* lowPass = Add<AudioLowPassFilter>(source->GetGameObject());
    // The curve rises from 0 at distance 0 to 1 at distance 10. The listener was never moved from
    // its start, so the source at 5 gets level 0.5 and a cutoff of 22000 - 10995 = 11005.
    AnimationCurve::Key keys[2] = {AnimationCurve::Key(0, 0), AnimationCurve::Key(10, 1)};
    lowPass->m_LowpassLevelCustomCurve.Assign(keys, keys + 2);
    source->SetPanLevel(0.3f);
    transform->SetPosition(Vector3f(5, 0, 0));
    m_Kit.calls.clear();
    Frame();
    EXPECT_EQ("channelSet3DPanLevel(0.3)", Calls({"channelSet3DPanLevel"}).at(0));
    EXPECT_NEAR(22000 - 21990 * 0.5f, lowPass->m_CutoffFrequency, 0.01f);

    // A stopped clock hands no infinity or NaN to the kit.
    m_Time->SetTimeScale(0);
    transform->SetPosition(Vector3f(9, 0, 0));
    m_Kit.calls.clear();
    Frame();
    EXPECT_EQ("channelSet3DAttributes((9, 0, 0), (0, 0, 0))", Calls({"channelSet3DAttributes"}).at(0));
}

// Pan level and spread depend on the distance to the listener, so without one there is nothing to
// evaluate them at.
TEST_F(AudioSourceTest, WithoutAListenerOnlyPositionAndVelocityAreSent)
{
    AudioSource* source = MakeSource(MakeClip(1.0, true));
    source->Play();
    // The first frame releases the start; only the second, which is a plain update, is measured.
    Frame();
    m_Kit.calls.clear();
    Frame();
    EXPECT_EQ(1u, Calls({"channelSet3DAttributes"}).size());
    EXPECT_TRUE(Calls({"channelSet3DPanLevel", "channelSet3DSpread"}).empty());
}

TEST_F(AudioSourceTest, ARigidbodysVelocityWinsOverTheDerivedOne)
{
    AudioSource* source = MakeSource(MakeClip(1.0, true));
    Add<Rigidbody>(source->GetGameObject());
    // 2 is also what GetAutomaticUpdateMode gives an object without a Rigidbody. It is set by hand
    // here although the object has one, so the derived velocity would be a possible choice.
    source->SetVelocityUpdateMode(2);
    source->Play();
    Frame();
    source->GetGameObject().QueryComponent<Transform>()->SetPosition(Vector3f(3, 0, 0));
    m_Kit.calls.clear();
    Frame();
    // The body (without a physics scene here) reports rest, not 90 units/s.
    EXPECT_EQ("channelSet3DAttributes((3, 0, 0), (0, 0, 0))", Calls({"channelSet3DAttributes"}).at(0));
}

// Routing moves a running channel between groups. The test checks both the target groups and that
// the channel itself survives.
TEST_F(AudioSourceTest, RoutingFollowsBypassIgnoreAndFiltersAddedLater)
{
    AudioSource* source = MakeSource(MakeClip(2.0));
    source->Play();
    const Channel channel = source->GetChannel();
    // Groups: 0 master, 1 ignore volume, 2 effects, 3 dry parent, then the
    // source's dry (4) and wet (5) groups.
    m_Kit.calls.clear();
    // Bypassing sends the channel to the dry group g4 and ending the bypass returns it to the wet
    // group g5. Ignoring the listener volume takes it to the shared group g1.
    source->SetBypassEffects(true);
    source->SetBypassEffects(false);
    source->SetIgnoreListenerVolume(true);
    EXPECT_EQ(std::vector<std::string>({"channelSetChannelGroup(g4)", "channelSetChannelGroup(g5)",
                                        "channelSetChannelGroup(g1)"}),
              Calls({"channelSetChannelGroup"}));
    EXPECT_EQ(channel, source->GetChannel());
    // Puts the channel back on its wet group before filters are added there.
    source->SetIgnoreListenerVolume(false);

    // Filters added while playing join the wet group in component order; a
    // disabled one is made, connected and bypassed.
    m_Kit.calls.clear();
    AudioEchoFilter* echo = Add<AudioEchoFilter>(source->GetGameObject());
    GameObject& gameObject = source->GetGameObject();
    // Assembled by hand, because the filter has to be disabled before it is attached and awakened.
    AudioDistortionFilter* distortion = static_cast<AudioDistortionFilter*>(
        Object::Produce<AudioDistortionFilter>());
    distortion->SetEnabled(false);
    gameObject.AttachComponent(*distortion);
    distortion->Awake(kInstantiateOrCreateFromCodeAwakeFromLoad);
    // Attaching by hand does not announce the new component, so the message is sent here to make
    // the source rebuild its chain.
    gameObject.SendMessage(kDidAddComponent, MessageData());
    // The last filter includes an argument, so only bypass calls on the second unit, d1, are kept
    // and those on the echo are left out.
    std::vector<std::string> chain = Calls({"createDSPByType", "groupAddDSP", "dspSetBypass(d1"});
    // Units appear in groupAddDSP more than once because a rebuild adds the whole chain again from
    // the start: d0 and then d1, which keeps the component order.
    EXPECT_EQ(std::vector<std::string>({"createDSPByType(6)", "groupAddDSP(g5, d0)", "groupAddDSP(g5, d0)",
                                        "createDSPByType(8)", "dspSetBypass(d1, true)", "groupAddDSP(g5, d1)",
                                        "groupAddDSP(g5, d0)", "groupAddDSP(g5, d1)"}),
              chain);
    EXPECT_TRUE(echo->GetDSPIfMade());
    bool bypass = false;
    ASSERT_EQ(kResultOK, Kit()->dspGetBypass(distortion->GetDSPIfMade(), &bypass));
    EXPECT_TRUE(bypass);
}
