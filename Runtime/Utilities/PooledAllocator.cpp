#include "Runtime/Utilities/PooledAllocator.h"
#include "Runtime/Utilities/Sanitizers.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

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

// The scope gathering this thread's frees, if one is open, and the blocks it
// gathered (kept between scopes, so that a level's worth of room is made once).
thread_local PooledAllocator::BulkFreeScope* t_BulkFreeScope = nullptr;
thread_local std::vector<void*> t_BulkFreedBlocks;
thread_local std::vector<uintptr_t> t_SortScratch;

// Sorts block addresses ascending, a radix sort in 11-bit digits over the
// span they cover: a level's tens of thousands of blocks in a few passes
// over the list, where a comparison sort would cost several times more.
void SortAddresses(std::vector<void*>& blocks)
{
    const size_t count = blocks.size();
    if (count < 2)
        return;
    uintptr_t lowest = UINTPTR_MAX;
    uintptr_t highest = 0;
    for (void* block : blocks)
    {
        const uintptr_t address = reinterpret_cast<uintptr_t>(block);
        lowest = std::min(lowest, address);
        highest = std::max(highest, address);
    }
    // Blocks are 16-byte aligned: the low bits never differ.
    const int kAlignmentBits = 4;
    const int kDigitBits = 11;
    const size_t kBuckets = size_t(1) << kDigitBits;
    std::vector<uintptr_t>& scratch = t_SortScratch;
    scratch.resize(2 * count);
    uintptr_t* from = scratch.data();
    uintptr_t* to = scratch.data() + count;
    for (size_t i = 0; i < count; ++i)
        from[i] = (reinterpret_cast<uintptr_t>(blocks[i]) - lowest) >> kAlignmentBits;
    const uintptr_t span = (highest - lowest) >> kAlignmentBits;
    for (int shift = 0; shift < 64 && (shift == 0 || (span >> shift) != 0); shift += kDigitBits)
    {
        size_t counts[kBuckets] = {};
        for (size_t i = 0; i < count; ++i)
            ++counts[(from[i] >> shift) & (kBuckets - 1)];
        size_t position = 0;
        for (size_t& bucket : counts)
        {
            const size_t n = bucket;
            bucket = position;
            position += n;
        }
        for (size_t i = 0; i < count; ++i)
            to[counts[(from[i] >> shift) & (kBuckets - 1)]++] = from[i];
        std::swap(from, to);
    }
    for (size_t i = 0; i < count; ++i)
        blocks[i] = reinterpret_cast<void*>((from[i] << kAlignmentBits) + lowest);
}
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
#if NIVEX_ADDRESS_SANITIZER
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
#if !NIVEX_ADDRESS_SANITIZER
    // Under AddressSanitizer a block is freed at once, so that a use after
    // the free is still caught where it happens.
    BulkFreeScope* scope = t_BulkFreeScope;
    if (scope != nullptr && &scope->m_Allocator == this)
    {
        ++scope->m_FreedBlocks;
        if (poolIndex == kHeapBlockMark)
            std::free(block);
        else
            t_BulkFreedBlocks.push_back(block);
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
    // A level is destroyed in the instance-ID map's order, which the memory
    // does not follow. Handed out again in address order, the blocks give
    // the next level's objects in the order they are read, so that every
    // later walk over them in that order runs through memory forwards
    // rather than missing the cache at each object.
    std::vector<void*>& freed = t_BulkFreedBlocks;
    SortAddresses(freed);
    MemoryPool::FreeChain chains[kPoolCount];
    // Pushed from the highest address down: each chain then starts at its
    // lowest. The header is read before the link is written over it.
    for (std::vector<void*>::reverse_iterator block = freed.rbegin(); block != freed.rend(); ++block)
        chains[ReadHeader(*block)].Push(*block);
    freed.clear();

    Mutex::AutoLock lock(m_Allocator.m_Mutex);
    m_Allocator.m_LiveBlocks -= m_FreedBlocks;
    // A chain is only ever started by a block its pool handed out.
    for (int i = 0; i < kPoolCount; ++i)
        if (chains[i].first != nullptr)
            m_Allocator.m_Pools[i]->DeallocateChain(chains[i]);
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
