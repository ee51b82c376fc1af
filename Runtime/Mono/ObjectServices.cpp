/*
 * Carries out what managed code asks of engine objects: adding and finding components, creating
 * game objects and scriptable objects, destroying objects and listing them by type. Requests
 * arrive as a managed type or a name and are sorted into two kinds. Script classes are matched
 * through a script asset or the class of a live instance, while engine classes are matched by
 * numeric class ID. Results go back as managed objects, and a request that fails usually logs a
 * message and returns null. The script registry is reached through the MonoManager, which may be
 * absent, so each use tests it first.
 */
#include "Runtime/Mono/ObjectServices.h"

#include <algorithm>
#include <vector>

#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/GameCode/CallDelayed.h"
#include "Runtime/GameCode/DestroyObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoObjectBridge.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

namespace
{
// Class IDs for the type tests that guard the static_casts below. They have to agree with the IDs
// the engine classes are declared with, or a cast would be made on the wrong type.
enum
{
    kGameObjectClassID = 1,
    kComponentClassID = 2,
    kBehaviourClassID = 8,
    kMonoBehaviourClassID = 114,
};

// Used when a script passes an empty name.
const char kDefaultGameObjectName[] = "New Game Object";

std::string ClassNameOf(MonoClass* klass)
{
    return klass != nullptr ? mono_class_get_name(klass) : "";
}

// Goes through all components but touches only behaviours, since other components have no enabled
// state to clear here.
void DisableAllBehaviours(GameObject& gameObject)
{
    for (int i = 0; i < gameObject.ComponentCount(); ++i)
    {
        if (Behaviour* behaviour = CastToBehaviour(gameObject.GetComponentPtrAtIndex(i)))
            behaviour->SetEnabled(false);
    }
}

// The script instance of a script component whose class is klass or derives
// from it (interfaces count); null otherwise.
MonoObject* MatchingScriptInstance(Component* component, MonoClass* klass)
{
    // The class ID test must come before the static_cast, which does no checking of its own.
    if (component == nullptr || !Object::IsDerivedFrom(component, kMonoBehaviourClassID))
        return nullptr;
    MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(component);
    MonoObject* instance = behaviour->GetInstance();
    // Without an instance there is no managed class to compare, so such a component matches no
    // type.
    if (instance == nullptr)
        return nullptr;
    MonoClass* instanceClass = mono_object_get_class(instance);
    if (instanceClass == klass || mono_class_is_subclass_of(instanceClass, klass, 1))
        return instance;
    return nullptr;
}

// The engine class ID named by a managed engine class; -1 when none.
int EngineClassIDForName(MonoClass* klass)
{
    // Only the short name is looked up, without the namespace. Callers rule out script classes
    // with IsScriptClass first, so that a script class sharing an engine class's name is not taken
    // for it.
    return Object::ClassIDForName(mono_class_get_name(klass));
}

// A null element class gives a null array, whereas an empty list gives an array of length zero.
// Callers can thus tell a failed request from one that found nothing.
MonoArray* NewObjectArray(MonoClass* elementClass, const std::vector<MonoObject*>& items)
{
    if (elementClass == nullptr)
        return nullptr;
    MonoArray* array = mono_array_new(mono_domain_get(), elementClass, items.size());
    // References are stored with mono_array_setref because the collector has to be told of
    // reference writes into the managed heap.
    for (size_t i = 0; i < items.size(); ++i)
        mono_array_setref(array, i, items[i]);
    return array;
}

// Both resets run before Awake, so that Awake sees the object in its reset state.
void SetupNewScriptObject(MonoBehaviour& behaviour)
{
    behaviour.Reset();
    behaviour.ContextReset();
    behaviour.Awake(kInstantiateOrCreateFromCodeAwakeFromLoad);
}

// A null existingInstance asks for a fresh object; otherwise the new behaviour is bound to the
// managed object a script has already constructed. The script is set before the setup calls, so
// that they run on a behaviour that knows its class.
MonoObject* CreateScriptObject(MonoScript& script, MonoObject* existingInstance)
{
    MonoBehaviour* behaviour = Object::Produce<MonoBehaviour>();
    if (behaviour == nullptr)
        return nullptr;
    behaviour->SetScript(PPtr<MonoScript>(&script), existingInstance);
    SetupNewScriptObject(*behaviour);
    return behaviour->GetInstance();
}

// The script asset whose resolved class is klass. Walks the registry itself
// when the manager's own lookup has no answer, so that scripts registered
// with the manager are found by class either way.
MonoScript* FindScriptAssetOfClass(MonoClass* klass)
{
    MonoManager* manager = MonoManagerInstanceIfExists();
    // A null class must not reach the comparisons below, where it would equal the class of a
    // script that has none.
    if (manager == nullptr || klass == nullptr)
        return nullptr;
    if (MonoScript* script = manager->FindScriptByClass(klass))
        return script;
    for (int instanceID : manager->m_Scripts)
    {
        MonoScript* script = PPtr<MonoScript>::FromInstanceID(instanceID).Dereference();
        if (script != nullptr && script->GetClass() == klass)
            return script;
    }
    // The engine assembly's own script classes (the GUI skin) keep their
    // script assets in the built-in resources, under the class's name.
    if (mono_class_get_image(klass) != manager->GetEngineImage())
        return nullptr;
    const std::string className = ClassNameOf(klass);
    for (const BuiltinResource& resource : GetBuiltinResourceManager().GetResources())
    {
        if (resource.classID != MonoScript::kClassID || className != resource.name)
            continue;
        // The name only selects the entry, and the resolved class decides. If the script of that
        // name has another class the answer is null, and later entries are not tried.
        MonoScript* script = dynamic_pptr_cast<MonoScript>(ResourceManager::GetBuiltinResource(resource.classID, className));
        return script != nullptr && script->GetClass() == klass ? script : nullptr;
    }
    return nullptr;
}

// Whether mode 1 counts the object as part of the running scene.
bool IsInActiveScene(Object& object)
{
    // Objects read from an asset file are left out whatever their type, before any active state is
    // looked at.
    if (object.IsReadFromAssetFile())
        return false;
    if (object.ClassID() == kGameObjectClassID)
        return static_cast<GameObject&>(object).IsActive();
    if (Object::IsDerivedFrom(&object, kComponentClassID))
    {
        Component& component = static_cast<Component&>(object);
        // An inactive component is not rejected at once, because a scriptable object has no game
        // object to make it active and must still be counted.
        if (component.IsActive())
            return true;
        // Scriptable objects are script components without a game object.
        return Object::IsDerivedFrom(&object, kMonoBehaviourClassID) &&
               static_cast<MonoBehaviour&>(object).GetScriptType() == kScriptTypeScriptableObjectDerived;
    }
    // Objects that are neither game objects nor components have no active state, so they count as
    // present.
    return true;
}
}

