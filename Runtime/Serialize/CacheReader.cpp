/*
 * Serves the bytes of files and memory stores in fixed-size blocks and lets a cursor read through
 * them. A store hands out a block between AcquireReadBlock and ReleaseBlock; CacheWrapReader holds
 * one such block at a time, copies from it directly while a request fits, and otherwise checks the
 * range and changes blocks or calls ReadDirect. File stores keep recently used blocks, share one
 * small table of open handles and recycle their buffers through a common pool. A reader is used as
 * Attach, then reads, skips and seeks, then End. The resource image at the bottom is separate and
 * simply owns a whole buffer.
 */
#include "Runtime/Serialize/CacheReader.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "Runtime/Threads/Mutex.h"

#include "Runtime/Utilities/BaseAllocator.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Sanitizers.h"
#include "Runtime/Utilities/Word.h"

namespace
{
// One table of open handles for all file stores, so that however many files
// are being read no more than five handles are held.
struct FileCacheOpenFiles
{
    // A null entry with stamp 0 is a free slot. Used slots have a stamp of at least 1, so
    // EnsureOpen picks a free slot before it closes anyone's file.
    File* files[FileCacherRead::kMaxOpenFiles];
    uint64_t stamps[FileCacherRead::kMaxOpenFiles];
    uint64_t useCounter;
};

FileCacheOpenFiles gOpenFiles = {};

// A block index past the end of a store: an empty block.
uint8_t gEmptyBlock[4];

// Read buffers of closed caches and evicted blocks, kept for the next cache
// of the same block size: a level's file is read through a cache made on the
// loading thread and closed on the main thread, and taking every block from
// the heap and freeing it from the other thread at each load costs more than
// keeping a level's worth of them. Any thread; the lock is held only here.
// Under AddressSanitizer nothing is kept, so that a read through a closed
// cache's block is caught.
class SpareBlockBuffers
{
public:
    uint8_t* Take(size_t size)
    {
        if (NIVEX_ADDRESS_SANITIZER)
            return nullptr;
        Mutex::AutoLock lock(m_Mutex);
        // Searched from the back, so the buffer given last is reused first. Only an exact size
        // matches, since the taker relies on a whole block.
        for (size_t i = m_Buffers.size(); i-- > 0;)
        {
            if (m_Buffers[i].second != size)
                continue;
            uint8_t* buffer = m_Buffers[i].first;
            m_Buffers.erase(m_Buffers.begin() + std::ptrdiff_t(i));
            m_KeptBytes -= size;
            return buffer;
        }
        return nullptr;
    }

    // Frees the buffer instead when the spares already hold their limit.
    void Give(uint8_t* buffer, size_t size)
    {
        if (buffer == nullptr)
            return;
        if (!NIVEX_ADDRESS_SANITIZER)
        {
            Mutex::AutoLock lock(m_Mutex);
            // The limit is 4 MiB over all sizes together: with blocks of 16384 bytes, 256 buffers
            // are kept and the next one is freed.
            if (m_KeptBytes + size <= kMostKeptBytes)
            {
                m_Buffers.emplace_back(buffer, size);
                m_KeptBytes += size;
                return;
            }
        }
        // Reached after the lock's scope has ended, so the heap call does not hold up other
        // threads.
        std::free(buffer);
    }

private:
    static const size_t kMostKeptBytes = 4u << 20;
    Mutex m_Mutex;
    std::vector<std::pair<uint8_t*, size_t>> m_Buffers;
    size_t m_KeptBytes = 0;
};

// Never destroyed: caches may close while the program exits.
SpareBlockBuffers& GetSpareBlockBuffers()
{
    static SpareBlockBuffers* spares = new SpareBlockBuffers();
    return *spares;
}

void ReportCorruptedFile(const std::string& sourceName)
{
    ReportMessageString("The file '" + sourceName +
                            "' is corrupted! Remove it and launch nivex again!\n[Position out of bounds!]",
                        0, __FILE__, __LINE__, kLogModeClassIDConflict);
}
} // namespace

