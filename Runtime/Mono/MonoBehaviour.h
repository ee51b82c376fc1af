#pragma once
// MonoBehaviour: the component that carries one script instance (its managed
// wrapper). It binds to its script asset, creates the instance and forwards
// the engine's life cycle, per-frame passes and messages to the script's
// method cache. Scripts derived from ScriptableObject use the same class
// without a game object and only get Awake, OnEnable, OnDisable, OnDestroy.

#include <string>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/BehaviourManager.h"
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoTypes.h"
#include "Runtime/Utilities/IntrusiveList.h"

class InputEvent;
class MonoManager;
struct MonoBehaviourGUIState;

class MonoBehaviour : public Behaviour
{
    DECLARE_OBJECT_CLASS(MonoBehaviour, Behaviour, 114)
    DECLARE_OBJECT_SERIALIZE()
public:
    MonoBehaviour(BaseAllocator* allocator, ObjectCreationMode mode);
    // Releases the instance and stops the coroutines under the ID-map lock.
    ~MonoBehaviour() override;

    void Awake(AwakeFromLoadMode mode) override;
    void ContextReset() override {}
    const char* GetName() const override;
    void SetName(const char* name) override;
    bool IsScriptObject() const override { return true; }

    uint32_t MessageInterestMask() override;
    void BeforeDestroy() override;
    void MakeInactive(int mode) override;
    void Update() override;
    void FixedUpdate() override;
    void LateUpdate() override;
    void AttachToManagers() override;
    void DetachFromManagers() override;
    // One GUI pass of the script for the event: Start if due, OnGUI between
    // the managed GUI's begin and end with a managed copy of the event; true
    // when that copy came back used. False without an instance or OnGUI.
    virtual bool CallOnGUI(InputEvent& event, bool useLayout, bool endLayout, bool doWindows, int skinMode);
    void RenderObject();
    // OnRenderImage(source, destination) with two render textures, a null
    // destination for the screen; the camera's filter chain calls it.
    void RenderImage(Object* source, Object* destination);

    // Binding.
    void SetScript(PPtr<MonoScript> script, MonoObject* existingInstance = nullptr);
    PPtr<MonoScript> GetScriptReference() const { return m_Script; }
    MonoScript* GetScript() const;
    void RebuildScriptInstance(MonoObject* existingInstance, MonoManager* manager);
    void ReleaseScriptInstance();
    bool HasInstance() const { return GetManagedObject() != nullptr; }
    MonoObject* GetInstance() const { return static_cast<MonoObject*>(GetManagedObject()); }
    // An instance exists and still points at this behaviour.
    bool IsInstanceAlive() const;
    MonoClass* GetClass() const { return m_Class; }
    int GetScriptType() const { return m_ScriptType; }
    bool IsBeingDestroyed() const { return m_IsDestroying != 0; }
    std::string GetScriptClassName() const;

    // Calls.
    void CallAwake();
    void CallStartIfNeeded();
    void CallMethodInSlot(int slot);
    void CallMethodIfActive(MonoMethod* method, void* entryPoint);
    MonoObject* CallMethodLoggingException(MonoMethod* method);
    void CallMethodByName(const char* name);
    MonoMethod* GetMethod(int slot) const;
    // The compiled entry point kept beside the slot's method, or null.
    void* GetEntryPoint(int slot) const;
    MonoMethod* FindMethodByName(const char* name) const;
    CoroutineState* InvokeMethodOrCoroutine(MonoMethod* method, void* entryPoint, MonoObject* argument);
    static void DelayedAwake(Object* object, void* userData);
    static void DelayedStart(Object* object, void* userData);

    // Messages.
    static void InitializeClass();
    // Class clean-up at engine shut-down: empties the OnRenderObject list.
    static void CleanupClass();
    static void HandleMessage(Object* receiver, int messageID, const MessageData& data);
    static bool CanHandleMessage(Object* receiver, int messageID, const MessageData& data);

