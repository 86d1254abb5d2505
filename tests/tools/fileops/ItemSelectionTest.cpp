// The item picker: the request's filter, the 8-bit paths that cross back, the preselection block,
// and the dialog's lists over a fake folder (browse, add, reorder, drop, OK).

#include "tools/fileops/CSelectItemsDialog.h"
#include "tools/fileops/FileOperationDialogs.h"
#include "tools/fileops/ItemSelection.h"

#include "browser/CBaseFolderTreeCtrl.h"
#include "browser/categories/CCategoryTreeCtrl.h"
#include "browser/categories/CCategoryTreeItems.h"
#include "browser/categories/CKeywordTreeDBCache.h"
#include "filemodel/catalog/CCatalogAccess.h"
#include "platform/window/PromptService.h"
#include "ui/bars/CColorLabelMapper.h"
#include "core/ShellItemList.h"
#include "core/ThreadLib.h"
#include "filemodel/data/CDataManager.h"
#include "options/BrowserOptions.h"
#include "options/COptions.h"
#include "platform/base/SpecialFolders.h"
#include "platform/base/Text.h"
#include "platform/lang/LanguageBundle.h"
#include "tests/support/FakeBrowserFrame.h"
#include "tests/support/PumpUntil.h"
#include "tests/support/TestCatalogManager.h"
#include "tests/support/TestApplication.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <filesystem>
#include <fstream>
#include <map>

#include <gtest/gtest.h>

