#include "tools/GameData/DataFolderReplacement.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sys/stat.h>

#include "Runtime/Startup/GameFileChecks.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/GameFileDigests.h"
#include "tools/GameData/ManagedFolderLayout.h"

namespace fs = std::filesystem;

const char* const kDataFolderMark = "build-manifest.json";

namespace
{
const char* const kRefusalAdvice = ": the builder replaces only a data folder it made; give --out a new or empty folder";

fs::path Resolved(const fs::path& path)
{
    std::error_code failure;
    const fs::path resolved = fs::weakly_canonical(path, failure);
    return failure ? path.lexically_normal() : resolved;
}

// inner is outer or lies below it, component by component.
bool Within(const fs::path& inner, const fs::path& outer)
{
    auto a = inner.begin(), b = outer.begin();
    for (; b != outer.end() && !b->empty(); ++a, ++b)
    {
        if (a == inner.end() || *a != *b)
            return false;
    }
    return true;
}

const std::string kManaged = "Managed/";

// Every file name a build may have written by the time it stops, whether
// or not it finished: the level files, the shared assets, the built-in
// resources, the constants, the mark, and the Managed folder's layout with
// its digest list (and that list's file while it is written).
bool IsBuildFileName(const std::string& name)
{
    if (name.compare(0, kManaged.size(), kManaged) == 0)
    {
        const std::string inManaged = name.substr(kManaged.size());
        return inManaged == "digests" || inManaged == "digests.tmp" || IsManagedLayoutFileName(inManaged);
    }
    return IsSerializedGameFileName(name) || name == "constants.json" || name == kDataFolderMark;
}

// Files a list written before it covered all of Managed leaves out there
// (the runtime's configs and the assemblies' debug symbols) are the
// layout's own names; an assembly is the build's only when listed.
bool IsUnlistedLayoutFileName(const std::string& name)
{
    if (name.compare(0, kManaged.size(), kManaged) != 0 || name.size() < 4 ||
        name.compare(name.size() - 4, 4, ".dll") == 0)
        return false;
    return IsManagedLayoutFileName(name.substr(kManaged.size()));
}

// A finished build names what it wrote in its digest list.
bool IsFileOfFinishedBuild(const GameFileDigests& list, const std::string& name)
{
    return list.Lists(name) || name == kGameFileDigestsPath || IsUnlistedLayoutFileName(name);
}

// Whether folder holds no file at any depth: only folders, such as the ones
// a build system makes for the outputs it declares before the builder runs.
bool HoldsNoFile(const fs::path& folder, std::error_code& failure)
{
    for (fs::recursive_directory_iterator entry(folder, failure), end; !failure && entry != end;
         entry.increment(failure))
    {
        const fs::file_status status = entry->symlink_status(failure);
        if (failure || !fs::is_directory(status))
            return false;
    }
    return !failure;
}

// Why an existing folder is not one this builder may remove; empty when it is.
std::string WhyNotTheBuildersFolder(const fs::path& folder, bool finished)
{
    std::error_code failure;
    const fs::file_status status = fs::symlink_status(folder, failure);
    if (fs::is_symlink(status))
        return "is a symbolic link" + std::string(kRefusalAdvice);
    if (!fs::is_directory(status))
        return "is not a folder" + std::string(kRefusalAdvice);
    if (HoldsNoFile(folder, failure))
        return "";
    failure.clear();
    if (!fs::is_regular_file(fs::symlink_status(folder / kDataFolderMark, failure)))
        return "holds no " + std::string(kDataFolderMark) + ", so it is no data folder this builder wrote" +
               kRefusalAdvice;
    GameFileDigests list;
    if (finished && list.Read(folder.string()) != GameFileDigests::kListRead)
        return "has no readable " + std::string(kGameFileDigestsPath) +
               ", so what an earlier build wrote there is unknown" + kRefusalAdvice + " (or remove it yourself)";
    for (fs::recursive_directory_iterator entry(folder, failure), end; !failure && entry != end;
         entry.increment(failure))
    {
        const std::string name = entry->path().lexically_relative(folder).generic_string();
        const fs::file_status entryStatus = entry->symlink_status(failure);
        if (failure)
            break;
        bool known = false;
        if (fs::is_directory(entryStatus))
            known = name == "Managed" || name == "Managed/mono" || !fs::is_empty(entry->path(), failure);
        else if (fs::is_regular_file(entryStatus))
            known = finished ? IsFileOfFinishedBuild(list, name) : IsBuildFileName(name);
        if (!known)
            return "holds " + name + ", which no build writes" + kRefusalAdvice;
    }
    if (failure)
        return "cannot be read: " + failure.message();
    return "";
}

// Why the path may not be one of the build's three folders; empty when it may.
std::string WhyNotAPlace(const fs::path& resolved, const DataFolderInputs& inputs, bool removedFolder)
{
    if (resolved == resolved.root_path())
        return "is the root folder: give --out a folder of its own";
    std::error_code failure;
    const fs::path working = Resolved(fs::current_path(failure));
    if (!failure && Within(working, resolved))
        return std::string(resolved == working ? "is the working folder" : "holds the working folder " +
                                                                                working.string()) +
               ": give --out a folder of its own";
    for (size_t i = 0; i < inputs.sourceFolders.size(); ++i)
    {
        const fs::path source = Resolved(fs::absolute(inputs.sourceFolders[i]));
        const std::string what = i == 0 ? "the content folder" : "the scripts folder";
        if (source == resolved)
            return "is " + what + ": give --out a folder of its own";
        if (Within(source, resolved))
            return "holds " + what + " " + source.string() + ": give --out a folder of its own";
        if (Within(resolved, source))
            return "lies inside " + what + " " + source.string() + ": give --out a folder outside it";
    }
    for (const std::string& input : inputs.readInputs)
    {
        const fs::path read = Resolved(fs::absolute(input));
        if (removedFolder && Within(read, resolved))
            return "holds " + read.string() + ", which the build reads and then removes";
    }
    return "";
}

// Two regular files of one size and the same bytes, compared a piece at a
// time: whatever else is at either name (a FIFO, a device) is not the same.
bool SameBytes(const fs::path& a, const fs::path& b)
{
    RegularFileReader first, second;
    if (!first.Open(a.string()) || !second.Open(b.string()) || first.GetSize() != second.GetSize())
        return false;
    char left[64 * 1024], right[sizeof left];
    for (;;)
    {
        const int64_t got = first.Read(left, sizeof left);
        if (got < 0 || second.Read(right, sizeof right) != got || std::memcmp(left, right, size_t(got)) != 0)
            return false;
        if (got < int64_t(sizeof left))
            return true;
    }
}

// How the builder knows its own files in a folder it is about to remove.
struct OwnFiles
{
    // Finished (DATA or DATA.old): only a file its own digest list names
    // with the digest the file has now is the builder's, and the list
    // itself. Unfinished (DATA.tmp): no list is written yet, so a file
    // with a name a build writes is.
    bool finished;
    GameFileDigests list;
    // The new build's folder: a file an older list leaves out is the
    // builder's where it holds the bytes the new build wrote there.
    fs::path newFolder;
};

// Why a file of a folder being removed is not the builder's; empty when it is.
std::string WhyNotOwnFile(const OwnFiles& own, const fs::path& folder, const std::string& name)
{
    if (!own.finished)
        return IsBuildFileName(name) ? "" : "named by no build";
    if (!own.list.IsRead())
        return "its folder's " + std::string(kGameFileDigestsPath) + " does not read";
    if (name == kGameFileDigestsPath)
        return "";
    if (own.list.Lists(name))
        return own.list.Check(name) == GameFileDigests::kDigestMatches ? "" : "changed since it was built";
    if (IsUnlistedLayoutFileName(name) && !own.newFolder.empty() && SameBytes(folder / name, own.newFolder / name))
        return "";
    return "named in no digest list";
}

bool SameState(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
           a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

// rename(2) that never replaces what is at to, even an empty folder.
void RenameNoReplace(const fs::path& from, const fs::path& to, std::error_code& failure)
{
    failure.clear();
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return;
    if (errno != EINVAL && errno != ENOSYS)
    {
        failure = std::error_code(errno, std::generic_category());
        return;
    }
    // A file system without the flag: looked at first, a moment apart.
    if (fs::exists(fs::symlink_status(to, failure)) || failure)
    {
        if (!failure)
            failure = std::make_error_code(std::errc::file_exists);
        return;
    }
    fs::rename(from, to, failure);
}

// Puts folder, with whatever of the user's it still holds, under the first
// free name DATA.kept, DATA.kept-2, ...; empty when none can be had.
std::string MoveToKeptFolder(const fs::path& folder, const std::string& target)
{
    for (int number = 1; number <= 100; ++number)
    {
        const std::string kept = target + ".kept" + (number == 1 ? std::string() : "-" + std::to_string(number));
        std::error_code failure;
        RenameNoReplace(folder, kept, failure);
        if (!failure)
            return kept;
        if (failure != std::errc::file_exists && failure != std::errc::directory_not_empty)
            return std::string();
    }
    return std::string();
}

// Removes from folder the files that are the builder's by own's rule, each
// checked as it is removed, and then every folder left empty; a folder
// that still holds anything (a file kept, or one put there meanwhile)
// stays. What is left is moved beside target as DATA.kept and the notice
// names it, what it came from and why its files stay.
void RemoveOwnFiles(const fs::path& folder, const std::string& what, const OwnFiles& own, const std::string& target,
                    std::vector<std::string>& notices)
{
    // A link put in its place is not walked through: the link stays, and
    // what it points to is not the builder's to look at.
    struct stat top;
    if (lstat(folder.c_str(), &top) != 0 || !S_ISDIR(top.st_mode))
    {
        notices.push_back(folder.string() + ": " + what + " is no longer a folder; it is left as it is");
        return;
    }
    std::vector<fs::path> folders;
    std::vector<std::string> kept;
    std::error_code failure;
    for (fs::recursive_directory_iterator entry(folder, failure), end; !failure && entry != end;
         entry.increment(failure))
    {
        const std::string name = entry->path().lexically_relative(folder).generic_string();
        struct stat before, after;
        if (lstat(entry->path().c_str(), &before) != 0)
            continue;
        if (S_ISDIR(before.st_mode))
        {
            folders.push_back(entry->path());
            continue;
        }
        std::string why = S_ISREG(before.st_mode) ? WhyNotOwnFile(own, folder, name) : "not a plain file";
        // A file replaced or written while it was checked is not the one checked.
        if (why.empty() && (lstat(entry->path().c_str(), &after) != 0 || !SameState(before, after)))
            why = "changed while it was checked";
        if (why.empty() && std::remove(entry->path().c_str()) != 0)
            why = "cannot be removed: " + std::string(std::strerror(errno));
        if (!why.empty())
            kept.push_back(name + " (" + why + ")");
    }
    if (failure)
        kept.push_back("what lies below a folder it cannot read (" + failure.message() + ")");
    // Deepest first; a folder that is not empty stays with what it holds.
    for (auto each = folders.rbegin(); each != folders.rend(); ++each)
        fs::remove(*each, failure);
    fs::remove(folder, failure);
    if (!fs::exists(fs::symlink_status(folder, failure)))
        return;
    if (kept.empty())
        kept.push_back("files put in it while it was removed");
    const std::string keptFolder = MoveToKeptFolder(folder, target);
    std::string line = (keptFolder.empty() ? folder.string() : keptFolder) + ": the files of " + what +
                       " that this builder did not write are kept here" +
                       (keptFolder.empty() ? " (no free name " + target + ".kept... could be had)" : "") + ": ";
    const size_t shown = std::min<size_t>(kept.size(), 4);
    for (size_t i = 0; i < shown; ++i)
        line += (i == 0 ? "" : ", ") + kept[i];
    if (kept.size() > shown)
        line += " and " + std::to_string(kept.size() - shown) + " more";
    notices.push_back(line + "; they are yours to move back or remove");
}

// Removes a finished data folder (moved aside as DATA.old) by its own list.
void RemoveFinished(const fs::path& folder, const std::string& what, const fs::path& newFolder,
                    const std::string& target, std::vector<std::string>& notices)
{
    OwnFiles own{true, {}, newFolder};
    own.list.Read(folder.string());
    RemoveOwnFiles(folder, what, own, target, notices);
}
} // namespace

std::string DataFolderOfOutOption(const std::string& out)
{
    if (out.empty())
        return out;
    fs::path target = fs::absolute(out).lexically_normal();
    if (target.has_relative_path() && target.filename().empty())
        target = target.parent_path();
    return target.string();
}

namespace
{
struct Place
{
    fs::path path;
    bool finished; // written through to its digest list
    bool removed;  // removed once the build is done, or before it starts
};

// DATA, DATA.tmp and DATA.old, each checked by check (empty when it may be
// used); false with the first one's line.
bool CheckPlaces(const std::string& target, std::string& error,
                 const std::function<std::string(const Place&)>& check)
{
    if (target.empty())
    {
        error = "--out: the data folder has no name";
        return false;
    }
    const Place places[] = {{target, true, false}, {target + ".tmp", false, true}, {target + ".old", true, true}};
    for (const Place& place : places)
    {
        const std::string why = check(place);
        if (!why.empty())
        {
            error = place.path.string() + ": " + why;
            return false;
        }
    }
    return true;
}
} // namespace

bool CheckDataFolderPlace(const std::string& target, const DataFolderInputs& inputs, std::string& error)
{
    return CheckPlaces(target, error, [&](const Place& place) {
        return WhyNotAPlace(Resolved(place.path), inputs, place.removed);
    });
}

bool CheckDataFolderTarget(const std::string& target, const DataFolderInputs& inputs, std::string& error)
{
    return CheckPlaces(target, error, [&](const Place& place) {
        std::string why = WhyNotAPlace(Resolved(place.path), inputs, place.removed);
        std::error_code failure;
        if (why.empty() && fs::exists(fs::symlink_status(place.path, failure)))
            why = WhyNotTheBuildersFolder(place.path, place.finished);
        return why;
    });
}

void DiscardUnfinishedFolder(const std::string& unfinished, const std::string& target,
                             std::vector<std::string>& notices)
{
    std::error_code failure;
    if (fs::exists(fs::symlink_status(unfinished, failure)))
        RemoveOwnFiles(unfinished, "the unfinished build folder " + unfinished, OwnFiles{false, {}, {}}, target,
                       notices);
}

bool StartUnfinishedFolder(const std::string& target, std::string& unfinished, std::string& error,
                           std::vector<std::string>& notices)
{
    unfinished = target + ".tmp";
    DiscardUnfinishedFolder(unfinished, target, notices);
    std::error_code failure;
    fs::create_directories(fs::path(target).parent_path(), failure);
    // Made here, not found: what another program put there meanwhile stays its own.
    if (!fs::create_directory(unfinished, failure) && !failure)
        failure = std::make_error_code(std::errc::file_exists);
    if (!failure && !(std::ofstream(fs::path(unfinished) / kDataFolderMark, std::ios::binary) << "{}\n"))
        failure = std::make_error_code(std::errc::io_error);
    if (failure)
        error = unfinished + ": cannot be made: " + failure.message();
    return !failure;
}

bool ReplaceDataFolder(const std::string& finished, const std::string& target, std::string& error,
                       std::vector<std::string>& notices)
{
    const std::string old = target + ".old";
    std::error_code failure;
    // An earlier build stopped between its last two steps.
    if (fs::exists(fs::symlink_status(old, failure)))
        RemoveFinished(old, "an earlier build's old data folder " + old, finished, target, notices);
    const bool hadTarget = fs::exists(fs::symlink_status(target, failure));
    if (hadTarget)
    {
        RenameNoReplace(target, old, failure);
        if (failure)
        {
            error = target + ": cannot be moved aside to " + old + ": " + failure.message() + "; it is as it was";
            return false;
        }
    }
    RenameNoReplace(finished, target, failure);
    if (failure)
    {
        error = "cannot put " + finished + " in place of " + target + ": " + failure.message();
        std::error_code restored;
        if (hadTarget)
            RenameNoReplace(old, target, restored);
        error += restored ? "; the old data folder is whole as " + old + ": rename it back to " + target
                          : "; the old data folder is kept as it was";
        return false;
    }
    // Checked now, not at the start: what the user put in it during the build stays.
    if (hadTarget)
        RemoveFinished(old, "the old data folder " + target, target, target, notices);
    return true;
}
