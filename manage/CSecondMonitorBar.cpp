/*
 * Keeps a tool window that previews the followed frame's focused entry or shows a thumbnail list
 * lent by a frame. AttachToFrame subscribes to the frame's hub and entries arrive through
 * SetShownEntry; GetWindow builds the window on first use, and ApplyMode decides which of the two
 * children is seen. Geometry changes made by the code run under m_applying, so that OnMoveOrSize
 * records only the others. m_normal holds the unmaximised rectangle throughout, and the registry
 * keeps visibility, placement and mode between runs.
 */
#include "manage/CSecondMonitorBar.h"

#include "browser/CFileListControllerBase.h"
#include "browser/CPreviewPane.h"
#include "browser/ScreenMessage.h"
#include "core/ProgramKey.h"
#include "core/ui/WindowState.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/registry/Registry.h"
#include "platform/widgets/CWnd.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QMoveEvent>
#include <QResizeEvent>
#include <QScreen>
#include <QTimer>

#include <atomic>
#include <cstring>
#include <limits>
#include <optional>

namespace {

std::atomic<int> g_secondMonitorBars{0};

constexpr QSize kClientSize{600, 450};
constexpr Qt::WindowFlags kNormalFlags = Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
constexpr Qt::WindowFlags kFramelessFlags = Qt::Tool | Qt::FramelessWindowHint;

// Full screen rectangles, taskbar included, because the captionless window is to cover a whole
// monitor.
std::vector<QRect> MonitorRects()
{
    std::vector<QRect> monitors;
    for (const QScreen* screen : QGuiApplication::screens())
        monitors.push_back(screen->geometry());
    return monitors;
}

/// Stored rectangles are relative to the primary work area, as the program's other placements.
QPoint WorkspaceOrigin()
{
    const QScreen* primary = QGuiApplication::primaryScreen();
    return primary ? primary->availableGeometry().topLeft() : QPoint();
}

// Creates the key when it is missing. A failure is silent, so the setting simply isn't remembered.
void WriteDword(const char16_t* name, DWORD value)
{
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, kProgramRegistryKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE,
                        nullptr, &key, nullptr) != ERROR_SUCCESS)
        return;
    RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    RegCloseKey(key);
}

/// The value, or nothing when the key or a DWORD value of that name is missing.
std::optional<DWORD> ReadDwordValue(const char16_t* name)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kProgramRegistryKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return std::nullopt;
    DWORD value = 0;
    DWORD type = 0;
    DWORD size = sizeof value;
    // A value of another type, or a DWORD value shorter than four bytes, counts as missing; a
    // longer one already fails the query because the buffer is too small.
    const bool read = RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) ==
                          ERROR_SUCCESS &&
                      type == REG_DWORD && size == sizeof value;
    RegCloseKey(key);
    return read ? std::optional<DWORD>(value) : std::nullopt;
}

DWORD ReadDword(const char16_t* name)
{
    return ReadDwordValue(name).value_or(0);
}

std::vector<std::uint8_t> ReadPlacementBytes()
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kProgramRegistryKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return {};
    DWORD type = 0;
    DWORD size = 0;
    std::vector<std::uint8_t> bytes;
    // The first query only asks for the size, and an empty value or one above 4096 bytes is not
    // read at all. The second query rewrites size with the bytes really delivered, to which the
    // buffer is then cut.
    if (RegQueryValueExW(key, u"SecondMonWndPos", nullptr, &type, nullptr, &size) == ERROR_SUCCESS && size > 0 &&
        size <= 4096) {
        bytes.resize(size);
        if (RegQueryValueExW(key, u"SecondMonWndPos", nullptr, &type, bytes.data(), &size) != ERROR_SUCCESS)
            bytes.clear();
        else
            bytes.resize(size);
    }
    RegCloseKey(key);
    return bytes;
}

} // namespace

