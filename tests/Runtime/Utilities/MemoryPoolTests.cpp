/*
 * Checks a pool that hands out fixed-size blocks cut from larger chunks: the sizes it works out,
 * its growth by a chunk once the free list is empty, the reuse of freed blocks, and its behaviour
 * when no chunk can be had. The pool reports trouble through the logging module, so the fixture
 * installs a managed callback and the tests count the errors it collects. A replaceable chunk
 * allocator makes growth fail on demand. Both settings outlive a single pool and are put back
 * after each test.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/MemoryPool.h"

namespace
{
std::vector<std::string> s_PoolMessages;

// Keeps errors only, so a report of another type cannot upset the exact counts the tests compare.
void CapturePoolMessage(const std::string& message, const std::string&, int logType)
{
    if (logType == kLogTypeError)
        s_PoolMessages.push_back(message);
}

// Counts attempts, which shows that one failed growth asks for memory once and does not retry.
int s_FailingMallocCalls = 0;
void* FailingMalloc(size_t)
{
    ++s_FailingMallocCalls;
    return nullptr;
}

class MemoryPoolTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        s_PoolMessages.clear();
        s_FailingMallocCalls = 0;
        SetManagedLogCallback(CapturePoolMessage, false);
    }
    void TearDown() override
    {
        // The function is set for the class, not for one pool, so a failing one left behind would
        // break growth in later tests. Null brings the default allocator back.
        MemoryPool::SetChunkMallocFunction(nullptr);
        SetManagedLogCallback(nullptr, false);
    }

    // Compares the whole message, so a changed wording counts as 0.
    static size_t CountMessages(const char* text)
    {
        size_t count = 0;
        for (const std::string& message : s_PoolMessages)
            count += message == text ? 1 : 0;
        return count;
    }
};

struct PoolGeometryCase
{
    int requestedBlockSize;
    int chunkBytes;
    size_t blockSize;
    size_t blocksPerChunk;
};

TEST_F(MemoryPoolTest, BlockSizeAndBlocksPerChunkFollowTheRequest)
{
    // Taken from the class because the size of a link depends on the platform; with a minimum of
    // 8, the 64-byte chunks below hold 64 / 8 = 8 blocks.
    const size_t minimum = MemoryPool::kMinimumBlockSize;
    // The block count is the chunk size divided by the block size, rounded down: 32768 / 56 gives
    // 585 and leaves 8 bytes over. Sizes above the minimum, such as 20 and 28, are kept as asked
    // and not rounded up.
    const PoolGeometryCase cases[] = {
        {56, 32768, 56, 585},
        {16, 0x8000, 16, 2048},
        {20, 0x8000, 20, 1638},
        {408, 0x10000, 408, 160},
        {28, 0x4000, 28, 585},
        // Blocks below one word cannot hold the free-list link.
        {2, 64, minimum, 64 / minimum},
        {0, 64, minimum, 64 / minimum},
        {-5, 64, minimum, 64 / minimum},
    };
    for (const PoolGeometryCase& c : cases)
    {
        MemoryPool pool(true, "test", c.requestedBlockSize, c.chunkBytes);
        EXPECT_EQ(c.blockSize, pool.GetBlockSize()) << c.requestedBlockSize;
        EXPECT_EQ(c.blocksPerChunk, pool.GetBlocksPerChunk()) << c.requestedBlockSize;
        // The constructor already makes the first chunk, before anything is allocated.
        EXPECT_EQ(1u, pool.GetChunkCount()) << c.requestedBlockSize;
    }
    EXPECT_TRUE(s_PoolMessages.empty());
}

TEST_F(MemoryPoolTest, FullChunkGrowsASecondOneAndBlocksDoNotOverlap)
{
    MemoryPool pool(true, "mempoolalloc", 56, 32768);
    std::vector<unsigned char*> blocks;
    // 585 blocks of 56 bytes use up the first 32768-byte chunk exactly, so the next allocation has
    // to grow.
    for (int i = 0; i < 585; ++i)
    {
        unsigned char* block = static_cast<unsigned char*>(pool.Allocate());
        ASSERT_NE(nullptr, block);
        // The pattern repeats after 256 blocks, but neighbouring blocks always differ, so a spill
        // into the next one shows.
        memset(block, i & 0xFF, 56);
        blocks.push_back(block);
    }
    EXPECT_EQ(1u, pool.GetChunkCount());

    // Every block keeps its own pattern: no block shares bytes with another.
    for (int i = 0; i < 585; ++i)
        for (int b = 0; b < 56; ++b)
            ASSERT_EQ(i & 0xFF, blocks[i][b]) << "block " << i;

    void* extra = pool.Allocate();
    ASSERT_NE(nullptr, extra);
    EXPECT_EQ(2u, pool.GetChunkCount());
    EXPECT_EQ(
        0u, std::set<unsigned char*>(blocks.begin(), blocks.end()).count(static_cast<unsigned char*>(extra)));
    EXPECT_TRUE(s_PoolMessages.empty());
}

TEST_F(MemoryPoolTest, SmallestBlocksStayInsideTheirChunk)
{
    // With requested size 2 every block still holds a whole link word, so
    // filling all of them must not spill into a neighbour or past the chunk.
    MemoryPool pool(true, "test", 2, 64);
    std::vector<char*> blocks;
    for (size_t i = 0; i < pool.GetBlocksPerChunk(); ++i)
    {
        char* block = static_cast<char*>(pool.Allocate());
        ASSERT_NE(nullptr, block);
        memset(block, 0x5A, pool.GetBlockSize());
        blocks.push_back(block);
    }
    EXPECT_EQ(1u, pool.GetChunkCount());
    for (char* block : blocks)
        pool.Deallocate(block);
    // The blocks were freed in order, so they return in reverse. The fill overwrote whatever they
    // held, so this also shows that freeing writes the links afresh.
    for (size_t i = 0; i < blocks.size(); ++i)
        EXPECT_EQ(blocks[blocks.size() - 1 - i], pool.Allocate());
    EXPECT_EQ(1u, pool.GetChunkCount());
}

TEST_F(MemoryPoolTest, FreedBlocksComeBackLastFreedFirst)
{
    MemoryPool pool(true, "test", 20, 0x8000);
    void* a = pool.Allocate();
    void* b = pool.Allocate();
    void* c = pool.Allocate();
    pool.Deallocate(a);
    // Freeing null must leave the list alone; a null entry would come out between c and a below.
    pool.Deallocate(nullptr);
    pool.Deallocate(c);
    pool.Deallocate(b);
    EXPECT_EQ(b, pool.Allocate());
    EXPECT_EQ(c, pool.Allocate());
    EXPECT_EQ(a, pool.Allocate());
    EXPECT_NE(nullptr, pool.Allocate());
}

TEST_F(MemoryPoolTest, OversizedRequestIsRefused)
{
    MemoryPool pool(true, "test", 56, 32768);
    EXPECT_EQ(nullptr, pool.AllocateBytes(57));
    EXPECT_EQ(1u, CountMessages("requested larger amount than block size!"));
    void* exact = pool.AllocateBytes(56);
    EXPECT_NE(nullptr, exact);
    // A smaller request is served with a whole block and, as the count below shows, reports
    // nothing.
    EXPECT_NE(nullptr, pool.AllocateBytes(1));
    EXPECT_EQ(1u, s_PoolMessages.size());
}

TEST_F(MemoryPoolTest, FailedGrowthReportsAndKeepsTheFreeList)
{
    MemoryPool pool(true, "test", 16, 64);
    std::vector<void*> blocks;
    // 64 / 16 = 4 blocks, so this loop empties the only chunk.
    for (int i = 0; i < 4; ++i)
        blocks.push_back(pool.Allocate());

    MemoryPool::SetChunkMallocFunction(FailingMalloc);
    EXPECT_EQ(nullptr, pool.Allocate());
    EXPECT_EQ(1, s_FailingMallocCalls);
    EXPECT_EQ(1u, CountMessages("out of memory!"));
    EXPECT_EQ(1u, pool.GetChunkCount());

    // The pool still works with what it has.
    pool.Deallocate(blocks[2]);
    EXPECT_EQ(blocks[2], pool.Allocate());

    MemoryPool::SetChunkMallocFunction(nullptr);
    // The free list is empty again, so this call must fetch a second chunk.
    void* grown = pool.Allocate();
    EXPECT_NE(nullptr, grown);
    EXPECT_EQ(2u, pool.GetChunkCount());
}

TEST_F(MemoryPoolTest, PoolBuiltWithoutMemoryRecoversLater)
{
    MemoryPool::SetChunkMallocFunction(FailingMalloc);
    MemoryPool pool(true, "test", 56, 32768);
    EXPECT_EQ(0u, pool.GetChunkCount());
    EXPECT_EQ(nullptr, pool.Allocate());
    // One report from the constructor's failed chunk and one from the failed allocation.
    EXPECT_EQ(2u, CountMessages("out of memory!"));

    MemoryPool::SetChunkMallocFunction(nullptr);
    EXPECT_NE(nullptr, pool.Allocate());
    EXPECT_EQ(1u, pool.GetChunkCount());
}

TEST_F(MemoryPoolTest, ChunkSmallerThanABlockHandsOutNothing)
{
    MemoryPool pool(true, "test", 64, 32);
    // 32 / 64 rounds down to 0 blocks, so such a chunk is refused and counted as out of memory,
    // once at construction and once on allocation.
    EXPECT_EQ(0u, pool.GetBlocksPerChunk());
    EXPECT_EQ(nullptr, pool.Allocate());
    EXPECT_EQ(0u, pool.GetChunkCount());
    EXPECT_EQ(2u, CountMessages("out of memory!"));
}

TEST_F(MemoryPoolTest, SharedPoolsAreSingleInstancesOfTheirSizes)
{
    EXPECT_EQ(&GetSharedNodePool16(), &GetSharedNodePool16());
    EXPECT_EQ(16u, GetSharedNodePool16().GetBlockSize());
    EXPECT_EQ(20u, GetSharedNodePool20().GetBlockSize());
    EXPECT_EQ(56u, GetDelayedCallPool().GetBlockSize());
    EXPECT_EQ(585u, GetDelayedCallPool().GetBlocksPerChunk());

    void* node = GetSharedNodePool20().Allocate();
    ASSERT_NE(nullptr, node);
    GetSharedNodePool20().Deallocate(node);
    EXPECT_EQ(node, GetSharedNodePool20().Allocate());
    // The shared pool outlives this test, so the node is given back.
    GetSharedNodePool20().Deallocate(node);
}
} // namespace
