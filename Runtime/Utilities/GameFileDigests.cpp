/*
 * Builds, reads back and applies a list of SHA-256 digests for the files under a data folder.
 * Writing collects sorted names, hashes each file and puts the finished text in place by a rename.
 * Reading goes from Read through ReadText, which validates every line before storing the sorted
 * result that lookups, checks and searches then share. Names are relative to the data folder and
 * use forward slashes on both sides, so a name collected from disk can be looked up directly. A
 * successful Read or ReadText has to come before the lookups: until then no name is listed and
 * Check answers kNotListed.
 */
#include "Runtime/Utilities/GameFileDigests.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sstream>

#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/QuitHold.h"
#include "Runtime/Utilities/Sha256.h"

// The extern declarations in the header give these constants external linkage; a const pointer
// defined without one would be local to this file.
const char* const kGameFileDigestsPath = "Managed/digests";
const char* const kGameFileDigestCheck = "its digest does not match";

namespace
{
const size_t kHexDigits = 64;
const char kManagedPrefix[] = "Managed/";

bool IsManagedName(const std::string& name)
{
    // sizeof counts the closing null, so the comparison covers the 8 characters up to and
    // including the slash: "Managed/a.dll" matches, "Managed2/a.dll" does not.
    return name.compare(0, sizeof(kManagedPrefix) - 1, kManagedPrefix) == 0;
}

// A path inside the folder, at any depth, that is not the list: nothing the
// list names may lie elsewhere, and the list cannot hold its own digest.
bool IsGameFileName(const std::string& name)
{
    if (name.empty() || name == kGameFileDigestsPath)
        return false;
    size_t start = 0;
    while (true)
    {
        // Each part between slashes is tested by itself. "/etc/x" fails on its empty first part,
        // "a//b" on the middle one, "a/" on the last and "a/../b" on "..", while "a..b" is an
        // ordinary name.
        const size_t end = name.find('/', start);
        const std::string part = name.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (part.empty() || part == "." || part == "..")
            return false;
        if (end == std::string::npos)
            return true;
        start = end + 1;
    }
}

bool IsListLine(const std::string& line)
{
    // The shortest line has 67 characters: 64 digits, two blanks and a one-letter name. The size
    // test comes first so that compare never starts past the end of a short line, which would
    // throw.
    if (line.size() <= kHexDigits + 2 || line.compare(kHexDigits, 2, "  ") != 0)
        return false;
    // The first character that is not a lowercase hex digit must be the blank at index 64. An
    // uppercase digit at index 10 gives 10 instead, and the line is refused.
    if (line.find_first_not_of("0123456789abcdef") != kHexDigits)
        return false;
    return IsGameFileName(line.substr(kHexDigits + 2));
}

// The regular files below folder, at every depth, as prefix + their path
// from it; the folder's subfolder skipped (its own place) is left out.
void ListFiles(const std::string& folder, const std::string& prefix, const std::string& skipped,
               std::vector<std::string>& names)
{
    namespace fs = std::filesystem;
    std::error_code failure;
    const fs::path root(folder);
    // Linked folders are not entered, because following them is not among the options; a link to a
    // regular file still counts as one below.
    for (fs::recursive_directory_iterator entry(root, fs::directory_options::skip_permission_denied, failure), end;
         !failure && entry != end; entry.increment(failure))
    {
        // generic_string writes forward slashes on every platform, the form the list and
        // IsGameFileName use. Only a path equal to skipped is left out, so "Levels/Managed" is
        // still walked.
        const std::string relative = entry->path().lexically_relative(root).generic_string();
        if (!skipped.empty() && relative == skipped)
        {
            // Must come before the loop's increment, which would otherwise descend into this
            // folder.
            entry.disable_recursion_pending();
            continue;
        }
        // Kept apart from failure, so that an entry whose type cannot be told is passed over
        // without ending the walk.
        std::error_code kind;
        if (entry->is_regular_file(kind))
            names.push_back(prefix + relative);
    }
}
} // namespace

