#pragma once
// Stored audio settings name some 4-byte integers "SInt32" or "unsigned int"
// in their type trees where plain fields would read "int" or "UInt32"; the
// bytes are the same.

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

template <class TransferFunction>
void TransferUnsignedInt(TransferFunction& transfer, unsigned& value, const char* name, int metaFlags = 0)
{
    if constexpr (TransferFunction::IsBuildingTypeTree())
    {
        transfer.OpenNode(name, "unsigned int", &value, metaFlags);
        transfer.TransferBasicData(value);
        transfer.CloseNode();
    }
    else
        transfer.Transfer(value, name, metaFlags);
}
