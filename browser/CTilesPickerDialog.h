#pragma once
// The tiles field picker: which metadata fields a file list shows under thumbnails, beside tiles
// or in info tips, in which order and how many lines each takes. The available fields are a
// check tree grouped like the metadata groups, the chosen ones a list; OK writes the list into
// the file-list options.

#include "core/LockedSharedRef.h"
#include "options/FileListOptions.h"
#include "ui/CDialog.h"
#include "ui/pickers/CMultiplePropertyPickerDialogTree.h"

#include <QPointer>
#include <QTreeWidget>

#include <string>
#include <vector>

class CMetadataHandler;
class MetadataField;
class QLineEdit;

namespace orquil::browser {

inline constexpr int IDD_TILES_PICKER = 102;
inline constexpr int IDC_TILES_DEFAULTS = 3004;
inline constexpr int IDC_TILES_ADD = 3005;
inline constexpr int IDC_TILES_REMOVE = 3006;
inline constexpr int IDC_TILES_TREE = 3010;
inline constexpr int IDC_TILES_TREE_TITLE = 3011;
inline constexpr int IDC_TILES_LIST_TITLE = 3012;
inline constexpr int IDC_TILES_LIST_FRAME = 3015;
inline constexpr int IDC_TILES_UP = 3016;
inline constexpr int IDC_TILES_DOWN = 3017;
inline constexpr int IDC_TILES_LIST = 52;

/// The record behind a tree item or a list row of the picker.
struct TilesData {
    TilesData(int groupNumber, const MetadataField* fieldOf) : group(groupNumber), field(fieldOf) {}
    virtual ~TilesData() = default;
    /// Both have a field and this one's standard position is lower.
    virtual bool IsLess(const TilesData& other) const;
    /// Both have a field at the same standard position.
    virtual bool IsEqual(const TilesData& other) const;

    int group = 0;
    const MetadataField* field = nullptr; ///< null for a group node
    std::u16string name;                  ///< the list text of a chosen field
    int count = 1;
};

/// -1 when the left is less, 0 when equal, else 1.
int CompareTilesData(const TilesData& left, const TilesData& right);

class CTilesPickerDialog;

/// The chosen fields, with the line count edited in place in column 1.
class CTilesPropertyListCtrl : public QTreeWidget {
public:
    explicit CTilesPropertyListCtrl(orquil::ui::IMultiplePropertyPickerController* controller,
                                    QWidget* parent = nullptr);

    int GetItemCount() const { return topLevelItemCount(); }
    /// The first selected row at or after from (-1 when none).
    int GetNextSelected(int from) const;
    static TilesData* RowData(const QTreeWidgetItem* row);

    /// Starts editing the cell as a click on it does; false when refused.
    bool BeginCellEdit(int row, int column);
    /// Ends the edit: a digit 1 to 9 becomes the row's count, anything else changes nothing.
    void EndCellEdit(bool accept);
    QLineEdit* GetCellEditor() const { return m_editor; }
    int GetEditRow() const { return m_editRow; }
    int GetEditColumn() const { return m_editColumn; }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    orquil::ui::IMultiplePropertyPickerController* m_controller;
    QPointer<QLineEdit> m_editor;
    int m_editRow = -1;
    int m_editColumn = 0; // 0 = none
};

class CTilesPickerDialog : public orquil::ui::CDialog, public orquil::ui::IMultiplePropertyPickerController {
public:
    /// Mode 0 the lines under thumbnails, 1 the tile lines, 2 the info-tip lines.
    CTilesPickerDialog(CMetadataHandler* handler, LockedSharedRef<CFileListOptions> fileList, QWidget* parent,
                       int mode);
    ~CTilesPickerDialog() override;

    int GetMode() const { return m_mode; }
    orquil::ui::CMultiplePropertyPickerDialogTree* GetTree() const { return m_tree; }
    CTilesPropertyListCtrl* GetList() const { return m_list; }

    void UpdateButtons();
    void RemoveChosenField(int row);
    /// Moves a field (or a whole group) from the tree into the list at the row (-1 the end).
    void AddTreeItem(QTreeWidgetItem* item, int position);
    /// The buttons' commands, also run by tests.
    void OnAdd();
    void OnRemove();
    void OnUp();
    void OnDown();
    void OnDefaults();

    // IMultiplePropertyPickerController
    void OnSelectionChanged(bool anyChecked) override;
    bool IsFieldItem(QTreeWidgetItem* item) override;
    void OnTreeSelectionChanged(QTreeWidgetItem* item) override;
    void OnListDeleteKey() override;
    void OnListItemDoubleClicked(int row) override;
    void OnListItemStateChanged(int row) override;
    void RemoveSelectedFields() override;
    void RefreshButtons() override;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    bool OnCommand(int id, int code) override;

private:
    CFileListOptions::FieldList ModeList() const;
    std::uint32_t EligibilityBit() const;
    void BuildFieldTree(QTreeWidgetItem* parent, int group);
    bool IsFieldChosen(int group, int tag) const;
    void FillChosenList();
    void InsertRow(int position, TilesData* data, const QString& text, bool selected);
    QTreeWidgetItem* FindGroupNode(int group) const;
    QTreeWidgetItem* MakeGroupNode(QTreeWidgetItem* parent, int group);
    QString AncestorPath(QTreeWidgetItem* node) const;
    void EnableButton(int id, bool on);
    void DeleteItemData();

    orquil::ui::CMultiplePropertyPickerDialogTree* m_tree;
    CTilesPropertyListCtrl* m_list;
    CMetadataHandler* m_handler;
    LockedSharedRef<CFileListOptions> m_fileList;
    std::vector<TilesData*> m_chosen;
    std::vector<CTilesInfo> m_optionItems;
    bool m_countColumn;
    int m_mode;
};

/// Runs the picker modally over the handler's fields: IDOK when it wrote the list; IDCANCEL
/// without a built handler or options.
INT_PTR RunTilesPickerDialog(CMetadataHandler* handler, LockedSharedRef<CFileListOptions> fileList,
                             QWidget* parent, int mode);

} // namespace orquil::browser
