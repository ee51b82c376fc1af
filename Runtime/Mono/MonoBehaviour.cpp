/*
 * Ties a native behaviour to the managed instance of its script and drives the script's methods
 * from engine events. SetScript creates or adopts the instance and borrows the script's method
 * tables; AttachToManagers then queues the behaviour in the lists whose methods the script has.
 * Frame calls, messages, GUI passes and timed invokes reach the script from there, and a method
 * declared to return IEnumerator goes on as a coroutine record listed in m_Coroutines. Script code
 * may destroy its own behaviour during a call, which is why many paths ask IsInstanceAlive again
 * before the next one.
 */
#include "Runtime/Mono/MonoBehaviour.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/GameCode/CallDelayed.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Misc/AsyncOperation.h"
#include "Runtime/Mono/GUIControlIDList.h"
#include "Runtime/Mono/ManagedGUIEvent.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoObjectBridge.h"
#include "Runtime/Mono/ScriptComponentHooks.h"
#include "Runtime/Mono/ScriptFieldTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfers.h"
#include "Runtime/Utilities/BaseAllocator.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

// The two callbacks run for the class, not for an object: the first registers the message
// forwarder with GameObject, the second empties the render-object list.
IMPLEMENT_OBJECT_CLASS_WITH_CALLBACKS(MonoBehaviour, &MonoBehaviour::InitializeClass, &MonoBehaviour::CleanupClass)

namespace
{
// While no converter is set, HandleMessage passes null as the collision argument.
CollisionArgumentConverter gCollisionConverter = nullptr;
}

void SetCollisionArgumentConverter(CollisionArgumentConverter converter) { gCollisionConverter = converter; }

// The behaviour's control-ID list for OnGUI: the native part and the
// handle of its managed face.
struct MonoBehaviourGUIState
{
    // The managed list holds the address of this member, so the state must stay in place for as
    // long as that list can be used.
    NativeIDList idList = {0, {}};
    uint32_t idListHandle = 0;
};

namespace
{
const int kScriptWarningMode = 0x200;
const int kPlainLogMode = 4;
const int kErrorMode = 1;
// Awake and Start run in the first pass of the frame, a fixed step or after Update.
const int kAwakeStartModeMask = kRunInFixedStep | kRunAfterUpdate | kRunEarlyInFrame;
// Awake's delay lies below Start's (-1000 against -10), so in an order by due time a delayed Awake
// comes before a Start scheduled in the same frame.
const float kDelayedAwakeDelay = -1000.0f;
const float kDelayedStartDelay = -10.0f;
const int kScriptReferenceFlags = 0x22;
// The smallest repeat rate that cannot flood a frame.
const float kMinimumRepeatRate = 0.00001f;

// Links nodes that are members of the behaviours and owns nothing. AttachToManagers adds a node
// when the script has the render-object method; DetachFromManagers and the destructor take it out.
IntrusiveList gRenderObjectBehaviours;

// A method without a signature counts as taking no parameters.
int ParameterCountOf(MonoMethod* method)
{
    MonoMethodSignature* signature = mono_method_signature(method);
    return signature != nullptr ? int(mono_signature_get_param_count(signature)) : 0;
}

// The runtime's iterator starts at null and yields the first parameter on the first call; a method
// without parameters gives null.
MonoType* FirstParameterType(MonoMethod* method)
{
    MonoMethodSignature* signature = mono_method_signature(method);
    void* iterator = nullptr;
    return signature != nullptr ? mono_signature_get_params(signature, &iterator) : nullptr;
}

// Relies on the runtime numbering these element types in a row: boolean, char, the integers of 8
// to 64 bits, then R4 and R8. Strings, enums, other structs and native-sized integers fall outside
// the range.
bool IsPrimitiveTypeCode(int code)
{
    return code >= MONO_TYPE_BOOLEAN && code <= MONO_TYPE_R8;
}

// Writes the ID straight into the managed object at the offset of its field; memcpy makes no
// demand on alignment there.
void SetWrapperInstanceID(MonoObject* wrapper, int instanceID)
{
    std::memcpy(reinterpret_cast<char*>(wrapper) + GetManagedWrapperLayout().instanceIDOffset, &instanceID,
                sizeof(instanceID));
}

// Filter for timed invokes: the first name is the copy stored with the call, the second the one
// asked for. Neither may be null, which InvokeDelayed and the querying methods see to.
bool SameInvokeName(void* callUserData, void* queryUserData)
{
    return std::strcmp(static_cast<const char*>(callUserData), static_cast<const char*>(queryUserData)) == 0;
}

// Counterpart of the malloc in InvokeDelayed. InvokeCallback must not free the name itself,
// because a repeating call needs it again.
void FreeInvokeName(void* userData)
{
    std::free(userData);
}

// Matches only a coroutine that was started from a method and waits for neither another coroutine
// nor an operation. One started from an iterator has no method name to compare.
bool CoroutineHasMethodName(void* callUserData, void* queryUserData)
{
    CoroutineState* state = static_cast<CoroutineState*>(callUserData);
    return state->m_Method != nullptr && state->m_WaitingFor == nullptr && state->m_AsyncOperation == nullptr &&
           std::strcmp(mono_method_get_name(state->m_Method), static_cast<const char*>(queryUserData)) == 0;
}
}

IntrusiveList& GetRenderObjectBehaviourList()
{
    return gRenderObjectBehaviours;
}

template <class TransferFunction>
void MonoBehaviour::Transfer(TransferFunction& transfer)
{
    TRANSFER_BASE_CLASS(transfer);
    // Works on a copy, because SetScript compares the new reference with m_Script and does nothing
    // when they are equal. Reading into the member directly would hide the change and leave the
    // old instance bound.
    PPtr<MonoScript> script = m_Script;
    transfer.Transfer(script, "m_Script", kScriptReferenceFlags);
    transfer.Transfer(m_Name, "m_Name", kRecordedFieldFlag0x1);
    transfer.Align();
    // The script must be bound before its fields are read: they need an instance to go into, and
    // without one they are not transferred at all.
    if constexpr (TransferFunction::IsReading())
        SetScript(script);
    // Remapping may turn the reference to another script; it is bound only in a pass that writes
    // changed references back.
    if constexpr (TransferFunction::IsRemapping())
    {
        if (transfer.IsWritingBack())
            SetScript(script);
    }
    // The script's own fields follow with no marker of their own.
    if (HasInstance())
        TransferScriptFieldsOfComponent(*this, transfer);
}

IMPLEMENT_OBJECT_SERIALIZE(MonoBehaviour)

MonoBehaviour::MonoBehaviour(BaseAllocator* allocator, ObjectCreationMode mode)
    : Behaviour(allocator, mode),
      m_GUIState(nullptr),
      m_Class(nullptr),
      m_Methods(nullptr),
      m_EntryPoints(nullptr),
      m_MethodMap(nullptr),
      m_UpdateNode(this),
      m_FixedUpdateNode(this),
      m_LateUpdateNode(this),
      m_GUINode(this),
      m_RenderObjectNode(this),
      m_ScriptType(kScriptTypeNotInitialized),
      m_DidAwake(0),
      m_DidStart(0),
      m_UseGUILayout(1),
      m_IsDestroying(0)
{
}

