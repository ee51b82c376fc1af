#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <iterator>
#include <random>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "Runtime/Utilities/BaseAllocator.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PooledAllocator.h"
#include "Runtime/Utilities/Sanitizers.h"
#include "Runtime/Utilities/ScratchArena.h"
#include "Runtime/Utilities/StlBaseAllocator.h"

#if NIVEX_ADDRESS_SANITIZER
#include <sanitizer/asan_interface.h>
#endif

namespace
{
std::vector<std::string> s_AllocatorMessages;

void CaptureAllocatorMessage(const std::string& message, const std::string&, int logType)
{
    if (logType == kLogTypeError)
        s_AllocatorMessages.push_back(message);
}

// Heap-backed allocator that counts its calls, asks for redirection from a
// size threshold on, and knows exactly which blocks it handed out.
class CountingAllocator : public BaseAllocator
{
public:
    explicit CountingAllocator(size_t redirectFrom = SIZE_MAX) : m_RedirectFrom(redirectFrom) {}
    ~CountingAllocator() override { EXPECT_TRUE(m_Live.empty()) << "blocks not given back"; }

    void* Allocate(size_t size) override
    {
        ++allocateCalls;
        void* block = malloc(size);
        m_Live.insert(block);
        return block;
    }
    void Deallocate(void* pointer) override
    {
        ++deallocateCalls;
        // A block that is not ours would be freed by the wrong owner.
        EXPECT_EQ(1u, m_Live.erase(pointer)) << "freed a block this allocator did not hand out";
        free(pointer);
    }
    bool ShouldRedirect(size_t size) const override { return size >= m_RedirectFrom; }
    bool Owns(const void* pointer) const override { return m_Live.count(const_cast<void*>(pointer)) != 0; }

    int allocateCalls = 0;
    int deallocateCalls = 0;

private:
    size_t m_RedirectFrom;
    std::set<void*> m_Live;
};

TEST(NivexDefaultAllocatorTest, OneHeapInstanceThatOwnsEverything)
{
    NivexDefaultAllocator& allocator = GetNivexDefaultAllocator();
    EXPECT_EQ(&allocator, &GetNivexDefaultAllocator());

    void* block = allocator.Allocate(100);
    ASSERT_NE(nullptr, block);
    EXPECT_TRUE(allocator.Owns(block));
    EXPECT_FALSE(allocator.ShouldRedirect(1u << 30));
    allocator.Deallocate(block);

    const BaseAllocator& base = allocator;
    EXPECT_EQ(0u, base.GetAllocatedMemorySize());
    EXPECT_EQ(0u, base.GetReservedMemorySize());
    EXPECT_EQ(0u, base.GetPeakMemorySize());
    EXPECT_EQ(0u, base.GetAllocationCount());
    EXPECT_EQ(0u, base.GetLargestFreeBlockSize());
}

TEST(TemporaryAllocatorTest, BumpsFourByteAlignedBlocksOutOfTheArena)
{
    ScratchArena arena;
    TemporaryAllocator allocator(&arena);
    EXPECT_FALSE(allocator.ShouldRedirect(1u << 30));

    char* first = static_cast<char*>(allocator.Allocate(5));
    char* second = static_cast<char*>(allocator.Allocate(3));
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(first + 8, second);
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(second) % 4);
    EXPECT_TRUE(allocator.Owns(second));

    // Freeing gives nothing back; only the arena's reset does.
    allocator.Deallocate(second);
    EXPECT_EQ(second + 4, allocator.Allocate(1));
    arena.Reset();
    EXPECT_EQ(first, allocator.Allocate(1));
}

TEST(TemporaryAllocatorTest, WithoutArenaReportsAndReturnsNull)
{
    s_AllocatorMessages.clear();
    SetManagedLogCallback(CaptureAllocatorMessage, false);
    TemporaryAllocator allocator(nullptr);
    EXPECT_EQ(nullptr, allocator.Allocate(16));
    SetManagedLogCallback(nullptr, false);
    EXPECT_EQ(1u, s_AllocatorMessages.size());
}

TEST(StlBaseAllocatorTest, NullAllocatorMeansTheDefaultOne)
{
    EXPECT_EQ(&GetNivexDefaultAllocator(), StlBaseAllocator<char>(nullptr).GetAllocator());
    EXPECT_EQ(&GetNivexDefaultAllocator(), StlBaseAllocator<int>().GetAllocator());
    ObjectString name;
    name = "a name long enough to leave the short-string buffer";
    EXPECT_EQ('a', name[0]);
}

TEST(StlBaseAllocatorTest, AllocationsGoToTheObjectsAllocatorUntilItRedirects)
{
    CountingAllocator owner(64);
    StlBaseAllocator<char> stl(&owner);

    char* small = stl.allocate(16);
    EXPECT_EQ(1, owner.allocateCalls);
    EXPECT_FALSE(stl.IsRedirected());

    char* large = stl.allocate(64);
    EXPECT_EQ(1, owner.allocateCalls);
    EXPECT_TRUE(stl.IsRedirected());
    EXPECT_EQ(&owner, stl.GetAllocator());

    // With the flag set, a small block still comes from the owner.
    char* smallAfter = stl.allocate(8);
    EXPECT_EQ(2, owner.allocateCalls);

    // The redirected block is not the owner's and goes back to the heap; the
    // owner's blocks go back to the owner.
    stl.deallocate(large, 64);
    EXPECT_EQ(0, owner.deallocateCalls);
    stl.deallocate(small, 16);
    stl.deallocate(smallAfter, 8);
    EXPECT_EQ(2, owner.deallocateCalls);
}

