/*
 * Connects native engine objects and managed objects in both directions and converts the strings,
 * arrays and exceptions that pass between them. A native Object keeps a reference to its managed
 * wrapper, and the wrapper holds the native pointer and instance ID at the offsets in
 * gWrapperLayout, which UpdateManagedWrapperLayout has to set from the loaded class before
 * wrappers are used if the defaults don't match. New wrappers go through BindNewManagedWrapper,
 * which settles races under the object ID lock; plain native records use a GC handle stored in
 * their first four bytes instead. Managed calls return their exception through an out-slot, and
 * LogManagedException turns it into a log entry with message, traces, file and line.
 */
#include "Runtime/Mono/MonoObjectBridge.h"

#include <cstdio>
#include <cstring>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/Threads/MainThread.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// Object header of two pointers, then m_InstanceID, then (aligned) the pointer.
ManagedWrapperLayout gWrapperLayout = {16, 24};

// Compared with Object::ClassID() in GetOrCreateManagedObject to keep script components from
// getting a plain wrapper.
enum { kScriptComponentClassID = 114 };

// A thread with no current domain gets the root domain, so strings, arrays and objects can be
// created from it too.
MonoDomain* CurrentDomain()
{
    MonoDomain* domain = mono_domain_get();
    return domain != nullptr ? domain : GetRootManagedDomain();
}

// Mono's field offsets for reference types count from the start of the object, header included, so
// the offset is added to the object pointer as it is.
char* FieldAddress(MonoObject* object, int offset)
{
    return reinterpret_cast<char*>(object) + offset;
}
}

const ManagedWrapperLayout& GetManagedWrapperLayout()
{
    return gWrapperLayout;
}

// Both fields are looked up before either offset is written, so a failure leaves the previous
// layout whole. A null class returns false without a message; a class lacking a field also logs an
// error.
bool UpdateManagedWrapperLayout(MonoClass* objectClass)
{
    if (objectClass == nullptr)
        return false;
    MonoClassField* instanceID = mono_class_get_field_from_name(objectClass, "m_InstanceID");
    MonoClassField* cachedPtr = mono_class_get_field_from_name(objectClass, "m_CachedNativePtr");
    if (instanceID == nullptr || cachedPtr == nullptr)
    {
        ErrorString("NivexEngine.Object lacks m_InstanceID or m_CachedNativePtr; engine objects cannot be wrapped");
        return false;
    }
    gWrapperLayout.instanceIDOffset = int(mono_field_get_offset(instanceID));
    gWrapperLayout.cachedNativePtrOffset = int(mono_field_get_offset(cachedPtr));
    return true;
}

// Reads straight from the object's memory, so the wrapper must be non-null and its class must
// carry the fields of gWrapperLayout.
int GetWrapperInstanceID(MonoObject* wrapper)
{
    int id;
    std::memcpy(&id, FieldAddress(wrapper, gWrapperLayout.instanceIDOffset), sizeof(id));
    return id;
}

void* GetWrapperCachedNativePointer(MonoObject* wrapper)
{
    void* native;
    std::memcpy(&native, FieldAddress(wrapper, gWrapperLayout.cachedNativePtrOffset), sizeof(native));
    return native;
}

// The pointer must have been an Object* before it became void*, because
// NativeObjectFromManagedIfExists casts it straight back to Object*. Passing null for native makes
// later lookups fall back to the instance ID.
void SetWrapperCachedNativePointer(MonoObject* wrapper, void* native)
{
    if (wrapper != nullptr)
        std::memcpy(FieldAddress(wrapper, gWrapperLayout.cachedNativePtrOffset), &native, sizeof(native));
}

// ---------------------------------------------------------------------------
// Wrappers

