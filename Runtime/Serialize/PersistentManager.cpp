#include "Runtime/Serialize/PersistentManager.h"

#include <algorithm>
#include <limits>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/LoadedObjectWalks.h"
#include "Runtime/Serialize/AwakeFromLoadQueue.h"
#include "Runtime/Serialize/CacheReader.h"
#include "Runtime/Serialize/SerializeFlags.h"
#include "Runtime/Threads/MainThread.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/GameFileDigests.h"
#include "Runtime/Utilities/LoadStepTimes.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PlatformClock.h"
#include "Runtime/Utilities/QuitHold.h"
#include "Runtime/Utilities/Word.h"

namespace
{
PersistentManager* gPersistentManager = nullptr;

// Option word of files opened on explicit request (bundles, streamed files).
const int kExplicitStreamOptions = 0x100;
const char kBuiltinResourcesPath[] = "library/nivex default resources";
const double kIntegrationWaitSeconds = 0.1;
// How many queue records (or listed IDs) ahead integration and the loaded
// check fetch map buckets and objects.
const int kIntegrationPrefetchDistance = 16;

const char* const kResourceImageExtensions[SerializedFile::kResourceImageCount] = {
    "gpuResourceImage",
    "resourceImage",
    "streamingResourceImage",
};

struct RemapLess
{
    bool operator()(const std::pair<std::string, std::string>& entry, const std::string& path) const
    {
        return StrICmp(entry.first, path) < 0;
    }
};

// The main thread reads the instance-ID map without its lock; others must take it.
Object* FindLoadedObject(int instanceID)
{
    return IsMainThread() ? InstanceIDToObjectIfLoaded(instanceID) : InstanceIDToObjectIfLoadedLocked(instanceID);
}

void DeleteStreamEntry(PersistentManager::StreamEntry& entry)
{
    delete entry.serializedFile;
    entry.serializedFile = nullptr;
    for (ResourceImage*& image : entry.resourceImages)
    {
        delete image;
        image = nullptr;
    }
}

// Keeps the first position of every instance ID in the list and zeroes the
// later ones, so that a batch checked once up front reads nothing twice.
// Lists are mostly ascending already (a level's IDs in local-ID order).
void ZeroRepeatedInstanceIDs(std::vector<int>& ids)
{
    bool ascending = true;
    int previous = 0;
    bool first = true;
    for (int id : ids)
    {
        if (id == 0)
            continue;
        if (!first && id <= previous)
        {
            ascending = false;
            break;
        }
        previous = id;
        first = false;
    }
    if (ascending)
        return;
    std::vector<std::pair<int, size_t>> sorted;
    sorted.reserve(ids.size());
    for (size_t i = 0; i < ids.size(); ++i)
    {
        if (ids[i] != 0)
            sorted.push_back({ids[i], i});
    }
    std::sort(sorted.begin(), sorted.end());
    for (size_t i = 1; i < sorted.size(); ++i)
    {
        if (sorted[i].first == sorted[i - 1].first)
            ids[sorted[i].second] = 0;
    }
}

// Keys of the queue's index that no instance ID reaches.
const int kEmptyQueuedID = std::numeric_limits<int>::min();
const int kDeletedQueuedID = std::numeric_limits<int>::min() + 1;

// Queue nodes: a record and two list links.
constexpr size_t kQueueNodeBlockSize = PoolNodeBlockSize(kRemapperQueuePoolBlockSize, 2, 3 * sizeof(void*));
} // namespace

PersistentManager* PersistentManagerInstance()
{
    return gPersistentManager;
}

PersistentManager::PersistentManager(int cacheBlockCount)
    : m_Remapper(new Remapper()), m_CacheBlockCount(cacheBlockCount),
      m_QueuePool(true, "Remapper pool", int(kQueueNodeBlockSize), kRemapperQueuePoolChunkSize),
      m_IntegrationAllowed(false), m_ThreadLoadedQueue(MemoryPoolAllocator<ThreadLoadedRecord>(m_QueuePool))
{
    m_QueuedByInstanceID.set_empty_key(kEmptyQueuedID);
    m_QueuedByInstanceID.set_deleted_key(kDeletedQueuedID);
    // Without it the wait for integration still ends on its timeout.
    m_IntegratedSignal.Create(0);
    gPersistentManager = this;
    SetPersistentObjectProvider(this);
}

PersistentManager::~PersistentManager()
{
    {
        Mutex::AutoLock streamLock(m_StreamMutex);
        for (StreamEntry& entry : m_Streams)
            DeleteStreamEntry(entry);
        delete m_Remapper;
        m_Remapper = nullptr;
        if (gPersistentManager == this)
            gPersistentManager = nullptr;
        if (GetPersistentObjectProvider() == this)
            SetPersistentObjectProvider(nullptr);
    }
    Mutex::AutoLock queueLock(m_QueueMutex);
    m_BatchLoadedIDs.clear();
    // Objects read but never integrated are in no map and would be lost.
    for (ThreadLoadedRecord& record : m_ThreadLoadedQueue)
    {
        if (record.loadedObject != nullptr)
            DeleteObjectLocked(record.loadedObject);
    }
    m_QueuedByInstanceID.clear();
    m_ThreadLoadedQueue.clear();
}

void PersistentManager::Lock()
{
    m_StreamMutex.Lock();
}

void PersistentManager::Unlock()
{
    m_StreamMutex.Unlock();
}

void PersistentManager::AddStreamSlot()
{
    Mutex::AutoLock lock(m_StreamMutex);
    m_Streams.push_back(StreamEntry());
    m_GlobalToLocalFileIDs.push_back(std::map<int, int>());
    m_LocalToGlobalFileIDs.push_back(std::map<int, int>());
}

size_t PersistentManager::GetStreamCount()
{
    Mutex::AutoLock lock(m_StreamMutex);
    return m_Streams.size();
}

int PersistentManager::GetOpenFileCount()
{
    Mutex::AutoLock lock(m_StreamMutex);
    int count = 0;
    for (const StreamEntry& entry : m_Streams)
        count += entry.serializedFile != nullptr ? 1 : 0;
    return count;
}

