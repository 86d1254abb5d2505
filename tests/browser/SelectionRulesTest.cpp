// The controller's selection rules over a grouped list where one image is shown in two groups.
#include "BrowserTestSupport.h"
#include "FakeEntryServices.h"
#include "GroupTableRowList.h"
#include "browser/CFileListController.h"
#include "filemodel/CAsset.h"
#include "filemodel/CDirEntry.h"
#include "platform/base/Text.h"
#include "tests/support/TestSupport.h"
#include "ui/CGroupingListCtrl.h"
#include "ui/bars/CColorLabelMapper.h"

#include <QCoreApplication>

#include <algorithm>
#include <functional>

#include <filesystem>
#include <string>
#include <vector>

namespace orquil::test {
namespace {

/// The controller's groups as rows, each under its header.
class SelRowList final : public GroupTableRowList {
public:
    // Headers take up rows of their own, so row numbers in these tests are not entry numbers: with
    // one group of two files, row 0 is the header and the files are rows 1 and 2.
    SelRowList() : GroupTableRowList(GroupHeaderRows::EveryGroup) {}
};

// A controller bound to the fixture's list for its whole life, with its group table opened up so
// that a test can fill the groups by hand.
class SelTestController final : public CFileListController {
public:
    SelTestController(IBrowser* frame, SelRowList* list) : CFileListController(frame)
    {
        SetGroupingList(list);
        SetListWnd(list->GetSafeHwnd());
    }
    ~SelTestController() override
    {
        // The fetcher is stopped while the list is still attached, and the list is detached after
        // that. The list belongs to the fixture and outlives the controller, which is a local of
        // the test body.
        StopFetcher(2000);
        SetGroupingList(nullptr);
    }
    CGroupTable& Groups() { return m_groups; }
};

class SelectionRulesTest : public BrowserUiTest {
protected:
    void SetUp() override
    {
        root = m_manager.Folder(U16(m_dir.path()));
        std::filesystem::create_directories(m_dir.path() / "sub");
        // A second path to the same folder: the rule for "link" has to find c.jpg, which was added
        // through "sub".
        std::filesystem::create_directory_symlink(m_dir.path() / "sub", m_dir.path() / "link");
        // SelectByLabel counts these names from 1, so "Green", the third, is label 3.
        GetColorLabelMapper().LoadNames({u"Red", u"Yellow", u"Green", u"Blue", u"Purple"});
    }
    // The mapper is reached through a global function, so names left in it would still be there
    // for the next test.
    void TearDown() override { GetColorLabelMapper().Clear(); }

    // Writes a real one-byte file and returns the manager's entry for it. The folder is passed
    // twice, as entry and as path, and both must mean the same place.
    DirEntryRefCountPtr File(const DirEntryRefCountPtr& folder, const std::filesystem::path& dir, const std::string& name)
    {
        WriteFile(dir / name, "x");
        return m_manager.Child(folder, orquil::text::Utf8ToUtf16(name));
    }

