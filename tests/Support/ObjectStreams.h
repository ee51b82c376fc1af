#pragma once
// An object's stored form written to and read from a byte vector.
#include <cstdint>
#include <vector>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfers.h"

inline std::vector<uint8_t> WriteObject(Object& object)
{
    std::vector<uint8_t> bytes;
    MemoryCacher store(bytes, 0);
    BinaryWriteTransfer transfer(0);
    transfer.Attach(store);
    object.VirtualTransferWrite(transfer);
    transfer.Finish();
    return bytes;
}

// False when the stream ran short or failed.
inline bool ReadObject(Object& object, std::vector<uint8_t> bytes)
{
    MemoryCacher store(bytes, bytes.size());
    BinaryReadTransfer transfer(0);
    transfer.Attach(store, 0, bytes.size());
    object.VirtualTransferRead(transfer);
    return !transfer.HasFailed() && !transfer.GetCache().IsOutOfRange();
}
