// Resources, AssetBundle and AsyncOperation as scripts see them. Each test
// writes a "mainData" holding a resources container over a few assets, loads
// its ResourceManager into the global slot and runs the C# checks of
// tests/managed/Tests/ResourcesChecks.cs, which throw on a failed check.

#include "Runtime/Misc/GarbageCollectSharedAssets.h"
#include <gtest/gtest.h>

#include <stdlib.h>

#include <atomic>
#include <string>
#include <utility>
#include <vector>

#include "ScriptSceneFixture.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Export/InternalCallRegistration.h"
#include "Runtime/BaseClasses/TextAsset.h"
#include "Runtime/GameCode/DestroyObject.h"
#include "Runtime/Misc/AsyncOperation.h"
#include "Runtime/Misc/MiscClasses.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoObjectBridge.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Serialize/PathNamePersistentManager.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/File.h"
#include "Support/LogCapture.h"
#include "Support/SanitizerSkips.h"
#include "tools/lib/SerializedFileWriter.h"
#include "tests/Support/TestWorkingDirectory.h"

namespace
{
// Checks loading, unloading and operation handles against a serialized file written for each test.
// SetUp shields the objects that already exist, writes the file, turns its local IDs into instance
// IDs and puts the loaded container into the global slot; TearDown deletes the loaded objects
// before the persistent manager that read them. The ID list goes to C# as an array, so its order
// is a contract with the managed checks. Two native functions are registered for scripts: one
// steps the preload manager, the other creates operations counted here, which shows whether
// dropped handles leak.
std::atomic<int> gLiveCountedOperations(0);

// Done from the start, so a test with it depends on the object's lifetime alone and not on
// progress.
class CountedOperation : public AsyncOperation
{
public:
    // The counter is atomic because constructor and destructor may run on different threads: Mono
    // runs finalizers on a thread of its own.
    CountedOperation() { ++gLiveCountedOperations; }
    ~CountedOperation() override { --gLiveCountedOperations; }
    bool IsDone() const override { return true; }
    float GetProgress() const override { return 1.0f; }
};

// Lets a managed check advance the preload manager one step at a time and look at its operations
// in between.
void StepPreloadManager()
{
    PreloadManagerInstance().UpdateStep();
}

// The reference that comes with the new operation passes to the handle. No native pointer is kept,
// so the operation dies when its handle lets go.
MonoObject* NewCountedOperation()
{
    return NewManagedAsyncOperation(new CountedOperation());
}

// Local IDs of "mainData"; the container lists them in the order of
// ResourcesChecks' id constants (local 1 is the ResourceManager).
enum
{
    // The values must run on without gaps: SetUp walks from here to kLastLocal, and ID() subtracts
    // this value to get an index. A new entry therefore has to keep kLastLocal on the last one,
    // now 8.
    kReadmeLocal = 2,
    kNotesLocal,
    kOtherLocal,
    kThingTextLocal,
    kThingLocal,
    kThingTransformLocal,
    kOrphanLocal,
    kLastLocal = kOrphanLocal
};

class ResourcesBindingsTest : public ScriptSceneFixture
{
protected:
    void SetUp() override
    {
        ScriptSceneFixture::SetUp();
        if (HasFatalFailure())
            return;
        // gtest builds a new fixture object for each test, so a static flag is what limits the
        // registration to once per process.
        static bool registered = false;
        if (!registered)
        {
            registered = true;
            // The string has to match namespace, class and method of the managed declaration. The
            // cast drops the function's type, so nothing but care keeps the two signatures equal.
            AddEngineInternalCall("NivexTests.ResourcesNative::StepPreloadManager",
                                  reinterpret_cast<const void*>(&StepPreloadManager));
            AddEngineInternalCall("NivexTests.ResourcesNative::NewCountedOperation",
                                  reinterpret_cast<const void*>(&NewCountedOperation));
        }
        StopPreloadManager();
        // The unloading tests free whatever nothing refers to: what earlier
        // tests left alive is kept out of their reach for the duration.
        std::vector<Object*> existing;
        Object::FindObjectsOfClassID(Object::kClassID, &existing);
        for (Object* object : existing)
        {
            // Saved by instance ID and not by pointer, since an object may be deleted during the
            // test; TearDown looks each ID up and passes over those that are gone.
            m_SavedHideFlags.emplace_back(object->GetInstanceID(), object->GetHideFlags());
            // The qualified name calls the base version even where a class overrides it, so
            // setting the flag runs no handling of a derived class.
            object->Object::SetHideFlags(object->GetHideFlags() | Object::kHideFlagsDontSave);
        }

        const std::string folder = MakeScratchFolder("nivex-resources-bindings");

        ASSERT_FALSE(folder.empty());
        m_Folder = folder;
        m_Persistent = new PathNamePersistentManager(2);
        WriteMainData();
        // Local 2 lands at index 0 and local 8 at index 6. Asking for an ID does not load the
        // object, which the test of missing paths relies on.
        for (int local = kReadmeLocal; local <= kLastLocal; ++local)
            m_IDs.push_back(m_Persistent->InstanceIDForPathAndLocalID(MainData(), local));

        // Dereferencing is what reads the object from the file. Only the container, local 1, is
        // fetched here; the assets it lists stay unloaded until a test asks for them.
        ResourceManager* resources = dynamic_pptr_cast<ResourceManager>(
            PPtr<Object>::FromInstanceID(m_Persistent->InstanceIDForPathAndLocalID(MainData(), 1)).Dereference());
        ASSERT_NE(nullptr, resources);
        Place(kResourceManagerSlot, resources);
    }

