/*
 * Adds components to game objects and destroys components, game objects and whole hierarchies.
 * Adding goes from a name or class ID through AddComponentToGameObject, which recurses to supply
 * required components first and ends in ProduceAndAttachComponent. Immediate destruction checks
 * whether it is permitted, runs the deactivation and destruction callbacks, then detaches and
 * deletes; a game object's tree is prepared in full before its deletion starts. Script classes are
 * reached through the scripting hooks and child transforms through the hierarchy hooks, and the
 * code allows for either being null.
 */
#include "Runtime/GameCode/DestroyObject.h"

#include <algorithm>
#include <cstdarg>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/TransformHierarchyHooks.h"
#include "Runtime/GameCode/ComponentRequirement.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

namespace
{
enum
{
    kComponentClassID = 2,
    kTransformClassID = 4,
    kMonoBehaviourClassID = 114,
};

const char kEngineNamespacePrefix[] = "NivexEngine.";
const char kEngineNamespace[] = "NivexEngine";
const char kDestroyedMultipleTimes[] =
    "Destroying object multiple times. Don't use DestroyImmediate on the same object in OnDisable or OnDestroy.";

void SetError(std::string* error, const std::string& text)
{
    // A null error means the caller wants no text; the check that failed still returns its result.
    if (error != nullptr)
        *error = text;
}

const char* ClassNameOf(int classID)
{
    return Object::ClassNameOf(classID).c_str();
}

bool IsScriptComponentClass(int classID)
{
    return Object::IsClassDerivedFrom(classID, kMonoBehaviourClassID);
}

ScriptingClassPtr ScriptClassOfComponent(Component& component)
{
    ScriptingHooks* hooks = GetScriptingHooks();
    return hooks != nullptr ? hooks->GetComponentScriptClass(component) : nullptr;
}

void RequiredTypesOf(ScriptingClassPtr scriptClass, std::vector<ScriptingClassPtr>& out)
{
    ScriptingHooks* hooks = GetScriptingHooks();
    if (hooks != nullptr && scriptClass != nullptr)
        hooks->GetRequiredComponentTypes(scriptClass, out);
}

// Checks a script before a script component is made for it; false with the text.
bool CheckScriptUsable(MonoScript* script, std::string* error)
{
    if (script == nullptr)
    {
        SetError(error, "Can't add script behaviour because the script couldn't be found.");
        return false;
    }
    // Without hooks the name is empty and the state counts as usable, so the refusal then comes
    // from the last check below, not from the state tests.
    ScriptingHooks* hooks = GetScriptingHooks();
    const std::string scriptName = hooks != nullptr ? hooks->GetScriptName(*script) : std::string();
    const char* name = scriptName.c_str();
    const int state = hooks != nullptr ? hooks->GetScriptState(*script) : kScriptClassUsable;
    if (state == kScriptClassNameMismatch)
    {
        SetError(error, StringPrintf("Can't add script behaviour %s. The scripts file name does not match the name "
                                     "of the class defined in the script!",
                                     name));
        return false;
    }
    // A state other than usable can only have come from the hooks, so hooks is not null in this
    // branch. The editor-script test leads the branch and takes precedence over the text for the
    // state itself.
    if (state != kScriptClassUsable)
    {
        if (hooks->IsEditorScript(*script))
            SetError(error, StringPrintf("Can't add script behaviour %s because it is an editor script. To attach a "
                                         "script it needs to be outside the 'Editor' folder.",
                                         name));
        else if (state == kScriptClassNotCompiled)
            SetError(error, StringPrintf("Script %s has not finished compilation yet. Please wait until compilation "
                                         "of the script has finished and try again.",
                                         name));
        else if (state == kScriptClassAbstractOrInterface)
        {
            ScriptingClassPtr klass = hooks->GetScriptClass(*script);
            if (klass != nullptr && hooks->IsInterface(klass))
                SetError(error, StringPrintf("Can't add script behaviour %s. The script can't be an interface!", name));
            else
                SetError(error,
                         StringPrintf("Can't add script behaviour %s. The script class can't be abstract!", name));
        }
        else
            SetError(error,
                     StringPrintf("Can't add script behaviour %s. The script needs to derive from MonoBehaviour!", name));
        return false;
    }
    // Passing this test means that both the hooks and the script's class exist.
    // AddScriptRequirements relies on it and uses the hooks without a test of its own.
    if (hooks == nullptr || hooks->GetScriptClass(*script) == nullptr)
    {
        SetError(error,
                 StringPrintf("Can't add script behaviour '%s'. The script needs to derive from MonoBehaviour!", name));
        return false;
    }
    return true;
}

bool HasComponentOfManagedClass(GameObject& gameObject, ScriptingClassPtr klass)
{
    for (int i = 0; i < gameObject.ComponentCount(); ++i)
    {
        if (IsObjectOfManagedClass(gameObject.GetComponentPtrAtIndex(i), klass))
            return true;
    }
    return false;
}

// The components a script class asks for; failures are reported and skipped.
void AddScriptRequirements(GameObject& gameObject, MonoScript& script)
{
    ScriptingHooks* hooks = GetScriptingHooks();
    std::vector<ScriptingClassPtr> types;
    RequiredTypesOf(hooks->GetScriptClass(script), types);
    for (ScriptingClassPtr type : types)
    {
        // Tested anew for each type, so a component added for an earlier type, or by that
        // component's own requirements, also meets a later one.
        if (type == nullptr || HasComponentOfManagedClass(gameObject, type))
            continue;
        int classID = -1;
        MonoScript* requiredScript = nullptr;
        const int engineClassID = Object::ClassIDForStringName(hooks->GetClassName(type));
        // An engine component needs the engine namespace (compared without case), a registered
        // name and descent from Component. A script class called Light in another namespace
        // therefore goes to the script lookup, even though its bare name matches an engine class.
        if (StrICmp(hooks->GetClassNamespace(type), kEngineNamespace) == 0 && engineClassID != -1 &&
            Object::IsClassDerivedFrom(engineClassID, kComponentClassID))
        {
            classID = engineClassID;
        }
        else
        {
            requiredScript = hooks->FindScriptByClass(type);
            if (requiredScript == nullptr)
                continue;
            classID = kMonoBehaviourClassID;
        }
        std::string error;
        // Calls back into AddComponentToGameObject, so the required component's own needs are met
        // before it is attached. A failure stops neither this loop nor the adding of the script
        // that asked.
        if (!CheckRequiredClassConcrete(gameObject, classID, &error) ||
            AddComponentToGameObject(gameObject, classID, requiredScript, &error) == nullptr)
        {
            ReportMessageString(error, 0, __FILE__, __LINE__, kLogModeError, gameObject.GetInstanceID());
        }
    }
}

void AddComponentsByNameV(GameObject& gameObject, const char* name, va_list names)
{
    // Stops at the first null pointer, so a null first name adds nothing. The terminator must be
    // passed as a null pointer, not a plain 0, because variadic arguments are not converted to the
    // type va_arg reads. A name that fails is reported and the next one is tried.
    for (const char* current = name; current != nullptr; current = va_arg(names, const char*))
    {
        std::string error;
        if (AddComponentByClassName(gameObject, current, &error) == nullptr)
            ReportMessageString(error, 0, __FILE__, __LINE__, kLogModeError, gameObject.GetInstanceID());
    }
}

bool IsStillAlive(int instanceID, const Object* object)
{
    // Compares addresses without reading through object, so it may be given a pointer to something
    // already deleted. The ID has to be read from the object before the callbacks run.
    return InstanceIDToObjectIfLoaded(instanceID) == object;
}

// True when neither the game object nor any of its components is stored in
// a file and every component is in memory, so that deleting them reaches
// neither the persistent manager's lock nor a load. Those must never be
// taken under the ID-map lock.
bool DeletesWithoutTheirFiles(const GameObject& gameObject, const GameObject::Container& components)
{
    if (gameObject.IsPersistent())
        return false;
    for (const GameObject::ComponentPair& entry : components)
    {
        // A component reference is one word: with the low bit set it carries an instance ID,
        // otherwise it is the object's address, with 0 for none. An ID makes the answer false,
        // since resolving it could mean a load; a 0 does not.
        const uintptr_t word = entry.component.GetWord();
        if ((word & 1u) != 0 || (word != 0 && reinterpret_cast<const Object*>(word)->IsPersistent()))
            return false;
    }
    return true;
}

Transform* TransformOf(GameObject& gameObject)
{
    return static_cast<Transform*>(gameObject.FindComponentOfClass(kTransformClassID));
}

// The game objects of a transform's children, in child order.
void CollectChildGameObjects(GameObject& gameObject, std::vector<GameObject*>& out)
{
    // Fills a separate list, so the callers do not index into a hierarchy that their own work is
    // changing. Without hierarchy hooks or a transform nothing is appended, and the game object is
    // treated as a leaf.
    TransformHierarchyHooks* hierarchy = GetTransformHierarchyHooks();
    Transform* transform = TransformOf(gameObject);
    if (hierarchy == nullptr || transform == nullptr)
        return;
    const int count = hierarchy->GetChildCount(*transform);
    for (int i = 0; i < count; ++i)
    {
        Transform* child = hierarchy->GetChild(*transform, i);
        GameObject* childObject = child != nullptr ? child->GetGameObjectPtr() : nullptr;
        if (childObject != nullptr)
            out.push_back(childObject);
    }
}
} // namespace

