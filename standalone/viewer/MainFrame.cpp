#include "standalone/viewer/MainFrame.h"

#include "standalone/viewer/MenuBar.h"
#include "standalone/viewer/StatusBar.h"
#include "standalone/viewer/OptionsDialog.h"
#include "standalone/viewer/PictureView.h"
#include "standalone/viewer/ToolBar.h"
#include "standalone/viewer/ViewerApp.h"
#include "standalone/viewer/ViewerKeys.h"
#include "standalone/viewer/ViewerOptions.h"
#include "standalone/viewer/ViewerStartUp.h"
#include "standalone/viewer/ViewerStrings.h"
#include "standalone/viewer/VisualStyle.h"

#include "platform/kernel/Timing.h"
#include "ui/dialogs/AboutBox.h"
#include "ui/dialogs/HelpPages.h"
#include "imageview/ImageView.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/window/PromptService.h"
#include "platform/window/WindowFunctions.h"

#include <QAction>
#include <QCursor>
#include <QFile>
#include <QCloseEvent>
#include <QFileDialog>
#include <QKeyEvent>
#include <QMenu>
#include <QScreen>
#include <QStyle>
#include <QXmlStreamReader>

#include <algorithm>

using namespace orquil::standalone;

namespace orquil::standalone {
namespace {

// One <popup> of a menu resource, read recursively.
bool ReadPopup(QXmlStreamReader& xml, QMenu* menu)
{
    while (xml.readNextStartElement()) {
        const QStringView name = xml.name();
        if (name == u"item") {
            const int id = xml.attributes().value(QStringLiteral("id")).toInt();
            if (id <= 0 || id > 65535)
                return false;
            QAction* action = menu->addAction(xml.attributes().value(QStringLiteral("text")).toString());
            action->setProperty("commandId", id);
            xml.skipCurrentElement();
        } else if (name == u"separator") {
            menu->addSeparator();
            xml.skipCurrentElement();
        } else if (name == u"popup") {
            QMenu* sub = menu->addMenu(xml.attributes().value(QStringLiteral("text")).toString());
            if (!ReadPopup(xml, sub))
                return false;
        } else {
            return false;
        }
    }
    return !xml.hasError();
}

} // namespace

std::unique_ptr<QMenu> LoadViewerMenu(DWORD id, QWidget* parent)
{
    QFile file(orquil::lang::BundleFilePath(QStringLiteral("menus/%1.xml").arg(id)));
    if (!file.open(QIODevice::ReadOnly))
        return nullptr;
    QXmlStreamReader xml(&file);
    if (!xml.readNextStartElement() || xml.name() != u"menu")
        return nullptr;
    auto menu = std::make_unique<QMenu>(parent);
    if (!ReadPopup(xml, menu.get()))
        return nullptr;
    return menu;
}

int ActionCommand(const QAction* action)
{
    return action ? action->property("commandId").toInt() : 0;
}

int ViewerVirtualKey(int qtKey, bool keypad)
{
    if (keypad) {
        switch (qtKey) {
        case Qt::Key_2:
        case Qt::Key_Down: return kVkPad2;
        case Qt::Key_4:
        case Qt::Key_Left: return kVkPad4;
        case Qt::Key_6:
        case Qt::Key_Right: return kVkPad6;
        case Qt::Key_8:
        case Qt::Key_Up: return kVkPad8;
        case Qt::Key_Asterisk: return kVkMultiply;
        case Qt::Key_Plus: return kVkAdd;
        case Qt::Key_Minus: return kVkSubtract;
        case Qt::Key_Slash: return kVkDivide;
        case Qt::Key_Enter: return kVkReturn;
        default: break;
        }
    }
    switch (qtKey) {
    case Qt::Key_Backspace: return kVkBack;
    case Qt::Key_Return:
    case Qt::Key_Enter: return kVkReturn;
    case Qt::Key_Escape: return kVkEscape;
    case Qt::Key_Print: return kVkPrint;
    case Qt::Key_Delete: return kVkDelete;
    case Qt::Key_F1: return kVkF1;
    case Qt::Key_F5: return kVkF5;
    case Qt::Key_F10: return kVkF10;
    case Qt::Key_Menu: return kVkApps;
    case Qt::Key_Plus:
    case Qt::Key_Equal: return kVkPlus;
    case Qt::Key_Minus: return kVkMinus;
    case Qt::Key_Slash: return kVkSlash;
    case Qt::Key_Backslash: return kVkBackslash;
    case Qt::Key_Asterisk: return kVkMultiply;
    default: return orquil::widgets::VirtualKeyFromQtKey(qtKey);
    }
}

} // namespace orquil::standalone

