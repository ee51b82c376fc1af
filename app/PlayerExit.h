#pragma once
// Every end of the player's process but the quit watchdog's passes here,
// whatever the player had reached: a refused start-up, the quit, a script's
// deliberate crash. The threads of ours that still call into libraries
// stop (the audio output's mixing above all: OpenAL Soft asserts when its
// lists are torn down under a mixing thread), the log lines other threads
// wrote for a console that never opened go to standard error, the streams
// are flushed, and the process ends without running the libraries'
// teardown (exit() would run it under the threads the script runtime
// keeps). The watchdog ends a main thread that is stuck, maybe holding a
// lock these steps take: it only writes its line and calls _exit.

// First in main: records the main thread, routes the engine's own exits
// here, and stops the threads before the teardown of an exit() that
// another library makes.
void InstallPlayerExit();

// From any thread (an exit() another library makes on a thread of its
// own); on a thread other than main only the audio output's threads stop
// (the rest is the main thread's to stop).
void StopPlayerThreads();

[[noreturn]] void ExitPlayer(int status);
