// The visual style: a grabbed frame per scheme sampled against the scheme's entries, popup menus with
// and without the image-margin gradient, scroll bar thumbs by state, tool button hooks, the low-colour
// fallback, the caption glyph bitmaps by scheme and resolution, and the tasks pane hooks.

#include "FrameTestApp.h"

#include "platform/gdi/GdiPaint.h"
#include "platform/lang/LanguageBundle.h"
#include "ui/frame/COrquilDockingControlBar.h"
#include "ui/frame/CTasksPane.h"
#include "ui/frame/CZELTabbedControlBar.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QScrollBar>
#include <QStatusBar>
#include <QStyleOptionSlider>
#include <QToolBar>
#include <QVBoxLayout>

#include <cstdlib>
#include <memory>

namespace {

using orquil::test::FrameStyle;
using orquil::test::GradientAt;
using orquil::test::PixelAt;

// Runs each of its tests once for each scheme listed at INSTANTIATE_TEST_SUITE_P. The tests choose
// the scheme themselves through GetParam, and TearDown returns the process to the dark one.
class VisualStyleTest : public ::testing::TestWithParam<int> {
protected:
    void TearDown() override
    {
        // Colour depth, resolution and language bundle are process-wide settings, so they are put
        // back even where a test left them alone.
        orquil::ui::SetScreenBitsPerPixelForTest({});
        orquil::ui::SetScreenDotsPerInchForTest(QSize());
        orquil::lang::UnloadBundle();
        // The refresh comes last because the style reads those settings during it, for instance to
        // pick its caption glyphs.
        FrameStyle(SchemeDark);
    }
};

// A frame with every kind of bar the style draws and a docked pane holding a scroll bar.
struct SampleFrame {
    // The window is a plain member and owns the widgets behind the raw pointers below, as Qt
    // parents do. The pointers are valid for as long as the SampleFrame lives.
    QMainWindow window;
    QMenuBar* menuBar = nullptr;
    QToolBar* toolBar = nullptr;
    QAction* separator = nullptr;
    QStatusBar* statusBar = nullptr;
    COrquilDockingControlBar* pane = nullptr;
    QScrollBar* scrollBar = nullptr;

