/*
 * Drives the online manager from outside: sign-in and sign-out, folder listings, remote changes,
 * uploads, downloads, saved queues, sync and thumbnails. Most tests use a fixture that signs the
 * manager in to a scripted fake service; rules of one kind answer in their order, and a held
 * answer stays back until the test releases it. A test that starts work then waits for the
 * outstanding counters to fall to zero before it reads the final state of the tree, the transfer
 * lists, the service's log or the recorded change codes. Prompt callbacks stand in for dialogs, so
 * a test decides whether a wait is cancelled.
 */
#include "core/PathFunctions.h"
#include "core/ProgramKey.h"
#include "core/RegistrySettings.h"
#include "filemodel/CAsset.h"
#include "filemodel/CDirEntry.h"
#include "imageio/Image.h"
#include "onlineclient/COnlineLoginManager.h"
#include "onlineclient/COnlineServices.h"
#include "onlineclient/COnlineStorageAccessProtocol.h"
#include "onlineclient/COnlineTransferManager.h"
#include "online/mode/browserview/COnlineFileBrowserView.h"
#include "online/mode/browserview/LocalHeaderBarReadout.h"
#include "online/model/COnlineEntry.h"
#include "online/model/OnlineNames.h"
#include "online/model/OnlinePackages.h"
#include "online/transfer/COnlineManager.h"
#include "online/transfer/OnlinePathForms.h"
#include "online/transfer/TransferQueueFile.h"
#include "options/COptions.h"
#include "options/OnlineOptions.h"
#include "options/OnlineSyncList.h"
#include "platform/base/FileAttributes.h"
#include "platform/base/TimeConv.h"
#include "tests/onlineclient/TlsServiceTestSupport.h"
#include "tests/support/DecoderPlugIns.h"
#include "tests/support/TestJpeg.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WaitUntil.h"

#include <QByteArray>
#include <QColor>
#include <QImage>

#include "platform/base/Text.h"
#include "platform/window/PromptService.h"

#include "platform/lang/LanguageBundle.h"

#include <gtest/gtest.h>

#include <regex>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

namespace {

using orquil::test::ScopedTempDir;

// Collects the codes of the change notices it observes, in arrival order. Hints that are not
// online changes are passed over, and Update answers true for those too. Notices may come while
// the test thread reads, so the list is guarded by a lock.
struct CodeRecorder : Observer {
    bool Update(Observable*, void* hint) override
    {
        if (const COnlineChangeParms* change = AsOnlineChange(hint)) {
            std::lock_guard guard(lock);
            codes.push_back(change->GetCode());
        }
        return true;
    }
    std::vector<std::int32_t> Codes()
    {
        // Returns a copy made under the lock, so that a test can compare it or take iterators into
        // it while further codes arrive.
        std::lock_guard guard(lock);
        return codes;
    }
    std::mutex lock;
    std::vector<std::int32_t> codes;
};

// Writes one flat colour as a PNG; the result is false when the picture cannot be saved, which the
// callers assert on. The size is the caller's, because an upload test compares it with the
// package's width and height.
bool WritePng(const std::filesystem::path& path, int width, int height)
{
    QImage image(width, height, QImage::Format_RGB888);
    image.fill(qRgb(20, 120, 220));
    return image.save(QString::fromStdString(path.string()), "PNG");
}

// Points the temporary folder option at a folder of the test. The transfer queue files and the
// UploadCache and DownloadCache folders are looked for below it, so a test that sets it keeps
// those away from other runs.
void SetTempFolder(COptions& options, const std::filesystem::path& folder)
{
    auto ref = options.GetOnlineOptions();
    auto guard = ref.GetGuard();
    guard.Lock()->OnlineTempFolder = CString::FromUtf8(folder.string()).Str();
}

TEST(AccountProfile, ElementsAreReadInTheirOrderFromTheLastOneFound)
{
    // Covers the reading of single elements. The columns after the text are what a fresh record
    // must hold afterwards; 0 bytes, 100 folders and upload allowed are what it has before any
    // element is read, as the broken document in the last row shows.
    struct Case {
        const char* name;
        const char16_t* text;
        std::int64_t total, used;
        std::int32_t maxFolders;
        bool upload;
    } const cases[] = {
        {"all", u"<p><totalspace>1000</totalspace><usedspace>900</usedspace><max-number-of-folders>7</max-number-of-folders>"
                u"<aac-upload>1</aac-upload></p>",
         1000, 900, 7, true},
        {"used before total", u"<p><usedspace>5</usedspace><totalspace>1000</totalspace></p>", 1000, 0, 100, true},
        {"upload 2", u"<p><aac-upload>2</aac-upload></p>", 0, 0, 100, false},
        {"upload 0", u"<p><aac-upload>0</aac-upload></p>", 0, 0, 100, false},
        {"no digits, a sign", u"<p><totalspace>x</totalspace><usedspace> -12</usedspace></p>", 0, -12, 100, true},
        {"64-bit space", u"<p><totalspace>5000000000</totalspace></p>", 5000000000LL, 0, 100, true},
        {"not a document", u"<p><totalspace>", 0, 0, 100, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh record per case. With usedspace before totalspace the used figure stays 0,
        // because each search goes on behind the last element found and does not turn back; in the
        // expected order 900 is read. For the upload flag 1 means allowed, while 0 and 2 both mean
        // refused.
        OnlineAccountProfileRecord record;
        ParseAccountProfile(c.text, record);
        EXPECT_EQ(record.totalSpace, c.total);
        EXPECT_EQ(record.usedSpace, c.used);
        EXPECT_EQ(record.maxNumberOfFolders, c.maxFolders);
        EXPECT_EQ(record.uploadAllowed, c.upload);
        EXPECT_TRUE(record.downloadAllowed);
    }
    // Missing elements keep what the record held (a refresh starts from the current profile).
    OnlineAccountProfileRecord current;
    // 40 differs from the 100 a fresh record holds, so a parse that reset the record first would
    // be noticed.
    current.maxNumberOfFolders = 40;
    current.screenName = u"anna";
    ParseAccountProfile(u"<p><screenname>bob</screenname></p>", current);
    EXPECT_EQ(current.maxNumberOfFolders, 40);
    EXPECT_EQ(current.screenName, CString(u"bob"));
}

// Fixture for what the manager does without a service: the context gets options but null services,
// so nothing can be sent. The temporary folder is a fresh one per test, and the change codes are
// recorded from the start.
class OnlineManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_options = std::make_unique<COptions>(u"Software\\Orquil Tests\\OnlineManager");
        SetTempFolder(*m_options, m_folder.path());
        m_manager = std::make_unique<COnlineManager>(std::make_unique<COnlineContext>(nullptr, m_options.get(), nullptr));
        m_manager->GetNotifier().AddObserver(&m_codes);
    }
    void TearDown() override
    {
        // The notifier was given the recorder's address, so the recorder is taken off while both
        // still exist; what the manager may announce during its destruction is not recorded.
        m_manager->GetNotifier().RemoveObserver(&m_codes);
        m_manager.reset();
    }

    ScopedTempDir m_folder;
    std::unique_ptr<COptions> m_options;
    std::unique_ptr<COnlineManager> m_manager;
    CodeRecorder m_codes;
};

TEST(OnlineClientIdentification, NamesTheClientItsVersionAndItsBuild)
{
    // The whole text must match: a first part without spaces, version 7.0 and then Build: with at
    // least one digit. The build number itself is left open, so the test holds for any build.
    const std::string text = orquil::text::Utf16ToUtf8(ClientIdentificationText().GetString());
    EXPECT_TRUE(std::regex_match(text, std::regex(R"(\S+ 7\.0 Build:[0-9]+)"))) << text;
}

TEST_F(OnlineManagerTest, StorageIsNearlyFullFromNinetyPercent)
{
    // The limit is nine tenths of the total and belongs to full: 900 of 1000 counts, 899 does not.
    // An account with neither total nor use is not full, one with use but no total is, and with a
    // total of -1 the answer is no.
    struct Case {
        std::int64_t total, used;
        BOOL full;
    } const cases[] = {{1000, 900, TRUE}, {1000, 899, FALSE}, {0, 0, FALSE}, {0, 1, TRUE}, {-1, 5, FALSE}};
    for (const Case& c : cases) {
        OnlineAccountProfileRecord record;
        record.totalSpace = c.total;
        record.usedSpace = c.used;
        m_manager->SetProfileRecord(record);
        EXPECT_EQ(m_manager->IsStorageNearlyFull(), c.full) << c.total << " " << c.used;
    }
}

TEST_F(OnlineManagerTest, NetworkChangesAreAnnouncedOncePerChange)
{
    // 1 stands for a lost connection and 0 for a restored one, as the codes show. The repeated 1
    // and 0 add nothing, and the 7 and the 1 at the end give one code between them, so six calls
    // make three announcements.
    for (std::int32_t state : {1, 1, 0, 0, 7, 1})
        m_manager->OnNetworkStateChanged(state);
    EXPECT_EQ(m_codes.Codes(), (std::vector<std::int32_t>{OCP_CONNECTIONLOST, OCP_CONNECTIONRESTORED, OCP_CONNECTIONLOST}));
    EXPECT_FALSE(m_manager->IsConnected());
}

TEST_F(OnlineManagerTest, SignedOutTheManagerAsksNothingAndHasTheBareRoot)
{
    bool asked = false;
    OnlineManagerPrompts prompts;
    // The assignment is also the answer: if the manager asked, it would be told yes and the flag
    // would show it.
    prompts.confirmStopTransfers = [&](HWND, UINT, bool&) { return asked = true; };
    m_manager->SetPrompts(prompts);
    // Signed out, the root has no account below it; the sign-in test sees the same root with the
    // account's id added.
    EXPECT_EQ(m_manager->GetRootPath(), std::u16string(u"//orquil-online-root"));
    EXPECT_TRUE(m_manager->EndOnlineSession(1));
    EXPECT_EQ(m_manager->SignOut(0, nullptr), TRUE);
    EXPECT_FALSE(asked);
    EXPECT_FALSE(m_manager->IsSignedIn());
    // Called with its class named, so the profile's own sign-in runs rather than the manager's;
    // with null services it must answer false and leave no sign-in pending.
    EXPECT_FALSE(m_manager->COnlineAccountProfile::SignIn(u"anna", u"pw")); // no service
    EXPECT_EQ(m_manager->GetContext()->signInPending.load(), 0);
    EXPECT_TRUE(m_codes.Codes().empty());
}

TEST_F(OnlineManagerTest, PendingSelectionAndNewFolder)
{
    const OnlineNodePtr root = m_manager->GetDataTree().GetRoot();
    // The pending selection is a name together with a folder. The name is compared with its case,
    // so A.jpg does not match a.jpg, and an empty name matches nothing even while one is pending.
    m_manager->SetPendingSelection(u"a.jpg", root);
    EXPECT_TRUE(m_manager->IsPendingSelectionFolder(root));
    EXPECT_TRUE(m_manager->IsPendingSelection(u"a.jpg", root));
    EXPECT_FALSE(m_manager->IsPendingSelection(u"A.jpg", root));
    EXPECT_FALSE(m_manager->IsPendingSelection(u"", root));
    m_manager->ClearPendingSelection();
    EXPECT_FALSE(m_manager->IsPendingSelectionFolder(root));

    EXPECT_FALSE(m_manager->IsPendingParent(root));
    // Only the folder that the new one is to appear in counts as the pending parent; a null node
    // does not, even while a name is pending.
    m_manager->SetPendingNewFolder(u"New", root);
    EXPECT_TRUE(m_manager->IsPendingParent(root));
    EXPECT_FALSE(m_manager->IsPendingParent(OnlineNodePtr()));
    m_manager->ClearPendingNewFolder();
    EXPECT_FALSE(m_manager->IsPendingParent(root));
}

TEST_F(OnlineManagerTest, EachQueueFileIsLoadedOnItsOwn)
{
    // Only a download file: the downloads come back all the same.
    TransferItemList downloads(TransferItemList::kDownloads);
    TransferItem item;
    item.itemId = 4;
    item.state = TRANSFER_ITEM_STOPPED;
    downloads.Add(item);
    ASSERT_TRUE(TransferQueueFile::Write(downloads, m_manager->GetDownloadQueuePath()));
    // False because there is no upload file, yet the downloads were read: the two files are loaded
    // independently and the result reports both together.
    EXPECT_FALSE(m_manager->LoadQueues());
    EXPECT_EQ(m_manager->GetDownloadList().Snapshot().size(), 1u);
    EXPECT_TRUE(m_manager->GetUploadList().Snapshot().empty());

    // Saving writes both; with clear the lists are emptied afterwards.
    ASSERT_TRUE(m_manager->SaveQueues(true));
    EXPECT_TRUE(std::filesystem::exists(CString(m_manager->GetUploadQueuePath()).ToUtf8()));
    EXPECT_TRUE(m_manager->GetDownloadList().Snapshot().empty());
    // The lists were emptied by the save, so this load must bring the download back from disk. It
    // answers true this time, because the save wrote an upload file even for the empty list.
    EXPECT_TRUE(m_manager->LoadQueues());
    EXPECT_EQ(m_manager->GetDownloadList().Snapshot().size(), 1u);

    // A temporary folder that cannot be made: nothing written, nothing cleared.
    orquil::test::WriteFile(m_folder.path() / "file", "x");
    // A plain file in the place of a parent folder makes creating the folder fail. SaveQueues must
    // then answer false and leave the lists alone, or the current state would be lost without
    // having been written.
    SetTempFolder(*m_options, m_folder.path() / "file" / "below");
    EXPECT_FALSE(m_manager->SaveQueues(true));
    EXPECT_EQ(m_manager->GetDownloadList().Snapshot().size(), 1u);
}

class OnlineSignInTest : public orquil::test::TlsServiceTest {};

// Walks one session through sign-in, a refused sign-out and an accepted one, with registry,
// options, queue files and change codes checked on the way. The steps depend on each other: the
// code list grows through the whole test, so later checks look at its length and its last entries.
TEST_F(OnlineSignInTest, SignInSetsTheRootAnnouncesItAndLoadsTheQueues)
{
    orquil::test::FakeOnlineService service(s_certificates.serverCert, s_certificates.serverKey);
    ASSERT_TRUE(service.Running());
    const std::string profile =
        "<profile><profile-id>p7</profile-id><screenname>Anna</screenname><totalspace>1000</totalspace>"
        "<usedspace>900</usedspace><aac-upload>1</aac-upload></profile>";
    // The profile travels base64-coded inside the sign-in answer. Only the first SignOut is
    // scripted, with result 0 for a refusal and times 1; the second one gets the fake service's
    // default answer, which lets it through.
    service.Script(R"([{"kind": "SignIn", "results": "<action-result>1</action-result><uid>acct42</uid>)"
                   R"(<session-id>42</session-id><session-secret>0123456789abcdefSESSION</session-secret><profile>)" +
                   QByteArray::fromStdString(profile).toBase64().toStdString() +
                   R"(</profile>"}, {"kind": "SignOut", "times": 1, "results": "<action-result>0</action-result>"}])");
    CRegistrySettings settings;
    settings.Open(HKEY_CURRENT_USER, kProgramRegistryKey);
    const CString host = CString::FromUtf8("localhost:" + std::to_string(service.HttpsPort()));
    // The host names are in the registry before the services start and are deleted again at the
    // end. The length is in bytes and includes the terminating null: a host of 15 characters is
    // written as (15 + 1) x 2 = 32 bytes.
    for (const char16_t* name : {u"OnlineAPIServerHostName", u"OnlineUploadServerHostName"})
        settings.WriteValue(name, host.GetString(), (host.GetLength() + 1) * 2, REG_SZ);
    settings.Close();

    ScopedTempDir folder;
    COptions options(u"Software\\Orquil Tests\\OnlineSignIn");
    SetTempFolder(options, folder.path());
    TransferItemList saved(TransferItemList::kUploads);
    TransferItem item;
    // A queue saved while its upload ran. The file name carries the account id acct42, which the
    // manager learns only from the sign-in answer, so finding the item afterwards shows that the
    // queues are loaded once the id is known.
    item.itemId = 3;
    item.state = TRANSFER_ITEM_RUNNING;
    saved.Add(item);
    ASSERT_TRUE(TransferQueueFile::Write(saved, CString::FromUtf8((folder.path() / "UploadTransferQueue-acct42.dat").string())));

    std::u16string onlineKey;
    {
        auto ref = options.GetOnlineOptions();
        auto guard = ref.GetGuard();
        onlineKey = guard.Lock()->GetKeyPath();
    }
    // Reads the flags straight from the registry under the options' own key, past the values the
    // options object holds in memory.
    auto storedFlags = [&] {
        CRegistrySettings stored;
        stored.Open(HKEY_CURRENT_USER, onlineKey.c_str());
        return static_cast<std::uint32_t>(stored.ReadInt(u"OnlineFlags", 0));
    };
    {
        CRegistrySettings stored;
        stored.Open(HKEY_CURRENT_USER, onlineKey.c_str());
        // -1 sets all 32 bits, so the later check shows exactly which one was cleared: 0xFFFFFFFF
        // without the bit of value 2 is 0xFFFFFFFD.
        stored.WriteInt(u"OnlineFlags", -1);
    }
    COnlineServices services;
    ASSERT_EQ(services.Start(), 1);
    {
        // The manager lives in a block of its own and is destroyed before the services are shut
        // down, since its context was given their address.
        COnlineManager manager(std::make_unique<COnlineContext>(&services, &options, nullptr));
        CodeRecorder codes;
        manager.GetNotifier().AddObserver(&codes);
        manager.SignIn(u"anna", u"secret");
        // The call does not stand for a finished sign-in. The pending count falls back to 0 when
        // the answer has been handled, and only then do the codes, the root and the lists have
        // their new state.
        ASSERT_TRUE(orquil::test::WaitUntil([&] { return manager.GetContext()->signInPending.load() == 0; }));
        ASSERT_TRUE(manager.IsSignedIn());
        EXPECT_EQ(codes.Codes(), (std::vector<std::int32_t>{OCP_SIGNEDIN, OCP_ROOTREPLACED, OCP_ACCOUNTCHANGED}));
        EXPECT_EQ(manager.GetRootPath(), std::u16string(u"//orquil-online-root/acct42"));
        EXPECT_EQ(manager.GetDataTree().GetRoot()->GetPath(), manager.GetRootPath());
        EXPECT_EQ(manager.GetProfileID(), CString(u"p7"));
        // 900 used of 1000 in the scripted profile reaches the limit of nine tenths.
        EXPECT_TRUE(manager.IsStorageNearlyFull());
        EXPECT_EQ(manager.GetAccountDisplayName(), std::u16string(u"Anna"));
        const std::vector<TransferItem> uploads = manager.GetUploadList().Snapshot();
        ASSERT_EQ(uploads.size(), 1u);
        EXPECT_EQ(uploads[0].state, TRANSFER_ITEM_STOPPED); // saved while running: stopped
        {
            auto ref = options.GetOnlineOptions();
            auto guard = ref.GetGuard();
            EXPECT_EQ(guard.Lock()->OnlineLastLoggedInUserName, std::u16string(u"anna"));
        }
        // The first-time page's flag is cleared in the registry at once, not only in memory.
        EXPECT_EQ(storedFlags(), 0xFFFFFFFDu);

        // The first sign-out is refused by the service: the session goes on, nothing is announced.
        EXPECT_EQ(manager.COnlineAccountProfile::SignOut(false), TRUE);
        // The TRUE above says that the request went out, not how it ended: the refusal comes with
        // the reply, and the session must stand after it.
        ASSERT_TRUE(orquil::test::WaitUntil([&] { return manager.IsSignedIn(); }));
        EXPECT_EQ(codes.Codes().size(), 3u);

        // The second goes through: saved queues, codes 61 and 67.
        manager.GetContext()->closing = 0;
        EXPECT_EQ(manager.SignOut(0, nullptr), TRUE);
        // The count goes from 3 to 5, so waiting for five codes is waiting for both announcements;
        // the account change comes before the sign-out.
        ASSERT_TRUE(orquil::test::WaitUntil([&] { return codes.Codes().size() == 5; }));
        EXPECT_EQ(codes.Codes()[3], OCP_ACCOUNTCHANGED);
        EXPECT_EQ(codes.Codes()[4], OCP_SIGNEDOUT);
        EXPECT_FALSE(manager.IsSignedIn());
        EXPECT_TRUE(manager.GetUploadList().Snapshot().empty());
        EXPECT_TRUE(std::filesystem::exists(folder.path() / "DownloadTransferQueue-acct42.dat"));
        manager.GetNotifier().RemoveObserver(&codes);
    }
    services.Shutdown();
    settings.Open(HKEY_CURRENT_USER, kProgramRegistryKey);
    settings.DeleteValue(u"OnlineAPIServerHostName");
    settings.DeleteValue(u"OnlineUploadServerHostName");
}

// A manager signed in to the fake service (account u1), its temporary folder and its codes.
class OnlineListingTest : public orquil::test::TlsServiceTest {
protected:
    // Starts the fake service, then the options, the services and the manager, in the order in
    // which each needs the earlier ones. The host names must be in the registry before the
    // services start and the sign-in goes out. When the base class skips the test nothing is
    // created, so the members stay null.
    void SetUp() override
    {
        TlsServiceTest::SetUp();
        // A skip in the base class's SetUp returns only from that function, so it has to be asked
        // for here.
        if (IsSkipped())
            return;
        m_service = std::make_unique<orquil::test::FakeOnlineService>(s_certificates.serverCert, s_certificates.serverKey);
        ASSERT_TRUE(m_service->Running());
        CRegistrySettings settings;
        settings.Open(HKEY_CURRENT_USER, kProgramRegistryKey);
        const CString host = CString::FromUtf8("localhost:" + std::to_string(m_service->HttpsPort()));
        for (const char16_t* name : {u"OnlineAPIServerHostName", u"OnlineUploadServerHostName"})
            settings.WriteValue(name, host.GetString(), (host.GetLength() + 1) * 2, REG_SZ);
        settings.Close();
        m_options = std::make_unique<COptions>(u"Software\\Orquil Tests\\OnlineListing");
        SetTempFolder(*m_options, m_folder.path());
        m_services = std::make_unique<COnlineServices>();
        ASSERT_EQ(m_services->Start(), 1);
        m_manager = std::make_unique<COnlineManager>(std::make_unique<COnlineContext>(m_services.get(), m_options.get(), nullptr));
        m_manager->SignIn(u"anna", u"pw");
        ASSERT_TRUE(orquil::test::WaitUntil([&] { return m_manager->GetContext()->signInPending.load() == 0; }));
        ASSERT_TRUE(m_manager->IsSignedIn());
        // Added only after the sign-in is complete, so the codes of the sign-in itself are not in
        // the list and a test sees its own from the first entry on.
        m_manager->GetNotifier().AddObserver(&m_codes);
    }
    // Runs after a skipped or half-finished SetUp too, hence the null checks. The order is the
    // reverse of the setup: the manager signs out and goes before the services it uses, and those
    // are shut down before the fake service they talk to.
    void TearDown() override
    {
        if (m_manager) {
            m_manager->GetNotifier().RemoveObserver(&m_codes);
            m_manager->SignOut(1, nullptr);
        }
        m_manager.reset();
        if (m_services)
            m_services->Shutdown();
        m_services.reset();
        m_service.reset();
        CRegistrySettings settings;
        settings.Open(HKEY_CURRENT_USER, kProgramRegistryKey);
        settings.DeleteValue(u"OnlineAPIServerHostName");
        settings.DeleteValue(u"OnlineUploadServerHostName");
        TlsServiceTest::TearDown();
    }

