/*
 * Writes a byte stream into a store while holding one acquired block at a time. Attach acquires
 * block 0, the writes copy through m_Current, and Seek swaps blocks once the position leaves the
 * current one. Finish releases the block and hands the store the final size. m_Block is -1 while
 * no block is held, which tells Attach, Seek and the destructor whether there is one to release.
 */
#include "Runtime/Serialize/CacheWriter.h"

#include <algorithm>

CacheWrapWriter::CacheWrapWriter()
    : m_Current(nullptr), m_CacheStart(nullptr), m_CacheEnd(nullptr), m_Block(-1), m_Store(nullptr)
{
}

CacheWrapWriter::~CacheWrapWriter()
{
    if (m_Store != nullptr && m_Block != -1)
        m_Store->ReleaseBlock(size_t(m_Block));
}

void CacheWrapWriter::Attach(CacheBase& store)
{
    if (m_Store != nullptr && m_Block != -1)
        m_Store->ReleaseBlock(size_t(m_Block));
    m_Store = &store;
    m_Block = 0;
    store.AcquireWriteBlock(0, &m_CacheStart, &m_CacheEnd);
    m_Current = m_CacheStart;
}

size_t CacheWrapWriter::Position() const
{
    if (m_Store == nullptr || m_Block < 0)
        return 0;
    return size_t(m_Block) * m_Store->BlockSize() + size_t(m_Current - m_CacheStart);
}

void CacheWrapWriter::Write(const void* bytes, size_t length)
{
    // Strictly less: a write that exactly fills the block goes the long way, where Seek acquires
    // the next block instead of leaving m_Current on the block end.
    if (m_Current != nullptr && m_Current + length < m_CacheEnd)
    {
        std::memcpy(m_Current, bytes, length);
        m_Current += length;
        return;
    }
    if (m_Store == nullptr)
        return;
    const uint8_t* in = static_cast<const uint8_t*>(bytes);
    const size_t blockSize = m_Store->BlockSize();
    // WriteAcrossBlocks can span two blocks at most, so longer input is cut into pieces no larger
    // than a block.
    while (length != 0)
    {
        const size_t piece = std::min(length, blockSize);
        WriteAcrossBlocks(in, piece);
        in += piece;
        length -= piece;
    }
}

void CacheWrapWriter::WriteAcrossBlocks(const void* bytes, size_t length)
{
    if (m_Store == nullptr || m_Current == nullptr)
        return;
    const size_t position = Position();
    const uint8_t* in = static_cast<const uint8_t*>(bytes);
    const size_t inBlock = std::min(length, size_t(std::max<ptrdiff_t>(m_CacheEnd - m_Current, 0)));
    // Must come before Seek, which may release this block and replace the pointers.
    std::memcpy(m_Current, in, inBlock);
    Seek(position + length);
    const size_t rest = length - inBlock;
    // Seek left m_Current just past the written bytes, so the rest starts at the new block's
    // beginning. With 256-byte blocks, 10 bytes at position 250 put 6 in block 0, Seek(260) lands
    // at offset 4 of block 1, and the last 4 go to offset 0.
    if (rest != 0 && m_Current != nullptr)
        std::memcpy(m_Current - rest, in + inBlock, rest);
}

void CacheWrapWriter::Seek(size_t position)
{
    if (m_Store == nullptr)
        return;
    const size_t blockSize = m_Store->BlockSize();
    const long block = long(position / blockSize);
    if (block != m_Block)
    {
        if (m_Block != -1)
            m_Store->ReleaseBlock(size_t(m_Block));
        m_Block = block;
        m_Store->AcquireWriteBlock(size_t(block), &m_CacheStart, &m_CacheEnd);
    }
    m_Current = m_CacheStart != nullptr ? m_CacheStart + (position - size_t(block) * blockSize) : nullptr;
}

void CacheWrapWriter::Align()
{
    const uint8_t zero = 0;
    // From position 5 this writes three zeros and stops at 8. Without a block the position cannot
    // advance, so the null test ends the loop.
    while (Position() % 4 != 0 && m_Current != nullptr)
        Write(zero);
}

bool CacheWrapWriter::Finish()
{
    if (m_Store == nullptr)
        return false;
    // Computed from the block pointers, so it has to be taken before they are cleared.
    const size_t position = Position();
    if (m_Block != -1)
        m_Store->ReleaseBlock(size_t(m_Block));
    m_Block = -1;
    m_Current = m_CacheStart = m_CacheEnd = nullptr;
    return m_Store->FinishWriting(position);
}
