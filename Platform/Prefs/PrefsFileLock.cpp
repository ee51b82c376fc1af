#include "Platform/Prefs/PrefsFileLock.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "Platform/Prefs/FilePrefsStore.h"
#include "Runtime/Utilities/FileLock.h"

namespace
{
// For the lock: read and write where the user may. A file this user may
// read but not write is locked too (a save replaces it by a new one). Not
// inherited by the programs the player starts (the URL opener): a child
// outliving the player would hold its lock. Never waits for a writer of a
// pipe put in its place, and never follows a link put there since the
// path was resolved.
int OpenForLock(const std::string& path)
{
    const int flags = O_CLOEXEC | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW;
    const int handle = open(path.c_str(), O_RDWR | flags);
    if (handle >= 0 || (errno != EACCES && errno != EROFS))
        return handle;
    return open(path.c_str(), O_RDONLY | flags);
}

PrefsFileLock::SaveOutcome NotSaved(std::string& failure, const std::string& reason)
{
    if (failure.empty())
        failure = reason;
    return PrefsFileLock::kNotSaved;
}

// The complete data under the temporary name, flushed and closed (a network
// file system reports a late write's failure at the close), opened again
// and, when lock is set, locked: the descriptor on it, with its identity in
// made; -1 with the reason. A link at the temporary name is replaced, its
// target left alone.
int WriteTemporary(const std::string& temporary, const std::string& data, bool lock, struct stat& made,
                   std::string& failure)
{
    const int flags = O_CLOEXEC | O_NOCTTY | O_NOFOLLOW;
    int written = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | flags, 0600);
    // A file left by a save that stopped half-way, or a link: replaced.
    if (written < 0 && errno == EEXIST && unlink(temporary.c_str()) == 0)
        written = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | flags, 0600);
    if (written < 0)
        return NotSaved(failure, temporary + ": " + std::strerror(errno)), -1;
    if (fstat(written, &made) != 0)
        failure = std::strerror(errno);
    else
        WritePlayerPrefsData(written, data, failure);
    if (close(written) != 0 && failure.empty())
        failure = std::strerror(errno);
    int handle = failure.empty() ? open(temporary.c_str(), O_RDWR | flags) : -1;
    struct stat opened;
    if (failure.empty() && (handle < 0 || fstat(handle, &opened) != 0 || (lock && !LockWholeFileNow(handle))))
        failure = temporary + ": " + std::strerror(errno);
    else if (failure.empty() && (opened.st_dev != made.st_dev || opened.st_ino != made.st_ino))
        failure = temporary + ": it was replaced while it was written";
    if (failure.empty())
        return handle;
    if (handle >= 0)
        close(handle);
    unlink(temporary.c_str());
    return -1;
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
    m_Device = 0;
    m_Inode = 0;
}

void PrefsFileLock::Hold(int handle, dev_t device, ino_t inode)
{
    if (m_Handle >= 0 && m_Handle != handle)
        close(m_Handle);
    m_Handle = handle;
    m_Device = device;
    m_Inode = inode;
}

void PrefsFileLock::NameWithoutLock(const std::string& prefsPath)
{
    Release();
    m_Failure.clear();
    m_LockedPath = PlayerPrefsSavedFilePath(prefsPath);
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
    if (!LockWholeFileNow(handle))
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
    Hold(handle, info.st_dev, info.st_ino);
    return true;
}

PrefsFileLock::Outcome PrefsFileLock::Take(const std::string& prefsPath)
{
    NameWithoutLock(prefsPath);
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
        const int handle = OpenForLock(m_LockedPath);
        if (handle < 0 && errno == ENOENT)
        {
            bool failed = false;
            if (CreateLocked(failed))
                return kTaken;
            if (failed)
                return kUnavailable;
            continue;
        }
        if (handle < 0)
        {
            const int error = errno;
            m_Failure = error == EISDIR ? "it is a folder" : std::strerror(error);
            return error == EIO ? kUnreadable : kUnavailable;
        }
        struct stat info;
        const bool known = fstat(handle, &info) == 0;
        const int error = errno;
        if (!known || !S_ISREG(info.st_mode))
        {
            close(handle);
            m_Failure = !known ? std::strerror(error) : S_ISDIR(info.st_mode) ? "it is a folder" : "it is no plain file";
            return known ? kUnavailable : kUnreadable;
        }
        if (!LockWholeFileNow(handle))
        {
            const int lockError = errno;
            close(handle);
            if (lockError == EWOULDBLOCK)
                return kHeldElsewhere;
            m_Failure = std::strerror(lockError);
            return kUnavailable;
        }
        struct stat atPath;
        const bool found = stat(m_LockedPath.c_str(), &atPath) == 0;
        if (found && atPath.st_dev == info.st_dev && atPath.st_ino == info.st_ino)
        {
            Hold(handle, info.st_dev, info.st_ino);
            return kTaken;
        }
        const int pathError = errno;
        close(handle);
        if (!found && pathError != ENOENT)
        {
            m_Failure = std::strerror(pathError);
            return kUnreadable;
        }
    }
    m_Failure = "it was replaced again at every try";
    return kUnavailable;
}

bool PrefsFileLock::IsLockedFile(const std::string& path) const
{
    struct stat info;
    return IsHeld() && stat(path.c_str(), &info) == 0 && info.st_dev == m_Device && info.st_ino == m_Inode;
}

