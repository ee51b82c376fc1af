// Internal-call bodies of the object model for scripts: NivexEngine.Object
// (names, hide flags, description, destruction, cloning, finding by type),
// NivexEngine.GameObject (creation, components, tags, layers, finding),
// NivexEngine.Component (the same queries on the owner) and
// NivexEngine.ScriptableObject. Registered by name from
// managed/engine/InternalCalls.manifest.

#include <string>
#include <vector>

#include "Runtime/Animation/AnimationBinder.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Tags.h"
#include "Runtime/GameCode/CloneObject.h"
#include "Runtime/GameCode/DestroyObject.h"
#include "Runtime/Dynamics/Primitives.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoObjectBridge.h"
#include "Runtime/Mono/ObjectServices.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
enum
{
    // Handed to the MonoManager to get the managed class that types the array built by
    // GameObject_CUSTOM_FindGameObjectsWithTag.
    kGameObjectClassID = 1,
};

// The owner of a component, or null after recording why there is none.
GameObject* Owner(MonoObject* self)
{
    // This lookup deals with a wrapper that yields no native component, so the early return below
    // adds no second message. The text recorded further down is kept for a component that exists
    // but has no owner.
    Component* component = NativeObjectOrRecord<Component>(self);
    if (component == nullptr)
        return nullptr;
    GameObject* gameObject = component->GetGameObjectPtr();
    if (gameObject == nullptr)
        RecordNivexException("The component is not attached to any game object!");
    return gameObject;
}

// Counterpart of Owner for calls made on a GameObject wrapper. The helpers below take the result
// of either one, which lets the GameObject and Component versions of a call share one body. Null
// means the call must stop without touching the object.
GameObject* Self(MonoObject* self)
{
    return NativeObjectOrRecord<GameObject>(self);
}

// The tag number of a name; false after recording an undefined tag.
bool TagFromName(MonoString* name, int& tag)
{
    // The std::string has to outlive the lookup because its c_str() is also used in the error
    // message.
    std::string text = ManagedStringToStdString(name);
    // The output is written before the check, so on failure the caller's variable holds -1.
    // Callers must use the number only when the function returns true.
    tag = TagNameToNumber(text);
    if (tag != -1)
        return true;
    RecordNivexException("Tag: %s is not defined!", text.c_str());
    return false;
}

bool IsTagDefined(int tag)
{
    // A number without a name comes back as an empty string, and that is the whole test. It goes
    // from number to name, whereas TagFromName goes from name to number and tests for -1.
    return !GetTagName(tag).empty();
}

MonoString* TagName(GameObject* gameObject)
{
    // Self or Owner has already dealt with the null case, so nothing further is recorded here.
    if (gameObject == nullptr)
        return nullptr;
    int tag = gameObject->GetTag();
    if (!IsTagDefined(tag))
    {
        // The object can carry a number that has no name. The script then gets null together with
        // this exception rather than an empty string.
        RecordNivexException("GameObject has undefined tag!");
        return nullptr;
    }
    return StdStringToManagedString(GetTagName(tag));
}

void SetTag(GameObject* gameObject, MonoString* value)
{
    int tag = 0;
    // The order of the two tests matters. With no object, the name is never looked up, so a bad
    // tag name does not add a second exception to the one about the object. With an undefined
    // name, the object keeps its old tag.
    if (gameObject != nullptr && TagFromName(value, tag))
        gameObject->SetTag(tag);
}

mono_bool CompareTag(GameObject* gameObject, MonoString* value)
{
    // Tags are compared as numbers, not as text. If the name maps to 5 and the object carries 5
    // the result is 1, and if it carries 6 the result is 0. An undefined name also gives 0, but
    // with an exception recorded, so a misspelt tag differs from a plain mismatch.
    int tag = 0;
    if (gameObject == nullptr || !TagFromName(value, tag))
        return 0;
    return tag == gameObject->GetTag() ? 1 : 0;
}

// Shared body of the component shortcuts generated further down. It takes the result of Self or
// Owner directly, hence the null test. An object that lacks the component records no exception
// here; the lookup result is passed on as it is.
MonoObject* FirstComponentOfClass(GameObject* gameObject, int classID)
{
    return gameObject != nullptr ? GetOrCreateManagedObject(gameObject->FindComponentOfClass(classID)) : nullptr;
}

}

