// Internal-call bodies of the object model for scripts: NivexEngine.Object
// (names, hide flags, description, destruction, cloning, finding by type),
// NivexEngine.GameObject (creation, components, tags, layers, finding),
// NivexEngine.Component (the same queries on the owner) and
// NivexEngine.ScriptableObject. Registered by name from
// managed/engine/InternalCalls.manifest.
//
// A raise unwinds without running destructors: every check that may raise
// comes before anything with a destructor is alive in these frames.

#include <cstdio>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Tags.h"
#include "Runtime/GameCode/CloneObject.h"
#include "Runtime/GameCode/DestroyObject.h"
#include "Runtime/GameCode/Primitives.h"
#include "Runtime/Graphics/Transform.h"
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
    kGameObjectClassID = 1,
};

GameObject& OwnerOrRaise(MonoObject* self)
{
    Component* component = NativeObjectFromManaged<Component>(self);
    GameObject* gameObject = component->GetGameObjectPtr();
    if (gameObject == nullptr)
        RaiseNivexException("The component is not attached to any game object!");
    return *gameObject;
}

GameObject& Self(MonoObject* self)
{
    return *NativeObjectFromManaged<GameObject>(self);
}

// The tag number of a name. Holds nothing with a destructor when it raises:
// the name is looked up in an inner call and copied to the stack first.
int TagNumberForManagedName(MonoString* name)
{
    std::string text = ManagedStringToStdString(name);
    return TagNameToNumber(text);
}

int TagFromNameOrRaise(MonoString* name)
{
    int tag = TagNumberForManagedName(name);
    if (tag == -1)
    {
        char text[512];
        char* utf8 = name != nullptr ? mono_string_to_utf8(name) : nullptr;
        std::snprintf(text, sizeof(text), "%s", utf8 != nullptr ? utf8 : "");
        if (utf8 != nullptr)
            mono_free(utf8);
        RaiseNivexException("Tag: %s is not defined!", text);
    }
    return tag;
}

bool IsTagDefined(int tag)
{
    return !GetTagName(tag).empty();
}

MonoString* TagNameOrRaise(GameObject& gameObject)
{
    int tag = gameObject.GetTag();
    if (!IsTagDefined(tag))
        RaiseNivexException("GameObject has undefined tag!");
    return StdStringToManagedString(GetTagName(tag));
}

MonoObject* FirstComponentOfClass(GameObject& gameObject, int classID)
{
    return GetOrCreateManagedObject(gameObject.FindComponentOfClass(classID));
}

}

// Object --------------------------------------------------------------------------

extern "C" MonoString* Object_CUSTOM_get_name(MonoObject* self)
{
    return CStringToManagedString(NativeObjectFromManaged<Object>(self)->GetName());
}

extern "C" void Object_CUSTOM_set_name(MonoObject* self, MonoString* value)
{
    Object* object = NativeObjectFromManaged<Object>(self);
    object->SetName(ManagedStringToStdString(value).c_str());
}

extern "C" int Object_CUSTOM_get_hideFlags(MonoObject* self)
{
    return NativeObjectFromManaged<Object>(self)->GetHideFlags();
}

extern "C" void Object_CUSTOM_set_hideFlags(MonoObject* self, int value)
{
    NativeObjectFromManaged<Object>(self)->SetHideFlags(value);
}

extern "C" MonoString* Object_CUSTOM_ToString(MonoObject* self)
{
    return StdStringToManagedString(DescribeObjectForScript(NativeObjectFromManagedIfExists(self)));
}

extern "C" void Object_CUSTOM_Destroy(MonoObject* object, float delay)
{
    DestroyObjectFromScript(object != nullptr ? GetWrapperInstanceID(object) : 0, delay);
}

extern "C" void Object_CUSTOM_DestroyObject(MonoObject* object, float delay)
{
    DestroyObjectFromScript(object != nullptr ? GetWrapperInstanceID(object) : 0, delay);
}

extern "C" void Object_CUSTOM_DestroyImmediate(MonoObject* object, mono_bool allowDestroyingAssets)
{
    DestroyImmediateFromScript(NativeObjectFromManagedIfExists(object), allowDestroyingAssets != 0);
}