// Copies a range block by block, holding each block only during its copy. With blocks of 256
// bytes, position 300 and length 500 touch blocks 1 to 3 and copy 212, 256 and 32 bytes. Where a
// block ends early, the matching part of the buffer is left untouched, so callers clip the range
// first.
void ReadFromCache(CacheBase& store, void* buffer, size_t position, size_t length)
{
    // Without this, the last position below would wrap around for position 0.
    if (length == 0)
        return;
    const size_t blockSize = store.BlockSize();
    const size_t first = position / blockSize;
    const size_t last = (position + length - 1) / blockSize;
    uint8_t* out = static_cast<uint8_t*>(buffer);
    for (size_t block = first; block <= last; ++block)
    {
        uint8_t* begin = nullptr;
        uint8_t* end = nullptr;
        store.AcquireReadBlock(block, &begin, &end);
        const size_t blockStart = block * blockSize;
        const size_t blockEnd = blockStart + size_t(end - begin);
        const size_t from = std::max(position, blockStart);
        const size_t to = std::min(position + length, blockEnd);
        if (to > from)
            std::memcpy(out + (from - position), begin + (from - blockStart), to - from);
        store.ReleaseBlock(block);
    }
}

// ---------------------------------------------------------------------------
// FileCacherRead

FileCacherRead::FileCacherRead(const std::string& path, size_t blockSize, size_t maxCachedBlocks)
    : m_Path(ResolvePath(path)),
      m_BlockSize(blockSize != 0 ? blockSize : 1),
      m_MaxCachedBlocks(maxCachedBlocks),
      m_UseCounter(0),
      m_FileLength(size_t(std::max<int64_t>(GetFileLength(m_Path), 0)))
{
}

// Hands the block buffers to the spares and leaves the handle table. The table points at m_File
// itself, so the entry has to be cleared before the member dies.
FileCacherRead::~FileCacherRead()
{
    for (auto& entry : m_Blocks)
        GetSpareBlockBuffers().Give(entry.second.buffer, m_BlockSize);
    m_Blocks.clear();
    for (int i = 0; i < kMaxOpenFiles; ++i)
    {
        if (gOpenFiles.files[i] == &m_File)
        {
            if (m_File.IsOpen())
                m_File.Close();
            gOpenFiles.files[i] = nullptr;
            gOpenFiles.stamps[i] = 0;
        }
    }
}

int FileCacherRead::CountOpenFiles()
{
    // A slot can be taken while its file is not open, when opening failed, so both are tested.
    int count = 0;
    for (int i = 0; i < kMaxOpenFiles; ++i)
        count += gOpenFiles.files[i] != nullptr && gOpenFiles.files[i]->IsOpen();
    return count;
}

// The bytes of the block that lie inside the file. For 1000 bytes in blocks of 256, block 3 has
// 232 and block 4 has none.
size_t FileCacherRead::BlockLength(size_t block) const
{
    const size_t start = block * m_BlockSize;
    return start >= m_FileLength ? 0 : std::min(m_BlockSize, m_FileLength - start);
}

// Makes sure this store holds a slot in the shared table. One pass looks for its own slot and also
// tracks the least recently used one, which is taken over if there is none.
void FileCacherRead::EnsureOpen()
{
    ++gOpenFiles.useCounter;
    int slot = 0;
    for (int i = 0; i < kMaxOpenFiles; ++i)
    {
        if (gOpenFiles.files[i] == &m_File)
        {
            gOpenFiles.stamps[i] = gOpenFiles.useCounter;
            return;
        }
        if (gOpenFiles.stamps[i] < gOpenFiles.stamps[slot])
            slot = i;
    }
    // The store that loses its slot is not told; it finds itself missing from the table at its
    // next EnsureOpen and opens its file again.
    if (gOpenFiles.files[slot] != nullptr && gOpenFiles.files[slot]->IsOpen())
        gOpenFiles.files[slot]->Close();
    gOpenFiles.files[slot] = &m_File;
    gOpenFiles.stamps[slot] = gOpenFiles.useCounter;
    if (!m_File.Open(m_Path, kFileModeRead, kFileFlagSilent))
        ErrorString(StringPrintf("Could not open file %s for read", m_Path.c_str()));
}

