#pragma once
// Allocator objects handed to engine objects at creation, so that an object
// and the containers inside it take their memory from one source and give it
// back to the same source.

#include <cstddef>

class ScratchArena;

class BaseAllocator
{
public:
    virtual ~BaseAllocator() {}

    virtual void* Allocate(size_t size) = 0;

    // Memory statistics; no allocator of the engine keeps them, so they all
    // answer 0. They stay virtual so a tracking allocator can fill them in.
    virtual size_t GetAllocatedMemorySize() const { return 0; }
    virtual size_t GetReservedMemorySize() const { return 0; }

    virtual void Deallocate(void* pointer) = 0;

    virtual size_t GetPeakMemorySize() const { return 0; }

    // True asks the caller to take an allocation of this size from the
    // default allocator instead of this one.
    virtual bool ShouldRedirect(size_t size) const = 0;

    // Whether the block came from this allocator. Callers that may have
    // redirected allocations ask this to find where a block must go back to.
    virtual bool Owns(const void* pointer) const = 0;

    virtual size_t GetAllocationCount() const { return 0; }
    virtual size_t GetLargestFreeBlockSize() const { return 0; }
};

// The heap allocator, used whenever an object is created without one.
class NivexDefaultAllocator : public BaseAllocator
{
public:
    void* Allocate(size_t size) override;
    void Deallocate(void* pointer) override;
    bool ShouldRedirect(size_t size) const override { return false; }
    bool Owns(const void* pointer) const override { return true; }
};

// The one default allocator. It is built on first use and never destroyed, so
// objects with static storage may allocate and free through it at any time,
// including while the program exits.
NivexDefaultAllocator& GetNivexDefaultAllocator();

// Carves memory out of a scratch arena. Freeing does nothing: the memory comes
// back when the arena is reset at the end of the frame, so nothing allocated
// here may outlive the frame.
class TemporaryAllocator : public BaseAllocator
{
public:
    explicit TemporaryAllocator(ScratchArena* arena) : m_Arena(arena) {}

    void* Allocate(size_t size) override;
    void Deallocate(void* pointer) override {}
    bool ShouldRedirect(size_t size) const override { return false; }
    bool Owns(const void* pointer) const override { return true; }

    ScratchArena* GetArena() const { return m_Arena; }

private:
    ScratchArena* m_Arena;
};
