#pragma once
// A byte-wise radix sort that produces ranks (input positions in sorted
// order) instead of moving the data. The ranks survive between calls, so
// sorting the same records by several keys in turn, least significant key
// first, gives one stable sort over all of them.

#include <cstddef>
#include <cstdint>
#include <vector>

class RankSorter
{
public:
    RankSorter() : m_Count(0) {}

    // Sorts keys[0 .. count) taking the current ranks as the starting order;
    // signed keys compare as two's-complement int32. A count other than the
    // previous sort's starts again from the identity.
    RankSorter& Sort(const uint32_t* keys, size_t count, bool signedKeys);

    // Input positions, smallest key first; count entries.
    const uint32_t* GetRanks() const { return m_Ranks.data(); }

private:
    void ResetRanks(size_t count);

    size_t m_Count;
    std::vector<uint32_t> m_Ranks;
    std::vector<uint32_t> m_Ranks2;
};
