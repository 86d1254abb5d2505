// The backup engine: the information file byte for byte, the normalised backup list, unit folder
// and set names, the copy list's targets and related files, whole runs over a scripted catalogue,
// and the failures and cancels that must leave no unit folder and no unit record behind.
#include "BackupTestFakes.h"
#include "MaintenanceTestSupport.h"

#include "maintenance/BackupInfoFile.h"
#include "maintenance/CBackup.h"
#include "core/RegistrySettings.h"
#include "platform/base/Text.h"
#include "platform/base/TimeConv.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/registry/Registry.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <map>
#include <set>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace orquil::test {
namespace {

namespace fs = std::filesystem;
using namespace orquil::backup;
using namespace orquil::test::backupfakes;

// Splits every unit by hand, low byte first, so the expected bytes don't depend on the byte order
// of the machine running the test. No byte order mark and no terminator is added; é (U+00E9)
// becomes E9 00.
std::vector<std::uint8_t> Utf16Le(std::u16string_view text)
{
    std::vector<std::uint8_t> bytes;
    for (const char16_t unit : text) {
        bytes.push_back(static_cast<std::uint8_t>(unit & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(unit >> 8));
    }
    return bytes;
}

FILETIME Ticks(std::uint64_t ticks)
{
    return time::FromTicks(ticks);
}

// ---- the information file

CBackupInfo SampleRecord()
{
    // Music is left unset on purpose, and the label stays empty too: the first has no line in the
    // written text, the second has a line with nothing after the separator.
    CBackupInfo info;
    info.Name = u"Fotos é";
    info.Date = Ticks(0x01DB4F2A12345678ull);
    info.RootID = 4;
    info.UnitID = 17;
    info.SpanID = 0;
    // A negative number checks that the sign survives both writing and reading.
    info.RootFolderID = -2;
    // The three flags combine to 578, the decimal number the golden text expects.
    info.RootFlags = kAllThumbnails | kImageFiles | kScopeFolderTree;
    info.RootFolder = u"/home/u/Photos";
    info.BackupPath = u"/media/b/OrquilBK/OrquilBK_2026-12-15";
    info.Desktop = u"/home/u/Desktop";
    info.MyDocuments = u"/home/u/Documents";
    info.MyPictures = u"/home/u/Pictures";
    info.UpdateNo = 2;
    return info;
}

// Checks the formatter alone first, then the file on disk against the same bytes, and then the
// reader, so a failure shows which of the three steps went wrong.
TEST(BackupInfoFileTest, WritesTheKnownBytesAndReadsThemBack)
{
    const std::u16string expected =
        u"Name::Fotos é\nDate::" + text::Utf8ToUtf16(std::to_string(0x01DB4F2A12345678ull)) +
        u"\nRootID::4\nUnitID::17\nSpanID::0\nRootFolderID::-2\nRootFlags::578\n"
        u"RootFolder::/home/u/Photos\nBackupPath::/media/b/OrquilBK/OrquilBK_2026-12-15\nDefault::FALSE\n"
        u"SerialNumber::0\nDesktop::/home/u/Desktop\nMy Documents::/home/u/Documents\n"
        u"My Pictures::/home/u/Pictures\nLabel::\nUpdate No::2\nMaster::FALSE\n";
    // The file ends with a UTF-16 NUL, two zero bytes, which the helper doesn't append.
    std::vector<std::uint8_t> golden = Utf16Le(expected);
    golden.push_back(0);
    golden.push_back(0);
    EXPECT_EQ(FormatBackupInfo(SampleRecord()), golden);

    ScopedTempDir dir;
    const fs::path file = dir.path() / "Orquil.bkup";
    // An older file already stands at the target, so the write has to replace it whole; a leftover
    // tail would make the comparison below fail.
    PutFile(file, "an older file");
    ASSERT_TRUE(WriteBackupInfoFile(U(file), SampleRecord()));
    const std::string bytes = FileBytes(file);
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.end()), golden);
    // The writer goes through this neighbouring name, and a successful write must not leave it
    // behind. FailuresAndCancelsLeaveNothingBehind blocks the same name with a folder to make the
    // write fail.
    EXPECT_FALSE(fs::exists(dir.path() / "Orquil.bkup.new"));

    CBackupInfo back;
    ASSERT_TRUE(ReadBackupInfoFile(U(file), back));
    const CBackupInfo sample = SampleRecord();
    EXPECT_EQ(back.Name, sample.Name);
    EXPECT_EQ(time::ToTicks(back.Date), time::ToTicks(sample.Date));
    EXPECT_EQ(back.RootID, 4);
    EXPECT_EQ(back.UnitID, 17);
    EXPECT_EQ(back.RootFolderID, -2);
    EXPECT_EQ(back.RootFlags, sample.RootFlags);
    EXPECT_EQ(back.RootFolder, sample.RootFolder);
    EXPECT_EQ(back.BackupPath, sample.BackupPath);
    EXPECT_EQ(back.MyPictures, sample.MyPictures);
    // The sample sets no music folder and the file has no line for it, so reading must leave the
    // field empty.
    EXPECT_TRUE(back.MyMusic.empty());
    EXPECT_EQ(back.UpdateNo, 2);
}

