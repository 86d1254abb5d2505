/*
 * Edits settings spread over the shared global options and the browser and generic groups of
 * m_options. LoadPage gathers them into one Values set for both m_loaded and m_edited, the
 * controls change m_edited, and ApplyPage writes back what differs. The colour scheme is held as a
 * list index and becomes a stored number through the item data, so the combo box must be filled
 * before loading. The start folder travels separately as a pair of owned item id lists, shown in a
 * label.
 */
#include "shell/options/COptionsNewBrowserDlg.h"

#include "shell/options/OptionsPageServices.h"
#include "options/BrowserOptions.h"
#include "options/COptions.h"
#include "options/GeneralOptions.h"
#include "options/GlobalOptions.h"
#include "platform/lang/LanguageBundle.h"
#include "ui/ColorSchemes.h"
#include "ui/dialogs/DialogServices.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

namespace orquil::options {

namespace {

// The position is the scheme number that FillColorSchemes attaches as item data: scheme 1 takes
// its name from 22128.
constexpr unsigned kBrowserSchemeNames[] = {22127, 22128, 22129};

QString BrowserQ(const std::u16string& text)
{
    return QString::fromStdU16String(text);
}

} // namespace

COptionsNewBrowserDlg::COptionsNewBrowserDlg(COptions* options)
    : COptionsDlgTemplate(IDD_OPTIONS_BROWSER, nullptr, options, IDS_OPTIONS_BROWSER)
{
}

COptionsNewBrowserDlg::~COptionsNewBrowserDlg() = default;

void COptionsNewBrowserDlg::DoDataExchange(orquil::ui::CDataExchange* dx)
{
    // The start folder takes no part in the exchange; ShowFolder puts it in its label.
    orquil::ui::DDX_Check(dx, IDC_BROWSER_CLEAR_HISTORY, m_edited.clearHistory);
    orquil::ui::DDX_Check(dx, IDC_BROWSER_TRAY_ICON, m_edited.trayIcon);
    orquil::ui::DDX_Check(dx, IDC_BROWSER_RUN_IN_TRAY, m_edited.runInTray);
    orquil::ui::DDX_Check(dx, IDC_BROWSER_RUN_ON_STARTUP, m_edited.runOnStartup);
    orquil::ui::DDX_CBIndex(dx, IDC_BROWSER_COLOR_SCHEME, m_edited.colorScheme);
    orquil::ui::DDX_Check(dx, IDC_BROWSER_FULL_PATH, m_edited.fullPath);
    orquil::ui::DDX_Check(dx, IDC_BROWSER_DB_FILE, m_edited.dbFile);
    orquil::ui::DDX_Check(dx, IDC_BROWSER_CRASH_HANDLER, m_edited.crashHandler);
    orquil::ui::DDX_Check(dx, IDC_BROWSER_START_IN_LAST, m_edited.startInLast);
    orquil::ui::DDX_Check(dx, IDC_BROWSER_NO_START_WARNING, m_edited.noStartWarning);
}

BOOL COptionsNewBrowserDlg::OnInitDialog()
{
    // The entries must exist before an index can be looked up or selected.
    FillColorSchemes();
    COptionsDlgTemplate::OnInitDialog();
    if (auto* browse = qobject_cast<QPushButton*>(GetDlgItem(IDC_BROWSER_BROWSE))) {
        // The bundle's folder icon, the style's when the bundle has none.
        const QIcon icon = orquil::dialogs::LoadDialogIcon(IDI_BROWSER_BROWSE);
        browse->setIcon(icon.isNull() ? browse->style()->standardIcon(QStyle::SP_DirOpenIcon) : icon);
        browse->setIconSize(QSize(16, 16));
    }
    return TRUE;
}

void COptionsNewBrowserDlg::FillColorSchemes()
{
    // Both OnInitDialog and LoadPage call this, so a list that already has entries is left alone;
    // otherwise the schemes would appear twice.
    auto* list = qobject_cast<QComboBox*>(GetDlgItem(IDC_BROWSER_COLOR_SCHEME));
    if (!list || list->count() > 0)
        return;
    for (int data = 0; data < 3; ++data)
        list->addItem(BrowserQ(orquil::lang::LoadString(kBrowserSchemeNames[data])), data);
}

int COptionsNewBrowserDlg::SchemeIndexOf(DWORD scheme) const
{
    const auto* list = qobject_cast<const QComboBox*>(GetDlgItem(IDC_BROWSER_COLOR_SCHEME));
    // Searches the item data, not the position. A number without an entry, such as 5, gives -1, as
    // does a missing list.
    return list ? list->findData(static_cast<int>(scheme)) : -1;
}

void COptionsNewBrowserDlg::EnableTrayBoxes(bool on)
{
    // Only enables or disables: the ticks stay as they are, and OnCommand clears them itself.
    for (const int id : {IDC_BROWSER_RUN_IN_TRAY, IDC_BROWSER_RUN_ON_STARTUP}) {
        if (QWidget* box = GetDlgItem(id))
            box->setEnabled(on);
    }
}

void COptionsNewBrowserDlg::ShowFolder()
{
    if (auto* label = qobject_cast<QLabel*>(GetDlgItem(IDC_BROWSER_START_FOLDER))) {
        const QString text = BrowserQ(OptionsFolderText(m_editedFolder.get()));
        label->setToolTip(text);
        // The path ellipsis: the middle of a long path gives way, its start and end stay.
        const int room = std::max(label->width(), 300);
        label->setText(label->fontMetrics().elidedText(text, Qt::ElideMiddle, room));
    }
}

void COptionsNewBrowserDlg::LoadPage()
{
    FillColorSchemes();
    Values values;
    {
        LockedSharedRef<CGlobalOptions> global = GetOptionsGlobalOptions();
        auto guard = global.GetGuard();
        // If the group cannot be locked, the defaults of Values stand, with the crash handler on
        // and the tray boxes off.
        if (CGlobalOptions* group = guard.Lock()) {
            values.trayIcon = group->ShowTrayIcon != 0;
            values.runInTray = group->RunInTray != 0;
            values.runOnStartup = group->RunOnStartup != 0;
            values.crashHandler = group->UseExceptionFilter != 0;
        }
    }
    // Stands only when there are no options; otherwise the stored scheme replaces it below.
    values.colorScheme = SchemeIndexOf(2);
    if (m_options) {
        {
            auto browser = m_options->GetBrowserOptions().GetGuard().Lock();
            values.clearHistory = browser->ClearHistoryOnExit != 0;
            values.fullPath = browser->ShowFullPathInTitle != 0;
            values.dbFile = browser->ShowDBFileInTitle != 0;
            values.startInLast = browser->StartInLastDir != 0;
            values.noStartWarning = browser->ShowNoStartFolderWarning != 0;
            // A missing start folder is filled in within the options themselves, during loading
            // and without raising m_changed. The loaded copy is taken afterwards, so an untouched
            // page shows no difference in ApplyPage.
            if (!browser->DefaultFolderPIDL)
                browser->DefaultFolderPIDL = OptionsMyPicturesPidl();
            m_loadedFolder = DuplicatePidl(browser->DefaultFolderPIDL.get());
        }
        // A stored scheme no entry has selects none.
        values.colorScheme = SchemeIndexOf(m_options->GetGenericOptions().GetGuard().Lock()->ColorScheme);
    }
    // The edited folder is a separate copy, because each UniquePidl frees its own list.
    m_editedFolder = DuplicatePidl(m_loadedFolder.get());
    m_loaded = m_edited = values;
    EnableTrayBoxes(values.trayIcon != 0);
    ShowFolder();
}

bool COptionsNewBrowserDlg::OnCommand(int id, int code)
{
    if (id == IDC_BROWSER_TRAY_ICON) {
        // Fetches all controls first; without it, the UpdateData(FALSE) below would overwrite
        // other unsaved edits on the page with older values.
        UpdateData(TRUE);
        if (!m_edited.trayIcon) {
            // The two dependent settings go off with the icon. Turning the icon on again enables
            // their boxes but does not bring the ticks back.
            m_edited.runInTray = 0;
            m_edited.runOnStartup = 0;
            UpdateData(FALSE);
        }
        EnableTrayBoxes(m_edited.trayIcon != 0);
        return true;
    }
    if (id == IDC_BROWSER_BROWSE) {
        OnBrowse();
        return true;
    }
    return COptionsDlgTemplate::OnCommand(id, code);
}

void COptionsNewBrowserDlg::OnBrowse()
{
    UniquePidl chosen;
    // Cancelling, or a choice without a folder, keeps the present one.
    if (!PickOptionsFolder(this, orquil::lang::LoadString(IDS_BROWSER_FOLDER_TITLE), m_editedFolder.get(), chosen) ||
        !chosen)
        return;
    m_editedFolder = std::move(chosen);
    ShowFolder();
}

void COptionsNewBrowserDlg::ApplyPage()
{
    LockedSharedRef<CGlobalOptions> global = GetOptionsGlobalOptions();
    // Takes a pointer to member so one routine serves each global setting. The flag is raised only
    // after a successful lock, so a value that could not be stored does not count as changed.
    const auto writeGlobal = [&](DWORD CGlobalOptions::*value, int edited, int loaded) {
        if (edited == loaded)
            return;
        auto guard = global.GetGuard();
        if (CGlobalOptions* group = guard.Lock()) {
            group->*value = static_cast<DWORD>(edited);
            m_changed = 1;
        }
    };
    const auto writeBrowser = [&](DWORD CBrowserOptions::*value, int edited, int loaded) {
        if (edited != loaded && m_options) {
            m_options->GetBrowserOptions().GetGuard().Lock()->*value = static_cast<DWORD>(edited);
            m_changed = 1;
        }
    };
    writeBrowser(&CBrowserOptions::ClearHistoryOnExit, m_edited.clearHistory, m_loaded.clearHistory);
    writeGlobal(&CGlobalOptions::RunInTray, m_edited.runInTray, m_loaded.runInTray);
    writeBrowser(&CBrowserOptions::ShowFullPathInTitle, m_edited.fullPath, m_loaded.fullPath);
    writeBrowser(&CBrowserOptions::ShowDBFileInTitle, m_edited.dbFile, m_loaded.dbFile);
    writeGlobal(&CGlobalOptions::UseExceptionFilter, m_edited.crashHandler, m_loaded.crashHandler);
    if (m_edited.colorScheme != m_loaded.colorScheme && m_options) {
        const auto* list = qobject_cast<const QComboBox*>(GetDlgItem(IDC_BROWSER_COLOR_SCHEME));
        // Turns the list index back into the scheme number. With no selection (-1) or no list the
        // variant is invalid, and the stored scheme stays.
        const QVariant data = list && m_edited.colorScheme >= 0 ? list->itemData(m_edited.colorScheme) : QVariant();
        if (data.isValid()) {
            const int scheme = data.toInt();
            m_options->GetGenericOptions().GetGuard().Lock()->ColorScheme = static_cast<DWORD>(scheme);
            m_changed = 1;
            // The new colours show at once, in every window of the program.
            SetColorScheme(scheme < 3 ? scheme : 2);
            for (QWidget* window : QApplication::topLevelWidgets())
                window->update();
        }
    }
    writeBrowser(&CBrowserOptions::StartInLastDir, m_edited.startInLast, m_loaded.startInLast);
    writeBrowser(&CBrowserOptions::ShowNoStartFolderWarning, m_edited.noStartWarning, m_loaded.noStartWarning);
    writeGlobal(&CGlobalOptions::ShowTrayIcon, m_edited.trayIcon, m_loaded.trayIcon);
    // Compares the folders by content, since the two copies have different addresses even when
    // nothing was chosen.
    if (m_options && m_editedFolder && !IsSamePidl(m_editedFolder.get(), m_loadedFolder.get())) {
        m_options->GetBrowserOptions().GetGuard().Lock()->SetDefaultFolderPidl(m_editedFolder.get());
        m_changed = 1;
    }
    // Both copies are released here, so GetEditedFolder returns null after this until a folder is
    // set again by loading, browsing or resetting.
    m_loadedFolder.reset();
    m_editedFolder.reset();
    writeGlobal(&CGlobalOptions::RunOnStartup, m_edited.runOnStartup, m_loaded.runOnStartup);
}

void COptionsNewBrowserDlg::ResetPage()
{
    // Works on the edited values only; nothing reaches the options before ApplyPage.
    m_edited.crashHandler = 1;
    m_edited.clearHistory = 0;
    m_edited.trayIcon = 0;
    m_edited.runInTray = 0;
    m_edited.runOnStartup = 0;
    EnableTrayBoxes(false);
    m_edited.fullPath = 0;
    m_edited.dbFile = 0;
    // Goes through the lookup because the member holds a list index, not a scheme number.
    m_edited.colorScheme = SchemeIndexOf(2);
    m_edited.startInLast = 0;
    m_edited.noStartWarning = 1;
    m_editedFolder = OptionsMyPicturesPidl();
    // Shows the new values in the controls; the folder label needs its own call.
    UpdateData(FALSE);
    ShowFolder();
}

} // namespace orquil::options
