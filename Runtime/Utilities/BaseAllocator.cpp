#include "Runtime/Utilities/BaseAllocator.h"

#include <cstdlib>

#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/ScratchArena.h"

void* NivexDefaultAllocator::Allocate(size_t size)
{
    return malloc(size);
}

void NivexDefaultAllocator::Deallocate(void* pointer)
{
    free(pointer);
}

NivexDefaultAllocator& GetNivexDefaultAllocator()
{
    // Deliberately leaked: destroying it at exit would leave static objects
    // destroyed after it freeing through a dead allocator.
    static NivexDefaultAllocator* s_Allocator = new NivexDefaultAllocator();
    return *s_Allocator;
}

void* TemporaryAllocator::Allocate(size_t size)
{
    if (m_Arena == nullptr)
    {
        ErrorString("TemporaryAllocator has no scratch arena to allocate from");
        return nullptr;
    }
    return m_Arena->Allocate(size, 4);
}
