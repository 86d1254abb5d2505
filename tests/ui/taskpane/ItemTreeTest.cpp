#include "ui/taskpane/NAryTree.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct TreeItem {
    explicit TreeItem(int* deletions) : deleted(deletions) {}
    ~TreeItem() { ++*deleted; }
    int* deleted;
};

class ItemTree : public testing::Test {
protected:
    using Tree = orquil::taskpane::NAryTree<TreeItem>;

    TreeItem* Item() { return new TreeItem(&deletions); }
    std::vector<int> Children(Tree& tree, int parent)
    {
        std::vector<int> ids;
        for (int id = tree.GetFirstChild(parent); id; id = tree.GetNextSibling(id))
            ids.push_back(id);
        return ids;
    }
    std::vector<int> ChildrenBackwards(Tree& tree, int parent)
    {
        std::vector<int> ids;
        for (int id = tree.GetLastChild(parent); id; id = tree.GetPrevSibling(id))
            ids.insert(ids.begin(), id);
        return ids;
    }

    int deletions = 0;
};

TEST_F(ItemTree, IdsStartAtTheRootAndCountUp)
{
    Tree tree(2729, true);
    EXPECT_EQ(tree.GetIndexBucketCount(), 2729);
    const int root = tree.Insert(nullptr, 0, 0);
    EXPECT_EQ(root, 1000);
    EXPECT_EQ(tree.Insert(Item(), root, 0), 1001);
    EXPECT_EQ(tree.Insert(Item(), root, 0), 1002);
    EXPECT_EQ(tree.GetParent(1001), root);
    EXPECT_EQ(tree.GetParent(root), 0);
    EXPECT_EQ(tree.GetNextSibling(root), 0);
    EXPECT_EQ(tree.GetItem(root), nullptr);
}

TEST_F(ItemTree, UnknownParentsAndAfterIds)
{
    Tree tree(2729, true);
    const int root = tree.Insert(nullptr, 0, 0);
    const int a = tree.Insert(Item(), root, 0);
    const int b = tree.Insert(Item(), root, 0);
    const int child = tree.Insert(Item(), a, 0);

    TreeItem* stray = Item();
    EXPECT_EQ(tree.Insert(stray, 4242, 0), 0);
    EXPECT_EQ(tree.Insert(stray, 0, 0), 0);
    delete stray;
    EXPECT_EQ(tree.GetNodeCount(), 4);

    // After a child of another parent, or an unknown id: appended.
    const int c = tree.Insert(Item(), root, child);
    const int d = tree.Insert(Item(), root, 9999);
    // After a real child: right behind it.
    const int e = tree.Insert(Item(), root, a);
    EXPECT_EQ(Children(tree, root), (std::vector<int>{a, e, b, c, d}));
    EXPECT_EQ(ChildrenBackwards(tree, root), (std::vector<int>{a, e, b, c, d}));
    EXPECT_EQ(tree.GetPosition(d), 4);
}

TEST_F(ItemTree, RemovalDeletesTheSubtreeAndRenumbersSiblings)
{
    Tree tree(2729, true);
    const int root = tree.Insert(nullptr, 0, 0);
    const int a = tree.Insert(Item(), root, 0);
    const int b = tree.Insert(Item(), root, 0);
    const int c = tree.Insert(Item(), root, 0);
    const int d = tree.Insert(Item(), root, 0);
    for (int i = 0; i < 3; ++i)
        tree.Insert(Item(), b, 0);
    const int grandChild = tree.Insert(Item(), tree.GetFirstChild(b), 0);

    EXPECT_EQ(tree.Remove(b), 1);
    EXPECT_EQ(deletions, 5);
    EXPECT_EQ(tree.GetItem(grandChild), nullptr);
    EXPECT_EQ(Children(tree, root), (std::vector<int>{a, c, d}));
    EXPECT_EQ(ChildrenBackwards(tree, root), (std::vector<int>{a, c, d}));
    EXPECT_EQ(tree.GetPosition(c), 1);
    EXPECT_EQ(tree.GetPosition(d), 2);
    EXPECT_EQ(tree.GetNextSibling(a), c);
    EXPECT_EQ(tree.GetPrevSibling(c), a);
    EXPECT_EQ(tree.Remove(b), 0);

    // Removing the root empties the tree; a new root then takes the next id.
    EXPECT_EQ(tree.Remove(root), 1);
    EXPECT_EQ(deletions, 8);
    EXPECT_EQ(tree.GetNodeCount(), 0);
    EXPECT_GT(tree.Insert(nullptr, 0, 0), d);
}

TEST_F(ItemTree, TheDestructorDeletesOwnedItemsOnly)
{
    {
        Tree tree(3, true);
        const int root = tree.Insert(nullptr, 0, 0);
        tree.Insert(Item(), tree.Insert(Item(), root, 0), 0);
    }
    EXPECT_EQ(deletions, 2);
    TreeItem kept(&deletions);
    {
        Tree tree(3, false);
        const int root = tree.Insert(nullptr, 0, 0);
        tree.Insert(&kept, root, 0);
    }
    EXPECT_EQ(deletions, 2);
}

TEST_F(ItemTree, TheIndexGrowsPastNineTenthsAndFindsEveryId)
{
    Tree tree(2729, false);
    TreeItem shared(&deletions);
    const int root = tree.Insert(nullptr, 0, 0);
    std::vector<int> ids{root};
    // 2457 entries is the first count above 0.9 x 2729: the next insertion grows the index first.
    while (tree.GetNodeCount() < 2457)
        ids.push_back(tree.Insert(&shared, root, 0));
    EXPECT_EQ(tree.GetIndexBucketCount(), 2729);
    ids.push_back(tree.Insert(&shared, root, 0));
    EXPECT_EQ(tree.GetIndexBucketCount(), 5471);
    for (int id : ids)
        EXPECT_EQ(tree.GetItem(id), id == root ? nullptr : &shared) << id;
    EXPECT_EQ(tree.GetPosition(ids.back()), 2456);
}

TEST(ItemTreeIndex, KeysHashByAbsoluteRemainderAndRefuseDuplicates)
{
    orquil::taskpane::TreeIdIndex<int> index(3);
    EXPECT_EQ(index.GetBucketCount(), 3);
    EXPECT_TRUE(index.Insert(-7, 1));
    EXPECT_TRUE(index.Insert(7, 2));
    EXPECT_FALSE(index.Insert(7, 3));
    ASSERT_NE(index.Find(-7), nullptr);
    EXPECT_EQ(*index.Find(-7), 1);
    EXPECT_EQ(*index.Find(7), 2);
    EXPECT_TRUE(index.Insert(1, 4));
    // Three entries exceed 0.9 x 3: the fourth insertion moves to 7 buckets.
    EXPECT_TRUE(index.Insert(2, 5));
    EXPECT_EQ(index.GetBucketCount(), 7);
    EXPECT_EQ(*index.Find(1), 4);
    EXPECT_TRUE(index.Remove(-7));
    EXPECT_EQ(index.Find(-7), nullptr);
    EXPECT_EQ(orquil::taskpane::TreeIndexBucketsFor(2729), 2729);
    EXPECT_EQ(orquil::taskpane::TreeIndexBucketsFor(2000), 2729);
}

} // namespace
