#pragma once
// The engine services behind the object-model internal calls that need the
// scripting bridge: destroying objects from scripts, adding and finding
// components by managed type or name, creating game objects and scriptable
// objects, and finding every object of a managed type. Results are managed
// wrappers (or null); refusals are logged, never raised. Main thread only.

#include <string>

#include "Runtime/Mono/MonoTypes.h"

class Behaviour;
class Component;
class GameObject;
class MonoScript;
class Object;

// Which objects FindAllObjectsOfType keeps.
enum FindObjectsMode
{
    kFindAssetsAndSceneObjects = 0,  // everything loaded except hide flag 4
    kFindSceneObjectsOnly = 1,       // not persistent, active, without hide flag 4
    kFindAllObjects = 2,             // everything loaded
};

// Hide-flag value of objects that scripts must not find.
enum { kHideFlagsHiddenFromFind = 4 };

// Disables the object now when it is a behaviour, or every behaviour of a
// game object and of its direct children, then queues its destruction after
// delay seconds. Unknown instance IDs (0 included) are ignored.
void DestroyObjectFromScript(int instanceID, float delay);
// Assets are never destroyed this way, whatever the caller allows.
void DestroyImmediateFromScript(Object* object, bool allowDestroyingAssets);

MonoObject* AddComponentFromScript(GameObject& gameObject, MonoReflectionType* type);
MonoObject* AddComponentByNameFromScript(GameObject& gameObject, const std::string& className);
MonoObject* GetComponentFromScript(GameObject& gameObject, MonoReflectionType* type);
// An array of the type (typedArray) or of the managed Component class.
MonoArray* GetComponentsFromScript(GameObject& gameObject, MonoReflectionType* type, bool typedArray);
MonoObject* GetComponentByNameFromScript(GameObject& gameObject, const std::string& name);

// A new game object with a Transform, "New Game Object" for an empty name.
GameObject* CreateGameObjectFromScript(const std::string& name);

MonoScript* FindScriptForScriptableObjectClass(MonoClass* klass);
MonoObject* CreateScriptableObjectFromType(MonoReflectionType* type);
MonoObject* CreateScriptableObjectByName(const std::string& className);
// A new script object of an engine-assembly scriptable-object class (the
// built-in skin), with a script made for the class when none is loaded.
MonoObject* CreateEngineScriptableObject(MonoClass* klass);
// For `new` on a scriptable-object class: warns once per construction and
// binds a native script object to the instance, whose constructor has run.
void BindScriptableObjectConstructedByScript(MonoObject* instance);

// Ascending instance-ID order; null (logged) for a type that is not an engine object type.
MonoArray* FindAllObjectsOfType(MonoReflectionType* type, FindObjectsMode mode);

// True for classes that scripts define: outside the engine assembly, or
// derived from the managed MonoBehaviour class.
bool IsScriptClass(MonoClass* klass);

Component* CastToComponent(Object* object);
Behaviour* CastToBehaviour(Object* object);