TEST(BackupInfoFileTest, ReadsLinesAsTheRestoreDoes)
{
    // The expected ID and label are compared even where parsing fails, because fields read before
    // the bad line keep their values.
    struct Case {
        const char* name;
        std::u16string text;
        bool ok;
        std::int64_t unitId;
        std::u16string label;
    };
    // A line is split at its first separator, so "Label::a::b" gives the label "a::b". The case
    // with a NUL passes its length explicitly, since the string would otherwise end there: 10
    // units up to the line end, the NUL, 7 letters and the literal's own terminator make 19.
    const Case cases[] = {
        {"empty lines skipped", u"\n\nUnitID::5\n\n", true, 5, u""},
        {"no line at all", u"", false, 0, u""},
        {"only line ends", u"\n\n", false, 0, u""},
        {"line without separator fails, earlier fields stay", u"UnitID::7\nforeign text\nLabel::x\n", false, 7, u""},
        {"unknown keys ignored", u"Colour::blue\nUnitID::8\n", true, 8, u""},
        {"keys are case-sensitive", u"unitid::9\nLabel::a::b\n", true, 0, u"a::b"},
        {"digits then rest ignored", u"UnitID::12abc\n", true, 12, u""},
        {"no digits give 0", u"UnitID::abc\n", true, 0, u""},
        {"negative number", u"UnitID::-3\n", true, -3, u""},
        {"beyond the range stops at its end", u"UnitID::99999999999999999999999\n", true, INT64_MAX, u""},
        {"text after the NUL is not read", std::u16string(u"UnitID::4\n\0garbage", 19), true, 4, u""},
        {"value kept untrimmed", u"Label:: spaced \r\n", true, 0, u" spaced \r"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::uint8_t> bytes = Utf16Le(c.text);
        CBackupInfo info;
        // Gives the field a known start, so the cases without a usable UnitID line can expect 0.
        info.UnitID = 0;
        EXPECT_EQ(ParseBackupInfo(bytes.data(), bytes.size(), info), c.ok);
        EXPECT_EQ(info.UnitID, c.unitId);
        EXPECT_EQ(info.Label, c.label);
    }
    // An odd last byte and a file of one byte are read without running past the end.
    const std::uint8_t odd[] = {'U', 0, 'n', 0, 'x'};
    CBackupInfo info;
    // Five bytes hold two whole units, "Un", and one stray byte. There is no separator in them, so
    // the result is false, and the stray byte must not be paired with memory behind the array.
    EXPECT_FALSE(ParseBackupInfo(odd, sizeof odd, info));
    EXPECT_FALSE(ReadBackupInfoFile(u"/nonexistent/Orquil.bkup", info));
}

// ---- the backup list and names

CBackupInfo Unit(std::int64_t root, std::int64_t unit, std::int64_t span, std::uint64_t date)
{
    // The name is derived from the root ID, so units of one set share it. Dates are raw tick
    // counts, where just their order matters.
    CBackupInfo info;
    info.RootID = root;
    info.UnitID = unit;
    info.SpanID = span;
    info.Date = Ticks(date);
    info.Name = u"Set " + text::Utf8ToUtf16(std::to_string(root));
    return info;
}

// Set 1 has units 5 and 9, set 2 has unit 7 and unit 8, which names 7 as its span. The input is
// shuffled; the result groups the sets, puts the older unit first in both, numbers the units from
// 1 within their set and gives them the date of the set's first unit.
TEST(BackupListTest, NormalisesSetsAndSpans)
{
    std::vector<CBackupInfo> list{Unit(1, 9, 0, 900), Unit(2, 8, 7, 800), Unit(1, 5, 0, 500), Unit(2, 7, 0, 700)};
    NormaliseBackupList(list);
    ASSERT_EQ(list.size(), 4u);
    const std::int64_t order[] = {5, 9, 7, 8};
    const int updates[] = {1, 2, 1, 2};
    const std::uint64_t setDates[] = {500, 500, 700, 700};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(list[i].UnitID, order[i]);
        EXPECT_EQ(list[i].UpdateNo, updates[i]);
        EXPECT_EQ(time::ToTicks(list[i].SetDate), setDates[i]);
    }
    // Unit 7 came in with span 0. Because unit 8 refers to it, it now carries its own ID as the
    // span, so both parts share one value.
    EXPECT_EQ(list[2].SpanID, 7);
    // Of the two units in the span, the later one is the master; the units of set 1, which has no
    // span, are not marked.
    EXPECT_TRUE(list[3].Master);
    EXPECT_FALSE(list[0].Master || list[1].Master || list[2].Master);

    // Sorting goes by the unit's own date, not the set's: unit 9 (900) comes first although its
    // set dates from 500 and set 2 from 700.
    SortBackupsNewestFirst(list);
    EXPECT_EQ(list.front().UnitID, 9);

    // Without an update number set, the name is shown bare; from the second unit on the number is
    // appended in brackets.
    CBackupInfo named;
    named.Name = u"Weekly";
    EXPECT_EQ(GetBackupDisplayName(named), u"Weekly");
    named.UpdateNo = 2;
    EXPECT_EQ(GetBackupDisplayName(named), u"Weekly(2)");
}

TEST(BackupListTest, EstimatesNeverShowZero)
{
    // The plain sum would be 160 megabytes, so the estimate of 110 doesn't count every argument at
    // its full size. With nothing to count it still answers 1.
    EXPECT_EQ(EstimatedMegabytes(60.0 * 1048576, 0, 100.0 * 1048576), 110);
    EXPECT_EQ(EstimatedMegabytes(0, 0, 0), 1);
}

TEST(BackupCopyTest, ReplacesAFileWhoseNameTakesTheWholeNameLimit)
{
    // 83 characters of three bytes are 249 bytes, and the extension makes 253. One character more
    // would give 256, over the 255 a name may take.
    std::string wide;
    for (int i = 0; i < 83; ++i)
        wide += "\u5199";
    // 255 and 253 bytes: the longest names a folder holds, one of three-byte characters.
    for (const std::string& name : {std::string(251, 'n') + ".jpg", wide + ".jpg"}) {
        const ScopedTempDir dir;
        const fs::path source = dir.path() / "unit" / "a.jpg";
        const fs::path original = dir.path() / "pictures" / name;
        PutFile(source, "backed up");
        PutFile(original, "changed since");
        // A name this long leaves no room for a suffix, so a temporary file named after the target
        // with something appended could not be created and the copy would fail.
        EXPECT_TRUE(CopyFileCreatingFolders(U(source), U(original), false)) << name.size();
        EXPECT_EQ(FileBytes(original), "backed up") << name.size();
        // Exactly one entry may remain in the folder: the replaced file, with no temporary file
        // beside it.
        EXPECT_EQ(std::distance(fs::directory_iterator(original.parent_path()), fs::directory_iterator()), 1)
            << name.size();
    }
}

// The copy must resolve the link before it replaces anything. Renaming a new file over the link
// would turn it into a plain file and leave the linked one with its old content.
TEST(BackupCopyTest, ARestoreOverALinkWritesWhereTheLinkLeads)
{
    const ScopedTempDir dir;
    const fs::path source = dir.path() / "unit" / "a.jpg";
    const fs::path file = dir.path() / "disk" / "a.jpg";
    const fs::path link = dir.path() / "pictures" / "a.jpg";
    PutFile(source, "backed up");
    PutFile(file, "changed since");
    fs::create_directories(link.parent_path());
    fs::create_symlink(file, link);
    EXPECT_TRUE(CopyFileCreatingFolders(U(source), U(link), false));
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(FileBytes(file), "backed up");
    // A link that leads nowhere fails the copy and stays.
    const fs::path dangling = dir.path() / "pictures" / "b.jpg";
    fs::create_symlink(dir.path() / "gone" / "b.jpg", dangling);
    EXPECT_FALSE(CopyFileCreatingFolders(U(source), U(dangling), false));
    EXPECT_TRUE(fs::is_symlink(dangling));
    // Missing folders on the target's own path are created, but not those a dangling link points
    // into.
    EXPECT_FALSE(fs::exists(dir.path() / "gone"));
}

TEST(BackupListTest, FormatsALocalDate)
{
    // The fields are meant as local time and are expected back unchanged; a time zone shift inside
    // FormatBackupDate would break the check anywhere but in UTC.
    SYSTEMTIME local{};
    local.wYear = 2026;
    local.wMonth = 12;
    local.wDay = 5;
    local.wHour = 7;
    local.wMinute = 8;
    local.wSecond = 9;
    FILETIME time{};
    ASSERT_TRUE(SystemTimeToFileTime(&local, &time));
    std::u16string text;
    ASSERT_TRUE(FormatBackupDate(time, text));
    // The search starts at the day, so the month's spelling before it isn't fixed. Day, hour,
    // minute and second must be padded to two digits.
    EXPECT_NE(text.find(u"05 2026 07:08:09"), std::u16string::npos) << text::Utf16ToUtf8(text);
}

// Stands in for the progress page: it keeps the positions and message IDs in the order they
// arrive, joins the message texts so a test can search them for a path, and can play a user who
// cancels.
class RecordingPage : public IBackupProgress {
public:
    std::vector<int> positions;
    std::vector<int> messages;
    std::u16string detail;
    int cancelAt = -1; ///< answers false from this position on
    bool SetPos(int position) override
    {
        positions.push_back(position);
        // The position is recorded before the answer is given, so the one that triggers the cancel
        // is in the list too. With cancelAt 10, position 9 goes on, while 10 and everything above
        // it stop; a negative value never cancels.
        return cancelAt < 0 || position < cancelAt;
    }
    void SetStatusText(const std::u16string&) override {}
    void ShowMessage(int textId, const std::u16string& text) override
    {
        messages.push_back(textId);
        detail += text;
    }
};