namespace item_selection_test {
namespace {

using namespace orquil::fileops;

// Builds a picture item in memory, with no file behind it. The extension isn't looked at, so even
// "/pics/a.zip" comes out flagged as an image, and tests set further flags on the returned copy.
SelectItem Image(const std::u16string& path)
{
    SelectItem item;
    item.path = path;
    item.file = true;
    item.image = true;
    return item;
}

// Each row pairs one request with one item and states whether the browse list keeps it. The items
// differ in as few flags as possible, so a failing row points at a single rule.
TEST(ItemFilterTest, TheBrowseListKeepsWhatTheRequestsFlagsAllow)
{
    SelectItem root;
    root.path = u"/";
    root.root = true;
    root.folder = true;
    SelectItem folder;
    folder.path = u"/pics/sub";
    folder.folder = true;
    SelectItem video;
    video.path = u"/pics/v.mp4";
    video.file = true;
    video.media = true;
    SelectItem readOnly = Image(u"/pics/r.jpg");
    readOnly.readOnly = true;
    SelectItem encodable = Image(u"/pics/e.png");
    encodable.encodable = true;
    // Flagged encodable on purpose: only the missing extension is left as a reason to drop it
    // under kFilterEncodableOnly.
    SelectItem noExtension = Image(u"/pics/raw");
    noExtension.encodable = true;
    // The upper-case extension checks that the comparison ignores case.
    const SelectItem bmp = Image(u"/pics/x.BMP");
    const SelectItem tif = Image(u"/pics/x.tif");
    const struct Case {
        const char* name;
        std::uint32_t flags;
        // Only matters together with kFilterBmpJpgOnly: with 0 that flag drops nothing, with 1 the
        // extension decides.
        std::uint64_t extensionSwitch;
        // A reference, so the items above must stay alive for as long as the table is used.
        const SelectItem& item;
        bool kept;
    } cases[] = {
        {"roots left out", kFilterNoRoots, 0, root, false},
        {"folders left out", kFilterNoFolders, 0, folder, false},
        {"files left out", kFilterNoFiles, 0, tif, false},
        {"images only drops a video", kFilterImagesOnly, 0, video, false},
        {"images only keeps an image", kFilterImagesOnly, 0, tif, true},
        {"read-only left out", kFilterNoReadOnly, 0, readOnly, false},
        {"encodable kept", kFilterEncodableOnly, 0, encodable, true},
        {"not encodable dropped", kFilterEncodableOnly, 0, tif, false},
        {"no extension is not encodable", kFilterEncodableOnly, 0, noExtension, false},
        {"bmp and jpg without the switch keep every file", kFilterBmpJpgOnly, 0, tif, true},
        {"with the switch a tif goes", kFilterBmpJpgOnly, 1, tif, false},
        {"with the switch a bmp of any case stays", kFilterBmpJpgOnly, 1, bmp, true},
        {"with the switch no extension goes", kFilterBmpJpgOnly, 1, noExtension, false},
        {"no flags keep a folder", 0, 0, folder, true},
    };
    // Every row is checked twice with the same item: first with its filter in force, then with the
    // request's size set to 0, which must keep even the items the filter has just dropped.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CXItemFilter filter;
        filter.flags = c.flags;
        filter.extensionSwitch = c.extensionSwitch;
        CXSelectRequest request;
        request.filter = &filter;
        EXPECT_EQ(BrowseListKeeps(&request, c.item), c.kept);
        request.size = 0;
        EXPECT_TRUE(BrowseListKeeps(&request, c.item)) << "a request of size 0 filters nothing";
    }
    // No request at all means no filter, so the video stays.
    EXPECT_TRUE(BrowseListKeeps(nullptr, video));
    // The chosen list holds images only, never archives or sound and video files.
    SelectItem archive = Image(u"/pics/a.zip");
    // The item is now both an image and an archive, so a refusal can only come from the archive
    // flag and not from a missing image flag.
    archive.archive = true;
    EXPECT_TRUE(ChosenListKeeps(tif));
    EXPECT_FALSE(ChosenListKeeps(archive));
    EXPECT_FALSE(ChosenListKeeps(video));
    EXPECT_FALSE(ChosenListKeeps(folder));
}

// Covers both directions of the exchange: which paths may become 8-bit text at all, and the byte
// layout of the block that carries them, which is a zero after each path and one more zero at the
// end.
TEST(ItemFilterTest, PathsCrossAsEightBitTextsInOneBlock)
{
    // A lone E9 byte starts a multi-byte sequence in UTF-8, but the "t" and the "." that follow
    // can't continue it, so the name is invalid as UTF-8 and ToBoundaryPath has to refuse it.
    const std::u16string notUtf8 = orquil::text::Utf8ToUtf16Lossless("/pics/\xE9t\xE9.jpg");
    const struct {
        const char* name;
        std::u16string path;
        bool crosses;
    } cases[] = {
        {"plain", u"/pics/a.jpg", true},
        {"accents", u"/pics/été.jpg", true},
        {"a question mark", u"/pics/a?.jpg", false},
        {"a pipe", u"/pics/a|b.jpg", false},
        {"a name that is not UTF-8", notUtf8, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ToBoundaryPath(c.path).has_value(), c.crosses) << c.name;

    // Sized from the bytes: "é" takes two.
    const std::vector<std::string> paths{"/a.jpg", orquil::text::Utf16ToUtf8(u"/été.jpg")};
    HGLOBAL block = MakeResultList(paths);
    ASSERT_NE(block, nullptr);
    // "/a.jpg" is 6 bytes and its zero makes 7; "/été.jpg" is 10 bytes because each é takes two,
    // and its zero makes 11; the closing zero adds 1, so the block has 19 bytes.
    EXPECT_EQ(GlobalSize(block), 7u + 11u + 1u);
    const auto* bytes = static_cast<const char*>(GlobalLock(block));
    // The comparison covers all 19 bytes, zeros included; a string comparison would stop after the
    // first path.
    EXPECT_EQ(std::memcmp(bytes, "/a.jpg\0/\xC3\xA9t\xC3\xA9.jpg\0\0", 19), 0);
    GlobalUnlock(block);
    EXPECT_EQ(ReadResultList(block), paths);
    GlobalFree(block);
    // An empty list still gives a block: just the closing zero, so a reader finds the end at once.
    HGLOBAL empty = MakeResultList({});
    ASSERT_EQ(GlobalSize(empty), 1u);
    EXPECT_EQ(*static_cast<const char*>(GlobalLock(empty)), 0);
    GlobalUnlock(empty);
    GlobalFree(empty);
}

// Copies the bytes into a global block of exactly that size and adds no closing zero, which lets
// tests build lists that end abruptly. An empty string copies nothing. The caller frees the block
// with GlobalFree.
HGLOBAL Block(const std::string& bytes)
{
    HGLOBAL block = GlobalAlloc(GMEM_FIXED, bytes.size());
    if (!bytes.empty())
        std::memcpy(GlobalLock(block), bytes.data(), bytes.size());
    GlobalUnlock(block);
    return block;
}

// Reading stops at whichever comes first, an empty text or the end of the block. In the first row
// "/c" lies behind the empty text and is ignored; in the second the block ends right after "/bc",
// which still counts as a path.
TEST(ItemFilterTest, APreselectionEndsAtItsEmptyTextOrItsBlock)
{
    const struct {
        const char* name;
        // The rows pass explicit lengths, because a std::string made from the bare literal would
        // end at its first zero.
        std::string bytes;
        std::vector<std::u16string> paths;
    } cases[] = {
        {"two and an end", std::string("/a\0/b\0\0/c\0", 10), {u"/a", u"/b"}},
        {"the last without its zero", std::string("/a\0/bc", 6), {u"/a", u"/bc"}},
        {"empty block", std::string(), {}},
        {"only the end", std::string("\0", 1), {}},
    };
    // The block is read only up to its own size, so a row without a final zero mustn't lead past
    // the allocation.
    for (const auto& c : cases) {
        HGLOBAL block = Block(c.bytes);
        EXPECT_EQ(ReadPreselection(block), c.paths) << c.name;
        GlobalFree(block);
    }
    // A missing block reads as an empty preselection, the same as a block of size zero.
    EXPECT_TRUE(ReadPreselection(nullptr).empty());
    // A square picture gets a width of 80, and a ratio to either side brings one edge down to 60.
    // At 1.25 the width isn't a plain division, as 80 / 1.25 would give 64.
    EXPECT_EQ(SelectThumbnailBox(0.75).height, 60);
    EXPECT_EQ(SelectThumbnailBox(1.25).width, 60);
    EXPECT_EQ(SelectThumbnailBox(1.0).width, 80);
}

// Stands in for the file system behind the dialog: folders, single paths and thumbnails are all
// answered from one map. The map is sorted by path, so a folder lists in a fixed order and tests
// can name rows by index.
class FakeSource final : public ISelectItemsSource {
public:
    FakeSource()
    {
        SelectItem sub;
        sub.path = u"/pics/sub";
        sub.folder = true;
        SelectItem video;
        video.path = u"/pics/v.mp4";
        video.file = true;
        video.media = true;
        for (const SelectItem& item : {sub, Image(u"/pics/a.jpg"), Image(u"/pics/b.jpg"), Image(u"/pics/c.jpg"), video})
            items[item.path] = item;
        // Lies outside /pics, so browsing that folder never lists it and it can only arrive by a
        // drop or a preselection.
        items[u"/other/d.jpg"] = Image(u"/other/d.jpg");
        // Usable here although it is declared last: member initializers run before the
        // constructor's body.
        items[notUtf8] = Image(notUtf8);
    }
    // Returns the direct children only, files and folders alike, with no filtering; dropping what
    // the request doesn't want is left to the dialog.
    std::vector<SelectItem> ListFolder(const std::u16string& folder) override
    {
        std::vector<SelectItem> listed;
        for (const auto& [path, item] : items) {
            // The added slash keeps "/pics2/x" out of "/pics". The second search starts behind
            // that slash, at index 6 for "/pics", so any further slash means a deeper level and
            // the path is skipped.
            if (path.rfind(folder + u"/", 0) == 0 && path.find(u'/', folder.size() + 1) == std::u16string::npos)
                listed.push_back(item);
        }
        return listed;
    }
    // A path missing from the map gives no item, which is how tests play a file that doesn't
    // exist.
    std::optional<SelectItem> ItemOf(const std::u16string& path) override
    {
        const auto it = items.find(path);
        return it == items.end() ? std::nullopt : std::optional<SelectItem>(it->second);
    }
    // Items that aren't images get a null picture; images get one that fills the whole box.
    QImage Thumbnail(const SelectItem& item, QSize box) override
    {
        if (!item.image)
            return {};
        QImage image(box, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        return image;
    }
    // Keyed by the same path the item carries; ListFolder and ItemOf both read it.
    std::map<std::u16string, SelectItem> items;
    const std::u16string notUtf8 = orquil::text::Utf8ToUtf16Lossless("/other/\xE9.jpg");
};

// The dialog over the fake source, without a frame, so these tests need no folder tree and no
// catalogue.
class ItemPickerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        orquil::test::EnsureApplication();
        ASSERT_TRUE(orquil::lang::LoadBundle(ORQUIL_LANGUAGE_BUNDLE));
    }
    // Reads the full path stored with each row rather than its visible text, so tests compare
    // order and identity of the items.
    static std::vector<std::u16string> Rows(const QListWidget* list)
    {
        std::vector<std::u16string> rows;
        for (int row = 0; row < list->count(); ++row)
            rows.push_back(list->item(row)->data(Qt::UserRole).toString().toStdU16String());
        return rows;
    }
    // Replaces the selection instead of adding to it. The rows must exist, since item() returns
    // null for an index outside the list.
    static void Select(QListWidget* list, std::initializer_list<int> rows)
    {
        list->clearSelection();
        for (const int row : rows)
            list->item(row)->setSelected(true);
    }
    // A fixture member, so it is built anew for each test and outlives the dialog that refers to
    // it.
    FakeSource m_source;
};

// One continuous session: each step starts from the order the previous step left, so a step
// inserted or removed in the middle changes what the later ones expect.
TEST_F(ItemPickerTest, BrowsingAddingAndReorderingFillTheRequestsResultInOrder)
{
    // The request only points at the filter, and the result is written back into the request, so
    // both are declared before the dialog and outlive it.
    CXItemFilter filter;
    filter.flags = kFilterImagesOnly;
    CXSelectRequest request;
    request.filter = &filter;
    CCXSelectItemsDialog dialog(request, m_source, nullptr, {});
    dialog.BrowseFolder(u"/pics");
    // The filter hides the video and the folder.
    EXPECT_EQ(Rows(dialog.BrowseList()), (std::vector<std::u16string>{u"/pics/a.jpg", u"/pics/b.jpg", u"/pics/c.jpg"}));
    EXPECT_FALSE(dialog.IsCommandEnabled(CSelectItemsDialog::kAdd)) << "nothing selected";
    ASSERT_TRUE(dialog.RunCommand(CSelectItemsDialog::kSelectAllBrowse));
    ASSERT_TRUE(dialog.RunCommand(CSelectItemsDialog::kAdd));
    EXPECT_EQ(Rows(dialog.ChosenList()), (std::vector<std::u16string>{u"/pics/a.jpg", u"/pics/b.jpg", u"/pics/c.jpg"}));

    // Dragged inside the list: c goes first, then a and b after c... past the end appends.
    Select(dialog.ChosenList(), {2});
    dialog.MoveSelectionTo(0);
    EXPECT_EQ(Rows(dialog.ChosenList()), (std::vector<std::u16string>{u"/pics/c.jpg", u"/pics/a.jpg", u"/pics/b.jpg"}));
    // There is no new Select, so this relies on the selection left by the last move. Place 1 is
    // the gap just behind row 0, where c already stands.
    dialog.MoveSelectionTo(1);
    EXPECT_EQ(Rows(dialog.ChosenList())[0], u"/pics/c.jpg") << "onto its own place: unchanged";
    Select(dialog.ChosenList(), {0, 1});
    // Places are counted while the moved rows are still in the list: 3 is the end of three rows. c
    // and a leave rows 0 and 1 and land behind b in their old order, giving b, c, a.
    dialog.MoveSelectionTo(3);
    EXPECT_EQ(Rows(dialog.ChosenList()), (std::vector<std::u16string>{u"/pics/b.jpg", u"/pics/c.jpg", u"/pics/a.jpg"}));

    // Up with the second item goes to the top; Down is off with the last selected.
    Select(dialog.ChosenList(), {1});
    // The order was b, c, a; moving row 1 up gives c, b, a.
    ASSERT_TRUE(dialog.RunCommand(CSelectItemsDialog::kUp));
    EXPECT_EQ(Rows(dialog.ChosenList())[0], u"/pics/c.jpg");
    Select(dialog.ChosenList(), {2});
    EXPECT_FALSE(dialog.IsCommandEnabled(CSelectItemsDialog::kDown));
    // The button has to follow the selection by itself, without a command being run first.
    EXPECT_FALSE(dialog.CommandButton(CSelectItemsDialog::kDown)->isEnabled());
    Select(dialog.ChosenList(), {0});
    // Undoes the step before: c goes from row 0 to row 1 and the order is b, c, a again.
    ASSERT_TRUE(dialog.RunCommand(CSelectItemsDialog::kDown));
    EXPECT_EQ(Rows(dialog.ChosenList()), (std::vector<std::u16string>{u"/pics/b.jpg", u"/pics/c.jpg", u"/pics/a.jpg"}));

    // Drops: a folder or a video refuses the whole drop; images go in at the place.
    EXPECT_FALSE(dialog.DropPaths({u"/other/d.jpg", u"/pics/sub"}, 0));
    EXPECT_FALSE(dialog.DropPaths({u"/pics/v.mp4"}, 0));
    // A path the source knows nothing about is refused like an unsuitable one.
    EXPECT_FALSE(dialog.DropPaths({u"/nowhere.jpg"}, 0));
    // Still three rows: the good d.jpg from the mixed drop wasn't let in on its own.
    EXPECT_EQ(dialog.ChosenList()->count(), 3);
    // Place 1 puts d.jpg between b and c.
    EXPECT_TRUE(dialog.DropPaths({u"/other/d.jpg"}, 1));
    // The same item may come twice.
    Select(dialog.BrowseList(), {1});
    // Browse row 1 is b.jpg, which is already chosen; Add appends it again instead of skipping it.
    ASSERT_TRUE(dialog.RunCommand(CSelectItemsDialog::kAdd));
    const std::vector<std::u16string> expected{u"/pics/b.jpg", u"/other/d.jpg", u"/pics/c.jpg", u"/pics/a.jpg",
                                               u"/pics/b.jpg"};
    EXPECT_EQ(Rows(dialog.ChosenList()), expected);

    // Selects the second b.jpg only. Removal has to go by row: going by path would take the first
    // one too.
    Select(dialog.ChosenList(), {4});
    ASSERT_TRUE(dialog.RunCommand(CSelectItemsDialog::kRemove));
    // The dialog is accepted first, and FillResult then turns the chosen paths into the request's
    // block.
    dialog.accept();
    dialog.FillResult(true);
    ASSERT_NE(request.result, nullptr);
    EXPECT_EQ(ReadResultList(request.result),
              (std::vector<std::string>{"/pics/b.jpg", "/other/d.jpg", "/pics/c.jpg", "/pics/a.jpg"}));
    // The result block belongs to whoever made the request, so the test frees it.
    GlobalFree(request.result);
}

// Two halves: what a preselection block puts into the chosen list, and what FillResult does when a
// chosen path can't be turned into 8-bit text, with and without the check.
TEST_F(ItemPickerTest, ThePreselectionShowsItsImagesAndABadPathLeavesNoResult)
{
    // Paths without an entry and paths that are not images are dropped.
    static const char kPreselection[] = "/pics/b.jpg\0/pics/gone.jpg\0/pics/v.mp4\0/other/d.jpg";
    // sizeof counts the literal's own final zero, so the last path is terminated, but no empty
    // text follows it and the end of the block closes the list.
    HGLOBAL block = Block(std::string(kPreselection, sizeof kPreselection));
    CXSelectRequest request;
    // The block stays the test's own and is freed at the end, separately from the result.
    request.preselection = block;
    const char caption[] = "Pick for the plug-in";
    request.caption = caption;
    CCXSelectItemsDialog dialog(request, m_source, nullptr, {});
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Pick for the plug-in"));
    EXPECT_EQ(Rows(dialog.ChosenList()), (std::vector<std::u16string>{u"/pics/b.jpg", u"/other/d.jpg"}));

    // A path that cannot cross as 8-bit text: the error names it and the result stays empty.
    ASSERT_TRUE(dialog.DropPaths({m_source.notUtf8}, 2));
    std::vector<std::u16string> shown;
    // Replaces the error display with one that only records the path, so the test can check which
    // one was named.
    dialog.showPathError = [&shown](QWidget*, const std::u16string& path) { shown.push_back(path); };
    dialog.accept();
    dialog.FillResult(true);
    EXPECT_EQ(shown, std::vector<std::u16string>{m_source.notUtf8});
    // One bad path withholds the whole result; the two good ones aren't passed on without it.
    EXPECT_EQ(request.result, nullptr);
    // Without the check the paths go as they are.
    dialog.FillResult(false);
    ASSERT_NE(request.result, nullptr);
    // All three paths are there, the one that isn't valid UTF-8 included.
    EXPECT_EQ(ReadResultList(request.result).size(), 3u);
    GlobalFree(request.result);
    GlobalFree(block);
    EXPECT_EQ(dialog.GetSelectedPaths().size(), 3u) << "the chosen paths outlive the window";
}

/// The picker over a frame: a data manager on a fresh catalogue behind a test frame.
class ItemPickerFrameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        orquil::test::EnsureApplication();
        ASSERT_TRUE(orquil::lang::LoadBundle(ORQUIL_LANGUAGE_BUNDLE));
        // A folder tree lists folders on the program's worker threads.
        static const DWORD threads = ThreadLib::Initialize(31, 0);
        // The worker threads are started once through the static above, and later tests of this
        // fixture reuse that value.
        ASSERT_NE(threads, 0u);
        data = std::make_unique<CDataManager>((dir.path() / "Catalog").u16string(), u"ORQVTAG", 0);
        data->SetCatalogCreator([](const std::u16string&) { return 513; });
        data->InitRootsAndOnline();
        // The frame gets a plain pointer; the fixture keeps ownership of the manager.
        frame.SetDataManager(data.get());
    }
    void TearDown() override { orquil::lang::UnloadBundle(); }

    // The order of the members matters: they are destroyed from last to first, so the frame goes
    // before the manager it points at, and the directory goes after the manager that keeps its
    // catalogue in it.
    orquil::test::ScopedTempDir dir;
    std::unique_ptr<CDataManager> data;
    orquil::test::FakeBrowserFrame frame;
};

