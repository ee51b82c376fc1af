// Loads arbitrary bytes as a level file the way the player loads a level:
// the loading thread reads and checks it through the persistent manager, the
// level change integrates and awakes its objects, one frame runs the
// behaviours and walks every transform's hierarchy, and the next level change
// destroys them. A file that fails its checks (its header, metadata, object
// table, an object's data or the links between game objects, components and
// transforms) must be refused whole and leave no object behind; nothing may
// crash, in the destruction and the pools least of all.
//
// The test run also replays damaged copies of a level of the built game,
// made at test time (fuzz/CMakeLists.txt).

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/BehaviourManager.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Misc/GlobalManagers.h"
#include "Runtime/Misc/LevelLoading.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Misc/PreloadOperations.h"
#include "Runtime/Serialize/PathNamePersistentManager.h"
#include "Runtime/Startup/EngineClassRegistration.h"
#include "Runtime/Threads/MainThread.h"
#include "fuzz/FuzzScratchFolder.h"

namespace
{
std::string Start()
{
    SetMainThreadID();
    InitializeEngineClassRegistry();
    InitializeEngineClassCallbacks();
    // No managed runtime runs here: the script manager, which needs it to
    // awake, is left out as if its class were unknown.
    GetGlobalManagerTable().classIDs[kMonoManagerSlot] = -1;
    const std::string folder = MakeFuzzScratchFolder("level-lifecycle");
    new PathNamePersistentManager(64);
    InstallLevelLoadHooks();
    FindLevelManagers(std::vector<int>());
    return folder;
}

void RunUntilDone(PreloadLevelOperation& operation)
{
    PreloadManager& preloadManager = PreloadManagerInstance();
    while (!operation.IsDone())
    {
        preloadManager.UpdateStep();
        if (!operation.IsDone())
            std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    preloadManager.UpdateStep();
}

// One frame of what touches the level's links: the behaviours' updates and
// every transform's place in the world, which walks its parents.
void RunOneFrame()
{
    BehaviourManagerInstance().Update();
    LateBehaviourManagerInstance().Update();
    std::vector<Object*> transforms;
    Object::FindObjectsOfClassID(Transform::kClassID, &transforms);
    for (Object* object : transforms)
        static_cast<Transform*>(object)->GetPosition();
}

std::vector<int> LiveInstanceIDs()
{
    std::vector<int> ids;
    Object::FindInstanceIDsOfClassID(Object::kClassID, &ids);
    std::sort(ids.begin(), ids.end());
    return ids;
}

// Whether an object that was not live before the load came from the level
// file: a scene object (read without its persistent flag) or one its file
// still names. What the level pulled in from other files may stay.
bool IsFromLevel(int instanceID, const std::string& path)
{
    Object* object = InstanceIDToObjectIfLoaded(instanceID);
    return object != nullptr &&
           (!object->IsPersistent() || PersistentManagerInstance()->PathForInstanceID(instanceID) == path);
}

bool LeftObjectsOfLevel(const std::vector<int>& liveBefore, const std::string& path)
{
    for (int instanceID : LiveInstanceIDs())
    {
        if (!std::binary_search(liveBefore.begin(), liveBefore.end(), instanceID) && IsFromLevel(instanceID, path))
            return true;
    }
    return false;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string folder = Start();
    if (folder.empty())
        return 0;
    const std::string path = folder + "/level";
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return 0;
    if (size != 0)
        std::fwrite(data, 1, size, file);
    std::fclose(file);

    const std::vector<int> liveBefore = LiveInstanceIDs();
    PreloadLevelOperation* operation =
        PreloadLevelOperation::Create(path, std::string(), 1, PreloadLevelOperation::kLoadLevel, false);
    RunUntilDone(*operation);
    const bool failed = operation->HasFailed();
    operation->Release();
    // A refused level leaves no object of its own alive, in the scene or
    // out of it, and nothing waiting to be integrated.
    if (failed && (LeftObjectsOfLevel(liveBefore, path) || PersistentManagerInstance()->HasThreadLoadedObjects()))
        std::abort();

    RunOneFrame();
    DestroyLevelObjects();
    return 0;
}
