// Object services for scripts against the real engine and runtime: timed and
// immediate destruction through Object.Destroy, finding objects by type in
// each mode, scriptable objects made by `new` and by CreateInstance, and
// components without a game object. The scripts are in
// tests/managed/Tests/ObjectServicesScripts.cs.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ManagedRuntimeFixture.h"
#include "ScriptSceneFixture.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/GameCode/DestroyObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoObjectBridge.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ObjectServices.h"
#include "Runtime/Misc/AssetBundle.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Serialize/PathNamePersistentManager.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/Word.h"
#include "Support/LogCapture.h"
#include "Support/ObjectFiles.h"
#include "tests/Support/TestWorkingDirectory.h"

namespace
{
// Adds to the script frames fixture a bundle-backed prefab, short calls into the test scripts and
// the cleanup both need. Objects are tracked by instance ID, not by pointer, because many tests
// destroy them before the teardown runs.
class ObjectServicesTest : public ScriptFramesFixture
{
protected:
    // The order matters: persistence is cleared before the base class destroys its objects, the
    // bundle's objects follow, and the persistent manager and its folder go last.
    void TearDown() override
    {
        // Tests make some of their objects assets, which immediate
        // destruction refuses.
        for (int id : m_Objects)
        {
            if (Object* object = InstanceIDToObjectIfLoaded(id))
            {
                object->SetIsPersistent(false);
                // Persistence is a flag of each object, so clearing it on the game object leaves
                // its components marked; they are cleared one by one.
                if (GameObject* gameObject = dynamic_pptr_cast<GameObject>(object))
                {
                    for (int i = 0; i < gameObject->ComponentCount(); ++i)
                        gameObject->GetComponentPtrAtIndex(i)->SetIsPersistent(false);
                }
            }
        }
        ScriptFramesFixture::TearDown();
        for (int id : m_BundleObjects)
        {
            if (Object* object = InstanceIDToObjectIfLoaded(id))
                DeleteObject(object);
        }
        // Set by KeptPrefab alone, so tests without a bundle skip this. The preload manager is
        // released while the persistent manager still exists, and the files are removed once that
        // manager is gone.
        if (m_Persistent != nullptr)
        {
            ReleasePreloadManager();
            delete m_Persistent;
            DeleteFileOrFolderRecursive(m_Folder);
        }
    }

    // A prefab carrying the script, stored in a bundle file with the script
    // asset, loaded through the bundle by a script that then unloads the
    // bundle with false: what is left is an asset that no file backs.
    GameObject* KeptPrefab(const char* name, const char* scriptClass)
    {
        // Meant for one call per test: the folder and the manager are single members, and a second
        // call would overwrite the pointers that TearDown uses to clean up the first.
        m_Folder = MakeScratchFolder("nivex-object-services");
        EXPECT_FALSE(m_Folder.empty());
        m_Persistent = new PathNamePersistentManager(2);
        const std::string path = m_Folder + "/kept.bundle";

        GameObject* stored = NewGameObjectWithComponents(name, "Transform", nullptr);
        AddScript(*stored, scriptClass);
        AssetBundle toc(&GetNivexDefaultAllocator(), kCreateObjectDefault);
        AssetInfo info;
        info.asset.SetInstanceID(stored->GetInstanceID());
        // The build stores the container's paths in lower case.
        toc.m_Container.insert(std::make_pair(ToLowerString(name), info));
        // Local IDs in the file: 1 for the bundle's table, 2 for the prefab, then its components
        // from 3, then the script asset. With a Transform and one script the components get 3 and
        // 4, and the script asset gets 5.
        std::vector<std::pair<int32_t, Object*>> objects = {{1, &toc}, {2, stored}};
        for (int i = 0; i < stored->ComponentCount(); ++i)
            objects.push_back({int32_t(3 + i), stored->GetComponentPtrAtIndex(i)});
        objects.push_back({int32_t(3 + stored->ComponentCount()), Script(scriptClass)});
        EXPECT_TRUE(WriteObjectFile(path, objects));
        // The stored prefab is destroyed so that the script's load has to produce a new one from
        // the file. From here on the object pointers in the list dangle for the prefab and its
        // components; the loop below uses just the local IDs.
        DestroyObjectImmediate(stored);
        for (const auto& entry : objects)
            m_BundleObjects.push_back(m_Persistent->InstanceIDForPathAndLocalID(path, entry.first));

        // Entry 0 is the table with local ID 1, so its instance ID is the bundle's. Dereferencing
        // it brings the bundle in from the file.
        AssetBundle* bundle = TakeOrMakeAssetBundle(
            dynamic_pptr_cast<AssetBundle>(PPtr<Object>::FromInstanceID(m_BundleObjects[0]).Dereference()), {path});
        void* arguments[2] = {GetOrCreateManagedObject(bundle), mono_string_new(mono_domain_get(), name)};
        MonoObject* kept = CallStatic("ObjectServicesCalls", "LoadThenUnloadKeepingObjects", arguments, 2);
        // Gives null when the script returned nothing or something other than a game object, so
        // callers check the result before using it.
        return dynamic_pptr_cast<GameObject>(NativeObjectFromManagedIfExists(kept));
    }

