/*
 * Runs the start-up wizard: it lays out the menu, the panels and the button strip, and keeps the
 * current page, the panel on show and the button states in step. Button clicks, links from the
 * HTML controls and close requests all arrive as messages in WindowProc, which hands them to the
 * On... methods; those move m_currentPage and end in ShowPage. AddStandardPanels has to run before
 * OnInitDialog, which fixes the first and last page and initialises the panels built so far, while
 * later ones are built by GetPanel on demand. Panels edit the options directly, and Finish saves
 * them if one was marked changed.
 */
#include "shell/startup/CStartupWizardDlg.h"

#include "shell/startup/CStartupControls.h"
#include "shell/startup/CStartupPanels.h"
#include "shell/startup/IStartupWizardHost.h"
#include "shell/startup/StartupLinks.h"
#include "options/COptions.h"

#include "core/ui/DialogTemplates.h"
#include "platform/base/Text.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/widgets/CWnd.h"
#include "platform/window/PromptService.h"
#include "ui/dialogs/DialogServices.h"

#include <QAbstractButton>
#include <QEventLoop>
#include <QPointer>
#include <QResizeEvent>

#include <charconv>
#include <string>

namespace {

using orquil::dialogs::ToQString;

constexpr UINT kMenuWidthString = 21533;
constexpr UINT kFinishTextString = 22070;
constexpr int kDefaultMenuWidth = 180;

// Gives the panel types one plain function signature, so PanelRecord can hold a pointer to it and
// build its panel later.
template <class Panel> std::unique_ptr<CStartupPanelDlg> Make(CStartupWizardDlg* wizard)
{
    return std::make_unique<Panel>(wizard);
}

// The menu width of the bundle, read as a decimal number; the default when it does not read.
int ReadMenuWidth()
{
    const std::string text = orquil::text::Utf16ToUtf8(orquil::lang::LoadString(kMenuWidthString));
    int width = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), width);
    // The whole text has to be a number from 0 to 2000: "200" gives 200, while "200px", which
    // leaves characters unread, and "2001" both give the default of 180.
    if (error != std::errc{} || end != text.data() + text.size() || width < 0 || width > 2000)
        return kDefaultMenuWidth;
    return width;
}

} // namespace

// Makes just the colours and the window handle; the template, menu and pages wait for
// OnInitDialog. Both int flags are reduced to 0 or 1.
CStartupWizardDlg::CStartupWizardDlg(HWND parentWindow, int viewer, int foundDatabase, COptions* options,
                                     IStartupWizardHost* host, std::filesystem::path startupFolder)
    : QDialog(orquil::widgets::WidgetFromHandle(parentWindow)), m_parentWindow(parentWindow), m_viewer(viewer ? 1 : 0),
      m_foundDatabase(foundDatabase ? 1 : 0), m_options(options), m_host(host),
      m_startupFolder(std::move(startupFolder))
{
    // Its own light colours whatever the scheme: dark text on the wizard colour (the panels and the
    // buttons keep theirs).
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColor(kStartupWizardColor));
    palette.setColor(QPalette::Base, QColor(kStartupWizardColor));
    palette.setColor(QPalette::WindowText, QColor(kStartupPanelColor));
    palette.setColor(QPalette::Text, QColor(kStartupPanelColor));
    setPalette(palette);
    setAutoFillBackground(true);
    CreateHandle({}, {}, this);
}

CStartupWizardDlg::~CStartupWizardDlg()
{
    // The controls post to this window: they go before its handle does.
    m_menu.reset();
    // The panels are also Qt children of this window. Deleting them here takes them off its child
    // list, so QWidget's destructor does not delete them a second time.
    m_panels.clear();
    DestroyHandle();
}

void CStartupWizardDlg::AddStandardPanels()
{
    // The position in this list is the panel index that ShowPage and the menu links use. The HTML
    // page has to come first, because OnInitDialog puts index 0 on show.
    m_panels.push_back({std::make_unique<CStartupHTMLDlg>(this), IDD_STARTUP_HTML, Make<CStartupHTMLDlg>});
    // Most users close the panel on its first page: the others wait until shown.
    m_panels.push_back({nullptr, IDD_STARTUP_PREFS1, Make<CStartupPrefs1Dlg>});
    m_panels.push_back({nullptr, IDD_STARTUP_PREFS2, Make<CStartupPrefs2Dlg>});
    m_panels.push_back({nullptr, IDD_STARTUP_PREFS3, Make<CStartupPrefs3Dlg>});
}

