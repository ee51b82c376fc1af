// Sampling: every bound curve is evaluated for each state that animates it,
// the weights are combined by layer (higher layers take up to the whole
// weight, lower ones share what is left, always renormalised to 1) and the
// result is written into the target; additive states are laid on top of the
// transform channels, and the animated transforms are told they moved.

#include <algorithm>
#include <vector>

#include "Runtime/Animation/Animation.h"
#include "Runtime/BaseClasses/Transform.h"

namespace
{
const float kWeightEpsilon = 0.0001f;

bool CompareAnimationStates(const AnimationState* a, const AnimationState* b)
{
    if (a->GetLayer() != b->GetLayer())
        return a->GetLayer() > b->GetLayer();
    return a->GetName() > b->GetName();
}

bool Contributes(const AnimationState& state, int blendMode)
{
    return state.GetClip() != nullptr && state.GetEnabled() && state.GetWeight() > kWeightEpsilon &&
           state.GetBlendMode() == blendMode;
}

// Scratch arrays on the stack for small sizes, on the heap beyond.
template <class T, size_t kInline>
class ScratchArray
{
public:
    explicit ScratchArray(size_t count)
    {
        if (count > kInline)
        {
            m_Heap.resize(count);
            m_Data = m_Heap.data();
        }
        else
        {
            m_Data = m_Inline;
        }
    }
    T& operator[](size_t i) { return m_Data[i]; }

private:
    T m_Inline[kInline];
    std::vector<T> m_Heap;
    T* m_Data;
};

// Weights of one target over states[0..count): contributing[i] tells which
// take part. The states are in layer order; a contributing state opens a new
// group when its layer differs from that of the contributing state before it.
// Comparing with the state just before it in the list instead would fold a
// lower layer into the higher one whenever a state of the lower layer that
// does not take part (disabled, weightless, or without a curve for this
// target) sorts ahead of it, so the blend would hang on state names.
template <class IsContributing>
void CalculateBlendWeights(AnimationState* const* states, int count, IsContributing contributing, float* weights)
{
    ScratchArray<float, 64> totals{size_t(count)};
    ScratchArray<int, 64> groups{size_t(count)};
    int group = -1;
    int groupLayer = 0;
    for (int i = 0; i < count; ++i)
    {
        if (!contributing(i))
        {
            weights[i] = 0.0f;
            groups[size_t(i)] = -1;
            continue;
        }
        const int layer = states[i]->GetLayer();
        if (group < 0 || layer != groupLayer)
        {
            ++group;
            totals[size_t(group)] = 0.0f;
            groupLayer = layer;
        }
        groups[size_t(i)] = group;
        weights[i] = states[i]->GetWeight();
        totals[size_t(group)] += weights[i];
    }
    // The group scales reuse the totals' storage.
    float remaining = 1.0f;
    for (int g = 0; g <= group; ++g)
    {
        const float total = totals[size_t(g)];
        totals[size_t(g)] = remaining * (total > 1.0f ? 1.0f / total : 1.0f);
        remaining *= 1.0f - total;
        if (!(remaining > 0.0f))
            remaining = 0.0f;
    }
    float sum = 0.0f;
    for (int i = 0; i < count; ++i)
    {
        if (groups[size_t(i)] >= 0)
            weights[i] *= totals[size_t(groups[size_t(i)])];
        sum += weights[i];
    }
    const float scale = sum > kWeightEpsilon ? 1.0f / sum : 0.0f;
    for (int i = 0; i < count; ++i)
        weights[i] *= scale;
}

// Writes float and bool fields and tells their owners once per run of
// writes to one component.
class FieldWriteNotifier
{
public:
    void Wrote(Object* component)
    {
        if (m_Last != nullptr && m_Last != component)
            m_Last->Awake(kDefaultAwakeFromLoad);
        m_Last = component;
    }
    ~FieldWriteNotifier()
    {
        if (m_Last != nullptr)
            m_Last->Awake(kDefaultAwakeFromLoad);
    }

private:
    Object* m_Last = nullptr;
};

// The blend of one bound curve over states with their weights.
void BlendCurve(const BoundCurve& bound, int index, AnimationState* const* states, int count, const float* weights,
                const std::vector<MaterialSlot>& slots, FieldWriteNotifier& notifier)
{
    const int kind = BindKindOf(bound.kind);
    switch (kind)
    {
        case kBindRotation:
        {
            Quaternionf sum(0.0f, 0.0f, 0.0f, 0.0f);
            for (int i = 0; i < count; ++i)
            {
                if (weights[i] == 0.0f)
                    continue;
                AnimationCurveQuat* curve = static_cast<AnimationCurveQuat*>(states[i]->GetCurves()[index]);
                Quaternionf q = curve->EvaluateClamp(states[i]->GetWrappedTime());
                if (Dot(q, sum) < 0.0f)
                    q = -q;
                sum = sum + q * weights[i];
            }
            *static_cast<Quaternionf*>(bound.target) = Quaternionf::NormalizeOrIdentity(sum);
            break;
        }
        case kBindPosition:
        case kBindScale:
        {
            Vector3f sum(0.0f, 0.0f, 0.0f);
            for (int i = 0; i < count; ++i)
            {
                if (weights[i] == 0.0f)
                    continue;
                AnimationCurveVec3* curve = static_cast<AnimationCurveVec3*>(states[i]->GetCurves()[index]);
                sum = sum + curve->EvaluateClamp(states[i]->GetWrappedTime()) * weights[i];
            }
            *static_cast<Vector3f*>(bound.target) = sum;
            if (kind == kBindScale)
                static_cast<Transform*>(bound.component)->ReclassifyLocalScale();
            break;
        }
        default:
        {
            float sum = 0.0f;
            for (int i = 0; i < count; ++i)
            {
                if (weights[i] == 0.0f)
                    continue;
                AnimationCurve* curve = static_cast<AnimationCurve*>(states[i]->GetCurves()[index]);
                sum += curve->EvaluateClamp(states[i]->GetWrappedTime()) * weights[i];
            }
            if (kind >= kBindMaterialFloat)
            {
                WriteMaterialValue(slots[reinterpret_cast<uintptr_t>(bound.target)], bound.kind, sum);
                break;
            }
            if (WriteFieldValue(bound, sum))
                notifier.Wrote(bound.component);
            break;
        }
    }
}
} // namespace

