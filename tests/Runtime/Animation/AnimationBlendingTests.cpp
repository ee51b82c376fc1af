// Blending: weights by layer groups renormalised to 1, rotations on the
// shorter arc, the 32-state fast path against the general one, the bool
// threshold, additive states and the transform notification.

#include <cmath>
#include <string>

#include "AnimationTestSupport.h"
#include "Runtime/Filters/MeshRenderer.h"
#include "Runtime/Shaders/Material.h"

namespace
{
// Gives states known weights, layers and blend modes, samples once or twice, and compares the pose
// that reaches the transforms or the material with a blend worked out by hand. Most clips hold a
// constant pose, so the result depends on the weights and not on the time; the additive and
// material tests set the time themselves. The later tests follow the results further out, to the
// change messages that animated transforms send and to the renderer's own material.
class AnimationBlendingTest : public AnimationSceneTest
{
};

// Higher layers take their share first and lower ones divide what is left. With 0.5 on layer 1,
// the result is 0.5 * 10 + 0.5 * 20 = 15. Within one layer the weights are proportions: (1 * 10 +
// 3 * 20) / 4 = 17.5.
TEST_F(AnimationBlendingTest, WeightsByLayerAndWithinALayer)
{
    struct StateSetting
    {
        float weight;
        int layer;
        float x;  // the pose's position along x
        // When false, the pose is put on the root instead, so the state is active but contributes
        // nothing to the target.
        bool onTarget;
    };
    struct Case
    {
        const char* name;
        std::vector<StateSetting> states;
        float expected;
    } cases[] = {
        {"the higher layer takes all", {{1.0f, 1, 10.0f, true}, {1.0f, 0, 20.0f, true}}, 10.0f},
        {"half a higher layer leaves half", {{0.5f, 1, 10.0f, true}, {1.0f, 0, 20.0f, true}}, 15.0f},
        {"a lone weight plays in full", {{0.3f, 0, 10.0f, true}}, 10.0f},
        {"one layer shares by weight", {{1.0f, 0, 10.0f, true}, {3.0f, 0, 20.0f, true}}, 17.5f},
        {"a higher layer without the target", {{1.0f, 1, 10.0f, false}, {1.0f, 0, 20.0f, true}}, 20.0f},
        // The layer-2 state's group stays its own behind a non-contributor on layer 1.
        {"groups by contributing layers",
         {{0.5f, 2, 10.0f, true}, {1.0f, 1, 20.0f, true}, {1.0f, 1, 0.0f, false}},
         15.0f},
    };
    for (const Case& c : cases)
    {
        // A new tree per row keeps one row's pose and component from reaching the next.
        GameObject& root = NewObject("Root");
        GameObject& target = NewObject("Target", &root);
        std::vector<AnimationClip*> clips;
        for (size_t i = 0; i < c.states.size(); ++i)
        {
            const std::string name = "S" + std::to_string(i);
            clips.push_back(PoseClip(name.c_str(), c.states[i].onTarget ? "Target" : "",
                                     Vector3f(c.states[i].x, 0, 0)));
        }
        Animation& animation = Add<Animation>(root);
        animation.SetPlayAutomatically(false);
        Animation::Animations list(clips.begin(), clips.end());
        animation.SetClips(list);
        // States are looked up by clip name, so the names must be built exactly as they were for
        // the clips above.
        for (size_t i = 0; i < c.states.size(); ++i)
            Weigh(animation, ("S" + std::to_string(i)).c_str(), c.states[i].weight, c.states[i].layer);
        animation.Sample();
        EXPECT_NEAR(c.expected, LocalPosition(target).x, 1e-4f) << c.name;
    }
}

TEST_F(AnimationBlendingTest, OppositeHemispheresBlendOnTheShorterArc)
{
    GameObject& root = NewObject("Root");
    const float half = std::sqrt(0.5f);
    // 0 and 90 degrees about y, the second given on the far hemisphere.
    const Quaternionf a = Quaternionf::identity;
    // This is the negation of (0, half, 0, half), so it is the same 90 degree turn, but its dot
    // product with identity is negative. Added without flipping the sign, the two would give 135
    // degrees the other way round.
    const Quaternionf b(0.0f, -half, 0.0f, -half);
    AnimationClip* first = NewClip("A");
    AddRotationCurve(*first, "", 0.0f, a, 1.0f, a);
    AnimationClip* second = NewClip("B");
    AddRotationCurve(*second, "", 0.0f, b, 1.0f, b);
    Animation& animation = Animate(root, {first, second});
    Weigh(animation, "A", 1.0f);
    Weigh(animation, "B", 1.0f);
    animation.Sample();
    const Quaternionf q = root.QueryComponent<Transform>()->GetLocalRotation();
    // 45 degrees about y, whichever sign.
    EXPECT_NEAR(std::cos(3.14159265f / 8.0f), std::fabs(q.w), 1e-5f);
    // A quaternion holds half the angle, so 45 degrees shows up as pi / 8.
    EXPECT_NEAR(std::sin(3.14159265f / 8.0f), std::fabs(q.y), 1e-5f);
    // A quaternion and its negation are one rotation, so single signs say nothing. The product of
    // w and y is the same for both, and positive only for a turn in the expected direction.
    EXPECT_GT(q.w * q.y, 0.0f);
}

// The limit counts all states, not just the contributing ones, so 32 contributing plus 1 disabled
// already takes the general path. Both paths must agree with the same weighted mean.
TEST_F(AnimationBlendingTest, MoreStatesThanTheFastPathHoldsGiveTheSameBlend)
{
    struct Case
    {
        int contributing;
        int disabled;
    } cases[] = {{31, 0}, {32, 0}, {32, 1}, {33, 0}, {40, 3}};
    for (const Case& c : cases)
    {
        GameObject& root = NewObject("Root");
        Animation& animation = Add<Animation>(root);
        animation.SetPlayAutomatically(false);
        Animation::Animations list;
        const int total = c.contributing + c.disabled;
        // Names in descending order put the contributing states ("B...") before the disabled ones ("A...").
        auto name = [&c](int i) { return (i < c.contributing ? "B" : "A") + std::to_string(100 + i); };
        // State i sits at x = i, and y is 1 in all of them, so y also shows whether the normalised
        // weights add up to 1.
        for (int i = 0; i < total; ++i)
            list.push_back(PoseClip(name(i).c_str(), "", Vector3f(float(i), 1.0f, 0.0f)));
        animation.SetClips(list);
        double weightSum = 0.0, weighted = 0.0;
        for (int i = 0; i < c.contributing; ++i)
        {
            // Weights rise as i + 1, so a state paired with the wrong weight shifts the mean. For
            // 31 states the mean is 20, for 40 it is 26. The disabled states are never given a
            // weight.
            Weigh(animation, name(i).c_str(), float(i + 1));
            weightSum += i + 1;
            weighted += double(i) * (i + 1);
        }
        animation.Sample();
        EXPECT_NEAR(weighted / weightSum, LocalPosition(root).x, 1e-3) << c.contributing << " + " << c.disabled;
        EXPECT_NEAR(1.0f, LocalPosition(root).y, 1e-5f);
        // The active count is filled only on the fast path. It reads 0 once the total passes 32,
        // which shows which path ran.
        EXPECT_EQ(total <= 32 ? c.contributing : 0, animation.GetActiveStateCount())
            << c.contributing << " + " << c.disabled;
    }
}

TEST_F(AnimationBlendingTest, AdditiveStatesLayTheirChangeOnTopAtMostAtFullWeight)
{
    GameObject& root = NewObject("Root");
    AnimationClip* base = PoseClip("Base", "", Vector3f(1, 0, 0));
    AddRotationCurve(*base, "", 0.0f, Quaternionf::identity, 1.0f, Quaternionf::identity);
    AnimationClip* lean = NewClip("Lean");
    AddPositionCurve(*lean, "", 0.0f, Vector3f(0, 0, 0), 1.0f, Vector3f(0, 2, 0));
    const float half = std::sqrt(0.5f);
    // Stays at its first key: no change.
    AddRotationCurve(*lean, "", 0.0f, Quaternionf(0, half, 0, half), 1.0f, Quaternionf(0, half, 0, half));
    Animation& animation = Animate(root, {base, lean});
    Weigh(animation, "Base", 1.0f);
    // The weight of 2 is deliberately above full. At time 0.5 the clip has risen by 1 from its
    // first key, so y must be 1 and not 2.
    AnimationState& additive = Weigh(animation, "Lean", 2.0f, 1);
    additive.SetBlendMode(kAdditive);
    additive.SetTime(0.5);
    animation.Sample();
    EXPECT_NEAR(1.0f, LocalPosition(root).x, 1e-5f);
    EXPECT_NEAR(1.0f, LocalPosition(root).y, 1e-5f);
    // Lean's constant 90 degree rotation differs from its own first key by nothing, so the base
    // rotation comes through untouched.
    EXPECT_EQ(Quaternionf::identity, root.QueryComponent<Transform>()->GetLocalRotation());
    additive.SetWeightImmediate(0.5f, false);
    animation.Sample();
    // Half of the change of 1 is added to a fresh base pose. If the change piled up on the last
    // result, y would be 1.5.
    EXPECT_NEAR(0.5f, LocalPosition(root).y, 1e-5f);
}

TEST_F(AnimationBlendingTest, NothingContributingWritesNothing)
{
    GameObject& root = NewObject("Root");
    Animation& animation = Animate(root, {PoseClip("Pose", "", Vector3f(3, 0, 0))});
    // A lone weight is normally scaled up to full, so a tiny one has to be discarded before that
    // scaling or the pose would be written at x = 3.
    Weigh(animation, "Pose", 0.0001f);
    root.QueryComponent<Transform>()->SetLocalPosition(Vector3f(7, 0, 0));
    animation.Sample();
    animation.SampleInternal();
    EXPECT_EQ(Vector3f(7, 0, 0), LocalPosition(root));
}

// Counts the transform-changed messages and their masks.
class ChangeListener : public Component
{
public:
    using Component::Component;
    // The listener asks for nothing through the mask; it is reached through the callback
    // registered in the test below.
    uint32_t MessageInterestMask() override { return 0; }
    static std::vector<int>& Masks()
    {
        // The list outlives a single test object, so a test must clear it before the sample it
        // wants to measure.
        static std::vector<int> masks;
        return masks;
    }
    static void Receive(Object* receiver, int, const MessageData& data)
    {
        // The callback is registered for the Component class, so other kinds of component can
        // arrive here and are passed over.
        if (dynamic_cast<ChangeListener*>(receiver) != nullptr)
            Masks().push_back(int(data.data));
    }
};

TEST_F(AnimationBlendingTest, AnimatedRootsAreToldOnceWithTheirChannelsAndPhysicsBit)
{
    // The callback goes into a class-wide table, so it is added once per process even if the test
    // is repeated. The table is rebuilt after the addition.
    static bool registered = false;
    if (!registered)
    {
        registered = true;
        GameObject::AddMessageCallback(Component::kClassID, kTransformChanged, &ChangeListener::Receive,
                                       MessageIdentifier::kIntParameter);
        GameObject::BuildClassMessageTable();
    }
    GameObject& root = NewObject("Root");
    GameObject& arm = NewObject("Arm", &root);
    GameObject& hand = NewObject("Hand", &arm);
    ChangeListener* listener = NewTestObject<ChangeListener>();
    hand.AttachComponent(*listener);
    // The listener was attached after the object was made, so the object's set of supported
    // messages is refreshed before any message is sent.
    hand.RefreshSupportedMessages();
    AnimationClip* clip = PoseClip("Pose", "Arm", Vector3f(1, 0, 0));
    AddRotationCurve(*clip, "Arm/Hand", 0.0f, Quaternionf::identity, 1.0f, Quaternionf::identity);
    Animation& animation = Animate(root, {clip});
    Weigh(animation, "Pose", 1.0f);
    ChangeListener::Masks().clear();
    animation.Sample();
    // Hand is animated as well, but it lies below Arm, so only the topmost transform is listed and
    // the hand is told once, not twice.
    EXPECT_EQ(std::vector<Transform*>{arm.QueryComponent<Transform>()}, animation.GetAnimatedTransforms());
    // The hand hears its father's change with the position bit.
    EXPECT_EQ(std::vector<int>{kPositionChanged | kRotationChanged}, ChangeListener::Masks());
    ChangeListener::Masks().clear();
    animation.SetAnimatePhysics(true);
    animation.Sample();
    // Animating with physics adds one bit to the same single message.
    EXPECT_EQ(std::vector<int>{kPositionChanged | kRotationChanged | kAnimatedChanged}, ChangeListener::Masks());
    EXPECT_NEAR(1.0f, hand.QueryComponent<Transform>()->GetPosition().x, 1e-5f);
}
} // namespace

