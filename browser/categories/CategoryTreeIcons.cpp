/*
 * Supplies the 16-pixel pictures of the category trees by resource number, taking the language
 * bundle's icon file when it can be read and painting a substitute otherwise. The painting helpers
 * each draw one family of shapes, and a single function picks among them by number range. Icons
 * for tree rows are wrapped in an engine that puts this work off until Qt first asks for a
 * picture, then keeps the result. A separate lookup finds which icon number belongs to a category
 * in the shared tree.
 */
#include "browser/categories/CategoryTreeIcons.h"

#include "browser/categories/CCategoryTree.h"
#include "browser/categories/CCategoryTreeHolder.h"
#include "platform/lang/LanguageBundle.h"

#include <QFile>
#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>

namespace {

constexpr int kSize = 16;

// Spreads count hues evenly round the colour wheel. Multiplying before dividing keeps the integer
// steps: index 3 of 24 gives 3 * 360 / 24 = 45 degrees. The count must not be 0.
QColor Hue(int index, int count)
{
    return QColor::fromHsv((index * 360 / count) % 360, 150, 210);
}

void DrawTag(QPainter& p, const QColor& colour)
{
    QPainterPath tag;
    tag.moveTo(2, 3);
    tag.lineTo(10, 3);
    tag.lineTo(14, 8);
    tag.lineTo(10, 13);
    tag.lineTo(2, 13);
    tag.closeSubpath();
    p.setPen(colour.darker(160));
    p.setBrush(colour);
    p.drawPath(tag);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(5, 8), 1.3, 1.3);
}

// Ten points alternate between radius 7 and 3 around (8, 8), 36 degrees apart. Since y grows
// downwards, starting at minus 90 degrees puts the first tip at the top, at (8, 1).
void DrawStar(QPainter& p, bool filled)
{
    QPainterPath star;
    for (int i = 0; i < 10; ++i) {
        const double radius = i % 2 == 0 ? 7.0 : 3.0;
        const double angle = -M_PI / 2 + i * M_PI / 5;
        const QPointF point(8 + radius * std::cos(angle), 8 + radius * std::sin(angle));
        i == 0 ? star.moveTo(point) : star.lineTo(point);
    }
    star.closeSubpath();
    p.setPen(QColor(150, 110, 0));
    p.setBrush(filled ? QColor(250, 200, 40) : Qt::transparent);
    p.drawPath(star);
}

// Mark 2 draws a tick, 1 a filled square, and other values leave the box empty.
void DrawBox(QPainter& p, int mark)
{
    p.setPen(QColor(90, 90, 90));
    p.setBrush(Qt::white);
    p.drawRect(2, 2, 11, 11);
    p.setPen(QPen(QColor(20, 20, 20), 2));
    if (mark == 2) {
        p.drawLine(4, 8, 7, 11);
        p.drawLine(7, 11, 11, 4);
    } else if (mark == 1) {
        p.fillRect(5, 5, 6, 6, QColor(60, 60, 60));
    }
}

// Fill 2 draws a full dot and 1 half a dot. Qt counts pie angles in sixteenths of a degree,
// anticlockwise from three o'clock, so starting at 90 and spanning 180 fills the left half.
void DrawCircle(QPainter& p, int fill)
{
    p.setPen(QColor(90, 90, 90));
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(2.5, 2.5, 11, 11));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(40, 40, 40));
    if (fill == 2)
        p.drawEllipse(QRectF(4.5, 4.5, 7, 7));
    else if (fill == 1)
        p.drawPie(QRectF(4.5, 4.5, 7, 7), 90 * 16, 180 * 16);
}

