/*
 * Reads, writes, lists, locks and deletes files by two separate routes. File wraps a stdio stream
 * and tracks its position and last direction, so that consecutive accesses run on without a seek;
 * RegularFileReader works on a bare descriptor and refuses what is not a regular file. Relative
 * names pass through ResolvePath, which joins them to a base folder shared by the whole process,
 * so SetBaseDirectory has to run before such names are used. The recursive helpers behind deletion
 * and lock probing take paths that their wrappers have already resolved.
 */
#include "Runtime/Utilities/File.h"

#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/UserFileWriter.h"
#include "Runtime/Utilities/Word.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <exception>
#include <vector>

namespace
{
// Indexed by FileOpenMode, so the order must follow the enum's values 0 to 3. File::Open rejects
// other modes before it looks here.
const char* const kModeStrings[] = {"rb", "wb", "r+b", "ab"};

// Built on the first call, so code that runs during static initialisation can use the base folder
// whatever order the source files are initialised in.
std::string& BaseDirectoryStorage()
{
    static std::string s_BaseDirectory;
    return s_BaseDirectory;
}

// The flag is kept apart from the path so that an empty path given to SetApplicationBundlePath
// still counts as cached and is not looked up again.
struct BundlePathCache
{
    std::string path;
    bool cached = false;
};

BundlePathCache& BundlePathStorage()
{
    static BundlePathCache s_Cache;
    return s_Cache;
}

// Length of an opened stream; false for a folder, which stdio opens happily
// but cannot read. Only regular files report a size worth trusting.
bool GetOpenedFileLength(FILE* handle, int64_t& length)
{
    struct stat info;
    if (fstat(fileno(handle), &info) != 0 || S_ISDIR(info.st_mode))
        return false;
    // A pipe or device succeeds with length 0, so ReadFromFile turns down a request for one or
    // more bytes from it.
    length = S_ISREG(info.st_mode) ? static_cast<int64_t>(info.st_size) : 0;
    return true;
}

// Entry names of a folder, "." and ".." left out. Read in full before the
// caller changes the folder, so deleting entries cannot disturb the walk.
bool ReadFolderEntries(const std::string& path, std::vector<std::string>& names)
{
    DIR* folder = opendir(path.c_str());
    if (folder == NULL)
        return false;
    while (struct dirent* entry = readdir(folder))
    {
        const char* name = entry->d_name;
        if (strcmp(name, ".") == 0 || strcmp(name, "..") == 0)
            continue;
        // Appends to whatever names already holds. The text is copied because a later readdir may
        // overwrite the entry.
        names.push_back(name);
    }
    closedir(folder);
    return true;
}

// Probes by trying to take an exclusive lock without waiting. A shared or exclusive flock held
// through another open of the file makes that fail, even one taken by a File in this same process.
// A file that cannot be opened for reading is reported as locked.
bool IsRegularFileLocked(const std::string& path)
{
    int descriptor = open(path.c_str(), O_RDONLY);
    if (descriptor < 0)
        return true;
    bool locked = flock(descriptor, LOCK_EX | LOCK_NB) != 0;
    if (!locked)
        flock(descriptor, LOCK_UN);
    close(descriptor);
    return locked;
}

// Links below the top folder are not followed: a link to a folder elsewhere
// (or to an ancestor) must neither widen the search nor loop it.
bool IsResolvedPathLocked(const std::string& path, bool followLink)
{
    struct stat info;
    // With followLink false, lstat describes a link itself, which is neither a regular file nor a
    // folder and so ends below as not locked. A missing path also counts as not locked.
    int result = followLink ? stat(path.c_str(), &info) : lstat(path.c_str(), &info);
    if (result != 0)
        return false;
    if (S_ISREG(info.st_mode))
        return IsRegularFileLocked(path);
    if (!S_ISDIR(info.st_mode))
        return false;

    std::vector<std::string> names;
    if (!ReadFolderEntries(path, names))
        return false;
    // Searches depth first and stops at the first locked file. Passing false for followLink
    // applies the link rule to everything under the top folder.
    for (size_t i = 0; i < names.size(); ++i)
    {
        if (IsResolvedPathLocked(PathJoin(path, names[i]), false))
            return true;
    }
    return false;
}

// Only text is lowered, so lowerCase must already be in lower case. Both must hold at least length
// characters, as no terminating zero is looked for.
bool EqualsIgnoringCase(const char* text, const char* lowerCase, size_t length)
{
    for (size_t i = 0; i < length; ++i)
    {
        if (ToLower(text[i]) != lowerCase[i])
            return false;
    }
    return true;
}
} // namespace

