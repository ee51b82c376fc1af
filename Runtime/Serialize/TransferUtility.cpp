/*
 * Walks and rewrites the references between objects, and copies an object's state through a byte
 * vector. Both functors are called back by a ReferenceRemapTransfer with each reference and its
 * field flags, and the ID they return is the reference's new value. The collector starts further
 * transfers from inside its own callback, so it recurses through the object graph, while the
 * remapper only looks up a table.
 */
#include "Runtime/Serialize/TransferUtility.h"

#include <algorithm>

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfers.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// While this is null, a remap with kRemapKeepOnlyFileReferences clears the unlisted references
// that reach the last rule.
InstanceIDStoredInFileQuery gStoredInFileQuery = nullptr;
}

void SetInstanceIDStoredInFileQuery(InstanceIDStoredInFileQuery query)
{
    gStoredInFileQuery = query;
}

bool IsInstanceIDStoredInFile(int instanceID)
{
    return gStoredInFileQuery != nullptr && gStoredInFileQuery(instanceID);
}

int IDCollectorFunctor::MapInstanceID(int instanceID, int metaFlags)
{
    if ((metaFlags & kStrongReference) == 0)
        return instanceID;
    Object* object = DereferenceInstanceID(instanceID);
    // The ID is inserted before the object is walked: in a cycle A, B, A the second insert of A
    // fails and the recursion stops. An ID that resolves to no object is not recorded.
    if (object != nullptr && m_IDs.insert(instanceID).second)
    {
        ReferenceRemapTransfer transfer(*this, false, m_Options);
        object->VirtualTransferRemap(transfer);
    }
    return instanceID;
}

int RemapFunctorVectorMap::MapInstanceID(int instanceID, int metaFlags)
{
    // The rules run in order of priority: clearing a flagged reference beats keeping it, and both
    // beat the table.
    if ((metaFlags & kClearReferenceWithRemapFlag) && (m_Flags & kRemapClearFlaggedReferences))
        return 0;
    if (metaFlags & kKeepReferenceOnRemap)
        return instanceID;
    // The binary search needs a table sorted by old ID. With (10, 100) and (20, 200), 20 becomes
    // 200, while 15 lands on the entry for 20, fails the equality test and counts as unlisted.
    auto found = std::lower_bound(m_Table.begin(), m_Table.end(), instanceID,
                                  [](const std::pair<int, int>& entry, int id) { return entry.first < id; });
    if (found != m_Table.end() && found->first == instanceID)
        return found->second;
    if (metaFlags & kClearReferenceOutsideRemapTable)
        return 0;
    if ((m_Flags & kRemapKeepOnlyFileReferences) == 0)
        return instanceID;
    return IsInstanceIDStoredInFile(instanceID) ? instanceID : 0;
}

void RemapInstanceIDs(Object& object, const RemapFunctorVectorMap::Table& sortedTable, int functorFlags,
                      int options)
{
    // The functor holds the table by reference, so the table must outlive the transfer.
    RemapFunctorVectorMap functor(sortedTable, functorFlags);
    ReferenceRemapTransfer transfer(functor, true, options);
    object.VirtualTransferRemap(transfer);
}

void CollectReferencedObjects(Object& object, std::set<int>& ids, int options)
{
    IDCollectorFunctor functor(ids, options);
    // Passing the object itself as a strong reference records it as well. If its ID is already in
    // ids, nothing is walked.
    functor.MapInstanceID(object.GetInstanceID(), kStrongReference);
}

void WriteObjectToMemory(Object& object, std::vector<uint8_t>& bytes, int options)
{
    bytes.clear();
    MemoryCacher store(bytes, 0);
    BinaryWriteTransfer transfer(options);
    transfer.Attach(store);
    object.VirtualTransferWrite(transfer);
    const size_t position = transfer.Position();
    // The transfer's position must match the bytes the store ended up with; a mismatch is logged,
    // not returned.
    if (!transfer.Finish() || position != bytes.size())
        ErrorString("Error while writing serialized data.");
}

bool ReadObjectFromMemory(Object& object, const std::vector<uint8_t>& bytes, int options)
{
    // The store only reads; it never resizes the vector it is given.
    std::vector<uint8_t>& source = const_cast<std::vector<uint8_t>&>(bytes);
    MemoryCacher store(source, bytes.size());
    BinaryReadTransfer transfer(options);
    transfer.Attach(store, 0, bytes.size());
    object.VirtualTransferRead(transfer);
    const bool outOfRange = transfer.GetCache().IsOutOfRange();
    const size_t position = transfer.End();
    if (position > bytes.size())
        ErrorString("Error while reading serialized data.");
    // A failed transfer, a read outside the cache and a final position past the end each make the
    // result false; only the last is logged.
    return !transfer.HasFailed() && !outOfRange && position <= bytes.size();
}

void CopySerializedObject(Object& source, Object& destination)
{
    std::vector<uint8_t> bytes;
    WriteObjectToMemory(source, bytes, 0);
    ReadObjectFromMemory(destination, bytes, 0);
    // The reset comes before Awake, so Awake runs on the state left by the reset.
    destination.ResetCopiedState();
    destination.Awake(kInstantiateOrCreateFromCodeAwakeFromLoad);
}
