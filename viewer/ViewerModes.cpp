// The viewer frame's menu bar with the mode bar at its right end, the mode bar's requests (Manage,
// View, Develop, Edit, Online), the properties pane, and the docking layouts the frame keeps for View
// mode ("Viewer") and for its sessions ("EditMode").

#include "viewer/Viewer.h"
#include "viewer/ViewerOptionsAccess.h"

#include "browser/UpdateTypes.h"
#include "core/CFeatureTable.h"
#include "core/ProgramKey.h"
#include "manage/CBrowser.h"
#include "manage/IBrowserFrameHost.h"
#include "core/ui/WindowState.h"
#include "edit/CEditMgr.h"
#include "edit/CViewTabManager.h"
#include "platform/registry/Registry.h"
#include "platform/widgets/CActionCmdUI.h"
#include "ui/bars/CModeBar.h"
#include "ui/bars/COrquilMenuBar.h"
#include "ui/bars/COrquilToolBar.h"
#include "ui/bars/MenuPruning.h"
#include "ui/bars/MenuResource.h"
#include "ui/frame/COrquilDockingControlBar.h"
#include "viewer/commands/ViewerCommandIds.h"
#include "viewer/filmstrip/CViewerThumbnailListWrapper.h"
#include "panes/CHistogramBar.h"
#include "panes/CMagnifyBar.h"
#include "panes/CSurveyBar.h"
#include "imageview/FolderSyncWatcher.h"
#include "imageview/ImageView.h"
#include "viewer/periphery/ViewerPeriphery.h"
#include "properties/CPropertyBar2.h"
#include "platform/lang/LanguageBundle.h"
#include "properties/CPropertyTabCtrl.h"
#include "properties/CPropsMainDlg.h"

#include <QAction>
#include <QDrag>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <optional>
#include <utility>

namespace {

// Versions of the saved layouts: a blob of another version is refused whole by the restore.
constexpr int kViewLayoutVersion = 0x56494557;
constexpr int kSessionLayoutVersion = 0x45444954;
const char16_t kDockingValue[] = u"DockingState";
const char kRoutedProperty[] = "viewerMenuRouted";
const char kPresetMenuProperty[] = "viewerDevelopPresets";
constexpr DWORD kDevelopPresetPlaceholder = 21078;
constexpr int kDevelopFeature = 3;
constexpr int kKeywordsFieldTag = 488;

// Menu commands whose dialogs and services are not part of this program: shown, never enabled.
constexpr WORD kUnavailableCommands[] = {22628, 22629, 22153, 2396, 2286, 2308, 21077, 22156, 2240, 22147, 2231};

std::u16string SectionPath(const char16_t* section)
{
    return CBrowser::LiveWorkspaceBase() + u"\\" + section;
}

std::optional<QByteArray> ReadLayout(const char16_t* section)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, SectionPath(section).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return std::nullopt;
    std::optional<QByteArray> value;
    DWORD type = 0;
    DWORD size = 0;
    // A layout is a few kilobytes; anything far larger is not one of ours.
    constexpr DWORD kLargestLayout = 1u << 20;
    if (RegQueryValueExW(key, kDockingValue, nullptr, &type, nullptr, &size) == ERROR_SUCCESS && type == REG_BINARY &&
        size > 0 && size <= kLargestLayout) {
        QByteArray bytes(static_cast<qsizetype>(size), '\0');
        if (RegQueryValueExW(key, kDockingValue, nullptr, &type, reinterpret_cast<BYTE*>(bytes.data()), &size) ==
            ERROR_SUCCESS) {
            bytes.resize(static_cast<qsizetype>(size));
            value = std::move(bytes);
        }
    }
    RegCloseKey(key);
    return value;
}

void WriteLayout(const char16_t* section, const QByteArray& bytes)
{
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, SectionPath(section).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                        nullptr) != ERROR_SUCCESS)
        return;
    RegSetValueExW(key, kDockingValue, 0, REG_BINARY, reinterpret_cast<const BYTE*>(bytes.constData()),
                   static_cast<DWORD>(bytes.size()));
    RegCloseKey(key);
}

Viewer::FileDragStarter& FileDragSlot()
{
    static Viewer::FileDragStarter starter;
    return starter;
}

