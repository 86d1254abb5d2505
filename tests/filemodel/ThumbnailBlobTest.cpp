// Thumbnail blobs in each stored format, their checks against the blob's length, and the fit of
// a stored thumbnail into a display box.

#include "filemodel/catalog/ThumbnailBlobs.h"

#include "catalog/requests/CProtocols.h"
#include "filemodel/catalog/CCatalogAccess.h"

#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "platform/base/Text.h"
#include "plugins/PlugInManager.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// Checks that a thumbnail survives the trip through a stored blob and that unusable blobs are
// refused. Gradient() supplies patterned images, which go through EncodeThumbnailBlob and
// DecodeThumbnailBlob, either directly or behind a CCatalogAccess that asks a fake CProtocols
// holding one blob. The blob tests rely on the fixture, which creates the image factory and scans
// the plug-ins before a test body runs. The ThumbnailFit tests do without plug-ins and check the
// size arithmetic and the resampling.
CDIBPtr Gradient(int width, int height)
{
    CDIBPtr dib = CDIBFactory::Acquire()->GetDIB(width, height, 24);
    for (int y = 0; y < height; ++y) {
        BYTE* row = dib->GetScanLine(y);
        for (int x = 0; x < width; ++x) {
            row[3 * x] = static_cast<BYTE>(x);
            row[3 * x + 1] = static_cast<BYTE>(2 * y);
            row[3 * x + 2] = static_cast<BYTE>(x ^ y);
        }
    }
    return dib;
}

class ThumbnailBlob : public ::testing::Test {
protected:
    void SetUp() override
    {
        CDIBFactory::CreateInstance();
        const auto plugIns = m_folder.path() / "PlugIns";
        std::filesystem::create_directories(plugIns);
        // The plug-in has to lie in PlugIns below the program folder before ScanPlugIns runs, or
        // the scan would not find it.
        std::filesystem::copy_file(ZELSTD_PLUGIN_PATH, plugIns / "IDE_ZELStd.qxm");
        PlugInManagerStartup startup;
        startup.productTitle = u"Orquil Vantor 7";
        startup.programFolder = orquil::text::Utf8ToUtf16(m_folder.path().string());
        ThePlugInManager().Init(startup);
        ThePlugInManager().ScanPlugIns(PLUGIN_KIND_DECODER | PLUGIN_KIND_ENCODER);
    }
    // gtest calls this before it destroys m_folder, so the plug-ins are shut down while the folder
    // they came from still exists.
    void TearDown() override { ThePlugInManager().Shutdown(); }

    orquil::test::ScopedTempDir m_folder;
};

TEST_F(ThumbnailBlob, EachFormatDecodesWithItsOwnFormat)
{
    struct Case {
        const char* name;
        // A format is either one of the blob constants or a plain number that gives the JPEG
        // quality, so 85 and 90 both mean JPEG.
        int format;
        int otherFormat;
    };
    const Case cases[] = {
        {"packed bitmap", kThumbnailBlobPackedDib, kThumbnailBlobPng},
        {"PNG", kThumbnailBlobPng, 90},
        {"JPEG of quality 85", 85, kThumbnailBlobPng},
    };
    const CDIBPtr source = Gradient(160, 120);
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        std::vector<std::uint8_t> blob;
        ASSERT_TRUE(EncodeThumbnailBlob(source, blob, item.format));
        ASSERT_FALSE(blob.empty());
        CDIBPtr decoded;
        ASSERT_TRUE(DecodeThumbnailBlob(blob.data(), blob.size(), decoded, item.format));
        EXPECT_EQ(decoded->GetWidth(), 160);
        EXPECT_EQ(decoded->GetHeight(), 120);
        CDIBPtr wrong;
        // The format passed in decides, not the bytes: a PNG blob offered as format 90 has to fail
        // rather than be recognised, and the output pointer has to stay empty.
        EXPECT_FALSE(DecodeThumbnailBlob(blob.data(), blob.size(), wrong, item.otherFormat));
        EXPECT_FALSE(wrong.IsValid());
    }
    std::vector<std::uint8_t> packed;
    // 160 pixels of 24 bits make 480 bytes, already a multiple of 4, so the rows carry no padding
    // and the blob comes to 40 + 57600 = 57640 bytes.
    ASSERT_TRUE(EncodeThumbnailBlob(source, packed, kThumbnailBlobPackedDib));
    // Header, no colour table, 160 * 3 bytes a row.
    EXPECT_EQ(packed.size(), 40u + 480u * 120u);
}

