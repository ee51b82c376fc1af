#pragma once
// Appends bytes to a store block by block, always from position 0.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Runtime/Serialize/CacheReader.h"

class CacheWrapWriter
{
public:
    CacheWrapWriter();
    // Releases the current block when Finish was not called.
    ~CacheWrapWriter();
    CacheWrapWriter(const CacheWrapWriter&) = delete;
    CacheWrapWriter& operator=(const CacheWrapWriter&) = delete;

    void Attach(CacheBase& store);
    void Write(const void* bytes, size_t length);
    void WriteAcrossBlocks(const void* bytes, size_t length);
    void Seek(size_t position);
    size_t Position() const;
    // Appends zero bytes up to a multiple of 4.
    void Align();
    // Releases the block and records the final size; the store's answer.
    bool Finish();

    // Fixed-size values go straight into the block when they end before its end.
    template <class T>
    void Write(const T& value)
    {
        if (m_Current != nullptr && m_Current + sizeof(T) < m_CacheEnd)
        {
            std::memcpy(m_Current, &value, sizeof(T));
            m_Current += sizeof(T);
        }
        else
        {
            WriteAcrossBlocks(&value, sizeof(T));
        }
    }

    CacheBase* GetStore() const { return m_Store; }

private:
    uint8_t* m_Current;
    uint8_t* m_CacheStart;
    uint8_t* m_CacheEnd;
    long m_Block;
    CacheBase* m_Store;
};
