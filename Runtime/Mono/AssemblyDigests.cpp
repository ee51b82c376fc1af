/*
 * Writes and verifies a list of SHA-256 digests for the assemblies in a folder.
 * WriteAssemblyDigests hashes the ".dll" files in sorted order, builds the whole list in memory
 * and puts it in place by a rename. CheckAssemblyDigests reads the list back, has IsListLine vet
 * the form of each line before its name is used, and stops at the first file that cannot be hashed
 * or whose hash differs.
 */
#include "Runtime/Mono/AssemblyDigests.h"

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <vector>

#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/Sha256.h"

const char* const kAssemblyDigestsFileName = "digests";

namespace
{
const size_t kHexDigits = 64;

bool IsListLine(const std::string& line)
{
    if (line.size() <= kHexDigits + 2 || line.compare(kHexDigits, 2, "  ") != 0)
        return false;
    // The first character that is not a lowercase hex digit must be the space at 64; an uppercase
    // letter at 10 would give 10 and refuse the line. The size test above already ensures a name
    // of at least one character.
    if (line.find_first_not_of("0123456789abcdef") != kHexDigits)
        return false;
    // A name inside the folder: nothing the list names may lie elsewhere.
    const std::string name = line.substr(kHexDigits + 2);
    return name.find('/') == std::string::npos && name != "." && name != "..";
}
} // namespace

bool WriteAssemblyDigests(const std::string& managedFolder, std::string& error)
{
    std::vector<std::string> names;
    std::error_code failure;
    for (const auto& entry : std::filesystem::directory_iterator(managedFolder, failure))
        if (entry.is_regular_file() && entry.path().extension() == ".dll")
            names.push_back(entry.path().filename().string());
    if (failure)
    {
        error = managedFolder + ": " + failure.message();
        return false;
    }
    // Directory order is unspecified; sorting makes an unchanged folder yield an identical list,
    // which the comparison with the old one needs.
    std::sort(names.begin(), names.end());
    std::string list;
    for (const std::string& name : names)
    {
        std::string hex;
        if (!Sha256HexOfFile(PathJoin(managedFolder, name), hex, error))
        {
            error = PathJoin(managedFolder, name) + ": " + error;
            return false;
        }
        list += hex + "  " + name + "\n";
    }
    // Players may be reading the list while a build writes it again: an
    // unchanged list stays as it is, a new one replaces the old at once.
    const std::string path = PathJoin(managedFolder, kAssemblyDigestsFileName);
    std::string old;
    if (ReadStringFromFile(old, path) && old == list)
        return true;
    // Lying in the same folder keeps the rename within one file system, where it can replace the
    // old list in one step.
    const std::string written = path + ".tmp";
    if (WriteBytesToFile(list.data(), list.size(), written))
    {
        std::filesystem::rename(written, path, failure);
        if (!failure)
            return true;
    }
    // The message is built before the clean-up because remove overwrites failure. If the write
    // itself failed, failure is still clear and no reason is added.
    error = path + ": cannot be written" + (failure ? ": " + failure.message() : std::string());
    std::filesystem::remove(written, failure);
    return false;
}

bool CheckAssemblyDigests(const std::string& managedFolder, std::string& damagedFile)
{
    const std::string listPath = PathJoin(managedFolder, kAssemblyDigestsFileName);
    if (!FileExists(listPath))
        return true;
    std::string text;
    // An empty list counts as damaged; otherwise the loop below would find no lines and report
    // success.
    if (!ReadStringFromFile(text, listPath) || text.empty())
    {
        damagedFile = kAssemblyDigestsFileName;
        return false;
    }
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line))
    {
        if (!IsListLine(line))
        {
            damagedFile = kAssemblyDigestsFileName;
            return false;
        }
        const std::string name = line.substr(kHexDigits + 2);
        std::string hex, error;
        if (!Sha256HexOfFile(PathJoin(managedFolder, name), hex, error) || hex != line.substr(0, kHexDigits))
        {
            damagedFile = name;
            return false;
        }
    }
    return true;
}
