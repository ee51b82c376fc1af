#pragma once
// File access for the engine: a positioned stdio file, whole-file helpers,
// folder listing, creation and recursive deletion, and resolution of relative
// paths against the process-wide base folder.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <set>
#include <string>

// Open modes of File::Open.
enum FileOpenMode
{
    kFileModeRead = 0,      // "rb"
    kFileModeWrite = 1,     // "wb": create or truncate
    kFileModeReadWrite = 2, // "r+b": an existing file
    kFileModeAppend = 3,    // "ab"
};

// Flag bits of File::Open.
enum FileOpenFlags
{
    kFileFlagSilent = 0x1, // no message when the open finally fails
    kFileFlagRetry = 0x2,  // up to kFileOpenAttempts attempts, kFileOpenRetryDelay apart
};

const int kFileOpenAttempts = 5;
const double kFileOpenRetryDelay = 0.2;

class File
{
public:
    File();
    // Closes a handle that is still open so that buffered writes reach the disk.
    ~File();

    File(const File&) = delete;
    File& operator=(const File&) = delete;

    bool Open(const std::string& path, int mode, int flags = 0);
    // Reads up to count bytes at position; returns the bytes read, 0 on failure.
    size_t Read(int64_t position, void* buffer, size_t count);
    // Writes at the current position.
    bool Write(const void* buffer, size_t count);
    bool WriteAt(int64_t position, const void* buffer, size_t count);
    // Always true; a failing close is reported.
    bool Close();
    // flock(operation) on the open handle; non-blocking unless blocking is set.
    bool Lock(int operation, bool blocking);

    bool IsOpen() const { return m_Handle != NULL; }
    // -1 once a seek, read or write failed: the next positioned call seeks again.
    int64_t GetPosition() const { return m_Position; }
    const std::string& GetPath() const { return m_Path; }
    FILE* GetHandle() const { return m_Handle; }

private:
    // stdio needs a seek between a write and a following read (and back);
    // this remembers which direction the stream moved last.
    enum LastAccess
    {
        kAccessNone,
        kAccessRead,
        kAccessWrite,
    };

    bool SeekTo(int64_t position);
    bool SeekForAccess(int64_t position, LastAccess access);

    int64_t m_Position;
    FILE* m_Handle;
    std::string m_Path;
    LastAccess m_LastAccess;
};

bool IsAbsolutePath(const std::string& path);

void SetBaseDirectory(const std::string& path);
const std::string& GetBaseDirectory();
// Absolute paths unchanged; relative ones joined to the base folder.
std::string ResolvePath(const std::string& path);

// Names that folder listings skip: empty, hidden (leading "."), "cvs",
// editor backups ("~") and "*.tmp" (case-insensitive).
bool IsIgnoredFileName(const char* name, size_t length);

// Adds PathJoin(path, entry) for every entry of the folder that is not ignored;
// false when the folder cannot be opened. Not recursive.
bool ListDirectory(const std::string& path, std::set<std::string>& paths);

bool FileExists(const std::string& path);
bool DirectoryExists(const std::string& path);
// 0 when the file cannot be opened for reading.
int64_t GetFileLength(const std::string& path);

// The one way to read a file named from outside (the data folder, the
// command line, the builder's content): the name is opened without
// blocking (a FIFO at it would wait for a writer for ever) and without
// becoming the process's terminal, fstat decides, and anything but a
// regular file is refused by kind before a byte is read; a file larger
// than the caller's bound for its kind is refused unread. Reasons are
// short and true, each to follow "cannot be read: ": the system's own
// ("Permission denied", "Too many levels of symbolic links", "File name too
// long"), "it is a FIFO, not a regular file" (a folder, a character
// device…), "it is larger than N bytes", "it changed while it was read".
// Relative paths are resolved as File::Open resolves them.
class RegularFileReader
{
public:
    RegularFileReader() = default;
    ~RegularFileReader();
    RegularFileReader(const RegularFileReader&) = delete;
    RegularFileReader& operator=(const RegularFileReader&) = delete;

    // Opens the file for reading; false with the reason. maxBytes bounds
    // the file's size as fstat reports it (0: no bound, for readers that
    // only stream through it).
    bool Open(const std::string& path, uint64_t maxBytes = 0);
    // Reads up to count bytes at the current place, across short reads and
    // interruptions; the bytes read (fewer only at the end), or -1 with the
    // reason on a read error.
    int64_t Read(void* buffer, size_t count);
    // The whole file as fstat found it at the open; a file cut short
    // meanwhile is refused, never half taken.
    bool ReadAll(std::string& bytes);
    void Close();

    // What the last failure was, for callers whose lines differ by it (a
    // file too large for its kind is a damaged one).
    enum Failure
    {
        kNoFailure = 0,
        kMissing = 1,
        kCannotOpen = 2,
        kNotRegular = 3,
        kTooLarge = 4,
        kReadError = 5,
    };
    Failure GetFailure() const { return m_Failure; }

    bool IsOpen() const { return m_Descriptor >= 0; }
    uint64_t GetSize() const { return m_Size; }
    const std::string& GetReason() const { return m_Reason; }

private:
    bool Fail(const std::string& reason, Failure failure);

    int m_Descriptor = -1;
    Failure m_Failure = kNoFailure;
    uint64_t m_Size = 0;
    std::string m_Reason;
};

// The whole regular file at path, no larger than maxBytes; false with the
// reason (RegularFileReader's) and bytes empty.
bool ReadRegularFile(const std::string& path, uint64_t maxBytes, std::string& bytes, std::string& reason);

// ReadRegularFile without a bound of its own or a reason, for callers
// that only tell read from not read.
bool ReadStringFromFile(std::string& text, const std::string& path);
bool ReadFromFile(const std::string& path, void* buffer, size_t length);
bool WriteBytesToFile(const void* data, size_t length, const std::string& path);

bool CreateDirectory(const std::string& path);
// Creates the folder and every missing folder above it; true when the folder
// exists afterwards.
bool CreateDirectoryRecursive(const std::string& path);
// An absolute path taken against the process's working directory, with "."
// and ".." steps, repeated and trailing '/' removed. Absolute paths are only
// tidied. The working directory unknown: the path unchanged.
std::string MakeAbsolutePath(const std::string& path);
// Returns 0 or the result of the failing call. The path is used as given
// (callers pass resolved paths); links are removed, never followed.
int DeleteFileOrFolderRecursive(const std::string& path);
bool DeleteFileOrFolder(const std::string& path);
bool IsFileOrFolderLocked(const std::string& path);

// The folder holding the running executable, looked up once and cached.
std::string GetApplicationBundlePath();
// Overrides the cached bundle path (start-up and tests).
void SetApplicationBundlePath(const std::string& path);