    // For script methods that return a string, as the result is cast without a check. A null
    // result reads as the empty string.
    static std::string CallForString(const char* methodName, void** arguments = nullptr, int count = 0)
    {
        return ManagedStringToStdString(
            reinterpret_cast<MonoString*>(CallStatic("ObjectServicesCalls", methodName, arguments, count)));
    }

    static void DestroyFromScript(Object& object, float delay)
    {
        // Follows Mono's calling convention: a reference argument is the object pointer itself,
        // while a value type such as the float is passed by address.
        void* arguments[2] = {GetOrCreateManagedObject(&object), &delay};
        CallStatic("ObjectServicesCalls", "Destroy", arguments, 2);
    }

    static MonoReflectionType* TypeOf(MonoClass* klass)
    {
        return mono_type_get_object(mono_domain_get(), mono_class_get_type(klass));
    }

    // Takes an ID so that it can be asked after destruction, when a pointer to the object would
    // dangle.
    static bool Exists(int instanceID)
    {
        return InstanceIDToObjectIfLoaded(instanceID) != nullptr;
    }

    // The objects read from the bundle file, deleted after the fixture's.
    std::vector<int> m_BundleObjects;
    // Owned by the fixture: created in KeptPrefab and deleted in TearDown.
    PathNamePersistentManager* m_Persistent = nullptr;
    std::string m_Folder;
};
} // namespace

// Destruction -------------------------------------------------------------------------

TEST_F(ObjectServicesTest, DestroyWithoutDelayDisablesTwoLevelsNowAndDestroysInTheNextPass)
{
    // A chain of three levels, one deeper than the immediate disabling reaches, so the grandchild
    // shows where it stops.
    GameObject* root = NewGameObject("Root");
    GameObject* child = NewGameObject("Child", root);
    GameObject* grandchild = NewGameObject("Grandchild", child);
    MonoBehaviour* rootScript = AddScript(*root, "DisableTraceScript");
    AddScript(*child, "DisableTraceScript");
    MonoBehaviour* grandchildScript = AddScript(*grandchild, "DisableTraceScript");
    Frame();
    const int rootID = root->GetInstanceID();
    const int grandchildID = grandchild->GetInstanceID();

    DestroyFromScript(*root, 0.0f);
    // Even with no delay the object is still there after the call. What happens at once is the
    // disabling of the root and its direct child; the grandchild keeps running until the whole
    // tree is destroyed.
    EXPECT_EQ("OnDisable Root,OnDisable Child", Take());
    ASSERT_TRUE(Exists(rootID));
    EXPECT_FALSE(rootScript->GetEnabled());
    EXPECT_TRUE(grandchildScript->GetEnabled());

    // The frame runs the pass that destroys the tree. The grandchild gets its OnDisable here, not
    // in the call above. The trace is searched instead of compared whole, so the order of the
    // other messages is left open.
    std::string trace = Frame();
    EXPECT_FALSE(Exists(rootID));
    EXPECT_FALSE(Exists(grandchildID));
    EXPECT_NE(std::string::npos, trace.find("OnDisable Grandchild")) << trace;
    EXPECT_NE(std::string::npos, trace.find("OnDestroy Root")) << trace;
}

