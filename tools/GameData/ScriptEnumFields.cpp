#include "tools/GameData/ScriptEnumFields.h"

#include <cstring>

#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/ScriptFieldSelection.h"
#include "tools/GameData/EnumValues.h"
#include "tools/GameData/FieldPaths.h"

namespace
{
// Field attribute bits (ECMA-335 II.23.1.5): an enum's members are its
// static literal fields.
const uint32_t kFieldStatic = 0x10;
const uint32_t kFieldLiteral = 0x40;

EnumShape ShapeOf(MonoClass* klass)
{
    EnumShape shape;
    shape.name = mono_class_get_name(klass);
    MonoVTable* table = mono_class_vtable(mono_domain_get(), klass);
    void* iterator = nullptr;
    while (MonoClassField* field = mono_class_get_fields(klass, &iterator))
    {
        const uint32_t bits = mono_field_get_flags(field);
        if ((bits & kFieldStatic) == 0 || (bits & kFieldLiteral) == 0 || table == nullptr)
            continue;
        // The serializer takes enums over a byte or an int alone; either
        // fits the low bytes of a zeroed 64-bit value.
        int64_t value = 0;
        mono_field_static_get_value(table, field, &value);
        MonoType* base = mono_class_enum_basetype(klass);
        if (base != nullptr && mono_type_get_type(base) == MONO_TYPE_I4)
            value = int64_t(int32_t(value));
        shape.members.push_back({mono_field_get_name(field), value});
    }
    MonoClass* flagsAttribute = mono_class_from_name(mono_get_corlib(), "System", "FlagsAttribute");
    if (MonoCustomAttrInfo* attributes = mono_custom_attrs_from_class(klass))
    {
        shape.flags = flagsAttribute != nullptr && mono_custom_attrs_has_attr(attributes, flagsAttribute);
        mono_custom_attrs_free(attributes);
    }
    return shape;
}

MonoClassField* FieldNamed(MonoClass* klass, const std::string& name)
{
    for (MonoClass* level = klass; level != nullptr; level = mono_class_get_parent(level))
        if (MonoClassField* field = mono_class_get_field_from_name(level, name.c_str()))
            return field;
    return nullptr;
}

void ResolveFields(MonoClass* klass, const TypeTreeNode* node, Description& fields, const std::string& path,
                   std::vector<ValueError>& errors);

// The value of a field of that type: an enum, a list or array of values,
// or a record's fields, by name or in order. node is the field's type-tree
// node (the order of a record's fields). The walk follows the description,
// so it ends where the description does.
void ResolveValue(MonoType* type, const TypeTreeNode* node, Description& value, const std::string& path,
                  std::vector<ValueError>& errors)
{
    const int code = mono_type_get_type(type);
    MonoClass* klass = mono_class_from_mono_type(type);
    if (klass == nullptr)
        return;
    if (code == MONO_TYPE_VALUETYPE && mono_class_is_enum(klass))
        return ResolveEnumValue(ShapeOf(klass), value, path, errors);
    if ((code == MONO_TYPE_SZARRAY || code == MONO_TYPE_GENERICINST) && value.is_array())
    {
        MonoClassField* field = nullptr;
        MonoObject* container = nullptr;
        MonoClass* element = nullptr;
        int32_t* size = nullptr;
        MonoObject* list = nullptr;
        if (!ResolveArrayOrList(code, type, &field, &container, &element, &size, &list) || element == nullptr)
            return;
        for (size_t i = 0; i < value.size(); ++i)
            ResolveValue(mono_class_get_type(element), ElementNodeOf(node), value[i],
                         path + "[" + std::to_string(i) + "]", errors);
        return;
    }
    if (code != MONO_TYPE_CLASS || !IsNestableScriptClass(klass))
        return;
    if (value.is_object())
        return ResolveFields(klass, node, value, path + ".", errors);
    // A record's fields in the order its type tree holds them ([0, "Star"]).
    if (!value.is_array() || node == nullptr || value.size() != node->m_Children.size())
        return;
    size_t place = 0;
    for (const TypeTreeNode& child : node->m_Children)
    {
        if (MonoClassField* field = FieldNamed(klass, child.m_Name))
            ResolveValue(mono_field_get_type(field), &child, value[place], path + "[" + std::to_string(place) + "]",
                         errors);
        ++place;
    }
}

void ResolveFields(MonoClass* klass, const TypeTreeNode* node, Description& fields, const std::string& path,
                   std::vector<ValueError>& errors)
{
    for (auto member = fields.begin(); member != fields.end(); ++member)
    {
        // A name no field has is the type tree's to refuse.
        size_t place = 0;
        if (MonoClassField* field = FieldNamed(klass, member.key()))
            ResolveValue(mono_field_get_type(field), FieldNodeNamed(node, member.key(), &place), member.value(),
                         path + member.key(), errors);
    }
}
} // namespace

void ResolveEnumFields(MonoClass* klass, const TypeTreeNode* tree, Description& fields,
                       std::vector<ValueError>& errors)
{
    if (klass != nullptr && fields.is_object())
        ResolveFields(klass, tree, fields, "", errors);
}
