// A RAW picture's camera data into the develop page: the decoder's record read by its layout, the
// view-sized linear copy of the mosaic, the decode of a DNG through the RAW plug-in, and the page
// developing previews and the proof from the mosaic rather than from the decoded picture.

#include "develop/page/CDevelopBackgroundProcessor.h"
#include "develop/page/CDevelopDlg.h"
#include "develop/page/CDevelopGroup.h"
#include "develop/page/CDevelopPage.h"
#include "tests/support/FakeDevelopPageHost.h"
#include "develop/page/CDevelopPreviewGroup.h"
#include "develop/page/DevelopRawDecode.h"
#include "develop/page/DevelopRawSource.h"
#include "develop/page/DevelopedPicture.h"
#include "edit/CScreenMessageThingee.h"
#include "edit/develop/CDevelopSession.h"
#include "imaging/develop/tune/CameraColourSpec.h"

#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "imaging/CDevelopParams.h"
#include "imaging/DevelopSettingsText.h"
#include "imaging/FormatConversion.h"
#include "imaging/ImageScaling.h"
#include "imaging/develop/ApplyDevelopProcessing.h"
#include "imaging/develop/CDevelopProcessor.h"
#include "platform/base/Text.h"
#include "plugins/PlugInManager.h"
#include "qxm/ID_DCRaw/RawDecodeInfo.h"
#include "tests/support/TestApplication.h"
#include "tests/support/TestDng.h"
#include "tests/support/TestSupport.h"
#include "ui/sliders/CurveControl.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QSpinBox>
#include <QToolButton>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>

namespace {

using orquil::qxm::RawDecodeInfo;
namespace fs = std::filesystem;

/// RGGB from the top of an even-height mosaic, as memory rows bottom-up count it: GBRG.
constexpr std::uint32_t kGbrgBottomUp = 0x49494949;

CDIBPtr MakeImage(int width, int height, int bits)
{
    CDIBFactory::CreateInstance();
    return CDIBFactory::Acquire()->GetDIB(width, height, bits);
}

/// A mosaic whose sites hold red, green or blue of a flat colour in their own channel.
CDIBPtr FlatMosaic(int width, int height, std::uint32_t pattern, const int (&rgb)[3])
{
    CDIBPtr mosaic = MakeImage(width, height, 64);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<std::uint16_t*>(mosaic->GetScanLine(y));
        for (int x = 0; x < width; ++x) {
            int c = static_cast<int>((pattern >> ((((y << 1) & 14) | (x & 1)) << 1)) & 3);
            c = c == 3 ? 1 : c;
            std::uint16_t* site = row + 4 * x;
            site[0] = site[1] = site[2] = site[3] = 0;
            site[c] = static_cast<std::uint16_t>(rgb[c]);
        }
    }
    return mosaic;
}

RawDecodeInfo MosaicRecord()
{
    RawDecodeInfo info{};
    info.flags = 0x2 | 0x4 | 0x8 | 0x10 | 0x80;
    const float shot[4] = {2.0f, 1.0f, 1.5f, 1.0f};
    std::memcpy(info.multipliers, shot, sizeof shot);
    const std::int32_t head[8] = {1, 0, 3, 16383, static_cast<std::int32_t>(kGbrgBottomUp), 2, 2, -1};
    std::memcpy(info.renderHead, head, sizeof head);
    info.cameraValues[0] = 256;
    info.cameraValues[3] = 200;
    std::u16string make = u"Maker";
    std::copy(make.begin(), make.end(), info.make);
    info.orientation = 90;
    for (int k = 0; k < 4; ++k)
        info.wideMultipliers[k] = shot[k];
    return info;
}

