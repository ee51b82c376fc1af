/*
 * Turns the arguments of script RPCs into bits and back, and calls script methods with the result.
 * To send, PackRPCArguments finds the named method in the scripts of a game object through
 * FindRPCMethod, checks the managed arguments against its signature and writes them once. On
 * arrival, InvokeRPC repeats the lookup and reads the arguments back in the order the local
 * signature gives; this code writes no type information, so both peers need the same declaration.
 * The remaining functions fill a managed NetworkMessageInfo and lend a native packer to a managed
 * BitStream for one call. Both rely on field offsets that are looked up once and then shared.
 */
#include "Runtime/Network/PackMonoRPC.h"

#include <cstring>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoObjectBridge.h"
#include "Runtime/Network/BitStream.h"
#include "Runtime/Network/BitstreamPacker.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/ScratchArena.h"
#include "Runtime/Utilities/Word.h"

namespace
{
// The managed NetworkMessageInfo and BitStream as the runtime lays them out;
// read once from the classes, checked against the layout this code writes.
struct ManagedNetworkLayouts
{
    // Stays false until a MonoManager exists; up to then GetLayouts hands out the defaults below
    // and tries again on the next call.
    bool read = false;
    // The three message info offsets keep these values: a class that differs is reported by
    // GetLayouts but does not change them. A double at 0, an int at 8 and three words at 12 fill
    // 24 bytes.
    int infoTimeStamp = 0;
    int infoSender = 8;
    int infoViewID = 12;
    // -1 means the field is not known; reading the packer then gives null and setting it does
    // nothing.
    int bitStreamPtr = -1;
};

// Gives -1 for a missing class or field, before any header is subtracted. On a 64-bit runtime with
// a 16-byte object header, a value-type field reported at 24 comes out as 8.
int FieldOffset(MonoClass* klass, const char* name, bool valueType)
{
    MonoClassField* field = klass != nullptr ? mono_class_get_field_from_name(klass, name) : nullptr;
    if (field == nullptr)
        return -1;
    int offset = int(mono_field_get_offset(field));
    // Value-type field offsets count the object header the unboxed value lacks.
    return valueType ? offset - int(sizeof(MonoObject)) : offset;
}

// Fills the static layouts on the first call that finds a manager. A call without one returns the
// defaults and leaves the read flag alone, so an early call does not fix the offsets at their
// defaults for good.
const ManagedNetworkLayouts& GetLayouts()
{
    static ManagedNetworkLayouts layouts;
    MonoManager* manager = MonoManagerInstanceIfExists();
    if (layouts.read || manager == nullptr)
        return layouts;
    // Set before the lookups, so a wrong or missing class is reported once and not again on each
    // message.
    layouts.read = true;
    const EngineClassCache& common = manager->GetCommonClasses();
    int timeStamp = FieldOffset(common.networkMessageInfo, "m_TimeStamp", true);
    int sender = FieldOffset(common.networkMessageInfo, "m_Sender", true);
    int viewID = FieldOffset(common.networkMessageInfo, "m_ViewID", true);
    // A missing class yields -1 for each offset and so lands here as well; the null test only
    // keeps the size query from being asked about it. The size matters because the buffers for
    // this struct are 24 bytes long.
    if (timeStamp != 0 || sender != 8 || viewID != 12 ||
        (common.networkMessageInfo != nullptr && mono_class_value_size(common.networkMessageInfo, nullptr) != 24))
        ErrorString(StringPrintf("NetworkMessageInfo has an unexpected layout (m_TimeStamp %d, m_Sender %d, "
                                 "m_ViewID %d); the network messages fill it at 0, 8 and 12",
                                 timeStamp, sender, viewID));
    // BitStream is handled as an object, not an unboxed value, so the offset keeps the header and
    // is added straight to the object pointer.
    layouts.bitStreamPtr = FieldOffset(common.bitStream, "m_Ptr", false);
    if (layouts.bitStreamPtr < 0)
        ErrorString("BitStream has no m_Ptr field; scripts cannot serialize network state");
    return layouts;
}

// The value types that travel, compared by class.
enum ValueKind
{
    // The answer for each class not listed below; both packing and unpacking refuse it.
    kValueUnsupported,
    kValuePlayer,
    kValueViewID,
    kValueVector3,
    kValueQuaternion,
    // Takes no bits in the stream: the sender leaves it out and the receiver fills it from what it
    // knows about the message.
    kValueMessageInfo,
};

// Compares class pointers, so a script struct with the same fields as Vector3 still counts as
// unsupported.
ValueKind KindOfValueClass(MonoClass* klass)
{
    const EngineClassCache& common = MonoManagerInstance().GetCommonClasses();
    // Must come before the comparisons: a class missing from the cache would be null too and would
    // match a null argument.
    if (klass == nullptr)
        return kValueUnsupported;
    if (klass == common.networkPlayer)
        return kValuePlayer;
    if (klass == common.networkViewID)
        return kValueViewID;
    if (klass == common.vector3)
        return kValueVector3;
    if (klass == common.quaternion)
        return kValueQuaternion;
    if (klass == common.networkMessageInfo)
        return kValueMessageInfo;
    return kValueUnsupported;
}

// Tests the element class only. Callers first make sure the type is MONO_TYPE_SZARRAY.
bool IsByteArrayType(MonoType* type)
{
    MonoClass* arrayClass = mono_class_from_mono_type(type);
    return arrayClass != nullptr && mono_class_get_element_class(arrayClass) == mono_get_byte_class();
}

// Mono allocates the name for the caller, so it is copied and then released with mono_free. A null
// type gives an empty string, which keeps the error messages printable.
std::string TypeName(MonoType* type)
{
    char* name = type != nullptr ? mono_type_get_name(type) : nullptr;
    std::string text = name != nullptr ? name : "";
    if (name != nullptr)
        mono_free(name);
    return text;
}

// Lists the declared parameters in order, without the instance. A method whose signature cannot be
// had gives an empty list and is then treated as one without parameters.
std::vector<MonoType*> ParameterTypes(MonoMethod* method)
{
    std::vector<MonoType*> types;
    MonoMethodSignature* signature = mono_method_signature(method);
    void* iterator = nullptr;
    while (signature != nullptr)
    {
        // Mono keeps its position in the iterator and returns null after the last parameter, which
        // ends the loop.
        MonoType* type = mono_signature_get_params(signature, &iterator);
        if (type == nullptr)
            break;
        types.push_back(type);
    }
    return types;
}

// The managed NetworkViewID: prefix, number, type as 32-bit words.
struct ManagedViewID
{
    int32_t levelPrefix;
    int32_t id;
    int32_t type;
};
// The words are copied as one block to offset 12 of the message info, where 12 + 12 reaches
// exactly the end of its 24 bytes.
static_assert(sizeof(ManagedViewID) == 12, "NetworkViewID crosses as three 32-bit words");

void ReportPackError(NetworkView& view, const std::string& message)
{
    ErrorStringObject(message, view.GetInstanceID());
}

// Checks each argument and, when write is set, puts it in the stream straight away. With write
// false it is a pure check, which PackRPCArguments uses for further scripts that have the same
// method. A false return can leave the arguments before the refused one in the stream.
bool PackRPCArgumentsForMethod(MonoMethod* method, BitStream& stream, MonoArray* args, NetworkView& view, bool write)
{
    const char* methodName = mono_method_get_name(method);
    std::vector<MonoType*> parameters = ParameterTypes(method);
    const int declared = int(parameters.size());
    const int supplied = ManagedArrayLengthOrZero(args);
    // One extra declared parameter passes for now, since it may be the trailing NetworkMessageInfo
    // that the caller does not supply. With one argument supplied, a method with two parameters
    // goes on to the loop and one with three is refused here.
    if (declared != supplied && declared != supplied + 1)
    {
        ReportPackError(view, StringPrintf("Sending RPC '%s' failed because the number of supplied parameters "
                                           "doesn't match the rpc declaration. Expected %d but got %d parameters.",
                                           methodName, declared, supplied));
        return false;
    }

    // The last argument sets the direction: false writes, while the receiving side passes true to
    // read.
    BitstreamPacker packer(stream, nullptr, nullptr, 0, false);
    for (int i = 0; i < declared; ++i)
    {
        MonoType* parameterType = parameters[size_t(i)];
        const int element = mono_type_get_type(parameterType);
        MonoClass* parameterClass = mono_class_from_mono_type(parameterType);
        // Reached only for the one extra parameter, which is also the last. It has to be handled
        // before the array access below, because the array has no element at this index.
        if (i == supplied)
        {
            if (element == MONO_TYPE_VALUETYPE && KindOfValueClass(parameterClass) == kValueMessageInfo)
                return true;
            ReportPackError(view, StringPrintf("Sending RPC '%s' failed because the number of supplied parameters "
                                               "doesn't match the RPC declaration. Expected %d but got %d parameters.",
                                               methodName, declared, supplied));
            return false;
        }

        MonoObject* argument = mono_array_get(args, MonoObject*, i);
        // Null has no class to compare and no form in the stream, so even a null string is
        // refused; an empty one is accepted.
        if (argument == nullptr)
        {
            ReportPackError(view, StringPrintf("Sending RPC failed because '%s' parameter %d was null", methodName, i));
            return false;
        }
        MonoClass* argumentClass = mono_object_get_class(argument);
        MonoType* argumentType = mono_class_get_type(argumentClass);
        // Nothing is converted. A long given for an int parameter fails on the element type; a
        // Quaternion given for a Vector3 has the same element type, MONO_TYPE_VALUETYPE, and fails
        // only on the class comparison.
        if (mono_type_get_type(argumentType) != element ||
            (element == MONO_TYPE_VALUETYPE && argumentClass != parameterClass))
        {
            ReportPackError(view, StringPrintf("Sending RPC failed because '%s' parameter %d didn't match the RPC "
                                               "declaration. Expected '%s' but got '%s'",
                                               methodName, i, TypeName(parameterType).c_str(),
                                               TypeName(argumentType).c_str()));
            return false;
        }

        // Only boxed values can be unboxed. Strings and arrays are references, so their cases use
        // the argument itself and leave this pointer alone.
        void* value = element == MONO_TYPE_VALUETYPE || element == MONO_TYPE_BOOLEAN || element == MONO_TYPE_I4 ||
                              element == MONO_TYPE_R4
                          ? mono_object_unbox(argument)
                          : nullptr;
        switch (element)
        {
            case MONO_TYPE_BOOLEAN:
            {
                bool flag = *static_cast<MonoBoolean*>(value) != 0;
                if (write)
                    packer.Serialize(flag);
                break;
            }
            case MONO_TYPE_I4:
            {
                int number = *static_cast<int32_t*>(value);
                if (write)
                    packer.Serialize(number);
                break;
            }
            case MONO_TYPE_R4:
            {
                float number = *static_cast<float*>(value);
                if (write)
                    packer.Serialize(number, 0.0f);
                break;
            }
            case MONO_TYPE_STRING:
            {
                std::string text = ManagedStringToStdString(reinterpret_cast<MonoString*>(argument));
                if (text.size() > BitStream::kMaxStringBytes)
                    ReportPackError(view, "Strings sent via RPC calls may not be larger than 4096 UTF8 characters");
                if (write)
                    packer.Serialize(text);
                break;
            }
            case MONO_TYPE_SZARRAY:
            {
                if (!IsByteArrayType(parameterType))
                {
                    ReportPackError(view, StringPrintf("Sending RPC failed because '%s' parameter %d (%s) is not "
                                                       "supported.",
                                                       methodName, i, TypeName(parameterType).c_str()));
                    return false;
                }
                MonoArray* bytes = reinterpret_cast<MonoArray*>(argument);
                int length = ManagedArrayLength(bytes);
                // The length goes first because the receiver needs it to create the array: three
                // bytes travel as the int 3 followed by the bytes. An empty array passes null, as
                // it has no element 0 to take the address of.
                if (write)
                {
                    packer.Serialize(length);
                    packer.Serialize(length != 0 ? mono_array_addr(bytes, char, 0) : nullptr, length);
                }
                break;
            }
            case MONO_TYPE_VALUETYPE:
            {
                ValueKind kind = KindOfValueClass(parameterClass);
                // A message info among the supplied arguments is refused, because it may only
                // stand as the extra last parameter handled at the top of the loop.
                if (kind == kValueUnsupported || kind == kValueMessageInfo)
                {
                    ReportPackError(view, StringPrintf("Sending RPC failed because '%s' parameter %d (%s) is not "
                                                       "supported.",
                                                       methodName, i, TypeName(parameterType).c_str()));
                    return false;
                }
                // Placed after the kind check, so that a checking pass still refuses an
                // unsupported struct.
                if (!write)
                    break;
                if (kind == kValuePlayer)
                {
                    // The managed NetworkPlayer is read as a single 32-bit index.
                    int index = *static_cast<int32_t*>(value);
                    packer.Serialize(index);
                }
                else if (kind == kValueViewID)
                {
                    const ManagedViewID* managed = static_cast<const ManagedViewID*>(value);
                    NetworkViewID id(uint32_t(managed->levelPrefix), uint32_t(managed->id), uint32_t(managed->type));
                    packer.Serialize(id);
                }
                else if (kind == kValueVector3)
                {
                    Vector3f v;
                    // Copied as raw floats, 12 bytes here and 16 for the quaternion below, so the
                    // native types need not share the managed layout beyond their leading floats.
                    std::memcpy(&v, value, sizeof(float) * 3);
                    packer.Serialize(v, 0.0f);
                }
                else
                {
                    Quaternionf q;
                    std::memcpy(&q, value, sizeof(float) * 4);
                    packer.Serialize(q, 0.0f);
                }
                break;
            }
            // Catches the other element types, such as long, double or a class reference.
            default:
                ReportPackError(view, StringPrintf("Sending RPC failed because '%s' parameter %d (%s) is not "
                                                   "supported.",
                                                   methodName, i, TypeName(parameterType).c_str()));
                return false;
        }
    }
    return true;
}

// Managed objects made for one call, held by GC handles: the argument block
// lives in memory the collector does not scan.
struct PinnedObjects
{
    // Releases the handles on each way out of the unpacking, early returns included, and after the
    // method has run.
    ~PinnedObjects()
    {
        for (uint32_t handle : handles)
            mono_gchandle_free(handle);
    }
    void Pin(MonoObject* object)
    {
        // Null is skipped, so callers may pass the result of an allocation before they test it.
        if (object != nullptr)
            handles.push_back(mono_gchandle_new(object, false));
    }
    std::vector<uint32_t> handles;
};

// Reads the arguments and invokes; false when a read failed, a type is not
// supported or the method threw.
bool UnpackAndInvokeRPCMethod(MonoBehaviour& behaviour, MonoMethod* method, BitStream& stream,
                              const NetworkMessageInfoData& info)
{
    // The local declaration alone decides what is read and in which order, since nothing this code
    // writes describes the types.
    std::vector<MonoType*> parameters = ParameterTypes(method);
    const size_t count = parameters.size();
    ScratchArena& arena = GetScratchArena();
    // Mono expects one pointer per parameter: the address of the data for a value type, the object
    // itself for a string or array. Without parameters the block stays null, which is why null
    // counts as a failure only when count is not zero.
    void** arguments = count != 0 ? static_cast<void**>(arena.Allocate(sizeof(void*) * count, alignof(void*)))
                                  : nullptr;
    if (count != 0 && arguments == nullptr)
        return false;
    PinnedObjects pinned;
    BitstreamPacker packer(stream, nullptr, nullptr, 0, true);
    bool supported = true;
    // Stops at the first failed read or unsupported type. The later entries of the argument block
    // are then never filled, so the test after the loop has to come before the invoke.
    for (size_t i = 0; i < count && supported && packer.IsOk(); ++i)
    {
        MonoType* type = parameters[i];
        const int element = mono_type_get_type(type);
        switch (element)
        {
            case MONO_TYPE_BOOLEAN:
            {
                bool flag = false;
                packer.Serialize(flag);
                // The block stores an address that must still be valid at the invoke, so the value
                // moves from the local, which ends with this case, to arena memory. The int and
                // float cases do the same.
                MonoBoolean* slot = static_cast<MonoBoolean*>(arena.Allocate(sizeof(MonoBoolean), 4));
                if (slot == nullptr)
                    return false;
                *slot = flag ? 1 : 0;
                arguments[i] = slot;
                break;
            }
            case MONO_TYPE_I4:
            {
                int32_t* slot = static_cast<int32_t*>(arena.Allocate(sizeof(int32_t), 4));
                if (slot == nullptr)
                    return false;
                int number = 0;
                packer.Serialize(number);
                *slot = number;
                arguments[i] = slot;
                break;
            }
            case MONO_TYPE_R4:
            {
                float* slot = static_cast<float*>(arena.Allocate(sizeof(float), 4));
                if (slot == nullptr)
                    return false;
                float number = 0.0f;
                packer.Serialize(number, 0.0f);
                *slot = number;
                arguments[i] = slot;
                break;
            }
            case MONO_TYPE_STRING:
            {
                std::string text;
                packer.Serialize(text);
                // No managed string is made from a failed read. A good one is held at once,
                // because creating a later argument may start a collection.
                MonoString* managed = packer.IsOk() ? StdStringToManagedString(text) : nullptr;
                pinned.Pin(reinterpret_cast<MonoObject*>(managed));
                arguments[i] = managed;
                break;
            }
            case MONO_TYPE_SZARRAY:
            {
                if (!IsByteArrayType(type))
                {
                    supported = false;
                    break;
                }
                int length = 0;
                // The unread bits are counted after the length itself has been read. With 40 bits
                // left, a length of 5 passes and 6 is refused.
                packer.Serialize(length);
                // The length comes from the peer: only bytes present are allocated.
                if (!packer.IsOk() || length < 0 || size_t(length) > stream.GetNumberOfUnreadBits() / 8)
                {
                    supported = false;
                    break;
                }
                MonoArray* bytes = mono_array_new(mono_domain_get(), mono_get_byte_class(), uintptr_t(length));
                pinned.Pin(reinterpret_cast<MonoObject*>(bytes));
                if (bytes == nullptr)
                    return false;
                packer.Serialize(length != 0 ? mono_array_addr(bytes, char, 0) : nullptr, length);
                arguments[i] = bytes;
                break;
            }
            case MONO_TYPE_VALUETYPE:
            {
                // Unlike the sender, this side accepts a message info. It reads no bits for it and
                // fills the slot from the info of the arriving message.
                ValueKind kind = KindOfValueClass(mono_class_from_mono_type(type));
                if (kind == kValueUnsupported)
                {
                    supported = false;
                    break;
                }
                // One slot size serves each kind: 4 bytes for a player, 12 for a view ID or
                // vector, 16 for a quaternion and 24 for the message info, whose double needs the
                // alignment of 8.
                void* slot = arena.Allocate(24, 8);
                if (slot == nullptr)
                    return false;
                std::memset(slot, 0, 24);
                if (kind == kValuePlayer)
                {
                    int index = 0;
                    packer.Serialize(index);
                    *static_cast<int32_t*>(slot) = index;
                }
                else if (kind == kValueViewID)
                {
                    NetworkViewID id;
                    packer.Serialize(id);
                    ManagedViewID* managed = static_cast<ManagedViewID*>(slot);
                    managed->levelPrefix = int32_t(id.GetLevelPrefix());
                    managed->id = int32_t(id.GetIDNumber());
                    managed->type = int32_t(id.GetType());
                }
                else if (kind == kValueVector3)
                {
                    Vector3f v;
                    packer.Serialize(v, 0.0f);
                    std::memcpy(slot, &v, sizeof(float) * 3);
                }
                else if (kind == kValueQuaternion)
                {
                    Quaternionf q;
                    packer.Serialize(q, 0.0f);
                    std::memcpy(slot, &q, sizeof(float) * 4);
                }
                else
                    WriteManagedMessageInfo(slot, info);
                arguments[i] = slot;
                break;
            }
            default:
                supported = false;
                break;
        }
    }

    // A type that cannot travel, a bad array length and a stream that ran out all end in this one
    // message, and the script method is not called.
    if (!supported || !packer.IsOk())
    {
        MonoClass* klass = mono_method_get_class(method);
        ErrorStringObject(StringPrintf("Failed to invoke arriving RPC method because the parameters didn't match the "
                                       "function declaration. '%s' of '%s'.",
                                       mono_method_get_name(method), klass != nullptr ? mono_class_get_name(klass) : ""),
                          behaviour.GetInstanceID());
        return false;
    }

    MonoObject* instance = behaviour.GetInstance();
    if (instance == nullptr)
        return false;
    MonoObject* exception = nullptr;
    // With the exception slot passed, a throw in the script comes back as an object, to be logged
    // and turned into false, instead of unwinding through native code.
    MonoObject* result = mono_runtime_invoke(method, instance, arguments, &exception);
    if (exception != nullptr)
    {
        LogManagedException(exception, behaviour.GetInstanceID());
        return false;
    }
    // The script may have destroyed its own behaviour during the call, so that is checked before
    // the behaviour is used again. A returned enumerator is run as a coroutine, which lets an RPC
    // method be one.
    if (result != nullptr && behaviour.IsInstanceAlive())
        behaviour.StartCoroutineIfEnumerator(method, result);
    return true;
}

// The script component at index i of the game object, or null.
Component* ScriptAt(GameObject& gameObject, int i)
{
    // Compares for the exact class ID. The index is not checked here; both callers stay below
    // ComponentCount.
    return gameObject.GetComponentClassIDAt(i) == MonoBehaviour::kClassID ? gameObject.GetComponentPtrAtIndex(i)
                                                                          : nullptr;
}

MonoBehaviour* AsScript(Component& component)
{
    return Object::IsDerivedFrom(&component, MonoBehaviour::kClassID) ? static_cast<MonoBehaviour*>(&component) : nullptr;
}
} // namespace

