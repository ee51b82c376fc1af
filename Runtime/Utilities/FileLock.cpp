#include "Runtime/Utilities/FileLock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>

bool LockWholeFileNow(int descriptor)
{
    for (;;)
    {
        if (flock(descriptor, LOCK_EX | LOCK_NB) == 0)
            return true;
        if (errno == EINTR)
            continue;
        if (errno != ENOLCK && errno != EOPNOTSUPP && errno != EINVAL)
            return false;
        // A classic fcntl lock would belong to the process, so a second
        // descriptor of this process would take it again and closing any
        // descriptor of the file would drop it: the open file's own record
        // lock behaves as flock does.
        struct flock record = {};
        record.l_type = F_WRLCK;
        record.l_whence = SEEK_SET;
        for (;;)
        {
            if (fcntl(descriptor, F_OFD_SETLK, &record) == 0)
                return true;
            if (errno == EINTR)
                continue;
            if (errno == EACCES || errno == EAGAIN)
                errno = EWOULDBLOCK;
            return false;
        }
    }
}
