/*
 * Runs the import list and the exclusive file copy against real files in scratch folders, so that
 * results can be read back from the disk. A CImportSession names the source, a CImportFileList
 * built on it holds the rows, and failed companion copies or deletions are read back from the
 * session rather than the list. Row numbers belong to the current view and its name order, which
 * is why tests assert the count or the names before they index. A small format host stands in for
 * decoder plug-ins. Checked-only behaviour needs no disk and uses rows made by hand.
 */
#include "ImportTestSupport.h"

#include "import/CImportFileList.h"
#include "import/ImportFileCopy.h"
#include "filemodel/EntryServices.h"
#include "import/ImportNaming.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <algorithm>
#include <fstream>
#include <map>
#include <unistd.h>

namespace fs = std::filesystem;
using orquil::test::ScratchFolder;
using orquil::test::WriteBytes;

namespace {

TEST(ImportFileList, ListsPicturesAndVideosBelowTheSourceByName)
{
    ScratchFolder scratch("listing");
    const fs::path source = scratch.Path() / "card";
    WriteBytes(source / "DCIM/100ABCDE/IMG_0002.JPG", 20);
    WriteBytes(source / "DCIM/100ABCDE/img_0001.cr2", 30);
    // The thumbnail, the sidecar and the text file must not become rows, which leaves three of the
    // files on the card.
    WriteBytes(source / "DCIM/100ABCDE/IMG_0001.THM", 5);
    WriteBytes(source / "DCIM/100ABCDE/IMG_0002.xmp", 5);
    WriteBytes(source / "MISC/clip.MOV", 40);
    WriteBytes(source / "notes.txt", 5);
    WriteBytes(scratch.Path() / "outside/secret.jpg", 5);
    // The link leads to a folder that holds a picture. If the scan followed it, secret.jpg would
    // be a fourth row from outside the chosen source.
    fs::create_directory_symlink(scratch.Path() / "outside", source / "link");

    CImportSession session(orquil::test::U16Path(source));
    CImportFileList list(&session);
    ASSERT_EQ(list.GetItemCount(), 3);
    // Names are ordered without regard to case. By plain character codes IMG_0002.JPG would come
    // first, because 'I' (0x49) is lower than 'c' (0x63).
    EXPECT_EQ(list.GetItemFileName(0), u"clip.MOV");
    EXPECT_EQ(list.GetItemFileName(1), u"img_0001.cr2");
    EXPECT_EQ(list.GetItemFileName(2), u"IMG_0002.JPG");
    EXPECT_TRUE(list.IsItemMedia(0));
    EXPECT_TRUE(list.IsItemRaw(1));
    EXPECT_TRUE(list.IsItemJpeg(2));
    EXPECT_EQ(list.GetItemSize(1), 30u);
    for (int row = 0; row < 3; ++row)
        EXPECT_FALSE(list.IsItemChecked(row));
    // Out of range answers nothing.
    EXPECT_EQ(list.GetItemMetadata(-1), nullptr);
    // With three rows the last valid index is 2, so 3 tests the first row past the end and -1 the
    // one before the start.
    EXPECT_EQ(list.GetItemMetadata(3), nullptr);
    EXPECT_EQ(list.GetItemPath(3), u"");
    EXPECT_EQ(list.GetItemSize(-1), 0u);

    // A source folder that does not exist gives an empty list rather than an exception.
    CImportSession missing(orquil::test::U16Path(scratch.Path() / "nowhere"));
    EXPECT_EQ(CImportFileList(&missing).GetItemCount(), 0);
}

// Decoder formats as a plug-in set lists them: code by extension, flag word by code.
class ListedFormats final : public IAssetFormatHost {
public:
    // Keys are lower case and have no dot, since the lookup lowers the name's extension first.
    // Codes must differ from each other, because flags are found by code alone.
    std::map<std::u16string, std::pair<std::uint32_t, std::uint32_t>> formats; // extension -> code, flags
    std::vector<std::u16string> opening; // file names a decoder opens
    std::uint32_t CheckFileExtension(const std::u16string& name) override
    {
        // A name without a dot is looked up whole: rfind gives npos, and npos + 1 wraps to 0.
        const auto found = formats.find(orquil::import::LowerAscii(name.substr(name.rfind(u'.') + 1)));
        // An unknown extension answers 1, so no entry may use 1 as its code; the tests start at
        // 40.
        return found == formats.end() ? 1 : found->second.first;
    }
    bool GetFormatFlags(std::uint32_t code, std::uint32_t& flags) override
    {
        // Walks the map because it is keyed by extension, not code. When no entry matches, flags
        // keeps the caller's value.
        for (const auto& [extension, format] : formats)
            if (format.first == code) {
                flags = format.second;
                return true;
            }
        return false;
    }
    bool IsArchiveExtension(const std::u16string&) override { return false; }
    bool HasEncoderForExtension(const std::u16string&) override { return false; }
    // Decides by the exact file name without touching the disk, and leaves the image information
    // unfilled even on success.
    bool ReadImageInfo(const std::u16string& path, const std::u16string&, AssetImageInfo&) override
    {
        return std::find(opening.begin(), opening.end(), orquil::import::FileNameOf(path)) != opening.end();
    }
};

TEST(ImportFileList, OffersEveryFormatTheDecodersReadInTheBrowsersNameOrder)
{
    ScratchFolder scratch("formats");
    const fs::path source = scratch.Path() / "card";
    WriteBytes(source / "IMG_10.jxl", 10);
    WriteBytes(source / "IMG_9.qrw", 10);
    WriteBytes(source / "IMG_100.JPG", 10);
    WriteBytes(source / "take.qmv", 10);
    WriteBytes(source / "notes.txt", 10);
    WriteBytes(source / "scan.int", 10);  // a picture in that format: it opens
    WriteBytes(source / "table.INT", 10); // a data file of the same extension: it does not
    ListedFormats plugIns;
    // Both .int files pass the extension lookup, so only the attempt to open them tells them
    // apart. The .jxl file is listed without being in the opening set, so an extension alone is
    // enough for that format.
    plugIns.formats[u"int"] = {44, 0};
    plugIns.opening = {u"scan.int"};
    plugIns.formats[u"jxl"] = {40, 0};
    plugIns.formats[u"qrw"] = {41, 0x20};
    plugIns.formats[u"qmv"] = {42, 4};
    plugIns.formats[u"jpg"] = {43, 0};

    CImportSession session(orquil::test::U16Path(source));
    struct Case {
        bool logical;
        std::vector<std::u16string> names;
    };
    // Number-aware order compares 9 < 10 < 100. Plain order compares characters: '1' comes before
    // '9', and IMG_10.jxl precedes IMG_100.JPG because '.' (0x2E) is lower than '0' (0x30).
    for (const Case& c : {Case{true, {u"IMG_9.qrw", u"IMG_10.jxl", u"IMG_100.JPG", u"scan.int", u"take.qmv"}},
                          Case{false, {u"IMG_10.jxl", u"IMG_100.JPG", u"IMG_9.qrw", u"scan.int", u"take.qmv"}}}) {
        // The order is fixed by a constructor argument, so each case builds its own list over the
        // same session.
        CImportFileList list(&session, plugIns, c.logical);
        std::vector<std::u16string> names;
        for (int row = 0; row < list.GetItemCount(); ++row)
            names.push_back(list.GetItemFileName(row));
        EXPECT_EQ(names, c.names) << "number-aware " << c.logical;
    }
    // The rows below count in number-aware order: 0 is IMG_9.qrw, 1 is IMG_10.jxl, 4 is take.qmv.
    // With the plain order the same indexes would meet other files.
    CImportFileList list(&session, plugIns, true);
    EXPECT_TRUE(list.IsItemRaw(0));   // the decoder's camera flag
    EXPECT_TRUE(list.IsItemImage(1)); // a picture format only a plug-in reads
    EXPECT_TRUE(list.IsItemJpeg(2));
    EXPECT_TRUE(list.IsItemImage(3));
    EXPECT_TRUE(list.IsItemMedia(4)); // the decoder's video flag
}

TEST(ImportFileList, TheCheckedOnlyViewHidesUncheckedFilesAndReturnsWhenEmpty)
{
    // The rows are handed over ready made, so /src does not have to exist.
    CImportSession session(u"/src");
    std::vector<CImportFileList::Row> rows;
    for (const char16_t* path : {u"/src/a.jpg", u"/src/b.jpg", u"/src/c.jpg", u"/src/d.jpg"}) {
        CImportFileList::Row row;
        row.path = path;
        row.kind = ClassifyImportFile(path);
        rows.push_back(row);
    }
    session.SetFileList(std::make_unique<CImportFileList>(&session, rows));
    // The session now holds the list, and this reference is only borrowed from it. The downcast is
    // valid because the object was created as a CImportFileList one line earlier.
    auto& list = *static_cast<CImportFileList*>(session.GetFileList());
    int nothingChecked = 0;
    list.SetNothingCheckedHandler([&nothingChecked] { ++nothingChecked; });
    orquil::test::HintRecorder recorder(true);
    list.AddObserver(&recorder);

    list.GetItemMetadata(3)->SetValue(5, u"for d");
    // Checks b and d by their rows in the full view. In the checked-only view they become rows 0
    // and 1, so d's record must be found under 1 instead of 3.
    list.SetItemsChecked({1, 3}, true);
    EXPECT_EQ(list.GetCheckedCount(), 2);
    list.ShowCheckedOnly();
    ASSERT_EQ(list.GetItemCount(), 2);
    EXPECT_EQ(list.GetItemPath(1), u"/src/d.jpg");
    // The record follows its file, not the row number.
    ASSERT_NE(list.GetItemMetadata(1), nullptr);
    EXPECT_EQ(list.GetItemMetadata(1)->Values().at(0).text, u"for d");

    // Unchecking removes the row at once and moves the later ones up. Row 0 is b in this call and
    // d in the next one, which is why the same index is used twice.
    list.SetItemChecked(0, false);
    ASSERT_EQ(list.GetItemCount(), 1);
    EXPECT_EQ(list.GetItemPath(0), u"/src/d.jpg");
    EXPECT_EQ(nothingChecked, 0);
    list.SetItemChecked(0, false);
    // The last uncheck brings every file back, none checked, and tells the dialog.
    EXPECT_FALSE(list.IsCheckedOnlyView());
    EXPECT_EQ(list.GetItemCount(), 4);
    EXPECT_EQ(list.GetCheckedCount(), 0);
    EXPECT_EQ(nothingChecked, 1);
    EXPECT_EQ(recorder.Count(1), 3);
    // Locals are destroyed in reverse order, so the recorder goes before the session and its list.
    // It has to be detached first, or the list would keep a dangling observer.
    list.RemoveObserver(&recorder);

    // Restoring after a partial uncheck keeps exactly the files still shown.
    list.CheckAll(true);
    list.ShowCheckedOnly();
    // All four files are checked, so row 2 is c in both views. Unchecking it leaves a, b and d,
    // and ShowAll(true) brings c back unchecked while those three keep their marks.
    list.SetItemChecked(2, false);
    list.ShowAll(true);
    EXPECT_EQ(list.GetItemCount(), 4);
    EXPECT_TRUE(list.IsItemChecked(0));
    EXPECT_FALSE(list.IsItemChecked(2));
    EXPECT_TRUE(list.IsItemChecked(3));
}

TEST(ImportFileList, CompanionFilesTravelWithTheirFileAndAreNotOfferedAlone)
{
    orquil::test::LoadImportStrings();
    ScratchFolder scratch("companions");
    const fs::path card = scratch.Path() / "card";
    WriteBytes(card / "MVI_0007.MOV", 40);
    WriteBytes(card / "MVI_0007.THM", 4); // a decoder reads it, yet it is the clip's thumbnail
    WriteBytes(card / "IMG_0008.CR2", 30);
    WriteBytes(card / "IMG_0008.XMP", 6); // a RAW file's sidecar: its base name, any case
    // A sidecar may also be the full file name plus .xmp, unlike the RAW file's, which replaces
    // the extension. The copy keeps the form: Dusk_1.xmp for the CR2 file, Dusk_2.JPG.xmp for the
    // JPEG.
    WriteBytes(card / "IMG_0009.JPG", 20);
    WriteBytes(card / "IMG_0009.JPG.xmp", 7);
    WriteBytes(card / "LONE.THM", 4); // no clip beside it: a picture of its own
    ListedFormats plugIns;
    plugIns.formats[u"mov"] = {50, 4};
    // With thm known as a picture format, the extension alone would make both .THM files rows.
    // MVI_0007.THM is held back only because its clip lies beside it.
    plugIns.formats[u"thm"] = {51, 0};
    plugIns.formats[u"cr2"] = {52, 0x20};
    plugIns.formats[u"jpg"] = {53, 0};

    CImportSession session(orquil::test::U16Path(card));
    CImportFileList list(&session, plugIns, true);
    std::vector<std::u16string> names;
    for (int row = 0; row < list.GetItemCount(); ++row)
        names.push_back(list.GetItemFileName(row));
    ASSERT_EQ(names, (std::vector<std::u16string>{u"IMG_0008.CR2", u"IMG_0009.JPG", u"LONE.THM", u"MVI_0007.MOV"}));

    // Each copy brings its companions under the copy's name.
    const fs::path out = scratch.Path() / "out";
    fs::create_directories(out);
    // One byte long, so that it can be told from the 7-byte sidecar that would replace it if the
    // copy overwrote files.
    WriteBytes(out / "Dusk_2.JPG.xmp", 1); // taken: that sidecar cannot be copied
    struct Case {
        int row;
        const char* target;
        std::vector<const char*> companions;
    };
    // Row 2, LONE.THM, is left out here and in the deletion below. Row 1 names no companion
    // because its sidecar is expected to fail.
    for (const Case& c : {Case{0, "Dusk_1.CR2", {"Dusk_1.xmp"}}, Case{1, "Dusk_2.JPG", {}},
                          Case{3, "Dusk_3.MOV", {"Dusk_3.thm"}}}) {
        std::u16string target = orquil::test::U16Path(out / c.target);
        // The result speaks for the main file: row 1 still succeeds although its sidecar is
        // refused, and that failure shows up only among the session's errors.
        ASSERT_TRUE(list.CopyItemTo(c.row, target, {})) << c.target;
        for (const char* companion : c.companions)
            EXPECT_TRUE(fs::exists(out / companion)) << companion;
    }
    EXPECT_EQ(fs::file_size(out / "Dusk_1.xmp"), 6u);
    EXPECT_EQ(fs::file_size(out / "Dusk_3.thm"), 4u);
    EXPECT_EQ(fs::file_size(out / "Dusk_2.JPG.xmp"), 1u); // the existing file stays
    const auto errors = session.GetErrors();
    ASSERT_EQ(errors.size(), 1u);
    // The message names the source sidecar, not the taken target Dusk_2.JPG.xmp.
    EXPECT_NE(errors[0].find(u"IMG_0009.JPG.xmp"), std::u16string::npos);

    // Deleting the sources takes the copied companions along and keeps the one not copied.
    EXPECT_TRUE(list.DeleteItems({0, 1, 3}));
    for (const char* gone : {"IMG_0008.CR2", "IMG_0008.XMP", "IMG_0009.JPG", "MVI_0007.MOV", "MVI_0007.THM"})
        EXPECT_FALSE(fs::exists(card / gone)) << gone;
    EXPECT_TRUE(fs::exists(card / "IMG_0009.JPG.xmp"));
    EXPECT_TRUE(fs::exists(card / "LONE.THM"));
}

TEST(ImportFileList, DeletionRefusesReadOnlyFilesAloudAndTakesCameraThumbnailsAlong)
{
    orquil::test::LoadImportStrings();
    ScratchFolder scratch("deletion");
    // Nothing is copied in this test, so the thumbnails go by the camera path alone: a DCIM
    // folder, a numbered subfolder and a numbered file.
    const fs::path folder = scratch.Path() / "DCIM/100ABCDE";
    WriteBytes(folder / "IMG_0001.JPG", 10);
    WriteBytes(folder / "IMG_0001.THM", 3);
    WriteBytes(folder / "IMG_0000.JPG", 10);
    WriteBytes(folder / "IMG_0000.THM", 3);
    WriteBytes(folder / "IMG_0003.JPG", 10);
    // POSIX asks for write permission on the folder, not the file, when a file is removed. The
    // file system would therefore allow this deletion, and the refusal has to come from a look at
    // the file's own write bits.
    fs::permissions(folder / "IMG_0003.JPG", fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);

    CImportSession session(scratch.U16());
    CImportFileList list(&session);
    ASSERT_EQ(list.GetItemCount(), 3); // IMG_0000, IMG_0001, IMG_0003
    // False means that at least one row failed. The rows deleted before it stay deleted; nothing
    // is rolled back.
    EXPECT_FALSE(list.DeleteItems({0, 1, 2}));
    EXPECT_FALSE(fs::exists(folder / "IMG_0001.JPG"));
    EXPECT_FALSE(fs::exists(folder / "IMG_0001.THM"));
    EXPECT_FALSE(fs::exists(folder / "IMG_0000.JPG"));
    EXPECT_TRUE(fs::exists(folder / "IMG_0000.THM")); // number 0000 is no camera file
    EXPECT_TRUE(fs::exists(folder / "IMG_0003.JPG"));
    const auto errors = session.GetErrors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find(u"IMG_0003.JPG"), std::u16string::npos);
    EXPECT_NE(errors[0].find(u"could not be deleted"), std::u16string::npos);
    // An empty selection counts as success, and the earlier failure does not carry over into this
    // call.
    EXPECT_TRUE(list.DeleteItems({}));
}