// Refuses, in this order, a class not derived from Component, a repeat, a requirement that cannot
// be met, an unusable script and an abstract class. Requirements already attached stay when a
// later step fails. When a required component fails, its text goes to the log and error is not
// written, so a null result can come with an empty text.
Component* AddComponentToGameObject(GameObject& gameObject, int classID, MonoScript* script, std::string* error)
{
    if (!Object::IsClassDerivedFrom(classID, kComponentClassID))
    {
        SetError(error, StringPrintf("Can't add component because '%s' is not derived from Component.",
                                     ClassNameOf(classID)));
        return nullptr;
    }

    // The count takes in derived classes, while the permission belongs to the exact class ID. A
    // second AudioSource passes because that class is listed as repeatable; a second Light is
    // refused.
    if (gameObject.CountComponentsDerivedFrom(classID) != 0 && !AllowsMultipleInstances(classID))
    {
        SetError(error, StringPrintf("Can't add component '%s' to %s because such a component is already added to "
                                     "the game object!",
                                     ClassNameOf(classID), gameObject.GetName()));
        return nullptr;
    }

    // Copied: adding a required component may read (and grow) the tables.
    const std::vector<int> required = RequiredComponentsOf(classID);
    for (int requiredID : required)
    {
        // Counted on each pass because the recursion for an earlier ID may have supplied this one.
        // Adding ConstantForce to an empty game object first calls for Rigidbody, which in turn
        // calls for Transform, so they are attached as Transform, Rigidbody, ConstantForce.
        if (gameObject.CountComponentsDerivedFrom(requiredID) != 0)
            continue;
        std::string requiredError;
        if (!CheckRequiredClassConcrete(gameObject, requiredID, &requiredError) ||
            AddComponentToGameObject(gameObject, requiredID, nullptr, &requiredError) == nullptr)
        {
            ReportMessageString(requiredError, 0, __FILE__, __LINE__, kLogModeError, gameObject.GetInstanceID());
            return nullptr;
        }
    }

    if (classID == kMonoBehaviourClassID)
    {
        if (!CheckScriptUsable(script, error))
            return nullptr;
        // Runs before the script component is produced, so the components it asks for are in place
        // when it awakes, apart from those that failed and were reported.
        AddScriptRequirements(gameObject, *script);
    }

    const ClassInfo* info = Object::FindClassInfo(classID);
    if (info != nullptr && info->isAbstract)
    {
        SetError(error, StringPrintf("Cannot add component of type '%s' because it is abstract. Add component of type "
                                     "that is derived from '%s' instead.",
                                     ClassNameOf(classID), ClassNameOf(classID)));
        return nullptr;
    }

    return ProduceAndAttachComponent(gameObject, classID, script, error);
}

