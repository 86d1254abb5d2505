/*
 * Shows the metadata fields of a handler as a tree of groups with check boxes and turns the
 * checked ones into caption tokens. The constructor collects group and tag pairs in m_records,
 * then AddGroup builds the nodes, whose item data point into that vector. It must therefore not
 * grow or be reordered while the tree exists. On OK, accept copies the checked pairs into m_groups
 * and m_tags, two lists that run in step, and ChosenText formats them.
 */
#include "output/print/CCaptionFieldPicker.h"

#include "output/print/PrintStrings.h"

#include "filemodel/MetadataTemplate.h"
#include "metadata/CMetadataHandler.h"
#include "ui/pickers/CMultiplePropertyPickerDialogTree.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace orquil::print {

namespace {

constexpr UINT IDS_PICKER_TITLE = 13247;

using orquil::ui::CMultiplePropertyPickerDialogTree;

} // namespace

// Receives the tree's callbacks for the picker. Only two matter here: the change of checks, which
// enables OK while something is checked, and the test for field items.
class CCaptionFieldPicker::Controller : public orquil::ui::IMultiplePropertyPickerController {
public:
    explicit Controller(CCaptionFieldPicker& picker) : m_picker(picker) {}
    void OnSelectionChanged(bool anyChecked) override
    {
        if (m_picker.m_ok)
            m_picker.m_ok->setEnabled(anyChecked);
    }
    bool IsFieldItem(QTreeWidgetItem* item) override
    {
        // Group nodes are inserted with null data and fields with a pointer to their record, so
        // the data alone tells them apart.
        return item && CMultiplePropertyPickerDialogTree::GetItemData(item) != nullptr;
    }
    void OnTreeSelectionChanged(QTreeWidgetItem*) override {}
    void OnListDeleteKey() override {}
    void OnListItemDoubleClicked(int) override {}
    void OnListItemStateChanged(int) override {}
    void RemoveSelectedFields() override {}
    void RefreshButtons() override {}

private:
    CCaptionFieldPicker& m_picker;
};

CCaptionFieldPicker::CCaptionFieldPicker(CMetadataHandler& handler, QWidget* parent)
    : QDialog(parent), m_handler(handler)
{
    setObjectName(QStringLiteral("CaptionFieldPicker"));
    setWindowTitle(PrintText(IDS_PICKER_TITLE, "Insert Fields"));
    m_tree = new CMultiplePropertyPickerDialogTree(this);
    m_tree->setHeaderHidden(true);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_ok = buttons->button(QDialogButtonBox::Ok);
    m_ok->setText(PrintText(IDS_PRINT_OK, "OK"));
    buttons->button(QDialogButtonBox::Cancel)->setText(PrintText(IDS_PRINT_CANCEL, "Cancel"));
    m_ok->setEnabled(false);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tree, 1);
    layout->addWidget(buttons);
    resize(360, 480);

    // Records are stored whole first: the items keep pointers into the table.
    const auto& groups = m_handler.GetFieldGroups();
    const auto& slots = m_handler.GetTagSlots();
    // Starts at 1 because group 0 is the root, which gets no node. The range test on the tag comes
    // before it is used as an index into slots.
    for (int group = 1; group < CMetadataHandler::kGroupCount; ++group)
        for (METADATA_TAG tag : groups[static_cast<std::size_t>(group)].tags)
            if (tag >= 0 && tag < kMetadataTagCount && slots[static_cast<std::size_t>(tag)].field)
                m_records.emplace_back(group, tag);
    // The groups below the root first, in the handler's nesting; then any group left over.
    std::vector<bool> visited(CMetadataHandler::kGroupCount, false);
    for (std::int32_t child : groups[0].children)
        AddGroup(nullptr, child, visited);
    // Groups already reached through the root return at once by their visited mark; the others are
    // placed at the top level.
    for (int group = 1; group < CMetadataHandler::kGroupCount; ++group)
        AddGroup(nullptr, group, visited);
    m_controller = new Controller(*this);
    m_tree->SetController(m_controller);
}