namespace {

// The commands that need a picture.
constexpr int kImageCommands[] = {ID_VIEW_PRINT,       ID_VIEW_WALLPAPER_TILE, ID_VIEW_WALLPAPER_CENTRE,
                                  ID_VIEW_WALLPAPER,   ID_VIEW_WALLPAPER_STRETCH, ID_VIEW_ZOOM_OUT,
                                  ID_VIEW_ZOOM_IN,     ID_VIEW_ACTUAL_SIZE,    ID_VIEW_FIT,
                                  ID_VIEW_COPY,        ID_VIEW_SAVE_AS,       ID_VIEW_TURN_LEFT,
                                  ID_VIEW_TURN_RIGHT,  ID_VIEW_EDIT,          ID_VIEW_DEVELOP};

class FrameKeys : public QObject {
public:
    // Owned by the frame, whose keys it watches.
    explicit FrameKeys(CMainFrameWnd* frame) : QObject(frame), m_frame(frame) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        (void)watched;
        if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        // Held, Alt and F10 would switch the bar's keyboard mode on and off with every repeat.
        if (key->isAutoRepeat() && (key->key() == Qt::Key_Alt || key->key() == Qt::Key_F10))
            return true;
        const int vk = key->key() == Qt::Key_Alt ? VK_MENU
                                                 : ViewerVirtualKey(key->key(), (key->modifiers() & Qt::KeypadModifier) != 0);
        if (vk == 0 || !m_frame->GetHwnd())
            return false;
        orquil::widgets::CEventKeyState state(key->modifiers(), Qt::NoButton);
        const bool alone = key->modifiers() == Qt::AltModifier || key->modifiers() == Qt::NoModifier;
        if (event->type() == QEvent::KeyRelease) {
            if ((vk == VK_MENU || vk == kVkF10) && m_frame->GetMenuBar())
                return m_frame->GetMenuBar()->OnKeyUp(vk);
            return false;
        }
        const UINT message = vk == VK_MENU && alone ? WM_SYSKEYDOWN : WM_KEYDOWN;
        m_frame->WndProc(m_frame->GetHwnd(), message, static_cast<WPARAM>(vk), 1);
        return true;
    }

private:
    CMainFrameWnd* m_frame;
};

} // namespace

CMainFrameWnd::CMainFrameWnd(std::u16string title) : m_title(std::move(title))
{
    m_zoomMode = TheVelquoOptions().autoFitWindow ? kZoomFit : kZoomActualSize;
    m_sleep = [](DWORD ms) { Sleep(ms); };
}

CMainFrameWnd::~CMainFrameWnd()
{
    // A change being announced on the provider's thread is waited for.
    if (m_volumeProvider && m_volumeSubscription != 0)
        m_volumeProvider->Unsubscribe(m_volumeSubscription);
    m_watcher.Stop();
    StopAssociationCheck();
    m_view.reset();
    delete m_cover;
    m_cover = nullptr;
    if (GetSafeHwnd())
        Destroy();
}