// Returns 1 with the method set, 0 when the script has no such method, and -1 after reporting an
// error. Callers pass over a script on 0 but give up on the whole game object on -1. The method
// pointer stays null unless the result is 1.
int FindRPCMethod(Component& script, const char* name, NetworkView& view, MonoMethod** method)
{
    *method = nullptr;
    MonoBehaviour* behaviour = AsScript(script);
    if (behaviour == nullptr)
    {
        ErrorStringObject("RPC call failed because the observed object is not a script.", view.GetInstanceID());
        return -1;
    }
    // Without an instance it cannot be told whether the script has the method, so this is an error
    // and not a 0. One script that failed to load therefore stops the RPC for the game object once
    // the scan reaches it.
    if (!behaviour->HasInstance())
    {
        ErrorStringObject(StringPrintf("RPC call failed because the script couldn't be loaded. The function was '%s'.",
                                       name),
                          view.GetInstanceID());
        return -1;
    }
    MonoMethod* found = behaviour->FindMethodByName(name);
    if (found == nullptr)
        return 0;
    MonoClass* rpcAttribute = MonoManagerInstance().GetCommonClasses().rpc;
    // Null when the method carries no attributes at all, which counts as lacking the RPC
    // attribute. The info is freed before the result is tested, so both ways out release it.
    MonoCustomAttrInfo* attributes = mono_custom_attrs_from_method(found);
    bool hasAttribute = attributes != nullptr && rpcAttribute != nullptr &&
                        mono_custom_attrs_has_attr(attributes, rpcAttribute);
    if (attributes != nullptr)
        mono_custom_attrs_free(attributes);
    // Having the right name is not enough: a method can be reached by RPC only if its script marks
    // it. The check runs on the sending and on the receiving peer.
    if (!hasAttribute)
    {
        ErrorStringObject(StringPrintf("RPC call failed because the function '%s' in '%s' does not have the RPC "
                                       "attribute. You need to add the RPC attribute in front of the function "
                                       "declaration",
                                       name, behaviour->GetScriptClassName().c_str()),
                          view.GetInstanceID());
        return -1;
    }
    *method = found;
    return 1;
}

