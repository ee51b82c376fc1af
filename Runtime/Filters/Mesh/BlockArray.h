#pragma once
// An append-only list of 32-bit values kept as a chain of blocks, each twice
// the size of the one before (the first 4096 bytes), so growing never moves
// what was written; collapsing copies it once into one contiguous array.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class BlockArray
{
public:
    BlockArray() : m_Size(0), m_LastUsed(0) {}

    void Add(uint32_t value)
    {
        if (m_Blocks.empty() || m_LastUsed == m_Blocks.back().capacity)
            AddBlock();
        m_Blocks.back().data[m_LastUsed++] = value;
        ++m_Size;
    }

    size_t Size() const { return m_Size; }

    // Every value in order of addition.
    void Collapse(std::vector<uint32_t>& out) const
    {
        out.clear();
        out.reserve(m_Size);
        for (size_t b = 0; b < m_Blocks.size(); ++b)
        {
            const size_t used = b + 1 == m_Blocks.size() ? m_LastUsed : m_Blocks[b].capacity;
            out.insert(out.end(), m_Blocks[b].data.get(), m_Blocks[b].data.get() + used);
        }
    }

private:
    enum { kFirstBlockValues = 4096 / sizeof(uint32_t) };

    struct Block
    {
        std::unique_ptr<uint32_t[]> data;
        size_t capacity;
    };

    void AddBlock()
    {
        const size_t capacity = m_Blocks.empty() ? size_t(kFirstBlockValues) : m_Blocks.back().capacity * 2;
        m_Blocks.push_back(Block{std::unique_ptr<uint32_t[]>(new uint32_t[capacity]), capacity});
        m_LastUsed = 0;
    }

    std::vector<Block> m_Blocks;
    size_t m_Size;
    size_t m_LastUsed;
};
