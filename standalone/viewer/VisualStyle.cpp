/*
 * Gives the viewer its dark look: a constant table holds the colours, one shared object holds the
 * interface font, and a proxy style over Fusion paints menus from both. Drawing code asks
 * GetVisualStyle for numbered colours and the font, so the first caller causes the object to be
 * made. When Qt lays out a menu, sizeFromContents reserves the room that drawControl later fills,
 * so the pixel constants of the two must change together. The gradient and mask functions take
 * their colours as arguments, and the window icon is painted in colours of its own.
 */
#include "standalone/viewer/VisualStyle.h"

#include "platform/gdi/FontFamilies.h"
#include "platform/lang/LanguageBundle.h"

#include <QApplication>
#include <QBitmap>
#include <QFontDatabase>
#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>
#include <QStyleFactory>
#include <QStyleOptionMenuItem>

#include <cstdlib>
#include <memory>

namespace orquil::standalone {
namespace {

// The palette, colours 1 to 31.
constexpr std::array<std::array<int, 3>, 31> kPalette{{
    {28, 28, 28},    {45, 45, 45},    {45, 45, 45},    {100, 143, 180}, {100, 143, 180}, {54, 54, 54},
    {255, 255, 255}, {100, 143, 180}, {33, 33, 33},    {66, 66, 66},    {69, 69, 69},    {100, 143, 180},
    {100, 143, 180}, {45, 45, 45},    {54, 54, 54},    {208, 208, 208}, {255, 255, 255}, {122, 122, 122},
    {54, 54, 54},    {37, 37, 37},    {100, 143, 180}, {100, 143, 180}, {54, 54, 54},    {255, 255, 255},
    {122, 122, 122}, {255, 255, 255}, {46, 46, 46},    {255, 255, 255}, {208, 208, 208}, {255, 255, 255},
    {128, 128, 128},
}};

std::unique_ptr<CVisualStyle> g_style;
// Decides alone whether GetVisualStyle builds the object, so it has to change together with
// g_style.
bool g_tried = false;

} // namespace

// Examples: -15 gives -14, 13 gives 12, and 12 gives 11. Small heights are raised, not kept: 9
// also gives 11, and so does 0.
int CVisualStyle::FontHeightFromMenuFont(int height)
{
    const int h = std::abs(height);
    const int made = h > 12 ? h - 1 : 11;
    return height < 0 ? -made : made;
}

// Works on a copy of the menu font, so weight, slant and other attributes carry over; only size,
// family and smoothing are touched.
QFont CVisualStyle::InterfaceFontFrom(const QFont& menu, QLocale::Script script, const QStringList& installedFamilies)
{
    QFont font = menu;
    // Qt reports a pixel size of -1 for a font that was set in points. Such a size is converted at
    // 96 dots per inch: 9 points make 12 pixels, which the height rule then turns into 11.
    const int pixels = menu.pixelSize() > 0 ? menu.pixelSize() : static_cast<int>(menu.pointSizeF() * 96 / 72 + 0.5);
    font.setPixelSize(std::abs(FontHeightFromMenuFont(pixels)));
    // The desktop's language stands for the menu font's character set; "C" has no script.
    if (script != QLocale::LatinScript && script != QLocale::AnyScript)
        return font;
    // A family that is not installed would be swapped for the system's default, not the menu
    // font: without any of them the menu font stays.
    for (const char* preferred : {"Segoe UI", "Tahoma", "MS Sans Serif"}) {
        // The list is in order of preference and the first hit ends the search. Case is ignored
        // here, but the font gets the spelling of the list, which the smoothing test below relies
        // on.
        if (installedFamilies.contains(QString::fromLatin1(preferred), Qt::CaseInsensitive)) {
            font.setFamily(QString::fromLatin1(preferred));
            if (font.family() == QLatin1String("Segoe UI"))
                font.setStyleStrategy(QFont::PreferAntialias);
            break;
        }
    }
    return font;
}

// Needs a running QApplication, because the font database is read here. The font is worked out
// once, so a change on the desktop shows only after ReleaseVisualStyle and a new GetVisualStyle.
CVisualStyle::CVisualStyle()
    : m_font(InterfaceFontFrom(QFontDatabase::systemFont(QFontDatabase::GeneralFont), QLocale::system().script(),
                               orquil::gdi::InstalledFontFamilies()))
{
}

QColor CVisualStyle::Colour(int number) const
{
    if (number < 1 || number > 31)
        return QColor(0, 0, 0);
    // Numbers start at 1 and the table at 0: colour 14 is kPalette[13], which is 45, 45, 45.
    const auto& c = kPalette[static_cast<std::size_t>(number - 1)];
    return QColor(c[0], c[1], c[2]);
}

COLORREF CVisualStyle::ColourRef(int number) const
{
    const QColor c = Colour(number);
    // A COLORREF keeps red in the lowest byte and blue in the third, the reverse of the usual RGB
    // order. Colour 4 (100, 143, 180) becomes 0x00B48F64.
    return static_cast<COLORREF>(c.red() | (c.green() << 8) | (c.blue() << 16));
}

// The object stays owned by this module: callers must not delete it, nor keep the pointer past
// ReleaseVisualStyle.
CVisualStyle* GetVisualStyle()
{
    if (!g_tried) {
        g_tried = true;
        g_style = std::make_unique<CVisualStyle>();
    }
    return g_style.get();
}

void ReleaseVisualStyle()
{
    g_style.reset();
    // Without this the next GetVisualStyle would skip the making and return null.
    g_tried = false;
}

void GradientRect(QPainter& painter, const QRect& rect, const QColor& first, const QColor& second, bool horizontal)
{
    QLinearGradient gradient(rect.topLeft(), horizontal ? rect.topRight() : rect.bottomLeft());
    gradient.setColorAt(0.0, first);
    gradient.setColorAt(1.0, second);
    painter.fillRect(rect, gradient);
}

// Loads the bitmap at each call and draws it unscaled, so one larger than the rectangle sticks
// out. A bitmap that cannot be loaded draws nothing.
void DrawMaskBitmap(QPainter& painter, UINT bitmapId, const QColor& colour, const QRect& rect, int alignment)
{
    const QPixmap source(orquil::lang::BundleFilePath(QStringLiteral("bitmaps/%1.bmp").arg(bitmapId)));
    if (source.isNull())
        return;
    const QBitmap mask = QBitmap::fromImage(source.toImage().convertToFormat(QImage::Format_Mono), Qt::ThresholdDither);
    // QRect::right() is the last pixel inside, hence the 1 added: with left 10, width 24 and a 16
    // pixel bitmap, right() is 33 and x becomes 18. Any alignment other than 0 and 2 centres.
    const int x = alignment == 0 ? rect.left()
                  : alignment == 2 ? rect.right() + 1 - source.width()
                                   : rect.left() + (rect.width() - source.width()) / 2;
    const int y = rect.top() + (rect.height() - source.height()) / 2;
    QPixmap glyph(source.size());
    glyph.fill(colour);
    // Black pixels of the bitmap (set bits of the mask) take the colour.
    glyph.setMask(mask);
    painter.drawPixmap(x, y, glyph);
}

// The proxy owns the Fusion style passed to it; whatever the overrides below do not handle is
// drawn and measured by Fusion.
ViewerMenuStyle::ViewerMenuStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

int ViewerMenuStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const
{
    // One pixel of panel width leaves room for the outline that drawPrimitive puts on the panel's
    // edge.
    if (metric == PM_MenuPanelWidth || metric == PM_MenuHMargin || metric == PM_MenuVMargin)
        return 1;
    return QProxyStyle::pixelMetric(metric, option, widget);
}

// The size Qt proposes is ignored for menu items. With a 100 pixel label, a 40 pixel shortcut and
// a font 15 high, the result is 196 by 23; drawControl takes off 44 and 8, leaving 152 by 15 for
// the text, so label and shortcut stay 12 pixels apart.
QSize ViewerMenuStyle::sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                                        const QWidget* widget) const
{
    const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
    if (type != CT_MenuItem || !item)
        return QProxyStyle::sizeFromContents(type, option, size, widget);
    // Nine pixels put the line that drawControl draws at offset 4, with four pixels free on either
    // side.
    if (item->menuItemType == QStyleOptionMenuItem::Separator)
        return QSize(10, 9);
    const QFontMetrics metrics(GetVisualStyle()->Font());
    const QString text = item->text;
    // Qt passes label and shortcut in one text, parted by a tab.
    const int tab = text.indexOf(QLatin1Char('\t'));
    int width = 0;
    int height = 0;
    if (tab >= 0) {
        width = metrics.horizontalAdvance(text.mid(tab + 1));
        height = metrics.height();
    }
    const QString label = tab >= 0 ? text.left(tab) : text;
    // Ampersands mark the mnemonic letter and are not drawn, so they must not add width.
    width += metrics.horizontalAdvance(QString(label).remove(QLatin1Char('&'))) + 44;
    height = std::max(height, metrics.height()) + 8;
    return QSize(width + 12, height);
}

void ViewerMenuStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                    const QWidget* widget) const
{
    if (element == PE_FrameMenu || element == PE_PanelMenu) {
        const CVisualStyle* style = GetVisualStyle();
        painter->fillRect(option->rect, style->Colour(14));
        painter->setPen(style->Colour(15));
        // An outline drawn with a one pixel pen reaches one pixel beyond the rectangle's width and
        // height; the adjustment keeps it inside the panel.
        painter->drawRect(option->rect.adjusted(0, 0, -1, -1));
        return;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

void ViewerMenuStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                                  const QWidget* widget) const
{
    const CVisualStyle* style = GetVisualStyle();
    if (element == CE_MenuBarEmptyArea) {
        GradientRect(*painter, option->rect, style->Colour(3), style->Colour(2), false);
        return;
    }
    if (element == CE_MenuBarItem) {
        const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
        // The same colours as the empty area, so an item that is not selected blends into the bar.
        GradientRect(*painter, option->rect, style->Colour(3), style->Colour(2), false);
        const bool hot = (option->state & State_Selected) != 0;
        if (hot) {
            GradientRect(*painter, option->rect.adjusted(1, 1, -1, -1), style->Colour(5), style->Colour(4), false);
            painter->setPen(style->Colour(6));
            painter->drawRect(option->rect.adjusted(1, 1, -2, -2));
        }
        if (item) {
            painter->setPen(style->Colour(7));
            painter->setFont(style->Font());
            painter->drawText(option->rect, Qt::AlignCenter | Qt::TextShowMnemonic, item->text);
        }
        return;
    }
    const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
    if (element != CE_MenuItem || !item) {
        QProxyStyle::drawControl(element, option, painter, widget);
        return;
    }
    const QRect r = option->rect;
    // Every way out from here on needs a matching restore, the separator's early return included.
    painter->save();
    painter->fillRect(r, style->Colour(14));
    GradientRect(*painter, QRect(r.left(), r.top(), 24, r.height()), style->Colour(10), style->Colour(9), true);
    // The row has a 24 pixel column for the tick, then 8 pixels of space before the text. The 12
    // pixels left over at the right keep the text away from the edge, where the submenu arrow
    // goes.
    const QRect text(r.left() + 32, r.top() + 4, r.width() - 44, r.height() - 8);
    const bool enabled = (option->state & State_Enabled) != 0;
    // A disabled item under the pointer gets no highlight.
    const bool highlighted = enabled && (option->state & State_Selected) != 0;
    if (highlighted) {
        // Painted over the tick column but before the tick, which therefore stays visible on a
        // highlighted row.
        painter->fillRect(r.adjusted(0, 0, -1, -1), style->Colour(13));
        painter->setPen(style->Colour(12));
        painter->drawRect(r.adjusted(0, 0, -1, -1));
    }
    if (item->menuItemType == QStyleOptionMenuItem::Separator) {
        painter->setPen(style->Colour(11));
        const int middle = r.top() + r.height() / 2;
        painter->drawLine(text.left(), middle, r.right(), middle);
        painter->restore();
        return;
    }
    const QColor colour = !enabled ? style->Colour(18) : highlighted ? style->Colour(17) : style->Colour(16);
    // Exclusive and non-exclusive items get the same box and tick.
    if (item->checkType != QStyleOptionMenuItem::NotCheckable && item->checked) {
        const QRect box = QRect(r.left(), r.top(), 24, r.height()).adjusted(2, 2, -2, -2);
        GradientRect(*painter, box, style->Colour(5), style->Colour(4), false);
        painter->setPen(style->Colour(6));
        painter->drawRect(box.adjusted(0, 0, -1, -1));
        // The tick.
        painter->setPen(QPen(style->Colour(7), 2));
        const QPoint c = box.center();
        painter->drawLine(c + QPoint(-4, 0), c + QPoint(-1, 3));
        painter->drawLine(c + QPoint(-1, 3), c + QPoint(4, -3));
    }
    painter->setPen(colour);
    painter->setFont(style->Font());
    const QString label = item->text;
    const int tab = label.indexOf(QLatin1Char('\t'));
    // Drawn without TextShowMnemonic, so an ampersand in a shortcut appears as it is, in line with
    // the width measured for it.
    if (tab >= 0)
        painter->drawText(text, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, label.mid(tab + 1));
    painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextShowMnemonic,
                      tab >= 0 ? label.left(tab) : label);
    if (item->menuItemType == QStyleOptionMenuItem::SubMenu) {
        const QPoint tip(r.right() - 8, r.center().y());
        // The arrow takes the text colour and so follows the disabled and highlighted states too.
        painter->setBrush(colour);
        painter->setPen(Qt::NoPen);
        const QPoint arrow[3] = {tip + QPoint(-4, -4), tip + QPoint(-4, 4), tip};
        painter->drawPolygon(arrow, 3);
    }
    painter->restore();
}

