/*
 * Drives a real list wrapper window over a fake online model and checks what the user would see:
 * the address, the stacking of the bars, the horizontal scroll bar and the selection. Changes
 * handed to FromWorker are followed by JoinWorkers and then PumpUntil, because their effect on the
 * window shows up through the event loop. Calls to the wrapper are mostly checked straight away.
 * The fixture keeps the model, the options and the recorders that the window is wired to, and the
 * tests read their records after each step.
 */
#include "online/filelist/list/COnlineFileListWrapperWnd.h"
#include "online/filelist/list/OnlineFileListController.h"
#include "options/COptions.h"
#include "platform/lang/LanguageBundle.h"
#include "tests/online/filelist/list/OnlineListTestSupport.h"
#include "tests/online/model/FakeOnlineModel.h"
#include "tests/support/PumpUntil.h"
#include "tests/support/TestApplication.h"

#include <QScrollBar>
#include <QWidget>
#include <gtest/gtest.h>

#include <memory>

using online_list_test::RecordingRequests;
using online_test::FakeOnlineModel;
using orquil::test::PumpUntil;

namespace {

constexpr char16_t kWrapperKey[] = u"Software\\ZEL Systems\\Orquil Vantor\\70";

// Keeps the calls in order, so a test can check how often the wrapper reported as well as the last
// value. Tests clear the vectors before a step to see that step's calls alone.
class RecordingAddress : public IAddressDisplay {
public:
    void SetAddress(const std::u16string& path) override { shown.push_back(path); }
    void ShowUploadType(int type) override { types.push_back(type); }
    std::vector<std::u16string> shown;
    std::vector<int> types;
};

class OnlineFileListWrapperTest : public testing::Test {
protected:
    // Qt needs its application object before the first QWidget, so it is ensured once ahead of the
    // whole suite.
    static void SetUpTestSuite() { orquil::test::EnsureApplication(); }
    void SetUp() override
    {
        ASSERT_TRUE(orquil::lang::LoadBundle(ORQUIL_LIST_LANGUAGE_BUNDLE));
        options = std::make_unique<COptions>(kWrapperKey);
        wrapper = std::make_unique<COnlineFileListWrapperWnd>(model, *options, nullptr, &requests, nullptr);
        ASSERT_TRUE(wrapper->CreateWrapper(nullptr, RECT{0, 0, 600, 400}));
        wrapper->resize(600, 400);
        addressBar = new QWidget;
        thumbBar = new QWidget;
        // A child of thumbBar: it can be hidden by itself while the bar stays, but hiding the bar
        // hides it too.
        sizeWindow = new QWidget(thumbBar);
        wrapper->SetBars(addressBar, &address, nullptr, thumbBar, nullptr, sizeWindow);
        wrapper->show();
        folder = model.AddFolder(model.GetDataTree().GetRoot(), u"Trips");
    }
    void TearDown() override
    {
        // Worker lambdas capture the fixture, so they must finish before anything is taken down.
        // The window goes next, while the language bundle is still loaded. This also runs when an
        // ASSERT in SetUp fails, and resetting an empty pointer is harmless.
        model.JoinWorkers();
        wrapper.reset();
        orquil::lang::UnloadBundle();
    }

