/*
 * Checks a doubly linked list whose links are nodes inside the listed items, so adding an item
 * links its node in place and the list does not own the item. The tests change a list and compare
 * `Contents`, which walks the ring both ways and checks its links, with the expected values. A
 * node is in one list at a time, and it leaves that list when it is put into another, when the
 * list is cleared or destroyed, or when the node itself is destroyed.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Runtime/Utilities/IntrusiveList.h"

namespace
{
struct Item
{
    explicit Item(int v) : value(v) {}
    int value;
    IntrusiveListNode node;
};

// Steps back from the node to the Item around it. This holds only for a node that is an Item's
// member, so the list's head must never be passed in.
Item& ItemOf(IntrusiveListNode& node)
{
    return *reinterpret_cast<Item*>(reinterpret_cast<char*>(&node) - offsetof(Item, node));
}

// Walks the list both ways, checking every link, and returns the values in
// order. A broken link fails the test instead of looping.
std::vector<int> Contents(IntrusiveList& list)
{
    std::vector<int> forward;
    // end() stands on the list's own head node, which closes the ring: an empty list is a head
    // linked to itself.
    IntrusiveListNode* head = list.end().GetNode();
    IntrusiveListNode* node = head->GetNext();
    for (size_t steps = 0; node != head; ++steps)
    {
        // The function returns a value, so a fatal ASSERT cannot be used here. The check below
        // does the stopping.
        EXPECT_LT(steps, 1000u) << "list does not close";
        if (steps >= 1000u || node == nullptr)
            return forward;
        EXPECT_EQ(node, node->GetNext()->GetPrev());
        forward.push_back(ItemOf(*node).value);
        node = node->GetNext();
    }
    EXPECT_EQ(head, head->GetPrev()->GetNext());
    EXPECT_EQ(forward.size(), list.Size());
    EXPECT_EQ(forward.empty(), list.IsEmpty());

    std::vector<int> backward;
    // The bound allows one value more than the forward walk found. A backward ring that does not
    // close therefore ends up longer, and the comparison below fails.
    for (IntrusiveListNode* n = head->GetPrev(); n != head && backward.size() <= forward.size();
         n = n->GetPrev())
        backward.insert(backward.begin(), ItemOf(*n).value);
    EXPECT_EQ(forward, backward);
    return forward;
}

typedef std::vector<int> Values;

class IntrusiveListTest : public ::testing::Test
{
protected:
    IntrusiveListTest()
    {
        // The item at index i holds the value i, so the expected lists can be read as indexes.
        for (int i = 0; i < 6; ++i)
            m_Items.emplace_back(new Item(i));
    }

    // Lists live in the test bodies, so they are gone before the items.
    std::vector<std::unique_ptr<Item>> m_Items;
    Item& item(int i) { return *m_Items[i]; }
};

TEST_F(IntrusiveListTest, PushBackAppendsAndMovesListedNodesToTheEnd)
{
    IntrusiveList list;
    EXPECT_EQ(Values(), Contents(list));
    for (int i = 0; i < 4; ++i)
        list.PushBack(item(i).node);
    EXPECT_EQ(Values({0, 1, 2, 3}), Contents(list));

    // The node is already listed, so it moves to the end and is not listed twice. Doing the same
    // to the last node changes nothing.
    list.PushBack(item(1).node);
    EXPECT_EQ(Values({0, 2, 3, 1}), Contents(list));
    list.PushBack(item(1).node);
    EXPECT_EQ(Values({0, 2, 3, 1}), Contents(list));

    IntrusiveList other;
    // Pushing a node into another list takes it out of the first without a separate removal.
    other.PushBack(item(0).node);
    EXPECT_EQ(Values({2, 3, 1}), Contents(list));
    EXPECT_EQ(Values({0}), Contents(other));
}

TEST_F(IntrusiveListTest, InsertBeforePlacesTheNodeAndIgnoresItself)
{
    IntrusiveList list;
    list.PushBack(item(0).node);
    list.PushBack(item(1).node);
    list.InsertBefore(item(1).node, item(2).node);
    EXPECT_EQ(Values({0, 2, 1}), Contents(list));

    // Inserting a node before itself must leave it in place. Unlinking it first would lose the
    // position it is to go to.
    list.InsertBefore(item(2).node, item(2).node);
    EXPECT_EQ(Values({0, 2, 1}), Contents(list));

    list.InsertBefore(item(0).node, item(1).node);
    EXPECT_EQ(Values({1, 0, 2}), Contents(list));

    // Inserting before end() appends, and inserting before begin() puts the node first.
    list.InsertBefore(list.end(), item(3).node);
    list.InsertBefore(list.begin(), item(4).node);
    EXPECT_EQ(Values({4, 1, 0, 2, 3}), Contents(list));
}

TEST_F(IntrusiveListTest, RemoveUnlinksOnceAndIsHarmlessAfterwards)
{
    IntrusiveList list;
    for (int i = 0; i < 3; ++i)
        list.PushBack(item(i).node);
    EXPECT_TRUE(item(1).node.IsInList());

    item(1).node.RemoveFromList();
    EXPECT_FALSE(item(1).node.IsInList());
    EXPECT_EQ(nullptr, item(1).node.GetNext());
    EXPECT_EQ(nullptr, item(1).node.GetPrev());
    // Neither a second removal nor the removal of a node that was never listed may disturb the
    // others.
    item(1).node.RemoveFromList();
    item(5).node.RemoveFromList();
    EXPECT_EQ(Values({0, 2}), Contents(list));

    item(0).node.RemoveFromList();
    item(2).node.RemoveFromList();
    EXPECT_EQ(Values(), Contents(list));
}

TEST_F(IntrusiveListTest, RemovingWhileIteratingWorksWithTheNextTakenFirst)
{
    IntrusiveList list;
    for (int i = 0; i < 6; ++i)
        list.PushBack(item(i).node);
    for (IntrusiveList::iterator it = list.begin(); it != list.end();)
    {
        IntrusiveListNode& node = *it;
        // Removing a node sets its links to null, so the iterator has to move on before that.
        ++it;
        if (ItemOf(node).value % 2 == 0)
            node.RemoveFromList();
    }
    EXPECT_EQ(Values({1, 3, 5}), Contents(list));
}

struct SwapCase
{
    int firstCount;
    int secondCount;
};

TEST_F(IntrusiveListTest, SwapExchangesContentsAndKeepsBothHeadsValid)
{
    // The two counts may add up to five at most: the lists share items 0 to 4, and item 5 is kept
    // for the push after the swap. The pairs with a zero matter because an empty list's head links
    // to itself and cannot just trade pointers.
    const SwapCase cases[] = {{0, 1}, {1, 0}, {0, 0}, {1, 1}, {2, 3}, {3, 0}};
    for (const SwapCase& c : cases)
    {
        IntrusiveList a;
        IntrusiveList b;
        Values expectA;
        Values expectB;
        for (int i = 0; i < c.firstCount; ++i)
        {
            a.PushBack(item(i).node);
            // What goes into a is expected in b, and the other way round. For {2, 3}, a ends with
            // 2, 3, 4 and b with 0, 1.
            expectB.push_back(i);
        }
        for (int i = 0; i < c.secondCount; ++i)
        {
            b.PushBack(item(c.firstCount + i).node);
            expectA.push_back(c.firstCount + i);
        }
        a.Swap(b);
        EXPECT_EQ(expectA, Contents(a)) << c.firstCount << "/" << c.secondCount;
        EXPECT_EQ(expectB, Contents(b)) << c.firstCount << "/" << c.secondCount;

        // Both heads must take new nodes after the swap.
        a.PushBack(item(5).node);
        expectA.push_back(5);
        EXPECT_EQ(expectA, Contents(a)) << c.firstCount << "/" << c.secondCount;
        a.Clear();
        b.Clear();
    }

    IntrusiveList self;
    self.PushBack(item(0).node);
    self.Swap(self);
    EXPECT_EQ(Values({0}), Contents(self));
}

TEST_F(IntrusiveListTest, AppendMovesEverythingInOrder)
{
    IntrusiveList list;
    IntrusiveList other;
    list.PushBack(item(0).node);
    for (int i = 1; i < 4; ++i)
        other.PushBack(item(i).node);

    list.Append(other);
    EXPECT_EQ(Values({0, 1, 2, 3}), Contents(list));
    EXPECT_EQ(Values(), Contents(other));

    // Appending an empty list, or a list to itself, changes nothing.
    list.Append(other);
    list.Append(list);
    EXPECT_EQ(Values({0, 1, 2, 3}), Contents(list));

    other.Append(list);
    EXPECT_EQ(Values({0, 1, 2, 3}), Contents(other));
    EXPECT_EQ(Values(), Contents(list));
}

TEST_F(IntrusiveListTest, ClearAndDestructionUnlinkEveryNode)
{
    IntrusiveList list;
    for (int i = 0; i < 3; ++i)
        list.PushBack(item(i).node);
    list.Clear();
    EXPECT_EQ(Values(), Contents(list));
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(item(i).node.IsInList());

    {
        IntrusiveList shortLived;
        shortLived.PushBack(item(0).node);
    }
    EXPECT_FALSE(item(0).node.IsInList());

    // A member destroyed while listed leaves the list intact.
    list.PushBack(item(1).node);
    {
        // Declared after the list and destroyed before it. Its node has to unlink itself, joining
        // 1 and 2 again.
        Item temporary(9);
        list.PushBack(temporary.node);
        list.PushBack(item(2).node);
        EXPECT_EQ(Values({1, 9, 2}), Contents(list));
    }
    EXPECT_EQ(Values({1, 2}), Contents(list));
}

TEST_F(IntrusiveListTest, TypedListYieldsItsMembers)
{
    IntrusiveLinkedList<Item, &Item::node> list;
    EXPECT_EQ(nullptr, list.GetFirst());
    list.PushBack(item(2));
    list.PushBack(item(0));
    list.InsertBefore(item(0), item(4));

    Values seen;
    for (Item& member : list)
        seen.push_back(member.value);
    EXPECT_EQ(Values({2, 4, 0}), seen);
    EXPECT_EQ(&item(2), list.GetFirst());
    EXPECT_EQ(&item(0), list.GetLast());
    EXPECT_EQ(&item(4), list.GetNext(item(2)));
    EXPECT_EQ(nullptr, list.GetNext(item(0)));
    // Item 5 is not in the list and gets the same null answer as the last member.
    EXPECT_EQ(nullptr, list.GetNext(item(5)));

    list.Remove(item(4));
    EXPECT_EQ(2u, list.Size());
}
} // namespace