// The encoder's file is only a way to the bytes: it goes at once, and one that cannot be made is a
// plain failure.
TEST_F(ThumbnailBlob, EncodingLeavesNoFileBehind)
{
    const std::filesystem::path scratch = m_folder.path() / "scratch";
    std::filesystem::create_directories(scratch);
    const CDIBPtr source = Gradient(64, 48);
    {
        orquil::test::ScopedEnv temporary("TMPDIR", scratch.string());
        for (int format : {kThumbnailBlobPng, 85}) {
            std::vector<std::uint8_t> blob;
            EXPECT_TRUE(EncodeThumbnailBlob(source, blob, format)) << format;
            EXPECT_FALSE(blob.empty());
        }
        EXPECT_TRUE(std::filesystem::is_empty(scratch));
    }
    // This folder is never created, so the encoder has nowhere to put its file and the call must
    // answer false with an empty blob.
    orquil::test::ScopedEnv missing("TMPDIR", (m_folder.path() / "gone").string());
    std::vector<std::uint8_t> blob;
    EXPECT_FALSE(EncodeThumbnailBlob(source, blob, 85));
    EXPECT_TRUE(blob.empty());
}

TEST_F(ThumbnailBlob, DamagedBlobsAreRefused)
{
    const CDIBPtr source = Gradient(32, 24);
    for (int format : {kThumbnailBlobPackedDib, kThumbnailBlobPng, 90}) {
        SCOPED_TRACE(format);
        std::vector<std::uint8_t> blob;
        ASSERT_TRUE(EncodeThumbnailBlob(source, blob, format));
        CDIBPtr decoded;
        // A good pointer with length 0 and a null pointer with a good length are separate cases;
        // checking one argument does not cover the other.
        EXPECT_FALSE(DecodeThumbnailBlob(blob.data(), 0, decoded, format));
        EXPECT_FALSE(DecodeThumbnailBlob(nullptr, blob.size(), decoded, format));
        // Cut short: the header promises more than the blob holds.
        EXPECT_FALSE(DecodeThumbnailBlob(blob.data(), format == kThumbnailBlobPackedDib ? blob.size() - 1 : 30,
                                         decoded, format));
        // The same pointer went through all three refused calls, so this shows that none of them
        // left an image in it.
        EXPECT_FALSE(decoded.IsValid());
    }
    // A packed header that claims a huge image in a few bytes.
    std::vector<std::uint8_t> lying(60, 0);
    BITMAPINFOHEADER header{};
    header.biSize = 40;
    header.biWidth = 100000;
    // A row would take 300,000 bytes and the image 30,000,000,000, which does not fit in 32 bits.
    // The length check must hold for such sizes too, against a blob with 20 bytes after its
    // header.
    header.biHeight = 100000;
    header.biPlanes = 1;
    header.biBitCount = 24;
    std::memcpy(lying.data(), &header, sizeof header);
    CDIBPtr decoded;
    EXPECT_FALSE(DecodeThumbnailBlob(lying.data(), lying.size(), decoded, kThumbnailBlobPackedDib));
    EXPECT_FALSE(EncodeThumbnailBlob(CDIBPtr(), lying, kThumbnailBlobPng));
}