TEST_F(ObjectServicesTest, DestroyOfABehaviourWithDelayKeepsItEnabledUntilTheDelayPasses)
{
    GameObject* holder = NewGameObject("Holder");
    MonoBehaviour* script = AddScript(*holder, "DisableTraceScript");
    Frame();
    const int scriptID = script->GetInstanceID();

    DestroyFromScript(*script, 2.0f);
    EXPECT_EQ("", Take());
    // Three frames of half a second make 1.5 seconds, short of the delay of 2. The two frames
    // further down bring the total to 2.5, past it.
    for (int frame = 0; frame < 3; ++frame)
        EXPECT_EQ("", Frame(0.5)) << "frame " << frame;
    ASSERT_TRUE(Exists(scriptID));
    EXPECT_TRUE(script->GetEnabled());

    Frame(0.5);
    Frame(0.5);
    EXPECT_FALSE(Exists(scriptID));
    // Destroying a component leaves the game object that held it alive.
    EXPECT_TRUE(Exists(holder->GetInstanceID()));
}

TEST_F(ObjectServicesTest, DestroyOfNullOrUnknownIDsDoesNothing)
{
    // Bystanders: an unknown ID must not reach either of them, now or once
    // the delays have run out.
    GameObject* first = NewGameObject("Bystander");
    GameObject* second = NewGameObject("Neighbour");
    const int firstID = first->GetInstanceID();
    const int secondID = second->GetInstanceID();
    LogCapture log;
    // Covers zero, an ID far from any in use, and one at a fixed distance from a real object's ID,
    // which would catch a lookup that lands on a neighbour. One call has a delay, so the refusal
    // has to hold for the timed route too.
    DestroyObjectFromScript(0, 0.0f);
    DestroyObjectFromScript(-987654321, 1.0f);
    DestroyObjectFromScript(secondID - 1000000, 0.0f);
    void* arguments[2] = {nullptr, nullptr};
    float delay = 0.0f;
    arguments[1] = &delay;
    CallStatic("ObjectServicesCalls", "Destroy", arguments, 2);
    // Four half-second frames add up to 2 seconds, enough for the delay of 1 to run out and for
    // any wrongly queued destruction to show.
    for (int frame = 0; frame < 4; ++frame)
        Frame(0.5);
    EXPECT_TRUE(Exists(firstID));
    EXPECT_TRUE(Exists(secondID));
    EXPECT_TRUE(log.Entries().empty());
    // The same call does destroy a known ID, so the ones above were looked at.
    DestroyObjectFromScript(secondID, 0.0f);
    Frame(0.5);
    EXPECT_FALSE(Exists(secondID));
    EXPECT_TRUE(Exists(firstID));
}

TEST_F(ObjectServicesTest, DestroyImmediateRefusesAssets)
{
    GameObject* asset = NewGameObject("AssetLike");
    const int assetID = asset->GetInstanceID();
    asset->SetIsPersistent(true);
    LogCapture log;
    // With the persistent flag set, the object survives and a single log entry is made, even with
    // true as the second argument. Once the flag is cleared the same object is destroyed with
    // false, so the flag is what decided.
    DestroyImmediateFromScript(asset, true);
    EXPECT_TRUE(Exists(assetID));
    EXPECT_EQ(1u, log.Entries().size());
    asset->SetIsPersistent(false);
    DestroyImmediateFromScript(asset, false);
    EXPECT_FALSE(Exists(assetID));
}

// Finding objects by type ------------------------------------------------------------------

