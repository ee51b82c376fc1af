#include "Runtime/Utilities/PooledAllocator.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace
{
const uint32_t kHeapBlockMark = 0xFFFFFFFFu;

void WriteHeader(void* block, uint32_t pool)
{
    std::memcpy(block, &pool, sizeof(pool));
}

uint32_t ReadHeader(const void* block)
{
    uint32_t pool;
    std::memcpy(&pool, block, sizeof(pool));
    return pool;
}

// The scope gathering this thread's frees, if one is open.
thread_local PooledAllocator::BulkFreeScope* t_BulkFreeScope = nullptr;
} // namespace

PooledAllocator::PooledAllocator() : m_Pools{}, m_LiveBlocks(0)
{
}

PooledAllocator::~PooledAllocator()
{
    for (MemoryPool* pool : m_Pools)
        delete pool;
}

void* PooledAllocator::Allocate(size_t size)
{
    if (size > SIZE_MAX - kHeaderBytes - kSizeClassBytes)
        return nullptr;
    const size_t total = size + kHeaderBytes;
#if defined(__SANITIZE_ADDRESS__)
    // Under AddressSanitizer every block is its own heap block, so that an
    // overrun into a neighbouring block is still caught.
    const size_t poolIndex = size_t(kPoolCount);
#else
    const size_t poolIndex = (total + kSizeClassBytes - 1) / kSizeClassBytes - 1;
#endif
    uint8_t* block;
    if (poolIndex < size_t(kPoolCount))
    {
        Mutex::AutoLock lock(m_Mutex);
        MemoryPool*& pool = m_Pools[poolIndex];
        if (pool == nullptr)
            pool = new MemoryPool(true, "loaded objects", int((poolIndex + 1) * kSizeClassBytes), kPoolChunkBytes);
        block = static_cast<uint8_t*>(pool->Allocate());
        if (block == nullptr)
            return nullptr;
        WriteHeader(block, uint32_t(poolIndex));
        ++m_LiveBlocks;
    }
    else
    {
        block = static_cast<uint8_t*>(std::malloc(total));
        if (block == nullptr)
            return nullptr;
        WriteHeader(block, kHeapBlockMark);
        Mutex::AutoLock lock(m_Mutex);
        ++m_LiveBlocks;
    }
    return block + kHeaderBytes;
}

void PooledAllocator::Deallocate(void* pointer)
{
    if (pointer == nullptr)
        return;
    uint8_t* block = static_cast<uint8_t*>(pointer) - kHeaderBytes;
    const uint32_t poolIndex = ReadHeader(block);
#if !defined(__SANITIZE_ADDRESS__)
    // Under AddressSanitizer a block is freed at once, so that a use after
    // the free is still caught where it happens.
    BulkFreeScope* scope = t_BulkFreeScope;
    if (scope != nullptr && &scope->m_Allocator == this)
    {
        ++scope->m_FreedBlocks;
        if (poolIndex == kHeapBlockMark)
            std::free(block);
        else
            scope->m_Chains[poolIndex].Push(block);
        return;
    }
#endif
    Mutex::AutoLock lock(m_Mutex);
    --m_LiveBlocks;
    if (poolIndex == kHeapBlockMark)
        std::free(block);
    else
        m_Pools[poolIndex]->Deallocate(block);
}

PooledAllocator::BulkFreeScope::BulkFreeScope(PooledAllocator& allocator)
    : m_Allocator(allocator), m_Gathers(t_BulkFreeScope == nullptr), m_FreedBlocks(0)
{
    if (m_Gathers)
        t_BulkFreeScope = this;
}

PooledAllocator::BulkFreeScope::~BulkFreeScope()
{
    if (!m_Gathers)
        return;
    t_BulkFreeScope = nullptr;
    if (m_FreedBlocks == 0)
        return;
    Mutex::AutoLock lock(m_Allocator.m_Mutex);
    m_Allocator.m_LiveBlocks -= m_FreedBlocks;
    // A chain is only ever started by a block its pool handed out.
    for (int i = 0; i < kPoolCount; ++i)
        if (m_Chains[i].first != nullptr)
            m_Allocator.m_Pools[i]->DeallocateChain(m_Chains[i]);
}

size_t PooledAllocator::LiveBlockCount()
{
    Mutex::AutoLock lock(m_Mutex);
    return m_LiveBlocks;
}

size_t PooledAllocator::PoolChunkCount()
{
    Mutex::AutoLock lock(m_Mutex);
    size_t chunks = 0;
    for (MemoryPool* pool : m_Pools)
        chunks += pool != nullptr ? pool->GetChunkCount() : 0;
    return chunks;
}

PooledAllocator& GetLoadedObjectAllocator()
{
    static PooledAllocator* allocator = new PooledAllocator();
    return *allocator;
}
