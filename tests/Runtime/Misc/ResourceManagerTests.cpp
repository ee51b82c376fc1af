/*
 * Checks two ways of finding an asset: by path in a ResourceManager container read back from a
 * serialized file, and by class and name in the built-in resource table. Each test writes a small
 * file into a scratch folder, has the persistent manager map its path and local IDs to instance
 * IDs, then compares what the lookups return with those IDs. The built-in tests first remap the
 * virtual library path to that folder and write the file, and only then register the table. Log
 * capture shows which failures are silent, which are reported per resource and which once per
 * file.
 */
#include <gtest/gtest.h>

#include <stdlib.h>

#include <string>
#include <utility>
#include <vector>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Serialize/PathNamePersistentManager.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Utilities/File.h"
#include "Support/EngineClasses.h"
#include "Support/LogCapture.h"
#include "tools/lib/SerializedFileWriter.h"
#include "tests/Support/TestWorkingDirectory.h"

namespace
{
class ResourceManagerTest : public ::testing::Test
{
protected:
    // The built-in manager is shared by the whole process, so it is reset before and after each
    // test; otherwise a registration left by one test would break the check that nothing is found
    // before registration.
    void SetUp() override
    {
        EnsureEngineClassRegistry();
        const std::string folder = MakeScratchFolder("nivex-resources");
        ASSERT_FALSE(folder.empty());
        m_Folder = folder;
        m_Manager = new PathNamePersistentManager(2);
        GetBuiltinResourceManager().ResetForTests();
    }

    void TearDown() override
    {
        GetBuiltinResourceManager().ResetForTests();
        // IDs are kept instead of pointers because an entry may be listed twice or may never have
        // been loaded. The lookup then gives null and the entry is skipped, so no object is
        // deleted twice.
        for (int id : m_LoadedIDs)
        {
            if (Object* object = InstanceIDToObjectIfLoaded(id))
                DeleteObjectLocked(object);
        }
        delete m_Manager;
        DeleteFileOrFolderRecursive(m_Folder);
    }

    // Writes one fresh object of each listed class at its local ID.
    std::string WriteObjects(const std::string& path, const std::vector<std::pair<int32_t, const char*>>& objects)
    {
        SerializedFileWriter writer;
        for (const auto& entry : objects)
        {
            Object* object = Object::CreateObjectOfClass(Object::ClassIDForName(entry.second));
            EXPECT_NE(nullptr, object) << entry.second;
            // EXPECT_NE does not end the function, so this check keeps a null object from being
            // dereferenced below.
            if (object == nullptr)
                continue;
            EXPECT_TRUE(writer.AddObject(entry.first, *object));
            DeleteObject(object);
        }
        EXPECT_TRUE(writer.WriteToFile(path));
        return path;
    }

    // Records the ID of each object found so that TearDown can delete it. A failed request records
    // nothing, even if it loaded an object on the way.
    Object* Builtin(const char* className, const std::string& name)
    {
        Object* object = ResourceManager::GetBuiltinResource(Object::ClassIDForName(className), name);
        if (object != nullptr)
            m_LoadedIDs.push_back(object->GetInstanceID());
        return object;
    }

    PathNamePersistentManager* m_Manager = nullptr;
    std::string m_Folder;
    std::vector<int> m_LoadedIDs;
};
} // namespace

