#include "browser/CFileListController.h"

#include "browser/CAFLTOCPane.h"
#include "browser/CSelectiveBrowsingPane.h"
#include "browser/CThumbSizeCtrl.h"
#include "browser/CViewFilter.h"
#include "browser/CViewFilterCtrl.h"
#include "browser/CViewPane2.h"
#include "browser/CWrapperWnd.h"
#include "browser/FileListIcons.h"
#include "browser/ReadOptionGroup.h"
#include "core/CFeatureTable.h"
#include "filemodel/CDirEntry.h"
#include "options/COptions.h"
#include "platform/base/Text.h"
#include "platform/gdi/WinGdi.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/registry/Registry.h"
#include "platform/widgets/CActionCmdUI.h"
#include "platform/widgets/CCmdTarget.h"
#include "platform/widgets/CWnd.h"
#include "ui/CGroupingListCtrl.h"
#include "ui/ColorSchemes.h"
#include "ui/dialogs/CWindowFader.h"

#include <QScrollBar>
#include <QVariant>

#include <algorithm>
#include <mutex>
#include <span>

namespace {

LockedSharedRef<CFileListOptions> FileListOptionsOf(IBrowser* browser)
{
    COptions* options = browser ? browser->GetOptions() : nullptr;
    return options ? options->GetFileListOptions() : LockedSharedRef<CFileListOptions>{};
}

constexpr std::array<UINT, kOverlayBitmapCount> kOverlaySetAIds{
    2115,  2116,  2117,  2118,  2119,  2134,  2133,  2132,  2192,  4,   2427,  10658, 10657,
    11014, 22021, 22022, 22102, 22324, 22325, 22326, 22327, 22328, 355, 22323, 22479};
constexpr std::array<UINT, kOverlayBitmapCount> kOverlaySetBIds{
    2115,  2116,  2117,  2118,  2119,  22738, 22737, 22736, 22743, 4,   2427,  10658, 10657,
    22735, 22740, 22741, 22734, 22324, 22325, 22326, 22327, 22328, 355, 22323, 22479};

// The overlay kind each icon of set A stands for.
int OverlayKindOfIcon(UINT id)
{
    switch (id) {
    case 2134: return kOverlayMetadata;
    case 2133: return kOverlayCategory;
    case 2132:
    case 2192: return kOverlayAudio;
    case 355:
    case 2115:
    case 2116:
    case 2117:
    case 2118:
    case 2119: return kOverlayRating;
    case 4: return kOverlayOffline;
    case 2427: return kOverlayExcluded;
    case 10658: return kOverlayTagged;
    case 10657: return kOverlayUntagged;
    case 11014: return kOverlayAutoRotate;
    case 22021: return kOverlayDeveloped;
    case 22022: return kOverlayEdited;
    case 22102: return kOverlayGeotagged;
    default: return kOverlayLabel; // 22323-22328 and 22479
    }
}

// Which kinds take set A under each of the eight presets of mode 2.
bool PresetUsesSetA(DWORD preset, int kind)
{
    static constexpr int kPresetKind[8] = {kOverlayDeveloped,  kOverlayEdited,    -1,
                                           kOverlayCategory,   kOverlayGeotagged, kOverlayMetadata,
                                           kOverlayAutoRotate, kOverlayAudio};
    if (preset > 7)
        return false;
    if (preset == 2)
        return kind == kOverlayDeveloped || kind == kOverlayEdited;
    return kPresetKind[preset] == kind;
}

// The program's tool bars: what each button resource holds, in the menu's order. The upper bar
// switches the view (thumbnails, thumbnails plus, tiles, icons, list, details, filmstrip); the
// lower one adds to the image basket and compares. The customize button of the upper bar is added
// by the controller.
constexpr int kUpperBarButtons[] = {2009, 2015, 2013, 2010, 2011, 2012, 2014};
constexpr int kLowerBarButtons[] = {2144, 2528};

bool LoadProgramToolBar(COrquilToolBar& bar, UINT resourceId)
{
    std::span<const int> buttons;
    switch (resourceId) {
    case 475: buttons = kUpperBarButtons; break;
    case 21810: buttons = kLowerBarButtons; break;
    default: return false;
    }
    for (const int command : buttons)
        bar.AddButton(command);
    bar.PrepareButtons();
    return true;
}

CFileListController::ToolBarLoader& ToolBarLoaderSlot()
{
    static CFileListController::ToolBarLoader loader;
    return loader;
}

bool LoadToolBarResource(COrquilToolBar& bar, UINT resourceId)
{
    const auto& loader = ToolBarLoaderSlot();
    return loader ? loader(bar, resourceId) : LoadProgramToolBar(bar, resourceId);
}

bool SaveBarVisibility(const std::u16string& profile, int id, bool visible)
{
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, CWrapperWnd::BarStateKey(profile, id).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                        nullptr, &key, nullptr) != ERROR_SUCCESS)
        return false;
    const DWORD value = visible ? 1 : 0;
    const LONG result =
        RegSetValueExW(key, u"Visible", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
    RegCloseKey(key);
    return result == ERROR_SUCCESS;
}

