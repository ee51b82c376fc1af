#pragma once
// Type trees: a run-time description of a class's serialized fields, one node
// per field, used to find a field's byte offset and type by its dotted path.

#include <cstdint>
#include <list>
#include <string>

class Object;

class TypeTreeNode
{
public:
    TypeTreeNode();
    // Nodes are linked to their fathers by address; they are neither copied nor moved.
    TypeTreeNode(const TypeTreeNode&) = delete;
    TypeTreeNode& operator=(const TypeTreeNode&) = delete;

    // Drops the children and returns every field to its initial value.
    void Clear();
    // Appends a child whose father is this node.
    TypeTreeNode& AddChild();

    std::list<TypeTreeNode> m_Children;
    TypeTreeNode* m_Father;
    std::string m_Type;
    std::string m_Name;
    int32_t m_ByteSize;    // -1: variable size
    int32_t m_Index;       // creation order; -1 when not numbered
    int32_t m_IsArray;     // 0 or 1
    int32_t m_Version;
    int32_t m_MetaFlag;    // TransferFieldFlags
    int32_t m_ByteOffset;  // from the start of the described object; -1 outside it
    void* m_DirectPtr;     // the field in the object the tree was built from
};

// Empties root and fills it with the object's tree.
void GenerateTypeTree(Object& object, TypeTreeNode& root, int options = 0);

// The node reached by a path of field names separated by '.', starting below
// the root (the root's own name is not part of the path); null when a
// component matches no child exactly.
const TypeTreeNode* FindTypeTreeChild(const TypeTreeNode& root, const char* path);
TypeTreeNode* FindTypeTreeChild(TypeTreeNode& root, const char* path);
