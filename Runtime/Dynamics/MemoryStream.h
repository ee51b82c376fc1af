#pragma once
// The kit's byte stream over a growable memory buffer: cooking writes into
// it, the kit reads meshes back from it.
#include <cstdint>

#include "Runtime/Dynamics/PhysicsKit.h"

class MemoryStream : public nivex::physkit::Stream
{
public:
    // With data: reads and writes that memory without owning it; without:
    // owns a zeroed heap buffer of size bytes.
    MemoryStream(uint8_t* data, uint32_t size);
    ~MemoryStream() override;
    MemoryStream(const MemoryStream&) = delete;
    MemoryStream& operator=(const MemoryStream&) = delete;

    uint8_t readByte() const override;
    uint16_t readWord() const override;
    uint32_t readDword() const override;
    float readFloat() const override;
    double readDouble() const override;
    void readBuffer(void* buffer, uint32_t size) const override;
    Stream& storeByte(uint8_t b) override;
    Stream& storeWord(uint16_t w) override;
    Stream& storeDword(uint32_t d) override;
    Stream& storeFloat(float f) override;
    Stream& storeDouble(double f) override;
    Stream& storeBuffer(const void* buffer, uint32_t size) override;

    const uint8_t* GetData() const { return m_Buffer; }
    uint32_t GetWritePosition() const { return m_WritePosition; }
    uint32_t GetReadPosition() const { return m_ReadPosition; }
    uint32_t GetCapacity() const { return m_Capacity; }
    bool OwnsBuffer() const { return m_OwnsBuffer; }

private:
    bool m_OwnsBuffer;
    mutable uint32_t m_ReadPosition;
    uint32_t m_WritePosition;
    uint32_t m_Capacity;
    uint8_t* m_Buffer;
};