TEST_F(ObjectServicesTest, FindObjectsOfTypeKeepsTheObjectsOfEachModeInInstanceIDOrder)
{
    enum Origin
    {
        kSceneObject,
        kAssetInItsFile,
        kAssetWithoutItsFile,
    };
    // One object to make and the modes expected to return it. Mode 2 has no column because every
    // row is expected there, the hidden one included.
    struct Row
    {
        const char* name;
        Origin origin;
        bool hidden;
        bool inactive;
        const char* parent;
        bool inMode0;
        bool inMode1;
    };
    // A parent has to stand above its children: objects are made in row order, and a parent not
    // made yet would be looked up as null, leaving the child without one.
    const Row rows[] = {
        {"Find.Scene", kSceneObject, false, false, nullptr, true, true},
        {"Find.Asset", kAssetInItsFile, false, false, nullptr, true, false},
        // A prefab kept after its bundle's unload with false: no file backs it, and still it is an asset.
        {"Find.KeptAsset", kAssetWithoutItsFile, false, false, nullptr, true, false},
        {"Find.Hidden", kSceneObject, true, false, nullptr, false, false},
        {"Find.Inactive", kSceneObject, false, true, nullptr, true, false},
        // Activation is per object: a child keeps its own flag under an inactive parent.
        {"Find.UnderInactive", kSceneObject, false, false, "Find.Inactive", true, true},
        {"Find.InactiveUnderInactive", kSceneObject, false, true, "Find.Inactive", true, false},
        {"Find.Second", kSceneObject, false, false, nullptr, true, true},
    };
    std::map<std::string, GameObject*> made;
    for (const Row& row : rows)
    {
        if (row.origin == kAssetWithoutItsFile)
        {
            GameObject* kept = KeptPrefab(row.name, "DisableTraceScript");
            ASSERT_NE(nullptr, kept);
            // Registered like the objects the fixture makes itself, so that the teardown clears
            // its flags and destroys it too.
            m_Objects.push_back(kept->GetInstanceID());
            made[row.name] = kept;
            ASSERT_EQ(2, kept->ComponentCount());
            // These two flags differ for a kept asset: it was read from an asset file but is no
            // longer persistent. A search that told assets by persistence alone would count it as
            // a scene object.
            for (Object* object : {static_cast<Object*>(kept), static_cast<Object*>(kept->GetComponentPtrAtIndex(0)),
                                   static_cast<Object*>(kept->GetComponentPtrAtIndex(1))})
            {
                EXPECT_TRUE(object->IsReadFromAssetFile());
                EXPECT_FALSE(object->IsPersistent()) << "the bundle's unload forgot its file";
            }
            continue;
        }
        GameObject* gameObject = NewGameObject(row.name, row.parent != nullptr ? made[row.parent] : nullptr);
        made[row.name] = gameObject;
        AddScript(*gameObject, "DisableTraceScript");
    }
    // The scripts start while all objects are still plain and active; the flags, hiding and
    // deactivation are applied afterwards, and the trace of both steps is thrown away by the Take
    // that follows.
    Frame();
    for (const Row& row : rows)
    {
        if (row.origin == kAssetInItsFile)
        {
            // Marked as the reader marks an asset and its components, read
            // from the same file.
            GameObject& asset = *made[row.name];
            std::vector<Object*> objects = {&asset};
            for (int i = 0; i < asset.ComponentCount(); ++i)
                objects.push_back(asset.GetComponentPtrAtIndex(i));
            for (Object* object : objects)
            {
                object->SetIsReadFromAssetFile(true);
                object->SetIsPersistent(true);
            }
        }
        if (row.hidden)
            made[row.name]->SetHideFlags(kHideFlagsHiddenFromFind);
        if (row.inactive)
            made[row.name]->MakeInactive(kScriptDeactivate);
    }
    Take();

    std::vector<const Row*> byID;
    for (const Row& row : rows)
        byID.push_back(&row);
    // Results are expected in instance ID order, which need not be the order of the rows, since
    // IDs are handed out elsewhere. Sorting the rows by the real IDs lets the expected lists be
    // built in a single walk.
    std::sort(byID.begin(), byID.end(), [&](const Row* a, const Row* b) {
        return made[a->name]->GetInstanceID() < made[b->name]->GetInstanceID();
    });
    std::string mode0, mode1, mode2;
    for (const Row* row : byID)
    {
        auto append = [&](std::string& list) { list += (list.empty() ? "" : ",") + std::string(row->name); };
        if (row->inMode0)
            append(mode0);
        if (row->inMode1)
            append(mode1);
        append(mode2);
    }

    // Only this test's objects: others may be alive in the process.
    auto onlyFind = [](const std::string& names) {
        // Splits at commas and keeps the names that begin with "Find.", so
        // "Main,Find.Scene,Find.Asset" becomes "Find.Scene,Find.Asset". The order is kept, because
        // it is part of what is compared. An empty list gives one empty name, which the prefix
        // test drops.
        std::string kept;
        size_t start = 0;
        while (start <= names.size())
        {
            size_t end = names.find(',', start);
            std::string name = names.substr(start, end == std::string::npos ? std::string::npos : end - start);
            if (name.compare(0, 5, "Find.") == 0)
                kept += (kept.empty() ? "" : ",") + name;
            if (end == std::string::npos)
                break;
            start = end + 1;
        }
        return kept;
    };
    // Picks one list out of several joined by '|'. For "a|b|c" and index 1, start moves to 2 and
    // the next bar is at 3, giving "b". The last list has no bar after it; the length then comes
    // out huge and substr cuts it at the end of the text.
    auto split = [&](const std::string& all, int index) {
        size_t start = 0;
        for (int i = 0; i < index; ++i)
            start = all.find('|', start) + 1;
        return onlyFind(all.substr(start, all.find('|', start) - start));
    };

    // Game objects and their transforms (an engine component).
    for (const char* typeName : {"GameObject", "Transform"})
    {
        void* arguments[1] = {TypeOf(EnsureManagedRuntime().manager->FindEngineClass(typeName, false))};
        std::string all = CallForString("FindAll", arguments, 1);
        // The script returns its three searches in a fixed order: the first two leave assets out
        // and must agree, while the third includes them along with inactive objects.
        EXPECT_EQ(mode1, split(all, 0)) << typeName << " FindObjectsOfType";
        EXPECT_EQ(mode1, split(all, 1)) << typeName << " FindSceneObjectsOfType";
        EXPECT_EQ(mode0, split(all, 2)) << typeName << " FindObjectsOfTypeIncludingAssets";
    }
    // Their script components, by script type.
    void* scriptArguments[1] = {TypeOf(TestClass("DisableTraceScript"))};
    std::string scripts = CallForString("FindAll", scriptArguments, 1);
    // The components are listed under the names of their game objects, so the same expected lists
    // serve here.
    EXPECT_EQ(mode1, split(scripts, 0));
    EXPECT_EQ(mode0, split(scripts, 2));

    // Called directly instead of through a script. This is the one search here expected to return
    // the hidden object.
    MonoArray* everything = FindAllObjectsOfType(
        TypeOf(EnsureManagedRuntime().manager->FindEngineClass("GameObject", false)), kFindAllObjects);
    ASSERT_NE(nullptr, everything);
    std::string names;
    for (int i = 0; i < ManagedArrayLength(everything); ++i)
    {
        Object* object = NativeObjectFromManagedIfExists(mono_array_get(everything, MonoObject*, i));
        ASSERT_NE(nullptr, object);
        names += (names.empty() ? "" : ",") + std::string(object->GetName());
    }
    EXPECT_EQ(mode2, onlyFind(names));
}

