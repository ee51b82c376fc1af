#pragma once
// The particle record, the array the emitter keeps them in, and the
// per-emitter update record that the emitter hands to its animator,
// collider and renderer.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <string>

#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/LogAssert.h"

struct Particle
{
    Vector3f position;
    Vector3f velocity;
    float size = 0;
    float rotation = 0;
    float angularVelocity = 0;
    float energy = 0;
    float startEnergy = 0;
    ColorRGBA32 color;
};

// No emitter ever holds more particles than this.
const size_t kMaxParticleCount = 16250;

// Contiguous particle records with capacity rules of their own: timed
// emission never fills the array past its capacity, so how the capacity
// grows is behaviour, not an allocator detail. Reserve raises it to exactly
// the count asked for; resizing past it from s records grows it to
// s + max(s, added); pushing onto a full array doubles it (1 from 0);
// clearing and shrinking keep it. Order has no meaning: removal moves the
// last record into the slot. Where the memory for more records cannot be
// had, growing fails (false), is reported once, and leaves the array as it
// was: an emitter then emits fewer particles.
class ParticleArray
{
public:
    ParticleArray() = default;
    ParticleArray(std::initializer_list<Particle> records)
    {
        reserve(records.size());
        for (const Particle& p : records)
            push_back(p);
    }
    ParticleArray(const ParticleArray& other) { *this = other; }
    ParticleArray& operator=(const ParticleArray& other)
    {
        if (this == &other)
            return *this;
        m_Size = 0;
        if (!reserve(other.m_Size))
            return *this;
        if (other.m_Size != 0)
            std::memcpy(m_Data, other.m_Data, other.m_Size * sizeof(Particle));
        m_Size = other.m_Size;
        return *this;
    }
    ~ParticleArray() { std::free(m_Data); }

    size_t size() const { return m_Size; }
    size_t capacity() const { return m_Capacity; }
    bool empty() const { return m_Size == 0; }
    Particle* data() { return m_Data; }
    const Particle* data() const { return m_Data; }
    Particle* begin() { return m_Data; }
    Particle* end() { return m_Data + m_Size; }
    const Particle* begin() const { return m_Data; }
    const Particle* end() const { return m_Data + m_Size; }
    Particle& operator[](size_t i) { return m_Data[i]; }
    const Particle& operator[](size_t i) const { return m_Data[i]; }
    Particle& back() { return m_Data[m_Size - 1]; }

    bool reserve(size_t count) { return count <= m_Capacity || Reallocate(count); }
    // New records are value-initialised.
    bool resize(size_t count)
    {
        if (count > m_Capacity && !Reallocate(m_Size + std::max(m_Size, count - m_Size)))
            return false;
        for (size_t i = m_Size; i < count; ++i)
            m_Data[i] = Particle();
        m_Size = count;
        return true;
    }
    bool push_back(const Particle& p)
    {
        if (m_Size == m_Capacity)
        {
            Particle copy = p; // p may live in this array
            if (!Reallocate(m_Capacity == 0 ? 1 : m_Capacity * 2))
                return false;
            m_Data[m_Size++] = copy;
            return true;
        }
        m_Data[m_Size++] = p;
        return true;
    }
    void pop_back() { --m_Size; }
    void clear() { m_Size = 0; }
    // Removes record i by moving the last one into its place.
    void RemoveMovingLast(size_t i)
    {
        m_Data[i] = m_Data[m_Size - 1];
        --m_Size;
    }

private:
    bool Reallocate(size_t capacity)
    {
        Particle* data = capacity <= std::numeric_limits<size_t>::max() / sizeof(Particle)
                             ? static_cast<Particle*>(std::malloc(capacity * sizeof(Particle)))
                             : nullptr;
        if (data == nullptr)
        {
            // Once: an emitter asks again every frame.
            static bool reported = false;
            if (!reported)
                ErrorString("The memory for " + std::to_string(capacity) +
                            " particles could not be had; emitters emit fewer particles.");
            reported = true;
            return false;
        }
        if (m_Size != 0)
            std::memcpy(data, m_Data, m_Size * sizeof(Particle));
        std::free(m_Data);
        m_Data = data;
        m_Capacity = capacity;
        return true;
    }

    Particle* m_Data = nullptr;
    size_t m_Size = 0;
    size_t m_Capacity = 0;
};

struct ParticleUpdateInfo
{
    // Emptied (min +infinity, max -infinity) before the particles move.
    MinMaxBox bounds = MinMaxBox(Vector3f(INFINITY, INFINITY, INFINITY), Vector3f(-INFINITY, -INFINITY, -INFINITY));
    float maxEmitterParticleSize = 0;
    float maxParticleSize = 0;
    float maxEnergy = 0;
    bool useWorldSpace = true;
    bool emitWasOn = false;
    bool emitIsOn = false;

    void EmptyBounds()
    {
        bounds = MinMaxBox(Vector3f(INFINITY, INFINITY, INFINITY), Vector3f(-INFINITY, -INFINITY, -INFINITY));
    }
};
