#include "properties/editors/CMultiValuePickerDialog.h"

#include "browser/IBrowser.h"
#include "core/MessageBoxes.h"
#include "filemodel/CDirEntry.h"
#include "filemodel/data/CDataManager.h"
#include "metadata/CMetadataHandler.h"
#include "metadata/MetadataValue.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/window/PromptService.h"
#include "ui/bars/MenuResource.h"

#include <QAbstractButton>
#include <QHeaderView>
#include <QMenu>
#include <QLabel>
#include <QPainter>
#include <QShortcut>
#include <QTextEdit>
#include <QTreeWidget>

#include <algorithm>
#include <array>

namespace {

constexpr UINT IDS_APP_CAPTION = 1034;
constexpr UINT IDS_VALUE_HELD_RENAME = 156;
constexpr UINT IDS_VALUE_HELD_DELETE = 157;
constexpr UINT IDS_VALUE_NAME_TAKEN = 642;
constexpr UINT IDS_VALUE_EMPTY = 643;
constexpr UINT IDS_VALUE_EXISTS = 1086;
constexpr UINT IDS_VALUE_SEPARATOR = 1536;
constexpr UINT IDS_LIST_PARTLY_CHANGED = 1537;
constexpr int kHelpButtonId = 9;
constexpr int kNoteControlId = 10546;
constexpr int kLegendFirstId = 10402;
constexpr int kLegendLastId = 10406;
constexpr int kValueIdRole = Qt::UserRole;
constexpr int kImageRole = Qt::UserRole + 1;
constexpr int kCellRole = Qt::UserRole + 2;
constexpr int kTextRole = Qt::UserRole + 3;

QString ToQString(const std::u16string& text) { return QString::fromStdU16String(text); }

std::u16string TrimBlanks(std::u16string text)
{
    const auto isBlank = [](char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; };
    while (!text.empty() && isBlank(text.back()))
        text.pop_back();
    std::size_t first = 0;
    while (first < text.size() && isBlank(text[first]))
        ++first;
    return text.substr(first);
}

void ShowMessage(UINT id, const std::u16string& argument = {})
{
    std::array<char16_t, 1024> text{};
    LoadFormatString(text, orquil::lang::GetResourceHandle(), id, argument.c_str());
    const std::u16string caption = orquil::lang::LoadString(IDS_APP_CAPTION);
    MessageBoxW(nullptr, reinterpret_cast<LPCWSTR>(text.data()), reinterpret_cast<LPCWSTR>(caption.c_str()), MB_OK);
}

// The state pictures of an assigned value: a filled check for all files, a half one for some.
QIcon MakeStateIcon(bool partial)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(40, 90, 160), 1.5));
    painter.setBrush(partial ? QBrush(QColor(200, 215, 235)) : QBrush(QColor(60, 120, 200)));
    painter.drawRoundedRect(QRectF(2.5, 2.5, 11, 11), 2, 2);
    if (partial) {
        painter.setPen(QPen(QColor(40, 90, 160), 2));
        painter.drawLine(QPointF(5, 8), QPointF(11, 8));
    } else {
        painter.setPen(QPen(Qt::white, 2));
        painter.drawPolyline(QPolygonF{QPointF(5, 8), QPointF(7, 10.5), QPointF(11, 5.5)});
    }
    return QIcon(pixmap);
}

QString FormatTitle(const QString& templateTitle, const std::u16string& caption)
{
    QString title = templateTitle;
    return title.contains(QLatin1String("%s")) ? title.replace(QLatin1String("%s"), ToQString(caption)) : title;
}

void HideControl(orquil::ui::CDialog* dialog, int id)
{
    if (QWidget* control = dialog->GetDlgItem(id))
        control->hide();
}

int FirstSelectedRow(const QTreeWidget* list)
{
    for (int row = 0; row < list->topLevelItemCount(); ++row)
        if (list->topLevelItem(row)->isSelected())
            return row;
    return -1;
}

void SelectOnlyRow(QTreeWidget* list, int row)
{
    list->clearSelection();
    if (QTreeWidgetItem* item = list->topLevelItem(row)) {
        item->setSelected(true);
        list->setCurrentItem(item, 0, QItemSelectionModel::NoUpdate);
        list->scrollToItem(item);
    }
}

} // namespace

