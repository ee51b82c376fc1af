/*
 * Turns a walk over an object's fields into the byte layout that BinaryReadTransfer reads.
 * Transfer hands each value to its SerializeTraits, which gets this visitor to call back for basic
 * data, containers or references, and these end in writes to m_Cache. Attach comes before the
 * first field. Counts, element order and alignment must stay in step with the reader, since the
 * stream carries no field names to recover by.
 */
#pragma once
// The visitor that appends an object's fields to a store through a CacheWrapWriter.

#include <cstddef>
#include <cstdint>
#include <utility>

#include "Runtime/BaseClasses/PersistentObjectProvider.h"
#include "Runtime/Serialize/CacheWriter.h"
#include "Runtime/Serialize/SerializeTraits.h"

class BinaryWriteTransfer
{
public:
    explicit BinaryWriteTransfer(int options = 0) : m_Options(options) {}

    static constexpr bool IsReading() { return false; }
    static constexpr bool IsWriting() { return true; }
    static constexpr bool IsBuildingTypeTree() { return false; }
    static constexpr bool IsRemapping() { return false; }
    int GetFlags() const { return m_Options; }

    // Writing always starts at position 0 of the store.
    void Attach(CacheBase& store) { m_Cache.Attach(store); }
    bool Finish() { return m_Cache.Finish(); }
    size_t Position() const { return m_Cache.Position(); }
    CacheWrapWriter& GetCache() { return m_Cache; }

    template <class T>
    void Transfer(T& data, const char*, int = 0)
    {
        SerializeTraits<T>::Transfer(data, *this);
    }
    template <class T>
    void TransferWithFlags(T& data, const char* name, int metaFlags)
    {
        Transfer(data, name, metaFlags);
    }

    // Always written, with the alignment after it: what is written now
    // holds every field (BinaryReadTransfer reads it only where it is there).
    template <class T>
    void TransferOptionalTrailingField(T& data, const char* name, int metaFlags = 0)
    {
        // The reader aligns after this field too, so both sides must change together.
        Transfer(data, name, metaFlags);
        Align();
    }

    void Align() { m_Cache.Align(); }
    void SetVersion(int) {}
    void WriteDirect(const void* bytes, size_t length) { m_Cache.Write(bytes, length); }

    // Only the count is written here; TransferTypelessData must follow with the same byteSize, or
    // the reader takes later fields for the bytes.
    void TransferTypeless(uint32_t& byteSize, const char*, int = 0) { m_Cache.Write(int32_t(byteSize)); }
    void TransferTypelessData(uint32_t byteSize, void* data)
    {
        if (byteSize != 0)
            m_Cache.Write(data, byteSize);
        m_Cache.Align();
    }

    // A reference: file-local with option 0x1, else the instance ID and 0.
    void WritePPtr(int instanceID);

    template <class T>
    void TransferBasicData(T& data)
    {
        m_Cache.Write(data);
    }

    template <class Container>
    void TransferSTLStyleArray(Container& data)
    {
        typedef typename Container::value_type Element;
        m_Cache.Write(int32_t(data.size()));
        // This choice must match the reader's: raw elements go out as one block of memory, the
        // others one by one through their traits.
        if constexpr (IsRawCopyElement<Element>::value)
        {
            // An empty container has no element 0 to take the address of; its count of 0 is still
            // written.
            if (!data.empty())
                m_Cache.Write(&data[0], data.size() * sizeof(Element));
            // Only one-byte elements are followed by alignment, the same condition under which the
            // reader skips padding.
            if (sizeof(Element) == 1)
                m_Cache.Align();
        }
        else
        {
            for (auto& element : data)
                Transfer(element, "data");
        }
    }

    template <class Map>
    void TransferSTLStyleMap(Map& data)
    {
        typedef std::pair<typename Map::key_type, typename Map::mapped_type> Pair;
        m_Cache.Write(int32_t(data.size()));
        for (auto& entry : data)
        {
            // The map's keys are const, while Transfer takes a mutable reference, so each entry is
            // copied into the plain pair type that the reader also uses.
            Pair element(entry.first, entry.second);
            Transfer(element, "data");
        }
    }

    template <class T>
    void TransferPPtr(PPtr<T>& data)
    {
        WritePPtr(data.GetInstanceID());
    }
    template <class T>
    void TransferCachedPPtr(CachedPPtr<T>& data)
    {
        WritePPtr(CachedPPtrInstanceID(data));
    }

private:
    CacheWrapWriter m_Cache;
    int m_Options;
};
