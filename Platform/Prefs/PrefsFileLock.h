#pragma once
// One player per preferences file. A player keeps the whole file in memory
// and writes it whole, so two players on one file would each save over what
// the other saved. The player holds an advisory lock (flock) on the
// preferences file itself, from before it reads it to the end of its run:
// there is no lock file beside it for a user tidying files to delete, or for
// a folder or another user's file to take the place of. Every name of the
// file (a symbolic link, a hard link) reaches the one locked file. A save
// locks the new file before it takes the old one's place, so the lock passes
// from file to file with no moment unlocked. The kernel drops the lock when
// the process ends, also when it is killed, so a lock is never left behind.

#include <string>
#include <sys/types.h>

class PrefsFileLock
{
public:
    enum Outcome
    {
        kTaken,
        // Another process holds the lock: another player runs on the file.
        kHeldElsewhere,
        // The file cannot be opened or locked (GetFailure says why): it is a
        // folder, or another user's file this one cannot read.
        kUnavailable,
        // Its folder cannot be made (GetFailure says why): no file can be
        // there, for this player to save or for another to share.
        kNoFolder,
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
    void Release();
    bool IsHeld() const { return m_Handle >= 0; }

    // Saves data, complete, in the locked file's place, keeping the lock.
    // temporary is a free name in the file's folder. Refuses (false, the
    // reason in failure) and leaves the file as it is when the file there is
    // no longer the locked one: another program put a file of its own in
    // its place. A file deleted meanwhile is made again. A file under
    // several names (hard links) is written in place, so that all its names
    // keep it, with the data kept complete in temporary until then.
    bool Save(const std::string& data, const std::string& temporary, std::string& failure);
    // Set when a save found another program's file in the locked one's
    // place; the lock is released then.
    bool IsDisplaced() const { return m_Displaced; }

    // The preferences file the lock is on.
    const std::string& GetLockedPath() const { return m_LockedPath; }
    const std::string& GetFailure() const { return m_Failure; }

private:
    // Makes the missing file with the lock already on it; false when
    // another made it first (then nothing is held) or with m_Failure set.
    bool CreateLocked(bool& failed);
    bool IsLockedFileAtPath(bool& absent) const;

    int m_Handle = -1;
    bool m_Displaced = false;
    dev_t m_Device = 0;
    ino_t m_Inode = 0;
    std::string m_LockedPath;
    std::string m_Failure;
};
