#pragma once
// One player per preferences file. A player keeps the whole file in memory
// and writes it whole, so two players on one file would each save over what
// the other saved. The player holds an advisory lock on the preferences file
// itself, from before it reads it to the end of its run: there is no lock
// file beside it for a user tidying files to delete, or for a folder or
// another user's file to take the place of. Every name of the file (a
// symbolic link, a hard link) reaches the one locked file. A save locks the
// new file before it takes the old one's place, so the lock passes from file
// to file with no moment unlocked. The kernel drops the lock when the
// process ends, also when it is killed, so a lock is never left behind.
//
// The lock is a flock, taken through a descriptor open for reading and
// writing (an NFS client refuses an exclusive flock on one open for reading
// only); where the file system has no flock at all, an open file
// description's fcntl record lock over the whole file, which belongs to the
// descriptor as a flock does. The file is read through the same descriptor,
// so a file system whose lock keeps other descriptors out (SMB) still lets
// the holder read it.

#include <string>
#include <sys/stat.h>
#include <sys/types.h>
#include <vector>

class PrefsFileLock
{
public:
    enum Outcome
    {
        kTaken,
        // Another process holds the lock: another player runs on the file.
        kHeldElsewhere,
        // The file cannot be opened or locked (GetFailure says why): it is a
        // folder, another user's file this one cannot read, or on a file
        // system that has neither lock.
        kUnavailable,
        // Something that is no plain file is at the name: a folder, a named
        // pipe, a device, a socket (GetFailure says which: "a folder").
        kNotAFile,
        // The file is there but does not answer (GetFailure says why): it
        // cannot be read, so it must not be saved over either.
        kUnreadable,
        // Its folder cannot be made (GetFailure says why): no file can be
        // there, for this player to save or for another to share.
        kNoFolder,
        // The file can be read, but this player can never lock it for
        // itself or put a save in its place: it is marked immutable or
        // append-only, or it is read-only on a file system that locks only
        // files open for writing; or its folder takes no new file (marked
        // immutable or append-only, mounted read-only, another user's),
        // whether the file is there yet or not. GetFailure says which, and
        // how to mend it ("is marked immutable (chattr +i), so no save can
        // replace it: remove the mark with 'chattr -i FILE'").
        kNotWritable,
    };

    enum SaveOutcome
    {
        kSaved,
        // The file in place is no longer the locked one: another player or
        // program holds the name. It is kept as it is, and this save and
        // every later one go to a file of their own beside it
        // (GetLockedPath names it), which no start reads.
        kSavedBeside,
        // Something other than this save's own file stood at its temporary
        // name (GetTemporaryPath) when the save was to put it in place: the
        // file in place is kept as it is, and the save goes beside it, as
        // for kSavedBeside.
        kSavedBesideTemporary,
        kNotSaved,
    };

    PrefsFileLock() = default;
    // Releases the lock.
    ~PrefsFileLock();
    PrefsFileLock(const PrefsFileLock&) = delete;
    PrefsFileLock& operator=(const PrefsFileLock&) = delete;

    // Takes the lock of the preferences file at prefsPath without waiting:
    // the lock is on the file a save replaces (a link's target). A missing
    // file is made, holding no preferences, and locked before it is there
    // for another player to find. Creates the folder as needed. A lock held
    // before is released first.
    Outcome Take(const std::string& prefsPath);
    // Names the file without locking it, for a store that shares its file
    // with no other process (tools, tests): it reads and saves the same way
    // as a holder, with nothing to keep out.
    void NameWithoutLock(const std::string& prefsPath);
    void Release();
    bool IsHeld() const { return m_Handle >= 0; }

    // The whole file; missing when there is none (only without the lock).
    // False with the reason when a read fails.
    // A file larger than any save makes is not read: tooLarge (when given)
    // is set.
    bool Read(std::string& data, bool& missing, std::string& failure, bool* tooLarge = nullptr) const;