bool LoadBarVisibility(const std::u16string& profile, int id, bool& visible)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, CWrapperWnd::BarStateKey(profile, id).c_str(), 0, KEY_READ, &key) !=
        ERROR_SUCCESS)
        return false;
    DWORD value = 0;
    DWORD type = 0;
    DWORD size = sizeof(value);
    const LONG result = RegQueryValueExW(key, u"Visible", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
    RegCloseKey(key);
    if (result != ERROR_SUCCESS || type != REG_DWORD || size != sizeof(value))
        return false;
    visible = value != 0;
    return true;
}

} // namespace

void CFileListController::SetToolBarLoader(ToolBarLoader loader)
{
    ToolBarLoaderSlot() = std::move(loader);
}

const std::array<UINT, kOverlayBitmapCount>& CFileListController::OverlaySetA()
{
    return kOverlaySetAIds;
}
const std::array<UINT, kOverlayBitmapCount>& CFileListController::OverlaySetB()
{
    return kOverlaySetBIds;
}

CFileListController::CFileListController(IBrowser* browser)
    : CFileListControllerBase(browser, FileListOptionsOf(browser))
{
    m_selectionProperties.Reset();
    m_hSysImageList = FileListSmallIconList();
    m_nDropRow = -1;
    m_nDropRowShown = -1;
    m_bOwnDrag = FALSE;
    m_bReorderEnabled = TRUE;
    m_rcOverlaySlots.fill(RECT{});
    m_overlayOrder = kStandardOverlayOrder;
    // The grouped list asks for groups of thumbnails at the options' box.
    SetFixedBox(FALSE);
}

CFileListController::~CFileListController()
{
    // The fetcher calls back into this object; it ends before any of this part goes.
    StopFetcher(8000);
    SetListWnd(nullptr);
    // The wrapper may outlive this controller in its frame: it forgets the windows freed here.
    if (CWrapperWnd* wrapper = m_wrapperGuard.data()) {
        // The bars go with this controller, before the wrapper would save them on its way out.
        wrapper->SaveBarStates();
        wrapper->SetPanes({});
    }
    m_pWrapperWnd = nullptr;
    // The panes made in CreatePanes, unless their parent window freed them already.
    for (const QPointer<QWidget>& pane : m_ownedPanes)
        delete pane.data();
    m_ownedPanes.clear();
    m_pViewPane = nullptr;
    m_pSelectiveBrowsingPane = nullptr;
    m_pTOCPane = nullptr;
    m_pThumbSizeCtrl = nullptr;
    delete m_pFader;
    m_pFader = nullptr;
    FreeOverlayBitmaps();
    if (QWidget* list = m_listGuard.data())
        delete list;
    m_pListCtrl = nullptr;
    m_pGroupList = nullptr;
    // Windows made in CreatePanes and still alive (their parent may have freed them already).
    delete m_wndHScrollBar.data();
    delete m_wndBottomToolBar.data();
    delete m_wndFilterCaptionBar.data();
    delete m_wndToolBar.data();
}

CAdvancedFileListCtrl* CFileListController::GetListCtrl()
{
    return m_listGuard ? m_pListCtrl : nullptr;
}

CTOCListBox* CFileListController::GetTOCListBox()
{
    return m_pTOCPane ? m_pTOCPane->GetTOCList() : nullptr;
}

CViewFilter* CFileListController::GetScope()
{
    if (m_pBrowser)
        if (CViewFilter* scope = m_pBrowser->GetViewFilter())
            return scope;
    return m_pScope;
}