// Drops the least recently acquired block that nobody holds. If all are held nothing is dropped,
// so the cache may exceed its limit until ReleaseBlock trims it.
void FileCacherRead::EvictOneBlock()
{
    auto victim = m_Blocks.end();
    for (auto it = m_Blocks.begin(); it != m_Blocks.end(); ++it)
    {
        if (it->second.referenceCount == 0 && (victim == m_Blocks.end() || it->second.stamp < victim->second.stamp))
            victim = it;
    }
    if (victim == m_Blocks.end())
        return;
    // The buffer must be passed on before the erase, which destroys the entry holding its pointer.
    GetSpareBlockBuffers().Give(victim->second.buffer, m_BlockSize);
    m_Blocks.erase(victim);
}

// Finds the block or loads it, then counts one reference, which the caller must give back with
// ReleaseBlock. The pointers stay valid until then, because eviction skips referenced blocks.
void FileCacherRead::AcquireReadBlock(size_t block, uint8_t** begin, uint8_t** end)
{
    auto it = m_Blocks.find(block);
    if (it == m_Blocks.end())
    {
        // Evicting before the insert keeps the count at the limit. It also lets the new block
        // reuse the buffer just given to the spares.
        if (m_Blocks.size() >= m_MaxCachedBlocks)
            EvictOneBlock();
        CachedBlock cached;
        // A spare buffer still contains the bytes of its former block, which is why everything
        // past the read is cleared below.
        cached.buffer = GetSpareBlockBuffers().Take(m_BlockSize);
        if (cached.buffer == nullptr)
            cached.buffer = static_cast<uint8_t*>(std::malloc(m_BlockSize));
        cached.index = block;
        cached.referenceCount = 0;
        cached.stamp = 0;
        const size_t length = BlockLength(block);
        if (cached.buffer != nullptr)
        {
            size_t read = 0;
            // A block wholly past the end of the file needs no handle, so no other store's file is
            // closed for it.
            if (length >= 1)
            {
                EnsureOpen();
                read = m_File.Read(int64_t(block * m_BlockSize), cached.buffer, length);
            }
            // Zeroed past what was read, so that a failed file read leaves
            // defined bytes behind.
            read = std::min(read, m_BlockSize);
            std::memset(cached.buffer + read, 0, m_BlockSize - read);
        }
        it = m_Blocks.emplace(block, cached).first;
    }
    CachedBlock& cached = it->second;
    // Stamped on each acquire, not just on loading, so eviction follows use.
    cached.stamp = ++m_UseCounter;
    ++cached.referenceCount;
    // Without memory for the buffer the caller gets an empty range. The reference is counted all
    // the same, so the matching release stays balanced.
    if (cached.buffer == nullptr)
    {
        *begin = *end = gEmptyBlock;
        return;
    }
    *begin = cached.buffer;
    *end = cached.buffer + BlockLength(block);
}

// File stores are read-only: a writer gets null pointers and no reference is counted.
void FileCacherRead::AcquireWriteBlock(size_t, uint8_t** begin, uint8_t** end)
{
    *begin = *end = nullptr;
}

void FileCacherRead::ReleaseBlock(size_t block)
{
    auto it = m_Blocks.find(block);
    if (it == m_Blocks.end())
        return;
    // Clamped at zero, so one release too many cannot make the count negative and upset later
    // acquires.
    if (--it->second.referenceCount <= 0)
    {
        it->second.referenceCount = 0;
        // Trims what AcquireReadBlock could not: with a limit of 2 and three blocks held,
        // releasing one brings the cache back to 2.
        if (m_Blocks.size() > m_MaxCachedBlocks)
            EvictOneBlock();
    }
}

// Reads from the file straight into the destination without touching the cached blocks. For a file
// of 1000 bytes, position 900 and length 200 read 100 bytes, zero the other 100 and log a message.
void FileCacherRead::ReadDirect(void* buffer, size_t position, size_t length)
{
    // Compared before subtracting, because the unsigned difference would wrap for a position past
    // the end.
    size_t available = position < m_FileLength ? m_FileLength - position : 0;
    if (available < length)
    {
        ReportMessageString("m_FileSize - position < size", 0, __FILE__, __LINE__, kLogModeClassIDConflict);
        // The bytes the file does not have stay zero.
        std::memset(static_cast<uint8_t*>(buffer) + available, 0, length - available);
        length = available;
    }
    if (length == 0)
        return;
    EnsureOpen();
    m_File.Read(int64_t(position), buffer, length);
}