SecondMonitorSavedPlacement ParseSecondMonitorPlacement(const std::vector<std::uint8_t>& bytes)
{
    SecondMonitorSavedPlacement result;
    if (bytes.size() != sizeof(WINDOWPLACEMENT))
        return result;
    WINDOWPLACEMENT placement;
    std::memcpy(&placement, bytes.data(), sizeof placement);
    if (placement.length != sizeof(WINDOWPLACEMENT))
        return result;
    const RECT& r = placement.rcNormalPosition;
    // An empty or inverted rectangle gives the defaults too: an empty normal rectangle with
    // maximized true, which GetWindow takes as nothing saved.
    if (r.right <= r.left || r.bottom <= r.top)
        return result;
    result.normal = QRect(QPoint(r.left, r.top), QSize(r.right - r.left, r.bottom - r.top));
    result.maximized = placement.showCmd == SW_SHOWMAXIMIZED;
    return result;
}

std::vector<std::uint8_t> MakeSecondMonitorPlacement(const QRect& normal, bool maximized)
{
    WINDOWPLACEMENT placement;
    placement.showCmd = maximized ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL;
    placement.ptMinPosition = POINT{-1, -1};
    placement.ptMaxPosition = POINT{-1, -1};
    // RECT edges are exclusive while QRect::right() is left + width - 1, so the edges are computed
    // from the width and height. Left 100 and width 600 store right 700, where right() would give
    // 699; ParseSecondMonitorPlacement subtracts them back to 600.
    placement.rcNormalPosition =
        RECT{normal.left(), normal.top(), normal.left() + normal.width(), normal.top() + normal.height()};
    std::vector<std::uint8_t> bytes(sizeof placement);
    std::memcpy(bytes.data(), &placement, sizeof placement);
    return bytes;
}

// Compares squared distances to each rectangle, which are 0 inside it; the strict comparison keeps
// the first monitor on a tie. With monitors spanning x 0..1919 and 1920..3839, both from y 0, the
// point (2000, -10) gives 81² + 10² = 6661 for the first and 100 for the second, so the result is
// 1.
int NearestMonitorIndex(const std::vector<QRect>& monitors, QPoint point)
{
    int nearest = -1;
    std::int64_t best = std::numeric_limits<std::int64_t>::max();
    for (std::size_t i = 0; i < monitors.size(); ++i) {
        const QRect& m = monitors[i];
        const std::int64_t dx = point.x() < m.left() ? m.left() - point.x() : point.x() > m.right() ? point.x() - m.right() : 0;
        const std::int64_t dy = point.y() < m.top() ? m.top() - point.y() : point.y() > m.bottom() ? point.y() - m.bottom() : 0;
        if (dx * dx + dy * dy < best) {
            best = dx * dx + dy * dy;
            nearest = static_cast<int>(i);
        }
    }
    return nearest;
}

int SecondMonitorTarget(const std::vector<QRect>& monitors, QPoint windowCentre, QPoint frameCentre)
{
    const int own = NearestMonitorIndex(monitors, windowCentre);
    if (own < 0 || own != NearestMonitorIndex(monitors, frameCentre))
        return -1;
    // With two monitors and both centres on monitor 1, (1 + 1) % 2 gives 0. With a single monitor
    // the result is that same monitor, not -1.
    return (own + 1) % static_cast<int>(monitors.size());
}

/// The top-level window; its events go to the bar.
class CSecondMonitorWnd : public CWnd {
public:
    explicit CSecondMonitorWnd(CSecondMonitorBar* bar) : CWnd(nullptr, kNormalFlags), m_bar(bar) {}
    ~CSecondMonitorWnd() override { DestroyHandle(); }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_LBUTTONDBLCLK) {
            m_bar->ToggleFullScreen();
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }

protected:
    // Both children are kept at the full client size, even the hidden one, so a change of mode
    // needs no layout. Either may be null, as the preview is while GetWindow is still placing the
    // window.
    void resizeEvent(QResizeEvent* event) override
    {
        CWnd::resizeEvent(event);
        if (CPreviewPaneCtrl* preview = m_bar->GetPreview())
            preview->setGeometry(rect());
        if (QWidget* list = m_bar->GetListWindow())
            list->setGeometry(rect());
        m_bar->OnMoveOrSize();
    }
    void moveEvent(QMoveEvent* event) override
    {
        CWnd::moveEvent(event);
        m_bar->OnMoveOrSize();
    }
    void closeEvent(QCloseEvent* event) override
    {
        // The close box only hides the window.
        event->ignore();
        m_bar->OnClose();
    }

