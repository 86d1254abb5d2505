// The tiles field picker over the real metadata fields: what it offers, how the stored lists come
// in, the count edits, Defaults per mode, OK and Cancel, and where removed fields go back.
#include "shell/options/TilesPickerInstall.h"
#include "browser/CTilesPickerDialog.h"

#include "shell/options/OptionsFieldPickers.h"
#include "metadata/CMetadataHandler.h"
#include "options/COptions.h"
#include "platform/lang/LanguageBundle.h"

#include "FakeMetadataCatalog.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <set>

using namespace orquil::browser;
using orquil::ui::CMultiplePropertyPickerDialogTree;

namespace {

// Creates the QApplication that widgets need, once per process. Later calls find the instance and
// return, because Qt allows only one application object at a time. It is left alive for the
// remaining tests rather than deleted.
void EnsureTilesPickerApp()
{
    if (QApplication::instance())
        return;
    // QApplication keeps a reference to argc and uses argv for as long as it lives, so these have
    // to be static; locals would dangle once this function returned.
    static int argc = 1;
    static char name[] = "test";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
}

// The test's own list of tags the picker must hide, kept apart from the picker's code so that the
// two can disagree. The range 33 to 39 includes both ends.
bool TilesTagNeverOffered(int tag)
{
    return tag == 16 || tag == 23 || tag == 25 || tag == 29 || tag == 30 || (tag >= 33 && tag <= 39) || tag == 97 ||
           tag == 98;
}

// Each test gets a freshly built handler and fresh options. The usual course is StoreList, then
// Open, then driving the dialog through its buttons, then comparing Rows with what the options
// hold after OK or Cancel.
class TilesPickerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The application must exist before a test creates its first widget. A failed bundle load
        // ends SetUp here and gtest skips the test body, but TearDown still runs, so it has to
        // cope with null pointers.
        EnsureTilesPickerApp();
        ASSERT_TRUE(orquil::lang::LoadBundle(ORQUIL_TILES_PICKER_LANGUAGE_BUNDLE));
        handler = std::make_unique<CMetadataHandler>(&catalog);
        handler->Build();
        options = std::make_unique<CFileListOptions>(u"Software\\ZEL Systems\\Orquil Vantor\\70");
        // The reference is made over the object that the unique_ptr above owns, so it must be
        // cleared before that object is deleted.
        ref = LockedSharedRef<CFileListOptions>(options.get());
    }
    void TearDown() override
    {
        // Order matters: an installed picker can hold a raw pointer to the handler, so the pickers
        // go first, then the reference to the options, then the options and the handler.
        orquil::options::SetOptionsFieldPickers({});
        ref = {};
        options.reset();
        handler.reset();
        orquil::lang::UnloadBundle();
    }

    // Creates the dialog without running it modally, so the test keeps control and can press
    // buttons and read state in between. The stored list has to be in place before this call. The
    // dialog works on the fixture's handler and options and must be destroyed before TearDown.
    std::unique_ptr<CTilesPickerDialog> Open(int mode)
    {
        auto dialog = std::make_unique<CTilesPickerDialog>(handler.get(), ref, nullptr, mode);
        EXPECT_TRUE(dialog->Create(nullptr));
        return dialog;
    }
    static void Press(CTilesPickerDialog& dialog, int id)
    {
        // QAbstractButton::click does nothing on a disabled button, so a press also shows what a
        // user could reach. The assertion below leaves only this helper, not the calling test.
        auto* button = qobject_cast<QAbstractButton*>(dialog.GetDlgItem(id));
        ASSERT_NE(button, nullptr);
        button->click();
    }
    static bool Enabled(CTilesPickerDialog& dialog, int id) { return dialog.GetDlgItem(id)->isEnabled(); }

    // Reads the rows from the data behind them, in list order and in the form the options store,
    // so the result compares directly with GetFields. The visible text is checked separately where
    // it matters.
    static std::vector<CTilesInfo> Rows(CTilesPickerDialog& dialog)
    {
        std::vector<CTilesInfo> rows;
        CTilesPropertyListCtrl* list = dialog.GetList();
        for (int row = 0; row < list->GetItemCount(); ++row) {
            const TilesData* data = CTilesPropertyListCtrl::RowData(list->topLevelItem(row));
            rows.push_back(CTilesInfo{data->field->GetTag(), data->group, data->count});
        }
        return rows;
    }
    static std::vector<int> TreeTags(CTilesPickerDialog& dialog)
    {
        std::vector<int> tags;
        auto* tree = dialog.GetTree();
        for (QTreeWidgetItem* item = tree->FirstItem(); item; item = tree->NextTreeItem(item)) {
            auto* data = static_cast<TilesData*>(CMultiplePropertyPickerDialogTree::GetItemData(item));
            // Group nodes carry data with a null field; only the leaves have a tag to report.
            if (data && data->field)
                tags.push_back(data->field->GetTag());
        }
        return tags;
    }
    // Gives one entry per tree item, nodes and leaves alike, so a group appears as often as it has
    // items. It reads the data without a null check and so relies on every item having some.
    static std::vector<int> TreeGroups(CTilesPickerDialog& dialog)
    {
        std::vector<int> groups;
        auto* tree = dialog.GetTree();
        for (QTreeWidgetItem* item = tree->FirstItem(); item; item = tree->NextTreeItem(item))
            groups.push_back(static_cast<TilesData*>(CMultiplePropertyPickerDialogTree::GetItemData(item))->group);
        return groups;
    }
    // Finds the field's leaf in the tree. Null means the field isn't there, either because it sits
    // in the list or because the picker doesn't offer it.
    static QTreeWidgetItem* LeafOf(CTilesPickerDialog& dialog, int tag)
    {
        auto* tree = dialog.GetTree();
        for (QTreeWidgetItem* item = tree->FirstItem(); item; item = tree->NextTreeItem(item)) {
            auto* data = static_cast<TilesData*>(CMultiplePropertyPickerDialogTree::GetItemData(item));
            if (data && data->field && data->field->GetTag() == tag)
                return item;
        }
        return nullptr;
    }
    static QTreeWidgetItem* NodeOf(CTilesPickerDialog& dialog, int group)
    {
        auto* tree = dialog.GetTree();
        for (QTreeWidgetItem* item = tree->FirstItem(); item; item = tree->NextTreeItem(item)) {
            auto* data = static_cast<TilesData*>(CMultiplePropertyPickerDialogTree::GetItemData(item));
            // Leaves carry their group number too, so the null field is what tells the group's own
            // node from its fields.
            if (data && !data->field && data->group == group)
                return item;
        }
        return nullptr;
    }
    void StoreList(CFileListOptions::FieldList list, const std::vector<CTilesInfo>& items)
    {
        options->SetFields(list, items);
    }
    /// Every offered field of the groups under the root group with the bit, depth-first.
    std::vector<const MetadataField*> Offered(std::uint32_t bit) const
    {
        std::vector<const MetadataField*> fields;
        // A std::function rather than auto, because the lambda has to call itself by name and
        // captures itself by reference.
        std::function<void(int)> walk = [&](int group) {
            // Returning here drops the whole subtree, not just the group's own tags, so a
            // sub-group of a maker-note group isn't visited through it either.
            if (group >= 13 && group <= 23)
                return;
            const auto& record = handler->GetFieldGroups()[std::size_t(group)];
            // The root group only leads to its children; tags recorded directly on it are not
            // counted as offered.
            if (group != 0)
                for (int tag : record.tags) {
                    const MetadataField* field = handler->GetField(tag);
                    // A bit of 0 switches the flag filter off. With a bit given, a field counts
                    // when its flags contain it: flags 6 pass for bit 2 and fail for bit 1.
                    if (field && !TilesTagNeverOffered(tag) && (bit == 0 || (field->GetFlags() & bit) != 0))
                        fields.push_back(field);
                }
            for (int child : record.children)
                walk(child);
        };
        walk(0);
        return fields;
    }
    /// Every field of the groups in the list (and their sub-groups) as stored list items.
    std::vector<CTilesInfo> AllFieldsOf(std::initializer_list<int> groups) const
    {
        std::vector<CTilesInfo> items;
        // Unlike Offered, this starts at the given groups, ignores the flags and has no exclusion
        // for groups 13 to 23. Each item keeps the sub-group it was found in, since a stored item
        // is matched by tag and group together.
        std::function<void(int)> walk = [&](int group) {
            const auto& record = handler->GetFieldGroups()[std::size_t(group)];
            for (int tag : record.tags)
                if (handler->GetField(tag) && !TilesTagNeverOffered(tag))
                    items.push_back(CTilesInfo{tag, group, 1});
            for (int child : record.children)
                walk(child);
        };
        for (int group : groups)
            walk(group);
        return items;
    }

    // Declared before the handler, which points at it, so that it is destroyed after the handler.
    // In the same way the reference comes last and goes before the options.
    FakeMetadataCatalog catalog;
    std::unique_ptr<CMetadataHandler> handler;
    std::unique_ptr<CFileListOptions> options;
    LockedSharedRef<CFileListOptions> ref;
};

