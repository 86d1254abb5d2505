// Reading discs into an index (the three readers' scans, item paths and byte sources) and turning
// discs and saved indexes into Vaultrines: naming, folder choice, the disc's own catalogue, cancel,
// updates with vanished files and deselected folders. Discs are folders laid out as a disc would
// be; files open as images by a probe of the test's, so no decoder is needed.

#include "FakeFolderServices.h"
#include "filemodel/folders/DiscItems.h"
#include "filemodel/folders/DiscReaders.h"
#include "filemodel/folders/FolderIcons.h"
#include "filemodel/folders/VaultrineDiscCataloguing.h"
#include "imageio/Image.h"
#include "platform/base/Text.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/window/PromptService.h"
#include "tests/filemodel/DiscIndexTestSupport.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <map>

namespace orquil::test::disccataloguing {
namespace {

namespace fs = std::filesystem;

// The first letter sits in the lowest byte: 0x4A is J, 0x50 is P, 0x45 is E and 0x47 is G.
constexpr std::uint32_t kJpegCode = 0x4745504A; // "JPEG"

/// Files whose text begins with "IMG" are 640 x 480 images; others are no images.
std::optional<DiscImageInfo> ProbeByContent(const std::u16string& path)
{
    std::ifstream in(orquil::text::Utf16ToUtf8(path), std::ios::binary);
    std::string head(3, '\0');
    // A file shorter than three bytes makes the read fail and counts as no image, just like one
    // with other text.
    if (!in.read(head.data(), 3) || head != "IMG")
        return std::nullopt;
    DiscImageInfo info;
    info.formatCode = kJpegCode;
    info.width = 640;
    info.height = 480;
    info.bitsPerPixel = 24;
    info.pages = 1;
    return info;
}

// Installs the test's two image hooks for as long as it lives. The name test picks candidates by
// extension and the probe then decides by content, so a file needs both to be catalogued. The
// hooks are set through free functions and would stay in force for later tests if the destructor
// did not clear them.
struct ProbeScope {
    ProbeScope()
    {
        SetDiscImageProbe(ProbeByContent);
        // Lower-casing lets 0001.JPG pass as well as 0002.jpg; the length check refuses a bare
        // ".jpg" and keeps the subtraction from wrapping around for shorter names.
        SetDiscImageNameTest([](const std::u16string& name) {
            const std::u16string lower = orquil::text::ToLower(name);
            return lower.size() > 4 && lower.compare(lower.size() - 4, 4, u".jpg") == 0;
        });
    }
    ~ProbeScope()
    {
        SetDiscImageProbe({});
        SetDiscImageNameTest({});
    }
};

// Stands in for the Photo CD library. As its methods are used here, 0 means success and other
// values failure; the length of orientations is also the number of images on the disc.
class ScriptedToolkit final : public IPhotoCDToolkit {
public:
    int ReadDiscInfo(const std::string& infoPath, std::u16string& id, std::int64_t& created,
                     std::int32_t& images) override
    {
        if (!fs::exists(infoPath))
            return 1;
        id = u"PCD-0042";
        created = 1000000000;
        images = static_cast<std::int32_t>(orientations.size());
        return 0;
    }
    int GetImageOrientation(const std::string&, int number, int& orientation) override
    {
        // Image numbers count from 1, so number 1 reads orientations[0]. The range is tested
        // before the element is touched, and a negative element lets a test script a failure for
        // just that image.
        if (number < 1 || static_cast<std::size_t>(number) > orientations.size() || orientations[number - 1] < 0)
            return 1;
        orientation = orientations[static_cast<std::size_t>(number - 1)];
        return 0;
    }
    std::vector<int> orientations;
};

// Describes the test folder as a mounted volume that is either optical or removable, never both.
// The default serial 0x00AB12CD is what the cataloguing tests expect to see again as the disc id
// 00AB-12CD.
VolumeInfo DiscVolume(const fs::path& root, bool optical, std::uint32_t serial = 0x00AB12CD,
                      std::u16string label = u"HOLIDAY")
{
    VolumeInfo volume;
    volume.root = U16(root);
    volume.optical = optical;
    volume.removable = !optical;
    volume.hasSerial = true;
    volume.serial = serial;
    volume.label = std::move(label);
    return volume;
}

// Progress callback for Scan: object is the caller's int counter, and the returned 1 lets the scan
// go on.
int CountSteps(void* object, int, int)
{
    ++*static_cast<int*>(object);
    return 1;
}

// Answers 1 on the first call and 0 from the second on, which asks the scan to stop. The counter
// must start at 0.
int StopAtSecond(void* object, int, int)
{
    return ++*static_cast<int*>(object) < 2 ? 1 : 0;
}

// The folder is declared before the hooks, so the hooks are cleared first and the folder is
// removed after them.
class DiscScanTest : public ::testing::Test {
protected:
    ScopedTempDir m_disc;
    ProbeScope m_probe;
};

// The four files cover the ways through both filters: two are images, 0003.jpg passes by name but
// fails the probe, and notes.txt has image content but the wrong extension. Two items are
// therefore expected from three progress calls.
TEST_F(DiscScanTest, APictureCDAddsOnlyItsNewReadableImages)
{
    WriteFile(m_disc.path() / "Info.cd", "Disc = Kodak Picture CD\r\nDate = 2003-07-14 09:30:05\r\n");
    fs::create_directory(m_disc.path() / "Pictures");
    WriteFile(m_disc.path() / "Pictures" / "0001.JPG", "IMG one");
    WriteFile(m_disc.path() / "Pictures" / "0002.jpg", "IMG two");
    WriteFile(m_disc.path() / "Pictures" / "0003.jpg", "not an image");
    WriteFile(m_disc.path() / "Pictures" / "notes.txt", "IMG but no jpg");
    VolumeScope volumes(std::make_shared<FixedVolumes>(std::vector<VolumeInfo>{DiscVolume(m_disc.path(), true)}));
    std::unique_ptr<DiscReader> reader = CreateDiscReader(U16(m_disc.path()));
    ASSERT_NE(reader, nullptr);
    ASSERT_EQ(reader->GetDiscKind(), kDiscPictureCD);
    CDiscIndex index;
    int steps = 0;
    EXPECT_EQ(reader->Scan(index, CountSteps, &steps), 2);
    ASSERT_EQ(index.Items().size(), 2u);
    EXPECT_EQ(index.Items()[0].texts[0], u"Pictures/0001.JPG");
    // Item numbers start at 1 on a Picture CD; the Photo CD test below expects them to start at 0.
    EXPECT_EQ(index.Items()[0].ItemNumber(), 1);
    EXPECT_EQ(index.Items()[1].ItemNumber(), 2);
    EXPECT_EQ(index.Items()[1].Width(), 640);
    // Seven bytes is the length of "IMG two", so the size comes from the file itself and not from
    // the probe, which reports none.
    EXPECT_EQ(index.Items()[1].FileSize(), 7u);
    EXPECT_EQ(index.Items()[1].FormatCode(), kJpegCode);
    EXPECT_EQ(index.Header().ItemCount(), 2u);
    EXPECT_EQ(steps, 3); // one call per .jpg, readable or not

    // A second scan finds nothing new; a new image is the only one added.
    EXPECT_EQ(reader->Scan(index, nullptr, nullptr), 0);
    WriteFile(m_disc.path() / "Pictures" / "0004.jpg", "IMG four");
    // The callback may be null. The returned value counts what this scan added, 1, while the index
    // grows to 3.
    EXPECT_EQ(reader->Scan(index, nullptr, nullptr), 1);
    EXPECT_EQ(index.Items().size(), 3u);
    EXPECT_EQ(index.Header().ItemCount(), 3u);

    // Two new images guarantee the second progress call, at which the callback answers 0. A
    // stopped scan returns -1, not the number of items added up to then.
    int calls = 0;
    WriteFile(m_disc.path() / "Pictures" / "0005.jpg", "IMG five");
    WriteFile(m_disc.path() / "Pictures" / "0006.jpg", "IMG six");
    EXPECT_EQ(reader->Scan(index, StopAtSecond, &calls), -1);
}

// With neither an Info.cd nor a PHOTO_CD folder the disc is read as a generic one. The folder list
// has to be collected into the index and marked before Scan, since the marks decide what is read:
// c.jpg is an image too, but its folder Other is not selected.
TEST_F(DiscScanTest, AGenericDiscScansOnlyTheSelectedFolders)
{
    fs::create_directories(m_disc.path() / "DCIM" / "100");
    fs::create_directories(m_disc.path() / "Other");
    WriteFile(m_disc.path() / "DCIM" / "100" / "a.jpg", "IMG a");
    WriteFile(m_disc.path() / "DCIM" / "100" / "b.jpg", "IMG b");
    WriteFile(m_disc.path() / "Other" / "c.jpg", "IMG c");
    VolumeScope volumes(std::make_shared<FixedVolumes>(std::vector<VolumeInfo>{DiscVolume(m_disc.path(), true)}));
    std::unique_ptr<DiscReader> reader = CreateDiscReader(U16(m_disc.path()));
    ASSERT_NE(reader, nullptr);
    ASSERT_EQ(reader->GetDiscKind(), kDiscGeneric);
    CDiscIndex index;
    std::u16string label;
    ASSERT_TRUE(reader->ReadDiscInfo(index.MutableHeader(), label));
    EXPECT_EQ(label, u"HOLIDAY");
    std::vector<ImageFolder>& folders = index.MutableFolders();
    ASSERT_TRUE(CollectVaultrineDiscFolders(U16(m_disc.path()), folders));
    for (ImageFolder& folder : folders)
        folder.selected = folder.name == u"100" ? 1 : 0;
    EXPECT_EQ(reader->Scan(index, nullptr, nullptr), 2);
    ASSERT_EQ(index.Items().size(), 2u);
    // A generic disc's item stores the full path, unlike the Picture CD's item, which stores one
    // relative to the disc.
    EXPECT_EQ(index.Items()[0].texts[0], U16(m_disc.path() / "DCIM" / "100" / "a.jpg"));
    EXPECT_NE(index.Items()[0].Flags() & 2u, 0u);

    // Its items resolve below this reader's mount point.
    auto item = CreateDiscItem(index, 1, reader.get());
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->GetPath(), U16(m_disc.path() / "DCIM" / "100" / "b.jpg"));
    // Item positions count from 0, so with two items position 2 is just past the end and gives
    // null instead of an item.
    EXPECT_EQ(CreateDiscItem(index, 2, reader.get()), nullptr);
}

// The scan takes the number of images and their orientation from the toolkit, not from a directory
// listing: only IMG0002.PCD exists on the disc, yet three items come out. Orientation 1 gives 3072
// x 2048; 5 and 7 swap the sides to 2048 x 3072.
TEST_F(DiscScanTest, APhotoCDDescribesItsImagesByOrientation)
{
    ScriptedToolkit toolkit;
    toolkit.orientations = {1, 5, 7};
    IPhotoCDToolkit* previous = SetPhotoCDToolkit(&toolkit);
    fs::create_directories(m_disc.path() / "PHOTO_CD" / "IMAGES");
    WriteFile(m_disc.path() / "PHOTO_CD" / "INFO.PCD", "i");
    WriteFile(m_disc.path() / "PHOTO_CD" / "IMAGES" / "IMG0002.PCD", "12345");
    VolumeScope volumes(std::make_shared<FixedVolumes>(std::vector<VolumeInfo>{DiscVolume(m_disc.path(), true)}));
    std::unique_ptr<DiscReader> reader = CreateDiscReader(U16(m_disc.path()));
    ASSERT_NE(reader, nullptr);
    ASSERT_EQ(reader->GetDiscKind(), kDiscPhotoCD);
    CDiscIndex index;
    int steps = 0;
    EXPECT_EQ(reader->Scan(index, CountSteps, &steps), 3);
    ASSERT_EQ(index.Items().size(), 3u);
    EXPECT_EQ(steps, 3);
    const struct {
        std::size_t item;
        std::u16string path;
        int width, height;
    } expected[] = {{0, u"PHOTO_CD/IMAGES/IMG0001.PCD", 3072, 2048},
                    {1, u"PHOTO_CD/IMAGES/IMG0002.PCD", 2048, 3072},
                    {2, u"PHOTO_CD/IMAGES/IMG0003.PCD", 2048, 3072}};
    for (const auto& e : expected) {
        const PictItem& item = index.Items()[e.item];
        EXPECT_EQ(item.texts[0], e.path);
        EXPECT_EQ(item.Width(), e.width);
        EXPECT_EQ(item.Height(), e.height);
        EXPECT_EQ(item.FormatCode(), kPhotoCDFormatCode);
        // The item number equals the position in the index and is one less than the number in the
        // file name: item 0 is IMG0001.PCD.
        EXPECT_EQ(item.ItemNumber(), static_cast<std::int32_t>(e.item));
    }
    // The one image file that exists holds "12345", and its length ends up in the item.
    EXPECT_EQ(index.Items()[1].FileSize(), 5u);
    EXPECT_EQ(reader->Scan(index, nullptr, nullptr), 0); // all there already

    // An image the overview cannot select ends the scan.
    toolkit.orientations = {1, -1};
    std::unique_ptr<DiscReader> second = CreateDiscReader(U16(m_disc.path()));
    CDiscIndex other;
    EXPECT_EQ(second->Scan(other, nullptr, nullptr), -1);
    SetPhotoCDToolkit(previous);
}

TEST(DiscItemPaths, AnItemResolvesBelowItsOwnReaderAndNeverClimbsOut)
{
    ScopedTempDir disc;
    ProbeScope probe;
    VolumeScope volumes(std::make_shared<FixedVolumes>(std::vector<VolumeInfo>{DiscVolume(disc.path(), true)}));
    std::unique_ptr<DiscReader> reader = CreateDiscReader(U16(disc.path()));
    ASSERT_NE(reader, nullptr);
    // A stored drive letter is dropped and the rest is placed below the reader's own root, with
    // backslashes turned into separators. DCIM/../../x.jpg goes one level down and two up, so it
    // would end above the root; such paths give an empty string.
    const struct {
        std::u16string stored;
        std::u16string expected;
    } cases[] = {
        {u"E:\\DCIM\\a.jpg", U16(disc.path() / "DCIM" / "a.jpg")},
        {u"Pictures\\b.jpg", U16(disc.path() / "Pictures" / "b.jpg")},
        {u"..\\..\\etc\\passwd", u""},
        {u"DCIM/../../x.jpg", u""},
    };
    for (const auto& c : cases) {
        PictItem pict = PictItem::Make(c.stored, 0);
        DiscIndexHeader header;
        PhotoItem item(&pict, reader.get(), &header);
        EXPECT_EQ(item.GetPath(), c.expected) << orquil::text::Utf16ToUtf8(c.stored);
    }
}

TEST(DiscImageSources, AMappedItemAndAStreamGiveTheFileBytes)
{
    ScopedTempDir disc;
    WriteFile(disc.path() / "a.bin", "0123456789");
    VolumeScope volumes(std::make_shared<FixedVolumes>(std::vector<VolumeInfo>{DiscVolume(disc.path(), true)}));
    std::unique_ptr<DiscReader> reader = CreateDiscReader(U16(disc.path()));
    ASSERT_NE(reader, nullptr);
    PictItem pict = PictItem::Make(u"a.bin", 0);
    DiscIndexHeader header;
    PhotoItem item(&pict, reader.get(), &header);
    {
        PhotoImageSource source(&item);
        ASSERT_TRUE(source.Open());
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(source.GetData()), source.GetTotalSize()), "0123456789");
        // Starts at 1 so that the 0 checked below proves that GetName wrote to it.
        BOOL notAFile = 1;
        EXPECT_EQ(std::u16string(source.GetName(&notAFile)), U16(disc.path() / "a.bin"));
        EXPECT_EQ(notAFile, 0);
        source.Close();
        // Close gives the mapping up, so pointers taken from GetData before it must not be used
        // afterwards.
        EXPECT_EQ(source.GetData(), nullptr);
    }
    {
        // The last two arguments are offset and length: from 0123456789, three bytes starting at
        // offset 4 are "456". GetTotalSize then reports the window's 3 bytes, not the file's 10.
        PhotoImageSource window(&item, nullptr, 4, 3);
        ASSERT_TRUE(window.Open());
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(window.GetData()), window.GetTotalSize()), "456");
    }
    PictItem missing = PictItem::Make(u"none.bin", 0);
    PhotoItem absent(&missing, reader.get(), &header);
    PhotoImageSource nothing(&absent);
    // Constructing a source on a missing file is allowed; the failure shows at Open.
    EXPECT_FALSE(nothing.Open());

    // The stream is read front to back, only as far as asked, each byte once.
    const std::string bytes = "abcdefghij";
    std::size_t at = 0;
    // Records the size of each request, so the test sees how the stream was read and not merely
    // what came out.
    std::vector<std::size_t> asked;
    StreamImageSource stream(
        [&](std::uint8_t* into, std::size_t count) {
            asked.push_back(count);
            const std::size_t n = std::min(count, bytes.size() - at);
            std::memcpy(into, bytes.data() + at, n);
            at += n;
            return n;
        },
        bytes.size());
    ASSERT_TRUE(stream.Open());
    EXPECT_TRUE(stream.EnsureAvailable(4));
    EXPECT_EQ(stream.GetAvailableSize(), 4u);
    EXPECT_TRUE(stream.EnsureAvailable(2));
    // Traced: the first call fetches 4 bytes, the request for 2 is met by those already held, and
    // 100 is cut to the stream's 10, which leaves 6 to fetch. Hence the two requests 4 and 6
    // checked below.
    EXPECT_TRUE(stream.EnsureAvailable(100)); // limited to the stream's size
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(stream.GetData()), 10), bytes);
    EXPECT_EQ(asked, (std::vector<std::size_t>{4, 6}));
    // This stream promises 8 bytes but delivers none. Open does not notice, as it needs no data;
    // EnsureAvailable reports the shortfall.
    StreamImageSource empty([](std::uint8_t*, std::size_t) { return std::size_t{0}; }, 8);
    ASSERT_TRUE(empty.Open());
    EXPECT_FALSE(empty.EnsureAvailable(1));
}