int PersistentManager::GetHighestInstanceID()
{
    Mutex::AutoLock lock(m_StreamMutex);
    return m_Remapper->GetHighestInstanceID();
}

// ---------------------------------------------------------------------------
// Files

std::string PersistentManager::RemapPath(const std::string& path) const
{
    std::vector<std::pair<std::string, std::string>>::const_iterator found =
        std::lower_bound(m_PathRemaps.begin(), m_PathRemaps.end(), path, RemapLess());
    if (found != m_PathRemaps.end() && StrICmp(found->first, path) == 0)
        return found->second;
    return ResolvePath(path);
}

void PersistentManager::AddPathRemap(const std::string& virtualPath, const std::string& realPath)
{
    std::vector<std::pair<std::string, std::string>>::iterator found =
        std::lower_bound(m_PathRemaps.begin(), m_PathRemaps.end(), virtualPath, RemapLess());
    bool exists = found != m_PathRemaps.end() && StrICmp(found->first, virtualPath) == 0;
    if (realPath.empty())
    {
        if (exists)
            m_PathRemaps.erase(found);
        return;
    }
    if (!exists)
        m_PathRemaps.insert(found, std::make_pair(virtualPath, realPath));
}

PersistentManager::StreamEntry& PersistentManager::GetStream(int fileIndex)
{
    Mutex::AutoLock lock(m_StreamMutex);
    static StreamEntry s_NoStream;
    if (fileIndex < 0 || size_t(fileIndex) >= m_Streams.size())
    {
        s_NoStream = StreamEntry();
        return s_NoStream;
    }
    if (m_Streams[fileIndex].serializedFile != nullptr)
        return m_Streams[fileIndex];

    std::string path = PathForFileIndex(fileIndex);
    if (path.empty())
        return m_Streams[fileIndex];
    // A file its digest refused stays refused: its line is said once.
    if (m_Streams[fileIndex].failedCheck == kGameFileDigestCheck)
        return m_Streams[fileIndex];
    // A quit signal waits for the whole first open, its digest check and
    // its read alike: on a slow disk the read after a slow check is slow
    // too, and cut short the file's frame would never reach the quit.
    std::string realPath = RemapPath(path);
    QuitHold opening(("the first read of the file '" + realPath + "'").c_str());
    if (!FileExists(realPath))
    {
        // A file of the game's own is refused as a damaged one is: a level
        // would play on without its shared assets' pictures and prefabs.
        // Something at the name that is no regular file (a FIFO, a folder,
        // a link loop) is named for what it is, not as missing.
        const std::string name = GetGameFileDigests().NameOfPath(realPath);
        if (!name.empty() && GetGameFileDigests().Lists(name))
        {
            RegularFileReader probe;
            const bool there = !probe.Open(realPath) && probe.GetFailure() != RegularFileReader::kMissing;
            ErrorString(there ? DescribeUnreadableGameFile(name, probe.GetReason()) : DescribeMissingGameFile(name));
            m_Streams[fileIndex].failedCheck = kGameFileDigestCheck;
        }
        else
            m_Streams[fileIndex].failedCheck = "the file cannot be found";
        return m_Streams[fileIndex];
    }

    int options = StrICmp(path, kBuiltinResourcesPath) == 0 ? kIsBuiltinResourcesFile : 0;

    // A game file is checked against the data folder's digest list before
    // any of its bytes is read: the readers' own checks cannot tell every
    // damaged texture, sound or script reference from a sound one.
    std::vector<std::string> imagePaths;
    imagePaths.push_back(realPath);
    for (int slot = 0; slot < SerializedFile::kResourceImageCount; ++slot)
        imagePaths.push_back(realPath + "." + kResourceImageExtensions[slot]);
    const GameFileDigests& digests = GetGameFileDigests();
    for (const std::string& checked : imagePaths)
    {
        const std::string name = digests.NameOfPath(checked);
        std::string reason;
        const GameFileDigests::FileCheck check =
            name.empty() ? GameFileDigests::kNotListed : digests.Check(name, &reason);
        if (check == GameFileDigests::kDigestDiffers || check == GameFileDigests::kUnreadable)
        {
            ErrorString(check == GameFileDigests::kUnreadable ? DescribeUnreadableGameFile(name, reason)
                                                              : DescribeDamagedGameFile(name));
            m_Streams[fileIndex].failedCheck = kGameFileDigestCheck;
            return m_Streams[fileIndex];
        }
    }

    ResourceImage* images[SerializedFile::kResourceImageCount] = {nullptr, nullptr, nullptr};
    for (int slot = 0; slot < SerializedFile::kResourceImageCount; ++slot)
    {
        const std::string& imagePath = imagePaths[slot + 1];
        if (FileExists(imagePath))
            images[slot] = new ResourceImage(imagePath, slot == SerializedFile::kStreamingResourceImage);
    }

    SerializedFile* file = new SerializedFile();
    if (!file->OpenFromFile(realPath, images[0], images[1], images[2], kSerializedFileCacheBlockSize,
                            m_CacheBlockCount, options))
    {
        m_Streams[fileIndex].failedCheck =
            file->GetFailedCheck() != nullptr ? file->GetFailedCheck() : "the file cannot be read";
        delete file;
        for (ResourceImage* image : images)
            delete image;
        return m_Streams[fileIndex];
    }

    StreamEntry& entry = m_Streams[fileIndex];
    entry.failedCheck = nullptr;
    entry.serializedFile = file;
    for (int slot = 0; slot < SerializedFile::kResourceImageCount; ++slot)
        entry.resourceImages[slot] = images[slot];
    BuildFileIDTables(fileIndex);
    // New file indices made by the tables above only append, so the entry is
    // still where it was.
    return m_Streams[fileIndex];
}

