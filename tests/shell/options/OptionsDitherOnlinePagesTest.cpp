// The dithering page at injected screen depths and the online service page with a recording
// transfer manager, inside the options dialog.
#include "shell/options/COptionsDisplayDitherDlg.h"
#include "shell/options/COptionsDlg.h"
#include "shell/options/COptionsOrquilOnlineDlg.h"
#include "shell/options/PidlPathOrName.h"
#include "core/ui/BitmapFunctions.h"
#include "options/COptions.h"
#include "options/ModeOptions.h"
#include "options/OnlineOptions.h"
#include "platform/window/PromptService.h"

#include "tests/shell/options/OptionsPageTestSupport.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>

#include <array>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <utility>
#include <vector>

using namespace orquil::options;

namespace {

// Drives two option pages through COptionsDlg: values go into a locked option group, the dialog is
// created on a chosen page, controls are changed, the dialog is closed, and the group is read
// back. The dither tests go through a process-wide depth source, so a guard object has to be alive
// while a page is in use. The online tests hand the group a raw pointer to a recorder and detach
// it before the recorder goes away. In both cases the dialog holds a pointer to options declared
// before it, so the options outlive it. The last test leaves the dialog aside and converts a path
// to an item list and back.
constexpr char16_t kDitherOnlineKey[] = u"Software\\ZEL Systems\\Orquil Vantor\\70";

// Global because the depth source is handed over as a plain function pointer, which cannot carry
// state. A test may also store a new depth here while a dialog is open, as the row that switches
// the display does.
std::atomic<int> g_ditherTestDepth{32};
int DitherTestDepth()
{
    return g_ditherTestDepth.load();
}

// Declare it ahead of the dialog: locals are destroyed in reverse order, so the injected source
// then stays in place until the dialog is gone. The destructor drops the source but leaves the
// last depth in g_ditherTestDepth, which the next constructor overwrites.
class ScopedDitherDepth {
public:
    explicit ScopedDitherDepth(int depth)
    {
        g_ditherTestDepth = depth;
        SetScreenColorDepthSource(&DitherTestDepth);
    }
    ~ScopedDitherDepth() { SetScreenColorDepthSource(nullptr); }
};

// Records every limit handed to it, in order.
class DitherOnlineTransferRecorder : public IOnlineTransferLimits {
public:
    // Uploads are tagged 'u' and downloads 'd', both in one list, so a test can check the order
    // between the two kinds of call and not just the counts.
    void SetMaxUploads(int count) override { calls.emplace_back('u', count); }
    void SetMaxDownloads(int count) override { calls.emplace_back('d', count); }
    std::vector<std::pair<char, int>> calls;
};

class OptionsDitherOnlinePagesTest : public orquil::test::OptionsPageFixture {
protected:
    // Looks on the current page only. The result is null when no page is selected, and also when
    // the control has another type than T, because qobject_cast then fails. The default type fits
    // check boxes, radio buttons and push buttons alike.
    template <class T = QAbstractButton> static T* Control(const COptionsDlg& dlg, int id)
    {
        return dlg.GetCurrentPage() ? qobject_cast<T*>(dlg.GetCurrentPage()->GetDlgItem(id)) : nullptr;
    }
    // Relies on the ids of the three lists being consecutive from IDC_DITHER_VIEW: view, then
    // preview, then thumbnail. A missing list gives -2, since -1 is what QComboBox reports for a
    // list with nothing selected.
    static std::array<int, 3> Selections(const COptionsDlg& dlg)
    {
        std::array<int, 3> selections{};
        for (int i = 0; i < 3; ++i) {
            auto* list = Control<QComboBox>(dlg, IDC_DITHER_VIEW + i);
            selections[i] = list ? list->currentIndex() : -2;
        }
        return selections;
    }
    // A missing list gives -1, which no real list can return as its count.
    static std::array<int, 3> Counts(const COptionsDlg& dlg)
    {
        std::array<int, 3> counts{};
        for (int i = 0; i < 3; ++i) {
            auto* list = Control<QComboBox>(dlg, IDC_DITHER_VIEW + i);
            counts[i] = list ? list->count() : -1;
        }
        return counts;
    }
};

// At 8 bits a stored value is the list index plus one: {1, 3, 2} shows as {0, 2, 1}. At 16 bits
// the index is the value itself, 1 for on and 0 for off. Each row also names the other depth's
// values, so a write to the wrong set shows up.
TEST_F(OptionsDitherOnlinePagesTest, DitherPageEditsTheValuesOfTheScreensDepth)
{
    using Triple = std::array<DWORD, 3>;
    struct Row {
        const char* name;
        int depth;
        // In each triple the order is view, preview (PV), thumbnail (TN).
        Triple stored8, stored16;
        std::array<int, 3> counts, selections;
        int pickView; // -1: none
        bool reset;
        // Applied after the lists were filled and before OK, so the page is built at one depth and
        // stored at another.
        int switchDepthTo; // 0: the depth stays
        int expectedResult;
        Triple after8, after16;
    };
    // The thumbnail list has two entries at 8 bits, so a stored 3 has no place there. With {2, 1,
    // 3} it takes the preview's index 0, and OK stores {2, 1, 1}. With {9, 9, 9} the view falls
    // back to index 0 and the other two follow it. Such a correction counts as a change, so the
    // row expects IDOK although no control was touched.
    const Row rows[] = {
        {"8 bits shows the stored values",
         8,
         {1, 3, 2},
         {1, 1, 1},
         {3, 3, 2},
         {0, 2, 1},
         -1,
         false,
         0,
         IDCANCEL,
         {1, 3, 2},
         {1, 1, 1}},
        // What the lists show is what OK stores.
        {"8 bits: a thumbnail value of 3 follows the preview",
         8,
         {2, 1, 3},
         {1, 1, 1},
         {3, 3, 2},
         {1, 0, 0},
         -1,
         false,
         0,
         IDOK,
         {2, 1, 1},
         {1, 1, 1}},
        {"8 bits: an unknown value follows the list before",
         8,
         {9, 9, 9},
         {1, 1, 1},
         {3, 3, 2},
         {0, 0, 0},
         -1,
         false,
         0,
         IDOK,
         {1, 1, 1},
         {1, 1, 1}},
        {"8 bits: view set to error diffusion",
         8,
         {1, 1, 1},
         {0, 0, 0},
         {3, 3, 2},
         {0, 0, 0},
         2,
         false,
         0,
         IDOK,
         {3, 1, 1},
         {0, 0, 0}},
        {"16 bits shows on and off",
         16,
         {2, 2, 2},
         {1, 0, 0},
         {2, 2, 2},
         {1, 0, 0},
         -1,
         false,
         0,
         IDCANCEL,
         {2, 2, 2},
         {1, 0, 0}},
        {"16 bits: anything but 1 shows as off",
         16,
         {2, 2, 2},
         {1, 1, 5},
         {2, 2, 2},
         {1, 1, 0},
         -1,
         false,
         0,
         IDOK,
         {2, 2, 2},
         {1, 1, 0}},
        {"16 bits: reset turns all three on",
         16,
         {2, 2, 2},
         {0, 0, 0},
         {2, 2, 2},
         {0, 0, 0},
         -1,
         true,
         0,
         IDOK,
         {2, 2, 2},
         {1, 1, 1}},
        {"16 bits: the view turned off",
         16,
         {1, 1, 1},
         {1, 1, 1},
         {2, 2, 2},
         {1, 1, 1},
         0,
         false,
         0,
         IDOK,
         {1, 1, 1},
         {0, 1, 1}},
        {"display switched to 8 bits writes all three",
         16,
         {1, 1, 1},
         {1, 1, 1},
         {2, 2, 2},
         {1, 1, 1},
         -1,
         false,
         8,
         IDOK,
         {2, 2, 2},
         {1, 1, 1}},
        {"24 bits while shown: one disabled item, nothing read or written",
         24,
         {2, 2, 2},
         {0, 0, 0},
         {1, 1, 1},
         {0, 0, 0},
         -1,
         true,
         0,
         IDCANCEL,
         {2, 2, 2},
         {0, 0, 0}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ScopedDitherDepth depth(row.depth);
        COptions options(kDitherOnlineKey);
        {
            // The block ends the lock before the dialog is built on the same options.
            auto display = options.GetDisplayOptions().GetGuard().Lock();
            display->Dither8 = row.stored8[0];
            display->Dither8PV = row.stored8[1];
            display->Dither8TN = row.stored8[2];
            display->Dither16 = row.stored16[0];
            display->Dither16PV = row.stored16[1];
            display->Dither16TN = row.stored16[2];
        }
        COptionsDlg dlg(nullptr, &options, true);
        // The start page has to be set before Create, which selects the page.
        dlg.SetStartPage(IDD_OPTIONS_DITHER);
        ASSERT_TRUE(dlg.Create(nullptr));
        if (row.depth == 24) {
            // The dialog leaves the page out; shown on its own it still behaves.
            EXPECT_EQ(dlg.FindPageItem(IDD_OPTIONS_DITHER), nullptr);
            // Closes the dialog first; the page is then created without one, straight on the
            // options.
            dlg.reject();
            COptionsDisplayDitherDlg page(&options);
            ASSERT_TRUE(page.Create(nullptr));
            for (int i = 0; i < 3; ++i) {
                auto* list = qobject_cast<QComboBox*>(page.GetDlgItem(IDC_DITHER_VIEW + i));
                ASSERT_NE(list, nullptr);
                EXPECT_EQ(list->count(), 1);
                EXPECT_EQ(list->currentIndex(), 0);
                EXPECT_FALSE(list->isEnabled());
            }
            // At this depth neither reset nor apply may mark the page as changed, and the checks
            // after the branch show that both stored triples kept their values.
            page.ResetPage();
            page.ApplyPage();
            EXPECT_FALSE(page.IsChanged());
        } else {
            ASSERT_NE(dlg.GetCurrentPage(), nullptr);
            EXPECT_EQ(Counts(dlg), row.counts);
            EXPECT_EQ(Selections(dlg), row.selections);
            if (row.pickView >= 0)
                Control<QComboBox>(dlg, IDC_DITHER_VIEW)->setCurrentIndex(row.pickView);
            // ResetPage changes the page's members and UpdateData(FALSE) copies them to the lists.
            // Without the second call, OK would read the old selections back and undo the reset.
            if (row.reset) {
                dlg.GetCurrentPage()->ResetPage();
                dlg.GetCurrentPage()->UpdateData(FALSE);
            }
            // With lists filled at 16 bits, all three at index 1, OK now stores by the 8-bit rule:
            // 1 + 1 gives {2, 2, 2}, and the 16-bit values stay {1, 1, 1}.
            if (row.switchDepthTo)
                g_ditherTestDepth = row.switchDepthTo;
            dlg.accept();
            // Calling accept is not enough for IDOK: when no page reports a change the dialog ends
            // with IDCANCEL and no update flags.
            EXPECT_EQ(dlg.result(), row.expectedResult);
            EXPECT_EQ(dlg.GetUpdateFlags(), row.expectedResult == IDOK ? 0x10u : 0u);
        }
        auto display = options.GetDisplayOptions().GetGuard().Lock();
        // The outer parentheses keep the commas inside the braces from splitting the macro's
        // arguments.
        EXPECT_EQ((Triple{display->Dither8, display->Dither8PV, display->Dither8TN}), row.after8);
        EXPECT_EQ((Triple{display->Dither16, display->Dither16PV, display->Dither16TN}), row.after16);
    }
}

// Each list offers 1 to 10, so a count shows at index count - 1: 3 at index 2. Counts of 0 and 11
// have no entry, leave the list at -1 and must survive OK unchanged. A limit is passed on only if
// it was changed: picking 5 downloads records {'d', 5} and nothing for uploads.
TEST_F(OptionsDitherOnlinePagesTest, OnlinePageHandsNewLimitsToTheTransferManagerAtOnce)
{
    struct Row {
        const char* name;
        DWORD uploads, downloads;
        int uploadSelection, downloadSelection; // shown
        int pickDownloads;                      // 0: leave the list alone
        bool clickPause, clickConvert;
        int expectedResult;
        std::vector<std::pair<char, int>> calls;
        DWORD uploadsAfter, downloadsAfter, pauseAfter, ratingAfter;
    };
    const Row rows[] = {
        {"untouched", 3, 3, 2, 2, 0, false, false, IDCANCEL, {}, 3, 3, 0, 0},
        {"upload count 0 shows none and stays", 0, 3, -1, 2, 0, false, false, IDCANCEL, {}, 0, 3, 0, 0},
        {"upload count 11 shows none and stays", 11, 3, -1, 2, 0, false, false, IDCANCEL, {}, 11, 3, 0, 0},
        {"downloads 5", 3, 3, 2, 2, 5, false, false, IDOK, {{'d', 5}}, 3, 5, 0, 0},
        {"pause and convert ratings", 3, 3, 2, 2, 0, true, true, IDOK, {}, 3, 3, 1, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Declared before the options that point to it, so it is destroyed after them.
        DitherOnlineTransferRecorder manager;
        COptions options(kDitherOnlineKey);
        {
            auto online = options.GetOnlineOptions().GetGuard().Lock();
            online->OnlineUploadsCnt = row.uploads;
            online->OnlineDownloadsCnt = row.downloads;
            // Both start at 0, so a single click on each control is enough to turn the stored
            // value into 1.
            online->OnlinePauseTransfersOnShutdown = 0;
            online->OnlineRatingConversion = 0;
            online->SetTransferManager(&manager);
        }
        COptionsDlg dlg(nullptr, &options, true);
        dlg.SetStartPage(IDD_OPTIONS_ONLINE);
        ASSERT_TRUE(dlg.Create(nullptr));
        auto* uploads = Control<QComboBox>(dlg, IDC_ONLINE_UPLOADS);
        auto* downloads = Control<QComboBox>(dlg, IDC_ONLINE_DOWNLOADS);
        ASSERT_NE(uploads, nullptr);
        ASSERT_NE(downloads, nullptr);
        EXPECT_EQ(uploads->count(), 10);
        EXPECT_EQ(uploads->itemText(9), QStringLiteral("10"));
        EXPECT_EQ(uploads->currentIndex(), row.uploadSelection);
        EXPECT_EQ(downloads->currentIndex(), row.downloadSelection);
        // Follows from the rating conversion of 0 stored above; a 1 would check the convert
        // button.
        EXPECT_TRUE(Control(dlg, IDC_ONLINE_RATINGS_KEEP)->isChecked());
        // Turns the wanted count into an index: 5 becomes 4, whose text is "5".
        if (row.pickDownloads)
            downloads->setCurrentIndex(row.pickDownloads - 1);
        if (row.clickPause)
            Control(dlg, IDC_ONLINE_PAUSE)->click();
        if (row.clickConvert)
            Control(dlg, IDC_ONLINE_RATINGS_CONVERT)->click();
        dlg.accept();
        EXPECT_EQ(dlg.result(), row.expectedResult);
        EXPECT_EQ(dlg.GetUpdateFlags(), row.expectedResult == IDOK ? 0x8000000u : 0u);
        // Equality also rules out calls made while the group was filled, the manager attached or
        // the page shown; the untouched row expects an empty list.
        EXPECT_EQ(manager.calls, row.calls);
        auto online = options.GetOnlineOptions().GetGuard().Lock();
        EXPECT_EQ(online->OnlineUploadsCnt, row.uploadsAfter);
        EXPECT_EQ(online->OnlineDownloadsCnt, row.downloadsAfter);
        EXPECT_EQ(online->OnlinePauseTransfersOnShutdown, row.pauseAfter);
        EXPECT_EQ(online->OnlineRatingConversion, row.ratingAfter);
        online->SetTransferManager(nullptr);
    }
}

// Unlike an edit in a control, a reset of this page writes to the option group and the transfer
// manager immediately, so the Cancel that follows takes nothing back.
TEST_F(OptionsDitherOnlinePagesTest, OnlinePageResetReachesTheGroupEvenWhenCancelled)
{
    DitherOnlineTransferRecorder manager;
    COptions options(kDitherOnlineKey);
    {
        auto online = options.GetOnlineOptions().GetGuard().Lock();
        // The values set here differ from the defaults checked at the end, so a field that the
        // reset skipped would fail its check.
        online->OnlineTempFolder = u"/tmp/online-elsewhere";
        online->OnlineUploadsCnt = 7;
        online->OnlineDownloadsCnt = 8;
        online->OnlineNetworkTimeout = 15;
        online->OnlineResumeTransfersOnStartup = 1;
        online->OnlineRatingConversion = 0;
        online->SetTransferManager(&manager);
    }
    orquil::window::CScriptedPromptService prompts;
    // Answers the question that OnResetAll asks. It has to be queued, and the service installed,
    // before that call.
    prompts.QueueAnswer(IDOK);
    orquil::window::CScopedPromptService scoped(&prompts);
    COptionsDlg dlg(nullptr, &options, true);
    dlg.SetStartPage(IDD_OPTIONS_ONLINE);
    ASSERT_TRUE(dlg.Create(nullptr));
    EXPECT_EQ(Control<QLabel>(dlg, IDC_ONLINE_FOLDER)->text(), QStringLiteral("/tmp/online-elsewhere"));
    for (int id : {IDC_ONLINE_CHOOSE_FOLDER, IDC_ONLINE_OPEN_FOLDER})
        EXPECT_FALSE(Control(dlg, id)->icon().isNull()) << id;
    dlg.OnResetAll();
    EXPECT_EQ(Control<QLabel>(dlg, IDC_ONLINE_FOLDER)->text(),
              QString::fromStdU16String(COnlineOptions::DefaultTempFolder()));
    // Index 2 stands for the default count of 3. The controls already show the defaults before the
    // dialog is closed.
    EXPECT_EQ(Control<QComboBox>(dlg, IDC_ONLINE_UPLOADS)->currentIndex(), 2);
    EXPECT_TRUE(Control(dlg, IDC_ONLINE_RATINGS_CONVERT)->isChecked());
    dlg.reject();
    EXPECT_EQ(dlg.result(), IDCANCEL);
    // Downloads come before uploads, and each appears once, so closing the dialog hands over no
    // further limits.
    EXPECT_EQ(manager.calls, (std::vector<std::pair<char, int>>{{'d', 3}, {'u', 3}}));
    auto online = options.GetOnlineOptions().GetGuard().Lock();
    EXPECT_EQ(online->OnlineTempFolder, COnlineOptions::DefaultTempFolder());
    EXPECT_EQ(online->OnlineUploadsCnt, 3u);
    EXPECT_EQ(online->OnlineDownloadsCnt, 3u);
    EXPECT_EQ(online->OnlineNetworkTimeout, 90u);
    EXPECT_EQ(online->OnlineResumeTransfersOnStartup, 0u);
    EXPECT_EQ(online->OnlineRatingConversion, 1u);
    online->SetTransferManager(nullptr);
}

TEST(OnlinePagePidlTextTest, ListsTurnIntoPathsAndBack)
{
    // ORQUIL_HOME must be set and name an existing folder, because parsing succeeds here for a
    // path that exists and fails below for one that does not.
    const std::filesystem::path home(std::getenv("ORQUIL_HOME"));
    const std::u16string folder = QString::fromStdString(home.string()).toStdU16String();
    LPITEMIDLIST parsed = nullptr;
    ASSERT_TRUE(ParseDisplayNameToPidl(folder, &parsed));
    // Takes ownership of the list that the parser returned through the out pointer, so it is
    // released even if a later check ends the test.
    const UniquePidl list(parsed);
    // The marker text shows that success overwrites the string; further down it shows that a
    // failed call leaves the string alone.
    std::u16string text = u"unchanged";
    ASSERT_TRUE(GetPidlPathOrName(list.get(), text));
    EXPECT_EQ(text, folder);

    LPITEMIDLIST none = nullptr;
    // A failed parse leaves the out pointer null, so there is nothing to release. A null out
    // pointer is refused with FALSE as well.
    EXPECT_FALSE(ParseDisplayNameToPidl(folder + u"/not-there", &none));
    EXPECT_EQ(none, nullptr);
    EXPECT_FALSE(ParseDisplayNameToPidl(folder, nullptr));
    text = u"unchanged";
    EXPECT_FALSE(GetPidlPathOrName(nullptr, text));
    EXPECT_EQ(text, u"unchanged");
}

} // namespace
