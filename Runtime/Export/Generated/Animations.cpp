// Internal-call bodies of the scripts' animation classes: Animation,
// AnimationState, AnimationClip, AnimationCurve and AnimationEvent. Each
// managed curve owns one native float curve, whose pointer is the managed
// object's only field; a state wrapper holds its state's address; an event
// holds its record's address and whether it owns the record.

#include "Runtime/Export/Generated/Animations.h"

#include <atomic>

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationCurve.h"
#include "Runtime/Animation/AnimationEvent.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoObjectBridge.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// Counts the native curves that Init made and Cleanup has not yet freed. It is atomic because the
// frees happen on the finalizer thread while scripts may be creating curves on another.
std::atomic<int> gLiveScriptCurves(0);

// The handle layout: the native pointer is the first field after the
// runtime's object header. Its offset is read from the loaded class once.
int CurvePointerOffset()
{
    // The static is set on the first call and keeps what that call found. If the manager, the
    // class or the field is absent then, the header size of 16 stays the answer for good, so the
    // engine classes should be loaded before the first curve is touched. The runtime's offset
    // already counts the object header, so it is added to the object's address as it is.
    static const int offset = [] {
        const int kHeaderSize = 16;
        MonoManager* manager = MonoManagerInstanceIfExists();
        MonoClass* klass = manager != nullptr ? manager->GetCommonClasses().animationCurve : nullptr;
        MonoClassField* field = klass != nullptr ? mono_class_get_field_from_name(klass, "m_Ptr") : nullptr;
        return field != nullptr ? int(mono_field_get_offset(field)) : kHeaderSize;
    }();
    return offset;
}

// Returns a reference to the managed field itself, so Init and Cleanup can store through it as
// well as read. It makes no null test: the object must exist.
AnimationCurve*& CurvePointer(MonoObject* self)
{
    return *reinterpret_cast<AnimationCurve**>(reinterpret_cast<char*>(self) + CurvePointerOffset());
}

// The curve behind `this`; records a NullReferenceException when there is none.
AnimationCurve* CurveOrRecord(MonoObject* self)
{
    // Recording the exception returns here instead of unwinding, so callers have to test the
    // result and hand back a plain default such as 0, -1 or null.
    AnimationCurve* curve = self != nullptr ? CurvePointer(self) : nullptr;
    if (curve == nullptr)
        RecordNullReferenceException();
    return curve;
}

// Valid indices run from 0 to the key count less one: with three keys 0, 1 and 2 pass, while -1
// and 3 are recorded as errors. An empty curve has no valid index. Callers test this last, since
// it needs a curve to refer to.
bool IndexOrRecord(const AnimationCurve& curve, int index)
{
    if (index >= 0 && index < curve.GetKeyCount())
        return true;
    RecordIndexOutOfRangeException("%s", "");
    return false;
}

// Replaces all the curve's keys with the array's. The managed elements are read in place as native
// Keyframe records, which works only while both have the same layout; the size is asserted further
// down.
void CopyKeysIn(AnimationCurve& curve, MonoArray* keys)
{
    const int count = ManagedArrayLengthOrZero(keys);
    // An empty array has no element 0 whose address could be taken, so clearing the curve is a
    // separate path.
    if (count == 0)
    {
        curve.Assign(nullptr, nullptr);
        return;
    }
    const Keyframe* first = reinterpret_cast<const Keyframe*>(mono_array_addr_with_size(keys, sizeof(Keyframe), 0));
    curve.Assign(first, first + count);
    // Scripts may pass keys in any order, so they are sorted after the copy: times 2, 0, 1 end up
    // as 0, 1, 2. The managed array itself is left as it was.
    curve.SortKeysByTime();
}
} // namespace

int LiveScriptAnimationCurveCount()
{
    // A snapshot: the finalizer thread may lower the count right after it is read.
    return gLiveScriptCurves.load();
}

// Lends the native curve without giving it away: the managed object still owns it, and its
// finalizer deletes it. Code that keeps the curve beyond the call must copy it. A null object
// gives null and, unlike CurveOrRecord, no exception is recorded.
AnimationCurve* NativeCurveOfManagedCurve(MonoObject* managedCurve)
{
    return managedCurve != nullptr ? CurvePointer(managedCurve) : nullptr;
}

extern "C" void AnimationCurve_CUSTOM_Init(MonoObject* self, MonoArray* keys)
{
    if (self == nullptr)
        return RecordNullReferenceException();
    AnimationCurve*& pointer = CurvePointer(self);
    // A second Init on the same object reuses its curve, so the first one is not leaked and the
    // live count rises only once per curve.
    if (pointer == nullptr)
    {
        pointer = new AnimationCurve();
        ++gLiveScriptCurves;
    }
    // Null and empty arrays differ here: null leaves the keys alone, so a new curve stays as
    // constructed, while an empty array clears them.
    if (keys != nullptr)
        CopyKeysIn(*pointer, keys);
}

// Runs on the finalizer thread: frees only this object's own curve.
extern "C" void AnimationCurve_CUSTOM_Cleanup(MonoObject* self)
{
    if (self == nullptr)
        return;
    // The field is cleared after the delete, so a second Cleanup finds null and neither frees
    // again nor lowers the count again. An object whose Init never ran also stops here.
    AnimationCurve*& pointer = CurvePointer(self);
    if (pointer == nullptr)
        return;
    delete pointer;
    pointer = nullptr;
    --gLiveScriptCurves;
}

