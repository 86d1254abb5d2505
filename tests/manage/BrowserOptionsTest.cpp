// The Manage frame's options dialog, its report scripted: what each kind of change makes the frame,
// its family and the application do, and that the list is read once, not twice.
#include "BrowserFrameTestSupport.h"

#include "app/frames/StandInFrames.h"
#include "shell/options/COptionsDlg.h"
#include "browser/CFileListController.h"
#include "browser/UpdateTypes.h"
#include "manage/IBrowserStartupHost.h"
#include "filemodel/data/CThumbnailCache.h"
#include "options/COptions.h"
#include "options/FileListOptions.h"
#include "options/ThumbnailOptions.h"
#include "metadata/CMetadataHandler.h"
#include "platform/lang/LanguageBundle.h"
#include "properties/editors/CPropertyPickerDialog.h"

#include <QApplication>
#include <QHeaderView>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace orquil::test {
namespace {

class OptionsHost final : public IBrowserStartupHost {
public:
    explicit OptionsHost(COrquilAppFrames*& frames) : m_frames(frames) { Set(this); }
    ~OptionsHost() { Set(nullptr); }
    bool IsFirstRun() override { return false; }
    void DisableSupersededPlugIns(const std::vector<std::pair<std::u16string, std::u16string>>&) override {}
    int CountVisibleFrames() override { return 1; }
    void SetBackupRunning(bool) override {}
    bool OpenStartupPanel(CBrowser*, bool) override { return false; }
    void ReapplyApplicationOptions() override
    {
        ++reapplied;
        m_frames->UpdateTrayIcon();
        m_frames->BroadcastSysColorChange();
    }
    void RefreshViewerOptions(CBrowser*) override { ++viewerRefreshes; }
    CBrowser* GetViewerBrowser(CBrowser*) override { return nullptr; }

    int reapplied = 0;
    int viewerRefreshes = 0;

private:
    COrquilAppFrames*& m_frames;
};

class MaskRecorder : public Observer {
public:
    bool Update(Observable*, void* hint) override
    {
        const auto* update = static_cast<const UpdateType*>(hint);
        if (update->GetCode() == OptionsUpdatedUT::kCode)
            masks.push_back(static_cast<const OptionsUpdatedUT*>(update)->GetFlags());
        return true;
    }
    std::vector<DWORD> masks;
};

class BrowserOptions : public BrowserFrameFixture {
protected:
    void SetUp() override
    {
        BrowserFrameFixture::SetUp();
        frames = app.get();
    }
    void TearDown() override
    {
        CBrowser::SetOptionsDialogRunner({});
        BrowserFrameFixture::TearDown();
    }

    COrquilAppFrames* frames = nullptr;
    OptionsHost optionsHost{frames};
};

struct OptionsCase {
    const char* name;
    INT_PTR result;
    DWORD mask;
    bool columnsChanged;
    bool rescanNeeded;
    /// Runs inside the dialog, as its pages would.
    std::function<void(CBrowser&)> page;
    int scans;
    int rescans;
    std::vector<DWORD> notified;
};

} // namespace