Component* CastToComponent(Object* object)
{
    return object != nullptr && Object::IsDerivedFrom(object, kComponentClassID) ? static_cast<Component*>(object)
                                                                                 : nullptr;
}

Behaviour* CastToBehaviour(Object* object)
{
    return object != nullptr && Object::IsDerivedFrom(object, kBehaviourClassID) ? static_cast<Behaviour*>(object)
                                                                                 : nullptr;
}

// Decides which of the two matching paths a class takes. A class from outside the engine assembly
// counts as a script class whatever it derives from, which lets interfaces declared in user code
// be searched for.
bool IsScriptClass(MonoClass* klass)
{
    if (klass == nullptr)
        return false;
    MonoManager* manager = MonoManagerInstanceIfExists();
    if (manager == nullptr)
        return false;
    if (mono_class_get_image(klass) != manager->GetEngineImage())
        return true;
    MonoClass* monoBehaviour = manager->GetCommonClasses().monoBehaviour;
    // Within the engine assembly only MonoBehaviour and classes derived from it count. The runtime
    // treats a class as a subclass of itself, so MonoBehaviour takes the script path as well.
    return monoBehaviour != nullptr && mono_class_is_subclass_of(klass, monoBehaviour, 0);
}

void DestroyObjectFromScript(int instanceID, float delay)
{
    Object* object = PPtr<Object>::FromInstanceID(instanceID).Dereference();
    if (object == nullptr)
        return;
    // Disabling happens at once only when there is no delay, so that behaviours stop although the
    // destruction itself is left to DestroyObjectDelayed. With a delay of 2 the object stays
    // enabled in the meantime.
    if (delay <= 0.0f)
    {
        if (Behaviour* behaviour = CastToBehaviour(object))
        {
            behaviour->SetEnabled(false);
        }
        else if (object->ClassID() == kGameObjectClassID)
        {
            GameObject& gameObject = static_cast<GameObject&>(*object);
            DisableAllBehaviours(gameObject);
            // One level only: the children's own children stay enabled until destruction.
            if (Transform* transform = gameObject.QueryComponent<Transform>())
            {
                for (int i = 0; i < transform->GetChildrenCount(); ++i)
                {
                    Transform* child = transform->GetChild(i);
                    if (child != nullptr && child->GetGameObjectPtr() != nullptr)
                        DisableAllBehaviours(*child->GetGameObjectPtr());
                }
            }
        }
    }
    DestroyObjectDelayed(object, delay);
}

