// The folder contents report: its bytes against made fixtures, the table read from a list (each
// entry once, folders bracketed, counts and sizes), and where it is written and what a failure shows.
#include "browser/CGenerateFileList.h"

#include "filemodel/CAsset.h"
#include "filemodel/CDirEntry.h"
#include "platform/base/FileAttributes.h"
#include "platform/base/StoreFolders.h"
#include "platform/lang/LanguageBundle.h"
#include "tests/support/TestSupport.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Creates the application object once per process and keeps it until exit, since only one may
// exist at a time. The argument count and array are static because QApplication holds on to them
// for its whole life.
void ReportApplication()
{
    static int argc = 1;
    static char name[] = "test_browser_dialogs";
    static char* argv[] = {name, nullptr};
    if (QApplication::instance() == nullptr)
        new QApplication(argc, argv);
}

// Reads in binary mode so that no line ending is translated before the comparison. A file that
// cannot be opened comes back as an empty string.
std::string Bytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The time and date are constants so that the report has the same bytes on every run; only the two
// size texts vary between cases.
FolderContentsTexts FixedTexts(std::u16string sizeShort, std::u16string sizeGrouped)
{
    FolderContentsTexts texts;
    texts.contentsOf = u"Contents of";
    texts.listedName = u"Pictures/2026";
    texts.at = u"at";
    texts.time = u"10:15";
    texts.on = u"on";
    texts.date = u"19/12/2026";
    texts.filesWord = u"files";
    texts.foldersWord = u"folders";
    texts.sizeShort = std::move(sizeShort);
    texts.sizeGrouped = std::move(sizeGrouped);
    texts.bytesWord = u"bytes";
    return texts;
}

// Builds an entry from what is really on disk, with a parent entry made from the containing
// folder's path. It returns a null pointer when the path cannot be found, so callers must create
// the file first. Each call makes new objects, so a test that needs a duplicate has to reuse one
// returned pointer.
DirEntryRefCountPtr EntryFor(const fs::path& path)
{
    WIN32_FIND_DATAW found{};
    if (!GetFileFindData(path.u16string(), found))
        return {};
    const DirEntryRefCountPtr parent = MakeDirEntry(
        std::make_shared<CAsset>(path.parent_path().u16string(), DirEntryRefCountPtr(), DirEntryRefCountPtr(),
                                 nullptr, true, false),
        DirEntryRefCountPtr(), nullptr);
    return MakeDirEntry(std::make_shared<CAsset>(found, parent, DirEntryRefCountPtr(), nullptr, false), parent,
                        nullptr);
}

/// Groups of entries with one text per column after the first.
class FakeSource final : public IFolderContentsSource {
public:
    struct Item {
        DirEntryRefCountPtr entry;
        // Holds the texts from column 1 on; column 0 has no place here. The list may be shorter
        // than the headers.
        std::vector<std::u16string> cells;
    };
    std::vector<std::u16string> headers;
    std::vector<std::vector<Item>> groups;

    int GetColumnCount() override { return static_cast<int>(headers.size()); }
    std::u16string GetColumnHeader(int column) override { return headers[static_cast<std::size_t>(column)]; }
    int GetGroupCount() override { return static_cast<int>(groups.size()); }
    int GetGroupItemCount(int group) override { return static_cast<int>(groups[static_cast<std::size_t>(group)].size()); }
    DirEntryRefCountPtr GetGroupEntry(int group, int index) override { return At(group, index).entry; }
    std::u16string GetCellText(int group, int index, int column) override
    {
        const Item& item = At(group, index);
        // Column 1 reads cells[0]. Column 0 would wrap round to a huge index, fail the bounds
        // check below and give an empty text, just as a missing cell does.
        const auto at = static_cast<std::size_t>(column - 1);
        return at < item.cells.size() ? item.cells[at] : std::u16string();
    }

private:
    // Neither index is checked, so callers must stay below GetGroupCount and GetGroupItemCount.
    const Item& At(int group, int index)
    {
        return groups[static_cast<std::size_t>(group)][static_cast<std::size_t>(index)];
    }
};

