// The stored form of an asset bundle's table of contents and its lookups.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Misc/AssetBundle.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Utilities/BaseAllocator.h"
#include "Support/EngineClasses.h"

TEST(AssetBundleContents, TheContainerRoundTripsWithEntriesSharingAPath)
{
    // The class registry is set up before the two bundles are constructed and before anything is
    // written or read.
    EnsureEngineClassRegistry();
    AssetBundle toc(&GetNivexDefaultAllocator(), kCreateObjectDefault);
    AssetInfo a;
    a.preloadIndex = 7;
    a.preloadSize = 9;
    AssetInfo b;
    b.preloadIndex = -1;
    toc.m_Container.insert(std::make_pair(std::string("hero"), a));
    toc.m_Container.insert(std::make_pair(std::string("hero"), b));
    toc.m_Container.insert(std::make_pair(std::string("other"), a));
    std::vector<uint8_t> bytes;
    WriteObjectToMemory(toc, bytes, 0);
    // Name, empty preload table, three entries.
    ASSERT_GE(bytes.size(), 12u);
    // The empty name and the empty preload table each store just a four-byte count of zero, bytes
    // 0 to 7, so byte 8 is the low byte of the container's entry count.
    EXPECT_EQ(3, bytes[8]);

    AssetBundle back(&GetNivexDefaultAllocator(), kCreateObjectDefault);
    ASSERT_TRUE(ReadObjectFromMemory(back, bytes, 0));
    ASSERT_EQ(3u, back.m_Container.size());
    // The stored key is "hero", so the lookup ignores case. Both entries under that path come back
    // in the order they were inserted: a with 7 and 9, then b with -1.
    AssetBundle::Range heroes = back.FindAssetsByPath("HeRo");
    ASSERT_EQ(2, std::distance(heroes.first, heroes.second));
    EXPECT_EQ(7, heroes.first->second.preloadIndex);
    EXPECT_EQ(9, heroes.first->second.preloadSize);
    EXPECT_EQ(-1, std::next(heroes.first)->second.preloadIndex);
    // Nothing in the test sets hide flags, so the 4 comes from the class itself.
    EXPECT_EQ(4, back.GetHideFlags());
}
