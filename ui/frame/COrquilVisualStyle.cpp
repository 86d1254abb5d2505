/*
 * Paints an application's menus, bars, dock captions, task groups and scroll bars in colours
 * looked up by number in a scheme, on top of Qt's Fusion style, which draws whatever is not
 * handled here. Qt enters through the QStyle overrides; these turn style options into RECTs and
 * small info structs and pass them to the On... methods, which paint through a CDC wrapped around
 * the QPainter. Colours come partly from members and file-level globals filled by
 * OnUpdateSystemColors and partly straight from GetSchemeColor, so that refresh has to run before
 * painting and again after a scheme change, or old and new colours mix.
 */
#include "ui/frame/COrquilVisualStyle.h"

#include "platform/gdi/GdiPaint.h"
#include "platform/lang/LanguageBundle.h"
#include "ui/ColorSchemes.h"
#include "ui/DrawingHelpers.h"

#include <QApplication>
#include <QDockWidget>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QStyleFactory>
#include <QStyleOption>
#include <QToolBar>

#include <algorithm>
#include <optional>

namespace {

// Kit metrics of popup menus: the margin around an image and the image width.
constexpr int kMenuImageMargin = 2;
constexpr int kMenuImageWidth = 16;
// Space between the image margin and the text. Measuring and painting of menu items both add it,
// so with a 21-pixel margin the text column starts 27 pixels from the item's left edge.
constexpr int kMenuTextGap = 6;

// Written by the colour refresh, read by every bar.
COLORREF g_plainBarColor = 0;
COLORREF g_frameLineColor = 0;
COLORREF g_menuTextColor = 0;
COLORREF g_barTextColor = 0;
COLORREF g_disabledTextColor = 0;
COLORREF g_activeCaptionColor = 0;
COLORREF g_markedButtonBorderColor = 0;

// While this is empty the depth is asked from the primary screen on each call.
std::function<int()> g_bitsPerPixelSource;
// Filled on first use and kept from then on; an empty value means the screen has not been asked
// yet.
std::optional<QSize> g_dotsPerInch;

QColor StyleColor(COLORREF c)
{
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

COLORREF StyleColorRef(const QColor& c)
{
    return RGB(static_cast<BYTE>(c.red()), static_cast<BYTE>(c.green()), static_cast<BYTE>(c.blue()));
}

// QRect::right() names the last pixel inside, while a RECT's right and bottom lie one past it, so
// the edges are built from width and height. QRect(10, 5, 20, 8) becomes {10, 5, 30, 13}; using
// r.right() would give 29 and lose a column.
RECT StyleRect(const QRect& r)
{
    return RECT{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

QRect StyleQRect(const RECT& r)
{
    return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
}

// Inverted rectangles count as empty too, not just those of zero width or height.
bool IsEmptyRect(const RECT& r)
{
    return r.right <= r.left || r.bottom <= r.top;
}

// Does not clamp: a rectangle one pixel wide deflated by 1 ends up with right less than left.
RECT Deflated(RECT r, int dx, int dy)
{
    return RECT{r.left + dx, r.top + dy, r.right - dx, r.bottom - dy};
}

// Both end points are painted, so callers working from a RECT pass right - 1 or bottom - 1. A line
// from (3, 5) to (7, 5) fills {3, 5, 8, 6}, which is five pixels. The ends may come in either
// order, but the line must be horizontal or vertical, since a slanted one would fill its whole
// bounding box.
void StyleLine(CDC* dc, int x0, int y0, int x1, int y1, COLORREF color)
{
    // One-pixel lines are drawn as fills so they land on exact pixels whatever the painter's pen.
    FillSolidRect(dc, RECT{std::min(x0, x1), std::min(y0, y1), std::max(x0, x1) + 1, std::max(y0, y1) + 1}, color);
}

COLORREF Darkened90(COLORREF c)
{
    return BlendColorRef(c, RGB(0, 0, 0), 0.9);
}

// isAncestorOf is false for the widget itself, hence the separate comparison. A null widget, or an
// application without a focused widget, gives false.
bool WidgetHasFocusInside(const QWidget* widget)
{
    const QWidget* focus = QApplication::focusWidget();
    return widget && focus && (focus == widget || widget->isAncestorOf(focus));
}

} // namespace

namespace orquil::ui {

// A source set for tests wins over the screen. Without a primary screen the result is 0, meaning
// unknown, and callers have to allow for it.
int ScreenBitsPerPixel()
{
    if (g_bitsPerPixelSource)
        return g_bitsPerPixelSource();
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->depth() : 0;
}

// Passing an empty function brings back the real screen depth.
void SetScreenBitsPerPixelForTest(std::function<int()> source)
{
    g_bitsPerPixelSource = std::move(source);
}

// The first answer is cached, even the 96 by 96 fallback used when there is no screen, so a later
// change of the screen's resolution is not noticed until the cache is reset.
QSize ScreenDotsPerInch()
{
    if (!g_dotsPerInch) {
        const QScreen* screen = QGuiApplication::primaryScreen();
        g_dotsPerInch = screen ? QSize(qRound(screen->logicalDotsPerInchX()), qRound(screen->logicalDotsPerInchY()))
                               : QSize(96, 96);
    }
    return *g_dotsPerInch;
}

// An invalid size, such as a default-constructed QSize, clears the cache so that the next query
// asks the screen again. QSize(0, 0) counts as valid and would be stored.
void SetScreenDotsPerInchForTest(QSize dpi)
{
    if (dpi.isValid())
        g_dotsPerInch = dpi;
    else
        g_dotsPerInch.reset();
}

// DrawGradientRect takes the direction flag in the opposite sense, so it is inverted here. The
// captions that call DrawGradientRect directly with FALSE therefore run the same way as horizontal
// = true.
void FillKitGradient(CDC* dc, const RECT& rect, COLORREF start, COLORREF finish, bool horizontal)
{
    DrawGradientRect(dc, rect, start, finish, horizontal ? FALSE : TRUE, FALSE);
}

// Scales each channel in integer arithmetic and caps it at 255: at 120 percent a channel of 200
// becomes 240, while 230 would give 276 and stays at 255. The cap keeps the cast to BYTE from
// wrapping a bright channel round to a dark one. There is no lower bound, so percent must not be
// negative.
COLORREF LightenByPercent(COLORREF color, int percent)
{
    auto scale = [percent](int v) { return static_cast<BYTE>(std::min(255, v * percent / 100)); };
    return RGB(scale(GetRValue(color)), scale(GetGValue(color)), scale(GetBValue(color)));
}

} // namespace orquil::ui

using orquil::ui::FillKitGradient;

// The proxy style takes ownership of the Fusion style created here. Only one scheme colour is read
// at this point; the others are read in OnUpdateSystemColors.
COrquilVisualStyle::COrquilVisualStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion")))
{
    m_barBorder = GetSchemeColor(163);
}

COrquilVisualStyle::~COrquilVisualStyle() = default;

// Gives null when the application's style is an object of another type, including a different
// style that wraps this one, so callers have to test the result.
COrquilVisualStyle* COrquilVisualStyle::Active()
{
    return dynamic_cast<COrquilVisualStyle*>(QApplication::style());
}

// QApplication takes ownership of the style and deletes it when another one is set, so the
// returned pointer must not be deleted or kept beyond that.
COrquilVisualStyle* COrquilVisualStyle::Install()
{
    auto* style = new COrquilVisualStyle();
    QApplication::setStyle(style);
    // Has to follow setStyle: the refresh sets the application palette only if this object is
    // already the active style.
    style->OnUpdateSystemColors();
    return style;
}

// A depth of 0 means unknown and is treated as a normal screen. Depths of 1 to 8 bits select the
// plain system look, or Fusion in the QStyle overrides.
bool COrquilVisualStyle::LowColorScreen()
{
    const int bits = orquil::ui::ScreenBitsPerPixel();
    return bits > 0 && bits <= 8;
}

// Reloads the cached copies of the scheme colours. Other painting code asks GetSchemeColor each
// time, so this must run after every scheme change to keep both groups in step.
void COrquilVisualStyle::OnUpdateSystemColors()
{
    // The choice of glyph bitmap depends on the scheme, the resolution and the colour depth, so
    // the glyphs are rebuilt along with the colours.
    CreateCaptionGlyphs();

    m_toolBarGradientLight = GetSchemeColor(145);
    m_toolBarGradientDark = GetSchemeColor(146);
    m_dockBarGradientLight = GetSchemeColor(165);
    m_dockBarGradientDark = GetSchemeColor(166);
    m_barFace = GetSchemeColor(2);
    m_taskCaptionLight = GetSchemeColor(113);
    m_taskCaptionDark = GetSchemeColor(114);
    m_taskCaptionSecondLight = GetSchemeColor(108);
    m_taskCaptionSecondDark = GetSchemeColor(109);
    m_menuBackground = GetSchemeColor(138);
    m_menuBorder = GetSchemeColor(139);
    m_menuHighlight = GetSchemeColor(140);
    m_menuHighlightFrame = GetSchemeColor(141);
    m_barBorder = GetSchemeColor(163);
    m_separator = GetSchemeColor(152);
    m_barText = GetSchemeColor(143);
    m_barDisabledText = GetSchemeColor(144);
    m_menuItemText = GetSchemeColor(1);
    m_hotButtonLight = GetSchemeColor(149);
    m_hotButtonDark = GetSchemeColor(150);
    m_lightSeparator = GetSchemeColor(151);
    m_entry3 = GetSchemeColor(3);

    // These globals are shared by all instances of the style, so the last instance refreshed
    // decides their values.
    g_plainBarColor = GetSchemeColor(164);
    g_frameLineColor = GetSchemeColor(0);
    g_menuTextColor = m_menuItemText;
    g_barTextColor = m_barText;
    g_disabledTextColor = m_barDisabledText;
    // This colour and the next are fixed and do not follow the scheme, but they too are 0 until
    // the first refresh.
    g_activeCaptionColor = RGB(0x00, 0xFF, 0xFF);
    g_markedButtonBorderColor = RGB(0xFF, 0x00, 0x00);

    // An instance that is not installed may refresh its colours without changing the application's
    // palette.
    if (Active() == this)
        QApplication::setPalette(standardPalette());
}

// This getter and the static ones after it read file-level globals, so callers need no style
// object. Before the first refresh they return 0, which is black.
COLORREF COrquilVisualStyle::GetActiveCaptionColor()
{
    return g_activeCaptionColor;
}
COLORREF COrquilVisualStyle::GetMarkedButtonBorderColor()
{
    return g_markedButtonBorderColor;
}
COLORREF COrquilVisualStyle::GetPlainBarColor()
{
    return g_plainBarColor;
}
COLORREF COrquilVisualStyle::GetFrameLineColor()
{
    return g_frameLineColor;
}
COLORREF COrquilVisualStyle::GetMenuTextColor()
{
    return g_menuTextColor;
}
COLORREF COrquilVisualStyle::GetBarTextColor()
{
    return g_barTextColor;
}
COLORREF COrquilVisualStyle::GetDisabledTextColor()
{
    return g_disabledTextColor;
}

// With the 16-pixel image width used here this gives 2 * 2 + 16 + 1 = 21, or 16 * 2 + 2 * 4 + 4 =
// 44 for double-width images. Menu background, item size and item painting all take the margin
// from here, which keeps the shaded strip and the text column aligned.
int COrquilVisualStyle::MenuImageMarginWidth(int imageWidth, bool doubleWidth)
{
    return doubleWidth ? imageWidth * 2 + kMenuImageMargin * 4 + 4 : kMenuImageMargin * 2 + imageWidth + 1;
}

// Loads the expand and collapse glyphs for task group captions: index 0 is drawn for an expanded
// group, index 1 for a collapsed one.
void COrquilVisualStyle::CreateCaptionGlyphs()
{
    // Clearing comes first, so a bitmap that cannot be loaded leaves an empty list.
    // OnDrawTasksGroupCaption checks the list size and then simply draws no glyph.
    m_glyphs.clear();
    const int bits = orquil::ui::ScreenBitsPerPixel();
    const QSize dpi = orquil::ui::ScreenDotsPerInch();
    const bool dark = GetColorScheme() == SchemeDark;
    // 144 dots per inch is one and a half times the usual 96; reaching it on either axis selects
    // the high-resolution bitmap.
    const bool high = dpi.width() >= 144 || dpi.height() >= 144;
    m_glyphResource = high ? (dark ? 21969 : 22132) : (dark ? 507 : 22131);
    // Depths below 24, including the 0 of an unknown screen, are handled as 16 bits.
    m_glyphDepth = bits > 24 ? 32 : (bits == 24 ? 24 : 16);

    QImage strip(orquil::lang::BundleFilePath(QStringLiteral("bitmaps/%1.bmp").arg(m_glyphResource)));
    if (strip.isNull())
        return;
    // Going through RGB16 first reduces the colours to what a 16-bit screen shows. Pure magenta
    // survives that round trip unchanged, so the mask test below still matches. The final ARGB32
    // format is needed because the masking writes transparent pixels.
    strip = strip.convertToFormat(m_glyphDepth == 16 ? QImage::Format_RGB16 : QImage::Format_RGB32)
                .convertToFormat(QImage::Format_ARGB32);
    // Two glyphs fit the list; the strip's magenta is the mask.
    const QRgb key = qRgb(255, 0, 255);
    // Only complete 16 by 16 cells are taken: a strip 20 pixels wide yields one glyph, and one
    // lower than 16 pixels yields none.
    for (int i = 0; i < 2 && (i + 1) * 16 <= strip.width() && strip.height() >= 16; ++i) {
        QImage glyph = strip.copy(i * 16, 0, 16, 16);
        for (int y = 0; y < 16; ++y) {
            auto* row = reinterpret_cast<QRgb*>(glyph.scanLine(y));
            for (int x = 0; x < 16; ++x) {
                // The alpha byte is left out of the comparison. A matching pixel becomes 0, which
                // is fully transparent in ARGB32.
                if ((row[x] & 0xFFFFFF) == (key & 0xFFFFFF))
                    row[x] = 0;
            }
        }
        m_glyphs.push_back(glyph);
    }
}

// Decides which kind of fill a bar gets and leaves the painting to FillBarBackgroundEx, except for
// the non-client area of dock widgets, which is one flat colour. A null bar is allowed: both casts
// then give null and the ordinary fill is used.
void COrquilVisualStyle::OnFillBarBackground(CDC* dc, const QWidget* bar, const BarBackgroundInfo& info, RECT rect,
                                             RECT clip, BOOL nonClient)
{
    if (nonClient && dynamic_cast<const QDockWidget*>(bar)) {
        FillSolidRect(dc, rect, GetSchemeColor(86));
        return;
    }
    // A bar can supply its own colour by implementing ISchemeBackgroundBar, but this is honoured
    // only for tool bars and menu bars and only while HasSchemeBackground() is true.
    if (const auto* scheme = dynamic_cast<const ISchemeBackgroundBar*>(bar);
        scheme && scheme->HasSchemeBackground() &&
        (info.kind == BarBackgroundInfo::ToolBar || info.kind == BarBackgroundInfo::MenuBar)) {
        FillBarBackgroundEx(dc, info, rect, clip, nonClient, TRUE, scheme->GetBarSchemeColor());
        return;
    }
    FillBarBackgroundEx(dc, info, rect, clip, nonClient, FALSE, 0);
}

// Kinds with a fill of their own return from the first switch. The others choose a start and
// finish colour in the second switch and share the painting at the end.
void COrquilVisualStyle::FillBarBackgroundEx(CDC* dc, const BarBackgroundInfo& info, RECT rect, RECT clip, BOOL,
                                             BOOL useGivenColor, COLORREF color)
{
    if (info.inRebar)
        FillSolidRect(dc, rect, g_plainBarColor);
    // On low-colour screens, or when the bar asks for the standard look, the scheme is ignored and
    // the system button colour is used for every kind of bar.
    if (LowColorScreen() || info.standardLook) {
        FillSolidRect(dc, rect, GetSysColor(COLOR_BTNFACE));
        return;
    }
    switch (info.kind) {
    case BarBackgroundInfo::StatusBar:
        // An empty rect stands for the whole clip area here.
        FillSolidRect(dc, IsEmptyRect(rect) ? clip : rect, g_plainBarColor);
        return;
    case BarBackgroundInfo::CaptionBar:
        FillKitGradient(dc, rect, m_toolBarGradientDark, m_toolBarGradientLight, true);
        return;
    case BarBackgroundInfo::PopupMenu: {
        FillSolidRect(dc, rect, m_menuBackground);
        // Scheme entry 286 works as a switch here: zero leaves the menu without a shaded image
        // strip.
        if (GetSchemeColor(286) != 0) {
            const int width = MenuImageMarginWidth(kMenuImageWidth, info.doubleWidthImages);
            // The strip is measured from the clip rectangle, not from rect, and stays one pixel
            // short at the top and bottom. With single images it covers the first 21 columns, the
            // same margin that DrawMenuItem keeps free for icons.
            const RECT margin{clip.left, clip.top + 1, clip.left + width, clip.bottom - 1};
            FillKitGradient(dc, margin, m_toolBarGradientDark, m_toolBarGradientLight, false);
        }
        return;
    }
    default:
        break;
    }

    // Kinds the switch below does not name keep equal start and finish colours and so end up with
    // a flat fill.
    COLORREF start = m_barFace;
    COLORREF finish = m_barFace;
    bool horizontal = info.dockedTopOrBottom;
    switch (info.kind) {
    case BarBackgroundInfo::ToolBar:
    case BarBackgroundInfo::MenuBar:
        // Bars docked at the top or bottom start with the dark colour, bars at the sides with the
        // light one; the direction of the gradient changes with the same flag.
        start = info.dockedTopOrBottom ? m_toolBarGradientDark : m_toolBarGradientLight;
        finish = info.dockedTopOrBottom ? m_toolBarGradientLight : m_toolBarGradientDark;
        // The gradient is spread over the bar plus its extra margins, so the bar shows only part
        // of the full colour range. rect is a by-value copy, so the caller's rectangle is
        // unaffected.
        rect = RECT{rect.left - info.extraMargins.left(), rect.top - info.extraMargins.top(),
                    rect.right + info.extraMargins.right(), rect.bottom + info.extraMargins.bottom()};
        break;
    case BarBackgroundInfo::ToolBoxPage:
        start = m_dockBarGradientDark;
        finish = m_dockBarGradientLight;
        horizontal = false;
        break;
    case BarBackgroundInfo::DockBar:
        start = m_dockBarGradientDark;
        finish = m_dockBarGradientLight;
        break;
    default:
        break;
    }
    // Equal colours lead to the flat fill below, so a colour supplied by the bar replaces the
    // gradient completely.
    if (useGivenColor)
        start = finish = color;
    if (start == finish)
        FillSolidRect(dc, rect, start);
    else
        FillKitGradient(dc, rect, start, finish, horizontal);
    // Each row is painted again over the gradient of the whole dock bar, so the gradient starts
    // afresh in every row. A row supplies only its top and bottom; left and right are stretched to
    // the full bar.
    if (info.kind == BarBackgroundInfo::DockBar) {
        for (RECT row : info.rowRects) {
            row.left = rect.left;
            row.right = rect.right;
            FillKitGradient(dc, row, start, finish, horizontal);
        }
    }
}

// Paints only the background and returns the text colour that goes with it. The caller draws the
// title afterwards in that colour, as DrawDockTitle does.
COLORREF COrquilVisualStyle::OnDrawPaneCaption(CDC* dc, RECT rect, BOOL active)
{
    if (active) {
        DrawGradientRect(dc, rect, GetSchemeColor(78), GetSchemeColor(79), FALSE, FALSE);
        return GetSchemeColor(80);
    }
    DrawGradientRect(dc, rect, GetSchemeColor(84), GetSchemeColor(85), FALSE, FALSE);
    return GetSchemeColor(83);
}

// Shares its active colours with OnDrawPaneCaption but uses a different gradient when inactive.
// The return value is again the title colour.
COLORREF COrquilVisualStyle::OnFillMiniFrameCaption(CDC* dc, RECT rect, BOOL active)
{
    if (active) {
        DrawGradientRect(dc, rect, GetSchemeColor(78), GetSchemeColor(79), FALSE, FALSE);
        return GetSchemeColor(80);
    }
    DrawGradientRect(dc, rect, GetSchemeColor(81), GetSchemeColor(82), FALSE, FALSE);
    return GetSchemeColor(83);
}

// The gradient is painted one pixel inside the frame so that it does not cover it. The text
// colours returned differ from those of the other two captions.
COLORREF COrquilVisualStyle::OnDrawDockingBarCaption(CDC* dc, RECT rect, BOOL active)
{
    DrawFrameRect(dc, rect, GetSchemeColor(86));
    const RECT inner = Deflated(rect, 1, 1);
    if (active) {
        DrawGradientRect(dc, inner, GetSchemeColor(78), GetSchemeColor(79), FALSE, FALSE);
        return GetSchemeColor(4);
    }
    DrawGradientRect(dc, inner, GetSchemeColor(81), GetSchemeColor(82), FALSE, FALSE);
    return GetSchemeColor(3);
}

// CLR_SCHEME_DEFAULT as the second colour means that there is none, and the bar is filled flat.
void COrquilVisualStyle::OnFillProgressIndicator(CDC* dc, RECT rect, COLORREF color, COLORREF secondColor)
{
    if (secondColor == CLR_SCHEME_DEFAULT)
        FillSolidRect(dc, rect, color);
    else
        FillKitGradient(dc, rect, color, secondColor, true);
}

void COrquilVisualStyle::OnFillButtonInterior(CDC* dc, RECT rect, int state, const ToolButtonInfo& button)
{
    // The test relies on the order of the state values in the enum. Buttons being customised get
    // no interior at all, which DrawMenuBarItem has to take into account.
    if (state < ButtonHighlighted || state > ButtonMarked || button.customizing)
        return;
    // The gradient below covers this fill except for the one-pixel rim it leaves around an
    // unchecked button.
    if (button.menuButtonWithOpenPopup)
        FillSolidRect(dc, rect, m_menuBackground);
    const bool checked = (button.style & TBBS_CHECKED) != 0;
    COLORREF top = m_hotButtonLight;
    COLORREF bottom = m_hotButtonDark;
    // A button held down is darkened, and so is a checked one at rest, which arrives as
    // ButtonPushed. A checked button under the mouse arrives as ButtonHighlighted and keeps the
    // normal hot colours.
    if ((button.style & TBBS_PRESSED) || (state == ButtonPushed && checked)) {
        top = Darkened90(top);
        bottom = Darkened90(bottom);
    }
    // Checked buttons are filled up to their edge; the others leave one pixel free on each side.
    if (!checked)
        rect = Deflated(rect, 1, 1);
    DrawGradientRect(dc, rect, top, bottom, FALSE, FALSE);
}

// Has to come after OnFillButtonInterior, because a checked button's interior also covers the
// pixels under the border.
void COrquilVisualStyle::OnDrawButtonBorder(CDC* dc, RECT rect, int state, const ToolButtonInfo& button)
{
    if (state < ButtonHighlighted || state > ButtonMarked)
        return;
    COLORREF color = GetSchemeColor(86);
    if (button.menuButtonWithOpenPopup) {
        color = m_menuBorder;
        // customizing suppresses the shadow but not the border. An unknown depth of 0 also gives
        // no shadow, although LowColorScreen treats it as a normal screen.
        if (!button.customizing && orquil::ui::ScreenBitsPerPixel() > 8) {
            // A soft shadow four pixels deep on the right and bottom.
            for (int i = 0; i < 4; ++i) {
                const COLORREF shade = BlendColorRef(RGB(0, 0, 0), GetSchemeColor(2), i == 0 ? 0.25 : 0.1875);
                // RECT edges are exclusive, so rect.right + i is already outside the button: the
                // shadow takes the four columns and rows just beyond it, and the painter's clip
                // has to include them. The start offset of 4 leaves the top right and bottom left
                // corners free.
                StyleLine(dc, rect.right + i, rect.top + 4, rect.right + i, rect.bottom + i, shade);
                StyleLine(dc, rect.left + 4, rect.bottom + i, rect.right + i, rect.bottom + i, shade);
            }
        }
    }
    // Comes after the popup case so that the marked colour wins over the menu border colour.
    if (state == ButtonMarked)
        color = g_markedButtonBorderColor;
    // For a rect of {0, 0, 20, 20} an ordinary button is framed at {0, 0, 19, 19}. A highlighted
    // popup menu item gets the same, or {0, 0, 19, 20} if it is checked, and a popup menu item in
    // any other state keeps the full rect.
    if (!button.popupMenuItem || state == ButtonHighlighted) {
        rect.right -= 1;
        rect.bottom -= 1;
        if (button.popupMenuItem && (button.style & TBBS_CHECKED))
            rect.bottom += 1;
    }
    DrawFrameRect(dc, rect, color);
}

// horizontal is the direction of the line, not of the bar. The line runs along the top or left
// edge of rect, so the caller places it by moving that edge.
void COrquilVisualStyle::OnDrawSeparator(CDC* dc, RECT rect, BOOL horizontal)
{
    const COLORREF color = GetSchemeColor(86);
    if (horizontal)
        StyleLine(dc, rect.left, rect.top, rect.right - 1, rect.top, color);
    else
        StyleLine(dc, rect.left, rect.top, rect.left, rect.bottom - 1, color);
}

// floating is tested before drawsItself, so a floating bar is filled even if it says that it draws
// itself.
void COrquilVisualStyle::OnFillDockingBarBackground(CDC* dc, RECT rect, BOOL floating, BOOL drawsItself)
{
    if (floating) {
        FillSolidRect(dc, rect, g_plainBarColor);
        return;
    }
    if (drawsItself)
        return;
    FillSolidRect(dc, rect, LowColorScreen() ? GetSysColor(COLOR_BTNFACE) : GetSchemeColor(21));
}

// Paints one of three captions: plain on low-colour screens, a framed one for tool boxes, and
// otherwise a gradient with a cut corner. Each branch leaves in textLeft the position where the
// shared text code below continues.
void COrquilVisualStyle::OnDrawTasksGroupCaption(QPainter* painter, RECT rect, const TasksGroupInfo& group,
                                                 const QString& text, const QFont& font)
{
    CDC dc(painter);
    int textLeft = rect.left + 4;
    if (LowColorScreen()) {
        FillSolidRect(&dc, rect, GetSysColor(COLOR_BTNFACE));
    } else if (group.toolBox) {
        const COLORREF light = orquil::ui::LightenByPercent(m_toolBarGradientDark, 120);
        FillKitGradient(&dc, Deflated(rect, 1, 1), orquil::ui::LightenByPercent(m_toolBarGradientDark, 105), light,
                        true);
        // Covers the gradient except for its outermost pixel, so the gradient remains only as a
        // thin rim around a flat caption.
        FillSolidRect(&dc, Deflated(rect, 2, 2), light);
        if (group.hasCollapseGlyph) {
            // Centres the nine-pixel box: for a caption from 0 to 20 the top is 10 - 4 = 6 and the
            // box covers rows 6 to 14.
            const int top = (rect.top + rect.bottom) / 2 - 4;
            const QRect box(rect.left + 6, top, 9, 9);
            painter->save();
            painter->setPen(StyleColor(m_barText));
            // With a one-pixel pen drawRect paints one pixel more than the rectangle's width and
            // height, hence the reduction by one.
            painter->drawRect(box.adjusted(0, 0, -1, -1));
            // The horizontal stroke alone makes a minus for an expanded group; a collapsed one
            // gets the vertical stroke as well, making a plus. In a box covering columns 6 to 14
            // the stroke goes from 8 to 12.
            painter->drawLine(box.left() + 2, box.center().y(), box.right() - 2, box.center().y());
            if (!group.expanded)
                painter->drawLine(box.center().x(), box.top() + 2, box.center().x(), box.bottom() - 2);
            painter->restore();
            textLeft = box.right() + 5;
        }
    } else {
        QPainterPath shape;
        // The outline cuts the upper left corner in small steps over four pixels and leaves the
        // other three corners square.
        shape.moveTo(rect.left, rect.top + 4);
        shape.lineTo(rect.left + 1, rect.top + 2);
        shape.lineTo(rect.left + 2, rect.top + 1);
        shape.lineTo(rect.left + 4, rect.top);
        shape.lineTo(rect.right, rect.top);
        shape.lineTo(rect.right, rect.bottom);
        shape.lineTo(rect.left, rect.bottom);
        shape.closeSubpath();
        // The clip must be gone again before the glyph and text are drawn, so save and restore
        // enclose only the gradient.
        painter->save();
        painter->setClipPath(shape, Qt::IntersectClip);
        const COLORREF start = group.special ? m_taskCaptionSecondLight : m_taskCaptionLight;
        const COLORREF finish = group.special ? m_taskCaptionSecondDark : m_taskCaptionDark;
        FillKitGradient(&dc, rect, start, finish, false);
        painter->restore();
        const int middle = (rect.top + rect.bottom) / 2;
        const int glyph = group.expanded ? 0 : 1;
        const int glyphLeft = rect.left + 4;
        // The size check covers a strip that failed to load or held just one glyph.
        if (group.hasCollapseGlyph && glyph < static_cast<int>(m_glyphs.size()))
            painter->drawImage(glyphLeft, middle - 5, m_glyphs[glyph]);
        // The glyph's space is kept even if none is drawn, so the text of all captions of this
        // kind starts 24 pixels from the left, before any icon.
        textLeft = glyphLeft + 16 + 4;
    }
    // Only makes room for the icon; this method does not paint it.
    if (group.showsIcon)
        textLeft += group.iconWidth + 5;

    COLORREF textColor = m_entry3;
    // A tool box caption ignores the group's own text colour. For other groups CLR_SCHEME_DEFAULT
    // means that none was set.
    if (group.toolBox)
        textColor = m_barText;
    else if (group.textColor != CLR_SCHEME_DEFAULT)
        textColor = group.textColor;
    QFont bold = font;
    bold.setBold(true);
    painter->save();
    painter->setFont(bold);
    painter->setPen(StyleColor(textColor));
    // In a caption too narrow for its glyph and icon the width would go negative; it is held at 0.
    // The cast gives both arguments of std::max the same type, as RECT members are not int.
    const QRect textRect(textLeft, rect.top, std::max(0, static_cast<int>(rect.right) - textLeft - 2),
                         rect.bottom - rect.top);
    // The font metrics are read after setFont, so the text is shortened by its bold width.
    painter->drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                      painter->fontMetrics().elidedText(text, Qt::ElideRight, textRect.width()));
    painter->restore();
}

// Draws the left, bottom and right sides and leaves the top open.
void COrquilVisualStyle::OnDrawTasksGroupBorder(CDC* dc, RECT rect)
{
    const COLORREF color = GetSchemeColor(111);
    StyleLine(dc, rect.left, rect.top, rect.left, rect.bottom - 1, color);
    StyleLine(dc, rect.left, rect.bottom - 1, rect.right - 1, rect.bottom - 1, color);
    StyleLine(dc, rect.right - 1, rect.top, rect.right - 1, rect.bottom - 1, color);
}

void COrquilVisualStyle::OnDrawTask(QPainter* painter, RECT rect, const TasksTaskInfo& task, const QString& text,
                                    bool highlighted, const QFont& font)
{
    if (task.separator) {
        CDC dc(painter);
        const int middle = (rect.top + rect.bottom) / 2;
        StyleLine(&dc, rect.left, middle, rect.right - 1, middle, m_separator);
        return;
    }
    QFont drawFont = font;
    COLORREF color = task.color != CLR_SCHEME_DEFAULT ? task.color : m_menuItemText;
    // Highlighting changes the font as well as the colour: an enabled task is underlined in its
    // hot colour, a disabled one turns bold in the disabled text colour.
    if (highlighted) {
        if (!task.enabled) {
            color = m_barDisabledText;
            drawFont.setBold(true);
        } else {
            color = task.hotColor != CLR_SCHEME_DEFAULT ? task.hotColor : m_menuHighlight;
            drawFont.setUnderline(true);
        }
    }
    painter->save();
    painter->setFont(drawFont);
    painter->setPen(StyleColor(color));
    const QRect r = StyleQRect(rect);
    // Wrapped text is never shortened; a single line is cut with an ellipsis, measured in the font
    // chosen above.
    if (task.wrapText)
        painter->drawText(r, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextWordWrap, text);
    else
        painter->drawText(r, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                          painter->fontMetrics().elidedText(text, Qt::ElideRight, r.width()));
    painter->restore();
}

void COrquilVisualStyle::OnFillAutoHideButton(CDC* dc, RECT rect, BOOL vertical)
{
    DrawGradientRect(dc, rect, GetSchemeColor(81), GetSchemeColor(82), vertical ? FALSE : TRUE, TRUE);
}

void COrquilVisualStyle::OnDrawAutoHideButtonBorder(CDC* dc, RECT rect)
{
    DrawFrameRect(dc, rect, GetSchemeColor(86));
}

COLORREF COrquilVisualStyle::GetAutoHideButtonTextColor() const
{
    return GetSchemeColor(83);
}

// Draws edge lines only along the two long sides, leaving the ends of the bar open.
void COrquilVisualStyle::OnScrollBarFillBackground(CDC* dc, RECT rect, BOOL horizontal)
{
    FillSolidRect(dc, rect, GetSchemeColor(291));
    const COLORREF edge = GetSchemeColor(292);
    if (horizontal) {
        StyleLine(dc, rect.left, rect.top, rect.right - 1, rect.top, edge);
        StyleLine(dc, rect.left, rect.bottom - 1, rect.right - 1, rect.bottom - 1, edge);
    } else {
        StyleLine(dc, rect.left, rect.top, rect.left, rect.bottom - 1, edge);
        StyleLine(dc, rect.right - 1, rect.top, rect.right - 1, rect.bottom - 1, edge);
    }
}

// The whole button is first filled with the edge colour and the inner area is painted over it,
// which leaves a one-pixel line on both long sides and on the side facing the trough. first means
// the button at the left or top end.
void COrquilVisualStyle::OnScrollBarDrawButton(CDC* dc, RECT rect, BOOL horizontal, BOOL hot, BOOL pressed,
                                               BOOL first)
{
    FillSolidRect(dc, rect, GetSchemeColor(292));
    RECT inner = rect;
    if (horizontal) {
        inner.top += 1;
        inner.bottom -= 1;
        if (first)
            inner.right -= 1;
        else
            inner.left += 1;
    } else {
        inner.left += 1;
        inner.right -= 1;
        if (first)
            inner.bottom -= 1;
        else
            inner.top += 1;
    }
    // Pressed takes precedence over hot. At rest the inner colour equals the edge colour, so the
    // outline shows only while the button is hot or pressed.
    FillSolidRect(dc, inner, GetSchemeColor(pressed ? 294 : (hot ? 293 : 292)));

    // A chevron of three one-pixel segments, its point towards the bar's end.
    const COLORREF arrow = GetSchemeColor(295);
    const int cx = (rect.left + rect.right) / 2;
    const int cy = (rect.top + rect.bottom) / 2;
    // The segments are 1, 3 and 5 pixels long. For the first button of a horizontal bar with its
    // centre at (8, 8) they are x = 7 with y = 8, x = 8 with y from 7 to 9, and x = 9 with y from
    // 6 to 10, so the point is on the left. The other button counts x downwards instead.
    for (int i = 0; i < 3; ++i) {
        if (horizontal) {
            const int x = first ? cx - 1 + i : cx + 1 - i;
            StyleLine(dc, x, cy - i, x, cy + i, arrow);
        } else {
            const int y = first ? cy - 1 + i : cy + 1 - i;
            StyleLine(dc, cx - i, y, cx + i, y, arrow);
        }
    }
}

void COrquilVisualStyle::OnScrollBarDrawThumb(CDC* dc, RECT rect, BOOL horizontal, BOOL hot, BOOL pressed)
{
    FillSolidRect(dc, rect, GetSchemeColor(pressed ? 290 : (hot ? 289 : 288)));
    // The thumb's long sides use the same edge colour as the trough, so the bar's outline runs
    // through it unbroken.
    const COLORREF edge = GetSchemeColor(292);
    if (horizontal) {
        StyleLine(dc, rect.left, rect.top, rect.right - 1, rect.top, edge);
        StyleLine(dc, rect.left, rect.bottom - 1, rect.right - 1, rect.bottom - 1, edge);
    } else {
        StyleLine(dc, rect.left, rect.top, rect.left, rect.bottom - 1, edge);
        StyleLine(dc, rect.right - 1, rect.top, rect.right - 1, rect.bottom - 1, edge);
    }
}

void COrquilVisualStyle::DrawSchemeComboButton(CDC* dc, RECT rect, BOOL highlighted)
{
    if (LowColorScreen()) {
        FillSolidRect(dc, rect, GetSysColor(COLOR_BTNFACE));
        DrawFrameRect(dc, rect, GetSysColor(COLOR_BTNSHADOW));
    } else if (highlighted) {
        // The checked style makes OnFillButtonInterior fill the full rect instead of leaving a
        // one-pixel rim. As the state is ButtonHighlighted and not ButtonPushed, the colours are
        // not darkened.
        OnFillButtonInterior(dc, rect, ButtonHighlighted, ToolButtonInfo{TBBS_CHECKED});
        DrawFrameRect(dc, rect, GetSchemeColor(86));
    } else {
        FillKitGradient(dc, rect, GetSchemeColor(177), GetSchemeColor(178), true);
        DrawFrameRect(dc, rect, GetSchemeColor(0));
    }
    const int cx = (rect.left + rect.right) / 2;
    const int cy = (rect.top + rect.bottom) / 2 - 1;
    // The rows get shorter downwards: with cx = 10 they cover columns 8 to 12, 9 to 11 and 10,
    // forming an arrow that points down.
    for (int i = 0; i < 3; ++i)
        StyleLine(dc, cx - 2 + i, cy + i, cx + 2 - i, cy + i, m_barText);
}

// --- QStyle ------------------------------------------------------------------------------------------------

QPalette COrquilVisualStyle::standardPalette() const
{
    // Install sets the style before the first colour refresh, and Qt may ask for the palette at
    // that point. For that reason the colours below come from GetSchemeColor and not from the
    // cached members, and the base palette is used while the scheme tables are not built.
    if (!AreSchemeTablesBuilt() || LowColorScreen())
        return baseStyle()->standardPalette();
    QPalette palette;
    const QColor face = StyleColor(GetSchemeColor(2));
    const QColor text = StyleColor(GetSchemeColor(143));
    const QColor disabled = StyleColor(GetSchemeColor(144));
    palette.setColor(QPalette::Window, face);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Button, face);
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::Base, StyleColor(GetSchemeColor(164)));
    palette.setColor(QPalette::AlternateBase, face);
    palette.setColor(QPalette::Text, StyleColor(GetSchemeColor(1)));
    palette.setColor(QPalette::Highlight, StyleColor(GetSchemeColor(140)));
    palette.setColor(QPalette::HighlightedText, QColor(255, 255, 255));
    palette.setColor(QPalette::ToolTipBase, StyleColor(GetSchemeColor(138)));
    palette.setColor(QPalette::ToolTipText, StyleColor(GetSchemeColor(1)));
    palette.setColor(QPalette::Light, face.lighter(150));
    palette.setColor(QPalette::Midlight, face.lighter(125));
    palette.setColor(QPalette::Mid, face.darker(125));
    palette.setColor(QPalette::Dark, face.darker(150));
    palette.setColor(QPalette::Shadow, QColor(0, 0, 0));
    // Must stay after the calls above: setColor without a colour group writes all groups and would
    // overwrite the disabled colours.
    for (auto role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
        palette.setColor(QPalette::Disabled, role, disabled);
    return palette;
}

// Replaces the palette passed in completely; nothing of its previous contents is kept.
void COrquilVisualStyle::polish(QPalette& palette)
{
    palette = standardPalette();
}

int COrquilVisualStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const
{
    // A panel width of 1 leaves exactly the pixel in which the menu frame is drawn. With the other
    // two metrics at 0, menu items have no extra side margin and menu bars no border.
    if (!LowColorScreen()) {
        switch (metric) {
        case PM_MenuPanelWidth:
            return 1;
        case PM_MenuHMargin:
        case PM_MenuBarPanelWidth:
            return 0;
        default:
            break;
        }
    }
    return QProxyStyle::pixelMetric(metric, option, widget);
}

QSize COrquilVisualStyle::sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                                           const QWidget* widget) const
{
    // The base size serves as a lower limit, so an item never becomes smaller than Fusion would
    // make it.
    QSize result = QProxyStyle::sizeFromContents(type, option, size, widget);
    if (type != CT_MenuItem || LowColorScreen())
        return result;
    const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
    if (!item)
        return result;
    if (item->menuItemType == QStyleOptionMenuItem::Separator)
        return QSize(result.width(), 7);
    QString text = item->text;
    QString shortcut;
    // Qt passes the shortcut in the item's text, separated by a tab. DrawMenuItem splits it in the
    // same way, and the two must stay alike or the measured width will not fit what is drawn.
    if (const int tab = text.indexOf(QLatin1Char('\t')); tab >= 0) {
        shortcut = text.mid(tab + 1);
        text = text.left(tab);
    }
    const QFontMetrics metrics(item->font);
    // For a 60-pixel text and a 40-pixel shortcut this gives 21 + 6 + 60 + (24 + 40) + 24 = 175,
    // and without the shortcut 111. The last 24 cover the 20 pixels that DrawMenuItem keeps free
    // on the right.
    const int width = MenuImageMarginWidth(kMenuImageWidth, false) + kMenuTextGap +
                      metrics.horizontalAdvance(text) + (shortcut.isEmpty() ? 0 : 24 + metrics.horizontalAdvance(shortcut)) +
                      24;
    return QSize(std::max(result.width(), width), std::max(result.height(), 22));
}

void COrquilVisualStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                       const QWidget* widget) const
{
    if (LowColorScreen()) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    // QStyle's drawing functions are const while the On... painting methods are not. The ones
    // called through this pointer only read the members.
    auto* self = const_cast<COrquilVisualStyle*>(this);
    CDC dc(painter);
    switch (element) {
    case PE_PanelMenu: {
        BarBackgroundInfo info;
        info.kind = BarBackgroundInfo::PopupMenu;
        const RECT r = StyleRect(option->rect);
        self->OnFillBarBackground(&dc, widget, info, r, r);
        return;
    }
    case PE_FrameMenu:
        DrawFrameRect(&dc, StyleRect(option->rect), m_menuBorder);
        return;
    // Draws nothing, because the menu bar's background is painted by CE_MenuBarEmptyArea and by
    // each item.
    case PE_PanelMenuBar:
        return;
    case PE_PanelStatusBar: {
        BarBackgroundInfo info;
        info.kind = BarBackgroundInfo::StatusBar;
        const RECT r = StyleRect(option->rect);
        self->OnFillBarBackground(&dc, widget, info, r, r);
        return;
    }
    // Leaving this out removes the frames around the items of a status bar.
    case PE_FrameStatusBarItem:
        return;
    case PE_PanelToolBar:
        DrawToolBarBackground(option, painter, widget);
        return;
    case PE_PanelButtonTool:
        DrawToolButtonPanel(option, painter, widget);
        return;
    case PE_IndicatorToolBarSeparator: {
        // In a horizontal bar the separator is a vertical line through the middle, and the other way round.
        const QRect r = option->rect;
        const bool inHorizontalBar = option->state & State_Horizontal;
        // OnDrawSeparator uses the left or top edge of its rect, so that edge is moved to the
        // middle. A separator 8 wide and 24 high becomes a vertical line at x = 4 from y = 2 to y
        // = 21.
        const QRect line = inHorizontalBar ? r.adjusted(r.width() / 2, 2, 0, -2) : r.adjusted(2, r.height() / 2, -2, 0);
        self->OnDrawSeparator(&dc, StyleRect(line), inHorizontalBar ? FALSE : TRUE);
        return;
    }
    default:
        break;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

void COrquilVisualStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                                     const QWidget* widget) const
{
    if (LowColorScreen()) {
        QProxyStyle::drawControl(element, option, painter, widget);
        return;
    }
    auto* self = const_cast<COrquilVisualStyle*>(this);
    switch (element) {
    case CE_MenuItem:
        DrawMenuItem(option, painter, widget);
        return;
    case CE_MenuEmptyArea: {
        CDC dc(painter);
        BarBackgroundInfo info;
        info.kind = BarBackgroundInfo::PopupMenu;
        // The whole menu is filled, not just the empty part, so that the shaded strip has the same
        // extent as elsewhere. This also covers the border, which is why the frame is drawn again
        // afterwards.
        const RECT r = StyleRect(widget ? widget->rect() : option->rect);
        self->OnFillBarBackground(&dc, widget, info, r, r);
        DrawFrameRect(&dc, r, m_menuBorder);
        return;
    }
    case CE_MenuBarItem:
        DrawMenuBarItem(option, painter, widget);
        return;
    case CE_MenuBarEmptyArea: {
        CDC dc(painter);
        BarBackgroundInfo info;
        info.kind = BarBackgroundInfo::MenuBar;
        info.dockedTopOrBottom = true;
        // Uses the whole widget so that the gradient matches the slices painted behind the items
        // by DrawMenuBarItem.
        const RECT r = StyleRect(widget ? widget->rect() : option->rect);
        self->OnFillBarBackground(&dc, widget, info, r, r);
        return;
    }
    case CE_ToolBar:
        DrawToolBarBackground(option, painter, widget);
        return;
    case CE_DockWidgetTitle:
        DrawDockTitle(option, painter, widget);
        return;
    case CE_ToolButtonLabel: {
        if (const auto* button = qstyleoption_cast<const QStyleOptionToolButton*>(option)) {
            // The option is const and belongs to the caller, so the text colours are changed in a
            // copy and the base style draws the label from that.
            QStyleOptionToolButton copy(*button);
            copy.palette.setColor(QPalette::Active, QPalette::ButtonText, StyleColor(m_barText));
            copy.palette.setColor(QPalette::Inactive, QPalette::ButtonText, StyleColor(m_barText));
            copy.palette.setColor(QPalette::Disabled, QPalette::ButtonText, StyleColor(m_barDisabledText));
            QProxyStyle::drawControl(element, &copy, painter, widget);
            return;
        }
        break;
    }
    case CE_ProgressBarContents: {
        const auto* bar = qstyleoption_cast<const QStyleOptionProgressBar*>(option);
        // Without a real range, as in a busy indicator, the base style takes over; this also keeps
        // the division below from dividing by zero.
        if (!bar || bar->maximum <= bar->minimum)
            break;
        const bool vertical = !(bar->state & State_Horizontal);
        // The clamp covers progress values outside the range, such as one below the minimum before
        // the bar has started. With a range of 0 to 200, a progress of 50 gives 0.25, which fills
        // 75 of 300 pixels.
        const double fraction = std::clamp(double(bar->progress - bar->minimum) / (bar->maximum - bar->minimum), 0.0,
                                           1.0);
        QRect filled = bar->rect;
        // Vertical bars grow upwards from the bottom edge. The + 1 is there because bottom() is
        // the last row inside; at a fraction of 0 the rectangle becomes empty and nothing is
        // painted.
        if (vertical)
            filled.setTop(filled.bottom() + 1 - qRound(filled.height() * fraction));
        else if (bar->invertedAppearance)
            filled.setLeft(filled.right() + 1 - qRound(filled.width() * fraction));
        else
            filled.setWidth(qRound(filled.width() * fraction));
        if (!filled.isEmpty()) {
            CDC dc(painter);
            self->OnFillProgressIndicator(&dc, StyleRect(filled), StyleColorRef(bar->palette.color(QPalette::Highlight)));
        }
        return;
    }
    default:
        break;
    }
    QProxyStyle::drawControl(element, option, painter, widget);
}

void COrquilVisualStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                            QPainter* painter, const QWidget* widget) const
{
    // Scroll bars are the only complex control painted here; all others, and scroll bars on
    // low-colour screens, go to the base style.
    if (control == CC_ScrollBar && !LowColorScreen()) {
        DrawScrollBar(option, painter, widget);
        return;
    }
    QProxyStyle::drawComplexControl(control, option, painter, widget);
}

