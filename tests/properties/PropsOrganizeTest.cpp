// The Organize tab over a real catalogue: the stored keyword and category sets with their paths,
// the groups' set buttons and combo box, the keyword text of one or several entries and what
// leaving it writes, the tab's applicability, and the sets dialog's rules.
#include "browser/FileListAssignmentHost.h"
#include "browser/UpdateTypes.h"
#include "browser/categories/CCategoryTree.h"
#include "browser/categories/CCategoryTreeCtrl.h"
#include "browser/categories/CCategoryTreeHolder.h"
#include "browser/categories/CKeywordTree.h"
#include "browser/categories/CKeywordTreeDBCache.h"
#include "core/ThreadLib.h"
#include "filemodel/CCategoryManager.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/registry/Registry.h"
#include "platform/window/PromptService.h"
#include "tests/support/FakeBrowserFrame.h"
#include "tests/properties/PropsMergeTestSupport.h"
#include "tests/properties/PropsUiTestSupport.h"
#include "ui/controls/CZELButtonST.h"
#include "ui/edits/CFlatComboBox.h"
#include "properties/CCategoriesSetDlg.h"
#include "properties/CPropertyBar2.h"
#include "properties/CPropertyTabCtrl.h"
#include "properties/CPropsCategoriesDlg.h"
#include "properties/CPropsGroupContainer.h"
#include "properties/CPropsItemSets.h"
#include "properties/CPropsKeywordsDlg.h"
#include "properties/CPropsOrganizeDlg.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QScrollBar>
#include <QTest>
#include <QTextDocument>

#include <algorithm>
#include <set>

