#include "Runtime/Serialize/TransferFunctions/ReferenceRemapTransfer.h"

#include "Runtime/Utilities/BaseAllocator.h"
#include "Runtime/Utilities/ScratchArena.h"

namespace
{
// The flag stacks live for one walk within a frame; the frame arena's
// rewind takes them back.
BaseAllocator* FlagStackAllocator()
{
    static TemporaryAllocator allocator(&GetScratchArena());
    return &allocator;
}
} // namespace

ReferenceRemapTransfer::ReferenceRemapTransfer(GenerateIDFunctor& functor, bool writeBack, int options)
    : m_Functor(functor),
      m_MetaFlags(StlBaseAllocator<int32_t>(FlagStackAllocator())),
      m_WriteBack(writeBack),
      m_Options(options)
{
    m_MetaFlags.reserve(8);
    m_MetaFlags.push_back(0);
}
