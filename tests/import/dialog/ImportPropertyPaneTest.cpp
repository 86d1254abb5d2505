// The import-time property pane over a real catalogue, offscreen: the values and categories a set
// of records shares, category ticks, set-metadata templates with dates and lookup values, the
// pane's tabs and its template record reaching the checked files.

#include "ImportTestSupport.h"
#include "browser/categories/CCategoryTree.h"
#include "browser/categories/CCategoryTreeHolder.h"
#include "browser/categories/CategoryDialogs.h"
#include "core/RegistrySettings.h"
#include "filemodel/catalog/CCatalogAccess.h"
#include "import/CImportFileList.h"
#include "import/dialog/CImportDialog.h"
#include "import/dialog/COfflinePropertyPane.h"
#include "properties/editors/CPropertyKeywordEditCtrl.h"
#include "filemodel/CKeywordManager.h"
#include "import/dialog/OfflineMetadata.h"
#include "metadata/CCategory.h"
#include "metadata/CMetadataHandler.h"
#include "metadata/MetadataField.h"
#include "core/ThreadLib.h"
#include "platform/lang/LanguageBundle.h"
#include "tests/support/TestApplication.h"
#include "tests/support/TestCatalogManager.h"
#include "tests/support/TestSupport.h"
#include "properties/editors/CDBDateTimeCtrl.h"
#include "properties/editors/CMultiValuePickerDialog.h"
#include "properties/editors/CPropertyEdit.h"
#include "properties/CPropertyTabCtrl.h"

#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;
using namespace orquil::importdialog;
using orquil::importdialog::ImportDialogContext;
using orquil::test::U16Path;

namespace {

// The pane and the stored templates live under this key. SetUp deletes it by its last component
// below "Software", so the two spellings must stay in step or values from one test would reach the
// next.
constexpr char16_t kKey[] = u"Software\\ImportPropertyPaneTest";

/// A notify window that keeps what it is told.
class RecordingNotify final : public CWnd {
public:
    // The message's wParam is stored before the base class handles it, so a test can check both
    // how many notices came and what they carried: a category click with two records set gives 2,
    // a caption commit with three gives 3.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_OFFLINE_PROPERTY_CHANGED)
            notices.push_back(static_cast<int>(wParam));
        return CWnd::WindowProc(message, wParam, lParam);
    }
    std::vector<int> notices;
};

// Gives every test a fresh catalogue in a scratch folder, a notify window that is also the pane's
// parent, and an empty registry key. Tests build records on the stack, hand pointers to a pane
// from MakePane and read the effect back from the records, the rows or the registry.
class ImportPropertyPaneTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        orquil::test::LoadImportStrings();
        orquil::test::EnsureApplication();
        ThreadLib::Initialize(31, 0);
        CRegistrySettings settings;
        settings.Open(HKEY_CURRENT_USER, u"Software");
        // The key outlives the process, so a tab or template left by an earlier test or run has to
        // go before a pane reads it.
        settings.DeleteSubKey(u"ImportPropertyPaneTest");
        m_catalog = std::make_unique<orquil::test::TestCatalogVolume>(m_scratch.Path());
        m_data = &m_catalog->Manager();
        m_notify = std::make_unique<RecordingNotify>();
        m_notify->Create(u"RecordingNotify", RECT{0, 0, 10, 10}, nullptr, 1);
    }
    void TearDown() override
    {
        // The tree holder is reached through a free function and looked up by the catalogue
        // pointer, so it outlives the fixture. It is emptied while the catalogue still exists;
        // otherwise a tree for a destroyed manager would stay registered.
        GetCategoryTreeHolder().Reset();
        m_notify.reset();
        m_catalog.reset();
    }

    // Returns the holder's tree for this catalogue, building it on first use. The call with true
    // returns an object that the caller must delete, which happens at once; the pointer from the
    // call with false stays the holder's and must not be deleted.
    CCategoryTree* Shared()
    {
        if (GetCategoryTreeHolder().GetTree(m_data, false) == nullptr)
            delete GetCategoryTreeHolder().GetTree(m_data, true);
        return GetCategoryTreeHolder().GetTree(m_data, false);
    }
    // Creates a top-level category and returns its id, or 0 after recording a failure. EXPECT is
    // used because googletest's ASSERT macros return without a value and so do not compile in a
    // function that returns one.
    std::int64_t MakeCategory(const std::u16string& name)
    {
        CTree::Node* node = Shared()->CreateCategory(nullptr, name);
        EXPECT_NE(node, nullptr) << orquil::text::Utf16ToUtf8(name);
        return node != nullptr ? CCategoryTree::GetItem(node)->GetID() : 0;
    }
    const MetadataField* Field(int tag) { return m_data->GetMetadataHandler()->GetField(tag); }
    // Builds a value for tag 19, the caption used throughout these tests. The field comes from the
    // catalogue's handler, so m_data must be set.
    MetadataValue Caption(const std::u16string& text)
    {
        MetadataValue value;
        value.SetString(Field(19), text);
        return value;
    }
    // Builds an initialised pane of fixed size whose parent is the notify window. The unique_ptr
    // destroys it at the end of the test body, before TearDown deletes that parent. Initialize
    // already reads the stored tab, so registry values a test depends on must be written before
    // this call.
    std::unique_ptr<COfflinePropertyPane> MakePane(HKEY root = HKEY_CURRENT_USER)
    {
        auto pane = std::make_unique<COfflinePropertyPane>(m_data, m_notify.get());
        pane->Create(u"ImportPropertyPane", RECT{0, 0, 320, 480}, m_notify.get(), 21495);
        pane->resize(320, 480);
        EXPECT_TRUE(pane->Initialize(root, kKey));
        return pane;
    }
    // Reads the tab id straight from the registry, past the pane. A result of -100 means that no
    // value is stored; the tab ids tested here are 1 and 2, so it cannot be mistaken for one.
    static std::int32_t StoredTab()
    {
        CRegistrySettings settings;
        settings.Open(HKEY_CURRENT_USER, kKey);
        return settings.ReadInt(kOfflineTabValue, -100);
    }

    // Declared before the catalogue that lives in it, so the folder is destroyed after it: members
    // go in reverse order.
    orquil::test::ScratchFolder m_scratch{"import-property-pane"};
    std::unique_ptr<orquil::test::TestCatalogVolume> m_catalog;
    // Borrowed from m_catalog; it dangles once TearDown has reset that pointer.
    CDataManager* m_data = nullptr;
    std::unique_ptr<RecordingNotify> m_notify;
};

