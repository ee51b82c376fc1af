#pragma once
// Helpers shared by the serialization tests: writing and reading a value
// class straight through the binary visitors over a byte vector, and small
// value classes more than one test visits.

#include <cstdint>
#include <vector>

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Serialize/SerializeMacros.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfers.h"

template <class T>
std::vector<uint8_t> WriteValue(T& value, int options = 0)
{
    std::vector<uint8_t> bytes;
    MemoryCacher store(bytes, 0);
    BinaryWriteTransfer transfer(options);
    transfer.Attach(store);
    transfer.Transfer(value, "Base");
    transfer.Finish();
    return bytes;
}

// Returns whether the read was accepted (no refused count, nothing out of range).
template <class T>
bool ReadValue(T& value, std::vector<uint8_t> bytes, int options = 0, size_t* endPosition = nullptr)
{
    MemoryCacher store(bytes, bytes.size());
    BinaryReadTransfer transfer(options);
    transfer.Attach(store, 0, bytes.size());
    transfer.Transfer(value, "Base");
    const bool outOfRange = transfer.GetCache().IsOutOfRange();
    const size_t end = transfer.End();
    if (endPosition != nullptr)
        *endPosition = end;
    return !transfer.HasFailed() && !outOfRange;
}

inline std::vector<uint8_t> Bytes(std::initializer_list<int> values)
{
    std::vector<uint8_t> bytes;
    for (int v : values)
        bytes.push_back(uint8_t(v));
    return bytes;
}

// A reference and a plain value after it: where the reference's bytes end
// shows, and a field holding it passes its flags down to the reference.
struct HeldReference
{
    DECLARE_SERIALIZE(HeldReference)
    PPtr<Object> target;
    int count = 0;
};
template <class TransferFunction>
void HeldReference::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(target, "target");
    transfer.Transfer(count, "count");
}
