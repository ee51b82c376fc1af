#pragma once
// The digest list of a game's data folder ("Managed/digests"): one line
// "HEX  NAME" per game file, HEX its SHA-256 in lowercase and NAME its path
// from the data folder (the form `sha256sum -c Managed/digests` reads back
// there). It covers every file of the folder at every depth but itself: the
// level files, the shared assets, the built-in resources, the constants and
// the manifest, and all of Managed (the assemblies, their debug symbols and
// the runtime's configuration files). The data builder writes it; the player
// reads it once at start-up and checks each file against its line (the
// serialized files when it first opens them, the rest at start-up): a
// damaged file is refused with one line naming it, before any reader meets
// bytes it would misread (or the script runtime aborts on).

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The list's path from the data folder.
extern const char* const kGameFileDigestsPath;
// The check a file refused by the digest list failed (damaged, or listed
// and missing), as the persistent manager reports it; the refusal's line is
// already logged when a reader sees it.
extern const char* const kGameFileDigestCheck;

// The files a data folder's list covers: every regular file below the
// folder, at any depth, outside its "Managed" subfolder, and "Managed/PATH"
// for every regular file below managedFolder (the data folder's own
// "Managed" unless the builder keeps it elsewhere meanwhile) but the list
// itself, sorted.
std::vector<std::string> CollectGameFileNames(const std::string& dataFolder, const std::string& managedFolder);

// Writes the list of the files above at path (the data folder's
// kGameFileDigestsPath once the folder is in place); false with the reason
// when a file cannot be read or the list cannot be written.
bool WriteGameFileDigests(const std::string& dataFolder, const std::string& managedFolder, const std::string& path,
                          std::string& error);

// "The game file 'NAME' is damaged (its digest does not match); reinstall the game data."
std::string DescribeDamagedGameFile(const std::string& name);
// "The game file 'NAME' is missing; reinstall the game data."
std::string DescribeMissingGameFile(const std::string& name);
// "The game file 'NAME' cannot be read: REASON." (RegularFileReader's
// reason: "Permission denied", "it is a FIFO, not a regular file"…)
std::string DescribeUnreadableGameFile(const std::string& name, const std::string& reason);

// The largest digest list a data folder can hold: a line is 64 digits, two
// blanks, a name and a line end, and a real game's list (some forty files)
// is 3 KB; 32 MiB holds 200,000 files of names 100 bytes long, far beyond
// any game, while a list larger than that is damaged and is refused unread.
const uint64_t kMaxGameFileDigestsBytes = uint64_t(32) << 20;
// The game's constants ("constants.json", read by play scripts) and the
// builder's manifest: the game's constants are 16 KB, its manifest 30
// bytes; 16 MiB is a thousand times the one and no file a build writes.
const uint64_t kMaxGameConstantsBytes = uint64_t(16) << 20;
// An assembly or its debug symbols, read whole and handed to the script
// runtime, which copies it: the images address their bytes with 32-bit
// offsets, and the largest the game loads, the class library, is 5 MB. No
// real script file comes near 512 MiB.
const uint64_t kMaxAssemblyBytes = uint64_t(512) << 20;
// The bound of a listed file's kind (0 for the kinds with none, the
// serialized files and everything else the readers stream): a listed
// file beyond it is damaged, and is refused without being read.
uint64_t MaxGameFileBytes(const std::string& name);

class GameFileDigests
{
public:
    enum ReadResult
    {
        kNoList = 0,
        kListRead = 1,
        kListDamaged = 2,
        // There, but it cannot be read (GetReadFailure says why).
        kListUnreadable = 3,
    };
    enum FileCheck
    {
        kNotListed = 0,
        kDigestMatches = 1,
        kDigestDiffers = 2,
        // Listed, there, but it cannot be read (the reason says why).
        kUnreadable = 3,
    };

    // Reads dataFolder's list, replacing what was read before. A list that
    // does not read, a line that is not a digest and a name, a name that
    // leaves the folder or names the list, or a name given twice (with one
    // digest or two), refuse the whole list (nothing is checked). Lines end
    // in LF or CRLF.
    ReadResult Read(const std::string& dataFolder);
    // The same for the list's text as read from dataFolder's list.
    ReadResult ReadText(const std::string& dataFolder, const std::string& text);
    void Clear();
    bool IsRead() const { return m_Read; }

    // The file's name from the data folder, empty when path (as the
    // readers open it) lies outside it.
    std::string NameOfPath(const std::string& path) const;
    bool Lists(const std::string& name) const;
    // Hashes the file. A file that cannot be read is unreadable with the
    // reader's reason, but a missing one differs (its caller names it
    // missing).
    FileCheck Check(const std::string& name, std::string* reason = nullptr) const;
    // Why the list was unreadable (or damaged by its size) at the last Read.
    const std::string& GetReadFailure() const { return m_ReadFailure; }
    // A listed file changed after the list was written.
    bool IsNewerThanList(const std::string& name) const;
    // Every file of the folder newer than the list is an assembly or its
    // debug symbols, and one is: the scripts were built again and the data
    // was not. A folder copied without its times, or damaged by hand beside
    // the scripts, has other files newer than its list too.
    bool OnlyScriptsAreNewerThanList() const;
    // The first file of the folder, at any depth, the list lacks; false
    // when none.
    bool FindUnlistedFile(std::string& name) const;
    // The listed names, sorted.
    std::vector<std::string> ListedNames() const;

    // Checks the listed files that which takes, in name order, and stops at
    // the first whose file is damaged, missing or unreadable (true, with its
    // name, whether it is missing and, when unreadable, the reason), or once
    // interrupted (asked between two files) says so: a caller that must stop
    // (a quit) need not wait for the rest.
    enum SearchResult
    {
        kAllMatch = 0,
        kFoundDamaged = 1,
        kInterrupted = 2,
    };
    SearchResult FindDamagedFile(const std::function<bool(const std::string&)>& which, std::string& name,
                                 bool& missing, const std::function<bool()>& interrupted = {},
                                 std::string* unreadable = nullptr) const;

private:
    struct Line
    {
        std::string name;
        std::string hex;
    };
    const Line* Find(const std::string& name) const;

    bool m_Read = false;
    std::string m_DataFolder;
    std::string m_ReadFailure;
    // Sorted by name.
    std::vector<Line> m_Lines;
};

// The player's list, read at start-up; empty (checking nothing) until then.
GameFileDigests& GetGameFileDigests();