ViewerMenuStyle* TheMenuStyle()
{
    // Never deleted: QWidget::setStyle takes no ownership, and widgets may use the style until the
    // process ends.
    static ViewerMenuStyle* style = new ViewerMenuStyle;
    return style;
}

QIcon ViewerWindowIcon()
{
    QIcon icon;
    for (const int side : {16, 32, 48}) {
        QPixmap picture(side, side);
        picture.fill(Qt::transparent);
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing);
        // Shapes are laid out on a 16 by 16 grid and scaled by u, which is 1, 2 and 3 for the
        // three sizes.
        const double u = side / 16.0;
        // A print with a white border: sky, sun and two hills.
        painter.setPen(QPen(QColor(40, 40, 40), u * 0.6));
        painter.setBrush(QColor(250, 250, 250));
        painter.drawRoundedRect(QRectF(0.5 * u, 1.5 * u, 15 * u, 13 * u), u, u);
        const QRectF inner(2 * u, 3 * u, 12 * u, 10 * u);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(90, 160, 230));
        painter.drawRect(inner);
        painter.setBrush(QColor(255, 200, 40));
        painter.drawEllipse(QPointF(10.8 * u, 5.6 * u), 1.4 * u, 1.4 * u);
        // The hills are ellipses that reach below the picture; the first spans 9 to 19 on the grid
        // while the picture ends at 13. The clip cuts them off at the white border.
        painter.setClipRect(inner);
        painter.setBrush(QColor(60, 150, 70));
        painter.drawEllipse(QPointF(5 * u, 14 * u), 6 * u, 5 * u);
        painter.setBrush(QColor(40, 120, 55));
        painter.drawEllipse(QPointF(12 * u, 15 * u), 5 * u, 4.5 * u);
        painter.end();
        icon.addPixmap(picture);
    }
    return icon;
}

} // namespace orquil::standalone
