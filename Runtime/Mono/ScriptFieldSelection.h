#pragma once
// Which managed fields of a script class are stored with its component, and
// what kind of stream form each one takes, as the runtime's metadata tells
// them; the transfers take the answers from each class's plan
// (ScriptFieldPlan.h), which asks these once per class.

#include <cstdint>

#include "Runtime/Mono/MonoTypes.h"

struct EngineClassCache;

// Below this depth a level may still enter nested serializable objects.
enum { kMaxScriptFieldNestingDepth = 7 };

// Shared by every level of one walk: a refused count stops all further fields.
struct ScriptFieldWalkState
{
    bool failed = false;
};

// One level of the walk over a script instance's fields.
struct ScriptFieldContext
{
    MonoObject* instance = nullptr;  // null while building type trees of array elements
    MonoClass* klass = nullptr;      // the class whose own declared fields this level visits
    const EngineClassCache* classes = nullptr;
    int depth = 0;
    ScriptFieldWalkState* state = nullptr;
};

// An array or list of nested serializable objects.
struct ScriptArrayContext
{
    MonoArray* array = nullptr;
    MonoClass* elementClass = nullptr;
    const EngineClassCache* classes = nullptr;
    MonoClassField* field = nullptr;  // for a list, its item-array field
    MonoObject* container = nullptr;  // for a list, the list object
    int32_t* sizePointer = nullptr;   // for a list, its element count
    int depth = 0;
};

// The stream forms of single fields and of array elements.
enum ScriptFieldKind
{
    kScriptFieldSkipped,
    kScriptFieldUnsupportedEnum,
    kScriptFieldByte,  // bool, byte, enum over byte
    kScriptFieldInt,   // int, enum over int
    kScriptFieldFloat,
    kScriptFieldDouble,
    kScriptFieldString,
    kScriptFieldVector2,
    kScriptFieldVector3,
    kScriptFieldVector4,
    kScriptFieldRect,
    kScriptFieldQuaternion,
    kScriptFieldMatrix,
    kScriptFieldColor,
    kScriptFieldLayerMask,
    kScriptFieldReference,
    kScriptFieldAnimationCurve,
    kScriptFieldNested,
    kScriptFieldArray,  // SZARRAY
    kScriptFieldList,   // GENERICINST
};

// The class's own custom attributes hold SerializePrivateVariables (or a subclass).
bool HasSerializePrivateVariables(MonoClass* klass, const EngineClassCache& classes);
// The attribute and access rules: static, readonly and not-serialized fields
// never; non-public ones only with SerializeField or serializePrivate.
bool IsSerializedScriptField(MonoClass* klass, MonoClassField* field, bool serializePrivate,
                             const EngineClassCache& classes);
// The kind of a single field declared in levelClass.
ScriptFieldKind ClassifyScriptField(MonoType* type, MonoClass* levelClass, const EngineClassCache& classes);
// The kind of an array or list element; never kScriptFieldArray or List.
ScriptFieldKind ClassifyScriptArrayElement(MonoClass* elementClass, const EngineClassCache& classes);
// Serializable, not from the core library, and from an assembly the script manager loaded.
bool IsNestableScriptClass(MonoClass* klass);

// Step into an array or list field. For a list, *field becomes its item-array
// field, *container the list (created with its constructor when null; without
// a container one is made and dropped) and *sizePointer its count. False for
// generic types other than the core library's List`1.
bool ResolveArrayOrList(int typeCode, MonoType* fieldType, MonoClassField** field, MonoObject** container,
                        MonoClass** elementClass, int32_t** sizePointer, MonoObject** listObject);

// The nested object of a field: its value, created (constructor run) and
// stored when null; without a container a constructor-less object stored
// nowhere. False when the class may not be nested.
bool GetOrCreateNestedObject(MonoClassField* field, MonoClass* klass, MonoObject* container,
                             const ScriptFieldContext& parent, ScriptFieldContext& nested);
bool MakeNestedArrayContext(MonoClassField* field, MonoClass* elementClass, MonoObject* container,
                            int32_t* sizePointer, const EngineClassCache& classes, int depth,
                            ScriptArrayContext& out);
