// The date a picture was taken, the type's name and colour, copying a catalogue row to another
// file, and an entry's modification time.

#include "FakeEntryServices.h"
#include "filemodel/CAsset.h"
#include "filemodel/EntryDatabaseInfo.h"
#include "metadata/CMetadataList.h"
#include "platform/base/TimeConv.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

namespace orquil::test {
namespace {

namespace fs = std::filesystem;

// Splits a 64-bit tick count into the two halves of a FILETIME: 0x100000002 gives high 1 and low
// 2. TicksOf is the inverse.
FILETIME Ticks(std::uint64_t value)
{
    FILETIME time;
    time.dwLowDateTime = static_cast<DWORD>(value & 0xFFFFFFFFu);
    time.dwHighDateTime = static_cast<DWORD>(value >> 32);
    return time;
}

std::uint64_t TicksOf(const FILETIME& time)
{
    // The cast must come before the shift, because the high part has 32 bits and shifting it by 32
    // would be undefined.
    return (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

// 2021-06-05 04:03:02 UTC.
constexpr std::uint64_t kTakenTicks = 132673393820000000ull;

class TypeAndDate : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_folder = m_manager.Folder(U16(m_dir.path()));
        m_folderId = m_manager.catalog.FolderId(U16(m_dir.path()), true);
    }

    /// A file on disk with a catalogue row of the given type.
    DirEntryRefCountPtr Catalogued(const std::u16string& name, std::int64_t typeId, AssetRecord row = {})
    {
        // A file that is already there is kept, so a modification time set beforehand survives;
        // EntryModifiedTime depends on this.
        if (!fs::exists(m_dir.path() / fs::path(name)))
            WriteFile(m_dir.path() / fs::path(name), "x");
        // Name and type come from the arguments and overwrite those in the passed row; its other
        // fields, such as a date, go into the catalogue as given.
        row.NAME = name;
        row.IMAGE_TYPE = typeId;
        row.FILE_TP_ID = 1;
        m_manager.catalog.AddRow(m_folderId, row);
        DirEntryRefCountPtr entry = m_manager.Child(m_folder, name);
        // Asked after the row was added, so the entry is tied to its row before a test uses it.
        entry->GetAsset()->GetAssetID(1);
        return entry;
    }

    ScopedTempDir m_dir;
    FakeDataManager m_manager;
    DirEntryRefCountPtr m_folder;
    std::int64_t m_folderId = 0;
};

TEST_F(TypeAndDate, ExifDateByReadMode)
{
    // The date lives in the catalogue row alone; the files hold a single letter.
    AssetRecord dated;
    dated.EXIFDATE = Ticks(kTakenTicks);
    const struct {
        const char* name;
        std::u16string file;
        std::int64_t type;
        bool catalogueDate;
        int mode;
        bool established;
        int scans;
    } cases[] = {
        {"catalogue date, mode 0", u"a.jpg", kJpegTypeId, true, kReadCatalogThenFile, true, 0},
        {"catalogue date, mode 2", u"a.jpg", kJpegTypeId, true, kReadReloadCatalog, true, 0},
        {"no date, mode 0 scans", u"a.jpg", kJpegTypeId, false, kReadCatalogThenFile, false, 1},
        {"no date, mode 1 never scans", u"a.jpg", kJpegTypeId, false, kReadCatalogOnly, false, 0},
        {"no date, mode 2", u"a.jpg", kJpegTypeId, false, kReadReloadCatalog, false, 0},
        {"record only", u"a.jpg", kJpegTypeId, false, kReadRecordOnly, true, 0},
        {"file only scans", u"a.jpg", kJpegTypeId, true, kReadFileOnly, false, 1},
        {"mode 6", u"a.jpg", kJpegTypeId, true, 6, false, 0},
        {"a format without EXIF", u"a.png", kPngTypeId, true, kReadCatalogThenFile, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A manager per case, so the scan count starts at 0 and no entry keeps what an earlier
        // case found.
        FakeDataManager manager;
        // The scan reports success but there is no date to find, which is why the scanning cases
        // expect one scan and still no date.
        manager.scanSucceeds = true;
        DirEntryRefCountPtr folder = manager.Folder(U16(m_dir.path()));
        WriteFile(m_dir.path() / fs::path(c.file), "x");
        AssetRecord row = c.catalogueDate ? dated : AssetRecord{};
        row.NAME = c.file;
        row.IMAGE_TYPE = c.type;
        manager.catalog.AddRow(manager.catalog.FolderId(U16(m_dir.path()), true), row);
        DirEntryRefCountPtr entry = manager.Child(folder, c.file);
        entry->GetAsset()->GetAssetID(1);
        // The kinds are known as the catalogue's image type gives them.
        entry->GetAsset()->SetMetadataKinds(c.type == kJpegTypeId ? kJpegCode : kPngCode, c.type);
        FILETIME date{};
        // Mode decides over data: file only answers no although the row has a date, since that
        // date is not consulted, and mode 6 answers no without a scan. The PNG answers no although
        // its row has a date too.
        EXPECT_EQ(entry->GetExifDate(date, c.mode), c.established);
        EXPECT_EQ(manager.metadataScans, c.scans);
        // Record only answers yes even for a row without a date, so there is no value to compare
        // in that case.
        if (c.established && c.mode != kReadRecordOnly) {
            EXPECT_EQ(TicksOf(date), kTakenTicks);
        }
    }
}

TEST_F(TypeAndDate, WithoutACatalogueImageTypeTheFileFormatSaysWhetherTheDateAnswers)
{
    // A catalogue that keeps no image type for the file: the format of its name stands in.
    AssetRecord dated;
    dated.EXIFDATE = Ticks(kTakenTicks);
    const struct {
        const char* name;
        std::u16string file;
        bool established;
    } cases[] = {
        {"a JPEG carries EXIF", u"taken.jpg", true},
        {"a PNG carries none", u"drawn.png", false},
        {"no decoder takes the name", u"notes.txt", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Type 0 stands for no image type. All three rows hold the same date, so the different
        // answers come from the file name alone.
        DirEntryRefCountPtr entry = Catalogued(c.file, 0, dated);
        FILETIME date{};
        EXPECT_EQ(entry->GetExifDate(date, kReadCatalogThenFile), c.established);
        if (c.established) {
            EXPECT_EQ(TicksOf(date), kTakenTicks);
        }
    }
}

TEST_F(TypeAndDate, AJpegWithoutDateIsScannedOnce)
{
    m_manager.scanSucceeds = true;
    DirEntryRefCountPtr entry = Catalogued(u"a.jpg", kJpegTypeId);
    entry->GetAsset()->SetMetadataKinds(kJpegCode, kJpegTypeId);
    FILETIME date{};
    EXPECT_FALSE(entry->GetExifDate(date, kReadCatalogThenFile));
    // The second call must not go back to the file: the failed search is remembered, and the scan
    // count below stays at 1.
    EXPECT_FALSE(entry->GetExifDate(date, kReadCatalogThenFile));
    EXPECT_EQ(m_manager.metadataScans, 1) << "a scan that found no date is not repeated";
}

TEST_F(TypeAndDate, SettingTheExifDateByUpdateMode)
{
    const struct {
        int mode;
        bool result;
        bool recordChanged;
        bool stored;
    } cases[] = {
        {kUpdateStore, true, true, true},
        {kUpdateRecordOnly, true, true, false},
        {3, false, false, false},
        // Writing into the file needs the metadata handler; without it nothing changes.
        {kUpdateFileFirst, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        FakeDataManager manager;
        DirEntryRefCountPtr folder = manager.Folder(U16(m_dir.path()));
        WriteFile(m_dir.path() / "a.jpg", "x");
        AssetRecord row;
        row.NAME = u"a.jpg";
        row.IMAGE_TYPE = kJpegTypeId;
        const std::int64_t id = manager.catalog.AddRow(manager.catalog.FolderId(U16(m_dir.path()), true), row);
        DirEntryRefCountPtr entry = manager.Child(folder, u"a.jpg");
        entry->GetAsset()->GetAssetID(1);
        // Taken after the id lookup, so that only updates made by SetExifDate count.
        const int updatesBefore = manager.catalog.updateCalls;
        EXPECT_EQ(entry->SetExifDate(Ticks(kTakenTicks), c.mode), c.result);
        const AssetRecord record = entry->GetAsset()->GetRecord();
        // Looks at the entry's record in memory; the last check looks at the catalogue's own row.
        // kUpdateRecordOnly is the mode in which the two differ.
        EXPECT_EQ(TicksOf(record.EXIFDATE) == kTakenTicks, c.recordChanged);
        EXPECT_EQ(manager.catalog.updateCalls > updatesBefore, c.stored);
        // Counting updates alone would not show that the date was part of what was written.
        EXPECT_EQ(TicksOf(manager.catalog.Row(id)->EXIFDATE) == kTakenTicks, c.stored);
    }
}

TEST_F(TypeAndDate, TypeColourBlendsTheFormatsWithTheWindowColour)
{
    // Chosen so that each channel sums to 0x100 or 0x101 with the window colour: 0x31 + 0xD0 =
    // 0x101, and half of that, rounded down, is 0x80. For the JPEG, red is (0xFF + 0xF0) / 2 =
    // 0xF7 and blue is (0 + 0xD0) / 2 = 0x68.
    m_manager.formatHost.colours[kPngCode] = RGB(0x10, 0x20, 0x31);
    m_manager.windowColour = RGB(0xF0, 0xE0, 0xD0);
    const struct {
        std::u16string name;
        bool known;
        COLORREF colour;
    } cases[] = {
        // No colour of its own: yellow (0x0000FFFF) averaged with the window colour, rounding down.
        {u"a.jpg", true, RGB(0xF7, 0xEF, 0x68)},
        {u"b.png", true, RGB(0x80, 0x80, 0x80)},
        {u"notes.txt", false, 0xFFFFFFFF},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name.begin(), c.name.end()));
        WriteFile(m_dir.path() / fs::path(c.name), "x");
        DirEntryRefCountPtr entry = m_manager.Child(m_folder, c.name);
        // Starts at 0 so that the unknown type shows its effect: the call answers false and still
        // writes 0xFFFFFFFF.
        COLORREF colour = 0;
        EXPECT_EQ(entry->GetTypeColour(colour), c.known);
        EXPECT_EQ(colour, c.colour);
    }
    // Computed once: a later change of the window colour does not reach a kept colour.
    DirEntryRefCountPtr entry = m_manager.Child(m_folder, u"a.jpg");
    COLORREF first = 0;
    ASSERT_TRUE(entry->GetTypeColour(first));
    // A new computation with black would give RGB(0x7F, 0x7F, 0), clearly different from the first
    // colour.
    m_manager.windowColour = RGB(0, 0, 0);
    COLORREF again = 0;
    ASSERT_TRUE(entry->GetTypeColour(again));
    EXPECT_EQ(again, first);
}

TEST_F(TypeAndDate, TypeNameIsKeptAcrossARename)
{
    WriteFile(m_dir.path() / "a.jpg", "x");
    WriteFile(m_dir.path() / "b.png", "x");
    DirEntryRefCountPtr jpeg = m_manager.Child(m_folder, u"a.jpg");
    DirEntryRefCountPtr png = m_manager.Child(m_folder, u"b.png");
    const std::u16string jpegName = jpeg->GetTypeName();
    EXPECT_FALSE(jpegName.empty());
    // Needed for the last check to mean anything: if both types had the same name, a recomputed
    // one would pass unnoticed.
    EXPECT_NE(jpegName, png->GetTypeName());
    // Changes the path of the entry alone; no file a.png is written, and none is needed for a name
    // that is already kept.
    jpeg->GetAsset()->SetPath(U16(m_dir.path() / "a.png"));
    EXPECT_EQ(jpeg->GetTypeName(), jpegName) << "the type name is never computed again";
}

TEST_F(TypeAndDate, CopyingARowMarksTheCopyWhenItsInformationCannotTravelInTheFile)
{
    AssetRecord rated;
    rated.RATING = 3;
    const struct {
        const char* name;
        std::u16string source;
        std::int64_t sourceType;
        std::u16string target;
        bool sourcePending;
        bool catalogued;
        bool copied;
        bool targetPending;
    } cases[] = {
        {"a JPEG carries the program's fields", u"s.jpg", kJpegTypeId, u"t.jpg", false, true, true, false},
        {"a RAW file never does", u"s.cr2", kRawTypeId, u"t.cr2", false, true, true, true},
        {"nor a PNG here", u"s.png", kPngTypeId, u"t.png", false, true, true, true},
        {"a pending source: the copy is pending already", u"s.cr2", kRawTypeId, u"t.cr2", true, true, true, false},
        {"an uncatalogued source is not copied", u"s.cr2", kRawTypeId, u"t.cr2", false, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Several cases reuse the same file names, so each has its own folder and manager, and no
        // row or copy count carries over.
        ScopedTempDir dir;
        FakeDataManager manager;
        // Lets a JPEG hold the program's fields, which is why its rating can travel in the file
        // and the copy needs no mark. The other formats get no such addition.
        manager.imageTypes.extraJpegKinds = {MetadataKind::ProgramFields};
        DirEntryRefCountPtr folder = manager.Folder(U16(dir.path()));
        WriteFile(dir.path() / fs::path(c.source), "x");
        WriteFile(dir.path() / fs::path(c.target), "x");
        if (c.catalogued) {
            AssetRecord row = rated;
            row.NAME = c.source;
            row.IMAGE_TYPE = c.sourceType;
            manager.catalog.AddRow(manager.catalog.FolderId(U16(dir.path()), true), row);
        }
        DirEntryRefCountPtr source = manager.Child(folder, c.source);
        DirEntryRefCountPtr target = manager.Child(folder, c.target);
        // Set before the copy, because the source's state at that moment decides whether the
        // target is marked.
        if (c.sourcePending)
            source->GetAsset()->SetEmbedPending(true);
        // True in every case, even for the uncatalogued source: having no row to copy is not a
        // failure. The copy count and the target's id tell the cases apart.
        EXPECT_TRUE(CopyAssetRecordToEntry(source, target));
        EXPECT_EQ(manager.catalog.copyCalls, c.copied ? 1 : 0);
        // The target had no row of its own, so an id found now comes from the copied row.
        const bool targetFound = target->GetAsset()->GetAssetID(1) > 0;
        EXPECT_EQ(targetFound, c.copied);
        EXPECT_EQ(target->GetAsset()->GetRecord().ZELDBUPOFF == kTriYes, c.targetPending);
    }
}

TEST_F(TypeAndDate, EntryModifiedTime)
{
    // 2020-02-29 12:34:56 UTC, on the disk and in the catalogue alike.
    constexpr std::uint64_t kModified = 132274532960000000ull;
    const fs::path path = m_dir.path() / "a.jpg";
    WriteFile(path, "x");
    // Set before Catalogued, which leaves the existing file alone. The same instant goes into the
    // row as ticks, so disk and catalogue agree and the result does not depend on which one is
    // read.
    fs::last_write_time(path, std::chrono::file_clock::from_sys(std::chrono::sys_days{std::chrono::year{2020} / 2 / 29} +
                                                                std::chrono::seconds{12 * 3600 + 34 * 60 + 56}));
    AssetRecord row;
    row.FTMODIFIED = Ticks(kModified);
    DirEntryRefCountPtr entry = Catalogued(u"a.jpg", kJpegTypeId, row);
    SYSTEMTIME time{};
    // The leap day and six different parts make a swapped field or a day counted wrongly show up.
    ASSERT_TRUE(GetEntryModifiedTime(entry, time));
    EXPECT_EQ(time.wYear, 2020);
    EXPECT_EQ(time.wMonth, 2);
    EXPECT_EQ(time.wDay, 29);
    EXPECT_EQ(time.wHour, 12);
    EXPECT_EQ(time.wMinute, 34);
    EXPECT_EQ(time.wSecond, 56);

    // An empty entry is answered with false and not dereferenced.
    EXPECT_FALSE(GetEntryModifiedTime(DirEntryRefCountPtr(), time));
    FakeDataManager outside;
    // The file is on disk and has a time, yet an entry whose folder lies outside the catalogue
    // gets no answer.
    outside.foldersOutsideCatalog = true;
    DirEntryRefCountPtr outsideEntry = outside.Child(outside.Folder(U16(m_dir.path())), u"a.jpg");
    EXPECT_FALSE(GetEntryModifiedTime(outsideEntry, time));
}

} // namespace
} // namespace orquil::test
