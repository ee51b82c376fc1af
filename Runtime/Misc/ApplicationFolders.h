#pragma once
// The platform's data folders, which the shell sets and the scripts'
// Application bindings and the screenshot writer read. URLs go to the system through
// OpenURLInSystem (Runtime/Device/MoviePlayback.h), whose opener the shell
// installs with SetSystemURLOpener.

#include <string>

// The folders scripts read as persistentDataPath and temporaryCachePath;
// screenshots are written into the first. Unset until the shell sets them.
void SetApplicationDataFolders(const std::string& persistentData, const std::string& temporaryCache);
// Each folder is created, with the folders above it, when asked for; its
// path is answered only when it exists then, "" otherwise.
std::string GetPersistentDataPath();
std::string GetTemporaryCachePath();

