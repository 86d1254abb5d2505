#include "core/ProgramKey.h"
#include "core/RegistrySettings.h"
#include "options/COptions.h"
#include "options/OnlineOptions.h"
#include "platform/base/StoreFolders.h"
#include "platform/crypto/Crypto.h"
#include "tests/options/GroupRowChecks.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

namespace online_group_test {

using namespace options_test;

const std::u16string kOnlineKey = std::u16string(kOptionKey) + u"\\ZELOnline";

const DwordCase kOnlineValues[] = {
    {u"OnlinePauseTransfersOnShutdown", 0, 0},
    {u"OnlineResumeTransfersOnStartup", 0, 0},
    {u"OnlineRatingConversion", 1, 1},
    {u"OnlineUploadsCnt", 3, 3},
    {u"OnlineDownloadsCnt", 3, 3},
    {u"OnlineNetworkTimeout", 90, 90},
};

class RecordingTransferManager : public IOnlineTransferLimits {
public:
    void SetMaxUploads(int count) override { uploads = count; }
    void SetMaxDownloads(int count) override { downloads = count; }
    int uploads = -1;
    int downloads = -1;
};

TEST(OnlineOptionGroup, EveryValueWithItsDefaultsAndResets)
{
    CheckFreshDefaults<COnlineOptions>(kOptionKey, kOnlineValues, kOnlineKey);
    CheckSetDefaults<COnlineOptions>(kOptionKey, kOnlineValues, kOnlineKey);
    COnlineOptions online(kOptionKey);
    EXPECT_EQ(online.OnlineTempFolder, COnlineOptions::DefaultTempFolder());
    EXPECT_NE(online.OnlineTempFolder.find(u"/ZEL Systems/ZELOnline"), std::u16string::npos);
}

TEST(OnlineOptionGroup, SetDefaultsHandsTheLimitsToTheTransferManager)
{
    COnlineOptions online(kOptionKey);
    online.SetDefaults();
    RecordingTransferManager manager;
    online.SetTransferManager(&manager);
    online.OnlineUploadsCnt = 7;
    online.OnlineDownloadsCnt = 9;
    online.OnlineTempFolder = u"/elsewhere";
    online.SetDefaults();
    EXPECT_EQ(manager.uploads, 3);
    EXPECT_EQ(manager.downloads, 3);
    EXPECT_EQ(online.OnlineTempFolder, COnlineOptions::DefaultTempFolder());
}

TEST(OnlineOptionGroup, ATempFolderThatIsNoWholePathReadsAsTheDefault)
{
    const std::u16string stored[] = {u"", u"A", u"AB", u"online/temp", u"./here", u"\uFFFF"};
    for (const std::u16string& folder : stored) {
        SCOPED_TRACE(testing::Message() << folder.size() << " units");
        ASSERT_TRUE(WriteStoredText(kOnlineKey, u"OnlineTempFolder", folder));
        const COnlineOptions online(kOptionKey);
        EXPECT_EQ(online.OnlineTempFolder, COnlineOptions::DefaultTempFolder());
    }
    ASSERT_TRUE(WriteStoredText(kOnlineKey, u"OnlineTempFolder", u"/media/online"));
    EXPECT_EQ(COnlineOptions(kOptionKey).OnlineTempFolder, u"/media/online");
}

TEST(OnlineOptionGroup, DeletingTheSetDoesNotSaveIt)
{
    {
        COptions set(kOptionKey);
        auto ref = set.GetOnlineOptions();
        auto guard = ref.GetGuard();
        guard.Lock()->OnlineUploadsCnt = 5;
    }
    EXPECT_FALSE(ReadStored(kOnlineKey, u"OnlineUploadsCnt"));
}

TEST(OnlineOptionGroup, ThePasswordIsStoredSealedAndReadsBack)
{
    const std::u16string password = u"s3cret-Passw0rd";
    {
        COnlineOptions online(kOptionKey);
        online.OnlineLastLoggedInUserName = u"alice";
        online.OnlineLastLoggedInPassword = password;
        online.Save();
    }
    const auto stored = ReadStored(kOnlineKey, u"OnlineLastLoggedInPassword");
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->type, DWORD(REG_BINARY));
    const std::string raw(stored->bytes.begin(), stored->bytes.end());
    std::string clear;
    for (char16_t unit : password) {
        clear.push_back(static_cast<char>(unit & 0xFF));
        clear.push_back(static_cast<char>(unit >> 8));
    }
    EXPECT_EQ(raw.find(clear), std::string::npos);
    EXPECT_EQ(raw.find("s3cret"), std::string::npos);
    COnlineOptions back(kOptionKey);
    EXPECT_EQ(back.OnlineLastLoggedInPassword, password);
    EXPECT_EQ(back.OnlineLastLoggedInUserName, u"alice");