// The hour is fixed at 10 and the weekday stays 0; the tests rely on the date alone, which ends up
// in the unit folder's name.
SYSTEMTIME Day(int year, int month, int day)
{
    SYSTEMTIME time{};
    time.wYear = static_cast<WORD>(year);
    time.wMonth = static_cast<WORD>(month);
    time.wDay = static_cast<WORD>(day);
    time.wHour = 10;
    return time;
}

// Builds a small home folder, a catalogue and a default backup location in a temporary directory,
// and wires a CBackup to fakes with a fixed clock. Tests change the fakes first, then call
// PrepareNew, and then Run or AssignTargetPaths.
class BackupEngineTest : public MaintenanceFixture {
public:
    void SetUp() override
    {
        MaintenanceFixture::SetUp();
        catalogFolder = dir.path() / "Catalogs" / "Default";
        fs::create_directories(catalogFolder);
        // The identification file lies beside the catalogue folder and bears its name; the unit's
        // zip must contain it.
        PutFile(dir.path() / "Catalogs" / "Default.dbin", "identification");
        home = dir.path() / "home";
        pictures = home / "Pictures";
        // This picture has both kinds of companion, a sidecar beside it and an original in the
        // subfolder. Neither is an asset of the catalogue, so the engine has to find them itself.
        PutFile(pictures / "Trip" / "a.jpg", std::string(1000, 'a'));
        PutFile(pictures / "Trip" / "a.xmp", "sidecar");
        PutFile(pictures / "Trip" / "[Originals]" / "a.jpg", std::string(900, 'o'));
        // Lies outside every special folder, which leads to a different target layout than the
        // pictures below home.
        PutFile(dir.path() / "other" / "b.jpg", std::string(1000, 'b'));
        PutFile(pictures / "c.png", std::string(1000, 'c'));
        // This is the place DefaultLocation works out from the catalogue folder, so tests using it
        // don't cause a location to be remembered.
        location = dir.path() / "Catalogs" / "OrquilBK";

        backup.Setup(U(catalogFolder), u"Software\\Orquil Tests\\Backup", &catalogue);
        backup.SetSpecialFolders({U(home / "Desktop"), U(home / "Documents"), U(pictures), {}, {}});
        // Fixed clocks make the unit folder's name predictable: OrquilBK_2026-12-15.
        backup.SetLocalClock([] { return Day(2026, 12, 15); });
        backup.SetUtcClock([] { return Day(2026, 12, 15); });
        // The plain pointer is taken before ownership moves into the backup. It lets tests script
        // the archiver and is valid as long as the backup keeps that archiver.
        auto zip = std::make_unique<FakeArchiver>();
        archiver = zip.get();
        backup.SetArchiver(std::move(zip));

        // Asset 14 has no file on disk and plays a picture that vanished after it was catalogued.
        catalogue.assets = {Asset(11, pictures / "Trip" / "a.jpg"), Asset(12, dir.path() / "other" / "b.jpg"),
                            Asset(13, pictures / "c.png"), Asset(14, pictures / "gone.jpg")};
    }

    static CBackupAsset Asset(std::int64_t id, const fs::path& path)
    {
        CBackupAsset asset;
        asset.AssetID = id;
        asset.SourcePath = U(path);
        return asset;
    }

    /// A new set of image files in the local roots, placed in the default location.
    void PrepareNew()
    {
        // These calls build on one another: the list is loaded, the set described, the place
        // chosen, the sizes read, and then space is checked. A failed assertion here leaves just
        // this helper, not the calling test.
        backup.LoadBackupList();
        backup.PrepareNewSet(kNoThumbnails, kImageFiles, kScopeLocalRoots, {});
        ASSERT_EQ(backup.ApplyLocation(U(location)), 0);
        backup.GetSizes();
        ASSERT_EQ(backup.CheckSpaceAndPrepare(), 0);
    }

    // Asks the backup afresh on every call, so the path follows a newly prepared set. It is
    // meaningful once a location has been applied.
    fs::path UnitFolder() const { return fs::path(text::Utf16ToUtf8(backup.Current().BackupPath)); }

    // The order of declaration matters: members are destroyed in reverse, so the backup goes
    // before the catalogue it points to, and the temporary directory goes last.
    ScopedTempDir dir;
    fs::path catalogFolder, home, pictures, location;
    FakeCatalogue catalogue;
    FakeArchiver* archiver = nullptr;
    CBackup backup;
    RecordingPage page;
};

TEST_F(BackupEngineTest, NamesSetsAndUnitFolders)
{
    std::u16string name;
    backup.MakeDefaultName(name);
    EXPECT_EQ(name, u"Catalogue Backup");
    // The taken name differs from the default in case alone, and the default must still give way
    // to "(1)", so names are compared without regard to case.
    CBackupInfo taken = Unit(3, 3, 0, 1);
    taken.Name = u"catalogue backup";
    catalogue.units = {taken};
    backup.LoadBackupList();
    backup.MakeDefaultName(name);
    EXPECT_EQ(name, u"Catalogue Backup(1)");

    // The argument works both ways: it goes in as the location and comes back as the full path of
    // a unit folder that is still free.
    std::u16string path = U(location);
    ASSERT_TRUE(backup.MakeUnitFolderPath(path));
    EXPECT_EQ(path, U(location / "OrquilBK_2026-12-15"));
    fs::create_directories(location / "OrquilBK_2026-12-15");
    // A trailing slash on the location must not be doubled in the result.
    path = U(location) + u"/";
    ASSERT_TRUE(backup.MakeUnitFolderPath(path));
    EXPECT_EQ(path, U(location / "OrquilBK_2026-12-15(1)"));

    EXPECT_EQ(backup.DefaultLocation(), U(location));
}

// AssignTargetPaths fills in the targets and also appends the related files it finds, so the list
// grows from four assets to six entries. The asset without a file on disk stays in the list at
// this stage.
TEST_F(BackupEngineTest, PlacesCopiesBelowTheUnitFolder)
{
    PrepareNew();
    std::vector<CBackupAsset> list = catalogue.assets;
    ASSERT_TRUE(backup.AssignTargetPaths(list));
    const std::u16string base = backup.Current().BackupPath;
    std::map<std::u16string, std::u16string> targets;
    std::vector<std::u16string> order;
    for (const CBackupAsset& entry : list) {
        // Cutting off the unit folder leaves a path with a leading slash, the same form the
        // catalogue records after a run.
        targets[entry.SourcePath] = entry.TargetPath.substr(base.size());
        order.push_back(entry.SourcePath);
    }
    EXPECT_EQ(targets[U(pictures / "Trip" / "a.jpg")], u"/Pictures/Trip/a.jpg");
    EXPECT_EQ(targets[U(pictures / "c.png")], u"/Pictures/c.png");
    EXPECT_EQ(targets[U(pictures / "Trip" / "[Originals]" / "a.jpg")], u"/Pictures/Trip/[Originals]/a.jpg");
    EXPECT_EQ(targets[U(pictures / "Trip" / "a.xmp")], u"/Pictures/Trip/a.xmp");
    // Outside every special folder the whole path is kept below the unit folder.
    EXPECT_EQ(targets[U(dir.path() / "other" / "b.jpg")], U(dir.path() / "other" / "b.jpg"));
    // The related files of a.jpg follow the list: the originals copy, then the sidecar.
    ASSERT_EQ(list.size(), 6u);
    EXPECT_EQ(order[4], U(pictures / "Trip" / "[Originals]" / "a.jpg"));
    EXPECT_EQ(order[5], U(pictures / "Trip" / "a.xmp"));
    // Related files carry ID 0, which tells them apart from the pictures the catalogue knows.
    EXPECT_EQ(list[4].AssetID, 0);
}

