#include "tools/GameData/FieldPaths.h"

const TypeTreeNode* FieldNodeNamed(const TypeTreeNode* record, const std::string& name, size_t* place)
{
    if (record == nullptr)
        return nullptr;
    size_t index = 0;
    for (const TypeTreeNode& child : record->m_Children)
    {
        if (child.m_Name == name)
        {
            *place = index;
            return &child;
        }
        ++index;
    }
    return nullptr;
}

const TypeTreeNode* ElementNodeOf(const TypeTreeNode* field)
{
    if (field == nullptr || field->m_Children.empty())
        return nullptr;
    // A plain array holds its size and then its element; a vector holds
    // such an array.
    if (field->m_IsArray)
        return &field->m_Children.back();
    const TypeTreeNode& inner = field->m_Children.front();
    return inner.m_IsArray && !inner.m_Children.empty() ? &inner.m_Children.back() : nullptr;
}
