#pragma once
// The start-up's checks of the data folder against its digest list (see
// Runtime/Utilities/GameFileDigests.h). Each returns the one line that
// refuses the folder, or an empty string when the start-up goes on.

#include <string>

// Reads the folder's list for the player (a folder without one is checked
// against nothing); a list that does not read refuses the folder.
std::string ReadGameFileDigests(const std::string& dataFolder);
// Once "mainData"'s managers are read: a folder whose build settings say the
// builder wrote the list needs it, with a line for every file it holds.
std::string CheckGameFilesListed();
// Every listed assembly against its digest, before the script runtime opens
// one. An assembly changed after the list was written is named as scripts
// rebuilt without the data, not as damage.
std::string CheckAssemblyDigests();
