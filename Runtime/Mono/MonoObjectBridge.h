#pragma once
// The link between engine objects and their managed wrappers: finding and
// creating wrappers, turning managed references back into engine objects,
// converting strings and arrays, and logging managed exceptions with their
// stack traces. Internal-call bodies raise exceptions through
// Runtime/Mono/RecordedException.h.

#include <cstddef>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Mono/MonoTypes.h"
#include "Runtime/Mono/RecordedException.h"


// Byte offsets of the two fields of NivexEngine.Object, read from the runtime
// once the engine assembly is loaded (defaults: the x86-64 layout).
struct ManagedWrapperLayout
{
    int instanceIDOffset;
    int cachedNativePtrOffset;
};
const ManagedWrapperLayout& GetManagedWrapperLayout();
// Reads the offsets from the engine's managed Object class; false (and the
// layout left unchanged) when the class does not have the two fields.
bool UpdateManagedWrapperLayout(MonoClass* objectClass);

int GetWrapperInstanceID(MonoObject* wrapper);
void* GetWrapperCachedNativePointer(MonoObject* wrapper);
void SetWrapperCachedNativePointer(MonoObject* wrapper, void* native);

// Wrappers.
MonoObject* GetOrCreateManagedObject(Object* object);
MonoObject* BindNewManagedWrapper(MonoObject* newWrapper, Object* object);
MonoObject* ManagedObjectForInstanceID(int instanceID, bool fromLoadingThread);
// record's first 32-bit word holds its GC handle; the wrapper's first field
// holds the record's address.
MonoObject* GetOrCreateManagedWrapperByHandle(void* record, MonoClass* klass);
// The record is going away: its wrapper's native pointer is cleared and the
// handle freed (nothing when the first word is 0).
void ReleaseManagedWrapperByHandle(void* record);

// Managed to native. Both return null for a null reference or a wrapper whose
// object is gone; the required form (for internal-call bodies) then also
// records a NullReferenceException, so the body only has to return.
Object* NativeObjectFromManagedIfExists(MonoObject* wrapper);
Object* NativeObjectFromManagedOrRecord(MonoObject* wrapper);
template <class T>
T* NativeObjectOrRecord(MonoObject* wrapper)
{
    return static_cast<T*>(NativeObjectFromManagedOrRecord(wrapper));
}
bool CompareBaseObjects(MonoObject* lhs, MonoObject* rhs);
// The reference a wrapper names, by its instance ID and unresolved (0 for a
// null reference): a destroyed object stays as its stale ID and later
// resolves to nothing.
template <class T>
PPtr<T> PPtrOfWrapper(MonoObject* wrapper)
{
    return PPtr<T>::FromInstanceID(wrapper != nullptr ? GetWrapperInstanceID(wrapper) : 0);
}

// The object when it is of class T or derived from it, else null.
template <class T>
T* CastTo(Object* object)
{
    return (object != nullptr && Object::IsDerivedFrom(object, T::kClassID)) ? static_cast<T*>(object) : nullptr;
}
// Optional arguments: null for a null reference, a gone object or one of
// another class. Never records an exception.
template <class T>
T* NativeObjectFromManagedIfExists(MonoObject* wrapper)
{
    return CastTo<T>(NativeObjectFromManagedIfExists(wrapper));
}

// Strings. Results are never null: a null or invalid UTF-8 text gives "".
MonoString* CStringToManagedString(const char* text);
MonoString* StdStringToManagedString(const std::string& text);
MonoString* ManagedStringFromBuffer(const char* bytes, size_t length);
std::string ManagedStringToStdString(MonoString* text);
// Strings of at most this many UTF-16 units, all ASCII, convert without the
// runtime's allocating conversion.
enum { kManagedStringFastPathLength = 256 };

// Arrays.
int ManagedArrayLength(MonoArray* array);
int ManagedArrayLengthOrZero(MonoArray* array);
MonoArray* CreateManagedArrayFromBuffer(const void* source, int count, MonoClass* elementClass);
// A new array of references of elementClass; the caller fills it with
// SetManagedArrayReference (a write barrier for every element).
MonoArray* NewManagedReferenceArray(MonoClass* elementClass, int count);
void SetManagedArrayReference(MonoArray* array, int index, MonoObject* element);
MonoObject* GetManagedArrayReference(MonoArray* array, int index);

