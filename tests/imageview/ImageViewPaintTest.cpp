// What the image view paints: the page unscaled within half a per cent, the preview where the page
// is not decoded yet, nothing at all while painting is off.

#include "ImageViewTestSupport.h"
#include "core/CMultiMonitorColorManager.h"
#include "core/ui/BitmapFunctions.h"
#include "imaging/CDIB.h"
#include "tests/core/utilities3/ColorTestSupport.h"
#include "imaging/CDIBFactory.h"
#include "tests/support/DecoderPlugIns.h"
#include "tests/support/TestClock.h"
#include "tests/support/TestJpeg.h"
#include "tests/support/TestSupport.h"
#include "imageview/ImageView.h"

#include "imaging/CImageFilter.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QTest>
#include <QWidget>

#include <cstdlib>
#include <cmath>
#include <filesystem>
#include <functional>
#include <sstream>

#ifdef ZELSTD_PLUGIN_PATH

namespace orquil::test {
namespace {

class ImageViewPaintTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        EnsureViewApplication();
        plugIns = new DecoderPlugIns();
    }
    static void TearDownTestSuite()
    {
        delete plugIns;
        plugIns = nullptr;
    }
    void SetUp() override
    {
        EnsureViewApplication();
        owner.resize(160, 120);
        view = new ImageView(nullptr, &owner);
        view->resize(160, 120);
        // Lossless, so the painted pixels can be compared exactly.
        picture = QImage(160, 120, QImage::Format_RGB888);
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                picture.setPixelColor(x, y, QColor(x, y * 2, (x * y) & 0xFF));
        path = folder.path() / "pattern.png";
        ASSERT_TRUE(picture.save(QString::fromStdString(path.string()), "PNG"));
    }
    void TearDown() override { view->Release(); }

    Image* ShowDecoded()
    {
        auto* image = new Image(path.u16string().c_str(), 0);
        view->SetImage(image, kSetImageTakeOwnership, 0);
        view->SetFitBox(0, 0);
        EXPECT_TRUE(view->PrepareDecode(false, true));
        while (image->IsDecoding() && view->DecodeRows(1000, false)) {
        }
        return image;
    }
    QImage Render()
    {
        QImage shown(view->width(), view->height(), QImage::Format_RGB32);
        shown.fill(Qt::magenta);
        view->render(&shown);
        return shown;
    }

    static DecoderPlugIns* plugIns;
    ScopedTempDir folder;
    std::filesystem::path path;
    QImage picture;
    QWidget owner;
    ImageView* view = nullptr;
};

DecoderPlugIns* ImageViewPaintTest::plugIns = nullptr;

TEST_F(ImageViewPaintTest, AZoomWithinHalfAPerCentDrawsThePageUnscaled)
{
    for (const double zoom : {1.0, 1.004, 0.996}) {
        SCOPED_TRACE(zoom);
        Image* image = ShowDecoded();
        ASSERT_TRUE(image->IsPageDecoded(-1));
        view->m_zoom = zoom;
        view->m_zoomExplicit = 1;
        const QImage shown = Render();
        for (const QPoint p : {QPoint(0, 0), QPoint(37, 91), QPoint(150, 10), QPoint(120, 110)})
            EXPECT_EQ(shown.pixel(p), picture.pixel(p)) << p.x() << ", " << p.y();
    }
}

TEST_F(ImageViewPaintTest, ThePreviewFillsWhatIsNotDecodedYet)
{
    const auto jpeg = folder.path() / "bands.jpg";
    ASSERT_TRUE(WriteTestJpeg(jpeg, 160, 4000));
    auto* image = new Image(jpeg.u16string().c_str(), 0);
    view->SetImage(image, kSetImageTakeOwnership, 0);
    view->SetFitBox(0, 0);
    CDIBFactory::CreateInstance();
    CDIBPtr preview = CDIBFactory::Acquire()->GetDIB(16, 400, 24);
    for (int y = 0; y < 400; ++y) {
        BYTE* row = preview.IsValid()->GetBits() + preview.IsValid()->GetStride() * static_cast<std::size_t>(y);
        for (int x = 0; x < 16; ++x) {
            row[3 * x] = 0;
            row[3 * x + 1] = 0;
            row[3 * x + 2] = 250;
        }
    }
    view->SetPreviewDIB(preview, 2);
    ASSERT_TRUE(view->PrepareDecode(false, true));
    // Before the first band: the preview over the whole page.
    QImage shown = Render();
    EXPECT_EQ(shown.pixel(80, 60), qRgb(250, 0, 0));
    EXPECT_EQ(shown.pixel(5, 115), qRgb(250, 0, 0));
    // Outside the content (the page is 160 wide at 1:1) the background shows.
    view->resize(200, 120);
    shown = Render();
    EXPECT_EQ(shown.pixel(190, 60), qRgb(0, 0, 0));
    image->DecodeStop(true);
}