TEST_F(BackupEngineTest, GivesTooLongPathsUniqueIdNames)
{
    PrepareNew();
    // Two folders of 120 letters are valid names on disk, but together with the unit folder they
    // push the target path past the 259 units allowed.
    const std::string deep(120, 'd');
    const fs::path folder = pictures / deep / deep;
    PutFile(folder / "x.jpeg", "x");
    PutFile(folder / "x.xmp", "x1");
    PutFile(folder / "[Originals]" / "x.jpeg", "x2");
    PutFile(folder / "y.verylongext", "y");
    // The first picture keeps its extension behind the ID, while ".verylongext" is too long to
    // keep and is dropped, giving plain "4712".
    std::vector<CBackupAsset> list{Asset(4711, folder / "x.jpeg"), Asset(4712, folder / "y.verylongext")};
    ASSERT_TRUE(backup.AssignTargetPaths(list));
    const std::u16string base = backup.Current().BackupPath + u"/";
    std::set<std::u16string> names;
    for (const CBackupAsset& entry : list) {
        // Checked first, so that cutting off the prefix below is valid and a target outside the
        // unit folder is noticed.
        ASSERT_EQ(entry.TargetPath.compare(0, base.size(), base), 0);
        names.insert(entry.TargetPath.substr(base.size()));
    }
    // The sidecar and originals copy follow the picture's ID name, where the restore looks for them.
    EXPECT_EQ(names, (std::set<std::u16string>{u"4711.jpeg", u"4712", u"[Originals]/4711.jpeg", u"4711.xmp"}));

    // The files that travel with two pictures of one extension stay apart.
    PutFile(folder / "z.jpeg", "z");
    PutFile(folder / "[Originals]" / "z.jpeg", "z2");
    // Both originals go to the same subfolder with the same extension, so naming them by extension
    // alone would make them collide; the picture's ID keeps them apart.
    std::vector<CBackupAsset> more{Asset(1, folder / "x.jpeg"), Asset(2, folder / "z.jpeg")};
    ASSERT_TRUE(backup.AssignTargetPaths(more));
    std::set<std::u16string> targets;
    for (const CBackupAsset& entry : more)
        targets.insert(entry.TargetPath);
    EXPECT_EQ(targets.size(), more.size());
    EXPECT_TRUE(targets.count(base + u"[Originals]/1.jpeg"));
    EXPECT_TRUE(targets.count(base + u"[Originals]/2.jpeg"));

    // A picture whose own path fits but whose originals copy's would not takes its ID name too,
    // so the copy can follow it.
    const std::size_t room = 234 - base.size() - std::string("Pictures/").size();
    const std::u16string edgeFolder = u"Pictures/" + std::u16string(room, u'e') + u"/";
    const fs::path edge = pictures / std::string(room, 'e');
    const std::string stem(15, 'n');
    PutFile(edge / (stem + ".jpeg"), "n");
    PutFile(edge / "[Originals]" / (stem + ".jpeg"), "n2");
    std::vector<CBackupAsset> near{Asset(5, edge / (stem + ".jpeg"))};
    ASSERT_TRUE(backup.AssignTargetPaths(near));
    ASSERT_EQ(near.size(), 2u);
    EXPECT_EQ(near[0].TargetPath, base + edgeFolder + u"5.jpeg");
    EXPECT_EQ(near[1].TargetPath, base + edgeFolder + u"[Originals]/5.jpeg");
    for (const CBackupAsset& entry : near)
        EXPECT_LE(entry.TargetPath.size(), 259u);

    // A neighbour already holding the name its sidecar would take beside the ID name: the picture
    // is numbered apart rather than left out.
    PutFile(edge / (stem + ".xmp"), "n3");
    PutFile(edge / "5.jpg", "five");
    PutFile(edge / "5.xmp", "five sidecar");
    // Under its ID name the first picture would bring a sidecar 5.xmp, which is also the sidecar
    // of the neighbour 5.jpg. Both want the same target from different sources.
    std::vector<CBackupAsset> beside{Asset(5, edge / (stem + ".jpeg")), Asset(9, edge / "5.jpg")};
    ASSERT_TRUE(backup.AssignTargetPaths(beside));
    std::map<std::u16string, std::u16string> copies;
    for (const CBackupAsset& entry : beside) {
        EXPECT_FALSE(entry.TargetPath.empty()) << text::Utf16ToUtf8(entry.SourcePath);
        // Targets are compared with case folded. The same target may occur twice if it comes from
        // the same source, as with a sidecar shared by two pictures; two sources for one target
        // would mean a lost copy.
        const auto [at, added] = copies.emplace(text::FoldCase(entry.TargetPath), entry.SourcePath);
        EXPECT_TRUE(added || at->second == entry.SourcePath) << text::Utf16ToUtf8(entry.TargetPath);
    }
}

