/*
 * Runs the controller for developed versions on real files in a temporary folder: saving,
 * reopening, deleting and replacing in place. The fixture installs a document factory that answers
 * .CR2 paths with a fake, so a raw file can be a few bytes of text, while other paths are opened
 * for real. The controller belongs to the fixture's data manager, which also supplies the entries
 * and records thumbnail requests. A save comes first in each test; the later steps use the same
 * entry or the path that the save returned.
 */
#include "imageio/CDevelopedController.h"
#include "imageio/CImageProfileResolver.h"
#include "imageio/COriginalsController.h"
#include "imageio/EncodeParams.h"
#include "imaging/CDIB.h"
#include "imaging/DevelopSettingsText.h"
#include "metadata/CMetadataList.h"
#include "tests/core/utilities3/ColorTestSupport.h"
#include "tests/imageio/saving/SavingTestSupport.h"
#include "tests/support/ScopedDefaultOutputSpace.h"

#include <gtest/gtest.h>

#include <cstring>

namespace fs = std::filesystem;
using namespace orquil::test;

namespace {

/// A camera RAW file as its decoder would show it: EXIF with orientation 6 (turned right).
class FakeRawDocument : public ISaverDocument {
public:
    explicit FakeRawDocument(std::u16string path) : m_path(std::move(path)) {}
    std::u16string GetName() override { return m_path; }
    std::uint32_t GetFormatCode() override { return 3297859; }
    int GetPageCount() override { return 1; }
    // Builds a new list on each call, which the caller must release. The chain passes to the item,
    // so it is not freed here.
    MD_MetadataList* GetPageMetadataList(int) override
    {
        ExifMetadataItem* chain = MakeExifShort(274, 6);
        chain->next = MakeExifAscii(271, "Canon");
        CMetadataList* list = CMetadataList::Create();
        CExifMetadataItem* item = CExifMetadataItem::Create(chain);
        list->AddItem(item);
        item->Release();
        return list;
    }
    // The size differs from the pictures the tests save, so a result made from this page instead
    // would show.
    CDIBPtr DecodePage(int) override { return MakePicture(8, 8); }
    std::u16string GetDevelopSettings() override { return {}; }
    bool HasColorProfile() override { return false; }
    // A failure code, in line with reporting no profile; success is 0.
    int SaveColorProfile(const std::u16string&) override { return -1; }
    std::u16string GetOutputProfilePath() override { return {}; }

private:
    std::u16string m_path;
};

/// The file-system data manager that remembers the sizes its thumbnail hook was asked for.
class ThumbnailRecordingManager : public CFileSystemDataManager {
public:
    using ISaverDataManager::StoreThumbnail;
    // Only records the call and writes no thumbnail. A later call overwrites the sizes and the
    // picture, so the counter is what tells one call from two. The using-declaration above keeps
    // the base overloads visible, which this one would otherwise hide.
    int StoreThumbnail(const SaverEntryPtr&, const CDIBPtr& thumbnail, SIZE listBox, int largest) override
    {
        ++stores;
        box = listBox;
        largestSize = largest;
        stored = thumbnail;
        return 1;
    }

    int stores = 0;
    SIZE box{};
    int largestSize = 0;
    CDIBPtr stored;
};

class DevelopedTest : public ::testing::Test {
protected:
    // A skip here leaves out the test body, but TearDown still runs, so it has to cope with a
    // factory that was never set.
    void SetUp() override
    {
        if (!StartStandardPlugIns())
            GTEST_SKIP() << "the standard plug-in (IDE_ZELStd.qxm) is not built";
        SetSaverDocumentFactory([](const std::u16string& path) -> std::unique_ptr<ISaverDocument> {
            // The comparison is case-sensitive, so test files need the upper-case ending to get
            // the fake.
            if (path.ends_with(u".CR2"))
                return std::make_unique<FakeRawDocument>(path);
            return OpenImageSaverDocument(path);
        });
    }
    // The factory is shared by the whole process; left in place, it would hand the fake to later
    // tests.
    void TearDown() override { SetSaverDocumentFactory(nullptr); }
    CDevelopedController& controller() { return m_manager.GetDevelopedController(); }