/// The menus of the sessions, for a bundle that does not carry them.
constexpr const char kEditModeMenu[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<menu>
  <popup text="&amp;File">
    <item id="10420" text="&amp;Save&#9;Ctrl+S"/>
    <item id="2280" text="Save &amp;As...&#9;Ctrl+Shift+S"/>
    <separator/>
    <item id="10556" text="&amp;Develop"/>
    <item id="2195" text="&amp;Done Editing"/>
    <item id="21947" text="&amp;Back to Previous Mode"/>
    <separator/>
    <item id="2232" text="E&amp;xit"/>
  </popup>
  <popup text="&amp;Edit">
    <item id="2311" text="&amp;Undo&#9;Ctrl+Z"/>
    <item id="2312" text="&amp;Redo&#9;Ctrl+Y"/>
    <item id="21948" text="Undo &amp;All"/>
    <separator/>
    <item id="21954" text="Copy &amp;Image"/>
  </popup>
  <popup text="&amp;View">
    <item id="1992" text="&amp;Next Picture&#9;Page Down"/>
    <item id="1993" text="Pre&amp;vious Picture&#9;Page Up"/>
    <separator/>
    <item id="2088" text="&amp;Histogram"/>
  </popup>
</menu>
)";
constexpr const char kDevelopModeMenu[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<menu>
  <popup text="&amp;File">
    <item id="10420" text="&amp;Save&#9;Ctrl+S"/>
    <item id="2280" text="Save &amp;As...&#9;Ctrl+Shift+S"/>
    <separator/>
    <item id="2356" text="&amp;Edit"/>
    <item id="2195" text="&amp;Done Developing"/>
    <item id="21947" text="&amp;Back to Previous Mode"/>
    <separator/>
    <item id="2232" text="E&amp;xit"/>
  </popup>
  <popup text="&amp;Edit">
    <item id="21953" text="&amp;Copy Develop Settings"/>
    <item id="21981" text="&amp;Paste Develop Settings"/>
    <separator/>
    <item id="21954" text="Copy &amp;Image"/>
  </popup>
  <popup text="&amp;View">
    <item id="1992" text="&amp;Next Picture&#9;Page Down"/>
    <item id="1993" text="Pre&amp;vious Picture&#9;Page Up"/>
    <separator/>
    <item id="21972" text="&amp;Expand All Groups"/>
    <item id="21973" text="&amp;Collapse All Groups"/>
    <item id="21974" text="&amp;Auto-Collapse Groups"/>
  </popup>
</menu>
)";

} // namespace

// ---- The right drag of the file ----

void Viewer::SetFileDragStarter(FileDragStarter starter)
{
    FileDragSlot() = std::move(starter);
}

bool Viewer::OnViewRightButton(QWidget* view, QMouseEvent* mouse, QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
        if (mouse->button() != Qt::RightButton)
            return false;
        m_ptRightPress = mouse->globalPosition().toPoint();
        m_bRightDragged = false;
        return false;
    case QEvent::MouseMove: {
        if (!(mouse->buttons() & Qt::RightButton) || m_bRightDragged || m_ptRightPress.x() < 0)
            return false;
        const QPoint moved = mouse->globalPosition().toPoint() - m_ptRightPress;
        if (std::max(std::abs(moved.x()), std::abs(moved.y())) < kFileDragDistance)
            return false;
        const DirEntryRefCountPtr entry = GetCurrentEntry();
        if (entry.IsNull() || m_inEditMode || !IsFile(entry))
            return false;
        // The zoom and selection tools keep the right button for themselves.
        if (const auto* tools = dynamic_cast<const ImageView*>(view); tools && !tools->IsPanTool())
            return false;
        m_bRightDragged = true;
        auto data = std::make_unique<QMimeData>();
        data->setUrls({QUrl::fromLocalFile(QString::fromStdU16String(entry->GetPath()))});
        if (FileDragStarter& starter = FileDragSlot()) {
            starter(view, std::move(data));
        } else {
            auto* drag = new QDrag(view);
            drag->setMimeData(data.release());
            drag->exec(Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, Qt::CopyAction);
        }
        return true;
    }
    case QEvent::MouseButtonRelease:
        if (mouse->button() != Qt::RightButton)
            return false;
        m_ptRightPress = QPoint(-1, -1);
        // After a drag the release is the drag's, not a request for the menu.
        if (m_bRightDragged) {
            m_bRightDragged = false;
            return true;
        }
        if (auto* tools = dynamic_cast<ImageView*>(view)) {
            // The zoom tool's right click steps out; with the left button held it is full screen.
            if (tools->IsZoomTool()) {
                OnFrameCommand(VIEWER_ZOOM_OUT);
                return true;
            }
            if (mouse->buttons() & Qt::LeftButton) {
                tools->ClearSelection();
                OnViewFullScreen();
                return true;
            }
        }
        return false;
    default: return false;
    }
}

