// The intrusive list primitives and the element pool behind the tree list's items.
#include "kvgui/Controls/KVTreeElementPool.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Turns the list into the indexes of its nodes, front to back. The walk ends at the tail sentinel,
// whose next is null. The pointer difference is valid because the linked nodes are elements of the
// vector.
std::vector<int> Values(KVListHeader& list, const std::vector<KVListNode>& nodes)
{
    std::vector<int> out;
    for (KVListNode* n = list.head; n->next; n = n->next)
        out.push_back(static_cast<int>(n - nodes.data()));
    return out;
}

TEST(TreeListPrimitives, PushInsertPopAndUnlinkKeepOrderAndCounts)
{
    // Sized once and never grown: the list links these elements by address, so a reallocation
    // would leave it pointing at freed memory.
    std::vector<KVListNode> nodes(5);
    KVListHeader list;
    InitList(&list);
    EXPECT_TRUE(list.Empty());
    EXPECT_EQ(PopHead(&list), nullptr);
    EXPECT_EQ(list.count, 0);

    // The list grows as 1, then 0 1, then 0 1 2, then 3 0 1 2, and last 3 0 4 1 2.
    PushTail(&list, &nodes[1]);
    PushHead(&list, &nodes[0]);
    InsertAfter(&list, &nodes[2], list.TailSentinel()); // the tail sentinel appends
    InsertAfter(&list, &nodes[3], nullptr); // null prepends
    InsertAfter(&list, &nodes[4], &nodes[0]);
    EXPECT_EQ(Values(list, nodes), (std::vector<int>{3, 0, 4, 1, 2}));
    EXPECT_EQ(list.count, 5);

    // The sentinel tests that sibling navigation relies on.
    EXPECT_EQ(nodes[2].next->next, nullptr);
    EXPECT_EQ(nodes[3].prev->prev, nullptr);

    // The counter is passed in, so the header's count drops from 5 to 4 here and to 3 with the pop
    // below.
    Unlink(&nodes[4], &list.count);
    EXPECT_EQ(PopHead(&list), &nodes[3]);
    EXPECT_EQ(Values(list, nodes), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(list.count, 3);

    int32_t other = 7;
    PushTail(&list, &nodes[4], &other);
    EXPECT_EQ(other, 8);
    EXPECT_EQ(list.count, 3) << "a given counter replaces the header's";
}

TEST(TreeListPool, GrowsByWholePoolsAndReleasesThemWhenTheLastElementGoes)
{
    listmanager pool;
    EXPECT_EQ(pool.PoolCount(), 0);
    std::vector<TreeElement*> made;
    made.push_back(pool.CreateTreeElement(1));
    ASSERT_NE(made[0], nullptr);
    EXPECT_EQ(pool.PoolCount(), 1);
    // A pool holds 1024 elements and one is in use.
    EXPECT_EQ(pool.FreeCount(), 1023);

    for (int i = 1; i < 1024; ++i)
        made.push_back(pool.CreateTreeElement(1));
    EXPECT_EQ(pool.PoolCount(), 1);
    EXPECT_EQ(pool.FreeCount(), 0);
    made.push_back(pool.CreateTreeElement(1));
    EXPECT_EQ(pool.PoolCount(), 2) << "the 1025th element adds a pool";

    // Last freed is first handed out, reset to the fresh state.
    TreeElement* freed = made[10];
    // Dirties two fields, so that the checks below prove the reset.
    freed->data = 99;
    freed->text[0] = 'x';
    pool.FreeTreeElement(freed);
    TreeElement* again = pool.CreateTreeElement(1);
    EXPECT_EQ(again, freed);
    EXPECT_EQ(again->data, 0);
    EXPECT_EQ(again->text[0], 0);
    EXPECT_EQ(again->state, 1u);
    EXPECT_EQ(again->image, -1);
    EXPECT_EQ(again->cachedHeight, -1);
    EXPECT_EQ(again->children.count, 0);
    EXPECT_EQ(again->parent, nullptr);

    // Stops one short of the end. Element 10 was freed above, but the same address was handed out
    // again, so freeing it here is not a second release.
    for (size_t i = 0; i + 1 < made.size(); ++i)
        pool.FreeTreeElement(made[i]);
    // 1024 of 1025 elements are free, yet both pools stay: a pool is not released by itself.
    EXPECT_EQ(pool.PoolCount(), 2);
    pool.FreeTreeElement(made.back());
    EXPECT_EQ(pool.PoolCount(), 0);
    EXPECT_EQ(pool.FreeCount(), 0);

    TreeElement* fresh = pool.CreateTreeElement(1);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(pool.PoolCount(), 1) << "a new pool after the release";
    pool.FreeTreeElement(fresh);
}

TEST(TreeListPool, UnloadWithElementsAliveReleasesNothing)
{
    listmanager pool;
    TreeElement* alive = pool.CreateTreeElement(1);
    pool.FreeTreeElement(nullptr);
    EXPECT_EQ(pool.PoolCount(), 1);
    // The answer is -1 while an element is in use and 0 once none is.
    EXPECT_EQ(pool.FreeAllPools(), -1);
    EXPECT_EQ(pool.PoolCount(), 1);
    EXPECT_EQ(pool.FreeCount(), 1023);
    pool.FreeTreeElement(alive);
    EXPECT_EQ(pool.PoolCount(), 0);
    EXPECT_EQ(pool.FreeAllPools(), 0);
}

} // namespace