std::vector<AssignedValueCount> CountAssignedValues(const std::vector<std::vector<std::int64_t>>& heldPerFile)
{
    std::vector<AssignedValueCount> table;
    for (const std::vector<std::int64_t>& held : heldPerFile) {
        std::vector<std::int64_t> seen; // a value written twice in one file counts once
        for (std::int64_t id : held) {
            if (std::find(seen.begin(), seen.end(), id) != seen.end())
                continue;
            seen.push_back(id);
            auto record = std::find_if(table.begin(), table.end(), [id](const auto& r) { return r.id == id; });
            if (record != table.end())
                ++record->fileCount;
            else
                table.push_back({id, 1, 0});
        }
    }
    const auto files = static_cast<std::int32_t>(heldPerFile.size());
    for (AssignedValueCount& record : table)
        record.partial = record.fileCount != 0 && record.fileCount != files ? 1 : 0;
    return table;
}

std::vector<std::int64_t> ComposeFileValues(const std::vector<std::int64_t>& held, const AssignedMultiValues& assigned,
                                            bool keepPartialPerFile,
                                            const std::function<bool(std::int64_t)>& isKnownValue)
{
    const auto holds = [](const std::vector<std::int64_t>& ids, std::int64_t id) {
        return std::find(ids.begin(), ids.end(), id) != ids.end();
    };
    std::vector<std::int64_t> result;
    for (const AssignedMultiValue& value : assigned) {
        if (keepPartialPerFile && value.partial && !holds(held, value.id))
            continue;
        if (!holds(result, value.id))
            result.push_back(value.id);
    }
    for (std::int64_t id : held)
        if (!isKnownValue(id) && !holds(result, id))
            result.push_back(id);
    return result;
}

// ---- the picker --------------------------------------------------------------------------------

CMultiValuePickerDialog::CMultiValuePickerDialog(IBrowser* owner, const CDirRefTable& files, int group,
                                                 METADATA_TAG tag, QWidget* parent, CMultiValueOwner* source,
                                                 std::u16string caption, CDataManager* data,
                                                 AssignedMultiValues* importTable)
    : CDialog(IDD_MULTIVALUE_PICKER, parent), m_owner(owner),
      m_data(data ? data : (owner ? owner->GetDataManager() : nullptr)), m_files(files), m_group(group), m_tag(tag),
      m_source(source), m_caption(std::move(caption)), m_importTable(importTable)
{
    m_stateIcons[0] = MakeStateIcon(false);
    m_stateIcons[1] = MakeStateIcon(true);
}

CMultiValuePickerDialog::~CMultiValuePickerDialog() = default;

bool CMultiValuePickerDialog::IsPartialItem(const QTreeWidgetItem* item)
{
    return item && item->data(0, kImageRole).toInt() == 1;
}

std::int64_t CMultiValuePickerDialog::ItemValueID(const QTreeWidgetItem* item)
{
    return item ? item->data(0, kValueIdRole).toLongLong() : 0;
}

const MetadataLookupItem* CMultiValuePickerDialog::FindSourceValue(std::int64_t id) const
{
    if (!m_source)
        return nullptr;
    const MetadataStringList& values = m_source->GetValues();
    auto found = std::find_if(values.begin(), values.end(), [id](const auto& v) { return v.itemId == id; });
    return found != values.end() ? &*found : nullptr;
}

void CMultiValuePickerDialog::AddItem(QTreeWidget* list, std::int64_t id, const std::u16string& text, int image)
{
    auto* item = new QTreeWidgetItem(list, QStringList{ToQString(text)});
    item->setData(0, kValueIdRole, QVariant::fromValue<qlonglong>(id));
    item->setData(0, kImageRole, image);
    if (list == m_assigned && !m_compactLayout && image >= 0)
        item->setIcon(0, m_stateIcons[image == 1 ? 1 : 0]);
}

bool CMultiValuePickerDialog::ReadFileValues(const DirEntryRefCountPtr& entry, MetadataStringList& values)
{
    values.clear();
    MetadataValue value;
    if (entry.IsNull() || !entry->GetMetadata(m_tag, value, 0, true))
        return false;
    if (m_tag == kKeywordsTag) {
        const MetadataIDEntry* ids = nullptr;
        std::int64_t count = 0;
        if (value.GetKeywordIDs(ids, count))
            for (std::int64_t i = 0; i < count; ++i)
                values.push_back({ids[i].id, 0, {}, {}});
        return true;
    }
    value.GetStringList(values);
    return true;
}