    // Saves data, complete, in the file's place, keeping the lock: written
    // to a temporary file of this save's own, "<file>.nivex-tmp-XXXXXX" beside
    // the file (so that no other holder of the name, one whose file was
    // deleted meanwhile, ever writes or removes it), locked from the
    // moment it is made and flushed, then put in place in one step that
    // also shows whether the file it replaced was still the locked one.
    // Saved only once the name is seen to hold this save's own file. A
    // file deleted meanwhile is made again. A file under several names
    // (hard links) is written in place, so that all its names keep it, with
    // the data kept complete in the temporary file until then.
    SaveOutcome Save(const std::string& data, std::string& failure);

    // Removes what saves and starts of this program that stopped half-way
    // (a crash, a kill) left beside the file: its temporary files
    // ("<file>.nivex-tmp-XXXXXX", and those of its "<file>.unsaved-N"), and
    // a file made for a first start that never got into place
    // ("<file>.nivex-new-XXXXXX"). Only plain files older than this
    // process's start that no lock holds and that begin with the
    // preferences header (or as much of it as a save killed at once wrote,
    // none at all included): a save running in another player keeps its
    // own, and a file of anyone else's at such a name is left. No other
    // name is touched: a user's "<file>.tmp" is theirs.
    void RemoveLeftovers() const;

    // The preferences file the lock is on.
    const std::string& GetLockedPath() const { return m_LockedPath; }
    const std::string& GetFailure() const { return m_Failure; }
    // The temporary name of the last save; after kSavedBesideTemporary,
    // the one where something else stood.
    const std::string& GetTemporaryPath() const { return m_TemporaryPath; }

private:
    Outcome TakeLock(const std::string& prefsPath);
    // Whether a save can make its file in the folder and put it in place;
    // false with m_Failure set (reason and remedy).
    bool CanSaveInFolder();
    void DescribeUnsavableFolder(int error);
    // Makes the missing file with the lock already on it; false when
    // another made it first (then nothing is held) or with m_Failure set
    // and failed the outcome (kNotWritable where its folder takes no file).
    bool CreateLocked(Outcome& failed);
    // Whether the name holds the locked file itself (no link to it).
    bool IsLockedFile(const std::string& path) const;
    // Why this player can never save over the file it opened for reading
    // only; false when nothing rules a save out.
    bool IsNotWritable(int handle, int writeError, int lockError);
    void Hold(int handle, const struct stat& identity);

    // This save's own file, under its temporary name.
    struct Temporary
    {
        int handle = -1;
        struct stat identity;
        // Whether the name still holds this file itself.
        bool IsAt(const std::string& path) const;
        // Removes the temporary name when it still holds this file.
        void Unlink(const std::string& path) const;
    };
    bool MakeTemporary(const std::string& data, Temporary& temporary, std::string& failure);
    SaveOutcome WriteInPlace(const std::string& data, Temporary& temporary, std::string& failure);
    SaveOutcome PutInPlace(const std::string& data, Temporary& temporary, std::string& failure);
    SaveOutcome ExchangeBack(const std::string& data, Temporary& temporary, SaveOutcome beside, std::string& failure);
    SaveOutcome ReplaceWithoutExchange(const std::string& data, Temporary& temporary, std::string& failure);
    SaveOutcome MakeAgain(const std::string& data, Temporary& temporary, std::string& failure);
    SaveOutcome PutBeside(const std::string& data, Temporary& temporary, SaveOutcome beside, std::string& failure);

    int m_Handle = -1;
    dev_t m_Device = 0;
    ino_t m_Inode = 0;
    std::string m_LockedPath;
    std::string m_TemporaryPath;
    std::string m_Failure;
};

// The temporary files of saves of the preferences file, oldest first:
// "<file>.nivex-tmp-XXXXXX"; plain files only, never a link.
std::vector<std::string> FindPlayerPrefsTemporaries(const std::string& file);