// ---- The menu bar ----

void Viewer::CreateMenuBar()
{
    m_wndMenuBar = new COrquilMenuAndModeBar(this);
    m_wndMenuBar->setObjectName(QStringLiteral("MenuBar"));
    m_wndMenuBar->Create(this, nullptr, nullptr, kViewerMenuMode);
    // A bundle without the menu leaves the bar with its mode bar alone rather than failing the frame.
    m_wndMenuBar->LoadDefaultMenu(kViewerMenu);
    setMenuBar(m_wndMenuBar);
    for (QAction* action : m_wndMenuBar->actions())
        if (QMenu* menu = action->menu())
            RouteMenu(menu);
    SyncModeBar();
}

void Viewer::RouteMenu(QMenu* menu)
{
    if (!menu || menu->property(kRoutedProperty).toBool())
        return;
    menu->setProperty(kRoutedProperty, true);
    connect(menu, &QMenu::aboutToShow, this, [this, menu] { UpdateMenuItems(menu); });
    for (QAction* action : menu->actions()) {
        if (action->isSeparator())
            continue;
        if (QMenu* sub = action->menu()) {
            RouteMenu(sub);
            continue;
        }
        const UINT id = orquil::widgets::GetActionCommandId(action);
        if (id == 0 || id > 0xFFFF)
            continue;
        const WORD command = static_cast<WORD>(id);
        connect(action, &QAction::triggered, this, [this, command] {
            bool enabled = true;
            bool checked = false;
            // A key or a stale menu may still fire an item that has gone dead since.
            GetMenuCommandState(command, enabled, checked);
            if (enabled)
                OnFrameCommand(command);
        });
    }
}

BOOL Viewer::OnShowPopupMenu(QMenu* popup)
{
    if (COrquilToolBar::IsCustomizing())
        return FALSE;
    return popup && m_periphery ? m_periphery->PreparePopupMenu(*popup) : TRUE;
}

void Viewer::UpdateMenuItems(QMenu* menu)
{
    if (!menu)
        return;
    if (!OnShowPopupMenu(menu)) {
        // Shut again as soon as it opens.
        QMetaObject::invokeMethod(menu, &QMenu::close, Qt::QueuedConnection);
        return;
    }
    SyncDevelopMode();
    // The develop presets' sub-menu is made again from the stored presets each time it opens.
    const auto holdsPresetPlaceholder = [menu] {
        for (QAction* action : menu->actions())
            if (orquil::widgets::GetActionCommandId(action) == kDevelopPresetPlaceholder)
                return true;
        return false;
    };
    if (menu->property(kPresetMenuProperty).toBool() || holdsPresetPlaceholder()) {
        menu->setProperty(kPresetMenuProperty, true);
        menu->clear();
        if (m_periphery && IsFeatureEnabled(kDevelopFeature)) {
            m_periphery->ReloadDevelopPresets();
            m_periphery->FillDevelopPresetMenu(*menu);
        }
        return;
    }
    for (QAction* action : menu->actions()) {
        if (action->isSeparator() || action->menu())
            continue;
        const UINT id = orquil::widgets::GetActionCommandId(action);
        if (id == 0 || id > 0xFFFF)
            continue;
        bool enabled = true;
        bool checked = false;
        GetMenuCommandState(static_cast<WORD>(id), enabled, checked);
        action->setEnabled(enabled);
        action->setCheckable(checked);
        action->setChecked(checked);
        if (id == VIEWER_FILE_SAVE) {
            // A greyed Save says what the user has to do first.
            const UINT reason = SaveGreyedReason();
            action->setToolTip(reason ? QString::fromStdU16String(orquil::lang::LoadString(reason)) : QString());
            menu->setToolTipsVisible(reason != 0);
        }
    }
}

