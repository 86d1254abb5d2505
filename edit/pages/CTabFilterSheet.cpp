/*
 * Shows a set of filter pages as tabs in one window and passes the edit session's calls on to
 * whichever page is current. AddPage filters the pages, CreateSheetWindow builds the window from
 * them, and every later tab change saves the old page's presets, moves m_current, shows the new
 * page, activates it and lays it out. The window and the sheet can die in either order, so each
 * detaches from the other, and the pages stay with the sheet. Most forwarding goes through
 * GetActivePage, which yields null while there is no window. CPageReplay at the end drives a
 * single page through the same interface with no window at all.
 */
#include "edit/pages/CTabFilterSheet.h"

#include "core/vocabulary/EditVocabulary.h"
#include "edit/CTabCtrlSetColors.h"
#include "ui/ColorSchemes.h"
#include "edit/pages/CPresetControlsDialog.h"
#include "edit/pages/CTabFilterPage.h"
#include "imaging/CDIB.h"
#include "imaging/CEITCCXMLParser.h"
#include "platform/registry/Registry.h"
#include "platform/widgets/CWnd.h"

#include <QKeyEvent>
#include <QResizeEvent>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyle>
#include <QTabBar>

#include <algorithm>
#include <cstring>

namespace {

constexpr char16_t kLastUsedTabKey[] = u"Software\\ZEL Systems\\Varnox\\Version 1.0\\Last Used Tab";

// Adapts a plain function pointer with a user pointer to the std::function the session supplies.
// The user pointer is the address of that function object, so it must stay alive until the render
// returns. With no function to call the answer is 1.
int RenderProgressTrampoline(void* user, int done, int total)
{
    const auto* progress = static_cast<const SheetRenderProgress*>(user);
    return (progress && *progress) ? (*progress)(done, total) : 1;
}

} // namespace

/// The sheet's window: the tab strip over the page area, and the scroll bar that stands in for the
/// current page's own.
class CSheetWindow : public QWidget {
public:
    CSheetWindow(QWidget* parent, CTabFilterSheet* sheet) : QWidget(parent), m_sheet(sheet)
    {
        setObjectName(QStringLiteral("ToolSheet"));
    }
    // Runs before QWidget's own destructor deletes the child widgets. Pages still parented to the
    // page area at that point would be deleted by Qt and then a second time by the sheet's
    // unique_ptrs.
    ~CSheetWindow() override
    {
        // The pages belong to the sheet object, not to this window.
        if (m_sheet)
            m_sheet->ReleasePageWindows();
    }
    // Called by a sheet that dies first; from then on neither a resize nor the window's
    // destruction reaches it.
    void Forget() { m_sheet = nullptr; }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        if (m_sheet)
            m_sheet->LayoutPages();
    }

private:
    CTabFilterSheet* m_sheet;
};

CTabFilterSheet::CTabFilterSheet(std::u16string sheetName, int pixelFormat)
    : m_name(std::move(sheetName)), m_pixelFormat(pixelFormat)
{
}

CTabFilterSheet::~CTabFilterSheet()
{
    // Closing the tool keeps the presets of the page in view.
    SavePresets();
    // m_window is a QPointer and reads null once the window is gone. m_tabs and m_scrollBar are
    // plain pointers to its children, so they may be touched only inside this check.
    if (auto* window = static_cast<CSheetWindow*>(m_window.data())) {
        // The window may outlive the sheet: nothing of it may call back any more.
        QObject::disconnect(m_tabs, nullptr, nullptr, nullptr);
        QObject::disconnect(m_scrollBar, nullptr, nullptr, nullptr);
        window->Forget();
        ReleasePageWindows();
    }
    // The raw pointers go before the pages they point to, so nothing running during the teardown
    // can find a half-destroyed page through the list.
    m_pages.clear();
    // Pages go in reverse order of construction.
    while (!m_owned.empty())
        m_owned.pop_back();
    // The window belongs to whoever placed it (the panel deletes it when it shows another face).
}

void CTabFilterSheet::ReleasePageWindows()
{
    for (CTabFilterPage* page : m_pages)
        if (page && page->parent())
            page->setParent(nullptr);
}

