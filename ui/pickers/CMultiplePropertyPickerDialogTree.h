#pragma once
// The check tree of the metadata field pickers: groups and fields, each field with a check box
// that only a click on the box or Space changes; it reports to the dialog that owns it through
// IMultiplePropertyPickerController.

#include <QElapsedTimer>
#include <QTreeWidget>

#include <vector>

namespace orquil::ui {

/// What the field tree and the chosen-field list tell the picker dialog that owns them.
class IMultiplePropertyPickerController {
public:
    virtual ~IMultiplePropertyPickerController() = default;
    /// The checked fields changed; true while at least one is checked.
    virtual void OnSelectionChanged(bool anyChecked) = 0;
    /// Whether the item is a field (it can be checked).
    virtual bool IsFieldItem(QTreeWidgetItem* item) = 0;
    virtual void OnTreeSelectionChanged(QTreeWidgetItem* item) = 0;
    virtual void OnListDeleteKey() = 0;
    /// The first selected row of the chosen-field list, -1 when none.
    virtual void OnListItemDoubleClicked(int row) = 0;
    virtual void OnListItemStateChanged(int row) = 0;
    virtual void RemoveSelectedFields() = 0;
    virtual void RefreshButtons() = 0;
};

class CMultiplePropertyPickerDialogTree : public QTreeWidget {
public:
    // State images of an item.
    static constexpr int kStateNone = 0;
    static constexpr int kStateChecked = 2;
    static constexpr int kStateUnchecked = 3;
    static constexpr int kStatePartly = 4;
    /// Where an item keeps its record (a pointer the owning dialog manages).
    static constexpr int kItemDataRole = Qt::UserRole;

    explicit CMultiplePropertyPickerDialogTree(QWidget* parent = nullptr);

    /// Installs the check boxes, raises the rows to the font height and stores the controller.
    void SetController(IMultiplePropertyPickerController* controller);
    IMultiplePropertyPickerController* GetController() const { return m_controller; }

    /// The checked leaves (checked, no children), depth-first.
    void GetSelectedItems(std::vector<QTreeWidgetItem*>& out) const;
    /// Depth-first successor: first child, else next sibling, else an ancestor's next sibling.
    QTreeWidgetItem* NextTreeItem(QTreeWidgetItem* item) const;
    QTreeWidgetItem* FirstItem() const { return topLevelItemCount() ? topLevelItem(0) : nullptr; }

    static int GetItemState(const QTreeWidgetItem* item);
    static void SetItemState(QTreeWidgetItem* item, int state);
    static bool IsItemChecked(const QTreeWidgetItem* item) { return GetItemState(item) == kStateChecked; }
    static void* GetItemData(const QTreeWidgetItem* item);
    static void SetItemData(QTreeWidgetItem* item, void* data);

    /// Inserts a new item with the text under the parent (the root when null), in alphabetical
    /// order among its siblings.
    QTreeWidgetItem* InsertSorted(QTreeWidgetItem* parent, const QString& text, int state, void* data);
    /// Checks or unchecks a field as a click on its box does, and tells the controller.
    void SetFieldCheck(QTreeWidgetItem* item, bool checked);
    /// The rectangle of the item's check box in viewport coordinates (empty without one).
    QRect CheckBoxRect(QTreeWidgetItem* item) const;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool AnyLeafChecked() const;
    void NotifyChecks();
    void ToggleItem(QTreeWidgetItem* item);

    IMultiplePropertyPickerController* m_controller = nullptr;
    QTreeWidgetItem* m_lastToggled = nullptr; // compared only, never used
    QElapsedTimer m_lastToggle;
};

} // namespace orquil::ui