// Goes through all scripts of the game object, because more than one may declare the method, and
// each declaration has to accept the arguments. An error in a later script fails the call although
// the first has already written its bits.
bool PackRPCArguments(GameObject& gameObject, const char* name, BitStream& stream, MonoArray* args,
                      NetworkView& view)
{
    bool packed = false;
    for (int i = 0; i < gameObject.ComponentCount(); ++i)
    {
        Component* script = ScriptAt(gameObject, i);
        if (script == nullptr)
            continue;
        MonoMethod* method = nullptr;
        int found = FindRPCMethod(*script, name, view, &method);
        if (found == 0)
            continue;
        if (found < 0)
            return false;
        // Only the first match writes. If two scripts declare the method with one int, the stream
        // gets one int and the second script is merely checked.
        if (!PackRPCArgumentsForMethod(method, stream, args, view, !packed))
            return false;
        packed = true;
    }
    // Reached with packed still false only when no script has the method; the other failures have
    // returned after their own message.
    if (!packed)
        ErrorStringObject(StringPrintf("RPC call failed because the function '%s' does not exist in the any script "
                                       "attached to'%s'",
                                       name, gameObject.GetName()),
                          view.GetInstanceID());
    return packed;
}

// Tries the scripts in component order and stops after the first call that succeeds. A script
// whose arguments do not fit, or whose method throws, leaves the turn to the next one with that
// method.
void InvokeRPC(GameObject& gameObject, const char* name, BitStream& stream, const SystemAddress& sender,
               const NetworkViewID& viewID, uint64_t timestampMs, NetworkView& view)
{
    NetworkMessageInfoData info;
    // Scripts get seconds: 1500 ms becomes 1.5.
    info.timestamp = double(timestampMs) / 1000.0;
    info.sender = SenderPlayerIndex(sender);
    info.viewID = viewID;
    // The arguments may begin in the middle of the stream, so their position is kept for each
    // attempt to start from.
    const size_t start = stream.GetReadOffset();
    bool found = false;
    // The game object may lose components while scripts run: index by index.
    for (int i = 0; i < gameObject.ComponentCount(); ++i)
    {
        Component* script = ScriptAt(gameObject, i);
        if (script == nullptr)
            continue;
        MonoMethod* method = nullptr;
        int result = FindRPCMethod(*script, name, view, &method);
        if (result == 0)
            continue;
        if (result < 0)
            return;
        // Set before the attempt, so a method that exists but fails does not also bring up the
        // message that it is missing.
        found = true;
        // An earlier attempt may have read any number of bits. Resetting goes to the very start of
        // the stream, and the skip returns to the arguments: with a start of 40, reading begins
        // again at bit 40.
        stream.ResetReadPointer();
        stream.SkipBits(start);
        // The cast holds because FindRPCMethod returns 1 only for a component it has itself
        // recognised as a MonoBehaviour.
        if (UnpackAndInvokeRPCMethod(*static_cast<MonoBehaviour*>(script), method, stream, info))
            return;
    }
    if (!found)
        ErrorStringObject(StringPrintf("RPC call failed because the function '%s' does not exist in any script "
                                       "attached to'%s'",
                                       name, gameObject.GetName()),
                          view.GetInstanceID());
}

