/*
 * Checks an arena that serves allocations one after another from large blocks and releases them
 * together on a reset. Tests watch the block count and the current block's capacity to see when a
 * new block is opened, and fill the returned memory to its full size. Refused requests are
 * reported through the logging module, where the fixture's callback collects the errors.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/ScratchArena.h"

namespace
{
std::vector<std::string> s_ArenaMessages;

void CaptureArenaMessage(const std::string& message, const std::string&, int logType)
{
    if (logType == kLogTypeError)
        s_ArenaMessages.push_back(message);
}

// 131072 bytes, the arena's minimum block size, which the last test checks on the global arena.
const size_t kBlock = 0x20000;

bool IsAligned(const void* pointer, size_t alignment)
{
    return reinterpret_cast<uintptr_t>(pointer) % alignment == 0;
}

class ScratchArenaTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        s_ArenaMessages.clear();
        SetManagedLogCallback(CaptureArenaMessage, false);
    }
    void TearDown() override { SetManagedLogCallback(nullptr, false); }

    // gtest builds a new fixture object for each test, so every test starts with an arena that has
    // no blocks.
    ScratchArena m_Arena;
};

TEST_F(ScratchArenaTest, SmallAllocationsShareOneBlockAtTheirAlignment)
{
    EXPECT_EQ(0u, m_Arena.GetBlockCount());
    char* previousEnd = nullptr;
    const size_t alignments[] = {1, 2, 4, 8, 16, 64, 256, 4096};
    for (size_t alignment : alignments)
    {
        char* block = static_cast<char*>(m_Arena.Allocate(3, alignment));
        ASSERT_NE(nullptr, block) << alignment;
        EXPECT_TRUE(IsAligned(block, alignment)) << alignment;
        if (previousEnd != nullptr)
        {
            EXPECT_GE(block, previousEnd) << alignment;
            // The padding is always less than the alignment. From a block start aligned to 4096,
            // the 3-byte pieces land at offsets 0, 4, 8, 16 and 32 for alignments 1, 2, 4, 8 and
            // 16.
            EXPECT_LT(block, previousEnd + alignment) << alignment;
        }
        previousEnd = block + 3;
    }
    EXPECT_EQ(1u, m_Arena.GetBlockCount());
    EXPECT_EQ(kBlock, m_Arena.GetCurrentBlockCapacity());
    EXPECT_TRUE(s_ArenaMessages.empty());
}

TEST_F(ScratchArenaTest, FullMinimumSizedAllocationOpensABlockOfExactlyThatSize)
{
    // These 100 bytes leave too little room in the first block for the full-sized request that
    // follows.
    ASSERT_NE(nullptr, m_Arena.Allocate(100, 4));
    char* whole = static_cast<char*>(m_Arena.Allocate(kBlock, 4));
    ASSERT_NE(nullptr, whole);
    memset(whole, 0x11, kBlock);
    EXPECT_EQ(2u, m_Arena.GetBlockCount());
    EXPECT_EQ(kBlock, m_Arena.GetCurrentBlockCapacity());

    // The new block is full; the next allocation needs a third one.
    ASSERT_NE(nullptr, m_Arena.Allocate(1, 1));
    // The first block still has room for one byte, but only the current block is tried.
    EXPECT_EQ(3u, m_Arena.GetBlockCount());
}

TEST_F(ScratchArenaTest, LargeAllocationGetsABlockOfItsOwnSize)
{
    const size_t large = 3 * kBlock + 5;
    char* block = static_cast<char*>(m_Arena.Allocate(large, 8));
    ASSERT_NE(nullptr, block);
    memset(block, 0x22, large);
    // The capacity is the odd size asked for, 393221 bytes, not a multiple of the minimum.
    EXPECT_EQ(large, m_Arena.GetCurrentBlockCapacity());

    // A big alignment on a fresh block still leaves room for the whole size.
    char* aligned = static_cast<char*>(m_Arena.Allocate(kBlock, 8192));
    ASSERT_NE(nullptr, aligned);
    EXPECT_TRUE(IsAligned(aligned, 8192));
    memset(aligned, 0x33, kBlock);
    EXPECT_EQ(2u, m_Arena.GetBlockCount());
}

TEST_F(ScratchArenaTest, ResetKeepsAndRewindsOnlyTheFirstBlock)
{
    char* first = static_cast<char*>(m_Arena.Allocate(64, 16));
    m_Arena.Allocate(kBlock, 16);
    m_Arena.Allocate(kBlock, 16);
    EXPECT_EQ(3u, m_Arena.GetBlockCount());

    m_Arena.Reset();
    EXPECT_EQ(1u, m_Arena.GetBlockCount());
    // The same address as before shows that the first block was kept and rewound, so pointers from
    // before a reset must no longer be used.
    EXPECT_EQ(first, m_Arena.Allocate(8, 16));

    // Passing true gives up the first block as well; the next allocation opens a new one.
    m_Arena.Reset(true);
    EXPECT_EQ(0u, m_Arena.GetBlockCount());
    EXPECT_EQ(0u, m_Arena.GetCurrentBlockCapacity());
    EXPECT_NE(nullptr, m_Arena.Allocate(8, 16));
    EXPECT_EQ(1u, m_Arena.GetBlockCount());

    // Resetting an arena that never allocated is harmless.
    ScratchArena unused;
    unused.Reset();
    unused.Reset(true);
    EXPECT_EQ(0u, unused.GetBlockCount());
}

TEST_F(ScratchArenaTest, BadRequestsReportAndLeaveTheArenaUsable)
{
    char* before = static_cast<char*>(m_Arena.Allocate(4, 4));
    // None of these is a power of two.
    const size_t badAlignments[] = {0, 3, 12, 100};
    for (size_t alignment : badAlignments)
        EXPECT_EQ(nullptr, m_Arena.Allocate(4, alignment)) << alignment;
    EXPECT_EQ(nullptr, m_Arena.Allocate(SIZE_MAX, 4));
    // The size itself fits in size_t, but adding padding for a 4096 alignment would wrap around to
    // a small number.
    EXPECT_EQ(nullptr, m_Arena.Allocate(SIZE_MAX - 8, 4096));
    // Four bad alignments and two impossible sizes, each reported once.
    EXPECT_EQ(6u, s_ArenaMessages.size());

    EXPECT_EQ(1u, m_Arena.GetBlockCount());
    // The refused requests did not move the position: this piece follows directly on the first.
    EXPECT_EQ(before + 4, m_Arena.Allocate(4, 4));
}

TEST_F(ScratchArenaTest, GlobalArenaUsesTheEngineBlockSize)
{
    EXPECT_EQ(&GetScratchArena(), &GetScratchArena());
    EXPECT_EQ(kBlock, GetScratchArena().GetMinimumBlockSize());
}
} // namespace
