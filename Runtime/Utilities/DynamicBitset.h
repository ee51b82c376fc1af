#pragma once
// A growable bit array over 32-bit words: bit b is bit (b mod 32) of word b / 32.

#include <cstdint>
#include <vector>

class DynamicBitset
{
public:
    size_t size() const { return m_BitCount; }

    // Keeps the old bits, fills new ones with `value`; resizing to 0 frees the words.
    void resize(size_t bitCount, bool value = false)
    {
        size_t oldCount = m_BitCount;
        m_Words.resize((bitCount + 31) / 32, value ? 0xFFFFFFFFu : 0u);
        m_BitCount = bitCount;
        for (size_t b = oldCount; b < bitCount && (b & 31) != 0; ++b)
            set(b, value);
        if (bitCount == 0)
            std::vector<uint32_t>().swap(m_Words);
    }

    bool test(size_t bit) const { return (m_Words[bit >> 5] >> (bit & 31)) & 1u; }

    void set(size_t bit, bool value = true)
    {
        uint32_t mask = 1u << (bit & 31);
        if (value)
            m_Words[bit >> 5] |= mask;
        else
            m_Words[bit >> 5] &= ~mask;
    }

    void reset(size_t bit) { set(bit, false); }

private:
    std::vector<uint32_t> m_Words;
    size_t m_BitCount = 0;
};
