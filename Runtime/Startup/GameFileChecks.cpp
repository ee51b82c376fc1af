#include "Runtime/Startup/GameFileChecks.h"

#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Utilities/GameFileDigests.h"

std::string ReadGameFileDigests(const std::string& dataFolder)
{
    if (GetGameFileDigests().Read(dataFolder) != GameFileDigests::kListDamaged)
        return std::string();
    return std::string("The game's digest list ") + kGameFileDigestsPath + " is damaged; reinstall the game data.\n";
}

std::string CheckGameFilesListed()
{
    const BuildSettings* settings = BuildSettingsInstanceIfExists();
    if (settings == nullptr || !settings->hasGameFileDigests)
        return std::string();
    const GameFileDigests& digests = GetGameFileDigests();
    if (!digests.IsRead())
        return std::string("The game's digest list ") + kGameFileDigestsPath +
               " is missing; reinstall the game data.\n";
    std::string name;
    if (digests.FindUnlistedFile(name))
        return "The game file '" + name + "' has no line in the digest list " + kGameFileDigestsPath +
               "; reinstall the game data.\n";
    return std::string();
}

std::string CheckAssemblyDigests()
{
    const GameFileDigests& digests = GetGameFileDigests();
    std::string name;
    if (!digests.IsRead() || !digests.FindDamagedFile("Managed/", name))
        return std::string();
    if (digests.IsNewerThanList(name))
        return "The game's script file " + name +
               " does not match its digest: it is newer than the digest list, so the data folder was not rebuilt "
               "after the scripts changed (run `nivex-game-data build` again).\n";
    return "The game's script file " + name + " is damaged or missing; reinstall the game data.\n";
}
