/*
 * Ties a script asset, stored as class name, namespace and assembly name, to a managed class, and
 * works out which of its methods the engine may call. Awake or ThreadAwake leads to
 * ResolveClassAndBuildCache, which finds the class through the MonoManager and hands it to
 * BuildMethodCache. That judges the class, maps its methods by name, checks their signatures and
 * fills two arrays sharing one index: methods and compiled entry points. Fixed callbacks are
 * indexed from 0, messages from kFirstMessageSlot. A method with a refused signature is reported
 * against the script and leaves its slot null. The free functions at the end search a class
 * directly, without the cache.
 */
#include "Runtime/Mono/MonoScript.h"

#include <cstring>

#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/GameCode/CallDelayed.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoObjectBridge.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfers.h"
#include "Runtime/Utilities/BaseAllocator.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

IMPLEMENT_OBJECT_CLASS(MonoScript)

namespace
{
// Script signature errors point at the script asset.
const int kScriptErrorMode = 0x804;
const int kAbstractTypeAttribute = 0x80;
const int kStaticMethodAttribute = 0x10;

// Indexed by method slot, so the order must match the slot constants. "Start" and "Main" stand
// twice because each has a plain slot and a coroutine slot; FillFixedSlots decides which of the
// two a method goes into.
const char* const kFixedSlotNames[kScriptMethodSlotCount] = {
    "Update",  "LateUpdate", "FixedUpdate",   "Awake",         "Start",        "Main",     "OnRenderObject",
    "OnEnable", "OnDisable", "OnDisableINTERNAL", "Start",      "Main",         "OnRenderImage", "OnDrawGizmos",
    "OnGUI",   "OnValidate", "OnSerializeNetworkView", "OnNetworkInstantiate", "OnDestroy",
};

// Compares classes for identity, so a method declared to return IEnumerator<T>, or a class that
// implements IEnumerator, does not count as a coroutine.
bool ReturnsEnumerator(MonoMethod* method, MonoClass* enumeratorClass)
{
    MonoMethodSignature* signature = mono_method_signature(method);
    if (signature == nullptr || enumeratorClass == nullptr)
        return false;
    MonoType* returnType = mono_signature_get_return_type(signature);
    return returnType != nullptr && mono_class_from_mono_type(returnType) == enumeratorClass;
}

// A method whose signature the runtime cannot give counts as having no parameters.
int ParameterCount(MonoMethod* method)
{
    MonoMethodSignature* signature = mono_method_signature(method);
    return signature != nullptr ? int(mono_signature_get_param_count(signature)) : 0;
}

// The runtime only hands parameters out in sequence through an iterator, so index 1 takes two
// steps. An index past the last parameter gives null.
MonoType* ParameterType(MonoMethod* method, int index)
{
    MonoMethodSignature* signature = mono_method_signature(method);
    if (signature == nullptr)
        return nullptr;
    void* iterator = nullptr;
    MonoType* type = nullptr;
    for (int i = 0; i <= index; ++i)
    {
        type = mono_signature_get_params(signature, &iterator);
        if (type == nullptr)
            return nullptr;
    }
    return type;
}

// The parameter takes an object of class expected: it is System.Object or
// something expected derives from.
bool ParameterAccepts(MonoMethod* method, int index, MonoClass* expected)
{
    MonoType* type = ParameterType(method, index);
    if (type == nullptr)
        return false;
    MonoClass* parameterClass = mono_class_from_mono_type(type);
    if (parameterClass == mono_get_object_class())
        return true;
    // The test runs from the expected class up to the declared one, so a parameter may be wider
    // than the argument but not narrower. The last argument lets an interface that the expected
    // class implements pass too. With no expected class, only System.Object is accepted.
    return expected != nullptr && mono_class_is_subclass_of(expected, parameterClass, true);
}
}