HWND CMainFrameWnd::Create(HWND parent)
{
    (void)parent;
    CWinClass frameClass(kFrameClass);
    frameClass.Register();
    setMinimumSize(200, 100);
    setWindowIcon(ViewerWindowIcon());
    // The last normal placement, in the work area; maximised when it was.
    const VelquoOptions& options = TheVelquoOptions();
    const int width = std::max(200, static_cast<int>(options.windowWidth));
    const int height = std::max(100, static_cast<int>(options.windowHeight));
    const HWND hwnd = CreateEx(0, kFrameClass, m_title.c_str(), WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, options.windowX,
                               options.windowY, width, height, nullptr, 0, nullptr);
    if (!hwnd)
        return nullptr;
    m_menuBar = std::make_unique<CMenuBar>();
    m_menuBar->Create(hwnd);
    m_menus = LoadViewerMenu(kFrameMenu, this);
    if (m_menus) {
        const std::function<void(QMenu*)> styleAll = [&](QMenu* menu) {
            menu->setStyle(TheMenuStyle());
            for (QAction* action : menu->actions()) {
                if (action->menu())
                    styleAll(action->menu());
            }
        };
        styleAll(m_menus.get());
        m_menuBar->SetMenu(m_menus.get());
        const std::function<void(QMenu*)> collect = [&](QMenu* menu) {
            for (QAction* action : menu->actions()) {
                if (action->menu())
                    collect(action->menu());
                else if (const int id = ActionCommand(action))
                    m_actions.emplace(id, action);
            }
        };
        collect(m_menus.get());
        for (auto& [id, action] : m_actions) {
            const int command = id;
            QObject::connect(action, &QAction::triggered, this,
                             [this, command] { PostMessageW(GetHwnd(), WM_COMMAND, static_cast<WPARAM>(command), 0); });
        }
    }
    // The image tool bar and the text tool bar, side by side under the menu bar.
    const auto icon = [this](QStyle::StandardPixmap pixmap) { return style()->standardIcon(pixmap); };
    const auto text = [](UINT id) { return QString::fromStdU16String(orquil::lang::LoadString(id)); };
    m_imageBar = std::make_unique<CToolBar>();
    m_imageBar->Create(hwnd);
    m_imageBar->SetButtons({
        {ID_VIEW_PREVIOUS, {}, icon(QStyle::SP_ArrowBack), true, text(kTipPrevious)},
        {ID_VIEW_NEXT, {}, icon(QStyle::SP_ArrowForward), true, text(kTipNext)},
        {0, {}, {}, true, {}},
        {ID_VIEW_ZOOM_IN, {}, ViewerToolPicture(ID_VIEW_ZOOM_IN), true, text(kTipZoomIn)},
        {ID_VIEW_ZOOM_OUT, {}, ViewerToolPicture(ID_VIEW_ZOOM_OUT), true, text(kTipZoomOut)},
        {ID_VIEW_FIT, {}, ViewerToolPicture(ID_VIEW_FIT), true, text(kTipFit)},
        {ID_VIEW_ACTUAL_SIZE, {}, ViewerToolPicture(ID_VIEW_ACTUAL_SIZE), true, text(kTipActualSize)},
        {0, {}, {}, true, {}},
        {ID_VIEW_TURN_LEFT, {}, ViewerToolPicture(ID_VIEW_TURN_LEFT), true, text(kTipTurnLeft)},
        {ID_VIEW_TURN_RIGHT, {}, ViewerToolPicture(ID_VIEW_TURN_RIGHT), true, text(kTipTurnRight)},
        {ID_VIEW_DELETE, {}, icon(QStyle::SP_TrashIcon), true, text(kTipDelete)},
        {ID_VIEW_FULL_SCREEN, {}, ViewerToolPicture(ID_VIEW_FULL_SCREEN), true, text(kTipFullScreen)},
    });
    m_textBar = std::make_unique<CToolBar>();
    m_textBar->Create(hwnd);
    m_textBar->SetButtons({
        {ID_VIEW_IN_MAIN_PROGRAM, text(kOpenInMainText), {}, true, {}},
        {ID_VIEW_EDIT, text(kEditText), {}, true, {}},
        {ID_VIEW_PRINT, text(kPrintText), icon(QStyle::SP_FileIcon), true, {}},
    });
    m_statusBar = std::make_unique<CStatusBar>();
    m_statusBar->Create(hwnd);
    setFocusPolicy(Qt::StrongFocus);
    installEventFilter(new FrameKeys(this));
    CheckMenuItem(ID_VIEW_FIT, m_zoomMode == kZoomFit);
    CheckMenuItem(ID_VIEW_STATUS_BAR, options.showStatus != 0);
    CheckMenuItem(ID_VIEW_TOOL_BARS, options.showToolbar != 0);
    if (options.windowShow == 3)
        showMaximized();
    else
        show();
    RecalcLayout();
    SetTimer(hwnd, kTimerAssociations, 1500);
    // Drives and media coming and going: the shown picture may be on one that went.
    m_volumeProvider = GetVolumeProvider();
    if (m_volumeProvider) {
        m_volumes = m_volumeProvider->GetVolumes();
        m_volumeSubscription = m_volumeProvider->Subscribe([hwnd] { PostMessageW(hwnd, WM_VIEWER_DRIVE_CHANGED, 0, 0); });
    }
    return hwnd;
}

namespace {

CMainFrameWnd::OpenFileChooser& TheOpenFileChooser()
{
    static CMainFrameWnd::OpenFileChooser chooser;
    return chooser;
}

CMainFrameWnd::AboutBoxShower& TheAboutBoxShower()
{
    static CMainFrameWnd::AboutBoxShower shower;
    return shower;
}

/// Whether the path lies on the volume mounted at root.
bool IsOnVolume(const std::u16string& path, const std::u16string& root)
{
    if (root.empty() || path.size() < root.size() || path.compare(0, root.size(), root) != 0)
        return false;
    return path.size() == root.size() || root.back() == u'/' || path[root.size()] == u'/';
}

} // namespace

void CMainFrameWnd::SetOpenFileChooser(OpenFileChooser chooser)
{
    TheOpenFileChooser() = std::move(chooser);
}

