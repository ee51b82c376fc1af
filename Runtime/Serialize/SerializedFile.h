#pragma once
// SerializedFile: the reader of one serialized object file. It validates the
// header and the metadata block at the end of the file, keeps the object
// table and the external references, and produces and reads single objects
// on the persistent manager's request. Files are never read whole: the
// metadata is read once at opening and each object's bytes on demand through
// the file's byte store.
//
// A SerializedFile has no lock of its own; every call comes under the
// persistent manager's stream lock.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/BaseObject.h"

class CacheBase;
class ResourceImage;

// One entry of the object table, keyed and sorted by localID.
struct SerializedObjectInfo
{
    int32_t localID = 0;
    int32_t byteStart = 0;  // from the start of the file (not of the store)
    int32_t byteSize = 0;
    int32_t typeID = 0;     // kept, not used by the reader
    int16_t classID = 0;
    uint16_t isDestroyed = 0;
};

// Another file that references stored with m_FileID n (counting from 1) point into.
struct SerializedExternalRef
{
    std::string pathName;
    int32_t type = 0;
    uint32_t guid[4] = {0, 0, 0, 0};
    std::string secondPath;
};

// The format this reader writes against and accepts without a version check.
enum
{
    kCurrentSerializeVersion = 8,
    kSerializedFileTargetPlatform = 9,
};
#define kSerializedFileEngineVersion "3.3.0f4"

// Store geometry the persistent manager uses for files on disk.
enum
{
    kSerializedFileCacheBlockSize = 16384,
};

class SerializedFile
{
public:
    // Slots of the resource images handed to OpenFromFile (not owned).
    enum ResourceImageSlot
    {
        kGPUResourceImage = 0,
        kResourceImage = 1,
        kStreamingResourceImage = 2,
        kResourceImageCount = 3,
    };

    SerializedFile();
    // Deletes the store; the resource images stay with their owner.
    ~SerializedFile();

    SerializedFile(const SerializedFile&) = delete;
    SerializedFile& operator=(const SerializedFile&) = delete;

    // Opens a file on disk through a block cache of blockSize-byte blocks
    // keeping cacheBlockCount of them. False when the header or metadata is
    // refused; a refused file keeps no store and no table, and the only
    // valid operation left is deletion.
    bool OpenFromFile(const std::string& path, ResourceImage* gpuImage, ResourceImage* mainImage,
                      ResourceImage* streamingImage, int blockSize, int cacheBlockCount, int options);
    // Opens a file held in memory blocks of 102400 bytes (not owned; they must
    // outlive the reader). The file starts at baseOffset within the blocks and
    // ends at storeSize.
    bool OpenFromMemory(uint8_t** blocks, size_t storeSize, uint32_t baseOffset, int options);

    // After a refused open: which check failed ("the header fails its
    // check"; the metadata, the object table, the engine version), for the
    // caller's error.
    const char* GetFailedCheck() const { return m_FailedCheck; }

    // Creates (when the slot is null) and reads the object stored under
    // localID. Nothing happens for an unknown or destroyed entry; an
    // unregistered class leaves the slot null. didConvert, when given, is set
    // to false. An object whose data does not fit its class (a refused
    // element count, a read outside its bytes) marks the file damaged.
    void ProduceAndReadObject(int32_t localID, int instanceID, ObjectCreationMode mode, bool persistent,
                              bool* didConvert, Object*& object);

    // Appends, in table order, the local IDs of live entries whose class has a factory.
    void CollectObjectIDs(std::vector<int32_t>& localIDs) const;
    // Local ID of the last table entry, 0 for an empty table.
    int32_t HighestLocalID() const;
    bool HasLiveObject(int32_t localID) const;
    // Class ID of an existing entry, -1 when there is none.
    int16_t ClassIDOfObject(int32_t localID) const;
    // True when an existing entry was marked; otherwise a destroyed entry is
    // inserted at its sorted place and the result is false.
    bool MarkObjectDestroyed(int32_t localID);
    void AddExternalRef(const SerializedExternalRef& reference);

    int GetVersion() const { return m_Version; }
    int GetOptions() const { return m_Options; }
    uint32_t GetBaseOffset() const { return m_BaseOffset; }
    const std::string& GetEngineVersion() const { return m_EngineVersion; }
    const std::string& GetUserString() const { return m_UserString; }
    int GetTargetPlatform() const { return m_TargetPlatform; }
    bool IsSwapped() const { return m_IsSwapped; }
    bool IsModified() const { return m_IsModified; }
    bool IsMemoryStream() const { return m_IsMemoryStream; }
    bool IsExplicitlyOpened() const { return m_IsExplicitlyOpened; }
    void SetExplicitlyOpened(bool opened) { m_IsExplicitlyOpened = opened; }
    // Bytes that came from a download (a bundle's memory blocks or a cache
    // entry's files): its references may only reach known files.
    bool IsFromDownload() const { return m_IsMemoryStream || m_IsFromDownload; }
    void SetFromDownload(bool fromDownload) { m_IsFromDownload = fromDownload; }
    const std::vector<SerializedExternalRef>& GetExternalRefs() const { return m_ExternalRefs; }
    const std::vector<SerializedObjectInfo>& GetObjectTable() const { return m_Objects; }
    // The entry of localID, or null.
    const SerializedObjectInfo* FindObjectInfo(int32_t localID) const;
    // Null before opening and after a refused open.
    CacheBase* GetStore() const { return m_Store; }

    // The first object read so far whose data did not fit its class: false
    // while there is none. A file is read by one thread at a time, but the
    // damage may be asked for from another.
    bool FindReadDamage(int32_t& localID, std::string& check) const;
    // True once for a damaged file, for the one who says it: the damage is
    // named in one line, whoever meets it first and however many objects
    // read off their bytes.
    bool TakeReadDamageToSay();

private:
    bool FinishOpen(int options);
    // Notes the failed check and refuses the open.
    bool Refuse(const char* check);
    void NoteReadDamage(int32_t localID, const char* check);
    bool ParseHeader();
    bool ParseMetadata(const uint8_t* metadata, uint32_t metadataSize, uint32_t metadataStart);
    std::vector<SerializedObjectInfo>::iterator LowerBound(int32_t localID);
    std::vector<SerializedObjectInfo>::const_iterator LowerBound(int32_t localID) const;

    int32_t m_Version;
    uint32_t m_BaseOffset;
    std::string m_EngineVersion;
    std::string m_UserString;
    std::vector<SerializedObjectInfo> m_Objects;
    // Where the last look-up by local ID ended: objects are mostly read in
    // the table's order, so the next one is usually the entry after it. Only
    // a hint, checked against the table before it is used.
    mutable std::atomic<size_t> m_LastFoundIndex;
    bool m_IsSwapped;
    bool m_IsModified;
    bool m_IsMemoryStream;
    bool m_IsExplicitlyOpened;
    bool m_IsFromDownload;
    int m_Options;
    int32_t m_TargetPlatform;
    std::vector<SerializedExternalRef> m_ExternalRefs;
    CacheBase* m_Store;
    ResourceImage* m_ResourceImages[kResourceImageCount];
    const char* m_FailedCheck;
    mutable std::mutex m_DamageMutex;
    int32_t m_DamagedLocalID;
    const char* m_DamageCheck;
    bool m_DamageSaid = false;
};
