// The online frame's install over a real online manager (without a service): the tool bar's two
// buttons, the status window over the manager's own transfer lists, the window rectangle kept in
// the online options, and sharing that ends quietly while signed out.
#include "filemodel/CAsset.h"
#include "filemodel/CDirEntry.h"
#include "imaging/GammaCurve.h"
#include "online/mode/sharing/OnlineStatusAndSharing.h"
#include "online/transfer/COnlineManager.h"
#include "options/COptions.h"
#include "options/ModeOptions.h"
#include "options/OnlineOptions.h"
#include "options/ThumbnailOptions.h"
#include "tests/support/PumpUntil.h"
#include "tests/support/TestApplication.h"

#include <QFile>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <mutex>
#include <thread>

namespace status_and_sharing_install_test {

// Follows one status window from the tool bar button to its removal: opening with a job already
// queued, taking a job added by another thread, keeping its place on closing, and letting go of
// the manager's lists.
TEST(StatusAndSharingInstall, ToolBarButtonsReachTheManagersTransfers)
{
    orquil::test::EnsureApplication();
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    COptions options(u"Software\\Orquil Tests\\StatusAndSharing");
    {
        auto ref = options.GetOnlineOptions();
        auto guard = ref.GetGuard();
        guard.Lock()->OnlineTempFolder = folder.path().toStdU16String();
        // Stored as left, top, right and bottom, so the window is expected at 20, 30 with a width
        // of 420 - 20 = 400 and a height of 380 - 30 = 350.
        guard.Lock()->OnlineTransferManagerWinRect = {20, 30, 420, 380};
    }
    // The context has no online services, and nothing signs in, so the manager stays signed out
    // for the whole test.
    auto manager = std::make_unique<COnlineManager>(std::make_unique<COnlineContext>(nullptr, &options, nullptr));
    QWidget frame;
    auto* toolBar = new QWidget(&frame);
    new QHBoxLayout(toolBar);

    EXPECT_EQ(InstallOnlineStatusAndSharing(&frame, toolBar, nullptr, &options), nullptr) << "no manager, nothing";
    std::unique_ptr<OnlineStatusAndSharing> installed =
        InstallOnlineStatusAndSharing(&frame, toolBar, manager.get(), &options);
    ASSERT_NE(installed, nullptr);
    const QList<QPushButton*> buttons = toolBar->findChildren<QPushButton*>();
    ASSERT_EQ(buttons.size(), 2);
    EXPECT_EQ(buttons[0]->text(), QStringLiteral("Transfers"));
    EXPECT_EQ(buttons[1]->text(), QStringLiteral("Share pictures"));

    TransferItem job;
    job.itemId = 4;
    job.state = TRANSFER_ITEM_RUNNING;
    job.size = 8192;
    job.destinationPath = u"//orquil-online-root/Trip/a.jpg";
    // Added before the window exists, so its row can come only from the window reading the list as
    // it opens.
    manager->GetUploadList().Add(job);
    buttons[0]->click();
    COnlineTransferStatusWnd* window = installed->GetStatusWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->IsOpen());
    EXPECT_EQ(window->geometry(), QRect(20, 30, 400, 350)) << "the stored rectangle";
    EXPECT_EQ(window->GetList(1)->count(), 1);
    // A job may be added from a thread other than the window's. The join makes the shared job
    // variable free to use again, but the row may appear only once this thread's events have run,
    // hence the pump.
    std::thread worker([&] {
        job.itemId = 5;
        manager->GetUploadList().Add(job);
    });
    worker.join();
    ASSERT_TRUE(orquil::test::PumpUntil([&] { return window->GetList(1)->count() == 2; }));

    window->move(60, 70);
    window->RunCommand(kTransferClose);
    {
        auto ref = options.GetOnlineOptions();
        auto guard = ref.GetGuard();
        // Compared with the window's geometry and not with 60: move places the outer frame, while
        // geometry leaves the frame out, so the two can differ where the desktop draws a border.
        EXPECT_EQ(guard.Lock()->OnlineTransferManagerWinRect[0], window->geometry().left()) << "kept on closing";
    }
    EXPECT_FALSE(window->IsOpen());