TEST(DevelopRawRecord, TheDecodersRecordIsReadByItsLayoutAndBadFieldsTakeDefaults)
{
    struct Case {
        const char* name;
        void (*change)(RawDecodeInfo&);
        bool read;
        int orientation;
        double red;
        int black;
    } const cases[] = {
        {"a sensor mosaic", [](RawDecodeInfo&) {}, true, 90, 2.0, 256},
        {"no render head", [](RawDecodeInfo& i) { i.flags &= ~0x4u; }, false, 0, 0, 0},
        {"a developed picture (pattern 0)", [](RawDecodeInfo& i) { i.renderHead[4] = 0; }, false, 0, 0, 0},
        {"one colour", [](RawDecodeInfo& i) { i.renderHead[2] = 1; }, false, 0, 0, 0},
        {"white level 0", [](RawDecodeInfo& i) { i.renderHead[3] = 0; }, false, 0, 0, 0},
        {"white level past 16 bits", [](RawDecodeInfo& i) { i.renderHead[3] = 70000; }, false, 0, 0, 0},
        {"a turn past a whole one", [](RawDecodeInfo& i) { i.orientation = 450; }, true, 90, 2.0, 256},
        {"a turn of -90", [](RawDecodeInfo& i) { i.orientation = -90; }, true, 270, 2.0, 256},
        {"no quarter turn", [](RawDecodeInfo& i) { i.orientation = 45; }, true, 0, 2.0, 256},
        {"no number", [](RawDecodeInfo& i) {
             i.wideMultipliers[0] = std::numeric_limits<double>::quiet_NaN();
             i.multipliers[0] = -1.0f;
         }, true, 90, 1.0, 256},
        {"black above white", [](RawDecodeInfo& i) { i.cameraValues[0] = 20000; }, true, 90, 2.0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RawDecodeInfo info = MosaicRecord();
        c.change(info);
        DevelopRawSource source;
        ASSERT_EQ(ReadRawDecodeRecord(&info, sizeof info, source), c.read);
        if (!c.read)
            continue;
        EXPECT_EQ(source.settings.mosaic, static_cast<std::int32_t>(kGbrgBottomUp));
        EXPECT_EQ(source.settings.whiteLevel, 16383);
        EXPECT_EQ(source.settings.colorCount, 3);
        // The 2 x 2 of the head is the pattern's cell, not a row repeat.
        EXPECT_EQ(source.settings.patternRows, 1);
        EXPECT_EQ(source.settings.patternColumns, 1);
        EXPECT_EQ(source.settings.orientation, c.orientation);
        EXPECT_EQ(source.orientation, c.orientation);
        EXPECT_DOUBLE_EQ(source.settings.multipliers[0], c.red);
        EXPECT_DOUBLE_EQ(source.settings.multipliers[2], 1.5);
        EXPECT_EQ(source.settings.cameraValues[0], c.black);
        EXPECT_EQ(source.settings.cameraValues[3], 200);
        EXPECT_EQ(source.settings.cameraDescription[0], u"Maker");
        EXPECT_TRUE(source.hasCameraMultipliers);
    }
    // A short block is never read past its end.
    RawDecodeInfo info = MosaicRecord();
    DevelopRawSource source;
    EXPECT_FALSE(ReadRawDecodeRecord(&info, sizeof info - 1, source));
    EXPECT_FALSE(ReadRawDecodeRecord(nullptr, sizeof info, source));
}

TEST(DevelopRawRecord, TheCamerasColourMatricesComeWithTheirLights)
{
    const double first[9] = {0.6, -0.1, -0.1, -0.7, 1.4, 0.4, -0.1, 0.1, 0.8};
    const double second[9] = {0.5, -0.05, -0.1, -0.8, 1.6, 0.3, -0.15, 0.2, 0.75};
    struct Case {
        const char* name;
        void (*change)(RawDecodeInfo&);
        std::uint32_t light1, light2;
    } const cases[] = {
        {"both matrices", [](RawDecodeInfo&) {}, 17, 21},
        {"the first alone", [](RawDecodeInfo& i) { i.colorIlluminant2 = 0; }, 17, 0},
        {"no flag", [](RawDecodeInfo& i) { i.flags &= ~orquil::qxm::RAW_INFO_COLOR_MATRICES; }, 0, 0},
        {"no light for the first", [](RawDecodeInfo& i) { i.colorIlluminant1 = 0; }, 0, 0},
        {"a light code past the table", [](RawDecodeInfo& i) { i.colorIlluminant1 = 70000; }, 0, 0},
        {"no number in the first",
         [](RawDecodeInfo& i) { i.colorMatrix1[4] = std::numeric_limits<double>::infinity(); }, 0, 0},
        {"an empty second", [](RawDecodeInfo& i) { std::fill(std::begin(i.colorMatrix2), std::end(i.colorMatrix2), 0.0); },
         17, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RawDecodeInfo info = MosaicRecord();
        info.flags |= orquil::qxm::RAW_INFO_COLOR_MATRICES;
        std::copy(std::begin(first), std::end(first), info.colorMatrix1);
        std::copy(std::begin(second), std::end(second), info.colorMatrix2);
        info.colorIlluminant1 = 17;
        info.colorIlluminant2 = 21;
        c.change(info);
        DevelopRawSource source;
        ASSERT_TRUE(ReadRawDecodeRecord(&info, sizeof info, source));
        const dng_camera_profile& profile = source.settings.renderParams.CameraProfile;
        // An absent matrix is an empty one (the lights keep their defaults).
        EXPECT_EQ(profile.ColorMatrix1().IsEmpty(), c.light1 == 0);
        EXPECT_EQ(profile.ColorMatrix2().IsEmpty(), c.light2 == 0);
        if (c.light1 != 0) {
            EXPECT_EQ(profile.CalibrationIlluminant1(), c.light1);
            EXPECT_DOUBLE_EQ(profile.ColorMatrix1()(1, 2), 0.4);
        }
        if (c.light2 != 0) {
            EXPECT_EQ(profile.CalibrationIlluminant2(), c.light2);
            EXPECT_DOUBLE_EQ(profile.ColorMatrix2()(2, 0), -0.15);
        }
    }
}

TEST(DevelopRawViewSource, BoxesOfTheMosaicAverageEachColourOverItsOwnSites)
{
    const int rgb[3] = {1000, 2000, 3000};
    const CDIBPtr mosaic = FlatMosaic(64, 48, kGbrgBottomUp, rgb);
    struct Case {
        SIZE target;
        bool made;
    } const cases[] = {
        {{32, 24}, true}, // two by two sites a box
        {{10, 7}, true},  // uneven boxes
        {{33, 24}, false}, // a box of one column misses a colour
        {{0, 24}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.target.cx << " x " << c.target.cy);
        const CDIBPtr boxes = AverageMosaicBoxes(mosaic, kGbrgBottomUp, c.target);
        ASSERT_EQ(boxes.IsValid() != nullptr, c.made);
        if (!c.made)
            continue;
        EXPECT_EQ(boxes->GetWidth(), c.target.cx);
        EXPECT_EQ(boxes->GetHeight(), c.target.cy);
        EXPECT_TRUE(boxes->GetFlags() & 32u);
        for (int y = 0; y < c.target.cy; ++y) {
            const auto* row = reinterpret_cast<const std::uint16_t*>(boxes->GetScanLine(y));
            for (int x = 0; x < c.target.cx; ++x)
                for (int k = 0; k < 3; ++k)
                    ASSERT_EQ(row[4 * x + k], rgb[k]) << x << "," << y << " channel " << k;
        }
    }
}

TEST(DevelopRawViewSource, EveryBoxAveragingGivesItsPinnedBytes)
{
    // Uneven sites (each channel its own ramp, noise from a hash) under several patterns and box
    // layouts, pattern 0 for a demosaiced picture (all three channels a site, enlarged too).
    struct Case {
        int width, height;
        std::uint32_t pattern;
        SIZE target;
        std::uint64_t hash; ///< of the result's rows; 0: no result
    } const cases[] = {
        {64, 48, kGbrgBottomUp, {32, 24}, 0x9752f899aa915d8full},
        {64, 48, kGbrgBottomUp, {10, 7}, 0xb340dd7dddf5da09ull},
        {61, 47, kGbrgBottomUp, {9, 13}, 0xb721e514adeaa519ull},
        {61, 47, 0x16161616u, {30, 23}, 0xded4e1904ba24819ull},
        {200, 130, 0x94949494u, {37, 29}, 0x5186ce323d82562full},
        {200, 130, 0x61616161u, {1, 1}, 0x6d4b4f4585db244eull},
        {96, 64, kGbrgBottomUp, {96, 64}, 0}, // boxes of one site miss colours
        {33, 21, 0, {33, 21}, 0xb224fa16fda0502dull},
        {33, 21, 0, {7, 5}, 0x356ade0f994c3974ull},
        {33, 21, 0, {50, 40}, 0x13a5acbcca88195full},
        {1001, 667, kGbrgBottomUp, {300, 200}, 0xe37ec96e1ac5088bull},
        {64, 48, kGbrgBottomUp, {33, 24}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " pattern " << c.pattern << " to "
                                        << c.target.cx << " x " << c.target.cy);
        CDIBPtr mosaic = MakeImage(c.width, c.height, 64);
        ASSERT_TRUE(mosaic.IsValid());
        for (int y = 0; y < c.height; ++y) {
            auto* row = reinterpret_cast<std::uint16_t*>(mosaic->GetScanLine(y));
            for (int x = 0; x < c.width; ++x) {
                const std::uint32_t noise = (static_cast<std::uint32_t>(x) * 2654435761u) ^ (static_cast<std::uint32_t>(y) * 40503u);
                for (int k = 0; k < 4; ++k)
                    row[4 * x + k] = static_cast<std::uint16_t>((x * 97 + y * 31 + k * 4000 + (noise >> (k * 5)) % 700) & 0xffff);
                if (c.pattern != 0) {
                    // One measured value a site, in its own channel.
                    const int index = static_cast<int>((c.pattern >> ((((y << 1) & 14) | (x & 1)) << 1)) & 3);
                    const int channel = index == 3 ? 1 : index;
                    for (int k = 0; k < 4; ++k)
                        if (k != channel)
                            row[4 * x + k] = 0;
                }
            }
        }
        const CDIBPtr boxes = AverageMosaicBoxes(mosaic, c.pattern, c.target);
        std::uint64_t hash = 0;
        if (boxes.IsValid()) {
            hash = 1469598103934665603ull;
            for (int y = 0; y < boxes->GetHeight(); ++y) {
                const BYTE* row = boxes->GetScanLine(y);
                for (int i = 0; i < boxes->GetWidth() * 8; ++i)
                    hash = (hash ^ row[i]) * 1099511628211ull;
            }
        }
        EXPECT_EQ(hash, c.hash);
    }
}

TEST(DevelopRawViewSource, AViewLargerThanHalfTheMosaicIsDemosaicedFirst)
{
    const int rgb[3] = {1000, 2000, 3000};
    DevelopRawSource source;
    source.mosaic = FlatMosaic(64, 48, kGbrgBottomUp, rgb);
    source.settings.mosaic = static_cast<std::int32_t>(kGbrgBottomUp);
    source.settings.whiteLevel = 16383;
    source.settings.multipliers = {1.0, 1.0, 1.0, 1.0};
    for (const SIZE target : {SIZE{48, 36}, SIZE{64, 48}, SIZE{70, 50}}) {
        SCOPED_TRACE(testing::Message() << target.cx << " x " << target.cy);
        const CDIBPtr view = MakeRawViewSource(source, target);
        ASSERT_TRUE(view.IsValid());
        EXPECT_EQ(view->GetWidth(), target.cx);
        EXPECT_EQ(view->GetHeight(), target.cy);
        // Away from the frame a flat mosaic demosaics to its own colour.
        const auto* row = reinterpret_cast<const std::uint16_t*>(view->GetScanLine(target.cy / 2));
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(row[4 * (target.cx / 2) + k], rgb[k], 20) << k;
    }
    // The mosaic itself is left as it was.
    const auto* site = reinterpret_cast<const std::uint16_t*>(source.mosaic->GetScanLine(0));
    EXPECT_EQ(site[1], 2000);
    EXPECT_EQ(site[0], 0);
}

// ---- The decode through the RAW plug-in ----

/// The picture's bytes, row by row without the padding, as one number.
std::uint64_t PixelHash(const CDIBPtr& image)
{
    const int rowBytes = (image->GetWidth() * image->GetBitCount() + 7) / 8;
    std::uint64_t hash = 1469598103934665603ull;
    for (int y = 0; y < image->GetHeight(); ++y) {
        const BYTE* row = image->GetScanLine(y);
        for (int i = 0; i < rowBytes; ++i)
            hash = (hash ^ row[i]) * 1099511628211ull;
    }
    return hash;
}

/// Develop mode's first preview and final proof of a decoded noisy mosaic at the RAW defaults,
/// hashed from the page's own road before the session's job took the demosaic.
struct DecodedMosaicPin {
    int width, height;
    SIZE view;
    std::uint64_t preview, proof;
};
constexpr DecodedMosaicPin kDecodedMosaicPins[] = {{192, 128, {80, 54}, 0xd82742a4401eb365ull, 0xe62b566c8497f16full},
                                                   {130, 86, {64, 42}, 0x0ae77dfab9459ef4ull, 0x5e8a0950f044f14dull}};

class DevelopRawDecodeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CDIBFactory::CreateInstance();
        const auto plugIns = m_program.path() / "PlugIns";
        fs::create_directories(plugIns);
        fs::copy_file(ID_DCRAW_PLUGIN_PATH, plugIns / "ID_DCRaw.qxm");
        PlugInManagerStartup startup;
        startup.productTitle = u"Orquil Vantor 7";
        startup.programFolder = orquil::text::Utf8ToUtf16(m_program.path().string());
        ThePlugInManager().Init(startup);
        ThePlugInManager().ScanPlugIns(PLUGIN_KIND_DECODER);
    }
    void TearDown() override { ThePlugInManager().Shutdown(); }

    /// The develop sheet on a noisy DNG of that size, its page made, as Develop mode opens it.
    std::unique_ptr<CDevelopDlg> OpenSheetOnNoisyDng(int width, int height, QWidget* window = nullptr)
    {
        const std::u16string path = orquil::text::Utf8ToUtf16(WriteDng(width, height, true).string());
        auto sheet = std::make_unique<CDevelopDlg>(nullptr, CDevelopPage::ProcessorMaker{}, [path] {
            DevelopRawSource raw;
            DecodeCameraData(path, raw);
            return raw;
        });
        sheet->CreatePageWindow(window);
        return sheet;
    }

    /// A CFA DNG of an RGGB mosaic, a ramp across (with noise: uneven sites), above a black level.
    fs::path WriteDng(int width, int height, bool noisy = false)
    {
        const fs::path path = m_photos.path() / "photo.dng";
        EXPECT_TRUE(orquil::test::WriteCfaDng(path, width, height, noisy));
        return path;
    }

    orquil::test::ScopedTempDir m_program;
    orquil::test::ScopedTempDir m_photos;
};

TEST_F(DevelopRawDecodeTest, ADngGivesItsSensorMosaicWithItsDescription)
{
    const fs::path path = WriteDng(96, 64);
    DevelopRawSource source;
    ASSERT_TRUE(DecodeCameraData(orquil::text::Utf8ToUtf16(path.string()), source));
    ASSERT_TRUE(source.IsUsable());
    EXPECT_EQ(source.mosaic->GetWidth(), 96);
    EXPECT_EQ(source.mosaic->GetHeight(), 64);
    EXPECT_EQ(source.mosaic->GetBitCount(), 64);
    EXPECT_EQ(source.settings.mosaic, static_cast<std::int32_t>(kGbrgBottomUp));
    // The black level is off and the white level at full scale.
    EXPECT_EQ(source.settings.whiteLevel, 65535);
    EXPECT_EQ(source.settings.cameraValues[0], 0);
    // Memory row 0 is the bottom picture row: a green site first (G B of the last RGGB row pair);
    // the ramp starts at the black level.
    const auto* bottom = reinterpret_cast<const std::uint16_t*>(source.mosaic->GetScanLine(0));
    EXPECT_EQ(bottom[0], 0);
    EXPECT_EQ(bottom[1], 0);
    EXPECT_GT(bottom[4 * 2 + 1], 0);
    EXPECT_GT(bottom[4 * 3 + 2], 0);
    // The writer's colour matrix (XYZ to linear sRGB under D65) reaches the develop settings.
    const dng_camera_profile& profile = source.settings.renderParams.CameraProfile;
    ASSERT_EQ(profile.ColorMatrix1().Rows(), 3u);
    EXPECT_EQ(profile.CalibrationIlluminant1(), 21u);
    EXPECT_NEAR(profile.ColorMatrix1()(0, 0), 3.2404542, 1e-5);
    EXPECT_NEAR(profile.ColorMatrix1()(2, 1), -0.2040259, 1e-5);
    EXPECT_TRUE(CameraColourSpec(profile).IsUsable());
}

TEST_F(DevelopRawDecodeTest, TheDecodedMosaicKeepsItsPinnedBytes)
{
    struct Case {
        int width, height;
        std::uint64_t hash;
    } const cases[] = {{96, 64, 0xe80607547da855a1ull}, {130, 86, 0x90dbcfc93ace9b66ull}, {128, 40, 0x51019b9f9b3382c7ull}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        const fs::path path = WriteDng(c.width, c.height, true);
        DevelopRawSource source;
        ASSERT_TRUE(DecodeCameraData(orquil::text::Utf8ToUtf16(path.string()), source));
        ASSERT_EQ(source.mosaic->GetBitCount(), 64);
        EXPECT_EQ(PixelHash(source.mosaic), c.hash);
        EXPECT_EQ(source.settings.mosaic, static_cast<std::int32_t>(kGbrgBottomUp));
    }
}

