#include "Runtime/Filters/Mesh/RankSorter.h"

#include <cstring>

void RankSorter::ResetRanks(size_t count)
{
    if (m_Ranks.size() < count)
    {
        m_Ranks.resize(count);
        m_Ranks2.resize(count);
    }
    for (size_t i = 0; i < count; ++i)
        m_Ranks[i] = uint32_t(i);
    m_Count = count;
}

RankSorter& RankSorter::Sort(const uint32_t* keys, size_t count, bool signedKeys)
{
    // Ranks left by a sort of another length would name positions that do not
    // exist in this one.
    if (count != m_Count || m_Ranks.size() < count)
        ResetRanks(count);
    if (count == 0)
        return *this;

    uint32_t histograms[4][256];
    std::memset(histograms, 0, sizeof(histograms));

    // Count every byte and see on the way whether the keys, read in the
    // current rank order, already are in order.
    bool alreadySorted = true;
    uint32_t previous = keys[m_Ranks[0]];
    for (size_t i = 0; i < count; ++i)
    {
        const uint32_t key = keys[m_Ranks[i]];
        if (alreadySorted && i != 0)
        {
            const bool descending = signedKeys ? int32_t(key) < int32_t(previous) : key < previous;
            if (descending)
                alreadySorted = false;
        }
        previous = key;
        const uint32_t raw = keys[i];
        ++histograms[0][raw & 0xFF];
        ++histograms[1][(raw >> 8) & 0xFF];
        ++histograms[2][(raw >> 16) & 0xFF];
        ++histograms[3][raw >> 24];
    }
    if (alreadySorted)
        return *this;

    uint32_t offsets[256];
    for (int pass = 0; pass < 4; ++pass)
    {
        const uint32_t* counts = histograms[pass];
        // A byte that is the same in every key orders nothing.
        int firstBucket = 0;
        while (counts[firstBucket] == 0)
            ++firstBucket;
        if (counts[firstBucket] == count)
            continue;

        if (pass == 3 && signedKeys)
        {
            // Negative numbers (buckets 128-255) come before the others.
            uint32_t negatives = 0;
            for (int b = 128; b < 256; ++b)
                negatives += counts[b];
            offsets[0] = negatives;
            for (int b = 1; b < 128; ++b)
                offsets[b] = offsets[b - 1] + counts[b - 1];
            offsets[128] = 0;
            for (int b = 129; b < 256; ++b)
                offsets[b] = offsets[b - 1] + counts[b - 1];
        }
        else
        {
            offsets[0] = 0;
            for (int b = 1; b < 256; ++b)
                offsets[b] = offsets[b - 1] + counts[b - 1];
        }

        const int shift = pass * 8;
        for (size_t i = 0; i < count; ++i)
        {
            const uint32_t rank = m_Ranks[i];
            m_Ranks2[offsets[(keys[rank] >> shift) & 0xFF]++] = rank;
        }
        m_Ranks.swap(m_Ranks2);
    }
    return *this;
}
