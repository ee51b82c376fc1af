#pragma once
// The values a dotted field path reaches in a description's fields:
// "m_Shadows.m_Type" a record's field, "m_Axes[].joyNum" a field of each
// element of a list. A record is written as an object of its fields or as
// the list of them in order ([x, y, z]); given the record's type-tree node,
// the list's element for a field is found by the field's place in it, as
// the fields are set. Each value is visited with the path the setting of
// fields names it by ("m_Axes[0].joyNum", "spot[0]").

#include <cstddef>
#include <string>

#include "Runtime/Serialize/TypeTree.h"

// The child of a record's node of that name, with its place; null when none
// (or no node).
const TypeTreeNode* FieldNodeNamed(const TypeTreeNode* record, const std::string& name, size_t* place);
// The element node of an array field's node (a vector, a plain array);
// null when none.
const TypeTreeNode* ElementNodeOf(const TypeTreeNode* field);

// visit(value, path) for each value the path reaches from `from` on; node is
// the type-tree node of the record value is (null when not known).
template <class Json, class Visit>
void VisitFieldPath(Json& value, const std::string& path, const TypeTreeNode* node, const Visit& visit,
                    size_t from = 0, const std::string& at = std::string())
{
    if (from >= path.size())
        return visit(value, at);
    const size_t dot = path.find('.', from);
    std::string name = path.substr(from, dot == std::string::npos ? std::string::npos : dot - from);
    const size_t next = dot == std::string::npos ? path.size() : dot + 1;
    const bool each = name.size() > 2 && name.compare(name.size() - 2, 2, "[]") == 0;
    if (each)
        name.resize(name.size() - 2);
    size_t place = 0;
    const TypeTreeNode* fieldNode = FieldNodeNamed(node, name, &place);
    std::string fieldAt;
    Json* field = nullptr;
    if (value.is_object() && value.contains(name))
    {
        field = &value[name];
        fieldAt = at.empty() ? name : at + "." + name;
    }
    else if (value.is_array() && fieldNode != nullptr && value.size() == node->m_Children.size())
    {
        field = &value[place];
        fieldAt = at + "[" + std::to_string(place) + "]";
    }
    if (field == nullptr)
        return;
    if (!each)
        return VisitFieldPath(*field, path, fieldNode, visit, next, fieldAt);
    if (!field->is_array())
        return;
    const TypeTreeNode* element = ElementNodeOf(fieldNode);
    for (size_t i = 0; i < field->size(); ++i)
        VisitFieldPath((*field)[i], path, element, visit, next, fieldAt + "[" + std::to_string(i) + "]");
}