// Cataloguing.

class FakeCatalog final : public IVaultrineCatalog {
public:
    bool GetVaultrineRoots(std::vector<VaultrineRoot>& out) override
    {
        out = roots;
        return true;
    }
    // An unknown folder is no failure: the call returns true and sets the id to 0, so callers have
    // to test the id.
    bool GetFolderID(std::int64_t rootId, const std::u16string& location, std::int64_t& folderId) override
    {
        const auto it = folders.find({rootId, location});
        folderId = it == folders.end() ? 0 : it->second;
        return true;
    }
    // Goes through the folders of all roots and keeps those whose parent location has the wanted
    // id within the same root. For the id of /DCIM, the entry /DCIM/100 yields the name 100. The
    // location "/" has no parent and is not listed.
    bool GetChildFolders(std::int64_t folderId, std::vector<std::u16string>& names) override
    {
        names.clear();
        for (const auto& [key, id] : folders) {
            const auto parent = ParentOf(key.second);
            if (parent && folders.count({key.first, *parent}) && folders.at({key.first, *parent}) == folderId)
                names.push_back(key.second.substr(key.second.find_last_of(u'/') + 1));
        }
        return true;
    }
    bool GetFolderAssets(std::int64_t folderId, std::vector<VaultrineAsset>& out) override
    {
        out.clear();
        for (const auto& [id, name] : assets)
            if (id == folderId)
                out.push_back({name, 0, 0});
        return true;
    }
    // Takes the root away and notes its id, which lets a test tell a root that was added and
    // withdrawn from one that was never added. Folder records of the root stay in the map.
    bool DeleteFolderRoot(std::int64_t rootId) override
    {
        std::erase_if(roots, [&](const VaultrineRoot& r) { return r.rootId == rootId; });
        deleted.push_back(rootId);
        return true;
    }
    // Changes disc id and label in place; the root keeps its id and name, so folders recorded
    // under it still belong to it.
    bool RebindVaultrineDisc(std::int64_t rootId, const std::u16string& discId, const std::u16string& label) override
    {
        for (VaultrineRoot& root : roots)
            if (root.rootId == rootId) {
                root.discId = discId;
                root.label = label;
                return true;
            }
        return false;
    }
    bool AddVaultrineRoot(VaultrineRoot& root) override
    {
        // The id is written to the caller's root before the copy is stored, so both carry the same
        // one.
        root.rootId = ++m_lastId;
        roots.push_back(root);
        return true;
    }
    // Creates missing ancestors first, as GetChildFolders finds a folder only through a recorded
    // parent. On a catalogue whose last id is 101, /DCIM/100 gives "/" 102, /DCIM 103 and
    // /DCIM/100 104.
    bool EnsureFolderID(std::int64_t rootId, const std::u16string& location, std::int64_t& folderId) override
    {
        if (const auto parent = ParentOf(location)) {
            std::int64_t ignored = 0;
            EnsureFolderID(rootId, *parent, ignored);
        }
        // The placeholder 0 is replaced only for a new entry, so asking again for a known location
        // returns its old id.
        auto [it, added] = folders.try_emplace({rootId, location}, 0);
        if (added)
            it->second = ++m_lastId;
        folderId = it->second;
        return true;
    }
    bool GetFolderAttributes(std::int64_t folderId, std::int32_t& attributes) override
    {
        // The count is checked first because operator[] would insert an entry for a folder that
        // has no attributes yet; such a folder reads as 0.
        attributes = attrs.count(folderId) ? attrs[folderId] : 0;
        return true;
    }
    bool SetFolderAttributes(std::int64_t folderId, std::int32_t attributes) override
    {
        attrs[folderId] = attributes;
        return true;
    }
    // Notes the path and adds a root as a real import would have to. The root passed in is const,
    // so the new id goes to the stored copy and the caller has to look it up in the catalogue.
    bool ImportDiscCatalogue(const std::u16string& path, const VaultrineRoot& root) override
    {
        imported.push_back(path);
        VaultrineRoot copy = root;
        return AddVaultrineRoot(copy);
    }
    std::int64_t Folder(std::int64_t rootId, const std::u16string& location)
    {
        const auto it = folders.find({rootId, location});
        return it == folders.end() ? 0 : it->second;
    }