File::File()
    : m_Position(0)
    , m_Handle(NULL)
    , m_LastAccess(kAccessNone)
{
}

File::~File()
{
    if (m_Handle != NULL)
        Close();
}

bool File::Open(const std::string& path, int mode, int flags)
{
    // Whatever was open before is dropped even if the new open then fails. After a failure the
    // object is closed and its path is empty.
    Close();
    m_Path = path;

    if (mode < kFileModeRead || mode > kFileModeAppend)
    {
        if ((flags & kFileFlagSilent) == 0)
            ErrorString("Failed to open file at path: " + path);
        m_Path.clear();
        return false;
    }

    const std::string resolved = ResolvePath(path);
    const int attempts = (flags & kFileFlagRetry) != 0 ? kFileOpenAttempts : 1;
    for (int attempt = 0; attempt < attempts; ++attempt)
    {
        // The pause comes before attempts 2 to 5 and not after the last one, so with
        // kFileFlagRetry a file that never opens costs 4 × 0.2 = 0.8 seconds of sleep.
        if (attempt > 0)
            Thread::SleepSeconds(kFileOpenRetryDelay);
        m_Handle = fopen(resolved.c_str(), kModeStrings[mode]);
        if (m_Handle != NULL)
            break;
    }

    if (m_Handle == NULL)
    {
        if ((flags & kFileFlagSilent) == 0)
            ErrorString("Failed to open file at path: " + path);
        m_Path.clear();
        return false;
    }

    m_LastAccess = kAccessNone;
    m_Position = 0;
    if (mode == kFileModeAppend)
        m_Position = ftello(m_Handle);
    return true;
}

bool File::SeekTo(int64_t position)
{
    if (position < 0 || fseeko(m_Handle, static_cast<off_t>(position), SEEK_SET) != 0)
    {
        // No valid offset equals -1, so the next call with a valid position cannot mistake the
        // stream for being in place and skip its seek.
        m_Position = -1;
        ErrorString("Seeking in file " + m_Path);
        return false;
    }
    m_Position = position;
    return true;
}

// After Read(0, buffer, 16) has returned 16, m_Position is 16. Read(16, ...) then goes straight
// on, while WriteAt(16, ...) seeks although the position matches, because the direction turns. The
// new direction is recorded after the seek has succeeded, so a failed turn is not taken as done.
bool File::SeekForAccess(int64_t position, LastAccess access)
{
    // A seek is due when the position differs, and also when the stream turns
    // from writing to reading or back, which stdio only allows across a seek.
    bool turning = m_LastAccess != kAccessNone && m_LastAccess != access;
    if (position != m_Position || turning)
    {
        if (!SeekTo(position))
            return false;
    }
    m_LastAccess = access;
    return true;
}

size_t File::Read(int64_t position, void* buffer, size_t count)
{
    if (m_Handle == NULL)
    {
        ErrorString("Reading failed because the file was not opened");
        return 0;
    }
    if (!SeekForAccess(position, kAccessRead))
        return 0;

    // Clears end-of-file and error marks left by earlier calls, so that the ferror test below
    // speaks of this read alone.
    clearerr(m_Handle);
    size_t bytesRead = fread(buffer, 1, count, m_Handle);
    // A short count at the end of the file is a normal result and is returned as it is; it becomes
    // a failure when the stream also reports an error.
    if (bytesRead < count && ferror(m_Handle))
    {
        m_Position = -1;
        ErrorString("Reading from file " + m_Path);
        return 0;
    }
    m_Position += static_cast<int64_t>(bytesRead);
    return bytesRead;
}