    // A damaged sealed value reads as no password.
    std::vector<BYTE> damaged = stored->bytes;
    damaged.back() ^= 0x01;
    ASSERT_TRUE(WriteStored(kOnlineKey, u"OnlineLastLoggedInPassword", REG_BINARY, damaged));
    EXPECT_EQ(COnlineOptions(kOptionKey).OnlineLastLoggedInPassword, u"");

    // The 260-byte form of older versions is still read.
    ASSERT_TRUE(WriteStored(kOnlineKey, u"OnlineLastLoggedInPassword", REG_BINARY, COnlineOptions::EncodeUserName(u"old")));
    EXPECT_EQ(COnlineOptions(kOptionKey).OnlineLastLoggedInPassword, u"old");
}

// A password sealed by an earlier build with a known per-user key opens the same.
TEST(OnlineOptionGroup, APasswordSealedByEarlierVersionsStillOpens)
{
    const std::filesystem::path folder = orquil::store::ConfigFolder();
    ASSERT_TRUE(orquil::store::EnsureFolder(folder));
    {
        std::ofstream key(folder / "online-signin.key", std::ios::binary);
        for (int i = 0; i < 32; ++i)
            key.put(static_cast<char>(0xA0 + i));
    }
    const std::vector<BYTE> sealed = {
        0x4f, 0x56, 0x53, 0x31, 0xa0, 0x2c, 0x72, 0x74, 0x90, 0x39, 0xb6, 0x44, 0x5a, 0xcd, 0x88, 0x8c, 0xa3, 0x6e,
        0x99, 0x36, 0x53, 0x45, 0xee, 0xa4, 0xa3, 0x82, 0xc3, 0x7d, 0xbf, 0xb3, 0x54, 0x70, 0xf9, 0x55, 0xa6, 0x36,
        0x0c, 0x69, 0xf6, 0x27, 0x34, 0xe1, 0x18, 0xb1, 0x72, 0xe3, 0xcd, 0x53, 0x70, 0xda, 0x03, 0xa2, 0x59, 0x6e,
    };
    const std::u16string password = u"Fr\u00fch-Pass 7";
    EXPECT_EQ(COnlineOptions::UnsealPassword(sealed.data(), sealed.size()), password);
    ASSERT_TRUE(WriteStored(kOnlineKey, u"OnlineLastLoggedInPassword", REG_BINARY, sealed));
    EXPECT_EQ(COnlineOptions(kOptionKey).OnlineLastLoggedInPassword, password);

    // Sealed again with a fresh nonce, it opens the same.
    const std::vector<BYTE> again = COnlineOptions::SealPassword(password);
    ASSERT_EQ(again.size(), sealed.size());
    EXPECT_NE(again, sealed);
    EXPECT_EQ(COnlineOptions::UnsealPassword(again.data(), again.size()), password);
}

// Without the crypto module a password is never stored in the clear, and a sealed one reads as none.
TEST(OnlineOptionGroup, WithoutTheCryptoModuleNoPasswordIsStored)
{
    const std::u16string password = u"s3cret-Passw0rd";
    {
        COnlineOptions online(kOptionKey);
        online.OnlineLastLoggedInPassword = password;
        online.Save();
    }
    const auto sealed = ReadStored(kOnlineKey, u"OnlineLastLoggedInPassword");
    ASSERT_TRUE(sealed);
    ASSERT_FALSE(sealed->bytes.empty());

    struct Restore {
        ~Restore() { orquil::crypto::SetCryptoModule({}); }
    } restore;
    orquil::crypto::SetCryptoModule(u"/nonexistent/OrquilCrypto.so");
    EXPECT_TRUE(COnlineOptions::SealPassword(password).empty());
    EXPECT_EQ(COnlineOptions::UnsealPassword(sealed->bytes.data(), sealed->bytes.size()), u"");
    {
        COnlineOptions online(kOptionKey);
        EXPECT_EQ(online.OnlineLastLoggedInPassword, u"");
        online.OnlineLastLoggedInPassword = password;
        online.Save();
    }
    const auto stored = ReadStored(kOnlineKey, u"OnlineLastLoggedInPassword");
    ASSERT_TRUE(stored);
    EXPECT_TRUE(stored->bytes.empty());
    // The older obfuscated form needs no module.
    ASSERT_TRUE(WriteStored(kOnlineKey, u"OnlineLastLoggedInPassword", REG_BINARY, COnlineOptions::EncodeUserName(u"old")));
    EXPECT_EQ(COnlineOptions(kOptionKey).OnlineLastLoggedInPassword, u"old");
}

