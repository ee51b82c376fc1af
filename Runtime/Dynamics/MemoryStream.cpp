/*
 * Keeps separate read and write positions over one buffer, so stored data can be read back from
 * the start without rewinding. The typed reads and stores go through readBuffer and storeBuffer,
 * which copy raw bytes in the machine's own byte order. A store that needs room moves the stream
 * to a larger block that it owns; a read or store that cannot be done leaves its position
 * unchanged.
 */
#include "Runtime/Dynamics/MemoryStream.h"

#include <cstdlib>
#include <cstring>

MemoryStream::MemoryStream(uint8_t* data, uint32_t size)
    : m_OwnsBuffer(data == nullptr), m_ReadPosition(0), m_WritePosition(0), m_Capacity(size), m_Buffer(data)
{
    if (data == nullptr)
    {
        // A size of 0 still allocates one byte, so a null result can only mean failure; the
        // capacity stays 0.
        m_Buffer = static_cast<uint8_t*>(std::calloc(size > 0 ? size : 1, 1));
        if (m_Buffer == nullptr)
            m_Capacity = 0;
    }
}

MemoryStream::~MemoryStream()
{
    if (m_OwnsBuffer)
        std::free(m_Buffer);
}

// Reads are bounded by the capacity; a read that does not fit copies nothing
// and leaves the position.
void MemoryStream::readBuffer(void* buffer, uint32_t size) const
{
    // Summed in 64 bits: in 32 bits, position 8 plus size 0xFFFFFFFF would wrap to 7 and pass the
    // check.
    if (uint64_t(m_ReadPosition) + size > m_Capacity)
        return;
    std::memcpy(buffer, m_Buffer + m_ReadPosition, size);
    m_ReadPosition += size;
}

namespace
{
template <class T> T ReadValue(const MemoryStream& stream)
{
    // Stays zero when readBuffer refuses, so a read past the end returns 0.
    T value = 0;
    stream.readBuffer(&value, sizeof(value));
    return value;
}
} // namespace

uint8_t MemoryStream::readByte() const { return ReadValue<uint8_t>(*this); }
uint16_t MemoryStream::readWord() const { return ReadValue<uint16_t>(*this); }
uint32_t MemoryStream::readDword() const { return ReadValue<uint32_t>(*this); }
float MemoryStream::readFloat() const { return ReadValue<float>(*this); }
double MemoryStream::readDouble() const { return ReadValue<double>(*this); }

nivex::physkit::Stream& MemoryStream::storeBuffer(const void* buffer, uint32_t size)
{
    if (uint64_t(m_WritePosition) + size >= m_Capacity)
    {
        // Growth is never less than size, so the store fits afterwards: 100 bytes add 4096, 5000
        // bytes add 10000. A store that would exactly fill the buffer grows it too.
        uint64_t growth = size <= 4096 ? 4096 : 2 * uint64_t(size);
        uint64_t capacity = m_Capacity + growth;
        if (capacity > 0xFFFFFFFFu)
            return *this;
        // New space is zeroed: reads past the written bytes never see stale heap memory.
        uint8_t* grown = static_cast<uint8_t*>(std::calloc(size_t(capacity), 1));
        if (grown == nullptr)
            return *this;
        // Copy before the old block is freed. Borrowed memory is left to its owner and receives no
        // later stores.
        std::memcpy(grown, m_Buffer, m_WritePosition);
        if (m_OwnsBuffer)
            std::free(m_Buffer);
        m_Buffer = grown;
        m_OwnsBuffer = true;
        m_Capacity = uint32_t(capacity);
    }
    std::memcpy(m_Buffer + m_WritePosition, buffer, size);
    m_WritePosition += size;
    return *this;
}

nivex::physkit::Stream& MemoryStream::storeByte(uint8_t b) { return storeBuffer(&b, sizeof(b)); }
nivex::physkit::Stream& MemoryStream::storeWord(uint16_t w) { return storeBuffer(&w, sizeof(w)); }
nivex::physkit::Stream& MemoryStream::storeDword(uint32_t d) { return storeBuffer(&d, sizeof(d)); }
nivex::physkit::Stream& MemoryStream::storeFloat(float f) { return storeBuffer(&f, sizeof(f)); }
nivex::physkit::Stream& MemoryStream::storeDouble(double f) { return storeBuffer(&f, sizeof(f)); }