// The order of the fields and the alignment after each one are the stream's layout, so neither can
// change without breaking data already written. Only the names and the editor flag are
// transferred: the class pointer, script type and method caches belong to the running process and
// are rebuilt from the names afterwards.
template <class TransferFunction>
void MonoScript::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(3);
    // A script's stream holds the name and the class naming, not the base's text.
    NamedObject::Transfer(transfer);
    transfer.Transfer(m_ClassName, "m_ClassName", kRecordedFieldFlag0x10);
    transfer.Align();
    transfer.Transfer(m_Namespace, "m_Namespace", kRecordedFieldFlag0x10);
    transfer.Align();
    transfer.Transfer(m_AssemblyName, "m_AssemblyName", kRecordedFieldFlag0x10);
    transfer.Align();
    transfer.Transfer(m_IsEditorScript, "m_IsEditorScript", kRecordedFieldFlag0x1);
    transfer.Align();
}

IMPLEMENT_OBJECT_SERIALIZE(MonoScript)

MonoScript::MonoScript(BaseAllocator* allocator, ObjectCreationMode mode)
    : TextAsset(allocator, mode),
      m_ExecutionOrder(0),
      m_Class(nullptr),
      m_ScriptType(kScriptTypeNotInitialized),
      m_IsEditorScript(false)
{
}

// Detaches every live component that uses this script. Components are matched by instance ID, and
// those without a managed instance are skipped because they have nothing to release.
MonoScript::~MonoScript()
{
    m_MethodMap.clear();
    // Components still pointing at this script would call into a freed cache.
    std::vector<Object*> behaviours;
    Object::FindObjectsOfClassID(MonoBehaviour::kClassID, &behaviours);
    DelayedCallManager* calls = DelayedCallManagerInstanceIfExists();
    for (Object* object : behaviours)
    {
        MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(object);
        if (behaviour->GetScriptReference().GetInstanceID() != GetInstanceID() || !behaviour->HasInstance())
            continue;
        // Delayed calls are cancelled before the instance goes, so that none is left waiting to
        // run on a component that no longer has one.
        if (calls != nullptr)
            calls->CancelAllCalls(PPtr<Object>(behaviour));
        behaviour->ReleaseScriptInstance();
    }
}

void MonoScript::Awake(AwakeFromLoadMode mode)
{
    TextAsset::Awake(mode);
    // Loaded scripts were resolved by the loader's ThreadAwake already.
    if (mode & kCreatedByAssetBundle)
        return;
    ResolveClassAndBuildCache();
}

// Does the loader's share of the work, which Awake then leaves out for asset bundle objects. The
// calling thread must already be attached to the managed runtime, since the resolving step asks
// for the current thread's domain.
void MonoScript::ThreadAwake()
{
    ResolveClassAndBuildCache();
}

// Needs the three name fields to be in place. Without a manager, or when the lookup finds nothing,
// the null class still goes through BuildMethodCache, so old cache contents are dropped and the
// type becomes kScriptTypeClassNotFound.
void MonoScript::ResolveClassAndBuildCache()
{
    MonoManager* manager = MonoManagerInstanceIfExists();
    MonoClass* klass = nullptr;
    if (manager != nullptr)
        klass = manager->FindClassInAssembly(m_ClassName, m_Namespace, m_AssemblyName);
    BuildMethodCache(klass, mono_domain_get(), manager);
}

// Namespace "Game" and class "Player" give "Game.Player"; a class in the global namespace gives
// just "Player", without a leading dot.
std::string MonoScript::GetScriptFullClassName() const
{
    if (m_Namespace.empty())
        return m_ClassName;
    return m_Namespace + "." + m_ClassName;
}

// Copies only the naming; m_Class and the caches stay as they were until the script is awakened. A
// null class changes nothing.
void MonoScript::InitFromClass(MonoClass* klass)
{
    if (klass == nullptr)
        return;
    m_ClassName = mono_class_get_name(klass);
    m_Namespace = mono_class_get_namespace(klass);
    MonoAssembly* assembly = mono_image_get_assembly(mono_class_get_image(klass));
    m_AssemblyName.clear();
    if (assembly != nullptr)
    {
        // This is the full display name, with version, culture and key token, not just the short
        // name. The runtime allocates the string and the caller must free it with mono_free.
        char* fullName = mono_stringify_assembly_name(mono_assembly_get_name(assembly));
        if (fullName != nullptr)
        {
            m_AssemblyName = fullName;
            mono_free(fullName);
        }
    }
    m_IsEditorScript = false;
}

