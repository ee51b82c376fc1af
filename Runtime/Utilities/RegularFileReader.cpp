/*
 * Reads a file through one owned descriptor, which Open keeps only once its checks have passed.
 * Open first drops whatever was open before, so after a failed Open the reader is closed and Read
 * answers -1. The reason string is written only on failure and must not be null.
 */
#include "Runtime/Utilities/RegularFileReader.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

RegularFileReader::~RegularFileReader()
{
    Close();
}

bool RegularFileReader::Open(const std::string& path, uint64_t maxLength, std::string* reason)
{
    Close();
    // c_str() ends at the first zero byte, so without this test a name "a\0b" would open "a".
    if (path.find('\0') != std::string::npos)
    {
        *reason = "the name holds a zero byte";
        return false;
    }
    const int descriptor = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0)
    {
        *reason = strerror(errno);
        return false;
    }
    struct stat status;
    if (fstat(descriptor, &status) != 0)
    {
        *reason = strerror(errno);
        close(descriptor);
        return false;
    }
    if (!S_ISREG(status.st_mode))
    {
        *reason = S_ISDIR(status.st_mode) ? "it is a folder" : "it is not a regular file";
        close(descriptor);
        return false;
    }
    // The limit itself is allowed: with maxLength 100, a file of 100 bytes passes and one of 101
    // is refused.
    if (uint64_t(status.st_size) > maxLength)
    {
        *reason = "it is larger than " + std::to_string(maxLength) + " bytes";
        close(descriptor);
        return false;
    }
    // A regular file never blocks; the flag goes so that reads behave plainly.
    fcntl(descriptor, F_SETFL, fcntl(descriptor, F_GETFL) & ~O_NONBLOCK);
    m_Descriptor = descriptor;
    m_Length = uint64_t(status.st_size);
    return true;
}

int64_t RegularFileReader::Read(void* buffer, size_t count, std::string* reason)
{
    if (m_Descriptor < 0)
    {
        *reason = "the file is not open";
        return -1;
    }
    for (;;)
    {
        const ssize_t got = read(m_Descriptor, buffer, count);
        if (got >= 0)
            return int64_t(got);
        // A signal that arrives before any byte was read is no failure, so the read is tried
        // again.
        if (errno != EINTR)
        {
            *reason = strerror(errno);
            return -1;
        }
    }
}

void RegularFileReader::Close()
{
    if (m_Descriptor >= 0)
        close(m_Descriptor);
    // Without the reset, a later Close, such as the destructor's, would close a number the system
    // may have given to another file.
    m_Descriptor = -1;
    m_Length = 0;
}