std::vector<std::string> CollectGameFileNames(const std::string& dataFolder, const std::string& managedFolder)
{
    std::vector<std::string> names, managed;
    ListFiles(dataFolder, std::string(), "Managed", names);
    ListFiles(managedFolder, kManagedPrefix, std::string(), managed);
    for (const std::string& name : managed)
        // The list and the list being written (a build's, meanwhile).
        if (name != kGameFileDigestsPath && name != std::string(kGameFileDigestsPath) + ".tmp")
            names.push_back(name);
    // Directory order is arbitrary; sorting makes the same files give the same list text, which
    // the comparison with the old list in WriteGameFileDigests relies on.
    std::sort(names.begin(), names.end());
    return names;
}

bool WriteGameFileDigests(const std::string& dataFolder, const std::string& managedFolder, const std::string& path,
                          std::string& error)
{
    if (!DirectoryExists(dataFolder) || !DirectoryExists(managedFolder))
    {
        error = (DirectoryExists(dataFolder) ? managedFolder : dataFolder) + ": no such folder";
        return false;
    }
    std::string list;
    for (const std::string& name : CollectGameFileNames(dataFolder, managedFolder))
    {
        // Maps the listed name back to the place on disk: "Managed/a.dll" becomes "a.dll" below
        // managedFolder, which need not lie inside dataFolder. This path hides the parameter of
        // the same name, the list's own, until the loop ends.
        const std::string path = IsManagedName(name) ? PathJoin(managedFolder, name.substr(sizeof(kManagedPrefix) - 1))
                                                     : PathJoin(dataFolder, name);
        std::string hex;
        // Nothing has been written yet, so a file that fails here leaves an existing list
        // untouched.
        if (!Sha256HexOfFile(path, hex, error))
        {
            error = path + ": " + error;
            return false;
        }
        list += hex + "  " + name + "\n";
    }
    // Players may be reading the list while a build writes it again: an
    // unchanged list stays as it is, a new one replaces the old at once.
    // Either way its time is the build's: a file newer than the list was
    // changed after the data was built.
    std::string old;
    std::error_code failure;
    if (ReadStringFromFile(old, path) && old == list)
    {
        std::filesystem::last_write_time(path, std::filesystem::file_time_type::clock::now(), failure);
        return true;
    }
    // Beside the list, so the rename stays within one file system and can replace the list in one
    // step. CollectGameFileNames leaves this very name out.
    const std::string written = path + ".tmp";
    if (WriteBytesToFile(list.data(), list.size(), written))
    {
        std::filesystem::rename(written, path, failure);
        if (!failure)
            return true;
    }
    // failure is set here only when the rename failed, so a failed write is reported without a
    // system reason. The message is built before remove, which overwrites failure.
    error = path + ": cannot be written" + (failure ? ": " + failure.message() : std::string());
    std::filesystem::remove(written, failure);
    return false;
}

uint64_t MaxGameFileBytes(const std::string& name)
{
    // Whole names are compared, so only these two files directly in the data folder get this
    // bound; "Levels/constants.json" falls through to 0, no bound.
    if (name == "constants.json" || name == "build-manifest.json")
        return kMaxGameConstantsBytes;
    const std::string extension = std::filesystem::path(name).extension().string();
    if (IsManagedName(name) && (extension == ".dll" || extension == ".mdb" || extension == ".pdb"))
        return kMaxAssemblyBytes;
    return 0;
}

std::string DescribeDamagedGameFile(const std::string& name)
{
    return "The game file '" + name + "' is damaged (its digest does not match); reinstall the game data.";
}

std::string DescribeMissingGameFile(const std::string& name)
{
    return "The game file '" + name + "' is missing; reinstall the game data.";
}

std::string DescribeUnreadableGameFile(const std::string& name, const std::string& reason)
{
    return "The game file '" + name + "' cannot be read: " + reason + ".";
}

void GameFileDigests::Clear()
{
    m_Read = false;
    m_DataFolder.clear();
    m_ReadFailure.clear();
    m_Lines.clear();
}

