// What the operations page draws over its preview: the crop shade, the resize comparison and the
// text box with its drag, turned back into location settings.

#include "batch/runners/TextLayer.h"
#include "batch/settings/CBatchCrop.h"
#include "batch/settings/CBatchImageOverlay.h"
#include "batch/settings/CBatchTextOverlay.h"
#include "batch/wizard/BatchOperationPages.h"
#include "batch/wizard/BatchOverlayPages.h"
#include "batch/wizard/BatchPreview.h"
#include "batch/wizard/BatchPreviewTools.h"
#include "platform/base/WinMath.h"
#include "edit/CBatchViewTabManager.h"
#include "edit/CEditDIBView.h"
#include "tests/batch/wizard/BatchWizardTestSupport.h"
#include "tests/support/TestCatalogManager.h"
#include "filemodel/data/CDataManager.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QSpinBox>
#include <QImage>
#include <QMouseEvent>
#include <QApplication>
#include <QPushButton>
#include <QScreen>

#include <cmath>
#include <vector>

namespace {

class PreviewToolsTest : public batchtest::BatchWizardTest {
protected:
    static QImage Grey(int width, int height)
    {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(QColor(128, 128, 128));
        return image;
    }
    /// The text's box filled in opaque blue, which no grey test picture holds.
    static void FillBoxBlue(CBatchTextOverlayText& text)
    {
        text.fillEnabled = 1;
        text.fillOpacity = 100;
        text.fillRed = text.fillGreen = 0;
        text.fillBlue = 255;
    }
    /// The operations page's row of the text overlay; -1 without one.
    static int TextOverlayRow()
    {
        for (int r = 1; r < CBatchProcessMainPage::kResultRow; ++r)
            if (CBatchProcessMainPage::RowValue(r) == BatchProfile::TEXT_OVERLAY)
                return r;
        return -1;
    }
    /// At a zoom below 1 some preview pixels have no screen pixel: the nearest one that has, a
    /// step or two along (sx, sy).
    static POINT Reachable(const CEditDIBView& view, POINT p, int sx, int sy)
    {
        for (int step = 0; step < 3; ++step) {
            const POINT q{p.x + sx * step, p.y + sy * step};
            if (!batchtest::ClientPointOf(view, q).isNull())
                return q;
        }
        return p;
    }
    /// Until the page's preview shows a finished result (two minutes at the most).
    static void WaitForPreview(CBatchProcessMainPage& page)
    {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        while ((page.Preview().ResultView().isNull() || page.Preview().IsRendering()) &&
               std::chrono::steady_clock::now() < limit)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    static int CountOf(const QImage& image, QRgb colour, const QRect& area)
    {
        int count = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                count += (image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF) ? 1 : 0;
        return count;
    }
    /// Selects the operation's row and waits for its preview; the row.
    static int ShowOperation(CBatchProcessMainPage& page, int operation)
    {
        int row = -1;
        for (int r = 1; r < CBatchProcessMainPage::kResultRow; ++r)
            if (CBatchProcessMainPage::RowValue(r) == operation)
                row = r;
        page.SelectRow(row);
        const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        while ((page.Preview().ResultView().isNull() || page.Preview().IsRendering()) &&
               std::chrono::steady_clock::now() < limit)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        QApplication::processEvents();
        return row;
    }
};

TEST_F(PreviewToolsTest, TheCropShadeCoversWhatTheCropTakesAway)
{
    const QImage preview = Grey(40, 30);
    const QRgb grey = qRgb(128, 128, 128);
    const QImage whole = DrawCropFrame(preview, RECT{0, 0, 40, 30});
    EXPECT_EQ(CountOf(whole, grey, QRect(1, 1, 38, 28)), 38 * 28) << "a crop of everything shades nothing";
    const QImage none = DrawCropFrame(preview, RECT{0, 0, 0, 0});
    EXPECT_EQ(CountOf(none, grey, none.rect()), 0) << "an empty crop shades it all";
    const QImage part = DrawCropFrame(preview, RECT{10, 5, 30, 25});
    EXPECT_EQ(CountOf(part, grey, QRect(11, 6, 18, 18)), 18 * 18);
    EXPECT_EQ(CountOf(part, grey, QRect(0, 0, 10, 30)), 0);
    EXPECT_EQ(part.pixel(10, 5) & 0xFFFFFF, 0xFFFFFFu) << "the frame";
}

TEST_F(PreviewToolsTest, TheResizeComparisonShowsTheBars)
{
    ResizePreviewParams params;
    params.image = Grey(40, 20);
    params.inputSize = SIZE{400, 200};
    params.outputFrameSize = SIZE{300, 300};
    params.outputImageSize = SIZE{300, 150};
    params.barColour = QColor(255, 0, 0);
    params.background = QColor(0, 0, 0);
    const QImage picture =
        DrawResizePreview(QSize(400, 200), params, QStringLiteral("Before"), QStringLiteral("After"));
    ASSERT_EQ(picture.size(), QSize(400, 200));
    EXPECT_GT(CountOf(picture, qRgb(255, 0, 0), QRect(200, 0, 200, 200)), 100) << "bars above and below";
    EXPECT_EQ(CountOf(picture, qRgb(255, 0, 0), QRect(0, 0, 150, 200)), 0);
    EXPECT_GT(CountOf(picture, qRgb(255, 255, 255), picture.rect()), 0) << "white captions on a dark ground";
    params.outputFrameSize = SIZE{0, 10};
    EXPECT_TRUE(DrawResizePreview(QSize(400, 200), params, {}, {}).isNull());
}

TEST_F(PreviewToolsTest, AMovedOrResizedBoxBecomesLocationSettings)
{
    CBatchTextOverlayText text;
    text.leftOffset = text.rightOffset = text.topOffset = text.bottomOffset = 1;
    // A move into the right and lower half of a 200 x 100 preview of a 2000 x 1000 picture.
    ApplyTextBoxDrag(text, RECT{150, 70, 190, 90}, RECT{10, 10, 50, 30}, SIZE{200, 100}, SIZE{2000, 1000});
    EXPECT_EQ(text.rightOffset, 5);
    EXPECT_EQ(text.rightValue, 5);
    EXPECT_EQ(text.leftOffset, 1);
    EXPECT_EQ(text.bottomOffset, 9);
    EXPECT_EQ(text.bottomValue, 10);
    EXPECT_EQ(text.topOffset, 1);

    // A move past the picture's edge is kept inside it.
    CBatchTextOverlayText kept;
    kept.leftOffset = 2;
    kept.rightOffset = 3;
    kept.topOffset = 6;
    kept.bottomOffset = 7;
    ApplyTextBoxDrag(kept, RECT{-30, 10, 10, 30}, RECT{0, 10, 40, 30}, SIZE{200, 100}, SIZE{200, 100});
    EXPECT_EQ(kept.leftValue, 0);
    EXPECT_EQ(kept.rightValue, 200 - 40);
    // Past the right edge of a 400-pixel picture the box ends at 399.
    CBatchTextOverlayText right;
    right.leftOffset = 2;
    right.rightOffset = 2;
    right.topOffset = 6;
    right.bottomOffset = 6;
    ApplyTextBoxDrag(right, RECT{380, 10, 440, 30}, RECT{100, 10, 160, 30}, SIZE{400, 100}, SIZE{400, 100});
    EXPECT_EQ(right.rightValue, 399);
    EXPECT_EQ(right.leftValue, 339);

    // A wider box measures each side from its nearer border, in pixels as before.
    CBatchTextOverlayText wider;
    wider.leftOffset = 2;
    wider.rightOffset = 2;
    wider.topOffset = 6;
    wider.bottomOffset = 6;
    ApplyTextBoxDrag(wider, RECT{20, 10, 180, 30}, RECT{20, 10, 60, 30}, SIZE{200, 100}, SIZE{200, 100});
    EXPECT_EQ(wider.leftOffset, 2);
    EXPECT_EQ(wider.leftValue, 20);
    EXPECT_EQ(wider.rightOffset, 3);
    EXPECT_EQ(wider.rightValue, 20);
    EXPECT_EQ(wider.topOffset, 6) << "the height stayed: the vertical sides are untouched";
}

TEST_F(PreviewToolsTest, TheTextToolDragsOnlyFromInsideItsBox)
{
    CBatchTextTool tool;
    tool.SetBox(RECT{10, 10, 50, 30});
    EXPECT_FALSE(tool.Press(POINT{5, 5}));
    ASSERT_TRUE(tool.Press(POINT{20, 20}));
    EXPECT_TRUE(tool.Move(POINT{30, 25}));
    RECT now{}, before{};
    ASSERT_TRUE(tool.Release(POINT{40, 30}, now, before));
    EXPECT_EQ(now.left, 30);
    EXPECT_EQ(now.top, 20);
    EXPECT_EQ(now.right - now.left, before.right - before.left) << "a move keeps the size";
    EXPECT_EQ(before.left, 10);
    EXPECT_FALSE(tool.Dragging());
}

// What a drag shows: the box (through the box layer), its shadow and the text over the overlay's
// input, wherever the box is taken.
TEST_F(PreviewToolsTest, TheDraggedBoxShowsWithItsShadowAndTextOverTheInput)
{
    const QImage input = Grey(200, 100);
    TextLayerDesc desc;
    InitTextLayerDesc(desc);
    desc.fillEnabled = 1;
    desc.fillOpacity = 100;
    desc.fillColor = RGB(0, 0, 255);
    desc.overhangX = desc.overhangY = 10;
    desc.boxShadow.enabled = 1;
    desc.boxShadow.dx = desc.boxShadow.dy = 20;
    desc.boxShadow.blur = 0;
    desc.boxShadow.opacity = 100;
    desc.text.clear();
    struct Probe {
        QPoint at;
        QRgb colour;
        const char* what;
    };
    struct Case {
        RECT box;
        std::vector<Probe> probes;
    };
    const Case cases[] = {
        {RECT{60, 30, 140, 70},
         {{{65, 35}, 0x0000FF, "inside the box"},
          {{55, 50}, 0x808080, "the effect margin shows the input"},
          {{150, 80}, 0x000000, "the box's shadow"},
          {{10, 10}, 0x808080, "away from it"}}},
        {RECT{20, 20, 60, 40},
         {{{30, 30}, 0x0000FF, "the box at its new place"},
          {{100, 50}, 0x808080, "nothing left at the old one"},
          {{70, 50}, 0x000000, "the shadow follows"}}},
    };
    TextLayerRenderer renderer;
    for (const Case& c : cases) {
        desc.box = c.box;
        const QImage shown = ComposeTextOverlay(input, desc, renderer);
        ASSERT_EQ(shown.size(), input.size());
        for (const Probe& p : c.probes)
            EXPECT_EQ(shown.pixel(p.at) & 0xFFFFFF, p.colour)
                << p.what << " at " << p.at.x() << "," << p.at.y();
    }

    // The text lies over the box in its own colour; without fill or frame only the text shows.
    desc.box = RECT{20, 10, 180, 90};
    desc.text = u"WWW";
    desc.fontHeight = 40;
    desc.textColor = RGB(255, 0, 0);
    desc.textOpacity = 100;
    const QImage withText = ComposeTextOverlay(input, desc, renderer);
    EXPECT_GT(CountOf(withText, qRgb(255, 0, 0), QRect(20, 10, 160, 80)), 50);
    EXPECT_GT(CountOf(withText, qRgb(0, 0, 255), QRect(20, 10, 160, 80)), 50);
    desc.fillEnabled = 0;
    const QImage textAlone = ComposeTextOverlay(input, desc, renderer);
    EXPECT_EQ(CountOf(textAlone, qRgb(0, 0, 255), QRect(0, 0, 200, 100)), 0);
    EXPECT_GT(CountOf(textAlone, qRgb(255, 0, 0), QRect(20, 10, 160, 80)), 50);

    // Nothing to draw on, or a box of no size: the input as it is.
    EXPECT_TRUE(ComposeTextOverlay(QImage(), desc, renderer).isNull());
    desc.box = RECT{50, 50, 50, 80};
    EXPECT_EQ(ComposeTextOverlay(input, desc, renderer), input);
}

TEST_F(PreviewToolsTest, TheBoxLayerTakesTheBoxSettingsOfTheText)
{
    TextLayerDesc desc;
    InitTextLayerDesc(desc);
    desc.fillEnabled = 1;
    desc.borderEnabled = 1;
    desc.fillColor = RGB(1, 2, 3);
    desc.borderColor = RGB(4, 5, 6);
    desc.fillOpacity = 30;
    desc.borderOpacity = 70;
    desc.borderThickness = 0;
    desc.boxBevel = TextLayerBevel{1, 45, 30, 12, 6};
    desc.boxEffect = TextLayerEffect{1, 9, 4, 5, 1, 0};
    desc.overhangX = 12;
    desc.overhangY = -3;
    const BoxStyle style = BoxStyleOf(desc);
    BoxStyle expected;
    expected.fillOn = expected.frameOn = 1;
    expected.fillColour = RGB(1, 2, 3);
    expected.frameColour = RGB(4, 5, 6);
    expected.fillOpacity = 30;
    expected.frameOpacity = 70;
    expected.penWidth = 1;
    expected.embossOn = 1;
    expected.embossAngle = 45;
    expected.embossP2 = 30;
    expected.embossP3 = 12;
    expected.embossBlur = 6;
    expected.edgeOn = 1;
    expected.edgeKind = 9;
    expected.edgeP1 = 4;
    expected.edgeP2 = 5;
    expected.edgeAngle = 1;
    expected.edgeFlag = 1; // the pixelate's square flag
    expected.insetX = 12;
    expected.insetY = 0;
    EXPECT_TRUE(style == expected);
}

TEST_F(PreviewToolsTest, DraggingTheBoxOnTheOperationsPageMovesTheTextAndSwitchesItOn)
{
    AddFiles(1, 200, 100);
    auto& sheet = Prepare();
    CBatchProcessMainPage& page = *sheet.MainPage();
    const int row = ShowOperation(page, BatchProfile::TEXT_OVERLAY);
    ASSERT_GT(row, 0);
    ASSERT_FALSE(page.Preview().ResultView().isNull());
    const CBatchTextOverlay& overlay = sheet.Context().Profile().TextOverlay;
    EXPECT_EQ(overlay.Activated, 0);
    const QSize shown = page.Preview().ResultView().size();
    page.OnTextBoxMoved(RECT{shown.width() - 30, 0, shown.width() - 10, 10}, RECT{10, 0, 30, 10});
    EXPECT_EQ(overlay.Activated, 1);
    EXPECT_TRUE(page.IsRowChecked(row));
    EXPECT_EQ(overlay.Text.rightOffset, 5) << "nearer the right border";
}

// While the box is dragged on the result tab, the box follows the pointer before the result
// renders again.
TEST_F(PreviewToolsTest, DraggingTheBoxShowsItAtItsNewPlaceAtOnce)
{
    AddFiles(1, 400, 200);
    auto& sheet = Prepare();
    sheet.show();
    CBatchProcessMainPage& page = *sheet.MainPage();
    CBatchTextOverlayText& text = sheet.Context().Profile().TextOverlay.Text;
    FillBoxBlue(text);
    const int row = ShowOperation(page, BatchProfile::TEXT_OVERLAY);
    ASSERT_GT(row, 0);
    ASSERT_FALSE(page.Preview().ResultView().isNull());
    CEditDIBView* view = page.ViewStrip()->GetView(1);
    ASSERT_EQ(page.ViewStrip()->GetCurrentView(), view) << "the result's tab in front";
    const RECT box = page.TextTool().Box();
    ASSERT_GT(box.right - box.left, 4);
    ASSERT_GT(box.bottom - box.top, 4);
    // What the result tab shows at a preview pixel.
    auto shownAt = [&](int x, int y) {
        const QImage shown = PreviewImageOf(batchtest::RenderedPictureOf(*view));
        return shown.isNull() ? QRgb(0) : shown.pixel(x, y);
    };
    const POINT grab{(box.left + box.right) / 2, (box.top + box.bottom) / 2};
    // Up by the box's height and a half: clear of where it was.
    const POINT drop{grab.x, grab.y - 3 * (box.bottom - box.top) / 2};
    ASSERT_GT(drop.y, 0);
    // Sampled at the box's left end, clear of the text in its middle.
    const int side = box.left + 2;
    const QRgb before = shownAt(side, drop.y);
    EXPECT_LT(qBlue(before) - qRed(before), 100) << "no box there yet";
    batchtest::SendViewMouse(*view, QEvent::MouseButtonPress, grab, Qt::LeftButton);
    batchtest::SendViewMouse(*view, QEvent::MouseMove, drop, Qt::LeftButton);
    ASSERT_TRUE(page.TextTool().Dragging());
    const QRgb moved = shownAt(side, drop.y);
    EXPECT_GT(qBlue(moved) - qRed(moved), 150) << "the box is drawn at its new place";
    const QRgb left = shownAt(side, grab.y);
    EXPECT_LT(qBlue(left) - qRed(left), 100) << "and not at the old one";
    batchtest::SendViewMouse(*view, QEvent::MouseButtonRelease, drop, Qt::NoButton);
    EXPECT_FALSE(page.TextTool().Dragging());
    sheet.hide();
}

TEST_F(PreviewToolsTest, TheBoxIsDraggedWithTheMouseOnTheResultTab)
{
    AddFiles(1, 200, 100);
    auto& sheet = Prepare();
    CBatchProcessMainPage& page = *sheet.MainPage();
    CBatchTextOverlay& overlay = sheet.Context().Profile().TextOverlay;
    overlay.Text.value = CString(u"Holiday");
    const int row = ShowOperation(page, BatchProfile::TEXT_OVERLAY);
    ASSERT_GT(row, 0);
    ASSERT_FALSE(page.Preview().ResultView().isNull());
    CEditDIBView* view = page.ViewStrip()->GetCurrentView();
    ASSERT_EQ(view, page.ViewStrip()->GetView(1)) << "the result's tab in front";
    const RECT box = page.TextTool().Box();
    ASSERT_GT(box.right - box.left, 0);
    ASSERT_GT(box.top, 10) << "the box starts low in the picture";
    // Up to the top border: the place the drag gives is the place the box's move gives.
    const SIZE shown{page.Preview().ResultView().width(), page.Preview().ResultView().height()};
    const POINT grab{(box.left + box.right) / 2, (box.top + box.bottom) / 2};
    const POINT drop{grab.x, grab.y - box.top + 1};
    CBatchTextOverlayText expected = overlay.Text;
    const RECT moved{box.left, 1, box.right, box.bottom - box.top + 1};
    ApplyTextBoxDrag(expected, moved, box, shown, page.Preview().SourceSize());
    batchtest::SendViewMouse(*view, QEvent::MouseButtonPress, grab, Qt::LeftButton);
    EXPECT_TRUE(page.TextTool().Dragging());
    batchtest::SendViewMouse(*view, QEvent::MouseMove, drop, Qt::LeftButton);
    EXPECT_EQ(page.TextTool().Box().top, 1) << "the box follows the pointer";
    batchtest::SendViewMouse(*view, QEvent::MouseButtonRelease, drop, Qt::NoButton);
    EXPECT_FALSE(page.TextTool().Dragging());
    EXPECT_EQ(overlay.Activated, 1);
    EXPECT_TRUE(page.IsRowChecked(row));
    EXPECT_EQ(overlay.Text.topOffset, expected.topOffset);
    EXPECT_EQ(overlay.Text.topValue, expected.topValue);
    EXPECT_EQ(overlay.Text.bottomOffset, expected.bottomOffset);
    EXPECT_EQ(overlay.Text.bottomValue, expected.bottomValue);
    const CBatchTextOverlayText& first = CBatchTextOverlayText();
    EXPECT_TRUE(expected.topOffset != first.topOffset || expected.topValue != first.topValue ||
                expected.bottomOffset != first.bottomOffset || expected.bottomValue != first.bottomValue)
        << "the move placed the box elsewhere";
}

// Zoomed to a half and scrolled, the text box dragged on the result goes where the pointer lets
// it go in the picture (decoded at 2048 across, which the view's pixels count in).
TEST_F(PreviewToolsTest, ATextBoxDraggedAtAZoomLandsUnderThePointerInThePicture)
{
    AddFiles(1, 2400, 1600);
    auto& sheet = Prepare();
    sheet.show();
    CBatchProcessMainPage& page = *sheet.MainPage();
    CBatchTextOverlayText& text = sheet.Context().Profile().TextOverlay.Text;
    FillBoxBlue(text);
    text.value = CString(u"Holiday");
    text.rightOffset = CBatchTextOverlayText::AUTOMATIC; // as wide as its text
    text.leftValue = 40;
    const int row = ShowOperation(page, BatchProfile::TEXT_OVERLAY);
    ASSERT_GT(row, 0);
    CBatchViewTabManager* strip = page.ViewStrip();
    auto settle = [&] {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        QApplication::processEvents();
        while ((page.Preview().IsRendering() || page.Preview().StartTimer().isActive()) &&
               std::chrono::steady_clock::now() < limit)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        QApplication::processEvents();
    };
    strip->OnSliderZoom(50);
    settle();
    CEditDIBView* view = strip->GetView(1);
    ASSERT_EQ(strip->GetCurrentView(), view);
    ASSERT_EQ(page.Preview().ResultView().width(), 1024) << "rendered at the zoom";
    const double scale = 0.5;
    const RECT box = page.TextTool().Box();
    ASSERT_GT(box.right - box.left, 4);
    // Scrolled so that the box is in the middle of the view.
    view->SetCentre(QPointF((box.left + box.right) / 2 / scale, (box.top + box.bottom) / 2 / scale));
    settle();
    const RECT visible = view->GetVisibleImageRect();
    ASSERT_TRUE(visible.left > 0 || visible.top > 0) << "scrolled";
    auto send = [&](QEvent::Type type, QPoint client, Qt::MouseButtons buttons) {
        QMouseEvent event(type, QPointF(client), view->mapToGlobal(QPointF(client)), Qt::LeftButton, buttons,
                          Qt::NoModifier);
        QApplication::sendEvent(view, &event);
    };
    // Grabbed in its middle and let go over the picture's pixel 90 up and 70 to the right.
    const QPoint grab = batchtest::ClientPointOf(*view, POINT{(box.left + box.right) / 2, (box.top + box.bottom) / 2});
    ASSERT_FALSE(grab.isNull());
    const POINT grabbed = view->ViewToImage(POINT{grab.x(), grab.y()});
    const POINT target{grabbed.x + 70, grabbed.y - 90};
    ASSERT_LT(box.right / scale, 2048 - 70 - 10) << "room to move the box";
    ASSERT_GT(box.top / scale, 90 + 10);
    const POINT at = view->ImageToView(target);
    const QPoint drop(at.x, at.y);
    const RECT client = view->GetClientRect();
    ASSERT_TRUE(drop.x() > 0 && drop.y() > 0 && drop.x() < client.right && drop.y() < client.bottom);
    const CBatchTextOverlayText before = text;
    send(QEvent::MouseButtonPress, grab, Qt::LeftButton);
    ASSERT_TRUE(page.TextTool().Dragging());
    send(QEvent::MouseMove, drop, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, drop, Qt::NoButton);
    ASSERT_FALSE(page.TextTool().Dragging());
    // The box moved in the picture as far as the pointer did: the place is the one a move of the
    // box by that much in the view's pixels gives.
    const CBatchTextOverlayText& placed = sheet.Context().Profile().TextOverlay.Text;
    CBatchTextOverlayText expected = before;
    const SIZE picture{view->GetImageWidth(), view->GetImageHeight()};
    auto inView = [&](LONG v) { return static_cast<LONG>(std::lround(v / scale)); };
    const RECT start{inView(box.left), inView(box.top), inView(box.right), inView(box.bottom)};
    const LONG dx = 70, dy = -90;
    ApplyTextBoxDrag(expected, RECT{start.left + dx, start.top + dy, start.right + dx, start.bottom + dy}, start,
                     picture, page.Preview().SourceSize());
    EXPECT_EQ(placed.leftOffset, expected.leftOffset);
    EXPECT_EQ(placed.rightOffset, expected.rightOffset);
    EXPECT_EQ(placed.topOffset, expected.topOffset);
    EXPECT_EQ(placed.bottomOffset, expected.bottomOffset);
    EXPECT_NEAR(placed.leftValue, expected.leftValue, 1);
    EXPECT_NEAR(placed.rightValue, expected.rightValue, 1);
    EXPECT_NEAR(placed.topValue, expected.topValue, 1);
    EXPECT_NEAR(placed.bottomValue, expected.bottomValue, 1);
    EXPECT_NE(placed.bottomValue, before.bottomValue) << "the box moved";
    sheet.hide();
}

TEST_F(PreviewToolsTest, TheResizeComparisonFillsTheResultTabAtItsZoom)
{
    AddFiles(1, 200, 100);
    auto& sheet = Prepare();
    sheet.show();
    CBatchProcessMainPage& page = *sheet.MainPage();
    sheet.Context().Profile().Resize.Activated = 1;
    const int row = ShowOperation(page, BatchProfile::RESIZE);
    ASSERT_GT(row, 0);
    ASSERT_FALSE(page.Preview().ResultView().isNull());
    const CEditDIBView* view = page.ViewStrip()->GetView(1);
    ASSERT_EQ(page.ViewStrip()->GetCurrentView(), view);
    ASSERT_TRUE(view->GetImage().IsValid());
    const RECT client = view->GetClientRect();
    int n = 1, d = 1;
    view->GetZoom(n, d);
    const int shownWidth = view->GetImageWidth() * n / d;
    const int shownHeight = view->GetImageHeight() * n / d;
    // The before-and-after picture is drawn for the view, not the result's own size.
    EXPECT_NE(view->GetImageWidth(), page.Preview().ResultView().width());
    EXPECT_LE(shownWidth, client.right - client.left);
    EXPECT_GE(shownWidth, client.right - client.left - 3);
    EXPECT_LE(shownHeight, client.bottom - client.top);
    EXPECT_GE(shownHeight, client.bottom - client.top - 3);

    // At another zoom it is drawn again for that zoom.
    page.ViewStrip()->ZoomToActualSize();
    QApplication::processEvents();
    EXPECT_EQ(view->GetImageWidth(), view->GetClientRect().right - view->GetClientRect().left - 1);
    sheet.hide();
}

// Squeezed into the first size of the wizard, the text overlay page's rows overlapped one another:
// the page keeps its own size, the wizard grows within the screen, and the page never runs under
// the preview beside it.
TEST_F(PreviewToolsTest, ASettingsPageIsNeverSqueezedAndTheWizardStaysOnTheScreen)
{
    AddFiles(1, 200, 100);
    auto& sheet = Prepare();
    sheet.show();
    CBatchProcessMainPage& page = *sheet.MainPage();
    const int row = TextOverlayRow();
    ASSERT_GT(row, 0);
    const QSize first = sheet.size();
    page.SelectRow(row);
    QApplication::processEvents();
    QWidget* settings = page.CurrentSettingsPage();
    ASSERT_NE(settings, nullptr);
    const QSize least = settings->minimumSizeHint();
    EXPECT_GE(settings->width(), least.width());
    EXPECT_GE(settings->height(), least.height());
    EXPECT_TRUE(sheet.width() >= first.width() && sheet.height() >= first.height());
    const QRect screen = sheet.screen()->availableGeometry();
    EXPECT_TRUE(screen.contains(sheet.frameGeometry())) << "the wizard runs off the screen";
    auto* scroll = page.findChild<QWidget*>(QStringLiteral("pageScroll"));
    QWidget* preview = page.ViewStrip();
    ASSERT_TRUE(scroll && preview);
    const QRect scrollRect(scroll->mapTo(&sheet, QPoint()), scroll->size());
    const QRect previewRect(preview->mapTo(&sheet, QPoint()), preview->size());
    EXPECT_FALSE(scrollRect.intersects(previewRect)) << "the page runs under the preview";
    sheet.hide();
}

// The watermark's box is dragged on the result tab: its new place is said in the anchors chosen,
// and a drag past a border stops the box at it.
TEST_F(PreviewToolsTest, TheWatermarkIsDraggedOnTheResultTabAndStaysInsideThePicture)
{
    AddFiles(1, 400, 200);
    auto& sheet = Prepare();
    sheet.show();
    CBatchProcessMainPage& page = *sheet.MainPage();
    CBatchImageOverlay& overlay = sheet.Context().Profile().ImageOverlay;
    overlay.Misc.HorizontalOption = 3; // pixels from the right
    overlay.Misc.HorizontalValue = 100;
    overlay.Misc.VerticalOption = 6; // pixels from the top
    overlay.Misc.VerticalValue = 20;
    overlay.Misc.Width = 80;
    overlay.Misc.Height = 40;
    const int row = ShowOperation(page, BatchProfile::IMAGE_OVERLAY);
    ASSERT_GT(row, 0);
    ASSERT_FALSE(page.Preview().ResultView().isNull());
    auto* mark = dynamic_cast<CDialogBatchProcessWaterMarkMain*>(page.CurrentSettingsPage());
    ASSERT_NE(mark, nullptr);
    const RECT placed = mark->Box();
    ASSERT_EQ(placed.left, 400 - 100 - 80);
    ASSERT_EQ(placed.top, 20);
    const double scale = double(page.Preview().ResultView().width()) / 400;
    const RECT box = page.WatermarkTool().Box();
    EXPECT_NEAR(box.left, placed.left * scale, 1.0) << "the tool frames the watermark on the preview";
    EXPECT_NEAR(box.bottom, placed.bottom * scale, 1.0);
    CEditDIBView* view = page.ViewStrip()->GetView(1);
    ASSERT_EQ(page.ViewStrip()->GetCurrentView(), view) << "the result's tab in front";
    const POINT grab{(box.left + box.right) / 2, (box.top + box.bottom) / 2};
    // Left by a quarter of the preview and down by ten picture pixels.
    const int dx = -page.Preview().ResultView().width() / 4;
    const int dy = static_cast<int>(std::lround(10 * scale));
    const POINT drop{grab.x + dx, grab.y + dy};
    batchtest::SendViewMouse(*view, QEvent::MouseButtonPress, grab, Qt::LeftButton);
    ASSERT_TRUE(page.WatermarkTool().Dragging());
    batchtest::SendViewMouse(*view, QEvent::MouseMove, drop, Qt::LeftButton);
    batchtest::SendViewMouse(*view, QEvent::MouseButtonRelease, drop, Qt::NoButton);
    EXPECT_FALSE(page.WatermarkTool().Dragging());
    EXPECT_EQ(overlay.Activated, 1) << "the drag is the user's edit";
    EXPECT_TRUE(page.IsRowChecked(row));
    EXPECT_EQ(overlay.Misc.HorizontalOption, 3) << "the anchor stays";
    EXPECT_NEAR(overlay.Misc.HorizontalValue, 100 + 100, 2) << "a quarter of the width further from the right";
    EXPECT_NEAR(overlay.Misc.VerticalValue, 30, 2);
    EXPECT_EQ(overlay.Misc.Width, 80) << "the size is kept";

    // Past the top-left corner: the box stops at both borders.
    mark->PlaceBox(RECT{-50, -30, 30, 10});
    EXPECT_EQ(overlay.Misc.HorizontalValue, 400 - 80);
    EXPECT_EQ(overlay.Misc.VerticalValue, 0);
    // Past the bottom-right corner.
    mark->PlaceBox(RECT{390, 190, 470, 230});
    EXPECT_EQ(overlay.Misc.HorizontalValue, 0);
    EXPECT_EQ(overlay.Misc.VerticalValue, 200 - 40);
    sheet.hide();
}

// The watermark's box is resized by its edges and corners on the result tab: the edge held
// follows the pointer, the opposite one stays where it was in the picture, and the offsets and
// size are written for it; with the aspect kept the height follows the width.
TEST_F(PreviewToolsTest, TheWatermarkIsResizedByItsEdgesOnTheResultTab)
{
    AddFiles(1, 800, 400);
    auto& sheet = Prepare();
    sheet.show();
    CBatchProcessMainPage& page = *sheet.MainPage();
    CBatchImageOverlay& overlay = sheet.Context().Profile().ImageOverlay;
    overlay.Image.MaintainAspectRatio = 0;
    overlay.Misc.HorizontalOption = 3; // pixels from the right
    overlay.Misc.HorizontalValue = 200;
    overlay.Misc.VerticalOption = 6; // pixels from the top
    overlay.Misc.VerticalValue = 40;
    overlay.Misc.Width = 160;
    overlay.Misc.Height = 80;
    const int row = ShowOperation(page, BatchProfile::IMAGE_OVERLAY);
    ASSERT_GT(row, 0);
    auto* mark = dynamic_cast<CDialogBatchProcessWaterMarkMain*>(page.CurrentSettingsPage());
    ASSERT_NE(mark, nullptr);
    ASSERT_FALSE(mark->AspectBox()->isChecked());
    CEditDIBView* view = page.ViewStrip()->GetView(1);
    const double scale = double(page.Preview().ResultView().width()) / 800;
    auto reachable = [&](POINT p, int sx, int sy) { return Reachable(*view, p, sx, sy); };
    // The new render frames the box as the settings now place it.
    auto settle = [&page] {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(150);
        while (std::chrono::steady_clock::now() < until)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        WaitForPreview(page);
        QApplication::processEvents();
    };
    auto drag = [&](POINT from, POINT to) {
        batchtest::SendViewMouse(*view, QEvent::MouseButtonPress, from, Qt::LeftButton);
        EXPECT_TRUE(page.WatermarkTool().Dragging());
        batchtest::SendViewMouse(*view, QEvent::MouseMove, to, Qt::LeftButton);
        batchtest::SendViewMouse(*view, QEvent::MouseButtonRelease, to, Qt::NoButton);
        EXPECT_FALSE(page.WatermarkTool().Dragging());
        settle();
    };
    const int forty = static_cast<int>(std::lround(40 * scale));
    const int slack = static_cast<int>(std::ceil(2 / scale));

    // The bottom-right corner pulled 40 picture pixels right and down.
    RECT box = page.WatermarkTool().Box();
    const POINT corner = reachable(POINT{box.right - 1, box.bottom - 1}, -1, -1);
    drag(corner, POINT{corner.x + forty, corner.y + forty});
    EXPECT_EQ(overlay.Activated, 1) << "the resize is the user's edit";
    EXPECT_NEAR(overlay.Misc.Width, 200, slack);
    EXPECT_NEAR(overlay.Misc.Height, 120, slack);
    EXPECT_EQ(overlay.Misc.VerticalValue, 40) << "the top edge stays";
    EXPECT_NEAR(overlay.Misc.HorizontalValue, 160, slack) << "the right edge is nearer the border";
    EXPECT_EQ(800 - overlay.Misc.HorizontalValue - overlay.Misc.Width, 440) << "the left edge stays";

    // The left edge pulled to the picture's border; the right edge stays.
    const int rightOffset = overlay.Misc.HorizontalValue;
    const int height = overlay.Misc.Height;
    box = page.WatermarkTool().Box();
    const POINT left = reachable(POINT{box.left, (box.top + box.bottom) / 2}, 1, 1);
    drag(left, POINT{0, left.y});
    EXPECT_EQ(overlay.Misc.HorizontalValue, rightOffset);
    EXPECT_EQ(800 - overlay.Misc.HorizontalValue - overlay.Misc.Width, 0) << "the box starts at the left border";
    EXPECT_EQ(overlay.Misc.VerticalValue, 40) << "a sideways resize keeps the top";
    EXPECT_EQ(overlay.Misc.Height, height);

    // A box resized past the right border is shifted back inside with its new size.
    mark->PlaceBox(RECT{700, 40, 900, 120});
    EXPECT_EQ(overlay.Misc.Width, 200);
    EXPECT_EQ(overlay.Misc.HorizontalValue, 0);

    // With the aspect kept, the height follows the width of the picture.
    mark->AspectBox()->click();
    const double aspect = mark->KeptAspect();
    ASSERT_GT(aspect, 0.0);
    settle();
    box = page.WatermarkTool().Box();
    const POINT right = reachable(POINT{box.right - 1, (box.top + box.bottom) / 2}, -1, 1);
    drag(right, POINT{right.x - 2 * forty, right.y});
    EXPECT_NEAR(overlay.Misc.Width, 120, slack);
    EXPECT_NEAR(overlay.Misc.Height, overlay.Misc.Width * aspect, 1.5);
    sheet.hide();
}

// A line drawn over the preview after a straighten button turns the picture so that the line is
// level (a horizon) or upright (a wall): the free angle of that turn, the buttons released.
TEST_F(PreviewToolsTest, AReferenceLineOnThePreviewSetsTheTurnThatStraightensIt)
{
    AddFiles(1, 400, 200);
    auto& sheet = Prepare();
    sheet.show();
    CBatchProcessMainPage& page = *sheet.MainPage();
    CBatchProRotate& rotate = sheet.Context().Profile().Rotate;
    const int row = ShowOperation(page, BatchProfile::ROTATE);
    ASSERT_GT(row, 0);
    auto* settings = dynamic_cast<CDialogBatchRotate*>(page.CurrentSettingsPage());
    ASSERT_NE(settings, nullptr);
    CEditDIBView* view = page.ViewStrip()->GetView(1);
    struct Case {
        int direction;
        POINT from, to;
    };
    for (const Case& c : {Case{0, {40, 60}, {240, 78}}, Case{1, {200, 20}, {225, 160}}, Case{0, {300, 150}, {100, 130}}}) {
        settings->ReferenceButton(c.direction)->click();
        ASSERT_TRUE(settings->DrawingReference());
        EXPECT_TRUE(settings->ReferenceButton(c.direction)->isChecked());
        EXPECT_FALSE(settings->ReferenceButton(1 - c.direction)->isChecked());
        EXPECT_EQ(settings->OptionBox()->currentData().toInt(), CBatchProRotate::CUSTOM_ANGLE);
        EXPECT_EQ(settings->AngleBox()->value(), 0.0) << "the picture is shown unturned meanwhile";
        const POINT from = Reachable(*view, c.from, 1, 1);
        const POINT to = Reachable(*view, c.to, 1, 1);
        batchtest::SendViewMouse(*view, QEvent::MouseButtonPress, from, Qt::LeftButton);
        batchtest::SendViewMouse(*view, QEvent::MouseMove, to, Qt::LeftButton);
        batchtest::SendViewMouse(*view, QEvent::MouseButtonRelease, to, Qt::NoButton);
        const double line = std::atan(double(to.y - from.y) / double(to.x - from.x)) * 180.0 / 3.14159265358979;
        // Level: turned back by the line's slope; upright: by what the line lacks of 90 degrees.
        const double expected = c.direction == 0 ? -line : 90.0 - line;
        EXPECT_FALSE(settings->DrawingReference());
        EXPECT_FALSE(settings->ReferenceButton(0)->isChecked());
        EXPECT_FALSE(settings->ReferenceButton(1)->isChecked());
        EXPECT_EQ(rotate.Option, CBatchProRotate::CUSTOM_ANGLE);
        EXPECT_NEAR(rotate.Angle, expected, 0.01) << "direction " << c.direction;
        EXPECT_EQ(rotate.Activated, 1) << "the line is the user's edit";
    }
    // Choosing a fixed turn while waiting for a line stops waiting.
    settings->ReferenceButton(1)->click();
    settings->OptionBox()->setCurrentIndex(settings->OptionBox()->findData(CBatchProRotate::LEFT_90));
    EXPECT_FALSE(settings->DrawingReference());
    EXPECT_FALSE(settings->ReferenceButton(1)->isChecked());
    sheet.hide();
}

// With the crop page shown, the part of the input that the crop takes away is shaded at the
// crop tool's opacity (150 of 255) in black.
TEST_F(PreviewToolsTest, TheCropPageShadesWhatTheCropTakesAwayAtTheToolsOpacity)
{
    AddFiles(1, 400, 200);
    auto& sheet = Prepare();
    sheet.show();
    CBatchProcessMainPage& page = *sheet.MainPage();
    CBatchCrop& crop = sheet.Context().Profile().Crop;
    crop.Proportion = 1; // square: the middle 200 x 200 stays
    crop.Orientation = CBatchCrop::AUTOMATIC;
    const int row = ShowOperation(page, BatchProfile::CROP);
    ASSERT_GT(row, 0);
    const QImage input = page.Preview().InputView();
    ASSERT_FALSE(input.isNull());
    const QImage shown = PreviewImageOf(batchtest::RenderedPictureOf(*page.ViewStrip()->GetView(0)));
    ASSERT_EQ(shown.size(), input.size());
    // The brightest channel of the first tenth (outside the crop) and of the middle (inside it).
    int checked = 0;
    for (int x = 0; x < input.width() / 10; ++x) {
        const QRgb source = input.pixel(x, input.height() / 2);
        const int bright = std::max({qRed(source), qGreen(source), qBlue(source)});
        if (bright < 150)
            continue;
        const QRgb veiled = shown.pixel(x, input.height() / 2);
        const int after = std::max({qRed(veiled), qGreen(veiled), qBlue(veiled)});
        EXPECT_NEAR(after, bright * (255 - 150) / 255.0, 3) << "at x " << x;
        ++checked;
    }
    ASSERT_GT(checked, 0) << "no bright pixel to compare";
    const QPoint middle(input.width() / 2, input.height() / 2);
    EXPECT_EQ(shown.pixel(middle) & 0xFFFFFF, input.pixel(middle) & 0xFFFFFF) << "inside the crop nothing is veiled";
    sheet.hide();
}

// The shade is the crop of the picture as it reaches the crop, scaled to the preview: a picture a
// little wider than high keeps its landscape crop even where the preview rounds it to a square.
TEST_F(PreviewToolsTest, TheCropShadeIsThePicturesOwnCropScaledToThePreview)
{
    AddFiles(1, 1001, 1000);
    auto& sheet = Prepare();
    sheet.show();
    CBatchProcessMainPage& page = *sheet.MainPage();
    CBatchCrop& crop = sheet.Context().Profile().Crop;
    crop.Proportion = 4; // 4 x 3, turned to the picture's own orientation
    crop.Orientation = CBatchCrop::AUTOMATIC;
    ASSERT_GT(ShowOperation(page, BatchProfile::CROP), 0);
    const QImage input = page.Preview().InputView();
    ASSERT_FALSE(input.isNull());
    const SIZE reaching = page.Preview().OperationInputSize(BatchProfile::CROP);
    ASSERT_EQ(reaching.cx, 1001);
    ASSERT_EQ(reaching.cy, 1000);
    RECT full{};
    ASSERT_TRUE(crop.GetCropRect(reaching.cx, reaching.cy, full));
    ASSERT_EQ(full.left, 0) << "the picture's own crop takes rows away";
    const QImage shown = PreviewImageOf(batchtest::RenderedPictureOf(*page.ViewStrip()->GetView(0)));
    ASSERT_EQ(shown.size(), input.size());
    const int top = MulDiv(full.top, input.height(), reaching.cy);
    const int bottom = MulDiv(full.bottom, input.height(), reaching.cy);
    ASSERT_GT(top, 1);
    // A row is veiled when its brightness fell to well under its own.
    const auto veiled = [&](int y) {
        long long before = 0, after = 0;
        for (int x = 0; x < input.width(); ++x) {
            const QRgb a = input.pixel(x, y), b = shown.pixel(x, y);
            before += qRed(a) + qGreen(a) + qBlue(a);
            after += qRed(b) + qGreen(b) + qBlue(b);
        }
        return after * 10 < before * 7;
    };
    for (int y : {0, top - 1, bottom, input.height() - 1})
        EXPECT_TRUE(veiled(y)) << "row " << y << " of " << input.width() << " x " << input.height();
    for (int y : {top + 1, input.height() / 2, bottom - 2})
        EXPECT_FALSE(veiled(y)) << "row " << y << " of " << input.width() << " x " << input.height();
    sheet.hide();
}

// Resting the pointer on a colour's share of the channel mixer shows that channel of the
// operation's input in grey under the mix; the brightness changes nothing there.
TEST_F(PreviewToolsTest, TheChannelMixerShowsTheChannelOfTheShareUnderThePointer)
{
    AddFiles(1, 400, 200);
    auto& sheet = Prepare();
    sheet.show();
    CBatchProcessMainPage& page = *sheet.MainPage();
    const int row = ShowOperation(page, BatchProfile::CHANNEL_MIXER);
    ASSERT_GT(row, 0);
    auto* mixer = dynamic_cast<CDialogBatchChannelMixer*>(page.CurrentSettingsPage());
    ASSERT_NE(mixer, nullptr);
    EXPECT_EQ(mixer->ShownChannel(), 0) << "nothing shown before a share is pointed at";
    const QImage input = page.Preview().InputView();
    ASSERT_FALSE(input.isNull());
    const QImage fitted = input.scaled(CDialogBatchChannelMixer::kChannelViewWidth,
                                       CDialogBatchChannelMixer::kChannelViewHeight, Qt::KeepAspectRatio,
                                       Qt::SmoothTransformation);
    auto enter = [](QWidget* widget) {
        QEvent event(QEvent::Enter);
        QApplication::sendEvent(widget, &event);
    };
    QSpinBox* shares[3] = {mixer->RedBox(), mixer->GreenBox(), mixer->BlueBox()};
    for (int channel = 1; channel <= 3; ++channel) {
        enter(shares[channel - 1]);
        EXPECT_EQ(mixer->ShownChannel(), channel);
        EXPECT_FALSE(mixer->ChannelFrame()->title().isEmpty()) << "the frame names the channel";
        const QImage shown = mixer->ChannelView()->pixmap().toImage();
        ASSERT_EQ(shown.size(), fitted.size()) << "fitted to the frame, its proportions kept";
        int differing = 0;
        for (int y = 0; y < shown.height(); y += 7)
            for (int x = 0; x < shown.width(); x += 7) {
                const QRgb source = fitted.pixel(x, y);
                const int want = channel == 1 ? qRed(source) : channel == 2 ? qGreen(source) : qBlue(source);
                const QRgb got = shown.pixel(x, y);
                differing += std::abs(qRed(got) - want) > 1 || qRed(got) != qGreen(got) || qRed(got) != qBlue(got);
            }
        EXPECT_EQ(differing, 0) << "channel " << channel << " in grey";
    }
    enter(mixer->BrightnessBox());
    EXPECT_EQ(mixer->ShownChannel(), 3) << "the brightness has no channel of its own";
    sheet.hide();
}

// The text box is resized by its edges on the result tab as the watermark is: the edge pulled
// is measured from its nearer border in its own unit, the other edge stays.
TEST_F(PreviewToolsTest, TheTextBoxIsResizedByItsEdgeOnTheResultTab)
{
    AddFiles(1, 400, 200);
    auto& sheet = Prepare();
    sheet.show();
    CBatchProcessMainPage& page = *sheet.MainPage();
    CBatchTextOverlayText& text = sheet.Context().Profile().TextOverlay.Text;
    text.leftOffset = 2; // pixels from the left
    text.leftValue = 40;
    text.rightOffset = 1; // automatic
    const int row = ShowOperation(page, BatchProfile::TEXT_OVERLAY);
    ASSERT_GT(row, 0);
    CEditDIBView* view = page.ViewStrip()->GetView(1);
    const RECT box = page.TextTool().Box();
    ASSERT_GT(box.right - box.left, 12);
    const int width = page.Preview().ResultView().width();
    ASSERT_GT(width, 0);
    // The right edge pulled past the middle of the picture.
    const POINT grab = Reachable(*view, POINT{box.right - 1, (box.top + box.bottom) / 2}, -1, 1);
    const POINT drop = Reachable(*view, POINT{width * 3 / 4, grab.y}, 1, 1);
    batchtest::SendViewMouse(*view, QEvent::MouseButtonPress, grab, Qt::LeftButton);
    ASSERT_TRUE(page.TextTool().Dragging());
    EXPECT_NE(page.TextTool().Grip(), 0) << "the edge resizes, it does not move the box";
    batchtest::SendViewMouse(*view, QEvent::MouseMove, drop, Qt::LeftButton);
    batchtest::SendViewMouse(*view, QEvent::MouseButtonRelease, drop, Qt::NoButton);
    EXPECT_EQ(sheet.Context().Profile().TextOverlay.Activated, 1);
    EXPECT_EQ(text.leftOffset, 2) << "the left edge keeps its pixels from the left";
    EXPECT_NEAR(text.leftValue, 40, 2);
    EXPECT_EQ(text.rightOffset, 3) << "past the middle the right edge is measured from the right";
    EXPECT_NEAR(text.rightValue, 400 - 400 * (drop.x + 1) / width, 4);
    sheet.hide();
}

// The frame on the preview measures the text with its fields filled in for the file shown,
// as the preview and the run draw it.
TEST_F(PreviewToolsTest, TheTextBoxFrameFitsTheFieldsFilledInForTheFileShown)
{
    orquil::test::TestCatalogVolume volume(Folder());
    CDataManager& data = volume.Manager();
    const DirEntryRefCountPtr entry = CataloguedPicture(data, "a-rather-long-harbour-name.jpg", 400, 200);
    ASSERT_FALSE(entry.IsNull());
    entries.Add(entry);
    const std::u16string token = u"<File:Name>";
    const std::u16string filled = ExpandEntryMetadata(token, entry, nullptr);
    ASSERT_NE(filled, token);
    host.dataManager = &data;
    auto& sheet = Prepare();
    CBatchProcessMainPage& page = *sheet.MainPage();
    CBatchTextOverlay& overlay = sheet.Context().Profile().TextOverlay;
    overlay.Activated = 1;
    overlay.Text.value = CString(token);
    overlay.Text.leftOffset = overlay.Text.rightOffset = overlay.Text.topOffset = overlay.Text.bottomOffset = 1;
    ASSERT_GT(ShowOperation(page, BatchProfile::TEXT_OVERLAY), 0);
    const QImage& result = page.Preview().ResultView();
    ASSERT_FALSE(result.isNull());
    auto boxOf = [&](const std::u16string& text) {
        CBatchTextOverlay measured;
        measured.Text.value = CString(text);
        measured.Text.leftOffset = measured.Text.rightOffset = measured.Text.topOffset =
            measured.Text.bottomOffset = 1;
        TextLayerDesc desc;
        InitTextLayerDesc(desc);
        FillTextLayerDesc(measured, desc, page.Preview().SourceSize(), SIZE{result.width(), result.height()}, {},
                          nullptr);
        return desc.box;
    };
    const RECT expected = boxOf(filled);
    ASSERT_NE(expected.right - expected.left, boxOf(token).right - boxOf(token).left);
    const RECT framed = page.TextTool().Box();
    EXPECT_EQ(framed.right - framed.left, expected.right - expected.left);
    EXPECT_EQ(framed.left, expected.left);
    // The wizard's entries go before the catalogue that holds them.
    wizard.reset();
    entries.RemoveAll();
    host.dataManager = nullptr;
}

// A filled box in the result shows where the text stands: its frame waits for the pointer to
// come near, and over the box the cursor says that it moves. An unfilled box keeps its frame in
// view.
TEST_F(PreviewToolsTest, TheTextBoxFrameLightsUpNearThePointerAndTheBoxShowsThatItMoves)
{
    AddFiles(1, 400, 200);
    auto& sheet = Prepare();
    sheet.show();
    CBatchProcessMainPage& page = *sheet.MainPage();
    CBatchTextOverlayText& text = sheet.Context().Profile().TextOverlay.Text;
    FillBoxBlue(text);
    sheet.Context().Profile().TextOverlay.Activated = 1;
    const int row = ShowOperation(page, BatchProfile::TEXT_OVERLAY);
    ASSERT_GT(row, 0);
    CEditDIBView* view = page.ViewStrip()->GetView(1);
    ASSERT_EQ(page.ViewStrip()->GetCurrentView(), view) << "the result's tab in front";
    const RECT box = page.TextTool().Box();
    ASSERT_GT(box.right - box.left, 4);
    // The frame's top-left grip: a light dot, yellow when lit.
    auto corner = [&] {
        const QImage shown = PreviewImageOf(batchtest::RenderedPictureOf(*view));
        const RECT now = page.TextTool().Box();
        return shown.isNull() ? QRgb(0) : shown.pixel(now.left, now.top) & 0xFFFFFF;
    };
    EXPECT_NE(corner(), 0xFFFFFFu) << "no idle frame over a filled box";
    EXPECT_NE(corner(), 0xFFFF00u);
    const POINT middle{(box.left + box.right) / 2, (box.top + box.bottom) / 2};
    batchtest::SendViewMouse(*view, QEvent::MouseMove, middle, Qt::NoButton);
    EXPECT_TRUE(page.TextTool().Hovering());
    EXPECT_EQ(corner(), 0xFFFF00u) << "the frame lights up under the pointer";
    EXPECT_EQ(view->cursor().shape(), Qt::SizeAllCursor) << "the box moves";
    // Another page chosen from the list and this one again: the pointer is no longer near.
    ShowOperation(page, BatchProfile::SEPIA);
    ShowOperation(page, BatchProfile::TEXT_OVERLAY);
    EXPECT_FALSE(page.TextTool().Hovering());
    batchtest::SendViewMouse(*view, QEvent::MouseMove, middle, Qt::NoButton);
    ASSERT_TRUE(page.TextTool().Hovering());
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(view, &leave);
    EXPECT_FALSE(page.TextTool().Hovering());
    EXPECT_NE(corner(), 0xFFFF00u) << "and goes out when the pointer leaves";
    EXPECT_NE(view->cursor().shape(), Qt::SizeAllCursor);
    // Without fill or border the frame is all that shows the box.
    text.fillEnabled = 0;
    ASSERT_NE(page.CurrentSettingsPage(), nullptr);
    page.CurrentSettingsPage()->LoadSettings(&sheet.Context().Profile().TextOverlay, true);
    page.OnParametersChanged();
    // Until the new render is shown.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (corner() != 0xFFFFFFu && std::chrono::steady_clock::now() < limit)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(corner(), 0xFFFFFFu) << "the idle frame of a box without fill or border";
    // An overlay switched off is not in the result: the frame is all that shows its box.
    CBatchTextOverlay& overlay = sheet.Context().Profile().TextOverlay;
    overlay.Activated = 0;
    text.fillEnabled = 1;
    const CDIB* shownBefore = batchtest::RenderedPictureOf(*view).IsValid();
    page.RequestRender();
    // Until the new render is shown.
    const auto again = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while ((!batchtest::RenderedPictureOf(*view).IsValid() ||
            batchtest::RenderedPictureOf(*view).IsValid() == shownBefore) &&
           std::chrono::steady_clock::now() < again)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(corner(), 0xFFFFFFu) << "the idle frame of an overlay switched off";
    sheet.hide();
}

} // namespace
