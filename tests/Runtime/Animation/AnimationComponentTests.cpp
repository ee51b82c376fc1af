// The Animation component: playing by name with its messages, cross-fades,
// queued clones, stopping, the final sample of a state that faded out,
// synced layers, clips added and removed, culling, manager membership, the
// serialized form and the manager's frame and fixed-step passes.

#include <cstring>

#include "AnimationTestSupport.h"
#include "Runtime/Camera/CameraClasses.h"
#include "Runtime/Filters/MeshRenderer.h"
#include "Runtime/Serialize/CacheReader.h"
#include "Runtime/Serialize/CacheWriter.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfers.h"
#include "Runtime/Serialize/TypeTree.h"

namespace
{
// Tests one component, or several under their manager, on a clock the test sets. Update drives a
// single component directly, while m_Manager->Update runs the pass over the listed ones. Since
// most clips come from Slide, the root's x position doubles as a reading of the time that was last
// sampled.
class AnimationComponentTest : public AnimationSceneTest
{
protected:
    // A clip moving the root along x from 0 to length in length seconds.
    AnimationClip* Slide(const char* name, float length, int wrapMode = kWrapDefault)
    {
        AnimationClip* clip = NewClip(name, wrapMode);
        // One unit per second, so the x position equals the sampled time in seconds.
        AddPositionCurve(*clip, "", 0.0f, Vector3f(0, 0, 0), length, Vector3f(length, 0, 0));
        return clip;
    }

