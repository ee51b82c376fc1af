#include "Runtime/Utilities/MemoryPool.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "Runtime/Utilities/LogAssert.h"

namespace
{
MemoryPool::ChunkMallocFunction s_ChunkMalloc = nullptr;

// Blocks of odd sizes (20, 28) leave the link word only 4-byte aligned, so it
// is read and written bytewise.
inline void* ReadLink(const void* block)
{
    void* next;
    memcpy(&next, block, sizeof(next));
    return next;
}

inline void WriteLink(void* block, void* next)
{
    memcpy(block, &next, sizeof(next));
}
} // namespace

void MemoryPool::SetChunkMallocFunction(ChunkMallocFunction function)
{
    s_ChunkMalloc = function;
}

MemoryPool::MemoryPool(bool flag, const char* label, int blockSize, int chunkBytes)
    : m_BlockSize(std::max(blockSize > 0 ? static_cast<size_t>(blockSize) : 0, kMinimumBlockSize)),
      m_BlocksPerChunk(0), m_ChunkSize(chunkBytes > 0 ? static_cast<size_t>(chunkBytes) : 0),
      m_AllowGrowing(true), m_FreeList(nullptr)
{
    m_BlocksPerChunk = m_ChunkSize / m_BlockSize;
    AllocateChunk();
}

MemoryPool::~MemoryPool()
{
    for (void* chunk : m_Chunks)
        free(chunk);
    m_Chunks.clear();
    m_FreeList = nullptr;
}

void MemoryPool::AllocateChunk()
{
    if (!m_AllowGrowing)
        return;

    // Without a usable chunk the free list stays as it was; nothing is linked
    // into memory that was never obtained.
    char* chunk = nullptr;
    if (m_BlocksPerChunk != 0)
        chunk =
            static_cast<char*>(s_ChunkMalloc != nullptr ? s_ChunkMalloc(m_ChunkSize) : malloc(m_ChunkSize));
    if (chunk == nullptr)
    {
        ErrorString("out of memory!");
        return;
    }
    m_Chunks.push_back(chunk);

    char* last = chunk + (m_BlocksPerChunk - 1) * m_BlockSize;
    for (char* block = chunk; block != last; block += m_BlockSize)
        WriteLink(block, block + m_BlockSize);
    WriteLink(last, m_FreeList);
    m_FreeList = chunk;
}

void* MemoryPool::AllocateBytes(size_t n)
{
    if (n > m_BlockSize)
    {
        ErrorString("requested larger amount than block size!");
        return nullptr;
    }
    if (m_FreeList == nullptr)
    {
        AllocateChunk();
        if (m_FreeList == nullptr)
            return nullptr;
    }
    void* block = m_FreeList;
    m_FreeList = ReadLink(block);
    // Blocks freed by destroying a level come back scattered, and each pop
    // waits on the link read from the block before it: the next block is
    // fetched now, while the caller fills this one.
    __builtin_prefetch(m_FreeList, 1);
    return block;
}

void MemoryPool::Deallocate(void* block)
{
    if (block == nullptr)
        return;
    WriteLink(block, m_FreeList);
    m_FreeList = block;
}

void MemoryPool::FreeChain::Push(void* block)
{
    WriteLink(block, first);
    first = block;
    if (last == nullptr)
        last = block;
}

void MemoryPool::DeallocateChain(FreeChain& chain)
{
    if (chain.first == nullptr)
        return;
    WriteLink(chain.last, m_FreeList);
    m_FreeList = chain.first;
    chain = FreeChain();
}

MemoryPool& GetSharedNodePool16()
{
    static MemoryPool s_Pool(true, "mempoolalloc", kSharedNodePool16BlockSize, kSharedNodePoolChunkSize);
    return s_Pool;
}

MemoryPool& GetSharedNodePool20()
{
    static MemoryPool s_Pool(true, "mempoolalloc", kSharedNodePool20BlockSize, kSharedNodePoolChunkSize);
    return s_Pool;
}

MemoryPool& GetDelayedCallPool()
{
    static MemoryPool s_Pool(true, "mempoolalloc", kDelayedCallPoolBlockSize, kDelayedCallPoolChunkSize);
    return s_Pool;
}
