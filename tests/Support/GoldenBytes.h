#pragma once
// Little-endian stream pieces for golden bytes written by hand from the
// stored format, so a reader and its writer cannot share a mistake unseen.

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

struct Golden
{
    std::vector<uint8_t> bytes;

    Golden& I32(int32_t value)
    {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(uint8_t(uint32_t(value) >> (8 * i)));
        return *this;
    }
    Golden& F32(float value)
    {
        int32_t bits;
        std::memcpy(&bits, &value, 4);
        return I32(bits);
    }
    Golden& F64(double value)
    {
        uint8_t raw[8];
        std::memcpy(raw, &value, 8);
        bytes.insert(bytes.end(), raw, raw + 8);
        return *this;
    }
    Golden& Floats(std::initializer_list<float> values)
    {
        for (float v : values)
            F32(v);
        return *this;
    }
    Golden& Byte(uint8_t value)
    {
        bytes.push_back(value);
        return *this;
    }
    // Raw bytes, no count, no alignment.
    Golden& Bytes(std::initializer_list<uint8_t> values)
    {
        bytes.insert(bytes.end(), values);
        return *this;
    }
    Golden& Align()
    {
        while (bytes.size() % 4 != 0)
            bytes.push_back(0);
        return *this;
    }
    // A string: its byte count, its bytes, then alignment.
    Golden& Str(const std::string& text)
    {
        I32(int32_t(text.size()));
        bytes.insert(bytes.end(), text.begin(), text.end());
        return Align();
    }
    // A byte vector: its count, its bytes, then alignment.
    Golden& Data(std::initializer_list<uint8_t> values)
    {
        I32(int32_t(values.size()));
        bytes.insert(bytes.end(), values);
        return Align();
    }
};