    std::vector<VaultrineRoot> roots;
    // Folder ids by root id and location; the same location may occur under several roots.
    // Locations begin with a slash, and "/" is the root's top folder.
    std::map<std::pair<std::int64_t, std::u16string>, std::int64_t> folders;
    std::map<std::int64_t, std::int32_t> attrs;
    // Folder id and file name of the known files. Tests fill this themselves: what RecordingAssets
    // saves does not appear here.
    std::vector<std::pair<std::int64_t, std::u16string>> assets;
    std::vector<std::int64_t> deleted;
    std::vector<std::u16string> imported;

private:
    // Gives "/DCIM" for "/DCIM/100", "/" for "/DCIM" and nothing for "/", which ends the recursion
    // in EnsureFolderID. A location must contain a slash; without one it would come back as its
    // own parent and the recursion would not end.
    static std::optional<std::u16string> ParentOf(const std::u16string& location)
    {
        if (location == u"/")
            return std::nullopt;
        const std::size_t cut = location.find_last_of(u'/');
        return cut == 0 ? std::u16string(u"/") : location.substr(0, cut);
    }
    // Shared by roots and folders, so their ids never coincide. Counting from 101 keeps clear of
    // the small ids, such as 7, that tests give to their own roots.
    std::int64_t m_lastId = 100;
};