private:
    CSecondMonitorBar* m_bar;
};

int CSecondMonitorBar::LiveCount()
{
    return g_secondMonitorBars;
}

CSecondMonitorBar::CSecondMonitorBar() : CPreviewOwner(nullptr)
{
    // No frame is followed and no window exists yet, so the mode loaded next is just stored:
    // ApplyMode finds neither child to show.
    ++g_secondMonitorBars;
    LoadMode();
}

CSecondMonitorBar::~CSecondMonitorBar()
{
    QObject::disconnect(m_frameGone);
    if (m_followedHub)
        m_followedHub->RemoveObserver(this);
    // The list window is a child of the window: it goes first.
    DestroyFileList();
    // The list had to go while m_preview was still valid, because DestroyFileList ends in
    // ApplyMode, which uses it. The preview itself has the window as parent and goes with it, so
    // only the pointer is cleared here.
    m_preview = nullptr;
    m_window.reset();
    --g_secondMonitorBars;
}

// For a frame that is still alive, so the hub can be told to forget this observer, unlike in
// OnFrameGone. The window and its preview control stay, emptied, until AttachToFrame follows a
// frame again and resets m_dropped.
void CSecondMonitorBar::DropObserverAndPreview()
{
    m_dropped = true;
    QObject::disconnect(m_frameGone);
    if (m_followedHub)
        m_followedHub->RemoveObserver(this);
    m_followedHub = nullptr;
    // The window follows no frame now: a frame's move may not send it away from itself.
    m_pBrowser = nullptr;
    m_frameWindow = nullptr;
    m_shownEntry = DirEntryRefCountPtr();
    m_selectedEntry = DirEntryRefCountPtr();
    if (m_preview)
        m_preview->Clear(true);
}

void CSecondMonitorBar::AttachToFrame(IBrowser* frame, QWidget* frameWindow)
{
    if (!frame)
        return;
    Observable* hub = frame->GetObservable();
    // Attaching the frame already followed keeps the subscription, the preview control and the
    // picture.
    if (frame == m_pBrowser && hub == m_followedHub) {
        m_frameWindow = frameWindow;
        return;
    }
    // The old frame is left before the new one is stored; otherwise its later destruction would
    // run OnFrameGone and wipe the pointers to the new frame.
    QObject::disconnect(m_frameGone);
    if (m_followedHub)
        m_followedHub->RemoveObserver(this);
    m_dropped = false;
    m_pBrowser = frame;
    m_frameWindow = frameWindow;
    m_followedHub = hub;
    // The lambda has no receiver object, so Qt can't cut the connection when the bar is deleted.
    // The destructor and the paths that leave a living frame disconnect it by hand.
    if (frameWindow)
        m_frameGone = QObject::connect(frameWindow, &QObject::destroyed, [this] { OnFrameGone(); });
    if (m_followedHub)
        m_followedHub->AddObserver(this);
    // The preview control belongs to one frame: a new one for the frame followed now.
    if (m_window) {
        delete m_preview;
        m_preview = nullptr;
        MakePreview();
    }
    // Comes last because it asks the new m_pBrowser for the entry and requests it from the new
    // preview control.
    TakeBrowserEntry();
}

// Runs from QObject::destroyed, when the derived parts of the frame window are already gone. The
// hub is therefore only forgotten; calling RemoveObserver on it here could touch a destroyed
// object.
void CSecondMonitorBar::OnFrameGone()
{
    m_followedHub = nullptr;
    m_frameWindow = nullptr;
    m_pBrowser = nullptr;
    m_shownEntry = DirEntryRefCountPtr();
    m_selectedEntry = DirEntryRefCountPtr();
    // The preview control knows the frame too.
    if (m_window) {
        delete m_preview;
        m_preview = nullptr;
        MakePreview();
    }
}

void CSecondMonitorBar::MakePreview()
{
    // Needs m_window. When Create fails m_preview stays null, and the other methods test for that,
    // so the window then works without a preview.
    m_preview = new CPreviewPaneCtrl(m_pBrowser, this, m_window.get());
    if (!m_preview->Create(m_window.get())) {
        delete m_preview;
        m_preview = nullptr;
        return;
    }
    m_preview->setGeometry(m_window->rect());
    // A new child widget is stacked above its siblings, so in list mode the preview starts hidden
    // and an existing list is raised over it again.
    m_preview->setVisible(!IsShowingFileList());
    if (m_listWindow)
        m_listWindow->raise();
}