// Refused pages get no tab but stay with their owner. The develop operation skips the pixel format
// check, yet it must still be listed. Pages have to be added before CreateSheetWindow, since tabs
// are made only there.
bool CTabFilterSheet::AddPage(CTabFilterPage* page)
{
    if (!page)
        return false;
    const int kind = page->GetPageKind();
    const bool supported = kind == kDevelopOperationId || IsEditOperationAvailable(kind, m_pixelFormat);
    if (!supported || !IsEditOperationListed(kind))
        return false;
    // Maps the page kind to its tab position: the first accepted page gets 0, the next 1. This
    // matches the index in m_pages as long as each kind is added once.
    m_kindMap[kind] = static_cast<int>(m_kindMap.size());
    m_pages.push_back(page);
    return true;
}

CTabFilterPage* CTabFilterSheet::GetPage(int index) const
{
    return index >= 0 && index < GetPageCount() ? m_pages[static_cast<std::size_t>(index)] : nullptr;
}

CTabFilterPage* CTabFilterSheet::GetActivePage() const
{
    // m_current keeps its value after the window is destroyed, so the window is what decides
    // whether a page counts as active.
    return m_window ? GetPage(m_current) : nullptr;
}

int CTabFilterSheet::GetActiveIndex() const
{
    return m_window ? m_current : -1;
}

std::u16string CTabFilterSheet::GetSheetTitle() const
{
    // The active page's title comes first, then the first page's while no window exists, and the
    // sheet's own name only when no page was accepted.
    if (CTabFilterPage* page = GetActivePage())
        return page->GetPageTitle();
    if (!m_pages.empty())
        return m_pages.front()->GetPageTitle();
    return m_name;
}

std::u16string CTabFilterSheet::GetOperationTitle() const
{
    // A sheet may title itself; only a page that names its method says otherwise.
    if (CTabFilterPage* page = GetActivePage()) {
        std::u16string method = page->GetOperationTitle();
        if (method != page->GetPageTitle())
            return method;
    }
    return GetSheetTitle();
}

void CTabFilterSheet::GetCapabilities(SheetCaps& caps)
{
    caps.a = 6;
    caps.b = 7;
    // Leaves room for the terminator: a name of 300 characters is cut to 255 and the zero goes to
    // title[255].
    const std::size_t count = std::min<std::size_t>(m_name.size(), 255);
    std::copy_n(m_name.begin(), count, caps.title);
    caps.title[count] = 0;
}