TEST_F(ImageViewPaintTest, WithPaintingOffNothingIsDrawn)
{
    ShowDecoded();
    view->SetPaintEnabled(0);
    const QImage shown = Render();
    for (const QPoint p : {QPoint(0, 0), QPoint(80, 60), QPoint(159, 119)})
        EXPECT_EQ(shown.pixel(p), qRgb(255, 0, 255));
    view->SetPaintEnabled(1);
    EXPECT_EQ(Render().pixel(80, 60), picture.pixel(80, 60));
}

/// Little CMS's transicc over pixels given as red, green, blue; the converted pixels, or nothing.
std::vector<QRgb> TransiccOracle(const std::filesystem::path& folder, const std::filesystem::path& in,
                                 const std::filesystem::path& out, const std::vector<QRgb>& pixels)
{
    std::ostringstream text;
    text << "CGATS.17\nNUMBER_OF_FIELDS 4\nBEGIN_DATA_FORMAT\nSAMPLE_ID RGB_R RGB_G RGB_B\nEND_DATA_FORMAT\n"
         << "NUMBER_OF_SETS " << pixels.size() << "\nBEGIN_DATA\n";
    for (std::size_t i = 0; i < pixels.size(); ++i)
        text << i + 1 << ' ' << qRed(pixels[i]) << ' ' << qGreen(pixels[i]) << ' ' << qBlue(pixels[i]) << '\n';
    text << "END_DATA\n";
    const auto input = folder / "oracle-in.txt";
    const auto output = folder / "oracle-out.txt";
    WriteFile(input, text.str());
    int status = -1;
    RunProgram({"/usr/bin/transicc", "-i" + in.string(), "-o" + out.string(), "-t1", input.string(), output.string()},
               &status);
    std::istringstream result(ReadFile(output));
    std::string line;
    while (std::getline(result, line) && line != "BEGIN_DATA") {
    }
    std::vector<QRgb> converted;
    while (std::getline(result, line) && line != "END_DATA") {
        std::istringstream fields(line);
        double id = 0, r = 0, g = 0, b = 0;
        if (fields >> id >> r >> g >> b)
            converted.push_back(qRgb(static_cast<int>(std::lround(r)), static_cast<int>(std::lround(g)),
                                     static_cast<int>(std::lround(b))));
    }
    return converted.size() == pixels.size() ? converted : std::vector<QRgb>{};
}

TEST_F(ImageViewPaintTest, AColourManagedPaintAgreesWithTransicc)
{
    if (!HaveProgram("/usr/bin/transicc"))
        GTEST_SKIP() << "transicc (liblcms2-utils) is not installed";
    const auto profiles = folder.path() / "profiles";
    std::filesystem::create_directories(profiles);
    WideGamutScreen screen(profiles);
    ASSERT_TRUE(screen.managers);
    const auto& sRGB = screen.sRGB;
    const auto& wide = screen.wide;
    {
        const auto managers = screen.managers;
        ShowDecoded();
        view->SetColourManager(managers);
        const QImage shown = Render();
        EXPECT_TRUE(view->IsColourManaged());
        const std::vector<QPoint> samples = {QPoint(0, 0), QPoint(37, 91), QPoint(150, 10), QPoint(120, 110),
                                             QPoint(80, 60)};
        std::vector<QRgb> source;
        for (const QPoint& p : samples)
            source.push_back(picture.pixel(p));
        const std::vector<QRgb> expected = TransiccOracle(folder.path(), sRGB, wide, source);
        ASSERT_EQ(expected.size(), samples.size());
        for (std::size_t i = 0; i < samples.size(); ++i) {
            const QRgb got = shown.pixel(samples[i]);
            SCOPED_TRACE(testing::Message() << samples[i].x() << ", " << samples[i].y());
            EXPECT_LE(std::abs(qRed(got) - qRed(expected[i])), 1);
            EXPECT_LE(std::abs(qGreen(got) - qGreen(expected[i])), 1);
            EXPECT_LE(std::abs(qBlue(got) - qBlue(expected[i])), 1);
        }
        view->SetColourManager(nullptr);
    }
}

