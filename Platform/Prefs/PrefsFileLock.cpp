#include "Platform/Prefs/PrefsFileLock.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "Platform/Prefs/FilePrefsStore.h"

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

PrefsFileLock::Outcome PrefsFileLock::Take(const std::string& prefsPath)
{
    Release();
    m_Failure.clear();
    m_LockPath = PlayerPrefsSavedFilePath(prefsPath) + ".lock";
    const std::string folder = PlayerPrefsFolderOf(m_LockPath);
    if (!CreatePlayerPrefsFolder(folder))
    {
        m_Failure = "the folder '" + folder + "' cannot be created (" + std::strerror(errno) + ")";
        return kUnavailable;
    }
    // Not inherited by the programs the player starts (the URL opener): a
    // child outliving the player would hold its lock.
    const int handle = open(m_LockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (handle < 0)
    {
        m_Failure = std::strerror(errno);
        return kUnavailable;
    }
    int locked;
    do
        locked = flock(handle, LOCK_EX | LOCK_NB);
    while (locked != 0 && errno == EINTR);
    if (locked != 0)
    {
        const int error = errno;
        close(handle);
        if (error == EWOULDBLOCK)
            return kHeldElsewhere;
        m_Failure = std::strerror(error);
        return kUnavailable;
    }
    m_Handle = handle;
    return kTaken;
}
