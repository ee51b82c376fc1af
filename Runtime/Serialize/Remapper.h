#pragma once
// Which instance ID an object stored in a serialized file gets, and back from
// an instance ID to (file index, local ID). File objects get positive, even
// IDs; run-time objects get negative ones elsewhere, so the two never meet.
//
// No lock of its own: the persistent manager calls it under its stream lock.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <new>
#include <set>
#include <utility>
#include <vector>

#include "Runtime/Utilities/MemoryPool.h"

struct SerializedObjectKey
{
    int32_t serializedFileIndex;
    int32_t localIdentifierInFile;

    SerializedObjectKey() : serializedFileIndex(-1), localIdentifierInFile(0) {}
    SerializedObjectKey(int32_t fileIndex, int32_t localID)
        : serializedFileIndex(fileIndex), localIdentifierInFile(localID)
    {
    }

    bool operator<(const SerializedObjectKey& other) const
    {
        if (serializedFileIndex != other.serializedFileIndex)
            return serializedFileIndex < other.serializedFileIndex;
        return localIdentifierInFile < other.localIdentifierInFile;
    }
    bool operator==(const SerializedObjectKey& other) const
    {
        return serializedFileIndex == other.serializedFileIndex &&
               localIdentifierInFile == other.localIdentifierInFile;
    }
};

// STL allocator that takes single nodes from a MemoryPool. Requests the pool's
// blocks cannot hold (arrays, or a node type larger than planned for on this
// standard library) go to the heap, so a container never gets a short block.
template <class T>
class MemoryPoolAllocator
{
public:
    typedef T value_type;

    explicit MemoryPoolAllocator(MemoryPool& pool) : m_Pool(&pool) {}
    template <class U>
    MemoryPoolAllocator(const MemoryPoolAllocator<U>& other) : m_Pool(other.GetPool())
    {
    }

    T* allocate(size_t n)
    {
        if (UsesPool(n))
        {
            void* block = m_Pool->Allocate();
            if (block == nullptr)
                throw std::bad_alloc();
            return static_cast<T*>(block);
        }
        return static_cast<T*>(::operator new(n * sizeof(T)));
    }

    void deallocate(T* p, size_t n)
    {
        if (UsesPool(n))
            m_Pool->Deallocate(p);
        else
            ::operator delete(p);
    }

    MemoryPool* GetPool() const { return m_Pool; }

    template <class U>
    bool operator==(const MemoryPoolAllocator<U>& other) const
    {
        return m_Pool == other.GetPool();
    }
    template <class U>
    bool operator!=(const MemoryPoolAllocator<U>& other) const
    {
        return m_Pool != other.GetPool();
    }

private:
    bool UsesPool(size_t n) const
    {
        return n == 1 && sizeof(T) <= m_Pool->GetBlockSize() && alignof(T) <= kPoolBlockAlignment;
    }

public:
    // Pool block sizes are kept multiples of this, so every block is aligned to it.
    static constexpr size_t kPoolBlockAlignment = alignof(void*);

private:
    MemoryPool* m_Pool;
};

// Block size for pooled nodes holding a value of valueSize bytes: the
// platform's nominal size, or more where the node's links are wider.
constexpr size_t PoolNodeBlockSize(size_t nominal, size_t linkWords, size_t valueSize)
{
    return ((linkWords * sizeof(void*) + valueSize + alignof(void*) - 1) / alignof(void*)) * alignof(void*) >
                   nominal
               ? ((linkWords * sizeof(void*) + valueSize + alignof(void*) - 1) / alignof(void*)) * alignof(void*)
               : ((nominal + alignof(void*) - 1) / alignof(void*)) * alignof(void*);
}

class Remapper
{
public:
    Remapper();
    ~Remapper();

    Remapper(const Remapper&) = delete;
    Remapper& operator=(const Remapper&) = delete;

    // The ID of the key, handed out on first request. Inside an open scene
    // block the block's file is mapped arithmetically and nothing is stored.
    // 0 (reported) when the positive ID range is used up.
    int GetOrCreateInstanceID(const SerializedObjectKey& key);
    // False, with key (-1, 0), for IDs that belong to no file.
    bool InstanceIDToKey(int instanceID, SerializedObjectKey& key) const;
    bool IsMapped(int instanceID) const;

    void Remove(int instanceID);
    // Forgets every stored ID of the file and appends them to ids.
    void RemoveFile(int fileIndex, std::vector<int>& ids);
    // Adds each stored ID of the file whose object is in memory.
    void CollectLoadedInstanceIDs(int fileIndex, std::set<int>& ids) const;

    // Reserves one block of IDs for a scene file whose local IDs run up to
    // largestLocalID: local ID l gets start + 2l. False (reported, no block)
    // when the block would leave the positive ID range.
    bool OpenSceneBlock(int fileIndex, int largestLocalID);
    void CloseSceneBlock();
    bool IsSceneBlockActive() const { return m_SceneBlockFile != -1; }
    // The ID lies in the active scene block.
    bool IsInSceneBlock(int instanceID) const
    {
        return IsSceneBlockActive() && instanceID >= m_SceneBlockStart && instanceID <= m_SceneBlockEnd;
    }
    int GetSceneBlockStart() const { return m_SceneBlockStart; }
    int GetSceneBlockEnd() const { return m_SceneBlockEnd; }

    int GetHighestInstanceID() const { return m_HighestInstanceID; }
    // highest = max(highest, minimum); the highest ID never decreases.
    void RaiseHighestInstanceID(int minimum);

    size_t GetMappedCount() const { return m_KeyToInstanceID.size(); }

    static constexpr size_t kMapNodeBlockSize =
        PoolNodeBlockSize(kRemapperMapPoolBlockSize, 4, sizeof(std::pair<const SerializedObjectKey, int>));

private:
    typedef std::map<SerializedObjectKey, int, std::less<SerializedObjectKey>,
                     MemoryPoolAllocator<std::pair<const SerializedObjectKey, int>>>
        KeyToInstanceIDMap;
    typedef std::map<int, SerializedObjectKey, std::less<int>,
                     MemoryPoolAllocator<std::pair<const int, SerializedObjectKey>>>
        InstanceIDToKeyMap;

    // Declared first so that it outlives both maps.
    MemoryPool m_Pool;
    KeyToInstanceIDMap m_KeyToInstanceID;
    InstanceIDToKeyMap m_InstanceIDToKey;
    int m_HighestInstanceID;
    int m_SceneBlockStart;
    int m_SceneBlockEnd;
    int m_SceneBlockFile;
};
