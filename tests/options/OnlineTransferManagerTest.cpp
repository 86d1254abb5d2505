// The program's transfer manager behind the online group: new groups refer to it, and the limits
// the group hands on are kept.
#include "options/OnlineOptions.h"

#include <gtest/gtest.h>

TEST(OnlineTransferManagerTest, GroupsMadeWhileInstalledHandTheirLimitsToTheProgramsManager)
{
    constexpr char16_t key[] = u"Software\\ZEL Systems\\Orquil Vantor\\70";
    CRecordingTransferManager transfers;
    EXPECT_EQ(transfers.GetMaxUploads(), 3);
    EXPECT_EQ(transfers.GetMaxDownloads(), 3);
    {
        COnlineOptions before(key);
        EXPECT_EQ(before.GetTransferManager(), nullptr);
    }
    COnlineOptions::SetProgramTransferManager(&transfers);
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