// Before the window is initialised this only constructs the panel, and OnInitDialog completes it
// later. Afterwards it does everything itself, so either way the panel's own OnInitDialog runs
// once.
void CStartupWizardDlg::BuildPanel(PanelRecord& record)
{
    record.panel = record.make(this);
    if (!m_initialised)
        return;
    // The geometry comes before OnInitDialog because the HTML panel sizes its control from its own
    // rectangle.
    record.panel->setGeometry(m_panelRect);
    record.panel->setVisible(false);
    record.panel->OnInitDialog();
}

// Not a plain getter: asking for a panel constructs it if need be. IsPanelBuilt answers without
// that effect.
CStartupPanelDlg* CStartupWizardDlg::GetPanel(int index)
{
    if (index < 0 || index >= static_cast<int>(m_panels.size()))
        return nullptr;
    PanelRecord& record = m_panels[static_cast<std::size_t>(index)];
    if (!record.panel)
        BuildPanel(record);
    return record.panel.get();
}

bool CStartupWizardDlg::IsPanelBuilt(int index) const
{
    return index >= 0 && index < static_cast<int>(m_panels.size()) &&
           m_panels[static_cast<std::size_t>(index)].panel != nullptr;
}

QAbstractButton* CStartupWizardDlg::GetButton(int id) const
{
    return qobject_cast<QAbstractButton*>(orquil::ui::FindDialogControl(this, id));
}

std::filesystem::path CStartupWizardDlg::PagePath(int page) const
{
    // Page 3 is the file "3.html" in the startup folder.
    return m_startupFolder / (std::to_string(page) + ".html");
}

BOOL CStartupWizardDlg::OnInitDialog()
{
    // A second call succeeds without building anything again, so a caller may initialise the
    // dialog before DoModal does.
    if (m_initialised)
        return TRUE;
    std::unique_ptr<QDialog> content = orquil::ui::LoadDialogTemplate(nullptr, IDD_STARTUP_WIZARD);
    if (!content)
        return FALSE;
    setWindowTitle(content->windowTitle());
    resize(content->size());
    m_template = content.release();
    m_template->setParent(this, Qt::Widget);
    m_template->setAutoFillBackground(false);
    // From here on resizeEvent lays the window out and BuildPanel initialises the panels it makes.
    m_initialised = true;

    for (int id : {1, IDC_STARTUP_BACK, IDC_STARTUP_NEXT, IDC_STARTUP_SHOW_AT_START}) {
        QAbstractButton* button = GetButton(id);
        if (!button)
            continue;
        // Clicks go through WindowProc under the control's id, so buttons and links share one
        // dispatch. A template that lacks one of these buttons simply leaves it out.
        const HWND self = GetSafeHwnd();
        QObject::connect(button, &QAbstractButton::clicked, this,
                         [self, id] { SendMessageW(self, WM_COMMAND, MAKEWPARAM(id, 0), 0); });
    }

    // 1. Remember the Next text; lay out.
    if (QAbstractButton* next = GetButton(IDC_STARTUP_NEXT))
        m_nextText = next->text();
    m_menuWidth = ReadMenuWidth();
    // Needs m_menuWidth, and sets the rectangles that the menu and the panels are given below.
    ComputeLayout();

    // 2. The first page: the conversion page only when an earlier catalogue was found.
    m_currentPage = m_foundDatabase ? 0 : 1;
    m_firstPage = m_currentPage;

    // 3. The menu, every navigation inside it.
    m_menu = std::make_unique<CStartupMenuBarCtrl>(GetSafeHwnd());
    m_menu->RegisterClass(nullptr);
    m_menu->CreateControl(static_cast<QWidget*>(this), 1);
    m_menu->SetLinkMode(0);
    if (QWidget* window = m_menu->GetWindowWidget())
        window->setGeometry(m_menuRect);
    NavigateMenu(m_currentPage);

    // 4. The panels built so far, the HTML page on show.
    for (std::size_t i = 0; i < m_panels.size(); ++i) {
        if (CStartupPanelDlg* panel = m_panels[i].panel.get()) {
            panel->setGeometry(m_panelRect);
            panel->setVisible(i == 0);
        }
    }
    m_panelOnShow = 0;

    // 5. The pages present; from a View window the last (catalogue) page is left out.
    const int pages = CountStartupPages(m_startupFolder);
    m_lastPage = LastStartupPage(pages, m_viewer != 0);

    // 6. Back starts disabled; the box shows the global option.
    if (QAbstractButton* back = GetButton(IDC_STARTUP_BACK))
        back->setEnabled(false);
    DWORD show = 0;
    if (QAbstractButton* box = GetButton(IDC_STARTUP_SHOW_AT_START);
        box && m_host && m_host->GetShowStartupWizard(show))
        box->setChecked(show != 0);

    // 7. Each panel built so far fills itself; the HTML panel shows the current page.
    for (PanelRecord& record : m_panels)
        if (record.panel)
            record.panel->OnInitDialog();
    // The start folder's panel would set the folder's default on being built: it is set now, as
    // the options may be saved without that panel ever being shown.
    for (const PanelRecord& record : m_panels)
        if (!record.panel && record.resourceId == IDD_STARTUP_PREFS1)
            CStartupPrefs1Dlg::FillDefaultFolder(*this);
    return TRUE;
}

