// A level written by the file writer, loaded twice through the preload
// manager, must come back as the same objects: classes, names, hierarchy,
// references between them and the order in which the loader awakes them.
// The expected dump lies in Fixtures/LevelLoadDump.txt; it guards every
// change to the loading path (set NIVEX_REWRITE_FIXTURES=1 to rewrite it
// on purpose, then look at the difference before committing it).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ManagerTableFixture.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Filters/MeshFilter.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Misc/GlobalManagers.h"
#include "Runtime/Misc/LevelLoading.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Misc/PreloadOperations.h"
#include "Runtime/Serialize/AwakeFromLoadQueue.h"
#include "Runtime/Serialize/TransferFunctions/ReferenceRemapTransfer.h"
#include "Support/LogCapture.h"

namespace
{
// Awakes seen by the observer, in call order. It lies outside the fixture because RecordAwake is a
// plain function with no object to write to; LoadAndDump empties it, so one dump holds the awakes
// of one load.
std::vector<std::pair<int, int>> gAwakened;  // instance ID, mode

void RecordAwake(Object& object, AwakeFromLoadMode mode)
{
    gAwakened.push_back({object.GetInstanceID(), int(mode)});
}

// Gathers the instance IDs an object refers to, in the order the transfer visits them. Dump runs a
// fresh one over each loaded object to print its references.
class ReferenceCollector : public GenerateIDFunctor
{
public:
    int MapInstanceID(int instanceID, int) override
    {
        ids.push_back(instanceID);
        // Handing the ID back unchanged keeps the remap from altering the object it walks.
        return instanceID;
    }
    std::vector<int> ids;
};

// Turns what a level load brings back into text. WriteLevel stores the objects and destroys the
// originals, LoadAndDump runs one load to its end, and Dump prints the result by position in the
// level's list, so that raw instance IDs do not show.
class LevelLoadDumpTest : public ManagerTableTest
{
protected:
    void SetUp() override
    {
        ManagerTableTest::SetUp();
        InstallLevelLoadHooks();
        GetPlayerLevelRecord() = PlayerLevelRecord();
        FindLevelManagers(std::vector<int>());
        // The default managers are made above, before the observer is in place, so their awakes do
        // not enter the record.
        gAwakened.clear();
        SetAwakeObserverForTests(&RecordAwake);
    }

    void TearDown() override
    {
        // Taken out first, so that objects handled in the rest of the teardown are not recorded.
        SetAwakeObserverForTests(nullptr);
        SetLevelLoadHooks(nullptr);
        GetPlayerLevelRecord() = PlayerLevelRecord();
        ManagerTableTest::TearDown();
    }

    // Managers, two shared assets and a three-deep hierarchy whose local IDs
    // are not in creation order, so that sorting by ID shows in the awakes.
    std::string WriteLevel()
    {
        std::vector<std::pair<int32_t, Object*>> objects;
        // Objects that hang on no game object. They have to be deleted one by one, while the
        // hierarchy goes with its root.
        std::vector<Object*> loose;
        auto add = [&](int32_t localID, Object* object) { objects.push_back({localID, object}); };

        Object* scene = Object::CreateObjectOfClass(Object::ClassIDForName("Scene"));
        Object* renderSettings = Object::CreateObjectOfClass(Object::ClassIDForName("RenderSettings"));
        Object* mesh = Object::CreateObjectOfClass(Object::ClassIDForName("Mesh"));
        Object* material = Object::CreateObjectOfClass(Object::ClassIDForName("Material"));
        mesh->SetName("Shared Mesh");
        material->SetName("Shared Material");
        loose = {scene, renderSettings, mesh, material};
        add(1, scene);
        add(2, renderSettings);
        add(40, mesh);
        add(7, material);

        GameObject* root = NewGameObjectWithComponents("Root", "Transform", nullptr);
        // Just a MeshFilter and a MeshRenderer are named, yet the code below takes a Transform
        // from this object, so its creation has to supply one.
        GameObject* drawn = NewGameObjectWithComponents("Drawn", "MeshFilter", "MeshRenderer", nullptr);
        GameObject* plain = NewGameObjectWithComponents("Plain", "MeshFilter", nullptr);
        GameObject* leaf = NewGameObjectWithComponents("Leaf", "Transform", nullptr);
        drawn->QueryComponent<Transform>()->SetParent(root->QueryComponent<Transform>(), Transform::kLocalValuesStay);
        plain->QueryComponent<Transform>()->SetParent(root->QueryComponent<Transform>(), Transform::kLocalValuesStay);
        leaf->QueryComponent<Transform>()->SetParent(drawn->QueryComponent<Transform>(), Transform::kLocalValuesStay);
        // Both filters point at one mesh, so the dump must show the same position in the refs of
        // both.
        drawn->QueryComponent<MeshFilter>()->SetSharedMesh(PPtr<Mesh>::FromInstanceID(mesh->GetInstanceID()));
        plain->QueryComponent<MeshFilter>()->SetSharedMesh(PPtr<Mesh>::FromInstanceID(mesh->GetInstanceID()));
        Renderer* renderer = drawn->QueryComponent<Renderer>();
        renderer->SetMaterialCount(1);
        renderer->SetMaterial(PPtr<Material>::FromInstanceID(material->GetInstanceID()), 0);

        // Counts down through an order unlike that of creation: leaf, made last, gets 30 and its
        // components the IDs from 29 down. The mesh at 40 and the material at 7 lie on either
        // side.
        int32_t localID = 30;
        for (GameObject* gameObject : {leaf, root, plain, drawn})
        {
            add(localID--, gameObject);
            for (int i = 0; i < gameObject->ComponentCount(); ++i)
                add(localID--, gameObject->GetComponentPtrAtIndex(i));
        }
        std::string path = PathOf("level0");
        WriteObjects(path, objects);
        // Done after writing: the load has to make its objects from the file and must not find
        // these in memory.
        DestroyObjectImmediate(root);
        for (Object* object : loose)
            DeleteObject(object);
        return path;
    }