// Each row stores a default folder, asks for the start folder and then reads the option back,
// because falling back to Pictures must also change the stored default.
TEST_F(ItemPickerFrameTest, ThePickerOpensAtTheDefaultFolderOrElseAtPicturesWhichBecomesTheDefault)
{
    namespace fs = std::filesystem;
    const fs::path pictures = orquil::SpecialFolderPath(orquil::SpecialFolder::Pictures, true);
    // Three of the four rows fall back to this folder, so there is nothing to test without it.
    ASSERT_FALSE(pictures.empty());
    fs::create_directories(dir.path() / "Trips");
    std::ofstream(dir.path() / "photo.jpg") << "x";
    // Writes the option directly. It clears the old value first, so an empty path really leaves no
    // default, and nothing carries over from the row before. The guard ends with the lambda,
    // before the picker's code reads the options.
    const auto store = [&](const fs::path& folder) {
        auto ref = frame.GetOptions()->GetBrowserOptions();
        auto guard = ref.GetGuard();
        CBrowserOptions* values = guard.Lock();
        ASSERT_NE(values, nullptr);
        values->DefaultFolderPIDL.reset();
        if (!folder.empty())
            values->SetDefaultFolderPidl(PathToPidl(folder.u16string(), nullptr).get());
    };
    // Reads the default folder back as a native path, or as an empty string when none is set.
    const auto stored = [&] {
        auto ref = frame.GetOptions()->GetBrowserOptions();
        auto guard = ref.GetGuard();
        std::string native;
        CBrowserOptions* values = guard.Lock();
        if (values && values->DefaultFolderPIDL)
            SHGetDesktopFolder()->PathOf(values->DefaultFolderPIDL.get(), native);
        return native;
    };
    struct Case {
        const char* name;
        fs::path defaultFolder;
        // The folder exists while its PIDL is made and is deleted afterwards, which leaves a
        // stored default pointing at nothing.
        bool removeFirst;
        fs::path opened;
    } cases[] = {
        {"the default folder", dir.path() / "Trips", false, dir.path() / "Trips"},
        {"a default folder that is gone", dir.path() / "Gone", true, pictures},
        {"no default folder", {}, false, pictures},
        {"a file as the default folder", dir.path() / "photo.jpg", false, pictures},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.removeFirst)
            fs::create_directories(c.defaultFolder);
        store(c.defaultFolder);
        if (c.removeFirst)
            fs::remove(c.defaultFolder);
        EXPECT_EQ(orquil::text::Utf16ToUtf8(ItemPickerStartFolder(&frame)), c.opened.string());
        EXPECT_EQ(stored(), c.opened.string()) << "what it opens at is the default folder from now on";
    }
}

