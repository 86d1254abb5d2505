#pragma once
// The caption's field picker: the metadata fields in their groups, each with a check box; OK
// gives the chosen fields as one caption text of "<group:field>" tokens, in the tree's order.

#include <QDialog>

#include <string>
#include <vector>

class CMetadataHandler;
class QTreeWidgetItem;

namespace orquil::ui {
class CMultiplePropertyPickerDialogTree;
}

namespace orquil::print {

class CCaptionFieldPicker : public QDialog {
public:
    CCaptionFieldPicker(CMetadataHandler& handler, QWidget* parent = nullptr);
    ~CCaptionFieldPicker() override;

    orquil::ui::CMultiplePropertyPickerDialogTree* Tree() const { return m_tree; }
    /// The groups and tags of the checked fields, in the tree's order.
    const std::vector<int>& ChosenGroups() const { return m_groups; }
    const std::vector<int>& ChosenTags() const { return m_tags; }
    /// The chosen fields as tokens, one after another.
    std::u16string ChosenText() const;
    /// Checks the field of the tag (tests and callers that preselect); false when not listed.
    bool CheckField(int tag);

    void accept() override;

private:
    class Controller;
    void AddGroup(QTreeWidgetItem* parent, int group, std::vector<bool>& visited);

    CMetadataHandler& m_handler;
    orquil::ui::CMultiplePropertyPickerDialogTree* m_tree = nullptr;
    class QPushButton* m_ok = nullptr;
    Controller* m_controller = nullptr;
    std::vector<std::pair<int, int>> m_records; // group, tag of each field item
    std::vector<int> m_groups;
    std::vector<int> m_tags;
};

/// Runs the picker over the handler; the chosen text, empty when cancelled or nothing chosen.
std::u16string PickCaptionFields(CMetadataHandler& handler, QWidget* parent);

} // namespace orquil::print