TEST_F(ImageViewPaintTest, WithoutAnImageOnlyTheBackgroundIsPainted)
{
    view->SetBackgroundColour(RGB(0, 0, 90));
    EXPECT_EQ(Render().pixel(10, 10), qRgb(0, 0, 90));
}

TEST_F(ImageViewPaintTest, ABackgroundTileRepeatsUprightFromTheWindowsCorner)
{
    // Each pixel of the tile its own colour, so a flip or shift shows.
    QImage pattern(3, 2, QImage::Format_RGB888);
    pattern.setPixelColor(0, 0, QColor(250, 0, 0));
    pattern.setPixelColor(1, 0, QColor(0, 250, 0));
    pattern.setPixelColor(2, 0, QColor(0, 0, 250));
    pattern.setPixelColor(0, 1, QColor(250, 250, 0));
    pattern.setPixelColor(1, 1, QColor(0, 250, 250));
    pattern.setPixelColor(2, 1, QColor(250, 0, 250));
    view->SetBackgroundColour(RGB(0, 0, 90));
    // A colour tile and one of a colour table, as the files give them.
    for (const QImage& stored : {pattern, pattern.convertToFormat(QImage::Format_Indexed8)}) {
        SCOPED_TRACE(stored.format());
        const std::filesystem::path tilePath = folder.path() / "tile.png";
        ASSERT_TRUE(stored.save(QString::fromStdString(tilePath.string()), "PNG"));
        Image tile(tilePath.u16string().c_str(), 0);
        ASSERT_TRUE(tile.Decode(ImageDecodeRequest{}));
        ASSERT_FALSE(tile.GetPageDIB(-1).IsNull());
        view->SetBackgroundTile(&tile);
        const QImage shown = Render();
        for (const QPoint p : {QPoint(0, 0), QPoint(2, 1), QPoint(4, 0), QPoint(10, 7), QPoint(159, 119)})
            EXPECT_EQ(shown.pixel(p), pattern.pixel(p.x() % 3, p.y() % 2)) << p.x() << ", " << p.y();
        view->SetBackgroundTile(nullptr);
    }
    EXPECT_EQ(Render().pixel(10, 10), qRgb(0, 0, 90)) << "without a tile the colour fills";
}

TEST_F(ImageViewPaintTest, AScreenOfSixteenBitsGetsAPageOfItsDepthDrawnInItsColours)
{
    // The same picture shown from a true-colour page and from a 16-bit one, at 1:1 and reduced.
    std::vector<QImage> trueColour;
    ShowDecoded();
    for (const double zoom : {1.0, 0.5}) {
        view->SetZoom(zoom, true);
        trueColour.push_back(Render());
    }
    static int depth = 16;
    SetScreenColorDepthSource([] { return depth; });
    Image* image = ShowDecoded();
    SetScreenColorDepthSource(nullptr);
    ASSERT_TRUE(image->IsPageDecoded(-1));
    ASSERT_FALSE(image->GetPageDIB(-1).IsNull());
    EXPECT_EQ(image->GetPageDIB(-1)->GetBitCount(), 16);
    const double zooms[] = {1.0, 0.5};
    for (std::size_t z = 0; z < 2; ++z) {
        SCOPED_TRACE(zooms[z]);
        view->SetZoom(zooms[z], true);
        const QImage shown = Render();
        for (const QPoint p : {QPoint(3, 3), QPoint(40, 20), QPoint(70, 50)}) {
            // Five bits a channel: within 8 of each other, a little more where averaged.
            const QColor want = trueColour[z].pixelColor(p);
            const QColor got = shown.pixelColor(p);
            const int limit = z == 0 ? 8 : 12;
            EXPECT_LE(std::abs(got.red() - want.red()), limit) << p.x() << ", " << p.y();
            EXPECT_LE(std::abs(got.green() - want.green()), limit) << p.x() << ", " << p.y();
            EXPECT_LE(std::abs(got.blue() - want.blue()), limit) << p.x() << ", " << p.y();
        }
    }
}

