// The frame's panes and bars: the pane table, default docking and visibility, the button
// collections, and the bar, docking and keyboard state saved under the frame's section.
#include "manage/CBrowser.h"

#include "shell/services/ShellConstants.h"
#include "manage/CFramePaneBar.h"
#include "manage/CTaskPaneBar.h"
#include "manage/MainToolBarPictures.h"
#include "manage/IBrowserFrameHost.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/registry/Registry.h"
#include "platform/widgets/CActionCmdUI.h"
#include "platform/widgets/CPreTranslateFilter.h"
#include "ui/bars/CModeBar.h"
#include "ui/bars/MenuResource.h"
#include "ui/bars/COrquilMenuBar.h"
#include "ui/bars/COrquilToolBar.h"
#include "ui/frame/CZELTabbedControlBar.h"

#include <QDataStream>
#include <QIODevice>
#include <QImage>
#include <QScreen>

#include <algorithm>
#include <array>
#include <optional>

// Everything CreateDockingPanes needs to name, size and dock one fixed pane. The id becomes the
// pane's object name and "paneId" property, the caption is a string id in the language bundle, and
// the two flags say which dimension grows with the screen's DPI.
struct CBrowser::PaneRow {
    UINT id;
    UINT caption;
    int width;
    int height;
    bool scaleWidth;
    bool scaleHeight;
    Qt::DockWidgetArea side;
};