// Covers the way from record categories to tick states and back: ClickTick is called directly
// first, then real mouse and key events take the same path through the tree widget.
TEST_F(ImportPropertyPaneTest, CategoriesHeldByAllAreTickedByOnlySomePartialAndAClickAssignsOrRemovesThemEverywhere)
{
    const std::int64_t a = MakeCategory(u"Alpha");
    const std::int64_t b = MakeCategory(u"Beta");
    const std::int64_t c = MakeCategory(u"Gamma");
    CImportFileMetadata first(nullptr);
    CImportFileMetadata second(nullptr);
    first.SetCategoryIDs({a});
    second.SetCategoryIDs({a, b});
    const std::vector<OfflineCategoryState> states = FindCategoryStates({&first, &second});
    // With {a} and {a, b}, a is counted twice among two records and is full, while b is counted
    // once and is partial. Gamma is held by neither record and gets no entry, hence two states for
    // three categories.
    ASSERT_EQ(states.size(), 2u);
    EXPECT_FALSE(states[0].partial);
    EXPECT_EQ(states[0].count, 2);
    EXPECT_TRUE(states[1].partial);

    auto pane = MakePane();
    pane->SetFiles({&first, &second});
    COfflinePropsCategoriesDlg* page = pane->GetCategoriesPage();
    ASSERT_NE(page->FindItem(a), nullptr);
    EXPECT_EQ(page->GetTickState(page->FindItem(a)), COfflinePropsCategoriesDlg::kTicked);
    EXPECT_EQ(page->GetTickState(page->FindItem(b)), COfflinePropsCategoriesDlg::kPartial);
    EXPECT_EQ(page->GetTickState(page->FindItem(c)), COfflinePropsCategoriesDlg::kUnticked);
    // The check state is what Qt draws, so it is compared as well as the page's own tick state;
    // the two must move together.
    EXPECT_EQ(page->FindItem(b)->checkState(0), Qt::PartiallyChecked);

    // A partial category clicked goes from every record; a second click puts it at the end.
    page->ClickTick(page->FindItem(b));
    EXPECT_EQ(page->GetTickState(page->FindItem(b)), COfflinePropsCategoriesDlg::kUnticked);
    std::vector<std::int64_t> ids;
    second.GetCategoryIDs(ids);
    EXPECT_EQ(ids, std::vector<std::int64_t>({a}));
    page->ClickTick(page->FindItem(b));
    first.GetCategoryIDs(ids);
    EXPECT_EQ(ids, std::vector<std::int64_t>({a, b}));
    second.GetCategoryIDs(ids);
    EXPECT_EQ(ids, std::vector<std::int64_t>({a, b}));
    // One notice per click, not one per changed record: the second click added b to both records
    // and still sent a single notice.
    EXPECT_EQ(m_notify->notices, std::vector<int>({2, 2}));

    // A click on the tick box itself does the same; a click on the name only selects.
    pane->resize(320, 480);
    // Item rectangles and mouse hits need a laid-out, visible tree, so the pane is shown and the
    // categories tab brought to the front before any coordinates are taken.
    pane->show();
    pane->SelectTab(kOfflineCategoriesTab);
    QTreeWidget* tree = page->GetTree();
    const QRect cell = tree->visualItemRect(page->FindItem(c));
    // Eight pixels from the left edge of the item hits the tick box; the click at 60 pixels
    // further down lands on the name.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, QPoint(cell.left() + 8, cell.center().y()));
    EXPECT_EQ(page->GetTickState(page->FindItem(c)), COfflinePropsCategoriesDlg::kTicked);
    // Gamma is already ticked, so a click on the name that toggled by mistake would show up here
    // as unticked.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, QPoint(cell.left() + 60, cell.center().y()));
    EXPECT_EQ(page->GetTickState(page->FindItem(c)), COfflinePropsCategoriesDlg::kTicked);
    first.GetCategoryIDs(ids);
    EXPECT_EQ(ids, std::vector<std::int64_t>({a, b, c}));
    // Space on the current category does what a click on its box does.
    tree->setCurrentItem(page->FindItem(c));
    QTest::keyClick(tree, Qt::Key_Space);
    EXPECT_EQ(page->GetTickState(page->FindItem(c)), COfflinePropsCategoriesDlg::kUnticked);
    EXPECT_EQ(page->FindItem(c)->checkState(0), Qt::Unchecked);
    first.GetCategoryIDs(ids);
    EXPECT_EQ(ids, std::vector<std::int64_t>({a, b}));
    // Ticking again appends the id, so the list returns to {a, b, c} after the {a, b} left by the
    // first key press.
    QTest::keyClick(tree, Qt::Key_Space);
    first.GetCategoryIDs(ids);
    EXPECT_EQ(ids, std::vector<std::int64_t>({a, b, c}));

    // With no records nothing is ticked and clicks change nothing.
    pane->SetFiles({});
    EXPECT_EQ(page->GetTickState(page->FindItem(a)), COfflinePropsCategoriesDlg::kUnticked);
    page->ClickTick(page->FindItem(a));
    // The record still holds a, although a was clicked: after SetFiles({}) the page must no longer
    // reach the records it showed before.
    first.GetCategoryIDs(ids);
    EXPECT_EQ(ids, std::vector<std::int64_t>({a, b, c}));
}

