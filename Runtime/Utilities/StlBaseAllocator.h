#pragma once
// The allocator carried by per-object strings and vectors: one word holding
// the owning object's BaseAllocator, with bit 0 marking that some of the
// container's blocks may have been redirected to the default allocator.

#include <cstdint>
#include <new>
#include <string>
#include <type_traits>
#include <vector>

#include "Runtime/Utilities/BaseAllocator.h"
#include "Runtime/Utilities/LogAssert.h"

template <class T> class StlBaseAllocator
{
public:
    typedef T value_type;
    typedef size_t size_type;
    typedef ptrdiff_t difference_type;

    // A container's blocks must go back through the allocator that took them,
    // so the word travels with the blocks on moves and swaps.
    typedef std::true_type propagate_on_container_move_assignment;
    typedef std::true_type propagate_on_container_swap;
    typedef std::false_type propagate_on_container_copy_assignment;
    typedef std::false_type is_always_equal;

    template <class U> struct rebind
    {
        typedef StlBaseAllocator<U> other;
    };

    enum
    {
        kRedirectedBit = 1
    };

    StlBaseAllocator()
        : m_Word(reinterpret_cast<uintptr_t>(static_cast<BaseAllocator*>(&GetNivexDefaultAllocator())))
    {
    }

    // A null allocator means the default one, as for objects created without one.
    explicit StlBaseAllocator(BaseAllocator* allocator)
        : m_Word(reinterpret_cast<uintptr_t>(
              allocator != nullptr ? allocator : static_cast<BaseAllocator*>(&GetNivexDefaultAllocator())))
    {
    }

    template <class U> StlBaseAllocator(const StlBaseAllocator<U>& other) : m_Word(other.GetWord()) {}

    T* allocate(size_t count)
    {
        const size_t bytes = count * sizeof(T);
        BaseAllocator* allocator = GetAllocator();
        void* memory;
        if (allocator->ShouldRedirect(bytes))
        {
            m_Word |= kRedirectedBit;
            memory = GetNivexDefaultAllocator().Allocate(bytes);
        }
        else
        {
            memory = allocator->Allocate(bytes);
        }
        if (memory == nullptr)
        {
            // A standard container has no way to carry on with a null block;
            // report it and fail the way the standard allocator does.
            ErrorString("StlBaseAllocator: out of memory");
            throw std::bad_alloc();
        }
        return static_cast<T*>(memory);
    }

    void deallocate(T* pointer, size_t)
    {
        BaseAllocator* allocator = GetAllocator();
        if (IsRedirected() && !allocator->Owns(pointer))
            GetNivexDefaultAllocator().Deallocate(pointer);
        else
            allocator->Deallocate(pointer);
    }

    BaseAllocator* GetAllocator() const
    {
        return reinterpret_cast<BaseAllocator*>(m_Word & ~uintptr_t(kRedirectedBit));
    }
    bool IsRedirected() const { return (m_Word & kRedirectedBit) != 0; }
    uintptr_t GetWord() const { return m_Word; }

    // Equal words can free each other's blocks. Words differing only in the
    // redirected bit are not: the one without it would hand a redirected
    // block to the wrong allocator.
    template <class U> bool operator==(const StlBaseAllocator<U>& other) const
    {
        return m_Word == other.GetWord();
    }
    template <class U> bool operator!=(const StlBaseAllocator<U>& other) const
    {
        return m_Word != other.GetWord();
    }

private:
    uintptr_t m_Word;
};

static_assert(sizeof(StlBaseAllocator<char>) == sizeof(void*),
              "the allocator of per-object containers is one word");

typedef std::basic_string<char, std::char_traits<char>, StlBaseAllocator<char>> ObjectString;

template <class T> using ObjectVector = std::vector<T, StlBaseAllocator<T>>;
