/*
 * Decides which fields of a script class are stored and in which form, and prepares the objects
 * that nested and array fields are read from or written to. Classification looks only at the type,
 * so its nested and list answers are provisional: IsNestableScriptClass and ResolveArrayOrList may
 * still refuse the field. The functions that prepare objects also work without a container, as
 * when only a type tree is built.
 */
#include "Runtime/Mono/ScriptFieldSelection.h"

#include <cstring>

#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoObjectBridge.h"

#include <mono/metadata/reflection.h>

namespace
{
// Metadata attribute bits (ECMA-335 II.23.1.5 and II.23.1.15).
const uint32_t kFieldAccessMask = 0x7;
const uint32_t kFieldAccessFamily = 4;
const uint32_t kFieldStatic = 0x10;
const uint32_t kFieldInitOnly = 0x20;
const uint32_t kFieldNotSerialized = 0x80;
const uint32_t kTypeSerializable = 0x2000;
const uint32_t kTypeInterface = 0x20;
const uint32_t kTypeAbstract = 0x80;

// Takes over the attribute info and frees it, even when there is no attribute class to look for.
// Null info means that no attributes are present.
bool AttributesContain(MonoCustomAttrInfo* attributes, MonoClass* attributeClass)
{
    if (attributes == nullptr)
        return false;
    const bool found = attributeClass != nullptr && mono_custom_attrs_has_attr(attributes, attributeClass);
    mono_custom_attrs_free(attributes);
    return found;
}

// An enum's type code says only that it is a value type, so the integer behind it has to be asked
// for separately.
bool IsEnumWithBase(MonoClass* klass, int baseCode)
{
    MonoType* base = mono_class_enum_basetype(klass);
    return base != nullptr && mono_type_get_type(base) == baseCode;
}
}

bool HasSerializePrivateVariables(MonoClass* klass, const EngineClassCache& classes)
{
    if (klass == nullptr)
        return false;
    return AttributesContain(mono_custom_attrs_from_class(klass), classes.serializePrivateVariables);
}

bool IsSerializedScriptField(MonoClass* klass, MonoClassField* field, bool serializePrivate,
                             const EngineClassCache& classes)
{
    const uint32_t flags = mono_field_get_flags(field);
    // Tested first, so neither public access nor an attribute can bring such a field back. A
    // public readonly field has flags 0x26, for example, and is refused for its 0x20 bit.
    if (flags & (kFieldStatic | kFieldInitOnly | kFieldNotSerialized))
        return false;
    const uint32_t access = flags & kFieldAccessMask;
    // Private is 1, assembly 3 and family-or-assembly 5, all caught by the low bit; family is 4
    // and needs its own test. Public is 6, so it passes as unrestricted.
    const bool restricted = (access & 1u) != 0 || access == kFieldAccessFamily;
    if (!restricted || serializePrivate)
        return true;
    return AttributesContain(mono_custom_attrs_from_field(klass, field), classes.serializeField);
}

// Differs from ClassifyScriptField in what it accepts: a double, an array or a generic instance is
// skipped as an element, though each has a kind as a field.
ScriptFieldKind ClassifyScriptArrayElement(MonoClass* elementClass, const EngineClassCache& classes)
{
    if (elementClass == nullptr)
        return kScriptFieldSkipped;
    const int code = mono_type_get_type(mono_class_get_type(elementClass));
    switch (code)
    {
    case MONO_TYPE_I4: return kScriptFieldInt;
    case MONO_TYPE_R4: return kScriptFieldFloat;
    case MONO_TYPE_U1: return kScriptFieldByte;
    case MONO_TYPE_STRING: return kScriptFieldString;
    default: break;
    }
    // elementClass is not null here, so an engine class missing from the cache, held as null,
    // cannot match by accident.
    if (elementClass == classes.vector3) return kScriptFieldVector3;
    if (elementClass == classes.vector2) return kScriptFieldVector2;
    if (elementClass == classes.vector4) return kScriptFieldVector4;
    if (elementClass == classes.quaternion) return kScriptFieldQuaternion;
    if (elementClass == classes.matrix4x4) return kScriptFieldMatrix;
    if (elementClass == classes.color) return kScriptFieldColor;
    if (elementClass == classes.rect) return kScriptFieldRect;
    if (elementClass == classes.layerMask) return kScriptFieldLayerMask;
    if (code == MONO_TYPE_BOOLEAN)
        return kScriptFieldByte;
    if (code == MONO_TYPE_VALUETYPE && mono_class_is_enum(elementClass))
    {
        if (IsEnumWithBase(elementClass, MONO_TYPE_U1))
            return kScriptFieldByte;
        if (IsEnumWithBase(elementClass, MONO_TYPE_I4))
            return kScriptFieldInt;
        return kScriptFieldUnsupportedEnum;
    }
    // Has to come before the nested case: engine object types are classes too, and would otherwise
    // be stored by their fields instead of as references.
    if (code == MONO_TYPE_CLASS && EngineClassIDForManagedClass(elementClass) != -1)
        return kScriptFieldReference;
    if (code == MONO_TYPE_CLASS)
        return kScriptFieldNested;
    return kScriptFieldSkipped;
}

