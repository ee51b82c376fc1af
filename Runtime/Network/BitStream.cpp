/*
 * Packs values into a byte buffer bit by bit and unpacks them again. The content is either the
 * stream's own vector or borrowed outside bytes, and the writing methods take ownership of a copy
 * before they append. Writes go to the end given by the bit count, while reads advance a separate
 * offset. Multi-byte values are split into bytes and passed to the byte methods, which copy
 * directly when the position is byte-aligned and otherwise fall back to shifting bits.
 */
#include "Runtime/Network/BitStream.h"

BitStream::BitStream(const uint8_t* data, size_t byteCount, bool copy)
{
    if (copy)
        SetData(data, byteCount);
    else
    {
        m_External = data;
        m_BitCount = byteCount * 8;
    }
}

// The copy owns its bytes even when the source only borrows them, so it may outlive the outside
// buffer. The read offset comes along, and reading continues at the same bit.
BitStream& BitStream::operator=(const BitStream& other)
{
    if (this == &other)
        return *this;
    m_Bytes.assign(other.GetData(), other.GetData() + other.GetNumberOfBytesUsed());
    m_External = nullptr;
    m_BitCount = other.m_BitCount;
    m_ReadOffset = other.m_ReadOffset;
    return *this;
}

void BitStream::Reset()
{
    m_Bytes.clear();
    m_External = nullptr;
    m_BitCount = 0;
    m_ReadOffset = 0;
}

// The bytes must not lie in this stream's own vector, since a vector can't be assigned from its
// own range.
void BitStream::SetData(const uint8_t* data, size_t byteCount)
{
    m_External = nullptr;
    m_Bytes.assign(data, data + byteCount);
    m_BitCount = byteCount * 8;
    m_ReadOffset = 0;
}

// Bit count and read offset stay valid because the content is the same, only held elsewhere.
void BitStream::OwnData()
{
    if (m_External == nullptr)
        return;
    m_Bytes.assign(m_External, m_External + GetNumberOfBytesUsed());
    m_External = nullptr;
}

// Bits are only ever ORed in, which relies on the unused bits of the last byte being zero. With 10
// bits written, the next one goes into byte 1 under mask 0x20.
void BitStream::WriteBit(bool bit)
{
    OwnData();
    if ((m_BitCount & 7) == 0)
        m_Bytes.push_back(0);
    if (bit)
        m_Bytes[m_BitCount >> 3] |= uint8_t(0x80u >> (m_BitCount & 7));
    ++m_BitCount;
}

// Writing 12 bits at bit 5 grows the buffer to (5 + 12 + 7) / 8 = 3 bytes. The first source byte
// puts its top three bits in byte 0 and its low five in byte 1; the remaining four bits fill the
// last three places of byte 1 and spill one into byte 2.
void BitStream::WriteBits(const void* data, size_t bitCount)
{
    if (bitCount == 0)
        return;
    OwnData();
    m_Bytes.resize((m_BitCount + bitCount + 7) / 8, 0);
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    const size_t whole = bitCount / 8;
    const size_t shift = m_BitCount & 7;
    // Taken after the resize, which may move the buffer.
    uint8_t* out = m_Bytes.data() + (m_BitCount >> 3);
    // Whole bytes straddle two stream bytes unless the stream is aligned.
    for (size_t i = 0; i < whole; ++i, ++out)
    {
        out[0] |= uint8_t(bytes[i] >> shift);
        // On an aligned stream nothing spills over, and out[1] could lie past the end of the
        // buffer.
        if (shift != 0)
            out[1] |= uint8_t(bytes[i] << (8 - shift));
    }
    m_BitCount += whole * 8;
    const size_t rest = bitCount & 7;
    if (rest != 0)
    {
        // The low bits of the last byte, moved to the top.
        const uint8_t top = uint8_t(bytes[whole] << (8 - rest));
        out[0] |= uint8_t(top >> shift);
        if (shift + rest > 8)
            out[1] |= uint8_t(top << (8 - shift));
        m_BitCount += rest;
    }
}

void BitStream::WriteBytes(const void* data, size_t byteCount)
{
    OwnData();
    if ((m_BitCount & 7) == 0)
    {
        const uint8_t* bytes = static_cast<const uint8_t*>(data);
        m_Bytes.insert(m_Bytes.end(), bytes, bytes + byteCount);
        m_BitCount += byteCount * 8;
        return;
    }
    WriteBits(data, byteCount * 8);
}

// Shifting the value apart makes the byte order independent of the machine: 0x1234 goes out as 12,
// then 34.
void BitStream::WriteUInt16(uint16_t value)
{
    uint8_t bytes[2] = {uint8_t(value >> 8), uint8_t(value)};
    WriteBytes(bytes, 2);
}

void BitStream::WriteUInt32(uint32_t value)
{
    uint8_t bytes[4] = {uint8_t(value >> 24), uint8_t(value >> 16), uint8_t(value >> 8), uint8_t(value)};
    WriteBytes(bytes, 4);
}