// Taking the nodes out repeats what DetachFromManagers does, for a behaviour that still sits in a
// list. The nodes are members, so a list that kept one would point into freed memory.
MonoBehaviour::~MonoBehaviour()
{
    {
        ObjectIDMapLock lock;
        ReleaseScriptInstance();
        StopAllCoroutines();
    }
    // The GUI state goes only after ReleaseScriptInstance has freed the handle of the managed
    // list, which holds an address inside it.
    delete m_GUIState;
    m_GUIState = nullptr;
    m_UpdateNode.RemoveFromList();
    m_FixedUpdateNode.RemoveFromList();
    m_LateUpdateNode.RemoveFromList();
    m_GUINode.RemoveFromList();
    m_RenderObjectNode.RemoveFromList();
    // Records still listed belong to handles whose finalizers free them.
    while (IntrusiveListNode* node = m_Coroutines.GetFirst())
    {
        // The record can outlive the behaviour, so its back pointer must not stay set.
        static_cast<CoroutineListNode*>(node)->owner->m_Behaviour = nullptr;
        node->RemoveFromList();
    }
}

// The game object's name wins when there is one; m_Name serves a behaviour without a game object.
// SetName follows the same split.
const char* MonoBehaviour::GetName() const
{
    if (GameObject* gameObject = GetGameObjectPtr())
        return gameObject->GetName();
    return m_Name.c_str();
}

void MonoBehaviour::SetName(const char* name)
{
    if (GameObject* gameObject = GetGameObjectPtr())
        gameObject->SetName(name);
    else
        m_Name = name != nullptr ? name : "";
}

// Looks the script up by its ID on each call instead of keeping a pointer, so callers must be
// ready for null.
MonoScript* MonoBehaviour::GetScript() const
{
    return dynamic_pptr_cast<MonoScript>(InstanceIDToObjectThreadSafe(m_Script.GetInstanceID()));
}

// Checks the link from both sides: the behaviour has a wrapper, and the wrapper still points back
// here. Ask it again after each call into script code before using the instance further.
bool MonoBehaviour::IsInstanceAlive() const
{
    MonoObject* instance = GetInstance();
    return instance != nullptr && GetWrapperCachedNativePointer(instance) == this;
}

std::string MonoBehaviour::GetScriptClassName() const
{
    MonoScript* script = GetScript();
    return script != nullptr ? script->GetScriptClassName() : std::string();
}

// Without a bound script there is no table and each slot gives null, so a null result covers both
// an unbound script and a method the script does not have.
MonoMethod* MonoBehaviour::GetMethod(int slot) const
{
    if (m_Methods == nullptr || slot < 0 || size_t(slot) >= m_Methods->size())
        return nullptr;
    return (*m_Methods)[size_t(slot)];
}

// Uses the same slot numbers as GetMethod, so the two results for one slot belong together.
void* MonoBehaviour::GetEntryPoint(int slot) const
{
    if (m_EntryPoints == nullptr || slot < 0 || size_t(slot) >= m_EntryPoints->size())
        return nullptr;
    return (*m_EntryPoints)[size_t(slot)];
}

// A missing instance, map or name gives null without an error, so message senders can use this as
// a plain test for a receiver.
MonoMethod* MonoBehaviour::FindMethodByName(const char* name) const
{
    if (!HasInstance() || m_MethodMap == nullptr || name == nullptr)
        return nullptr;
    MonoScript::MethodMap::const_iterator found = m_MethodMap->find(name);
    return found != m_MethodMap->end() ? found->second : nullptr;
}

// Binding the script ---------------------------------------------------------

void MonoBehaviour::SetScript(PPtr<MonoScript> script, MonoObject* existingInstance)
{
    // An unchanged reference ends here, and existingInstance is then not adopted. An unset one (ID
    // 0) still gets its warning, since no rebuild follows that would report it.
    if (script.GetInstanceID() == m_Script.GetInstanceID())
    {
        if (script.GetInstanceID() == 0)
            ReportMessageString("The referenced script on this Behaviour is missing!", 0, __FILE__, __LINE__,
                                kScriptWarningMode, GetInstanceID());
        return;
    }
    m_Script = script;
    // Detaching comes first, so the old script gets its disable calls on its own instance.
    // Attaching afterwards queues the nodes again by the new script's methods and execution order.
    const bool attached = IsAddedToManager();
    if (attached)
        DetachFromManagers();
    RebuildScriptInstance(existingInstance, MonoManagerInstanceIfExists());
    if (attached)
        AttachToManagers();
}

// Usable types leave the message empty and log nothing. The null test must stay first, because
// later branches read names from the script.
void MonoBehaviour::ReportUnusableScript(MonoScript* script, int type)
{
    std::string message;
    if (script == nullptr)
        message = "The referenced script on this Behaviour is missing!";
    else if (type == kScriptTypeClassNotFound)
        message = StringPrintf("The class defined in script file named '%s' does not match the file name!",
                               script->GetName());
    else if (type == kScriptTypeClassNotDerived)
        message = "The class defined in the script is not derived from MonoBehaviour or ScriptableObject!";
    else if (type == kScriptTypeClassIsAbstract)
        message = StringPrintf("The class in script file named '%s' is abstract. Change script to be not abstract!",
                               script->GetScriptClassName().c_str());
    else if (type == kScriptTypeNotInitialized)
        message = StringPrintf("The class in script file named '%s' is not yet initialized!",
                               script->GetScriptClassName().c_str());
    if (!message.empty())
        ReportMessageString(message, 0, __FILE__, __LINE__, kScriptWarningMode, GetInstanceID());
}

void MonoBehaviour::RebuildScriptInstance(MonoObject* existingInstance, MonoManager* manager)
{
    (void)manager;
    // The old binding goes first, which also resets m_ScriptType. The new type is stored even when
    // it is unusable, while the class and the method tables then stay null.
    ReleaseScriptInstance();
    MonoScript* script = GetScript();
    const int type = script != nullptr ? script->GetScriptType() : kScriptTypeNotInitialized;
    ReportUnusableScript(script, type);
    m_ScriptType = type;
    if (script == nullptr || (type != kScriptTypeMonoBehaviourDerived && type != kScriptTypeScriptableObjectDerived &&
                              type != kScriptTypeEditorScriptableObjectDerived))
        return;

    MonoClass* klass = script->GetClass();
    // An instance passed in is bound as it is; its constructor is not called here.
    if (existingInstance != nullptr)
        BindNewManagedWrapper(existingInstance, this);
    else
    {
        MonoObject* instance = mono_object_new(mono_domain_get(), klass);
        if (instance == nullptr)
            return;
        // Binding comes before the constructor, so script code in the constructor already runs on
        // a wrapper tied to this behaviour.
        BindNewManagedWrapper(instance, this);
        MonoObject* exception = nullptr;
        InvokeDefaultConstructor(instance, &exception);
        // An exception from the constructor is logged, but the instance is kept and the binding
        // completed.
        if (exception != nullptr)
            LogManagedException(exception, GetInstanceID());
    }
    // The tables are borrowed from the script and never freed here. They are set after the
    // constructor, so GetMethod finds nothing while the constructor runs.
    m_Class = klass;
    m_Methods = &script->GetMethodCache();
    m_EntryPoints = &script->GetEntryPointCache();
    m_MethodMap = &script->GetMethodMap();
}