// Accepts whatever is stored and keeps it in the order of the calls. The thumbnail overloads
// differ only in the picture's type and note the entry path alone.
class RecordingAssets final : public IVaultrineAssets {
public:
    bool SaveAsset(const VaultrineAssetValues& values) override
    {
        saved.push_back(values);
        return true;
    }
    bool StoreThumbnail(const std::u16string& entryPath, Image&) override
    {
        thumbnails.push_back(entryPath);
        return true;
    }
    bool StoreThumbnail(const std::u16string& entryPath, const CDIBPtr&) override
    {
        thumbnails.push_back(entryPath);
        return true;
    }
    std::vector<VaultrineAssetValues> saved;
    std::vector<std::u16string> thumbnails;
};

class RecordingNotices final : public IVaultrineEntryNotices {
public:
    bool OnEntryChanged(const std::u16string& path, bool removed) override
    {
        changed.emplace_back(path, removed);
        return true;
    }
    bool RenameEntry(const std::u16string&, const std::u16string&, bool) override { return true; }
    std::vector<std::pair<std::u16string, bool>> changed;
};

// Plays the user. A test sets the answers beforehand, and the object notes which questions came
// and what was shown with them. Replacing it by a fresh ScriptedUI restores the default answers:
// the name Holiday, every folder with images, no rebinding and no cancel.
class ScriptedUI final : public IVaultrineCatalogingUI {
public:
    void BeginProgress(UINT title, UINT) override { titles.push_back(title); }
    void EndProgress() override { ++ended; }
    void ShowProgress(bool) override {}
    void SetProgressMessage(UINT message) override { messages.push_back(message); }
    void SetProgressText(const std::u16string&) override {}
    bool Step(int, int) override
    {
        ++steps;
        // With cancelAtStep at 4, steps 1 to 3 return true and the fourth returns false. The flag
        // then stays set, so Step and IsCancelled agree from there on; 0 means that no step
        // cancels.
        if (cancelAtStep > 0 && steps >= cancelAtStep)
            cancelled = true;
        return !cancelled;
    }
    bool IsCancelled() override { return cancelled; }
    bool NameDisc(CDiscIndex& index, const std::u16string& label) override
    {
        // The label is noted before the answer is given, so it can be checked even when the naming
        // is cancelled. An empty name stands for the user's cancel.
        namedWithLabel = label;
        if (!name)
            return false;
        index.SetVaultrineName(*name);
        return true;
    }
    bool ChooseFolders(std::vector<ImageFolder>& folders, const std::u16string&) override
    {
        ++folderQuestions;
        // The folders offered as selected are noted before the answers overwrite them; the update
        // test needs this to see what was chosen beforehand.
        shownSelected.clear();
        for (std::size_t i = 0; i < folders.size(); ++i)
            if (folders[i].selected == 1)
                shownSelected.push_back(folders[i].name);
        // An empty function stands for a cancelled dialog, which differs from a function that
        // refuses each folder: that one returns true with nothing selected.
        if (!choose)
            return false;
        // A folder without images is never selected, whatever choose says, so Docs stays out even
        // under the default answer.
        for (ImageFolder& folder : folders)
            folder.selected = folder.hasImages != 0 && choose(folder) ? 1 : 0;
        return true;
    }
    bool ConfirmRebind() override
    {
        ++rebindQuestions;
        return confirmRebind;
    }
    // Applies the change to the catalogue and then reads the root back, so the caller gets it with
    // the new disc id and label. An unset rebindTo is the user's cancel, and the catalogue is left
    // as it was.
    std::optional<VaultrineRoot> Rebind(IVaultrineCatalog& catalog, const std::u16string& discId,
                                        const std::u16string& label, const std::u16string&) override
    {
        if (!rebindTo)
            return std::nullopt;
        catalog.RebindVaultrineDisc(*rebindTo, discId, label);
        std::vector<VaultrineRoot> roots;
        catalog.GetVaultrineRoots(roots);
        for (const VaultrineRoot& root : roots)
            if (root.rootId == *rebindTo)
                return root;
        return std::nullopt;
    }