// The destination must have room for 24 bytes: the time goes to bytes 0 to 7, the sender to 8 to
// 11 and the view ID to 12 to 23. Copying bytewise puts no alignment demand on the pointer itself.
void WriteManagedMessageInfo(void* destination, const NetworkMessageInfoData& info)
{
    const ManagedNetworkLayouts& layouts = GetLayouts();
    uint8_t* bytes = static_cast<uint8_t*>(destination);
    std::memset(bytes, 0, 24);
    std::memcpy(bytes + layouts.infoTimeStamp, &info.timestamp, sizeof(double));
    int32_t sender = info.sender;
    std::memcpy(bytes + layouts.infoSender, &sender, sizeof(sender));
    ManagedViewID id = {int32_t(info.viewID.GetLevelPrefix()), int32_t(info.viewID.GetIDNumber()),
                        int32_t(info.viewID.GetType())};
    std::memcpy(bytes + layouts.infoViewID, &id, sizeof(id));
}

// Returns the native packer lent to a managed BitStream. The result is null for a null stream,
// when the m_Ptr field was not found, and for a stream whose serialize call has ended, so callers
// must test it. The packer still belongs to whoever started that call.
BitstreamPacker* GetBitStreamPacker(MonoObject* bitStream)
{
    const ManagedNetworkLayouts& layouts = GetLayouts();
    if (bitStream == nullptr || layouts.bitStreamPtr < 0)
        return nullptr;
    BitstreamPacker* packer = nullptr;
    std::memcpy(&packer, reinterpret_cast<uint8_t*>(bitStream) + layouts.bitStreamPtr, sizeof(packer));
    return packer;
}

