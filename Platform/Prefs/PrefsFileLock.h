#pragma once
// One player per preferences file. A player keeps the whole file in memory
// and writes it whole, so two players on one file would each save over what
// the other saved. The player holds an advisory lock (flock) on
// "<file>.lock" beside the preferences file from before it reads them to
// the end of its run; the kernel drops the lock when the process ends, also
// when it is killed, so a lock is never left behind.

#include <string>

class PrefsFileLock
{
public:
    enum Outcome
    {
        kTaken,
        // Another process holds the lock: another player runs on the file.
        kHeldElsewhere,
        // No lock file could be made or locked (GetFailure says why).
        kUnavailable,
    };

    PrefsFileLock() = default;
    // Releases the lock.
    ~PrefsFileLock();
    PrefsFileLock(const PrefsFileLock&) = delete;
    PrefsFileLock& operator=(const PrefsFileLock&) = delete;

    // Takes the lock of the preferences file at prefsPath without waiting:
    // the lock file sits beside the file a save replaces (a link's target),
    // so two paths to one file share one lock. Creates the folder as needed;
    // writes nothing into a lock file another holds. A lock held before is
    // released first.
    Outcome Take(const std::string& prefsPath);
    void Release();

    const std::string& GetLockPath() const { return m_LockPath; }
    const std::string& GetFailure() const { return m_Failure; }

private:
    int m_Handle = -1;
    std::string m_LockPath;
    std::string m_Failure;
};