TEST_F(ObjectServicesTest, FindObjectsOfTypeRefusesTypesOutsideTheObjectModel)
{
    LogCapture log;
    EXPECT_EQ(nullptr, FindAllObjectsOfType(nullptr, kFindSceneObjectsOnly));
    EXPECT_TRUE(log.Contains("FindAllObjectsOfType: Invalid Type"));
    // A class that exists but does not derive from the engine's object class is refused like a
    // missing type: null instead of an empty array, with the class named in the log.
    EXPECT_EQ(nullptr, FindAllObjectsOfType(TypeOf(TestClass("ScriptTrace")), kFindSceneObjectsOnly));
    EXPECT_TRUE(log.Contains(
        "FindAllObjectsOfType: The type has to be derived from NivexEngine.Object. Type is ScriptTrace."));
}

// Components --------------------------------------------------------------------------------

TEST_F(ObjectServicesTest, DuplicateUniqueComponentIsRefusedWithTheReason)
{
    GameObject* gameObject = NewGameObject("Unique");
    LogCapture log;
    MonoObject* added =
        AddComponentFromScript(*gameObject, TypeOf(EnsureManagedRuntime().manager->FindEngineClass("Transform", false)));
    EXPECT_EQ(nullptr, added);
    EXPECT_TRUE(log.Contains(
        "Can't add component 'Transform' to Unique because such a component is already added to the game object!"));
    // A count of one shows both that no second Transform was added and that the refusal left the
    // first in place.
    EXPECT_EQ(1, gameObject->CountComponentsDerivedFrom(Transform::kClassID));
}