    /// The account's root, listed from the service's script (its first rule the root's listing).
    OnlineNodePtr ListRoot(const std::string& script)
    {
        m_service->Script(script);
        const OnlineNodePtr root = m_manager->GetDataTree().GetRoot();
        // EXPECT instead of ASSERT, because the function returns a value and a failing ASSERT can
        // only leave a void one.
        EXPECT_TRUE(m_manager->BrowseFolder(root, true, false, true));
        EXPECT_TRUE(m_manager->WaitForRequests());
        return root;
    }
    // Names in the order the tree holds them, so an expected list checks the order as well as the
    // content.
    std::vector<std::u16string> ChildNames(const OnlineNodePtr& node)
    {
        std::vector<std::u16string> names;
        for (const OnlineNodePtr& child : m_manager->GetDataTree().GetChildren(node))
            names.push_back(child->GetName());
        return names;
    }
    /// A rule of the service's script: one listing, answered only once the service is released.
    static std::string HeldListing(const std::string& results)
    {
        // The text goes into a JSON string as it is. It must therefore hold no double quote and no
        // bare backslash; the XML built by the helpers below uses neither, and a caller that wants
        // a backslash doubles it.
        return R"({"kind": "GetAssetsAndSubFolders", "times": 1, "hold": true, "results": ")" + results + "\"}";
    }
    /// The progress dialog of the manager's waits records its text, then cancels the wait or
    /// releases the service's held answer and lets the wait run to its end.
    void WaitBehindProgress(std::vector<UINT>& shown, bool cancel)
    {
        // The manager keeps the callback until other prompts are set, and the callback writes to
        // the caller's list, so the list has to live as long as a wait may still come.
        OnlineManagerPrompts prompts;
        prompts.waitBehindProgress = [this, &shown, cancel](const OnlineProgressDialog& dialog, const auto& worker) {
            shown.push_back(dialog.textId);
            // The release comes before the worker runs, or the worker would wait for an answer
            // that the service still holds. When cancelling, the answer stays held and the caller
            // releases it itself.
            if (!cancel)
                m_service->Release();
            worker({[cancel] { return cancel; }});
        };
        m_manager->SetPrompts(std::move(prompts));
    }
    // Counts the requests of one kind over the whole log, which a new script does not empty, so
    // most tests take the count before an action and compare the difference.
    int Requests(const char* kind)
    {
        int count = 0;
        for (const auto& entry : m_service->Log())
            count += entry.toObject()["kind"].toString() == kind;
        return count;
    }

    // Uploads go as packages made from real pictures.
    orquil::test::DecoderPlugIns m_plugIns;
    ScopedTempDir m_folder;
    std::unique_ptr<orquil::test::FakeOnlineService> m_service;
    std::unique_ptr<COptions> m_options;
    std::unique_ptr<COnlineServices> m_services;
    std::unique_ptr<COnlineManager> m_manager;
    CodeRecorder m_codes;
};

// A folder as the service lists it, with access 0, which the tree shows as not public.
std::string Folder(const std::string& name, int id)
{
    return "<folder><folder-id>" + std::to_string(id) + "</folder-id><name>" + name +
           "</name><time-modified>20120102000000</time-modified><folder-access>0</folder-access></folder>";
}

// Size, width and height are the same for each file made here: 1000 bytes and 64 x 48, which later
// tests expect of copied, moved and renamed items.
std::string Asset(const std::string& name)
{
    return "<asset><name>" + name + "</name><filesize-bytes>1000</filesize-bytes><width>64</width><height>48</height></asset>";
}

// Folder ids count up from 10 in the order of the names, also for names the tree will refuse, so
// the first folder of a listing has id 10.
std::string Listing(const std::vector<std::string>& folders, const std::vector<std::string>& assets)
{
    std::string text = "<folder-list>";
    int id = 10;
    for (const std::string& name : folders)
        text += Folder(name, id++);
    text += "</folder-list><asset-list>";
    for (const std::string& name : assets)
        text += Asset(name);
    return text + "</asset-list>";
}

// An answer to a listing request, used up after the given number of times; the next rule of the
// same kind then takes over. Like the held form, it puts the text into JSON without escaping it.
std::string Rule(const std::string& results, int times = 1)
{
    return R"({"kind": "GetAssetsAndSubFolders", "times": )" + std::to_string(times) + R"(, "results": ")" + results + "\"}";
}

/// Lists the root's folders Src and Dest, then each in turn with its listing (the service answers
/// in the order the requests arrive); {Src, Dest}.
std::pair<OnlineNodePtr, OnlineNodePtr> ListSourceAndDestination(COnlineManager& manager,
                                                                 orquil::test::FakeOnlineService& service,
                                                                 const std::string& source,
                                                                 const std::string& destination)
{
    // Three one-time rules in the order root, source, destination. Each BrowseFolder is followed
    // by a wait, because two listings on their way at once could take each other's answers.
    service.Script("[" + Rule(Listing({"Src", "Dest"}, {})) + "," + Rule(source) + "," + Rule(destination) + "]");
    COnlineDataTree& tree = manager.GetDataTree();
    const OnlineNodePtr root = tree.GetRoot();
    const bool listed = manager.BrowseFolder(root, false, false, true) && manager.WaitForRequests();
    // Looked up before the result of the listing is tested; after a failed one the names are not
    // found, and the same condition catches that. A failure returns two null nodes, which the
    // callers assert on.
    const OnlineNodePtr src = tree.FindChildByName(root, u"Src");
    const OnlineNodePtr dest = tree.FindChildByName(root, u"Dest");
    if (!listed || !src || !dest || !manager.BrowseFolder(src, false, false, true) || !manager.WaitForRequests() ||
        !manager.BrowseFolder(dest, false, false, true) || !manager.WaitForRequests())
        return {};
    return {src, dest};
}

// The listing's size, width and height are the item's, shown before any picture arrives; a later
// listing brings the service's figures again, and what an upload learnt besides stays.
TEST_F(OnlineListingTest, ListedItemsKnowTheSizeAndDimensionsTheServiceGives)
{
    // The second listing of the same name, with all three figures changed and the developed flag
    // added, to tell a refreshed figure from a kept one.
    const std::string larger = "<folder-list></folder-list><asset-list><asset><name>a.jpg</name><filesize-bytes>5000"
                               "</filesize-bytes><width>4000</width><height>3000</height><developed>1</developed></asset></asset-list>";
    m_service->Script("[" + Rule(Listing({"Trips"}, {"a.jpg"})) + "," + Rule(larger) + "]");
    COnlineDataTree& tree = m_manager->GetDataTree();
    const OnlineNodePtr root = tree.GetRoot();
    ASSERT_TRUE(m_manager->BrowseFolder(root, true, false, true));
    ASSERT_TRUE(m_manager->WaitForRequests());
    const OnlineNodePtr picture = tree.FindChildByName(root, u"a.jpg");
    ASSERT_TRUE(picture);
    std::uint64_t size = 0;
    std::int32_t width = 0, height = 0;
    ASSERT_TRUE(picture->Entry->GetFileSize(size, 0));
    ASSERT_TRUE(picture->Entry->GetWidth(width, 0));
    ASSERT_TRUE(picture->Entry->GetHeight(height, 0));
    EXPECT_EQ(size, 1000u);
    EXPECT_EQ(width, 64);
    EXPECT_EQ(height, 48);
    // Folders have no figures.
    const OnlineNodePtr trips = tree.FindChildByName(root, u"Trips");
    ASSERT_TRUE(trips);
    // The listing gives width and height for files only, so a folder's entry answers false.
    EXPECT_FALSE(trips->Entry->GetWidth(width, 0));
    // The pointer is borrowed from the node's entry and used again after the second listing. That
    // needs the listing to update the node in place, which the check on the same node below
    // confirms.
    auto* online = dynamic_cast<COnlineEntry*>(picture->Entry.GetEntryOrNull());
    ASSERT_TRUE(online);
    OnlineEntryFigures uploaded = *online->GetKnownFigures();
    // Bit depth is not part of the listing. It stands for what an upload learnt, so 24 must still
    // be there after the refresh, while 1000 bytes become 5000 and 64 x 48 becomes 4000 x 3000.
    uploaded.bitDepth = 24;
    online->SetKnownFigures(uploaded);

    // The second flag asks for a new listing although the folder is already listed; the node found
    // afterwards must be the same object, not a replacement.
    ASSERT_TRUE(m_manager->BrowseFolder(root, true, true, true));
    ASSERT_TRUE(m_manager->WaitForRequests());
    ASSERT_EQ(tree.FindChildByName(root, u"a.jpg"), picture);
    const OnlineEntryFigures again = *online->GetKnownFigures();
    EXPECT_EQ(again.fileSize, 5000u);
    EXPECT_EQ(again.width, 4000);
    EXPECT_EQ(again.height, 3000);
    EXPECT_EQ(again.bitDepth, 24);
    EXPECT_TRUE(again.developed);
    EXPECT_FALSE(again.edited);
}

// One spelling of an online path: what the service's listing puts in the tree is what the request
// service, the address text, the saved transfer lists (also an older build's) and the sync list lead back to.
TEST_F(OnlineListingTest, APathMadeFromAListingIsFoundByEveryPartThatKeepsOne)
{
    m_service->Script("[" + Rule(Listing({"Trips"}, {})) + "," + Rule(Listing({}, {"a.jpg"})) + "]");
    COnlineDataTree& tree = m_manager->GetDataTree();
    const OnlineNodePtr root = tree.GetRoot();
    ASSERT_TRUE(m_manager->BrowseFolder(root, true, false, true));
    ASSERT_TRUE(m_manager->WaitForRequests());
    const OnlineNodePtr trips = tree.FindChildByName(root, u"Trips");
    ASSERT_TRUE(trips);
    ASSERT_TRUE(m_manager->BrowseFolder(trips, true, false, true));
    ASSERT_TRUE(m_manager->WaitForRequests());
    const OnlineNodePtr picture = tree.FindChildByName(trips, u"a.jpg");
    ASSERT_TRUE(picture);

    // The one form that each part below is measured against: the storage root, the account id u1,
    // then folder and file with forward slashes.
    const std::u16string path = picture->GetPath();
    EXPECT_EQ(m_manager->GetRootPath(), std::u16string(kOnlineStorageRoot) + u"/u1");
    EXPECT_EQ(path, std::u16string(kOnlineStorageRoot) + u"/u1/Trips/a.jpg");
    EXPECT_TRUE(IsOnlineStoragePath(path));
    // The service knows the path without the storage root and the account; stripping them and
    // adding them back must end at the same text.
    EXPECT_EQ(COnlineStorageAccessProtocol::ToServicePath(ServicePath(path), u"u1", false), CString(u"/Trips/a.jpg"));
    EXPECT_EQ(TreePath(COnlineStorageAccessProtocol::ToLocalPath(u"/Trips/a.jpg", u"u1")), path);

    // The address text keeps its own form and leads back to the node.
    const std::u16string name = m_manager->GetAccountDisplayName();
    std::u16string shown = path;
    // Both conversions change their argument in place and answer whether they could. The root
    // becomes two backslashes and the account's display name, and the slashes turn round; the way
    // back must end at the very same node.
    ASSERT_TRUE(ToDisplayPath(shown, m_manager->GetRootPath(), name));
    EXPECT_EQ(shown, u"\\\\" + name + u"\\Trips\\a.jpg");
    ASSERT_TRUE(ToInternalPath(shown, m_manager->GetRootPath(), name));
    EXPECT_EQ(tree.FindNodeByPath(shown), picture);

    // Saved transfer lists, and one an older build wrote with backslashes.
    TransferItemList saved(TransferItemList::kDownloads);
    TransferItem item;
    item.itemId = 1;
    item.state = TRANSFER_ITEM_STOPPED;
    item.sourcePath = ServicePath(path);
    item.destinationPath = u"/pics/a.jpg";
    saved.Add(item);
    item.itemId = 2;
    std::u16string old = path;
    // The same path with each slash turned into a backslash, saved as the second item. TreePath
    // must lead both spellings to one node, because FindNodeByPath is given only its result.
    std::replace(old.begin(), old.end(), u'/', u'\\');
    item.sourcePath = CString(old);
    saved.Add(item);
    const CString file = CString::FromUtf8((m_folder.path() / "paths.dat").string());
    ASSERT_TRUE(TransferQueueFile::Write(saved, file));
    TransferItemList back(TransferItemList::kDownloads);
    ASSERT_TRUE(TransferQueueFile::Read(back, file));
    const std::vector<TransferItem> items = back.Snapshot();
    ASSERT_EQ(items.size(), 2u);
    for (const TransferItem& read : items)
        EXPECT_EQ(tree.FindNodeByPath(TreePath(read.sourcePath)), picture) << read.itemId;

    // The sync list keeps the folder below the account's root; joined again it is the tree's.
    const std::u16string synced = ToSyncOnlinePath(trips->GetPath());
    EXPECT_EQ(synced, u"Trips");
    // The sync list stores Trips alone, without account or leading slash, so the slash is added
    // when the root is put in front.
    EXPECT_EQ(tree.FindNodeByPath(m_manager->GetRootPath() + u"/" + synced), trips);
}

TEST_F(OnlineListingTest, ListingsMergeInServiceOrderAndRefuseHostileNames)
{
    // The names .., a/b, . and the one with a backslash would lead out of the folder or split a
    // path, and the tree must not take them. The backslash is written four times: C++ makes two of
    // them, and JSON one.
    m_service->Script("[" + Rule(Listing({"Trips", "..", "a/b", "."}, {"b.jpg", "a.jpg", "..\\\\x.jpg", "c.jpg"})) + "]");
    const OnlineNodePtr root = m_manager->GetDataTree().GetRoot();
    ASSERT_TRUE(m_manager->BrowseFolder(root, true, false, true));
    ASSERT_TRUE(m_manager->WaitForRequests());
    EXPECT_EQ(ChildNames(root), (std::vector<std::u16string>{u"Trips", u"b.jpg", u"a.jpg", u"c.jpg"}));
    EXPECT_EQ(m_manager->GetCurrentFolder(), root);
    // State 2 means listed, for subfolders and files separately; later tests put both back to 0 to
    // have a folder listed again.
    EXPECT_EQ(root->SubfolderState, 2);
    EXPECT_EQ(root->FileState, 2);
    const std::vector<std::int32_t> codes = m_codes.Codes();
    ASSERT_GE(codes.size(), 2u);
    EXPECT_EQ(codes[0], OCP_CURRENTFOLDERCHANGED);
    EXPECT_EQ(codes[1], OCP_CHILDRENADDED);
    // The first name of the listing gets id 10; the refused names after it used up 11 to 13 in the
    // helper.
    EXPECT_EQ(m_manager->GetDataTree().FindChildByName(root, u"Trips")->GetFolderId(), 10);

    // A second listing lacks b.jpg, c.jpg and Trips: b.jpg was made by a transfer, Trips is held by an
    // operation; only c.jpg goes.
    m_manager->GetDataTree().FindChildByName(root, u"b.jpg")->Uploaded = 1;
    m_manager->GetDataTree().FindChildByName(root, u"Trips")->BusyKind = 3;
    // The vanished item's picture goes with it.
    const std::u16string gonePath = m_manager->GetDataTree().FindChildByName(root, u"c.jpg")->GetPath();
    // A picture is stored by path, so it has to be removed with its item; otherwise a later file
    // of that name would be shown with it.
    m_manager->GetThumbnailStore().Store(gonePath, QImage(4, 4, QImage::Format_RGB32));
    m_service->Script("[" + Rule(Listing({}, {"a.jpg", "d.jpg"})) + "]");
    ASSERT_TRUE(m_manager->BrowseFolder(root, true, true, true));
    ASSERT_TRUE(m_manager->WaitForRequests());
    EXPECT_EQ(ChildNames(root), (std::vector<std::u16string>{u"Trips", u"b.jpg", u"a.jpg", u"d.jpg"}));
    EXPECT_FALSE(m_manager->GetThumbnailStore().Has(gonePath));
    const std::vector<std::int32_t> after = m_codes.Codes();
    // Only the codes after those of the first listing are searched, by starting at the earlier
    // count.
    EXPECT_NE(std::find(after.begin() + static_cast<long>(codes.size()), after.end(), OCP_CHILDRENREMOVED), after.end());
}

TEST_F(OnlineListingTest, OpeningThreeLevelsBelowTheKnownFolderListsThemOneAfterTheOther)
{
    // One rule per level: the answers for the root, L1 and L2 each name the next folder, and L3
    // holds the file. They are used in this order, so a level asked for too early would get the
    // wrong listing.
    m_service->Script("[" + Rule(Listing({"L1"}, {})) + "," + Rule(Listing({"L2"}, {})) + "," +
                      Rule(Listing({"L3"}, {})) + "," + Rule(Listing({}, {"x.jpg"})) + "]");
    const OnlineNodePtr root = m_manager->GetDataTree().GetRoot();
    ASSERT_TRUE(m_manager->BrowseFolder(root, false, false, true));
    ASSERT_TRUE(m_manager->WaitForRequests());
    const int before = Requests("GetAssetsAndSubFolders");
    const std::u16string path = root->GetPath() + u"/L1/L2/L3";
    ASSERT_TRUE(m_manager->OpenFolderByPath(path, true, false));
    ASSERT_TRUE(m_manager->WaitForRequests());
    // The root is already known, so only L1, L2 and L3 are asked for; a fourth request would mean
    // that it was listed again.
    EXPECT_EQ(Requests("GetAssetsAndSubFolders") - before, 3);
    const OnlineNodePtr deepest = m_manager->GetCurrentFolder();
    ASSERT_TRUE(deepest);
    EXPECT_EQ(deepest->GetPath(), path);
    EXPECT_EQ(ChildNames(deepest), (std::vector<std::u16string>{u"x.jpg"}));

    // A failed listing puts the states back and says so with code 58.
    m_service->Script(R"([{"kind": "GetAssetsAndSubFolders", "status": "HTTP/1.1 500 Broken"}])");
    const OnlineNodePtr l1 = m_manager->GetDataTree().FindChildByName(root, u"L1");
    // Lists a folder that was listed before, and the service answers with an error. The state must
    // fall to 0, so that the folder is not taken as listed.
    ASSERT_TRUE(m_manager->BrowseFolder(l1, false, true, true));
    ASSERT_TRUE(m_manager->WaitForRequests());
    EXPECT_EQ(l1->SubfolderState, 0);
    const std::vector<std::int32_t> codes = m_codes.Codes();
    EXPECT_NE(std::find(codes.begin(), codes.end(), OCP_REQUESTFAILED), codes.end());
}

TEST_F(OnlineListingTest, ALevelListedSlowlyIsWaitedForBehindTheProgressDialog)
{
    m_service->Script("[" + Rule(Listing({"L1"}, {})) + "]");
    const OnlineNodePtr root = m_manager->GetDataTree().GetRoot();
    ASSERT_TRUE(m_manager->BrowseFolder(root, false, false, true));
    ASSERT_TRUE(m_manager->WaitForRequests());
    // L1's listing is held by the service until the progress dialog is up.
    m_service->Script("[" + HeldListing(Listing({"L2"}, {})) + ", " + Rule(Listing({}, {"x.jpg"})) + "]");
    std::vector<UINT> shown;
    WaitBehindProgress(shown, false);
    const std::u16string path = root->GetPath() + u"/L1/L2";
    // L1's listing is held and L2's is not. OpenPath has to find L2 as a child of L1, so it cannot
    // answer before the first one is let go.
    const OnlineNodePtr found = m_manager->OpenPath(path, false, true);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->GetPath(), path);
    EXPECT_EQ(shown, std::vector<UINT>{21764});
    // The path is found as soon as L2 is a node; L2's own listing may still be on its way and is
    // waited for before the test ends.
    ASSERT_TRUE(m_manager->WaitForRequests());
}

TEST_F(OnlineListingTest, RemoteOperationsShowAtOnceAndUndoARefusal)
{
    m_service->Script("[" + Rule(Listing({"F1", "F2", "Trip"}, {"photo.jpg", "b.jpg", "c.jpg", "d.jpg"})) + "]");
    const OnlineNodePtr root = m_manager->GetDataTree().GetRoot();
    ASSERT_TRUE(m_manager->BrowseFolder(root, true, false, true));
    ASSERT_TRUE(m_manager->WaitForRequests());
    // Looks the name up at the moment of the call, so that after a rename or delete the result
    // follows the tree.
    auto child = [&](const char16_t* name) { return m_manager->GetDataTree().FindChildByName(root, name); };
    // The counter falls to 0 when the replies to the remote operations have been handled; until
    // then names and busy marks may still change.
    auto idle = [&] { return m_manager->GetContext()->operationsOutstanding.load() == 0; };
    auto failures = [&] {
        int count = 0;
        for (std::int32_t code : m_codes.Codes())
            count += code == OCP_REQUESTFAILED;
        return count;
    };

    // Each row starts from what the rows before left: photo.jpg keeps its name through three
    // refusals and is renamed by the fourth row. A refusal by the manager itself starts nothing
    // and counts no failure; a refusal by the service starts, shows and is undone with one failure
    // code.
    struct RenameCase {
        const char* name;
        const char16_t* from;
        const char16_t* to;
        const char* script; // the service's answer; null: the default success
        bool started;
        const char16_t* finalName;
        int newFailures;
    } const renames[] = {
        {"case twin", u"photo.jpg", u"Photo.jpg", nullptr, false, u"photo.jpg", 0},
        {"taken", u"photo.jpg", u"b.jpg", nullptr, false, u"photo.jpg", 0},
        {"hostile", u"photo.jpg", u"../x.jpg", nullptr, false, u"photo.jpg", 0},
        {"accepted", u"photo.jpg", u"beach.jpg", nullptr, true, u"beach.jpg", 0},
        {"refused folder", u"Trip", u"Trip 2", R"([{"kind": "RenameOnlineFolder", "results": "<folder><action-result>0</action-result></folder>"}])", true, u"Trip", 1},
    };
    for (const RenameCase& c : renames) {
        SCOPED_TRACE(c.name);
        if (c.script)
            m_service->Script(c.script);
        const int before = failures();
        const OnlineNodePtr node = child(c.from);
        ASSERT_TRUE(node);
        // The listing's thumbnails announce themselves after the counters drop: count only once
        // every reply has been handled.
        ASSERT_TRUE(m_manager->GetContext()->WaitForCallbacks(10000));
        const std::size_t codesBefore = m_codes.Codes().size();
        // The call answers whether the rename was started, not whether the service agreed: the
        // refused folder also gives true and gets its old name back later.
        EXPECT_EQ(m_manager->RenameItem(node, c.to), c.started);
        // Shown at once: the rename notice went out before the call returned.
        EXPECT_EQ(m_codes.Codes().size() > codesBefore, c.started);
        ASSERT_TRUE(orquil::test::WaitUntil(idle));
        EXPECT_EQ(node->GetName(), std::u16string(c.finalName));
        EXPECT_EQ(node->BusyKind, 0);
        EXPECT_EQ(failures() - before, c.newFailures);
    }

    // Two folders and three files of one folder: one request each.
    m_service->Script("[]");
    const int folderRequests = Requests("DeleteMultiOnlineFolders");
    const int fileRequests = Requests("DeleteMultiOnlineAssets");
    // The selection mixes folders and files on purpose. Requests are grouped by kind, so two
    // folders and three files make one request of each kind instead of five in all.
    ASSERT_TRUE(m_manager->DeleteItems({child(u"F1"), child(u"b.jpg"), child(u"F2"), child(u"c.jpg"), child(u"beach.jpg")}));
    EXPECT_EQ(ChildNames(root), (std::vector<std::u16string>{u"Trip", u"d.jpg"})); // gone at once
    ASSERT_TRUE(orquil::test::WaitUntil(idle));
    EXPECT_EQ(Requests("DeleteMultiOnlineFolders") - folderRequests, 1);
    EXPECT_EQ(Requests("DeleteMultiOnlineAssets") - fileRequests, 1);
    EXPECT_EQ(root->BusyKind, 0);
    EXPECT_EQ(root->FileState, 2);

    // An item the service kept fails the request: the folder is listed again when next shown.
    m_service->Script(R"([{"kind": "DeleteMultiOnlineAssets", "results": "<asset-list><asset><assetpath>x</assetpath><action-result>0</action-result></asset></asset-list>"}])");
    const int before = failures();
    ASSERT_TRUE(m_manager->DeleteItems({child(u"d.jpg")}));
    ASSERT_TRUE(orquil::test::WaitUntil(idle));
    EXPECT_EQ(failures() - before, 1);
    // The request failed after the item had been asked to go, so the tree can no longer be trusted
    // to match the service. State 0 has the files listed again, which brings back what was kept.
    EXPECT_EQ(root->FileState, 0);

    // A new folder takes the service's id; a name already there (case aside) is refused.
    m_service->Script("[]");
    // Trip is there, so trip is refused, and an empty name is refused too; neither starts a
    // request.
    EXPECT_FALSE(m_manager->CreateFolder(u"trip", root));
    EXPECT_FALSE(m_manager->CreateFolder(u"", root));
    ASSERT_TRUE(m_manager->CreateFolder(u"New", root));
    const OnlineNodePtr created = child(u"New");
    ASSERT_TRUE(created);
    ASSERT_TRUE(orquil::test::WaitUntil(idle));
    // 77 is the id in the fake service's default answer; the node exists before the answer and
    // gets the id from it.
    EXPECT_EQ(created->GetFolderId(), 77);
    // Folder names are compared without case, and a file's name does not count as a folder.
    EXPECT_TRUE(m_manager->HasChildFolderNamed(root, u"NEW"));
    EXPECT_FALSE(m_manager->HasChildFolderNamed(root, u"d.jpg"));
}

TEST_F(OnlineListingTest, ADeleteOfAnItemStillBusyIsRefusedWithAMessage)
{
    m_service->Script("[" + Rule(Listing({"F1"}, {"photo.jpg", "b.jpg"})) + "]");
    const OnlineNodePtr root = m_manager->GetDataTree().GetRoot();
    ASSERT_TRUE(m_manager->BrowseFolder(root, true, false, true));
    ASSERT_TRUE(m_manager->WaitForRequests());
    const OnlineNodePtr busy = m_manager->GetDataTree().FindChildByName(root, u"b.jpg");
    ASSERT_TRUE(busy);
    busy->BusyKind = 1; // a rename still travelling
    orquil::window::CScriptedPromptService prompts;
    orquil::window::CScopedPromptService scope{&prompts};
    // The refusal must come with an error box. The scripted prompt service takes the question in
    // place of a window, so the test can count it and read its icon; the scope object puts it in
    // force for the rest of the test.
    EXPECT_FALSE(m_manager->DeleteItems({busy}));
    ASSERT_EQ(prompts.Questions().size(), 1u) << "the refusal is told, not silent";
    EXPECT_EQ(prompts.Questions()[0].type & MB_ICONMASK, static_cast<UINT>(MB_ICONERROR));
    EXPECT_TRUE(m_manager->GetDataTree().FindChildByName(root, u"b.jpg")) << "nothing was deleted";
    busy->BusyKind = 0;
}

