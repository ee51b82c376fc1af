#pragma once
// PersistentManager: what the engine knows about serialized object files at
// run time. It owns the open files (by file index), maps each file's external
// references to other files, and through its Remapper says which instance ID
// stands for which stored object. A persistent reference to an object that is
// not in memory ends here: the ID becomes (file, local ID), the file opens on
// demand and the object is read, either at once on the main thread or on the
// loading thread, from where it is handed to the main thread for entry into
// the instance-ID map and activation.
//
// How a path becomes a file index is left to the one subclass,
// PathNamePersistentManager.
//
// Locks: streamMutex guards the files, both file-ID tables, the remapper and
// the active-file stack (one thread reads files at a time); queueMutex guards
// the thread-loaded queue, the batch set and the integration flag;
// explicitStreamsMutex guards the set of explicitly opened paths. Orders:
// stream then queue, stream then explicit streams, stream then the ID-map
// lock (see ObjectIDMapLock), queue then the ID-map lock. No code here takes
// the stream lock while holding the queue lock or the ID-map lock.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <list>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <sparsehash/dense_hash_map>

#include "Runtime/BaseClasses/PersistentObjectProvider.h"
#include "Runtime/Serialize/Remapper.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/Semaphore.h"
#include "Runtime/Utilities/MemoryPool.h"

class Object;
class ResourceImage;

// While one lives on a thread, an object of the file at path (as the
// persistent manager names it: "mainData", a level's path) that reads off
// its bytes is the caller's to name: the level loader and start-up say, in
// their one line, what the damage means for the level or the game. Any
// other read names a damaged file itself, once.
class ReadDamageSaidByCaller
{
public:
    explicit ReadDamageSaidByCaller(const std::string& path);
    ~ReadDamageSaidByCaller();
    ReadDamageSaidByCaller(const ReadDamageSaidByCaller&) = delete;
    ReadDamageSaidByCaller& operator=(const ReadDamageSaidByCaller&) = delete;

    static bool IsClaimed(const std::string& path);
};

class PersistentManager : public PersistentObjectProvider
{
public:
    // One file index's file: null while closed. The resource images beside a
    // file on disk belong to the entry and go with the file.
    struct StreamEntry
    {
        SerializedFile* serializedFile = nullptr;
        ResourceImage* resourceImages[SerializedFile::kResourceImageCount] = {nullptr, nullptr, nullptr};
        // The check the file failed at its last refused open; null otherwise.
        const char* failedCheck = nullptr;
    };

    explicit PersistentManager(int cacheBlockCount);
    ~PersistentManager() override;

    PersistentManager(const PersistentManager&) = delete;
    PersistentManager& operator=(const PersistentManager&) = delete;

    // Naming of files, given by the subclass. All are called under streamMutex.
    virtual int FileIndexForReference(const SerializedExternalRef& reference, bool create) = 0;
    // -1 when the path is unknown and create is false.
    virtual int FileIndexForPath(const std::string& path, bool create) = 0;
    virtual std::string PathForFileIndex(int fileIndex) = 0;
    virtual SerializedExternalRef ReferenceForFileIndex(int fileIndex) = 0;

    // streamMutex, for callers that chain several calls.
    void Lock() override;
    void Unlock() override;

    int InstanceIDForPathAndLocalID(const std::string& path, int localID);
    // -1 when the file cannot be opened or holds no live object there.
    int ClassIDForPathAndLocalID(const std::string& path, int localID);
    // Empty when the ID belongs to no file.
    std::string PathForInstanceID(int instanceID);
    void CollectInstanceIDsOfFile(const std::string& path, std::set<int>& instanceIDs);
    // Forgets every instance ID of the file (its objects in memory stay, as
    // objects of no file); false when the path has no file index.
    bool RemoveFileFromRemapper(const std::string& path);

    // PersistentObjectProvider.
    bool IsObjectAvailable(int instanceID) override;
    // Main thread: reads the object at once (activation mode 1), or
    // integrates it when the loading thread already read it. Off the main
    // thread it is LoadObjectByInstanceID: nothing is integrated there.
    Object* LoadObjectIfNeeded(int instanceID) override;
    // Loading thread: reads one object into the thread-loaded queue.
    Object* LoadObjectByInstanceID(int instanceID) override;
    void DetachObjectFromFile(int instanceID, bool markDestroyed) override;
    // For the file being read or written (the top of the active-file stack);
    // false when no file is active.
    bool FileLocalReferenceToInstanceID(const FileLocalReference& reference, int& instanceID) override;
    bool InstanceIDToFileLocalReference(int instanceID, FileLocalReference& reference) override;

