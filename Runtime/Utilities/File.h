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