TEST_F(ResourceManagerTest, ContainerKeepsStoredOrderAndIsFoundByLowerCasedPath)
{
    // Stored references point at local IDs 2 and 3 of the same file.
    ResourceManager* written = Object::Produce<ResourceManager>();
    // The two equal keys are inserted with 3000001 first. That ID is written as local ID 3 and
    // 3000003 as local ID 2, so stored order and local ID order differ and the test can tell them
    // apart.
    written->m_Container.insert({"textures/wood", PPtr<Object>::FromInstanceID(3000001)});
    written->m_Container.insert({"textures/wood", PPtr<Object>::FromInstanceID(3000003)});
    written->m_Container.insert({"a", PPtr<Object>::FromInstanceID(3000001)});
    SerializedFileWriter writer;
    writer.MapReference(3000001, 0, 3);
    writer.MapReference(3000003, 0, 2);
    ASSERT_TRUE(writer.AddObject(1, *written));
    DeleteObject(written);
    std::string path = m_Folder + "/mainData";
    ASSERT_TRUE(writer.WriteToFile(path));

    int id = m_Manager->InstanceIDForPathAndLocalID(path, 1);
    // Noted before the load, so that TearDown still cleans up if an assertion below ends the test
    // early.
    m_LoadedIDs.push_back(id);
    ResourceManager* manager = dynamic_pptr_cast<ResourceManager>(PPtr<Object>::FromInstanceID(id).Dereference());
    ASSERT_NE(nullptr, manager);
    EXPECT_TRUE(manager->IgnoreInUnusedAssetWalk());
    // Nothing was written at local IDs 2 and 3. The test only compares instance IDs and never
    // dereferences these references.
    const int local2 = m_Manager->InstanceIDForPathAndLocalID(path, 2);
    const int local3 = m_Manager->InstanceIDForPathAndLocalID(path, 3);

    ResourceManager::range wood = manager->GetPathRange("Textures/WOOD");
    std::vector<int> found;
    for (ResourceManager::iterator i = wood.first; i != wood.second; ++i)
        found.push_back(i->second.GetInstanceID());
    // Local ID 3 comes first because its entry was inserted first; sorting by ID would give 2
    // before 3.
    EXPECT_EQ((std::vector<int>{local3, local2}), found);

    ResourceManager::range all = manager->GetContainerRange();
    std::vector<std::string> paths;
    for (ResourceManager::iterator i = all.first; i != all.second; ++i)
        paths.push_back(i->first);
    // Keys are sorted, so "a" leads although it was inserted last, while duplicate keys both stay.
    EXPECT_EQ((std::vector<std::string>{"a", "textures/wood", "textures/wood"}), paths);
    // A path with no entry gives an empty range, whose two ends are equal.
    EXPECT_EQ(manager->GetPathRange("missing").first, manager->GetPathRange("missing").second);

    TypeTreeNode tree;
    GenerateTypeTree(*manager, tree);
    const TypeTreeNode* container = FindTypeTreeChild(tree, "m_Container");
    ASSERT_NE(nullptr, container);
    EXPECT_EQ("map", container->m_Type);
    const TypeTreeNode* entry = FindTypeTreeChild(tree, "m_Container.Array.data");
    ASSERT_NE(nullptr, entry);
    EXPECT_EQ("pair", entry->m_Type);
    EXPECT_EQ("string", FindTypeTreeChild(tree, "m_Container.Array.data.first")->m_Type);
    EXPECT_EQ("PPtr<Object>", FindTypeTreeChild(tree, "m_Container.Array.data.second")->m_Type);
}

TEST_F(ResourceManagerTest, BuiltinResourcesAreFoundByNameAndClass)
{
    // The virtual path stands for the data folder's built-in resources file.
    AddBuiltinResourcesPathRemap(*m_Manager, m_Folder);
    WriteObjects(m_Folder + "/nivex default resources",
                 {{10100, "Material"}, {10102, "Font"}, {10103, "Texture2D"}, {7, "Shader"}});

    // Nothing is found before registration.
    EXPECT_EQ(nullptr, Builtin("Font", "Arial.ttf"));

    GetBuiltinResourceManager().RegisterBuiltinResources();
    EXPECT_TRUE(GetBuiltinResourceManager().IsRegistered());
    EXPECT_EQ("Library/nivex default resources", GetBuiltinResourceManager().GetResourceFilePath());
    // Registration reserves IDs and reads nothing.
    EXPECT_EQ(0, m_Manager->GetOpenFileCount());

    // Capture starts after registration, so the final empty-log check covers only the requests
    // below.
    LogCapture log;
    // Three entries share a name; the class picks one.
    const char* arialClasses[] = {"Font", "Texture2D", "Material"};
    // Runs parallel to arialClasses: index 0 pairs Font with 10102, index 1 Texture2D with 10103.
    const int arialLocalIDs[] = {10102, 10103, 10100};
    for (int i = 0; i < 3; ++i)
    {
        Object* object = Builtin(arialClasses[i], "Arial.ttf");
        ASSERT_NE(nullptr, object) << arialClasses[i];
        EXPECT_EQ(Object::ClassIDForName(arialClasses[i]), object->ClassID());
        EXPECT_EQ(m_Manager->InstanceIDForPathAndLocalID("Library/nivex default resources", arialLocalIDs[i]),
                  object->GetInstanceID());
        EXPECT_EQ(int(Object::kHideFlagsAll), object->GetHideFlags());
    }
    EXPECT_NE(nullptr, Builtin("Shader", "Normal-Diffuse.shader"));

    // Names or classes outside the table give null without a message;
    // shaders are known by file name only.
    EXPECT_EQ(nullptr, Builtin("Shader", "Diffuse"));
    EXPECT_EQ(nullptr, Builtin("Mesh", "Arial.ttf"));
    // Built-in names are case-sensitive, unlike the container paths, which are matched in lower
    // case.
    EXPECT_EQ(nullptr, Builtin("Font", "arial.ttf"));
    EXPECT_TRUE(log.Entries().empty());
}