void BitStream::WriteUInt64(uint64_t value)
{
    WriteUInt32(uint32_t(value >> 32));
    WriteUInt32(uint32_t(value));
}

// Sends the bit pattern unchanged, so negative zero and NaN need no special case.
void BitStream::WriteFloat(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    WriteUInt32(bits);
}

// Cutting "aé" (61 C3 A9) to two bytes first lands on A9, a continuation byte, so the end moves
// back to C3 and only "a" remains. Indexing at end is valid because the text is longer than
// maxBytes here.
std::string BitStream::CutAtCodePoint(const std::string& text, size_t maxBytes)
{
    if (text.size() <= maxBytes)
        return text;
    size_t end = maxBytes;
    // Back up over continuation bytes so the cut falls before a lead byte.
    while (end > 0 && (uint8_t(text[end]) & 0xC0) == 0x80)
        --end;
    return text.substr(0, end);
}

// The count written is that of the cut text, so the reader stays in step even when false is
// returned.
bool BitStream::WriteString(const std::string& text)
{
    std::string cut = CutAtCodePoint(text, kMaxStringBytes);
    WriteUInt16(uint16_t(cut.size()));
    WriteBytes(cut.data(), cut.size());
    return cut.size() == text.size();
}

bool BitStream::ReadBit(bool& bit)
{
    if (GetNumberOfUnreadBits() < 1)
        return false;
    bit = BitAt(m_ReadOffset++);
    return true;
}

// The inverse of WriteBits: a trailing group of fewer than eight bits ends up in the low bits of
// the last byte, with zeros above it.
bool BitStream::ReadBits(void* data, size_t bitCount)
{
    if (GetNumberOfUnreadBits() < bitCount)
        return false;
    uint8_t* bytes = static_cast<uint8_t*>(data);
    size_t whole = bitCount / 8;
    for (size_t i = 0; i < whole; ++i)
    {
        uint8_t value = 0;
        for (int b = 0; b < 8; ++b)
            value = uint8_t((value << 1) | (BitAt(m_ReadOffset++) ? 1 : 0));
        bytes[i] = value;
    }
    size_t rest = bitCount & 7;
    if (rest != 0)
    {
        uint8_t value = 0;
        for (size_t b = 0; b < rest; ++b)
            value = uint8_t((value << 1) | (BitAt(m_ReadOffset++) ? 1 : 0));
        bytes[whole] = value;
    }
    return true;
}

bool BitStream::ReadBytes(void* data, size_t byteCount)
{
    // Dividing the bits left, instead of multiplying the byte count, keeps a huge count from
    // overflowing the comparison.
    if (GetNumberOfUnreadBits() / 8 < byteCount)
        return false;
    if ((m_ReadOffset & 7) == 0)
    {
        if (byteCount != 0)
            std::memcpy(data, GetData() + (m_ReadOffset >> 3), byteCount);
        m_ReadOffset += byteCount * 8;
        return true;
    }
    return ReadBits(data, byteCount * 8);
}

bool BitStream::ReadUInt16(uint16_t& value)
{
    uint8_t bytes[2];
    if (!ReadBytes(bytes, 2))
        return false;
    value = uint16_t((bytes[0] << 8) | bytes[1]);
    return true;
}

bool BitStream::ReadUInt32(uint32_t& value)
{
    uint8_t bytes[4];
    if (!ReadBytes(bytes, 4))
        return false;
    value = (uint32_t(bytes[0]) << 24) | (uint32_t(bytes[1]) << 16) | (uint32_t(bytes[2]) << 8) | bytes[3];
    return true;
}

// Checking all 64 bits first means the high half can't be consumed without the low one, and
// neither inner read can fail.
bool BitStream::ReadUInt64(uint64_t& value)
{
    if (GetNumberOfUnreadBits() < 64)
        return false;
    uint32_t high = 0, low = 0;
    ReadUInt32(high);
    ReadUInt32(low);
    value = (uint64_t(high) << 32) | low;
    return true;
}

bool BitStream::ReadInt32(int32_t& value)
{
    uint32_t bits;
    if (!ReadUInt32(bits))
        return false;
    value = int32_t(bits);
    return true;
}

bool BitStream::ReadFloat(float& value)
{
    uint32_t bits;
    if (!ReadUInt32(bits))
        return false;
    std::memcpy(&value, &bits, sizeof(value));
    return true;
}

bool BitStream::ReadString(std::string& text, size_t maxBytes)
{
    size_t start = m_ReadOffset;
    uint16_t count = 0;
    if (!ReadUInt16(count))
        return false;
    if (count > maxBytes || GetNumberOfUnreadBits() / 8 < count)
    {
        // The count has already been consumed, so the offset is put back to make a refused string
        // leave the position untouched.
        m_ReadOffset = start;
        return false;
    }
    text.resize(count);
    ReadBytes(count != 0 ? &text[0] : nullptr, count);
    return true;
}

bool BitStream::SkipBits(size_t bitCount)
{
    if (GetNumberOfUnreadBits() < bitCount)
        return false;
    m_ReadOffset += bitCount;
    return true;
}