// Uses real folders and the program's own entries. Selecting in the tree is what fills the browse
// list, both for the start folder and for a later choice.
TEST_F(ItemPickerFrameTest, TheFolderTabIsTheProgramsTreeAndChoosingAFolderInItBrowsesIt)
{
    namespace fs = std::filesystem;
    fs::create_directories(dir.path() / "pics" / "Trip");
    fs::create_directories(dir.path() / "pics" / "Home");
    std::ofstream(dir.path() / "pics" / "Trip" / "beach.jpg") << "x";
    std::ofstream(dir.path() / "pics" / "Home" / "cat.jpg") << "x";
    // Declared before the dialog, which is handed a reference to it.
    const std::unique_ptr<ISelectItemsSource> source = MakeEntrySelectItemsSource(data.get());
    CXSelectRequest request;
    CCXSelectItemsDialog dialog(request, *source, nullptr, (dir.path() / "pics" / "Trip").u16string(), &frame);
    CBaseFolderTreeCtrl* tree = dialog.FolderTree();
    ASSERT_NE(tree, nullptr);
    // A missing row or a row without an entry gives an empty string, so it never matches one of
    // the folders looked for.
    const auto pathOf = [&](HTREEITEM item) {
        const DirEntryRefCountPtr entry = item ? tree->GetItemEntry(item) : DirEntryRefCountPtr();
        return entry.IsNull() ? std::string() : orquil::text::Utf16ToUtf8(entry->GetPath(false));
    };
    // Takes the names from the rows' tooltips, in list order.
    const auto browsed = [&] {
        std::vector<std::string> names;
        for (int row = 0; row < dialog.BrowseList()->count(); ++row)
            names.push_back(dialog.BrowseList()->item(row)->toolTip().toStdString());
        return names;
    };
    // The start folder is selected in the tree, and that browses it.
    ASSERT_TRUE(orquil::test::PumpUntil([&] { return pathOf(tree->GetSelectedItem()) == (dir.path() / "pics" / "Trip").string(); }));
    // Folders are listed on worker threads, so the test keeps the event loop running until the
    // rows arrive instead of checking at once.
    ASSERT_TRUE(orquil::test::PumpUntil([&] { return browsed() == std::vector<std::string>{"beach.jpg"}; }));
    // The tree is the program's: the Desktop stands at its top.
    bool desktop = false;
    // Looks through the whole top level, since the Desktop needn't be its first row; rows without
    // an entry are passed over.
    for (HTREEITEM item = tree->GetRootItem(); item; item = tree->GetNextSiblingItem(item))
        desktop = desktop || (!tree->GetItemEntry(item).IsNull() && tree->GetItemEntry(item)->GetKind() == kEntryDesktop);
    EXPECT_TRUE(desktop);
    // Choosing another folder there browses that one.
    HTREEITEM home = nullptr;
    for (HTREEITEM item = tree->GetChildItem(tree->GetParentItem(tree->GetSelectedItem())); item && !home;
         item = tree->GetNextSiblingItem(item))
        if (pathOf(item) == (dir.path() / "pics" / "Home").string())
            home = item;
    // Home is searched among the siblings of the selected Trip row, so it must have been listed
    // together with it.
    ASSERT_NE(home, nullptr);
    ASSERT_TRUE(tree->Select(home, TVGN_CARET));
    // No pumping here: the list has to be filled by the time Select returns.
    EXPECT_EQ(browsed(), std::vector<std::string>{"cat.jpg"});
}

