#include "properties/editors/CSinglePropertyPickerDialog.h"

#include "core/ui/DialogTemplates.h"
#include "platform/lang/LanguageBundle.h"
#include "properties/editors/CGenericPropertyPickerDialog.h"

#include <QLabel>
#include <QLayout>

using orquil::ui::CMultiplePropertyPickerDialogTree;

namespace {

constexpr UINT IDS_MULTIPLE_CAPTION = 1375;
constexpr UINT IDS_MULTIPLE_TITLE = 1376;
constexpr UINT IDS_SINGLE_TITLE = 1377;
constexpr UINT IDS_SINGLE_CAPTION = 1378;
constexpr UINT IDS_CATALOGUE_GROUP_NAME = 17063;
constexpr int kTableRole = Qt::UserRole + 10;
constexpr int kFieldRole = Qt::UserRole + 11;

QString ChooserText(UINT id) { return QString::fromStdU16String(orquil::lang::LoadString(id)); }

MetadataFieldTable* TableOf(CTree::Node* node)
{
    auto* fieldNode = dynamic_cast<MetadataFieldTree::MetadataFieldTreeNode*>(node);
    return fieldNode ? fieldNode->GetFieldTable() : nullptr;
}

// Puts the tree in the template's place for it.
void PlaceTree(orquil::ui::CDialog& dialog, QTreeWidget* tree)
{
    QWidget* placeholder = dialog.GetDlgItem(IDC_FIELD_CHOOSER_TREE);
    if (placeholder && placeholder->parentWidget() && placeholder->parentWidget()->layout() &&
        orquil::ui::ReplaceInLayout(placeholder->parentWidget()->layout(), placeholder, tree)) {
        tree->setMinimumSize(placeholder->minimumSize());
        placeholder->hide();
        placeholder->setProperty("controlId", QVariant());
    } else {
        tree->setParent(&dialog);
    }
    tree->setProperty("controlId", IDC_FIELD_CHOOSER_TREE);
    tree->show();
}

void SetCaption(orquil::ui::CDialog& dialog, UINT id)
{
    if (auto* caption = qobject_cast<QLabel*>(dialog.GetDlgItem(IDC_FIELD_CHOOSER_CAPTION)))
        caption->setText(ChooserText(id));
}

} // namespace

// ---- several fields ----------------------------------------------------------------------------

CMultiplePropertyPickerDialog::CMultiplePropertyPickerDialog(CMetadataHandler* handler, QWidget* parent,
                                                             std::uint32_t filter, UINT titleId, bool skipCatalogue)
    : CDialog(IDD_FIELD_CHOOSER, parent), m_handler(handler), m_filter(filter), m_titleId(titleId),
      m_skipCatalogue(skipCatalogue), m_fields(std::make_unique<MetadataFieldTree>()),
      m_tree(new CMultiplePropertyPickerDialogTree(this))
{
    m_tree->hide();
}

CMultiplePropertyPickerDialog::~CMultiplePropertyPickerDialog() { m_tree->blockSignals(true); }

BOOL CMultiplePropertyPickerDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setWindowTitle(ChooserText(IDS_MULTIPLE_TITLE));
    SetCaption(*this, IDS_MULTIPLE_CAPTION);
    PlaceTree(*this, m_tree);
    if (m_handler && m_handler->IsBuilt())
        BuildFieldTree(*m_handler, *m_fields, m_filter, 0);
    m_tree->SetController(this);
    AddFieldTreeNode(nullptr, m_fields->GetRoot());
    if (QWidget* ok = GetDlgItem(IDOK))
        ok->setEnabled(false);
    if (m_titleId != 0)
        setWindowTitle(ChooserText(m_titleId));
    return TRUE;
}

void CMultiplePropertyPickerDialog::AddFieldTreeNode(QTreeWidgetItem* parent, CTree::Node* node)
{
    if (!node)
        return;
    if (MetadataFieldTable* table = TableOf(node)) {
        std::u16string name;
        table->GetGroupName(name);
        if (m_skipCatalogue && name == orquil::lang::LoadString(IDS_CATALOGUE_GROUP_NAME))
            return;
        QTreeWidgetItem* group = m_tree->InsertSorted(parent, QString::fromStdU16String(name),
                                                      CMultiplePropertyPickerDialogTree::kStateNone, table);
        for (std::size_t i = 0; i < table->Fields().size(); ++i) {
            const MetadataField* field = table->Fields()[i];
            if (!field || !IsPickerOfferedTag(field->GetTag()))
                continue;
            QTreeWidgetItem* item = m_tree->InsertSorted(group, QString::fromStdU16String(field->Name()),
                                                         CMultiplePropertyPickerDialogTree::kStateUnchecked, nullptr);
            item->setData(0, kFieldRole, static_cast<int>(i));
        }
        parent = group;
    }
    for (CTree::Node* child = node->GetFirstChild(); child; child = child->GetNextSibling())
        AddFieldTreeNode(parent, child);
}