void MonoBehaviour::ReleaseScriptInstance()
{
    // Managed code may still hold the wrapper after this. Its ID and native pointer are cleared
    // while it can still be reached from here; once the link is cut, nothing on this side could do
    // it.
    if (MonoObject* instance = GetInstance())
    {
        SetWrapperInstanceID(instance, 0);
        SetWrapperCachedNativePointer(instance, nullptr);
        AttachManagedObject(nullptr);
    }
    // Only the managed list goes; the native entries stay, and the next GUI pass makes a new
    // managed list over them.
    if (m_GUIState != nullptr && m_GUIState->idListHandle != 0)
    {
        mono_gchandle_free(m_GUIState->idListHandle);
        m_GUIState->idListHandle = 0;
    }
    m_Class = nullptr;
    m_Methods = nullptr;
    m_EntryPoints = nullptr;
    m_MethodMap = nullptr;
    m_ScriptType = kScriptTypeNotInitialized;
}

// Calls ------------------------------------------------------------------------

MonoObject* MonoBehaviour::CallMethodLoggingException(MonoMethod* method)
{
    MonoObject* instance = GetInstance();
    // A missing method is simply nothing to do, so callers can pass GetMethod(slot) unchecked.
    // IsActive is not asked here, which lets the disable, destroy and validate calls reach an
    // inactive behaviour.
    if (method == nullptr || instance == nullptr)
        return nullptr;
    MonoObject* exception = nullptr;
    MonoObject* result = mono_runtime_invoke(method, instance, nullptr, &exception);
    if (exception != nullptr)
    {
        LogManagedException(exception, GetInstanceID());
        return nullptr;
    }
    return result;
}

void MonoBehaviour::CallMethodIfActive(MonoMethod* method, void* entryPoint)
{
    // Unlike CallMethodLoggingException, this path does nothing while the behaviour is inactive;
    // calls by slot go through it.
    MonoObject* instance = GetInstance();
    if (method == nullptr || instance == nullptr || !IsActive())
        return;
    MonoObject* exception = nullptr;
    InvokeWithoutArguments(method, entryPoint, instance, &exception);
    if (exception != nullptr)
        LogManagedException(exception, GetInstanceID());
}

void MonoBehaviour::CallMethodInSlot(int slot)
{
    MonoMethod* method = GetMethod(slot);
    if (method != nullptr)
        CallMethodIfActive(method, GetEntryPoint(slot));
}

void MonoBehaviour::CallMethodByName(const char* name)
{
    if (m_Class == nullptr || !IsInstanceAlive())
        return;
    // Searches the class for a method without parameters rather than using the script's name map,
    // so a timed invoke has no argument to supply.
    if (MonoMethod* method = FindInstanceMethodWithoutParameters(m_Class, name))
        CallMethodLoggingException(method);
}

void MonoBehaviour::CallAwake()
{
    // While the behaviour is inactive the flag stays clear, so a later activation can still run
    // Awake. Once past this test the flag is set before the script runs, and an Awake that leads
    // back here does nothing.
    if (m_DidAwake || !HasInstance() || !IsActive())
        return;
    m_DidAwake = 1;
    CallMethodInSlot(kAwakeSlot);
}

void MonoBehaviour::CallStartIfNeeded()
{
    // Whichever comes first, the delayed call or a frame, render or GUI callback, runs Start; the
    // flag turns the later ones away. It is set before the script runs, so a nested callback
    // cannot start it twice.
    if (m_DidStart || !HasInstance())
        return;
    m_DidStart = 1;
    if (MonoMethod* main = GetMethod(kCoroutineMainSlot))
        InvokeMethodOrCoroutine(main, GetEntryPoint(kCoroutineMainSlot), nullptr);
    // The first method may have destroyed the behaviour, and the second must not run on a dead
    // instance.
    if (!IsInstanceAlive())
        return;
    if (MonoMethod* start = GetMethod(kCoroutineStartSlot))
        InvokeMethodOrCoroutine(start, GetEntryPoint(kCoroutineStartSlot), nullptr);
}

void MonoBehaviour::DelayedAwake(Object* object, void*)
{
    static_cast<MonoBehaviour*>(object)->CallAwake();
}

void MonoBehaviour::DelayedStart(Object* object, void*)
{
    static_cast<MonoBehaviour*>(object)->CallStartIfNeeded();
}

// Life cycle --------------------------------------------------------------------

void MonoBehaviour::Awake(AwakeFromLoadMode mode)
{
    // The bound script decides which messages the behaviour answers, as CanHandleMessage shows, so
    // the game object's record of them is refreshed before script code runs.
    if (GameObject* gameObject = GetGameObjectPtr())
        gameObject->RefreshSupportedMessages();
    Behaviour::Awake(mode);

    if (IsInstanceAlive() && !m_DidAwake && IsActive())
    {
        // An object created or activated from code wakes at once. In the other modes Awake waits
        // for a delayed call, unless AttachToManagers runs it sooner for a script with an enable
        // method.
        if (mode == kInstantiateOrCreateFromCodeAwakeFromLoad || mode == kActivateAwakeFromLoad)
            CallAwake();
        else
            ScheduleDelayedCall(&MonoBehaviour::DelayedAwake, PPtr<Object>(this), kDelayedAwakeDelay, nullptr, 0.0f,
                                nullptr, kAwakeStartModeMask);
    }
    // An inactive scriptable object would fail the active test in CallAwake, so it is woken here.
    // Its enable method runs before Awake, and Awake is skipped if that call ended the instance.
    if (!m_DidAwake && !IsActive() && IsInstanceAlive() &&
        (m_ScriptType == kScriptTypeScriptableObjectDerived || m_ScriptType == kScriptTypeEditorScriptableObjectDerived))
    {
        m_DidAwake = 1;
        CallMethodLoggingException(GetMethod(kEnableSlot));
        if (IsInstanceAlive())
            CallMethodLoggingException(GetMethod(kAwakeSlot));
    }
    // Validation is skipped when the mode carries the load flag, and for a MonoBehaviour script
    // that sits on no game object.
    if ((mode & kDidLoadFromDisk) == 0 && IsInstanceAlive() && GetMethod(kValidateSlot) != nullptr &&
        !(m_ScriptType == kScriptTypeMonoBehaviourDerived && GetGameObjectPtr() == nullptr))
        CallMethodLoggingException(GetMethod(kValidateSlot));
}

void MonoBehaviour::RenderImage(Object* source, Object* destination)
{
    MonoMethod* method = GetMethod(kRenderImageSlot);
    MonoObject* instance = GetInstance();
    if (method == nullptr || instance == nullptr)
        return;
    // The runtime's invoke takes reference arguments as the object pointers themselves, not as
    // addresses of them.
    void* arguments[2] = {GetOrCreateManagedObject(source), GetOrCreateManagedObject(destination)};
    MonoObject* exception = nullptr;
    mono_runtime_invoke(method, instance, arguments, &exception);
    if (exception != nullptr)
        LogManagedException(exception, GetInstanceID());
}

