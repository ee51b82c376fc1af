/*
 * Moves the stored fields of a script object through one of four transfers: describing their
 * layout as a type tree, writing them, reading them, or remapping the object IDs they hold. A
 * component's walk starts at its instance, climbs to the base classes first, then takes each
 * class's planned fields in order and hands them to a helper chosen by kind. Nested objects and
 * arrays of them lead back into the same walk one level deeper. The stream carries no field names
 * or null markers, so describing, writing and reading must visit the same fields in the same
 * order. One failure flag, shared by all levels, stops a read whose data has run out or holds an
 * impossible count.
 */
#include "Runtime/Mono/ScriptFieldTransfer.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoObjectBridge.h"
#include "Runtime/Mono/ScriptCurveTransfer.h"
#include "Runtime/Mono/ScriptFieldPlan.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfers.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

namespace
{
// The second value is the first with bit 0x100 added. It goes to single bool and byte fields and
// to bool array elements; enums over byte and the elements of byte arrays keep the plain value, so
// the two choices further down are not interchangeable.
const int kScriptFieldFlags = 0x800;
const int kScriptByteFieldFlags = 0x900;
const int kErrorLogMode = 1;
// Where the unsupported-enum messages point, for log filters that match them.
const char* const kSerializationSourceFile = "Runtime/Mono/MonoBehaviourSerialization";
// Single fields and array elements report different fixed numbers. They do not follow the position
// of the calls in this source, so moving code here leaves the reported positions unchanged.
const int kUnsupportedFieldEnumLine = 881;
const int kUnsupportedElementEnumLine = 986;

// Asked before each field and after each nested array element. The shared flag alone stops the
// other transfers; the part that questions the stream is compiled just for the binary reader.
template <class TransferFunction>
bool WalkHasFailed(const ScriptFieldContext& context, TransferFunction& transfer)
{
    if (context.state != nullptr && context.state->failed)
        return true;
    if constexpr (std::is_same<TransferFunction, BinaryReadTransfer>::value)
    {
        // Past a refused count or the end of the data nothing read is the
        // class's any more: stop before creating objects from it.
        if (transfer.HasFailed() || transfer.GetCache().IsOutOfRange())
        {
            // The result is latched in the shared state, so enclosing levels, which hold copies of
            // the context but the same state pointer, stop as well when they next ask.
            if (context.state != nullptr)
                context.state->failed = true;
            return true;
        }
    }
    return false;
}

// A count from the stream: refused when negative or when its elements could
// not fit in the bytes left, before anything is allocated for it.
bool AcceptScriptElementCount(BinaryReadTransfer& transfer, int32_t count, size_t minimumElementBytes,
                              const char* fieldName, ScriptFieldWalkState* state)
{
    const size_t left = transfer.GetCache().BytesLeftInRange();
    // The sign is tested first, because a negative count turned into an unsigned number would be
    // huge. The product is formed in 64 bits so that it cannot wrap. With 20 bytes left and 8
    // bytes per element, a count of 2 passes (16) and a count of 3 is refused (24).
    if (count >= 0 && uint64_t(count) * uint64_t(minimumElementBytes) <= uint64_t(left))
        return true;
    ErrorString(StringPrintf("Script field '%s' has an element count of %d that %zu remaining bytes cannot hold; "
                             "the rest of the script data is not read",
                             fieldName, count, left));
    if (state != nullptr)
        state->failed = true;
    return false;
}

// Works for fields of heap objects, where Mono's field offset is measured from the start of the
// object, header included. A null holder gives a null address, which callers take as having
// nowhere to load from or store to.
char* FieldAddress(MonoObject* holder, MonoClassField* field)
{
    return holder != nullptr ? reinterpret_cast<char*>(holder) + mono_field_get_offset(field) : nullptr;
}

MonoObject* GetFieldObject(MonoObject* holder, MonoClassField* field)
{
    MonoObject* value = nullptr;
    if (holder != nullptr)
        mono_field_get_value(holder, field, &value);
    return value;
}

// For a field of reference type Mono takes the object pointer itself as the value, whereas the
// getter above takes the address of a variable to fill. Passing &value here would store a wrong
// pointer. Without a holder the value is dropped.
void SetFieldObject(MonoObject* holder, MonoClassField* field, void* value)
{
    if (holder != nullptr)
        mono_field_set_value(holder, field, value);
}

// A list's item array usually has spare slots, so its length is not the list's count. With 8 slots
// and a count of 5 the result is 5; a count of 9 is cut to 8 and a negative one becomes 0, so
// loops over the result stay inside the array. A null array gives 0 whatever the count says.
int32_t ElementCount(MonoArray* array, const int32_t* sizePointer)
{
    const int32_t length = array != nullptr ? int32_t(mono_array_length(array)) : 0;
    if (sizePointer == nullptr)
        return length;
    return std::max(0, std::min(*sizePointer, length));
}

// The array must not be null, since its class is taken from the object. Callers ask only after
// seeing a count above zero or creating the array themselves.
int ArrayElementSize(MonoArray* array)
{
    return mono_array_element_size(mono_object_get_class(reinterpret_cast<MonoObject*>(array)));
}

// A field of class Texture2D, for example, is described as PPtr<$Texture2D>.
std::string ReferenceTypeName(MonoClass* klass)
{
    return std::string("PPtr<$") + mono_class_get_name(klass) + ">";
}

bool OnLoadingThread(int options)
{
    return (options & kThreadedSerialization) != 0;
}

// The managed object of an ID, null when missing or not of the expected class.
MonoObject* ManagedReferenceFor(int instanceID, MonoClass* klass, bool loadingThread)
{
    if (instanceID == 0)
        return nullptr;
    MonoObject* object = ManagedObjectForInstanceID(instanceID, loadingThread);
    // The ID comes from data and may name an object of another type than the field declares.
    // Storing that would break the runtime's type rules for managed code, so such a reference
    // becomes null. Derived classes pass the test.
    if (object != nullptr && mono_object_isinst(object, klass) == nullptr)
        return nullptr;
    return object;
}

int InstanceIDOfManaged(MonoObject* object)
{
    return object != nullptr ? GetWrapperInstanceID(object) : 0;
}

void ReportUnsupportedEnum(const char* fieldName, int line)
{
    ReportMessageString(StringPrintf("Unsupported enum type: %s", fieldName), 0, kSerializationSourceFile, line,
                        kErrorLogMode);
}

MonoObject* NewConstructedObject(MonoClass* klass)
{
    // mono_object_new only allocates and zeroes the object, so the constructor has to be run
    // separately for field initialisers to take effect.
    MonoObject* object = mono_object_new(mono_domain_get(), klass);
    if (object != nullptr)
        InvokeDefaultConstructorLogged(object);
    return object;
}

// ---------------------------------------------------------------------------
// Single fields

template <class Native, class TransferFunction>
void TransferValueField(MonoObject* holder, MonoClassField* field, const char* name, TransferFunction& transfer,
                        int flags, bool align)
{
    // Plain values hold no object IDs, so the remapper has nothing to do here. The other transfers
    // go through a local copy; without a holder that copy is a default value, which is still
    // written, or read and thrown away, so that the stream position stays in step.
    if constexpr (TransferFunction::IsRemapping())
    {
        (void)holder, (void)field, (void)name, (void)transfer, (void)flags, (void)align;
    }
    else
    {
        Native value = Native();
        char* address = FieldAddress(holder, field);
        if constexpr (TransferFunction::IsBuildingTypeTree())
        {
            // The tree records the field's own address: curves bind to it.
            if (address != nullptr)
            {
                transfer.Transfer(*reinterpret_cast<Native*>(address), name, flags);
                if (align)
                    transfer.Align();
                return;
            }
        }
        // Bytes are copied rather than accessed through a cast pointer, so the native type need
        // not share the managed field's type or alignment. The copy takes sizeof(Native) bytes,
        // which must therefore match the size of the managed field for the kind chosen in
        // TransferScriptField.
        if (TransferFunction::IsWriting() && address != nullptr)
            std::memcpy(&value, address, sizeof(value));
        transfer.Transfer(value, name, flags);
        if (align)
            transfer.Align();
        if (TransferFunction::IsReading() && address != nullptr)
            std::memcpy(address, &value, sizeof(value));
    }
}

template <class TransferFunction>
void TransferStringField(MonoObject* holder, MonoClassField* field, const char* name, TransferFunction& transfer)
{
    if constexpr (!TransferFunction::IsRemapping())
    {
        // The text passes through a native string in both directions. Reading makes a new managed
        // string and replaces the field's old one; without a holder the text is still consumed
        // from the stream but stored nowhere.
        std::string text;
        if (TransferFunction::IsWriting())
            text = ManagedStringToStdString(reinterpret_cast<MonoString*>(GetFieldObject(holder, field)));
        transfer.Transfer(text, name, kScriptFieldFlags);
        transfer.Align();
        if (TransferFunction::IsReading())
            SetFieldObject(holder, field, ManagedStringFromBuffer(text.data(), text.size()));
    }
}

template <class TransferFunction>
void TransferReferenceField(MonoObject* holder, MonoClassField* field, MonoClass* klass, const char* name,
                            TransferFunction& transfer)
{
    // The tree branch describes the reference under its class name, while writing and reading put
    // just the reference itself in the stream. The last branch, for remapping, touches no stream
    // data.
    if constexpr (TransferFunction::IsBuildingTypeTree())
    {
        transfer.OpenNode(name, ReferenceTypeName(klass), FieldAddress(holder, field), kScriptFieldFlags);
        PPtr<Object> reference;
        transfer.TransferPPtr(reference);
        transfer.CloseNode();
    }
    else if constexpr (TransferFunction::IsWriting())
    {
        transfer.WritePPtr(InstanceIDOfManaged(GetFieldObject(holder, field)));
    }
    else if constexpr (TransferFunction::IsReading())
    {
        PPtr<Object> reference;
        transfer.TransferPPtr(reference);
        SetFieldObject(holder, field,
                       ManagedReferenceFor(reference.GetInstanceID(), klass, OnLoadingThread(transfer.GetFlags())));
    }
    else
    {
        const int instanceID = InstanceIDOfManaged(GetFieldObject(holder, field));
        // The flags are pushed so that GetMetaFlags gives the functor the state that applies to
        // this field. Each push needs its pop, or the following fields would be mapped under flags
        // that are not theirs.
        transfer.PushMetaFlags(kScriptFieldFlags);
        const int mapped = transfer.GetFunctor().MapInstanceID(instanceID, transfer.GetMetaFlags());
        transfer.PopMetaFlags();
        // The functor is called in either case, which lets it merely observe the references. The
        // field changes only when the transfer writes back, and then becomes null if the mapped ID
        // has no object of the field's class.
        if (transfer.IsWritingBack())
            SetFieldObject(holder, field, ManagedReferenceFor(mapped, klass, OnLoadingThread(transfer.GetFlags())));
    }
}

// A curve field: the managed curve's own native curve, in the curve's own
// form under an "AnimationCurve" node. A null field first gets a new curve
// (under every kind, as the walk creates null nested objects); without an
// instance an empty curve is described, read past or written.
template <class TransferFunction>
void TransferCurveField(MonoObject* holder, MonoClassField* field, MonoClass* curveClass, const char* name,
                        TransferFunction& transfer)
{
    ScriptCurveTransfer* curves = GetScriptCurveTransfer();
    // Without a curve transfer the field contributes nothing in any of the four forms, so its
    // presence has to be the same when data is written and when it is read.
    if (curves == nullptr)
        return;
    MonoObject* managed = nullptr;
    if (holder != nullptr)
    {
        managed = GetFieldObject(holder, field);
        if (managed == nullptr)
        {
            managed = NewConstructedObject(curveClass);
            SetFieldObject(holder, field, managed);
        }
    }
    if constexpr (TransferFunction::IsBuildingTypeTree())
    {
        transfer.OpenNode(name, curves->GetTypeString(), FieldAddress(holder, field), kScriptFieldFlags);
        curves->Transfer(managed, transfer);
        transfer.CloseNode();
    }
    else if constexpr (!TransferFunction::IsRemapping())
    {
        curves->Transfer(managed, transfer);
    }
}

// ---------------------------------------------------------------------------
// Arrays and lists. container/field is where the managed array lives (for a
// list, the list object and its item-array field).

struct ArrayTarget
{
    // Null when there is no instance to work on. The array is then described, written as empty, or
    // read past without being stored.
    MonoObject* container;
    MonoClassField* field;
    MonoClass* elementClass;
    // Null for a plain array. For a list it points at the element count, which must be kept in
    // step with the item array.
    int32_t* sizePointer;
    ScriptFieldWalkState* state;
};

// The array is stored before the count, so the count is never raised above what the list's current
// item array can hold. Callers pass a count no larger than the array's length.
void StoreNewArray(const ArrayTarget& target, MonoArray* array, int32_t count)
{
    SetFieldObject(target.container, target.field, array);
    if (target.sizePointer != nullptr)
        *target.sizePointer = count;
}

// Elements travel through a native vector. Writing copies only the used part of a list; reading
// replaces the managed array with a new one of exactly the stored length, so other holders of the
// old array keep the old values.
template <class Native, class TransferFunction>
void TransferValueArray(const ArrayTarget& target, const char* name, TransferFunction& transfer, int flags,
                        bool align)
{
    if constexpr (!TransferFunction::IsRemapping())
    {
        std::vector<Native> values;
        if (TransferFunction::IsWriting())
        {
            MonoArray* array = reinterpret_cast<MonoArray*>(GetFieldObject(target.container, target.field));
            const int32_t count = ElementCount(array, target.sizePointer);
            values.resize(size_t(count));
            if (count > 0)
            {
                const int slotSize = ArrayElementSize(array);
                // The step between elements is the managed slot size, while the bytes copied are
                // limited to the smaller of the slot and the native type. A 4-byte slot and an
                // int32_t copy 4 bytes; were the slot 1 byte, one byte would be copied and the
                // next element taken one byte further on.
                const size_t copySize = std::min(size_t(slotSize), sizeof(Native));
                for (int32_t i = 0; i < count; ++i)
                    std::memcpy(&values[i], mono_array_addr_with_size(array, slotSize, i), copySize);
            }
        }
        transfer.Transfer(values, name, flags);
        if (align)
            transfer.Align();
        // The vector has already been read by now, so leaving here for lack of a container does
        // not disturb the fields that follow.
        if (TransferFunction::IsReading() && target.container != nullptr)
        {
            const int32_t count = int32_t(values.size());
            MonoArray* array = mono_array_new(mono_domain_get(), target.elementClass, uintptr_t(count));
            if (array == nullptr)
                return;
            const int slotSize = ArrayElementSize(array);
            const size_t copySize = std::min(size_t(slotSize), sizeof(Native));
            for (int32_t i = 0; i < count; ++i)
                std::memcpy(mono_array_addr_with_size(array, slotSize, i), &values[i], copySize);
            StoreNewArray(target, array, count);
        }
    }
    else
    {
        (void)target, (void)name, (void)transfer, (void)flags, (void)align;
    }
}

template <class TransferFunction>
void TransferStringArray(const ArrayTarget& target, const char* name, TransferFunction& transfer)
{
    if constexpr (!TransferFunction::IsRemapping())
    {
        std::vector<std::string> values;
        if (TransferFunction::IsWriting())
        {
            MonoArray* array = reinterpret_cast<MonoArray*>(GetFieldObject(target.container, target.field));
            const int32_t count = ElementCount(array, target.sizePointer);
            values.resize(size_t(count));
            for (int32_t i = 0; i < count; ++i)
                values[i] = ManagedStringToStdString(mono_array_get(array, MonoString*, i));
        }
        transfer.Transfer(values, name, kScriptFieldFlags);
        if (TransferFunction::IsReading() && target.container != nullptr)
        {
            const int32_t count = int32_t(values.size());
            MonoArray* array = mono_array_new(mono_domain_get(), target.elementClass, uintptr_t(count));
            if (array == nullptr)
                return;
            // Strings are references, so they are stored with mono_array_setref, which tells the
            // garbage collector about the store. The raw copying used for value arrays would
            // bypass that.
            for (int32_t i = 0; i < count; ++i)
                mono_array_setref(array, i, ManagedStringFromBuffer(values[i].data(), values[i].size()));
            StoreNewArray(target, array, count);
        }
    }
    else
    {
        (void)target, (void)name, (void)transfer;
    }
}

template <class TransferFunction>
void TransferReferenceArray(const ArrayTarget& target, const char* name, TransferFunction& transfer)
{
    // The current array matters to writing and remapping. Describing uses the field's address
    // alone, and reading builds a new array without looking at the old one.
    MonoArray* array = reinterpret_cast<MonoArray*>(GetFieldObject(target.container, target.field));
    if constexpr (TransferFunction::IsBuildingTypeTree())
    {
        // Only gives the array node something to refer to; no elements are visited. The single
        // "data" node below describes the form that the elements share.
        int32_t size = 0;
        transfer.OpenNode(name, "vector", FieldAddress(target.container, target.field), kScriptFieldFlags);
        transfer.OpenArrayNode("Array", "Array", &size, 0);
        transfer.OpenNode("data", ReferenceTypeName(target.elementClass), nullptr, 0);
        PPtr<Object> reference;
        transfer.TransferPPtr(reference);
        transfer.CloseNode();
        transfer.CloseArrayNode();
        transfer.CloseNode();
    }
    else if constexpr (TransferFunction::IsWriting())
    {
        const int32_t count = ElementCount(array, target.sizePointer);
        transfer.GetCache().Write(count);
        for (int32_t i = 0; i < count; ++i)
            transfer.WritePPtr(InstanceIDOfManaged(mono_array_get(array, MonoObject*, i)));
    }
    else if constexpr (TransferFunction::IsReading())
    {
        int32_t count = 0;
        transfer.GetCache().Read(count);
        const size_t kReferenceBytes = 8;
        // Checked before the ID vector is sized, so a damaged count cannot cause a large
        // allocation. Ten references need at least 80 remaining bytes. On refusal the managed
        // field keeps its old array.
        if (!AcceptScriptElementCount(transfer, count, kReferenceBytes, name, target.state))
            return;
        // The IDs are taken out of the stream in full before any object is looked up. This also
        // means that without a container the position still ends up after the array. A count of 0
        // stores an empty array, not null.
        std::vector<int> ids(size_t(count), 0);
        for (int32_t i = 0; i < count; ++i)
        {
            PPtr<Object> reference;
            transfer.TransferPPtr(reference);
            ids[size_t(i)] = reference.GetInstanceID();
        }
        if (target.container == nullptr)
            return;
        MonoArray* result = mono_array_new(mono_domain_get(), target.elementClass, uintptr_t(count));
        if (result == nullptr)
            return;
        const bool loadingThread = OnLoadingThread(transfer.GetFlags());
        for (int32_t i = 0; i < count; ++i)
            mono_array_setref(result, i, ManagedReferenceFor(ids[size_t(i)], target.elementClass, loadingThread));
        StoreNewArray(target, result, count);
    }
    else
    {
        const int32_t count = ElementCount(array, target.sizePointer);
        std::vector<int> ids(size_t(count), 0);
        for (int32_t i = 0; i < count; ++i)
            ids[size_t(i)] = InstanceIDOfManaged(mono_array_get(array, MonoObject*, i));
        transfer.PushMetaFlags(kScriptFieldFlags);
        for (int& id : ids)
            id = transfer.GetFunctor().MapInstanceID(id, transfer.GetMetaFlags());
        transfer.PopMetaFlags();
        if (!transfer.IsWritingBack() || target.container == nullptr)
            return;
        // A null array had a count of 0, so this makes an empty one: after a write-back the field
        // is no longer null. An existing array is kept and its used elements are replaced in
        // place.
        if (array == nullptr)
        {
            array = mono_array_new(mono_domain_get(), target.elementClass, uintptr_t(count));
            if (array == nullptr)
                return;
        }
        for (int32_t i = 0; i < count; ++i)
            mono_array_setref(array, i, ManagedReferenceFor(ids[size_t(i)], target.elementClass, false));
        StoreNewArray(target, array, count);
    }
}

// Runs the field walk on each element, which makes this and TransferScriptFields call each other;
// the depth in the array context bounds that recursion. The array must have at least count slots.
template <class TransferFunction>
void TransferNestedElements(MonoArray* array, int32_t count, const ScriptArrayContext& arrayContext,
                            ScriptFieldWalkState* state, TransferFunction& transfer)
{
    for (int32_t i = 0; i < count; ++i)
    {
        MonoObject* element = mono_array_get(array, MonoObject*, i);
        // Null slots are filled under writing and remapping too, not just reading. The stream has
        // no mark for a missing element, so each one needs an object whose fields can be visited.
        // Writing can thus change the script's array.
        if (element == nullptr)
        {
            element = NewConstructedObject(arrayContext.elementClass);
            if (element == nullptr)
                return;
            mono_array_setref(array, i, element);
        }
        ScriptFieldContext context;
        context.instance = element;
        context.klass = arrayContext.elementClass;
        context.classes = arrayContext.classes;
        context.depth = arrayContext.depth;
        context.state = state;
        TransferScriptFields(context, transfer);
        // Without this, a count that passed the check but outruns the data would go on creating
        // objects. If the data ends inside the third of 1000 elements, the loop stops there.
        if (WalkHasFailed(context, transfer))
            return;
    }
}

template <class TransferFunction>
void TransferNestedArray(const ScriptArrayContext& arrayContext, const char* name, ScriptFieldWalkState* state,
                         TransferFunction& transfer)
{
    if constexpr (TransferFunction::IsBuildingTypeTree())
    {
        int32_t size = 0;
        transfer.OpenNode(name, mono_class_get_name(arrayContext.elementClass), nullptr, kScriptFieldFlags);
        transfer.OpenArrayNode("Array", "Array", &size, 0);
        transfer.OpenNode("data", "Generic Mono", nullptr, 0);
        // The instance stays null, so the element's fields are described from the class alone,
        // without addresses.
        ScriptFieldContext context;
        context.klass = arrayContext.elementClass;
        context.classes = arrayContext.classes;
        context.depth = arrayContext.depth;
        context.state = state;
        TransferScriptFields(context, transfer);
        transfer.CloseNode();
        transfer.CloseArrayNode();
        transfer.CloseNode();
    }
    else if constexpr (TransferFunction::IsReading())
    {
        int32_t count = 0;
        transfer.GetCache().Read(count);
        // One byte per element is the assumed minimum, since the real size depends on the class:
        // with 100 bytes left, 100 elements pass and 101 are refused. This bounds the allocation,
        // and the check after each element catches data that ends sooner.
        if (!AcceptScriptElementCount(transfer, count, 1, name, state) || arrayContext.container == nullptr)
            return;
        MonoArray* array = arrayContext.array;
        // An array of the right length is reused along with its elements, so existing nested
        // objects are overwritten in place and keep their identity. A list with 8 slots and a
        // stored count of 5 does not match and gets a new array of 5.
        if (array == nullptr || int32_t(mono_array_length(array)) != count)
        {
            array = mono_array_new(mono_domain_get(), arrayContext.elementClass, uintptr_t(count));
            if (array == nullptr)
                return;
            // The array is attached before its elements are read. If the read stops midway, a new
            // array keeps its full length with null in the slots not reached.
            SetFieldObject(arrayContext.container, arrayContext.field, array);
        }
        if (arrayContext.sizePointer != nullptr)
            *arrayContext.sizePointer = count;
        TransferNestedElements(array, count, arrayContext, state, transfer);
    }
    else if constexpr (TransferFunction::IsWriting())
    {
        const int32_t count = ElementCount(arrayContext.array, arrayContext.sizePointer);
        // The count is written even when it is 0, because the reader expects one for each array. A
        // null array and an empty one therefore look the same in the stream.
        transfer.GetCache().Write(count);
        if (count > 0)
            TransferNestedElements(arrayContext.array, count, arrayContext, state, transfer);
    }
    else
    {
        const int32_t count = ElementCount(arrayContext.array, arrayContext.sizePointer);
        // One push covers the whole array, and the pop follows even when there are no elements.
        transfer.PushMetaFlags(kScriptFieldFlags);
        if (count > 0)
            TransferNestedElements(arrayContext.array, count, arrayContext, state, transfer);
        transfer.PopMetaFlags();
    }
}

// The nested fields follow directly in the stream, with no header or null marker before them. That
// is why the caller must supply a nested context whenever the class may be nested.
template <class TransferFunction>
void TransferNestedObject(ScriptFieldContext& nested, const char* name, TransferFunction& transfer)
{
    if constexpr (TransferFunction::IsBuildingTypeTree())
    {
        transfer.OpenNode(name, mono_class_get_name(nested.klass), nullptr, kScriptFieldFlags);
        TransferScriptFields(nested, transfer);
        transfer.CloseNode();
    }
    else if constexpr (TransferFunction::IsRemapping())
    {
        transfer.PushMetaFlags(kScriptFieldFlags);
        TransferScriptFields(nested, transfer);
        transfer.PopMetaFlags();
    }
    else
    {
        (void)name;
        TransferScriptFields(nested, transfer);
    }
}

// false: the level ends here (the nesting limit was reached).
template <class TransferFunction>
bool TransferArrayOrListField(ScriptFieldContext& context, MonoClassField* field, MonoType* type, const char* name,
                              TransferFunction& transfer)
{
    const EngineClassCache& classes = *context.classes;
    const int typeCode = mono_type_get_type(type);
    // These start out as for a plain array: the field itself, in the instance. For a list the call
    // below redirects them to the item array inside the list object, while field and
    // context.instance still name where the list belongs.
    MonoClassField* itemField = field;
    MonoObject* container = context.instance;
    MonoClass* elementClass = nullptr;
    int32_t* sizePointer = nullptr;
    MonoObject* list = nullptr;
    if (!ResolveArrayOrList(typeCode, type, &itemField, &container, &elementClass, &sizePointer, &list))
        return true;
    const ArrayTarget target = {container, itemField, elementClass, sizePointer, context.state};
    // Bool, byte and byte-sized enum elements share one kind, so the type code is needed to pick
    // the flags for bool.
    const int elementCode = mono_type_get_type(mono_class_get_type(elementClass));
    bool transferred = true;
    switch (ClassifyScriptArrayElement(elementClass, classes))
    {
    case kScriptFieldByte:
        TransferValueArray<uint8_t>(target, name, transfer,
                                    elementCode == MONO_TYPE_BOOLEAN ? kScriptByteFieldFlags : kScriptFieldFlags,
                                    true);
        break;
    case kScriptFieldInt: TransferValueArray<int32_t>(target, name, transfer, kScriptFieldFlags, false); break;
    case kScriptFieldFloat: TransferValueArray<float>(target, name, transfer, kScriptFieldFlags, false); break;
    case kScriptFieldVector2: TransferValueArray<Vector2f>(target, name, transfer, kScriptFieldFlags, false); break;
    case kScriptFieldVector3: TransferValueArray<Vector3f>(target, name, transfer, kScriptFieldFlags, false); break;
    case kScriptFieldVector4: TransferValueArray<Vector4f>(target, name, transfer, kScriptFieldFlags, false); break;
    case kScriptFieldQuaternion:
        TransferValueArray<Quaternionf>(target, name, transfer, kScriptFieldFlags, false);
        break;
    case kScriptFieldMatrix: TransferValueArray<Matrix4x4f>(target, name, transfer, kScriptFieldFlags, false); break;
    case kScriptFieldColor: TransferValueArray<ColorRGBAf>(target, name, transfer, kScriptFieldFlags, false); break;
    case kScriptFieldRect: TransferValueArray<Rectf>(target, name, transfer, kScriptFieldFlags, false); break;
    case kScriptFieldLayerMask:
        TransferValueArray<BitField>(target, name, transfer, kScriptFieldFlags, false);
        break;
    case kScriptFieldString: TransferStringArray(target, name, transfer); break;
    case kScriptFieldReference: TransferReferenceArray(target, name, transfer); break;
    case kScriptFieldNested:
    {
        // Levels 0 to 7 may go deeper, so the deepest elements are walked at depth 8. There the
        // next nested array ends the level, and the remaining fields of that class are left out
        // too. The limit must act alike in all transfers, or written and read data would no longer
        // line up.
        if (context.depth > kMaxScriptFieldNestingDepth)
            return false;
        ScriptArrayContext arrayContext;
        if (!MakeNestedArrayContext(itemField, elementClass, container, sizePointer, classes, context.depth + 1,
                                    arrayContext))
        {
            transferred = false;
            break;
        }
        TransferNestedArray(arrayContext, name, context.state, transfer);
        break;
    }
    case kScriptFieldUnsupportedEnum:
        ReportUnsupportedEnum(name, kUnsupportedElementEnumLine);
        transferred = false;
        break;
    // Kinds without a case above, such as double and animation curve, contribute nothing as
    // elements. The flag keeps a list created for a null field from being stored when nothing was
    // transferred into it.
    default:
        transferred = false;
        break;
    }
    // A list created for a null field stays in it.
    if (transferred && list != nullptr && context.instance != nullptr)
        SetFieldObject(context.instance, field, list);
    return true;
}

// false: the level ends here (the nesting limit was reached).
template <class TransferFunction>
bool TransferScriptField(ScriptFieldContext& context, const ScriptFieldPlanEntry& entry, TransferFunction& transfer)
{
    MonoClassField* field = entry.field;
    MonoType* type = mono_field_get_type(field);
    const char* name = mono_field_get_name(field);
    MonoObject* instance = context.instance;
    switch (entry.kind)
    {
    case kScriptFieldByte:
    {
        const int code = mono_type_get_type(type);
        // An enum over byte also arrives as this kind, but its type code is that of a value type,
        // so it takes the plain flags.
        const bool plainByte = code == MONO_TYPE_BOOLEAN || code == MONO_TYPE_U1;
        TransferValueField<uint8_t>(instance, field, name, transfer,
                                    plainByte ? kScriptByteFieldFlags : kScriptFieldFlags, true);
        return true;
    }
    case kScriptFieldInt: TransferValueField<int32_t>(instance, field, name, transfer, kScriptFieldFlags, false); return true;
    case kScriptFieldFloat: TransferValueField<float>(instance, field, name, transfer, kScriptFieldFlags, false); return true;
    case kScriptFieldDouble: TransferValueField<double>(instance, field, name, transfer, kScriptFieldFlags, false); return true;
    case kScriptFieldString: TransferStringField(instance, field, name, transfer); return true;
    case kScriptFieldVector2: TransferValueField<Vector2f>(instance, field, name, transfer, kScriptFieldFlags, false); return true;
    case kScriptFieldVector3: TransferValueField<Vector3f>(instance, field, name, transfer, kScriptFieldFlags, false); return true;
    case kScriptFieldVector4: TransferValueField<Vector4f>(instance, field, name, transfer, kScriptFieldFlags, false); return true;
    case kScriptFieldRect: TransferValueField<Rectf>(instance, field, name, transfer, kScriptFieldFlags, false); return true;
    case kScriptFieldQuaternion: TransferValueField<Quaternionf>(instance, field, name, transfer, kScriptFieldFlags, false); return true;
    case kScriptFieldMatrix: TransferValueField<Matrix4x4f>(instance, field, name, transfer, kScriptFieldFlags, false); return true;
    case kScriptFieldColor: TransferValueField<ColorRGBAf>(instance, field, name, transfer, kScriptFieldFlags, false); return true;
    case kScriptFieldLayerMask: TransferValueField<BitField>(instance, field, name, transfer, kScriptFieldFlags, false); return true;
    case kScriptFieldReference:
        TransferReferenceField(instance, field, mono_class_from_mono_type(type), name, transfer);
        return true;
    case kScriptFieldNested:
    {
        // The same limit as for nested arrays, tested before the object is fetched, so that
        // classes containing themselves do not create objects without end.
        if (context.depth > kMaxScriptFieldNestingDepth)
            return false;
        ScriptFieldContext nested;
        // When the class may not be nested the field is passed over and the walk goes on with the
        // next one.
        if (GetOrCreateNestedObject(field, mono_class_from_mono_type(type), instance, context, nested))
            TransferNestedObject(nested, name, transfer);
        return true;
    }
    case kScriptFieldArray:
    case kScriptFieldList:
        return TransferArrayOrListField(context, field, type, name, transfer);
    case kScriptFieldUnsupportedEnum:
        ReportUnsupportedEnum(name, kUnsupportedFieldEnumLine);
        return true;
    case kScriptFieldAnimationCurve:
        TransferCurveField(instance, field, context.classes->animationCurve, name, transfer);
        return true;
    default:
        return true;
    }
}
} // namespace