GameFileDigests::ReadResult GameFileDigests::Read(const std::string& dataFolder)
{
    // Done before anything can fail, so that a refused list never leaves the lines of an earlier
    // folder in force.
    Clear();
    const std::string listPath = PathJoin(dataFolder, kGameFileDigestsPath);
    RegularFileReader reader;
    std::string text;
    if (!reader.Open(listPath, kMaxGameFileDigestsBytes) || !reader.ReadAll(text))
    {
        // An absent list is a result of its own and leaves GetReadFailure empty; the other
        // failures keep the reader's reason.
        if (reader.GetFailure() == RegularFileReader::kMissing)
            return kNoList;
        m_ReadFailure = reader.GetReason();
        return reader.GetFailure() == RegularFileReader::kTooLarge ? kListDamaged : kListUnreadable;
    }
    return ReadText(dataFolder, text);
}

GameFileDigests::ReadResult GameFileDigests::ReadText(const std::string& dataFolder, const std::string& text)
{
    Clear();
    // Without this, an empty text would yield no lines and pass as a valid list of nothing. A
    // blank line in the text is refused by IsListLine.
    if (text.empty())
        return kListDamaged;
    std::vector<Line> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);)
    {
        // A list copied through a tool that writes CRLF reads the same.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!IsListLine(line))
            return kListDamaged;
        lines.push_back(Line{line.substr(kHexDigits + 2), line.substr(0, kHexDigits)});
    }
    // Find's binary search needs this order, and it brings equal names side by side for the
    // duplicate test below.
    std::sort(lines.begin(), lines.end(), [](const Line& a, const Line& b) { return a.name < b.name; });
    // Two lines of one file: whichever came first, one of them is wrong.
    if (std::adjacent_find(lines.begin(), lines.end(),
                           [](const Line& a, const Line& b) { return a.name == b.name; }) != lines.end())
        return kListDamaged;
    // Members change only once the whole text has passed, so a refusal leaves the object as Clear
    // made it.
    m_Lines.swap(lines);
    m_DataFolder = dataFolder;
    m_Read = true;
    return kListRead;
}

const GameFileDigests::Line* GameFileDigests::Find(const std::string& name) const
{
    // lower_bound gives the first name not less than the key, possibly a different one or the end,
    // hence the equality test. The pointer returned is good only until the lines are next read or
    // cleared.
    std::vector<Line>::const_iterator found = std::lower_bound(
        m_Lines.begin(), m_Lines.end(), name, [](const Line& line, const std::string& key) { return line.name < key; });
    return found != m_Lines.end() && found->name == name ? &*found : nullptr;
}

std::string GameFileDigests::NameOfPath(const std::string& path) const
{
    // A plain text comparison. With the folder "/g/Data", "/g/Data/level0" gives "level0", while
    // "/g/Database/x" is refused because index 7 holds 'b' and not a slash.
    if (!m_Read || path.size() <= m_DataFolder.size() + 1 || path.compare(0, m_DataFolder.size(), m_DataFolder) != 0 ||
        path[m_DataFolder.size()] != '/')
        return std::string();
    const std::string name = path.substr(m_DataFolder.size() + 1);
    // Also turns away "../x" and the list itself, which have no line to be checked against.
    return IsGameFileName(name) ? name : std::string();
}

bool GameFileDigests::Lists(const std::string& name) const
{
    return Find(name) != nullptr;
}