    SampleFrame()
    {
        window.resize(480, 360);
        menuBar = window.menuBar();
        menuBar->addMenu(QStringLiteral("&File"))->addAction(QStringLiteral("Open"));
        menuBar->addMenu(QStringLiteral("&Edit"));
        toolBar = window.addToolBar(QStringLiteral("Standard"));
        // A fixed tool bar has no grip, so its left end shows no handle.
        toolBar->setMovable(false);
        toolBar->addAction(QStringLiteral("One"));
        // The action is kept because the separator's widget is looked up through it later.
        separator = toolBar->addSeparator();
        toolBar->addAction(QStringLiteral("Two"));
        statusBar = window.statusBar();
        statusBar->showMessage(QStringLiteral("Ready"));
        window.setCentralWidget(new QLabel(QStringLiteral("centre")));
        pane = new COrquilDockingControlBar(QStringLiteral("Histogram"), &window);
        auto* content = new QWidget;
        auto* layout = new QVBoxLayout(content);
        scrollBar = new QScrollBar(Qt::Vertical);
        // The value stays at 0 and a page is 20 of 120 units, so the thumb is short and sits at
        // the upper end. The frame test relies on this when it reads the thumb near the top and
        // the track near the bottom.
        scrollBar->setRange(0, 100);
        scrollBar->setPageStep(20);
        layout->addWidget(scrollBar);
        pane->setWidget(content);
        pane->Create(&window, Qt::RightDockWidgetArea);
        window.show();
        // Several rounds, because handling one event can post others, such as a layout request
        // after a resize.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }

    // RGB32 has no alpha, so the pixels read from the image are plain colours that can be compared
    // exactly.
    QImage Grab() { return window.grab().toImage().convertToFormat(QImage::Format_RGB32); }
    // Turns a point of a widget into a point of the grabbed image, which has the window's
    // coordinates.
    QPoint In(const QWidget* widget, QPoint point) const { return widget->mapTo(&window, point); }
};

TEST_P(VisualStyleTest, GrabbedFrameShowsTheSchemeEntries)
{
    FrameStyle(GetParam());
    SampleFrame frame;
    const QImage image = frame.Grab();

    // Bars docked at the top run from 146 at the top edge to 145 at the bottom.
    const QToolBar* bar = frame.toolBar;
    // Three pixels from the right end, clear of the buttons at the left, so the bar's own
    // background is read.
    const QPoint top = frame.In(bar, QPoint(bar->width() - 3, 0));
    const QPoint bottom = frame.In(bar, QPoint(bar->width() - 3, bar->height() - 1));
    EXPECT_EQ(PixelAt(image, top.x(), top.y()), GetSchemeColor(146));
    // The last row is step n - 1 of n and so falls just short of the end colour. On a bar 30 high,
    // a channel running from 0 to 240 ends at 240 * 29 / 30 = 232.
    EXPECT_EQ(PixelAt(image, bottom.x(), bottom.y()),
              GradientAt(GetSchemeColor(146), GetSchemeColor(145), bar->height() - 1, bar->height()));

    // The separator of a horizontal bar is a vertical line in 86.
    const QWidget* separator = bar->widgetForAction(frame.separator);
    // Without the widget there is no position to read, so the test stops here rather than go on
    // with a null pointer.
    ASSERT_NE(separator, nullptr);
    const QPoint line = frame.In(separator, QPoint(separator->width() / 2, separator->height() / 2));
    EXPECT_EQ(PixelAt(image, line.x(), line.y()), GetSchemeColor(86));

    const QPoint menuTop = frame.In(frame.menuBar, QPoint(frame.menuBar->width() - 3, 0));
    EXPECT_EQ(PixelAt(image, menuTop.x(), menuTop.y()), GetSchemeColor(146));

    // Forty pixels from the right end is clear of the message at the left and of the size grip in
    // the corner.
    const QPoint status = frame.In(frame.statusBar, QPoint(frame.statusBar->width() - 40, 3));
    EXPECT_EQ(PixelAt(image, status.x(), status.y()), GetSchemeColor(164));

    // The pane's caption is inactive: 84 to 85.
    const QPoint caption = frame.In(frame.pane, QPoint(frame.pane->width() - 30, 3));
    EXPECT_EQ(PixelAt(image, caption.x(), caption.y()), GetSchemeColor(84));
    // The docked pane's own border along its left edge.
    const QPoint border = frame.In(frame.pane, QPoint(0, frame.pane->height() / 2));
    EXPECT_EQ(PixelAt(image, border.x(), border.y()), GetSchemeColor(163));

    // The scroll bar: track 291 with 292 along its long edges, thumb 288 at rest.
    const QScrollBar* scroll = frame.scrollBar;
    // Thirty pixels from the bottom lies above the lower arrow and below the thumb, which is at
    // the top because the value is 0.
    const QPoint track = frame.In(scroll, QPoint(scroll->width() / 2, scroll->height() - 30));
    const QPoint edge = frame.In(scroll, QPoint(0, scroll->height() - 30));
    const QPoint thumb = frame.In(scroll, QPoint(scroll->width() / 2, 30));
    EXPECT_EQ(PixelAt(image, track.x(), track.y()), GetSchemeColor(291));
    EXPECT_EQ(PixelAt(image, edge.x(), edge.y()), GetSchemeColor(292));
    EXPECT_EQ(PixelAt(image, thumb.x(), thumb.y()), GetSchemeColor(288));
}

TEST_P(VisualStyleTest, PopupMenusHaveTheImageMarginGradientOnlyWhereTheSchemeAsks)
{
    FrameStyle(GetParam());
    QMenu menu;
    menu.addAction(QStringLiteral("Open"));
    menu.addSeparator();
    menu.addAction(QStringLiteral("Close"));
    // The menu is never popped up, so it is polished and given its size by hand before it is
    // grabbed.
    menu.ensurePolished();
    menu.resize(menu.sizeHint());
    const QImage image = menu.grab().toImage().convertToFormat(QImage::Format_RGB32);
    // The middle of this menu is where the separator lies, between two items of equal height; five
    // pixels further down the row is out of its way.
    const int y = image.height() / 2 + 5;
    const int marginWidth = COrquilVisualStyle::MenuImageMarginWidth(16, false);
    ASSERT_EQ(marginWidth, 21);

    EXPECT_EQ(PixelAt(image, 0, y), GetSchemeColor(139)) << "menu border";
    // The medium scheme has no gradient, so its margin shows the same entry 138 as the rest of the
    // menu.
    if (GetParam() == SchemeMedium) {
        EXPECT_EQ(PixelAt(image, 5, y), GetSchemeColor(138));
    } else {
        // Column 5 is step 5 of 21. A channel running from 0 to 210 would show 210 * 5 / 21 = 50
        // there.
        EXPECT_EQ(PixelAt(image, 5, y), GradientAt(GetSchemeColor(146), GetSchemeColor(145), 5, marginWidth));
    }
    // Two pixels past the margin the plain menu background begins, whatever the scheme.
    EXPECT_EQ(PixelAt(image, marginWidth + 2, y), GetSchemeColor(138));
}

TEST_P(VisualStyleTest, ScrollBarThumbFollowsItsState)
{
    COrquilVisualStyle* style = FrameStyle(GetParam());
    // This scroll bar is never shown or drawn. It is there for initFrom, which takes the palette,
    // font and similar values from it.
    QScrollBar reference(Qt::Horizontal);
    struct Case {
        QStyle::State state;
        QStyle::SubControls active;
        int entry;
    } const cases[] = {
        {QStyle::State_Enabled, QStyle::SC_None, 288},
        {QStyle::State_Enabled | QStyle::State_MouseOver, QStyle::SC_ScrollBarSlider, 289},
        {QStyle::State_Enabled | QStyle::State_MouseOver | QStyle::State_Sunken, QStyle::SC_ScrollBarSlider, 290},
        {QStyle::State_Enabled | QStyle::State_MouseOver, QStyle::SC_ScrollBarAddLine, 288},
    };
    // The thumb lights up by the part under the pointer, not by the mouse-over state alone. In the
    // last case the pointer is over an arrow, so the thumb stays at 288 although State_MouseOver
    // is set.
    for (const Case& c : cases) {
        QStyleOptionSlider option;
        option.initFrom(&reference);
        option.rect = QRect(0, 0, 200, 16);
        option.orientation = Qt::Horizontal;
        option.state = c.state | QStyle::State_Horizontal;
        option.minimum = 0;
        option.maximum = 100;
        // With a range of 100 and a page of 50 the thumb takes about a third of the track, long
        // enough to read its middle clear of its ends.
        option.pageStep = 50;
        option.sliderPosition = option.sliderValue = 0;
        option.subControls = QStyle::SC_All;
        option.activeSubControls = c.active;
        QImage image(200, 16, QImage::Format_RGB32);
        image.fill(Qt::black);
        QPainter painter(&image);
        style->drawComplexControl(QStyle::CC_ScrollBar, &option, &painter);
        painter.end();
        // The style is asked for the thumb's place with the same option it has just drawn, so the
        // sample point follows its own layout.
        const QRect thumb = style->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, nullptr);
        ASSERT_TRUE(thumb.isValid());
        EXPECT_EQ(PixelAt(image, thumb.center().x(), 8), GetSchemeColor(c.entry)) << c.entry;
        // Row 0 is the edge line in 292, which runs along the thumb as well and doesn't change
        // with its state.
        EXPECT_EQ(PixelAt(image, thumb.center().x(), 0), GetSchemeColor(292));
        // Arrow buttons: fill 292, hot 293.
        const QRect add = style->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarAddLine, nullptr);
        const int expected = c.active == QStyle::SC_ScrollBarAddLine ? 293 : 292;
        // A point close to the upper right corner of the button shows its fill and misses the
        // arrow in the middle.
        EXPECT_EQ(PixelAt(image, add.right() - 1, add.top() + 2), GetSchemeColor(expected));
    }
}