void CMainFrameWnd::SetAboutBoxShower(AboutBoxShower shower)
{
    TheAboutBoxShower() = std::move(shower);
}

void CMainFrameWnd::RunOpenDialog()
{
    PView* view = m_view.get();
    if (view && !view->ConfirmLeave())
        return;
    const std::u16string start = view ? view->GetFolder() : std::u16string();
    std::u16string path;
    if (TheOpenFileChooser()) {
        path = TheOpenFileChooser()(this, start);
    } else {
        const QString chosen = QFileDialog::getOpenFileName(this, QString(), QString::fromStdU16String(start));
        path = chosen.toStdU16String();
    }
    if (path.empty()) {
        // Nothing shown and nothing chosen: the viewer has nothing left to do.
        if (!m_view)
            PostMessageW(GetHwnd(), WM_COMMAND, static_cast<WPARAM>(ID_VIEW_CLOSE), 0);
        return;
    }
    if (ViewerCanShowFile(path))
        NewPictureView(path);
    else
        HandOverToMainProgram(orquil::QuoteCommandLineArgument(path, true));
}

void CMainFrameWnd::DropPicture()
{
    m_watcher.Stop();
    if (m_view) {
        RememberPlacement();
        m_view.reset();
    }
    DisableImageCommands(true);
    SetTitle(orquil::lang::LoadString(kNoFileTitle) + u" - " + orquil::lang::LoadString(kProductString));
    SetStatusText(0, u"0/0");
    for (int part = 1; part < CStatusBar::kParts; ++part)
        SetStatusText(part, {});
    SetStatusText(1, orquil::lang::LoadString(kNoFileTitle));
    SetStatusPartCount(CStatusBar::kParts);
    update();
    PostMessageW(GetHwnd(), WM_COMMAND, static_cast<WPARAM>(ID_VIEW_OPEN), 0);
}

void CMainFrameWnd::OnDriveChange()
{
    if (!m_volumeProvider)
        return;
    std::vector<VolumeInfo> now = m_volumeProvider->GetVolumes();
    std::vector<std::u16string> gone;
    for (const VolumeInfo& before : m_volumes) {
        const bool stays = std::any_of(now.begin(), now.end(), [&](const VolumeInfo& v) { return v.root == before.root; });
        if (!stays)
            gone.push_back(before.root);
    }
    m_volumes = std::move(now);
    if (!m_view || gone.empty())
        return;
    const std::u16string path = m_view->GetCurrentPath();
    // The longest mount point holding the picture is its volume; only its going counts.
    std::u16string holder;
    for (const VolumeInfo& volume : m_volumes)
        if (IsOnVolume(path, volume.root) && volume.root.size() > holder.size())
            holder = volume.root;
    const bool lost = std::any_of(gone.begin(), gone.end(), [&](const std::u16string& root) {
        return IsOnVolume(path, root) && root.size() > holder.size();
    });
    if (!lost)
        return;
    m_watcher.Stop();
    MessageBoxW(GetHwnd(), orquil::lang::LoadString(kDriveGoneString).c_str(),
                orquil::lang::LoadString(kDriveGoneCaption).c_str(), MB_OK | MB_ICONWARNING);
    DropPicture();
}

void CMainFrameWnd::OpenFile(const std::u16string& commandLine)
{
    const std::u16string path = PathOfCommandLine(commandLine);
    if (!path.empty())
        NewPictureView(path);
}

void CMainFrameWnd::NewPictureView(const std::u16string& path)
{
    m_watcher.Stop();
    m_view.reset();
    m_view = std::make_unique<PView>(this, path);
    m_view->m_viewNumber = ++m_viewNumber;
    m_view->Create(GetHwnd());
    RecalcLayout();
    m_view->OnViewSize();
    setFocus();
}

void CMainFrameWnd::RecalcLayout()
{
    if (!GetSafeHwnd())
        return;
    const bool bars = !m_fullScreen;
    int top = 0;
    int bottom = height();
    if (m_menuBar) {
        m_menuBar->setVisible(bars);
        if (bars) {
            const int h = m_menuBar->sizeHint().height();
            m_menuBar->setGeometry(0, 0, width(), h);
            top = h;
        }
    }
    const bool toolBars = bars && TheVelquoOptions().showToolbar != 0;
    for (CToolBar* bar : {m_imageBar.get(), m_textBar.get()}) {
        if (bar)
            bar->setVisible(toolBars);
    }
    if (toolBars && m_imageBar && m_textBar) {
        m_imageBar->setGeometry(0, top, m_imageBar->GetWidth(), m_imageBar->GetHeight());
        m_textBar->setGeometry(m_imageBar->GetWidth(), top, std::max(0, width() - m_imageBar->GetWidth()),
                               m_textBar->GetHeight());
        top += m_imageBar->GetHeight();
    }
    if (m_statusBar) {
        const bool status = bars && TheVelquoOptions().showStatus != 0;
        m_statusBar->setVisible(status);
        if (status) {
            m_statusBar->AutoSize();
            const int h = m_statusBar->sizeHint().height();
            m_statusBar->setGeometry(0, height() - h, width(), h);
            bottom -= h;
        }
    }
    if (m_view && m_view->GetHwnd())
        m_view->setGeometry(0, top, width(), std::max(0, bottom - top));
}