namespace {

using PaneRow = CBrowser::PaneRow;

// The rows for side panes scale only their width, and the two basket rows scale only their height.
constexpr PaneRow kFavorites{ID_PANE_FAVORITES, 1550, 226, 600, true, false, Qt::LeftDockWidgetArea};
constexpr PaneRow kPrivateFolders{ID_PANE_PRIVATEFOLDERS, 1584, 226, 600, true, false, Qt::LeftDockWidgetArea};
constexpr PaneRow kFolderTree{VIEW_FOLDERTREE, 984, 226, 600, true, false, Qt::LeftDockWidgetArea};
constexpr PaneRow kCategoryTree{VIEW_CATEGORYTREE, 985, 226, 600, true, false, Qt::LeftDockWidgetArea};
constexpr PaneRow kCalendar{VIEW_CALENDAR, 986, 226, 600, true, false, Qt::TopDockWidgetArea};
constexpr PaneRow kProperties{VIEW_PROPERTIES, 988, 330, 100, true, false, Qt::RightDockWidgetArea};
constexpr PaneRow kPreview{VIEW_PREVIEW, 987, 226, 200, true, false, Qt::LeftDockWidgetArea};
constexpr PaneRow kSearch{VIEW_SEARCHBAR, 983, 226, 600, true, false, Qt::RightDockWidgetArea};
constexpr PaneRow kImageBasket{VIEW_IMAGEBASKETBAR, 1011, 120, 140, false, true, Qt::BottomDockWidgetArea};
constexpr PaneRow kBurnBasket{VIEW_BURNBASKETBAR, 3977, 120, 300, false, true, Qt::BottomDockWidgetArea};
// With neither flag set this pane starts at 200 by 100 pixels at any DPI, and the map row below
// likewise keeps its own numbers.
constexpr PaneRow kTaskPane{ID_PANE_TASKS, 88, 200, 100, false, false, Qt::RightDockWidgetArea};
constexpr PaneRow kMap{VIEW_MAP, 22099, 1000, 800, false, false, Qt::TopDockWidgetArea};

/// The Manage frame's menu in the language bundle.
constexpr int kBrowserMenu = 128;
/// The buttons of the main tool bar when it has no saved state.
constexpr std::array<UINT, 12> kMainToolBarButtons{VIEW_FOLDERTREE,  VIEW_CATEGORYTREE, VIEW_CALENDAR,
                                                   VIEW_PREVIEW,     VIEW_PROPERTIES,   VIEW_SEARCHBAR,
                                                   VIEW_IMAGEBASKETBAR, VIEW_BURNBASKETBAR, VIEW_MAP,
                                                   ID_PRIVATE_ADD,   ID_PRIVATE_OPEN,   ID_PANE_PRIVATEFOLDERS};
/// The commands that the command-extension list gives its known plug-ins.
constexpr std::array<int, 7> kFixedPlugInCommands{2066, 2070, 2071, 2072, 2073, 2074, 21803};
// Both ends belong to the range. RemoveStalePlugInButtons matches commands in it by number and
// name, but the fixed ones above by number alone.
constexpr int kFirstPlugInCommand = 2548;
constexpr int kLastPlugInCommand = 2620;

/// Tags that mark the frame's own saved blobs; anything else is not ours.
constexpr int kDockingStateVersion = 0x4F56D0;
// Opens both the tool bar and the menu bar value, and LoadBarState refuses a tool bar blob that
// starts with anything else.
constexpr quint32 kToolBarStateTag = 0x4F565442;
// One record is fVirt, a zero byte, then key and cmd as two bytes each, low byte first.
// SaveBarState and ReadSavedAccelerators must agree on this layout.
constexpr std::size_t kAccelRecordSize = 6;

// These value names are the link between saving and loading. After renaming one, state already in
// a user's registry is no longer found.
const char16_t kDockingValue[] = u"DockingState";
const char16_t kToolBarValue[] = u"MainToolBar";
const char16_t kMenuBarValue[] = u"MenuBar";
const char16_t kAcceleratorValue[] = u"Accelerators";

// Adding 0.5 before the cast rounds a positive size to the nearest pixel: 226 at 120 DPI gives
// 282.5, plus 0.5 is 283. At 96 DPI the value is unchanged.
int Scaled(int value, qreal dpi)
{
    return static_cast<int>(value * dpi / 96.0 + 0.5);
}

QString Caption(UINT id)
{
    return QString::fromStdU16String(orquil::lang::LoadString(id));
}

// Gives nothing when the key or value is missing, has a type other than REG_BINARY, or cannot be
// read. A result that is present has not been checked for content, so each caller validates its
// own format.
std::optional<QByteArray> ReadUserBinary(const std::u16string& path, const char16_t* name)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return std::nullopt;
    DWORD size = 0;
    DWORD type = 0;
    std::optional<QByteArray> value;
    // Passing no buffer asks for type and size only, so that the buffer can be allocated to fit
    // before the second query.
    if (RegQueryValueExW(key, name, nullptr, &type, nullptr, &size) == ERROR_SUCCESS && type == REG_BINARY) {
        QByteArray bytes(static_cast<qsizetype>(size), '\0');
        // Here size goes in as the buffer's capacity and comes out as the bytes delivered. If the
        // value grew between the two queries, the call fails and the result stays empty.
        if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(bytes.data()), &size) ==
            ERROR_SUCCESS) {
            // The value may have shrunk since its size was asked, and leftover zero bytes would
            // otherwise count as data.
            bytes.resize(static_cast<qsizetype>(size));
            value = std::move(bytes);
        }
    }
    RegCloseKey(key);
    return value;
}

// Creates the section key when it does not exist yet. Nothing is returned, so a caller cannot tell
// whether the state was stored.
void WriteUserBinary(const std::u16string& path, const char16_t* name, const QByteArray& bytes)
{
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        return;
    RegSetValueExW(key, name, 0, REG_BINARY, reinterpret_cast<const BYTE*>(bytes.constData()),
                   static_cast<DWORD>(bytes.size()));
    RegCloseKey(key);
}

