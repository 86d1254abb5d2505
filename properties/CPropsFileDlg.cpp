#include "properties/CPropsFileDlg.h"

#include "browser/IBrowser.h"
#include "core/LocaleFormat.h"
#include "core/ThreadLib.h"
#include "filemodel/CAsset.h"
#include "filemodel/CDirEntry.h"
#include "metadata/MetadataValue.h"
#include "platform/base/FileAttributes.h"
#include "platform/base/Text.h"
#include "platform/base/TextFormat.h"
#include "platform/base/TimeConv.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/window/WindowFunctions.h"
#include "ui/controls/CLabel.h"
#include "properties/editors/CDBDateEdit.h"
#include "properties/CPropertyBar2.h"
#include "properties/FolderSize.h"
#include "properties/PaneColours.h"

#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>

#include <cstdarg>
#include <ctime>
#include <memory>

namespace {

constexpr UINT IDS_FILES_AND_FOLDERS = 740;
constexpr UINT IDS_ALL_IN_FOLDER = 741;
constexpr UINT IDS_VARIOUS_FOLDERS = 742;
constexpr UINT IDS_ALL_OF_TYPE = 743;
constexpr UINT IDS_VARIOUS_TYPES = 744;
constexpr UINT IDS_LOCATION_TOOLTIP = 2064;
constexpr UINT IDS_FILE_CAPTION_LOCATION = 26461;
constexpr UINT IDS_FILE_CAPTION_TYPE = 26462;
constexpr UINT IDS_FILE_CAPTION_SIZE = 26463;
constexpr UINT IDS_FILE_CAPTION_CREATED = 26464;
constexpr UINT IDS_FILE_CAPTION_MODIFIED = 26465;
constexpr UINT IDS_FILE_CAPTION_ACCESSED = 26466;
constexpr UINT IDS_READ_ONLY = 26467;
constexpr UINT IDS_HIDDEN = 26468;

constexpr int kStoredSizeOnly = 3;
constexpr int kAccessedTimeField = 12;
constexpr int kBelowNormalPriority = 1;
// A worker polls its quit flag after every listed item, so this only ends a hang.
constexpr DWORD kJoinLimitMs = 10000;

QString FileTabText(UINT id)
{
    return QString::fromStdU16String(orquil::lang::LoadString(id));
}

std::u16string FormatFileTabText(UINT id, ...)
{
    const std::u16string format = orquil::lang::LoadString(id);
    std::u16string text;
    va_list args;
    va_start(args, id);
    orquil::text::FormatV(text, format.c_str(), args);
    va_end(args);
    return text;
}

std::u16string FolderPathOf(const DirEntryRefCountPtr& entry)
{
    DirEntryRefCountPtr parent = entry.IsNull() ? DirEntryRefCountPtr() : entry->GetParent();
    return parent.IsNull() ? std::u16string() : parent->GetDisplayPath();
}

std::int64_t FolderCatalogIdOf(const DirEntryRefCountPtr& entry)
{
    DirEntryRefCountPtr parent = entry->GetParent();
    std::int64_t id = 0;
    if (parent.IsNull() || !parent->EnsureFolderCatalogID(id, false))
        return 0;
    return id;
}

void ShowDate(CDBDateEdit* control, bool known, const FILETIME& time)
{
    SYSTEMTIME local{};
    // The entry's times are local already.
    if (known && orquil::time::ToTicks(time) != 0 && FileTimeToSystemTime(&time, &local)) {
        control->SetDate(&local, FormatDateTimeLocal(local, true, true));
        return;
    }
    control->SetDate(nullptr);
}

void SetBoxState(QCheckBox* box, int checked, int unchecked)
{
    const bool mixed = checked > 0 && unchecked > 0;
    box->setTristate(mixed);
    box->setCheckState(mixed ? Qt::PartiallyChecked : checked > 0 ? Qt::Checked : Qt::Unchecked);
}

void PostTotal(const HWND tab, DWORD job, std::uint64_t total)
{
    auto report = std::make_unique<FileSizeReport>();
    report->job = job;
    report->text = FormatFileSizeShort(orquil::lang::GetResourceHandle(), total);
    orquil::window::PostOwnedMessage(tab, WM_APP, 0, std::move(report));
}

struct FileSizeJob {
    HWND tab = nullptr;
    DWORD job = 0;
    std::vector<FileSizeItem> items;
    CThreadStore::QuitThreadPtr quit;
};

} // namespace