    // Coroutines.
    CoroutineState* StartCoroutineIfEnumerator(MonoMethod* method, MonoObject* result);
    CoroutineState* StartCoroutineByName(const char* name, MonoObject* argument);
    MonoObject* StartCoroutineManaged(const char* name, MonoObject* argument);
    MonoObject* StartCoroutineFromEnumerator(MonoObject* iterator);
    void StopCoroutine(const char* name);
    void StopAllCoroutines();
    IntrusiveList& GetCoroutineList() { return m_Coroutines; }

    // Timed invokes; InvokeDelayed records a managed exception for a bad
    // rate (see RecordedException.h), so it is only called from internal calls.
    void InvokeDelayed(const char* methodName, float time, float repeatRate);
    bool IsInvoking() const;
    bool IsInvoking(const char* methodName) const;
    void CancelInvoke();
    void CancelInvoke(const char* methodName);
    static void InvokeCallback(Object* object, void* userData);

    bool WillUnloadScriptableObject();
    // Before the collection of unused assets frees this component: runs the
    // script's disable handlers; true when the managed instance let go of it.
    bool PrepareForUnload();
    bool GetUseGUILayout() const { return m_UseGUILayout != 0; }
    // The managed control-ID list of this script's GUI code, made on first
    // use (and made again, with an error, when its object is gone); null
    // without the managed IDList class.
    MonoObject* GetOrCreateGUIIDList();
    // Tests only: frees the list's handle but keeps its number, the state a
    // list whose object went away leaves behind.
    void FreeGUIIDListHandleForTests();
    // The node by which the GUI manager lists this script.
    BehaviourListNode& GetGUIListNode() { return m_GUINode; }
    void SetUseGUILayout(bool use) { m_UseGUILayout = use ? 1 : 0; }

private:
    CoroutineState* CreateCoroutine(MonoObject* iterator, MonoMethod* method, const char* logName);
    void ReportUnusableScript(MonoScript* script, int type);

    MonoBehaviourGUIState* m_GUIState;
    PPtr<MonoScript> m_Script;
    ObjectString m_Name;
    MonoClass* m_Class;
    const MonoScript::MethodCache* m_Methods;
    const MonoScript::EntryPointCache* m_EntryPoints;
    const MonoScript::MethodMap* m_MethodMap;
    IntrusiveList m_Coroutines;
    BehaviourListNode m_UpdateNode;
    BehaviourListNode m_FixedUpdateNode;
    BehaviourListNode m_LateUpdateNode;
    BehaviourListNode m_GUINode;
    BehaviourListNode m_RenderObjectNode;
    int m_ScriptType;
    uint8_t m_DidAwake;
    uint8_t m_DidStart;
    uint8_t m_UseGUILayout;
    uint8_t m_IsDestroying;
};

// The behaviours with OnRenderObject, for the render manager's pass.
IntrusiveList& GetRenderObjectBehaviourList();

// The full class name of a script component's script; empty without one.
std::string GetScriptFullClassNameOfComponent(Component& component);

// Script calls by name, on a game object, its parents or its hierarchy.
bool SendMessageToScripts(GameObject& gameObject, const char* methodName, MonoObject* argument);
bool SendMessageToScriptsUpwards(GameObject& gameObject, const char* methodName, MonoObject* argument);
bool BroadcastMessageToScripts(GameObject& gameObject, const char* methodName, MonoObject* argument);
bool SendMessageToScripts(GameObject& gameObject, MonoString* methodName, MonoObject* argument);
bool SendMessageToScriptsUpwards(GameObject& gameObject, MonoString* methodName, MonoObject* argument);
bool BroadcastMessageToScripts(GameObject& gameObject, MonoString* methodName, MonoObject* argument);

// Turns the native record of a collision message (argument class 100004)
// into its managed argument; the physics integration installs it.
typedef MonoObject* (*CollisionArgumentConverter)(intptr_t record);
void SetCollisionArgumentConverter(CollisionArgumentConverter converter);

// Installs the scripting bridge's answers to the object model (ScriptingHooks)
// and the loading thread's attachment to the managed runtime.
void InstallMonoScriptingHooks();