void MonoScript::ReportScriptError(const std::string& message) const
{
    MonoManager* manager = MonoManagerInstanceIfExists();
    ReportMessageString(message, 0, __FILE__, __LINE__, kScriptErrorMode, GetInstanceID(),
                        manager != nullptr ? manager->GetInstanceID() : 0);
}

// Finds instance methods only, by name and whatever their parameters. The map is filled only for
// classes that pass the checks in BuildMethodCache, so an abstract or unsuitable class finds
// nothing here even though m_Class is set.
MonoMethod* MonoScript::FindMethod(const char* name) const
{
    if (m_Class == nullptr || name == nullptr)
        return nullptr;
    MethodMap::const_iterator found = m_MethodMap.find(name);
    return found != m_MethodMap.end() ? found->second : nullptr;
}

// Starts from empty caches and sets the script type on every path. After an early return both
// arrays have size zero, so a slot index is valid only for a script type that got through all the
// checks.
void MonoScript::BuildMethodCache(MonoClass* klass, MonoDomain* domain, MonoManager* manager)
{
    m_MethodCache.clear();
    m_EntryPointCache.clear();
    m_Class = nullptr;
    m_MethodMap.clear();

    if (klass == nullptr)
    {
        m_ScriptType = kScriptTypeClassNotFound;
        return;
    }
    m_Class = klass;
    // Interfaces and static classes carry the abstract flag in their metadata as well, so they end
    // here too.
    if (mono_class_get_flags(klass) & kAbstractTypeAttribute)
    {
        m_ScriptType = kScriptTypeClassIsAbstract;
        return;
    }

    // Without a manager both base classes are null and the script ends as not derived. The steps
    // after this check can therefore use the manager without testing it.
    MonoClass* behaviourClass = manager != nullptr ? manager->GetManagedClassForClassID(MonoBehaviour::kClassID) : nullptr;
    MonoClass* scriptableClass = manager != nullptr ? manager->GetCommonClasses().scriptableObject : nullptr;
    if (behaviourClass != nullptr && mono_class_is_subclass_of(klass, behaviourClass, true))
        m_ScriptType = kScriptTypeMonoBehaviourDerived;
    else if (scriptableClass != nullptr && mono_class_is_subclass_of(klass, scriptableClass, true))
        m_ScriptType = kScriptTypeScriptableObjectDerived;
    else
    {
        m_ScriptType = kScriptTypeClassNotDerived;
        return;
    }

    // An editor script may only be a scriptable object. A behaviour marked as an editor script is
    // treated as not derived and gets no method cache.
    if (m_IsEditorScript)
    {
        if (m_ScriptType == kScriptTypeScriptableObjectDerived)
            m_ScriptType = kScriptTypeEditorScriptableObjectDerived;
        else
        {
            m_ScriptType = kScriptTypeClassNotDerived;
            return;
        }
    }

    // The map has to come first, because both fill steps look methods up through FindMethod.
    RebuildMethodMap(behaviourClass);
    // One slot for each message registered at this moment; a message with ID 7 lands at
    // kFirstMessageSlot + 7. Messages registered later have no slot until the cache is built
    // again.
    const size_t slotCount = size_t(kFirstMessageSlot + GetMessageHandler().GetMessageCount());
    m_MethodCache.assign(slotCount, nullptr);
    m_EntryPointCache.assign(slotCount, nullptr);
    FillFixedSlots(manager);
    FillMessageSlots(manager);
    ReportRPCMethods(manager);
    // Runs once all slots are settled, so entry points match the final methods. An entry may stay
    // null beside a valid method, for example OnRenderImage with its two parameters; such methods
    // have to be called through the runtime's invoke.
    for (size_t i = 0; i < slotCount; ++i)
    {
        if (m_MethodCache[i] != nullptr)
            m_EntryPointCache[i] = GetCompiledMethodThunk(domain, m_MethodCache[i]);
    }
}