DWORD FileSizeWorker(void* data)
{
    std::unique_ptr<FileSizeJob> job(static_cast<FileSizeJob*>(data));
    const auto quitRequested = [&job] { return job->quit->IsQuitRequested() != 0; };
    FolderSizeScan scan;
    scan.shouldStop = quitRequested;
    scan.nowSeconds = [] { return static_cast<std::int64_t>(std::time(nullptr)); };
    scan.report = [&job](std::uint64_t total) { PostTotal(job->tab, job->job, total); };
    scan.StartClock();
    bool stopped = false;
    for (const FileSizeItem& item : job->items) {
        if (item.measure) {
            if (!scan.AddFolderSize(item.path)) {
                stopped = true;
                break;
            }
        } else if (item.storedKnown) {
            scan.Add(item.storedSize);
        } else {
            scan.AddFileSize(item.path);
        }
        if (quitRequested()) {
            stopped = true;
            break;
        }
    }
    if (!stopped)
        PostTotal(job->tab, job->job, scan.GetTotal());
    job->quit->Unregister();
    return 0;
}

CPropsFileDlg::CPropsFileDlg(CPropertyBar2* bar, IBrowser* frame, QWidget* parent)
    : CPropertyDialog(bar, parent), m_frame(frame)
{
    CreateHandle({}, {}, this);
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(12, 8, 12, 8);
    grid->setVerticalSpacing(4);
    grid->setColumnStretch(1, 1);

    auto* separator = new QFrame(this);
    separator->setFrameShape(QFrame::HLine);
    separator->setProperty("controlId", kSeparator);
    grid->addWidget(separator, 0, 0, 1, 2);

    m_name = new QLabel(this);
    m_name->setProperty("controlId", kName);
    m_name->setTextFormat(Qt::PlainText);
    m_name->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont bold = m_name->font();
    bold.setBold(true);
    m_name->setFont(bold);
    grid->addWidget(m_name, 1, 0, 1, 2);

    AddCaption(2, IDS_FILE_CAPTION_LOCATION);
    m_location = new CLabel(this);
    m_location->setText(QStringLiteral("url"));
    m_location->setProperty("controlId", kLocation);
    m_location->SetLink(true, true, GetSafeHwnd(), kLocation).SetFontUnderline(true).SetLinkCursor(true);
    const QString tooltip = FileTabText(IDS_LOCATION_TOOLTIP).section(QLatin1Char('\n'), 0, 0);
    if (!tooltip.isEmpty())
        m_location->SetToolTipText(tooltip);
    // A long path must not widen the pane.
    m_location->setMinimumWidth(1);
    m_location->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    grid->addWidget(m_location, 2, 1);

    const auto valueLabel = [this, grid](int row, UINT caption, int id) {
        AddCaption(row, caption);
        auto* value = new QLabel(this);
        value->setProperty("controlId", id);
        value->setTextFormat(Qt::PlainText);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        grid->addWidget(value, row, 1);
        return value;
    };
    m_type = valueLabel(3, IDS_FILE_CAPTION_TYPE, kType);
    m_size = valueLabel(4, IDS_FILE_CAPTION_SIZE, kSize);

    const auto dateControl = [this, grid](int row, UINT caption, int id) {
        AddCaption(row, caption);
        auto* date = new CDBDateEdit(this);
        date->setProperty("controlId", id);
        date->setFrame(false);
        date->SetDate(nullptr);
        grid->addWidget(date, row, 1);
        return date;
    };
    m_created = dateControl(5, IDS_FILE_CAPTION_CREATED, kCreated);
    m_modified = dateControl(6, IDS_FILE_CAPTION_MODIFIED, kModified);
    m_accessed = dateControl(7, IDS_FILE_CAPTION_ACCESSED, kAccessed);

    m_readOnly = new QCheckBox(FileTabText(IDS_READ_ONLY), this);
    m_readOnly->setProperty("controlId", kReadOnly);
    m_hidden = new QCheckBox(FileTabText(IDS_HIDDEN), this);
    m_hidden->setProperty("controlId", kHidden);
    auto* boxes = new QHBoxLayout;
    boxes->addWidget(m_readOnly);
    boxes->addWidget(m_hidden);
    boxes->addStretch(1);
    grid->addLayout(boxes, 8, 0, 1, 2);
    connect(m_readOnly, &QCheckBox::clicked, this, [this] { OnAttributeBox(true); });
    connect(m_hidden, &QCheckBox::clicked, this, [this] { OnAttributeBox(false); });

    resize(240, sizeHint().height());
    ApplyPaneColours();
    ApplyLinkColours();
}