    std::optional<std::u16string> name = u"Holiday";
    std::function<bool(const ImageFolder&)> choose = [](const ImageFolder&) { return true; };
    bool confirmRebind = false;
    std::optional<std::int64_t> rebindTo;
    int cancelAtStep = 0;
    bool cancelled = false;
    int steps = 0;
    int ended = 0;
    int folderQuestions = 0;
    int rebindQuestions = 0;
    std::u16string namedWithLabel;
    std::vector<std::u16string> shownSelected;
    std::vector<UINT> titles;
    std::vector<UINT> messages;
};

// Lays out a generic disc with three images, a.jpg and b.jpg in DCIM/100 and c.jpg in DCIM/200,
// and a Docs folder without any. The context points at the fixture's own fakes, so a test can
// arrange them before a call and read them after it.
class VaultrineCataloguingTest : public ::testing::Test {
public: // the case tables arrange the fixture
    void SetUp() override
    {
#ifdef ORQUIL_LANGUAGE_BUNDLE
        // The tests compare prompts with Text(id), which reads the language bundle, so it has to
        // be loaded before the first of them runs.
        ASSERT_TRUE(orquil::lang::LoadBundle(ORQUIL_LANGUAGE_BUNDLE));
#endif
        fs::create_directories(m_disc.path() / "DCIM" / "100");
        fs::create_directories(m_disc.path() / "DCIM" / "200");
        fs::create_directories(m_disc.path() / "Docs");
        WriteFile(m_disc.path() / "DCIM" / "100" / "a.jpg", "IMG a");
        WriteFile(m_disc.path() / "DCIM" / "100" / "b.jpg", "IMG b");
        WriteFile(m_disc.path() / "DCIM" / "200" / "c.jpg", "IMG c");
        WriteFile(m_disc.path() / "Docs" / "readme.txt", "text");
        m_context.catalog = &m_catalog;
        m_context.assets = &m_assets;
        m_context.notices = &m_notices;
        m_context.ui = &m_ui;
        m_context.offlineRoot = u"Offline";
    }
    /// Texts of the questions asked since mark.
    std::vector<std::u16string> Asked(std::size_t mark = 0) const
    {
        std::vector<std::u16string> texts;
        const auto questions = m_prompts.Questions();
        for (std::size_t i = mark; i < questions.size(); ++i)
            texts.push_back(questions[i].text);
        return texts;
    }
    static std::u16string Text(UINT id) { return orquil::lang::LoadString(id); }
    // Sorted, so that the comparisons do not depend on the order in which the files were recorded.
    std::vector<std::u16string> SavedEntries() const
    {
        std::vector<std::u16string> paths;
        for (const auto& values : m_assets.saved)
            paths.push_back(values.entryPath);
        std::sort(paths.begin(), paths.end());
        return paths;
    }

