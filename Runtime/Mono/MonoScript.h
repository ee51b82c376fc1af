#pragma once
// MonoScript: the asset that names one script class. Once its class is
// resolved it classifies the class and builds the method cache that script
// components share: one slot per callback the engine calls by fixed name and
// one per engine message, each checked once so that the per-frame callers
// only test a slot for null.

#include <map>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/TextAsset.h"
#include "Runtime/Mono/MonoTypes.h"
#include "Runtime/Serialize/SerializeMacros.h"

class MonoManager;

enum MonoScriptType
{
    kScriptTypeNotInitialized = -1,
    kScriptTypeMonoBehaviourDerived = 0,
    kScriptTypeScriptableObjectDerived = 1,
    kScriptTypeClassNotDerived = 2,
    kScriptTypeEditorScriptableObjectDerived = 3,
    kScriptTypeClassNotFound = 4,
    kScriptTypeClassIsAbstract = 5,
};

// The fixed slots of the method cache; message slots follow.
enum ScriptMethodSlot
{
    kUpdateSlot = 0,
    kLateUpdateSlot,
    kFixedUpdateSlot,
    kAwakeSlot,
    kStartSlot,
    kMainSlot,
    kRenderObjectSlot,
    kEnableSlot,
    kDisableSlot,
    kDisableInternalSlot,
    kCoroutineStartSlot,
    kCoroutineMainSlot,
    kRenderImageSlot,
    kDrawGizmosSlot,
    kGUISlot,
    kValidateSlot,
    kSerializeNetViewSlot,
    kNetworkInstantiateSlot,
    kDestroySlot,
    kScriptMethodSlotCount,
    kFirstMessageSlot = kScriptMethodSlotCount,
};

class MonoScript : public TextAsset
{
    DECLARE_OBJECT_CLASS(MonoScript, TextAsset, 115)
    DECLARE_OBJECT_SERIALIZE()
public:
    typedef std::vector<MonoMethod*> MethodCache;
    typedef std::vector<void*> EntryPointCache;
    typedef std::map<std::string, MonoMethod*> MethodMap;

    MonoScript(BaseAllocator* allocator, ObjectCreationMode mode);
    // Releases the instances of the script components that use this script.
    ~MonoScript() override;

    void Awake(AwakeFromLoadMode mode) override;
    void ThreadAwake() override;
    bool IgnoreInUnusedAssetWalk() const override { return true; }

    virtual const std::string& GetScriptClassName() const { return m_ClassName; }
    void SetScriptClassName(const std::string& name) { m_ClassName = name; }
    const std::string& GetNameSpace() const { return m_Namespace; }
    void SetNameSpace(const std::string& nameSpace) { m_Namespace = nameSpace; }
    const std::string& GetAssemblyName() const { return m_AssemblyName; }
    void SetAssemblyName(const std::string& assemblyName) { m_AssemblyName = assemblyName; }
    bool IsEditorScript() const { return m_IsEditorScript; }
    void SetEditorScript(bool editorScript) { m_IsEditorScript = editorScript; }
    std::string GetScriptFullClassName() const;

    void InitFromClass(MonoClass* klass);
    // Resolves the class by name and builds the cache.
    void ResolveClassAndBuildCache();
    void BuildMethodCache(MonoClass* klass, MonoDomain* domain, MonoManager* manager);

    MonoClass* GetClass() const { return m_Class; }
    int GetScriptType() const { return m_ScriptType; }
    int GetExecutionOrder() const { return m_ExecutionOrder; }
    MonoMethod* FindMethod(const char* name) const;

    const MethodCache& GetMethodCache() const { return m_MethodCache; }
    const EntryPointCache& GetEntryPointCache() const { return m_EntryPointCache; }
    const MethodMap& GetMethodMap() const { return m_MethodMap; }

private:
    void RebuildMethodMap(MonoClass* stopClass);
    void FillFixedSlots(MonoManager* manager);
    void FillMessageSlots(MonoManager* manager);
    void ReportRPCMethods(MonoManager* manager) const;
    void ReportScriptError(const std::string& message) const;

    int m_ExecutionOrder;
    MonoClass* m_Class;
    MethodCache m_MethodCache;
    EntryPointCache m_EntryPointCache;
    MethodMap m_MethodMap;
    std::string m_ClassName;
    std::string m_Namespace;
    std::string m_AssemblyName;
    int m_ScriptType;
    bool m_IsEditorScript;
};

// Called with the name of each method that carries the "RPC" attribute while
// a script's method cache is built; the networking layer installs it so that
// remote calls reach only names some loaded script declares.
typedef void (*RPCMethodRegistrationHook)(const char* methodName);
void SetRPCMethodRegistrationHook(RPCMethodRegistrationHook hook);

// A script asset for a class that has none (scripts added by type at run time).
MonoScript* CreateMonoScriptForClass(MonoClass* klass);

// Method lookups on a class and its bases, the class before its bases.
MonoMethod* FindMethodByNameAndKind(MonoClass* klass, const char* name, bool isStatic);
MonoMethod* FindInstanceMethodWithoutParameters(MonoClass* klass, const char* name);
MonoMethod* FindMethodBySuffix(MonoClass* klass, const char* suffix);