void PersistentManager::BuildFileIDTables(int fileIndex)
{
    // Resolving the references may create file indices; copy them first
    // because that appends entries while we walk this file's list.
    std::vector<SerializedExternalRef> references = m_Streams[fileIndex].serializedFile->GetExternalRefs();
    m_GlobalToLocalFileIDs[fileIndex].clear();
    m_LocalToGlobalFileIDs[fileIndex].clear();
    bool downloaded = m_Streams[fileIndex].serializedFile->IsFromDownload();
    for (size_t k = 0; k < references.size(); ++k)
    {
        // A downloaded file names files of its own bundle or of the data
        // folder; any other path reads as missing.
        const std::string& target = references[k].pathName;
        bool outside = !target.empty() && (target[0] == '/' || target.find("..") != std::string::npos);
        if (downloaded && outside && FileIndexForReference(references[k], false) < 0)
        {
            ErrorString("A downloaded file refers to '" + target +
                        "', which lies outside the data folder; the reference reads as missing.");
            continue;
        }
        int globalIndex = FileIndexForReference(references[k], true);
        if (globalIndex < 0)
            continue;
        m_GlobalToLocalFileIDs[fileIndex][globalIndex] = int(k + 1);
        m_LocalToGlobalFileIDs[fileIndex][int(k + 1)] = globalIndex;
    }
    m_GlobalToLocalFileIDs[fileIndex][fileIndex] = 0;
    m_LocalToGlobalFileIDs[fileIndex][0] = fileIndex;
}

SerializedFile* PersistentManager::SerializedFileForPath(const std::string& path)
{
    Mutex::AutoLock lock(m_StreamMutex);
    return GetStream(FileIndexForPath(path, true)).serializedFile;
}

const char* PersistentManager::FailedCheckForPath(const std::string& path)
{
    Mutex::AutoLock lock(m_StreamMutex);
    const StreamEntry& entry = GetStream(FileIndexForPath(path, true));
    if (entry.serializedFile != nullptr)
        return nullptr;
    return entry.failedCheck != nullptr ? entry.failedCheck : "the file cannot be found";
}

bool PersistentManager::IsFileOpen(const std::string& path)
{
    Mutex::AutoLock lock(m_StreamMutex);
    int fileIndex = FileIndexForPath(path, false);
    return fileIndex >= 0 && size_t(fileIndex) < m_Streams.size() && m_Streams[fileIndex].serializedFile != nullptr;
}

void PersistentManager::CloseStreamEntry(int fileIndex)
{
    DeleteStreamEntry(m_Streams[fileIndex]);
    m_GlobalToLocalFileIDs[fileIndex].clear();
    m_LocalToGlobalFileIDs[fileIndex].clear();
}

void PersistentManager::CloseStreamReplacedByExplicitOpen(int fileIndex, const std::string& path)
{
    if (m_Streams[fileIndex].serializedFile == nullptr)
        return;
    // The file already open under this path is replaced, not leaked.
    ErrorString("Tryng to load a stream which is already loaded.");
    CloseStreamEntry(fileIndex);
    Mutex::AutoLock explicitLock(m_ExplicitStreamsMutex);
    m_ExplicitStreams.erase(path);
}

bool PersistentManager::OpenExplicitStream(int fileIndex, const std::string& path, SerializedFile* file)
{
    StreamEntry& entry = m_Streams[fileIndex];
    entry.serializedFile = file;
    BuildFileIDTables(fileIndex);
    Mutex::AutoLock explicitLock(m_ExplicitStreamsMutex);
    m_ExplicitStreams.insert(path);
    return true;
}

bool PersistentManager::OpenStreamFromMemory(const std::string& path, uint8_t** blocks, uint32_t baseOffset,
                                             size_t endOffset)
{
    Mutex::AutoLock lock(m_StreamMutex);
    int fileIndex = FileIndexForPath(path, true);
    if (fileIndex < 0 || size_t(fileIndex) >= m_Streams.size())
        return false;
    CloseStreamReplacedByExplicitOpen(fileIndex, path);
    SerializedFile* file = new SerializedFile();
    if (blocks == nullptr || !file->OpenFromMemory(blocks, endOffset, baseOffset, kExplicitStreamOptions))
    {
        delete file;
        return false;
    }
    return OpenExplicitStream(fileIndex, path, file);
}

bool PersistentManager::OpenStreamFromFile(const std::string& path, const std::string& realPath, bool fromDownload)
{
    Mutex::AutoLock lock(m_StreamMutex);
    int fileIndex = FileIndexForPath(path, true);
    if (fileIndex < 0 || size_t(fileIndex) >= m_Streams.size())
        return false;
    CloseStreamReplacedByExplicitOpen(fileIndex, path);
    if (!FileExists(realPath))
        return false;
    SerializedFile* file = new SerializedFile();
    if (!file->OpenFromFile(realPath, nullptr, nullptr, nullptr, kSerializedFileCacheBlockSize, m_CacheBlockCount,
                            kExplicitStreamOptions))
    {
        delete file;
        return false;
    }
    file->SetExplicitlyOpened(true);
    file->SetFromDownload(fromDownload);
    return OpenExplicitStream(fileIndex, path, file);
}

bool PersistentManager::IsStreamLoaded(const std::string& path)
{
    Mutex::AutoLock lock(m_ExplicitStreamsMutex);
    return m_ExplicitStreams.count(path) != 0;
}

void PersistentManager::CloseStream(const std::string& path)
{
    Mutex::AutoLock lock(m_StreamMutex);
    int fileIndex = FileIndexForPath(path, false);
    if (fileIndex < 0 || size_t(fileIndex) >= m_Streams.size() || m_Streams[fileIndex].serializedFile == nullptr)
        return;
    CloseStreamEntry(fileIndex);
    Mutex::AutoLock explicitLock(m_ExplicitStreamsMutex);
    m_ExplicitStreams.erase(path);
}