MonoObject* GetOrCreateManagedObject(Object* object)
{
    if (object == nullptr)
        return nullptr;
    // Quick check without the lock; BindNewManagedWrapper repeats it under the lock before it
    // attaches anything.
    if (object->GetManagedObject() != nullptr)
        return static_cast<MonoObject*>(object->GetManagedObject());
    // A script component's wrapper is its script instance, made by the component.
    if (object->ClassID() == kScriptComponentClassID)
        return nullptr;
    // With no manager, or no vtable for the class ID, the object has no managed face and the
    // result is null, so callers must be ready for null even when the native object exists.
    MonoManager* manager = MonoManagerInstanceIfExists();
    MonoVTable* vtable = manager != nullptr ? manager->GetManagedVTableForClassID(object->ClassID()) : nullptr;
    if (vtable == nullptr)
        return nullptr;
    // Allocates without running a constructor; the two fields that tie the wrapper to its object
    // are filled in by BindNewManagedWrapper.
    MonoObject* wrapper = mono_object_new_specific(vtable);
    if (wrapper == nullptr)
        return nullptr;
    return BindNewManagedWrapper(wrapper, object);
}

// Callers must go on with the returned object, not the one they passed in: if the native object
// already has a wrapper, that one comes back and newWrapper stays unbound.
MonoObject* BindNewManagedWrapper(MonoObject* newWrapper, Object* object)
{
    if (newWrapper == nullptr || object == nullptr)
        return nullptr;
    ObjectIDMapLock lock;
    // Another thread may have bound one meanwhile; the new object is left to the collector.
    if (object->GetManagedObject() != nullptr)
        return static_cast<MonoObject*>(object->GetManagedObject());
    SetWrapperCachedNativePointer(newWrapper, object);
    int instanceID = object->GetInstanceID();
    std::memcpy(FieldAddress(newWrapper, gWrapperLayout.instanceIDOffset), &instanceID, sizeof(instanceID));
    // Attached last, because GetOrCreateManagedObject reads the attached wrapper without the lock
    // and hands it out at once; attached earlier, it could be seen with its pointer and instance
    // ID still unset.
    object->AttachManagedObject(newWrapper);
    return newWrapper;
}

// Instance ID 0 stands for no object and gives null. Off the loading thread the ID is simply
// dereferenced; on it, the loaded objects are searched first and the thread-safe lookup is used
// when that finds nothing.
MonoObject* ManagedObjectForInstanceID(int instanceID, bool fromLoadingThread)
{
    if (instanceID == 0)
        return nullptr;
    if (!fromLoadingThread)
        return GetOrCreateManagedObject(DereferenceInstanceID(instanceID));

    {
        // Held until the wrapper is made, not just for the lookup. BindNewManagedWrapper takes the
        // same lock again beneath this one, so the lock has to be re-entrant. The scope ends
        // before InstanceIDToObjectThreadSafe, which is called without it.
        ObjectIDMapLock lock;
        Object* loaded = InstanceIDToObjectIfLoadedLocked(instanceID);
        if (loaded != nullptr)
            return GetOrCreateManagedObject(loaded);
    }
    return GetOrCreateManagedObject(InstanceIDToObjectThreadSafe(instanceID));
}

namespace
{
// The instance field that comes first in the object, inherited ones
// included (a wrapper class may take its pointer field from its base).
MonoClassField* FirstInstanceField(MonoClass* klass)
{
    // Compares offsets across the whole parent chain, since the order in which fields are listed
    // doesn't decide. With a base field at offset 16 and a derived one at 24, the derived field is
    // found first and then replaced by the base field. The result is null when the chain has no
    // instance field.
    MonoClassField* first = nullptr;
    for (MonoClass* c = klass; c != nullptr; c = mono_class_get_parent(c))
    {
        void* iter = nullptr;
        for (MonoClassField* field = mono_class_get_fields(c, &iter); field != nullptr;
             field = mono_class_get_fields(c, &iter))
        {
            // A static field's offset is not a position inside the object, so it must not take
            // part in the comparison.
            if ((mono_field_get_flags(field) & MONO_FIELD_ATTR_STATIC) != 0)
                continue;
            if (first == nullptr || mono_field_get_offset(field) < mono_field_get_offset(first))
                first = field;
        }
    }
    return first;
}
} // namespace

