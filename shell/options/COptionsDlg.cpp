/*
 * Builds the tree of option pages, creates a page's window when it is first needed, and carries
 * the edits of created pages into the options on OK. A tree item holds a bare pointer to its page
 * while m_pages owns it, and finding, validating, applying and resetting all walk the items.
 * OnInitDialog fills the tree and selects the start page; after that OnNotify checks the page
 * being left and OnSelChanged swaps the windows. OnOK validates before it applies, and its result
 * tells the caller whether some page reported a change.
 */
#include "shell/options/COptionsDlg.h"

#include "shell/options/COptionsBurnBasketDlg.h"
#include "shell/options/COptionsCalendarDlg.h"
#include "shell/options/COptionsCategoriesDlg.h"
#include "shell/options/COptionsColorMgtDlg.h"
#include "shell/options/COptionsDetailsDlg.h"
#include "shell/options/COptionsDevelopModeDlg.h"
#include "shell/options/COptionsDisplayDitherDlg.h"
#include "shell/options/COptionsEditModeDlg.h"
#include "shell/options/COptionsMediaDlg.h"
#include "shell/options/COptionsNewDatabaseDlg.h"
#include "shell/options/COptionsOrquilOnlineDlg.h"
#include "shell/options/COptionsFolderDlg.h"
#include "shell/options/COptionsNewBrowserDlg.h"
#include "shell/options/COptionsNewDisplayDlg.h"
#include "shell/options/COptionsNewFileMgmtDlg.h"
#include "shell/options/COptionsNewThumbnailDisplayDlg.h"
#include "shell/options/COptionsNewUIDlg.h"
#include "shell/options/COptionsNewFilelistDlg.h"
#include "shell/options/COptionsNewViewerDlg.h"
#include "shell/options/COptionsNewViewerWndDlg.h"
#include "shell/options/COptionsPropertyPaneDlg.h"
#include "shell/options/COptionsQuickSearchDlg.h"
#include "shell/options/COptionsThumbnailAppearance.h"
#include "shell/options/OptionsPageServices.h"
#include "browser/IBrowser.h"
#include "core/CFeatureTable.h"
#include "core/ui/BitmapFunctions.h"

#include "platform/lang/LanguageBundle.h"
#include "platform/registry/Registry.h"
#include "platform/widgets/CWnd.h"
#include "platform/window/PromptService.h"
#include "ui/dialogs/HelpPages.h"

#include <QLabel>
#include <QGridLayout>
#include <QTreeWidget>

#include <string>