namespace
{
RPCMethodRegistrationHook gRPCMethodHook = nullptr;
} // namespace

// The hook hears only of scripts whose cache is built after it is set; earlier ones are not
// replayed. Null turns the reporting off.
void SetRPCMethodRegistrationHook(RPCMethodRegistrationHook hook)
{
    gRPCMethodHook = hook;
}

// Looks only at the methods kept in the map, so an overload that lost its place there is not
// examined. The hook receives the bare method name, without the class.
void MonoScript::ReportRPCMethods(MonoManager* manager) const
{
    MonoClass* rpcAttribute = manager->GetCommonClasses().rpc;
    if (gRPCMethodHook == nullptr || rpcAttribute == nullptr)
        return;
    for (const MethodMap::value_type& entry : m_MethodMap)
    {
        MonoCustomAttrInfo* attributes = mono_custom_attrs_from_method(entry.second);
        if (attributes == nullptr)
            continue;
        bool remoteCallable = mono_custom_attrs_has_attr(attributes, rpcAttribute);
        mono_custom_attrs_free(attributes);
        if (remoteCallable)
            gRPCMethodHook(entry.first.c_str());
    }
}

// Climbs from the script's class and stops before stopClass, whose own methods are left out. A
// scriptable object never meets the behaviour class, so its walk goes on to the root and takes in
// the methods of System.Object.
void MonoScript::RebuildMethodMap(MonoClass* stopClass)
{
    m_MethodMap.clear();
    for (MonoClass* klass = m_Class; klass != nullptr && klass != stopClass; klass = mono_class_get_parent(klass))
    {
        void* iterator = nullptr;
        while (MonoMethod* method = mono_class_get_methods(klass, &iterator))
        {
            // Skipping statics before the insert also keeps a static method from hiding an
            // instance method of the same name in a base class.
            if (mono_method_get_flags(method, nullptr) & kStaticMethodAttribute)
                continue;
            // First found wins: derived before base, and the first overload.
            m_MethodMap.insert(MethodMap::value_type(mono_method_get_name(method), method));
        }
    }
}

void MonoScript::FillFixedSlots(MonoManager* manager)
{
    const EngineClassCache& common = manager->GetCommonClasses();
    for (int slot = 0; slot < kScriptMethodSlotCount; ++slot)
    {
        const char* name = kFixedSlotNames[slot];
        MonoMethod* method = FindMethod(name);
        if (method == nullptr)
            continue;

        const std::string head = StringPrintf("Script error: %s.\n", name);
        const char* tail = "The function will be ignored.";
        // These three callbacks take arguments. OnRenderImage needs two, OnNetworkInstantiate one,
        // and OnSerializeNetworkView takes either the stream alone or the stream and the message
        // info. With 0 or 3 parameters the latter falls into the two-parameter branch and gets
        // that error.
        if (slot == kRenderImageSlot || slot == kSerializeNetViewSlot || slot == kNetworkInstantiateSlot)
        {
            const int count = ParameterCount(method);
            bool accepted = false;
            if (slot == kRenderImageSlot || (slot == kSerializeNetViewSlot && count != 1))
            {
                MonoClass* first = slot == kRenderImageSlot ? common.renderTexture : common.bitStream;
                MonoClass* second = slot == kRenderImageSlot ? common.renderTexture : common.networkMessageInfo;
                const char* firstName = slot == kRenderImageSlot ? "RenderTexture" : "BitStream";
                const char* secondName = slot == kRenderImageSlot ? "RenderTexture" : "NetworkMessageInfo";
                if (count != 2)
                    ReportScriptError(head + "The function must have exactly 2 parameters.\n" + tail);
                else if (!ParameterAccepts(method, 0, first) || !ParameterAccepts(method, 1, second))
                    ReportScriptError(head + "The function parameters have to of type: " + firstName + " and " +
                                      secondName + "\n" + tail);
                else
                    accepted = true;
            }
            else
            {
                MonoClass* expected = slot == kSerializeNetViewSlot ? common.bitStream : common.networkMessageInfo;
                const char* expectedName = slot == kSerializeNetViewSlot ? "BitStream" : "NetworkMessageInfo";
                if (count != 1)
                    ReportScriptError(head + "The function must have exactly 1 parameter.\n" + tail);
                else if (!ParameterAccepts(method, 0, expected))
                    ReportScriptError(head + "The function parameter has to be of type: " + expectedName + "\n" + tail);
                else
                    accepted = true;
            }
            if (accepted)
                m_MethodCache[size_t(slot)] = method;
            continue;
        }

        if (ParameterCount(method) != 0)
        {
            ReportScriptError(std::string("Script error: ") + name + "() can not take parameters.");
            continue;
        }
        // A void Start passes this test for both of its slots and fills both. An IEnumerator Start
        // is passed over silently for the plain slot and kept for the coroutine slot, so a filled
        // plain slot means the method is no coroutine. Other callbacks, such as Update, are
        // refused with an error when they return an enumerator.
        if (ReturnsEnumerator(method, common.iEnumerator))
        {
            if (slot == kStartSlot || slot == kMainSlot)
                continue;
            if (slot != kCoroutineStartSlot && slot != kCoroutineMainSlot)
            {
                ReportScriptError(std::string("Script error: ") + name + "() can not be a coroutine.");
                continue;
            }
        }
        m_MethodCache[size_t(slot)] = method;
    }
}

