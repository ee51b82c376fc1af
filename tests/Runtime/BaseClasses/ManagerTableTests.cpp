/*
 * Tests the table of global managers, the binding of the console and the packing of version
 * strings into integers. Managers sit in fixed slots, each with the class ID expected there, and
 * destroying a manager empties its slot. The console depends on the same table: it is bound only
 * once the player settings are in their slot, and output before that is dropped or sent to stderr.
 * Teardown clears the slots and the binding, because both are shared by all tests.
 */
#include <gtest/gtest.h>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/VersionNumber.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Support/EngineClasses.h"

namespace
{
class ManagerTableTest : public ::testing::Test
{
protected:
    void SetUp() override { EnsureEngineClassRegistry(); }
    void TearDown() override
    {
        // Taking each slot by reference lets the loop write the table itself. It only forgets the
        // managers; a test that creates one has to delete it.
        for (GameManager*& manager : GetGlobalManagerTable().managers)
            manager = nullptr;
        ResetConsoleBindingForTests();
    }
};
} // namespace

TEST_F(ManagerTableTest, SlotsCarryTheClassIDsOfTheirManagers)
{
    const GlobalManagerTable& table = GetGlobalManagerTable();
    // The position is the slot number: 5, the class of the TimeManager, stands at slot 7.
    const int expected[kManagerCount] = {129, 13, 78, 11, 94, 116, 30, 5, 71, 98, 55,
                                         141, 52, 47, 147, 149, 155, 29, 104, 127, 157};
    for (int slot = 0; slot < kManagerCount; ++slot)
        EXPECT_EQ(table.classIDs[slot], expected[slot]) << "slot " << slot;
}

TEST_F(ManagerTableTest, AnUnregisteredSlotClassKeepsMinusOne)
{
    // A local table keeps the shared one intact. It starts with zeros, so the -1 values must have
    // been written by the fill.
    GlobalManagerTable table = {};
    ResetClassRegistryForTests();
    FillGlobalManagerClassIDs(table);
    for (int slot = 0; slot < kManagerCount; ++slot)
        EXPECT_EQ(table.classIDs[slot], -1);
    // The registry was emptied above and is shared, so it is filled again for the tests that
    // follow.
    EnsureEngineClassRegistry();
}

TEST_F(ManagerTableTest, DestroyingAManagerEmptiesItsSlot)
{
    Object* scene = Object::CreateObjectOfClass(29);
    ASSERT_NE(scene, nullptr);
    GetGlobalManagerTable().managers[kSceneSlot] = static_cast<GameManager*>(scene);
    EXPECT_EQ(GetGlobalManagerIfExists(kSceneSlot), scene);
    DeleteObject(scene);
    EXPECT_EQ(GetGlobalManagerIfExists(kSceneSlot), nullptr);
    // The slot count is one past the last slot. Indices outside the table give null instead of
    // reading beyond it.
    EXPECT_EQ(GetGlobalManagerIfExists(kManagerCount), nullptr);
    EXPECT_EQ(GetGlobalManagerIfExists(-1), nullptr);
}

TEST_F(ManagerTableTest, GlobalManagersAreNamedAfterTheirClass)
{
    Object* time = Object::CreateObjectOfClass(5);
    EXPECT_STREQ(time->GetName(), "TimeManager");
    DeleteObject(time);
}

TEST_F(ManagerTableTest, TheConsoleIsBoundOnceThePlayerSettingsExist)
{
    ResetConsoleBindingForTests();
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    ReportMessage("abc", 0, "F", 12, kLogModeLog);
    ReportMessage("early failure", 0, "F", 13, kLogModeError);
    ConsolePrintf("dropped\n");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    // Errors before the console is bound still reach the user.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "early failure\n \n(Filename: F Line: 13)\n\n");

    Object* settings = Object::CreateObjectOfClass(129);
    // Filling this slot is what allows the next report to bind the console. From then on errors go
    // to stdout as well.
    GetGlobalManagerTable().managers[kPlayerSettingsSlot] = static_cast<GameManager*>(settings);
    testing::internal::CaptureStdout();
    ReportMessage("abc", 0, "F", 12, kLogModeLog);
    // A nonzero second argument is printed as an error number; with 0 that part is left out.
    ReportMessage("abc", 5, "F", 12, kLogModeError);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "abc\n \n(Filename: F Line: 12)\n\n"
              "abc\n \n(Error: 5 Filename: F Line: 12)\n\n");

    // Once bound, the console stays bound.
    DeleteObject(settings);
    testing::internal::CaptureStdout();
    ConsolePrintf("still here\n");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "still here\n");
}

// The number reads as hex digits: two for the major version, one each for minor, fix and letter,
// three for the revision. 10.1.2b3 gives 10, 1, 2, 6 for b, and 003. Higher digits weigh more, so
// comparing the integers compares the versions.
TEST(VersionStringToNumber, PacksMajorMinorFixLetterAndRevision)
{
    struct Case
    {
        const char* text;
        int expected;
    };
    const Case cases[] = {
        {"3.3.0f4", 0x03308004},   // the engine's own version
        {"2.7a1", 0x02704001},     // no fix digit
        {"3.2.0a1", 0x03204001},
        {"3", 0x03008000},         // minor and fix 0, letter counts as r
        {"10.1.2b3", 0x10126003},  // two-digit major: tens in the top nibble
        {"3.3.0f12", 0x03308012},  // two-digit revision in decimal digits
        {"3.3.0f123", 0x03308123},
        {"3.3.0f1234", 0x03308123}, // at most three revision digits
        {"3.0.0d2", 0x03002002},
        {"3.0.0r1", 0x03008001},
        {"3.0.0x1", 0x03000001},   // unknown letter counts 0
        {"", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VersionStringToNumber(c.text), c.expected) << c.text;

    // Within one version: d < a < b < f = r.
    EXPECT_LT(VersionStringToNumber("3.1.0d1"), VersionStringToNumber("3.1.0a1"));
    EXPECT_LT(VersionStringToNumber("3.1.0a1"), VersionStringToNumber("3.1.0b1"));
    EXPECT_LT(VersionStringToNumber("3.1.0b1"), VersionStringToNumber("3.1.0f1"));
    EXPECT_EQ(VersionStringToNumber("3.1.0f1"), VersionStringToNumber("3.1.0r1"));
    EXPECT_LT(VersionStringToNumber("2.7a1"), VersionStringToNumber("3.3.0f4"));
}
