/*
 * Delivers one clip event to the script components of the animated game object. FireAnimationEvent
 * walks the components, looks up the method named by the event, lets KindOfParameters choose the
 * single argument from the method's signature, and invokes it through Mono. A handler may destroy
 * anything it can reach, so objects are remembered by instance ID across the call and looked up
 * again afterwards. A nesting counter, raised for the length of a delivery, keeps immediate
 * destruction forbidden until the outermost delivery ends.
 */
#include "Runtime/Animation/AnimationEventDispatch.h"

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationEvent.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoObjectBridge.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

namespace
{
const int kScriptClassID = 114;

// Counts the FiringScopes alive, because a handler can cause another event to fire before it
// returns. A plain int, so deliveries must stay on one thread.
int gFiringDepth = 0;

struct FiringScope
{
    FiringScope()
    {
        // Only the step from 0 to 1 sets the ban; a nested delivery going from 1 to 2 leaves it
        // alone, and its end must not lift the ban for the outer one.
        if (gFiringDepth++ == 0)
            SetImmediateDestroyForbiddenByAnimationEvents(true);
    }
    ~FiringScope()
    {
        if (--gFiringDepth == 0)
            SetImmediateDestroyForbiddenByAnimationEvents(false);
    }
};

enum ParameterKind
{
    kNoParameter,
    kIntParameter,
    kFloatParameter,
    kStringParameter,
    kObjectParameter,
    kEventParameter,
    kUnsupportedParameter,
};

// Decides from the signature alone which field of the event the handler receives. Methods with two
// or more parameters, and types outside the switch such as double or long, come out as
// kUnsupportedParameter.
ParameterKind KindOfParameters(MonoMethod* method, const EngineClassCache& classes)
{
    MonoMethodSignature* signature = mono_method_signature(method);
    if (signature == nullptr)
        return kUnsupportedParameter;
    const uint32_t count = mono_signature_get_param_count(signature);
    if (count == 0)
        return kNoParameter;
    if (count != 1)
        return kUnsupportedParameter;
    // Mono's parameter iterator has to start as null to yield the first parameter.
    void* iterator = nullptr;
    MonoType* type = mono_signature_get_params(signature, &iterator);
    // A by-reference parameter carries the type code of its element, so a ref int would pass as a
    // plain int in the switch below if it were not turned away here.
    if (type == nullptr || mono_type_is_byref(type))
        return kUnsupportedParameter;
    switch (mono_type_get_type(type))
    {
        case MONO_TYPE_I4: return kIntParameter;
        case MONO_TYPE_R4: return kFloatParameter;
        case MONO_TYPE_STRING: return kStringParameter;
        case MONO_TYPE_VALUETYPE:
        {
            MonoClass* klass = mono_class_from_mono_type(type);
            // Enums travel as the event's int parameter; other structs are refused.
            return klass != nullptr && mono_class_is_enum(klass) ? kIntParameter : kUnsupportedParameter;
        }
        case MONO_TYPE_CLASS:
        {
            MonoClass* klass = mono_class_from_mono_type(type);
            if (klass == nullptr)
                return kUnsupportedParameter;
            // An exact class match, tested before the engine object test. Either cached class may
            // be null, in which case its kind is never chosen.
            if (classes.animationEvent != nullptr && klass == classes.animationEvent)
                return kEventParameter;
            if (classes.object != nullptr && mono_class_is_subclass_of(klass, classes.object, false))
                return kObjectParameter;
            return kUnsupportedParameter;
        }
        default: return kUnsupportedParameter;
    }
}

// A managed AnimationEvent that points at the record for as long as the handler runs.
MonoObject* NewEventObject(AnimationEvent& event, MonoClass* klass)
{
    MonoObject* object = mono_object_new(mono_domain_get(), klass);
    if (object == nullptr)
        return nullptr;
    if (MonoClassField* pointer = mono_class_get_field_from_name(klass, "m_Ptr"))
    {
        // The field is set from the address of the value, hence the pointer to a local that holds
        // the pointer.
        void* record = &event;
        mono_field_set_value(object, pointer, &record);
    }
    return object;
}

// Clears the pointer to the native record. A script may keep the managed event after its handler
// returns, while the record belongs to the caller and can be gone by then.
void CutEventObject(MonoObject* object, MonoClass* klass)
{
    if (object == nullptr)
        return;
    if (MonoClassField* pointer = mono_class_get_field_from_name(klass, "m_Ptr"))
    {
        void* none = nullptr;
        mono_field_set_value(object, pointer, &none);
    }
}
} // namespace