bool CMultiValuePickerDialog::WriteFileValues(const DirEntryRefCountPtr& entry, const MetadataStringList& values)
{
    CMetadataHandler* handler = m_data ? m_data->GetMetadataHandler() : nullptr;
    const MetadataField* field = handler ? handler->GetField(m_tag) : nullptr;
    if (!field || entry.IsNull())
        return false;
    MetadataValue value;
    if (m_tag == kKeywordsTag) {
        std::vector<MetadataIDEntry> pairs;
        for (const MetadataLookupItem& item : values)
            pairs.push_back({item.itemId, 2});
        if (!value.SetKeywords(field, std::move(pairs), handler->GetCatalog()))
            return false;
    } else {
        value = MetadataValue(field, values);
    }
    if (!entry->SetMetadata(m_tag, value, 0, false))
        return false;
    if (IsEmbeddedMetadataField(m_tag)) {
        MetadataValue scratch;
        entry->GetMetadata(10, scratch, 5, true);
        entry->FlagRecordChanged();
        entry->SaveRecord(false, false);
    }
    return true;
}

void CMultiValuePickerDialog::FillLists()
{
    m_available->clear();
    m_assigned->clear();
    m_partial = false;
    std::vector<AssignedValueCount> counted;
    if (m_importTable) {
        for (const AssignedMultiValue& value : *m_importTable)
            counted.push_back({value.id, 0, value.partial});
    } else {
        m_fileValues.clear();
        std::vector<std::vector<std::int64_t>> held;
        for (int i = 0; i < m_files.GetCount(); ++i) {
            MetadataStringList values;
            ReadFileValues(m_files.GetAt(i), values);
            std::vector<std::int64_t> ids;
            for (const MetadataLookupItem& item : values)
                ids.push_back(item.itemId);
            held.push_back(std::move(ids));
            m_fileValues.push_back(std::move(values));
        }
        counted = CountAssignedValues(held);
    }
    m_assignedTable.clear();
    for (const AssignedValueCount& record : counted) {
        m_assignedTable.push_back({record.id, record.partial});
        m_partial = m_partial || record.partial;
    }
    for (const AssignedMultiValue& value : m_assignedTable)
        if (const MetadataLookupItem* known = FindSourceValue(value.id))
            AddItem(m_assigned, value.id, known->value, value.partial ? 1 : 0);
    if (m_source)
        for (const MetadataLookupItem& value : m_source->GetValues())
            if (std::none_of(m_assignedTable.begin(), m_assignedTable.end(),
                             [&](const AssignedMultiValue& a) { return a.id == value.itemId; }))
                AddItem(m_available, value.itemId, value.value, -1);
    UpdateButtons();
}

BOOL CMultiValuePickerDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    m_available = qobject_cast<QTreeWidget*>(GetDlgItem(IDC_MV_AVAILABLE));
    m_assigned = qobject_cast<QTreeWidget*>(GetDlgItem(IDC_MV_ASSIGNED));
    if (!m_available || !m_assigned)
        return FALSE;
    for (QTreeWidget* list : {m_available, m_assigned}) {
        list->header()->setStretchLastSection(true);
        list->setSelectionMode(QAbstractItemView::ExtendedSelection);
        list->setEditTriggers(QAbstractItemView::NoEditTriggers);
        connect(list, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateButtons(); });
        connect(list, &QTreeWidget::currentItemChanged, this, [this] { UpdateButtons(); });
    }
    connect(m_available, &QTreeWidget::itemDoubleClicked, this, [this] { OnAssign(); });
    connect(m_assigned, &QTreeWidget::itemDoubleClicked, this, [this] { OnUnassign(); });
    auto* remove = new QShortcut(QKeySequence::Delete, m_assigned, nullptr, nullptr, Qt::WidgetShortcut);
    connect(remove, &QShortcut::activated, this, [this] { OnUnassign(); });
    HideControl(this, kNoteControlId);
    HideControl(this, kHelpButtonId);
    if (m_compactLayout) {
        for (int id = kLegendFirstId; id <= kLegendLastId; ++id)
            HideControl(this, id);
        HideControl(this, IDC_MV_HELD_BY_ALL);
    } else {
        const int size = 16;
        if (auto* all = qobject_cast<QLabel*>(GetDlgItem(kLegendFirstId)))
            all->setPixmap(m_stateIcons[0].pixmap(size, size));
        if (auto* some = qobject_cast<QLabel*>(GetDlgItem(kLegendFirstId + 2)))
            some->setPixmap(m_stateIcons[1].pixmap(size, size));
    }
    FillLists();
    setWindowTitle(FormatTitle(windowTitle(), m_caption));
    return TRUE;
}