// A listing still on its way is waited for behind the progress dialog, never by holding the window
// for up to a minute; a Cancel there changes nothing.
TEST_F(OnlineListingTest, RemoteOperationsWaitForAListingBehindTheProgressDialog)
{
    const OnlineNodePtr root = ListRoot("[" + Rule(Listing({"F1", "F2"}, {"photo.jpg"})) + "]");
    auto child = [&](const char16_t* name) { return m_manager->GetDataTree().FindChildByName(root, name); };
    const OnlineNodePtr listed = child(u"F1");
    ASSERT_TRUE(listed);
    orquil::window::CScriptedPromptService prompts;
    orquil::window::CScopedPromptService scope{&prompts};

    // The operation is a function so that each row looks up its node when it runs, after the
    // earlier rows. The row that really renames photo.jpg comes last, since the first row needs
    // that name.
    struct Case {
        const char* name;
        bool cancel;
        std::function<bool()> operation;
        bool started;
        const char16_t* present; // a child there afterwards
        const char16_t* absent;  // a child not there afterwards
    } const cases[] = {
        {"rename cancelled", true, [&] { return m_manager->RenameItem(child(u"photo.jpg"), u"beach.jpg"); }, false,
         u"photo.jpg", u"beach.jpg"},
        {"new folder cancelled", true, [&] { return m_manager->CreateFolder(u"New", root); }, false, u"F2", u"New"},
        {"sharing cancelled", true, [&] { return m_manager->COnlineFileOperations::SetFolderPublic(child(u"F2"), true); }, false, u"F2", nullptr},
        {"delete cancelled", true, [&] { return m_manager->DeleteItems({child(u"F2")}); }, false, u"F2", nullptr},
        {"rename waited for", false, [&] { return m_manager->RenameItem(child(u"photo.jpg"), u"beach.jpg"); }, true,
         u"beach.jpg", u"photo.jpg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Puts the service back to holding answers, which the previous row released.
        m_service->Rehold();
        m_service->Script("[" + HeldListing(Listing({}, {})) + "]");
        // With both states at 0 the folder counts as not listed, so the next BrowseFolder really
        // sends a request, and that request is the one the operation must wait for.
        listed->SubfolderState = 0;
        listed->FileState = 0;
        // F1 is not among the items the operations touch; an outstanding listing of another folder
        // is enough to make them wait.
        ASSERT_TRUE(m_manager->BrowseFolder(listed, false, false, true));
        std::vector<UINT> shown;
        WaitBehindProgress(shown, c.cancel);
        EXPECT_EQ(c.operation(), c.started);
        EXPECT_EQ(shown, std::vector<UINT>{21764});
        // After a Cancel the listing is still held. It is released here, since WaitForRequests
        // waits for it.
        if (c.cancel)
            m_service->Release();
        ASSERT_TRUE(m_manager->WaitForRequests());
        ASSERT_TRUE(orquil::test::WaitUntil([&] { return m_manager->GetContext()->operationsOutstanding.load() == 0; }));
        EXPECT_TRUE(child(c.present));
        if (c.absent)
            EXPECT_FALSE(child(c.absent));
    }
    EXPECT_EQ(child(u"F2")->IsPublic, 0);
    // The five rows share one prompt service, so the count is for all of them.
    ASSERT_EQ(prompts.Questions().size(), 1u) << "only the delete tells why nothing was done";
}

TEST_F(OnlineListingTest, AnUploadIntoAFolderStillBeingMadeIsRefusedWithAMessage)
{
    m_service->Script("[" + Rule(Listing({"New"}, {})) + "]");
    const OnlineNodePtr root = m_manager->GetDataTree().GetRoot();
    ASSERT_TRUE(m_manager->BrowseFolder(root, true, false, true));
    ASSERT_TRUE(m_manager->WaitForRequests());
    const OnlineNodePtr folder = m_manager->GetDataTree().FindChildByName(root, u"New");
    ASSERT_TRUE(folder);
    folder->BusyKind = 3; // its creation still travelling
    ScopedTempDir local;
    // A real picture, so that the refusal can only come from the busy folder and not from the
    // file.
    ASSERT_TRUE(orquil::test::WriteTestJpeg(local.path() / "a.jpg", 64, 48));
    orquil::window::CScriptedPromptService prompts;
    orquil::window::CScopedPromptService scope{&prompts};
    EXPECT_EQ(m_manager->StartUploads({CString::FromUtf8((local.path() / "a.jpg").string()).Str()}, folder, 1), 0);
    ASSERT_EQ(prompts.Questions().size(), 1u) << "the refusal is told, not silent";
    EXPECT_EQ(prompts.Questions()[0].type & MB_ICONMASK, static_cast<UINT>(MB_ICONERROR));
    // The list is only counted, so the ids go into a temporary that lives to the end of the
    // expression.
    EXPECT_EQ(m_manager->GetUploadList().GetAllIds(*std::make_unique<std::vector<std::int32_t>>()), 0);
    folder->BusyKind = 0;
}

TEST_F(OnlineListingTest, DeletedItemsAreReportedToTheDataManagerAndRefusedOnesAreNot)
{
    // Notes each path reported as deleted, in order. The context is given only its address, so the
    // test takes it out again before the recorder goes out of scope.
    struct RecordingReports : IOnlineEntryReports {
        void OnEntryDeleted(const DirEntryRefCountPtr& entry) override { paths.push_back(entry->GetPath()); }
        std::vector<std::u16string> paths;
    } reports;
    m_manager->GetContext()->entryReports = &reports;
    m_service->Script("[" + Rule(Listing({"F1"}, {"photo.jpg", "b.jpg"})) + "]");
    const OnlineNodePtr root = m_manager->GetDataTree().GetRoot();
    ASSERT_TRUE(m_manager->BrowseFolder(root, true, false, true));
    ASSERT_TRUE(m_manager->WaitForRequests());
    auto child = [&](const char16_t* name) { return m_manager->GetDataTree().FindChildByName(root, name); };
    const OnlineNodePtr folder = child(u"F1");
    const OnlineNodePtr file = child(u"b.jpg");
    const OnlineNodePtr kept = child(u"photo.jpg");
    ASSERT_TRUE(folder && file && kept);

    // A refused delete changes nothing, so nothing is reported.
    kept->BusyKind = 1;
    orquil::window::CScriptedPromptService prompts;
    orquil::window::CScopedPromptService scope{&prompts};
    EXPECT_FALSE(m_manager->DeleteItems({kept}));
    EXPECT_TRUE(reports.paths.empty());
    kept->BusyKind = 0;

    m_service->Script("[]");
    // The paths are taken before the delete, while the nodes are still in the tree.
    const std::vector<std::u16string> expected{folder->GetPath(), file->GetPath()};
    ASSERT_TRUE(m_manager->DeleteItems({folder, file}));
    // Checked before the wait for the service: the report goes out when the items leave the tree,
    // not when the answer comes.
    EXPECT_EQ(reports.paths, expected);
    ASSERT_TRUE(orquil::test::WaitUntil([&] { return m_manager->GetContext()->operationsOutstanding.load() == 0; }));
    m_manager->GetContext()->entryReports = nullptr;
}

TEST_F(OnlineListingTest, FoldersGoPublicOrPrivateAtOnceAndARefusalPutsTheFlagBack)
{
    // Access 1 makes the folder public in the tree, against the 0 that the Folder helper writes.
    const std::string shared = "<folder><folder-id>30</folder-id><name>Shared</name><time-modified>20120102000000"
                               "</time-modified><folder-access>1</folder-access></folder>";
    m_service->Script("[" + Rule("<folder-list>" + shared + Folder("Trip", 31) + "</folder-list><asset-list></asset-list>") + "]");
    const OnlineNodePtr root = m_manager->GetDataTree().GetRoot();
    ASSERT_TRUE(m_manager->BrowseFolder(root, true, false, true));
    ASSERT_TRUE(m_manager->WaitForRequests());
    auto idle = [&] { return m_manager->GetContext()->operationsOutstanding.load() == 0; };
    auto failures = [&] {
        int count = 0;
        for (std::int32_t code : m_codes.Codes())
            count += code == OCP_REQUESTFAILED;
        return count;
    };
    const OnlineNodePtr sharedNode = m_manager->GetDataTree().FindChildByName(root, u"Shared");
    const OnlineNodePtr trip = m_manager->GetDataTree().FindChildByName(root, u"Trip");
    ASSERT_TRUE(sharedNode && trip);
    EXPECT_EQ(sharedNode->IsPublic, 1);
    EXPECT_EQ(trip->IsPublic, 0);

    // The rows build on each other: Trip is private at first, is made public by the second row,
    // and the third tries to make it private again. Asking for what is already so sends no request
    // and still answers true.
    struct Case {
        const char* name;
        const char16_t* folder;
        bool makePublic;
        const char* script; // null: the service agrees at once
        int requests;
        std::int32_t shownAtOnce, afterReply;
        int newFailures;
    } const cases[] = {
        {"already public", u"Shared", true, nullptr, 0, 1, 1, 0},
        {"made public", u"Trip", true, nullptr, 1, 1, 1, 0},
        {"refused", u"Trip", false,
         R"([{"kind": "SetFolderPublic", "hold": true, "results": "<folder><folderpath>x</folderpath><action-result>0</action-result></folder>"}])",
         1, 0, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty script takes the previous row's rules away, so the service gives its default
        // answer.
        m_service->Script(c.script ? c.script : "[]");
        const int requests = Requests("SetFolderPublic");
        const int before = failures();
        const OnlineNodePtr node = m_manager->GetDataTree().FindChildByName(root, c.folder);
        EXPECT_TRUE(m_manager->COnlineFileOperations::SetFolderPublic(node, c.makePublic));
        // Read before a refusal can have come: in the last row the service holds the answer, so 0
        // is seen here and 1, the old value, after the release.
        EXPECT_EQ(node->IsPublic, c.shownAtOnce);
        if (c.script) // the refusal was held until the change had shown
            m_service->Release();
        ASSERT_TRUE(orquil::test::WaitUntil(idle));
        EXPECT_EQ(Requests("SetFolderPublic") - requests, c.requests);
        EXPECT_EQ(node->IsPublic, c.afterReply);
        EXPECT_EQ(node->BusyKind, 0);
        EXPECT_EQ(failures() - before, c.newFailures);
    }
}

// An upload dates its file by the modified time the catalogue records, read as local time; the
// write time the disk last gave stands in for it when that is at most a second earlier, or later (a
// change of summer time moves the local reading by an hour). Online items have no disk of their own.
TEST(OnlineUploadFileTime, TheRecordedLocalTimeInUtcOrTheDisksOwnStamp)
{
    // The zone is fixed for the test, because the local reading of a time depends on it. In
    // January it is one hour ahead of UTC.
    orquil::test::ScopedTimeZone zone("CET-1CEST,M3.5.0,M10.5.0/3");
    using orquil::time::kTicksPerSecond;
    // 2024-01-15 12:00:00 UTC, 13:00 in the zone.
    const std::uint64_t noon = 133'498'512'000'000'000ull;
    const auto at = [](std::uint64_t ticks) { return orquil::time::FromTicks(ticks); };
    // The shift is the recorded time minus the disk's, so the rule reads: a disk stamp up to one
    // second below the record, or anywhere above it, is used. Half a second gives the disk's noon,
    // two seconds the record's noon + 2 s, and an hour earlier the disk's noon again.
    struct Case {
        const char* what;
        bool disk;
        std::int64_t recordShift; // the recorded local time against the disk's, in ticks
        std::int32_t kind;
        std::uint64_t expected;
    };
    const std::int64_t second = kTicksPerSecond;
    const Case cases[] = {
        {"both agree", true, 0, kEntryOrdinary, noon},
        {"the record half a second later", true, second / 2, kEntryOrdinary, noon},
        {"the record two seconds later", true, 2 * second, kEntryOrdinary, noon + 2 * second},
        {"the record an hour earlier", true, -3600 * second, kEntryOrdinary, noon},
        {"no disk stamp", false, 0, kEntryOrdinary, noon},
        {"an online item", true, -3600 * second, kEntryOnline, noon - 3600 * second},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A catalogued picture, scanned: its record's dates count as they stand.
        AssetRecord record;
        record.NAME = u"a.jpg";
        record.PATH = u"/pictures/a.jpg";
        record.LMTSCNCMPL = at(noon);
        record.MarkLoaded(kFieldFtModified | kFieldLmtScnCmpl);
        auto asset = std::make_shared<CAsset>(record, DirEntryRefCountPtr(), DirEntryRefCountPtr(), nullptr, false);
        // Without this block the asset has no write time from the disk, and only the record can
        // give the date.
        if (c.disk) {
            WIN32_FIND_DATAW found{};
            found.ftLastWriteTime = at(noon);
            found.ftCreationTime = at(noon);
            found.ftLastAccessTime = at(noon);
            // Six characters, the five of a.jpg and the terminating null.
            std::copy_n(u"a.jpg", 6, found.cFileName);
            asset->ReadFindData(found);
        }
        // Local time is UTC plus 3600 seconds here, so with no shift the record converts back to
        // exactly noon in UTC.
        const FILETIME local = at(noon + 3600 * second + c.recordShift); // CET in January: one hour on
        ASSERT_TRUE(asset->SetModifiedTime(local, kUpdateRecordOnly));
        // The kind decides as well: an entry of the online kind takes the recorded time even
        // though the asset has a disk stamp an hour later.
        DirEntryRefCountPtr entry = MakeDirEntry(asset, DirEntryRefCountPtr(), nullptr, c.kind);
        FILETIME time{};
        ASSERT_TRUE(GetUploadFileTime(entry.GetEntry(), time));
        EXPECT_EQ(orquil::time::ToTicks(time), c.expected);
    }
}

namespace {

// The program's side of the local files: plain entries and one flat colour per file as its thumbnail.
class LocalFilesStandIn : public IUploadLocalFiles {
public:
    DirEntryRefCountPtr GetLocalEntry(const std::u16string& path) override
    {
        // With an error code passed in, a path that does not exist counts as a file instead of
        // throwing.
        std::error_code error;
        const bool folder = std::filesystem::is_directory(std::filesystem::path(CString(path).ToUtf8()), error);
        std::lock_guard guard(lock);
        // Each path asked for is noted, so that a test can tell which files the walk looked at.
        entries.push_back(path);
        return MakeDirEntry(std::make_shared<CAsset>(path, DirEntryRefCountPtr(), DirEntryRefCountPtr(), nullptr, folder, false),
                            DirEntryRefCountPtr(), nullptr);
    }
    bool GetLocalThumbnail(const DirEntryRefCountPtr& entry, QSize box, QImage& out, bool decode) override
    {
        const std::u16string path = entry->GetPath();
        std::lock_guard guard(lock);
        // Without decode only a picture already in memory may be given, here a green one in the
        // size of the box; with decode it is a red one of 40 x 30 whatever the box. Colour and
        // size tell the test which way a picture came.
        if (!decode) {
            ++painted;
            if (!inMemory)
                return false; // nothing in memory: the views wait for the package step
            out = QImage(box.width(), box.height(), QImage::Format_RGB32);
            out.fill(QColor(10, 200, 30));
            return true;
        }
        // Only requests that may decode are noted, and a PNG is noted before it is refused.
        asked.push_back({path, box});
        if (!path.ends_with(u".jpg"))
            return false; // the PNG has no thumbnail yet
        out = QImage(40, 30, QImage::Format_RGB32);
        out.fill(QColor(200, 10, 30));
        return true;
    }

    // Guards the lists and counters below, which calls from other threads and the test may touch
    // at the same time.
    std::mutex lock;
    std::vector<std::u16string> entries;
    std::vector<std::pair<std::u16string, QSize>> asked;
    bool inMemory = false;
    int painted = 0;
};

} // namespace

TEST_F(OnlineListingTest, ADroppedFolderBecomesOneJobPerPhoto)
{
    LocalFilesStandIn localFiles;
    m_manager->SetUploadLocalFiles(&localFiles);
    m_service->Script("[" + Rule(Listing({}, {})) + "]");
    const OnlineNodePtr root = m_manager->GetDataTree().GetRoot();
    ASSERT_TRUE(m_manager->BrowseFolder(root, true, false, true));
    ASSERT_TRUE(m_manager->WaitForRequests());
    m_service->Script("[]");

    ScopedTempDir local;
    const std::filesystem::path trip = local.path() / "Trip";
    // Trip holds two pictures, a sound, a hidden file and an empty folder, and only the pictures
    // may become jobs. The second folder holds nothing that can go.
    std::filesystem::create_directories(trip / "Empty");
    ASSERT_TRUE(orquil::test::WriteTestJpeg(trip / "a.jpg", 400, 300));
    ASSERT_TRUE(WritePng(trip / "b.png", 64, 48));
    orquil::test::WriteFile(trip / "song.mp3", "mp3");
    orquil::test::WriteFile(trip / ".hidden.jpg", "h");
    const std::filesystem::path empty = local.path() / "Nothing";
    std::filesystem::create_directories(empty);
    orquil::test::WriteFile(empty / "only.wav", "wav");

    // Two folders at once, with upload type 5. The result is not 0 because jobs were started; the
    // folder with nothing to send does not change that.
    const int result = m_manager->StartUploads(
        {CString::FromUtf8(trip.string()).Str(), CString::FromUtf8(empty.string()).Str()}, root, 5);
    ASSERT_NE(result, 0);
    const OnlineNodePtr folder = m_manager->GetDataTree().FindChildByName(root, u"Trip");
    ASSERT_TRUE(folder);
    // The items show at once, under the names the service will keep, each with its local file.
    EXPECT_EQ(ChildNames(folder), (std::vector<std::u16string>{u"a.jpg", u"b.png.jpg"}));
    ASSERT_TRUE(folder->LocalEntry);
    EXPECT_EQ(folder->LocalEntry->GetPath(), CString::FromUtf8(trip.string()).Str());
    EXPECT_TRUE(folder->LocalEntry->IsFolder(0));
    std::vector<TransferItem> items = m_manager->GetUploadList().Snapshot();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].uploadType, 5);

    // The items are read again after the wait, since the snapshot above is a copy with the states
    // from before the transfers ended.
    ASSERT_TRUE(orquil::test::WaitUntil([&] { return m_manager->GetContext()->operationsOutstanding.load() == 0; }));
    items = m_manager->GetUploadList().Snapshot();
    for (const TransferItem& item : items) {
        EXPECT_EQ(item.state, TRANSFER_ITEM_DONE) << item.destinationPath.ToUtf8();
        // The item keeps what its package held: both pictures fit the box as they are.
        const bool png = item.destinationPath.ToUtf8().ends_with("b.png.jpg");
        EXPECT_EQ(item.packageMade, 1);
        // The PNG goes up as a JPEG named b.png.jpg, so the destination tells the two items apart,
        // and each keeps the width and height it was written with.
        EXPECT_EQ(item.packageWidth, png ? 64 : 400);
        EXPECT_EQ(item.packageHeight, png ? 48 : 300);
        EXPECT_GT(item.packageSize, 0);
        EXPECT_EQ(item.size, item.packageSize);
        // The item's online entry knows the original's size and the package's picture.
        const std::u16string name = png ? u"b.png.jpg" : u"a.jpg";
        const OnlineNodePtr node = m_manager->GetDataTree().FindChildByName(folder, name);
        ASSERT_TRUE(node);
        std::uint64_t size = 0;
        std::int32_t width = 0, height = 0;
        ASSERT_TRUE(node->Entry->GetFileSize(size, 0));
        if (!png) // a JPEG that fits the box is its own original; the PNG's is the JPEG made of it
            EXPECT_EQ(size, std::filesystem::file_size(trip / "a.jpg"));
        // The entry's size is that of the original, while the item's size is that of the package;
        // for the JPEG the original is the file itself.
        EXPECT_EQ(size, static_cast<std::uint64_t>(item.originalSize));
        ASSERT_TRUE(node->Entry->GetWidth(width, 0));
        ASSERT_TRUE(node->Entry->GetHeight(height, 0));
        EXPECT_EQ(width, item.packageWidth);
        EXPECT_EQ(height, item.packageHeight);
        const auto* online = dynamic_cast<COnlineEntry*>(node->Entry.GetEntryOrNull());
        ASSERT_NE(online, nullptr);
        EXPECT_EQ(online->GetKnownFigures()->fileType, kOnlineFileTypeJpg);
        // The local file's picture went to the online item (the PNG had none); the local entry has served.
        EXPECT_FALSE(node->LocalEntry);
        QImage picture;
        EXPECT_EQ(m_manager->GetThumbnailStore().GetFittedThumbnail(node->Entry, QSize(), picture, false), !png);
        if (!png) {
            EXPECT_EQ(picture.size(), QSize(40, 30));
            EXPECT_EQ(picture.pixelColor(5, 5), QColor(200, 10, 30));
        }
    }
    {
        // Entries for every walked item; thumbnails asked of the two files only, at 320 x 320.
        std::lock_guard guard(localFiles.lock);
        const auto walked = [&](const std::filesystem::path& path) {
            return std::count(localFiles.entries.begin(), localFiles.entries.end(), CString::FromUtf8(path.string()).Str());
        };
        EXPECT_EQ(walked(trip), 1);
        EXPECT_EQ(walked(trip / "a.jpg"), 1);
        EXPECT_EQ(walked(trip / "b.png"), 1);
        // The sound is passed over by the walk before an entry is made for it.
        EXPECT_EQ(walked(trip / "song.mp3"), 0);
        ASSERT_EQ(localFiles.asked.size(), 2u);
        for (const auto& [path, box] : localFiles.asked) {
            EXPECT_TRUE(path.ends_with(u"a.jpg") || path.ends_with(u"b.png")) << CString(path).ToUtf8();
            EXPECT_EQ(box, QSize(320, 320));
        }
        localFiles.inMemory = true;
        localFiles.painted = 0;
    }
    // The views draw a local entry from the picture in memory, never an online one from it.
    ASSERT_TRUE(folder->LocalEntry);
    QImage drawn;
    ASSERT_TRUE(m_manager->GetThumbnailStore().GetFittedThumbnail(folder->LocalEntry, QSize(64, 48), drawn, false));
    EXPECT_EQ(drawn.pixelColor(1, 1), QColor(10, 200, 30));
    const OnlineNodePtr png = m_manager->GetDataTree().FindChildByName(folder, u"b.png.jpg");
    ASSERT_TRUE(png);
    EXPECT_FALSE(m_manager->GetThumbnailStore().GetFittedThumbnail(png->Entry, QSize(64, 48), drawn, false));
    {
        std::lock_guard guard(localFiles.lock);
        // One for the folder's local entry; the online entry of the PNG was refused without the
        // local files being asked.
        EXPECT_EQ(localFiles.painted, 1);
    }
    EXPECT_EQ(folder->BusyKind, 0);
    EXPECT_EQ(m_manager->GetDataTree().FindChildByName(folder, u"a.jpg")->Uploaded, 0);
    EXPECT_EQ(Requests("CreateUpload"), 2);
    // What went is the package: a picture that fits the box goes in it unchanged.
    const QJsonObject sent = m_service->Upload("/Trip/a.jpg");
    const std::filesystem::path zip = local.path() / "sent.zip";
    orquil::test::WriteFile(zip, QByteArray::fromBase64(sent["base64"].toString().toLatin1()).toStdString());
    const std::filesystem::path unpacked = local.path() / "sent";
    // The bytes the service received are unpacked, so that the picture in them can be compared
    // byte for byte with the file on disk, which shows that it was not encoded again.
    ASSERT_TRUE(ExtractPackage(CString::FromUtf8(zip.string()).Str(), CString::FromUtf8(local.path().string()).Str(),
                               CString::FromUtf8(unpacked.string()).Str()));
    EXPECT_EQ(orquil::test::ReadFile(unpacked / "orig.bin"), orquil::test::ReadFile(trip / "a.jpg"));
    EXPECT_TRUE(std::filesystem::exists(unpacked / "manifest.xml"));
    // Each package went once it was sent.
    EXPECT_TRUE(std::filesystem::is_empty(m_folder.path() / "UploadCache"));
    // The folder with nothing to send is made online, empty.
    EXPECT_EQ(Requests("CreateOnlineFolder"), 1);
    // The one folder request counted above is for this folder. Trip came into being without one,
    // and its empty subfolder was not made at all.
    EXPECT_TRUE(m_manager->GetDataTree().FindChildByName(root, u"Nothing"));
}

