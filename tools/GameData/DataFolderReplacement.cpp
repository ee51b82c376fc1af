#include "tools/GameData/DataFolderReplacement.h"

#include <filesystem>
#include <fstream>

#include "Runtime/Startup/GameFileChecks.h"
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

// A finished build names what it wrote in its digest list. Files a list
// may leave out below Managed (the runtime's configs and the assemblies'
// debug symbols) are the layout's own names; an assembly is the build's
// only when listed.
bool IsFileOfFinishedBuild(const GameFileDigests& list, const std::string& name)
{
    if (list.Lists(name) || name == kGameFileDigestsPath)
        return true;
    if (name.compare(0, kManaged.size(), kManaged) != 0 || name.size() < 4 ||
        name.compare(name.size() - 4, 4, ".dll") == 0)
        return false;
    return IsManagedLayoutFileName(name.substr(kManaged.size()));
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

bool CheckDataFolderTarget(const std::string& target, const DataFolderInputs& inputs, std::string& error)
{
    if (target.empty())
    {
        error = "--out: the data folder has no name";
        return false;
    }
    struct Place
    {
        fs::path path;
        bool finished; // written through to its digest list
        bool removed;  // removed once the build is done, or before it starts
    };
    const Place places[] = {{target, true, false}, {target + ".tmp", false, true}, {target + ".old", true, true}};
    for (const Place& place : places)
    {
        std::string why = WhyNotAPlace(Resolved(place.path), inputs, place.removed);
        std::error_code failure;
        if (why.empty() && fs::exists(fs::symlink_status(place.path, failure)))
            why = WhyNotTheBuildersFolder(place.path, place.finished);
        if (!why.empty())
        {
            error = place.path.string() + ": " + why;
            return false;
        }
    }
    return true;
}

bool StartUnfinishedFolder(const std::string& target, std::string& finished, std::string& error)
{
    finished = target + ".tmp";
    std::error_code failure;
    fs::remove_all(finished, failure);
    if (!failure)
        fs::create_directories(finished, failure);
    if (!failure && !(std::ofstream(fs::path(finished) / kDataFolderMark, std::ios::binary) << "{}\n"))
        failure = std::make_error_code(std::errc::io_error);
    if (failure)
        error = finished + ": cannot be made: " + failure.message();
    return !failure;
}

bool ReplaceDataFolder(const std::string& finished, const std::string& target, std::string& error,
                       std::string& notice)
{
    const std::string old = target + ".old";
    std::error_code failure;
    fs::remove_all(old, failure);
    if (failure)
    {
        error = old + ": an earlier build's folder cannot be removed: " + failure.message() + "; " + target +
                " is as it was";
        return false;
    }
    const bool hadTarget = fs::exists(fs::symlink_status(target, failure));
    if (hadTarget)
    {
        fs::rename(target, old, failure);
        if (failure)
        {
            error = target + ": cannot be moved aside to " + old + ": " + failure.message() + "; it is as it was";
            return false;
        }
    }
    fs::rename(finished, target, failure);
    if (failure)
    {
        error = "cannot put " + finished + " in place of " + target + ": " + failure.message();
        std::error_code restored;
        if (hadTarget)
            fs::rename(old, target, restored);
        error += restored ? "; the old data folder is whole as " + old + ": rename it back to " + target
                          : "; the old data folder is kept as it was";
        return false;
    }
    fs::remove_all(old, failure);
    if (failure)
        notice = old + ": the earlier build's folder cannot be removed: " + failure.message() +
                 " (the next build removes it)";
    return true;
}
