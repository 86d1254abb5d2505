#include "properties/editors/CPropertyList.h"

#include "browser/FolderChangeRecord.h"
#include "browser/IBrowser.h"
#include "core/LocaleFormat.h"
#include "core/MessageBoxes.h"
#include "core/ui/WindowControlFunctions.h"
#include "filemodel/CAsset.h"
#include "filemodel/CDirEntry.h"
#include "filemodel/catalog/CCatalogAccess.h"
#include "filemodel/data/CDataManager.h"
#include "metadata/CMetadataHandler.h"
#include "metadata/MetadataValue.h"
#include "options/COptions.h"
#include "platform/base/TimeConv.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/window/PromptService.h"
#include "platform/window/WindowFunctions.h"
#include "ui/ColorSchemes.h"
#include "ui/bars/MenuResource.h"
#include "properties/editors/CDBDateTimeCtrl.h"
#include "properties/editors/CIptcSeperatorConflictDlg.h"
#include "properties/editors/CMultiValuePickerDialog.h"
#include "properties/editors/CPropertyEdit.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>

#include <algorithm>
#include <array>
#include <cwchar>

namespace orquil {

namespace {

constexpr UINT IDS_PROPERTY_WRITE_FAILED = 870;
/// The Manage frame's folder-changed message: it takes a FolderChangeRecord and lists the folder again.
constexpr UINT WM_FOLDER_REREAD = WM_APP + 4;
constexpr UINT IDS_LOOKUP_NONE = 110;
constexpr UINT IDS_CHECK_YES = 1222;
constexpr UINT IDS_CHECK_NO = 1223;
constexpr int kFirstListButtonId = 105;
constexpr int kMaxListButtons = 3;
constexpr int kListButtonWidth = 20;
constexpr int kWheelRows = 2;
constexpr int VK_RETURN_KEY = 0x0D;

QColor ListColor(int entry)
{
    const COLORREF color = GetSchemeColor(entry);
    return QColor(GetRValue(color), GetGValue(color), GetBValue(color));
}

QPoint PointOf(LPARAM lParam)
{
    return QPoint(static_cast<short>(lParam & 0xFFFF), static_cast<short>((lParam >> 16) & 0xFFFF));
}

// The C library's reading of a typed number: blanks and a sign, then digits up to the first other.
std::int64_t ReadInteger(const std::u16string& text)
{
    std::size_t at = 0;
    while (at < text.size() && (text[at] == u' ' || text[at] == u'\t'))
        ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == u'+' || text[at] == u'-'))
        negative = text[at++] == u'-';
    std::int64_t value = 0;
    for (; at < text.size() && text[at] >= u'0' && text[at] <= u'9'; ++at) {
        if (value > (INT64_MAX - 9) / 10)
            break;
        value = value * 10 + (text[at] - u'0');
    }
    return negative ? -value : value;
}

// Every word after the first starts with a capital letter.
std::u16string CapitaliseWords(std::u16string text)
{
    for (std::size_t at = text.find(u' '); at != std::u16string::npos; at = text.find(u' ', at + 1))
        if (at + 1 < text.size())
            text[at + 1] = QString(QChar(text[at + 1])).toUpper().at(0).unicode();
    return text;
}

} // namespace

