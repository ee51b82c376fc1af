/*
 * Stores the tree that TypeTreeBuilder fills and looks up nodes in it by dotted path.
 * GenerateTypeTree empties the root and runs the object's own transfer over a builder;
 * FindTypeTreeChild then descends one level for each path component.
 */
#include "Runtime/Serialize/TypeTree.h"

#include <cstring>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Serialize/TransferFunctions/TypeTreeBuilder.h"

TypeTreeNode::TypeTreeNode()
    : m_Father(nullptr),
      m_ByteSize(-1),
      m_Index(-1),
      m_IsArray(0),
      m_Version(1),
      m_MetaFlag(0),
      m_ByteOffset(-1),
      m_DirectPtr(nullptr)
{
}

void TypeTreeNode::Clear()
{
    m_Children.clear();
    m_Father = nullptr;
    m_Type.clear();
    m_Name.clear();
    m_ByteSize = -1;
    m_Index = -1;
    m_IsArray = 0;
    m_Version = 1;
    m_MetaFlag = 0;
    m_ByteOffset = -1;
    m_DirectPtr = nullptr;
}

TypeTreeNode& TypeTreeNode::AddChild()
{
    // A list keeps its elements in place as it grows, which the father pointers and the builder's
    // current node depend on.
    m_Children.emplace_back();
    TypeTreeNode& child = m_Children.back();
    child.m_Father = this;
    return child;
}

void GenerateTypeTree(Object& object, TypeTreeNode& root, int options)
{
    // Opening the root node does not drop old children, so a reused root has to be emptied first.
    root.Clear();
    const ClassInfo* info = Object::FindClassInfo(object.ClassID());
    // An unknown class gives size 0, an empty range, and every node then gets offset -1.
    const size_t instanceSize = info != nullptr && info->size > 0 ? size_t(info->size) : 0;
    TypeTreeBuilder builder(root, options, &object, instanceSize);
    object.VirtualTransferTypeTree(builder);
}

const TypeTreeNode* FindTypeTreeChild(const TypeTreeNode& root, const char* path)
{
    if (path == nullptr)
        return nullptr;
    const TypeTreeNode* node = &root;
    const char* component = path;
    for (;;)
    {
        const char* dot = std::strchr(component, '.');
        // For "a.bc" the first length is 1, up to the dot, and the second is 2, up to the
        // terminator.
        const size_t length = dot != nullptr ? size_t(dot - component) : std::strlen(component);
        const TypeTreeNode* found = nullptr;
        for (const TypeTreeNode& child : node->m_Children)
        {
            // Comparing lengths first keeps a prefix from matching. Among children of equal name
            // the first one wins.
            if (child.m_Name.size() == length && std::memcmp(child.m_Name.data(), component, length) == 0)
            {
                found = &child;
                break;
            }
        }
        if (found == nullptr)
            return nullptr;
        node = found;
        if (dot == nullptr)
            return node;
        component = dot + 1;
    }
}

TypeTreeNode* FindTypeTreeChild(TypeTreeNode& root, const char* path)
{
    // Casting const away is valid because the caller's root is not const.
    return const_cast<TypeTreeNode*>(FindTypeTreeChild(static_cast<const TypeTreeNode&>(root), path));
}