bool File::Write(const void* buffer, size_t count)
{
    if (m_Handle == NULL)
    {
        ErrorString("Writing failed because the file was not opened");
        return false;
    }
    if (m_LastAccess == kAccessRead)
    {
        // Turning from reading to writing: reposition at the stream's own
        // current place, which is where the next write belongs.
        if (fseeko(m_Handle, 0, SEEK_CUR) != 0)
        {
            m_Position = -1;
            ErrorString("Seeking in file " + m_Path);
            return false;
        }
    }
    m_LastAccess = kAccessWrite;

    size_t written = fwrite(buffer, 1, count, m_Handle);
    if (written < count)
    {
        // Part of the data may have gone out: the position is no longer known.
        m_Position = -1;
        ErrorString("Writing to file " + m_Path);
        return false;
    }
    // An unknown position stays -1, since adding count to it would produce a number that looks
    // valid. A successful seek in Read or WriteAt makes it known again.
    if (m_Position >= 0)
        m_Position += static_cast<int64_t>(count);
    return true;
}

bool File::WriteAt(int64_t position, const void* buffer, size_t count)
{
    if (m_Handle == NULL)
    {
        ErrorString("Writing failed because the file was not opened");
        return false;
    }
    // This also records the write direction, so Write does not reposition the stream a second
    // time.
    if (!SeekForAccess(position, kAccessWrite))
        return false;
    return Write(buffer, count);
}

bool File::Close()
{
    if (m_Handle != NULL)
    {
        // fclose flushes buffered data, so a failed write may first show up here. The handle is
        // invalid afterwards even on failure, which is why it is cleared either way.
        if (fclose(m_Handle) != 0)
            ErrorString("Closing file " + m_Path);
        m_Handle = NULL;
    }
    m_Path.clear();
    m_Position = 0;
    m_LastAccess = kAccessNone;
    return true;
}

// operation is one of flock's LOCK_SH, LOCK_EX or LOCK_UN. In non-blocking mode false may simply
// mean that the lock is held elsewhere.
bool File::Lock(int operation, bool blocking)
{
    if (m_Handle == NULL)
        return false;
    if (!blocking)
        operation |= LOCK_NB;
    return flock(fileno(m_Handle), operation) == 0;
}

bool IsAbsolutePath(const std::string& path)
{
    return !path.empty() && path[0] == '/';
}

void SetBaseDirectory(const std::string& path)
{
    BaseDirectoryStorage() = path;
}

const std::string& GetBaseDirectory()
{
    return BaseDirectoryStorage();
}

std::string ResolvePath(const std::string& path)
{
    if (IsAbsolutePath(path))
        return path;
    return PathJoin(BaseDirectoryStorage(), path);
}

bool IsIgnoredFileName(const char* name, size_t length)
{
    if (name == NULL || length == 0)
        return true;
    if (name[0] == '.')
        return true;
    // The whole name has to match: "CVS" is ignored, "cvs2" is not.
    if (length == 3 && EqualsIgnoringCase(name, "cvs", 3))
        return true;
    if (name[length - 1] == '~')
        return true;
    // The length test keeps the pointer inside the name. For "a.TMP" the length is 5, so the
    // comparison starts at offset 1 and ".TMP" matches.
    if (length >= 4 && EqualsIgnoringCase(name + length - 4, ".tmp", 4))
        return true;
    return false;
}

bool ListDirectory(const std::string& path, std::set<std::string>& paths)
{
    std::vector<std::string> names;
    if (!ReadFolderEntries(ResolvePath(path), names))
        return false;
    for (size_t i = 0; i < names.size(); ++i)
    {
        // The folder was read through its resolved path, but the results are built on path as
        // given, so a relative folder yields relative entries. Paths already in the set are kept.
        if (!IsIgnoredFileName(names[i].c_str(), names[i].size()))
            paths.insert(PathJoin(path, names[i]));
    }
    return true;
}