// Visits one class's fields after those of its bases. For Boss : Enemy : MonoBehaviour, the fields
// of Enemy come first, then those of Boss. A nested class derives from neither engine base, so its
// climb ends where no parent is left. Changing this order changes the stream layout.
template <class TransferFunction>
void TransferScriptFields(ScriptFieldContext& context, TransferFunction& transfer)
{
    if (context.klass == nullptr || context.classes == nullptr)
        return;
    const EngineClassCache& classes = *context.classes;
    MonoClass* parent = mono_class_get_parent(context.klass);
    if (parent != nullptr && parent != classes.monoBehaviour && parent != classes.scriptableObject)
    {
        // The copy differs only in its class. It shares the state pointer, so a count refused in a
        // base class also stops the derived class at its first check.
        ScriptFieldContext base = context;
        base.klass = parent;
        TransferScriptFields(base, transfer);
    }
    for (const ScriptFieldPlanEntry& entry : GetScriptFieldPlan(context.klass, classes).fields)
    {
        if (WalkHasFailed(context, transfer))
            return;
        // This ends the current class level without setting the shared flag, so derived classes
        // and later elements are still visited. Both early returns also skip the Apply call below.
        if (!TransferScriptField(context, entry, transfer))
            return;
    }
    // A style read from the stream (or remapped and written back) pushes its
    // new values into its native record.
    if (context.instance != nullptr && context.klass == classes.guiStyle && classes.guiStyle != nullptr)
    {
        bool apply = false;
        if constexpr (std::is_same<TransferFunction, BinaryReadTransfer>::value)
            apply = true;
        // A compile-time test, because IsWritingBack is asked of the remapping transfer alone. A
        // remap that only observes references leaves the style unchanged and needs no Apply.
        if constexpr (std::is_same<TransferFunction, ReferenceRemapTransfer>::value)
            apply = transfer.IsWritingBack();
        if (apply)
        {
            if (MonoManager* manager = MonoManagerInstanceIfExists())
                manager->CallMethod(context.instance, "Apply", nullptr, nullptr);
        }
    }
}

