#include "ui/edits/CFontComboBox.h"

#include "ui/edits/EditsCommon.h"

#include "platform/gdi/FontFamilies.h"
#include "platform/gdi/GdiPaint.h"
#include "platform/lang/LanguageBundle.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QPainter>
#include <QStyledItemDelegate>

namespace {

// A 15 x 13 mark of two overlapping letters, for when the bundle has no picture of its own.
QImage DrawnTrueTypeGlyph()
{
    QImage glyph(15, 13, QImage::Format_ARGB32);
    glyph.fill(Qt::transparent);
    QPainter painter(&glyph);
    painter.fillRect(QRect(0, 0, 8, 2), QColor(128, 128, 128));
    painter.fillRect(QRect(3, 0, 2, 9), QColor(128, 128, 128));
    painter.fillRect(QRect(6, 4, 9, 2), QColor(0, 0, 0));
    painter.fillRect(QRect(9, 4, 2, 9), QColor(0, 0, 0));
    return glyph;
}

QImage LoadTrueTypeGlyph()
{
    QImage image(orquil::lang::BundleFilePath(QStringLiteral("bitmaps/7012.bmp")));
    if (image.isNull())
        return DrawnTrueTypeGlyph();
    // White is the mask colour.
    QImage masked = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < masked.height(); ++y)
        for (int x = 0; x < masked.width(); ++x)
            if ((masked.pixel(x, y) & 0xFFFFFF) == 0xFFFFFF)
                masked.setPixel(x, y, 0);
    return masked.copy(0, 0, std::min(15, masked.width()), masked.height());
}

class FontFaceDelegate : public QStyledItemDelegate {
public:
    explicit FontFaceDelegate(CFontComboBox* combo) : QStyledItemDelegate(combo), m_combo(combo) {}

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override
    {
        return QSize(option.rect.width(), m_combo->MeasureItem());
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        painter->save();
        const bool selected = (option.state & QStyle::State_Selected) != 0;
        QColor text = option.palette.color(QPalette::Text);
        if (selected) {
            painter->fillRect(option.rect, orquil::edits::ToQColor(GetSysColor(COLOR_HIGHLIGHT)));
            text = orquil::edits::ToQColor(GetSysColor(orquil::edits::ColorHighlightText));
        } else {
            painter->fillRect(option.rect, option.palette.color(QPalette::Base));
        }
        if ((index.data(Qt::UserRole).toInt() & TRUETYPE_FONTTYPE) != 0)
            painter->drawImage(option.rect.left() + 5, option.rect.top() + 4, m_combo->TrueTypeGlyph());
        const QString face = index.data(Qt::DisplayRole).toString();
        QFont font(face);
        font.setPixelSize(16);
        font.setWeight(QFont::Normal);
        font.setStyleStrategy(QFont::PreferAntialias);
        painter->setFont(font);
        painter->setPen(text);
        QRect r = option.rect;
        r.setLeft(r.left() + 20);
        painter->drawText(r, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, face);
        painter->restore();
    }

private:
    CFontComboBox* m_combo;
};

} // namespace

CFontComboBox::CFontComboBox(QWidget* parent, int id) : CFlatComboBox(parent, id)
{
    setItemDelegate(new FontFaceDelegate(this));
}

void CFontComboBox::FillFonts()
{
    setFont(QApplication::font());
    m_trueTypeGlyph = LoadTrueTypeGlyph();
    ComboResetContentNoFlicker();
    const QStringList families = orquil::gdi::InstalledFontFamilies();
    for (const QString& family : families) {
        int type = RASTER_FONTTYPE;
        if (QFontDatabase::isSmoothlyScalable(family))
            type = TRUETYPE_FONTTYPE;
        addItem(family, type);
    }
}

std::u16string CFontComboBox::GetSelectedFace() const
{
    return currentIndex() < 0 ? std::u16string() : currentText().toStdU16String();
}

int CFontComboBox::SelectFace(std::u16string_view face)
{
    const QString wanted = orquil::edits::ToQString(face);
    for (int i = 0; i < count(); ++i) {
        if (itemText(i).startsWith(wanted, Qt::CaseInsensitive)) {
            SetCurSelNoFlicker(i);
            return i;
        }
    }
    return CB_ERR;
}

int CFontComboBox::GetFontType(int index) const
{
    return index >= 0 && index < count() ? itemData(index).toInt() : 0;
}

int CFontComboBox::MeasureItem()
{
    if (m_itemHeight < 0) {
        const QFontMetrics metrics(font());
        // Cell height plus internal leading, as the selection field is measured.
        const int internalLeading = metrics.height() - QFontInfo(font()).pixelSize();
        m_itemHeight = metrics.height() + std::max(internalLeading, 0);
        return m_itemHeight;
    }
    m_itemHeight = 20;
    return m_itemHeight;
}
