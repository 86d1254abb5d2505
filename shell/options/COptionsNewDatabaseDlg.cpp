/*
 * Backs the catalogue page with two snapshots of its settings. LoadPage fills m_loaded from the
 * option groups and copies it to m_edited, DoDataExchange ties m_edited to the controls, and
 * ApplyPage compares the two to decide what to write back. The catalogue path travels separately
 * in m_dbFile, from the global group to a label and back. ResetPage changes only the edited side
 * and the controls, leaving the storing to ApplyPage.
 */
#include "shell/options/COptionsNewDatabaseDlg.h"

#include "shell/options/COptionsDlg.h"
#include "shell/options/COptionsExclusionListDlg.h"
#include "options/BrowserOptions.h"
#include "options/COptions.h"
#include "options/FileListOptions.h"
#include "options/GeneralOptions.h"
#include "options/GlobalOptions.h"
#include "options/ModeOptions.h"
#include "options/OptionValueTable.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/widgets/CWnd.h"
#include "platform/window/PromptService.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>

#include <atomic>

namespace orquil::options {

namespace {

// Null until SetGlobalOptionsProvider runs; without a provider LoadPage leaves m_dbFile alone and
// ApplyPage does not switch catalogues.
std::atomic<COptionsNewDatabaseDlg::GlobalOptionsProvider> g_globalOptionsProvider{nullptr};

LockedSharedRef<CGlobalOptions> CatalogPageGlobalOptions()
{
    // Loaded once into a local, so the null test and the call use the same pointer even if a new
    // provider is stored in between.
    const auto provider = g_globalOptionsProvider.load();
    return provider ? provider() : LockedSharedRef<CGlobalOptions>();
}

} // namespace

void COptionsNewDatabaseDlg::SetGlobalOptionsProvider(GlobalOptionsProvider provider)
{
    g_globalOptionsProvider.store(provider);
}

QString COptionsNewDatabaseDlg::DefaultCatalogPath()
{
    return QString::fromStdU16String(DataFolderPath(u"ZEL Systems/Catalogs/70Vantor/Default.dbin"));
}

COptionsNewDatabaseDlg::COptionsNewDatabaseDlg(COptions* options, void* host)
    : COptionsDlgTemplate(IDD_OPTIONS_DATABASE, nullptr, options, IDS_OPTIONS_DATABASE), m_host(host)
{
}

// dateModeChoice has no control here, so it passes unchanged from LoadPage to ApplyPage unless
// ResetPage sets it to 0.
void COptionsNewDatabaseDlg::DoDataExchange(orquil::ui::CDataExchange* dx)
{
    orquil::ui::DDX_Check(dx, IDC_DATABASE_BACKUP_REMINDER, m_edited.backupReminder);
    orquil::ui::DDX_CBIndex(dx, IDC_DATABASE_BACKUP_INTERVAL, m_edited.backupInterval);
    orquil::ui::DDX_Check(dx, IDC_DATABASE_IMPORT_EXIF, m_edited.importExif);
    orquil::ui::DDX_Check(dx, IDC_DATABASE_EMBED_PENDING, m_edited.embedPending);
    orquil::ui::DDX_Check(dx, IDC_DATABASE_ASK_KEYWORDS, m_edited.askKeywords);
    orquil::ui::DDX_Check(dx, IDC_DATABASE_ASK_SUPPCATS, m_edited.askSuppCats);
    orquil::ui::DDX_Check(dx, IDC_DATABASE_SHOW_EMBED_INFO, m_edited.showEmbedInfo);
    orquil::ui::DDX_Check(dx, IDC_DATABASE_DATE_MODE, m_edited.dateModeOn);
}

BOOL COptionsNewDatabaseDlg::OnInitDialog()
{
    COptionsDlgTemplate::OnInitDialog();
    ShowCatalogPath();
    EnableInterval();
    return TRUE;
}

void COptionsNewDatabaseDlg::ShowCatalogPath()
{
    // The whole path is kept; the control shows it shortened in the middle, the tooltip whole.
    if (auto* label = qobject_cast<QLabel*>(GetDlgItem(IDC_DATABASE_FILE))) {
        // A width of 50 or less is replaced by 360, so a very narrow label does not shrink the
        // path to little more than an ellipsis.
        const int width = label->width() > 50 ? label->width() : 360;
        label->setText(label->fontMetrics().elidedText(m_dbFile, Qt::ElideMiddle, width));
        label->setToolTip(m_dbFile);
    }
}

void COptionsNewDatabaseDlg::EnableInterval()
{
    // Asks the check box itself, not m_edited, so a click takes effect before any data exchange. A
    // missing box counts as off.
    const auto* reminder = qobject_cast<const QAbstractButton*>(GetDlgItem(IDC_DATABASE_BACKUP_REMINDER));
    const bool on = reminder && reminder->isChecked();
    for (int id : {IDC_DATABASE_BACKUP_INTERVAL, IDC_DATABASE_BACKUP_INTERVAL_LABEL})
        if (QWidget* control = GetDlgItem(id))
            control->setEnabled(on);
}

void COptionsNewDatabaseDlg::LoadPage()
{
    if (LockedSharedRef<CGlobalOptions> global = CatalogPageGlobalOptions()) {
        auto guard = global.GetGuard();
        if (const CGlobalOptions* group = guard.Lock())
            m_dbFile = QString::fromStdU16String(group->DBFile);
    }
    if (m_options) {
        {
            auto guard = m_options->GetDisplayOptions().GetGuard();
            const CDisplayOptions* display = guard.Lock();
            m_loaded.backupReminder = display->ShowBackupReminder != 0;
            m_loaded.backupInterval = static_cast<int>(display->BackupTimeInterval);
        }
        {
            auto guard = m_options->GetFileListOptions().GetGuard();
            const CFileListOptions* list = guard.Lock();
            m_loaded.importExif = list->ImportExifMetadata != 0;
            m_loaded.embedPending = list->EmbedPendingForTagged != 0;
            // One stored number holds both the switch and the choice: 0 loads as off with choice
            // 0, and 3 loads as on with choice 2. ApplyPage reverses this by storing choice + 1,
            // or 0 when off.
            const auto dateMode = static_cast<std::int32_t>(list->DBDateMode);
            m_loaded.dateModeOn = dateMode > 0 ? 1 : 0;
            m_loaded.dateModeChoice = dateMode > 0 ? dateMode - 1 : 0;
        }
        {
            auto guard = m_options->GetPropertiesOptions().GetGuard();
            const CPropertiesOptions* properties = guard.Lock();
            // The stored flag has the opposite sense to the box: a stored 1 (don't ask) shows an
            // unticked box. ApplyPage negates it again when writing.
            m_loaded.askKeywords = properties->IptcConflictKeywordsDontAskAgain == 0;
            m_loaded.askSuppCats = properties->IptcConflictSuppCatsDontAskAgain == 0;
        }
        m_loaded.showEmbedInfo = m_options->GetBrowserOptions().GetGuard().Lock()->DontShowEmbedZELInfo == 0;
    }
    m_edited = m_loaded;
}

bool COptionsNewDatabaseDlg::OnCommand(int id, int code)
{
    switch (id) {
    case IDC_DATABASE_BACKUP_REMINDER: EnableInterval(); return true;
    case IDC_DATABASE_EXCLUDED_FOLDERS:
        if (RunExclusionDialog())
            m_changed = 1;
        return true;
    case IDC_DATABASE_DATE_MODE:
    case IDC_DATABASE_EMBED_PENDING: return true;
    default: return COptionsDlgTemplate::OnCommand(id, code);
    }
}

bool COptionsNewDatabaseDlg::RunExclusionDialog()
{
    if (!m_options)
        return false;
    // A static_cast from void* adjusts nothing, so m_host must have been made from an IBrowser*
    // and not from a pointer to a class derived from it.
    COptionsExclusionListDlg dialog(m_options, static_cast<IBrowser*>(m_host));
    // The Qt::Dialog flag keeps this a window of its own; setParent without flags would embed it
    // in the page as a child widget.
    dialog.setParent(this, Qt::Dialog);
    dialog.DoModal();
    return dialog.IsChanged();
}

void COptionsNewDatabaseDlg::ApplyPage()
{
    if (LockedSharedRef<CGlobalOptions> global = CatalogPageGlobalOptions()) {
        // Remembers the switch until the guard's block has ended, so the group is not held while
        // the message box waits for the user.
        bool switched = false;
        {
            auto guard = global.GetGuard();
            CGlobalOptions* group = guard.Lock();
            // Paths compare exactly: two catalogues may differ only in letter case.
            if (group && m_dbFile.toStdU16String() != group->DBFile) {
                group->SetCurrentDBFile(m_dbFile.toStdU16String());
                switched = true;
            }
        }
        if (switched) {
            m_changed = 1;
            const std::u16string text = orquil::lang::LoadString(IDS_DATABASE_SWITCHED);
            const std::u16string caption = orquil::lang::LoadString(IDS_DATABASE_SWITCHED_CAPTION);
            MessageBoxW(orquil::widgets::HandleFromWidget(this), text.c_str(), caption.c_str(),
                        MB_OK | MB_ICONINFORMATION);
        }
    }
    if (!m_options)
        return;
    // Returns whether the field differed. An equal pair leaves the stored number untouched, so a
    // stored 2 that loaded as 1 stays 2.
    const auto write = [this](DWORD& stored, int edited, int loaded) {
        if (edited != loaded) {
            stored = static_cast<DWORD>(edited);
            m_changed = 1;
            return true;
        }
        return false;
    };
    {
        auto guard = m_options->GetDisplayOptions().GetGuard();
        CDisplayOptions* display = guard.Lock();
        write(display->ShowBackupReminder, m_edited.backupReminder, m_loaded.backupReminder);
        write(display->BackupTimeInterval, m_edited.backupInterval, m_loaded.backupInterval);
    }
    {
        auto guard = m_options->GetFileListOptions().GetGuard();
        CFileListOptions* list = guard.Lock();
        // write comes first in the condition, so the value is stored whether the option went on or
        // off. Only turning it on sets m_exifImport, which makes AddUpdateFlags report 0x100000
        // instead of 0x200.
        if (write(list->ImportExifMetadata, m_edited.importExif, m_loaded.importExif) && m_edited.importExif)
            m_exifImport = 1;
        write(list->EmbedPendingForTagged, m_edited.embedPending, m_loaded.embedPending);
    }
    {
        auto guard = m_options->GetPropertiesOptions().GetGuard();
        CPropertiesOptions* properties = guard.Lock();
        write(properties->IptcConflictKeywordsDontAskAgain, !m_edited.askKeywords, !m_loaded.askKeywords);
        write(properties->IptcConflictSuppCatsDontAskAgain, !m_edited.askSuppCats, !m_loaded.askSuppCats);
    }
    write(m_options->GetBrowserOptions().GetGuard().Lock()->DontShowEmbedZELInfo, !m_edited.showEmbedInfo,
          !m_loaded.showEmbedInfo);
    // Written on every apply; on its own it reports no change.
    m_options->GetFileListOptions().GetGuard().Lock()->DBDateMode =
        static_cast<DWORD>(m_edited.dateModeOn ? m_edited.dateModeChoice + 1 : 0);
}

void COptionsNewDatabaseDlg::ResetPage()
{
    // Changes only the page's copy; ApplyPage sees that it differs from DBFile and makes the
    // switch.
    m_dbFile = DefaultCatalogPath();
    m_edited.backupReminder = 1;
    m_edited.backupInterval = 3;
    m_edited.importExif = 1;
    m_edited.askKeywords = 1;
    m_edited.askSuppCats = 1;
    m_edited.embedPending = 0;
    m_edited.showEmbedInfo = 0;
    m_edited.dateModeOn = 1;
    m_edited.dateModeChoice = 0;
    // Has to come before EnableInterval, which reads the reminder check box that this call fills.
    UpdateData(FALSE);
    ShowCatalogPath();
    EnableInterval();
}

} // namespace orquil::options