namespace
{
// Stores the pointer itself, not the packer, and does nothing in the cases where
// GetBitStreamPacker returns null for lack of a stream or field.
void SetBitStreamPacker(MonoObject* bitStream, BitstreamPacker* packer)
{
    const ManagedNetworkLayouts& layouts = GetLayouts();
    if (bitStream != nullptr && layouts.bitStreamPtr >= 0)
        std::memcpy(reinterpret_cast<uint8_t*>(bitStream) + layouts.bitStreamPtr, &packer, sizeof(packer));
}
} // namespace

// The method must take a NetworkMessageInfo as its only parameter; the signature is not checked
// here. A null method or a missing instance makes the call do nothing.
void InvokeWithMessageInfo(MonoBehaviour& behaviour, MonoMethod* method, const NetworkMessageInfoData& info)
{
    MonoObject* instance = behaviour.GetInstance();
    if (method == nullptr || instance == nullptr)
        return;
    // Stack memory is enough, as the invoke returns before this function does. The alignment suits
    // the double at offset 0.
    alignas(8) uint8_t managedInfo[24];
    WriteManagedMessageInfo(managedInfo, info);
    void* arguments[1] = {managedInfo};
    MonoObject* exception = nullptr;
    MonoObject* result = mono_runtime_invoke(method, instance, arguments, &exception);
    if (exception != nullptr)
        LogManagedException(exception, behaviour.GetInstanceID());
    else if (result != nullptr && behaviour.IsInstanceAlive())
        behaviour.StartCoroutineIfEnumerator(method, result);
}

