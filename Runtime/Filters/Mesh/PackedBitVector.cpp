#include "Runtime/Filters/Mesh/PackedBitVector.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
// Largest code of a width-bit item; 64 bits so that width 32 does not wrap.
inline uint64_t LargestCode(int width)
{
    return (uint64_t(1) << width) - 1;
}

// Appends codes to a zeroed byte array, least significant bit first.
class BitWriter
{
public:
    explicit BitWriter(std::vector<uint8_t>& data) : m_Data(data) {}

    void Write(uint32_t code, int width)
    {
        int written = 0;
        while (written < width)
        {
            int n = std::min(8 - m_BitPosition, width - written);
            m_Data[m_Byte] = uint8_t(m_Data[m_Byte] | ((code >> written) << m_BitPosition));
            m_BitPosition += n;
            written += n;
            if (m_BitPosition == 8)
            {
                m_BitPosition = 0;
                ++m_Byte;
            }
        }
    }

private:
    std::vector<uint8_t>& m_Data;
    size_t m_Byte = 0;
    int m_BitPosition = 0;
};

// Reads codes back; bytes past the end of the array read as 0, so a vector
// whose counts disagree with its data cannot make it read out of bounds.
class BitReader
{
public:
    BitReader(const std::vector<uint8_t>& data, uint64_t firstBit)
        : m_Data(data), m_Byte(size_t(firstBit / 8)), m_BitPosition(int(firstBit % 8))
    {
    }

    uint32_t Read(int width)
    {
        uint64_t code = 0;
        int read = 0;
        while (read < width)
        {
            uint32_t byte = m_Byte < m_Data.size() ? m_Data[m_Byte] : 0;
            code |= uint64_t(byte >> m_BitPosition) << read;
            int n = std::min(8 - m_BitPosition, width - read);
            m_BitPosition += n;
            read += n;
            if (m_BitPosition == 8)
            {
                m_BitPosition = 0;
                ++m_Byte;
            }
        }
        return uint32_t(code & LargestCode(width));
    }

private:
    const std::vector<uint8_t>& m_Data;
    size_t m_Byte;
    int m_BitPosition;
};

// Number of significant bits of value (0 for 0).
inline int SignificantBits(uint32_t value)
{
    int bits = 0;
    while (bits < 32 && (uint64_t(1) << bits) <= value)
        ++bits;
    return bits;
}

// A float code: v in [0, 1] scaled to the width in single precision and
// truncated, kept within the largest code (2^32 - 1 rounds up to 2^32 as a
// float).
inline uint32_t QuantiseUnit(float v, int width)
{
    float scaled = v * float(LargestCode(width));
    uint64_t code = scaled > 0.0f ? uint64_t(scaled) : 0;
    return uint32_t(std::min(code, LargestCode(width)));
}

template <class T>
void PackIntegers(PackedBitVectorInt& vector, const T* values, int count)
{
    uint32_t largest = 0;
    for (int i = 0; i < count; ++i)
        largest = std::max<uint32_t>(largest, values[i]);
    int width = SignificantBits(largest);
    vector.m_NumItems = uint32_t(count);
    vector.m_BitSize = uint8_t(width);
    vector.m_Data.assign(size_t(PackedBitVectorByteCount(uint64_t(count), uint64_t(width))), 0);
    BitWriter writer(vector.m_Data);
    for (int i = 0; i < count; ++i)
        writer.Write(uint32_t(values[i]), width);
}

template <class T>
void UnpackIntegers(const PackedBitVectorInt& vector, T* out)
{
    int width = std::min<int>(vector.m_BitSize, 32);
    BitReader reader(vector.m_Data, 0);
    for (uint32_t i = 0; i < vector.m_NumItems; ++i)
        out[i] = T(reader.Read(width));
}
} // namespace

void PackedBitVectorFloat::Pack(const float* data, int count, int bitSize, bool adjustBitSizeToRange)
{
    m_NumItems = uint32_t(std::max(count, 0));
    float minimum = std::numeric_limits<float>::infinity();
    float maximum = -std::numeric_limits<float>::infinity();
    for (int i = 0; i < count; ++i)
    {
        minimum = std::min(minimum, data[i]);
        maximum = std::max(maximum, data[i]);
    }
    m_Start = minimum;
    m_Range = maximum - minimum;

    // An empty vector's range is -infinity and leaves the width as asked.
    if (adjustBitSizeToRange && count > 0)
    {
        if (m_Range > 0.0f && std::isfinite(m_Range))
            bitSize += int(std::ceil(std::log2(m_Range)));
        else
            bitSize = 0;
    }
    int width = std::clamp(bitSize, 0, 32);
    m_BitSize = uint8_t(width);

    m_Data.assign(size_t(PackedBitVectorByteCount(m_NumItems, uint64_t(width))), 0);
    BitWriter writer(m_Data);
    float scale = 1.0f / m_Range;
    for (int i = 0; i < count; ++i)
    {
        float v = m_Range > 0.0f ? (data[i] - m_Start) * scale : 0.0f;
        // NaN items land on code 0.
        v = v > 0.0f ? std::min(v, 1.0f) : 0.0f;
        writer.Write(QuantiseUnit(v, width), width);
    }
}