TEST(OnlineOptionGroup, StoredBinaryValuesOfAnySize)
{
    struct StateCase {
        const char* name;
        std::vector<BYTE> bytes;
        std::array<std::int32_t, 15> expected;
    };
    std::array<std::int32_t, 15> firstTwo = COnlineOptions::kDefaultWindowState;
    firstTwo[0] = 7;
    firstTwo[1] = -2;
    std::array<std::int32_t, 15> full{};
    std::vector<BYTE> fullBytes(60, 0);
    for (int i = 0; i < 15; ++i) {
        full[i] = 100 + i;
        fullBytes[4 * i] = static_cast<BYTE>(100 + i);
    }
    const StateCase cases[] = {
        {"80 bytes", std::vector<BYTE>(80, 0x11), COnlineOptions::kDefaultWindowState},
        {"8 bytes", {7, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF}, firstTwo},
        {"60 bytes", fullBytes, full},
        {"empty", {}, COnlineOptions::kDefaultWindowState},
    };
    for (const StateCase& c : cases) {
        ASSERT_TRUE(WriteStored(kOnlineKey, u"OnlineModeWindowState4", REG_BINARY, c.bytes)) << c.name;
        EXPECT_EQ(COnlineOptions(kOptionKey).OnlineModeWindowState4, c.expected) << c.name;
    }

    struct NameCase {
        const char* name;
        std::vector<BYTE> bytes;
        std::u16string expected;
    };
    std::vector<BYTE> longer = COnlineOptions::EncodeUserName(u"bob");
    longer.resize(4000, 0x41);
    const NameCase names[] = {
        {"3 bytes", {1, 2, 3}, u""},
        {"longer than 260 bytes", longer, u"bob"},
        {"the stored form", COnlineOptions::EncodeUserName(std::u16string(200, u'n')), std::u16string(128, u'n')},
    };
    for (const NameCase& c : names) {
        ASSERT_TRUE(WriteStored(kOnlineKey, u"OnlineLastLoggedInUserName", REG_BINARY, c.bytes)) << c.name;
        EXPECT_EQ(COnlineOptions(kOptionKey).OnlineLastLoggedInUserName, c.expected) << c.name;
    }
}

TEST(OnlineOptionGroup, SplitPositionRectangleAndSyncListTravelWithTheGroup)
{
    struct SplitCase {
        double fraction;
        DWORD stored;
    };
    const SplitCase splits[] = {{0.5, 50}, {0.337, 33}, {0.29, 29}, {0.0, 0}};
    for (const SplitCase& c : splits) {
        COnlineOptions online(kOptionKey);
        online.OnlineTransferManagerSplitPos = c.fraction;
        online.Save();
        EXPECT_EQ(ReadStored(kOnlineKey, u"OnlineTransferManagerSplitPos")->Dword(), c.stored) << c.fraction;
    }
    {
        COnlineOptions online(kOptionKey);
        EXPECT_EQ(online.OnlineFlags, 0xFFFFFFFFu);
        EXPECT_EQ(online.OnlineTransferManagerWinRect, (std::array<std::int32_t, 4>{100, 100, 450, 400}));
        online.GetSyncList().Add({u"/home/p", u"Trips"});
        online.Save();
        online.SetFirstTimePageFlag(false);
    }
    COnlineOptions back(kOptionKey);
    EXPECT_EQ(back.OnlineTransferManagerSplitPos, 0.0);
    EXPECT_EQ(back.GetSyncList().FindByLocalPath(u"/home/p"), 1u);
    EXPECT_EQ(back.OnlineFlags, 0xFFFFFFFDu);
    COnlineOptions::ResetAutoSignIn(kOptionKey);
    EXPECT_EQ(ReadStored(kOnlineKey, u"OnlineLoggedInStateAtLaunch")->Dword(), 0u);
}