void DestroyImmediateFromScript(Object* object, bool)
{
    // Assets stay: scripts of a running game may only destroy their own objects.
    if (object != nullptr && object->IsPersistent())
    {
        ErrorStringObject("Destroying assets is not permitted to avoid data loss.", object->GetInstanceID());
        return;
    }
    DestroyObjectImmediate(object);
}

// Adds a component by managed type. A script class needs a script asset: a registered or built-in
// one is preferred, and one is made for the class only if neither exists.
MonoObject* AddComponentFromScript(GameObject& gameObject, MonoReflectionType* type)
{
    MonoClass* klass = ClassFromReflectionType(type);
    if (klass == nullptr)
    {
        ErrorStringObject("AddComponent asking for invalid type", gameObject.GetInstanceID());
        return nullptr;
    }
    int classID = -1;
    MonoScript* script = nullptr;
    if (IsScriptClass(klass))
    {
        script = FindScriptAssetOfClass(klass);
        if (script == nullptr)
            script = CreateMonoScriptForClass(klass);
        if (script == nullptr)
        {
            ErrorStringObject(StringPrintf("Can't add script behaviour %s.", ClassNameOf(klass).c_str()),
                              gameObject.GetInstanceID());
            return nullptr;
        }
        // All script components share this class ID, so the script passed along with it is what
        // tells them apart.
        classID = kMonoBehaviourClassID;
    }
    else
    {
        classID = EngineClassIDForName(klass);
    }
    std::string error;
    Component* component = AddComponentToGameObject(gameObject, classID, script, &error);
    if (component == nullptr)
    {
        // The text was filled in by the failed add, which knows the reason; it is logged against
        // the game object.
        LogStringObject(error, gameObject.GetInstanceID());
        return nullptr;
    }
    return GetOrCreateManagedObject(component);
}

MonoObject* AddComponentByNameFromScript(GameObject& gameObject, const std::string& className)
{
    std::string error;
    Component* component = AddComponentByClassName(gameObject, className, &error);
    if (component == nullptr)
    {
        LogStringObject(error, gameObject.GetInstanceID());
        return nullptr;
    }
    return GetOrCreateManagedObject(component);
}

namespace
{
// Every component of the game object matching the managed type, in component order.
void CollectMatchingComponents(GameObject& gameObject, MonoClass* klass, bool firstOnly,
                               std::vector<MonoObject*>& out)
{
    if (klass == nullptr)
        return;
    // Script classes are compared by the managed class of each live instance, because their common
    // class ID says nothing about the type.
    if (IsScriptClass(klass))
    {
        for (int i = 0; i < gameObject.ComponentCount(); ++i)
        {
            if (MonoObject* instance = MatchingScriptInstance(gameObject.GetComponentPtrAtIndex(i), klass))
            {
                out.push_back(instance);
                if (firstOnly)
                    return;
            }
        }
        return;
    }
    int classID = EngineClassIDForName(klass);
    // The type names no engine class, so nothing can match and the list stays as it was.
    if (classID == -1)
        return;
    for (int i = 0; i < gameObject.ComponentCount(); ++i)
    {
        // Derived classes match too: asking for the component base class, ID 2, accepts every
        // component.
        if (!Object::IsClassDerivedFrom(gameObject.GetComponentClassIDAt(i), classID))
            continue;
        // A component without a managed object is skipped, and in firstOnly mode the search goes
        // on to the next match.
        if (MonoObject* wrapper = GetOrCreateManagedObject(gameObject.GetComponentPtrAtIndex(i)))
        {
            out.push_back(wrapper);
            if (firstOnly)
                return;
        }
    }
}
}

// Shares the search with GetComponentsFromScript but stops at the first hit. A type that gives no
// class finds nothing, so the result is null.
MonoObject* GetComponentFromScript(GameObject& gameObject, MonoReflectionType* type)
{
    std::vector<MonoObject*> found;
    CollectMatchingComponents(gameObject, ClassFromReflectionType(type), true, found);
    return found.empty() ? nullptr : found[0];
}