namespace
{
TEST_F(AnimationBlendingTest, MaterialCurvesWriteTheRenderersOwnCopyAndSkipMissingSlots)
{
    GameObject& root = NewObject("Root");
    MeshRenderer& renderer = Add<MeshRenderer>(root);
    Material* shared = Object::Produce<Material>();
    const FastPropertyName glow("_Glow");
    const FastPropertyName color("_Color");
    const FastPropertyName mainTex("_MainTex");
    shared->SetFloat(glow, 0.25f);
    renderer.SetMaterial(PPtr<Material>(shared), 0);
    AnimationClip* clip = NewClip("Glow");
    AddFloatCurve(*clip, "", 21, "_Glow", 0.0f, 0.0f, 1.0f, 1.0f);
    AddFloatCurve(*clip, "", 21, "_Color.g", 0.0f, 0.5f, 1.0f, 0.5f);
    AddFloatCurve(*clip, "", 21, "_MainTex.offset.y", 0.0f, 0.75f, 1.0f, 0.75f);
    AddFloatCurve(*clip, "", 21, "[1]._Color.r", 0.0f, 1.0f, 1.0f, 1.0f);
    Animation& animation = Animate(root, {clip});
    Weigh(animation, "Glow", 1.0f).SetTime(0.5);
    animation.Sample();
    ASSERT_EQ(4u, animation.GetBoundCurves().size());
    // Slots go by material index: the three curves on material 0 share one, and the [1] curve gets
    // the second although the renderer has no such material.
    ASSERT_EQ(2u, animation.GetMaterialSlots().size());
    Material* own = renderer.GetMaterial(0);
    ASSERT_NE(nullptr, own);
    // The renderer hands back a copy, so the animated 0.5 lands there and the shared material
    // keeps its 0.25.
    EXPECT_NE(shared, own);
    EXPECT_FLOAT_EQ(0.5f, own->GetFloat(glow));
    EXPECT_FLOAT_EQ(0.5f, own->GetColor(color).g);
    EXPECT_FLOAT_EQ(0.75f, own->GetTextureOffset(mainTex).y);
    EXPECT_FLOAT_EQ(0.25f, shared->GetFloat(glow));
    // Material 1 does not exist: skipped, and the list does not grow.
    EXPECT_EQ(1, renderer.GetMaterialCount());
    // The animation goes before the materials its curves wrote to. The test then deletes both the
    // copy and the shared material itself.
    DestroyObjectImmediate(&animation);
    DeleteObject(own);
    DeleteObject(shared);
}
} // namespace