void Animation::SortStates()
{
    std::sort(m_AnimationStates.begin(), m_AnimationStates.end(), &CompareAnimationStates);
}

void Animation::SampleInternal()
{
    if (m_DirtyMask & kRebindDirtyMask)
        RebuildBindings();
    if (m_DirtyMask & kResortDirtyMask)
    {
        SortStates();
        m_DirtyMask &= ~uint32_t(kResortDirtyMask);
        m_ActiveStateCount = 0;
    }
    if (m_BoundCurves.empty())
        return;
    if (UpdateActiveStateMasks())
    {
        if (m_ActiveStateCount > 0)
            BlendFast();
    }
    else
    {
        BlendGeneric();
    }
    ApplyAdditiveStates();
    NotifyAnimatedTransforms();
}

bool Animation::UpdateActiveStateMasks()
{
    AnimationState* active[kMaxActiveStates];
    int count = 0;
    for (size_t i = 0; i < m_AnimationStates.size(); ++i)
    {
        AnimationState* state = m_AnimationStates[i];
        if (count == kMaxActiveStates)
        {
            // More states to look at than the cache holds: the general path.
            m_ActiveStateCount = 0;
            return false;
        }
        if (Contributes(*state, kBlend) && state->GetCurves() != nullptr)
            active[count++] = state;
    }
    bool same = count == m_ActiveStateCount;
    for (int i = 0; same && i < count; ++i)
        same = active[i] == m_ActiveStates[i];
    if (same)
        return true;
    std::copy(active, active + count, m_ActiveStates);
    m_ActiveStateCount = count;
    for (size_t b = 0; b < m_BoundCurves.size(); ++b)
    {
        uint32_t mask = 0;
        for (int i = 0; i < count; ++i)
            if (active[i]->GetCurves()[b] != nullptr)
                mask |= 1u << i;
        m_BoundCurves[b].stateMask = mask;
    }
    return true;
}