MonoArray* GetComponentsFromScript(GameObject& gameObject, MonoReflectionType* type, bool typedArray)
{
    MonoClass* klass = ClassFromReflectionType(type);
    std::vector<MonoObject*> found;
    CollectMatchingComponents(gameObject, klass, false, found);
    MonoClass* elementClass = nullptr;
    // A typed array has the requested class as its element type. Otherwise, or if the type gave no
    // class, the elements are of the managed Component class; without a manager to supply that,
    // the result is null.
    if (typedArray && klass != nullptr)
        elementClass = klass;
    else if (MonoManager* manager = MonoManagerInstanceIfExists())
        elementClass = manager->GetManagedClassForClassID(kComponentClassID);
    return NewObjectArray(elementClass, found);
}

MonoObject* GetComponentByNameFromScript(GameObject& gameObject, const std::string& name)
{
    int classID = Object::ClassIDForName(name.c_str());
    // Engine component names win over scripts of the same name, and the answer is final even if
    // the object has no such component. An engine class that is not a component falls through to
    // the script lookup.
    if (classID != -1 && Object::IsClassDerivedFrom(classID, kComponentClassID))
        return GetOrCreateManagedObject(gameObject.FindComponentOfClass(classID));
    MonoManager* manager = MonoManagerInstanceIfExists();
    MonoScript* script = manager != nullptr ? manager->FindScriptByName(name) : nullptr;
    // A script whose class is unresolved is refused here, because the runtime's subclass test
    // needs a real class.
    if (script == nullptr || script->GetClass() == nullptr)
        return nullptr;
    for (int i = 0; i < gameObject.ComponentCount(); ++i)
    {
        if (MonoObject* instance = MatchingScriptInstance(gameObject.GetComponentPtrAtIndex(i), script->GetClass()))
            return instance;
    }
    return nullptr;
}

GameObject* CreateGameObjectFromScript(const std::string& name)
{
    // The typed null ends the list of component names, so the new object gets a Transform only.
    return NewGameObjectWithComponents(name.empty() ? std::string(kDefaultGameObjectName) : name, "Transform",
                                       static_cast<const char*>(nullptr));
}

// Finds a script fit for creating a scriptable object. Each failure logs its own message, so
// callers just pass the null on.
MonoScript* FindScriptForScriptableObjectClass(MonoClass* klass)
{
    if (klass == nullptr)
    {
        ErrorString("Instance couldn't be created because type was null.");
        return nullptr;
    }
    std::string className = ClassNameOf(klass);
    MonoScript* script = FindScriptAssetOfClass(klass);
    if (script == nullptr)
    {
        ErrorString(StringPrintf("Instance of %s couldn't be created because there is no script with that name.",
                                 className.c_str()));
        return nullptr;
    }
    int type = script->GetScriptType();
    // Runtime and editor scriptable objects are both accepted, types 1 and 3.
    if (type == kScriptTypeScriptableObjectDerived || type == kScriptTypeEditorScriptableObjectDerived)
    {
        if (script->GetClass() == nullptr)
        {
            ErrorString(StringPrintf(
                "Instance of %s couldn't be created. All script needs to successfully compile first!",
                className.c_str()));
            return nullptr;
        }
        return script;
    }
    ErrorString(StringPrintf(
        "Instance of %s couldn't be created. The the script class needs to derive from ScriptableObject.",
        className.c_str()));
    return nullptr;
}

MonoObject* CreateScriptableObjectFromType(MonoReflectionType* type)
{
    MonoScript* script = FindScriptForScriptableObjectClass(ClassFromReflectionType(type));
    return script != nullptr ? CreateScriptObject(*script, nullptr) : nullptr;
}

// Differs from CreateScriptableObjectFromType in that a class without a script asset gets one made
// for it. It logs nothing itself and does not check the script type.
MonoObject* CreateEngineScriptableObject(MonoClass* klass)
{
    if (klass == nullptr)
        return nullptr;
    MonoScript* script = FindScriptAssetOfClass(klass);
    if (script == nullptr)
        script = CreateMonoScriptForClass(klass);
    return script != nullptr ? CreateScriptObject(*script, nullptr) : nullptr;
}