bool CheckRequiredClassConcrete(GameObject& gameObject, int classID, std::string* error)
{
    // An abstract class cannot be produced, and the choice among its descendants is left to the
    // user: the text lists the concrete ones, as 'A' or 'B' for two of them. A class without info
    // passes here, which leaves any failure to the steps that follow.
    const ClassInfo* info = Object::FindClassInfo(classID);
    if (info == nullptr || !info->isAbstract)
        return true;

    std::vector<int> concrete;
    Object::CollectDerivedClassIDs(classID, concrete, true);
    std::string alternatives;
    for (size_t i = 0; i < concrete.size(); ++i)
    {
        if (i != 0)
            alternatives += " or ";
        alternatives += "'" + Object::ClassNameOf(concrete[i]) + "'";
    }
    SetError(error, StringPrintf("Adding component failed. Add required component of type %s to the game object "
                                 "'%s' first.",
                                 alternatives.c_str(), gameObject.GetName()));
    return false;
}

Component* ProduceAndAttachComponent(GameObject& gameObject, int classID, MonoScript* script, std::string* error)
{
    Object* object = Object::CreateObjectOfClass(classID);
    Component* component = dynamic_pptr_cast<Component>(object);
    // Something may have been produced that is not a component. Nothing else holds it yet, so it
    // is deleted here.
    if (component == nullptr)
    {
        DeleteObject(object);
        SetError(error,
                 StringPrintf("Can't add component because the component '%s' can't be produced.", ClassNameOf(classID)));
        return nullptr;
    }

    // Reset runs twice: once so that AttachComponent receives a component in its default state,
    // and again when the game object and script are set, which the first run could not see.
    // ContextReset and Awake follow, so they too work on an attached component with its script.
    component->Reset();
    gameObject.AttachComponent(*component);
    if (IsScriptComponentClass(classID))
    {
        if (ScriptingHooks* hooks = GetScriptingHooks())
            hooks->SetComponentScript(*component, script);
    }
    component->Reset();
    component->ContextReset();
    component->Awake(kInstantiateOrCreateFromCodeAwakeFromLoad);
    return component;
}

