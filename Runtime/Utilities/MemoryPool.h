#pragma once
// Fixed-size block pools for small, frequently changed structures (tree and
// list nodes, delayed calls). Freed blocks go back on a free list and are never
// returned to the system before the pool is destroyed, so once a pool has grown
// a frame allocates and frees without a system call.
//
// A pool takes no lock: each pool is used by one thread at a time.

#include <cstddef>
#include <vector>

class MemoryPool
{
public:
    // flag and label only describe the pool at its construction site.
    MemoryPool(bool flag, const char* label, int blockSize, int chunkBytes);
    ~MemoryPool();

    MemoryPool(const MemoryPool&) = delete;
    MemoryPool& operator=(const MemoryPool&) = delete;

    // Null when n exceeds the block size or no memory is left (both reported).
    void* AllocateBytes(size_t n);
    void* Allocate() { return AllocateBytes(m_BlockSize); }
    // Null is ignored. The block becomes the next one handed out.
    void Deallocate(void* block);

    // Blocks of one pool freed in a run, linked as the pool links its free
    // ones, given back with one call: the free list then reads as if each
    // had been freed with Deallocate in the order they were pushed.
    struct FreeChain
    {
        void* first = nullptr;  // the last pushed, handed out first
        void* last = nullptr;
        void Push(void* block);
    };
    // Puts the chain in front of the free list and empties it.
    void DeallocateChain(FreeChain& chain);

    size_t GetBlockSize() const { return m_BlockSize; }
    size_t GetBlocksPerChunk() const { return m_BlocksPerChunk; }
    size_t GetChunkSize() const { return m_ChunkSize; }
    size_t GetChunkCount() const { return m_Chunks.size(); }

    // The smallest block: each free block holds the free-list link in its
    // first word, and that word is a pointer.
    static constexpr size_t kMinimumBlockSize = sizeof(void*) > 4 ? sizeof(void*) : 4;

    // Replaces malloc for chunk memory (null restores malloc); lets tests make
    // growth fail. The memory returned must be releasable with free().
    typedef void* (*ChunkMallocFunction)(size_t size);
    static void SetChunkMallocFunction(ChunkMallocFunction function);

private:
    void AllocateChunk();

    size_t m_BlockSize;
    size_t m_BlocksPerChunk;
    std::vector<void*> m_Chunks;
    size_t m_ChunkSize;
    bool m_AllowGrowing;
    void* m_FreeList;
};

// Sizes of the engine's pools. The renderer and remapper pools are built by
// the code that owns them.
enum
{
    kSharedNodePool16BlockSize = 16,
    kSharedNodePool20BlockSize = 20,
    kSharedNodePoolChunkSize = 0x8000,
    kDelayedCallPoolBlockSize = 56,
    kDelayedCallPoolChunkSize = 0x8000,
    kIntermediateRendererPoolBlockSize = 408,
    kIntermediateRendererPoolChunkSize = 0x10000,
    kSceneSlotPoolBlockSize = 104,
    kSceneSlotPoolChunkSize = 0x10000,
    kRemapperQueuePoolBlockSize = 24,
    kRemapperQueuePoolChunkSize = 0x4000,
    kRemapperMapPoolBlockSize = 28,
    kRemapperMapPoolChunkSize = 0x4000,
};

// Shared pools used by several files. Each is built by its first user, even
// from a static initialiser, and destroyed at exit after every object built
// after it.
MemoryPool& GetSharedNodePool16();
MemoryPool& GetSharedNodePool20();
MemoryPool& GetDelayedCallPool();
