// The scripting bridge's answers to the object model's questions about script
// components, scripts and managed classes (ScriptingHooks.h), and the loading
// thread's attachment to the runtime.

#include "Runtime/BaseClasses/ScriptingHooks.h"
#include "Runtime/Misc/GarbageCollectSharedAssets.h"
#include "Runtime/Misc/LevelLoading.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoObjectBridge.h"
#include "Runtime/Mono/MonoRuntime.h"

namespace
{
// The component queries go through a checked cast, so an engine component that is not a script
// component gives null or false instead of a bad downcast. The class holds no state, which lets
// one instance serve every caller.
class MonoScriptingHooks : public ScriptingHooks
{
public:
    // The class is read from the live script instance and not from the script asset. A component
    // can therefore have a script and still give null here, as long as it has no instance.
    ScriptingClassPtr GetComponentScriptClass(Component& component) override
    {
        MonoBehaviour* behaviour = dynamic_pptr_cast<MonoBehaviour>(&component);
        MonoObject* instance = behaviour != nullptr ? behaviour->GetInstance() : nullptr;
        return instance != nullptr ? mono_object_get_class(instance) : nullptr;
    }
    MonoScript* GetComponentScript(Component& component) override
    {
        MonoBehaviour* behaviour = dynamic_pptr_cast<MonoBehaviour>(&component);
        return behaviour != nullptr ? behaviour->GetScript() : nullptr;
    }
    bool IsComponentBeingDestroyed(Component& component) override
    {
        MonoBehaviour* behaviour = dynamic_pptr_cast<MonoBehaviour>(&component);
        return behaviour != nullptr && behaviour->IsBeingDestroyed();
    }
    std::string GetComponentScriptClassName(Component& component) override
    {
        return GetScriptFullClassNameOfComponent(component);
    }
    // A component of another kind is left alone, without a message.
    void SetComponentScript(Component& component, MonoScript* script) override
    {
        if (MonoBehaviour* behaviour = dynamic_pptr_cast<MonoBehaviour>(&component))
            behaviour->SetScript(PPtr<MonoScript>(script));
    }

    std::string GetScriptName(MonoScript& script) override { return script.GetName(); }
    // The result is a MonoScriptType passed as a plain int, for example 1 for
    // kScriptTypeScriptableObjectDerived and -1 for a script that is not initialized.
    int GetScriptState(MonoScript& script) override { return script.GetScriptType(); }
    bool IsEditorScript(MonoScript& script) override { return script.IsEditorScript(); }
    ScriptingClassPtr GetScriptClass(MonoScript& script) override { return script.GetClass(); }
    MonoScript* FindScriptByClass(ScriptingClassPtr klass) override
    {
        MonoManager* manager = MonoManagerInstanceIfExists();
        // A null class has to be refused before the walk, because a script whose own class is null
        // would compare equal to it and be returned as a match.
        if (manager == nullptr || klass == nullptr)
            return nullptr;
        for (int instanceID : manager->m_Scripts)
        {
            // Registered IDs that give no loaded script are passed over, so a null result does not
            // prove that no script asset exists for the class.
            MonoScript* script = dynamic_pptr_cast<MonoScript>(InstanceIDToObjectIfLoaded(instanceID));
            if (script != nullptr && script->GetClass() == klass)
                return script;
        }
        return nullptr;
    }
    MonoScript* FindScriptByClassName(const std::string& className) override
    {
        MonoManager* manager = MonoManagerInstanceIfExists();
        return manager != nullptr ? manager->FindScriptByName(className) : nullptr;
    }

    // Interfaces are recognised by a bit in the class's type attributes; a null class counts as no
    // interface.
    bool IsInterface(ScriptingClassPtr klass) override
    {
        return klass != nullptr && (mono_class_get_flags(static_cast<MonoClass*>(klass)) & MONO_TYPE_ATTR_INTERFACE) != 0;
    }
    bool IsSameOrSubclass(ScriptingClassPtr klass, ScriptingClassPtr baseClass) override
    {
        // The last argument makes the runtime check interfaces too, so a class that implements
        // baseClass also passes.
        return klass != nullptr && baseClass != nullptr &&
               mono_class_is_subclass_of(static_cast<MonoClass*>(klass), static_cast<MonoClass*>(baseClass), true);
    }
    std::string GetClassNamespace(ScriptingClassPtr klass) override
    {
        // The empty string stands in for a null class, since building a std::string from a null
        // pointer is undefined.
        return klass != nullptr ? mono_class_get_namespace(static_cast<MonoClass*>(klass)) : "";
    }
    std::string GetClassName(ScriptingClassPtr klass) override
    {
        return klass != nullptr ? mono_class_get_name(static_cast<MonoClass*>(klass)) : "";
    }
    ScriptingClassPtr GetManagedClassForClassID(int classID) override
    {
        MonoManager* manager = MonoManagerInstanceIfExists();
        return manager != nullptr ? manager->GetManagedClassForClassID(classID) : nullptr;
    }
    void GetRequiredComponentTypes(ScriptingClassPtr, std::vector<ScriptingClassPtr>&) override
    {
        // Required-component attributes are read with the attribute helpers of
        // the object services; a script without them requires nothing.
    }
};

// Its address is handed out for as long as the hooks are installed, so it needs static storage.
MonoScriptingHooks gMonoScriptingHooks;

// The loading thread reads script assets and script components: it resolves
// classes, builds method caches and creates script instances, which the
// runtime only allows on threads attached to it.
const LoadingThreadRuntimeHooks gLoadingThreadRuntimeHooks = {
    &GetCurrentManagedDomain, &AttachCurrentThreadToManagedRuntime, &DetachCurrentThreadFromManagedRuntime};
}

// What the collection of unused assets asks of the managed side.
class MonoUnusedAssetServices : public UnusedAssetScriptingServices
{
public:
    void CollectManagedHeap() override { CollectManagedGarbage(); }
    bool PrepareScriptComponentForUnload(Component& scriptComponent) override
    {
        // A component that is not a script component has nothing to prepare and gives true; for
        // the others the behaviour's own answer is passed on.
        MonoBehaviour* behaviour = dynamic_pptr_cast<MonoBehaviour>(&scriptComponent);
        return behaviour == nullptr || behaviour->PrepareForUnload();
    }
    void RebuildScriptComponentInstance(Component& scriptComponent) override
    {
        // The manager is looked up at the time of the call and passed on as it is, which may be
        // null.
        if (MonoBehaviour* behaviour = dynamic_pptr_cast<MonoBehaviour>(&scriptComponent))
            behaviour->RebuildScriptInstance(nullptr, MonoManagerInstanceIfExists());
    }
};

MonoUnusedAssetServices gUnusedAssetServices;

// Registers pointers to static objects and functions, so nothing here has to be freed. The hooks
// that need the manager fetch it on each call, so none has to exist yet when this runs; until one
// does, those lookups answer null.
void InstallMonoScriptingHooks()
{
    SetUnusedAssetScriptingServices(&gUnusedAssetServices);
    GetLevelLoadingHooks().collectManagedGarbage = &CollectManagedGarbage;
    SetScriptingHooks(&gMonoScriptingHooks);
    SetLoadingThreadRuntimeHooks(&gLoadingThreadRuntimeHooks);
}