CPropsFileDlg::~CPropsFileDlg()
{
    StopSizeJobs();
    DestroyHandle();
}

QLabel* CPropsFileDlg::AddCaption(int row, UINT captionId)
{
    auto* caption = new QLabel(FileTabText(captionId), this);
    caption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    static_cast<QGridLayout*>(layout())->addWidget(caption, row, 0);
    return caption;
}

void CPropsFileDlg::ApplyLinkColours()
{
    using namespace orquil::props;
    m_location->SetTextColor(SchemeQColor(kPaneText)).SetBkColor(SchemeQColor(kPaneBackground));
}

BOOL CPropsFileDlg::IsApplicable(const CDirRefTable& selection)
{
    return selection.GetCount() > 0;
}

int CPropsFileDlg::GetFolderDriveKind(const DirEntryRefCountPtr& entry)
{
    DirEntryRefCountPtr parent = entry->GetParent();
    return parent.IsNull() ? 0 : parent->GetDriveType();
}

CPropsFileDlg::Attributes CPropsFileDlg::ReadAttributes(const DirEntryRefCountPtr& entry)
{
    const DWORD attributes = GetFileAttributesW(entry->GetPath());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return {entry->IsHidden(), entry->IsReadOnly()};
    return {(attributes & FILE_ATTRIBUTE_HIDDEN) != 0, (attributes & FILE_ATTRIBUTE_READONLY) != 0};
}

void CPropsFileDlg::LeaveSelection()
{
    StopSizeJobs();
    ++m_job;
    KillTimer(GetSafeHwnd(), kSizeTimer);
}

void CPropsFileDlg::RefreshContent()
{
    // A scan of the previous selection stops now; its late reports are dropped by number.
    StopSizeJobs();
    ++m_job;
    KillTimer(GetSafeHwnd(), kSizeTimer);
    m_nameText.clear();
    m_sizeText.clear();
    for (CDBDateEdit* date : {m_created, m_modified, m_accessed})
        date->SetDate(nullptr);
    m_location->clear();
    const CDirRefTable selection = GetBar() ? GetBar()->GetSelection() : CDirRefTable();
    if (selection.GetCount() > 0) {
        FillNameAndBoxes(selection);
        FillLocation(selection);
        FillType(selection);
        FillStoredSize(selection);
        if (selection.GetCount() == 1)
            FillDates(selection.GetAt(0));
        SetTimer(GetSafeHwnd(), kSizeTimer, kSizeDelayMs);
    }
    ExchangeTexts();
}

void CPropsFileDlg::FillNameAndBoxes(const CDirRefTable& selection)
{
    if (selection.GetCount() == 1) {
        DirEntryRefCountPtr entry = selection.GetAt(0);
        if (!entry.IsNull())
            m_nameText = entry->GetDisplayNameCached();
    } else {
        int files = 0;
        int folders = 0;
        for (int i = 0; i < selection.GetCount(); ++i) {
            DirEntryRefCountPtr entry = selection.GetAt(i);
            if (entry.IsNull())
                continue;
            (entry->IsFolder(0) ? folders : files)++;
        }
        m_nameText = FormatFileTabText(IDS_FILES_AND_FOLDERS, files, folders);
    }
    FillBoxes(selection);
}

void CPropsFileDlg::FillBoxes(const CDirRefTable& selection)
{
    bool enabled = true;
    bool missing = false;
    int readOnly = 0, writable = 0, hidden = 0, shown = 0;
    for (int i = 0; i < selection.GetCount(); ++i) {
        DirEntryRefCountPtr entry = selection.GetAt(i);
        if (entry.IsNull())
            continue;
        if (!entry->Exists()) {
            missing = true;
            break;
        }
        if (GetFolderDriveKind(entry) == kDriveOptical)
            enabled = false;
        const Attributes attributes = ReadAttributes(entry);
        (attributes.readOnly ? readOnly : writable)++;
        (attributes.hidden ? hidden : shown)++;
    }
    if (missing) {
        // Nothing can be changed on a file that is gone; it counts as read-only, not hidden.
        enabled = false;
        readOnly = 1;
        writable = hidden = 0;
    }
    m_readOnly->setEnabled(enabled);
    m_hidden->setEnabled(enabled);
    SetBoxState(m_readOnly, readOnly, writable);
    SetBoxState(m_hidden, hidden, shown);
}

