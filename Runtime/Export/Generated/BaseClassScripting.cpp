// Internal-call bodies of the base area for script components: game-object
// activation and the SendMessage family, Behaviour.enabled, the MonoBehaviour
// coroutine and invoke calls, and the Coroutine and AsyncOperation handles.
// Registered by name from managed/engine/InternalCalls.manifest.

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Misc/AsyncOperation.h"
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoObjectBridge.h"

namespace
{
// The owner of a component, or null after recording why there is none.
GameObject* ComponentGameObject(MonoObject* self)
{
    // NativeObjectOrRecord records the exception itself when self has no live component, so this
    // path returns without a second message. Recording does not unwind the native stack: the code
    // runs on, so callers must test the result and leave.
    Component* component = NativeObjectOrRecord<Component>(self);
    if (component == nullptr)
        return nullptr;
    GameObject* gameObject = component->GetGameObjectPtr();
    // A live component can still lack an owner. That case gets its own message, and the null then
    // reaches the caller through the ordinary return below.
    if (gameObject == nullptr)
        RecordNivexException("The component is not attached to any game object!");
    return gameObject;
}

// The method name as UTF-8 for the duration of one call.
class Utf8Name
{
public:
    // mono_string_to_utf8 hands over a newly allocated buffer that this object owns from here on.
    // A null managed string allocates nothing and leaves m_Text null.
    explicit Utf8Name(MonoString* text) : m_Text(text != nullptr ? mono_string_to_utf8(text) : nullptr) {}
    ~Utf8Name()
    {
        // The buffer came from the Mono runtime, so it goes back through mono_free and not through
        // free or delete.
        if (m_Text != nullptr)
            mono_free(m_Text);
    }
    // A copy would hold the same m_Text, and both destructors would free it. Deleting copy and
    // assignment keeps one owner per buffer.
    Utf8Name(const Utf8Name&) = delete;
    Utf8Name& operator=(const Utf8Name&) = delete;
    // Yields a usable C string in both cases: a null managed name reads as "", so callees see an
    // empty name and not a null pointer. The pointer dies with this object and must not be kept
    // past the call.
    const char* Get() const { return m_Text != nullptr ? m_Text : ""; }

private:
    char* m_Text;
};

// Both active setters, on GameObject and on Component, end here. Only the deactivating branch
// carries a reason, kScriptDeactivate, which marks the change as coming from a script.
void SetActive(GameObject& gameObject, bool active)
{
    if (active)
        gameObject.MakeActive();
    else
        gameObject.MakeInactive(kScriptDeactivate);
}
}

// GameObject ----------------------------------------------------------------------

extern "C" mono_bool GameObject_CUSTOM_get_active(MonoObject* self)
{
    GameObject* gameObject = NativeObjectOrRecord<GameObject>(self);
    // The && binds tighter than ?:, so this reads as (object exists and is active) ? 1 : 0. With
    // no live object the answer is 0, next to the recorded exception.
    return gameObject != nullptr && gameObject->IsActive() ? 1 : 0;
}

extern "C" void GameObject_CUSTOM_set_active(MonoObject* self, mono_bool value)
{
    if (GameObject* gameObject = NativeObjectOrRecord<GameObject>(self))
        SetActive(*gameObject, value != 0);
}

extern "C" void GameObject_CUSTOM_SendMessage(MonoObject* self, MonoString* methodName, MonoObject* value, int)
{
    GameObject* gameObject = NativeObjectOrRecord<GameObject>(self);
    if (gameObject == nullptr)
        return;
    // The conversion comes after the null check, so a dead object costs no allocation. The name is
    // a local, which keeps its buffer alive until the send has returned.
    Utf8Name name(methodName);
    SendMessageToScripts(*gameObject, name.Get(), value);
}

extern "C" void GameObject_CUSTOM_SendMessageUpwards(MonoObject* self, MonoString* methodName, MonoObject* value, int)
{
    GameObject* gameObject = NativeObjectOrRecord<GameObject>(self);
    if (gameObject == nullptr)
        return;
    Utf8Name name(methodName);
    SendMessageToScriptsUpwards(*gameObject, name.Get(), value);
}

extern "C" void GameObject_CUSTOM_BroadcastMessage(MonoObject* self, MonoString* methodName, MonoObject* value, int)
{
    GameObject* gameObject = NativeObjectOrRecord<GameObject>(self);
    if (gameObject == nullptr)
        return;
    Utf8Name name(methodName);
    BroadcastMessageToScripts(*gameObject, name.Get(), value);
}

// Component -----------------------------------------------------------------------

extern "C" MonoObject* Component_CUSTOM_get_gameObject(MonoObject* self)
{
    Component* component = NativeObjectOrRecord<Component>(self);
    // This does not go through ComponentGameObject, so a component without an owner records no
    // "not attached" exception here; the null owner is passed on to GetOrCreateManagedObject.
    return component != nullptr ? GetOrCreateManagedObject(component->GetGameObjectPtr()) : nullptr;
}

