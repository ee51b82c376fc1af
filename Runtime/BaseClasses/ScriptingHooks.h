#pragma once
// What the object model asks of the scripting bridge about script components
// (class 114), their scripts and the managed classes behind them. The bridge
// installs its implementation at start-up; until then there are no scripts and
// every question answers "none".
//
// Messages reach scripts without this interface: the script component class
// registers its catch-all handler and receiver check with
// GameObject::RegisterScriptForwarder, and its method cache reads the message
// names by ID from GetMessageHandler().

#include <string>
#include <vector>

class Component;
class MonoScript;

// A managed class, opaque to the engine core.
typedef void* ScriptingClassPtr;

// The state a script reports for its class.
enum ScriptClassState
{
    kScriptClassUsable = 0,
    kScriptClassNotCompiled = -1,
    kScriptClassNameMismatch = 4,
    kScriptClassAbstractOrInterface = 5,
    // 1, 2, 3: the class is not a script component class
};

class ScriptingHooks
{
public:
    virtual ~ScriptingHooks() {}

    // Script components.
    // The managed class of the component's script instance; null without one.
    virtual ScriptingClassPtr GetComponentScriptClass(Component& scriptComponent) = 0;
    // The script the component refers to, when it loads.
    virtual MonoScript* GetComponentScript(Component& scriptComponent) = 0;
    // Set while its disable and destroy handlers run.
    virtual bool IsComponentBeingDestroyed(Component& scriptComponent) = 0;
    // The full managed class name of its script; empty when the script is missing.
    virtual std::string GetComponentScriptClassName(Component& scriptComponent) = 0;
    // Stores the script and rebuilds the script instance (null: an empty reference).
    virtual void SetComponentScript(Component& scriptComponent, MonoScript* script) = 0;

    // Scripts.
    // The script asset's name, as messages about it show it.
    virtual std::string GetScriptName(MonoScript& script) = 0;
    virtual int GetScriptState(MonoScript& script) = 0;
    virtual bool IsEditorScript(MonoScript& script) = 0;
    virtual ScriptingClassPtr GetScriptClass(MonoScript& script) = 0;
    virtual MonoScript* FindScriptByClass(ScriptingClassPtr klass) = 0;
    virtual MonoScript* FindScriptByClassName(const std::string& className) = 0;

    // Managed classes.
    virtual bool IsInterface(ScriptingClassPtr klass) = 0;
    virtual bool IsSameOrSubclass(ScriptingClassPtr klass, ScriptingClassPtr baseClass) = 0;
    virtual std::string GetClassNamespace(ScriptingClassPtr klass) = 0;
    virtual std::string GetClassName(ScriptingClassPtr klass) = 0;
    // The managed class registered for an engine class; null when none.
    virtual ScriptingClassPtr GetManagedClassForClassID(int classID) = 0;
    // The component types a script class declares it requires, in declaration
    // order; a null entry stands for a type that could not be resolved.
    virtual void GetRequiredComponentTypes(ScriptingClassPtr scriptClass, std::vector<ScriptingClassPtr>& out) = 0;
};

void SetScriptingHooks(ScriptingHooks* hooks);
ScriptingHooks* GetScriptingHooks();
