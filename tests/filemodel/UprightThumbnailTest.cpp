// A portrait photo stored sideways with its EXIF orientation: the standard decoder turns it upright
// while "ExifRotate" is on (the default) and says so, so the list thumbnail stands upright.

#include "FakeEntryServices.h"
#include "filemodel/catalog/ThumbnailBlobs.h"
#include "filemodel/data/CThumbnailCache.h"
#include "imageio/Image.h"
#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "platform/base/Text.h"
#include "platform/registry/Registry.h"
#include "tests/support/DecoderPlugIns.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

namespace orquil::test {
namespace {

// 40 x 20 as stored: the left half red, the right half blue.
std::vector<std::uint8_t> SidewaysJpeg(int orientation)
{
    // Pixels are three bytes in the order blue, green, red. The rows are all alike, so it makes no
    // difference here that scan lines count from the bottom.
    CDIBPtr dib = CDIBFactory::Acquire()->GetDIB(40, 20, 24);
    for (int y = 0; y < 20; ++y) {
        BYTE* row = dib->GetScanLine(y);
        for (int x = 0; x < 40; ++x) {
            row[3 * x] = x < 20 ? 0 : 255;     // blue
            row[3 * x + 1] = 0;                 // green
            row[3 * x + 2] = x < 20 ? 255 : 0; // red
        }
    }
    std::vector<std::uint8_t> jpeg;
    EXPECT_TRUE(EncodeThumbnailBlob(dib, jpeg, 95));
    // APP1 "Exif": little-endian TIFF header, one directory with the orientation tag.
    const std::uint8_t exif[] = {'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42, 0, 8, 0, 0, 0, 1, 0, 0x12, 0x01, 3, 0,
                                 1, 0, 0, 0, static_cast<std::uint8_t>(orientation), 0, 0, 0, 0, 0, 0, 0};
    // The segment's length counts its own two bytes: 32 of payload plus 2 gives 34, high byte
    // first. Inside the payload the order is the reverse: tag 0x0112 stands as 0x12, 0x01, and the
    // orientation fills the low byte of its value.
    std::vector<std::uint8_t> segment = {0xFF, 0xE1, 0, static_cast<std::uint8_t>(sizeof exif + 2)};
    segment.insert(segment.end(), std::begin(exif), std::end(exif));
    // Two bytes in is just behind the start-of-image marker. Placed before it, the segment would
    // leave data that no longer begins as a JPEG.
    jpeg.insert(jpeg.begin() + 2, segment.begin(), segment.end());
    return jpeg;
}

// JPEG is lossy, so the pure 255 and 0 that were drawn come back only roughly; wide margins still
// tell red from blue.
bool IsRed(const BYTE* pixel) { return pixel[2] > 180 && pixel[0] < 80; }
bool IsBlue(const BYTE* pixel) { return pixel[0] > 180 && pixel[2] < 80; }

// The home folder is named in the environment before the plug-ins are made, and they are dropped
// before it is unset, so they live wholly inside this test's own home.
class UprightThumbnailTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ::setenv("ORQUIL_HOME", (m_home.path()).c_str(), 1);
        m_plugIns = std::make_unique<DecoderPlugIns>();
        m_folder = m_manager.Folder(U16(m_dir.path()));
    }
    void TearDown() override
    {
        m_plugIns.reset();
        ::unsetenv("ORQUIL_HOME");
    }
    DirEntryRefCountPtr Photo(const char* name, int orientation)
    {
        const std::vector<std::uint8_t> bytes = SidewaysJpeg(orientation);
        WriteFile(m_dir.path() / name, std::string(bytes.begin(), bytes.end()));
        return m_manager.Child(m_folder, orquil::text::Utf8ToUtf16(name));
    }

    // Members go in reverse order: the folder entry before the manager that made it, and the
    // plug-ins before their home folder.
    ScopedTempDir m_home;
    std::unique_ptr<DecoderPlugIns> m_plugIns;
    ScopedTempDir m_dir;
    FakeDataManager m_manager;
    DirEntryRefCountPtr m_folder;
};

