#include "Platform/Prefs/PrefsFileLock.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "Platform/Prefs/FilePrefsStore.h"
#include "Runtime/Utilities/FileLock.h"

namespace
{
// The moment this process started, as near as its statics tell: a
// temporary file older than that, locked by nobody, was left by a save
// that stopped half-way.
struct timespec ProcessStart()
{
    struct timespec now = {};
    clock_gettime(CLOCK_REALTIME, &now);
    return now;
}
const struct timespec gProcessStart = ProcessStart();

bool SameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// For the lock: read and write where the user may. A file this user may
// read but not write is locked too (a save replaces it by a new one); so
// is one that refuses writing for good (immutable), for the start to say
// so. Not inherited by the programs the player starts (the URL opener): a
// child outliving the player would hold its lock. Never waits for a writer
// of a pipe put in its place, and never follows a link put there since the
// path was resolved. writeError is why it is open for reading only (0 when
// it is open for writing).
int OpenForLock(const std::string& path, int& writeError)
{
    writeError = 0;
    const int flags = O_CLOEXEC | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW;
    const int handle = open(path.c_str(), O_RDWR | flags);
    if (handle >= 0 || (errno != EACCES && errno != EROFS && errno != EPERM))
        return handle;
    const int refused = errno;
    const int readOnly = open(path.c_str(), O_RDONLY | flags);
    if (readOnly >= 0)
        writeError = refused;
    return readOnly;
}

PrefsFileLock::SaveOutcome NotSaved(std::string& failure, const std::string& reason)
{
    if (failure.empty())
        failure = reason;
    return PrefsFileLock::kNotSaved;
}

// The mark in the names of the files this program makes beside the
// preferences file for a moment: no user names a file of theirs so, and a
// name without it (a user's "prefs.tmp") is never taken for a leftover.
const char kTemporaryMark[] = ".nivex-tmp-";
const char kFirstStartMark[] = ".nivex-new-";

// The name of a file made at once, unique: base + mark + six characters
// mkostemp fills in.
std::string TemporaryTemplate(const std::string& file, const char* mark)
{
    return file + mark + "XXXXXX";
}

// What kind of file a saver or a start of this program leaves beside
// "<base>" in its folder: 1 a save's temporary file of the file itself
// ("<base>.nivex-tmp-XXXXXX"), 2 one of a "<base>.unsaved-N"
// ("<base>.unsaved-N.nivex-tmp-XXXXXX") or a first start's
// "<base>.nivex-new-XXXXXX", 0 none of these.
int LeftoverKind(const std::string& base, const std::string& name)
{
    if (name.size() <= base.size() + 1 || name.compare(0, base.size(), base) != 0 || name[base.size()] != '.')
        return 0;
    std::string rest = name.substr(base.size());
    int kind = 1;
    if (rest.compare(0, 9, ".unsaved-") == 0)
    {
        size_t digits = 9;
        while (digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9')
            ++digits;
        if (digits == 9)
            return 0;
        rest = rest.substr(digits);
        kind = 2;
    }
    const size_t markLength = sizeof(kTemporaryMark) - 1;
    const bool saved = rest.compare(0, markLength, kTemporaryMark) == 0;
    if ((!saved && (kind == 2 || rest.compare(0, markLength, kFirstStartMark) != 0)) || rest.size() != markLength + 6)
        return 0;
    for (size_t i = markLength; i < rest.size(); ++i)
        if (!isalnum(static_cast<unsigned char>(rest[i])))
            return 0;
    return saved ? kind : 2;
}

// Whether the open file begins as every file of this program's does (a
// save killed before it wrote leaves one empty, or with part of the
// header): a file of another's at a marked name is none of its leftovers.
bool HoldsPreferences(int handle)
{
    std::string start(64, '\0');
    const ssize_t got = pread(handle, &start[0], start.size(), 0);
    if (got < 0)
        return false;
    start.resize(size_t(got));
    return BeginsAsPlayerPrefsFile(start);
}

bool OlderThanThisStart(const struct stat& info)
{
    return info.st_mtim.tv_sec < gProcessStart.tv_sec ||
           (info.st_mtim.tv_sec == gProcessStart.tv_sec && info.st_mtim.tv_nsec < gProcessStart.tv_nsec);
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

void PrefsFileLock::Hold(int handle, const struct stat& identity)
{
    if (m_Handle >= 0 && m_Handle != handle)
        close(m_Handle);
    m_Handle = handle;
    m_Device = identity.st_dev;
    m_Inode = identity.st_ino;
}

void PrefsFileLock::NameWithoutLock(const std::string& prefsPath)
{
    Release();
    m_Failure.clear();
    m_LockedPath = PlayerPrefsSavedFilePath(prefsPath);
}

bool PrefsFileLock::CreateLocked(Outcome& failed)
{
    failed = kTaken;
    // Made complete and locked under a name of its own, then linked into
    // place: link, unlike rename, fails when another player made the file
    // first, and the file is never there unlocked or empty.
    std::string temporary = TemporaryTemplate(m_LockedPath, kFirstStartMark);
    const int handle = mkostemp(&temporary[0], O_CLOEXEC);
    if (handle < 0)
    {
        DescribeUnsavableFolder(errno);
        failed = kNotWritable;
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
        failed = kUnavailable;
        return false;
    }
    SyncPlayerPrefsFolder(PlayerPrefsFolderOf(m_LockedPath));
    Hold(handle, info);
    return true;
}

bool PrefsFileLock::IsNotWritable(int handle, int writeError, int lockError)
{
    if (writeError == EPERM)
    {
        // Refused to root as well: the file system's own marks.
        int attributes = 0;
        if (ioctl(handle, FS_IOC_GETFLAGS, &attributes) != 0)
            return false;
        if ((attributes & FS_IMMUTABLE_FL) != 0)
            m_Failure = "is marked immutable (chattr +i), so no save can replace it: remove the mark with 'chattr "
                        "-i " + m_LockedPath + "'";
        else if ((attributes & FS_APPEND_FL) != 0)
            m_Failure = "is marked append-only (chattr +a), so no save can replace it: remove the mark with 'chattr "
                        "-a " + m_LockedPath + "'";
        else
            return false;
        return true;
    }
    // A file system that locks only files open for writing (NFS) cannot
    // lock one this player may only read.
    if (lockError == 0 || lockError == EWOULDBLOCK)
        return false;
    if (writeError == EROFS)
        m_Failure = "is on a file system mounted read-only, which locks only files open for writing, so it cannot be "
                    "locked: mount it for writing";
    else if (writeError == EACCES)
        m_Failure = "is read-only for this user, on a file system that locks only files open for writing, so it "
                    "cannot be locked: make it writable with 'chmod u+w " + m_LockedPath + "'";
    else
        return false;
    return true;
}

PrefsFileLock::Outcome PrefsFileLock::Take(const std::string& prefsPath)
{
    const Outcome outcome = TakeLock(prefsPath);
    if (outcome != kTaken || CanSaveInFolder())
        return outcome;
    Release();
    return kNotWritable;
}

// Every save makes a file in the folder and renames it over the file: a
// folder that takes no new file, or lets none be renamed, would fail each
// one after the start said nothing. Its reason and remedy are found here,
// by the folder's marks and by making (and removing at once) a file of
// this program's mark in it, as a save would.
bool PrefsFileLock::CanSaveInFolder()
{
    const std::string folder = PlayerPrefsFolderOf(m_LockedPath);
    const int folderHandle = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK);
    int attributes = 0;
    const bool marked = folderHandle >= 0 && ioctl(folderHandle, FS_IOC_GETFLAGS, &attributes) == 0 &&
                        (attributes & (FS_IMMUTABLE_FL | FS_APPEND_FL)) != 0;
    if (folderHandle >= 0)
        close(folderHandle);
    if (marked)
        return DescribeUnsavableFolder(EPERM), false;
    // A file of no name leaves nothing behind, whenever the process ends;
    // where the file system makes none, one of this program's mark that is
    // removed at once.
    int handle = open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (handle >= 0)
        return close(handle), true;
    if (errno != EOPNOTSUPP && errno != EINVAL && errno != EISDIR)
        return DescribeUnsavableFolder(errno), false;
    std::string probe = TemporaryTemplate(m_LockedPath, kTemporaryMark);
    handle = mkostemp(&probe[0], O_CLOEXEC);
    if (handle < 0)
        return DescribeUnsavableFolder(errno), false;
    const int removed = unlink(probe.c_str());
    const int error = errno;
    close(handle);
    if (removed != 0)
        return DescribeUnsavableFolder(error), false;
    return true;
}

// Why no file can be made (or removed) in the folder, and how to mend it,
// in m_Failure; error is what the attempt met.
void PrefsFileLock::DescribeUnsavableFolder(int error)
{
    const std::string folder = PlayerPrefsFolderOf(m_LockedPath);
    const std::string so = ", so no save can be made there: ";
    int attributes = 0;
    const int folderHandle = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK);
    if (folderHandle >= 0 && ioctl(folderHandle, FS_IOC_GETFLAGS, &attributes) != 0)
        attributes = 0;
    struct stat info;
    const bool known = folderHandle >= 0 && fstat(folderHandle, &info) == 0;
    if (folderHandle >= 0)
        close(folderHandle);
    if ((attributes & FS_IMMUTABLE_FL) != 0)
        m_Failure = "is in the folder '" + folder + "', which is marked immutable (chattr +i)" + so +
                    "remove the mark with 'chattr -i " + folder + "'";
    else if ((attributes & FS_APPEND_FL) != 0)
        m_Failure = "is in the folder '" + folder + "', which is marked append-only (chattr +a)" + so +
                    "remove the mark with 'chattr -a " + folder + "'";
    else if (error == EROFS)
        m_Failure = "is in the folder '" + folder + "', on a file system mounted read-only" + so +
                    "mount it for writing";
    else if (error == EACCES && known && info.st_uid != geteuid())
        m_Failure = "is in the folder '" + folder + "' of another user (user " + std::to_string(info.st_uid) +
                    "), in which this user may make no file" + so + "make the folder this user's with 'chown " +
                    std::to_string(geteuid()) + " " + folder + "'";
    else if (error == EACCES)
        m_Failure = "is in the folder '" + folder + "', in which this user may make no file" + so +
                    "make it writable with 'chmod u+w " + folder + "'";
    else
        m_Failure = "is in the folder '" + folder + "', in which no file can be made (" + std::strerror(error) + ")" +
                    so + "mend the folder, or the disk it is on";
}

PrefsFileLock::Outcome PrefsFileLock::TakeLock(const std::string& prefsPath)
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
        int writeError = 0;
        const int handle = OpenForLock(m_LockedPath, writeError);
        if (handle < 0 && errno == ENOENT)
        {
            // Nothing is made where no save could follow (a folder that
            // takes files but lets none be removed would keep them).
            if (!CanSaveInFolder())
                return kNotWritable;
            Outcome failed = kTaken;
            if (CreateLocked(failed))
                return kTaken;
            if (failed != kTaken)
                return failed;
            continue;
        }
        if (handle < 0)
        {
            const int error = errno;
            if (error == EISDIR)
            {
                m_Failure = PlayerPrefsKindOfFile(S_IFDIR);
                return kNotAFile;
            }
            m_Failure = std::strerror(error);
            return error == EIO ? kUnreadable : kUnavailable;
        }
        struct stat info;
        const bool known = fstat(handle, &info) == 0;
        const int error = errno;
        if (!known || !S_ISREG(info.st_mode))
        {
            close(handle);
            m_Failure = !known ? std::strerror(error) : PlayerPrefsKindOfFile(info.st_mode);
            return known ? kNotAFile : kUnreadable;
        }
        if (IsNotWritable(handle, writeError, 0))
        {
            close(handle);
            return kNotWritable;
        }
        if (writeError == EPERM)
        {
            close(handle);
            m_Failure = std::strerror(EPERM);
            return kUnavailable;
        }
        if (!LockWholeFileNow(handle))
        {
            const int lockError = errno;
            if (lockError == EWOULDBLOCK)
            {
                close(handle);
                return kHeldElsewhere;
            }
            const bool notWritable = IsNotWritable(handle, writeError, lockError);
            close(handle);
            if (notWritable)
                return kNotWritable;
            m_Failure = std::strerror(lockError);
            return kUnavailable;
        }
        struct stat atPath;
        const bool found = stat(m_LockedPath.c_str(), &atPath) == 0;
        if (found && SameFile(atPath, info))
        {
            Hold(handle, info);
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
    return IsHeld() && lstat(path.c_str(), &info) == 0 && info.st_dev == m_Device && info.st_ino == m_Inode;
}

bool PrefsFileLock::Read(std::string& data, bool& missing, std::string& failure, bool* tooLarge) const
{
    missing = false;
    if (tooLarge != nullptr)
        *tooLarge = false;
    if (IsHeld())
        return ReadPlayerPrefsData(m_Handle, data, failure, tooLarge);
    const int handle = open(m_LockedPath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (handle < 0)
    {
        missing = errno == ENOENT;
        failure = std::strerror(errno);
        return missing;
    }
    const bool read = ReadPlayerPrefsData(handle, data, failure, tooLarge);
    close(handle);
    return read;
}

bool PrefsFileLock::Temporary::IsAt(const std::string& path) const
{
    struct stat info;
    return handle >= 0 && lstat(path.c_str(), &info) == 0 && SameFile(info, identity);
}

void PrefsFileLock::Temporary::Unlink(const std::string& path) const
{
    if (IsAt(path))
        unlink(path.c_str());
}

// The complete data in a file of this save's own beside the file, flushed
// and, for a holder, locked from the moment it is made, so that no start
// takes it for a leftover: its descriptor and identity; false with the
// reason.
bool PrefsFileLock::MakeTemporary(const std::string& data, Temporary& temporary, std::string& failure)
{
    m_TemporaryPath = TemporaryTemplate(m_LockedPath, kTemporaryMark);
    temporary.handle = mkostemp(&m_TemporaryPath[0], O_CLOEXEC);
    if (temporary.handle < 0)
    {
        m_TemporaryPath = TemporaryTemplate(m_LockedPath, kTemporaryMark);
        return NotSaved(failure, m_TemporaryPath + ": " + std::strerror(errno)), false;
    }
    if (fstat(temporary.handle, &temporary.identity) != 0 || (IsHeld() && !LockWholeFileNow(temporary.handle)))
        failure = m_TemporaryPath + ": " + std::strerror(errno);
    else if (WritePlayerPrefsData(temporary.handle, data, failure))
    {
        // A network file system reports a late write's failure at a close:
        // closing a second descriptor of the file asks for that report and
        // keeps the lock, which belongs to the open file.
        const int report = dup(temporary.handle);
        if (report < 0 || close(report) != 0)
            failure = m_TemporaryPath + ": " + std::strerror(errno);
    }
    if (failure.empty())
        return true;
    temporary.Unlink(m_TemporaryPath);
    close(temporary.handle);
    temporary.handle = -1;
    return false;
}

PrefsFileLock::SaveOutcome PrefsFileLock::Save(const std::string& data, std::string& failure)
{
    failure.clear();
    struct stat held;
    if (IsHeld() && fstat(m_Handle, &held) != 0)
        return NotSaved(failure, std::strerror(errno));
    Temporary temporary;
    if (!MakeTemporary(data, temporary, failure))
        return kNotSaved;
    SaveOutcome outcome = kSaved;
    if (!IsHeld())
    {
        // No other process shares the file.
        if (rename(m_TemporaryPath.c_str(), m_LockedPath.c_str()) != 0)
        {
            outcome = NotSaved(failure, std::strerror(errno));
            temporary.Unlink(m_TemporaryPath);
        }
    }
    else if (held.st_nlink > 1 && IsLockedFile(m_LockedPath))
        outcome = WriteInPlace(data, temporary, failure);
    else
        outcome = PutInPlace(data, temporary, failure);
    // A save put in place or beside holds its lock through its own file.
    if (temporary.handle >= 0 && temporary.handle != m_Handle)
        close(temporary.handle);
    if (outcome != kNotSaved)
        SyncPlayerPrefsFolder(PlayerPrefsFolderOf(m_LockedPath));
    return outcome;
}

// Each name of the file keeps it: written in place, through the lock's own
// descriptor, so always into the locked file. A crash or a failure half-way
// leaves the complete data in the temporary file, which the next start reads.
PrefsFileLock::SaveOutcome PrefsFileLock::WriteInPlace(const std::string& data, Temporary& temporary,
                                                      std::string& failure)
{
    if (ftruncate(m_Handle, 0) != 0 || lseek(m_Handle, 0, SEEK_SET) != 0)
        return NotSaved(failure, std::strerror(errno));
    if (!WritePlayerPrefsData(m_Handle, data, failure))
        return kNotSaved;
    temporary.Unlink(m_TemporaryPath);
    return kSaved;
}

// One step puts the new file, locked already, in place and shows what it
// replaced: the two names are exchanged, and the file now under the
// temporary name is the one that stood in place. The save is done only
// when the name then holds this save's own file and the temporary name the
// locked one; otherwise another player or program holds the name, or put
// something at the temporary's: the exchange is undone at once, and this
// save goes beside. Where the file system exchanges no names (a network
// one), the file in place is checked, then renamed over.
PrefsFileLock::SaveOutcome PrefsFileLock::PutInPlace(const std::string& data, Temporary& temporary,
                                                    std::string& failure)
{
    if (!temporary.IsAt(m_TemporaryPath))
        return PutBeside(data, temporary, kSavedBesideTemporary, failure);
    if (renameat2(AT_FDCWD, m_TemporaryPath.c_str(), AT_FDCWD, m_LockedPath.c_str(), RENAME_EXCHANGE) == 0)
    {
        const bool inPlace = temporary.IsAt(m_LockedPath);
        const bool replacedTheLocked = IsLockedFile(m_TemporaryPath);
        if (inPlace && replacedTheLocked)
        {
            unlink(m_TemporaryPath.c_str());
            Hold(temporary.handle, temporary.identity);
            return kSaved;
        }
        // The locked file in place, and something else than this save's
        // file now there: that stood at the temporary name.
        return ExchangeBack(data, temporary, !inPlace && replacedTheLocked ? kSavedBesideTemporary : kSavedBeside,
                            failure);
    }
    if (errno == ENOENT)
        return MakeAgain(data, temporary, failure);
    if (errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP)
        return ReplaceWithoutExchange(data, temporary, failure);
    NotSaved(failure, std::strerror(errno));
    temporary.Unlink(m_TemporaryPath);
    return kNotSaved;
}

// What stood in place goes back at once; this save goes beside.
PrefsFileLock::SaveOutcome PrefsFileLock::ExchangeBack(const std::string& data, Temporary& temporary,
                                                      SaveOutcome beside, std::string& failure)
{
    const char* path = m_LockedPath.c_str();
    const char* displaced = m_TemporaryPath.c_str();
    if (renameat2(AT_FDCWD, displaced, AT_FDCWD, path, RENAME_EXCHANGE) != 0 &&
        (errno != ENOENT || renameat2(AT_FDCWD, displaced, AT_FDCWD, path, RENAME_NOREPLACE) != 0))
        return NotSaved(failure, "the file that stood in its place is now '" + m_TemporaryPath + "' (" +
                                     std::strerror(errno) + ")");
    return PutBeside(data, temporary, beside, failure);
}

// The file in place is checked, then renamed over; the name is then
// checked to hold this save's file. Two steps, not one: a save that
// another holder of the name (one that took it after the file was deleted
// or replaced under this player) puts in place between the check and the
// rename is overwritten, after that holder was told it saved. No lock
// closes that window; the guide names it where it speaks of network homes.
PrefsFileLock::SaveOutcome PrefsFileLock::ReplaceWithoutExchange(const std::string& data, Temporary& temporary,
                                                                std::string& failure)
{
    if (!IsLockedFile(m_LockedPath))
    {
        struct stat info;
        if (lstat(m_LockedPath.c_str(), &info) == 0 || errno != ENOENT)
            return PutBeside(data, temporary, kSavedBeside, failure);
        return MakeAgain(data, temporary, failure);
    }
    if (rename(m_TemporaryPath.c_str(), m_LockedPath.c_str()) != 0)
    {
        NotSaved(failure, std::strerror(errno));
        temporary.Unlink(m_TemporaryPath);
        return kNotSaved;
    }
    if (!temporary.IsAt(m_LockedPath))
        return PutBeside(data, temporary, kSavedBesideTemporary, failure);
    Hold(temporary.handle, temporary.identity);
    return kSaved;
}

// The file, deleted meanwhile, is made again, unless another made one first.
PrefsFileLock::SaveOutcome PrefsFileLock::MakeAgain(const std::string& data, Temporary& temporary,
                                                   std::string& failure)
{
    if (!temporary.IsAt(m_TemporaryPath))
        return PutBeside(data, temporary, kSavedBesideTemporary, failure);
    if (link(m_TemporaryPath.c_str(), m_LockedPath.c_str()) == 0)
    {
        if (!temporary.IsAt(m_LockedPath))
            return PutBeside(data, temporary, kSavedBesideTemporary, failure);
        unlink(m_TemporaryPath.c_str());
        Hold(temporary.handle, temporary.identity);
        return kSaved;
    }
    if (errno == EEXIST)
        return PutBeside(data, temporary, kSavedBeside, failure);
    NotSaved(failure, std::strerror(errno));
    temporary.Unlink(m_TemporaryPath);
    return kNotSaved;
}

// The first free "<file>.unsaved-N" takes this save and the later ones:
// linked from a complete, locked file, so that it is never there unlocked
// or in part and never replaces a file of that name. Where the temporary
// name no longer holds this save's file, the save is written again under a
// new one.
PrefsFileLock::SaveOutcome PrefsFileLock::PutBeside(const std::string& data, Temporary& temporary,
                                                   SaveOutcome beside, std::string& failure)
{
    const std::string taken = m_TemporaryPath;
    if (!temporary.IsAt(m_TemporaryPath))
    {
        close(temporary.handle);
        temporary.handle = -1;
        if (!MakeTemporary(data, temporary, failure))
            return kNotSaved;
    }
    for (int number = 1; number < 1000; ++number)
    {
        const std::string besidePath = m_LockedPath + ".unsaved-" + std::to_string(number);
        if (link(m_TemporaryPath.c_str(), besidePath.c_str()) == 0)
        {
            if (!temporary.IsAt(besidePath))
            {
                NotSaved(failure, "'" + besidePath + "' was replaced as it was made");
                break;
            }
            temporary.Unlink(m_TemporaryPath);
            m_LockedPath = besidePath;
            m_TemporaryPath = taken;
            Hold(temporary.handle, temporary.identity);
            return beside;
        }
        if (errno != EEXIST)
        {
            NotSaved(failure, besidePath + ": " + std::strerror(errno));
            break;
        }
    }
    NotSaved(failure, "every name up to '" + m_LockedPath + ".unsaved-999' is taken");
    temporary.Unlink(m_TemporaryPath);
    return kNotSaved;
}

void PrefsFileLock::RemoveLeftovers() const
{
    const std::string folder = PlayerPrefsFolderOf(m_LockedPath);
    const std::string base = m_LockedPath.substr(m_LockedPath.rfind('/') + 1);
    DIR* entries = opendir(folder.c_str());
    if (entries == nullptr)
        return;
    for (const dirent* entry; (entry = readdir(entries)) != nullptr;)
    {
        if (LeftoverKind(base, entry->d_name) == 0)
            continue;
        const std::string path = folder + "/" + entry->d_name;
        struct stat named;
        if (lstat(path.c_str(), &named) != 0 || !S_ISREG(named.st_mode) || !OlderThanThisStart(named))
            continue;
        // Locked, it is a save or a start running now; the lock taken here
        // keeps one from starting on it until it is gone.
        const int handle = open(path.c_str(), O_RDWR | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW);
        if (handle < 0)
            continue;
        struct stat opened;
        struct stat again;
        if (fstat(handle, &opened) == 0 && SameFile(opened, named) && LockWholeFileNow(handle) &&
            HoldsPreferences(handle) && lstat(path.c_str(), &again) == 0 && SameFile(again, named))
            unlink(path.c_str());
        close(handle);
    }
    closedir(entries);
}

std::vector<std::string> FindPlayerPrefsTemporaries(const std::string& file)
{
    const std::string folder = PlayerPrefsFolderOf(file);
    const std::string base = file.substr(file.rfind('/') + 1);
    std::vector<std::pair<struct timespec, std::string>> found;
    if (DIR* entries = opendir(folder.c_str()))
    {
        for (const dirent* entry; (entry = readdir(entries)) != nullptr;)
        {
            struct stat info;
            const std::string path = folder + "/" + entry->d_name;
            if (LeftoverKind(base, entry->d_name) == 1 && lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode))
                found.emplace_back(info.st_mtim, path);
        }
        closedir(entries);
    }
    std::sort(found.begin(), found.end(), [](const std::pair<struct timespec, std::string>& a,
                                             const std::pair<struct timespec, std::string>& b) {
        return a.first.tv_sec != b.first.tv_sec ? a.first.tv_sec < b.first.tv_sec : a.first.tv_nsec < b.first.tv_nsec;
    });
    std::vector<std::string> paths;
    for (const auto& temporary : found)
        paths.push_back(temporary.second);
    return paths;
}
