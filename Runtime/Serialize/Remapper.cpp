/*
 * Two maps kept as mirror images translate between a stored object's key and its instance ID, and
 * a single counter that climbs in steps of two supplies new IDs. While a scene block is open, its
 * file bypasses the maps: IDs are computed from the block's start in both directions and leave no
 * entry behind. Opening a block moves the counter past the block's end, so ordinary IDs and block
 * IDs cannot collide.
 */
#include "Runtime/Serialize/Remapper.h"

#include <climits>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Threads/MainThread.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

// Both maps draw their nodes from the one pool. The counter starts at 0, which is never handed
// out, so the first stored ID is 2.
Remapper::Remapper()
    : m_Pool(true, "Remapper pool", int(kMapNodeBlockSize), kRemapperMapPoolChunkSize),
      m_KeyToInstanceID(std::less<SerializedObjectKey>(),
                        MemoryPoolAllocator<std::pair<const SerializedObjectKey, int>>(m_Pool)),
      m_InstanceIDToKey(std::less<int>(), MemoryPoolAllocator<std::pair<const int, SerializedObjectKey>>(m_Pool)),
      m_HighestInstanceID(0), m_SceneBlockStart(0), m_SceneBlockEnd(0), m_SceneBlockFile(-1)
{
}

Remapper::~Remapper()
{
    // Nodes go back to the pool before the pool itself is released.
    m_KeyToInstanceID.clear();
    m_InstanceIDToKey.clear();
}

// The block is tried before the map, so while it is open it takes precedence over an ID stored
// earlier for the same key.
int Remapper::GetOrCreateInstanceID(const SerializedObjectKey& key)
{
    // Local IDs outside the block (negative ones from a damaged file) would
    // land on IDs already handed out, so they take the ordinary path instead.
    if (IsSceneBlockActive() && key.serializedFileIndex == m_SceneBlockFile && key.localIdentifierInFile >= 0 &&
        int64_t(m_SceneBlockStart) + 2 * int64_t(key.localIdentifierInFile) <= int64_t(m_SceneBlockEnd))
        return m_SceneBlockStart + 2 * key.localIdentifierInFile;

    KeyToInstanceIDMap::iterator found = m_KeyToInstanceID.find(key);
    if (found != m_KeyToInstanceID.end())
        return found->second;

    // Tested before adding, since the sum would overflow int. From 2147483644 one more ID,
    // 2147483646, still fits; the next request gets 0.
    if (m_HighestInstanceID > INT_MAX - 2)
    {
        ErrorString("Out of instance IDs for objects stored in files");
        return 0;
    }
    m_HighestInstanceID += 2;
    m_KeyToInstanceID.insert(std::make_pair(key, m_HighestInstanceID));
    m_InstanceIDToKey.insert(std::make_pair(m_HighestInstanceID, key));
    return m_HighestInstanceID;
}

bool Remapper::InstanceIDToKey(int instanceID, SerializedObjectKey& key) const
{
    if (IsInSceneBlock(instanceID))
    {
        key = SerializedObjectKey(m_SceneBlockFile, (instanceID - m_SceneBlockStart) / 2);
        return true;
    }
    InstanceIDToKeyMap::const_iterator found = m_InstanceIDToKey.find(instanceID);
    if (found == m_InstanceIDToKey.end())
    {
        key = SerializedObjectKey(-1, 0);
        return false;
    }
    key = found->second;
    return true;
}

bool Remapper::IsMapped(int instanceID) const
{
    SerializedObjectKey key;
    return InstanceIDToKey(instanceID, key);
}

// IDs computed from a scene block have no entry, so nothing happens for them. The counter stays
// put: a removed key asked for again gets a new ID.
void Remapper::Remove(int instanceID)
{
    InstanceIDToKeyMap::iterator found = m_InstanceIDToKey.find(instanceID);
    if (found == m_InstanceIDToKey.end())
        return;
    // The key is read through the iterator, so the reverse entry must go last.
    m_KeyToInstanceID.erase(found->second);
    m_InstanceIDToKey.erase(found);
}

void Remapper::RemoveFile(int fileIndex, std::vector<int>& ids)
{
    // Keys sort by file first, so these bounds enclose all the file's entries, negative local IDs
    // included.
    KeyToInstanceIDMap::iterator begin = m_KeyToInstanceID.lower_bound(SerializedObjectKey(fileIndex, INT_MIN));
    KeyToInstanceIDMap::iterator end = m_KeyToInstanceID.upper_bound(SerializedObjectKey(fileIndex, INT_MAX));
    for (KeyToInstanceIDMap::iterator i = begin; i != end; ++i)
    {
        if (i->first.serializedFileIndex != fileIndex)
            ErrorString("i->first.serializedFileIndex != serializedFileIndex");
        m_InstanceIDToKey.erase(i->second);
        ids.push_back(i->second);
    }
    // Erased in one go after the loop, which still needs its iterators valid.
    m_KeyToInstanceID.erase(begin, end);
}

void Remapper::CollectLoadedInstanceIDs(int fileIndex, std::set<int>& ids) const
{
    // The main thread reads the instance-ID map without its lock; any other
    // thread must take it.
    bool mainThread = IsMainThread();
    KeyToInstanceIDMap::const_iterator begin = m_KeyToInstanceID.lower_bound(SerializedObjectKey(fileIndex, INT_MIN));
    KeyToInstanceIDMap::const_iterator end = m_KeyToInstanceID.upper_bound(SerializedObjectKey(fileIndex, INT_MAX));
    for (KeyToInstanceIDMap::const_iterator i = begin; i != end; ++i)
    {
        Object* object =
            mainThread ? InstanceIDToObjectIfLoaded(i->second) : InstanceIDToObjectIfLoadedLocked(i->second);
        if (object != nullptr)
            ids.insert(i->second);
    }
}

bool Remapper::OpenSceneBlock(int fileIndex, int largestLocalID)
{
    if (largestLocalID < 0)
        largestLocalID = 0;
    // Computed in 64 bits so the range test sees the true end. With the counter at 100 and a
    // largest local ID of 5, the block is 102 to 112, and the next ordinary ID is 114.
    int64_t start = int64_t(m_HighestInstanceID) + 2;
    int64_t end = start + 2 * int64_t(largestLocalID);
    if (end > INT_MAX)
    {
        ErrorString(StringPrintf("Scene file with local IDs up to %d needs more instance IDs than are left", largestLocalID));
        return false;
    }
    m_SceneBlockFile = fileIndex;
    m_SceneBlockStart = int(start);
    m_SceneBlockEnd = int(end);
    m_HighestInstanceID = int(end);
    return true;
}

void Remapper::CloseSceneBlock()
{
    // The counter is not wound back, so the block's IDs are not issued again, but they no longer
    // translate to a key.
    m_SceneBlockStart = 0;
    m_SceneBlockEnd = 0;
    m_SceneBlockFile = -1;
}

void Remapper::RaiseHighestInstanceID(int minimum)
{
    // The minimum must be even, or later IDs turn odd.
    if (m_HighestInstanceID < minimum)
        m_HighestInstanceID = minimum;
}