extern "C" mono_bool Component_CUSTOM_get_active(MonoObject* self)
{
    Component* component = NativeObjectOrRecord<Component>(self);
    // The getter asks the component itself, while the setter below must first resolve the owning
    // game object.
    return component != nullptr && component->IsActive() ? 1 : 0;
}

extern "C" void Component_CUSTOM_set_active(MonoObject* self, mono_bool value)
{
    // The switch applies to the whole game object, not just to this component. Without an owner
    // nothing changes, and ComponentGameObject has already recorded the reason.
    if (GameObject* gameObject = ComponentGameObject(self))
        SetActive(*gameObject, value != 0);
}

extern "C" void Component_CUSTOM_SendMessage(MonoObject* self, MonoString* methodName, MonoObject* value, int)
{
    // From here on the three Component variants match the GameObject ones: the message goes to the
    // owner, so the same call on either object has the same receivers.
    GameObject* gameObject = ComponentGameObject(self);
    if (gameObject == nullptr)
        return;
    Utf8Name name(methodName);
    SendMessageToScripts(*gameObject, name.Get(), value);
}

extern "C" void Component_CUSTOM_SendMessageUpwards(MonoObject* self, MonoString* methodName, MonoObject* value, int)
{
    GameObject* gameObject = ComponentGameObject(self);
    if (gameObject == nullptr)
        return;
    Utf8Name name(methodName);
    SendMessageToScriptsUpwards(*gameObject, name.Get(), value);
}

extern "C" void Component_CUSTOM_BroadcastMessage(MonoObject* self, MonoString* methodName, MonoObject* value, int)
{
    GameObject* gameObject = ComponentGameObject(self);
    if (gameObject == nullptr)
        return;
    Utf8Name name(methodName);
    BroadcastMessageToScripts(*gameObject, name.Get(), value);
}

// Behaviour -----------------------------------------------------------------------

extern "C" mono_bool Behaviour_CUSTOM_get_enabled(MonoObject* self)
{
    Behaviour* behaviour = NativeObjectOrRecord<Behaviour>(self);
    return behaviour != nullptr && behaviour->GetEnabled() ? 1 : 0;
}

extern "C" void Behaviour_CUSTOM_set_enabled(MonoObject* self, mono_bool value)
{
    if (Behaviour* behaviour = NativeObjectOrRecord<Behaviour>(self))
        behaviour->SetEnabled(value != 0);
}

// MonoBehaviour ---------------------------------------------------------------------

extern "C" void MonoBehaviour_CUSTOM_ctor(MonoObject*)
{
}

extern "C" void MonoBehaviour_CUSTOM_Invoke(MonoObject* self, MonoString* methodName, float time)
{
    MonoBehaviour* behaviour = NativeObjectOrRecord<MonoBehaviour>(self);
    if (behaviour == nullptr)
        return;
    Utf8Name name(methodName);
    // A one-shot call is a repeating one with a rate of 0.0f. Invoke("Fire", 2) becomes
    // InvokeDelayed("Fire", 2.0f, 0.0f), while InvokeRepeating("Fire", 2, 0.5f) becomes
    // InvokeDelayed("Fire", 2.0f, 0.5f).
    behaviour->InvokeDelayed(name.Get(), time, 0.0f);
}

extern "C" void MonoBehaviour_CUSTOM_InvokeRepeating(MonoObject* self, MonoString* methodName, float time,
                                                     float repeatRate)
{
    MonoBehaviour* behaviour = NativeObjectOrRecord<MonoBehaviour>(self);
    if (behaviour == nullptr)
        return;
    Utf8Name name(methodName);
    // A repeatRate of 0 makes exactly the call that Invoke makes, so the two cannot be told apart
    // after this point.
    behaviour->InvokeDelayed(name.Get(), time, repeatRate);
}

extern "C" void MonoBehaviour_CUSTOM_CancelInvoke(MonoObject* self, MonoString* methodName)
{
    MonoBehaviour* behaviour = NativeObjectOrRecord<MonoBehaviour>(self);
    if (behaviour == nullptr)
        return;
    Utf8Name name(methodName);
    // A null name arrives here as "" and still takes the overload with a name. It does not turn
    // into the cancel-everything call, which has its own entry below.
    behaviour->CancelInvoke(name.Get());
}

extern "C" void MonoBehaviour_CUSTOM_Internal_CancelInvokeAll(MonoObject* self)
{
    if (MonoBehaviour* behaviour = NativeObjectOrRecord<MonoBehaviour>(self))
        behaviour->CancelInvoke();
}

extern "C" mono_bool MonoBehaviour_CUSTOM_IsInvoking(MonoObject* self, MonoString* methodName)
{
    MonoBehaviour* behaviour = NativeObjectOrRecord<MonoBehaviour>(self);
    if (behaviour == nullptr)
        return 0;
    Utf8Name name(methodName);
    return behaviour->IsInvoking(name.Get()) ? 1 : 0;
}

extern "C" mono_bool MonoBehaviour_CUSTOM_Internal_IsInvokingAll(MonoObject* self)
{
    MonoBehaviour* behaviour = NativeObjectOrRecord<MonoBehaviour>(self);
    // Calls the overload without a name, which asks about pending invokes of the behaviour as a
    // whole. A dead behaviour answers 0.
    return behaviour != nullptr && behaviour->IsInvoking() ? 1 : 0;
}

