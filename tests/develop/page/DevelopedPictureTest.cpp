// Every road that shows or writes a picture with develop settings gets the picture Develop mode's
// Done makes of it: a camera RAW file (a DNG written here) and a JPEG, each with exposure +1,
// a 4000 K white balance, a crop and a straightening, decoded through the image document as the
// file list, the previews, the viewer and the writers decode them, against the final proof of a
// develop page on the same file.

#include "develop/page/CDevelopPage.h"
#include "develop/page/DevelopRawDecode.h"
#include "develop/page/DevelopedPicture.h"
#include "imageio/CFileSystemDataManager.h"
#include "imageio/DevelopedDocument.h"
#include "imageio/Image.h"
#include "imageio/PictureDeveloper.h"
#include "imageio/SaverDocument.h"
#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "imaging/FormatConversion.h"
#include "imaging/ImageScaling.h"
#include "output/creators/CPowerPoint.h"
#include "output/creators/OleDispatch.h"
#include "platform/base/Text.h"
#include "tests/support/DecoderPlugIns.h"
#include "tests/support/DevelopedShot.h"
#include "tests/support/FakeDevelopPageHost.h"
#include "tests/support/TestApplication.h"
#include "tests/support/TestDng.h"
#include "tests/support/TestJpeg.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

CDIBPtr As24(const CDIBPtr& image)
{
    if (!image.IsValid())
        return image;
    if (image->GetBitCount() == 48 || image->GetBitCount() == 64)
        return Convert48To24(image, nullptr, nullptr);
    return image;
}

CDIBPtr ScaledTo(const CDIBPtr& image, SIZE size)
{
    if (image->GetWidth() == size.cx && image->GetHeight() == size.cy)
        return image;
    return As24(ResampleDIB(image, size, 5));
}

/// How a road decodes the picture.
enum class Decode { Whole, Stepwise, Saver };

struct Road {
    const char* what;
    Decode decode;
    int box; ///< the longest side asked for; 0 the picture's own size
};

/// What developing may add to the difference a road's size makes by itself (its decoder's own
/// reduction against a resampling of the whole picture): that difference again, as exposure +1
/// doubles it, and rounding.
double Allowed(double sizeDifference)
{
    return 2.0 * sizeDifference + 1.0;
}

// The document's decodes as the places decode them: thumbnails and background previews whole at
// a reduced size; the preview pane, the viewer, full-screen and slideshows stepwise; Save As, the
// export dialog and its presets, batch convert, resize and develop with export, print, contact
// sheets, the web album, PDF and presentations, upload and burning whole at full size; Save As of a
// picture not edited through the savers' document of the file.
constexpr Road kRoads[] = {
    {"file-list thumbnail", Decode::Whole, 48},
    {"background preview", Decode::Whole, 96},
    {"preview pane and viewer, stepwise", Decode::Stepwise, 0},
    {"full size: export, batch, print, album, PDF, upload, burn", Decode::Whole, 0},
    {"Save As of the shown picture", Decode::Saver, 0},
};

class DevelopedPictureTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        orquil::test::EnsureApplication();
        SetPictureDeveloper(&DevelopDecodedPicture);
    }
    void TearDown() override { SetPictureDeveloper(nullptr); }

    /// What Develop mode's Done gives for the file with the settings: the page's final proof.
    CDIBPtr DevelopModeResult(const fs::path& file, const std::u16string& settings)
    {
        const std::u16string path = orquil::text::Utf8ToUtf16(file.string());
        orquil::test::FakeDevelopPageHost host;
        DevelopRawSource raw;
        host.raw = DecodeCameraData(path, raw);
        if (!host.raw) {
            Image image(path.c_str(), 0);
            if (!image.Decode(WholePageRequest()))
                return CDIBPtr();
            host.image = image.GetPageBestDIB(-1);
        }
        CDevelopPage page(nullptr);
        page.AttachHost(&host);
        if (host.raw) {
            page.SetRawSource(raw);
            page.SetRawMosaic(raw.mosaic);
        }
        page.SetXMLParameterString({});
        page.OnImageLoaded();
        page.SetXMLParameterString(settings);
        page.GetProofRenderer().SetGracePeriod(std::chrono::milliseconds(0));
        int complete = 0;
        return page.GetDevelopedImageProof(&complete, CDevelopPage::kProofFinal);
    }

    /// The picture a road gets of the file with its settings, through the image document.
    CDIBPtr ThroughRoad(const fs::path& file, const std::u16string& settings, const Road& road)
    {
        const std::u16string path = orquil::text::Utf8ToUtf16(file.string());
        if (road.decode == Decode::Saver) {
            std::unique_ptr<ISaverDocument> document = OpenSaverDocument(path);
            if (!document)
                return CDIBPtr();
            document->SetDevelopSettings(settings);
            return document->DecodePage(0);
        }
        Image image(path.c_str(), 0);
        if (!settings.empty())
            image.SetDevelopSettings(settings.c_str(), static_cast<std::int32_t>(settings.size()));
        ImageDecodeRequest request = WholePageRequest();
        request.width = road.box;
        request.height = road.box;
        if (road.decode == Decode::Whole) {
            if (!image.Decode(request))
                return CDIBPtr();
            return image.GetPageBestDIB(-1);
        }
        request.noRefit = 0;
        if (!image.DecodeStart(request))
            return CDIBPtr();
        int count = 0;
        RECT bands[64];
        while (!image.IsDecodeComplete())
            if (!image.DecodeStep(16, &count, bands))
                return CDIBPtr();
        image.DecodeStop(false);
        return image.GetPageBestDIB(-1);
    }

    orquil::test::ScopedTempDir m_photos;
};