void CMainFrameWnd::SetStatusText(int part, const std::u16string& text)
{
    if (m_statusBar)
        m_statusBar->SetText(part, QString::fromStdU16String(text));
}

QString CMainFrameWnd::GetStatusText(int part) const
{
    return m_statusBar ? m_statusBar->GetText(part) : QString();
}

int CMainFrameWnd::GetStatusPartCount() const
{
    return m_statusBar ? m_statusBar->GetPartCount() : 0;
}

void CMainFrameWnd::SetStatusPartCount(int count)
{
    if (m_statusBar)
        m_statusBar->SetPartCount(count);
}

void CMainFrameWnd::SetTitle(const std::u16string& title)
{
    setWindowTitle(QString::fromStdU16String(title.substr(0, 300)));
}

QAction* CMainFrameWnd::FindAction(int command) const
{
    const auto found = m_actions.find(command);
    return found == m_actions.end() ? nullptr : found->second;
}

void CMainFrameWnd::CheckMenuItem(int command, bool checked)
{
    if (QAction* action = FindAction(command)) {
        action->setCheckable(true);
        action->setChecked(checked);
    }
}

void CMainFrameWnd::EnableMenuItem(int command, bool enabled)
{
    if (QAction* action = FindAction(command))
        action->setEnabled(enabled);
    // The tool buttons of the same commands follow.
    for (CToolBar* bar : {m_imageBar.get(), m_textBar.get()}) {
        if (bar)
            bar->EnableButton(command, enabled);
    }
}

bool CMainFrameWnd::IsMenuItemEnabled(int command) const
{
    const QAction* action = FindAction(command);
    return action && action->isEnabled();
}

bool CMainFrameWnd::IsMenuItemChecked(int command) const
{
    const QAction* action = FindAction(command);
    return action && action->isChecked();
}

void CMainFrameWnd::DisableImageCommands(bool noPicture)
{
    for (int command : kImageCommands)
        EnableMenuItem(command, !noPicture);
}

void CMainFrameWnd::SetFullScreen(bool on)
{
    if (on == m_fullScreen)
        return;
    m_fullScreen = on;
    TheVelquoOptions().fullScreen = on ? 1 : 0;
    if (on) {
        m_placement = geometry();
        showFullScreen();
    } else {
        showNormal();
        if (m_placement.isValid())
            setGeometry(m_placement);
    }
    CheckMenuItem(ID_VIEW_FULL_SCREEN, on);
    RecalcLayout();
    // In full screen the cursor goes after a second without moving, when the option says so.
    if (on && TheVelquoOptions().hideCursorInFullScreen)
        SetTimer(GetHwnd(), kTimerHideCursor, 1000);
    if (!on) {
        KillTimer(GetHwnd(), kTimerHideCursor);
        ShowCursorAgain();
    }
}

void CMainFrameWnd::ShowCursorAgain()
{
    if (!m_cursorHidden)
        return;
    m_cursorHidden = false;
    unsetCursor();
    if (m_view && m_view->GetImageView())
        m_view->GetImageView()->SetBlankCursor(0);
}

void CMainFrameWnd::OnCursorMoved(QPoint point)
{
    if (m_cursorHidden && ((point - m_hiddenAt).manhattanLength() > 0) &&
        (std::abs(point.x() - m_hiddenAt.x()) > 3 || std::abs(point.y() - m_hiddenAt.y()) > 3))
        ShowCursorAgain();
    if (m_fullScreen && !m_cursorHidden && TheVelquoOptions().hideCursorInFullScreen)
        SetTimer(GetHwnd(), kTimerHideCursor, 1000);
}

void CMainFrameWnd::WaitForMainProgramAndClose()
{
    WaitForMainProgram(GetHwnd(), m_sleep);
}