TEST(StlBaseAllocatorTest, WithoutTheFlagEveryBlockGoesToTheOwner)
{
    CountingAllocator owner;
    StlBaseAllocator<int> stl(&owner);
    int* block = stl.allocate(4);
    EXPECT_FALSE(stl.IsRedirected());
    stl.deallocate(block, 4);
    EXPECT_EQ(1, owner.deallocateCalls);
}

TEST(StlBaseAllocatorTest, ContainersReturnEachBlockToWhereItCameFrom)
{
    // The counting allocator checks on every free and at its end that it only
    // ever got its own blocks back.
    CountingAllocator owner(256);
    {
        ObjectVector<int> numbers{StlBaseAllocator<int>(&owner)};
        for (int i = 0; i < 200; ++i)
            numbers.push_back(i);
        EXPECT_TRUE(numbers.get_allocator().IsRedirected());
        EXPECT_EQ(199, numbers.back());

        ObjectString text{StlBaseAllocator<char>(&owner)};
        text.assign(40, 'x');
        text.append(300, 'y');
        EXPECT_EQ(340u, text.size());
    }
    EXPECT_GT(owner.allocateCalls, 0);
    EXPECT_EQ(owner.allocateCalls, owner.deallocateCalls);
}

TEST(StlBaseAllocatorTest, MovedContainersCarryTheirAllocator)
{
    CountingAllocator first;
    CountingAllocator second;
    {
        ObjectVector<int> source{StlBaseAllocator<int>(&first)};
        source.assign(10, 7);
        ObjectVector<int> target{StlBaseAllocator<int>(&second)};
        target.assign(3, 1);

        target = std::move(source);
        EXPECT_EQ(&first, target.get_allocator().GetAllocator());
        EXPECT_EQ(1, second.deallocateCalls);

        ObjectVector<int> other{StlBaseAllocator<int>(&second)};
        other.assign(5, 2);
        target.swap(other);
        EXPECT_EQ(&second, target.get_allocator().GetAllocator());
        EXPECT_EQ(&first, other.get_allocator().GetAllocator());
    }
    EXPECT_EQ(first.allocateCalls, first.deallocateCalls);
    EXPECT_EQ(second.allocateCalls, second.deallocateCalls);
}
} // namespace

TEST(PooledAllocatorTest, SmallBlocksComeFromTheirSizeClassAndLargeOnesFromTheHeap)
{
#if NIVEX_ADDRESS_SANITIZER
    GTEST_SKIP() << "under AddressSanitizer every block comes from the heap";
#endif
    PooledAllocator allocator;
    // Sizes on both sides of a class edge and of the largest pooled block.
    const size_t sizes[] = {1, 16, 17, 200, PooledAllocator::kLargestPooledBlock - PooledAllocator::kHeaderBytes,
                            PooledAllocator::kLargestPooledBlock, 100000};
    std::vector<void*> blocks;
    for (size_t size : sizes)
    {
        void* block = allocator.Allocate(size);
        ASSERT_NE(nullptr, block) << size;
        EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(block) % 16) << "blocks keep the heap's alignment, size " << size;
        std::memset(block, 0xAB, size);
        blocks.push_back(block);
    }
    EXPECT_EQ(blocks.size(), allocator.LiveBlockCount());
    // One chunk for each pooled size class used (sizes 1 and 16 share one); none for the heap blocks.
    EXPECT_EQ(4u, allocator.PoolChunkCount());

    // A freed pooled block is the next one of its class handed out.
    allocator.Deallocate(blocks[3]);
    EXPECT_EQ(blocks[3], allocator.Allocate(199));
    for (void* block : blocks)
        allocator.Deallocate(block);
    allocator.Deallocate(nullptr);
    EXPECT_EQ(0u, allocator.LiveBlockCount());
}

TEST(PooledAllocatorTest, ObjectContainersTakeTheirBlocksFromIt)
{
    PooledAllocator allocator;
    {
        std::vector<int, StlBaseAllocator<int>> values{StlBaseAllocator<int>(&allocator)};
        for (int i = 0; i < 1000; ++i)
            values.push_back(i);
        EXPECT_EQ(1u, allocator.LiveBlockCount());
        EXPECT_EQ(999, values.back());
    }
    EXPECT_EQ(0u, allocator.LiveBlockCount());
}

