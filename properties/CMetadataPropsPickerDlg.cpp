/*
 * Lets the user edit a metadata view as check boxes in a tree and store it under a name. The
 * dialog is itself the view object: loading fills the inherited m_rows and ShowMakerNotes, the
 * boxes are set from the rows, and StoreView rebuilds both from the boxes before SaveView. Edits
 * set m_modified, and switching views or pressing OK then asks through PromptUnsavedChanges first.
 * m_rememberedIndex holds the list entry being edited, so a refused switch can return to it.
 * OnInitDialog fills the list and tree and has to run before the dialog is shown, as DoModal does.
 */
#include "properties/CMetadataPropsPickerDlg.h"

#include "core/CFeatureTable.h"
#include "filemodel/data/CDataManager.h"
#include "metadata/CMetadataHandler.h"
#include "platform/base/Text.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/window/PromptService.h"
#include "properties/CPropsGroupContainer.h"
#include "properties/MetadataViewFields.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

using orquil::ui::CMultiplePropertyPickerDialogTree;

namespace {

constexpr UINT kPickerBuiltInViewString = 348;
// Strings 344 to 347 are names that OnInitDialog leaves out of the list of saved views.
constexpr UINT kPickerFirstReservedString = 344;
constexpr UINT kDeleteViewQuestionString = 22252;
constexpr UINT kPickerTitleString = 22254;
constexpr int kPickerCaptionsFeature = 3;

// One runner serves every instance of the dialog; while it is empty, RunPrompt shows the prompt
// with exec().
CMetadataPropsPickerDlg::PromptRunner& PickerPromptRunner()
{
    static CMetadataPropsPickerDlg::PromptRunner runner;
    return runner;
}

QString PickerText(UINT id)
{
    return QString::fromStdU16String(orquil::lang::LoadString(id));
}

} // namespace

void CMetadataPropsPickerDlg::SetPromptRunner(PromptRunner runner)
{
    PickerPromptRunner() = std::move(runner);
}

CMetadataPropsPickerDlg::CMetadataPropsPickerDlg(CDataManager* data, std::u16string programKey, QWidget* parent)
    : QDialog(parent), m_data(data), m_programKey(std::move(programKey)),
      m_builtInName(orquil::lang::LoadString(kPickerBuiltInViewString)),
      m_tree(new CMultiplePropertyPickerDialogTree(this)), m_viewList(new QComboBox(this)),
      m_showMakerNotes(new QCheckBox(this)), m_delete(new QPushButton(this)), m_save(new QPushButton(this))
{
    MetadataViewFieldOrder();
    setWindowTitle(PickerText(kPickerTitleString));
    m_tree->setProperty("controlId", kFieldTree);
    m_tree->setHeaderHidden(true);
    m_viewList->setProperty("controlId", kViewList);
    m_showMakerNotes->setProperty("controlId", kShowMakerNotes);
    // The control number doubles as the string id, here and for the tips of the two buttons.
    m_showMakerNotes->setText(PickerText(kShowMakerNotes));
    m_delete->setProperty("controlId", kDeleteButton);
    m_delete->setIcon(style()->standardIcon(QStyle::SP_TrashIcon));
    m_delete->setToolTip(PickerText(kDeleteButton));
    m_save->setProperty("controlId", kSaveButton);
    m_save->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
    m_save->setToolTip(PickerText(kSaveButton));
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    top->addWidget(m_viewList, 1);
    top->addWidget(m_save);
    top->addWidget(m_delete);
    layout->addLayout(top);
    layout->addWidget(m_tree, 1);
    layout->addWidget(m_showMakerNotes);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &CMetadataPropsPickerDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    // activated is sent only for a user's choice, so the setCurrentIndex calls in this class do
    // not come back into OnViewSelected.
    connect(m_viewList, QOverload<int>::of(&QComboBox::activated), this, [this](int index) { OnViewSelected(index); });
    connect(m_save, &QPushButton::clicked, this, [this] { OnSaveView(); });
    connect(m_delete, &QPushButton::clicked, this, [this] { OnDeleteView(); });
    // clicked, unlike toggled, is not sent by setChecked, so loading a view does not count as an
    // edit.
    connect(m_showMakerNotes, &QCheckBox::clicked, this, [this] { OnShowMakerNotesClicked(); });
    resize(360, 480);
}