TEST_F(DevelopedPictureTest, EveryRoadGivesThePictureDevelopModesDoneGives)
{
    orquil::test::DecoderPlugIns plugIns({ID_DCRAW_PLUGIN_PATH});
    const fs::path dng = m_photos.path() / "shot.dng";
    const fs::path jpeg = m_photos.path() / "photo.jpg";
    ASSERT_TRUE(orquil::test::WriteCfaDng(dng, 192, 128, true));
    ASSERT_TRUE(orquil::test::WriteTestJpeg(jpeg, 192, 128, 7));
    struct File {
        const char* what;
        fs::path path;
        bool raw;
    } const files[] = {{"camera RAW", dng, true}, {"JPEG", jpeg, false}};

    for (const File& file : files) {
        SCOPED_TRACE(file.what);
        const std::u16string settings = orquil::test::DevelopedShotSettings(file.raw);
        const CDIBPtr done = As24(DevelopModeResult(file.path, settings));
        ASSERT_TRUE(done.IsValid());
        const CDIBPtr asTaken = As24(ThroughRoad(file.path, {}, kRoads[3]));
        ASSERT_TRUE(asTaken.IsValid());
        // The settings cut the picture: the result is the developed one, not the file as taken.
        ASSERT_LT(done->GetWidth(), 192);
        for (const Road& road : kRoads) {
            SCOPED_TRACE(road.what);
            const CDIBPtr shown = As24(ThroughRoad(file.path, settings, road));
            ASSERT_TRUE(shown.IsValid());
            // Only the size of the road may differ: a full-size road has Done's own size, a
            // reduced one its proportions.
            if (road.box == 0) {
                EXPECT_EQ(shown->GetWidth(), done->GetWidth());
                EXPECT_EQ(shown->GetHeight(), done->GetHeight());
            } else {
                EXPECT_LE(std::max(shown->GetWidth(), shown->GetHeight()), road.box);
                EXPECT_NEAR(static_cast<double>(shown->GetWidth()) / shown->GetHeight(),
                            static_cast<double>(done->GetWidth()) / done->GetHeight(), 0.05);
            }
            const CDIBPtr reference = ScaledTo(done, shown->GetSize());
            ASSERT_TRUE(reference.IsValid());
            // The road's size alone: the file undeveloped through the road against the whole
            // undeveloped picture scaled to it.
            const CDIBPtr plain = As24(ThroughRoad(file.path, {}, road));
            ASSERT_TRUE(plain.IsValid());
            const double sizeDifference = orquil::test::MeanByteDifference(ScaledTo(asTaken, plain->GetSize()), plain);
            EXPECT_LE(orquil::test::MeanByteDifference(reference, shown), Allowed(sizeDifference)) << sizeDifference;
        }
    }
}

} // namespace