// levelClass is the class that declares the field; it serves only to detect a field of the class's
// own type.
ScriptFieldKind ClassifyScriptField(MonoType* type, MonoClass* levelClass, const EngineClassCache& classes)
{
    const int code = mono_type_get_type(type);
    switch (code)
    {
    case MONO_TYPE_BOOLEAN: return kScriptFieldByte;
    case MONO_TYPE_U1: return kScriptFieldByte;
    case MONO_TYPE_I4: return kScriptFieldInt;
    case MONO_TYPE_R4: return kScriptFieldFloat;
    case MONO_TYPE_R8: return kScriptFieldDouble;
    case MONO_TYPE_STRING: return kScriptFieldString;
    case MONO_TYPE_SZARRAY: return kScriptFieldArray;
    // Any generic instance gets this kind, a dictionary as well. ResolveArrayOrList later refuses
    // what is not the class library's List.
    case MONO_TYPE_GENERICINST: return kScriptFieldList;
    case MONO_TYPE_VALUETYPE:
    {
        MonoClass* klass = mono_class_from_mono_type(type);
        if (klass == nullptr) return kScriptFieldSkipped;
        if (klass == classes.vector3) return kScriptFieldVector3;
        if (klass == classes.vector2) return kScriptFieldVector2;
        if (klass == classes.vector4) return kScriptFieldVector4;
        if (klass == classes.rect) return kScriptFieldRect;
        if (klass == classes.quaternion) return kScriptFieldQuaternion;
        if (klass == classes.matrix4x4) return kScriptFieldMatrix;
        if (klass == classes.color) return kScriptFieldColor;
        if (klass == classes.layerMask) return kScriptFieldLayerMask;
        if (!mono_class_is_enum(klass))
            return kScriptFieldSkipped;
        if (IsEnumWithBase(klass, MONO_TYPE_U1)) return kScriptFieldByte;
        if (IsEnumWithBase(klass, MONO_TYPE_I4)) return kScriptFieldInt;
        return kScriptFieldUnsupportedEnum;
    }
    case MONO_TYPE_CLASS:
    {
        MonoClass* klass = mono_class_from_mono_type(type);
        if (klass == nullptr) return kScriptFieldSkipped;
        if (EngineClassIDForManagedClass(klass) != -1) return kScriptFieldReference;
        if (klass == classes.animationCurve) return kScriptFieldAnimationCurve;
        // A node class with a field for the next node would nest without end, because
        // GetOrCreateNestedObject fills each null field with a new object that has the same field
        // again.
        if (klass == levelClass) return kScriptFieldSkipped;
        return kScriptFieldNested;
    }
    default:
        return kScriptFieldSkipped;
    }
}

bool IsNestableScriptClass(MonoClass* klass)
{
    if (klass == nullptr)
        return false;
    // Interfaces and abstract classes cannot be instantiated to hold the fields.
    const uint32_t flags = mono_class_get_flags(klass);
    // Flags of 0x2000 pass, while 0x2080, a serializable abstract class, is refused.
    if ((flags & kTypeSerializable) == 0 || (flags & (kTypeInterface | kTypeAbstract)) != 0)
        return false;
    MonoImage* image = mono_class_get_image(klass);
    // Class library types are refused even when marked serializable; below, only classes from
    // images the manager knows are let through, and none without a manager.
    if (image == mono_get_corlib())
        return false;
    MonoManager* manager = MonoManagerInstanceIfExists();
    return manager != nullptr && manager->IndexOfImage(image) != -1;
}

