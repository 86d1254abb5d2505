// The generic field picker over the catalogue's metadata fields: the initial list in its order
// without what is not offered, groups that go with their last field and come back under their
// parent, one field at a time when asked, and the rows selected after a removal.
#include "properties/editors/CGenericPropertyPickerDialog.h"
#include "properties/editors/CPropertyPickerDialog.h"
#include "properties/editors/CSinglePropertyPickerDialog.h"

#include <QTreeWidgetItemIterator>

#include "metadata/CMetadataHandler.h"
#include "platform/lang/LanguageBundle.h"
#include "tests/support/TestApplication.h"
#include "tests/properties/PropsMergeTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace {

using orquil::ui::CMultiplePropertyPickerDialogTree;

class GenericFieldPickerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        orquil::test::EnsureApplication();
        ASSERT_TRUE(orquil::lang::LoadBundle(ORQUIL_LANGUAGE_BUNDLE));
        // The handler is borrowed from the catalogue in m_files and is valid only as long as that
        // lives. The tests index its groups directly, so an unbuilt handler stops them here.
        m_handler = m_files.Data().GetMetadataHandler();
        ASSERT_TRUE(m_handler && m_handler->IsBuilt());
    }

    // The offered fields of a group, in the handler's order.
    std::vector<METADATA_TAG> Offered(int group) const
    {
        std::vector<METADATA_TAG> tags;
        // Both conditions matter: a tag may be one the picker offers and still have no field in
        // this handler. Tags returned from here can be looked up with GetField without a null
        // check.
        for (METADATA_TAG tag : m_handler->GetFieldGroups()[std::size_t(group)].tags)
            if (IsPickerOfferedTag(tag) && m_handler->GetField(tag))
                tags.push_back(tag);
        return tags;
    }

    // The offered fields of the first group that has at least count of them.
    std::vector<METADATA_TAG> GroupOfAtLeast(std::size_t count) const
    {
        // Group 0 is not searched. When no group is large enough the result is empty, so callers
        // assert the size before they index into it.
        for (int group = 1; group < CMetadataHandler::kGroupCount; ++group)
            if (std::vector<METADATA_TAG> tags = Offered(group); tags.size() >= count)
                return tags;
        return {};
    }

    // Reads the tags from the rows' own data, top to bottom, so comparing the result checks both
    // which fields are listed and their order. It expects every row to carry a field.
    static std::vector<METADATA_TAG> ListTags(const CGenericPropertyPickerDialog& picker)
    {
        std::vector<METADATA_TAG> tags;
        for (int row = 0; row < picker.GetList()->topLevelItemCount(); ++row)
            tags.push_back(CPropertyPickerListCtrl::RowData(picker.GetList()->topLevelItem(row))->field->GetTag());
        return tags;
    }

    orquil::test::CatalogueFiles m_files;
    CMetadataHandler* m_handler = nullptr;
};

TEST_F(GenericFieldPickerTest, InitialListKeepsItsOrderWithoutWhatIsNotOffered)
{
    const std::vector<METADATA_TAG> camera = GroupOfAtLeast(3);
    ASSERT_GE(camera.size(), 3u);
    // The fields are given in the reverse of the handler's order, so a picker that sorted its
    // initial list would fail. Tag 16 in the middle has to drop out without disturbing its
    // neighbours.
    CGenericPropertyPickerDialog picker(m_handler, {camera[2], 16, camera[0]}, nullptr, nullptr, false);
    ASSERT_TRUE(picker.Create(nullptr));
    EXPECT_EQ(ListTags(picker), (std::vector<METADATA_TAG>{camera[2], camera[0]}));
    EXPECT_EQ(picker.FindFieldItem(camera[0]), nullptr) << "a chosen field leaves the tree";
    EXPECT_NE(picker.FindFieldItem(camera[1]), nullptr);
    EXPECT_EQ(picker.FindFieldItem(16), nullptr) << "never offered";
    // The dialog has not been shown yet, so isVisible would be false for every button. isVisibleTo
    // tells whether the button would appear together with the dialog.
    EXPECT_FALSE(picker.GetDlgItem(IDC_PICKER_RESET)->isVisibleTo(&picker));
    // A picture for review when ORQUIL_EDITORS_SCREENSHOT_DIR names a folder.
    if (const char* folder = std::getenv("ORQUIL_EDITORS_SCREENSHOT_DIR")) {
        picker.show();
        picker.grab().save(QString::fromLocal8Bit(folder) + QStringLiteral("/generic-field-picker.png"));
    }
    picker.accept();
    EXPECT_EQ(picker.GetTags(), (std::vector<METADATA_TAG>{camera[2], camera[0]}));
}