// Engine components win over scripts of the same name. A script is looked for when the name is
// unknown to the registry or names an engine class that is not a component, and the final texts
// tell those two cases apart.
Component* AddComponentByClassName(GameObject& gameObject, const std::string& name, std::string* error)
{
    std::string className = name;
    // The array size counts the terminating zero, so 13 - 1 gives the 12 characters of the prefix.
    // A shorter name compares unequal and is kept whole.
    const size_t prefixLength = sizeof(kEngineNamespacePrefix) - 1;
    if (className.compare(0, prefixLength, kEngineNamespacePrefix) == 0)
        className.erase(0, prefixLength);

    const int classID = Object::ClassIDForStringName(className);
    if (classID != -1 && Object::IsClassDerivedFrom(classID, kComponentClassID))
        return AddComponentToGameObject(gameObject, classID, nullptr, error);

    if (ScriptingHooks* hooks = GetScriptingHooks())
    {
        if (MonoScript* script = hooks->FindScriptByClassName(className))
            return AddComponentToGameObject(gameObject, kMonoBehaviourClassID, script, error);
    }

    if (classID == -1)
        SetError(error, StringPrintf("Can't add component because class '%s' doesn't exist!", className.c_str()));
    else
        SetError(error,
                 StringPrintf("Can't add component because '%s' is not derived from Component.", className.c_str()));
    return nullptr;
}

void AddComponentsByName(GameObject& gameObject, const char* name, ...)
{
    // A variadic list cannot be handed on as it is, so it goes to the shared helper as a va_list;
    // va_end stays in the function that called va_start.
    va_list names;
    va_start(names, name);
    AddComponentsByNameV(gameObject, name, names);
    va_end(names);
}

GameObject* NewGameObjectWithComponents(const std::string& name, const char* componentName, ...)
{
    GameObject* gameObject = Object::Produce<GameObject>();
    if (gameObject == nullptr)
        return nullptr;
    // The game object is awakened and activated before the components are added, so they join one
    // that is already running. A component that fails is reported and the game object is still
    // returned; null means that the game object itself could not be made.
    gameObject->Reset();
    gameObject->SetName(name.c_str());
    gameObject->Awake(kInstantiateOrCreateFromCodeAwakeFromLoad);
    gameObject->MakeActive();

    va_list names;
    va_start(names, componentName);
    AddComponentsByNameV(*gameObject, componentName, names);
    va_end(names);
    return gameObject;
}