QWidget* CTabFilterSheet::CreateSheetWindow(QWidget* parent)
{
    // A second call builds nothing; it moves the existing window to the new parent, with pages,
    // tab and presets as they were.
    if (m_window) {
        m_window->setParent(parent);
        return m_window;
    }
    auto* window = new CSheetWindow(parent, this);
    m_window = window;
    m_tabs = new CTabCtrlSetGroupColors(window);
    // Without the scheme tables (a page host of its own) the system's colours serve.
    const bool scheme = m_schemeColors && AreSchemeTablesBuilt();
    static_cast<CTabCtrlSetGroupColors*>(m_tabs)->SetUseColors(scheme);
    if (scheme) {
        QPalette colors = window->palette();
        colors.setColor(QPalette::Window, EditTabColors::FromCurrentScheme().tab);
        window->setPalette(colors);
        window->setAutoFillBackground(true);
    }
    m_tabs->setObjectName(QStringLiteral("SheetTabs"));
    m_tabs->setDrawBase(false);
    m_tabs->setExpanding(false);
    m_tabs->setFixedHeight(kTabStripHeight);
    m_pageArea = new QWidget(window);
    m_pageArea->setObjectName(QStringLiteral("SheetPages"));
    m_scrollBar = new QScrollBar(Qt::Vertical, window);
    m_scrollBar->setObjectName(QStringLiteral("SheetScrollBar"));
    m_scrollBar->hide();
    // Carries a move of the shared bar to the current page. SyncScrollBar blocks this signal while
    // it copies the page's state back, which keeps the two from calling each other in a loop.
    QObject::connect(m_scrollBar, &QScrollBar::valueChanged, window, [this](int value) {
        if (CTabFilterPage* page = GetActivePage())
            page->ScrollByCode(SB_THUMBPOSITION, value);
    });

    // The window is sized for the largest page, and never for one narrower than 260. Pages of 240
    // by 300 and 280 by 410 give 280 by 410, to which the scroll bar's width and, with two tabs,
    // the strip's 20 are added.
    int width = 260;
    int height = 0;
    for (int i = 0; i < GetPageCount(); ++i) {
        CTabFilterPage* page = m_pages[static_cast<std::size_t>(i)];
        PageInfo info;
        // Attaching fills info, whose title names the tab on the next line.
        page->AttachManager(info, m_host);
        m_tabs->addTab(QString::fromStdU16String(std::u16string(info.title)));
        page->CreatePage(m_pageArea);
        // All pages share one scroll bar, so a page that scrolls while another is current must not
        // move it.
        page->SetScrollListener([this, page] {
            if (page == GetActivePage())
                SyncScrollBar();
        });
        page->hide();
        width = std::max(width, page->width());
        height = std::max(height, page->height());
        // Every page is activated once, in order, as it would be by its tab.
        m_current = i;
        ActivateTab(i);
        if (i + 1 < GetPageCount() && page->isVisible())
            page->hide();
    }
    m_tabs->setVisible(GetPageCount() > 1);
    // Connected only after the tabs are added: QTabBar emits currentChanged when the first tab
    // arrives, and OnTabChanged would then overwrite the stored tab before it is read below.
    QObject::connect(m_tabs, &QTabBar::currentChanged, window, [this](int index) {
        if (m_userTabChange)
            return;
        OnTabChanged(index);
    });
    const int offset = GetPageCount() > 1 ? kTabStripHeight : 0;
    window->resize(width + window->style()->pixelMetric(QStyle::PM_ScrollBarExtent), height + offset);

    int select = 0;
    // A requested number is tried as a page kind first and as a tab position second. With kinds 40
    // and 41 on two tabs, 41 and 1 both select the second tab, and 7 falls back to the first.
    if (m_requestedPage != -1) {
        if (const auto it = m_kindMap.find(m_requestedPage); it != m_kindMap.end())
            select = it->second;
        else if (m_requestedPage >= 0 && m_requestedPage < GetPageCount())
            select = m_requestedPage;
    } else {
        const int stored = ReadLastUsedTab();
        select = stored < GetPageCount() ? stored : 0;
    }
    // With no current page, LeaveCurrent finds nothing to leave, so the last page of the loop
    // above is not saved or deactivated here.
    m_current = -1;
    SelectPageIndex(select);
    LayoutPages();
    return window;
}

void CTabFilterSheet::ShowOnly(int index)
{
    for (int i = 0; i < GetPageCount(); ++i)
        m_pages[static_cast<std::size_t>(i)]->setVisible(i == index);
}

// Brings a page into use: shown first, then told, then given its presets, its capabilities
// reported to the host and its scroll range measured. It neither hides the previous page nor
// changes m_current; the callers do that.
void CTabFilterSheet::ActivateTab(int index)
{
    CTabFilterPage* page = GetPage(index);
    if (!page)
        return;
    page->show();
    page->OnPageActivate();
    if (page->UsesPresets()) {
        // A page without stored presets starts with its factory ones.
        CPresetControlsDialog* bar = page->GetPresetsBar();
        if (!bar->LoadPresets(page->GetPageDescription()))
            bar->FillFactoryPresets();
    }
    PageInfo info;
    // Attaches again to get the flags and kind of this page, because the host holds the
    // capabilities of the current tab only.
    page->AttachManager(info, m_host);
    if (m_host) {
        const std::uint32_t caps[2] = {info.flags, info.kind};
        m_host->SetSheetCapabilities(caps, 0, 0);
    }
    // SetViewOption reaches just the page active at the time, so the kept value is handed over
    // here to a page that was in the background.
    page->SetViewOption(m_viewOption);
    page->UpdateScrollRange();
}

// Must run before m_current changes, since SavePresets finds its page through it. Choosing the
// current tab again saves and deactivates nothing, although the callers still activate the page
// afterwards.
void CTabFilterSheet::LeaveCurrent(int next)
{
    // Leaving a tab keeps its presets first.
    CTabFilterPage* page = GetPage(m_current);
    if (!page || next == m_current)
        return;
    SavePresets();
    page->OnPageDeactivate();
}

