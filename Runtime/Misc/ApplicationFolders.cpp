#include "Runtime/Misc/ApplicationFolders.h"

#include "Runtime/Utilities/File.h"

namespace
{
std::string gPersistentDataFolder;
std::string gTemporaryCacheFolder;
} // namespace

void SetApplicationDataFolders(const std::string& persistentData, const std::string& temporaryCache)
{
    gPersistentDataFolder = persistentData;
    gTemporaryCacheFolder = temporaryCache;
}

namespace
{
// The folder, made with every missing folder above it; "" when there is
// none or it cannot be made.
std::string CreatedFolderOrEmpty(const std::string& folder)
{
    return !folder.empty() && CreateDirectoryRecursive(folder) ? folder : std::string();
}
} // namespace

std::string GetPersistentDataPath()
{
    return CreatedFolderOrEmpty(gPersistentDataFolder);
}

std::string GetTemporaryCachePath()
{
    return CreatedFolderOrEmpty(gTemporaryCacheFolder);
}