    ScopedTempDir m_disc;
    ProbeScope m_probe;
    // Built from m_disc's path, so m_disc has to be declared above it. In the same way
    // m_promptScope takes the address of m_prompts and must follow it, which also makes it go
    // first on destruction.
    VolumeScope m_volumes{std::make_shared<FixedVolumes>(std::vector<VolumeInfo>{DiscVolume(m_disc.path(), true)})};
    orquil::window::CScriptedPromptService m_prompts;
    orquil::window::CScopedPromptService m_promptScope{&m_prompts};
    FakeCatalog m_catalog;
    RecordingAssets m_assets;
    RecordingNotices m_notices;
    ScriptedUI m_ui;
    VaultrineCatalogContext m_context;
};

TEST_F(VaultrineCataloguingTest, AGenericDiscBecomesAVaultrineOfTheChosenFolders)
{
    // The name is taken but the disc id differs, so this disc still counts as new; only the name
    // has to give way, and "holiday" becomes "holiday_2".
    m_catalog.roots.push_back({7, u"Holiday", u"1111-2222", u"OLD"});
    m_ui.name = u"holiday"; // beside "Holiday": made unique without regard to case
    m_ui.choose = [](const ImageFolder& folder) { return folder.name != u"200"; };
    // Starts as true so that the false expected below must have been written by the call.
    bool imported = true;
    const auto entry = CatalogVaultrineDisc(m_context, U16(m_disc.path()), &imported, 1);
    ASSERT_TRUE(entry);
    EXPECT_EQ(*entry, u"Offline/holiday_2");
    EXPECT_FALSE(imported);
    EXPECT_EQ(m_ui.namedWithLabel, u"HOLIDAY");
    ASSERT_EQ(m_catalog.roots.size(), 2u);
    const VaultrineRoot& root = m_catalog.roots.back();
    EXPECT_EQ(root.name, u"holiday_2");
    EXPECT_EQ(root.discId, u"00AB-12CD");
    EXPECT_EQ(root.label, u"HOLIDAY");
    // c.jpg is missing because the user left out folder 200, and readme.txt because it is no
    // image.
    EXPECT_EQ(SavedEntries(), (std::vector<std::u16string>{u"Offline/holiday_2/DCIM/100/a.jpg",
                                                           u"Offline/holiday_2/DCIM/100/b.jpg"}));
    const std::int64_t folder = m_catalog.Folder(root.rootId, u"/DCIM/100");
    ASSERT_NE(folder, 0);
    EXPECT_EQ(m_catalog.attrs[folder], 1);
    // A folder that was not chosen gets no record in the catalogue either; 0 is the answer for an
    // unknown location.
    EXPECT_EQ(m_catalog.Folder(root.rootId, u"/DCIM/200"), 0);
    // Relies on a.jpg being recorded before b.jpg. Its size of 5 is the length of "IMG a", and the
    // width comes from the probe.
    const VaultrineAssetValues& a = m_assets.saved.front();
    EXPECT_EQ(a.folderId, folder);
    EXPECT_EQ(a.fileName, u"a.jpg");
    EXPECT_EQ(a.size, 5u);
    EXPECT_EQ(a.width, 640);
    EXPECT_EQ(a.sourcePath, U16(m_disc.path() / "DCIM" / "100" / "a.jpg"));
    EXPECT_EQ(m_ui.titles, (std::vector<UINT>{17108}));
    EXPECT_EQ(m_ui.ended, 1);
    EXPECT_TRUE(Asked().empty());
}