// ---------------------------------------------------------------------------
// MemoryCacherReadBlocks

void MemoryCacherReadBlocks::AcquireReadBlock(size_t block, uint8_t** begin, uint8_t** end)
{
    // The returned range points into the store's own block and is cut at the total size, so the
    // last block may be shorter.
    const size_t start = block * kBlockSize;
    if (start >= m_TotalSize || m_Blocks == nullptr)
    {
        *begin = *end = gEmptyBlock;
        return;
    }
    *begin = m_Blocks[block];
    *end = *begin + std::min<size_t>(kBlockSize, m_TotalSize - start);
}

void MemoryCacherReadBlocks::ReadDirect(void* buffer, size_t position, size_t length)
{
    // ReadFromCache leaves bytes it cannot get untouched, so the missing tail is zeroed here and
    // the length clipped before calling it.
    const size_t available = position < m_TotalSize ? m_TotalSize - position : 0;
    if (length > available)
    {
        std::memset(static_cast<uint8_t*>(buffer) + available, 0, length - available);
        length = available;
    }
    ReadFromCache(*this, buffer, position, length);
}

// ---------------------------------------------------------------------------
// MemoryCacher

void MemoryCacher::AcquireReadBlock(size_t block, uint8_t** begin, uint8_t** end)
{
    // Counted before the bounds test, so acquiring a block past the end counts as well.
    ++m_BlocksInUse;
    const size_t start = block * kBlockSize;
    // The smaller of the two sizes keeps the range inside the vector even if the recorded size is
    // larger.
    const size_t size = std::min(m_RecordedSize, m_Bytes.size());
    if (start >= size)
    {
        *begin = *end = gEmptyBlock;
        return;
    }
    *begin = m_Bytes.data() + start;
    *end = *begin + std::min<size_t>(kBlockSize, size - start);
}

void MemoryCacher::AcquireWriteBlock(size_t block, uint8_t** begin, uint8_t** end)
{
    ++m_BlocksInUse;
    const size_t blockEnd = (block + 1) * kBlockSize;
    // Resizing can move the vector's storage, so pointers from earlier acquires must not be used
    // after a call that grows it.
    if (blockEnd >= m_Bytes.size())
        m_Bytes.resize(blockEnd);
    *begin = m_Bytes.data() + block * kBlockSize;
    *end = *begin + kBlockSize;
}

bool MemoryCacher::FinishWriting(size_t size)
{
    m_RecordedSize = size;
    // Writing grows the vector by whole blocks; this cuts the unused end of the last one, so that
    // ReadDirect, which goes by the vector's size, stops at the real end.
    m_Bytes.resize(size);
    return true;
}

void MemoryCacher::ReadDirect(void* buffer, size_t position, size_t length)
{
    const size_t size = m_Bytes.size();
    const size_t available = position < size ? size - position : 0;
    const size_t copied = std::min(length, available);
    if (copied != 0)
        std::memcpy(buffer, m_Bytes.data() + position, copied);
    if (copied < length)
        std::memset(static_cast<uint8_t*>(buffer) + copied, 0, length - copied);
}

// ---------------------------------------------------------------------------
// BlockMemoryCacher

BlockMemoryCacher::BlockMemoryCacher(BaseAllocator& allocator)
    : m_Allocator(allocator), m_RecordedSize(0), m_BlocksInUse(0), m_Blocks(StlBaseAllocator<uint8_t*>(&allocator))
{
    m_Blocks.reserve(kReservedBlockPointers);
}

BlockMemoryCacher::~BlockMemoryCacher()
{
    // The blocks come from m_Allocator one by one and must go back to the same allocator; the
    // vector frees only the pointers.
    for (uint8_t* block : m_Blocks)
        m_Allocator.Deallocate(block);
}

void BlockMemoryCacher::AcquireReadBlock(size_t block, uint8_t** begin, uint8_t** end)
{
    ++m_BlocksInUse;
    const size_t start = block * kBlockSize;
    if (start >= m_RecordedSize || block >= m_Blocks.size())
    {
        *begin = *end = gEmptyBlock;
        return;
    }
    *begin = m_Blocks[block];
    *end = *begin + std::min<size_t>(kBlockSize, m_RecordedSize - start);
}