QImage Drawn(UINT id)
{
    QImage image(kSize, kSize, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it must be cleared before anything is painted.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    static const QColor labels[] = {QColor(160, 160, 160), QColor(220, 50, 50),  QColor(240, 200, 40),
                                    QColor(60, 170, 60),   QColor(50, 100, 220), QColor(150, 70, 190)};
    // These bounds and the 24 match the icon range in CategoryDialogs.h and have to change with
    // it. Number 17216 is index 3, hue 45.
    if (id >= 17213 && id <= 17236) {
        DrawTag(p, Hue(static_cast<int>(id - 17213), 24));
    } else if (id >= 2114 && id <= 2119) {
        DrawStar(p, id != 2114);
    } else if (id >= 22323 && id <= 22328) {
        // The number indexes labels directly, 22328 reaching the last entry, 5. The first one is
        // drawn as an outline without a fill.
        p.setPen(labels[id - 22323].darker(150));
        p.setBrush(id == 22323 ? QColor(Qt::transparent) : labels[id - 22323]);
        p.drawRoundedRect(QRectF(2.5, 2.5, 11, 11), 2, 2);
    } else if (id == 338 || id == 314 || id == 337) {
        DrawBox(p, id == 314 ? 2 : id == 337 ? 1 : 0);
    } else if (id >= 21977 && id <= 21979) {
        DrawCircle(p, id == 21978 ? 2 : id == 21979 ? 1 : 0);
    } else if (id == 2087) {
        p.setPen(QColor(60, 60, 60));
        for (int y : {4, 8, 12})
            p.drawLine(3, y, 13, y);
    } else if (id == 2083 || id == 22616 || id == 21686) {
        p.setPen(QPen(QColor(40, 120, 40), 2));
        p.drawLine(8, 3, 8, 13);
        p.drawLine(3, 8, 13, 8);
    } else {
        // Any other number gets a disc whose colour depends on the number alone, so it stays the
        // same between runs; numbers 12 apart share a colour.
        p.setPen(QColor(80, 80, 80));
        p.setBrush(Hue(static_cast<int>(id % 12), 12));
        p.drawEllipse(QRectF(3, 3, 10, 10));
    }
    return image;
}

} // namespace

QImage CategoryTreeIconImage(UINT id)
{
    const QString path = orquil::lang::BundleFilePath(QStringLiteral("icons/%1.ico").arg(id));
    // A file that exists but cannot be decoded also falls through to the drawn picture. Scaling
    // keeps the proportions, so a 32 by 16 image becomes 16 by 8.
    if (QFile::exists(path)) {
        QImage image(path);
        if (!image.isNull())
            return image.scaled(kSize, kSize, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }
    return Drawn(id);
}

namespace {

/// The icon of a resource number, read or drawn when first painted or asked for: a tree makes
/// one for each of its rows' kinds, most of them never shown.
class DeferredIconEngine final : public QIconEngine {
public:
    explicit DeferredIconEngine(UINT id) : m_id(id) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        Icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return Icon().pixmap(size, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return Icon().actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return Icon().availableSizes(mode, state);
    }
    // Never null: an id the bundle lacks is drawn.
    bool isNull() override { return false; }
    QString key() const override { return QStringLiteral("orquil-category-tree"); }
    // The copy takes m_icon along, so cloning an engine that has already loaded does not load
    // again.
    QIconEngine* clone() const override { return new DeferredIconEngine(*this); }

private:
    // A null m_icon marks the picture as not yet made; the first paint or size query makes it and
    // later ones reuse it.
    QIcon& Icon()
    {
        if (m_icon.isNull())
            m_icon = QIcon(QPixmap::fromImage(CategoryTreeIconImage(m_id)));
        return m_icon;
    }

    UINT m_id;
    QIcon m_icon;
};

} // namespace

QIcon LoadCategoryTreeIcon(UINT id)
{
    // The QIcon takes ownership of the engine, so it is not deleted here.
    return QIcon(new DeferredIconEngine(id));
}

// Gives 0 when there is no shared tree, when the id is not found in it, or when the node's root
// has no icon to report.
std::uint32_t SharedCategoryIconId(std::int64_t categoryId)
{
    CCategoryTree* shared = GetCategoryTreeHolder().GetTree(static_cast<CCategoryManager*>(nullptr), false);
    CBaseCategoryTree::Node* node = shared ? shared->FindByID(shared->GetRoot(), categoryId, true) : nullptr;
    std::uint32_t icon = 0;
    return node && shared->GetRootIcon(node, icon) ? icon : 0;
}
