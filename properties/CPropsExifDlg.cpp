#include "properties/CPropsExifDlg.h"

#include "browser/IBrowser.h"
#include "core/LocaleFormat.h"
#include "filemodel/CDirEntry.h"
#include "filemodel/data/CDataManager.h"
#include "imageio/FileMetadataWriter.h"
#include "metadata/CMetadataHandler.h"
#include "metadata/MetadataFieldTree.h"
#include "metadata/MetadataValue.h"
#include "platform/base/TimeConv.h"
#include "platform/lang/LanguageBundle.h"
#include "properties/editors/CPropertyList.h"
#include "properties/editors/CPropertyListItem.h"
#include "properties/CPropertyBar2.h"

#include <QFrame>
#include <QKeyEvent>
#include <QLabel>

#include <algorithm>

namespace {

constexpr int kExifHandlerGroup = 4;
constexpr UINT kCaptionString = 306;
constexpr METADATA_TAG kFileCommentTag = 53;
constexpr METADATA_TAG kMakeTag = 55;
constexpr METADATA_TAG kModelTag = 56;
constexpr int kDateEditKind = 1;
constexpr int kListId = 1;

int PanelPosition(METADATA_TAG tag)
{
    const auto& tags = CPropsExifDlg::kPanelTags;
    const auto found = std::find(tags.begin(), tags.end(), tag);
    return found == tags.end() ? -1 : static_cast<int>(found - tags.begin());
}

/// The tree node of a handler group, depth first.
CTree::Node* FindGroupNode(CTree::Node* node, int group)
{
    const MetadataFieldTable* table = static_cast<MetadataFieldTree::MetadataFieldTreeNode*>(node)->GetFieldTable();
    if (table && table->GetGroupNumber() == group)
        return node;
    for (CTree::Node* child = MetadataFieldTree::GetFirstChild(node); child;
         child = MetadataFieldTree::GetNextSibling(child))
        if (CTree::Node* found = FindGroupNode(child, group))
            return found;
    return nullptr;
}

} // namespace

CPropsExifDlg::CPropsExifDlg(CPropertyBar2* bar, IBrowser* frame, QWidget* parent)
    : CPropertyDialog(bar, parent), m_frame(frame)
{
    // The template's controls: the separator, the caption and the marker of the list's top.
    m_separator = new QFrame(this);
    m_separator->setProperty("controlId", kSeparator);
    m_separator->setFrameShape(QFrame::HLine);
    m_separator->setFrameShadow(QFrame::Sunken);
    m_separator->setGeometry(0, 0, 240, 2);
    m_caption = new QLabel(QString::fromStdU16String(orquil::lang::LoadString(kCaptionString)), this);
    m_caption->setProperty("controlId", kCaption);
    QFont bold = m_caption->font();
    bold.setBold(true);
    m_caption->setFont(bold);
    m_caption->setGeometry(8, 6, 224, m_caption->sizeHint().height());
    m_listTop = new QWidget(this);
    m_listTop->setProperty("controlId", kListTop);
    m_listTop->setGeometry(8, m_caption->geometry().bottom() + 5, 1, 1);
    m_listTop->hide();
    m_separator->hide();
    m_caption->hide();
    resize(240, m_listTop->y() + 40);
    Initialize();
    ApplyPaneColours();
}

CPropsExifDlg::~CPropsExifDlg() = default;

void CPropsExifDlg::Initialize()
{
    m_list = new orquil::CPropertyList(false, m_frame, true, kExifHandlerGroup, nullptr, false, this);
    if (!m_list->Create(RECT{5, ListTop(), width() - 5, height()}, this, kListId)) {
        delete m_list;
        m_list = nullptr;
        return;
    }
    m_list->installEventFilter(this);
    m_fields = std::make_unique<MetadataFieldTree>();
    CDataManager* data = m_frame ? m_frame->GetDataManager() : nullptr;
    if (CMetadataHandler* handler = data ? data->GetMetadataHandler() : nullptr)
        BuildFieldTree(*handler, *m_fields, kFieldUseFileProperties, 0);
    m_separator->show();
    m_caption->show();
}

int CPropsExifDlg::ListTop() const { return m_listTop->y(); }

BOOL CPropsExifDlg::IsApplicable(const CDirRefTable& selection)
{
    if (selection.GetCount() != 1)
        return FALSE;
    DirEntryRefCountPtr entry = selection.GetAt(0);
    int supports = 0;
    return !entry.IsNull() && entry->IsImage() && entry->SupportsExifMetadata(supports, 0) && supports ? TRUE : FALSE;
}

bool CPropsExifDlg::CanWriteExif(const DirEntryRefCountPtr& entry)
{
    const std::u16string path = entry->GetPath();
    return CanWriteExifMetadata(path.c_str()) != 0;
}

bool CPropsExifDlg::HasEncoder(const DirEntryRefCountPtr& entry) { return entry->HasEncoderPlugIn(); }