void CTabFilterSheet::SelectPageIndex(int index)
{
    if (!m_window || index < 0 || index >= GetPageCount())
        return;
    LeaveCurrent(index);
    m_current = index;
    {
        // The flag is true while code moves the tab, and the currentChanged handler returns on it.
        // Together with the blocker it keeps this path out of OnTabChanged, which would write the
        // registry and request a preview.
        m_userTabChange = true;
        const QSignalBlocker quiet(m_tabs);
        m_tabs->setCurrentIndex(index);
        m_userTabChange = false;
    }
    ShowOnly(index);
    ActivateTab(index);
    LayoutPages();
}

void CTabFilterSheet::SelectPageByKind(int kind)
{
    if (const auto it = m_kindMap.find(kind); it != m_kindMap.end())
        SelectPageIndex(it->second);
}

// Before the window exists the number is only kept, and CreateSheetWindow resolves it. Later it is
// resolved at once, kind before position, and a position out of range changes nothing.
void CTabFilterSheet::SelectPage(int page)
{
    m_requestedPage = page;
    if (!m_window)
        return;
    if (const auto it = m_kindMap.find(page); it != m_kindMap.end())
        SelectPageIndex(it->second);
    else
        SelectPageIndex(page);
}

// Reached from the tab strip's signal and directly from SelectPageForXML, so loading a preset of
// another page also updates the stored tab. QTabBar reports -1 when it has no current tab; the
// range check drops that.
void CTabFilterSheet::OnTabChanged(int index)
{
    if (index < 0 || index >= GetPageCount())
        return;
    LeaveCurrent(index);
    m_current = index;
    ShowOnly(index);
    ActivateTab(index);
    WriteLastUsedTab(index);
    LayoutPages();
    if (m_host)
        m_host->RequestPreview(0, 1, 1, 0);
    if (!m_pages.empty())
        m_pageChoice = index;
}

void CTabFilterSheet::LayoutPages()
{
    if (!m_window)
        return;
    const QRect client = m_window->rect();
    const int offset = GetPageCount() > 1 ? kTabStripHeight : 0;
    if (m_tabs) {
        // The strip stands centred over the page when its tabs need less than the sheet's width.
        int strip = 0;
        // Tabs of 60 and 70 in a client width of 300 give a strip of 132 placed at 150 - 66 = 84.
        for (int i = 0; i < m_tabs->count(); ++i)
            strip += m_tabs->tabRect(i).width();
        if (strip > 0 && strip < client.width())
            m_tabs->setGeometry(client.width() / 2 - (strip + 2) / 2, 0, strip + 2, kTabStripHeight);
        else
            m_tabs->setGeometry(0, 0, client.width(), kTabStripHeight);
    }
    const int bar = m_window->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    if (m_pageArea)
        m_pageArea->setGeometry(0, offset, client.width(), std::max(0, client.height() - offset));
    CTabFilterPage* page = GetActivePage();
    if (!page)
        return;
    // The page takes the whole width unless it needs the scroll bar beside it.
    const int height = std::max(0, client.height() - offset);
    // Two passes, because whether a bar is needed is known only after the page is measured at full
    // width. If it is, the page is narrowed and measured again, as the smaller width may change
    // its range. With a client width of 300 and a bar of 16 the page ends up 284 wide.
    page->setGeometry(0, 0, client.width(), height);
    page->UpdateScrollRange();
    if (page->HasScrollBar()) {
        page->setGeometry(0, 0, std::max(0, client.width() - bar), height);
        page->UpdateScrollRange();
    }
    SyncScrollBar();
}

void CTabFilterSheet::SyncScrollBar()
{
    CTabFilterPage* page = GetActivePage();
    if (!m_scrollBar || !m_window)
        return;
    if (!page || !page->HasScrollBar()) {
        m_scrollBar->hide();
        return;
    }
    const QSignalBlocker quiet(m_scrollBar);
    // The range is set before the value, since QScrollBar clamps a value to its present range. A
    // content height of 900 with 400 visible gives 0 to 500.
    m_scrollBar->setRange(0, page->GetContentHeight() - page->GetVisibleHeight());
    m_scrollBar->setPageStep(page->GetVisibleHeight());
    m_scrollBar->setValue(page->GetScrollPos());
    const int offset = GetPageCount() > 1 ? kTabStripHeight : 0;
    const int bar = m_window->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    // The bar starts where the page ends, so this relies on LayoutPages having narrowed the page
    // already.
    m_scrollBar->setGeometry(page->width(), offset, bar, page->height());
    m_scrollBar->show();
}