    // One line per object of the level (by position in the level's list),
    // then one per activation the loader made.
    static std::string Dump(const std::vector<int>& levelIDs)
    {
        // Positions in the list make the text independent of the instance IDs a run hands out.
        // With levelIDs {50, 52, 54}, 52 prints as 1, 0 as null and 99 as outside.
        auto position = [&](int instanceID) {
            if (instanceID == 0)
                return std::string("null");
            auto found = std::find(levelIDs.begin(), levelIDs.end(), instanceID);
            return found != levelIDs.end() ? std::to_string(found - levelIDs.begin()) : std::string("outside");
        };
        std::ostringstream out;
        for (size_t i = 0; i < levelIDs.size(); ++i)
        {
            // This look-up finds just what is in memory, so an object that the level load failed
            // to bring in is printed as missing.
            Object* object = InstanceIDToObjectIfLoaded(levelIDs[i]);
            out << i << " ";
            if (object == nullptr)
            {
                out << "missing\n";
                continue;
            }
            out << Object::ClassName(object) << " \"" << object->GetName() << "\"";
            if (Transform* transform = dynamic_pptr_cast<Transform>(object))
            {
                out << " parent=" << position(transform->GetParent() ? transform->GetParent()->GetInstanceID() : 0);
                out << " children=" << transform->GetChildrenCount();
            }
            if (GameObject* gameObject = dynamic_pptr_cast<GameObject>(object))
                out << " active=" << gameObject->IsActive();
            ReferenceCollector references;
            ReferenceRemapTransfer transfer(references, false);
            object->VirtualTransferRemap(transfer);
            out << " refs=";
            for (size_t r = 0; r < references.ids.size(); ++r)
                out << (r == 0 ? "" : ",") << position(references.ids[r]);
            out << "\n";
        }
        // Awakes of objects that are not in the level's list print as outside.
        for (const auto& awake : gAwakened)
            out << "awake " << position(awake.first) << " mode=" << awake.second << "\n";
        // Scripts see the live objects of a class in the map's order.
        std::vector<Object*> live;
        // Left unsorted, so that a changed order shows as a changed dump.
        Object::FindObjectsOfClassID(Component::kClassID, &live);
        out << "live components:";
        for (Object* object : live)
            out << " " << position(object->GetInstanceID());
        out << "\n";
        return out.str();
    }

    std::string LoadAndDump(const std::string& path, int levelIndex)
    {
        gAwakened.clear();
        PreloadLevelOperation* operation =
            PreloadLevelOperation::Create(path, std::string(), levelIndex, PreloadLevelOperation::kLoadLevel, false);
        PreloadManagerInstance().WaitForAllOperations();
        PreloadManagerInstance().UpdateStep();
        EXPECT_TRUE(operation->IsDone());
        // The list of IDs is asked of the operation, so the dump has to come before the Release.
        std::string dump = Dump(operation->GetLevelInstanceIDs());
        operation->Release();
        return dump;
    }
};
} // namespace

TEST_F(LevelLoadDumpTest, AWrittenLevelLoadsToTheRecordedObjectsReferencesAndAwakeOrder)
{
    const std::string level = WriteLevel();
    LogCapture log;
    std::string dump = "first load\n" + LoadAndDump(level, 1);
    // The second load destroys the first one's objects and reads them again.
    dump += "second load\n" + LoadAndDump(level, 2);
    // Logged messages are part of the text, so a new or lost warning fails the comparison too.
    for (const LogCapture::Entry& entry : log.Entries())
        dump += "log " + entry.message + "\n";

    const std::string fixture = std::string(NIVEX_MISC_FIXTURES) + "/LevelLoadDump.txt";
    // The temporary stream closes at the end of its statement, so the text is written out before
    // the file is opened again for reading. A rewriting run then compares the dump with itself.
    if (std::getenv("NIVEX_REWRITE_FIXTURES") != nullptr)
        std::ofstream(fixture) << dump;
    std::ifstream in(fixture);
    ASSERT_TRUE(in.good()) << fixture;
    std::stringstream expected;
    expected << in.rdbuf();
    EXPECT_EQ(expected.str(), dump);
}