void CFileListController::LoadOverlayBitmaps()
{
    FreeOverlayBitmaps();
    m_overlayBitmapsArmed = true;
}

void CFileListController::FreeOverlayBitmaps()
{
    for (auto* table : {&m_hOverlayBitmaps, &m_hOverlayBitmapsLarge, &m_hOverlayBitmapsAlt, &m_hOverlayBitmapsAltLarge})
        for (HBITMAP& bitmap : *table) {
            if (bitmap)
                DeleteObject(bitmap);
            bitmap = nullptr;
        }
    m_overlayBitmapsRead = {};
    m_overlayBitmapsArmed = false;
}

HBITMAP CFileListController::GetOverlayBitmap(UINT iconId, bool large)
{
    const auto found = std::find(kOverlaySetAIds.begin(), kOverlaySetAIds.end(), iconId);
    if (found == kOverlaySetAIds.end())
        return nullptr;
    const auto index = static_cast<std::size_t>(found - kOverlaySetAIds.begin());
    const int kind = OverlayKindOfIcon(iconId);
    DWORD mode = 0xFFFFFFFFu;
    DWORD preset = 0xFFFFFFFFu;
    if (m_pFrameOptions) {
        mode = ReadOptionGroup(
            m_pFrameOptions->GetThumbnailOptions(), [](CThumbnailOptions& o) { return o.OverlayIconMode; }, mode);
        if (mode == 2)
            preset = ReadOptionGroup(
                m_pFrameOptions->GetThumbnailOptions(), [](CThumbnailOptions& o) { return o.OverlayIconPreset; },
                preset);
    }
    bool setA = true;
    if (mode == 0 || mode == 1)
        setA = false;
    else if (mode == 2)
        setA = PresetUsesSetA(preset, kind);
    const std::size_t table = (setA ? 0 : 2) + (large ? 1 : 0);
    std::array<HBITMAP, kOverlayBitmapCount>* const tables[] = {&m_hOverlayBitmaps, &m_hOverlayBitmapsLarge,
                                                                &m_hOverlayBitmapsAlt, &m_hOverlayBitmapsAltLarge};
    HBITMAP& bitmap = (*tables[table])[index];
    HINSTANCE bundle = orquil::lang::GetResourceHandle();
    if (m_overlayBitmapsArmed && bundle && !m_overlayBitmapsRead[table][index]) {
        m_overlayBitmapsRead[table][index] = true;
        const int size = large ? 32 : 16;
        bitmap = m_iconLoader.LoadIconResource(bundle, (setA ? kOverlaySetAIds : kOverlaySetBIds)[index], size, size,
                                               TRUE);
    }
    return bitmap;
}

