// Bytes as the "__info" files of the download cache, which live on disk
// beside downloaded data: read as a cache entry's file list (whose names
// must stay inside the entry), then as a cache's account when the cache is
// opened and measured, with the bytes also written as the entry's folder's
// "__info".

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "Runtime/Misc/CachingManager.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "FuzzScratchFolder.h"

namespace
{
const std::string& FuzzRoot()
{
    static std::string root = []
    {
        const std::string folder = MakeFuzzScratchFolder("nivex-fuzz-cacheinfo");
        if (folder.empty())
            return std::string();
        std::string made = PathJoin(folder, "Nivex");
        CreateDirectory(made);
        SetCacheRoot(made);
        return made;
    }();
    return root;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string& root = FuzzRoot();
    if (root.empty())
        return 0;
    std::string entry = PathJoin(root, "Fuzz/bundle@3");
    CreateDirectoryRecursive(entry);
    WriteBytesToFile(data, size, PathJoin(entry, "__info"));
    WriteBytesToFile(data, size, PathJoin(root, "Fuzz/__info"));
    int time = 0;
    std::vector<std::string> names;
    if (ReadEntryInfo(entry, time, names))
        WriteEntryInfo(entry, names);
    {
        Cache cache;
        cache.Open("Fuzz", true);
        cache.WaitUntilReady();
        cache.FreeSpace(1);
    }
    CachingManagerInstance().ResetIndex();
    CachingManagerInstance().GetIndex();
    for (Cache* cache : CachingManagerInstance().GetIndex())
        cache->WaitUntilReady();
    CachingManagerInstance().ResetIndex();
    DeleteFileOrFolder(PathJoin(root, "Fuzz"));
    return 0;
}
