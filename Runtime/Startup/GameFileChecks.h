#pragma once
// The start-up's checks of the data folder against its digest list (see
// Runtime/Utilities/GameFileDigests.h). Each returns the one line that
// refuses the folder, or an empty string when the start-up goes on.

#include <functional>
#include <string>

// Reads the folder's list for the player (a folder without one is checked
// against nothing); a list that does not read refuses the folder.
std::string ReadGameFileDigests(const std::string& dataFolder);
// Once "mainData"'s managers are read: a folder whose build settings say the
// builder wrote the list needs it, with a line for every file it holds.
std::string CheckGameFilesListed();
// The data folder's serialized files by name (the first level, the levels,
// their shared assets, the built-in resources): the persistent manager
// checks each as it first opens it; every other listed file is checked at
// start-up.
bool IsSerializedGameFileName(const std::string& name);
// Every listed file not checked on opening against its digest, before the
// script runtime opens any of them (the assemblies, their debug symbols,
// the runtime's configuration, the constants, the manifest): it would abort
// the process on many a damaged image, or misread its configuration
// silently. An assembly changed after the list was written while nothing
// else of the folder was is named as scripts rebuilt without the data, not
// as damage. The files are hashed on the calling thread, one after another;
// interrupted (a quit asked for) is asked before each, and once it says so
// the check ends at once refusing nothing: the caller, which asked, quits.
std::string CheckStartupGameFiles(const std::function<bool()>& interrupted = {});
