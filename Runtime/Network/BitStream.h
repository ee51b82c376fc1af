#pragma once
// The bit stream every network message is written with and read from. Fields
// follow each other without gaps; each byte is filled from its most
// significant bit down. Multi-byte integers go most significant byte first.
// WriteBits/ReadBits take a value from its little-endian memory: whole bytes
// first, then the low bits of the last byte.
//
// Every read checks the bits left first: a read that does not fit fails and
// leaves the read position where it was. A stream laid over outside bytes
// (the constructor with copy false) never copies or writes them.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

class BitStream
{
public:
    // At most this many bytes of a string go on the wire; a longer one is cut
    // at a code-point boundary.
    static const size_t kMaxStringBytes = 4095;

    BitStream() {}
    // A stream to read: copies the bytes unless copy is false, in which case
    // the caller keeps them alive and unchanged while the stream is used.
    BitStream(const uint8_t* data, size_t byteCount, bool copy);

    BitStream(const BitStream& other) { *this = other; }
    BitStream& operator=(const BitStream& other);

    // Empties the stream (and drops outside bytes it was laid over).
    void Reset();
    // Reading starts again from the first bit.
    void ResetReadPointer() { m_ReadOffset = 0; }
    // Replaces the content with a copy of these bytes, read from the start.
    void SetData(const uint8_t* data, size_t byteCount);

    // Writing.
    void Write0() { WriteBit(false); }
    void Write1() { WriteBit(true); }
    void WriteBit(bool bit);
    void WriteBits(const void* data, size_t bitCount);
    void WriteBytes(const void* data, size_t byteCount);
    void WriteUInt8(uint8_t value) { WriteBits(&value, 8); }
    void WriteUInt16(uint16_t value);
    void WriteUInt32(uint32_t value);
    void WriteUInt64(uint64_t value);
    void WriteInt32(int32_t value) { WriteUInt32(uint32_t(value)); }
    void WriteFloat(float value);
    // 16-bit byte count, then the bytes; returns false when the text was cut.
    bool WriteString(const std::string& text);

    // Reading: false when the bits left do not hold the field.
    bool ReadBit(bool& bit);
    bool ReadBits(void* data, size_t bitCount);
    bool ReadBytes(void* data, size_t byteCount);
    bool ReadUInt8(uint8_t& value) { return ReadBits(&value, 8); }
    bool ReadUInt16(uint16_t& value);
    bool ReadUInt32(uint32_t& value);
    bool ReadUInt64(uint64_t& value);
    bool ReadInt32(int32_t& value);
    bool ReadFloat(float& value);
    // Refuses a count above maxBytes or past the bits left.
    bool ReadString(std::string& text, size_t maxBytes = kMaxStringBytes);
    bool SkipBits(size_t bitCount);

    size_t GetNumberOfBitsUsed() const { return m_BitCount; }
    size_t GetNumberOfBytesUsed() const { return (m_BitCount + 7) / 8; }
    size_t GetReadOffset() const { return m_ReadOffset; }
    size_t GetNumberOfUnreadBits() const { return m_BitCount - m_ReadOffset; }
    const uint8_t* GetData() const { return m_External != nullptr ? m_External : m_Bytes.data(); }

    // Cuts a text to at most maxBytes without splitting a UTF-8 sequence.
    static std::string CutAtCodePoint(const std::string& text, size_t maxBytes);

private:
    void OwnData();
    bool BitAt(size_t offset) const { return (GetData()[offset >> 3] >> (7 - (offset & 7))) & 1; }

    std::vector<uint8_t> m_Bytes;
    const uint8_t* m_External = nullptr;
    size_t m_BitCount = 0;
    size_t m_ReadOffset = 0;
};