INT_PTR CStartupWizardDlg::DoModal()
{
    if (!OnInitDialog())
        return -1;
    // Our own loop: the panel hides while a catalogue command runs, which must not end it. The
    // frame that owns the panel may close meanwhile (the program's exit) and take it along.
    QEventLoop loop;
    // Finish and reject() both emit finished, which ends the loop; hide() alone does not.
    QObject::connect(this, &QDialog::finished, &loop, &QEventLoop::quit);
    QObject::connect(this, &QObject::destroyed, &loop, &QEventLoop::quit);
    const QPointer<CStartupWizardDlg> alive(this);
    setWindowModality(Qt::ApplicationModal);
    show();
    loop.exec();
    // The QPointer turns null when the dialog is destroyed during the loop; no member may be
    // touched then, not even for result().
    if (!alive)
        return IDCANCEL;
    return result() == QDialog::Accepted ? IDOK : IDCANCEL;
}

// The button strip takes the bottom 45 pixels, the menu the left side and the panel the rest. With
// a client area of 800 by 545 and a menu width of 180, the menu is 180 by 500, the panel 620 by
// 500 starting at x 180, and the strip starts at y 500. In a smaller window the menu narrows to
// the client width and the heights stop at zero.
void CStartupWizardDlg::ComputeLayout()
{
    const QRect client = rect();
    // QRect::bottom() is the last row inside the rectangle, hence the + 1.
    const int bottom = std::max(client.top(), client.bottom() + 1 - kStartupButtonStrip);
    const int width = std::min(m_menuWidth, client.width());
    m_menuRect = QRect(client.left(), client.top(), width, bottom - client.top());
    m_panelRect = QRect(client.left() + width, client.top(), client.width() - width, bottom - client.top());
    if (m_template)
        m_template->setGeometry(client.left(), bottom, client.width(), kStartupButtonStrip);
    if (m_menu)
        if (QWidget* window = m_menu->GetWindowWidget())
            window->setGeometry(m_menuRect);
    for (PanelRecord& record : m_panels)
        if (record.panel)
            record.panel->setGeometry(m_panelRect);
}

void CStartupWizardDlg::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    if (m_initialised)
        ComputeLayout();
}

LRESULT CStartupWizardDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_COMMAND:
        // Only the low word, the id, is looked at: the buttons send 0 in the high word and the
        // page's links 1.
        switch (LOWORD(wParam)) {
        case 1: Finish(); return 0;
        case IDC_STARTUP_BACK: OnBack(); return 0;
        case IDC_STARTUP_NEXT: OnNext(); return 0;
        case IDC_STARTUP_SHOW_AT_START: OnShowAtStartupClicked(); return 0;
        case IDC_STARTUP_CONVERT_DATABASE: OnConvertDatabase(); return 0;
        case IDC_STARTUP_CATALOG_FILES: OnCatalogFiles(); return 0;
        default: return 0;
        }
    case WM_STARTUP_GOTO_PAGE: OnGotoPage(static_cast<int>(wParam), static_cast<int>(lParam)); return 0;
    // Leaves without SaveAll, and DoModal returns IDCANCEL.
    case WM_CLOSE: reject(); return 0;
    default: return CWindowBase::WindowProc(message, wParam, lParam);
    }
}

void CStartupWizardDlg::NavigateMenu(int page)
{
    // The menu's state travels in its address, from which CStartupMenuBarCtrl::PrepareDocument
    // fills the markers.
    if (m_menu)
        m_menu->Navigate(StartupMenuAddress(m_startupFolder / "menu.html", m_foundDatabase != 0, page, m_viewer != 0));
}

void CStartupWizardDlg::ShowPage(int page, int panel)
{
    NavigateMenu(page);
    CStartupPanelDlg* shown = GetPanel(panel);
    if (!shown)
        return;
    // The new panel is shown before the old one is hidden, so the area is not left empty in
    // between.
    if (panel != m_panelOnShow) {
        shown->show();
        if (CStartupPanelDlg* old = GetPanel(m_panelOnShow))
            old->hide();
        update();
        m_panelOnShow = panel;
    }
    // Done even when the HTML panel was already on show, which is how moving between two HTML
    // pages changes the text. The cast relies on AddStandardPanels pairing this id with
    // CStartupHTMLDlg.
    if (m_panels[static_cast<std::size_t>(panel)].resourceId == IDD_STARTUP_HTML)
        static_cast<CStartupHTMLDlg*>(shown)->NavigateToPage(page);
}

