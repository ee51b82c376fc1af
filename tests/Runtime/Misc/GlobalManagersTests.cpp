/*
 * Checks how the global manager table is filled from a written "mainData" file, then validated and
 * completed. The tests write that file with WriteMainData, run the settings preload and then the
 * full load, and compare the slots by class and instance ID. An empty string from a load step
 * means success; other text is the start-up error. In the file a manager lies at local ID slot +
 * 1, so tests that change one stored object name it by that number. The last two tests work
 * without a file, on managers made at run time.
 */
#include <gtest/gtest.h>

#include <string>

#include "ManagerTableFixture.h"
#include "Runtime/Misc/GlobalManagers.h"
#include "Support/LogCapture.h"

namespace
{
class GlobalManagersTest : public ManagerTableTest
{
protected:
    static GameManager* Slot(int slot) { return GetGlobalManagerIfExists(slot); }

    // Runs both start-up steps in their order and returns the first error. If the preload fails,
    // the full load does not run, so its message cannot hide the preload's.
    std::string LoadMainData()
    {
        std::string preload = PreloadGlobalManagerSettings("mainData");
        if (!preload.empty())
            return preload;
        return PlayerLoadGlobalManagers("mainData");
    }
};
} // namespace

TEST_F(GlobalManagersTest, EverySlotGetsTheManagerStoredAtItsLocalID)
{
    WriteMainData();
    ASSERT_EQ("", LoadMainData());
    for (int slot = 0; slot < kGlobalManagerCount; ++slot)
    {
        // -1 marks a slot with no class, for which the non-null check below would end the test.
        if (SlotClassID(slot) == -1)
        {
            EXPECT_EQ(nullptr, Slot(slot)) << "a slot without a class stays empty";
            continue;
        }
        ASSERT_NE(nullptr, Slot(slot)) << slot;
        EXPECT_EQ(SlotClassID(slot), Slot(slot)->ClassID()) << slot;
        // Slot 0 is stored at local ID 1, so the object for slot 7 is looked up as 8.
        EXPECT_EQ(m_Manager->InstanceIDForPathAndLocalID("mainData", slot + 1), Slot(slot)->GetInstanceID()) << slot;
    }
    // The level slots are filled per level, not from "mainData".
    for (int slot = kGlobalManagerCount; slot < kManagerCount; ++slot)
        EXPECT_EQ(nullptr, Slot(slot)) << slot;
    // Run-time objects made from now on are kept apart from file objects.
    EXPECT_LE(GetRuntimeInstanceIDCounter(), -10000);
}

TEST_F(GlobalManagersTest, PreloadReadsTheFiveSettingsManagersOnly)
{
    WriteMainData();
    ASSERT_EQ("", PreloadGlobalManagerSettings("mainData"));
    for (int slot : {kPlayerSettingsSlot, kInputManagerSlot, kBuildSettingsSlot, kRenderManagerSlot,
                     kQualitySettingsSlot})
    {
        ASSERT_NE(nullptr, Slot(slot)) << slot;
        EXPECT_EQ(SlotClassID(slot), Slot(slot)->ClassID());
    }
    EXPECT_EQ(nullptr, Slot(kTimeManagerSlot));
    // Local ID 8 belongs to slot 7, the time manager. Looking by instance ID shows that it was not
    // read at all; an empty slot alone could also mean that it was read but not entered.
    EXPECT_EQ(nullptr, InstanceIDToObjectIfLoaded(m_Manager->InstanceIDForPathAndLocalID("mainData", 8)));

    // The full load finds the preloaded ones in memory.
    GameManager* inputManager = Slot(kInputManagerSlot);
    ASSERT_EQ("", PlayerLoadGlobalManagers("mainData"));
    EXPECT_EQ(inputManager, Slot(kInputManagerSlot));
}

TEST_F(GlobalManagersTest, AManagerMissingFromTheFileIsMadeWithItsDefaults)
{
    // Local ID 8 (the time manager) left out; local ID 4 (the audio manager)
    // holds an object that is no manager.
    WriteMainData({{8, -1}, {4, Object::ClassIDForName("Mesh")}});
    ASSERT_EQ("", LoadMainData());
    for (int slot : {kTimeManagerSlot, kAudioManagerSlot})
    {
        GameManager* manager = Slot(slot);
        ASSERT_NE(nullptr, manager) << slot;
        EXPECT_EQ(SlotClassID(slot), manager->ClassID());
        EXPECT_LT(manager->GetInstanceID(), 0) << "made at run time, not loaded";
        EXPECT_FALSE(manager->IsPersistent());
    }
    // The object that is no manager was never read.
    EXPECT_EQ(nullptr, InstanceIDToObjectIfLoaded(m_Manager->InstanceIDForPathAndLocalID("mainData", 4)));
}

