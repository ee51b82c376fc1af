#pragma once
// The visitor that reads an object's fields from a store through a
// CacheWrapReader, and the byte-swapping reader of big-endian data.

#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>

#include "Runtime/BaseClasses/PersistentObjectProvider.h"
#include "Runtime/Serialize/CacheReader.h"
#include "Runtime/Serialize/SerializeTraits.h"

class BinaryReadTransfer
{
public:
    enum ResourceImageSlot
    {
        kGPUResourceImage = 0,
        kResourceImage = 1,
        kStreamingResourceImage = 2,
        kResourceImageCount = 3,
    };

    explicit BinaryReadTransfer(int options = 0);

    static constexpr bool IsReading() { return true; }
    static constexpr bool IsWriting() { return false; }
    static constexpr bool IsBuildingTypeTree() { return false; }
    static constexpr bool IsRemapping() { return false; }
    int GetFlags() const { return m_Options; }

    // The readable range [position, position + length) of the store.
    void Attach(CacheBase& store, size_t position, size_t length) { m_Cache.Attach(store, position, length); }
    // The final store position; the reader is released.
    size_t End() { return m_Cache.End(); }
    CacheWrapReader& GetCache() { return m_Cache; }

    // True once an element count was refused: the data cannot be what the
    // class expects, and the object should not be used.
    bool HasFailed() const { return m_Failed; }
    // A refused count and a read outside the range say nothing of their
    // own: the reader of the object names its damage once.
    void HoldDamageReports()
    {
        m_HoldDamageReports = true;
        m_Cache.HoldRangeReports();
    }

    void SetResourceImages(ResourceImage* gpu, ResourceImage* main, ResourceImage* streaming);
    // Makes one of the three images active (a class whose bulk data stays in it).
    void SetActiveResourceImage(int slot);
    ResourceImage* GetActiveResourceImage() const { return m_ActiveResourceImage; }
    // Reads "ri_size" and "ri_offset" in place of the data when an image is
    // active; without one reads nothing and returns false.
    bool ReadStreamingInfo(StreamingInfo& info);

    // An array of plain elements that may lie in the active image: with an
    // image active, "ri_size" (element count) and "ri_offset" (bytes) are read
    // in place of the array and the image is deactivated. The elements are
    // taken only when the count is not negative and count x elementSize bytes
    // at an offset aligned to 4 lie inside the loaded image; otherwise the
    // array is refused (nothing is logged: the caller names its object).
    enum ImageArrayResult
    {
        kArrayInStream,   // no active image: the array follows in the stream
        kArrayFromImage,  // data and count describe elements inside the image
        kArrayRefused,
    };
    ImageArrayResult ReadResourceImageArray(size_t elementSize, const void*& data, int32_t& count);

    // Refuses counts that are negative or need more bytes than the readable
    // range still holds, before anything is allocated for them (logged once;
    // later containers then read as empty).
    bool AcceptElementCount(int32_t count, size_t minimumElementBytes);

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

    // A field stored after every field of the class's first stored form,
    // followed by alignment: data written before the field existed ends
    // where the fields before it do, so the field is read only where the
    // object's bytes go on, and keeps its value otherwise. Bytes that are
    // there but do not hold the field still fail the object's byte size.
    template <class T>
    void TransferOptionalTrailingField(T& data, const char* name, int metaFlags = 0)
    {
        if (m_Cache.BytesLeftInRange() == 0)
            return;
        Transfer(data, name, metaFlags);
        Align();
    }

    void ReadDirect(void* buffer, size_t length) { m_Cache.Read(buffer, length); }
    void Align() { m_Cache.Align(); }
    void SetVersion(int) {}

    // Typeless data: the SInt32 byte count, then the bytes and alignment.
    void TransferTypeless(uint32_t& byteSize, const char* name, int metaFlags = 0);
    void TransferTypelessData(uint32_t byteSize, void* data);

    template <class T>
    void TransferBasicData(T& data)
    {
        m_Cache.Read(data);
    }
    // A stored byte other than 0 and 1 is no bool value: any non-zero byte reads as true.
    void TransferBasicData(bool& data)
    {
        uint8_t byte = 0;
        m_Cache.Read(byte);
        data = byte != 0;
    }

    template <class Container>
    void TransferSTLStyleArray(Container& data)
    {
        typedef typename Container::value_type Element;
        int32_t count = 0;
        m_Cache.Read(count);
        if (!AcceptElementCount(count, SerializeTraits<Element>::kMinimumStreamSize))
        {
            data.clear();
            return;
        }
        data.resize(size_t(count));
        if constexpr (IsRawCopyElement<Element>::value)
        {
            if (count != 0)
                m_Cache.Read(&data[0], size_t(count) * sizeof(Element));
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
        int32_t count = 0;
        m_Cache.Read(count);
        data.clear();
        if (!AcceptElementCount(count, SerializeTraits<Pair>::kMinimumStreamSize))
            return;
        for (int32_t i = 0; i < count; ++i)
        {
            Pair element;
            Transfer(element, "data");
            data.insert(std::move(element));
        }
    }

    template <class T>
    void TransferPPtr(PPtr<T>& data)
    {
        data.SetInstanceID(ReadReferenceInstanceID());
    }
    template <class T>
    void TransferCachedPPtr(CachedPPtr<T>& data)
    {
        data.SetInstanceID(ReadReferenceInstanceID());
    }

private:
    int ReadReferenceInstanceID();

    CacheWrapReader m_Cache;
    ResourceImage* m_ResourceImages[kResourceImageCount];
    ResourceImage* m_ActiveResourceImage;
    int m_Options;
    bool m_Failed;
    bool m_HoldDamageReports = false;
};

// The reader of big-endian objects. No class of the player reads swapped
// data, so objects handed to it keep their constructed state; it still walks
// the store so that the caller can compare the final position.
class SwappedBinaryReadTransfer
{
public:
    explicit SwappedBinaryReadTransfer(int options = 0) : m_Options(options) {}

    static constexpr bool IsReading() { return true; }
    static constexpr bool IsWriting() { return false; }
    static constexpr bool IsBuildingTypeTree() { return false; }
    static constexpr bool IsRemapping() { return false; }
    int GetFlags() const { return m_Options; }

    void Attach(CacheBase& store, size_t position, size_t length) { m_Cache.Attach(store, position, length); }
    size_t End() { return m_Cache.End(); }
    CacheWrapReader& GetCache() { return m_Cache; }

private:
    CacheWrapReader m_Cache;
    int m_Options;
};