    // Signed out: the share command ends without a word and without uploading.
    QTemporaryDir pictures;
    QFile file(pictures.filePath(QStringLiteral("p.jpg")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    EXPECT_FALSE(installed->ShareFiles({pictures.path().toStdU16String()}));
    // The two jobs added above are in the running state and do not count here; a waiting one could
    // come only from the share.
    EXPECT_EQ(manager->GetUploadList().CountInState(TRANSFER_ITEM_WAITING), 0);

    // The manager outlives the window here, so the window has to take itself off as listener;
    // otherwise the list would keep a pointer to a window that is gone.
    installed.reset();
    EXPECT_EQ(manager->GetUploadList().GetListener(), nullptr) << "the window let go of the lists";
}

// The family's side of local files: plain entries, and a flat grey picture of the box asked for,
// for every file but those named "none".
class FamilyFiles : public IUploadLocalFiles {
public:
    // The entry is made from the path alone and carries it on to GetLocalThumbnail, which decides
    // by that path.
    DirEntryRefCountPtr GetLocalEntry(const std::u16string& path) override
    {
        return MakeDirEntry(std::make_shared<CAsset>(path, DirEntryRefCountPtr(), DirEntryRefCountPtr(), nullptr, false,
                                                     false),
                            DirEntryRefCountPtr(), nullptr);
    }
    bool GetLocalThumbnail(const DirEntryRefCountPtr& entry, QSize box, QImage& out, bool decode) override
    {
        std::lock_guard guard(lock);
        // Recorded before the name is looked at, so requests that end without a picture count too.
        // The tests rely on this to see whether a file is asked for again.
        asked.push_back({box, decode});
        if (entry->GetPath().ends_with(u"none.jpg"))
            return false;
        out = QImage(box, QImage::Format_RGB32);
        out.fill(QColor(64, 128, 192));
        return true;
    }
    std::mutex lock;
    std::vector<std::pair<QSize, bool>> asked;
};

// The size asked for comes from the thumbnail options and the colours go through the display
// gamma. Each case gets its own options and its own file source, so the request count starts at 0.
TEST(StatusAndSharingInstall, TheSharingListTakesTheFamilysThumbnailsAtTheBrowsersSizeAndGamma)
{
    orquil::test::EnsureApplication();
    struct Case {
        const char* what;
        std::int32_t width;
        // With 0.75 the width stays 200 and the height becomes 200 * 0.75 = 150. Above 1 it is the
        // height that stays at 200, and the box gets narrower: 1.5 is expected to give 100.
        float aspect;
        DWORD useGamma;
        QSize asked;
        QRgb pixel; // 64, 128, 192 through the curve
    };
    // The expected pixel is worked out with the same kind of curve and the same gamma value that
    // the options get, so no rounded numbers have to be written down.
    GammaCurve bright;
    bright.SetGamma(2.0);
    const QRgb brightened = qRgb(bright.Map(64), bright.Map(128), bright.Map(192));
    const Case cases[] = {
        {"landscape box, no gamma", 200, 0.75f, 0, QSize(200, 150), qRgb(64, 128, 192)},
        {"portrait box", 200, 1.5f, 0, QSize(100, 200), qRgb(64, 128, 192)},
        {"display gamma on", 160, 1.0f, 1, QSize(160, 160), brightened},
    };
    // If the curve left this colour as it is, the gamma case could not be told from the others.
    ASSERT_NE(brightened, qRgb(64, 128, 192));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        COptions options(u"Software\\Orquil Tests\\SharingThumbnails");
        {
            auto ref = options.GetThumbnailOptions();
            auto guard = ref.GetGuard();
            guard.Lock()->ThumbWidth = c.width;
            guard.Lock()->ThumbAspect = c.aspect;
        }
        {
            auto ref = options.GetDisplayOptions();
            auto guard = ref.GetGuard();
            guard.Lock()->UseGamma = c.useGamma;
            // Set in each case, also where UseGamma is 0: the value alone must not change the
            // picture.
            guard.Lock()->GammaVal = 2.0;
        }
        FamilyFiles files;
        const ThumbnailSource source = MakeFamilyThumbnailSource(&files, &options);
        // The list's own box size plays no part: the browser's size is asked, decoding allowed.
        const QImage thumbnail = source(QStringLiteral("/pictures/a.jpg"), QSize(180, 120));
        ASSERT_FALSE(thumbnail.isNull());
        EXPECT_EQ(thumbnail.size(), c.asked);
        // The picture is one flat colour, so a single pixel stands for the whole.
        EXPECT_EQ(thumbnail.pixel(0, 0), c.pixel);
        ASSERT_EQ(files.asked.size(), 1u);
        EXPECT_EQ(files.asked[0].first, c.asked);
        EXPECT_TRUE(files.asked[0].second);
        EXPECT_TRUE(source(QStringLiteral("/pictures/none.jpg"), QSize(180, 120)).isNull()) << "no thumbnail";
    }
    // Without the family's files the list reads the file itself.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // 300 by 200 has the same 3 to 2 shape as the box of 180 by 120, so the scaled picture fills
    // it exactly. In this case the size passed by the list does count.
    QImage picture(QSize(300, 200), QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    const QString path = folder.filePath(QStringLiteral("p.png"));
    ASSERT_TRUE(picture.save(path));
    const QImage read = MakeFamilyThumbnailSource(nullptr, nullptr)(path, QSize(180, 120));
    EXPECT_EQ(read.size(), QSize(180, 120));
}

// The row's picture belongs to the local end of a transfer: the source of an upload, the
// destination of a download. The second half checks when a file without a picture is asked for
// again.
TEST(StatusAndSharingInstall, TransferRowsShowTheFamilysThumbnailOfTheirLocalFile)
{
    orquil::test::EnsureApplication();
    COptions options(u"Software\\Orquil Tests\\TransferThumbnails");
    auto manager = std::make_unique<COnlineManager>(std::make_unique<COnlineContext>(nullptr, &options, nullptr));
    FamilyFiles files;
    manager->SetUploadLocalFiles(&files);
    COnlineManagerTransferEngine engine(*manager);
    struct Case {
        const char* what;
        bool upload;
        std::u16string source;
        std::u16string destination;
        std::u16string local;
    };
    // A RAW file the desktop's image readers cannot open gets its picture all the same.
    const Case cases[] = {
        {"an upload: the file sent", true, u"/pictures/a.cr2", u"//orquil-online-root/Trip/a.cr2", u"/pictures/a.cr2"},
        {"a download: the file received", false, u"//orquil-online-root/Trip/b.nef", u"/pictures/b.nef", u"/pictures/b.nef"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared so that the count of 1 below belongs to this case alone.
        files.asked.clear();
        TransferItem job;
        job.sourcePath = c.source;
        job.destinationPath = c.destination;
        const QImage thumbnail = engine.GetJobThumbnail(job, c.upload);
        ASSERT_FALSE(thumbnail.isNull());
        EXPECT_EQ(thumbnail.size(), QSize(50, 50));
        EXPECT_EQ(thumbnail.pixel(0, 0), qRgb(64, 128, 192));
        ASSERT_EQ(files.asked.size(), 1u);
        // The row asks for a box of 50 by 50 and allows decoding, as the true says.
        EXPECT_EQ(files.asked[0], (std::pair<QSize, bool>{QSize(50, 50), true}));
    }
    TransferItem none;
    none.sourcePath = u"/pictures/none.jpg";
    none.destinationPath = u"//orquil-online-root/Trip/none.jpg";
    // This path does not exist on disk. Two calls must give two requests, because the file may
    // still turn up, as a download does when it arrives.
    files.asked.clear();
    EXPECT_TRUE(engine.GetJobThumbnail(none, true).isNull()) << "neither side has a picture";
    EXPECT_TRUE(engine.GetJobThumbnail(none, true).isNull());
    EXPECT_EQ(files.asked.size(), 2u) << "a file that is not there is asked for again";
    // A file that is there and gave no picture is not decoded again at the row's next change.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // An empty file that really exists but ends in none.jpg, so the family's side refuses it. Now
    // the first refusal is remembered, and the second call returns a null image without asking.
    const QString there = folder.filePath(QStringLiteral("none.jpg"));
    QFile file(there);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    none.sourcePath = there.toStdU16String();
    files.asked.clear();
    EXPECT_TRUE(engine.GetJobThumbnail(none, true).isNull());
    EXPECT_TRUE(engine.GetJobThumbnail(none, true).isNull());
    EXPECT_EQ(files.asked.size(), 1u);
    // files is declared after the manager and so is destroyed before it; detaching it keeps the
    // manager from holding a dangling pointer while it shuts down.
    manager->SetUploadLocalFiles(nullptr);
}

} // namespace status_and_sharing_install_test
