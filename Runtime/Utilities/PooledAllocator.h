#pragma once
// The allocator of objects read from files: blocks of up to 1 KB come from
// memory pools, one per 16-byte size class, so that reading a level and
// destroying it do not pass tens of thousands of small blocks through the
// heap one by one. A 16-byte header before each block names its pool (or the
// heap, for larger blocks), keeping the block 16-byte aligned as the heap's
// are. Freed blocks go back to their pool and are handed out again by the
// next level; pool memory is returned to the system only with the allocator.
//
// The loading thread allocates while the main thread frees, so every call
// takes the allocator's own lock (never held while anything else is called).
// Destroying a level frees its blocks in bulk: while a BulkFreeScope is open
// on a thread, that thread's frees are gathered with no lock, and when the
// scope closes they go back to their pools at once, each pool's in address
// order (the lowest handed out first), so that the next level's objects lie
// in memory in the order they are made.

#include <cstddef>

#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/BaseAllocator.h"
#include "Runtime/Utilities/MemoryPool.h"

class PooledAllocator : public BaseAllocator
{
public:
    enum
    {
        kSizeClassBytes = 16,
        kHeaderBytes = 16,
        kLargestPooledBlock = 1024,  // header included
        kPoolCount = kLargestPooledBlock / kSizeClassBytes,
        kPoolChunkBytes = 0x10000,
    };

    PooledAllocator();
    ~PooledAllocator() override;
    PooledAllocator(const PooledAllocator&) = delete;
    PooledAllocator& operator=(const PooledAllocator&) = delete;

    void* Allocate(size_t size) override;
    void Deallocate(void* pointer) override;
    // Every size is served here (large ones from the heap behind a header).
    bool ShouldRedirect(size_t size) const override { return false; }
    bool Owns(const void* pointer) const override { return true; }

    // Blocks handed out and not yet given back, pooled and from the heap
    // (a block freed inside an open BulkFreeScope counts until it closes).
    size_t LiveBlockCount();
    // Chunks the pools have taken from the system so far.
    size_t PoolChunkCount();

    // Gathers the frees this thread makes through the allocator until the
    // scope closes, then gives them back in address order. Pooled blocks
    // freed meanwhile are not handed out again (larger ones go back to the
    // heap at once), so the code inside the scope sees no difference; a
    // scope opened inside another leaves the gathering to the outer one.
    // Under AddressSanitizer nothing is gathered.
    class BulkFreeScope
    {
    public:
        explicit BulkFreeScope(PooledAllocator& allocator);
        ~BulkFreeScope();
        BulkFreeScope(const BulkFreeScope&) = delete;
        BulkFreeScope& operator=(const BulkFreeScope&) = delete;

    private:
        friend class PooledAllocator;
        PooledAllocator& m_Allocator;
        bool m_Gathers;
        size_t m_FreedBlocks;
    };

private:
    Mutex m_Mutex;
    MemoryPool* m_Pools[kPoolCount];
    size_t m_LiveBlocks;
};

// The one allocator of objects produced from serialized files. Built on first
// use and never destroyed: objects may be freed through it while the program exits.
PooledAllocator& GetLoadedObjectAllocator();