    // Sets the scene clock before updating, so that code reading the clock and the time passed in
    // agree. The manager is bypassed, so list membership plays no part.
    void Update(Animation& animation, double time)
    {
        SetNow(time);
        animation.UpdateAnimation(time);
    }
};

// Compared in full, including the line break in the middle.
const char kNotFound[] =
    "The animation state Jump could not be played because it couldn't be found!\nPlease attach an animation clip with "
    "the name 'Jump' or call this function only for existing animations.";

// Separates three failures: a missing name logs, a missing default clip is silent, and a default
// clip without a state logs a different message.
TEST_F(AnimationComponentTest, PlayingMissingOrDefaultClipsReportsAsTheCallersExpect)
{
    GameObject& root = NewObject("Root");
    Animation& animation = Animate(root, {Slide("Walk", 1.0f)});
    LogCapture log;
    // Returns true although nothing starts; the log is the sign that the name was not found.
    EXPECT_TRUE(animation.Play("Jump", kStopSameLayer));
    EXPECT_EQ(1u, log.Count(kNotFound));
    // No default clip: false and silent.
    EXPECT_FALSE(animation.PlayDefault(kStopAll));
    // A default clip that no state plays.
    animation.SetClip(Slide("Other", 1.0f));
    EXPECT_FALSE(animation.PlayDefault(kStopAll));
    EXPECT_EQ(1u, log.Count("Default clip could not be found in attached animations list."));
    // Two entries in total, one per reported failure, which also proves that the call without a
    // default clip logged nothing.
    EXPECT_EQ(2u, log.Entries().size());
    EXPECT_FALSE(animation.IsPlaying());
    // The first attached clip, Walk, has a state, so the default can now be played.
    animation.SetClip(static_cast<AnimationClip*>(animation.GetClips()[0]));
    EXPECT_TRUE(animation.PlayDefault(kStopAll));
    EXPECT_TRUE(animation.IsPlaying("Walk"));
}

// Covers both paths of CrossFade: a fade too short to matter switches inside the call, and a
// longer one takes effect over the following updates.
TEST_F(AnimationComponentTest, CrossFadeSwitchesAtOnceOrFadesTheOthersOutAndStopsThem)
{
    GameObject& root = NewObject("Root");
    Animation& animation = Animate(root, {Slide("A", 1.0f, kWrapLoop), Slide("B", 1.0f, kWrapLoop)});
    animation.Play("A", kStopSameLayer);
    // No update runs between this call and the checks, so A must be stopped and B at full weight
    // by the time CrossFade returns.
    animation.CrossFade("B", 0.001f, kStopSameLayer);
    EXPECT_FALSE(animation.IsPlaying("A"));
    EXPECT_EQ(1.0f, animation.GetState("B")->GetWeight());

    // Playing A again on the same layer sets up the second fade, which starts at time 0 because
    // the clock has not moved.
    animation.Play("A", kStopSameLayer);
    animation.CrossFade("B", 0.3f, kStopSameLayer);
    AnimationState& a = *animation.GetState("A");
    AnimationState& b = *animation.GetState("B");
    // Half of the 0.3 s fade has passed, so both weights are 0.15 / 0.3 = 0.5, and A still plays
    // while it fades out.
    Update(animation, 0.15);
    EXPECT_NEAR(0.5f, a.GetWeight(), 1e-5f);
    EXPECT_NEAR(0.5f, b.GetWeight(), 1e-5f);
    EXPECT_TRUE(a.GetEnabled());
    // Just past the end of the fade. A has reached weight 0 and is stopped as well, while B keeps
    // playing.
    Update(animation, 0.31);
    EXPECT_FALSE(a.GetEnabled());
    EXPECT_EQ(0.0f, a.GetWeight());
    EXPECT_EQ(1.0f, b.GetWeight());
    EXPECT_TRUE(b.GetEnabled());
}

// Follows a queued clone through its life: created disabled, started when the state before it
// ends, stopped by the name of its source and deleted one update later.
TEST_F(AnimationComponentTest, AQueuedCloneStartsWhenItsLayerIsFreeAndGoesAfterItStops)
{
    GameObject& root = NewObject("Root");
    Animation& animation = Animate(root, {Slide("A", 1.0f, kWrapOnce), Slide("B", 1.0f, kWrapLoop)});
    animation.Play("A", kStopSameLayer);
    // The call returns the clone, a separate state that counts towards the total at once. It waits
    // because kCompleteOthers lets A finish first.
    AnimationState* clone = animation.QueueCrossFade("B", 0.0f, kCompleteOthers, kStopSameLayer);
    ASSERT_NE(nullptr, clone);
    EXPECT_EQ("B - Queued Clone", clone->GetName());
    EXPECT_EQ(3, animation.GetAnimationStateCount());
    Update(animation, 0.5);
    // A runs for 1 s, so at 0.5 the clone still has to wait.
    EXPECT_FALSE(clone->GetEnabled());
    // A stops in this update; the clone starts in the same one.
    Update(animation, 1.05);
    EXPECT_FALSE(animation.GetState("A")->GetEnabled());
    EXPECT_TRUE(clone->GetEnabled());
    // The clone's own name is "B - Queued Clone", yet it answers to the name B here, and Stop uses
    // the same name below.
    EXPECT_TRUE(animation.IsPlaying("B"));
    EXPECT_TRUE(animation.GetQueue().empty());
    // Stopped, it stays until the next update deletes it.
    animation.Stop("B");
    EXPECT_FALSE(animation.IsPlaying("B"));
    EXPECT_EQ(3, animation.GetAnimationStateCount());
    // From here on the clone pointer must not be used, as this update deletes the state.
    Update(animation, 1.1);
    EXPECT_EQ(2, animation.GetAnimationStateCount());
    EXPECT_EQ(nullptr, animation.GetState("B - Queued Clone"));
}

// Playing a state again on the layer empties the queue at once, but the clone's state is counted
// as gone after the next update.
TEST_F(AnimationComponentTest, PlayingAgainCancelsQueuedClonesOfItsLayer)
{
    GameObject& root = NewObject("Root");
    Animation& animation = Animate(root, {Slide("A", 1.0f, kWrapLoop), Slide("B", 1.0f, kWrapLoop)});
    animation.Play("A", kStopSameLayer);
    animation.QueueCrossFade("B", 0.0f, kCompleteOthers, kStopSameLayer);
    animation.Play("A", kStopSameLayer);
    EXPECT_TRUE(animation.GetQueue().empty());
    Update(animation, 0.1);
    EXPECT_EQ(2, animation.GetAnimationStateCount());
}

// A state that plays once is disabled and reset when it ends, while the object keeps the end pose.
TEST_F(AnimationComponentTest, AOnceStateLeavesItsLastPoseWhereNothingElseAnimates)
{
    GameObject& root = NewObject("Root");
    Animation& animation = Animate(root, {Slide("Slide", 2.0f, kWrapOnce)});
    animation.Play("Slide", kStopSameLayer);
    Update(animation, 1.0);
    EXPECT_NEAR(1.0f, LocalPosition(root).x, 1e-5f);
    // The clip ends at 2.0, between the two updates. Time and weight go back to 0, so the x of 2
    // must have been written before the reset.
    Update(animation, 2.5);
    AnimationState& state = *animation.GetState("Slide");
    EXPECT_FALSE(state.GetEnabled());
    EXPECT_EQ(0.0, state.GetTime());
    EXPECT_EQ(0.0f, state.GetWeight());
    // The final sample wrote the pose at its end, not at time 0.
    EXPECT_NEAR(2.0f, LocalPosition(root).x, 1e-5f);
}

// Two clips of different length on a synced layer move through their cycles together, each at a
// speed derived from the shared average.
TEST_F(AnimationComponentTest, SyncedLayersRunAtTheAveragedNormalizedSpeed)
{
    GameObject& root = NewObject("Root");
    Animation& animation = Animate(root, {Slide("Short", 1.0f, kWrapLoop), Slide("Long", 2.0f, kWrapLoop)});
    animation.SyncLayer(0);
    // Equal weights make the average a plain mean. The normalized speeds are 1 / 1 = 1 and 1 / 2 =
    // 0.5 cycles per second, so both states run at 0.75.
    Weigh(animation, "Short", 1.0f);
    Weigh(animation, "Long", 1.0f);
    Update(animation, 0.5);
    AnimationState& shortState = *animation.GetState("Short");
    AnimationState& longState = *animation.GetState("Long");
    // The synced speed is the shared normalized speed times the clip length: 0.75 * 1 and 0.75 *
    // 2. After 0.5 s the times are 0.375 and 0.75, both 0.375 of a cycle.
    EXPECT_FLOAT_EQ(0.75f, shortState.GetSyncedSpeed());
    EXPECT_FLOAT_EQ(1.5f, longState.GetSyncedSpeed());
    EXPECT_NEAR(0.375, shortState.GetTime(), 1e-6);
    EXPECT_NEAR(0.75, longState.GetTime(), 1e-6);
    Update(animation, 1.0);
    // After one second both have covered 0.75 of a cycle, though their times in seconds differ.
    EXPECT_NEAR(0.75f, shortState.GetNormalizedTime(), 1e-5f);
    EXPECT_NEAR(0.75f, longState.GetNormalizedTime(), 1e-5f);
}

TEST_F(AnimationComponentTest, StopRewindAndWrapModeReachEveryState)
{
    GameObject& root = NewObject("Root");
    Animation& animation = Animate(root, {Slide("A", 1.0f), Slide("B", 1.0f)});
    Weigh(animation, "A", 1.0f);
    // A second layer, so that Stop without a name is shown to reach beyond layer 0.
    Weigh(animation, "B", 1.0f).SetLayer(1);
    animation.GetState("A")->SetTime(0.5);
    animation.Rewind("A");
    EXPECT_EQ(0.0, animation.GetState("A")->GetTime());
    // Set on the component and read back from a state, which shows that the mode is passed on to
    // states that already exist.
    animation.SetWrapMode(kWrapPingPong);
    EXPECT_EQ(kWrapPingPong, animation.GetState("B")->GetWrapMode());
    animation.Stop();
    EXPECT_FALSE(animation.IsPlaying());
}

// Clips and states are counted after each change, because both lists have to stay in step when an
// entry is added, replaced or removed.
TEST_F(AnimationComponentTest, AddingAndRemovingClipsRebuildsStatesByName)
{
    GameObject& root = NewObject("Root");
    AnimationClip* walk = Slide("Walk", 1.0f);
    Animation& animation = Animate(root, {walk});
    AnimationClip* run = Slide("Run", 2.0f);
    animation.AddClip(*run);
    EXPECT_EQ(2, animation.GetClipCount());
    ASSERT_NE(nullptr, animation.GetState("Run"));
    // Under another name the clip is copied.
    animation.AddClip(*run, "Sprint", INT32_MIN, INT32_MAX, false);
    AnimationState* sprint = animation.GetState("Sprint");
    ASSERT_NE(nullptr, sprint);
    EXPECT_NE(run, sprint->GetClip());
    // The component made this copy, so its ID is recorded by hand for the fixture's cleanup. The
    // copy that replaces it is recorded too.
    m_Clips.push_back(sprint->GetClip()->GetInstanceID());
    EXPECT_FLOAT_EQ(2.0f, sprint->GetLength());
    // The same name replaces the entry and its state.
    animation.AddClip(*walk, "Sprint", INT32_MIN, INT32_MAX, false);
    m_Clips.push_back(animation.GetState("Sprint")->GetClip()->GetInstanceID());
    EXPECT_EQ(3, animation.GetClipCount());
    EXPECT_EQ(3, animation.GetAnimationStateCount());
    // The length tells the copies apart: 1.0 is Walk's, 2.0 was Run's.
    EXPECT_FLOAT_EQ(1.0f, animation.GetState("Sprint")->GetLength());
    animation.RemoveClip(*run);
    EXPECT_EQ(nullptr, animation.GetState("Run"));
    animation.RemoveClip("Walk");
    // The Sprint entry remains. Its clip is a copy of Walk, so removing Walk leaves it alone.
    EXPECT_EQ(1, animation.GetClipCount());
    EXPECT_EQ(1, animation.GetAnimationStateCount());
}

// Leaving the manager is tied to the component being active and enabled; deactivating the object
// also stops its states and releases the bound curves.
TEST_F(AnimationComponentTest, DeactivationStopsTheStatesAndLeavesTheManager)
{
    GameObject& root = NewObject("Root");
    Animation& animation = Animate(root, {Slide("A", 1.0f, kWrapLoop)});
    animation.Play("A", kStopSameLayer);
    // Sampling binds the curves, so the later check for an empty list has something to see
    // released.
    animation.Sample();
    EXPECT_TRUE(animation.GetManagerNode().IsInList());
    EXPECT_FALSE(animation.GetBoundCurves().empty());
    root.MakeInactive(kScriptDeactivate);
    EXPECT_FALSE(animation.IsPlaying());
    EXPECT_TRUE(animation.GetBoundCurves().empty());
    EXPECT_FALSE(animation.GetManagerNode().IsInList());
    root.MakeActive();
    EXPECT_TRUE(animation.GetManagerNode().IsInList());
    // Disabling the component alone, with its object still active, also takes it off the manager's
    // list.
    animation.SetEnabled(false);
    EXPECT_FALSE(animation.GetManagerNode().IsInList());
}

// A renderer below both components can be claimed by one of them. The first keeps it, and the
// second has its option switched back off.
TEST_F(AnimationComponentTest, ASecondCullingAnimationInOneHierarchyTurnsItsCullingOff)
{
    GameObject& root = NewObject("Root");
    GameObject& child = NewObject("Child", &root);
    // The renderer sits on the child, inside the hierarchy of both components.
    MeshRenderer& renderer = Add<MeshRenderer>(child);
    Animation& first = Animate(root, {Slide("A", 1.0f)});
    first.SetAnimateOnlyIfVisible(true);
    EXPECT_EQ(std::vector<Renderer*>{&renderer}, first.GetCullingRenderers());
    Animation& second = Animate(child, {Slide("B", 1.0f)});
    LogCapture log;
    second.SetAnimateOnlyIfVisible(true);
    EXPECT_EQ(1u, log.Count("Multiple visibility culling animations in the same hierarchy, animation culling for "
                            "animation component in Child will be turned off."));
    EXPECT_FALSE(second.GetAnimateOnlyIfVisible());
    EXPECT_TRUE(second.GetCullingRenderers().empty());
    // The refused request did not take the renderer away from the first component.
    EXPECT_EQ(std::vector<Renderer*>{&renderer}, first.GetCullingRenderers());
}

// While culled, a component is off the manager's list and its state time stands still. On becoming
// visible it advances by the whole gap at once.
TEST_F(AnimationComponentTest, ACulledComponentWaitsAndCatchesUpByTheWholeCulledTime)
{
    GameObject& root = NewObject("Root");
    Add<MeshRenderer>(root);
    Animation& animation = Animate(root, {Slide("A", 10.0f, kWrapLoop)});
    animation.Play("A", kStopSameLayer);
    // The renderer has not been visible yet, so switching the option on takes the component off
    // the list immediately.
    animation.SetAnimateOnlyIfVisible(true);
    EXPECT_FALSE(animation.GetVisible());
    EXPECT_FALSE(animation.GetManagerNode().IsInList());
    SetNow(2.0);
    // The manager runs at 2.0 without reaching the component, so the state stays at 0.
    m_Manager->Update();
    EXPECT_EQ(0.0, animation.GetState("A")->GetTime());
    // Catches up and samples within this call: time and x position are both 2 without another
    // update.
    animation.SetVisible(true);
    EXPECT_TRUE(animation.GetManagerNode().IsInList());
    EXPECT_NEAR(2.0, animation.GetState("A")->GetTime(), 1e-6);
    EXPECT_NEAR(2.0f, LocalPosition(root).x, 1e-5f);
    animation.SetVisible(false);
    EXPECT_FALSE(animation.GetManagerNode().IsInList());
}

// Checks field order through the type tree, the size by arithmetic, a round trip, and finally
// references that point to objects of the wrong class.
TEST_F(AnimationComponentTest, SerializedFormRoundTripsWithItsFieldsInOrder)
{
    GameObject& root = NewObject("Root");
    AnimationClip* walk = Slide("Walk", 1.0f);
    // The second, null entry is deliberate: it has to survive as an entry and gives a reference to
    // overwrite later.
    Animation& source = Animate(root, {walk, nullptr});
    source.SetClip(walk);
    source.SetWrapMode(kWrapPingPong);
    source.SetAnimatePhysics(true);
    source.SetPlayAutomatically(false);

    TypeTreeNode tree;
    GenerateTypeTree(source, tree);
    EXPECT_EQ(2, tree.m_Version);
    std::vector<std::string> names;
    for (const TypeTreeNode& child : tree.m_Children)
        names.push_back(child.m_Name);
    EXPECT_EQ((std::vector<std::string>{"m_GameObject", "m_Enabled", "m_Animation", "m_Animations", "m_WrapMode",
                                        "m_PlayAutomatically", "m_AnimatePhysics", "m_AnimateOnlyIfVisible"}),
              names);

    std::vector<uint8_t> bytes;
    MemoryCacher store(bytes, 0);
    BinaryWriteTransfer writer;
    writer.Attach(store);
    source.VirtualTransferWrite(writer);
    writer.Finish();
    // Behaviour (12 bytes with its alignment), the clip reference, the
    // vector of two, the mode and three bools aligned to 4.
    EXPECT_EQ(12u + 8u + 4u + 2u * 8u + 4u + 4u, bytes.size());

    // Read detached, as loading does, then attached: the stored game object
    // reference is the writer's.
    auto readAttached = [this](std::vector<uint8_t>& stored, const char* owner) -> Animation& {
        Animation* animation = Object::Produce<Animation>();
        MemoryCacher reader(stored, stored.size());
        BinaryReadTransfer transfer;
        transfer.Attach(reader, 0, stored.size());
        animation->VirtualTransferRead(transfer);
        transfer.End();
        NewObject(owner).AttachComponent(*animation);
        return *animation;
    };
    Animation& copy = readAttached(bytes, "Other");
    // The reference resolves to the same clip because Walk is still loaded under the stored
    // instance ID.
    EXPECT_EQ(walk, copy.GetClip());
    EXPECT_EQ(2, copy.GetClipCount());
    EXPECT_EQ(kWrapPingPong, copy.GetWrapMode());
    EXPECT_TRUE(copy.GetAnimatePhysics());
    EXPECT_FALSE(copy.GetPlayAutomatically());
    EXPECT_FALSE(copy.GetAnimateOnlyIfVisible());

    // References that resolve to objects of other classes count as none
    // (outside a file a reference is stored as its instance ID).
    auto refer = [&bytes](size_t at, int instanceID) { std::memcpy(&bytes[at], &instanceID, 4); };
    // Offset 12 is the default clip, right after the behaviour fields. The vector count is at 20
    // and its entries at 24 and 32, so the next line replaces the null entry with a Transform.
    refer(12, root.GetInstanceID());
    refer(32, root.QueryComponent<Transform>()->GetInstanceID());
    Animation& odd = readAttached(bytes, "Third");
    EXPECT_EQ(nullptr, odd.GetClip());
    // The unusable entry keeps its place in the clip list but gets no state, so Walk's is the one
    // state.
    EXPECT_EQ(2, odd.GetClipCount());
    EXPECT_EQ(1, odd.GetAnimationStateCount());
    EXPECT_FALSE(odd.PlayDefault(kStopAll));
}

// Places a physics component and an ordinary one under the same manager, then checks that each
// follows its own clock.
TEST_F(AnimationComponentTest, PhysicsAnimationsAdvanceOncePerFixedStepAndNeverInTheFramePass)
{
    m_Time->SetFixedDeltaTime(0.25f);
    // Uses up the fixed steps already due before any component exists, so the counts below start
    // from zero.
    while (m_Time->StepFixedTime())
        m_Manager->Update();
    GameObject& body = NewObject("Body");
    Animation& physics = Animate(body, {Slide("A", 10.0f, kWrapLoop)});
    physics.SetAnimatePhysics(true);
    physics.Play("A", kStopSameLayer);
    GameObject& walker = NewObject("Walker");
    Animation& frame = Animate(walker, {Slide("A", 10.0f, kWrapLoop)});
    frame.Play("A", kStopSameLayer);
    // Physics components wait in a list of their own, apart from the frame list.
    EXPECT_TRUE(m_Manager->GetPhysicsAnimations().GetFirst() == &physics.GetManagerNode());
    struct Frame
    {
        double time;
        int steps;
        double physicsTime;
    } frames[] = {{0.125, 0, 0.0}, {0.25, 1, 0.25}, {1.0, 3, 1.0}};
    for (const Frame& f : frames)
    {
        SetNow(f.time);
        int steps = 0;
        // Inside this loop the manager's update serves the fixed step; the call after the loop is
        // the frame pass.
        while (m_Time->StepFixedTime())
        {
            ++steps;
            m_Manager->Update();
        }
        m_Manager->Update();
        EXPECT_EQ(f.steps, steps) << f.time;
        // The physics time is the number of steps so far times 0.25, so at 0.125 it is still 0
        // although a frame pass has run.
        EXPECT_NEAR(f.physicsTime, physics.GetState("A")->GetTime(), 1e-6) << f.time;
        EXPECT_NEAR(f.time, frame.GetState("A")->GetTime(), 1e-6) << f.time;
    }
}

// Three components are updated in one pass, and the first one's event destroys the second. The
// pass must go on to the third without touching the destroyed one.
TEST_F(AnimationComponentTest, ManagerPassSurvivesAHandlerDestroyingTheNextComponent)
{
    GameObject& first = NewObject("First");
    AnimationClip* clip = Slide("A", 1.0f, kWrapLoop);
    AddClipEvent(*clip, 0.5f, "OnHalf");
    Animation& a = Animate(first, {clip});
    a.Play("A", kStopSameLayer);
    GameObject& second = NewObject("Second");
    Animation& b = Animate(second, {Slide("B", 1.0f, kWrapLoop)});
    b.Play("B", kStopSameLayer);
    GameObject& third = NewObject("Third");
    Animation& c = Animate(third, {Slide("C", 1.0f, kWrapLoop)});
    c.Play("C", kStopSameLayer);
    EventRecorder events;
    // The handler keeps the ID and not a reference, because an ID can still be looked up after the
    // object is gone.
    const int secondID = second.GetInstanceID();
    events.onEvent = [secondID](AnimationEvent&, AnimationState&) {
        DestroyObjectImmediate(InstanceIDToObjectIfLoaded(secondID));
    };
    // A single pass from 0 to 0.75 crosses the event at 0.5, so the handler runs in the middle of
    // the walk.
    SetNow(0.75);
    m_Manager->Update();
    EXPECT_EQ(std::vector<float>{0.5f}, events.times);
    EXPECT_EQ(nullptr, InstanceIDToObjectIfLoaded(secondID));
    // The third component moved in the same pass, so the walk continued past the gap; two
    // components are left in the list.
    EXPECT_NEAR(0.75, c.GetState("C")->GetTime(), 1e-6);
    EXPECT_EQ(2u, m_Manager->GetFrameAnimations().Size());
}
} // namespace