TEST_F(GenericFieldPickerTest, EmptiedGroupsGoAndComeBackUnderTheirParent)
{
    // The EXIF sub-group with the fewest fields, so that all of them can be chosen.
    int group = -1;
    // Takes the smallest non-empty group from 6 to 12. Empty ones are passed over because they
    // have no last field to move.
    for (int g = 6; g <= 12; ++g)
        if (!Offered(g).empty() && (group < 0 || Offered(g).size() < Offered(group).size()))
            group = g;
    ASSERT_GE(group, 0);
    const std::vector<METADATA_TAG> fields = Offered(group);
    // Everything but the last field starts in the list, so one field alone keeps the group in the
    // tree. The chosen group is not empty, so end() - 1 is valid; a group with a single field
    // gives an empty initial list.
    std::vector<METADATA_TAG> initial(fields.begin(), fields.end() - 1);
    CGenericPropertyPickerDialog picker(m_handler, initial, nullptr, nullptr, true);
    ASSERT_TRUE(picker.Create(nullptr));
    ASSERT_NE(picker.FindGroupItem(group), nullptr);

    QTreeWidgetItem* last = picker.FindFieldItem(fields.back());
    ASSERT_NE(last, nullptr);
    picker.GetTree()->SetFieldCheck(last, true);
    picker.OnAdd();
    EXPECT_EQ(picker.FindGroupItem(group), nullptr) << "the group went with its last field";

    // The last row goes back: its group is made again under the EXIF group.
    picker.GetList()->clearSelection();
    // An added field goes to the end of the list, so the last row is the field that was just moved
    // there.
    picker.GetList()->topLevelItem(picker.GetList()->topLevelItemCount() - 1)->setSelected(true);
    picker.OnRemove();
    // The group is looked up afresh because its earlier item left the tree with the last field.
    // Its parent must be group 4, not the top level.
    QTreeWidgetItem* again = picker.FindGroupItem(group);
    ASSERT_NE(again, nullptr);
    ASSERT_NE(again->parent(), nullptr);
    EXPECT_EQ(static_cast<PickerItemData*>(CMultiplePropertyPickerDialogTree::GetItemData(again->parent()))->group, 4);
}

TEST_F(GenericFieldPickerTest, RemovingRowsSelectsTheNextAndOneChoiceLimitsAdd)
{
    const std::vector<METADATA_TAG> camera = GroupOfAtLeast(5);
    ASSERT_GE(camera.size(), 5u);
    const std::vector<METADATA_TAG> five(camera.begin(), camera.begin() + 5);
    // The fourth argument is the list that OnReset returns to. It is passed by address, so the
    // vector is declared before the picker and outlives it.
    CGenericPropertyPickerDialog picker(m_handler, five, nullptr, &five, true);
    ASSERT_TRUE(picker.Create(nullptr));
    picker.GetList()->clearSelection();
    picker.GetList()->topLevelItem(1)->setSelected(true);
    picker.GetList()->topLevelItem(3)->setSelected(true);
    picker.OnRemove();
    // Taking rows 1 and 3 out of five leaves the former rows 0, 2 and 4. The selection moves to
    // the row after the last removed one: row 4, which is row 2 once two rows above it are gone.
    EXPECT_EQ(ListTags(picker), (std::vector<METADATA_TAG>{five[0], five[2], five[4]}));
    EXPECT_TRUE(picker.GetList()->topLevelItem(2)->isSelected()) << "the former row 4";
    picker.OnReset();
    EXPECT_EQ(ListTags(picker), five);

    CGenericPropertyPickerDialog single(m_handler, {five[0]}, nullptr, nullptr, false);
    single.SetMultiChoice(false);
    ASSERT_TRUE(single.Create(nullptr));
    single.GetTree()->SetFieldCheck(single.FindFieldItem(five[1]), true);
    EXPECT_FALSE(single.GetDlgItem(IDC_PICKER_ADD)->isEnabled()) << "the list holds a field already";
    // The handler is called directly although its button is disabled, so it has to refuse by
    // itself and not rely on the button.
    single.OnAdd();
    EXPECT_EQ(ListTags(single), (std::vector<METADATA_TAG>{five[0]}));
}

} // namespace