bool CFileListController::CreatePanes(CViewFilter* scope)
{
    m_pScope = scope;
    QWidget* frame = m_pBrowser ? orquil::widgets::WidgetFromHandle(m_pBrowser->GetFrameWnd()) : nullptr;
    // Step 1: the wrapper window, which holds and lays out the list and its bars.
    QWidget* host = frame;
    if (frame) {
        m_pWrapperWnd = new CWrapperWnd(m_pBrowser, m_pOptions);
        m_pWrapperWnd->Create(frame, RECT{0, 0, 0, 0});
        m_wrapperGuard = m_pWrapperWnd;
        host = m_pWrapperWnd;
        if (scope && scope->GetFilterCtrl()) {
            scope->GetFilterCtrl()->setParent(m_pWrapperWnd);
            scope->GetFilterCtrl()->show();
        }
    }

    // Step 2: the list window.
    CreateListWindow(host);

    // Step 3: the horizontal scroll bar.
    auto* scrollBar = new QScrollBar(Qt::Horizontal, host);
    scrollBar->setProperty("controlId", QVariant(0xEA00));
    scrollBar->setGeometry(0, 0, 0, 0);
    scrollBar->setVisible(frame != nullptr);
    m_wndHScrollBar = scrollBar;

    // Step 4: the stored view style.
    SetViewStyle(ReadOptionGroup(
        m_pOptions, [](CFileListOptions& o) { return static_cast<int>(o.FLStyle); }, 0));

    // Step 5: the upper tool bar.
    auto* upper = new CFileListToolBar(host);
    upper->setProperty("controlId", QVariant(CFileListToolBar::kControlId));
    m_wndToolBar = upper;
    if (!LoadToolBarResource(*upper, 475))
        return false;
    upper->setFloatable(false);
    upper->setMovable(false);
    upper->setWindowTitle(QString::fromStdU16String(orquil::lang::LoadString(1082)));
    if (!m_pBrowser || !m_pBrowser->IsHostedView()) {
        QAction* customize = upper->AddButton(2016);
        // Its command string makes it a text button (it has no picture); its label is string 1043.
        upper->PrepareButtons();
        if (customize)
            customize->setText(QString::fromStdU16String(orquil::lang::LoadString(1043)));
    }

    // Step 6: the lower tool bar.
    auto* lower = new COrquilToolBar(host);
    lower->setProperty("controlId", QVariant(0xE807));
    m_wndBottomToolBar = lower;
    lower->SetImagesLocked(true);
    if (!LoadToolBarResource(*lower, 21810))
        return false;
    auto removeCommand = [lower](int command) {
        while (QAction* button = lower->FindButton(command))
            lower->removeAction(button);
    };
    if (!IsFeatureEnabled(7))
        removeCommand(2528);
    if (!IsFeatureEnabled(34))
        removeCommand(2144);
    if (m_pBrowser && m_pBrowser->IsHostedView())
        lower->clear();
    lower->setFloatable(false);
    lower->setMovable(false);
    // The bars' buttons are the frame's commands, reached through a target of their own so that
    // the frame's idle step leaves them alone (UpdateBarButtons).
    if (auto* frameTarget = dynamic_cast<CCmdTarget*>(m_pBrowser)) {
        m_pBarCommands = std::make_unique<CCmdTarget>();
        m_pBarCommands->SetNextCmdTarget(frameTarget);
        orquil::widgets::AttachCommandTarget(upper, m_pBarCommands.get());
        orquil::widgets::AttachCommandTarget(lower, m_pBarCommands.get());
        UpdateBarButtons();
    }

    // Step 7: the filmstrip preview pane, hidden until filmstrip mode.
    if (m_pWrapperWnd) {
        m_pViewPane = new CViewPane2(m_pBrowser);
        m_pViewPane->Create(m_pWrapperWnd);
        m_ownedPanes.emplace_back(m_pViewPane);
    }

    // Step 8: the selective-browsing pane, a child of the frame placed by the wrapper (shown
    // only while the scope browses selectively).
    if (m_pWrapperWnd && frame) {
        m_pSelectiveBrowsingPane = new CSelectiveBrowsingPane(m_pBrowser, m_pWrapperWnd);
        m_pSelectiveBrowsingPane->Create(frame);
        m_ownedPanes.emplace_back(m_pSelectiveBrowsingPane);
    }

    // Step 9: the group contents pane, a child of the frame placed by the wrapper.
    if (m_pWrapperWnd && frame) {
        m_pTOCPane = new CAFLTOCPane(m_pBrowser, m_pWrapperWnd, m_pListCtrl ? m_pListCtrl->GetSafeHwnd() : nullptr);
        m_pTOCPane->setObjectName(QStringLiteral("AFLTOCPane"));
        m_pTOCPane->hide();
        m_pTOCPane->Create({}, RECT{0, 0, 0, 0}, frame, CAFLTOCPane::kControlId);
        m_ownedPanes.emplace_back(m_pTOCPane);
    }

    // Step 10: the thumbnail size control on the lower bar's colour.
    if (m_pWrapperWnd) {
        m_pThumbSizeCtrl = new CThumbSizeCtrl(m_pBrowser, lower->GetBarSchemeColor());
        m_pThumbSizeCtrl->Create(m_pWrapperWnd, QRect(), "ThumbSizeCtrl");
        m_pThumbSizeCtrl->SetRelayout([this] { RelayoutKeepFocus(); });
        m_ownedPanes.emplace_back(m_pThumbSizeCtrl);
    }

    // Step 11: the filter caption bar, hidden.
    auto* caption = new CFilterCaptionBar(host);
    caption->Create(host);
    m_wndFilterCaptionBar = caption;

    // Step 12: the wrapper takes its parts and lays them out.
    if (m_pWrapperWnd) {
        CWrapperWnd::Panes panes;
        panes.filterBar = scope ? scope->GetFilterCtrl() : nullptr;
        panes.upperToolBar = upper;
        panes.previewPane = m_pViewPane;
        panes.selectiveBrowsingPane = m_pSelectiveBrowsingPane;
        panes.thumbSizeCtrl = m_pThumbSizeCtrl;
        panes.list = GetListCtrl();
        panes.tocPane = m_pTOCPane;
        panes.filterCaptionBar = caption;
        panes.bottomToolBar = lower;
        panes.hScrollBar = scrollBar;
        m_pWrapperWnd->SetPanes(panes);
        m_pWrapperWnd->LayoutChildren(FALSE);
    }

    // Steps 13 and 14.
    LoadOverlayBitmaps();
    m_overlayOrder = kStandardOverlayOrder;
    return true;
}

