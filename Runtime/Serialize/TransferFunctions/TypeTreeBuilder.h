#pragma once
// The visitor that describes a class's fields as a tree of TypeTreeNode.

#include <cstddef>
#include <cstdint>
#include <string>

#include "Runtime/Serialize/SerializeFlags.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Serialize/TypeTree.h"

class TypeTreeBuilder
{
public:
    // base and instanceSize bound the described object so that fields inside
    // it get byte offsets; a null base gives every field offset -1.
    TypeTreeBuilder(TypeTreeNode& root, int options, const void* base = nullptr, size_t instanceSize = 0);

    static constexpr bool IsReading() { return false; }
    static constexpr bool IsWriting() { return false; }
    static constexpr bool IsBuildingTypeTree() { return true; }
    static constexpr bool IsRemapping() { return false; }
    int GetFlags() const { return m_Options; }

    template <class T>
    void Transfer(T& data, const char* name, int metaFlags = 0)
    {
        OpenNode(name, SerializeTraits<T>::GetTypeString(), &data, metaFlags | SerializeTraits<T>::kNodeFlags);
        SerializeTraits<T>::Transfer(data, *this);
        CloseNode();
    }
    // Nested classes carry their flags the same way under every visitor.
    template <class T>
    void TransferWithFlags(T& data, const char* name, int metaFlags)
    {
        Transfer(data, name, metaFlags);
    }

    // Described as every field is, marked kOptionalTrailingField and
    // followed by alignment, so that a reader of the tree takes data that
    // ends before it as whole.
    template <class T>
    void TransferOptionalTrailingField(T& data, const char* name, int metaFlags = 0)
    {
        Transfer(data, name, metaFlags | kOptionalTrailingField);
        Align();
    }

    void OpenNode(const char* name, const std::string& type, const void* address, int metaFlags);
    void CloseNode();
    void OpenArrayNode(const char* name, const char* type, const void* sizeAddress, int metaFlags);
    void CloseArrayNode();
    void SetVersion(int version);
    // Marks the field just closed as followed by alignment.
    void Align();
    // A "TypelessData" node: an SInt32 "size" and "UInt8" "data", aligned.
    void TransferTypelessData(const char* name, int metaFlags);
    void TransferTypeless(uint32_t& byteSize, const char* name, int metaFlags = 0)
    {
        (void)byteSize;
        TransferTypelessData(name, metaFlags);
    }
    void TransferTypelessData(uint32_t, void*) {}

    // Operations the traits call on the open node.
    template <class T>
    void TransferBasicData(T&)
    {
        m_Current->m_ByteSize = int32_t(sizeof(T));
    }

    template <class Container>
    void TransferSTLStyleArray(Container& data)
    {
        typedef typename Container::value_type Element;
        int32_t size = int32_t(data.size());
        OpenArrayNode("Array", "Array", &size, 0);
        Element element = Element();
        Transfer(element, "data");
        CloseArrayNode();
        if (IsRawCopyElement<Element>::value && sizeof(Element) == 1)
            Align();
    }

    template <class Map>
    void TransferSTLStyleMap(Map& data)
    {
        typedef std::pair<typename Map::key_type, typename Map::mapped_type> Pair;
        int32_t size = int32_t(data.size());
        OpenArrayNode("Array", "Array", &size, 0);
        Pair element = Pair();
        Transfer(element, "data");
        CloseArrayNode();
    }

    template <class T>
    void TransferPPtr(PPtr<T>& data)
    {
        AddReferenceFields(&data);
    }
    template <class T>
    void TransferCachedPPtr(CachedPPtr<T>& data)
    {
        AddReferenceFields(&data);
    }

    TypeTreeNode& GetRoot() { return m_Root; }

private:
    void AddLeaf(const char* name, const char* type, const void* address, int32_t byteSize, int metaFlags);
    void AddReferenceFields(const void* address);

    TypeTreeNode& m_Root;
    TypeTreeNode* m_Current;
    int m_Options;
    const uint8_t* m_Base;
    size_t m_InstanceSize;
    int32_t m_NextIndex;
};