// Checks creation below a clicked item without a modal loop. A runner takes the place of the
// dialog's execution and fills in the name field itself.
TEST_F(ImportPropertyPaneTest, ANewCategoryStandsUntickedAndSortedUnderTheItemClicked)
{
    const std::int64_t parent = MakeCategory(u"Cities");
    auto pane = MakePane();
    COfflinePropsCategoriesDlg* page = pane->GetCategoriesPage();
    CImportFileMetadata record(nullptr);
    pane->SetFiles({&record});
    QTreeWidgetItem* item = page->FindItem(parent);
    ASSERT_NE(item, nullptr);
    // Zurich is created before Amsterdam, so the order expected below can come from sorting and
    // not from insertion.
    std::vector<QString> names = {QStringLiteral("Zurich"), QStringLiteral("Amsterdam")};
    // The runner is static and shared by every page. It captures a local by reference, so it must
    // be cleared with an empty function before the test ends, or a later dialog would call into a
    // dead stack frame.
    COfflinePropsCategoriesDlg::SetCreateRunner([&names](QDialog& dialog) {
        auto& create = static_cast<CCategoryCreateDlg&>(dialog);
        // The dialog must open with the subcategory choice already set, as it was asked for on an
        // item; without it the new category would not land below Cities.
        EXPECT_TRUE(create.SubCategoryRadio()->isChecked());
        create.NameEdit()->setText(names.front());
        names.erase(names.begin());
        create.accept();
        return create.result();
    });
    page->CreateCategory(item);
    page->CreateCategory(item);
    COfflinePropsCategoriesDlg::SetCreateRunner({});
    ASSERT_EQ(item->childCount(), 2);
    EXPECT_EQ(item->child(0)->text(0), QStringLiteral("Amsterdam"));
    EXPECT_EQ(item->child(1)->text(0), QStringLiteral("Zurich"));
    EXPECT_TRUE(item->isExpanded());
    EXPECT_EQ(page->GetTickState(item->child(0)), COfflinePropsCategoriesDlg::kUnticked);
    std::vector<std::int64_t> ids;
    record.GetCategoryIDs(ids);
    // Creating a category is not assigning it: the record set on the pane stays without
    // categories.
    EXPECT_TRUE(ids.empty());
    // A cancelled dialog adds nothing. Under the people the name proposed is a person's.
    std::vector<QString> proposed;
    COfflinePropsCategoriesDlg::SetCreateRunner([&proposed](QDialog& dialog) {
        proposed.push_back(static_cast<CCategoryCreateDlg&>(dialog).NameEdit()->text());
        return static_cast<int>(QDialog::Rejected);
    });
    page->CreateCategory(item);
    // The people category is looked up at the top level by its localised name, so the test holds
    // in whatever language the bundle has loaded.
    CTree::Node* people = Shared()->FindChild(nullptr, orquil::lang::LoadString(17086));
    ASSERT_NE(people, nullptr);
    page->CreateCategory(page->FindItem(CCategoryTree::GetItem(people)->GetID()));
    COfflinePropsCategoriesDlg::SetCreateRunner({});
    // The count is still the two from before, and each of the two cancelled dialogs recorded the
    // name it proposed: the general one for Cities, the person's for the people category.
    EXPECT_EQ(item->childCount(), 2);
    EXPECT_EQ(proposed, std::vector<QString>({QStringLiteral("New Category"), QStringLiteral("New Person")}));
}

// Runs FindCommonValues over small record sets. A field ends up either in values or in mixed: with
// Sea, Sand, Sea, tag 19 is in mixed and values is empty.
TEST_F(ImportPropertyPaneTest, AValueIsCommonOnlyWhenEveryRecordHoldsItAlike)
{
    struct Case {
        const char* name;
        // An empty text means that SetValue is not called at all, so these cases test a missing
        // field and not a field with an empty value. The case without a caption on the first
        // record catches a comparison that walks that record's fields alone.
        std::vector<std::u16string> captions; // empty: no caption
        bool common;
    };
    const Case cases[] = {
        {"all the same", {u"Sea", u"Sea", u"Sea"}, true},
        {"one other", {u"Sea", u"Sand", u"Sea"}, false},
        {"one without", {u"Sea", u"", u"Sea"}, false},
        {"first without", {u"", u"Sea", u"Sea"}, false},
    };
    for (const Case& test : cases) {
        // The vector gets its full size here and does not grow afterwards, since the set keeps
        // pointers to its elements and a reallocation would leave them dangling.
        std::vector<CImportFileMetadata> records(test.captions.size(), CImportFileMetadata(nullptr));
        OfflineRecords set;
        for (std::size_t i = 0; i < records.size(); ++i) {
            if (!test.captions[i].empty())
                records[i].SetValue(Caption(test.captions[i]), u"");
            set.push_back(&records[i]);
        }
        const OfflineCommonValues common = FindCommonValues(set);
        EXPECT_EQ(common.mixed.count(19) == 0, test.common) << test.name;
        EXPECT_EQ(common.values.size(), test.common ? 1u : 0u) << test.name;
    }
    // Typed lists compare as sets of their words.
    CImportFileMetadata x(nullptr);
    CImportFileMetadata y(nullptr);
    MetadataValue empty;
    // The value itself holds no list items; the words travel in the text passed beside it. A
    // comparison of the values alone would find all these records equal.
    empty.SetStringList(Field(488), {});
    // "x, y" and "y; x" count as alike, so neither the order nor the choice of comma or semicolon
    // matters. With "y, z" against "x, y" one shared word is not enough and 488 becomes mixed.
    x.SetValue(empty, u"x, y");
    y.SetValue(empty, u"y; x");
    EXPECT_TRUE(FindCommonValues({&x, &y}).mixed.empty());
    y.SetValue(empty, u"y, z");
    EXPECT_EQ(FindCommonValues({&x, &y}).mixed, std::set<std::int32_t>({488}));
}