void Viewer::GetMenuCommandState(WORD command, bool& enabled, bool& checked)
{
    enabled = true;
    checked = false;
    if (command == 2396 && IsScreenCaptureOffered())
        return;
    if (std::find(std::begin(kUnavailableCommands), std::end(kUnavailableCommands), command) !=
        std::end(kUnavailableCommands)) {
        enabled = false;
        return;
    }
    // Each group answers only for its own commands, and may leave its flags touched when it does not.
    auto ask = [&](auto&& query) {
        bool groupEnabled = true;
        bool groupChecked = false;
        if (!query(groupEnabled, groupChecked))
            return false;
        enabled = groupEnabled;
        checked = groupChecked;
        return true;
    };
    if (ask([&](bool& e, bool& c) { return GetViewerCommandState(command, e, c); }) ||
        ask([&](bool& e, bool& c) { return GetViewToolsCommandState(command, e, c); }) ||
        ask([&](bool& e, bool& c) { return m_periphery && m_periphery->GetCommandState(command, e, c); }))
        return;
    auto paneShown = [](const QWidget* pane) { return pane && pane->isVisible(); };
    const bool picture = GetShownDIB().IsValid();
    switch (command) {
    case VIEWER_FILE_SAVE:
    case VIEWER_FILE_SAVEAS:
    case VIEWER_EDIT_UNDO:
    case VIEWER_EDIT_REDO:
    case VIEWER_EDIT_UNDOALL: enabled = IsEditCommandEnabled(command); return;
    // In Develop it goes on in Edit with the same session.
    case VIEWER_EDITMODE: enabled = (!m_inEditMode || m_inDevelopMode) && !m_bSaving && picture; return;
    // An open tool holds work of its own to finish or cancel first.
    case VIEWER_EXITEDITMODE: enabled = m_inEditMode != 0 && !IsEditToolPageOpen() && !IsPlugInViewShowing(); return;
    case VIEWER_PREVIOUS_MODE: enabled = true; return;
    case VIEWER_DEVELOPMODE:
        enabled = !m_inDevelopMode && !m_bSaving && picture && !(m_pCurImage && m_pCurImage->GetPageCount() > 1);
        return;
    // An open Edit tool keeps the strip as it is; the palette lives in the strip while it shows.
    case VIEWER_VIEW_FILMSTRIP:
        enabled = m_wndFilmstrip && !IsEditToolPageOpen();
        checked = paneShown(m_wndFilmstrip);
        return;
    case VIEWER_VIEW_INFOPALETTE:
        enabled = !m_wndFilmstrip || (!IsEditToolPageOpen() && m_wndFilmstrip->isVisible());
        checked = IsInfoPaletteShown();
        return;
    case VIEWER_VIEW_PAGEVIEW:
        enabled = m_pCurImage && m_pCurImage->GetPageCount() > 1 && !m_bSlideShow && !m_bPlugInViewShown;
        checked = paneShown(m_wndPageView);
        return;
    case VIEWER_IMAGEFLIPPER:
        // A show needs two pictures, or the pages of one; a running show is always there to stop.
        enabled = m_bSlideShow || m_entries.GetCount() >= 2 || (m_pCurImage && m_pCurImage->GetPageCount() > 1);
        checked = m_bSlideShow;
        return;
    case VIEWER_ZOOM_TO: enabled = !IsPlugInViewShowing() && m_pCurImage && m_pCurImage->GetFormatCode() != 0; return;
    default: return;
    }
}

// ---- The mode bar ----

int Viewer::GetFrameMode() const
{
    if (!m_inEditMode)
        return CModeBar::View;
    return m_inDevelopMode ? CModeBar::Develop : CModeBar::Edit;
}

void Viewer::SyncModeBar()
{
    const int mode = GetFrameMode();
    if (mode != m_nShownMode) {
        m_nPreviousMode = m_nShownMode;
        m_nShownMode = mode;
    }
    if (m_viewTabs)
        m_viewTabs->SetDevelopMode(m_inDevelopMode != 0);
    if (!m_wndMenuBar)
        return;
    m_wndMenuBar->SelectMode(mode);
    LoadModeMenu();
}

