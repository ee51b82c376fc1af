#include "Platform/Prefs/PrefsFileLock.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "Platform/Prefs/FilePrefsStore.h"

namespace
{
int LockNow(int handle)
{
    int locked;
    do
        locked = flock(handle, LOCK_EX | LOCK_NB);
    while (locked != 0 && errno == EINTR);
    return locked;
}
} // namespace

PrefsFileLock::~PrefsFileLock()
{
    Release();
}

void PrefsFileLock::Release()
{
    if (m_Handle >= 0)
        close(m_Handle);
    m_Handle = -1;
}

bool PrefsFileLock::CreateLocked(bool& failed)
{
    failed = false;
    // Made complete and locked under a name of its own, then linked into
    // place: link, unlike rename, fails when another player made the file
    // first, and the file is never there unlocked or empty.
    std::string temporary = m_LockedPath + ".new-XXXXXX";
    const int handle = mkostemp(&temporary[0], O_CLOEXEC);
    if (handle < 0)
    {
        m_Failure = std::string("a file cannot be made in its folder (") + std::strerror(errno) + ")";
        failed = true;
        return false;
    }
    std::string failure;
    if (LockNow(handle) != 0)
        failure = std::strerror(errno);
    else
        WritePlayerPrefsData(handle, SerializePlayerPrefsFile(std::vector<PlayerPrefsFileEntry>()), failure);
    if (failure.empty() && link(temporary.c_str(), m_LockedPath.c_str()) != 0)
    {
        if (errno == EEXIST)
        {
            unlink(temporary.c_str());
            close(handle);
            return false;
        }
        failure = std::strerror(errno);
    }
    unlink(temporary.c_str());
    struct stat info;
    if (failure.empty() && fstat(handle, &info) != 0)
        failure = std::strerror(errno);
    if (!failure.empty())
    {
        close(handle);
        m_Failure = "it cannot be made (" + failure + ")";
        failed = true;
        return false;
    }
    SyncPlayerPrefsFolder(PlayerPrefsFolderOf(m_LockedPath));
    m_Handle = handle;
    m_Device = info.st_dev;
    m_Inode = info.st_ino;
    return true;
}

PrefsFileLock::Outcome PrefsFileLock::Take(const std::string& prefsPath)
{
    Release();
    m_Displaced = false;
    m_Failure.clear();
    m_LockedPath = PlayerPrefsSavedFilePath(prefsPath);
    const std::string folder = PlayerPrefsFolderOf(m_LockedPath);
    if (!CreatePlayerPrefsFolder(folder))
    {
        m_Failure = "the folder '" + folder + "' cannot be created (" + std::strerror(errno) + ")";
        return kNoFolder;
    }
    // A holder's save puts a new file in place between this player's open
    // and its lock; the lock then went to a file no longer there, and is
    // taken again on the new one. Saves are seconds apart, so a few tries
    // reach a file that stays.
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        // Read-only is enough for the lock, and lets a file this user may
        // read but not write be locked too (a save replaces it). Not
        // inherited by the programs the player starts (the URL opener): a
        // child outliving the player would hold its lock. Never waits for
        // a writer of a pipe put in its place.
        const int handle = open(m_LockedPath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
        if (handle < 0)
        {
            if (errno != ENOENT)
            {
                m_Failure = std::strerror(errno);
                return kUnavailable;
            }
            bool failed = false;
            if (CreateLocked(failed))
                return kTaken;
            if (failed)
                return kUnavailable;
            continue;
        }
        struct stat info;
        if (fstat(handle, &info) != 0 || !S_ISREG(info.st_mode))
        {
            m_Failure = S_ISDIR(info.st_mode) ? "it is a folder" : "it is no plain file";
            close(handle);
            return kUnavailable;
        }
        if (LockNow(handle) != 0)
        {
            const int error = errno;
            close(handle);
            if (error == EWOULDBLOCK)
                return kHeldElsewhere;
            m_Failure = std::strerror(error);
            return kUnavailable;
        }
        m_Handle = handle;
        m_Device = info.st_dev;
        m_Inode = info.st_ino;
        bool absent = false;
        if (IsLockedFileAtPath(absent))
            return kTaken;
        Release();
    }
    m_Failure = "it was replaced again at every try";
    return kUnavailable;
}