void MonoBehaviour::AttachToManagers()
{
    if (!HasInstance())
        return;
    MonoScript* script = GetScript();
    const int order = script != nullptr ? script->GetExecutionOrder() : 0;
    // A script with Start may have no frame method that would lead to CallStartIfNeeded, so Start
    // gets a delayed call of its own. DetachFromManagers cancels it.
    if (IsInstanceAlive() && (GetMethod(kCoroutineStartSlot) != nullptr || GetMethod(kCoroutineMainSlot) != nullptr))
        ScheduleDelayedCall(&MonoBehaviour::DelayedStart, PPtr<Object>(this), kDelayedStartDelay, nullptr, 0.0f,
                            nullptr, kAwakeStartModeMask);
    if (!IsInstanceAlive())
        return;
    if (GetMethod(kUpdateSlot) != nullptr)
        BehaviourManagerInstance().AddToPendingList(m_UpdateNode, order);
    if (GetMethod(kFixedUpdateSlot) != nullptr)
        FixedBehaviourManagerInstance().AddToPendingList(m_FixedUpdateNode, order);
    if (GetMethod(kLateUpdateSlot) != nullptr)
        LateBehaviourManagerInstance().AddToPendingList(m_LateUpdateNode, order);
    if (GetMethod(kRenderObjectSlot) != nullptr)
        gRenderObjectBehaviours.PushBack(m_RenderObjectNode);
    ScriptComponentHooks& hooks = GetScriptComponentHooks();
    if (GetMethod(kRenderImageSlot) != nullptr && hooks.addImageFilter != nullptr)
        hooks.addImageFilter(*this);
    // Awake must come before the enable call, and a delayed Awake may still be outstanding, so
    // CallAwake runs here first; it does nothing if Awake already ran. Awake may destroy or
    // disable the behaviour, hence the two tests before the enable call.
    if (GetMethod(kEnableSlot) != nullptr)
    {
        CallAwake();
        if (IsInstanceAlive() && GetEnabled())
            CallMethodInSlot(kEnableSlot);
    }
    // The GUI is joined last, so a script whose enable call ended its own instance is not added.
    if (IsInstanceAlive() && GetMethod(kGUISlot) != nullptr && hooks.addGUIScript != nullptr)
        hooks.addGUIScript(*this);
}

void MonoBehaviour::DetachFromManagers()
{
    // The nodes leave their lists before the disable calls, so script code run below finds the
    // behaviour already out of them.
    m_UpdateNode.RemoveFromList();
    m_FixedUpdateNode.RemoveFromList();
    m_LateUpdateNode.RemoveFromList();
    m_GUINode.RemoveFromList();
    m_RenderObjectNode.RemoveFromList();
    ScriptComponentHooks& hooks = GetScriptComponentHooks();
    if (hooks.removeImageFilter != nullptr)
        hooks.removeImageFilter(*this);
    if (!HasInstance())
        return;
    // A behaviour that never woke gets no disable calls, which keeps them paired with Awake.
    if (IsInstanceAlive() && m_DidAwake)
    {
        CallMethodLoggingException(GetMethod(kDisableSlot));
        if (IsInstanceAlive())
            CallMethodLoggingException(GetMethod(kDisableInternalSlot));
    }
    // Cancels a Start that has not run yet. m_DidStart stays clear in that case, and attaching
    // again schedules the call anew.
    if (GetMethod(kCoroutineStartSlot) != nullptr || GetMethod(kCoroutineMainSlot) != nullptr)
    {
        if (DelayedCallManager* calls = DelayedCallManagerInstanceIfExists())
            calls->CancelCalls(PPtr<Object>(this), &MonoBehaviour::DelayedStart);
    }
}

void MonoBehaviour::Update()
{
    // FixedUpdate, LateUpdate and RenderObject follow the same shape: Start first if it is still
    // due, then the slot. Start therefore precedes the first callback even when the delayed call
    // has not come round.
    if (!HasInstance())
        return;
    CallStartIfNeeded();
    CallMethodInSlot(kUpdateSlot);
}

void MonoBehaviour::FixedUpdate()
{
    if (!HasInstance())
        return;
    CallStartIfNeeded();
    CallMethodInSlot(kFixedUpdateSlot);
}

void MonoBehaviour::LateUpdate()
{
    if (!HasInstance())
        return;
    CallStartIfNeeded();
    CallMethodInSlot(kLateUpdateSlot);
}

void MonoBehaviour::RenderObject()
{
    if (!HasInstance())
        return;
    CallStartIfNeeded();
    CallMethodInSlot(kRenderObjectSlot);
}

MonoObject* MonoBehaviour::GetOrCreateGUIIDList()
{
    // Without a manager or its list class there is nothing to create, and CallOnGUI passes the
    // null on to the managed side.
    MonoManager* manager = MonoManagerInstanceIfExists();
    MonoClass* idListClass = manager != nullptr ? manager->GetCommonClasses().idList : nullptr;
    if (idListClass == nullptr)
        return nullptr;
    if (m_GUIState == nullptr)
        m_GUIState = new MonoBehaviourGUIState();
    if (m_GUIState->idListHandle != 0)
    {
        // A handle without a target means the managed list is gone. It is made again over the same
        // native record, so the entries and the cursor carry over.
        if (MonoObject* list = mono_gchandle_get_target(m_GUIState->idListHandle))
            return list;
        ErrorString(StringPrintf("GUI ID List is invalid. Recreating GUI ID List: %s class: %s", GetName(),
                                 GetScriptClassName().c_str()));
        mono_gchandle_free(m_GUIState->idListHandle);
        m_GUIState->idListHandle = 0;
    }
    m_GUIState->idListHandle = CreateManagedObjectWithNativePointer(&m_GUIState->idList, idListClass);
    return m_GUIState->idListHandle != 0 ? mono_gchandle_get_target(m_GUIState->idListHandle) : nullptr;
}

void MonoBehaviour::FreeGUIIDListHandleForTests()
{
    if (m_GUIState != nullptr && m_GUIState->idListHandle != 0)
        mono_gchandle_free(m_GUIState->idListHandle);
}