// An array of the managed class registered for classID from instance IDs:
// each dereferenced and wrapped, missing objects null. Null when the class
// has no managed twin.
MonoArray* ManagedObjectArrayFromInstanceIDs(const int* instanceIDs, int count, int classID);
template <class PPtrType, class Allocator>
MonoArray* ManagedObjectArrayFromPPtrVector(const std::vector<PPtrType, Allocator>& references, int classID)
{
    std::vector<int> ids(references.size());
    for (size_t i = 0; i < references.size(); ++i)
        ids[i] = references[i].GetInstanceID();
    return ManagedObjectArrayFromInstanceIDs(ids.data(), int(ids.size()), classID);
}
// A new instance of a plain managed class (its constructor not run).
MonoObject* NewManagedObjectOfClassForArray(MonoClass* elementClass);
// One new managed object of elementClass per native record, filled by
// convert (record, new object).
template <class Record, class Converter>
MonoArray* ManagedObjectArrayFromVector(const std::vector<Record>& records, MonoClass* elementClass, Converter convert)
{
    MonoArray* array = NewManagedReferenceArray(elementClass, int(records.size()));
    if (array == nullptr)
        return nullptr;
    for (size_t i = 0; i < records.size(); ++i)
    {
        MonoObject* element = NewManagedObjectOfClassForArray(elementClass);
        if (element != nullptr)
            convert(records[i], element);
        SetManagedArrayReference(array, int(i), element);
    }
    return array;
}
// The reverse: one record per element through convert (element, record).
// A null array or a null element records a NullReferenceException with an
// empty message and gives false (out then holds what was converted so far).
template <class Record, class Converter>
bool VectorFromManagedObjectArray(MonoArray* array, std::vector<Record>& out, Converter convert)
{
    out.clear();
    if (array == nullptr)
    {
        RecordNullReferenceExceptionFormat("%s", "");
        return false;
    }
    int count = ManagedArrayLength(array);
    out.resize(size_t(count));
    for (int i = 0; i < count; ++i)
    {
        MonoObject* element = GetManagedArrayReference(array, i);
        if (element == nullptr)
        {
            out.resize(size_t(i));
            RecordNullReferenceExceptionFormat("%s", "");
            return false;
        }
        convert(element, out[size_t(i)]);
    }
    return true;
}

// Classes and values.
MonoClass* ClassFromReflectionType(MonoReflectionType* type);
int EngineClassIDForManagedClass(MonoClass* klass);
bool IsManagedBooleanTrue(MonoObject* value);

// Construction.
void InvokeDefaultConstructor(MonoObject* object, MonoObject** exceptionOut);
void InvokeDefaultConstructorLogged(MonoObject* object);

// Compiled entry points: the runtime's native entry point of an instance
// method without arguments returning void, bool or a reference (the shapes
// the script callbacks and coroutine steps are called in), null for any
// other method. Callers keep it next to the method and call through the
// Invoke...WithoutArguments helpers, which use the runtime's invoke when
// there is none; either way a thrown exception lands in exceptionOut.
void* GetCompiledMethodThunk(MonoDomain* domain, MonoMethod* method);
// The method's result, if any, is dropped.
void InvokeWithoutArguments(MonoMethod* method, void* entryPoint, MonoObject* instance, MonoObject** exceptionOut);
// For a method returning bool; false when it threw.
bool InvokeBoolWithoutArguments(MonoMethod* method, void* entryPoint, MonoObject* instance,
                                MonoObject** exceptionOut);
// The reference a method returns; null for a method returning void or a
// value, or when it threw.
MonoObject* InvokeObjectWithoutArguments(MonoMethod* method, void* entryPoint, MonoObject* instance,
                                         MonoObject** exceptionOut);

// Exceptions thrown by managed code called from the engine.
void LogManagedException(MonoObject* exception, int contextInstanceID, const std::string& prefix = std::string());
std::string PostprocessStackTrace(const std::string& stackTrace);
// The file and line of the frame a log entry points at (see the .cpp);
// outputs untouched when the trace names no location.
void ExtractFileAndLineFromStackTrace(const std::string& stackTrace, int& lineOut, std::string& fileOut);