TEST(ImportFileCopy, CopiesAllOrNothingAndNeverOverwrites)
{
    ScratchFolder scratch("copy");
    const fs::path source = scratch.Path() / "a.jpg";
    WriteBytes(source, 3 << 20);
    const std::u16string target = scratch.U16("b.jpg");
    std::vector<std::uint64_t> steps;
    ASSERT_TRUE(orquil::import::CopyFileExclusive(orquil::test::U16Path(source), target,
                                                  [&steps](std::uint64_t copied) {
                                                      // The callback receives the running total, not the
                                                      // size of the last step, and returns true to go on.
                                                      // The final total must equal the file size, 3 MiB
                                                      // here.
                                                      steps.push_back(copied);
                                                      return true;
                                                  }));
    EXPECT_EQ(fs::file_size(fs::path(target)), fs::file_size(source));
    EXPECT_EQ(fs::last_write_time(fs::path(target)), fs::last_write_time(source));
    ASSERT_FALSE(steps.empty());
    EXPECT_EQ(steps.back(), 3u << 20);

    // An existing target stays as it is.
    EXPECT_FALSE(orquil::import::CopyFileExclusive(orquil::test::U16Path(source), target, {}));
    EXPECT_EQ(fs::file_size(fs::path(target)), 3u << 20);

    // A copy stopped half way leaves nothing behind.
    const std::u16string stopped = scratch.U16("c.jpg");
    // Refuses as soon as 1 MiB or more has been copied. This stops the 3 MiB file whatever the
    // step size, because even a single step would report a total above the limit.
    EXPECT_FALSE(orquil::import::CopyFileExclusive(orquil::test::U16Path(source), stopped,
                                                   [](std::uint64_t copied) { return copied < (1u << 20); }));
    EXPECT_FALSE(fs::exists(fs::path(stopped)));

    // A folder that takes no files: nothing is made, the source stays.
    fs::create_directory(scratch.Path() / "locked");
    fs::permissions(scratch.Path() / "locked", fs::perms::owner_read | fs::perms::owner_exec);
    // Root ignores permission bits and could write into the folder, so the check only makes sense
    // for other users.
    if (::geteuid() != 0) {
        EXPECT_FALSE(orquil::import::CopyFileExclusive(orquil::test::U16Path(source), scratch.U16("locked/d.jpg"), {}));
        EXPECT_FALSE(fs::exists(scratch.Path() / "locked/d.jpg"));
    }
    EXPECT_TRUE(fs::exists(source));
}