// The record must begin with a 32-bit GC handle, where zero means no wrapper yet. The wrapper in
// turn stores the record's address in its first instance field, so the record must stay at that
// address until ReleaseManagedWrapperByHandle has run.
MonoObject* GetOrCreateManagedWrapperByHandle(void* record, MonoClass* klass)
{
    if (record == nullptr || klass == nullptr)
        return nullptr;
    uint32_t handle;
    std::memcpy(&handle, record, sizeof(handle));
    if (handle != 0)
    {
        MonoObject* target = mono_gchandle_get_target(handle);
        if (target != nullptr)
            return target;
        // The handle is there but its target is gone: it is freed and zeroed in the record before
        // a new wrapper is made, so an early return below leaves no stale handle behind.
        mono_gchandle_free(handle);
        handle = 0;
        std::memcpy(record, &handle, sizeof(handle));
    }

    MonoObject* wrapper = NewManagedObjectOfClass(klass);
    if (wrapper == nullptr)
        return nullptr;
    // Checked before the handle is created, so on failure the record still holds zero and the new
    // object is left to the collector.
    MonoClassField* firstField = FirstInstanceField(klass);
    if (firstField == nullptr)
    {
        ErrorString(std::string("Managed class ") + mono_class_get_name(klass) + " has no field for its native record");
        return nullptr;
    }
    // The second argument asks for a pinned handle: the wrapper is neither moved nor collected
    // until the handle is freed, even if managed code drops its references to it.
    handle = mono_gchandle_new(wrapper, 1);
    std::memcpy(record, &handle, sizeof(handle));
    // Copies the address held in record, not the bytes it points to.
    std::memcpy(FieldAddress(wrapper, int(mono_field_get_offset(firstField))), &record, sizeof(record));
    return wrapper;
}

// Counterpart of GetOrCreateManagedWrapperByHandle, to be called while the record's memory is
// still valid. The record must be non-null. A second call finds a zero handle and does nothing.
void ReleaseManagedWrapperByHandle(void* record)
{
    uint32_t handle;
    std::memcpy(&handle, record, sizeof(handle));
    if (handle == 0)
        return;
    if (MonoObject* wrapper = mono_gchandle_get_target(handle))
    {
        // The wrapper's first instance field holds the record's address.
        if (MonoClassField* field = FirstInstanceField(mono_object_get_class(wrapper)))
        {
            // Managed code may keep the wrapper after the record is gone; clearing the field
            // leaves it with a null pointer instead of a dangling one.
            void* none = nullptr;
            std::memcpy(FieldAddress(wrapper, int(mono_field_get_offset(field))), &none, sizeof(none));
        }
    }
    mono_gchandle_free(handle);
    handle = 0;
    std::memcpy(record, &handle, sizeof(handle));
}

// ---------------------------------------------------------------------------
// Managed to native

Object* NativeObjectFromManagedIfExists(MonoObject* wrapper)
{
    if (wrapper == nullptr)
        return nullptr;
    // A cached pointer is returned without further checks, so it has to be cleared before the
    // native object goes away.
    void* cached = GetWrapperCachedNativePointer(wrapper);
    if (cached != nullptr)
        return static_cast<Object*>(cached);
    // Unloaded persistent objects load again here; destroyed ones no longer resolve.
    return DereferenceInstanceID(GetWrapperInstanceID(wrapper));
}

// Null is still returned after the exception is recorded, so the caller has to stop on null by
// itself.
Object* NativeObjectFromManagedOrRecord(MonoObject* wrapper)
{
    Object* object = NativeObjectFromManagedIfExists(wrapper);
    if (object == nullptr)
        RecordNullReferenceException();
    return object;
}