void PersistentManager::UnloadUnusedStreams()
{
    Mutex::AutoLock lock(m_StreamMutex);
    int closed = 0;
    int stillOpen = 0;
    for (size_t fileIndex = 0; fileIndex < m_Streams.size(); ++fileIndex)
    {
        SerializedFile* file = m_Streams[fileIndex].serializedFile;
        if (file == nullptr)
            continue;
        // A file being read right now stays open until its read ends.
        bool active = std::find(m_ActiveFileStack.begin(), m_ActiveFileStack.end(), int(fileIndex)) !=
                      m_ActiveFileStack.end();
        if (file->IsMemoryStream() || file->IsExplicitlyOpened() || active)
        {
            ++stillOpen;
            continue;
        }
        CloseStreamEntry(int(fileIndex));
        ++closed;
    }
    ConsolePrintf("Unloading %d Unused Serialized files (Serialized files now loaded: %d / Dirty serialized files: %d)\n",
                  closed, stillOpen, 0);
}

// ---------------------------------------------------------------------------
// Instance IDs and references

int PersistentManager::InstanceIDForPathAndLocalID(const std::string& path, int localID)
{
    Mutex::AutoLock lock(m_StreamMutex);
    int fileIndex = FileIndexForPath(path, true);
    if (fileIndex < 0)
        return 0;
    return m_Remapper->GetOrCreateInstanceID(SerializedObjectKey(fileIndex, localID));
}

int PersistentManager::ClassIDForPathAndLocalID(const std::string& path, int localID)
{
    Mutex::AutoLock lock(m_StreamMutex);
    SerializedFile* file = GetStream(FileIndexForPath(path, true)).serializedFile;
    if (file == nullptr || !file->HasLiveObject(localID))
        return -1;
    return file->ClassIDOfObject(localID);
}

std::string PersistentManager::PathForInstanceID(int instanceID)
{
    Mutex::AutoLock lock(m_StreamMutex);
    SerializedObjectKey key;
    if (!m_Remapper->InstanceIDToKey(instanceID, key))
        return std::string();
    return PathForFileIndex(key.serializedFileIndex);
}

void PersistentManager::CollectInstanceIDsOfFile(const std::string& path, std::set<int>& instanceIDs)
{
    Mutex::AutoLock lock(m_StreamMutex);
    int fileIndex = FileIndexForPath(path, false);
    if (fileIndex >= 0)
        m_Remapper->CollectLoadedInstanceIDs(fileIndex, instanceIDs);
}

bool PersistentManager::RemoveFileFromRemapper(const std::string& path)
{
    Mutex::AutoLock lock(m_StreamMutex);
    int fileIndex = FileIndexForPath(path, false);
    if (fileIndex < 0)
        return false;
    std::vector<int> removed;
    m_Remapper->RemoveFile(fileIndex, removed);
    // What stays in memory can no longer be read again from the file: it
    // must not be unloaded as if it could. It stays an asset all the same,
    // outside the scene, so its asset mark is kept.
    for (int instanceID : removed)
    {
        if (Object* object = FindLoadedObject(instanceID))
            object->SetIsPersistent(false);
    }
    return true;
}

void PersistentManager::RaiseHighestInstanceID()
{
    Mutex::AutoLock lock(m_StreamMutex);
    m_Remapper->RaiseHighestInstanceID(kRaisedHighestInstanceID);
    ResetRuntimeInstanceIDCounter();
}

namespace
{
// The paths whose damage this thread's callers say (ReadDamageSaidByCaller).
thread_local std::vector<std::string> tClaimedDamagePaths;
} // namespace

ReadDamageSaidByCaller::ReadDamageSaidByCaller(const std::string& path)
{
    tClaimedDamagePaths.push_back(path);
}

ReadDamageSaidByCaller::~ReadDamageSaidByCaller()
{
    tClaimedDamagePaths.pop_back();
}

bool ReadDamageSaidByCaller::IsClaimed(const std::string& path)
{
    // Paths name files whatever their case, as the file table does.
    return std::any_of(tClaimedDamagePaths.begin(), tClaimedDamagePaths.end(),
                       [&](const std::string& claimed) { return StrICmp(claimed, path) == 0; });
}

void PersistentManager::SayReadDamage(SerializedFile& file)
{
    int32_t localID = 0;
    std::string check;
    if (!file.FindReadDamage(localID, check))
        return;
    std::string path;
    {
        Mutex::AutoLock lock(m_StreamMutex);
        if (!m_ActiveFileStack.empty())
            path = PathForFileIndex(m_ActiveFileStack.back());
    }
    // The caller's line says it; so does nobody after it.
    const bool claimed = ReadDamageSaidByCaller::IsClaimed(path);
    if (file.TakeReadDamageToSay() && !claimed)
        ErrorString(StringPrintf("The game file '%s' is damaged: its object %d does not read: %s; reinstall the "
                                 "game data.",
                                 path.c_str(), int(localID), check.c_str()));
}

void PersistentManager::PushActiveFile(int fileIndex)
{
    Mutex::AutoLock lock(m_StreamMutex);
    m_ActiveFileStack.push_back(fileIndex);
}

void PersistentManager::PopActiveFile()
{
    Mutex::AutoLock lock(m_StreamMutex);
    if (!m_ActiveFileStack.empty())
        m_ActiveFileStack.pop_back();
}

int PersistentManager::ActiveFileIndex() const
{
    return m_ActiveFileStack.empty() ? -1 : m_ActiveFileStack.back();
}

int PersistentManager::InstanceIDForLocalReference(const FileLocalReference& reference)
{
    Mutex::AutoLock lock(m_StreamMutex);
    return InstanceIDForLocalReferenceLocked(reference);
}

int PersistentManager::InstanceIDForLocalReferenceLocked(const FileLocalReference& reference)
{
    // Files keep 32-bit local IDs.
    int32_t localID = int32_t(reference.pathID);
    int activeFile = ActiveFileIndex();
    if (localID == 0 || activeFile < 0)
        return 0;
    int fileIndex = activeFile;
    if (reference.fileID != 0)
    {
        const std::map<int, int>& localToGlobal = m_LocalToGlobalFileIDs[activeFile];
        std::map<int, int>::const_iterator found = localToGlobal.find(reference.fileID);
        if (found == localToGlobal.end())
            return 0;
        fileIndex = found->second;
    }
    return m_Remapper->GetOrCreateInstanceID(SerializedObjectKey(fileIndex, localID));
}

