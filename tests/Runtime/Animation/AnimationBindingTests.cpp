// Curve binding: the curve hash and its reserved values, the material
// attribute grammar, merging of targets across clips, unresolved paths,
// mixing transforms, one-key curves, engine fields by type tree, destroyed
// targets and the one-shot sampling.

#include <climits>

#include "AnimationTestSupport.h"
#include "Runtime/Camera/CameraClasses.h"
#include "Runtime/Filters/MeshRenderer.h"
#include "Runtime/GfxDevice/FastPropertyName.h"

namespace
{
// Builds small object trees and clips by hand, binds them through an Animation component or the
// one-shot sampler, and checks both the bound lists and the values that land in the scene. Two
// lists matter throughout: the component's bound curves, one entry per distinct target, and a
// state's own curve pointers, indexed in parallel with it. A null pointer means that the target is
// bound but this state does not drive it. Most scene tests give a state weight and call Sample
// before reading the lists, because the bindings are inspected as sampling left them.
class AnimationBindingTest : public AnimationSceneTest
{
};

TEST(AnimationCurveHash, IsTheElfHashOfPathAndAttributeWithTheClassAndAvoidsTheReservedKeys)
{
    // The System V hash of "" is 0, of "a" 0x61, of "ab" 0x672.
    EXPECT_EQ(0u, ElfHash(""));
    // One character is its own code. The second shifts that left by four bits and adds its own:
    // 0x61 becomes 0x610, plus 0x62 gives 0x672.
    EXPECT_EQ(0x61u, ElfHash("a"));
    EXPECT_EQ(0x672u, ElfHash("ab"));
    // Long strings fold their high nibble back in.
    EXPECT_EQ(0x0aa67bacu, ElfHash("abcdefghijkl"));
    // The two string hashes and the class number are combined by XOR: 0x61 ^ 0x672 ^ 4 is 0x617.
    EXPECT_EQ(0x61u ^ 0x672u ^ 4u, CurveBindingHash("a", "ab", 4));
    // With nothing but the class number left in the XOR, 0 and 1 would come out as the reserved
    // keys. Both are moved to 2, while 3 passes through unchanged.
    EXPECT_EQ(2u, CurveBindingHash("", "", 0));
    EXPECT_EQ(2u, CurveBindingHash("", "", 1));
    EXPECT_EQ(3u, CurveBindingHash("", "", 3));
}

TEST(AnimationMaterialAttribute, ParsesIndexPropertyAndSuffix)
{
    // For vector components r to a map to 0 to 3, and z maps to 2. Scale and offset share one
    // kind, with scale x and y at 0 and 1 and offset x and y at 2 and 3. The oversized index
    // 4294967297 is 2^32 + 1, which would wrap round to a plausible 1 if it were not refused.
    struct Case
    {
        const char* attribute;
        bool binds;
        int index, kind, component;
        const char* property;
    } cases[] = {
        {"_Glow", true, 0, kBindMaterialFloat, 0, "_Glow"},
        {"_Color.r", true, 0, kBindMaterialVectorComponent, 0, "_Color"},
        {"[1]._Color.a", true, 1, kBindMaterialVectorComponent, 3, "_Color"},
        {"_Vector.z", true, 0, kBindMaterialVectorComponent, 2, "_Vector"},
        {"_MainTex.rotation", true, 0, kBindMaterialTextureRotation, 0, "_MainTex"},
        {"_MainTex.scale.x", true, 0, kBindMaterialTextureScaleOffset, 0, "_MainTex"},
        {"_MainTex.scale.y", true, 0, kBindMaterialTextureScaleOffset, 1, "_MainTex"},
        {"_MainTex.offset.x", true, 0, kBindMaterialTextureScaleOffset, 2, "_MainTex"},
        {"[2]._MainTex.offset.y", true, 2, kBindMaterialTextureScaleOffset, 3, "_MainTex"},
        {"_Color.q", false, 0, 0, 0, ""},
        {"[1]_Color", false, 0, 0, 0, ""},
        {"[x]._Color.r", false, 0, 0, 0, ""},
        // Digits past a 32-bit int name no material.
        {"[4294967297]._Color.r", false, 0, 0, 0, ""},
    };
    for (const Case& c : cases)
    {
        // Index and component start at -1, a value that no binding row expects, so a parser that
        // forgot to write them would fail the row.
        int32_t index = -1;
        std::string property;
        int kind = 0, component = -1;
        const bool binds = ParseMaterialAttribute(c.attribute, index, property, kind, component);
        EXPECT_EQ(c.binds, binds) << c.attribute;
        // A refused attribute promises nothing about the output arguments, so they are compared
        // only when the row binds.
        if (!c.binds || !binds)
            continue;
        EXPECT_EQ(c.index, index) << c.attribute;
        EXPECT_EQ(c.kind, kind) << c.attribute;
        EXPECT_EQ(c.component, component) << c.attribute;
        EXPECT_EQ(c.property, property) << c.attribute;
    }
    // The property number is wider than its field on purpose: 0x123456 comes back as 0x23456, its
    // low 20 bits, and the bit that is cut off must not disturb the kind or the component.
    const uint32_t word = PackMaterialKind(kBindMaterialTextureScaleOffset, 0x123456, 3);
    EXPECT_EQ(kBindMaterialTextureScaleOffset, BindKindOf(word));
    EXPECT_EQ(0x23456, MaterialPropertyOf(word));
    EXPECT_EQ(3, MaterialComponentOf(word));
}

TEST_F(AnimationBindingTest, StatesAnimatingOneBoneShareItsBoundCurveWithTheirOwnCurves)
{
    GameObject& root = NewObject("Root");
    GameObject& bone = NewObject("Bone", &root);
    AnimationClip* walk = NewClip("Walk");
    AddRotationCurve(*walk, "Bone", 0.0f, Quaternionf::identity, 1.0f, Quaternionf(0, 1, 0, 0));
    AnimationClip* run = NewClip("Run");
    AddRotationCurve(*run, "Bone", 0.0f, Quaternionf(0, 0, 1, 0), 1.0f, Quaternionf::identity);
    Animation& animation = Animate(root, {walk, run});
    animation.RebuildBindings();
    // Both clips rotate the same path, so they merge into one bound curve instead of two.
    ASSERT_EQ(1u, animation.GetBoundCurves().size());
    EXPECT_EQ(kBindRotation, int(animation.GetBoundCurves()[0].kind));
    EXPECT_EQ(bone.QueryComponent<Transform>(), animation.GetBoundCurves()[0].component);
    // The merged target still has a separate source per state: slot 0 points into Walk's clip for
    // one state and into Run's for the other.
    EXPECT_EQ(&walk->GetRotationCurves()[0].curve, animation.GetState("Walk")->GetCurves()[0]);
    EXPECT_EQ(&run->GetRotationCurves()[0].curve, animation.GetState("Run")->GetCurves()[0]);
    // Only the bone is an animated root, with the rotation channel.
    EXPECT_EQ(std::vector<Transform*>{bone.QueryComponent<Transform>()}, animation.GetAnimatedTransforms());
    EXPECT_EQ(int(kRotationChanged), animation.GetAnimatedChannels());
}

TEST_F(AnimationBindingTest, AMissingChildDropsItsCurveAndTheOthersKeepTheirOrder)
{
    GameObject& root = NewObject("Root");
    GameObject& a = NewObject("A", &root);
    GameObject& b = NewObject("B", &root);
    AnimationClip* clip = NewClip("Clip");
    AddPositionCurve(*clip, "A", 0.0f, Vector3f(1, 0, 0), 1.0f, Vector3f(1, 0, 0));
    AddPositionCurve(*clip, "Missing", 0.0f, Vector3f(2, 0, 0), 1.0f, Vector3f(2, 0, 0));
    AddPositionCurve(*clip, "B", 0.0f, Vector3f(3, 0, 0), 1.0f, Vector3f(3, 0, 0));
    Animation& animation = Animate(root, {clip});
    Weigh(animation, "Clip", 1.0f);
    animation.Sample();
    // The unresolved middle path leaves no hole. B moves up to index 1, and the positions checked
    // below show that its curve moved with it, since a stale index would give B the value 2.
    ASSERT_EQ(2u, animation.GetBoundCurves().size());
    EXPECT_EQ(a.QueryComponent<Transform>(), animation.GetBoundCurves()[0].component);
    EXPECT_EQ(b.QueryComponent<Transform>(), animation.GetBoundCurves()[1].component);
    EXPECT_EQ(Vector3f(1, 0, 0), LocalPosition(a));
    EXPECT_EQ(Vector3f(3, 0, 0), LocalPosition(b));
}

// Mixing is applied per state, not to the shared list, so the filtered leg keeps its bound entry
// and only the state's pointer to it is null.
TEST_F(AnimationBindingTest, AnUpperBodyMixingTransformDropsLegRotationsButKeepsOtherCurves)
{
    GameObject& root = NewObject("Root");
    GameObject& hips = NewObject("Hips", &root);
    GameObject& spine = NewObject("Spine", &hips);
    GameObject& arm = NewObject("Arm", &spine);
    NewObject("Leg", &hips);
    AnimationClip* clip = NewClip("Wave");
    const Quaternionf turned(0, 1, 0, 0);
    AddRotationCurve(*clip, "Hips/Spine/Arm", 0.0f, turned, 1.0f, turned);
    AddRotationCurve(*clip, "Hips/Leg", 0.0f, turned, 1.0f, turned);
    AddFloatCurve(*clip, "Hips", Transform::kClassID, "m_LocalPosition.y", 0.0f, 2.0f, 1.0f, 2.0f);
    Animation& animation = Animate(root, {clip});
    AnimationState& state = Weigh(animation, "Wave", 1.0f);
    // Arm is a child of Spine and keeps its curve, so the mixing transform covers what lies below
    // it. Hips and Leg are outside that subtree.
    state.AddMixingTransform(*spine.QueryComponent<Transform>(), true);
    animation.Sample();
    // The order is arm rotation, leg rotation, then the float curve, and the indices below rely on
    // it.
    ASSERT_EQ(3u, animation.GetBoundCurves().size());
    EXPECT_NE(nullptr, state.GetCurves()[0]);
    EXPECT_EQ(nullptr, state.GetCurves()[1]);
    // Hips is outside the mixed subtree too, yet its position.y curve survives because it is bound
    // as a float and not as a rotation.
    EXPECT_NE(nullptr, state.GetCurves()[2]);
    EXPECT_EQ(kBindFloat, int(animation.GetBoundCurves()[2].kind));
    EXPECT_FLOAT_EQ(1.0f, arm.QueryComponent<Transform>()->GetLocalRotation().y);
    EXPECT_EQ(Quaternionf::identity, root.QueryComponent<Transform>()->FindByPath("Hips/Leg")->GetLocalRotation());
    EXPECT_FLOAT_EQ(2.0f, LocalPosition(hips).y);
    (void)arm;
}

TEST_F(AnimationBindingTest, AOneKeyCurveBindsButNeverAnimates)
{
    GameObject& root = NewObject("Root");
    GameObject& a = NewObject("A", &root);
    a.QueryComponent<Transform>()->SetLocalPosition(Vector3f(5, 0, 0));
    AnimationClip* clip = PoseClip("Clip", "", Vector3f(1, 1, 1));
    // The curve is built by hand because the helpers used elsewhere take two keys. It becomes the
    // second position curve, after the one PoseClip made for the root.
    clip->GetPositionCurves().emplace_back();
    clip->GetPositionCurves().back().path = "A";
    clip->GetPositionCurves().back().curve.AddKey(KeyframeTpl<Vector3f>(0.0f, Vector3f(9, 9, 9)));
    // The curve list was edited directly, so the clip has to be told before anything binds to it.
    clip->ClipWasModified();
    Animation& animation = Animate(root, {clip});
    Weigh(animation, "Clip", 1.0f);
    animation.Sample();
    ASSERT_EQ(2u, animation.GetBoundCurves().size());
    // The target is bound, but the state holds no curve for it, so A stays at 5 instead of jumping
    // to the key's 9.
    EXPECT_EQ(nullptr, animation.GetState("Clip")->GetCurves()[1]);
    EXPECT_EQ(Vector3f(5, 0, 0), LocalPosition(a));
    EXPECT_EQ(Vector3f(1, 1, 1), LocalPosition(root));
}

TEST_F(AnimationBindingTest, AnEnabledFlagTogglesItsBehaviourByTheThreshold)
{
    GameObject& root = NewObject("Root");
    Skybox& skybox = Add<Skybox>(root);
    struct Case
    {
        // The sign is ignored: 0.0011 and -0.0011 both enable, 0.0009 and -0.0009 both disable.
        // The expected flags alternate, so from the second row on the sample must really flip the
        // skybox left by the row before.
        float value;
        bool enabled;
    } cases[] = {{0.0011f, true}, {0.0009f, false}, {-0.0011f, true}, {-0.0009f, false}, {1.0f, true}};
    for (const Case& c : cases)
    {
        AnimationClip* clip = NewClip("Toggle");
        AddFloatCurve(*clip, "", Skybox::kClassID, "m_Enabled", 0.0f, c.value, 1.0f, c.value);
        Animation& animation = Animate(root, {clip});
        Weigh(animation, "Toggle", 1.0f);
        animation.Sample();
        ASSERT_EQ(1u, animation.GetBoundCurves().size());
        EXPECT_EQ(kBindBool, int(animation.GetBoundCurves()[0].kind));
        EXPECT_EQ(c.enabled, skybox.GetEnabled()) << c.value;
        // The root is reused by the next row, so this row's component must go or two animations
        // would drive one skybox.
        DestroyObjectImmediate(&animation);
    }
}

TEST_F(AnimationBindingTest, DestroyingABoundComponentClearsTheBindingsAndTheNextSampleRebindsWithoutIt)
{
    GameObject& root = NewObject("Root");
    GameObject& body = NewObject("Body", &root);
    MeshRenderer& renderer = Add<MeshRenderer>(body);
    AnimationClip* clip = PoseClip("Clip", "", Vector3f(1, 0, 0));
    AddFloatCurve(*clip, "Body", 21, "_Glow", 0.0f, 1.0f, 1.0f, 1.0f);
    Animation& animation = Animate(root, {clip});
    Weigh(animation, "Clip", 1.0f);
    animation.Sample();
    ASSERT_EQ(2u, animation.GetBoundCurves().size());
    ASSERT_EQ(1u, animation.GetMaterialSlots().size());
    EXPECT_EQ(&renderer, animation.GetMaterialSlots()[0].renderer);
    const FastPropertyName glow("_Glow");
    // For a material curve the kind is a packed word holding the binding kind, the property index
    // and the component, not a bare enum value.
    EXPECT_EQ(uint32_t(PackMaterialKind(kBindMaterialFloat, glow.index, 0)), animation.GetBoundCurves()[1].kind);

    DestroyObjectImmediate(&renderer);
    // Both lists are emptied by the destruction itself, before any further Sample, so no pointer
    // to the dead renderer is left in them.
    EXPECT_TRUE(animation.GetBoundCurves().empty());
    EXPECT_TRUE(animation.GetMaterialSlots().empty());
    animation.Sample();
    // Only the root's position curve can be bound again.
    EXPECT_EQ(1u, animation.GetBoundCurves().size());
    EXPECT_TRUE(animation.GetMaterialSlots().empty());
}

TEST_F(AnimationBindingTest, OneShotSamplingWritesOneClipAtOnce)
{
    GameObject& root = NewObject("Root");
    GameObject& child = NewObject("Child", &root);
    Skybox& skybox = Add<Skybox>(child);
    AnimationClip* clip = NewClip("Clip");
    AddPositionCurve(*clip, "", 0.0f, Vector3f(0, 0, 0), 2.0f, Vector3f(4, 0, 0));
    AddRotationCurve(*clip, "Child", 0.0f, Quaternionf(0, 0, 0, 2), 2.0f, Quaternionf(0, 0, 0, 2));
    AddFloatCurve(*clip, "Child", Skybox::kClassID, "m_Enabled", 0.0f, 0.0f, 2.0f, 0.0f);
    // No Animation component is involved. Time 3 on a clip of length 2 loops to 1, halfway from 0
    // to 4, hence x = 2.
    SampleAnimation(root, *clip, 3.0f, kWrapLoop);
    EXPECT_NEAR(2.0f, LocalPosition(root).x, 1e-5f);
    // Rotations are normalised.
    EXPECT_EQ(Quaternionf::identity, child.QueryComponent<Transform>()->GetLocalRotation());
    EXPECT_FALSE(skybox.GetEnabled());
    // The world pose follows at once.
    EXPECT_NEAR(2.0f, child.QueryComponent<Transform>()->GetPosition().x, 1e-5f);
}
} // namespace
