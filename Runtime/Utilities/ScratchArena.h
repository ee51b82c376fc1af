#pragma once
// Per-frame bump arena. Allocations are never freed one by one; the player
// loop resets the arena at the end of every frame, keeping its first block so
// that a steady frame allocates nothing from the heap.

#include <cstddef>

class ScratchArena
{
public:
    enum
    {
        kDefaultMinimumBlockSize = 0x20000
    };

    explicit ScratchArena(size_t minimumBlockSize = kDefaultMinimumBlockSize);
    ~ScratchArena();

    ScratchArena(const ScratchArena&) = delete;
    ScratchArena& operator=(const ScratchArena&) = delete;

    // alignment must be a power of two. Returns null (with an error) for a
    // bad alignment or when the heap has no room for a new block.
    void* Allocate(size_t size, size_t alignment);

    // Frees every block but the first and rewinds the first; with freeAll
    // the first block goes too.
    void Reset(bool freeAll = false);

    size_t GetMinimumBlockSize() const { return m_MinimumBlockSize; }
    size_t GetBlockCount() const;
    // Usable bytes of the block being filled; 0 when the arena has none.
    size_t GetCurrentBlockCapacity() const;

private:
    struct Block;

    Block* OpenBlock(size_t capacity);
    static char* BlockData(Block* block);

    Block* m_FirstBlock;
    Block* m_LastBlock;
    char* m_Fill;
    char* m_End;
    size_t m_MinimumBlockSize;
};

// The engine's frame arena. Built on first use and never destroyed, so code
// running during static destruction can still reach it.
ScratchArena& GetScratchArena();