TEST_F(OnlineListingTest, JobsTakenBeforeARefusalAreCancelledAndNeverCounted)
{
    m_service->Script("[" + Rule(Listing({}, {})) + "]");
    const OnlineNodePtr root = m_manager->GetDataTree().GetRoot();
    ASSERT_TRUE(m_manager->BrowseFolder(root, true, false, true));
    ASSERT_TRUE(m_manager->WaitForRequests());
    ScopedTempDir local;
    ASSERT_TRUE(orquil::test::WriteTestJpeg(local.path() / "a.jpg", 64, 48));
    ASSERT_TRUE(orquil::test::WriteTestJpeg(local.path() / "b.jpg", 64, 48));
    // b.jpg goes on from a stopped item whose size the service could never take: the transfer
    // manager takes a.jpg's job, then refuses b.jpg's.
    TransferItem stopped;
    stopped.itemId = 1;
    stopped.state = TRANSFER_ITEM_STOPPED;
    stopped.sourcePath = CString::FromUtf8((local.path() / "b.jpg").string());
    stopped.destinationPath = ServicePath(root->GetPath() + u"/b.jpg");
    // 3 x 2^30 = 3221225472 bytes, computed in 64 bits because an int would overflow. The upload
    // takes this size over from the stopped item; the file on disk is a small picture.
    stopped.size = std::int64_t{3} << 30;
    m_manager->GetUploadList().Add(stopped);

    // The result is 0 although one job had already been accepted: this drop goes as a whole or not
    // at all.
    EXPECT_EQ(m_manager->StartUploads({CString::FromUtf8((local.path() / "a.jpg").string()).Str(),
                                       CString::FromUtf8((local.path() / "b.jpg").string()).Str()},
                                      root, 1),
              0);
    // The job taken is cancelled and ends; it was never counted, so nothing goes below zero.
    COnlineTransferManager* transfers = m_services->GetTransferManager();
    // The cancelled job may end some time after the call, so the test waits until the transfer
    // manager lists none.
    ASSERT_TRUE(orquil::test::WaitUntil([&] {
        std::vector<CUploadJob> active;
        transfers->GetActiveUploads(active);
        return active.empty();
    }));
    EXPECT_EQ(m_manager->GetContext()->operationsOutstanding.load(), 0);
    EXPECT_EQ(m_manager->GetContext()->uploadsOutstanding.load(), 0);
    EXPECT_FALSE(m_manager->GetDataTree().FindChildByName(root, u"a.jpg"));
    // a.jpg's item is gone again, and the stopped one is left as it was, so that it can still be
    // resumed.
    const std::vector<TransferItem> items = m_manager->GetUploadList().Snapshot();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].state, TRANSFER_ITEM_STOPPED);
}

// Limits chosen in Options reach the running client's transfer manager through the program's
// forwarder; the group never holds the client's manager, which goes with the last online frame.
TEST(OnlineTransferLimits, TheClientTakesTheStoredLimitsAndTheGroupKeepsTheProgramsForwarder)
{
    CForwardingTransferLimits program;
    // The pointer is set for the whole class while the forwarder is local, so it is set to null
    // again at the end.
    COnlineOptions::SetProgramTransferManager(&program);
    COptions options(u"Software\\Orquil Tests\\OnlineTransferLimits");
    auto ref = options.GetOnlineOptions();
    {
        auto guard = ref.GetGuard();
        // The limits are stored before a manager exists, and the guard is released at the end of
        // the block, before the manager is built from these options.
        guard.Lock()->OnlineUploadsCnt = 5;
        guard.Lock()->OnlineDownloadsCnt = 2;
    }
    auto services = std::make_unique<COnlineServices>();
    ASSERT_EQ(services->Start(), 1);
    COnlineTransferManager* client = services->GetTransferManager();
    // Attached before the manager is built, so that limits set on the forwarder reach the client
    // from then on.
    program.Attach(client);
    {
        COnlineManager manager(std::make_unique<COnlineContext>(services.get(), &options, nullptr));
        EXPECT_EQ(client->GetMaxUploads(), 5);
        EXPECT_EQ(client->GetMaxDownloads(), 2);
        auto guard = ref.GetGuard();
        IOnlineTransferLimits* limits = guard.Lock()->GetTransferManager();
        ASSERT_EQ(limits, &program);
        limits->SetMaxUploads(7); // what the Options page does
        EXPECT_EQ(client->GetMaxUploads(), 7);
    }
    // The forwarder is detached before the services are freed. After that it keeps the values
    // itself: 9 is remembered and 7, set earlier, still stands, without a client to pass them to.
    program.Detach(client);
    services->Shutdown();
    services.reset();
    {
        auto guard = ref.GetGuard();
        guard.Lock()->GetTransferManager()->SetMaxDownloads(9); // reaches nothing freed
    }
    EXPECT_EQ(program.GetMaxUploads(), 7);
    EXPECT_EQ(program.GetMaxDownloads(), 9);
    COnlineOptions::SetProgramTransferManager(nullptr);
}

TEST(UploadProblems, TwelveProblemsListAsNineLinesAndDots)
{
    COptions options(u"Software\\Orquil Tests\\UploadProblems");
    COnlineManager manager(std::make_unique<COnlineContext>(nullptr, &options, nullptr));
    // Twelve problems of two kinds in turn. The first name has 40 characters and is cut to 32 with
    // three dots behind it; the others are short, fb to fl.
    for (int i = 0; i < 12; ++i)
        manager.AddUploadProblem(i % 2 == 0 ? 0 : 2, i == 0 ? std::u16string(40, u'n') : u"f" + std::u16string(1, char16_t(u'a' + i)));
    const std::u16string text = manager.FormatUploadProblems();
    std::size_t lines = 0;
    // Each listed problem is followed by an empty line, so the double line ends are counted; the
    // search goes on two characters further to count none twice.
    for (std::size_t at = text.find(u"\n\n"); at != std::u16string::npos; at = text.find(u"\n\n", at + 2))
        ++lines;
    EXPECT_EQ(lines, 9u);
    EXPECT_EQ(text.substr(text.size() - 3), u"...");
    EXPECT_EQ(text.substr(0, 35), std::u16string(32, u'n') + u"...");
    // Not signed in: nothing is submitted.
    EXPECT_EQ(manager.StartUploads({u"/nowhere/a.jpg"}, manager.GetDataTree().GetRoot(), 3), 0);
}

// The resume runs behind its progress dialog, and only when there is something to resume; Cancel
// leaves the items not yet taken as they were.
TEST_F(OnlineListingTest, ResumeRunsBehindItsDialogAndCancelLeavesTheItemsAsTheyWere)
{
    m_service->Script("[" + Rule(Listing({}, {}), 5) + "]");
    ScopedTempDir local;
    ASSERT_TRUE(orquil::test::WriteTestJpeg(local.path() / "s.jpg", 64, 48));
    // The result is 1 when there was nothing to resume and also when the resume ran through, and 0
    // after a Cancel. Items that are done or cancelled are nothing to resume, so no dialog is
    // shown for them.
    const struct {
        const char* name;
        std::int32_t state;
        bool cancel;
        std::vector<UINT> shown;
        int result;
        std::int32_t after;
    } cases[] = {
        {"only done", TRANSFER_ITEM_DONE, false, {}, 1, TRANSFER_ITEM_DONE},
        {"only cancelled", TRANSFER_ITEM_CANCELLED, false, {}, 1, TRANSFER_ITEM_CANCELLED},
        {"stopped, cancelled in the dialog", TRANSFER_ITEM_STOPPED, true, {383}, 0, TRANSFER_ITEM_STOPPED},
        {"stopped, resumed", TRANSFER_ITEM_STOPPED, false, {383}, 1, TRANSFER_ITEM_DONE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::int32_t> ids;
        m_manager->GetUploadList().GetAllIds(ids);
        // Emptied between the rows, so that each starts with a single item under id 1.
        for (std::int32_t id : ids)
            m_manager->GetUploadList().Remove(id);
        TransferItem item;
        item.itemId = 1;
        item.state = c.state;
        item.uploadType = 3;
        item.sourcePath = CString::FromUtf8((local.path() / "s.jpg").string());
        item.destinationPath = ServicePath(m_manager->GetRootPath() + u"/s.jpg");
        m_manager->GetUploadList().Add(item);
        std::vector<UINT> shown;
        OnlineManagerPrompts prompts;
        // The callback plays the dialog: it notes the text and runs the worker at once, with the
        // row's answer to the question whether to cancel.
        prompts.waitBehindProgress = [&](const OnlineProgressDialog& dialog, const auto& worker) {
            shown.push_back(dialog.textId);
            worker({[&] { return c.cancel; }});
        };
        m_manager->SetPrompts(std::move(prompts));
        EXPECT_EQ(m_manager->ResumeSavedTransfers(), c.result);
        EXPECT_EQ(shown, c.shown);
        ASSERT_TRUE(orquil::test::WaitUntil([&] { return m_manager->GetContext()->operationsOutstanding.load() == 0; }));
        const std::vector<TransferItem> items = m_manager->GetUploadList().Snapshot();
        ASSERT_EQ(items.size(), 1u);
        EXPECT_EQ(items[0].state, c.after);
    }
}

TEST_F(OnlineListingTest, ResumeRestartsStoppedThenFailedUploadsAndDeferredOnesWaitForTheNetwork)
{
    // The first rule lists the root with Trip, the second answers up to five further listings with
    // an empty folder.
    m_service->Script("[" + Rule(Listing({"Trip"}, {}), 1) + "," + Rule(Listing({}, {}), 5) + "]");
    ScopedTempDir local;
    for (const char* name : {"s.jpg", "c.jpg", "f.jpg"})
        ASSERT_TRUE(orquil::test::WriteTestJpeg(local.path() / name, 64, 48));
    // s.jpg's package was kept from its stopped run; c.jpg's went with a cache cleanup.
    const std::filesystem::path cache = m_folder.path() / "UploadCache";
    std::filesystem::create_directories(cache);
    // 70000 bytes are two blocks of 65536, the second filled with only 4464 bytes. Only this
    // package is on disk; the one named in c.jpg's item has no file.
    orquil::test::WriteFile(cache / "ZIP0000ABCD.zip", std::string(70000, 'z'));
    const std::u16string trip = m_manager->GetRootPath() + u"/Trip/";
    auto saved = [&](std::int32_t id, std::int32_t state, const char* name, const char* package) {
        TransferItem item;
        item.itemId = id;
        item.state = state;
        item.uploadType = 3;
        item.sourcePath = CString::FromUtf8((local.path() / name).string());
        item.destinationPath = ServicePath(trip + CString::FromUtf8(name).Str());
        // A package name makes the item look as if it was stopped after the first of two blocks:
        // 65536 of 70000 bytes are counted as done, and only the second block is open in the
        // table.
        if (package) {
            item.packageMade = 1;
            item.packagePath = CString::FromUtf8((cache / package).string());
            item.size = 70000;
            item.blockTable.Reset(2);
            item.blockTable.SetDone(0);
            item.bytesDone = 65536;
        }
        return item;
    };
    m_manager->GetUploadList().Add(saved(1, TRANSFER_ITEM_STOPPED, "s.jpg", "ZIP0000ABCD.zip"));
    m_manager->GetUploadList().Add(saved(2, TRANSFER_ITEM_STOPPED, "c.jpg", "ZIP0000ABCE.zip"));
    m_manager->GetUploadList().Add(saved(3, TRANSFER_ITEM_FAILED, "f.jpg", nullptr));
    ASSERT_EQ(m_manager->ResumeSavedTransfers(), 1);
    ASSERT_TRUE(orquil::test::WaitUntil([&] { return m_manager->GetContext()->operationsOutstanding.load() == 0; }));
    const std::vector<TransferItem> items = m_manager->GetUploadList().Snapshot();
    ASSERT_EQ(items.size(), 3u);
    for (const TransferItem& item : items)
        EXPECT_EQ(item.state, TRANSFER_ITEM_DONE) << item.sourcePath.ToUtf8();
    // The kept package went on from its table: only its second block was sent. The cleaned one
    // was built again and went from its first block (one block, where the old table would have
    // counted it sent), as did the failed one.
    int blocks = 0;
    for (const auto& entry : m_service->Log())
        blocks += entry.toObject()["kind"].toString() == "UploadBlock";
    // One for the second block of the kept package and one each for the two packages built anew,
    // since these pictures are small enough for a single block.
    EXPECT_EQ(blocks, 3);
    const std::filesystem::path zip = local.path() / "c.zip";
    // c.jpg's package is opened to make sure that it holds the whole picture and not a part
    // continued from the old table.
    orquil::test::WriteFile(zip, QByteArray::fromBase64(m_service->Upload("/Trip/c.jpg")["base64"].toString().toLatin1()).toStdString());
    const std::filesystem::path unpacked = local.path() / "c";
    ASSERT_TRUE(ExtractPackage(CString::FromUtf8(zip.string()).Str(), CString::FromUtf8(local.path().string()).Str(),
                               CString::FromUtf8(unpacked.string()).Str()));
    EXPECT_EQ(orquil::test::ReadFile(unpacked / "orig.bin"), orquil::test::ReadFile(local.path() / "c.jpg"));

    // Deferred while offline; the network coming back sends it.
    TransferItem deferred = saved(9, TRANSFER_ITEM_FAILED, "f.jpg", nullptr);
    deferred.deferredRetry = 1;
    m_manager->GetUploadList().Add(deferred);
    // State 1 takes the connection away, and the retry then starts nothing and answers 0. State 0
    // brings it back, and that alone starts the deferred item.
    m_manager->OnNetworkStateChanged(1);
    EXPECT_EQ(m_manager->RetryDeferredJobs(), 0);
    m_manager->OnNetworkStateChanged(0);
    ASSERT_TRUE(orquil::test::WaitUntil([&] { return m_manager->GetContext()->operationsOutstanding.load() == 0; }));
    int done = 0;
    for (const TransferItem& item : m_manager->GetUploadList().Snapshot())
        done += item.state == TRANSFER_ITEM_DONE;
    // Three from the resume and the deferred one.
    EXPECT_EQ(done, 4);
}

} // namespace

namespace {

// Fixture for name questions that need only the tree: all three parts given to the context are
// null, and the root is filled by hand with two folders and three files.
class CollisionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_manager = std::make_unique<COnlineManager>(std::make_unique<COnlineContext>(nullptr, nullptr, nullptr));
        m_root = m_manager->GetDataTree().GetRoot();
        for (auto [name, folder] : {std::pair{u"Trip", true}, std::pair{u"Trip 1", true}, std::pair{u"a.png.jpg", false},
                                    std::pair{u"photo.jpg", false}, std::pair{u"busy.jpg", false}})
            m_manager->GetDataTree().AddChild(m_root, COnlineEntry::Make(m_root->GetPath() + u"/" + name, folder), -1);
    }
    std::unique_ptr<COnlineManager> m_manager;
    OnlineNodePtr m_root;
};

TEST_F(CollisionTest, UniqueNamesCountUpFromTheTrailingNumber)
{
    // Names that test where the number is read: digits followed by letters, letters without
    // digits, and a digit with nothing but a space before it.
    m_manager->GetDataTree().AddChild(m_root, COnlineEntry::Make(m_root->GetPath() + u"/Trip 12abc", true), -1);
    m_manager->GetDataTree().AddChild(m_root, COnlineEntry::Make(m_root->GetPath() + u"/Trip abc", true), -1);
    m_manager->GetDataTree().AddChild(m_root, COnlineEntry::Make(m_root->GetPath() + u"/ 5", true), -1);
    struct Case {
        const char16_t* name;
        const char16_t* unique;
    } const cases[] = {
        {u"Trip", u"Trip 2"}, {u"Trip 12abc", u"Trip 13"}, {u"Trip abc", u"Trip abc 1"}, {u" 5", u" 5 1"},
        {u"photo.jpg", u"photo 1.jpg"}, {u"free", u"free"}, {u"TRIP", u"TRIP 2"},
    };
    // Trip and Trip 1 are taken, so Trip becomes Trip 2. In Trip 12abc the 12 is read and the
    // letters behind it are dropped, giving Trip 13. For a file the number goes before the
    // extension. The comparison ignores case, but the spelling asked for is kept: TRIP becomes
    // TRIP 2.
    for (const Case& c : cases) {
        std::u16string name = c.name;
        // The result says whether the name had to be changed; free is not taken, stays as it is
        // and gives false.
        EXPECT_EQ(m_manager->MakeUniqueName(m_root, name), std::u16string(c.name) != c.unique) << CString(c.name).ToUtf8();
        EXPECT_EQ(name, std::u16string(c.unique));
    }
}

TEST_F(CollisionTest, NamesMetOnlineOrTwiceInTheListAreSettled)
{
    ScopedTempDir local;
    auto file = [&](const char* name) {
        orquil::test::WriteFile(local.path() / name, "x");
        return CString::FromUtf8((local.path() / name).string()).Str();
    };
    const std::u16string aPng = file("a.png"), aPngJpg = file("a.png.jpg"), photo = file("PHOTO.jpg"), other = file("b.jpg");
    const std::u16string clip = file("clip.mp4"), busy = file("busy.jpg");

    // Silent: service items are replaced, a later duplicate in the list drops the earlier one.
    std::vector<std::u16string> list{aPng, aPngJpg, photo, other, clip};
    // With conversion, a.png and a.png.jpg both aim at a.png.jpg, so one of them has to go, and
    // a.png is the one left. PHOTO.jpg meets photo.jpg, as case is ignored, and stays in the list
    // to replace it.
    ASSERT_TRUE(m_manager->ResolveCollisions(list, m_root, true, true));
    EXPECT_EQ(list, (std::vector<std::u16string>{aPng, photo, other, clip})); // a.png is a.png.jpg online

    // Asked: skip the first collision, then replace all answers the rest without asking.
    std::vector<std::pair<std::u16string, std::u16string>> asked;
    OnlineManagerPrompts prompts;
    int answer = 21973;
    prompts.resolveCollision = [&](const std::u16string& existing, const std::u16string& incoming) {
        asked.emplace_back(existing, incoming);
        // The answer is taken before it is changed, so the first question gets 21973 and the later
        // ones 10403.
        const int given = answer;
        answer = 10403;
        return given;
    };
    m_manager->SetPrompts(prompts);
    list = {photo, aPng, aPngJpg, other};
    ASSERT_TRUE(m_manager->ResolveCollisions(list, m_root, true, false));
    // The first question is for PHOTO.jpg, which the skip takes out of the list, the second for
    // a.png. After that answer a.png.jpg is settled without a third question.
    EXPECT_EQ(asked.size(), 2u);
    EXPECT_EQ(list, (std::vector<std::u16string>{aPng, other}));

    // Cancel stops everything; a busy item refuses the transfer.
    prompts.resolveCollision = [](const std::u16string&, const std::u16string&) { return 2; };
    m_manager->SetPrompts(prompts);
    list = {photo};
    EXPECT_FALSE(m_manager->ResolveCollisions(list, m_root, false, false));
    m_manager->GetDataTree().FindChildByName(m_root, u"busy.jpg")->BusyKind = 3;
    // Silent mode does not help against a busy item: the call still answers false instead of
    // replacing it.
    list = {busy};
    EXPECT_FALSE(m_manager->ResolveCollisions(list, m_root, false, true));
}

// The check asks about the names the upload will really give: long names cut to 100 characters
// before the extension, videos kept as they are; a duplicate in the list is shown with the later
// file in the existing item's place, so "replace" keeps the earlier file.
TEST_F(CollisionTest, TheCheckNamesFilesAsTheUploadDoesAndShowsDuplicatesLaterFirst)
{
    const std::u16string longBase(150, u'n');
    m_manager->GetDataTree().AddChild(m_root, COnlineEntry::Make(m_root->GetPath() + u"/" + longBase.substr(0, 100) + u".jpg", false), -1);
    m_manager->GetDataTree().AddChild(m_root, COnlineEntry::Make(m_root->GetPath() + u"/clip.wmv", false), -1);
    ScopedTempDir local;
    ScopedTempDir other;
    auto file = [](const ScopedTempDir& dir, const std::u16string& name) {
        const std::filesystem::path path = dir.path() / CString(name).ToUtf8();
        orquil::test::WriteFile(path, "x");
        return CString::FromUtf8(path.string()).Str();
    };
    const std::u16string longFile = file(local, longBase + u".jpg"), clip = file(local, u"clip.wmv");
    // Two folders, because the two files need the same name.
    const std::u16string first = file(local, u"b.jpg"), second = file(other, u"b.jpg");

    // Each pair in asked is the path in place and the path that would take it; left is what the
    // list holds afterwards. When nothing is left the call answers false, as in the first row,
    // where the only file is skipped.
    struct Case {
        const char* what;
        std::vector<std::u16string> files;
        int answer;
        std::vector<std::pair<std::u16string, std::u16string>> asked; // existing, new
        std::vector<std::u16string> left;
    } const cases[] = {
        {"a name longer than the service keeps", {longFile}, 21973, {{m_root->GetPath() + u"/" + longBase.substr(0, 100) + u".jpg", longFile}}, {}},
        {"a video under JPEG conversion", {clip}, 21972, {{m_root->GetPath() + u"/clip.wmv", clip}}, {clip}},
        {"replace keeps the earlier of two", {first, second}, 21972, {{second, first}}, {first}},
        {"skip keeps the later of two", {first, second}, 21973, {{second, first}}, {second}},
    };
    for (const Case& c : cases) {
        std::vector<std::pair<std::u16string, std::u16string>> asked;
        OnlineManagerPrompts prompts;
        prompts.resolveCollision = [&](const std::u16string& existing, const std::u16string& incoming) {
            asked.emplace_back(existing, incoming);
            return c.answer;
        };
        m_manager->SetPrompts(prompts);
        std::vector<std::u16string> list = c.files;
        EXPECT_EQ(m_manager->ResolveCollisions(list, m_root, true, false), !c.left.empty()) << c.what;
        EXPECT_EQ(asked, c.asked) << c.what;
        EXPECT_EQ(list, c.left) << c.what;
    }
    // 150 letters are cut to 100, and .tif.jpg comes on top of the 100. The video keeps its name
    // even with conversion asked for.
    EXPECT_EQ(OnlineUploadName(longBase + u".tif", true), longBase.substr(0, 100) + u".tif.jpg");
    EXPECT_EQ(OnlineUploadName(u"clip.MTS", true), u"clip.MTS");
}

} // namespace

namespace {

TEST_F(OnlineListingTest, MovesAndCopiesUndoWhatTheServiceRefused)
{
    const auto [src, dest] =
        ListSourceAndDestination(*m_manager, *m_service, Listing({"Trip", "A", "B"}, {"x.jpg", "y.jpg"}), Listing({"Trip"}, {}));
    ASSERT_TRUE(src && dest);
    COnlineDataTree& tree = m_manager->GetDataTree();
    auto idle = [&] { return m_manager->GetContext()->operationsOutstanding.load() == 0; };

    // Three folders; the service moves the first and the third only.
    m_service->Script(R"([{"kind": "MoveMultiOnlineFolders", "results": "<folder-list>)"
                      R"(<folder><folderpath>a</folderpath><action-result>1</action-result></folder>)"
                      R"(<folder><folderpath>b</folderpath><action-result>0</action-result></folder>)"
                      R"(<folder><folderpath>c</folderpath><action-result>1</action-result></folder></folder-list>"}])");
    const OnlineNodePtr trip = tree.FindChildByName(src, u"Trip");
    const OnlineNodePtr a = tree.FindChildByName(src, u"A");
    const OnlineNodePtr b = tree.FindChildByName(src, u"B");
    // The scripted results are matched by position: a, b and c name no real folders and stand for
    // Trip, A and B in the order they are passed here.
    ASSERT_TRUE(m_manager->MoveNodes({trip, a, b}, dest));
    ASSERT_TRUE(orquil::test::WaitUntil(idle));
    EXPECT_EQ(trip->GetName(), u"Trip 1"); // the folder there keeps its name
    EXPECT_EQ(trip->Parent, dest);
    // Trip was taken in the destination, so the moved folder arrives as Trip 1. A is missing here
    // because the refusal sent it back to Src.
    EXPECT_EQ(ChildNames(dest), (std::vector<std::u16string>{u"Trip", u"Trip 1", u"B"}));
    EXPECT_EQ(a->Parent, src); // moved back
    EXPECT_EQ(a->GetName(), u"A");
    EXPECT_EQ(src->BusyKind, 0);
    EXPECT_EQ(dest->BusyKind, 0);
    std::vector<std::int32_t> codes = m_codes.Codes();
    EXPECT_NE(std::find(codes.begin(), codes.end(), OCP_REQUESTFAILED), codes.end());

    // A folder never goes into itself.
    EXPECT_FALSE(m_manager->MoveNodes({dest}, tree.FindChildByName(dest, u"B")));

    // Two files copied; the service copies only the first: the second copy goes away again.
    m_service->Script(R"([{"kind": "CopyMultiOnlineAssets", "results": "<asset-list>)"
                      R"(<asset><assetpath>x</assetpath><action-result>1</action-result></asset>)"
                      R"(<asset><assetpath>y</assetpath><action-result>0</action-result></asset></asset-list>"}])");
    // Here too x and y are matched by position. Undoing a copy means removing the new node, while
    // a refused move puts the node back, so y.jpg stays in Src either way.
    ASSERT_TRUE(m_manager->CopyNodes({tree.FindChildByName(src, u"x.jpg"), tree.FindChildByName(src, u"y.jpg")}, dest));
    ASSERT_TRUE(orquil::test::WaitUntil(idle));
    EXPECT_TRUE(tree.FindChildByName(dest, u"x.jpg"));
    EXPECT_FALSE(tree.FindChildByName(dest, u"y.jpg"));
    EXPECT_TRUE(tree.FindChildByName(src, u"y.jpg"));
    EXPECT_EQ(tree.FindChildByName(src, u"x.jpg")->BusyKind, 0);
}

