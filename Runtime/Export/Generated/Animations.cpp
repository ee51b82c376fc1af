// Internal-call bodies of the scripts' AnimationCurve: each managed curve owns
// one native float curve, whose pointer is the managed object's only field.

#include "Runtime/Export/Generated/Animations.h"

#include <atomic>

#include "Runtime/Animation/AnimationCurve.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoObjectBridge.h"

namespace
{
std::atomic<int> gLiveScriptCurves(0);

// The handle layout: the native pointer is the first field after the
// runtime's object header. Its offset is read from the loaded class once.
int CurvePointerOffset()
{
    static const int offset = [] {
        const int kHeaderSize = 16;
        MonoManager* manager = MonoManagerInstanceIfExists();
        MonoClass* klass = manager != nullptr ? manager->GetCommonClasses().animationCurve : nullptr;
        MonoClassField* field = klass != nullptr ? mono_class_get_field_from_name(klass, "m_Ptr") : nullptr;
        return field != nullptr ? int(mono_field_get_offset(field)) : kHeaderSize;
    }();
    return offset;
}

AnimationCurve*& CurvePointer(MonoObject* self)
{
    return *reinterpret_cast<AnimationCurve**>(reinterpret_cast<char*>(self) + CurvePointerOffset());
}

// The curve behind `this`; records a NullReferenceException when there is none.
AnimationCurve* CurveOrRecord(MonoObject* self)
{
    AnimationCurve* curve = self != nullptr ? CurvePointer(self) : nullptr;
    if (curve == nullptr)
        RecordNullReferenceException();
    return curve;
}

bool IndexOrRecord(const AnimationCurve& curve, int index)
{
    if (index >= 0 && index < curve.GetKeyCount())
        return true;
    RecordIndexOutOfRangeException("%s", "");
    return false;
}

void CopyKeysIn(AnimationCurve& curve, MonoArray* keys)
{
    const int count = ManagedArrayLengthOrZero(keys);
    if (count == 0)
    {
        curve.Assign(nullptr, nullptr);
        return;
    }
    const Keyframe* first = reinterpret_cast<const Keyframe*>(mono_array_addr_with_size(keys, sizeof(Keyframe), 0));
    curve.Assign(first, first + count);
    curve.SortKeysByTime();
}
} // namespace

int LiveScriptAnimationCurveCount()
{
    return gLiveScriptCurves.load();
}

AnimationCurve* NativeCurveOfManagedCurve(MonoObject* managedCurve)
{
    return managedCurve != nullptr ? CurvePointer(managedCurve) : nullptr;
}

extern "C" void AnimationCurve_CUSTOM_Init(MonoObject* self, MonoArray* keys)
{
    if (self == nullptr)
        return RecordNullReferenceException();
    AnimationCurve*& pointer = CurvePointer(self);
    if (pointer == nullptr)
    {
        pointer = new AnimationCurve();
        ++gLiveScriptCurves;
    }
    if (keys != nullptr)
        CopyKeysIn(*pointer, keys);
}

// Runs on the finalizer thread: frees only this object's own curve.
extern "C" void AnimationCurve_CUSTOM_Cleanup(MonoObject* self)
{
    if (self == nullptr)
        return;
    AnimationCurve*& pointer = CurvePointer(self);
    if (pointer == nullptr)
        return;
    delete pointer;
    pointer = nullptr;
    --gLiveScriptCurves;
}

extern "C" float AnimationCurve_CUSTOM_Evaluate(MonoObject* self, float time)
{
    AnimationCurve* curve = CurveOrRecord(self);
    return curve != nullptr ? curve->Evaluate(time) : 0.0f;
}

extern "C" void AnimationCurve_CUSTOM_SetKeys(MonoObject* self, MonoArray* keys)
{
    if (AnimationCurve* curve = CurveOrRecord(self))
        CopyKeysIn(*curve, keys);
}