bool FileExists(const std::string& path)
{
    struct stat info;
    // stat follows links, so a link to a regular file counts, while a folder or a broken link does
    // not.
    return stat(ResolvePath(path).c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool DirectoryExists(const std::string& path)
{
    // The test is an actual open, so a folder that the process may not read is reported as absent.
    DIR* folder = opendir(ResolvePath(path).c_str());
    if (folder == NULL)
        return false;
    closedir(folder);
    return true;
}

int64_t GetFileLength(const std::string& path)
{
    // Non-blocking: a FIFO at the name would wait for a writer for ever.
    int descriptor = open(ResolvePath(path).c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0)
        return 0;
    struct stat info;
    int64_t length = 0;
    if (fstat(descriptor, &info) == 0 && S_ISREG(info.st_mode))
        length = static_cast<int64_t>(info.st_size);
    close(descriptor);
    return length;
}

namespace
{
// What fstat says a name is, for a refusal's reason.
const char* KindOfNonRegularFile(mode_t mode)
{
    if (S_ISDIR(mode))
        return "it is a folder, not a regular file";
    if (S_ISFIFO(mode))
        return "it is a FIFO, not a regular file";
    if (S_ISCHR(mode))
        return "it is a character device, not a regular file";
    if (S_ISBLK(mode))
        return "it is a block device, not a regular file";
    if (S_ISSOCK(mode))
        return "it is a socket, not a regular file";
    return "it is not a regular file";
}
} // namespace

RegularFileReader::~RegularFileReader()
{
    Close();
}

// Returns false so that callers can write return Fail(...). Close leaves m_Reason alone, which
// lets ReadAll hand m_Reason itself back in as the reason.
bool RegularFileReader::Fail(const std::string& reason, Failure failure)
{
    Close();
    m_Reason = reason;
    m_Failure = failure;
    return false;
}

bool RegularFileReader::Open(const std::string& path, uint64_t maxBytes)
{
    Close();
    m_Reason.clear();
    m_Failure = kNoFailure;
    // Non-blocking: opening a FIFO for reading waits for a writer, and a
    // device may wait for whatever it serves. O_NOCTTY: a terminal at the
    // name never becomes the player's own.
    m_Descriptor = open(ResolvePath(path).c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (m_Descriptor < 0)
    {
        // A path through a file (ENOTDIR) leads to nothing, as a name that
        // is not there does.
        const int failure = errno;
        return Fail(std::strerror(failure), failure == ENOENT || failure == ENOTDIR ? kMissing : kCannotOpen);
    }
    struct stat info;
    // Asks about the descriptor and not the name, so the answer describes the file that will be
    // read even if the name is replaced meanwhile.
    if (fstat(m_Descriptor, &info) != 0)
        return Fail(std::strerror(errno), kCannotOpen);
    if (!S_ISREG(info.st_mode))
        return Fail(KindOfNonRegularFile(info.st_mode), kNotRegular);
    m_Size = static_cast<uint64_t>(info.st_size);
    // The bound itself is allowed: with maxBytes 100, a file of 100 bytes opens and one of 101 is
    // refused.
    if (maxBytes != 0 && m_Size > maxBytes)
        return Fail("it is larger than " + std::to_string(maxBytes) + " bytes", kTooLarge);
    // A regular file reads the same either way; blocking reads keep the
    // loop below simple on file systems that honour the flag.
    const int flags = fcntl(m_Descriptor, F_GETFL);
    if (flags < 0 || fcntl(m_Descriptor, F_SETFL, flags & ~O_NONBLOCK) != 0)
        return Fail(std::strerror(errno), kCannotOpen);
    return true;
}

// Errors here set the reason and the failure kind but leave the descriptor open, unlike those that
// go through Fail.
int64_t RegularFileReader::Read(void* buffer, size_t count)
{
    if (m_Descriptor < 0)
    {
        m_Reason = "it is not open";
        m_Failure = kReadError;
        return -1;
    }
    size_t done = 0;
    // One read may deliver less than asked. For a count of 100 it may give 60 bytes, and the next
    // round then asks for 40 at offset 60. A result of 0 means the end of the file.
    while (done < count)
    {
        const ssize_t got = read(m_Descriptor, static_cast<char*>(buffer) + done, count - done);
        if (got < 0)
        {
            if (errno == EINTR)
                continue;
            m_Reason = std::strerror(errno);
            m_Failure = kReadError;
            return -1;
        }
        if (got == 0)
            break;
        done += static_cast<size_t>(got);
    }
    return static_cast<int64_t>(done);
}

bool RegularFileReader::ReadAll(std::string& bytes)
{
    bytes.clear();
    if (m_Descriptor < 0)
        return Fail("it is not open", kReadError);
    // Goes back to the start, so earlier Read calls do not shift what is taken as the whole file.
    if (lseek(m_Descriptor, 0, SEEK_SET) != 0)
        return Fail(std::strerror(errno), kReadError);
    // Filled apart from bytes and swapped in at the end, so a failure leaves the caller an empty
    // string and not a partial one.
    std::string read;
    try
    {
        // The size comes from the file, and resize throws when a string or the memory cannot hold
        // it. Catching that turns it into an ordinary refusal.
        read.resize(static_cast<size_t>(m_Size));
    }
    catch (const std::exception&)
    {
        return Fail("it is larger than this machine can hold (" + std::to_string(m_Size) + " bytes)", kTooLarge);
    }
    // An empty file skips the read; 0 then equals m_Size and the call succeeds with empty bytes.
    const int64_t got = read.empty() ? 0 : Read(&read[0], read.size());
    if (got < 0)
        return Fail(m_Reason, kReadError);
    // A file cut short meanwhile is not taken half; one that grew is taken
    // as fstat found it, as a reader of a log being written wants it.
    if (static_cast<uint64_t>(got) != m_Size)
        return Fail("it changed while it was read", kReadError);
    bytes.swap(read);
    return true;
}

// Keeps the reason and the failure kind, so they can still be asked for after a failed Open.
// Calling it again does nothing more, as the descriptor is already -1.
void RegularFileReader::Close()
{
    if (m_Descriptor >= 0)
        close(m_Descriptor);
    m_Descriptor = -1;
    m_Size = 0;
}

bool ReadRegularFile(const std::string& path, uint64_t maxBytes, std::string& bytes, std::string& reason)
{
    bytes.clear();
    RegularFileReader reader;
    if (!reader.Open(path, maxBytes) || !reader.ReadAll(bytes))
    {
        reason = reader.GetReason();
        return false;
    }
    reason.clear();
    return true;
}

bool ReadStringFromFile(std::string& text, const std::string& path)
{
    std::string reason;
    return ReadRegularFile(path, 0, text, reason);
}

bool ReadFromFile(const std::string& path, void* buffer, size_t length)
{
    File file;
    if (!file.Open(path, kFileModeRead, kFileFlagSilent))
        return false;
    int64_t fileLength = 0;
    // The length is checked before reading. For a 10-byte file, a length of 4 reads the first 4
    // bytes and succeeds, while a length of 16 fails with the buffer untouched.
    bool ok = GetOpenedFileLength(file.GetHandle(), fileLength) &&
              static_cast<uint64_t>(fileLength) >= length &&
              (length == 0 || file.Read(0, buffer, length) == length);
    file.Close();
    return ok;
}

bool WriteBytesToFile(const void* data, size_t length, const std::string& path)
{
    // Through the writer that never waits for a pipe's reader at the name
    // (a blocking open would wait for one for ever) nor for one that
    // stopped reading.
    UserFileWriter writer;
    std::string reason;
    if (!writer.Open(AT_FDCWD, ResolvePath(path), O_CREAT | O_TRUNC, reason))
    {
        ErrorString("Failed to open file at path: " + path + ": " + reason);
        return false;
    }
    if (!writer.WriteAll(data, length, "the program reading it stopped reading", reason))
    {
        ErrorString("Writing to file " + path + " failed: " + reason);
        return false;
    }
    writer.Close();
    return true;
}

// Makes a single level, so the parent must exist. A folder already there is a success and a
// regular file a refusal; another kind of entry falls through to mkdir, which fails because the
// name is taken.
bool CreateDirectory(const std::string& path)
{
    const std::string resolved = ResolvePath(path);
    struct stat info;
    if (stat(resolved.c_str(), &info) == 0)
    {
        if (S_ISREG(info.st_mode))
            return false;
        if (S_ISDIR(info.st_mode))
            return true;
    }
    return mkdir(resolved.c_str(), 0755) == 0;
}

bool CreateDirectoryRecursive(const std::string& path)
{
    if (path.empty())
        return false;
    if (DirectoryExists(path))
        return true;
    std::string parent = PathParentDirectory(path);
    // Parents come first because mkdir makes one level at a time. The comparison with path ends
    // the recursion where a path is its own parent.
    if (!parent.empty() && parent != path && !CreateDirectoryRecursive(parent))
        return false;
    // Another process may have made it in between.
    return CreateDirectory(path) || DirectoryExists(path);
}

// Works on the text alone and does not look up links. For "/a/./b/../c" it keeps a, skips ".",
// adds b, removes b again at ".." and adds c, which gives "/a/c".
std::string MakeAbsolutePath(const std::string& path)
{
    std::string joined = path;
    if (path.empty() || path[0] != '/')
    {
        std::vector<char> buffer(4096);
        if (getcwd(buffer.data(), buffer.size()) == nullptr)
            return path;
        joined = PathJoin(buffer.data(), path);
    }
    std::vector<std::string> parts;
    for (const std::string& part : SplitPathComponents(joined, '/'))
    {
        if (part == ".")
            continue;
        if (part == "..")
        {
            // A ".." with nothing left to remove is dropped, so "/../x" becomes "/x".
            if (!parts.empty())
                parts.pop_back();
            continue;
        }
        parts.push_back(part);
    }
    std::string result;
    for (const std::string& part : parts)
        result += "/" + part;
    return result.empty() ? std::string("/") : result;
}

int DeleteFileOrFolderRecursive(const std::string& path)
{
    struct stat info;
    int result = lstat(path.c_str(), &info);
    if (result != 0)
        return result;
    if (!S_ISDIR(info.st_mode))
        return unlink(path.c_str());

    std::vector<std::string> names;
    if (!ReadFolderEntries(path, names))
        return -1;
    // rmdir needs an empty folder, so the contents go first. The first failure ends the walk, and
    // entries deleted before it stay deleted.
    for (size_t i = 0; i < names.size(); ++i)
    {
        result = DeleteFileOrFolderRecursive(PathJoin(path, names[i]));
        if (result != 0)
            return result;
    }
    return rmdir(path.c_str());
}

bool DeleteFileOrFolder(const std::string& path)
{
    // A path that does not exist gives false, because lstat already fails on it.
    return DeleteFileOrFolderRecursive(ResolvePath(path)) == 0;
}

bool IsFileOrFolderLocked(const std::string& path)
{
    return IsResolvedPathLocked(ResolvePath(path), true);
}

std::string GetApplicationBundlePath()
{
    BundlePathCache& cache = BundlePathStorage();
    if (!cache.cached)
    {
        std::vector<char> buffer(4096);
        for (;;)
        {
            ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
            if (length < 0)
            {
                ErrorString("Could not find the path of the running executable");
                // The failure is not cached, so the next call looks the path up again.
                return std::string();
            }
            if (static_cast<size_t>(length) < buffer.size())
            {
                // readlink adds no terminating zero, so the string is built from the returned
                // length.
                cache.path = PathParentDirectory(std::string(buffer.data(), static_cast<size_t>(length)));
                break;
            }
            // The link did not fit: it may have been cut, try a larger buffer.
            buffer.resize(buffer.size() * 2);
        }
        cache.cached = true;
    }
    return cache.path;
}

void SetApplicationBundlePath(const std::string& path)
{
    BundlePathCache& cache = BundlePathStorage();
    cache.path = path;
    cache.cached = true;
}