namespace {

TEST_F(DevelopedPictureTest, AFileOpenedByItsPathIsDevelopedByTheSettingsKeptWithIt)
{
    // Print, PDF and presentations, the web album, upload and compare open files by their path.
    orquil::test::DecoderPlugIns plugIns({ID_DCRAW_PLUGIN_PATH});
    const fs::path dng = m_photos.path() / "kept.dng";
    const fs::path jpeg = m_photos.path() / "kept.jpg";
    ASSERT_TRUE(orquil::test::WriteCfaDng(dng, 192, 128, true));
    ASSERT_TRUE(orquil::test::WriteTestJpeg(jpeg, 192, 128, 3));
    struct Case {
        const char* what;
        fs::path path;
        bool developed; ///< false: the program rewrote the file, its pixels are developed already
    } const cases[] = {{"camera RAW", dng, true}, {"JPEG", jpeg, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::u16string path = orquil::text::Utf8ToUtf16(c.path.string());
        const std::u16string settings = orquil::test::DevelopedShotSettings(c.developed);
        ASSERT_TRUE(StoreDevelopSettingsInXmp(path, settings));
        std::unique_ptr<Image> document = OpenDevelopedDocument(path);
        ASSERT_TRUE(document->Decode(WholePageRequest()));
        const CDIBPtr shown = As24(document->GetPageBestDIB(-1));
        ASSERT_TRUE(shown.IsValid());
        if (!c.developed) {
            EXPECT_EQ(shown->GetWidth(), 192);
            EXPECT_EQ(shown->GetHeight(), 128);
            continue;
        }
        const CDIBPtr done = As24(DevelopModeResult(c.path, settings));
        ASSERT_TRUE(done.IsValid());
        ASSERT_EQ(shown->GetWidth(), done->GetWidth());
        ASSERT_EQ(shown->GetHeight(), done->GetHeight());
        EXPECT_LE(orquil::test::MeanByteDifference(done, shown), 1.0);
    }
}

} // namespace

namespace {

TEST_F(DevelopedPictureTest, AMosaicDecodedForTheDevelopAloneIsDemosaicedInPlaceAndAKeptOneIsLeft)
{
    orquil::test::DecoderPlugIns plugIns({ID_DCRAW_PLUGIN_PATH});
    const fs::path dng = m_photos.path() / "alone.dng";
    ASSERT_TRUE(orquil::test::WriteCfaDng(dng, 192, 128, true));
    const std::u16string path = orquil::text::Utf8ToUtf16(dng.string());
    CDIBPtr pictures[2];
    for (const bool consume : {false, true}) {
        SCOPED_TRACE(consume ? "given up" : "kept");
        DevelopedPictureJob job;
        ASSERT_TRUE(DecodeCameraData(path, job.raw));
        job.settings = orquil::test::DevelopedShotSettings(true);
        job.consumeMosaic = consume;
        const CDIBPtr mosaic = job.raw.mosaic;
        const std::vector<BYTE> before(mosaic->GetBits(), mosaic->GetBits() + mosaic->GetImageSize());
        pictures[consume] = As24(RenderDevelopedPicture(job));
        ASSERT_TRUE(pictures[consume].IsValid());
        const bool untouched = std::equal(before.begin(), before.end(), mosaic->GetBits());
        // Given up, the mosaic itself became the demosaiced picture: no copy of it was made.
        EXPECT_EQ(untouched, !consume);
        EXPECT_EQ(NeedsDemosaic(mosaic), !consume);
    }
    EXPECT_EQ(orquil::test::MeanByteDifference(pictures[0], pictures[1]), 0.0);
}

TEST_F(DevelopedPictureTest, SettingsThatDoNotReadAndAFileThatIsNoRawGiveAPictureNotAFailure)
{
    // Settings text that is not settings develops by the defaults; a file named as a camera RAW
    // that holds no sensor data keeps the picture its decoder made.
    orquil::test::DecoderPlugIns plugIns({ID_DCRAW_PLUGIN_PATH});
    const fs::path dng = m_photos.path() / "shot.dng";
    const fs::path jpeg = m_photos.path() / "photo.jpg";
    ASSERT_TRUE(orquil::test::WriteCfaDng(dng, 96, 64, true));
    ASSERT_TRUE(orquil::test::WriteTestJpeg(jpeg, 96, 64, 1));
    const std::u16string garbage = u"<Develop><Exposure Active=\"1\" Exposure=\"not a number";
    for (const fs::path& file : {dng, jpeg}) {
        SCOPED_TRACE(file.filename().string());
        const CDIBPtr shown = ThroughRoad(file, garbage, kRoads[3]);
        ASSERT_TRUE(shown.IsValid());
        EXPECT_GT(shown->GetWidth(), 0);
    }
    PictureDevelopInput input;
    input.path = orquil::text::Utf8ToUtf16(jpeg.string());
    input.isRaw = true; // the file claims to be one, but gives no mosaic
    input.decoded = CDIBFactory::Acquire()->GetDIB(96, 64, 24);
    input.nativeSize = SIZE{96, 64};
    const std::u16string settings = orquil::test::DevelopedShotSettings(true);
    input.settings = &settings;
    EXPECT_FALSE(DevelopDecodedPicture(input).IsValid());
}

} // namespace

namespace {

using orquil::creators::AutomationError;
using orquil::creators::AutomationValue;

/// A picture the presentation program was handed, read at once as that program reads it.
struct HandedPicture {
    std::u16string file;
    int linked = 0;
    CDIBPtr pixels;
};

/// The presentation program: every call gives an object, every picture added is read.
class PresentationProgram : public orquil::creators::IAutomationObject {
public:
    explicit PresentationProgram(std::vector<HandedPicture>& handed) : m_handed(handed) {}
    bool Invoke(std::int32_t dispid, int kind, const std::vector<AutomationValue>& arguments, AutomationValue& result,
                AutomationError&) override
    {
        if (kind == orquil::creators::DISPATCH_PROPERTYPUT)
            return true;
        constexpr std::int32_t kAddPicture = 15;
        if (dispid == kAddPicture && kind == orquil::creators::DISPATCH_METHOD && arguments.size() >= 2) {
            HandedPicture picture{arguments[0].bstr, arguments[1].i4, CDIBPtr()};
            Image image(picture.file.c_str(), 0);
            if (image.Decode(WholePageRequest()))
                picture.pixels = As24(image.GetPageBestDIB(-1));
            m_handed.push_back(picture);
        }
        result = AutomationValue::Object(std::make_shared<PresentationProgram>(m_handed));
        return true;
    }

private:
    std::vector<HandedPicture>& m_handed;
};

TEST_F(DevelopedPictureTest, APresentationIsHandedTheDevelopedPictureInAFileOfItsOwn)
{
    orquil::test::DecoderPlugIns plugIns({ID_DCRAW_PLUGIN_PATH});
    const fs::path dng = m_photos.path() / "slide.dng";
    const fs::path jpeg = m_photos.path() / "slide.jpg";
    ASSERT_TRUE(orquil::test::WriteCfaDng(dng, 192, 128, true));
    ASSERT_TRUE(orquil::test::WriteTestJpeg(jpeg, 192, 128, 5));
    const std::u16string dngPath = orquil::text::Utf8ToUtf16(dng.string());
    const std::u16string jpegPath = orquil::text::Utf8ToUtf16(jpeg.string());
    const std::u16string settings = orquil::test::DevelopedShotSettings(true);
    ASSERT_TRUE(StoreDevelopSettingsInXmp(dngPath, settings));
    ASSERT_TRUE(StoreDevelopSettingsInXmp(jpegPath, orquil::test::DevelopedShotSettings(false)));
    // A damaged camera file with settings kept beside it: it cannot be developed, so its cell stays
    // empty, as an unreadable file's does.
    const fs::path damaged = m_photos.path() / "damaged.nef";
    orquil::test::WriteFile(damaged, "not a camera file");
    const std::u16string damagedPath = orquil::text::Utf8ToUtf16(damaged.string());
    ASSERT_TRUE(StoreDevelopSettingsInXmp(damagedPath, settings));
    // A camera file without settings: the presentation program reads no camera files either.
    const fs::path plain = m_photos.path() / "plain.dng";
    ASSERT_TRUE(orquil::test::WriteCfaDng(plain, 192, 128, true));
    const std::u16string plainPath = orquil::text::Utf8ToUtf16(plain.string());

    std::vector<HandedPicture> handed;
    orquil::creators::SetAutomationServerFactory(
        [&handed](const std::u16string&, std::int32_t&) { return std::make_shared<PresentationProgram>(handed); });
    {
        orquil::creators::CPowerPoint build;
        build.images = {dngPath, damagedPath, jpegPath, plainPath};
        build.linkPictures = true;
        build.title.enabled = build.caption.enabled = build.notes.enabled = false;
        build.BuildPresentation();
    }
    orquil::creators::SetAutomationServerFactory(nullptr);
    ASSERT_EQ(handed.size(), 3u);

    // The RAW goes as a developed copy of its own, embedded, since the copy goes with the build.
    const HandedPicture& raw = handed[0];
    EXPECT_NE(raw.file, dngPath);
    EXPECT_EQ(raw.linked, 0);
    EXPECT_FALSE(fs::exists(orquil::text::Utf16ToUtf8(raw.file))) << "the copy outlives the build";
    const CDIBPtr done = As24(DevelopModeResult(dng, settings));
    ASSERT_TRUE(done.IsValid());
    ASSERT_TRUE(raw.pixels.IsValid());
    ASSERT_EQ(raw.pixels->GetWidth(), done->GetWidth());
    ASSERT_EQ(raw.pixels->GetHeight(), done->GetHeight());
    // JPEG compression alone parts them.
    EXPECT_LE(orquil::test::MeanByteDifference(done, raw.pixels), 2.0);

    // A file the program rewrites holds its developed pixels: it goes as itself, linked as asked.
    EXPECT_EQ(handed[1].file, jpegPath);
    EXPECT_EQ(handed[1].linked, 1);

    // The camera file without settings goes as the picture its decoder makes, in a copy of its own.
    const HandedPicture& undeveloped = handed[2];
    EXPECT_NE(undeveloped.file, plainPath);
    EXPECT_EQ(undeveloped.linked, 0);
    ASSERT_TRUE(undeveloped.pixels.IsValid());
    EXPECT_EQ(undeveloped.pixels->GetWidth(), 192);
    EXPECT_EQ(undeveloped.pixels->GetHeight(), 128);
}

} // namespace