void Viewer::LoadModeMenu()
{
    const int mode = GetFrameMode();
    const UINT id = mode == CModeBar::Develop ? kDevelopModeMenuId : mode == CModeBar::Edit ? kEditModeMenuId : kViewerMenu;
    if (!m_wndMenuBar || id == m_nShownMenu)
        return;
    std::unique_ptr<QMenu> menu = orquil::ui::LoadMenuResource(id);
    if (!menu && id != kViewerMenu)
        menu = orquil::ui::ParseMenuResource(QByteArray(id == kDevelopModeMenuId ? kDevelopModeMenu : kEditModeMenu));
    // Without the bundle's View menu the bar is left with its mode bar, as the frame began.
    if (!menu)
        menu = std::make_unique<QMenu>();
    m_nShownMenu = id;
    m_wndMenuBar->LoadMenu(*menu);
    for (QAction* action : m_wndMenuBar->actions())
        if (QMenu* sub = action->menu())
            RouteMenu(sub);
}

bool Viewer::OnPreviousModeCommand()
{
    // A tool applying its work is never interrupted.
    if (IsSessionBusy())
        return true;
    switch (m_nPreviousMode) {
    case CModeBar::Manage: OnModeManage(); break;
    case CModeBar::View: OnModeView(); break;
    case CModeBar::Develop: OnFrameCommand(VIEWER_DEVELOPMODE); break;
    case CModeBar::Edit: OnModeEdit(); break;
    case CModeBar::Online: OnModeOnline(); break;
    default: break;
    }
    return true;
}

bool Viewer::IsSessionBusy() const
{
    // A render of the open tool pumps messages: ending the session under it would pull its picture away.
    return m_inEditMode && m_editMgr && m_editMgr->IsRendering();
}

bool Viewer::ToolLetsSessionEnd(int request)
{
    // Develop's page has its own question about its changes.
    return !m_inEditMode || m_inDevelopMode || !m_editMgr || m_editMgr->RequestToolClose(request);
}

bool Viewer::EndSessionFor(int returnMode)
{
    if (!m_inEditMode)
        return true;
    if (!AskPendingDevelopChanges(true))
        return false;
    m_nReturnMode = returnMode;
    LeaveEditSession();
    if (m_inEditMode)
        return false;
    return true;
}

void Viewer::LeaveSessionToReturnMode()
{
    LeaveEditSession();
    if (m_inEditMode)
        return;
    const int returnMode = std::exchange(m_nReturnMode, 1);
    if (returnMode == 0)
        SwitchToManageMode();
    else if (returnMode == 4)
        SwitchToOnlineMode();
}

LRESULT Viewer::OnModeManage()
{
    update();
    if (m_inEditMode) {
        if (IsSessionBusy()) {
            m_editMgr->PostAction(10);
            return 0;
        }
        if (!ToolLetsSessionEnd(10) || !EndSessionFor(0))
            return 0;
    }
    m_nReturnMode = 1;
    SwitchToManageMode();
    return 0;
}

LRESULT Viewer::OnModeView()
{
    if (!m_inEditMode)
        return 0;
    if (IsSessionBusy()) {
        m_editMgr->PostAction(11);
        return 0;
    }
    if (ToolLetsSessionEnd(11))
        EndSessionFor(1);
    return 0;
}

LRESULT Viewer::OnModeOnline()
{
    if (m_inEditMode) {
        if (IsSessionBusy()) {
            m_editMgr->PostAction(12);
            return 0;
        }
        if (!ToolLetsSessionEnd(12) || !EndSessionFor(4))
            return 0;
    }
    m_nReturnMode = 1;
    return SwitchToOnlineMode() ? 1 : 0;
}

LRESULT Viewer::OnModeEdit()
{
    // One window at a time edits or develops: another viewer's session refuses this one (the
    // application says so).
    if (IBrowserFrameHost* host = IBrowserFrameHost::Get(); host && !host->MayStartEditSession(GetSafeHwnd()))
        return 1;
    if (m_inDevelopMode) {
        // From Develop the session goes on in Edit, with what the develop page shows.
        if (IsSessionBusy())
            return 0;
        SwitchDevelopToEdit();
        return 1;
    }
    if (m_inEditMode)
        return 1;
    m_nReturnMode = 1;
    StartEditMode();
    SyncModeBar();
    return 1;
}

LRESULT Viewer::OnModeDevelop()
{
    if (IsSessionBusy()) {
        m_editMgr->PostAction(13);
        return 0;
    }
    OnFrameCommand(VIEWER_DEVELOPMODE);
    SyncModeBar();
    return 1;
}

