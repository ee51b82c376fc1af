#include "Runtime/Export/EnvironmentExit.h"

#include "Runtime/Export/InternalCallRegistration.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Misc/PlayerPrefs.h"
#include "Runtime/Threads/MainThread.h"
#include "Runtime/Utilities/ProcessExit.h"

namespace
{
void EnvironmentExit(int status)
{
    // The quit's messages and save are the main thread's: an exit asked for
    // from another thread ends the process at once, its threads still
    // stopped. One asked for from a quit message (of the player's own quit
    // or of this one) gets the save that quit would have made after it.
    if (IsMainThread())
    {
        if (!IsPlayerStoppingForShutdown())
            PlayerStopForShutdown(true);
        else
            PlayerPrefs::Sync();
    }
    ExitProcess(PlayerPrefs::ExitStatusAfterTheLastSave(status));
}
} // namespace

void RegisterEnvironmentExit()
{
    AddEngineInternalCall("System.Environment::Exit", reinterpret_cast<const void*>(&EnvironmentExit));
}
