#pragma once
// A script's System.Environment.Exit(status) ends the player as its quit
// does, with that status: the scripts' quit message, the preferences saved,
// then the engine's one way out (the threads of ours stopped, the held log
// lines written). The class library's own Exit is replaced: it stops the
// runtime's threads first and waits for the loading thread, which it can
// never stop while that thread waits in native code (the player froze
// there), and it would then end the process through exit() without the
// quit's save, under the threads that still call into libraries.

// Registers the replacement; with the engine's internal calls.
void RegisterEnvironmentExit();