/// Machine value "AllowPrivateFolders" and a loaded zip archive plug-in.
bool ReadPrivateFoldersAllowed()
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kProgramRegistryKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    DWORD value = 0;
    DWORD size = sizeof value;
    DWORD type = 0;
    // A value longer than four bytes fails the query and a shorter one fails the size test. Both,
    // like a missing value, mean that private folders are not allowed.
    const bool read = RegQueryValueExW(key, u"AllowPrivateFolders", nullptr, &type, reinterpret_cast<BYTE*>(&value),
                                       &size) == ERROR_SUCCESS &&
                      size == sizeof value;
    RegCloseKey(key);
    return read && value != 0;
}

// A static inside the function is built on first use, so a check can be installed at any time,
// even during static initialisation. The reference lets the setter replace it.
CBrowser::PrivateFolderCheck& PrivateFolderCheckSlot()
{
    static CBrowser::PrivateFolderCheck check;
    return check;
}

// Empty means the question has not been answered yet, which is different from an answer of false.
std::optional<bool>& PrivateFoldersAnswer()
{
    static std::optional<bool> answer;
    return answer;
}

} // namespace

// The first call decides and later calls repeat that answer for the whole process, so a registry
// change made afterwards is not noticed. An installed check takes the place of the registry value
// entirely.
bool CBrowser::ArePrivateFoldersAllowed()
{
    std::optional<bool>& answer = PrivateFoldersAnswer();
    if (!answer) {
        const PrivateFolderCheck& check = PrivateFolderCheckSlot();
        answer = check ? check() : ReadPrivateFoldersAllowed();
    }
    return *answer;
}

// Dropping the cached answer makes the next question go to the new check. An empty check returns
// to the registry value. Buttons already removed from a tool bar do not come back, so install the
// check before the frame builds its bars.
void CBrowser::SetPrivateFolderCheck(PrivateFolderCheck check)
{
    PrivateFolderCheckSlot() = std::move(check);
    PrivateFoldersAnswer().reset();
}

// Built anew from the member pointers on each call, so it reflects the panes that exist at that
// moment. A pane that was not made appears as null and must be tested before use. The row pointers
// refer to constants and stay valid.
std::vector<std::pair<COrquilDockingControlBar*, const CBrowser::PaneRow*>> CBrowser::PaneTable() const
{
    return {{m_favorites, &kFavorites}, {m_privateFolders, &kPrivateFolders}, {m_folderTree, &kFolderTree},
            {m_categoryTree, &kCategoryTree}, {m_calendar, &kCalendar},       {m_properties, &kProperties},
            {m_preview, &kPreview},       {m_search, &kSearch},               {m_imageBasket, &kImageBasket},
            {m_burnBasket, &kBurnBasket}, {m_taskPane, &kTaskPane},           {m_mapBar, &kMap}};
}

// Fixed panes are searched first and so win if a plug-in pane carries the same id. Plug-in panes
// are found by the "paneId" property that CreateDockingPanes sets. An unknown id gives null.
QDockWidget* CBrowser::GetPane(UINT id) const
{
    for (const auto& [pane, row] : PaneTable()) {
        if (pane && row->id == id)
            return pane;
    }
    for (COrquilPaneExtBar* bar : m_plugInPanes) {
        if (bar->property("paneId").toUInt() == id)
            return bar;
    }
    return nullptr;
}

// ---- Bars ----