QWidget* CSecondMonitorBar::GetWindow()
{
    if (m_window)
        return m_window.get();
    m_window = std::make_unique<CSecondMonitorWnd>(this);
    m_window->Create({}, RECT{0, 0, kClientSize.width(), kClientSize.height()}, nullptr, 0);
    m_window->setObjectName(QStringLiteral("SecondMonitorWindow"));
    m_window->setWindowFlags(kNormalFlags);
    m_window->setWindowTitle(QString::fromStdU16String(orquil::lang::LoadString(kCaptionString)));
    m_window->setAttribute(Qt::WA_ShowWithoutActivating);
    m_window->setMinimumSize(kMinimumSize, kMinimumSize);
    // Placing the window sends move and resize events; the flag keeps OnMoveOrSize from storing
    // them as a new placement.
    m_applying = true;
    const SecondMonitorSavedPlacement saved = ParseSecondMonitorPlacement(ReadPlacementBytes());
    if (!saved.normal.isEmpty()) {
        // The reverse of the shift in SavePlacement. With the work area starting at (0, 40), a
        // stored corner of (100, 100) becomes (100, 140) on screen.
        m_normal = saved.normal.translated(WorkspaceOrigin());
    } else {
        // Nothing saved: centred on the frame's monitor, shown maximised.
        const std::vector<QRect> monitors = MonitorRects();
        const QPoint centre = m_frameWindow ? m_frameWindow->window()->frameGeometry().center() : QPoint();
        const int index = NearestMonitorIndex(monitors, centre);
        const QRect monitor = index >= 0 ? monitors[index] : QRect(QPoint(), kClientSize);
        m_normal = QRect(QPoint(), kClientSize);
        m_normal.moveCenter(monitor.center());
    }
    m_window->setGeometry(m_normal);
    // Also true when nothing was saved. The normal rectangle is applied first and then decides the
    // monitor to fill, by its centre; if that monitor is no longer there, the nearest one is used.
    if (saved.maximized) {
        m_maximized = true;
        ApplyFrameless(true);
        const std::vector<QRect> monitors = MonitorRects();
        const int index = NearestMonitorIndex(monitors, m_normal.center());
        if (index >= 0)
            m_window->setGeometry(monitors[index]);
    }
    m_applying = false;
    // Made after the placement, so that it takes the window's final size.
    MakePreview();
    return m_window.get();
}

bool CSecondMonitorBar::IsWindowVisible() const
{
    return m_window && m_window->isVisible();
}

bool CSecondMonitorBar::HasSecondMonitor()
{
    return QGuiApplication::screens().size() >= 2;
}

void CSecondMonitorBar::Show(bool show)
{
    // The choice is stored first, so hiding is remembered even when the window was never made.
    WriteDword(u"SecondMonWnd", show ? 1 : 0);
    if (show) {
        GetWindow();
        // A maximised window on its frame's monitor would cover the frame, so it is moved before
        // it appears. While it is still hidden SavePlacement ignores this move.
        if (m_maximized)
            MoveToMonitor();
        StartHintOnFirstShow();
        m_window->show();
        // Must follow show(), since a preview is requested only for a visible window.
        ApplyMode();
        return;
    }
    DismissHint();
    if (m_preview)
        m_preview->Clear(true);
    if (m_window)
        m_window->hide();
}

// Unlike Show, this neither writes the registry nor moves the window to another monitor. A missing
// value reads as 0 and leaves the window hidden.
void CSecondMonitorBar::RestoreVisibility()
{
    if (ReadDword(u"SecondMonWnd") == 0 || !HasSecondMonitor() || IsWindowVisible())
        return;
    GetWindow()->show();
    m_window->raise();
    ApplyMode();
    StartHintOnFirstShow();
}

// Returned by reference so that callers can read and change it; all bars of the process share the
// one flag.
bool& CSecondMonitorBar::HintPending()
{
    static bool pending = true;
    return pending;
}