void CPropsFileDlg::FillLocation(const CDirRefTable& selection)
{
    DirEntryRefCountPtr first = selection.GetAt(0);
    if (first.IsNull())
        return;
    const std::u16string reference = FolderPathOf(first);
    if (selection.GetCount() == 1) {
        m_location->setText(QString::fromStdU16String(reference));
    } else {
        const std::int64_t referenceId = FolderCatalogIdOf(first);
        bool sameFolder = true;
        for (int i = 1; i < selection.GetCount() && sameFolder; ++i) {
            DirEntryRefCountPtr entry = selection.GetAt(i);
            if (entry.IsNull())
                continue;
            // Folders outside the catalogue have no identifier: two of them are compared by path.
            const std::int64_t id = FolderCatalogIdOf(entry);
            sameFolder = (id != 0 && id == referenceId) || FolderPathOf(entry) == reference;
        }
        m_location->setText(sameFolder ? FileTabText(IDS_ALL_IN_FOLDER) + QString::fromStdU16String(reference)
                                       : FileTabText(IDS_VARIOUS_FOLDERS));
    }
    update();
}

void CPropsFileDlg::FillType(const CDirRefTable& selection)
{
    DirEntryRefCountPtr first = selection.GetAt(0);
    const std::u16string type = first.IsNull() ? std::u16string() : first->GetTypeName();
    if (selection.GetCount() == 1) {
        m_typeText = type;
        return;
    }
    for (int i = 1; i < selection.GetCount(); ++i) {
        DirEntryRefCountPtr entry = selection.GetAt(i);
        if (!entry.IsNull() && entry->GetTypeName() != type) {
            m_typeText = orquil::lang::LoadString(IDS_VARIOUS_TYPES);
            return;
        }
    }
    m_typeText = orquil::lang::LoadString(IDS_ALL_OF_TYPE) + type;
}

void CPropsFileDlg::FillStoredSize(const CDirRefTable& selection)
{
    std::uint64_t total = 0;
    for (int i = 0; i < selection.GetCount(); ++i) {
        DirEntryRefCountPtr entry = selection.GetAt(i);
        std::uint64_t size = 0;
        if (!entry.IsNull() && entry->GetFileSize(size, kStoredSizeOnly))
            total += size;
    }
    m_sizeText = FormatFileSizeShort(orquil::lang::GetResourceHandle(), total);
}

void CPropsFileDlg::FillDates(const DirEntryRefCountPtr& entry)
{
    if (entry.IsNull())
        return;
    FILETIME time{};
    const bool created = entry->GetCreatedTime(time, 0);
    ShowDate(m_created, created, time);
    const bool modified = entry->GetModifiedTime(time, 0);
    ShowDate(m_modified, modified, time);
    MetadataValue value;
    std::int64_t ticks = 0;
    const bool accessed = entry->GetMetadata(kAccessedTimeField, value, 0, false) && value.GetInt64(ticks);
    ShowDate(m_accessed, accessed, orquil::time::FromTicks(static_cast<std::uint64_t>(ticks)));
}

void CPropsFileDlg::ExchangeTexts()
{
    m_name->setText(QString::fromStdU16String(m_nameText));
    m_type->setText(QString::fromStdU16String(m_typeText));
    m_size->setText(QString::fromStdU16String(m_sizeText));
}

void CPropsFileDlg::OnAttributeBox(bool readOnlyBox)
{
    QCheckBox* box = readOnlyBox ? m_readOnly : m_hidden;
    box->setTristate(false);
    const bool on = box->checkState() == Qt::Checked;
    const CDirRefTable selection = GetBar() ? GetBar()->GetSelection() : CDirRefTable();
    if (selection.GetCount() == 0)
        return;
    CDirRefTable changed;
    for (int i = 0; i < selection.GetCount(); ++i) {
        DirEntryRefCountPtr entry = selection.GetAt(i);
        AssetPtr asset = entry.IsNull() ? AssetPtr() : entry->GetAsset();
        if (!asset)
            continue;
        const Attributes before = ReadAttributes(entry);
        if ((readOnlyBox ? before.readOnly : before.hidden) == on)
            continue;
        const bool done =
            readOnlyBox ? asset->SetReadOnly(on, kUpdateFileFirst) : asset->SetHidden(on, kUpdateFileFirst);
        const Attributes after = ReadAttributes(entry);
        if (done && (readOnlyBox ? after.readOnly : after.hidden) == on)
            changed.Add(entry);
    }
    // The boxes show what the files now have, whether or not every change was made.
    FillBoxes(selection);
    if (changed.GetCount() == 0 || !m_frame)
        return;
    m_frame->OnDirEntriesChanged(changed);
    if (readOnlyBox)
        m_frame->ComputeSelectionProperties(selection, 0, 0);
}

