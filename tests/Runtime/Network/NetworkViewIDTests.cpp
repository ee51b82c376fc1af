/*
 * Pins down the bit layout and text of view IDs, and how the allocator hands them out in batches.
 * The ID tests write to a bit stream and read back, covering the last value of each form and the
 * first one beyond it. The allocator tests feed batches in and then draw IDs or ask for owners,
 * both of which follow from the ID divided by the batch size of 50.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Network/BitStream.h"
#include "Runtime/Network/NetworkViewID.h"

namespace
{
std::vector<uint8_t> Encode(const NetworkViewID& id, size_t* bits = nullptr)
{
    BitStream stream;
    EXPECT_TRUE(id.Write(stream));
    if (bits != nullptr)
        *bits = stream.GetNumberOfBitsUsed();
    return std::vector<uint8_t>(stream.GetData(), stream.GetData() + stream.GetNumberOfBytesUsed());
}
} // namespace

TEST(NetworkViewIDTest, CompactFormsTakeTheLengthTheirRangeNeedsAndRoundTrip)
{
    struct Case
    {
        NetworkViewID id;
        size_t bits;
    };
    // The short form has 14 bits after its two leading ones: 10 for a scene number and 4 for its
    // prefix, or 14 for an allocated number. Scene 1024 or prefix 16 no longer fits, so the 32-bit
    // form is used.
    const Case cases[] = {
        {NetworkViewID::Scene(1023, 15), 16}, {NetworkViewID::Scene(1024, 0), 32},
        {NetworkViewID::Scene(5, 16), 32},    {NetworkViewID::Allocated(16383), 16},
        {NetworkViewID::Allocated(16384), 32}, {NetworkViewID::Scene(16383, 32767), 32},
        {NetworkViewID::Allocated((1u << 29) - 1), 32}, {NetworkViewID::Unassigned(), 16},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.id.ToString());
        BitStream stream;
        ASSERT_TRUE(c.id.Write(stream));
        EXPECT_EQ(stream.GetNumberOfBitsUsed(), c.bits);
        // Starts from an ID that matches no case, so a field that Read failed to set would show.
        NetworkViewID back(9, 9, 9);
        ASSERT_TRUE(back.Read(stream));
        EXPECT_EQ(back, c.id);
    }
}

TEST(NetworkViewIDTest, KnownEncodings)
{
    // The bits are 0 for short, 1 for allocated, then the low byte 0x2C and the upper six bits
    // holding 1: 0x2C + 256 = 300.
    EXPECT_EQ(Encode(NetworkViewID::Allocated(300)), (std::vector<uint8_t>{0x4B, 0x01}));
    EXPECT_EQ(Encode(NetworkViewID::Scene(1023, 15)), (std::vector<uint8_t>{0x3F, 0xFF}));
    EXPECT_EQ(Encode(NetworkViewID::Unassigned()), (std::vector<uint8_t>{0x40, 0x00}));
}

TEST(NetworkViewIDTest, IDsTheFormCannotHoldWriteNothingAndFail)
{
    for (NetworkViewID id : {NetworkViewID::Allocated(1u << 29), NetworkViewID::Scene(16384, 0),
                             NetworkViewID::Scene(7, 32768)})
    {
        BitStream stream;
        EXPECT_FALSE(id.Write(stream)) << id.ToString();
        // The range must be checked before the first bit is written, or a failed Write would leave
        // a partial ID in the packet.
        EXPECT_EQ(stream.GetNumberOfBitsUsed(), 0u);
    }
}

TEST(NetworkViewIDTest, ShortOrUnusedFormsFailToReadAndLeaveTheUnassignedID)
{
    struct Case
    {
        const char* name;
        std::vector<bool> bits;
    };
    std::vector<bool> fifteen(15, false);
    std::vector<bool> longWithout30(31, false);
    longWithout30[0] = true;  // 1 0, then only 29 bits
    // There are bits to spare here, so the failure comes from the leading 1 1 and not from a short
    // stream.
    std::vector<bool> wide(64, false);
    wide[0] = wide[1] = true;  // 1 1
    const Case cases[] = {{"15 bits", fifteen}, {"1 0 and 29 bits", longWithout30}, {"1 1", wide}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        BitStream stream;
        for (bool bit : c.bits)
            stream.WriteBit(bit);
        NetworkViewID id(1, 2, 1);
        EXPECT_FALSE(id.Read(stream));
        EXPECT_EQ(id, NetworkViewID::Unassigned());
        // A failed read also puts the read position back to where it began.
        EXPECT_EQ(stream.GetReadOffset(), 0u);
    }
}

TEST(NetworkViewIDTest, TextForms)
{
    EXPECT_EQ(NetworkViewID(3, 7, 1).ToString(), "SceneID: 7 Level Prefix: 3");
    EXPECT_EQ(NetworkViewID(0, 120, 0).ToString(), "AllocatedID: 120");
}

TEST(NetworkViewIDAllocatorTest, AFreshServerHandsOutBatchZeroFromOneThenTheNextBatch)
{
    NetworkViewIDAllocator allocator;
    allocator.Initialize(50, 100, 0, -1);
    allocator.FeedAvailableBatch(uint32_t(allocator.AllocateBatch(0)));
    // Batch 0 gives 49 IDs instead of 50, because allocated number 0 is the unassigned ID.
    for (uint32_t n = 1; n <= 49; ++n)
        ASSERT_EQ(allocator.AllocateViewID(), NetworkViewID::Allocated(n));
    EXPECT_EQ(allocator.AllocateViewID(), NetworkViewID::Unassigned());
    allocator.FeedAvailableBatch(uint32_t(allocator.AllocateBatch(0)));
    EXPECT_EQ(allocator.AllocateViewID(), NetworkViewID::Allocated(50));
}

TEST(NetworkViewIDAllocatorTest, OwnersOfBatches)
{
    NetworkViewIDAllocator server;
    server.Initialize(50, 100, 0, -1);
    EXPECT_EQ(server.AllocateBatch(0), 0);
    EXPECT_EQ(server.AllocateBatch(1), 1);
    EXPECT_EQ(server.AllocateBatch(2), 2);
    // 120 / 50 gives batch 2, which went to player 2. 150 falls in batch 3, which nobody has yet,
    // hence -1; scene IDs belong to the server, 0.
    EXPECT_EQ(server.FindOwner(NetworkViewID::Allocated(120)), 2);
    EXPECT_EQ(server.FindOwner(NetworkViewID::Allocated(150)), -1);
    EXPECT_EQ(server.FindOwner(NetworkViewID::Scene(3)), 0);

    NetworkViewIDAllocator client;
    client.Initialize(50, 100, 0, 4);
    client.FeedReceivedBatch(2);
    // A client knows just its own batches, so it attributes an ID from another batch to the
    // server.
    EXPECT_EQ(client.FindOwner(NetworkViewID::Allocated(120)), 4);
    EXPECT_EQ(client.FindOwner(NetworkViewID::Allocated(20)), 0);
}

TEST(NetworkViewIDAllocatorTest, RequestsWhatIsMissingFromTheMinimum)
{
    NetworkViewIDAllocator allocator;
    allocator.Initialize(50, 100, 0, 1);
    allocator.FeedReceivedBatch(1);
    for (int i = 0; i < 20; ++i)
        allocator.AllocateViewID();
    // The minimum is 100, so 70 IDs are missing, which rounds up to two batches of 50. Once those
    // are counted as requested, 30 + 100 covers the minimum and nothing more is asked for.
    EXPECT_EQ(allocator.ShouldRequestMoreBatches(), 2);  // 30 free
    allocator.AddRequestedBatches(2);
    EXPECT_EQ(allocator.ShouldRequestMoreBatches(), 0);
}

TEST(NetworkViewIDAllocatorTest, BatchesPastTheCompactRangeAreNeverHandedOut)
{
    NetworkViewIDAllocator allocator;
    allocator.Initialize(50, 100, 0, 1);
    EXPECT_FALSE(allocator.IsBatchInRange(1u << 28));
    // The last whole batch is 10737417 and ends at ID 536870899, below 2^29. Batch 2^28 times 50
    // would overflow 32 bits, so the batch number has to be checked before it is multiplied.
    EXPECT_TRUE(allocator.IsBatchInRange((1u << 29) / 50 - 1));
    allocator.FeedReceivedBatch(1u << 28);
    EXPECT_EQ(allocator.AllocateViewID(), NetworkViewID::Unassigned());
    // With a batch size of 0 there is nothing to divide by, and the lookup answers -1.
    allocator.Initialize(0, 100, 0, 1);
    EXPECT_EQ(allocator.FindOwner(NetworkViewID::Allocated(5)), -1);
}
