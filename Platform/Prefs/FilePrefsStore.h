#pragma once
// Player preferences kept in one file per application under the user's data
// folder. Changes stay in memory until Synchronize, which replaces the file
// atomically (temporary file, flush to disk, rename): a crash at any moment
// leaves either the previous file or the new one, never a half-written one.
// A damaged file is reported, kept under another name and replaced by empty
// preferences. A file that cannot be read is left as it is, with saving off.

#include <map>
#include <sys/types.h>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/Misc/PlayerPrefs.h"
#include "Runtime/Threads/Mutex.h"

class PrefsFileLock;

class FilePrefsStore : public PlayerPrefsStore
{
public:
    FilePrefsStore();
    // Writes unsaved changes, as the platform's own store would at exit.
    ~FilePrefsStore() override;

    // Reads the preferences at path (creating nothing yet). A missing file
    // gives empty preferences and true. A damaged file is reported, renamed
    // (copied, under a lock) to the first free "<path>.corrupt",
    // "<path>.corrupt.1", ... and gives empty preferences and false. A file
    // that cannot be read is not damage: it is left as it is, saving is
    // turned off for the run (PlayerPrefs::TurnOffSaving says why) and the
    // preferences start empty; false. Unsaved changes of an earlier file are
    // written to that file first.
    bool Open(const std::string& path);
    // The lock this process holds on the file, taken before Open: the file
    // is read through it and every save keeps it. Without one the store
    // reads and saves the same way, with no lock.
    void SetLock(PrefsFileLock* lock) { m_Lock = lock; }
    const std::string& GetPath() const { return m_Path; }
    // Where Open moved a damaged file; empty when it found none.
    const std::string& GetMovedAsidePath() const { return m_MovedAsidePath; }
    bool HasUnsavedChanges();

    // Keeps every value in memory: never refuses.
    bool SetValue(const std::string& key, PlayerPrefsKind kind, const std::string& text) override;
    bool GetText(const std::string& key, std::string& text) override;
    void Remove(const std::string& key) override;
    void GetKeys(std::vector<std::string>& keys) override;
    // Creates the folders as needed. Without changes nothing is written.
    bool Synchronize() override;
    // Whether changes are left that the last save tried and failed to keep
    // (no later save kept them): what a run must not end as a success with.
    bool LastSaveFailed() override;

private:
    struct Entry
    {
        char kind;
        std::string text;
    };
    typedef std::map<std::string, Entry> EntryMap;

    bool SaveLocked();
    bool LeaveUnread(const std::string& file, const std::string& failure);

    // Set when a damaged file could not be moved aside, or a file could not
    // be read: it is then never overwritten, so nothing in it is lost.
    bool m_SavingDisabled;
    PrefsFileLock* m_Lock = nullptr;
    // The file of a store given no lock.
    std::unique_ptr<PrefsFileLock> m_OwnFile;

    Mutex m_Mutex;
    std::string m_Path;
    std::string m_MovedAsidePath;
    EntryMap m_Entries;
    bool m_Dirty;
    // The last save tried failed.
    bool m_SaveFailed = false;
};

// Saving off for the run, said once: the file could not be read (failure
// says why), and is left as it is.
void LeavePlayerPrefsFileUnread(const std::string& file, const std::string& failure);

// The user's data folder: $XDG_DATA_HOME when it is an absolute path, else
// $HOME/.local/share; empty (reported) when neither is known.
std::string GetUserDataFolder();
// "<data folder>/nivex/<application>/prefs". Characters that cannot be part
// of one folder name ('/', a leading '.', control characters) are replaced
// by '_', so the application name cannot lead outside the data folder.
// Empty when the data folder is empty.
std::string GetPlayerPrefsFilePath(const std::string& userDataFolder, const std::string& application);

// The file a save of the preferences at path replaces: a symbolic link's
// target (followed link by link, a relative one from the link's folder), so
// that a link the user made stays a link. The path itself when it is no link.
std::string PlayerPrefsSavedFilePath(const std::string& path);
// The folder part of a file's path ("." for a bare name).
std::string PlayerPrefsFolderOf(const std::string& file);
// Creates the folder and those above it as needed, each readable by the
// user alone; true when it exists.
bool CreatePlayerPrefsFolder(const std::string& folder);
// The largest preferences file there can be: far above what a game keeps
// (a few KiB), and small enough for a start to read and parse in memory.
// A save of more is refused, so every file a save wrote reads back.
const size_t kMaxPlayerPrefsFileBytes = size_t(64) << 20;

// All of the open file from its start (pread: the descriptor's offset is
// left alone); false with the reason when a read fails. A plain file's read
// must give as many bytes as its size, before and after: one that ends
// early or sees the size change is read once more, then fails ("it ended
// after N of its M bytes"). Only a plain file is read, and only one of at
// most kMaxPlayerPrefsFileBytes: a larger one is not read at all, and
// tooLarge (when given) is set, for the file to be judged damaged.
bool ReadPlayerPrefsData(int handle, std::string& data, std::string& failure, bool* tooLarge = nullptr);
// What is at a name that is no plain file, for a line: "a folder", "a named
// pipe", "a device", "a socket".
std::string PlayerPrefsKindOfFile(mode_t mode);
// Writes all of data to the open file and flushes it to disk; false with
// the reason of the first step that failed.
bool WritePlayerPrefsData(int handle, const std::string& data, std::string& failure);
// Flushes a folder's entries (a rename or link in it) to disk.
void SyncPlayerPrefsFolder(const std::string& folder);

// The file format: a header line, then per entry a line "<kind> <key
// length> <text length>" followed by the key's and the text's bytes and a
// line end, then "end <entry count> <checksum>" over everything between
// header and end line. Lengths make any bytes safe in keys and values; the
// end line and the checksum reveal a truncated or altered file.
struct PlayerPrefsFileEntry
{
    std::string key;
    char kind; // 'i', 'f', 's', or another lowercase letter for foreign kinds
    std::string text;
};
std::string SerializePlayerPrefsFile(const std::vector<PlayerPrefsFileEntry>& entries);
// Whether the first bytes of a file (up to 64) are those every file of the
// format begins with: the header line, or as much of it as was written
// (none, for a file its maker was killed right after making).
bool BeginsAsPlayerPrefsFile(const std::string& start);
// False with the reason when the data is not a complete, intact file.
bool ParsePlayerPrefsFile(const std::string& data, std::vector<PlayerPrefsFileEntry>& entries, std::string& reason);