void CMultiplePropertyPickerDialog::OnSelectionChanged(bool anyChecked)
{
    if (QWidget* ok = GetDlgItem(IDOK))
        ok->setEnabled(anyChecked);
}

void CMultiplePropertyPickerDialog::OnOK()
{
    m_groups.clear();
    m_tags.clear();
    std::vector<QTreeWidgetItem*> checked;
    m_tree->GetSelectedItems(checked);
    for (QTreeWidgetItem* item : checked) {
        const auto* table = static_cast<MetadataFieldTable*>(CMultiplePropertyPickerDialogTree::GetItemData(item->parent()));
        const int index = item->data(0, kFieldRole).toInt();
        if (!table || index < 0 || index >= static_cast<int>(table->Fields().size()))
            continue;
        m_groups.push_back(table->GetGroupNumber());
        m_tags.push_back(table->Fields()[static_cast<std::size_t>(index)]->GetTag());
    }
    EndDialog(IDOK);
}

// ---- one field ---------------------------------------------------------------------------------

CSinglePropertyPickerDialog::CSinglePropertyPickerDialog(CMetadataHandler* handler, QWidget* parent,
                                                         std::uint32_t filter, UINT titleId)
    : CDialog(IDD_FIELD_CHOOSER, parent), m_tree(new QTreeWidget(this)), m_handler(handler), m_filter(filter),
      m_titleId(titleId), m_fields(std::make_unique<MetadataFieldTree>())
{
    m_tree->setHeaderHidden(true);
    m_tree->hide();
}

CSinglePropertyPickerDialog::~CSinglePropertyPickerDialog() { m_tree->blockSignals(true); }

BOOL CSinglePropertyPickerDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setWindowTitle(ChooserText(IDS_SINGLE_TITLE));
    SetCaption(*this, IDS_SINGLE_CAPTION);
    PlaceTree(*this, m_tree);
    if (m_handler && m_handler->IsBuilt())
        BuildFieldTree(*m_handler, *m_fields, m_filter, 0);
    AddFieldTreeNode(nullptr, m_fields->GetRoot());
    m_tree->sortItems(0, Qt::AscendingOrder);
    const auto followSelection = [this] {
        QTreeWidgetItem* item = m_tree->currentItem();
        if (QWidget* ok = GetDlgItem(IDOK))
            ok->setEnabled(item && item->childCount() == 0 && item->parent());
    };
    connect(m_tree, &QTreeWidget::currentItemChanged, this, followSelection);
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        if (item && item->childCount() == 0 && item->parent()) {
            m_tree->setCurrentItem(item);
            OnOK();
        }
    });
    followSelection();
    if (m_titleId != 0)
        setWindowTitle(ChooserText(m_titleId));
    return TRUE;
}

void CSinglePropertyPickerDialog::AddFieldTreeNode(QTreeWidgetItem* parent, CTree::Node* node)
{
    if (!node)
        return;
    if (MetadataFieldTable* table = TableOf(node)) {
        const int number = table->GetGroupNumber();
        // The maker-note groups belong to one camera each: nothing to sort a folder by.
        if (number >= 13 && number <= 23)
            return;
        std::u16string name;
        table->GetGroupName(name);
        auto* group = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(m_tree);
        group->setText(0, QString::fromStdU16String(name));
        group->setData(0, kTableRole, QVariant::fromValue(static_cast<void*>(table)));
        for (const MetadataField* field : table->Fields()) {
            if (!field || field->GetTag() == 23 || !IsPickerOfferedTag(field->GetTag()))
                continue;
            auto* item = new QTreeWidgetItem(group, QStringList{QString::fromStdU16String(field->Name())});
            item->setData(0, kFieldRole, field->GetTag());
        }
        parent = group;
    }
    for (CTree::Node* child = node->GetFirstChild(); child; child = child->GetNextSibling())
        AddFieldTreeNode(parent, child);
}

void CSinglePropertyPickerDialog::StoreSelection()
{
    QTreeWidgetItem* item = m_tree->currentItem();
    if (!item || item->childCount() != 0 || !item->parent())
        return;
    const auto* table = static_cast<MetadataFieldTable*>(item->parent()->data(0, kTableRole).value<void*>());
    if (!table)
        return;
    m_group = table->GetGroupNumber();
    m_tag = item->data(0, kFieldRole).toInt();
}

void CSinglePropertyPickerDialog::OnOK()
{
    StoreSelection();
    EndDialog(IDOK);
}
