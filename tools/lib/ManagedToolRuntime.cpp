/*
 * Brings the managed runtime up over a data folder and takes it down again. The start looks for
 * the assembly files before it changes anything global, then sets the base directory, starts the
 * runtime and wakes a script manager held in the global manager table. The stop works backwards
 * from that table entry.
 */
#include "tools/lib/ManagedToolRuntime.h"

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/PathNameUtility.h"

MonoManager* StartManagedToolRuntime(const std::string& dataFolder, const std::vector<std::string>& assemblies,
                                     std::string& error)
{
    const std::string folder = PathJoin(dataFolder, "Managed");
    if (!FileExists(PathJoin(folder, "NivexEngine.dll")))
    {
        error = "no engine assembly in " + folder;
        return nullptr;
    }
    for (const std::string& assembly : assemblies)
    {
        // An empty name is not looked for but stays in the list, so the entries after it keep
        // their indices.
        if (!assembly.empty() && !FileExists(PathJoin(folder, assembly)))
        {
            error = "no " + assembly + " in " + folder;
            return nullptr;
        }
    }
    SetBaseDirectory(dataFolder);
    if (!StartMonoRuntime({folder}, folder))
    {
        error = "the managed runtime did not start over " + folder;
        return nullptr;
    }
    MonoManager* manager = Object::Produce<MonoManager>();
    GetGlobalManagerTable().managers[kMonoManagerSlot] = manager;
    manager->m_AssemblyNames = assemblies;
    manager->Awake(kDidLoadFromDisk);
    // Finding MonoBehaviour is the test that Awake really loaded the engine assembly.
    if (manager->FindEngineClass("MonoBehaviour", true) == nullptr)
    {
        error = "the engine assembly in " + folder + " did not load";
        return nullptr;
    }
    return manager;
}

void StopManagedToolRuntime(MonoManager* manager)
{
    // The slot is cleared first, so the table never points at a deleted manager.
    GetGlobalManagerTable().managers[kMonoManagerSlot] = nullptr;
    if (manager != nullptr)
        DeleteObject(manager);
    CleanupMonoRuntime();
}
