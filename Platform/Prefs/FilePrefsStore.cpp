#include "Platform/Prefs/FilePrefsStore.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <set>

#include "Platform/Prefs/PrefsFileLock.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

namespace
{
const char kHeaderLine[] = "NivexPrefs 1\n";

uint64_t Checksum(const char* data, size_t length)
{
    // FNV-1a: enough to notice damage, not meant against tampering.
    uint64_t hash = 14695981039346656037ull;
    for (size_t i = 0; i < length; ++i)
    {
        hash ^= static_cast<unsigned char>(data[i]);
        hash *= 1099511628211ull;
    }
    return hash;
}

bool IsKnownKind(char kind)
{
    return kind == kPlayerPrefsInt || kind == kPlayerPrefsFloat || kind == kPlayerPrefsString;
}

// Reads an unsigned decimal ending at the delimiter; advances position past it.
bool ReadNumber(const std::string& data, size_t& position, char delimiter, uint64_t& value)
{
    const size_t start = position;
    value = 0;
    while (position < data.size() && data[position] >= '0' && data[position] <= '9')
    {
        if (position - start >= 18)
            return false;
        value = value * 10 + uint64_t(data[position] - '0');
        ++position;
    }
    if (position == start || position >= data.size() || data[position] != delimiter)
        return false;
    ++position;
    return true;
}

bool PathExists(const std::string& path)
{
    struct stat info;
    return lstat(path.c_str(), &info) == 0;
}

// The file's bytes, never a link's target; found is false when there is no
// file (or a link) at the path.
bool ReadFileNotLink(const std::string& path, std::string& data, bool& found, std::string& failure)
{
    found = false;
    const int handle = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW);
    if (handle < 0 && (errno == ENOENT || errno == ELOOP))
        return true;
    if (handle < 0)
    {
        failure = strerror(errno);
        return false;
    }
    found = true;
    const bool read = ReadPlayerPrefsData(handle, data, failure);
    close(handle);
    return read;
}
}

std::string SerializePlayerPrefsFile(const std::vector<PlayerPrefsFileEntry>& entries)
{
    std::string body;
    for (size_t i = 0; i < entries.size(); ++i)
    {
        const PlayerPrefsFileEntry& entry = entries[i];
        body += StringPrintf("%c %zu %zu\n", entry.kind, entry.key.size(), entry.text.size());
        body += entry.key;
        body += entry.text;
        body += '\n';
    }
    std::string data = kHeaderLine;
    data += body;
    data += StringPrintf("end %zu %016" PRIx64 "\n", entries.size(), Checksum(body.data(), body.size()));
    return data;
}

bool BeginsAsPlayerPrefsFile(const std::string& start)
{
    const size_t headerLength = sizeof(kHeaderLine) - 1;
    return start.size() < headerLength ? std::string(kHeaderLine).compare(0, start.size(), start) == 0
                                       : start.compare(0, headerLength, kHeaderLine) == 0;
}

bool ParsePlayerPrefsFile(const std::string& data, std::vector<PlayerPrefsFileEntry>& entries, std::string& reason)
{
    entries.clear();
    const size_t headerLength = sizeof(kHeaderLine) - 1;
    if (data.compare(0, headerLength, kHeaderLine) != 0)
    {
        reason = "it does not start with the preferences header";
        return false;
    }
    size_t position = headerLength;
    for (;;)
    {
        if (data.compare(position, 4, "end ") == 0)
            break;
        if (position + 2 > data.size() || data[position] < 'a' || data[position] > 'z' || data[position + 1] != ' ')
        {
            reason = position >= data.size() ? "it ends before its end line" : "an entry line is malformed";
            return false;
        }
        PlayerPrefsFileEntry entry;
        entry.kind = data[position];
        position += 2;
        uint64_t keyLength = 0;
        uint64_t textLength = 0;
        if (!ReadNumber(data, position, ' ', keyLength) || !ReadNumber(data, position, '\n', textLength))
        {
            reason = "an entry line is malformed";
            return false;
        }
        if (keyLength + textLength + 1 > data.size() - position)
        {
            reason = "it ends inside an entry";
            return false;
        }
        entry.key.assign(data, position, size_t(keyLength));
        entry.text.assign(data, position + size_t(keyLength), size_t(textLength));
        position += size_t(keyLength + textLength);
        if (data[position] != '\n')
        {
            reason = "an entry is not terminated";
            return false;
        }
        ++position;
        entries.push_back(entry);
    }

    const size_t bodyEnd = position;
    position += 4;
    uint64_t count = 0;
    if (!ReadNumber(data, position, ' ', count))
    {
        reason = "its end line is malformed";
        return false;
    }
    const std::string expected = StringPrintf("%016" PRIx64 "\n", Checksum(data.data() + headerLength,
                                                                            bodyEnd - headerLength));
    if (data.compare(position, std::string::npos, expected) != 0)
    {
        reason = "its checksum does not match its contents";
        return false;
    }
    if (count != entries.size())
    {
        reason = "its entry count does not match";
        return false;
    }
    std::set<std::string> keys;
    for (size_t i = 0; i < entries.size(); ++i)
    {
        if (!keys.insert(entries[i].key).second)
        {
            reason = "a key appears twice";
            return false;
        }
    }
    return true;
}