// A wrapper whose native object no longer resolves counts as null: compared with a null reference
// it is equal, compared with a live object it is not. Two live wrappers are equal when their
// instance IDs match. The lookups can load unloaded objects as a side effect.
bool CompareBaseObjects(MonoObject* lhs, MonoObject* rhs)
{
    bool lhsNull = NativeObjectFromManagedIfExists(lhs) == nullptr;
    bool rhsNull = NativeObjectFromManagedIfExists(rhs) == nullptr;
    if (lhsNull || rhsNull)
        return lhsNull && rhsNull;
    // Both wrappers are known to be non-null here, which GetWrapperInstanceID requires.
    return GetWrapperInstanceID(lhs) == GetWrapperInstanceID(rhs);
}

// ---------------------------------------------------------------------------
// Strings

MonoString* CStringToManagedString(const char* text)
{
    // Null text and text the runtime rejects both become an empty managed string, so callers don't
    // have to tell those cases apart.
    MonoDomain* domain = CurrentDomain();
    MonoString* result = text != nullptr ? mono_string_new(domain, text) : nullptr;
    // The runtime gives null for text that is not valid UTF-8.
    return result != nullptr ? result : mono_string_new(domain, "");
}

MonoString* StdStringToManagedString(const std::string& text)
{
    return CStringToManagedString(text.c_str());
}

MonoString* ManagedStringFromBuffer(const char* bytes, size_t length)
{
    if (bytes == nullptr)
        return CStringToManagedString(nullptr);
    // The buffer needs no terminator of its own, hence the copy. An embedded zero byte still ends
    // the text: the four bytes 'a', 'b', 0, 'c' give "ab".
    std::string terminated(bytes, length);
    return CStringToManagedString(terminated.c_str());
}

// Short strings made only of ASCII are narrowed on the stack, without the runtime allocating a
// UTF-8 buffer. One unit of 128 or more, or a longer string, sends the whole text through the
// runtime's conversion. Null becomes an empty string.
std::string ManagedStringToStdString(MonoString* text)
{
    if (text == nullptr)
        return std::string();
    int length = mono_string_length(text);
    const mono_unichar2* units = mono_string_chars(text);
    if (length <= kManagedStringFastPathLength)
    {
        char narrow[kManagedStringFastPathLength];
        bool ascii = true;
        for (int i = 0; i < length; ++i)
        {
            // Units below 128 have the same single byte in UTF-8; from 128 on a character takes
            // several bytes, as U+00E9 takes two, so a plain cast would corrupt it.
            if (units[i] >= 128)
            {
                ascii = false;
                break;
            }
            narrow[i] = char(units[i]);
        }
        if (ascii)
            return std::string(narrow, size_t(length));
    }
    char* utf8 = mono_string_to_utf8(text);
    if (utf8 == nullptr)
        return std::string();
    std::string result(utf8);
    // The runtime allocated this buffer, so it is released with mono_free once its text has been
    // copied.
    mono_free(utf8);
    return result;
}

// ---------------------------------------------------------------------------
// Arrays

int ManagedArrayLength(MonoArray* array)
{
    // The array must be non-null; ManagedArrayLengthOrZero is the variant that accepts null.
    return int(mono_array_length(array));
}

int ManagedArrayLengthOrZero(MonoArray* array)
{
    return array != nullptr ? ManagedArrayLength(array) : 0;
}

// Copies raw bytes, so it suits value-type elements whose native layout equals the managed one.
// References need SetManagedArrayReference, as a plain copy would bypass the write barrier. A null
// source or negative count gives an empty array, a null class gives null.
MonoArray* CreateManagedArrayFromBuffer(const void* source, int count, MonoClass* elementClass)
{
    if (elementClass == nullptr)
        return nullptr;
    if (source == nullptr || count < 0)
        count = 0;
    MonoArray* array = mono_array_new(CurrentDomain(), elementClass, uintptr_t(count));
    if (array == nullptr || count == 0)
        return array;
    // The element size comes from the array's class and is also the stride expected in source:
    // three elements of 12 bytes copy 36 bytes.
    int elementSize = mono_array_element_size(mono_object_get_class(reinterpret_cast<MonoObject*>(array)));
    std::memcpy(mono_array_addr_with_size(array, elementSize, 0), source, size_t(count) * size_t(elementSize));
    return array;
}