// The button states that leaving the current page undoes.
void CStartupWizardDlg::LeaveCurrentPage()
{
    // Reads m_currentPage, so it has to run before that changes. When the first page is also the
    // last, it counts as the first, here and in ArriveOn.
    if (m_currentPage == m_firstPage) {
        if (QAbstractButton* back = GetButton(IDC_STARTUP_BACK))
            back->setEnabled(true);
    } else if (m_currentPage == m_lastPage) {
        if (QAbstractButton* next = GetButton(IDC_STARTUP_NEXT))
            next->setText(m_nextText);
        if (QAbstractButton* ok = GetButton(1))
            ok->setEnabled(true);
    }
}

// The button states of the page arrived on.
void CStartupWizardDlg::ArriveOn(int page)
{
    if (page == m_firstPage) {
        if (QAbstractButton* back = GetButton(IDC_STARTUP_BACK))
            back->setEnabled(false);
    } else if (page == m_lastPage) {
        if (QAbstractButton* next = GetButton(IDC_STARTUP_NEXT))
            next->setText(ToQString(orquil::lang::LoadString(kFinishTextString)));
        if (QAbstractButton* ok = GetButton(1))
            ok->setEnabled(false);
    }
}

void CStartupWizardDlg::OnNext()
{
    // On the last page the Next button carries the finish text and ends the wizard.
    if (m_currentPage >= m_lastPage) {
        Finish();
        return;
    }
    if (m_currentPage == m_firstPage)
        if (QAbstractButton* back = GetButton(IDC_STARTUP_BACK))
            back->setEnabled(true);
    ++m_currentPage;
    // After the increment the page can no longer be the first, so ArriveOn takes its last-page
    // branch: the finish text on Next, and button 1 disabled.
    if (m_currentPage == m_lastPage)
        ArriveOn(m_currentPage);
    ShowPage(m_currentPage, PanelForPage(m_currentPage));
}

void CStartupWizardDlg::OnBack()
{
    // Undoes the last page's button states while m_currentPage still names that page.
    if (m_currentPage == m_lastPage && m_currentPage != m_firstPage) {
        if (QAbstractButton* next = GetButton(IDC_STARTUP_NEXT))
            next->setText(m_nextText);
        if (QAbstractButton* ok = GetButton(1))
            ok->setEnabled(true);
    }
    // On the first page the number stays put, and the same page is shown again.
    if (m_currentPage > 0 && m_currentPage > m_firstPage)
        --m_currentPage;
    if (m_currentPage == m_firstPage)
        if (QAbstractButton* back = GetButton(IDC_STARTUP_BACK))
            back->setEnabled(false);
    ShowPage(m_currentPage, PanelForPage(m_currentPage));
}

void CStartupWizardDlg::OnGotoPage(int page, int panel)
{
    // Pages outside the run of pages, and panels that do not exist, come only from a broken page.
    if (page == m_currentPage || page < m_firstPage || page > m_lastPage || !GetPanel(panel))
        return;
    // Leaving comes before arriving: a jump from the first page to the last enables Back, then
    // sets the finish text and disables button 1.
    LeaveCurrentPage();
    ArriveOn(page);
    m_currentPage = page;
    ShowPage(page, panel);
}

// The choice goes to the host at once and not through m_changed, so it does not wait for Finish.
void CStartupWizardDlg::OnShowAtStartupClicked()
{
    QAbstractButton* box = GetButton(IDC_STARTUP_SHOW_AT_START);
    if (box && m_host)
        m_host->SetShowStartupWizard(box->isChecked() ? 1 : 0);
}

void CStartupWizardDlg::OnConvertDatabase()
{
    // The catalogue commands are ignored when the wizard was opened from a View window or has no
    // host.
    if (m_viewer || !m_host)
        return;
    // The wizard is application-modal, so it steps aside while the command runs; the loop in
    // DoModal keeps going meanwhile.
    hide();
    m_host->RunConvertDatabase(m_parentWindow);
    show();
}

void CStartupWizardDlg::OnCatalogFiles()
{
    if (m_viewer || !m_host)
        return;
    hide();
    // The host may refuse the command, in which case the wizard just comes back.
    if (m_host->CanRunCatalogFiles(m_parentWindow))
        m_host->RunCatalogFiles(m_parentWindow);
    show();
}

void CStartupWizardDlg::Finish()
{
    // Without an option set, or with nothing marked changed, the dialog is accepted with no save.
    // Saving comes before done(), which lets DoModal return IDOK.
    if (m_options && m_changed) {
        m_options->SaveAll();
        m_savedAtFinish = true;
    }
    done(QDialog::Accepted);
}
