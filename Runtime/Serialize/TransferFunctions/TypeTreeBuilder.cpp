/*
 * Turns the calls an object's transfer makes into a tree of TypeTreeNode. OpenNode goes one level
 * down and CloseNode one level up, folding the child's size and alignment into its father, so
 * opens and closes must pair up. m_Current is the open node; it is null before the root opens and
 * again once it closes.
 */
#include "Runtime/Serialize/TransferFunctions/TypeTreeBuilder.h"

TypeTreeBuilder::TypeTreeBuilder(TypeTreeNode& root, int options, const void* base, size_t instanceSize)
    : m_Root(root),
      m_Current(nullptr),
      m_Options(options),
      m_Base(static_cast<const uint8_t*>(base)),
      m_InstanceSize(instanceSize),
      m_NextIndex(0)
{
}

void TypeTreeBuilder::OpenNode(const char* name, const std::string& type, const void* address, int metaFlags)
{
    TypeTreeNode* node;
    if (m_Current == nullptr)
    {
        node = &m_Root;
        node->m_Father = nullptr;
        node->m_MetaFlag = metaFlags;
    }
    else
    {
        node = &m_Current->AddChild();
        // A child inherits its father's flags, except kAnyChildAligned: that one reports alignment
        // among the father's earlier children and says nothing about a new sibling.
        node->m_MetaFlag = (metaFlags | m_Current->m_MetaFlag) & ~kAnyChildAligned;
    }
    node->m_Type = type;
    node->m_Name = name != nullptr ? name : "";
    // Starts the sum CloseNode adds to; the constructor's -1 would make the father variable-sized.
    node->m_ByteSize = 0;
    // A skipped node takes no number, so numbered nodes stay consecutive: with the middle one of
    // three skipped they get 0, -1, 1.
    if ((node->m_MetaFlag & kNotIndexedField) && (m_Options & kTypeTreeSkipNotIndexedFields))
        node->m_Index = -1;
    else
        node->m_Index = m_NextIndex++;
    const uint8_t* field = static_cast<const uint8_t*>(address);
    if (m_Base != nullptr && field >= m_Base && field < m_Base + m_InstanceSize)
        node->m_ByteOffset = int32_t(field - m_Base);
    else
        node->m_ByteOffset = -1;
    node->m_DirectPtr = const_cast<void*>(address);
    m_Current = node;
}

void TypeTreeBuilder::CloseNode()
{
    TypeTreeNode* child = m_Current;
    if (child == nullptr)
        return;
    TypeTreeNode* father = child->m_Father;
    m_Current = father;
    if (father == nullptr)
        return;
    // -1 is sticky: children of 4 and 12 bytes give 16, but one variable-sized child makes every
    // ancestor -1.
    if (father->m_ByteSize == -1 || child->m_ByteSize == -1)
        father->m_ByteSize = -1;
    else
        father->m_ByteSize += child->m_ByteSize;
    if (child->m_MetaFlag & kAnyChildAligned)
        father->m_MetaFlag |= kAnyChildAligned;
}

void TypeTreeBuilder::AddLeaf(const char* name, const char* type, const void* address, int32_t byteSize,
                              int metaFlags)
{
    OpenNode(name, type, address, metaFlags);
    // Must be set before CloseNode, which adds it to the father.
    m_Current->m_ByteSize = byteSize;
    CloseNode();
}

void TypeTreeBuilder::OpenArrayNode(const char* name, const char* type, const void* sizeAddress, int metaFlags)
{
    OpenNode(name, type, nullptr, metaFlags);
    m_Current->m_IsArray = 1;
    AddLeaf("size", "SInt32", sizeAddress, 4, 0);
}

void TypeTreeBuilder::CloseArrayNode()
{
    // The children describe the count and one sample element, so their sum is not the array's size
    // and is replaced before closing.
    if (m_Current != nullptr)
        m_Current->m_ByteSize = -1;
    CloseNode();
}

void TypeTreeBuilder::SetVersion(int version)
{
    if (m_Current != nullptr)
        m_Current->m_Version = version;
}

void TypeTreeBuilder::Align()
{
    // Works on the last closed child, so the father must still be open.
    if (m_Current == nullptr || m_Current->m_Children.empty())
        return;
    m_Current->m_Children.back().m_MetaFlag |= kAlignAfterField;
    m_Current->m_MetaFlag |= kAnyChildAligned;
}

void TypeTreeBuilder::TransferTypelessData(const char* name, int metaFlags)
{
    int32_t size = 0;
    OpenNode(name, "TypelessData", nullptr, metaFlags);
    m_Current->m_IsArray = 1;
    AddLeaf("size", "SInt32", &size, 4, 0);
    AddLeaf("data", "UInt8", nullptr, 1, 0);
    m_Current->m_ByteSize = -1;
    CloseNode();
    // Runs after the close so that the mark lands on the TypelessData node and not on its "data"
    // leaf.
    Align();
}

void TypeTreeBuilder::AddReferenceFields(const void* address)
{
    AddLeaf("m_FileID", "SInt32", address, 4, 0);
    // Without an address this leaf gets offset -1; only m_FileID can be located in the object.
    AddLeaf("m_PathID", "SInt32", nullptr, 4, 0);
}
