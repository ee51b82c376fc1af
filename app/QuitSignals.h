#pragma once
// A terminal's Ctrl-C (SIGINT), Ctrl-\ (SIGQUIT), a closed terminal (SIGHUP)
// and the desktop's SIGTERM ask the player to quit as the window's close
// does: the handler only notes the signal, and the quit runs (the scripts'
// quit messages, the last save) once it can: at the end of the start-up
// when the signal came during it (before the first frame), else at the end
// of the frame. A second signal before the quit is done ends the process
// at once with status 128 + its number, for a player whose quit hangs.
//
// A watchdog ends, with the first signal's status and one line on standard
// error, a player that does not reach the end of its frame within
// kQuitWatchdogSeconds of the signal (a script in an endless loop), and one
// whose quit does not end within kQuitEndWatchdogSeconds of its start (a
// hanging OnApplicationQuit; the script runtime's own stop alone can take
// two seconds). Work that holds the quit (QuitHold: the start-up's engine
// steps, a digest check, a game file's first read) stops either count
// until it is done; the watchdog then says once, on standard error, what
// the quit waits for and that a second signal ends the player at once, and
// ends the player with its line when the holds stand unchanged for
// kQuitHoldWatchdogSeconds (a read of a hung mount never returns).
//
// A quit signal the player's parent left ignored (nohup's SIGHUP, a
// shell's SIGINT for a job in the background) stays ignored.

enum
{
    kQuitWatchdogSeconds = 5,
    kQuitEndWatchdogSeconds = 8,
    kQuitHoldWatchdogSeconds = 10
};

// First in main, before any library starts a thread or puts a handler of
// its own on the signals: blocks the four signals, installs the handlers
// on those not left ignored, starts the watchdog (its thread keeps them
// blocked), then unblocks them, also where a parent blocked them: a signal
// that came meanwhile, or before main, is noted now. No signal meets the
// default action. From then on the player keeps the four signals: a
// library's later sigaction for one of them (the script runtime puts a
// thread dump on SIGQUIT, which with its collector can stop the world for
// good) leaves the player's handler, or the ignoring, in place.
void InstallQuitSignals();

// The first signal received, 0 while none has come. Once it answers a
// signal, the quit is taken up: the watchdog's second count starts.
int TakeUpQuitSignal();