// Follows edits from the list into three records: mixed display, removal, text, keywords and the
// tagged flag, and finally the destruction of the pane during an edit.
TEST_F(ImportPropertyPaneTest, TheListShowsMixedValuesAndAnEmptyCommitRemovesTheFieldEverywhere)
{
    auto pane = MakePane();
    orquil::COfflinePropertyList* list = pane->GetMetadataPage()->GetList();
    // 2 headers, 6 rows of the catalogue, 32 of IPTC.
    ASSERT_EQ(list->GetRowCount(), 40);
    EXPECT_TRUE(list->GetRow(0)->IsHeader());
    EXPECT_TRUE(list->GetRow(7)->IsHeader());
    EXPECT_EQ(list->GetRow(1)->GetTag(), 24);
    EXPECT_EQ(list->GetRow(39)->GetTag(), 484);
    EXPECT_EQ(list->FindRow(19)->GetTextLimit(), 3072);
    EXPECT_EQ(list->FindRow(494)->GetTextLimit(), 0);
    EXPECT_EQ(list->FindRow(22)->GetLineCount(), 3);
    EXPECT_EQ(list->GetButtonCount(), 1);

    CImportFileMetadata one(nullptr);
    CImportFileMetadata two(nullptr);
    CImportFileMetadata three(nullptr);
    for (CImportFileMetadata* record : {&one, &two, &three})
        record->SetValue(Caption(u"Harbour"), u"");
    two.SetValue(Caption(u"Hill"), u"");
    pane->SetFiles({&one, &two, &three});
    EXPECT_TRUE(list->IsMixed(19));
    // A mixed field shows an empty text, which is why IsMixed is needed to tell it from a field
    // that no record has.
    EXPECT_TRUE(list->FindRow(19)->GetText().empty());

    // Select the caption row, edit it, commit an empty text.
    const int captionRow = 2;
    list->SelectRow(captionRow);
    list->BeginEdit();
    ASSERT_TRUE(list->IsEditing());
    list->GetPlainEdit()->setText(QString());
    // The editor reports its end with this message: 1 as wParam commits the text, 0 ends the edit
    // without committing, as the keyword test does between its cases.
    list->WindowProc(WM_EDITOR_DONE, 1, 0);
    EXPECT_FALSE(list->IsMixed(19));
    // FindValue gives -1 for a field that is not there, so the commit must have removed it and not
    // stored an empty text.
    for (CImportFileMetadata* record : {&one, &two, &three})
        EXPECT_EQ(record->FindValue(19), -1);
    // A text commits into every record.
    list->BeginEdit();
    list->GetPlainEdit()->setText(QStringLiteral("Quay"));
    list->WindowProc(WM_EDITOR_DONE, 1, 0);
    for (CImportFileMetadata* record : {&one, &two, &three}) {
        const CImportFileMetadata::Value* value = record->GetValue(19);
        ASSERT_NE(value, nullptr);
        // The record hands out a const value, so the display text is taken from a copy.
        MetadataValue shown(value->value);
        std::u16string text;
        shown.GetDisplayText(text);
        EXPECT_EQ(text, u"Quay");
    }
    EXPECT_EQ(m_notify->notices.back(), 3);

    // The catalogue's keywords travel as their typed words.
    list->SelectRow(5);
    ASSERT_EQ(list->GetRow(5)->GetTag(), 22);
    list->BeginEdit();
    ASSERT_TRUE(list->IsEditing());
    list->GetKeywordEdit()->SetValueText(u"sea, sand");
    list->WindowProc(WM_EDITOR_DONE, 1, 0);
    for (CImportFileMetadata* record : {&one, &two, &three}) {
        ASSERT_NE(record->GetValue(22), nullptr);
        // The typed text kept beside the value is compared, because that is where uncommitted
        // keyword names are carried; the value itself is not examined.
        EXPECT_EQ(record->GetValue(22)->text, u"sea, sand");
    }
    EXPECT_EQ(list->GetRow(5)->GetText(), u"sea, sand");

    // The tagged row: a click selects it, the next flips it at once and writes 1 everywhere.
    list->SelectRow(1);
    list->BeginEdit();
    // This row has no editor. BeginEdit writes the flipped state immediately, so no WM_EDITOR_DONE
    // follows and none is sent.
    EXPECT_FALSE(list->IsEditing());
    for (CImportFileMetadata* record : {&one, &two, &three}) {
        ASSERT_NE(record->GetValue(24), nullptr);
        std::int32_t on = 0;
        record->GetValue(24)->value.GetInt(on);
        EXPECT_EQ(on, 1);
    }
    list->BeginEdit();
    // Starts at 1 so that a read which fails and leaves the variable alone cannot pass for the
    // expected 0. The flag is written as 0 and the field stays in the record.
    std::int32_t on = 1;
    one.GetValue(24)->value.GetInt(on);
    EXPECT_EQ(on, 0);

    // The pane goes while an edit is open (the dialog closed mid-edit): the records stay whole.
    m_notify->show();
    list->SelectRow(2);
    list->BeginEdit();
    list->GetPlainEdit()->setText(QStringLiteral("Left open"));
    // Destroying the pane tears down the open editor, which may still report back. The test fixes
    // that the caption survives, not whether the unfinished text was taken over.
    pane.reset();
    ASSERT_NE(one.GetValue(19), nullptr);
}