FilePrefsStore::FilePrefsStore() : m_SavingDisabled(false), m_OwnFile(new PrefsFileLock), m_Dirty(false)
{
}

FilePrefsStore::~FilePrefsStore()
{
    Synchronize();
}

bool FilePrefsStore::Open(const std::string& path)
{
    Mutex::AutoLock lock(m_Mutex);
    if (m_Dirty && !m_Path.empty())
        SaveLocked();
    m_Path = path;
    m_MovedAsidePath.clear();
    m_Entries.clear();
    m_Dirty = false;
    m_SaveFailed = false;
    m_SavingDisabled = false;
    if (m_Lock == nullptr)
        m_OwnFile->NameWithoutLock(path);
    PrefsFileLock& file = m_Lock != nullptr ? *m_Lock : *m_OwnFile;

    std::string data;
    std::string failure;
    bool missing = false;
    bool tooLarge = false;
    const bool read = file.Read(data, missing, failure, &tooLarge);
    if (!read && tooLarge)
    {
        // Too large to be a save of this program's, and too large to copy
        // aside under the lock: left whole where it is, unread.
        m_SavingDisabled = true;
        ErrorString(StringPrintf("The player preferences file '%s' is damaged (%s). It is left as it is, and the "
                                 "preferences start empty and will not be saved over it: move it away to start "
                                 "afresh.",
                                 path.c_str(), failure.c_str()));
        return false;
    }
    if (!read)
        return LeaveUnread(path, failure);
    std::string reason;
    std::vector<PlayerPrefsFileEntry> entries;
    if (missing || ParsePlayerPrefsFile(data, entries, reason))
    {
        for (size_t i = 0; i < entries.size(); ++i)
            m_Entries[entries[i].key] = Entry{entries[i].kind, entries[i].text};
        file.RemoveLeftovers();
        return true;
    }

    // The last save's data, complete, when it went into a file of several
    // names in place and stopped half-way (PrefsFileLock::Save): the newest
    // of the temporary files that holds a complete save. Never read through
    // a link put in their place.
    std::string kept;
    std::vector<PlayerPrefsFileEntry> keptEntries;
    for (const std::string& temporary : FindPlayerPrefsTemporaries(PlayerPrefsSavedFilePath(path)))
    {
        std::string keptData;
        std::vector<PlayerPrefsFileEntry> readEntries;
        std::string keptReason;
        bool keptFound = false;
        if (!ReadFileNotLink(temporary, keptData, keptFound, failure))
            return LeaveUnread(temporary, failure);
        if (keptFound && ParsePlayerPrefsFile(keptData, readEntries, keptReason))
        {
            kept = temporary;
            keptEntries.swap(readEntries);
        }
    }
    const bool recovered = !kept.empty();
    if (recovered)
        for (size_t i = 0; i < keptEntries.size(); ++i)
            m_Entries[keptEntries[i].key] = Entry{keptEntries[i].kind, keptEntries[i].text};
    const std::string start =
        recovered ? StringPrintf("the preferences of its last save, kept complete in '%s', are read instead", kept.c_str())
                  : std::string("the preferences start empty");

    // Keep the damaged file for inspection or recovery by hand; the player
    // carries on as on a first start.
    std::string aside = path + ".corrupt";
    for (int n = 1; PathExists(aside) && n < 1000; ++n)
        aside = StringPrintf("%s.corrupt.%d", path.c_str(), n);
    bool movedAside = false;
    if (file.IsHeld() && !PathExists(aside))
    {
        // The locked file stays where it is, and the lock on it, so that no
        // second player finds the name free: the damaged bytes are copied
        // aside, and the next save replaces them. The copy is the whole
        // file as it stands, read again and checked against its size: one
        // that reads otherwise now is no file to judge, and is left as it is.
        std::string again;
        if (!file.Read(again, missing, failure))
            return LeaveUnread(path, failure);
        if (again != data)
            return LeaveUnread(path, "it changed while it was read");
        const int handle = open(aside.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        movedAside = handle >= 0 && WritePlayerPrefsData(handle, data, failure);
        if (handle >= 0)
            close(handle);
        if (handle >= 0 && !movedAside)
            remove(aside.c_str());
        if (!movedAside && handle >= 0)
            errno = EIO;
    }
    else if (!PathExists(aside))
        movedAside = rename(path.c_str(), aside.c_str()) == 0;
    if (movedAside)
    {
        m_MovedAsidePath = aside;
        ErrorString(StringPrintf("The player preferences file '%s' is damaged (%s). It was moved to '%s' and %s.",
                                 path.c_str(), reason.c_str(), aside.c_str(), start.c_str()));
        // A temporary file that holds the data read is kept until a save
        // has it.
        if (file.IsHeld())
        {
            m_Dirty = true;
            if (SaveLocked() || !recovered)
                file.RemoveLeftovers();
        }
        else
        {
            m_Dirty = recovered;
            if (!recovered)
                file.RemoveLeftovers();
        }
    }
    else
    {
        m_SavingDisabled = true;
        ErrorString(StringPrintf("The player preferences file '%s' is damaged (%s) and could not be moved aside (%s). "
                                 "The preferences start empty and will not be saved over it.",
                                 path.c_str(), reason.c_str(), strerror(errno)));
        m_Entries.clear();
    }
    return false;
}

bool FilePrefsStore::LeaveUnread(const std::string& file, const std::string& failure)
{
    m_Entries.clear();
    m_SavingDisabled = true;
    LeavePlayerPrefsFileUnread(file, failure);
    return false;
}

void LeavePlayerPrefsFileUnread(const std::string& file, const std::string& failure)
{
    // Not damage: what the file holds is unknown, so it is neither set aside
    // nor saved over, and the run keeps no preferences of its own.
    PlayerPrefs::TurnOffSaving("the preferences file '" + file + "' could not be read (" + failure +
                               "), and it is left as it is");
}

bool FilePrefsStore::HasUnsavedChanges()
{
    Mutex::AutoLock lock(m_Mutex);
    return m_Dirty;
}

bool FilePrefsStore::LastSaveFailed()
{
    Mutex::AutoLock lock(m_Mutex);
    return m_Dirty && m_SaveFailed;
}

bool FilePrefsStore::SetValue(const std::string& key, PlayerPrefsKind kind, const std::string& text)
{
    Mutex::AutoLock lock(m_Mutex);
    Entry& entry = m_Entries[key];
    // A new entry has kind 0, so it always counts as a change.
    if (entry.kind == char(kind) && entry.text == text)
        return true;
    entry.kind = char(kind);
    entry.text = text;
    m_Dirty = true;
    return true;
}

bool FilePrefsStore::GetText(const std::string& key, std::string& text)
{
    Mutex::AutoLock lock(m_Mutex);
    EntryMap::const_iterator it = m_Entries.find(key);
    if (it == m_Entries.end() || !IsKnownKind(it->second.kind))
        return false;
    text = it->second.text;
    return true;
}

void FilePrefsStore::Remove(const std::string& key)
{
    Mutex::AutoLock lock(m_Mutex);
    if (m_Entries.erase(key) != 0)
        m_Dirty = true;
}

void FilePrefsStore::GetKeys(std::vector<std::string>& keys)
{
    Mutex::AutoLock lock(m_Mutex);
    keys.clear();
    for (EntryMap::const_iterator it = m_Entries.begin(); it != m_Entries.end(); ++it)
        keys.push_back(it->first);
}

bool FilePrefsStore::Synchronize()
{
    Mutex::AutoLock lock(m_Mutex);
    if (!m_Dirty)
        return true;
    return SaveLocked();
}

bool FilePrefsStore::SaveLocked()
{
    // Each said once, when saving was turned off or found to be unsafe.
    if (m_SavingDisabled || PlayerPrefs::IsSavingTurnedOff())
        return false;
    if (m_Path.empty())
    {
        ErrorString("The player preferences cannot be saved: no preferences file was opened.");
        return false;
    }
    // Without a lock, a link made since the file was opened is followed too.
    if (m_Lock == nullptr)
        m_OwnFile->NameWithoutLock(m_Path);
    PrefsFileLock& file = m_Lock != nullptr ? *m_Lock : *m_OwnFile;
    const std::string folder = PlayerPrefsFolderOf(file.GetLockedPath());
    if (!CreatePlayerPrefsFolder(folder))
    {
        ErrorString(StringPrintf("The player preferences cannot be saved: the folder '%s' cannot be created (%s).",
                                 folder.c_str(), strerror(errno)));
        m_SaveFailed = true;
        return false;
    }
    std::vector<PlayerPrefsFileEntry> entries;
    for (EntryMap::const_iterator it = m_Entries.begin(); it != m_Entries.end(); ++it)
        entries.push_back(PlayerPrefsFileEntry{it->first, it->second.kind, it->second.text});
    const std::string data = SerializePlayerPrefsFile(entries);
    if (data.size() > kMaxPlayerPrefsFileBytes)
    {
        // No start would read such a file back.
        ErrorString(StringPrintf("The player preferences cannot be saved to '%s': they take %zu bytes, more than a "
                                 "preferences file can hold (%zu).",
                                 m_Path.c_str(), data.size(), kMaxPlayerPrefsFileBytes));
        m_SaveFailed = true;
        return false;
    }
    std::string failure;
    switch (file.Save(data, failure))
    {
        case PrefsFileLock::kNotSaved:
            ErrorString(StringPrintf("The player preferences cannot be saved to '%s': %s", m_Path.c_str(),
                                     failure.c_str()));
            m_SaveFailed = true;
            return false;
        case PrefsFileLock::kSavedBeside:
            ErrorString(StringPrintf("The player preferences file '%s' was taken by another player or program while "
                                     "this one ran, and is kept as it is. This run's preferences are saved to '%s' "
                                     "instead, which no start reads: put it in the place of '%s' by hand to keep "
                                     "them.",
                                     m_Path.c_str(), file.GetLockedPath().c_str(), m_Path.c_str()));
            break;
        case PrefsFileLock::kSavedBesideTemporary:
            ErrorString(StringPrintf("The player preferences file '%s' could not be replaced: another program put "
                                     "something else at the name of this save's temporary file '%s', and the file "
                                     "is kept as it is. This run's preferences are saved to '%s' instead, which no "
                                     "start reads: put it in the place of '%s' by hand to keep them.",
                                     m_Path.c_str(), file.GetTemporaryPath().c_str(), file.GetLockedPath().c_str(),
                                     m_Path.c_str()));
            break;
        case PrefsFileLock::kSaved:
            break;
    }
    m_Dirty = false;
    m_SaveFailed = false;
    return true;
}

namespace
{
// Everything pread gives from the start to its end-of-file, or a little
// more than limit when the file grows past it; false with the reason when a
// read fails.
bool ReadToTheEnd(int handle, size_t limit, std::string& data, std::string& failure)
{
    data.clear();
    char buffer[65536];
    while (data.size() <= limit)
    {
        const ssize_t got = pread(handle, buffer, sizeof(buffer), off_t(data.size()));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
        {
            failure = strerror(errno);
            return false;
        }
        if (got == 0)
            return true;
        data.append(buffer, size_t(got));
    }
    return true;
}

std::string KindOfFile(mode_t mode)
{
    return S_ISDIR(mode) ? "a folder" : S_ISFIFO(mode) ? "a named pipe" : S_ISSOCK(mode) ? "a socket"
                                      : S_ISCHR(mode) || S_ISBLK(mode) ? "a device" : "no plain file";
}
}

std::string PlayerPrefsKindOfFile(mode_t mode)
{
    return KindOfFile(mode);
}

bool ReadPlayerPrefsData(int handle, std::string& data, std::string& failure, bool* tooLarge)
{
    if (tooLarge != nullptr)
        *tooLarge = false;
    const auto refuseTheSize = [&](long long size) {
        failure = StringPrintf("it is %lld bytes, more than a preferences file can hold (%zu)", size,
                               kMaxPlayerPrefsFileBytes);
        data.clear();
        if (tooLarge != nullptr)
            *tooLarge = true;
        return false;
    };
    // A read that ends before the file's size (a file system may end one
    // early under a racing writer), or a size that changes under it, has
    // not read the file: read again once, then it is a failed read, never
    // a short file to be taken for damage.
    for (int attempt = 0;; ++attempt)
    {
        struct stat before;
        struct stat after;
        if (fstat(handle, &before) != 0)
        {
            failure = strerror(errno);
            return false;
        }
        // A pipe or a device may never end, and has no size to check a
        // read against.
        if (!S_ISREG(before.st_mode))
        {
            failure = "it is " + KindOfFile(before.st_mode) + ", not a file";
            return false;
        }
        if (before.st_size > off_t(kMaxPlayerPrefsFileBytes))
            return refuseTheSize(before.st_size);
        if (!ReadToTheEnd(handle, kMaxPlayerPrefsFileBytes, data, failure))
            return false;
        if (fstat(handle, &after) != 0)
        {
            failure = strerror(errno);
            return false;
        }
        if (data.size() > kMaxPlayerPrefsFileBytes)
            return refuseTheSize(std::max<long long>(after.st_size, static_cast<long long>(data.size())));
        if (off_t(data.size()) == before.st_size && after.st_size == before.st_size)
            return true;
        if (attempt == 0)
            continue;
        failure = after.st_size != before.st_size || off_t(data.size()) > before.st_size
                      ? StringPrintf("its size changed from %lld to %lld bytes while it was read",
                                     static_cast<long long>(before.st_size), static_cast<long long>(after.st_size))
                      : StringPrintf("it ended after %zu of its %lld bytes", data.size(),
                                     static_cast<long long>(before.st_size));
        data.clear();
        return false;
    }
}

bool WritePlayerPrefsData(int handle, const std::string& data, std::string& failure)
{
    // The first step that fails names the reason, taken at once; a short
    // write may set no errno.
    size_t written = 0;
    while (written < data.size())
    {
        errno = 0;
        const ssize_t step = write(handle, data.data() + written, data.size() - written);
        if (step < 0 && errno == EINTR)
            continue;
        if (step <= 0)
        {
            failure = errno != 0 ? strerror(errno)
                                 : StringPrintf("only %zu of %zu bytes were written", written, data.size());
            return false;
        }
        written += size_t(step);
    }
    if (fsync(handle) != 0)
    {
        failure = strerror(errno);
        return false;
    }
    return true;
}

void SyncPlayerPrefsFolder(const std::string& folder)
{
    // A rename or link is on disk only once its folder is.
    const int folderHandle = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderHandle >= 0)
    {
        fsync(folderHandle);
        close(folderHandle);
    }
}