    ScopedTempDir m_dir;
    FakeDataManager m_manager;
    // Declared after the manager, so the reference is released before the manager is destroyed.
    DirEntryRefCountPtr root;
    FakeBrowserFrame m_frame;
    SelRowList m_list;
};

TEST_F(SelectionRulesTest, EveryRuleSelectsBothRowsOfAnImageInTwoGroups)
{
    SelTestController controller(&m_frame, &m_list);
    const DirEntryRefCountPtr sub = m_manager.Child(root, u"sub");
    // Group 0: folder "sub" and notes.txt; group 1: a.jpg (rated 3, label "green"), b.jpg
    // (tagged, no label), c.jpg in sub; a.jpg is shown in group 0 as well.
    const DirEntryRefCountPtr a = File(root, m_dir.path(), "a.jpg");
    const DirEntryRefCountPtr b = File(root, m_dir.path(), "b.jpg");
    const DirEntryRefCountPtr notes = File(root, m_dir.path(), "notes.txt");
    const DirEntryRefCountPtr c = File(sub, m_dir.path() / "sub", "c.jpg");
    ASSERT_TRUE(a->GetAsset() && b->GetAsset() && c->GetAsset());
    ASSERT_TRUE(a->GetAsset()->SetRating(3, kUpdateRecordOnly, true)) << "outside the catalogue";
    a->GetAsset()->SetRating(3, kUpdateRecordOnly, true);
    // Written in lower case while the mapper holds "Green": the label rule has to match without
    // regard to case.
    a->GetAsset()->SetLabel(u"green", kUpdateRecordOnly, true);
    b->GetAsset()->SetTagged(true, kUpdateRecordOnly, false, true);
    // Not among the names the mapper loaded. The file matches no label number, yet it must not
    // count as unlabelled either.
    c->GetAsset()->SetLabel(u"Brown", kUpdateRecordOnly, true);
    CGroupTable& groups = controller.Groups();
    groups.SetTag(0);
    CDirRefTable all;
    for (const auto& e : {sub, notes, a, b, c})
        all.Add(e);
    groups.AddEntriesQuick(all);
    ASSERT_EQ(groups.GetGroupCount(), 2);
    // Adds a second row for a.jpg, which gives six rows with entries for five distinct ones. It
    // has to come before Refill and Load, so that the entry map and the list both see it.
    groups.InsertEntry(0, 0, a);
    controller.Refill();
    m_list.Load(groups);
    // The map is keyed by the entry's unique ID and gives every row of that entry, two for a.jpg.
    auto rowsOf = [&](const DirEntryRefCountPtr& e) {
        CSortedIntArray rows;
        controller.GetEntryMap().Lookup(e->GetUniqueID(), rows);
        return rows.Values();
    };
    ASSERT_EQ(rowsOf(a).size(), 2u);
    // Rows are gathered entry by entry, so they are sorted to compare equal to the list's
    // selection, which is expected in row order.
    auto rowsOfAll = [&](std::initializer_list<DirEntryRefCountPtr> entries) {
        std::vector<int> rows;
        for (const auto& e : entries)
            for (int r : rowsOf(e))
                rows.push_back(r);
        std::sort(rows.begin(), rows.end());
        return rows;
    };

    // The expected rows are worked out when the table is built, before any rule has touched the
    // selection; the rule itself runs later, in the loop.
    struct Case {
        const char* rule;
        std::function<void()> run;
        std::vector<int> selected;
    };
    // The argument -1 asks for entries that lack the property. For ratings that takes in the
    // folder and the text file too: sub, notes, b and c match, while a.jpg stays out in both of
    // its rows.
    const Case cases[] = {
        {"all", [&] { controller.SelectAll(); }, rowsOfAll({sub, notes, a, b, c})},
        {"files", [&] { controller.SelectAllFiles(); }, rowsOfAll({notes, a, b, c})},
        {"images", [&] { controller.SelectAllImages(); }, rowsOfAll({a, b, c})},
        {"rating 3", [&] { controller.SelectByRating(3); }, rowsOfAll({a})},
        {"no rating", [&] { controller.SelectByRating(-1); }, rowsOfAll({sub, notes, b, c})},
        {"label 3 without case", [&] { controller.SelectByLabel(3); }, rowsOfAll({a})},
        {"no label (an unknown name is a label)", [&] { controller.SelectByLabel(-1); }, rowsOfAll({sub, notes, b})},
        {"tagged", [&] { controller.SelectTagged(); }, rowsOfAll({b})},
        {"folder through a link", [&] { controller.SelectItemsOfFolder(m_manager.Child(root, u"link")); },
         rowsOfAll({c})},
        {"folder", [&] { controller.SelectItemsOfFolder(root); }, rowsOfAll({sub, notes, a, b})},
    };
    for (const Case& c2 : cases) {
        SCOPED_TRACE(c2.rule);
        // Start from everything selected: a rule also deselects what does not match.
        m_list.SelectAll();
        c2.run();
        EXPECT_EQ(m_list.Selected(), c2.selected);
    }

    // The image selected in both rows is read back once, the answer counts rows.
    controller.SelectByRating(3);
    CDirRefTable selected;
    EXPECT_EQ(controller.GetSelectedEntries(selected), 2);
    ASSERT_EQ(selected.GetCount(), 1);
    EXPECT_EQ(selected.GetAt(0)->GetUniqueID(), a->GetUniqueID());
    EXPECT_EQ(controller.GetSelectedCount(), 2);
    // The last argument drops repeats: six entries with a.jpg counted in each group, five without.
    CDirRefTable every, distinct;
    EXPECT_EQ(controller.GetEntries(every, true, false), 0);
    EXPECT_EQ(controller.GetEntries(distinct, true, true), 0);
    EXPECT_EQ(every.GetCount(), 6);
    EXPECT_EQ(distinct.GetCount(), 5);
}

TEST_F(SelectionRulesTest, FocusQuestionsFollowTheFocusRow)
{
    SelTestController controller(&m_frame, &m_list);
    const DirEntryRefCountPtr a = File(root, m_dir.path(), "a.jpg");
    const DirEntryRefCountPtr b = File(root, m_dir.path(), "b.jpg");
    CGroupTable& groups = controller.Groups();
    groups.SetTag(0);
    CDirRefTable all;
    all.Add(a);
    all.Add(b);
    groups.AddEntriesQuick(all);
    controller.Refill();
    m_list.Load(groups);
    // One header and two files make three rows, so this is 2 and differs from the middle case, row
    // 1.
    const int last = m_list.GetRowCount() - 1;
    struct Case {
        int focus;
        bool first;
        bool last;
        bool entry;
    };
    // A header can be the first item but has no entry behind it. With -1 no row has the focus, and
    // every answer is no.
    for (const Case c : {Case{0, true, false, false}, Case{1, false, false, true}, Case{last, false, true, true},
                         Case{-1, false, false, false}}) {
        SCOPED_TRACE(c.focus);
        m_list.SetFocusItem(c.focus);
        EXPECT_EQ(controller.IsFocusOnFirstItem(), c.first);
        EXPECT_EQ(controller.IsFocusOnLastItem(), c.last);
        EXPECT_EQ(!controller.GetFocusedEntry().IsNull(), c.entry);
    }
}

} // namespace
} // namespace orquil::test