void CMainFrameWnd::OnForwarded(WPARAM tick)
{
    // A turned picture the user will not leave yet: the request stays where it was written.
    if (m_view && !m_view->ConfirmLeave())
        return;
    const std::u16string line = TakeForwardedCommandLine(tick);
    if (line.empty())
        return;
    const std::u16string path = PathOfCommandLine(line);
    if (line[0] != u'/' && !path.empty() && ViewerCanShowFile(path)) {
        raise();
        activateWindow();
        if (isMinimized())
            showNormal();
        NewPictureView(path);
        return;
    }
    // The main program takes what the viewer cannot show, and this viewer ends.
    HandOverToMainProgram(line);
    PostMessageW(GetHwnd(), WM_DESTROY, 0, 0);
}

void CMainFrameWnd::RememberPlacement()
{
    if (!GetSafeHwnd() || m_fullScreen)
        return;
    VelquoOptions& options = TheVelquoOptions();
    options.windowShow = isMaximized() ? 3 : 5;
    const QRect normal = isMaximized() ? normalGeometry() : geometry();
    if (normal.isValid()) {
        options.windowX = normal.x();
        options.windowY = normal.y();
        options.windowWidth = normal.width();
        options.windowHeight = normal.height();
    }
}

void CMainFrameWnd::WatchCurrentFolder()
{
    if (m_view && m_view->FolderExists())
        m_watcher.Start(m_view->GetFolder(), GetHwnd());
}

void CMainFrameWnd::OnTimer(UINT_PTR id)
{
    KillTimer(GetHwnd(), id);
    switch (id) {
    case kTimerDiscovery:
        if (m_view) {
            m_view->m_initialDiscovery = 1;
            m_view->StartDiscovery();
        }
        break;
    case kTimerWatch: WatchCurrentFolder(); break;
    case kTimerAssociations: StartAssociationCheck(); break;
    case kTimerHideCursor:
        if (m_fullScreen && TheVelquoOptions().hideCursorInFullScreen) {
            m_cursorHidden = true;
            m_hiddenAt = QCursor::pos();
            setCursor(Qt::BlankCursor);
            if (m_view && m_view->GetImageView())
                m_view->GetImageView()->SetBlankCursor(1);
        }
        break;
    case kTimerFolderChanged:
        // The changes have settled: list again, then watch again; not while a listing runs.
        if (m_view && m_view->IsDiscovering()) {
            SetTimer(GetHwnd(), kTimerFolderChanged, 1500);
            break;
        }
        m_watcher.Stop();
        if (m_view) {
            m_view->CheckFolder();
            SetTimer(GetHwnd(), kTimerWatch, 1000);
        }
        break;
    default: break;
    }
}

LRESULT CMainFrameWnd::WndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_SIZE: RecalcLayout(); return 0;
    case WM_SYSKEYDOWN:
        if (m_menuBar && !m_fullScreen && static_cast<int>(wParam) == VK_MENU)
            m_menuBar->OnKeyDown(VK_MENU, true);
        return 0;
    case WM_KEYDOWN:
        // In full screen a key with Alt held does nothing.
        if (m_fullScreen && GetKeyState(VK_MENU) < 0)
            return 0;
        // Alt and a menu's letter opens that menu; Alt+W and Alt+O stay the picture view's own.
        if (m_menuBar && !m_fullScreen && GetKeyState(VK_MENU) < 0 && GetKeyState(VK_CONTROL) >= 0 &&
            static_cast<int>(wParam) != 'W' && static_cast<int>(wParam) != 'O' &&
            m_menuBar->OpenByMnemonic(static_cast<int>(wParam)))
            return 0;
        // A key pressed with Alt held makes Alt a modifier: the bar lets go and the view takes it.
        if (m_menuBar && GetKeyState(VK_MENU) < 0 && static_cast<int>(wParam) != VK_MENU &&
            m_menuBar->IsKeyboardMode())
            m_menuBar->OnKeyDown(kVkEscape, false);
        // The menu key opens the picture menu at the view's centre.
        if (static_cast<int>(wParam) == kVkApps && m_view) {
            m_view->ShowContextMenu(QPoint(-1, -1));
            return 0;
        }
        // The menu bar takes the keys while it has the keyboard, and F10.
        if (m_menuBar && !m_fullScreen &&
            (m_menuBar->IsKeyboardMode() || static_cast<int>(wParam) == kVkF10) &&
            m_menuBar->OnKeyDown(static_cast<int>(wParam), false))
            return 0;
        // Escape closes the viewer, also in full screen; Ctrl+O opens another picture.
        if (static_cast<int>(wParam) == kVkEscape) {
            PostMessageW(hwnd, WM_COMMAND, static_cast<WPARAM>(ID_VIEW_CLOSE), 0);
            return 0;
        }
        if (static_cast<int>(wParam) == 'O' && GetKeyState(VK_CONTROL) < 0) {
            OnCommand(static_cast<WPARAM>(ID_VIEW_OPEN), 0);
            return 0;
        }
        if (m_view)
            return m_view->WndProc(m_view->GetHwnd(), message, wParam, lParam);
        return 0;
    case WM_TIMER: OnTimer(static_cast<UINT_PTR>(wParam)); return 0;
    case WM_VIEWER_FORWARDED: OnForwarded(wParam); return 0;
    case WM_FOLDER_CHANGED: SetTimer(hwnd, kTimerFolderChanged, 1500); return 0;
    case WM_VIEWER_DRIVE_CHANGED: OnDriveChange(); return 0;
    case WM_VIEWER_ASSOCIATIONS_CHECKED: OnAssociationsChecked(); return 0;
    case WM_VIEW_DECODED:
        // The shown picture is decoded: its neighbour is next.
        if (m_view)
            m_view->StartReadAhead();
        return 0;
    case WM_DESTROY:
        // Posted by a command or the close key: the viewer ends, once a turned picture is saved or
        // let go; the user may also stay.
        if (m_view && !m_closing && !m_view->ConfirmLeave())
            return 0;
        m_closing = true;
        PostQuitMessage(0);
        return 0;
    default: return CWin::WndProc(hwnd, message, wParam, lParam);
    }
}

