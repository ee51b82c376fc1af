/*
 * Checks the two-way mapping between instance IDs and pairs of file index and local ID. New keys
 * get the next even ID above the highest one so far, and removed IDs are not handed out again.
 * While a scene block is open, local IDs of its file are turned into instance IDs by arithmetic
 * with no stored entry; other keys go through the maps, and after closing the block its range
 * stays used up. The exact numbers depend on call order, so an added call shifts the later
 * expectations.
 */
#include <gtest/gtest.h>

#include <climits>

#include "Runtime/Serialize/Remapper.h"
#include "Support/LogCapture.h"

namespace
{
SerializedObjectKey Key(int file, int local)
{
    return SerializedObjectKey(file, local);
}

void ExpectKey(const Remapper& remapper, int id, int file, int local)
{
    SerializedObjectKey key;
    ASSERT_TRUE(remapper.InstanceIDToKey(id, key)) << "id " << id;
    EXPECT_EQ(file, key.serializedFileIndex);
    EXPECT_EQ(local, key.localIdentifierInFile);
}

// The key starts at (7, 7) so that the check also proves a failed lookup overwrites it with file
// -1 and local ID 0.
void ExpectNoKey(const Remapper& remapper, int id)
{
    SerializedObjectKey key(7, 7);
    EXPECT_FALSE(remapper.InstanceIDToKey(id, key)) << "id " << id;
    EXPECT_EQ(-1, key.serializedFileIndex);
    EXPECT_EQ(0, key.localIdentifierInFile);
}
} // namespace

TEST(Remapper, HandsOutEvenIDsOncePerKeyAndMapsThemBack)
{
    Remapper remapper;
    EXPECT_EQ(2, remapper.GetOrCreateInstanceID(Key(0, 5)));
    EXPECT_EQ(4, remapper.GetOrCreateInstanceID(Key(0, 1)));
    EXPECT_EQ(6, remapper.GetOrCreateInstanceID(Key(1, 5)));
    EXPECT_EQ(2, remapper.GetOrCreateInstanceID(Key(0, 5)));
    EXPECT_EQ(6, remapper.GetOrCreateInstanceID(Key(1, 5)));
    EXPECT_EQ(6, remapper.GetHighestInstanceID());
    EXPECT_EQ(3u, remapper.GetMappedCount());

    ExpectKey(remapper, 2, 0, 5);
    ExpectKey(remapper, 4, 0, 1);
    ExpectKey(remapper, 6, 1, 5);
    ExpectNoKey(remapper, 8);
    ExpectNoKey(remapper, 0);
    ExpectNoKey(remapper, -12);
}

TEST(Remapper, ManyKeysStayDistinctAcrossPoolChunks)
{
    // Enough nodes to need several pool chunks; every ID must survive intact.
    Remapper remapper;
    const int count = 5000;
    // Key i gets ID 2 + 2 * i: i = 4 is file 1, local ID 4, ID 10.
    for (int i = 0; i < count; ++i)
        ASSERT_EQ(2 + 2 * i, remapper.GetOrCreateInstanceID(Key(i % 3, i)));
    for (int i = 0; i < count; i += 97)
        ExpectKey(remapper, 2 + 2 * i, i % 3, i);
    for (int i = 0; i < count; i += 2)
        remapper.Remove(2 + 2 * i);
    // The loop removed the 2500 even values of i, half of the 5000. The next new ID is 2 + 2 *
    // 5000 = 10002, and key (1, 1), from the odd i = 1, still has ID 4.
    EXPECT_EQ(size_t(count / 2), remapper.GetMappedCount());
    // Removed keys get fresh IDs; remaining ones keep theirs.
    EXPECT_EQ(2 + 2 * count, remapper.GetOrCreateInstanceID(Key(0, 0)));
    EXPECT_EQ(4, remapper.GetOrCreateInstanceID(Key(1, 1)));
}

TEST(Remapper, SceneBlockMapsArithmeticallyWithoutEntries)
{
    Remapper remapper;
    ASSERT_EQ(2, remapper.GetOrCreateInstanceID(Key(0, 1)));
    ASSERT_EQ(4, remapper.GetOrCreateInstanceID(Key(0, 2)));

    // Highest 4, largest local ID 10: block [6, 26].
    ASSERT_TRUE(remapper.OpenSceneBlock(3, 10));
    EXPECT_EQ(6, remapper.GetSceneBlockStart());
    EXPECT_EQ(26, remapper.GetSceneBlockEnd());
    EXPECT_EQ(26, remapper.GetHighestInstanceID());
    EXPECT_EQ(6, remapper.GetOrCreateInstanceID(Key(3, 0)));
    EXPECT_EQ(8, remapper.GetOrCreateInstanceID(Key(3, 1)));
    EXPECT_EQ(26, remapper.GetOrCreateInstanceID(Key(3, 10)));
    EXPECT_EQ(2u, remapper.GetMappedCount());
    // Worked back from the block start: (14 - 6) / 2 = 4.
    ExpectKey(remapper, 14, 3, 4);
    EXPECT_TRUE(remapper.IsInSceneBlock(14));

    // Other files still go through the maps, and IDs outside the block are
    // looked up there.
    EXPECT_EQ(28, remapper.GetOrCreateInstanceID(Key(1, 4)));
    ExpectKey(remapper, 28, 1, 4);
    ExpectKey(remapper, 2, 0, 1);
    EXPECT_FALSE(remapper.IsInSceneBlock(28));

    remapper.CloseSceneBlock();
    EXPECT_FALSE(remapper.IsSceneBlockActive());
    ExpectNoKey(remapper, 14);
    ExpectNoKey(remapper, 6);
    // The same key was ID 14 while the block was open. With it closed the key needs a map entry,
    // and the next even ID after 28 is 30.
    EXPECT_EQ(30, remapper.GetOrCreateInstanceID(Key(3, 4)));
}

