// Following a folder: the first list at once, one list per wake-up for a burst of changes, the
// watch ending when the folder goes, and the dialog that keeps a missing folder out.

#include "imageview/FolderSyncWatcher.h"

#include "platform/base/Text.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/widgets/CWnd.h"
#include "platform/window/PromptService.h"
#include "platform/window/WindowFunctions.h"
#include "ui/dialogs/DialogServices.h"
#include "ui/dialogs/HelpPages.h"
#include "tests/support/DecoderPlugIns.h"
#include "tests/support/TestSupport.h"
#include "tests/imageview/ImageViewTestSupport.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDialogButtonBox>
#include <QPushButton>

#include <fstream>

namespace orquil::test {
namespace {

namespace fs = std::filesystem;

// Runs a folder watcher on real files in a temporary directory, with a bare window as the receiver
// of its lists. A list reaches WindowProc as a message, and the window keeps a copy, so a test has
// to pump messages before it looks at `lists`. The fixture gives each test a new window and a new
// folder, while the decoders are shared by the suite. A watcher takes its folder from `m_folder`,
// which is set before Start or before a dialog is built on it.
class ListReceiver : public CWnd {
public:
    std::vector<FolderSyncList> lists;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_FOLDER_SYNC_LIST) {
            // Takes the payload over from lParam. It is held only to the end of the if, so the
            // list is copied out. A message without a payload adds nothing but still counts as
            // handled.
            if (auto list = orquil::window::TakeOwnedPayload<FolderSyncList>(lParam))
                lists.push_back(*list);
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

void EnsureSyncStrings()
{
    if (!orquil::lang::IsBundleLoaded())
        orquil::lang::LoadBundle(ORQUIL_LANGUAGE_BUNDLE);
}

void Touch(const fs::path& path)
{
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // next one is touched.
    std::ofstream(path) << "x";
}

std::vector<std::string> Names(const FolderSyncList& list)
{
    // Keeps the order of the list, so comparing names checks the sorting too.
    std::vector<std::string> names;
    for (const std::u16string& path : list.paths)
        names.push_back(fs::path(orquil::text::Utf16ToUtf8(path)).filename().string());
    return names;
}

class FolderSyncWatcherTest : public ::testing::Test {
protected:
    // The picture extensions are those of the decoders.
    static void SetUpTestSuite()
    {
        EnsureViewApplication();
        plugIns = new DecoderPlugIns();
    }
    static void TearDownTestSuite()
    {
        delete plugIns;
        plugIns = nullptr;
    }
    static inline DecoderPlugIns* plugIns = nullptr;
    void SetUp() override
    {
        EnsureViewApplication();
        m_receiver = std::make_unique<ListReceiver>();
        m_receiver->Create({}, RECT{0, 0, 10, 10}, nullptr, 0);
        m_folder = m_dir.path() / "card";
        // One level below the temporary directory, so a test can remove the watched folder and
        // leave its parent in place.
        fs::create_directories(m_folder);
        // Two of the four may be listed. As plain text IMG_10 sorts before IMG_9, because '1' is
        // less than '9', so only a numeric order puts 9 first.
        for (const char* name : {"IMG_10.jpg", "IMG_9.jpg", ".hidden.jpg", "notes.txt"})
            Touch(m_folder / name);
    }
    std::u16string Folder() const { return orquil::text::Utf8ToUtf16(m_folder.string()); }

    ScopedTempDir m_dir;
    fs::path m_folder;
    // Outlives the watcher, which is a local of the test body and holds only the window's handle.
    std::unique_ptr<ListReceiver> m_receiver;
};

TEST_F(FolderSyncWatcherTest, TheFirstListComesAtOnceAndABurstGivesOneListPerWake)
{
    FolderSyncWatcher watcher(m_receiver->GetSafeHwnd());
    watcher.m_folder = Folder();
    ASSERT_TRUE(watcher.Start());
    // Waiting here keeps the new files out of the first list, which would otherwise hold more than
    // two names.
    ASSERT_TRUE(PumpUntil([&] { return m_receiver->lists.size() == 1; }));
    EXPECT_EQ(Names(m_receiver->lists[0]), (std::vector<std::string>{"IMG_9.jpg", "IMG_10.jpg"}))
        << "pictures only, hidden ones out, in natural order";

    // Ten files written together: far fewer lists than changes, and the last one holds them all.
    for (int i = 0; i < 10; ++i)
        Touch(m_folder / ("new" + std::to_string(i) + ".jpg"));
    // 2 pictures from SetUp and 10 new ones. Only the last list is looked at, since an earlier one
    // may show the burst half done.
    ASSERT_TRUE(PumpUntil([&] { return !m_receiver->lists.empty() && m_receiver->lists.back().paths.size() == 12; }));
    // Stop first, then pump: no new list can start, and those under way are delivered before the
    // two counts are compared.
    watcher.Stop();
    Pump();
    // Each file is three changes (made, written, closed): never more than one list per file.
    EXPECT_LE(m_receiver->lists.size(), 1u + 10u);
    EXPECT_EQ(watcher.GetListCount(), static_cast<int>(m_receiver->lists.size()));
    EXPECT_FALSE(watcher.IsRunning());
}

TEST_F(FolderSyncWatcherTest, AFolderThatGoesEndsTheWatch)
{
    FolderSyncWatcher watcher(m_receiver->GetSafeHwnd());
    watcher.m_folder = Folder();
    ASSERT_TRUE(watcher.Start());
    ASSERT_TRUE(PumpUntil([&] { return m_receiver->lists.size() == 1; }));
    fs::remove_all(m_folder);
    // The watch has to end by itself here; Stop is called only afterwards, on a watch that is
    // already over.
    ASSERT_TRUE(PumpUntil([&] { return !watcher.IsRunning(); }));
    watcher.Stop();
}

TEST_F(FolderSyncWatcherTest, AMissingFolderCannotBeWatched)
{
    FolderSyncWatcher watcher(m_receiver->GetSafeHwnd());
    // The parent exists and only the last part of the path is missing. Start reports this in its
    // result, so nothing is pumped.
    watcher.m_folder = Folder() + u"/gone";
    EXPECT_FALSE(watcher.Start());
    EXPECT_FALSE(watcher.IsRunning());
}

TEST_F(FolderSyncWatcherTest, TheDialogKeepsAMissingFolderOutAndRemembersTheChosenOne)
{
    EnsureSyncStrings();
    orquil::window::CScriptedPromptService prompts;
    // Declared after `prompts`, so it is destroyed first and the installed service never outlives
    // its object.
    orquil::window::CScopedPromptService installed(&prompts);
    FolderSyncWatcher watcher(m_receiver->GetSafeHwnd());
    watcher.m_folder = Folder() + u"/gone";
    {
        CFolderSyncDlg dialog(watcher);
        // The combo box has not been touched, so the refused folder is the one the dialog took
        // from the watcher.
        EXPECT_FALSE(dialog.OnOK());
        ASSERT_EQ(prompts.Questions().size(), 1u);
        EXPECT_NE(prompts.Questions()[0].text.find(u"does not exist"), std::u16string::npos);
        EXPECT_EQ(watcher.m_folder, Folder() + u"/gone") << "nothing is stored";
        // Changes the typed text only and adds no item, so OnOK has to read the edit field and not
        // a chosen entry.
        dialog.FolderCombo()->setEditText(QString::fromStdU16String(Folder()));
        EXPECT_TRUE(dialog.OnOK());
        EXPECT_EQ(watcher.m_folder, Folder());
    }
    // The folder heads the history the next dialog offers.
    CFolderSyncDlg again(watcher);
    ASSERT_GE(again.FolderCombo()->count(), 1);
    EXPECT_EQ(again.FolderCombo()->itemText(0), QString::fromStdU16String(Folder()));
}

TEST_F(FolderSyncWatcherTest, HelpOpensTheSyncTopic)
{
    ScopedTempDir pages;
    WriteFile(pages.path() / "11400.html", "<p>sync</p>");
    orquil::dialogs::SetHelpFolder(pages.path());
    std::vector<std::u16string> opened;
    orquil::dialogs::SetShellOpenerForTest([&](HWND, std::u16string_view target) {
        // The target is only a view, so its text is copied to be checked after the call.
        opened.emplace_back(target);
        return TRUE;
    });
    FolderSyncWatcher watcher(m_receiver->GetSafeHwnd());
    {
        CFolderSyncDlg dialog(watcher);
        QDialogButtonBox* buttons = dialog.findChild<QDialogButtonBox*>();
        ASSERT_NE(buttons, nullptr);
        buttons->button(QDialogButtonBox::Help)->click();
    }
    // Put back before the count is checked, since a failed ASSERT returns at once and the opener
    // refers to a local of this test.
    orquil::dialogs::SetShellOpenerForTest({});
    orquil::dialogs::SetHelpFolder({});
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_TRUE(opened[0].ends_with(u"/11400.html"));
}

} // namespace
} // namespace orquil::test
