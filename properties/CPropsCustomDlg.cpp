/*
 * Fills a property list with the fields the general options name, for one selected entry, under
 * titles that fold. Each refresh starts from nothing: it drops the old rows, copies the field
 * definitions out of the options, reads the values from the entry and makes a row of the kind each
 * field needs. Whether a row can be edited depends on where its field is stored, in the file or in
 * the catalogue. The list is missing when its window could not be created, so the methods that use
 * it test the pointer first.
 */
#include "properties/CPropsCustomDlg.h"

#include "browser/IBrowser.h"
#include "core/LocaleFormat.h"
#include "filemodel/CDirEntry.h"
#include "filemodel/data/CDataManager.h"
#include "imageio/FileMetadataWriter.h"
#include "metadata/CMetadataHandler.h"
#include "metadata/MetadataValue.h"
#include "options/COptions.h"
#include "options/GeneralOptions.h"
#include "platform/base/TimeConv.h"
#include "properties/editors/CPropertyList.h"
#include "properties/editors/CPropertyListItem.h"
#include "properties/CPropertyBar2.h"

#include <QLabel>

#include <algorithm>
#include <vector>

namespace {

constexpr int kNoGroup = -1;
constexpr int kListId = 1;
constexpr std::int32_t kDateEditKind = 1;
constexpr std::int32_t kMultiValueEditKind = 3;

// Splits the fields by where an edit is stored: true makes RefreshContent ask for a writable file,
// false for a catalogued entry. 488 is above 195 and so a file field; 22 is below 50 and 180 lies
// in the gap from 172 to 195, so both count as catalogue fields.
bool IsFileField(METADATA_TAG tag) { return (tag >= 50 && tag <= 171) || tag > 195; }

SYSTEMTIME DateOf(std::int64_t time)
{
    SYSTEMTIME date{};
    if (time != 0)
        FileTimeToSystemTimeOrZero(orquil::time::FromTicks(static_cast<std::uint64_t>(time)), &date);
    return date;
}

/// The row of one chosen field, of the kind its editor asks for, with the file's value.
CPropertyListItem* MakeFieldRow(CPropertyListItemHeader* header, const MetadataField& field, std::u16string label,
                                DirEntryRefCountPtr& entry, bool editable)
{
    const METADATA_TAG tag = field.GetTag();
    MetadataValue value;
    const bool hasValue = entry->GetMetadata(tag, value, 0, true);
    // The order of the tests matters: a date type or date editor wins over the rest, and the
    // multi-value editor is tested before the lookup type.
    if (field.GetEditKind() == kDateEditKind || field.GetType() == kFieldTypeDateTime) {
        std::int64_t time = 0;
        if (hasValue)
            value.GetInt64(time);
        return new CPropertyListItemDate(header, kNoGroup, tag, std::move(label), DateOf(time), editable);
    }
    std::u16string text;
    if (hasValue)
        value.GetDisplayText(text);
    if (field.GetEditKind() == kMultiValueEditKind)
        return new CPropertyListItemMultiline(header, kNoGroup, tag, std::move(label), std::move(text), editable, true,
                                              0);
    if (field.GetType() == kFieldTypeSingleLookupList)
        return new CPropertyListItemSingleLookupList(header, kNoGroup, tag, std::move(label), std::move(text),
                                                     editable);
    return new CPropertyListItem(header, tag, std::move(label), std::move(text), editable,
                                 field.GetType() == kFieldTypeInteger, kNoGroup, 0);
}

} // namespace

CPropsCustomDlg::CPropsCustomDlg(CPropertyBar2* bar, IBrowser* frame, QWidget* parent)
    : CPropertyDialog(bar, parent), m_frame(frame)
{
    m_caption = new QLabel(this);
    QFont bold = m_caption->font();
    bold.setBold(true);
    m_caption->setFont(bold);
    m_caption->setGeometry(8, 6, 224, m_caption->sizeHint().height());
    // ListTop reads the caption's geometry, so the caption must have its font and place by now.
    resize(240, ListTop() + 40);
    const std::vector<METADATA_TAG> tags(kListButtonTags.begin(), kListButtonTags.end());
    m_list = new orquil::CPropertyList(true, m_frame, false, kNoGroup, &tags, true, this);
    // The rectangle holds edges, not a size: at width 240 the list runs from 5 to 235, the same
    // 230 pixels that resizeEvent gives it.
    if (!m_list->Create(RECT{5, ListTop(), width() - 5, height()}, this, kListId)) {
        delete m_list;
        m_list = nullptr;
    }
    ApplyPaneColours();
}

