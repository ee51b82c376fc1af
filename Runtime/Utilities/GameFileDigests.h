#pragma once
// The digest list of a game's data folder ("Managed/digests"): one line
// "HEX  NAME" per game file, HEX its SHA-256 in lowercase and NAME its path
// from the data folder (the form `sha256sum -c Managed/digests` reads back
// there). It covers every file at the folder's top (the level files, the
// shared assets, the built-in resources, the constants) and the assemblies
// of its Managed folder. The data builder writes it; the player reads it
// once at start-up and checks each file against its line when it first
// opens it: a damaged file is refused with one line naming it, before any
// reader meets bytes it would misread (or the script runtime aborts on).

#include <string>
#include <vector>

// The list's path from the data folder.
extern const char* const kGameFileDigestsPath;
// The check a file refused by its digest failed, as the persistent manager
// reports it; the refusal's line is already logged when a reader sees it.
extern const char* const kGameFileDigestCheck;

// The files a data folder's list covers: the folder's top-level files and
// "Managed/NAME" for every ".dll" of managedFolder (the data folder's own
// "Managed" unless the builder keeps it elsewhere meanwhile), sorted.
std::vector<std::string> CollectGameFileNames(const std::string& dataFolder, const std::string& managedFolder);

// Writes the list of the files above at path (the data folder's
// kGameFileDigestsPath once the folder is in place); false with the reason
// when a file cannot be read or the list cannot be written.
bool WriteGameFileDigests(const std::string& dataFolder, const std::string& managedFolder, const std::string& path,
                          std::string& error);

// "The game file 'NAME' is damaged (its digest does not match); reinstall the game data."
std::string DescribeDamagedGameFile(const std::string& name);

class GameFileDigests
{
public:
    enum ReadResult
    {
        kNoList = 0,
        kListRead = 1,
        kListDamaged = 2,
    };
    enum FileCheck
    {
        kNotListed = 0,
        kDigestMatches = 1,
        kDigestDiffers = 2,
    };

    // Reads dataFolder's list, replacing what was read before. A list that
    // does not read, a line that is not a digest and a name, or a name
    // that leaves the folder, refuse the whole list (nothing is checked).
    // Lines end in LF or CRLF.
    ReadResult Read(const std::string& dataFolder);
    void Clear();
    bool IsRead() const { return m_Read; }

    // The file's name from the data folder, empty when path (as the
    // readers open it) lies outside it.
    std::string NameOfPath(const std::string& path) const;
    bool Lists(const std::string& name) const;
    // Hashes the file; a file that cannot be read differs.
    FileCheck Check(const std::string& name) const;
    // A listed file changed after the list was written (an assembly
    // rebuilt without the data).
    bool IsNewerThanList(const std::string& name) const;
    // The first file of the folder the list lacks; false when none.
    bool FindUnlistedFile(std::string& name) const;
    // The first listed name beginning with prefix whose file is damaged or
    // missing; false when none.
    bool FindDamagedFile(const std::string& prefix, std::string& name) const;

private:
    struct Line
    {
        std::string name;
        std::string hex;
    };
    const Line* Find(const std::string& name) const;

    bool m_Read = false;
    std::string m_DataFolder;
    // Sorted by name.
    std::vector<Line> m_Lines;
};

// The player's list, read at start-up; empty (checking nothing) until then.
GameFileDigests& GetGameFileDigests();