template <class TransferFunction>
void TransferScriptFieldsOfComponent(MonoBehaviour& behaviour, TransferFunction& transfer)
{
    // Without an instance or a manager nothing is transferred at all, not even default values.
    MonoObject* instance = behaviour.GetInstance();
    MonoManager* manager = MonoManagerInstanceIfExists();
    if (instance == nullptr || manager == nullptr)
        return;
    MonoClass* klass = behaviour.GetClass() != nullptr ? behaviour.GetClass() : mono_object_get_class(instance);
    // Lives on the stack for one walk, so each component starts with a clear failure flag.
    // Contexts hold its address and must not outlive this call.
    ScriptFieldWalkState state;
    ScriptFieldContext context;
    context.instance = instance;
    context.klass = klass;
    context.classes = &manager->GetCommonClasses();
    context.depth = 0;
    context.state = &state;
    TransferScriptFields(context, transfer);
}

// The templates are defined in this source, so other sources can link only against the instances
// named here. A further transfer type needs a line for each of the two functions.
template void TransferScriptFields<TypeTreeBuilder>(ScriptFieldContext&, TypeTreeBuilder&);
template void TransferScriptFields<BinaryWriteTransfer>(ScriptFieldContext&, BinaryWriteTransfer&);
template void TransferScriptFields<BinaryReadTransfer>(ScriptFieldContext&, BinaryReadTransfer&);
template void TransferScriptFields<ReferenceRemapTransfer>(ScriptFieldContext&, ReferenceRemapTransfer&);
template void TransferScriptFieldsOfComponent<TypeTreeBuilder>(MonoBehaviour&, TypeTreeBuilder&);
template void TransferScriptFieldsOfComponent<BinaryWriteTransfer>(MonoBehaviour&, BinaryWriteTransfer&);
template void TransferScriptFieldsOfComponent<BinaryReadTransfer>(MonoBehaviour&, BinaryReadTransfer&);
template void TransferScriptFieldsOfComponent<ReferenceRemapTransfer>(MonoBehaviour&, ReferenceRemapTransfer&);