/// The report with the desktop's opener and the error box replaced.
class RecordingReport final : public CGenerateFileList {
public:
    // The opens flag is the answer OpenReport gives, so false plays a desktop where no program
    // accepts the file. The source is passed as a plain pointer and is declared before the report
    // in each test, so it outlives it.
    RecordingReport(IFolderContentsSource* source, bool basket, bool opens)
        : CGenerateFileList(source, nullptr, nullptr, basket), m_opens(opens)
    {
    }
    std::vector<fs::path> opened;
    int failures = 0;

protected:
    bool OpenReport(const fs::path& path) override
    {
        opened.push_back(path);
        return m_opens;
    }
    void ShowFailure() override { ++failures; }

private:
    bool m_opens;
};

class FolderContentsReport : public testing::Test {
protected:
    void SetUp() override
    {
        ReportApplication();
        ASSERT_TRUE(orquil::lang::LoadBundle(ORQUIL_DIALOGS_LANGUAGE_BUNDLE));
        fs::create_directories(Folder());
        const auto write = [&](const char* name, std::size_t size) {
            // The stream is a temporary that closes at the end of the statement, so the full size
            // is on disk before any entry is read from it. The two files make 1000 + 234 = 1234
            // bytes.
            std::ofstream(Folder() / name, std::ios::binary) << std::string(size, 'x');
        };
        write("beach.jpg", 1000);
        write("dunes.jpg", 234);
        fs::create_directories(Folder() / "Holiday");
    }
    void TearDown() override { orquil::lang::UnloadBundle(); }
    fs::path Folder() const { return m_home.path() / "pictures"; }

    orquil::test::ScopedTempDir m_home;
    // Must stay below m_home, whose path its initialiser uses; members are built in declaration
    // order and destroyed in reverse.
    orquil::test::ScopedEnv m_env{"ORQUIL_HOME", m_home.path().string()};
};

} // namespace

TEST_F(FolderContentsReport, TheBytesAreTheFixtures)
{
    const fs::path fixtures = fs::path(ORQUIL_TEST_DATA_DIR) / "folder-contents";
    // Filled by hand, so formatting is tested without a list or a disk. The total size is not set
    // here, as the size texts come ready-made from FixedTexts. Column one measures 9 from
    // "[Holiday]" and "beach.jpg", both longer than its header.
    FolderContentsTable full;
    full.headers = {u"Name", u"Caption", std::u16string(300, u'N')};
    full.rows = {{u"[Holiday]", u"", u""}, {u"beach.jpg", std::u16string(120, u'C'), u"short"}, {u"a b.png", u"x", u""}};
    full.files = 2;
    full.folders = 1;
    FolderContentsTable empty;
    empty.headers = {u"Name", u"Size"};
    const struct {
        const char* fixture;
        // A reference, so both tables must be declared before the array and live as long as it
        // does.
        const FolderContentsTable& table;
        FolderContentsTexts texts;
    } cases[] = {
        {"report.txt", full, FixedTexts(u"1.2 KB", u"1,234")},
        {"empty.txt", empty, FixedTexts(u"0 bytes", u"0")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fixture);
        const fs::path written = m_home.path() / c.fixture;
        ASSERT_TRUE(WriteFolderContentsReport(written, FormatFolderContentsReport(c.table, c.texts)));
        EXPECT_EQ(Bytes(written), Bytes(fixtures / c.fixture));
    }
    // The 120-character cell widens its column to 80 only; the long header keeps its width.
    EXPECT_EQ(MeasureFolderContentsColumns(full), (std::vector<int>{9, 80, 300}));
}

