#pragma once
// The viewer's one dark look: the user-interface font and a fixed palette of 31 colours that the
// bars, menus and the picture view read, pop-up menus drawn in it, and two drawing functions. The
// colours are constants; only the font comes from the desktop (its menu font).

#include "platform/base/WinTypes.h"

#include <QColor>
#include <QIcon>
#include <QFont>
#include <QLocale>
#include <QStringList>
#include <QProxyStyle>

#include <array>

class QPainter;
class QRect;

namespace orquil::standalone {

class CVisualStyle {
public:
    CVisualStyle();
    /// Colour 1 to 31; black for any other number.
    QColor Colour(int number) const;
    COLORREF ColourRef(int number) const;
    const QFont& Font() const { return m_font; }

    /// The font height made from a menu font's height: one pixel smaller above 12, else 11, sign kept.
    static int FontHeightFromMenuFont(int height);
    /// The interface font made from the menu font: its height by the rule above and, only when the
    /// desktop writes in Latin script, the first preferred family installed (Segoe UI smoothed).
    /// The menu font of another script keeps its face: the preferred families may lack its glyphs.
    static QFont InterfaceFontFrom(const QFont& menu, QLocale::Script script, const QStringList& installedFamilies);

private:
    QFont m_font;
};

/// Made on first use; the same object until ReleaseVisualStyle.
CVisualStyle* GetVisualStyle();
void ReleaseVisualStyle();

/// Fills the rectangle with a two-colour gradient, left to right when horizontal, else top to bottom.
void GradientRect(QPainter& painter, const QRect& rect, const QColor& first, const QColor& second, bool horizontal);
/// Draws the bundle's monochrome bitmap as a glyph in one colour: black pixels take the colour,
/// white ones leave the target. Alignment 0 left, 1 centred, 2 right; always centred vertically.
void DrawMaskBitmap(QPainter& painter, UINT bitmapId, const QColor& colour, const QRect& rect, int alignment);

/// Draws pop-up menus and the menu bar in the palette.
class ViewerMenuStyle : public QProxyStyle {
public:
    ViewerMenuStyle();
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget = nullptr) const override;
    int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                    const QWidget* widget = nullptr) const override;
};

/// The style object the viewer's menus share.
ViewerMenuStyle* TheMenuStyle();

/// The viewer's window icon (the bundle has none): a framed landscape, drawn at 16, 32 and 48
/// pixels.
QIcon ViewerWindowIcon();

} // namespace orquil::standalone