void COrquilVisualStyle::DrawToolBarBackground(const QStyleOption* option, QPainter* painter,
                                               const QWidget* widget) const
{
    CDC dc(painter);
    BarBackgroundInfo info;
    info.kind = BarBackgroundInfo::ToolBar;
    // The docking side comes from the tool bar option if there is one, and otherwise from the main
    // window that is the bar's parent. If neither is available, info keeps its initial value.
    if (const auto* bar = qstyleoption_cast<const QStyleOptionToolBar*>(option))
        info.dockedTopOrBottom = bar->toolBarArea == Qt::TopToolBarArea || bar->toolBarArea == Qt::BottomToolBarArea;
    else if (const auto* toolBar = qobject_cast<const QToolBar*>(widget); toolBar && toolBar->parentWidget()) {
        if (const auto* window = qobject_cast<const QMainWindow*>(toolBar->parentWidget())) {
            const Qt::ToolBarArea area = window->toolBarArea(const_cast<QToolBar*>(toolBar));
            info.dockedTopOrBottom = area == Qt::TopToolBarArea || area == Qt::BottomToolBarArea;
        }
    }
    const RECT r = StyleRect(option->rect);
    const_cast<COrquilVisualStyle*>(this)->OnFillBarBackground(&dc, widget, info, r, r);
}

