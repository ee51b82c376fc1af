#pragma once
// Power-of-two helpers for texture sizes and the scripts' Mathf.

#include <cstdint>

// The smallest power of two >= value; 0 gives 0 (so does anything above 2^31,
// whose next power does not fit).
inline uint32_t NextPowerOfTwo(uint32_t value)
{
    value -= 1;
    value |= value >> 16;
    value |= value >> 8;
    value |= value >> 4;
    value |= value >> 2;
    value |= value >> 1;
    return value + 1;
}

// The nearer of the two powers of two around value; a value exactly between
// them (96 between 64 and 128) gives the larger one.
inline uint32_t ClosestPowerOfTwo(uint32_t value)
{
    const uint32_t next = NextPowerOfTwo(value);
    const uint32_t previous = next >> 1;
    if (value - previous < next - value)
        return previous;
    return next;
}

// 0 counts as a power of two.
inline bool IsPowerOfTwo(uint32_t value)
{
    return (value & (value - 1)) == 0;
}

// The index of the highest set bit; -1 for 0.
inline int HighestBit(uint32_t value)
{
    return value == 0 ? -1 : 31 - __builtin_clz(value);
}
