/*
 * Covers the state that an import run gathers in its session: progress, cancelling, errors, raw
 * and JPEG pairs, and the folders imported to, along with the metadata records for files. The
 * tests drive a session directly and read its answers back, and a recorder collects the hints sent
 * to observers. Paths are plain strings for files that are not created here, and file lists are
 * built from hand-made rows tied to the session.
 */
#include "ImportTestSupport.h"

#include "import/CImportFileList.h"
#include "import/CImportSession.h"

#include "platform/base/TimeConv.h"

#include <gtest/gtest.h>

namespace {

using Row = CImportFileList::Row;

Row MakeRow(const char16_t* path, std::uint64_t size = 10)
{
    Row row;
    row.path = path;
    row.size = size;
    row.kind = ClassifyImportFile(path);
    return row;
}

std::unique_ptr<CImportFileList> ListOf(CImportSession& session, std::initializer_list<const char16_t*> paths)
{
    // The caller passes the finished list on to SetFileList and later reaches it again through
    // GetFileList.
    std::vector<Row> rows;
    for (const char16_t* path : paths)
        rows.push_back(MakeRow(path));
    return std::make_unique<CImportFileList>(&session, std::move(rows));
}

TEST(ImportSession, ProgressNeverPassesItsTotalAndIsNotified)
{
    CImportSession session(u"/src");
    orquil::test::HintRecorder recorder;
    session.AddObserver(&recorder);
    // 500 of 100 is cut to 100, both in the getter and in the hint sent out.
    session.SetProgress(500, 100);
    EXPECT_EQ(session.GetBytesDone(), 100u);
    session.NotifyItemStarted(3);
    session.SetComplete();
    // The recorder is declared after the session and so destroyed before it; it is taken off while
    // both still exist.
    session.RemoveObserver(&recorder);
    const auto hints = recorder.Hints();
    ASSERT_EQ(hints.size(), 3u);
    EXPECT_EQ(hints[0].code, ImportProgress);
    EXPECT_EQ(hints[0].done, 100u);
    EXPECT_EQ(hints[0].total, 100u);
    EXPECT_EQ(hints[1].code, ImportItemStarted);
    EXPECT_EQ(hints[1].row, 3);
    EXPECT_EQ(hints[2].code, ImportComplete);
    EXPECT_TRUE(session.IsComplete());
}

TEST(ImportSession, RawAndJpegPairByExactBaseNameInOneFolder)
{
    CImportSession session(u"/src");
    // Only a and c pair. The b files differ in letter case, a PNG does not count as the raw side,
    // and the e files lie in different folders. A MOV pairs with its JPEG just as a raw file does.
    session.SetFileList(ListOf(session, {u"/src/a.CR2", u"/src/a.JPG", u"/src/b.CR2", u"/src/B.JPG", u"/src/c.MOV",
                                         u"/src/c.JPG", u"/src/d.png", u"/src/d.JPG", u"/src/x/e.NEF",
                                         u"/src/y/e.JPG"}));
    session.BuildRawJpegPairs();
    const std::map<std::u16string, std::u16string> expected = {
        {u"/src/a.CR2", u"/src/a.JPG"},
        {u"/src/c.MOV", u"/src/c.JPG"},
    };
    EXPECT_EQ(session.GetPairs(), expected);
    std::u16string raw;
    EXPECT_TRUE(session.FindPairByJpeg(u"/src/a.JPG", &raw));
    EXPECT_EQ(raw, u"/src/a.CR2");
    EXPECT_FALSE(session.FindPairByJpeg(u"/src/B.JPG"));
}

TEST(ImportSession, PairsFollowTheirFilesWhenOnlyCheckedFilesAreShown)
{
    CImportSession session(u"/src");
    session.SetFileList(ListOf(session, {u"/src/a.CR2", u"/src/a.JPG", u"/src/m.JPG", u"/src/z.CR2", u"/src/z.JPG"}));
    // The cast holds because ListOf made the list as a CImportFileList.
    auto* list = static_cast<CImportFileList*>(session.GetFileList());
    // Rows 3 and 4 are z.CR2 and z.JPG. BuildRawJpegPairs is not called in this test, yet the pair
    // must be known once both are checked.
    list->SetItemsChecked({3, 4}, true);
    EXPECT_TRUE(session.FindPairByRaw(u"/src/z.CR2"));
    list->ShowCheckedOnly();
    // Rows are numbered afresh (z.CR2 is row 0 now); the pair still names the same files.
    ASSERT_EQ(list->GetItemCount(), 2);
    EXPECT_EQ(list->GetItemPath(0), u"/src/z.CR2");
    std::u16string jpeg;
    ASSERT_TRUE(session.FindPairByRaw(list->GetItemPath(0), &jpeg));
    EXPECT_EQ(jpeg, u"/src/z.JPG");
    // a.JPG was not checked, so it left the view and its pair went with it.
    EXPECT_FALSE(session.FindPairByJpeg(u"/src/a.JPG"));
    // Unchecking the JPEG in this view unpairs exactly it.
    list->SetItemChecked(1, false);
    // Row 1 was z.JPG in the new numbering. Under the old one it was a.JPG, and unchecking that
    // would have left this pair standing.
    EXPECT_FALSE(session.FindPairByRaw(u"/src/z.CR2"));
}

TEST(ImportSession, CancelIsOneWayAndErrorsKeepTheirOrder)
{
    CImportSession session(u"/src");
    EXPECT_FALSE(session.IsCancelled());
    session.AddError(u"first");
    // Cancelling does not close the error list: an error reported afterwards is still added behind
    // the earlier one.
    session.Cancel();
    session.AddError(u"second");
    EXPECT_TRUE(session.IsCancelled());
    EXPECT_EQ(session.GetErrors(), (std::vector<std::u16string>{u"first", u"second"}));
}

TEST(ImportSession, ImportedFoldersAreKeptOnceAndTheFixedDateIsLocal)
{
    CImportSession session(u"/src");
    // The argument is a file path, and the folder kept is its parent. Two files in 2026 give one
    // entry, and folders stay in the order they were first seen.
    session.AddImportedFolder(u"/dest/2026/a.jpg");
    session.AddImportedFolder(u"/dest/2026/b.jpg");
    session.AddImportedFolder(u"/dest/2027/c.jpg");
    EXPECT_EQ(session.GetImportedFolders(), (std::vector<std::u16string>{u"/dest/2026", u"/dest/2027"}));
    SYSTEMTIME local{};
    GetLocalTime(&local);
    // The same hour as the local clock (a run across an hour's turn may differ by one).
    const int hours = (local.wHour - session.fixedDate.wHour + 24) % 24;
    // The difference wraps at midnight: a session made at 23 and a clock read at 0 give (0 - 23 +
    // 24) % 24 = 1.
    EXPECT_TRUE(hours == 0 || hours == 1) << session.fixedDate.wHour << " vs " << local.wHour;
    EXPECT_EQ(session.fixedDate.wYear, local.wYear);
}

TEST(ImportFileMetadata, ValuesAreReplacedByTagOrAppended)
{
    CImportSession session(u"/src");
    CImportFileMetadata record(&session);
    record.SetValue(5, u"caption");
    record.SetValue(22, u"one, two; three");
    // A second value for tag 5 replaces the first in place, so the count stays at two and tag 22
    // keeps index 1.
    record.SetValue(5, u"new caption");
    ASSERT_EQ(record.Values().size(), 2u);
    EXPECT_EQ(record.Values()[0].text, u"new caption");
    EXPECT_EQ(record.FindValue(22), 1);
    record.SetCategoryIDs({7, 9});
    // The copy is made before Clear and must keep its two values. Clear empties the values only;
    // the category IDs of the record stay.
    CImportFileMetadata copy(record);
    record.Clear();
    EXPECT_EQ(record.FindValue(5), -1);
    std::vector<std::int64_t> ids;
    record.GetCategoryIDs(ids);
    EXPECT_EQ(ids, (std::vector<std::int64_t>{7, 9}));
    EXPECT_EQ(copy.Values().size(), 2u);
    // Removing the first value closes the gap, so tag 22 moves from index 1 to 0. An index from
    // FindValue does not outlast a removal.
    copy.RemoveValue(5);
    EXPECT_EQ(copy.FindValue(22), 0);
    EXPECT_TRUE(CImportFileMetadata::IsCatalogueTag(22));
    EXPECT_FALSE(CImportFileMetadata::IsCatalogueTag(40));
}

} // namespace