bool MonoBehaviour::CallOnGUI(InputEvent& event, bool useLayout, bool endLayout, bool doWindows, int skinMode)
{
    if (!HasInstance() || GetMethod(kGUISlot) == nullptr)
        return false;
    // Start may end the instance, so it is checked again before an event is built for it.
    CallStartIfNeeded();
    if (!IsInstanceAlive())
        return false;
    // The script works on a managed copy. Its changes do not flow back into event; the caller
    // learns only from the result whether the copy was marked as used.
    MonoObject* managedEvent = NewManagedGUIEvent(event);
    if (managedEvent == nullptr)
        return false;
    MonoManager* manager = MonoManagerInstanceIfExists();
    const EngineClassCache* classes = manager != nullptr ? &manager->GetCommonClasses() : nullptr;
    MonoObject* idList = GetOrCreateGUIIDList();
    int useLayoutArgument = useLayout ? 1 : 0;
    int endLayoutArgument = endLayout ? 1 : 0;
    int doWindowsArgument = doWindows ? 1 : 0;
    // Values go in by address and objects as plain pointers, the form the runtime's invoke
    // expects. The locals therefore have to live until the call returns.
    if (classes != nullptr && classes->beginGUI != nullptr)
    {
        int instanceID = GetInstanceID();
        void* args[5] = {managedEvent, &skinMode, &instanceID, &useLayoutArgument, idList};
        InvokeStaticMethodLoggingException(classes->beginGUI, args);
    }
    MonoObject* exception = nullptr;
    InvokeWithoutArguments(GetMethod(kGUISlot), GetEntryPoint(kGUISlot), GetInstance(), &exception);
    if (exception != nullptr)
    {
        // The managed GUI decides whether this was its own early exit.
        MonoMethod* fromException = FindEngineOrEditorMethod("GUIUtility", "EndGUIFromException");
        // An exception claimed by the managed side counts as a normal end: the endGUI call is
        // skipped, but the event's used state is still reported. Any other is logged and the
        // result is false.
        bool handled = false;
        if (fromException != nullptr)
        {
            void* args[1] = {exception};
            MonoObject* answer = InvokeStaticMethodLoggingException(fromException, args);
            handled = answer != nullptr && IsManagedBooleanTrue(answer);
        }
        if (!handled)
        {
            LogManagedException(exception, GetInstanceID());
            return false;
        }
    }
    else if (classes != nullptr && classes->endGUI != nullptr)
    {
        void* args[3] = {&endLayoutArgument, &doWindowsArgument, idList};
        InvokeStaticMethodLoggingException(classes->endGUI, args);
    }
    return ManagedGUIEventRecord(managedEvent)->type == InputEvent::kUsed;
}

void MonoBehaviour::BeforeDestroy()
{
    // A script that destroys its object from its own disable or destroy method comes back here
    // while the first round is still running. The flag turns that second round into an error.
    if (m_IsDestroying)
    {
        ErrorString("DestroyImmediate should not be called on the same game object when destroying a MonoBehaviour");
        return;
    }
    m_IsDestroying = 1;
    // A script that never woke gets neither disable nor destroy calls.
    if (!HasInstance() || !m_DidAwake)
        return;
    // Scriptable objects get their disable calls here; for a component script they come from
    // DetachFromManagers.
    if (m_ScriptType == kScriptTypeScriptableObjectDerived || m_ScriptType == kScriptTypeEditorScriptableObjectDerived)
    {
        CallMethodLoggingException(GetMethod(kDisableSlot));
        if (IsInstanceAlive())
            CallMethodLoggingException(GetMethod(kDisableInternalSlot));
    }
    if (IsInstanceAlive())
        CallMethodLoggingException(GetMethod(kDestroySlot));
}

void MonoBehaviour::MakeInactive(int mode)
{
    // Objects kept over a level load keep their coroutines running.
    if (mode != kLevelLoadDeactivate)
        StopAllCoroutines();
    Behaviour::MakeInactive(mode);
}

bool MonoBehaviour::WillUnloadScriptableObject()
{
    // The result is true when there is no script to tell; otherwise it says whether the instance
    // is alive after its disable calls.
    if (!HasInstance() || GetScript() == nullptr)
        return true;
    if (m_ScriptType == kScriptTypeScriptableObjectDerived || m_ScriptType == kScriptTypeEditorScriptableObjectDerived)
    {
        CallMethodLoggingException(GetMethod(kDisableSlot));
        if (IsInstanceAlive())
            CallMethodLoggingException(GetMethod(kDisableInternalSlot));
    }
    return IsInstanceAlive();
}

bool MonoBehaviour::PrepareForUnload()
{
    if (!HasInstance() || GetScript() == nullptr)
        return true;
    // Unlike WillUnloadScriptableObject, this makes the disable calls for component scripts too.
    if (GetClass() != nullptr)
    {
        CallMethodLoggingException(GetMethod(kDisableSlot));
        if (IsInstanceAlive())
            CallMethodLoggingException(GetMethod(kDisableInternalSlot));
    }
    return IsInstanceAlive();
}

// Messages ------------------------------------------------------------------------

void MonoBehaviour::InitializeClass()
{
    // Messages to a game object reach scripts through this pair: one function answers whether the
    // script has the method, the other calls it.
    GameObject::RegisterScriptForwarder(kClassID, &MonoBehaviour::HandleMessage, &MonoBehaviour::CanHandleMessage);
}

void MonoBehaviour::CleanupClass()
{
    // The engine's objects are gone by now; a node a behaviour left behind
    // would point into freed memory for whoever walks the lists next.
    gRenderObjectBehaviours.Clear();
}

bool MonoBehaviour::CanHandleMessage(Object* receiver, int messageID, const MessageData&)
{
    MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(receiver);
    // Message IDs count slots from kFirstMessageSlot on. An ID beyond the script's table gives a
    // null method and so the answer no.
    return behaviour->HasInstance() && behaviour->GetMethod(kFirstMessageSlot + messageID) != nullptr;
}

void MonoBehaviour::HandleMessage(Object* receiver, int messageID, const MessageData& data)
{
    MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(receiver);
    MonoMethod* method = behaviour->GetMethod(kFirstMessageSlot + messageID);
    MonoObject* instance = behaviour->GetInstance();
    if (instance == nullptr || method == nullptr)
        return;
    const MessageIdentifier* message = GetMessageHandler().MessageIDToMessageIdentifier(messageID);
    if (message == nullptr)
        return;
    // A disabled behaviour still gets its messages, except those that ask to skip disabled
    // receivers.
    if (!behaviour->GetEnabled() && message->HasOption(MessageIdentifier::kMessageSkipsDisabled))
        return;

    void* arguments[1] = {nullptr};
    // A value argument is handed over as an address, so this local must live until the invoke
    // below has returned.
    intptr_t raw = data.data;
    if (ParameterCountOf(method) != 0)
    {
        // The method's own declaration counts before the message's kind: a script that declares a
        // primitive parameter gets the raw data as a number, even where the message carries an
        // object. The other branches pass object pointers, since the runtime takes only value
        // types by address.
        MonoType* parameterType = FirstParameterType(method);
        const int kind = message->GetParameterClass();
        if ((parameterType != nullptr && IsPrimitiveTypeCode(mono_type_get_type(parameterType))) ||
            kind == MessageIdentifier::kIntParameter)
            arguments[0] = &raw;
        else if (kind == MessageIdentifier::kCollisionParameter)
            arguments[0] = gCollisionConverter != nullptr ? gCollisionConverter(data.data) : nullptr;
        else if (kind == MessageIdentifier::kControllerHitParameter)
        {
            // The data is already a managed object here. The runtime's invoke does not check
            // argument types, so an object that does not fit the declared class is refused with an
            // error; null is let through.
            MonoObject* object = data.GetObject<MonoObject>();
            MonoClass* parameterClass = parameterType != nullptr ? mono_class_from_mono_type(parameterType) : nullptr;
            if (object != nullptr && parameterClass != nullptr &&
                !mono_class_is_subclass_of(mono_object_get_class(object), parameterClass, false))
            {
                ErrorString(StringPrintf("%s couldn't be called because the expected parameter %s doesn't match %s.",
                                         mono_method_get_name(method), mono_class_get_name(mono_object_get_class(object)),
                                         mono_class_get_name(parameterClass)));
                return;
            }
            arguments[0] = object;
        }
        else
            arguments[0] = GetOrCreateManagedObject(data.GetObject<Object>());
    }
    MonoObject* exception = nullptr;
    MonoObject* result = mono_runtime_invoke(method, instance, ParameterCountOf(method) != 0 ? arguments : nullptr,
                                             &exception);
    if (exception != nullptr)
    {
        LogManagedException(exception, behaviour->GetInstanceID());
        return;
    }
    // A message method can be a coroutine as well. A void method gives null here and ends the
    // matter.
    if (result != nullptr)
        behaviour->StartCoroutineIfEnumerator(method, result);
}