TEST_F(ResourceManagerTest, TableEntryOfTheWrongClassOrMissingIsReported)
{
    AddBuiltinResourcesPathRemap(*m_Manager, m_Folder);
    // The cube mesh's local ID holds a texture.
    WriteObjects(m_Folder + "/nivex default resources", {{10202, "Texture2D"}});
    GetBuiltinResourceManager().RegisterBuiltinResources();

    LogCapture log;
    EXPECT_EQ(nullptr, Builtin("Mesh", "Cube.fbx"));
    EXPECT_EQ(1u, log.Count("The resource Cube.fbx could not be loaded from the resource file!"));
    // The file holds nothing but local ID 10202, so this is the missing case; it gives the same
    // message as the wrong class above.
    EXPECT_EQ(nullptr, Builtin("Mesh", "Plane.fbx"));
    EXPECT_EQ(1u, log.Count("The resource Plane.fbx could not be loaded from the resource file!"));
    // The failed Cube.fbx request returned null, so Builtin did not record the texture stored
    // there. It is listed by hand for TearDown.
    m_LoadedIDs.push_back(m_Manager->InstanceIDForPathAndLocalID("Library/nivex default resources", 10202));
}

// A file that does not open (here cut short) is named once, whatever is
// asked of it; the later requests are counted.
TEST_F(ResourceManagerTest, AnUnusableFileIsNamedOnceNotPerResource)
{
    AddBuiltinResourcesPathRemap(*m_Manager, m_Folder);
    const std::string path = m_Folder + "/nivex default resources";
    WriteObjects(path, {{10202, "Mesh"}, {10204, "Mesh"}});
    std::string bytes;
    ASSERT_TRUE(ReadStringFromFile(bytes, path));
    // The file still exists but has lost its second half, so the failure is an unusable file, not
    // an absent one.
    bytes.resize(bytes.size() / 2);
    ASSERT_TRUE(WriteBytesToFile(bytes.data(), bytes.size(), path));
    GetBuiltinResourceManager().RegisterBuiltinResources();

    LogCapture log;
    for (int frame = 0; frame < 3; ++frame)
    {
        EXPECT_EQ(nullptr, Builtin("Mesh", "Cube.fbx"));
        EXPECT_EQ(nullptr, Builtin("Mesh", "Plane.fbx"));
    }
    // Checks the total number of entries, so a per-resource message beside the file's own would
    // also fail here.
    ASSERT_EQ(1u, log.Entries().size());
    // The message gives the real path in the scratch folder, not the virtual library path.
    EXPECT_EQ(1u, log.Count("The built-in resources file '" + path +
                            "' cannot be used (the header fails its check); none of its resources is loaded."));
    // Three frames of two requests make 6, so the request that triggered the message is counted
    // too.
    EXPECT_EQ(6, GetBuiltinResourceManager().GetMissesOfUnusableFile());
}