// The elements start out null. A negative count gives an empty array.
MonoArray* NewManagedReferenceArray(MonoClass* elementClass, int count)
{
    if (elementClass == nullptr)
        return nullptr;
    return mono_array_new(CurrentDomain(), elementClass, uintptr_t(count < 0 ? 0 : count));
}

void SetManagedArrayReference(MonoArray* array, int index, MonoObject* element)
{
    // Through the collector's write barrier.
    mono_array_setref(array, uintptr_t(index), element);
}

MonoObject* GetManagedArrayReference(MonoArray* array, int index)
{
    return mono_array_get(array, MonoObject*, uintptr_t(index));
}

MonoObject* NewManagedObjectOfClassForArray(MonoClass* elementClass)
{
    return elementClass != nullptr ? mono_object_new(CurrentDomain(), elementClass) : nullptr;
}

// The array keeps one slot for each ID: an ID that yields no managed object leaves null at its
// index, so positions match the input. The result is null when the class ID has no managed class.
MonoArray* ManagedObjectArrayFromInstanceIDs(const int* instanceIDs, int count, int classID)
{
    MonoManager* manager = MonoManagerInstanceIfExists();
    MonoClass* klass = manager != nullptr ? manager->GetManagedClassForClassID(classID) : nullptr;
    MonoArray* array = NewManagedReferenceArray(klass, count);
    if (array == nullptr)
        return nullptr;
    // ManagedObjectForInstanceID is told this is not the loading thread, so it must not be called
    // from there.
    for (int i = 0; i < count; ++i)
        SetManagedArrayReference(array, i, ManagedObjectForInstanceID(instanceIDs[i], false));
    return array;
}

// ---------------------------------------------------------------------------
// Classes and values

MonoClass* ClassFromReflectionType(MonoReflectionType* type)
{
    if (type == nullptr)
        return nullptr;
    return mono_class_from_mono_type(mono_reflection_type_get_type(type));
}

// Walks up from the class to the nearest NivexEngine class that the native side knows by name. A
// project class deriving from MonoBehaviour is skipped for its namespace, then its parent supplies
// the ID. An engine class without a native counterpart is passed over the same way; -1 means the
// chain ran out.
int EngineClassIDForManagedClass(MonoClass* klass)
{
    for (; klass != nullptr; klass = mono_class_get_parent(klass))
    {
        if (std::strcmp(mono_class_get_namespace(klass), "NivexEngine") != 0)
            continue;
        const char* name = mono_class_get_name(klass);
        // Scriptable objects live in script components on the native side.
        if (std::strcmp(name, "ScriptableObject") == 0)
            name = "MonoBehaviour";
        int classID = Object::ClassIDForName(name);
        if (classID != -1)
            return classID;
    }
    return -1;
}

// The class must be exactly System.Boolean before the value is unboxed; a boxed integer 1
// therefore counts as false, as does null.
bool IsManagedBooleanTrue(MonoObject* value)
{
    if (value == nullptr || mono_object_get_class(value) != mono_get_boolean_class())
        return false;
    // System.Boolean is one byte.
    return *static_cast<unsigned char*>(mono_object_unbox(value)) != 0;
}

// ---------------------------------------------------------------------------
// Construction

void InvokeDefaultConstructor(MonoObject* object, MonoObject** exceptionOut)
{
    if (exceptionOut != nullptr)
        *exceptionOut = nullptr;
    if (object == nullptr)
        return;
    MonoClass* klass = mono_object_get_class(object);
    void* iter = nullptr;
    // Lists the class's own methods, not those of its parents. If it declares no parameterless
    // constructor, the object is left as allocated and no error is raised.
    for (MonoMethod* method = mono_class_get_methods(klass, &iter); method != nullptr;
         method = mono_class_get_methods(klass, &iter))
    {
        if (std::strcmp(mono_method_get_name(method), ".ctor") != 0)
            continue;
        if (mono_signature_get_param_count(mono_method_signature(method)) != 0)
            continue;
        mono_runtime_invoke(method, object, nullptr, exceptionOut);
        return;
    }
}