FileLocalReference PersistentManager::LocalReferenceForInstanceID(int instanceID)
{
    Mutex::AutoLock lock(m_StreamMutex);
    FileLocalReference result;
    SerializedObjectKey key;
    int activeFile = ActiveFileIndex();
    if (instanceID == 0 || activeFile < 0 || !m_Remapper->InstanceIDToKey(instanceID, key))
        return result;

    std::map<int, int>& globalToLocal = m_GlobalToLocalFileIDs[activeFile];
    std::map<int, int>::iterator found = globalToLocal.find(key.serializedFileIndex);
    int fileID;
    if (found != globalToLocal.end())
    {
        fileID = found->second;
    }
    else
    {
        SerializedFile* file = m_Streams[activeFile].serializedFile;
        if (file == nullptr)
            return result;
        file->AddExternalRef(ReferenceForFileIndex(key.serializedFileIndex));
        fileID = int(file->GetExternalRefs().size());
        m_GlobalToLocalFileIDs[activeFile][key.serializedFileIndex] = fileID;
        m_LocalToGlobalFileIDs[activeFile][fileID] = key.serializedFileIndex;
    }
    result.fileID = fileID;
    result.pathID = key.localIdentifierInFile;
    return result;
}

bool PersistentManager::FileLocalReferenceToInstanceID(const FileLocalReference& reference, int& instanceID)
{
    Mutex::AutoLock lock(m_StreamMutex);
    instanceID = 0;
    if (ActiveFileIndex() < 0)
        return false;
    instanceID = InstanceIDForLocalReferenceLocked(reference);
    return true;
}

bool PersistentManager::InstanceIDToFileLocalReference(int instanceID, FileLocalReference& reference)
{
    Mutex::AutoLock lock(m_StreamMutex);
    reference = FileLocalReference();
    if (ActiveFileIndex() < 0)
        return false;
    reference = LocalReferenceForInstanceID(instanceID);
    return true;
}

// ---------------------------------------------------------------------------
// Loading

bool PersistentManager::IsQueued(int instanceID)
{
    Mutex::AutoLock lock(m_QueueMutex);
    return m_QueuedByInstanceID.count(instanceID) != 0;
}

Object* PersistentManager::FindQueuedObject(int instanceID)
{
    // The index's own marker keys name no object (and may not be looked up).
    if (instanceID == 0 || instanceID == kEmptyQueuedID || instanceID == kDeletedQueuedID)
        return nullptr;
    Mutex::AutoLock lock(m_QueueMutex);
    QueuedIndex::iterator found = m_QueuedByInstanceID.find(instanceID);
    return found != m_QueuedByInstanceID.end() ? found->second->loadedObject : nullptr;
}

bool PersistentManager::IsInBatch(int instanceID)
{
    Mutex::AutoLock lock(m_QueueMutex);
    return m_BatchLoadedIDs.count(instanceID) != 0;
}

bool PersistentManager::HasThreadLoadedObjects()
{
    Mutex::AutoLock lock(m_QueueMutex);
    return !m_ThreadLoadedQueue.empty();
}

bool PersistentManager::CanIntegrateThreadLoadedObjects()
{
    Mutex::AutoLock lock(m_QueueMutex);
    return m_IntegrationAllowed && !m_ThreadLoadedQueue.empty() &&
           m_ThreadLoadedQueue.front().isReady.load(std::memory_order_acquire);
}

bool PersistentManager::IsObjectAvailable(int instanceID)
{
    Mutex::AutoLock lock(m_StreamMutex);
    {
        Mutex::AutoLock queueLock(m_QueueMutex);
        if (m_QueuedByInstanceID.count(instanceID) != 0 || m_BatchLoadedIDs.count(instanceID) != 0)
            return true;
    }
    SerializedObjectKey key;
    if (!m_Remapper->InstanceIDToKey(instanceID, key))
        return false;
    SerializedFile* file = GetStream(key.serializedFileIndex).serializedFile;
    if (file == nullptr || !file->HasLiveObject(key.localIdentifierInFile))
        return false;
    const ClassInfo* info = Object::FindClassInfo(file->ClassIDOfObject(key.localIdentifierInFile));
    return info != nullptr && !info->isAbstract && info->factory != nullptr;
}

Object* PersistentManager::LoadObjectIfNeeded(int instanceID)
{
    if (instanceID == 0)
        return nullptr;
    // A reference followed on the loading thread (an object of the batch
    // naming another, a load check naming what it found) sees the queued
    // object as the batch does. Integrating it here would make it live and
    // awake before the main thread's integration, out of reach of the
    // discard of a level refused as damaged.
    if (!IsMainThread())
        return LoadObjectByInstanceID(instanceID);
    Mutex::AutoLock lock(m_StreamMutex);
    // Reading an object that is already live would put a second object
    // under its ID.
    if (Object* live = InstanceIDToObjectIfLoaded(instanceID))
        return live;
    if (IsQueued(instanceID))
        return IntegrateThreadLoadedObject(instanceID);

    SerializedObjectKey key;
    if (!m_Remapper->InstanceIDToKey(instanceID, key))
        return nullptr;
    SerializedFile* file = GetStream(key.serializedFileIndex).serializedFile;
    if (file == nullptr)
        return nullptr;

    Object* object = nullptr;
    PushActiveFile(key.serializedFileIndex);
    file->ProduceAndReadObject(key.localIdentifierInFile, instanceID, kCreateObjectDefault, true, nullptr, object);
    SayReadDamage(*file);
    PopActiveFile();
    if (object != nullptr)
        AwakeObject(*object, kDidLoadFromDisk);
    return object;
}

void PersistentManager::ReserveQueueIndex(size_t count)
{
    Mutex::AutoLock lock(m_QueueMutex);
    // The index keeps a marker for every entry erased since it was last
    // rebuilt; an empty index drops them here, on the loading thread rather
    // than in a frame's integration, so look-ups of the batch stay short.
    if (m_QueuedByInstanceID.empty())
        m_QueuedByInstanceID.clear_no_resize();
    m_QueuedByInstanceID.resize(m_QueuedByInstanceID.size() + count);
}