// First a full unit with one copy that fails, then an update of the same set by a second CBackup.
// A failed file is reported but doesn't fail the run.
TEST_F(BackupEngineTest, WritesAUnitAndAnUpdateHoldingOnlyWhatChanged)
{
    PrepareNew();
    // The copy of a.jpg cannot be written: a folder stands where it goes.
    const fs::path unit = UnitFolder();
    fs::create_directories(unit / "Pictures" / "Trip" / "a.jpg");
    ASSERT_TRUE(backup.Run(&page));

    EXPECT_EQ(FileBytes(unit / "Pictures" / "c.png"), std::string(1000, 'c'));
    EXPECT_EQ(FileBytes(unit / "Pictures" / "Trip" / "[Originals]" / "a.jpg"), std::string(900, 'o'));
    // Recorded: only what was copied; the vanished and the failed file are not.
    std::set<std::int64_t> ids;
    for (const CBackupAsset& entry : catalogue.recorded)
        ids.insert(entry.AssetID);
    // Asset 11 is missing because its copy failed and 14 because its file is gone. Companions,
    // which have ID 0, aren't recorded either.
    EXPECT_EQ(ids, (std::set<std::int64_t>{12, 13}));
    for (const CBackupAsset& entry : catalogue.recorded) {
        if (entry.AssetID == 13) {
            EXPECT_EQ(entry.TargetPath, u"/Pictures/c.png");
        }
    }
    // One message covers the files that could not be copied, and its text names them.
    EXPECT_EQ(page.messages, std::vector<int>{IDS_BACKUP_FILES_NOT_COPIED});
    EXPECT_NE(page.detail.find(U(pictures / "Trip" / "a.jpg")), std::u16string::npos);

    // The zip took the catalogue's copy and its identification file, and nothing else.
    EXPECT_EQ(std::set<std::u16string>(archiver->names.begin(), archiver->names.end()),
              (std::set<std::u16string>{u"Asset.cdx", u"Asset.dbf", u"Asset.fpt", u"Default.dbin", u"ThumbDefn.dbf",
                                        u"ver.bin"}));
    // The catalogue's copy is first placed in the unit folder and removed once it is in the zip;
    // the thumbnail table stays outside the zip as a file of its own.
    EXPECT_TRUE(fs::exists(unit / "OrquilDB.zip"));
    EXPECT_FALSE(fs::exists(unit / "Asset.dbf"));
    EXPECT_TRUE(fs::exists(unit / "Thumb1.dbf"));
    EXPECT_EQ(page.positions.back(), 100);
    for (std::size_t i = 1; i < page.positions.size(); ++i)
        EXPECT_LE(page.positions[i], 100);

    CBackupInfo written;
    ASSERT_TRUE(ReadBackupInfoFile(U(unit / "Orquil.bkup"), written));
    // The ID comes from the unit record added during the run; it is the same 40 that the failure
    // cases expect to be removed again.
    EXPECT_EQ(written.UnitID, 40);
    EXPECT_EQ(written.UpdateNo, 1);
    EXPECT_EQ(written.MyPictures, U(pictures));
    EXPECT_TRUE(catalogue.removed.empty());

    CRegistrySettings settings;
    settings.SetReadKey(HKEY_CURRENT_USER, u"Software\\Orquil Tests\\Backup");
    SYSTEMTIME last{};
    // The size goes in as the room available and comes back as the length read; the value is
    // stored as a raw SYSTEMTIME.
    DWORD size = sizeof last;
    ASSERT_EQ(settings.ReadBinary(u"ZELDBWizLastBackup", &last, &size), ERROR_SUCCESS);
    EXPECT_EQ(last.wYear, 2026);
    // The default location is not remembered.
    DWORD stringSize = 0;
    EXPECT_NE(settings.ReadValue(u"BackupLastLocal", nullptr, &stringSize), ERROR_SUCCESS);

    // An update: the set's newest unit gives the next number and a folder beside it.
    CBackupInfo first = backup.Current();
    first.RootID = 1;
    catalogue.units = {first};
    CBackup update;
    update.Setup(U(catalogFolder), u"Software\\Orquil Tests\\Backup", &catalogue);
    update.SetLocalClock([] { return Day(2026, 12, 15); });
    update.SetSpecialFolders({U(home / "Desktop"), U(home / "Documents"), U(pictures), {}, {}});
    update.SetArchiver(std::make_unique<FakeArchiver>());
    update.LoadBackupList();
    ASSERT_EQ(update.GetBackupList().size(), 1u);
    // The update takes its place from the unit it continues, without a call to ApplyLocation.
    // Because the date is the same, the folder beside it gets "(1)".
    ASSERT_EQ(update.PrepareUpdate(update.GetBackupList().front()), 0);
    EXPECT_EQ(update.Current().UpdateNo, 2);
    EXPECT_EQ(update.Current().BackupPath, U(location / "OrquilBK_2026-12-15(1)"));
    // The catalogue decides what has changed; here it names one picture, so the Trip folder must
    // not appear in the new unit.
    catalogue.assets = {Asset(13, pictures / "c.png")};
    // Emptied so that the count at the end covers the second run alone.
    catalogue.recorded.clear();
    RecordingPage second;
    update.GetSizes();
    ASSERT_EQ(update.CheckSpaceAndPrepare(), 0);
    ASSERT_TRUE(update.Run(&second));
    const fs::path updated = location / "OrquilBK_2026-12-15(1)";
    EXPECT_TRUE(fs::exists(updated / "Pictures" / "c.png"));
    EXPECT_FALSE(fs::exists(updated / "Pictures" / "Trip"));
    ASSERT_TRUE(ReadBackupInfoFile(U(updated / "Orquil.bkup"), written));
    EXPECT_EQ(written.UpdateNo, 2);
    EXPECT_EQ(catalogue.recorded.size(), 1u);
}

// A write that breaks off in the middle is simulated with a file size limit: 6000 bytes don't fit
// below 4096, while the other pictures, 1000 bytes or less, do.
TEST_F(BackupEngineTest, ACopyCutShortLeavesNoPartOfTheFileAndIsReported)
{
    PutFile(pictures / "big.jpg", std::string(6000, 'g'));
    catalogue.assets.push_back(Asset(15, pictures / "big.jpg"));
    PrepareNew();
    const fs::path unit = UnitFolder();
    {
        // The limit ends with this block. As the run is still expected to succeed, everything else
        // it writes has to stay below the limit as well.
        const orquil::test::FileSizeLimit limit(4096);
        ASSERT_TRUE(backup.Run(&page));
    }
    // Nothing stands where the cut copy would go, and it is neither recorded nor passed over.
    EXPECT_FALSE(fs::exists(unit / "Pictures" / "big.jpg"));
    // Looks for any name containing "big", so a partial copy under a temporary name would be found
    // too.
    for (const auto& item : fs::directory_iterator(unit / "Pictures"))
        EXPECT_EQ(item.path().filename().string().find("big"), std::string::npos) << item.path();
    std::set<std::int64_t> ids;
    for (const CBackupAsset& entry : catalogue.recorded)
        ids.insert(entry.AssetID);
    // Unlike the run above, a.jpg can be copied here, so 11 is among the recorded files; 14 has
    // vanished and 15 was cut short.
    EXPECT_EQ(ids, (std::set<std::int64_t>{11, 12, 13}));
    EXPECT_EQ(FileBytes(unit / "Pictures" / "c.png"), std::string(1000, 'c'));
    EXPECT_EQ(page.messages, std::vector<int>{IDS_BACKUP_FILES_NOT_COPIED});
    EXPECT_NE(page.detail.find(U(pictures / "big.jpg")), std::u16string::npos);
}

/// Whether the folder's file system ignores case: a name written one way is found the other way.
bool IgnoresCase(const fs::path& folder)
{
    PutFile(folder / "probe", "p");
    std::error_code error;
    // The overload with an error code doesn't throw, so a folder that can't be examined simply
    // counts as one that respects case.
    const bool ignores = fs::exists(folder / "PROBE", error);
    fs::remove(folder / "probe", error);
    return ignores;
}

/// Makes an empty folder ignore case where its file system can (ext4 with case folding).
bool MakeCaseFolding(const fs::path& folder)
{
    // The folder must be empty when the flag is set: ext4 refuses to change case folding on a
    // folder with entries.
    fs::create_directories(folder);
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // The present flags are read first and the new one is added to them, so the others are kept.
    // If reading fails, nothing is set.
    int flags = 0;
    const bool set =
        ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 && ::ioctl(fd, FS_IOC_SETFLAGS, &(flags |= FS_CASEFOLD_FL)) == 0;
    ::close(fd);
    // Accepting the flag isn't taken as proof; the folder is probed for the actual behaviour.
    return set && IgnoresCase(folder);
}