TEST_F(ImageViewPaintTest, APalettePageIsDrawnInItsOwnColours)
{
    QImage indexed(160, 120, QImage::Format_Indexed8);
    const QList<QRgb> colours{qRgb(200, 10, 10), qRgb(10, 200, 10), qRgb(10, 10, 200), qRgb(240, 240, 20)};
    indexed.setColorTable(colours);
    // Bands of 8 pixels, so a reduced paint still meets each colour whole.
    for (int y = 0; y < indexed.height(); ++y)
        for (int x = 0; x < indexed.width(); ++x)
            indexed.setPixel(x, y, static_cast<uint>(((x / 8) + 2 * (y / 8)) % 4));
    path = folder.path() / "indexed.png";
    ASSERT_TRUE(indexed.save(QString::fromStdString(path.string()), "PNG"));
    for (const double zoom : {1.0, 0.5}) {
        SCOPED_TRACE(zoom);
        Image* image = ShowDecoded();
        ASSERT_TRUE(image->IsPageDecoded(-1));
        view->SetZoom(zoom, true);
        const QImage shown = Render();
        for (const QPoint p : {QPoint(3, 3), QPoint(12, 3), QPoint(3, 12), QPoint(44, 28)}) {
            const QPoint source(static_cast<int>(p.x() / zoom), static_cast<int>(p.y() / zoom));
            EXPECT_EQ(shown.pixel(p), indexed.pixel(source)) << p.x() << ", " << p.y();
        }
    }
}

// Paints every pixel one colour, so the view's use of its result shows.
class SolidDisplayFilter : public CImageFilter {
public:
    CDIBPtr Run(CDIBPtr&, const CDIBPtr& input, CFilterParams&) override
    {
        CDIBPtr output = CDIBFactory::Acquire()->CopyDIB(input);
        for (int y = 0; y < output->GetHeight(); ++y) {
            BYTE* row = output->GetScanLine(y);
            for (int x = 0; x < output->GetWidth(); ++x) {
                row[3 * x] = 30;
                row[3 * x + 1] = 20;
                row[3 * x + 2] = 10;
            }
        }
        return output;
    }
};

class SolidDisplayFilterParams : public CFilterParams {
public:
    std::unique_ptr<CFilterParams> Clone() const override { return std::make_unique<SolidDisplayFilterParams>(*this); }
};

TEST_F(ImageViewPaintTest, AReducedPageIsRedrawnWithTheDisplayFilterResult)
{
    RegisterDisplayFilter(2, [] {
        return DisplayFilter{std::make_unique<SolidDisplayFilter>(), std::make_unique<SolidDisplayFilterParams>()};
    });
    ShowDecoded();
    view->SetZoom(0.5, true);
    view->SetDisplayFilter(true);
    EXPECT_NE(Render().pixel(10, 10), qRgb(10, 20, 30)) << "the first paint draws as usual and starts the worker";
    ASSERT_TRUE(PumpUntil([&] { return view->GetDisplayFilter().GetResult().IsValid(); }));
    Pump();
    EXPECT_EQ(Render().pixel(10, 10), qRgb(10, 20, 30));
    EXPECT_TRUE(view->IsDisplayFilterShown());
    EXPECT_EQ(view->GetDisplayFilter().GetRunCount(), 1) << "repainting the same picture filters nothing again";

    // At 1:1 the page is drawn as it is.
    view->SetZoom(1.0, true);
    EXPECT_EQ(Render().pixel(10, 10), picture.pixel(10, 10));
    EXPECT_FALSE(view->IsDisplayFilterShown());
    view->SetZoom(0.5, true);
    view->SetDisplayFilter(false);
    EXPECT_NE(Render().pixel(10, 10), qRgb(10, 20, 30));
    RegisterDisplayFilter(2, {});
}