/// Protocols with one stored thumbnail (asset 7, kind 1) and nothing else.
class ThumbnailRequests final : public CProtocols {
public:
    int GetThumbnailInfo(CAssetDatabase*, std::int64_t kind, std::int64_t assetId, const char16_t*,
                         CDBThumbnailRec* record) override
    {
        // Counted before the asset and kind are looked at, so refused requests count as well.
        ++requests;
        if (assetId != 7 || kind != 1)
            return kRequestFailed;
        record->THUMBNAIL = stored;
        return kRequestSucceeded;
    }

    std::vector<std::uint8_t> stored;
    int requests = 0;
};

TEST_F(ThumbnailBlob, TheGatewayDecodesStoredThumbnailsOfItsStorageMode)
{
    ThumbnailRequests requests;
    CCatalogAccess access(u"/catalogue", &requests);
    // Encoding in the gateway's own storage mode matters, because a blob in another format would
    // fail to decode.
    ASSERT_TRUE(EncodeThumbnailBlob(Gradient(160, 120), requests.stored, access.GetThumbnailStorageMode()));
    CDIBPtr thumbnail;
    ASSERT_TRUE(access.GetThumbnail(7, thumbnail, false));
    EXPECT_EQ(thumbnail->GetWidth(), 160);
    // The fake holds kind 1 alone, so a request with the flag set must not fall back to that
    // thumbnail.
    EXPECT_FALSE(access.GetThumbnail(7, thumbnail, true));
    EXPECT_FALSE(access.GetThumbnail(8, thumbnail, false));
    const int asked = requests.requests;
    EXPECT_FALSE(access.GetThumbnail(0, thumbnail, false));
    EXPECT_EQ(requests.requests, asked); // asset 0 is never asked for
    // Cuts the blob behind the gateway's back; the next request is answered with the 30 bytes that
    // remain.
    requests.stored.resize(30);
    CDIBPtr damaged;
    EXPECT_FALSE(access.GetThumbnail(7, damaged, false));
    EXPECT_FALSE(damaged.IsValid());
    EXPECT_FALSE(access.GetEntryThumbnail({}, damaged, 40, 30));
}

TEST(ThumbnailFit, SizesInABox)
{
    struct Case {
        int width, height, boxWidth, boxHeight, expectedWidth, expectedHeight;
    };
    // The smaller of the two side ratios scales both sides: 160x120 in 60x60 gives 0.375 and 0.5,
    // so 0.375 makes it 60x45. For 1000x1 in 40x30 the ratio is 0.04, which would leave no height.
    const Case cases[] = {
        {160, 120, 40, 30, 40, 30},    // the stored thumbnail into a small box
        {160, 120, 400, 300, 160, 120}, // never enlarged
        {160, 120, 160, 120, 160, 120}, // exactly fitting
        {1000, 1, 40, 30, 40, 1},       // a side that would round to 0 keeps 1 pixel
        {160, 120, 60, 60, 60, 45},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(testing::Message() << item.width << "x" << item.height << " in " << item.boxWidth << "x"
                                        << item.boxHeight);
        const SIZE size = ThumbnailSizeInBox(item.width, item.height, item.boxWidth, item.boxHeight);
        EXPECT_EQ(size.cx, item.expectedWidth);
        EXPECT_EQ(size.cy, item.expectedHeight);
    }
}

TEST(ThumbnailFit, AStoredThumbnailIsResampledIntoTheBox)
{
    // These tests have no fixture, and Gradient() needs the factory to exist.
    CDIBFactory::CreateInstance();
    const CDIBPtr source = Gradient(160, 120);
    const CDIBPtr small = FitThumbnailInBox(source, 40, 30);
    ASSERT_TRUE(small.IsValid());
    EXPECT_EQ(small->GetWidth(), 40);
    EXPECT_EQ(small->GetHeight(), 30);
    // A box larger than the image must still yield an image, although nothing has to be scaled
    // down.
    EXPECT_EQ(FitThumbnailInBox(source, 400, 300).IsValid(), source.IsValid());
    EXPECT_FALSE(FitThumbnailInBox(CDIBPtr(), 40, 30).IsValid());
}

} // namespace
