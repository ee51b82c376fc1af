#pragma once
// The download cache: named caches below the cache root, one folder per
// bundle version inside each, "__info" files that keep the account across
// runs, and a worker thread per cache that measures its folder.

#include <atomic>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/Thread.h"

// The longest expiration delay a cache accepts (150 days, in seconds).
const int kMaxCacheExpirationDelay = 12960000;
// The largest file a cache entry holds: one download's bytes, which a
// script's byte array holds (an entry's size is an int, too).
const uint64_t kMaxCachedFileBytes = 0x7fffffff;

struct CacheEntry
{
    std::string path;
    int size;
    int version;
    int time; // last use, seconds since 1970

    bool operator<(const CacheEntry& other) const { return time < other.time; }
};

class Cache
{
public:
    Cache();
    ~Cache(); // stops and joins the worker

    Cache(const Cache&) = delete;
    Cache& operator=(const Cache&) = delete;

    // Reads the cache's "__info" and, when the account may be stale or force
    // is set, starts measuring the folder on the worker thread. Refuses a
    // name that is not a plain folder name.
    bool Open(const std::string& name, bool force);
    void AddEntry(const std::string& folder, int64_t size);
    // Deletes the oldest unlocked entries until bytes fit; true when they do.
    bool FreeSpace(int64_t bytes);
    bool WriteInfo(bool updateExpiration);
    void SetExpirationDelay(int seconds);
    bool Clean();

    // The cache's folder joined with subPath (empty on a refused sub-path).
    std::string GetFolder(const std::string& subPath, bool create) const;

    const std::string& GetName() const { return m_Name; }
    int GetExpirationTime() const { return m_ExpirationTime; }
    int GetExpirationDelay() const { return m_ExpirationDelay; }
    int64_t GetBytesUsed();
    int64_t GetBytesAllowed() const { return m_BytesAllowed; }
    int64_t GetBytesFree();
    // The size limit; nothing in the player sets it.
    void SetBytesAllowed(int64_t bytes) { m_BytesAllowed = bytes; }
    bool IsReady() const { return m_Ready.load(); }
    std::vector<CacheEntry> GetEntries();
    // Waits until the worker has finished measuring.
    void WaitUntilReady();

private:
    static void* MeasureFolder(void* cache);
    bool ReadInfo(int& expirationTime, int& oldestTime) const;

    std::string m_Name;
    int m_ExpirationTime;
    int64_t m_BytesUsed;
    int64_t m_BytesAllowed;
    int m_ExpirationDelay;
    mutable Mutex m_Mutex;
    Thread m_Worker;
    std::atomic<bool> m_Ready;
    std::multiset<CacheEntry> m_Entries;
};

class CachingManager
{
public:
    CachingManager();
    ~CachingManager();

    // The caches found below the cache root, built on the first call.
    const std::vector<Cache*>& GetIndex();
    // Forgets the index (the caches' folders stay on disk).
    void ResetIndex();

    Cache* GetCurrentCache() const { return m_CurrentCache; }
    // Nothing in the player sets one; tests hand in theirs (not owned).
    void SetCurrentCache(Cache* cache) { m_CurrentCache = cache; }
    bool GetEnabled() const { return m_Enabled; }
    void SetEnabled(bool enabled) { m_Enabled = enabled; }

private:
    Cache* m_CurrentCache; // nothing in the player creates one
    std::vector<Cache*> m_Index;
    bool m_IndexBuilt;
    bool m_Enabled;
};

CachingManager& CachingManagerInstance();

// The shell hands over the cache root ("Nivex" in the persistent data folder).
void SetCacheRoot(const std::string& root);
const std::string& GetCacheRoot();
// The root joined with subPath; with create the folders are made and an
// empty path answers a failure. A sub-path that is absolute or has an empty,
// "." or ".." component is refused (empty answer).
std::string GetCachePath(const std::string& subPath, bool create);

// A file or folder name read from downloaded or stored data that may be used
// inside a cache folder: not empty, no "/", "\" or NUL, not starting with ".".
bool IsSafeCacheFileName(const std::string& name);

// An entry's "__info": the marker -1, the time written, the file count and
// the names. Reading refuses a malformed file or an unsafe name.
bool ReadEntryInfo(const std::string& entryFolder, int& time, std::vector<std::string>& fileNames);
size_t WriteEntryInfo(const std::string& entryFolder, const std::vector<std::string>& fileNames);

int64_t GetFolderSize(const std::string& path);

// A new empty folder below the root's "Temp", named after a fresh UUID.
std::string CreateTempCacheFolder();
// The 16 UUID bytes as four little-endian words of 8 hex digits each.
std::string FormatTempCacheFolderName(const uint8_t uuid[16]);

// The entry name of a bundle version; cached downloads are not offered here.
std::string GetCacheFolderName(const char* url, int version);

// The managed CacheIndex value (name, low 32 bits of the bytes used, expiry).
struct ManagedCacheIndex
{
    void* name; // MonoString*
    int32_t bytesUsed;
    int32_t expires;
};
