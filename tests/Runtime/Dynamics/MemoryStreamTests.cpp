// The kit's memory stream: growth, bounded reads, zeroed new space.
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Dynamics/MemoryStream.h"

TEST(MemoryStreamTest, GrowsBy4096OrTwiceTheStoreAndKeepsWhatWasWritten)
{
    struct Case
    {
        uint32_t first;
        uint32_t capacity;
    } cases[] = {{1, 4096}, {4096, 4096}, {5000, 10000}};
    for (const Case& c : cases)
    {
        MemoryStream stream(nullptr, 0);
        std::vector<uint8_t> bytes(c.first, 7);
        stream.storeBuffer(bytes.data(), c.first);
        EXPECT_EQ(stream.GetCapacity(), c.capacity) << c.first;
        EXPECT_EQ(stream.GetWritePosition(), c.first);
    }
    // A store that exactly fills the rest still grows.
    MemoryStream exact(nullptr, 8);
    exact.storeDouble(1.5);
    EXPECT_EQ(exact.GetCapacity(), 8u + 4096u);
    EXPECT_DOUBLE_EQ(exact.readDouble(), 1.5);
}

TEST(MemoryStreamTest, ReadsPastTheCapacityGiveZerosAndNewSpaceIsZeroed)
{
    MemoryStream stream(nullptr, 0);
    stream.storeDword(0xDEADBEEF);
    EXPECT_EQ(stream.readDword(), 0xDEADBEEFu);
    // Past the written bytes but inside the capacity: zeros, not stale memory.
    EXPECT_EQ(stream.readDword(), 0u);
    MemoryStream small(nullptr, 2);
    EXPECT_EQ(small.readDword(), 0u);
    EXPECT_EQ(small.GetReadPosition(), 0u);
}

TEST(MemoryStreamTest, CallerMemoryIsNeverReleasedAndMovesToTheHeapWhenOutgrown)
{
    uint8_t own[4] = {1, 2, 3, 4};
    MemoryStream stream(own, sizeof(own));
    EXPECT_FALSE(stream.OwnsBuffer());
    EXPECT_EQ(stream.readByte(), 1);
    stream.storeWord(0x0A0B);
    stream.storeWord(0x0C0D);  // fills the caller's 4 bytes: moves to the heap
    EXPECT_TRUE(stream.OwnsBuffer());
    EXPECT_EQ(own[0], 0x0B);
    EXPECT_EQ(stream.GetData()[2], 0x0D);
}