uint32_t MonoBehaviour::MessageInterestMask()
{
    if (!HasInstance() || m_MethodMap == nullptr)
        return 0;
    // Enter or exit sets 2, stay sets 1 and will-render sets 16. A script with OnCollisionEnter
    // and OnCollisionStay gives 2 | 1 = 3, and with OnWillRenderObject added 19.
    uint32_t mask = 0;
    if (FindMethodByName("OnCollisionEnter") != nullptr || FindMethodByName("OnCollisionExit") != nullptr)
        mask |= 2;
    if (FindMethodByName("OnCollisionStay") != nullptr)
        mask |= 1;
    if (FindMethodByName("OnWillRenderObject") != nullptr)
        mask |= 16;
    return mask;
}

CoroutineState* MonoBehaviour::InvokeMethodOrCoroutine(MonoMethod* method, void* entryPoint, MonoObject* argument)
{
    // A null result does not mean failure alone: it also stands for a method that is no coroutine
    // and for a coroutine that was over after its first step.
    MonoObject* instance = GetInstance();
    if (method == nullptr || instance == nullptr)
        return nullptr;
    // A method without parameters is called even when an argument came along, which is then
    // ignored. A method with one parameter needs an argument; null is refused with an error, like
    // a wrong parameter count.
    const int parameterCount = ParameterCountOf(method);
    MonoObject* exception = nullptr;
    MonoObject* result = nullptr;
    if (parameterCount == 0)
        result = InvokeObjectWithoutArguments(method, entryPoint, instance, &exception);
    else if (parameterCount != 1 || argument == nullptr)
    {
        std::string message = StringPrintf("Failed to call function %s of class %s\n", mono_method_get_name(method),
                                           GetScriptClassName().c_str());
        if (argument != nullptr)
            message += StringPrintf("Calling function %s with 1 parameter but the function requires %d.",
                                    mono_method_get_name(method), parameterCount);
        else
            message += StringPrintf("Calling function %s with no parameters but the function requires %d.",
                                    mono_method_get_name(method), parameterCount);
        ReportMessageString(message, 0, __FILE__, __LINE__, kErrorMode, GetInstanceID());
        return nullptr;
    }
    else
    {
        MonoType* parameterType = FirstParameterType(method);
        MonoClass* parameterClass = mono_class_from_mono_type(parameterType);
        MonoClass* argumentClass = mono_object_get_class(argument);
        const int parameterCode = mono_type_get_type(parameterType);
        const int argumentCode = mono_type_get_type(mono_class_get_type(argumentClass));
        void* arguments[1] = {nullptr};
        int32_t intValue = 0;
        float floatValue = 0.0f;
        double doubleValue = 0.0;
        bool direct = false;
        // The argument fits as it is in three cases: both are the same primitive type, both are
        // the very same value type, or the parameter is a reference type that the argument derives
        // from or implements. A parameter of type object takes boxed values too.
        if (IsPrimitiveTypeCode(parameterCode) && parameterCode == argumentCode)
            direct = true;
        else if (mono_class_is_valuetype(parameterClass) && parameterClass == argumentClass)
            direct = true;
        else if (!mono_class_is_valuetype(parameterClass) &&
                 (parameterClass == mono_get_object_class() || mono_class_is_subclass_of(argumentClass, parameterClass, true)))
            direct = true;

        // For a value type the runtime wants the address of the data, which unboxing gives; for a
        // reference type it wants the object.
        if (direct)
            arguments[0] = mono_class_is_valuetype(parameterClass) ? mono_object_unbox(argument) : argument;
        else if ((parameterCode == MONO_TYPE_I4 || parameterCode == MONO_TYPE_R4 || parameterCode == MONO_TYPE_R8) &&
                 (argumentCode == MONO_TYPE_I4 || argumentCode == MONO_TYPE_R4 || argumentCode == MONO_TYPE_R8))
        {
            // Numbers are converted through double, which holds each int32 and float exactly. An
            // int 3 for a float parameter becomes 3.0f, a double 2.9 for an int parameter becomes
            // 2, and 3e9 for an int parameter becomes 0.
            void* value = mono_object_unbox(argument);
            double source = argumentCode == MONO_TYPE_I4 ? double(*static_cast<int32_t*>(value))
                            : argumentCode == MONO_TYPE_R4 ? double(*static_cast<float*>(value))
                                                           : *static_cast<double*>(value);
            if (parameterCode == MONO_TYPE_I4)
            {
                // Out-of-range and NaN values would be undefined to convert.
                intValue = std::isfinite(source) && std::fabs(source) < 2147483648.0 ? int32_t(source) : 0;
                arguments[0] = &intValue;
            }
            else if (parameterCode == MONO_TYPE_R4)
            {
                floatValue = float(source);
                arguments[0] = &floatValue;
            }
            else
            {
                doubleValue = source;
                arguments[0] = &doubleValue;
            }
        }

        if (arguments[0] != nullptr)
            result = mono_runtime_invoke(method, instance, arguments, &exception);
        else
        {
            // An argument that fits neither directly nor as a number goes to the managed
            // invokeMember together with the method's name. That helper is static, so the script
            // instance travels as its first argument.
            MonoManager* manager = MonoManagerInstanceIfExists();
            MonoMethod* invokeMember = manager != nullptr ? manager->GetCommonClasses().invokeMember : nullptr;
            if (invokeMember == nullptr)
                return nullptr;
            void* invokeArguments[3] = {instance, CStringToManagedString(mono_method_get_name(method)), argument};
            result = mono_runtime_invoke(invokeMember, nullptr, invokeArguments, &exception);
        }
    }
    if (exception != nullptr)
    {
        LogManagedException(exception, GetInstanceID());
        return nullptr;
    }
    if (result == nullptr)
        return nullptr;
    return StartCoroutineIfEnumerator(method, result);
}

// Coroutines ------------------------------------------------------------------------

