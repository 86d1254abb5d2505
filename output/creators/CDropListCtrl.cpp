/*
 * Shows rows whose two flags live in the records behind m_rows, and keeps widget and records in
 * step both ways. Clicks on column 2 and the space key flip a record's flag and then redraw its
 * check image, while edited text in columns 2 and 3 is turned back into a flag. Since drawing also
 * changes items, m_applyingEdit is raised around the control's own changes so that they are not
 * taken for edits.
 */
#include "output/creators/CDropListCtrl.h"

#include "platform/lang/LanguageBundle.h"
#include "ui/dialogs/DialogServices.h"

#include <QKeyEvent>
#include <QMouseEvent>

namespace orquil::creators {

namespace {

// Holds the image number beside the icon, because an icon cannot be asked which of the two it is.
constexpr int kCheckRole = Qt::UserRole + 7;

} // namespace

CDropListCtrl::CDropListCtrl(QWidget* parent) : QTreeWidget(parent)
{
    setRootIsDecorated(false);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    connect(this, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int column) {
        if (m_applyingEdit || (column != 2 && column != 3))
            return;
        OnEndLabelEdit(indexOfTopLevelItem(item), column,
                       orquil::dialogs::FromQString(item->text(column)));
    });
}

void CDropListCtrl::SetCheckImages(QIcon clear, QIcon set)
{
    m_images[0] = std::move(clear);
    m_images[1] = std::move(set);
}

void CDropListCtrl::ShowCheck(int row)
{
    QTreeWidgetItem* item = topLevelItem(row);
    if (!item || !m_rows || row < 0 || row >= static_cast<int>(m_rows->size()) || !(*m_rows)[static_cast<std::size_t>(row)])
        return;
    // Any nonzero flag shows image 1, the one passed as set.
    const int image = (*m_rows)[static_cast<std::size_t>(row)]->column2Flag != 0 ? 1 : 0;
    m_applyingEdit = true;
    item->setIcon(2, m_images[image]);
    item->setData(2, kCheckRole, image);
    m_applyingEdit = false;
}

int CDropListCtrl::CheckImageOf(int row) const
{
    const QTreeWidgetItem* item = topLevelItem(row);
    if (!item)
        return -1;
    const QVariant image = item->data(2, kCheckRole);
    // A row whose check was never drawn has no stored number and gives -1, like a missing row.
    return image.isValid() ? image.toInt() : -1;
}

void CDropListCtrl::ToggleRow(int row)
{
    if (!m_rows || row < 0 || row >= static_cast<int>(m_rows->size()) || !(*m_rows)[static_cast<std::size_t>(row)])
        return;
    DropListRow& record = *(*m_rows)[static_cast<std::size_t>(row)];
    record.column2Flag = record.column2Flag == 0 ? 1 : 0;
    ShowCheck(row);
}

void CDropListCtrl::OnEndLabelEdit(int row, int column, const std::optional<std::u16string>& text)
{
    // An empty optional means there is no new text, so both cell and record stay as they are.
    if (row < 0 || !text)
        return;
    // Text coming from itemChanged is already in the cell; only a direct call with other text has
    // to write it.
    if (QTreeWidgetItem* item = topLevelItem(row); item && item->text(column) != orquil::dialogs::ToQString(*text)) {
        m_applyingEdit = true;
        item->setText(column, orquil::dialogs::ToQString(*text));
        m_applyingEdit = false;
    }
    if (!m_rows || row >= static_cast<int>(m_rows->size()) || !(*m_rows)[static_cast<std::size_t>(row)])
        return;
    // Only an exact match with this language string sets the flag; other text, even empty, clears
    // it.
    const std::int32_t flag = *text == orquil::lang::LoadString(1346) ? 1 : 0;
    DropListRow& record = *(*m_rows)[static_cast<std::size_t>(row)];
    if (column == 3) {
        record.column3Flag = flag;
    } else if (column == 2) {
        record.column2Flag = flag;
        // The check image follows the flag, or the row would show the opposite of what is stored.
        ShowCheck(row);
    }
}

void CDropListCtrl::keyPressEvent(QKeyEvent* event)
{
    if (!hasFocus()) {
        event->ignore();
        return;
    }
    if (event->key() != Qt::Key_Space) {
        QTreeWidget::keyPressEvent(event);
        return;
    }
    // Each selected row flips by itself: flags 1, 0, 1 become 0, 1, 0 rather than all alike.
    for (int row = 0; row < topLevelItemCount(); ++row)
        if (topLevelItem(row)->isSelected())
            ToggleRow(row);
    event->accept();
}

void CDropListCtrl::mousePressEvent(QMouseEvent* event)
{
    if (!hasFocus())
        setFocus(Qt::MouseFocusReason);
    m_pressed = indexAt(event->position().toPoint());
    QTreeWidget::mousePressEvent(event);
}

void CDropListCtrl::mouseReleaseEvent(QMouseEvent* event)
{
    QTreeWidget::mouseReleaseEvent(event);
    // A click: pressed and released on the same check cell.
    const QModelIndex index = indexAt(event->position().toPoint());
    // A press on row 2 released on row 3 changes nothing, nor does a click outside column 2.
    if (index.isValid() && index == m_pressed && index.column() == 2)
        ToggleRow(index.row());
    m_pressed = QModelIndex();
}

} // namespace orquil::creators
