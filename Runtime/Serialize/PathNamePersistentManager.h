#pragma once
// The persistent manager of the player: a file is known by its path, compared
// without regard to ASCII letter case ("level0" and "Level0" are one file).
// Each new path gets the next file index; indices are never reused or removed.

#include <map>
#include <string>
#include <vector>

#include "Runtime/Serialize/PersistentManager.h"

class PathNamePersistentManager : public PersistentManager
{
public:
    explicit PathNamePersistentManager(int cacheBlockCount);
    ~PathNamePersistentManager() override;

    // The GUID and type of the reference play no part, only its path.
    int FileIndexForReference(const SerializedExternalRef& reference, bool create) override;
    int FileIndexForPath(const std::string& path, bool create) override;
    // The path in the letter case first used for it; empty for an unknown index.
    std::string PathForFileIndex(int fileIndex) override;
    // Type 0, zero GUID, no second path.
    SerializedExternalRef ReferenceForFileIndex(int fileIndex) override;

private:
    std::map<std::string, int> m_PathToFileIndex;
    std::vector<std::string> m_FilePaths;
};