BOOL CBrowser::CreateMenuAndToolBars(const std::u16string& sectionPath)
{
    // Develop and Edit on the mode bar ask the application first whether a session may start.
    CModeBar::SetEditSessionCheck([](HWND asker) {
        // Without a host there is nobody to ask, and the session may start.
        IBrowserFrameHost* host = IBrowserFrameHost::Get();
        return !host || host->MayStartEditSession(asker);
    });
    m_menuBar = new COrquilMenuAndModeBar(this);
    if (!m_menuBar->Create(this, &m_plugIns.commands, &m_plugIns.commands.items, 0))
        return FALSE;
    // A bundle without the menu leaves the bar empty rather than failing the frame.
    m_menuBar->LoadDefaultMenu(kBrowserMenu);
    setMenuBar(m_menuBar);

    // These three bars have no parent and are not added to the frame; they only hold buttons and
    // pictures. They must exist before the fill calls below, which use them without a null test.
    m_plugInButtons = std::make_unique<COrquilToolBar>();
    m_editorButtons = std::make_unique<COrquilToolBar>();
    m_menuImages = std::make_unique<COrquilToolBar>();
    // Has no effect while m_mainToolBar is still null, which is why the extension list is handed
    // over again below, once that bar has been made.
    UpdatePlugInToolbarButtons();
    AddPlugInToolBarButtons();
    RebuildEditorsToolBar();
    m_busyIndicator = CreateBusyIndicator();

    m_mainToolBar = new COrquilToolBar(this);
    // Qt's saveState and restoreState recognise a tool bar by its object name, so changing this
    // name loses its saved position.
    m_mainToolBar->setObjectName(QStringLiteral("MainToolBar"));
    m_mainToolBar->setWindowTitle(Caption(1044));
    m_mainToolBar->SetExtensionList(&m_plugIns.commands.items);
    if (!m_mainToolBar->GetSafeHwnd())
        return FALSE;
    // The bundle has no picture strip for the bar: its pictures are drawn in the bar's text colour.
    const bool pictures = m_mainToolBar->AddToolbarImages(orquil::browserframe::MainToolBarPictureStrip(
        kMainToolBarButtons, m_mainToolBar->palette().color(QPalette::ButtonText)));
    // The picture strip is drawn from the same array, so picture i belongs to button i. If the
    // strip's first index were 10, VIEW_CALENDAR at position 2 would get 12. When the strip could
    // not be added, each button gets -1.
    for (std::size_t i = 0; i < kMainToolBarButtons.size(); ++i)
        m_mainToolBar->AddButton(static_cast<int>(kMainToolBarButtons[i]),
                                 pictures ? m_mainToolBar->GetFirstImageIndex() + static_cast<int>(i) : -1);
    m_mainToolBar->AddButton(VIEW_CUSTOMIZE);
    m_mainToolBar->PrepareButtons();
    addToolBar(Qt::TopToolBarArea, m_mainToolBar);
    m_menuBar->SelectMode(0);

    // Must come before the private-folder buttons are removed below, because a saved bar may bring
    // them back.
    if (!m_online)
        LoadBarState(sectionPath);
    orquil::widgets::AttachCommandTarget(m_menuBar, this);
    orquil::widgets::AttachCommandTarget(m_mainToolBar, this);
    WatchBarMenuRequests(m_mainToolBar);
    if (!ArePrivateFoldersAllowed()) {
        for (UINT command : {ID_PRIVATE_ADD, ID_PRIVATE_OPEN, ID_PANE_PRIVATEFOLDERS}) {
            // A restored bar can hold the same command more than once, so the search repeats until
            // none is left.
            while (QAction* button = m_mainToolBar->FindButton(static_cast<int>(command)))
                m_mainToolBar->removeAction(button);
        }
    }
    return TRUE;
}

void CBrowser::UpdatePlugInToolbarButtons()
{
    if (m_mainToolBar)
        m_mainToolBar->SetExtensionList(&m_plugIns.commands.items);
}

void CBrowser::AddPlugInToolBarButtons()
{
    // Starting from an empty bar lets this run again after the plug-in lists change without
    // doubling buttons. Disabled commands get no button, while each plug-in pane does.
    m_plugInButtons->clear();
    for (const PlugInCommandItem& command : m_plugIns.commands.items) {
        if (!command.enabled)
            continue;
        QAction* button = m_plugInButtons->AddButton(command.commandId);
        button->setText(QString::fromStdU16String(command.displayName));
    }
    for (const PaneExtensionInfo& pane : m_plugIns.panes) {
        QAction* button = m_plugInButtons->AddButton(static_cast<int>(pane.paneId));
        button->setText(QString::fromStdU16String(pane.paneName));
    }
}