bool Viewer::SwitchToOnlineMode()
{
    if (!m_shell || !ConfirmLeaveImage(0))
        return false;
    StopReadAhead();
    const bool wasFullScreen = m_fullScreen;
    if (m_fullScreen)
        SetFullScreen(false, false);
    SaveBarState();
    if (isVisible())
        SaveWindowPlacement(kProgramRegistryKey, u"ModeWndPos", this);
    if (m_periphery)
        m_periphery->PlayAudioAnnotation(0);
    if (!m_shell->ShowOnline(this))
        return false;
    if (m_folderSync)
        m_folderSync->Stop();
    // Left from full screen, the viewer opens in full screen again.
    if (wasFullScreen)
        WithViewerOptions([](CViewerOptions& viewer) { viewer.ViewerFullScreenMode = 1; });
    hide();
    ClearList();
    return true;
}

// ---- Sessions asked for with the pictures ----

void Viewer::EnterRequestedSession(bool develop)
{
    if (m_inEditMode)
        return;
    const DirEntryRefCountPtr entry = GetCurrentEntry();
    if (entry.IsNull() || !m_pCurImage)
        return;
    if (!GetShownDIB().IsValid()) {
        // The picture is still decoding: the session starts once there are pixels to hand it, as
        // long as the same picture is shown.
        if (!m_pCurImage->IsDecoding())
            return;
        QPointer<Viewer> self(this);
        QTimer::singleShot(kSessionRetryMs, this, [self, entry, develop] {
            if (self && self->GetCurrentEntry() == entry)
                self->EnterRequestedSession(develop);
        });
        return;
    }
    if (develop)
        StartDevelopMode();
    else
        StartEditMode();
}

// ---- The properties pane ----

void Viewer::CreatePropertiesPane()
{
    if (m_pPropertyBar)
        return;
    // Made with the frame, hidden, so that the View layout brought back places it; it fills its
    // tabs when first shown. It takes the viewer's selection, which is its current entry.
    m_pPropertyBar = new CPropertyBar2(nullptr, this);
    m_pPropertyBar->setObjectName(QStringLiteral("Properties"));
    m_pPropertyBar->setProperty("controlId", static_cast<int>(VIEWER_VIEW_PROPERTIES));
    m_pPropertyBar->hide();
    m_pPropertyBar->Create(this, Qt::RightDockWidgetArea);
    m_pPropertyBar->setMinimumWidth(200);
    m_pPropertyBar->hide();
    GetNotificationHub().AddObserver(m_pPropertyBar);
    // The pane comes back as the user last left it in View mode.
    bool shown = false;
    WithViewerOptions([&](CViewerOptions& viewer) { shown = viewer.ViewerShowProperties != 0; });
    if (shown)
        m_pPropertyBar->show();
}

void Viewer::OnViewProperties()
{
    CreatePropertiesPane();
    const bool show = !m_pPropertyBar->isVisible();
    m_pPropertyBar->setVisible(show);
    // A session's use of the pane is its own; View mode keeps what the user chose there.
    if (!m_inEditMode)
        WithViewerOptions([&](CViewerOptions& viewer) {
            viewer.ViewerShowProperties = show ? 1 : 0;
            viewer.Save();
        });
    if (!show)
        return;
    m_pPropertyBar->raise();
    UpdateType update(UpdateCode::SelectionChanged);
    m_pPropertyBar->Update(&GetNotificationHub(), &update);
}

void Viewer::OnPropertiesPaneCommand(WORD command)
{
    // A session hides the View panes until it ends; it has no properties pane of its own.
    if (IsSessionActive())
        return;
    CreatePropertiesPane();
    if (command == PROPERTYTAB_RIGHT || command == PROPERTYTAB_LEFT) {
        // Only a pane with its tabs built has tabs to step through.
        CPropertyTabCtrl* tabs = m_pPropertyBar->HasContents() ? m_pPropertyBar->GetTabCtrl() : nullptr;
        if (!tabs)
            return;
        if (command == PROPERTYTAB_RIGHT)
            tabs->SelectNextTab();
        else
            tabs->SelectPreviousTab();
        return;
    }
    if (!m_pPropertyBar->isVisible())
        OnViewProperties();
    if (command == VIEWER_ORGANIZE_KEYWORDS) {
        m_pPropertyBar->FocusOrganizeKeywords();
        return;
    }
    m_pPropertyBar->CreateContents();
    CPropsMainDlg* main = m_pPropertyBar->GetMainTab();
    CPropertyTabCtrl* tabs = m_pPropertyBar->GetTabCtrl();
    if (!main || !tabs)
        return;
    tabs->SelectTabById(CPropertyBar2::kTabMain);
    // The keywords field; a tab still loading its values focuses it once they arrive.
    main->FocusField(kKeywordsFieldTag);
}