// Two pictures whose names differ only in case: a file system that ignores case would keep one
// copy of the two. The second gets a name of its own that the catalogue records, and the files
// that travel with it follow that name; a picture whose companion would land on another's takes a
// numbered name too, never writing over another copy.
void ExpectNoCopyLost(CBackup& backup, FakeCatalogue& catalogue, RecordingPage& page, const fs::path& trip)
{
    // Recorded targets are relative to the unit folder, so this prefix turns them back into real
    // paths.
    const std::u16string unit = backup.Current().BackupPath;
    std::map<std::int64_t, std::u16string> copies;
    std::set<std::u16string> folded;
    for (const CBackupAsset& entry : catalogue.recorded) {
        copies[entry.AssetID] = entry.TargetPath;
        // Two targets equal after case folding would be one file on a file system that ignores
        // case, so this check finds the collision even where the disk respects case.
        EXPECT_TRUE(folded.insert(text::FoldCase(entry.TargetPath)).second) << text::Utf16ToUtf8(entry.TargetPath);
    }
    // Checked before the lookups below, because the map's index operator would add an empty path
    // for a missing ID and the later checks would read the unit folder itself.
    ASSERT_EQ(copies.count(11), 1u);
    ASSERT_EQ(copies.count(16), 1u);
    // Each recorded copy holds its own picture, and its companions lie where the restore looks.
    const fs::path a = fs::path(text::Utf16ToUtf8(unit + copies[11]));
    const fs::path upper = fs::path(text::Utf16ToUtf8(unit + copies[16]));
    EXPECT_EQ(FileBytes(a), std::string(1000, 'a'));
    EXPECT_EQ(FileBytes(upper), "upper");
    // replace_extension changes the path it is called on, hence the temporary copy; the original
    // path is needed again below.
    EXPECT_EQ(FileBytes(fs::path(a).replace_extension(".xmp")), "sidecar");
    EXPECT_EQ(FileBytes(fs::path(upper).replace_extension(".xmp")), "upper sidecar");
    EXPECT_EQ(FileBytes(a.parent_path() / "[Originals]" / a.filename()), std::string(900, 'o'));
    EXPECT_EQ(FileBytes(upper.parent_path() / "[Originals]" / upper.filename()), "upper original");
    // A.png shares A.jpg's sidecar, which beside A.png's own name would go where a.xmp went: it is
    // numbered as well and the sidecar follows it; nothing is left out.
    ASSERT_EQ(copies.count(17), 1u);
    const fs::path png = fs::path(text::Utf16ToUtf8(unit + copies[17]));
    EXPECT_EQ(FileBytes(png), "png");
    EXPECT_EQ(FileBytes(fs::path(png).replace_extension(".xmp")), "upper sidecar");
    EXPECT_TRUE(page.messages.empty()) << text::Utf16ToUtf8(page.detail) << " " << text::Utf16ToUtf8(U(trip));
}

// Adds A.jpg with its own sidecar and original beside a.jpg, plus A.png, which shares A.xmp. The
// temporary directory has to respect case, or these files would overwrite the ones the base class
// has just written.
class BackupCaseTest : public BackupEngineTest {
public:
    void SetUp() override
    {
        BackupEngineTest::SetUp();
        const fs::path trip = pictures / "Trip";
        PutFile(trip / "A.jpg", "upper");
        PutFile(trip / "A.xmp", "upper sidecar");
        PutFile(trip / "[Originals]" / "A.jpg", "upper original");
        PutFile(trip / "A.png", "png");
        catalogue.assets.push_back(Asset(16, trip / "A.jpg"));
        catalogue.assets.push_back(Asset(17, trip / "A.png"));
    }
};

TEST_F(BackupCaseTest, NamesThatDifferOnlyInCaseKeepCopiesOfTheirOwn)
{
    PrepareNew();
    ASSERT_TRUE(backup.Run(&page));
    ExpectNoCopyLost(backup, catalogue, page, pictures / "Trip");
    EXPECT_TRUE(fs::exists(UnitFolder() / "Pictures" / "Trip" / "a.jpg"));
    // a.jpg comes first in the catalogue's list and keeps its name; the later A.jpg gets the
    // number.
    EXPECT_TRUE(fs::exists(UnitFolder() / "Pictures" / "Trip" / "A(1).jpg"));
}

TEST_F(BackupCaseTest, NoCopyIsLostOnAFileSystemThatIgnoresCase)
{
    // Set before PrepareNew, which reads it. Folders created below a case-folding folder on ext4
    // inherit the flag, so the unit folder ignores case as well.
    location = dir.path() / "folding" / "OrquilBK";
    if (!MakeCaseFolding(dir.path() / "folding"))
        GTEST_SKIP() << "no file system that ignores case can be had here";
    PrepareNew();
    ASSERT_TRUE(backup.Run(&page));
    ExpectNoCopyLost(backup, catalogue, page, pictures / "Trip");
}

