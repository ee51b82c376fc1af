#include "Runtime/Startup/PlayerStartup.h"

#include <cstdio>

#include "Runtime/Camera/Renderer.h"
#include "Runtime/GUI/GUIManager.h"
#include "Runtime/Input/TouchInput.h"
#include "Runtime/Misc/GlobalManagers.h"
#include "Runtime/Misc/LevelLoading.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Misc/PreloadOperations.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/Serialize/PathNamePersistentManager.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderSystem.h"
#include "Runtime/Startup/EngineClassRegistration.h"
#include "Runtime/Threads/MainThread.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/GameFileDigests.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/Word.h"

namespace
{
// Start-up failures must reach the console even though console output is
// held back until the player settings are loaded: printed directly.
void PrintStartupFailure(const std::string& text)
{
    std::fputs(text.c_str(), stdout);
    std::fflush(stdout);
}

// The first level's file after its managers were read: an object whose read
// took a field from the wrong place (BuildSettings' level list running past
// its bytes) leaves its fields after it misread, whatever they say (whether
// the folder has a digest list, the levels' names). The file is damaged and
// named; the game does not start on such managers. True while none is.
bool CheckManagersRead(const char* path)
{
    SerializedFile* file = PersistentManagerInstance()->SerializedFileForPath(path);
    int32_t localID = 0;
    std::string check;
    if (file == nullptr || !file->FindReadDamage(localID, check))
        return true;
    PrintStartupFailure(DescribeDamagedLevel(path, StringPrintf("its object %d does not read: %s", int(localID),
                                                                check.c_str())) +
                        " The game cannot start.\n");
    return false;
}

// Engine set-up that needs no graphics: the class registry, the message
// numbers, the manager table's class IDs and the default tags.
bool InitializeEngine()
{
    InitializeEngineClassRegistry();
    CreateImmediateGUIManager();
    return true;
}

// Runs once: the class init callbacks with the class-by-message table, then
// the built-in resources table and the default shader.
bool InitializeEngineGraphics()
{
    static bool initialized = false;
    if (initialized)
        return true;
    initialized = true;
    InitializeShaderSystem();
    InitializeEngineClassCallbacks();
    GetBuiltinResourceManager().RegisterBuiltinResources();
    Shader::GetDefault();
    return true;
}
} // namespace

bool PlayerInitEngineNoGraphics(const std::string& dataFolder, const std::string& applicationFolder)
{
    SetApplicationFolder(applicationFolder);
    SetMainThreadID();

    if (!FileExists(PathJoin(dataFolder, "mainData")))
    {
        PrintStartupFailure("No mainData file was found, quitting player!\n");
        PrintStartupFailure(StringPrintf("   (looked for it in %s)\n", dataFolder.c_str()));
        return false;
    }

    new PathNamePersistentManager(2);
    SetBaseDirectory(dataFolder);
    AddBuiltinResourcesPathRemap(*PersistentManagerInstance(), dataFolder);
    InstallLevelLoadHooks();

    if (!InitializeEngine())
    {
        PrintStartupFailure("PlayerInitEngineNoGraphics: InitializeEngine failed\n");
        return false;
    }
    // The managers come from the first level's file: a damaged one is named,
    // before the manager that then cannot be read.
    const char* failedCheck = PersistentManagerInstance()->FailedCheckForPath("mainData");
    // Refused by the digest list, the file's one line (damaged, missing,
    // unreadable and why) is said: the managers it holds are not asked for.
    if (failedCheck == kGameFileDigestCheck)
        return false;
    if (failedCheck != nullptr)
        PrintStartupFailure(DescribeDamagedLevel("mainData", failedCheck) + " The game cannot start.\n");
    std::string message;
    {
        ReadDamageSaidByCaller said("mainData");
        message = PreloadGlobalManagerSettings("mainData");
    }
    if (!CheckManagersRead("mainData"))
        return false;
    if (!message.empty())
    {
        PrintStartupFailure(StringPrintf("PlayerInitEngineNoGraphics settings: %s\n", message.c_str()));
        return false;
    }
    return true;
}

bool IsMainDataRefusalSaid()
{
    PersistentManager* manager = PersistentManagerInstance();
    return manager != nullptr && manager->FailedCheckForPath("mainData") == kGameFileDigestCheck;
}

bool PlayerInitEngineGraphics()
{
    if (!InitializeEngineGraphics())
    {
        PrintStartupFailure("PlayerInitEngineGraphics: InitializeEngineGraphics failed\n");
        return false;
    }
    std::string message;
    {
        ReadDamageSaidByCaller said("mainData");
        message = PlayerLoadGlobalManagers("mainData");
    }
    if (!CheckManagersRead("mainData"))
        return false;
    if (!message.empty())
    {
        PrintStartupFailure(StringPrintf("PlayerInitEngineGraphics: %s\n", message.c_str()));
        return false;
    }
    Renderer::CreateStaticBatchIdentityTransform();
    return true;
}

bool PlayerShutdown(bool cleanUp, bool force)
{
    if (!PlayerStopForShutdown(force))
        return false;

    if (cleanUp)
    {
        CleanupEngine();
        CleanupMonoRuntime();
    }
    InputShutdown();
    delete PersistentManagerInstance();
    return true;
}
