#pragma once
// A terminal's Ctrl-C (SIGINT), Ctrl-\ (SIGQUIT), a closed terminal (SIGHUP)
// and the desktop's SIGTERM ask the player to quit as the window's close
// does: the handler only notes the signal, and the frame's end runs the quit
// (the scripts' quit messages, the last save). A second signal before the
// quit is done ends the process at once with status 128 + its number, for a
// player whose quit hangs. A player that never reaches the end of a frame
// (a script in an endless loop) is ended by a watchdog with the first
// signal's status kQuitWatchdogSeconds after that signal, after one line on
// standard error.

enum
{
    kQuitWatchdogSeconds = 5
};

// Installs the handlers and starts the watchdog's thread; before anything
// installs its own (SDL keeps a handler it finds in place). Called again
// once the managed runtime has started, which puts a thread dump of its own
// on SIGQUIT (one that, with its collector, can stop the world for good):
// the signal is the player's quit again.
void InstallQuitSignals();

// The first signal received, 0 while none has come. At the end of a frame:
// once it answers a signal, the frame's end has taken the quit up and the
// watchdog stands down.
int TakeUpQuitSignal();