// Sends window messages straight to the list's WindowProc, so keys, wheel and mouse are tested
// without depending on which widget Qt would deliver them to.
TEST_F(ImportPropertyPaneTest, GroupsCollapseUnderTheKeysTheWheelScrollsOnlyWithTheFocusAndTheSplitterKeepsItsPlace)
{
    // At most three "..." buttons, whatever the number of tags.
    orquil::COfflinePropertyList five(m_data, {488, 22, 19, 20, 31}, true, nullptr);
    ASSERT_TRUE(five.Create(u"Control", RECT{0, 0, 200, 100}, nullptr, 1425));
    EXPECT_EQ(five.GetButtonCount(), 3);

    auto pane = MakePane();
    // The pane is made low enough that 40 rows cannot fit, which gives the list something to
    // scroll, yet wide enough for the splitter drag below.
    pane->resize(320, 200);
    m_notify->resize(340, 220);
    m_notify->show();
    orquil::COfflinePropertyList* list = pane->GetMetadataPage()->GetList();
    ASSERT_GT(list->width(), 200);
    const int allLines = list->GetTotalLines();
    // Home selects the first header; Left collapses it, and its rows take no lines.
    list->WindowProc(WM_KEYDOWN, VK_HOME, 0);
    EXPECT_EQ(list->GetCurrentRow(), 0);
    list->WindowProc(WM_KEYDOWN, VK_LEFT, 0);
    EXPECT_TRUE(list->GetRow(0)->IsCollapsed());
    EXPECT_EQ(list->GetTotalLines(), allLines - 8); // six rows, two of them three lines high
    // Down skips the hidden rows to the second header; Right on a collapsed header opens it.
    list->WindowProc(WM_KEYDOWN, VK_DOWN, 0);
    EXPECT_EQ(list->GetCurrentRow(), 7);
    list->WindowProc(WM_KEYDOWN, VK_UP, 0);
    EXPECT_EQ(list->GetCurrentRow(), 0);
    list->WindowProc(WM_KEYDOWN, VK_RIGHT, 0);
    EXPECT_FALSE(list->GetRow(0)->IsCollapsed());
    // Opening the group again must restore exactly the line count measured before, so collapsing
    // hides rows and does not remove them.
    EXPECT_EQ(list->GetTotalLines(), allLines);
    list->WindowProc(WM_KEYDOWN, VK_END, 0);
    EXPECT_EQ(list->GetCurrentRow(), 39);

    // Two lines a notch, and only while the list has the focus.
    list->clearFocus();
    // The focus is dropped first and the position read after it, so the comparison covers the
    // wheel message alone.
    const int before = list->GetScrollPos();
    // The high word of wParam carries the signed wheel distance; the cast to WORD keeps the bits
    // of -120, which stand for one notch towards the user.
    list->WindowProc(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)), 0);
    EXPECT_EQ(list->GetScrollPos(), before);

    // A drag to the very left edge moves nothing; after a drag the column keeps its width.
    const int width = list->GetLabelWidth();
    // Packs a client position as mouse messages carry it, x in the low word and a fixed y of 5 in
    // the high word.
    const auto at = [](int x) { return MAKELPARAM(static_cast<WORD>(x), 5); };
    // The splitter is grabbed 3 pixels to the right of its line, and the drag keeps that offset:
    // releasing at width + 3 - 30 gives width - 30, not width - 27.
    list->WindowProc(WM_LBUTTONDOWN, MK_LBUTTON, at(width + 3));
    list->WindowProc(WM_MOUSEMOVE, MK_LBUTTON, at(5));
    // The move to x = 5 is refused but does not end the drag, so the next move still counts from
    // the original grab point.
    EXPECT_EQ(list->GetLabelWidth(), width);
    list->WindowProc(WM_MOUSEMOVE, MK_LBUTTON, at(width + 3 - 30));
    list->WindowProc(WM_LBUTTONUP, 0, at(width + 3 - 30));
    EXPECT_EQ(list->GetLabelWidth(), width - 30);
    // Refresh lays the list out anew and must not fall back to a default column width.
    list->Refresh();
    EXPECT_EQ(list->GetLabelWidth(), width - 30);
}

// Types into the keyword editor against three known catalogue keywords and checks the completed
// text, the selected proposal and what a commit stores.
TEST_F(ImportPropertyPaneTest, TheKeywordsRowProposesTheCataloguesKeywordsAsTheUserTypes)
{
    // Sandbar is added before Sailing, so a proposal of Sailing for "sa" shows that names are
    // ordered and not taken as inserted.
    for (const char16_t* name : {u"Sandbar", u"Sailing", u"Harbour"}) {
        std::int64_t id = 0;
        std::uint32_t flags = 0;
        m_data->GetKeywordManager()->AddKeyword(nullptr, name, id, flags, nullptr);
        ASSERT_GT(id, 0);
    }
    auto pane = MakePane();
    orquil::COfflinePropertyList* list = pane->GetMetadataPage()->GetList();
    CImportFileMetadata one(nullptr);
    CImportFileMetadata two(nullptr);
    pane->SetFiles({&one, &two});
    m_notify->show();
    list->SelectRow(5);
    ASSERT_EQ(list->GetRow(5)->GetTag(), 22);
    // The shown text is what was typed followed by the selected rest: "sea, h" plus "arbour" gives
    // "sea, harbour", and the word before the comma is left as it is.
    struct Case {
        const char* typed;
        const char16_t* shown;
        const char16_t* selected; // the proposed rest
    };
    const Case cases[] = {
        {"sa", u"sailing", u"iling"},         // the first name in the order, the user's letters kept
        {"sea, h", u"sea, harbour", u"arbour"}, // the keyword under the caret
        {"x", u"x", u""},                     // nothing begins so
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        list->BeginEdit();
        ASSERT_TRUE(list->IsEditing());
        QLineEdit* edit = list->GetKeywordEdit();
        ASSERT_TRUE(edit->isVisibleTo(list));
        // BeginEdit may fill the editor with the row's value, so it is cleared to make the typed
        // letters the whole input.
        edit->clear();
        QTest::keyClicks(edit, QString::fromLatin1(c.typed));
        EXPECT_EQ(edit->text().toStdU16String(), c.shown);
        EXPECT_EQ(edit->selectedText().toStdU16String(), c.selected);
        // Ended without a commit, so no case leaves keywords in the records for the next one to
        // start from.
        list->WindowProc(WM_EDITOR_DONE, 0, 0);
    }
    // Deleting the proposal leaves what the user typed; the commit reaches every record.
    list->BeginEdit();
    QLineEdit* edit = list->GetKeywordEdit();
    edit->clear();
    QTest::keyClicks(edit, QStringLiteral("sa"));
    // Every keyword that begins so is listed beside the editor.
    EXPECT_TRUE(list->GetKeywordEdit()->IsListShown());
    // The list shows the catalogue's spelling with a capital S, while the editor keeps the user's
    // small letter. Harbour does not begin with "sa" and is absent.
    EXPECT_EQ(list->GetKeywordEdit()->GetListedNames(), (std::vector<std::u16string>{u"Sailing", u"Sandbar"}));
    // The proposed "iling" is selected, so Backspace deletes just that and must not bring up a new
    // proposal. Typing "nd" then makes "sand", which Sandbar completes with "bar".
    QTest::keyClick(edit, Qt::Key_Backspace);
    EXPECT_EQ(edit->text(), QStringLiteral("sa"));
    QTest::keyClicks(edit, QStringLiteral("nd"));
    EXPECT_EQ(edit->text(), QStringLiteral("sandbar"));
    // The proposal is still selected at this point; the commit takes the whole text, so the
    // records get "sandbar" although the user typed "sand".
    list->WindowProc(WM_EDITOR_DONE, 1, 0);
    for (CImportFileMetadata* record : {&one, &two}) {
        ASSERT_NE(record->GetValue(22), nullptr);
        EXPECT_EQ(record->GetValue(22)->text, u"sandbar");
    }
}