void CSecondMonitorBar::StartHintOnFirstShow()
{
    if (!HintPending() || !m_window)
        return;
    // Cleared before the timer fires, so a second show starts no second hint; if the window is
    // hidden within that moment, the hint is not given at all. The window is the timer's context,
    // so its destruction cancels the call.
    HintPending() = false;
    // Once the window is up, so that the hint stands over it where it now is.
    QTimer::singleShot(1, m_window.get(), [this] {
        if (m_window && m_window->isVisible())
            ShowScreenMessageText(kHintMessage, m_window.get(),
                                  QString::fromStdU16String(orquil::lang::LoadString(kHintString)), kHintDuration);
    });
}

void CSecondMonitorBar::DismissHint()
{
    HideScreenMessage(kHintMessage);
}

void CSecondMonitorBar::MoveToMonitor()
{
    if (!m_window)
        return;
    // A frame inside another window (the Manage view of the online frame) is where its window is.
    QWidget* owner = m_frameWindow ? m_frameWindow->window() : m_window.get();
    const std::vector<QRect> monitors = MonitorRects();
    // Without a frame window the window is its own owner, both centres agree and it moves on to
    // the next monitor. With a frame on another monitor the result is -1 and nothing moves.
    const int target = SecondMonitorTarget(monitors, m_window->frameGeometry().center(), owner->frameGeometry().center());
    if (target < 0)
        return;
    const QRect monitor = monitors[target];
    m_applying = true;
    if (!m_maximized) {
        m_window->move(monitor.topLeft());
        m_normal = m_window->geometry();
    } else {
        // The normal rectangle moves along, so leaving the maximised state later stays on this
        // monitor. For a monitor at (1920, 0) a 600 by 450 rectangle goes to (1920, 0), while the
        // window takes the whole monitor.
        m_normal.moveTopLeft(monitor.topLeft());
        m_window->setGeometry(monitor);
    }
    m_applying = false;
    SavePlacement();
}

// Callers hold m_applying across this and set the maximised or normal geometry after it.
void CSecondMonitorBar::ApplyFrameless(bool frameless)
{
    const bool visible = m_window->isVisible();
    m_window->setWindowFlags(frameless ? kFramelessFlags : kNormalFlags);
    // Changing the flags hides a window.
    if (visible)
        m_window->show();
}

void CSecondMonitorBar::ToggleFullScreen()
{
    if (!m_window)
        return;
    const bool wasMaximized = m_maximized;
    // Done before m_applying is set, because MoveToMonitor clears the flag on its way out. A
    // window that is not on its frame's monitor stays and is maximised where it is.
    if (!wasMaximized)
        MoveToMonitor();
    m_applying = true;
    if (!wasMaximized) {
        // Read before the flags and geometry change, as this is the rectangle the next
        // double-click restores.
        m_normal = m_window->geometry();
        const std::vector<QRect> monitors = MonitorRects();
        const int index = NearestMonitorIndex(monitors, m_window->frameGeometry().center());
        m_maximized = true;
        ApplyFrameless(true);
        if (index >= 0)
            m_window->setGeometry(monitors[index]);
    } else {
        m_maximized = false;
        ApplyFrameless(false);
        m_window->setGeometry(m_normal);
    }
    m_applying = false;
    SavePlacement();
}

void CSecondMonitorBar::OnClose()
{
    WriteDword(u"SecondMonWnd", 0);
    DismissHint();
    if (m_preview)
        m_preview->Clear(true);
    if (m_window)
        m_window->hide();
}

// While maximised only m_normal is left alone; the placement is still saved. The hint is dismissed
// because it was put up over the window's former position.
void CSecondMonitorBar::OnMoveOrSize()
{
    if (m_applying || !m_window || !m_window->isVisible())
        return;
    if (!m_maximized)
        m_normal = m_window->geometry();
    SavePlacement();
    DismissHint();
}

