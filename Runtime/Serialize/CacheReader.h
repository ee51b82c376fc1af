#pragma once
// Byte stores that hand out fixed-size blocks, and the reader that walks one
// of them within the byte range of a single object. Every serialized read
// goes through here; reads outside the object's range come back as zeros and
// report the file as corrupted instead of touching memory they do not own.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/StlBaseAllocator.h"

class BaseAllocator;

// The abstract block store behind every serialized read and write.
class CacheBase
{
public:
    virtual ~CacheBase() {}
    // Pointers to the bytes of a block; end is the block end, or the store end
    // for the last block (begin == end for a block past the end).
    virtual void AcquireReadBlock(size_t block, uint8_t** begin, uint8_t** end) = 0;
    // A whole block for writing, growing the store as needed.
    virtual void AcquireWriteBlock(size_t block, uint8_t** begin, uint8_t** end) = 0;
    // Ends a use begun by either acquire.
    virtual void ReleaseBlock(size_t block) = 0;
    // Records the final size after writing; read-only stores answer false.
    virtual bool FinishWriting(size_t size) = 0;
    virtual size_t TotalSize() const = 0;
    // Copies bytes straight into a buffer, bypassing any block cache.
    virtual void ReadDirect(void* buffer, size_t position, size_t length) = 0;
    virtual size_t BlockSize() const = 0;
    // Names the store in messages.
    virtual std::string SourceName() const = 0;
};

// Copies [position, position + length) of any store block by block.
void ReadFromCache(CacheBase& store, void* buffer, size_t position, size_t length);

// A read cache over a file on disk. Blocks are loaded on first use; at most
// five such files are open at any time for all stores together, the least
// recently used being closed when a sixth needs its handle.
class FileCacherRead : public CacheBase
{
public:
    enum { kMaxOpenFiles = 5 };

    FileCacherRead(const std::string& path, size_t blockSize, size_t maxCachedBlocks);
    ~FileCacherRead() override;
    FileCacherRead(const FileCacherRead&) = delete;
    FileCacherRead& operator=(const FileCacherRead&) = delete;

    void AcquireReadBlock(size_t block, uint8_t** begin, uint8_t** end) override;
    void AcquireWriteBlock(size_t block, uint8_t** begin, uint8_t** end) override;
    void ReleaseBlock(size_t block) override;
    bool FinishWriting(size_t) override { return false; }
    size_t TotalSize() const override { return m_FileLength; }
    void ReadDirect(void* buffer, size_t position, size_t length) override;
    size_t BlockSize() const override { return m_BlockSize; }
    std::string SourceName() const override { return m_Path; }

    bool IsFileOpen() const { return m_File.IsOpen(); }
    size_t CachedBlockCount() const { return m_Blocks.size(); }
    bool IsBlockCached(size_t block) const { return m_Blocks.count(block) != 0; }

    // Files currently open through the shared table of all stores.
    static int CountOpenFiles();

private:
    struct CachedBlock
    {
        uint8_t* buffer;
        size_t index;
        int referenceCount;
        uint64_t stamp;
    };

    void EnsureOpen();
    void EvictOneBlock();
    size_t BlockLength(size_t block) const;

    std::map<size_t, CachedBlock> m_Blocks;
    std::string m_Path;
    size_t m_BlockSize;
    size_t m_MaxCachedBlocks;
    uint64_t m_UseCounter;
    size_t m_FileLength;
    File m_File;
};

// Caller-owned memory blocks of 102400 bytes (a decompressed stream).
class MemoryCacherReadBlocks : public CacheBase
{
public:
    enum { kBlockSize = 102400 };

    MemoryCacherReadBlocks(uint8_t** blocks, size_t totalSize) : m_Blocks(blocks), m_TotalSize(totalSize) {}

    void AcquireReadBlock(size_t block, uint8_t** begin, uint8_t** end) override;
    void AcquireWriteBlock(size_t, uint8_t** begin, uint8_t** end) override { *begin = *end = nullptr; }
    void ReleaseBlock(size_t) override {}
    bool FinishWriting(size_t) override { return false; }
    size_t TotalSize() const override { return m_TotalSize; }
    void ReadDirect(void* buffer, size_t position, size_t length) override;
    size_t BlockSize() const override { return kBlockSize; }
    std::string SourceName() const override { return "none"; }

private:
    uint8_t** m_Blocks;
    size_t m_TotalSize;
};

// A caller-owned byte vector seen as 256-byte blocks; writing grows it.
class MemoryCacher : public CacheBase
{
public:
    enum { kBlockSize = 256 };

    // recordedSize: the readable size when reading; writing sets it on finishing.
    MemoryCacher(std::vector<uint8_t>& bytes, size_t recordedSize)
        : m_Bytes(bytes), m_RecordedSize(recordedSize), m_BlocksInUse(0)
    {
    }