// After a zoom the view repaints itself a moment later for the display filter's result: where the
// page is not drawn reduced the filter has nothing to give, and that repaint would only draw the
// same picture again (the whole of it, on each step through the pictures).
TEST_F(ImageViewPaintTest, TheRepaintAfterAZoomComesOnlyWhereTheDisplayFilterCanChangeThePicture)
{
    RegisterDisplayFilter(2, [] {
        return DisplayFilter{std::make_unique<SolidDisplayFilter>(), std::make_unique<SolidDisplayFilterParams>()};
    });
    TestClock clock;
    ShowDecoded();
    view->SetDisplayFilter(true);
    owner.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
    struct PaintCount : QObject {
        int paints = 0;
        bool eventFilter(QObject*, QEvent* event) override
        {
            paints += event->type() == QEvent::Paint ? 1 : 0;
            return false;
        }
    } count;
    view->installEventFilter(&count);
    struct Case {
        double zoom;
        bool repainted;
    };
    for (const Case c : {Case{1.0, false}, Case{2.0, false}, Case{0.5, true}}) {
        SCOPED_TRACE(c.zoom);
        view->SetZoom(c.zoom, true);
        Pump();
        const int before = count.paints;
        ASSERT_TRUE(clock.Fire(view->GetWindow(), kImageViewRedrawTimer));
        EXPECT_EQ(count.paints > before, c.repainted);
    }
    view->removeEventFilter(&count);
    view->SetDisplayFilter(false);
    RegisterDisplayFilter(2, {});
}

TEST_F(ImageViewPaintTest, APartialRepaintDrawsWithoutTheFilterAndAWholeRepaintBringsItBack)
{
    RegisterDisplayFilter(2, [] {
        return DisplayFilter{std::make_unique<SolidDisplayFilter>(), std::make_unique<SolidDisplayFilterParams>()};
    });
    ShowDecoded();
    view->SetZoom(0.5, true);
    view->SetDisplayFilter(true);
    owner.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
    Render();
    ASSERT_TRUE(PumpUntil([&] { return view->GetDisplayFilter().GetResult().IsValid(); }));
    // Every repaint the window system asked for has run once a whole one shows the filter.
    Render();
    ASSERT_TRUE(PumpUntil([&] { return view->IsDisplayFilterShown(); }));

    // A strip uncovered by a closing dialog: drawn as usual, the rest keeps the filtered picture.
    QImage strip(view->width(), view->height(), QImage::Format_RGB32);
    strip.fill(Qt::magenta);
    view->render(&strip, QPoint(), QRegion(0, 0, 20, 20));
    EXPECT_NE(strip.pixel(10, 10), qRgb(10, 20, 30));
    EXPECT_FALSE(view->IsDisplayFilterShown());
    EXPECT_TRUE(PumpUntil([&] { return view->IsDisplayFilterShown(); }, 1000))
        << "a whole repaint with the filter follows the partial one";
    EXPECT_EQ(view->GetDisplayFilter().GetRunCount(), 1) << "the whole repaint reuses the result";
    view->SetDisplayFilter(false);
    RegisterDisplayFilter(2, {});
}

class CopyDisplayFilter : public CImageFilter {
public:
    CDIBPtr Run(CDIBPtr&, const CDIBPtr& input, CFilterParams&) override
    {
        return CDIBFactory::Acquire()->CopyDIB(input);
    }
};

/// The shown picture sharpened by a filter that copies what it is given, so that what the screen
/// shows sharpened can be compared with what it shows without.
class SharpenedViewTest : public ImageViewPaintTest {
protected:
    void SetUp() override
    {
        ImageViewPaintTest::SetUp();
        RegisterDisplayFilter(2, [] {
            return DisplayFilter{std::make_unique<CopyDisplayFilter>(), std::make_unique<SolidDisplayFilterParams>()};
        });
    }
    void TearDown() override
    {
        view->SetDisplayFilter(false);
        RegisterDisplayFilter(2, {});
        ImageViewPaintTest::TearDown();
    }
    /// Halves the shown picture, turns sharpening on and answers the screen once its result shows.
    QImage Sharpened()
    {
        view->SetZoom(0.5, true);
        view->SetDisplayFilter(true);
        Render();
        EXPECT_TRUE(PumpUntil([&] { return view->GetDisplayFilter().GetResult().IsValid(); }));
        Pump();
        const QImage shown = Render();
        EXPECT_TRUE(view->IsDisplayFilterShown());
        return shown;
    }
};