namespace {

TEST_F(GenericFieldPickerTest, ColumnPickerKeepsTheNameColumnFirstWhereverItShows)
{
    // Leaves out the name column, which is added separately, and tag 23. Three fields are needed:
    // two that start as columns and a third to add later.
    std::vector<METADATA_TAG> file;
    for (METADATA_TAG tag : Offered(kMandatoryColumnGroup))
        if (tag != kMandatoryColumnTag && tag != 23)
            file.push_back(tag);
    ASSERT_GE(file.size(), 3u);
    const std::vector<METADATA_TAG>& makerNote = m_handler->GetFieldGroups()[14].tags;
    CFileListOptions options(u"Software\\ZEL Systems\\Orquil Vantor\\70");
    // Each column pairs a tag with its group number. The maker-note column is added under group 14
    // when that group has tags, to show that the picker neither lists it nor writes it back.
    std::vector<FileListColumnInfo> columns{{kMandatoryColumnTag, 1}, {file[0], 1}, {file[1], 1}};
    if (!makerNote.empty())
        columns.push_back({makerNote.front(), 14});
    options.SetColumns(columns);
    // Only the first three columns get a width. The field added later has none of its own, and the
    // check at the end expects 100 for it.
    options.SetColumnWidth(0, 150);
    options.SetColumnWidth(1, 80);
    options.SetColumnWidth(2, 60);
    // The picker works on the options through this reference, so the options object is declared
    // first and outlives the dialog.
    CPropertyPickerDialog picker(m_handler, LockedSharedRef<CFileListOptions>(&options), nullptr);
    ASSERT_TRUE(picker.Create(nullptr));
    EXPECT_EQ(ListTags(picker), (std::vector<METADATA_TAG>{kMandatoryColumnTag, file[0], file[1]}))
        << "a maker-note column is not listed";

    CPropertyPickerListCtrl* list = picker.GetList();
    list->clearSelection();
    list->topLevelItem(0)->setSelected(true);
    EXPECT_FALSE(picker.GetDlgItem(IDC_PICKER_REMOVE)->isEnabled()) << "the name column stays";
    // Called past the disabled button: the row count has to stay at three because the removal
    // itself spares the name column.
    picker.OnRemove();
    EXPECT_EQ(list->topLevelItemCount(), 3);
    // The name row is still selected, so two steps down take it from position 0 behind both other
    // fields: name, 0, 1 becomes 0, name, 1 and then 0, 1, name.
    picker.OnDown();
    picker.OnDown();
    list->clearSelection();
    picker.GetTree()->SetFieldCheck(picker.FindFieldItem(file[2]), true);
    picker.OnAdd();
    EXPECT_EQ(ListTags(picker), (std::vector<METADATA_TAG>{file[0], file[1], kMandatoryColumnTag, file[2]}));
    picker.accept();

    const std::vector<FileListColumnInfo> expected{{kMandatoryColumnTag, 1}, {file[0], 1}, {file[1], 1}, {file[2], 1}};
    EXPECT_EQ(options.GetColumns(), expected);
    // The stored columns keep the name first, and the positions carry the order on screen. Entry i
    // is the index of the column shown at place i: 1, 2, 0, 3 means the two file fields, then the
    // name, then the added field, just as the list had them.
    EXPECT_EQ(options.GetSortPositions(), (std::vector<std::int32_t>{1, 2, 0, 3})) << "shown where it was put";
    const std::vector<std::int32_t> widths{options.GetColumnWidth(0), options.GetColumnWidth(1),
                                           options.GetColumnWidth(2), options.GetColumnWidth(3)};
    // The widths stay with their stored columns although the name is now shown third: 150 still
    // belongs to the name, 80 and 60 to the two file fields.
    EXPECT_EQ(widths, (std::vector<std::int32_t>{150, 80, 60, 100}));
}

TEST_F(GenericFieldPickerTest, ColumnPickerResetKeepsOnlyDefaultColumnsInFieldOrder)
{
    CFileListOptions options(u"Software\\ZEL Systems\\Orquil Vantor\\70");
    std::vector<METADATA_TAG> expected;
    std::vector<const MetadataField*> defaults;
    // Builds the expected list independently of the picker: offered fields from all groups except
    // 13 to 23, without tag 23, whose lowest flag bit is set.
    for (int group = 0; group < CMetadataHandler::kGroupCount; ++group) {
        if (group >= 13 && group <= 23)
            continue;
        for (METADATA_TAG tag : Offered(group))
            if (tag != 23 && (m_handler->GetField(tag)->GetFlags() & 1))
                defaults.push_back(m_handler->GetField(tag));
    }
    // The sort must be stable: fields with the same display order then keep the order in which the
    // groups listed them.
    std::stable_sort(defaults.begin(), defaults.end(),
                     [](const MetadataField* a, const MetadataField* b) { return a->GetDisplayOrder() < b->GetDisplayOrder(); });
    for (const MetadataField* field : defaults)
        expected.push_back(field->GetTag());
    ASSERT_FALSE(expected.empty());
    const std::vector<METADATA_TAG> other = GroupOfAtLeast(3);
    options.SetColumns({{kMandatoryColumnTag, 1}});
    CPropertyPickerDialog picker(m_handler, LockedSharedRef<CFileListOptions>(&options), nullptr);
    ASSERT_TRUE(picker.Create(nullptr));
    // Checks a few more fields so that the list has changed before the reset, which must replace
    // it and not just add to it. A field that is not in this picker's tree is passed over.
    for (METADATA_TAG tag : other)
        if (QTreeWidgetItem* item = picker.FindFieldItem(tag))
            picker.GetTree()->SetFieldCheck(item, true);
    picker.OnAdd();
    picker.OnReset();
    EXPECT_EQ(ListTags(picker), expected);
}

} // namespace