// A folder copy asks the service to copy the folder into the destination folder, as the protocol
// names it, also when a folder of that name is there (the tree shows the copy as Trip 1 meanwhile).
TEST_F(OnlineListingTest, AFolderIsCopiedIntoTheDestinationFolder)
{
    const auto [src, dest] = ListSourceAndDestination(*m_manager, *m_service, Listing({"Trip"}, {}), Listing({"Trip"}, {}));
    ASSERT_TRUE(src && dest);
    COnlineDataTree& tree = m_manager->GetDataTree();
    const int before = static_cast<int>(m_service->Log().size());
    ASSERT_TRUE(m_manager->CopyNodes({tree.FindChildByName(src, u"Trip")}, dest));
    // Checked before the wait: the copy stands in the tree at once, under a name that is free
    // there.
    EXPECT_TRUE(tree.FindChildByName(dest, u"Trip 1"));
    ASSERT_TRUE(orquil::test::WaitUntil([&] { return m_manager->GetContext()->operationsOutstanding.load() == 0; }));
    const QJsonArray log = m_service->Log();
    std::vector<std::string> copies;
    // Only log entries after the earlier requests are read. The request must name /Dest/ as the
    // target and not /Dest/Trip 1/, since that name belongs to the tree alone.
    for (int i = before; i < log.size(); ++i)
        if (log[i].toObject()["kind"].toString() == "CopyOnlineFolder")
            copies.push_back(log[i].toObject()["text"].toString().toStdString());
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_NE(copies[0].find("<src-folderpath>/Src/Trip/</src-folderpath>"), std::string::npos) << copies[0];
    EXPECT_NE(copies[0].find("<dest-folderpath>/Dest/</dest-folderpath>"), std::string::npos) << copies[0];
}

// A copy or move that cannot go is told, never silent: a busy item or a folder still being made
// (254), and paths too long at the new place (295), also for what is listed below a moved folder.
TEST_F(OnlineListingTest, CopiesAndMovesThatCannotGoSaySo)
{
    // Named, not bound: the cases' lambdas below take the destination by reference.
    const auto listed = ListSourceAndDestination(*m_manager, *m_service, Listing({"Trip"}, {"x.jpg"}), Listing({}, {}));
    const OnlineNodePtr src = listed.first;
    const OnlineNodePtr dest = listed.second;
    ASSERT_TRUE(src && dest);
    COnlineDataTree& tree = m_manager->GetDataTree();
    const OnlineNodePtr trip = tree.FindChildByName(src, u"Trip");
    const OnlineNodePtr x = tree.FindChildByName(src, u"x.jpg");
    ASSERT_TRUE(trip && x);
    // A file below Trip whose path is one short of the limit now, and reaches it in Dest.
    const std::size_t nameLength = kOnlinePathLimit - (dest->GetPath().size() + std::u16string(u"/Trip/").size());
    // The added name is as long as the limit leaves after Dest's path and /Trip/, so below Dest
    // the path has exactly the limit's length. Src is one letter shorter, so below Src the same
    // file is one short of the limit and still allowed.
    ASSERT_EQ(src->GetPath().size() + 1, dest->GetPath().size());
    // Trip counts as listed, so that the move looks at the child added by hand instead of asking
    // the service for a listing.
    trip->SubfolderState = 2;
    trip->FileState = 2;
    ASSERT_TRUE(tree.AddChild(trip, COnlineEntry::Make(trip->GetPath() + u"/" + std::u16string(nameLength, u'n'), false), -1));

    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::function<bool()> operation;
        UINT text;
    } const cases[] = {
        {"copy of a busy item", [&] { x->BusyKind = 1; }, [&] { return m_manager->CopyNodes({x}, dest); }, 254},
        {"move of a busy item", [&] { x->BusyKind = 1; }, [&] { return m_manager->MoveNodes({x}, dest); }, 254},
        {"copy into a folder being made", [&] { dest->BusyKind = 3; }, [&] { return m_manager->CopyNodes({x}, dest); }, 254},
        {"move too deep", [] {}, [&] { return m_manager->MoveNodes({trip}, dest); }, 295},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        orquil::window::CScriptedPromptService prompts;
        orquil::window::CScopedPromptService scope{&prompts};
        const int requestsBefore = static_cast<int>(m_service->Log().size());
        // Only now is anything marked busy, and the marks are taken away right after the call, so
        // the rows do not affect each other.
        c.arrange();
        EXPECT_FALSE(c.operation());
        x->BusyKind = 0;
        dest->BusyKind = 0;
        ASSERT_EQ(prompts.Questions().size(), 1u) << "the refusal is told, not silent";
        EXPECT_EQ(prompts.Questions()[0].text, orquil::lang::LoadString(c.text));
        EXPECT_EQ(prompts.Questions()[0].type & MB_ICONMASK, static_cast<UINT>(MB_ICONERROR));
        // The whole log is compared, so a request of any kind would show, not only a copy or a
        // move.
        EXPECT_EQ(static_cast<int>(m_service->Log().size()), requestsBefore) << "nothing was asked of the service";
        EXPECT_EQ(x->Parent, src);
        EXPECT_EQ(trip->Parent, src);
        EXPECT_TRUE(ChildNames(dest).empty());
    }
}

// A copy, a moved item and a renamed one show their file's size and picture size at once, as the
// service listed them, not blank until the folder is listed again.
TEST_F(OnlineListingTest, CopiedMovedAndRenamedItemsKeepWhatIsKnownOfTheirFiles)
{
    const auto [src, dest] =
        ListSourceAndDestination(*m_manager, *m_service, Listing({}, {"x.jpg", "y.jpg", "z.jpg"}), Listing({}, {}));
    ASSERT_TRUE(src && dest);
    COnlineDataTree& tree = m_manager->GetDataTree();
    auto idle = [&] { return m_manager->GetContext()->operationsOutstanding.load() == 0; };
    const std::string done = R"(<asset-list><asset><assetpath>a</assetpath><action-result>1</action-result></asset></asset-list>)";
    // Both scripted answers hold one result, as each request carries one file. The rename has no
    // rule and gets the default answer.
    m_service->Script(R"([{"kind": "CopyMultiOnlineAssets", "results": ")" + done + R"("},)"
                      R"( {"kind": "MoveMultiOnlineAssets", "results": ")" + done + R"("}])");
    // Each item's picture, as fetched from the service.
    auto& store = m_manager->GetThumbnailStore();
    const std::pair<const char16_t*, QColor> pictures[] = {
        {u"x.jpg", QColor(255, 0, 0)}, {u"y.jpg", QColor(0, 255, 0)}, {u"z.jpg", QColor(0, 0, 255)}};
    for (const auto& [name, colour] : pictures) {
        const OnlineNodePtr node = tree.FindChildByName(src, name);
        ASSERT_TRUE(node);
        QImage picture(8, 8, QImage::Format_RGB32);
        picture.fill(colour);
        // Stored under the old path and marked ready, which is the state after a fetch; the colour
        // tells afterwards whose picture an item has.
        store.Store(node->GetPath(), picture);
        node->ThumbnailReady = 1;
    }
    // The three operations run one after the other with a wait between, so that each finds the
    // tree as the last one left it.
    ASSERT_TRUE(m_manager->CopyNodes({tree.FindChildByName(src, u"x.jpg")}, dest));
    ASSERT_TRUE(orquil::test::WaitUntil(idle));
    ASSERT_TRUE(m_manager->MoveNodes({tree.FindChildByName(src, u"y.jpg")}, dest));
    ASSERT_TRUE(orquil::test::WaitUntil(idle));
    ASSERT_TRUE(m_manager->RenameItem(tree.FindChildByName(src, u"z.jpg"), u"w.jpg"));
    ASSERT_TRUE(orquil::test::WaitUntil(idle));
    const QColor shown[] = {QColor(255, 0, 0), QColor(0, 255, 0), QColor(0, 0, 255)};
    int at = 0;
    for (const auto& [folder, name] : {std::pair{dest, u"x.jpg"}, std::pair{dest, u"y.jpg"}, std::pair{src, u"w.jpg"}}) {
        SCOPED_TRACE(CString(name).ToUtf8());
        const OnlineNodePtr node = tree.FindChildByName(folder, name);
        ASSERT_TRUE(node && node->Entry);
        // The item's picture goes with it to its new name or place.
        QImage out;
        EXPECT_TRUE(tree.GetNodeThumbnail(node, QSize(8, 8), out, false));
        // The index runs along with the loop: red for x.jpg, green for y.jpg and blue for the
        // former z.jpg.
        EXPECT_EQ(out.pixelColor(1, 1), shown[at++]);
        std::uint64_t size = 0;
        std::int32_t width = 0, height = 0;
        EXPECT_TRUE(node->Entry->GetFileSize(size, 0));
        EXPECT_EQ(size, 1000u);
        EXPECT_TRUE(node->Entry->GetWidth(width, 0));
        EXPECT_TRUE(node->Entry->GetHeight(height, 0));
        EXPECT_EQ(width, 64);
        EXPECT_EQ(height, 48);
    }
}

} // namespace

namespace {

// Builds the package of a file as the fake service is to send it: a manifest with the name the
// file gets on disk, and the file itself as orig.bin. The bytes of the zip are returned, ready for
// SetContent.
std::string PackageBytes(const std::filesystem::path& work, const std::string& originalName, const std::string& content)
{
    // The folder name is made from name and content together, so that packages of one file name
    // with different content do not meet in one work folder.
    const std::filesystem::path folder = work / ("pkg-" + std::to_string(std::hash<std::string>()(originalName + content)));
    std::filesystem::create_directories(folder);
    orquil::test::WriteFile(folder / "manifest.xml",
                            "<download-manifest version='1.0'><original-filename>" + originalName +
                                "</original-filename><client-last-modified-time>20250231120000</client-last-modified-time>"
                                "<filelist><file>orig.bin</file></filelist></download-manifest>");
    orquil::test::WriteFile(folder / "orig.bin", content);
    const std::filesystem::path zip = folder.string() + ".zip";
    EXPECT_TRUE(CreatePackage(CString::FromUtf8(folder.string()).Str(), CString::FromUtf8(zip.string()).Str(),
                              CString::FromUtf8(work.string()).Str()));
    return orquil::test::ReadFile(zip);
}

// Copying or moving onto names the folder already holds asks first: a skipped file stays where it
// is and the one in the folder is kept; cancel moves nothing.
TEST_F(OnlineListingTest, CopiesAndMovesOntoTakenNamesAskBeforeReplacing)
{
    const auto [src, dest] = ListSourceAndDestination(*m_manager, *m_service, Listing({}, {"x.jpg", "y.jpg"}), Listing({}, {"x.jpg"}));
    ASSERT_TRUE(src && dest);
    COnlineDataTree& tree = m_manager->GetDataTree();
    const OnlineNodePtr there = tree.FindChildByName(dest, u"x.jpg");
    ASSERT_TRUE(there);
    const OnlineNodePtr x = tree.FindChildByName(src, u"x.jpg");
    const OnlineNodePtr y = tree.FindChildByName(src, u"y.jpg");
    auto idle = [&] { return m_manager->GetContext()->operationsOutstanding.load() == 0; };

    std::vector<std::pair<std::u16string, std::u16string>> asked;
    // 2 is the answer for cancel, used for the move. The callback reads the variable at each call,
    // so the copy below can be answered with skip.
    int answer = 2;
    OnlineManagerPrompts prompts;
    prompts.resolveCollision = [&](const std::u16string& existing, const std::u16string& incoming) {
        asked.emplace_back(existing, incoming);
        return answer;
    };
    m_manager->SetPrompts(prompts);
    // Only x.jpg meets a name in the destination, so there is one question, with the item there
    // first and the one arriving second. y.jpg is not asked about.
    const std::vector<std::pair<std::u16string, std::u16string>> expected{{there->GetPath(), x->GetPath()}};

    const int movesBefore = Requests("MoveMultiOnlineAssets");
    EXPECT_FALSE(m_manager->MoveNodes({x, y}, dest)) << "cancelled";
    EXPECT_EQ(asked, expected);
    EXPECT_EQ(x->Parent, src);
    // The cancel covers the whole selection: y.jpg had no collision and stays as well.
    EXPECT_EQ(y->Parent, src);
    EXPECT_EQ(tree.FindChildByName(dest, u"x.jpg"), there);
    EXPECT_EQ(Requests("MoveMultiOnlineAssets"), movesBefore);

    asked.clear();
    answer = 21973; // skip
    // One result is enough, because the skipped file is not part of the request.
    m_service->Script(R"([{"kind": "CopyMultiOnlineAssets", "results": "<asset-list>)"
                      R"(<asset><assetpath>y</assetpath><action-result>1</action-result></asset></asset-list>"}])");
    ASSERT_TRUE(m_manager->CopyNodes({x, y}, dest));
    ASSERT_TRUE(orquil::test::WaitUntil(idle));
    EXPECT_EQ(asked, expected);
    EXPECT_EQ(tree.FindChildByName(dest, u"x.jpg"), there) << "the skipped file did not replace the one there";
    EXPECT_TRUE(tree.FindChildByName(dest, u"y.jpg"));
    EXPECT_EQ(x->BusyKind, 0);
}

// The pictures are kept by path: an item that takes the place of a replaced or deleted one must
// not be shown with the old one's picture.
TEST_F(OnlineListingTest, WhatTakesAReplacedOrDeletedItemsPlaceNeverShowsItsPicture)
{
    LocalFilesStandIn localFiles;
    m_manager->SetUploadLocalFiles(&localFiles);
    const auto [src, dest] = ListSourceAndDestination(*m_manager, *m_service, Listing({}, {"x.jpg"}),
                                                      Listing({}, {"x.jpg", "b.png.jpg", "d.jpg"}));
    ASSERT_TRUE(src && dest);
    COnlineDataTree& tree = m_manager->GetDataTree();
    auto& store = m_manager->GetThumbnailStore();
    QImage old(8, 8, QImage::Format_RGB32);
    old.fill(QColor(0, 0, 255));
    std::u16string deletedPath;
    // After the loop deletedPath holds the path of d.jpg, the last name; it is needed once the
    // node has been deleted.
    for (const char16_t* name : {u"x.jpg", u"b.png.jpg", u"d.jpg"}) {
        const OnlineNodePtr node = tree.FindChildByName(dest, name);
        ASSERT_TRUE(node);
        store.Store(node->GetPath(), old);
        node->ThumbnailReady = 1;
        deletedPath = node->GetPath();
    }
    OnlineManagerPrompts prompts;
    prompts.resolveCollision = [](const std::u16string&, const std::u16string&) { return 21972; }; // replace
    m_manager->SetPrompts(prompts);
    auto idle = [&] { return m_manager->GetContext()->operationsOutstanding.load() == 0; };
    // True only for a picture that is there and is the blue one. No picture at all is a good
    // answer too, since the item is then not shown with another's.
    auto showsOld = [&](const OnlineNodePtr& node) {
        QImage out;
        return tree.GetNodeThumbnail(node, QSize(64, 48), out, false) && out.pixelColor(1, 1) == QColor(0, 0, 255);
    };

    const std::string done =
        R"(<asset-list><asset><assetpath>a</assetpath><action-result>1</action-result></asset></asset-list>)";
    m_service->Script(R"([{"kind": "MoveMultiOnlineAssets", "results": ")" + done + R"("},)" +
                      R"({"kind": "DeleteMultiOnlineAssets", "results": ")" + done + R"("}])");
    const OnlineNodePtr x = tree.FindChildByName(src, u"x.jpg");
    ASSERT_TRUE(m_manager->MoveNodes({x}, dest));
    EXPECT_EQ(tree.FindChildByName(dest, u"x.jpg"), x);
    // Checked before and after the service's reply, so that neither the move itself nor the
    // handling of its answer may bring the old picture back.
    EXPECT_FALSE(showsOld(x)) << "moved over an item with a picture";
    ASSERT_TRUE(orquil::test::WaitUntil(idle));
    EXPECT_FALSE(showsOld(x));

    ScopedTempDir local;
    ASSERT_TRUE(WritePng(local.path() / "b.png", 64, 48));
    ASSERT_NE(m_manager->StartUploads({CString::FromUtf8((local.path() / "b.png").string()).Str()}, dest, 5), 0);
    const OnlineNodePtr b = tree.FindChildByName(dest, u"b.png.jpg");
    ASSERT_TRUE(b);
    EXPECT_FALSE(showsOld(b)) << "uploaded over an item with a picture";
    ASSERT_TRUE(orquil::test::WaitUntil(idle));
    EXPECT_FALSE(showsOld(b)) << "the upload's package had no picture to put in its place";

    ASSERT_TRUE(m_manager->DeleteItems({tree.FindChildByName(dest, u"d.jpg")}));
    ASSERT_TRUE(orquil::test::WaitUntil(idle));
    EXPECT_FALSE(store.Has(deletedPath));
}

TEST_F(OnlineListingTest, ADropOnAStoppedDownloadGoesOnInItsOwnCacheFile)
{
    m_service->Script("[" + Rule(Listing({}, {"a.jpg"})) + "]");
    const OnlineNodePtr root = m_manager->GetDataTree().GetRoot();
    ASSERT_TRUE(m_manager->BrowseFolder(root, false, false, true));
    ASSERT_TRUE(m_manager->WaitForRequests());
    ScopedTempDir work;
    std::string content(70000, 'x');
    // Letters in steps instead of one repeated, so that a block written to the wrong place changes
    // the file. The package must be longer than 65536 bytes, which is checked below, or there
    // would be no second block to fetch.
    for (std::size_t i = 0; i < content.size(); ++i)
        content[i] = static_cast<char>('a' + (i * 7919) % 26);
    const std::string package = PackageBytes(work.path(), "a.jpg", content);
    ASSERT_GT(package.size(), 65536u); // two blocks
    m_service->SetContent("/a.jpg", package);

    // Stopped after its first block, which its own cache file holds.
    const std::filesystem::path cache = m_folder.path() / "DownloadCache";
    std::filesystem::create_directories(cache);
    const std::filesystem::path partial = cache / "partial.zip";
    // The cache file holds exactly the first block; the table with block 0 done and the 65536
    // bytes counted below say the same.
    orquil::test::WriteFile(partial, package.substr(0, 65536));
    const std::filesystem::path dest = work.path() / "dest";
    TransferItem stopped;
    stopped.itemId = 1;
    stopped.state = TRANSFER_ITEM_STOPPED;
    stopped.sourcePath = ServicePath(root->GetPath() + u"/a.jpg");
    stopped.destinationPath = CString::FromUtf8((dest / "a.jpg").string());
    stopped.cachePath = CString::FromUtf8(partial.string());
    stopped.size = static_cast<std::int64_t>(package.size());
    stopped.blockTable.Reset(2);
    stopped.blockTable.SetDone(0);
    stopped.bytesDone = 65536;
    m_manager->GetDownloadList().Add(stopped);

    // A new drop of the same item onto the same folder, not a restart of its row. It must take up
    // the stopped item and its cache file, so the list still holds one item afterwards and one
    // block is fetched instead of two.
    ASSERT_NE(m_manager->StartDownloads({m_manager->GetDataTree().FindChildByName(root, u"a.jpg")},
                                        CString::FromUtf8(dest.string()).Str()),
              0);
    ASSERT_TRUE(orquil::test::WaitUntil([&] { return m_manager->GetContext()->operationsOutstanding.load() == 0; }));
    // Only the missing block was fetched, into the file that holds the first.
    EXPECT_EQ(Requests("DownloadBlock"), 1);
    EXPECT_EQ(orquil::test::ReadFile(dest / "a.jpg"), content);
    const std::vector<TransferItem> items = m_manager->GetDownloadList().Snapshot();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].state, TRANSFER_ITEM_DONE);
}

TEST_F(OnlineListingTest, AFolderListedSlowlyIsWaitedForAndACancelledListingDownloadsNothing)
{
    m_service->Script("[" + Rule(Listing({"Trip"}, {})) + "]");
    const OnlineNodePtr root = m_manager->GetDataTree().GetRoot();
    ASSERT_TRUE(m_manager->BrowseFolder(root, false, false, true));
    ASSERT_TRUE(m_manager->WaitForRequests());
    ScopedTempDir work;
    m_service->SetContent("/Trip/a.jpg", PackageBytes(work.path(), "a.jpg", "AAAA"));
    const std::filesystem::path dest = work.path() / "dest";
    const OnlineNodePtr trip = m_manager->GetDataTree().FindChildByName(root, u"Trip");
    ASSERT_TRUE(trip);
    const std::string heldListing = "[" + HeldListing(Listing({}, {"a.jpg"})) + "]";

    // Filled by both passes: one dialog for the cancelled wait, then the second wait and the
    // building of the jobs.
    std::vector<UINT> shown;
    // The cancelled pass comes first, as it must leave no trace: no items in the list, and a
    // folder that can be listed again for the second pass.
    for (const bool cancel : {true, false}) {
        SCOPED_TRACE(cancel ? "cancelled" : "waited for");
        m_service->Rehold();
        m_service->Script(heldListing);
        WaitBehindProgress(shown, cancel);
        // With Cancel the contents of Trip are not known, so nothing can be planned and the result
        // is 0.
        const int started = m_manager->StartDownloads({trip}, CString::FromUtf8(dest.string()).Str());
        if (cancel) {
            EXPECT_EQ(started, 0);
            EXPECT_TRUE(m_manager->GetDownloadList().Snapshot().empty());
            // The held listing is let go after the Cancel and finishes on its own; only then are
            // the states put back, or its answer would mark the folder as listed again.
            m_service->Release();
            ASSERT_TRUE(m_manager->WaitForRequests());
            trip->FileState = 0; // listed again on the next drop
            trip->SubfolderState = 0;
        } else {
            EXPECT_NE(started, 0);
        }
    }
    // Both listings waited behind their dialog; only the drop that was let through built its jobs.
    EXPECT_EQ(shown, (std::vector<UINT>{21764, 21764, 21770}));
    ASSERT_TRUE(orquil::test::WaitUntil([&] { return m_manager->GetContext()->operationsOutstanding.load() == 0; }));
    // The dropped folder is made below the destination, so the file lies in dest/Trip.
    EXPECT_EQ(orquil::test::ReadFile(dest / "Trip" / "a.jpg"), "AAAA");
}

TEST_F(OnlineListingTest, ARetriedDownloadWaitsForItsFolderBehindTheProgressDialog)
{
    m_service->Script("[" + Rule(Listing({"Trip"}, {})) + "]");
    const OnlineNodePtr root = m_manager->GetDataTree().GetRoot();
    ASSERT_TRUE(m_manager->BrowseFolder(root, false, false, true));
    ASSERT_TRUE(m_manager->WaitForRequests());
    ScopedTempDir work;
    m_service->SetContent("/Trip/a.jpg", PackageBytes(work.path(), "a.jpg", "AAAA"));
    // A failed download of a file in a folder that was never opened since the sign-in.
    TransferItem failed;
    failed.itemId = 1;
    failed.state = TRANSFER_ITEM_FAILED;
    // Trip is known from the root's listing but its file is not, so the restart has to list the
    // folder before it can find the item.
    failed.sourcePath = ServicePath(root->GetPath() + u"/Trip/a.jpg");
    failed.destinationPath = CString::FromUtf8((work.path() / "dest" / "a.jpg").string());
    m_manager->GetDownloadList().Add(failed);
    const std::string heldListing = "[" + HeldListing(Listing({}, {"a.jpg"})) + "]";

    std::vector<UINT> shown;
    for (const bool cancel : {true, false}) {
        SCOPED_TRACE(cancel ? "cancelled" : "waited for");
        m_service->Rehold();
        m_service->Script(heldListing);
        WaitBehindProgress(shown, cancel);
        const int before = Requests("CreateDownload");
        m_manager->RestartDownloads({1}, true);
        if (cancel) {
            // The folder's file is not known yet: the download stays failed, nothing is asked.
            m_service->Release();
            ASSERT_TRUE(m_manager->WaitForRequests());
            EXPECT_EQ(Requests("CreateDownload"), before);
            EXPECT_EQ(m_manager->GetDownloadList().Snapshot().at(0).state, TRANSFER_ITEM_FAILED);
            // The released listing has filled Trip, so the tree below the root is thrown away and
            // the root is listed again; the second pass then starts with an unopened Trip.
            m_manager->GetDataTree().ClearBelowRoot();
            m_service->Script("[" + Rule(Listing({"Trip"}, {})) + "]");
            root->SubfolderState = 0;
            root->FileState = 0;
            ASSERT_TRUE(m_manager->BrowseFolder(root, false, false, true));
            ASSERT_TRUE(m_manager->WaitForRequests());
        } else {
            // Counted from before the restart, so exactly one new download is expected.
            ASSERT_TRUE(orquil::test::WaitUntil([&] { return Requests("CreateDownload") == before + 1; }));
        }
    }
    EXPECT_EQ(shown, (std::vector<UINT>{21764, 21764}));
    ASSERT_TRUE(orquil::test::WaitUntil([&] { return m_manager->GetContext()->operationsOutstanding.load() == 0; }));
    EXPECT_EQ(orquil::test::ReadFile(work.path() / "dest" / "a.jpg"), "AAAA");
}

