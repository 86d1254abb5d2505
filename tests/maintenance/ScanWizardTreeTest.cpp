// The scan wizard over the real browse-with-scan job: three folders of generated pictures on disk,
// scanned one after the other; the count is the number of files the job reported, a folder's
// sub-folders are scanned only with its switch on, and the thumbnails come in the wizard's box.
#include "MaintenanceTestSupport.h"

#include "maintenance/CScanWizard.h"
#include "options/COptions.h"
#include "options/ScannerOptions.h"
#include "options/ThumbnailOptions.h"
#include "platform/base/Text.h"
#include "tests/filemodel/BrowseTestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace orquil::test {
namespace {

namespace fs = std::filesystem;
using namespace orquil::maintenance;

// Runs the wizard's folders through a real scan manager. The tear-down order is the point to keep:
// jobs stop first, then the manager goes, then the data it points to, then the decoders and the
// options.
class ScanWizardTreeTest : public MaintenanceFixture {
protected:
    void SetUp() override
    {
        MaintenanceFixture::SetUp();
        EnsureThreadLib();
        // The jobs report through this message table. It is set to the posting version before the
        // manager exists, so the reports reach the page's window as queued messages.
        ASSERT_TRUE(orquil::browse::BrowseJobWindowMessages::SetTable(orquil::browse::PostingBrowseJobWindowMessages()));
        plugIns = std::make_unique<DecoderPlugIns>();
        data = std::make_unique<TestBrowseDataManager>();
        // The manager holds a plain pointer to the data manager, so `data` has to be created
        // before it and destroyed after it.
        manager = std::make_unique<orquil::browse::CBrowseAndScanManager>(data.get());
        options = std::make_unique<COptions>(u"Software\\Orquil Tests\\ScanTree");
    }
    void TearDown() override
    {
        // Waits for the jobs to end. A job still running after this point could use the manager,
        // the data or the thumbnail store while they are being destroyed.
        EXPECT_TRUE(manager->CancelAllAndWait());
        manager.reset();
        // Joined while the data manager still exists, since the catalogue is a part of it.
        data->catalog.Join();
        data.reset();
        plugIns.reset();
        options.reset();
        MaintenanceFixture::TearDown();
    }
    std::u16string Path(const fs::path& relative) const
    {
        return orquil::text::Utf8ToUtf16((dir.path() / relative).string());
    }