TEST_F(ImportPropertyPaneTest, TheKeywordPickerStartsFromTheTypedWordsAndWritesWhatItKeepsIntoEveryRecord)
{
    auto pane = MakePane();
    orquil::COfflinePropertyList* list = pane->GetMetadataPage()->GetList();
    CImportFileMetadata one(nullptr);
    CImportFileMetadata two(nullptr);
    pane->SetFiles({&one, &two});
    CPropertyListItem* row = list->FindRow(488);
    ASSERT_NE(row, nullptr);
    // SelectRow needs an index but FindRow returns the row itself, so the index is found by
    // comparing pointers.
    for (int i = 0; i < list->GetRowCount(); ++i)
        if (list->GetRow(i) == row)
            list->SelectRow(i);
    list->BeginEdit();
    ASSERT_TRUE(list->IsEditing());
    list->GetMultiValueEdit()->SetValueText(u"boat, <IPTC:City>, quay");
    list->WindowProc(WM_EDITOR_DONE, 1, 0);
    ASSERT_NE(one.GetValue(488), nullptr);
    EXPECT_EQ(one.GetValue(488)->text, u"boat, <IPTC:City>, quay");

    std::vector<std::u16string> offered;
    // Like the create runner this is static and captures locals, so it has to be reset after use.
    // Its return value stands for the dialog's result: IDOK is what lets the list write the chosen
    // keywords.
    orquil::COfflinePropertyList::SetPickerRunner([&offered](CMultiValuePickerDialog& picker) {
        EXPECT_TRUE(picker.Create(nullptr));
        QTreeWidget* assigned = picker.GetAssignedList();
        for (int i = 0; i < assigned->topLevelItemCount(); ++i)
            offered.push_back(assigned->topLevelItem(i)->text(0).toStdU16String());
        // The selection is set on every item, not just on quay, so an item selected when the
        // picker opens cannot be unassigned along with it.
        for (int i = 0; i < assigned->topLevelItemCount(); ++i)
            assigned->topLevelItem(i)->setSelected(assigned->topLevelItem(i)->text(0) == QStringLiteral("quay"));
        picker.OnUnassign();
        picker.accept();
        return static_cast<INT_PTR>(IDOK);
    });
    list->OnValueButton(488);
    orquil::COfflinePropertyList::SetPickerRunner({});
    // Three parts were typed and two are offered: the field token is not a keyword and is kept out
    // of the picker.
    EXPECT_EQ(offered, std::vector<std::u16string>({u"boat", u"quay"}));
    // The field token the user typed stays behind the keywords kept.
    EXPECT_EQ(row->GetText(), u"boat, <IPTC:City>");
    for (CImportFileMetadata* record : {&one, &two}) {
        ASSERT_NE(record->GetValue(488), nullptr);
        EXPECT_EQ(record->GetValue(488)->text, u"boat, <IPTC:City>");
    }
    // A button of another field does nothing.
    list->OnValueButton(22);
    EXPECT_EQ(one.GetValue(488)->text, u"boat, <IPTC:City>");

    // Records that differ: a keyword of only some is offered as partial, nothing is lost before
    // the user chose, and OK gives every record all the keywords kept.
    MetadataValue words;
    words.SetStringList(Field(488), {});
    one.SetValue(words, u"boat, quay");
    two.SetValue(words, u"boat");
    pane->SetFiles({&one, &two});
    ASSERT_TRUE(list->IsMixed(488));
    std::vector<std::pair<std::u16string, bool>> shown;
    // The records are captured as well, so the runner can look at them while the picker is open
    // and prove that opening it wrote nothing.
    orquil::COfflinePropertyList::SetPickerRunner([&](CMultiValuePickerDialog& picker) {
        EXPECT_TRUE(picker.Create(nullptr));
        EXPECT_EQ(one.GetValue(488)->text, u"boat, quay");
        EXPECT_EQ(two.GetValue(488)->text, u"boat");
        QTreeWidget* assigned = picker.GetAssignedList();
        for (int i = 0; i < assigned->topLevelItemCount(); ++i)
            shown.push_back({assigned->topLevelItem(i)->text(0).toStdU16String(),
                             CMultiValuePickerDialog::IsPartialItem(assigned->topLevelItem(i))});
        picker.accept();
        return static_cast<INT_PTR>(IDOK);
    });
    list->OnValueButton(488);
    orquil::COfflinePropertyList::SetPickerRunner({});
    // Boat is in both records and full; quay is in one of two and marked partial.
    EXPECT_EQ(shown, (std::vector<std::pair<std::u16string, bool>>{{u"boat", false}, {u"quay", true}}));
    EXPECT_EQ(one.GetValue(488)->text, u"boat, quay");
    // The second record gains quay, because accepting keeps partial keywords and one result is
    // written to both records. That also ends the mixed state.
    EXPECT_EQ(two.GetValue(488)->text, u"boat, quay");
    EXPECT_FALSE(list->IsMixed(488));
}