/// The picker over a frame whose data manager opens a real catalogue on a test volume.
class ItemPickerCatalogueTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        orquil::test::EnsureApplication();
        ASSERT_TRUE(orquil::lang::LoadBundle(ORQUIL_LANGUAGE_BUNDLE));
        static const DWORD threads = ThreadLib::Initialize(31, 0);
        ASSERT_NE(threads, 0u);
        // The picture folder is created before the catalogue volume is set up around it.
        std::filesystem::create_directories(Pictures());
        catalog = std::make_unique<orquil::test::TestCatalogVolume>(dir.path());
        // Borrowed from the catalogue volume, which owns the manager.
        data = &catalog->Manager();
        frame.SetDataManager(data);
    }
    void TearDown() override
    {
        // The keyword tree's cache is shut down while the catalogue is still there; only then does
        // the catalogue go. After that, data and the frame's pointer must not be used.
        GetKeywordTreeCacheHolder().Shutdown();
        catalog.reset();
        orquil::lang::UnloadBundle();
    }
    std::filesystem::path Pictures() const { return dir.path() / "volume" / "pics"; }
    /// A catalogued picture.
    std::int64_t Picture(const std::string& name)
    {
        std::ofstream(Pictures() / name) << "x";
        // The asset is filed under its folder's catalogue id, so that id has to be obtained before
        // AddAsset.
        DirEntryRefCountPtr folder = data->GetDirEntryFromPath(Pictures().u16string(), {});
        std::int64_t folderId = 0;
        // EXPECT rather than ASSERT, because ASSERT returns without a value and can't be used in a
        // function that returns the id. After a failure the id may still be 0.
        EXPECT_TRUE(folder->EnsureFolderCatalogID(folderId, true));
        std::int64_t id = 0;
        EXPECT_TRUE(data->GetCatalogGateway()->AddAsset(orquil::text::Utf8ToUtf16(name), folderId, id, 2));
        return id;
    }

    orquil::test::ScopedTempDir dir;
    std::unique_ptr<orquil::test::TestCatalogVolume> catalog;
    CDataManager* data = nullptr;
    orquil::test::FakeBrowserFrame frame;
};