std::string PlayerPrefsFolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool CreatePlayerPrefsFolder(const std::string& folder)
{
    if (folder.empty())
        return false;
    for (size_t slash = folder.find('/', 1); ; slash = folder.find('/', slash + 1))
    {
        const std::string part = slash == std::string::npos ? folder : folder.substr(0, slash);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
        if (slash == std::string::npos)
            break;
    }
    return DirectoryExists(folder);
}

std::string PlayerPrefsSavedFilePath(const std::string& path)
{
    std::string file = path;
    // As many links as the system itself follows.
    for (int links = 0; links < 40; ++links)
    {
        struct stat info;
        if (lstat(file.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
            break;
        // A link replaced by a longer one since lstat fills the buffer: its
        // target is read again into a larger one, never taken cut short.
        std::string target(size_t(info.st_size > 0 ? info.st_size : 4096) + 1, '\0');
        ssize_t length = readlink(file.c_str(), &target[0], target.size());
        while (length >= ssize_t(target.size()) && target.size() < 65536)
        {
            target.resize(target.size() * 2);
            length = readlink(file.c_str(), &target[0], target.size());
        }
        if (length <= 0 || length >= ssize_t(target.size()))
            break;
        target.resize(size_t(length));
        file = target[0] == '/' ? target : PlayerPrefsFolderOf(file) + "/" + target;
    }
    return file;
}

std::string GetUserDataFolder()
{
    const char* dataHome = getenv("XDG_DATA_HOME");
    if (dataHome != nullptr && dataHome[0] == '/')
        return dataHome;
    const char* home = getenv("HOME");
    if (home != nullptr && home[0] == '/')
        return std::string(home) + "/.local/share";
    ErrorString("Neither XDG_DATA_HOME nor HOME names a folder for the player preferences.");
    return std::string();
}

std::string GetPlayerPrefsFilePath(const std::string& userDataFolder, const std::string& application)
{
    if (userDataFolder.empty())
        return std::string();
    std::string name = application.empty() ? std::string("player") : application;
    for (size_t i = 0; i < name.size(); ++i)
    {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        if (c == '/' || c < 0x20 || c == 0x7F || (i == 0 && c == '.'))
            name[i] = '_';
    }
    std::string folder = userDataFolder;
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder + "/nivex/" + name + "/prefs";
}