INSTANTIATE_TEST_SUITE_P(Schemes, VisualStyleTest, ::testing::Values(SchemeLight, SchemeMedium, SchemeDark));

// Calls the style's drawing functions directly on small images instead of grabbing a whole frame.
// Each test starts from a freshly refreshed dark scheme; the settings a test overrides are put
// back before the refresh in TearDown.
class VisualStyleHooksTest : public ::testing::Test {
protected:
    void SetUp() override { m_style = FrameStyle(SchemeDark); }
    void TearDown() override
    {
        orquil::ui::SetScreenBitsPerPixelForTest({});
        orquil::ui::SetScreenDotsPerInchForTest(QSize());
        orquil::lang::UnloadBundle();
        FrameStyle(SchemeDark);
    }

    // The fill is a colour that serves as a mark: a pixel still at (1, 2, 3) has not been painted,
    // and comparing a whole image with Blank() shows that nothing was drawn.
    static QImage Blank(int w = 40, int h = 20)
    {
        QImage image(w, h, QImage::Format_RGB32);
        image.fill(qRgb(1, 2, 3));
        return image;
    }

    COrquilVisualStyle* m_style = nullptr;
};

TEST_F(VisualStyleHooksTest, RefreshWritesTheProcessWideColours)
{
    // These two are compared with fixed colours rather than scheme entries.
    EXPECT_EQ(COrquilVisualStyle::GetActiveCaptionColor(), RGB(0x00, 0xFF, 0xFF));
    EXPECT_EQ(COrquilVisualStyle::GetMarkedButtonBorderColor(), RGB(0xFF, 0x00, 0x00));
    EXPECT_EQ(COrquilVisualStyle::GetPlainBarColor(), GetSchemeColor(164));
    EXPECT_EQ(COrquilVisualStyle::GetFrameLineColor(), GetSchemeColor(0));
    // The getters are static and show what the last refresh wrote, so the values below are those
    // of the light scheme.
    FrameStyle(SchemeLight);
    EXPECT_EQ(COrquilVisualStyle::GetBarTextColor(), GetSchemeColorOf(SchemeLight, 143));
    EXPECT_EQ(COrquilVisualStyle::GetDisabledTextColor(), GetSchemeColorOf(SchemeLight, 144));
    EXPECT_EQ(COrquilVisualStyle::GetMenuTextColor(), GetSchemeColorOf(SchemeLight, 1));
}