TEST_F(GlobalManagersTest, AManagerOfTheWrongClassStopsStartUp)
{
    const int tagManager = Object::ClassIDForName("TagManager");
    const int audioManager = Object::ClassIDForName("AudioManager");
    struct Case
    {
        int32_t localID;
        int storedClass;
        std::string expected;
        bool preloaded;
    };
    const Case cases[] = {
        {2, tagManager, "Could not preload global game manager #1", true},
        {8, audioManager, "Could not load global game manager #7\n", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.expected);
        // The framework has already run SetUp once, so a case first undoes the state left before
        // it. The last SetUp is matched by the framework's own TearDown.
        TearDown();
        SetUp();
        WriteMainData({{c.localID, c.storedClass}});
        std::string preload = PreloadGlobalManagerSettings("mainData");
        if (c.preloaded)
        {
            EXPECT_EQ(c.expected, preload);
            // Nothing of another class is left where code looks for the slot's class.
            EXPECT_EQ(nullptr, Slot(c.localID - 1));
            continue;
        }
        ASSERT_EQ("", preload);
        // The AudioManager stored at local ID 8 is met at slot 7, the number in the message.
        // Slot(8), checked below, is the slot after it.
        EXPECT_EQ(c.expected, PlayerLoadGlobalManagers("mainData"));
        // Later slots are not filled.
        EXPECT_EQ(nullptr, Slot(c.localID));
    }
}

TEST_F(GlobalManagersTest, TwoAudioManagersEndStartUpWithTooManyInstances)
{
    WriteMainData();
    // Made before the loads, so it is alive beside the one read from the file, and the full load
    // then counts two.
    GameManager* extra = CreateDefaultManager(SlotClassID(kAudioManagerSlot));
    ASSERT_NE(nullptr, extra);
    ASSERT_EQ("", PreloadGlobalManagerSettings("mainData"));
    EXPECT_EQ("PlayerLoadGlobalManagers:  Too many instances of AudioManager\n", PlayerLoadGlobalManagers("mainData"));
    // The slot still holds a manager: nothing that reads it meets null.
    EXPECT_NE(nullptr, Slot(kAudioManagerSlot));
}

TEST_F(GlobalManagersTest, ValidateReportsMissingGlobalManagersAndLeavesMissingLevelManagersQuiet)
{
    WriteMainData();
    ASSERT_EQ("", LoadMainData());
    DeleteObjectLocked(Slot(kTimeManagerSlot));
    // The level slots were not filled from "mainData" either, so a result that names TimeManager
    // alone shows that empty level slots go unreported.
    EXPECT_EQ(" Missing TimeManager", ValidateManagerTable());
    EXPECT_EQ(nullptr, Slot(kTimeManagerSlot));
    EXPECT_NE(nullptr, Slot(kAudioManagerSlot));
}

TEST_F(GlobalManagersTest, CreateDefaultManagerMakesANamedRunTimeObject)
{
    GameManager* manager = CreateDefaultManager(SlotClassID(kRenderSettingsSlot));
    ASSERT_NE(nullptr, manager);
    EXPECT_EQ(SlotClassID(kRenderSettingsSlot), manager->ClassID());
    EXPECT_LT(manager->GetInstanceID(), 0);
    EXPECT_EQ(manager, InstanceIDToObjectIfLoaded(manager->GetInstanceID()));
    EXPECT_STREQ("RenderSettings", manager->GetName());

    LogCapture log;
    EXPECT_EQ(nullptr, CreateDefaultManager(GameManager::kClassID)) << "abstract";
    EXPECT_EQ(nullptr, CreateDefaultManager(Object::ClassIDForName("Mesh"))) << "no manager";
    EXPECT_EQ(2u, log.Entries().size());
}

TEST_F(GlobalManagersTest, FindLevelManagersFillsEverySlotAndReportsDuplicatesAndNonManagers)
{
    const int audioManager = SlotClassID(kAudioManagerSlot);
    GameManager* first = CreateDefaultManager(audioManager);
    GameManager* second = CreateDefaultManager(audioManager);
    Object* notAManager = Object::CreateObjectOfClass(Object::ClassIDForName("Mesh"));

    LogCapture log;
    // The audio managers are not in the list passed in, yet one is expected in the table: live
    // objects are searched as well. The mesh's ID is there to bring out the message for a
    // non-manager.
    FindLevelManagers({notAManager->GetInstanceID()});
    EXPECT_TRUE(log.Contains("manager == NULL"));
    EXPECT_TRUE(log.Contains("Multiple managers are loaded of type: AudioManager"));
    // Of the two managers the one that std::less orders first is kept. std::less gives a total
    // order for pointers to separate objects, where a plain < has no specified result.
    EXPECT_EQ(std::less<GameManager*>()(first, second) ? first : second, Slot(kAudioManagerSlot));
    for (int slot = 0; slot < kManagerCount; ++slot)
    {
        if (SlotClassID(slot) == -1)
            continue;
        ASSERT_NE(nullptr, Slot(slot)) << slot;
        EXPECT_EQ(SlotClassID(slot), Slot(slot)->ClassID());
    }

    // Validation afterwards keeps the choice instead of emptying the slot.
    GameManager* chosen = Slot(kAudioManagerSlot);
    EXPECT_EQ(" Too many instances of AudioManager", ValidateManagerTable());
    EXPECT_EQ(chosen, Slot(kAudioManagerSlot));
    DeleteObject(notAManager);
}