void CBrowser::RebuildEditorsToolBar()
{
    // The external-editor list fills it once the editor commands exist; until then it stays empty.
    m_editorButtons->clear();
}

void CBrowser::BuildPopupMenuImages()
{
    // A new QImage has undefined pixels, so the fill in the window colour is what makes the strip
    // a plain blank. m_menuImages must already exist, which CreateMenuAndToolBars sees to.
    QImage strip(48, 16, QImage::Format_ARGB32);
    strip.fill(palette().color(QPalette::Window));
    m_menuImages->AddToolbarImages(strip);
}

// Takes away main tool bar buttons whose plug-in command or pane is no longer in m_plugIns, as can
// happen after a saved bar is restored. Call it once the plug-in lists are filled; with empty
// lists, all plug-in buttons go.
void CBrowser::RemoveStalePlugInButtons()
{
    if (!m_mainToolBar)
        return;
    // The loop walks its own copy of the list, so removing an action does not disturb the
    // iteration.
    const QList<QAction*> buttons = m_mainToolBar->actions();
    for (QAction* button : buttons) {
        const int command = button->property("commandId").toInt();
        const bool fixed = std::find(kFixedPlugInCommands.begin(), kFixedPlugInCommands.end(), command) !=
                           kFixedPlugInCommands.end();
        // Buttons outside both sets belong to the frame and are left alone. A button without the
        // property reads as command 0 and is skipped here too.
        if (!fixed && (command < kFirstPlugInCommand || command > kLastPlugInCommand))
            continue;
        const std::u16string text = button->text().toStdU16String();
        const bool commandMatches =
            std::any_of(m_plugIns.commands.items.begin(), m_plugIns.commands.items.end(),
                        [&](const PlugInCommandItem& item) {
                            // Numbers in the range can pass to another plug-in, so the name must
                            // agree as well. A button saved as 2550 "A" goes when 2550 is now
                            // called "B", whereas fixed command 2066 stays whatever its text.
                            return item.commandId == command && (fixed || item.displayName == text);
                        });
        const bool paneMatches = std::any_of(m_plugIns.panes.begin(), m_plugIns.panes.end(),
                                             [&](const PaneExtensionInfo& pane) {
                                                 return static_cast<int>(pane.paneId) == command &&
                                                        (fixed || pane.paneName == text);
                                             });
        if (!commandMatches && !paneMatches)
            m_mainToolBar->removeAction(button);
    }
}

// ---- Panes ----

BOOL CBrowser::CreatePane(COrquilDockingControlBar* pane, UINT, Qt::DockWidgetArea side)
{
    return pane->Create(this, side);
}

// Names, sizes and docks the fixed panes that exist, then makes one bar for each plug-in pane. The
// first fixed pane that fails ends the work with FALSE and leaves the earlier ones in place. Meant
// to run once per frame, since each run appends to m_plugInPanes.
BOOL CBrowser::CreateDockingPanes()
{
    const QScreen* screen = this->screen();
    // With no screen to ask, 96 DPI makes Scaled return the table's sizes unchanged.
    const qreal dpiX = screen ? screen->logicalDotsPerInchX() : 96.0;
    const qreal dpiY = screen ? screen->logicalDotsPerInchY() : 96.0;
    for (const auto& [pane, row] : PaneTable()) {
        if (!pane)
            continue;
        // The docking state finds panes by object name, so the name is built from the id and must
        // stay the same between runs. A changed id loses that pane's saved place.
        pane->setObjectName(QStringLiteral("Pane%1").arg(row->id));
        pane->setWindowTitle(Caption(row->caption));
        pane->setProperty("paneId", row->id);
        // At 144 DPI the folder tree becomes 339 by 600: its width is scaled by 1.5 and its height
        // is taken as it stands.
        pane->resize(row->scaleWidth ? Scaled(row->width, dpiX) : row->width,
                     row->scaleHeight ? Scaled(row->height, dpiY) : row->height);
        if (!CreatePane(pane, row->id, row->side))
            return FALSE;
    }
    for (const PaneExtensionInfo& extension : m_plugIns.panes) {
        auto* bar = new COrquilPaneExtBar(this, QString::fromStdU16String(extension.paneName));
        m_plugInPanes.push_back(bar);
        bar->setObjectName(QStringLiteral("Pane%1").arg(extension.paneId));
        bar->setProperty("paneId", extension.paneId);
        bar->resize(120, 350);
        // Kind 0 docks left and 2 docks right; 1 and any unexpected value go to the bottom.
        const Qt::DockWidgetArea side = extension.dockKind == 0   ? Qt::LeftDockWidgetArea
                                        : extension.dockKind == 2 ? Qt::RightDockWidgetArea
                                                                  : Qt::BottomDockWidgetArea;
        // The result is not examined, so one plug-in pane that cannot be docked does not stop the
        // frame as a fixed pane would.
        bar->Create(this, side);
    }
    return TRUE;
}