extern "C" void Object_CUSTOM_DontDestroyOnLoad(MonoObject* object)
{
    if (Object* native = NativeObjectFromManagedIfExists(object))
        DontDestroyOnLoad(*native);
}

extern "C" MonoObject* Object_CUSTOM_Internal_CloneSingle(MonoObject* source)
{
    return GetOrCreateManagedObject(Instantiate(NativeObjectFromManaged<Object>(source)));
}

extern "C" MonoObject* Object_CUSTOM_INTERNAL_CALL_Internal_InstantiateSingle(MonoObject* source,
                                                                              const Vector3f* position,
                                                                              const Quaternionf* rotation)
{
    Object* native = NativeObjectFromManaged<Object>(source);
    return GetOrCreateManagedObject(InstantiateAt(native, *position, *rotation));
}

extern "C" MonoArray* Object_CUSTOM_FindObjectsOfType(MonoReflectionType* type)
{
    return FindAllObjectsOfType(type, kFindSceneObjectsOnly);
}

extern "C" MonoArray* Object_CUSTOM_FindSceneObjectsOfType(MonoReflectionType* type)
{
    return FindAllObjectsOfType(type, kFindSceneObjectsOnly);
}

extern "C" MonoArray* Object_CUSTOM_FindObjectsOfTypeIncludingAssets(MonoReflectionType* type)
{
    return FindAllObjectsOfType(type, kFindAssetsAndSceneObjects);
}

// GameObject ----------------------------------------------------------------------

extern "C" void GameObject_CUSTOM_Internal_CreateGameObject(MonoObject* self, MonoString* name)
{
    GameObject* gameObject = CreateGameObjectFromScript(name != nullptr ? ManagedStringToStdString(name) : "");
    if (gameObject != nullptr)
        BindNewManagedWrapper(self, gameObject);
}

extern "C" MonoObject* GameObject_CUSTOM_CreatePrimitive(int type)
{
    return GetOrCreateManagedObject(CreatePrimitive(type));
}

extern "C" MonoObject* GameObject_CUSTOM_GetComponent(MonoObject* self, MonoReflectionType* type)
{
    return GetComponentFromScript(Self(self), type);
}

extern "C" MonoObject* GameObject_CUSTOM_GetComponentByName(MonoObject* self, MonoString* name)
{
    GameObject& gameObject = Self(self);
    return GetComponentByNameFromScript(gameObject, ManagedStringToStdString(name));
}

extern "C" MonoArray* GameObject_CUSTOM_GetComponents(MonoObject* self, MonoReflectionType* type)
{
    return GetComponentsFromScript(Self(self), type, false);
}

extern "C" MonoArray* GameObject_CUSTOM_GetComponentsWithCorrectReturnType(MonoObject* self,
                                                                           MonoReflectionType* type)
{
    return GetComponentsFromScript(Self(self), type, true);
}

extern "C" MonoObject* GameObject_CUSTOM_Internal_AddComponentWithType(MonoObject* self, MonoReflectionType* type)
{
    return AddComponentFromScript(Self(self), type);
}

extern "C" MonoObject* GameObject_CUSTOM_AddComponent(MonoObject* self, MonoString* className)
{
    GameObject& gameObject = Self(self);
    return AddComponentByNameFromScript(gameObject, ManagedStringToStdString(className));
}

extern "C" MonoString* GameObject_CUSTOM_get_tag(MonoObject* self)
{
    return TagNameOrRaise(Self(self));
}

extern "C" void GameObject_CUSTOM_set_tag(MonoObject* self, MonoString* value)
{
    GameObject& gameObject = Self(self);
    gameObject.SetTag(TagFromNameOrRaise(value));
}

extern "C" mono_bool GameObject_CUSTOM_CompareTag(MonoObject* self, MonoString* tag)
{
    GameObject& gameObject = Self(self);
    return TagFromNameOrRaise(tag) == gameObject.GetTag() ? 1 : 0;
}

extern "C" MonoObject* GameObject_CUSTOM_FindGameObjectWithTag(MonoString* tag)
{
    return GetOrCreateManagedObject(FindFirstActiveWithTag(TagFromNameOrRaise(tag)));
}

