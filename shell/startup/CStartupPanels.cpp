/*
 * Builds the panels on the right of the start-up wizard from dialog templates and ties their
 * controls to the options. A panel's constructor loads and colours its template; OnInitDialog,
 * which the wizard calls once the panel has its geometry, fills the controls and connects them.
 * From then on a user's change goes straight into the shared option set under its guard and is
 * flagged with SetChanged, and the wizard's Finish does the saving. No guard is held while the
 * host shows the folder picker or applies a colour scheme.
 */
#include "shell/startup/CStartupPanels.h"

#include "shell/startup/CStartupControls.h"
#include "shell/startup/CStartupWizardDlg.h"
#include "shell/startup/IStartupWizardHost.h"
#include "shell/startup/StartupPidlBytes.h"
#include "options/COptions.h"

#include "core/ui/DialogTemplates.h"
#include "platform/base/Text.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/window/WindowFunctions.h"
#include "ui/dialogs/DialogServices.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QTextBrowser>
#include <QVBoxLayout>

#include <algorithm>

namespace {

using orquil::dialogs::ToQString;

constexpr UINT kFolderPickerTitleString = 1015;

// White text on the panel colour for the panel and what it holds, buttons' own faces aside.
void ApplyStartupPanelLook(QWidget* widget)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, QColor(kStartupPanelColor));
    palette.setColor(QPalette::WindowText, Qt::white);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
    // Check boxes and radio buttons paint their captions white on the panel colour.
    for (QAbstractButton* button : widget->findChildren<QAbstractButton*>()) {
        if (button->isCheckable()) {
            QPalette own = button->palette();
            own.setColor(QPalette::WindowText, Qt::white);
            own.setColor(QPalette::ButtonText, Qt::white);
            button->setPalette(own);
        }
    }
}

} // namespace

CStartupPanelDlg::CStartupPanelDlg(CStartupWizardDlg* wizard, int templateId)
    : QWidget(wizard), m_wizard(wizard), m_templateId(templateId)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (std::unique_ptr<QDialog> content = orquil::ui::LoadDialogTemplate(nullptr, templateId)) {
        // The Qt parent set on the next line owns the dialog from here on, so the unique_ptr has
        // to let go of it.
        QDialog* embedded = content.release();
        // Qt::Widget replaces the dialog's window flags; without it the template would stay a
        // top-level window instead of sitting inside the panel.
        embedded->setParent(this, Qt::Widget);
        layout->addWidget(embedded);
    }
    // Has to follow the embedding: the check boxes and radio buttons are found among the children
    // present at this moment.
    ApplyStartupPanelLook(this);
    CreateHandle({}, {}, this);
}

CStartupPanelDlg::~CStartupPanelDlg()
{
    DestroyHandle();
}

QWidget* CStartupPanelDlg::GetControl(int id) const
{
    return orquil::ui::FindDialogControl(this, id);
}

CStartupHTMLDlg::CStartupHTMLDlg(CStartupWizardDlg* wizard) : CStartupPanelDlg(wizard, IDD_STARTUP_HTML) {}

CStartupHTMLDlg::~CStartupHTMLDlg() = default;

void CStartupHTMLDlg::OnInitDialog()
{
    m_ctrl = std::make_unique<CStartupHTMLCtrl>(m_wizard->GetSafeHwnd());
    m_ctrl->RegisterClass(nullptr);
    m_ctrl->CreateControl(static_cast<QWidget*>(this), 1);
    if (QWidget* window = m_ctrl->GetWindowWidget())
        window->setGeometry(rect());
    if (QTextBrowser* view = m_ctrl->GetView()) {
        QPalette palette = view->palette();
        palette.setColor(QPalette::Base, QColor(kStartupPanelColor));
        palette.setColor(QPalette::Text, Qt::white);
        view->setPalette(palette);
    }
    NavigateToPage(m_wizard->GetCurrentPage());
}

void CStartupHTMLDlg::NavigateToPage(int page)
{
    // The control exists only after OnInitDialog; a call before that does nothing, and
    // OnInitDialog then loads the wizard's current page itself.
    if (m_ctrl)
        m_ctrl->Navigate(orquil::text::Utf8ToUtf16(m_wizard->PagePath(page).string()));
}

void CStartupHTMLDlg::resizeEvent(QResizeEvent* event)
{
    CStartupPanelDlg::resizeEvent(event);
    // The wizard sets the panel's geometry before OnInitDialog, so a resize can arrive while there
    // is no control yet.
    if (m_ctrl)
        if (QWidget* window = m_ctrl->GetWindowWidget())
            window->setGeometry(rect());
}