// Arranges the panes into a split and two tab groups, then hides them all. It needs panes already
// docked by CreateDockingPanes, and leaves it to LoadDockingState or one of the Show methods to
// make some visible.
BOOL CBrowser::DockDefaultPanes()
{
    // The burn basket is a wide strip: it fits only above or below the list.
    if (m_burnBasket)
        m_burnBasket->setAllowedAreas(Qt::TopDockWidgetArea | Qt::BottomDockWidgetArea);
    // Puts the preview below the folder tree. This has to precede the tabbing: once the folder
    // tree is in a tab group, Qt would add the preview as another tab instead of splitting.
    if (m_folderTree && m_preview)
        splitDockWidget(m_folderTree, m_preview, Qt::Vertical);
    CZELTabbedControlBar* tabs = CZELTabbedControlBar::AttachTo(this);
    // The properties pane anchors this group. Without it the task and search panes stay where they
    // were docked; the folder tree plays the same part for the group below.
    if (m_properties) {
        for (QDockWidget* pane : {static_cast<QDockWidget*>(m_taskPane), static_cast<QDockWidget*>(m_search)}) {
            if (pane)
                tabs->AddTab(m_properties, pane);
        }
    }
    if (m_folderTree) {
        for (QDockWidget* pane : {static_cast<QDockWidget*>(m_categoryTree), static_cast<QDockWidget*>(m_calendar),
                                  static_cast<QDockWidget*>(m_favorites), static_cast<QDockWidget*>(m_privateFolders)}) {
            if (pane)
                tabs->AddTab(m_folderTree, pane);
        }
    }
    for (const auto& [pane, row] : PaneTable()) {
        if (pane)
            pane->hide();
    }
    for (COrquilPaneExtBar* bar : m_plugInPanes)
        bar->hide();
    if (m_taskPane)
        m_taskPane->raise();
    return TRUE;
}

// Only shows panes and hides none, so it gives the plain default layout only when the others are
// already hidden, as DockDefaultPanes leaves them.
void CBrowser::ShowDefaultPanes()
{
    for (QDockWidget* pane : {static_cast<QDockWidget*>(m_folderTree), static_cast<QDockWidget*>(m_preview),
                              static_cast<QDockWidget*>(m_categoryTree), static_cast<QDockWidget*>(m_properties),
                              static_cast<QDockWidget*>(m_calendar)}) {
        if (pane)
            pane->show();
    }
    // The category tree and calendar share its tab group and were shown after it, so it is raised
    // to be the front tab.
    if (m_folderTree)
        m_folderTree->raise();
    if (m_mainToolBar)
        m_mainToolBar->show();
}