namespace orquil::options {

namespace {

// RestoreLastPage reads from this key and SaveLastPage writes to it, so both must use the same
// path.
constexpr char16_t kOptionsDlgProgramKey[] = u"Software\\ZEL Systems\\Orquil Vantor\\70";
constexpr int kOptionsPageIcon = 305;

struct OptionsHelpRow {
    int pageId;
    int topic;
};
// Pairs of page id and help topic, searched from the top. Two pages may share a topic, as 136 and
// 132 do. A page without a row gets the general topic 101000.
constexpr OptionsHelpRow kOptionsHelpTopics[] = {
    {136, 101000}, {132, 101000}, {126, 102000}, {10543, 102100}, {135, 103000}, {124, 103100},
    {176, 103200}, {138, 103300}, {134, 104000}, {151, 105000},   {130, 106000}, {131, 107000},
    {10532, 109000}, {10546, 113000}, {125, 108000}, {172, 111000}, {127, 110000}, {129, 112000},
    {128, 112100}, {21276, 114200}, {22317, 116000}, {21908, 114100}, {22661, 102204},
};

// AddPage stores the pointer as a COptionsDlgTemplate cast to void, so it must be cast back to
// exactly that type. A null item, or one whose data was cleared, gives null.
COptionsDlgTemplate* OptionsPageOf(const QTreeWidgetItem* item)
{
    return item ? static_cast<COptionsDlgTemplate*>(item->data(0, Qt::UserRole).value<void*>()) : nullptr;
}

} // namespace

int OptionsPageHelpTopic(int pageId)
{
    for (const OptionsHelpRow& row : kOptionsHelpTopics) {
        if (row.pageId == pageId)
            return row.topic;
    }
    return 101000;
}

COptionsDlg::COptionsDlg(void* host, COptions* options, bool openedFromBrowser, QWidget* parent)
    : CDialog(IDD_OPTIONS, parent), m_host(host), m_options(options), m_openedFromBrowser(openedFromBrowser)
{
    // Whichever frame opens the dialog, its data manager takes the pages' changes at once.
    if (m_host)
        m_hostDataManager = MakeOptionsDataManager(static_cast<IBrowser*>(m_host)->GetDataManager());
    // A borrowed pointer, null without a host. SetDataManager can replace it, but CreatePages
    // hands the current value to the page constructors, so a later replacement does not reach
    // pages already built.
    m_dataManager = m_hostDataManager.get();
}

COptionsDlg::~COptionsDlg()
{
    // The pages are children of this window: delete them while the tree still names them.
    if (m_tree) {
        for (QTreeWidgetItemIterator it(m_tree); *it; ++it)
            (*it)->setData(0, Qt::UserRole, QVariant());
    }
    // Deleting a page removes it from its Qt parent, so the base destructor's cleanup of child
    // widgets does not delete it a second time.
    m_pages.clear();
}

COptionsDlgTemplate* COptionsDlg::GetCurrentPage() const
{
    return m_tree ? OptionsPageOf(m_tree->currentItem()) : nullptr;
}

QTreeWidgetItem* COptionsDlg::FindPageItem(int pageId) const
{
    if (!m_tree)
        return nullptr;
    for (QTreeWidgetItemIterator it(m_tree); *it; ++it) {
        if (const COptionsDlgTemplate* page = OptionsPageOf(*it); page && page->GetPageID() == pageId)
            return *it;
    }
    return nullptr;
}

BOOL COptionsDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_tree = qobject_cast<QTreeWidget*>(GetDlgItem(IDC_OPTIONS_TREE));
    // InitControls comes first because AddPage gives the items the icon it loads. The remembered
    // page is looked up last, when the tree has its items to select from.
    InitControls();
    CreatePages();
    RestoreLastPage();
    if (m_tree) {
        for (int i = 0; i < m_tree->topLevelItemCount(); ++i) {
            if (SelectPageByID(m_tree->topLevelItem(i)))
                break;
        }
    }
    return TRUE;
}

void COptionsDlg::InitControls()
{
    if (auto* title = qobject_cast<QLabel*>(GetDlgItem(IDC_OPTIONS_TITLE))) {
        QFont font = title->font();
        font.setPointSizeF(font.pointSizeF() * 2);
        font.setWeight(QFont::Bold);
        font.setStyleHint(QFont::SansSerif, QFont::PreferAntialias);
        title->setFont(font);
    }
    if (QWidget* placeholder = GetDlgItem(IDC_OPTIONS_PLACEHOLDER)) {
        // Hidden, the placeholder still holds its room in the layout, so the page area follows it.
        QSizePolicy policy = placeholder->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        placeholder->setSizePolicy(policy);
        placeholder->hide();
    }
    if (m_tree) {
        m_tree->setHeaderHidden(true);
        m_tree->setColumnCount(1);
        m_tree->setIconSize(QSize(16, 16));
    }
    // Every page of the tree shows the one page icon.
    m_pageIcon = QIcon(orquil::lang::BundleFilePath(QStringLiteral("icons/%1.ico").arg(kOptionsPageIcon)));
}

