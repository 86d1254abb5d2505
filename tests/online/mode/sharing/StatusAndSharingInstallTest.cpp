// The online frame's install over a real online manager (without a service): the tool bar's two
// buttons, the status window over the manager's own transfer lists, the window rectangle kept in
// the online options, and sharing that ends quietly while signed out.
#include "online/mode/sharing/OnlineStatusAndSharing.h"
#include "online/transfer/COnlineManager.h"
#include "options/COptions.h"
#include "options/OnlineOptions.h"
#include "tests/support/PumpUntil.h"
#include "tests/support/TestApplication.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <thread>

namespace status_and_sharing_install_test {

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
        guard.Lock()->OnlineTransferManagerWinRect = {20, 30, 420, 380};
    }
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
    job.destinationPath = u"\\\\orquil-online-root\\Trip\\a.jpg";
    manager->GetUploadList().Add(job);
    buttons[0]->click();
    COnlineTransferStatusWnd* window = installed->GetStatusWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->IsOpen());
    EXPECT_EQ(window->geometry(), QRect(20, 30, 400, 350)) << "the stored rectangle";
    EXPECT_EQ(window->GetList(1)->count(), 1);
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
        EXPECT_EQ(guard.Lock()->OnlineTransferManagerWinRect[0], window->geometry().left()) << "kept on closing";
    }
    EXPECT_FALSE(window->IsOpen());

    // Signed out: the share command ends without a word and without uploading.
    QTemporaryDir pictures;
    QFile file(pictures.filePath(QStringLiteral("p.jpg")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    EXPECT_FALSE(installed->ShareFiles({pictures.path().toStdU16String()}));
    EXPECT_EQ(manager->GetUploadList().CountInState(TRANSFER_ITEM_WAITING), 0);

    installed.reset();
    EXPECT_EQ(manager->GetUploadList().GetListener(), nullptr) << "the window let go of the lists";
}

} // namespace status_and_sharing_install_test
