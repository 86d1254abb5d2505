#pragma once
// One menu, one accelerator table and one tool bar serve both panes of the online file browser
// view: the online pane (remote folders and files) and the local browser below it. The command
// target sends each command to the pane that holds the keyboard focus, translating the generic
// commands (delete, rename, selection, view modes) into that pane's own through a fixed table.

#include "platform/widgets/CCmdTarget.h"

class CCmdUI;
class OnlineNavigationHistory;

/// One row of the translation table; 0 means the pane has no such command.
struct OnlineCommandTranslation {
    UINT command = 0;
    UINT online = 0;
    UINT local = 0;
};

/// The row of a command; false when the table has none.
bool FindOnlineCommandTranslation(UINT command, OnlineCommandTranslation& row);
/// The whole table, in its order.
const OnlineCommandTranslation* OnlineCommandTranslations(int& count);

/// What the command target asks of the file browser view.
class IOnlineFileBrowserHost {
public:
    enum FocusPane { kNoFocus = 0, kOnlinePane = 1, kLocalPane = 2, kOtherWindow = 3 };
    virtual ~IOnlineFileBrowserHost() = default;

    virtual FocusPane GetFocusPane() = 0;
    /// The view's own routing: the online pane first, then the local browser.
    virtual BOOL RouteViewCommand(UINT id, int code, void* extra) = 0;
    /// The local browser alone.
    virtual BOOL RouteLocalCommand(UINT id, int code, void* extra) = 0;
    /// Runs a command of the local browser; the focus comes back after the view modes 2009-2015.
    virtual bool SendCommandToFileView(UINT id) = 0;
    /// The online pane alone.
    virtual BOOL RouteOnlinePane(UINT id, int code, void* extra) = 0;
    /// The local pane's sync commands 22285 and 22286.
    virtual void UpdateLocalSync(CCmdUI* ui) = 0;
    virtual bool RunLocalSync(UINT id) = 0;
    virtual bool IsLocalPaneExpanded() = 0;
    virtual void SetLocalPaneExpanded(bool expanded) = 0;
    virtual OnlineNavigationHistory* GetOnlineHistory() = 0;
    /// The online current folder is the online root (or there is none).
    virtual bool IsOnlineAtRoot() = 0;
};

class OnlineFileBrowserCmdTarget : public CCmdTarget {
public:
    explicit OnlineFileBrowserCmdTarget(IOnlineFileBrowserHost& host);

    BOOL OnCmdMsg(UINT id, int code, void* extra, void* handlerInfo) override;

private:
    BOOL FocusedPaneTranslation(UINT id, int code, CCmdUI* ui);
    BOOL LocalTranslation(UINT id, int code, CCmdUI* ui);
    BOOL Navigation(UINT id, int code, CCmdUI* ui);
    /// Runs the update routing under another identifier and restores the CCmdUI's own.
    BOOL UpdateAs(UINT translated, CCmdUI* ui, bool local);

    IOnlineFileBrowserHost& m_host;
};

/// Command identifiers of the online file browser view.
inline constexpr UINT ID_ONLINE_LOCAL_PANE_TOGGLE = 21798;
inline constexpr UINT ID_ONLINE_REFRESH = 21799;
inline constexpr UINT ID_ONLINE_HOME = 21777;
inline constexpr UINT ID_BROWSER_UP = 2022;
inline constexpr UINT ID_BROWSER_FORWARD = 2021;
inline constexpr UINT ID_BROWSER_BACK = 2172;
inline constexpr UINT ID_BROWSER_REFRESH = 2143;
inline constexpr UINT ID_ONLINE_EDIT_SYNC = 22285;
inline constexpr UINT ID_ONLINE_REMOVE_SYNC = 22286;