// Object --------------------------------------------------------------------------

extern "C" MonoString* Object_CUSTOM_get_name(MonoObject* self)
{
    // Null is returned when the wrapper has no usable native object, so a null name signals
    // failure and not an unnamed object.
    Object* object = NativeObjectOrRecord<Object>(self);
    return object != nullptr ? CStringToManagedString(object->GetName()) : nullptr;
}

extern "C" void Object_CUSTOM_set_name(MonoObject* self, MonoString* value)
{
    if (Object* object = NativeObjectOrRecord<Object>(self))
        object->SetName(ManagedStringToStdString(value).c_str());
}

extern "C" int Object_CUSTOM_get_hideFlags(MonoObject* self)
{
    Object* object = NativeObjectOrRecord<Object>(self);
    // The 0 on failure is the same value as an object with no flags set; only the recorded
    // exception tells the two apart.
    return object != nullptr ? object->GetHideFlags() : 0;
}

extern "C" void Object_CUSTOM_set_hideFlags(MonoObject* self, int value)
{
    // The integer from the script is passed on as it is, with no masking or range check at this
    // level.
    if (Object* object = NativeObjectOrRecord<Object>(self))
        object->SetHideFlags(value);
}

extern "C" MonoString* Object_CUSTOM_ToString(MonoObject* self)
{
    // Uses the lookup that may find nothing instead of the recording one, so describing a missing
    // object is left to DescribeObjectForScript and no exception is raised from here.
    return StdStringToManagedString(DescribeObjectForScript(NativeObjectFromManagedIfExists(self)));
}

extern "C" void Object_CUSTOM_Destroy(MonoObject* object, float delay)
{
    // The object is passed on by instance ID, not by pointer, and the native side is not resolved
    // here. A null reference becomes ID 0, which DestroyObjectFromScript has to handle along with
    // the delay.
    DestroyObjectFromScript(object != nullptr ? GetWrapperInstanceID(object) : 0, delay);
}

extern "C" void Object_CUSTOM_DestroyObject(MonoObject* object, float delay)
{
    // Same body as Object_CUSTOM_Destroy under a second script name; a change to one belongs in
    // the other.
    DestroyObjectFromScript(object != nullptr ? GetWrapperInstanceID(object) : 0, delay);
}

extern "C" void Object_CUSTOM_DestroyImmediate(MonoObject* object, mono_bool allowDestroyingAssets)
{
    // Unlike the delayed calls, this one resolves the native pointer at once. The pointer may be
    // null, and the callee receives it unchecked.
    DestroyImmediateFromScript(NativeObjectFromManagedIfExists(object), allowDestroyingAssets != 0);
}

extern "C" void Object_CUSTOM_DontDestroyOnLoad(MonoObject* object)
{
    // An object with no native side is skipped silently; no exception is recorded on this path.
    if (Object* native = NativeObjectFromManagedIfExists(object))
        DontDestroyOnLoad(*native);
}

extern "C" MonoObject* Object_CUSTOM_Internal_CloneSingle(MonoObject* source)
{
    // The source is checked with the recording lookup, so cloning a missing object reports an
    // error instead of quietly giving null. The wrapper returned belongs to the clone, not to the
    // source.
    Object* native = NativeObjectOrRecord<Object>(source);
    return native != nullptr ? GetOrCreateManagedObject(Instantiate(native)) : nullptr;
}

extern "C" MonoObject* Object_CUSTOM_INTERNAL_CALL_Internal_InstantiateSingle(MonoObject* source,
                                                                              const Vector3f* position,
                                                                              const Quaternionf* rotation)
{
    Object* native = NativeObjectOrRecord<Object>(source);
    // Position and rotation arrive as pointers to the script's values and are dereferenced without
    // a test, so the caller must supply both. They are read only once the source has resolved.
    return native != nullptr ? GetOrCreateManagedObject(InstantiateAt(native, *position, *rotation)) : nullptr;
}

extern "C" MonoArray* Object_CUSTOM_FindObjectsOfType(MonoReflectionType* type)
{
    return FindAllObjectsOfType(type, kFindSceneObjectsOnly);
}