TEST_F(TilesPickerTest, MakerNoteGroupsAndHiddenTagsAreNeverOffered)
{
    // A maker-note field, a hidden file field, a hidden catalogue field and a real one.
    const int makerNoteTag = handler->GetFieldGroups()[14].tags.at(0);
    // Four items go in and three must be dropped: the maker-note field and tags 16 and 23. Only
    // tag 10 with its count of 3 may reach the list.
    StoreList(CFileListOptions::kThumbsList, {{makerNoteTag, 14, 2}, {16, 1, 1}, {23, 2, 1}, {10, 1, 3}});
    auto dialog = Open(0);

    const std::vector<int> groups = TreeGroups(*dialog);
    EXPECT_TRUE(std::none_of(groups.begin(), groups.end(), [](int g) { return g >= 13 && g <= 23; }));
    const std::vector<int> tags = TreeTags(*dialog);
    EXPECT_TRUE(std::none_of(tags.begin(), tags.end(), TilesTagNeverOffered));
    EXPECT_EQ(LeafOf(*dialog, makerNoteTag), nullptr);
    // Everything else is offered exactly once, in the tree or the list.
    EXPECT_EQ(tags.size() + 1, Offered(0).size());
    // Group 4 has a node of its own, while the root group 0 has none; its children stand at the
    // top level of the tree.
    ASSERT_NE(NodeOf(*dialog, 4), nullptr);
    EXPECT_EQ(NodeOf(*dialog, 0), nullptr);

    const std::vector<CTilesInfo> expectedRows{{10, 1, 3}};
    EXPECT_EQ(Rows(*dialog), expectedRows);
    EXPECT_EQ(dialog->GetList()->topLevelItem(0)->text(0),
              QString::fromStdU16String(handler->GetFieldGroups()[1].name + u": " + handler->GetField(10)->Name()));
    // OK writes back the rows as shown, so the three dropped items also disappear from the stored
    // list.
    Press(*dialog, IDOK);
    EXPECT_EQ(dialog->result(), IDOK);
    EXPECT_EQ(options->GetFields(CFileListOptions::kThumbsList), expectedRows);
}

