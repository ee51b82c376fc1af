#pragma once
// Reference functors that drive collecting and remapping, and the helpers
// that copy an object's serialized state through memory.

#include <cstdint>
#include <set>
#include <utility>
#include <vector>

#include "Runtime/Serialize/SerializeFlags.h"
#include "Runtime/Serialize/TransferFunctions/ReferenceRemapTransfer.h"

class Object;

// Collects every object reachable through strong references (flag 0x40),
// loading referenced objects from their files when needed. Each object is
// visited once, so cycles end.
class IDCollectorFunctor : public GenerateIDFunctor
{
public:
    // options: the flags of the remap transfers it runs (kThreadedSerialization
    // when collecting on the loading thread).
    explicit IDCollectorFunctor(std::set<int>& ids, int options = 0) : m_IDs(ids), m_Options(options) {}
    int MapInstanceID(int instanceID, int metaFlags) override;

private:
    std::set<int>& m_IDs;
    int m_Options;
};

// Rewrites references through a table of (old ID, new ID) pairs sorted by old ID.
class RemapFunctorVectorMap : public GenerateIDFunctor
{
public:
    typedef std::vector<std::pair<int, int>> Table;

    RemapFunctorVectorMap(const Table& sortedTable, int functorFlags)
        : m_Table(sortedTable), m_Flags(functorFlags)
    {
    }
    int MapInstanceID(int instanceID, int metaFlags) override;

private:
    const Table& m_Table;
    int m_Flags;
};

// Whether an instance ID names an object stored in some file. The persistent
// manager installs the answer; without it no object counts as stored.
typedef bool (*InstanceIDStoredInFileQuery)(int instanceID);
void SetInstanceIDStoredInFileQuery(InstanceIDStoredInFileQuery query);
bool IsInstanceIDStoredInFile(int instanceID);

// Runs the object's remap transfer with a RemapFunctorVectorMap, writing back;
// options are the transfer's serialization flags (kThreadedSerialization on
// the loading thread).
void RemapInstanceIDs(Object& object, const RemapFunctorVectorMap::Table& sortedTable, int functorFlags,
                      int options = 0);
// Adds the object and everything it strongly references to ids.
void CollectReferencedObjects(Object& object, std::set<int>& ids, int options = 0);

// The object's bytes as a binary write with these options produces them.
void WriteObjectToMemory(Object& object, std::vector<uint8_t>& bytes, int options);
// Reads bytes into the object; false when the data did not fit the object
// (a refused count or a read past the end).
bool ReadObjectFromMemory(Object& object, const std::vector<uint8_t>& bytes, int options);
// Writes source and reads the result into destination (references kept as
// instance IDs), then resets the destination's copied state and awakes it.
void CopySerializedObject(Object& source, Object& destination);