std::u16string CTabFilterSheet::CommandNameOf(const std::u16string& text)
{
    CEITCCXMLParser parser;
    if (!parser.Parse(text))
        return {};
    XMLNode* root = parser.GetRoot();
    if (!root)
        return {};
    // The command element may be the root itself or a child of it. A text that does not parse, or
    // lacks the command or its name, gives an empty string.
    XMLNode* command = root->GetName() == u"command" ? root : root->FindChild(u"command");
    if (!command)
        return {};
    XMLNode* name = command->FindChild(u"name");
    const std::u16string* value = name ? name->GetText() : nullptr;
    return value ? *value : std::u16string();
}

// A negative result leaves the choice to the command name. SelectPageForXML uses any other result
// as a tab position.
int CTabFilterSheet::PageForText(const std::u16string&) const
{
    return -1;
}

void CTabFilterSheet::SelectPageForXML(const PresetEntry& entry)
{
    int target = PageForText(entry.text);
    if (target < 0) {
        const std::u16string name = CommandNameOf(entry.text);
        // Each page is asked for its present parameters, and the command name in them is compared
        // with the entry's; the first match wins.
        for (int i = 0; i < GetPageCount() && target < 0; ++i) {
            std::u16string text;
            m_pages[static_cast<std::size_t>(i)]->GetXMLParameterString(text);
            if (CommandNameOf(text) == name)
                target = i;
        }
    }
    if (target >= 0 && target != GetActiveIndex() && m_window) {
        {
            // The signal is blocked and OnTabChanged called by hand, so the change is handled
            // exactly once.
            const QSignalBlocker quiet(m_tabs);
            m_tabs->setCurrentIndex(target);
        }
        OnTabChanged(target);
    }
}

BOOL CTabFilterSheet::SetXMLParameterString(const PresetEntry& entry, int flag)
{
    // The page is chosen first so that the text lands on the one whose command it carries. The
    // result is TRUE even with no active page.
    SelectPageForXML(entry);
    if (CTabFilterPage* page = GetActivePage())
        page->SetXMLParameterString(entry, flag);
    return TRUE;
}

BOOL CTabFilterSheet::FillPresetEntry(PresetEntry& entry, int variant)
{
    if (CTabFilterPage* page = GetActivePage())
        page->FillPresetEntry(entry, variant);
    return TRUE;
}

std::u16string CTabFilterSheet::GetParameterText() const
{
    PresetEntry entry;
    if (CTabFilterPage* page = GetActivePage())
        page->FillPresetEntry(entry, 0);
    return entry.text;
}

int CTabFilterSheet::HasChanges(int)
{
    CTabFilterPage* page = GetActivePage();
    return page && page->CanApply() ? 1 : 0;
}

CDIBPtr CTabFilterSheet::RenderFilteredImage(const CDIBPtr& source, const CDIBPtr& destination, const RECT& rect,
                                             int n, int d, const SheetRenderProgress& progress,
                                             SheetRenderRequest& request)
{
    // Null comes back for a missing window, an invalid source or a page that fails; callers have
    // to check for it.
    CTabFilterPage* page = GetActivePage();
    if (!page || !source.IsValid())
        return {};
    if (page->UsesPresets())
        page->PrepareRender();
    RenderRequest pageRequest;
    pageRequest.preview = request.preview;
    pageRequest.clippingWarning = request.hint;
    pageRequest.highQuality = request.quality;
    pageRequest.fullSize = request.workingSize;
    pageRequest.sourceSize = request.sourceSize;
    pageRequest.partialView = request.sourceCropped;
    pageRequest.visible = request.rect;
    page->SetSourceImage(source);
    // The destination is const, so the page is given a local handle, and that handle is what
    // returns.
    CDIBPtr output = destination;
    // An empty function is passed as two nulls, so the page sees no callback at all. The
    // const_cast only fits the untyped user pointer; the trampoline reads through it as const.
    const SheetRenderProgress* context = progress ? &progress : nullptr;
    if (!page->RenderFilteredImage(source, output, rect, n, d, context ? RenderProgressTrampoline : nullptr,
                                   const_cast<SheetRenderProgress*>(context), pageRequest))
        return {};
    return output;
}