    void AcquireReadBlock(size_t block, uint8_t** begin, uint8_t** end) override;
    void AcquireWriteBlock(size_t block, uint8_t** begin, uint8_t** end) override;
    void ReleaseBlock(size_t) override { --m_BlocksInUse; }
    bool FinishWriting(size_t size) override;
    size_t TotalSize() const override { return m_RecordedSize; }
    void ReadDirect(void* buffer, size_t position, size_t length) override;
    size_t BlockSize() const override { return kBlockSize; }
    std::string SourceName() const override { return "MemoryStream"; }

    int BlocksInUse() const { return m_BlocksInUse; }

private:
    std::vector<uint8_t>& m_Bytes;
    size_t m_RecordedSize;
    int m_BlocksInUse;
};

// A growable chain of 256-byte blocks from an allocator (cloning gives it the
// frame's temporary allocator, whose frees do nothing).
class BlockMemoryCacher : public CacheBase
{
public:
    enum { kBlockSize = 256, kReservedBlockPointers = 256 };

    explicit BlockMemoryCacher(BaseAllocator& allocator);
    ~BlockMemoryCacher() override;
    BlockMemoryCacher(const BlockMemoryCacher&) = delete;
    BlockMemoryCacher& operator=(const BlockMemoryCacher&) = delete;

    void AcquireReadBlock(size_t block, uint8_t** begin, uint8_t** end) override;
    void AcquireWriteBlock(size_t block, uint8_t** begin, uint8_t** end) override;
    void ReleaseBlock(size_t) override { --m_BlocksInUse; }
    bool FinishWriting(size_t size) override;
    size_t TotalSize() const override { return m_RecordedSize; }
    void ReadDirect(void* buffer, size_t position, size_t length) override;
    size_t BlockSize() const override { return kBlockSize; }
    std::string SourceName() const override { return "MemoryStream"; }

    size_t BlockCount() const { return m_Blocks.size(); }

private:
    BaseAllocator& m_Allocator;
    size_t m_RecordedSize;
    int m_BlocksInUse;
    std::vector<uint8_t*, StlBaseAllocator<uint8_t*>> m_Blocks;
};

// Walks a store within a readable range (the bytes of one object).
class CacheWrapReader
{
public:
    CacheWrapReader();
    // Releases the current block when End was not called.
    ~CacheWrapReader();
    CacheWrapReader(const CacheWrapReader&) = delete;
    CacheWrapReader& operator=(const CacheWrapReader&) = delete;

    void Attach(CacheBase& store, size_t position, size_t length);
    void Read(void* buffer, size_t length);
    void ReadAcrossBlocks(void* buffer, size_t length);
    void Skip(size_t length);
    void Seek(size_t position);
    // Rounds the position up to a multiple of 4 of the store position.
    void Align();
    // Releases the block and returns the final store position.
    size_t End();

    // Fixed-size values come straight from the block when they fit.
    template <class T>
    void Read(T& value)
    {
        if (m_CacheEnd - m_Current >= ptrdiff_t(sizeof(T)) && m_Current != nullptr)
        {
            std::memcpy(&value, m_Current, sizeof(T));
            m_Current += sizeof(T);
        }
        else
        {
            ReadAcrossBlocks(&value, sizeof(T));
        }
    }

    size_t GetPosition() const;
    size_t GetRangeBegin() const { return m_RangeBegin; }
    size_t GetRangeEnd() const { return m_RangeEnd; }
    // Bytes from the position to the end of the readable range and of the store.
    size_t BytesLeftInRange() const;
    bool IsOutOfRange() const { return m_OutOfRange; }
    // A read outside the range sets the flag without a message: the owner
    // of the range (a serialized file reading one of its objects) names the
    // damage once, with what it knows of the object.
    void HoldRangeReports() { m_HoldRangeReports = true; }
    CacheBase* GetStore() const { return m_Store; }
    std::string SourceName() const;

private:
    // Reports and sets the out-of-range flag; false once the flag is set.
    bool CheckRange(size_t position, size_t length);

    uint8_t* m_Current;
    uint8_t* m_CacheStart;
    uint8_t* m_CacheEnd;
    CacheBase* m_Store;
    long m_Block;
    size_t m_BlockSize;
    size_t m_RangeBegin;
    size_t m_RangeEnd;
    bool m_OutOfRange;
    bool m_HoldRangeReports;
};

// A file of bulk data kept beside a serialized file. A streaming image keeps
// only its path (its data is read later by offset); the others are loaded whole.
class ResourceImage
{
public:
    ResourceImage(const std::string& path, bool streaming);
    // An image loaded from bytes in memory (copied).
    ResourceImage(const uint8_t* bytes, size_t size);
    ~ResourceImage();
    ResourceImage(const ResourceImage&) = delete;
    ResourceImage& operator=(const ResourceImage&) = delete;

    const uint8_t* GetData() const { return m_Data; }
    size_t GetSize() const { return m_Size; }
    // Set only for a streaming image.
    const std::string& GetPath() const { return m_Path; }

private:
    uint8_t* m_Data;
    size_t m_Size;
    std::string m_Path;
};

// Where a class's bulk data lies in the streaming resource image.
struct StreamingInfo
{
    uint32_t offset = 0;
    uint32_t size = 0;
    std::string path;
};