void BlockMemoryCacher::AcquireWriteBlock(size_t block, uint8_t** begin, uint8_t** end)
{
    ++m_BlocksInUse;
    // Fills every gap up to the requested block: asking for block 5 when two exist allocates
    // blocks 2 to 5.
    while (m_Blocks.size() < block + 1)
    {
        // Only the pointer array moves when it grows, so unlike in MemoryCacher the blocks already
        // handed out keep their addresses.
        if (m_Blocks.size() == m_Blocks.capacity())
            m_Blocks.reserve(m_Blocks.capacity() * 2);
        m_Blocks.push_back(static_cast<uint8_t*>(m_Allocator.Allocate(kBlockSize)));
    }
    *begin = m_Blocks[block];
    *end = *begin + kBlockSize;
}

bool BlockMemoryCacher::FinishWriting(size_t size)
{
    m_RecordedSize = size;
    // One block more than the full ones, for a partly filled last block. A size of exactly two
    // blocks therefore keeps three, and size 0 keeps one.
    const size_t keep = size / kBlockSize + 1;
    while (m_Blocks.size() > keep)
    {
        m_Allocator.Deallocate(m_Blocks.back());
        m_Blocks.pop_back();
    }
    return true;
}

void BlockMemoryCacher::ReadDirect(void* buffer, size_t position, size_t length)
{
    uint8_t* out = static_cast<uint8_t*>(buffer);
    while (length != 0)
    {
        const size_t block = position / kBlockSize;
        const size_t offset = position % kBlockSize;
        // Cuts each piece at the block boundary, since neighbouring blocks are not adjacent in
        // memory. Blocks that do not exist read as zeros.
        const size_t piece = std::min(length, size_t(kBlockSize) - offset);
        if (block < m_Blocks.size() && m_Blocks[block] != nullptr)
            std::memcpy(out, m_Blocks[block] + offset, piece);
        else
            std::memset(out, 0, piece);
        out += piece;
        position += piece;
        length -= piece;
    }
}

// ---------------------------------------------------------------------------
// CacheWrapReader

CacheWrapReader::CacheWrapReader()
    : m_Current(nullptr),
      m_CacheStart(nullptr),
      m_CacheEnd(nullptr),
      m_Store(nullptr),
      m_Block(-1),
      m_BlockSize(0),
      m_RangeBegin(0),
      m_RangeEnd(0),
      m_OutOfRange(false),
      m_HoldRangeReports(false)
{
}

CacheWrapReader::~CacheWrapReader()
{
    // Gives back the block of a reader that was not finished with End; -1 means no block is held.
    if (m_Store != nullptr && m_Block != -1)
        m_Store->ReleaseBlock(size_t(m_Block));
}

// Starts reading a range of a store, first releasing any block still held from the previous one.
// The store must outlive its use by the reader. The failure flag is reset here and nowhere else,
// so a failed reader becomes usable again only by attaching.
void CacheWrapReader::Attach(CacheBase& store, size_t position, size_t length)
{
    if (m_Store != nullptr && m_Block != -1)
        m_Store->ReleaseBlock(size_t(m_Block));
    m_Store = &store;
    m_BlockSize = store.BlockSize();
    m_RangeBegin = position;
    m_RangeEnd = position + length;
    m_OutOfRange = false;
    m_Block = long(position / m_BlockSize);
    store.AcquireReadBlock(size_t(m_Block), &m_CacheStart, &m_CacheEnd);
    // Cutting the first block at the range end sends reads that cross it
    // through the checked path.
    const size_t blockStart = size_t(m_Block) * m_BlockSize;
    // With blocks of 256 and the range 100 to 200, the block now ends at 200: a read of 50 at 180
    // misses the direct copy and is refused by CheckRange.
    if (m_RangeEnd >= blockStart && m_RangeEnd - blockStart < size_t(m_CacheEnd - m_CacheStart))
        m_CacheEnd = m_CacheStart + (m_RangeEnd - blockStart);
    // Set before Seek, which returns without moving the cursor when the position is out of range.
    m_Current = m_CacheStart;
    Seek(position);
}