TEST_F(DevelopRawDecodeTest, TheFirstPreviewOfADecodedMosaicKeepsItsPinnedBytes)
{
    // Develop's first view of a RAW file: its camera data, the view-sized copy of the mosaic and
    // the page's preview at the RAW defaults with the shot's white balance.
    struct Case {
        int width, height;
        SIZE view;
        std::uint64_t hash;
    } const cases[] = {{192, 128, {80, 54}, 0xd82742a4401eb365ull}, {130, 86, {64, 42}, 0x0ae77dfab9459ef4ull}};
    const CDIBPtr shownPicture = CDIBFactory::Acquire()->GetDIB(1, 1, 24);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        const fs::path path = WriteDng(c.width, c.height, true);
        DevelopRawSource raw;
        ASSERT_TRUE(DecodeCameraData(orquil::text::Utf8ToUtf16(path.string()), raw));
        const CDIBPtr view = MakeRawViewSource(raw, c.view);
        ASSERT_TRUE(view.IsValid());
        DevelopRequest request = CDevelopPage::MakePreviewRequest(MakeRawRequestTemplate(raw), view, raw.mosaic->GetSize());
        request.wantHistograms = 1;
        request.lightingRefresh = 1;
        CDevelopParams settings(1);
        settings.WhiteBalance.AsShot = 1;
        CDevelopProcessor processor;
        processor.SetRequest(request);
        CDIBPtr out;
        const CDIBPtr shown = CDevelopPage::InInputsDepth(processor.Apply(out, view, settings), shownPicture);
        ASSERT_TRUE(shown.IsValid());
        EXPECT_EQ(shown->GetWidth(), c.view.cx);
        EXPECT_EQ(shown->GetHeight(), c.view.cy);
        EXPECT_EQ(PixelHash(shown), c.hash);
    }
}

TEST_F(DevelopRawDecodeTest, DevelopModesFirstPreviewAndProofOfADecodedMosaicKeepTheirPinnedBytes)
{
    // Develop mode's own road: the sheet hands the page the camera data, the page previews the
    // view-sized copy of the mosaic and proves the mosaic itself, at the RAW defaults.
    orquil::test::EnsureApplication();
    for (const DecodedMosaicPin& c : kDecodedMosaicPins) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        const std::unique_ptr<CDevelopDlg> sheet = OpenSheetOnNoisyDng(c.width, c.height);
        CDevelopPage* page = sheet->GetPage();
        ASSERT_NE(page, nullptr);
        ASSERT_TRUE(page->HasRawMosaic());
        const CDIBPtr shownPicture = CDIBFactory::Acquire()->GetDIB(c.view.cx, c.view.cy, 24);
        CDIBPtr preview;
        ASSERT_TRUE(page->RenderFilteredImage(shownPicture, preview, nullptr, nullptr));
        ASSERT_EQ(preview->GetWidth(), c.view.cx);
        EXPECT_EQ(PixelHash(preview), c.preview);
        int complete = 0;
        const CDIBPtr proof = page->GetDevelopedImageProof(&complete, CDevelopPage::kProofFinal);
        ASSERT_TRUE(proof.IsValid());
        EXPECT_EQ(proof->GetWidth(), c.width);
        EXPECT_EQ(PixelHash(proof), c.proof);
    }
}

TEST_F(DevelopRawDecodeTest, TheSessionsJobDemosaicsTheMosaicOnceAndTheProofOfItsResultKeepsThePinnedBytes)
{
    // Once the first preview is shown the page is idle: the session's job runs the chain's own
    // demosaic of the mosaic, and the proof develops that result to the bytes the proof of the
    // mosaic itself has (the pins above).
    orquil::test::EnsureApplication();
    for (const DecodedMosaicPin& c : kDecodedMosaicPins) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        const std::unique_ptr<CDevelopDlg> sheet = OpenSheetOnNoisyDng(c.width, c.height);
        CDevelopPage* page = sheet->GetPage();
        ASSERT_NE(page, nullptr);
        CDevelopSession& session = page->GetDevelopSession();
        EXPECT_TRUE(session.GetRawState().fullQualityDemosaicPending);
        const CDIBPtr camera = session.GetSourceBeforeTransform();

        const CDIBPtr shownPicture = CDIBFactory::Acquire()->GetDIB(c.view.cx, c.view.cy, 24);
        CDIBPtr preview;
        ASSERT_TRUE(page->RenderFilteredImage(shownPicture, preview, nullptr, nullptr));
        EXPECT_EQ(PixelHash(preview), c.preview);
        QCoreApplication::sendPostedEvents(); // the render's end: the demosaic starts, no proof beside it
        if (page->GetProofRenderer().IsRunning()) {
            // The demosaic may already have ended and been taken in: a proof then develops its result.
            DevelopRequest early;
            page->GetProofRenderer().GetRequest(early);
            EXPECT_EQ(early.demosaicInput, 0) << "a proof demosaics the mosaic beside the session's job";
        } else {
            CDIBPtr none;
            page->GetProofRenderer().GetResult(none);
            EXPECT_FALSE(none.IsValid());
        }

        int complete = 0;
        const CDIBPtr proof = page->GetDevelopedImageProof(&complete, CDevelopPage::kProofFinal);
        ASSERT_TRUE(proof.IsValid());
        EXPECT_EQ(PixelHash(proof), c.proof);
        EXPECT_FALSE(session.HasJob());
        EXPECT_FALSE(session.GetRawState().fullQualityDemosaicPending);
        const CDIBPtr developed = session.GetSourceBeforeTransform();
        ASSERT_TRUE(developed.IsValid());
        EXPECT_FALSE(developed == camera);
        EXPECT_NE(developed->GetFlags() & 32u, 0u);
        DevelopRequest proved;
        page->GetProofRenderer().GetRequest(proved);
        EXPECT_EQ(proved.demosaicInput, 0);

        // The next idle moment demosaics nothing again: its proof develops the same result.
        CDIBPtr again;
        ASSERT_TRUE(page->RenderFilteredImage(shownPicture, again, nullptr, nullptr));
        QCoreApplication::sendPostedEvents();
        EXPECT_FALSE(session.HasJob());
        EXPECT_EQ(PixelHash(page->GetDevelopedImageProof(&complete, CDevelopPage::kProofFinal)), c.proof);
        page->GetProofRenderer().GetRequest(proved);
        EXPECT_TRUE(proved.fullSource == developed);
    }
}

/// Develop mode's first view of a decoded noisy mosaic whose settings straighten it or correct
/// its lens distortion, geometry that makes the first view a reduced pass. Hashed from the page's
/// own road before that view went through the session's render of its view sources: the preview,
/// which the reduced pass keeps where the view is exactly the mosaic reduced and the preview after
/// the full-size job keeps in every case, and the view source that job brings.
struct GeometryViewPin {
    const char* what;
    int width, height;
    SIZE view;
    double straighten;
    int distortion;
    bool exactReduction;
    SIZE shown;
    std::uint64_t preview, viewSource;
};
constexpr GeometryViewPin kGeometryViewPins[] = {
    {"straightened, view half the mosaic", 192, 128, {96, 64}, 2.5, 0, true, {98, 68}, 0x9b75da70867dcb83ull,
     0x463d763071186024ull},
    {"lens distortion, view a third", 195, 129, {65, 43}, 0.0, 30, true, {65, 43}, 0x76f73320739a259eull,
     0xfd5bd10b98153d8eull},
    {"straightened, view of another ratio", 192, 128, {80, 54}, -4.0, 0, false, {83, 59}, 0x08d96f9ff047b13cull,
     0xb75bb076652292a3ull},
};

/// The page's settings with the case's geometry in them.
void GiveGeometry(CDevelopPage& page, const GeometryViewPin& c)
{
    std::u16string text;
    page.GetXMLParameterString(text);
    CDevelopParams settings(1);
    ASSERT_TRUE(ParseDevelopSettings(text, settings));
    if (c.straighten != 0.0) {
        settings.Rotation.Active = 1;
        settings.Rotation.StraightenAngle = c.straighten;
    }
    if (c.distortion != 0) {
        settings.LensDistortion.bActive = 1;
        settings.LensDistortion.nCorrection = c.distortion;
    }
    DevelopGroupMask all;
    all.SetAll();
    text.clear();
    WriteDevelopSettings(settings, all, text);
    page.SetXMLParameterString(text);
}

TEST_F(DevelopRawDecodeTest, TheFirstViewWithGeometryIsTheSessionsReducedPassAndKeepsItsPinnedBytes)
{
    orquil::test::EnsureApplication();
    for (const GeometryViewPin& c : kGeometryViewPins) {
        SCOPED_TRACE(c.what);
        const std::unique_ptr<CDevelopDlg> sheet = OpenSheetOnNoisyDng(c.width, c.height);
        CDevelopPage* page = sheet->GetPage();
        ASSERT_NE(page, nullptr);
        GiveGeometry(*page, c);
        CDevelopSession& session = page->GetDevelopSession();
        const CDIBPtr camera = session.GetSourceBeforeTransform();
        const CDIBPtr shownPicture = CDIBFactory::Acquire()->GetDIB(c.view.cx, c.view.cy, 24);

        // The first view is the reduced pass; the full-size job follows it.
        CDIBPtr preview;
        ASSERT_TRUE(page->RenderFilteredImage(shownPicture, preview, nullptr, nullptr));
        ASSERT_TRUE(preview.IsValid());
        EXPECT_EQ(preview->GetWidth(), c.shown.cx);
        EXPECT_EQ(preview->GetHeight(), c.shown.cy);
        if (c.exactReduction) {
            EXPECT_EQ(PixelHash(preview), c.preview);
        }
        EXPECT_TRUE(session.IsReducedSize());
        ASSERT_TRUE(session.HasJob());

        // Its end brings the full-size view (and would start the full-quality demosaic, which the
        // test keeps out: it is another road).
        EXPECT_TRUE(session.GetRawState().fullQualityDemosaicPending);
        session.RawState().fullQualityDemosaicPending = false;
        session.WaitDevelopJob();
        QCoreApplication::sendPostedEvents();
        EXPECT_FALSE(session.HasJob());
        EXPECT_FALSE(session.IsReducedSize());
        EXPECT_TRUE(session.GetSourceBeforeTransform() == camera);
        const CDIBPtr view = session.GetViewSource({c.view.cx, c.view.cy});
        ASSERT_TRUE(view.IsValid());
        EXPECT_EQ(PixelHash(view), c.viewSource);
        CDIBPtr full;
        ASSERT_TRUE(page->RenderFilteredImage(shownPicture, full, nullptr, nullptr));
        EXPECT_TRUE(view == session.GetViewSource({c.view.cx, c.view.cy})); // made once
        EXPECT_EQ(PixelHash(full), c.preview);
    }
}

