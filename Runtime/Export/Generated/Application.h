#pragma once
// What the scripts' Application bindings need from the shell: the
// platform's data folders and the screenshot a script asked for, which the
// frame's screenshot step takes. URLs go to the system through
// OpenURLInSystem (Runtime/Device/MoviePlayback.h), whose opener the shell
// installs with SetSystemURLOpener.

#include <string>

// The folders scripts read as persistentDataPath and temporaryCachePath;
// screenshots are written into the first. Empty until the shell sets them.
void SetApplicationDataFolders(const std::string& persistentData, const std::string& temporaryCache);
const std::string& GetPersistentDataFolder();
const std::string& GetTemporaryCacheFolder();

// The file the next frame is to be written to, or "" when none is pending;
// taking it clears it.
std::string TakePendingScreenshotPath();
