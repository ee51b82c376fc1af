/*
 * Covers three small pieces of the shader library: the table that numbers tag names, the values
 * that hold either a constant or a property id, and the global LOD limit. The tag table and the
 * limit are shared by the whole process, so the tests that change them put them back afterwards.
 */
#include <gtest/gtest.h>

#include "External/zelvik/Library/ShaderLibraryState.h"
#include "External/zelvik/Library/ShaderTags.h"
#include "External/zelvik/Library/ShaderValues.h"

TEST(ShaderTags, CaseInsensitiveIDsKeepTheFirstSpelling)
{
    // Numbering starts at 0 only on an empty table, so whatever earlier tests registered has to go
    // first.
    Zelvik::CleanupShaderTags();
    const int queue = Zelvik::GetShaderTagID("QUEUE");
    EXPECT_EQ(0, queue);
    EXPECT_EQ(queue, Zelvik::GetShaderTagID("Queue"));
    EXPECT_EQ(queue, Zelvik::GetShaderTagID("queue"));
    EXPECT_STREQ("QUEUE", Zelvik::GetShaderTagName(queue));
    EXPECT_EQ(1, Zelvik::GetShaderTagID("Transparent"));
    EXPECT_STREQ("Transparent", Zelvik::GetShaderTagName(1));
    EXPECT_STREQ("<unknown tag>", Zelvik::GetShaderTagName(2));
    EXPECT_STREQ("<unknown tag>", Zelvik::GetShaderTagName(-1));

    Zelvik::CleanupShaderTags();
    EXPECT_STREQ("<unknown tag>", Zelvik::GetShaderTagName(queue));
    EXPECT_EQ(0, Zelvik::GetShaderTagID("LightMode"));
    EXPECT_STREQ("LightMode", Zelvik::GetShaderTagName(0));
    Zelvik::CleanupShaderTags();
}

TEST(ShaderTags, MergingKeepsExistingKeys)
{
    Zelvik::TagMap destination = {{1, 10}, {2, 20}};
    // Key 2 is in both maps: the destination's 20 wins over 99, and only key 3 is new.
    Zelvik::MergeTagsKeepingExisting(destination, {{2, 99}, {3, 30}});
    EXPECT_EQ((Zelvik::TagMap{{1, 10}, {2, 20}, {3, 30}}), destination);
}

TEST(ShaderValues, ConstantsAndPropertiesReplaceEachOtherAsSet)
{
    Zelvik::FloatValue value(0.25f);
    EXPECT_TRUE(value.IsConstant());
    value.SetProperty(7);
    EXPECT_EQ(7, value.id);
    // Setting a property leaves the old constant in place; the id alone decides which one counts.
    EXPECT_EQ(0.25f, value.val);
    value.SetConstant(2.0f);
    EXPECT_EQ(-1, value.id);
    EXPECT_EQ(2.0f, value.val);

    Zelvik::VectorValue vector;
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(0.0f, vector[i].val);
        EXPECT_EQ(-1, vector[i].id);
    }
    EXPECT_EQ(-1, vector.id);
    // A component and the whole vector can name properties at the same time. SetConstant has to
    // reset both levels, or y would still point at property 3.
    vector.y.SetProperty(3);
    vector.SetProperty(9);
    EXPECT_EQ(9, vector.id);
    EXPECT_EQ(3, vector.y.id);
    vector.SetConstant(1, 2, 3, 4);
    EXPECT_EQ(-1, vector.id);
    EXPECT_EQ(-1, vector.y.id);
    EXPECT_EQ(4.0f, vector.w.val);
}

TEST(ShaderLibraryState, GlobalMaximumLODStartsAtTheLargestInt)
{
    EXPECT_EQ(2147483647, Zelvik::GetGlobalMaximumLOD());
    Zelvik::SetGlobalMaximumLOD(300);
    EXPECT_EQ(300, Zelvik::GetGlobalMaximumLOD());
    Zelvik::SetGlobalMaximumLOD(Zelvik::kDefaultGlobalMaximumLOD);
}