void PackedBitVectorFloat::Unpack(float* out, int start, int count) const
{
    if (start < 0 || uint32_t(start) > m_NumItems)
        return;
    uint32_t available = m_NumItems - uint32_t(start);
    uint32_t wanted = count < 0 ? available : std::min(uint32_t(count), available);
    int width = std::min<int>(m_BitSize, 32);
    if (width == 0 || m_Range == 0.0f)
    {
        std::fill(out, out + wanted, m_Start);
        return;
    }
    float divisor = float(LargestCode(width)) * (1.0f / m_Range);
    BitReader reader(m_Data, uint64_t(start) * uint64_t(width));
    for (uint32_t i = 0; i < wanted; ++i)
        out[i] = float(reader.Read(width)) / divisor + m_Start;
}

bool PackedBitVectorFloat::IsConsistent() const
{
    return m_BitSize <= 32 && m_Data.size() == PackedBitVectorByteCount(m_NumItems, m_BitSize);
}

void PackedBitVectorInt::Pack(const uint32_t* values, int count)
{
    PackIntegers(*this, values, std::max(count, 0));
}

void PackedBitVectorInt::Pack(const uint16_t* values, int count)
{
    PackIntegers(*this, values, std::max(count, 0));
}

void PackedBitVectorInt::Unpack(uint32_t* out) const
{
    UnpackIntegers(*this, out);
}

void PackedBitVectorInt::Unpack(uint16_t* out) const
{
    UnpackIntegers(*this, out);
}

bool PackedBitVectorInt::IsConsistent() const
{
    return m_BitSize <= 32 && m_Data.size() == PackedBitVectorByteCount(m_NumItems, m_BitSize);
}

namespace
{
// Width of stored component j of a quaternion whose largest component is L:
// the one after L gets 9 bits, the other two 10, so that with the header every
// item is exactly 32 bits.
inline int QuaternionComponentWidth(int j, int largest)
{
    return j == (largest + 1) % 4 ? 9 : 10;
}
} // namespace

void PackedBitVectorQuat::Pack(const Quaternionf* data, int count)
{
    m_NumItems = uint32_t(std::max(count, 0));
    m_Data.assign(size_t(m_NumItems) * 4, 0);
    BitWriter writer(m_Data);
    for (int i = 0; i < count; ++i)
    {
        const Quaternionf& q = data[i];
        int largest = 0;
        for (int j = 1; j < 4; ++j)
        {
            if (std::fabs(q[j]) > std::fabs(q[largest]))
                largest = j;
        }
        uint32_t header = uint32_t(largest) + (q[largest] < 0.0f ? 4u : 0u);
        writer.Write(header, 3);
        for (int j = 0; j < 4; ++j)
        {
            if (j == largest)
                continue;
            int width = QuaternionComponentWidth(j, largest);
            float v = (q[j] + 1.0f) * 0.5f;
            v = v > 0.0f ? std::min(v, 1.0f) : 0.0f;
            writer.Write(QuantiseUnit(v, width), width);
        }
    }
}

void PackedBitVectorQuat::Unpack(Quaternionf* out) const
{
    BitReader reader(m_Data, 0);
    for (uint32_t i = 0; i < m_NumItems; ++i)
    {
        Quaternionf q;
        uint32_t header = reader.Read(3);
        int largest = int(header % 4);
        float sumOfSquares = 0.0f;
        for (int j = 0; j < 4; ++j)
        {
            if (j == largest)
                continue;
            int width = QuaternionComponentWidth(j, largest);
            q[j] = float(double(reader.Read(width)) / (double(LargestCode(width)) * 0.5) - 1.0);
            sumOfSquares += q[j] * q[j];
        }
        // Stored data of a unit quaternion keeps this at or above 0; corrupt
        // data gets 0 instead of a NaN.
        q[largest] = std::sqrt(std::max(1.0f - sumOfSquares, 0.0f));
        if (header >= 4)
            q[largest] = -q[largest];
        out[i] = q;
    }
}

bool PackedBitVectorQuat::IsConsistent() const
{
    return m_Data.size() == uint64_t(m_NumItems) * 4;
}
