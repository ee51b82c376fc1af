#pragma once
// Adding components to game objects (with their requirements), creating game
// objects with components, deciding whether a component may be removed, and
// destroying objects at once. Adding reports failures through a
// caller-supplied string (written only when given) and returns null;
// destroying reports its refusals.

#include <string>

#include "Runtime/BaseClasses/ScriptingHooks.h"

class Component;
class GameObject;
class MonoScript;
class Object;

// script is used for class 114 only.
Component* AddComponentToGameObject(GameObject& gameObject, int classID, MonoScript* script, std::string* error);
// Accepts engine class names with or without the "NivexEngine." prefix, and script class names.
Component* AddComponentByClassName(GameObject& gameObject, const std::string& name, std::string* error);
// Adds each name of a null-terminated list; failures are reported and the next name tried.
void AddComponentsByName(GameObject& gameObject, const char* name, ...) __attribute__((sentinel));
// An active game object with the listed components (null-terminated list).
GameObject* NewGameObjectWithComponents(const std::string& name, const char* componentName, ...)
    __attribute__((sentinel));

// False, with the alternatives listed, when classID is abstract.
bool CheckRequiredClassConcrete(GameObject& gameObject, int classID, std::string* error);
Component* ProduceAndAttachComponent(GameObject& gameObject, int classID, MonoScript* script, std::string* error);
bool CheckComponentRemovable(Component& component, std::string& error);

// A component, a whole game object hierarchy or any other object.
void DestroyObjectImmediate(Object* object, bool skipRemovalCheck = false);
void DestroyGameObjectTree(GameObject& gameObject);
void PrepareGameObjectTreeForDestruction(GameObject& gameObject);
void DeleteGameObjectTree(GameObject& gameObject);
// For the collector of unreferenced assets: no messages, no callbacks, under the ID-map lock.
void DeleteGameObjectAndComponentsUnderLock(GameObject& gameObject);

void ResetAndAwakeObject(Object& object);
bool IsObjectOfManagedClass(Object* object, ScriptingClassPtr klass);
// "<script name> (Script)" for a script component whose script loads, else the class name.
std::string ComponentDisplayName(Component& component);
// What a script's ToString shows: "null", or "<name> (<type name>)".
std::string DescribeObjectForScript(Object* object);
