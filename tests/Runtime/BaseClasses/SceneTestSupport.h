/*
 * Prepares the engine for scene tests, makes the objects they work on and observes what the engine
 * does with them. EnsureSceneEngine has to run first, since producing objects needs the class
 * registry and delivering messages needs the table built from it. CallbackComponent and
 * UpdatingBehaviour count the engine's calls and then run a function supplied by the test, which
 * lets a test act in the middle of the engine's own work. RecordingScriptingHooks installs itself
 * for as long as it lives and answers from maps that the test may change between calls.
 */
#pragma once
// Shared set-up of the scene tests: the engine registry with numbered messages
// and a built message table, game objects and components made for a test and
// cleaned up afterwards, and a scripting stand-in that answers from tables.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <new>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ScriptingHooks.h"
#include "Runtime/BaseClasses/BehaviourManager.h"
#include "Runtime/GameCode/DestroyObject.h"
#include "Runtime/Mono/MonoClasses.h"
#include "Runtime/Utilities/BaseAllocator.h"
#include "Support/EngineClasses.h"
#include "Support/LogCapture.h"

// Can be called before every test: the message table is built only while the handler knows no
// classes, so later calls leave the existing table alone. The registry comes first because the
// table is built over its classes.
inline void EnsureSceneEngine()
{
    EnsureEngineClassRegistry();
    if (GetMessageHandler().GetClassCount() == 0)
        GameObject::BuildClassMessageTable();
}

// Creates an engine object outside the registry's factories (test classes
// derive from registered ones and keep their class IDs).
template <class T> T* NewTestObject()
{
    // The memory comes from the same allocator that is passed to the constructor, so the object is
    // tied to the allocator that really owns its block.
    BaseAllocator* allocator = &GetNivexDefaultAllocator();
    void* memory = allocator->Allocate(sizeof(T));
    T* object = new (memory) T(allocator, kCreateObjectDefault);
    // A constructor called directly gives no instance ID, so one is assigned here; lookups such as
    // InstanceIDToObjectIfLoaded depend on it.
    Object::AssignNewInstanceID(object);
    return object;
}

// Follows the order of a creation from code: default values, name, awake, then activation. The
// object has no components yet, so whatever a test attaches later arrives on an object that is
// already active.
inline GameObject* NewActiveGameObject(const char* name)
{
    GameObject* gameObject = Object::Produce<GameObject>();
    gameObject->Reset();
    gameObject->SetName(name);
    gameObject->Awake(kInstantiateOrCreateFromCodeAwakeFromLoad);
    gameObject->MakeActive();
    return gameObject;
}

// Lists the components in index order. The names are looked up by class ID, so a test class shows
// up under the registered class whose ID it keeps, not under its C++ name.
inline std::vector<std::string> ComponentClassNames(GameObject& gameObject)
{
    std::vector<std::string> names;
    for (int i = 0; i < gameObject.ComponentCount(); ++i)
        names.push_back(Object::ClassNameOf(gameObject.GetComponentClassIDAt(i)));
    return names;
}

// Destroys whatever game objects a test leaves behind.
inline void DestroyGameObjectIfAlive(int instanceID)
{
    // Takes an ID instead of a pointer, so an object the test has already destroyed is simply not
    // found and nothing is deleted twice.
    if (GameObject* gameObject = dynamic_pptr_cast<GameObject>(InstanceIDToObjectIfLoaded(instanceID)))
        DestroyObjectImmediate(gameObject);
}

// A component whose callbacks a test chooses; class ID 2 (Component).
class CallbackComponent : public Component
{
public:
    using Component::Component;
    void BeforeDestroy() override
    {
        // Counted before the callback runs, so a callback that looks at the counter already sees
        // the current call included.
        ++beforeDestroyCalls;
        if (onBeforeDestroy)
            onBeforeDestroy();
    }
    // Records the mode without calling the base class, so the order and number of deactivations
    // can be compared directly.
    void MakeInactive(int mode) override { inactiveModes.push_back(mode); }
    void Awake(AwakeFromLoadMode mode) override
    {
        awakeModes.push_back(mode);
        if (onAwake)
            onAwake();
    }

    std::function<void()> onBeforeDestroy;
    std::function<void()> onAwake;
    int beforeDestroyCalls = 0;
    std::vector<int> inactiveModes;
    std::vector<int> awakeModes;
};

// A script-like behaviour (class 114) that joins the Update list under its
// execution order while attached.
class UpdatingBehaviour : public MonoBehaviour
{
public:
    // Both list nodes are bound to this behaviour for its whole life; attaching and detaching
    // merely link and unlink them.
    UpdatingBehaviour(BaseAllocator* allocator, ObjectCreationMode mode)
        : MonoBehaviour(allocator, mode), m_UpdateNode(this), m_FixedNode(this)
    {
    }
    void AttachToManagers() override
    {
        ++attachCalls;
        // The execution order is read at this moment, so a test sets executionOrder and
        // fixedUpdates before the behaviour is attached. A later change has no effect until it is
        // attached again.
        BehaviourManagerInstance().AddToPendingList(m_UpdateNode, executionOrder);
        if (fixedUpdates)
            FixedBehaviourManagerInstance().AddToPendingList(m_FixedNode, executionOrder);
    }
    void DetachFromManagers() override
    {
        ++detachCalls;
        BehaviourManagerInstance().RemoveBehaviour(m_UpdateNode);
        // Removed without looking at fixedUpdates, so the node is also taken out if the test
        // cleared the flag after attaching.
        FixedBehaviourManagerInstance().RemoveBehaviour(m_FixedNode);
    }
    void Update() override
    {
        if (onUpdate)
            onUpdate(*this);
    }
    void FixedUpdate() override
    {
        // Shares onUpdate with Update, so a test that needs to tell the two apart has to do so by
        // the manager it runs.
        if (onUpdate)
            onUpdate(*this);
    }