namespace orquil::test {
namespace {

using orquil::props::DecodeSetPaths;
using orquil::props::EncodeSetPaths;
using orquil::props::ReadSetValue;
using orquil::props::WriteSetValue;

// Loads a string resource by ID as UTF-16, so that tests compare shown texts with the loaded
// language instead of repeating its wording.
std::u16string Res(UINT id)
{
    return orquil::lang::LoadString(id);
}

// Turns text into raw little-endian bytes, low byte first, so "A" becomes 0x41 0x00. It adds no
// terminator and keeps NULs inside the view, which lets a test build stored values that
// EncodeSetPaths would not produce.
std::vector<std::uint8_t> Utf16Bytes(std::u16string_view text)
{
    std::vector<std::uint8_t> bytes;
    for (char16_t c : text) {
        bytes.push_back(static_cast<std::uint8_t>(c & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(c >> 8));
    }
    return bytes;
}

/// A frame whose selection the test sets; every kind of entries request answers it.
class OrganizeFrame : public FakeBrowserFrame {
public:
    // Both int arguments are ignored. The table is emptied first, so entries left in it by the
    // caller do not mix with the selection.
    void GetEntries(int, CDirRefTable& entries, int) override
    {
        entries.RemoveAll();
        for (int i = 0; i < selection.GetCount(); ++i)
            entries.Add(selection.GetAt(i));
    }
    void NotifyCategoriesRefresh(int value) override
    {
        (void)value;
        ++categoryRefreshes;
    }
    void NotifyCategoryAssignmentsChanged() override { ++assignmentNotices; }
    HWND GetFocusedPaneWindow() override { return focusedPane; }
    CDirRefTable selection;
    // Null means that no pane has the focus. A test sets it to the bar's window handle to make the
    // groups work on the entries the pane shows instead of the frame's selection.
    HWND focusedPane = nullptr;
    int categoryRefreshes = 0;
    // Counts the notices about changed assignments, which lets a test prove that one edit of the
    // keyword text reports once and that an unchanged text reports nothing.
    int assignmentNotices = 0;
};

class OrganizeTest : public ::testing::Test {
protected:
    // Installs the hooks that replace real dialogs. The removal question is answered with OK and
    // noted, so taking a keyword away goes through unattended. The bar is not made here, because a
    // test must first store its sets and keywords.
    void SetUp() override
    {
        ASSERT_NE(ThreadLib::Initialize(31, 0), 0u);
        m_frame.SetDataManager(&m_files.Data());
        m_prompts = std::make_unique<orquil::window::CScopedPromptService>(&m_answers);
        CFileListAssignmentHost::SetRemovalConfirmation([this](UINT text, bool&) {
            removalQuestions.push_back(text);
            return IDOK;
        });
        // The flag tells which group asked: true for keywords, false for categories. The returned
        // text is the name of the chosen set, and the empty default of dialogAnswer acts as a
        // cancelled dialog.
        CPropsSetGroup::SetSetsDialogRunner([this](QWidget*, bool keywords) {
            dialogRuns.push_back(keywords);
            return dialogAnswer;
        });
    }
    // The two hooks are static and capture this fixture, so they must be emptied before it goes.
    // The bar is deleted before the shared trees and caches are released, since its groups still
    // use them, and also before the members it depends on, the window, frame and catalogue, are
    // destroyed.
    void TearDown() override
    {
        CPropsSetGroup::SetSetsDialogRunner({});
        CFileListAssignmentHost::SetRemovalConfirmation({});
        delete m_bar;
        m_bar = nullptr;
        GetKeywordTreeFactory().Release();
        GetKeywordTreeCacheHolder().Shutdown();
        GetCategoryTreeHolder().Reset();
        m_prompts.reset();
    }

    /// The bar, made once the catalogue holds what the test put there.
    CPropertyBar2& Bar()
    {
        // The first call makes the bar, and Select, Keywords and Categories all come through here.
        // Sets, current set names and keywords that a group should show from the start therefore
        // have to be stored before any of these is called.
        if (!m_bar) {
            m_window.resize(400, 900);
            m_bar = new CPropertyBar2(nullptr, &m_frame);
            EXPECT_TRUE(m_bar->Create(&m_window));
            m_window.show();
            m_bar->show();
            EXPECT_NE(m_bar->GetOrganizeTab(), nullptr);
        }
        return *m_bar;
    }
    CPropsKeywordsDlg& Keywords() { return *Bar().GetOrganizeTab()->GetKeywordsGroup(); }
    CPropsCategoriesDlg& Categories() { return *Bar().GetOrganizeTab()->GetCategoriesGroup(); }

    // Replaces the frame's selection and tells the bar about it. Bar() runs before the notice so
    // that there is a bar to receive it, and the events are drained so that the groups have
    // handled the change when the test goes on.
    void Select(std::initializer_list<DirEntryRefCountPtr> entries)
    {
        m_frame.selection.RemoveAll();
        for (const DirEntryRefCountPtr& entry : entries)
            m_frame.selection.Add(entry);
        Bar();
        UpdateType update(UpdateCode::SelectionChanged);
        m_frame.NotifyObservers(&update);
        m_bar->Update(&m_frame, &update);
        DrainEvents();
    }

    // Reads the keyword IDs from the catalogue and not from the controls, so it shows what was
    // really written. The set makes comparisons independent of the row order.
    std::set<std::int64_t> KeywordsOf(const DirEntryRefCountPtr& entry)
    {
        std::vector<MetadataIDEntry> rows;
        EXPECT_TRUE(m_files.Data().GetCatalogGateway()->GetKeywordStatusList(entry->GetAssetID(1), rows));
        std::set<std::int64_t> ids;
        for (const MetadataIDEntry& row : rows)
            ids.insert(row.id);
        return ids;
    }

    // Being a void helper, it can use ASSERT, but a failed write then leaves only this helper: the
    // test is marked as failed and still runs on.
    void StoreSet(const char16_t* key, const std::u16string& name, const std::vector<std::u16string>& paths)
    {
        ASSERT_TRUE(WriteSetValue(key, name, paths));
    }

    /// Leaves the keyword text the way a click elsewhere does.
    void LeaveText()
    {
        // Qt sends a focus-out only to a widget that has the focus, so this writes an edit only
        // after TypeText has focused the field.
        Keywords().GetTextField()->clearFocus();
        DrainEvents();
    }
    // Takes the complete new text, not an addition to the old one. The field gets the focus and
    // the events are drained before the text is set, so whatever the field does on gaining focus
    // works on the old text and cannot overwrite the new one.
    void TypeText(const std::u16string& text)
    {
        CPropsKeywordEdit* field = Keywords().GetTextField();
        field->setFocus();
        DrainEvents();
        field->SetValueText(text);
    }

    // The order of these members matters, as they are built from top to bottom and destroyed in
    // reverse. The application object must exist before the window and outlive it, and m_answers
    // must outlive m_prompts, which holds a pointer to it.
    PropsAppFirst m_app;
    CatalogueFiles m_files;
    OrganizeFrame m_frame;
    orquil::window::CScriptedPromptService m_answers;
    std::unique_ptr<orquil::window::CScopedPromptService> m_prompts;
    QMainWindow m_window;
    CPropertyBar2* m_bar = nullptr;
    std::vector<bool> dialogRuns;
    std::u16string dialogAnswer;
    std::vector<UINT> removalQuestions;
};

// A path counts only when its NUL is there. In "A", NUL, "B" the first text is complete and the
// second is dropped. An odd byte count gives no paths at all. An empty path between others is
// kept, while the extra NUL that closes the list is not read as one more path.
TEST(ItemSetPaths, StoredListsReadAsFarAsWholeTextsGo)
{
    const struct {
        std::vector<std::uint8_t> bytes;
        std::vector<std::u16string> paths;
    } cases[] = {
        {EncodeSetPaths({u"Places|Europe", u"", u"Dog"}), {u"Places|Europe", u"", u"Dog"}},
        {Utf16Bytes(std::u16string(u"A\0B", 3)), {u"A"}}, // the last text lacks its NUL
        {{0x41, 0x00, 0x00}, {}},                         // odd length
        {{}, {}},
        {Utf16Bytes(std::u16string(u"A\0\0", 3)), {u"A"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DecodeSetPaths(c.bytes.data(), c.bytes.size()), c.paths);
    // Nine paths with empty ones keep their places: two bytes per character and NUL, one more NUL.
    const std::vector<std::u16string> nine{u"a", u"", u"", u"", u"bc", u"", u"", u"", u""};
    const std::vector<std::uint8_t> bytes = EncodeSetPaths(nine);
    // The sum is 26 bytes: 2 for the closing NUL, 4 for "a", 6 for "bc" and 2 for each of the
    // seven empty paths.
    EXPECT_EQ(bytes.size(), 2u + (2 + 2) + (4 + 2) + 7 * 2);
    std::vector<std::u16string> back = DecodeSetPaths(bytes.data(), bytes.size());
    // Empty paths at the end may come back as a shorter list. Filling up to nine makes the
    // comparison depend only on every path standing in its own slot.
    back.resize(9);
    EXPECT_EQ(back, nine);
}

TEST_F(OrganizeTest, RecordsResolveTheirPathsWithoutCaseAndRebuildThemFromTheID)
{
    const std::int64_t paris = m_files.Keyword(u"Places|Europe|Paris");
    // The keyword is added before the tree is built, so that the tree contains it. The raw pointer
    // is handed to the record calls, while the unique_ptr below owns the tree until the test ends.
    CKeywordTree* tree = CKeywordTree::Build(m_files.Data().GetKeywordManager()).release();
    std::unique_ptr<CKeywordTree> owned(tree);

    // Levels are matched from the root, without case and without the blanks around them. A path
    // that is not found gets ID -1 but still takes its last level that is not blank as its name,
    // so "Places|Europe|Rome | " is labelled "Rome". "|Paris" is not found even though a Paris
    // exists deeper down.
    const struct {
        std::u16string path;
        std::int64_t id;
        std::u16string name;
    } cases[] = {
        {u"places| EUROPE |paris", paris, u"Paris"},
        {u"Places|Asia|Tokyo", -1, u"Tokyo"},
        {u"Places|Europe|Rome | ", -1, u"Rome"},
        {u"", -1, u""},
        {u"|Paris", -1, u"Paris"},
    };
    for (const auto& c : cases) {
        CKeywordSetRec record;
        record.path = c.path;
        record.Resolve(tree);
        EXPECT_EQ(record.id, c.id) << std::string(c.path.begin(), c.path.end());
        EXPECT_EQ(record.name, c.name);
    }
    // Resolving fills in the ID, and building the path from that ID replaces the typed spelling
    // with that of the tree. This is how a stored path follows a renamed or moved keyword.
    CKeywordSetRec record;
    record.path = u"places|europe|paris";
    record.Resolve(tree);
    record.BuildPath(tree);
    EXPECT_EQ(record.path, u"Places|Europe|Paris");
    record.id = 999999;
    record.BuildPath(tree);
    EXPECT_EQ(record.path, u"Places|Europe|Paris") << "an ID not in the tree leaves the path";
}

// Sorting by character code would put "beach" behind "Cities", because capitals come first;
// without case it stands between the other two. An index past the end gives null for sets and
// records alike, and a set without paths is still listed.
TEST_F(OrganizeTest, SetsSortWithoutCaseAndFindTheirNamesWithoutCase)
{
    StoreSet(kPropsKeywordSetsKey, u"beach", {u"Sea"});
    StoreSet(kPropsKeywordSetsKey, u"Alps", {u"Snow"});
    StoreSet(kPropsKeywordSetsKey, u"Cities", {});
    CKeywordSets sets;
    sets.Load(nullptr);
    ASSERT_EQ(sets.GetCount(), 3);
    EXPECT_EQ(sets.GetSet(0)->GetName(), u"Alps");
    EXPECT_EQ(sets.GetSet(1)->GetName(), u"beach");
    EXPECT_EQ(sets.GetSet(2)->GetName(), u"Cities");
    EXPECT_EQ(sets.GetSet(3), nullptr);
    EXPECT_EQ(sets.FindSet(u"BEACH"), sets.GetSet(1));
    EXPECT_EQ(sets.GetSet(2)->GetCount(), 0);
    EXPECT_EQ(sets.GetSet(0)->GetRec(1), nullptr);
}

TEST_F(OrganizeTest, TwelveRecordsShowNineButtonsAndAnUnknownKeywordKeepsItsLabel)
{
    std::vector<std::u16string> paths;
    // Gives "Kb" for i = 1 up to "Km" for i = 12. Slot 8 is filled with i = 9 and so holds "Kj",
    // the label expected on the ninth and last button. The first two slots are replaced below.
    for (int i = 1; i <= 12; ++i)
        paths.push_back(u"K" + std::u16string(1, static_cast<char16_t>(u'a' + i)));
    paths[0] = u"Pets|Dog";
    m_files.Keyword(u"Pets|Dog");
    paths[1] = u"Gone|Rock & Roll";
    StoreSet(kPropsKeywordSetsKey, u"Mine", paths);
    CItemSets(kPropsKeywordSetsKey).WriteCurrentName(u"MINE");
    Select({m_files.File("a.jpg")});

    CPropsKeywordsDlg& group = Keywords();
    EXPECT_EQ(group.GetSetCombo()->currentText(), QString("Mine")) << "the current set is found without case";
    // The last entry of the combo box is no set but the command that opens the sets dialog.
    EXPECT_EQ(group.GetSetCombo()->itemText(group.GetSetCombo()->count() - 1), QString::fromStdU16String(Res(22235)));
    EXPECT_EQ(group.GetSetButton(0)->text(), QString("Dog"));
    EXPECT_NE(group.GetButtonNode(0), nullptr);
    // Qt takes a single ampersand in a button text as the mark of a shortcut letter, so the label
    // doubles it to show one. The keyword is not in the catalogue, hence the button has a label
    // but no tree node.
    EXPECT_EQ(group.GetSetButton(1)->text(), QString("Rock && Roll"));
    EXPECT_EQ(group.GetButtonNode(1), nullptr);
    EXPECT_EQ(group.GetSetButton(8)->text(), QString("Kj"));
    // The stored set keeps all twelve records.
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(ReadSetValue(kPropsKeywordSetsKey, u"Mine", bytes));
    EXPECT_EQ(DecodeSetPaths(bytes.data(), bytes.size()).size(), 12u);
}

TEST_F(OrganizeTest, AButtonTogglesItsKeywordAndADeletedOneIsMadeAgainOnlyOnYes)
{
    m_files.Keyword(u"Pets|Dog");
    StoreSet(kPropsKeywordSetsKey, u"Mine", {u"Pets|Dog", u"Places|Beach"});
    CItemSets(kPropsKeywordSetsKey).WriteCurrentName(u"Mine");
    DirEntryRefCountPtr a = m_files.File("a.jpg");
    Select({a});
    CPropsKeywordsDlg& group = Keywords();
    const std::int64_t dog = CKeywordTree::GetItem(group.GetButtonNode(0))->GetID();

    // The first click assigns the keyword and the second removes it again. The removal passes the
    // question that SetUp answers with OK.
    group.ClickButton(0);
    DrainEvents();
    EXPECT_EQ(KeywordsOf(a), std::set<std::int64_t>{dog});
    group.ClickButton(0);
    DrainEvents();
    EXPECT_TRUE(KeywordsOf(a).empty()) << "a second click takes it away";

    // The second button's keyword does not exist, so a click has to ask before creating it. The
    // answer is queued beforehand because the prompt is answered during the click. After No,
    // neither the catalogue entry nor the tree has changed.
    m_answers.QueueAnswer(IDNO);
    group.ClickButton(1);
    DrainEvents();
    ASSERT_EQ(m_answers.Questions().size(), 1u);
    EXPECT_EQ(m_answers.Questions()[0].text, Res(395));
    EXPECT_TRUE(KeywordsOf(a).empty());
    EXPECT_EQ(group.GetTreeCtrl()->GetKeywordTree()->FindByName(nullptr, u"Beach", true), nullptr);

    m_answers.QueueAnswer(IDYES);
    group.ClickButton(1);
    DrainEvents();
    // Yes creates the keyword under its parent level, "Places", and assigns it in the same click.
    // The ID is read from the new node, since it did not exist before.
    CTree::Node* beach = group.GetTreeCtrl()->GetKeywordTree()->FindByName(
        group.GetTreeCtrl()->GetKeywordTree()->GetRoot(), u"Beach", true);
    ASSERT_NE(beach, nullptr);
    EXPECT_EQ(group.GetTreeCtrl()->GetKeywordTree()->GetName(beach->GetParent()), u"Places");
    EXPECT_EQ(KeywordsOf(a), std::set<std::int64_t>{CKeywordTree::GetItem(beach)->GetID()});
    EXPECT_EQ(group.GetSetButton(1)->text(), QString("Beach"));
    EXPECT_NE(group.GetButtonNode(1), nullptr) << "the relabelled button finds the new keyword";
}

TEST_F(OrganizeTest, WithThePaneFocusedItsButtonsWorkOnThePicturesThePaneShows)
{
    m_files.Keyword(u"Dog");
    StoreSet(kPropsKeywordSetsKey, u"Mine", {u"Dog"});
    CItemSets(kPropsKeywordSetsKey).WriteCurrentName(u"Mine");
    DirEntryRefCountPtr shown = m_files.File("shown.jpg");
    DirEntryRefCountPtr other = m_files.File("other.jpg");
    Select({shown});
    CPropsKeywordsDlg& group = Keywords();
    const std::int64_t dog = CKeywordTree::GetItem(group.GetButtonNode(0))->GetID();
    // The frame's own choice has moved on (another pane's pick) while the pane still shows the
    // picture it showed, and the pane has the focus.
    m_frame.selection.RemoveAll();
    // The selection is changed directly and not through Select, so no notice reaches the bar and
    // its groups keep showing the first picture.
    m_frame.selection.Add(other);
    m_frame.focusedPane = static_cast<CWindowBase&>(Bar()).GetSafeHwnd();
    // A null handle would look like no focused pane, and the click would then no longer test the
    // case meant here.
    ASSERT_NE(m_frame.focusedPane, nullptr);
    group.ClickButton(0);
    DrainEvents();
    EXPECT_EQ(KeywordsOf(shown), std::set<std::int64_t>{dog});
    EXPECT_TRUE(KeywordsOf(other).empty());
}

TEST_F(OrganizeTest, APartlyAssignedKeywordsButtonIsItalic)
{
    const std::int64_t dog = m_files.Keyword(u"Dog");
    StoreSet(kPropsKeywordSetsKey, u"Mine", {u"Dog"});
    CItemSets(kPropsKeywordSetsKey).WriteCurrentName(u"Mine");
    DirEntryRefCountPtr a = m_files.File("a.jpg");
    DirEntryRefCountPtr b = m_files.File("b.jpg");
    m_files.Assign(dog, a);
    Select({a, b});
    // One of two entries carries the keyword, which is the partly assigned state. The styling is
    // called directly so that the font is checked against the current state without waiting for a
    // timer or a repaint.
    Keywords().StyleButtons();
    EXPECT_TRUE(Keywords().GetSetButton(0)->font().italic());
    m_files.Assign(dog, b);
    // The assignment above went straight to the keyword manager, so the control is told to read
    // its states again. With two of two entries assigned, the button must turn upright.
    Keywords().GetTreeCtrl()->RefreshAssignmentStates(TRUE);
    DrainEvents();
    Keywords().StyleButtons();
    EXPECT_FALSE(Keywords().GetSetButton(0)->font().italic());
}

TEST_F(OrganizeTest, MergesAndRenamesReachTheStoredSets)
{
    const std::int64_t five = m_files.Keyword(u"Five");
    const std::int64_t nine = m_files.Keyword(u"Animals|Nine");
    StoreSet(kPropsKeywordSetsKey, u"Numbers", {u"Five", u"Other"});
    std::int64_t trips = 0;
    std::int64_t holidays = 0;
    {
        // This tree serves only to create the two categories. It is gone at the end of the block,
        // before the bar makes its own, and just the IDs are carried on.
        std::unique_ptr<CCategoryTree> tree = CCategoryTree::Build(m_files.Data().GetCategoryManager());
        // The catalogue comes with its top categories.
        CTree::Node* places = tree->FindByName(tree->GetRoot(), u"Places", false);
        ASSERT_NE(places, nullptr);
        CTree::Node* made = tree->CreateCategory(places, u"Trips");
        CTree::Node* other = tree->CreateCategory(places, u"Holidays");
        ASSERT_TRUE(made && other);
        trips = CCategoryTree::GetItem(made)->GetID();
        holidays = CCategoryTree::GetItem(other)->GetID();
    }
    // Stored in lower case on purpose: the path must still resolve, and later it is written back
    // in the spelling of the tree.
    StoreSet(kPropsCategorySetsKey, u"Travel", {u"places|trips"});
    CItemSets(kPropsCategorySetsKey).WriteCurrentName(u"Travel");
    Select({m_files.File("a.jpg")});

    // The first ID is the keyword merged away and the second the one that stays. Only the notice
    // is sent, and no merge is done in the catalogue. "Five" becomes "Animals|Nine", while
    // "Other", which matches no keyword, stays as it was.
    KeywordsMergedUT keywordMerge(five, nine);
    Keywords().Update(&m_frame, &keywordMerge);
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(ReadSetValue(kPropsKeywordSetsKey, u"Numbers", bytes));
    EXPECT_EQ(DecodeSetPaths(bytes.data(), bytes.size()), (std::vector<std::u16string>{u"Animals|Nine", u"Other"}));

    // A renamed category shows its new name and is stored under it.
    CCategoryTree* tree = Categories().GetTreeCtrl()->GetCategoryTree();
    CTree::Node* node = tree->FindByID(tree->GetRoot(), trips, true);
    ASSERT_NE(node, nullptr);
    // The set refers to the category by its ID once resolved, so renaming the node is enough for
    // the button and the stored path to follow when the labels are made again.
    ASSERT_EQ(tree->RenameCategory(node, u"Journeys"), 1);
    Categories().LabelButtons(true);
    EXPECT_EQ(Categories().GetSetButton(0)->text(), QString("Journeys"));
    ASSERT_TRUE(ReadSetValue(kPropsCategorySetsKey, u"Travel", bytes));
    EXPECT_EQ(DecodeSetPaths(bytes.data(), bytes.size()), std::vector<std::u16string>{u"Places|Journeys"});

    CategoriesMergedUT categoryMerge(trips, holidays);
    Categories().Update(&m_frame, &categoryMerge);
    ASSERT_TRUE(ReadSetValue(kPropsCategorySetsKey, u"Travel", bytes));
    EXPECT_EQ(DecodeSetPaths(bytes.data(), bytes.size()), std::vector<std::u16string>{u"Places|Holidays"});
    // The other side's merge code is not theirs.
    KeywordsMergedUT foreign(trips, nine);
    Categories().Update(&m_frame, &foreign);
    ASSERT_TRUE(ReadSetValue(kPropsCategorySetsKey, u"Travel", bytes));
    EXPECT_EQ(DecodeSetPaths(bytes.data(), bytes.size()), std::vector<std::u16string>{u"Places|Holidays"});
}

TEST_F(OrganizeTest, TheComboBoxsLastEntryOpensTheSetsDialogAndKeepsTheSetWhenNoneIsChosen)
{
    StoreSet(kPropsCategorySetsKey, u"One", {});
    StoreSet(kPropsCategorySetsKey, u"Two", {});
    CItemSets(kPropsCategorySetsKey).WriteCurrentName(u"Two");
    Select({m_files.File("a.jpg")});
    CFlatComboBox* combo = Categories().GetSetCombo();
    // Two sets plus the entry that opens the sets dialog.
    ASSERT_EQ(combo->count(), 3);
    EXPECT_EQ(combo->itemText(2), QString::fromStdU16String(Res(22234)));

    // Setting the index from code does not run the group's handler, so each step calls it
    // explicitly. The recorded list has exactly one item, false, which shows that the dialog ran
    // once and for categories.
    combo->setCurrentIndex(2);
    Categories().OnComboSelChange();
    EXPECT_EQ(dialogRuns, std::vector<bool>{false});
    EXPECT_EQ(combo->currentText(), QString("Two")) << "a cancelled dialog keeps the set";
    EXPECT_EQ(CItemSets(kPropsCategorySetsKey).ReadCurrentName(), u"Two");

    // The new set is stored while the combo box still holds the old list, as if the dialog had
    // made it. The group must load the sets again and find "three" without case, which gives three
    // sets and the dialog entry, four in all.
    StoreSet(kPropsCategorySetsKey, u"Three", {});
    dialogAnswer = u"three";
    combo->setCurrentIndex(combo->count() - 1);
    Categories().OnComboSelChange();
    EXPECT_EQ(combo->currentText(), QString("Three"));
    EXPECT_EQ(combo->count(), 4);

    // Index 0 is "One", as the sets are sorted. Picking a set also stores its name as the current
    // one.
    combo->setCurrentIndex(0);
    Categories().OnComboSelChange();
    EXPECT_EQ(CItemSets(kPropsCategorySetsKey).ReadCurrentName(), u"One");
}

TEST_F(OrganizeTest, OneEntrysKeywordsShowSortedAndOnlyARealEditIsWritten)
{
    const std::int64_t cat = m_files.Keyword(u"cat");
    const std::int64_t dog = m_files.Keyword(u"Dog");
    DirEntryRefCountPtr a = m_files.File("a.jpg");
    m_files.Assign(dog, a);
    m_files.Assign(cat, a);
    Select({a});
    CPropsKeywordEdit* field = Keywords().GetTextField();
    // Capital letters have lower character codes than small ones, so "Dog" stands before "cat".
    EXPECT_EQ(field->GetValueText(), u"Dog, cat") << "sorted with case";

    // Only a separator typed: it goes again and nothing is written.
    TypeText(u"Dog, cat, ");
    LeaveText();
    EXPECT_EQ(field->GetValueText(), u"Dog, cat");
    EXPECT_EQ(KeywordsOf(a), (std::set<std::int64_t>{cat, dog}));

    // Escape restores the keywords.
    TypeText(u"Dog");
    QTest::keyClick(field, Qt::Key_Escape);
    DrainEvents();
    EXPECT_EQ(field->GetValueText(), u"Dog, cat");
    EXPECT_EQ(KeywordsOf(a), (std::set<std::int64_t>{cat, dog}));

    // The text is the full list of wanted keywords: "cat" is missing and gets removed, "Dog"
    // stays, and "Bird" is created and assigned.
    TypeText(u"Dog, Bird");
    LeaveText();
    // Finds the keyword the edit has created and returns its ID. Had the edit not assigned it, the
    // comparison below would fail even though this call would then add it.
    const std::int64_t bird = m_files.Keyword(u"Bird");
    EXPECT_EQ(KeywordsOf(a), (std::set<std::int64_t>{dog, bird}));
    // The count covers the whole test, so the separator edit and the Escape before it sent no
    // notice, and adding one keyword while removing another sent a single one.
    EXPECT_EQ(m_frame.assignmentNotices, 1);
    // At once, also while the keyword tree has not heard of the new keyword yet.
    EXPECT_EQ(field->GetValueText(), u"Bird, Dog");
}

// A picture with many keywords: the text grows to show every line of them, none is left to scroll.
TEST_F(OrganizeTest, TheKeywordTextGrowsToShowEveryKeyword)
{
    DirEntryRefCountPtr a = m_files.File("a.jpg");
    // Numbering from 100 to 159 gives every name three digits, so "keyword number 159" sorts last
    // and finding it shows that the list is complete.
    for (int i = 0; i < 60; ++i) {
        std::u16string name = u"keyword number ";
        for (const char digit : std::to_string(100 + i))
            name += static_cast<char16_t>(digit);
        m_files.Assign(m_files.Keyword(name), a);
    }
    Select({a});
    // The Organize tab has to be the visible one, since the text wraps at the width the field gets
    // from the layout, and its height follows from that.
    Bar().GetTabCtrl()->SelectTabById(CPropertyBar2::kTabOrganize);
    CPropsKeywordEdit* field = Keywords().GetTextField();
    ASSERT_TRUE(field->GetValueText().find(u"keyword number 159") != std::u16string::npos);
    DrainEvents();
    const int line = field->fontMetrics().lineSpacing();
    // Makes sure that the text is really long, as a short one would meet the two checks below
    // without any growing.
    EXPECT_GT(field->document()->size().height(), 8 * line) << "more than eight lines of keywords";
    EXPECT_LE(field->document()->size().height(), field->viewport()->height());
    EXPECT_EQ(field->verticalScrollBar()->maximum(), 0);
}

TEST_F(OrganizeTest, EnterWritesTheKeywordsOfAPictureNotYetCatalogued)
{
    // The file exists on disk but has no catalogue row yet, so writing its keywords must also
    // catalogue it.
    DirEntryRefCountPtr a = m_files.File("new.jpg", false);
    Select({a});
    TypeText(u"Beach, Sunset");
    // Return ends the edit like leaving the field does: the text is written and the focus goes
    // away.
    QTest::keyClick(Keywords().GetTextField(), Qt::Key_Return);
    DrainEvents();
    EXPECT_FALSE(Keywords().GetTextField()->hasFocus());
    EXPECT_EQ(KeywordsOf(a), (std::set<std::int64_t>{m_files.Keyword(u"Beach"), m_files.Keyword(u"Sunset")}));
    CKeywordTree* tree = Keywords().GetTreeCtrl()->GetKeywordTree();
    // The group's tree hears of new keywords later than the catalogue, so the test pumps events
    // until the node appears instead of draining them once.
    ASSERT_TRUE(PumpEventsUntil([&] { return tree->FindByName(tree->GetRoot(), u"Sunset", true) != nullptr; }))
        << "the new keywords reach the group's tree";
}

TEST_F(OrganizeTest, SeveralEntriesKeepTheKeywordsOnlySomeOfThemCarry)
{
    const std::int64_t a = m_files.Keyword(u"A");
    const std::int64_t b = m_files.Keyword(u"B");
    const std::int64_t c = m_files.Keyword(u"C");
    DirEntryRefCountPtr first = m_files.File("1.jpg");
    DirEntryRefCountPtr second = m_files.File("2.jpg");
    m_files.Assign(a, first);
    m_files.Assign(b, first);
    m_files.Assign(a, second);
    m_files.Assign(c, second);
    Select({first, second});
    CPropsKeywordsDlg& group = Keywords();
    // For several entries the common text is gathered by a request that ends later. Before that,
    // the field does not yet hold the merged keywords.
    ASSERT_TRUE(PumpEventsUntil([&] { return !group.IsWaiting(); }));
    CPropsKeywordEdit* field = group.GetTextField();
    EXPECT_EQ(field->GetValueText(), u"A, B, C");
    // Their order is not part of the contract, so they are sorted before comparing. A is on both
    // entries and therefore not mixed, while B and C are on one each.
    std::vector<std::int64_t> mixed = group.GetMixedKeywordIDs();
    std::sort(mixed.begin(), mixed.end());
    EXPECT_EQ(mixed, (std::vector<std::int64_t>{b, c}));

    // Unchanged text writes nothing.
    TypeText(u"A, B, C");
    LeaveText();
    EXPECT_EQ(KeywordsOf(first), (std::set<std::int64_t>{a, b}));
    EXPECT_EQ(KeywordsOf(second), (std::set<std::int64_t>{a, c}));

    ASSERT_TRUE(PumpEventsUntil([&] { return !group.IsWaiting(); }));
    // Only the difference to the shown text is applied. D is new and goes to both entries; B and C
    // were neither added nor removed, so each stays on the one entry that had it.
    TypeText(u"A, B, C, D");
    LeaveText();
    const std::int64_t d = m_files.Keyword(u"D");
    EXPECT_EQ(KeywordsOf(first), (std::set<std::int64_t>{a, b, d}));
    EXPECT_EQ(KeywordsOf(second), (std::set<std::int64_t>{a, c, d}));

    // Waiting for the text as well covers the moment after the write when the next request may not
    // have started and IsWaiting is still false.
    ASSERT_TRUE(PumpEventsUntil([&] { return !group.IsWaiting() && field->GetValueText() == u"A, B, C, D"; }));
    // A is gone from the text and is removed from both entries: {A, B, D} becomes {B, D} and {A,
    // C, D} becomes {C, D}.
    TypeText(u"B, C, D");
    LeaveText();
    EXPECT_EQ(KeywordsOf(first), (std::set<std::int64_t>{b, d}));
    EXPECT_EQ(KeywordsOf(second), (std::set<std::int64_t>{c, d}));
}

TEST_F(OrganizeTest, ALongMergeShowsThatValuesAreBeingRead)
{
    DirEntryRefCountPtr first = m_files.File("1.jpg");
    DirEntryRefCountPtr second = m_files.File("2.jpg");
    Select({first, second});
    CPropsKeywordsDlg& group = Keywords();
    ASSERT_TRUE(PumpEventsUntil([&] { return !group.IsWaiting(); }));
    // A request still running when its timer fires.
    group.RefreshKeywordText();
    // No events are handled between the refresh and the timer call, so the request cannot be
    // finished in between. Calling the handler directly also spares the test the real delay.
    ASSERT_TRUE(group.IsWaiting());
    group.OnLoadingTimer();
    EXPECT_EQ(group.GetTextField()->GetValueText(), Res(22184));
    EXPECT_TRUE(group.GetTextField()->isReadOnly());
    const std::vector<bool> italics = group.GetTextField()->GetItalicMask();
    // The check for an empty mask is needed because all_of is true for an empty range.
    EXPECT_TRUE(!italics.empty() && std::all_of(italics.begin(), italics.end(), [](bool i) { return i; }));
    // Once the values are there, the field takes edits again. Neither file has keywords, so the
    // waiting text must give way to an empty one.
    ASSERT_TRUE(PumpEventsUntil([&] { return !group.IsWaiting(); }));
    EXPECT_FALSE(group.GetTextField()->isReadOnly());
    EXPECT_EQ(group.GetTextField()->GetValueText(), u"");
}

// One entry that cannot be organised is enough to refuse the whole selection, so the same table
// goes from refused when empty, to accepted with one file, to refused with the excluded file
// added.
TEST_F(OrganizeTest, TheTabTakesOnlySelectionsThatMayAllBeOrganised)
{
    CPropsOrganizeDlg* tab = Bar().GetOrganizeTab();
    CDirRefTable selection;
    EXPECT_FALSE(tab->IsApplicable(selection)) << "nothing selected";
    selection.Add(m_files.File("a.jpg"));
    EXPECT_TRUE(tab->IsApplicable(selection));
    selection.Add(m_files.ExcludedFile("b.jpg"));
    EXPECT_FALSE(tab->IsApplicable(selection)) << "one entry that cannot be organised";
    // The order of the groups is fixed, with categories above keywords.
    EXPECT_EQ(tab->GetContainer()->GetGroupCount(), 2);
    EXPECT_EQ(tab->GetContainer()->GetGroupWindowAt(0), tab->GetCategoriesGroup());
    EXPECT_EQ(tab->GetContainer()->GetGroupWindowAt(1), tab->GetKeywordsGroup());
    EXPECT_EQ(Bar().GetCategoryTreeOfOrganizeTab(), tab->GetCategoriesGroup()->GetTreeCtrl());
    EXPECT_EQ(tab->GetCategoriesGroup()->GetTreeCtrl()->GetStyleFlags(), 228u);
    EXPECT_EQ(tab->GetKeywordsGroup()->GetTreeCtrl()->GetStyleFlags(), 4288u);
}

TEST_F(OrganizeTest, CtrlKShowsTheOrganizeTabWithTheKeywordTextFocused)
{
    Select({m_files.File("a.jpg")});
    // The shortcut proves something only if another tab is in front beforehand.
    ASSERT_NE(Bar().GetCurrentTab(), CPropertyBar2::kTabOrganize);
    QKeyEvent key(QEvent::KeyPress, Qt::Key_K, Qt::ControlModifier);
    EXPECT_TRUE(Bar().HandleShortcutKey(&key));
    DrainEvents();
    EXPECT_EQ(Bar().GetCurrentTab(), CPropertyBar2::kTabOrganize);
    EXPECT_TRUE(Keywords().GetTextField()->hasFocus());
}

/// The sets dialog with the prompts answered by the test.
class ScriptedSetsDlg : public CCategoriesSetDlg {
public:
    using CCategoriesSetDlg::CCategoriesSetDlg;
    // Each pair notes which buttons the question offered: first "don't save", then "save". Its
    // size tells how often the dialog asked.
    std::vector<std::pair<bool, bool>> unsavedAsked;
    // Answers are used up from the front. An empty list acts as Cancel, and an empty list of names
    // likewise cancels the name prompt, so an unexpected question changes nothing.
    std::vector<Choice> choices;
    std::vector<std::u16string> names;

protected:
    bool RunNamePrompt(std::u16string& name) override
    {
        if (names.empty())
            return false;
        name = names.front();
        names.erase(names.begin());
        return true;
    }
    Choice RunUnsavedPrompt(bool offerDontSave, bool offerSave) override
    {
        unsavedAsked.emplace_back(offerDontSave, offerSave);
        if (choices.empty())
            return Choice::Cancel;
        const Choice choice = choices.front();
        choices.erase(choices.begin());
        return choice;
    }
};

TEST(CategorySetPaths, PathsAreCheckedLevelByLevel)
{
    const std::u16string long125(125, u'x');
    // The two numbers are the results for categories and for keywords: 0 for a valid path,
    // otherwise the ID of the message to show. The limit of 125 characters holds for one level and
    // not for the whole path, and blanks around a level are not counted, so 125 characters with
    // two blanks on either side pass.
    const struct {
        std::u16string path;
        UINT category;
        UINT keyword;
    } cases[] = {
        {long125, 0, 0},
        {long125 + u"x", 54, 108},
        {u"Places|Europe", 0, 0},
        {u"Places/Europe", 1369, 1372},
        {u"a:b", 1369, 1372},
        {u"Places|  " + long125 + u"  ", 0, 0},
        {u"Places| |" + long125 + u"x", 0, 108}, // a blank level ends a category path's check
        {u"Places||" + long125 + u"x", 54, 108}, // a run of separators is one
    };
    for (const auto& c : cases) {
        ItemSetPaths paths;
        // The path is put in a middle slot with empty ones around it, which shows that all slots
        // are looked at and that empty ones are valid.
        paths[4] = c.path;
        EXPECT_EQ(CItemSetsDlg::CheckPaths(paths, CCategoriesSetDlg::kTraits), c.category)
            << std::string(c.path.begin(), c.path.end());
        EXPECT_EQ(CItemSetsDlg::CheckPaths(paths, CKeywordsSetDlg::kTraits), c.keyword);
    }
}

TEST_F(OrganizeTest, TheCategorySetsDialogLoadsComparesSavesAndDeletes)
{
    StoreSet(kPropsCategorySetsKey, u"Alpha", {u"Trips", u"Family"});
    StoreSet(kPropsCategorySetsKey, u"Beta", {u"Work"});
    CItemSets(kPropsCategorySetsKey).WriteCurrentName(u"Beta");
    {
        ScriptedSetsDlg dialog(nullptr);
        EXPECT_EQ(dialog.GetSetList()->currentText(), QString("Beta")) << "the tab's set is shown";
        EXPECT_EQ(dialog.GetEdit(0)->text(), QString("Work"));
        EXPECT_EQ(dialog.GetEdit(1)->text(), QString()) << "a short stored set loads empty slots";
        EXPECT_FALSE(dialog.IsSetModified(u"Beta"));
        dialog.GetEdit(1)->setText("More");
        EXPECT_TRUE(dialog.IsSetModified(u"Beta"));

        // Another set: asked first; Cancel keeps the edits and the old selection.
        dialog.GetSetList()->setCurrentIndex(0);
        dialog.OnSetChanged();
        ASSERT_EQ(dialog.unsavedAsked.size(), 1u);
        EXPECT_EQ(dialog.unsavedAsked[0], std::make_pair(true, true));
        EXPECT_EQ(dialog.GetSetList()->currentText(), QString("Beta"));
        EXPECT_EQ(dialog.GetEdit(1)->text(), QString("More"));

        // Save as under a name differing only in case replaces that set.
        dialog.choices = {CItemSetsDlg::Choice::SaveAs};
        dialog.names = {u"alpha"};
        dialog.GetSetList()->setCurrentIndex(0);
        dialog.OnSetChanged();
        // Still two sets: "alpha" has replaced "Alpha" and not been added beside it. The edits
        // went there, so "Beta" keeps only "Work", which is what the dialog loads after the
        // deletion below.
        EXPECT_EQ(CItemSets(kPropsCategorySetsKey).EnumNames().size(), 2u);
        std::vector<std::uint8_t> bytes;
        ASSERT_TRUE(ReadSetValue(kPropsCategorySetsKey, u"Alpha", bytes));
        std::vector<std::u16string> stored = DecodeSetPaths(bytes.data(), bytes.size());
        // Cuts off the empty slots the dialog may have stored behind the two used ones.
        stored.resize(2);
        EXPECT_EQ(stored, (std::vector<std::u16string>{u"Work", u"More"}));
        EXPECT_TRUE(orquil::text::EqualsNoCase(dialog.GetLoadedSetName(), u"Alpha"));

        // Deleting the first set selects the new first one without a prompt.
        const std::size_t asked = dialog.unsavedAsked.size();
        dialog.GetSetList()->setCurrentIndex(0);
        dialog.OnSetChanged();
        m_answers.QueueAnswer(IDYES);
        dialog.OnDelete();
        EXPECT_EQ(m_answers.Questions().back().text, u"Do you want to delete the set \"Alpha\"?");
        EXPECT_EQ(dialog.GetSetList()->count(), 1);
        EXPECT_EQ(dialog.GetSetList()->currentText(), QString("Beta"));
        EXPECT_EQ(dialog.GetEdit(0)->text(), QString("Work"));
        EXPECT_EQ(dialog.unsavedAsked.size(), asked);

        dialog.accept();
        EXPECT_EQ(dialog.GetChosenSetName(), u"Beta");
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    }
    {
        // Nothing selected and nothing typed: OK closes at once and names no set.
        CItemSets(kPropsCategorySetsKey).WriteCurrentName(u"");
        ScriptedSetsDlg dialog(nullptr);
        EXPECT_EQ(dialog.GetSetList()->currentIndex(), -1);
        dialog.accept();
        EXPECT_TRUE(dialog.unsavedAsked.empty());
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_TRUE(dialog.GetChosenSetName().empty());
    }
    {
        // Refused paths keep the dialog open.
        ScriptedSetsDlg dialog(nullptr);
        // A slash is not allowed in a path. Accepting must show the message and leave the dialog
        // open, although no set is selected.
        dialog.GetEdit(2)->setText("a/b");
        dialog.accept();
        EXPECT_NE(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(m_answers.Questions().back().text, Res(1369));
    }
}

TEST_F(OrganizeTest, TheNamePromptAsksAboutANameThatDiffersOnlyInCase)
{
    StoreSet(kPropsCategorySetsKey, u"Trips", {});
    ScriptedSetsDlg owner(nullptr);
    // The name is checked against the owner's sets without case. An existing name is a verdict of
    // its own and not an error, because the user may agree to replace that set.
    EXPECT_EQ(CItemSetPromptNameDlg::CheckName(u"", owner), CItemSetPromptNameDlg::Verdict::Empty);
    EXPECT_EQ(CItemSetPromptNameDlg::CheckName(u"TRIPS", owner), CItemSetPromptNameDlg::Verdict::Exists);
    EXPECT_EQ(CItemSetPromptNameDlg::CheckName(u"Work", owner), CItemSetPromptNameDlg::Verdict::Accepted);

    CItemSetPromptNameDlg prompt(nullptr, owner, 12281);
    // The blanks are cut off and the field is updated before the name is looked up, so "  trips "
    // is recognised as the stored "Trips". No keeps the prompt open with the cleaned name, and Yes
    // accepts it in the typed spelling.
    prompt.GetEdit()->setText("  trips ");
    m_answers.QueueAnswer(IDNO);
    prompt.accept();
    EXPECT_NE(prompt.result(), QDialog::Accepted);
    EXPECT_EQ(m_answers.Questions().back().text, Res(12281));
    EXPECT_EQ(prompt.GetEdit()->text(), QString("trips"));
    m_answers.QueueAnswer(IDYES);
    prompt.accept();
    EXPECT_EQ(prompt.result(), QDialog::Accepted);
    EXPECT_EQ(prompt.m_name, u"trips");
}

} // namespace
} // namespace orquil::test