void CPropsFileDlg::OnLocationClicked()
{
    const CDirRefTable selection = GetBar() ? GetBar()->GetSelection() : CDirRefTable();
    DirEntryRefCountPtr first = selection.GetCount() > 0 ? selection.GetAt(0) : DirEntryRefCountPtr();
    DirEntryRefCountPtr folder = first.IsNull() ? DirEntryRefCountPtr() : first->GetParent();
    if (folder.IsNull() || !m_frame)
        return;
    CDirRefTable folders;
    folders.Add(folder);
    m_frame->BrowseFolders(folders, 0, 0);
}

void CPropsFileDlg::StopSizeJobs()
{
    m_workers.QuitAllThreads(true);
    for (const DWORD thread : m_threads)
        ThreadLib::JoinThread(thread, kJoinLimitMs);
    m_threads.clear();
}

bool CPropsFileDlg::IsScanRunning()
{
    return m_workers.GetCount() > 0;
}

void CPropsFileDlg::StartSizeJob()
{
    KillTimer(GetSafeHwnd(), kSizeTimer);
    StopSizeJobs();
    const CDirRefTable selection = GetBar() ? GetBar()->GetSelection() : CDirRefTable();
    auto job = std::make_unique<FileSizeJob>();
    job->tab = GetSafeHwnd();
    job->job = m_job;
    // The worker gets plain paths and sizes: it never touches the entries.
    for (int i = 0; i < selection.GetCount(); ++i) {
        DirEntryRefCountPtr entry = selection.GetAt(i);
        if (entry.IsNull())
            continue;
        FileSizeItem item;
        item.measure = entry->IsFolder(0) && !entry->IsArchive();
        if (!item.measure)
            item.storedKnown = entry->GetFileSize(item.storedSize, kStoredSizeOnly);
        if (item.measure || !item.storedKnown)
            item.path = orquil::text::Utf16ToUtf8(entry->GetPath());
        job->items.push_back(std::move(item));
    }
    job->quit = CThreadStore::QuitThreadPtr(new CThreadStore::CQuitThread);
    const CThreadStore::QuitThreadPtr quit = job->quit;
    const DWORD thread = ThreadLib::CreateThread(FileSizeWorker, job.get());
    if (thread == 0)
        return;
    job.release();
    m_workers.AddThread(quit, thread);
    m_threads.push_back(thread);
    ThreadLib::SetThreadName(thread, u"File tab folder sizes");
    ThreadLib::SetThreadPriority(thread, kBelowNormalPriority);
    ThreadLib::ResumeThread(thread);
    ++m_scansStarted;
}

LRESULT CPropsFileDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_TIMER:
        if (wParam == kSizeTimer)
            StartSizeJob();
        return 0;
    case WM_APP: {
        std::unique_ptr<FileSizeReport> report = orquil::window::TakeOwnedPayload<FileSizeReport>(lParam);
        if (report && report->job == m_job) {
            m_sizeText = report->text;
            ExchangeTexts();
        }
        return 0;
    }
    case WM_COMMAND:
        if (static_cast<int>(wParam & 0xFFFF) == kLocation)
            OnLocationClicked();
        return 0;
    case WM_SYSCOLORCHANGE:
        ApplyLinkColours();
        ApplyPaneColours();
        return 0;
    default: return CWindowBase::WindowProc(message, wParam, lParam);
    }
}

CDBDateEdit* CPropsFileDlg::GetDateControl(int id) const
{
    return id == kCreated ? m_created : id == kModified ? m_modified : id == kAccessed ? m_accessed : nullptr;
}

QString CPropsFileDlg::GetNameText() const
{
    return m_name->text();
}
QString CPropsFileDlg::GetTypeText() const
{
    return m_type->text();
}
QString CPropsFileDlg::GetSizeText() const
{
    return m_size->text();
}