CDIBPtr RenderReplayedPage(CTabFilterPage& page, const CDIBPtr& source, const CDIBPtr& destination, const RECT& rect,
                           int n, int d, const SheetRenderProgress& progress, const SheetRenderRequest& request)
{
    if (!source.IsValid())
        return {};
    // Unlike the sheet's render, this leaves clippingWarning and partialView at their defaults and
    // does not call PrepareRender.
    RenderRequest pageRequest;
    pageRequest.preview = request.preview;
    pageRequest.highQuality = request.quality;
    pageRequest.fullSize = request.workingSize;
    pageRequest.sourceSize = request.sourceSize;
    pageRequest.visible = request.rect;
    page.SetSourceImage(source);
    CDIBPtr output = destination;
    const SheetRenderProgress* context = progress ? &progress : nullptr;
    if (!page.RenderFilteredImage(source, output, rect, n, d, context ? RenderProgressTrampoline : nullptr,
                                  const_cast<SheetRenderProgress*>(context), pageRequest))
        return {};
    return output;
}

void CTabFilterSheet::Reinitialise(const CDIBPtr& image)
{
    // Every page drops its render key, since each may hold one for the old image. Histogram and
    // image change go to the active page alone.
    for (CTabFilterPage* page : m_pages)
        page->ForgetRenderKey();
    if (CTabFilterPage* page = GetActivePage()) {
        page->UpdateHistogram(image);
        page->OnImageChanged();
    }
}

void CTabFilterSheet::PrepareNextEdit()
{
    if (CTabFilterPage* page = GetActivePage())
        page->ResetAfterApply();
}

std::u16string CTabFilterSheet::GetPageClassName() const
{
    const CTabFilterPage* page = GetActivePage();
    return page ? page->GetPageClassName() : std::u16string();
}

bool CTabFilterSheet::OfferViewKey(const QKeyEvent& key)
{
    CTabFilterPage* page = GetActivePage();
    if (!page)
        return false;
    // Qt sends ShortcutOverride ahead of the key press to ask whether the widget wants the key
    // before shortcuts see it. That question must have no effect, so it goes to ClaimsKey, and
    // only the real press goes to TakeKey.
    return key.type() == QEvent::ShortcutOverride ? page->ClaimsKey(key, nullptr) : page->TakeKey(key, nullptr);
}

void CTabFilterSheet::SetStatusText(const std::u16string& text)
{
    if (CTabFilterPage* page = GetActivePage())
        page->SetStatusText(text);
}

int CTabFilterSheet::GetToolState(ToolState& state) const
{
    // The key and page choice are filled in even when 0 is returned. Tab 0 returns 0 as well, so
    // state.remembered is what tells a remembered first tab from none.
    state = ToolState{m_key, m_pageChoice, 0};
    if (!GetEditCategoryRemembersTab(m_key) || !m_window)
        return 0;
    state.page = GetActiveIndex();
    state.remembered = 1;
    return state.page;
}

void CTabFilterSheet::OnCancelled()
{
    // All pages, not just the active one, because the user may have worked on several tabs before
    // cancelling.
    for (CTabFilterPage* page : m_pages)
        page->RevertToolEdits();
}

void CTabFilterSheet::ResetActivePage()
{
    if (CTabFilterPage* page = GetActivePage())
        page->ResetToDefaults();
}

int CTabFilterSheet::GetHelpContext() const
{
    CTabFilterPage* page = GetActivePage();
    return page ? page->GetTopicId() : 0;
}

void CTabFilterSheet::SetViewOption(int option)
{
    // Kept as well as forwarded, so that ActivateTab can give it to pages opened later.
    m_viewOption = option;
    if (CTabFilterPage* page = GetActivePage())
        page->SetViewOption(option);
}

void CTabFilterSheet::SetSchemeColors(int on)
{
    // Read only while CreateSheetWindow builds the window; a later call does not recolour an
    // existing one.
    m_schemeColors = on;
}

void CTabFilterSheet::SetExtendedControls(int value)
{
    m_extendedControls = value;
}

// ---- presets through the current page ----

BOOL CTabFilterSheet::LoadPresets(const std::u16string& key)
{
    CTabFilterPage* page = GetActivePage();
    // FALSE stands for a missing window or a page without presets as well as for the bar's own
    // failure.
    return page && page->UsesPresets() ? page->GetPresetsBar()->LoadPresets(key) : FALSE;
}

BOOL CTabFilterSheet::SavePresets()
{
    // Also while the window is going: the pages are the sheet's.
    CTabFilterPage* page = GetPage(m_current);
    return page && page->UsesPresets() ? page->GetPresetsBar()->SavePresets() : FALSE;
}