CoroutineState* MonoBehaviour::CreateCoroutine(MonoObject* iterator, MonoMethod* method, const char* logName)
{
    MonoClass* klass = mono_object_get_class(iterator);
    MonoMethod* moveNext = FindMethodByNameAndKind(klass, "MoveNext", false);
    // Searched by suffix, because an explicit interface implementation carries the interface's
    // name in front, as in System.Collections.IEnumerator.get_Current.
    MonoMethod* current = FindMethodBySuffix(klass, "get_Current");
    if (moveNext == nullptr || current == nullptr)
    {
        std::string message = logName != nullptr ? StringPrintf("Coroutine '%s' couldn't be started!", logName)
                                                 : std::string("Coroutine couldn't be started!");
        ReportMessageString(message, 0, __FILE__, __LINE__, kPlainLogMode, GetInstanceID());
        return nullptr;
    }
    CoroutineState* state = new CoroutineState();
    state->m_Iterator = iterator;
    // The pinned handle keeps the iterator alive and at its address, so the raw pointer in
    // m_Iterator stays valid while the handle exists.
    state->m_IteratorHandle = mono_gchandle_new(iterator, true);
    state->m_Method = method;
    state->m_MoveNext = moveNext;
    state->m_Current = current;
    MonoDomain* domain = mono_domain_get();
    state->m_MoveNextEntryPoint = GetCompiledMethodThunk(domain, moveNext);
    state->m_CurrentEntryPoint = GetCompiledMethodThunk(domain, current);
    // Listing the record lets StopAllCoroutines and the destructor find it. The caller holds the
    // first reference and has to release it after the first step.
    state->m_Behaviour = this;
    m_Coroutines.PushBack(state->m_ListNode);
    return state;
}

CoroutineState* MonoBehaviour::StartCoroutineIfEnumerator(MonoMethod* method, MonoObject* result)
{
    MonoManager* manager = MonoManagerInstanceIfExists();
    MonoClass* enumerator = manager != nullptr ? manager->GetCommonClasses().iEnumerator : nullptr;
    // The declared return type must be exactly IEnumerator. A method declared to return object
    // does not start a coroutine, even if what it returns is an iterator.
    MonoMethodSignature* signature = mono_method_signature(method);
    if (result == nullptr || enumerator == nullptr || signature == nullptr ||
        mono_class_from_mono_type(mono_signature_get_return_type(signature)) != enumerator)
        return nullptr;
    CoroutineState* state = CreateCoroutine(result, method, mono_method_get_name(method));
    if (state == nullptr)
        return nullptr;
    // The first step runs at once. Whoever will resume the coroutine has taken a reference by
    // then, so a count above 1 means it is waiting. The count is read before the release, because
    // with a count of 1 the release ends the coroutine and may free the record.
    state->Run();
    const int count = state->m_RefCount;
    state->Release();
    return count > 1 ? state : nullptr;
}

CoroutineState* MonoBehaviour::StartCoroutineByName(const char* name, MonoObject* argument)
{
    if (!IsActive())
    {
        ErrorString(StringPrintf("Coroutine '%s' couldn't be started because the the game object '%s' is inactive!",
                                 name, GetName()));
        return nullptr;
    }
    MonoMethod* method = FindMethodByName(name);
    if (method == nullptr)
    {
        ErrorString(StringPrintf("Coroutine '%s' couldn't be started!", name));
        return nullptr;
    }
    return InvokeMethodOrCoroutine(method, nullptr, argument);
}

MonoObject* MonoBehaviour::StartCoroutineManaged(const char* name, MonoObject* argument)
{
    CoroutineState* state = StartCoroutineByName(name, argument);
    // This is null as well when the coroutine was over after its first step, so a handle is made
    // only for one that still waits.
    if (state == nullptr)
        return nullptr;
    return NewManagedCoroutineHandle(state);
}

MonoObject* MonoBehaviour::StartCoroutineFromEnumerator(MonoObject* iterator)
{
    if (!IsActive())
    {
        ErrorString(StringPrintf("Coroutine couldn't be started because the the game object '%s' is inactive!",
                                 GetName()));
        return nullptr;
    }
    if (iterator == nullptr)
        return nullptr;
    CoroutineState* state = CreateCoroutine(iterator, nullptr, nullptr);
    if (state == nullptr)
        return nullptr;
    state->Run();
    // Only the creator's reference is left, so nothing will resume the coroutine and it gets no
    // handle. With 2 or more, the release below leaves at least one reference and the record can
    // still be used for the handle.
    if (state->m_RefCount <= 1)
    {
        state->Release();
        return nullptr;
    }
    state->Release();
    return NewManagedCoroutineHandle(state);
}

void MonoBehaviour::StopCoroutine(const char* name)
{
    if (name == nullptr)
        return;
    // Stopping by name means cancelling the pending continue calls whose record matches. A
    // coroutine that waits for another one or for an operation does not match and goes on.
    if (DelayedCallManager* calls = DelayedCallManagerInstanceIfExists())
        calls->CancelCalls(PPtr<Object>(this), &CoroutineState::Continue, &CoroutineHasMethodName,
                           const_cast<char*>(name));
}

void MonoBehaviour::StopAllCoroutines()
{
    if (m_Coroutines.IsEmpty())
        return;
    if (DelayedCallManager* calls = DelayedCallManagerInstanceIfExists())
    {
        // Waits that rest on a delayed call are ended through the manager. The loop below then
        // detaches the records still listed, and releases only for waits on a coroutine or an
        // operation.
        calls->CancelCalls(PPtr<Object>(this), &CoroutineState::Continue);
        calls->CancelCalls(PPtr<Object>(this), &CoroutineState::WaitForKeyboard);
    }
    // The head is fetched anew each round, because a release may free a record together with its
    // node. The node is taken out before that, so the next round sees another one.
    while (IntrusiveListNode* node = m_Coroutines.GetFirst())
    {
        CoroutineState* state = static_cast<CoroutineListNode*>(node)->owner;
        node->RemoveFromList();
        state->m_Behaviour = nullptr;
        // The awaited coroutine would have resumed this one and held a reference for it. Both
        // links are cut before the release, so the awaited one cannot reach a record that may be
        // gone.
        if (CoroutineState* awaited = state->m_WaitingFor)
        {
            awaited->m_Waiter = nullptr;
            state->m_WaitingFor = nullptr;
            state->Release();
        }
        else if (AsyncOperation* operation = state->m_AsyncOperation)
        {
            // The operation's callback held this reference; without the
            // callback its cleanup would release it a second time.
            if (operation->HasCompletionCallback())
            {
                operation->SetFinishCallback(nullptr, nullptr, nullptr, nullptr);
                state->Release();
            }
        }
    }
}

// Timed invokes ------------------------------------------------------------------------

void MonoBehaviour::InvokeDelayed(const char* methodName, float time, float repeatRate)
{
    // Written so that NaN is refused too, being neither above the minimum nor equal to 0. A rate
    // of 0 asks for a single call, 0.5 passes, and -1 or 0.00001 itself is refused.
    if (!(repeatRate > kMinimumRepeatRate || repeatRate == 0.0f))
    {
        RecordNivexException("Invoke repeat rate has to be larger than 0.00001F)");
        return;
    }
    if (methodName == nullptr)
        return;
    // The caller's string need not outlive this call, so the delayed call gets a copy, with one
    // extra byte for the terminator. FreeInvokeName goes along to give it back.
    char* nameCopy = static_cast<char*>(std::malloc(std::strlen(methodName) + 1));
    if (nameCopy == nullptr)
        return;
    std::strcpy(nameCopy, methodName);
    ScheduleDelayedCall(&MonoBehaviour::InvokeCallback, PPtr<Object>(this), time, nameCopy, repeatRate,
                        &FreeInvokeName, kRunDelayedDestroy);
}