void COrquilVisualStyle::DrawToolButtonPanel(const QStyleOption* option, QPainter* painter, const QWidget*) const
{
    const bool enabled = option->state & State_Enabled;
    int state = ButtonRegular;
    ToolButtonInfo button;
    if (option->state & State_On)
        button.style |= TBBS_CHECKED;
    // A disabled button reacts to neither press nor mouse, but if it is checked it still reaches
    // the last branch and looks pushed.
    if (enabled && (option->state & State_Sunken)) {
        state = ButtonPushed;
        button.style |= TBBS_PRESSED;
    } else if (enabled && (option->state & State_MouseOver)) {
        state = ButtonHighlighted;
    } else if (option->state & State_On) {
        state = ButtonPushed;
    }
    CDC dc(painter);
    auto* self = const_cast<COrquilVisualStyle*>(this);
    const RECT r = StyleRect(option->rect);
    // Interior first, then border, since the fill of a checked button reaches into the border's
    // pixels.
    self->OnFillButtonInterior(&dc, r, state, button);
    self->OnDrawButtonBorder(&dc, r, state, button);
}

void COrquilVisualStyle::DrawMenuBarItem(const QStyleOption* option, QPainter* painter, const QWidget* widget) const
{
    const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
    if (!item) {
        QProxyStyle::drawControl(CE_MenuBarItem, option, painter, widget);
        return;
    }
    auto* self = const_cast<COrquilVisualStyle*>(this);
    CDC dc(painter);
    BarBackgroundInfo info;
    info.kind = BarBackgroundInfo::MenuBar;
    info.dockedTopOrBottom = true;
    // The bar's gradient runs over the whole bar, so each item shows its own slice of it.
    painter->save();
    painter->setClipRect(item->rect, Qt::IntersectClip);
    // If the option has no menu rectangle the item's own is used, and the gradient then spans just
    // that item.
    const RECT bar = StyleRect(item->menuRect.isValid() ? item->menuRect : item->rect);
    self->OnFillBarBackground(&dc, widget, info, bar, StyleRect(item->rect));
    painter->restore();

    const bool enabled = item->state & State_Enabled;
    const bool open = item->state & State_Sunken;
    const bool hot = enabled && (item->state & State_Selected);
    if (open || hot) {
        ToolButtonInfo button;
        button.menuButtonWithOpenPopup = open;
        const RECT r = StyleRect(item->rect);
        // The interior has to be painted before customizing is set below, because
        // OnFillButtonInterior returns at once for such a button and the highlight would be
        // missing.
        self->OnFillButtonInterior(&dc, r, ButtonHighlighted, button);
        button.customizing = true; // no shadow under a menu bar item
        self->OnDrawButtonBorder(&dc, r, ButtonHighlighted, button);
    }
    const COLORREF text = enabled ? m_barText : m_barDisabledText;
    painter->save();
    painter->setPen(StyleColor(text));
    painter->setFont(item->font);
    painter->drawText(item->rect, Qt::AlignCenter | Qt::TextShowMnemonic | Qt::TextSingleLine, item->text);
    painter->restore();
}