void COptionsDlg::CreatePages()
{
    // Pages join in the tree's order as they are built.
    AddPage(std::make_unique<COptionsNewDisplayDlg>(m_options), nullptr);
    // The dithering page edits values for 8 and 16 bits, so it is left out on deeper screens.
    if (GetScreenColorDepth() <= 16)
        AddPage(std::make_unique<COptionsDisplayDitherDlg>(m_options), nullptr);
    QTreeWidgetItem* browserPage = AddPage(std::make_unique<COptionsNewBrowserDlg>(m_options), nullptr);
    AddPage(std::make_unique<COptionsQuickSearchDlg>(m_options), browserPage);
    QTreeWidgetItem* fileListPage =
        AddPage(std::make_unique<COptionsNewFilelistDlg>(m_options, m_dataManager, m_host), nullptr);
    AddPage(std::make_unique<COptionsNewThumbnailDisplayDlg>(m_options, m_host), fileListPage);
    AddPage(std::make_unique<COptionsThumbnailAppearance>(m_options), fileListPage);
    AddPage(std::make_unique<COptionsDetailsDlg>(this, m_options, m_dataManager), fileListPage);
    // A page whose feature is off is never built, so validating, applying and resetting do not
    // reach it.
    if (IsFeatureEnabled(28))
        AddPage(std::make_unique<COptionsNewUIDlg>(m_options, m_host), nullptr);
    AddPage(std::make_unique<COptionsFolderDlg>(m_options), nullptr);
    AddPage(std::make_unique<COptionsCategoriesDlg>(m_options), nullptr);
    if (IsFeatureEnabled(36))
        AddPage(std::make_unique<COptionsCalendarDlg>(m_options), nullptr);
    AddPage(std::make_unique<COptionsBurnBasketDlg>(m_options), nullptr);
    if (IsFeatureEnabled(27))
        AddPage(std::make_unique<COptionsPropertyPaneDlg>(m_options, m_host), nullptr);
    AddPage(std::make_unique<COptionsNewFileMgmtDlg>(m_options), nullptr);
    if (IsFeatureEnabled(9))
        AddPage(std::make_unique<COptionsColorMgtDlg>(nullptr, m_options, 0), nullptr);
    AddPage(std::make_unique<COptionsNewDatabaseDlg>(m_options, m_host), nullptr);
    AddPage(std::make_unique<COptionsNewViewerDlg>(m_options), nullptr);
    // The parent is looked up by page id among the items added so far, so this line must follow
    // the one that adds page 129. If no item has that id the result is null and the page goes to
    // the top level.
    AddPage(std::make_unique<COptionsNewViewerWndDlg>(nullptr, m_options), FindPageItem(129));
    if (IsFeatureEnabled(3))
        AddPage(std::make_unique<COptionsDevelopModeDlg>(m_options), nullptr);
    if (IsFeatureEnabled(2))
        AddPage(std::make_unique<COptionsEditModeDlg>(m_options), nullptr);
    if (IsFeatureEnabled(0))
        AddPage(std::make_unique<COptionsOrquilOnlineDlg>(m_options), nullptr);
    AddPage(std::make_unique<COptionsMediaDlg>(m_options), nullptr);
}

// Takes ownership of the page and returns its new item for use as a parent, or null when there is
// no tree, in which case the page is destroyed on return.
QTreeWidgetItem* COptionsDlg::AddPage(std::unique_ptr<COptionsDlgTemplate> page, QTreeWidgetItem* parent)
{
    if (!m_tree || !page)
        return nullptr;
    auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(m_tree);
    item->setText(0, page->GetCaption());
    item->setIcon(0, m_pageIcon);
    item->setData(0, Qt::UserRole, QVariant::fromValue(static_cast<void*>(page.get())));
    if (parent)
        parent->setExpanded(true);
    item->setExpanded(true);
    // Worked out before the move, after which the page pointer is null. The item is selected only
    // once m_pages owns the page, as selecting it can bring the page up at once.
    const bool start = page->GetPageID() == m_startPageId && m_startPageId != 0;
    m_pages.push_back(std::move(page));
    if (start)
        m_tree->setCurrentItem(item);
    return item;
}

void COptionsDlg::RestoreLastPage()
{
    // A start page set by the caller wins over the remembered one, and AddPage has already
    // selected it if the tree has it.
    if (m_startPageId != 0)
        return;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kOptionsDlgProgramKey, 0, KEY_READ, &key) == ERROR_SUCCESS) {
        DWORD value = 0;
        DWORD type = 0;
        DWORD size = sizeof(value);
        // The stored id counts only if it is a REG_DWORD of full size. Otherwise the start id
        // stays 0 and the default below is chosen: 126 when opened from the browser, 129 when not.
        if (RegQueryValueExW(key, u"LastOptionPage", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) ==
                ERROR_SUCCESS &&
            type == REG_DWORD && size == sizeof(value))
            m_startPageId = static_cast<int>(value);
        RegCloseKey(key);
    }
    if (m_startPageId == 0)
        m_startPageId = m_openedFromBrowser ? 126 : 129;
}

// Searches the item and then its children, depth first, and stops at the first match. The item
// must not be null.
bool COptionsDlg::SelectPageByID(QTreeWidgetItem* item)
{
    if (const COptionsDlgTemplate* page = OptionsPageOf(item); page && page->GetPageID() == m_startPageId) {
        m_tree->setCurrentItem(item);
        return true;
    }
    for (int i = 0; i < item->childCount(); ++i) {
        if (SelectPageByID(item->child(i)))
            return true;
    }
    return false;
}

