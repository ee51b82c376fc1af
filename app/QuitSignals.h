#pragma once
// A terminal's Ctrl-C (SIGINT), a closed terminal (SIGHUP) and the desktop's
// SIGTERM ask the player to quit as the window's close does: the handler
// only notes the signal, and the frame's end runs the quit (the scripts'
// quit messages, the last save). A second signal before the quit is done
// ends the process at once with status 128 + its number, for a player whose
// quit hangs.

// Installs the handlers; before anything installs its own (SDL keeps a
// handler it finds in place).
void InstallQuitSignals();

// The first signal received, 0 while none has come.
int ReceivedQuitSignal();