// Files larger than one step of the copy, within one file system and from another one (where the
// kernel cannot copy between them), arrive byte for byte with their times and a progress to the end.
TEST(ImportFileCopy, CopiesEveryByteWithinAndAcrossFileSystems)
{
    ScratchFolder scratch("copy-across");
    // 17 MiB plus 12345 bytes is 17838137, not a whole number of MiB, so a copy in MiB-sized steps
    // has to handle a short last one.
    const std::size_t size = (std::size_t{17} << 20) + 12345;
    const fs::path local = scratch.Path() / "local.jpg";
    WriteBytes(local, size);
    std::error_code error;
    // The process number keeps test runs at the same time from meeting in this shared folder.
    const fs::path memory = fs::path("/dev/shm") / ("orquil-import-copy-" + std::to_string(::getpid()) + ".jpg");
    if (fs::is_directory(memory.parent_path(), error)) {
        fs::copy_file(local, memory, error);
        // If the folder is missing or full, that case is skipped later. The time is set only after
        // a good copy, since this overload throws when the file does not exist.
        if (!error)
            fs::last_write_time(memory, fs::last_write_time(local));
    }
    const struct {
        const char* name;
        fs::path source;
    } cases[] = {{"same file system", local}, {"another file system", memory}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (!fs::exists(c.source, error))
            continue;
        // The case name is also the target's name, so names must differ: a second copy to an
        // existing target would be refused.
        const std::u16string target = scratch.U16((std::string(c.name) + ".jpg").c_str());
        std::vector<std::uint64_t> steps;
        ASSERT_TRUE(
            orquil::import::CopyFileExclusive(orquil::test::U16Path(c.source), target, [&steps](std::uint64_t copied) {
                steps.push_back(copied);
                return true;
            }));
        std::ifstream a(c.source, std::ios::binary);
        std::ifstream b(fs::path(target), std::ios::binary);
        const std::string from((std::istreambuf_iterator<char>(a)), std::istreambuf_iterator<char>());
        const std::string to((std::istreambuf_iterator<char>(b)), std::istreambuf_iterator<char>());
        EXPECT_EQ(to.size(), size);
        // Compared as a bool because a failed EXPECT_EQ would print both strings, about 17 MB
        // each.
        EXPECT_TRUE(from == to);
        EXPECT_EQ(fs::last_write_time(fs::path(target)), fs::last_write_time(c.source));
        // Several reports are required, otherwise the order check below would hold trivially for a
        // single value.
        ASSERT_GT(steps.size(), 1u);
        EXPECT_TRUE(std::is_sorted(steps.begin(), steps.end()));
        EXPECT_EQ(steps.back(), size);
    }
    // The file lies outside the scratch folder and must be removed by hand. The error argument
    // keeps this from throwing when it was never made.
    fs::remove(memory, error);
}

} // namespace
