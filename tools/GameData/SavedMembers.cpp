/*
 * Looks a member up by name from the class towards its root base, trying a public field before the
 * public properties at each level, and tells its kind and whether it holds an array.
 */
#include "tools/GameData/SavedMembers.h"

#include "Runtime/Mono/MonoIncludes.h"

namespace
{
// Access bits of field and method attributes (ECMA-335 II.23.1.5, II.23.1.10).
const uint32_t kAccessMask = 0x7;
const uint32_t kAccessPublic = 0x6;

bool IsArrayType(MonoType* type) { return type != nullptr && mono_type_get_type(type) == MONO_TYPE_SZARRAY; }
} // namespace

SavedMember FindSavedMember(MonoClass* klass, const std::string& name)
{
    SavedMember member;
    for (MonoClass* level = klass; level != nullptr; level = mono_class_get_parent(level))
    {
        MonoClassField* field = mono_class_get_field_from_name(level, name.c_str());
        if (field != nullptr && (mono_field_get_flags(field) & kAccessMask) == kAccessPublic)
        {
            member.kind = SavedMemberKind::kField;
            member.isArray = IsArrayType(mono_field_get_type(field));
            return member;
        }
        // Mono's property iteration must start from a null iterator.
        void* iterator = nullptr;
        while (MonoProperty* property = mono_class_get_properties(level, &iterator))
        {
            if (name != mono_property_get_name(property))
                continue;
            MonoMethod* getter = mono_property_get_get_method(property);
            MonoMethod* setter = mono_property_get_set_method(property);
            // The getter's access decides where there is one: a private getter with a public
            // setter is passed over.
            MonoMethod* accessor = getter != nullptr ? getter : setter;
            if (accessor == nullptr || (mono_method_get_flags(accessor, nullptr) & kAccessMask) != kAccessPublic)
                continue;
            MonoMethodSignature* signature = mono_method_signature(accessor);
            // A setter's value counts as a parameter, so it is taken off; what is left belongs to
            // an indexer.
            const uint32_t indexParameters = mono_signature_get_param_count(signature) - (accessor == setter ? 1 : 0);
            if (indexParameters != 0)
                continue;
            member.kind = SavedMemberKind::kProperty;
            // A property without a getter is reported as no array.
            member.isArray = getter != nullptr && IsArrayType(mono_signature_get_return_type(signature));
            return member;
        }
    }
    // Still kNone, which tells the caller that nothing matched.
    return member;
}
