// Sharing over the online manager signed in to the fake service: the new folder is created on the
// service, the pictures uploaded into it and finished, and the share page opened with the folder's
// id and the recipients.
#include "core/ProgramKey.h"
#include "core/RegistrySettings.h"
#include "core/ThreadLib.h"
#include "onlineclient/COnlineServices.h"
#include "online/mode/sharing/OnlineStatusAndSharing.h"
#include "online/transfer/COnlineManager.h"
#include "options/COptions.h"
#include "options/OnlineOptions.h"
#include "platform/registry/Registry.h"
#include "tests/onlineclient/TlsServiceTestSupport.h"
#include "tests/support/DecoderPlugIns.h"
#include "tests/support/PumpUntil.h"
#include "tests/support/TestApplication.h"
#include "tests/support/WaitUntil.h"

#include <QImage>
#include <QLineEdit>

#include <gtest/gtest.h>

namespace sharing_service_test {

/// The manager's sharing service with the page recorded instead of shown.
class RecordingSharingService : public COnlineManagerSharingService {
public:
    using COnlineManagerSharingService::COnlineManagerSharingService;
    void ShowSharePage(QWidget*, const std::u16string& address) override { pages.push_back(address); }
    std::vector<std::u16string> pages;
};

// Brings up the fake service, the registry values pointing to it, the options, the client's
// services and a signed-in manager, in that order, because each step needs the one before.
// TearDown takes the manager and the services down before the fake they talk to.
class SharingServiceTest : public orquil::test::TlsServiceTest {
protected:
    void SetUp() override
    {
        TlsServiceTest::SetUp();
        // A skip in the base SetUp returns only from that function, so this one has to look for it
        // and stop as well.
        if (IsSkipped())
            return;
        orquil::test::EnsureApplication();
        // The online client's services answer only threads their library knows; an earlier test
        // of this program may have opened it from a worker.
        ThreadLib::Initialize();
        ThreadLib::RegisterCurrentThread();
        // Started before the registry is written, because its port is not known until it runs.
        m_service = std::make_unique<orquil::test::FakeOnlineService>(s_certificates.serverCert, s_certificates.serverKey);
        ASSERT_TRUE(m_service->Running());
        CRegistrySettings settings;
        settings.Open(HKEY_CURRENT_USER, kProgramRegistryKey);
        const CString host = CString::FromUtf8("localhost:" + std::to_string(m_service->HttpsPort()));
        // The size is given in bytes and includes the terminating null: a host such as
        // localhost:4433 has 14 characters, which makes (14 + 1) * 2 = 30.
        for (const char16_t* name : {u"OnlineAPIServerHostName", u"OnlineUploadServerHostName"})
            settings.WriteValue(name, host.GetString(), (host.GetLength() + 1) * 2, REG_SZ);
        settings.Close();
        m_options = std::make_unique<COptions>(u"Software\\Orquil Tests\\SharingService");
        {
            // The inner block ends the hold on the online options before the manager, which is
            // given the same options, comes to use them.
            auto ref = m_options->GetOnlineOptions();
            auto guard = ref.GetGuard();
            guard.Lock()->OnlineTempFolder = CString::FromUtf8(m_folder.path().string()).Str();
            guard.Lock()->WebHost = u"share.test";
        }
        m_services = std::make_unique<COnlineServices>();
        ASSERT_EQ(m_services->Start(), 1);
        m_manager = std::make_unique<COnlineManager>(std::make_unique<COnlineContext>(m_services.get(), m_options.get(), nullptr));
        m_manager->SignIn(u"anna", u"pw");
        // SignIn returns before the answer is there. The pending count going to 0 only says that
        // the attempt is over, so success is asserted separately.
        ASSERT_TRUE(orquil::test::WaitUntil([&] { return m_manager->GetContext()->signInPending.load() == 0; }));
        ASSERT_TRUE(m_manager->IsSignedIn());
    }
    // Also runs after a skipped or failed SetUp, hence the null checks. The manager goes before
    // the services because its context holds a plain pointer to them.
    void TearDown() override
    {
        if (m_manager)
            m_manager->SignOut(1, nullptr);
        m_manager.reset();
        if (m_services)
            m_services->Shutdown();
        m_services.reset();
        m_service.reset();
        CRegistrySettings settings;
        // The registry outlives the test, so the host names are removed; otherwise later code
        // would go on looking for a server that has stopped.
        settings.Open(HKEY_CURRENT_USER, kProgramRegistryKey);
        settings.DeleteValue(u"OnlineAPIServerHostName");
        settings.DeleteValue(u"OnlineUploadServerHostName");
        TlsServiceTest::TearDown();
    }
    // Counts the logged requests of one kind; each comparison adds 0 or 1.
    int Requests(const char* kind)
    {
        int count = 0;
        for (const auto& entry : m_service->Log())
            count += entry.toObject()["kind"].toString() == kind;
        return count;
    }