extern "C" MonoObject* MonoBehaviour_CUSTOM_StartCoroutine_Auto(MonoObject* self, MonoObject* routine)
{
    MonoBehaviour* behaviour = NativeObjectOrRecord<MonoBehaviour>(self);
    if (behaviour == nullptr)
        return nullptr;
    // Tested after the behaviour, so a call with both a dead self and a null routine records just
    // the exception for self.
    if (routine == nullptr)
    {
        RecordNullReferenceException();
        return nullptr;
    }
    // The caller already holds an enumerator here. MonoBehaviour_CUSTOM_StartCoroutine below
    // starts from a method name instead and passes value on untouched, null included.
    return behaviour->StartCoroutineFromEnumerator(routine);
}

extern "C" MonoObject* MonoBehaviour_CUSTOM_StartCoroutine(MonoObject* self, MonoString* methodName, MonoObject* value)
{
    MonoBehaviour* behaviour = NativeObjectOrRecord<MonoBehaviour>(self);
    if (behaviour == nullptr)
        return nullptr;
    Utf8Name name(methodName);
    return behaviour->StartCoroutineManaged(name.Get(), value);
}

extern "C" void MonoBehaviour_CUSTOM_StopCoroutine(MonoObject* self, MonoString* methodName)
{
    MonoBehaviour* behaviour = NativeObjectOrRecord<MonoBehaviour>(self);
    if (behaviour == nullptr)
        return;
    Utf8Name name(methodName);
    behaviour->StopCoroutine(name.Get());
}

extern "C" void MonoBehaviour_CUSTOM_StopAllCoroutines(MonoObject* self)
{
    if (MonoBehaviour* behaviour = NativeObjectOrRecord<MonoBehaviour>(self))
        behaviour->StopAllCoroutines();
}

extern "C" mono_bool MonoBehaviour_CUSTOM_get_useGUILayout(MonoObject* self)
{
    MonoBehaviour* behaviour = NativeObjectOrRecord<MonoBehaviour>(self);
    return behaviour != nullptr && behaviour->GetUseGUILayout() ? 1 : 0;
}

extern "C" void MonoBehaviour_CUSTOM_set_useGUILayout(MonoObject* self, mono_bool value)
{
    if (MonoBehaviour* behaviour = NativeObjectOrRecord<MonoBehaviour>(self))
        behaviour->SetUseGUILayout(value != 0);
}

// Coroutine -------------------------------------------------------------------------

extern "C" void Coroutine_CUSTOM_ReleaseCoroutine(MonoObject* self)
{
    // A coroutine handle is resolved by its own lookup, not by NativeObjectOrRecord, so no
    // missing-object exception is recorded at this point. The release is a static call that
    // receives the looked-up state directly.
    CoroutineState::ReleaseFromManagedHandle(CoroutineStateFromManagedHandle(self));
}

// AsyncOperation ----------------------------------------------------------------------
// A handle without an operation (never filled, or already released) answers
// as a finished operation rather than touching a null pointer.

extern "C" mono_bool AsyncOperation_CUSTOM_get_isDone(MonoObject* self)
{
    AsyncOperation* operation = AsyncOperationFromManagedHandle(self);
    // Parsed as (no operation or done) ? 1 : 0. Answering 1 for an empty handle lets a script that
    // polls isDone leave its loop.
    return operation == nullptr || operation->IsDone() ? 1 : 0;
}

extern "C" float AsyncOperation_CUSTOM_get_progress(MonoObject* self)
{
    AsyncOperation* operation = AsyncOperationFromManagedHandle(self);
    // 1.0f agrees with the isDone answer of 1 for the same empty handle; the two fallbacks must
    // change together.
    return operation != nullptr ? operation->GetProgress() : 1.0f;
}

extern "C" int AsyncOperation_CUSTOM_get_priority(MonoObject* self)
{
    AsyncOperation* operation = AsyncOperationFromManagedHandle(self);
    return operation != nullptr ? operation->GetPriority() : 0;
}

extern "C" void AsyncOperation_CUSTOM_set_priority(MonoObject* self, int priority)
{
    // Setting a priority on an empty handle is dropped silently, and the getter above goes on
    // returning 0 for it.
    if (AsyncOperation* operation = AsyncOperationFromManagedHandle(self))
        operation->SetPriority(priority);
}

extern "C" void AsyncOperation_CUSTOM_InternalDestroy(MonoObject* self)
{
    // An empty handle makes this a no-op, so destroying the same handle twice releases the
    // operation once.
    if (AsyncOperation* operation = AsyncOperationFromManagedHandle(self))
    {
        // The handle is cleared before the reference is given up, because Release may end the
        // operation's life. In the other order the handle could briefly refer to a destroyed
        // object.
        ClearManagedAsyncOperation(self);
        operation->Release();
    }
}

// The registration entries of the bodies above (written from the manifest).
#include "Runtime/Export/Generated/BaseClassScripting.entries.inc"
