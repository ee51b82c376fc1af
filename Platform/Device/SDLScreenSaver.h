#pragma once
// The phone's idle timer on a desktop window: while the screen may not
// darken, SDL keeps the screen saver off.

// Installs the applier of the idle-timer setting (Runtime/Device/MoviePlayback.h);
// only for a shell with a window.
void InstallSDLScreenSaverControl();
// Whether SDL lets the screen saver run (true while SDL has no video).
bool IsSDLScreenSaverEnabled();
// Tests: SDL's video subsystem on its display-less "dummy" driver.
bool StartSDLDummyVideoForTests();
void StopSDLDummyVideoForTests();