void MonoBehaviour::InvokeCallback(Object* object, void* userData)
{
    // The name is resolved at each call, so after a change of script the new class's method of
    // that name is called, and a name without a method does nothing.
    MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(object);
    if (behaviour->HasInstance())
        behaviour->CallMethodByName(static_cast<const char*>(userData));
}

bool MonoBehaviour::IsInvoking() const
{
    // Without a manager no call can be pending, so the answer is false. The name overload narrows
    // the search with SameInvokeName, which only reads the string, so casting its const away
    // changes nothing.
    DelayedCallManager* calls = DelayedCallManagerInstanceIfExists();
    return calls != nullptr && calls->HasCall(PPtr<Object>(const_cast<MonoBehaviour*>(this)), &InvokeCallback);
}

bool MonoBehaviour::IsInvoking(const char* methodName) const
{
    DelayedCallManager* calls = DelayedCallManagerInstanceIfExists();
    return calls != nullptr && methodName != nullptr &&
           calls->HasCall(PPtr<Object>(const_cast<MonoBehaviour*>(this)), &InvokeCallback, &SameInvokeName,
                          const_cast<char*>(methodName));
}

void MonoBehaviour::CancelInvoke()
{
    // Selects by callback alone, whatever the method name; coroutine waits use other callbacks and
    // are not selected.
    if (DelayedCallManager* calls = DelayedCallManagerInstanceIfExists())
        calls->CancelCalls(PPtr<Object>(this), &InvokeCallback);
}

void MonoBehaviour::CancelInvoke(const char* methodName)
{
    // A null name cancels nothing; the overload without a name is the one that drops them
    // regardless of name.
    if (methodName == nullptr)
        return;
    if (DelayedCallManager* calls = DelayedCallManagerInstanceIfExists())
        calls->CancelCalls(PPtr<Object>(this), &InvokeCallback, &SameInvokeName, const_cast<char*>(methodName));
}

// Calls by name ------------------------------------------------------------------------

std::string GetScriptFullClassNameOfComponent(Component& component)
{
    // The cast gives null for a component that is no script, which ends in an empty name just as a
    // missing script does.
    MonoBehaviour* behaviour = dynamic_pptr_cast<MonoBehaviour>(&component);
    MonoScript* script = behaviour != nullptr ? behaviour->GetScript() : nullptr;
    return script != nullptr ? script->GetScriptFullClassName() : std::string();
}

namespace
{
bool SendToScriptsOf(GameObject& gameObject, const char* methodName, MonoObject* argument)
{
    if (!gameObject.IsActive())
        return false;
    // Tells that a receiver exists, not that its call succeeded: an argument that does not fit is
    // logged by InvokeMethodOrCoroutine and still counts as found.
    bool found = false;
    // Taken before any script runs. Once a receiver has destroyed the game object, the reference
    // can no longer be asked, and looking up this ID is the way to notice.
    const int gameObjectID = gameObject.GetInstanceID();
    // The count is read again each round, because a receiver may add or remove components.
    for (int i = 0; i < gameObject.ComponentCount(); ++i)
    {
        if (gameObject.GetComponentClassIDAt(i) != MonoBehaviour::kClassID)
            continue;
        MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(gameObject.GetComponentPtrAtIndex(i));
        if (behaviour == nullptr || !behaviour->HasInstance())
            continue;
        MonoMethod* method = behaviour->FindMethodByName(methodName);
        if (method == nullptr)
            continue;
        found = true;
        behaviour->InvokeMethodOrCoroutine(method, nullptr, argument);
        // A receiver may destroy the game object it was sent to.
        if (InstanceIDToObjectIfLoaded(gameObjectID) == nullptr)
            break;
    }
    return found;
}

bool BroadcastRecursive(Transform& transform, const char* methodName, MonoObject* argument)
{
    // The object's own scripts come before its children, depth first. The saved ID serves the loop
    // test, which must look it up before touching transform, since a receiver may have destroyed
    // it.
    const int transformID = transform.GetInstanceID();
    bool found = false;
    if (GameObject* gameObject = transform.GetGameObjectPtr())
        found = SendToScriptsOf(*gameObject, methodName, argument);
    for (int i = 0; InstanceIDToObjectIfLoaded(transformID) != nullptr && i < transform.GetChildrenCount(); ++i)
    {
        if (Transform* child = transform.GetChild(i))
            found |= BroadcastRecursive(*child, methodName, argument);
    }
    return found;
}
}

bool SendMessageToScripts(GameObject& gameObject, const char* methodName, MonoObject* argument)
{
    return methodName != nullptr && SendToScriptsOf(gameObject, methodName, argument);
}

bool SendMessageToScriptsUpwards(GameObject& gameObject, const char* methodName, MonoObject* argument)
{
    if (methodName == nullptr)
        return false;
    Transform* transform = gameObject.QueryComponent<Transform>();
    // Without a transform there is no parent to climb to, so only the object itself is asked.
    if (transform == nullptr)
        return SendToScriptsOf(gameObject, methodName, argument);
    bool found = false;
    while (transform != nullptr)
    {
        // The parent is noted before sending, because a receiver may destroy this transform. It is
        // kept as a reference by ID, so the climb ends if the parent is gone as well.
        PPtr<Transform> parent(transform->GetParent());
        if (GameObject* owner = transform->GetGameObjectPtr())
            found |= SendToScriptsOf(*owner, methodName, argument);
        transform = parent.Dereference();
    }
    return found;
}

bool BroadcastMessageToScripts(GameObject& gameObject, const char* methodName, MonoObject* argument)
{
    if (methodName == nullptr)
        return false;
    Transform* transform = gameObject.QueryComponent<Transform>();
    if (transform == nullptr)
        return SendToScriptsOf(gameObject, methodName, argument);
    return BroadcastRecursive(*transform, methodName, argument);
}

bool SendMessageToScripts(GameObject& gameObject, MonoString* methodName, MonoObject* argument)
{
    // The temporary string lives until the full call has returned, so the pointer taken from it
    // stays valid throughout. The two overloads below rely on the same rule.
    return SendMessageToScripts(gameObject, ManagedStringToStdString(methodName).c_str(), argument);
}

bool SendMessageToScriptsUpwards(GameObject& gameObject, MonoString* methodName, MonoObject* argument)
{
    return SendMessageToScriptsUpwards(gameObject, ManagedStringToStdString(methodName).c_str(), argument);
}

bool BroadcastMessageToScripts(GameObject& gameObject, MonoString* methodName, MonoObject* argument)
{
    return BroadcastMessageToScripts(gameObject, ManagedStringToStdString(methodName).c_str(), argument);
}
