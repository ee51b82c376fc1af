#include "tools/GameData/ScriptEnumFields.h"

#include <cstring>

#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/ScriptFieldSelection.h"
#include "tools/GameData/NearestPath.h"

namespace
{
// Field attribute bits (ECMA-335 II.23.1.5): an enum's members are its
// static literal fields.
const uint32_t kFieldStatic = 0x10;
const uint32_t kFieldLiteral = 0x40;

struct EnumMember
{
    std::string name;
    int64_t value = 0;
};

struct EnumShape
{
    std::string name;
    std::vector<EnumMember> members;
    bool flags = false;
};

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

// A number as the parser would have read it: the type tree takes only
// unsigned numbers into unsigned fields (an enum over a byte).
Description Number(int64_t value)
{
    return value >= 0 ? Description(uint64_t(value)) : Description(value);
}

std::string MemberList(const EnumShape& shape)
{
    std::string list;
    for (const EnumMember& member : shape.members)
        list += (list.empty() ? "" : ", ") + member.name + " " + std::to_string(member.value);
    return shape.name + " (" + (list.empty() ? "no members" : list) + ")";
}

void ResolveEnumValue(MonoClass* klass, Description& value, const std::string& path, std::vector<ValueError>& errors)
{
    if (!value.is_string() && !value.is_number_integer())
        return;
    const EnumShape shape = ShapeOf(klass);
    if (value.is_string())
    {
        const std::string& name = value.get_ref<const std::string&>();
        std::vector<std::string> names;
        for (const EnumMember& member : shape.members)
        {
            if (member.name == name)
            {
                value = Number(member.value);
                return;
            }
            names.push_back(member.name);
        }
        const std::string nearest = NearestPath(name, names);
        errors.push_back({path, value.dump() + " is no " + MemberList(shape) +
                                    (nearest.empty() ? "" : "; did you mean " + nearest + "?")});
        // Refused once: the field is then set to a number it takes.
        value = Number(0);
        return;
    }
    // A number past an int's range is the type's to refuse.
    if (value.is_number_unsigned() && value.get<uint64_t>() > uint64_t(INT64_MAX))
        return;
    const int64_t number = value.get<int64_t>();
    int64_t bits = 0;
    for (const EnumMember& member : shape.members)
    {
        if (member.value == number)
            return;
        bits |= member.value;
    }
    // A flags enum holds any union of its members' bits.
    if (shape.flags && number >= 0 && (number & ~bits) == 0)
        return;
    errors.push_back({path, std::to_string(number) + " is no " + MemberList(shape)});
    value = Number(0);
}

MonoClassField* FieldNamed(MonoClass* klass, const std::string& name)
{
    for (MonoClass* level = klass; level != nullptr; level = mono_class_get_parent(level))
        if (MonoClassField* field = mono_class_get_field_from_name(level, name.c_str()))
            return field;
    return nullptr;
}

void ResolveFields(MonoClass* klass, Description& fields, const std::string& path, std::vector<ValueError>& errors);

// The value of a field of that type: an enum, a list or array of values,
// or a record's fields. The walk follows the description, so it ends where
// the description does.
void ResolveValue(MonoType* type, Description& value, const std::string& path, std::vector<ValueError>& errors)
{
    const int code = mono_type_get_type(type);
    MonoClass* klass = mono_class_from_mono_type(type);
    if (klass == nullptr)
        return;
    if (code == MONO_TYPE_VALUETYPE && mono_class_is_enum(klass))
        return ResolveEnumValue(klass, value, path, errors);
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
            ResolveValue(mono_class_get_type(element), value[i], path + "[" + std::to_string(i) + "]", errors);
        return;
    }
    if (code == MONO_TYPE_CLASS && value.is_object() && IsNestableScriptClass(klass))
        ResolveFields(klass, value, path + ".", errors);
}

void ResolveFields(MonoClass* klass, Description& fields, const std::string& path, std::vector<ValueError>& errors)
{
    for (auto member = fields.begin(); member != fields.end(); ++member)
    {
        // A name no field has is the type tree's to refuse.
        if (MonoClassField* field = FieldNamed(klass, member.key()))
            ResolveValue(mono_field_get_type(field), member.value(), path + member.key(), errors);
    }
}
} // namespace

void ResolveEnumFields(MonoClass* klass, Description& fields, std::vector<ValueError>& errors)
{
    if (klass != nullptr && fields.is_object())
        ResolveFields(klass, fields, "", errors);
}
