// A filter-page-like panel of the slider controls, drawn offscreen. ORQUIL_SLIDERS_SCREENSHOT names
// a PNG file to keep the picture for review.
#include "ui/sliders/CFancySlider.h"
#include "ui/sliders/CHistogramDlg.h"
#include "ui/sliders/CHistogramMarker.h"
#include "ui/sliders/HistogramDisplay.h"

#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "tests/ui/sliders/SliderTestSupport_i39a.h"
#include "ui/edits/CAMSEdit.h"

#include <gtest/gtest.h>

#include <QLabel>

namespace {

using namespace orquil::test::sliders_i39a;

// A picture whose three channels have differently shaped histograms. The largest values are 252,
// 190 and 238, so each fits a byte and the casts lose nothing.
CDIBPtr SliderPagePicture()
{
    CDIBFactory::CreateInstance();
    CDIBPtr dib = CDIBFactory::Acquire()->GetDIB(64, 64, 24);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            BYTE* p = dib->GetScanLine(y) + 3 * x;
            p[0] = static_cast<BYTE>((x * 3 + y) & 0xFF);
            p[1] = static_cast<BYTE>(64 + x * 2);
            p[2] = static_cast<BYTE>(40 + (x * y) / 20);
        }
    return dib;
}

// Puts the controls on one page, draws it once and checks a few pixels and texts. It catches
// controls that draw nothing or in the wrong place, not small changes in looks.
TEST(SliderPageScreenshot, PanelDrawsEveryControl)
{
    ASSERT_TRUE(LoadEnglishBundle());
    RecordingParent page;
    page.resize(520, 330);
    page.setAutoFillBackground(true);

    auto* histogram = new HistogramDisplay(&page);
    ASSERT_TRUE(histogram->Create(u"", RECT{12, 12, 268, 132}, &page, 1));
    histogram->SetBackgroundColors(0x505050, 0x202020);
    histogram->SetDisplay(3, 1, 1, 1, 1, nullptr, 0);
    ASSERT_TRUE(histogram->SetImage(SliderPagePicture()));
    auto* marker = new CHistogramMarker(&page);
    // The strip starts 8 pixels left of the histogram. With the 8 pixel inset of its scale, level
    // 0 falls on the histogram's left edge at column 12.
    ASSERT_TRUE(marker->Create(u"", RECT{4, 134, 276, 144}, &page, 2));
    marker->SetLevels(12, 240, 1.4);

    auto* statistics = new CHistogramDlg(&page);
    ASSERT_TRUE(statistics->Create(u"", RECT{290, 12, 510, 170}, &page, 17027));
    statistics->SetDisplay(histogram);
    statistics->ShowStatistics(40, 200, 81.25, 10.5, 8.25, 118, 121, 338, 430, 3328);

    struct Row {
        int style;
        const char16_t* caption;
        float minimum, maximum, value;
    } rows[] = {{0, u"Brightness", -100, 100, 25}, {31, u"Contrast", 0, 100, 60}, {0, u"Radius", 0, 255, 128}};
    int y = 160;
    std::vector<CFancySlider*> sliders;
    for (const Row& row : rows) {
        auto* fancy = new CFancySlider(&page);
        // The rows are 34 pixels apart, and adding y to 100 gives them the IDs 260, 294 and 328,
        // distinct from the other controls.
        ASSERT_TRUE(fancy->Create(u"CFancySlider", RECT{12, y, 240, y + 24}, &page, 100 + y));
        fancy->SetLabelAndRange(row.caption, row.minimum, row.maximum, row.value, 0);
        fancy->ApplyStyle(row.style);
        fancy->move(12, y);
        sliders.push_back(fancy);
        y += 34;
    }
    auto* vertical = new CFancySlider(&page);
    ASSERT_TRUE(vertical->Create(u"CFancySlider", RECT{290, 190, 395, 241}, &page, 99));
    vertical->SetLabelAndRange(u"Amount", 0, 100, 70, 0);
    vertical->ApplyStyle(9);

    auto* size = new CBitmapSlider(&page);
    ASSERT_TRUE(size->Create(u"", RECT{290, 260, 460, 284}, &page, 98));
    ASSERT_TRUE(size->SetBitmapChannel(3602, 3603, FALSE, 0, 0, 0));
    ASSERT_TRUE(size->SetBitmapThumb(3604, 3605, TRUE, kKeyColorFromPoint, 0, 0));
    size->SetMargin(2, 3, 2, 0);
    size->SetCaption(u"Size");
    size->SetShowValue(TRUE);
    // Position 25 divided by 10 is shown with two decimals, which the caption check at the end
    // expects as 2.50.
    size->SetValueDivisor(10);
    size->SetPos(25);

    page.show();
    // Lets events posted by creating and showing the controls run before the page is grabbed.
    DrainSliderEvents();
    const QImage shot = page.grab().toImage().convertToFormat(QImage::Format_RGB32);
    if (const QByteArray path = qgetenv("ORQUIL_SLIDERS_SCREENSHOT"); !path.isEmpty())
        shot.save(QString::fromLocal8Bit(path));
    // True at a device pixel ratio of 1, which the pixel coordinates below depend on too.
    EXPECT_EQ(shot.size(), QSize(520, 330));
    // The histogram's band ends in white at the right; the marker strip holds its black low marker.
    EXPECT_GT(qGray(shot.pixel(12 + 254, 12 + 117)), 200);
    // ValueToPixel counts from the strip's own corner, so the strip's position on the page, 4 and
    // 134, is added.
    EXPECT_EQ(shot.pixel(4 + marker->ValueToPixel(12), 134 + 8) & 0xFFFFFF, 0u);
    EXPECT_EQ(sliders[0]->GetEdit()->GetWindowText(), u"25");
    EXPECT_EQ(size->CaptionText(), u"Size = 2.50");
}

} // namespace
