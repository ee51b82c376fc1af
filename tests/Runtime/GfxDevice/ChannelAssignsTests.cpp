/*
 * Tests a set that maps vertex target slots to the shader channels feeding them. Bind stores a
 * pair and marks it in a target bit map and a source bit map; Unbind and MergeFrom edit that
 * state. A direct flag tells whether the pairs are the standard ones, but it is stored, not
 * computed on reading, so some orders of calls leave it behind until RecalculateIsDirect.
 */
#include <gtest/gtest.h>

#include "Runtime/GfxDevice/ChannelAssigns.h"

TEST(ChannelAssigns, FreshSetIsDirectAndEmpty)
{
    ChannelAssigns set;
    EXPECT_TRUE(set.IsDirectlyWired());
    EXPECT_EQ(0u, set.GetTargetMap());
    EXPECT_EQ(0u, set.GetSourceMap());
    for (int target = 0; target < kVertexCompCount; ++target)
        EXPECT_EQ(-1, set.GetSourceForTarget(target));
}

TEST(ChannelAssigns, DirectFlagFollowsTheStandardPairs)
{
    struct Case
    {
        int source;
        int target;
        bool direct;
    };
    // The numbered rows marked direct pair channels 3, 4 and 5 with slots 5, 6 and 7, the channel
    // plus two. One slot off, as with texture channel 0 on slot 6, makes the set indirect.
    const Case cases[] = {
        {kShaderChannelVertex, kVertexCompVertex, true},
        {kShaderChannelNormal, kVertexCompNormal, true},
        {kShaderChannelColor, kVertexCompColor, true},
        {kShaderChannelTexCoord0, 5, true},
        {kShaderChannelTexCoord0, 6, false},
        {kShaderChannelTexCoord1, 6, true},
        {kShaderChannelTangent, 7, true},
        {kShaderChannelTangent, 16, false},
        {kShaderChannelVertex, kVertexCompNormal, false},
        {kShaderChannelTexCoord0, kVertexCompTexCoord, false},
    };
    for (const Case& c : cases)
    {
        ChannelAssigns set;
        set.Bind(c.source, c.target);
        EXPECT_EQ(c.direct, set.IsDirectlyWired()) << c.source << " to " << c.target;
        EXPECT_EQ(c.direct, ChannelAssigns::IsStandardBinding(c.source, c.target));
        EXPECT_EQ(1u << c.target, set.GetTargetMap());
        EXPECT_EQ(1u << c.source, set.GetSourceMap());
        EXPECT_EQ(c.source, set.GetSourceForTarget(c.target));
    }
}

TEST(ChannelAssigns, UnbindRecalculatesDirectAndKeepsSourceBits)
{
    ChannelAssigns set;
    set.Bind(kShaderChannelTexCoord0, 5);
    set.Bind(kShaderChannelTexCoord0, 6);
    EXPECT_FALSE(set.IsDirectlyWired());
    // Slot 6 held the one non-standard pair, so removing it must recompute the flag from the pair
    // that is left.
    set.Unbind(6);
    EXPECT_TRUE(set.IsDirectlyWired());
    EXPECT_EQ(1u << 5, set.GetTargetMap());
    EXPECT_EQ(-1, set.GetSourceForTarget(6));

    ChannelAssigns normal;
    normal.Bind(kShaderChannelNormal, kVertexCompNormal);
    normal.Unbind(kVertexCompNormal);
    EXPECT_EQ(0u, normal.GetTargetMap());
    // Bit 1 stays set with no target left, so the source map may name channels that nothing uses.
    EXPECT_EQ(1u << 1, normal.GetSourceMap());

    // A non-standard pair bound over a standard one stays indirect until recalculated.
    ChannelAssigns rebound;
    rebound.Bind(kShaderChannelVertex, kVertexCompNormal);
    // The standard channel replaces the other one in the same slot. Bind does not raise the flag
    // again by itself, so a caller who overwrites pairs has to recalculate.
    rebound.Bind(kShaderChannelNormal, kVertexCompNormal);
    EXPECT_FALSE(rebound.IsDirectlyWired());
    rebound.RecalculateIsDirect();
    EXPECT_TRUE(rebound.IsDirectlyWired());

    // Targets outside the 29 slots are ignored.
    ChannelAssigns outside;
    outside.Bind(kShaderChannelVertex, kVertexCompCount);
    outside.Bind(kShaderChannelVertex, -1);
    // Shifting a 32-bit value by 40, or by -1 as above, is undefined in C++, so the range check
    // has to come before the maps are touched.
    outside.Unbind(40);
    EXPECT_EQ(ChannelAssigns(), outside);
}

TEST(ChannelAssigns, MergeBindsEveryTargetOfTheOther)
{
    ChannelAssigns other;
    other.Bind(GetShaderChannelFromName("VERTEX"), 1);
    other.Bind(GetShaderChannelFromName("TEXCOORD"), 5);
    ChannelAssigns merged;
    merged.MergeFrom(other);
    EXPECT_EQ((1u << 1) | (1u << 5), merged.GetTargetMap());
    EXPECT_EQ((1u << 0) | (1u << 3), merged.GetSourceMap());
    EXPECT_TRUE(merged.IsDirectlyWired());
    EXPECT_EQ(other, merged);

    ChannelAssigns indirect;
    indirect.Bind(kShaderChannelColor, 13);
    merged.MergeFrom(indirect);
    EXPECT_FALSE(merged.IsDirectlyWired());
    EXPECT_EQ(kShaderChannelColor, merged.GetSourceForTarget(13));
}

TEST(ChannelAssigns, ChannelNamesInAnyLetterCase)
{
    struct Case
    {
        const char* name;
        int channel;
    };
    // Matching ignores case but needs the whole name: a prefix and a longer word give -1, and so
    // does TexCoord0, because channel 3 answers to the name without a digit.
    const Case cases[] = {
        {"Normal", 1}, {"NORMAL", 1},    {"normal", 1},   {"nOrMaL", 1},    {"Vertex", 0},
        {"color", 2},  {"texcoord", 3},  {"TexCoord1", 4}, {"tangent", 5},  {"TexCoord0", -1},
        {"", -1},      {"NORMALS", -1},  {"norm", -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.channel, GetShaderChannelFromName(c.name)) << c.name;
    EXPECT_EQ(-1, GetShaderChannelFromName(nullptr));
}
