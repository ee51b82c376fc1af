// Starts the engine core the way the player's start-up does and prints what
// it holds: a quick check that a build works end to end.

#include <cstdio>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/Tags.h"
#include "Runtime/Startup/EngineClassRegistration.h"
#include "Runtime/Threads/MainThread.h"
#include "Runtime/Utilities/PlatformClock.h"

int main()
{
    SetMainThreadID();
    double start = SecondsSinceStartup();
    InitializeEngineClassRegistry();

    // The player settings bind the console, as loading "mainData" does.
    Object* settings = Object::CreateObjectOfClass(Object::ClassIDForName("PlayerSettings"));
    GetGlobalManagerTable().managers[kPlayerSettingsSlot] = static_cast<GameManager*>(settings);

    std::printf("Nivex engine core\n");
    std::printf("  classes registered: %zu (ms_MaxClassID %d)\n", Object::GetRegisteredClasses().size(),
                Object::GetMaxClassID());
    std::printf("  manager slots:");
    for (int slot = 0; slot < kManagerCount; ++slot)
        std::printf(" %d", GetGlobalManagerTable().classIDs[slot]);
    std::printf("\n  tag 6 is \"%s\", layer 4 is \"%s\"\n", GetTagName(6).c_str(), LayerToName(4).c_str());
    std::printf("  first runtime instance ID: %d\n", settings->GetInstanceID());
    std::printf("  started in %.3f ms\n", (SecondsSinceStartup() - start) * 1000.0);

    DeleteObject(settings);
    Object::CallClassCleanupCallbacks();
    return 0;
}