void CStartupHTMLDlg::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    // Escape takes the same way out as closing the window: the wizard answers WM_CLOSE with
    // reject().
    case Qt::Key_Escape: PostMessageW(m_wizard->GetSafeHwnd(), WM_CLOSE, 0, 0); return;
    case Qt::Key_Return:
    // Enter is consumed here. QWidget's default handling would pass it up to the wizard, where
    // QDialog may press a default button.
    case Qt::Key_Enter: return;
    default: CStartupPanelDlg::keyPressEvent(event);
    }
}

// Static, so the wizard can apply the default without building this panel. It does not call
// SetChanged: filling in the default alone does not make Finish save.
void CStartupPrefs1Dlg::FillDefaultFolder(CStartupWizardDlg& wizard)
{
    COptions* options = wizard.GetOptions();
    IStartupWizardHost* host = wizard.GetHost();
    if (!options || !host)
        return;
    LockedSharedRef<CBrowserOptions> ref = options->GetBrowserOptions();
    auto guard = ref.GetGuard();
    CBrowserOptions* browser = guard.Lock();
    if (!browser || browser->DefaultFolderPIDL)
        return;
    std::vector<BYTE> pictures;
    if (host->GetMyPicturesPidl(pictures))
        browser->DefaultFolderPIDL = StartupPidlFromVector(pictures);
}

void CStartupPrefs1Dlg::OnInitDialog()
{
    COptions* options = m_wizard->GetOptions();
    auto* box = qobject_cast<QAbstractButton*>(GetControl(IDC_STARTUP_START_IN_LAST_DIR));
    if (auto* browse = qobject_cast<QAbstractButton*>(GetControl(IDC_STARTUP_FOLDER_BROWSE)))
        QObject::connect(browse, &QAbstractButton::clicked, browse, [this] { OnBrowse(); });
    if (!options)
        return;
    // Runs before the block below, which takes a guard on the same options and then reads the
    // folder this call may just have set.
    FillDefaultFolder(*m_wizard);
    {
        LockedSharedRef<CBrowserOptions> ref = options->GetBrowserOptions();
        auto guard = ref.GetGuard();
        CBrowserOptions* browser = guard.Lock();
        if (!browser)
            return;
        if (box)
            box->setChecked(browser->StartInLastDir != 0);
        m_folder = StartupPidlBytes(browser->DefaultFolderPIDL.get());
    }
    if (box)
        QObject::connect(box, &QAbstractButton::clicked, box, [this] { OnStartInLastDirClicked(); });
    ShowFolder();
}

// Writes and flags the option only when the box really differs from the stored value.
void CStartupPrefs1Dlg::OnStartInLastDirClicked()
{
    COptions* options = m_wizard->GetOptions();
    auto* box = qobject_cast<QAbstractButton*>(GetControl(IDC_STARTUP_START_IN_LAST_DIR));
    if (!options || !box)
        return;
    const DWORD state = box->isChecked() ? 1 : 0;
    LockedSharedRef<CBrowserOptions> ref = options->GetBrowserOptions();
    auto guard = ref.GetGuard();
    CBrowserOptions* browser = guard.Lock();
    if (browser && browser->StartInLastDir != state) {
        browser->StartInLastDir = state;
        m_wizard->SetChanged();
    }
}

void CStartupPrefs1Dlg::OnBrowse()
{
    COptions* options = m_wizard->GetOptions();
    IStartupWizardHost* host = m_wizard->GetHost();
    if (!options || !host)
        return;
    std::vector<BYTE> chosen;
    // The picker runs before the options are locked. A cancelled picker, an empty result or the
    // folder already shown leaves both the panel and the options as they were.
    if (!host->BrowseForFolder(m_wizard->GetSafeHwnd(), orquil::lang::LoadString(kFolderPickerTitleString), m_folder,
                               chosen) ||
        chosen.empty() || chosen == m_folder)
        return;
    m_folder = chosen;
    ShowFolder();
    LockedSharedRef<CBrowserOptions> ref = options->GetBrowserOptions();
    auto guard = ref.GetGuard();
    if (CBrowserOptions* browser = guard.Lock()) {
        browser->DefaultFolderPIDL = StartupPidlFromVector(chosen);
        m_wizard->SetChanged();
    }
}

void CStartupPrefs1Dlg::ShowFolder()
{
    IStartupWizardHost* host = m_wizard->GetHost();
    if (auto* text = qobject_cast<QLabel*>(GetControl(IDC_STARTUP_FOLDER_TEXT)); text && host)
        text->setText(ToQString(host->GetFolderDisplayText(m_folder)));
}