    int executionOrder = 0;
    bool fixedUpdates = false;
    int attachCalls = 0;
    int detachCalls = 0;
    std::function<void(UpdatingBehaviour&)> onUpdate;

private:
    BehaviourListNode m_UpdateNode;
    BehaviourListNode m_FixedNode;
};

// The scripting bridge's answers, from tables a test fills. Managed classes are
// FakeClass records; scripts are MonoScript objects.
class RecordingScriptingHooks : public ScriptingHooks
{
public:
    // Stands in for a managed class; its address is the ScriptingClassPtr the engine sees. The
    // records belong to the test and must outlive the hooks that point to them.
    struct FakeClass
    {
        std::string nameSpace;
        std::string name;
        FakeClass* base = nullptr;
        std::vector<ScriptingClassPtr> requiredTypes = {};
    };

    RecordingScriptingHooks() { SetScriptingHooks(this); }
    ~RecordingScriptingHooks() override
    {
        // The hooks are uninstalled before the scripts are deleted, so that deleting them cannot
        // call back into an object that is being destroyed.
        SetScriptingHooks(nullptr);
        for (MonoScript* script : m_Scripts)
            DeleteObject(script);
    }

    MonoScript* AddScript(const char* name, FakeClass* klass, int state = kScriptClassUsable)
    {
        MonoScript* script = Object::Produce<MonoScript>();
        script->SetName(name);
        m_Scripts.push_back(script);
        scriptClasses[script] = klass;
        scriptStates[script] = state;
        return script;
    }

    ScriptingClassPtr GetComponentScriptClass(Component& component) override
    {
        // Goes from component to script to class. The lookup with [] adds an empty entry for an
        // unknown component, which then counts as having no script.
        MonoScript* script = componentScripts[&component];
        return script != nullptr ? scriptClasses[script] : nullptr;
    }
    MonoScript* GetComponentScript(Component& component) override { return componentScripts[&component]; }
    bool IsComponentBeingDestroyed(Component& component) override { return beingDestroyed[&component]; }
    std::string GetComponentScriptClassName(Component& component) override
    {
        FakeClass* klass = static_cast<FakeClass*>(GetComponentScriptClass(component));
        return klass != nullptr ? klass->name : std::string();
    }
    void SetComponentScript(Component& component, MonoScript* script) override
    {
        componentScripts[&component] = script;
        // Null is recorded too, so clearing a script shows up in the list just like setting one.
        setScriptCalls.push_back(script);
    }
    std::string GetScriptName(MonoScript& script) override { return script.GetName(); }
    // A script not added through AddScript gets state 0 here, because [] creates the missing entry
    // with a zero value.
    int GetScriptState(MonoScript& script) override { return scriptStates[&script]; }
    bool IsEditorScript(MonoScript& script) override { return editorScripts[&script]; }
    ScriptingClassPtr GetScriptClass(MonoScript& script) override { return scriptClasses[&script]; }
    MonoScript* FindScriptByClass(ScriptingClassPtr klass) override
    {
        // The map is ordered by script address, so if two scripts share a class, which one is
        // returned is not fixed.
        for (auto& entry : scriptClasses)
            if (entry.second == klass)
                return entry.first;
        return nullptr;
    }
    MonoScript* FindScriptByClassName(const std::string& className) override
    {
        for (auto& entry : scriptClasses)
            if (entry.second != nullptr && entry.second->name == className)
                return entry.first;
        return nullptr;
    }
    bool IsInterface(ScriptingClassPtr) override { return false; }
    bool IsSameOrSubclass(ScriptingClassPtr klass, ScriptingClassPtr baseClass) override
    {
        // Starts at the class itself, so a class counts as its own subclass; a null class ends the
        // walk at once and gives false.
        for (FakeClass* k = static_cast<FakeClass*>(klass); k != nullptr; k = k->base)
            if (k == baseClass)
                return true;
        return false;
    }
    std::string GetClassNamespace(ScriptingClassPtr klass) override { return static_cast<FakeClass*>(klass)->nameSpace; }
    std::string GetClassName(ScriptingClassPtr klass) override { return static_cast<FakeClass*>(klass)->name; }
    ScriptingClassPtr GetManagedClassForClassID(int classID) override
    {
        auto found = engineClasses.find(classID);
        return found != engineClasses.end() ? found->second : nullptr;
    }
    void GetRequiredComponentTypes(ScriptingClassPtr scriptClass, std::vector<ScriptingClassPtr>& out) override
    {
        FakeClass* klass = static_cast<FakeClass*>(scriptClass);
        // Appends to the list and keeps what the caller has already collected there. The class
        // must not be null.
        out.insert(out.end(), klass->requiredTypes.begin(), klass->requiredTypes.end());
    }

    std::map<Component*, MonoScript*> componentScripts;
    std::map<Component*, bool> beingDestroyed;
    std::map<MonoScript*, FakeClass*> scriptClasses;
    std::map<MonoScript*, int> scriptStates;
    std::map<MonoScript*, bool> editorScripts;
    std::map<int, FakeClass*> engineClasses;
    std::vector<MonoScript*> setScriptCalls;

private:
    std::vector<MonoScript*> m_Scripts;
};