void CMainFrameWnd::closeEvent(QCloseEvent* event)
{
    // Only hiding the window would leave the viewer running unseen.
    event->ignore();
    if (!m_closing)
        PostMessageW(GetHwnd(), WM_DESTROY, 0, 0);
}

void CMainFrameWnd::ShowAbout()
{
    // The program's one about box, modal on the frame, with the viewer's name.
    AboutBoxParams params;
    params.parentWindow = this;
    params.productName = orquil::lang::LoadString(kProductString);
    params.helpFile = u"14";
    if (TheAboutBoxShower())
        TheAboutBoxShower()(params);
    else
        ShowAboutBox(params);
}

void CMainFrameWnd::OnCommand(WPARAM wParam, LPARAM lParam)
{
    (void)lParam;
    int command = static_cast<int>(LOWORD(wParam));
    PView* view = m_view.get();
    if (command == ID_VIEW_CLOSE) {
        PostMessageW(GetHwnd(), WM_DESTROY, 0, 0);
        return;
    }
    if (command == ID_VIEW_OPEN) {
        RunOpenDialog();
        return;
    }
    if (command == ID_VIEW_DROP_PICTURE) {
        DropPicture();
        return;
    }
    if (command == ID_VIEW_ASSOCIATIONS) {
        PerformFileAssociations();
        return;
    }
    if (command == ID_VIEW_ABOUT || std::find(std::begin(ID_VIEW_ABOUT_OTHER), std::end(ID_VIEW_ABOUT_OTHER),
                                              command) != std::end(ID_VIEW_ABOUT_OTHER)) {
        ShowAbout();
        return;
    }
    if (!view)
        return;
    // Whether the step goes round is told here, not when the key was read: a listing taken in
    // meanwhile makes the opened picture one of many, and its neighbour the next one.
    if (command == ID_VIEW_NEXT_OR_FIRST)
        command = view->GetCurrentIndex() >= view->GetCount() - 1 ? ID_VIEW_FIRST : ID_VIEW_NEXT;
    else if (command == ID_VIEW_PREVIOUS_OR_LAST)
        command = view->GetCurrentIndex() == 0 ? ID_VIEW_LAST : ID_VIEW_PREVIOUS;
    const std::u16string path = view->GetCurrentPath();
    auto handOver = [&](const std::u16string& parameters, bool closeAfter) {
        if (!view->ConfirmLeave())
            return;
        bool wasRunning = false;
        if (const int failure = HandOverToMainProgram(parameters, &wasRunning); failure != 0) {
            // The viewer stays open and says why nothing happened.
            const UINT text = failure == 3   ? kHandOverNoFolder
                              : failure == 8 ? kHandOverNoMemory
                              : failure == 11 ? kHandOverBadProgram
                                              : kHandOverFailed;
            MessageBoxW(GetHwnd(), orquil::lang::LoadString(text).c_str(),
                        orquil::lang::LoadString(kHandOverFailedCaption).c_str(), MB_OK | MB_ICONWARNING);
            return;
        }
        if (!closeAfter)
            return;
        if (wasRunning)
            PostMessageW(GetHwnd(), WM_DESTROY, 0, 0);
        else
            WaitForMainProgramAndClose();
    };
    // Quoted and escaped: a quote in the name must not close the quoting and open a switch.
    const std::u16string quoted = orquil::QuoteCommandLineArgument(path, true);
    switch (command) {
    case ID_VIEW_ZOOM_OUT: view->ZoomOut(); break;
    case ID_VIEW_ZOOM_IN: view->ZoomIn(); break;
    case ID_VIEW_ACTUAL_SIZE:
        m_zoomMode = kZoomActualSize;
        view->ActualSize();
        break;
    case ID_VIEW_FIT:
        m_zoomMode = kZoomFit;
        view->FitMode();
        break;
    case ID_VIEW_RELOAD: view->Reload(); break;
    case ID_VIEW_FULL_SCREEN: view->SetFullScreen(!m_fullScreen); break;
    case ID_VIEW_PREVIOUS:
        view->SetDirection(1);
        if (view->GetCurrentIndex() > 0 && view->ConfirmLeave())
            view->GoTo(view->GetCurrentIndex() - 1);
        break;
    case ID_VIEW_NEXT:
        view->SetDirection(0);
        if (view->GetCurrentIndex() < view->GetCount() - 1 && view->ConfirmLeave())
            view->GoTo(view->GetCurrentIndex() + 1);
        break;
    case ID_VIEW_FIRST:
        if (view->GetCurrentIndex() != 0 && view->ConfirmLeave())
            view->GoTo(0);
        break;
    case ID_VIEW_LAST:
        if (view->GetCurrentIndex() != view->GetCount() - 1 && view->ConfirmLeave())
            view->GoTo(view->GetCount() - 1);
        break;
    case ID_VIEW_PAGE_BACK:
    case ID_VIEW_PAGE_FORWARD:
    case ID_VIEW_FIRST_PAGE:
    case ID_VIEW_LAST_PAGE:
        if (view->ConfirmLeave())
            view->GoToPage(command);
        break;
    case ID_VIEW_PRINT: handOver(quoted + u" /p", false); break;
    case ID_VIEW_BROWSE: handOver(quoted, true); break;
    case ID_VIEW_IN_MAIN_PROGRAM:
    case ID_VIEW_OPEN_MAIN: handOver(u"/si " + quoted, true); break;
    case ID_VIEW_TURN_RIGHT: view->Turn(90); break;
    case ID_VIEW_TURN_LEFT: view->Turn(-90); break;
    case ID_VIEW_SAVE_AS:
        if (!view->IsCurrentRaw())
            view->Save(true);
        break;
    case ID_VIEW_DELETE:
        m_watcher.Stop();
        view->DeleteCurrent();
        WatchCurrentFolder();
        break;
    case ID_VIEW_COPY: view->CopyToClipboard(); break;
    // The wallpaper is made from the file: a turned picture is saved or let go first.
    case ID_VIEW_WALLPAPER:
        if (view->ConfirmLeave())
            view->SetAsWallpaper(-1);
        break;
    case ID_VIEW_WALLPAPER_TILE:
        if (view->ConfirmLeave())
            view->SetAsWallpaper(1);
        break;
    case ID_VIEW_WALLPAPER_CENTRE:
        if (view->ConfirmLeave())
            view->SetAsWallpaper(0);
        break;
    case ID_VIEW_WALLPAPER_STRETCH:
        if (view->ConfirmLeave())
            view->SetAsWallpaper(16);
        break;
    case ID_VIEW_EDIT: handOver(u"/edit " + quoted, true); break;
    case ID_VIEW_DEVELOP: handOver(u"/develop " + quoted, true); break;
    case ID_VIEW_OPTIONS: {
        // Saved whichever button closed it; the view follows the new options.
        const bool accepted = ShowOptionsDialog(this) == 1;
        SaveVelquoOptions(TheVelquoOptions(), kViewerKey);
        if (accepted)
            view->ApplyOptions();
        break;
    }
    case ID_VIEW_HELP: orquil::dialogs::ShowHelpTopic(GetHwnd(), u"14.html"); break;
    case ID_VIEW_TOOL_BARS:
        if (!m_fullScreen) {
            VelquoOptions& options = TheVelquoOptions();
            options.showToolbar = options.showToolbar ? 0 : 1;
            CheckMenuItem(ID_VIEW_TOOL_BARS, options.showToolbar != 0);
            RecalcLayout();
        }
        break;
    case ID_VIEW_STATUS_BAR:
        if (!m_fullScreen) {
            VelquoOptions& options = TheVelquoOptions();
            options.showStatus = options.showStatus ? 0 : 1;
            CheckMenuItem(ID_VIEW_STATUS_BAR, options.showStatus != 0);
            RecalcLayout();
        }
        break;
    default: break;
    }
}
