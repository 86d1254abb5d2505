// The category and keyword tree models over a real catalogue: display names, unique names,
// branches with missing parents, deletes, moves to the top level, and a catalogue that refuses.

#include "CategoryTestSupport.h"
#include "browser/categories/CCategoryTreeHolder.h"

namespace orquil::test {
namespace {

using Node = CTree::Node;

// Tests share one tree per fixture instance, and the Node pointers they hold point into that tree.
// The checks go through the tree, through m_gateway, or through both, so that the model and the
// stored records can be compared.
class KeywordTreeModel : public CatalogueFixture {
protected:
    CKeywordTree& Tree()
    {
        // The tree is made on the first call and reused afterwards. It starts from the constructor
        // and not from Build, so it holds only what the test itself adds.
        if (!m_tree)
            m_tree = std::make_unique<CKeywordTree>(m_keywords.get());
        return *m_tree;
    }
    Node* Add(Node* parent, const char16_t* name)
    {
        Node* node = Tree().CreateKeyword(parent, name);
        // An EXPECT is used because the ASSERT macros return without a value and so don't compile
        // in a function that returns a pointer. A failed add is reported here, and the test goes
        // on with a null node.
        EXPECT_NE(node, nullptr) << "keyword " << orquil::text::Utf16ToUtf8(name);
        return node;
    }
    std::unique_ptr<CKeywordTree> m_tree;
};

TEST_F(KeywordTreeModel, DisplayNamesTellNamesakesApartByTheirNearestDifferentAncestor)
{
    Node* pets = Add(nullptr, u"Pets");
    Node* animals = Add(nullptr, u"Animals");
    Node* topDog = Add(nullptr, u"Dog");
    // Siblings may differ by case alone: both top-level nodes are created, and each is shown by
    // its bare name.
    Node* topdog = Add(nullptr, u"dog");
    Node* petDog = Add(pets, u"Dog");
    Node* animalDog = Add(animals, u"Dog");
    Node* cat = Add(pets, u"Cat");
    Node* wild = Add(animals, u"Wild");
    Node* wildPets = Add(wild, u"Pets");
    Node* wildPetsDog = Add(wildPets, u"Dog");
    // Expected names read from the node outwards, with "<" before each ancestor. Dog under Pets
    // collides with other Dogs and gains "<Pets", while Cat has no namesake and stays bare
    // although it has a parent.
    struct Case {
        Node* node;
        std::u16string shown;
    } cases[] = {
        {topDog, u"Dog"},
        {topdog, u"dog"},
        {petDog, u"Dog<Pets"},
        {animalDog, u"Dog<Animals"},
        {cat, u"Cat"},
        {wildPets, u"Pets<Wild"},
        // Its parent is a namesake of the top-level Pets: the grandparent follows.
        {wildPetsDog, u"Dog<Pets<Wild"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Tree().GetDisplayName(c.node), c.shown) << orquil::text::Utf16ToUtf8(c.shown);
    // A tree read back from the catalogue shows the same.
    std::unique_ptr<CKeywordTree> read = CKeywordTree::Build(m_keywords.get());
    // Nodes belong to one tree, so the same keyword is found in the second tree by its ID and not
    // by its pointer.
    Node* readDog = read->FindNodeByID(CKeywordTree::GetItem(animalDog)->GetID());
    ASSERT_NE(readDog, nullptr);
    EXPECT_EQ(read->GetDisplayName(readDog), u"Dog<Animals");
    EXPECT_EQ(Tree().FindByQualifiedName(Tree().GetRoot(), u"Dog<Animals"), animalDog);
    // A qualified name is accepted even where the display name doesn't need it: this node is shown
    // as plain "Cat".
    EXPECT_EQ(Tree().FindByQualifiedName(Tree().GetRoot(), u"Cat<Pets"), cat);
    // Each ancestor part must match a whole name, so "Pe" doesn't match Pets.
    EXPECT_EQ(Tree().FindByQualifiedName(Tree().GetRoot(), u"Cat<Pe"), nullptr);
}

TEST_F(KeywordTreeModel, RenamesGoToTheCatalogueAndReindex)
{
    Node* dog = Add(nullptr, u"Dog");
    Add(nullptr, u"Cat");
    // A change of case alone still counts as a rename. The result 1 means done; a refused rename
    // gives 0.
    EXPECT_EQ(Tree().RenameNode(dog, u"dog", true), 1);
    EXPECT_EQ(Tree().GetName(dog), u"dog");
    KeywordRecord record;
    ASSERT_TRUE(m_gateway->GetKeywordInfo(CKeywordTree::GetItem(dog)->GetID(), record));
    EXPECT_EQ(record.NAME, u"dog");
    // With false as the last argument the search ignores case, so "DOG" finds the node now named
    // "dog".
    EXPECT_EQ(Tree().FindByName(Tree().GetRoot(), u"DOG", false), dog);
    EXPECT_EQ(Tree().GetDisplayName(dog), u"dog");
}

TEST_F(KeywordTreeModel, UniqueNamesCountFromTwo)
{
    Node* parent = Add(nullptr, u"Holiday");
    Add(parent, u"New");
    Add(parent, u"New (2)");
    struct Case {
        std::u16string given;
        // "New" and "New (2)" are taken, so the next free number is 3. "new" clashes with them
        // regardless of case but keeps its own spelling, giving "new (3)". "Beach" is free and
        // comes back unchanged.
        std::u16string unique;
    } cases[] = {{u"New", u"New (3)"}, {u"new", u"new (3)"}, {u"Beach", u"Beach"}};
    for (const Case& c : cases) {
        std::u16string name = c.given;
        Tree().MakeUniqueName(parent, name);
        EXPECT_EQ(name, c.unique);
    }
}

TEST_F(KeywordTreeModel, RecordsWithAMissingParentGoUnderTheRoot)
{
    // Each record starts with its ID, parent ID and name. 501 has parent 0 and sits at the top,
    // 502 hangs under 501, and 503 names parent 999, which is not in the branch.
    std::vector<KeywordRecord> branch{{501, 0, u"Top", 0}, {502, 501, u"Child", 0}, {503, 999, u"Stray", 0}};
    Tree().AddRootBranch(branch);
    Node* stray = Tree().FindNodeByID(503);
    ASSERT_NE(stray, nullptr);
    EXPECT_EQ(stray->GetParent(), Tree().GetRoot());
    // The item's parent ID is changed from 999 to 0 as well, so it agrees with the node's place in
    // the tree.
    EXPECT_EQ(CKeywordTree::GetItem(stray)->GetParentID(), 0);
    EXPECT_EQ(Tree().FindNodeByID(502)->GetParent(), Tree().FindNodeByID(501));
    // A record that names the root's own ID is no keyword.
    Tree().InsertSubtree({{0, 0, u"Zero", 0}});
    EXPECT_EQ(Tree().FindByName(Tree().GetRoot(), u"Zero", true), nullptr);
}

TEST_F(KeywordTreeModel, DeletingANodeForgetsItsDescendants)
{
    Node* places = Add(nullptr, u"Places");
    Node* europe = Add(places, u"Europe");
    Node* paris = Add(europe, u"Paris");
    // The ID is copied before the delete, so the later checks don't have to go through the paris
    // node.
    const std::int64_t parisId = CKeywordTree::GetItem(paris)->GetID();
    ASSERT_EQ(Tree().DeleteNode(europe, true), 1);
    // Only europe was passed to DeleteNode, yet its child must be gone both from the ID lookup and
    // from the catalogue.
    EXPECT_EQ(Tree().FindNodeByID(parisId), nullptr);
    EXPECT_EQ(places->GetFirstChild(), nullptr);
    KeywordRecord record;
    EXPECT_FALSE(m_gateway->GetKeywordInfo(parisId, record));
}

TEST_F(KeywordTreeModel, ARefusingCatalogueLeavesTheTreeAsItWas)
{
    Node* places = Add(nullptr, u"Places");
    Node* europe = Add(places, u"Europe");
    Node* other = Add(nullptr, u"Other");
    // The calls named here fail from now on. The list is set after the three adds so that the
    // setup itself succeeds.
    m_refusing->refuse = {"DeleteKeyword", "EditKeyword", "MoveKeywordTree"};
    EXPECT_EQ(Tree().DeleteNode(europe, true), 0);
    EXPECT_EQ(Tree().FindNodeByID(CKeywordTree::GetItem(europe)->GetID()), europe);
    EXPECT_EQ(Tree().RenameNode(europe, u"Asia", true), 0);
    EXPECT_EQ(Tree().GetName(europe), u"Europe");
    // The name search is checked too, since a refused rename must not leave the new name findable.
    EXPECT_EQ(Tree().FindByName(Tree().GetRoot(), u"Asia", true), nullptr);
    // The new parent comes first and the node to move second.
    EXPECT_EQ(Tree().MoveNode(other, europe), 0);
    EXPECT_EQ(europe->GetParent(), places);
    // Position and item are checked separately: the parent link and the stored parent ID must both
    // stay unchanged.
    EXPECT_EQ(CKeywordTree::GetItem(europe)->GetParentID(), CKeywordTree::GetItem(places)->GetID());
    // An add that comes back without an ID makes no node (0 would be the root's).
    m_refusing->refuse.clear();
    m_refusing->emptyAdds = true;
    EXPECT_EQ(Tree().CreateKeyword(places, u"Ghost"), nullptr);
    EXPECT_EQ(Tree().FindByName(Tree().GetRoot(), u"Ghost", true), nullptr);
    EXPECT_EQ(Tree().FindNodeByID(0), Tree().GetRoot());
}

class CategoryTreeModel : public CatalogueFixture {
protected:
    // Each call reads the catalogue into a new tree that the caller owns. Calling it again after a
    // change shows what was really stored.
    std::unique_ptr<CCategoryTree> Build() { return CCategoryTree::Build(m_categories.get()); }
};

TEST_F(CategoryTreeModel, ABuiltTreeHoldsTheDefaultRootsWithTheirIcons)
{
    std::unique_ptr<CCategoryTree> tree = Build();
    std::vector<std::u16string> names;
    std::vector<std::uint32_t> icons;
    // Names and icons are collected in the same pass, so equal positions in the two lists belong
    // to the same root.
    for (Node* child = tree->GetRoot()->GetFirstChild(); child; child = child->GetNextSibling()) {
        names.push_back(tree->GetName(child));
        std::uint32_t icon = 0;
        EXPECT_TRUE(tree->GetRootIcon(child, icon));
        icons.push_back(icon);
    }
    EXPECT_EQ(names, (std::vector<std::u16string>{u"People", u"Places", u"Events", u"Other"}));
    EXPECT_EQ(icons, (std::vector<std::uint32_t>{17213, 17214, 17215, 17216}));
    EXPECT_EQ(tree->GetSpecialCategory(false), tree->GetRoot()->GetFirstChild());
}

TEST_F(CategoryTreeModel, MovingToTheTopMakesANewRootWithTheOldIcon)
{
    std::unique_ptr<CCategoryTree> tree = Build();
    // A null parent makes FindChild look among the top-level nodes.
    Node* places = tree->FindChild(nullptr, u"Places");
    Node* events = tree->FindChild(nullptr, u"Events");
    ASSERT_TRUE(places && events);
    Node* europe = tree->CreateCategory(places, u"Europe");
    Node* paris = tree->CreateCategory(europe, u"Paris");
    ASSERT_TRUE(europe && paris);
    // The root ID is copied now because the move changes it in the item.
    const std::int64_t oldRoot = CCategoryTree::GetItem(europe)->GetRootID();
    ASSERT_EQ(tree->MoveNode(nullptr, europe), 1);
    const std::int64_t newRoot = CCategoryTree::GetItem(europe)->GetRootID();
    EXPECT_NE(newRoot, oldRoot);
    EXPECT_GT(newRoot, 0);
    // The whole branch changes root, so the child must carry the new root ID as well.
    EXPECT_EQ(CCategoryTree::GetItem(paris)->GetRootID(), newRoot);
    EXPECT_EQ(europe->GetParent(), tree->GetRoot());
    std::uint32_t icon = 0;
    // Here the icon is looked up by root ID instead of by node. Europe came from Places, so its
    // new root must show 17214.
    ASSERT_TRUE(tree->GetRootIcon(newRoot, icon));
    EXPECT_EQ(icon, 17214u);
    // Under another existing root: that root's icon stays.
    ASSERT_EQ(tree->MoveNode(events, paris), 1);
    EXPECT_TRUE(tree->GetRootIcon(CCategoryTree::GetItem(events)->GetRootID(), icon));
    EXPECT_EQ(icon, 17215u);
    EXPECT_EQ(CCategoryTree::GetItem(paris)->GetRootID(), CCategoryTree::GetItem(events)->GetRootID());
    // The catalogue agrees: a fresh tree shows the same shape.
    std::unique_ptr<CCategoryTree> fresh = Build();
    Node* freshEurope = fresh->FindChild(nullptr, u"Europe");
    ASSERT_NE(freshEurope, nullptr);
    EXPECT_EQ(fresh->FindChild(fresh->FindChild(nullptr, u"Events"), u"Paris") != nullptr, true);
}

TEST_F(CategoryTreeModel, ARefusingCatalogueLeavesTheTreeAsItWas)
{
    std::unique_ptr<CCategoryTree> tree = Build();
    Node* places = tree->FindChild(nullptr, u"Places");
    Node* europe = tree->CreateCategory(places, u"Europe");
    ASSERT_NE(europe, nullptr);
    const std::int64_t rootBefore = CCategoryTree::GetItem(europe)->GetRootID();
    // AddCategoryRoot is on the list because moving a category to the top level needs a new root.
    m_refusing->refuse = {"DeleteCategory",   "DeleteCategoryRoot", "EditCategory",
                          "EditCategoryRoot", "MoveCategoryTree",   "AddCategoryRoot"};
    // The changes run one after another on the same tree, so each case also relies on the refused
    // ones before it having left the nodes intact. The lambdas capture by reference and are called
    // while the tree is still alive.
    struct Case {
        const char* what;
        std::function<int()> change;
    } cases[] = {
        {"delete", [&] { return tree->DeleteNode(europe, true); }},
        {"delete root", [&] { return tree->DeleteNode(places, true); }},
        {"rename", [&] { return tree->RenameCategory(europe, u"Asia"); }},
        {"rename root", [&] { return tree->RenameCategory(places, u"Spots"); }},
        {"move to top", [&] { return tree->MoveNode(nullptr, europe); }},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.change(), 0) << c.what;
        EXPECT_EQ(europe->GetParent(), places) << c.what;
        EXPECT_EQ(tree->GetName(europe), u"Europe") << c.what;
        EXPECT_EQ(tree->GetName(places), u"Places") << c.what;
        EXPECT_EQ(CCategoryTree::GetItem(europe)->GetRootID(), rootBefore) << c.what;
    }
    // Refusals are lifted first, so the null results below come from adds that return no ID.
    m_refusing->refuse.clear();
    m_refusing->emptyAdds = true;
    EXPECT_EQ(tree->CreateCategory(places, u"Ghost"), nullptr);
    EXPECT_EQ(tree->CreateCategory(nullptr, u"Ghost root"), nullptr);
    EXPECT_EQ(tree->FindByName(tree->GetRoot(), u"Ghost", true), nullptr);
}

TEST_F(CategoryTreeModel, ComboLinesAreSortedWithoutCaseAndIndented)
{
    // The tree has no catalogue behind it; its content comes straight from the records. They start
    // with ID, root ID, parent ID and name, so 14 lies under 12 in root 2.
    CCategoryTree tree(nullptr);
    tree.AddRootBranch({{11, 1, 0, u"b", 0, 0}}, 17213);
    tree.AddRootBranch({{12, 2, 0, u"A", 0, 0}, {14, 2, 12, u"x", 0, 0}}, 17214);
    tree.AddRootBranch({{13, 3, 0, u"a", 0, 0}}, 17215);
    std::vector<TreeComboItem> lines;
    tree.FillComboItems(tree.GetRoot(), 0, lines);
    std::vector<std::pair<std::u16string, int>> shown;
    for (const TreeComboItem& line : lines)
        shown.emplace_back(line.name, line.depth);
    // Sorting applies among siblings: x follows its parent A at depth 1, ahead of a and b. The
    // roots were added as b, A, a.
    EXPECT_EQ(shown, (std::vector<std::pair<std::u16string, int>>{{u"A", 0}, {u"x", 1}, {u"a", 0}, {u"b", 0}}));
    EXPECT_EQ(lines[0].icon, 17214);
}

TEST_F(CategoryTreeModel, TheHolderKeepsTheSharedTreeAndHandsOutCopies)
{
    CCategoryTreeHolder holder;
    // With false the holder only reports the shared tree and doesn't build one, so the first
    // answer is null.
    EXPECT_EQ(holder.GetTree(m_categories.get(), false), nullptr);
    // With true the caller gets a tree of its own and must delete it, hence the unique_ptr. The
    // same call leaves a shared tree in the holder, which the next line fetches as a plain pointer
    // because the holder keeps it.
    std::unique_ptr<CCategoryTree> first(holder.GetTree(m_categories.get(), true));
    CCategoryTree* shared = holder.GetTree(m_categories.get(), false);
    ASSERT_NE(shared, nullptr);
    EXPECT_NE(shared, first.get());
    std::unique_ptr<CCategoryTree> second(holder.GetTree(m_categories.get(), true));
    EXPECT_NE(second.get(), first.get());
    // The first caller deletes its tree; the shared one is still whole.
    first.reset();
    EXPECT_EQ(holder.GetTree(m_categories.get(), false), shared);
    EXPECT_NE(shared->FindChild(nullptr, u"Places"), nullptr);
    // Reset returns the holder to its starting state, where a request with false gives null again.
    holder.Reset();
    EXPECT_EQ(holder.GetTree(m_categories.get(), false), nullptr);
}

} // namespace
} // namespace orquil::test