    orquil::test::ScopedTempDir m_folder;
    // Uploads are packaged from the pictures.
    orquil::test::DecoderPlugIns m_plugIns;
    std::unique_ptr<orquil::test::FakeOnlineService> m_service;
    // Not reset in TearDown: the manager's context points to the options, so they have to last
    // until the manager is gone.
    std::unique_ptr<COptions> m_options;
    std::unique_ptr<COnlineServices> m_services;
    std::unique_ptr<COnlineManager> m_manager;
};

// The whole way through a real manager: list the parents, create the folder, upload, finish the
// jobs and open the page. Only the dialogs and the page itself are replaced.
TEST_F(SharingServiceTest, PicturesGoIntoANewFolderAndItsSharePageOpens)
{
    orquil::test::ScopedTempDir local;
    for (const char* name : {"a.jpg", "b.jpg"}) {
        // Real JPEG data is written here, since the upload has to read the picture to package it.
        QImage picture(32, 24, QImage::Format_RGB32);
        picture.fill(Qt::darkGreen);
        ASSERT_TRUE(picture.save(QString::fromStdString((local.path() / name).string()), "JPEG"));
    }
    RecordingSharingService service(*m_manager, m_options.get());
    std::vector<SharingFolder> parents;
    ASSERT_TRUE(service.GetParentFolders(parents));
    ASSERT_GE(parents.size(), 2u);
    EXPECT_EQ(parents[0].path, m_manager->GetRootPath()) << "the root first";
    EXPECT_EQ(parents[1].path, m_manager->GetRootPath() + u"/Trips");

    std::vector<std::pair<int, QString>> messages;
    SharingPrompts prompts;
    // Answers no to any question, so a failed upload would end the share instead of being tried
    // again and hidden by a later success.
    prompts.message = [&](int id, const QString& text, bool) {
        messages.push_back({id, text});
        return false;
    };
    prompts.runDialog = [](COnlineSharingDlg& dialog) {
        dialog.GetNameEdit()->setText(QStringLiteral("Summer"));
        dialog.GetRecipientsBox()->setText(QStringLiteral("anna@example.com"));
        return dialog.CheckAndAccept();
    };
    prompts.readUploadFormat = [] { return 3; };
    prompts.writeUploadFormat = [](int) {};
    prompts.thumbnails = [](const QString&, QSize) { return QImage(); };
    // The dialog is not run as a modal window, so its events have to be pumped until it reports
    // the end.
    prompts.runUploadDialog = [](CBlockUploadDlg& dialog) {
        ASSERT_TRUE(orquil::test::PumpUntil([&] { return dialog.IsFinished(); }));
    };
    // The folder is selected, not the two files, so the flow has to find the pictures in it.
    const std::u16string selection = CString::FromUtf8(local.path().string()).Str();
    ASSERT_TRUE(ShareSelectedFiles(nullptr, service, {selection}, prompts));
    EXPECT_TRUE(messages.empty()) << (messages.empty() ? "" : messages[0].second.toStdString());
    // One folder for the share and one upload per picture: a retry or a second folder would show
    // in these counts.
    EXPECT_EQ(Requests("CreateOnlineFolder"), 1);
    EXPECT_EQ(Requests("CreateUpload"), 2);
    ASSERT_EQ(service.pages.size(), 1u);
    // The folder's id as the service last gave it (the uploads' answers name it too).
    const OnlineNodePtr summer = m_manager->GetDataTree().FindNodeByPath(m_manager->GetRootPath() + u"/Summer");
    ASSERT_TRUE(summer);
    // Without this check an id of 0 on both sides would make the address comparison below pass.
    ASSERT_GT(summer->GetFolderId(), 0);
    EXPECT_EQ(service.pages[0], u"https://share.test/share_folder.php?folderid=" +
                                    QString::number(summer->GetFolderId()).toStdU16String() + u"&email=anna%40example.com");
    EXPECT_TRUE(m_manager->GetUploadList().Snapshot().empty()) << "the finished uploads left the queue";

    // The share command of an existing folder opens its page without recipients.
    ASSERT_TRUE(OpenSharePage(service, nullptr, summer->GetPath(), QString()));
    ASSERT_EQ(service.pages.size(), 2u);
    // The email parameter stays in the address with an empty value when there are no recipients.
    EXPECT_EQ(service.pages[1], u"https://share.test/share_folder.php?folderid=" +
                                    QString::number(summer->GetFolderId()).toStdU16String() + u"&email=");
    EXPECT_FALSE(OpenSharePage(service, nullptr, m_manager->GetRootPath() + u"/Nowhere/Deeper", QString()))
        << "a folder the service does not know";
}

} // namespace sharing_service_test
