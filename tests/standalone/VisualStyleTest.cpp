// The viewer's dark look: the fixed palette, the font height rule, and menus measured and drawn in
// the palette.
#include "standalone/viewer/VisualStyle.h"

#include "tests/support/TestApplication.h"

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QPainter>

#include <gtest/gtest.h>

using namespace orquil::standalone;

namespace {

TEST(VisualStyle, ThePaletteIsFixed)
{
    orquil::test::EnsureApplication();
    const CVisualStyle* style = GetVisualStyle();
    ASSERT_NE(style, nullptr);
    EXPECT_EQ(GetVisualStyle(), style) << "one object";
    struct Case {
        int number;
        QColor colour;
    };
    const Case cases[] = {
        {1, QColor(28, 28, 28)},   {4, QColor(100, 143, 180)}, {7, QColor(255, 255, 255)},
        {14, QColor(45, 45, 45)},  {16, QColor(208, 208, 208)}, {18, QColor(122, 122, 122)},
        {27, QColor(46, 46, 46)},  {31, QColor(128, 128, 128)}, {0, QColor(0, 0, 0)},
        {32, QColor(0, 0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        EXPECT_EQ(style->Colour(c.number), c.colour);
    }
    EXPECT_EQ(style->ColourRef(4), static_cast<COLORREF>(100 | 143 << 8 | 180 << 16));
    // The font always exists: there is no missing palette, and a missing font is the stock one.
    EXPECT_GT(style->Font().pixelSize(), 0);

    struct Height {
        int menu;
        int made;
    };
    const Height heights[] = {{-12, -11}, {-15, -14}, {0, 11}, {13, 12}, {12, 11}};
    for (const Height& h : heights) {
        SCOPED_TRACE(h.menu);
        EXPECT_EQ(CVisualStyle::FontHeightFromMenuFont(h.menu), h.made);
    }
}

// A desktop writing in Latin script gets the first preferred family installed; a menu font of
// another script keeps its face. Height, weight and slant come from the menu font either way.
TEST(VisualStyle, TheMenuFontGivesWayToThePreferredFamiliesOnlyInLatinScript)
{
    orquil::test::EnsureApplication();
    QFont menu(QStringLiteral("Noto Sans CJK JP"));
    menu.setPixelSize(15);
    menu.setBold(true);
    menu.setItalic(true);
    struct Case {
        QLocale::Script script;
        QStringList installed;
        QString family;
        bool smoothed;
    };
    const QString own = menu.family();
    const Case cases[] = {
        {QLocale::LatinScript, {"Tahoma", "Segoe UI"}, "Segoe UI", true},
        {QLocale::LatinScript, {"Tahoma", "MS Sans Serif"}, "Tahoma", false},
        {QLocale::LatinScript, {"MS Sans Serif"}, "MS Sans Serif", false},
        {QLocale::AnyScript, {"tahoma"}, "Tahoma", false},
        {QLocale::LatinScript, {"DejaVu Sans"}, own, false},
        {QLocale::JapaneseScript, {"Segoe UI", "Tahoma"}, own, false},
        {QLocale::CyrillicScript, {"Tahoma"}, own, false},
        {QLocale::ArabicScript, {"MS Sans Serif"}, own, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QLocale::scriptToString(c.script).toStdString() + " " + c.installed.join(',').toStdString());
        const QFont font = CVisualStyle::InterfaceFontFrom(menu, c.script, c.installed);
        EXPECT_EQ(font.family(), c.family);
        EXPECT_EQ((font.styleStrategy() & QFont::PreferAntialias) != 0, c.smoothed);
        EXPECT_EQ(font.pixelSize(), 14);
        EXPECT_TRUE(font.bold());
        EXPECT_TRUE(font.italic());
    }
}

TEST(VisualStyle, MenusAreMeasuredAndDrawnInThePalette)
{
    orquil::test::EnsureApplication();
    QMenu menu;
    menu.setStyle(TheMenuStyle());
    QAction* first = menu.addAction(QStringLiteral("&Next\tSpace"));
    menu.addSeparator();
    QAction* greyed = menu.addAction(QStringLiteral("&Previous\tBackspace"));
    greyed->setEnabled(false);
    QAction* ticked = menu.addAction(QStringLiteral("&Fit to Window\t*"));
    ticked->setCheckable(true);
    ticked->setChecked(true);
    menu.setActiveAction(first);
    menu.ensurePolished();
    menu.adjustSize();

    const QRect firstRect = menu.actionGeometry(first);
    const QFontMetrics metrics(GetVisualStyle()->Font());
    EXPECT_GE(firstRect.width(), metrics.horizontalAdvance(QStringLiteral("Next")) +
                                     metrics.horizontalAdvance(QStringLiteral("Space")) + 44);
    EXPECT_EQ(firstRect.height(), metrics.height() + 8);
    EXPECT_EQ(menu.actionGeometry(menu.actions()[1]).height(), 9) << "a separator";

    const QImage shot = menu.grab().toImage();
    const CVisualStyle* style = GetVisualStyle();
    auto at = [&](QPoint p) { return QColor(shot.pixel(p)); };
    // The highlighted item's fill, the plain items' background and the icon strip's dark end.
    EXPECT_EQ(at(QPoint(firstRect.right() - 4, firstRect.center().y())), style->Colour(13));
    const QRect greyedRect = menu.actionGeometry(greyed);
    EXPECT_EQ(at(QPoint(greyedRect.right() - 2, greyedRect.top() + 1)), style->Colour(14));
    EXPECT_EQ(at(QPoint(greyedRect.left() + 23, greyedRect.center().y())).red(), style->Colour(9).red());
    // The tick box of the checked item is in the tick colours.
    const QRect tickedRect = menu.actionGeometry(ticked);
    const QColor box = at(QPoint(tickedRect.left() + 4, tickedRect.top() + 4));
    EXPECT_EQ(box, style->Colour(5));
}

} // namespace
