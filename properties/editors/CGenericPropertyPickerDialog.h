#pragma once
// The generic metadata field picker: the offered fields in a check tree grouped like the metadata
// groups, the chosen ones as an ordered list, with Add, Remove, Move up and down and Reset. Its
// result is the chosen fields' tags in list order.

#include "metadata/MetadataField.h"
#include "ui/CDialog.h"
#include "ui/pickers/CMultiplePropertyPickerDialogTree.h"

#include <QTreeWidget>

#include <vector>

class CMetadataHandler;

inline constexpr int IDD_GENERIC_FIELD_PICKER = 102;
inline constexpr int IDC_PICKER_RESET = 3004;
inline constexpr int IDC_PICKER_ADD = 3005;
inline constexpr int IDC_PICKER_REMOVE = 3006;
inline constexpr int IDC_PICKER_TREE = 3010;
inline constexpr int IDC_PICKER_TREE_TITLE = 3011;
inline constexpr int IDC_PICKER_LIST_TITLE = 3012;
inline constexpr int IDC_PICKER_LIST_FRAME = 3015;
inline constexpr int IDC_PICKER_UP = 3016;
inline constexpr int IDC_PICKER_DOWN = 3017;
inline constexpr int IDC_PICKER_LIST = 52;

/// The record of a tree item or a chosen row: its group and field (null for a group item).
struct PickerItemData {
    int group = 0;
    const MetadataField* field = nullptr;
};

/// Whether any field picker offers the tag (a few internal fields never show).
bool IsPickerOfferedTag(METADATA_TAG tag);

class CPropertyPickerListCtrl : public QTreeWidget {
public:
    explicit CPropertyPickerListCtrl(orquil::ui::IMultiplePropertyPickerController* controller,
                                     QWidget* parent = nullptr);
    int GetNextSelected(int from) const;
    static PickerItemData* RowData(const QTreeWidgetItem* row);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    orquil::ui::IMultiplePropertyPickerController* m_controller;
};

class CGenericPropertyPickerDialog : public orquil::ui::CDialog, public orquil::ui::IMultiplePropertyPickerController {
public:
    CGenericPropertyPickerDialog(CMetadataHandler* handler, std::vector<METADATA_TAG> tags, QWidget* parent,
                                 const std::vector<METADATA_TAG>* defaults, bool resetOffered);
    ~CGenericPropertyPickerDialog() override;

    /// Cleared: Add takes one field at a time into an empty list.
    void SetMultiChoice(bool multi) { m_multiChoice = multi; }
    bool IsMultiChoice() const { return m_multiChoice; }
    /// After IDOK: the chosen fields in list order.
    const std::vector<METADATA_TAG>& GetTags() const { return m_tags; }

    orquil::ui::CMultiplePropertyPickerDialogTree* GetTree() const { return m_tree; }
    CPropertyPickerListCtrl* GetList() const { return m_list; }
    /// The tree item of the field with the tag, null when it is not in the tree.
    QTreeWidgetItem* FindFieldItem(METADATA_TAG tag) const;
    QTreeWidgetItem* FindGroupItem(int group) const;

    void OnAdd();
    void OnRemove();
    void OnUp();
    void OnDown();
    virtual void OnReset();

    // IMultiplePropertyPickerController
    void OnSelectionChanged(bool) override { UpdateButtons(); }
    bool IsFieldItem(QTreeWidgetItem* item) override { return item && item->childCount() == 0; }
    void OnTreeSelectionChanged(QTreeWidgetItem*) override { UpdateButtons(); }
    void OnListDeleteKey() override { OnRemove(); }
    void OnListItemDoubleClicked(int row) override;
    void OnListItemStateChanged(int) override { UpdateButtons(); }
    void RemoveSelectedFields() override { OnRemove(); }
    void RefreshButtons() override { UpdateButtons(); }

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    bool OnCommand(int id, int code) override;
    /// Which groups and fields the tree offers.
    virtual bool IsOfferedGroup(int group) const { (void)group; return true; }
    virtual bool IsOfferedField(int group, METADATA_TAG tag) const { (void)group; return IsPickerOfferedTag(tag); }
    /// Whether a chosen row may go back to the tree, and the selected rows be removed.
    virtual bool CanMoveToTree(const PickerItemData& data) const { (void)data; return true; }
    virtual bool CanRemoveSelected() const;

    void PlaceFieldsByPosition(std::vector<std::pair<QTreeWidgetItem*, int>>& positions);
    void MoveFieldToList(QTreeWidgetItem* item, int position);
    bool MoveFieldToTree(int row);
    void UpdateButtons();
    CMetadataHandler* GetHandler() const { return m_handler; }

private:
    void AddGroupToTree(std::vector<std::pair<QTreeWidgetItem*, int>>& positions, QTreeWidgetItem* parent, int group);
    QTreeWidgetItem* MakeGroupItem(QTreeWidgetItem* parent, int group);
    void EnableButton(int id, bool on);
    void DeleteItemData();

    orquil::ui::CMultiplePropertyPickerDialogTree* m_tree;
    CPropertyPickerListCtrl* m_list;
    CMetadataHandler* m_handler;
    std::vector<METADATA_TAG> m_tags;
    std::vector<METADATA_TAG> m_defaults;
    bool m_hasDefaults;
    bool m_resetOffered;
    bool m_multiChoice = true;
};
