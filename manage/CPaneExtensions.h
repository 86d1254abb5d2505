#pragma once
// The browser frame's host of pane extensions: one CPaneInfo per pane that a usable pane-extension
// plug-in declares, numbered from 2601 in plug-in and pane order. A pane is started on its command
// with the start record and the host services; its window hears the frame's selection changes and
// is asked before it closes. Each started pane holds one use of its library, which is unloaded
// when the last use goes. Everything here runs on the user-interface thread.

#include "core/Observable.h"
#include "platform/base/WinTypes.h"

#include <QIcon>
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class IBrowser;
class PX_PlugIn;
class PlugInManager;
struct PaneStartInfo;
struct tagMSG;

inline constexpr DWORD kFirstPaneCommand = 2601;
inline constexpr DWORD kLastPaneCommand = 2620;

/// The docking kind of a pane from its declared flags: 1 for none or any of 8, 16 and 32; else 2
/// with 4; else 1 with 1 or 2; else 0.
int PaneDockKind(std::uint32_t flags);

/// The process's one notification event type ("ZEL Pane Extension Plug-in Notification Message"),
/// registered on first use.
DWORD PaneNotificationType();

/// One declared pane.
class CPaneInfo {
public:
    CPaneInfo(PX_PlugIn* plugIn, int paneIndex, int commandId, int iconIndex, int dockKind, std::uint32_t message,
              std::u16string name);
    /// A window still open goes without asking (the frame is going), before its library may.
    ~CPaneInfo();
    CPaneInfo(const CPaneInfo&) = delete;
    CPaneInfo& operator=(const CPaneInfo&) = delete;

    /// Starts the plug-in's window as a child of parent; false when the library cannot be loaded
    /// or the plug-in refuses (its use is then given back).
    bool StartPane(IBrowser* host, QWidget* parent);
    /// Asks the window (CanClose), destroys it and gives back its use; false when it has no
    /// window or stays open.
    bool ClosePane();
    bool CanClose();
    void NotifySelectionChanged();
    /// Code 1 alone; the answer is not used.
    void NotifyCode1();
    /// True when the plug-in took the message.
    bool PreTranslateMessage(tagMSG* message);
    bool IsVisible() const;

    const std::u16string& GetName() const { return m_name; }
    QIcon GetIcon() const;
    int GetCommandId() const { return m_commandId; }
    int GetPaneIndex() const { return m_paneIndex; }
    int GetDockKind() const { return m_dockKind; }
    QWidget* GetWindow() const { return m_window; }
    PX_PlugIn* GetPlugIn() const { return m_plugIn; }

private:
    /// The window's answer to a notification; 0 without a window.
    std::intptr_t Notify(std::int32_t code);
    /// Gives back one use; the library goes when none is left.
    void ReleaseUse();

    PX_PlugIn* m_plugIn;
    int m_paneIndex;
    int m_commandId;
    int m_iconIndex;
    int m_dockKind;
    std::uint32_t m_message;
    std::u16string m_name;
    QPointer<QWidget> m_window;
};

class CPaneExtensions : public Observer {
public:
    CPaneExtensions() = default;
    CPaneExtensions(const CPaneExtensions&) = delete;
    CPaneExtensions& operator=(const CPaneExtensions&) = delete;
    virtual ~CPaneExtensions();

    /// Observes the host's notifications and lists the panes of the manager's usable pane
    /// extensions; panes past the last command are left out.
    void Init(IBrowser* host, PlugInManager& plugIns);
    /// A selection change (code 11) reaches every visible pane.
    bool Update(Observable* observable, void* hint) override;
    /// Notification code 3 to every started, visible pane in table order.
    void BroadcastSelectionChanged();
    /// Offers the message to the visible panes in order; true when one took it.
    bool PreTranslateMessage(tagMSG* message);
    bool StartPane(int commandId, QWidget* parent);
    QWidget* GetPaneWindow(int commandId) const;
    /// Closes every started pane that agrees; a pane that refuses keeps its window.
    void CloseStartedPanes();
    void Detach();

    const std::vector<std::unique_ptr<CPaneInfo>>& GetPanes() const { return m_panes; }
    CPaneInfo* Find(int commandId) const;
    std::uint32_t GetMessage() const { return m_message; }

private:
    std::vector<std::unique_ptr<CPaneInfo>> m_panes;
    IBrowser* m_host = nullptr;
    std::uint32_t m_message = 0;
};

/// Fills the start record of a pane: the version, the index, the parent, the message, the 14 host
/// services and the host.
void FillPaneStartInfo(PaneStartInfo& info, int paneIndex, QWidget* parent, std::uint32_t message, IBrowser* host);

namespace orquil::paneext {
/// The host services as the start record lists them (services 1 to 14).
const std::vector<void*>& HostServices();
/// Where the services find the encoders and the image decoders; the process's plug-in manager
/// unless a test sets another (null restores it).
void SetServicePlugInManager(PlugInManager* manager);
} // namespace orquil::paneext