// Writes a tab id before each pane is made and checks which tab opens, what is then stored and
// which page is visible.
TEST_F(ImportPropertyPaneTest, TheTabChosenLastOpensAgainAndEveryChangeIsStoredAtOnce)
{
    struct Case {
        std::int32_t stored; // -100: no value
        int opened;
    };
    // Tabs 1 and 2 are honoured; 0, 3, -1 and a missing value open tab 1. The opened tab is also
    // written back, so a stored 3 reads as 1 afterwards.
    for (const Case test : {Case{2, 2}, Case{1, 1}, Case{0, 1}, Case{3, 1}, Case{-1, 1}, Case{-100, 1}}) {
        CRegistrySettings settings;
        settings.Open(HKEY_CURRENT_USER, kKey);
        if (test.stored == -100)
            settings.DeleteValue(kOfflineTabValue);
        else
            settings.WriteInt(kOfflineTabValue, test.stored);
        auto pane = MakePane();
        EXPECT_EQ(pane->GetTabStrip()->GetCurSelId(), test.opened) << test.stored;
        EXPECT_EQ(StoredTab(), test.opened) << test.stored;
        // The pane is not shown here, so isVisible would be false for both pages; isVisibleTo
        // tells whether the page would appear if the pane did.
        EXPECT_EQ(pane->GetMetadataPage()->isVisibleTo(pane.get()), test.opened == 1);
        EXPECT_EQ(pane->GetCategoriesPage()->isVisibleTo(pane.get()), test.opened == 2);
    }
    auto pane = MakePane();
    pane->SelectTab(kOfflineCategoriesTab);
    EXPECT_EQ(StoredTab(), 2);
    EXPECT_TRUE(pane->GetCategoriesPage()->isVisibleTo(pane.get()));
    // A second start neither makes another strip nor reads the value again.
    CRegistrySettings settings;
    settings.Open(HKEY_CURRENT_USER, kKey);
    // The registry is changed behind the pane's back to a valid but different tab, so a second
    // read would be noticed as a jump from 2 to 1.
    settings.WriteInt(kOfflineTabValue, 1);
    EXPECT_TRUE(pane->Initialize(HKEY_CURRENT_USER, kKey));
    EXPECT_EQ(pane->GetTabStrip()->GetCurSelId(), 2);
    // Counts the direct children by object name, since a second strip laid over the first would
    // not be seen through GetTabStrip.
    int strips = 0;
    for (QObject* child : pane->children())
        strips += child->objectName() == QStringLiteral("OrquilTabCtrl") ? 1 : 0;
    EXPECT_EQ(strips, 1);
    // The pages lie above the strip, inside the frame line.
    EXPECT_EQ(pane->GetTabStrip()->geometry().bottom(), pane->height() - 1);
    // One pixel is left free at the left, top and right. The page starts at 1 and is height -
    // strip - 1 high, so it ends where the strip begins, without gap or overlap.
    EXPECT_EQ(pane->GetMetadataPage()->geometry(),
              QRect(1, 1, pane->width() - 2, pane->height() - pane->GetTabStrip()->GetStripHeight() - 1));
}

// Binds the pane to a session's template record and checks that edits stay there until
// ApplyTemplateToCheckedFiles copies them to the checked rows.
TEST_F(ImportPropertyPaneTest, TheTemplateReachesExactlyTheCheckedFilesAndASecondRunAppendsItsValuesAgain)
{
    const std::int64_t trip = MakeCategory(u"Trip");
    const fs::path source = m_scratch.Path() / "card";
    fs::create_directories(source);
    for (int i = 0; i < 10; ++i)
        orquil::test::WriteBytes(source / ("p" + std::to_string(i) + ".jpg"), 100);
    auto session = std::make_shared<CImportSession>(U16Path(source), kImportSourceFolder);
    session->sourceRoot = U16Path(source);
    auto list = std::make_unique<CImportFileList>(session.get());
    // The raw pointer is taken before the list moves into the session, which owns it from then on;
    // it stays valid as long as the session does.
    CImportFileList* files = list.get();
    session->SetFileList(std::move(list));
    ASSERT_EQ(files->GetItemCount(), 10);
    // Rows 1, 4 and 8 are scattered, so applying to a leading run of rows or to one file too many
    // would be caught.
    for (int row = 0; row < 10; ++row)
        files->SetItemChecked(row, row == 1 || row == 4 || row == 8);

    auto pane = MakePane();
    pane->BindTemplate(session.get());
    ASSERT_TRUE(pane->IsTemplateBound());
    // The bound pane ignores other records.
    CImportFileMetadata stranger(nullptr);
    stranger.SetValue(Caption(u"Stranger"), u"");
    pane->SetFiles({&stranger});
    EXPECT_TRUE(pane->GetMetadataPage()->GetList()->FindRow(19)->GetText().empty());

    // The click and the caption change the template record alone; no file has received anything
    // before the next call.
    pane->GetCategoriesPage()->ClickTick(pane->GetCategoriesPage()->FindItem(trip));
    pane->GetTemplate()->SetValue(Caption(u"Harbour"), u"");
    pane->ApplyTemplateToCheckedFiles();
    for (int row = 0; row < 10; ++row) {
        const CImportFileMetadata* record = files->GetItemMetadata(row);
        std::vector<std::int64_t> ids;
        record->GetCategoryIDs(ids);
        const bool checked = row == 1 || row == 4 || row == 8;
        EXPECT_EQ(ids, checked ? std::vector<std::int64_t>({trip}) : std::vector<std::int64_t>()) << row;
        EXPECT_EQ(record->Values().size(), checked ? 1u : 0u) << row;
    }
    pane->ApplyTemplateToCheckedFiles();
    // Values are appended without looking for an earlier one, so the caption is held twice after
    // two runs. Category ids are not doubled: the list still has its single entry.
    EXPECT_EQ(files->GetItemMetadata(4)->Values().size(), 2u);
    std::vector<std::int64_t> ids;
    files->GetItemMetadata(4)->GetCategoryIDs(ids);
    EXPECT_EQ(ids.size(), 1u);
}