    ScopedTempDir dir;
    std::unique_ptr<DecoderPlugIns> plugIns;
    std::unique_ptr<TestBrowseDataManager> data;
    std::unique_ptr<orquil::browse::CBrowseAndScanManager> manager;
    std::unique_ptr<COptions> options;
    // The jobs get this object's address as their thumbnail cache. TearDown has ended them before
    // the fixture's members are destroyed.
    RecordingThumbnailStore store;
};

TEST_F(ScanWizardTreeTest, ScansThreeFoldersInTurnAndCountsTheJobsFiles)
{
    // one: 2 pictures; two: 3 pictures and a sub-folder of 2 (left out); three: 1 picture and a
    // sub-folder of 1 (scanned).
    const std::vector<std::pair<fs::path, int>> pictures = {
        {"one", 2}, {"two", 3}, {fs::path("two") / "deep", 2}, {"three", 1}, {fs::path("three") / "deep", 1}};
    // File names start again at p0 in each folder, so the same name turns up in several folders.
    // That does not affect the file count, but it does affect the store, which is keyed by name.
    for (const auto& [folder, count] : pictures) {
        fs::create_directories(dir.path() / folder);
        for (int i = 0; i < count; ++i)
            ASSERT_TRUE(WriteTestJpeg(dir.path() / folder / ("p" + std::to_string(i) + ".jpg"), 200, 160, i));
    }
    {
        auto group = options->GetThumbnailOptions();
        auto guard = group.GetGuard();
        guard.Lock()->ThumbWidth = 130;
        guard.Lock()->ThumbAspect = 1.25f;
    }

    auto settings = std::make_unique<ScanSettings>();
    // Only "two" has the switch off. Its two files in "deep" must stay out, while the one in the
    // "deep" of "three" is counted.
    for (const auto& [name, subfolders] : std::vector<std::pair<const char*, int>>{{"one", 1}, {"two", 0}, {"three", 1}}) {
        auto folder = std::make_unique<ScanFolder>();
        folder->item = PathToPidl(Path(name), nullptr);
        ASSERT_TRUE(folder->item) << name;
        folder->includeSubfolders = subfolders;
        settings->scanFolders.push_back(std::move(folder));
    }
    std::vector<std::u16string> started;
    // Just three services are set. The session, feature and refresh services stay empty, and the
    // run has to complete without them.
    ScanWizardServices services;
    services.options = options.get();
    services.startFolderScan = [&](const ScanFolder& folder, const ScanSettings& run,
                                   const orquil::browse::CScanParam& scan, HWND notify) {
        started.push_back(PidlPath(folder.item.get()));
        // The wizard's parameters arrive as a const reference, so they are copied to add the
        // recording cache. The thumbnail box the wizard worked out stays as it was and is what the
        // stored sizes are checked against.
        orquil::browse::CScanParam params = scan;
        params.thumbnailCache = &store;
        return StartFolderScanOn(*manager, folder, run, params, notify);
    };
    services.cancelAllJobs = [&] { manager->CancelAllJobs(); };

    CScanWizard wizard(std::move(settings), std::move(services), nullptr);
    wizard.SetActivePage(0);
    ASSERT_TRUE(wizard.PressButton(orquil::ui::PSBTN_NEXT));
    CScanPage3& page = *wizard.ProgressPage();
    // A minute, because real pictures are decoded and scaled here. Running out of time shows as
    // the failed assertion after the loop, not as a hang.
    QDeadlineTimer limit(60000);
    while (!page.IsComplete() && !limit.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_TRUE(page.IsComplete());

    EXPECT_EQ(started, (std::vector<std::u16string>{Path("one"), Path("two"), Path("three")}));
    // 2 from "one", 3 from "two", and 1 + 1 from "three" with its sub-folder. Had the sub-folder
    // of "two" been scanned too, the count would be 9.
    EXPECT_EQ(page.GetFileCount(), 2 + 3 + 1 + 1);
    {
        // The store has its own lock because the scan jobs write to it; it is held while the sizes
        // are read.
        std::lock_guard guard(store.lock);
        EXPECT_EQ(store.sizes.size(), 3u) << "p0, p1 and p2 of the folders, by name";
        // 200 x 160 pictures fitted into the wizard's 97 x 130 box.
        for (const auto& [name, size] : store.sizes) {
            // The width is the tighter side: 97 / 200 = 0.485, and 160 * 0.485 is about 78, well
            // within 130. The width must therefore be exactly 97, while the height only has an
            // upper bound.
            EXPECT_EQ(size.first, 97) << orquil::text::Utf16ToUtf8(name);
            EXPECT_LE(size.second, 130) << orquil::text::Utf16ToUtf8(name);
        }
    }
    // The folders went to the scanner options as "scanner-pidl-0" to "-2" go.
    {
        auto group = options->GetScannerOptions();
        auto guard = group.GetGuard();
        const CScannerOptions* values = guard.Lock();
        ASSERT_EQ(values->GetFolderCount(), 3);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(PidlPath(values->GetFolder(i)->item.get()), started[static_cast<std::size_t>(i)]);
        EXPECT_EQ(values->GetFolder(1)->includeSubfolders, 0u);
    }
    // The page's preview uses the same box as the scan: 130 at an aspect of 1.25 gives 97 x 130.
    EXPECT_EQ(page.PreviewBox().cx, 97);
    EXPECT_EQ(page.PreviewBox().cy, 130);
}

} // namespace
} // namespace orquil::test