// The exception is logged and not passed on, so the caller can't tell from here whether
// construction succeeded.
void InvokeDefaultConstructorLogged(MonoObject* object)
{
    MonoObject* exception = nullptr;
    InvokeDefaultConstructor(object, &exception);
    if (exception != nullptr)
        LogManagedException(exception, 0);
}

namespace
{
// The entry points' C shapes: the instance, then the exception out-slot.
typedef void (*VoidEntryPoint)(MonoObject* instance, MonoException** exception);
// The C call returns the boolean itself, where mono_runtime_invoke would return a boxed object.
typedef MonoBoolean (*BoolEntryPoint)(MonoObject* instance, MonoException** exception);
typedef MonoObject* (*ObjectEntryPoint)(MonoObject* instance, MonoException** exception);

MonoType* ReturnTypeOf(MonoMethod* method)
{
    MonoMethodSignature* signature = mono_method_signature(method);
    return signature != nullptr ? mono_signature_get_return_type(signature) : nullptr;
}
}

// Returns an entry point only for methods that fit one of the three C shapes above: instance
// methods of reference types, without parameters, returning nothing, a boolean or a reference. For
// others, such as one returning an int, the result is null, and the invoke functions below take
// null as the sign to use mono_runtime_invoke.
void* GetCompiledMethodThunk(MonoDomain*, MonoMethod* method)
{
    if (method == nullptr)
        return nullptr;
    MonoMethodSignature* signature = mono_method_signature(method);
    MonoClass* klass = mono_method_get_class(method);
    if (signature == nullptr || klass == nullptr || !mono_signature_is_instance(signature) ||
        mono_signature_get_param_count(signature) != 0 || mono_class_is_valuetype(klass))
        return nullptr;
    MonoType* returnType = mono_signature_get_return_type(signature);
    const int code = returnType != nullptr ? mono_type_get_type(returnType) : -1;
    if (code != MONO_TYPE_VOID && code != MONO_TYPE_BOOLEAN && !(returnType != nullptr && mono_type_is_reference(returnType)))
        return nullptr;
    return mono_method_get_unmanaged_thunk(method);
}

// The entry point must come from the same method. exceptionOut must be non-null, because the
// compiled path writes to it on success too, storing null.
void InvokeWithoutArguments(MonoMethod* method, void* entryPoint, MonoObject* instance, MonoObject** exceptionOut)
{
    if (entryPoint == nullptr)
    {
        mono_runtime_invoke(method, instance, nullptr, exceptionOut);
        return;
    }
    MonoException* exception = nullptr;
    // Any of the three shapes may be called this way: the result register is
    // left unread.
    reinterpret_cast<VoidEntryPoint>(entryPoint)(instance, &exception);
    *exceptionOut = reinterpret_cast<MonoObject*>(exception);
}

// False means the method returned false or threw; exceptionOut tells which. The method must return
// a boolean, as its return type is not checked here.
bool InvokeBoolWithoutArguments(MonoMethod* method, void* entryPoint, MonoObject* instance,
                                MonoObject** exceptionOut)
{
    if (entryPoint == nullptr)
    {
        MonoObject* result = mono_runtime_invoke(method, instance, nullptr, exceptionOut);
        // The exception is tested first, so the result is unboxed only after a call that
        // completed.
        return *exceptionOut == nullptr && result != nullptr && *static_cast<MonoBoolean*>(mono_object_unbox(result)) != 0;
    }
    MonoException* exception = nullptr;
    MonoBoolean result = reinterpret_cast<BoolEntryPoint>(entryPoint)(instance, &exception);
    *exceptionOut = reinterpret_cast<MonoObject*>(exception);
    return exception == nullptr && result != 0;
}