bool IsFiringAnimationEvents()
{
    return gFiringDepth > 0;
}

bool FireAnimationEvent(AnimationEvent& event, AnimationState& state, Animation* animation)
{
    if (animation == nullptr)
        return false;
    GameObject* gameObject = animation->GetGameObjectPtr();
    if (gameObject == nullptr || !gameObject->IsActive())
        return false;
    MonoManager* manager = MonoManagerInstanceIfExists();
    // Without a script manager nobody can be called, yet the event still counts as delivered.
    if (manager == nullptr)
        return true;
    const EngineClassCache& classes = manager->GetCommonClasses();
    FiringScope scope;
    const int animationID = animation->GetInstanceID();
    const int gameObjectID = gameObject->GetInstanceID();
    for (int i = 0;; ++i)
    {
        // The handlers may change the object: look it up again at every step.
        gameObject = dynamic_pptr_cast<GameObject>(InstanceIDToObjectIfLoaded(gameObjectID));
        if (gameObject == nullptr || i >= gameObject->ComponentCount())
            break;
        if (gameObject->GetComponentClassIDAt(i) != kScriptClassID)
            continue;
        MonoBehaviour* behaviour = dynamic_pptr_cast<MonoBehaviour>(gameObject->GetComponentPtrAtIndex(i));
        if (behaviour == nullptr || !behaviour->HasInstance())
            continue;
        MonoMethod* method = behaviour->FindMethodByName(event.functionName.c_str());
        if (method == nullptr)
            continue;
        // Mono takes value arguments by address and reference arguments as the object itself, so
        // argument points at a local for int and float but holds the object for the other kinds.
        void* argument = nullptr;
        void* arguments[1] = {nullptr};
        int32_t intValue = event.intParameter;
        float floatValue = event.floatParameter;
        MonoObject* eventObject = nullptr;
        switch (KindOfParameters(method, classes))
        {
            case kNoParameter: break;
            case kIntParameter: argument = &intValue; break;
            case kFloatParameter: argument = &floatValue; break;
            case kStringParameter: argument = StdStringToManagedString(event.data); break;
            case kObjectParameter:
                // Instance ID 0 means no reference was set, and the handler then gets a plain
                // null.
                argument = event.objectReferenceParameter.GetInstanceID() != 0
                               ? GetOrCreateManagedObject(event.objectReferenceParameter)
                               : nullptr;
                break;
            case kEventParameter:
                eventObject = NewEventObject(event, classes.animationEvent);
                event.stateSender = &state;
                argument = eventObject;
                break;
            case kUnsupportedParameter:
            default:
                ErrorStringObject(
                    StringPrintf("Failed to call AnimationEvent %s of class %s.\nThe function must have either 0 or 1 "
                                 "parameters and the parameter can only be: string, float, int, enum, Object and "
                                 "AnimationEvent.",
                                 mono_method_get_name(method), behaviour->GetScriptClassName().c_str()),
                    behaviour->GetInstanceID());
                // Continues the component loop, so one method with a wrong signature does not keep
                // the event from the others.
                continue;
        }
        arguments[0] = argument;
        const int behaviourID = behaviour->GetInstanceID();
        MonoObject* exception = nullptr;
        MonoObject* result = mono_runtime_invoke(method, behaviour->GetInstance(),
                                                 mono_signature_get_param_count(mono_method_signature(method)) != 0
                                                     ? arguments
                                                     : nullptr,
                                                 &exception);
        // Runs whether or not the handler threw, so neither the managed object nor the record
        // keeps a pointer beyond the call.
        if (eventObject != nullptr)
        {
            CutEventObject(eventObject, classes.animationEvent);
            event.stateSender = nullptr;
        }
        if (exception != nullptr)
        {
            LogManagedException(exception, behaviourID);
        }
        else if (result != nullptr)
        {
            // The handler may have destroyed its own behaviour.
            if (MonoBehaviour* alive = dynamic_pptr_cast<MonoBehaviour>(InstanceIDToObjectIfLoaded(behaviourID)))
                alive->StartCoroutineIfEnumerator(method, result);
        }
        // Once a handler has destroyed the Animation, the remaining components are not called.
        if (InstanceIDToObjectIfLoaded(animationID) == nullptr)
            break;
    }
    return true;
}
