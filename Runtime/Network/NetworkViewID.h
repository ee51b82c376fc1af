#pragma once
// The name of a networked object on the wire: scene IDs fixed in a level
// (qualified by the level prefix) and allocated IDs handed out by the server
// in batches. The allocator owns the batches of this peer.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/Serialize/SerializeMacros.h"

class BitStream;

class NetworkViewID
{
public:
    NetworkViewID() {}
    NetworkViewID(uint32_t levelPrefix, uint32_t id, uint32_t type) : m_LevelPrefix(levelPrefix), m_ID(id), m_Type(type) {}

    static NetworkViewID Unassigned() { return NetworkViewID(); }
    static NetworkViewID Scene(uint32_t id, uint32_t levelPrefix = 0) { return NetworkViewID(levelPrefix, id, 1); }
    static NetworkViewID Allocated(uint32_t id) { return NetworkViewID(0, id, 0); }

    uint32_t GetLevelPrefix() const { return m_LevelPrefix; }
    uint32_t GetIDNumber() const { return m_ID; }
    uint32_t GetType() const { return m_Type; }
    bool IsSceneID() const { return m_Type == 1; }
    void SetLevelPrefix(uint32_t prefix) { m_LevelPrefix = prefix; }

    // "SceneID: %d Level Prefix: %d" or "AllocatedID: %d".
    std::string ToString() const;

    // The compact form: 16 or 32 bits. An ID the form cannot hold writes
    // nothing and returns false; the caller must not send the message.
    bool Write(BitStream& stream) const;
    // False for too few bits or the unused 64-bit prefix (1 1); the ID is
    // then the unassigned one.
    bool Read(BitStream& stream);

    bool operator==(const NetworkViewID& o) const
    {
        return m_LevelPrefix == o.m_LevelPrefix && m_ID == o.m_ID && m_Type == o.m_Type;
    }
    bool operator!=(const NetworkViewID& o) const { return !(*this == o); }

    DECLARE_SERIALIZE(NetworkViewID)

private:
    uint32_t m_LevelPrefix = 0;  // not serialized
    uint32_t m_ID = 0;
    uint32_t m_Type = 0;
};

template <class TransferFunction>
void NetworkViewID::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_ID, "m_ID");
    transfer.Transfer(m_Type, "m_Type");
}

// Batches of allocated IDs. Batch k covers the numbers k x batch size to
// (k + 1) x batch size - 1; only allocated IDs below 2^29 travel, so batches
// past that range are never handed out or taken.
class NetworkViewIDAllocator
{
public:
    NetworkViewIDAllocator() { Initialize(50, 100, 0, -1); }

    void Initialize(int batchSize, int minimumFree, int serverPlayer, int ownPlayer);
    // The number of batches the compact form can name with this batch size.
    uint32_t BatchLimit() const;
    bool IsBatchInRange(uint32_t batch) const { return batch < BatchLimit(); }

    // Server: records the player as the batch's owner; -1 when no batch in
    // range is left.
    int AllocateBatch(int player);
    // Server feeding itself; batch 0 starts at 1 so that 0 is never used.
    void FeedAvailableBatch(uint32_t batch);
    // Client: a batch the server gave this peer.
    void FeedReceivedBatch(uint32_t batch);

    // The next free ID, or the unassigned one when none is left.
    NetworkViewID AllocateViewID();
    int ShouldRequestMoreBatches() const;
    int FindOwner(const NetworkViewID& id) const;

    int GetBatchSize() const { return m_BatchSize; }
    int GetMinimumFree() const { return m_MinimumFree; }
    void SetMinimumFree(int minimum) { m_MinimumFree = minimum; }
    int GetRequestedBatches() const { return m_RequestedBatches; }
    void AddRequestedBatches(int count) { m_RequestedBatches += count; }
    void RemoveRequestedBatch()
    {
        if (m_RequestedBatches > 0)
            --m_RequestedBatches;
    }
    int GetOwnPlayer() const { return m_OwnPlayer; }
    int GetServerPlayer() const { return m_ServerPlayer; }
    const std::vector<int>& GetBatchOwners() const { return m_BatchOwners; }
    const std::vector<uint32_t>& GetOwnBatches() const { return m_OwnBatches; }

private:
    std::vector<int> m_BatchOwners;
    std::vector<uint32_t> m_OwnBatches;
    std::vector<std::pair<uint32_t, uint32_t>> m_FreeRanges;  // first number, count
    int m_BatchSize = 50;
    int m_MinimumFree = 100;
    int m_RequestedBatches = 0;
    int m_OwnPlayer = -1;
    int m_ServerPlayer = 0;
};