TEST_F(VisualStyleHooksTest, ButtonHooksDrawOnlyStatesOneToThree)
{
    // One value below the range, the neutral 0 and one value above it. Both hooks must leave the
    // image exactly as it was.
    for (int state : {-1, 0, 4}) {
        QImage image = Blank();
        CDC dc(&image);
        m_style->OnFillButtonInterior(&dc, RECT{0, 0, 40, 20}, state, {});
        m_style->OnDrawButtonBorder(&dc, RECT{0, 0, 40, 20}, state, {});
        EXPECT_EQ(image, Blank()) << state;
    }
    struct Case {
        int state;
        UINT style;
        COLORREF interior;
        COLORREF border;
    } const cases[] = {
        {ButtonHighlighted, 0, GetSchemeColor(149), GetSchemeColor(86)},
        {ButtonPushed, TBBS_PRESSED, BlendColorRef(GetSchemeColor(149), 0, 0.9), GetSchemeColor(86)},
        {ButtonPushed, TBBS_CHECKED, BlendColorRef(GetSchemeColor(149), 0, 0.9), GetSchemeColor(86)},
        {ButtonHighlighted, TBBS_CHECKED, GetSchemeColor(149), GetSchemeColor(86)},
        {ButtonMarked, 0, GetSchemeColor(149), RGB(0xFF, 0, 0)},
    };
    // A pushed button has its interior mixed with black, while a highlighted one isn't darkened
    // even when it is checked. A marked button keeps the ordinary interior and differs in its red
    // border.
    for (const Case& c : cases) {
        QImage image = Blank();
        CDC dc(&image);
        ToolButtonInfo info;
        info.style = c.style;
        m_style->OnFillButtonInterior(&dc, RECT{0, 0, 40, 20}, c.state, info);
        m_style->OnDrawButtonBorder(&dc, RECT{0, 0, 40, 20}, c.state, info);
        EXPECT_EQ(PixelAt(image, 20, 5), c.interior) << c.state << " " << c.style;
        EXPECT_EQ(PixelAt(image, 0, 5), c.border) << c.state;
        // The border's right and bottom edges are pulled in by one pixel; only a checked button's
        // interior reaches the last column.
        EXPECT_EQ(PixelAt(image, 38, 5), c.border);
        EXPECT_EQ(PixelAt(image, 39, 5), (c.style & TBBS_CHECKED) ? c.interior : RGB(1, 2, 3));
    }
    // A menu button with its popup open is framed in the menu border.
    {
        QImage image = Blank();
        CDC dc(&image);
        ToolButtonInfo open;
        open.menuButtonWithOpenPopup = true;
        // The state is highlighted, which would give a border in 86; the open popup takes
        // precedence and gives 139.
        m_style->OnDrawButtonBorder(&dc, RECT{0, 0, 30, 15}, ButtonHighlighted, open);
        EXPECT_EQ(PixelAt(image, 0, 5), GetSchemeColor(139));
    }
    // Customising draws no interior.
    QImage image = Blank();
    CDC dc(&image);
    ToolButtonInfo customizing;
    customizing.customizing = true;
    // The same state fills the button in the cases above, so the untouched image is due to the
    // customising flag alone.
    m_style->OnFillButtonInterior(&dc, RECT{0, 0, 40, 20}, ButtonHighlighted, customizing);
    EXPECT_EQ(image, Blank());
}