// For an array, only elementClass is set, and field and container stay as passed. For a list with
// a container, both are redirected to the list's item array and the list itself, so the caller can
// go on as with an array field; sizePointer then gives the count. False means the type is neither,
// or the list could not be resolved or created.
bool ResolveArrayOrList(int typeCode, MonoType* fieldType, MonoClassField** field, MonoObject** container,
                        MonoClass** elementClass, int32_t** sizePointer, MonoObject** listObject)
{
    *sizePointer = nullptr;
    *listObject = nullptr;
    MonoClass* klass = mono_class_from_mono_type(fieldType);
    if (klass == nullptr)
        return false;
    if (typeCode == MONO_TYPE_SZARRAY)
    {
        *elementClass = mono_class_get_element_class(klass);
        return *elementClass != nullptr;
    }
    // The image is compared too, so that a script's own class with the same name is not taken for
    // the library's list.
    if (std::strcmp(mono_class_get_name(klass), "List`1") != 0 || mono_class_get_image(klass) != mono_get_corlib())
        return false;
    // The item array is the list's first instance array field, its count the
    // next int field (the layouts of the class library's versions differ in
    // their constants, not in this order).
    MonoClassField* items = nullptr;
    MonoClassField* size = nullptr;
    void* iterator = nullptr;
    while (MonoClassField* candidate = mono_class_get_fields(klass, &iterator))
    {
        // A static array, such as a shared empty one, would otherwise be taken for the items.
        if (mono_field_get_flags(candidate) & kFieldStatic)
            continue;
        const int code = mono_type_get_type(mono_field_get_type(candidate));
        if (items == nullptr && code == MONO_TYPE_SZARRAY)
            items = candidate;
        else if (items != nullptr && code == MONO_TYPE_I4)
        {
            // With fields in the order items, size, version, the first int after the array is the
            // size; stopping here keeps the version from replacing it.
            size = candidate;
            break;
        }
    }
    if (items == nullptr || size == nullptr)
        return false;
    *elementClass = mono_class_get_element_class(mono_class_from_mono_type(mono_field_get_type(items)));
    if (*elementClass == nullptr)
        return false;
    MonoObject* list = nullptr;
    if (*container != nullptr)
        mono_field_get_value(*container, *field, &list);
    if (list == nullptr)
    {
        list = mono_object_new(mono_domain_get(), klass);
        if (list == nullptr)
            return false;
        // mono_object_new only zeroes the memory; the constructor gives the list its initial
        // state. The new list is not stored in the field here, but handed out through listObject.
        InvokeDefaultConstructorLogged(list);
    }
    *listObject = list;
    if (*container == nullptr)
        return true;  // type trees: the list is dropped, no count
    *field = items;
    *container = list;
    *sizePointer = reinterpret_cast<int32_t*>(reinterpret_cast<char*>(list) + mono_field_get_offset(size));
    // sizePointer points into the list object itself, so writing through it changes the count that
    // managed code sees.
    return true;
}

// Fills nested only on success. An object already in the field is reused, so values that are not
// overwritten later survive.
bool GetOrCreateNestedObject(MonoClassField* field, MonoClass* klass, MonoObject* container,
                             const ScriptFieldContext& parent, ScriptFieldContext& nested)
{
    if (!IsNestableScriptClass(klass))
        return false;
    MonoObject* object = nullptr;
    if (container != nullptr)
    {
        mono_field_get_value(container, field, &object);
        if (object == nullptr)
        {
            object = mono_object_new(mono_domain_get(), klass);
            if (object == nullptr)
                return false;
            InvokeDefaultConstructorLogged(object);
            // Attaches the new object to its container. For a reference field Mono takes the
            // object itself here, whereas the read above takes the address of a variable to fill.
            mono_field_set_value(container, field, object);
        }
    }
    else
    {
        // With no container, the object is stored in no field and serves only this walk.
        object = NewManagedObjectOfClass(klass);
        if (object == nullptr)
            return false;
    }
    // Copied first, so that whatever is not replaced below carries over from the parent. A parent
    // at depth 0 gives a nested depth of 1.
    nested = parent;
    nested.instance = object;
    nested.klass = klass;
    nested.depth = parent.depth + 1;
    return true;
}

bool MakeNestedArrayContext(MonoClassField* field, MonoClass* elementClass, MonoObject* container,
                            int32_t* sizePointer, const EngineClassCache& classes, int depth,
                            ScriptArrayContext& out)
{
    if (!IsNestableScriptClass(elementClass))
        return false;
    // Stays null without a container or when the field is null; unlike GetOrCreateNestedObject,
    // nothing is created here.
    out.array = nullptr;
    if (container != nullptr)
        mono_field_get_value(container, field, &out.array);
    out.elementClass = elementClass;
    // Keeps the address, so the cache passed in must outlive the context.
    out.classes = &classes;
    out.field = field;
    out.container = container;
    out.sizePointer = sizePointer;
    // Taken as passed, not raised by one as for a nested object.
    out.depth = depth;
    return true;
}
