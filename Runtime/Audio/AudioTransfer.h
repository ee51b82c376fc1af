#pragma once
// Stored audio settings name some 4-byte integers "SInt32" in their type
// trees where a plain int field would read "int"; the bytes are the same.

#include <cstdint>

template <class TransferFunction>
void TransferSInt32(TransferFunction& transfer, int& value, const char* name, int metaFlags = 0)
{
    if constexpr (TransferFunction::IsBuildingTypeTree())
    {
        transfer.OpenNode(name, "SInt32", &value, metaFlags);
        transfer.TransferBasicData(value);
        transfer.CloseNode();
    }
    else
        transfer.Transfer(value, name, metaFlags);
}
