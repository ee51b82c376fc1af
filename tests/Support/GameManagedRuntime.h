#pragma once
// The game's scripts without the player, for the fuzz targets and
// benchmarks that call them: the managed runtime over the game data
// folder's "Managed" folder, the script manager with the game's assemblies,
// the game's test assembly (NivexGameTests.dll, its fixture scripts) opened
// beside them, and a resource manager whose entries the caller adds. Also
// the one way the game test host adds a text resource.

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/TextAsset.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/Startup/EngineClassRegistration.h"
#include "Runtime/Threads/MainThread.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"

// A text asset of these bytes (kept as they are) that Resources.Load finds
// at path, ahead of any other entry of that path.
inline TextAsset* AddTextResource(const std::string& path, const std::string& bytes)
{
    TextAsset* asset = Object::Produce<TextAsset>();
    asset->SetScript(bytes, true);
    std::string key = path;
    std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    ResourceManager::Container& container = ResourceManagerInstance().m_Container;
    container.insert(container.lower_bound(key), std::make_pair(key, PPtr<Object>(asset)));
    return asset;
}

struct GameManagedRuntime
{
    MonoManager* manager = nullptr;
    // Assembly-CSharp.dll's image and the test assembly's (null when the
    // test assembly is missing).
    MonoImage* gameImage = nullptr;
    MonoImage* testImage = nullptr;
};

// Started once; null (and a message) when the runtime or the game's
// assembly could not be loaded.
inline const GameManagedRuntime* StartGameManagedRuntimeOnce(const std::string& gameDataFolder,
                                                             const std::string& testAssemblyPath)
{
    static GameManagedRuntime runtime;
    static bool tried = false;
    if (tried)
        return runtime.gameImage != nullptr ? &runtime : nullptr;
    tried = true;
    SetMainThreadID();
    InitializeEngineClassRegistry();
    SetBaseDirectory(gameDataFolder);
    const std::string managed = PathJoin(gameDataFolder, "Managed");
    if (!FileExists(PathJoin(managed, "Assembly-CSharp.dll")) || !StartMonoRuntime({managed}, managed))
    {
        std::fprintf(stderr, "The managed runtime did not start over %s\n", managed.c_str());
        return nullptr;
    }
    runtime.manager = Object::Produce<MonoManager>();
    GetGlobalManagerTable().managers[kMonoManagerSlot] = runtime.manager;
    // As the game's global managers list them; index 1 is never loaded.
    runtime.manager->m_AssemblyNames = {"NivexEngine.dll", "Placeholder.dll", "Assembly-CSharp.dll"};
    runtime.manager->Awake(kDidLoadFromDisk);
    if (ResourceManagerInstanceIfExists() == nullptr)
        GetGlobalManagerTable().managers[kResourceManagerSlot] = Object::Produce<ResourceManager>();
    const std::vector<MonoImage*>& images = runtime.manager->GetAssemblyImages();
    runtime.gameImage = images.size() > 2 ? images[2] : nullptr;
    if (MonoAssembly* tests = mono_domain_assembly_open(mono_domain_get(), testAssemblyPath.c_str()))
        runtime.testImage = mono_assembly_get_image(tests);
    if (runtime.gameImage == nullptr)
        std::fprintf(stderr, "The game's assembly did not load from %s\n", managed.c_str());
    return runtime.gameImage != nullptr ? &runtime : nullptr;
}

// A static method of a class of the image; null when there is none.
inline MonoMethod* FindStaticMethod(MonoImage* image, const char* nameSpace, const char* className,
                                    const char* method, int arguments)
{
    MonoClass* klass = image != nullptr ? mono_class_from_name(image, nameSpace, className) : nullptr;
    return klass != nullptr ? mono_class_get_method_from_name(klass, method, arguments) : nullptr;
}