// A stopped download whose file was deleted online meanwhile cannot go on: the restart says so in
// its row instead of leaving it stopped as if it could.
TEST_F(OnlineListingTest, RestartingADownloadWhoseFileWentOnlineLeavesItFailed)
{
    const OnlineNodePtr root = ListRoot("[" + Rule(Listing({}, {"kept.jpg"})) + "]");
    ScopedTempDir work;
    TransferItem stopped;
    stopped.itemId = 1;
    stopped.state = TRANSFER_ITEM_STOPPED;
    stopped.sourcePath = ServicePath(root->GetPath() + u"/gone.jpg");
    stopped.destinationPath = CString::FromUtf8((work.path() / "gone.jpg").string());
    m_manager->GetDownloadList().Add(stopped);

    // The root is already listed without gone.jpg, so the tree itself gives the answer and no
    // download is requested.
    m_manager->RestartDownloads({1}, false);
    ASSERT_TRUE(m_manager->WaitForRequests());
    EXPECT_EQ(Requests("CreateDownload"), 0);
    EXPECT_EQ(m_manager->GetDownloadList().Snapshot().at(0).state, TRANSFER_ITEM_FAILED);
}

// The status window's restarts run behind their progress dialog; Cancel leaves the items not yet
// taken as they were. Here each file is gone, so an item that was taken ends failed.
TEST_F(OnlineListingTest, RestartsAskedForRunBehindTheirDialogAndCancelLeavesTheRestAlone)
{
    const OnlineNodePtr root = ListRoot("[" + Rule(Listing({}, {})) + "]");
    ScopedTempDir work;
    // Two items per row, none of whose files exist. The text tells the two dialogs apart, and the
    // state tells whether the worker reached an item: failed when it was taken, stopped when the
    // Cancel came first.
    const struct {
        bool upload;
        bool cancel;
        UINT text;
        std::int32_t after;
    } cases[] = {
        {true, false, 21768, TRANSFER_ITEM_FAILED},
        {true, true, 21768, TRANSFER_ITEM_STOPPED},
        {false, false, 21770, TRANSFER_ITEM_FAILED},
        {false, true, 21770, TRANSFER_ITEM_STOPPED},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.upload ? "uploads" : "downloads") + (c.cancel ? ", cancelled" : ""));
        TransferItemList& list = c.upload ? m_manager->GetUploadList() : m_manager->GetDownloadList();
        list.Clear();
        for (const std::int32_t id : {1, 2}) {
            const std::string name = "gone" + std::to_string(id) + ".jpg";
            TransferItem item;
            item.itemId = id;
            item.state = TRANSFER_ITEM_STOPPED;
            item.uploadType = 3;
            // The same two paths serve both directions; for a download the online one is the
            // source.
            const CString local = CString::FromUtf8((work.path() / name).string());
            const CString online = ServicePath(root->GetPath() + u"/" + CString::FromUtf8(name).Str());
            item.sourcePath = c.upload ? local : online;
            item.destinationPath = c.upload ? online : local;
            list.Add(item);
        }
        std::vector<UINT> shown;
        OnlineManagerPrompts prompts;
        prompts.waitBehindProgress = [&](const OnlineProgressDialog& dialog, const auto& worker) {
            shown.push_back(dialog.textId);
            worker({[&] { return c.cancel; }});
        };
        m_manager->SetPrompts(std::move(prompts));
        if (c.upload)
            m_manager->RestartUploadsWithProgress({1, 2}, false);
        else
            m_manager->RestartDownloadsWithProgress({1, 2}, false);
        EXPECT_EQ(shown, std::vector<UINT>{c.text});
        for (const TransferItem& item : list.Snapshot())
            EXPECT_EQ(item.state, c.after) << item.itemId;
        list.Clear();
    }
    // Whichever row ran, no transfer was asked of the service.
    EXPECT_EQ(Requests("CreateUpload") + Requests("CreateDownload"), 0);
}

// Whether a name is taken in a folder is answered from its listing: a folder not listed yet is
// listed first, behind the progress dialog, and a file takes a name as much as a folder does.
TEST_F(OnlineListingTest, ANameIsTakenOnlyOnceTheFolderIsListedAndFilesTakeNamesToo)
{
    const OnlineNodePtr root = ListRoot("[" + Rule(Listing({"Trip"}, {"d.jpg"})) + "]");
    const OnlineNodePtr trip = m_manager->GetDataTree().FindChildByName(root, u"Trip");
    ASSERT_TRUE(trip);
    m_service->Rehold();
    m_service->Script("[" + HeldListing(Listing({}, {"a.jpg"})) + "]");
    std::vector<UINT> shown;
    WaitBehindProgress(shown, false);
    // Trip is not listed yet, so the question itself starts the listing and waits for it. The
    // a.jpg in the answer takes the name A.JPG as well, since case is ignored.
    EXPECT_TRUE(m_manager->ChildExists(trip, u"A.JPG"));
    EXPECT_EQ(shown, std::vector<UINT>{21764});
    const struct {
        const char16_t* name;
        bool taken;
    } names[] = {{u"D.jpg", true}, {u"trip", true}, {u"e.jpg", false}, {u"", false}};
    // The root is already listed and is answered without a wait. An empty name does not count as
    // taken.
    for (const auto& n : names)
        EXPECT_EQ(m_manager->ChildExists(root, n.name), n.taken) << CString(n.name).ToUtf8();
    // A file has no children, so nothing is taken below it.
    EXPECT_FALSE(m_manager->ChildExists(m_manager->GetDataTree().FindChildByName(root, u"d.jpg"), u"x"));
}

TEST_F(OnlineListingTest, DroppedOnlineItemsLandUnderTheirManifestNames)
{
    m_service->Script("[" + Rule(Listing({"Trip"}, {"top.png"})) + "," + Rule(Listing({}, {"a.jpg", "bad.jpg"})) + "]");
    const OnlineNodePtr root = m_manager->GetDataTree().GetRoot();
    ASSERT_TRUE(m_manager->BrowseFolder(root, false, false, true));
    ASSERT_TRUE(m_manager->WaitForRequests());
    ScopedTempDir work;
    m_service->SetContent("/Trip/a.jpg", PackageBytes(work.path(), "a.jpg", "AAAA"));
    // The manifest name points out of the folder the file belongs in. The download must fail, and
    // the file must appear neither beside the destination nor in it.
    m_service->SetContent("/Trip/bad.jpg", PackageBytes(work.path(), "../escape.jpg", "EVIL"));
    // Listed as top.png, but its manifest says top.png.jpg, and the manifest decides the name on
    // disk.
    m_service->SetContent("/top.png", PackageBytes(work.path(), "top.png.jpg", "TOP"));
    {
        auto ref = m_options->GetOnlineOptions();
        auto guard = ref.GetGuard();
        guard.Lock()->OnlineTestMode = 1;
    }

    const std::filesystem::path dest = work.path() / "dest";
    COnlineDataTree& tree = m_manager->GetDataTree();
    ASSERT_NE(m_manager->StartDownloads({tree.FindChildByName(root, u"Trip"), tree.FindChildByName(root, u"top.png")},
                                        CString::FromUtf8(dest.string()).Str()),
              0);
    ASSERT_TRUE(orquil::test::WaitUntil([&] { return m_manager->GetContext()->operationsOutstanding.load() == 0; }));
    EXPECT_EQ(orquil::test::ReadFile(dest / "Trip" / "a.jpg"), "AAAA");
    EXPECT_EQ(orquil::test::ReadFile(dest / "top.png.jpg"), "TOP");
    EXPECT_FALSE(std::filesystem::exists(work.path() / "escape.jpg"));
    EXPECT_FALSE(std::filesystem::exists(dest / "escape.jpg"));
    int done = 0, failed = 0;
    for (const TransferItem& item : m_manager->GetDownloadList().Snapshot()) {
        done += item.state == TRANSFER_ITEM_DONE;
        failed += item.state == TRANSFER_ITEM_FAILED;
        if (item.state == TRANSFER_ITEM_DONE) {
            EXPECT_TRUE(std::filesystem::exists(item.cachePath.ToUtf8())); // test mode keeps the package
        }
    }
    EXPECT_EQ(done, 2);
    EXPECT_EQ(failed, 1); // retried once, then failed for good
    // Two files landed, so two codes are expected; the failed one gets none.
    const std::vector<std::int32_t> codes = m_codes.Codes();
    EXPECT_EQ(std::count(codes.begin(), codes.end(), OCP_FILEDOWNLOADED), 2);
}

} // namespace

namespace {

TEST_F(OnlineListingTest, AFolderPictureIsMadeOfItsFirstItemPictures)
{
    m_service->Script("[" + Rule(Listing({"Empty", "Trip"}, {})) + "]");
    const OnlineNodePtr root = m_manager->GetDataTree().GetRoot();
    ASSERT_TRUE(m_manager->BrowseFolder(root, true, false, true));
    ASSERT_TRUE(m_manager->WaitForRequests());
    const OnlineNodePtr empty = m_manager->GetDataTree().FindChildByName(root, u"Empty");
    const OnlineNodePtr trip = m_manager->GetDataTree().FindChildByName(root, u"Trip");
    ASSERT_TRUE(empty && trip);
    auto& store = m_manager->GetThumbnailStore();
    // Folders without item pictures get none.
    EXPECT_FALSE(store.Has(empty->GetPath()));
    EXPECT_FALSE(store.Has(trip->GetPath()));

    ScopedTempDir local;
    std::string assets;
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg"}) {
        ASSERT_TRUE(orquil::test::WriteTestJpeg(local.path() / name, 48, 32));
        const QByteArray bytes = QByteArray::fromStdString(orquil::test::ReadFile(local.path() / name));
        // Each entry names the file by its service path and carries the JPEG base64-coded; 48 x 32
        // is small against the folder picture made of them.
        assets += std::string("<asset><assetpath>/Trip/") + name + "</assetpath><asset-mini-original>" +
                  bytes.toBase64().toStdString() + "</asset-mini-original></asset>";
    }
    // The decoders load with the first file opened; a picture from memory alone does not load them.
    Image(CString::FromUtf8((local.path() / "a.jpg").string()).GetString(), 0).Open();
    m_service->Script("[" + Rule(Listing({}, {"a.jpg", "b.jpg", "c.jpg"})) +
                      R"(, {"kind": "GetMultiAssetsMiniOriginals", "results": ")" + "<asset-list>" + assets +
                      "</asset-list>\"}]");
    const std::size_t codesBefore = m_codes.Codes().size();
    ASSERT_TRUE(m_manager->BrowseFolder(trip, true, false, true));
    // Two conditions: the count falls to 0 when the requests for item pictures are answered, and
    // the folder's picture is there once it has been made of them.
    ASSERT_TRUE(orquil::test::WaitUntil([&] {
        return m_manager->GetContext()->thumbnailRequests.load() == 0 && store.Has(trip->GetPath());
    }));
    for (const OnlineNodePtr& child : m_manager->GetDataTree().GetChildren(trip))
        EXPECT_EQ(child->ThumbnailReady, 1) << CString(child->GetName()).ToUtf8();
    QImage picture;
    ASSERT_TRUE(store.GetFittedThumbnail(trip->Entry, QSize(), picture, false));
    // The picture is composed for the folder and is 320 wide, where the items' own are 48.
    EXPECT_EQ(picture.width(), 320);
    EXPECT_EQ(trip->ThumbnailReady, 1);
    // Announced to the folder's parent as well as the items to their folder.
    const std::vector<std::int32_t> codes = m_codes.Codes();
    EXPECT_GE(std::count(codes.begin() + static_cast<long>(codesBefore), codes.end(), OCP_THUMBNAILSREADY), 2);

    // Listed again after its items went elsewhere: the old picture goes with them, and back in the
    // parent the folder gets no picture made of items it no longer holds.
    m_service->Script("[" + Rule(Listing({}, {})) + "]");
    ASSERT_TRUE(m_manager->BrowseFolder(trip, true, true, true));
    ASSERT_TRUE(m_manager->WaitForRequests());
    EXPECT_TRUE(m_manager->GetDataTree().GetChildren(trip).empty());
    EXPECT_FALSE(store.Has(trip->GetPath()));
    m_service->Script("[" + Rule(Listing({"Empty", "Trip"}, {})) + "]");
    ASSERT_TRUE(m_manager->BrowseFolder(root, true, true, true));
    ASSERT_TRUE(m_manager->WaitForRequests());
    // The flag reaches 1 although the store has no picture: it says that the folder has been dealt
    // with, not that a picture exists.
    ASSERT_TRUE(orquil::test::WaitUntil([&] { return trip->ThumbnailReady == 1; }));
    EXPECT_FALSE(store.Has(trip->GetPath()));
}

TEST_F(OnlineListingTest, ThumbnailsComeInBatchesOfFiveAndLateAnswersAreNotAnnounced)
{
    std::vector<std::string> twelve;
    for (int i = 0; i < 12; ++i)
        twelve.push_back("p" + std::to_string(i) + ".jpg");
    m_service->Script("[" + Rule(Listing({"Other"}, twelve)) + "]");
    const OnlineNodePtr root = m_manager->GetDataTree().GetRoot();
    ASSERT_TRUE(m_manager->BrowseFolder(root, true, false, true));
    auto batches = [&] { return Requests("GetMultiAssetsMiniOriginals"); };
    auto announced = [&] {
        const std::vector<std::int32_t> codes = m_codes.Codes();
        return std::count(codes.begin(), codes.end(), OCP_THUMBNAILSREADY);
    };
    // Each batch is announced before the next is asked for.
    ASSERT_TRUE(orquil::test::WaitUntil([&] {
        // Twelve items give batches of 5, 5 and 2. The count of requests alone is not enough, as
        // the last answer may still be on its way, so the announcements and the open requests are
        // waited for too.
        return batches() == 3 && announced() == 3 && m_manager->GetContext()->thumbnailRequests.load() == 0;
    }));
    // The service's pictures here are no pictures: every item ends without one, not asked again.
    for (const OnlineNodePtr& child : m_manager->GetDataTree().GetChildren(root))
        EXPECT_EQ(child->ThumbnailReady, child->IsFolder() ? 1 : 2) << CString(child->GetName()).ToUtf8();
    // The flag ends at 2 for an item whose answer was no picture and at 1 for the folder; neither
    // value leads to another request, so the count stays at 3.
    EXPECT_EQ(batches(), 3);

    // An answer held until the user went elsewhere is not announced and asks for no more.
    m_service->Script(R"([{"kind": "GetMultiAssetsMiniOriginals", "hold": true}, )" + Rule(Listing({}, twelve), 2) + "]");
    const OnlineNodePtr other = m_manager->GetDataTree().FindChildByName(root, u"Other");
    ASSERT_TRUE(m_manager->BrowseFolder(other, true, false, true));
    ASSERT_TRUE(orquil::test::WaitUntil([&] { return batches() == 4; }));
    // The user leaves while the fourth batch is held. The twelve items of Other would need three
    // batches, but the count stays at 4 after the answer, since no more are asked for a folder
    // that is no longer shown.
    m_manager->SetCurrentFolder(root);
    const auto before = m_codes.Codes();
    m_service->Release();
    ASSERT_TRUE(orquil::test::WaitUntil([&] { return m_manager->GetContext()->thumbnailRequests.load() == 0; }));
    const auto after = m_codes.Codes();
    EXPECT_EQ(std::count(after.begin() + static_cast<long>(before.size()), after.end(), OCP_THUMBNAILSREADY), 0);
    EXPECT_EQ(batches(), 4);
}

} // namespace

namespace {

// Counts how often a preview arrives; atomic, since the call may come from another thread than the
// test's.
struct PreviewSink : CLargePreviewCallback {
    void OnLargePreview(int, const OnlineNodePtr&, const QImage&) override { ++calls; }
    std::atomic<int> calls{0};
};

// A profile that comes back with another screen name throws the tree away and lists it again from
// the root; while something below the root is still changing, the tree stays as it is.
TEST_F(OnlineListingTest, AnotherScreenNameListsTheTreeAgainUnlessItIsBusy)
{
    const OnlineNodePtr root = ListRoot("[" + Rule(Listing({"F1"}, {})) + "]");
    ASSERT_TRUE(m_manager->GetDataTree().FindChildByName(root, u"F1"));
    // One profile answer with the given screen name, base64-coded like the one of the sign-in and
    // used for a single request.
    auto profile = [](const std::string& screenName) {
        const std::string text = "<profile><screenname>" + screenName + "</screenname></profile>";
        return R"({"kind": "GetProfile", "times": 1, "results": "<action-result>1</action-result><profile>)" +
               QByteArray::fromStdString(text).toBase64().toStdString() + "</profile>\"}";
    };
    auto resets = [&] {
        const std::vector<std::int32_t> codes = m_codes.Codes();
        return std::count(codes.begin(), codes.end(), OCP_TREERESET);
    };
    // The order matters: Bob is a new name and reloads the tree, Cleo differs from Bob but comes
    // while the root is busy, and in the last row Cleo is already the known name. Only the first
    // row may reset the tree.
    const struct {
        const char* name;
        const char* screenName;
        bool rootBusy;
        const char16_t* listed; // the folder the service lists from now on
        bool reloaded;
    } cases[] = {
        {"renamed", "Bob", false, u"F2", true},
        {"renamed while an upload runs", "Cleo", true, u"F3", false},
        {"same name", "Cleo", false, u"F4", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_service->Script("[" + profile(c.screenName) + ", " + Rule(Listing({CString(c.listed).ToUtf8()}, {})) + "]");
        root->BusyKind = c.rootBusy ? 2 : 0;
        const auto before = resets();
        const int profiles = Requests("GetProfile");
        ASSERT_TRUE(m_manager->RefreshProfile(nullptr));
        ASSERT_TRUE(orquil::test::WaitUntil([&] { return Requests("GetProfile") > profiles; }));
        // The profile's reply starts the new listing, so the callbacks are waited for first, then
        // the requests, then the callbacks of the listing. A single wait could end between the
        // two.
        ASSERT_TRUE(m_manager->GetContext()->WaitForCallbacks(10000));
        ASSERT_TRUE(m_manager->WaitForRequests());
        ASSERT_TRUE(m_manager->GetContext()->WaitForCallbacks(10000));
        // The difference is taken per row, as the codes add up over the test.
        EXPECT_EQ(resets() - before, c.reloaded ? 1 : 0);
        EXPECT_EQ(static_cast<bool>(m_manager->GetDataTree().FindChildByName(root, c.listed)), c.reloaded);
        root->BusyKind = 0;
        if (c.reloaded)
            EXPECT_FALSE(m_manager->GetDataTree().FindChildByName(root, u"F1")) << "the old tree is gone";
    }
}

// The preview of an item still being uploaded waits for it, behind the progress dialog after a
// second; Cancel there sends nothing.
TEST_F(OnlineListingTest, APreviewOfABusyItemWaitsUntilTheItemIsIdle)
{
    m_service->Script("[" + Rule(Listing({}, {"a.jpg"})) + R"(, {"kind": "GetAssetLargePreview", "hold": true}])");
    const OnlineNodePtr root = m_manager->GetDataTree().GetRoot();
    ASSERT_TRUE(m_manager->BrowseFolder(root, false, false, true));
    ASSERT_TRUE(m_manager->WaitForRequests());
    const OnlineNodePtr item = m_manager->GetDataTree().FindChildByName(root, u"a.jpg");
    ASSERT_TRUE(item);
    for (const bool cancel : {true, false}) {
        SCOPED_TRACE(cancel ? "cancelled" : "waited for");
        item->BusyKind = 3; // its upload still travelling
        std::vector<UINT> shown;
        std::thread finisher;
        OnlineManagerPrompts prompts;
        prompts.waitBehindProgress = [&](const OnlineProgressDialog& dialog, const auto& worker) {
            shown.push_back(dialog.textId);
            // A thread plays the end of the upload: after 300 ms it clears the mark under the
            // context's lock, while the wait goes on beside it. Without Cancel the worker must
            // notice the change, and the request is sent.
            if (!cancel)
                finisher = std::thread([&] {
                    Sleep(300);
                    std::lock_guard guard(m_manager->GetContext()->contextLock);
                    item->BusyKind = 0;
                });
            worker({[cancel] { return cancel; }});
        };
        m_manager->SetPrompts(std::move(prompts));
        PreviewSink sink;
        const int before = Requests("GetAssetLargePreview");
        const int id = m_manager->RequestLargePreview(item, &sink);
        // A thread object that is still joinable when it is destroyed ends the program; in the
        // cancelled pass no thread was started, hence the question.
        if (finisher.joinable())
            finisher.join();
        EXPECT_EQ(shown, std::vector<UINT>{235});
        EXPECT_EQ(id != 0, !cancel);
        if (id != 0) {
            // Cancelled before the answer is released, because the sink lives only for this pass
            // and must not be called afterwards.
            m_manager->CancelRequest(id);
            m_service->Release();
            ASSERT_TRUE(orquil::test::WaitUntil([&] { return Requests("GetAssetLargePreview") == before + 1; }));
        }
        item->BusyKind = 0;
    }
}

TEST_F(OnlineListingTest, APreviewCancelledBeforeItsAnswerNeverReachesTheSink)
{
    m_service->Script("[" + Rule(Listing({"F"}, {"a.jpg"})) + R"(, {"kind": "GetAssetLargePreview", "hold": true}])");
    const OnlineNodePtr root = m_manager->GetDataTree().GetRoot();
    ASSERT_TRUE(m_manager->BrowseFolder(root, false, false, true));
    ASSERT_TRUE(m_manager->WaitForRequests());
    PreviewSink sink;
    // A folder has no large preview: the id is 0, and nothing is sent for it.
    EXPECT_EQ(m_manager->RequestLargePreview(m_manager->GetDataTree().FindChildByName(root, u"F"), &sink), 0);
    const int id = m_manager->RequestLargePreview(m_manager->GetDataTree().FindChildByName(root, u"a.jpg"), &sink);
    ASSERT_NE(id, 0);
    m_manager->CancelRequest(id);
    m_service->Release();
    // The answer still comes back and is dropped.
    ASSERT_TRUE(orquil::test::WaitUntil([&] { return Requests("GetAssetLargePreview") == 1; }));
    // Cancelling the same id a second time, after the service has answered, is allowed and brings
    // the sink no call.
    m_manager->CancelRequest(id);
    EXPECT_EQ(sink.calls.load(), 0);
}

} // namespace

