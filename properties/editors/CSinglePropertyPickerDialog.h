#pragma once
// The field choosers without an ordered result: several fields checked in a tree (for the
// placeholders of text templates), or one field chosen (to sort the file list by). Both show the
// metadata groups and the fields that pass a use-flag filter.

#include "metadata/MetadataFieldTree.h"
#include "ui/CDialog.h"
#include "ui/pickers/CMultiplePropertyPickerDialogTree.h"

#include <QTreeWidget>

#include <memory>
#include <vector>

class CMetadataHandler;

inline constexpr int IDD_FIELD_CHOOSER = 225;
inline constexpr int IDC_FIELD_CHOOSER_TREE = 3774;
inline constexpr int IDC_FIELD_CHOOSER_CAPTION = 3776;

class CMultiplePropertyPickerDialog : public orquil::ui::CDialog, public orquil::ui::IMultiplePropertyPickerController {
public:
    CMultiplePropertyPickerDialog(CMetadataHandler* handler, QWidget* parent, std::uint32_t filter, UINT titleId,
                                  bool skipCatalogue);
    ~CMultiplePropertyPickerDialog() override;

    /// After IDOK: one entry per checked field, in tree order.
    const std::vector<int>& GetGroups() const { return m_groups; }
    const std::vector<METADATA_TAG>& GetTags() const { return m_tags; }
    orquil::ui::CMultiplePropertyPickerDialogTree* GetTree() const { return m_tree; }

    void OnSelectionChanged(bool anyChecked) override;
    bool IsFieldItem(QTreeWidgetItem* item) override { return item && item->childCount() == 0; }
    void OnTreeSelectionChanged(QTreeWidgetItem*) override {}
    void OnListDeleteKey() override {}
    void OnListItemDoubleClicked(int) override {}
    void OnListItemStateChanged(int) override {}
    void RemoveSelectedFields() override {}
    void RefreshButtons() override {}

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;

private:
    void AddFieldTreeNode(QTreeWidgetItem* parent, CTree::Node* node);

    CMetadataHandler* m_handler;
    std::uint32_t m_filter;
    UINT m_titleId;
    bool m_skipCatalogue;
    std::vector<int> m_groups;
    std::vector<METADATA_TAG> m_tags;
    std::unique_ptr<MetadataFieldTree> m_fields;
    orquil::ui::CMultiplePropertyPickerDialogTree* m_tree;
};

class CSinglePropertyPickerDialog : public orquil::ui::CDialog {
public:
    CSinglePropertyPickerDialog(CMetadataHandler* handler, QWidget* parent = nullptr, std::uint32_t filter = 0,
                                UINT titleId = 0);
    ~CSinglePropertyPickerDialog() override;

    /// After IDOK: the chosen field; both -1 when no field was chosen.
    int GetGroup() const { return m_group; }
    METADATA_TAG GetTag() const { return m_tag; }
    QTreeWidget* GetTree() const { return m_tree; }

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;

private:
    void AddFieldTreeNode(QTreeWidgetItem* parent, CTree::Node* node);
    void StoreSelection();

    QTreeWidget* m_tree;
    int m_group = -1;
    METADATA_TAG m_tag = -1;
    CMetadataHandler* m_handler;
    std::uint32_t m_filter;
    UINT m_titleId;
    std::unique_ptr<MetadataFieldTree> m_fields;
};