// Creates the page's window on first use and returns true straight away on later calls. Pages that
// were not needed stay uncreated, and validating and applying pass over them. The page is left
// hidden; showing it is up to OnSelChanged.
bool COptionsDlg::ShowPageWindow(COptionsDlgTemplate* page)
{
    if (page->IsCreated())
        return true;
    QWidget* placeholder = GetDlgItem(IDC_OPTIONS_PLACEHOLDER);
    QWidget* parent = placeholder ? placeholder->parentWidget() : this;
    page->hide();
    if (!page->Create(parent))
        return false;
    page->hide();
    // In the placeholder's cell the page keeps its room as the dialog is resized or the title grows.
    auto* grid = placeholder ? qobject_cast<QGridLayout*>(parent->layout()) : nullptr;
    const int index = grid ? grid->indexOf(placeholder) : -1;
    if (index >= 0) {
        int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
        grid->getItemPosition(index, &row, &column, &rowSpan, &columnSpan);
        grid->addWidget(page, row, column, rowSpan, columnSpan);
    } else {
        // Without a grid cell to share, the page is placed once over the placeholder's area and no
        // layout moves it afterwards.
        page->setGeometry(GetPageArea());
    }
    return true;
}

QRect COptionsDlg::GetPageArea() const
{
    const QWidget* placeholder = GetDlgItem(IDC_OPTIONS_PLACEHOLDER);
    return placeholder ? QRect(placeholder->mapTo(this, QPoint(0, 0)), placeholder->size()) : QRect();
}

void COptionsDlg::OnSelChanged(QTreeWidgetItem* oldItem, QTreeWidgetItem* newItem)
{
    COptionsDlgTemplate* page = OptionsPageOf(newItem);
    // A page whose window cannot be created is treated as no page: the title is emptied and the
    // old page is still hidden.
    if (page && !ShowPageWindow(page))
        page = nullptr;
    if (auto* title = qobject_cast<QLabel*>(GetDlgItem(IDC_OPTIONS_TITLE)))
        title->setText(page ? page->GetCaption() : QString());
    if (COptionsDlgTemplate* old = OptionsPageOf(oldItem); old && old != page)
        old->hide();
    if (page) {
        page->show();
        page->raise();
    }
}

bool COptionsDlg::OnNotify(int id, int code, void* data)
{
    if (id != IDC_OPTIONS_TREE || !data)
        return CDialog::OnNotify(id, code, data);
    auto* notice = static_cast<orquil::ui::TreeSelNotice*>(data);
    // Returning true refuses the change, as with the Win32 notification of this name, so a page
    // that fails validation stays selected. A page that was never created has no input to check
    // and can be left freely.
    if (code == orquil::ui::notices::TVN_SELCHANGING) {
        COptionsDlgTemplate* leaving = OptionsPageOf(notice->itemOld);
        return leaving && leaving->IsCreated() && !leaving->Validate();
    }
    if (code == orquil::ui::notices::TVN_SELCHANGED) {
        OnSelChanged(notice->itemOld, notice->itemNew);
        return true;
    }
    return false;
}

// Stops at the first created page that fails and selects its item, so the user sees the page that
// needs correcting.
bool COptionsDlg::ValidatePages(QTreeWidgetItem* item)
{
    if (COptionsDlgTemplate* page = OptionsPageOf(item); page && page->IsCreated() && !page->Validate()) {
        m_tree->setCurrentItem(item);
        return false;
    }
    for (int i = 0; i < item->childCount(); ++i) {
        if (!ValidatePages(item->child(i)))
            return false;
    }
    return true;
}

void COptionsDlg::SaveLastPage()
{
    const COptionsDlgTemplate* page = GetCurrentPage();
    if (!page)
        return;
    HKEY key = nullptr;
    // Opening does not create the key, so where it is missing nothing is remembered.
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kOptionsDlgProgramKey, 0, KEY_WRITE, &key) != ERROR_SUCCESS)
        return;
    const DWORD id = static_cast<DWORD>(page->GetPageID());
    RegSetValueExW(key, u"LastOptionPage", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&id), sizeof(id));
    const std::u16string caption = page->GetCaption().toStdU16String();
    // The size is in bytes and includes the terminating null that REG_SZ data needs: a caption of
    // 7 characters is written as 16 bytes.
    RegSetValueExW(key, u"LastOptionPageName", 0, REG_SZ, reinterpret_cast<const BYTE*>(caption.c_str()),
                   static_cast<DWORD>((caption.size() + 1) * sizeof(char16_t)));
    RegCloseKey(key);
}