// Walks the registered messages and keeps a method for each one meant for scripts. The checks run
// from cheap to specific: parameter count, then class by name, then engine class, then primitive
// type.
void MonoScript::FillMessageSlots(MonoManager* manager)
{
    const EngineClassCache& common = manager->GetCommonClasses();
    MessageHandler& handler = GetMessageHandler();
    MonoImage* engineImage = manager->GetEngineImage();
    for (int id = 0; id < handler.GetMessageCount(); ++id)
    {
        const MessageIdentifier* message = handler.MessageIDToMessageIdentifier(id);
        if (message == nullptr || !message->HasOption(MessageIdentifier::kMessageToScripts))
            continue;
        MonoMethod* method = FindMethod(message->GetName());
        if (method == nullptr)
            continue;

        const std::string head = std::string("Script error: ") + message->GetName() + "\n";
        const char* tail = "The message will be ignored.";
        const int count = ParameterCount(method);
        if (count >= 2)
        {
            ReportScriptError(head + "The message must have 0 or 1 parameters.\n" + tail);
            continue;
        }
        // Accepted even when the message carries a parameter: a script may leave the argument out.
        if (count == 0)
        {
            m_MethodCache[size_t(kFirstMessageSlot + id)] = method;
            continue;
        }

        const int parameterClassID = message->GetParameterClass();
        if (parameterClassID == MessageIdentifier::kNoParameter)
        {
            ReportScriptError(head + "The message may not have any parameters.\n" + tail);
            continue;
        }

        MonoType* type = ParameterType(method, 0);
        MonoClass* parameterClass = type != nullptr ? mono_class_from_mono_type(type) : nullptr;
        bool accepted = false;
        std::string expectedName;
        // An exact match with the NivexEngine class the message names; a base class of it does not
        // pass at this point.
        if (message->GetScriptParameterName() != nullptr && engineImage != nullptr &&
            parameterClass == mono_class_from_name(engineImage, "NivexEngine", message->GetScriptParameterName()))
            accepted = true;
        // An ID of -1 skips this block, so System.Object is not accepted for such a message. The
        // expected name set here is only used if the primitive check below refuses the parameter
        // as well.
        if (!accepted && parameterClassID != -1)
        {
            if (parameterClass == mono_get_object_class())
                accepted = true;
            else if (parameterClassID == MessageIdentifier::kCollisionParameter)
            {
                expectedName = "Collision";
                accepted = parameterClass != nullptr && parameterClass == common.collision;
            }
            else
            {
                const int engineClassID = EngineClassIDForManagedClass(parameterClass);
                if ((engineClassID != -1 && Object::IsClassDerivedFrom(engineClassID, parameterClassID)) ||
                    parameterClassID == MessageIdentifier::kControllerHitParameter)
                    accepted = true;
                else
                    expectedName = Object::ClassNameOf(parameterClassID);
            }
        }
        if (!accepted && type != nullptr)
        {
            // Type codes must be equal, with no widening: an int message takes int but not long or
            // an enum, and a float message does not take double.
            const int typeCode = mono_type_get_type(type);
            accepted = (typeCode == MONO_TYPE_BOOLEAN && parameterClassID == MessageIdentifier::kBoolParameter) ||
                       (typeCode == MONO_TYPE_I4 && parameterClassID == MessageIdentifier::kIntParameter) ||
                       (typeCode == MONO_TYPE_R4 && parameterClassID == MessageIdentifier::kFloatParameter);
        }
        if (!accepted)
        {
            ReportScriptError(head + "This message parameter has to be of type: " + expectedName + "\n" + tail);
            continue;
        }
        m_MethodCache[size_t(kFirstMessageSlot + id)] = method;
    }
}

