#pragma once
// What the scripts' Application bindings need from the shell: the
// platform's data folders and the screenshot a script asked for, which the
// frame's screenshot step takes. URLs go to the system through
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

// The file the next frame is to be written to, or "" when none is pending;
// taking it clears it.
std::string TakePendingScreenshotPath();
