#pragma once
// The bytes of a 16-bit mono PCM WAV file of the samples, for tests,
// benchmarks and fuzz seeds that need a sound without a file library.

#include <cstdint>
#include <cstring>
#include <vector>

inline std::vector<uint8_t> Pcm16MonoWav(const std::vector<int16_t>& samples, int rate)
{
    const uint32_t dataBytes = uint32_t(samples.size()) * 2;
    std::vector<uint8_t> wav(44 + dataBytes, 0);
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            wav[at + size_t(i)] = uint8_t(v >> (8 * i));
    };
    auto put16 = [&](size_t at, uint16_t v) {
        wav[at] = uint8_t(v);
        wav[at + 1] = uint8_t(v >> 8);
    };
    std::memcpy(&wav[0], "RIFF", 4);
    put32(4, 36 + dataBytes);
    std::memcpy(&wav[8], "WAVEfmt ", 8);
    put32(16, 16);
    put16(20, 1);
    put16(22, 1);
    put32(24, uint32_t(rate));
    put32(28, uint32_t(rate) * 2);
    put16(32, 2);
    put16(34, 16);
    std::memcpy(&wav[36], "data", 4);
    put32(40, dataBytes);
    for (size_t i = 0; i < samples.size(); ++i)
        put16(44 + i * 2, uint16_t(samples[i]));
    return wav;
}
