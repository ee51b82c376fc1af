#pragma once
// Which levels the build contains and under which file names they are
// stored, the version the build was made with and two build switches. Read
// from "mainData" at start-up and never written at run time.

#include <string>
#include <vector>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Serialize/SerializeMacros.h"

class BuildSettings : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(BuildSettings, GlobalGameManager, 141)
    DECLARE_OBJECT_SERIALIZE()
public:
    BuildSettings(BaseAllocator* allocator, ObjectCreationMode mode);
    ~BuildSettings() override;

    // Derives the level file names ("mainData", then "level0", "level1", ...)
    // and the numeric version.
    void Awake(AwakeFromLoadMode mode) override;

    int GetLevelCount() const { return int(levels.size()); }
    // Empty for an index out of range.
    std::string GetLevelFileName(int index) const;
    // The level path's last component without its extension; empty for an
    // index out of range.
    std::string GetLevelName(int index) const;
    // The first level whose name equals name, ignoring ASCII case; -1 when none.
    int FindLevelIndex(const std::string& name) const;

    // Serialized: level paths in level order.
    std::vector<std::string> levels;
    // One file name per level, made by Awake.
    std::vector<std::string> levelFileNames;
    bool enableDynamicBatching;
    bool isDebugBuild;
    // The engine version the build was made with.
    std::string m_Version;
    // VersionStringToNumber of m_Version.
    int numericVersion;
    // Serialized after m_Version, where the data builder stores it: the
    // builder wrote the folder's digest list, so a folder without it, or
    // with a file it does not list, is not the build. Data that ends at
    // m_Version leaves it false: such a folder has no list to keep to.
    bool hasGameFileDigests;
};

BuildSettings& BuildSettingsInstance();
BuildSettings* BuildSettingsInstanceIfExists();
