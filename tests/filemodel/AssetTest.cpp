// The file asset: path building, renames and their caches, catalogue identity by mode, file
// types, find data, record merging and the read modes of the loaders.

#include "FakeEntryServices.h"
#include "filemodel/RecordLock.h"
#include "metadata/MetadataField.h"
#include "platform/base/FileAttributes.h"
#include "platform/base/TimeConv.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

/// Runs after each status read this program makes, once it has read the status; empty otherwise.
std::function<void(const char*)> g_afterStatus;

/// Whether work, run on a thread of its own, ends within a limit and answers yes. A thread that is
/// stuck is left to end by itself, so a fault fails the test and does not hang it.
bool EndsInTime(std::function<bool()> work)
{
    // Shared with the thread, because on a timeout this function returns while the thread may
    // still run. A promise on this stack would then be gone when the thread sets it.
    auto answer = std::make_shared<std::promise<bool>>();
    std::future<bool> ended = answer->get_future();
    // The lambda is mutable so that it can empty its own copy of the work. The thread is detached
    // because joining a stuck one would hang the test that the limit is meant to end.
    std::thread([answer, work = std::move(work)]() mutable {
        const bool yes = work();
        work = nullptr; // what it holds goes before the test can end
        answer->set_value(yes);
    }).detach();
    // The answer is fetched only once it is ready, since get() would otherwise block without
    // limit. A timeout and an answer of no both come back as false, and callers can't tell them
    // apart.
    return ended.wait_for(std::chrono::seconds(20)) == std::future_status::ready && ended.get();
}

} // namespace

// The program's status reads come here first, so a test can act while a read is under way.
extern "C" int statx(int folder, const char* path, int flags, unsigned int mask, struct statx* info) noexcept
{
    // Goes straight to the kernel, because a call to statx by name would land in this function
    // again. The result and errno follow the usual library convention, with -1 for failure.
    const int result = static_cast<int>(::syscall(SYS_statx, folder, path, flags, mask, info));
    if (g_afterStatus) {
        // The hook is taken out before it runs, so it fires for one status read only. Reads made
        // by the hook itself, or by threads it starts, pass through without it, and the hook may
        // install a successor for the next read.
        const std::function<void(const char*)> hook = std::move(g_afterStatus);
        // A moved-from std::function has an unspecified state, so the global is emptied explicitly
        // for the check above to be dependable on the next read.
        g_afterStatus = nullptr;
        hook(path);
    }
    return result;
}

namespace orquil::test {
namespace {

// Gives each test a temporary folder of its own, a fake manager with its catalogue, and the entry
// of that folder, so neither files nor rows pass from one test to the next.
class AssetTest : public ::testing::Test {
protected:
    void SetUp() override { m_folder = m_manager.Folder(U16(m_dir.path())); }

    // Writes the file before asking the manager for the child, so the entry is made for a file
    // that exists. Calling it again with the same name overwrites the file and gives an entry
    // without the values an earlier one loaded, which the tests that loop over cases rely on.
    DirEntryRefCountPtr File(const std::string& name, const std::string& bytes = "x")
    {
        WriteFile(m_dir.path() / name, bytes);
        return m_manager.Child(m_folder, orquil::text::Utf8ToUtf16(name));
    }
    // The catalogue's id for the temporary folder. Rows added under it are the ones found for
    // entries that File() returns.
    std::int64_t FolderId() { return m_manager.catalog.FolderId(U16(m_dir.path()), true); }

