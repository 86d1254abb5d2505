/*
 * Lists the panes that plug-ins declare and runs each pane's window from start to close. Init
 * numbers the panes and stores the host and the event type; StartPane finds one by number, loads
 * its library if needed, passes it a filled start record and keeps the window it returns.
 * Questions and news reach that window as Qt events, and its answers decide whether ClosePane goes
 * on. A window is deleted before its use is given back, because the last use unloads the library
 * that holds the window's code.
 */
#include "manage/CPaneExtensions.h"

#include "browser/IBrowser.h"
#include "browser/UpdateTypes.h"
#include "core/ui/BitmapFunctions.h"
#include "platform/base/Text.h"
#include "plugins/PX_PlugIn.h"
#include "plugins/PlugInManager.h"
#include "platform/qxm/PaneNotificationEvent.h"

#include <QCoreApplication>

#include <cstring>

namespace {
namespace panehost {

constexpr std::uint32_t kFloatingFlags = 8 | 16 | 32;
constexpr std::uint32_t kSideFlag = 4;
constexpr std::uint32_t kEdgeFlags = 1 | 2;

} // namespace panehost
} // namespace

int PaneDockKind(std::uint32_t flags)
{
    using namespace panehost;
    // The order of the tests decides mixed flags: 12 (8 and 4) gives 1 because 8 is tested first,
    // 5 (4 and 1) gives 2, and 64 matches no mask and gives 0.
    if (flags == 0 || (flags & kFloatingFlags) != 0)
        return 1;
    if (flags & kSideFlag)
        return 2;
    if (flags & kEdgeFlags)
        return 1;
    return 0;
}

DWORD PaneNotificationType()
{
    // Qt hands out event types from one process-wide pool, so the name maps to one of those.
    static const DWORD type = static_cast<DWORD>(QEvent::registerEventType());
    return type;
}

void FillPaneStartInfo(PaneStartInfo& info, int paneIndex, QWidget* parent, std::uint32_t message, IBrowser* host)
{
    // Zeroed first, so service slots beyond the end of the list stay null, and so does window
    // unless the plug-in sets it, which StartPane tests.
    std::memset(&info, 0, sizeof info);
    info.version = kPaneStartVersion;
    info.paneIndex = paneIndex;
    info.parent = parent;
    info.message = message;
    const std::vector<void*>& services = orquil::paneext::HostServices();
    for (std::size_t i = 0; i < std::size(info.services) && i < services.size(); ++i)
        info.services[i] = services[i];
    info.host = host;
}

// ---- CPaneInfo ----

CPaneInfo::CPaneInfo(PX_PlugIn* plugIn, int paneIndex, int commandId, int iconIndex, int dockKind,
                     std::uint32_t message, std::u16string name)
    : m_plugIn(plugIn), m_paneIndex(paneIndex), m_commandId(commandId), m_iconIndex(iconIndex), m_dockKind(dockKind),
      m_message(message), m_name(std::move(name))
{
}

CPaneInfo::~CPaneInfo()
{
    if (m_window) {
        delete m_window.data();
        ReleaseUse();
    }
}

bool CPaneInfo::StartPane(IBrowser* host, QWidget* parent)
{
    if (!m_plugIn || m_window)
        return false;
    PaneStartInfo info;
    FillPaneStartInfo(info, m_paneIndex, parent, m_message, host);
    if (!m_plugIn->IsLoaded() && m_plugIn->Load() != PLUGIN_LOAD_OK)
        return false;
    // Taken before the plug-in is called, so that ReleaseUse can balance it on a refusal and
    // unload a library with no other use.
    m_plugIn->AddUse();
    // The record is a local, so the plug-in can use this address only during the call.
    const std::int32_t result = m_plugIn->StartPane(reinterpret_cast<std::intptr_t>(&info));
    auto* window = static_cast<QWidget*>(info.window);
    if (result != 0 || !window) {
        // A window made before a refusal is the plug-in's to have freed; only the use goes back.
        ReleaseUse();
        return false;
    }
    m_window = window;
    if (parent) {
        // setParent hides a widget, so show has to come after it.
        if (window->parentWidget() != parent)
            window->setParent(parent);
        window->setGeometry(0, 0, parent->width(), parent->height());
    }
    window->show();
    window->update();
    return true;
}

std::intptr_t CPaneInfo::Notify(std::int32_t code)
{
    if (!m_window)
        return 0;
    const PaneNotification notification{sizeof(PaneNotification), code};
    PaneNotificationEvent event(m_message, &notification);
    // sendEvent returns after the window has handled the event, so the answer is ready and the
    // locals it points to are still alive.
    QCoreApplication::sendEvent(m_window, &event);
    return event.Answer();
}

bool CPaneInfo::CanClose()
{
    if (!m_window)
        return true;
    // Zero to the first question closes without a second one. Otherwise the confirmation decides:
    // answers 1 then 0 keep the pane open, 1 then 1 let it close.
    if (Notify(PANE_NOTIFY_MAY_CLOSE) == 0)
        return true;
    return Notify(PANE_NOTIFY_CONFIRM_CLOSE) != 0;
}

