// The resize page against the recording host: the linked size edits, ratios, resolution limits,
// the stored text with print sizes, presets, and the size estimate on its worker with timers fired
// by hand and a recording encoder.

#include "edit/pages/geometry/GeometryMath.h"
#include "edit/pages/geometry/ResizePage.h"
#include "edit/pages/geometry/SizeEstimate.h"

#include "geometry/GeometryTestSupport.h"
#include "imageio/ImageEncoder.h"
#include "imaging/CImageFilter.h"
#include "imaging/CResample.h"
#include "imaging/ConvertDIBPixelFormat.h"
#include "imaging/ResampleWithKernel.h"
#include "tests/support/DecoderPlugIns.h"
#include "ui/sliders/CZELSpinButtonCtrl.h"
#include "tests/support/ChildrenOfType.h"

#include <QApplication>
#include <QImage>
#include <QImageWriter>
#include <QLineEdit>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <thread>

namespace {

using orquil::test::GeometryHost;
using orquil::test::WaitUntil;

// The factory instance is created before it is acquired. The pixels are not filled in, so this
// serves tests that look at sizes and states, not at colours.
CDIBPtr Blank(int w, int h)
{
    CDIBFactory::CreateInstance();
    return CDIBFactory::Acquire()->GetDIB(w, h, 24);
}

/// An encoder that signals it started and holds until the page cancels it, then gives the result.
auto HeldEncoder(std::atomic<int>& entered, bool result)
{
    // The flag is captured by reference and written on the worker, so a test has to declare it
    // before the page; the page then ends the worker before the flag goes.
    return [&entered, result](const CDIBPtr&, std::uint32_t, const std::u16string&, const std::atomic<int>* keepGoing) {
        entered = 1;
        // The limit turns a cancel that never comes into a failed test instead of a hang. Without
        // a keepGoing pointer the encoder returns at once.
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (keepGoing && keepGoing->load() && std::chrono::steady_clock::now() < limit)
            std::this_thread::yield();
        return result;
    };
}

// The memory provider, the encoder and the temporary file maker are set through static or free
// functions and outlive a single page. SetUp therefore installs its own and TearDown clears them,
// so no test sees another's.
class ResizePage : public ::testing::Test {
protected:
    static void SetUpTestSuite() { orquil::test::EnsurePagesBundle(); }
    void SetUp() override
    {
        // A fixed 64 GB keeps the size limits from depending on the memory of the machine.
        CResizeDlg::SetMemoryProvider([] { return 64ull << 30; });
        folder = std::filesystem::temp_directory_path() /
                 ("resize-estimate-" + std::to_string(reinterpret_cast<std::uintptr_t>(this)));
        std::filesystem::create_directories(folder);
        // The maker leaves an empty file on disk, as the estimate has to remove it whether or not
        // an encoder ever wrote to it. Each call counts up, so two estimates in one test never
        // share a file.
        orquil::geometry::SetEstimateTempFileMaker([this](std::u16string& path) {
            const std::filesystem::path file = folder / ("zel" + std::to_string(++made) + ".tmp");
            std::FILE* f = std::fopen(file.string().c_str(), "wb");
            if (!f)
                return false;
            std::fclose(f);
            path = file.u16string();
            return true;
        });
    }
    // The test's pages are locals and already gone here, so no worker can still call the file
    // maker, which captures this fixture. The folder goes last.
    void TearDown() override
    {
        CResizeDlg::SetMemoryProvider({});
        orquil::geometry::SetEstimateEncoder({});
        orquil::geometry::SetEstimateTempFileMaker({});
        std::filesystem::remove_all(folder);
    }
    // The host gets its picture first, because the page works out its opening sizes from it when
    // it attaches.
    void Attach(CResizeDlg& page, int w, int h)
    {
        host.image = Blank(w, h);
        page.Create(nullptr);
        PageInfo info;
        page.AttachManager(info, &host);
    }
    bool FolderEmpty() const { return std::filesystem::is_empty(folder); }
    GeometryHost host;
    std::filesystem::path folder;
    int made = 0;
};

TEST_F(ResizePage, AWidthKeptToTheRatioFillsEveryEdit)
{
    CResizeDlg page;
    Attach(page, 4000, 3000);
    // A page that still has the picture's own size has nothing to apply.
    EXPECT_FALSE(page.CanApply());
    // 1000 of 4000 is 25 %, and 25 % of 3000 is 750. At the opening 300 pixels per inch that
    // prints as 1000 / 300 = 3.33 by 750 / 300 = 2.50, and 1000 * 750 pixels are 0.75 megapixels.
    page.EditChanged(CResizeDlg::PixelWidth, u"1000");
    EXPECT_EQ(page.GetEditText(CResizeDlg::PixelHeight), u"750");
    EXPECT_EQ(page.GetEditText(CResizeDlg::PercentWidth), u"25");
    EXPECT_EQ(page.GetEditText(CResizeDlg::PercentHeight), u"25");
    EXPECT_EQ(page.GetEditText(CResizeDlg::ActualWidth), u"3.33");
    EXPECT_EQ(page.GetEditText(CResizeDlg::ActualHeight), u"2.50");
    EXPECT_EQ(page.GetMegapixelsText(), u"0.75");
    EXPECT_TRUE(page.CanApply());
    const SIZE target = page.ComputeTargetSize();
    EXPECT_EQ(target.cx, 1000);
    EXPECT_EQ(target.cy, 750);
}

TEST_F(ResizePage, RatiosAndLimitsShapeTheTypedSize)
{
    CResizeDlg page;
    Attach(page, 400, 300);
    page.SelectRatio(2); // "2 x 3"
    EXPECT_EQ(page.GetRatioEntryText(2), u"2 x 3");
    // The chosen ratio replaces the picture's 4 : 3, so 200 wide gives 200 * 3 / 2 = 300 high and
    // not 150.
    page.EditChanged(CResizeDlg::PixelWidth, u"200");
    EXPECT_EQ(page.GetEditText(CResizeDlg::PixelHeight), u"300");
    // A width above the maximum is cut to it, and the box shows the cut value rather than what was
    // typed.
    page.EditChanged(CResizeDlg::PixelWidth, u"9999999");
    EXPECT_EQ(page.GetEditText(CResizeDlg::PixelWidth), std::u16string(u"") + orquil::geometry::FormatInt(page.GetMaximumSize().cx));
    // The resolution is held between 1 and 1000: 0 and -3 become 1, 5000 becomes 1000, and 600
    // stays.
    for (const auto& [typed, kept] : {std::pair{u"0", u"1"}, {u"5000", u"1000"}, {u"-3", u"1"}, {u"600", u"600"}}) {
        page.TypeResolution(typed);
        EXPECT_EQ(page.GetResolutionText(), kept);
    }
    // Widths of 0 or -5 still give a size of at least one pixel.
    page.EditChanged(CResizeDlg::PixelWidth, u"-5");
    EXPECT_GE(page.ComputeTargetSize().cx, 1);
}

TEST_F(ResizePage, TheSpinsBesideTheSizeBoxesStepTheirModesSize)
{
    CResizeDlg page;
    Attach(page, 400, 300);
    // The spins are looked up by the control id they carry as a property. An id without a spin
    // gives a null entry, which stops the test in the loop below before it is used.
    std::map<int, CZELSpinButtonCtrl*> spins;
    for (auto* spin : orquil::test::ChildrenOfType<CZELSpinButtonCtrl>(&page))
        spins[spin->property("controlId").toInt()] = spin;
    for (int id : CResizeDlg::kSpinIds)
        ASSERT_TRUE(spins[id]) << id;
    // Only the spins of the chosen mode take clicks.
    EXPECT_TRUE(spins[26332]->isEnabled());
    EXPECT_FALSE(spins[26340]->isEnabled());
    EXPECT_FALSE(spins[26402]->isEnabled());
    // A pixel step is one pixel, and the kept ratio carries it to the height.
    spins[26332]->Step(true, 4);
    EXPECT_EQ(page.GetEditText(CResizeDlg::PixelWidth), u"404");
    EXPECT_EQ(page.GetEditText(CResizeDlg::PixelHeight), u"303");
    EXPECT_EQ(page.ComputeTargetSize().cx, 404);
    page.SelectMode(1);
    EXPECT_TRUE(spins[26343]->isEnabled());
    // The size carries over into the percent mode: 404 of 400 is 101 %.
    EXPECT_EQ(page.GetEditText(CResizeDlg::PercentHeight), u"101");
    // 101 - 50 = 51, and the width follows because the ratio is kept. 51 % of 300 is 153 rows.
    spins[26343]->Step(false, 50);
    EXPECT_EQ(page.GetEditText(CResizeDlg::PercentHeight), u"51");
    EXPECT_EQ(page.GetEditText(CResizeDlg::PercentWidth), u"51");
    EXPECT_EQ(page.ComputeTargetSize().cy, 153);
    // A print-size step is a hundredth of the unit.
    page.SelectMode(2);
    page.EditChanged(CResizeDlg::ActualWidth, u"1.00");
    // 1.01 inches at 300 pixels per inch are 303 pixels.
    spins[26402]->Step(true, 1);
    EXPECT_EQ(page.GetEditText(CResizeDlg::ActualWidth), u"1.01");
    EXPECT_EQ(page.ComputeTargetSize().cx, 303);
}

// A box tied to a spin with a lower bound could be raised to that bound when the page fills it.
// The text is read from the line edit itself as well as through the page, and both have to show
// the picture's width of 1.
TEST_F(ResizePage, APictureNarrowerThanTheSpinsLowestKeepsItsSizeInTheBox)
{
    CResizeDlg page;
    Attach(page, 1, 40);
    QLineEdit* width = nullptr;
    for (auto* box : page.findChildren<QLineEdit*>())
        if (box->property("controlId").toInt() == CResizeDlg::kEditIds[CResizeDlg::PixelWidth])
            width = box;
    ASSERT_NE(width, nullptr);
    EXPECT_EQ(width->text(), QStringLiteral("1"));
    EXPECT_EQ(page.GetEditText(CResizeDlg::PixelWidth), u"1");
}

TEST_F(ResizePage, PrintSizesKeepTheirFractionInTheText)
{
    std::u16string text;
    {
        CResizeDlg page;
        Attach(page, 4000, 3000);
        page.SelectMode(2);
        page.EditChanged(CResizeDlg::ActualWidth, u"4.50");
        // 4.50 * 3000 / 4000 = 3.375, shown with two decimals as 3.38.
        EXPECT_EQ(page.GetEditText(CResizeDlg::ActualHeight), u"3.38");
        page.GetXMLParameterString(text);
    }
    // The text keeps the size as a float with six decimals, not rounded to a whole number; the
    // second page could not show 4.50 otherwise.
    EXPECT_NE(text.find(u"<float id=\"EditActualWidth\">4.500000</float>"), std::u16string::npos);
    CResizeDlg again;
    Attach(again, 4000, 3000);
    again.SetXMLParameterString(PresetEntry{text, u""}, 0);
    EXPECT_EQ(again.GetMode(), 2);
    EXPECT_EQ(again.GetEditText(CResizeDlg::ActualWidth), u"4.50");
    // Older texts stored whole numbers as ints.
    again.SetXMLParameterString(
        PresetEntry{u"<?xml version=\"1.0\"?><command><name>Resize</name><parameters><int id=\"RadioActual\">1</int>"
                    u"<int id=\"EditActualWidth\">4</int><int id=\"EditActualHeight\">3</int></parameters></command>",
                    u""},
        0);
    // An int is accepted where a float is written today: 4 is shown as 4.00, and 4 * 300 gives
    // 1200 pixels.
    EXPECT_EQ(again.GetEditText(CResizeDlg::ActualWidth), u"4.00");
    EXPECT_EQ(again.ComputeTargetSize().cx, 1200);
}

TEST_F(ResizePage, PresetsAreTheStoredTexts)
{
    // Keeps what the page hands out, in order, so that the tests below can name presets by index.
    class Collect : public IDefaultConfigListSet {
    public:
        void AddDefaultConfig(const std::u16string&, int byteCount, const std::u16string& text) override
        {
            texts.push_back(text);
            bytes.push_back(byteCount);
        }
        std::vector<std::u16string> texts;
        std::vector<int> bytes;
    } presets;
    CResizeDlg page;
    // No picture is attached yet: the presets do not depend on one.
    EXPECT_TRUE(page.StoreParameters(presets));
    ASSERT_EQ(presets.texts.size(), 5u);
    // The count is in bytes and includes the terminating zero, so a text of n UTF-16 units has to
    // report (n + 1) * 2.
    for (std::size_t i = 0; i < 5; ++i)
        EXPECT_EQ(presets.bytes[i], static_cast<int>((presets.texts[i].size() + 1) * 2));
    EXPECT_NE(presets.texts[0].find(u"<int id=\"EditPercentWidth\">50</int>"), std::u16string::npos);
    EXPECT_NE(presets.texts[4].find(u"<int id=\"EditPixelWidth\">1024</int><int id=\"EditPixelHeight\">768</int>"),
              std::u16string::npos);
    // Replaying the half-size preset on 400 x 300 gives 200 x 150.
    Attach(page, 400, 300);
    // The text holds 50 % and no pixel size, so the result comes from the picture it is replayed
    // on.
    page.SetXMLParameterString(PresetEntry{presets.texts[0], u""}, 0);
    const SIZE half = page.ComputeTargetSize();
    EXPECT_EQ(half.cx, 200);
    EXPECT_EQ(half.cy, 150);
}

TEST_F(ResizePage, ALargeEstimateIsMadeAtHalfSizeAndScaled)
{
    // Atomic because the encoder writes them on the worker while the test reads them, and declared
    // before the page so they outlive that worker.
    std::atomic<long> width{0}, height{0};
    orquil::geometry::SetEstimateEncoder([&](const CDIBPtr& image, std::uint32_t, const std::u16string& path,
                                             const std::atomic<int>*) {
        width = image->GetWidth();
        height = image->GetHeight();
        std::FILE* f = std::fopen(std::filesystem::path(path).string().c_str(), "wb");
        if (!f)
            return false;
        // A thousand bytes for 2000 x 1000 pixels. The full picture has four times as many pixels,
        // so the estimate has to come out as 4000.
        for (int i = 0; i < 1000; ++i)
            std::fputc('x', f);
        std::fclose(f);
        return true;
    });
    CResizeDlg page;
    Attach(page, 4000, 2000);
    page.StartSizeEstimate();
    // The worker only finishes the measuring; the page takes the result over when its result timer
    // fires. So the test waits for the worker, then for the timer to be armed, and only then fires
    // it.
    ASSERT_TRUE(WaitUntil([&] { return !page.IsEstimating(); }));
    ASSERT_TRUE(WaitUntil([&] { return page.IsTimerArmed(CResizeDlg::kResultTimer); }));
    page.OnTimer(CResizeDlg::kResultTimer);
    EXPECT_EQ(width.load(), 2000);
    EXPECT_EQ(height.load(), 1000);
    EXPECT_EQ(page.GetEstimateBytes(), 4000u);
    EXPECT_EQ(page.GetEstimateText(), orquil::geometry::FormatEstimate(4000));
    EXPECT_TRUE(FolderEmpty());
}

TEST_F(ResizePage, ARenderDuringAnEstimateCancelsAndJoinsIt)
{
    std::atomic<int> entered{0};
    orquil::geometry::SetEstimateEncoder(HeldEncoder(entered, false));
    CResizeDlg page;
    Attach(page, 300, 200);
    page.StartSizeEstimate();
    // Waiting for the encoder to start makes sure that the render meets a running worker and not
    // one that has yet to begin.
    ASSERT_TRUE(WaitUntil([&] { return entered.load() != 0; }));
    CDIBPtr out;
    RenderRequest request;
    EXPECT_TRUE(page.RenderFilteredImage(host.image, out, host.image->GetRect(), 1, 1, nullptr, nullptr, request));
    // The encoder holds until its flag is cleared, so reaching this soon after the render shows
    // that the render cancelled it and waited for its end.
    EXPECT_FALSE(page.IsEstimating());
    EXPECT_EQ(page.GetEstimateBytes(), 0u);
    // After a cancel the next spinner tick must not go on with the animation; it shows the text
    // for no size.
    page.OnTimer(CResizeDlg::kSpinnerTimer);
    EXPECT_EQ(page.GetEstimateText(), u"--");
    EXPECT_TRUE(FolderEmpty());
}

TEST_F(ResizePage, AFailedEstimateShowsNothingAndLeavesNoFile)
{
    orquil::geometry::SetEstimateEncoder([](const CDIBPtr&, std::uint32_t, const std::u16string& path,
                                            const std::atomic<int>*) {
        // Opened for appending, since the estimate has already made the file. The part written
        // before the failure has to go as well.
        std::FILE* f = std::fopen(std::filesystem::path(path).string().c_str(), "ab");
        if (f) {
            std::fputs("part", f);
            std::fclose(f);
        }
        return false;
    });
    CResizeDlg page;
    Attach(page, 300, 200);
    page.StartSizeEstimate();
    ASSERT_TRUE(WaitUntil([&] { return !page.IsEstimating(); }));
    EXPECT_EQ(page.GetEstimateText(), u"---");
    EXPECT_EQ(page.GetEstimateBytes(), 0u);
    EXPECT_TRUE(FolderEmpty());
}

TEST_F(ResizePage, ClosingDuringAnEstimateJoinsTheWorker)
{
    std::atomic<int> entered{0};
    // This encoder reports success even though it was cancelled, so a result that arrives while
    // the page closes must not leave its file behind.
    orquil::geometry::SetEstimateEncoder(HeldEncoder(entered, true));
    {
        CResizeDlg page;
        Attach(page, 300, 200);
        page.StartSizeEstimate();
        ASSERT_TRUE(WaitUntil([&] { return entered.load() != 0; }));
    }
    // The page's end has to wait for the worker: a worker still running here could have its file
    // in the folder.
    EXPECT_TRUE(FolderEmpty());
}

TEST_F(ResizePage, TheRenderResamplesToTheTargetAndReportsPrintResolution)
{
    CResizeDlg page;
    Attach(page, 40, 30);
    page.EditChanged(CResizeDlg::PixelWidth, u"20");
    CDIBPtr out;
    RenderRequest request;
    ASSERT_TRUE(page.RenderFilteredImage(host.image, out, host.image->GetRect(), 1, 1, nullptr, nullptr, request));
    EXPECT_EQ(out->GetWidth(), 20);
    EXPECT_EQ(out->GetHeight(), 15);
    // A size in pixels says nothing about printing, so the host is told no resolution in that
    // mode.
    EXPECT_TRUE(host.resolutions.empty());
    page.SelectMode(2);
    ASSERT_TRUE(page.RenderFilteredImage(host.image, out, host.image->GetRect(), 1, 1, nullptr, nullptr, request));
    // 300 pixels per inch divided by 0.0254 metres per inch is 11811.02, passed on as a whole
    // number.
    EXPECT_EQ(host.resolutions, std::vector<int>{11811});
}

TEST_F(ResizePage, AResampleWithoutMemoryShowsItsMessageUntilTheNextRender)
{
    CResizeDlg page;
    Attach(page, 40, 30);
    // The failed render arms the timer; the timer shows the message on the picture.
    page.OnTimer(CResizeDlg::kMemoryTimer);
    EXPECT_TRUE(page.IsMemoryMessageShown());
    EXPECT_EQ(host.messages, std::vector<int>{CResizeDlg::kMemoryMessageId});
    CDIBPtr out;
    RenderRequest request;
    ASSERT_TRUE(page.RenderFilteredImage(host.image, out, host.image->GetRect(), 1, 1, nullptr, nullptr, request));
    EXPECT_FALSE(page.IsMemoryMessageShown());
    // The host is sent the message's id to show it and the negative id to take it away.
    EXPECT_EQ(host.messages, (std::vector<int>{CResizeDlg::kMemoryMessageId, -CResizeDlg::kMemoryMessageId}));
    ASSERT_TRUE(page.RenderFilteredImage(host.image, out, host.image->GetRect(), 1, 1, nullptr, nullptr, request));
    EXPECT_EQ(host.messages.size(), 2u) << "nothing to dismiss a second time";
}

TEST_F(ResizePage, TheEstimateIsTheSizeTheProgramsEncoderWrites)
{
#ifndef ZELSTD_PLUGIN_PATH
    GTEST_SKIP() << "built without the standard encoder plug-in";
#else
    // Has to live for the whole test, as both the estimate and the direct write below need the
    // plug-in's encoder. The fixture sets no encoder of its own, so the estimate uses the
    // program's.
    orquil::test::DecoderPlugIns plugIns;
    const CDIBPtr picture = orquil::test::MakePicture(320, 200, [](int x, int y, BYTE* p) {
        p[0] = static_cast<BYTE>(x * 7 + y);
        p[1] = static_cast<BYTE>((x ^ y) * 3);
        p[2] = static_cast<BYTE>(y * 5);
    });
    const auto estimate = orquil::geometry::EstimateFileSize(picture, orquil::geometry::kJpegFormatCode);
    ASSERT_TRUE(estimate.has_value());
    // Checked before the direct file is written, because that goes into the same folder.
    EXPECT_TRUE(FolderEmpty()) << "the estimate's file is gone";
    const std::filesystem::path direct = folder / "direct.jpg";
    ASSERT_EQ(EncodeDIBToFile(picture, orquil::geometry::kJpegFormatCode, nullptr, direct.u16string().c_str(), nullptr,
                              nullptr),
              0);
    // 320 x 200 is measured as it is; an estimate made at half size and multiplied would not be
    // expected to match to the byte.
    EXPECT_EQ(*estimate, std::filesystem::file_size(direct));
#endif
}

// Without the encoder plug-in a JPEG estimate is written row by row from the picture: its file is
// as long as the one Qt's writer makes of the whole picture, for every depth and odd sizes.
TEST_F(ResizePage, WithoutThePlugInTheEstimateIsTheSizeQtsJpegWriterWrites)
{
    // Uneven colours with hard edges between patches give the encoder real detail, so a row that
    // is wrong or out of place is likely to change the file's length.
    const auto texture = [](int x, int y, BYTE* p) {
        p[0] = static_cast<BYTE>(x * 7 + y);
        p[1] = static_cast<BYTE>((x ^ y) * 3);
        p[2] = static_cast<BYTE>((x / 9 + y / 5) % 2 ? 200 : y * 5);
    };
    // JPEG works in blocks of 8 x 8 pixels, so sizes such as 17 x 9, 93 x 61 and 2001 x 3 leave
    // blocks partly filled at the right and bottom, and 1 x 1 is one block with a single pixel.
    const struct {
        int width, height, bits;
    } cases[] = {{320, 200, 24}, {17, 9, 24}, {1, 1, 24}, {93, 61, 8}, {64, 33, 64}, {2001, 3, 24}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << ", " << c.bits << " bits");
        const CDIBPtr picture = orquil::test::MakePicture(c.width, c.height, texture, c.bits);
        const auto estimate = orquil::geometry::EstimateFileSize(picture, orquil::geometry::kJpegFormatCode);
        ASSERT_TRUE(estimate.has_value());
        EXPECT_TRUE(FolderEmpty());
        // The 8 and 64 bit pictures do not have three bytes per pixel, which the copy below relies
        // on, so each one is converted first.
        const CDIBPtr rgb = ConvertDIBPixelFormat(picture, 40, nullptr, nullptr, nullptr, 0);
        ASSERT_TRUE(rgb.IsValid());
        QImage whole(c.width, c.height, QImage::Format_RGB888);
        // Two orders are turned around here: the rows from bottom-up to top-down, and the bytes
        // from blue, green, red to red, green, blue, where k = 0 reads byte 2.
        for (int y = 0; y < c.height; ++y) {
            const BYTE* from = rgb->GetScanLine(c.height - 1 - y);
            uchar* to = whole.scanLine(y);
            for (int x = 0; x < c.width; ++x)
                for (int k = 0; k < 3; ++k)
                    to[3 * x + k] = from[3 * x + 2 - k];
        }
        const std::filesystem::path byQt = folder / "qt.jpg";
        ASSERT_TRUE(QImageWriter(QString::fromStdString(byQt.string()), "jpeg").write(whole));
        EXPECT_EQ(*estimate, std::filesystem::file_size(byQt));
        // Removed so that the next case finds the folder empty again.
        std::filesystem::remove(byQt);
    }
    // A stop between rows gives no size and leaves no file.
    std::atomic<int> keepGoing{0};
    const CDIBPtr picture = orquil::test::MakePicture(40, 30, texture);
    EXPECT_FALSE(orquil::geometry::EstimateFileSize(picture, orquil::geometry::kJpegFormatCode, &keepGoing));
    EXPECT_TRUE(FolderEmpty());
}