namespace {

// A listed file with a modified time and no picture size. The sync tests have this time compared
// with the local file's, so a date far in the future makes the online copy the newer one.
std::string TimedAsset(const std::string& name, const std::string& time)
{
    return "<asset><name>" + name + "</name><filesize-bytes>10</filesize-bytes><time-modified>" + time +
           "</time-modified></asset>";
}

// A synchronised folder's kept originals and developed results are the program's own: they do not
// go up as folders of the user's.
TEST_F(OnlineListingTest, SyncLeavesTheKeptOriginalsAndDevelopedFoldersAtHome)
{
    const std::string sync = "<folder-list>" + Folder("Sync", 5) + "</folder-list><asset-list></asset-list>";
    // The first rule lists the root with Sync, the second serves up to twenty further listings
    // with empty folders.
    m_service->Script("[" + Rule(sync) + "," + Rule("<folder-list></folder-list><asset-list></asset-list>", 20) + "]");
    ScopedTempDir local;
    for (const char* folder : {"[Originals]", "[Developed]"}) {
        std::filesystem::create_directories(local.path() / folder);
        ASSERT_TRUE(orquil::test::WriteTestJpeg(local.path() / folder / "a.jpg", 40, 30));
    }
    ASSERT_TRUE(orquil::test::WriteTestJpeg(local.path() / "a.jpg", 40, 30));
    COnlineFileOperations::SyncDefinition pair;
    pair.localFolder = CString::FromUtf8(local.path().string()).Str();
    pair.onlineFolder = u"Sync";
    pair.uploadType = 1;
    // Direction 1 sends up, as the one expected upload shows. Subfolders are included, so only
    // their names can keep the two bracketed folders out.
    pair.direction = 1;
    pair.subfolders = true;
    EXPECT_TRUE(m_manager->SyncFolderPair(pair, nullptr));
    ASSERT_TRUE(orquil::test::WaitUntil([&] { return m_manager->GetContext()->operationsOutstanding.load() == 0; }));
    EXPECT_EQ(Requests("CreateUpload"), 1);
    EXPECT_EQ(Requests("CreateOnlineFolder"), 0);
}

TEST_F(OnlineListingTest, SyncComparesUnderOnlineNamesAndRemovesOnlyWhatIsSafe)
{
    // The year 2999 makes the online copies newer than the files written by the test.
    const std::string future = "29991231000000";
    const std::string sync = "<folder-list>" + Folder("Sync", 5) + "</folder-list><asset-list></asset-list>";
    const std::string inside = "<folder-list></folder-list><asset-list>" + TimedAsset("photo.png.jpg", future) +
                               TimedAsset("only-online.jpg", future) + TimedAsset("shared.jpg", future) +
                               "</asset-list>";
    m_service->Script("[" + Rule(sync) + "," + Rule(inside, 20) + "]");
    ScopedTempDir local;
    ASSERT_TRUE(WritePng(local.path() / "photo.png", 40, 30));
    ASSERT_TRUE(orquil::test::WriteTestJpeg(local.path() / "shared.jpg", 40, 30));
    ASSERT_TRUE(orquil::test::WriteTestJpeg(local.path() / "only-local.jpg", 40, 30));
    // A sound is not taken by the service, so it is in neither of the upload counts below.
    orquil::test::WriteFile(local.path() / "song.mp3", "mp3");
    COnlineFileOperations::SyncDefinition pair;
    pair.localFolder = CString::FromUtf8(local.path().string()).Str();
    pair.onlineFolder = u"Sync";
    pair.uploadType = 5;
    ScopedTempDir work;
    m_service->SetContent("/Sync/photo.png.jpg", PackageBytes(work.path(), "photo.png.jpg", "P"));
    m_service->SetContent("/Sync/only-online.jpg", PackageBytes(work.path(), "only-online.jpg", "O"));
    m_service->SetContent("/Sync/shared.jpg", PackageBytes(work.path(), "shared.jpg", "S"));

    struct Case {
        const char* name;
        int direction;
        bool removeExtra;
        int uploads, downloads, onlineRemovals;
        bool localKept;
    } const cases[] = {
        // photo.png is photo.png.jpg online, and that one is newer: only only-local.jpg goes up.
        {"up with removal", 1, true, 1, 0, 1, true},
        // Both ways never removes, whatever the flag says; names are compared as they are, and
        // shared.jpg, newer online, only comes down: the older local copy does not replace it.
        {"both ways", 3, true, 2, 3, 0, true},
    };
    // Going up, photo.png is found as photo.png.jpg and shared.jpg under its own name, so
    // only-local.jpg is the one upload, and only-online.jpg is removed by the one request. Both
    // ways, photo.png and only-local.jpg go up and the three online files come down.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int uploadsBefore = Requests("CreateUpload");
        const int downloadsBefore = Requests("CreateDownload");
        const int removalsBefore = Requests("DeleteMultiOnlineAssets");
        pair.direction = c.direction;
        pair.removeExtra = c.removeExtra;
        EXPECT_TRUE(m_manager->SyncFolderPair(pair, nullptr));
        ASSERT_TRUE(orquil::test::WaitUntil([&] { return m_manager->GetContext()->operationsOutstanding.load() == 0; }));
        EXPECT_EQ(Requests("CreateUpload") - uploadsBefore, c.uploads);
        EXPECT_EQ(Requests("CreateDownload") - downloadsBefore, c.downloads);
        EXPECT_EQ(Requests("DeleteMultiOnlineAssets") - removalsBefore, c.onlineRemovals);
        EXPECT_TRUE(std::filesystem::exists(local.path() / "photo.png"));
        EXPECT_TRUE(std::filesystem::exists(local.path() / "only-local.jpg"));
        // The tree is emptied and the root marked as not listed, so the next row starts from the
        // service's listing and not from what this row left in the tree.
        m_manager->GetDataTree().ClearBelowRoot();
        m_manager->GetDataTree().GetRoot()->SubfolderState = 0;
        m_manager->GetDataTree().GetRoot()->FileState = 0;
        m_service->Script("[" + Rule(sync) + "," + Rule(inside, 20) + "]");
    }

    // A slow listing of the synced folder is waited for behind the progress dialog; its Cancel
    // fails the pair before anything is compared.
    const std::string heldInside = HeldListing(inside);
    pair.direction = 1;
    pair.removeExtra = true;
    for (const bool cancel : {true, false}) {
        SCOPED_TRACE(cancel ? "cancelled" : "waited for");
        m_manager->GetDataTree().ClearBelowRoot();
        m_manager->GetDataTree().GetRoot()->SubfolderState = 0;
        m_manager->GetDataTree().GetRoot()->FileState = 0;
        m_service->Rehold();
        m_service->Script("[" + Rule(sync) + "," + heldInside + "]");
        // The root is known beforehand, so that only the synced folder's own listing is waited for.
        ASSERT_TRUE(m_manager->BrowseFolder(m_manager->GetDataTree().GetRoot(), false, false, true));
        ASSERT_TRUE(m_manager->WaitForRequests());
        std::vector<UINT> shown;
        WaitBehindProgress(shown, cancel);
        // The local folder now also holds what the row before brought down, so the check below
        // asks only whether something went up, not how much.
        const int uploadsBefore = Requests("CreateUpload");
        const int removalsBefore = Requests("DeleteMultiOnlineAssets");
        EXPECT_EQ(m_manager->SyncFolderPair(pair, nullptr), !cancel);
        EXPECT_EQ(shown, std::vector<UINT>{21764});
        if (cancel)
            m_service->Release();
        ASSERT_TRUE(m_manager->WaitForRequests());
        ASSERT_TRUE(orquil::test::WaitUntil([&] { return m_manager->GetContext()->operationsOutstanding.load() == 0; }));
        // only-local.jpg is never online: a pair that ran sends it up.
        EXPECT_EQ(Requests("CreateUpload") - uploadsBefore > 0, !cancel);
        if (cancel)
            EXPECT_EQ(Requests("DeleteMultiOnlineAssets"), removalsBefore);
    }
    m_manager->SetPrompts({});
    m_manager->GetDataTree().ClearBelowRoot();
    m_manager->GetDataTree().GetRoot()->SubfolderState = 0;
    m_manager->GetDataTree().GetRoot()->FileState = 0;

    // Down with removal, but the online folder cannot be opened: the pair fails, nothing local goes.
    m_service->Script(R"([{"kind": "GetAssetsAndSubFolders", "status": "HTTP/1.1 500 Broken"}])");
    // The listing fails, so the folder's contents are unknown. With removal on, taking unknown for
    // empty would delete the local files; the pair has to fail instead.
    pair.direction = 2;
    pair.removeExtra = true;
    pair.onlineFolder = u"Gone";
    EXPECT_FALSE(m_manager->SyncFolderPair(pair, nullptr));
    EXPECT_TRUE(std::filesystem::exists(local.path() / "photo.png"));
    EXPECT_TRUE(std::filesystem::exists(local.path() / "only-local.jpg"));
    EXPECT_TRUE(std::filesystem::exists(local.path() / "song.mp3"));
    // A quit before the end removes nothing either.
    std::atomic<bool> quit{true};
    pair.onlineFolder = u"Sync";
    m_service->Script("[" + Rule(sync) + "," + Rule(inside, 20) + "]");
    // The callback answers quit from the first call on, although the listings would succeed this
    // time.
    EXPECT_FALSE(m_manager->SyncFolderPair(pair, [&] { return quit.load(); }));
    EXPECT_TRUE(std::filesystem::exists(local.path() / "only-local.jpg"));
}

// A synchronised folder sends what an upload of it would send, and compares each file under the
// name it takes online: a raw file goes up, a name cut to its online length is found online.
TEST_F(OnlineListingTest, SyncSendsWhatAnUploadSendsUnderTheNamesFilesTakeOnline)
{
    const std::string future = "29991231000000";
    const std::string longName(120, 'n');
    const std::string sync = "<folder-list>" + Folder("Sync", 5) + "</folder-list><asset-list></asset-list>";
    // Online the name has 100 letters and the extension, on disk 120. Only when the local name is
    // cut the same way are the two seen as one file, and the newer online copy then keeps it from
    // going up.
    const std::string inside = "<folder-list></folder-list><asset-list>" +
                               TimedAsset(longName.substr(0, 100) + ".jpg", future) + "</asset-list>";
    m_service->Script("[" + Rule(sync) + "," + Rule(inside, 20) + "]");
    ScopedTempDir local;
    ASSERT_TRUE(orquil::test::WriteTestJpeg(local.path() / (longName + ".jpg"), 40, 30));
    orquil::test::WriteFile(local.path() / "raw.cr3", "raw");
    COnlineFileOperations::SyncDefinition pair;
    pair.localFolder = CString::FromUtf8(local.path().string()).Str();
    pair.onlineFolder = u"Sync";
    pair.uploadType = 1;
    pair.direction = 1;
    EXPECT_TRUE(m_manager->SyncFolderPair(pair, nullptr));
    const std::vector<TransferItem> items = m_manager->GetUploadList().Snapshot();
    // The one item is the raw file, whose three bytes are no picture: the sync chooses by the
    // file's name, not by its content.
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].sourcePath.Str(), CString::FromUtf8((local.path() / "raw.cr3").string()).Str());
    ASSERT_TRUE(orquil::test::WaitUntil([&] { return m_manager->GetContext()->operationsOutstanding.load() == 0; }));
}

// The sync list's run compares and starts its transfers behind its progress dialog, whose Cancel
// starts nothing more; a pair whose uploads are still waiting or on their way runs nothing at all,
// for they would go a second time.
TEST_F(OnlineListingTest, SyncRunsBehindItsDialogAndABusyPairRunsNothing)
{
    const std::string sync = "<folder-list>" + Folder("Sync", 5) + "</folder-list><asset-list></asset-list>";
    const std::string empty = "<folder-list></folder-list><asset-list></asset-list>";
    ScopedTempDir local;
    ASSERT_TRUE(orquil::test::WriteTestJpeg(local.path() / "a.jpg", 40, 30));
    // The sync list's own record, from which the run makes its pair; mode 1 sends up, as the last
    // row's upload shows.
    SyncFolderRec record;
    record.LocalPath = CString::FromUtf8(local.path().string()).Str();
    record.OnlinePath = u"Sync";
    record.SyncMode = 1;

    struct Case {
        const char* name;
        bool busy, cancel;
        bool result;
        std::vector<UINT> shown;
        int uploads;
    } const cases[] = {
        {"busy", true, false, false, {}, 0},
        {"cancelled", false, true, false, {316}, 0},
        {"run", false, false, true, {316}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_manager->GetDataTree().ClearBelowRoot();
        m_manager->GetDataTree().GetRoot()->SubfolderState = 0;
        m_manager->GetDataTree().GetRoot()->FileState = 0;
        m_service->Script("[" + Rule(sync) + "," + Rule(empty, 20) + "]");
        m_manager->GetUploadList().Clear();
        // A waiting upload from the pair's local folder to its online folder makes the pair busy.
        // The run then answers false without its dialog and without a single request.
        if (c.busy) {
            TransferItem waiting;
            waiting.itemId = 1;
            waiting.state = TRANSFER_ITEM_WAITING;
            waiting.sourcePath = CString::FromUtf8((local.path() / "a.jpg").string());
            waiting.destinationPath = CString(m_manager->GetDataTree().GetRoot()->GetPath() + u"/Sync/a.jpg");
            m_manager->GetUploadList().Add(waiting);
        }
        std::vector<UINT> shown;
        OnlineManagerPrompts prompts;
        prompts.waitBehindProgress = [&](const OnlineProgressDialog& dialog, const auto& worker) {
            // Other waits, such as one for a slow listing, may show a dialog of their own. They
            // are let through and not noted, so only the run's own dialog is counted and
            // cancelled.
            if (dialog.textId == 316) {
                EXPECT_EQ(dialog.captionId, 315u);
                shown.push_back(dialog.textId);
            }
            worker({[&] { return c.cancel && dialog.textId == 316; }});
        };
        m_manager->SetPrompts(std::move(prompts));
        const int requestsBefore = static_cast<int>(m_service->Log().size());
        const int uploadsBefore = Requests("CreateUpload");
        EXPECT_EQ(m_manager->RunSyncRecords({record}), c.result);
        ASSERT_TRUE(orquil::test::WaitUntil([&] { return m_manager->GetContext()->operationsOutstanding.load() == 0; }));
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(Requests("CreateUpload") - uploadsBefore, c.uploads);
        if (c.busy)
            EXPECT_EQ(static_cast<int>(m_service->Log().size()), requestsBefore) << "nothing was asked of the service";
    }
    m_manager->SetPrompts({});
}

// What is new online lands in the local folder of the same name as it is written on the disk,
// whose case matters there.
TEST_F(OnlineListingTest, SyncDownloadsIntoTheLocalFoldersAsTheyAreWritten)
{
    const std::string sync = "<folder-list>" + Folder("Sync", 5) + "</folder-list><asset-list></asset-list>";
    const std::string inside = "<folder-list>" + Folder("Trip", 6) + "</folder-list><asset-list></asset-list>";
    const std::string trip = "<folder-list></folder-list><asset-list>" + TimedAsset("new.jpg", "20200101000000") +
                             "</asset-list>";
    // Three levels in the order they are asked for: the root, Sync and Trip.
    m_service->Script("[" + Rule(sync) + "," + Rule(inside) + "," + Rule(trip, 20) + "]");
    ScopedTempDir local;
    std::filesystem::create_directories(local.path() / "Trip");
    COnlineFileOperations::SyncDefinition pair;
    pair.localFolder = CString::FromUtf8(local.path().string()).Str();
    pair.onlineFolder = u"Sync";
    pair.direction = 2;
    pair.subfolders = true;
    EXPECT_TRUE(m_manager->SyncFolderPair(pair, nullptr));
    const std::vector<TransferItem> items = m_manager->GetDownloadList().Snapshot();
    ASSERT_EQ(items.size(), 1u);
    // Compared letter by letter: a path with trip instead of Trip would be another folder on a
    // disk that tells case apart.
    EXPECT_EQ(items[0].destinationPath.Str(), CString::FromUtf8((local.path() / "Trip" / "new.jpg").string()).Str());
    ASSERT_TRUE(orquil::test::WaitUntil([&] { return m_manager->GetContext()->operationsOutstanding.load() == 0; }));
}

} // namespace

namespace {

TEST_F(OnlineListingTest, StoppedUploadsGoOnWhenRestartedAndOnlyEndedItemsCanBeRemoved)
{
    // The held request fails when let go: the stop reaches the job through a thread of its own, so
    // a request that succeeded could end the upload before the stop arrives; a stopped job, or one
    // that fails while asked to stop, is a stopped item either way.
    m_service->Script("[" + Rule(Listing({}, {})) +
                      R"(, {"kind": "CreateUpload", "hold": true, "times": 1, "status": "HTTP/1.1 500 Broken"}])");
    const OnlineNodePtr root = m_manager->GetDataTree().GetRoot();
    ASSERT_TRUE(m_manager->BrowseFolder(root, true, false, true));
    ASSERT_TRUE(m_manager->WaitForRequests());
    ScopedTempDir local;
    ASSERT_TRUE(orquil::test::WriteTestJpeg(local.path() / "a.jpg", 64, 48));
    ASSERT_NE(m_manager->StartUploads({CString::FromUtf8((local.path() / "a.jpg").string()).Str()}, root, 1), 0);
    ASSERT_TRUE(orquil::test::WaitUntil([&] { return Requests("CreateUpload") == 1; }));
    std::vector<std::int32_t> ids;
    m_manager->GetUploadList().GetAllIds(ids);
    ASSERT_EQ(ids.size(), 1u);
    EXPECT_FALSE(m_manager->RemoveUpload(ids[0])); // on its way
    // true asks for a pause, so that the item ends stopped and can go on later; with false it
    // would be cancelled.
    EXPECT_TRUE(m_manager->StopUploads(ids, true));
    m_service->Release();
    ASSERT_TRUE(orquil::test::WaitUntil([&] { return m_manager->GetContext()->operationsOutstanding.load() == 0; }));
    TransferItem item;
    ASSERT_TRUE(m_manager->GetUploadList().GetItem(ids[0], item));
    EXPECT_EQ(item.state, TRANSFER_ITEM_STOPPED);

    m_manager->RestartUploads(ids, false);
    ASSERT_TRUE(orquil::test::WaitUntil([&] { return m_manager->GetContext()->operationsOutstanding.load() == 0; }));
    const std::vector<TransferItem> items = m_manager->GetUploadList().Snapshot();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].state, TRANSFER_ITEM_DONE);
    // The id is read from the list again, so the check holds whatever id the restart left the item
    // with.
    EXPECT_TRUE(m_manager->RemoveUpload(items[0].itemId));
    EXPECT_TRUE(m_manager->GetUploadList().Snapshot().empty());
}

// The walk of an upload runs behind its progress dialog, whose bar has seven steps per file that
// goes (five as the walk finds it, one as its job is built, one as it is handed over) and one at
// each end; a cancel there hands nothing over and leaves no half-made items in the tree.
TEST_F(OnlineListingTest, UploadWalkRunsBehindItsDialogAndCancelSendsNothing)
{
    const OnlineNodePtr root = ListRoot("[" + Rule(Listing({}, {})) + "]");
    ScopedTempDir local;
    ASSERT_TRUE(orquil::test::WriteTestJpeg(local.path() / "a.jpg", 64, 48));
    std::filesystem::create_directories(local.path() / "Trip");
    ASSERT_TRUE(orquil::test::WriteTestJpeg(local.path() / "Trip" / "b.jpg", 64, 48));
    // Neither counts: the service does not take the one, the walk skips the other.
    std::ofstream(local.path() / "Trip" / "notes.txt") << "not a picture";
    std::filesystem::create_directories(local.path() / "Trip" / ".cache");
    ASSERT_TRUE(orquil::test::WriteTestJpeg(local.path() / "Trip" / ".cache" / "c.jpg", 64, 48));
    const std::vector<std::u16string> selection = {CString::FromUtf8((local.path() / "a.jpg").string()).Str(),
                                                   CString::FromUtf8((local.path() / "Trip").string()).Str()};
    EXPECT_EQ(m_manager->CountUploadFiles(selection), 2);
    for (const bool cancel : {true, false}) {
        SCOPED_TRACE(cancel ? "cancelled" : "let run");
        std::vector<OnlineProgressDialog> shown;
        int steps = 0;
        OnlineManagerPrompts prompts;
        prompts.waitBehindProgress = [&](const OnlineProgressDialog& dialog, const auto& worker) {
            shown.push_back(dialog);
            // The worker gets two functions, one that tells whether to cancel and one that moves
            // the bar. The cancel is tied to this dialog's text, so other waits run through.
            worker({[&] { return cancel && dialog.textId == 21768; }, [&](int by) { steps += by; }});
        };
        m_manager->SetPrompts(std::move(prompts));
        const int result = m_manager->StartUploads(selection, root, 1);
        const auto walk = std::find_if(shown.begin(), shown.end(), [](const auto& d) { return d.textId == 21768; });
        ASSERT_NE(walk, shown.end());
        EXPECT_EQ(walk->captionId, 21767u);
        EXPECT_EQ(walk->range, 7 * 2 + 2);
        // Two files make 7 x 2 + 2 = 16 steps. When cancelled from the start only the two end
        // steps are made, none for a file.
        EXPECT_EQ(steps, cancel ? 2 : 7 * 2 + 2);
        EXPECT_EQ(result != 0, !cancel);
        EXPECT_EQ(m_manager->GetUploadList().Snapshot().size(), cancel ? 0u : 2u);
        if (cancel) {
            EXPECT_TRUE(ChildNames(root).empty());
            EXPECT_EQ(m_manager->GetContext()->uploadsOutstanding.load(), 0);
        }
    }
    ASSERT_TRUE(orquil::test::WaitUntil([&] { return m_manager->GetContext()->operationsOutstanding.load() == 0; }));
}

// Building the download jobs runs behind their progress dialog, one step per planned file and one
// for the hand-over; a cancel there hands nothing over.
TEST_F(OnlineListingTest, DownloadJobsAreBuiltBehindTheirDialogAndCancelFetchesNothing)
{
    const OnlineNodePtr root = ListRoot("[" + Rule(Listing({}, {"a.jpg", "b.jpg"})) + "]");
    ScopedTempDir work;
    m_service->SetContent("/a.jpg", PackageBytes(work.path(), "a.jpg", "AAAA"));
    m_service->SetContent("/b.jpg", PackageBytes(work.path(), "b.jpg", "BBBB"));
    const std::vector<OnlineNodePtr> nodes = {m_manager->GetDataTree().FindChildByName(root, u"a.jpg"),
                                              m_manager->GetDataTree().FindChildByName(root, u"b.jpg")};
    const std::u16string dest = CString::FromUtf8((work.path() / "dest").string()).Str();
    for (const bool cancel : {true, false}) {
        SCOPED_TRACE(cancel ? "cancelled" : "let run");
        std::vector<OnlineProgressDialog> shown;
        int steps = 0;
        OnlineManagerPrompts prompts;
        prompts.waitBehindProgress = [&](const OnlineProgressDialog& dialog, const auto& worker) {
            shown.push_back(dialog);
            worker({[&] { return cancel && dialog.textId == 21770; }, [&](int by) { steps += by; }});
        };
        m_manager->SetPrompts(std::move(prompts));
        const int result = m_manager->StartDownloads(nodes, dest);
        const auto jobs = std::find_if(shown.begin(), shown.end(), [](const auto& d) { return d.textId == 21770; });
        ASSERT_NE(jobs, shown.end());
        // Both files are planned behind a single dialog, not one each.
        EXPECT_EQ(std::count_if(shown.begin(), shown.end(), [](const auto& d) { return d.textId == 21770; }), 1);
        EXPECT_EQ(jobs->captionId, 21769u);
        EXPECT_EQ(jobs->range, 2 + 1);
        // Two files and the hand-over make 3 steps; a Cancel at the start leaves the bar at 0,
        // without the end steps an upload has.
        EXPECT_EQ(steps, cancel ? 0 : 2 + 1);
        EXPECT_EQ(result != 0, !cancel);
        EXPECT_EQ(m_manager->GetDownloadList().Snapshot().size(), cancel ? 0u : 2u);
        ASSERT_TRUE(orquil::test::WaitUntil([&] { return m_manager->GetContext()->operationsOutstanding.load() == 0; }));
    }
}

// Stopping and cancelling listed items is one rule for uploads and downloads: a pause asks a failed
// item to stop too (the queue file then stores it as stopped), a cancel ends a stopped one at once,
// and over 100 items the status window hears one reset instead of a change per row.
TEST_F(OnlineManagerTest, StoppingListedItemsIsOneRuleForBothDirections)
{
    // Counts what a status window would hear. A change is counted only when newId is 0; calls with
    // another value are passed over.
    struct Heard : COnlineTransferOperationQueueHandler {
        void OnItemAdded(int, std::int32_t) override {}
        void OnItemChanged(int, std::int32_t, std::int32_t newId) override { changes += newId == 0; }
        void OnItemRemoved(int, std::int32_t) override {}
        void OnItemsReset(int) override { ++resets; }
        int changes = 0;
        int resets = 0;
    };
    const struct {
        std::int32_t before;
        bool pause;
        std::int32_t after;
    } rules[] = {
        {TRANSFER_ITEM_FAILED, true, TRANSFER_ITEM_STOP_REQUESTED},
        {TRANSFER_ITEM_STOPPED, true, TRANSFER_ITEM_STOPPED},
        {TRANSFER_ITEM_STOPPED, false, TRANSFER_ITEM_CANCELLED},
        {TRANSFER_ITEM_FAILED, false, TRANSFER_ITEM_CANCELLED},
        {TRANSFER_ITEM_DONE, true, TRANSFER_ITEM_DONE},
    };
    // Five rules, two directions and two counts make 20 runs. 101 is the first count above 100,
    // where single notices give way to one reset.
    for (const bool upload : {true, false})
        for (const auto& rule : rules)
            for (const int count : {1, 101}) {
                SCOPED_TRACE(std::string(upload ? "upload" : "download") + " from " + std::to_string(rule.before) +
                             (rule.pause ? " paused, " : " cancelled, ") + std::to_string(count) + " items");
                TransferItemList& list = upload ? m_manager->GetUploadList() : m_manager->GetDownloadList();
                list.Clear();
                std::vector<std::int32_t> ids;
                for (int n = 1; n <= count; ++n) {
                    TransferItem item;
                    item.itemId = n;
                    item.state = rule.before;
                    // Set on each item to see it cleared: an item that is stopped or cancelled
                    // must not start again by itself when the network returns.
                    item.deferredRetry = 1;
                    list.Add(item);
                    ids.push_back(n);
                }
                Heard heard;
                list.SetListener(&heard);
                if (upload)
                    m_manager->StopUploads(ids, rule.pause);
                else
                    m_manager->StopDownloads(ids, rule.pause);
                // Taken off before heard goes out of scope, since the list was given its address.
                list.SetListener(nullptr);
                for (const TransferItem& item : list.Snapshot()) {
                    EXPECT_EQ(item.state, rule.after);
                    EXPECT_EQ(item.deferredRetry, 0);
                }
                // A stopped item that is paused keeps its state and is still reported; only a
                // finished one brings no notice.
                const bool moved = rule.before != TRANSFER_ITEM_DONE;
                EXPECT_EQ(heard.changes, moved && count == 1 ? 1 : 0);
                EXPECT_EQ(heard.resets, moved && count == 101 ? 1 : 0);
            }
    m_manager->GetUploadList().Clear();
    m_manager->GetDownloadList().Clear();
}