TEST_F(UprightThumbnailTest, OrientationSixGivesAnUprightThumbnail)
{
    const DirEntryRefCountPtr entry = Photo("portrait.jpg", 6);
    CThumbnailCache cache(nullptr);
    CDIBPtr thumbnail;
    ASSERT_TRUE(cache.DecodeThumbnail(entry, SIZE{130, 97}, false, true, thumbnail));
    ASSERT_LT(thumbnail->GetWidth(), thumbnail->GetHeight()) << "portrait, as the camera was held";
    // Turned a quarter clockwise: the stored left (red) half is now on top.
    const int x = thumbnail->GetWidth() / 2;
    // Scan lines count from the bottom, so height - 2 is the second row from the top and 1 the
    // second from the bottom. The middle column keeps both probes well away from the sides.
    EXPECT_TRUE(IsRed(thumbnail->GetScanLine(thumbnail->GetHeight() - 2) + 3 * x));
    EXPECT_TRUE(IsBlue(thumbnail->GetScanLine(1) + 3 * x));

    Image opened(U16(m_dir.path() / "portrait.jpg").c_str(), 0);
    ASSERT_EQ(opened.Open(), IMAGE_OK);
    ASSERT_EQ(opened.ReadPageInfo(0), IMAGE_OK);
    EXPECT_EQ(opened.GetNativeWidth(0), 20);
    EXPECT_EQ(opened.GetNativeHeight(0), 40);
    // A second Image, so that both flags come from this full decode and not from the page
    // information read above.
    Image document(U16(m_dir.path() / "portrait.jpg").c_str(), 0);
    ASSERT_TRUE(document.Decode(WholePageRequest()));
    EXPECT_TRUE(document.IsPageAutoRotated()) << "the decoder answered 0: its pages come upright";
    EXPECT_TRUE(document.IsPageOrientationApplied());
}

TEST_F(UprightThumbnailTest, EveryOrientationEndsUpright)
{
    // Where the stored left (red) half lands: 0 left, 1 right, 2 top, 3 bottom.
    const int redSide[9] = {0, 0, 1, 1, 0, 2, 2, 3, 3};
    // For orientation 6 redSide gives 2, so probes[2], the top, must be red and probes[3], the
    // bottom, blue. For 3, a half turn, the right is red and the left blue. Entry 0 is a filler,
    // as orientations start at 1.
    for (int orientation = 1; orientation <= 8; ++orientation) {
        const std::string name = "o" + std::to_string(orientation) + ".jpg";
        Photo(name.c_str(), orientation);
        Image document(U16(m_dir.path() / name).c_str(), 0);
        ASSERT_TRUE(document.Decode(WholePageRequest())) << orientation << " result " << document.GetLastResult();
        const CDIBPtr page = document.GetPageDIB();
        ASSERT_TRUE(page.IsValid());
        const int w = page->GetWidth();
        const int h = page->GetHeight();
        EXPECT_EQ(w, orientation >= 5 ? 20 : 40) << orientation;
        // The probes sit two pixels in from the edges: at 40 x 20 left is x = 2 and right x = 37,
        // both on row 10.
        const BYTE* left = page->GetScanLine(h / 2) + 3 * 2;
        const BYTE* right = page->GetScanLine(h / 2) + 3 * (w - 3);
        const BYTE* top = page->GetScanLine(h - 3) + 3 * (w / 2);
        const BYTE* bottom = page->GetScanLine(2) + 3 * (w / 2);
        const BYTE* probes[4] = {left, right, top, bottom};
        const int opposite[4] = {1, 0, 3, 2};
        EXPECT_TRUE(IsRed(probes[redSide[orientation]])) << orientation;
        EXPECT_TRUE(IsBlue(probes[opposite[redSide[orientation]]])) << orientation;
    }
}

TEST_F(UprightThumbnailTest, WithExifRotateOffPagesComeAsStored)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\ZEL Systems\\PlugIns\\IDE_ZELStd", 0, nullptr, 0,
                              KEY_WRITE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const DWORD off = 0;
    ASSERT_EQ(RegSetValueExW(key, u"ExifRotate", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&off), sizeof off),
              ERROR_SUCCESS);
    RegCloseKey(key);
    // The decoder reads its setting again after a second.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    // Made and opened after the wait, so the decode meets the new setting. Orientation 6 would
    // give a width of 20 if the page were still turned; 40 is the stored width.
    Photo("stored.jpg", 6);
    Image document(U16(m_dir.path() / "stored.jpg").c_str(), 0);
    ASSERT_TRUE(document.Decode(WholePageRequest()));
    EXPECT_EQ(document.GetPageDIB()->GetWidth(), 40);
    EXPECT_FALSE(document.IsPageAutoRotated());
    EXPECT_FALSE(document.IsPageOrientationApplied());
}

} // namespace
} // namespace orquil::test