// Three pictures are spread so that each row has its own answer: sea and hills are in Trips, hills
// is rated 4, sea has the first label, and desk has only a keyword, which makes it the one
// uncategorized picture.
TEST_F(ItemPickerCatalogueTest, ChoosingACategoryKeywordRatingLabelOrSpecialRowListsTheItemsTheCatalogueHoldsForIt)
{
    CCatalogAccess* gateway = data->GetCatalogGateway();
    ASSERT_NE(gateway, nullptr);
    const std::int64_t sea = Picture("sea.jpg");
    const std::int64_t hills = Picture("hills.jpg");
    const std::int64_t desk = Picture("desk.jpg");
    std::int64_t root = 0;
    std::int64_t trips = 0;
    ASSERT_TRUE(gateway->AddCategoryRoot(u"Trips", 0, true, root, trips));
    ASSERT_TRUE(gateway->AddAssetsToCategory(trips, {sea, hills}, false));
    std::int64_t emptyRoot = 0;
    std::int64_t empty = 0;
    // A category with no pictures, used to show that choosing it empties the list.
    ASSERT_TRUE(gateway->AddCategoryRoot(u"Empty", 0, true, emptyRoot, empty));
    std::int64_t office = 0;
    ASSERT_TRUE(gateway->AddKeyword(0, u"Office", office));
    ASSERT_TRUE(gateway->AddAssetsToKeywords({office}, {desk}, false));
    AssetRecord record;
    record.ASSET_ID = hills;
    // The record is read in full before one field is changed and marked, and only then written
    // back.
    ASSERT_TRUE(gateway->GetAssetInfo(record, ~0ull, {}));
    record.RATING = 4;
    record.MarkChanged(kFieldRating);
    ASSERT_TRUE(gateway->UpdateAssets(record, false, false));
    const std::u16string firstLabel = GetColorLabelMapper().GetLabelName(1);
    ASSERT_FALSE(firstLabel.empty());
    // A fresh record, so neither the values nor the change marks of hills reach sea.
    record = AssetRecord();
    record.ASSET_ID = sea;
    ASSERT_TRUE(gateway->GetAssetInfo(record, ~0ull, {}));
    // The catalogue holds the label as its name, while the tree row is later found by its number,
    // 1; the mapper ties the two together.
    record.LABEL = firstLabel;
    record.MarkChanged(kFieldLabel);
    ASSERT_TRUE(gateway->UpdateAssets(record, false, false));
    // The question before browsing what lacks a value is answered with OK.
    CCategoryTreeCtrl::SetSpecialRowQuestion([](bool& dontShowAgain) {
        dontShowAgain = false;
        return IDOK;
    });

    const std::unique_ptr<ISelectItemsSource> source = MakeEntrySelectItemsSource(data);
    CXSelectRequest request;
    CCXSelectItemsDialog dialog(request, *source, nullptr, Pictures().u16string(), &frame);
    // The second tab holds the catalogue's tree under its own name.
    ASSERT_NE(dialog.Tabs(), nullptr);
    ASSERT_EQ(dialog.Tabs()->count(), 2);
    EXPECT_EQ(dialog.Tabs()->tabText(1).toStdString(), "Categories");
    CCategoryTreeCtrl* tree = dialog.CategoryTree();
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(dialog.Tabs()->widget(1), tree);
    EXPECT_EQ(tree->objectName().toStdString(), "4102");

    // Finds the first direct child of a section's head row that fits the condition, or null, which
    // the loop below treats as a failure.
    const auto rowOf = [&](DWORD section, const std::function<bool(HTREEITEM)>& wanted) {
        for (HTREEITEM r = tree->GetChildItem(tree->GetHeadRow(section)); r; r = tree->GetNextSiblingItem(r))
            if (wanted(r))
                return r;
        // The cast gives both returns the same type; a bare nullptr would stop the lambda's return
        // type from being deduced.
        return static_cast<HTREEITEM>(nullptr);
    };
    // The text is captured by value because the parameter is gone once the outer lambda has
    // returned.
    const auto named = [&](const char16_t* text) { return [&tree, text](HTREEITEM r) { return tree->GetItemText(r) == text; }; };
    const auto browsed = [&] {
        std::vector<std::string> names;
        for (int row = 0; row < dialog.BrowseList()->count(); ++row)
            names.push_back(dialog.BrowseList()->item(row)->toolTip().toStdString());
        // Sorted, so the test doesn't depend on the order in which the catalogue returns its
        // items.
        std::sort(names.begin(), names.end());
        return names;
    };
    // The rows are looked up once, before the first choice, so their handles must stay valid while
    // the selection moves through the tree.
    struct Case {
        const char* name;
        HTREEITEM row;
        std::vector<std::string> listed;
    } cases[] = {
        {"a category", rowOf(kCatStyleCategories, named(u"Trips")), {"hills.jpg", "sea.jpg"}},
        {"a keyword", rowOf(kCatStyleKeywords, named(u"Office")), {"desk.jpg"}},
        {"a rating", rowOf(kCatStyleRatings, [&](HTREEITEM r) {
             // Rows of another type give null from the cast and simply don't match.
             const auto* rating = dynamic_cast<CCategoryTreeRatingItem*>(tree->GetPlainItem(r));
             return rating && rating->GetRating() == 4;
         }), {"hills.jpg"}},
        {"a colour label", rowOf(kCatStyleLabels, [&](HTREEITEM r) {
             const auto* label = dynamic_cast<CCategoryTreeLabelItem*>(tree->GetPlainItem(r));
             return label && label->GetLabel() == 1;
         }), {"sea.jpg"}},
        // What was listed before goes: nothing stays from the last row.
        {"a category without pictures", rowOf(kCatStyleCategories, named(u"Empty")), {}},
        {"the uncategorized row", rowOf(kCatStyleSpecial, [&](HTREEITEM r) { return tree->GetRowKind(r) == KindUncategorized; }),
         {"desk.jpg"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(c.row, nullptr);
        // The tree's own road: the row chosen from the keyboard is browsed once the key rests.
        tree->Select(c.row, TVGN_CARET, TVC_BYKEYBOARD);
        // Calls the timer's handler directly instead of waiting for the pause after a key press.
        tree->OnKeyboardBrowseTimer();
        EXPECT_EQ(browsed(), c.listed);
    }
    // The question is set for the whole class and not for this tree, so it is put back for the
    // tests that follow.
    CCategoryTreeCtrl::SetSpecialRowQuestion({});
    // The start folder is chosen in the folder tree once its rows are there: while the category tab
    // is shown, that leaves the list to the category tree.
    dialog.Tabs()->setCurrentIndex(1);
    // Lists Trips again, so there is something that a late choice in the folder tree could
    // overwrite.
    tree->Select(cases[0].row, TVGN_CARET, TVC_BYKEYBOARD);
    tree->OnKeyboardBrowseTimer();
    CBaseFolderTreeCtrl* folders = dialog.FolderTree();
    ASSERT_NE(folders, nullptr);
    // Waits until the folder tree has really selected the start folder; checking earlier would
    // prove nothing.
    ASSERT_TRUE(orquil::test::PumpUntil([&] {
        const HTREEITEM item = folders->GetSelectedItem();
        return item && !folders->GetItemEntry(item).IsNull() &&
               orquil::text::Utf16ToUtf8(folders->GetItemEntry(item)->GetPath(false)) == Pictures().string();
    }));
    // The start folder holds three pictures and Trips two, so a list filled from the folder tree
    // would show up as a third name, desk.jpg.
    EXPECT_EQ(browsed(), cases[0].listed);
    // Optional: with the variable set, the dialog is shown, painted by one round of events and
    // saved as a picture in that folder. Nothing is checked here.
    if (const char* folder = std::getenv("ORQUIL_FRAME_SCREENSHOTS")) {
        dialog.show();
        QApplication::processEvents();
        dialog.grab().save(QString::fromUtf8(folder) + QStringLiteral("/item-picker-categories.png"));
    }
}

} // namespace
} // namespace item_selection_test