TEST_F(VaultrineCataloguingTest, CataloguingStopsWithoutATraceWhenRefusedOrCancelled)
{
    // One way of ending early: arrange prepares the fixture, told lists the string ids of the
    // expected messages, and the last two fields count the roots left and the roots deleted.
    struct Case {
        const char* what;
        std::function<void(VaultrineCataloguingTest&)> arrange;
        std::vector<UINT> told;
        std::size_t rootsAfter;
        std::size_t deletes;
    };
    // The first row's root has the id made from the volume's serial, so the disc is known and
    // 17151 is shown. Cancelling by the user brings no message. In the last row recording has
    // begun and the root is already added, so it takes one deletion to get back to none.
    const Case cases[] = {
        {"already catalogued", [](VaultrineCataloguingTest& t) {
             t.m_catalog.roots.push_back({7, u"Trip", u"00AB-12CD", u"X"});
         }, {17151}, 1, 0},
        {"naming cancelled", [](VaultrineCataloguingTest& t) { t.m_ui.name.reset(); }, {}, 0, 0},
        {"folders cancelled", [](VaultrineCataloguingTest& t) { t.m_ui.choose = nullptr; }, {}, 0, 0},
        {"no folder chosen", [](VaultrineCataloguingTest& t) {
             t.m_ui.choose = [](const ImageFolder&) { return false; };
         }, {17152}, 0, 0},
        {"cancelled while recording", [](VaultrineCataloguingTest& t) { t.m_ui.cancelAtStep = 4; }, {}, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Assigning fresh objects resets the fakes in place; the addresses held by m_context stay
        // valid.
        m_catalog = FakeCatalog();
        m_ui = ScriptedUI();
        c.arrange(*this);
        // The prompt service is not reset between the rows, so only questions from this mark on
        // belong to the current one.
        const std::size_t mark = m_prompts.Questions().size();
        EXPECT_FALSE(CatalogVaultrineDisc(m_context, U16(m_disc.path()), nullptr, 1));
        std::vector<std::u16string> told;
        for (UINT id : c.told)
            told.push_back(Text(id));
        EXPECT_EQ(Asked(mark), told);
        EXPECT_EQ(m_catalog.roots.size(), c.rootsAfter);
        EXPECT_EQ(m_catalog.deleted.size(), c.deletes);
        // Progress is ended exactly once on each of these paths, also where nothing was recorded.
        EXPECT_EQ(m_ui.ended, 1);
    }
}

TEST_F(VaultrineCataloguingTest, ADiscWithItsOwnCatalogueIsImportedFromTheNewestLayoutPresent)
{
    // Both folders are present so that the choice shows: 90 is imported and 100 is not. The names
    // must not be ranked as plain numbers.
    fs::create_directories(m_disc.path() / "Catalog" / "90");
    fs::create_directories(m_disc.path() / "Catalog" / "100");
    bool imported = false;
    const auto entry = CatalogVaultrineDisc(m_context, U16(m_disc.path()), &imported, 0);
    ASSERT_TRUE(entry);
    EXPECT_TRUE(imported);
    EXPECT_EQ(m_catalog.imported, (std::vector<std::u16string>{U16(m_disc.path()) + u"/Catalog/90"}));
    EXPECT_EQ(m_ui.folderQuestions, 0); // the disc's catalogue chose the folders
    ASSERT_EQ(m_catalog.roots.size(), 1u);
    // All three images are recorded without a question to the user, including c.jpg in the folder
    // 200 that other tests leave out.
    EXPECT_EQ(SavedEntries().size(), 3u);
    EXPECT_NE(m_catalog.Folder(m_catalog.roots[0].rootId, u"/DCIM/200"), 0);
}


// No disc is read here: the entries are built from the paths and values stored in the index file.
// The stored backslashes become the folders of the entry paths.
TEST_F(VaultrineCataloguingTest, ASavedIndexIsCataloguedOnceWithItsOwnValues)
{
    ScopedTempDir files;
    const fs::path index = files.path() / "trip.dat";
    WriteFile(index, DiscIndexBytes(u"AB-12CD", u"TRIP", {u"Pictures\\0001.jpg", u"Pictures\\0002.jpg"}));
    bool unread = false;
    const auto entry = CatalogVaultrineFromFile(m_context, U16(index), &unread);
    ASSERT_TRUE(entry);
    // The name is the index's label TRIP and not Holiday, the answer ScriptedUI would have given
    // to a naming question.
    EXPECT_EQ(*entry, u"Offline/TRIP");
    ASSERT_EQ(m_catalog.roots.size(), 1u);
    EXPECT_EQ(m_catalog.roots[0].discId, u"00AB-12CD"); // normalised
    EXPECT_TRUE(unread); // the index's store holds no thumbnails
    EXPECT_EQ(SavedEntries(), (std::vector<std::u16string>{u"Offline/TRIP/Pictures/0001.jpg",
                                                           u"Offline/TRIP/Pictures/0002.jpg"}));
    // These values can only come from the index, as no image file with these names exists. The
    // empty sourcePath below says the same: there is no file to read from.
    const VaultrineAssetValues& first = m_assets.saved.front();
    EXPECT_EQ(first.width, 800);
    EXPECT_EQ(first.size, 1234u);
    EXPECT_EQ(first.texts[0], u"caption");
    EXPECT_EQ(first.date, 0x01D0000000000000ull);
    EXPECT_TRUE(first.sourcePath.empty());

    // The same disc again, and a damaged file: told, nothing added.
    const std::size_t mark = m_prompts.Questions().size();
    // The disc was added a moment ago, so its id is found and the file refused, with a message
    // that names the file.
    EXPECT_FALSE(CatalogVaultrineFromFile(m_context, U16(index), nullptr));
    const fs::path damaged = files.path() / "damaged.dat";
    std::string bytes = DiscIndexBytes(u"0000-0001", u"X", {u"Pictures\\a.jpg"});
    // Cutting the last five bytes leaves a file that begins correctly but ends too early, so the
    // reader has to notice the missing end.
    bytes.resize(bytes.size() - 5);
    WriteFile(damaged, bytes);
    EXPECT_FALSE(CatalogVaultrineFromFile(m_context, U16(damaged), nullptr));
    const auto asked = Asked(mark);
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_NE(asked[0].find(u"trip.dat"), std::u16string::npos);
    EXPECT_EQ(asked[1], Text(17146));
    EXPECT_EQ(m_catalog.roots.size(), 1u);
}

TEST_F(VaultrineCataloguingTest, AnUpdateAddsNewImagesAndOffersToDropVanishedOnes)
{
    m_ui.choose = [](const ImageFolder&) { return true; };
    ASSERT_TRUE(CatalogVaultrineDisc(m_context, U16(m_disc.path()), nullptr, 0));
    const std::int64_t rootId = m_catalog.roots[0].rootId;
    // Since then: a file went, a file came, and the catalogue knows a file the disc never had.
    fs::remove(m_disc.path() / "DCIM" / "100" / "b.jpg");
    WriteFile(m_disc.path() / "DCIM" / "100" / "d.jpg", "IMG d");
    const std::int64_t folder100 = m_catalog.Folder(rootId, u"/DCIM/100");
    const std::int64_t folder200 = m_catalog.Folder(rootId, u"/DCIM/200");
    // Written by hand because the fakes do not pass saved files on to the catalogue: these are the
    // three images recorded by the first run.
    m_catalog.assets = {{folder100, u"a.jpg"}, {folder100, u"b.jpg"}, {folder200, u"c.jpg"}};
    // Forgets the first run, so that SavedEntries shows what the update alone records.
    m_assets.saved.clear();
    m_ui.choose = [](const ImageFolder& folder) { return folder.name != u"200"; }; // 200 deselected

    // One answer is queued for one expected question, though two files are to be dropped.
    m_prompts.QueueAnswer(IDYES);
    const std::size_t mark = m_prompts.Questions().size();
    std::vector<std::u16string> changed;
    const auto entry = UpdateVaultrineDisc(m_context, changed);
    ASSERT_TRUE(entry);
    EXPECT_EQ(*entry, u"Offline/Holiday");
    EXPECT_EQ(Asked(mark), (std::vector<std::u16string>{Text(17153)})); // once, for all of them
    // The folders catalogued before were offered as chosen.
    EXPECT_NE(std::find(m_ui.shownSelected.begin(), m_ui.shownSelected.end(), u"200"), m_ui.shownSelected.end());
    // The two files go for different reasons: b.jpg has vanished from the disc, while c.jpg is
    // still there but its folder was deselected.
    EXPECT_EQ(changed, (std::vector<std::u16string>{u"Offline/Holiday/DCIM/100/b.jpg",
                                                    u"Offline/Holiday/DCIM/200/c.jpg"}));
    // The deselected folder keeps its record and id; only its attribute falls back to 0.
    EXPECT_EQ(m_catalog.attrs[folder200], 0);
    EXPECT_EQ(m_catalog.attrs[folder100], 1);
    // a.jpg was known already and is recorded again along with the new d.jpg.
    EXPECT_EQ(SavedEntries(), (std::vector<std::u16string>{u"Offline/Holiday/DCIM/100/a.jpg",
                                                           u"Offline/Holiday/DCIM/100/d.jpg"}));
    EXPECT_EQ(m_catalog.roots.size(), 1u);
}

// The one known root has another disc id, so the update finds no match and has to ask. Confirming
// the question and choosing the root are separate steps, and either can be cancelled.
TEST_F(VaultrineCataloguingTest, AnUpdateOfAnUnknownDiscOffersRebindingAndNeverAddsARoot)
{
    m_catalog.roots.push_back({7, u"Trip", u"1111-2222", u"TRIP"});
    struct Case {
        const char* what;
        bool confirm;
        std::optional<std::int64_t> rebindTo;
        bool updated;
    };
    // The order matters, as the catalogue is kept between the rows: the last one gives the root
    // this disc's id, after which the disc would be known and no question asked.
    const Case cases[] = {
        {"question cancelled", false, std::nullopt, false},
        {"rebind cancelled", true, std::nullopt, false},
        {"rebound to Trip", true, 7, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_ui = ScriptedUI();
        m_ui.confirmRebind = c.confirm;
        m_ui.rebindTo = c.rebindTo;
        std::vector<std::u16string> changed;
        const auto entry = UpdateVaultrineDisc(m_context, changed);
        EXPECT_EQ(entry.has_value(), c.updated);
        EXPECT_EQ(m_ui.rebindQuestions, 1);
        EXPECT_EQ(m_catalog.roots.size(), 1u);
    }
    EXPECT_EQ(m_catalog.roots[0].discId, u"00AB-12CD");
    // The saved files add up over the three rows, so three entries mean that the two cancelled
    // ones recorded nothing.
    EXPECT_EQ(SavedEntries().size(), 3u);
}

TEST_F(VaultrineCataloguingTest, DiscItemsTakeTheirIconsByNameWithTheDiscAbsent)
{
    // Each call to the provider returns its own ordinal as the icon index. A result below
    // therefore tells which request it came from, and a repeated number shows that no new request
    // was made.
    std::vector<std::tuple<std::u16string, bool>> asked;
    SetFileIconIndexProvider([&](const std::u16string& name, bool folder, bool) {
        asked.emplace_back(name, folder);
        return static_cast<std::int32_t>(asked.size());
    });
    FakeFolderDataManager manager(U16(m_disc.path()));
    COfflineFolder offline(&manager, &m_catalog);
    EXPECT_EQ(offline.GetSystemIconIndex(false, true, nullptr, u"Offline/Holiday", {}), 1);
    EXPECT_EQ(offline.GetSystemIconIndex(false, true, nullptr, u"Offline/Work", {}), 1); // asked once
    CVaultrine vaultrine(true, &manager, &m_catalog, u"Offline");
    // The provider gets the last part of the path and whether it is a folder, not a full path, so
    // the file need not be reachable.
    EXPECT_EQ(vaultrine.GetSystemIconIndex(false, false, nullptr, u"Offline/Holiday/DCIM/a.jpg", {}), 2);
    EXPECT_EQ(vaultrine.GetSystemIconIndex(false, true, nullptr, u"Offline/Holiday/DCIM", {}), 3);
    // The offline root itself is asked for by a text from the language bundle, 17234, and as a
    // file; the entries directly below it use 17233.
    EXPECT_EQ(vaultrine.GetSystemIconIndex(false, true, nullptr, u"Offline", {}), 4);
    // The provider holds a reference to the local list asked, so it has to be cleared before the
    // test ends.
    SetFileIconIndexProvider({});
    EXPECT_EQ(asked, (std::vector<std::tuple<std::u16string, bool>>{{Text(17233), false},
                                                                    {u"a.jpg", false},
                                                                    {u"DCIM", true},
                                                                    {Text(17234), false}}));
    CVaultrine unprovided(true, &manager, &m_catalog, u"Offline");
    // Without a provider the answer is -1, meaning no icon, so callers must not take the value for
    // an index unchecked.
    EXPECT_EQ(unprovided.GetSystemIconIndex(false, false, nullptr, u"Offline/Holiday/b.jpg", {}), -1);
}

} // namespace
} // namespace orquil::test::disccataloguing