TEST_F(OnlineManagerTest, TheDownloadCacheKeepsTheFilesOfItemsStillOnTheirWay)
{
    const std::filesystem::path cache = m_folder.path() / "DownloadCache";
    std::filesystem::create_directories(cache);
    // The states from 0 to 7, each with its own file in the cache, and ids from 1 on. Files of the
    // states 2, 3, 4 and 7 must survive the cleaning, the others go, as does a file that belongs
    // to no item.
    const std::int32_t states[] = {0, 1, 2, 3, 4, 5, 6, 7};
    for (std::int32_t state : states) {
        const std::filesystem::path file = cache / ("item" + std::to_string(state) + ".ZIP");
        orquil::test::WriteFile(file, "blocks");
        TransferItem item;
        item.itemId = state + 1;
        item.state = state;
        item.cachePath = CString::FromUtf8(file.string());
        m_manager->GetDownloadList().Add(item);
    }
    orquil::test::WriteFile(cache / "stray.ZIP", "x");
    m_manager->CleanDownloadCache();
    for (std::int32_t state : states)
        EXPECT_EQ(std::filesystem::exists(cache / ("item" + std::to_string(state) + ".ZIP")),
                  state == 2 || state == 3 || state == 4 || state == 7)
            << state;
    EXPECT_FALSE(std::filesystem::exists(cache / "stray.ZIP"));
}

} // namespace

namespace {

// The frame's rate read-out polls the running transfers; the status window, the lists' listener,
// hears of each item the poll moved on, so its rows do not stand still while the bytes go.
TEST_F(OnlineListingTest, TheRateReadoutsPollTellsTheStatusWindowOfRunningItems)
{
    m_service->Script("[" + Rule(Listing({}, {})) + R"(, {"kind": "CreateUpload", "hold": true, "times": 1}])");
    const OnlineNodePtr root = m_manager->GetDataTree().GetRoot();
    ASSERT_TRUE(m_manager->BrowseFolder(root, true, false, true));
    ASSERT_TRUE(m_manager->WaitForRequests());
    ScopedTempDir local;
    ASSERT_TRUE(orquil::test::WriteTestJpeg(local.path() / "a.jpg", 64, 48));
    ASSERT_NE(m_manager->StartUploads({CString::FromUtf8((local.path() / "a.jpg").string()).Str()}, root, 1), 0);
    ASSERT_TRUE(orquil::test::WaitUntil([&] { return Requests("CreateUpload") == 1; }));
    std::vector<std::int32_t> ids;
    ASSERT_EQ(m_manager->GetUploadList().GetAllIds(ids), 1);

    struct ChangeRecorder : COnlineTransferOperationQueueHandler {
        void OnItemAdded(int, std::int32_t) override {}
        void OnItemChanged(int kind, std::int32_t id, std::int32_t newId) override
        {
            if (newId == 0)
                changed.emplace_back(kind, id);
        }
        void OnItemRemoved(int, std::int32_t) override {}
        void OnItemsReset(int) override {}
        std::vector<std::pair<int, std::int32_t>> changed;
    } recorder;
    // The recorder listens only during the poll, so the one change it holds must come from there
    // and not from the start or the end of the upload.
    m_manager->GetUploadList().SetListener(&recorder);
    HeaderTransferFigures figures;
    // Reading the figures is what polls the transfers. The request is still held by the service at
    // this point, so the item is seen running and cannot have finished.
    ASSERT_TRUE(ReadTransferFigures(*m_manager, figures));
    m_manager->GetUploadList().SetListener(nullptr);
    EXPECT_EQ(recorder.changed, (std::vector<std::pair<int, std::int32_t>>{{TransferItemList::kUploads, ids[0]}}));
    TransferItem item;
    ASSERT_TRUE(m_manager->GetUploadList().GetItem(ids[0], item));
    EXPECT_EQ(item.state, TRANSFER_ITEM_RUNNING);

    m_service->Release();
    ASSERT_TRUE(orquil::test::WaitUntil([&] { return m_manager->GetContext()->operationsOutstanding.load() == 0; }));
}

TEST_F(OnlineListingTest, SignOutAsksUnlessToldNotToThenStopsAndSaves)
{
    m_service->Script("[" + Rule(Listing({}, {})) + R"(, {"kind": "CreateUpload", "hold": true, "times": 1}])");
    const OnlineNodePtr root = m_manager->GetDataTree().GetRoot();
    ASSERT_TRUE(m_manager->BrowseFolder(root, true, false, true));
    ASSERT_TRUE(m_manager->WaitForRequests());
    ScopedTempDir local;
    ASSERT_TRUE(orquil::test::WriteTestJpeg(local.path() / "a.jpg", 64, 48));
    ASSERT_NE(m_manager->StartUploads({CString::FromUtf8((local.path() / "a.jpg").string()).Str()}, root, 1), 0);
    ASSERT_TRUE(orquil::test::WaitUntil([&] { return Requests("CreateUpload") == 1; }));

    std::vector<UINT> asked;
    bool answer = false;
    OnlineManagerPrompts prompts;
    prompts.confirmStopTransfers = [&](HWND, UINT id, bool& dontAsk) {
        asked.push_back(id);
        // The mark to ask no more follows the answer: it stays off with the no and is set with the
        // yes, which is what the option below must then show.
        dontAsk = answer;
        return answer;
    };
    // The held upload is let go only once the sign-out has stopped it and waits for it to end:
    // let go earlier, it could finish before the stop and leave nothing to save.
    prompts.waitBehindProgress = [&](const OnlineProgressDialog&, const std::function<void(const OnlineProgress&)>& wait) {
        m_service->Release();
        wait({});
    };
    m_manager->SetPrompts(prompts);
    // The no keeps the session and the upload. The held request is let go by the wait, which comes
    // only after a yes.
    EXPECT_FALSE(m_manager->SignOut(0, nullptr)); // kept running
    EXPECT_TRUE(m_manager->IsSignedIn());
    answer = true;
    EXPECT_TRUE(m_manager->SignOut(0, nullptr));
    EXPECT_EQ(asked, (std::vector<UINT>{273, 273}));
    {
        auto ref = m_options->GetOnlineOptions();
        auto guard = ref.GetGuard();
        EXPECT_EQ(guard.Lock()->OnlinePauseTransfersOnShutdown, 1u);
    }
    ASSERT_TRUE(orquil::test::WaitUntil([&] { return !m_manager->IsSignedIn(); }));
    // The stopped upload was saved, and the lists emptied.
    std::vector<TransferItem> items;
    // The file is read again until it holds an item, because the saving may finish after the call;
    // the snapshot is kept for the checks behind.
    ASSERT_TRUE(orquil::test::WaitUntil([&] {
        TransferItemList saved(TransferItemList::kUploads);
        if (!TransferQueueFile::Read(saved, CString::FromUtf8((m_folder.path() / "UploadTransferQueue-u1.dat").string())))
            return false;
        items = saved.Snapshot();
        return !items.empty();
    })) << "no stopped upload saved";
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].state, TRANSFER_ITEM_STOPPED);
    EXPECT_TRUE(m_manager->GetUploadList().Snapshot().empty());
}

} // namespace

namespace {

TEST_F(OnlineManagerTest, ACancelledWaitKeepsTheSessionAndAnsweredRequestsLetItGo)
{
    COnlineContext& context = *m_manager->GetContext();
    context.signedIn = 1;
    // The session and the open reply are set by hand: without services there is no real request,
    // and the manager sees only the flag and the counter.
    context.operationsOutstanding = 1; // a reply still on its way
    int waits = 0;
    bool cancel = true;
    OnlineManagerPrompts prompts;
    prompts.waitBehindProgress = [&](const OnlineProgressDialog& dialog, const auto& worker) {
        ++waits;
        EXPECT_EQ(dialog.textId, 260u);
        // The worker asks this function whether to cancel. In the second wait the question itself
        // brings the reply, by setting the counter to 0, so the wait ends on its own.
        worker({[&] {
            if (!cancel)
                context.operationsOutstanding = 0; // the reply came
            return cancel;
        }});
    };
    m_manager->SetPrompts(prompts);
    EXPECT_EQ(m_manager->SignOut(0, nullptr), FALSE);
    // A cancelled sign-out leaves no closing mark behind, so that the session can go on.
    EXPECT_EQ(context.closing.load(), 0);
    EXPECT_TRUE(m_manager->IsSignedIn());
    cancel = false;
    EXPECT_EQ(m_manager->WaitForTransfersToStop(nullptr), 1);
    EXPECT_EQ(waits, 2);
}

} // namespace

namespace {

TEST_F(OnlineListingTest, FilesOfTwoGigabytesAndMoreAreRefusedWithAProblemLine)
{
    m_service->Script("[" + Rule(Listing({}, {})) + "]");
    const OnlineNodePtr root = m_manager->GetDataTree().GetRoot();
    ASSERT_TRUE(m_manager->BrowseFolder(root, true, false, true));
    ASSERT_TRUE(m_manager->WaitForRequests());
    ScopedTempDir local;
    const std::filesystem::path big = local.path() / "big.jpg";
    orquil::test::WriteFile(big, "");
    // 2 x 2^30 = 2147483648 bytes, the first size that no longer fits a signed 32-bit number, is
    // refused already; small.jpg goes up all the same.
    std::filesystem::resize_file(big, std::uintmax_t{2} << 30); // sparse: no disk taken
    ASSERT_TRUE(orquil::test::WriteTestJpeg(local.path() / "small.jpg", 32, 24));
    ASSERT_NE(m_manager->StartUploads({CString::FromUtf8(big.string()).Str(),
                                       CString::FromUtf8((local.path() / "small.jpg").string()).Str()},
                                      root, 1),
              0);
    ASSERT_TRUE(orquil::test::WaitUntil([&] { return m_manager->GetContext()->operationsOutstanding.load() == 0; }));
    EXPECT_EQ(Requests("CreateUpload"), 1);
    EXPECT_EQ(ChildNames(root), (std::vector<std::u16string>{u"small.jpg"}));
    EXPECT_NE(m_manager->FormatUploadProblems().find(u"big.jpg"), std::u16string::npos);
}

// What the drop could not do is told once the jobs are handed over: an account without uploads, the
// items left behind and a nearly full storage; a caller that reports for itself hears nothing.
TEST_F(OnlineListingTest, AnUploadTellsWhatItCouldNotDo)
{
    const OnlineNodePtr root = ListRoot("[" + Rule(Listing({}, {})) + "]");
    ScopedTempDir local;
    const std::filesystem::path big = local.path() / "big.jpg";
    orquil::test::WriteFile(big, "");
    std::filesystem::resize_file(big, std::uintmax_t{2} << 30); // sparse: no disk taken

    // Icon 0 is a box without an icon, the one about the storage. When both boxes come, the
    // problem is told first and the storage second; 950 of 1000 is above nine tenths.
    struct Case {
        const char* name;
        bool allowed;
        std::int64_t used; // of 1000
        bool withBig;
        bool silent;
        bool submitted;
        std::vector<UINT> icons; // one per message box, in order
    } const cases[] = {
        {"uploads not allowed", false, 0, false, false, false, {MB_ICONWARNING}},
        {"one file too big", true, 0, true, false, true, {MB_ICONERROR}},
        {"storage nearly full", true, 950, false, false, true, {0}},
        {"both", true, 950, true, false, true, {MB_ICONERROR, 0}},
        {"silent caller", true, 950, true, true, true, {}},
        {"silent without uploads", false, 0, false, true, false, {}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OnlineAccountProfileRecord record = m_manager->GetProfileRecord();
        record.uploadAllowed = c.allowed;
        record.totalSpace = 1000;
        record.usedSpace = c.used;
        m_manager->SetProfileRecord(record);
        // A new name for each row, so that no file meets one from an earlier row and no collision
        // is asked about.
        const std::filesystem::path small = local.path() / ("small" + std::to_string(++n) + ".jpg");
        ASSERT_TRUE(orquil::test::WriteTestJpeg(small, 32, 24));
        std::vector<std::u16string> files{CString::FromUtf8(small.string()).Str()};
        if (c.withBig)
            files.push_back(CString::FromUtf8(big.string()).Str());
        orquil::window::CScriptedPromptService prompts;
        orquil::window::CScopedPromptService scope{&prompts};
        EXPECT_EQ(m_manager->StartUploads(files, root, 1, c.silent) != 0, c.submitted);
        ASSERT_TRUE(orquil::test::WaitUntil([&] { return m_manager->GetContext()->operationsOutstanding.load() == 0; }));
        std::vector<UINT> icons;
        for (const auto& question : prompts.Questions())
            icons.push_back(question.type & MB_ICONMASK);
        EXPECT_EQ(icons, c.icons);
        // The first box must name the file that was left behind.
        if (!icons.empty() && c.withBig && !c.silent)
            EXPECT_NE(prompts.Questions()[0].text.find(u"big.jpg"), std::u16string::npos);
    }
}

// A link found in a dropped folder goes up as what it points at, even outside the folder; one that
// leads back into the folder being walked is passed over.
TEST_F(OnlineListingTest, LinksInADroppedFolderGoUpAsTheirTargets)
{
    const OnlineNodePtr root = ListRoot("[" + Rule(Listing({}, {})) + "]");
    ScopedTempDir local;
    const std::filesystem::path trip = local.path() / "Trip";
    const std::filesystem::path outside = local.path() / "Outside";
    std::filesystem::create_directories(trip);
    std::filesystem::create_directories(outside);
    ASSERT_TRUE(orquil::test::WriteTestJpeg(trip / "a.jpg", 32, 24));
    ASSERT_TRUE(orquil::test::WriteTestJpeg(outside / "b.jpg", 32, 24));
    ASSERT_TRUE(orquil::test::WriteTestJpeg(local.path() / "c.jpg", 32, 24));
    // more leads to a folder outside Trip, pic.jpg to a file outside it, back into the folder
    // being walked, and dangling.jpg nowhere. The names online are those of the targets, Outside
    // and c.jpg, and the last two links give nothing.
    std::filesystem::create_directory_symlink(outside, trip / "more");
    std::filesystem::create_symlink(local.path() / "c.jpg", trip / "pic.jpg");
    std::filesystem::create_directory_symlink(trip, outside / "back"); // Trip/more/back is Trip again
    std::filesystem::create_symlink(local.path() / "gone.jpg", trip / "dangling.jpg");
    ASSERT_NE(m_manager->StartUploads({CString::FromUtf8(trip.string()).Str()}, root, 1), 0);
    const OnlineNodePtr tripNode = m_manager->GetDataTree().FindChildByName(root, u"Trip");
    ASSERT_TRUE(tripNode);
    EXPECT_EQ(ChildNames(tripNode), (std::vector<std::u16string>{u"a.jpg", u"Outside", u"c.jpg"}));
    const OnlineNodePtr linked = m_manager->GetDataTree().FindChildByName(tripNode, u"Outside");
    ASSERT_TRUE(linked);
    EXPECT_EQ(ChildNames(linked), std::vector<std::u16string>{u"b.jpg"});
    std::vector<std::int32_t> ids;
    // One upload each for a.jpg, b.jpg and c.jpg.
    EXPECT_EQ(m_manager->GetUploadList().GetAllIds(ids), 3);
    ASSERT_TRUE(orquil::test::WaitUntil([&] { return m_manager->GetContext()->operationsOutstanding.load() == 0; }));
}

// The program's own folders of kept originals and developed results stay out of a dropped folder's
// upload; a folder that only looks like one in another case is the user's and goes up.
TEST_F(OnlineListingTest, TheKeptOriginalsAndDevelopedFoldersStayOutOfAnUploadedFolder)
{
    const OnlineNodePtr root = ListRoot("[" + Rule(Listing({}, {})) + "]");
    ScopedTempDir local;
    const std::filesystem::path trip = local.path() / "Trip";
    // An empty folder name puts a.jpg in Trip itself. The last folder differs from [Originals] in
    // case alone and is an ordinary folder to the upload.
    const struct {
        const char* folder;
        const char* file;
    } layout[] = {{"", "a.jpg"}, {"[Originals]", "b.jpg"}, {"[Developed]", "c.jpg"}, {"[originals]", "d.jpg"}};
    for (const auto& place : layout) {
        std::filesystem::create_directories(trip / place.folder);
        ASSERT_TRUE(orquil::test::WriteTestJpeg(trip / place.folder / place.file, 32, 24));
    }
    ASSERT_NE(m_manager->StartUploads({CString::FromUtf8(trip.string()).Str()}, root, 1), 0);
    const OnlineNodePtr tripNode = m_manager->GetDataTree().FindChildByName(root, u"Trip");
    ASSERT_TRUE(tripNode);
    EXPECT_EQ(ChildNames(tripNode), (std::vector<std::u16string>{u"[originals]", u"a.jpg"}));
    std::vector<std::int32_t> ids;
    EXPECT_EQ(m_manager->GetUploadList().GetAllIds(ids), 2);
    ASSERT_TRUE(orquil::test::WaitUntil([&] { return m_manager->GetContext()->operationsOutstanding.load() == 0; }));
}

// An upload whose blocks the service refuses ends failed after its retries, and its row says the
// service refused the file instead of "Waiting".
TEST_F(OnlineListingTest, AFileTheServiceRefusesIsToldSoInItsRow)
{
    // The row's text is compared with a loaded string and must not be empty, so the language
    // bundle has to be there; another test may have loaded it already.
    if (!orquil::lang::IsBundleLoaded()) {
        ASSERT_TRUE(orquil::lang::LoadBundle(ORQUIL_LANGUAGE_BUNDLE));
    }
    const OnlineNodePtr root = ListRoot("[" + Rule(Listing({}, {})) + R"(, {"kind": "UploadBlock", "blockresult": -1}])");
    ScopedTempDir local;
    ASSERT_TRUE(orquil::test::WriteTestJpeg(local.path() / "a.jpg", 32, 24));
    ASSERT_NE(m_manager->StartUploads({CString::FromUtf8((local.path() / "a.jpg").string()).Str()}, root, 1), 0);
    // The conditions are read together, since between two retries the counter may be 0 and the
    // item failed for a moment; the third retry makes it final.
    ASSERT_TRUE(orquil::test::WaitUntil([&] {
        const std::vector<TransferItem> items = m_manager->GetUploadList().Snapshot();
        return m_manager->GetContext()->operationsOutstanding.load() == 0 && items.size() == 1 &&
               items[0].state == TRANSFER_ITEM_FAILED && items[0].retryCount == 3;
    }));
    const TransferItem item = m_manager->GetUploadList().Snapshot().front();
    EXPECT_EQ(item.statusText.Str(), orquil::lang::LoadString(292));
    EXPECT_FALSE(item.statusText.IsEmpty());
}

// A video goes up only within the account's limit, in MiB: 0 takes none, -1 any size.
// What the service takes: pictures, camera raw files of every kind the program knows, .mp4 clips
// within the account's limit; not sounds, other clips or other files.
TEST_F(OnlineListingTest, TheServiceTakesPicturesRawFilesAndClipsWithinTheLimit)
{
    ScopedTempDir local;
    OnlineAccountProfileRecord record = m_manager->GetProfileRecord();
    // -1 lifts the size limit for videos, so that clip.mp4 depends on its kind alone.
    record.maxVideoUploadFileSize = -1;
    m_manager->SetProfileRecord(record);
    const struct {
        const char* file;
        bool uploadable;
    } cases[] = {
        {"beach.jpg", true}, {"scan.TIF", true}, {"old.crw", true}, {"sigma.x3f", true}, {"small.nrw", true},
        {"clip.mp4", true},  {"clip.mov", false}, {"song.mp3", false}, {"notes.txt", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // One letter as content: the answer must come from the extension, whose case does not
        // matter, as scan.TIF shows.
        orquil::test::WriteFile(local.path() / c.file, "x");
        EXPECT_EQ(m_manager->IsUploadableFile(CString::FromUtf8((local.path() / c.file).string()).Str()), c.uploadable);
    }
}

TEST_F(OnlineListingTest, VideosGoUpOnlyWithinTheAccountsLimit)
{
    const OnlineNodePtr root = ListRoot("[" + Rule(Listing({}, {})) + "]");
    ScopedTempDir local;
    const struct {
        const char* file;
        std::int32_t limit;
        bool sent;
    } cases[] = {
        {"under.mp4", 1, false}, {"over.mp4", 2, true}, {"any.mp4", -1, true}, {"none.mp4", 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        OnlineAccountProfileRecord record = m_manager->GetProfileRecord();
        record.uploadAllowed = true;
        record.maxVideoUploadFileSize = c.limit;
        m_manager->SetProfileRecord(record);
        const std::filesystem::path clip = local.path() / c.file;
        orquil::test::WriteFile(clip, "");
        // 1572864 bytes lie between the limits of 1 and 2 MiB, so the first clip stays and the
        // second goes. The file is only stretched to its size and holds no real video.
        std::filesystem::resize_file(clip, 3 * 1048576 / 2); // 1.5 MiB
        orquil::window::CScriptedPromptService prompts;
        orquil::window::CScopedPromptService scope{&prompts};
        m_manager->StartUploads({CString::FromUtf8(clip.string()).Str()}, root, 3);
        // Shown at once when it goes; left out silently when it does not.
        EXPECT_EQ(static_cast<bool>(m_manager->GetDataTree().FindChildByName(root, CString::FromUtf8(c.file).Str())),
                  c.sent);
        EXPECT_TRUE(prompts.Questions().empty());
        std::vector<std::int32_t> ids;
        m_manager->GetUploadList().GetAllIds(ids);
        // Cancelled right away, as the test is only about what is taken; the wait then lets the
        // next row start with nothing outstanding.
        m_manager->StopUploads(ids, false);
        ASSERT_TRUE(orquil::test::WaitUntil([&] { return m_manager->GetContext()->operationsOutstanding.load() == 0; }));
    }
}

// A drop onto a local folder tells why nothing came: an account without downloads, or files that
// cannot be placed; a caller that reports for itself hears nothing.
TEST_F(OnlineListingTest, ADownloadTellsWhatItCouldNotDo)
{
    const OnlineNodePtr root = ListRoot("[" + Rule(Listing({}, {"a.jpg"})) + "]");
    const OnlineNodePtr item = m_manager->GetDataTree().FindChildByName(root, u"a.jpg");
    ASSERT_TRUE(item);
    ScopedTempDir work;
    // A file where the download cache folder would go: nothing can be planned.
    orquil::test::WriteFile(work.path() / "blocked", "x");
    const struct {
        const char* name;
        bool allowed;
        bool cacheBlocked;
        bool silent;
        std::vector<UINT> icons;
    } cases[] = {
        {"downloads not allowed", false, false, false, {MB_ICONWARNING}},
        {"not allowed, silent", false, false, true, {}},
        {"nowhere to put them", true, true, false, {MB_ICONWARNING}},
        {"nowhere, silent", true, true, true, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OnlineAccountProfileRecord record = m_manager->GetProfileRecord();
        record.downloadAllowed = c.allowed;
        m_manager->SetProfileRecord(record);
        // The last two rows point the cache below the plain file, where no folder can be made; the
        // others use the fixture's folder.
        SetTempFolder(*m_options, c.cacheBlocked ? work.path() / "blocked" / "temp" : m_folder.path());
        orquil::window::CScriptedPromptService prompts;
        orquil::window::CScopedPromptService scope{&prompts};
        // The result is 0 in all four rows; they differ only in the reason and in whether a box
        // tells it.
        EXPECT_EQ(m_manager->StartDownloads({item}, CString::FromUtf8((work.path() / "dest").string()).Str(), c.silent), 0);
        std::vector<UINT> icons;
        for (const auto& question : prompts.Questions())
            icons.push_back(question.type & MB_ICONMASK);
        EXPECT_EQ(icons, c.icons);
        EXPECT_TRUE(m_manager->GetDownloadList().Snapshot().empty());
    }
    // Put back so that the sign-out in TearDown finds the fixture's own folder.
    SetTempFolder(*m_options, m_folder.path());
}

} // namespace