// The names must be set before Awake, which finds the class again through them instead of using
// klass directly. A returned script is therefore not necessarily usable; its script type tells.
// Null comes back only when the object could not be produced.
MonoScript* CreateMonoScriptForClass(MonoClass* klass)
{
    MonoScript* script = Object::Produce<MonoScript>();
    if (script == nullptr)
        return nullptr;
    script->Reset();
    script->InitFromClass(klass);
    if (MonoManager* manager = MonoManagerInstanceIfExists())
        manager->AddScript(script);
    script->Awake(kInstantiateOrCreateFromCodeAwakeFromLoad);
    return script;
}

// Ignores parameters, so the first overload found is returned, the most derived class being
// searched first. Unlike MonoScript::FindMethod, it can find static methods and searches up to the
// root class. The name must not be null.
MonoMethod* FindMethodByNameAndKind(MonoClass* klass, const char* name, bool isStatic)
{
    for (; klass != nullptr; klass = mono_class_get_parent(klass))
    {
        void* iterator = nullptr;
        while (MonoMethod* method = mono_class_get_methods(klass, &iterator))
        {
            const bool methodIsStatic = (mono_method_get_flags(method, nullptr) & kStaticMethodAttribute) != 0;
            if (methodIsStatic == isStatic && std::strcmp(mono_method_get_name(method), name) == 0)
                return method;
        }
    }
    return nullptr;
}

// Overloads with parameters are passed over instead of ending the search: a derived Run(int) does
// not hide a base class's Run().
MonoMethod* FindInstanceMethodWithoutParameters(MonoClass* klass, const char* name)
{
    for (; klass != nullptr; klass = mono_class_get_parent(klass))
    {
        void* iterator = nullptr;
        while (MonoMethod* method = mono_class_get_methods(klass, &iterator))
        {
            if ((mono_method_get_flags(method, nullptr) & kStaticMethodAttribute) == 0 &&
                std::strcmp(mono_method_get_name(method), name) == 0 && ParameterCount(method) == 0)
                return method;
        }
    }
    return nullptr;
}

// Finds explicitly implemented interface methods, whose metadata names carry the interface as a
// prefix. For "System.Collections.IEnumerator.MoveNext" (39 characters) and the suffix "MoveNext"
// (8), the comparison starts at character 31 and matches. The dot is not required, so any longer
// name with the same ending matches too.
MonoMethod* FindMethodBySuffix(MonoClass* klass, const char* suffix)
{
    const size_t suffixLength = std::strlen(suffix);
    for (; klass != nullptr; klass = mono_class_get_parent(klass))
    {
        void* iterator = nullptr;
        while (MonoMethod* method = mono_class_get_methods(klass, &iterator))
        {
            if (mono_method_get_flags(method, nullptr) & kStaticMethodAttribute)
                continue;
            const char* name = mono_method_get_name(method);
            const size_t length = std::strlen(name);
            // The length test comes first because a name shorter than the suffix would make the
            // start pointer lie before the string.
            if (length >= suffixLength && std::strcmp(name + length - suffixLength, suffix) == 0)
                return method;
        }
    }
    return nullptr;
}
