// The program's transfer limits behind the online group: new groups refer to them, the limits the
// group hands on are kept, and they reach the online client's manager only while it is attached.
#include "options/OnlineOptions.h"

#include <gtest/gtest.h>

namespace {

class RecordingLimits : public IOnlineTransferLimits {
public:
    void SetMaxUploads(int count) override { uploads = count; }
    void SetMaxDownloads(int count) override { downloads = count; }
    int uploads = -1;
    int downloads = -1;
};

TEST(OnlineTransferManagerTest, GroupsMadeWhileInstalledHandTheirLimitsToTheProgramsManager)
{
    constexpr char16_t key[] = u"Software\\ZEL Systems\\Orquil Vantor\\70";
    CForwardingTransferLimits transfers;
    EXPECT_EQ(transfers.GetMaxUploads(), 3);
    EXPECT_EQ(transfers.GetMaxDownloads(), 3);
    {
        COnlineOptions before(key);
        EXPECT_EQ(before.GetTransferManager(), nullptr);
    }
    COnlineOptions::SetProgramTransferManager(&transfers);
    EXPECT_EQ(COnlineOptions::GetProgramTransferManager(), &transfers);
    {
        COnlineOptions online(key);
        ASSERT_EQ(online.GetTransferManager(), &transfers);
        online.GetTransferManager()->SetMaxUploads(7);
        online.GetTransferManager()->SetMaxDownloads(9);
        EXPECT_EQ(transfers.GetMaxUploads(), 7);
        EXPECT_EQ(transfers.GetMaxDownloads(), 9);
        online.SetDefaults();
        EXPECT_EQ(transfers.GetMaxUploads(), 3);
        EXPECT_EQ(transfers.GetMaxDownloads(), 3);
    }
    COnlineOptions::SetProgramTransferManager(nullptr);
    COnlineOptions after(key);
    EXPECT_EQ(after.GetTransferManager(), nullptr);
}

TEST(OnlineTransferManagerTest, AnAttachedManagerTakesTheKeptLimitsAndLaterOnesUntilDetached)
{
    CForwardingTransferLimits transfers;
    transfers.SetMaxUploads(5);
    transfers.SetMaxDownloads(2);

    RecordingLimits client;
    transfers.Attach(&client);
    EXPECT_EQ(client.uploads, 5);
    EXPECT_EQ(client.downloads, 2);
    transfers.SetMaxUploads(8);
    transfers.SetMaxDownloads(1);
    EXPECT_EQ(client.uploads, 8);
    EXPECT_EQ(client.downloads, 1);

    // Detaching another manager leaves the attached one in place.
    RecordingLimits other;
    transfers.Detach(&other);
    transfers.SetMaxUploads(6);
    EXPECT_EQ(client.uploads, 6);
    EXPECT_EQ(other.uploads, -1);

    // Once the client is gone the limits are only kept, for the next client.
    transfers.Detach(&client);
    transfers.SetMaxUploads(4);
    transfers.SetMaxDownloads(10);
    EXPECT_EQ(client.uploads, 6);
    EXPECT_EQ(client.downloads, 1);
    EXPECT_EQ(transfers.GetMaxUploads(), 4);
    EXPECT_EQ(transfers.GetMaxDownloads(), 10);
    RecordingLimits next;
    transfers.Attach(&next);
    EXPECT_EQ(next.uploads, 4);
    EXPECT_EQ(next.downloads, 10);
    transfers.Detach(&next);
}

} // namespace