CPropsCustomDlg::~CPropsCustomDlg() = default;

// QRect::bottom is the last row inside the rectangle: a caption at 6 with height 16 ends at 21, so
// the list starts at 27.
int CPropsCustomDlg::ListTop() const { return m_caption->geometry().bottom() + 6; }

BOOL CPropsCustomDlg::IsApplicable(const CDirRefTable& selection)
{
    return selection.GetCount() == 1 && !selection.GetAt(0).IsNull() ? TRUE : FALSE;
}

// One answer serves all file fields of the panel, so a file that takes EXIF but not IPTC counts as
// not writable.
bool CPropsCustomDlg::CanWriteFileFields(const DirEntryRefCountPtr& entry)
{
    const std::u16string path = entry->GetPath();
    return CanWriteExifMetadata(path.c_str()) != 0 && CanWriteIptcMetadata(path.c_str()) != 0;
}

void CPropsCustomDlg::RefreshContent()
{
    if (!m_list)
        return;
    m_list->RemoveAllRows();
    const CDirRefTable& selection = GetBar() ? GetBar()->GetSelection() : CDirRefTable();
    COptions* options = m_frame ? m_frame->GetOptions() : nullptr;
    CDataManager* data = m_frame ? m_frame->GetDataManager() : nullptr;
    CMetadataHandler* handler = data ? data->GetMetadataHandler() : nullptr;
    // The old rows are already gone, so no selection or several files show an empty list, not the
    // last file's values.
    if (!IsApplicable(selection) || !options || !handler) {
        m_list->Refresh();
        return;
    }
    std::vector<CCustomPropertyData> definitions;
    {
        // The definitions are copied out in this scope, so the options are not held while metadata
        // is read below.
        LockedSharedRef<CGenericOptions> generic = options->GetGenericOptions();
        auto guard = generic.GetGuard();
        if (const CGenericOptions* general = guard.Lock()) {
            general->GetRows(definitions);
            m_caption->setText(QString::fromStdU16String(general->PropertyPaneTitle));
        }
    }
    DirEntryRefCountPtr entry = selection.GetAt(0);
    // The cheap tests come first; the plug-ins are not asked about a folder or a read-only entry.
    const bool fileWritable = !entry->IsReadOnly() && !entry->IsFolder(1) && CanWriteFileFields(entry);
    const bool catalogued = entry->IsCataloged();
    // Stays null until the first title, so fields listed ahead of it get rows without a header.
    CPropertyListItemHeader* header = nullptr;
    for (const CCustomPropertyData& definition : definitions) {
        if (definition.IsTitle) {
            header = new CPropertyListItemHeader(definition.Title, kNoGroup);
            if (definition.IsCollapsed)
                header->Toggle();
            m_list->AddRow(header);
            continue;
        }
        const MetadataField* field = handler->GetField(definition.Tag);
        if (!field)
            continue;
        std::u16string label;
        handler->GetFieldName(definition.Tag, label);
        const bool editable = !field->IsReadOnly() && (IsFileField(definition.Tag) ? fileWritable : catalogued);
        m_list->AddRow(MakeFieldRow(header, *field, std::move(label), entry, editable));
    }
    m_list->SetEntry(entry);
    m_list->ReloadGroupStates();
    m_list->Refresh();
}

void CPropsCustomDlg::EndEdit()
{
    if (m_list)
        m_list->EndEdit();
}

// Counts at least one line, so an empty list keeps some height: with the list at 27, four visible
// lines and a pitch of 18 it gives 27 + 72 + 6 = 105. Without a list it is -1.
int CPropsCustomDlg::GetPreferredHeight()
{
    if (!m_list)
        return -1;
    return ListTop() + std::max(1, m_list->GetVisibleLineCount()) * m_list->GetRowPitch() + 6;
}

void CPropsCustomDlg::resizeEvent(QResizeEvent* event)
{
    CPropertyDialog::resizeEvent(event);
    if (!m_list)
        return;
    const int top = ListTop();
    m_list->setGeometry(5, top, std::max(0, width() - 10), std::max(0, height() - top));
}

void CPropsCustomDlg::focusInEvent(QFocusEvent* event)
{
    CPropertyDialog::focusInEvent(event);
    if (m_list)
        m_list->setFocus();
}
