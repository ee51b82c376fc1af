/*
 * Computes a SHA-256 digest in one call from bytes already in memory, and can spell it as
 * hexadecimal text. Whole 64-byte blocks are compressed straight from the caller's buffer; the
 * remainder is padded in a local buffer and compressed the same way. Eight 32-bit words carry the
 * result from block to block, so blocks must go through in message order. Calls share nothing but
 * constant tables.
 */
#include "Runtime/Utilities/Sha256.h"

#include <cstring>

namespace
{
const uint32_t kRoundConstants[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
};

inline uint32_t RotateRight(uint32_t value, int bits)
{
    // bits must stay within 1 to 31: with 0 the left shift would be by 32, which is undefined.
    return (value >> bits) | (value << (32 - bits));
}

void CompressBlock(uint32_t state[8], const uint8_t block[64])
{
    uint32_t w[64];
    // Assembled byte by byte, most significant first, so neither the host's byte order nor the
    // block's alignment matters.
    for (int i = 0; i < 16; ++i)
        w[i] = uint32_t(block[i * 4]) << 24 | uint32_t(block[i * 4 + 1]) << 16 | uint32_t(block[i * 4 + 2]) << 8 |
               uint32_t(block[i * 4 + 3]);
    for (int i = 16; i < 64; ++i)
    {
        uint32_t s0 = RotateRight(w[i - 15], 7) ^ RotateRight(w[i - 15], 18) ^ (w[i - 15] >> 3);
        uint32_t s1 = RotateRight(w[i - 2], 17) ^ RotateRight(w[i - 2], 19) ^ (w[i - 2] >> 10);
        w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    uint32_t e = state[4], f = state[5], g = state[6], h = state[7];
    for (int i = 0; i < 64; ++i)
    {
        uint32_t s1 = RotateRight(e, 6) ^ RotateRight(e, 11) ^ RotateRight(e, 25);
        uint32_t choice = (e & f) ^ (~e & g);
        uint32_t t1 = h + s1 + choice + kRoundConstants[i] + w[i];
        uint32_t s0 = RotateRight(a, 2) ^ RotateRight(a, 13) ^ RotateRight(a, 22);
        uint32_t majority = (a & b) ^ (a & c) ^ (b & c);
        uint32_t t2 = s0 + majority;
        // The order matters: each variable takes its neighbour's old value before that neighbour
        // is overwritten, and e needs d before d becomes c.
        h = g;
        g = f;
        f = e;
        e = d + t1;
        d = c;
        c = b;
        b = a;
        a = t1 + t2;
    }
    // Added to the old state, not stored over it, which chains this block to those before.
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    state[4] += e;
    state[5] += f;
    state[6] += g;
    state[7] += h;
}
} // namespace

std::array<uint8_t, 32> Sha256(const void* data, size_t length)
{
    uint32_t state[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                         0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    size_t whole = length / 64;
    for (size_t i = 0; i < whole; ++i)
        CompressBlock(state, bytes + i * 64);

    // The tail, the 0x80 marker and the message's length in bits.
    uint8_t tail[128] = {};
    size_t rest = length - whole * 64;
    // Empty input may come with a null pointer, which memcpy must not be given even for zero
    // bytes.
    if (rest > 0)
        std::memcpy(tail, bytes + whole * 64, rest);
    tail[rest] = 0x80;
    // The marker and length need 9 bytes: a rest of 55 just fills one block, 56 makes 65 and takes
    // two.
    size_t tailLength = rest + 1 + 8 <= 64 ? 64 : 128;
    uint64_t bits = uint64_t(length) * 8;
    // Big-endian, ending at the last byte: a 3-byte message has 24 bits, so tail[63] is 0x18 and
    // the seven before it are 0.
    for (int i = 0; i < 8; ++i)
        tail[tailLength - 1 - i] = uint8_t(bits >> (8 * i));
    for (size_t offset = 0; offset < tailLength; offset += 64)
        CompressBlock(state, tail + offset);

    std::array<uint8_t, 32> digest;
    for (int i = 0; i < 8; ++i)
    {
        digest[size_t(i) * 4] = uint8_t(state[i] >> 24);
        digest[size_t(i) * 4 + 1] = uint8_t(state[i] >> 16);
        digest[size_t(i) * 4 + 2] = uint8_t(state[i] >> 8);
        digest[size_t(i) * 4 + 3] = uint8_t(state[i]);
    }
    return digest;
}

std::string Sha256Hex(const std::string& text)
{
    static const char kDigits[] = "0123456789abcdef";
    std::array<uint8_t, 32> digest = Sha256(text.data(), text.size());
    std::string hex;
    hex.reserve(64);
    for (uint8_t byte : digest)
    {
        // High half first, leading zeros kept: 0x0a gives "0a".
        hex += kDigits[byte >> 4];
        hex += kDigits[byte & 15];
    }
    return hex;
}
