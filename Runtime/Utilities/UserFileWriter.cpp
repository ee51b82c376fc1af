#include "Runtime/Utilities/UserFileWriter.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

constexpr std::chrono::milliseconds UserFileWriter::kStoppedReaderWait;

const char UserFileWriter::kNoReaderReason[] = "no program reads this pipe (start the one that reads it first)";

namespace
{
const int kOpenFlags = O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

// The folder a new file of that name would be made in.
std::string ParentFolder(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

bool IsPipe(int folder, const std::string& path)
{
    struct stat status;
    return fstatat(folder, path.c_str(), &status, 0) == 0 && S_ISFIFO(status.st_mode);
}

// A non-blocking open of a pipe finds no reader as ENXIO, whose own text
// names a device.
std::string OpenFailure(int folder, const std::string& path, int error)
{
    return error == ENXIO && IsPipe(folder, path) ? UserFileWriter::kNoReaderReason : std::strerror(error);
}
} // namespace

UserFileWriter::~UserFileWriter()
{
    Close();
}

bool UserFileWriter::Check(int folder, const std::string& path, std::string& reason)
{
    if (m_Descriptor >= 0)
        return true;
    struct stat status;
    if (fstatat(folder, path.c_str(), &status, 0) == 0)
    {
        if (S_ISDIR(status.st_mode))
        {
            reason = std::strerror(EISDIR);
            return false;
        }
        const int file = openat(folder, path.c_str(), kOpenFlags);
        if (file < 0)
        {
            reason = OpenFailure(folder, path, errno);
            return false;
        }
        if (!S_ISFIFO(status.st_mode))
        {
            close(file);
            return true;
        }
        Adopt(file);
        return true;
    }
    int error = errno;
    if (error == ENOENT)
    {
        // A name ending in '/' is a folder's, which writing a file cannot make.
        const std::string parent = ParentFolder(path);
        if (path.empty() || path.back() == '/')
            error = EISDIR;
        else if (fstatat(folder, parent.c_str(), &status, 0) != 0)
            error = errno;
        else if (!S_ISDIR(status.st_mode))
            error = ENOTDIR;
        else if (faccessat(folder, parent.c_str(), W_OK | X_OK, AT_EACCESS) != 0)
            error = errno;
        else
            return true;
    }
    reason = std::strerror(error);
    return false;
}

bool UserFileWriter::Open(int folder, const std::string& path, int flags, std::string& reason)
{
    if (m_Descriptor >= 0)
        return true;
    const int file = openat(folder, path.c_str(), kOpenFlags | flags, 0644);
    if (file < 0)
    {
        reason = OpenFailure(folder, path, errno);
        return false;
    }
    Adopt(file);
    return true;
}

void UserFileWriter::Adopt(int descriptor)
{
    Close();
    m_Descriptor = descriptor;
    struct stat status;
    m_Regular = fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode);
}

bool UserFileWriter::WriteAll(const void* bytes, size_t size, const std::string& stoppedReason, std::string& reason)
{
    // A pipe whose reader has gone answers EPIPE: the player runs with
    // SIGPIPE ignored (the script runtime ignores it as it starts), so a
    // stream's end is a failed write.
    const char* at = static_cast<const char*>(bytes);
    auto lastTaken = std::chrono::steady_clock::now();
    while (size > 0)
    {
        const ssize_t written = write(m_Descriptor, at, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0 && errno == EAGAIN)
        {
            const auto waited = std::chrono::steady_clock::now() - lastTaken;
            if (waited >= kStoppedReaderWait)
            {
                reason = stoppedReason;
                return false;
            }
            // A reader that has gone wakes this too, and the write then
            // answers EPIPE.
            struct pollfd ready = {m_Descriptor, POLLOUT, 0};
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(kStoppedReaderWait - waited);
            poll(&ready, 1, int(left.count()) + 1);
            continue;
        }
        if (written <= 0)
        {
            reason = std::strerror(written < 0 ? errno : ENOSPC);
            return false;
        }
        at += written;
        size -= size_t(written);
        lastTaken = std::chrono::steady_clock::now();
    }
    return true;
}

void UserFileWriter::Close()
{
    if (m_Descriptor >= 0)
        close(m_Descriptor);
    m_Descriptor = -1;
    m_Regular = false;
}
