/*
 * Turns view IDs into a 16-bit or 32-bit wire form and back, and hands out allocated IDs from
 * numbered batches. Leading flag bits tell Read which form Write chose, so the two must change
 * together. The allocator keeps free number ranges fed by batches, takes IDs from the front range,
 * and finds an ID's owner by dividing its number by the batch size.
 */
#include "Runtime/Network/NetworkViewID.h"

#include <algorithm>
#include <cstdio>

#include "Runtime/Network/BitStream.h"

namespace
{
// The long allocated form has 29 bits for the number, so valid numbers end at 536870911.
// BatchLimit uses the same bound.
const uint32_t kAllocatedLimit = 1u << 29;

void WriteNumber(BitStream& stream, uint32_t value, size_t bits)
{
    // Little-endian memory, as the bit stream's WriteBits expects.
    uint8_t bytes[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
    stream.WriteBits(bytes, bits);
}

uint32_t ReadNumber(BitStream& stream, size_t bits)
{
    // Zeroed first, because a read of 10 or 14 bits leaves the upper bytes untouched.
    uint8_t bytes[4] = {0, 0, 0, 0};
    stream.ReadBits(bytes, bits);
    return uint32_t(bytes[0]) | (uint32_t(bytes[1]) << 8) | (uint32_t(bytes[2]) << 16) | (uint32_t(bytes[3]) << 24);
}
} // namespace

std::string NetworkViewID::ToString() const
{
    char text[64];
    if (m_Type == 1)
        std::snprintf(text, sizeof(text), "SceneID: %d Level Prefix: %d", int(m_ID), int(m_LevelPrefix));
    else
        std::snprintf(text, sizeof(text), "AllocatedID: %d", int(m_ID));
    return text;
}

// The smallest fitting form wins: scene 5 with prefix 3 takes 2 + 4 + 10 = 16 bits, with prefix 16
// it takes 3 + 15 + 14 = 32. False means that nothing was written.
bool NetworkViewID::Write(BitStream& stream) const
{
    if (m_Type == 1)
    {
        if (m_ID < 1024 && m_LevelPrefix <= 15)
        {
            stream.Write0();
            stream.Write0();
            WriteNumber(stream, m_LevelPrefix, 4);
            WriteNumber(stream, m_ID, 10);
            return true;
        }
        if (m_ID < 16384 && m_LevelPrefix < 32768)
        {
            stream.Write1();
            stream.Write0();
            stream.Write0();
            WriteNumber(stream, m_LevelPrefix, 15);
            WriteNumber(stream, m_ID, 14);
            return true;
        }
        return false;
    }
    // Number 16383 still fits the 16-bit form; 16384 needs the 32-bit one.
    if (m_ID < 16384)
    {
        stream.Write0();
        stream.Write1();
        WriteNumber(stream, m_ID, 14);
        return true;
    }
    if (m_ID < kAllocatedLimit)
    {
        stream.Write1();
        stream.Write0();
        stream.Write1();
        WriteNumber(stream, m_ID, 29);
        return true;
    }
    return false;
}

bool NetworkViewID::Read(BitStream& stream)
{
    *this = NetworkViewID();
    const size_t start = stream.GetReadOffset();
    // The shortest form is 16 bits. Failing here or below leaves the read position where it was
    // and the ID at its default.
    if (stream.GetNumberOfUnreadBits() < 16)
        return false;
    bool longForm = false, wide = false, allocated = false;
    stream.ReadBit(longForm);
    if (longForm)
    {
        // Two flag bits are gone by now, so 30 more complete the 32-bit form.
        stream.ReadBit(wide);
        // No peer writes the 64-bit form; its fields are not defined.
        if (wide || stream.GetNumberOfUnreadBits() < 30)
        {
            stream.ResetReadPointer();
            stream.SkipBits(start);
            return false;
        }
    }
    stream.ReadBit(allocated);
    if (allocated)
    {
        m_Type = 0;
        m_ID = ReadNumber(stream, longForm ? 29 : 14);
    }
    else
    {
        m_Type = 1;
        m_LevelPrefix = ReadNumber(stream, longForm ? 15 : 4);
        m_ID = ReadNumber(stream, longForm ? 14 : 10);
    }
    return true;
}

void NetworkViewIDAllocator::Initialize(int batchSize, int minimumFree, int serverPlayer, int ownPlayer)
{
    m_BatchOwners.clear();
    m_OwnBatches.clear();
    m_FreeRanges.clear();
    m_RequestedBatches = 0;
    m_BatchSize = batchSize;
    m_MinimumFree = minimumFree;
    m_ServerPlayer = serverPlayer;
    m_OwnPlayer = ownPlayer;
}

uint32_t NetworkViewIDAllocator::BatchLimit() const
{
    // Counts whole batches below the limit: size 100 gives 5368709. A size of zero or less gives 0
    // and avoids the division.
    return m_BatchSize > 0 ? kAllocatedLimit / uint32_t(m_BatchSize) : 0;
}

int NetworkViewIDAllocator::AllocateBatch(int player)
{
    if (!IsBatchInRange(uint32_t(m_BatchOwners.size())))
        return -1;
    // The position in this list is the batch number, which FindOwner relies on, so entries must
    // not be removed or reordered.
    m_BatchOwners.push_back(player);
    return int(m_BatchOwners.size() - 1);
}

void NetworkViewIDAllocator::FeedAvailableBatch(uint32_t batch)
{
    if (!IsBatchInRange(batch))
        return;
    if (batch == 0)
    {
        // Number 0 is left out: with size 50, batch 0 gives 1 to 49, while batch 2 gives 100 to
        // 149.
        if (m_BatchSize > 1)
            m_FreeRanges.push_back({1, uint32_t(m_BatchSize - 1)});
    }
    else
        m_FreeRanges.push_back({batch * uint32_t(m_BatchSize), uint32_t(m_BatchSize)});
}

void NetworkViewIDAllocator::FeedReceivedBatch(uint32_t batch)
{
    if (!IsBatchInRange(batch))
        return;
    // Recording the batch makes FindOwner answer from this list instead of the table of batch
    // owners.
    m_OwnBatches.push_back(batch);
    m_FreeRanges.push_back({batch * uint32_t(m_BatchSize), uint32_t(m_BatchSize)});
}

NetworkViewID NetworkViewIDAllocator::AllocateViewID()
{
    while (!m_FreeRanges.empty() && m_FreeRanges.front().second == 0)
        m_FreeRanges.erase(m_FreeRanges.begin());
    if (m_FreeRanges.empty())
        return NetworkViewID::Unassigned();
    std::pair<uint32_t, uint32_t>& range = m_FreeRanges.front();
    // Copied before the erase below, which invalidates the reference to the range.
    uint32_t number = range.first;
    ++range.first;
    if (--range.second == 0)
        m_FreeRanges.erase(m_FreeRanges.begin());
    // Number 0 is the unassigned ID; a received batch 0 skips it.
    if (number == 0)
        return AllocateViewID();
    return NetworkViewID::Allocated(number);
}

int NetworkViewIDAllocator::ShouldRequestMoreBatches() const
{
    if (m_BatchSize <= 0)
        return 0;
    // Batches already asked for count as available, so repeated calls don't request them again.
    int64_t available = int64_t(m_BatchSize) * m_RequestedBatches;
    for (const auto& range : m_FreeRanges)
        available += range.second;
    if (available >= m_MinimumFree)
        return 0;
    int64_t missing = int64_t(m_MinimumFree) - available;
    // Rounds up to whole batches. With size 50, minimum 120, 30 free and one requested, 40 are
    // missing and (40 + 49) / 50 gives 1.
    return int((missing + m_BatchSize - 1) / m_BatchSize);
}

int NetworkViewIDAllocator::FindOwner(const NetworkViewID& id) const
{
    if (id.IsSceneID())
        return m_ServerPlayer;
    if (m_BatchSize <= 0)
        return -1;
    // With size 50, number 120 belongs to batch 2.
    uint32_t batch = id.GetIDNumber() / uint32_t(m_BatchSize);
    if (m_OwnBatches.empty())
        return batch < m_BatchOwners.size() ? m_BatchOwners[batch] : -1;
    if (std::find(m_OwnBatches.begin(), m_OwnBatches.end(), batch) != m_OwnBatches.end())
        return m_OwnPlayer;
    // A peer with received batches knows its own alone, so other numbers are attributed to the
    // server.
    return m_ServerPlayer;
}