// The next picture of a folder is often as large as the one before and fitted the same way: the
// filter's result for the one before must not be shown over it.
TEST_F(SharpenedViewTest, AnotherPictureOfTheSameSizeNeverShowsTheFilteredPictureBefore)
{
    ShowDecoded();
    const QImage filtered = Sharpened();
    QImage green(picture.size(), QImage::Format_RGB888);
    green.fill(QColor(0, 200, 0));
    // Colours enough at the far edge for the file to stay true colour.
    for (int x = 0; x < green.width(); ++x)
        green.setPixelColor(x, green.height() - 1, QColor(x, 255 - x, x / 2));
    path = folder.path() / "green.png";
    ASSERT_TRUE(green.save(QString::fromStdString(path.string()), "PNG"));
    ShowDecoded();
    view->SetZoom(0.5, true);
    const QImage shown = Render();
    EXPECT_NE(shown.pixel(10, 10), filtered.pixel(10, 10)) << "the picture before is gone";
    EXPECT_EQ(shown.pixel(10, 10), qRgb(0, 200, 0));
    ASSERT_TRUE(PumpUntil([&] { return view->GetDisplayFilter().GetResult().IsValid(); }));
    Pump();
    EXPECT_EQ(Render().pixel(10, 10), qRgb(0, 200, 0)) << "and the new picture's own result follows";
    EXPECT_EQ(view->GetDisplayFilter().GetRunCount(), 2);
}

// Sharpening works on the pixels as drawn: the gamma (and so the colour transform and the
// exposure warning) and the picture's orientation stay as they are without it.
TEST_F(SharpenedViewTest, TheSharpenedPictureKeepsTheGammaAndTheOrientationOfTheDrawnOne)
{
    ShowDecoded();
    view->SetGamma(2.2);
    view->SetZoom(0.5, true);
    const QImage plain = Render();
    const QImage sharpened = Sharpened();
    for (const QPoint p : {QPoint(5, 5), QPoint(70, 8), QPoint(8, 52), QPoint(70, 55), QPoint(40, 30)})
        EXPECT_EQ(QColor(sharpened.pixel(p)), QColor(plain.pixel(p))) << p.x() << ", " << p.y();
}

// A zoom or a scroll asks for another picture: the worker stops sharpening the one before and
// lets its result go.
TEST_F(SharpenedViewTest, AZoomOrAScrollStopsTheSharpeningOfThePictureBefore)
{
    struct Case {
        const char* what;
        std::function<void()> change;
    };
    const Case cases[] = {{"a zoom", [&] { view->SetZoom(0.4, false); }},
                          {"a scroll, even one the edge stops", [&] { view->ScrollBy(nullptr, 7, 0); }}};
    ShowDecoded();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Sharpened();
        ASSERT_TRUE(view->GetDisplayFilter().GetResult().IsValid());
        c.change();
        EXPECT_FALSE(view->GetDisplayFilter().GetResult().IsValid());
        EXPECT_FALSE(view->GetDisplayFilter().IsRunning());
    }
}

// The sharpened picture carries the colour profile of the monitor it was drawn for: moved to
// another monitor, the view drops it and sharpens what it draws there.
TEST_F(SharpenedViewTest, OnAnotherMonitorTheSharpenedPictureIsMadeAgain)
{
    ShowDecoded();
    Sharpened();
    view->WindowProc(WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
    EXPECT_EQ(view->GetDisplayFilter().GetRunCount(), 1) << "the first move only notes the monitor";
    EXPECT_TRUE(view->GetDisplayFilter().GetResult().IsValid());

    static const int otherMonitor = 0;
    view->m_monitor = &otherMonitor;
    view->WindowProc(WM_MOUSEMOVE, 0, MAKELPARAM(6, 5));
    EXPECT_EQ(view->m_monitor, static_cast<const void*>(view->screen()));
    Render();
    EXPECT_FALSE(view->IsDisplayFilterShown()) << "the old result is gone";
    ASSERT_TRUE(PumpUntil([&] { return view->GetDisplayFilter().GetResult().IsValid(); }));
    EXPECT_EQ(view->GetDisplayFilter().GetRunCount(), 2) << "and made again for this monitor";
}

} // namespace
} // namespace orquil::test

#endif