CMetadataPropsPickerDlg::~CMetadataPropsPickerDlg() = default;

int CMetadataPropsPickerDlg::RunPrompt(QDialog& dialog)
{
    return PickerPromptRunner() ? PickerPromptRunner()(dialog) : dialog.exec();
}

int CMetadataPropsPickerDlg::DoModal()
{
    OnInitDialog();
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

void CMetadataPropsPickerDlg::OnInitDialog()
{
    m_viewList->clear();
    m_viewList->addItem(QString::fromStdU16String(m_builtInName));
    // The built-in view sits at entry 0 and cannot be deleted, so Delete starts disabled.
    m_viewList->setCurrentIndex(0);
    m_delete->setEnabled(false);
    std::vector<std::u16string> saved;
    if (EnumMetadataViews(m_programKey, saved)) {
        for (const std::u16string& name : saved) {
            bool reserved = false;
            for (UINT id = kPickerFirstReservedString; id < kPickerFirstReservedString + 4; ++id)
                reserved = reserved || name == orquil::lang::LoadString(id);
            if (!reserved)
                m_viewList->addItem(QString::fromStdU16String(name));
        }
    }
    std::u16string last;
    GetCurrentMetadataViewName(m_programKey, last);
    int found = -1;
    // Starts at 1 because entry 0 is the fallback anyway. An empty last name, or one that is not
    // in the list, leaves found at -1 and the default rows are used.
    for (int i = 1; i < m_viewList->count() && !last.empty(); ++i)
        if (m_viewList->itemText(i).compare(QString::fromStdU16String(last), Qt::CaseInsensitive) == 0) {
            found = i;
            break;
        }
    if (found < 0) {
        m_rows.clear();
        FillDefaultMetadataView(m_rows);
    } else {
        m_viewList->setCurrentIndex(found);
        // The rows have to be loaded before the tree is built, because AddGroupToTree reads them
        // to decide which boxes start checked.
        LoadMetadataView(*this, m_programKey, m_viewList->itemText(found).toStdU16String());
        m_showMakerNotes->setChecked(ShowMakerNotes != FALSE);
        m_delete->setEnabled(true);
    }
    m_rememberedIndex = m_viewList->currentIndex();
    // Tree items keep raw pointers to the records, and m_groupStates is keyed by item, so the
    // items go first and both stores are emptied with them.
    m_tree->clear();
    m_records.clear();
    m_groupStates.clear();
    m_tree->SetController(this);
    // Makes OnSelectionChanged return at once for any notice the inserts cause.
    m_applyingChecks = true;
    AddGroupToTree(0, nullptr, 0);
    m_applyingChecks = false;
    RefreshGroupStates();
    m_tree->expandAll();
    // Cleared last, so that nothing done while filling the dialog counts as an edit.
    m_modified = false;
}

// Adds an item for the group, its fields below that, then its child groups by recursion. Group 0
// is the root and gets no item, so its children land at the top level. Without a data manager or
// handler the tree stays empty.
void CMetadataPropsPickerDlg::AddGroupToTree(int group, QTreeWidgetItem* parent, int depth)
{
    CMetadataHandler* handler = m_data ? m_data->GetMetadataHandler() : nullptr;
    // Nesting without a repeat cannot go deeper than the number of groups, so the depth test ends
    // a child list that loops back on itself.
    if (!handler || group < 0 || group >= CMetadataHandler::kGroupCount || depth > CMetadataHandler::kGroupCount)
        return;
    const CMetadataHandler::FieldGroup& record = handler->GetFieldGroups()[static_cast<std::size_t>(group)];
    if (group != 0 && (!record.tags.empty() || !record.children.empty())) {
        auto data = std::make_unique<ItemRecord>();
        data->group = group;
        // parent now means the new item, so the fields and child groups added below hang from it.
        parent = m_tree->InsertSorted(parent, QString::fromStdU16String(record.name),
                                      CMultiplePropertyPickerDialogTree::kStateUnchecked, data.get());
        // Moving the unique_ptr does not move the record, so the pointer given to the tree item
        // stays valid.
        m_records.push_back(std::move(data));
        m_groupStates[parent] = CMultiplePropertyPickerDialogTree::kStateUnchecked;
    }
    for (const METADATA_TAG tag : record.tags) {
        if (tag < 0 || tag >= kMetadataTagCount || !IsMetadataViewTag(tag))
            continue;
        const MetadataField* field = handler->GetTagSlot(tag).field.get();
        // Tag 28 is listed only while kPickerCaptionsFeature is enabled.
        if (!field || (tag == 28 && !IsFeatureEnabled(kPickerCaptionsFeature)))
            continue;
        auto data = std::make_unique<ItemRecord>();
        data->field = field;
        data->group = group;
        const int state = IsFieldInView(*data) ? CMultiplePropertyPickerDialogTree::kStateChecked
                                               : CMultiplePropertyPickerDialogTree::kStateUnchecked;
        m_tree->InsertSorted(parent, QString::fromStdU16String(field->Name()), state, data.get());
        m_records.push_back(std::move(data));
    }
    for (const std::int32_t child : record.children)
        if (IsMetadataViewGroup(child))
            AddGroupToTree(child, parent, depth + 1);
}

// Group and tag both have to match, so a tag listed under two groups is checked only where the
// view has it. Title rows do not count.
bool CMetadataPropsPickerDlg::IsFieldInView(const ItemRecord& record) const
{
    if (!record.field)
        return false;
    return std::any_of(m_rows.begin(), m_rows.end(), [&](const CCustomPropertyData& row) {
        return !row.IsTitle && row.Group == record.group && row.Tag == record.field->GetTag();
    });
}

bool CMetadataPropsPickerDlg::IsFieldItem(QTreeWidgetItem* item)
{
    const auto* record = static_cast<const ItemRecord*>(CMultiplePropertyPickerDialogTree::GetItemData(item));
    return record && record->field;
}

// Matches by tag alone, so a tag listed under several groups yields the first one in tree order.
QTreeWidgetItem* CMetadataPropsPickerDlg::FindFieldItem(METADATA_TAG tag) const
{
    for (QTreeWidgetItem* item = m_tree->FirstItem(); item; item = m_tree->NextTreeItem(item)) {
        const auto* record = static_cast<const ItemRecord*>(CMultiplePropertyPickerDialogTree::GetItemData(item));
        if (record && record->field && record->field->GetTag() == tag)
            return item;
    }
    return nullptr;
}

// Sets the field boxes from m_rows and leaves the group boxes to RefreshGroupStates. The flag
// keeps these changes from being taken for clicks.
void CMetadataPropsPickerDlg::ApplyViewChecks()
{
    m_applyingChecks = true;
    for (QTreeWidgetItem* item = m_tree->FirstItem(); item; item = m_tree->NextTreeItem(item)) {
        const auto* record = static_cast<const ItemRecord*>(CMultiplePropertyPickerDialogTree::GetItemData(item));
        if (record && record->field)
            CMultiplePropertyPickerDialogTree::SetItemState(
                item, IsFieldInView(*record) ? CMultiplePropertyPickerDialogTree::kStateChecked
                                             : CMultiplePropertyPickerDialogTree::kStateUnchecked);
    }
    m_applyingChecks = false;
    RefreshGroupStates();
}

void CMetadataPropsPickerDlg::RefreshGroupStates()
{
    // Depth first from the leaves: a group is checked when all its fields are, partly when some.
    std::function<int(QTreeWidgetItem*)> stateOf = [&](QTreeWidgetItem* item) -> int {
        if (item->childCount() == 0)
            return CMultiplePropertyPickerDialogTree::GetItemState(item);
        bool anyChecked = false, anyUnchecked = false;
        for (int i = 0; i < item->childCount(); ++i) {
            const int child = stateOf(item->child(i));
            // A partly checked child counts as both checked and unchecked, which carries the
            // partial state up through every level above it.
            anyChecked = anyChecked || child == CMultiplePropertyPickerDialogTree::kStateChecked ||
                         child == CMultiplePropertyPickerDialogTree::kStatePartly;
            anyUnchecked = anyUnchecked || child == CMultiplePropertyPickerDialogTree::kStateUnchecked ||
                           child == CMultiplePropertyPickerDialogTree::kStatePartly;
        }
        const int state = anyChecked && anyUnchecked ? CMultiplePropertyPickerDialogTree::kStatePartly
                          : anyChecked               ? CMultiplePropertyPickerDialogTree::kStateChecked
                                                     : CMultiplePropertyPickerDialogTree::kStateUnchecked;
        CMultiplePropertyPickerDialogTree::SetItemState(item, state);
        // OnSelectionChanged compares against this value; a stale one would make a computed state
        // look like a click.
        m_groupStates[item] = state;
        return state;
    };
    for (int i = 0; i < m_tree->topLevelItemCount(); ++i)
        stateOf(m_tree->topLevelItem(i));
}

// Finds out what was clicked by comparing each group's box with its stored state. When none
// differs, a field was clicked and only the group states need refreshing.
void CMetadataPropsPickerDlg::OnSelectionChanged(bool)
{
    if (m_applyingChecks)
        return;
    // A group whose box was clicked sets all its fields.
    for (auto& [item, last] : m_groupStates) {
        const int now = CMultiplePropertyPickerDialogTree::GetItemState(item);
        if (now == last)
            continue;
        // Fields get a full state only. A group stored as partly checked whose box now reads
        // checked has all its fields checked; any other new state clears them.
        const int fields = now == CMultiplePropertyPickerDialogTree::kStateChecked
                               ? CMultiplePropertyPickerDialogTree::kStateChecked
                               : CMultiplePropertyPickerDialogTree::kStateUnchecked;
        std::function<void(QTreeWidgetItem*)> setAll = [&](QTreeWidgetItem* node) {
            for (int i = 0; i < node->childCount(); ++i) {
                CMultiplePropertyPickerDialogTree::SetItemState(node->child(i), fields);
                setAll(node->child(i));
            }
        };
        setAll(item);
        // One click changes one group box; RefreshGroupStates then brings its parents and
        // subgroups into line.
        break;
    }
    RefreshGroupStates();
    m_modified = true;
    m_rememberedIndex = m_viewList->currentIndex();
}

void CMetadataPropsPickerDlg::OnShowMakerNotesClicked()
{
    m_modified = true;
    m_rememberedIndex = m_viewList->currentIndex();
}

// Ignores case, as the search in OnInitDialog does. An unknown name leaves the selection as it
// was.
void CMetadataPropsPickerDlg::SelectByName(const std::u16string& name)
{
    for (int i = 0; i < m_viewList->count(); ++i)
        if (m_viewList->itemText(i).compare(QString::fromStdU16String(name), Qt::CaseInsensitive) == 0) {
            m_viewList->setCurrentIndex(i);
            m_rememberedIndex = i;
            return;
        }
}

void CMetadataPropsPickerDlg::OnViewSelected(int index)
{
    // The list already shows the new entry when this runs. Going back first lets
    // PromptUnsavedChanges read the name of the edited view, and leaves the list there if the user
    // cancels.
    m_viewList->setCurrentIndex(m_rememberedIndex);
    if (m_modified && !PromptUnsavedChanges())
        return;
    // index is still right after a save under a new name, because addItem appends at the end.
    m_viewList->setCurrentIndex(index);
    m_rememberedIndex = index;
    const std::u16string name = m_viewList->currentText().toStdU16String();
    if (IsBuiltInName(name)) {
        m_delete->setEnabled(false);
        return;
    }
    m_delete->setEnabled(true);
    LoadMetadataView(*this, m_programKey, name);
    m_showMakerNotes->setChecked(ShowMakerNotes != FALSE);
    ApplyViewChecks();
    m_modified = false;
}

// Returns false when the prompt is cancelled or the name is empty; nothing is stored then and
// m_modified keeps its value.
bool CMetadataPropsPickerDlg::SaveAsNewName()
{
    CMetadataViewPromptNameDlg prompt(m_programKey, this);
    if (RunPrompt(prompt) != QDialog::Accepted || prompt.m_name.empty())
        return false;
    // Asked before StoreView, because a name just stored would already exist and never get its
    // list entry. Saving to an existing name adds no second entry.
    if (!MetadataViewExists(m_programKey, prompt.m_name))
        m_viewList->addItem(QString::fromStdU16String(prompt.m_name));
    StoreView(prompt.m_name);
    m_modified = false;
    SelectByName(prompt.m_name);
    m_delete->setEnabled(!IsBuiltInName(m_viewList->currentText().toStdU16String()));
    return true;
}

// True means the caller may go on, with the edits saved or dropped. False means the step is called
// off and the edits stay pending.
bool CMetadataPropsPickerDlg::PromptUnsavedChanges()
{
    const std::u16string name = m_viewList->currentText().toStdU16String();
    CMetadataViewPromptUnsavedDlg prompt(this);
    prompt.m_saveAllowed = IsBuiltInName(name) ? 0 : 1;
    if (RunPrompt(prompt) != QDialog::Accepted)
        return false;
    if (prompt.m_save) {
        StoreView(name);
        m_modified = false;
        return true;
    }
    // Cancelling the name prompt also calls off the step that led here.
    if (prompt.m_saveAs)
        return SaveAsNewName();
    // Neither save was chosen, so the edits are given up by clearing the flag.
    m_modified = false;
    return true;
}

void CMetadataPropsPickerDlg::OnSaveView()
{
    const std::u16string name = m_viewList->currentText().toStdU16String();
    // The built-in view is not stored under its own name, so the user is asked for a new one
    // straight away.
    if (IsBuiltInName(name)) {
        SaveAsNewName();
        return;
    }
    CMetadataViewPromptSaveDlg prompt(this);
    if (RunPrompt(prompt) != QDialog::Accepted)
        return;
    if (prompt.m_save) {
        StoreView(name);
        m_modified = false;
    } else if (prompt.m_saveAs) {
        SaveAsNewName();
    }
}

void CMetadataPropsPickerDlg::StoreView(const std::u16string& name)
{
    ShowMakerNotes = m_showMakerNotes->isChecked() ? TRUE : FALSE;
    std::vector<CCustomPropertyData> made;
    std::vector<QTreeWidgetItem*> checked;
    m_tree->GetSelectedItems(checked);
    for (QTreeWidgetItem* item : checked) {
        const auto* record = static_cast<const ItemRecord*>(CMultiplePropertyPickerDialogTree::GetItemData(item));
        // Group items can be among the checked ones; their null field keeps them out of the view.
        if (record && record->field)
            AddViewField(made, record->field->GetTag(), record->group, false, u"");
    }
    // Whatever order the fields were checked in, a stored view keeps the canonical one.
    m_rows.clear();
    // If the order has tag 5 before tag 9, boxes read as 9, 5 are stored as 5, 9. A tag the order
    // does not list is dropped, and rows sharing a tag stay in the order they were made.
    for (const METADATA_TAG tag : MetadataViewFieldOrder())
        for (const CCustomPropertyData& row : made)
            if (row.Tag == tag)
                m_rows.push_back(row);
    SaveView(m_programKey, name);
}

void CMetadataPropsPickerDlg::OnDeleteView()
{
    const int index = m_viewList->currentIndex();
    const std::u16string name = m_viewList->currentText().toStdU16String();
    // The index test covers -1, when nothing is selected, as well as entry 0.
    if (index <= 0 || IsBuiltInName(name))
        return;
    std::u16string question = orquil::lang::LoadString(kDeleteViewQuestionString);
    if (const std::size_t at = question.find(u"%1"); at != std::u16string::npos)
        question.replace(at, 2, name);
    if (MessageBoxW(nullptr, question.c_str(), nullptr, MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    DeleteMetadataView(m_programKey, name);
    m_viewList->removeItem(index);
    const int previous = std::max(index - 1, 0);
    m_viewList->setCurrentIndex(previous);
    // This and the cleared flag have to be set before OnViewSelected, which returns to the
    // remembered entry and prompts for pending edits. Otherwise it would use the removed entry's
    // index and offer to save edits to the deleted view.
    m_rememberedIndex = previous;
    m_modified = false;
    // Called directly because setCurrentIndex does not send activated. Deleting entry 3 selects
    // entry 2; deleting entry 1 ends on the built-in view.
    OnViewSelected(previous);
}

void CMetadataPropsPickerDlg::accept()
{
    // Cancelling the prompt keeps the dialog open.
    if (m_modified && !PromptUnsavedChanges())
        return;
    // Read after the prompt, because saving under a new name changes the selected entry.
    const std::u16string name = m_viewList->currentText().toStdU16String();
    m_resultName = IsBuiltInName(name) ? std::u16string() : name;
    QDialog::accept();
}
