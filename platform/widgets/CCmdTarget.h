#pragma once
// Command targets: objects that run numbered commands (menu items, tool-bar buttons, accelerator
// keys) and tell, for each command, whether it is enabled, checked and how it reads.
//
// Handlers are registered at run time by id or id range. OnCmdMsg looks for the id's own handler
// first, then for the ranges in the order they were registered; a target that handles nothing asks
// the next target of its chain. Code CN_COMMAND runs a command, CN_UPDATE_COMMAND_UI with a CCmdUI
// as `extra` updates one; a non-null `handlerInfo` only asks whether a handler exists (nothing
// runs). docs/command-routing.md shows how menus, bars and keys reach a target.

#include "platform/base/WinTypes.h"
#include "platform/window/WindowMessages.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CCmdTarget;
class QMenu;

inline constexpr int CN_COMMAND = 0;
inline constexpr int CN_UPDATE_COMMAND_UI = -1;

/// What a handler-info query of OnCmdMsg learns: the target that would run the command.
struct CmdHandlerInfo {
    CCmdTarget* target = nullptr;
};

/// One command's state during an update pass. The base records what the handler said; the
/// classes over menu items and buttons also apply it.
class CCmdUI {
public:
    UINT m_nID = 0;
    /// TRUE once a handler called Enable.
    BOOL m_bEnableChanged = FALSE;
    BOOL m_bEnabled = TRUE;
    /// 0 off, 1 on, 2 indeterminate.
    int m_nCheck = 0;
    BOOL m_bRadio = FALSE;
    /// TRUE once a handler called SetText.
    BOOL m_bTextChanged = FALSE;
    std::u16string m_text;

    virtual ~CCmdUI() = default;
    virtual void Enable(BOOL on = TRUE);
    virtual void SetCheck(int check = 1); // 0 off, 1 on, 2 indeterminate
    virtual void SetRadio(BOOL on = TRUE);
    virtual void SetText(const std::u16string& text);

    /// Asks the target's update handler; without one and when `disableIfNoHandler` is set, the
    /// command is enabled exactly when the target has a handler for it. TRUE when an update
    /// handler ran.
    BOOL DoUpdate(CCmdTarget* target, BOOL disableIfNoHandler);
};

class CCmdTarget {
public:
    CCmdTarget();
    virtual ~CCmdTarget();
    CCmdTarget(const CCmdTarget&) = delete;
    CCmdTarget& operator=(const CCmdTarget&) = delete;

    /// A second handler for the same id (or the same range) replaces the first.
    void OnCommand(UINT id, std::function<void()> handler);
    void OnCommandRange(UINT first, UINT last, std::function<void(UINT)> handler);
    void OnUpdateCommandUI(UINT id, std::function<void(CCmdUI*)> handler);
    void OnUpdateCommandUIRange(UINT first, UINT last, std::function<void(CCmdUI*)> handler);

    /// code 0 runs the command; CN_UPDATE_COMMAND_UI (-1) with extra = CCmdUI* updates it. TRUE when handled.
    virtual BOOL OnCmdMsg(UINT id, int code, void* extra, void* handlerInfo);

    /// The target asked when this one does not handle a command (null: none). FALSE, and the
    /// chain unchanged, when the new link would close a loop. The chain forgets a target that is
    /// destroyed.
    BOOL SetNextCmdTarget(CCmdTarget* next);
    CCmdTarget* GetNextCmdTarget() const;

    /// A command chosen from a menu, a button or an accelerator: it runs only when its update
    /// handler leaves it enabled (a disabled command is swallowed). TRUE when a handler ran.
    BOOL ExecuteCommand(UINT id);

    /// Offered every key press of the window before Qt's shortcuts and widgets see it (see
    /// CPreTranslateFilter); TRUE eats the key.
    virtual BOOL PreTranslateMessage(MSG* msg);
    /// A pop-up menu attached to this target is about to open; FALSE leaves it as it is (no
    /// update pass).
    virtual BOOL OnShowPopupMenu(QMenu* popup);

    /// Follows the target's life: empty once it is destroyed. For links held outside it.
    std::weak_ptr<CCmdTarget* const> GetWeakRef() const { return m_self; }

private:
    template <class Handler> struct Range {
        UINT first = 0;
        UINT last = 0;
        Handler handler;
    };
    using CommandHandler = std::function<void()>;
    using CommandRangeHandler = std::function<void(UINT)>;
    using UpdateHandler = std::function<void(CCmdUI*)>;

    CommandRangeHandler FindCommandHandler(UINT id) const;
    UpdateHandler FindUpdateHandler(UINT id) const;

    std::shared_ptr<CCmdTarget* const> m_self;
    std::weak_ptr<CCmdTarget* const> m_next;
    std::map<UINT, CommandHandler> m_commands;
    std::vector<Range<CommandRangeHandler>> m_commandRanges;
    std::map<UINT, UpdateHandler> m_updates;
    std::vector<Range<UpdateHandler>> m_updateRanges;
};