    // Declared first and so destroyed last: the folder entry goes before the manager it was made
    // by, and both go before the directory on disk.
    ScopedTempDir m_dir;
    FakeDataManager m_manager;
    DirEntryRefCountPtr m_folder;
};

TEST_F(AssetTest, ListedChildBuildsItsPathFromTheFolder)
{
    DirEntryRefCountPtr file = File("a.jpg");
    EXPECT_EQ(file->GetPath(), U16(m_dir.path() / "a.jpg"));
    EXPECT_EQ(file->GetStoredPath(), U16(m_dir.path() / "a.jpg"));
    EXPECT_EQ(file->GetName(), u"a.jpg");
    EXPECT_EQ(file->GetFolderPath(), U16(m_dir.path()));
    // The entry has no source entry above it, so there is no source path, and the stored path
    // checked above is the full one.
    EXPECT_TRUE(file->GetSourcePath().empty());
}

TEST_F(AssetTest, AListedItemsRecordCarriesItsNameWhereverItGoes)
{
    // A listed item keeps its name as the end of its path: every road its record takes out of
    // the asset carries the name, in a folder, at the root and without a folder, and a rename
    // gives the new one.
    DirEntryRefCountPtr top = MakeDirEntry(
        std::make_shared<CAsset>(u"/", DirEntryRefCountPtr(), DirEntryRefCountPtr(), &m_manager, true, false), {},
        &m_manager);
    // A null path stands for the one case whose path depends on the temporary folder and has to be
    // built at run time.
    const struct {
        DirEntryRefCountPtr parent;
        const char16_t* path;
    } cases[] = {{m_folder, nullptr}, {top, u"/IMG_0001.jpg"}, {DirEntryRefCountPtr(), u"IMG_0001.jpg"}};
    for (const auto& c : cases) {
        const std::u16string path = c.path ? std::u16string(c.path) : U16(m_dir.path() / "IMG_0001.jpg");
        SCOPED_TRACE(orquil::text::Utf16ToUtf8(path));
        WIN32_FIND_DATAW found;
        // Thirteen units: the twelve of the name and its terminating zero.
        std::copy_n(u"IMG_0001.jpg", 13, found.cFileName);
        auto asset = std::make_shared<CAsset>(found, c.parent, DirEntryRefCountPtr(), &m_manager, false);
        EXPECT_EQ(asset->GetPath(), path);
        EXPECT_EQ(asset->GetName(), u"IMG_0001.jpg");
        const AssetRecord copy = asset->GetRecord();
        EXPECT_EQ(copy.NAME, u"IMG_0001.jpg");
        EXPECT_EQ(copy.PATH, path);
        // The pointer leads to the asset's own record, not to a copy, and is used only until the
        // matching unlock below.
        AssetRecord* held = asset->LockRecord();
        EXPECT_EQ(held->NAME, u"IMG_0001.jpg");
        EXPECT_EQ(held->PATH, path);
        asset->UnlockRecord();
        // Cuts the twelve characters of the old name and keeps whatever stands before it:
        // "/IMG_0001.jpg" has 13, so "/" is left and gives "/renamed.JPG". Without a folder
        // nothing is left and the new path is the bare name.
        const std::u16string renamed = path.substr(0, path.size() - 12) + u"renamed.JPG";
        // No such file exists on disk. The name has to follow from the path that is set here, in
        // the asset as well as in the copy of its record.
        asset->SetPath(renamed);
        EXPECT_EQ(asset->GetName(), u"renamed.JPG");
        EXPECT_EQ(asset->GetRecord().NAME, u"renamed.JPG");
        EXPECT_EQ(asset->GetPath(), renamed);
    }
    // The catalogue is handed the name with the row it stores.
    DirEntryRefCountPtr file = File("stored.jpg");
    // Mode 2 adds a file the catalogue doesn't know, which is what makes it store a row to look
    // at.
    const std::int64_t id = file->GetAssetID(2);
    ASSERT_NE(id, 0);
    const AssetRecord* stored = m_manager.catalog.Row(id);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->NAME, u"stored.jpg");
}

TEST_F(AssetTest, StoredPathsBelowASourceEntryAreRelative)
{
    // A root whose stored path is absolute prefixes the stored paths of the items below it.
    auto rootAsset =
        std::make_shared<CAsset>(CAsset::AbsolutePath{}, U16(m_dir.path()), DirEntryRefCountPtr(), &m_manager, false);
    DirEntryRefCountPtr root = MakeDirEntry(rootAsset, {}, &m_manager, kEntryTopRoot);
    WIN32_FIND_DATAW found;
    WriteFile(m_dir.path() / "b.jpg", "x");
    ASSERT_TRUE(GetFileFindData(U16(m_dir.path() / "b.jpg"), found));
    // The root is passed twice, as the parent folder and as the source entry. The second role is
    // what makes the child's stored path relative, while its full path is still put together from
    // both parts.
    auto child = std::make_shared<CAsset>(found, root, root, &m_manager, false);
    // The root is its own starting point: its whole path is the source path, and nothing remains
    // to be stored relative to it.
    EXPECT_TRUE(root->GetStoredPath().empty());
    EXPECT_EQ(root->GetSourcePath(), U16(m_dir.path()));
    EXPECT_EQ(child->GetStoredPath(), u"b.jpg");
    EXPECT_EQ(child->GetSourcePath(), U16(m_dir.path()));
    EXPECT_EQ(child->GetPath(), U16(m_dir.path() / "b.jpg"));
    // A drive-like root keeps its one separator.
    std::copy_n(u"media", 6, found.cFileName);
    auto atRoot = std::make_shared<CAsset>(found, MakeDirEntry(std::make_shared<CAsset>(u"/", DirEntryRefCountPtr(),
                                                                                        DirEntryRefCountPtr(),
                                                                                        &m_manager, true, false),
                                                               {}, &m_manager),
                                           DirEntryRefCountPtr(), &m_manager, false);
    // The parent's path already ends in a separator, so joining "/" and "media" must not add a
    // second one and give "//media".
    EXPECT_EQ(atRoot->GetPath(), u"/media");
}

// Renames the file on disk and then in the entry, once with the same extension and once with one
// that differs only in case, and looks at what the record still knows of the type.
TEST_F(AssetTest, RenameKeepsOrRederivesTheImageType)
{
    struct Case {
        const char* to;
        bool rederived;
    };
    // Both rounds start from a newly written a.jpg and a new entry, so the second doesn't inherit
    // the type or path left by the first.
    for (const Case& c : {Case{"b.jpg", false}, Case{"a.JPG", true}}) {
        DirEntryRefCountPtr file = File("a.jpg");
        AssetPtr asset = file->GetAsset();
        std::int32_t width = 0;
        ASSERT_TRUE(asset->GetWidth(width, kReadFileOnly)); // loads IMAGE_TYPE and the kinds
        ASSERT_TRUE(file->IsImage());
        ASSERT_EQ(asset->GetRecord().IMAGE_TYPE, kJpegTypeId);
        // Read before the rename so that the value is already in the record. The unchanged
        // extension must then keep exactly this number.
        const std::int64_t fileType = file->GetFileTypeID();
        // The disk comes first, so that the new path names an existing file by the time the entry
        // is told and the type may be derived again.
        std::filesystem::rename(m_dir.path() / "a.jpg", m_dir.path() / c.to);
        file->SetPath(U16(m_dir.path() / c.to));
        SCOPED_TRACE(c.to);
        EXPECT_EQ(file->GetName(), orquil::text::Utf8ToUtf16(c.to));
        const AssetRecord record = asset->GetRecord();
        int exif = 0;
        // The call succeeds in both cases, because "not supported" is an answer too. The
        // difference shows in the value, 1 for the kept type and 0 for the rederived one.
        EXPECT_TRUE(asset->SupportsExifMetadata(exif, kReadRecordOnly));
        if (c.rederived) {
            // No decoder takes the upper-case spelling here: no type, no metadata kinds.
            EXPECT_EQ(record.IMAGE_TYPE, 0);
            EXPECT_EQ(exif, 0);
            EXPECT_EQ(record.FILE_TP_ID, 10) << "computed again from the new extension";
        } else {
            EXPECT_EQ(record.IMAGE_TYPE, kJpegTypeId);
            EXPECT_EQ(exif, 1);
            EXPECT_EQ(record.FILE_TP_ID, fileType);
        }
        // Holds for both cases: a type of 0 after the rename counts as a loaded result and not as
        // a field still to be fetched.
        EXPECT_TRUE(TestMask(record.loadedMask, kFieldImageType, true));
        std::filesystem::remove(m_dir.path() / c.to);
    }
}

TEST_F(AssetTest, FileTypeIds)
{
    // The files here all hold the same single byte, so the differing numbers can come only from
    // their names.
    EXPECT_EQ(File("README")->GetFileTypeID(), 2);
    EXPECT_EQ(File("x.")->GetFileTypeID(), 2) << "a trailing dot leaves no extension";
    EXPECT_EQ(File("a.b..")->GetFileTypeID(), 2);
    EXPECT_EQ(File("a.jpg")->GetFileTypeID(), 10);
    // An extension that isn't known gives 0, which is kept apart from the 2 of a name without an
    // extension.
    EXPECT_EQ(File("a.xyz")->GetFileTypeID(), 0);
    std::filesystem::create_directory(m_dir.path() / "sub");
    // "sub" has no extension either, yet it gives 1 and not 2: being a directory decides before
    // the name does.
    EXPECT_EQ(m_manager.Child(m_folder, u"sub")->GetFileTypeID(), 1);
}

// Mode 0 gives only the id already held, mode 1 also looks in the catalogue, and mode 2 adds the
// file when it isn't there. The order of the checks matters, since an id found once stays with the
// entry.
TEST_F(AssetTest, AssetIdByMode)
{
    DirEntryRefCountPtr known = File("known.jpg");
    AssetRecord row;
    row.NAME = u"known.jpg";
    const std::int64_t knownId = m_manager.catalog.AddRow(FolderId(), row);
    DirEntryRefCountPtr missing = File("new.jpg");

    // Must come before the other modes. The row exists, but this entry hasn't looked for it yet,
    // so 0 here means "not asked" and not "not catalogued".
    EXPECT_EQ(known->GetAssetID(0), 0);
    EXPECT_EQ(m_manager.catalog.findCalls, 0) << "mode 0 asks the catalogue nothing";
    EXPECT_EQ(known->GetAssetID(1), knownId);
    EXPECT_EQ(missing->GetAssetID(1), 0);
    // Taken after the lookups, so the increase by one further down belongs to the adding call
    // alone.
    const int updates = m_manager.catalog.updateCalls;
    const std::int64_t added = missing->GetAssetID(2);
    EXPECT_GT(added, 0);
    EXPECT_EQ(m_manager.catalog.updateCalls, updates + 1);
    ASSERT_NE(m_manager.catalog.Row(added), nullptr);
    EXPECT_EQ(m_manager.catalog.Row(added)->IMAGE_TYPE, kJpegTypeId) << "the type was derived before adding";
    // The same mode that gave 0 for an unasked entry now gives the new id, because adding has left
    // it in the record.
    EXPECT_EQ(missing->GetAssetID(0), added);

    m_manager.foldersOutsideCatalog = true;
    // Asked for again after the switch, as m_folder was made while folders still belonged to the
    // catalogue.
    DirEntryRefCountPtr outsideFolder = m_manager.Folder(U16(m_dir.path()));
    WriteFile(m_dir.path() / "out.jpg", "x");
    DirEntryRefCountPtr outside = m_manager.Child(outsideFolder, u"out.jpg");
    // Even the adding mode gives 0 here: a file whose folder lies outside the catalogue gets no
    // row.
    EXPECT_EQ(outside->GetAssetID(2), 0);
}

// Pairs states of a file with read modes. The rows say 1000 wide and the file gives 640, so the
// width alone tells where an answer came from, and 0 means from neither.
TEST_F(AssetTest, ReadModesOfCataloguedUncataloguedAndVanishedFiles)
{
    // Any time that isn't empty will do: the cases differ in whether a completed scan is recorded,
    // not in when it was.
    const FILETIME scanned = GetCurrentFileTimeUtc();
    AssetRecord row;
    row.NAME = u"catalogued.jpg";
    row.WIDTH = 1000;
    row.HEIGHT = 800;
    row.CAPTION = u"Harbour";
    row.LMTSCNCMPL = scanned;
    m_manager.catalog.AddRow(FolderId(), row);
    // The same object is changed and added again, so the second and third rows carry over the
    // width, height and caption of the first.
    row.NAME = u"unscanned.jpg";
    row.LMTSCNCMPL = FILETIME{};
    m_manager.catalog.AddRow(FolderId(), row);
    row.NAME = u"vanished.jpg";
    row.LMTSCNCMPL = scanned;
    m_manager.catalog.AddRow(FolderId(), row);

    // The expected return value and the expected width are separate because they can disagree: an
    // unscanned row read from the catalogue alone gives its 1000, but the call answers false.
    struct Case {
        const char* name;
        int mode;
        bool established;
        std::int32_t width;
    };
    const Case cases[] = {
        {"catalogued.jpg", kReadCatalogThenFile, true, 1000}, // scanned: the catalogue counts
        {"catalogued.jpg", kReadCatalogOnly, true, 1000},
        {"catalogued.jpg", kReadFileOnly, true, 640},
        {"catalogued.jpg", kReadRecordOnly, true, 0},
        {"unscanned.jpg", kReadCatalogThenFile, true, 640}, // never scanned: the file decides
        {"unscanned.jpg", kReadCatalogOnly, false, 1000},
        {"uncatalogued.jpg", kReadCatalogThenFile, true, 640},
        {"uncatalogued.jpg", kReadCatalogOnly, false, 0},
        {"uncatalogued.jpg", kReadReloadCatalog, false, 0},
        {"vanished.jpg", kReadCatalogThenFile, true, 1000},
        {"vanished.jpg", kReadFileOnly, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " mode " + std::to_string(c.mode));
        // A new entry for each case. With a shared one, the 1000 loaded by the first case would
        // still be there when the record-only case expects 0.
        DirEntryRefCountPtr file = File(c.name);
        if (std::string(c.name) == "vanished.jpg")
            std::filesystem::remove(m_dir.path() / c.name);
        // A value no case expects, so a call that fails without writing its result shows up as
        // well. The failing cases have to write 0 or the unconfirmed 1000.
        std::int32_t width = -1;
        EXPECT_EQ(file->GetWidth(width, c.mode), c.established);
        EXPECT_EQ(width, c.width);
    }

    // Text fields never fall back to the file in modes 0 and 1.
    std::u16string caption;
    EXPECT_TRUE(File("catalogued.jpg")->GetCaption(caption, kReadCatalogOnly));
    EXPECT_EQ(caption, u"Harbour");
    EXPECT_FALSE(File("uncatalogued.jpg")->GetCaption(caption, kReadCatalogThenFile));
    EXPECT_FALSE(File("uncatalogued.jpg")->GetCaption(caption, kReadCatalogOnly));
}

TEST_F(AssetTest, FileFieldsComeFromTheDisk)
{
    DirEntryRefCountPtr file = File("size.jpg", std::string(1234, 'x'));
    std::uint64_t size = 0;
    EXPECT_TRUE(file->GetFileSize(size, kReadFileOnly));
    EXPECT_EQ(size, 1234u);
    FILETIME modified;
    // Reads the record only, so the time can't come from a fresh look at the disk.
    EXPECT_TRUE(file->GetModifiedTime(modified, kReadRecordOnly));
    EXPECT_FALSE(IsFileTimeEmpty(modified)) << "the listing filled it";
    EXPECT_FALSE(file->IsHidden());
    EXPECT_TRUE(File(".hidden.jpg")->IsHidden());
}

TEST_F(AssetTest, ARefreshReadsTheDiskWithoutHoldingTheItem)
{
    // Each read that goes to the disk the first time: while its status read is under way, another
    // reader of the item gets through.
    const std::pair<const char*, std::function<bool(const DirEntryRefCountPtr&)>> reads[] = {
        {"size",
         [](const DirEntryRefCountPtr& file) {
             std::uint64_t size = 0;
             return file->GetFileSize(size, kReadFileOnly) && size == 10;
         }},
        {"size text",
         [](const DirEntryRefCountPtr& file) {
             std::u16string text;
             return file->GetAsset()->GetFileSizeText(text, kReadFileOnly) && !text.empty();
         }},
    };
    for (const auto& [what, read] : reads) {
        SCOPED_TRACE(what);
        DirEntryRefCountPtr file = File(std::string("slow ") + what + ".jpg", std::string(10, 'x'));
        bool otherReadEnded = false;
        // Runs on the reading thread, inside its status call. If the read never asked for the
        // status, the hook wouldn't run, the flag would stay false and the check below would fail.
        g_afterStatus = [&](const char*) {
            // The second reader needs a thread of its own: the record's lock lets its holder in
            // again, so a call from this thread would get through even with the item held.
            otherReadEnded = EndsInTime([file] {
                std::uint64_t size = 0;
                return file->GetFileSize(size, kReadRecordOnly);
            });
        };
        EXPECT_TRUE(read(file));
        // Clears a hook that wasn't used. It refers to locals of this round and must not outlive
        // them.
        g_afterStatus = nullptr;
        EXPECT_TRUE(otherReadEnded) << "the item was held while the disk was read";
    }
}

// Compares a refresh with what a listing reports at the same moment, for a plain file, a link, a
// link without a target, a dotted name and a file that can't be written.
TEST_F(AssetTest, ARefreshReadsAsTheListingDoesLinksFollowed)
{
    WriteFile(m_dir.path() / "target.jpg", std::string(40, 'x'));
    std::filesystem::create_symlink(m_dir.path() / "target.jpg", m_dir.path() / "link.jpg");
    // The target is never created, so this link covers the case in which following it leads
    // nowhere.
    std::filesystem::create_symlink(m_dir.path() / "gone.jpg", m_dir.path() / "dangling.jpg");
    WriteFile(m_dir.path() / ".dotted.jpg", "x");
    WriteFile(m_dir.path() / "plain.jpg", "xyz");
    std::filesystem::permissions(m_dir.path() / "plain.jpg", std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::remove);
    for (const char* name : {"target.jpg", "link.jpg", "dangling.jpg", ".dotted.jpg", "plain.jpg"}) {
        SCOPED_TRACE(name);
        // The entry is made while the target holds 40 bytes and the target then grows to 50, so
        // for target.jpg and link.jpg an answer of 40 would be the old, listed value.
        DirEntryRefCountPtr file = m_manager.Child(m_folder, orquil::text::Utf8ToUtf16(name));
        // The link's target grows after the item was listed: the refresh must read it again.
        WriteFile(m_dir.path() / "target.jpg", std::string(50, 'x'));
        WIN32_FIND_DATAW listed;
        // Read after the target has grown, so the expected values and the refresh below see the
        // same state of the disk.
        ASSERT_TRUE(GetListedFindData(file->GetPath(), listed));
        std::uint64_t size = 0;
        ASSERT_TRUE(file->GetFileSize(size, kReadFileOnly));
        EXPECT_EQ(size, listed.nFileSizeLow);
        EXPECT_EQ(file->IsHidden(), (listed.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN) != 0);
        EXPECT_EQ(file->IsReadOnly(), (listed.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0);
        // Back to 40 bytes, so that the next name is again listed before the growth. The last
        // round also leaves the 40 that the check after the loop expects.
        WriteFile(m_dir.path() / "target.jpg", std::string(40, 'x'));
    }
    std::uint64_t linkSize = 0;
    // The checks from here on use fixed values. The loop only shows that refresh and listing
    // agree, which they would also do if both were wrong in the same way.
    EXPECT_TRUE(m_manager.Child(m_folder, u"link.jpg")->GetFileSize(linkSize, kReadFileOnly));
    EXPECT_EQ(linkSize, 40u);
    EXPECT_TRUE(m_manager.Child(m_folder, u".dotted.jpg")->IsHidden());
    EXPECT_TRUE(m_manager.Child(m_folder, u"plain.jpg")->IsReadOnly());
}

TEST_F(AssetTest, AskingHiddenOrReadOnlyReadsTheDiskWithoutHoldingTheItem)
{
    WriteFile(m_dir.path() / "unread.jpg", "x");
    // Each field gets an asset of its own, since the first question reads the disk and could leave
    // the second with nothing to read.
    for (bool hidden : {true, false}) {
        SCOPED_TRACE(hidden ? "hidden" : "read-only");
        // Made from its path alone, the item has neither field yet: asking reads the disk.
        auto asset = std::make_shared<CAsset>(U16(m_dir.path() / "unread.jpg"), DirEntryRefCountPtr(),
                                              DirEntryRefCountPtr(), &m_manager, false, false);
        bool otherReadEnded = false;
        g_afterStatus = [&](const char*) {
            otherReadEnded = EndsInTime([asset] {
                std::uint64_t size = 0;
                return asset->GetFileSize(size, kReadRecordOnly);
            });
        };
        // The file is neither hidden nor read-only, so no is the right answer for both. The status
        // read made on the way to it is what sets off the hook.
        EXPECT_FALSE(hidden ? asset->IsHidden() : asset->IsReadOnly());
        g_afterStatus = nullptr;
        EXPECT_TRUE(otherReadEnded) << "the item was held while the disk was read";
    }
}

TEST_F(AssetTest, WhatTheProgramStoresWhileARefreshReadsTheDiskStands)
{
    DirEntryRefCountPtr file = File("set.jpg", std::string(10, 'x'));
    AssetPtr asset = file->GetAsset();
    // Fixes the starting state, so the yes further down can come only from the store made during
    // the refresh.
    ASSERT_FALSE(asset->IsReadOnly());
    // The refresh has read the disk when the user makes the file read-only and the program stores
    // the size it knows: the refresh, ending last, must not put its older fields back.
    bool storeEnded = false;
    g_afterStatus = [&](const char*) {
        storeEnded = EndsInTime([asset] {
            // The two stores differ on purpose. The read-only flag goes to the file first and so
            // is true on disk too, while the size of 40 goes into the record alone and contradicts
            // the 10 bytes on disk.
            return asset->SetReadOnly(true, kUpdateFileFirst) && asset->SetFileSize(40, kUpdateRecordOnly);
        });
    };
    std::uint64_t size = 0;
    EXPECT_TRUE(file->GetFileSize(size, kReadFileOnly));
    g_afterStatus = nullptr;
    EXPECT_TRUE(storeEnded);
    EXPECT_TRUE(asset->IsReadOnly());
    EXPECT_TRUE(file->GetFileSize(size, kReadRecordOnly));
    // The interrupted refresh had read 10. Finding 40 shows that it left the later store alone.
    EXPECT_EQ(size, 40u);
    // A refresh that starts after them reads the disk again.
    EXPECT_TRUE(file->GetFileSize(size, kReadFileOnly));
    // The stored 40 isn't protected for good: a refresh started afterwards brings back the 10
    // bytes on disk. The file is still read-only because that change was written to it.
    EXPECT_EQ(size, 10u);
    EXPECT_TRUE(asset->IsReadOnly());
}

// The second refresh runs from start to end inside the first one's status read, so the one that
// started earlier is the last to store.
TEST_F(AssetTest, OfTwoRefreshesAtOnceTheLaterStartedOneStands)
{
    DirEntryRefCountPtr file = File("grows.jpg", std::string(10, 'x'));
    // The first refresh has read the old size when the file grows and a second refresh reads and
    // stores it whole; the first, ending last, must not put its older fields back.
    bool secondEnded = false;
    // Fires for the first refresh only. It is already taken out when the second makes its own
    // status read, which therefore runs straight through.
    g_afterStatus = [&](const char*) {
        WriteFile(m_dir.path() / "grows.jpg", std::string(25, 'x'));
        secondEnded = EndsInTime([file] {
            std::uint64_t size = 0;
            return file->GetFileSize(size, kReadFileOnly) && size == 25;
        });
    };
    std::uint64_t size = 0;
    EXPECT_TRUE(file->GetFileSize(size, kReadFileOnly));
    g_afterStatus = nullptr;
    EXPECT_TRUE(secondEnded);
    // Looks at the record without reading the disk again, since a new read would give 25 whichever
    // refresh had won.
    EXPECT_TRUE(file->GetFileSize(size, kReadRecordOnly));
    EXPECT_EQ(size, 25u);
}

// The reverse order of storing: here the earlier refresh stores first, while the later one has
// read the disk but not yet stored. Together with the test before it, this shows that the order of
// starting decides, not the order of ending.
TEST_F(AssetTest, ALaterStartedRefreshStandsOverOneThatStoresWhileItReads)
{
    DirEntryRefCountPtr file = File("grows.jpg", std::string(10, 'x'));
    // Differs from the 10 bytes that were listed, so the three sizes 10, 12 and 25 tell the
    // listing, the first and the second refresh apart.
    WriteFile(m_dir.path() / "grows.jpg", std::string(12, 'x'));
    // The first refresh reads 12; the file grows and a second refresh starts and reads 25; the
    // first stores while the second still reads: the second's 25 must stand, not the first's 12.
    std::promise<void> secondRead, firstStored;
    // Lives outside the hook, because the destructor of a future from std::async waits for its
    // task. Inside the hook it would hold up the first refresh until the second had ended.
    std::future<bool> second;
    g_afterStatus = [&](const char*) {
        WriteFile(m_dir.path() / "grows.jpg", std::string(25, 'x'));
        // Put in place before the second thread starts, so that thread's status read finds it.
        // This is possible because the running hook has already been taken out of the global.
        g_afterStatus = [&](const char*) {
            secondRead.set_value();
            // Holds the second refresh between its read and its store. The limit lets it go on by
            // itself if the signal never comes.
            firstStored.get_future().wait_for(std::chrono::seconds(20));
        };
        // The launch policy is needed: a deferred task would start only when its result is asked
        // for, long after the first refresh had ended.
        second = std::async(std::launch::async, [file] {
            std::uint64_t size = 0;
            return file->GetFileSize(size, kReadFileOnly) && size == 25;
        });
        secondRead.get_future().wait_for(std::chrono::seconds(20));
    };
    std::uint64_t size = 0;
    EXPECT_TRUE(file->GetFileSize(size, kReadFileOnly));
    // The first refresh has returned, so whatever it stores is stored by now and the second may
    // finish.
    firstStored.set_value();
    ASSERT_EQ(second.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    g_afterStatus = nullptr;
    EXPECT_TRUE(second.get());
    EXPECT_TRUE(file->GetFileSize(size, kReadRecordOnly));
    EXPECT_EQ(size, 25u);
}

TEST_F(AssetTest, FindDataWithAZeroCreationTimeKeepsTheOldValue)
{
    WIN32_FIND_DATAW found;
    ASSERT_TRUE(GetFileFindData(File("a.jpg")->GetPath(), found));
    auto asset = std::make_shared<CAsset>(found, m_folder, DirEntryRefCountPtr(), &m_manager, false);
    // The value to be kept, taken before the second set of find data is read in.
    const FILETIME created = asset->GetRecord().FTCREATED;
    // An empty time means the file system gave none. The other changed field, the attributes,
    // shows that the find data as a whole is still read in.
    found.ftCreationTime = FILETIME{};
    found.dwFileAttributes = FILE_ATTRIBUTE_READONLY;
    asset->ReadFindData(found);
    const AssetRecord record = asset->GetRecord();
    EXPECT_EQ(record.FTCREATED, created);
    // The kept time still counts as loaded, so the missing value doesn't turn the field into one
    // to be fetched.
    EXPECT_TRUE(TestMask(record.loadedMask, kFieldFtCreated | kFieldIsReadOnly, true));
    EXPECT_EQ(record.ISREADONLY, kTriYes);
    // Attributes that lack the hidden bit give a definite no, not an unknown.
    EXPECT_EQ(record.ISHIDDEN, kTriNo);
}

// Feeds sets of three times to one asset and compares each record field with a conversion of that
// one time by itself.
TEST_F(AssetTest, FindDataTimesEachBecomeTheirOwnLocalTime)
{
    // Winter and summer instants, some of the three the same, one missing (its old value stays);
    // times within one second, and the last tick of winter beside the first of summer.
    const ScopedTimeZone zone("CET-1CEST,M3.5.0,M10.5.0/3");
    // Counts of 100-nanosecond ticks, so adding 10'000'000 moves a time on by one second.
    const std::uint64_t winter = 132544772000000000ull, summer = 132644808000000000ull, other = 131944772000000000ull;
    // 01:00 UTC on the day of the change. This tick is 03:00 local time, while the tick before it
    // is still a fraction short of 02:00.
    const std::uint64_t spring = 132613668000000000ull; // the clocks go forward
    // A zero stands for a missing time. In the fifth case the creation time is zero, so the summer
    // value from the fourth stays, and in the sixth the access time stays at the fifth's summer
    // value.
    const struct {
        std::uint64_t write, created, accessed;
    } cases[] = {
        {winter, winter, winter},
        {winter, summer, winter},
        {summer, summer, winter},
        {winter, summer, other},
        {summer, 0, summer},
        {other, winter, 0},
        {winter + 1, winter + 9'999'999, winter + 5'000'000},
        {spring - 1, spring, spring + 9'999'999},
        {spring, spring - 10'000'000, spring - 1},
    };
    WIN32_FIND_DATAW found;
    ASSERT_TRUE(GetFileFindData(File("a.jpg")->GetPath(), found));
    // One asset serves all the cases, because a missing time must leave what the case before it
    // put there.
    auto asset = std::make_shared<CAsset>(found, m_folder, DirEntryRefCountPtr(), &m_manager, false);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.write) + " " + std::to_string(c.created) + " " + std::to_string(c.accessed));
        const AssetRecord before = asset->GetRecord();
        const auto utc = [](std::uint64_t ticks) {
            // A FILETIME holds the count in two halves: the first cast keeps the low 32 bits, and
            // the shift brings the high ones down.
            return FILETIME{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
        };
        // The expected field value: the old one for a missing time, otherwise this time converted
        // without regard to the other two.
        const auto local = [&](std::uint64_t ticks, const FILETIME& old) {
            FILETIME in = utc(ticks), out{};
            if (ticks == 0)
                return old;
            EXPECT_TRUE(FileTimeToLocalFileTime(&in, &out));
            return out;
        };
        found.ftLastWriteTime = utc(c.write);
        found.ftCreationTime = utc(c.created);
        found.ftLastAccessTime = utc(c.accessed);
        asset->ReadFindData(found);
        const AssetRecord record = asset->GetRecord();
        EXPECT_EQ(record.FTMODIFIED, local(c.write, before.FTMODIFIED));
        EXPECT_EQ(record.FTCREATED, local(c.created, before.FTCREATED));
        EXPECT_EQ(record.FTACCESSED, local(c.accessed, before.FTACCESSED));
    }
}

TEST(AssetRecordTexts, CopiesHoldTheirOwnTextsAndReadAsStrings)
{
    AssetRecord record;
    EXPECT_TRUE(record.CAPTION.empty());
    EXPECT_EQ(record.CAPTION, u"");
    record.CAPTION = u"Harbour";
    record.LABEL = std::u16string(u"Red");
    AssetRecord copy = record;
    copy.CAPTION = u"Quay";
    // An empty text is assigned here over one that was copied, and must clear the copy without
    // touching the original.
    copy.LABEL = u"";
    EXPECT_EQ(record.CAPTION, u"Harbour");
    EXPECT_EQ(record.LABEL, u"Red");
    EXPECT_EQ(copy.CAPTION, u"Quay");
    EXPECT_TRUE(copy.LABEL.empty());
    copy = record;
    EXPECT_EQ(copy.LABEL, record.LABEL);
    // Another name for the same object, so the next line assigns the record to itself.
    const AssetRecord& same = copy;
    copy = same;
    EXPECT_EQ(copy.CAPTION, u"Harbour") << "a record assigned to itself keeps its texts";
    const std::u16string& text = record.CAPTION;
    EXPECT_EQ(text.size(), 7u);
    AssetRecord moved = std::move(copy);
    EXPECT_EQ(moved.CAPTION, u"Harbour");
    // Texts this long are kept in memory of their own, not inside the string object. A copy that
    // shared that memory would lose its notes when the original is cleared.
    const std::u16string notes = u"long enough to leave the short-string room of any string type";
    record.NOTES = notes;
    AssetRecord longCopy = record;
    record.NOTES.clear();
    EXPECT_EQ(longCopy.NOTES, notes);
    EXPECT_TRUE(record.NOTES.empty());
}

TEST_F(AssetTest, CaptionSetThroughTheAssetReadsBackAndClears)
{
    DirEntryRefCountPtr file = File("caption.jpg");
    std::shared_ptr<CAsset> asset = file->GetAsset();
    ASSERT_TRUE(asset->SetCaption(u"Evening on the sand", kUpdateRecordOnly, true));
    std::u16string caption;
    ASSERT_TRUE(asset->GetCaption(caption, kReadRecordOnly));
    EXPECT_EQ(caption, u"Evening on the sand");
    ASSERT_TRUE(asset->SetCaption(u"", kUpdateRecordOnly, true));
    // The read still succeeds after clearing: an empty caption is a known value, not a missing
    // one.
    ASSERT_TRUE(asset->GetCaption(caption, kReadRecordOnly));
    EXPECT_TRUE(caption.empty());
    EXPECT_TRUE(asset->GetRecord().CAPTION.empty());
}

TEST_F(AssetTest, MergeTakesOnlyFieldsThisRecordLacks)
{
    DirEntryRefCountPtr file = File("merge.jpg");
    AssetRecord* own = file->LockAssetRecord();
    own->CAPTION = u"mine";
    // Marks the caption as this record's own, which is what makes the merge keep it. The text by
    // itself doesn't say that the field is held.
    own->MarkChanged(kFieldCaption);
    file->UnlockAssetRecord();
    AssetRecord other;
    other.ASSET_ID = 77;
    other.CAPTION = u"theirs";
    other.RATING = 4;
    other.NAME = u"other.jpg";
    // The marks tell the merge what the other record has to offer. The id isn't among them and is
    // taken over all the same.
    other.MarkLoaded(kFieldCaption | kFieldRating | kFieldName);
    file->MergeRecord(other);
    const AssetRecord merged = file->GetAsset()->GetRecord();
    EXPECT_EQ(merged.CAPTION, u"mine");
    EXPECT_EQ(merged.RATING, 4);
    // The entry already has its name from the listing, so the other record's name must not rename
    // it.
    EXPECT_EQ(merged.NAME, u"merge.jpg");
    EXPECT_EQ(merged.ASSET_ID, 77);
    EXPECT_FALSE(TestMask(merged.changedMask, kFieldRating, false)) << "merged fields are only loaded";
}

TEST_F(AssetTest, MergeTakesFieldValuesThisRecordLacksWithTheirFlags)
{
    DirEntryRefCountPtr file = File("values.jpg");
    AssetRecord* own = file->LockAssetRecord();
    // Two values on this side: 901 has status 1 and content and must survive, while 902 is present
    // but with status 0 and counts as lacking a value.
    AssetFieldValue& kept = own->fieldValues.Ensure().Add(901, kFieldTypeString);
    kept.content = std::u16string(u"mine");
    kept.status = 1;
    AssetFieldValue& empty = own->fieldValues.Get()->Add(902, kFieldTypeString);
    empty.status = 0;
    file->UnlockAssetRecord();
    AssetRecord other;
    AssetFieldValueMap& theirs = other.fieldValues.Ensure();
    // 901 meets a held value, 902 an empty one, and 903 and 904 are unknown to this record. The
    // changed flag varies so that its transfer can be seen.
    const struct {
        std::int64_t id;
        std::int32_t type;
        AssetFieldValue::Content content;
        std::uint16_t status;
        bool changed;
    } given[] = {
        {901, kFieldTypeString, std::u16string(u"theirs"), 1, true},
        {902, kFieldTypeString, std::u16string(u"filled"), 1, true},
        {903, kFieldTypeInteger, std::int64_t{5}, 1, false},
        {904, kFieldTypeBinaryMemo, std::vector<std::uint8_t>{1, 2}, 1, true},
    };
    for (const auto& g : given) {
        AssetFieldValue& value = theirs.Add(g.id, g.type);
        value.content = g.content;
        value.status = g.status;
        value.changed = g.changed;
    }
    // Loaded masks that agree still bring the values over.
    other.loadedMask = file->GetAsset()->GetRecord().loadedMask;
    file->MergeRecord(other);
    const AssetRecord merged = file->GetAsset()->GetRecord();
    AssetFieldValueMap* values = merged.fieldValues.Get();
    ASSERT_NE(values, nullptr);
    EXPECT_EQ(std::get<std::u16string>(values->Find(901)->content), u"mine") << "a held value stays";
    ASSERT_NE(values->Find(902), nullptr);
    EXPECT_EQ(std::get<std::u16string>(values->Find(902)->content), u"filled") << "a value without one is filled";
    EXPECT_EQ(values->Find(902)->status, 1);
    // The flag comes with the value: the other record had 902 marked as changed and 903 not.
    EXPECT_TRUE(values->Find(902)->changed);
    ASSERT_NE(values->Find(903), nullptr);
    EXPECT_EQ(std::get<std::int64_t>(values->Find(903)->content), 5);
    EXPECT_FALSE(values->Find(903)->changed);
    EXPECT_EQ(values->Find(904), nullptr) << "binary values are not taken over";
}

TEST_F(AssetTest, ResetCatalogIdentityWritesEverythingButThePath)
{
    DirEntryRefCountPtr file = File("reset.jpg");
    AssetPtr asset = file->GetAsset();
    // The asset needs a real id first, as otherwise the 0 checked after the reset would prove
    // nothing.
    ASSERT_GT(asset->GetAssetID(2), 0);
    AssetRecord* own = file->LockAssetRecord();
    AssetFieldValue& exif = own->fieldValues.Ensure().Add(905, kFieldTypeString);
    exif.content = std::u16string(u"Maker");
    exif.status = 1;
    // Starts as unchanged, so the flag found at the end must have been set by the reset.
    exif.changed = false;
    file->UnlockAssetRecord();
    asset->ResetCatalogIdentity();
    const AssetRecord record = asset->GetRecord();
    EXPECT_EQ(record.ASSET_ID, 0);
    // None of these was edited in this test. Marking them changed is what gets them written again
    // for an asset without a row.
    EXPECT_TRUE(TestMask(record.changedMask, kFieldCaption | kFieldRating | kFieldName | kFieldFolderId, true));
    EXPECT_FALSE(TestMask(record.changedMask, kFieldPath | kFieldHasCategories | kFieldHasKeywords, false));
    // The rebuilt row gets the extended values again.
    ASSERT_NE(record.fieldValues.Get(), nullptr);
    EXPECT_TRUE(record.fieldValues.Get()->Find(905)->changed);
}

TEST_F(AssetTest, OnlyFilesThatCanBeWrittenLaterWaitToBeEmbedded)
{
    WriteFile(m_dir.path() / "disc" / "a.jpg", "x");
    WriteFile(m_dir.path() / "b.jpg", "x");
    // The drive type is a setting of the fake and counts at the moment a folder object is made, so
    // it is switched on for this one folder and off again below.
    m_manager.folderDriveType = 5;
    const DirEntryRefCountPtr disc = m_manager.Folder(U16(m_dir.path() / "disc"));
    // More than a check: asking for the type makes the folder object while the setting is 5. Left
    // until later, it would be made with 0.
    ASSERT_EQ(disc->GetDriveType(), 5); // its folder object is made now, on the optical drive
    m_manager.folderDriveType = 0;
    WIN32_FIND_DATAW found;
    ASSERT_TRUE(GetFileFindData(U16(m_dir.path() / "b.jpg"), found));
    const struct {
        const char* what;
        AssetPtr asset;
        TriState pending;
    } cases[] = {
        {"in a folder", File("b.jpg")->GetAsset(), kTriYes},
        {"on an optical drive", m_manager.Child(disc, u"a.jpg")->GetAsset(), kTriUnknown},
        {"without a folder",
         std::make_shared<CAsset>(found, DirEntryRefCountPtr(), DirEntryRefCountPtr(), &m_manager, false), kTriUnknown},
    };
    for (const auto& c : cases) {
        c.asset->FlagEmbedPending();
        // Where the file can't be written later the field stays unknown. It isn't set to no.
        EXPECT_EQ(c.asset->GetRecord().ZELDBUPOFF, c.pending) << c.what;
    }
}

TEST_F(AssetTest, SyncAddsMissingItemsButNeverShortcuts)
{
    DirEntryRefCountPtr photo = File("sync.jpg");
    DirEntryRefCountPtr shortcut = File("sync.lnk");
    shortcut->GetAsset()->SyncWithCatalog(true);
    EXPECT_EQ(shortcut->GetAssetID(0), 0);
    // Checked before the photo is synced, so the count of 0 speaks for the shortcut alone.
    EXPECT_EQ(m_manager.catalog.updateCalls, 0);
    photo->GetAsset()->SyncWithCatalog(true);
    // Mode 0 looks nothing up, so an id here must have been left in the record by the sync.
    const std::int64_t id = photo->GetAssetID(0);
    ASSERT_GT(id, 0);
    ASSERT_NE(m_manager.catalog.Row(id), nullptr);
    EXPECT_EQ(m_manager.catalog.Row(id)->IMAGE_TYPE, kJpegTypeId);
    // Once catalogued, a sync only stores the record again.
    const int finds = m_manager.catalog.findCalls;
    photo->GetAsset()->SyncWithCatalog(true);
    EXPECT_EQ(m_manager.catalog.findCalls, finds);
}

TEST_F(AssetTest, AnUnlistedFormatKeepsThePreviousImageType)
{
    WriteFile(m_dir.path() / "moving.gif", "x");
    AssetRecord record;
    record.NAME = u"moving.gif";
    record.PATH = U16(m_dir.path() / "moving.gif");
    // Deliberately at odds with the .gif name, so that a type kept from before can be told from
    // one derived anew.
    record.IMAGE_TYPE = kPngTypeId;
    record.MarkLoaded(kFieldName | kFieldPath | kFieldImageType);
    auto asset = std::make_shared<CAsset>(record, m_folder, DirEntryRefCountPtr(), &m_manager, false);
    DirEntryRefCountPtr entry = MakeDirEntry(asset, m_folder, &m_manager);
    // Clears the marks left from making the asset, so the changed image type found below can come
    // only from the load.
    asset->LockRecord()->changedMask = 0;
    asset->UnlockRecord();
    ImageTypeItem item;
    EXPECT_TRUE(asset->LoadImageType(kReadFileOnly, &item));
    EXPECT_EQ(item.id, kPngTypeId);
    const AssetRecord after = asset->GetRecord();
    EXPECT_EQ(after.IMAGE_TYPE, kPngTypeId);
    // The type is marked changed although its value is the same as before.
    EXPECT_TRUE(TestMask(after.changedMask, kFieldImageType, true));
}

TEST_F(AssetTest, HiddenReadsTheDiskFirstAndTheCatalogueForAVanishedFile)
{
    AssetRecord row;
    row.NAME = u"gone.jpg";
    row.ISHIDDEN = kTriYes;
    m_manager.catalog.AddRow(FolderId(), row);
    // An asset made from a catalogue record that has not loaded ISHIDDEN.
    AssetRecord partial;
    partial.NAME = u"gone.jpg";
    partial.PATH = U16(m_dir.path() / "gone.jpg");
    // The hidden field is left out of the loaded marks, so the asset has to look for the answer
    // instead of trusting the record's default.
    partial.MarkLoaded(kFieldName | kFieldPath);
    auto asset = std::make_shared<CAsset>(partial, m_folder, DirEntryRefCountPtr(), &m_manager, false);
    DirEntryRefCountPtr entry = MakeDirEntry(asset, m_folder, &m_manager);
    const int infoCalls = m_manager.catalog.infoCalls;
    EXPECT_TRUE(entry->IsHidden());
    // A yes alone could have other causes. The rising count shows that the catalogue was asked.
    EXPECT_GT(m_manager.catalog.infoCalls, infoCalls);

    // The row still says hidden from above, while the file on disk has no leading dot. The two
    // sources disagree, and the answer shows which one was used.
    row.NAME = u"here.jpg";
    m_manager.catalog.AddRow(FolderId(), row);
    WriteFile(m_dir.path() / "here.jpg", "x");
    partial.NAME = u"here.jpg";
    partial.PATH = U16(m_dir.path() / "here.jpg");
    auto present = std::make_shared<CAsset>(partial, m_folder, DirEntryRefCountPtr(), &m_manager, false);
    DirEntryRefCountPtr presentEntry = MakeDirEntry(present, m_folder, &m_manager);
    EXPECT_FALSE(presentEntry->IsHidden()) << "an existing file answers from the disk";
}

} // namespace
} // namespace orquil::test