    // Loading thread: reads the listed objects that are neither queued nor in memory.
    void LoadObjectsThreaded(const int* instanceIDs, int count);
    // Loading thread: reads objects of one file by local ID; count -1 reads
    // every live object of a registered class. outInstanceIDs gets the ID of
    // each position, 0 where the object was already queued or in memory. A
    // scene file takes one block of IDs and is never reloaded from its file.
    // outReadObjects, when given, gets the queued object of each position as
    // the read leaves it, not yet live: null where none is queued. 1 when the
    // file cannot be opened, else 0.
    int LoadFileObjects(const std::string& path, const int32_t* localIDs, int count,
                        std::vector<int>& outInstanceIDs, bool sceneBlock,
                        std::vector<Object*>* outReadObjects = nullptr);

    // Main thread: enters every ready queued object in the instance-ID map and
    // activates them in class order (mode 3).
    void IntegrateThreadLoadedObjects();
    // Main thread, once the loading thread has finished with them: deletes
    // the queued objects of instanceIDs, and every queued scene object,
    // without making them live (the read objects of a damaged file, whose
    // links cannot be trusted).
    void DiscardThreadLoadedObjects(const std::vector<int>& instanceIDs);
    // Main thread, once a frame: integrates queued objects one by one while
    // the loading thread waits in WaitUntilIntegrated, within the budget.
    void IntegrateWithTimeBudget(float budgetSeconds);
    // Loading thread: allows time-budgeted integration and waits until the
    // queue is empty.
    void WaitUntilIntegrated();
    bool HasThreadLoadedObjects();
    // Whether `IntegrateWithTimeBudget` would integrate an object now: one
    // is ready and the loading thread allows integration.
    bool CanIntegrateThreadLoadedObjects();

    // Reads a live object's data again from its file (activation mode 1).
    bool RereadObjectFromFile(Object& object);
    // Marks the object's entry destroyed in its file (caller holds the lock).
    void DestroyObjectInFile(int instanceID);

    // During a read: a local reference of the active file -> instance ID (0 for null).
    int InstanceIDForLocalReference(const FileLocalReference& reference);
    // During a write: instance ID -> local reference in the active file,
    // adding an external reference to it when needed; (0, 0) for none.
    FileLocalReference LocalReferenceForInstanceID(int instanceID);
    // The file whose objects are being read or written (caller holds the lock).
    void PushActiveFile(int fileIndex);
    void PopActiveFile();

    // The entry of a file index, opening the file on demand (caller holds the lock).
    StreamEntry& GetStream(int fileIndex);
    SerializedFile* SerializedFileForPath(const std::string& path);
    // Why the file of path cannot be opened ("the header fails its check",
    // "the file cannot be found"); null when it is open or opens now.
    const char* FailedCheckForPath(const std::string& path);
    bool IsFileOpen(const std::string& path);

    // A serialized file held in memory blocks (a decompressed bundle),
    // registered under path; it ends at endOffset within the blocks.
    bool OpenStreamFromMemory(const std::string& path, uint8_t** blocks, uint32_t baseOffset, size_t endOffset);
    // The file at realPath registered under path; fromDownload marks a file
    // of the download cache, whose references may only reach known files.
    bool OpenStreamFromFile(const std::string& path, const std::string& realPath, bool fromDownload = false);
    bool IsStreamLoaded(const std::string& path);
    // Closes the file; its instance IDs stay, so it reopens when needed again.
    void CloseStream(const std::string& path);
    // Closes every open file that is neither in memory nor explicitly opened.
    void UnloadUnusedStreams();

    // Adds a virtual -> real path mapping (an existing one is kept); an
    // empty real path removes the mapping. Called during start-up only.
    void AddPathRemap(const std::string& virtualPath, const std::string& realPath);
    // The real file path of a path: its remap, else the path resolved
    // against the data folder.
    std::string RemapPath(const std::string& path) const;

    // Once the global managers are loaded: later file objects get IDs of at
    // least 10002 and later run-time objects IDs of at most -10002.
    void RaiseHighestInstanceID();

    int GetCacheBlockCount() const { return m_CacheBlockCount; }
    // Number of file indices (open or closed).
    size_t GetStreamCount();
    int GetOpenFileCount();
    int GetHighestInstanceID();

    enum
    {
        kRaisedHighestInstanceID = 10000,
    };

protected:
    // The subclass calls this for every new file index.
    void AddStreamSlot();

private:
    // After a read of the file's objects: its damage, the first time it is
    // met outside a ReadDamageSaidByCaller of its path, in one line.
    void SayReadDamage(SerializedFile& file);