extern "C" MonoArray* AnimationCurve_CUSTOM_GetKeys(MonoObject* self)
{
    AnimationCurve* curve = CurveOrRecord(self);
    if (curve == nullptr)
        return nullptr;
    MonoManager* manager = MonoManagerInstanceIfExists();
    MonoClass* keyframe = manager != nullptr ? manager->GetCommonClasses().keyframe : nullptr;
    if (keyframe == nullptr)
        return nullptr;
    return CreateManagedArrayFromBuffer(curve->GetKeys().data(), curve->GetKeyCount(), keyframe);
}

extern "C" int AnimationCurve_CUSTOM_get_length(MonoObject* self)
{
    AnimationCurve* curve = CurveOrRecord(self);
    return curve != nullptr ? curve->GetKeyCount() : 0;
}

extern "C" int AnimationCurve_CUSTOM_AddKey(MonoObject* self, float time, float value)
{
    AnimationCurve* curve = CurveOrRecord(self);
    return curve != nullptr ? curve->AddKeyAndSmooth(time, value) : -1;
}

extern "C" int AnimationCurve_CUSTOM_INTERNAL_CALL_AddKey_Internal(MonoObject* self, const Keyframe* key)
{
    AnimationCurve* curve = CurveOrRecord(self);
    if (curve == nullptr || key == nullptr)
        return -1;
    return curve->AddKey(*key);
}

extern "C" int AnimationCurve_CUSTOM_INTERNAL_CALL_MoveKey(MonoObject* self, int index, const Keyframe* key)
{
    AnimationCurve* curve = CurveOrRecord(self);
    if (curve == nullptr || key == nullptr || !IndexOrRecord(*curve, index))
        return -1;
    return curve->MoveKey(index, *key);
}

extern "C" void AnimationCurve_CUSTOM_RemoveKey(MonoObject* self, int index)
{
    AnimationCurve* curve = CurveOrRecord(self);
    if (curve != nullptr && IndexOrRecord(*curve, index))
        curve->RemoveKeys(index, index + 1);
}

// The managed Keyframe as a plain C record (a curve key is a C++ template).
struct ScriptKeyframe
{
    float time;
    float value;
    float inSlope;
    float outSlope;
};
static_assert(sizeof(ScriptKeyframe) == sizeof(Keyframe), "keys cross as 16-byte records");

extern "C" ScriptKeyframe AnimationCurve_CUSTOM_GetKey_Internal(MonoObject* self, int index)
{
    ScriptKeyframe result = {0.0f, 0.0f, 0.0f, 0.0f};
    AnimationCurve* curve = CurveOrRecord(self);
    if (curve == nullptr || !IndexOrRecord(*curve, index))
        return result;
    const Keyframe& key = curve->GetKey(index);
    result = {key.time, key.value, key.inSlope, key.outSlope};
    return result;
}

extern "C" void AnimationCurve_CUSTOM_SmoothTangents(MonoObject* self, int index, float weight)
{
    AnimationCurve* curve = CurveOrRecord(self);
    if (curve != nullptr && IndexOrRecord(*curve, index))
        curve->RecalculateSplineSlope(index, weight);
}

extern "C" int AnimationCurve_CUSTOM_get_preWrapMode(MonoObject* self)
{
    AnimationCurve* curve = CurveOrRecord(self);
    return curve != nullptr ? curve->GetPreInfinity() : 0;
}

extern "C" void AnimationCurve_CUSTOM_set_preWrapMode(MonoObject* self, int mode)
{
    if (AnimationCurve* curve = CurveOrRecord(self))
        curve->SetPreInfinity(mode);
}

extern "C" int AnimationCurve_CUSTOM_get_postWrapMode(MonoObject* self)
{
    AnimationCurve* curve = CurveOrRecord(self);
    return curve != nullptr ? curve->GetPostInfinity() : 0;
}

extern "C" void AnimationCurve_CUSTOM_set_postWrapMode(MonoObject* self, int mode)
{
    if (AnimationCurve* curve = CurveOrRecord(self))
        curve->SetPostInfinity(mode);
}

// The registration entries of the bodies above (written from the manifest).
#include "Runtime/Export/Generated/Animations.entries.inc"