void COrquilVisualStyle::DrawMenuItem(const QStyleOption* option, QPainter* painter, const QWidget* widget) const
{
    const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
    if (!item) {
        QProxyStyle::drawControl(CE_MenuItem, option, painter, widget);
        return;
    }
    CDC dc(painter);
    const QRect r = item->rect;
    const int margin = MenuImageMarginWidth(kMenuImageWidth, false);
    if (item->menuItemType == QStyleOptionMenuItem::Separator) {
        const int y = r.top() + r.height() / 2;
        // The line starts at the text column, 27 pixels in, and leaves the image strip clear.
        // r.right() is already the last pixel inside, so no 1 is subtracted.
        StyleLine(&dc, r.left() + margin + kMenuTextGap, y, r.right(), y, m_separator);
        return;
    }
    const bool enabled = item->state & State_Enabled;
    const bool selected = item->state & State_Selected;
    if (selected) {
        FillSolidRect(&dc, StyleRect(r), m_menuHighlight);
        DrawFrameRect(&dc, StyleRect(r), m_menuHighlightFrame);
    }
    const QColor textColor = StyleColor(enabled ? m_menuItemText : m_barDisabledText);
    // One pixel narrower than the margin, giving a 20-pixel area in which icons and check marks
    // are centred.
    const QRect imageArea(r.left(), r.top(), margin - 1, r.height());
    if (!item->icon.isNull()) {
        const QPixmap pixmap = item->icon.pixmap(QSize(kMenuImageWidth, kMenuImageWidth),
                                                 enabled ? QIcon::Normal : QIcon::Disabled,
                                                 item->checked ? QIcon::On : QIcon::Off);
        const QRect target = QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, QSize(16, 16), imageArea);
        // An item with an icon has no room for a check mark, so its checked state is shown by a
        // frame two pixels larger than the icon on each side, 20 by 20 in all.
        if (item->checked && item->checkType != QStyleOptionMenuItem::NotCheckable)
            DrawFrameRect(&dc, StyleRect(target.adjusted(-2, -2, 2, 2)), m_menuHighlightFrame);
        painter->drawPixmap(target, pixmap);
    } else if (item->checkType != QStyleOptionMenuItem::NotCheckable && item->checked) {
        // Works on a copy with its own rectangle, text colour and state, so the base style draws
        // the mark as checked without the item's selected state. Exclusive items get a radio mark,
        // the others a tick.
        QStyleOption check(*item);
        check.rect = QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, QSize(12, 12), imageArea);
        check.palette.setColor(QPalette::Text, textColor);
        check.palette.setColor(QPalette::WindowText, textColor);
        check.state = State_On | (enabled ? State_Enabled : State_None);
        QProxyStyle::drawPrimitive(item->checkType == QStyleOptionMenuItem::Exclusive ? PE_IndicatorRadioButton
                                                                                     : PE_IndicatorItemViewItemCheck,
                                   &check, painter, widget);
    }

    QString text = item->text;
    QString shortcut;
    if (const int tab = text.indexOf(QLatin1Char('\t')); tab >= 0) {
        shortcut = text.mid(tab + 1);
        text = text.left(tab);
    }
    painter->save();
    painter->setPen(textColor);
    painter->setFont(item->font);
    // The text and the shortcut share this rectangle, one aligned left and the other right. The 20
    // pixels taken off on the right make room for the submenu arrow: in an item 200 wide the text
    // ends at column 179 and the arrow covers 185 to 192.
    const QRect textRect = r.adjusted(margin + kMenuTextGap, 0, -20, 0);
    painter->drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextShowMnemonic | Qt::TextSingleLine, text);
    if (!shortcut.isEmpty())
        painter->drawText(textRect, Qt::AlignVCenter | Qt::AlignRight | Qt::TextSingleLine, shortcut);
    painter->restore();
    if (item->menuItemType == QStyleOptionMenuItem::SubMenu) {
        QStyleOption arrow(*item);
        arrow.rect = QRect(r.right() - 14, r.top() + (r.height() - 8) / 2, 8, 8);
        arrow.palette.setColor(QPalette::ButtonText, textColor);
        arrow.palette.setColor(QPalette::WindowText, textColor);
        QProxyStyle::drawPrimitive(PE_IndicatorArrowRight, &arrow, painter, widget);
    }
}

