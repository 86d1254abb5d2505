/*
 * Exercises how a tree of heap-allocated nodes keeps its parent and sibling links, refuses
 * impossible moves and frees its nodes. Nodes are created with new and handed to the tree, and
 * their destructors append their names to one shared list, so a test can compare the exact order
 * of destruction. The first fixture nodes are destroyed directly, while a second node type counts
 * holds and can outlive its removal from the tree. SetUp empties the shared list before each test.
 */
#include "metadata/CTree.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Filled by node destructors. The fixture's tree goes away after the test body, so names of
// leftover nodes still arrive here then; SetUp clears them before the next test.
std::vector<std::string> g_destroyed;

struct NamedNode : CTree::Node {
    explicit NamedNode(std::string name) : name(std::move(name)) {}
    ~NamedNode() override { g_destroyed.push_back(name); }
    std::string name;
};

class CTreeTest : public testing::Test {
protected:
    void SetUp() override { g_destroyed.clear(); }
    // AppendChild takes the new node into the tree, so the returned pointer is for looking and
    // moving only and must not be deleted by the test.
    NamedNode* Add(CTree::Node* parent, const std::string& name)
    {
        auto* node = new NamedNode(name);
        tree.AppendChild(parent, node);
        return node;
    }
    // Joins the child names from first to last, then walks from the last child back and puts each
    // name in front. Both walks must give the same text, so a broken previous link is noticed even
    // where the next links are right.
    static std::string Children(CTree::Node* parent)
    {
        std::string names;
        for (CTree::Node* child = parent->GetFirstChild(); child; child = child->GetNextSibling())
            names += static_cast<NamedNode*>(child)->name;
        std::string backwards;
        for (CTree::Node* child = parent->GetLastChild(); child; child = child->GetPrevSibling())
            backwards.insert(0, static_cast<NamedNode*>(child)->name);
        EXPECT_EQ(names, backwards) << "the links disagree";
        return names;
    }

    CTree tree{std::make_unique<NamedNode>("root")};
};

TEST_F(CTreeTest, AppendRemoveAndMoveKeepTheLinks)
{
    CTree::Node* root = tree.GetRoot();
    NamedNode* a = Add(root, "a");
    NamedNode* b = Add(root, "b");
    NamedNode* c = Add(root, "c");
    EXPECT_EQ(Children(root), "abc");
    EXPECT_EQ(a->GetPrevSibling(), nullptr);
    EXPECT_EQ(c->GetNextSibling(), nullptr);
    Add(b, "x");
    Add(b, "y");

    // The first argument is the new parent and the second the node that moves. b takes its
    // children along: root goes from "abc" to "ac", while x and y stay under b.
    EXPECT_TRUE(tree.MoveNode(c, b));
    EXPECT_EQ(Children(root), "ac");
    EXPECT_EQ(Children(c), "b");
    EXPECT_EQ(Children(b), "xy");
    // A move under the present parent still relinks the node at the end, so "ac" becomes "ca".
    EXPECT_TRUE(tree.MoveNode(root, a));
    EXPECT_EQ(Children(root), "ca");

    // c is the grandparent of x here, so hanging c below x would cut both off from the root in a
    // ring.
    EXPECT_FALSE(tree.MoveNode(b->GetFirstChild(), c)) << "into its own subtree";
    EXPECT_FALSE(tree.MoveNode(a, root));
    EXPECT_FALSE(tree.RemoveNode(root));

    EXPECT_TRUE(tree.RemoveNode(c));
    // Children go before their parent and siblings in order: c holds b, and b holds x and y, which
    // gives x, y, b, c.
    EXPECT_EQ(g_destroyed, (std::vector<std::string>{"x", "y", "b", "c"}));
    EXPECT_EQ(Children(root), "a");
    EXPECT_TRUE(tree.RemoveNode(a));
    EXPECT_EQ(root->GetFirstChild(), nullptr);
    EXPECT_EQ(root->GetLastChild(), nullptr);
}

TEST_F(CTreeTest, DeepTreesAreDestroyedDeepestFirst)
{
    // Builds one chain of 200000 levels, each node the only child of the one above. Freeing it by
    // recursion would need a nested call per level and could exhaust the stack.
    CTree::Node* parent = tree.GetRoot();
    for (int i = 0; i < 200000; ++i)
        parent = Add(parent, std::to_string(i));
    // The sibling hangs directly under the root, after the chain, so it must be freed last. The
    // total is then 200000 + 1 names, with the deepest node "199999" first and the top of the
    // chain at index 199999.
    Add(tree.GetRoot(), "sibling");
    CTree::DeleteChildren(tree.GetRoot());
    ASSERT_EQ(g_destroyed.size(), 200001u);
    EXPECT_EQ(g_destroyed.front(), "199999");
    EXPECT_EQ(g_destroyed[199999], "0");
    EXPECT_EQ(g_destroyed.back(), "sibling");
    EXPECT_EQ(tree.GetRoot()->GetFirstChild(), nullptr);
}

} // namespace

namespace {

/// A node others may hold: the tree's Dispose drops one hold, the last one frees it.
struct HeldNode : CTree::Node {
    explicit HeldNode(std::string name) : name(std::move(name)) {}
    ~HeldNode() override { g_destroyed.push_back(name); }
    void Dispose() override
    {
        // Set before the count drops, because the members may no longer be touched once the node
        // has deleted itself.
        disposed = true;
        if (--holds == 0)
            delete this;
    }
    std::string name;
    int holds = 1;
    bool disposed = false;
};

TEST_F(CTreeTest, RemoveUnlinksTheSubtreeAndLetsEachNodeGo)
{
    auto* a = new HeldNode("a");
    auto* b = new HeldNode("b");
    auto* c = new HeldNode("c");
    tree.AppendChild(tree.GetRoot(), a);
    tree.AppendChild(a, b);
    tree.AppendChild(tree.GetRoot(), c);
    // One hold stands for the tree and one for the outsider. Removing a drops b from 2 to 1, so b
    // is disposed but not destroyed.
    b->holds = 2; // someone else still holds b
    EXPECT_FALSE(tree.Remove(tree.GetRoot()));
    EXPECT_FALSE(tree.Remove(nullptr));
    ASSERT_TRUE(tree.Remove(a));
    EXPECT_EQ(Children(tree.GetRoot()), "c");
    EXPECT_EQ(g_destroyed, std::vector<std::string>{"a"});
    // The held node survives with no link into the tree.
    EXPECT_TRUE(b->disposed);
    EXPECT_EQ(b->GetParent(), nullptr);
    EXPECT_EQ(b->GetNextSibling(), nullptr);
    // Drops the second hold, 1 to 0, and frees b. Without it the node would leak, since the tree
    // no longer reaches it.
    b->Dispose();
    EXPECT_EQ(g_destroyed, (std::vector<std::string>{"a", "b"}));
}

} // namespace
