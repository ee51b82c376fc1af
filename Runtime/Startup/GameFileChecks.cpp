/*
 * Turns the results of the digest checks into a line for the player, an empty string meaning that
 * start-up goes on. ReadGameFileDigests loads the shared digest object; the two later checks ask
 * it whether a list was read, so they depend on that call having come first. The serialized-file
 * name test decides which listed files the start-up hashing skips.
 */
#include "Runtime/Startup/GameFileChecks.h"

#include <cctype>

#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Utilities/GameFileDigests.h"

namespace
{
// "PREFIX" followed by one or more digits and then suffix.
bool IsNumbered(const std::string& name, const std::string& prefix, const std::string& suffix)
{
    // The strict length test demands a character between prefix and suffix and keeps both compares
    // in range: "level" is refused, "level0" goes on to the digit check.
    if (name.size() <= prefix.size() + suffix.size() || name.compare(0, prefix.size(), prefix) != 0 ||
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
        return false;
    for (size_t i = prefix.size(); i < name.size() - suffix.size(); ++i)
        if (!std::isdigit(static_cast<unsigned char>(name[i])))
            return false;
    return true;
}

bool IsAssembly(const std::string& name)
{
    // The length test keeps the subtraction from wrapping around on names shorter than ".dll".
    return name.compare(0, 8, "Managed/") == 0 && name.size() > 4 && name.compare(name.size() - 4, 4, ".dll") == 0;
}
} // namespace

std::string ReadGameFileDigests(const std::string& dataFolder)
{
    GameFileDigests& digests = GetGameFileDigests();
    const GameFileDigests::ReadResult result = digests.Read(dataFolder);
    if (result == GameFileDigests::kListUnreadable)
        return std::string("The game's digest list ") + kGameFileDigestsPath +
               " cannot be read: " + digests.GetReadFailure() + ".\n";
    // A folder without a list passes here; CheckGameFilesListed refuses it later if its build
    // settings call for one.
    if (result != GameFileDigests::kListDamaged)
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

bool IsSerializedGameFileName(const std::string& name)
{
    return name == "mainData" || name == kBuiltinResourcesFileName || IsNumbered(name, "level", "") ||
           IsNumbered(name, "sharedassets", ".assets");
}

std::string CheckStartupGameFiles(const std::function<bool()>& interrupted)
{
    const GameFileDigests& digests = GetGameFileDigests();
    if (!digests.IsRead())
        return std::string();
    std::string name;
    bool missing = false;
    std::string unreadable;
    const GameFileDigests::SearchResult result = digests.FindDamagedFile(
        [](const std::string& listed) { return !IsSerializedGameFileName(listed); }, name, missing, interrupted,
        &unreadable);
    // An interrupted search ends here too, with no message.
    if (result != GameFileDigests::kFoundDamaged)
        return std::string();
    // Comes before the assembly cases, so a read failure keeps its own reason for scripts as well.
    if (!unreadable.empty())
        return DescribeUnreadableGameFile(name, unreadable) + "\n";
    if (!IsAssembly(name))
        return (missing ? DescribeMissingGameFile(name) : DescribeDamagedGameFile(name)) + "\n";
    // Both tests must hold: one newer assembly beside other newer data is reported as damage.
    if (!missing && digests.IsNewerThanList(name) && digests.OnlyScriptsAreNewerThanList())
        return "The game's script file " + name +
               " does not match its digest: it is newer than the digest list, so the data folder was not rebuilt "
               "after the scripts changed (run `nivex-game-data build` again).\n";
    return "The game's script file " + name + " is damaged or missing; reinstall the game data.\n";
}
