/*
 * Keeps the download cache's folders on disk in step with an account in memory. GetIndex scans the
 * cache root and opens a Cache per folder; a Cache reads its stored expiry and may start a worker
 * that walks the entry folders and feeds them to AddEntry. The account, m_Entries and m_BytesUsed,
 * is shared by that worker and the callers under m_Mutex, while the atomic m_Ready both reports
 * the end of measuring and asks the worker to stop. SetCacheRoot has to come first, because
 * without a root GetCachePath answers with an empty path.
 */
#include "Runtime/Misc/CachingManager.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <sys/random.h>

#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"

namespace
{
const char* const kInfoFileName = "__info";
const char* const kTempFolderName = "Temp";
// Folders below an entry are the bundle's own; deeper nesting is not ours.
const int kMaxFolderDepth = 32;
// An entry lists the files of one bundle; far more lines is not an entry file.
const size_t kMaxEntryInfoSize = 1024 * 1024;
// A cache's own information is three numbers.
const size_t kMaxCacheInfoSize = 4096;

// The whole of a cache's small file, read through the one bounded reader:
// a FIFO, a folder or a device at the name is refused by kind, never
// waited on, and a file larger than its kind is refused unread. False with
// the reason, or with none when nothing is there.
bool ReadCacheFile(const std::string& path, size_t maxBytes, std::string& text, std::string& reason)
{
    RegularFileReader reader;
    reason.clear();
    if (reader.Open(path, maxBytes) && reader.ReadAll(text))
        return true;
    // A missing file leaves the reason empty, which is how the callers tell it from a refused one:
    // they log just the latter.
    if (reader.GetFailure() != RegularFileReader::kMissing)
        reason = reader.GetReason();
    return false;
}

int Now()
{
    return int(time(nullptr));
}

std::string& CacheRootStorage()
{
    // Built on the first call, so a caller that runs during static initialisation still finds a
    // constructed string.
    static std::string root;
    return root;
}

std::vector<std::string> SplitLines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    // A final newline adds no extra line, but an empty line in between is kept: "a", newline,
    // newline, "b", newline gives "a", "" and "b".
    while (start < text.size())
    {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
        {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// A whole line holding one integer within [minimum, maximum].
bool ParseInteger(const std::string& line, long long minimum, long long maximum, long long& value)
{
    if (line.empty())
        return false;
    // strtoll reports overflow through errno and does not reset it on success, so an old error has
    // to be cleared first. The end pointer must then reach the line's full length: "12x" stops
    // after two characters and is refused.
    errno = 0;
    char* end = nullptr;
    long long parsed = strtoll(line.c_str(), &end, 10);
    if (errno != 0 || end != line.c_str() + line.size() || parsed < minimum || parsed > maximum)
        return false;
    value = parsed;
    return true;
}

int VersionOfEntryFolder(const std::string& folder)
{
    std::string name = PathLastComponent(folder);
    // The last '@' counts, so "a@b@12" gives 12. A name without one is version 0.
    size_t at = name.rfind('@');
    if (at == std::string::npos)
        return 0;
    return atoi(name.c_str() + at + 1);
}

int64_t FolderSize(const std::string& path, int depth)
{
    // The starting folder has depth 0, so folders down to depth 32 are counted and deeper ones add
    // 0 to the total.
    if (depth > kMaxFolderDepth)
        return 0;
    std::set<std::string> children;
    if (!ListDirectory(path, children))
        return 0;
    int64_t total = 0;
    for (const std::string& child : children)
    {
        if (FileExists(child))
            total += GetFileLength(child);
        else if (DirectoryExists(child))
            total += FolderSize(child, depth + 1);
    }
    return total;
}
} // namespace

// ---------------------------------------------------------------------------
// Paths

void SetCacheRoot(const std::string& root)
{
    CacheRootStorage() = root;
}

const std::string& GetCacheRoot()
{
    return CacheRootStorage();
}

bool IsSafeCacheFileName(const std::string& name)
{
    if (name.empty() || name[0] == '.')
        return false;
    // The length 3 is given because a plain C string would end at the NUL and leave it out of the
    // search.
    return name.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
}

std::string GetCachePath(const std::string& subPath, bool create)
{
    const std::string& root = GetCacheRoot();
    if (root.empty())
        return std::string();
    if (!subPath.empty())
    {
        if (subPath[0] == '/' || subPath.find('\0') != std::string::npos || subPath.find('\\') != std::string::npos)
            return std::string();
        size_t start = 0;
        // The bound is <= so that a trailing slash is caught: for "a/" the second pass starts at
        // 2, the string's length, and finds an empty component.
        while (start <= subPath.size())
        {
            size_t end = subPath.find('/', start);
            if (end == std::string::npos)
                end = subPath.size();
            std::string component = subPath.substr(start, end - start);
            if (component.empty() || component == "." || component == "..")
                return std::string();
            start = end + 1;
        }
    }
    std::string path = PathJoin(root, subPath);
    if (create && !DirectoryExists(path) && !CreateDirectoryRecursive(path))
        return std::string();
    return path;
}

int64_t GetFolderSize(const std::string& path)
{
    if (!DirectoryExists(path))
        return 0;
    return FolderSize(path, 0);
}

std::string FormatTempCacheFolderName(const uint8_t uuid[16])
{
    // snprintf ends a word with a NUL that the next word overwrites, so 32 digits need one byte
    // more for the last NUL.
    char text[33];
    for (int word = 0; word < 4; ++word)
    {
        const uint8_t* b = uuid + word * 4;
        // The first byte is the lowest: 01 02 03 04 becomes 0x04030201 and prints as "04030201".
        // Building it by shifts gives the same name on a machine of either byte order.
        uint32_t value = uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24);
        snprintf(text + word * 8, 9, "%08x", value);
    }
    return std::string(text, 32);
}

std::string CreateTempCacheFolder()
{
    uint8_t uuid[16];
    if (getrandom(uuid, sizeof(uuid), 0) != ssize_t(sizeof(uuid)))
    {
        ErrorString("Could not create a temporary cache folder: no random bytes for its name.");
        return std::string();
    }
    // A version 4 UUID: random, with its version and variant bits.
    uuid[6] = uint8_t((uuid[6] & 0x0f) | 0x40);
    // The top two bits end as 10 and the other six stay random: 0xff becomes 0xbf and 0x00 becomes
    // 0x80.
    uuid[8] = uint8_t((uuid[8] & 0x3f) | 0x80);
    return GetCachePath(std::string(kTempFolderName) + "/" + FormatTempCacheFolderName(uuid), true);
}

std::string GetCacheFolderName(const char*, int)
{
    return "<unsupported>";
}

// ---------------------------------------------------------------------------
// Entry info files

bool ReadEntryInfo(const std::string& entryFolder, int& time, std::vector<std::string>& fileNames)
{
    std::string path = PathJoin(entryFolder, kInfoFileName);
    std::string text, reason;
    if (!ReadCacheFile(path, kMaxEntryInfoSize, text, reason))
    {
        if (!reason.empty())
            ErrorString("The cache entry information in '" + path + "' cannot be read and is ignored: " + reason + ".");
        return false;
    }
    std::vector<std::string> lines = SplitLines(text);
    long long marker = 0, written = 0, count = 0;
    // The size test comes first because lines.size() - 3 is unsigned and would wrap for a shorter
    // file. With five lines a count of 2 fits and 3 is refused; lines beyond the count are
    // ignored.
    if (lines.size() < 3 || !ParseInteger(lines[0], INT_MIN, -1, marker) ||
        !ParseInteger(lines[1], INT_MIN, INT_MAX, written) || !ParseInteger(lines[2], 0, INT_MAX, count) ||
        size_t(count) > lines.size() - 3)
    {
        ErrorString("The cache entry information in '" + path + "' is invalid and is ignored.");
        return false;
    }
    std::vector<std::string> names(lines.begin() + 3, lines.begin() + 3 + size_t(count));
    for (const std::string& name : names)
    {
        if (!IsSafeCacheFileName(name) || name == kInfoFileName)
        {
            ErrorString("The cache entry information in '" + path + "' names a file outside its folder and is ignored.");
            return false;
        }
    }
    // The outputs are set after the names have passed, so a refused file leaves the caller's time
    // and list as they were.
    time = int(written);
    fileNames.swap(names);
    return true;
}

// Applies the name rules of ReadEntryInfo before writing, so a bad name fails here and not at the
// next read. Returns the bytes written, or 0 on failure; the three number lines keep a successful
// result above 0 even for an empty list.
size_t WriteEntryInfo(const std::string& entryFolder, const std::vector<std::string>& fileNames)
{
    for (const std::string& name : fileNames)
    {
        if (!IsSafeCacheFileName(name) || name == kInfoFileName)
            return 0;
    }
    char number[16];
    std::string text;
    snprintf(number, sizeof(number), "%i\n", -1);
    text += number;
    snprintf(number, sizeof(number), "%i\n", Now());
    text += number;
    snprintf(number, sizeof(number), "%i\n", int(fileNames.size()));
    text += number;
    for (const std::string& name : fileNames)
        text += name + "\n";
    if (!WriteBytesToFile(text.data(), text.size(), PathJoin(entryFolder, kInfoFileName)))
        return 0;
    return text.size();
}

// ---------------------------------------------------------------------------
// Cache

Cache::Cache()
    : m_ExpirationTime(INT_MAX), m_BytesUsed(0), m_BytesAllowed(0), m_ExpirationDelay(kMaxCacheExpirationDelay),
      m_Ready(true)
{
}

// The worker holds a pointer to this object and must be gone before the members are. Setting
// m_Ready makes MeasureFolder leave at its next child, so the join does not wait for the whole
// folder.
Cache::~Cache()
{
    m_Ready = true;
    m_Worker.Join();
}

std::string Cache::GetFolder(const std::string& subPath, bool create) const
{
    // Without this test an unnamed cache with an empty sub-path would get the cache root itself as
    // its folder.
    if (m_Name.empty())
        return std::string();
    return GetCachePath(subPath.empty() ? m_Name : m_Name + "/" + subPath, create);
}

bool Cache::ReadInfo(int& expirationTime, int& oldestTime) const
{
    std::string path = GetFolder(kInfoFileName, false);
    std::string text, reason;
    if (path.empty())
        return false;
    if (!ReadCacheFile(path, kMaxCacheInfoSize, text, reason))
    {
        if (!reason.empty())
            ErrorString("The cache information in '" + path + "' cannot be read and is ignored: " + reason + ".");
        return false;
    }
    std::vector<std::string> lines = SplitLines(text);
    long long expiration = 0, version = 0, oldest = 0;
    // One line, the expiry alone, is enough. A file with a second line must have a third as well,
    // so two lines are refused.
    bool valid = !lines.empty() && ParseInteger(lines[0], 0, UINT32_MAX, expiration);
    if (valid && lines.size() > 1)
        valid = ParseInteger(lines[1], 1, INT_MAX, version) && lines.size() > 2 &&
                ParseInteger(lines[2], 0, UINT32_MAX, oldest);
    if (!valid)
    {
        // Refused whole: a garbled file must not expire the cache and lose its entries.
        ErrorString("The cache information in '" + path + "' is invalid and is ignored.");
        return false;
    }
    // WriteInfo prints the times as unsigned, hence the range up to UINT32_MAX; the casts bring
    // back the int that was stored.
    expirationTime = int(uint32_t(expiration));
    if (lines.size() > 1)
        oldestTime = int(uint32_t(oldest));
    return true;
}

bool Cache::Open(const std::string& name, bool force)
{
    if (!IsSafeCacheFileName(name))
    {
        ErrorString("The cache name '" + name + "' is not a folder name and is refused.");
        return false;
    }
    // An earlier worker has to end before m_Name changes, because MeasureFolder reads the name
    // through GetFolder.
    m_Ready = true;
    m_Worker.Join();
    m_Name = name;
    int now = Now();
    // ReadInfo leaves both values alone when it fails, so a cache without readable information
    // expires a full delay from now and counts as fresh.
    m_ExpirationTime = now + m_ExpirationDelay;
    int oldest = now;
    ReadInfo(m_ExpirationTime, oldest);
    // With now at 1700000000 and a delay of 12960000 the limit is 1687040000: an unexpired cache
    // whose oldest entry dates from 1680000000 is measured, one from 1690000000 is not unless
    // forced.
    if ((now < m_ExpirationTime && oldest < now - m_ExpirationDelay) || force)
    {
        // Has to be false before the thread starts: MeasureFolder takes true as the request to
        // stop and would leave at the first child.
        m_Ready = false;
        {
            Mutex::AutoLock lock(m_Mutex);
            m_BytesUsed = 0;
            m_Entries.clear();
        }
        m_Worker.Start(&Cache::MeasureFolder, this);
    }
    else
    {
        m_Ready = true;
    }
    return true;
}

void* Cache::MeasureFolder(void* data)
{
    Cache& cache = *static_cast<Cache*>(data);
    std::set<std::string> children;
    ListDirectory(cache.GetFolder(std::string(), false), children);
    for (const std::string& child : children)
    {
        if (cache.m_Ready)
            break;
        // The cache's own information file lies among the children and is passed over because it
        // is not a folder.
        if (DirectoryExists(child))
            cache.AddEntry(child, GetFolderSize(child));
    }
    cache.WriteInfo(false);
    // Set after WriteInfo, so that when a full measurement reports ready its information file has
    // already been dealt with.
    cache.m_Ready = true;
    return nullptr;
}

void Cache::AddEntry(const std::string& folder, int64_t size)
{
    int time = 0;
    std::vector<std::string> names;
    if (!ReadEntryInfo(folder, time, names))
        time = 0;
    // With a delay of 100 and now at 1000, an entry of time 899 is deleted and one of 900 is kept.
    // An entry without readable information has time 0 and stays; it sorts before dated ones, so
    // FreeSpace tries it earlier.
    if (time > 0 && time < Now() - m_ExpirationDelay)
    {
        DeleteFileOrFolder(folder);
        return;
    }
    CacheEntry entry;
    entry.path = folder;
    // The capped size is also what m_BytesUsed grows by, so FreeSpace later subtracts exactly what
    // was added here.
    entry.size = size > INT_MAX ? INT_MAX : int(size);
    entry.version = VersionOfEntryFolder(folder);
    entry.time = time;
    // Taken after the disk work, so callers asking for the byte count do not wait for it.
    Mutex::AutoLock lock(m_Mutex);
    m_BytesUsed += entry.size;
    m_Entries.insert(entry);
}

bool Cache::FreeSpace(int64_t bytes)
{
    Mutex::AutoLock lock(m_Mutex);
    // The set is ordered by time, so the walk goes from oldest to newest and stops once the bytes
    // fit. With 100 allowed, 90 used and 30 wanted, entries of 15 and 10 go, leaving 35 free; if
    // 30 were free at the start, nothing would be deleted.
    for (auto it = m_Entries.begin(); it != m_Entries.end() && m_BytesAllowed - m_BytesUsed < bytes;)
    {
        bool gone = !DirectoryExists(it->path);
        if (!gone && !IsFileOrFolderLocked(it->path))
            gone = DeleteFileOrFolder(it->path);
        // A folder that had already vanished leaves the account too. One that is locked or cannot
        // be deleted stays in it, since its bytes are still on disk.
        if (gone)
        {
            m_BytesUsed -= it->size;
            it = m_Entries.erase(it);
        }
        else
        {
            ++it;
        }
    }
    return m_BytesAllowed - m_BytesUsed >= bytes;
}

bool Cache::WriteInfo(bool updateExpiration)
{
    Mutex::AutoLock lock(m_Mutex);
    if (updateExpiration)
        m_ExpirationTime = Now() + m_ExpirationDelay;
    // Creates the cache's folder when needed, so the write below has somewhere to go.
    if (GetFolder(std::string(), true).empty())
        return false;
    // The set's first entry is the oldest. Open compares this stored time with the delay to decide
    // whether to measure again.
    unsigned oldest = m_Entries.empty() ? 0u : unsigned(m_Entries.begin()->time);
    char text[64];
    // ReadInfo depends on this order: expiry, version, oldest time. The two largest times take 10
    // digits apiece, so the text stays well within the buffer.
    int length = snprintf(text, sizeof(text), "%u\n%d\n%u\n", unsigned(m_ExpirationTime), 1, oldest);
    return WriteBytesToFile(text, size_t(length), GetFolder(kInfoFileName, false));
}

void Cache::SetExpirationDelay(int seconds)
{
    m_ExpirationDelay = seconds;
    if (seconds > kMaxCacheExpirationDelay)
    {
        char message[96];
        snprintf(message, sizeof(message), "Cache expiration may not be higher then %d", kMaxCacheExpirationDelay);
        ErrorString(message);
        m_ExpirationDelay = kMaxCacheExpirationDelay;
    }
    // Moves the expiry to now plus the new delay and stores it, so that it holds for the next run
    // as well.
    WriteInfo(true);
}

bool Cache::Clean()
{
    Mutex::AutoLock lock(m_Mutex);
    // This empties the account in memory; the folders and the information file on disk are not
    // touched.
    m_BytesUsed = 0;
    m_Entries.clear();
    return true;
}

int64_t Cache::GetBytesUsed()
{
    Mutex::AutoLock lock(m_Mutex);
    return m_BytesUsed;
}

int64_t Cache::GetBytesFree()
{
    Mutex::AutoLock lock(m_Mutex);
    // Negative when the measured entries exceed the limit, which starts at 0.
    return m_BytesAllowed - m_BytesUsed;
}

std::vector<CacheEntry> Cache::GetEntries()
{
    Mutex::AutoLock lock(m_Mutex);
    // A copy, ordered from oldest to newest, so the caller can walk it without the lock while the
    // worker goes on adding.
    return std::vector<CacheEntry>(m_Entries.begin(), m_Entries.end());
}

void Cache::WaitUntilReady()
{
    // Unlike the destructor this leaves m_Ready alone, so the worker goes through its remaining
    // folders.
    m_Worker.Join(false);
}

// ---------------------------------------------------------------------------
// CachingManager

CachingManager::CachingManager() : m_CurrentCache(nullptr), m_IndexBuilt(false), m_Enabled(false)
{
}

CachingManager::~CachingManager()
{
    ResetIndex();
}

const std::vector<Cache*>& CachingManager::GetIndex()
{
    if (m_IndexBuilt)
        return m_Index;
    // Set before the scan, so an unset root or an unreadable folder also counts as built: later
    // calls return the empty index until ResetIndex.
    m_IndexBuilt = true;
    std::set<std::string> folders;
    std::string root = GetCacheRoot();
    if (root.empty() || !ListDirectory(root, folders))
        return m_Index;
    int now = Now();
    for (const std::string& folder : folders)
    {
        std::string name = PathLastComponent(folder);
        // Downloads in progress keep their folders below "Temp", which is therefore no cache and
        // must not be opened or expired.
        if (name == kTempFolderName || !DirectoryExists(folder))
            continue;
        Cache* cache = new Cache();
        // Forced, so a worker measures the folder whatever its information says. GetIndex does not
        // wait for it, and the byte counts may still grow after the return.
        if (cache->Open(name, true) && cache->GetExpirationTime() >= now)
        {
            m_Index.push_back(cache);
            continue;
        }
        // Deleting the cache joins its worker, which has to happen before the folder goes: the
        // worker's WriteInfo would otherwise create it again. A folder whose name Open refused is
        // left on disk.
        delete cache;
        if (IsSafeCacheFileName(name))
            DeleteFileOrFolder(folder);
    }
    return m_Index;
}

void CachingManager::ResetIndex()
{
    // The index owns its caches, so pointers taken from GetIndex are invalid after this.
    for (Cache* cache : m_Index)
        delete cache;
    m_Index.clear();
    m_IndexBuilt = false;
}

CachingManager& CachingManagerInstance()
{
    static CachingManager manager;
    return manager;
}