BOOL CTabFilterSheet::FillFactoryPresets()
{
    CTabFilterPage* page = GetActivePage();
    return page && page->UsesPresets() ? page->GetPresetsBar()->FillFactoryPresets() : FALSE;
}

void CTabFilterSheet::StoreLastUsed()
{
    CTabFilterPage* page = GetActivePage();
    if (page && page->UsesPresets())
        page->GetPresetsBar()->StoreLastUsed();
}

void CTabFilterSheet::SelectLastUsed()
{
    CTabFilterPage* page = GetActivePage();
    if (page && page->UsesPresets())
        page->GetPresetsBar()->SelectLastUsed();
}

// ---- the last used tab ----

int CTabFilterSheet::ReadLastUsedTab() const
{
    // The value is named after the sheet, so each tool keeps its own tab under one shared key.
    // Every failure gives 0, the first tab.
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kLastUsedTabKey, 0, KEY_QUERY_VALUE | KEY_SET_VALUE, &key) != ERROR_SUCCESS)
        return 0;
    DWORD type = 0;
    DWORD value = 0;
    DWORD size = sizeof value;
    const LONG rc =
        RegQueryValueExW(key, m_name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
    RegCloseKey(key);
    // The type and size are checked because the registry may hold anything under this name.
    if (rc != ERROR_SUCCESS || type != REG_DWORD || size != sizeof value)
        return 0;
    // Read as signed, so 0xFFFFFFFF becomes -1 and is rejected. A stored 3 with three pages also
    // gives 0, which can happen when the pixel format admits fewer pages than last time.
    const auto index = static_cast<LONG>(value);
    return index >= 0 && index < GetPageCount() ? index : 0;
}

void CTabFilterSheet::WriteLastUsedTab(int index) const
{
    HKEY key = nullptr;
    // Opens the key or creates it on first use. A failure is ignored, and the previous tab then
    // stays stored.
    if (RegCreateKeyExW(HKEY_CURRENT_USER, kLastUsedTabKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr,
                        &key, nullptr) != ERROR_SUCCESS)
        return;
    const DWORD value = static_cast<DWORD>(index);
    RegSetValueExW(key, m_name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    RegCloseKey(key);
}

CPageReplay::CPageReplay(std::unique_ptr<CTabFilterPage> page, std::u16string key, const std::u16string& xml,
                         IFilterCB& host, bool reportsCapabilities)
    : m_page(std::move(page)), m_key(std::move(key)), m_reportsCapabilities(reportsCapabilities)
{
    PageInfo info;
    // The host is attached before the text is loaded, so the page has it while it reads its
    // parameters. GetCapabilities asks the page for this host again, so it has to outlive the
    // replay; page must not be null.
    m_page->AttachManager(info, &host);
    m_page->SetXMLParameterString(PresetEntry{xml, u""}, 0);
}

void CPageReplay::GetCapabilities(SheetCaps& caps)
{
    // When reporting is off, caps is left exactly as the caller passed it.
    if (!m_reportsCapabilities)
        return;
    PageInfo info;
    m_page->AttachManager(info, m_page->GetHost());
    caps.a = info.flags;
    caps.b = info.kind;
    std::copy(std::begin(info.title), std::end(info.title), caps.title);
}

std::u16string CPageReplay::GetPageTitle() const
{
    return m_page->GetPageTitle();
}

std::u16string CPageReplay::GetOperationTitle() const
{
    return m_page->GetOperationTitle();
}

std::u16string CPageReplay::GetParameterText() const
{
    std::u16string text;
    m_page->GetXMLParameterString(text);
    // Read back from the page rather than kept from the constructor, so it is the page's own form
    // of the parameters.
    return text;
}

int CPageReplay::HasChanges(int)
{
    return m_page->CanApply() ? 1 : 0;
}

CDIBPtr CPageReplay::RenderFilteredImage(const CDIBPtr& source, const CDIBPtr& destination, const RECT& rect, int n,
                                         int d, const SheetRenderProgress& progress, SheetRenderRequest& request)
{
    return RenderReplayedPage(*m_page, source, destination, rect, n, d, progress, request);
}

std::u16string CPageReplay::GetPageClassName() const
{
    return m_page->GetPageClassName();
}