MonoObject* InvokeObjectWithoutArguments(MonoMethod* method, void* entryPoint, MonoObject* instance,
                                         MonoObject** exceptionOut)
{
    MonoType* returnType = ReturnTypeOf(method);
    // For a method returning nothing or a value type, the result register holds no object
    // reference, so it is run through InvokeWithoutArguments and null is returned.
    if (returnType == nullptr || !mono_type_is_reference(returnType))
    {
        InvokeWithoutArguments(method, entryPoint, instance, exceptionOut);
        return nullptr;
    }
    if (entryPoint == nullptr)
    {
        MonoObject* result = mono_runtime_invoke(method, instance, nullptr, exceptionOut);
        return *exceptionOut == nullptr ? result : nullptr;
    }
    MonoException* exception = nullptr;
    MonoObject* result = reinterpret_cast<ObjectEntryPoint>(entryPoint)(instance, &exception);
    *exceptionOut = reinterpret_cast<MonoObject*>(exception);
    return exception == nullptr ? result : nullptr;
}

// ---------------------------------------------------------------------------
// Logging managed exceptions

namespace
{
// A method called through its compiled entry point has the entry's wrapper
// as its outermost frame; the runtime's invoke shows none. Dropped, so an
// exception reads the same whichever way its method was called.
void DropEntryPointFrame(std::string& trace)
{
    static const char kEntryFrame[] = "  at (wrapper native-to-managed) ";
    size_t end = trace.size();
    // Skips trailing newlines so that the search for the start of the last line doesn't stop at
    // the line's own end.
    while (end > 0 && trace[end - 1] == '\n')
        --end;
    size_t start = trace.rfind('\n', end == 0 ? 0 : end - 1);
    // With "  at A\n" before the wrapper frame, the newline is at 6 and start becomes 7, so the
    // erase keeps those 7 characters. If the wrapper frame is the sole line, start is 0 and the
    // trace becomes empty.
    start = start == std::string::npos ? 0 : start + 1;
    if (trace.compare(start, sizeof(kEntryFrame) - 1, kEntryFrame) == 0)
        trace.erase(start);
}
}

// A null exception is ignored, so callers may pass their out-slot unchecked. The prefix goes in
// front of the message, and both the processed and the raw trace are handed to the log.
void LogManagedException(MonoObject* exception, int contextInstanceID, const std::string& prefix)
{
    if (exception == nullptr)
        return;
    MonoManager* manager = MonoManagerInstanceIfExists();
    MonoMethod* extract = manager != nullptr ? manager->GetCommonClasses().extractStringFromException : nullptr;

    MonoString* managedMessage = nullptr;
    MonoString* managedTrace = nullptr;
    if (extract != nullptr)
    {
        // The exception is passed as the object itself; the two strings are out-parameters, so
        // their addresses are passed and the managed helper fills them in.
        void* args[3] = {exception, &managedMessage, &managedTrace};
        MonoObject* secondException = nullptr;
        mono_runtime_invoke(extract, nullptr, args, &secondException);
        if (secondException != nullptr)
        {
            ErrorString(std::string("Couldn't extract exception string from exception (another exception of class '") +
                        mono_class_get_name(mono_object_get_class(secondException)) +
                        "' was thrown while processing the stack trace)");
            // The out-strings can't be relied on after the helper threw, so the error above is
            // logged in place of the original exception.
            return;
        }
    }
    else
    {
        // Without the engine's helper the runtime's own text still says what went wrong.
        managedMessage = mono_object_to_string(exception, nullptr);
    }

    std::string message = prefix + ManagedStringToStdString(managedMessage);
    std::string rawTrace = ManagedStringToStdString(managedTrace);
    // Has to come before the empty check and the postprocessing: removing the wrapper frame can
    // leave nothing to process.
    DropEntryPointFrame(rawTrace);
    std::string processedTrace;
    std::string file;
    int line = -1;
    if (!rawTrace.empty())
    {
        processedTrace = PostprocessStackTrace(rawTrace);
        // The location is taken from the processed trace. If none is found, line stays -1 and file
        // stays empty.
        ExtractFileAndLineFromStackTrace(processedTrace, line, file);
    }
    WriteReportedMessage(message.c_str(), processedTrace.c_str(), rawTrace.c_str(), 0, file.c_str(), line,
                         kLogModeScriptException, contextInstanceID, 0);
}