TEST_F(TilesPickerTest, StoredListsComeInOnceInTheirOrder)
{
    // One stored list and the rows it must produce. The same rows are expected in the options
    // after OK, so opening and confirming cleans up the stored list.
    struct Case {
        const char* what;
        std::vector<CTilesInfo> stored;
        std::vector<CTilesInfo> shown;
    };
    const Case cases[] = {
        {"a doubled field keeps its first place and count",
         {{10, 1, 2}, {44, 3, 1}, {10, 1, 5}, {19, 2, 4}},
         {{10, 1, 2}, {44, 3, 1}, {19, 2, 4}}},
        {"an unknown or hidden item in front disturbs nothing",
         {{999, 1, 1}, {16, 1, 1}, {19, 2, 2}, {10, 1, 1}},
         {{19, 2, 2}, {10, 1, 1}}},
        {"a field stored with the wrong group is not found", {{10, 3, 1}, {44, 3, 7}}, {{44, 3, 7}}},
        {"nothing stored", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Stored anew for each case, because OK at the end of the previous pass rewrote this list.
        StoreList(CFileListOptions::kTilesList, c.stored);
        auto dialog = Open(1);
        EXPECT_EQ(Rows(*dialog), c.shown);
        for (int row = 0; row < dialog->GetList()->GetItemCount(); ++row)
            EXPECT_EQ(dialog->GetList()->topLevelItem(row)->text(1), QString::number(c.shown[std::size_t(row)].count));
        Press(*dialog, IDOK);
        EXPECT_EQ(options->GetFields(CFileListOptions::kTilesList), c.shown);
        EXPECT_EQ(options->GetFieldCount(CFileListOptions::kTilesList), int(c.shown.size()));
    }
}

TEST_F(TilesPickerTest, CountEditsTakeOneToNineOnly)
{
    // What is typed into the count cell, whether the edit is confirmed, and the count expected
    // afterwards. Every case starts from a stored count of 4, so an expected 4 means the edit was
    // turned down.
    struct Case {
        QString typed;
        bool accept;
        int count;
    };
    // 9 and 1 are the ends of the range. 0, a letter and an empty text are confirmed but leave the
    // 4 alone, and a valid 7 is lost because the edit is cancelled.
    const Case cases[] = {{"9", true, 9}, {"1", true, 1}, {"0", true, 4},
                          {"x", true, 4}, {"", true, 4},  {"7", false, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        StoreList(CFileListOptions::kThumbsList, {{10, 1, 4}});
        auto dialog = Open(0);
        CTilesPropertyListCtrl* list = dialog->GetList();
        ASSERT_TRUE(list->BeginCellEdit(0, 1));
        ASSERT_NE(list->GetCellEditor(), nullptr);
        // Emptied first so that the typed text stands alone; the empty case then really confirms
        // an empty editor. Typing goes in as key events, so any filtering by the editor takes
        // part.
        list->GetCellEditor()->clear();
        QTest::keyClicks(list->GetCellEditor(), c.typed);
        list->EndCellEdit(c.accept);
        EXPECT_EQ(Rows(*dialog).at(0).count, c.count);
        EXPECT_EQ(list->topLevelItem(0)->text(1), QString::number(c.count));
        // Column 0 is the label, which can't be edited, so 0 also serves as the value for no edit
        // in progress.
        EXPECT_EQ(list->GetEditColumn(), 0);
    }
    // The label column is never edited; a click on the count cell opens the editor there.
    StoreList(CFileListOptions::kThumbsList, {{10, 1, 4}});
    auto dialog = Open(0);
    CTilesPropertyListCtrl* list = dialog->GetList();
    // The cell's rectangle below is needed for a real mouse click, so the dialog has to be shown
    // and laid out first.
    dialog->show();
    EXPECT_FALSE(list->BeginCellEdit(0, 0));
    const QRect cell = list->visualRect(list->model()->index(0, 1));
    // visualRect is given in viewport coordinates, which is why the click goes to the viewport and
    // not to the list itself.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cell.center());
    ASSERT_NE(list->GetCellEditor(), nullptr);
    EXPECT_EQ(list->GetEditColumn(), 1);
    // The editor isn't cleared here: the typed 6 must replace the 4 that was there, not join it as
    // 46. Return then confirms the edit.
    QTest::keyClicks(list->GetCellEditor(), "6");
    QTest::keyClick(list->GetCellEditor(), Qt::Key_Return);
    EXPECT_EQ(Rows(*dialog).at(0).count, 6);
    // No count column for info tips.
    auto tips = Open(2);
    EXPECT_EQ(tips->GetList()->columnCount(), 1);
}

TEST_F(TilesPickerTest, DefaultsGiveEveryEligibleFieldOnceInStandardOrder)
{
    // Ties a dialog mode to the list it edits and to the field flag that makes a field a default
    // for it. Note the crossing: mode 0 goes with kFieldUseTile2 and mode 1 with kFieldUseTile1.
    struct Case {
        int mode;
        CFileListOptions::FieldList list;
        std::uint32_t bit;
    };
    const Case cases[] = {{0, CFileListOptions::kThumbsList, kFieldUseTile2},
                          {1, CFileListOptions::kTilesList, kFieldUseTile1},
                          {2, CFileListOptions::kInfoTipsList, kFieldUseTile3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        // A stored ineligible field with a count goes back to the tree.
        std::uint32_t other = c.bit == kFieldUseTile1 ? kFieldUseTile3 : kFieldUseTile1;
        // Takes the first offered field without this mode's flag, whichever it is, so the test
        // doesn't depend on a fixed tag.
        const MetadataField* ineligible = nullptr;
        for (const MetadataField* field : Offered(0))
            if ((field->GetFlags() & c.bit) == 0) {
                ineligible = field;
                break;
            }
        ASSERT_NE(ineligible, nullptr);
        (void)other;
        // Whatever the handler marks for the mode; a list may well have none.
        const std::vector<const MetadataField*> eligible = Offered(c.bit);
        // The group is looked up from the handler because an item stored under a wrong group would
        // be dropped on opening. The count of 3, and the 5 below, differ from the 1 that Defaults
        // must give.
        std::vector<CTilesInfo> stored{{ineligible->GetTag(), handler->GetTagSlot(ineligible->GetTag()).group, 3}};
        // One eligible field is already in the list before Defaults is pressed; it must end up
        // there once, with its count set back to 1. With no eligible field, back() would have
        // nothing to return.
        if (!eligible.empty())
            stored.push_back({eligible.back()->GetTag(), handler->GetTagSlot(eligible.back()->GetTag()).group, 5});
        StoreList(c.list, stored);
        auto dialog = Open(c.mode);
        Press(*dialog, IDC_TILES_DEFAULTS);

        const std::vector<CTilesInfo> rows = Rows(*dialog);
        // Multisets, so that a field listed twice makes the comparison fail; plain sets would hide
        // the duplicate.
        std::multiset<int> shownTags, eligibleTags;
        for (const CTilesInfo& row : rows) {
            shownTags.insert(row.tag);
            EXPECT_EQ(row.count, 1);
        }
        for (const MetadataField* field : eligible)
            eligibleTags.insert(field->GetTag());
        EXPECT_EQ(shownTags, eligibleTags);
        if (c.mode == 2) {
            EXPECT_GE(rows.size(), 2u); // the handler's own file and image fields
        // Comparing neighbours is enough to show that the whole list ascends. Starting at 1 keeps
        // i - 1 in range, and EXPECT_LE lets fields of equal order stand side by side.
        for (std::size_t i = 1; i < rows.size(); ++i)
            EXPECT_LE(handler->GetField(rows[i - 1].tag)->GetDisplayOrder(),
                      handler->GetField(rows[i].tag)->GetDisplayOrder());
        }
        EXPECT_NE(LeafOf(*dialog, ineligible->GetTag()), nullptr);
        // Defaults leaves no row selected.
        for (int row = 0; row < dialog->GetList()->GetItemCount(); ++row)
            EXPECT_FALSE(dialog->GetList()->topLevelItem(row)->isSelected());

        Press(*dialog, IDOK);
        // Holds for an empty result as well: where no field is eligible, OK stores an empty list
        // with a count of 0.
        EXPECT_EQ(options->GetFields(c.list), rows);
        EXPECT_EQ(options->GetFieldCount(c.list), int(rows.size()));
    }
}

TEST_F(TilesPickerTest, OkWritesOnlyTheModesListAndCancelNothing)
{
    // The three lists differ from one another, so a write to the wrong list can't go unnoticed.
    const std::vector<CTilesInfo> tiles{{44, 3, 1}}, thumbs{{10, 1, 2}}, tips{{19, 2, 1}};
    struct Case {
        int mode;
        CFileListOptions::FieldList list;
    };
    const Case cases[] = {
        {0, CFileListOptions::kThumbsList}, {1, CFileListOptions::kTilesList}, {2, CFileListOptions::kInfoTipsList}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        // All three are stored again on each pass, since OK in the previous pass added a field to
        // one of them.
        StoreList(CFileListOptions::kTilesList, tiles);
        StoreList(CFileListOptions::kThumbsList, thumbs);
        StoreList(CFileListOptions::kInfoTipsList, tips);
        {
            // This dialog makes a real change before Cancel, so the checks below prove that the
            // change was thrown away. The inner block destroys it before the next dialog opens on
            // the same options.
            auto dialog = Open(c.mode);
            dialog->GetTree()->SetFieldCheck(LeafOf(*dialog, 47), true);
            Press(*dialog, IDC_TILES_ADD);
            Press(*dialog, IDCANCEL);
            EXPECT_EQ(dialog->result(), IDCANCEL);
        }
        EXPECT_EQ(options->GetFields(CFileListOptions::kTilesList), tiles);
        EXPECT_EQ(options->GetFields(CFileListOptions::kThumbsList), thumbs);
        EXPECT_EQ(options->GetFields(CFileListOptions::kInfoTipsList), tips);

        auto dialog = Open(c.mode);
        std::vector<CTilesInfo> expected = options->GetFields(c.list);
        dialog->GetTree()->SetFieldCheck(LeafOf(*dialog, 47), true);
        Press(*dialog, IDC_TILES_ADD);
        // With no row selected the added field goes to the end, under its group 3 and with a count
        // of 1.
        expected.push_back({47, 3, 1});
        Press(*dialog, IDOK);
        EXPECT_EQ(options->GetFields(c.list), expected);
        // The sum adds up the counts of a list, but reads 0 for the tiles list. For thumbnails it
        // is 2 stored plus 1 added, so 3; for info tips 1 plus 1, so 2. front() is still the
        // stored item, because the new one was appended.
        const int sum = c.list == CFileListOptions::kTilesList ? 0 : 1 + expected.front().count;
        EXPECT_EQ(options->GetFieldCountSum(c.list), sum);
        for (CFileListOptions::FieldList other :
             {CFileListOptions::kTilesList, CFileListOptions::kThumbsList, CFileListOptions::kInfoTipsList})
            if (other != c.list) {
                EXPECT_EQ(options->GetFields(other), other == CFileListOptions::kTilesList    ? tiles
                                                     : other == CFileListOptions::kThumbsList ? thumbs
                                                                                              : tips);
            }
    }
}

TEST_F(TilesPickerTest, EmptiedGroupsGoAndComeBackUnderTheirParents)
{
    // Storing every field of a top group and its sub-groups empties that branch of the tree.
    // Taking one row back must then rebuild just the nodes that lead to it.
    struct Case {
        const char* what;
        std::vector<CTilesInfo> stored;
        int group;  ///< the group of the row taken back
        int parent; ///< the group its node is recreated under (0 at the root)
    };
    const Case cases[] = {
        {"an EXIF sub-group under group 4", AllFieldsOf({4}), 8, 4},
        {"an IPTC sub-group under group 24", AllFieldsOf({24}), 25, 24},
        {"the image group at the root", AllFieldsOf({3}), 3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StoreList(CFileListOptions::kInfoTipsList, c.stored);
        auto dialog = Open(2);
        // The starting point of the test: with all their fields in the list, neither the group nor
        // its parent has a node left.
        ASSERT_EQ(NodeOf(*dialog, c.group), nullptr);
        if (c.parent) {
            ASSERT_EQ(NodeOf(*dialog, c.parent), nullptr);
        }
        const std::vector<CTilesInfo> rows = Rows(*dialog);
        // Finds the first row of the wanted group. The iterator points into the local copy of the
        // rows, so it stays valid after the dialog's row is removed.
        const auto at = std::find_if(rows.begin(), rows.end(), [&](const CTilesInfo& r) { return r.group == c.group; });
        ASSERT_NE(at, rows.end());
        const int row = int(at - rows.begin());
        dialog->RemoveChosenField(row);

        QTreeWidgetItem* leaf = LeafOf(*dialog, at->tag);
        ASSERT_NE(leaf, nullptr);
        EXPECT_EQ(leaf->text(0), QString::fromStdU16String(handler->GetField(at->tag)->Name()));
        // The field comes back unchecked and as the current item, so it is not already marked to
        // be added again.
        EXPECT_EQ(CMultiplePropertyPickerDialogTree::GetItemState(leaf),
                  CMultiplePropertyPickerDialogTree::kStateUnchecked);
        EXPECT_EQ(dialog->GetTree()->currentItem(), leaf);
        QTreeWidgetItem* node = leaf->parent();
        // The leaf hangs directly under its own group's node, and the lookup by group number finds
        // that same node. For group 8 the next level up must be group 4, which itself stands at
        // the top.
        ASSERT_EQ(node, NodeOf(*dialog, c.group));
        if (c.parent) {
            ASSERT_NE(node->parent(), nullptr);
            EXPECT_EQ(node->parent(), NodeOf(*dialog, c.parent));
            EXPECT_EQ(node->parent()->parent(), nullptr);
        } else {
            EXPECT_EQ(node->parent(), nullptr);
        }
        EXPECT_EQ(dialog->GetList()->GetItemCount(), int(rows.size()) - 1);

        // Added again, the field takes its emptied node and parents with it.
        dialog->GetTree()->SetFieldCheck(leaf, true);
        Press(*dialog, IDC_TILES_ADD);
        EXPECT_EQ(NodeOf(*dialog, c.group), nullptr);
        if (c.parent) {
            EXPECT_EQ(NodeOf(*dialog, c.parent), nullptr);
        }
        EXPECT_EQ(dialog->GetList()->GetItemCount(), int(rows.size()));
    }
}

TEST_F(TilesPickerTest, ButtonsAndRowMovesFollowTheSelection)
{
    // The rows start as tags 4, 9, 10, 44 and 19; the positions checked below all follow from this
    // order.
    StoreList(CFileListOptions::kThumbsList, {{4, 1, 1}, {9, 1, 1}, {10, 1, 1}, {44, 3, 1}, {19, 2, 1}});
    auto dialog = Open(0);
    CTilesPropertyListCtrl* list = dialog->GetList();
    EXPECT_FALSE(Enabled(*dialog, IDC_TILES_REMOVE));
    EXPECT_FALSE(Enabled(*dialog, IDC_TILES_ADD));
    EXPECT_TRUE(Enabled(*dialog, IDC_TILES_DEFAULTS));

    // No selection: Remove does nothing.
    Press(*dialog, IDC_TILES_REMOVE);
    EXPECT_EQ(list->GetItemCount(), 5);

    list->topLevelItem(0)->setSelected(true);
    EXPECT_TRUE(Enabled(*dialog, IDC_TILES_REMOVE));
    // The first row can't move up. After Down it is at index 1 and Up is enabled, so the selection
    // has moved along with the row; that is why the next press moves the same field back.
    EXPECT_FALSE(Enabled(*dialog, IDC_TILES_UP));
    EXPECT_TRUE(Enabled(*dialog, IDC_TILES_DOWN));
    Press(*dialog, IDC_TILES_DOWN);
    EXPECT_EQ(Rows(*dialog).at(1).tag, 4);
    EXPECT_TRUE(Enabled(*dialog, IDC_TILES_UP));
    Press(*dialog, IDC_TILES_UP);
    EXPECT_EQ(Rows(*dialog).at(0).tag, 4);
    EXPECT_FALSE(Enabled(*dialog, IDC_TILES_UP));

    // Rows 1 and 3 of five: the former row 4 (now 2) is selected.
    list->clearSelection();
    list->topLevelItem(1)->setSelected(true);
    list->topLevelItem(3)->setSelected(true);
    // Moving works on a single row, so selecting two disables both buttons. Remove does take
    // several rows: 9 and 44 go, leaving 4, 10 and 19.
    EXPECT_FALSE(Enabled(*dialog, IDC_TILES_UP));
    EXPECT_FALSE(Enabled(*dialog, IDC_TILES_DOWN));
    Press(*dialog, IDC_TILES_REMOVE);
    const std::vector<int> left{4, 10, 19};
    std::vector<int> tags;
    for (const CTilesInfo& row : Rows(*dialog))
        tags.push_back(row.tag);
    EXPECT_EQ(tags, left);
    // Index 2 is tag 19, the row that followed the last removed one. A search from index 3, past
    // the end of the three rows, finds nothing and gives -1.
    EXPECT_EQ(list->GetNextSelected(0), 2);
    EXPECT_EQ(list->GetNextSelected(3), -1);
    // Removing the last row selects the new last one; Delete does the same as Remove.
    list->setFocus();
    // Takes out tag 19, the selected last row; tags 4 and 10 remain and the selection falls back
    // to index 1.
    QTest::keyClick(list, Qt::Key_Delete);
    EXPECT_EQ(list->GetItemCount(), 2);
    EXPECT_EQ(list->GetNextSelected(0), 1);

    // Add after the one selected row, in tree order.
    list->clearSelection();
    list->topLevelItem(0)->setSelected(true);
    // Checked as 47 and then 44, so that a result in order of checking could differ from tree
    // order. Tag 44 is back in the tree only because it was removed from the list above.
    dialog->GetTree()->SetFieldCheck(LeafOf(*dialog, 47), true);
    dialog->GetTree()->SetFieldCheck(LeafOf(*dialog, 44), true);
    EXPECT_TRUE(Enabled(*dialog, IDC_TILES_ADD));
    std::vector<QTreeWidgetItem*> checked;
    dialog->GetTree()->GetSelectedItems(checked);
    ASSERT_EQ(checked.size(), 2u);
    // Read before Add is pressed, because Add takes the checked leaves out of the tree and the
    // pointers should not be used after that.
    const int firstTag =
        static_cast<TilesData*>(CMultiplePropertyPickerDialogTree::GetItemData(checked[0]))->field->GetTag();
    Press(*dialog, IDC_TILES_ADD);
    const std::vector<CTilesInfo> rows = Rows(*dialog);
    ASSERT_EQ(rows.size(), 4u);
    // The new fields go between tag 4 at index 0 and tag 10, which moves to index 3. The selection
    // passes from the old row to the two new ones, and with no field left checked Add is disabled
    // again.
    EXPECT_EQ(rows[1].tag, firstTag);
    EXPECT_EQ(rows[2].tag, firstTag == 44 ? 47 : 44);
    EXPECT_FALSE(list->topLevelItem(0)->isSelected());
    EXPECT_TRUE(list->topLevelItem(1)->isSelected() && list->topLevelItem(2)->isSelected());
    EXPECT_FALSE(Enabled(*dialog, IDC_TILES_ADD));
}

TEST_F(TilesPickerTest, OnlyTheBoxOrSpaceChecksAField)
{
    // With nothing stored, group 1 keeps all its fields in the tree, which the count at the end of
    // the test relies on.
    StoreList(CFileListOptions::kThumbsList, {});
    auto dialog = Open(0);
    dialog->resize(700, 500);
    dialog->show();
    auto* tree = dialog->GetTree();
    QTreeWidgetItem* node = NodeOf(*dialog, 1);
    ASSERT_NE(node, nullptr);
    // Item rectangles are only usable once the node is open, the leaf is scrolled into view and
    // pending layout events have been handled.
    tree->expandItem(node);
    QTreeWidgetItem* leaf = node->child(0);
    tree->scrollToItem(leaf);
    QApplication::processEvents();

    // A click on the text neither checks nor selects.
    const QRect text = tree->visualItemRect(leaf);
    // Close to the right edge of the item's rectangle and so well away from the check box.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, QPoint(text.right() - 4, text.center().y()));
    EXPECT_FALSE(CMultiplePropertyPickerDialogTree::IsItemChecked(leaf));
    EXPECT_NE(tree->currentItem(), leaf);
    EXPECT_FALSE(Enabled(*dialog, IDC_TILES_ADD));

    const QRect box = tree->CheckBoxRect(leaf);
    // An empty rectangle would mean there is no box to click, and the clicks below would prove
    // nothing.
    ASSERT_FALSE(box.isEmpty());
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, box.center());
    EXPECT_TRUE(CMultiplePropertyPickerDialogTree::IsItemChecked(leaf));
    EXPECT_TRUE(Enabled(*dialog, IDC_TILES_ADD));
    // A double-click on the box toggles once, not twice. (QTest moves its event clock past the
    // double-click interval after each click, so the click above does not pair with the press below.)
    // What the window system sends for a double-click: press, release, press, double-click, release.
    QTest::mousePress(tree->viewport(), Qt::LeftButton, {}, box.center());
    QTest::mouseRelease(tree->viewport(), Qt::LeftButton, {}, box.center());
    QTest::mousePress(tree->viewport(), Qt::LeftButton, {}, box.center());
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, box.center());
    QTest::mouseRelease(tree->viewport(), Qt::LeftButton, {}, box.center());
    // The single click above left the field checked, so one toggle makes it unchecked; a second
    // one would have left it checked.
    EXPECT_FALSE(CMultiplePropertyPickerDialogTree::IsItemChecked(leaf));

    // Space toggles a field, not a group.
    tree->setCurrentItem(leaf);
    const bool before = CMultiplePropertyPickerDialogTree::IsItemChecked(leaf);
    tree->setFocus();
    QTest::keyClick(tree, Qt::Key_Space);
    EXPECT_NE(CMultiplePropertyPickerDialogTree::IsItemChecked(leaf), before);
    tree->setCurrentItem(node);
    QTest::keyClick(tree, Qt::Key_Space);
    // A group has no check state at all, and Space must not give it one.
    EXPECT_EQ(CMultiplePropertyPickerDialogTree::GetItemState(node), CMultiplePropertyPickerDialogTree::kStateNone);

    // Adding a whole group keeps its order and removes its node.
    const int fields = node->childCount();
    dialog->AddTreeItem(node, -1);
    EXPECT_EQ(NodeOf(*dialog, 1), nullptr);
    EXPECT_EQ(dialog->GetList()->GetItemCount(), fields);
}

// A picture of the dialog for review, when asked for.
TEST_F(TilesPickerTest, PictureOfThePicker)
{
    // The variable holds the path to save to; Qt picks the image format from its file suffix.
    // Without it the test is skipped, not failed.
    const char* shot = std::getenv("ORQUIL_TILES_PICKER_SHOT");
    if (!shot)
        GTEST_SKIP() << "no picture asked for";
    StoreList(CFileListOptions::kThumbsList, {{10, 1, 2}, {44, 3, 1}, {19, 2, 3}, {9, 1, 1}});
    auto dialog = Open(0);
    dialog->resize(700, 460);
    dialog->show();
    auto* tree = dialog->GetTree();
    for (int group : {1, 3, 4})
        if (QTreeWidgetItem* node = NodeOf(*dialog, group))
            tree->expandItem(node);
    if (QTreeWidgetItem* leaf = LeafOf(*dialog, 47))
        tree->SetFieldCheck(leaf, true);
    dialog->GetList()->topLevelItem(1)->setSelected(true);
    // Lets the expanding, checking and selecting above be laid out before the window is grabbed.
    QApplication::processEvents();
    // getenv returns bytes in the local encoding, hence fromLocal8Bit for the path.
    ASSERT_TRUE(dialog->grab().save(QString::fromLocal8Bit(shot)));
}

TEST_F(TilesPickerTest, InstalledPickerRunsOnlyOverABuiltHandler)
{
    StoreList(CFileListOptions::kThumbsList, {{10, 1, 2}});
    // Installing the tiles picker leaves the other pickers as they were.
    orquil::options::OptionsFieldPickers others;
    others.columns = [](orquil::options::IOptionsDataManager*, LockedSharedRef<CFileListOptions>, QWidget*) {
        return INT_PTR(IDOK);
    };
    orquil::options::SetOptionsFieldPickers(others);
    // A getter that yields no handler still installs a picker; running it gives IDCANCEL without
    // waiting for a user. The same goes for a handler on which Build was not called, and the
    // stored list stays as it was in both cases.
    InstallTilesFieldPicker([] { return static_cast<CMetadataHandler*>(nullptr); });
    EXPECT_TRUE(static_cast<bool>(orquil::options::GetOptionsFieldPickers().columns));
    const auto& pickers = orquil::options::GetOptionsFieldPickers();
    ASSERT_TRUE(static_cast<bool>(pickers.tiles));
    EXPECT_EQ(pickers.tiles(0, nullptr, ref, nullptr), IDCANCEL);
    CMetadataHandler unbuilt(&catalog);
    EXPECT_EQ(RunTilesPickerDialog(&unbuilt, ref, nullptr, 0), IDCANCEL);
    EXPECT_EQ(options->GetFields(CFileListOptions::kThumbsList), (std::vector<CTilesInfo>{{10, 1, 2}}));

    // Over the real handler the modal picker writes what OK confirms.
    CMetadataHandler* real = handler.get();
    InstallTilesFieldPicker([real] { return real; });
    // Queued before the picker is called, because that call blocks in the dialog's own event loop.
    // The timer fires inside that loop, finds the visible picker and closes it with OK; without it
    // the test would wait forever.
    QTimer::singleShot(0, [] {
        for (QWidget* window : QApplication::topLevelWidgets())
            if (auto* picker = dynamic_cast<CTilesPickerDialog*>(window); picker && picker->isVisible()) {
                picker->OnDefaults();
                qobject_cast<QAbstractButton*>(picker->GetDlgItem(IDOK))->click();
            }
    });
    EXPECT_EQ(orquil::options::GetOptionsFieldPickers().tiles(0, nullptr, ref, nullptr), IDOK);
    // Defaults replaced the one stored field with all fields flagged for thumbnails, so the count
    // must match the test's own walk over the groups.
    EXPECT_EQ(options->GetFieldCount(CFileListOptions::kThumbsList), int(Offered(kFieldUseTile2).size()));
    // The file list page reaches the same picker for its info tips.
    QTimer::singleShot(0, [] {
        for (QWidget* window : QApplication::topLevelWidgets())
            if (auto* picker = dynamic_cast<CTilesPickerDialog*>(window); picker && picker->isVisible()) {
                EXPECT_EQ(picker->GetMode(), orquil::options::kTilesPickerInfoTipMode);
                picker->OnDefaults();
                qobject_cast<QAbstractButton*>(picker->GetDlgItem(IDOK))->click();
            }
    });
    // A separate options object, so this part reaches the list through the reference that COptions
    // hands out and not through the fixture's.
    COptions frameOptions(u"Software\\ZEL Systems\\Orquil Vantor\\70");
    EXPECT_EQ(orquil::options::GetOptionsFieldPickers().tiles(orquil::options::kTilesPickerInfoTipMode, nullptr,
                                                              frameOptions.GetFileListOptions(), nullptr),
              IDOK);
    // The options behind the reference are read through its lock.
    EXPECT_EQ(frameOptions.GetFileListOptions().GetGuard().Lock()->GetFieldCount(CFileListOptions::kInfoTipsList),
              int(Offered(kFieldUseTile3).size()));
    // An empty reference gives IDCANCEL even though the handler is built and the picker is
    // installed.
    EXPECT_EQ(orquil::options::GetOptionsFieldPickers().tiles(0, nullptr, LockedSharedRef<CFileListOptions>(), nullptr),
              IDCANCEL);

    // A null getter takes the tiles picker out again and leaves the columns picker alone.
    InstallTilesFieldPicker(nullptr);
    EXPECT_FALSE(static_cast<bool>(orquil::options::GetOptionsFieldPickers().tiles));
    EXPECT_TRUE(static_cast<bool>(orquil::options::GetOptionsFieldPickers().columns));
}

} // namespace
