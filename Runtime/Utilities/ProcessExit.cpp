#include "Runtime/Utilities/ProcessExit.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace
{
std::atomic<ProcessExitFunction> gExitFunction{nullptr};
} // namespace

void SetProcessExitFunction(ProcessExitFunction function)
{
    gExitFunction.store(function);
}

void ExitProcess(int status)
{
    if (ProcessExitFunction function = gExitFunction.load())
        function(status);
    std::fflush(stdout);
    std::fflush(stderr);
    // Not exit(): the library destructors it runs would meet the threads
    // that still use them.
    std::_Exit(status);
}