TEST_F(DevelopRawDecodeTest, APreviewAtHalfSizeIsThePictureTheOtherRoadsDevelopAtHalfSize)
{
    // Thumbnails, viewers and batch runs develop a RAW wanted at half its size from the mosaic
    // reduced to that size, at radii scaled to it: Develop mode's preview of that size must be
    // that very picture, its red eyes and detail work done on the same 16-bit values.
    orquil::test::EnsureApplication();
    const std::u16string path = orquil::text::Utf8ToUtf16(WriteDng(192, 128, true).string());
    struct Case {
        const char* what;
        bool detail;
    } const cases[] = {{"at the RAW defaults", false}, {"with strong sharpening and noise removal", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::unique_ptr<CDevelopDlg> sheet = OpenSheetOnNoisyDng(192, 128);
        CDevelopPage* page = sheet->GetPage();
        ASSERT_NE(page, nullptr);
        if (c.detail) {
            CDevelopParams settings(1);
            page->GetDevelopSettings(settings);
            settings.Sharpening.Active = 1;
            settings.Sharpening.Amount = 200;
            settings.Sharpening.Radius = 3;
            settings.NoiseReduction.Active = 1;
            settings.NoiseReduction.Luma = 60;
            settings.NoiseReduction.Color = 60;
            page->SetDevelopSettings(settings, nullptr);
        }
        CDIBPtr preview;
        ASSERT_TRUE(page->RenderFilteredImage(CDIBFactory::Acquire()->GetDIB(96, 64, 24), preview, nullptr, nullptr));
        ASSERT_EQ(preview->GetBitCount(), 24);

        DevelopedPictureJob job;
        ASSERT_TRUE(DecodeCameraData(path, job.raw));
        page->GetXMLParameterString(job.settings);
        job.scale = 0.5;
        CDIBPtr elsewhere = RenderDevelopedPicture(job);
        ASSERT_TRUE(elsewhere.IsValid());
        if (elsewhere->GetBitCount() == 64)
            elsewhere = Convert48To24(elsewhere, nullptr, nullptr);
        ASSERT_EQ(elsewhere->GetWidth(), preview->GetWidth());
        ASSERT_EQ(elsewhere->GetHeight(), preview->GetHeight());
        EXPECT_EQ(PixelHash(preview), PixelHash(elsewhere));
    }
}

/// Figures of a developed picture (of 8 or 16 bits a channel), to see which way a control moved it.
struct PictureFigures {
    double light = 0, spread = 0, warmth = 0, colourfulness = 0;
};

PictureFigures FiguresOf(const CDIBPtr& developed)
{
    PictureFigures f;
    const CDIBPtr image = developed.IsValid() && developed->GetBitCount() == 64 ? Convert48To24(developed, nullptr, nullptr)
                                                                                : developed;
    if (!image.IsValid() || image->GetBitCount() != 24)
        return f;
    double sum = 0, squares = 0, warmth = 0, colour = 0;
    const double n = static_cast<double>(image->GetWidth()) * image->GetHeight();
    for (int y = 0; y < image->GetHeight(); ++y) {
        const BYTE* row = image->GetScanLine(y);
        for (int x = 0; x < image->GetWidth(); ++x) {
            const int b = row[3 * x], g = row[3 * x + 1], r = row[3 * x + 2];
            const double luma = 0.299 * r + 0.587 * g + 0.114 * b;
            sum += luma;
            squares += luma * luma;
            warmth += r - b;
            colour += std::max({r, g, b}) - std::min({r, g, b});
        }
    }
    f.light = sum / n;
    f.spread = std::sqrt(std::max(0.0, squares / n - f.light * f.light));
    f.warmth = warmth / n;
    f.colourfulness = colour / n;
    return f;
}

TEST_F(DevelopRawDecodeTest, TheTuneControlsMoveThePreviewAndTheSavedPictureOfARawPicture)
{
    // Each control is moved on the page of a RAW picture after a first preview and proof, as a
    // photographer does: both renders must follow it, each the expected way.
    struct Case {
        const char* what;
        const char16_t* group;
        int slider, position;
        double PictureFigures::*figure;
        int direction;
    } const cases[] = {
        {"exposure up", u"Exposure", 27288, 100, &PictureFigures::light, +1},
        {"exposure down", u"Exposure", 27288, -100, &PictureFigures::light, -1},
        {"contrast up", u"Exposure", 27289, 80, &PictureFigures::spread, +1},
        {"contrast down", u"Exposure", 27289, -80, &PictureFigures::spread, -1},
        {"saturation up", u"Exposure", 27295, 80, &PictureFigures::colourfulness, +1},
        {"warmer light", u"White Balance", 27292, 60, &PictureFigures::warmth, +1},
        {"cooler light", u"White Balance", 27292, -60, &PictureFigures::warmth, -1},
    };
    orquil::test::EnsureApplication();
    const SIZE viewSize{80, 54};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::unique_ptr<CDevelopDlg> sheet = OpenSheetOnNoisyDng(192, 128);
        CDevelopPage* page = sheet->GetPage();
        ASSERT_NE(page, nullptr);
        ASSERT_TRUE(page->HasRawMosaic());
        CDevelopGroup* group = page->GetTab(CDevelopPage::kTune)->FindGroup(c.group);
        ASSERT_NE(group, nullptr);
        const CDIBPtr shownPicture = CDIBFactory::Acquire()->GetDIB(viewSize.cx, viewSize.cy, 24);
        auto preview = [&] {
            CDIBPtr out;
            EXPECT_TRUE(page->RenderFilteredImage(shownPicture, out, nullptr, nullptr));
            return FiguresOf(out).*c.figure;
        };
        auto saved = [&] {
            int complete = 0;
            return FiguresOf(page->GetDevelopedImageProof(&complete, CDevelopPage::kProofFinal)).*c.figure;
        };
        const double previewBefore = preview();
        const double savedBefore = saved();
        group->MoveSlider(c.slider, c.position);
        ASSERT_EQ(group->GetSliderPosition(c.slider), c.position);
        const double previewAfter = preview();
        const double savedAfter = saved();
        EXPECT_GT(c.direction * (previewAfter - previewBefore), 0.1) << previewBefore << " -> " << previewAfter;
        EXPECT_GT(c.direction * (savedAfter - savedBefore), 0.1) << savedBefore << " -> " << savedAfter;
    }
}