// Hides every pane before showing its three, so the outcome does not depend on what was open.
// Docking positions are kept, because panes are only hidden and shown.
void CBrowser::ShowWorkspacePanes()
{
    for (const auto& [pane, row] : PaneTable()) {
        if (pane)
            pane->hide();
    }
    for (COrquilPaneExtBar* bar : m_plugInPanes)
        bar->hide();
    for (QDockWidget* pane : {static_cast<QDockWidget*>(m_folderTree), static_cast<QDockWidget*>(m_calendar),
                              static_cast<QDockWidget*>(m_favorites)}) {
        if (pane)
            pane->show();
    }
    if (m_mainToolBar)
        m_mainToolBar->show();
}

// The bars stay in m_plugInPanes, so GetPane still finds them and they can be shown again.
void CBrowser::HidePlugInPanes()
{
    for (COrquilPaneExtBar* bar : m_plugInPanes)
        bar->hide();
}

// ---- Saved state ----

void CBrowser::LoadDockingState()
{
    // Stays false for an online frame, for a missing value and for a refused blob, and all three
    // lead to the default panes. Panes and bars must exist by now, since restoreState matches them
    // by object name.
    bool restored = false;
    if (!m_online) {
        // A blob of another version, truncated or foreign, is refused whole by the restore.
        if (std::optional<QByteArray> state = ReadUserBinary(GetSectionPath(), kDockingValue))
            restored = restoreState(*state, kDockingStateVersion);
    }
    if (!restored)
        ShowDefaultPanes();
}

void CBrowser::SaveDockingState()
{
    ++m_dockingSaves;
    // The version passed here must equal the one LoadDockingState passes to restoreState. Changing
    // the constant makes older saved layouts fall back to the defaults.
    WriteUserBinary(GetSectionPath(), kDockingValue, saveState(kDockingStateVersion));
}

// Stores the main tool bar's buttons, the menu bar's visibility and the accelerators as three
// separate values. A bar that does not exist is skipped, and its earlier value stays in the
// registry.
void CBrowser::SaveBarState(const std::u16string& sectionPath)
{
    if (m_mainToolBar) {
        QByteArray bytes;
        QDataStream out(&bytes, QIODevice::WriteOnly);
        const QList<QAction*> buttons = m_mainToolBar->actions();
        // The order is tag, count, then a command and text for each button, and LoadBarState reads
        // it back in exactly that order. The casts fix each number at four bytes.
        out << kToolBarStateTag << static_cast<qint32>(buttons.size());
        for (const QAction* button : buttons)
            out << static_cast<qint32>(COrquilToolBar::GetSavedCommand(button)) << button->text();
        WriteUserBinary(sectionPath, kToolBarValue, bytes);
    }
    if (m_menuBar) {
        QByteArray bytes;
        QDataStream out(&bytes, QIODevice::WriteOnly);
        // Qt reports a menu bar as not visible while its window is hidden, so 1 is written only
        // when saving happens with the frame still shown.
        out << kToolBarStateTag << static_cast<qint32>(m_menuBar->isVisible() ? 1 : 0);
        WriteUserBinary(sectionPath, kMenuBarValue, bytes);
    }
    const std::vector<ACCEL> accelerators = GetAccelerators();
    QByteArray table;
    for (const ACCEL& entry : accelerators) {
        // Written byte by byte, so the format does not depend on how ACCEL is laid out in memory.
        // Command 2548 is 0x09F4 and is stored as F4 09.
        const char record[kAccelRecordSize] = {static_cast<char>(entry.fVirt), 0,
                                               static_cast<char>(entry.key & 0xFF),
                                               static_cast<char>(entry.key >> 8),
                                               static_cast<char>(entry.cmd & 0xFF),
                                               static_cast<char>(entry.cmd >> 8)};
        table.append(record, static_cast<qsizetype>(kAccelRecordSize));
    }
    // With no accelerators this writes an empty value, which ReadSavedAccelerators treats as
    // nothing saved, so the bundle's keys apply at the next load.
    WriteUserBinary(sectionPath, kAcceleratorValue, table);
}