// Applies a created page and then its children, and returns whether one of them reported a change.
// The flags of changed pages gather in m_updateFlags.
bool COptionsDlg::ApplyPages(QTreeWidgetItem* item)
{
    bool changed = false;
    if (COptionsDlgTemplate* page = OptionsPageOf(item); page && page->IsCreated()) {
        // A value that does not fit its control keeps the member; the rest still applies.
        page->UpdateData(TRUE);
        page->ApplyPage();
        if (page->IsChanged()) {
            page->AddUpdateFlags(&m_updateFlags);
            changed = true;
        }
    }
    for (int i = 0; i < item->childCount(); ++i)
        changed = ApplyPages(item->child(i)) || changed;
    return changed;
}

void COptionsDlg::OnOK()
{
    if (!m_tree) {
        EndDialog(IDCANCEL);
        return;
    }
    // All pages are validated before the first is applied, so a failure returns to the open dialog
    // with no page applied.
    for (int i = 0; i < m_tree->topLevelItemCount(); ++i) {
        if (!ValidatePages(m_tree->topLevelItem(i)))
            return;
    }
    SaveLastPage();
    bool changed = false;
    for (int i = 0; i < m_tree->topLevelItemCount(); ++i)
        changed = ApplyPages(m_tree->topLevelItem(i)) || changed;
    // IDOK means that something changed; pressing OK without a change ends like a cancel.
    EndDialog(changed ? IDOK : IDCANCEL);
}

void COptionsDlg::OnCancel()
{
    // The page is remembered on cancel too, although no edits are applied.
    SaveLastPage();
    EndDialog(IDCANCEL);
}

void COptionsDlg::ResetPages(QTreeWidgetItem* item)
{
    // Creates pages that were never opened as well, because ApplyPages skips uncreated ones and
    // their defaults would be lost. The reset has to follow creation, since a new page's
    // OnInitDialog loads the stored values. UpdateData(FALSE) then shows the defaults in the
    // controls.
    if (COptionsDlgTemplate* page = OptionsPageOf(item); page && ShowPageWindow(page)) {
        page->ResetPage();
        page->UpdateData(FALSE);
    }
    for (int i = 0; i < item->childCount(); ++i)
        ResetPages(item->child(i));
}

void COptionsDlg::OnResetAll()
{
    const std::u16string text = orquil::lang::LoadString(IDS_OPTIONS_RESET_ALL_CONFIRM);
    const std::u16string caption = orquil::lang::LoadString(1034);
    if (MessageBoxW(orquil::widgets::HandleFromWidget(this), text.c_str(), caption.c_str(),
                    MB_OKCANCEL | MB_ICONWARNING) != IDOK)
        return;
    if (!m_tree)
        return;
    for (int i = 0; i < m_tree->topLevelItemCount(); ++i)
        ResetPages(m_tree->topLevelItem(i));
}

void COptionsDlg::OnHelp()
{
    const COptionsDlgTemplate* page = GetCurrentPage();
    // With no page selected the id is 0, which has no row in the table, so the general topic
    // opens. The topic consists of ASCII digits, so it can be widened character by character.
    const std::string topic = std::to_string(OptionsPageHelpTopic(page ? page->GetPageID() : 0));
    orquil::dialogs::ShowHelpTopic(orquil::widgets::HandleFromWidget(this), std::u16string(topic.begin(), topic.end()));
}

bool COptionsDlg::OnHelpInfo(int)
{
    // The control id is ignored: help is given for the page, not for the single control.
    OnHelp();
    return true;
}

bool COptionsDlg::OnCommand(int id, int code)
{
    if (id == ID_OPTIONS_RESET_ALL) {
        OnResetAll();
        return true;
    }
    if (id == ID_OPTIONS_HELP) {
        OnHelp();
        return true;
    }
    return CDialog::OnCommand(id, code);
}

} // namespace orquil::options
