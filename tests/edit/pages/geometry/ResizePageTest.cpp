// The resize page against the recording host: the linked size edits, ratios, resolution limits,
// the stored text with print sizes, presets, and the size estimate on its worker with timers fired
// by hand and a recording encoder.

#include "edit/pages/geometry/GeometryMath.h"
#include "edit/pages/geometry/ResizePage.h"
#include "edit/pages/geometry/SizeEstimate.h"

#include "geometry/GeometryTestSupport.h"
#include "imageio/ImageEncoder.h"
#include "imaging/ConvertDIBPixelFormat.h"
#include "tests/support/DecoderPlugIns.h"

#include <QApplication>
#include <QImage>
#include <QImageWriter>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

namespace {

using orquil::test::GeometryHost;
using orquil::test::WaitUntil;

CDIBPtr Blank(int w, int h)
{
    CDIBFactory::CreateInstance();
    return CDIBFactory::Acquire()->GetDIB(w, h, 24);
}

/// An encoder that signals it started and holds until the page cancels it, then gives the result.
auto HeldEncoder(std::atomic<int>& entered, bool result)
{
    return [&entered, result](const CDIBPtr&, std::uint32_t, const std::u16string&, const std::atomic<int>* keepGoing) {
        entered = 1;
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (keepGoing && keepGoing->load() && std::chrono::steady_clock::now() < limit)
            std::this_thread::yield();
        return result;
    };
}

class ResizePage : public ::testing::Test {
protected:
    static void SetUpTestSuite() { orquil::test::EnsurePagesBundle(); }
    void SetUp() override
    {
        CResizeDlg::SetMemoryProvider([] { return 64ull << 30; });
        folder = std::filesystem::temp_directory_path() /
                 ("resize-estimate-" + std::to_string(reinterpret_cast<std::uintptr_t>(this)));
        std::filesystem::create_directories(folder);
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
    void TearDown() override
    {
        CResizeDlg::SetMemoryProvider({});
        orquil::geometry::SetEstimateEncoder({});
        orquil::geometry::SetEstimateTempFileMaker({});
        std::filesystem::remove_all(folder);
    }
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
    EXPECT_FALSE(page.CanApply());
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
    page.EditChanged(CResizeDlg::PixelWidth, u"200");
    EXPECT_EQ(page.GetEditText(CResizeDlg::PixelHeight), u"300");
    page.EditChanged(CResizeDlg::PixelWidth, u"9999999");
    EXPECT_EQ(page.GetEditText(CResizeDlg::PixelWidth), std::u16string(u"") + orquil::geometry::FormatInt(page.GetMaximumSize().cx));
    for (const auto& [typed, kept] : {std::pair{u"0", u"1"}, {u"5000", u"1000"}, {u"-3", u"1"}, {u"600", u"600"}}) {
        page.TypeResolution(typed);
        EXPECT_EQ(page.GetResolutionText(), kept);
    }
    // Widths of 0 or -5 still give a size of at least one pixel.
    page.EditChanged(CResizeDlg::PixelWidth, u"-5");
    EXPECT_GE(page.ComputeTargetSize().cx, 1);
}

TEST_F(ResizePage, PrintSizesKeepTheirFractionInTheText)
{
    std::u16string text;
    {
        CResizeDlg page;
        Attach(page, 4000, 3000);
        page.SelectMode(2);
        page.EditChanged(CResizeDlg::ActualWidth, u"4.50");
        EXPECT_EQ(page.GetEditText(CResizeDlg::ActualHeight), u"3.38");
        page.GetXMLParameterString(text);
    }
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
    EXPECT_EQ(again.GetEditText(CResizeDlg::ActualWidth), u"4.00");
    EXPECT_EQ(again.ComputeTargetSize().cx, 1200);
}

TEST_F(ResizePage, PresetsAreTheStoredTexts)
{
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
    EXPECT_TRUE(page.StoreParameters(presets));
    ASSERT_EQ(presets.texts.size(), 5u);
    for (std::size_t i = 0; i < 5; ++i)
        EXPECT_EQ(presets.bytes[i], static_cast<int>((presets.texts[i].size() + 1) * 2));
    EXPECT_NE(presets.texts[0].find(u"<int id=\"EditPercentWidth\">50</int>"), std::u16string::npos);
    EXPECT_NE(presets.texts[4].find(u"<int id=\"EditPixelWidth\">1024</int><int id=\"EditPixelHeight\">768</int>"),
              std::u16string::npos);
    // Replaying the half-size preset on 400 x 300 gives 200 x 150.
    Attach(page, 400, 300);
    page.SetXMLParameterString(PresetEntry{presets.texts[0], u""}, 0);
    const SIZE half = page.ComputeTargetSize();
    EXPECT_EQ(half.cx, 200);
    EXPECT_EQ(half.cy, 150);
}

TEST_F(ResizePage, ALargeEstimateIsMadeAtHalfSizeAndScaled)
{
    std::atomic<long> width{0}, height{0};
    orquil::geometry::SetEstimateEncoder([&](const CDIBPtr& image, std::uint32_t, const std::u16string& path,
                                             const std::atomic<int>*) {
        width = image->GetWidth();
        height = image->GetHeight();
        std::FILE* f = std::fopen(std::filesystem::path(path).string().c_str(), "wb");
        if (!f)
            return false;
        for (int i = 0; i < 1000; ++i)
            std::fputc('x', f);
        std::fclose(f);
        return true;
    });
    CResizeDlg page;
    Attach(page, 4000, 2000);
    page.StartSizeEstimate();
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
    ASSERT_TRUE(WaitUntil([&] { return entered.load() != 0; }));
    CDIBPtr out;
    RenderRequest request;
    EXPECT_TRUE(page.RenderFilteredImage(host.image, out, host.image->GetRect(), 1, 1, nullptr, nullptr, request));
    EXPECT_FALSE(page.IsEstimating());
    EXPECT_EQ(page.GetEstimateBytes(), 0u);
    page.OnTimer(CResizeDlg::kSpinnerTimer);
    EXPECT_EQ(page.GetEstimateText(), u"--");
    EXPECT_TRUE(FolderEmpty());
}

TEST_F(ResizePage, AFailedEstimateShowsNothingAndLeavesNoFile)
{
    orquil::geometry::SetEstimateEncoder([](const CDIBPtr&, std::uint32_t, const std::u16string& path,
                                            const std::atomic<int>*) {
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
    orquil::geometry::SetEstimateEncoder(HeldEncoder(entered, true));
    {
        CResizeDlg page;
        Attach(page, 300, 200);
        page.StartSizeEstimate();
        ASSERT_TRUE(WaitUntil([&] { return entered.load() != 0; }));
    }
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
    EXPECT_TRUE(host.resolutions.empty());
    page.SelectMode(2);
    ASSERT_TRUE(page.RenderFilteredImage(host.image, out, host.image->GetRect(), 1, 1, nullptr, nullptr, request));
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
    EXPECT_EQ(host.messages, (std::vector<int>{CResizeDlg::kMemoryMessageId, -CResizeDlg::kMemoryMessageId}));
    ASSERT_TRUE(page.RenderFilteredImage(host.image, out, host.image->GetRect(), 1, 1, nullptr, nullptr, request));
    EXPECT_EQ(host.messages.size(), 2u) << "nothing to dismiss a second time";
}

TEST_F(ResizePage, TheEstimateIsTheSizeTheProgramsEncoderWrites)
{
#ifndef ZELSTD_PLUGIN_PATH
    GTEST_SKIP() << "built without the standard encoder plug-in";
#else
    orquil::test::DecoderPlugIns plugIns;
    const CDIBPtr picture = orquil::test::MakePicture(320, 200, [](int x, int y, BYTE* p) {
        p[0] = static_cast<BYTE>(x * 7 + y);
        p[1] = static_cast<BYTE>((x ^ y) * 3);
        p[2] = static_cast<BYTE>(y * 5);
    });
    const auto estimate = orquil::geometry::EstimateFileSize(picture, orquil::geometry::kJpegFormatCode);
    ASSERT_TRUE(estimate.has_value());
    EXPECT_TRUE(FolderEmpty()) << "the estimate's file is gone";
    const std::filesystem::path direct = folder / "direct.jpg";
    ASSERT_EQ(EncodeDIBToFile(picture, orquil::geometry::kJpegFormatCode, nullptr, direct.u16string().c_str(), nullptr,
                              nullptr),
              0);
    EXPECT_EQ(*estimate, std::filesystem::file_size(direct));
#endif
}

// Without the encoder plug-in a JPEG estimate is written row by row from the picture: its file is
// as long as the one Qt's writer makes of the whole picture, for every depth and odd sizes.
TEST_F(ResizePage, WithoutThePlugInTheEstimateIsTheSizeQtsJpegWriterWrites)
{
    const auto texture = [](int x, int y, BYTE* p) {
        p[0] = static_cast<BYTE>(x * 7 + y);
        p[1] = static_cast<BYTE>((x ^ y) * 3);
        p[2] = static_cast<BYTE>((x / 9 + y / 5) % 2 ? 200 : y * 5);
    };
    const struct {
        int width, height, bits;
    } cases[] = {{320, 200, 24}, {17, 9, 24}, {1, 1, 24}, {93, 61, 8}, {64, 33, 64}, {2001, 3, 24}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << ", " << c.bits << " bits");
        const CDIBPtr picture = orquil::test::MakePicture(c.width, c.height, texture, c.bits);
        const auto estimate = orquil::geometry::EstimateFileSize(picture, orquil::geometry::kJpegFormatCode);
        ASSERT_TRUE(estimate.has_value());
        EXPECT_TRUE(FolderEmpty());
        const CDIBPtr rgb = ConvertDIBPixelFormat(picture, 40, nullptr, nullptr, nullptr, 0);
        ASSERT_TRUE(rgb.IsValid());
        QImage whole(c.width, c.height, QImage::Format_RGB888);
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
        std::filesystem::remove(byQt);
    }
    // A stop between rows gives no size and leaves no file.
    std::atomic<int> keepGoing{0};
    const CDIBPtr picture = orquil::test::MakePicture(40, 30, texture);
    EXPECT_FALSE(orquil::geometry::EstimateFileSize(picture, orquil::geometry::kJpegFormatCode, &keepGoing));
    EXPECT_TRUE(FolderEmpty());
}

} // namespace