extern "C" MonoArray* Object_CUSTOM_FindSceneObjectsOfType(MonoReflectionType* type)
{
    // Same scope as Object_CUSTOM_FindObjectsOfType: scene objects only. The variant that includes
    // assets differs just in the flag it passes.
    return FindAllObjectsOfType(type, kFindSceneObjectsOnly);
}

extern "C" MonoArray* Object_CUSTOM_FindObjectsOfTypeIncludingAssets(MonoReflectionType* type)
{
    return FindAllObjectsOfType(type, kFindAssetsAndSceneObjects);
}

// GameObject ----------------------------------------------------------------------

extern "C" void GameObject_CUSTOM_Internal_CreateGameObject(MonoObject* self, MonoString* name)
{
    // A null name is allowed and becomes the empty string, so it is tested before any conversion.
    GameObject* gameObject = CreateGameObjectFromScript(name != nullptr ? ManagedStringToStdString(name) : "");
    // The managed object already exists and is passed in as self, so the new native object is
    // bound to it. Going through GetOrCreateManagedObject, as the other creating calls do, would
    // not tie it to the instance the script is constructing.
    if (gameObject != nullptr)
        BindNewManagedWrapper(self, gameObject);
}

extern "C" MonoObject* GameObject_CUSTOM_CreatePrimitive(int type)
{
    // The primitive type is forwarded as a raw integer; any range check is up to CreatePrimitive.
    return GetOrCreateManagedObject(CreatePrimitive(type));
}

extern "C" MonoObject* GameObject_CUSTOM_GetComponent(MonoObject* self, MonoReflectionType* type)
{
    GameObject* gameObject = Self(self);
    return gameObject != nullptr ? GetComponentFromScript(*gameObject, type) : nullptr;
}

extern "C" MonoObject* GameObject_CUSTOM_GetComponentByName(MonoObject* self, MonoString* name)
{
    GameObject* gameObject = Self(self);
    // The name is converted only after the object has resolved, so a failed call does no string
    // work.
    return gameObject != nullptr ? GetComponentByNameFromScript(*gameObject, ManagedStringToStdString(name)) : nullptr;
}

extern "C" MonoArray* GameObject_CUSTOM_GetComponents(MonoObject* self, MonoReflectionType* type)
{
    GameObject* gameObject = Self(self);
    return gameObject != nullptr ? GetComponentsFromScript(*gameObject, type, false) : nullptr;
}

extern "C" MonoArray* GameObject_CUSTOM_GetComponentsWithCorrectReturnType(MonoObject* self,
                                                                           MonoReflectionType* type)
{
    GameObject* gameObject = Self(self);
    // The final true is the only difference from GameObject_CUSTOM_GetComponents, which passes
    // false to the same helper.
    return gameObject != nullptr ? GetComponentsFromScript(*gameObject, type, true) : nullptr;
}

extern "C" MonoObject* GameObject_CUSTOM_Internal_AddComponentWithType(MonoObject* self, MonoReflectionType* type)
{
    GameObject* gameObject = Self(self);
    return gameObject != nullptr ? AddComponentFromScript(*gameObject, type) : nullptr;
}

extern "C" MonoObject* GameObject_CUSTOM_AddComponent(MonoObject* self, MonoString* className)
{
    GameObject* gameObject = Self(self);
    return gameObject != nullptr ? AddComponentByNameFromScript(*gameObject, ManagedStringToStdString(className))
                                 : nullptr;
}

extern "C" MonoString* GameObject_CUSTOM_get_tag(MonoObject* self)
{
    return TagName(Self(self));
}

extern "C" void GameObject_CUSTOM_set_tag(MonoObject* self, MonoString* value)
{
    SetTag(Self(self), value);
}

extern "C" mono_bool GameObject_CUSTOM_CompareTag(MonoObject* self, MonoString* tag)
{
    return CompareTag(Self(self), tag);
}

extern "C" MonoObject* GameObject_CUSTOM_FindGameObjectWithTag(MonoString* tag)
{
    int number = 0;
    // An undefined tag gives null with an exception recorded by TagFromName. A defined tag that no
    // active object carries records nothing here.
    return TagFromName(tag, number) ? GetOrCreateManagedObject(FindFirstActiveWithTag(number)) : nullptr;
}

