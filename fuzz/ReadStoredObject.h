#pragma once
// Reads arbitrary bytes into an object as its stored form, the way a
// serialized file's object data reaches it.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfers.h"

// False when the stream ran short or failed.
inline bool ReadStoredObject(Object& object, const uint8_t* data, size_t size)
{
    std::vector<uint8_t> bytes(data, data + size);
    MemoryCacher store(bytes, bytes.size());
    BinaryReadTransfer transfer(0);
    transfer.Attach(store, 0, bytes.size());
    object.VirtualTransferRead(transfer);
    return !transfer.HasFailed();
}
