/*
 * Holds the name of an asset, changes it on request and transfers it together with the base
 * class's fields.
 */
#include "Runtime/BaseClasses/NamedObject.h"

#include <cstring>

#include "Runtime/Serialize/TransferFunctions/SerializeTransfers.h"

IMPLEMENT_ABSTRACT_OBJECT_CLASS(NamedObject)

NamedObject::NamedObject(BaseAllocator* allocator, ObjectCreationMode mode)
    : EditorExtension(allocator, mode), m_Name(StlBaseAllocator<char>(allocator))
{
}

void NamedObject::SetName(const char* name)
{
    // A null name counts as empty, because strcmp and assign below need a real string.
    if (name == nullptr)
        name = "";
    if (std::strcmp(m_Name.c_str(), name) != 0)
        m_Name.assign(name);
}

template <class TransferFunction>
void NamedObject::Transfer(TransferFunction& transfer)
{
    // The base class's fields go first, then the name, then the alignment.
    TRANSFER_BASE_CLASS(transfer);
    transfer.Transfer(m_Name, "m_Name", kRecordedFieldFlag0x1);
    transfer.Align();
}

IMPLEMENT_OBJECT_SERIALIZE(NamedObject)