TEST_F(BrowserOptions, EachReportedChangeReadsTheListOnceAtMost)
{
    const std::vector<OptionsCase> cases = {
        {"a new thumbnail width",
         IDOK,
         0x800000,
         false,
         false,
         [](CBrowser& b) {
             auto group = b.GetFrameOptions()->GetThumbnailOptions();
             auto guard = group.GetGuard();
             guard.Lock()->ThumbWidth = 200;
         },
         1,
         0,
         {0x800000}},
        {"a change of kind 0x8 alone", IDOK, 0x8, false, false, {}, 1, 0, {0x8}},
        {"nothing changed", IDOK, 0, false, false, {}, 0, 0, {0}},
        {"new scan options", IDOK, 0x400000, false, false, {}, 0, 1, {0x400000}},
        {"new file types, then cancelled", IDCANCEL, 0, false, true, {}, 0, 1, {}},
        {"columns on OK", IDOK, 0x8, true, false, {}, 0, 0, {0x8 | 0x2000000, 0x8}},
        {"cancelled untouched", IDCANCEL, 0, false, false, {}, 0, 0, {}},
    };
    for (const OptionsCase& c : cases) {
        SCOPED_TRACE(c.name);
        CBrowser* browser = OpenFrame();
        ASSERT_NE(browser, nullptr);
        MaskRecorder recorder;
        browser->GetNotificationHub().AddObserver(&recorder);
        CBrowser::SetOptionsDialogRunner([&](orquil::options::COptionsDlg& dlg) -> INT_PTR {
            if (c.page)
                c.page(*browser);
            dlg.AddUpdateFlags(c.mask);
            if (c.columnsChanged)
                dlg.SetSubDialogChanged();
            if (c.rescanNeeded)
                dlg.SetFiltersChanged();
            return c.result;
        });
        const int scansBefore = browser->GetServiceCalls().scans;
        EXPECT_EQ(browser->RunOptionsDialog(0), c.result);
        EXPECT_EQ(browser->GetServiceCalls().scans - scansBefore, c.scans);
        EXPECT_EQ(browser->GetOptionRescans(), c.rescans);
        EXPECT_EQ(recorder.masks, c.notified);
        EXPECT_EQ(optionsHost.viewerRefreshes, c.result == IDOK ? 1 : 0);
        if (std::string(c.name) == "a new thumbnail width") {
            EXPECT_EQ(browser->GetThumbnailBox().cx, 200);
        }
        browser->GetNotificationHub().RemoveObserver(&recorder);
        optionsHost.viewerRefreshes = 0;
        CloseFrame(browser);
    }
}

TEST_F(BrowserOptions, CancelAfterAColumnChangeStillAppliesTheNewOrder)
{
    CBrowser* browser = OpenFrame();
    ASSERT_NE(browser, nullptr);
    auto* header = browser->GetFileListController()->GetListWidget()->findChild<QHeaderView*>();
    ASSERT_NE(header, nullptr);
    ASSERT_GE(header->count(), 3);
    std::vector<std::int32_t> reversed;
    for (int i = header->count() - 1; i >= 0; --i)
        reversed.push_back(i);
    CBrowser::SetOptionsDialogRunner([&](orquil::options::COptionsDlg& dlg) -> INT_PTR {
        // The details page's column picker stores its order, then the user cancels the dialog.
        EXPECT_TRUE(browser->GetFileListController()->SetColumnOrder(reversed));
        dlg.SetSubDialogChanged();
        return IDCANCEL;
    });
    const int scansBefore = browser->GetServiceCalls().scans;
    browser->RunOptionsDialog(0);
    std::vector<std::int32_t> shown;
    for (int visual = 0; visual < header->count(); ++visual)
        shown.push_back(header->logicalIndex(visual));
    EXPECT_EQ(shown, reversed);
    EXPECT_EQ(browser->GetServiceCalls().scans - scansBefore, 1);
}

// The header menu's Choose Columns: OK shows the added column, Cancel changes nothing.
TEST_F(BrowserOptions, ChooseColumnsShowsTheColumnsThePickerKept)
{
    // The picker's window comes from the language bundle.
    const bool bundleWasLoaded = orquil::lang::IsBundleLoaded();
    if (!bundleWasLoaded) {
        ASSERT_TRUE(orquil::lang::LoadBundle(ORQUIL_LANGUAGE_BUNDLE));
    }
    struct Unload {
        bool keep;
        ~Unload()
        {
            if (!keep)
                orquil::lang::UnloadBundle();
        }
    } unload{bundleWasLoaded};
    CBrowser* browser = OpenFrame();
    ASSERT_NE(browser, nullptr);
    // The picker lists the data manager's field table.
    FieldTableDataSide fields(static_cast<FakeShellDataManager*>(host.GetCurrentDataManager()));
    CMetadataHandler* handler = fields.Handler();
    ASSERT_NE(handler, nullptr);
    auto* header = browser->GetFileListController()->GetListWidget()->findChild<QHeaderView*>();
    ASSERT_NE(header, nullptr);
    const int before = header->count();
    for (const bool accept : {false, true}) {
        SCOPED_TRACE(accept);
        bool ran = false;
        QTimer::singleShot(0, [&] {
            auto* picker = dynamic_cast<CPropertyPickerDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(picker, nullptr);
            ran = true;
            if (!accept) {
                picker->reject();
                return;
            }
            // The first offered field that is not a column yet.
            QTreeWidgetItem* field = nullptr;
            for (int group = 0; !field && group < CMetadataHandler::kGroupCount; ++group)
                for (METADATA_TAG tag : handler->GetFieldGroups()[std::size_t(group)].tags)
                    if ((field = picker->FindFieldItem(tag)) != nullptr)
                        break;
            ASSERT_NE(field, nullptr);
            picker->GetList()->clearSelection();
            picker->GetTree()->SetFieldCheck(field, true);
            picker->OnAdd();
            picker->accept();
        });
        const INT_PTR result = browser->ChooseColumns();
        EXPECT_TRUE(ran);
        EXPECT_EQ(result, accept ? IDOK : IDCANCEL);
        EXPECT_EQ(header->count(), accept ? before + 1 : before);
    }
}