    void TearDown() override
    {
        StopPreloadManager();
        ScriptSceneFixture::TearDown();
        // Game objects go first and take their components along. The second loop looks the IDs up
        // again, so it skips the Transform that went with its game object instead of deleting it
        // twice.
        for (int id : m_IDs)
        {
            Object* object = InstanceIDToObjectIfLoaded(id);
            if (GameObject* gameObject = dynamic_pptr_cast<GameObject>(object))
                DestroyObjectImmediate(gameObject, true);
        }
        for (int id : m_IDs)
        {
            if (Object* object = InstanceIDToObjectIfLoaded(id))
                DeleteObject(object);
        }
        for (const auto& saved : m_SavedHideFlags)
        {
            if (Object* object = InstanceIDToObjectIfLoaded(saved.first))
                object->Object::SetHideFlags(saved.second);
        }
        // Goes after the objects read through it and before the folder, so that it holds no file
        // open when the folder is deleted.
        delete m_Persistent;
        DeleteFileOrFolderRecursive(m_Folder);
        // Drops what the clean-up wrote to the trace, so that the next test does not find it.
        Take();
    }

    std::string MainData() const { return m_Folder + "/mainData"; }

    // The text follows from the name, "text of Readme" for "Readme", so a check can tell from the
    // text which asset it was given.
    static TextAsset* NewText(const char* name)
    {
        TextAsset* text = Object::Produce<TextAsset>();
        text->SetName(name);
        text->SetScript(std::string("text of ") + name);
        return text;
    }

    // The container, in the order the build writes it (sorted by path).
    void WriteMainData()
    {
        // These objects are only the pattern for the file. They are deleted once it is written, so
        // what a test loads later is a new object read from disk.
        std::vector<std::pair<int32_t, Object*>> objects = {
            {kReadmeLocal, NewText("Readme")},   {kNotesLocal, NewText("Notes")},
            {kOtherLocal, NewText("Other")},     {kThingTextLocal, NewText("ThingText")},
            {kOrphanLocal, NewText("Orphan")},
        };
        GameObject* thing = NewGameObjectWithComponents("Thing", "Transform", nullptr);
        objects.push_back({kThingLocal, thing});
        // The Transform is the one component asked for, hence index 0. It needs a local ID of its
        // own, or the game object's reference to it could not be written.
        objects.push_back({kThingTransformLocal, thing->GetComponentPtrAtIndex(0)});

        ResourceManager* resources = Object::Produce<ResourceManager>();
        // Searches by local ID because the list is not in ID order: Orphan (8) stands before Thing
        // (6). An ID that is not listed adds nothing.
        auto add = [&](const char* path, int32_t local) {
            for (const auto& entry : objects)
            {
                if (entry.first == local)
                    resources->m_Container.insert({path, PPtr<Object>::FromInstanceID(entry.second->GetInstanceID())});
            }
        };
        add("docs/readme", kReadmeLocal);
        add("docs/sub/notes", kNotesLocal);
        // Begins with the letters "docs" but lies outside that folder, so a prefix comparison that
        // forgets the slash would wrongly return it.
        add("docsx/other", kOtherLocal);
        // Two assets share this path, a text and a game object, so the requested type has to
        // decide between them.
        add("mixed/thing", kThingTextLocal);
        add("mixed/thing", kThingLocal);
        add("unused/orphan", kOrphanLocal);
        // The container is an object of the file too, under local ID 1, where SetUp looks for it.
        objects.push_back({1, resources});

        SerializedFileWriter writer;
        // All IDs are mapped before the first object is written, because the objects refer to each
        // other: in a single pass the container or the game object could meet a reference that has
        // no local ID yet.
        for (const auto& entry : objects)
            writer.MapReference(entry.second->GetInstanceID(), 0, entry.first);
        for (const auto& entry : objects)
            EXPECT_TRUE(writer.AddObject(entry.first, *entry.second));
        ASSERT_TRUE(writer.WriteToFile(MainData()));

        // This deletes the Transform as well, so both pointers in the list dangle afterwards; the
        // loop below recognises the two by local ID and never touches them.
        DestroyObjectImmediate(thing, true);
        for (const auto& entry : objects)
        {
            if (entry.first != kThingLocal && entry.first != kThingTransformLocal)
                DeleteObject(entry.second);
        }
    }

