#include "tools/GameData/DataFolderLock.h"

#include "Runtime/Utilities/FileLock.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
const char kLockLine[] = "nivex-game-data: a build into the folder beside this file holds it\n";

bool SameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The file holds exactly the builder's line: a lock file of its own, left
// by a build that was killed or written by this one.
bool HoldsLockLine(int descriptor)
{
    char bytes[sizeof(kLockLine)];
    const ssize_t count = pread(descriptor, bytes, sizeof(bytes), 0);
    return count == ssize_t(sizeof(kLockLine) - 1) && std::memcmp(bytes, kLockLine, sizeof(kLockLine) - 1) == 0;
}
} // namespace

bool DataFolderLock::Take(const std::string& target, std::string& error)
{
    const std::string path = target + ".lock";
    // A data folder in folders not made yet: they are made for it.
    std::error_code failure;
    std::filesystem::create_directories(std::filesystem::path(target).parent_path(), failure);
    // A build that held the file and removed it as this one opened it
    // leaves this one locking a file without a name: open it again.
    for (int attempt = 0; attempt < 8; ++attempt)
    {
        const int descriptor = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        const bool made = descriptor >= 0;
        const int opened =
            made ? descriptor : errno == EEXIST ? open(path.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC) : -1;
        if (opened < 0)
        {
            error = path + ": the build's lock file cannot be opened: " + std::strerror(errno) +
                    (errno == ELOOP ? " (it is a symbolic link; remove it)" : "");
            return false;
        }
        if (made && write(opened, kLockLine, sizeof(kLockLine) - 1) != ssize_t(sizeof(kLockLine) - 1))
        {
            error = path + ": the build's lock file cannot be written: " + std::strerror(errno);
            unlink(path.c_str());
            close(opened);
            return false;
        }
        if (!LockWholeFileNow(opened))
        {
            const int failure = errno;
            close(opened);
            error = path + (failure == EWOULDBLOCK
                                ? ": another build into " + target + " runs (it holds this file); this one stops "
                                  "and changes nothing"
                                : ": the build's lock file cannot be locked: " + std::string(std::strerror(failure)));
            return false;
        }
        struct stat held, named;
        if (fstat(opened, &held) == 0 && lstat(path.c_str(), &named) == 0 && SameFile(held, named))
        {
            m_Descriptor = opened;
            m_Path = path;
            return true;
        }
        close(opened);
    }
    error = path + ": the build's lock file keeps being replaced; no build into " + target + " is started";
    return false;
}

DataFolderLock::~DataFolderLock()
{
    if (m_Descriptor < 0)
        return;
    // Removed while still locked, so a build that opens it meanwhile finds
    // its name gone and opens it again.
    struct stat held, named;
    if (HoldsLockLine(m_Descriptor) && fstat(m_Descriptor, &held) == 0 && lstat(m_Path.c_str(), &named) == 0 &&
        SameFile(held, named))
        unlink(m_Path.c_str());
    close(m_Descriptor);
}