bool PrefsFileLock::IsLockedFileAtPath(bool& absent) const
{
    struct stat info;
    absent = false;
    if (stat(m_LockedPath.c_str(), &info) != 0)
    {
        absent = errno == ENOENT;
        return false;
    }
    return info.st_dev == m_Device && info.st_ino == m_Inode;
}

bool PrefsFileLock::Save(const std::string& data, const std::string& temporary, std::string& failure)
{
    failure.clear();
    if (m_Handle < 0)
    {
        failure = "its lock is not held";
        return false;
    }
    bool absent = false;
    if (!IsLockedFileAtPath(absent) && !absent)
    {
        failure = "another program put a file of its own in its place while this player ran, and that file is "
                  "kept as it is";
        m_Displaced = true;
        Release();
        return false;
    }
    struct stat held;
    if (fstat(m_Handle, &held) != 0)
    {
        failure = std::strerror(errno);
        return false;
    }
    // Written and closed, then opened again for the lock: the file is
    // complete on disk, and locked, before it takes the old one's place.
    const int written = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (written < 0)
    {
        failure = temporary + ": " + std::strerror(errno);
        return false;
    }
    WritePlayerPrefsData(written, data, failure);
    if (close(written) != 0 && failure.empty())
        failure = std::strerror(errno);
    const int handle = failure.empty() ? open(temporary.c_str(), O_RDONLY | O_CLOEXEC) : -1;
    if (failure.empty() && (handle < 0 || LockNow(handle) != 0))
        failure = temporary + ": " + std::strerror(errno);
    if (!failure.empty())
    {
        if (handle >= 0)
            close(handle);
        unlink(temporary.c_str());
        return false;
    }
    if (failure.empty() && !absent && held.st_nlink > 1)
    {
        // Each name of the file keeps it: written in place, through a
        // handle of its own on the locked file. A crash half-way leaves the
        // complete data in temporary, which the next start reads.
        const int file = open(m_LockedPath.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
        struct stat info;
        if (file < 0 || fstat(file, &info) != 0 || info.st_dev != m_Device || info.st_ino != m_Inode)
            failure = file < 0 ? std::string(std::strerror(errno)) : std::string("it was replaced meanwhile");
        else if (ftruncate(file, 0) != 0)
            failure = std::strerror(errno);
        else
            WritePlayerPrefsData(file, data, failure);
        if (file >= 0)
            close(file);
        close(handle);
        if (failure.empty())
        {
            unlink(temporary.c_str());
            SyncPlayerPrefsFolder(PlayerPrefsFolderOf(m_LockedPath));
        }
        return failure.empty();
    }
    // The new file, locked already, takes the old one's place; a deleted
    // file is made again, unless another program made one meanwhile.
    if (failure.empty() && absent)
    {
        if (link(temporary.c_str(), m_LockedPath.c_str()) != 0)
        {
            m_Displaced = errno == EEXIST;
            failure = m_Displaced ? std::string("another program made a file of its own in its place while this "
                                                "player ran, and that file is kept as it is")
                                  : std::string(std::strerror(errno));
        }
        else
            unlink(temporary.c_str());
    }
    else if (failure.empty() && rename(temporary.c_str(), m_LockedPath.c_str()) != 0)
        failure = std::strerror(errno);
    struct stat info;
    if (failure.empty() && fstat(handle, &info) != 0)
        failure = std::strerror(errno);
    if (!failure.empty())
    {
        close(handle);
        unlink(temporary.c_str());
        if (m_Displaced)
            Release();
        return false;
    }
    SyncPlayerPrefsFolder(PlayerPrefsFolderOf(m_LockedPath));
    close(m_Handle);
    m_Handle = handle;
    m_Device = info.st_dev;
    m_Inode = info.st_ino;
    return true;
}