size_t CacheWrapReader::GetPosition() const
{
    // No block is held before Attach or after End, and the position is then 0.
    if (m_Block < 0)
        return 0;
    return size_t(m_Block) * m_BlockSize + size_t(m_Current - m_CacheStart);
}

size_t CacheWrapReader::BytesLeftInRange() const
{
    if (m_Store == nullptr || m_OutOfRange)
        return 0;
    // Whichever ends first counts, the range or the store.
    const size_t end = std::min(m_RangeEnd, m_Store->TotalSize());
    const size_t position = GetPosition();
    return position < end ? end - position : 0;
}

std::string CacheWrapReader::SourceName() const
{
    return m_Store != nullptr ? m_Store->SourceName() : std::string();
}

// Tests a request against the store and the range. The first failure is remembered, and all later
// checks then fail without logging again. A zero length tests the position alone, and the exact
// end of the range is still accepted.
bool CacheWrapReader::CheckRange(size_t position, size_t length)
{
    if (m_OutOfRange)
        return false;
    const size_t end = position + length;
    const bool failed[] = {m_Store->TotalSize() < end, m_RangeEnd < end, position < m_RangeBegin};
    // Each failed test reports on its own: in a store of 1000 bytes with a range ending at 200,
    // position 1200 logs twice. Holding reports back silences the log but still sets the flag.
    for (const bool each : failed)
    {
        if (!each)
            continue;
        if (!m_HoldRangeReports)
            ReportCorruptedFile(m_Store->SourceName());
        m_OutOfRange = true;
    }
    return !m_OutOfRange;
}

void CacheWrapReader::Seek(size_t position)
{
    if (m_Store == nullptr || !CheckRange(position, 0))
        return;
    const long block = long(position / m_BlockSize);
    // Within the same block nothing is acquired again, which also keeps the shortened end Attach
    // may have set.
    if (block != m_Block)
    {
        if (m_Block != -1)
            m_Store->ReleaseBlock(size_t(m_Block));
        m_Block = block;
        m_Store->AcquireReadBlock(size_t(block), &m_CacheStart, &m_CacheEnd);
    }
    // The end of a store that fills its last block belongs to the next, empty block: in 1024 bytes
    // with blocks of 256, position 1024 is the start of block 4.
    m_Current = m_CacheStart + (position - size_t(block) * m_BlockSize);
}

// Copies directly when the request fits in the held block. Otherwise it reads up to the next block
// boundary, then whole blocks, then the rest. With blocks of 256, position 200 and length 700
// become 56, 512 and 132 bytes. A request that fails the range check yields only zeros and leaves
// the position where it was.
void CacheWrapReader::Read(void* buffer, size_t length)
{
    // The difference is signed on purpose: Align can put the cursor past the block's end, and the
    // negative result then leads to the checked path.
    if (m_Current != nullptr && m_CacheEnd - m_Current >= ptrdiff_t(length))
    {
        std::memcpy(buffer, m_Current, length);
        m_Current += length;
        return;
    }
    if (m_Store == nullptr)
    {
        std::memset(buffer, 0, length);
        return;
    }
    size_t position = GetPosition();
    if (!CheckRange(position, length))
    {
        std::memset(buffer, 0, length);
        return;
    }
    uint8_t* out = static_cast<uint8_t*>(buffer);
    size_t remaining = length;
    if (position % m_BlockSize != 0)
    {
        const size_t piece = std::min(remaining, m_BlockSize - position % m_BlockSize);
        ReadAcrossBlocks(out, piece);
        out += piece;
        remaining -= piece;
        position += piece;
    }
    // Whole blocks go straight from the store into the destination.
    const size_t end = std::min(m_Store->TotalSize(), position + remaining);
    // Rounded down to a block boundary; a partial last block goes through the held block instead.
    const size_t wholeEnd = end / m_BlockSize * m_BlockSize;
    if (wholeEnd > position)
    {
        const size_t direct = wholeEnd - position;
        m_Store->ReadDirect(out, position, direct);
        out += direct;
        remaining -= direct;
        position += direct;
        // ReadDirect does not move the cursor, so it is brought to the first byte after the copied
        // blocks.
        Seek(position);
    }
    // Less than one block is left by now, so this runs at most once.
    while (remaining != 0)
    {
        const size_t piece = std::min(remaining, m_BlockSize);
        ReadAcrossBlocks(out, piece);
        out += piece;
        remaining -= piece;
    }
}