namespace orquil::test {
namespace {

// The record's lock is taken again by its holder, and kept from every other thread until the
// holder has let go of it as many times as it took it.
TEST(RecordLockTest, HolderTakesItAgainAndOthersWaitForTheLastLetGo)
{
    // Shared, so that a thread left stuck by a fault still finds it.
    const auto lock = std::make_shared<RecordLock>();
    // The holds add up to three with the try_lock and the second lock, and two unlocks leave one.
    // Another thread must still be refused then and get in only after the last unlock.
    lock->lock();
    EXPECT_TRUE(lock->try_lock());
    lock->lock();
    lock->unlock();
    lock->unlock();
    // Tried from another thread, since this one holds the lock and would be let in again.
    EXPECT_TRUE(EndsInTime([lock] { return !lock->try_lock(); }));
    lock->unlock();
    EXPECT_TRUE(EndsInTime([lock] {
        const bool taken = lock->try_lock();
        if (taken)
            lock->unlock();
        return taken;
    }));
}

// Threads that find it held sleep until it is let go: none is lost, none gets in beside another.
TEST(RecordLockTest, ThreadsThatWaitEachGetItAlone)
{
    // The counters are plain variables guarded by the lock alone. If two threads got in together,
    // updates could be lost and the final count would fall short.
    struct Shared {
        RecordLock lock;
        long long count = 0;
        int inside = 0;
        bool together = false;
    };
    const auto shared = std::make_shared<Shared>();
    constexpr int kThreads = 4;
    constexpr int kRounds = 20000;
    EXPECT_TRUE(EndsInTime([shared] {
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([shared] {
                for (int i = 0; i < kRounds; ++i) {
                    // Taken twice in every round: the inner guard goes first, and its release must
                    // not yet let another thread in.
                    std::lock_guard outer(shared->lock);
                    std::lock_guard inner(shared->lock);
                    // More than 1 means that another thread is inside as well. The |= keeps one
                    // such finding to the end, however many good rounds follow.
                    shared->together |= ++shared->inside != 1;
                    ++shared->count;
                    // Done while both guards still hold the lock, so the next thread to enter
                    // counts from 0 again.
                    --shared->inside;
                }
            });
        for (std::thread& thread : threads)
            thread.join();
        return true;
    }));
    EXPECT_FALSE(shared->together);
    // 4 threads with 20000 rounds give 80000. A lower count would mean lost updates.
    EXPECT_EQ(shared->count, static_cast<long long>(kThreads) * kRounds);
}

} // namespace
} // namespace orquil::test