    MonoArray* IDArray() const
    {
        MonoArray* array = mono_array_new(mono_domain_get(), mono_get_int32_class(), m_IDs.size());
        for (size_t i = 0; i < m_IDs.size(); ++i)
            mono_array_set(array, int32_t, i, m_IDs[i]);
        return array;
    }

    // The failed check's message, or "" when the check passed.
    static std::string Run(const char* className, const char* methodName, void** arguments, int count)
    {
        return RunCheck(className, methodName, arguments, count);
    }

    // Passes the ID list as the only argument. A managed reference goes into the argument array as
    // the object pointer itself, while a value, such as the count of the dropped handles, goes in
    // as its address.
    std::string Check(const char* methodName)
    {
        void* arguments[1] = {IDArray()};
        return Run("ResourcesChecks", methodName, arguments, 1);
    }

    // ID(kNotesLocal) is m_IDs[3 - 2], the second entry. The argument must lie between
    // kReadmeLocal and kLastLocal; the container's local 1 has no entry.
    int ID(int local) const { return m_IDs[size_t(local - kReadmeLocal)]; }

    PathNamePersistentManager* m_Persistent = nullptr;
    std::string m_Folder;
    std::vector<int> m_IDs;
    // Pairs of instance ID and former hide flags.
    std::vector<std::pair<int, int>> m_SavedHideFlags;
};
} // namespace

TEST_F(ResourcesBindingsTest, LoadFindsTheContainerPathInAnyCaseFilteredByType)
{
    LogCapture log;
    EXPECT_EQ("", Check("LoadFindsTheContainerPathInAnyCaseFilteredByType"));
    EXPECT_TRUE(log.Entries().empty());
}

TEST_F(ResourcesBindingsTest, ALoadedTextAssetGivesTheTextAndBytesOfItsFile)
{
    EXPECT_EQ("", Check("ALoadedTextAssetGivesTheTextAndBytesOfItsFile"));
}

TEST_F(ResourcesBindingsTest, MissingPathsGiveNullWithoutAnErrorAndNullTypesRaise)
{
    LogCapture log;
    EXPECT_EQ("", Run("ResourcesChecks", "MissingPathsGiveNullAndNullTypesRaise", nullptr, 0));
    EXPECT_TRUE(log.Entries().empty());
    // Nothing was loaded for the misses.
    EXPECT_EQ(nullptr, InstanceIDToObjectIfLoaded(ID(kReadmeLocal)));
}

TEST_F(ResourcesBindingsTest, LoadAllReturnsTheFolderBelowThePath)
{
    EXPECT_EQ("", Check("LoadAllReturnsTheFolderBelowThePath"));
}

TEST_F(ResourcesBindingsTest, FindObjectsOfTypeAllSeesLoadedObjectsInIDOrder)
{
    LogCapture log;
    EXPECT_EQ("", Check("FindObjectsOfTypeAllSeesLoadedObjectsInIDOrder"));
    // A type outside the engine's own objects is reported in the log, exactly once, and does not
    // make the check fail.
    EXPECT_EQ(1u, log.Count("FindAllObjectsOfType: The type has to be derived from NivexEngine.Object. Type is String."));
}

TEST_F(ResourcesBindingsTest, UnloadOperationsRunByPriorityAndFinishAtOne)
{
    EXPECT_EQ("", Run("ResourcesChecks", "UnloadOperationsRunByPriorityAndFinishAtOne", nullptr, 0));
}

