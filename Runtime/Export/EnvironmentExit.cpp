#include "Runtime/Export/EnvironmentExit.h"

#include "Runtime/Export/InternalCallRegistration.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Threads/MainThread.h"
#include "Runtime/Utilities/ProcessExit.h"

namespace
{
void EnvironmentExit(int status)
{
    // The quit's messages run on the main thread, once: an exit asked for
    // from another thread, or from a quit message (of this quit or of the
    // player's own), ends the process at once, its threads still stopped.
    static bool exiting = false;
    if (IsMainThread() && !exiting && !IsPlayerStoppingForShutdown())
    {
        exiting = true;
        PlayerStopForShutdown(true);
    }
    ExitProcess(status);
}
} // namespace

void RegisterEnvironmentExit()
{
    AddEngineInternalCall("System.Environment::Exit", reinterpret_cast<const void*>(&EnvironmentExit));
}