    // Declared before the manager and so destroyed after it: the folder outlives the object that
    // works on its files.
    ScopedTempDir m_dir;
    ThumbnailRecordingManager m_manager;
};

TEST_F(DevelopedTest, RawFileGetsAnUprightJpegInTheDevelopedFolder)
{
    const fs::path raw = m_dir.path() / "IMG_1.CR2";
    WriteFile(raw, "raw bytes");
    const SaverEntryPtr entry = m_manager.GetDirEntryFromPath(U16(raw));
    std::u16string saved;
    ASSERT_TRUE(controller().SaveDevelopedResult(MakePicture(48, 32), u"Exposure=0.5", entry, false, SIZE{}, 0, true,
                                                 saved, true));
    // The raw file's full name is kept and .jpg is added to it, so IMG_1.CR2 becomes
    // IMG_1.CR2.jpg.
    const fs::path developed = m_dir.path() / "[Developed]" / "IMG_1.CR2.jpg";
    EXPECT_EQ(saved, U16(developed));
    ASSERT_TRUE(fs::exists(developed));
    // Developing must leave the raw file's own bytes alone.
    EXPECT_EQ(ReadFile(raw), "raw bytes");
    EXPECT_TRUE(entry->GetHasDevelopedVersion());
    EXPECT_EQ(entry->GetDevelopSettings(), u"Exposure=0.5");
    EXPECT_TRUE(controller().HasDevelopedVersion(entry, false));
    // The mark can only be read back where the file system keeps extended attributes, so it is not
    // checked elsewhere.
    if (KeepsExtendedAttributes(m_dir.path())) {
        EXPECT_TRUE(HasHiddenMark(U16(m_dir.path() / "[Developed]")));
    }

    std::unique_ptr<ISaverDocument> written = OpenImageSaverDocument(U16(developed));
    ASSERT_TRUE(written);
    MD_MetadataList* list = written->GetPageMetadataList(0);
    ASSERT_NE(list, nullptr);
    // The fake raw document reports 6, so finding 1 shows that the save reset it. With 6 left in,
    // a viewer would turn the upright picture once more.
    const ExifMetadataItem* orientation = FindExifTag(GetExifChain(list), 274);
    ASSERT_NE(orientation, nullptr);
    std::uint16_t value = 0;
    // The tag holds a 16-bit value stored inside the item itself. The item belongs to the list, so
    // it must be read before the list is released.
    std::memcpy(&value, orientation->value.inlineBytes, 2);
    EXPECT_EQ(value, 1);
    list->Release();
    if (HaveExifTool()) {
        EXPECT_EQ(ExifToolValue(developed, "Orientation", true), "1");
        EXPECT_EQ(ExifToolValue(developed, "Make"), "Canon");
    }

    // Deleting has to remove the file and also clear the entry's flag, or the entry would point to
    // a version that is gone.
    EXPECT_EQ(controller().DeleteDevelopedVersion(entry, false, true), 1);
    EXPECT_FALSE(fs::exists(developed));
    EXPECT_FALSE(entry->GetHasDevelopedVersion());
}

TEST_F(DevelopedTest, TheDevelopedVersionOfARawFileCarriesTheSpaceItWasDevelopedInto)
{
    // Settings that name no output space develop into the user's default one: the saved version
    // says so, not sRGB.
    ScopedDataHome home(m_dir.path() / "data");
    const fs::path colour = m_dir.path() / "data/icc";
    fs::create_directories(colour);
    // Both profiles are installed, so sRGB is available too and the result depends on the default
    // space chosen below.
    ASSERT_TRUE(WriteSRGBProfile(colour / "sRGB Color Space Profile.icm", "sRGB test"));
    ASSERT_TRUE(WriteRgbProfile(colour / "ProPhoto.icm", kProPhoto));
    const ScopedDefaultOutputSpace defaultSpace(u"ProPhoto.icm");
    std::u16string settings;
    MakeColorProfileSettingsText(settings, u"");
    const fs::path raw = m_dir.path() / "IMG_2.CR2";
    WriteFile(raw, "raw bytes");
    const SaverEntryPtr entry = m_manager.GetDirEntryFromPath(U16(raw));
    std::u16string saved;
    ASSERT_TRUE(
        controller().SaveDevelopedResult(MakePicture(48, 32), settings, entry, false, SIZE{}, 0, true, saved, true));
    std::unique_ptr<ISaverDocument> written = OpenImageSaverDocument(saved);
    ASSERT_TRUE(written);
    ASSERT_TRUE(written->HasColorProfile());
    const fs::path embedded = m_dir.path() / "embedded.icc";
    ASSERT_EQ(written->SaveColorProfile(U16(embedded)), 0);
    // The description is read from the profile extracted from the saved file, so it proves what
    // was embedded and not just which file name was used.
    std::u16string description;
    GetProfileDescription(U16(embedded), description);
    EXPECT_EQ(description, u"ProPhoto RGB");

    // Opened again as the entry's developed version, its output profile is that space too.
    std::unique_ptr<ISaverDocument> reopened = controller().OpenDevelopedVersion(entry, false);
    ASSERT_TRUE(reopened);
    // The path must lead to the installed profile, not to a copy taken from the picture.
    EXPECT_EQ(reopened->GetOutputProfilePath(), U16(colour / "ProPhoto.icm"));
}

TEST_F(DevelopedTest, TheThumbnailOfADevelopedVersionIsMadeToTheCallersSizes)
{
    const fs::path raw = m_dir.path() / "IMG_3.CR2";
    WriteFile(raw, "raw bytes");
    const SaverEntryPtr entry = m_manager.GetDirEntryFromPath(U16(raw));
    std::u16string saved;
    // The true after the entry asks for a thumbnail; the box and the largest size should reach the
    // hook unchanged.
    ASSERT_TRUE(controller().SaveDevelopedResult(MakePicture(48, 32), u"v=1", entry, true, SIZE{100, 75}, 200, true,
                                                 saved, false));
    ASSERT_EQ(m_manager.stores, 1);
    EXPECT_EQ(m_manager.box, (SIZE{100, 75}));
    EXPECT_EQ(m_manager.largestSize, 200);
    ASSERT_TRUE(m_manager.stored.IsValid());
    // The hook gets the full picture: 48 is the width passed to the save, not the fake page's 8 or
    // the box's 100.
    EXPECT_EQ(m_manager.stored->GetWidth(), 48) << "made from the picture written";

    // Without the thumbnail cache nothing is stored.
    ASSERT_TRUE(controller().SaveDevelopedResult(MakePicture(48, 32), u"v=2", entry, false, SIZE{100, 75}, 200, true,
                                                 saved, false));
    EXPECT_EQ(m_manager.stores, 1);
}

TEST_F(DevelopedTest, FailedSettingsStoreRemovesTheWrittenVersion)
{
    const fs::path raw = m_dir.path() / "IMG_2.CR2";
    WriteFile(raw, "raw");
    // Must be set before the save, which then fails at storing the settings, after the picture has
    // been written.
    m_manager.FailDevelopSettingsFor(U16(raw));
    std::u16string saved;
    EXPECT_FALSE(controller().SaveDevelopedResult(MakePicture(8, 8), u"x", m_manager.GetDirEntryFromPath(U16(raw)),
                                                  false, SIZE{}, 0, true, saved, false));
    // A version without its settings must not stay behind, so the failed save takes its file away
    // again.
    EXPECT_FALSE(fs::exists(m_dir.path() / "[Developed]" / "IMG_2.CR2.jpg"));
}

// A JPEG takes two steps: the save writes a separate file and returns its path, then the replace
// call moves that result over the photo. The earlier photo goes to the originals folder, and no
// developed version remains.
TEST_F(DevelopedTest, JpegIsReplacedInPlaceKeepingItsFirstOriginal)
{
    const fs::path jpeg = m_dir.path() / "photo.jpg";
    ASSERT_TRUE(WriteJpeg(jpeg, MakePicture(20, 20)));
    // Taken before the save, to compare with the kept original later.
    const std::string first = ReadFile(jpeg);
    const SaverEntryPtr entry = m_manager.GetDirEntryFromPath(U16(jpeg));
    std::u16string saved;
    ASSERT_TRUE(
        controller().SaveDevelopedResult(MakePicture(30, 30), u"v=1", entry, false, SIZE{}, 0, true, saved, false));
    EXPECT_TRUE(saved.ends_with(u".jpg"));
    // The returned path is a work file with its own name, so the photo is still untouched at this
    // point.
    EXPECT_NE(saved.find(u"ZEL_"), std::u16string::npos);
    ASSERT_TRUE(controller().ReplaceWithDevelopedFile(entry, saved));
    EXPECT_EQ(ReadFile(m_dir.path() / "[Originals]" / "photo.jpg"), first);
    // The pictures are 20x20 and 30x30, so the two files cannot have equal bytes.
    EXPECT_NE(ReadFile(jpeg), first);
    EXPECT_FALSE(entry->GetHasDevelopedVersion());
    EXPECT_FALSE(fs::exists(m_dir.path() / "[Developed]"));
}

} // namespace