TEST_F(ResourcesBindingsTest, CoroutineYieldingTheUnloadResumesWhenTheUnusedAssetsAreGone)
{
    StartFrames();
    // Loaded without a wrapper and referenced by nothing but the container,
    // which the collection does not follow.
    ASSERT_NE(nullptr, PPtr<Object>::FromInstanceID(ID(kOrphanLocal)).Dereference());
    NewScripted("UnloadWaiterScript");

    std::string trace;
    // How many frames the unload takes is not fixed, so the loop runs until the script reports
    // that it resumed. The limit of 5000 frames, at least a millisecond each, ends a hang after
    // some five seconds.
    for (int frame = 0; frame < 5000 && trace.find("resumed") == std::string::npos; ++frame)
    {
        std::string step = Frame();
        // Frames that wrote nothing are left out, so the expected trace does not depend on how
        // long the unload took.
        if (!step.empty())
            trace += (trace.empty() ? "" : ",") + step;
        if (frame == 0)
        {
            EXPECT_NE(nullptr, InstanceIDToObjectIfLoaded(ID(kOrphanLocal))) << "not unloaded before it runs";
        }
        // Gives work on other threads time to run; empty frames alone could use up the limit
        // first.
        Thread::SleepSeconds(0.001);
    }
    EXPECT_EQ("asked:False,resumed:True:1", trace);
    EXPECT_EQ(nullptr, InstanceIDToObjectIfLoaded(ID(kOrphanLocal)));
    // The container still finds the freed asset: it loads again.
    ASSERT_NE(nullptr, PPtr<Object>::FromInstanceID(ID(kOrphanLocal)).Dereference());
}

TEST_F(ResourcesBindingsTest, AnAssetThatAScriptStillHoldsSurvivesTheCollection)
{
    // The runtime gives the collection its managed services; with them the
    // collection weakens wrapper handles and collects the managed heap, and a
    // wrapper some script still holds keeps its asset.
    ASSERT_NE(nullptr, GetUnusedAssetScriptingServices());
    Object* orphan = PPtr<Object>::FromInstanceID(ID(kOrphanLocal)).Dereference();
    ASSERT_NE(nullptr, orphan);
    MonoObject* wrapper = GetOrCreateManagedObject(orphan);
    ASSERT_NE(nullptr, wrapper);
    // A strong handle, not pinned (the second argument), stands in for a script that holds the
    // wrapper. It is freed at the end, as the wrapper would otherwise stay reachable for the rest
    // of the run.
    uint32_t scriptReference = mono_gchandle_new(wrapper, false);
    UnloadUnusedAssets(true);
    EXPECT_EQ(orphan, InstanceIDToObjectIfLoaded(ID(kOrphanLocal)));
    // It has to be the same wrapper: a newly made one would no longer be equal to the reference
    // the script holds.
    EXPECT_EQ(wrapper, orphan->GetManagedObject());
    mono_gchandle_free(scriptReference);
}

TEST_F(ResourcesBindingsTest, DroppedHandlesReleaseTheirOperations)
{
    NIVEX_SKIP_FORCED_COLLECTIONS_UNDER_THREAD_SANITIZER();
    // Handles left by earlier tests are collected before the count is taken; released later, they
    // would lower the final number and could hide a leak.
    CollectGarbage();
    const int before = gLiveCountedOperations.load();
    int count = 1000;
    void* arguments[1] = {&count};
    EXPECT_EQ("", Run("ResourcesChecks", "DroppedHandlesReleaseTheirOperations", arguments, 1));
    CollectGarbage();
    // The collector scans stacks conservatively: a handle or two may still
    // look referenced, a leak would keep all of them.
    EXPECT_LE(gLiveCountedOperations.load(), before + 2);
}

TEST_F(ResourcesBindingsTest, BundleCallsWorkOnAnEmptyBundleAndRaiseOnceItIsGone)
{
    AssetBundle* bundle = Object::Produce<AssetBundle>();
    // Read beforehand, because the check destroys the bundle and the pointer dangles afterwards,
    // while an ID can still be looked up.
    const int bundleID = bundle->GetInstanceID();
    void* arguments[1] = {GetOrCreateManagedObject(bundle)};
    ASSERT_NE(nullptr, arguments[0]);
    LogCapture log;
    EXPECT_EQ("", Run("ResourcesChecks", "BundleCallsWorkOnAnEmptyBundle", arguments, 1));
    EXPECT_EQ(nullptr, InstanceIDToObjectIfLoaded(bundleID));
    // The script's log callback took the one report it checks.
    EXPECT_TRUE(log.Entries().empty());
}
