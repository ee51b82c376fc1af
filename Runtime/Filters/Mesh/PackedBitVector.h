#pragma once
// Packed bit vectors: fixed-width unsigned codes packed bit by bit, least
// significant bit first, into a byte array (stream bit k is bit k % 8 of
// byte k / 8). Three forms share the stream: floats quantised over their
// range, unsigned integers at the width of the largest value, and unit
// quaternions in 32 bits each (a 3-bit header naming the largest component
// and its sign, the other three in 9, 10 and 10 bits).
//
// All three serialize as "PackedBitVector". A vector read from a file may
// carry any counts: the unpackers never read past m_Data (missing bytes read
// as 0) and never write more items than asked; IsConsistent tells whether the
// counts agree before a caller sizes its output from them.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Math/Quaternion.h"

// ceil(itemCount * bitSize / 8), in 64 bits.
inline uint64_t PackedBitVectorByteCount(uint64_t itemCount, uint64_t bitSize)
{
    return (itemCount * bitSize + 7) / 8;
}

struct PackedBitVectorFloat
{
    static std::string GetTypeString() { return "PackedBitVector"; }

    uint32_t m_NumItems = 0;
    float m_Range = 0.0f;
    float m_Start = 0.0f;
    uint8_t m_BitSize = 0;
    std::vector<uint8_t> m_Data;

    // Fills a freshly constructed vector. With adjustBitSizeToRange the width
    // grows by ceil(log2(range)) so that the step stays near 2^-bitSize; the
    // width ends within 0..32.
    void Pack(const float* data, int count, int bitSize, bool adjustBitSizeToRange);
    // Writes count items (all when -1) from item start on; items outside
    // m_NumItems are not written.
    void Unpack(float* out, int start = 0, int count = -1) const;

    bool IsConsistent() const;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_NumItems, "m_NumItems");
        transfer.Transfer(m_Range, "m_Range");
        transfer.Transfer(m_Start, "m_Start");
        transfer.Transfer(m_Data, "m_Data");
        transfer.Transfer(m_BitSize, "m_BitSize");
        transfer.Align();
    }
};

struct PackedBitVectorInt
{
    static std::string GetTypeString() { return "PackedBitVector"; }

    uint32_t m_NumItems = 0;
    uint8_t m_BitSize = 0;
    std::vector<uint8_t> m_Data;

    // The width is the number of significant bits of the largest value.
    void Pack(const uint32_t* values, int count);
    void Pack(const uint16_t* values, int count);
    // Write all m_NumItems items; the 16-bit form keeps the low 16 bits.
    void Unpack(uint32_t* out) const;
    void Unpack(uint16_t* out) const;

    bool IsConsistent() const;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_NumItems, "m_NumItems");
        transfer.Transfer(m_Data, "m_Data");
        transfer.Transfer(m_BitSize, "m_BitSize");
        transfer.Align();
    }
};

struct PackedBitVectorQuat
{
    static std::string GetTypeString() { return "PackedBitVector"; }

    uint32_t m_NumItems = 0;
    std::vector<uint8_t> m_Data;

    void Pack(const Quaternionf* data, int count);
    // Writes all m_NumItems quaternions.
    void Unpack(Quaternionf* out) const;

    bool IsConsistent() const;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_NumItems, "m_NumItems");
        transfer.Transfer(m_Data, "m_Data");
        transfer.Align();
    }
};
