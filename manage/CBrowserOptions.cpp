// The options dialog opened from the Manage frame, and what the frame, its family and the
// application do with the change it reports: the mask of changed kinds, whether columns changed
// (a page's picker stored a new set) and whether the list must be read again (new file types).
#include "manage/CBrowser.h"

#include "shell/options/COptionsDlg.h"
#include "shell/options/OptionsPageServices.h"
#include "browser/CAdvancedFileListCtrl.h"
#include "browser/CFileListController.h"
#include "browser/UpdateTypes.h"
#include "manage/IBrowserStartupHost.h"
#include "core/CColorManager.h"
#include "core/DisplayDevices.h"
#include "filemodel/data/CDataManager.h"
#include "metadata/CMetadataHandler.h"
#include "imaging/OpenCLContext.h"
#include "options/COptions.h"
#include "options/FileListOptions.h"
#include "options/GlobalOptions.h"
#include "properties/editors/CPropertyPickerDialog.h"

namespace {

CBrowser::OptionsDialogRunner& BrowserOptionsDialogRunner()
{
    static CBrowser::OptionsDialogRunner runner;
    return runner;
}

constexpr DWORD kTrayOrCrashOptions = 0x40;
constexpr DWORD kFileListOptions = 0x400 | 0x1000;
constexpr DWORD kListLayoutOptions = 0x2000;
constexpr DWORD kScanOptions = 0x400000;
constexpr DWORD kThumbnailOptions = 0x800000;
constexpr DWORD kColumnsChanged = 0x2000000;
constexpr DWORD kOpenCLOption = 0x40000000;
/// Changes after which the list is read again, unless a refresh or rescan already did it.
constexpr DWORD kRereadOptions = 0x8 | 0x40 | 0x100 | 0x800 | 0x2000 | 0x100000 | 0x1000000;

/// The view styles that show no thumbnails: details, list and icons.
bool StyleShowsThumbnails(DWORD style)
{
    return style != 1 && style != 2 && style != 3;
}

} // namespace

void CBrowser::HandColorOptionsToDataManager()
{
    COptions* options = GetFrameOptions();
    CDataManager* data = GetDataManager();
    if (!options || !data)
        return;
    const ColorOptionsRef colorOptions(options->GetColorMgtOptions());
    data->SetColorManager(
        ColorManagerPtr(new CColorManager(colorOptions, CString(orquil::display::GetMonitorDeviceName(nullptr)))));
}

LRESULT CBrowser::OnColorOptionsChanged()
{
    HandColorOptionsToDataManager();
    COptions* options = GetFrameOptions();
    if (!options)
        return 1;
    bool throughProfiles = false;
    {
        const ColorOptionsRef colorOptions(options->GetColorMgtOptions());
        auto guard = colorOptions.GetGuard();
        if (const auto* values = guard.Lock())
            throughProfiles = values->IsEnabled() != 0 && values->IsPreviewActive() != 0;
    }
    DWORD style = 0;
    {
        auto group = options->GetFileListOptions();
        auto guard = group.GetGuard();
        if (const CFileListOptions* values = guard.Lock())
            style = values->FLStyle;
    }
    // Thumbnails drawn through the colour options are made anew.
    if (throughProfiles && StyleShowsThumbnails(style)) {
        ScanScope();
        if (QWidget* list = m_fileList ? m_fileList->GetListWidget() : nullptr)
            list->update();
    }
    return 1;
}

void CBrowser::SetOptionsDialogRunner(OptionsDialogRunner runner)
{
    BrowserOptionsDialogRunner() = std::move(runner);
}

void CBrowser::RunOptionsRescan()
{
    ++m_optionRescans;
    if (GetBrowseAndScanManager())
        GetBrowseAndScanManager()->CancelAllJobs();
    if (m_fileList)
        m_fileList->SaveSelection();
    UpdateType rescan(35);
    GetNotificationHub().NotifyObservers(&rescan);
    // Listed again and then scanned: new file types or scan options change what the list holds.
    const CDirRefTable scope = m_scope;
    BrowseEntries(scope, true);
}