TEST_F(FolderContentsReport, EveryEntryIsListedOnceWithFoldersInBrackets)
{
    const DirEntryRefCountPtr beach = EntryFor(Folder() / "beach.jpg");
    const DirEntryRefCountPtr dunes = EntryFor(Folder() / "dunes.jpg");
    const DirEntryRefCountPtr holiday = EntryFor(Folder() / "Holiday");
    ASSERT_FALSE(beach.IsNull() || dunes.IsNull() || holiday.IsNull());
    FakeSource source;
    source.headers = {u"Name", u"Caption"};
    // The same beach pointer stands in both groups, and one item has no entry at all. The file
    // list keeps the first beach row and drops "again"; the basket keeps both. The item without an
    // entry appears in neither. The tab and the line break in the caption must come out as spaces,
    // since either would break the layout of a row.
    source.groups = {
        {{holiday, {u"trips"}}, {beach, {u"sea\tand\nsand"}}, {DirEntryRefCountPtr(), {u"nothing"}}},
        {{beach, {u"again"}}, {dunes, {}}},
    };
    struct Case {
        const char* name;
        bool basket;
        std::vector<std::vector<std::u16string>> rows;
        int files;
        std::uint64_t size;
    };
    // For the basket the repeated file counts again in full: 3 files and 1000 + 1000 + 234 = 2234
    // bytes, against 2 files and 1234 in the list.
    const Case cases[] = {
        {"file list", false, {{u"[Holiday]", u"trips"}, {u"beach.jpg", u"sea and sand"}, {u"dunes.jpg", u""}}, 2, 1234},
        {"basket rows as they stand",
         true,
         {{u"[Holiday]", u"trips"}, {u"beach.jpg", u"sea and sand"}, {u"beach.jpg", u"again"}, {u"dunes.jpg", u""}},
         3,
         2234},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingReport report(&source, c.basket, true);
        FolderContentsTable table;
        ASSERT_TRUE(report.MeasureColumns(table));
        EXPECT_EQ(table.headers, (std::vector<std::u16string>{u"Name", u"Caption"}));
        EXPECT_EQ(table.rows, c.rows);
        EXPECT_EQ(table.files, c.files);
        EXPECT_EQ(table.folders, 1);
        // Folders count with whatever size their entries report.
        std::uint64_t folderSize = 0;
        holiday->GetFileSize(folderSize, 0);
        EXPECT_EQ(table.totalSize, c.size + folderSize);
    }
}

TEST_F(FolderContentsReport, TheReportGoesToThePrivateTemporaryFolderAndFailuresShowTheBox)
{
    FakeSource source;
    source.headers = {u"Name"};
    source.groups = {{{EntryFor(Folder() / "beach.jpg"), {}}}};
    const fs::path expected = orquil::store::CacheFolder() / "temp" / "Folder-Contents.txt";
    EXPECT_EQ(CGenerateFileList::ReportPath(), expected);
    {
        RecordingReport report(&source, false, true);
        // Generate runs the whole path: it reads the source, writes the file and hands its path to
        // OpenReport, once.
        EXPECT_TRUE(report.Generate());
        EXPECT_EQ(report.opened, std::vector<fs::path>{expected});
        EXPECT_EQ(report.failures, 0);
        const std::string bytes = Bytes(expected);
        ASSERT_GE(bytes.size(), 2u);
        // FF FE is the byte order mark of little-endian UTF-16.
        EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");
    }
    {
        // Writing still works here, so the false result and the single failure box come from the
        // opener's refusal alone.
        RecordingReport report(&source, false, false);
        EXPECT_FALSE(report.Generate()) << "no program takes the report";
        EXPECT_EQ(report.failures, 1);
    }
    {
        // A file where the folder should be: nothing can be written.
        fs::remove_all(expected.parent_path());
        std::ofstream(expected.parent_path(), std::ios::binary) << "in the way";
        // The opener would accept, so the failure can only come from writing. The empty opened
        // list shows that OpenReport is not reached after a failed write.
        RecordingReport report(&source, false, true);
        EXPECT_FALSE(report.Generate());
        EXPECT_EQ(report.failures, 1);
        EXPECT_TRUE(report.opened.empty());
        EXPECT_EQ(Bytes(expected.parent_path()), "in the way") << "what stood there is left alone";
    }
}