// Without a manager or the managed helper, the trace comes back unchanged; if the helper throws,
// the result is an empty string.
std::string PostprocessStackTrace(const std::string& stackTrace)
{
    MonoManager* manager = MonoManagerInstanceIfExists();
    MonoMethod* postprocess = manager != nullptr ? manager->GetCommonClasses().postprocessStacktrace : nullptr;
    if (postprocess == nullptr)
        return stackTrace;
    mono_bool strip = 1;
    // Runtime invoke takes reference arguments as the object and value types by address, hence the
    // string as it is and &strip for the flag.
    void* args[2] = {StdStringToManagedString(stackTrace), &strip};
    MonoObject* exception = nullptr;
    MonoObject* result = mono_runtime_invoke(postprocess, nullptr, args, &exception);
    if (exception != nullptr)
    {
        // Printed to the console and not given to LogManagedException, which calls this function
        // and could end up here again.
        ConsolePrintf("Failed to postprocess stacktrace\n");
        return std::string();
    }
    return ManagedStringToStdString(reinterpret_cast<MonoString*>(result));
}

namespace
{
bool IsRelativeTracePath(const std::string& path)
{
    // An empty path counts as not relative, so a location without a file name is not picked as a
    // project script.
    return !path.empty() && !IsAbsolutePath(path);
}

// One "(at file:line)" location starting the search at `from`. Returns the
// position after it, or npos when there is none (or its ':' is missing).
size_t FindTraceLocation(const std::string& trace, size_t from, std::string& file, int& line)
{
    static const char kMarker[] = "(at ";
    size_t start = trace.find(kMarker, from);
    if (start == std::string::npos)
        return std::string::npos;
    // Skips the marker's four characters, leaving start on the first character of the path.
    start += sizeof(kMarker) - 1;
    size_t colon = trace.find(':', start);
    if (colon == std::string::npos)
        return std::string::npos;
    file = trace.substr(start, colon - start);
    size_t digits = colon + 1;
    line = 0;
    while (digits < trace.size() && trace[digits] >= '0' && trace[digits] <= '9')
    {
        // Builds the number digit by digit: for "(at Assets/Foo.cs:42)" line goes 0, 4, 42 and the
        // file is "Assets/Foo.cs". With no digit after the colon, line is 0.
        line = line * 10 + (trace[digits] - '0');
        ++digits;
    }
    return digits;
}
}

// The first frame's location stands when it lies under the base folder or is
// relative (a script of the project); an absolute location elsewhere (engine
// or library code) gives way to the first relative one after it.
void ExtractFileAndLineFromStackTrace(const std::string& stackTrace, int& lineOut, std::string& fileOut)
{
    // Locals hold each candidate, so the caller's line and file are untouched when the trace has
    // no location at all.
    std::string file;
    int line = -1;
    size_t next = FindTraceLocation(stackTrace, 0, file, line);
    if (next == std::string::npos)
        return;
    fileOut = file;
    lineOut = line;
    const std::string& base = GetBaseDirectory();
    if ((!base.empty() && file.compare(0, base.size(), base) == 0) || IsRelativeTracePath(file))
        return;
    while (next != std::string::npos)
    {
        // Resumes behind the previous location, so each round moves forward and the loop ends. If
        // no relative path turns up, the first frame's location, already stored, remains the
        // result.
        next = FindTraceLocation(stackTrace, next, file, line);
        if (next != std::string::npos && IsRelativeTracePath(file))
        {
            fileOut = file;
            lineOut = line;
            return;
        }
    }
}