PersistentManager::ThreadLoadedRecord* PersistentManager::AddThreadLoadedRecord(int instanceID)
{
    Mutex::AutoLock lock(m_QueueMutex);
    m_ThreadLoadedQueue.emplace_back(instanceID);
    ThreadLoadedQueue::iterator record = std::prev(m_ThreadLoadedQueue.end());
    m_QueuedByInstanceID[instanceID] = record;
    return &*record;
}

void PersistentManager::CompleteThreadLoad(ThreadLoadedRecord& record)
{
    if (record.loadedObject != nullptr)
        record.loadedObject->ThreadAwake();
    record.isReady.store(true, std::memory_order_release);
}

Object* PersistentManager::ReadThreadLoadedObject(SerializedFile& file, int localID, int instanceID, bool persistent)
{
    // The record is appended before reading so that references to this
    // object met while reading (from itself or from other objects of the
    // batch) resolve to it. The main thread never removes a record before it
    // is ready, so the record outlives this read.
    ThreadLoadedRecord* record = AddThreadLoadedRecord(instanceID);
    file.ProduceAndReadObject(localID, instanceID, kCreateObjectFromNonMainThread, persistent, nullptr,
                              record->loadedObject);
    SayReadDamage(file);
    CompleteThreadLoad(*record);
    return record->loadedObject;
}

Object* PersistentManager::LoadObjectByInstanceID(int instanceID)
{
    if (instanceID == 0)
        return nullptr;
    Mutex::AutoLock lock(m_StreamMutex);
    {
        Mutex::AutoLock queueLock(m_QueueMutex);
        QueuedIndex::iterator queued = m_QueuedByInstanceID.find(instanceID);
        if (queued != m_QueuedByInstanceID.end())
            return queued->second->loadedObject;
    }
    if (Object* live = InstanceIDToObjectIfLoadedLocked(instanceID))
        return live;

    SerializedObjectKey key;
    if (!m_Remapper->InstanceIDToKey(instanceID, key))
        return nullptr;
    SerializedFile* file = GetStream(key.serializedFileIndex).serializedFile;
    if (file == nullptr)
        return nullptr;

    bool persistent = !m_Remapper->IsInSceneBlock(instanceID);
    PushActiveFile(key.serializedFileIndex);
    {
        Mutex::AutoLock queueLock(m_QueueMutex);
        m_BatchLoadedIDs.insert(instanceID);
    }
    ++m_PulledObjectCount;
    Object* object = ReadThreadLoadedObject(*file, key.localIdentifierInFile, instanceID, persistent);
    PopActiveFile();
    return object;
}

void PersistentManager::ExcludeLoadedInstanceIDs(int* instanceIDs, size_t count, bool alsoInBatch)
{
    {
        Mutex::AutoLock queueLock(m_QueueMutex);
        for (size_t i = 0; i < count; ++i)
        {
            if (instanceIDs[i] != 0 && (m_QueuedByInstanceID.count(instanceIDs[i]) != 0 ||
                                        (alsoInBatch && m_BatchLoadedIDs.count(instanceIDs[i]) != 0)))
                instanceIDs[i] = 0;
        }
    }
    ObjectIDMapLock idMapLock;
    for (size_t i = 0; i < count; ++i)
    {
        // A whole level's IDs: the buckets of those ahead come in meanwhile.
        if (i + kIntegrationPrefetchDistance < count)
            PrefetchInstanceIDSlot(instanceIDs[i + kIntegrationPrefetchDistance]);
        if (instanceIDs[i] != 0 && InstanceIDToObjectIfLoaded(instanceIDs[i]) != nullptr)
            instanceIDs[i] = 0;
    }
}

void PersistentManager::LoadObjectsThreaded(const int* instanceIDs, int count)
{
    if (count <= 0 || instanceIDs == nullptr)
        return;
    Mutex::AutoLock lock(m_StreamMutex);
    std::vector<int> ids(instanceIDs, instanceIDs + count);
    // The whole list checked at once; each object again only once a
    // reference has pulled objects in (see LoadFileObjects).
    ExcludeLoadedInstanceIDs(ids.data(), ids.size(), true);
    ZeroRepeatedInstanceIDs(ids);
    const uint64_t pulledAtStart = m_PulledObjectCount;
    ReserveQueueIndex(ids.size());

    for (int instanceID : ids)
    {
        if (instanceID == 0)
            continue;
        // An earlier object of the list may have pulled this one in already.
        if (m_PulledObjectCount != pulledAtStart &&
            (IsInBatch(instanceID) || IsQueued(instanceID) || FindLoadedObject(instanceID) != nullptr))
            continue;
        SerializedObjectKey key;
        if (!m_Remapper->InstanceIDToKey(instanceID, key))
            continue;
        SerializedFile* file = GetStream(key.serializedFileIndex).serializedFile;
        if (file == nullptr)
            continue;
        PushActiveFile(key.serializedFileIndex);
        ReadThreadLoadedObject(*file, key.localIdentifierInFile, instanceID, true);
        PopActiveFile();
    }

    Mutex::AutoLock queueLock(m_QueueMutex);
    m_BatchLoadedIDs.clear();
}