// True when nothing on the game object depends on the component, or when another of the same class
// stays behind to serve the dependents. False with an empty error means the component has no game
// object or is not in its list, and DestroyObjectImmediate then returns without a report.
bool CheckComponentRemovable(Component& component, std::string& error)
{
    error.clear();
    GameObject* gameObject = component.GetGameObjectPtr();
    if (gameObject == nullptr || gameObject->IndexOfComponent(&component) == -1)
        return false;

    const int classID = component.ClassID();
    if (classID == kTransformClassID)
    {
        error = "Can't destroy Transform component. If you want to destroy the game object please call 'Destroy' on "
                "the game object instead. Destroying the transform component is not allowed.";
        return false;
    }

    ScriptingHooks* hooks = GetScriptingHooks();
    ScriptingClassPtr ownScriptClass = IsScriptComponentClass(classID) ? ScriptClassOfComponent(component) : nullptr;
    std::string dependents;
    int sameClassCount = 0;
    for (int i = 0; i < gameObject->ComponentCount(); ++i)
    {
        const int otherClassID = gameObject->GetComponentClassIDAt(i);
        const std::vector<int>& required = RequiredComponentsOf(otherClassID);
        // The match is on the exact class ID held in the table. Next to a Rigidbody, a
        // ConstantForce has Rigidbody in its list, so dependents becomes "ConstantForce".
        if (std::binary_search(required.begin(), required.end(), classID))
        {
            if (!dependents.empty())
                dependents += ", ";
            dependents += Object::ClassNameOf(otherClassID);
        }

        // Scripts share one class ID, so they are told apart by script class, and what they ask
        // for comes from the hooks in addition to the table. A script component whose class cannot
        // be found is not counted.
        if (otherClassID == kMonoBehaviourClassID)
        {
            Component* other = gameObject->GetComponentPtrAtIndex(i);
            ScriptingClassPtr otherScriptClass = other != nullptr ? ScriptClassOfComponent(*other) : nullptr;
            if (otherScriptClass == nullptr)
                continue;
            std::vector<ScriptingClassPtr> types;
            RequiredTypesOf(otherScriptClass, types);
            for (ScriptingClassPtr type : types)
            {
                // A script that asks for a base class also depends on an instance of a subclass.
                // The hooks need no null test below, because otherScriptClass could only have come
                // from them.
                if (type != nullptr && IsObjectOfManagedClass(&component, type))
                {
                    if (!dependents.empty())
                        dependents += ", ";
                    dependents += hooks->GetClassName(otherScriptClass) + " (Script)";
                }
            }
            if (otherScriptClass == ownScriptClass)
                ++sameClassCount;
        }
        else if (otherClassID == classID)
        {
            ++sameClassCount;
        }
    }

    // The count includes the component itself, so 2 or more means that another one stays. One
    // Rigidbody beside a ConstantForce gives 1 and is refused; with two AudioSources the count is
    // 2 and either may go, whatever depends on them.
    if (dependents.empty() || sameClassCount > 1)
    {
        error.clear();
        return true;
    }
    error = StringPrintf("Can't remove %s because %s depends on it", ComponentDisplayName(component).c_str(),
                         dependents.c_str());
    return false;
}

// Components go through the removal check, the callbacks and detaching; game objects go as a whole
// tree; other objects are deleted directly. skipRemovalCheck leaves out CheckComponentRemovable,
// including its refusal of a Transform, but not the refusals that come before it.
void DestroyObjectImmediate(Object* object, bool skipRemovalCheck)
{
    // Both bans are tested ahead of the null check, so a null object is still reported during such
    // a callback, with ID 0.
    if (IsImmediateDestroyForbidden())
    {
        ReportMessage("Destroying object immediately is not permitted during physics trigger and contact callbacks. "
                      "You must use Destroy instead.",
                      0, __FILE__, __LINE__, kLogModeError, object != nullptr ? object->GetInstanceID() : 0);
        return;
    }
    if (IsImmediateDestroyForbiddenByAnimationEvents())
    {
        ReportMessage("Destroying object immediately is not permitted during animation events. "
                      "You must use Destroy instead.",
                      0, __FILE__, __LINE__, kLogModeError, object != nullptr ? object->GetInstanceID() : 0);
        return;
    }
    if (object == nullptr)
        return;

    // Read while the object is known to exist: after the callbacks the pointer may be dead, and
    // IsStillAlive needs the ID to find out.
    const int instanceID = object->GetInstanceID();
    if (Component* component = dynamic_pptr_cast<Component>(object))
    {
        ScriptingHooks* hooks = GetScriptingHooks();
        if (IsScriptComponentClass(component->ClassID()) && hooks != nullptr &&
            hooks->IsComponentBeingDestroyed(*component))
        {
            ReportMessage(kDestroyedMultipleTimes, 0, __FILE__, __LINE__, kLogModeError, instanceID);
            return;
        }

        GameObject* gameObject = component->GetGameObjectPtr();
        if (gameObject == nullptr)
        {
            // Without a game object there is nothing to deactivate in, no dependents to look for
            // and no list to leave, so just the last callback and the deletion remain.
            component->BeforeDestroy();
            if (IsStillAlive(instanceID, component))
                DeleteObject(component);
            return;
        }
        // A game object being destroyed deletes its components itself, so deleting one here as
        // well would be a second deletion.
        if (gameObject->IsBeingDestroyed())
        {
            ReportMessage(kDestroyedMultipleTimes, 0, __FILE__, __LINE__, kLogModeError, instanceID);
            return;
        }
        if (!skipRemovalCheck)
        {
            std::string error;
            if (!CheckComponentRemovable(*component, error))
            {
                if (!error.empty())
                    ReportMessageString(error, 0, __FILE__, __LINE__, kLogModeError, instanceID);
                return;
            }
        }

        // Callbacks below may destroy the component themselves; then it is not touched again.
        if (gameObject->IsActive())
        {
            component->MakeInactive(kDestroyComponentDeactivate);
            if (!IsStillAlive(instanceID, component))
                return;
        }
        component->BeforeDestroy();
        if (!IsStillAlive(instanceID, component))
            return;

        // Read again, since the callbacks may have changed which game object the component belongs
        // to. Detaching comes before the deletion so that the list keeps no pointer to a freed
        // component. With an index of -1 the failure is reported and the component is still
        // deleted.
        gameObject = component->GetGameObjectPtr();
        if (gameObject != nullptr)
        {
            const int index = gameObject->IndexOfComponent(component);
            if (index == -1)
                ReportMessage("Component Removing internal failure", 0, __FILE__, __LINE__, kLogModeError, instanceID);
            else
                gameObject->DetachComponentAt(index);
        }
        DeleteObject(component);
        return;
    }

    if (GameObject* gameObject = dynamic_pptr_cast<GameObject>(object))
    {
        if (gameObject->IsBeingDestroyed())
            ReportMessage(kDestroyedMultipleTimes, 0, __FILE__, __LINE__, kLogModeError, instanceID);
        else
            DestroyGameObjectTree(*gameObject);
        return;
    }

    DeleteObject(object);
}