void CMultiValuePickerDialog::UpdateButtons()
{
    if (!m_available || !m_assigned)
        return;
    const auto enable = [this](int id, bool on) {
        if (QWidget* button = GetDlgItem(id))
            button->setEnabled(on);
    };
    enable(IDC_MV_ASSIGN, FirstSelectedRow(m_available) >= 0);
    enable(IDC_MV_UNASSIGN, FirstSelectedRow(m_assigned) >= 0);
    bool anyHeldByAll = false;
    for (QTreeWidgetItem* item : m_assigned->selectedItems())
        anyHeldByAll = anyHeldByAll || !IsPartialItem(item);
    enable(IDC_MV_HELD_BY_ALL, !anyHeldByAll);
}

void CMultiValuePickerDialog::MoveSelected(QTreeWidget* from, QTreeWidget* to)
{
    int lastRemoved = -1;
    QTreeWidgetItem* lastInserted = nullptr;
    for (int row = FirstSelectedRow(from); row >= 0; row = FirstSelectedRow(from)) {
        std::unique_ptr<QTreeWidgetItem> item(from->takeTopLevelItem(row));
        // A value moved into the assigned list is held by every file.
        AddItem(to, ItemValueID(item.get()), item->text(0).toStdU16String(), to == m_assigned ? 0 : -1);
        lastInserted = to->topLevelItem(to->topLevelItemCount() - 1);
        lastRemoved = row;
    }
    if (lastRemoved < 0)
        return;
    SelectOnlyRow(from, std::min(lastRemoved, from->topLevelItemCount() - 1));
    to->clearSelection();
    SelectOnlyRow(to, to->indexOfTopLevelItem(lastInserted));
    UpdateButtons();
}

void CMultiValuePickerDialog::OnAssign() { MoveSelected(m_available, m_assigned); }
void CMultiValuePickerDialog::OnUnassign() { MoveSelected(m_assigned, m_available); }

void CMultiValuePickerDialog::OnHeldByAll()
{
    for (QTreeWidgetItem* item : m_assigned->selectedItems()) {
        item->setData(0, kImageRole, 0);
        item->setIcon(0, m_stateIcons[0]);
    }
    UpdateButtons();
}

INT_PTR CMultiValuePickerDialog::RunMasterDialog()
{
    CMasterMultiValuePickerDialog master(m_data, this, m_group, m_tag, 1, m_source, m_caption);
    return master.DoModal();
}

void CMultiValuePickerDialog::OnEditList()
{
    if (RunMasterDialog() != IDOK)
        return;
    struct Kept {
        std::int64_t id;
        int image;
    };
    std::vector<Kept> kept;
    for (int row = 0; row < m_assigned->topLevelItemCount(); ++row) {
        const QTreeWidgetItem* item = m_assigned->topLevelItem(row);
        kept.push_back({ItemValueID(item), IsPartialItem(item) ? 1 : 0});
    }
    m_available->clear();
    m_assigned->clear();
    if (!m_source)
        return;
    for (const Kept& value : kept)
        if (const MetadataLookupItem* known = FindSourceValue(value.id))
            AddItem(m_assigned, value.id, known->value, value.image);
    for (const MetadataLookupItem& value : m_source->GetValues())
        if (std::none_of(kept.begin(), kept.end(), [&](const Kept& k) { return k.id == value.itemId; }))
            AddItem(m_available, value.itemId, value.value, -1);
    UpdateButtons();
}

