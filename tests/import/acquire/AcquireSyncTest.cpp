// Memory cards as sync devices: the stored rules block, the device key, the comparison with the
// remembered files, what a finished transfer deletes and remembers, and the card clean-up.

#include "import/acquire/AcquireSync.h"
#include "import/acquire/CAcquireDevicePages.h"
#include "import/acquire/CAcquireWizard.h"
#include "options/AcquireOptions.h"

#include "catalog/requests/CDatabaseRequestManager.h"
#include "catalog/requests/CLocalProtocols.h"
#include "catalog/requests/ConnectionManager.h"
#include "filemodel/catalog/CCatalogAccess.h"
#include "platform/base/Text.h"
#include "platform/window/PromptService.h"
#include "tests/import/acquire/AcquireTestSupport.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QRadioButton>
#include <QSpinBox>
#include <QLabel>
#include <QProgressBar>
#include <QLineEdit>
#include <QPushButton>
#include <QListWidget>

#include <algorithm>

#include <cstring>
#include <ctime>

namespace orquil::acquire {
namespace {

using acquire_test::Scratch;
using acquire_test::WriteFile;
namespace fs = std::filesystem;

// FILETIME counts in steps of 100 nanoseconds, ten million to the second.
constexpr std::uint64_t kTicksPerSecond = 10'000'000;
// A day of exactly 24 hours, used to shift times by a fixed amount; calendar months go through
// LocalTicks instead.
constexpr std::uint64_t kDay = 86'400 * kTicksPerSecond;

// Copies the four bytes out, so the offset need not be aligned. It does not check the range: the
// caller has to make sure of the block's length first.
std::int32_t IntAt(const std::vector<std::uint8_t>& bytes, std::size_t offset)
{
    std::int32_t value = 0;
    std::memcpy(&value, bytes.data() + offset, 4);
    return value;
}

// Reads at most the given number of 16-bit characters and stops at the first NUL, so a field
// filled to its end is still read within its bounds.
std::u16string TextAt(const std::vector<std::uint8_t>& bytes, std::size_t offset, std::size_t chars)
{
    std::u16string text;
    for (std::size_t i = 0; i < chars; ++i) {
        char16_t c = 0;
        std::memcpy(&c, bytes.data() + offset + 2 * i, 2);
        if (c == 0)
            break;
        text.push_back(c);
    }
    return text;
}

// FILETIME ticks of a local date and time.
std::uint64_t LocalTicks(int year, int month, int day, int hour = 12)
{
    std::tm when{};
    when.tm_year = year - 1900;
    when.tm_mon = month - 1;
    when.tm_mday = day;
    when.tm_hour = hour;
    // Lets mktime work out whether daylight saving applies on that date, so the hour given is the
    // local hour in summer and winter.
    when.tm_isdst = -1;
    // 11,644,473,600 is the number of seconds from 1601, where FILETIME starts, to 1970, where
    // mktime starts.
    return (static_cast<std::uint64_t>(std::mktime(&when)) + 11'644'473'600ULL) * kTicksPerSecond;
}

// Unless told otherwise, the item is ticked and copied. The path prefix /card/DCIM/ has 11
// characters, and the test of finished transfers cuts that number off again.
SyncItem Item(const char16_t* name, std::uint64_t size, std::uint64_t time, bool checked = true,
              bool transferred = true)
{
    SyncItem item;
    item.name = name;
    item.sourcePath = std::u16string(u"/card/DCIM/") + name;
    item.size = size;
    item.lastWrite = time;
    item.checked = checked;
    item.transferred = transferred;
    return item;
}

// A remembered file: the device it belongs to, its name and its time. These three decide whether a
// file on a card is known.
CDBJoinSyncDeviceAssetRec Join(std::int64_t id, std::int64_t device, const char16_t* name, std::uint64_t time)
{
    CDBJoinSyncDeviceAssetRec join;
    join.ID = id;
    join.SYNCDEV_ID = device;
    join.DEVFILEPTH = name;
    join.Time1 = CDBTimestamp(time);
    return join;
}

// Keeps the order of the records, so a test that compares the result also checks the order unless
// it sorts first.
std::vector<std::u16string> JoinNames(const std::vector<CDBJoinSyncDeviceAssetRec>& joins)
{
    std::vector<std::u16string> names;
    for (const auto& join : joins)
        names.push_back(join.DEVFILEPTH);
    return names;
}

// Fixes the stored layout: thirteen 32-bit numbers fill bytes 0 to 51, then come texts of 256, 256
// and 300 characters at 52, 564 and 1076, which ends at 1676. A change in any field's size or
// place would make the stored blocks unreadable.
TEST(AcquireSyncRulesTest, DefaultsAreStoredByteForByte)
{
    const auto bytes = SyncRulesToBytes(DefaultSyncRules(u"/home/me/Pictures"));
    ASSERT_EQ(bytes.size(), 1676u);
    struct Field {
        std::size_t offset;
        std::int32_t value;
    };
    for (const Field f : {Field{0, 0}, Field{4, 1}, Field{8, 0}, Field{12, 0}, Field{16, 1}, Field{20, 2},
                          Field{24, 0}, Field{28, 0}, Field{32, 1}, Field{36, 0}, Field{40, 80}, Field{44, 100},
                          Field{48, 1}})
        EXPECT_EQ(IntAt(bytes, f.offset), f.value) << "offset " << f.offset;
    EXPECT_EQ(TextAt(bytes, 52, 256), u"");
    EXPECT_EQ(TextAt(bytes, 564, 256), u"/home/me/Pictures");
    EXPECT_EQ(TextAt(bytes, 1076, 300), u"");
    // Everything past the folder's NUL is zero, so equal rules give equal blocks.
    for (std::size_t i = 564 + 2 * 17; i < bytes.size(); ++i)
        ASSERT_EQ(bytes[i], 0) << "byte " << i;
}

// The block has no length field of its own, so its size is the one sign of a valid block, and its
// texts cannot be relied on to end with a NUL.
TEST(AcquireSyncRulesTest, BlocksOfAnotherLengthAreRefusedAndTextsEndAtTheirField)
{
    AcquireSyncRules rules = DefaultSyncRules(u"/p");
    SetRuleText(rules.SubfolderName, u"Holiday");
    auto bytes = SyncRulesToBytes(rules);
    const auto back = SyncRulesFromBytes(bytes.data(), bytes.size());
    ASSERT_TRUE(back);
    EXPECT_EQ(RuleText(back->SubfolderName), u"Holiday");
    EXPECT_EQ(back->FreePercent, 80);

    // Nothing, one byte short, one byte over and exactly two blocks: the length must match, not
    // merely suffice.
    for (std::size_t size : {std::size_t{0}, std::size_t{1675}, std::size_t{1677}, std::size_t{3352}}) {
        std::vector<std::uint8_t> other(size, 0x41);
        EXPECT_FALSE(SyncRulesFromBytes(other.data(), other.size())) << size;
    }
    // The right length does not make a null pointer readable.
    EXPECT_FALSE(SyncRulesFromBytes(nullptr, 1676));

    // Texts filled to the last character without a NUL are cut at their field.
    std::fill(bytes.begin() + 52, bytes.end(), 0x41);
    // Every character is now 0x4141 and no NUL is left. The last place of each text is given up
    // for one, so 256 places hold 255 characters and 300 hold 299.
    const auto full = SyncRulesFromBytes(bytes.data(), bytes.size());
    ASSERT_TRUE(full);
    EXPECT_EQ(RuleText(full->NameTemplate).size(), 255u);
    EXPECT_EQ(RuleText(full->SubfolderName).size(), 299u);

    // A text longer than its field is cut to its room.
    SetRuleText(rules.NameTemplate, std::u16string(400, u'x'));
    // 400 characters go into 256 places, one of them kept for the NUL.
    EXPECT_EQ(RuleText(rules.NameTemplate).size(), 255u);
}

// The volume serial is read as a signed 32-bit number and written in decimal, so serials from
// 0x80000000 up get a minus sign: 0xC0FFEE00 is 3237998080, less 4294967296 gives -1056969216.
// Keys already stored are found again only if this form stays the same.
TEST(AcquireSyncRulesTest, TheKeyIsTheSerialAsASignedNumber)
{
    struct Case {
        DWORD serial;
        const char16_t* key;
    };
    for (const Case c : {Case{0x12345678, u"305419896"}, Case{0x80000000, u"-2147483648"}, Case{0xFFFFFFFF, u"-1"},
                         Case{0xC0FFEE00, u"-1056969216"}, Case{1, u"1"}})
        EXPECT_EQ(SyncDeviceKey(c.serial), c.key) << c.serial;
}

// Going back by months keeps the day where the month has it and otherwise takes the month's last
// day: 31 March less one month is 28 February in 2015 and 29 February in 2016.
TEST(AcquireSyncRulesTest, MonthsEarlierKeepTheDateAndHoldTheDayToTheMonth)
{
    struct Case {
        CalendarTime from;
        int months;
        int year, month, day;
    };
    for (const Case c : {
             Case{{2015, 3, 10, 9, 30, 0}, 14, 2014, 1, 10},
             Case{{2015, 3, 31, 0, 0, 0}, 1, 2015, 2, 28},
             Case{{2016, 3, 31, 0, 0, 0}, 1, 2016, 2, 29},
             Case{{2015, 1, 15, 0, 0, 0}, 12, 2014, 1, 15},
             Case{{2015, 1, 15, 0, 0, 0}, 0, 2015, 1, 15},
         }) {
        const auto earlier = MonthsEarlier(c.from, c.months);
        ASSERT_TRUE(earlier);
        EXPECT_EQ(earlier->year, c.year);
        EXPECT_EQ(earlier->month, c.month);
        EXPECT_EQ(earlier->day, c.day);
        // Only the date moves; the time of day is carried over.
        EXPECT_EQ(earlier->hour, c.from.hour);
    }
    // June 1900 less six months is December 1899, and 200 years before 2015 is 1815. Both give no
    // date instead of a wrong one.
    EXPECT_FALSE(MonthsEarlier({1900, 6, 1, 0, 0, 0}, 6)) << "before 1900 nothing is cut";
    EXPECT_FALSE(MonthsEarlier({2015, 6, 1, 0, 0, 0}, 200 * 12));
}

// Rule 0 frees up to a share of the card, rule 1 frees room for a number of pictures, and rule 2
// deletes by age. The first two give a number of bytes, the third a point in time.
TEST(AcquireSyncRulesTest, DeleteRulesAsOneTable)
{
    const std::uint64_t now = LocalTicks(2015, 3, 10);
    std::vector<SyncItem> items;
    // Four files of 5,000,000 bytes each, a day apart, so their average size is plain to see in
    // the expected results.
    for (int i = 0; i < 4; ++i)
        items.push_back(Item(u"f", 5'000'000, now - static_cast<std::uint64_t>(i) * kDay));

    struct Case {
        const char* what;
        int rule, percent, room, unit, count;
        CardSpace space;
        std::uint64_t bytes;            // rules 0 and 1
        std::optional<std::uint64_t> cut; // rule 2
    };
    // 5,750,000 is the files' size with 15 percent added, and it is taken 101 times, one more than
    // the 100 pictures asked for: 580,750,000 bytes.
    const std::uint64_t room = 101ULL * 5'750'000;
    // For 80 percent of 1000 bytes with 100 free, 700 must go; 300 percent is held at 100. If the
    // space is unknown, nothing is freed. Age units 0 to 3 are days, weeks, months and years, and
    // an age that is negative or reaches back past 1900 gives no cut at all.
    for (const Case& c : {
             Case{"room for 100", 1, 80, 100, 1, 1, {true, 1'000'000, 8'000'000'000}, room - 1'000'000, {}},
             Case{"room already free", 1, 80, 100, 1, 1, {true, room, 8'000'000'000}, 0, {}},
             Case{"space unknown", 1, 80, 100, 1, 1, {false, 0, 0}, 0, {}},
             Case{"80 percent free", 0, 80, 100, 1, 1, {true, 100, 1000}, 700, {}},
             Case{"percent above 100 held", 0, 300, 100, 1, 1, {true, 0, 1000}, 1000, {}},
             Case{"three days", 2, 80, 100, 0, 3, {}, 0, now - 3 * kDay},
             Case{"two weeks", 2, 80, 100, 1, 2, {}, 0, now - 14 * kDay},
             Case{"14 months", 2, 80, 100, 2, 14, {}, 0, LocalTicks(2014, 1, 10)},
             Case{"one year", 2, 80, 100, 3, 1, {}, 0, LocalTicks(2014, 3, 10)},
             Case{"back past 1900", 2, 80, 100, 3, 200, {}, 0, std::nullopt},
             Case{"a negative age", 2, 80, 100, 0, -1, {}, 0, std::nullopt},
         }) {
        AcquireSyncRules rules = DefaultSyncRules(u"");
        rules.DeleteRule = c.rule;
        rules.FreePercent = c.percent;
        rules.RoomForImages = c.room;
        rules.AgeUnit = c.unit;
        rules.AgeCount = c.count;
        // Each case fills in just the result its rule gives, so the age rule and the two space
        // rules are checked by different calls.
        if (c.rule == 2)
            EXPECT_EQ(SyncAgeCutoff(rules, now), c.cut) << c.what;
        else
            EXPECT_EQ(SyncBytesToFree(rules, items, c.space), c.bytes) << c.what;
    }
}

// A file is known only when the card, the name and the time all match a record. The items start
// unticked, so a tick below was set by the call.
TEST(AcquireSyncRulesTest, RememberedFilesAreUntickedByNameAndTime)
{
    const std::uint64_t t = LocalTicks(2020, 5, 1);
    std::vector<SyncItem> items{Item(u"A.JPG", 1, t, false), Item(u"B.JPG", 1, t, false),
                                Item(u"C.JPG", 1, t + kDay, false), Item(u"D.JPG", 1, 0, false),
                                Item(u"E.JPG", 1, t, false)};
    const std::vector<CDBJoinSyncDeviceAssetRec> joins{
        Join(1, 7, u"A.JPG", t),           // remembered
        Join(2, 7, u"C.JPG", t),           // the name reused by a later picture
        Join(3, 7, u"D.JPG", 0),           // a file whose time cannot be read stays new
        Join(4, 8, u"E.JPG", t),           // another card's
    };
    // The result is the number of files ticked as new. Only A.JPG matches in full. D.JPG has time
    // 0 on both sides, and that does not count as a match.
    EXPECT_EQ(CheckNewDeviceImages(items, joins, 7), 4);
    EXPECT_FALSE(items[0].checked);
    EXPECT_TRUE(items[1].checked);
    EXPECT_TRUE(items[2].checked);
    EXPECT_TRUE(items[3].checked);
    EXPECT_TRUE(items[4].checked);
}

// The two flags give four cases. A copied file is deleted if ticked and remembered if not; a file
// that was not copied is left alone either way, since deleting it could lose the one copy.
TEST(AcquireSyncRulesTest, TheDeletePageActsOnlyOnTransferredFiles)
{
    const std::uint64_t t = LocalTicks(2020, 5, 1);
    const std::vector<SyncItem> items{
        Item(u"del.jpg", 1, t, true, true),    // ticked: deleted
        Item(u"keep.jpg", 1, t, false, true),  // unticked: remembered
        Item(u"skip.jpg", 1, t, false, false), // never copied: neither
        Item(u"fail.jpg", 1, t, true, false),  // its copy failed: stays, not remembered
    };
    const SyncPlan plan = PlanDeletePageChoice(items, 3);
    EXPECT_EQ(plan.filesToDelete, std::vector<std::u16string>{u"/card/DCIM/del.jpg"});
    ASSERT_EQ(plan.joinsToAdd.size(), 1u);
    // The record holds the file's name on the card, while the list of files to delete holds full
    // paths.
    EXPECT_EQ(plan.joinsToAdd[0].DEVFILEPTH, u"keep.jpg");
    EXPECT_EQ(plan.joinsToAdd[0].SYNCDEV_ID, 3);
    EXPECT_EQ(plan.joinsToAdd[0].IS_DELETED, 255);
    // The time is stored with the name, so a later picture under the same name can be told from
    // this one.
    EXPECT_EQ(plan.joinsToAdd[0].Time1, CDBTimestamp(t));
}

// One set of files goes through each way of cleaning up. What counts as acquired is a file copied
// in this run or one remembered earlier and still on the card; a failed copy and a reused name are
// neither deleted nor remembered.
TEST(AcquireSyncRulesTest, AFinishedTransferDeletesAndRemembersOnlyWhatWasAcquired)
{
    const std::uint64_t now = LocalTicks(2015, 3, 10);
    const std::uint64_t lastYear = LocalTicks(2014, 2, 1);
    const std::uint64_t lastWeek = now - 7 * kDay;
    struct Case {
        const char* what;
        // Delete mode 1 deletes everything acquired, and mode 2 goes by the choice: 0 keeps and
        // remembers, 1 leaves it to the delete page, 2 deletes all, 3 follows the rule.
        int deleteMode, choice, rule;
        CardSpace space;
        std::vector<std::u16string> deleted;
        std::vector<std::u16string> remembered;
    };
    const CardSpace roomy{true, 8'000'000'000, 8'000'000'000};
    // With nothing free, room for 100 pictures of 5,000,000 bytes needs far more than the three
    // acquired files give back, so all three go.
    const CardSpace full{true, 0, 8'000'000'000};
    for (const Case& c : {
             Case{"keep and remember", 2, 0, 0, roomy, {}, {u"old.jpg", u"new.jpg", u"seen.jpg"}},
             Case{"delete all", 1, 0, 0, roomy, {u"old.jpg", u"new.jpg", u"seen.jpg"}, {}},
             Case{"choice: delete all", 2, 2, 0, roomy, {u"old.jpg", u"new.jpg", u"seen.jpg"}, {}},
             Case{"room: free enough", 2, 3, 1, roomy, {}, {u"old.jpg", u"new.jpg", u"seen.jpg"}},
             // Oldest first until enough is freed: the failed copy and the unpicked file are passed.
             Case{"room: card full", 2, 3, 1, full, {u"old.jpg", u"seen.jpg", u"new.jpg"}, {}},
             Case{"older than a month", 2, 3, 2, roomy, {u"old.jpg", u"seen.jpg"}, {u"new.jpg"}},
             Case{"the delete page's", 2, 1, 0, roomy, {}, {}},
         }) {
        AcquireSyncRules rules = DefaultSyncRules(u"");
        rules.DeleteMode = c.deleteMode;
        rules.DeleteChoice = c.choice;
        rules.DeleteRule = c.rule;
        rules.AgeUnit = 2;
        // One month before 10 March 2015 is 10 February. The file from last week is younger than
        // that and stays; those from February 2014 go.
        rules.AgeCount = 1;
        rules.RoomForImages = 100;
        std::vector<SyncItem> items{
            Item(u"old.jpg", 5'000'000, lastYear),
            Item(u"new.jpg", 5'000'000, lastWeek),
            Item(u"failed.jpg", 5'000'000, lastYear, true, false), // its copy failed
            Item(u"reused.jpg", 5'000'000, lastYear, false, false), // not picked this run
            Item(u"seen.jpg", 5'000'000, lastYear + kDay, false, false), // remembered, still there
        };
        // Just the first record fits an item. The second has another time and the third another
        // device, so old.jpg has to count through its copy alone.
        const std::vector<CDBJoinSyncDeviceAssetRec> joins{
            Join(11, 5, u"seen.jpg", lastYear + kDay),
            Join(12, 5, u"reused.jpg", lastYear - 30 * kDay), // the name of another picture
            Join(13, 6, u"old.jpg", lastYear),                // another card's
        };
        const SyncPlan plan = PlanFinishSyncTransfer(rules, items, joins, 5, c.space, now);
        // The paths are cut back to bare names, so the table can list both outcomes in the same
        // form.
        std::vector<std::u16string> deleted;
        for (const auto& path : plan.filesToDelete)
            deleted.push_back(path.substr(11));
        EXPECT_EQ(deleted, c.deleted) << c.what;
        EXPECT_EQ(JoinNames(plan.joinsToAdd), c.remembered) << c.what;
        // The plan also changes the items it was given: a known file that was not picked gets its
        // tick here.
        EXPECT_TRUE(items[4].checked) << c.what << ": a remembered file still on the card counts as acquired";
        EXPECT_FALSE(items[3].checked) << c.what << ": a reused name with another time is another picture";
        // The record of a re-found file is written anew; with the delete page still to come it stays.
        EXPECT_EQ(plan.joinsToDelete, c.choice == 1 ? std::vector<std::int64_t>{} : std::vector<std::int64_t>{11})
            << c.what;
    }
}

// Gives each test a new catalogue in a temporary folder, so the sync records are written and read
// through the real request path.
class AcquireSyncStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The pool has to run before the catalogue is created, because the protocols reach it
        // through the pool.
        m_pool.Start(0, false);
        CLocalDatabase handle(m_path, &m_protocols);
        ASSERT_EQ(513, CDatabaseRequestManager::Global().CreateCatalog(&handle));
    }
    // The pool is stopped while the store and the access object still exist; the members are
    // destroyed after this.
    void TearDown() override { m_pool.Stop(); }

    // The order of the members is needed: each is built from those above it, and on destruction
    // the folder goes last, when nothing uses the catalogue any more.
    orquil::test::ScopedTempDir m_dir;
    std::u16string m_path = orquil::text::Utf8ToUtf16(m_dir.path().string());
    ConnectionManager m_pool;
    CLocalProtocols m_protocols{&m_pool};
    CCatalogAccess m_access{m_path, &m_protocols};
    CAcquireSyncStore m_store{m_access};
};

// A card is looked up by its key, but a key alone is not enough: the record must not be a push
// device, and its rules block must have the right length.
TEST_F(AcquireSyncStoreTest, ACardIsRegisteredFoundByItsKeyAndItsNameTaken)
{
    const std::u16string key = SyncDeviceKey(0x9A3C0011);
    // The serial is above 0x7FFFFFFF on purpose here, so the key starts with a minus sign and must
    // come back from the catalogue that way.
    ASSERT_EQ(key.front(), u'-');
    // Devices that share the key but are no acquire card of ours come first and are passed over.
    CDBSyncDeviceRec folderSync;
    folderSync.NAME = u"Folder";
    folderSync.DEV_IDENT = key;
    // The rules block of this record is valid, so this flag is what makes Load pass over it.
    folderSync.IS_PUSH = 1;
    const auto rulesBytes = SyncRulesToBytes(DefaultSyncRules(u"/x"));
    folderSync.Rules.Set(rulesBytes.data(), static_cast<std::uint32_t>(rulesBytes.size()));
    ASSERT_TRUE(m_access.AddSyncDevice(folderSync));
    CDBSyncDeviceRec damaged;
    damaged.NAME = u"Damaged";
    damaged.DEV_IDENT = key;
    // Stores 1000 of the 1676 bytes, so the record has the right key but a block that cannot be
    // read as rules.
    damaged.Rules.Set(rulesBytes.data(), 1000);
    ASSERT_TRUE(m_access.AddSyncDevice(damaged));
    EXPECT_FALSE(m_store.Load(key));

    AcquireSyncRules rules = DefaultSyncRules(u"/home/me/Pictures");
    rules.DeleteChoice = 3;
    const std::int64_t id = m_store.Register(u"Card1", key, rules);
    ASSERT_NE(id, 0);
    auto loaded = m_store.Load(key);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->id, id);
    EXPECT_EQ(loaded->rules.DeleteChoice, 3);
    EXPECT_EQ(RuleText(loaded->rules.DestinationRoot), u"/home/me/Pictures");
    // Differs from the registered serial in the first digit alone, and must not find the card.
    EXPECT_FALSE(m_store.Load(SyncDeviceKey(0x1A3C0011)));

    rules.RoomForImages = 42;
    // Writes the new rules to the same record, so the card keeps its id and the files remembered
    // under it.
    ASSERT_TRUE(m_store.UpdateRules(id, rules));
    EXPECT_EQ(m_store.Load(key)->rules.RoomForImages, 42);

    const auto devices = m_store.Devices();
    ASSERT_TRUE(devices);
    EXPECT_FALSE(IsSyncDeviceNameFree(*devices, u"Card1"));
    EXPECT_TRUE(IsSyncDeviceNameFree(*devices, u"card1")) << "names compare exactly";
    // The number is the first one that is free: Card1 is taken, so Card2 follows, while an empty
    // list gives Card1.
    EXPECT_EQ(MakeDefaultDeviceName(*devices, u"Card"), u"Card2");
    EXPECT_EQ(MakeDefaultDeviceName({}, u"Card"), u"Card1");
}

// Takes two runs through planning, applying and reading back, to show that the remembered files
// grow by what was copied and hold no file twice.
TEST_F(AcquireSyncStoreTest, TheBookkeepingOfARunReachesTheCatalogue)
{
    const std::uint64_t t = LocalTicks(2021, 7, 1);
    const std::int64_t id = m_store.Register(u"Card", SyncDeviceKey(77), DefaultSyncRules(u"/p"));
    ASSERT_NE(id, 0);
    // The first run takes two pictures and keeps them on the card; one copy failed.
    std::vector<SyncItem> items{Item(u"a.jpg", 10, t), Item(u"b.jpg", 10, t + kDay),
                                Item(u"c.jpg", 10, t, true, false)};
    // Nothing is remembered for a card just registered, so all three files count as new, the one
    // whose copy will fail included.
    EXPECT_EQ(CheckNewDeviceImages(items, m_store.Joins(id), id), 3);
    for (int i : {0, 1})
        items[static_cast<std::size_t>(i)].transferred = true;
    const AcquireSyncRules rules = m_store.Load(SyncDeviceKey(77))->rules;
    // The space is left unknown, since the card's rules keep the files and no amount has to be
    // freed. The failed c.jpg gets no record, which is why the next run offers it again.
    m_store.Apply(PlanFinishSyncTransfer(rules, items, m_store.Joins(id), id, {}, t));
    EXPECT_EQ(JoinNames(m_store.Joins(id)), (std::vector<std::u16string>{u"a.jpg", u"b.jpg"}));

    // The next run offers only the one whose copy failed and a new one.
    std::vector<SyncItem> next{Item(u"a.jpg", 10, t, false, false), Item(u"b.jpg", 10, t + kDay, false, false),
                               Item(u"c.jpg", 10, t, false, false), Item(u"d.jpg", 10, t, false, false)};
    EXPECT_EQ(CheckNewDeviceImages(next, m_store.Joins(id), id), 2);
    EXPECT_FALSE(next[0].checked);
    EXPECT_FALSE(next[1].checked);
    // Both new files are marked as copied. The two known ones stay unmarked, and the plan finds
    // them through their records.
    next[2].transferred = next[3].transferred = true;
    m_store.Apply(PlanFinishSyncTransfer(rules, next, m_store.Joins(id), id, {}, t));
    auto names = JoinNames(m_store.Joins(id));
    // The records of files found again are deleted and added anew, so their order in the catalogue
    // is not the order in which they were first stored.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::u16string>{u"a.jpg", u"b.jpg", u"c.jpg", u"d.jpg"}))
        << "each file once: the re-found ones are written anew, not twice";
}

// Has no device either, but notes the pages pushed, so a test can see which page a Next went
// through.
class SheetHost : public IAcquireDeviceHost {
public:
    CAcquireFLController* GetController() override { return nullptr; }
    void PushPage(int id) override { history.push_back(id); }
    int PopPage() override { return 0; }
    std::vector<int> history;
};

// Something to go on to: without a page after it, the welcome page could not show that it let Next
// pass.
class BlankPage : public orquil::ui::CPropertyPage {};

// Follows one card from its first meeting to its third. A new controller is made for each look at
// the card, since the files on it have changed in between.
TEST_F(AcquireSyncStoreTest, ACardIsNamedRegisteredAndTakenFromOnlyOnce)
{
    acquire_test::LoadStrings();
    orquil::test::EnsureApplication();
    Scratch card("sync-card");
    WriteFile(card.Path() / "DCIM/100CANON/IMG_0001.JPG", "one");
    WriteFile(card.Path() / "DCIM/100CANON/IMG_0002.JPG", "two");
    // Takes the name Card 1 for another card, which makes the welcome page propose the next number
    // and refuse this name when typed.
    ASSERT_NE(m_store.Register(u"Card 1", SyncDeviceKey(5), DefaultSyncRules(u"/p")), 0);

    // No record has this serial yet, so the card is new and starts with the default rules for the
    // folder given. As a signed number 0xF0000001 is -268435455.
    CAcquireSyncDevice device(m_access, card.U16(), 0xF0000001, u"/home/me/Pictures");
    ASSERT_TRUE(device.IsNew());
    EXPECT_EQ(device.Key(), u"-268435455");
    EXPECT_EQ(RuleText(device.Rules().DestinationRoot), u"/home/me/Pictures");

    // The first page names the card; a name another card has is refused.
    orquil::window::CScriptedPromptService prompts;
    orquil::window::CScopedPromptService scoped(&prompts);
    SheetHost host;
    orquil::ui::CPropertySheet sheet(QStringLiteral("Acquire"), nullptr, {true, false});
    auto* welcome = new CAcquireWelcomeSync(host, device);
    sheet.AddPage(welcome, QString(), IDD_ACQUIRE_WELCOME_SYNC);
    sheet.AddPage(new BlankPage, QString(), 189);
    sheet.SetActivePage(0);
    EXPECT_EQ(welcome->Name(), orquil::lang::LoadString(799) + u"2");
    welcome->NameEdit()->setText(QStringLiteral("Card 1"));
    // PressButton reports that the button could be pressed, not that the page changed; the active
    // page below shows the refusal.
    ASSERT_TRUE(sheet.PressButton(orquil::ui::PSBTN_NEXT));
    EXPECT_EQ(sheet.GetActivePage(), welcome);
    ASSERT_EQ(prompts.Questions().size(), 1u);
    EXPECT_EQ(prompts.Questions()[0].text, orquil::lang::LoadString(858));
    welcome->NameEdit()->setText(QStringLiteral("Holiday card"));
    ASSERT_TRUE(sheet.PressButton(orquil::ui::PSBTN_NEXT));
    EXPECT_EQ(sheet.GetActiveIndex(), 1);
    // A single entry: the refused Next before it did not put the page into the history.
    EXPECT_EQ(host.history, std::vector<int>{IDD_ACQUIRE_WELCOME_SYNC});
    // The page checks the name but does not store the card; the record is made here.
    ASSERT_TRUE(device.Register(welcome->Name()));
    EXPECT_FALSE(device.IsNew());

    // The first run takes both pictures and keeps them on the card.
    CAcquireFLControllerMSD first(card.U16());
    EXPECT_EQ(device.CheckNewDeviceImages(first), 2);
    // The numbers are the indexes of the files copied. The result lists the files to delete from
    // the card, and the default rules keep them all.
    EXPECT_TRUE(device.FinishSyncTransfer(first, {0, 1}, CDBTimestamp::Now().GetTicks()).empty());

    // The card is known again; only a picture taken since is new.
    WriteFile(card.Path() / "DCIM/100CANON/IMG_0003.JPG", "three");
    // The serial finds the stored record, so the rules come from there and the folder passed here
    // is not used.
    CAcquireSyncDevice again(m_access, card.U16(), 0xF0000001, u"/elsewhere");
    ASSERT_FALSE(again.IsNew());
    EXPECT_EQ(again.Id(), device.Id());
    EXPECT_EQ(RuleText(again.Rules().DestinationRoot), u"/home/me/Pictures");
    CAcquireFLControllerMSD second(card.U16());
    EXPECT_EQ(again.CheckNewDeviceImages(second), 1);
    // The two earlier pictures match their records by name and time, so the tick falls on the
    // third file, index 2.
    EXPECT_TRUE(second.IsChecked(2));

    // On the delete page: the new one ticked goes from the card; the old ones stay remembered.
    second.SetAllChecks(false);
    second.SetCheck(2, true);
    // Only index 2 was copied in this run, and it is ticked, so it is deleted. The other two are
    // unticked and were not copied, so this call leaves them and their records alone.
    again.ApplyDeletePageChoice(second, {2});
    EXPECT_FALSE(fs::exists(card.Path() / "DCIM/100CANON/IMG_0003.JPG"));
    EXPECT_TRUE(fs::exists(card.Path() / "DCIM/100CANON/IMG_0001.JPG"));
    CAcquireFLControllerMSD third(card.U16());
    // Two pictures are left and both are still remembered, so using the delete page did not make
    // them new again.
    EXPECT_EQ(again.CheckNewDeviceImages(third), 0);
}

// Builds a wizard's services around a pretend volume. The removable flag decides whether the
// wizard treats the folder as a sync card or as a plain drive.
AcquireWizardServices CardServices(CCatalogAccess* catalog, const std::u16string& pictures, bool removable)
{
    AcquireWizardServices services;
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // Each test has settings of its own, so folders remembered by one do not turn up in another.
    services.keyPath = u"Software\\ZEL Systems\\AcquireCardTest\\" + QString::fromLatin1(info->name()).toStdU16String();
    services.picturesFolder = pictures;
    services.catalog = catalog;
    // Gives the same serial for every root, so each wizard in a test meets the same card. The flag
    // is captured by value because the callback lives on after this function returns.
    services.volume = [removable](const std::u16string& root) {
        VolumeInfo volume;
        volume.root = root;
        volume.removable = removable;
        volume.hasSerial = true;
        volume.serial = 0x80001234;
        return std::optional<VolumeInfo>(volume);
    };
    // Answers for the user, so a name that is already there is numbered and the run does not stop
    // for a question.
    services.transfer.askDuplicate = [] { return kDuplicateNumber; };
    return services;
}

// Lists files by their path below the folder, with forward slashes. The sorting is needed because
// directories are read in no fixed order. A folder that does not exist gives an empty list.
std::vector<std::string> FilesBelow(const fs::path& folder)
{
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : fs::recursive_directory_iterator(folder, ec))
        if (entry.is_regular_file())
            names.push_back(fs::relative(entry.path(), folder).generic_string());
    std::sort(names.begin(), names.end());
    return names;
}

// Four runs' worth of state rests on one record: each wizard reads the rules the one before it
// stored, or those the test writes in between. The blocks close each wizard before the next one
// opens.
TEST_F(AcquireSyncStoreTest, TheWizardTakesANewCardsPicturesAndLaterOnlyTheNewOnes)
{
    acquire_test::LoadStrings();
    orquil::test::EnsureApplication();
    orquil::window::CScriptedPromptService prompts;
    orquil::window::CScopedPromptService scoped(&prompts);
    Scratch card("wizard-card");
    Scratch pictures("wizard-pictures");
    WriteFile(card.Path() / "DCIM/100CANON/IMG_0001.JPG", "one");
    WriteFile(card.Path() / "DCIM/100CANON/IMG_0002.JPG", "two");
    const AcquireDeviceRequest request{0, card.U16()};
    const std::string day = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")).toStdString();
    CAcquireOptions options(u"Software\\ZEL Systems\\AcquireCardTest\\Options");
    {
        CAcquireWizard wizard(nullptr, &options, CardServices(&m_access, pictures.U16(), true), 0, &request);
        ASSERT_TRUE(wizard.IsSyncMode());
        ASSERT_TRUE(wizard.IsNewSyncDevice());
        EXPECT_EQ(wizard.windowTitle().toStdU16String(), orquil::lang::LoadString(31));
        wizard.Start();
        ASSERT_EQ(wizard.GetActivePage(), wizard.SyncWelcomePage());
        wizard.SyncWelcomePage()->NameEdit()->setText(QStringLiteral("Travel card"));
        ASSERT_TRUE(wizard.PressButton(orquil::ui::PSBTN_NEXT));
        // The card's rules: choosing the pictures this time.
        ASSERT_EQ(wizard.GetActivePage(), wizard.SyncSettingsPage());
        EXPECT_TRUE(wizard.SyncSettingsPage()->ChooseRadio(0)->isChecked());
        EXPECT_TRUE(wizard.SyncSettingsPage()->DestinationRadio(1)->isChecked());
        EXPECT_TRUE(wizard.SyncSettingsPage()->DeleteRadio(2)->isChecked());
        EXPECT_TRUE(wizard.SyncSettingsPage()->DeleteSettingsButton()->isEnabled());
        // Turning this on puts the choice page into the run; the card's default goes without it.
        wizard.SyncSettingsPage()->ChooseRadio(1)->setChecked(true);
        ASSERT_TRUE(wizard.PressButton(orquil::ui::PSBTN_NEXT));
        ASSERT_EQ(wizard.GetActivePage(), wizard.ChoicePage());
        EXPECT_EQ(wizard.GetController()->CheckedCount(), 2);
        // A new card going to the pictures folder skips the name page.
        ASSERT_TRUE(wizard.PressButton(orquil::ui::PSBTN_NEXT));
        ASSERT_EQ(wizard.GetActivePage(), wizard.TransferPage());
        // Copying runs on beside the window, so the test waits for it, then for the clean-up that
        // follows; only after both is the finish page shown.
        ASSERT_TRUE(wizard.TransferPage()->WaitForTransfer(60000));
        ASSERT_TRUE(wizard.WaitForCleanup(60000));
        EXPECT_EQ(wizard.GetActivePage(), &wizard.FinishPage());
        EXPECT_EQ(wizard.GetAcquiredEntries().size(), 2u);
        EXPECT_EQ(wizard.GetDestinationFolder(), (pictures.Path() / day).u16string());
        EXPECT_EQ(wizard.PageHistory(), (std::vector<int>{187, 189, 118})) << "the end of the card's run shows the finish page";
        ASSERT_TRUE(wizard.PressButton(orquil::ui::PSBTN_FINISH));
    }
    EXPECT_EQ(FilesBelow(pictures.Path()), (std::vector<std::string>{day + "/IMG_0001.JPG", day + "/IMG_0002.JPG"}));
    // Registered during the run, under the serial the pretend volume gives.
    EXPECT_TRUE(m_store.Load(SyncDeviceKey(0x80001234)));
    EXPECT_TRUE(prompts.Questions().empty());

    // Known again; this time without choosing, no question; only the picture taken since comes.
    WriteFile(card.Path() / "DCIM/100CANON/IMG_0003.JPG", "three");
    {
        auto known = m_store.Load(SyncDeviceKey(0x80001234));
        ASSERT_TRUE(known);
        EXPECT_EQ(known->rules.ChooseImages, 1) << "the first pages' rules were stored";
        // Changes the stored record directly, since a known card does not pass through its
        // settings page again. Without choosing, the wizard builds no choice page.
        known->rules.ChooseImages = 0;
        known->rules.DeleteMode = 0; // ask after this transfer
        ASSERT_TRUE(m_store.UpdateRules(known->id, known->rules));
    }
    int askedDelete = 0;
    {
        AcquireWizardServices services = CardServices(&m_access, pictures.U16(), true);
        // Takes the place of the delete settings dialog. Returning true accepts the changed rules,
        // and the counter shows that the question comes once per run.
        services.deleteSettings = [&](AcquireSyncRules& rules) {
            ++askedDelete;
            rules.DeleteChoice = 2; // delete every copied picture
            return true;
        };
        CAcquireWizard wizard(nullptr, &options, services, 0, &request);
        ASSERT_TRUE(wizard.IsSyncMode());
        ASSERT_FALSE(wizard.IsNewSyncDevice());
        EXPECT_EQ(wizard.ChoicePage(), nullptr);
        EXPECT_NE(wizard.DeletePage(), nullptr) << "the delete choice is still open";
        wizard.Start();
        // With nothing to choose and the folder already settled, the run starts at the transfer
        // page.
        ASSERT_EQ(wizard.GetActivePage(), wizard.TransferPage());
        ASSERT_TRUE(wizard.TransferPage()->WaitForTransfer(60000));
        ASSERT_TRUE(wizard.WaitForCleanup(60000));
        EXPECT_EQ(wizard.GetActivePage(), &wizard.FinishPage());
        // One picture was copied, but the clean-up covers three: the two remembered ones still on
        // the card count as acquired as well.
        EXPECT_EQ(wizard.GetAcquiredEntries().size(), 1u);
        // The transfer page showed the clean-up: its note, each file, the files deleted before it.
        const CAcquireProgress* page = wizard.TransferPage();
        EXPECT_FALSE(page->Note()->isHidden());
        EXPECT_EQ(page->Note()->text().toStdU16String(), orquil::lang::LoadString(35));
        EXPECT_EQ(page->Folder()->text().toStdU16String(), (card.Path() / "DCIM/100CANON").u16string());
        EXPECT_TRUE(page->Target()->text().startsWith(QString::fromStdU16String(card.U16())));
        // The bar runs to 1000 and shows the files finished before the current one, so during the
        // third of three it stands at 2000 / 3, cut to 666.
        EXPECT_EQ(page->Progress()->value(), 2 * 1000 / 3) << "the third of three files";
    }
    EXPECT_EQ(FilesBelow(pictures.Path()),
              (std::vector<std::string>{day + "/IMG_0001.JPG", day + "/IMG_0002.JPG", day + "/IMG_0003.JPG"}));
    EXPECT_EQ(askedDelete, 1);
    EXPECT_TRUE(FilesBelow(card.Path()).empty())
        << "the picture copied this time and those taken earlier and still there go by the new rules";
    const auto after = m_store.Load(SyncDeviceKey(0x80001234));
    ASSERT_TRUE(after);
    // The answer was stored with the card: the mode moved from asking to following the choice, so
    // a later run would not ask.
    EXPECT_EQ(after->rules.DeleteMode, 2);
    EXPECT_EQ(after->rules.DeleteChoice, 2);

    // Cancel on the transfer page stops the clean-up: pressed before it starts, nothing goes.
    WriteFile(card.Path() / "DCIM/100CANON/IMG_0004.JPG", "four");
    {
        auto known = m_store.Load(SyncDeviceKey(0x80001234));
        ASSERT_TRUE(known);
        // The last run stored its answer, so asking has to be turned on again for the callback
        // below to be called.
        known->rules.DeleteMode = 0;
        ASSERT_TRUE(m_store.UpdateRules(known->id, known->rules));
    }
    {
        AcquireWizardServices services = CardServices(&m_access, pictures.U16(), true);
        // The callback needs the wizard, but the services must be complete before the wizard is
        // built. The pointer is filled in before Start, so it is set by the time the callback
        // runs.
        CAcquireWizard* running = nullptr;
        services.deleteSettings = [&](AcquireSyncRules& rules) {
            rules.DeleteChoice = 2;
            // Cancels between the answer and the first deletion. The choice to delete everything
            // stands, yet no file may go.
            running->TransferPage()->RequestCancel();
            return true;
        };
        CAcquireWizard wizard(nullptr, &options, services, 0, &request);
        running = &wizard;
        wizard.Start();
        ASSERT_TRUE(wizard.TransferPage()->WaitForTransfer(60000));
        // The clean-up has to report its end after a cancel too, or the wait would run out.
        ASSERT_TRUE(wizard.WaitForCleanup(60000));
    }
    // The picture is still on the card: a cancel leaves files in place rather than finishing the
    // list.
    EXPECT_EQ(FilesBelow(card.Path()), std::vector<std::string>{"DCIM/100CANON/IMG_0004.JPG"});
}

// The wizard closes itself in both later runs, first because there is nothing to copy, then
// because the folder cannot be made. In each case one message explains it and no file changes.
TEST_F(AcquireSyncStoreTest, AKnownCardWithNothingNewSaysSoAndEndsTheWizard)
{
    acquire_test::LoadStrings();
    orquil::test::EnsureApplication();
    orquil::window::CScriptedPromptService prompts;
    orquil::window::CScopedPromptService scoped(&prompts);
    Scratch card("nothing-new-card");
    Scratch pictures("nothing-new-pictures");
    WriteFile(card.Path() / "DCIM/100CANON/IMG_0001.JPG", "one");
    const AcquireDeviceRequest request{0, card.U16()};
    CAcquireOptions options(u"Software\\ZEL Systems\\AcquireCardTest\\NothingNew");
    {
        // First met: every picture is taken and remembered on the card's record.
        CAcquireWizard wizard(nullptr, &options, CardServices(&m_access, pictures.U16(), true), 0, &request);
        ASSERT_TRUE(wizard.IsNewSyncDevice());
        wizard.Start();
        // The two presses accept the proposed name and the default rules. These need neither the
        // choice page nor the name page, so the transfer comes next.
        ASSERT_TRUE(wizard.PressButton(orquil::ui::PSBTN_NEXT));
        ASSERT_TRUE(wizard.PressButton(orquil::ui::PSBTN_NEXT));
        ASSERT_EQ(wizard.GetActivePage(), wizard.TransferPage());
        ASSERT_TRUE(wizard.TransferPage()->WaitForTransfer(60000));
        ASSERT_TRUE(wizard.WaitForCleanup(60000));
        ASSERT_EQ(wizard.GetActivePage(), &wizard.FinishPage());
    }
    const std::vector<std::string> copied = FilesBelow(pictures.Path());
    ASSERT_EQ(copied.size(), 1u);
    ASSERT_TRUE(prompts.Questions().empty());
    {
        CAcquireWizard wizard(nullptr, &options, CardServices(&m_access, pictures.U16(), true), 0, &request);
        ASSERT_FALSE(wizard.IsNewSyncDevice());
        wizard.Start();
        ASSERT_EQ(wizard.GetActivePage(), wizard.TransferPage());
        // The closing happens in the event loop, which the test has to turn itself because the
        // wizard is not run modally. The limit keeps a wizard that stays open from hanging the
        // test.
        const QDeadlineTimer limit(60000);
        while (wizard.isVisible() && !limit.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        EXPECT_FALSE(wizard.isVisible()) << "the wizard ends";
        // Ending without copying counts as rejected, so a caller does not take it for a finished
        // run.
        EXPECT_EQ(wizard.result(), QDialog::Rejected);
        ASSERT_EQ(prompts.Questions().size(), 1u);
        // If the text were missing, an empty message would equal an empty string and the next
        // check would prove nothing.
        EXPECT_FALSE(orquil::lang::LoadString(859).empty());
        EXPECT_EQ(prompts.Questions().back().text, orquil::lang::LoadString(859));
        EXPECT_TRUE(wizard.GetAcquiredEntries().empty());
    }
    EXPECT_EQ(FilesBelow(pictures.Path()), copied);
    EXPECT_EQ(FilesBelow(card.Path()), std::vector<std::string>{"DCIM/100CANON/IMG_0001.JPG"});

    // A new picture, but the card's stored folder cannot be made: its message, nothing copied.
    WriteFile(card.Path() / "DCIM/100CANON/IMG_0002.JPG", "two");
    WriteFile(pictures.Path() / "blocker", "a file where the folder should be");
    // A folder cannot be made below a regular file, so this path fails on any system and for any
    // user.
    const std::u16string blocked = (pictures.Path() / "blocker" / "Cards").u16string();
    {
        auto known = m_store.Load(SyncDeviceKey(0x80001234));
        ASSERT_TRUE(known);
        // Mode 2 is the card's own folder, so the destination comes from the record and not from
        // the pictures folder passed to the wizard.
        known->rules.DestinationMode = 2;
        SetRuleText(known->rules.DestinationRoot, blocked);
        ASSERT_TRUE(m_store.UpdateRules(known->id, known->rules));
    }
    {
        CAcquireWizard wizard(nullptr, &options, CardServices(&m_access, pictures.U16(), true), 0, &request);
        wizard.Start();
        const QDeadlineTimer limit(60000);
        while (wizard.isVisible() && !limit.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        EXPECT_FALSE(wizard.isVisible());
        // The message from the earlier run is still in the list, so this run adds the second.
        ASSERT_EQ(prompts.Questions().size(), 2u);
        EXPECT_EQ(prompts.Questions().back().text,
                  QString::fromStdU16String(orquil::lang::LoadString(63))
                      .replace(QStringLiteral("%1"), QString::fromStdU16String(wizard.GetDestinationFolder()))
                      .toStdU16String());
        // Compared by its start alone, because the destination may have a subfolder below the
        // stored root.
        EXPECT_TRUE(QString::fromStdU16String(wizard.GetDestinationFolder()).startsWith(QString::fromStdU16String(blocked)));
    }
    // The list is sorted, and the day's folder starts with a digit, so it comes before the blocker
    // file.
    EXPECT_EQ(FilesBelow(pictures.Path()), (std::vector<std::string>{copied.front(), "blocker"}));
}

// With destination mode 0 the name page joins a card's run, and what is chosen there has to reach
// both the copied files and the card's record.
TEST_F(AcquireSyncStoreTest, ACardThatAsksForItsFolderIsNamedAndTurnedByTheNamePage)
{
    acquire_test::LoadStrings();
    orquil::test::EnsureApplication();
    orquil::window::CScriptedPromptService prompts;
    orquil::window::CScopedPromptService scoped(&prompts);
    Scratch card("asking-card");
    Scratch pictures("asking-pictures");
    Scratch other("asking-other");
    WriteFile(card.Path() / "DCIM/100CANON/IMG_0001.JPG", "one");
    WriteFile(card.Path() / "DCIM/100CANON/IMG_0002.JPG", "two");
    const AcquireDeviceRequest request{0, card.U16()};
    CAcquireOptions options(u"Software\\ZEL Systems\\AcquireCardTest\\AskingOptions");
    {
        CAcquireWizard wizard(nullptr, &options, CardServices(&m_access, pictures.U16(), true), 0, &request);
        ASSERT_TRUE(wizard.IsNewSyncDevice());
        wizard.Start();
        wizard.SyncWelcomePage()->NameEdit()->setText(QStringLiteral("Asking card"));
        ASSERT_TRUE(wizard.PressButton(orquil::ui::PSBTN_NEXT));
        wizard.SyncSettingsPage()->DestinationRadio(0)->setChecked(true); // asked on the name page
        ASSERT_TRUE(wizard.PressButton(orquil::ui::PSBTN_NEXT));
        CAcquireName* name = wizard.NamePage();
        ASSERT_EQ(wizard.GetActivePage(), name);
        // Adds the folder and chooses it, so the files go there and the pictures folder stays
        // empty.
        name->AddFolder(other.U16());
        name->NewFolder()->setEditText(QStringLiteral("Shoot"));
        name->Rename()->setChecked(true);
        name->Template()->setText(QStringLiteral("Card_##"));
        name->Rotate()->setChecked(false);
        ASSERT_TRUE(wizard.PressButton(orquil::ui::PSBTN_NEXT));
        ASSERT_TRUE(wizard.TransferPage()->WaitForTransfer(60000));
        ASSERT_TRUE(wizard.WaitForCleanup(60000));
        EXPECT_EQ(wizard.GetActivePage(), &wizard.FinishPage());
    }
    // Card_## counts from 01 and the original extension is kept.
    EXPECT_EQ(FilesBelow(other.Path()), (std::vector<std::string>{"Shoot/Card_01.JPG", "Shoot/Card_02.JPG"}))
        << "the card's run takes the names chosen on its name page";
    EXPECT_TRUE(FilesBelow(pictures.Path()).empty());
    const auto stored = m_store.Load(SyncDeviceKey(0x80001234));
    ASSERT_TRUE(stored);
    // The card goes on asking: the answers are stored as the rules' folder and names, but the mode
    // is not changed to a fixed folder.
    EXPECT_EQ(stored->rules.DestinationMode, 0);
    EXPECT_EQ(stored->rules.RenameFiles, 1);
    EXPECT_EQ(stored->rules.AutoRotate, 0);
    EXPECT_EQ(RuleText(stored->rules.NameTemplate), u"Card_##");
    EXPECT_EQ(RuleText(stored->rules.DestinationRoot), other.U16());
    EXPECT_EQ(RuleText(stored->rules.SubfolderName), u"Shoot");
    EXPECT_EQ(options.AcquireRenameFiles, 0u) << "a card's choices are its own, not the acquire options";
}

// The volume is not removable, so no card record is involved. The choices go to the acquire
// options, and the copied files are deleted by the option for deleting after the transfer.
TEST_F(AcquireSyncStoreTest, AFixedDriveIsCopiedInDeviceModeAndCleanedWhenAsked)
{
    acquire_test::LoadStrings();
    orquil::test::EnsureApplication();
    orquil::window::CScriptedPromptService prompts;
    orquil::window::CScopedPromptService scoped(&prompts);
    Scratch drive("wizard-drive");
    Scratch pictures("wizard-drive-pictures");
    WriteFile(drive.Path() / "a.jpg", "a");
    WriteFile(drive.Path() / "b.jpg", "b");
    const AcquireDeviceRequest request{0, drive.U16()};
    CAcquireOptions options(u"Software\\ZEL Systems\\AcquireCardTest\\DriveOptions");
    // Set before the wizard is built, so the name page shows its delete box ticked.
    options.AcquireDeleteFiles = 1;
    AcquireWizardServices services = CardServices(&m_access, pictures.U16(), false);
    std::vector<int> helped;
    services.help = [&helped](int context) { helped.push_back(context); };
    CAcquireWizard wizard(nullptr, &options, services, 0, &request);
    EXPECT_FALSE(wizard.IsSyncMode()) << "not removable: no sync device";
    wizard.Start();
    ASSERT_EQ(wizard.GetActivePage(), wizard.ChoicePage());
    wizard.PressButton(orquil::ui::PSBTN_HELP);
    // Unticks b.jpg. It must be neither copied nor deleted, although deleting is on.
    wizard.ChoicePage()->List()->item(1)->setCheckState(Qt::Unchecked);
    ASSERT_TRUE(wizard.PressButton(orquil::ui::PSBTN_NEXT));
    // The name page: a subfolder, names by a template with a live sample.
    CAcquireName* name = wizard.NamePage();
    ASSERT_EQ(wizard.GetActivePage(), name);
    wizard.PressButton(orquil::ui::PSBTN_HELP);
    EXPECT_EQ(helped, (std::vector<int>{1016, 13260})) << "each page's Help opens its own topic";
    EXPECT_EQ(name->WithinFolder()->currentData().toString().toStdU16String(), pictures.U16());
    EXPECT_TRUE(name->DeleteFromDevice()->isChecked());
    EXPECT_TRUE(name->DeleteFromDevice()->isEnabled());
    // The slash is replaced by a dash, so the folder made is Trip-1, one level below the pictures
    // folder.
    name->NewFolder()->setEditText(QStringLiteral("Trip/1"));
    name->Rename()->setChecked(true);
    name->Template()->setText(QStringLiteral("Trip_##"));
    EXPECT_TRUE(name->Sample()->text().contains(QStringLiteral("Trip_01.jpg")));
    ASSERT_TRUE(wizard.PressButton(orquil::ui::PSBTN_NEXT));
    ASSERT_TRUE(wizard.TransferPage()->WaitForTransfer(60000));
    // No wait for a clean-up is needed here: in device mode the finish page follows the transfer
    // itself, and the copied file is already gone from the drive.
    EXPECT_EQ(wizard.GetActivePage(), &wizard.FinishPage());
    EXPECT_EQ(FilesBelow(pictures.Path()), std::vector<std::string>{"Trip-1/Trip_01.jpg"})
        << "a slash typed in the subfolder cannot make a second level";
    EXPECT_EQ(FilesBelow(drive.Path()), std::vector<std::string>{"b.jpg"}) << "only the copied one goes";
    EXPECT_EQ(wizard.GetDestinationFolder(), (pictures.Path() / "Trip-1").u16string());
    // The name page's choices are written back to the options in device mode, the opposite of what
    // happens in a card's run.
    EXPECT_EQ(options.AcquireRenameFiles, 1u);
    EXPECT_EQ(options.AcquireNameTemplate, u"Trip_##");
}

// The parent chosen is a regular file, so the destination cannot be made and the page has to hold
// the user there with a message that names it.
TEST_F(AcquireSyncStoreTest, TheNamePageRefusesAFolderThatCannotBeMade)
{
    acquire_test::LoadStrings();
    orquil::test::EnsureApplication();
    orquil::window::CScriptedPromptService prompts;
    orquil::window::CScopedPromptService scoped(&prompts);
    Scratch drive("name-drive");
    Scratch pictures("name-pictures");
    WriteFile(drive.Path() / "a.jpg", "a");
    WriteFile(pictures.Path() / "file", "a file where the folder would go");
    const AcquireDeviceRequest request{0, drive.U16()};
    CAcquireOptions options(u"Software\\ZEL Systems\\AcquireCardTest\\NameOptions");
    CAcquireWizard wizard(nullptr, &options, CardServices(&m_access, pictures.U16(), false), 0, &request);
    wizard.Start();
    ASSERT_TRUE(wizard.PressButton(orquil::ui::PSBTN_NEXT));
    ASSERT_EQ(wizard.GetActivePage(), wizard.NamePage());
    wizard.NamePage()->AddFolder((pictures.Path() / "file").u16string());
    // True means that the button was enabled and pressed; the page still refuses to go on.
    ASSERT_TRUE(wizard.PressButton(orquil::ui::PSBTN_NEXT));
    EXPECT_EQ(wizard.GetActivePage(), wizard.NamePage());
    ASSERT_EQ(prompts.Questions().size(), 1u);
    EXPECT_NE(prompts.Questions()[0].text.find(u"file"), std::u16string::npos);
    // Back returns to the page the user came from.
    ASSERT_TRUE(wizard.PressButton(orquil::ui::PSBTN_BACK));
    // The refused Next left no entry in the page history, so one Back is enough to reach the
    // choice page.
    EXPECT_EQ(wizard.GetActivePage(), wizard.ChoicePage());
}

// The dialog edits the rules it was given by reference, but writes to them only on accept. The
// fields for the rules are enabled only while deleting by rule is chosen.
TEST(AcquireSyncDeleteSettingsTest, TheRuleControlsCountOnlyForDeletingByRule)
{
    acquire_test::LoadStrings();
    orquil::test::EnsureApplication();
    AcquireSyncRules rules = DefaultSyncRules(u"/p");
    CAcquireSyncDeleteSettings dialog(rules, nullptr);
    EXPECT_TRUE(dialog.Choice(0)->isChecked());
    EXPECT_FALSE(dialog.Room()->isEnabled());
    // A click acts as the user's would, so the enabling of the rule fields is tested through the
    // dialog's own handling.
    dialog.Choice(3)->click();
    EXPECT_TRUE(dialog.Room()->isEnabled());
    dialog.Rule(2)->setChecked(true);
    dialog.Age()->setValue(14);
    dialog.AgeUnit()->setCurrentIndex(2);
    dialog.accept();
    EXPECT_EQ(rules.DeleteChoice, 3);
    EXPECT_EQ(rules.DeleteRule, 2);
    EXPECT_EQ(rules.AgeCount, 14);
    EXPECT_EQ(rules.AgeUnit, 2);
    // A field of a rule that was not chosen keeps its old value, so switching back to that rule
    // later finds it unchanged.
    EXPECT_EQ(rules.FreePercent, 80);

    // Cancel keeps the rules as they were.
    AcquireSyncRules kept = DefaultSyncRules(u"/p");
    CAcquireSyncDeleteSettings other(kept, nullptr);
    other.Choice(2)->click();
    other.reject();
    // The click changed only the controls; choice 0 is still in the rules after the reject.
    EXPECT_EQ(kept.DeleteChoice, 0);
}

// The dialog works on rules taken out of the record's block, and the block is written again only
// when the dialog was accepted. The callback plays the user and returns whether the dialog was
// accepted.
TEST(AcquireSyncDeleteSettingsTest, AKnownCardsRulesAreEditedOnACopy)
{
    acquire_test::LoadStrings();
    orquil::test::EnsureApplication();
    AcquireSyncRules rules = DefaultSyncRules(u"/p");
    rules.DestinationMode = 2;
    CDBSyncDeviceRec record;
    const auto bytes = SyncRulesToBytes(rules);
    record.Rules.Set(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    // Accepted: the radios go into the record's block.
    ASSERT_TRUE(EditAcquireCardRules(nullptr, record, [](CAcquireSyncSettingsDlg& dialog) {
        EXPECT_TRUE(dialog.Page().DestinationRadio(2)->isEnabled()) << "a card's own folder is kept";
        EXPECT_TRUE(dialog.Page().DestinationRadio(0)->isEnabled()) << "asking on the name page";
        dialog.Page().ChooseRadio(1)->setChecked(true);
        dialog.Page().DeleteRadio(1)->setChecked(true);
        dialog.accept();
        return true;
    }));
    // Reads the block again from the record, which shows that the changes reached the stored form
    // and that its length is still valid.
    const auto edited = SyncRulesFromBytes(record.Rules.Get(), record.Rules.GetLength());
    ASSERT_TRUE(edited);
    EXPECT_EQ(edited->ChooseImages, 1);
    EXPECT_EQ(edited->DeleteMode, 1);
    // The destination was not touched in the dialog and has to come through unchanged.
    EXPECT_EQ(edited->DestinationMode, 2);
    // Cancelled: the record stays as it was.
    EXPECT_FALSE(EditAcquireCardRules(nullptr, record, [](CAcquireSyncSettingsDlg& dialog) {
        dialog.Page().ChooseRadio(0)->setChecked(true);
        dialog.reject();
        return false;
    }));
    // The cancelled edit had switched choosing off; the record still holds the value from the
    // accepted one.
    EXPECT_EQ(SyncRulesFromBytes(record.Rules.Get(), record.Rules.GetLength())->ChooseImages, 1);
    // A block of another length is no card's.
    CDBSyncDeviceRec folderSync;
    folderSync.Rules.Set(bytes.data(), 100);
    // The callback would accept, so the refusal comes from the length of the block: 100 bytes are
    // no rules.
    EXPECT_FALSE(EditAcquireCardRules(nullptr, folderSync, [](CAcquireSyncSettingsDlg&) { return true; }));
}

// The folder dialog is nested in the card's settings, so a change passes two steps: the folder
// dialog must be accepted to reach the page's rules, and the outer dialog to reach the record.
TEST(AcquireSyncDeleteSettingsTest, TheCardsOwnFolderIsSetInItsDialogAndChosenWithIt)
{
    acquire_test::LoadStrings();
    orquil::test::EnsureApplication();
    AcquireSyncRules rules = DefaultSyncRules(u"/p");
    CDBSyncDeviceRec record;
    const auto bytes = SyncRulesToBytes(rules);
    record.Rules.Set(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    // 408 characters, more than the 255 the field can hold, so the stored folder has to be cut.
    const std::u16string longFolder = u"/photos/" + std::u16string(400, u'f');
    ASSERT_TRUE(EditAcquireCardRules(nullptr, record, [&](CAcquireSyncSettingsDlg& dialog) {
        CAcquireSyncSettings& page = dialog.Page();
        EXPECT_TRUE(page.DestinationRadio(1)->isChecked());
        EXPECT_FALSE(page.FolderSettingsButton()->isEnabled()) << "only for the card's own folder";
        page.DestinationRadio(2)->click();
        EXPECT_TRUE(page.FolderSettingsButton()->isEnabled());
        // Cancelled: nothing changes.
        page.runFolderSettings = [](AcquireSyncRules& edited) {
            // The callback changes what it is given and then reports a cancel. The page has to
            // drop the change, and the next dialog shows that by opening with /p again.
            SetRuleText(edited.DestinationRoot, u"/elsewhere");
            return false;
        };
        page.FolderSettingsButton()->click();
        // Accepted through the dialog itself.
        page.runFolderSettings = [&](AcquireSyncRules& edited) {
            CAcquireCardFolderDlg folder(edited, nullptr);
            EXPECT_EQ(folder.Folder()->text(), QStringLiteral("/p"));
            // The template counts only with renaming, so it stays disabled until the box below is
            // ticked.
            EXPECT_FALSE(folder.Template()->isEnabled());
            folder.Folder()->setText(QString::fromStdU16String(longFolder));
            folder.FolderPolicy()->setCurrentIndex(1);
            folder.Rename()->setChecked(true);
            EXPECT_TRUE(folder.Template()->isEnabled());
            folder.Template()->setText(QStringLiteral("Card_####"));
            folder.Rotate()->setChecked(false);
            folder.accept();
            return folder.result() == QDialog::Accepted;
        };
        // Choosing another destination disables the button again, so the click that follows must
        // not open the folder dialog.
        page.DestinationRadio(1)->click();
        page.FolderSettingsButton()->click(); // disabled: does nothing
        page.DestinationRadio(2)->click();
        // Runs the real dialog through the callback; its accepted result goes into the page's
        // rules, and the card's own folder stays the chosen destination.
        page.FolderSettingsButton()->click();
        EXPECT_TRUE(page.DestinationRadio(2)->isChecked());
        dialog.accept();
        return true;
    }));
    const auto edited = SyncRulesFromBytes(record.Rules.Get(), record.Rules.GetLength());
    ASSERT_TRUE(edited);
    EXPECT_EQ(edited->DestinationMode, 2);
    EXPECT_EQ(RuleText(edited->DestinationRoot), longFolder.substr(0, 255)) << "cut to its field";
    EXPECT_EQ(edited->FolderPolicy, 1);
    EXPECT_EQ(edited->RenameFiles, 1);
    EXPECT_EQ(RuleText(edited->NameTemplate), u"Card_####");
    EXPECT_EQ(edited->AutoRotate, 0);

    // A folder left empty keeps the dialog open and the rules as they were.
    orquil::window::CScriptedPromptService prompts;
    orquil::window::CScopedPromptService scope(&prompts);
    // A copy is edited here, so the rules read from the record stay as the reference for what must
    // not change.
    AcquireSyncRules copy = *edited;
    CAcquireCardFolderDlg folder(copy, nullptr);
    folder.Folder()->clear();
    folder.accept();
    // Accepting with no folder shows one message and leaves the dialog without an accepted result,
    // so a caller cannot store a card folder that is empty.
    EXPECT_NE(folder.result(), QDialog::Accepted);
    EXPECT_EQ(prompts.Questions().size(), 1u);
    EXPECT_EQ(RuleText(copy.DestinationRoot), longFolder.substr(0, 255));
}

// The clean-up takes the files in the order given and reports each one before trying it. The test
// uses that report to cancel a run and to take the card away at an exact point.
TEST(AcquireSyncCleanupTest, DeletesInOrderAndStopsWhenCancelledOrTheCardGoes)
{
    Scratch scratch("sync-cleanup");
    const auto card = scratch.Path() / "card";
    std::vector<std::u16string> files;
    for (const char* name : {"1.jpg", "2.jpg", "3.jpg", "4.jpg"}) {
        WriteFile(card / "DCIM" / name, "x");
        files.push_back((card / "DCIM" / name).u16string());
    }
    // The list is now 1, missing, 2, 3, 4, so index 2 in the report below is 2.jpg.
    files.insert(files.begin() + 1, (card / "DCIM" / "missing.jpg").u16string());

    std::atomic<bool> cancel{false};
    std::vector<std::size_t> seen;
    // The cancel comes in the report for 2.jpg, which is still deleted because the flag is looked
    // at before the next file. With 1.jpg that makes two deleted; the missing file is reported but
    // not counted.
    const auto deleted = RunDeviceCleanup(card.u16string(), files, cancel, [&](std::size_t i, const std::u16string&) {
        seen.push_back(i);
        if (i == 2)
            cancel = true;
    });
    EXPECT_EQ(deleted, 2u) << "a file that cannot go is passed over";
    EXPECT_EQ(seen, (std::vector<std::size_t>{0, 1, 2}));
    EXPECT_FALSE(std::filesystem::exists(card / "DCIM" / "2.jpg"));
    EXPECT_TRUE(std::filesystem::exists(card / "DCIM" / "3.jpg")) << "cancel stops at the next file";

    // The card taken out after the first report: nothing more is tried.
    cancel = false;
    seen.clear();
    const std::vector<std::u16string> rest{(card / "DCIM" / "3.jpg").u16string(),
                                           (card / "DCIM" / "4.jpg").u16string()};
    const auto gone = scratch.Path() / "elsewhere";
    RunDeviceCleanup(card.u16string(), rest, cancel, [&](std::size_t i, const std::u16string&) {
        seen.push_back(i);
        // Moving the folder away acts like pulling the card out between the report and the
        // deletion.
        std::filesystem::rename(card, gone);
    });
    // 4.jpg is not even reported: once the card's root is gone the run ends, rather than failing
    // on each file in turn.
    EXPECT_EQ(seen, std::vector<std::size_t>{0});
    EXPECT_TRUE(std::filesystem::exists(gone / "DCIM" / "3.jpg"));
    EXPECT_TRUE(std::filesystem::exists(gone / "DCIM" / "4.jpg"));
}

} // namespace
} // namespace orquil::acquire