extern "C" MonoArray* GameObject_CUSTOM_FindGameObjectsWithTag(MonoString* tag)
{
    int number = 0;
    if (!TagFromName(tag, number))
        return nullptr;
    // One list reused across calls: scripts call this every frame.
    static std::vector<GameObject*> found;
    // The static list still holds the previous call's objects, so it is emptied before collecting.
    // Clearing a vector keeps its capacity, which is what saves the allocation on later calls.
    found.clear();
    CollectActiveWithTag(number, found);
    MonoManager* manager = MonoManagerInstanceIfExists();
    // The array needs a managed element class. Without a manager or a class for this ID the result
    // is null, which differs from the zero-length array returned when a defined tag matches no
    // object.
    MonoClass* gameObjectClass = manager != nullptr ? manager->GetManagedClassForClassID(kGameObjectClassID) : nullptr;
    if (gameObjectClass == nullptr)
        return nullptr;
    // The length is fixed from the list, so three matches give an array of three, filled at
    // indices 0 to 2 in collection order. References are stored with mono_array_setref rather than
    // by plain assignment so that the garbage collector is told of each one.
    MonoArray* array = mono_array_new(mono_domain_get(), gameObjectClass, found.size());
    for (size_t i = 0; i < found.size(); ++i)
        mono_array_setref(array, i, GetOrCreateManagedObject(found[i]));
    return array;
}

extern "C" MonoObject* GameObject_CUSTOM_Find(MonoString* name)
{
    // The search yields a Transform, while the script expects the game object, so the owner is
    // fetched before wrapping. Finding nothing gives null without an exception from this body.
    Transform* found = FindGameObjectByPath(ManagedStringToStdString(name).c_str());
    return found != nullptr ? GetOrCreateManagedObject(found->GetGameObjectPtr()) : nullptr;
}

extern "C" int GameObject_CUSTOM_get_layer(MonoObject* self)
{
    GameObject* gameObject = Self(self);
    // The failure value 0 can also be a real layer number, so the recorded exception is what marks
    // the failure.
    return gameObject != nullptr ? gameObject->GetLayer() : 0;
}

extern "C" void GameObject_CUSTOM_set_layer(MonoObject* self, int value)
{
    if (GameObject* gameObject = Self(self))
        gameObject->SetLayer(value);
}

extern "C" mono_bool GameObject_CUSTOM_get_isStatic(MonoObject* self)
{
    // The lookup is made only for its check of the wrapper, and its result is dropped. The answer
    // is 0 for every object.
    Self(self);
    return 0;
}

extern "C" void GameObject_CUSTOM_set_isStatic(MonoObject* self, mono_bool)
{
    Self(self);
}

extern "C" void GameObject_CUSTOM_PlayAnimation(MonoObject* self, MonoObject*)
{
    // The error is reported only for a valid object; a bad wrapper has already been dealt with by
    // Self. The second argument is ignored and no animation is started.
    if (Self(self) != nullptr)
        ErrorString("gameObject.PlayAnimation(); is not supported anymore. Use animation.Play();");
}

extern "C" void GameObject_CUSTOM_StopAnimation(MonoObject* self)
{
    if (Self(self) != nullptr)
        ErrorString("gameObject.StopAnimation(); is not supported anymore. Use animation.Stop();");
}

// One-shot sampling of the clip onto the hierarchy, wrapped by the clip's own mode.
extern "C" void GameObject_CUSTOM_SampleAnimation(MonoObject* self, MonoObject* clip, float time)
{
    // The object is resolved before the clip, so when both are invalid only the object is
    // reported. A bad clip leaves the hierarchy untouched.
    GameObject* gameObject = Self(self);
    if (gameObject == nullptr)
        return;
    if (AnimationClip* native = NativeObjectOrRecord<AnimationClip>(clip))
        SampleAnimation(*gameObject, *native, time, native->GetWrapMode());
}

// The component shortcuts of GameObject and Component, by class ID.
#define NIVEX_COMPONENT_SHORTCUT(property, classID)                                  \
    extern "C" MonoObject* GameObject_CUSTOM_get_##property(MonoObject* self)        \
    {                                                                                \
        return FirstComponentOfClass(Self(self), classID);                           \
    }                                                                                \
    extern "C" MonoObject* Component_CUSTOM_get_##property(MonoObject* self)         \
    {                                                                                \
        return FirstComponentOfClass(Owner(self), classID);                          \
    }