int PersistentManager::LoadFileObjects(const std::string& path, const int32_t* localIDs, int count,
                                       std::vector<int>& outInstanceIDs, bool sceneBlock,
                                       std::vector<Object*>* outReadObjects)
{
    Mutex::AutoLock lock(m_StreamMutex);
    outInstanceIDs.clear();
    if (outReadObjects != nullptr)
        outReadObjects->clear();
    int fileIndex = FileIndexForPath(path, true);
    SerializedFile* file = GetStream(fileIndex).serializedFile;
    if (file == nullptr)
        return 1;

    std::vector<int32_t> allIDs;
    if (count == -1)
    {
        file->CollectObjectIDs(allIDs);
        localIDs = allIDs.data();
        count = int(allIDs.size());
    }
    if (count < 0 || (count > 0 && localIDs == nullptr))
        count = 0;
    outInstanceIDs.assign(size_t(count), 0);
    if (outReadObjects != nullptr)
        outReadObjects->assign(size_t(count), nullptr);

    if (sceneBlock)
    {
        int32_t largest = 0;
        for (int j = 0; j < count; ++j)
            largest = std::max(largest, localIDs[j]);
        if (!m_Remapper->OpenSceneBlock(fileIndex, largest))
            return 1;
        for (int j = 0; j < count; ++j)
            outInstanceIDs[j] = m_Remapper->GetOrCreateInstanceID(SerializedObjectKey(fileIndex, localIDs[j]));
    }
    else
    {
        for (int j = 0; j < count; ++j)
            outInstanceIDs[j] = m_Remapper->GetOrCreateInstanceID(SerializedObjectKey(fileIndex, localIDs[j]));
        ExcludeLoadedInstanceIDs(outInstanceIDs.data(), outInstanceIDs.size());
    }

    // One look at the queue, the batch and the instance-ID map for the whole
    // list, instead of a locked look-up of each per object: while nothing is
    // pulled in by a reference (which reads another object into the queue),
    // what this loop itself reads is all that changes. A scene block's IDs
    // were just taken above every ID handed out so far: none of them can be
    // queued, read in this batch or live, so the look is skipped unless a
    // local ID outside the block (a damaged file's) took an older ID.
    std::vector<int> unread(outInstanceIDs);
    bool allInSceneBlock = sceneBlock;
    for (size_t j = 0; allInSceneBlock && j < unread.size(); ++j)
        allInSceneBlock = m_Remapper->IsInSceneBlock(unread[j]);
    if (!allInSceneBlock)
        ExcludeLoadedInstanceIDs(unread.data(), unread.size(), true);
    ZeroRepeatedInstanceIDs(unread);
    const uint64_t pulledAtStart = m_PulledObjectCount;
    ReserveQueueIndex(unread.size());

    PushActiveFile(fileIndex);
    ScopedLoadStep timed(kLoadStepProduce);
    for (int j = 0; j < count; ++j)
    {
        int instanceID = unread[size_t(j)];
        // Zero, already read in this batch, or pulled in by a reference of
        // an earlier object of this file: the object, if any, is the one
        // queued before.
        if (instanceID == 0 ||
            (m_PulledObjectCount != pulledAtStart &&
             (IsInBatch(instanceID) || IsQueued(instanceID) || FindLoadedObject(instanceID) != nullptr)))
        {
            if (outReadObjects != nullptr)
                (*outReadObjects)[size_t(j)] = FindQueuedObject(outInstanceIDs[size_t(j)]);
            continue;
        }
        bool persistent = !m_Remapper->IsInSceneBlock(instanceID);
        Object* object = ReadThreadLoadedObject(*file, localIDs[j], instanceID, persistent);
        if (outReadObjects != nullptr)
            (*outReadObjects)[size_t(j)] = object;
    }
    PopActiveFile();

    {
        Mutex::AutoLock queueLock(m_QueueMutex);
        m_BatchLoadedIDs.clear();
    }
    if (sceneBlock)
        m_Remapper->CloseSceneBlock();
    return 0;
}

// ---------------------------------------------------------------------------
// Integration on the main thread

Object* PersistentManager::TakeRecord(ThreadLoadedQueue::iterator record)
{
    Object* object = record->loadedObject;
    m_QueuedByInstanceID.erase(record->instanceID);
    m_ThreadLoadedQueue.erase(record);
    if (object != nullptr)
    {
        ObjectIDMapLock idMapLock;
        Object::AddToIDMapUnlocked(object);
    }
    return object;
}

Object* PersistentManager::IntegrateThreadLoadedObject(int instanceID)
{
    m_QueueMutex.Lock();
    QueuedIndex::iterator found = m_QueuedByInstanceID.find(instanceID);
    if (found == m_QueuedByInstanceID.end())
    {
        m_QueueMutex.Unlock();
        return nullptr;
    }
    if (!found->second->isReady.load(std::memory_order_acquire))
    {
        m_QueueMutex.Unlock();
        ErrorString("Internal thread activation error. Activating object that has not been fully thread loaded.");
        return nullptr;
    }
    Object* object = TakeRecord(found->second);
    m_QueueMutex.Unlock();
    if (object != nullptr)
        AwakeObject(*object, kDidLoadThreaded);
    return object;
}

void PersistentManager::IntegrateThreadLoadedObjects()
{
    AwakeFromLoadQueue awakeQueue;
    {
        ScopedLoadStep timed(kLoadStepIntegrate);
        Mutex::AutoLock queueLock(m_QueueMutex);
        ObjectIDMapLock idMapLock;
        awakeQueue.Reserve(m_ThreadLoadedQueue.size());
        // A record that is not ready is still being written by the loading
        // thread; it and the records after it wait for a later integration.
        ThreadLoadedQueue::iterator firstNotReady = m_ThreadLoadedQueue.begin();
        while (firstNotReady != m_ThreadLoadedQueue.end() && firstNotReady->isReady.load(std::memory_order_acquire))
            ++firstNotReady;
        if (firstNotReady == m_ThreadLoadedQueue.end())
        {
            // The whole queue: entered in queue order as one record at a
            // time would be, then dropped at once with its index. The map's
            // buckets and the objects of the records a few places ahead are
            // fetched while this one is entered.
            ReserveInstanceIDMapFor(m_ThreadLoadedQueue.size());
            ThreadLoadedQueue::iterator ahead = m_ThreadLoadedQueue.begin();
            for (int i = 0; i < kIntegrationPrefetchDistance && ahead != m_ThreadLoadedQueue.end(); ++i)
                ++ahead;
            for (ThreadLoadedRecord& record : m_ThreadLoadedQueue)
            {
                if (ahead != m_ThreadLoadedQueue.end())
                {
                    PrefetchInstanceIDSlot(ahead->instanceID);
                    PrefetchObject(ahead->loadedObject);
                    ++ahead;
                }
                if (record.loadedObject != nullptr)
                    Object::AddToIDMapUnlocked(record.loadedObject);
                awakeQueue.Add(record.loadedObject);
            }
            m_ThreadLoadedQueue.clear();
            m_QueuedByInstanceID.clear_no_resize();
        }
        else
        {
            while (m_ThreadLoadedQueue.begin() != firstNotReady)
                awakeQueue.Add(TakeRecord(m_ThreadLoadedQueue.begin()));
        }
    }
    // Activation runs without the queue lock: a hook that loads a reference
    // takes the stream lock, which must never be taken under the queue lock.
    ScopedLoadStep timed(kLoadStepAwake);
    awakeQueue.AwakeAll(kDidLoadThreaded);
    m_IntegratedSignal.Signal();
}