TEST_F(VisualStyleHooksTest, BarFillsByKindAndTheLowColourFallback)
{
    struct Case {
        BarBackgroundInfo::Kind kind;
        bool topOrBottom;
        COLORREF first;
        COLORREF last;
        bool vertical;
    } const cases[] = {
        {BarBackgroundInfo::ToolBar, true, GetSchemeColor(146), GetSchemeColor(145), true},
        {BarBackgroundInfo::ToolBar, false, GetSchemeColor(145), GetSchemeColor(146), false},
        {BarBackgroundInfo::DockBar, false, GetSchemeColor(166), GetSchemeColor(165), false},
        {BarBackgroundInfo::ToolBoxPage, true, GetSchemeColor(166), GetSchemeColor(165), false},
        {BarBackgroundInfo::OtherBar, true, GetSchemeColor(2), GetSchemeColor(2), true},
        {BarBackgroundInfo::StatusBar, true, GetSchemeColor(164), GetSchemeColor(164), true},
    };
    // The flag `vertical` tells the check which way the colours run. A tool bar at the top or
    // bottom runs downwards from 146 to 145, and one at the side runs across with the two ends
    // exchanged. Where both colours are the same, the check asks for an even fill.
    for (const Case& c : cases) {
        QImage image = Blank(40, 20);
        CDC dc(&image);
        BarBackgroundInfo info;
        info.kind = c.kind;
        info.dockedTopOrBottom = c.topOrBottom;
        m_style->FillBarBackgroundEx(&dc, info, RECT{0, 0, 40, 20}, RECT{0, 0, 40, 20}, FALSE, FALSE, 0);
        EXPECT_EQ(PixelAt(image, 0, 0), c.first) << c.kind;
        // The last pixel read is step 19 of 20 or 39 of 40, so it is compared with the gradient at
        // n - 1 and not with the end colour.
        const int n = c.vertical ? 20 : 40;
        EXPECT_EQ(c.vertical ? PixelAt(image, 0, 19) : PixelAt(image, 39, 0), GradientAt(c.first, c.last, n - 1, n))
            << c.kind;
    }
    // A given colour fills both ends.
    QImage given = Blank();
    CDC givenDc(&given);
    BarBackgroundInfo toolBar;
    toolBar.kind = BarBackgroundInfo::ToolBar;
    // The TRUE before the colour makes the given colour count; the calls above pass FALSE and 0
    // and get the scheme's entries.
    m_style->FillBarBackgroundEx(&givenDc, toolBar, RECT{0, 0, 40, 20}, RECT{0, 0, 40, 20}, FALSE, TRUE,
                                 RGB(10, 20, 30));
    EXPECT_EQ(PixelAt(given, 39, 19), RGB(10, 20, 30));

    // At 8 bits both corners show the system's button face colour, so gradient and scheme entries
    // are both given up.
    orquil::ui::SetScreenBitsPerPixelForTest([] { return 8; });
    QImage low = Blank();
    CDC lowDc(&low);
    m_style->FillBarBackgroundEx(&lowDc, toolBar, RECT{0, 0, 40, 20}, RECT{0, 0, 40, 20}, FALSE, FALSE, 0);
    EXPECT_EQ(PixelAt(low, 0, 0), GetSysColor(COLOR_BTNFACE));
    EXPECT_EQ(PixelAt(low, 39, 19), GetSysColor(COLOR_BTNFACE));
}

TEST_F(VisualStyleHooksTest, SchemeComboButtonByState)
{
    struct Case {
        BOOL highlighted;
        int bits;
        COLORREF inside;
        COLORREF frame;
    } const cases[] = {
        {FALSE, 24, GetSchemeColor(177), GetSchemeColor(0)},
        {TRUE, 24, GetSchemeColor(149), GetSchemeColor(86)},
        {FALSE, 8, GetSysColor(COLOR_BTNFACE), GetSysColor(COLOR_BTNSHADOW)},
    };
    for (const Case& c : cases) {
        // The depth is copied into the lambda, because the function stays installed after this
        // pass of the loop has ended.
        orquil::ui::SetScreenBitsPerPixelForTest([bits = c.bits] { return bits; });
        QImage image = Blank(16, 20);
        CDC dc(&image);
        m_style->DrawSchemeComboButton(&dc, RECT{0, 0, 16, 20}, c.highlighted);
        // The point (2, 1) lies just inside the frame, near the top and away from the middle of
        // the button; the next line reads the left frame line.
        EXPECT_EQ(PixelAt(image, 2, 1), c.inside) << c.highlighted << " " << c.bits;
        EXPECT_EQ(PixelAt(image, 0, 10), c.frame) << c.highlighted << " " << c.bits;
    }
}