extern "C" float AnimationCurve_CUSTOM_Evaluate(MonoObject* self, float time)
{
    // The pattern of the curve bodies below: fetch the curve or record the error, then return a
    // neutral value. The 0 returned for a missing curve is a filler that comes with the recorded
    // exception, not an evaluated result.
    AnimationCurve* curve = CurveOrRecord(self);
    return curve != nullptr ? curve->Evaluate(time) : 0.0f;
}

extern "C" void AnimationCurve_CUSTOM_SetKeys(MonoObject* self, MonoArray* keys)
{
    // Unlike Init, this passes the array on without a null test of its own; a length of zero
    // empties the curve.
    if (AnimationCurve* curve = CurveOrRecord(self))
        CopyKeysIn(*curve, keys);
}

extern "C" MonoArray* AnimationCurve_CUSTOM_GetKeys(MonoObject* self)
{
    AnimationCurve* curve = CurveOrRecord(self);
    if (curve == nullptr)
        return nullptr;
    MonoManager* manager = MonoManagerInstanceIfExists();
    // The element class is needed to build the managed array. Without it the result is null, and
    // no exception is recorded for that case.
    MonoClass* keyframe = manager != nullptr ? manager->GetCommonClasses().keyframe : nullptr;
    if (keyframe == nullptr)
        return nullptr;
    // The script gets a new array filled from the curve's key buffer, so changing its elements
    // does not touch the curve until the array is passed back through SetKeys.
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
    // Takes only a time and a value, leaving the slopes to AddKeyAndSmooth; AddKey_Internal below
    // passes a whole key with the slopes the script chose. Here -1 stands for a missing curve.
    return curve != nullptr ? curve->AddKeyAndSmooth(time, value) : -1;
}

extern "C" int AnimationCurve_CUSTOM_INTERNAL_CALL_AddKey_Internal(MonoObject* self, const Keyframe* key)
{
    AnimationCurve* curve = CurveOrRecord(self);
    // A missing curve has already been recorded by CurveOrRecord; a null key just gives -1 with
    // nothing recorded.
    if (curve == nullptr || key == nullptr)
        return -1;
    return curve->AddKey(*key);
}

extern "C" int AnimationCurve_CUSTOM_INTERNAL_CALL_MoveKey(MonoObject* self, int index, const Keyframe* key)
{
    AnimationCurve* curve = CurveOrRecord(self);
    // The order of the tests matters: the curve is proved to exist before it is dereferenced for
    // the index check, and a null key ends the chain before the index is looked at. Only a missing
    // curve or a bad index records an exception.
    if (curve == nullptr || key == nullptr || !IndexOrRecord(*curve, index))
        return -1;
    return curve->MoveKey(index, *key);
}

extern "C" void AnimationCurve_CUSTOM_RemoveKey(MonoObject* self, int index)
{
    AnimationCurve* curve = CurveOrRecord(self);
    // RemoveKeys takes a half-open range, so index 2 becomes 2 to 3 and removes just the key at 2.
    if (curve != nullptr && IndexOrRecord(*curve, index))
        curve->RemoveKeys(index, index + 1);
}

// The managed Keyframe as a plain C record (a curve key is a C++ template).
struct ScriptKeyframe
{
    // GetKey_Internal returns this record by value to managed code, so the order and types of
    // these four floats are part of the call's binary interface and must match the managed struct.
    float time;
    float value;
    float inSlope;
    float outSlope;
};
// Four 4-byte floats make 16 bytes. The assert compares sizes only, so swapping two fields would
// still compile and has to be avoided by hand.
static_assert(sizeof(ScriptKeyframe) == sizeof(Keyframe), "keys cross as 16-byte records");

extern "C" ScriptKeyframe AnimationCurve_CUSTOM_GetKey_Internal(MonoObject* self, int index)
{
    // The result starts as zeros because a struct has to be returned even after an error has been
    // recorded.
    ScriptKeyframe result = {0.0f, 0.0f, 0.0f, 0.0f};
    AnimationCurve* curve = CurveOrRecord(self);
    if (curve == nullptr || !IndexOrRecord(*curve, index))
        return result;
    const Keyframe& key = curve->GetKey(index);
    // Copied field by field, so this step relies on the names and not on the two structs sharing a
    // layout.
    result = {key.time, key.value, key.inSlope, key.outSlope};
    return result;
}

extern "C" void AnimationCurve_CUSTOM_SmoothTangents(MonoObject* self, int index, float weight)
{
    AnimationCurve* curve = CurveOrRecord(self);
    // The index is checked first, so the weight has no effect when the key does not exist.
    if (curve != nullptr && IndexOrRecord(*curve, index))
        curve->RecalculateSplineSlope(index, weight);
}