// The group has its own key below the program key; what earlier versions kept in the program key
// itself is still read until the group's key holds it.
TEST(OnlineOptionGroup, TheGroupKeepsItsOwnKeyAndReadsEarlierValuesFromTheProgramKey)
{
    ASSERT_TRUE(WriteStoredDword(kOptionKey, u"OnlineLoggedInStateAtLaunch", 1));
    ASSERT_TRUE(WriteStored(kOptionKey, u"OnlineLastLoggedInUserName", REG_BINARY, COnlineOptions::EncodeUserName(u"anna")));
    ASSERT_TRUE(WriteStoredDword(kOptionKey, u"OnlineUploadsCnt", 6));
    {
        COptions set(kOptionKey);
        auto ref = set.GetOnlineOptions();
        auto guard = ref.GetGuard();
        COnlineOptions* online = guard.Lock();
        ASSERT_TRUE(online);
        EXPECT_EQ(online->GetKeyPath(), kOnlineKey);
        EXPECT_EQ(online->OnlineLoggedInStateAtLaunch, 1u);
        EXPECT_EQ(online->OnlineLastLoggedInUserName, u"anna");
        EXPECT_EQ(online->OnlineUploadsCnt, 6u);
        online->OnlineUploadsCnt = 4;
        online->Save();
    }
    ExpectStoredDword(kOnlineKey, u"OnlineLoggedInStateAtLaunch", 1);
    ExpectStoredDword(kOnlineKey, u"OnlineUploadsCnt", 4);
    EXPECT_TRUE(ReadStored(kOnlineKey, u"OnlineTempFolder"));
    EXPECT_EQ(ReadStored(kOptionKey, u"OnlineUploadsCnt")->Dword(), 6u) << "the earlier copy is left alone";

    // Clearing the automatic sign-in reaches the group's key, which wins over the earlier copy.
    COnlineOptions::ResetAutoSignIn(kOptionKey);
    ExpectStoredDword(kOnlineKey, u"OnlineLoggedInStateAtLaunch", 0);
    EXPECT_EQ(COnlineOptions(kOptionKey).OnlineLoggedInStateAtLaunch, 0u);
    EXPECT_EQ(COnlineOptions(kOptionKey).OnlineUploadsCnt, 4u);
}

TEST(OnlineOptionGroup, ServicePageAddressesAreHttpsAndPlainOnlyByTheExplicitSetting)
{
    COnlineOptions online(kOptionKey);
    online.WebHost = u"photos.example.test";
    struct AddressCase {
        std::u16string address;
        std::u16string page;
    };
    const auto cases = [&] {
        return std::vector<AddressCase>{
            {online.GetHomePageAddress(u""), u"photos.example.test?lang=en"},
            {online.GetHomePageAddress(u"DE"), u"photos.example.test?lang=de"},
            {online.GetLoginPageAddress(u"fr"), u"photos.example.test/login_modal.php?lang=fr"},
            {online.GetSignOutPageAddress(), u"photos.example.test/signout.php"},
            {online.GetPublicFoldersPageAddress(), u"photos.example.test/folders_public.php"},
            {online.GetFoldersPageAddress(), u"photos.example.test/folders.php"},
            {online.GetShareFolderPageAddress(), u"photos.example.test/share_folder.php"},
            {online.GetCheckAuthPageAddress(), u"photos.example.test/clientcheckauth.php"},
            {OnlineWebPageAddress(u"photos.example.test", u"/"), u"photos.example.test/"},
        };
    };
    for (const AddressCase& c : cases())
        EXPECT_EQ(c.address, u"https://" + c.page) << Narrow(c.page);
    online.WebHost.clear();
    EXPECT_EQ(online.GetSignOutPageAddress(), u"https:///signout.php");

    // Plain HTTP only when the program key says so, as for the storage connections.
    online.WebHost = u"photos.example.test";
    CRegistrySettings settings;
    settings.Open(HKEY_CURRENT_USER, kProgramRegistryKey);
    for (const auto& [plain, scheme] : {std::pair{1, u"http://"}, std::pair{0, u"https://"}}) {
        settings.WriteInt(u"OnlinePlainHTTP", plain);
        EXPECT_EQ(UsesPlainOnlineHttp(), plain != 0);
        for (const AddressCase& c : cases())
            EXPECT_EQ(c.address, scheme + c.page) << Narrow(c.page);
    }
    settings.DeleteValue(u"OnlinePlainHTTP");
    settings.Close();
}