TEST_F(VisualStyleHooksTest, LowColourScreensGetTheBaseLook)
{
    QStatusBar reference;
    QStyleOption option;
    option.initFrom(&reference);
    option.rect = QRect(0, 0, 40, 20);
    // Paints the same panel on a new image at each call, so the colour depth is the one thing that
    // differs between the two results.
    auto draw = [&] {
        QImage image = Blank();
        QPainter painter(&image);
        m_style->drawPrimitive(QStyle::PE_PanelStatusBar, &option, &painter, nullptr);
        painter.end();
        return PixelAt(image, 20, 10);
    };
    EXPECT_EQ(draw(), GetSchemeColor(164));
    orquil::ui::SetScreenBitsPerPixelForTest([] { return 8; });
    // The check asks just for a colour other than the scheme's, since what the base style paints
    // isn't fixed here.
    EXPECT_NE(draw(), GetSchemeColor(164));
}

TEST_F(VisualStyleHooksTest, CaptionGlyphBitmapByScheme)
{
    struct Case {
        int scheme;
        QSize dpi;
        UINT bitmap;
    } const cases[] = {
        {SchemeDark, {96, 96}, 507},       {SchemeDark, {144, 144}, 21969}, {SchemeDark, {143, 143}, 507},
        {SchemeLight, {96, 96}, 22131},    {SchemeLight, {192, 192}, 22132}, {SchemeMedium, {96, 96}, 22131},
        {SchemeMedium, {144, 144}, 22132},
    };
    // The glyph bitmaps come from the language bundle, so it has to be loaded before the style
    // refreshes.
    ASSERT_TRUE(orquil::lang::LoadBundle(ORQUIL_LANGUAGE_BUNDLE));
    for (const Case& c : cases) {
        // The resolution is set before FrameStyle, because the refresh inside it chooses the
        // bitmap. The larger one begins at 144 dots per inch: 143 still gives 507 in the dark
        // scheme, and 144 gives 21969.
        orquil::ui::SetScreenDotsPerInchForTest(c.dpi);
        COrquilVisualStyle* style = FrameStyle(c.scheme);
        EXPECT_EQ(style->GetCaptionGlyphResource(), c.bitmap) << c.scheme << " " << c.dpi.width();
        ASSERT_EQ(style->GetCaptionGlyphs().size(), 2u);
        for (const QImage& glyph : style->GetCaptionGlyphs()) {
            // The glyphs stay 16 x 16 for the larger bitmaps too, so the choice of bitmap doesn't
            // change the size the caption has to allow for.
            EXPECT_EQ(glyph.size(), QSize(16, 16));
            EXPECT_EQ(qAlpha(glyph.pixel(0, 0)), 0) << "magenta is the mask";
        }
    }
}

TEST_F(VisualStyleHooksTest, CaptionGlyphListDepthAndAFailedLoad)
{
    orquil::ui::SetScreenDotsPerInchForTest({96, 96});
    struct Case {
        int bits;
        int depth;
    } const cases[] = {{32, 32}, {24, 24}, {16, 16}, {15, 16}};
    ASSERT_TRUE(orquil::lang::LoadBundle(ORQUIL_LANGUAGE_BUNDLE));
    for (const Case& c : cases) {
        orquil::ui::SetScreenBitsPerPixelForTest([bits = c.bits] { return bits; });
        // The list is built again directly, without a full refresh, after each change of depth. A
        // screen of 15 bits gets a list of 16.
        m_style->CreateCaptionGlyphs();
        EXPECT_EQ(m_style->GetCaptionGlyphDepth(), c.depth) << c.bits;
        EXPECT_EQ(m_style->GetCaptionGlyphs().size(), 2u);
    }
    // Without the bitmaps the list stays empty and nothing else fails.
    orquil::lang::UnloadBundle();
    m_style->OnUpdateSystemColors();
    // The number is chosen whether or not the bitmap can be loaded, so it still reads 507 while
    // the list is empty.
    EXPECT_EQ(m_style->GetCaptionGlyphResource(), 507u);
    EXPECT_TRUE(m_style->GetCaptionGlyphs().empty());
}

