#include "Runtime/Misc/BuildSettings.h"

#include "Runtime/BaseClasses/VersionNumber.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfers.h"
#include "Runtime/Utilities/BaseAllocator.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/Word.h"

IMPLEMENT_OBJECT_CLASS(BuildSettings)

BuildSettings::BuildSettings(BaseAllocator* allocator, ObjectCreationMode mode)
    : GlobalGameManager(allocator, mode)
    , enableDynamicBatching(true)
    , isDebugBuild(true)
    , m_Version("1.6.0")
    , numericVersion(VersionStringToNumber(m_Version))
    , hasGameFileDigests(false)
{
}

BuildSettings::~BuildSettings() = default;

template <class TransferFunction>
void BuildSettings::Transfer(TransferFunction& transfer)
{
    TRANSFER_BASE_CLASS(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(levels, "levels");
    transfer.Transfer(enableDynamicBatching, "enableDynamicBatching");
    transfer.Transfer(isDebugBuild, "isDebugBuild");
    transfer.Align();
    transfer.Transfer(m_Version, "m_Version");
    // The level list's stored form ends at m_Version: a mainData written
    // without the digest list's mark reads as a folder without a list.
    transfer.TransferOptionalTrailingField(hasGameFileDigests, "hasGameFileDigests");
}

IMPLEMENT_OBJECT_SERIALIZE(BuildSettings)

void BuildSettings::Awake(AwakeFromLoadMode)
{
    levelFileNames = levels;
    if (levels.empty())
    {
        // A build always has level 0; without a level list it is the data file itself.
        levelFileNames.assign(1, "mainData");
        levels.push_back(std::string());
    }
    else
    {
        levelFileNames[0] = "mainData";
        for (size_t i = 1; i < levelFileNames.size(); ++i)
            levelFileNames[i] = StringPrintf("level%d", int(i - 1));
    }
    numericVersion = VersionStringToNumber(m_Version);
}

std::string BuildSettings::GetLevelFileName(int index) const
{
    if (index < 0 || index >= int(levelFileNames.size()))
        return std::string();
    return levelFileNames[index];
}

std::string BuildSettings::GetLevelName(int index) const
{
    if (index < 0 || index >= int(levels.size()))
        return std::string();
    // The last component holds no '/', so a '.' inside a folder name is never taken for the extension.
    return DeletePathNameExtension(PathLastComponent(levels[index]));
}

int BuildSettings::FindLevelIndex(const std::string& name) const
{
    for (int i = 0; i < int(levels.size()); ++i)
    {
        if (StrICmp(GetLevelName(i), name) == 0)
            return i;
    }
    return -1;
}

BuildSettings& BuildSettingsInstance()
{
    return static_cast<BuildSettings&>(GetGlobalManager(kBuildSettingsSlot));
}

BuildSettings* BuildSettingsInstanceIfExists()
{
    return dynamic_pptr_cast<BuildSettings>(GetGlobalManagerIfExists(kBuildSettingsSlot));
}