bool PrefsFileLock::Read(std::string& data, bool& missing, std::string& failure) const
{
    missing = false;
    if (IsHeld())
        return ReadPlayerPrefsData(m_Handle, data, failure);
    const int handle = open(m_LockedPath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (handle < 0)
    {
        missing = errno == ENOENT;
        failure = std::strerror(errno);
        return missing;
    }
    const bool read = ReadPlayerPrefsData(handle, data, failure);
    close(handle);
    return read;
}

PrefsFileLock::SaveOutcome PrefsFileLock::Save(const std::string& data, std::string& failure)
{
    failure.clear();
    struct stat held;
    if (IsHeld() && fstat(m_Handle, &held) != 0)
        return NotSaved(failure, std::strerror(errno));
    const std::string temporary = m_LockedPath + ".tmp";
    struct stat made;
    const int handle = WriteTemporary(temporary, data, IsHeld(), made, failure);
    if (handle < 0)
        return kNotSaved;
    SaveOutcome outcome = kSaved;
    if (!IsHeld())
    {
        if (rename(temporary.c_str(), m_LockedPath.c_str()) != 0)
        {
            outcome = NotSaved(failure, std::strerror(errno));
            unlink(temporary.c_str());
        }
    }
    else if (held.st_nlink > 1 && IsLockedFile(m_LockedPath))
        outcome = WriteInPlace(data, temporary, failure);
    else if ((outcome = PutInPlace(temporary, failure)) != kNotSaved)
        Hold(handle, made.st_dev, made.st_ino);
    if (m_Handle != handle)
        close(handle);
    if (outcome != kNotSaved)
        SyncPlayerPrefsFolder(PlayerPrefsFolderOf(m_LockedPath));
    return outcome;
}

// Each name of the file keeps it: written in place, through the lock's own
// descriptor, so always into the locked file. A crash or a failure half-way
// leaves the complete data in the temporary file, which the next start reads.
PrefsFileLock::SaveOutcome PrefsFileLock::WriteInPlace(const std::string& data, const std::string& temporary,
                                                      std::string& failure)
{
    if (ftruncate(m_Handle, 0) != 0 || lseek(m_Handle, 0, SEEK_SET) != 0)
        return NotSaved(failure, std::strerror(errno));
    if (!WritePlayerPrefsData(m_Handle, data, failure))
        return kNotSaved;
    unlink(temporary.c_str());
    return kSaved;
}

// One step puts the new file, locked already, in place and shows what it
// replaced: the two names are exchanged, and the file now under the
// temporary name is the one that stood in place. When that is not the
// locked one, another player or program holds the name: its file goes back
// at once, and this save beside it. Where the file system exchanges no
// names (a network one), the file in place is checked, then renamed over.
PrefsFileLock::SaveOutcome PrefsFileLock::PutInPlace(const std::string& temporary, std::string& failure)
{
    const char* path = m_LockedPath.c_str();
    if (renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, path, RENAME_EXCHANGE) == 0)
    {
        if (IsLockedFile(temporary))
        {
            unlink(temporary.c_str());
            return kSaved;
        }
        if (renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, path, RENAME_EXCHANGE) == 0)
            return PutBeside(temporary, failure);
        return NotSaved(failure, "the file that stood in its place is now '" + temporary + "' (" +
                                     std::strerror(errno) + ")");
    }
    if (errno == ENOENT)
        return MakeAgain(temporary, failure);
    if (errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP)
    {
        if (IsLockedFile(m_LockedPath))
        {
            if (rename(temporary.c_str(), path) == 0)
                return kSaved;
        }
        else if (access(path, F_OK) == 0 || errno != ENOENT)
            return PutBeside(temporary, failure);
        else
            return MakeAgain(temporary, failure);
    }
    NotSaved(failure, std::strerror(errno));
    unlink(temporary.c_str());
    return kNotSaved;
}

// The file, deleted meanwhile, is made again, unless another made one first.
PrefsFileLock::SaveOutcome PrefsFileLock::MakeAgain(const std::string& temporary, std::string& failure)
{
    if (link(temporary.c_str(), m_LockedPath.c_str()) == 0)
    {
        unlink(temporary.c_str());
        return kSaved;
    }
    if (errno == EEXIST)
        return PutBeside(temporary, failure);
    NotSaved(failure, std::strerror(errno));
    unlink(temporary.c_str());
    return kNotSaved;
}

// The first free "<file>.unsaved-N" takes this save and the later ones:
// linked, so that it never replaces a file of that name.
PrefsFileLock::SaveOutcome PrefsFileLock::PutBeside(const std::string& temporary, std::string& failure)
{
    for (int number = 1; number < 1000; ++number)
    {
        const std::string beside = m_LockedPath + ".unsaved-" + std::to_string(number);
        if (link(temporary.c_str(), beside.c_str()) == 0)
        {
            unlink(temporary.c_str());
            m_LockedPath = beside;
            return kSavedBeside;
        }
        if (errno != EEXIST)
        {
            NotSaved(failure, beside + ": " + std::strerror(errno));
            break;
        }
    }
    NotSaved(failure, "every name up to '" + m_LockedPath + ".unsaved-999' is taken");
    unlink(temporary.c_str());
    return kNotSaved;
}