MonoObject* CreateScriptableObjectByName(const std::string& className)
{
    MonoManager* manager = MonoManagerInstanceIfExists();
    MonoScript* script = manager != nullptr ? manager->FindScriptByName(className) : nullptr;
    if (script == nullptr)
    {
        ErrorString(StringPrintf("Instance of %s couldn't be created because there is no script with that name.",
                                 className.c_str()));
        return nullptr;
    }
    // Only type 1 passes, so an editor scriptable object, type 3, is refused by name although
    // FindScriptForScriptableObjectClass accepts it by type.
    if (script->GetScriptType() != kScriptTypeScriptableObjectDerived)
    {
        ErrorString(StringPrintf(
            "Instance of %s couldn't be created. The the script class needs to derive from ScriptableObject.",
            className.c_str()));
        return nullptr;
    }
    if (script->GetClass() == nullptr)
    {
        ErrorString(StringPrintf("Instance of %s couldn't be created. All script needs to successfully compile first!",
                                 className.c_str()));
        return nullptr;
    }
    return CreateScriptObject(*script, nullptr);
}

void BindScriptableObjectConstructedByScript(MonoObject* instance)
{
    // A cached native pointer means the instance already belongs to a native object, and binding
    // it again would give it a second one.
    if (instance == nullptr || GetWrapperCachedNativePointer(instance) != nullptr)
        return;
    MonoClass* klass = mono_object_get_class(instance);
    std::string nameSpace = mono_class_get_namespace(klass);
    std::string className = ClassNameOf(klass);
    // This is a warning, and the binding below still takes place. For class Card in namespace Game
    // the text starts with "Game.Card must be instantiated" and ends with "new Card."; without a
    // namespace the dot is dropped too.
    ReportMessageString(StringPrintf("%s%s%s must be instantiated using the ScriptableObject.CreateInstance method "
                                     "instead of new %s.",
                                     nameSpace.c_str(), nameSpace.empty() ? "" : ".", className.c_str(),
                                     className.c_str()),
                        0, __FILE__, __LINE__, kLogModeScriptWarning);
    // The returned object is not needed, since the instance was supplied by the caller. If no
    // fitting script is found, the error is already logged and the instance stays without a native
    // object.
    if (MonoScript* script = FindScriptForScriptableObjectClass(klass))
        CreateScriptObject(*script, instance);
}

// Gathers candidates by engine class ID and then narrows them down by mode and managed class. Null
// is returned for an unusable type, while a valid type without matches gives an empty array.
MonoArray* FindAllObjectsOfType(MonoReflectionType* type, FindObjectsMode mode)
{
    MonoClass* klass = ClassFromReflectionType(type);
    if (klass == nullptr)
    {
        ErrorString("FindAllObjectsOfType: Invalid Type");
        return nullptr;
    }
    int classID = EngineClassIDForManagedClass(klass);
    if (classID == -1)
    {
        ErrorString("FindAllObjectsOfType: The type has to be derived from NivexEngine.Object. Type is " +
                    ClassNameOf(klass) + ".");
        return nullptr;
    }
    std::vector<int> ids;
    Object::FindInstanceIDsOfClassID(classID, &ids);
    // Sorting by instance ID makes the order of the result independent of the order in which the
    // IDs were gathered.
    std::sort(ids.begin(), ids.end());

    std::vector<MonoObject*> kept;
    kept.reserve(ids.size());
    for (int id : ids)
    {
        Object* object = PPtr<Object>::FromInstanceID(id).Dereference();
        // An ID that no longer leads to an object is passed over.
        if (object == nullptr)
            continue;
        bool hidden = (object->GetHideFlags() & kHideFlagsHiddenFromFind) != 0;
        // Hidden objects are kept only by kFindAllObjects; the active scene test below is added
        // only for kFindSceneObjectsOnly.
        if (mode != kFindAllObjects && hidden)
            continue;
        if (mode == kFindSceneObjectsOnly && !IsInActiveScene(*object))
            continue;
        MonoObject* wrapper = GetOrCreateManagedObject(object);
        if (wrapper == nullptr)
            continue;
        // The class ID cannot tell one script class from another, so script components are
        // compared again by managed class. The class itself, its subclasses and implementers of an
        // interface pass.
        if (Object::IsDerivedFrom(object, kMonoBehaviourClassID))
        {
            MonoClass* instanceClass = mono_object_get_class(wrapper);
            if (instanceClass != klass && !mono_class_is_subclass_of(instanceClass, klass, 1))
                continue;
        }
        kept.push_back(wrapper);
    }
    return NewObjectArray(klass, kept);
}
