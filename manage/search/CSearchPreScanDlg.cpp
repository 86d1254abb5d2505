/*
 * Scans the request's folders in a modal dialog before a search goes on. Run starts the job
 * through the browse and scan manager and enters the dialog's loop only if that worked. The job
 * reports to the dialog's native window handle: entry messages update the path shown, and the
 * finish message closes the dialog.
 */
#include "manage/search/CSearchPreScanDlg.h"

#include "browser/IBrowser.h"
#include "browser/UpdateTypes.h"
#include "manage/search/SearchForms.h"
#include "filemodel/CDirEntry.h"
#include "filemodel/browse/BrowseJobPosting.h"
#include "filemodel/browse/CBrowseAndScanManager.h"
#include "filemodel/data/CThumbnailCache.h"
#include "options/FileListOptions.h"
#include "options/ThumbnailOptions.h"
#include "platform/window/WindowFunctions.h"

#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

namespace {
constexpr UINT kPreScanTitle = 23980;
} // namespace

CSearchPreScanDlg::CSearchPreScanDlg(IBrowser* browser, bool imagesOnly, const SearchUpdatedUT& request,
                                     QWidget* parent)
    : QDialog(parent), m_browser(browser), m_imagesOnly(imagesOnly), m_request(request), m_path(new QLabel(this)),
      m_progress(new QProgressBar(this))
{
    setWindowTitle(SearchText(kPreScanTitle));
    m_path->setProperty("controlId", kPathId);
    m_path->setMinimumWidth(360);
    m_progress->setProperty("controlId", kProgressId);
    // No end is known in advance: the bar runs until the scan ends.
    m_progress->setRange(0, 0);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* rows = new QVBoxLayout(this);
    rows->addWidget(m_path);
    rows->addWidget(m_progress);
    rows->addWidget(buttons);
    // StartScan gives this handle to the manager as the place to report to and refuses to start
    // without it.
    CreateHandle({}, {}, this);
}

CSearchPreScanDlg::~CSearchPreScanDlg()
{
    // Done here, while the members WindowProc uses still exist.
    DestroyHandle();
}

bool CSearchPreScanDlg::StartScan()
{
    orquil::browse::CBrowseAndScanManager* manager = m_browser ? m_browser->GetBrowseAndScanManager() : nullptr;
    const HWND window = GetSafeHwnd();
    // Without a manager, a window or a folder there is nothing to start, and Run then returns
    // without showing the dialog.
    if (!manager || !window || m_request.m_folders.GetCount() == 0)
        return false;
    orquil::browse::CBrowseParam browse;
    browse.folders = m_request.m_folders;
    browse.listingFlag = 1;
    browse.kind = orquil::browse::kBrowseListWithScan;
    browse.recursive = 1;
    browse.folderTestOption = 1;
    browse.filterOption = m_imagesOnly ? 1 : 0;
    browse.foldersOnly = 0;
    orquil::browse::CScanParam scan;
    scan.thumbnails = 1;
    // m_browser needs no test here: a manager was found, so it is not null.
    scan.thumbnailCache = m_browser->GetThumbnailCache();
    if (COptions* options = m_browser->GetOptions()) {
        auto list = options->GetFileListOptions();
        // If the options cannot be locked, the scan keeps the defaults of CScanParam.
        if (auto guard = list.GetGuard(); const CFileListOptions* values = guard.Lock()) {
            scan.previewOption = values->UseEmbeddedThumbnails != 0 ? 1 : 0;
            scan.dateOption = static_cast<std::int32_t>(values->DBDateMode);
        }
        auto thumbnails = options->GetThumbnailOptions();
        if (auto guard = thumbnails.GetGuard(); const CThumbnailOptions* values = guard.Lock()) {
            const ThumbnailBoxSize box = values->GetThumbnailBoxSize(false);
            scan.thumbnailWidth = box.width;
            scan.thumbnailHeight = box.height;
            scan.largeThumbnailSize = static_cast<std::int32_t>(values->MaxDisplayThumbSize);
        }
    }
    return manager->StartBrowseWithScan(browse, scan, &window) != 0;
}

void CSearchPreScanDlg::Run()
{
    // exec returns when the finish message accepts the dialog or the user cancels it.
    if (StartScan())
        exec();
}

QString CSearchPreScanDlg::GetPathText() const
{
    return m_path->text();
}

LRESULT CSearchPreScanDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case orquil::browse::WM_BROWSE_ENTRY_OBJECT_UPDATED: {
        // Taken into a unique_ptr before any test, so the entry is freed on every return below.
        const std::unique_ptr<DirEntryRefCountPtr> entry =
            orquil::window::TakeOwnedPayload<DirEntryRefCountPtr>(lParam);
        if (!entry || entry->IsNull())
            return 0;
        DirEntryRefCountPtr folder = (*entry)->GetParent();
        if (folder.IsNull())
            return 0;
        const std::u16string path = folder->GetDisplayPath();
        // Entries of one folder arrive one after another; ten files from the same folder set the
        // label once.
        if (path == m_shownPath)
            return 0;
        // The full path is kept, not the shortened text, so two folders that look alike when
        // elided still count as different.
        m_shownPath = path;
        const QFontMetrics metrics(m_path->font());
        m_path->setText(metrics.elidedText(QString::fromStdU16String(path), Qt::ElideMiddle, m_path->width() - 5));
        return 0;
    }
    case orquil::browse::WM_BROWSE_SCAN_FINISHED:
        // The table is not needed here, but it has to be taken so that it is freed; the temporary
        // owner drops it at once.
        orquil::window::TakeOwnedPayload<CDirRefTable>(lParam);
        accept();
        return 0;
    default: return CWindowBase::WindowProc(message, wParam, lParam);
    }
}