extern "C" MonoArray* GameObject_CUSTOM_FindGameObjectsWithTag(MonoString* tag)
{
    int number = TagFromNameOrRaise(tag);
    // One list reused across calls: scripts call this every frame.
    static std::vector<GameObject*> found;
    found.clear();
    CollectActiveWithTag(number, found);
    MonoManager* manager = MonoManagerInstanceIfExists();
    MonoClass* gameObjectClass = manager != nullptr ? manager->GetManagedClassForClassID(kGameObjectClassID) : nullptr;
    if (gameObjectClass == nullptr)
        return nullptr;
    MonoArray* array = mono_array_new(mono_domain_get(), gameObjectClass, found.size());
    for (size_t i = 0; i < found.size(); ++i)
        mono_array_setref(array, i, GetOrCreateManagedObject(found[i]));
    return array;
}

extern "C" MonoObject* GameObject_CUSTOM_Find(MonoString* name)
{
    Transform* found = FindGameObjectByPath(ManagedStringToStdString(name).c_str());
    return found != nullptr ? GetOrCreateManagedObject(found->GetGameObjectPtr()) : nullptr;
}

extern "C" int GameObject_CUSTOM_get_layer(MonoObject* self)
{
    return Self(self).GetLayer();
}

extern "C" void GameObject_CUSTOM_set_layer(MonoObject* self, int value)
{
    Self(self).SetLayer(value);
}

extern "C" mono_bool GameObject_CUSTOM_get_isStatic(MonoObject* self)
{
    Self(self);
    return 0;
}

extern "C" void GameObject_CUSTOM_set_isStatic(MonoObject* self, mono_bool)
{
    Self(self);
}

extern "C" void GameObject_CUSTOM_PlayAnimation(MonoObject* self, MonoObject*)
{
    Self(self);
    ErrorString("gameObject.PlayAnimation(); is not supported anymore. Use animation.Play();");
}

extern "C" void GameObject_CUSTOM_StopAnimation(MonoObject* self)
{
    Self(self);
    ErrorString("gameObject.StopAnimation(); is not supported anymore. Use animation.Stop();");
}

// The component shortcuts of GameObject and Component, by class ID.
#define NIVEX_COMPONENT_SHORTCUT(property, classID)                                  \
    extern "C" MonoObject* GameObject_CUSTOM_get_##property(MonoObject* self)        \
    {                                                                                \
        return FirstComponentOfClass(Self(self), classID);                           \
    }                                                                                \
    extern "C" MonoObject* Component_CUSTOM_get_##property(MonoObject* self)         \
    {                                                                                \
        return FirstComponentOfClass(OwnerOrRaise(self), classID);                   \
    }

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
    return GetComponentFromScript(OwnerOrRaise(self), type);
}

extern "C" MonoArray* Component_CUSTOM_GetComponents(MonoObject* self, MonoReflectionType* type)
{
    return GetComponentsFromScript(OwnerOrRaise(self), type, false);
}

extern "C" MonoArray* Component_CUSTOM_GetComponentsWithCorrectReturnType(MonoObject* self,
                                                                          MonoReflectionType* type)
{
    return GetComponentsFromScript(OwnerOrRaise(self), type, true);
}

extern "C" MonoString* Component_CUSTOM_get_tag(MonoObject* self)
{
    return TagNameOrRaise(OwnerOrRaise(self));
}

extern "C" void Component_CUSTOM_set_tag(MonoObject* self, MonoString* value)
{
    GameObject& gameObject = OwnerOrRaise(self);
    gameObject.SetTag(TagFromNameOrRaise(value));
}

extern "C" mono_bool Component_CUSTOM_CompareTag(MonoObject* self, MonoString* tag)
{
    GameObject& gameObject = OwnerOrRaise(self);
    return TagFromNameOrRaise(tag) == gameObject.GetTag() ? 1 : 0;
}

// ScriptableObject --------------------------------------------------------------------

extern "C" void ScriptableObject_CUSTOM_ctor(MonoObject* self)
{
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
    NativeObjectFromManaged<Object>(self);
}
