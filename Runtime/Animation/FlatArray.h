#pragma once
// A growable array of plain elements whose memory may belong to someone else:
// keys read straight out of a loaded resource image stay there. The top bit
// of the capacity marks such memory; it is never freed or resized in place,
// and the first edit copies it into memory of the array's own.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>

template <class T>
class FlatArray
{
    static_assert(std::is_trivially_copyable<T>::value, "FlatArray holds plain elements");

public:
    typedef T value_type;
    enum : uint32_t { kNotOwnedBit = 0x80000000u };

    FlatArray() : m_Data(nullptr), m_Size(0), m_Capacity(0) {}
    ~FlatArray() { FreeOwned(); }
    FlatArray(const FlatArray& other) : m_Data(nullptr), m_Size(0), m_Capacity(0) { assign(other.begin(), other.end()); }
    FlatArray& operator=(const FlatArray& other)
    {
        if (this != &other)
            assign(other.begin(), other.end());
        return *this;
    }

    int32_t size() const { return m_Size; }
    bool empty() const { return m_Size == 0; }
    uint32_t capacity() const { return m_Capacity & ~uint32_t(kNotOwnedBit); }
    bool owns_data() const { return (m_Capacity & kNotOwnedBit) == 0; }
    T* data() { return m_Data; }
    const T* data() const { return m_Data; }
    T* begin() { return m_Data; }
    T* end() { return m_Data + m_Size; }
    const T* begin() const { return m_Data; }
    const T* end() const { return m_Data + m_Size; }
    T& operator[](int32_t i) { return m_Data[i]; }
    const T& operator[](int32_t i) const { return m_Data[i]; }
    T& back() { return m_Data[m_Size - 1]; }
    const T& back() const { return m_Data[m_Size - 1]; }

    // Points the array at memory it does not own (count elements).
    void assign_external(const T* data, int32_t count)
    {
        FreeOwned();
        m_Data = const_cast<T*>(data);
        m_Size = count;
        m_Capacity = uint32_t(count) | kNotOwnedBit;
    }

    // Not-owned memory is copied into a new block of n elements; owned memory
    // is reallocated to n elements.
    void reserve(uint32_t n)
    {
        if (!owns_data())
        {
            T* block = Allocate(n);
            const int32_t keep = std::min<int32_t>(m_Size, int32_t(n));
            if (keep > 0)
                std::memcpy(block, m_Data, size_t(keep) * sizeof(T));
            m_Data = block;
            m_Size = keep;
            m_Capacity = n;
            return;
        }
        if (n <= capacity())
            return;
        T* block = Allocate(n);
        if (m_Size > 0)
            std::memcpy(block, m_Data, size_t(m_Size) * sizeof(T));
        std::free(m_Data);
        m_Data = block;
        m_Capacity = n;
    }

    // New elements are value-initialised.
    void resize(int32_t n)
    {
        if (n < 0)
            n = 0;
        if (!owns_data() || uint32_t(n) > capacity())
            reserve(std::max<uint32_t>(uint32_t(n), capacity()));
        for (int32_t i = m_Size; i < n; ++i)
            m_Data[i] = T();
        m_Size = n;
    }

    void assign(const T* first, const T* last)
    {
        const int32_t count = int32_t(last - first);
        if (!owns_data() || uint32_t(count) > capacity())
        {
            T* block = Allocate(uint32_t(count));
            FreeOwned();
            m_Data = block;
            m_Capacity = uint32_t(count);
        }
        if (count > 0)
            std::memmove(m_Data, first, size_t(count) * sizeof(T));
        m_Size = count;
    }

    // Grows the capacity to exactly the new size when the range does not fit.
    T* insert(T* position, const T* first, const T* last)
    {
        const int32_t index = int32_t(position - m_Data);
        const int32_t count = int32_t(last - first);
        if (count <= 0)
            return m_Data + index;
        // The range may lie inside this array: copy it before moving anything.
        T* staged = Allocate(uint32_t(count));
        std::memcpy(staged, first, size_t(count) * sizeof(T));
        const uint32_t needed = uint32_t(m_Size + count);
        if (!owns_data() || needed > capacity())
            reserve(needed);
        std::memmove(m_Data + index + count, m_Data + index, size_t(m_Size - index) * sizeof(T));
        std::memcpy(m_Data + index, staged, size_t(count) * sizeof(T));
        std::free(staged);
        m_Size += count;
        return m_Data + index;
    }
    T* insert(T* position, const T& value)
    {
        const int32_t index = int32_t(position - m_Data);
        const T copy = value;
        GrowForOneMore();
        std::memmove(m_Data + index + 1, m_Data + index, size_t(m_Size - index) * sizeof(T));
        m_Data[index] = copy;
        ++m_Size;
        return m_Data + index;
    }
    // Grows the capacity to twice its value (1 when it was 0) when full.
    void push_back(const T& value)
    {
        const T copy = value;
        GrowForOneMore();
        m_Data[m_Size++] = copy;
    }

    // Moves the tail down; the capacity never shrinks.
    T* erase(T* first, T* last)
    {
        const int32_t index = int32_t(first - m_Data);
        const int32_t count = int32_t(last - first);
        if (count <= 0)
            return first;
        if (!owns_data())
            reserve(uint32_t(m_Size));
        std::memmove(m_Data + index, m_Data + index + count, size_t(m_Size - index - count) * sizeof(T));
        m_Size -= count;
        return m_Data + index;
    }

    // Frees owned memory; all three fields become zero.
    void clear()
    {
        FreeOwned();
        m_Data = nullptr;
        m_Size = 0;
        m_Capacity = 0;
    }

    void swap(FlatArray& other)
    {
        std::swap(m_Data, other.m_Data);
        std::swap(m_Size, other.m_Size);
        std::swap(m_Capacity, other.m_Capacity);
    }

private:
    static T* Allocate(uint32_t n)
    {
        void* block = std::malloc(std::max<size_t>(size_t(n) * sizeof(T), 1));
        if (block == nullptr)
            throw std::bad_alloc();
        return static_cast<T*>(block);
    }
    void GrowForOneMore()
    {
        // Not-owned memory counts as full.
        if (!owns_data() || uint32_t(m_Size) >= capacity())
        {
            const uint32_t current = owns_data() ? capacity() : uint32_t(m_Size);
            reserve(std::max<uint32_t>(current == 0 ? 1u : current * 2u, uint32_t(m_Size) + 1u));
        }
    }
    void FreeOwned()
    {
        if (owns_data())
            std::free(m_Data);
    }

    T* m_Data;
    int32_t m_Size;
    uint32_t m_Capacity;
};