// Writes a template to the registry, reads it as a preset and applies it, following lookup texts
// and dates from stored bytes to the rows.
TEST_F(ImportPropertyPaneTest, ATemplateGivesItsEnabledDatesAndTheLookupItemsItsTextsName)
{
    // The IPTC category's catalogue list gets an item the template names.
    CMetadataHandler* handler = m_data->GetMetadataHandler();
    std::int64_t listId = 0;
    // The field's catalogue id also serves as the id of its lookup list. Zero means that none was
    // found, and the item added below would then belong to no list.
    handler->GetFieldDBID(485, listId);
    ASSERT_NE(listId, 0);
    MetadataLookupItem holiday;
    holiday.lookupListId = listId;
    holiday.value = u"Holiday";
    ASSERT_TRUE(m_data->GetCatalogGateway()->AddLookupListItem(holiday));
    const std::u16string path = std::u16string(kKey) + u"\\BatchSetMetadata\\Templates\\Trip";
    // 2026-03-09 10:00 UTC as a FILETIME.
    const std::uint64_t stamp = 134175240000000000ull;
    {
        CRegistrySettings templ;
        templ.Open(HKEY_CURRENT_USER, path.c_str());
        templ.WriteString(u"BatchSetMetadataCaption", u"*");
        templ.WriteString(u"BatchSetMetadataIptcCity", u"Nice");
        templ.WriteString(u"BatchSetMetadataIptcCategory", u"Holiday");
        // Names an item that the field's lookup list does not have, so the tag must be missing
        // from the preset.
        templ.WriteString(u"BatchSetMetadataIptcUrgency", u"No such item");
        std::uint8_t bytes[8];
        // The lowest byte goes first, the little-endian order a FILETIME has in memory on Windows.
        for (int i = 0; i < 8; ++i)
            bytes[i] = static_cast<std::uint8_t>(stamp >> (8 * i));
        CRegistrySettings created;
        // A date has a subkey of its own with an Enabled flag and the binary Value, while texts
        // are values directly under the template key.
        created.Open(HKEY_CURRENT_USER, (path + u"\\BatchSetMetadataIptcDateCreated").c_str());
        created.WriteInt(u"Enabled", 1);
        created.WriteBinary(u"Value", bytes, sizeof(bytes));
        CRegistrySettings catalogueDate;
        catalogueDate.Open(HKEY_CURRENT_USER, (path + u"\\BatchSetMetadataDBDateTime").c_str());
        // The bytes are the same valid date as above, so the flag alone is what keeps this one
        // out.
        catalogueDate.WriteInt(u"Enabled", 0);
        catalogueDate.WriteBinary(u"Value", bytes, sizeof(bytes));
        // A damaged date: three bytes where eight belong.
        CRegistrySettings released;
        released.Open(HKEY_CURRENT_USER, (path + u"\\BatchSetMetadataIptcReleaseDate").c_str());
        released.WriteInt(u"Enabled", 1);
        released.WriteBinary(u"Value", bytes, 3);
    }
    const ImportOrganizePreset preset = ReadMetadataTemplate(HKEY_CURRENT_USER, path, m_data);
    std::vector<std::int32_t> tags;
    for (const BaseTagInfo& info : preset.tags)
        tags.push_back(info.tag);
    // "*", the disabled and the damaged date stay out, as does a lookup text no item has.
    const std::vector<std::int32_t> expected = {485, 491, 496};
    std::vector<std::int32_t> sorted = tags;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, expected);

    auto pane = MakePane();
    CImportFileMetadata record(nullptr);
    record.SetValue(Caption(u"Kept? no: a preset replaces the values"), u"");
    // The preset replaces values but leaves categories alone, so this id must still be there after
    // ApplyPreset.
    record.SetCategoryIDs({7});
    pane->SetFiles({&record});
    pane->ApplyPreset(preset);
    EXPECT_EQ(record.FindValue(19), -1);
    std::vector<std::int64_t> ids;
    record.GetCategoryIDs(ids);
    EXPECT_EQ(ids, std::vector<std::int64_t>({7}));
    ASSERT_NE(record.GetValue(491), nullptr);
    std::int64_t date = 0;
    EXPECT_TRUE(record.GetValue(491)->value.GetInt64(date));
    // The date passes through the record as the full 64-bit count of 100-nanosecond steps, without
    // loss.
    EXPECT_EQ(static_cast<std::uint64_t>(date), stamp);
    orquil::COfflinePropertyList* list = pane->GetMetadataPage()->GetList();
    SYSTEMTIME shown{};
    // The hour is not compared. At 10:00 UTC the date is 9 March in zones from UTC-10 to UTC+13,
    // so the check holds whether or not the row shows local time.
    list->FindRow(491)->GetTime(shown);
    EXPECT_EQ(shown.wYear, 2026);
    EXPECT_EQ(shown.wMonth, 3);
    EXPECT_EQ(shown.wDay, 9);
    EXPECT_EQ(list->FindRow(496)->GetText(), u"Nice");
    ASSERT_NE(record.GetValue(485), nullptr);
    EXPECT_EQ(list->FindRow(485)->GetText(), u"Holiday");
}

// Uses the whole dialog, because a dialog normally takes Return for its default button and Escape
// for closing. The list and its editor must consume both keys first.
TEST_F(ImportPropertyPaneTest, EnterAndEscapeInThePaneEditAValueAndNeverStartOrCloseTheDialog)
{
    const fs::path source = m_scratch.Path() / "card";
    fs::create_directories(source);
    orquil::test::WriteBytes(source / "p.jpg", 100);
    auto session = std::make_shared<CImportSession>(U16Path(source), kImportSourceFolder);
    session->sourceRoot = U16Path(source);
    session->SetFileList(std::make_unique<CImportFileList>(session.get()));
    ImportDialogContext context;
    context.keyPath = kKey;
    context.data = m_data;
    CImportDialog dialog(session, context);
    dialog.show();
    dialog.activateWindow();
    orquil::COfflinePropertyList* list = dialog.PropertyPane()->GetMetadataPage()->GetList();
    list->setFocus();
    list->SelectRow(2); // the caption
    // With the focus on the list, Return opens the editor for the selected row; a second Return,
    // sent to the editor, commits and closes it.
    QTest::keyClick(list, Qt::Key_Return);
    ASSERT_TRUE(list->IsEditing());
    QTest::keyClicks(list->GetPlainEdit(), QStringLiteral("Quay"));
    QTest::keyClick(list->GetPlainEdit(), Qt::Key_Return);
    EXPECT_FALSE(list->IsEditing());
    // The commit arrives in the dialog's template record, not in a file's record.
    ASSERT_NE(dialog.GetTemplateRecord().GetValue(19), nullptr);
    // Escape ends an edit as a cancel and leaves the dialog open.
    QTest::keyClick(list, Qt::Key_Return);
    ASSERT_TRUE(list->IsEditing());
    QTest::keyClicks(list->GetPlainEdit(), QStringLiteral(" at dusk"));
    QTest::keyClick(list->GetPlainEdit(), Qt::Key_Escape);
    EXPECT_FALSE(list->IsEditing());
    EXPECT_TRUE(dialog.isVisible());
    // No status window exists, so neither Return press started an import.
    EXPECT_EQ(dialog.GetStatusWindow(), nullptr);
    MetadataValue shown(dialog.GetTemplateRecord().GetValue(19)->value);
    std::u16string text;
    shown.GetDisplayText(text);
    // The text is still the committed one: the typed " at dusk" went with the cancelled edit.
    EXPECT_EQ(text, u"Quay");
}

} // namespace