void CPropsExifDlg::RefreshContent()
{
    if (!m_list)
        return;
    const CDirRefTable& selection = GetBar() ? GetBar()->GetSelection() : CDirRefTable();
    if (!IsApplicable(selection)) {
        m_list->RemoveAllRows();
        m_list->Refresh();
        return;
    }
    DirEntryRefCountPtr entry = selection.GetAt(0);
    if (m_list->GetRowCount() > 0)
        m_list->RemoveAllRows();
    const bool readOnly = entry->IsReadOnly() || !CanWriteExif(entry);
    const bool makeModelEditable = HasEncoder(entry);
    CDataManager* data = m_frame ? m_frame->GetDataManager() : nullptr;
    CMetadataHandler* handler = data ? data->GetMetadataHandler() : nullptr;

    CTree::Node* exif = m_fields ? FindGroupNode(m_fields->GetRoot(), kExifHandlerGroup) : nullptr;
    // Rows are kept in panel order within each subgroup; the subgroups follow each other.
    for (CTree::Node* node = exif ? MetadataFieldTree::GetFirstChild(exif) : nullptr; node;
         node = MetadataFieldTree::GetNextSibling(node)) {
        const MetadataFieldTable* table = static_cast<MetadataFieldTree::MetadataFieldTreeNode*>(node)->GetFieldTable();
        if (!table)
            continue;
        std::array<CPropertyListItem*, kPanelTags.size()> kept{};
        for (MetadataField* field : table->Fields()) {
            const METADATA_TAG tag = field->GetTag();
            const int position = PanelPosition(tag);
            if (position < 0 || kept[static_cast<std::size_t>(position)])
                continue;
            MetadataValue value;
            const bool hasValue = entry->GetMetadata(tag, value, 0, true);
            std::u16string text;
            std::int64_t time = 0;
            if (hasValue) {
                if (field->GetType() == kFieldTypeDateTime) {
                    if (value.GetInt64(time) && time != 0) {
                        const FILETIME fileTime{static_cast<DWORD>(time & 0xFFFFFFFF), static_cast<DWORD>(time >> 32)};
                        SYSTEMTIME shown{};
                        FileTimeToSystemTimeOrZero(fileTime, &shown);
                        text = FormatDateTimeLocal(shown, true, true);
                    }
                } else {
                    value.GetDisplayText(text);
                }
            }
            if (text.empty() && !field->IsShownWhenEmpty())
                continue;
            if (text.empty() && tag == kFileCommentTag) {
                int supports = 0;
                if (!entry->SupportsCommentMetadata(supports, 0) || !supports)
                    continue;
            }
            std::u16string label;
            if (handler)
                handler->GetFieldName(tag, label);
            else
                field->GetName(label);
            const bool editable = !field->IsReadOnly() && !readOnly;
            if (field->GetEditKind() == kDateEditKind) {
                SYSTEMTIME date{};
                if (time != 0)
                    FileTimeToSystemTimeOrZero(
                        FILETIME{static_cast<DWORD>(time & 0xFFFFFFFF), static_cast<DWORD>(time >> 32)}, &date);
                kept[static_cast<std::size_t>(position)] =
                    new CPropertyListItemDate(nullptr, kExifHandlerGroup, tag, std::move(label), date, editable);
            } else {
                const bool makeOrModel = tag == kMakeTag || tag == kModelTag;
                kept[static_cast<std::size_t>(position)] =
                    new CPropertyListItem(nullptr, tag, std::move(label), std::move(text),
                                          editable && (!makeOrModel || makeModelEditable), false, kExifHandlerGroup, 0);
            }
        }
        for (CPropertyListItem* row : kept)
            if (row)
                m_list->AddRow(row);
    }
    m_list->SetEntry(entry);
    m_list->ReloadGroupStates();
    m_list->Refresh();
}

void CPropsExifDlg::EndEdit()
{
    if (m_list)
        m_list->EndEdit();
}

int CPropsExifDlg::GetPreferredHeight()
{
    if (!m_list)
        return -1;
    return ListTop() + static_cast<int>(kPanelTags.size()) * m_list->GetRowHeight() + 11;
}

bool CPropsExifDlg::HandleKey(QKeyEvent* event)
{
    if (event->key() == Qt::Key_PageDown || event->key() == Qt::Key_PageUp) {
        if (m_list)
            m_list->setFocus();
        if (GetBar())
            GetBar()->HandleShortcutKey(event);
        return true;
    }
    if (GetBar() && GetBar()->HandleShortcutKey(event))
        return true;
    return event->key() == Qt::Key_Escape;
}

bool CPropsExifDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_list && event->type() == QEvent::KeyPress && HandleKey(static_cast<QKeyEvent*>(event)))
        return true;
    return CPropertyDialog::eventFilter(watched, event);
}

void CPropsExifDlg::keyPressEvent(QKeyEvent* event)
{
    if (HandleKey(event))
        return;
    QWidget::keyPressEvent(event);
}

void CPropsExifDlg::resizeEvent(QResizeEvent* event)
{
    CPropertyDialog::resizeEvent(event);
    if (!m_list)
        return;
    const int top = ListTop();
    m_separator->setGeometry(m_separator->x(), m_separator->y(), width(), 2);
    m_list->setGeometry(5, top, std::max(0, width() - 10), std::max(0, height() - top));
}

void CPropsExifDlg::focusInEvent(QFocusEvent* event)
{
    CPropertyDialog::focusInEvent(event);
    if (m_list)
        m_list->setFocus();
}