// Reads the whole button list before touching the bar, so the bar is either restored completely or
// keeps its default buttons.
void CBrowser::LoadBarState(const std::u16string& sectionPath)
{
    std::optional<QByteArray> state = ReadUserBinary(sectionPath, kToolBarValue);
    if (!state || !m_mainToolBar)
        return;
    QDataStream in(*state);
    quint32 tag = 0;
    qint32 count = 0;
    in >> tag >> count;
    // Each button takes at least eight bytes, four for the command and four for the text length,
    // so a count above the blob's size cannot be genuine. A 40-byte value claiming 1000 buttons is
    // refused before the loop.
    if (in.status() != QDataStream::Ok || tag != kToolBarStateTag || count < 0 || count > state->size())
        return;
    std::vector<std::pair<int, QString>> buttons;
    for (qint32 i = 0; i < count; ++i) {
        qint32 command = 0;
        QString text;
        in >> command >> text;
        if (in.status() != QDataStream::Ok)
            return; // a truncated state changes nothing
        buttons.emplace_back(command, text);
    }
    m_mainToolBar->RestoreButtons(buttons);
}

namespace {

/// The saved table of the section; none when absent or not whole 6-byte records.
std::optional<std::vector<ACCEL>> ReadSavedAccelerators(const std::u16string& sectionPath)
{
    std::optional<QByteArray> table = ReadUserBinary(sectionPath, kAcceleratorValue);
    // 18 bytes give three records, while 20 bytes are refused whole instead of being read up to
    // the damaged end.
    if (!table || table->isEmpty() || table->size() % static_cast<qsizetype>(kAccelRecordSize) != 0)
        return std::nullopt;
    std::vector<ACCEL> entries;
    // Unsigned bytes matter for the shifts below: F4 09 must combine to 0x09F4, and a signed F4
    // would be negative and set all the high bits.
    const auto* bytes = reinterpret_cast<const unsigned char*>(table->constData());
    for (qsizetype at = 0; at < table->size(); at += static_cast<qsizetype>(kAccelRecordSize)) {
        ACCEL entry;
        entry.fVirt = bytes[at];
        entry.key = static_cast<WORD>(bytes[at + 2] | (bytes[at + 3] << 8));
        entry.cmd = static_cast<WORD>(bytes[at + 4] | (bytes[at + 5] << 8));
        entries.push_back(entry);
    }
    return entries;
}

/// The bundle's accelerator table of the resource, as the key filter matches it.
std::vector<ACCEL> BundleAccelerators(UINT resourceId)
{
    std::vector<ACCEL> entries;
    for (const orquil::ui::AcceleratorEntry& entry : orquil::ui::LoadAcceleratorResource(resourceId)) {
        if (entry.keys.isEmpty())
            continue;
        // Only the first key sequence of an entry is used, and ACCEL holds the command in 16 bits.
        // A sequence that AccelFromKeys cannot express is left out.
        const WORD command = static_cast<WORD>(entry.commandId);
        if (std::optional<ACCEL> accel = orquil::widgets::AccelFromKeys(entry.keys[0], command))
            entries.push_back(*accel);
    }
    return entries;
}

} // namespace

// A saved table replaces the bundle's keys as a whole; the two are not merged. An online frame
// does not look for a saved one.
void CBrowser::LoadAcceleratorState(UINT resourceId)
{
    // A saved table of the wrong length is not ours: the bundle's keys serve instead.
    std::optional<std::vector<ACCEL>> saved;
    if (!m_online)
        saved = ReadSavedAccelerators(GetSectionPath());
    std::vector<ACCEL> entries = saved ? std::move(*saved) : BundleAccelerators(resourceId);
    // An empty result must not wipe out accelerators that are already in place, so the current
    // table is kept.
    if (entries.empty() && !GetAccelerators().empty())
        return;
    SetAccelerators(entries.data(), static_cast<int>(entries.size()));
}
