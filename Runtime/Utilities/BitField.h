#pragma once
// A 32-bit mask stored as its own type ("BitField"): camera culling masks,
// light and projector layer masks, the LayerMask of scripts.

#include <cstdint>

struct BitField
{
    uint32_t m_Bits;

    constexpr BitField() : m_Bits(0) {}
    constexpr explicit BitField(uint32_t bits) : m_Bits(bits) {}

    bool operator==(const BitField& other) const { return m_Bits == other.m_Bits; }
    bool operator!=(const BitField& other) const { return m_Bits != other.m_Bits; }

    // Serialized as "BitField" version 2 with one "UInt32" "m_Bits" of field
    // flag 1.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(m_Bits, "m_Bits", 1);
    }
};
static_assert(sizeof(BitField) == 4, "BitField is one 32-bit word");
