/*
 * Exercises the block stores behind serialized data and the reader and writer that work on top of
 * them. A CacheWrapReader or CacheWrapWriter asks its store for one block at a time, and the tests
 * check which blocks are requested, how ranges are enforced and when blocks are given back.
 * File-backed stores also share a limit on open files, so their tests count handles across several
 * stores. Builds with AddressSanitizer add tests that ask whether released memory is poisoned,
 * without reading it.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

#include "Runtime/Serialize/CacheReader.h"
#include "Runtime/Serialize/CacheWriter.h"
#include "Runtime/Serialize/NivexWebStream.h"
#include "Runtime/Utilities/BaseAllocator.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/Sanitizers.h"
#include "Support/LogCapture.h"
#include "tests/Support/TestWorkingDirectory.h"

#if NIVEX_ADDRESS_SANITIZER
#include <sanitizer/asan_interface.h>
#include "Support/TextAssetBundles.h"
#include "tools/lib/StreamedBundleWriter.h"

// Declared by clang's allocator header only; gcc's runtime has it too.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*mallocHook)(const volatile void*, size_t),
                                                         void (*freeHook)(const volatile void*));
#endif

namespace
{
// Multiplying by 7 alone would repeat every 256 bytes and hide a read from the wrong block. The
// added quotient breaks that: position 0 gives 0, while position 256 gives 1793, which is 1 as a
// byte.
uint8_t PatternByte(size_t position)
{
    return uint8_t(position * 7 + position / 251);
}

// A read-only store over patterned bytes that records how it is used.
class RecordingStore : public CacheBase
{
public:
    RecordingStore(size_t blockSize, size_t size) : m_BlockSize(blockSize), m_Bytes(size)
    {
        for (size_t i = 0; i < size; ++i)
            m_Bytes[i] = PatternByte(i);
    }
    // Both ends are cut to the size of the data, so the last block may be short and a block past
    // the end comes out empty.
    void AcquireReadBlock(size_t block, uint8_t** begin, uint8_t** end) override
    {
        acquired.push_back(block);
        const size_t start = std::min(block * m_BlockSize, m_Bytes.size());
        *begin = m_Bytes.data() + start;
        *end = m_Bytes.data() + std::min(start + m_BlockSize, m_Bytes.size());
    }
    // Writing isn't supported: the block handed out is empty and FinishWriting reports failure.
    void AcquireWriteBlock(size_t, uint8_t** begin, uint8_t** end) override { *begin = *end = nullptr; }
    void ReleaseBlock(size_t) override {}
    bool FinishWriting(size_t) override { return false; }
    size_t TotalSize() const override { return m_Bytes.size(); }
    void ReadDirect(void* buffer, size_t position, size_t length) override
    {
        direct.emplace_back(position, length);
        std::memcpy(buffer, m_Bytes.data() + position, length);
    }
    size_t BlockSize() const override { return m_BlockSize; }
    std::string SourceName() const override { return "recording"; }

    // Block numbers in the order they were requested. Direct reads are kept apart in the next list
    // as position and length, which lets a test tell the two ways of reading from each other.
    std::vector<size_t> acquired;
    std::vector<std::pair<size_t, size_t>> direct;

private:
    size_t m_BlockSize;
    std::vector<uint8_t> m_Bytes;
};

// The complete text the reader logs, since the tests count exact matches.
const char* const kCorrupted =
    "The file 'MemoryStream' is corrupted! Remove it and launch nivex again!\n[Position out of bounds!]";

// Owns a scratch folder and deletes it with its contents on destruction. The tests declare it
// before their stores, so the stores are destroyed first and the folder goes last.
class TemporaryFolder
{
public:
    TemporaryFolder()
    {
        m_Path = MakeScratchFolder("nivex-cache");
    }
    ~TemporaryFolder() { DeleteFileOrFolderRecursive(m_Path); }
    std::string Write(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        const std::string path = m_Path + "/" + name;
        WriteBytesToFile(bytes.data(), bytes.size(), path);
        return path;
    }

private:
    std::string m_Path;
};
} // namespace

TEST(CacheWrapReader, LargeReadsCopyWholeBlocksStraightFromTheStore)
{
    RecordingStore store(16384, 65536);
    CacheWrapReader reader;
    reader.Attach(store, 0, 65536);
    reader.Seek(100);
    std::vector<uint8_t> buffer(40000);
    reader.Read(buffer.data(), buffer.size());

    // 16284 bytes through block 0, block 1 directly, 7332 bytes through block 2.
    ASSERT_EQ(store.direct.size(), 1u);
    EXPECT_EQ(store.direct[0], std::make_pair(size_t(16384), size_t(16384)));
    EXPECT_EQ(store.acquired, (std::vector<size_t>{0, 2}));
    EXPECT_EQ(reader.GetPosition(), 40100u);
    for (size_t i = 0; i < buffer.size(); ++i)
        ASSERT_EQ(buffer[i], PatternByte(100 + i)) << i;
    // End returns the final position, here the start at 100 plus the 40000 bytes read.
    EXPECT_EQ(reader.End(), 40100u);
}

TEST(CacheWrapReader, ValuesCrossingBlockBoundariesAreJoined)
{
    RecordingStore store(16, 64);
    CacheWrapReader reader;
    reader.Attach(store, 0, 64);
    // Bytes 14 and 15 end block 0 and bytes 16 and 17 begin block 1, so the four-byte value has to
    // be put together from two blocks. It ends at 18, and Align moves on to 20.
    reader.Seek(14);
    uint32_t value = 0;
    reader.Read(value);
    uint32_t expected = 0;
    // Runs from the highest byte down, which builds the value in little-endian order.
    for (int i = 3; i >= 0; --i)
        expected = (expected << 8) | PatternByte(14 + i);
    EXPECT_EQ(value, expected);
    EXPECT_EQ(reader.GetPosition(), 18u);
    reader.Align();
    EXPECT_EQ(reader.GetPosition(), 20u);
}

TEST(CacheWrapReader, ReadsLeavingTheRangeGiveZerosAndReportCorruption)
{
    std::vector<uint8_t> bytes(16, 0xAB);
    MemoryCacher store(bytes, bytes.size());
    {
        LogCapture log;
        CacheWrapReader reader;
        // The range is shorter than the store. The first read takes bytes 0 to 3, and the second
        // would need 4 to 7: the store has them, but the range ends at 6. The value is zeroed and
        // the position stays at 4.
        reader.Attach(store, 0, 6);
        uint32_t inside = 0;
        reader.Read(inside);
        EXPECT_EQ(inside, 0xABABABABu);
        uint32_t crossing = 0x12345678;
        reader.Read(crossing);
        EXPECT_EQ(crossing, 0u);
        EXPECT_TRUE(reader.IsOutOfRange());
        EXPECT_EQ(log.Count(kCorrupted), 1u);
        EXPECT_EQ(reader.End(), 4u);
        // Closing the reader doesn't report the same failure again.
        EXPECT_EQ(log.Count(kCorrupted), 1u);
    }
    {
        // Past both the range end and the store end: both tests report.
        LogCapture log;
        CacheWrapReader reader;
        reader.Attach(store, 8, 6);
        uint64_t value = 1;
        reader.Seek(12);
        // Eight bytes from 12 would reach 20, past the range end at 14 and the store end at 16,
        // hence two messages where the block above gives one.
        reader.Read(value);
        EXPECT_EQ(value, 0u);
        EXPECT_EQ(log.Count(kCorrupted), 2u);
        reader.End();
    }
    {
        // Before the range begin.
        LogCapture log;
        CacheWrapReader reader;
        reader.Attach(store, 8, 8);
        reader.Seek(4);
        EXPECT_EQ(log.Count(kCorrupted), 1u);
        // The refused seek leaves the reader at the start of its range, not at 4.
        EXPECT_EQ(reader.GetPosition(), 8u);
    }
}

TEST(CacheWrapWriter, MemoryStoreGrowsByBlocksAndIsCutToTheWrittenSize)
{
    std::vector<uint8_t> bytes;
    MemoryCacher store(bytes, 0);
    CacheWrapWriter writer;
    writer.Attach(store);
    std::vector<uint8_t> data(256, 0x5A);
    writer.Write(data.data(), data.size());
    EXPECT_EQ(writer.Position(), 256u);
    // The data fills 256 bytes exactly, yet the vector has already grown by a further 256. Finish
    // cuts it back to what was written, so the vector isn't the final result before that call.
    EXPECT_EQ(bytes.size(), 512u);
    EXPECT_TRUE(writer.Finish());
    EXPECT_EQ(bytes, data);
    EXPECT_EQ(store.BlocksInUse(), 0);

    // Small values and alignment.
    std::vector<uint8_t> other;
    MemoryCacher otherStore(other, 0);
    CacheWrapWriter small;
    small.Attach(otherStore);
    small.Write(uint8_t(1));
    small.Align();
    small.Write(uint32_t(0x04030201));
    EXPECT_TRUE(small.Finish());
    // One byte, three bytes of padding and then the integer with its low byte first.
    EXPECT_EQ(other, (std::vector<uint8_t>{1, 0, 0, 0, 1, 2, 3, 4}));
}

TEST(BlockMemoryCacher, RoundTripsAcrossBlocksAndKeepsSizeOver256PlusOneBlocks)
{
    BlockMemoryCacher store(GetNivexDefaultAllocator());
    CacheWrapWriter writer;
    writer.Attach(store);
    std::vector<uint8_t> data(1000);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = PatternByte(i);
    writer.Write(data.data(), data.size());
    ASSERT_TRUE(writer.Finish());
    EXPECT_EQ(store.TotalSize(), 1000u);
    // 1000 / 256 is 3, plus one makes 4 blocks. The extra block is kept for exact multiples too,
    // which is why cutting to 512 below leaves 3 and not 2.
    EXPECT_EQ(store.BlockCount(), 4u);

    CacheWrapReader reader;
    reader.Attach(store, 0, 1000);
    std::vector<uint8_t> back(1000);
    reader.Read(back.data(), back.size());
    EXPECT_EQ(back, data);
    reader.End();

    EXPECT_TRUE(store.FinishWriting(512));
    EXPECT_EQ(store.BlockCount(), 3u);
}

TEST(FileCacherRead, BlocksInUseAreNeverEvicted)
{
    TemporaryFolder folder;
    std::vector<uint8_t> bytes(64);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = uint8_t(i);
    // Blocks of 16 bytes, with two of them kept in the cache.
    FileCacherRead store(folder.Write("blocks", bytes), 16, 2);
    EXPECT_EQ(store.TotalSize(), 64u);
    uint8_t* begin = nullptr;
    uint8_t* end = nullptr;
    store.AcquireReadBlock(0, &begin, &end);
    store.AcquireReadBlock(1, &begin, &end);
    // Blocks 0 and 1 are still held, so the third request takes the cache over its limit of two
    // instead of reusing memory that a caller is pointing into.
    store.AcquireReadBlock(2, &begin, &end);
    EXPECT_EQ(begin[0], 32);
    EXPECT_EQ(end - begin, 16);
    EXPECT_EQ(store.CachedBlockCount(), 3u);
    // Giving a block back while the cache is over its limit evicts it at once. The later releases
    // find the cache at two, so those blocks stay cached.
    store.ReleaseBlock(0);
    EXPECT_EQ(store.CachedBlockCount(), 2u);
    EXPECT_FALSE(store.IsBlockCached(0));
    store.ReleaseBlock(1);
    store.ReleaseBlock(2);
    EXPECT_EQ(store.CachedBlockCount(), 2u);

    uint8_t tail[8] = {};
    // Reads the last four bytes of the file, from inside its final block.
    ReadFromCache(store, tail, 60, 4);
    EXPECT_EQ(tail[0], 60);
    EXPECT_EQ(tail[3], 63);
}

TEST(FileCacherRead, AtMostFiveFilesAreOpenAndTheLeastRecentlyUsedIsReopened)
{
    TemporaryFolder folder;
    std::vector<std::unique_ptr<FileCacherRead>> stores;
    for (int f = 0; f < 6; ++f)
    {
        std::vector<uint8_t> bytes(64, uint8_t(f));
        // Position 40 lies in block 2, which the first round of reads at position 0 doesn't load.
        // Its value differs from the rest of the file, so a later read there proves that the file
        // was really opened again.
        bytes[40] = uint8_t(100 + f);
        stores.emplace_back(new FileCacherRead(folder.Write("file" + std::to_string(f), bytes), 16, 2));
    }
    for (int f = 0; f < 6; ++f)
    {
        uint8_t value = 0xFF;
        ReadFromCache(*stores[f], &value, 0, 1);
        EXPECT_EQ(value, f);
        EXPECT_LE(FileCacherRead::CountOpenFiles(), 5);
    }
    // Opening the sixth file closed file 0, the one used longest ago.
    EXPECT_EQ(FileCacherRead::CountOpenFiles(), 5);
    EXPECT_FALSE(stores[0]->IsFileOpen());
    for (int f = 1; f < 6; ++f)
        EXPECT_TRUE(stores[f]->IsFileOpen()) << f;

    // A block file 0 has not cached needs its handle again: file 1 is now the oldest.
    uint8_t value = 0;
    ReadFromCache(*stores[0], &value, 40, 1);
    EXPECT_EQ(value, 100);
    EXPECT_TRUE(stores[0]->IsFileOpen());
    EXPECT_FALSE(stores[1]->IsFileOpen());
    EXPECT_EQ(FileCacherRead::CountOpenFiles(), 5);

    // Destroying the stores must close their handles, because the count is shared by all stores
    // and a leftover would carry into other tests.
    stores.clear();
    EXPECT_EQ(FileCacherRead::CountOpenFiles(), 0);
}

TEST(FileCacherRead, MissingFileReportsAndReadsZeros)
{
    LogCapture log;
    // Construction doesn't fail for a missing file; the store simply has size zero. A direct read
    // then logs the failed check and overwrites the buffer with zeros.
    FileCacherRead store("/nonexistent-nivex-folder/file", 16, 2);
    EXPECT_EQ(store.TotalSize(), 0u);
    uint8_t buffer[4] = {1, 2, 3, 4};
    store.ReadDirect(buffer, 0, 4);
    EXPECT_EQ(buffer[0], 0);
    EXPECT_TRUE(log.Contains("m_FileSize - position < size"));
}

#if NIVEX_ADDRESS_SANITIZER
namespace
{
// The chunks a stream takes are private to it; the allocator's hook notes
// the blocks of a chunk's size made while a test watches.
std::atomic<bool> s_WatchingChunks(false);
std::atomic<const volatile void*> s_LastChunk(nullptr);

// Runs inside the allocator on whichever thread allocates, so it must not allocate itself and
// touches only atomics.
void NoteChunk(const volatile void* block, size_t size)
{
    if (s_WatchingChunks.load() && size == size_t(NivexWebStream::kChunkSize))
        s_LastChunk.store(block);
}

void IgnoreFree(const volatile void*) {}
} // namespace

// Under AddressSanitizer the read buffers of closed caches, evicted blocks
// and released streams go back to the heap at once instead of to a list of
// spares, so a read through a stale block is reported. Only the shadow
// memory is asked; no stale read runs.
TEST(FileCacherRead, UnderAddressSanitizerClosedAndEvictedBlocksArePoisoned)
{
    TemporaryFolder folder;
    const std::string path = folder.Write("blocks", std::vector<uint8_t>(64, 5));
    uint8_t* begin = nullptr;
    uint8_t* end = nullptr;
    uint8_t* closedBlock = nullptr;
    {
        // The inner scope destroys this cache while the block's address is kept outside, so the
        // shadow memory can be asked about it afterwards.
        FileCacherRead closed(path, 16, 2);
        closed.AcquireReadBlock(0, &closedBlock, &end);
        EXPECT_FALSE(__asan_address_is_poisoned(closedBlock));
        closed.ReleaseBlock(0);
    }
    EXPECT_TRUE(__asan_address_is_poisoned(closedBlock));

    // The next cache of the same block size is not handed the closed one's block.
    FileCacherRead store(path, 16, 1);
    store.AcquireReadBlock(0, &begin, &end);
    EXPECT_NE(closedBlock, begin);
    EXPECT_TRUE(__asan_address_is_poisoned(closedBlock));
    store.ReleaseBlock(0);
    // The address is saved because the next request overwrites it. With a limit of one block,
    // loading block 1 evicts the released block 0.
    uint8_t* evicted = begin;
    store.AcquireReadBlock(1, &begin, &end);
    EXPECT_FALSE(store.IsBlockCached(0));
    EXPECT_TRUE(__asan_address_is_poisoned(evicted));
    EXPECT_FALSE(__asan_address_is_poisoned(begin));
    store.ReleaseBlock(1);
}

TEST(NivexWebStreamChunks, UnderAddressSanitizerAReleasedStreamsChunkIsPoisoned)
{
    // Static, so the hooks are installed once per process even if the test is repeated. They stay
    // in place afterwards, and the watching flag is what limits recording to this test.
    static const bool hooked = __sanitizer_install_malloc_and_free_hooks(&NoteChunk, &IgnoreFree) != 0;
    ASSERT_TRUE(hooked);
    StreamedBundleWriter writer;
    writer.AddFile("CustomAssetBundle-a", NoiseBytes(1000, 9));
    const std::vector<uint8_t> download = writer.Write();
    NivexWebHeader header;
    ASSERT_EQ(NivexWebStream::kHeaderParsed,
              NivexWebStream::ParseHeader(header, download.data(), download.data() + download.size()));

    NivexWebStream* stream = NivexWebStream::Create(header);
    s_LastChunk.store(nullptr);
    // Watching covers only AddData, so chunk-sized allocations made elsewhere aren't noted. If
    // several are made, the last one is kept.
    s_WatchingChunks.store(true);
    stream->AddData(download.data(), download.size(), true);
    s_WatchingChunks.store(false);
    const volatile void* chunk = s_LastChunk.load();
    ASSERT_NE(nullptr, chunk);
    // The stream has to finish with the data before its error is checked and it is released.
    stream->WaitAndUpdate();
    EXPECT_EQ(nullptr, stream->GetError());
    stream->Release();
    EXPECT_TRUE(__asan_address_is_poisoned(chunk));
}
#endif

TEST(ResourceImage, LoadsWholeFilesAndKeepsOnlyThePathOfStreamingImages)
{
    TemporaryFolder folder;
    const std::string path = folder.Write("data.resourceImage", {1, 2, 3});
    ResourceImage image(path, false);
    ASSERT_EQ(image.GetSize(), 3u);
    EXPECT_EQ(image.GetData()[2], 3);
    // A streaming image keeps its path but loads no data, so its data pointer is null.
    ResourceImage streaming(path, true);
    EXPECT_EQ(streaming.GetPath(), path);
    EXPECT_EQ(streaming.GetData(), nullptr);

    LogCapture log;
    // A file that can't be loaded is reported in the log, and the constructor still returns.
    ResourceImage missing(path + ".missing", false);
    EXPECT_TRUE(log.Contains("Resource image couldn't be loaded completely"));
}
