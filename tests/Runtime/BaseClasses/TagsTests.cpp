/*
 * Checks the two-way tables between tags or layers and their numbers, and the way stored project
 * names are merged into them. The tables are global, so the fixture restores the defaults before
 * and after each test. Built-in names are registered first; RegisterStoredNames then adds user
 * names, and a clash is logged without displacing what was registered earlier.
 */
#include <gtest/gtest.h>

#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/BaseClasses/Tags.h"
#include "Support/LogCapture.h"

namespace
{
class TagsTest : public ::testing::Test
{
protected:
    void SetUp() override { RegisterDefaultTags(); }
    void TearDown() override { RegisterDefaultTags(); }

    // Default-constructed, so the layers a test does not fill are passed on as empty names.
    std::string layers[kNumLayers];
};
} // namespace

TEST_F(TagsTest, BuiltInTagsAndLayers)
{
    EXPECT_EQ(TagNameToNumber("Untagged"), 0);
    EXPECT_EQ(TagNameToNumber("MainCamera"), 5);
    EXPECT_EQ(TagNameToNumber("Player"), 6);
    EXPECT_EQ(TagNameToNumber("GameController"), 7);
    // Names are compared with case, and an unknown name gives -1. In the other direction an unused
    // number, such as tag 4, gives an empty string.
    EXPECT_EQ(TagNameToNumber("player"), -1);
    EXPECT_EQ(GetTagName(4), "");
    EXPECT_EQ(GetTagName(3), "EditorOnly");
    EXPECT_EQ(LayerNameToIndex("Water"), 4);
    EXPECT_EQ(LayerNameToIndex("Ignore Raycast"), 2);
    EXPECT_EQ(LayerNameToIndex("Nothing"), -1);
    EXPECT_EQ(LayerToName(1), "TransparentFX");
    EXPECT_EQ(LayerToName(3), "");
    // One past the last layer: indices run from 0 to 31, and an index outside them gives an empty
    // name.
    EXPECT_EQ(LayerToName(32), "");
}

TEST_F(TagsTest, StoredUserTagsAreNumberedFrom20000AndWrittenBackUnchanged)
{
    TagManager::RegisterStoredNames({"Enemy", "Pickup", ""}, layers);
    // The number is 20000 plus the position in the list, so reordering stored tags would renumber
    // them.
    EXPECT_EQ(TagNameToNumber("Enemy"), 20000);
    EXPECT_EQ(TagNameToNumber("Pickup"), 20001);
    EXPECT_EQ(GetTagName(20002), "");
    EXPECT_EQ(TagManager::CollectStoredTags(), (std::vector<std::string>{"Enemy", "Pickup", ""}));

    // Registering again replaces the earlier user tags: Pickup is gone. The collected list ends
    // with one empty entry, which is added when the stored list lacks it and not doubled when it
    // is there, as in the first case.
    TagManager::RegisterStoredNames({"Enemy"}, layers);
    EXPECT_EQ(TagManager::CollectStoredTags(), (std::vector<std::string>{"Enemy", ""}));

    RegisterDefaultTags();
    EXPECT_EQ(TagManager::CollectStoredTags(), std::vector<std::string>{""});
}

TEST_F(TagsTest, AUserTagRepeatingABuiltInNameIsReportedAndTheBuiltInStays)
{
    LogCapture log;
    TagManager::RegisterStoredNames({"Player"}, layers);
    EXPECT_TRUE(log.Contains("Default GameObject Tag: Player already registered"));
    EXPECT_EQ(log.Entries().at(0).logType, kLogTypeLog);
    // The two directions now differ: the name still leads to 6, while 20000 keeps the name, so the
    // stored tag can be written back.
    EXPECT_EQ(TagNameToNumber("Player"), 6);
    EXPECT_EQ(GetTagName(20000), "Player");
}

TEST_F(TagsTest, StoredLayerNamesApplyToUserLayersOnly)
{
    LogCapture log;
    // Index 3 lies below the first user layer, 8, so this name is ignored, and without a log
    // entry.
    layers[3] = "Builtin Override";
    layers[8] = "Enemies";
    layers[9] = "Default";
    TagManager::RegisterStoredNames({}, layers);
    EXPECT_EQ(LayerToName(3), "");
    EXPECT_EQ(LayerNameToIndex("Builtin Override"), -1);
    EXPECT_EQ(LayerNameToIndex("Enemies"), 8);
    EXPECT_TRUE(log.Contains("Default GameObject BitMask: Default already registered"));
    EXPECT_EQ(LayerNameToIndex("Default"), 0);
    // As with tags, the repeated name is kept for index 9 although looking it up by name leads to
    // 0.
    EXPECT_EQ(LayerToName(9), "Default");
    // Empty user names are registered silently.
    EXPECT_EQ(log.Entries().size(), 1u);
}

TEST_F(TagsTest, RegisteringALayerTwiceKeepsTheFirstName)
{
    LogCapture log;
    // Here the number is taken, not the name: the new name is dropped and a message is logged.
    RegisterLayer(4, "Lava");
    EXPECT_TRUE(log.Contains("Default GameObject BitMask for name: Lava already registered"));
    EXPECT_EQ(LayerToName(4), "Water");
    RegisterTag(5, "Camera2");
    EXPECT_TRUE(log.Contains("Default GameObject Tag for name: Camera2 already registered"));
    EXPECT_EQ(GetTagName(5), "MainCamera");
}

TEST(TagManagerFields, LayerFieldNames)
{
    EXPECT_EQ(TagManager::LayerFieldName(0), "Builtin Layer 0");
    // The field names change prefix between 7 and 8, where the user layers begin.
    EXPECT_EQ(TagManager::LayerFieldName(7), "Builtin Layer 7");
    EXPECT_EQ(TagManager::LayerFieldName(8), "User Layer 8");
    EXPECT_EQ(TagManager::LayerFieldName(31), "User Layer 31");
}