void CSecondMonitorBar::SavePlacement()
{
    // A hidden window writes nothing, so the last placement it had while visible stays in the
    // registry.
    if (!m_window || !m_window->isVisible())
        return;
    const std::vector<std::uint8_t> bytes =
        MakeSecondMonitorPlacement(m_normal.translated(-WorkspaceOrigin()), m_maximized);
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, kProgramRegistryKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE,
                        nullptr, &key, nullptr) != ERROR_SUCCESS)
        return;
    RegSetValueExW(key, u"SecondMonWndPos", 0, REG_BINARY, bytes.data(), static_cast<DWORD>(bytes.size()));
    RegCloseKey(key);
}

void CSecondMonitorBar::SetShownEntry(const DirEntryRefCountPtr& entry, bool force)
{
    // Remembered even while the window is hidden or shows the list; ApplyMode requests the preview
    // once it can be seen.
    m_shownEntry = entry;
    if (m_preview && IsWindowVisible() && !IsShowingFileList())
        m_preview->RequestPreview(force);
}

void CSecondMonitorBar::TakeBrowserEntry()
{
    // Stays empty without a frame, so the shown entry is then cleared as well.
    DirEntryRefCountPtr current;
    if (m_pBrowser)
        m_pBrowser->GetFocusedEntry(current, kSourceActiveView);
    m_selectedEntry = current;
    SetShownEntry(current, false);
}

void CSecondMonitorBar::RefreshPreview()
{
    if (m_preview && IsWindowVisible() && !IsShowingFileList())
        m_preview->RequestPreview(true);
}

void CSecondMonitorBar::ReshowPreview()
{
    RefreshPreview();
}

HWND CSecondMonitorBar::GetSecondMonitorWindow()
{
    return m_window ? m_window->GetSafeHwnd() : nullptr;
}

// The controller is owned here, the list window is only pointed to, and listFrame is an identity
// to compare, never dereferenced. The old list goes even when the new arguments are null, so such
// a call just removes it.
void CSecondMonitorBar::SetFileList(std::unique_ptr<CFileListControllerBase> controller, QWidget* listWindow,
                                    const void* listFrame)
{
    DestroyFileList();
    if (!controller || !listWindow)
        return;
    m_fileList = std::move(controller);
    m_listWindow = listWindow;
    m_listFrame = listFrame;
    if (m_window && m_listWindow->parentWidget() == m_window.get())
        m_listWindow->setGeometry(m_window->rect());
    ApplyMode();
}

void CSecondMonitorBar::DestroyFileListOf(const void* listFrame)
{
    if (m_fileList && listFrame == m_listFrame)
        DestroyFileList();
}

void CSecondMonitorBar::DestroyFileList()
{
    if (!m_fileList)
        return;
    // Both pointers are cleared before the controller is deleted, so a resize or mode check during
    // its destruction finds no list window.
    m_listWindow = nullptr;
    m_listFrame = nullptr;
    m_fileList.reset();
    // Without its list the window shows the preview, whatever its mode.
    ApplyMode();
}

bool CSecondMonitorBar::IsShowingFileList() const
{
    return m_mode == kFileListMode && m_listWindow;
}

// An unknown mode is ignored. The new one is applied but not stored; that takes SaveMode.
void CSecondMonitorBar::SetMode(int mode)
{
    if (mode != kPreviewMode && mode != kFileListMode)
        return;
    m_mode = mode;
    ApplyMode();
}

void CSecondMonitorBar::ApplyMode()
{
    const bool list = IsShowingFileList();
    if (m_listWindow) {
        m_listWindow->setVisible(list);
        if (list)
            m_listWindow->raise();
    }
    if (!m_preview)
        return;
    // The preview is emptied as well as hidden, which is why going back to it ends in a forced
    // request.
    if (list) {
        m_preview->Clear(true);
        m_preview->hide();
        return;
    }
    m_preview->show();
    if (IsWindowVisible())
        m_preview->RequestPreview(true);
}

void CSecondMonitorBar::LoadMode()
{
    // A missing value keeps the current mode, which ReadDword could not tell from a stored 0. A
    // stored 5 gets as far as SetMode and is refused there.
    if (const std::optional<DWORD> mode = ReadDwordValue(u"SecondMonWndMode"))
        SetMode(static_cast<int>(*mode));
}

void CSecondMonitorBar::SaveMode() const
{
    WriteDword(u"SecondMonWndMode", static_cast<DWORD>(m_mode));
}
