#pragma once
// Opens URLs with the desktop's handler ("xdg-open"), the way a phone hands
// a URL to the system. Only web and mail addresses leave the player: any
// other scheme could start an arbitrary program registered for it.

#include <string>

// True for the schemes the desktop opener hands on: http, https, mailto.
bool IsSystemOpenableURL(const std::string& url);
// Starts "xdg-open <url>" without a shell; refuses other schemes with a
// logged error. False when refused or when the program could not be started.
bool OpenURLWithDesktop(const std::string& url);

// Makes OpenURLWithDesktop the engine's system URL opener.
void InstallDesktopURLOpener();
// Makes the engine's system URL opener only log "Open URL: <url>", starting
// nothing (test and CI runs).
void InstallLoggingURLOpener();
