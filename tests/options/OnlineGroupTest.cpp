#include "options/COptions.h"
#include "options/OnlineOptions.h"
#include "tests/options/GroupRowChecks.h"

#include <gtest/gtest.h>

#include <memory>

namespace online_group_test {

using namespace options_test;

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
    CheckFreshDefaults<COnlineOptions>(kOptionKey, kOnlineValues);
    CheckSetDefaults<COnlineOptions>(kOptionKey, kOnlineValues);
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

TEST(OnlineOptionGroup, DeletingTheSetDoesNotSaveIt)
{
    {
        COptions set(kOptionKey);
        auto ref = set.GetOnlineOptions();
        auto guard = ref.GetGuard();
        guard.Lock()->OnlineUploadsCnt = 5;
    }
    EXPECT_FALSE(ReadStored(kOptionKey, u"OnlineUploadsCnt"));
}

TEST(OnlineOptionGroup, StoresNoSignInData)
{
    {
        COnlineOptions online(kOptionKey);
        online.Save();
    }
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, kOptionKey, 0, KEY_READ, &key), ERROR_SUCCESS);
    for (DWORD index = 0;; ++index) {
        char16_t name[256];
        DWORD size = 256;
        if (RegEnumValueW(key, index, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        const std::string text = Narrow(std::u16string(name, size));
        EXPECT_EQ(text.find("Pass"), std::string::npos) << text;
        EXPECT_EQ(text.find("Token"), std::string::npos) << text;
    }
    RegCloseKey(key);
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
