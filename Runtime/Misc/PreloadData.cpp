/*
 * Serializes a preload list as the base class's data followed by the object references, an order
 * that has to match the stored layout.
 */
#include "Runtime/Misc/PreloadData.h"

#include "Runtime/Serialize/TransferFunctions/SerializeTransfers.h"
#include "Runtime/Utilities/BaseAllocator.h"

IMPLEMENT_OBJECT_CLASS(PreloadData)

PreloadData::PreloadData(BaseAllocator* allocator, ObjectCreationMode mode) : NamedObject(allocator, mode)
{
}

template <class TransferFunction>
void PreloadData::Transfer(TransferFunction& transfer)
{
    TRANSFER_BASE_CLASS(transfer);
    transfer.Transfer(m_Assets, "m_Assets");
}

IMPLEMENT_OBJECT_SERIALIZE(PreloadData)
