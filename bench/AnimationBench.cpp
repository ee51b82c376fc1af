// One pose of a 30-bone chain (advance, sample, blend, notify) while two
// clips with a rotation and a position curve per bone cross-fade on one
// layer, against the baseline: a plain loop that lerps and normalises the
// same number of vectors and quaternions (two per bone per clip).
//
// Per bone, the figure to set beside a published compressed-animation
// decoder's 3.9 microseconds for a 71-bone pose (0.055 per bone) is the
// pose time divided by 30.

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/NotificationManager.h"
#include "Runtime/GameCode/DestroyObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Startup/EngineClassRegistration.h"

namespace
{
const int kBones = 30;
// Eleven keys make ten equal segments of 0.1 s over a clip of one second.
const int kKeys = 11;

// Registers the classes before producing the two managers, which are objects of those classes. The
// flag makes later calls do nothing, so the managers in the table are not replaced between
// benchmarks.
void EnsureEngine()
{
    static bool ready = false;
    if (ready)
        return;
    ready = true;
    InitializeEngineClassRegistry();
    InitializeEngineClassCallbacks();
    GetGlobalManagerTable().managers[kTimeManagerSlot] = Object::Produce<TimeManager>();
    GetGlobalManagerTable().managers[kNotificationManagerSlot] = Object::Produce<NotificationManager>();
}

// Gives the path from below the root down to the bone, the root's own name left out: bone 2 is
// "Bone0/Bone1/Bone2". It must match the names and nesting that the pose benchmark builds, since
// the curves find their bones by it.
std::string BonePath(int bone)
{
    std::string path;
    for (int i = 0; i <= bone; ++i)
        path += (i == 0 ? "" : "/") + std::string("Bone") + std::to_string(i);
    return path;
}

// Builds a looping clip of one second whose motion is shifted by phase, so that two clips differ
// at the same time. The caller deletes it.
AnimationClip* MakeClip(const char* name, float phase)
{
    AnimationClip* clip = Object::Produce<AnimationClip>();
    clip->SetName(name);
    clip->SetWrapMode(kWrapLoop);
    for (int bone = 0; bone < kBones; ++bone)
    {
        KeyframeTpl<Quaternionf> rotations[kKeys];
        KeyframeTpl<Vector3f> positions[kKeys];
        for (int k = 0; k < kKeys; ++k)
        {
            const float t = float(k) / float(kKeys - 1);
            // One whole sine period over the clip, so the first and last keys agree and the loop
            // has no jump. The angle stays within -0.5 to 0.5, and (0, sin, 0, cos) of it is a
            // unit quaternion about Y.
            const float angle = std::sin(6.2831853f * t + phase + 0.1f * float(bone)) * 0.5f;
            rotations[k].time = positions[k].time = t;
            rotations[k].value = Quaternionf(0.0f, std::sin(angle), 0.0f, std::cos(angle));
            // Zero slopes on both sides make each curve flat at its keys, easing between them
            // instead of running straight.
            rotations[k].inSlope = rotations[k].outSlope = Quaternionf(0, 0, 0, 0);
            positions[k].value = Vector3f(0.0f, 1.0f + 0.1f * angle, 0.0f);
            positions[k].inSlope = positions[k].outSlope = Vector3f(0, 0, 0);
        }
        clip->GetRotationCurves().emplace_back();
        clip->GetRotationCurves().back().path = BonePath(bone);
        clip->GetRotationCurves().back().curve.Assign(rotations, rotations + kKeys);
        clip->GetPositionCurves().emplace_back();
        clip->GetPositionCurves().back().path = BonePath(bone);
        clip->GetPositionCurves().back().curve.Assign(positions, positions + kKeys);
    }
    clip->Awake(kDefaultAwakeFromLoad);
    return clip;
}

// Builds its own hierarchy and clips on each call and deletes them at the end, because the library
// may call the function several times while it settles on an iteration count.
void BM_AnimationPoseCrossFading(benchmark::State& state)
{
    EnsureEngine();
    GameObject* root = NewGameObjectWithComponents("Root", "Transform", nullptr);
    GameObject* parent = root;
    for (int bone = 0; bone < kBones; ++bone)
    {
        GameObject* child = NewGameObjectWithComponents("Bone" + std::to_string(bone), "Transform", nullptr);
        child->QueryComponent<Transform>()->SetParent(parent->QueryComponent<Transform>(), Transform::kLocalValuesStay);
        parent = child;
    }
    AnimationClip* walk = MakeClip("Walk", 0.0f);
    AnimationClip* run = MakeClip("Run", 1.5f);
    Animation* animation =
        static_cast<Animation*>(AddComponentToGameObject(*root, Animation::kClassID, nullptr, nullptr));
    animation->SetPlayAutomatically(false);
    animation->SetClips(Animation::Animations{PPtr<AnimationClip>(walk), PPtr<AnimationClip>(run)});
    // Gives the first cross-fade, to "Run" at frame 0, a playing clip to fade from.
    animation->Play("Walk", kStopSameLayer);
    double now = 0.0;
    // Chooses the fades: to "Run" at frame 0, to "Walk" at 60, to "Run" again at 120. Each lasts
    // 30 of the 60 frames before the next.
    int frame = 0;
    for (auto _ : state)
    {
        // A 0.5 s cross-fade every second: both clips contribute half the time.
        if (frame % 60 == 0)
            animation->CrossFade(frame % 120 == 0 ? "Run" : "Walk", 0.5f, kStopSameLayer);
        ++frame;
        // The time is simulated, 1/60 s a frame, so the share of frames spent fading does not
        // depend on the machine's speed.
        now += 1.0 / 60.0;
        animation->UpdateAnimation(now);
    }
    state.SetItemsProcessed(state.iterations());
    // The root goes before the clips, so that its Animation is gone when the clips it refers to
    // are deleted.
    DestroyObjectImmediate(root);
    DeleteObject(walk);
    DeleteObject(run);
}
BENCHMARK(BM_AnimationPoseCrossFading)->Unit(benchmark::kMicrosecond);

// The baseline: per bone and clip one vector lerp and one normalised
// quaternion lerp between neighbouring keys, then the two clips' results
// mixed and normalised.
void BM_PlainLerpAndNormaliseBaseline(benchmark::State& state)
{
    // One flat array of 30 x 2 x 11 = 660 keys, ordered by bone, then clip, then key.
    std::vector<Quaternionf> rotations(size_t(kBones) * 2 * kKeys);
    std::vector<Vector3f> positions(size_t(kBones) * 2 * kKeys);
    for (size_t i = 0; i < rotations.size(); ++i)
    {
        const float angle = 0.01f * float(i);
        rotations[i] = Quaternionf(0.0f, std::sin(angle), 0.0f, std::cos(angle));
        positions[i] = Vector3f(0.0f, 1.0f + angle, 0.0f);
    }
    std::vector<Quaternionf> poseRotations(kBones);
    std::vector<Vector3f> posePositions(kBones);
    float t = 0.0f;
    for (auto _ : state)
    {
        t += 1.0f / 60.0f;
        if (t >= 1.0f)
            t -= 1.0f;
        // With t kept below 1, key is at most 9 and key + 1 is still inside the clip's 11 keys.
        // For t = 0.25, scaled is 2.5, so key is 2 and s is 0.5.
        const float scaled = t * float(kKeys - 1);
        const int key = int(scaled);
        const float s = scaled - float(key);
        for (int bone = 0; bone < kBones; ++bone)
        {
            Quaternionf q[2];
            Vector3f p[2];
            for (int clip = 0; clip < 2; ++clip)
            {
                // Bone 1, clip 1, key 2 gives (1 * 2 + 1) * 11 + 2 = 35.
                const size_t base = (size_t(bone) * 2 + size_t(clip)) * kKeys + size_t(key);
                q[clip] = Lerp(rotations[base], rotations[base + 1], s);
                p[clip] = positions[base] + (positions[base + 1] - positions[base]) * s;
            }
            // Mixing two different unit quaternions half and half gives one shorter than unit
            // length, so the result is normalised; the positions need no such step.
            poseRotations[size_t(bone)] = Quaternionf::NormalizeOrIdentity(q[0] * 0.5f + q[1] * 0.5f);
            posePositions[size_t(bone)] = p[0] * 0.5f + p[1] * 0.5f;
        }
        // Both results are handed to the library, so the compiler has to carry out the writes to
        // them.
        benchmark::DoNotOptimize(poseRotations.data());
        benchmark::DoNotOptimize(posePositions.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PlainLerpAndNormaliseBaseline)->Unit(benchmark::kMicrosecond);
} // namespace