void CStartupPrefs2Dlg::OnInitDialog()
{
    for (int i = 0; i < 3; ++i) {
        if (auto* picture = qobject_cast<QLabel*>(GetControl(IDC_STARTUP_SCHEME_PICTURE_FIRST + i)))
            picture->setPixmap(orquil::dialogs::LoadBundleBitmap(IDB_STARTUP_SCHEME_FIRST + i));
    }
    // Scheme 2 is the fallback when there are no options to read, and also for a stored value
    // above 2: a stored 7 selects the third radio button.
    m_scheme = 2;
    if (COptions* options = m_wizard->GetOptions()) {
        LockedSharedRef<CGenericOptions> ref = options->GetGenericOptions();
        auto guard = ref.GetGuard();
        if (CGenericOptions* generic = guard.Lock())
            m_scheme = generic->ColorScheme <= 2 ? static_cast<int>(generic->ColorScheme) : 2;
    }
    for (int i = 0; i < 3; ++i) {
        auto* radio = qobject_cast<QAbstractButton*>(GetControl(IDC_STARTUP_SCHEME_FIRST + i));
        if (!radio)
            continue;
        // setChecked does not emit clicked, so filling the buttons does not run OnSchemeChosen or
        // mark the wizard changed.
        radio->setChecked(i == m_scheme);
        QObject::connect(radio, &QAbstractButton::clicked, radio, [this, i] { OnSchemeChosen(i); });
    }
}

void CStartupPrefs2Dlg::OnSchemeChosen(int scheme)
{
    // Clicking the radio button that is already on emits clicked again; this keeps such a click
    // from writing the option and notifying the host.
    if (scheme == m_scheme)
        return;
    const int current = scheme >= 0 && scheme <= 2 ? scheme : 2;
    m_scheme = current;
    // The guard ends with this block, so the options are no longer locked by this method when the
    // host is told of the new scheme.
    if (COptions* options = m_wizard->GetOptions()) {
        LockedSharedRef<CGenericOptions> ref = options->GetGenericOptions();
        auto guard = ref.GetGuard();
        if (CGenericOptions* generic = guard.Lock()) {
            generic->ColorScheme = static_cast<DWORD>(current);
            m_wizard->SetChanged();
        }
    }
    if (IStartupWizardHost* host = m_wizard->GetHost())
        host->ColorSchemeChanged(current, m_wizard->IsViewer() ? TRUE : FALSE);
    m_wizard->update();
}

void CStartupPrefs3Dlg::OnInitDialog()
{
    auto* combo = qobject_cast<QComboBox*>(GetControl(IDC_STARTUP_REMINDER));
    if (!combo)
        return;
    // Item 4 stands when the display options cannot be read; like any other value it is cut to the
    // length of the list below.
    int item = 4;
    if (COptions* options = m_wizard->GetOptions()) {
        LockedSharedRef<CDisplayOptions> ref = options->GetDisplayOptions();
        auto guard = ref.GetGuard();
        // Item 0 means off, so intervals are shifted by one: interval 2 selects item 3. The
        // interval is capped before the cast to keep the sum within int: 5000 becomes 1000, then
        // item 1001, which in a list of five items ends as item 4.
        if (CDisplayOptions* display = guard.Lock()) {
            // An interval from the registry may be any number: past the list shows the last item.
            item = display->ShowBackupReminder == 0
                       ? 0
                       : static_cast<int>(std::min<DWORD>(display->BackupTimeInterval, 1000)) + 1;
        }
    }
    combo->setCurrentIndex(std::min(item, combo->count() - 1));
    // QComboBox emits activated for a user's choice and not for setCurrentIndex, so the value just
    // shown is not written back.
    QObject::connect(combo, &QComboBox::activated, combo, [this](int index) { OnReminderChosen(index); });
}

void CStartupPrefs3Dlg::OnReminderChosen(int item)
{
    COptions* options = m_wizard->GetOptions();
    if (!options || item < 0)
        return;
    LockedSharedRef<CDisplayOptions> ref = options->GetDisplayOptions();
    auto guard = ref.GetGuard();
    CDisplayOptions* display = guard.Lock();
    if (!display)
        return;
    // The inverse of the mapping in OnInitDialog: item 3 stores interval 2. Item 0 clears only the
    // switch and leaves the stored interval alone.
    if (item == 0) {
        display->ShowBackupReminder = 0;
    } else {
        display->ShowBackupReminder = 1;
        display->BackupTimeInterval = static_cast<DWORD>(item - 1);
    }
    // Reached for each choice that was stored, even when the user picked the same item again.
    m_wizard->SetChanged();
}