// A level's worth of blocks over many chunks, of two sizes, freed in a
// scrambled order: each pool hands them all out again lowest first.
TEST(PooledAllocatorTest, BulkFreeScopeSortsALevelOfBlocksAcrossChunks)
{
#if NIVEX_ADDRESS_SANITIZER
    GTEST_SKIP() << "under AddressSanitizer every block is freed at once";
#endif
    PooledAllocator allocator;
    std::vector<void*> small;
    std::vector<void*> large;
    for (int i = 0; i < 20000; ++i)
    {
        small.push_back(allocator.Allocate(40));
        if (i % 4 == 0)
            large.push_back(allocator.Allocate(300));
    }
    ASSERT_GT(allocator.PoolChunkCount(), 20u);
    std::vector<void*> scrambled(small);
    scrambled.insert(scrambled.end(), large.begin(), large.end());
    std::mt19937 random(7);
    std::shuffle(scrambled.begin(), scrambled.end(), random);
    {
        PooledAllocator::BulkFreeScope scope(allocator);
        for (void* block : scrambled)
            allocator.Deallocate(block);
    }
    EXPECT_EQ(0u, allocator.LiveBlockCount());

    std::sort(small.begin(), small.end(), std::less<void*>());
    std::sort(large.begin(), large.end(), std::less<void*>());
    for (void* expected : small)
        ASSERT_EQ(expected, allocator.Allocate(40));
    for (void* expected : large)
        ASSERT_EQ(expected, allocator.Allocate(300));
    for (void* block : scrambled)
        allocator.Deallocate(block);
    EXPECT_EQ(0u, allocator.LiveBlockCount());
}

TEST(PooledAllocatorTest, BulkFreeScopeGivesItsThreadsBlocksBackTogetherInAddressOrder)
{
#if NIVEX_ADDRESS_SANITIZER
    GTEST_SKIP() << "under AddressSanitizer every block is freed at once";
#endif
    PooledAllocator allocator;
    // A fresh pool hands its blocks out in address order.
    void* blocks[5];
    for (void*& block : blocks)
        block = allocator.Allocate(40);
    ASSERT_TRUE(std::is_sorted(std::begin(blocks), std::end(blocks), std::less<void*>()));
    void* large = allocator.Allocate(5000);
    void* other = allocator.Allocate(100);
    void* fresh = nullptr;
    {
        PooledAllocator::BulkFreeScope outer(allocator);
        {
            // A scope inside another leaves its frees to the outer one.
            PooledAllocator::BulkFreeScope inner(allocator);
            allocator.Deallocate(blocks[3]);
            allocator.Deallocate(blocks[0]);
        }
        allocator.Deallocate(blocks[4]);
        allocator.Deallocate(other);
        allocator.Deallocate(blocks[1]);
        allocator.Deallocate(large);
        EXPECT_EQ(7u, allocator.LiveBlockCount());
        // A block freed inside the scope is not handed out again before it closes.
        fresh = allocator.Allocate(40);
        for (void* block : blocks)
            EXPECT_NE(block, fresh);
        // Another thread's frees go back at once.
        std::thread([&allocator, fresh] { allocator.Deallocate(fresh); }).join();
        EXPECT_EQ(7u, allocator.LiveBlockCount());
    }
    EXPECT_EQ(1u, allocator.LiveBlockCount());
    // Each pool hands the scope's blocks out lowest first, whatever order
    // they were freed in, and then the blocks freed before.
    EXPECT_EQ(blocks[0], allocator.Allocate(40));
    EXPECT_EQ(blocks[1], allocator.Allocate(40));
    EXPECT_EQ(blocks[3], allocator.Allocate(40));
    EXPECT_EQ(blocks[4], allocator.Allocate(40));
    EXPECT_EQ(fresh, allocator.Allocate(40));
    EXPECT_EQ(other, allocator.Allocate(100));
    for (void* block : {blocks[0], blocks[1], blocks[2], blocks[3], blocks[4], fresh, other})
        allocator.Deallocate(block);
    EXPECT_EQ(0u, allocator.LiveBlockCount());
}

#if NIVEX_ADDRESS_SANITIZER
// The sanitizer sees each loaded object's block as a heap block of its own:
// the byte after a live block and a freed block (also one freed inside a
// level's bulk free) are poisoned, so a read there is reported. Only the
// shadow memory is asked; no stale read runs.
TEST(PooledAllocatorTest, UnderAddressSanitizerFreedBlocksAndTheirEndsArePoisoned)
{
    PooledAllocator allocator;
    uint8_t* live = static_cast<uint8_t*>(allocator.Allocate(40));
    uint8_t* freed = static_cast<uint8_t*>(allocator.Allocate(40));
    uint8_t* freedInScope = static_cast<uint8_t*>(allocator.Allocate(40));
    EXPECT_FALSE(__asan_address_is_poisoned(live + 39));
    EXPECT_TRUE(__asan_address_is_poisoned(live + 40));
    allocator.Deallocate(freed);
    EXPECT_TRUE(__asan_address_is_poisoned(freed));
    {
        PooledAllocator::BulkFreeScope scope(allocator);
        allocator.Deallocate(freedInScope);
        EXPECT_TRUE(__asan_address_is_poisoned(freedInScope));
    }
    allocator.Deallocate(live);
    EXPECT_EQ(0u, allocator.LiveBlockCount());
}
#endif