/// The bytes of every estimate file written while it lives: the temporary file keeps a second
/// name outside the folder, so its bytes outlast the estimate's removal.
struct KeptEstimates {
    // Replaces the fixture's file maker with one that captures this object, so no estimate may be
    // started after it is gone. The kept files lie beside the watched folder, and FolderEmpty does
    // not see them.
    explicit KeptEstimates(const std::filesystem::path& folder) : folder(folder), kept(folder.string() + "-kept")
    {
        std::filesystem::create_directories(kept);
        orquil::geometry::SetEstimateTempFileMaker([this](std::u16string& path) {
            const std::filesystem::path file = this->folder / ("zel" + std::to_string(++made) + ".tmp");
            std::FILE* f = std::fopen(file.string().c_str(), "wb");
            if (!f)
                return false;
            std::fclose(f);
            // The second name is made while the file is still empty. It shows the later bytes
            // because a hard link names the same file, which holds as long as the writer opens
            // that file and does not put a new one in its place.
            std::filesystem::create_hard_link(file, kept / std::to_string(made));
            path = file.u16string();
            return true;
        });
    }
    ~KeptEstimates() { std::filesystem::remove_all(kept); }
    // Gives the file of the latest estimate only, so a caller that compares two has to read the
    // first before starting the second.
    std::string Last() const
    {
        std::ifstream in(kept / std::to_string(made), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    std::filesystem::path folder, kept;
    int made = 0;
};

// The resized estimate writes its JPEG while the resample still makes the later rows: its bytes
// are those of the resampled picture written whole, over one and several threads, the row ring
// and the column blocks, the other ways of resampling, growing and shrinking.
TEST_F(ResizePage, TheResizedEstimateWritesTheBytesOfTheWholeResampledPicture)
{
    KeptEstimates files(folder);
    const auto texture = [](int x, int y, BYTE* p) {
        p[0] = static_cast<BYTE>(x * 7 + y);
        p[1] = static_cast<BYTE>((x ^ y) * 3);
        p[2] = static_cast<BYTE>((x / 9 + y / 5) % 2 ? 200 : y * 5);
    };
    // A size above the source grows the picture and one below shrinks it; 599 x 401 is no whole
    // fraction of 1200 x 800. The flag picks the column blocks for a case that also runs without
    // them.
    const struct {
        int width, height, targetWidth, targetHeight, filter;
        bool columnBlocks;
    } cases[] = {{320, 200, 160, 100, 0, false}, {1200, 800, 600, 400, 0, false}, {1200, 800, 600, 400, 0, true},
                 {1200, 800, 599, 401, 5, false}, {90, 70, 400, 300, 3, false},  {300, 200, 150, 100, 7, false},
                 {40, 30, 2, 2, 0, false},       {2, 2, 9, 7, 0, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " to " << c.targetWidth << "x"
                                        << c.targetHeight << ", method " << c.filter
                                        << (c.columnBlocks ? ", column blocks" : ""));
        // The switch is global, so it is set for each case, also to false, and put back after the
        // estimate.
        UseColumnBlockResampleForTest(c.columnBlocks);
        const CDIBPtr picture = orquil::test::MakePicture(c.width, c.height, texture);
        const SIZE size{c.targetWidth, c.targetHeight};
        CResample resample;
        CResampleParams params;
        params.targetSize = size;
        params.filterId = c.filter;
        CDIBPtr out;
        // The reference is resampled with the same size, method and switch as the estimate, so
        // that a difference can only come from writing while resampling.
        const CDIBPtr whole = resample.Apply(out, picture, params);
        ASSERT_TRUE(whole.IsValid());
        const auto reference = orquil::geometry::EstimateFileSize(whole, orquil::geometry::kJpegFormatCode);
        // Read at once, because the next estimate makes a new file and Last would then return that
        // one.
        const std::string referenceBytes = files.Last();
        int reported = 0;
        // The callback counts its calls through the user pointer and returns 1, which lets the
        // resample go on; 0 would stop it.
        const auto estimate = orquil::geometry::EstimateResizedFileSize(
            picture, size, c.filter, orquil::geometry::kJpegFormatCode, nullptr,
            [](void* user, int, int) { return ++*static_cast<int*>(user), 1; }, &reported);
        UseColumnBlockResampleForTest(false);
        ASSERT_TRUE(reference.has_value());
        ASSERT_TRUE(estimate.has_value());
        // Equal lengths alone could hide rows in the wrong place, so the bytes are compared too.
        EXPECT_EQ(*estimate, *reference);
        EXPECT_EQ(files.Last(), referenceBytes);
        if (c.width >= 3 && c.targetWidth >= 3) { // the tiny pictures' scaler reports no progress
            EXPECT_GT(reported, 0) << "the caller hears the resample's progress";
        }
        EXPECT_TRUE(FolderEmpty());
    }
}

// A stop before, during or after the resample, or a picture the JPEG writer refuses, gives no
// size and leaves no file, with the resample and the writer both ended.
TEST_F(ResizePage, AStoppedOrRefusedResizedEstimateGivesNoSizeAndNoFile)
{
    const CDIBPtr picture = orquil::test::MakePicture(1200, 800, [](int x, int y, BYTE* p) {
        p[0] = static_cast<BYTE>(x + y);
        p[1] = static_cast<BYTE>(x * y);
        p[2] = static_cast<BYTE>(x ^ y);
    });
    // One stop request: the flag the estimate watches, and the percentage of progress at which the
    // callback clears it.
    struct Stop {
        std::atomic<int> keepGoing{1};
        int at = 0;
    };
    // It captures nothing and reaches its state through the user pointer, which is how the
    // estimate hands it back.
    const auto stopAt = [](void* user, int done, int) {
        auto* stop = static_cast<Stop*>(user);
        // As the page's progress does: the stop is the flag and the answer.
        if (done >= stop->at)
            stop->keepGoing = 0;
        return stop->keepGoing.load();
    };
    // At 0 the flag is down before the call; 1 and 50 stop during the resample; 100 stops when the
    // rows are made but the size is not yet given. Progress never gets to 101, so that run
    // completes and shows that the others failed because of the stop.
    for (const int at : {0, 1, 50, 100, 101}) {
        SCOPED_TRACE(testing::Message() << "stopped at " << at << " %");
        Stop stop;
        stop.at = at;
        if (at == 0)
            stop.keepGoing = 0;
        const auto estimate = orquil::geometry::EstimateResizedFileSize(
            picture, SIZE{600, 400}, 0, orquil::geometry::kJpegFormatCode, &stop.keepGoing, stopAt, &stop);
        EXPECT_EQ(estimate.has_value(), at > 100);
        EXPECT_TRUE(FolderEmpty());
    }
    // Wider than a JPEG can be: the writer gives up at once and the resample stops with it.
    const CDIBPtr narrow = orquil::test::MakePicture(3, 3, [](int, int, BYTE* p) { p[0] = p[1] = p[2] = 9; });
    // A JPEG side can be at most 65535 pixels. No flag and no callback are passed here, so the
    // writer's failure alone has to end the resample that feeds it.
    EXPECT_FALSE(orquil::geometry::EstimateResizedFileSize(narrow, SIZE{70000, 3}, 0, orquil::geometry::kJpegFormatCode));
    EXPECT_TRUE(FolderEmpty());
}

// With an encoder of the format (the plug-in or a stand-in), the resized estimate hands it the
// whole resampled picture and measures what it wrote; other formats fall back to JPEG as before.
TEST_F(ResizePage, TheResizedEstimateGivesAnEncoderTheWholeResampledPicture)
{
    // Records the size and format of each call, in order, which shows both what was tried and what
    // followed a refusal.
    std::vector<std::pair<SIZE, std::uint32_t>> seen;
    orquil::geometry::SetEstimateEncoder([&](const CDIBPtr& image, std::uint32_t format, const std::u16string& path,
                                             const std::atomic<int>*) {
        seen.emplace_back(SIZE{image->GetWidth(), image->GetHeight()}, format);
        // Refusing every format but JPEG forces the fallback, and only the second call writes a
        // file.
        if (format != orquil::geometry::kJpegFormatCode)
            return false;
        std::FILE* f = std::fopen(std::filesystem::path(path).string().c_str(), "wb");
        std::fputs("twelve bytes", f);
        std::fclose(f);
        return true;
    });
    const CDIBPtr picture = orquil::test::MakePicture(120, 80, [](int x, int, BYTE* p) { p[0] = p[1] = p[2] = static_cast<BYTE>(x); });
    const std::uint32_t png = 0x00474E50;
    // The text has twelve characters and fputs writes no terminating zero, so the measured file is
    // 12 bytes long.
    EXPECT_EQ(orquil::geometry::EstimateResizedFileSize(picture, SIZE{60, 40}, 0, png), 12u);
    ASSERT_EQ(seen.size(), 2u);
    // The encoder sees the finished 60 x 40 picture, not the 120 x 80 source, and is asked for the
    // wanted format before JPEG.
    EXPECT_EQ(seen[0].first.cx, 60);
    EXPECT_EQ(seen[0].first.cy, 40);
    EXPECT_EQ(seen[0].second, png);
    EXPECT_EQ(seen[1].second, orquil::geometry::kJpegFormatCode);
    EXPECT_TRUE(FolderEmpty());
#ifdef ZELSTD_PLUGIN_PATH
    // An empty function takes the recording encoder out again, so that the plug-in's encoder does
    // the rest.
    orquil::geometry::SetEstimateEncoder({});
    orquil::test::DecoderPlugIns plugIns;
    CResample resample;
    CResampleParams params;
    params.targetSize = SIZE{60, 40};
    params.filterId = 0;
    CDIBPtr out;
    const CDIBPtr whole = resample.Apply(out, picture, params);
    ASSERT_TRUE(whole.IsValid());
    const auto estimate = orquil::geometry::EstimateResizedFileSize(picture, SIZE{60, 40}, 0,
                                                                    orquil::geometry::kJpegFormatCode);
    // Needed before the comparison below, where two estimates that both failed would count as
    // equal.
    ASSERT_TRUE(estimate.has_value());
    EXPECT_EQ(estimate, orquil::geometry::EstimateFileSize(whole, orquil::geometry::kJpegFormatCode));
    EXPECT_TRUE(FolderEmpty());
#endif
}

} // namespace