extern "C" int AnimationCurve_CUSTOM_get_preWrapMode(MonoObject* self)
{
    AnimationCurve* curve = CurveOrRecord(self);
    // The mode crosses as a plain integer in both directions, with no range check in these wrap
    // mode bodies.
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

// ---------------------------------------------------------------------------
// Shared conversions of the animation classes.

namespace
{
// The fallback offset of a wrapper's first field, used when the runtime's own layout cannot be
// asked.
const int kManagedHeaderSize = 16;

// The byte offset of an instance field of a loaded engine class (the
// runtime's own layout); the given default when the class is not loaded.
int FieldOffsetOf(MonoClass* klass, const char* name, int fallback)
{
    // Both the class and the field may be missing, and either case gives the fallback. An offset
    // from the runtime is measured from the start of the object, header included, so FieldAt can
    // add it directly.
    MonoClassField* field = klass != nullptr ? mono_class_get_field_from_name(klass, name) : nullptr;
    return field != nullptr ? int(mono_field_get_offset(field)) : fallback;
}

// Null when no MonoManager exists, so callers can fall back instead of dereferencing a missing
// manager. The pointer refers to the manager's own cache and is not to be freed.
const EngineClassCache* CommonClasses()
{
    MonoManager* manager = MonoManagerInstanceIfExists();
    return manager != nullptr ? &manager->GetCommonClasses() : nullptr;
}

MonoClass* StateClass()
{
    const EngineClassCache* classes = CommonClasses();
    return classes != nullptr ? classes->animationState : nullptr;
}

int StatePointerOffset()
{
    // Looked up once and then kept, fallback included, as for the curve pointer's offset.
    static const int offset = FieldOffsetOf(StateClass(), "m_NativePtr", kManagedHeaderSize);
    return offset;
}

struct EventLayout
{
    // Byte offset of the field that holds the address of the native AnimationEvent.
    int pointer;
    // Byte offset of a 32-bit flag: 1 means the script's object made the record and may change and
    // free it; other values mean the record belongs elsewhere.
    int owned;
};

const EventLayout& EventFieldLayout()
{
    static const EventLayout layout = [] {
        const EngineClassCache* classes = CommonClasses();
        MonoClass* klass = classes != nullptr ? classes->animationEvent : nullptr;
        EventLayout found;
        found.pointer = FieldOffsetOf(klass, "m_Ptr", kManagedHeaderSize);
        // The default puts the flag right behind the pointer: with 8-byte pointers that is 16 + 8
        // = 24.
        found.owned = FieldOffsetOf(klass, "m_Source", kManagedHeaderSize + int(sizeof(void*)));
        return found;
    }();
    return layout;
}

char* FieldAt(MonoObject* object, int offset)
{
    // The cast to char* makes the offset count in bytes. A null object is not caught here, so
    // callers test for it first.
    return reinterpret_cast<char*>(object) + offset;
}

// A reference, so the constructor and Destroy below can store into the managed field. Callers must
// have ruled out a null object.
AnimationEvent*& EventPointer(MonoObject* self)
{
    return *reinterpret_cast<AnimationEvent**>(FieldAt(self, EventFieldLayout().pointer));
}

// Read and written as exactly 32 bits, so the managed field has to be of that size for its
// neighbours to stay untouched.
int32_t& EventOwnedFlag(MonoObject* self)
{
    return *reinterpret_cast<int32_t*>(FieldAt(self, EventFieldLayout().owned));
}

// The state behind a wrapper; records a NullReferenceException with an
// empty message for a null wrapper or a state that is gone.
AnimationState* StateOrRecord(MonoObject* self)
{
    // The wrapper holds a bare address and only null is recognised as gone, so whoever destroys a
    // state has to clear its wrapper's field; an old address would pass this test.
    AnimationState* state =
        self != nullptr ? *reinterpret_cast<AnimationState**>(FieldAt(self, StatePointerOffset())) : nullptr;
    if (state == nullptr)
        RecordNullReferenceExceptionFormat("%s", "");
    return state;
}

// States are wrapped by their address together with the state class, whereas clips below go
// through the object bridge. A null state becomes a script null without an error, so a lookup that
// finds nothing can be returned directly.
MonoObject* StateWrapper(AnimationState* state)
{
    return state != nullptr ? GetOrCreateManagedWrapperByHandle(state, StateClass()) : nullptr;
}

MonoObject* ClipWrapper(AnimationClip* clip)
{
    // Null is passed through, so an unset clip reads as null in the script.
    return clip != nullptr ? GetOrCreateManagedObject(clip) : nullptr;
}

// Passed as an argument to a "%s" format, not as the format itself, so the text could hold a
// percent sign without harm.
const char kEventOutOfScope[] = "Animation Event is out of scope";

// The event record for reading; records the out-of-scope error when there is none.
AnimationEvent* EventOrRecord(MonoObject* self)
{
    // A null object and an object with no record give the same error. The owned flag is not looked
    // at, so events delivered to a handler can be read.
    AnimationEvent* event = self != nullptr ? EventPointer(self) : nullptr;
    if (event == nullptr)
        RecordNullReferenceExceptionFormat("%s", kEventOutOfScope);
    return event;
}

// The event record for writing: events handed to a handler belong to their
// clip and are refused before anything else is checked.
AnimationEvent* WritableEventOrRecord(MonoObject* self)
{
    // Any flag other than 1 refuses the write, even when the record is already gone, so such an
    // event reports the no-modify error and not the out-of-scope one. A null object skips this
    // test, as it has no flag to read, and is recorded by EventOrRecord.
    if (self != nullptr && EventOwnedFlag(self) != 1)
    {
        RecordNivexException("%s", "AnimationEvents sent by an Animation Event callback may not modify the AnimationEvent data");
        return nullptr;
    }
    return EventOrRecord(self);
}

// Counts only the records made by the event constructor below; records owned by others never enter
// it. It is atomic for the same reason as the curve count.
std::atomic<int> gLiveScriptEvents(0);
} // namespace

int LiveScriptAnimationEventCount()
{
    return gLiveScriptEvents.load();
}

// ---------------------------------------------------------------------------
// AnimationEvent

extern "C" void AnimationEvent_CUSTOM_ctor(MonoObject* self)
{
    if (self == nullptr)
        return RecordNullReferenceException();
    // An object that already has a record keeps it, which avoids leaking the first one and leaves
    // its owned flag unchanged.
    if (EventPointer(self) != nullptr)
        return;
    EventPointer(self) = new AnimationEvent();
    // This flag is what allows the setters to write and Destroy to free. Setting the pointer
    // without it would leave a record that is refused by both.
    EventOwnedFlag(self) = 1;
    ++gLiveScriptEvents;
}

// Runs on the finalizer thread: frees only a record this object made, once.
extern "C" void AnimationEvent_CUSTOM_Destroy(MonoObject* self)
{
    if (self == nullptr)
        return;
    AnimationEvent*& pointer = EventPointer(self);
    // Both tests are needed: the pointer keeps a second call from freeing twice, and the flag
    // keeps a delivered event from freeing a record it does not own.
    if (pointer == nullptr || EventOwnedFlag(self) != 1)
        return;
    delete pointer;
    // Clearing the field also makes any later read or write report that the event is out of scope
    // instead of reaching freed memory.
    pointer = nullptr;
    --gLiveScriptEvents;
}

extern "C" MonoObject* AnimationEvent_CUSTOM_get_animationState(MonoObject* self)
{
    AnimationEvent* event = EventOrRecord(self);
    // An event without a sending state gives null, with no exception.
    return event != nullptr ? StateWrapper(event->stateSender) : nullptr;
}

extern "C" MonoString* AnimationEvent_CUSTOM_get_data(MonoObject* self)
{
    AnimationEvent* event = EventOrRecord(self);
    // The script gets a new managed string, so it does not depend on the record's lifetime.
    return event != nullptr ? StdStringToManagedString(event->data) : nullptr;
}

extern "C" void AnimationEvent_CUSTOM_set_data(MonoObject* self, MonoString* value)
{
    // The setters go through the writable lookup and the getters through the plain one; a new
    // setter has to do the same, or handlers could change records they do not own.
    if (AnimationEvent* event = WritableEventOrRecord(self))
        event->data = ManagedStringToStdString(value);
}

extern "C" MonoString* AnimationEvent_CUSTOM_get_stringParameter(MonoObject* self)
{
    // A second name for the same storage: setting data to "a" makes stringParameter read "a" as
    // well, and the other way round. The checks and the recorded errors come from the data bodies.
    return AnimationEvent_CUSTOM_get_data(self);
}

extern "C" void AnimationEvent_CUSTOM_set_stringParameter(MonoObject* self, MonoString* value)
{
    AnimationEvent_CUSTOM_set_data(self, value);
}

extern "C" MonoString* AnimationEvent_CUSTOM_get_functionName(MonoObject* self)
{
    AnimationEvent* event = EventOrRecord(self);
    return event != nullptr ? StdStringToManagedString(event->functionName) : nullptr;
}

extern "C" void AnimationEvent_CUSTOM_set_functionName(MonoObject* self, MonoString* value)
{
    // The name is only stored; whether a function of that name exists is not checked at this
    // point.
    if (AnimationEvent* event = WritableEventOrRecord(self))
        event->functionName = ManagedStringToStdString(value);
}

extern "C" float AnimationEvent_CUSTOM_get_floatParameter(MonoObject* self)
{
    AnimationEvent* event = EventOrRecord(self);
    return event != nullptr ? event->floatParameter : 0.0f;
}

extern "C" void AnimationEvent_CUSTOM_set_floatParameter(MonoObject* self, float value)
{
    if (AnimationEvent* event = WritableEventOrRecord(self))
        event->floatParameter = value;
}

extern "C" int AnimationEvent_CUSTOM_get_intParameter(MonoObject* self)
{
    AnimationEvent* event = EventOrRecord(self);
    return event != nullptr ? event->intParameter : 0;
}

extern "C" void AnimationEvent_CUSTOM_set_intParameter(MonoObject* self, int value)
{
    if (AnimationEvent* event = WritableEventOrRecord(self))
        event->intParameter = value;
}

extern "C" int AnimationEvent_CUSTOM_get_messageOptions(MonoObject* self)
{
    AnimationEvent* event = EventOrRecord(self);
    return event != nullptr ? event->messageOptions : 0;
}

extern "C" void AnimationEvent_CUSTOM_set_messageOptions(MonoObject* self, int value)
{
    // Stored as a plain integer without a range check.
    if (AnimationEvent* event = WritableEventOrRecord(self))
        event->messageOptions = value;
}

extern "C" float AnimationEvent_CUSTOM_get_time(MonoObject* self)
{
    AnimationEvent* event = EventOrRecord(self);
    return event != nullptr ? event->time : 0.0f;
}

extern "C" void AnimationEvent_CUSTOM_set_time(MonoObject* self, float value)
{
    if (AnimationEvent* event = WritableEventOrRecord(self))
        event->time = value;
}

extern "C" MonoObject* AnimationEvent_CUSTOM_get_objectReferenceParameter(MonoObject* self)
{
    AnimationEvent* event = EventOrRecord(self);
    if (event == nullptr)
        return nullptr;
    // The reference is resolved once into a local, so the pointer that is tested is the same one
    // that gets wrapped. No target gives a script null without an error.
    Object* target = event->objectReferenceParameter;
    return target != nullptr ? GetOrCreateManagedObject(target) : nullptr;
}

extern "C" void AnimationEvent_CUSTOM_set_objectReferenceParameter(MonoObject* self, MonoObject* value)
{
    // The right to write is settled before the value is looked at, so a refused event keeps its
    // old reference whatever was passed.
    AnimationEvent* event = WritableEventOrRecord(self);
    if (event == nullptr)
        return;
    // A null result is stored as it is, which clears the parameter.
    Object* target = NativeObjectFromManagedIfExists(value);
    event->objectReferenceParameter = target;
}

// ---------------------------------------------------------------------------
// AnimationClip

extern "C" void AnimationClip_CUSTOM_ctor(MonoObject* self)
{
    // A wrapper that already has a native clip is left alone, so a repeated call neither makes a
    // second clip nor rebinds the wrapper. A null object is ignored here without an exception,
    // unlike in the curve and event constructors.
    if (self == nullptr || GetWrapperCachedNativePointer(self) != nullptr)
        return;
    AnimationClip* clip = Object::Produce<AnimationClip>();
    // The order is fixed: defaults are set first, then the wrapper is bound, and Awake comes last,
    // so it runs on a clip that has its default values and already knows its script object.
    clip->Reset();
    BindNewManagedWrapper(self, clip);
    clip->Awake(kInstantiateOrCreateFromCodeAwakeFromLoad);
}

extern "C" void AnimationClip_CUSTOM_AddEvent(MonoObject* self, MonoObject* managedEvent)
{
    // The clip is resolved first, so when both arguments are bad only the clip's error is
    // recorded. The event needs only the reading lookup, so an event delivered to a handler can be
    // added too.
    AnimationClip* clip = NativeObjectOrRecord<AnimationClip>(self);
    if (clip == nullptr)
        return;
    // The clip keeps its own copy: the script's record stays the script's.
    if (AnimationEvent* event = EventOrRecord(managedEvent))
        clip->AddEvent(*event);
}

extern "C" void AnimationClip_CUSTOM_SetCurve(MonoObject* self, MonoString* relativePath, MonoReflectionType* type,
                                              MonoString* propertyName, MonoObject* curve)
{
    AnimationClip* clip = NativeObjectOrRecord<AnimationClip>(self);
    if (clip == nullptr)
        return;
    // The type decides which class the curve animates, so a null one is an error, while a null
    // curve is allowed through to the clip as a null pointer.
    if (type == nullptr)
        return RecordNullReferenceExceptionFormat("%s", "");
    MonoClass* klass = ClassFromReflectionType(type);
    // Stays -1 when the reflection type yields no class; the clip then receives that value as the
    // class.
    const int classID = klass != nullptr ? EngineClassIDForManagedClass(klass) : -1;
    PPtr<MonoScript> script;
    // Script classes share the one MonoBehaviour class ID, so the ID alone cannot tell them apart
    // and the script asset has to be passed along. For other classes the script reference stays
    // empty.
    if (classID == MonoBehaviour::kClassID)
    {
        MonoManager* manager = MonoManagerInstanceIfExists();
        MonoScript* found = manager != nullptr ? manager->FindScriptByClass(klass) : nullptr;
        // This failure is logged against the clip and not recorded as an exception: the calling
        // script goes on, and the clip gets no curve.
        if (found == nullptr)
        {
            ErrorStringObject("The script class couldn't be found", clip->GetInstanceID());
            return;
        }
        script = found;
    }
    // The clip copies the curve, so the finalizer's free never reaches it.
    clip->SetCurve(ManagedStringToStdString(relativePath), classID, script, ManagedStringToStdString(propertyName),
                   NativeCurveOfManagedCurve(curve));
}

extern "C" float AnimationClip_CUSTOM_get_length(MonoObject* self)
{
    AnimationClip* clip = NativeObjectOrRecord<AnimationClip>(self);
    // The end of the range, not its extent: a clip whose range runs from 1 to 3 seconds has a
    // length of 3, not 2.
    return clip != nullptr ? clip->GetRange().second : 0.0f;
}

extern "C" float AnimationClip_CUSTOM_get_frameRate(MonoObject* self)
{
    AnimationClip* clip = NativeObjectOrRecord<AnimationClip>(self);
    return clip != nullptr ? clip->GetSampleRate() : 0.0f;
}

extern "C" void AnimationClip_CUSTOM_INTERNAL_CALL_ClearCurves(MonoObject* self)
{
    // A missing clip is reported by the lookup itself, so the bodies that return nothing need no
    // further branch.
    if (AnimationClip* clip = NativeObjectOrRecord<AnimationClip>(self))
        clip->ClearCurves();
}

extern "C" void AnimationClip_CUSTOM_INTERNAL_CALL_EnsureQuaternionContinuity(MonoObject* self)
{
    if (AnimationClip* clip = NativeObjectOrRecord<AnimationClip>(self))
        clip->EnsureQuaternionContinuity();
}

extern "C" int AnimationClip_CUSTOM_get_wrapMode(MonoObject* self)
{
    AnimationClip* clip = NativeObjectOrRecord<AnimationClip>(self);
    // The 0 here is returned beside a recorded error; it does not tell the script which mode was
    // set.
    return clip != nullptr ? clip->GetWrapMode() : 0;
}

extern "C" void AnimationClip_CUSTOM_set_wrapMode(MonoObject* self, int mode)
{
    if (AnimationClip* clip = NativeObjectOrRecord<AnimationClip>(self))
        clip->SetWrapMode(mode);
}

// ---------------------------------------------------------------------------
// Animation

namespace
{
Animation* AnimationOrRecord(MonoObject* self)
{
    // Fixes the type in one place for the Animation bodies below, which all rely on it to record
    // the error when the component is missing.
    return NativeObjectOrRecord<Animation>(self);
}
} // namespace

extern "C" mono_bool Animation_CUSTOM_Play(MonoObject* self, MonoString* name, int playMode)
{
    Animation* animation = AnimationOrRecord(self);
    // Short-circuiting keeps the name from being converted when there is no component, and the
    // result is then false with the exception recorded. The same shape serves the other yes-or-no
    // bodies.
    return animation != nullptr && animation->Play(ManagedStringToStdString(name), playMode);
}

extern "C" mono_bool Animation_CUSTOM_PlayDefaultAnimation(MonoObject* self, int playMode)
{
    Animation* animation = AnimationOrRecord(self);
    return animation != nullptr && animation->PlayDefault(playMode);
}

extern "C" void Animation_CUSTOM_CrossFade(MonoObject* self, MonoString* name, float fadeLength, int playMode)
{
    if (Animation* animation = AnimationOrRecord(self))
        animation->CrossFade(ManagedStringToStdString(name), fadeLength, playMode);
}

extern "C" void Animation_CUSTOM_Blend(MonoObject* self, MonoString* name, float targetWeight, float fadeLength)
{
    if (Animation* animation = AnimationOrRecord(self))
        animation->Blend(ManagedStringToStdString(name), targetWeight, fadeLength);
}

extern "C" MonoObject* Animation_CUSTOM_CrossFadeQueued(MonoObject* self, MonoString* name, float fadeLength,
                                                        int queueMode, int playMode)
{
    Animation* animation = AnimationOrRecord(self);
    if (animation == nullptr)
        return nullptr;
    // The queued state is wrapped so that the script can adjust it afterwards. If none was queued,
    // StateWrapper turns the null into a script null.
    return StateWrapper(animation->QueueCrossFade(ManagedStringToStdString(name), fadeLength, queueMode, playMode));
}

extern "C" MonoObject* Animation_CUSTOM_PlayQueued(MonoObject* self, MonoString* name, int queueMode, int playMode)
{
    // Queuing without a fade is a queued cross-fade of length 0, so both calls share the same
    // lookup, errors and returned state.
    return Animation_CUSTOM_CrossFadeQueued(self, name, 0.0f, queueMode, playMode);
}

extern "C" void Animation_CUSTOM_INTERNAL_CALL_Stop(MonoObject* self)
{
    if (Animation* animation = AnimationOrRecord(self))
        animation->Stop();
}

extern "C" void Animation_CUSTOM_Internal_StopByName(MonoObject* self, MonoString* name)
{
    // Stops by name through the overload that takes a string; the body above calls the one without
    // arguments.
    if (Animation* animation = AnimationOrRecord(self))
        animation->Stop(ManagedStringToStdString(name));
}

extern "C" void Animation_CUSTOM_INTERNAL_CALL_Rewind(MonoObject* self)
{
    if (Animation* animation = AnimationOrRecord(self))
        animation->Rewind();
}

extern "C" void Animation_CUSTOM_Internal_RewindByName(MonoObject* self, MonoString* name)
{
    if (Animation* animation = AnimationOrRecord(self))
        animation->Rewind(ManagedStringToStdString(name));
}

extern "C" void Animation_CUSTOM_INTERNAL_CALL_Sample(MonoObject* self)
{
    if (Animation* animation = AnimationOrRecord(self))
        animation->Sample();
}

extern "C" void Animation_CUSTOM_INTERNAL_CALL_SyncLayer(MonoObject* self, int layer)
{
    // The layer number is handed on unchecked.
    if (Animation* animation = AnimationOrRecord(self))
        animation->SyncLayer(layer);
}

extern "C" mono_bool Animation_CUSTOM_IsPlaying(MonoObject* self, MonoString* name)
{
    Animation* animation = AnimationOrRecord(self);
    return animation != nullptr && animation->IsPlaying(ManagedStringToStdString(name));
}

extern "C" mono_bool Animation_CUSTOM_get_isPlaying(MonoObject* self)
{
    Animation* animation = AnimationOrRecord(self);
    // Asks about the component as a whole, where IsPlaying above asks about one name.
    return animation != nullptr && animation->IsPlaying();
}

extern "C" void Animation_CUSTOM_AddClip(MonoObject* self, MonoObject* clip, MonoString* newName, int firstFrame,
                                         int lastFrame, mono_bool addLoopFrame)
{
    Animation* animation = AnimationOrRecord(self);
    if (animation == nullptr)
        return;
    // Reached only with a valid component, so a single call never records both a missing component
    // and a missing clip. The clip is passed by reference, which is why it must be resolved before
    // the call.
    if (AnimationClip* native = NativeObjectOrRecord<AnimationClip>(clip))
        animation->AddClip(*native, ManagedStringToStdString(newName), firstFrame, lastFrame, addLoopFrame != 0);
}

extern "C" void Animation_CUSTOM_RemoveClip(MonoObject* self, MonoObject* clip)
{
    Animation* animation = AnimationOrRecord(self);
    if (animation == nullptr)
        return;
    // Removes by clip object, which has to be resolved first; RemoveClip2 below removes by name
    // and needs no clip.
    if (AnimationClip* native = NativeObjectOrRecord<AnimationClip>(clip))
        animation->RemoveClip(*native);
}

extern "C" void Animation_CUSTOM_RemoveClip2(MonoObject* self, MonoString* name)
{
    if (Animation* animation = AnimationOrRecord(self))
        animation->RemoveClip(ManagedStringToStdString(name));
}

extern "C" int Animation_CUSTOM_GetClipCount(MonoObject* self)
{
    Animation* animation = AnimationOrRecord(self);
    return animation != nullptr ? animation->GetClipCount() : 0;
}

extern "C" MonoObject* Animation_CUSTOM_GetState(MonoObject* self, MonoString* name)
{
    Animation* animation = AnimationOrRecord(self);
    // An unknown name that yields no state gives null without an exception, unlike a bad index in
    // GetStateAtIndex.
    return animation != nullptr ? StateWrapper(animation->GetState(ManagedStringToStdString(name))) : nullptr;
}

extern "C" int Animation_CUSTOM_GetStateCount(MonoObject* self)
{
    Animation* animation = AnimationOrRecord(self);
    return animation != nullptr ? animation->GetAnimationStateCount() : 0;
}

extern "C" MonoObject* Animation_CUSTOM_GetStateAtIndex(MonoObject* self, int index)
{
    Animation* animation = AnimationOrRecord(self);
    if (animation == nullptr)
        return nullptr;
    // Checked against the count at the time of the call: with two states 0 and 1 are accepted, and
    // 2 or -1 records an exception. A script that loops over states while removing clips should
    // therefore ask for the count again.
    if (index < 0 || index >= animation->GetAnimationStateCount())
    {
        RecordNivexException("%s", "Animation State out of bounds!");
        return nullptr;
    }
    return StateWrapper(animation->GetAnimationStateAtIndex(index));
}

extern "C" MonoObject* Animation_CUSTOM_get_clip(MonoObject* self)
{
    Animation* animation = AnimationOrRecord(self);
    // A reference that resolves to no clip reads as null, with nothing recorded.
    return animation != nullptr ? ClipWrapper(animation->GetClip()) : nullptr;
}

// Stored by instance ID without checks: a clip not loaded yet stays referenced.
extern "C" void Animation_CUSTOM_set_clip(MonoObject* self, MonoObject* clip)
{
    Animation* animation = AnimationOrRecord(self);
    if (animation == nullptr)
        return;
    PPtr<AnimationClip> reference;
    // A null clip becomes instance ID 0, which clears the reference. For any other the ID is read
    // from the wrapper and no native clip is looked up.
    reference.SetInstanceID(clip != nullptr ? GetWrapperInstanceID(clip) : 0);
    animation->SetClipReference(reference);
}

extern "C" int Animation_CUSTOM_get_wrapMode(MonoObject* self)
{
    Animation* animation = AnimationOrRecord(self);
    return animation != nullptr ? animation->GetWrapMode() : 0;
}

extern "C" void Animation_CUSTOM_set_wrapMode(MonoObject* self, int mode)
{
    if (Animation* animation = AnimationOrRecord(self))
        animation->SetWrapMode(mode);
}

extern "C" mono_bool Animation_CUSTOM_get_playAutomatically(MonoObject* self)
{
    Animation* animation = AnimationOrRecord(self);
    return animation != nullptr && animation->GetPlayAutomatically();
}

extern "C" void Animation_CUSTOM_set_playAutomatically(MonoObject* self, mono_bool value)
{
    // A mono_bool is an integer, so comparing with 0 makes any non-zero value true before it
    // reaches the native setter.
    if (Animation* animation = AnimationOrRecord(self))
        animation->SetPlayAutomatically(value != 0);
}

extern "C" mono_bool Animation_CUSTOM_get_animatePhysics(MonoObject* self)
{
    Animation* animation = AnimationOrRecord(self);
    return animation != nullptr && animation->GetAnimatePhysics();
}

extern "C" void Animation_CUSTOM_set_animatePhysics(MonoObject* self, mono_bool value)
{
    if (Animation* animation = AnimationOrRecord(self))
        animation->SetAnimatePhysics(value != 0);
}

extern "C" mono_bool Animation_CUSTOM_get_animateOnlyIfVisible(MonoObject* self)
{
    Animation* animation = AnimationOrRecord(self);
    return animation != nullptr && animation->GetAnimateOnlyIfVisible();
}

extern "C" void Animation_CUSTOM_set_animateOnlyIfVisible(MonoObject* self, mono_bool value)
{
    if (Animation* animation = AnimationOrRecord(self))
        animation->SetAnimateOnlyIfVisible(value != 0);
}

// ---------------------------------------------------------------------------
// AnimationState

extern "C" mono_bool AnimationState_CUSTOM_get_enabled(MonoObject* self)
{
    // The state bodies start from StateOrRecord and not from the object lookup used for clips and
    // components, because a state's wrapper holds a bare address.
    AnimationState* state = StateOrRecord(self);
    return state != nullptr && state->GetEnabled();
}

extern "C" void AnimationState_CUSTOM_set_enabled(MonoObject* self, mono_bool value)
{
    if (AnimationState* state = StateOrRecord(self))
        state->SetEnabled(value != 0);
}

extern "C" float AnimationState_CUSTOM_get_weight(MonoObject* self)
{
    AnimationState* state = StateOrRecord(self);
    return state != nullptr ? state->GetWeight() : 0.0f;
}

// As given: a running fade goes on from the new weight.
extern "C" void AnimationState_CUSTOM_set_weight(MonoObject* self, float value)
{
    if (AnimationState* state = StateOrRecord(self))
        state->SetWeight(value);
}

extern "C" float AnimationState_CUSTOM_get_time(MonoObject* self)
{
    AnimationState* state = StateOrRecord(self);
    // Scripts see a float, so whatever finer precision the state keeps for its time is rounded off
    // in this cast; the state's own value is not changed.
    return state != nullptr ? float(state->GetTime()) : 0.0f;
}

extern "C" void AnimationState_CUSTOM_set_time(MonoObject* self, float value)
{
    // Takes the time as the script gives it: no wrapping or clamping to the clip's length is done
    // here.
    if (AnimationState* state = StateOrRecord(self))
        state->SetTime(value);
}

extern "C" float AnimationState_CUSTOM_get_normalizedTime(MonoObject* self)
{
    AnimationState* state = StateOrRecord(self);
    return state != nullptr ? state->GetNormalizedTime() : 0.0f;
}

extern "C" void AnimationState_CUSTOM_set_normalizedTime(MonoObject* self, float value)
{
    if (AnimationState* state = StateOrRecord(self))
        state->SetNormalizedTime(value);
}

extern "C" float AnimationState_CUSTOM_get_speed(MonoObject* self)
{
    AnimationState* state = StateOrRecord(self);
    return state != nullptr ? state->GetSpeed() : 0.0f;
}

extern "C" void AnimationState_CUSTOM_set_speed(MonoObject* self, float value)
{
    if (AnimationState* state = StateOrRecord(self))
        state->SetSpeed(value);
}

extern "C" float AnimationState_CUSTOM_get_normalizedSpeed(MonoObject* self)
{
    AnimationState* state = StateOrRecord(self);
    return state != nullptr ? state->GetNormalizedSpeed() : 0.0f;
}

extern "C" void AnimationState_CUSTOM_set_normalizedSpeed(MonoObject* self, float value)
{
    if (AnimationState* state = StateOrRecord(self))
        state->SetNormalizedSpeed(value);
}

extern "C" float AnimationState_CUSTOM_get_length(MonoObject* self)
{
    AnimationState* state = StateOrRecord(self);
    // The length is asked from the state and not from its clip, so this body needs no clip to be
    // resolved.
    return state != nullptr ? state->GetLength() : 0.0f;
}

extern "C" int AnimationState_CUSTOM_get_layer(MonoObject* self)
{
    AnimationState* state = StateOrRecord(self);
    return state != nullptr ? state->GetLayer() : 0;
}

extern "C" void AnimationState_CUSTOM_set_layer(MonoObject* self, int value)
{
    if (AnimationState* state = StateOrRecord(self))
        state->SetLayer(value);
}

extern "C" int AnimationState_CUSTOM_get_wrapMode(MonoObject* self)
{
    AnimationState* state = StateOrRecord(self);
    return state != nullptr ? state->GetWrapMode() : 0;
}

extern "C" void AnimationState_CUSTOM_set_wrapMode(MonoObject* self, int value)
{
    if (AnimationState* state = StateOrRecord(self))
        state->SetWrapMode(value);
}

extern "C" int AnimationState_CUSTOM_get_blendMode(MonoObject* self)
{
    AnimationState* state = StateOrRecord(self);
    return state != nullptr ? state->GetBlendMode() : 0;
}

extern "C" void AnimationState_CUSTOM_set_blendMode(MonoObject* self, int value)
{
    if (AnimationState* state = StateOrRecord(self))
        state->SetBlendMode(value);
}

extern "C" MonoObject* AnimationState_CUSTOM_get_clip(MonoObject* self)
{
    AnimationState* state = StateOrRecord(self);
    // Two separate outcomes give null: a missing state, which is recorded, and a state without a
    // clip, which is not.
    return state != nullptr ? ClipWrapper(state->GetClip()) : nullptr;
}

extern "C" MonoString* AnimationState_CUSTOM_get_name(MonoObject* self)
{
    AnimationState* state = StateOrRecord(self);
    // Returns a fresh managed string, so changing the name later does not alter one already handed
    // out.
    return state != nullptr ? StdStringToManagedString(state->GetName()) : nullptr;
}

// Renaming does not re-sort the states.
extern "C" void AnimationState_CUSTOM_set_name(MonoObject* self, MonoString* value)
{
    if (AnimationState* state = StateOrRecord(self))
        state->SetName(ManagedStringToStdString(value));
}

extern "C" void AnimationState_CUSTOM_AddMixingTransform(MonoObject* self, MonoObject* mix, mono_bool recursive)
{
    // The state is checked before the transform, so a call with both missing records only the
    // state's error. A null transform is recorded by its own lookup and leaves the state's mixing
    // unchanged.
    AnimationState* state = StateOrRecord(self);
    if (state == nullptr)
        return;
    if (Transform* transform = NativeObjectOrRecord<Transform>(mix))
        state->AddMixingTransform(*transform, recursive != 0);
}

// The registration entries of the bodies above (written from the manifest).
#include "Runtime/Export/Generated/Animations.entries.inc"