// Each line here defines two exported functions. This one yields GameObject_CUSTOM_get_transform
// and Component_CUSTOM_get_transform, both looking up class ID 4, the first on the object itself
// and the second on the component's owner. The property name is pasted into the function names, so
// changing it renames both, and the number must be the ID that FindComponentOfClass knows for that
// class.
NIVEX_COMPONENT_SHORTCUT(transform, 4)
NIVEX_COMPONENT_SHORTCUT(rigidbody, 54)
NIVEX_COMPONENT_SHORTCUT(camera, 20)
NIVEX_COMPONENT_SHORTCUT(light, 108)
NIVEX_COMPONENT_SHORTCUT(animation, 111)
NIVEX_COMPONENT_SHORTCUT(constantForce, 75)
NIVEX_COMPONENT_SHORTCUT(renderer, 25)
NIVEX_COMPONENT_SHORTCUT(audio, 82)
NIVEX_COMPONENT_SHORTCUT(guiText, 132)
NIVEX_COMPONENT_SHORTCUT(networkView, 148)
NIVEX_COMPONENT_SHORTCUT(guiElement, 133)
NIVEX_COMPONENT_SHORTCUT(guiTexture, 131)
NIVEX_COMPONENT_SHORTCUT(collider, 56)
NIVEX_COMPONENT_SHORTCUT(hingeJoint, 59)
NIVEX_COMPONENT_SHORTCUT(particleEmitter, 88)

#undef NIVEX_COMPONENT_SHORTCUT

// Component -----------------------------------------------------------------------

extern "C" MonoObject* Component_CUSTOM_GetComponent(MonoObject* self, MonoReflectionType* type)
{
    // A component answers on behalf of its game object, so the search covers the siblings on the
    // owner as well as the component itself. An unattached component gives null with an exception
    // recorded by Owner.
    GameObject* gameObject = Owner(self);
    return gameObject != nullptr ? GetComponentFromScript(*gameObject, type) : nullptr;
}

extern "C" MonoArray* Component_CUSTOM_GetComponents(MonoObject* self, MonoReflectionType* type)
{
    GameObject* gameObject = Owner(self);
    return gameObject != nullptr ? GetComponentsFromScript(*gameObject, type, false) : nullptr;
}

extern "C" MonoArray* Component_CUSTOM_GetComponentsWithCorrectReturnType(MonoObject* self,
                                                                          MonoReflectionType* type)
{
    GameObject* gameObject = Owner(self);
    return gameObject != nullptr ? GetComponentsFromScript(*gameObject, type, true) : nullptr;
}

extern "C" MonoString* Component_CUSTOM_get_tag(MonoObject* self)
{
    return TagName(Owner(self));
}

extern "C" void Component_CUSTOM_set_tag(MonoObject* self, MonoString* value)
{
    // Tags belong to the game object, so setting one through a component changes it for every
    // component on the same owner.
    SetTag(Owner(self), value);
}

extern "C" mono_bool Component_CUSTOM_CompareTag(MonoObject* self, MonoString* tag)
{
    return CompareTag(Owner(self), tag);
}

// ScriptableObject --------------------------------------------------------------------

extern "C" void ScriptableObject_CUSTOM_ctor(MonoObject* self)
{
    // The wrapper is passed on unresolved because the script is still constructing it; the native
    // side is attached by this call.
    BindScriptableObjectConstructedByScript(self);
}

extern "C" MonoObject* ScriptableObject_CUSTOM_CreateInstance(MonoString* className)
{
    return CreateScriptableObjectByName(ManagedStringToStdString(className));
}

extern "C" MonoObject* ScriptableObject_CUSTOM_CreateInstanceFromType(MonoReflectionType* type)
{
    return CreateScriptableObjectFromType(type);
}

extern "C" void ScriptableObject_CUSTOM_INTERNAL_CALL_SetDirty(MonoObject* self)
{
    // Only the check on self has an effect here: the returned pointer is unused and no flag is
    // changed.
    NativeObjectOrRecord<Object>(self);
}

// The registration entries of the bodies above (written from the manifest).
#include "Runtime/Export/Generated/GameObject.entries.inc"
