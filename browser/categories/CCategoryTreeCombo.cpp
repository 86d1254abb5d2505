/*
 * Fills a combo box with category lines and paints its open list as an indented tree. SetLines
 * stores each line's ID, icon number and depth under item data roles, and the delegate, the width
 * calculation and the selection getters read them back from there. Painting and measuring share
 * TextLeft, so the list is made as wide as the painted lines need. Pictures come from IconOf,
 * which loads an icon number at its first use and keeps the result.
 */
#include "browser/categories/CCategoryTreeCombo.h"

#include "browser/categories/CategoryTreeIcons.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QStyledItemDelegate>

#include <algorithm>

namespace {

/// Paints the open list's entries indented by depth, with the entry's icon before the name.
class CategoryComboDelegate final : public QStyledItemDelegate {
public:
    explicit CategoryComboDelegate(CCategoryTreeCombo* combo) : QStyledItemDelegate(combo), m_combo(combo) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const bool selected = option.state & QStyle::State_Selected;
        const QPalette& palette = option.palette;
        painter->save();
        painter->fillRect(option.rect, selected ? palette.highlight() : palette.base());
        const int depth = std::max(0, index.data(CCategoryTreeCombo::kDepthRole).toInt());
        // Without the isValid test an entry lacking icon data would read as 0 and pass for icon
        // number 0.
        const std::int32_t icon = index.data(CCategoryTreeCombo::kIconRole).isValid()
                                      ? index.data(CCategoryTreeCombo::kIconRole).toInt()
                                      : -1;
        const QIcon picture = icon >= 0 ? m_combo->IconOf(icon) : QIcon();
        const int left = option.rect.left() + depth * CCategoryTreeCombo::kIndent;
        if (!picture.isNull())
            picture.paint(painter,
                          QRect(left, option.rect.top() + (option.rect.height() - CCategoryTreeCombo::kIconSize) / 2,
                                CCategoryTreeCombo::kIconSize, CCategoryTreeCombo::kIconSize));
        // At depth 2 with an icon, the picture starts 36 pixels from the row's left edge and the
        // text 54. Without a picture the text itself starts at 36.
        const QRect text = option.rect.adjusted(
            CCategoryTreeCombo::TextLeft(depth, !picture.isNull(), true), 0, 0, 0);
        painter->setPen(selected ? palette.highlightedText().color() : palette.text().color());
        painter->setFont(option.font);
        painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                          index.data(Qt::DisplayRole).toString());
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.setHeight(std::max(size.height(), CCategoryTreeCombo::kItemHeight));
        return size;
    }

private:
    CCategoryTreeCombo* m_combo;
};

} // namespace

CCategoryTreeCombo::CCategoryTreeCombo(QWidget* parent) : QComboBox(parent)
{
    // The combo box is the delegate's QObject parent and deletes it, so m_combo stays valid as
    // long as the delegate lives.
    setItemDelegate(new CategoryComboDelegate(this));
}

void CCategoryTreeCombo::SetLines(const std::vector<TreeComboItem>& lines)
{
    clear();
    for (const TreeComboItem& line : lines) {
        // The closed box shows the name alone: the indentation is the open list's.
        addItem(QString::fromStdU16String(line.name), static_cast<qlonglong>(line.id));
        const int row = count() - 1;
        setItemData(row, line.icon, kIconRole);
        setItemData(row, line.depth, kDepthRole);
    }
    // Measured once all lines are in, since the width is that of the widest one.
    SetHorizontalExtentFromItems();
}

int CCategoryTreeCombo::SetHorizontalExtentFromItems()
{
    const QFontMetrics metrics(font());
    int widest = 0;
    for (int row = 0; row < count(); ++row) {
        const int depth = std::max(0, itemData(row, kDepthRole).toInt());
        const bool icon = itemData(row, kIconRole).isValid() && itemData(row, kIconRole).toInt() >= 0;
        widest = std::max(widest, metrics.horizontalAdvance(itemText(row)) + TextLeft(depth, icon, true));
    }
    if (view())
        view()->setMinimumWidth(widest);
    return widest;
}

std::int32_t CCategoryTreeCombo::GetSelectedIcon() const
{
    const int row = currentIndex();
    if (row < 0 || !itemData(row, kIconRole).isValid())
        return -1;
    return itemData(row, kIconRole).toInt();
}

std::int64_t CCategoryTreeCombo::GetSelectedId() const
{
    const int row = currentIndex();
    // Nothing chosen gives ID 0, whereas GetSelectedIcon answers -1, because 0 counts as an icon
    // number here.
    return row < 0 ? 0 : itemData(row, kIdRole).toLongLong();
}

int CCategoryTreeCombo::TextLeft(int depth, bool hasIcon, bool inList)
{
    if (!inList)
        return 0;
    return std::max(0, depth) * kIndent + (hasIcon ? kIndent : 0);
}

QIcon CCategoryTreeCombo::IconOf(std::int32_t icon)
{
    if (icon < 0)
        return {};
    auto found = m_icons.find(icon);
    if (found == m_icons.end()) {
        const QImage image = CategoryTreeIconImage(static_cast<UINT>(icon));
        // A picture that could not be loaded is kept as a null icon, so it is looked up once and
        // not at every paint.
        found = m_icons.emplace(icon, image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(image))).first;
    }
    return found->second;
}