namespace {

TEST_F(GenericFieldPickerTest, SingleChooserResultsStayUnsetWithoutAField)
{
    CSinglePropertyPickerDialog none(m_handler);
    ASSERT_TRUE(none.Create(nullptr));
    QTreeWidgetItem* group = none.GetTree()->topLevelItem(0);
    ASSERT_NE(group, nullptr);
    none.GetTree()->setCurrentItem(group);
    EXPECT_FALSE(none.GetDlgItem(IDOK)->isEnabled()) << "a group is not a field";
    // Accepting is forced although OK is disabled. Both results must stay at -1, so a caller can
    // tell that no field was picked.
    none.accept();
    EXPECT_EQ(none.GetGroup(), -1);
    EXPECT_EQ(none.GetTag(), -1);

    CSinglePropertyPickerDialog one(m_handler);
    ASSERT_TRUE(one.Create(nullptr));
    QTreeWidgetItem* field = nullptr;
    // A field is an item without children that has a parent. The second condition keeps out a
    // top-level group that happens to be empty.
    for (QTreeWidgetItemIterator it(one.GetTree()); *it && !field; ++it)
        if ((*it)->childCount() == 0 && (*it)->parent())
            field = *it;
    ASSERT_NE(field, nullptr);
    one.GetTree()->setCurrentItem(field);
    EXPECT_TRUE(one.GetDlgItem(IDOK)->isEnabled());
    one.accept();
    ASSERT_GE(one.GetTag(), 0);
    EXPECT_EQ(QString::fromStdU16String(m_handler->GetField(one.GetTag())->Name()), field->text(0));
    // Goes over the whole tree once more, with the same test for a field, to make sure that no
    // field is listed without a name.
    for (QTreeWidgetItemIterator it(one.GetTree()); *it; ++it)
        EXPECT_FALSE((*it)->childCount() == 0 && (*it)->parent() && (*it)->text(0).isEmpty());
}

TEST_F(GenericFieldPickerTest, MultipleChooserEnablesOkWithACheckAndCanLeaveTheCatalogueOut)
{
    std::u16string catalogue;
    // The name is fetched from the handler and not written out, so the search in the tree works
    // with whatever language the bundle holds.
    m_handler->GetGroupName(2, catalogue);
    struct Case {
        bool skip;
        bool catalogueShown;
    };
    for (const Case c : {Case{false, true}, Case{true, false}}) {
        SCOPED_TRACE(c.skip);
        CMultiplePropertyPickerDialog chooser(m_handler, nullptr, 0, 0, c.skip);
        ASSERT_TRUE(chooser.Create(nullptr));
        bool shown = false;
        QTreeWidgetItem* leaf = nullptr;
        for (QTreeWidgetItemIterator it(chooser.GetTree()); *it; ++it) {
            // Keeps the answer once it is true. The loop runs through the entire tree on purpose,
            // since a catalogue left out can only be proved by seeing every item.
            shown = shown || (*it)->text(0).toStdU16String() == catalogue;
            if (!leaf && (*it)->childCount() == 0 && (*it)->parent())
                leaf = *it;
        }
        EXPECT_EQ(shown, c.catalogueShown);
        ASSERT_NE(leaf, nullptr);
        EXPECT_FALSE(chooser.GetDlgItem(IDOK)->isEnabled());
        chooser.GetTree()->SetFieldCheck(leaf, true);
        EXPECT_TRUE(chooser.GetDlgItem(IDOK)->isEnabled());
        chooser.accept();
        // One checked field has to yield one tag and one group, as the two lists are filled
        // together.
        ASSERT_EQ(chooser.GetTags().size(), 1u);
        EXPECT_EQ(chooser.GetGroups().size(), 1u);
    }
}

} // namespace
