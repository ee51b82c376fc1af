/*
 * Checks how build settings turn a stored level list and version string into the values used at
 * run time, and that their stored bytes stay fixed. A fixture owns one settings object, and its
 * helper assigns levels and then calls Awake, which works out the level file names and the numeric
 * version. Tests that assign fields directly must call Awake before they look at those derived
 * values. The last test compares the written bytes with a literal array, reads them into a second
 * object and checks the type tree that describes them.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Serialize/SerializeFlags.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Serialize/TypeTree.h"
#include "tests/Support/EngineClasses.h"

namespace
{
class BuildSettingsTest : public ::testing::Test
{
protected:
    // A fatal assertion here makes gtest skip the test body, so the bodies may use m_Settings
    // without checking it.
    void SetUp() override
    {
        EnsureEngineClassRegistry();
        m_Settings = Object::Produce<BuildSettings>();
        ASSERT_NE(m_Settings, nullptr);
    }
    void TearDown() override { DeleteObject(m_Settings); }

    // Assigning levels alone leaves levelFileNames as it was; Awake rebuilds it, so both steps
    // belong together.
    void SetLevels(const std::vector<std::string>& levels)
    {
        m_Settings->levels = levels;
        m_Settings->Awake(kDidLoadFromDisk);
    }

    BuildSettings* m_Settings = nullptr;
};

TEST_F(BuildSettingsTest, DefaultsAndVersion)
{
    EXPECT_TRUE(m_Settings->enableDynamicBatching);
    EXPECT_TRUE(m_Settings->isDebugBuild);
    EXPECT_EQ(m_Settings->m_Version, "1.6.0");
    EXPECT_FALSE(m_Settings->hasGameFileDigests);
    // Major 1, minor 6, fix 0, a final release.
    EXPECT_EQ(m_Settings->numericVersion, 0x01608000);
    // The new string counts only after Awake. In hex, 03 is the major version, 3 the minor, 0 the
    // fix, 8 marks a final release and 004 is the number after the "f".
    m_Settings->m_Version = "3.3.0f4";
    m_Settings->Awake(kDefaultAwakeFromLoad);
    EXPECT_EQ(m_Settings->numericVersion, 0x03308004);
}

TEST_F(BuildSettingsTest, LevelFileNamesAndNameLookup)
{
    SetLevels({"Scenes/Menu.scene", "Scenes/Game.scene", "Scenes/Credits.scene"});
    EXPECT_EQ(m_Settings->GetLevelCount(), 3);
    // The first level lives in "mainData" and the numbering starts after it, so level i is "level"
    // followed by i - 1: index 2 gives "level1".
    EXPECT_EQ(m_Settings->levelFileNames, (std::vector<std::string>{"mainData", "level0", "level1"}));
    EXPECT_EQ(m_Settings->GetLevelName(0), "Menu");

    // A lookup matches the whole bare name without regard to case. A folder, an extension, a mere
    // prefix such as "Gam" or an empty name gives -1.
    const struct
    {
        const char* name;
        int index;
    } kLookups[] = {{"game", 1}, {"GAME", 1}, {"Game", 1}, {"menu", 0}, {"credits", 2},
                    {"Game.scene", -1}, {"Scenes/Game", -1}, {"", -1}, {"Gam", -1}};
    for (const auto& lookup : kLookups)
        EXPECT_EQ(m_Settings->FindLevelIndex(lookup.name), lookup.index) << lookup.name;

    // One below the range, the count itself and a far larger value: the getters answer an empty
    // string for all three.
    const int outOfRange[] = {-1, 3, 1000};
    for (int index : outOfRange)
    {
        EXPECT_EQ(m_Settings->GetLevelFileName(index), "") << index;
        EXPECT_EQ(m_Settings->GetLevelName(index), "") << index;
    }
}

TEST_F(BuildSettingsTest, LevelNamesDropOnlyTheLastComponentsExtension)
{
    // The dot in "my.folder" belongs to a folder and cuts nothing, "b.c.scene" loses only
    // ".scene", and ".hidden" has its only dot in front, which leaves an empty name.
    SetLevels({"Scenes/Intro", "my.folder/Level", "a/b.c.scene", "Top.scene", "Assets/.hidden"});
    const char* const kNames[] = {"Intro", "Level", "b.c", "Top", ""};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(m_Settings->GetLevelName(i), kNames[i]) << i;
    EXPECT_EQ(m_Settings->GetLevelFileName(4), "level3");
}

TEST_F(BuildSettingsTest, EmptyLevelListHasOneUnnamedLevelInMainData)
{
    // With no levels stored, the count is still 1, so index 0 stays valid and names the main data
    // file.
    SetLevels({});
    EXPECT_EQ(m_Settings->GetLevelCount(), 1);
    EXPECT_EQ(m_Settings->GetLevelFileName(0), "mainData");
    EXPECT_EQ(m_Settings->GetLevelName(0), "");
    // Awake again (re-initialised in place) keeps the one level.
    m_Settings->Awake(kDefaultAwakeFromLoad);
    EXPECT_EQ(m_Settings->GetLevelCount(), 1);
    EXPECT_EQ(m_Settings->levelFileNames, (std::vector<std::string>{"mainData"}));
}

TEST_F(BuildSettingsTest, SerializedLayoutAndTypeTree)
{
    m_Settings->levels = {"A.scene", "Bc"};
    // False here and true for the digest flag are the opposites of the defaults, so a field that
    // was not read back would show.
    m_Settings->isDebugBuild = false;
    m_Settings->m_Version = "3.3.0f4";
    m_Settings->hasGameFileDigests = true;
    std::vector<uint8_t> bytes;
    WriteObjectToMemory(*m_Settings, bytes, 0);

    // count, "A.scene" + 1 pad, "Bc" + 2 pads, two bools + 2 pads, "3.3.0f4" + 1 pad,
    // the digest flag + 3 pads.
    const uint8_t expected[] = {2, 0, 0, 0,  7, 0, 0, 0,  'A', '.', 's', 'c', 'e', 'n', 'e', 0,
                                2, 0, 0, 0,  'B', 'c', 0, 0,  1, 0, 0, 0,
                                7, 0, 0, 0,  '3', '.', '3', '.', '0', 'f', '4', 0,  1, 0, 0, 0};
    // The sizes add up to 4 + 12 + 8 + 4 + 12 + 4 = 44 bytes; each string is a four-byte length,
    // its characters and padding to a multiple of four.
    ASSERT_EQ(bytes.size(), sizeof(expected));
    EXPECT_EQ(std::memcmp(bytes.data(), expected, sizeof(expected)), 0);

    BuildSettings* loaded = Object::Produce<BuildSettings>();
    ASSERT_TRUE(ReadObjectFromMemory(*loaded, bytes, 0));
    // The file names and the numeric version are not among the stored bytes, so the loaded object
    // has them only after its own Awake.
    loaded->Awake(kDidLoadFromDisk);
    EXPECT_EQ(loaded->levels, m_Settings->levels);
    EXPECT_EQ(loaded->levelFileNames, (std::vector<std::string>{"mainData", "level0"}));
    EXPECT_TRUE(loaded->enableDynamicBatching);
    EXPECT_FALSE(loaded->isDebugBuild);
    EXPECT_EQ(loaded->numericVersion, 0x03308004);
    EXPECT_TRUE(loaded->hasGameFileDigests);
    DeleteObject(loaded);

    TypeTreeNode root;
    GenerateTypeTree(*m_Settings, root);
    EXPECT_EQ(root.m_Name, "Base");
    EXPECT_EQ(root.m_Type, "BuildSettings");
    EXPECT_EQ(root.m_Version, 2);
    std::vector<std::string> fields;
    for (const TypeTreeNode& child : root.m_Children)
        fields.push_back(child.m_Type + " " + child.m_Name);
    // The order of the children is the order of the stored fields; a field moved or added in the
    // transfer code changes this list and the byte array above.
    EXPECT_EQ(fields, (std::vector<std::string>{"vector levels", "bool enableDynamicBatching", "bool isDebugBuild",
                                                "string m_Version", "bool hasGameFileDigests"}));
    // A vector's node holds an "Array" node, whose "data" child describes one element.
    const TypeTreeNode* element = FindTypeTreeChild(root, "levels.Array.data");
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->m_Type, "string");
    // The stored form ends at m_Version; the digest list's mark after it is
    // optional, and padded as it always was.
    const TypeTreeNode* mark = FindTypeTreeChild(root, "hasGameFileDigests");
    ASSERT_NE(mark, nullptr);
    EXPECT_EQ(mark->m_MetaFlag, kOptionalTrailingField | kAlignAfterField);
    EXPECT_EQ(FindTypeTreeChild(root, "m_Version")->m_MetaFlag & kOptionalTrailingField, 0);
}
} // namespace