GameFileDigests::FileCheck GameFileDigests::Check(const std::string& name, std::string* reason) const
{
    const Line* line = Find(name);
    if (line == nullptr)
        return kNotListed;
    std::string hex, error;
    // Larger than its kind can be: damaged, and not worth reading through.
    const uint64_t bound = MaxGameFileBytes(name);
    std::error_code failure;
    // Something missing or not a regular file skips this test and gets its result from the hashing
    // below. file_size returns the largest possible value on error, so failure must be tested
    // before the size counts as too large.
    if (bound != 0 && std::filesystem::is_regular_file(PathJoin(m_DataFolder, name), failure) &&
        std::filesystem::file_size(PathJoin(m_DataFolder, name), failure) > bound && !failure)
        return kDigestDiffers;
    // A quit signal meanwhile waits for the check: cut short, the file
    // would be half read and its frame would never reach the quit.
    QuitHold hold(("the check of the game file '" + name + "'").c_str());
    // The failure comes back only as text, so a missing file is recognised by comparing that text
    // with the system's message for ENOENT.
    if (!Sha256HexOfFile(PathJoin(m_DataFolder, name), hex, error))
    {
        // A file gone is missing, not unreadable: its caller says so.
        if (error == std::strerror(ENOENT))
            return kDigestDiffers;
        if (reason != nullptr)
            *reason = error;
        return kUnreadable;
    }
    // Plain string equality is enough, since IsListLine admits only lowercase digits.
    return hex == line->hex ? kDigestMatches : kDigestDiffers;
}

bool GameFileDigests::IsNewerThanList(const std::string& name) const
{
    std::error_code failure;
    const auto file = std::filesystem::last_write_time(PathJoin(m_DataFolder, name), failure);
    if (failure)
        return false;
    const auto list = std::filesystem::last_write_time(PathJoin(m_DataFolder, kGameFileDigestsPath), failure);
    // Strictly later: a file with the same time as the list does not count as newer.
    return !failure && file > list;
}

bool GameFileDigests::OnlyScriptsAreNewerThanList() const
{
    std::error_code failure;
    const auto list = std::filesystem::last_write_time(PathJoin(m_DataFolder, kGameFileDigestsPath), failure);
    if (failure)
        return false;
    bool scriptNewer = false;
    for (const std::string& name : CollectGameFileNames(m_DataFolder, PathJoin(m_DataFolder, "Managed")))
    {
        const auto file = std::filesystem::last_write_time(PathJoin(m_DataFolder, name), failure);
        if (failure || file <= list)
            continue;
        const std::string extension = std::filesystem::path(name).extension().string();
        // One newer file of another kind settles the answer, whatever scripts are newer too.
        if (!IsManagedName(name) || (extension != ".dll" && extension != ".mdb"))
            return false;
        scriptNewer = true;
    }
    // False when nothing is newer than the list.
    return scriptNewer;
}

bool GameFileDigests::FindUnlistedFile(std::string& name) const
{
    // Walks the folder again at each call; the names come sorted, so the first one reported does
    // not depend on directory order.
    for (const std::string& file : CollectGameFileNames(m_DataFolder, PathJoin(m_DataFolder, "Managed")))
        if (!Lists(file))
        {
            name = file;
            return true;
        }
    return false;
}

std::vector<std::string> GameFileDigests::ListedNames() const
{
    std::vector<std::string> names;
    for (const Line& line : m_Lines)
        names.push_back(line.name);
    return names;
}

GameFileDigests::SearchResult GameFileDigests::FindDamagedFile(const std::function<bool(const std::string&)>& which,
                                                               std::string& name, bool& missing,
                                                               const std::function<bool()>& interrupted,
                                                               std::string* unreadable) const
{
    for (const Line& line : m_Lines)
    {
        // Filtered before interrupted is asked, so names the caller does not want cost neither a
        // question nor a hash.
        if (!which(line.name))
            continue;
        if (interrupted && interrupted())
            return kInterrupted;
        std::string reason;
        const FileCheck check = Check(line.name, &reason);
        if (check != kDigestMatches)
        {
            name = line.name;
            // kDigestDiffers stands for both a changed file and one that is gone; looking for the
            // file tells them apart. The output arguments are set only when a file is found.
            missing = check == kDigestDiffers && !FileExists(PathJoin(m_DataFolder, line.name));
            if (unreadable != nullptr)
                *unreadable = check == kUnreadable ? reason : std::string();
            return kFoundDamaged;
        }
    }
    return kAllMatch;
}

GameFileDigests& GetGameFileDigests()
{
    static GameFileDigests digests;
    return digests;
}