void PrepareGameObjectTreeForDestruction(GameObject& gameObject)
{
    // Works from the parent down: for A with children B and C, and D under B, the order is A, B,
    // D, C. The children are collected after the parent's own call, so the list reflects the
    // hierarchy as that call left it.
    gameObject.PrepareForDestruction();
    std::vector<GameObject*> children;
    CollectChildGameObjects(gameObject, children);
    for (GameObject* child : children)
        PrepareGameObjectTreeForDestruction(*child);
}

void DestroyGameObjectTree(GameObject& gameObject)
{
    // The order matters: the tree is prepared while it still exists as a whole, then the root
    // leaves its parent so that the surviving parent does not keep a deleted child, and then the
    // deletion starts. The reference is dead on return.
    PrepareGameObjectTreeForDestruction(gameObject);
    TransformHierarchyHooks* hierarchy = GetTransformHierarchyHooks();
    Transform* transform = TransformOf(gameObject);
    if (hierarchy != nullptr && transform != nullptr)
        hierarchy->RemoveFromParent(*transform);
    DeleteGameObjectTree(gameObject);
}

void DeleteGameObjectTree(GameObject& gameObject)
{
    gameObject.SetBeingDestroyedInternal();

    // Children go before the components, because finding them needs the Transform, which leaves
    // with the component list below. For A with children B and C, and D under B, the game objects
    // are deleted in the order D, B, C, A.
    std::vector<GameObject*> children;
    CollectChildGameObjects(gameObject, children);
    for (GameObject* child : children)
        DeleteGameObjectTree(*child);

    // Taken over first, so no component's deletion edits the list being walked.
    GameObject::Container components(gameObject.GetComponentContainerInternal().get_allocator());
    // The local container was built with the game object's own allocator, as exchanging the
    // contents of two containers requires. Afterwards the game object has an empty component list
    // and this function alone holds the entries.
    components.swap(gameObject.GetComponentContainerInternal());
    if (!DeletesWithoutTheirFiles(gameObject, components))
    {
        // Resolve may load a component here just so that it can be deleted, which is why this loop
        // runs without holding the ID-map lock.
        for (GameObject::ComponentPair& entry : components)
        {
            if (Component* component = entry.component.Resolve())
                DeleteObject(component);
        }
        DeleteObject(&gameObject);
        return;
    }
    // A scene's game object and its components: the same deletions in the
    // same order under one hold of the ID-map lock instead of one each.
    ObjectIDMapLock lock;
    // With the lock held, the deletions use the unlocked variant. The lock is taken after the
    // recursion over the children has finished, so the holds of parent and child do not nest.
    // DeletesWithoutTheirFiles has ruled out unresolved IDs, so Resolve has nothing to load.
    for (GameObject::ComponentPair& entry : components)
    {
        if (Component* component = entry.component.Resolve())
            DeleteObjectUnlocked(component);
    }
    DeleteObjectUnlocked(&gameObject);
}

