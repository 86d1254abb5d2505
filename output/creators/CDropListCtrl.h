#pragma once
// A report list whose column 2 works as a check box drawn with two images: a click on that column
// or the space bar on the selected rows toggles it, and label edits of columns 2 and 3 set the
// same kind of flags from text (the "Yes" of the language bundle sets, anything else clears).
// The owner makes the columns, the images and the row records.

#include <QIcon>
#include <QTreeWidget>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orquil::creators {

/// One row of the owner's table, in the list's row order.
struct DropListRow {
    void* owner = nullptr;
    std::int32_t column3Flag = 0;
    std::int32_t column2Flag = 0;
};

class CDropListCtrl : public QTreeWidget {
public:
    explicit CDropListCtrl(QWidget* parent = nullptr);

    /// The owner's rows; the control does not own them.
    void SetRowTable(std::vector<DropListRow*>* rows) { m_rows = rows; }
    /// Images 0 (clear) and 1 (set) of column 2.
    void SetCheckImages(QIcon clear, QIcon set);
    /// The check image that the row's column-2 flag calls for.
    void ShowCheck(int row);

    void ToggleRow(int row);
    /// The end of a label edit; no text: the edit was cancelled.
    void OnEndLabelEdit(int row, int column, const std::optional<std::u16string>& text);
    /// Which image column 2 of the row shows: 0, 1, or -1 for none.
    int CheckImageOf(int row) const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::vector<DropListRow*>* m_rows = nullptr;
    QIcon m_images[2];
    bool m_applyingEdit = false;
    QPersistentModelIndex m_pressed;
};

} // namespace orquil::creators