CPropertyList::CPropertyList(bool customMode, IBrowser* owner, bool summaryMode, int group,
                             const std::vector<METADATA_TAG>* listButtonTags, bool multiValueEditing, QWidget* parent)
    : CWnd(parent), m_owner(owner), m_summaryMode(summaryMode), m_group(group),
      m_multiValueEditing(multiValueEditing), m_customMode(customMode)
{
    if (listButtonTags)
        m_listButtonTags = *listButtonTags;
    ReloadGroupStates();
    LoadLabelWidth();
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

CPropertyList::~CPropertyList()
{
    StoreLabelWidth();
    DestroyHandle();
}

BOOL CPropertyList::Create(const RECT& rect, QWidget* parent, int id)
{
    return CWnd::Create(u"Control", rect, parent, id);
}

void CPropertyList::ReloadGroupStates()
{
    if (!m_owner || !m_owner->GetOptions())
        return;
    LockedSharedRef<CPropertiesOptions> options = m_owner->GetOptions()->GetPropertiesOptions();
    auto guard = options.GetGuard();
    if (CPropertiesOptions* properties = guard.Lock())
        properties->GetGroupStates(m_group, m_groupStates);
}

void CPropertyList::LoadLabelWidth()
{
    if (!m_owner || !m_owner->GetOptions())
        return;
    LockedSharedRef<CPropertiesOptions> options = m_owner->GetOptions()->GetPropertiesOptions();
    auto guard = options.GetGuard();
    CPropertiesOptions* properties = guard.Lock();
    if (!properties)
        return;
    const DWORD width = m_summaryMode ? properties->GetSummaryLabelWidth(m_group) : properties->GetLabelWidth(m_group);
    // A hand-edited width beyond any screen is not a width.
    if (width > 0 && width < 100000) {
        m_labelWidth = static_cast<int>(width);
        m_labelWidthFixed = true;
    }
}

void CPropertyList::StoreLabelWidth()
{
    if (!m_labelWidthFixed || !m_owner || !m_owner->GetOptions())
        return;
    LockedSharedRef<CPropertiesOptions> options = m_owner->GetOptions()->GetPropertiesOptions();
    auto guard = options.GetGuard();
    if (CPropertiesOptions* properties = guard.Lock()) {
        if (m_summaryMode)
            properties->SetSummaryLabelWidth(m_group, static_cast<DWORD>(m_labelWidth));
        else
            properties->SetLabelWidth(m_group, static_cast<DWORD>(m_labelWidth));
    }
}

int CPropertyList::OnCreate()
{
    m_font = QApplication::font();
    m_boldFont = m_font;
    m_boldFont.setWeight(QFont::Bold);
    m_rowHeight = QFontMetrics(m_boldFont).height() + 3;
    if (!m_labelWidthFixed)
        ComputeLabelWidth();

    m_scrollBar = new QScrollBar(Qt::Vertical, this);
    m_scrollBar->hide();
    connect(m_scrollBar, &QScrollBar::valueChanged, this, [this] {
        if (IsEditorVisible())
            setFocus(Qt::OtherFocusReason);
        update();
    });
    m_textEditor = new CPropertyEdit(this);
    m_textEditor->setFont(m_font);
    m_defaultTextLimit = m_textEditor->maxLength();
    m_comboEditor = new CPropertyComboBox(this);
    m_comboEditor->setFont(m_font);
    for (std::size_t i = 0; i < std::min<std::size_t>(m_listButtonTags.size(), kMaxListButtons); ++i) {
        auto* button = new CListButton(this);
        button->setText(QStringLiteral("..."));
        button->setFont(m_font);
        button->setProperty("controlId", kFirstListButtonId + static_cast<int>(i));
        button->m_tag = m_listButtonTags[i];
        button->hide();
        connect(button, &QAbstractButton::clicked, this, [this, i] { OnListButton(static_cast<int>(i)); });
        m_listButtons.push_back(button);
    }
    if (m_multiValueEditing) {
        m_multiValueEditor = new CPropertyMultiValueEditCtrl(this);
        m_multiValueEditor->setFont(m_font);
    }
    CountVisibleLines();
    ApplyListButtonColors();
    return 0;
}

// ---- rows --------------------------------------------------------------------------------------

void CPropertyList::AddRow(CPropertyListItem* row) { m_rows.emplace_back(row); }

void CPropertyList::RemoveAllRows()
{
    m_rows.clear();
    m_editingRow = -1;
    CountVisibleLines();
}

CPropertyListItem* CPropertyList::GetRow(int index) const
{
    return index >= 0 && index < GetRowCount() ? m_rows[static_cast<std::size_t>(index)].get() : nullptr;
}

int CPropertyList::IndexOfRow(const CPropertyListItem* row) const
{
    for (int i = 0; i < GetRowCount(); ++i)
        if (m_rows[static_cast<std::size_t>(i)].get() == row)
            return i;
    return -1;
}

void CPropertyList::SelectOnly(int index)
{
    if (!GetRow(index))
        return;
    for (int i = 0; i < GetRowCount(); ++i)
        if (CPropertyListItem* row = GetRow(i))
            row->SetSelected(i == index);
}

void CPropertyList::HighlightRow(CPropertyListItem* row)
{
    if (row)
        row->SetHighlighted();
}

int CPropertyList::MeasureText(const std::u16string& text, bool bold) const
{
    return QFontMetrics(bold ? m_boldFont : m_font).horizontalAdvance(QString::fromStdU16String(text));
}

void CPropertyList::ComputeLabelWidth()
{
    int widest = 0;
    for (const auto& row : m_rows)
        if (row)
            widest = std::max(widest, MeasureText(row->GetLabel(), row->IsHighlighted()));
    m_labelWidth = widest + 5;
}

void CPropertyList::CountVisibleLines()
{
    m_visibleLines = 0;
    for (const auto& row : m_rows)
        if (row && !row->IsHidden())
            m_visibleLines += row->GetLineCount();
}

int CPropertyList::GetScrollPos() const { return m_scrollBar ? m_scrollBar->value() : 0; }
int CPropertyList::GetScrollMax() const { return m_scrollBar ? m_scrollBar->maximum() : 0; }

void CPropertyList::SetScrollPos(int position)
{
    if (m_scrollBar)
        m_scrollBar->setValue(position);
    update();
}

int CPropertyList::ClientWidth() const
{
    return width() - (m_scrollBar && m_scrollBar->isVisible() ? m_scrollBar->width() : 0);
}

void CPropertyList::UpdateScrollRange()
{
    if (!m_scrollBar)
        return;
    const int page = std::max(height() / GetRowPitch(), 1);
    // The range counts lines, as the scroll position does; the last page needs no scrolling.
    const int maximum = std::max(m_visibleLines - page, 0);
    m_scrollBar->setRange(0, maximum);
    m_scrollBar->setPageStep(page);
    m_scrollBar->setSingleStep(1);
    const int barWidth = m_scrollBar->sizeHint().width();
    m_scrollBar->setGeometry(width() - barWidth, 0, barWidth, height());
    m_scrollBar->setVisible(maximum > 0);
    update();
}

void CPropertyList::ApplyGroupStates()
{
    for (const auto& row : m_rows) {
        if (!row || !row->IsHeader() || row->IsCollapsed())
            continue;
        for (const PropertyGroupState& state : m_groupStates)
            if (state.GroupId == row->GetGroupID() && state.State)
                row->Toggle();
    }
}

void CPropertyList::Refresh()
{
    ApplyGroupStates();
    if (!m_labelWidthFixed)
        ComputeLabelWidth();
    CountVisibleLines();
    UpdateScrollRange();
    for (CListButton* button : m_listButtons) {
        const bool hasRow = std::any_of(m_rows.begin(), m_rows.end(),
                                        [button](const auto& row) { return row && row->GetTag() == button->m_tag; });
        if (!hasRow && button->m_shown) {
            button->hide();
            button->m_shown = false;
        }
    }
    update();
}

bool CPropertyList::IsEditorVisible() const
{
    const auto shown = [](const QWidget* editor) { return editor && editor->isVisible(); };
    return shown(m_textEditor) || shown(m_dateEditor) || shown(m_comboEditor) || shown(m_multiValueEditor);
}

void CPropertyList::EndEdit()
{
    if (!IsEditorVisible())
        return;
    setFocus(Qt::OtherFocusReason);
    // A window that is not active gets no focus change: the open editor then ends as a focus loss
    // would end it, so the edit is committed to its own row before the rows change.
    if (m_textEditor)
        m_textEditor->EndEdit();
    if (m_multiValueEditor)
        m_multiValueEditor->EndEdit();
    if (m_comboEditor)
        m_comboEditor->EndEdit();
    if (m_dateEditor)
        m_dateEditor->EndEdit();
}

CListButton* CPropertyList::GetListButton(int index) const
{
    return index >= 0 && index < static_cast<int>(m_listButtons.size()) ? m_listButtons[static_cast<std::size_t>(index)]
                                                                         : nullptr;
}

CListButton* CPropertyList::ButtonForTag(METADATA_TAG tag) const
{
    for (CListButton* button : m_listButtons)
        if (button->m_tag == tag)
            return button;
    return nullptr;
}

void CPropertyList::ApplyListButtonColors()
{
    for (CListButton* button : m_listButtons) {
        button->SetButtonColors(GetSchemeColor(116), GetSchemeColor(130), GetSchemeColor(129), GetSchemeColor(150),
                                FALSE);
        button->SetShaded(TRUE, TRUE);
    }
}

// ---- painting ----------------------------------------------------------------------------------

void CPropertyList::paintEvent(QPaintEvent*)
{
    const int clientWidth = ClientWidth();
    if (m_labelWidth > clientWidth - 20 && clientWidth > 20)
        m_labelWidth = clientWidth - 20;
    const int offset = ScrollOffset();
    QPainter painter(this);
    painter.fillRect(QRect(0, 0, clientWidth, height()), ListColor(kPropPaneBackground));
    painter.translate(0, -offset);
    const int viewTop = offset;
    const int viewBottom = offset + height();
    // The splitter line runs down to the last row, then the column is cleared below it.
    int y = 0;
    for (const auto& owned : m_rows) {
        CPropertyListItem* row = owned.get();
        if (!row)
            continue;
        const int h = row->GetLineCount() * m_rowHeight;
        QRect rect(0, y, clientWidth, h);
        if (row->IsEditable() && row->IsMultiValue())
            rect.setRight(rect.right() - kListButtonWidth);
        bool drawn;
        if (y + h + 1 < viewTop || y > viewBottom)
            drawn = row->PlaceCells(rect, m_labelWidth);
        else
            drawn = row->Draw(painter, rect, m_labelWidth, m_font, m_boldFont);
        if (!drawn)
            continue;
        if (!row->IsHeader())
            painter.fillRect(QRect(m_labelWidth + 4, y, 1, h), ListColor(m_dragging ? kPropSplitterDragged : kPropGridLine));
        painter.fillRect(QRect(0, y + h, clientWidth, 1), ListColor(kPropGridLine));
        y += h + 1;
    }
    PlaceListButtons();
}

void CPropertyList::PlaceListButtons()
{
    const int offset = ScrollOffset();
    for (CListButton* button : m_listButtons) {
        const auto found = std::find_if(m_rows.begin(), m_rows.end(),
                                        [button](const auto& row) { return row && row->GetTag() == button->m_tag; });
        CPropertyListItem* row = found != m_rows.end() ? found->get() : nullptr;
        if (row && row->IsEditable() && !row->IsHidden()) {
            const QRect value = row->GetValueRect(offset);
            const QRect target(value.right() + 1, value.top(), kListButtonWidth, value.height());
            if (target != button->m_cachedRect) {
                button->setGeometry(target);
                button->m_cachedRect = target;
            }
            if (!button->m_shown) {
                button->show();
                button->m_shown = true;
            }
        } else if (button->m_shown) {
            button->hide();
            button->m_shown = false;
        }
    }
}

// ---- hit testing, selection and headers ----------------------------------------------------------

int CPropertyList::HitTestRow(const QPoint& point, int* code) const
{
    const int offset = ScrollOffset();
    for (int i = 0; i < GetRowCount(); ++i) {
        const CPropertyListItem* row = GetRow(i);
        if (!row)
            continue;
        const int hit = row->HitTest(point, offset);
        if (hit != kHitOutside) {
            if (code)
                *code = hit;
            return i;
        }
    }
    if (code)
        *code = kHitOutside;
    return -1;
}

void CPropertyList::SelectRow(int index)
{
    CPropertyListItem* row = GetRow(index);
    if (!row)
        return;
    SelectOnly(index);
    m_selected = index;
    const int offset = ScrollOffset();
    const QRect cell = row->GetLabelRect(offset);
    if (cell.top() < 0)
        SetScrollPos(GetScrollPos() - row->GetLineCount());
    else if (cell.bottom() >= height())
        SetScrollPos(GetScrollPos() + row->GetLineCount());
    update();
}

bool CPropertyList::ToggleHeader(CPropertyListItem* row)
{
    if (!row || !row->IsHeader())
        return false;
    const bool collapsed = row->Toggle() != 0;
    for (PropertyGroupState& state : m_groupStates)
        if (state.GroupId == row->GetGroupID())
            state.State = collapsed ? 1 : 0;
    if (m_owner && m_owner->GetOptions()) {
        {
            LockedSharedRef<CPropertiesOptions> options = m_owner->GetOptions()->GetPropertiesOptions();
            auto guard = options.GetGuard();
            if (CPropertiesOptions* properties = guard.Lock())
                properties->SetGroupStates(m_group, m_groupStates);
        }
        if (m_customMode) {
            LockedSharedRef<CGenericOptions> generic = m_owner->GetOptions()->GetGenericOptions();
            auto guard = generic.GetGuard();
            if (CGenericOptions* options = guard.Lock()) {
                std::vector<CCustomPropertyData> rows;
                options->GetRows(rows);
                const QString label = QString::fromStdU16String(row->GetLabel());
                for (CCustomPropertyData& data : rows) {
                    if (data.IsTitle &&
                        QString::fromStdU16String(data.Title).compare(label, Qt::CaseInsensitive) == 0) {
                        data.IsCollapsed = collapsed;
                        options->SetRows(rows);
                        break;
                    }
                }
            }
        }
    }
    CountVisibleLines();
    UpdateScrollRange();
    update();
    return true;
}

// ---- editing -----------------------------------------------------------------------------------

QRect CPropertyList::EditorFrame(const CPropertyListItem* row) const
{
    const QRect value = row->GetValueRect(ScrollOffset());
    return QRect(value.left() - 5, value.top() - 1, value.width() + 5, value.height() + 2);
}

void CPropertyList::BeginEdit()
{
    CPropertyListItem* row = GetRow(m_selected);
    if (!row || !row->IsEditable())
        return;
    CDataManager* data = m_owner ? m_owner->GetDataManager() : nullptr;
    const QRect frame = EditorFrame(row);
    m_editingRow = m_selected;
    switch (row->GetEditorKind()) {
    case kEditText:
        if (row->IsMultiValue() && m_multiValueEditor) {
            // A value holding a separator would come back split: ask first.
            bool refresh = false;
            MetadataStringList held;
            std::vector<int> conflicts;
            const bool conflicted = FindSeparatorConflicts(m_entry, row->GetTag(), held, conflicts);
            if (conflicted && !ResolveIptcSeparatorConflict(row->GetTag(), m_entry, m_owner, this, refresh, row)) {
                m_editingRow = -1;
                return;
            }
            if (refresh && m_owner) {
                CDirRefTable entries;
                entries.Add(m_entry);
                m_owner->OnDirEntriesChanged(entries);
            }
            std::u16string text = row->GetText();
            // After a replacement the row's text is stale: the editor starts from the file's values.
            if ((ButtonForTag(row->GetTag()) || conflicted) && !m_entry.IsNull()) {
                MetadataValue value;
                MetadataStringList list;
                if (m_entry->GetMetadata(row->GetTag(), value, 0, true) && value.GetStringList(list) && !list.empty()) {
                    text.clear();
                    for (const MetadataLookupItem& item : list) {
                        if (!text.empty())
                            text += u", ";
                        text += item.value;
                    }
                }
            }
            row->ReloadLookupList(data);
            m_multiValueEditor->SetValueSource(row);
            m_multiValueEditor->SetValueText(text);
            m_multiValueEditor->BeginEdit(frame);
            m_multiValueEditor->selectAll();
        } else {
            m_textEditor->SetNumeric(row->IsNumeric());
            m_textEditor->setMaxLength(row->GetTextLimit() > 0 ? row->GetTextLimit() : m_defaultTextLimit);
            m_textEditor->setText(QString::fromStdU16String(row->GetText()));
            m_textEditor->BeginEdit(frame);
            m_textEditor->selectAll();
        }
        break;
    case kEditDate: {
        if (!m_dateEditor)
            m_dateEditor = new CPropertyDateTime(this);
        SYSTEMTIME date{};
        row->GetTime(date);
        m_dateEditor->BeginEdit(row->GetValueRect(ScrollOffset()), &date);
        break;
    }
    case kEditSingleLookup: {
        m_comboEditor->clear();
        CMetadataHandler* handler = data ? data->GetMetadataHandler() : nullptr;
        std::int64_t listId = 0;
        if (handler)
            handler->GetFieldDBID(row->GetTag(), listId);
        MetadataStringList items;
        if (listId != 0 && data->GetCatalogGateway() && data->GetCatalogGateway()->GetLookupListItemList(listId, items) &&
            !items.empty())
            row->SetLookupItems(std::move(items));
        int selection = 0;
        if (const MetadataStringList* values = row->GetLookupItems()) {
            for (std::size_t i = 0; i < values->size(); ++i) {
                m_comboEditor->addItem(QString::fromStdU16String((*values)[i].value));
                if ((*values)[i].value == row->GetText())
                    selection = static_cast<int>(i);
            }
        }
        m_comboEditor->addItem(QString::fromStdU16String(orquil::lang::LoadString(IDS_LOOKUP_NONE)));
        m_comboEditor->setCurrentIndex(selection);
        m_comboEditor->BeginEdit(frame);
        break;
    }
    case kEditCheckBox:
        m_comboEditor->clear();
        m_comboEditor->addItem(QString::fromStdU16String(orquil::lang::LoadString(IDS_CHECK_NO)));
        m_comboEditor->addItem(QString::fromStdU16String(orquil::lang::LoadString(IDS_CHECK_YES)));
        m_comboEditor->setCurrentIndex(row->GetText() == orquil::lang::LoadString(IDS_CHECK_YES) ? 1 : 0);
        m_comboEditor->BeginEdit(frame);
        break;
    default: m_editingRow = -1; break;
    }
}

std::u16string CPropertyList::GroupName() const
{
    std::u16string name;
    CDataManager* data = m_owner ? m_owner->GetDataManager() : nullptr;
    if (data && data->GetMetadataHandler() && m_group >= 0)
        data->GetMetadataHandler()->GetGroupName(m_group, name);
    return name;
}

void CPropertyList::CommitEdit()
{
    CPropertyListItem* row = GetRow(m_editingRow);
    m_editingRow = -1;
    CDataManager* data = m_owner ? m_owner->GetDataManager() : nullptr;
    if (!row || !m_owner || !data)
        return;
    CMetadataHandler* handler = data->GetMetadataHandler();
    const MetadataField* field = handler ? handler->GetField(row->GetTag()) : nullptr;
    MetadataValue value;
    switch (row->GetEditorKind()) {
    case kEditText: {
        const bool multi = row->IsMultiValue() && m_multiValueEditor;
        const std::u16string text = multi ? m_multiValueEditor->GetValueText() : m_textEditor->text().toStdU16String();
        row->SetText(text);
        if (!multi)
            m_textEditor->SetNumeric(false);
        if (!field)
            return;
        const int type = field->GetType();
        if (type == 0) {
            value = MetadataValue(field, ReadInteger(text));
        } else if (type == 9 || type == 11) {
            row->ReloadLookupList(data);
            AssignedMultiValues ids;
            if (!row->TokenizeValues(text, nullptr, ids, data, multi ? u",;" : u""))
                return;
            MetadataStringList records;
            row->GetAssignedRecords(ids, records);
            value = MetadataValue(field, std::move(records));
        } else {
            value = MetadataValue(field, std::u16string_view(text));
        }
        break;
    }
    case kEditDate: {
        SYSTEMTIME date{};
        std::int64_t stamp = 0;
        if (m_dateEditor && m_dateEditor->GetSystemTime(date) == GDT_VALID) {
            row->SetTime(date);
            FILETIME ft{};
            if (SystemTimeToFileTime(&date, &ft))
                stamp = static_cast<std::int64_t>((static_cast<std::uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime);
        }
        if (m_dateEditor) {
            m_dateEditor->deleteLater();
            m_dateEditor = nullptr;
        }
        if (!field)
            return;
        value = MetadataValue(field, stamp);
        break;
    }
    case kEditSingleLookup: {
        row->SetText(m_comboEditor->currentText().toStdU16String());
        const MetadataStringList* items = row->GetLookupItems();
        if (!field || !items)
            return;
        const int selection = m_comboEditor->currentIndex();
        const bool none = selection < 0 || selection >= static_cast<int>(items->size());
        if (row->GetTag() == kRatingTag)
            value = MetadataValue(field, static_cast<std::int64_t>(none ? 0 : selection));
        else if (!value.SetLookupItemByID(field, none ? 0 : (*items)[static_cast<std::size_t>(selection)].itemId))
            return;
        break;
    }
    case kEditCheckBox:
        row->SetText(m_comboEditor->currentText().toStdU16String());
        if (!field)
            return;
        value = MetadataValue(field, static_cast<std::int64_t>(std::max(m_comboEditor->currentIndex(), 0)));
        break;
    default: return;
    }
    WriteValue(row, value);
    update();
}

namespace {

/// A written entry takes its new file time and goes back into the catalogue.
void RefreshWrittenEntry(const DirEntryRefCountPtr& entry)
{
    MetadataValue scratch;
    entry->GetMetadata(10, scratch, 5, true);
    entry->FlagRecordChanged();
    entry->SaveRecord(false, false);
}

} // namespace

void CPropertyList::WriteValue(CPropertyListItem* row, const MetadataValue& value)
{
    if (m_entry.IsNull())
        return;
    m_owner->SuspendFolderWatching();
    CAsset* asset = m_entry->GetAssetOrNull();
    const bool raw = asset && asset->IsRAW();
    const bool sidecarBefore = raw && asset->HasXmpSidecar(true);
    if (!m_entry->SetMetadata(row->GetTag(), value, 0, false)) {
        std::array<char16_t, 512> text{};
        const std::u16string name = GroupName();
        LoadFormatString(text, orquil::lang::GetResourceHandle(), IDS_PROPERTY_WRITE_FAILED, name.c_str());
        MessageBoxW(nullptr, reinterpret_cast<LPCWSTR>(text.data()), nullptr, MB_OK);
    } else if (raw && !sidecarBefore && asset->HasXmpSidecar(true)) {
        // The write made the sidecar: the frame lists the folder again, which brings the new file
        // in with the entry's fresh values, so no changed notice goes out.
        DirEntryRefCountPtr parent = m_entry->GetParent();
        if (!parent.IsNull()) {
            auto record = std::make_unique<FolderChangeRecord>();
            record->path = parent->GetPath();
            orquil::window::PostOwnedMessage(m_owner->GetFrameWindow(), WM_FOLDER_REREAD, 0, std::move(record));
        }
    } else {
        const bool embedded = IsEmbeddedMetadataField(row->GetTag());
        if (embedded && sidecarBefore) {
            DirEntryRefCountPtr sidecar = asset->GetXmpSidecarEntry();
            if (!sidecar.IsNull())
                RefreshWrittenEntry(sidecar);
        }
        if (embedded)
            RefreshWrittenEntry(m_entry);
        CDirRefTable entries;
        entries.Add(m_entry);
        m_owner->OnDirEntriesChanged(entries);
    }
    m_owner->ResumeFolderWatching();
}

INT_PTR CPropertyList::RunValuePicker(CMultiValuePickerDialog& picker) { return picker.DoModal(); }

void CPropertyList::OnListButton(int index)
{
    CListButton* button = GetListButton(index);
    if (!button)
        return;
    const METADATA_TAG tag = button->m_tag;
    const auto found = std::find_if(m_rows.begin(), m_rows.end(),
                                    [tag](const auto& row) { return row && row->GetTag() == tag; });
    CPropertyListItem* row = found != m_rows.end() ? found->get() : nullptr;
    if (!row || !row->IsEditable())
        return;
    CDataManager* data = m_owner ? m_owner->GetDataManager() : nullptr;
    std::u16string caption;
    std::u16string fieldName;
    if (data && data->GetMetadataHandler())
        data->GetMetadataHandler()->GetFieldName(tag, fieldName);
    const std::u16string group = GroupName();
    caption = group.empty() ? fieldName : group + u" " + fieldName;
    caption = CapitaliseWords(caption);
    row->ReloadLookupList(data);
    CDirRefTable files;
    if (!m_entry.IsNull())
        files.Add(m_entry);
    CMultiValuePickerDialog picker(m_owner, files, m_group, tag, this, row, caption, data);
    if (RunValuePicker(picker) != IDOK || m_entry.IsNull())
        return;
    MetadataValue value;
    std::u16string text;
    if (m_entry->GetMetadata(tag, value, 0, true) && value.GetDisplayText(text))
        row->SetText(text);
    if (m_owner) {
        CDirRefTable entries;
        entries.Add(m_entry);
        m_owner->OnDirEntriesChanged(entries);
    }
    update();
}

// ---- copying -----------------------------------------------------------------------------------

std::u16string CPropertyList::BuildCopyAllText() const
{
    std::size_t widest = 0;
    for (const auto& row : m_rows)
        if (row)
            widest = std::max(widest, row->GetLabel().size());
    std::u16string text;
    for (const auto& row : m_rows) {
        if (!row)
            continue;
        if (row->IsHeader()) {
            text += row->GetLabel() + u"\r\n";
            continue;
        }
        const std::size_t pad = std::max<std::ptrdiff_t>(
            1, static_cast<std::ptrdiff_t>(widest) - static_cast<std::ptrdiff_t>(row->GetLabel().size()) + 3);
        text += u"   " + row->GetLabel() + std::u16string(pad, u' ') + row->GetText() + u"\r\n";
    }
    return text;
}

void CPropertyList::OnMenuCommand(int command)
{
    if (command == ID_PROPERTY_COPY) {
        if (const CPropertyListItem* row = GetRow(m_selected))
            CopyTextToClipboard(reinterpret_cast<LPCWSTR>(row->GetText().c_str()));
    } else if (command == ID_PROPERTY_COPY_ALL) {
        CopyTextToClipboard(reinterpret_cast<LPCWSTR>(BuildCopyAllText().c_str()));
    }
}

void CPropertyList::contextMenuEvent(QContextMenuEvent* event)
{
    std::unique_ptr<QMenu> menu = orquil::ui::LoadMenuResource(IDR_PROPERTY_LIST_MENU, this);
    QMenu* popup = menu ? orquil::ui::GetSubMenu(menu.get(), 0) : nullptr;
    if (!popup)
        return;
    if (QAction* chosen = popup->exec(event->globalPos()))
        OnMenuCommand(orquil::ui::GetActionCommand(chosen));
}

bool CPropertyList::event(QEvent* e)
{
    if (e->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(e);
        const int index = HitTestRow(help->pos());
        const CPropertyListItem* row = GetRow(index);
        if (row) {
            const int offset = ScrollOffset();
            const QRect label = row->GetLabelRect(offset);
            const bool onLabel = label.contains(help->pos());
            const QRect cell = onLabel ? label : row->GetValueRect(offset);
            const std::u16string text = onLabel ? row->GetLabel() : row->GetText();
            if (cell.contains(help->pos()) && MeasureText(text, row->IsEditable()) > cell.width() - 5) {
                QToolTip::showText(help->globalPos(), QString::fromStdU16String(text), this, cell);
                return true;
            }
        }
        QToolTip::hideText();
        e->ignore();
        return true;
    }
    if (e->type() == QEvent::PaletteChange || e->type() == QEvent::StyleChange)
        ApplyListButtonColors();
    return CWnd::event(e);
}

// ---- input -------------------------------------------------------------------------------------

void CPropertyList::OnLButtonDown(const QPoint& point)
{
    // An open editor commits here, against its own row, before the click selects anything.
    setFocus(Qt::MouseFocusReason);
    if (point.x() > m_labelWidth + 1 && point.x() < m_labelWidth + 5) {
        setCursor(Qt::SizeHorCursor);
        m_lastDragPoint = point;
        m_dragging = true;
        update();
        return;
    }
    int code = kHitOutside;
    const int index = HitTestRow(point, &code);
    CPropertyListItem* row = GetRow(index);
    if (!row)
        return;
    if (code == kHitHeader) {
        ToggleHeader(row);
        return;
    }
    if (index == m_selected && row->IsSelected())
        BeginEdit();
    else
        SelectRow(index);
}

void CPropertyList::OnLButtonUp()
{
    if (!m_dragging)
        return;
    setCursor(Qt::ArrowCursor);
    m_dragging = false;
    m_labelWidthFixed = true;
    update();
}

void CPropertyList::OnMouseMove(const QPoint& point)
{
    if (m_dragging) {
        if (point.x() < 10 || point.x() > ClientWidth() - 12)
            return;
        m_labelWidth += point.x() - m_lastDragPoint.x();
        m_lastDragPoint = point;
        repaint();
        return;
    }
    if (point.x() > m_labelWidth + 1 && point.x() < m_labelWidth + 5)
        setCursor(Qt::SizeHorCursor);
    else
        setCursor(Qt::ArrowCursor);
}

void CPropertyList::OnLButtonDblClk(const QPoint& point)
{
    int code = kHitOutside;
    const int index = HitTestRow(point, &code);
    CPropertyListItem* row = GetRow(index);
    if (row && row->IsHeader() && (code == kHitHeader || code == kHitLabel)) {
        ToggleHeader(row);
        SelectRow(index);
    }
}

void CPropertyList::OnRButtonDown(const QPoint& point)
{
    setFocus(Qt::MouseFocusReason);
    int code = kHitOutside;
    const int index = HitTestRow(point, &code);
    if (code == kHitLabel || code == kHitValue)
        SelectRow(index);
}

void CPropertyList::OnKeyDown(int key)
{
    const auto step = [this](int direction) {
        for (int i = m_selected + direction; i >= 0 && i < GetRowCount(); i += direction)
            if (const CPropertyListItem* row = GetRow(i); row && !row->IsHidden()) {
                SelectRow(i);
                return;
            }
    };
    CPropertyListItem* selected = GetRow(m_selected);
    switch (key) {
    case VK_RETURN_KEY: BeginEdit(); break;
    case VK_HOME: SelectRow(0); break;
    case VK_END:
        for (int i = GetRowCount() - 1; i >= 0; --i)
            if (const CPropertyListItem* row = GetRow(i); row && !row->IsHidden()) {
                SelectRow(i);
                break;
            }
        break;
    case VK_UP: step(-1); break;
    case VK_DOWN: step(1); break;
    case VK_LEFT:
        if (!selected)
            break;
        if (selected->IsHeader() && !selected->IsCollapsed())
            ToggleHeader(selected);
        else
            step(-1);
        break;
    case VK_RIGHT:
        if (!selected)
            break;
        if (selected->IsHeader() && selected->IsCollapsed())
            ToggleHeader(selected);
        else
            step(1);
        break;
    default: break;
    }
}

void CPropertyList::OnMouseWheel(int delta)
{
    if (delta == 0)
        return;
    SetScrollPos(GetScrollPos() + (delta > 0 ? -kWheelRows : kWheelRows));
}

LRESULT CPropertyList::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE: return OnCreate();
    case WM_SIZE:
        if (IsEditorVisible())
            setFocus(Qt::OtherFocusReason);
        if (width() > 0 && height() > 0)
            UpdateScrollRange();
        return 0;
    case WM_LBUTTONDOWN: OnLButtonDown(PointOf(lParam)); return 0;
    case WM_LBUTTONUP: OnLButtonUp(); return 0;
    case WM_LBUTTONDBLCLK: OnLButtonDblClk(PointOf(lParam)); return 0;
    case WM_RBUTTONDOWN: OnRButtonDown(PointOf(lParam)); return 0;
    case WM_MOUSEMOVE: OnMouseMove(PointOf(lParam)); return 0;
    case WM_MOUSEWHEEL: OnMouseWheel(static_cast<short>((wParam >> 16) & 0xFFFF)); return 1;
    case WM_KEYDOWN: OnKeyDown(static_cast<int>(wParam)); return 0;
    case WM_EDITOR_DONE:
        if (wParam == 1)
            CommitEdit();
        else
            m_editingRow = -1;
        return 0;
    default: return CWnd::WindowProc(message, wParam, lParam);
    }
}

} // namespace orquil