    FakeOnlineModel model;
    RecordingRequests requests;
    RecordingAddress address;
    std::unique_ptr<COptions> options;
    std::unique_ptr<COnlineFileListWrapperWnd> wrapper;
    QWidget* addressBar = nullptr;
    QWidget* thumbBar = nullptr;
    QWidget* sizeWindow = nullptr;
    OnlineNodePtr folder;
};

TEST_F(OnlineFileListWrapperTest, TheAddressFollowsTheCurrentFolderAndAForeignPathIsReplaced)
{
    model.FromWorker([this](COnlineChangeNotifier&) { model.BrowseFolder(folder, true, false, true); });
    model.JoinWorkers();
    // The join ends the worker, but the address arrives only once events are pumped.
    ASSERT_TRUE(PumpUntil([&] { return !address.shown.empty(); }));
    EXPECT_EQ(address.shown.back(), u"\\\\Alice\\Trips");

    // A typed path outside the online storage: the folder stays, its address comes back.
    address.shown.clear();
    wrapper->NavigateTo(u"/home/alice/Pictures");
    EXPECT_TRUE(model.opened.empty());
    EXPECT_TRUE(model.waits.empty());
    // Exactly one call: the refused path is answered by a single restore of the old address.
    ASSERT_EQ(address.shown.size(), 1u);
    EXPECT_EQ(address.shown[0], u"\\\\Alice\\Trips");

    // An online path in its display form is opened by its internal path, and its listing waited
    // for behind the progress dialog before the address is shown.
    address.shown.clear();
    wrapper->NavigateTo(u"\\\\Alice\\Trips");
    ASSERT_EQ(model.opened.size(), 1u);
    EXPECT_EQ(model.opened[0], folder->GetPath());
    EXPECT_EQ(model.waits, std::vector<bool>{true});
    ASSERT_FALSE(address.shown.empty());
    EXPECT_EQ(address.shown.back(), u"\\\\Alice\\Trips");
    // A folder the model cannot open waits for nothing.
    wrapper->NavigateTo(u"\\\\Alice\\Nowhere");
    // The record is not cleared, so the one entry is still that of the Trips step above.
    EXPECT_EQ(model.waits.size(), 1u);
}

TEST_F(OnlineFileListWrapperTest, TheBarsAndTheListAreStackedAndATinyWindowHidesTheList)
{
    COnlineFileListCtrl* list = wrapper->GetListCtrl();
    EXPECT_EQ(addressBar->geometry(), QRect(0, 0, 600, 31));
    EXPECT_EQ(thumbBar->geometry(), QRect(0, 375, 600, 25));
    // The list takes what is left: its top is 56, the thumbnail bar starts at 400 - 25 = 375, and
    // 375 - 56 = 319. At a height of 70 the same sum gives 70 - 25 - 56 = -11, so no room remains.
    EXPECT_EQ(list->geometry(), QRect(0, 56, 600, 319));
    wrapper->resize(600, 70);
    QCoreApplication::processEvents();
    EXPECT_FALSE(list->isVisibleTo(wrapper.get()));

    // Details hide the size control only: the thumbnail bar with its account figures stays.
    wrapper->SetViewMode(1);
    EXPECT_FALSE(wrapper->IsThumbSizeControlShown());
    EXPECT_FALSE(sizeWindow->isVisibleTo(wrapper.get()));
    EXPECT_TRUE(thumbBar->isVisibleTo(wrapper.get()));
    EXPECT_EQ(list->GetCurrentViewModeNumber(), 1);
    wrapper->SetViewMode(0);
    EXPECT_TRUE(wrapper->IsThumbSizeControlShown());
    EXPECT_TRUE(thumbBar->isVisibleTo(wrapper.get()));

    wrapper->SetUploadResolution(4);
    {
        auto ref = options->GetOnlineOptions();
        auto guard = ref.GetGuard();
        EXPECT_EQ(guard.Lock()->OnlineUploadType2, 4u);
    }
    // The address bar is told the stored type when it joins the window.
    address.types.clear();
    wrapper->SetBars(addressBar, &address, nullptr, thumbBar, nullptr, sizeWindow);
    EXPECT_EQ(address.types, std::vector<int>{4});
}

TEST_F(OnlineFileListWrapperTest, TheProgramsScrollBarStandsInForTheListsOwn)
{
    model.BrowseFolder(folder, true, false, true);
    std::vector<OnlineNodePtr> nodes{model.AddFolder(folder, u"a.jpg", false), model.AddFolder(folder, u"b.jpg", false)};
    // The lambda takes its own copy of the vector, while the folder is reached through the
    // fixture.
    model.FromWorker([this, nodes](COnlineChangeNotifier& notifier) { notifier.NotifyChildrenAdded(folder, nodes, 1, 0); });
    model.JoinWorkers();
    COnlineFileListCtrl* list = wrapper->GetListCtrl();
    ASSERT_TRUE(PumpUntil([&] { return list->GetRowCount() == 2; }));
    QScrollBar* bar = wrapper->GetHorzScrollBar();
    ASSERT_NE(bar, nullptr);

    // Details wider than the window: the list has a bar, the program's one shows in its place.
    wrapper->SetViewMode(1);
    wrapper->resize(250, 400);
    ASSERT_TRUE(PumpUntil([&] { return list->IsHorzScrollBarVisible() && bar->isVisibleTo(wrapper.get()); }));
    EXPECT_FALSE(list->GetHorzScrollBar()->isVisibleTo(list));
    EXPECT_EQ(bar->geometry().bottom(), list->geometry().bottom());
    EXPECT_EQ(bar->geometry().left(), list->geometry().left());
    EXPECT_EQ(bar->geometry().width(), list->geometry().width());
    EXPECT_EQ(bar->maximum(), list->GetHorzScrollBar()->maximum());
    // The drag below goes to 40, and Qt would clamp it if the range were shorter.
    ASSERT_GT(bar->maximum(), 40);

    // Dragging the thumb scrolls the list as it goes; its release moves nothing further.
    bar->setSliderDown(true);
    bar->setSliderPosition(40);
    EXPECT_EQ(list->GetHorzPosition(), 40);
    // The message carries position 0, so a wrapper that obeyed it would jump back from 40.
    SendMessageW(wrapper->GetSafeHwnd(), WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 0), 0);
    EXPECT_EQ(list->GetHorzPosition(), 40);
    bar->setSliderDown(false);
    // Other codes reach the list as they are.
    SendMessageW(wrapper->GetSafeHwnd(), WM_HSCROLL, MAKEWPARAM(SB_LEFT, 0), 0);
    EXPECT_EQ(list->GetHorzPosition(), 0);

