/*
 * Fills a drop-down with icon-only items and ties each to an integer id held in a private data
 * role. Adding runs down one chain: a resource id becomes the bytes of a bundle file, the bytes a
 * bitmap section, the section a QImage, and AddImage appends the item. A failed open, load or
 * conversion ends the chain with -1 and adds nothing. Lookup and dialog exchange read the id back
 * from that same role.
 */
#include "ui/edits/CSmallIconComboBox.h"

#include "ui/edits/EditsCommon.h"

#include "platform/gdi/GdiPaint.h"
#include "platform/lang/LanguageBundle.h"
#include "ui/CAlphaBitmap.h"

#include <QFile>
#include <QPainter>
#include <QStyledItemDelegate>

namespace {

constexpr int SmallIconIdRole = Qt::UserRole + 1;

// A 32-bit bottom-up section as a top-down image; the section is freed.
QImage TakeSectionImage(HBITMAP section)
{
    DIBSECTION ds;
    QImage image;
    // A section of another depth, or a bitmap without direct bits, leaves the image null, which
    // AddImage then answers with -1.
    if (GetObject(section, sizeof ds, &ds) && ds.dsBm.bmBits && ds.dsBm.bmBitsPixel == 32) {
        const int w = ds.dsBm.bmWidth;
        const int h = ds.dsBm.bmHeight;
        image = QImage(w, h, QImage::Format_ARGB32);
        const auto* bits = static_cast<const BYTE*>(ds.dsBm.bmBits);
        for (int y = 0; y < h; ++y)
            std::memcpy(image.scanLine(h - 1 - y), bits + static_cast<std::size_t>(y) * w * 4,
                        static_cast<std::size_t>(w) * 4);
    }
    DeleteObject(section);
    return image;
}

// Items are 18 pixels high: a selected one on the highlight colour, the others on white, the icon
// at (1, 1).
class SmallIconDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override
    {
        return QSize(option.rect.width(), CSmallIconComboBox::ItemHeight);
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const bool selected = (option.state & QStyle::State_Selected) != 0;
        painter->fillRect(option.rect, orquil::edits::ToQColor(selected ? GetSysColor(COLOR_HIGHLIGHT) : 0xFFFFFF));
        const QVariant icon = index.data(Qt::DecorationRole);
        if (icon.canConvert<QIcon>())
            painter->drawPixmap(option.rect.left() + 1, option.rect.top() + 1, icon.value<QIcon>().pixmap(16, 16));
    }
};

} // namespace

CSmallIconComboBox::CSmallIconComboBox(QWidget* parent, int id) : QComboBox(parent)
{
    orquil::edits::SetControlId(this, id);
    setIconSize(QSize(16, 16));
    // The view does not own its delegate; the combo as parent deletes it.
    setItemDelegate(new SmallIconDelegate(this));
    CreateHandle({}, {}, this);
}

CSmallIconComboBox::~CSmallIconComboBox()
{
    DestroyHandle();
}

int CSmallIconComboBox::AddIcon(UINT resourceId)
{
    QFile file(orquil::lang::BundleFilePath(QStringLiteral("icons/%1.ico").arg(resourceId)));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray bytes = file.readAll();
    // The span only points into `bytes`, which must stay alive until the call returns.
    return AddIconFromFile(std::span(reinterpret_cast<const BYTE*>(bytes.constData()), bytes.size()),
                           static_cast<int>(resourceId));
}

int CSmallIconComboBox::AddIconFromFile(std::span<const BYTE> file, int id)
{
    HBITMAP section = CAlphaBitmap::LoadIconFromFile(file, 16, 16, FALSE);
    if (!section)
        return -1;
    return AddImage(TakeSectionImage(section), id);
}

int CSmallIconComboBox::AddImage(const QImage& image, int id)
{
    if (image.isNull())
        return -1;
    addItem(QIcon(QPixmap::fromImage(image)), QString(), id);
    const int index = count() - 1;
    setItemData(index, id, SmallIconIdRole);
    return index;
}

int CSmallIconComboBox::SelectById(int id)
{
    for (int i = 0; i < count(); ++i) {
        // An item without an id would read as 0 through toInt(), so isValid() keeps it from
        // matching a search for id 0.
        if (itemData(i, SmallIconIdRole).toInt() == id && itemData(i, SmallIconIdRole).isValid()) {
            setCurrentIndex(i);
            return i;
        }
    }
    return -1;
}

int CSmallIconComboBox::GetSelectedId() const
{
    const int index = currentIndex();
    return index < 0 ? 0 : itemData(index, SmallIconIdRole).toInt();
}

void DDX_SmallIconCombo(bool saveAndValidate, CSmallIconComboBox& combo, int& id)
{
    // Loading an id that no item has leaves the current selection as it was.
    if (saveAndValidate)
        id = combo.GetSelectedId();
    else
        combo.SelectById(id);
}