TEST_F(VisualStyleHooksTest, CaptionFillsAnswerTheirTextColours)
{
    QImage image = Blank();
    CDC dc(&image);
    // Each hook paints the caption and returns the colour the caller is to write the title in, so
    // both results are checked. The image is used again for each call, which paints over the pixel
    // read before.
    EXPECT_EQ(m_style->OnDrawPaneCaption(&dc, RECT{0, 0, 40, 20}, TRUE), GetSchemeColor(80));
    EXPECT_EQ(PixelAt(image, 5, 0), GetSchemeColor(78));
    EXPECT_EQ(m_style->OnDrawPaneCaption(&dc, RECT{0, 0, 40, 20}, FALSE), GetSchemeColor(83));
    EXPECT_EQ(PixelAt(image, 5, 0), GetSchemeColor(84));
    EXPECT_EQ(m_style->OnFillMiniFrameCaption(&dc, RECT{0, 0, 40, 20}, FALSE), GetSchemeColor(83));
    EXPECT_EQ(PixelAt(image, 5, 0), GetSchemeColor(81));
    // This caption reads differently from the pane's: its corner is a frame pixel in 86, and the
    // text colours are 4 when active and 3 when not.
    EXPECT_EQ(m_style->OnDrawDockingBarCaption(&dc, RECT{0, 0, 40, 20}, TRUE), GetSchemeColor(4));
    EXPECT_EQ(PixelAt(image, 0, 0), GetSchemeColor(86));
    EXPECT_EQ(m_style->OnDrawDockingBarCaption(&dc, RECT{0, 0, 40, 20}, FALSE), GetSchemeColor(3));
    EXPECT_EQ(COrquilVisualStyle::GetToolbarImageTransparentColor(), RGB(255, 0, 255));
}

TEST_F(VisualStyleHooksTest, TasksPaneDrawsCaptionsBordersAndTasks)
{
    CTasksPane pane;
    pane.resize(220, 300);
    // Three tasks in this group, with the separator as number 1, so "Delete" is task 2 in the
    // checks below.
    const int plain = pane.AddGroup(QStringLiteral("Tasks"));
    pane.AddTask(plain, QStringLiteral("Rename"), 2001);
    pane.AddSeparator(plain);
    pane.AddTask(plain, QStringLiteral("Delete"), 2002);
    const int toolBox = pane.AddGroup(QStringLiteral("Tools"), false, true);
    pane.AddTask(toolBox, QStringLiteral("Crop"), 2003);
    pane.show();
    QCoreApplication::processEvents();
    // The inner widget is grabbed, not the pane, because the rectangles asked for below are used
    // as coordinates in it.
    const QImage image = pane.widget()->grab().toImage().convertToFormat(QImage::Format_RGB32);

    const QRect caption = pane.GetGroupCaptionRect(plain);
    // Near the right end, clear of the title, and two pixels in from the corner, which is rounded.
    EXPECT_EQ(PixelAt(image, caption.right() - 2, caption.top() + 2), GetSchemeColor(113));
    // The rounded corner is left out of the caption's fill.
    EXPECT_EQ(PixelAt(image, caption.left(), caption.top()), GetSchemeColor(21));
    const QRect body = pane.GetGroupBodyRect(plain);
    EXPECT_EQ(PixelAt(image, body.left(), body.center().y()), GetSchemeColor(111));
    EXPECT_EQ(PixelAt(image, body.center().x(), body.bottom()), GetSchemeColor(111));
    const QRect separator = pane.GetTaskRect(plain, 1);
    // The 1 makes up for QRect's bottom(), which is the last row and not the one after it. A
    // separator at 10 with height 8 has its bottom at 17, and (10 + 17 + 1) / 2 = 14 is its middle
    // row.
    EXPECT_EQ(PixelAt(image, separator.left() + 2, (separator.top() + separator.bottom() + 1) / 2),
              GetSchemeColor(152));
    const QRect tools = pane.GetGroupCaptionRect(toolBox);
    // The tool box group's caption is a lightened form of entry 146, not the 113 of an ordinary
    // group.
    EXPECT_EQ(PixelAt(image, tools.right() - 4, tools.center().y()),
              orquil::ui::LightenByPercent(GetSchemeColor(146), 120));

    // A click on a caption collapses the group; a click on a task runs its command.
    UINT clicked = 0;
    pane.onTaskClicked = [&](UINT command) { clicked = command; };
    const QRect task = pane.GetTaskRect(plain, 2);
    // A release alone is enough to run a task; no press is sent before it. sendEvent returns after
    // the event has been handled, so `clicked` can be read on the next line.
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(task.center()), QPointF(task.center()), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(pane.widget(), &release);
    EXPECT_EQ(clicked, 2002u);
    pane.EnableTask(plain, 2, false);
    // Cleared before the second click, so that the 0 afterwards shows that a disabled task did not
    // run.
    clicked = 0;
    QCoreApplication::sendEvent(pane.widget(), &release);
    EXPECT_EQ(clicked, 0u);
    QMouseEvent onCaption(QEvent::MouseButtonRelease, QPointF(caption.center()), QPointF(caption.center()),
                          Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(pane.widget(), &onCaption);
    EXPECT_FALSE(pane.IsGroupExpanded(plain));
    // The tasks of a collapsed group have no place on the pane, and their rectangles come back
    // empty.
    EXPECT_TRUE(pane.GetTaskRect(plain, 0).isEmpty());
}

TEST_F(VisualStyleHooksTest, ToolbarLabelNeverLooksDisabled)
{
    QToolBar bar;
    // Wide letters give many pixels in the text colour, and with the unsmoothed test font they
    // match the scheme entry exactly.
    auto* label = new CZELToolbarLabel(QStringLiteral("WWWW"));
    label->setIcon(QIcon(QPixmap(16, 16)));
    bar.addWidget(label);
    // The label is disabled on purpose: it must go on using the bar text colour 143 and show
    // nothing in the disabled colour 144.
    label->setEnabled(false);
    bar.show();
    QCoreApplication::processEvents();
    const QImage image = label->grab().toImage().convertToFormat(QImage::Format_RGB32);
    int barText = 0;
    int disabledText = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // The comparison adds 1 for a match and 0 otherwise.
            barText += PixelAt(image, x, y) == GetSchemeColor(143);
            disabledText += PixelAt(image, x, y) == GetSchemeColor(144);
        }
    }
    EXPECT_GT(barText, 10);
    EXPECT_EQ(disabledText, 0);
    // The label may be less than 30 pixels wider than its text. The icon takes 16 of them, which
    // leaves under 14 for the gaps.
    EXPECT_LT(label->sizeHint().width(), QFontMetrics(label->font()).horizontalAdvance(label->text()) + 30);
}