// Deletes one game object and those of its components that are in memory, without preparing them
// or deleting the children. The lock covers the whole job, so lookups and deletions inside use the
// variants meant for a caller that already holds it.
void DeleteGameObjectAndComponentsUnderLock(GameObject& gameObject)
{
    ObjectIDMapLock lock;
    gameObject.SetBeingDestroyedInternal();
    GameObject::Container components(gameObject.GetComponentContainerInternal().get_allocator());
    components.swap(gameObject.GetComponentContainerInternal());
    for (GameObject::ComponentPair& entry : components)
    {
        // Decoded by hand because Resolve could load the object. A word of 101 has its low bit set
        // and gives instance ID 100, which is looked up among loaded objects; a word with the bit
        // clear is the address itself, and 0 gives null.
        const uintptr_t word = entry.component.GetWord();
        Object* component = nullptr;
        if (word & 1u)
            component = InstanceIDToObjectIfLoadedLocked(int(uint32_t(word & ~uintptr_t(1))));
        else
            component = reinterpret_cast<Object*>(word);
        // Unloaded, not destroyed: stored objects keep their place in their
        // file so that a later reference loads them again, and the stream
        // lock is not taken under the ID-map lock.
        if (component == nullptr)
            continue;
        // The children are not deleted along with this game object, so the transform has to give
        // up its links before its memory goes.
        if (Object::IsDerivedFrom(component, Transform::kClassID))
            static_cast<Transform*>(component)->UnlinkBeforeUnload();
        DeleteObjectUnlocked(component);
    }
    DeleteObjectUnlocked(&gameObject);
}

// Uses the same closing order as ProduceAndAttachComponent, with Awake last so that it sees the
// reset state, but in the default mode instead of the one for objects created from code.
void ResetAndAwakeObject(Object& object)
{
    object.Reset();
    object.ContextReset();
    object.Awake(kDefaultAwakeFromLoad);
}

// Script components share a class ID, so their class is asked of the component itself; for other
// objects the class ID decides. A subclass of klass counts as a match. A null object gives false,
// which lets HasComponentOfManagedClass pass on list entries untested.
bool IsObjectOfManagedClass(Object* object, ScriptingClassPtr klass)
{
    ScriptingHooks* hooks = GetScriptingHooks();
    if (object == nullptr || klass == nullptr || hooks == nullptr)
        return false;
    ScriptingClassPtr objectClass = nullptr;
    if (IsScriptComponentClass(object->ClassID()))
        objectClass = hooks->GetComponentScriptClass(static_cast<Component&>(*object));
    else
        objectClass = hooks->GetManagedClassForClassID(object->ClassID());
    return objectClass != nullptr && hooks->IsSameOrSubclass(objectClass, klass);
}

// Supplies the name in the refusal text of CheckComponentRemovable. A script component whose
// script cannot be found falls back to its engine class name.
std::string ComponentDisplayName(Component& component)
{
    ScriptingHooks* hooks = GetScriptingHooks();
    if (IsScriptComponentClass(component.ClassID()) && hooks != nullptr)
    {
        if (MonoScript* script = hooks->GetComponentScript(component))
            return hooks->GetScriptName(*script) + " (Script)";
    }
    return Object::ClassName(&component);
}

std::string DescribeObjectForScript(Object* object)
{
    // A null object is described as the word null. Otherwise the name is followed by the type in
    // brackets: a Light named Lamp gives Lamp, then the engine prefix and Light in brackets, while
    // a script component shows its script class name as the hooks return it.
    if (object == nullptr)
        return "null";
    std::string typeName;
    ScriptingHooks* hooks = GetScriptingHooks();
    if (IsScriptComponentClass(object->ClassID()) && hooks != nullptr)
        typeName = hooks->GetComponentScriptClassName(static_cast<Component&>(*object));
    else
        typeName = kEngineNamespacePrefix + Object::ClassName(object);
    return StringPrintf("%s (%s)", object->GetName(), typeName.c_str());
}