TEST_F(ObjectServicesTest, AComponentWithoutAGameObjectRaisesForEveryCallButGameObject)
{
    // Produced directly instead of through a game object, which leaves it unattached. The fixture
    // does not know of it, so its ID is registered for the teardown by hand.
    Transform* loose = Object::Produce<Transform>();
    m_Objects.push_back(loose->GetInstanceID());
    void* arguments[1] = {GetOrCreateManagedObject(loose)};
    const std::string raised = "NivexException: The component is not attached to any game object!";
    // The script joins the outcomes of five calls with bars. The first, asking for the game
    // object, reports none without raising; the other four each raise the same exception.
    EXPECT_EQ("no game object|" + raised + "|" + raised + "|" + raised + "|" + raised,
              CallForString("DetachedComponentCalls", arguments, 1));
}

// Scriptable objects ----------------------------------------------------------------------------

TEST_F(ObjectServicesTest, NewOnAScriptableObjectWarnsOnceAndStillWorks)
{
    Script("ObjectServicesAsset");
    LogCapture log;
    std::string result = CallForString("NewAssetWithNew");
    // Compares just the start, since the text ends in an instance ID that differs from run to run.
    EXPECT_EQ(0u, result.find("live 1 5 ")) << result;
    EXPECT_EQ(1u, log.Count("NivexTests.ObjectServicesAsset must be instantiated using the "
                            "ScriptableObject.CreateInstance method instead of new ObjectServicesAsset."));
    // Together with the count above this allows the one warning and nothing else in the log.
    EXPECT_EQ(1u, log.Entries().size());
    EXPECT_EQ("OnEnable asset,Awake asset", Take());
    // The ID is the last word of the result: in "live 1 5 -1234" the last space is at 8, and the
    // conversion starts at 9. It may be negative.
    int instanceID = std::stoi(result.substr(result.rfind(' ') + 1));
    Object* native = InstanceIDToObjectIfLoaded(instanceID);
    ASSERT_NE(nullptr, native);
    // The object came from the script, so it is added to the fixture's list here or it would
    // outlive the test.
    m_Objects.push_back(instanceID);
    EXPECT_EQ(MonoBehaviour::kClassID, native->ClassID());
}

TEST_F(ObjectServicesTest, CreateInstanceByTypeAndByName)
{
    // Both assets are requested up front, so that in the table below DisableTraceScript fails for
    // its base class and not for a missing script.
    Script("ObjectServicesAsset");
    Script("DisableTraceScript");
    {
        LogCapture log;
        EXPECT_EQ("live 1 5", CallForString("CreateAssetByType"));
        EXPECT_TRUE(log.Entries().empty());
        EXPECT_EQ("OnEnable asset,Awake asset", Take());
    }
    struct Case
    {
        const char* name;
        const char* result;
        const char* error;
    };
    // A null error means the log has to stay empty. The messages are matched literally, so a
    // change to their wording in the engine has to be repeated here.
    const Case cases[] = {
        {"ObjectServicesAsset", "ObjectServicesAsset", nullptr},
        {"NoSuchScript", "null", "Instance of NoSuchScript couldn't be created because there is no script with that name."},
        {"DisableTraceScript", "null",
         "Instance of DisableTraceScript couldn't be created. The the script class needs to derive from ScriptableObject."},
    };
    for (const Case& c : cases)
    {
        // A fresh capture for each case keeps an earlier case's message from satisfying or
        // spoiling a later check.
        LogCapture log;
        void* arguments[1] = {CStringToManagedString(c.name)};
        EXPECT_EQ(c.result, CallForString("CreateAssetByName", arguments, 1)) << c.name;
        if (c.error != nullptr)
            EXPECT_TRUE(log.Contains(c.error)) << c.name;
        else
            EXPECT_TRUE(log.Entries().empty()) << c.name;
    }
    // Drops the messages left by the one case that creates an object.
    Take();
}