// The tree is a child widget and outlives this body, as Qt deletes children in the base
// destructor. It has to let go of the controller before that is deleted, or it would keep a
// dangling pointer.
CCaptionFieldPicker::~CCaptionFieldPicker()
{
    m_tree->SetController(nullptr);
    delete m_controller;
}

// Adds a group, its fields and then its subgroups, depth first. The visited mark is set before
// descending, so a group is placed once at most and a cycle among the children cannot recurse
// forever.
void CCaptionFieldPicker::AddGroup(QTreeWidgetItem* parent, int group, std::vector<bool>& visited)
{
    if (group <= 0 || group >= CMetadataHandler::kGroupCount || visited[static_cast<std::size_t>(group)])
        return;
    visited[static_cast<std::size_t>(group)] = true;
    const CMetadataHandler::FieldGroup& record = m_handler.GetFieldGroups()[static_cast<std::size_t>(group)];
    bool hasFields = false;
    for (const auto& [g, tag] : m_records)
        hasFields = hasFields || g == group;
    if (!hasFields && record.children.empty())
        return;
    std::u16string name;
    m_handler.GetGroupName(group, name);
    QTreeWidgetItem* node = m_tree->InsertSorted(parent, QString::fromStdU16String(name),
                                                 CMultiplePropertyPickerDialogTree::kStateNone, nullptr);
    // Bound by reference because the address of the entry becomes the item's data; the address of
    // a copy would dangle after the loop.
    for (auto& entry : m_records) {
        if (entry.first != group)
            continue;
        std::u16string field;
        m_handler.GetFieldName(entry.second, field);
        m_tree->InsertSorted(node, QString::fromStdU16String(field), CMultiplePropertyPickerDialogTree::kStateUnchecked,
                             &entry);
    }
    for (std::int32_t child : record.children)
        AddGroup(node, child, visited);
    // A group with children but no fields gets a node first, and only after the recursion is it
    // known whether anything landed in it. Deleting a QTreeWidgetItem also takes it out of its
    // parent.
    if (node->childCount() == 0)
        delete node;
}

// Stops at the first item with the tag, so a tag listed in two groups is checked only in the one
// that comes first in the tree.
bool CCaptionFieldPicker::CheckField(int tag)
{
    for (QTreeWidgetItem* item = m_tree->FirstItem(); item; item = m_tree->NextTreeItem(item)) {
        // The data is an untyped pointer, so this cast has to match the element type of m_records.
        auto* entry = static_cast<std::pair<int, int>*>(CMultiplePropertyPickerDialogTree::GetItemData(item));
        if (entry && entry->second == tag) {
            m_tree->SetFieldCheck(item, true);
            return true;
        }
    }
    return false;
}

void CCaptionFieldPicker::accept()
{
    // Both lists start afresh and get one entry each per field, so index i means the same field in
    // both. Items without data are passed over.
    m_groups.clear();
    m_tags.clear();
    std::vector<QTreeWidgetItem*> checked;
    m_tree->GetSelectedItems(checked);
    for (QTreeWidgetItem* item : checked)
        if (auto* entry = static_cast<std::pair<int, int>*>(CMultiplePropertyPickerDialogTree::GetItemData(item))) {
            m_groups.push_back(entry->first);
            m_tags.push_back(entry->second);
        }
    QDialog::accept();
}

// Works from the lists filled by accept, so it is empty until the dialog has been accepted.
std::u16string CCaptionFieldPicker::ChosenText() const
{
    std::u16string text;
    for (std::size_t i = 0; i < m_tags.size(); ++i)
        text += FormatMetadataToken(m_handler, m_groups[i], m_tags[i]);
    return text;
}

// The text is built as a string of its own before the picker on the stack is destroyed.
std::u16string PickCaptionFields(CMetadataHandler& handler, QWidget* parent)
{
    CCaptionFieldPicker picker(handler, parent);
    if (picker.exec() != QDialog::Accepted)
        return {};
    return picker.ChosenText();
}

} // namespace orquil::print
