// The tree-view control: insertion places, navigation codes, a vetoed expansion, callback items,
// sorting with a call-back, hit tests, removal notices, the label editor's limit and ending, and
// block insertion (one view notice, children given in the block, the caret kept).

#include "platform/widgets/CTreeCtrl.h"
#include "tests/support/TestApplication.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>

#include <string>
#include <vector>

namespace {

/// A tree that answers its own notifications: callback texts by item data, a vetoable expansion.
class ProbeTree : public CTreeCtrl {
public:
    bool vetoExpansion = false;
    bool acceptEdit = true;
    // Codes of all notifications in order of arrival; a test clears it to look at one action
    // alone.
    std::vector<UINT> codes;
    // Item data of the removed items, in the order their removal was announced.
    std::vector<LPARAM> deleted;
    std::u16string endedWith;
    bool endedCancelled = false;

protected:
    // Returns TRUE for the codes it answers and FALSE for the rest, which are still recorded in
    // codes.
    BOOL OnNotify(NMHDR* header, LRESULT* result) override
    {
        codes.push_back(header->code);
        switch (header->code) {
        case TVN_GETDISPINFOW: {
            auto* info = reinterpret_cast<NMTVDISPINFOW*>(header);
            // The item data becomes one character: 3 gives '0' + 3, so the text is "item 3". Only
            // data from 0 to 9 gives a digit.
            const std::u16string text = u"item " + std::u16string(1, static_cast<char16_t>(u'0' + info->item.lParam));
            if (info->item.mask & TVIF_TEXT) {
                size_t i = 0;
                // cchTextMax counts the terminator too, so at most cchTextMax - 1 characters are
                // copied: a buffer of 4 would receive "ite" and the closing zero.
                for (; i < text.size() && static_cast<int>(i) < info->item.cchTextMax - 1; ++i)
                    info->item.pszText[i] = text[i];
                info->item.pszText[i] = 0;
            }
            // Text and child count are asked for by separate mask bits, and one request may carry
            // both.
            if (info->item.mask & TVIF_CHILDREN)
                info->item.cChildren = 1;
            return TRUE;
        }
        // A nonzero result forbids the expansion, and zero lets it go on.
        case TVN_ITEMEXPANDINGW:
            *result = vetoExpansion ? 1 : 0;
            return TRUE;
        case TVN_DELETEITEMW:
            // For a removal the item's data arrives in itemOld, not in itemNew.
            deleted.push_back(reinterpret_cast<NMTREEVIEWW*>(header)->itemOld.lParam);
            return TRUE;
        case TVN_BEGINLABELEDITW:
            // The limit is set as editing begins, when the editor exists but nothing has been
            // typed. The zero result then lets the edit go ahead.
            LimitEditText(5);
            *result = 0;
            return TRUE;
        case TVN_ENDLABELEDITW: {
            auto* info = reinterpret_cast<NMTVDISPINFOW*>(header);
            // A null text pointer is how a cancelled edit is reported. It is tested again in the
            // next statement because a string can't be assigned from a null pointer.
            endedCancelled = info->item.pszText == nullptr;
            endedWith = info->item.pszText ? info->item.pszText : u"";
            *result = acceptEdit ? 1 : 0;
            return TRUE;
        }
        default:
            return FALSE;
        }
    }
};

/// The application exists before the fixture's tree is made.
struct ApplicationFirst {
    ApplicationFirst() { orquil::test::EnsureApplication(); }
};

// Base classes are constructed before members, so the application is there when the tree, a
// widget, is constructed. Making ApplicationFirst a member declared after the tree would break
// this.
class TreeCtrlLayer : public testing::Test, private ApplicationFirst {
protected:
    TreeCtrlLayer()
    {
        // The height of 400 matters to the hit test, which probes y = 390 as empty space below the
        // rows.
        tree.CreateTree(TVS_HASBUTTONS | TVS_LINESATROOT, RECT{0, 0, 300, 400}, nullptr, 5);
        tree.show();
    }
    // The handle goes while the tree member is still a whole ProbeTree, so notices sent during the
    // teardown can still reach its OnNotify.
    ~TreeCtrlLayer() override { tree.DestroyHandle(); }
    // Lists the direct children of an item in sibling order, or the top level when the parent is
    // null.
    std::vector<std::u16string> Texts(HTREEITEM parent)
    {
        std::vector<std::u16string> out;
        for (HTREEITEM i = parent ? tree.GetChildItem(parent) : tree.GetRootItem(); i; i = tree.GetNextSiblingItem(i))
            out.push_back(tree.GetItemText(i));
        return out;
    }
    ProbeTree tree;
};

TEST_F(TreeCtrlLayer, InsertPlacesAndNavigation)
{
    HTREEITEM b = tree.InsertItem(u"b");
    HTREEITEM a = tree.InsertItem(u"a", TVI_ROOT, TVI_FIRST);
    // The sorted insertion ignores case: "C" lands after "b", although by character code it would
    // come before "a".
    HTREEITEM c = tree.InsertItem(u"C", TVI_ROOT, TVI_SORT);
    HTREEITEM ab = tree.InsertItem(u"ab", TVI_ROOT, a);
    EXPECT_EQ(Texts(nullptr), (std::vector<std::u16string>{u"a", u"ab", u"b", u"C"}));
    HTREEITEM child = tree.InsertItem(u"child", b);
    struct Case {
        HTREEITEM item;
        UINT code;
        HTREEITEM expected;
    };
    // These cases run while b is still collapsed, so the next visible item after b is c, and child
    // has no visible successor.
    const Case cases[] = {
        {nullptr, TVGN_ROOT, a},     {a, TVGN_NEXT, ab},           {ab, TVGN_PREVIOUS, a},
        {child, TVGN_PARENT, b},     {b, TVGN_CHILD, child},       {c, TVGN_NEXT, nullptr},
        {b, TVGN_NEXTVISIBLE, c},    {child, TVGN_NEXTVISIBLE, nullptr}, // below a collapsed item
        {nullptr, TVGN_LASTVISIBLE, c},
    };
    for (const Case& k : cases)
        EXPECT_EQ(tree.GetNextItem(k.item, k.code), k.expected) << k.code;
    // Once b is open the visible order is a, ab, b, child, C, which puts child between b and c in
    // both directions.
    ASSERT_TRUE(tree.Expand(b, TVE_EXPAND));
    EXPECT_EQ(tree.GetNextItem(b, TVGN_NEXTVISIBLE), child);
    EXPECT_EQ(tree.GetNextItem(c, TVGN_PREVIOUSVISIBLE), child);
    EXPECT_EQ(tree.GetItemState(b, TVIS_EXPANDED | TVIS_EXPANDEDONCE), TVIS_EXPANDED | TVIS_EXPANDEDONCE);
}

TEST_F(TreeCtrlLayer, CallbackItemsAndVetoedExpansion)
{
    TVINSERTSTRUCTW insert;
    insert.hParent = TVI_ROOT;
    insert.hInsertAfter = TVI_LAST;
    insert.item.mask = TVIF_TEXT | TVIF_CHILDREN | TVIF_PARAM;
    // Neither the text nor the child count is stored with the item: both are asked for through
    // TVN_GETDISPINFOW, and ProbeTree answers from the data, 3.
    insert.item.pszText = LPSTR_TEXTCALLBACKW;
    insert.item.cChildren = I_CHILDRENCALLBACK;
    insert.item.lParam = 3;
    HTREEITEM item = tree.InsertItem(insert);
    EXPECT_EQ(tree.GetItemText(item), u"item 3");
    EXPECT_TRUE(tree.ItemHasChildren(item));
    tree.vetoExpansion = true;
    // Drops the codes recorded so far, so that the count below covers only the vetoed expansion.
    tree.codes.clear();
    EXPECT_FALSE(tree.Expand(item, TVE_EXPAND));
    // A veto leaves no trace: even the expanded-once state stays clear, and no TVN_ITEMEXPANDEDW
    // follows.
    EXPECT_EQ(tree.GetItemState(item, TVIS_EXPANDED | TVIS_EXPANDEDONCE), 0u);
    EXPECT_EQ(std::count(tree.codes.begin(), tree.codes.end(), TVN_ITEMEXPANDEDW), 0);
    tree.vetoExpansion = false;
    // No child item yet: the expansion is made once, and nothing is shown expanded.
    EXPECT_TRUE(tree.Expand(item, TVE_EXPAND));
    EXPECT_EQ(tree.GetItemState(item, TVIS_EXPANDED | TVIS_EXPANDEDONCE), TVIS_EXPANDEDONCE);
}

TEST_F(TreeCtrlLayer, SortHitTestAndRemovalNotices)
{
    for (LPARAM data : {3, 1, 2})
        tree.SetItemData(tree.InsertItem(u"x" + std::u16string(1, static_cast<char16_t>(u'0' + data))), data);
    // The call-back receives the items' data, not their handles; a negative result puts the first
    // before the second, so 3, 1, 2 becomes 1, 2, 3.
    tree.SortChildrenCB(TVI_ROOT, [](LPARAM a, LPARAM b, LPARAM) { return static_cast<int>(a - b); }, 0);
    EXPECT_EQ(Texts(nullptr), (std::vector<std::u16string>{u"x1", u"x2", u"x3"}));
    HTREEITEM first = tree.GetRootItem();
    HTREEITEM parent = tree.GetNextSiblingItem(first);
    // The child's data, 9, differs from that of all the others, so the removal order can be read
    // from the data alone.
    tree.SetItemData(tree.InsertItem(u"inner", parent), 9);
    // Gives the view a chance to lay out its rows before rectangles are read from it.
    QApplication::processEvents();
    RECT label{};
    // TRUE asks for the rectangle of the label alone. The probes are offsets from its edges, so
    // they don't depend on font or indentation.
    ASSERT_TRUE(tree.GetItemRect(first, &label, TRUE));
    struct Case {
        int x;
        int y;
        UINT flags;
        HTREEITEM item;
    };
    const Case cases[] = {
        {label.left + 2, (label.top + label.bottom) / 2, TVHT_ONITEMLABEL, first},
        {label.left - 8, (label.top + label.bottom) / 2, TVHT_ONITEMICON, first},
        {label.right + 20, (label.top + label.bottom) / 2, TVHT_ONITEMRIGHT, first},
        {5, 390, TVHT_NOWHERE, nullptr},
    };
    for (const Case& k : cases) {
        UINT flags = 0;
        EXPECT_EQ(tree.HitTest(POINT{k.x, k.y}, &flags), k.item);
        EXPECT_EQ(flags, k.flags);
    }
    // The caret is put on the item about to be removed, so that the removal has to move it.
    tree.Select(parent, TVGN_CARET);
    ASSERT_TRUE(tree.DeleteItem(parent));
    // Children are announced before their parent; the caret moved to the next sibling.
    EXPECT_EQ(tree.deleted, (std::vector<LPARAM>{9, 2}));
    EXPECT_FALSE(tree.IsItem(parent));
    EXPECT_EQ(tree.GetSelectedItem(), tree.GetNextSiblingItem(first));
}

TEST_F(TreeCtrlLayer, LabelEditorLimitsAndEnds)
{
    HTREEITEM item = tree.InsertItem(u"name");
    struct Case {
        const char* typed;
        Qt::Key key;
        bool accepted;
        bool cancelled;
        const char16_t* textAfter;
    };
    // All cases edit the same item in turn, so their order matters: the first turns "name" into
    // "abcde", and the other two must leave that text alone.
    const Case cases[] = {
        {"abcdefgh", Qt::Key_Return, true, false, u"abcde"}, // the limit the handler set
        {"zz", Qt::Key_Escape, true, true, u"abcde"},
        {"no", Qt::Key_Return, false, false, u"abcde"},    // refused by the handler
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // In the Escape case the handler would accept, which shows that acceptance doesn't turn a
        // cancelled edit into a change.
        tree.acceptEdit = c.accepted;
        QLineEdit* editor = tree.EditLabel(item);
        ASSERT_NE(editor, nullptr);
        // The old label would otherwise use up part of the five characters and mix with the typed
        // text.
        editor->clear();
        QTest::keyClicks(editor, QString::fromUtf8(c.typed));
        QTest::keyClick(editor, c.key);
        // The editor must be gone after each ending, refused ones included, before the next case
        // opens a new one.
        EXPECT_EQ(tree.GetEditControl(), nullptr);
        EXPECT_EQ(tree.endedCancelled, c.cancelled);
        EXPECT_EQ(tree.GetItemText(item), c.textAfter);
    }
}

TEST_F(TreeCtrlLayer, BulkInsertOneBlockWithChildren)
{
    HTREEITEM first = tree.InsertItem(u"first");
    tree.InsertItem(u"last");
    HTREEITEM parent = tree.InsertItem(u"parent");
    HTREEITEM kept = tree.InsertItem(u"kept", parent);
    // The parent is open and its child holds the caret, so the block goes in above a row that is
    // both visible and current.
    ASSERT_TRUE(tree.Expand(parent, TVE_EXPAND));
    tree.Select(kept, TVGN_CARET);
    QApplication::processEvents();

    QAbstractItemModel* model = tree.GetView()->model();
    int noticedBlocks = 0;
    int noticedRows = 0;
    // Connected after the setup, so only the block is counted. Both ends of the range are
    // included: rows 0 to 2 give 2 - 0 + 1 = 3. The children added in the call-back must raise no
    // notice of their own.
    QObject::connect(model, &QAbstractItemModel::rowsInserted, [&](const QModelIndex&, int from, int to) {
        ++noticedBlocks;
        noticedRows += to - from + 1;
    });

    // The block goes before the caret's item; each new item gets a placeholder child in `fill`,
    // and may be looked at there (its siblings are in place already).
    std::vector<TVITEMW> items(3);
    // The items hold bare pointers into these strings, so the vector must stay alive and unchanged
    // until the insertion is done.
    std::vector<std::u16string> names{u"n1", u"n2", u"n3"};
    for (size_t i = 0; i < items.size(); ++i) {
        items[i].mask = TVIF_TEXT | TVIF_PARAM | TVIF_CHILDREN;
        items[i].pszText = names[i].data();
        items[i].lParam = static_cast<LPARAM>(10 + i);
        items[i].cChildren = 1;
    }
    std::vector<HTREEITEM> seenNext;
    bool refusedInFill = false;
    const std::vector<HTREEITEM> made = tree.InsertItems(parent, TVI_FIRST, items, [&](HTREEITEM item, size_t i) {
        // The data is 10 plus the index, which proves that handle and index belong together in
        // each call.
        EXPECT_EQ(tree.GetItemData(item), static_cast<LPARAM>(10 + i));
        seenNext.push_back(tree.GetNextSiblingItem(item));
        HTREEITEM holder = tree.InsertItem(u"placeholder", item);
        tree.InsertItem(u"deeper", holder);
        // Not yet in the view: it can be neither selected, expanded nor removed.
        refusedInFill = !tree.Select(item, TVGN_CARET) && !tree.Expand(item, TVE_EXPAND) && !tree.DeleteItem(holder);
    });
    ASSERT_EQ(made.size(), 3u);
    EXPECT_TRUE(refusedInFill);
    // Each new item already saw its successor during the fill: n1 saw n2, n2 saw n3, and n3 saw
    // the old child.
    EXPECT_EQ(seenNext, (std::vector<HTREEITEM>{made[1], made[2], kept}));
    EXPECT_EQ(Texts(parent), (std::vector<std::u16string>{u"n1", u"n2", u"n3", u"kept"}));
    EXPECT_EQ(noticedBlocks, 1);
    EXPECT_EQ(noticedRows, 3);
    // Four items were there before; each of the three new ones brings itself, a placeholder and a
    // deeper item, so the total is 13.
    EXPECT_EQ(tree.GetCount(), 4 + 3 * 3);
    for (HTREEITEM item : made) {
        EXPECT_EQ(tree.GetParentItem(item), parent);
        HTREEITEM holder = tree.GetChildItem(item);
        ASSERT_NE(holder, nullptr);
        EXPECT_EQ(tree.GetItemText(holder), u"placeholder");
        EXPECT_EQ(tree.GetItemText(tree.GetChildItem(holder)), u"deeper");
    }
    // The caret and the view's current row stayed on their item, now the block's neighbour.
    EXPECT_EQ(tree.GetSelectedItem(), kept);
    // The control's caret and the view's current index are checked separately, since rows inserted
    // above could shift one and not the other.
    EXPECT_EQ(tree.GetView()->currentIndex().data().toString(), QStringLiteral("kept"));
    // The view shows the block and opens a new item like any other.
    QApplication::processEvents();
    RECT row{};
    EXPECT_TRUE(tree.GetItemRect(made[0], &row, FALSE));
    ASSERT_TRUE(tree.Expand(made[0], TVE_EXPAND));
    EXPECT_EQ(tree.GetNextItem(made[0], TVGN_NEXTVISIBLE), tree.GetChildItem(made[0]));
    // The placeholder was added before its parent reached the view, so having a rectangle shows
    // that the view has taken it in.
    EXPECT_TRUE(tree.GetItemRect(tree.GetChildItem(made[0]), &row, FALSE));

    // After a given sibling, and at the end of the top level.
    std::u16string mid = u"mid";
    TVITEMW one;
    // The mask names the only field that is filled in, so no data or child count is given.
    one.mask = TVIF_TEXT;
    one.pszText = mid.data();
    EXPECT_EQ(tree.InsertItems(TVI_ROOT, first, {one}).size(), 1u);
    // The same description given twice makes two separate items with equal text.
    EXPECT_EQ(tree.InsertItems(TVI_ROOT, TVI_LAST, {one, one}).size(), 2u);
    EXPECT_EQ(Texts(nullptr), (std::vector<std::u16string>{u"first", u"mid", u"last", u"parent", u"mid", u"mid"}));
}

TEST_F(TreeCtrlLayer, BulkInsertRefusals)
{
    HTREEITEM item = tree.InsertItem(u"item");
    std::u16string name = u"x";
    TVITEMW one;
    one.mask = TVIF_TEXT;
    one.pszText = name.data();
    // The handle is kept after its item is removed, to serve as a stale parent in the cases below.
    HTREEITEM removed = tree.InsertItem(u"gone");
    tree.DeleteItem(removed);
    struct Case {
        const char* what;
        HTREEITEM parent;
        HTREEITEM after;
        std::vector<TVITEMW> items;
    };
    const Case cases[] = {
        {"sorted", item, TVI_SORT, {one}},
        {"removed parent", removed, TVI_LAST, {one}},
        {"nothing", item, TVI_LAST, {}},
    };
    // Each refusal has to be complete: no handles returned, no call of the fill function, and no
    // item added.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bool filled = false;
        EXPECT_TRUE(tree.InsertItems(c.parent, c.after, c.items, [&](HTREEITEM, size_t) { filled = true; }).empty());
        EXPECT_FALSE(filled);
        // Only "item" is left, since "gone" was removed before the cases began.
        EXPECT_EQ(tree.GetCount(), 1);
    }
}

} // namespace