bool CMultiValuePickerDialog::OnCommand(int id, int code)
{
    switch (id) {
    case IDC_MV_ASSIGN:
        OnAssign();
        return true;
    case IDC_MV_UNASSIGN:
        OnUnassign();
        return true;
    case IDC_MV_EDIT_LIST:
        OnEditList();
        return true;
    case IDC_MV_HELD_BY_ALL:
        OnHeldByAll();
        return true;
    default:
        return CDialog::OnCommand(id, code);
    }
}

void CMultiValuePickerDialog::OnContextMenu(QWidget* control, const QPoint& globalPos)
{
    if (!m_assigned || !control || (control != m_assigned && control->parentWidget() != m_assigned))
        return;
    QTreeWidgetItem* item = m_assigned->itemAt(m_assigned->viewport()->mapFromGlobal(globalPos));
    if (!IsPartialItem(item))
        return;
    std::unique_ptr<QMenu> menu = orquil::ui::LoadMenuResource(IDR_MV_PARTIAL_MENU, this);
    QMenu* popup = menu ? orquil::ui::GetSubMenu(menu.get(), 0) : nullptr;
    if (!popup)
        return;
    if (QAction* chosen = popup->exec(globalPos); chosen && orquil::ui::GetActionCommand(chosen) == ID_MV_HELD_BY_ALL) {
        item->setData(0, kImageRole, 0);
        item->setIcon(0, m_stateIcons[0]);
        UpdateButtons();
    }
}

void CMultiValuePickerDialog::WriteFiles(const AssignedMultiValues& assigned)
{
    if (m_files.GetCount() == 0)
        return;
    if (m_owner)
        m_owner->SuspendFolderWatching();
    const bool single = m_files.GetCount() == 1;
    const bool perFile = !single && std::any_of(assigned.begin(), assigned.end(), [](const auto& v) { return v.partial; });
    const auto isKnown = [this](std::int64_t id) { return FindSourceValue(id) != nullptr; };
    for (int i = 0; i < m_files.GetCount(); ++i) {
        const MetadataStringList& before = i < static_cast<int>(m_fileValues.size()) ? m_fileValues[i] : MetadataStringList{};
        std::vector<std::int64_t> held;
        for (const MetadataLookupItem& item : before)
            held.push_back(item.itemId);
        MetadataStringList records;
        for (std::int64_t id : ComposeFileValues(held, assigned, perFile, isKnown)) {
            if (const MetadataLookupItem* known = FindSourceValue(id)) {
                records.push_back(*known);
                continue;
            }
            auto own = std::find_if(before.begin(), before.end(), [id](const auto& item) { return item.itemId == id; });
            if (own != before.end())
                records.push_back(*own);
        }
        if (!WriteFileValues(m_files.GetAt(i), records) && single && m_source)
            m_source->ReportWriteFailure(m_data);
    }
    if (m_owner)
        m_owner->ResumeFolderWatching();
}

void CMultiValuePickerDialog::OnOK()
{
    EndDialog(IDOK);
    AssignedMultiValues assigned;
    m_resultText.clear();
    for (int row = 0; row < m_assigned->topLevelItemCount(); ++row) {
        const QTreeWidgetItem* item = m_assigned->topLevelItem(row);
        assigned.push_back({ItemValueID(item), IsPartialItem(item) ? 1 : 0});
        if (row > 0)
            m_resultText += u", ";
        m_resultText += item->text(0).toStdU16String();
    }
    if (m_importTable) {
        *m_importTable = std::move(assigned);
        return;
    }
    if (m_source)
        WriteFiles(assigned);
}

// ---- the lookup-list editor --------------------------------------------------------------------

CMasterMultiValuePickerDialog::CMasterMultiValuePickerDialog(CDataManager* data, QWidget* parent, int group,
                                                             METADATA_TAG tag, int editing, CMultiValueOwner* source,
                                                             std::u16string caption)
    : CDialog(IDD_MULTIVALUE_MASTER, parent), m_data(data), m_group(group), m_tag(tag), m_editing(editing),
      m_source(source), m_caption(std::move(caption))
{
}

CMasterMultiValuePickerDialog::~CMasterMultiValuePickerDialog() = default;

BOOL CMasterMultiValuePickerDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    m_list = qobject_cast<QTreeWidget*>(GetDlgItem(IDC_MV_VALUES));
    if (!m_list)
        return FALSE;
    m_list->header()->setStretchLastSection(true);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    if (m_source) {
        for (const MetadataLookupItem& value : m_source->GetValues()) {
            m_cells.push_back(std::make_unique<std::int64_t>(value.itemId));
            auto* item = new QTreeWidgetItem(m_list, QStringList{ToQString(value.value)});
            item->setData(0, kCellRole, QVariant::fromValue<void*>(m_cells.back().get()));
            item->setData(0, kTextRole, ToQString(value.value));
            item->setFlags(item->flags() | Qt::ItemIsEditable);
        }
    }
    connect(m_list, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateButtons(); });
    connect(m_list, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int) {
        if (!m_renaming)
            return;
        m_renaming = false;
        const std::u16string typed = item->text(0).toStdU16String();
        {
            const QSignalBlocker quiet(m_list);
            item->setText(0, item->data(0, kTextRole).toString());
        }
        RenameItem(m_list->indexOfTopLevelItem(item), typed);
    });
    if (auto* edit = qobject_cast<QTextEdit*>(GetDlgItem(IDC_MV_NEW_VALUE))) {
        edit->setAcceptRichText(false);
        connect(edit, &QTextEdit::textChanged, this, [this, edit] {
            if (QWidget* add = GetDlgItem(IDC_MV_ADD))
                add->setEnabled(!TrimBlanks(edit->toPlainText().toStdU16String()).empty());
        });
    }
    HideControl(this, kHelpButtonId);
    if (QWidget* add = GetDlgItem(IDC_MV_ADD))
        add->setEnabled(false);
    UpdateButtons();
    setWindowTitle(FormatTitle(windowTitle(), m_caption));
    return TRUE;
}

void CMasterMultiValuePickerDialog::UpdateButtons()
{
    if (!m_list)
        return;
    const bool any = FirstSelectedRow(m_list) >= 0;
    for (int id : {IDC_MV_RENAME, IDC_MV_DELETE})
        if (QWidget* button = GetDlgItem(id))
            button->setEnabled(any);
}

int CMasterMultiValuePickerDialog::FindText(const std::u16string& text, int except) const
{
    for (int row = 0; row < m_list->topLevelItemCount(); ++row)
        if (row != except && m_list->topLevelItem(row)->data(0, kTextRole).toString().toStdU16String() == text)
            return row;
    return -1;
}

void CMasterMultiValuePickerDialog::OnAdd()
{
    auto* edit = qobject_cast<QTextEdit*>(GetDlgItem(IDC_MV_NEW_VALUE));
    if (!edit || !m_list)
        return;
    const std::u16string text = TrimBlanks(edit->toPlainText().toStdU16String());
    if (text.empty())
        return;
    if (FindText(text, -1) >= 0) {
        ShowMessage(IDS_VALUE_EXISTS);
    } else if (text.find_first_of(u",;") != std::u16string::npos) {
        ShowMessage(IDS_VALUE_SEPARATOR);
    } else {
        m_cells.push_back(std::make_unique<std::int64_t>(0));
        m_operations.push_back({CUpdateOperation::kAdd, m_cells.back().get(), text});
        auto* item = new QTreeWidgetItem(m_list, QStringList{ToQString(text)});
        item->setData(0, kCellRole, QVariant::fromValue<void*>(m_cells.back().get()));
        item->setData(0, kTextRole, ToQString(text));
        item->setFlags(item->flags() | Qt::ItemIsEditable);
        SelectOnlyRow(m_list, m_list->topLevelItemCount() - 1);
    }
    edit->clear();
    edit->setFocus();
    if (QWidget* add = GetDlgItem(IDC_MV_ADD))
        add->setEnabled(false);
}

bool CMasterMultiValuePickerDialog::CanRename(int row)
{
    QTreeWidgetItem* item = m_list ? m_list->topLevelItem(row) : nullptr;
    if (!item)
        return false;
    const auto* cell = static_cast<std::int64_t*>(item->data(0, kCellRole).value<void*>());
    if (m_source && cell && m_source->IsLookupValueUnused(m_data, *cell))
        return true;
    ShowMessage(IDS_VALUE_HELD_RENAME);
    return false;
}