// Runs a script method that takes a BitStream and a NetworkMessageInfo, with the stream bound to
// the given packer, whose direction decides whether the script reads or writes. The signature is
// not checked, and the method's result is ignored, so a returned enumerator is not started.
void InvokeSerializeNetworkView(MonoBehaviour& behaviour, MonoMethod* method, BitstreamPacker& packer,
                                const NetworkMessageInfoData& info)
{
    MonoObject* instance = behaviour.GetInstance();
    MonoClass* bitStreamClass = MonoManagerInstance().GetCommonClasses().bitStream;
    if (method == nullptr || instance == nullptr || bitStreamClass == nullptr)
        return;
    MonoObject* stream = mono_object_new(mono_domain_get(), bitStreamClass);
    if (stream == nullptr)
        return;
    // Keeps the stream object alive until its pointer has been cleared after the call, whatever
    // the script does with its own reference.
    uint32_t handle = mono_gchandle_new(stream, false);
    SetBitStreamPacker(stream, &packer);
    alignas(8) uint8_t managedInfo[24];
    WriteManagedMessageInfo(managedInfo, info);
    void* arguments[2] = {stream, managedInfo};
    MonoObject* exception = nullptr;
    // A throw comes back through the exception slot, so the clearing and the handle release below
    // run in that case too; the logging waits until they are done.
    mono_runtime_invoke(method, instance, arguments, &exception);
    // A script that kept the stream finds it empty from now on.
    SetBitStreamPacker(stream, nullptr);
    mono_gchandle_free(handle);
    if (exception != nullptr)
        LogManagedException(exception, behaviour.GetInstanceID());
}

// Gives -1 when there is no network manager to look the address up in.
int SenderPlayerIndex(const SystemAddress& sender)
{
    NetworkManager* manager = GetNetworkManagerPtr();
    return manager != nullptr ? manager->GetPlayerIDFromAddress(sender) : -1;
}