// ---- Docking layouts ----

void Viewer::SaveBarState()
{
    // Only the View layout goes under "Viewer"; a session keeps its own.
    if (m_inEditMode)
        return;
    StorePaneVisibility();
    WriteLayout(u"Viewer", saveState(kViewLayoutVersion));
}

void Viewer::StorePaneVisibility()
{
    // A pane closed by its own button tells no option; the next frame shows the panes as they are
    // now. Asked of the pane itself: the frame may already be hidden.
    auto shown = [](const QWidget* pane) { return pane->isHidden() ? DWORD{0} : DWORD{1}; };
    WithViewerOptions([&](CViewerOptions& viewer) {
        if (m_wndHistogramBar)
            viewer.ViewerShowHistogram = shown(m_wndHistogramBar);
        if (m_wndSurveyBar)
            viewer.ViewerShowSurvey = shown(m_wndSurveyBar);
        if (m_wndMagnifyBar)
            viewer.ViewerShowMagnify = shown(m_wndMagnifyBar);
        if (m_pPropertyBar)
            viewer.ViewerShowProperties = shown(m_pPropertyBar);
    });
}

bool Viewer::LoadBarState()
{
    m_bBarStateLoaded = true;
    const std::optional<QByteArray> state = ReadLayout(u"Viewer");
    if (!state || !restoreState(*state, kViewLayoutVersion))
        return false;
    // The places come from the layout; what shows follows the options and the picture.
    bool histogram = false, survey = false, magnify = false, filmstrip = true, palette = false, properties = false;
    WithViewerOptions([&](CViewerOptions& viewer) {
        properties = viewer.ViewerShowProperties != 0;
        histogram = viewer.ViewerShowHistogram != 0;
        survey = viewer.ViewerShowSurvey != 0;
        magnify = viewer.ViewerShowMagnify != 0;
        filmstrip = viewer.ViewerShowFilmstrip != 0;
        palette = viewer.ViewerShowInfoPalette != 0;
    });
    if (m_wndFilmstrip)
        m_wndFilmstrip->setVisible(filmstrip);
    // With the strip the palette lives in it; its own pane is for a frame without one.
    if (m_infoPaletteBar)
        m_infoPaletteBar->setVisible(!m_wndFilmstrip && palette);
    if (m_wndHistogramBar)
        m_wndHistogramBar->setVisible(histogram);
    if (m_wndSurveyBar)
        m_wndSurveyBar->setVisible(survey);
    if (m_wndMagnifyBar)
        m_wndMagnifyBar->setVisible(magnify);
    if (m_pPropertyBar)
        m_pPropertyBar->setVisible(properties);
    if (m_wndEditPanel)
        m_wndEditPanel->setVisible(m_inEditMode != 0);
    UpdatePageView();
    return true;
}

void Viewer::SaveSessionLayout()
{
    WriteLayout(u"EditMode", saveState(kSessionLayoutVersion));
}

bool Viewer::LoadSessionLayout()
{
    const std::optional<QByteArray> state = ReadLayout(u"EditMode");
    return state && restoreState(*state, kSessionLayoutVersion);
}

void Viewer::HideViewPanes(bool show)
{
    if (show) {
        for (const QPointer<QWidget>& pane : m_hiddenPanes)
            if (pane)
                pane->show();
        m_hiddenPanes.clear();
        return;
    }
    m_hiddenPanes.clear();
    QWidget* panes[] = {m_wndHistogramBar, m_wndSurveyBar, m_wndMagnifyBar, m_pPropertyBar, m_wndPageView};
    for (QWidget* pane : panes) {
        if (pane && pane->isVisible()) {
            m_hiddenPanes.emplace_back(pane);
            pane->hide();
        }
    }
}