bool CMasterMultiValuePickerDialog::RenameItem(int row, const std::u16string& typed)
{
    QTreeWidgetItem* item = m_list ? m_list->topLevelItem(row) : nullptr;
    if (!item)
        return false;
    const std::u16string text = TrimBlanks(typed);
    const std::u16string old = item->data(0, kTextRole).toString().toStdU16String();
    if (text.empty()) {
        ShowMessage(IDS_VALUE_EMPTY);
        return false;
    }
    if (text == old)
        return false;
    if (FindText(text, row) >= 0) {
        ShowMessage(IDS_VALUE_NAME_TAKEN);
        return false;
    }
    // A separator would split the value at its next edit, as it would a new value.
    if (text.find_first_of(u",;") != std::u16string::npos) {
        ShowMessage(IDS_VALUE_SEPARATOR);
        return false;
    }
    auto* cell = static_cast<std::int64_t*>(item->data(0, kCellRole).value<void*>());
    m_operations.push_back({CUpdateOperation::kRename, cell, text});
    const QSignalBlocker quiet(m_list);
    item->setText(0, ToQString(text));
    item->setData(0, kTextRole, ToQString(text));
    return true;
}

void CMasterMultiValuePickerDialog::StartRename()
{
    const int row = FirstSelectedRow(m_list);
    if (row < 0)
        return;
    m_list->setFocus();
    if (!CanRename(row))
        return;
    m_renaming = true;
    m_list->editItem(m_list->topLevelItem(row), 0);
}

void CMasterMultiValuePickerDialog::OnDelete()
{
    if (!m_list)
        return;
    int handled = -1;
    for (int row = FirstSelectedRow(m_list); row >= 0; row = FirstSelectedRow(m_list)) {
        QTreeWidgetItem* item = m_list->topLevelItem(row);
        handled = row;
        auto* cell = static_cast<std::int64_t*>(item->data(0, kCellRole).value<void*>());
        if (!m_source || !cell || !m_source->IsLookupValueUnused(m_data, *cell)) {
            ShowMessage(IDS_VALUE_HELD_DELETE, item->text(0).toStdU16String());
            break;
        }
        m_operations.push_back({CUpdateOperation::kDelete, cell, {}});
        delete m_list->takeTopLevelItem(row);
    }
    if (handled >= 0)
        SelectOnlyRow(m_list, std::min(handled, m_list->topLevelItemCount() - 1));
    UpdateButtons();
}

void CMasterMultiValuePickerDialog::OnOK()
{
    EndDialog(IDOK);
    if (!m_data || !m_source)
        return;
    CMetadataHandler* handler = m_data->GetMetadataHandler();
    int applied = 0;
    bool failed = false;
    for (const CUpdateOperation& operation : m_operations) {
        switch (operation.kind) {
        case CUpdateOperation::kAdd:
            *operation.cell = m_source->AddLookupValue(operation.text, m_data);
            failed = *operation.cell == 0;
            break;
        case CUpdateOperation::kDelete:
            // A value added and deleted again before OK never reached the catalogue.
            failed = *operation.cell != 0 && !m_source->DeleteLookupValue(*operation.cell, m_data);
            break;
        case CUpdateOperation::kRename:
            failed = *operation.cell == 0 || !handler ||
                     m_source->RenameLookupValue(*operation.cell, operation.text, m_data) == 0;
            break;
        }
        if (failed)
            break;
        ++applied;
    }
    if (failed) {
        m_source->ReloadLookupList(m_data);
        std::array<char16_t, 512> text{};
        LoadFormatString(text, orquil::lang::GetResourceHandle(), IDS_LIST_PARTLY_CHANGED, applied,
                         static_cast<int>(m_operations.size()));
        const std::u16string caption = orquil::lang::LoadString(IDS_APP_CAPTION);
        MessageBoxW(nullptr, reinterpret_cast<LPCWSTR>(text.data()), reinterpret_cast<LPCWSTR>(caption.c_str()),
                    MB_OK | MB_ICONEXCLAMATION);
    }
}

void CMasterMultiValuePickerDialog::OnCancel() { EndDialog(IDCANCEL); }

bool CMasterMultiValuePickerDialog::OnCommand(int id, int code)
{
    switch (id) {
    case IDC_MV_ADD:
        OnAdd();
        return true;
    case IDC_MV_RENAME:
        StartRename();
        return true;
    case IDC_MV_DELETE:
        OnDelete();
        return true;
    default:
        return CDialog::OnCommand(id, code);
    }
}