int CFileListController::ProcessTypeAhead()
{
    FindTypedText();
    return 0;
}

int CFileListController::FindTypedText()
{
    CAdvancedFileListCtrl* list = GetListCtrl();
    if (!list)
        return -1;
    const int before = list->GetFocusRow();
    list->ProcessTypeAhead();
    const int after = list->GetFocusRow();
    return after != before ? after : -1;
}

void CFileListController::SetViewStyle(int style)
{
    {
        auto guard = m_pOptions.GetGuard();
        if (CFileListOptions* group = guard.Lock())
            group->FLStyle = static_cast<DWORD>(style);
    }
    ListApplyViewMode();
    LayoutHotSpots();
    if (style == 1 || style == 5)
        ListUpdateHeaderItems();
    ScrollFocusIntoView();
    UpdateBarButtons();
}

void CFileListController::UpdateBarButtons()
{
    // Only the view buttons: the lower bar's handlers build the frame's tool services on first
    // use, which must not happen as a side effect of showing a bar. Its buttons are checked when
    // chosen instead (ExecuteCommand asks the handler first).
    if (m_pBarCommands)
        orquil::widgets::UpdateCommandActions(m_wndToolBar.data(), m_pBarCommands.get());
}

// A bar's state is its button layout (the wrapper's form) and whether it is shown.
bool CFileListController::SaveToolBarState(const std::u16string& profile)
{
    bool ok = true;
    if (CFileListToolBar* upper = m_wndToolBar.data()) {
        ok = CWrapperWnd::SaveBarLayout(upper, CFileListToolBar::kControlId, profile) && ok;
        ok = SaveBarVisibility(profile, CFileListToolBar::kControlId, upper->isVisibleTo(upper->parentWidget())) && ok;
    }
    if (COrquilToolBar* lower = m_wndBottomToolBar.data()) {
        ok = CWrapperWnd::SaveBarLayout(lower, CWrapperWnd::kBottomBarId, profile) && ok;
        ok = SaveBarVisibility(profile, CWrapperWnd::kBottomBarId, lower->isVisibleTo(lower->parentWidget())) && ok;
    }
    return ok;
}

bool CFileListController::LoadToolBarState(const std::u16string& profile)
{
    bool ok = true;
    bool upperShown = false;
    bool lowerShown = false;
    bool upperKnown = false;
    bool lowerKnown = false;
    // A bar without a stored or with a damaged state keeps what it has.
    if (CFileListToolBar* upper = m_wndToolBar.data()) {
        ok = CWrapperWnd::LoadBarLayout(upper, CFileListToolBar::kControlId, profile) && ok;
        upperKnown = LoadBarVisibility(profile, CFileListToolBar::kControlId, upperShown);
        ok = upperKnown && ok;
    }
    if (COrquilToolBar* lower = m_wndBottomToolBar.data()) {
        ok = CWrapperWnd::LoadBarLayout(lower, CWrapperWnd::kBottomBarId, profile) && ok;
        lowerKnown = LoadBarVisibility(profile, CWrapperWnd::kBottomBarId, lowerShown);
        ok = lowerKnown && ok;
    }
    // The wrapper shows the bars by its options at every layout, so a loaded state goes through it.
    if (m_pWrapperWnd) {
        if (upperKnown)
            m_pWrapperWnd->ShowUpperToolBar(upperShown ? TRUE : FALSE);
        if (lowerKnown)
            m_pWrapperWnd->ShowBottomToolBar(lowerShown ? TRUE : FALSE);
        // New buttons may change a bar's height.
        m_pWrapperWnd->LayoutChildren(FALSE);
    } else {
        if (upperKnown)
            m_wndToolBar->setVisible(upperShown);
        if (lowerKnown)
            m_wndBottomToolBar->setVisible(lowerShown);
    }
    return ok;
}