TEST_F(BrowserOptions, TrayAndCrashOptionsAreAppliedAndEveryFrameRepaints)
{
    CBrowser* browser = OpenFrame();
    ASSERT_NE(browser, nullptr);
    COnlineFrameWnd* online = app->GetOnlineFrameOfBrowser(browser, true);
    ASSERT_NE(online, nullptr);
    online->LoadFrame();
    Viewer* viewer = app->NewViewerFrame(true);
    ASSERT_NE(viewer, nullptr);
    const int browserRepaints = browser->Calls().sysColorChanges;
    const int viewerRepaints = viewer->Calls().sysColorChanges;
    host.showTrayIcon = 1;
    CBrowser::SetOptionsDialogRunner([](orquil::options::COptionsDlg& dlg) -> INT_PTR {
        dlg.AddUpdateFlags(0x40);
        return IDOK;
    });
    const int scansBefore = browser->GetServiceCalls().scans;
    browser->RunOptionsDialog(0);
    EXPECT_EQ(optionsHost.reapplied, 1);
    EXPECT_TRUE(host.trayIcon);
    EXPECT_EQ(online->GetSysColorChanges(), 1);
    EXPECT_EQ(browser->Calls().sysColorChanges - browserRepaints, 1);
    EXPECT_EQ(viewer->Calls().sysColorChanges - viewerRepaints, 1);
    EXPECT_EQ(browser->GetServiceCalls().scans - scansBefore, 1);
}

} // namespace orquil::test

namespace orquil::test {

// A print job that changed the proof profile posts the frame its message: the data manager takes
// the colour options again, and thumbnails drawn through them are made again only then.
TEST_F(BrowserOptions, ThePrintJobsColourMessageHandsTheOptionsOnAndRemakesProfiledThumbnails)
{
    struct Case {
        const char* name;
        int enabled;
        int preview;
        DWORD style;
        int scans;
    };
    const Case cases[] = {
        {"thumbnails through profiles", 1, 1, 0, 1},
        {"colour management off", 0, 1, 0, 0},
        {"not for thumbnails", 1, 0, 0, 0},
        {"a list without thumbnails", 1, 1, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CBrowser* browser = OpenFrame();
        ASSERT_NE(browser, nullptr);
        {
            auto colours = browser->GetFrameOptions()->GetColorMgtOptions();
            auto guard = colours.GetGuard();
            guard.Lock()->SetEnabled(c.enabled);
            guard.Lock()->SetPreviewEnabled(c.preview);
        }
        {
            auto list = browser->GetFrameOptions()->GetFileListOptions();
            auto guard = list.GetGuard();
            guard.Lock()->FLStyle = c.style;
        }
        // The frames of these tests may have no data manager; the options still reach one that is there.
        CDataManager* data = browser->GetDataManager();
        const ColorManagerPtr before = data ? data->GetColorManager() : ColorManagerPtr();
        const int scansBefore = browser->GetServiceCalls().scans;
        EXPECT_EQ(SendMessageW(browser->GetSafeHwnd(), WM_COLOR_OPTIONS_CHANGED, 0, 0), 1);
        if (data) {
            EXPECT_NE(data->GetColorManager().Get(), before.Get());
        }
        EXPECT_EQ(browser->GetServiceCalls().scans - scansBefore, c.scans);
        CloseFrame(browser);
    }
}

} // namespace orquil::test