    struct ThreadLoadedRecord
    {
        explicit ThreadLoadedRecord(int id) : instanceID(id), loadedObject(nullptr), isReady(false) {}
        int instanceID;
        Object* loadedObject;
        // Written by the loading thread once ThreadAwake has finished; the
        // main thread takes the object only after seeing it set.
        std::atomic<bool> isReady;
    };
    typedef std::list<ThreadLoadedRecord, MemoryPoolAllocator<ThreadLoadedRecord>> ThreadLoadedQueue;
    // Instance IDs step by two and a batch's are consecutive. Each run of 64
    // IDs lands in one window of consecutive buckets (so a batch fills the
    // index front to back instead of missing the cache on every entry); the
    // windows themselves are scattered so that clusters from different files
    // do not crowd one probe sequence.
    struct QueuedIDHash
    {
        size_t operator()(int instanceID) const
        {
            const uint32_t id = uint32_t(instanceID) >> 1;
            uint32_t window = id >> 6;
            window = ((window >> 16) ^ window) * 0x45d9f3bu;
            window = ((window >> 16) ^ window) * 0x45d9f3bu;
            window = (window >> 16) ^ window;
            return (size_t(window) << 6) | (id & 63u);
        }
    };
    // Open-addressed, so that queueing an object allocates nothing of its own.
    typedef google::dense_hash_map<int, ThreadLoadedQueue::iterator, QueuedIDHash> QueuedIndex;

    void CloseStreamEntry(int fileIndex);
    void BuildFileIDTables(int fileIndex);
    void CloseStreamReplacedByExplicitOpen(int fileIndex, const std::string& path);
    bool OpenExplicitStream(int fileIndex, const std::string& path, SerializedFile* file);
    int ActiveFileIndex() const;
    // InstanceIDForLocalReference for a caller that holds the stream lock:
    // every reference a read meets comes through here.
    int InstanceIDForLocalReferenceLocked(const FileLocalReference& reference);

    // Loading-thread reading of one object of the active file into a new record.
    Object* ReadThreadLoadedObject(SerializedFile& file, int localID, int instanceID, bool persistent);
    ThreadLoadedRecord* AddThreadLoadedRecord(int instanceID);
    // Room in the queue's index for count more objects, grown once for a batch.
    void ReserveQueueIndex(size_t count);
    void CompleteThreadLoad(ThreadLoadedRecord& record);
    bool IsQueued(int instanceID);
    // The queued record's object of instanceID, or null.
    Object* FindQueuedObject(int instanceID);
    bool IsInBatch(int instanceID);
    // Clears (sets to 0) the IDs that are queued or in the instance-ID map
    // (and, with alsoInBatch, those read in the current batch), under one
    // acquisition of each lock.
    void ExcludeLoadedInstanceIDs(int* instanceIDs, size_t count, bool alsoInBatch = false);
    // Under queueMutex: integrates the ready record of instanceID alone.
    Object* IntegrateThreadLoadedObject(int instanceID);
    // Under queueMutex: removes the record and enters its object in the ID map.
    Object* TakeRecord(ThreadLoadedQueue::iterator record);

    std::deque<StreamEntry> m_Streams;
    std::deque<std::map<int, int>> m_GlobalToLocalFileIDs;
    std::deque<std::map<int, int>> m_LocalToGlobalFileIDs;
    Remapper* m_Remapper;
    std::vector<std::pair<std::string, std::string>> m_PathRemaps;
    int m_CacheBlockCount;
    std::deque<int> m_ActiveFileStack;
    std::set<std::string> m_ExplicitStreams;

    Mutex m_StreamMutex;
    Mutex m_QueueMutex;
    Mutex m_ExplicitStreamsMutex;

    MemoryPool m_QueuePool;
    bool m_IntegrationAllowed;
    // Signalled after each main-thread integration, so the loading thread's
    // wait for an empty queue ends then rather than on its next check.
    Semaphore m_IntegratedSignal;
    ThreadLoadedQueue m_ThreadLoadedQueue;
    QueuedIndex m_QueuedByInstanceID;
    std::set<int> m_BatchLoadedIDs;
    // Objects read on request of a reference (LoadObjectByInstanceID), under
    // streamMutex: a batch read that sees it change checks each later object again.
    uint64_t m_PulledObjectCount = 0;
};

// The single instance; null before start-up and after destruction.
PersistentManager* PersistentManagerInstance();
