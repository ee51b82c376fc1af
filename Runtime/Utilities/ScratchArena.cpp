/*
 * Serves allocations by moving a fill pointer through a chain of malloc'ed blocks, opening another
 * when the last has no room. Only the last block is tried, so space left at the end of earlier
 * ones stays unused. Reset makes the pointers handed out before it invalid and runs no
 * destructors. Nothing here takes a lock, so threads sharing an arena must order their calls
 * themselves.
 */
#include "Runtime/Utilities/ScratchArena.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "Runtime/Utilities/LogAssert.h"

// Block header; the usable bytes follow it. Its alignment keeps the data start
// aligned for every fundamental type, so a new block needs no padding for them.
struct alignas(std::max_align_t) ScratchArena::Block
{
    Block* next;
    size_t capacity;
};

ScratchArena::ScratchArena(size_t minimumBlockSize)
    : m_FirstBlock(nullptr), m_LastBlock(nullptr), m_Fill(nullptr), m_End(nullptr),
      m_MinimumBlockSize(minimumBlockSize)
{
}

ScratchArena::~ScratchArena()
{
    Reset(true);
}

char* ScratchArena::BlockData(Block* block)
{
    return reinterpret_cast<char*>(block + 1);
}

ScratchArena::Block* ScratchArena::OpenBlock(size_t capacity)
{
    // Past this bound the sum given to malloc would wrap round to a small block with a huge
    // recorded capacity.
    if (capacity > SIZE_MAX - sizeof(Block))
    {
        ErrorString("ScratchArena: allocation too large");
        return nullptr;
    }
    Block* block = static_cast<Block*>(malloc(sizeof(Block) + capacity));
    if (block == nullptr)
    {
        ErrorString("ScratchArena: out of memory");
        return nullptr;
    }
    block->next = nullptr;
    block->capacity = capacity;
    // The arena changes only after malloc succeeded, so a failure leaves the current block usable.
    // New blocks join at the tail, which keeps the first one in place for Reset.
    if (m_LastBlock != nullptr)
        m_LastBlock->next = block;
    else
        m_FirstBlock = block;
    m_LastBlock = block;
    m_Fill = BlockData(block);
    m_End = m_Fill + capacity;
    return block;
}

void* ScratchArena::Allocate(size_t size, size_t alignment)
{
    // A power of two shares no bit with the number below it: 8 & 7 is 0, but 12 & 11 is 8. Zero
    // would pass that test, so it is refused separately.
    if (alignment == 0 || (alignment & (alignment - 1)) != 0)
    {
        ErrorString("ScratchArena: alignment must be a power of two");
        return nullptr;
    }

    if (m_LastBlock != nullptr)
    {
        uintptr_t fill = reinterpret_cast<uintptr_t>(m_Fill);
        // With alignment 8 and an address ending in 5, the padding is 3. The outer mask turns the
        // 8 of an already aligned address into 0.
        size_t padding = static_cast<size_t>((alignment - (fill & (alignment - 1))) & (alignment - 1));
        size_t room = static_cast<size_t>(m_End - m_Fill);
        // Subtracting from the room, rather than adding padding to size, keeps a huge size from
        // wrapping and seeming to fit.
        if (padding <= room && size <= room - padding)
        {
            char* result = m_Fill + padding;
            m_Fill = result + size;
            return result;
        }
    }

    // A new block's data is already aligned up to max_align_t; only larger
    // alignments need room for padding.
    size_t extra = alignment > alignof(std::max_align_t) ? alignment - 1 : 0;
    if (size > SIZE_MAX - extra)
    {
        ErrorString("ScratchArena: allocation too large");
        return nullptr;
    }
    // A request above the minimum gets a block of its own size: 200000 bytes at alignment 64 open
    // one of 200063.
    if (OpenBlock(std::max(size + extra, m_MinimumBlockSize)) == nullptr)
        return nullptr;

    uintptr_t fill = reinterpret_cast<uintptr_t>(m_Fill);
    size_t padding = static_cast<size_t>((alignment - (fill & (alignment - 1))) & (alignment - 1));
    char* result = m_Fill + padding;
    m_Fill = result + size;
    return result;
}

void ScratchArena::Reset(bool freeAll)
{
    Block* block = freeAll ? m_FirstBlock : (m_FirstBlock != nullptr ? m_FirstBlock->next : nullptr);
    while (block != nullptr)
    {
        // The link lies inside the block, so it is read before the block is freed.
        Block* next = block->next;
        free(block);
        block = next;
    }

    if (freeAll || m_FirstBlock == nullptr)
    {
        m_FirstBlock = nullptr;
        m_LastBlock = nullptr;
        m_Fill = nullptr;
        m_End = nullptr;
        return;
    }

    // The blocks behind this link are gone; left in place, it would lead GetBlockCount and the
    // next Reset into freed memory.
    m_FirstBlock->next = nullptr;
    m_LastBlock = m_FirstBlock;
    m_Fill = BlockData(m_FirstBlock);
    m_End = m_Fill + m_FirstBlock->capacity;
}

size_t ScratchArena::GetBlockCount() const
{
    size_t count = 0;
    for (Block* block = m_FirstBlock; block != nullptr; block = block->next)
        ++count;
    return count;
}

size_t ScratchArena::GetCurrentBlockCapacity() const
{
    return m_LastBlock != nullptr ? m_LastBlock->capacity : 0;
}

ScratchArena& GetScratchArena()
{
    static ScratchArena* s_Arena = new ScratchArena(ScratchArena::kDefaultMinimumBlockSize);
    return *s_Arena;
}