TEST_F(DevelopRawDecodeTest, AProcessorThatRenderedBeforeGivesAFreshProcessorsBytes)
{
    // A processor kept from render to render (as the page keeps its own) must give what a new
    // one gives: for new settings on the same view, and for another picture of that size once
    // its caches are reset.
    const SIZE viewSize{80, 54};
    auto viewOf = [&](int width, int height, DevelopRawSource& raw) {
        EXPECT_TRUE(DecodeCameraData(orquil::text::Utf8ToUtf16(WriteDng(width, height, true).string()), raw));
        return MakeRawViewSource(raw, viewSize);
    };
    DevelopRawSource first, second;
    const CDIBPtr firstView = viewOf(192, 128, first);
    const CDIBPtr secondView = viewOf(200, 135, second); // another picture, the same view size
    ASSERT_TRUE(firstView.IsValid() && secondView.IsValid());
    ASSERT_EQ(secondView->GetWidth(), viewSize.cx);
    auto render = [&](CDevelopProcessor& processor, const DevelopRawSource& raw, const CDIBPtr& view, double exposure) {
        processor.SetRequest(CDevelopPage::MakePreviewRequest(MakeRawRequestTemplate(raw), view, raw.mosaic->GetSize()));
        CDevelopParams settings(1);
        settings.WhiteBalance.AsShot = 1;
        settings.Exposure.Active = 1;
        settings.Exposure.Exposure = exposure;
        CDIBPtr out;
        const CDIBPtr shown = processor.Apply(out, view, settings);
        return shown.IsValid() ? PixelHash(shown) : 0;
    };
    struct Case {
        const char* what;
        bool anotherPicture;
        double exposure;
    } const cases[] = {{"the exposure one stop up", false, 1.0},
                       {"the exposure one stop down", false, -1.0},
                       {"another picture after a reset", true, 0.0},
                       {"another picture, brighter, after a reset", true, 0.5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const DevelopRawSource& raw = c.anotherPicture ? second : first;
        const CDIBPtr& view = c.anotherPicture ? secondView : firstView;
        CDevelopProcessor fresh;
        const std::uint64_t expected = render(fresh, raw, view, c.exposure);
        ASSERT_NE(expected, 0u);
        CDevelopProcessor kept;
        ASSERT_NE(render(kept, first, firstView, 0.0), 0u);
        if (c.anotherPicture)
            kept.ResetCaches();
        EXPECT_EQ(render(kept, raw, view, c.exposure), expected);
    }
}

TEST_F(DevelopRawDecodeTest, ThePagesMessagesAndTheDemosaicNoticeGoOutUnderTheirOwnIds)
{
    // One message at a time: the page's own under one id, the full-quality demosaic's notice
    // under another, so that taking one away by its id leaves the other.
    using orquil::edit::DismissScreenMessage;
    using orquil::edit::IsScreenMessageShown;
    orquil::test::EnsureApplication();
    struct Case {
        const char* what;
        bool notice;   // the demosaic's notice shown after the page's message
        bool dismissPage; // the page's id dismissed before the sheet goes
        bool shownAfter;  // a message still shown once the sheet has gone
    } const cases[] = {
        {"the page's message goes with its sheet", false, false, false},
        {"the notice stays when the sheet goes", true, false, true},
        {"the page's id dismissed leaves the notice", true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The window the messages show over outlives the sheet, as the frame's does.
        QWidget window;
        std::unique_ptr<CDevelopDlg> sheet = OpenSheetOnNoisyDng(130, 86, &window);
        CDevelopPage* page = sheet->GetPage();
        ASSERT_NE(page, nullptr);
        page->ResetSettings();
        EXPECT_TRUE(IsScreenMessageShown(CDevelopPage::kPageMessageId));
        if (c.notice) {
            CDevelopSession& session = page->GetDevelopSession();
            session.SetBackgroundOptions(false, true);
            const CDIBPtr shownPicture = CDIBFactory::Acquire()->GetDIB(64, 42, 24);
            CDIBPtr preview;
            ASSERT_TRUE(page->RenderFilteredImage(shownPicture, preview, nullptr, nullptr));
            QCoreApplication::sendPostedEvents(); // idle: the demosaic starts
            ASSERT_TRUE(session.HasJob());
            session.WaitDevelopJob();
            QCoreApplication::sendPostedEvents();
            EXPECT_FALSE(session.GetRawState().fullQualityDemosaicPending);
            EXPECT_TRUE(IsScreenMessageShown(CDevelopPage::kDemosaicCompletedMessageId));
            EXPECT_FALSE(IsScreenMessageShown(CDevelopPage::kPageMessageId));
        }
        if (c.dismissPage) {
            DismissScreenMessage(CDevelopPage::kPageMessageId, true, false);
            EXPECT_TRUE(IsScreenMessageShown(CDevelopPage::kDemosaicCompletedMessageId));
        }
        sheet.reset();
        EXPECT_EQ(IsScreenMessageShown(-1), c.shownAfter);
        DismissScreenMessage(-1, true, false);
    }
}

TEST_F(DevelopRawDecodeTest, FilesWithoutASensorMosaicGiveNothing)
{
    orquil::test::WriteFile(m_photos.path() / "not-a-picture.dng", "II*\0 this is no DNG");
    const struct {
        const char* name;
        fs::path path;
    } cases[] = {
        {"missing", m_photos.path() / "missing.dng"},
        {"damaged", m_photos.path() / "not-a-picture.dng"},
        {"empty path", fs::path()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DevelopRawSource source;
        source.curveText = u"left over";
        EXPECT_FALSE(DecodeCameraData(orquil::text::Utf8ToUtf16(c.path.string()), source));
        EXPECT_FALSE(source.mosaic.IsValid());
        EXPECT_TRUE(source.curveText.empty());
    }
}

TEST_F(DevelopRawDecodeTest, TheCameraFixturesGiveAMosaicWhereTheirSensorDataIsPresent)
{
    const fs::path fixtures = orquil::test::FixturesDir() / "camera-metadata";
    if (!fs::exists(fixtures / "Nikon.nef"))
        GTEST_SKIP() << "sample files are not present";
    for (const char* name : {"Nikon.nef", "CanonRaw.cr2", "Panasonic.rw2", "DNG.dng"}) {
        SCOPED_TRACE(name);
        DevelopRawSource source;
        // Metadata samples may hold no sensor data; those that do hand over a usable mosaic.
        if (DecodeCameraData(orquil::text::Utf8ToUtf16((fixtures / name).string()), source)) {
            EXPECT_TRUE(source.IsUsable());
            EXPECT_GT(source.settings.whiteLevel, source.settings.cameraValues[0]);
        }
    }
}

// ---- The page ----

/// Remembers the last request and answers an image of its source's size.
class RequestRecorder : public CDevelopProcessorBase {
public:
    explicit RequestRecorder(DevelopRequest* last) : m_last(last) {}
    void SetRequest(const DevelopRequest& request) override { *m_last = request; }
    CDIBPtr Run(CDIBPtr&, const CDIBPtr& input, CFilterParams&) override
    {
        return MakeImage(input->GetWidth(), input->GetHeight(), 24);
    }

private:
    DevelopRequest* m_last;
};

struct RawHost : orquil::test::FakeDevelopPageHost {
    RawHost() { raw = true; }
    bool ShowWorkingMessage(int id, const std::u16string& text) override
    {
        working.emplace_back(id, text);
        return true;
    }
    void DismissScreenMessage(int id, bool now) override
    {
        if (now)
            dismissed.push_back(id);
    }
    /// The messages shown at once over the picture, and those taken away at once.
    std::vector<std::pair<int, std::u16string>> working;
    std::vector<int> dismissed;
};

/// A camera whose channels are linear sRGB, by its colour matrix under D65.
dng_camera_profile LinearSrgbCamera()
{
    dng_camera_profile profile;
    dng_matrix xyzToCamera(3, 3);
    const double rows[9] = {3.2404542, -1.5371385, -0.4985314, -0.9692660, 1.8760108,
                            0.0415560, 0.0556434,  -0.2040259, 1.0572252};
    for (std::uint32_t k = 0; k < 9; ++k)
        xyzToCamera(k / 3, k % 3) = rows[k];
    profile.SetColorMatrix1(xyzToCamera);
    profile.SetCalibrationIlluminant1(dng_camera_profile::kD65);
    return profile;
}

class DevelopPageRawTest : public ::testing::Test {
protected:
    void SetUp() override { orquil::test::EnsureApplication(); }

    void MakePage(bool real)
    {
        CDevelopPage::ProcessorMaker maker;
        if (!real)
            maker = [this] { return std::make_unique<RequestRecorder>(&m_last); };
        m_page = std::make_unique<CDevelopPage>(nullptr, maker);
        m_page->AttachHost(&m_host);
    }
    void GiveRawData(int orientation)
    {
        const int rgb[3] = {3000, 6000, 4000};
        m_mosaic = FlatMosaic(160, 120, kGbrgBottomUp, rgb);
        DevelopRawSource raw;
        raw.settings.mosaic = static_cast<std::int32_t>(kGbrgBottomUp);
        raw.settings.whiteLevel = 16383;
        raw.settings.orientation = orientation;
        raw.settings.multipliers = {2.0, 1.0, 1.5, 1.0};
        raw.cameraMultipliers = {2.0f, 1.0f, 1.5f, 1.0f};
        raw.hasCameraMultipliers = true;
        raw.orientation = orientation;
        m_page->SetRawSource(raw);
        m_page->SetRawMosaic(m_mosaic);
        m_page->SetXMLParameterString({});
        m_page->OnImageLoaded();
    }

    /// The Curves group of a RAW picture whose decoder gave a three-node master curve (y 0.7 at 0.5):
    /// the camera curves are a second set of curves, edited without levels.
    void ExpectCameraCurvesEditable()
    {
        auto* curves = dynamic_cast<CDevelopCurvesGroup*>(m_page->GetTab(CDevelopPage::kTune)->FindGroup(u"Curves"));
        ASSERT_NE(curves, nullptr);
        EXPECT_TRUE(curves->GetCurveSetList()->isVisibleTo(curves));
        curves->SelectCurveSet(1);
        EXPECT_EQ(curves->GetCurveSet(), 1);
        EXPECT_FALSE(curves->GetBlackPoint()->isVisibleTo(curves));
        EXPECT_FALSE(curves->GetAutoLevelsButton()->isVisibleTo(curves));
        EXPECT_FALSE(curves->ApplyAutomaticLevels(true, true));
        // The control shows the camera's master curve: 3 nodes, the middle one at (120, 48).
        std::int32_t count = 0;
        curves->GetCurve()->WindowProc(CCM_GETPOINTS, reinterpret_cast<WPARAM>(&count), 0);
        ASSERT_EQ(count, 3);
        std::int32_t pairs[6] = {};
        curves->GetCurve()->WindowProc(CCM_GETPOINTS, reinterpret_cast<WPARAM>(&count), reinterpret_cast<LPARAM>(pairs));
        EXPECT_EQ(pairs[2], 120);
        EXPECT_EQ(pairs[3], 48);
        // A node moved there goes into the camera curves, switched on; the tone curves stay straight.
        pairs[3] = 16;
        curves->GetCurve()->WindowProc(CCM_SETPOINTS, 3, reinterpret_cast<LPARAM>(pairs));
        curves->OnCurveChanged();
        CDevelopParams out(1);
        m_page->GetDevelopSettings(out);
        EXPECT_EQ(out.BrightnessContrastCurves.Active, 1);
        ASSERT_EQ(out.BrightnessContrastCurves.RGB.NodeCount, 3);
        EXPECT_DOUBLE_EQ(out.BrightnessContrastCurves.RGB.NodesY[1], 0.9);
        EXPECT_EQ(out.BrightnessContrastCurves.R.NodeCount, 2);
        EXPECT_EQ(out.ToneCurves.RGB.NodeCount, 2);
        EXPECT_DOUBLE_EQ(out.ToneCurves.RGB.NodesY[1], 1.0);
        // Settings whose camera curves leave a channel without nodes load the camera's own, and the
        // tone curves come back to the control.
        CDevelopParams broken = out;
        broken.BrightnessContrastCurves.B.NodeCount = 0;
        m_page->SetDevelopSettings(broken, nullptr);
        EXPECT_EQ(curves->GetCurveSet(), 0);
        EXPECT_EQ(curves->GetCurveSetList()->currentIndex(), 0);
        EXPECT_TRUE(curves->GetBlackPoint()->isVisibleTo(curves));
        m_page->GetDevelopSettings(out);
        ASSERT_EQ(out.BrightnessContrastCurves.RGB.NodeCount, 3);
        EXPECT_DOUBLE_EQ(out.BrightnessContrastCurves.RGB.NodesY[1], 0.7);
        EXPECT_EQ(out.BrightnessContrastCurves.B.NodeCount, 2);
    }

    /// The picture's RAW data into the page with m_mosaic, loaded; its white-balance group.
    CDevelopWhiteBalanceGroup* LoadRaw(const DevelopRawSource& raw)
    {
        m_page->SetRawSource(raw);
        m_page->SetRawMosaic(m_mosaic);
        m_page->SetXMLParameterString({});
        m_page->OnImageLoaded();
        return dynamic_cast<CDevelopWhiteBalanceGroup*>(m_page->GetTab(CDevelopPage::kTune)->FindGroup(u"White Balance"));
    }

    RawHost m_host;
    DevelopRequest m_last;
    CDIBPtr m_mosaic;
    std::unique_ptr<CDevelopPage> m_page;
};

TEST_F(DevelopPageRawTest, RenderingIsShownOverThePictureWhileAPreviewsSourceIsMadeFromTheMosaic)
{
    MakePage(false);
    m_host.image = MakeImage(40, 30, 24);
    GiveRawData(0);
    const CDIBPtr input = MakeImage(40, 30, 24);
    CDIBPtr output;
    ASSERT_TRUE(m_page->RenderFilteredImage(input, output, nullptr, nullptr));
    using Shown = std::pair<int, std::u16string>;
    EXPECT_EQ(m_host.working, (std::vector<Shown>{{CDevelopPage::kRenderingMessageId, u"Rendering..."}}));
    EXPECT_EQ(m_host.dismissed, (std::vector<int>{CDevelopPage::kRenderingMessageId}));
    // The next preview of that size develops the source it keeps: nothing to tell.
    ASSERT_TRUE(m_page->RenderFilteredImage(input, output, nullptr, nullptr));
    EXPECT_EQ(m_host.working.size(), 1u);
    m_page.reset();
}

TEST_F(DevelopPageRawTest, PreviewsDevelopALinearCopyOfTheMosaicAndTheProofTheMosaicItself)
{
    struct Case {
        int orientation;
        SIZE input;
        SIZE source;
    } const cases[] = {
        {0, {40, 30}, {40, 30}},
        {90, {30, 40}, {40, 30}}, // the source stays in the sensor's orientation
        {270, {60, 80}, {80, 60}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.orientation);
        MakePage(false);
        m_host.image = MakeImage(c.input.cx, c.input.cy, 24); // the decoder's developed picture
        GiveRawData(c.orientation);
        double values[4] = {};
        ASSERT_TRUE(m_page->GetRawCameraValues(values));
        EXPECT_DOUBLE_EQ(values[0], 2.0);

        const CDIBPtr input = MakeImage(c.input.cx, c.input.cy, 24);
        CDIBPtr output;
        ASSERT_TRUE(m_page->RenderFilteredImage(input, output, nullptr, nullptr));
        EXPECT_EQ(m_last.isRaw, 1);
        EXPECT_EQ(m_last.demosaicInput, 0);
        EXPECT_EQ(m_last.rawSettings.orientation, c.orientation);
        EXPECT_DOUBLE_EQ(m_last.channelMultipliers[2], 1.5);
        ASSERT_TRUE(m_last.viewSource.IsValid());
        EXPECT_FALSE(m_last.viewSource == input);
        EXPECT_EQ(m_last.viewSource->GetBitCount(), 64);
        EXPECT_EQ(m_last.viewSource->GetWidth(), c.source.cx);
        EXPECT_EQ(m_last.viewSource->GetHeight(), c.source.cy);
        // The chain keeps the source's 16 bits, as the proof's does; the page brings its result
        // to the input's 8.
        EXPECT_EQ(m_last.convertTo8Bit, 0);
        EXPECT_EQ(output->GetBitCount(), 24);

        m_page->GetProofRenderer().SetGracePeriod(std::chrono::milliseconds(0));
        int complete = -1;
        const CDIBPtr proof = m_page->GetDevelopedImageProof(&complete, CDevelopPage::kProofFinal);
        ASSERT_TRUE(proof.IsValid());
        DevelopRequest request;
        m_page->GetProofRenderer().GetRequest(request);
        EXPECT_TRUE(request.fullSource == m_mosaic);
        EXPECT_EQ(request.demosaicInput, 1);
        EXPECT_EQ(request.isRaw, 1);
        EXPECT_EQ(request.convertTo8Bit, 0);
        EXPECT_EQ(complete, 1);
        m_page.reset();
    }
}

TEST_F(DevelopPageRawTest, TheDemosaicsEndBringsAPreviewOfItsResultAndAProofThatMayNotWaitGivesItUp)
{
    MakePage(true);
    m_host.image = MakeImage(40, 30, 24);
    GiveRawData(0);
    CDevelopSession& session = m_page->GetDevelopSession();
    const CDIBPtr input = MakeImage(40, 30, 24);
    CDIBPtr output;
    ASSERT_TRUE(m_page->RenderFilteredImage(input, output, nullptr, nullptr));
    const CDIBPtr firstView = session.GetViewSource({40, 30});

    // Idle: the demosaic starts, and its end (taken over on this thread) asks for a preview of
    // the view source it made of its result.
    m_page->OnRenderDone();
    ASSERT_TRUE(session.HasJob());
    EXPECT_FALSE(m_page->GetProofRenderer().IsRunning());
    session.WaitDevelopJob();
    m_host.previews = 0;
    QCoreApplication::sendPostedEvents();
    EXPECT_FALSE(session.HasJob());
    EXPECT_EQ(m_host.previews, 1);
    const CDIBPtr developed = session.GetSourceBeforeTransform();
    ASSERT_TRUE(developed.IsValid());
    EXPECT_NE(developed->GetFlags() & 32u, 0u);
    const CDIBPtr view = session.GetViewSource({40, 30});
    ASSERT_TRUE(view.IsValid());
    EXPECT_FALSE(view == firstView);
    EXPECT_TRUE(view == session.GetViewSource({40, 30}));
    EXPECT_EQ(view->GetBitCount(), 64);

    // The idle proof now develops the demosaiced picture.
    m_page->OnRenderDone();
    EXPECT_FALSE(session.HasJob());
    DevelopRequest proved;
    m_page->GetProofRenderer().GetRequest(proved);
    EXPECT_TRUE(proved.fullSource == developed);
    EXPECT_EQ(proved.demosaicInput, 0);

    // Another picture's mosaic owes its demosaic again; a proof that waits for it takes its end
    // over without a preview of its own (the next preview develops it anyway).
    m_page->GetProofRenderer().Cancel();
    GiveRawData(0);
    m_page->OnRenderDone();
    ASSERT_TRUE(session.HasJob());
    m_host.previews = 0;
    int complete = 0;
    EXPECT_TRUE(m_page->GetDevelopedImageProof(&complete, CDevelopPage::kProofFinal).IsValid());
    EXPECT_FALSE(session.HasJob());
    EXPECT_NE(session.GetSourceBeforeTransform()->GetFlags() & 32u, 0u);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(m_host.previews, 0);

    // Once more; a proof that may not wait stops it and develops nothing.
    m_page->GetProofRenderer().Cancel();
    GiveRawData(0);
    EXPECT_TRUE(session.GetRawState().fullQualityDemosaicPending);
    m_page->OnRenderDone();
    ASSERT_TRUE(session.HasJob());
    complete = 1;
    m_page->GetDevelopedImageProof(&complete, CDevelopPage::kProofDoNotStart);
    EXPECT_FALSE(session.HasJob()); // stopped, or taken over when it had ended already
    EXPECT_FALSE(m_page->GetProofRenderer().IsRunning());
}

TEST_F(DevelopPageRawTest, AnotherPictureForgetsTheRawData)
{
    MakePage(false);
    m_host.image = MakeImage(40, 30, 24);
    GiveRawData(0);
    m_page->OnImageUnloaded();
    double values[4] = {};
    EXPECT_FALSE(m_page->GetRawCameraValues(values));
    EXPECT_FALSE(m_page->HasRawMosaic());
    const CDIBPtr input = MakeImage(40, 30, 24);
    CDIBPtr output;
    ASSERT_TRUE(m_page->RenderFilteredImage(input, output, nullptr, nullptr));
    EXPECT_EQ(m_last.isRaw, 0);
    EXPECT_TRUE(m_last.viewSource == input);
}

TEST_F(DevelopPageRawTest, TheRealProcessorDevelopsTheMosaicToTheOrientedPicture)
{
    MakePage(true);
    m_host.image = MakeImage(120, 160, 24);
    GiveRawData(90);
    const CDIBPtr input = MakeImage(60, 80, 24);
    CDIBPtr output;
    ASSERT_TRUE(m_page->RenderFilteredImage(input, output, nullptr, nullptr));
    ASSERT_TRUE(output.IsValid());
    EXPECT_EQ(output->GetWidth(), 60);
    EXPECT_EQ(output->GetHeight(), 80);
    EXPECT_EQ(output->GetBitCount(), 24);

    m_page->GetProofRenderer().SetGracePeriod(std::chrono::milliseconds(0));
    int complete = -1;
    const CDIBPtr proof = m_page->GetDevelopedImageProof(&complete, CDevelopPage::kProofFinal);
    ASSERT_TRUE(proof.IsValid());
    EXPECT_EQ(proof->GetWidth(), 120);
    EXPECT_EQ(proof->GetHeight(), 160);
    EXPECT_EQ(complete, 1);
    // The mosaic is developed on a copy.
    const auto* site = reinterpret_cast<const std::uint16_t*>(m_mosaic->GetScanLine(0));
    EXPECT_EQ(site[0], 0);
    EXPECT_EQ(site[1], 6000);
}

TEST_F(DevelopPageRawTest, TheWhiteBalanceReadsTheShotAndTheAutomaticLightThroughTheCameraMatrix)
{
    // A camera whose channels are linear sRGB, shot balanced for 3000 K, of a grey card lit at 6500 K.
    const dng_camera_profile profile = LinearSrgbCamera();
    const CameraColourSpec camera(profile);
    const std::array<double, 3> shotWhite = camera.CameraWhite(TemperatureTintToXY(3000, 0));
    const std::array<double, 3> lightWhite = camera.CameraWhite(TemperatureTintToXY(6500, 0));
    const int black = 256;
    const int card[3] = {black + static_cast<int>(8000 * lightWhite[0]), black + static_cast<int>(8000 * lightWhite[1]),
                         black + static_cast<int>(8000 * lightWhite[2])};
    for (const bool withMatrix : {true, false}) {
        SCOPED_TRACE(withMatrix);
        MakePage(false);
        m_host.image = MakeImage(80, 60, 24);
        m_mosaic = FlatMosaic(160, 120, kGbrgBottomUp, card);
        DevelopRawSource raw;
        raw.settings.mosaic = static_cast<std::int32_t>(kGbrgBottomUp);
        raw.settings.whiteLevel = 16383;
        raw.settings.cameraValues[0] = black;
        if (withMatrix)
            raw.settings.renderParams.CameraProfile = profile;
        raw.cameraMultipliers = {static_cast<float>(shotWhite[1] / shotWhite[0]), 1.0f,
                                 static_cast<float>(shotWhite[1] / shotWhite[2]), 1.0f};
        raw.hasCameraMultipliers = true;
        CDevelopWhiteBalanceGroup* balance = LoadRaw(raw);
        ASSERT_NE(balance, nullptr);
        int temperature = 0, tint = 0;
        balance->GetAsShotWhiteBalance(temperature, tint);
        if (!withMatrix) {
            // Without a matrix neither light can be read: the shot keeps 4990 K, automatic fails.
            EXPECT_EQ(temperature, 4990);
            EXPECT_FALSE(balance->ComputeAutoWhiteBalance(temperature, tint));
            continue;
        }
        EXPECT_NEAR(temperature, 3000, 5);
        EXPECT_NEAR(tint, 0, 1);
        ASSERT_TRUE(balance->ComputeAutoWhiteBalance(temperature, tint));
        EXPECT_NEAR(temperature, 6500, 25);
        EXPECT_NEAR(tint, 0, 1);
        // Picked from the list, the automatic light becomes the settings' balance.
        balance->SelectPreset(1);
        CDevelopParams settings;
        m_page->GetDevelopSettings(settings);
        EXPECT_EQ(settings.WhiteBalance.AsShot, 0);
        EXPECT_EQ(settings.WhiteBalance.Active, 1);
        EXPECT_NEAR(settings.WhiteBalance.Temperature, 6500, 60);
        m_page.reset();
    }
}

TEST_F(DevelopPageRawTest, TheDropperReadsTheCameraSitesUnderTheClickThroughTheCameraTurn)
{
    // A camera whose channels are linear sRGB; a grey card lit at 6500 K on the left half of the
    // sensor and at 3000 K on the right.
    const dng_camera_profile profile = LinearSrgbCamera();
    const CameraColourSpec camera(profile);
    const int black = 256;
    const auto card = [&](double temperature) {
        const std::array<double, 3> white = camera.CameraWhite(TemperatureTintToXY(temperature, 0));
        return std::array<int, 3>{black + static_cast<int>(8000 * white[0]), black + static_cast<int>(8000 * white[1]),
                                  black + static_cast<int>(8000 * white[2])};
    };
    const std::array<int, 3> left = card(6500), right = card(3000);
    struct Case {
        int orientation;
        bool topAndBottom; // the 6500 K card on the picture's top half (else its left half)
        double shownX, shownY;
        int expected;
    } const cases[] = {{0, false, 0.25, 0.5, 6500},  {0, false, 0.75, 0.5, 3000}, {180, false, 0.25, 0.5, 3000},
                       {180, false, 0.9, 0.5, 6500}, {0, true, 0.5, 0.2, 6500},   {0, true, 0.5, 0.8, 3000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "camera turn " << c.orientation << ", click at " << c.shownX << ", "
                                        << c.shownY);
        MakePage(false);
        m_host.image = MakeImage(80, 60, 24);
        m_mosaic = FlatMosaic(160, 120, kGbrgBottomUp, {left[0], left[1], left[2]});
        const CDIBPtr other = FlatMosaic(160, 120, kGbrgBottomUp, {right[0], right[1], right[2]});
        // Rows are stored from the bottom up: the picture's bottom half is the first 60 rows.
        for (int y = 0; y < 120; ++y)
            if (!c.topAndBottom)
                std::memcpy(m_mosaic->GetScanLine(y) + 8 * 80, other->GetScanLine(y) + 8 * 80, 8 * 80);
            else if (y < 60)
                std::memcpy(m_mosaic->GetScanLine(y), other->GetScanLine(y), 8 * 160);
        DevelopRawSource raw;
        raw.settings.mosaic = static_cast<std::int32_t>(kGbrgBottomUp);
        raw.settings.whiteLevel = 16383;
        raw.settings.cameraValues[0] = black;
        raw.settings.orientation = c.orientation;
        raw.orientation = c.orientation;
        raw.settings.renderParams.CameraProfile = profile;
        raw.cameraMultipliers = {2.0f, 1.0f, 1.5f, 1.0f};
        raw.hasCameraMultipliers = true;
        CDevelopWhiteBalanceGroup* balance = LoadRaw(raw);
        ASSERT_NE(balance, nullptr);
        ASSERT_TRUE(balance->PickNeutralAt(c.shownX, c.shownY, RGB(128, 128, 128)));
        // The page's round of the change leaves the picked state and its swatch as they are.
        EXPECT_TRUE(balance->HasPickedColor());
        EXPECT_FALSE(balance->GetSwatch()->isHidden());
        CDevelopParams settings;
        m_page->GetDevelopSettings(settings);
        EXPECT_EQ(settings.WhiteBalance.AsShot, 0);
        EXPECT_NEAR(settings.WhiteBalance.Temperature, c.expected, c.expected * 0.02);
        EXPECT_NEAR(settings.WhiteBalance.Tint, 0, 2);
        m_page.reset();
    }
    // Where a colour of the sites is at black there is no light to read.
    MakePage(false);
    m_mosaic = FlatMosaic(160, 120, kGbrgBottomUp, {black, 4000, 4000});
    DevelopRawSource raw;
    raw.settings.mosaic = static_cast<std::int32_t>(kGbrgBottomUp);
    raw.settings.whiteLevel = 16383;
    raw.settings.cameraValues[0] = black;
    raw.settings.renderParams.CameraProfile = profile;
    m_page->SetRawSource(raw);
    m_page->SetRawMosaic(m_mosaic);
    double neutral[3] = {0, 0, 0};
    EXPECT_FALSE(m_page->SampleRawNeutral(0.5, 0.5, neutral));
}

TEST_F(DevelopPageRawTest, TheDecodersCurveTextBecomesTheCameraCurves)
{
    auto number = [](const char16_t* id, int v) {
        std::u16string digits;
        for (char c : std::to_string(v))
            digits.push_back(static_cast<char16_t>(c));
        return u"<int id=\"" + std::u16string(id) + u"\">" + digits + u"</int>";
    };
    // A curve control of 200 x 100 pixels: a three-node master, straight colour curves.
    std::u16string nodes = number(u"CurveControlWidthEx", 200) + number(u"CurveControlHeightEx", 100) +
                           number(u"NumRGBNodesEx", 3) + number(u"RGBNodesExX0", 0) + number(u"RGBNodesExY0", 100) +
                           number(u"RGBNodesExX1", 100) + number(u"RGBNodesExY1", 30) +
                           number(u"RGBNodesExX2", 200) + number(u"RGBNodesExY2", 0);
    for (const char16_t* colour : {u"Red", u"Green", u"Blue"}) {
        const std::u16string c(colour);
        nodes += number((u"Num" + c + u"NodesEx").c_str(), 2) + number((c + u"NodesExX0").c_str(), 0) +
                 number((c + u"NodesExY0").c_str(), 100) + number((c + u"NodesExX1").c_str(), 200) +
                 number((c + u"NodesExY1").c_str(), 0);
    }
    const std::u16string good = u"<command><parameters>" + nodes + u"</parameters></command>";
    const std::u16string oneNode = u"<command><parameters>" + number(u"CurveControlWidthEx", 200) +
                                   number(u"CurveControlHeightEx", 100) + number(u"NumRGBNodesEx", 1) +
                                   u"</parameters></command>";
    struct Case {
        const char* name;
        std::u16string text;
        bool curves;
    } const cases[] = {
        {"a curve text", good, true},
        {"no text", u"", false},
        {"a curve of one node", oneNode, false},
        {"no curve text at all", u"<not closed", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MakePage(false);
        m_host.image = MakeImage(40, 30, 24);
        DevelopRawSource raw;
        raw.settings.mosaic = static_cast<std::int32_t>(kGbrgBottomUp);
        raw.settings.whiteLevel = 16383;
        raw.cameraMultipliers = {2.0f, 1.0f, 1.5f, 1.0f};
        raw.hasCameraMultipliers = true;
        raw.curveText = c.text;
        m_page->SetRawSource(raw);
        m_page->SetXMLParameterString({});
        m_page->OnImageLoaded();
        EXPECT_EQ(m_page->HasCameraCurves(), c.curves);
        const DevelopRequest& request = m_page->GetRequestTemplate();
        EXPECT_EQ(request.useCameraCurves, c.curves ? 1 : 0);
        CDevelopParams initial(1);
        m_page->GetInitialSettings(initial);
        if (c.curves) {
            EXPECT_EQ(request.cameraCurves[0].count, 3);
            EXPECT_DOUBLE_EQ(request.cameraCurves[0].x[1], 0.5);
            EXPECT_DOUBLE_EQ(request.cameraCurves[0].y[1], 0.7);
            // The settings show the camera's curves in their inactive brightness-contrast group.
            EXPECT_EQ(initial.BrightnessContrastCurves.Active, 0);
            EXPECT_EQ(initial.BrightnessContrastCurves.RGB.NodeCount, 3);
            EXPECT_DOUBLE_EQ(initial.BrightnessContrastCurves.RGB.NodesY[1], 0.7);
            ExpectCameraCurvesEditable();
        } else {
            EXPECT_EQ(request.cameraCurves[0].count, 2);
        }
        m_page.reset();
    }
}

TEST_F(DevelopPageRawTest, TheSheetAsksForEachPicturesRawDataBeforeItsSettingsLoad)
{
    const int rgb[3] = {3000, 6000, 4000};
    int asked = 0;
    bool raw = true;
    auto provider = [&] {
        ++asked;
        DevelopRawSource source;
        if (!raw)
            return source;
        source.mosaic = FlatMosaic(80, 60, kGbrgBottomUp, rgb);
        source.settings.mosaic = static_cast<std::int32_t>(kGbrgBottomUp);
        source.settings.whiteLevel = 16383;
        source.settings.orientation = 90;
        source.cameraMultipliers = {2.0f, 1.0f, 1.5f, 1.0f};
        source.hasCameraMultipliers = true;
        source.orientation = 90;
        return source;
    };
    CDevelopDlg sheet(nullptr, [this] { return std::make_unique<RequestRecorder>(&m_last); }, provider);
    std::unique_ptr<QWidget> parent = std::make_unique<QWidget>();
    CDevelopPage* page = dynamic_cast<CDevelopPage*>(sheet.CreatePageWindow(parent.get()));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(sheet.IsRawFile());
    EXPECT_TRUE(page->HasRawMosaic());
    EXPECT_EQ(page->GetRequestTemplate().rawSettings.orientation, 90);
    // RAW settings from the start: the RAW defaults, the output profile switched on.
    EXPECT_EQ(page->GetCurrentSettings().ColorProfile.Active, 1);
    double values[4] = {};
    EXPECT_TRUE(page->GetRawCameraValues(values));

    // Another picture that is no RAW file develops from its decoded image.
    raw = false;
    sheet.Reinitialise(CDIBPtr());
    EXPECT_EQ(asked, 2);
    EXPECT_FALSE(sheet.IsRawFile());
    EXPECT_FALSE(page->HasRawMosaic());
    EXPECT_FALSE(page->GetRawCameraValues(values));
}

/// A mosaic of a grey checker of squares of that side (levels 2000 and 9000 of a white at 16383)
/// with uneven sites, each site holding its colour's value in its own channel.
CDIBPtr CheckerMosaic(int width, int height, int side, std::uint32_t pattern)
{
    CDIBPtr mosaic = MakeImage(width, height, 64);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<std::uint16_t*>(mosaic->GetScanLine(y));
        for (int x = 0; x < width; ++x) {
            int c = static_cast<int>((pattern >> ((((y << 1) & 14) | (x & 1)) << 1)) & 3);
            c = c == 3 ? 1 : c;
            const int level = ((x / side + y / side) % 2) ? 9000 : 2000;
            const auto hash = (static_cast<std::uint32_t>(x) * 2654435761u) ^ (static_cast<std::uint32_t>(y) * 40503u);
            std::uint16_t* site = row + 4 * x;
            site[0] = site[1] = site[2] = site[3] = 0;
            site[c] = static_cast<std::uint16_t>(level + static_cast<int>(hash % 601) - 300);
        }
    }
    return mosaic;
}

/// How much a picture of 24 bits changed from before to after (the mean over every byte), and
/// the share of that change lying at least a pixel away from the edges of a checker of squares
/// of that side (0 when the change keeps to the two pixels beside each edge).
struct CheckerChange {
    double mean = 0, awayFromEdges = 0;
};
CheckerChange ChangeOnChecker(const CDIBPtr& before, const CDIBPtr& after, int side)
{
    double away = 0, all = 0;
    for (int y = 0; y < after->GetHeight(); ++y) {
        const BYTE* p = before->GetScanLine(y);
        const BYTE* q = after->GetScanLine(y);
        const int row = after->GetHeight() - 1 - y; // rows are stored bottom-up
        const int dy = std::min(row % side, side - 1 - row % side);
        for (int x = 0; x < after->GetWidth(); ++x) {
            const int dx = std::min(x % side, side - 1 - x % side);
            for (int k = 0; k < 3; ++k) {
                const double d = std::abs(p[3 * x + k] - q[3 * x + k]);
                all += d;
                if (std::min(dx, dy) >= 1)
                    away += d;
            }
        }
    }
    CheckerChange change;
    change.mean = all / (3.0 * after->GetWidth() * after->GetHeight());
    change.awayFromEdges = all > 0 ? away / all : 0.0;
    return change;
}

TEST_F(DevelopPageRawTest, AReducedPreviewShowsTheDetailWorkOfTheSavedPictureAtItsSize)
{
    // The preview of a RAW picture develops a copy of its mosaic reduced to the view (here 0.4 of
    // it): its sharpening and noise removal must look as the saved picture's do once that is shown
    // at the preview's size, not as if their radii were the reduced copy's own pixels.
    MakePage(true);
    m_mosaic = CheckerMosaic(240, 160, 20, kGbrgBottomUp);
    DevelopRawSource raw;
    raw.settings.mosaic = static_cast<std::int32_t>(kGbrgBottomUp);
    raw.settings.whiteLevel = 16383;
    raw.settings.multipliers = {1.0, 1.0, 1.0, 1.0};
    m_host.image = MakeImage(240, 160, 24);
    m_page->SetRawSource(raw);
    m_page->SetRawMosaic(m_mosaic);
    m_page->SetXMLParameterString({});
    m_page->OnImageLoaded();
    m_page->GetProofRenderer().SetGracePeriod(std::chrono::milliseconds(0));
    const CDIBPtr input = MakeImage(96, 64, 24);
    const int side = 8; // the checker's squares in the preview

    // The preview, and the saved picture scaled to the preview's size.
    auto render = [&](const CDevelopParams& settings, CDIBPtr& preview, CDIBPtr& saved) {
        m_page->SetDevelopSettings(settings, nullptr);
        ASSERT_TRUE(m_page->RenderFilteredImage(input, preview, nullptr, nullptr));
        ASSERT_EQ(preview->GetBitCount(), 24);
        int complete = 0;
        CDIBPtr proof = m_page->GetDevelopedImageProof(&complete, CDevelopPage::kProofFinal);
        ASSERT_TRUE(proof.IsValid());
        ASSERT_EQ(proof->GetWidth(), 240);
        if (proof->GetBitCount() == 64)
            proof = Convert48To24(proof, nullptr, nullptr);
        saved = ResampleDIB(proof, preview->GetSize(), 5);
        ASSERT_TRUE(saved.IsValid());
    };
    CDevelopParams plain(1);
    m_page->GetDevelopSettings(plain);
    plain.Sharpening.Active = 0;
    plain.NoiseReduction.Active = 0;
    CDIBPtr plainPreview, plainSaved;
    ASSERT_NO_FATAL_FAILURE(render(plain, plainPreview, plainSaved));

    // Sharpening keeps to the edges as closely (its halo a reduced radius wide; at the full-size
    // radius it spreads over the squares), within a tenth of its change; noise removal takes out
    // as much, within 0.8 of a level (at the full-size radius it smooths the edges away).
    struct Case {
        const char* what;
        void (*set)(CDevelopParams&);
        double CheckerChange::*measure;
        double tolerance;
    } const cases[] = {
        {"sharpening of radius 3",
         [](CDevelopParams& s) {
             s.Sharpening.Active = 1;
             s.Sharpening.Amount = 200;
             s.Sharpening.Radius = 3;
         },
         &CheckerChange::awayFromEdges, 0.1},
        {"noise removal",
         [](CDevelopParams& s) {
             s.NoiseReduction.Active = 1;
             s.NoiseReduction.Luma = 80;
             s.NoiseReduction.Color = 80;
         },
         &CheckerChange::mean, 0.8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CDevelopParams settings = plain;
        c.set(settings);
        CDIBPtr preview, saved;
        ASSERT_NO_FATAL_FAILURE(render(settings, preview, saved));
        const CheckerChange shown = ChangeOnChecker(plainPreview, preview, side);
        const CheckerChange kept = ChangeOnChecker(plainSaved, saved, side);
        EXPECT_NEAR(shown.*c.measure, kept.*c.measure, c.tolerance);
    }
    m_page.reset();
}

/// The share of the right half of a picture of 24 bits (dark on its left, light on its right)
/// that is darker than the middle of its two levels: where a clone stroke laid dark over light.
double DarkShareOfRightHalf(const CDIBPtr& image)
{
    int dark = 0, all = 0;
    for (int y = 0; y < image->GetHeight(); ++y) {
        const BYTE* row = image->GetScanLine(y);
        for (int x = image->GetWidth() / 2 + 2; x < image->GetWidth(); ++x, ++all)
            dark += row[3 * x + 1] < 128 ? 1 : 0;
    }
    return all > 0 ? static_cast<double>(dark) / all : 0.0;
}

TEST_F(DevelopPageRawTest, ACloneStrokeCoversTheSameShareOfThePictureWhateverSizeItIsDevelopedAt)
{
    // A stroke is kept in fractions of the picture: laid on a reduced source (a preview of the
    // mosaic's reduced copy, a proof fitted to the screen) it is scaled once, to that source, and
    // covers what it covers on the saved picture.
    const std::u16string stroke = u"1, 0.75,0.5, 0.12, 0, 1, 0.25,0.5, 0.75,0.5";
    auto withStroke = [&](CDevelopParams& s) {
        s.Sharpening.Active = 0;
        s.NoiseReduction.Active = 0;
        s.CloneHeal.Active = 1;
        s.CloneHeal.strokes = {stroke};
    };
    {
        SCOPED_TRACE("the preview of a RAW picture at 0.4");
        MakePage(true);
        m_mosaic = MakeImage(240, 160, 64);
        for (int y = 0; y < 160; ++y) {
            auto* row = reinterpret_cast<std::uint16_t*>(m_mosaic->GetScanLine(y));
            for (int x = 0; x < 240; ++x) {
                int c = static_cast<int>((kGbrgBottomUp >> ((((y << 1) & 14) | (x & 1)) << 1)) & 3);
                c = c == 3 ? 1 : c;
                row[4 * x] = row[4 * x + 1] = row[4 * x + 2] = row[4 * x + 3] = 0;
                row[4 * x + c] = x < 120 ? 1500 : 12000;
            }
        }
        DevelopRawSource raw;
        raw.settings.mosaic = static_cast<std::int32_t>(kGbrgBottomUp);
        raw.settings.whiteLevel = 16383;
        raw.settings.multipliers = {1.0, 1.0, 1.0, 1.0};
        m_host.image = MakeImage(240, 160, 24);
        m_page->SetRawSource(raw);
        m_page->SetRawMosaic(m_mosaic);
        m_page->SetXMLParameterString({});
        m_page->OnImageLoaded();
        m_page->GetProofRenderer().SetGracePeriod(std::chrono::milliseconds(0));
        CDevelopParams settings(1);
        m_page->GetDevelopSettings(settings);
        withStroke(settings);
        m_page->SetDevelopSettings(settings, nullptr);
        CDIBPtr preview;
        ASSERT_TRUE(m_page->RenderFilteredImage(MakeImage(96, 64, 24), preview, nullptr, nullptr));
        int complete = 0;
        CDIBPtr saved = m_page->GetDevelopedImageProof(&complete, CDevelopPage::kProofFinal);
        ASSERT_TRUE(preview.IsValid() && saved.IsValid());
        if (saved->GetBitCount() == 64)
            saved = Convert48To24(saved, nullptr, nullptr);
        const double kept = DarkShareOfRightHalf(saved);
        ASSERT_GT(kept, 0.02);
        EXPECT_NEAR(DarkShareOfRightHalf(preview), kept, 0.2 * kept);
        m_page.reset();
    }
    {
        SCOPED_TRACE("a proof fitted to the screen at 0.4");
        CDIBPtr picture = MakeImage(240, 160, 24);
        for (int y = 0; y < 160; ++y)
            for (int x = 0; x < 240; ++x)
                for (int k = 0; k < 3; ++k)
                    picture->GetScanLine(y)[3 * x + k] = x < 120 ? 30 : 220;
        CDevelopParams settings(0);
        withStroke(settings);
        auto prove = [&](double zoom) {
            CDevelopBackgroundProcessor proof(std::make_unique<CDevelopProcessor>());
            proof.SetGracePeriod(std::chrono::milliseconds(0));
            DevelopRequest request = MakeFinalDevelopRequest(DevelopRequest{}, picture, false, false);
            request.zoom = request.viewScale = zoom; // as the page fits a proof to the screen
            proof.SetDevelopSettings(settings);
            proof.SetRequest(request);
            proof.Start();
            proof.Wait(INFINITE);
            CDIBPtr result;
            proof.GetResult(result);
            return result;
        };
        const CDIBPtr full = prove(1.0);
        const CDIBPtr fitted = prove(0.4);
        ASSERT_TRUE(full.IsValid() && fitted.IsValid());
        EXPECT_EQ(fitted->GetWidth(), 96);
        const double kept = DarkShareOfRightHalf(full);
        ASSERT_GT(kept, 0.02);
        EXPECT_NEAR(DarkShareOfRightHalf(fitted), kept, 0.2 * kept);
    }
}

TEST_F(DevelopPageRawTest, TheDetailPreviewShowsARegionAtFullSizeAndFollowsADrag)
{
    MakePage(true);
    m_host.raw = false;
    // A rendered picture, a ramp across.
    m_host.image = MakeImage(600, 400, 24);
    for (int y = 0; y < 400; ++y) {
        BYTE* row = m_host.image->GetScanLine(y);
        for (int x = 0; x < 600; ++x)
            row[3 * x] = row[3 * x + 1] = row[3 * x + 2] = static_cast<BYTE>(x * 255 / 599);
    }
    m_page->SetXMLParameterString({});
    m_page->OnImageLoaded();
    m_page->SwitchToTab(CDevelopPage::kDetail);
    CDevelopPreviewGroup* preview = nullptr;
    for (CDevelopGroup* group : m_page->GetTab(CDevelopPage::kDetail)->GetGroups())
        if (auto* candidate = dynamic_cast<CDevelopPreviewGroup*>(group))
            preview = candidate;
    ASSERT_NE(preview, nullptr);
    m_page->UpdateDetailPreview();
    ASSERT_TRUE(preview->GetDetailImage().IsValid());
    const int w = CDevelopPreviewView::kWidth - 2;
    const int h = CDevelopPreviewView::kHeight - 2;
    EXPECT_EQ(preview->GetDetailImage()->GetWidth(), w);
    EXPECT_EQ(preview->GetDetailImage()->GetHeight(), h);
    RECT region{};
    ASSERT_TRUE(preview->GetPreviewRect(SIZE{600, 400}, region));
    EXPECT_EQ(region.left, 300 - w / 2);
    // A drag to the right shows what lies further left; the region stops at the picture's edge.
    preview->MoveBy(QPoint(100, 0));
    ASSERT_TRUE(preview->GetPreviewRect(SIZE{600, 400}, region));
    EXPECT_EQ(region.left, 200 - w / 2);
    preview->MoveBy(QPoint(10000, 10000));
    ASSERT_TRUE(preview->GetPreviewRect(SIZE{600, 400}, region));
    EXPECT_EQ(region.left, 0);
    EXPECT_EQ(region.top, 0);
    // The darkest column of the ramp is now the preview's left edge.
    const BYTE* row = static_cast<const BYTE*>(preview->GetDetailImage()->GetScanLine(h / 2));
    EXPECT_LT(row[0], 10);
    // A picture smaller than the view is shown whole; none at all gives no region.
    ASSERT_TRUE(preview->GetPreviewRect(SIZE{100, 50}, region));
    EXPECT_EQ(region.right - region.left, 100);
    EXPECT_EQ(region.bottom - region.top, 50);
    EXPECT_FALSE(preview->GetPreviewRect(SIZE{}, region));
    m_page->OnImageUnloaded();
    EXPECT_FALSE(preview->GetDetailImage().IsValid());
}

} // namespace