INT_PTR CBrowser::ChooseColumns()
{
    COptions* options = GetFrameOptions();
    CDataManager* data = GetDataManager();
    CMetadataHandler* handler = data ? data->GetMetadataHandler() : nullptr;
    if (!options || !handler || !handler->IsBuilt())
        return IDCANCEL;
    // The picker starts from the header's order as the user left it.
    if (auto* list = m_fileList ? dynamic_cast<CAdvancedFileListCtrl*>(m_fileList->GetListWidget()) : nullptr)
        list->SaveColumnOrder();
    CPropertyPickerDialog picker(handler, options->GetFileListOptions(), this);
    const INT_PTR result = picker.DoModal();
    if (result != IDOK)
        return result;
    if (m_fileList)
        m_fileList->ShowColumnOrder(true);
    NotifyOptionsUpdated(kColumnsChanged, FALSE);
    options->SaveAll();
    // The new columns' values are read by a scan.
    ScanScope();
    return result;
}

INT_PTR CBrowser::RunOptionsDialog(UINT page)
{
    COptions* options = GetFrameOptions();
    if (!options)
        return IDCANCEL;
    const bool stopped = StopBrowsing();
    // The header's order as the user left it is what a page starts from.
    if (auto* list = m_fileList ? dynamic_cast<CAdvancedFileListCtrl*>(m_fileList->GetListWidget()) : nullptr)
        list->SaveColumnOrder();
    // The dialog reads the stored values: what the frame changed is saved first.
    options->SaveAll();
    orquil::options::COptionsDlg dlg(static_cast<IBrowser*>(this), options, true, this);
    if (page != 0)
        dlg.SetStartPage(static_cast<int>(page));
    const OptionsDialogRunner& runner = BrowserOptionsDialogRunner();
    const INT_PTR result = runner ? runner(dlg) : dlg.DoModal();

    const DWORD mask = dlg.GetUpdateFlags();
    const bool columnsChanged = dlg.GetSubDialogChanged() != 0;
    const bool rescanNeeded = dlg.GetFiltersChanged() != 0;
    IBrowserStartupHost* host = IBrowserStartupHost::Get();
    bool refreshed = false;
    bool columnsApplied = false;
    bool rescanned = false;
    const auto applyColumns = [&] {
        // The list re-reads its column set and the header takes the controller's order.
        if (m_fileList)
            m_fileList->ShowColumnOrder(true);
        columnsApplied = true;
    };

    if (result == IDOK) {
        if (host)
            host->RefreshViewerOptions(this);
        UpdateTitle();
        if ((mask & kTrayOrCrashOptions) && host)
            host->ReapplyApplicationOptions();
        if (mask & kOpenCLOption) {
            LockedSharedRef<CGlobalOptions> global = orquil::options::GetOptionsGlobalOptions();
            auto guard = global.GetGuard();
            if (const CGlobalOptions* values = guard.Lock())
                if (const OpenCLContextRef context = OpenCLContext::Acquire())
                    context->SetEnabled(values->EnableOpenCL != 0);
        }
        if (mask & kListLayoutOptions) {
            UpdateThumbnailLayout();
            if (CBrowser* other = host ? host->GetViewerBrowser(this) : nullptr; other && other != this)
                other->UpdateThumbnailLayout();
        }
        if (mask & kThumbnailOptions) {
            ApplyThumbnailBox(true);
            DWORD style = 0;
            {
                auto group = options->GetFileListOptions();
                auto guard = group.GetGuard();
                if (const CFileListOptions* values = guard.Lock())
                    style = values->FLStyle;
            }
            if (StyleShowsThumbnails(style)) {
                ScanScope();
                if (QWidget* list = m_fileList ? m_fileList->GetListWidget() : nullptr)
                    list->update();
                refreshed = true;
            }
        }
        if (mask & kFileListOptions) {
            // The list reads "UseAnimations" from the group as it draws.
            ExecuteCommand(VIEW_REFRESH);
            if (!(mask & kThumbnailOptions))
                ApplyThumbnailBox(true);
            refreshed = true;
        } else if (mask & kListLayoutOptions) {
            if (m_fileList)
                m_fileList->SaveSelection();
            Refresh();
            refreshed = true;
        }
        if (columnsChanged) {
            applyColumns();
            NotifyOptionsUpdated(mask | kColumnsChanged, FALSE);
        }
        if (!refreshed && (rescanNeeded || (mask & kScanOptions))) {
            RunOptionsRescan();
            rescanned = true;
        }
        NotifyOptionsUpdated(mask, FALSE);
        options->SaveAll();
    } else {
        // Pages may have stored changes before the user cancelled.
        if (columnsChanged) {
            applyColumns();
            ScanScope();
        }
        if (rescanNeeded) {
            RunOptionsRescan();
            rescanned = true;
        }
    }
    // A refresh of any kind already read the list again: reading it twice would scan twice.
    if ((stopped || (mask & kRereadOptions)) && !columnsApplied && !rescanned && !refreshed)
        ScanScope();
    return result;
}