// A folder tree of the file system for the status to walk.
class FakeSyncEntry : public IDeSyncEntry {
public:
    FakeSyncEntry(std::u16string path, bool folder, std::shared_ptr<const IDeSyncEntry> parent, bool syncable = true)
        : m_path(std::move(path)), m_folder(folder), m_parent(std::move(parent)), m_syncable(syncable)
    {
    }
    bool IsFolder() const override { return m_folder; }
    std::u16string GetPath() const override { return m_path; }
    std::shared_ptr<const IDeSyncEntry> GetParent() const override { return m_parent; }
    bool IsSyncable() const override { return m_syncable; }

private:
    std::u16string m_path;
    bool m_folder;
    std::shared_ptr<const IDeSyncEntry> m_parent;
    bool m_syncable;
};

TEST(LocalSyncStatus, StatusOfEntriesAgainstTheSyncList)
{
    auto root = std::make_shared<FakeSyncEntry>(u"/", true, nullptr, false);
    auto home = std::make_shared<FakeSyncEntry>(u"/home", true, root);
    auto photos = std::make_shared<FakeSyncEntry>(u"/home/photos", true, home);
    auto trips = std::make_shared<FakeSyncEntry>(u"/home/photos/trips", true, photos);
    auto picture = std::make_shared<FakeSyncEntry>(u"/home/photos/trips/a.jpg", false, trips);
    auto other = std::make_shared<FakeSyncEntry>(u"/home/other", true, home);
    auto media = std::make_shared<FakeSyncEntry>(u"/media/disc", true, root, false);
    auto onDisc = std::make_shared<FakeSyncEntry>(u"/media/disc/b.jpg", false, media);
    // Below a folder that cannot be synchronised, the walk stops there.
    auto listedAbove = std::make_shared<FakeSyncEntry>(u"/home/photos/lib", true, photos, false);
    auto belowUnsyncable = std::make_shared<FakeSyncEntry>(u"/home/photos/lib/c.jpg", false, listedAbove);

    COnlineSyncList list;
    list.Add({u"/home/photos", u"Trips"});
    list.Add({u"/media/disc", u"Disc"});

    struct Case {
        const char* what;
        std::shared_ptr<const IDeSyncEntry> entry;
        const COnlineSyncList* list;
        std::int32_t status;
    };
    const Case cases[] = {
        {"no entry", nullptr, &list, SYNCSTATUS_NONE},
        {"no list", photos, nullptr, SYNCSTATUS_NONE},
        {"listed folder", photos, &list, SYNCSTATUS_SYNCFOLDER},
        {"folder below it", trips, &list, SYNCSTATUS_INSYNCFOLDER},
        {"file deeper down", picture, &list, SYNCSTATUS_INSYNCFOLDER},
        {"folder elsewhere", other, &list, SYNCSTATUS_NOTSYNCED},
        {"folder that cannot be synced", media, &list, SYNCSTATUS_NOTSYNCABLE},
        {"file in such a folder", onDisc, &list, SYNCSTATUS_NOTSYNCED},
        {"file below an unsyncable folder", belowUnsyncable, &list, SYNCSTATUS_NOTSYNCED},
        {"the top", root, &list, SYNCSTATUS_NOTSYNCABLE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LocalDeSyncStatus status(c.entry, c.list);
        EXPECT_TRUE(status.IsLocal());
        EXPECT_FALSE(status.IsOnline());
        EXPECT_EQ(status.m_status, SYNCSTATUS_NONE);
        status.Compute();
        EXPECT_EQ(status.m_status, c.status);
    }

    // Paths compare exactly.
    auto upper = std::make_shared<FakeSyncEntry>(u"/home/Photos", true, home);
    LocalDeSyncStatus status(upper, &list);
    status.Compute();
    EXPECT_EQ(status.m_status, SYNCSTATUS_NOTSYNCED);
}

TEST(LocalSyncStatus, SyncListIdsAndLookups)
{
    COnlineSyncList list;
    const std::uint32_t a = list.Add({u"/a", u"A"});
    const std::uint32_t b = list.Add({u"/b", u""});
    EXPECT_EQ(a, 1u);
    EXPECT_EQ(b, 2u);
    EXPECT_EQ(list.FindByLocalPath(u"/b"), 2u);
    EXPECT_EQ(list.FindByOnlinePath(u""), 0u);
    EXPECT_TRUE(list.Remove(a));
    EXPECT_FALSE(list.Remove(a));
    EXPECT_EQ(list.FindByLocalPath(u"/a"), 0u);
    EXPECT_EQ(list.GetRecord(a), nullptr);
    EXPECT_EQ(list.Add({u"/c", u"C"}), 1u) << "the lowest free id is reused";
    EXPECT_EQ(list.GetRecord(99), nullptr);
    EXPECT_EQ(list.GetRecord(0), nullptr);
}

} // namespace online_group_test
