#pragma once
// Screenshots asked for by scripts: a request records the file's path in the
// Documents folder (the persistent-data folder); the player loop captures
// the frame after every camera and the GUI have drawn it, and writes a PNG on
// the main thread. One request is queued at a time: a newer one replaces it.

#include <string>

// Queues Documents/filename; false, logged, for a name with a ".." part
// (an earlier request stays queued) or without a Documents folder.
bool QueueScreenshot(const std::string& filename);
// The queued path; empty when nothing is queued.
const std::string& GetQueuedScreenshotPath();
// Every frame after rendering: writes the queued request, if any.
void UpdateCaptureScreenshot();
// At shut-down. The file is always written on the main thread, so there is no
// worker to wait for; the queued request is dropped.
void JoinScreenshotThread();
// The player loop's screenshot step is the shell's (which calls
// UpdateCaptureScreenshot); this installs the shut-down step.
void InstallCaptureScreenshotHooks();