void PersistentManager::DiscardThreadLoadedObjects(const std::vector<int>& instanceIDs)
{
    std::vector<Object*> discarded;
    {
        Mutex::AutoLock queueLock(m_QueueMutex);
        discarded.reserve(instanceIDs.size());
        for (int instanceID : instanceIDs)
        {
            if (instanceID == 0 || instanceID == kEmptyQueuedID || instanceID == kDeletedQueuedID)
                continue;
            QueuedIndex::iterator found = m_QueuedByInstanceID.find(instanceID);
            if (found == m_QueuedByInstanceID.end() || !found->second->isReady.load(std::memory_order_acquire))
                continue;
            discarded.push_back(found->second->loadedObject);
            m_ThreadLoadedQueue.erase(found->second);
            m_QueuedByInstanceID.erase(found);
        }
        // Objects of the file that a reference followed on the loading
        // thread pulled in beside the list were read as scene objects too:
        // no other file's object is read so.
        for (ThreadLoadedQueue::iterator record = m_ThreadLoadedQueue.begin(); record != m_ThreadLoadedQueue.end();)
        {
            ThreadLoadedQueue::iterator next = std::next(record);
            if (record->loadedObject != nullptr && !record->loadedObject->IsPersistent() &&
                record->isReady.load(std::memory_order_acquire))
            {
                discarded.push_back(record->loadedObject);
                m_QueuedByInstanceID.erase(record->instanceID);
                m_ThreadLoadedQueue.erase(record);
            }
            record = next;
        }
    }
    // None of them is in the instance-ID map, so what their destructors look
    // up of each other reads as gone: no link between them is followed.
    for (Object* object : discarded)
        DeleteObject(object);
}

void PersistentManager::IntegrateWithTimeBudget(float budgetSeconds)
{
    if (!m_QueueMutex.TryLock())
        return;
    if (!m_IntegrationAllowed || m_ThreadLoadedQueue.empty())
    {
        m_QueueMutex.Unlock();
        return;
    }
    double start = SecondsSinceStartup();
    for (;;)
    {
        ThreadLoadedRecord& front = m_ThreadLoadedQueue.front();
        if (!front.isReady.load(std::memory_order_acquire))
        {
            ErrorString("Stalling Integration because ThreadAwake for object is not completed");
            break;
        }
        Object* object = TakeRecord(m_ThreadLoadedQueue.begin());
        m_QueueMutex.Unlock();
        if (object != nullptr)
            AwakeObject(*object, kDidLoadThreaded);
        if (!m_QueueMutex.TryLock())
        {
            m_IntegratedSignal.Signal();
            return;
        }
        // The loading thread may have seen the queue empty while the last
        // object woke, stopped waiting and queued its next file's objects
        // (a level's, which a failed check may yet discard): those wait for
        // that file's own integration.
        if (!m_IntegrationAllowed || m_ThreadLoadedQueue.empty() ||
            SecondsSinceStartup() - start > double(budgetSeconds))
            break;
    }
    const bool emptied = m_ThreadLoadedQueue.empty();
    m_QueueMutex.Unlock();
    if (emptied)
        m_IntegratedSignal.Signal();
}

void PersistentManager::WaitUntilIntegrated()
{
    {
        Mutex::AutoLock lock(m_QueueMutex);
        m_IntegrationAllowed = true;
    }
    for (;;)
    {
        {
            Mutex::AutoLock lock(m_QueueMutex);
            if (m_ThreadLoadedQueue.empty())
                break;
        }
        m_IntegratedSignal.WaitForSignal(kIntegrationWaitSeconds);
    }
    Mutex::AutoLock lock(m_QueueMutex);
    m_IntegrationAllowed = false;
}

// ---------------------------------------------------------------------------
// Rereading, detaching

bool PersistentManager::RereadObjectFromFile(Object& object)
{
    Mutex::AutoLock lock(m_StreamMutex);
    SerializedObjectKey key;
    if (!m_Remapper->InstanceIDToKey(object.GetInstanceID(), key))
    {
        ErrorString("Trying to reload asset from disk that is not stored on disk");
        return false;
    }
    SerializedFile* file = GetStream(key.serializedFileIndex).serializedFile;
    if (file == nullptr)
    {
        ErrorString("Trying to reload asset but can't find object on disk");
        return false;
    }
    Object* target = &object;
    PushActiveFile(key.serializedFileIndex);
    file->ProduceAndReadObject(key.localIdentifierInFile, object.GetInstanceID(), kCreateObjectDefault, true, nullptr,
                               target);
    SayReadDamage(*file);
    PopActiveFile();
    AwakeObject(object, kDidLoadFromDisk);
    return true;
}

void PersistentManager::DestroyObjectInFile(int instanceID)
{
    Mutex::AutoLock lock(m_StreamMutex);
    SerializedObjectKey key;
    if (!m_Remapper->InstanceIDToKey(instanceID, key))
        return;
    SerializedFile* file = GetStream(key.serializedFileIndex).serializedFile;
    if (file != nullptr)
        file->MarkObjectDestroyed(key.localIdentifierInFile);
}

void PersistentManager::DetachObjectFromFile(int instanceID, bool markDestroyed)
{
    Object* object = FindLoadedObject(instanceID);
    if (object != nullptr && !object->IsPersistent())
        return;
    Mutex::AutoLock lock(m_StreamMutex);
    if (markDestroyed)
        DestroyObjectInFile(instanceID);
    m_Remapper->Remove(instanceID);
    if (object != nullptr)
        object->SetIsPersistent(false);
}