// Reads a piece that may run over into the next block but no further. With blocks of 256, position
// 250 and length 10 take 6 bytes from block 0 and 4 from block 1.
void CacheWrapReader::ReadAcrossBlocks(void* buffer, size_t length)
{
    if (m_Store == nullptr)
    {
        std::memset(buffer, 0, length);
        return;
    }
    const size_t position = GetPosition();
    if (!CheckRange(position, length))
    {
        std::memset(buffer, 0, length);
        return;
    }
    // A cursor at the very end of its block stands for the first byte of the next one; seeking to
    // the same position acquires that block.
    Seek(position);
    uint8_t* out = static_cast<uint8_t*>(buffer);
    const size_t inBlock = std::min(length, size_t(std::max<ptrdiff_t>(m_CacheEnd - m_Current, 0)));
    std::memcpy(out, m_Current, inBlock);
    if (inBlock < length)
    {
        // Seeks to the end of the request and copies the rest from just before the cursor, so the
        // request must end inside the following block. The first part has to be copied earlier,
        // because seeking releases its block.
        Seek(position + length);
        const size_t rest = length - inBlock;
        std::memcpy(out + inBlock, m_Current - rest, rest);
    }
    else
    {
        m_Current += length;
    }
}

void CacheWrapReader::Skip(size_t length)
{
    // Inside the block only the cursor moves; leaving it goes through Seek and its range check.
    if (m_Current != nullptr && m_CacheEnd - m_Current >= ptrdiff_t(length))
        m_Current += length;
    else
        Seek(GetPosition() + length);
}

// Rounds the cursor up to a multiple of four, counted from the block's start: offset 5 becomes 8,
// and 8 stays. This aligns the position in the store as long as the block size is a multiple of
// four. The range is not checked here; the next read or End does that.
void CacheWrapReader::Align()
{
    const size_t offset = size_t(m_Current - m_CacheStart);
    m_Current = m_CacheStart + ((offset + 3) & ~size_t(3));
}

size_t CacheWrapReader::End()
{
    if (m_Store == nullptr)
        return 0;
    // Taken before the block is given up, since GetPosition returns 0 afterwards.
    const size_t position = GetPosition();
    // Direct copies and Align move the cursor without a range check, so an overrun they caused is
    // noticed here at the latest.
    CheckRange(position, 0);
    if (m_Block != -1)
        m_Store->ReleaseBlock(size_t(m_Block));
    // Marks the block as released, so that neither the destructor nor the next Attach releases it
    // twice.
    m_Block = -1;
    m_Current = m_CacheStart = m_CacheEnd = nullptr;
    return position;
}

// ---------------------------------------------------------------------------
// ResourceImage

ResourceImage::ResourceImage(const std::string& path, bool streaming) : m_Data(nullptr), m_Size(0)
{
    // A streaming image keeps only the path; its data stays null and its size 0.
    if (streaming)
    {
        m_Path = path;
        return;
    }
    const int64_t length = GetFileLength(path);
    m_Size = size_t(std::max<int64_t>(length, 0));
    // At least one byte is requested, because calloc may return null for size 0 and null has to
    // mean failure here. The memory starts zeroed, so bytes a failed read does not deliver are
    // defined.
    m_Data = static_cast<uint8_t*>(std::calloc(m_Size != 0 ? m_Size : 1, 1));
    if (m_Data == nullptr || !ReadFromFile(path, m_Data, m_Size))
        ErrorString("Resource image couldn't be loaded completely");
}

// Makes its own copy, so the caller's bytes are not needed afterwards. If the allocation fails the
// size becomes 0, to match the null data.
ResourceImage::ResourceImage(const uint8_t* bytes, size_t size) : m_Data(nullptr), m_Size(size)
{
    m_Data = static_cast<uint8_t*>(std::calloc(size != 0 ? size : 1, 1));
    if (m_Data != nullptr && size != 0)
        std::memcpy(m_Data, bytes, size);
    else if (m_Data == nullptr)
        m_Size = 0;
}

ResourceImage::~ResourceImage()
{
    // Null for a streaming image, which free accepts.
    std::free(m_Data);
}
