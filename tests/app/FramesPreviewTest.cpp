// The Manage frame's panes around its list: the filmstrip preview follows the selection, the
// selective-browsing pane shows only while the scope browses selectively.
#include "FramesTestSupport.h"

#include "app/frames/StandInFrames.h"
#include "browser/CFileListController.h"
#include "browser/CSelectiveBrowsingPane.h"
#include "browser/CViewPane2.h"
#include "browser/CWrapperWnd.h"
#include "browser/UpdateTypes.h"
#include "filemodel/CDirEntryURL.h"
#include "platform/window/WindowFunctions.h"
#include "ui/GroupingListMessages.h"

#include <gtest/gtest.h>

using orquil::test::FramesFixture;

namespace {

/// Keeps the entries of the selection notices (code 11) a hub passes on.
class SelectionNoticeLog : public Observer {
public:
    // The code is tested before the cast, so other notices pass by unrecorded. A notice with a
    // null entry is recorded as well, which is how the test sees a selection being cleared.
    bool Update(Observable*, void* hint) override
    {
        const auto* update = static_cast<const UpdateType*>(hint);
        if (update->GetCode() == 11)
            if (const auto* changed = dynamic_cast<const FolderChangedUT*>(update))
                entries.push_back(changed->GetEntry());
        return true;
    }
    // The entries are kept in order of arrival, and the counted pointers keep them valid after the
    // notice itself is gone.
    std::vector<DirEntryRefCountPtr> entries;
};

} // namespace

TEST_F(FramesFixture, TheFramesFilmstripPreviewFollowsTheSelection)
{
    CBrowser* browser = app->NewBrowserFrame({}, false);
    ASSERT_NE(browser, nullptr);
    ASSERT_NE(browser->GetFileListController(), nullptr);
    CViewPane2* pane = browser->GetFileListController()->GetViewPane();
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(browser->GetObservable(), &browser->GetNotificationHub());
    SelectionNoticeLog log;
    // The log is a local object, so it has to be removed from the hub before the test ends; the
    // last line does that.
    browser->GetNotificationHub().AddObserver(&log);

    const DirEntryRefCountPtr first(new CDirEntryURL(u"https://example.org/a.jpg"));
    const DirEntryRefCountPtr second(new CDirEntryURL(u"https://example.org/b.jpg"));
    CDirRefTable both;
    both.Add(first);
    both.Add(second);
    // No focused row in the frame's empty list: the first selected entry stands for the selection.
    browser->SelectionChanged(both, 0, 0);
    ASSERT_EQ(log.entries.size(), 1u);
    EXPECT_TRUE(log.entries[0] == first);
    EXPECT_TRUE(pane->GetShownEntry() == first);

    // An empty selection is still reported. It sends one notice with a null entry, and that is
    // what empties the pane.
    browser->SelectionChanged(CDirRefTable(), 0, 0);
    ASSERT_EQ(log.entries.size(), 2u);
    EXPECT_TRUE(log.entries[1].IsNull());
    EXPECT_TRUE(pane->GetShownEntry().IsNull());

    // The list's selection notice is reported at the frame's idle step, once.
    CAdvancedFileListCtrl* list = browser->GetFileListController()->GetListCtrl();
    ASSERT_NE(list, nullptr);
    // This idle step uses up any report still waiting from the set-up, so that after the clear the
    // log shows only what the message below causes.
    browser->OnIdle();
    log.entries.clear();
    // SendMessageW returns after the list has handled the message, so the empty log on the next
    // line proves that the report is held back until idle. The second idle step then adds nothing,
    // because the first used up the pending report.
    SendMessageW(list->GetSafeHwnd(), GLM_SELCHANGED, static_cast<WPARAM>(-1), 1);
    EXPECT_TRUE(log.entries.empty());
    browser->OnIdle();
    EXPECT_EQ(log.entries.size(), 1u);
    browser->OnIdle();
    EXPECT_EQ(log.entries.size(), 1u);
    browser->GetNotificationHub().RemoveObserver(&log);
}

TEST_F(FramesFixture, TheFramesSelectiveBrowsingPaneShowsOnlyWhileTheScopeBrowsesSelectively)
{
    CBrowser* browser = app->NewBrowserFrame({}, false);
    ASSERT_NE(browser, nullptr);
    CFileListController* controller = browser->GetFileListController();
    CSelectiveBrowsingPane* pane = controller->GetSelectiveBrowsingPane();
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(pane->parentWidget(), browser);
    EXPECT_EQ(pane->objectName(), QStringLiteral("SelectiveBrowsingPane"));
    EXPECT_EQ(pane->GetDlgCtrlID(), CSelectiveBrowsingPane::kControlId);
    CWrapperWnd* wrapper = controller->GetWrapperWnd();
    ASSERT_NE(wrapper, nullptr);
    EXPECT_EQ(wrapper->GetPanes().selectiveBrowsingPane, pane);
    browser->resize(800, 600);
    // Changing the scope kind is not enough by itself here: each check follows a layout pass,
    // which is where the pane is shown or hidden.
    wrapper->LayoutChildren(FALSE);
    // isHidden tells the pane's own state. isVisible would also depend on the frame being on
    // screen, and this test never shows it.
    EXPECT_TRUE(pane->isHidden());

    browser->GetViewFilter()->SetKind(kScopeSelectiveBrowsing);
    wrapper->LayoutChildren(FALSE);
    EXPECT_FALSE(pane->isHidden());
    EXPECT_EQ(pane->width(), wrapper->GetSelectiveBrowsingWidth());
    browser->GetViewFilter()->SetKind(kScopeFolders);
    wrapper->LayoutChildren(FALSE);
    EXPECT_TRUE(pane->isHidden());
}