TEST(Remapper, SceneBlockLocalIDsOutsideTheBlockTakeTheMaps)
{
    // A reference past the largest local ID read (or a negative local ID from a
    // damaged file) must not land on IDs that belong to other objects.
    Remapper remapper;
    ASSERT_TRUE(remapper.OpenSceneBlock(0, 3)); // [2, 8]
    // Local ID 4 would fall on 10, just past the block's end at 2 + 2 * 3 = 8. It gets 10 all the
    // same, but as a map entry, which is why -1 gets 12.
    int beyond = remapper.GetOrCreateInstanceID(Key(0, 4));
    int negative = remapper.GetOrCreateInstanceID(Key(0, -1));
    EXPECT_EQ(10, beyond);
    EXPECT_EQ(12, negative);
    ExpectKey(remapper, 10, 0, 4);
    ExpectKey(remapper, 12, 0, -1);
    remapper.CloseSceneBlock();
    EXPECT_EQ(14, remapper.GetOrCreateInstanceID(Key(5, 0)));
}

TEST(Remapper, SceneBlockOfEmptyOrNegativeLargestTakesOneID)
{
    Remapper remapper;
    // A largest local ID below 0 counts as 0, so the block is the single ID 2.
    ASSERT_TRUE(remapper.OpenSceneBlock(0, -5));
    EXPECT_EQ(2, remapper.GetSceneBlockStart());
    EXPECT_EQ(2, remapper.GetSceneBlockEnd());
    remapper.CloseSceneBlock();
    EXPECT_EQ(4, remapper.GetOrCreateInstanceID(Key(0, 0)));
}

TEST(Remapper, SceneBlockBeyondThePositiveRangeIsRefused)
{
    LogCapture log;
    Remapper remapper;
    remapper.RaiseHighestInstanceID(10000);
    // Twice INT_MAX on top of 10002 does not fit an int. The refusal must leave the highest ID
    // alone, so the next key still gets 10002.
    EXPECT_FALSE(remapper.OpenSceneBlock(0, INT_MAX));
    EXPECT_FALSE(remapper.IsSceneBlockActive());
    EXPECT_EQ(10000, remapper.GetHighestInstanceID());
    EXPECT_EQ(1u, log.Entries().size());
    EXPECT_EQ(10002, remapper.GetOrCreateInstanceID(Key(0, 0)));
}

TEST(Remapper, RaiseNeverLowersTheHighestID)
{
    Remapper remapper;
    remapper.GetOrCreateInstanceID(Key(0, 1));
    remapper.RaiseHighestInstanceID(10000);
    EXPECT_EQ(10000, remapper.GetHighestInstanceID());
    EXPECT_EQ(10002, remapper.GetOrCreateInstanceID(Key(0, 2)));
    ExpectKey(remapper, 2, 0, 1);

    Remapper high;
    ASSERT_TRUE(high.OpenSceneBlock(0, 6000)); // highest 12002
    high.CloseSceneBlock();
    high.RaiseHighestInstanceID(10000);
    EXPECT_EQ(12002, high.GetHighestInstanceID());
}

TEST(Remapper, RemoveAndRemoveFileForgetExactlyTheirEntries)
{
    Remapper remapper;
    for (int local = 1; local <= 3; ++local)
    {
        remapper.GetOrCreateInstanceID(Key(0, local)); // 2, 6, 10
        remapper.GetOrCreateInstanceID(Key(1, local)); // 4, 8, 12
    }
    remapper.GetOrCreateInstanceID(Key(1, INT_MIN)); // 14
    remapper.GetOrCreateInstanceID(Key(1, INT_MAX)); // 16

    remapper.Remove(6);
    remapper.Remove(6);
    remapper.Remove(999); // never handed out
    ExpectNoKey(remapper, 6);

    std::vector<int> removed;
    remapper.RemoveFile(1, removed);
    // The IDs come out by ascending local ID and not by instance ID: INT_MIN has 14, then 1 to 3
    // have 4, 8 and 12, and INT_MAX has 16. The two extremes check that the whole local ID range
    // of a file is covered.
    EXPECT_EQ((std::vector<int>{14, 4, 8, 12, 16}), removed);
    for (int id : removed)
        ExpectNoKey(remapper, id);
    ExpectKey(remapper, 2, 0, 1);
    ExpectKey(remapper, 10, 0, 3);
    EXPECT_EQ(2u, remapper.GetMappedCount());

    std::vector<int> none;
    remapper.RemoveFile(5, none);
    remapper.RemoveFile(1, none);
    EXPECT_TRUE(none.empty());
}
