#pragma once
// What the game's benchmarks that need the whole engine share: the engine
// started once on the game's data folder through the player's own start-up
// (headless, the game's 480 x 320 screen, a fixed clock), and the static
// C# targets of the game's test assembly that they time (called and looped
// through ManagedLoopBench's CallOnce and RunLoop).

#include <string>

#include "ManagedLoopBench.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoObjectBridge.h"
#include "Runtime/Threads/MainThread.h"
#include "Support/TestWorkingDirectory.h"
#include "app/PlayerShell.h"

namespace GameShellBench
{
// A static method of the class NivexGameTests.<area>.<className>, with the
// engine started once; null when either is missing.
inline MonoMethod* Target(const char* area, const char* className, const char* name, int arguments)
{
    static MonoImage* image = nullptr;
    static bool tried = false;
    if (!tried)
    {
        tried = true;
        SetMainThreadID();
        EnterTestWorkingDirectory();
        ShellStartup startup;
        startup.dataFolder = NIVEX_GAME_DATA_FOLDER;
        startup.applicationFolder = startup.dataFolder.substr(0, startup.dataFolder.rfind('/'));
        startup.headless = true;
        startup.width = 480;
        startup.height = 320;
        startup.fixedClock = true;
        startup.prefsFile = MakeScratchFolder("prefs") + "/bench.prefs";
        if (ShellInitApplication(startup))
        {
            MonoAssembly* assembly = mono_domain_assembly_open(mono_domain_get(), NIVEX_GAME_TESTS_ASSEMBLY);
            image = assembly != nullptr ? mono_assembly_get_image(assembly) : nullptr;
        }
    }
    const std::string nameSpace = std::string("NivexGameTests.") + area;
    MonoClass* klass = image != nullptr ? mono_class_from_name(image, nameSpace.c_str(), className) : nullptr;
    return klass != nullptr ? mono_class_get_method_from_name(klass, name, arguments) : nullptr;
}

} // namespace GameShellBench