void Animation::BlendFast()
{
    float weights[kMaxActiveStates];
    uint32_t previousMask = 0;
    FieldWriteNotifier notifier;
    for (size_t b = 0; b < m_BoundCurves.size(); ++b)
    {
        const BoundCurve& bound = m_BoundCurves[b];
        const uint32_t mask = bound.stateMask;
        if (mask == 0)
            continue;
        if (mask != previousMask)
        {
            CalculateBlendWeights(m_ActiveStates, m_ActiveStateCount, [mask](int i) { return (mask >> i) & 1u; },
                                  weights);
            previousMask = mask;
        }
        BlendCurve(bound, int(b), m_ActiveStates, m_ActiveStateCount, weights, m_MaterialSlots, notifier);
    }
}

void Animation::BlendGeneric()
{
    const int count = int(m_AnimationStates.size());
    AnimationState* const* states = m_AnimationStates.data();
    ScratchArray<float, 256> weights{size_t(count)};
    FieldWriteNotifier notifier;
    for (size_t b = 0; b < m_BoundCurves.size(); ++b)
    {
        bool any = false;
        auto contributing = [&](int i) {
            const bool yes = Contributes(*states[i], kBlend) && states[i]->GetCurves() != nullptr &&
                             states[i]->GetCurves()[b] != nullptr;
            any = any || yes;
            return yes;
        };
        CalculateBlendWeights(states, count, contributing, &weights[0]);
        if (any)
            BlendCurve(m_BoundCurves[b], int(b), states, count, &weights[0], m_MaterialSlots, notifier);
    }
}

void Animation::ApplyAdditiveStates()
{
    std::vector<AnimationState*> additive;
    for (AnimationState* state : m_AnimationStates)
        if (Contributes(*state, kAdditive) && state->GetCurves() != nullptr)
            additive.push_back(state);
    if (additive.empty())
        return;
    for (size_t b = 0; b < m_BoundCurves.size(); ++b)
    {
        const BoundCurve& bound = m_BoundCurves[b];
        const int kind = BindKindOf(bound.kind);
        if (kind < kBindRotation || kind > kBindScale)
            continue;
        bool applied = false;
        if (kind == kBindRotation)
        {
            Quaternionf result = *static_cast<Quaternionf*>(bound.target);
            for (AnimationState* state : additive)
            {
                AnimationCurveQuat* curve = static_cast<AnimationCurveQuat*>(state->GetCurves()[b]);
                if (curve == nullptr)
                    continue;
                const float w = std::min(std::max(state->GetWeight(), 0.0f), 1.0f);
                const Quaternionf delta =
                    Quaternionf::Conjugate(curve->GetKey(0).value) * curve->EvaluateClamp(state->GetWrappedTime());
                result = result * Lerp(Quaternionf::identity, delta, w);
                applied = true;
            }
            if (applied)
                *static_cast<Quaternionf*>(bound.target) = Quaternionf::NormalizeOrIdentity(result);
        }
        else
        {
            Vector3f& value = *static_cast<Vector3f*>(bound.target);
            for (AnimationState* state : additive)
            {
                AnimationCurveVec3* curve = static_cast<AnimationCurveVec3*>(state->GetCurves()[b]);
                if (curve == nullptr)
                    continue;
                const float w = std::min(std::max(state->GetWeight(), 0.0f), 1.0f);
                value = value + (curve->EvaluateClamp(state->GetWrappedTime()) - curve->GetKey(0).value) * w;
                applied = true;
            }
            if (applied && kind == kBindScale)
                static_cast<Transform*>(bound.component)->ReclassifyLocalScale();
        }
    }
}

void Animation::NotifyAnimatedTransforms()
{
    const int mask = m_AnimatedChannels | (m_AnimatePhysics ? kAnimatedChanged : 0);
    for (Transform* transform : m_AnimatedTransforms)
        transform->SendTransformChanged(mask);
}
