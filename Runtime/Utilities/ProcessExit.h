#pragma once
// The one way the engine ends the process (a script's deliberate crash, a
// refused start-up): the application installs what must stop first (the
// threads that still call into libraries, the log lines held back), so that
// no library is torn down under a thread of ours. Without an installed
// function the streams are flushed and the process ends.

typedef void (*ProcessExitFunction)(int status);
void SetProcessExitFunction(ProcessExitFunction function);
[[noreturn]] void ExitProcess(int status);
