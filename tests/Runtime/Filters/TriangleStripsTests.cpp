/*
 * Checks the building, counting and expanding of triangle strips, and the RankSorter. A strip from
 * BuildSingleStrip is expanded back to a list and both lists are reduced to multisets of canonical
 * triangles, since a strip may reorder triangles and start them at another corner but must keep
 * their winding. Small meshes are also compared index by index.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <vector>

#include "Runtime/Filters/Mesh/RankSorter.h"
#include "Runtime/Filters/Mesh/TriangleStrips.h"

namespace
{
typedef std::vector<uint32_t> Indices;

// StripToTriangleList appends, so the list has to start empty for the result to be the strip's
// triangles alone.
Indices Expand(const Indices& strip)
{
    Indices list;
    StripToTriangleList(strip.data(), strip.size(), list);
    return list;
}

// A triangle as a rotation-independent key that keeps the winding.
std::vector<uint32_t> CanonicalTriangle(uint32_t a, uint32_t b, uint32_t c)
{
    // The smallest index is rotated to the front: (2, 0, 1) gives (0, 1, 2), while the reversed
    // (2, 1, 0) gives (0, 2, 1) and stays distinct. If the smallest index occurs twice no rotation
    // is made, so such a triangle's key depends on its starting corner.
    if (b < a && b < c)
        return {b, c, a};
    if (c < a && c < b)
        return {c, a, b};
    return {a, b, c};
}

// A multiset keeps repeats, so a triangle emitted twice differs from one emitted once. Indices
// left over after the last full triple are ignored.
std::multiset<std::vector<uint32_t>> TriangleSet(const Indices& list)
{
    std::multiset<std::vector<uint32_t>> set;
    for (size_t i = 0; i + 2 < list.size(); i += 3)
        set.insert(CanonicalTriangle(list[i], list[i + 1], list[i + 2]));
    return set;
}

// A width x height grid of quads, two triangles each, all wound one way.
Indices GridTriangles(uint32_t width, uint32_t height)
{
    Indices list;
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
        {
            // A row has width + 1 vertices. At width 9 the first quad has i = 0 and gives (0, 10,
            // 1) and (1, 10, 11).
            const uint32_t i = y * (width + 1) + x;
            list.insert(list.end(), {i, i + width + 1, i + 1, i + 1, i + width + 1, i + width + 2});
        }
    return list;
}
} // namespace

TEST(TriangleStrips, CountsAndExpandsWithTheWindingKept)
{
    struct Case
    {
        Indices strip;
        size_t triangles;
        Indices list;
    };
    // A triangle starting at an odd entry has its first two corners exchanged: in 0, 1, 2, 3 the
    // second one, (1, 2, 3), is listed as (2, 1, 3).
    const Case cases[] = {
        // The degenerate (1, 2, 2) and (2, 2, 3) count for the parity only.
        {{0, 1, 2, 2, 3, 4}, 2, {0, 1, 2, 3, 2, 4}},
        {{0, 1, 2, 3}, 2, {0, 1, 2, 2, 1, 3}},
        {{0, 1}, 0, {}},
        {{}, 0, {}},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.triangles, CountStripTriangles(c.strip.data(), c.strip.size()));
        // The same strip in 16-bit indices must give the same count and the same 32-bit list.
        const std::vector<uint16_t> narrow(c.strip.begin(), c.strip.end());
        EXPECT_EQ(c.triangles, CountStripTriangles(narrow.data(), narrow.size()));
        EXPECT_EQ(c.list, Expand(c.strip));
        Indices fromNarrow = {7, 7, 7};
        StripToTriangleList(narrow.data(), narrow.size(), fromNarrow);
        Indices expected = {7, 7, 7};
        expected.insert(expected.end(), c.list.begin(), c.list.end());
        EXPECT_EQ(expected, fromNarrow) << "appends after what the list holds";
    }
}

TEST(TriangleStrips, TriangleCountFromIndexCount)
{
    EXPECT_EQ(0, TriangleCountFromIndexCount(2, true));
    EXPECT_EQ(0, TriangleCountFromIndexCount(0, true));
    // A strip of n indices has n - 2 triangles, never below zero; a list has n / 3, rounded down.
    EXPECT_EQ(3, TriangleCountFromIndexCount(5, true));
    EXPECT_EQ(1, TriangleCountFromIndexCount(5, false));
    EXPECT_EQ(2, TriangleCountFromIndexCount(6, false));
    // Plain integer division would give -1 here, so negative counts need their own handling.
    EXPECT_EQ(0, TriangleCountFromIndexCount(-5, false));
}

TEST(TriangleStrips, BuildsTheStripsOfSmallMeshes)
{
    struct Case
    {
        const char* what;
        Indices triangles;
        Indices strip;
    };
    // In the third strip (5, 3, 4) starts at entry 6. Even entries keep their winding; with one 5
    // fewer it would start at entry 5 and come out reversed.
    const Case cases[] = {
        // An odd first walk gives (2, 1, 0); swapping entries 1 and 2 restores the winding.
        {"one triangle", {0, 1, 2}, {2, 0, 1}},
        {"two sharing an edge", {0, 1, 2, 2, 1, 3}, {3, 2, 1, 0}},
        // (2, 0, 1) and (5, 3, 4), joined after an odd count: 5 is written twice before its strip.
        {"two unconnected", {0, 1, 2, 3, 4, 5}, {2, 0, 1, 1, 5, 5, 5, 3, 4}},
    };
    for (const Case& c : cases)
    {
        // The 99 must be gone afterwards: a successful build replaces the contents, unlike
        // StripToTriangleList.
        Indices strip = {99};
        ASSERT_EQ(1, BuildSingleStrip(c.triangles.data(), c.triangles.size(), strip)) << c.what;
        EXPECT_EQ(c.strip, strip) << c.what;
        EXPECT_EQ(TriangleSet(c.triangles), TriangleSet(Expand(strip))) << c.what;
    }
}

TEST(TriangleStrips, RefusesWhatItCannotBuildAndLeavesTheListAlone)
{
    // Edge 0-1 belongs to three triangles here, which makes the builder return 0.
    const Indices threeOnOneEdge = {0, 1, 2, 1, 0, 3, 0, 1, 4};
    Indices strip = {5, 6, 7};
    EXPECT_EQ(0, BuildSingleStrip(threeOnOneEdge.data(), threeOnOneEdge.size(), strip));
    EXPECT_EQ((Indices{5, 6, 7}), strip);
    EXPECT_EQ(0, BuildSingleStrip(nullptr, 0, strip));
    EXPECT_EQ((Indices{5, 6, 7}), strip);
}

TEST(TriangleStrips, AGridBecomesOneStripWithEveryTriangleWoundAsGiven)
{
    const Indices grid = GridTriangles(9, 7);
    Indices strip;
    ASSERT_EQ(1, BuildSingleStrip(grid.data(), grid.size(), strip));
    EXPECT_EQ(TriangleSet(grid), TriangleSet(Expand(strip)));
    EXPECT_EQ(grid.size() / 3, CountStripTriangles(strip.data(), strip.size()));
    // Far shorter than the list: shared edges are shared in the strip too.
    EXPECT_LT(strip.size(), grid.size() / 2);
}

TEST(TriangleStrips, DegenerateAndRepeatedTrianglesStillBuildOrFailCleanly)
{
    const Indices inputs[] = {
        {0, 0, 1},
        {0, 0, 0, 1, 2, 3},
        {0, 1, 2, 0, 1, 2},
        {0, 1, 2, 2, 1, 0},
        {5, 5, 5, 5, 5, 5, 5, 5, 5},
    };
    for (const Indices& triangles : inputs)
    {
        Indices strip;
        // Refusing such input is an accepted result; only a strip that was built is checked.
        if (BuildSingleStrip(triangles.data(), triangles.size(), strip) == 0)
            continue;
        // What it builds covers the real triangles it was given.
        Indices real;
        for (size_t i = 0; i < triangles.size(); i += 3)
        {
            const uint32_t a = triangles[i], b = triangles[i + 1], c = triangles[i + 2];
            if (a != b && b != c && a != c)
                real.insert(real.end(), {a, b, c});
        }
        const auto built = TriangleSet(Expand(strip));
        // A triangle given twice must be in the strip once. (0, 1, 2) and (2, 1, 0) have different
        // keys, so each winding is looked for separately.
        for (const auto& triangle : TriangleSet(real))
            EXPECT_EQ(1u, built.count(triangle)) << "a real triangle is in the strip";
    }
}

TEST(RankSorter, SortsStablyOverChainedKeysWithNegativeNumbersFirst)
{
    const std::vector<uint32_t> primary = {2, uint32_t(-1), 2, 0, uint32_t(-5), 0x01000000};
    const std::vector<uint32_t> secondary = {1, 0, 0, 3, 3, 2};
    RankSorter sorter;
    // The less important key is sorted first. The second pass starts from that order and keeps it
    // among equals, so the two entries with primary 2 come out as 2, then 0, by their secondary
    // keys 0 and 1.
    sorter.Sort(secondary.data(), secondary.size(), true).Sort(primary.data(), primary.size(), true);
    const uint32_t* ranks = sorter.GetRanks();
    // By primary (signed), ties by secondary.
    const std::vector<uint32_t> expected = {4, 1, 3, 2, 0, 5};
    EXPECT_EQ(expected, std::vector<uint32_t>(ranks, ranks + 6));

    // Read as unsigned, -5 and -1 are the largest keys and go last. A new sorter is used because
    // ranks carry over from one Sort to the next; the tied entries 0 and 2 now keep their index
    // order.
    RankSorter unsignedSorter;
    unsignedSorter.Sort(primary.data(), primary.size(), false);
    const uint32_t* u = unsignedSorter.GetRanks();
    EXPECT_EQ((std::vector<uint32_t>{3, 0, 2, 5, 4, 1}), std::vector<uint32_t>(u, u + 6));

    // Already ordered keys keep the identity.
    const std::vector<uint32_t> ordered = {1, 1, 2, 300, 70000};
    RankSorter fresh;
    fresh.Sort(ordered.data(), ordered.size(), true);
    EXPECT_EQ((std::vector<uint32_t>{0, 1, 2, 3, 4}), std::vector<uint32_t>(fresh.GetRanks(), fresh.GetRanks() + 5));
}