// Not a check: a picture of a dark frame with plain bars and a floating pane, for review, written only
// when ORQUIL_FRAME_SCREENSHOT names a PNG file.
TEST_F(VisualStyleHooksTest, DarkFramePicture)
{
    const char* target = std::getenv("ORQUIL_FRAME_SCREENSHOT");
    if (!target)
        GTEST_SKIP() << "no picture asked for";
    ASSERT_TRUE(orquil::lang::LoadBundle(ORQUIL_LANGUAGE_BUNDLE));
    // SetUp refreshed the style before the bundle was loaded; this second refresh picks up the
    // caption glyphs for the picture.
    m_style->OnUpdateSystemColors();
    SampleFrame frame;
    auto* menu = frame.menuBar->actions().front()->menu();
    // In a QMenu the part after the tab is shown as the shortcut, in a column of its own.
    menu->addAction(QStringLiteral("Save As...\tCtrl+Shift+S"));
    menu->addSeparator();
    menu->addAction(QStringLiteral("Exit"));
    auto* floating = new COrquilDockingControlBar(QStringLiteral("Navigator"), &frame.window);
    auto* tasks = new CTasksPane;
    const int g = tasks->AddGroup(QStringLiteral("Manage"));
    tasks->AddTask(g, QStringLiteral("Rename"), 1);
    tasks->AddSeparator(g);
    tasks->AddTask(g, QStringLiteral("Move to folder"), 2);
    floating->setWidget(tasks);
    floating->Create(&frame.window, Qt::LeftDockWidgetArea);
    floating->setFloating(true);
    floating->resize(200, 180);
    floating->show();
    frame.window.resize(640, 420);
    QCoreApplication::processEvents();
    // Room for the three parts side by side: the frame is 640 x 420 at (10, 10) and ends at 650,
    // so the others start at 670. The pane, 180 high from 20, ends at 200, and the menu follows at
    // 230.
    QImage picture(1000, 460, QImage::Format_RGB32);
    picture.fill(Qt::darkGray);
    QPainter painter(&picture);
    painter.drawImage(10, 10, frame.Grab());
    painter.drawImage(670, 20, floating->grab().toImage());
    // As with the other menu test, the menu is not popped up and needs its size before it can be
    // grabbed.
    menu->ensurePolished();
    menu->resize(menu->sizeHint());
    painter.drawImage(670, 230, menu->grab().toImage());
    painter.end();
    // The picture's format follows from the ending of the file name, as QImage does when it is
    // given none.
    EXPECT_TRUE(picture.save(QString::fromLocal8Bit(target)));
}

} // namespace
