#pragma once
// A data folder with a persistent manager over it, the manager table cleared
// before and after each test, and writers for "mainData" and level files
// made from live objects.

#include <gtest/gtest.h>

#include <stdlib.h>

#include <map>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/GameCode/DestroyObject.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Serialize/PathNamePersistentManager.h"
#include "Runtime/Utilities/File.h"
#include "Support/EngineClasses.h"
#include "Support/ObjectFiles.h"
#include "tools/lib/SerializedFileWriter.h"
#include "tests/Support/TestWorkingDirectory.h"

class ManagerTableTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureEngineClassRegistry();
        ReleasePreloadManager();
        DeleteAllEngineObjects();
        // The managed runtime is not running here, and the script manager
        // needs it to awake: its slot is left out as if the class were unknown.
        m_MonoManagerClassID = GetGlobalManagerTable().classIDs[kMonoManagerSlot];
        GetGlobalManagerTable().classIDs[kMonoManagerSlot] = -1;
        const std::string folder = MakeScratchFolder("nivex-managers");
        ASSERT_FALSE(folder.empty());
        m_Folder = folder;
        m_Manager = new PathNamePersistentManager(2);
        m_Manager->AddPathRemap("mainData", PathOf("mainData"));
    }

    void TearDown() override
    {
        ReleasePreloadManager();
        DeleteAllEngineObjects();
        delete m_Manager;
        DeleteFileOrFolderRecursive(m_Folder);
        GetGlobalManagerTable().classIDs[kMonoManagerSlot] = m_MonoManagerClassID;
    }

    // Game objects (with their components) and managers; the table empties
    // itself as its managers go.
    static void DeleteAllEngineObjects()
    {
        std::vector<Object*> objects;
        Object::FindObjectsOfClassID(GameObject::kClassID, &objects);
        std::vector<int> ids;
        for (Object* object : objects)
            ids.push_back(object->GetInstanceID());
        for (int id : ids)
        {
            if (Object* object = InstanceIDToObjectIfLoaded(id))
                DestroyObjectImmediate(object, true);
        }
        for (int classID : {int(GameManager::kClassID), 21, 27, 33, 43, 25, 56, 114})
        {
            objects.clear();
            Object::FindObjectsOfClassID(classID, &objects);
            for (Object* object : objects)
                DeleteObjectLocked(object);
        }
        GlobalManagerTable& table = GetGlobalManagerTable();
        for (GameManager*& manager : table.managers)
            manager = nullptr;
    }

    std::string PathOf(const std::string& name) const { return m_Folder + "/" + name; }

    static int SlotClassID(int slot) { return GetGlobalManagerTable().classIDs[slot]; }

    // The classes stored in "mainData" by local ID: the slot's class at
    // slot + 1 for every global slot, changed by overrides (class -1 leaves
    // the local ID out).
    void WriteMainData(const std::map<int32_t, int>& overrides = {})
    {
        std::map<int32_t, int> classes;
        for (int slot = 0; slot < kGlobalManagerCount; ++slot)
            classes[slot + 1] = SlotClassID(slot);
        for (const auto& entry : overrides)
            classes[entry.first] = entry.second;

        SerializedFileWriter writer;
        for (const auto& entry : classes)
        {
            if (entry.second == -1)
                continue;
            Object* object = Object::CreateObjectOfClass(entry.second);
            ASSERT_NE(nullptr, object) << entry.second;
            object->Reset();
            EXPECT_TRUE(writer.AddObject(entry.first, *object));
            DeleteObject(object);
        }
        ASSERT_TRUE(writer.WriteToFile(PathOf("mainData")));
    }

    // Writes live objects under the given local IDs, references between them
    // mapped to the same file; the live objects stay.
    void WriteObjects(const std::string& path, const std::vector<std::pair<int32_t, Object*>>& objects)
    {
        ASSERT_TRUE(WriteObjectFile(path, objects));
    }

    PathNamePersistentManager* m_Manager = nullptr;
    std::string m_Folder;
    int m_MonoManagerClassID = -1;
};