void COrquilVisualStyle::DrawDockTitle(const QStyleOption* option, QPainter* painter, const QWidget* widget) const
{
    const auto* title = qstyleoption_cast<const QStyleOptionDockWidget*>(option);
    if (!title) {
        QProxyStyle::drawControl(CE_DockWidgetTitle, option, painter, widget);
        return;
    }
    auto* self = const_cast<COrquilVisualStyle*>(this);
    CDC dc(painter);
    const auto* dock = qobject_cast<const QDockWidget*>(widget);
    // Without a dock widget the title is drawn as a docked one.
    const bool floating = dock && dock->isFloating();
    const bool active = WidgetHasFocusInside(widget);
    const RECT r = StyleRect(title->rect);
    // The fill also returns the matching text colour, so it has to come before the title is drawn.
    const COLORREF text = floating ? self->OnFillMiniFrameCaption(&dc, r, active) : self->OnDrawPaneCaption(&dc, r, active);
    // centredCaption is a dynamic property of the widget; if it is not set, toBool() gives false
    // and the title stays on the left.
    const bool centred = widget && widget->property("centredCaption").toBool();
    painter->save();
    painter->setPen(StyleColor(text));
    const QRect textRect = title->rect.adjusted(4, 0, -4, 0);
    const Qt::Alignment align = (centred ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter;
    painter->drawText(textRect, align | Qt::TextSingleLine,
                      painter->fontMetrics().elidedText(title->title, Qt::ElideRight, textRect.width()));
    painter->restore();
}

void COrquilVisualStyle::DrawScrollBar(const QStyleOptionComplex* option, QPainter* painter,
                                       const QWidget* widget) const
{
    const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
    if (!bar) {
        QProxyStyle::drawComplexControl(CC_ScrollBar, option, painter, widget);
        return;
    }
    auto* self = const_cast<COrquilVisualStyle*>(this);
    CDC dc(painter);
    const BOOL horizontal = bar->orientation == Qt::Horizontal ? TRUE : FALSE;
    // The trough covers the whole bar, so it goes first and the buttons and thumb are painted over
    // it.
    self->OnScrollBarFillBackground(&dc, StyleRect(bar->rect), horizontal);

    const bool mouseOver = bar->state & State_MouseOver;
    const bool sunken = bar->state & State_Sunken;
    // Sets hot and pressed for one part of the bar. Only the part listed in activeSubControls can
    // have either, and pressed excludes hot, so at most one of them is TRUE.
    auto partState = [&](SubControl part, BOOL& hot, BOOL& pressed) {
        const bool active = bar->activeSubControls & part;
        pressed = active && sunken;
        hot = active && mouseOver && !pressed;
    };
    BOOL hot = FALSE;
    BOOL pressed = FALSE;
    // The geometry is asked through proxy(), so a style wrapped around this one can change it.
    // Otherwise it comes from the Fusion base, as this class paints the parts without placing
    // them.
    const QRect sub = proxy()->subControlRect(CC_ScrollBar, bar, SC_ScrollBarSubLine, widget);
    const QRect add = proxy()->subControlRect(CC_ScrollBar, bar, SC_ScrollBarAddLine, widget);
    const QRect slider = proxy()->subControlRect(CC_ScrollBar, bar, SC_ScrollBarSlider, widget);
    if (sub.isValid()) {
        partState(SC_ScrollBarSubLine, hot, pressed);
        self->OnScrollBarDrawButton(&dc, StyleRect(sub), horizontal, hot, pressed, TRUE);
    }
    if (add.isValid()) {
        partState(SC_ScrollBarAddLine, hot, pressed);
        self->OnScrollBarDrawButton(&dc, StyleRect(add), horizontal, hot, pressed, FALSE);
    }
    // With maximum equal to minimum there is nothing to scroll, and the trough stays without a
    // thumb.
    if (slider.isValid() && bar->maximum > bar->minimum) {
        partState(SC_ScrollBarSlider, hot, pressed);
        self->OnScrollBarDrawThumb(&dc, StyleRect(slider), horizontal, hot, pressed);
    }
}