    // All columns fit: the list loses its bar and the stand-in goes.
    wrapper->resize(600, 400);
    ASSERT_TRUE(PumpUntil([&] { return !list->IsHorzScrollBarVisible(); }));
    // SendMessageW returns after the message is handled, so the bar can be checked without
    // pumping.
    SendMessageW(wrapper->GetSafeHwnd(), OFLW_SYNCHSCROLL, 0, 0);
    EXPECT_FALSE(bar->isVisibleTo(wrapper.get()));
}

TEST_F(OnlineFileListWrapperTest, SelectedEntriesLeaveBusyItemsOut)
{
    model.BrowseFolder(folder, true, false, true);
    std::vector<OnlineNodePtr> nodes{model.AddFolder(folder, u"a.jpg", false), model.AddFolder(folder, u"b.jpg", false)};
    // Marked before the notification, so the row is already busy when the list receives it.
    nodes[1]->BusyKind = 2;
    model.FromWorker([this, nodes](COnlineChangeNotifier& notifier) { notifier.NotifyChildrenAdded(folder, nodes, 1, 0); });
    model.JoinWorkers();
    ASSERT_TRUE(PumpUntil([&] { return wrapper->GetListCtrl()->GetRowCount() == 2; }));
    wrapper->SelectAll();
    std::vector<DirEntryRefCountPtr> entries;
    bool all = true;
    EXPECT_TRUE(wrapper->GetSelectedEntries(entries, true, all));
    EXPECT_EQ(entries.size(), 1u);
    // The flag started as true, so the call itself must have lowered it: one of the two selected
    // items was left out. The next call has to raise it again.
    EXPECT_FALSE(all);
    entries.clear();
    EXPECT_TRUE(wrapper->GetSelectedEntries(entries, false, all));
    EXPECT_EQ(entries.size(), 2u);
    EXPECT_TRUE(all);
    entries.clear();
    // Takes no busy filter, so the busy item is counted as well.
    EXPECT_TRUE(wrapper->GetAllEntries(entries));
    EXPECT_EQ(entries.size(), 2u);
}

} // namespace
