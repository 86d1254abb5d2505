#include "online/mode/OnlineSyncDialogs.h"
#include "platform/base/Text.h"
#include "tests/support/TestApplication.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace online_sync_dialogs_test {

std::u16string U16(const std::filesystem::path& path)
{
    return orquil::text::Utf8ToUtf16(path.string());
}

TEST(OnlineSyncDialogs, TimesNamesAndStoring)
{
    struct TimeCase {
        std::u16string stored;
        bool shown;
    };
    const TimeCase times[] = {{u"", false}, {u"20091231235959", false}, {u"2012030405", false},
                              {u"20120304050607", true}, {u"20121399256161", true}, {u"2012x304050607", false}};
    for (const TimeCase& c : times)
        EXPECT_EQ(SyncTimeText(c.stored) != QStringLiteral("n/a"), c.shown) << orquil::text::Utf16ToUtf8(c.stored);
    EXPECT_EQ(SyncTimeStamp(QDateTime(QDate(2013, 2, 3), QTime(4, 5, 6), Qt::LocalTime)), u"20130203040506");

    struct ReservedCase {
        std::u16string path;
        bool reserved;
    };
    const ReservedCase reserved[] = {{u"/p/[Originals]", true}, {u"/p/[Developed]/", true}, {u"/p/Originals", false}, {u"[Originals]", true}};
    for (const ReservedCase& c : reserved)
        EXPECT_EQ(IsReservedSyncFolder(c.path), c.reserved) << orquil::text::Utf16ToUtf8(c.path);

    COnlineSyncList list;
    std::uint32_t first = 0;
    EXPECT_EQ(StoreSyncRecord(list, 0, {u"/a", u"A"}, &first), 0);
    EXPECT_EQ(StoreSyncRecord(list, 0, {u"/a", u"B"}), 339) << "the same local folder twice";
    std::uint32_t second = 0;
    EXPECT_EQ(StoreSyncRecord(list, 0, {u"/b", u"B"}, &second), 0);
    EXPECT_EQ(StoreSyncRecord(list, second, {u"/a", u"B2"}), 339) << "changed to another record's folder";
    EXPECT_EQ(list.GetRecord(second)->OnlinePath, u"B");
    EXPECT_EQ(StoreSyncRecord(list, second, {u"/b", u"B2"}), 0);
    EXPECT_EQ(list.GetRecord(second)->OnlinePath, u"B2");
}

TEST(OnlineSyncDialogs, SyncNowAndTheManageDialog)
{
    orquil::test::EnsureApplication();
    orquil::test::ScopedTempDir dir;
    COnlineSyncList list;
    SyncFolderRec there(U16(dir.path()), u"Trips");
    there.SyncMode = 4;
    const std::uint32_t existing = list.Add(there);
    const std::uint32_t missing = list.Add({U16(dir.path() / "gone"), u"Gone"});
    int runs = 0;
    bool succeed = true;
    FolderSyncRunner runner = [&](const std::vector<SyncFolderRec>& records) {
        ++runs;
        EXPECT_EQ(records.size(), 1u);
        return succeed;
    };
    const QDateTime now(QDate(2014, 5, 6), QTime(7, 8, 9), Qt::LocalTime);

    struct SyncCase {
        const char* name;
        std::uint32_t id;
        bool succeed;
        int message;
        std::u16string time;
    };
    const SyncCase cases[] = {
        {"missing folder", missing, true, 338, u""},
        {"refused", existing, false, 318, u""},
        {"synchronised", existing, true, 0, u"20140506070809"},
    };
    for (const SyncCase& c : cases) {
        succeed = c.succeed;
        EXPECT_EQ(SyncFolderNow(list, c.id, runner, now), c.message) << c.name;
        EXPECT_EQ(list.GetRecord(c.id)->LastSyncTime, c.time) << c.name;
    }
    EXPECT_EQ(list.GetRecord(existing)->LastSyncMode, 4);

    bool signedIn = false;
    std::vector<int> messages;
    COnlineSyncManageDlg dialog(nullptr, list, [&] { return signedIn; }, runner);
    dialog.SetMessageSink([&](int id) { messages.push_back(id); });
    EXPECT_EQ(dialog.RowCount(), 2);
    EXPECT_FALSE(dialog.CanRemove());
    dialog.SelectRow(0);
    EXPECT_EQ(dialog.OnlineFolderText(), QStringLiteral("Trips"));
    EXPECT_EQ(dialog.ModeText(), QStringLiteral("Pictures at full size"));
    EXPECT_NE(dialog.TimeText(), QStringLiteral("n/a"));
    EXPECT_TRUE(dialog.CanRemove());
    EXPECT_FALSE(dialog.CanSyncNow()) << "signed out";
    signedIn = true;
    dialog.FillList();
    dialog.SelectRow(1);
    EXPECT_EQ(dialog.TimeText(), QStringLiteral("n/a"));
    EXPECT_EQ(dialog.ModeText(), QString());
    EXPECT_TRUE(dialog.CanSyncNow());
    dialog.OnSyncNow();
    EXPECT_EQ(messages, std::vector<int>{338});
    dialog.OnRemove();
    EXPECT_EQ(dialog.RowCount(), 1);
    EXPECT_EQ(list.FindByOnlinePath(u"Gone"), 0u);
}

} // namespace online_sync_dialogs_test
