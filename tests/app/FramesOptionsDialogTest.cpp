// The Manage frame's options command: the dialog opens over the frame's own option set, at the
// general browser page unless a page is asked for, and OK hands the update flags to the observers.
#include "FramesTestSupport.h"
#include "app/frames/StandInFrames.h"
#include "shell/options/COptionsDlg.h"
#include "browser/UpdateTypes.h"
#include "options/ColorMgtOptions.h"
#include "options/FileListOptions.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/registry/Registry.h"
#include "platform/window/WindowFunctions.h"
#include "platform/window/WindowMessages.h"
#include "viewer/options/BrowserOptionsPartner.h"

#include <QCheckBox>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <vector>

namespace orquil::test {
namespace {

class OptionsNoticeRecorder : public Observer {
public:
    bool Update(Observable*, void* hint) override
    {
        const auto* update = static_cast<const UpdateType*>(hint);
        if (update->GetCode() == OptionsUpdatedUT::kCode)
            flags.push_back(static_cast<const OptionsUpdatedUT*>(update)->GetFlags());
        return true;
    }
    std::vector<DWORD> flags;
};

struct BrowserOptionsRunnerReset {
    ~BrowserOptionsRunnerReset()
    {
        CBrowser::SetOptionsDialogRunner({});
        orquil::lang::UnloadBundle();
    }
};

} // namespace

TEST_F(FramesFixture, OptionsCommandOpensTheDialogAtTheBrowserPageAndOkReachesTheObservers)
{
    // Nothing remembered from an earlier run of the dialog.
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kProgramRegistryKey, 0, KEY_ALL_ACCESS, &key) ==
        ERROR_SUCCESS) {
        RegDeleteValueW(key, u"LastOptionPage");
        RegDeleteValueW(key, u"LastOptionPageName");
        RegCloseKey(key);
    }
    BrowserOptionsRunnerReset reset;
    ASSERT_TRUE(orquil::lang::LoadBundle(ORQUIL_LANG_DIR "/1033/OrquilVantor7.rcc")); // the dialog's templates
    CBrowser* browser = app->NewBrowserFrame({}, false);
    ASSERT_NE(browser, nullptr);
    OptionsNoticeRecorder recorder;
    browser->GetNotificationHub().AddObserver(&recorder);

    std::vector<int> shown;
    std::vector<COptions*> sets;
    std::vector<INT_PTR> results;
    CBrowser::SetOptionsDialogRunner([&](orquil::options::COptionsDlg& dlg) -> INT_PTR {
        if (!dlg.Create(nullptr))
            return -1;
        shown.push_back(dlg.GetCurrentPage() ? dlg.GetCurrentPage()->GetPageID() : 0);
        sets.push_back(dlg.GetOptions());
        if (shown.size() == 1) {
            // A changed switch on the shown page makes OK apply it and report its flags.
            if (auto* box = dlg.GetCurrentPage() ? dlg.GetCurrentPage()->findChild<QCheckBox*>() : nullptr)
                box->click();
            dlg.accept();
        } else {
            dlg.reject();
        }
        results.push_back(dlg.result());
        return dlg.result();
    });

    SendMessageW(browser->GetSafeHwnd(), WM_COMMAND, ID_BROWSER_OPTIONS, 0);
    // The quick search box asks for its own page; Cancel tells nobody.
    browser->ShowOptions(10543);

    EXPECT_EQ(shown, (std::vector<int>{126, 10543}));
    EXPECT_EQ(sets, (std::vector<COptions*>{browser->GetFrameOptions(), browser->GetFrameOptions()}));
    EXPECT_EQ(results, (std::vector<INT_PTR>{IDOK, IDCANCEL}));
    ASSERT_EQ(recorder.flags.size(), 1u);
    EXPECT_NE(recorder.flags[0], 0u);
    browser->GetNotificationHub().RemoveObserver(&recorder);
}

TEST_F(FramesFixture, ViewerOptionsListThePairedBrowserAgainForItsListPagesAndNewFileTypes)
{
    // What the viewer's options dialog hands the Manage frame: a refresh (code 40 to its observers)
    // after the display or file list pages, as after the frame's own dialog, and after new file types.
    class RefreshRecorder : public Observer {
    public:
        bool Update(Observable*, void* hint) override
        {
            if (static_cast<const UpdateType*>(hint)->GetCode() == 40)
                ++refreshes;
            return true;
        }
        int refreshes = 0;
    };
    CBrowser* browser = app->NewBrowserFrame({}, false);
    ASSERT_NE(browser, nullptr);
    RefreshRecorder recorder;
    browser->GetNotificationHub().AddObserver(&recorder);
    BrowserOptionsPartner partner(browser);
    const struct {
        const char* what;
        std::uint32_t bits;
        int refreshes;
    } cases[] = {{"file list page", 0x1000, 1}, {"display page", 0x501, 1}, {"viewer page", 0x8000, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        recorder.refreshes = 0;
        partner.ApplyOptionBits(c.bits);
        EXPECT_EQ(recorder.refreshes, c.refreshes);
    }
    recorder.refreshes = 0;
    partner.ListAgain();
    EXPECT_EQ(recorder.refreshes, 1);
    browser->GetNotificationHub().RemoveObserver(&recorder);
}

TEST_F(FramesFixture, TheViewersColourSwitchHasThePairedBrowserTakeTheColourOptionsAgain)
{
    CBrowser* browser = app->NewBrowserFrame({}, false);
    ASSERT_NE(browser, nullptr);
    // Thumbnails drawn through the monitor profile: the list is browsed anew for them.
    {
        auto colours = browser->GetFrameOptions()->GetColorMgtOptions();
        auto guard = colours.GetGuard();
        guard.Lock()->SetEnabled(1);
        guard.Lock()->SetPreviewEnabled(1);
    }
    {
        auto list = browser->GetFrameOptions()->GetFileListOptions();
        auto guard = list.GetGuard();
        guard.Lock()->FLStyle = 0;
    }
    const int scans = browser->GetServiceCalls().scans;
    BrowserOptionsPartner partner(browser);
    partner.UpdateColorState();
    EXPECT_EQ(browser->GetServiceCalls().scans - scans, 1);
}

} // namespace orquil::test