// A number added to a name already near the longest name a disk takes would make one no disk
// takes, for the picture or for its sidecar: that copy takes its ID name instead, and its sidecar
// follows it.
TEST_F(BackupEngineTest, ANumberedNameStaysWithinTheLongestNameADiskTakes)
{
    struct Case {
        const char* what;
        std::string lower, upper; // stems differing only in case
        const char* sidecar;      // appended to the picture's stem
    };
    const auto repeated = [](const char* letter, int times) {
        std::string text;
        for (int i = 0; i < times; ++i)
            text += letter;
        return text;
    };
    // The letter takes two bytes. In the first case 125 of them and ".jpg" make 254 bytes, and
    // "(1)" would make 257. In the second, 123 give 250, numbered 253, but with ".jpg.xmp" the
    // sidecar would go from 254 to 257. The limit is 255.
    const Case cases[] = {
        {"picture's name too long numbered", repeated("ж", 125), repeated("Ж", 125), ".xmp"},
        // The picture's 253 bytes numbered fit; its sidecar's 257 do not.
        {"sidecar's name too long numbered", repeated("ж", 123), repeated("Ж", 123), ".jpg.xmp"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path trip = pictures / "Trip";
        // Clears the files of the fixture or of the previous case, so that just this case's two
        // pictures can collide.
        fs::remove_all(trip);
        PutFile(trip / (c.lower + ".jpg"), "lower");
        PutFile(trip / (c.upper + ".jpg"), "upper");
        PutFile(trip / (c.upper + c.sidecar), "upper sidecar");
        catalogue.assets = {Asset(21, trip / (c.lower + ".jpg")), Asset(22, trip / (c.upper + ".jpg"))};
        catalogue.recorded.clear();
        page.messages.clear();
        page.detail.clear();
        PrepareNew();
        ASSERT_TRUE(backup.Run(&page));
        EXPECT_TRUE(page.messages.empty()) << text::Utf16ToUtf8(page.detail);
        std::map<std::int64_t, fs::path> copies;
        for (const CBackupAsset& entry : catalogue.recorded)
            copies[entry.AssetID] = fs::path(text::Utf16ToUtf8(backup.Current().BackupPath + entry.TargetPath));
        ASSERT_EQ(copies.count(21), 1u);
        ASSERT_EQ(copies.count(22), 1u);
        EXPECT_EQ(FileBytes(copies[21]), "lower");
        EXPECT_EQ(FileBytes(copies[22]), "upper");
        // Where a restore looks for it: the extension swapped, or ".xmp" after the whole name.
        const std::string sidecar = std::string(c.sidecar) == ".xmp"
                                        ? fs::path(copies[22]).replace_extension(".xmp").string()
                                        : copies[22].string() + ".xmp";
        // The sidecar must still be found from the copy's new name; otherwise a restore would
        // bring the picture back without it.
        EXPECT_EQ(FileBytes(sidecar), "upper sidecar");
        EXPECT_LE(copies[22].filename().string().size(), 255u);
    }
}
TEST_F(BackupEngineTest, NeverFollowsALinkInTheUnitFolderOutOfIt)
{
    // Three links are planted in the unit folder before the run: one where a picture goes, one
    // where the identification file goes, and one in place of a whole folder.
    PrepareNew();
    const fs::path unit = UnitFolder();
    const fs::path outside = dir.path() / "outside";
    PutFile(outside / "c.png", "keep me");
    PutFile(outside / "Default.dbin", "keep me too");
    PutFile(outside / "Trip" / "a.jpg", "keep me as well");
    fs::create_directories(unit / "Pictures");
    fs::create_symlink(outside / "c.png", unit / "Pictures" / "c.png");
    fs::create_symlink(outside / "Default.dbin", unit / "Default.dbin");
    fs::create_symlink(outside / "Trip", unit / "Pictures" / "Trip");
    ASSERT_TRUE(backup.Run(&page));
    EXPECT_EQ(FileBytes(outside / "c.png"), "keep me");
    EXPECT_EQ(FileBytes(outside / "Default.dbin"), "keep me too");
    // The link itself is replaced by a real file. This is the opposite of a restore over a link,
    // which writes to the file the link leads to.
    EXPECT_FALSE(fs::is_symlink(unit / "Pictures" / "c.png"));
    EXPECT_EQ(FileBytes(unit / "Pictures" / "c.png"), std::string(1000, 'c'));
    // A folder link leads out of the unit: what would go there is reported, nothing written.
    EXPECT_EQ(FileBytes(outside / "Trip" / "a.jpg"), "keep me as well");
    // The sidecar and the originals copy belong in the same folder, so a count of one shows that
    // they weren't written through the link either.
    EXPECT_EQ(std::distance(fs::directory_iterator(outside / "Trip"), fs::directory_iterator()), 1);
    EXPECT_NE(page.detail.find(U(pictures / "Trip" / "a.jpg")), std::u16string::npos);
    EXPECT_EQ(page.detail.find(U(pictures / "c.png")), std::u16string::npos);
}

TEST_F(BackupEngineTest, AUnitFolderNameALinkHoldsIsTaken)
{
    std::u16string path = U(location);
    fs::create_directories(location);
    // The link's target doesn't exist, so a plain existence check, which follows links, would call
    // the name free.
    fs::create_symlink(dir.path() / "nowhere", location / "OrquilBK_2026-12-15");
    ASSERT_TRUE(backup.MakeUnitFolderPath(path));
    EXPECT_EQ(path, U(location / "OrquilBK_2026-12-15(1)"));
}

TEST_F(BackupEngineTest, RemembersALocationOutsideTheDefault)
{
    const fs::path elsewhere = dir.path() / "usb" / "backups";
    backup.LoadBackupList();
    // A set with the catalogue alone has no pictures to copy, which is why no file rows are
    // expected at the end.
    backup.PrepareNewSet(kNoThumbnails, kCatalogueOnly, 0, {});
    ASSERT_EQ(backup.ApplyLocation(U(elsewhere)), 0);
    // The probe made the location and took the unit folder away again.
    EXPECT_TRUE(fs::is_directory(elsewhere));
    EXPECT_FALSE(fs::exists(elsewhere / "OrquilBK_2026-12-15"));
    backup.GetSizes();
    ASSERT_EQ(backup.CheckSpaceAndPrepare(), 0);
    ASSERT_TRUE(backup.Run(&page));
    // A location other than the default is kept for the next time, unlike in the run to the
    // default location, which stores none.
    EXPECT_EQ(backup.LastLocation(), U(elsewhere));
    EXPECT_TRUE(catalogue.recorded.empty());
}

// Choosing a location probes it by creating a unit folder and removing it again, so marking at
// that point would name a folder that is gone. The mark is due once, from CheckSpaceAndPrepare,
// when the folder exists.
TEST_F(BackupEngineTest, TheUnitFolderIsMarkedOutsideTheCatalogueOnceItCanBeWritten)
{
    const fs::path elsewhere = dir.path() / "usb" / "backups";
    std::vector<std::u16string> excluded;
    backup.SetFolderExcluder([&](const std::u16string& folder) { excluded.push_back(folder); });
    backup.LoadBackupList();
    backup.PrepareNewSet(kNoThumbnails, kCatalogueOnly, 0, {});
    ASSERT_EQ(backup.ApplyLocation(U(elsewhere)), 0);
    EXPECT_TRUE(excluded.empty()) << "choosing a place marks nothing";
    backup.GetSizes();
    ASSERT_EQ(backup.CheckSpaceAndPrepare(), 0);
    ASSERT_EQ(excluded.size(), 1u);
    EXPECT_TRUE(fs::is_directory(fs::path(excluded[0])));
    // Searching backwards from position 0 can match just at the start, so this tests for a prefix.
    EXPECT_EQ(excluded[0].rfind(U(elsewhere), 0), 0u) << "the folder the copies go to";
}

TEST_F(BackupEngineTest, ZeroEstimatesStillRun)
{
    // Set before PrepareNew, which reads the sizes. With a total of zero, a progress computed as a
    // share of that total has nothing to divide by, yet the positions must stay between 0 and 100.
    catalogue.catalogueBytes = catalogue.thumbnailBytes = catalogue.fileBytes = 0;
    PrepareNew();
    ASSERT_TRUE(backup.Run(&page));
    for (const int position : page.positions) {
        EXPECT_GE(position, 0);
        EXPECT_LE(position, 100);
    }
}

TEST_F(BackupEngineTest, FailuresAndCancelsLeaveNothingBehind)
{
    // A case changes the fakes or the unit folder through arrange and lists the messages in the
    // order expected. unitAdded tells whether the run got as far as adding the unit record, which
    // then has to be removed again.
    struct Case {
        const char* name;
        std::function<void(BackupEngineTest&)> arrange;
        std::vector<int> messages;
        bool unitAdded;
    };
    // Positions select the stage at which a cancel hits: 10 falls among the files, 99 in the
    // catalogue copy and 100 in the zip. A cancel adds no message of its own. The list of files
    // not copied appears as soon as the run gets past the files, so a refused unit record and the
    // early cancel come without it.
    const Case cases[] = {
        {"unit record refused", [](BackupEngineTest& t) { t.catalogue.addUnitResult = 1033; },
         {IDS_BACKUP_UNIT_NOT_ADDED}, false},
        {"file rows refused", [](BackupEngineTest& t) { t.catalogue.addRowsResult = 1033; },
         {IDS_BACKUP_FILES_NOT_COPIED, IDS_BACKUP_ROWS_NOT_STORED}, true},
        {"information file not written (disk full)",
         [](BackupEngineTest& t) { fs::create_directories(t.UnitFolder() / "Orquil.bkup.new"); },
         {IDS_BACKUP_FILES_NOT_COPIED, IDS_BACKUP_INFO_NOT_WRITTEN}, true},
        {"catalogue copy failed", [](BackupEngineTest& t) { t.catalogue.copyResult = 1024; },
         {IDS_BACKUP_FILES_NOT_COPIED, IDS_BACKUP_CATALOGUE_COPY_FAILED}, true},
        {"cancelled during the files", [](BackupEngineTest& t) { t.page.cancelAt = 10; }, {}, true},
        {"cancelled during the catalogue copy", [](BackupEngineTest& t) { t.page.cancelAt = 99; },
         {IDS_BACKUP_FILES_NOT_COPIED}, true},
        {"no zip plug-in", [](BackupEngineTest& t) { t.archiver->result = IBackupArchiver::NoPlugIn; },
         {IDS_BACKUP_FILES_NOT_COPIED, IDS_BACKUP_NO_ZIP_PLUGIN, IDS_BACKUP_ZIP_FAILED}, true},
        {"zip not created", [](BackupEngineTest& t) { t.archiver->result = IBackupArchiver::CannotCreate; },
         {IDS_BACKUP_FILES_NOT_COPIED, IDS_BACKUP_ZIP_NOT_CREATED, IDS_BACKUP_ZIP_FAILED}, true},
        {"zip failed", [](BackupEngineTest& t) { t.archiver->result = IBackupArchiver::Failed; },
         {IDS_BACKUP_FILES_NOT_COPIED, IDS_BACKUP_ZIP_FAILED}, true},
        {"cancelled during the zip",
         [](BackupEngineTest& t) {
             t.archiver->stopEarly = true;
             t.page.cancelAt = 100;
         },
         {IDS_BACKUP_FILES_NOT_COPIED}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Assigned in place rather than replaced by another object, because the backup holds a
        // pointer to this one. The archiver belongs to the backup, so it is reset field by field.
        catalogue = FakeCatalogue();
        catalogue.assets = {Asset(13, pictures / "c.png"), Asset(11, pictures / "Trip" / "a.jpg")};
        archiver->result = IBackupArchiver::Ok;
        archiver->stopEarly = false;
        page = RecordingPage();
        PrepareNew();
        // One file fails to copy in every case, so the run gets past the files with a message.
        fs::create_directories(UnitFolder() / "Pictures" / "Trip" / "a.jpg");
        // Runs after PrepareNew because some cases need the unit folder's path, and after the page
        // was reset because others set its cancel position.
        c.arrange(*this);
        EXPECT_FALSE(backup.Run(&page));
        EXPECT_EQ(page.messages, c.messages);
        // The folder is gone in spite of the files already copied into it, which also frees its
        // name for the next case.
        EXPECT_FALSE(fs::exists(UnitFolder()));
        if (c.unitAdded) {
            EXPECT_EQ(catalogue.removed, std::vector<std::int64_t>{40});
        }
        // Cleaning up must stay within the unit folder: the catalogue and the source picture are
        // still there.
        EXPECT_TRUE(fs::exists(catalogFolder));
        EXPECT_TRUE(fs::exists(pictures / "c.png"));
    }
}

TEST_F(BackupEngineTest, RefusesTooLongABase)
{
    backup.PrepareNewSet(kNoThumbnails, kImageFiles, kScopeLocalRoots, {});
    // The path is set directly, bypassing ApplyLocation. A folder name of 240 letters plus the
    // temporary directory leaves too little of the 259 units for names below it, so the whole
    // assignment is refused.
    backup.Current().BackupPath = U(dir.path() / std::string(240, 'l'));
    std::vector<CBackupAsset> list = catalogue.assets;
    EXPECT_FALSE(backup.AssignTargetPaths(list));
}

TEST_F(BackupEngineTest, RefusesToUpdateAUnitOnRemovableMedia)
{
    CBackupInfo entry = Unit(1, 2, 0, 5);
    entry.RootFlags = kRemovableMedia | kNoThumbnails | kCatalogueOnly;
    entry.BackupPath = U(location / "OrquilBK_2026-01-01");
    // The unit's folder doesn't exist here either, yet the answer is -4, so removable media are
    // checked before the folder; -5 stands for a folder that can't be found.
    EXPECT_EQ(backup.PrepareUpdate(entry), -4);
    entry.RootFlags = kNoThumbnails | kCatalogueOnly;
    entry.BackupPath = u"nowhere";
    EXPECT_EQ(backup.PrepareUpdate(entry), -5);
}

/// Lists the related files of a picture with a bundle whose originals and developed folders have
/// names of their own; 0 when exactly that bundle's folders were found.
int ListRelatedFilesWithAnotherBundle()
{
    // Runs in a child process, where test assertions wouldn't reach the parent, so it reports
    // through its result: 1 for a wrong list, 2 for a bundle that doesn't load, 3 for a failed
    // preparation.
    ScopedTempDir dir;
    const fs::path trip = dir.path() / "home" / "Pictures" / "Trip";
    PutFile(trip / "a.jpg", std::string(100, 'a'));
    PutFile(trip / "[Urbilder]" / "a.jpg", "original");
    PutFile(trip / "[Urbilder]" / "a.jpg.xmp", "original's sidecar");
    PutFile(trip / "[Entwickelt]" / "a.jpg.jpg", "developed");
    // A decoy under the usual folder name: it must not be listed once the bundle calls the
    // originals folder something else.
    PutFile(trip / "[Originals]" / "a.jpg", "not this bundle's");
    // Has to come before the backup is used, because the folder names are kept from their first
    // reading on.
    if (!orquil::lang::LoadBundle(ORQUIL_FOLDER_NAMES_BUNDLE))
        return 2;
    FakeCatalogue catalogue;
    CBackup backup;
    backup.Setup(U(dir.path() / "Catalogs" / "Default"), u"Software\\Orquil Tests\\Backup", &catalogue);
    backup.SetSpecialFolders({{}, {}, U(dir.path() / "home" / "Pictures"), {}, {}});
    backup.SetLocalClock([] { return Day(2026, 12, 15); });
    backup.PrepareNewSet(kNoThumbnails, kImageFiles, kScopeLocalRoots, {});
    std::vector<CBackupAsset> list(1);
    list[0].AssetID = 11;
    list[0].SourcePath = U(trip / "a.jpg");
    if (backup.ApplyLocation(U(dir.path() / "OrquilBK")) != 0 || !backup.AssignTargetPaths(list))
        return 3;
    std::set<std::u16string> sources;
    for (const CBackupAsset& entry : list) {
        sources.insert(entry.SourcePath);
        // Goes to the error output, which the test framework shows when the child ends with an
        // unexpected code.
        std::fprintf(stderr, "listed %s\n", text::Utf16ToUtf8(entry.SourcePath).c_str());
    }
    // The original's own sidecar and the developed picture, named with a second extension, travel
    // along as well.
    const std::set<std::u16string> expected{U(trip / "a.jpg"), U(trip / "[Urbilder]" / "a.jpg"),
                                            U(trip / "[Urbilder]" / "a.jpg.xmp"), U(trip / "[Entwickelt]" / "a.jpg.jpg")};
    return sources == expected ? 0 : 1;
}

// The folder names are read once per process, so the listing runs in a process of its own.
TEST(BackupRelatedFilesTest, AreFoundInTheFoldersTheBundleNames)
{
    // This style starts the test program anew for the child. A plain fork would inherit folder
    // names that earlier tests had already read, and the bundle would come too late.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // _Exit skips exit handlers and static destructors. The function has returned by then, so its
    // temporary directory has already been cleaned up.
    EXPECT_EXIT(std::_Exit(ListRelatedFilesWithAnotherBundle()), ::testing::ExitedWithCode(0), "");
}

} // namespace
} // namespace orquil::test