bool CPaneInfo::ClosePane()
{
    if (!m_window || !CanClose())
        return false;
    // The window's code lives in the library: it goes before the library may.
    delete m_window.data();
    m_window = nullptr;
    ReleaseUse();
    return true;
}

void CPaneInfo::ReleaseUse()
{
    // With two panes of one plug-in open and no other use, closing the first leaves one use and
    // the library stays; closing the second reaches 0 and unloads it.
    if (m_plugIn && m_plugIn->ReleaseUse() == 0)
        m_plugIn->Unload();
}

void CPaneInfo::NotifySelectionChanged()
{
    if (IsVisible())
        Notify(PANE_NOTIFY_SELECTION_CHANGED);
}

void CPaneInfo::NotifyCode1()
{
    Notify(PANE_NOTIFY_MAY_CLOSE);
}

bool CPaneInfo::PreTranslateMessage(tagMSG* message)
{
    if (!IsVisible() || !m_plugIn)
        return false;
    // Only an answer of exactly 1 counts as taken.
    return m_plugIn->PreTranslateMessage(reinterpret_cast<std::intptr_t>(m_window.data()),
                                         reinterpret_cast<std::intptr_t>(message)) == 1;
}

bool CPaneInfo::IsVisible() const
{
    // isVisible is also false under a hidden parent, so a pane in a hidden dock gets no selection
    // changes or messages.
    return m_window && m_window->isVisible();
}

QIcon CPaneInfo::GetIcon() const
{
    return m_plugIn ? ExtractFileIcon(m_plugIn->GetPath(), m_iconIndex, false) : QIcon();
}

// ---- CPaneExtensions ----

CPaneExtensions::~CPaneExtensions()
{
    Detach();
}

void CPaneExtensions::Init(IBrowser* host, PlugInManager& plugIns)
{
    Detach();
    m_host = host;
    if (m_host)
        m_host->GetObservable()->AddObserver(this);
    m_message = PaneNotificationType();
    // Destroys the old panes, closing open windows without asking; pointers got from Find before
    // this are no longer valid.
    m_panes.clear();
    for (PX_PlugIn* plugIn : plugIns.GetPaneExtensions()) {
        const PaneInfoCopy* info = plugIn->GetInfo();
        if (!plugIn->IsEnabled() || !info)
            continue;
        for (std::size_t index = 0; index < info->Count(); ++index) {
            // Numbered by table size, so skipped plug-ins leave no gaps: after three panes the
            // next is 2604, and the range 2601 to 2620 holds 20.
            const int commandId = static_cast<int>(kFirstPaneCommand + m_panes.size());
            // Commands past the range belong to the sort columns.
            if (commandId > static_cast<int>(kLastPaneCommand))
                return;
            const std::vector<std::uint8_t>& bytes = info->Pane(index);
            const PXP_PaneDeclaration pane = ReadPaneDeclaration(bytes.data(), bytes.size());
            m_panes.push_back(std::make_unique<CPaneInfo>(plugIn, static_cast<int>(index), commandId,
                                                          static_cast<int>(pane.iconIndex), PaneDockKind(pane.flags),
                                                          m_message, orquil::text::Utf8ToUtf16(pane.name)));
        }
    }
}

bool CPaneExtensions::Update(Observable*, void* hint)
{
    const auto* notification = static_cast<const UpdateType*>(hint);
    if (notification && notification->GetCode() == UpdateCode::SelectionChanged)
        BroadcastSelectionChanged();
    return true;
}

void CPaneExtensions::BroadcastSelectionChanged()
{
    for (const std::unique_ptr<CPaneInfo>& pane : m_panes)
        pane->NotifySelectionChanged();
}

bool CPaneExtensions::PreTranslateMessage(tagMSG* message)
{
    for (const std::unique_ptr<CPaneInfo>& pane : m_panes) {
        if (pane->PreTranslateMessage(message))
            return true;
    }
    return false;
}

CPaneInfo* CPaneExtensions::Find(int commandId) const
{
    for (const std::unique_ptr<CPaneInfo>& pane : m_panes) {
        if (pane->GetCommandId() == commandId)
            return pane.get();
    }
    return nullptr;
}

bool CPaneExtensions::StartPane(int commandId, QWidget* parent)
{
    CPaneInfo* pane = Find(commandId);
    return pane && pane->StartPane(m_host, parent);
}

QWidget* CPaneExtensions::GetPaneWindow(int commandId) const
{
    const CPaneInfo* pane = Find(commandId);
    return pane ? pane->GetWindow() : nullptr;
}

void CPaneExtensions::CloseStartedPanes()
{
    for (const std::unique_ptr<CPaneInfo>& pane : m_panes)
        pane->ClosePane();
}

void CPaneExtensions::Detach()
{
    // Calls into the host, which must therefore still exist here; clearing m_host afterwards makes
    // a second Detach do nothing.
    if (m_host)
        m_host->GetObservable()->RemoveObserver(this);
    m_host = nullptr;
}
