// Reads arbitrary bytes as a data folder's digest list (Managed/digests),
// which anything that copied or damaged the folder may have left: the list
// must read whole or be refused whole, never crash or hang, and what it
// takes must stay inside the folder.
//   - A refused list leaves nothing read; a taken one names each file once,
//     sorted, every name a path inside the folder that is not the list.
//   - The same bytes read from the list's file give the same answer.
//   - The checks over a taken list (each file's digest, the unlisted
//     files, the first damaged one) end, and name only listed files.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "FuzzScratchFolder.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/GameFileDigests.h"
#include "Runtime/Utilities/PathNameUtility.h"

namespace
{
// A small data folder: a file at its top, one a folder down in Managed.
const std::string& DataFolder()
{
    static const std::string folder = [] {
        const std::string made = MakeFuzzScratchFolder("game-file-digests");
        if (made.empty() || !CreateDirectoryRecursive(PathJoin(made, "Managed/mono")))
            std::abort();
        WriteBytesToFile("abc", 3, PathJoin(made, "mainData"));
        WriteBytesToFile("<config/>\n", 10, PathJoin(made, "Managed/mono/config"));
        return made;
    }();
    return folder;
}

bool IsInsideName(const std::string& name)
{
    if (name.empty() || name == kGameFileDigestsPath || name[0] == '/' || name.back() == '/')
        return false;
    const std::string wrapped = "/" + name + "/";
    return wrapped.find("//") == std::string::npos && wrapped.find("/./") == std::string::npos &&
           wrapped.find("/../") == std::string::npos;
}

void Require(bool condition)
{
    if (!condition)
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string& folder = DataFolder();
    const std::string text(reinterpret_cast<const char*>(data), size);
    GameFileDigests digests;
    const GameFileDigests::ReadResult result = digests.ReadText(folder, text);
    Require(result != GameFileDigests::kNoList);
    const std::vector<std::string> names = digests.ListedNames();
    Require(digests.IsRead() == (result == GameFileDigests::kListRead));
    Require(result == GameFileDigests::kListRead || names.empty());
    for (size_t i = 0; i < names.size(); ++i)
    {
        Require(IsInsideName(names[i]));
        Require(i == 0 || names[i - 1] < names[i]);
        Require(digests.Lists(names[i]));
        Require(digests.NameOfPath(PathJoin(folder, names[i])) == names[i]);
    }

    const std::string list = PathJoin(folder, kGameFileDigestsPath);
    Require(WriteBytesToFile(text.data(), text.size(), list));
    GameFileDigests fromFile;
    Require(fromFile.Read(folder) == result);
    Require(fromFile.ListedNames() == names);

    if (result == GameFileDigests::kListRead)
    {
        for (const std::string& name : names)
            digests.Check(name);
        std::string name;
        if (digests.FindUnlistedFile(name))
            Require(!digests.Lists(name) && IsInsideName(name));
        bool missing = false;
        if (digests.FindDamagedFile([](const std::string&) { return true; }, name, missing) ==
            GameFileDigests::kFoundDamaged)
            Require(digests.Lists(name));
    }
    return 0;
}
