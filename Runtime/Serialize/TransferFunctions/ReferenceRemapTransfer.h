#pragma once
// The visitor that passes every object reference of an object through a
// GenerateIDFunctor, optionally storing the answer back. Plain values are
// not visited at all.

#include <cstdint>
#include <utility>
#include <vector>

#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Utilities/StlBaseAllocator.h"

// Maps one reference's instance ID, seeing the flags in force for the field.
class GenerateIDFunctor
{
public:
    virtual ~GenerateIDFunctor() {}
    virtual int MapInstanceID(int instanceID, int metaFlags) = 0;
};

class ReferenceRemapTransfer
{
public:
    // writeBack: the functor's answers replace the references; otherwise they
    // are only visited. options: the serialization flags of the run, as the
    // read and write transfers take them (kThreadedSerialization on the
    // loading thread).
    ReferenceRemapTransfer(GenerateIDFunctor& functor, bool writeBack, int options = 0);

    static constexpr bool IsReading() { return false; }
    static constexpr bool IsWriting() { return false; }
    static constexpr bool IsBuildingTypeTree() { return false; }
    static constexpr bool IsRemapping() { return true; }
    int GetFlags() const { return m_Options; }

    template <class T>
    void Transfer(T& data, const char*, int metaFlags = 0)
    {
        if constexpr (SerializeTraits<T>::kMayHoldReferences)
        {
            if (metaFlags != 0)
                PushMetaFlags(metaFlags);
            SerializeTraits<T>::Transfer(data, *this);
            if (metaFlags != 0)
                PopMetaFlags();
        }
        else
        {
            (void)data;
            (void)metaFlags;
        }
    }
    template <class T>
    void TransferWithFlags(T& data, const char* name, int metaFlags)
    {
        Transfer(data, name, metaFlags);
    }

    // An object in memory holds every field, the optional ones included.
    template <class T>
    void TransferOptionalTrailingField(T& data, const char* name, int metaFlags = 0)
    {
        Transfer(data, name, metaFlags);
    }

    // The pushed value is the field's flags ORed with those in force.
    void PushMetaFlags(int flags) { m_MetaFlags.push_back(flags | GetMetaFlags()); }
    void PopMetaFlags() { m_MetaFlags.pop_back(); }
    int GetMetaFlags() const { return m_MetaFlags.back(); }
    bool IsWritingBack() const { return m_WriteBack; }
    GenerateIDFunctor& GetFunctor() { return m_Functor; }

    void Align() {}
    void SetVersion(int) {}
    void TransferTypeless(uint32_t&, const char*, int = 0) {}
    void TransferTypelessData(uint32_t, void*) {}

    template <class T>
    void TransferBasicData(T&)
    {
    }

    template <class Container>
    void TransferSTLStyleArray(Container& data)
    {
        if constexpr (SerializeTraits<typename Container::value_type>::kMayHoldReferences)
        {
            for (auto& element : data)
                Transfer(element, "data");
        }
    }

    template <class Map>
    void TransferSTLStyleMap(Map& data)
    {
        typedef typename Map::key_type Key;
        typedef typename Map::mapped_type Value;
        if constexpr (SerializeTraits<Key>::kMayHoldReferences)
        {
            // Keys are constant inside the map: remap copies and rebuild it.
            std::vector<std::pair<Key, Value>> entries(data.begin(), data.end());
            data.clear();
            for (auto& entry : entries)
            {
                Transfer(entry, "data");
                data.insert(std::move(entry));
            }
        }
        else if constexpr (SerializeTraits<Value>::kMayHoldReferences)
        {
            for (auto& entry : data)
                Transfer(entry.second, "second");
        }
    }

    template <class T>
    void TransferPPtr(PPtr<T>& data)
    {
        const int mapped = m_Functor.MapInstanceID(data.GetInstanceID(), GetMetaFlags());
        if (m_WriteBack)
            data.SetInstanceID(mapped);
    }
    template <class T>
    void TransferCachedPPtr(CachedPPtr<T>& data)
    {
        const int mapped = m_Functor.MapInstanceID(CachedPPtrInstanceID(data), GetMetaFlags());
        if (m_WriteBack)
            data.SetInstanceID(mapped);
    }

private:
    GenerateIDFunctor& m_Functor;
    // Taken from the frame's scratch arena.
    std::vector<int32_t, StlBaseAllocator<int32_t>> m_MetaFlags;
    bool m_WriteBack;
    int m_Options;
};