namespace
{
// Handlers that remove what is being walked: the state whose events fire is
// only marked, fires nothing more and goes when the walk is done with it.
TEST_F(AnimationComponentTest, HandlersRemovingTheFiringClipOrReplacingItsStateLeaveTheWalkIntact)
{
    enum Action
    {
        kRemoveClip,
        kRemoveByName,
        kAddOverIt,
    };
    // Each round builds its own object and clips and starts the clock at 0 again, so the event
    // times mean the same in all three.
    for (Action action : {kRemoveClip, kRemoveByName, kAddOverIt})
    {
        SetNow(0.0);
        GameObject& root = NewObject("Root");
        AnimationClip* clip = Slide("A", 1.0f, kWrapLoop);
        AddClipEvent(*clip, 0.2f, "First");
        // One update to 0.5 crosses both events. Recording just 0.2 shows that the second is
        // dropped once the first handler has removed its state.
        AddClipEvent(*clip, 0.4f, "Second");
        AnimationClip* other = Slide("B", 1.0f, kWrapLoop);
        Animation& animation = Animate(root, {clip, other});
        animation.Play("A", kStopSameLayer);
        // A bystander on another layer that must still be playing after every action.
        Weigh(animation, "B", 1.0f, 1);
        // Twice as long as the original, so the length of 2.0 below identifies the new state
        // behind the name A.
        AnimationClip* replacement = Slide("A2", 2.0f, kWrapLoop);
        EventRecorder events;
        events.onEvent = [&](AnimationEvent&, AnimationState&) {
            if (action == kRemoveClip)
                animation.RemoveClip(*clip);
            else if (action == kRemoveByName)
                animation.RemoveClip("A");
            else
                animation.AddClip(*replacement, "A", INT32_MIN, INT32_MAX, false);
        };
        Update(animation, 0.5);
        EXPECT_EQ(std::vector<float>{0.2f}, events.times) << action;
        // B remains in every case; only replacing adds a state back under the name A.
        const int expected = action == kAddOverIt ? 2 : 1;
        EXPECT_EQ(expected, animation.GetAnimationStateCount()) << action;
        if (action == kAddOverIt)
        {
            // Adding the clip under a name other than its own made a copy, which is recorded for
            // cleanup.
            m_Clips.push_back(animation.GetState("A")->GetClip()->GetInstanceID());
            EXPECT_FLOAT_EQ(2.0f, animation.GetState("A")->GetLength());
        }
        else
        {
            EXPECT_EQ(nullptr, animation.GetState("A"));
        }
        EXPECT_TRUE(animation.IsPlaying("B")) << action;
        // One more update after the removal, to walk the changed state list again.
        Update(animation, 0.6);
        // The object is destroyed inside the loop and its entry taken off the fixture's list, so
        // that cleanup does not meet it again and the next round starts without it.
        DestroyObjectImmediate(&root);
        m_Objects.pop_back();
    }
}

// Reaches the same catch-up as SetVisible, but through the renderer, and then checks that the
// links between renderer and animation are cleared from either end.
TEST_F(AnimationComponentTest, ARendererBecomingVisibleStartsItsCulledAnimation)
{
    GameObject& root = NewObject("Root");
    MeshRenderer& renderer = Add<MeshRenderer>(root);
    Animation& animation = Animate(root, {Slide("A", 10.0f, kWrapLoop)});
    // Here the option comes before Play; starting a state while culled does not put the component
    // on the manager's list either.
    animation.SetAnimateOnlyIfVisible(true);
    animation.Play("A", kStopSameLayer);
    EXPECT_EQ(&animation, renderer.GetCullingAnimation());
    EXPECT_FALSE(animation.GetManagerNode().IsInList());
    SetNow(1.5);
    // The renderer passes the news to its culling animation, which joins the list and advances by
    // the 1.5 s it missed.
    renderer.BecameVisible();
    EXPECT_TRUE(animation.GetManagerNode().IsInList());
    EXPECT_NEAR(1.5, animation.GetState("A")->GetTime(), 1e-6);
    // A destroyed renderer leaves the list; a destroyed animation frees its renderers.
    DestroyObjectImmediate(&renderer);
    EXPECT_TRUE(animation.GetCullingRenderers().empty());
    MeshRenderer& second = Add<MeshRenderer>(root);
    // The option is already on; setting it again makes the component gather its renderers anew and
    // link to the one just added.
    animation.SetAnimateOnlyIfVisible(true);
    EXPECT_EQ(&animation, second.GetCullingAnimation());
    DestroyObjectImmediate(&animation);
    // The renderer outlives the animation, so its pointer back must be cleared and not left
    // dangling.
    EXPECT_EQ(nullptr, second.GetCullingAnimation());
}
} // namespace