// The two toggles and the layout go through the wrapper window, which lays out the panes; a
// frame without one has nothing to toggle.
void CFileListController::ToggleToolBar()
{
    if (CFileListToolBar* upper = m_wndToolBar.data(); upper && m_pWrapperWnd)
        m_pWrapperWnd->ShowUpperToolBar(upper->isHidden() ? TRUE : FALSE);
}

void CFileListController::ToggleBottomToolBar()
{
    if (COrquilToolBar* lower = m_wndBottomToolBar.data(); lower && m_pWrapperWnd)
        m_pWrapperWnd->ShowBottomToolBar(lower->isHidden() ? TRUE : FALSE);
}

void CFileListController::RecalcLayout()
{
    if (!m_pWrapperWnd)
        return;
    const RECT client = m_pWrapperWnd->GetClientRect();
    // The wrapper lays every pane out again on a size message.
    SendMessageW(m_pWrapperWnd->GetSafeHwnd(), WM_SIZE, 0,
                 MAKELPARAM(static_cast<WORD>(client.right), static_cast<WORD>(client.bottom)));
    m_pWrapperWnd->update();
}

// Both shut only a sliding pane that is open or opening; a docked pane keeps its place.
void CFileListController::CollapseTOCPane()
{
    if (m_pTOCPane)
        m_pTOCPane->Collapse();
}

void CFileListController::CollapseSelectiveBrowsingPane()
{
    CViewFilter* scope = m_pBrowser ? m_pBrowser->GetViewFilter() : nullptr;
    if (m_pSelectiveBrowsingPane && scope && (scope->GetKind() & kScopeSelectiveBrowsing) != 0)
        m_pSelectiveBrowsingPane->Collapse();
}

void CFileListController::UpdateSelectionProperties()
{
    CDirRefTable selected;
    GetSelectedEntries(selected);
    const CViewFilter* scope = GetScope();
    m_selectionProperties.Compute(selected, scope ? scope->GetKind() : 0);
}

void CFileListController::SaveSelection(SelectionSnapshot* snapshot)
{
    SelectionSnapshot& into = snapshot ? *snapshot : m_savedSelection;
    into.Clear();
    CGroupingListCtrl* list = GetGroupingList();
    if (!list)
        return;
    std::lock_guard lock(m_csItems);
    const int focus = list->GetFocusRow();
    if (focus >= 0) {
        const DirEntryRefCountPtr entry = EntryOfRow(focus);
        if (!entry.IsNull()) {
            into.focus = entry->GetUniqueID();
            into.valid = true;
        }
    }
    for (int row = list->GetNextSelectedItem(-1); row >= 0; row = list->GetNextSelectedItem(row)) {
        const DirEntryRefCountPtr entry = EntryOfRow(row);
        if (entry.IsNull())
            continue;
        into.ids[entry->GetUniqueID()] = entry->GetUniqueID();
        into.valid = true;
        if (into.focus == -1)
            into.focus = entry->GetUniqueID();
    }
}

int CFileListController::RelayoutKeepFocus()
{
    CGroupingListCtrl* list = GetGroupingList();
    if (!list)
        return 0;
    const int focus = list->GetFocusRow();
    RECT client{};
    auto relayout = [&] { return list->Relayout(list->width(), list->ClientHeight(), TRUE); };
    int result = relayout();
    LayoutHotSpots();
    RecalcLayout();
    result = relayout();
    (void)client;
    if (focus >= 0)
        return list->EnsureVisible(focus, FALSE);
    return result;
}

void CFileListController::ShowColumnOrder(bool show)
{
    if (!show) {
        ListUpdateHeaderItems();
        return;
    }
    ListRebuildColumns();
    // The header applies the base's order when it is rebuilt; nothing else keeps it.
    (void)GetColumnOrder();
}

void CFileListController::ScrollFocusIntoView()
{
    CGroupingListCtrl* list = GetGroupingList();
    if (list && list->GetFocusRow() >= 0 && list->GetFocusRow() < list->GetRowCount())
        list->EnsureVisible(list->GetFocusRow(), FALSE);
}

bool CFileListController::IsListVisible()
{
    CGroupingListCtrl* list = GetGroupingList();
    return list && list->isVisible();
}

void CFileListController::PostToListWnd(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (HWND list = GetListWnd())
        PostMessageW(list, message, wParam, lParam);
}
